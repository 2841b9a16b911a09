// The layers the map draws over a world of 128 land squares of 50 m on an
// 800 x 600 2D area, at scale 0.5 (the world two screens wide, 12.5 pixels
// per land square), read back from the recording engine.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Strings/numberFormat.hpp"
#include "lib/Landscape/layerMasks.hpp"
#include "lib/Landscape/mapObject.hpp"
#include "lib/Mission/locations.hpp"
#include "lib/Shape/material.hpp"
#include "tests/lib/Engine/stubTexture.hpp"
#include "tests/lib/Ui/staticMapFixture.hpp"

namespace staticmaptest {
namespace {

// Checks map drawing by result: a test loads configuration text, makes the map, prepares heights,
// objects or world data, and runs a drawing step. It then counts the polygons, lines, rectangles
// or texts that the recording engine and viewport received. Colour is the main key, so a test
// gives the layer it studies a colour that stands out from the blue used by default. The order
// matters: configuration before the map is made, scale and centre before UpdateMetrics, and
// records emptied just before the drawing that is measured. A second fixture puts in an engine
// that also keeps texture, mipmap level and corners, for the tests that need more than a count.
constexpr uint32_t MapLayersSea = 0xFF102030u;

class StaticMapLayersTest : public StaticMapTest {
protected:
  // Every terrain vertex at the height.
  void FlatAt(float height) {
    // The bounds are inclusive because 256 terrain cells a side have 257 edge vertices. There are
    // two cells per land square, so they are 25 m apart and land square 20 begins at vertex 40.
    for (int z = 0; z <= 256; ++z)
      for (int x = 0; x <= 256; ++x) land->SetHeight(x, z, height);
  }
  // The map objects of land square (x, z).
  MapObjectListFull &Square(int x, int z) {
    // A square may have no object list yet, so one is made on first use. Later calls return the
    // same list, which lets a test add several objects to one square.
    if (!land->GetMapObjectList(x, z)) land->SetMapObjectList(x, z, new MapObjectListFull());
    return *land->GetMapObjectList(x, z);
  }
  // The polygons drawn in the colour (by their first vertex).
  int PolysOf(uint32_t color) const {
    int n = 0;
    for (const auto &call : engine.CallsOf("DrawPoly"))
      if (uint32_t(call.args[1]) == color) ++n;
    return n;
  }
  // Counts by the colour of the line's first end only, so a line that changed colour along its
  // length would count under its start.
  int LinesOf(uint32_t color) const {
    int n = 0;
    for (const auto &line : engine.lines)
      if (line.c0.Value() == color) ++n;
    return n;
  }
  // The metrics have to be worked out again after the scale changes and before drawing. The lines
  // and rectangles are emptied by hand beside ClearRecord, so that the counts afterwards belong to
  // this one DrawLayers call. The viewport's texts are not emptied here, so a test that reads them
  // clears them itself.
  void DrawAt(float scale) {
    map->SetScale(scale);
    map->UpdateMetrics();
    engine.ClearRecord();
    engine.lines.clear();
    engine.rects.clear();
    map->DrawLayers(1);
  }
};

TEST_F(StaticMapLayersTest, ContourIntervals) {
  // v is 70 times the scale, and the interval expected is a round step above it: 7 gives 10 and 14
  // gives 20. Scale zero still gives 1, so the interval does not drop to nothing.
  struct Case {
    float v, interval;
  } cases[] = {{7, 10}, {3.5f, 5}, {14, 20}, {0.5f, 1}, {0, 1}};
  for (const Case &c : cases) EXPECT_FLOAT_EQ(CStaticMap::ContourInterval(c.v / 70), c.interval) << c.v;
}

TEST_F(StaticMapLayersTest, SeaAndCoastFadeWithTheCornerHeights) {
  Load(MapClassText({{"colorSea[]", "{0.0627, 0.1255, 0.1882, 1}"}}));
  ASSERT_NE(Make(), nullptr);
  // Confirms that the configured fractions pack to the bytes the later counts look for: 0.0627 x
  // 255 is about 16, or 0x10. Alpha is masked out because it is what varies in the cases.
  ASSERT_EQ(map->GetColor(MapColorSea).Value() & 0xFFFFFF, MapLayersSea & 0xFFFFFF);
  // Alpha belongs to the single corner: full at -5 m and -10 m, 127 at exactly 0 m, and zero at 10
  // m. A quad is left out only when its corners are all dry. In the last case the first corner is
  // transparent, yet the quad is still drawn for its wet neighbours.
  struct Case {
    float corner0, others;
    bool quads;
    uint32_t firstColor; // of the quad of the block whose first corner changed
  } cases[] = {
      {5, 5, false, 0},
      {-5, -5, true, MapLayersSea},
      {0, 10, true, (MapLayersSea & 0xFFFFFF) | 127u << 24},
      {-10, 10, true, MapLayersSea},
      {10, -10, true, MapLayersSea & 0xFFFFFF},
  };
  // Land square 20 spans 1000 to 1050 m, so 1025 is its middle and the changed corner lies well
  // inside the view.
  map->CenterOn(Vector3P(1025, 0, 1025), false);
  map->UpdateMetrics();
  for (const Case &c : cases) {
    // The flat height must be set first, because it overwrites every vertex, including the corner
    // changed by the case before.
    FlatAt(c.others);
    // The first corner of the block of land square (20, 20).
    land->SetHeight(40, 40, c.corner0);
    engine.ClearRecord();
    map->DrawSea();
    EXPECT_EQ(!engine.CallsOf("DrawPoly").empty(), c.quads) << c.corner0 << " " << c.others;
    // At least one, not exactly one, since in the all-water case many quads share this first
    // colour.
    if (c.quads) EXPECT_GE(PolysOf(c.firstColor), 1) << c.corner0 << " " << c.others;
  }
}

TEST_F(StaticMapLayersTest, ContourLinesOfATriangle) {
  Load(MapClassText({{"colorCountlines[]", "{1, 0, 0, 1}"}, {"colorMainCountlines[]", "{0, 1, 0, 1}"},
                     {"colorMainCountlinesWater[]", "{1, 1, 0, 1}"}, {"colorCountlinesWater[]", "{0, 1, 1, 1}"}}));
  ASSERT_NE(Make(), nullptr);
  // Scale 0.1 times 70 is 7, which gives the 10 m interval that the heights in the cases are
  // chosen for.
  map->SetScale(7.0f / 70);
  map->UpdateMetrics();
  ASSERT_FLOAT_EQ(CStaticMap::ContourInterval(map->GetScale()), 10);
  // Every terrain vertex at h but (100, 100) at h0: the triangles around
  // that vertex cross the levels between the two, and no other does.
  struct Case {
    // Which levels are crossed depends on the range between h0 and h: 5 to 25 holds 10 and 20, 45
    // to 55 holds only the main level 50, and -5 to 5 holds only 0. Each range therefore brings
    // out one colour and must leave the other two at zero.
    float h, h0;
    bool land, main, waterMain;
  } cases[] = {
      {25, 5, true, false, false},  // 10 and 20 m
      {55, 45, false, true, false}, // the 50 m main line
      {5, -5, false, false, true},  // the 0 m coast line, a main water level
  };
  const uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u, yellow = 0xFFFFFF00u;
  // Vertex 100 at 25 m spacing lies at 2500 m, so the triangles that carry lines surround the
  // centre of the view.
  map->CenterOn(Vector3P(2500, 0, 2500), false);
  map->UpdateMetrics();
  for (const Case &c : cases) {
    FlatAt(c.h);
    land->SetHeight(100, 100, c.h0);
    engine.lines.clear();
    map->DrawContours();
    EXPECT_EQ(LinesOf(red) > 0, c.land) << c.h0;
    EXPECT_EQ(LinesOf(green) > 0, c.main) << c.h0;
    EXPECT_EQ(LinesOf(yellow) > 0, c.waterMain) << c.h0;
    if (c.land) EXPECT_EQ(LinesOf(red) % 2, 0) << "a 10 m and a 20 m segment in every triangle";
  }
}

TEST_F(StaticMapLayersTest, TheLineBatchFlushesAbove498) {
  ASSERT_NE(Make(), nullptr);
  map->UpdateMetrics();
  // Only the difference from this count is checked, so earlier drawing by the engine does not
  // matter.
  const int before = engine.beginLines;
  for (int i = 0; i < 499; ++i) map->AddBatchLine(0, 0, 1, 1, PackedColor(0xFFFFFFFFu));
  EXPECT_EQ(engine.beginLines, before) << "499 lines wait in the batch";
  for (int i = 499; i < 1000; ++i) map->AddBatchLine(0, 0, 1, 1, PackedColor(0xFFFFFFFFu));
  EXPECT_EQ(engine.beginLines, before + 2);
  EXPECT_EQ(engine.lines.size(), 998u);
  map->FlushBatchLines();
  EXPECT_EQ(engine.beginLines, before + 3);
  EXPECT_EQ(engine.lines.size(), 1000u);
  map->FlushBatchLines();
  EXPECT_EQ(engine.beginLines, before + 3) << "an empty batch draws nothing";
}

TEST_F(StaticMapLayersTest, ObjectsByMapTypeAndDensity) {
  std::string cls = MapClassText({{"ptsPerSquareObj", "10"}, {"colorRailWay[]", "{1, 0, 1, 1}"}});
  // The Tree symbol of importance 0.5.
  const size_t tree = cls.find("class Tree {");
  // The 14 characters replaced are exactly "importance = 1", so the semicolon after it stays. The
  // search starts at the Tree class, which leaves the other symbols at importance 1.
  cls.replace(cls.find("importance = 1", tree), 14, "importance = 0.5");
  Load(cls);
  ASSERT_NE(Make(), nullptr);
  // The corners are x and z pairs row by row, not in order around the edge: the third is above the
  // first, the fourth above the second.
  MapRectCorners corners{1010, 1010, 1020, 1010, 1010, 1020, 1020, 1020};
  Square(20, 20).Add(std::make_unique<MapObjectWithRectColored>(MapChurch, corners, PackedColor(0xFF804020u)));
  Square(20, 20).Add(std::make_unique<MapObjectWithPos>(MapTree, 1030.0f, 1030.0f));
  Square(20, 20).Add(std::make_unique<MapObjectRailWay>(MapRailWay, MapRailWayPoints{1000, 1000, 1040, 1000, 1040, 1040}, true));
  Square(20, 20).Add(std::make_unique<MapObjectWithPos>(99, 1030.0f, 1030.0f));
  map->CenterOn(Vector3P(1025, 0, 1025), false);
  DrawAt(0.5f);
  EXPECT_EQ(PolysOf(0xFF804020u), 1) << "the church in its own colour";
  EXPECT_EQ(LinesOf(0xFFFF00FFu), 2) << "two rails to the third point";
  // The count is kept as a reference, so the next step can ask for exactly one symbol fewer
  // without fixing how many there are in total.
  const size_t withTree = engine.rects.size();
  EXPECT_GE(withTree, 2u) << "the church's and the tree's symbols";
  // An importance equal to the scale still draws, as 0.5 did at 0.5, and 0.55 is just past it. A
  // square is still 6.25 / 0.55, about 11.4 pixels wide, above the limit of 10, so the church
  // stays and only the tree drops out.
  DrawAt(0.55f);
  EXPECT_EQ(engine.rects.size(), withTree - 1) << "the tree's importance is below the scale";
  DrawAt(1.0f);
  EXPECT_EQ(PolysOf(0xFF804020u), 0) << "6.25 pixels per square is below ptsPerSquareObj";
  EXPECT_EQ(engine.rects.size(), 0u);
}

TEST_F(StaticMapLayersTest, GridLinesAndLabels) {
  std::string worlds = worldtest::WorldConfigText({{"DefaultWorld", {}}, {"Testland", {}}});
  const std::string head = "class Testland {\n";
  // The nested class is put in right after the opening brace of the generated world class, so it
  // becomes part of that class and its other keys stay.
  worlds.insert(worlds.find(head) + head.size(),
                "class Grid { offsetX = 0; offsetY = 0; class Zoom1 { zoomMax = 1; format = \"XY\"; "
                "formatX = \"00\"; formatY = \"00\"; stepX = 1000; stepY = 1000; }; };\n");
  Config(worlds + IslandMapText({{"colorGridMap[]", "{1, 0, 0, 1}"}}) + MapClassText());
  // The grid is read through the world from its configuration class, so this has to come after the
  // configuration is set and before DrawGrid.
  world.LoadMapInfo(*((Pars() >> "CfgWorlds") >> "Testland"));
  ASSERT_NE(Make(), nullptr);
  map->CenterOn(Vector3P(3200, 0, 3200), false);
  map->UpdateMetrics();
  engine.lines.clear();
  viewport.calls.clear();
  map->DrawGrid();
  int rows = 0, columns = 0;
  // A line whose two ends have the same y is a row, and every other line in the grid colour counts
  // as a column. The test wants some of both and does not fix how many, as that depends on the
  // view.
  for (const auto &line : engine.lines)
    if (line.c0.Value() == 0xFFFF0000u) (line.line.y0 == line.line.y1 ? rows : columns)++;
  EXPECT_GT(rows, 0);
  EXPECT_GT(columns, 0);
  EXPECT_FALSE(viewport.Of(uitest::RecordingViewport::Text).empty()) << "the labels";
}

TEST_F(StaticMapLayersTest, TheLegendFillsItsFormatsSafely) {
  Load(MapClassText({{"showCountourInterval", "1"}},
                    "class Legend { x = 0.1; y = 0.1; w = 0.3; h = 0.2; font = \"PlainFont\"; sizeEx = 0.02; "
                    "colorBackground[] = {1, 1, 1, 1}; color[] = {0, 0, 0, 1}; };"));
  ASSERT_NE(Make(), nullptr);
  map->UpdateMetrics();
  ASSERT_FLOAT_EQ(map->GetWorldWidth(), 2);
  // Only a format with a single %d is filled in. One with %s, or with two numbers, comes out
  // unchanged, so a wrong translation shows as plain text and does not make the formatting read
  // arguments that were not passed. The bar length of 640 m is shown as the round value 500.
  struct Case {
    const char *scaleFormat, *expected;
  } cases[] = {{"%d m", "500 m|"}, {"%s m", "%s m|"}, {"%d and %d m", "%d and %d m|"}};
  for (const Case &c : cases) {
    const std::string csv = std::string("LANGUAGE,English\nSTR_MAP_INTERVAL,Interval %d m\nSTR_MAP_SCALE_FORMAT,") +
                            c.scaleFormat + "\nSTR_MAP_LEGEND_INFO,Legend\n";
    QIStrStream in(csv.data(), uint32_t(csv.size()));
    LoadIntoStringtable("Global", in, 0, true, false);
    viewport.calls.clear();
    map->DrawLegend();
    // Each text is closed with a bar, so finding "500 m|" also proves that nothing follows the
    // unit.
    std::string texts;
    for (const auto *text : viewport.Of(uitest::RecordingViewport::Text)) texts += text->text + "|";
    // The strings are dropped in every round, so the next case's scale format is the one in force
    // and no entry stays behind for other tests.
    ClearStringtables();
    // Scale 0.5 times 70 is 35, for which the contour interval is 50 m.
    EXPECT_NE(texts.find("Interval 50 m|"), std::string::npos) << texts;
    EXPECT_NE(texts.find("Legend|"), std::string::npos) << texts;
    EXPECT_NE(texts.find(c.expected), std::string::npos) << "the scale bar of R = 640 m: " << texts;
  }
}

} // namespace
} // namespace staticmaptest

namespace staticmaptest {
namespace {

TEST_F(StaticMapLayersTest, CursorLinesFollowTheDisplaysCursor) {
  Config(worldtest::WorldConfigText({{"DefaultWorld", {}}, {"Testland", {}}}) + IslandMapText() + MapClassText() +
         "class CfgWrapperUI { class Cursors {\n"
         "  class Track { texture = \"t\"; color[] = {1, 0, 0, 1}; width = 16; height = 16; hotspotX = 0.5; hotspotY = 0.5; };\n"
         "  class Arrow { texture = \"a\"; color[] = {1, 0, 0, 1}; width = 16; height = 16; hotspotX = 0; hotspotY = 0; };\n"
         "}; };\n");
  ControlsContainer display;
  // The map is made with a display as its parent, unlike in Make, because the cursor it follows is
  // set on that display. The reference is declared after the display and is therefore released
  // before it.
  Ref<Control> control = GetControlCreator(CTMap)(&display, 51, *(Pars() >> "RscMap"));
  auto *cursorMap = dynamic_cast<CStaticMap *>(control.GetRef());
  ASSERT_NE(cursorMap, nullptr);
  cursorMap->UpdateMetrics();
  // The bars take the colour of the cursor class, red here, and there are four of them for the
  // Track cursor. The arrow gets none in either spelling, and the world's hidden flag removes them
  // for a cursor that would otherwise have them.
  struct Case {
    const char *cursor;
    bool hidden;
    int bars;
  } cases[] = {{"Track", false, 4}, {"arrow", false, 0}, {"Arrow", false, 0}, {"Track", true, 0}};
  for (const Case &c : cases) {
    display.SetCursor(c.cursor);
    world.SetMapCursorLinesHidden(c.hidden);
    engine.ClearRecord();
    cursorMap->DrawCursorLines();
    EXPECT_EQ(PolysOf(0xFFFF0000u), c.bars) << c.cursor << " hidden " << c.hidden;
  }
  world.SetMapCursorLinesHidden(false);
}

} // namespace
} // namespace staticmaptest

namespace staticmaptest {
namespace {

// With the fixture's usual 4 in place of 200, 4 / 12.5 + 0.5 would be cut to 0 and stay under the
// limit, hence the large key.
TEST_F(StaticMapLayersTest, ObjectIdsAreWrittenWhenTheSquaresAreLargeEnough) {
  // (200 / 12.5 + 0.5 rounded) x 2 / 128 = 0.25 > 0.15.
  Load(MapClassText({{"ptsPerSquareCost", "200"}}));
  ASSERT_NE(Make(), nullptr);
  auto house = std::make_unique<MapObjectWithRectColored>(MapHouse, MapRectCorners{1010, 1010, 1020, 1010, 1010, 1020, 1020, 1020});
  // Ten digits, still within 32 bits, so an id cut short or written with an exponent would not
  // match. It has to be set before the object is moved into the square's list.
  house->SetId(ObjectId(1234567890));
  Square(20, 20).Add(std::move(house));
  map->CenterOn(Vector3P(1025, 0, 1025), false);
  map->SetShowIds(true);
  viewport.calls.clear();
  DrawAt(0.5f);
  ASSERT_NE(viewport.TextOf("1234567890"), nullptr) << "the whole id";
  map->SetShowIds(false);
  viewport.calls.clear();
  DrawAt(0.5f);
  EXPECT_EQ(viewport.TextOf("1234567890"), nullptr);
}

} // namespace
} // namespace staticmaptest

// ---- background, satellite, airfields, forests and names ----

namespace staticmaptest {
namespace {

// A texture of a square size with a number of mipmap levels.
class MapLayersTexture : public texturetest::StubTexture {
public:
  MapLayersTexture(int size, int levels) : _size(size), _levels(levels) { Init("sat"); }
  int32_t AreaOfLevel(int level) override { return Width(level) * Height(level); }
  // Each level halves the side and stops at one texel: 1024 gives 128 at level 3. The level count
  // is passed separately, so a large texture can be given too few levels on purpose.
  int32_t Width(int level) override { return std::max(_size >> level, 1); }
  int32_t Height(int level) override { return std::max(_size >> level, 1); }
  int32_t MipmapCount() const override { return _levels; }
  PacFormat GetFormat() override { return PacARGB8888; }
  TexType GetTextureType() override { return TexTypeColor; }
  int GetSourceClass() override { return 0; }

private:
  int _size, _levels;
};

// The recording engine that also keeps the texture, level and corners of
// every 2D polygon.
class MapLayersPolyEngine : public uitest::UiEngine {
public:
  struct Poly {
    MipInfo mip;
    std::vector<Vertex2DPixel> vertices;
  };
  // The vertices are copied, since the pointer need not stay valid after the call. The call then
  // goes on to the base engine, so the usual records are kept too. This list is not emptied by
  // ClearRecord, so tests clear it themselves.
  void DrawPoly(const MipInfo &mip, const Vertex2DPixel *vertices, int n, const Rect2D &clip,
                uint32_t specFlags) override {
    polys2D.push_back({mip, std::vector<Vertex2DPixel>(vertices, vertices + n)});
    UiEngine::DrawPoly(mip, vertices, n, clip, specFlags);
  }
  std::vector<Poly> polys2D;
};

class StaticMapMoreLayersTest : public StaticMapLayersTest {
protected:
  // The engine is swapped only after the base has set up. The inherited PolysOf, LinesOf and
  // DrawAt still read the first engine, so tests here use the counters below.
  void SetUp() override {
    StaticMapLayersTest::SetUp();
    uitest::UseWholeScreen(polyEngine);
    previousEngine = GEngine;
    GEngine = &polyEngine;
  }
  void TearDown() override {
    // The global pointer goes back first, so the base takes down with the engine it was set up
    // with and nothing is left pointing at a member of this test.
    GEngine = previousEngine;
    StaticMapLayersTest::TearDown();
  }
  int LinesOfPoly(uint32_t color) const {
    int n = 0;
    for (const auto &line : polyEngine.lines) n += line.c0.Value() == color;
    return n;
  }
  // An empty polygon is skipped before its first vertex is read for the colour.
  int PolyCount(uint32_t color) const {
    int n = 0;
    for (const auto &poly : polyEngine.polys2D) n += !poly.vertices.empty() && poly.vertices[0].color.Value() == color;
    return n;
  }
  MapLayersPolyEngine polyEngine;
  Engine *previousEngine = nullptr;
};

TEST_F(StaticMapMoreLayersTest, SatelliteStepFitsTheSegmentsAndReportsWhatDoesNotFit) {
  // A step is kept only when step - 1 reaches twice the segment size: 33 gives 32, which is not
  // below 32, while 32 gives 31 and falls back to 16. align is the remainder that the land range
  // must leave when divided by the size, and a mismatch is reported without stopping the drawing.
  // A size of zero or less gives step 0.
  struct Case {
    int step, landRange, size, align, expected;
    bool reported;
  } cases[] = {
      {1, 128, 16, 0, 1, false},  // one square: no segments to fit
      {5, 128, 16, 0, 16, false}, // 5 - 1 < 2 x 16: the segment size
      {33, 128, 16, 0, 33, false},
      {32, 128, 16, 0, 16, false},
      {5, 128, 12, 3, 12, true}, // 128 % 12 is 8, not 3: reported, drawn on
      {5, 128, 0, 0, 0, true},   // no segment size: reported, layer skipped
      {5, 128, -4, 0, 0, true},
  };
  for (const Case &c : cases) {
    // Cleared in each round, or a message from an earlier case would count for a later one that
    // must stay silent.
    frame.lines.clear();
    EXPECT_EQ(CStaticMap::SatelliteStep(c.step, c.landRange, c.size, c.align), c.expected) << c.step << " " << c.size;
    EXPECT_EQ(frame.Has("(GLandscape->GetLandRange())%satSeg==zAlign"), c.reported) << c.step << " " << c.size;
  }
}

TEST_F(StaticMapMoreLayersTest, SatelliteLayerFadesWithTheScale) {
  Load(MapClassText({{"alphaFadeStartScale", "0.2"}}));
  ASSERT_NE(Make(), nullptr);
  map->CenterOn(Vector3P(3200, 0, 3200), false);
  // The satellite layer is drawn only while the terrain view is off, as the end of this test
  // checks.
  map->SetShowTerrain(false);
  struct Case {
    float scale;
    bool drawn;
  } cases[] = {{0.4f, true}, {0.6f, false}, {0.2f, true}};
  for (const Case &c : cases) {
    map->SetScale(c.scale);
    map->UpdateMetrics();
    polyEngine.polys2D.clear();
    frame.lines.clear();
    map->DrawSatellite();
    EXPECT_EQ(!polyEngine.polys2D.empty(), c.drawn) << c.scale;
    if (c.drawn) EXPECT_TRUE(frame.Has("Only TerrainX shaders supported")) << "squares without a terrain material";
  }
  map->SetScale(0.4f);
  map->UpdateMetrics();
  // Scale 0.4 is halfway from the fade start 0.2 to its end 0.6, so half of the greatest alpha 0.8
  // remains. As a byte, 0.4 x 255 is 102, or 0x66.
  EXPECT_FLOAT_EQ(map->SatelliteAlpha(), 0.4f);
  polyEngine.polys2D.clear();
  map->DrawSatellite();
  ASSERT_FALSE(polyEngine.polys2D.empty());
  EXPECT_EQ(polyEngine.polys2D[0].vertices[0].color.Value(), 0x66FFFFFFu) << "white with alpha 102";
  map->SetShowTerrain(true);
  polyEngine.polys2D.clear();
  map->DrawSatellite();
  EXPECT_TRUE(polyEngine.polys2D.empty()) << "the terrain view is on";
}

TEST_F(StaticMapMoreLayersTest, SatelliteSegmentTexturedThroughTheStageTransform) {
  ASSERT_NE(Make(), nullptr);
  map->CenterOn(Vector3P(3200, 0, 3200), false);
  map->SetScale(0.5f);
  map->UpdateMetrics();
  // 8 squares of 50 m at 0.25 pixels per metre: 100 pixels.
  Ref<Texture> texture(new MapLayersTexture(1024, 11));
  Ref<TexMaterial> material(new TexMaterial());
  material->SetShaders(PSTerrainX, VSTerrain);
  material->SetStageTexture(TerrainSatelliteStage, texture);
  TexGenInfo texGen;
  texGen._uvTransform = MIdentity;
  // With an identity matrix only this offset changes the coordinates: u is the world x plus 1, so
  // 3200 gives 3201 and 3600 gives 3601. v is 2 although the corner lies at z 3600, as z does not
  // enter it here.
  texGen._uvTransform.SetPosition(Vector3P(1, 2, 0));
  material->SetTexGen(0, texGen);
  polyEngine.polys2D.clear();
  frame.lines.clear();
  map->DrawSatelliteSegment(64, 64, 8, material);
  ASSERT_EQ(polyEngine.polys2D.size(), 1u);
  const auto &poly = polyEngine.polys2D[0];
  EXPECT_EQ(poly.mip.texture, texture.GetRef());
  // Level 3 is 128 texels wide, the last that still covers 100 pixels; level 4 would have only 64.
  EXPECT_EQ(poly.mip.level, 3) << "1024 texels over 100 pixels";
  ASSERT_EQ(poly.vertices.size(), 4u);
  // The north-west corner (3200, 3600) and the south-east one (3600, 3200)
  // through the transform.
  EXPECT_FLOAT_EQ(poly.vertices[0].u, 3201);
  EXPECT_FLOAT_EQ(poly.vertices[0].v, 2);
  EXPECT_FLOAT_EQ(poly.vertices[2].u, 3601);
  EXPECT_FLOAT_EQ(poly.vertices[0].x + 100, poly.vertices[2].x);
  EXPECT_FALSE(frame.Has("Only TerrainX shaders supported"));

  // Few levels: the last one; another shader: untextured, with the message.
  Ref<Texture> small(new MapLayersTexture(1024, 2));
  material->SetStageTexture(TerrainSatelliteStage, small);
  polyEngine.polys2D.clear();
  map->DrawSatelliteSegment(64, 64, 8, material);
  ASSERT_EQ(polyEngine.polys2D.size(), 1u);
  // Two levels are numbered 0 and 1, so the level 3 that the size asks for is held at 1.
  EXPECT_EQ(polyEngine.polys2D[0].mip.level, 1);
  material->SetShaders(PSNormal, VSBasic);
  polyEngine.polys2D.clear();
  map->DrawSatelliteSegment(64, 64, 8, material);
  ASSERT_EQ(polyEngine.polys2D.size(), 1u);
  EXPECT_EQ(polyEngine.polys2D[0].mip.texture, nullptr);
  EXPECT_TRUE(frame.Has("Only TerrainX shaders supported"));
}

TEST_F(StaticMapMoreLayersTest, BackgroundTilesCoverOnlyTheWorld) {
  Ref<Texture> picture(new MapLayersTexture(64, 1));
  // The picture must be in the bank before the map is made, because the control has it straight
  // afterwards. The key in the class leaves out the file extension that the bank uses.
  polyEngine.textBank.textures["map\\back.paa"] = picture;
  Load(MapClassText({{"style", "48"}, {"text", "\"map\\back\""}, {"colorBackground[]", "{1, 0, 0, 1}"}}));
  ASSERT_NE(Make(), nullptr);
  ASSERT_EQ(map->GetPicture(), picture.GetRef());
  map->SetScale(0.5f);
  // A tile covers 3200 m. Centred on (3200, 3200), the view sees the point where four tiles meet.
  // Centred on the world's corner, three quarters of the view lie outside it, and only the one
  // tile inside is drawn.
  struct Case {
    float x, z;
    size_t tiles;
  } cases[] = {{3200, 3200, 4}, {0, 6400, 1}};
  for (const Case &c : cases) {
    map->CenterOn(Vector3P(c.x, 0, c.z), false);
    map->UpdateMetrics();
    polyEngine.rects.clear();
    map->DrawBackground();
    ASSERT_EQ(polyEngine.rects.size(), c.tiles) << c.x;
    for (const auto &rect : polyEngine.rects) {
      EXPECT_EQ(rect.pars.mip.texture, picture.GetRef());
      EXPECT_EQ(rect.pars.colorTL.Value(), 0xFFFF0000u);
      // Half the world: 1600 / 2 pixels across, 6400 m at 0.25 pixels per
      // metre down.
      EXPECT_FLOAT_EQ(rect.rect.w, 800);
      EXPECT_FLOAT_EQ(rect.rect.h, 800);
    }
  }
  // The world's top-left corner in the control's centre: the one tile
  // starts there.
  EXPECT_FLOAT_EQ(polyEngine.rects[0].rect.x, 400);
  EXPECT_FLOAT_EQ(polyEngine.rects[0].rect.y, 300);
}

TEST_F(StaticMapMoreLayersTest, AirfieldsAreOutlinedInTheRoadColour) {
  std::string worlds = worldtest::WorldConfigText({{"DefaultWorld", {}}, {"Testland", {}}});
  const std::string head = "class Testland {\n";
  worlds.insert(worlds.find(head) + head.size(),
                "ilsPosition[] = {1000, 2000}; ilsDirection[] = {0, 0, 1}; ilsTaxiOff[] = {1000, 1500};\n"
                "ilsTaxiIn[] = {1030, 1600, 1030, 1900, 7};\n"
                "class SecondaryAirports { class Hidden { ilsPosition[] = {3000, 2000}; ilsDirection[] = {0, 0, 1};\n"
                "  ilsTaxiOff[] = {3000, 1500}; ilsTaxiIn[] = {3030, 1600, 3030, 1900, 7}; drawTaxiway = 0; };\n"
                "  class Bare { ilsPosition[] = {5000, 2000}; ilsDirection[] = {0, 0, 1}; }; };\n");
  Config(worlds + IslandMapText({{"colorRoads[]", "{1, 0, 0, 1}"}}) + MapClassText());
  world.LoadAirports((Pars() >> "CfgWorlds") >> "Testland");
  ASSERT_EQ(world.GetAirportCount(), 3);
  ASSERT_NE(Make(), nullptr);
  map->SetScale(1);
  map->CenterOn(Vector3P(3200, 0, 3200), false);
  map->UpdateMetrics();
  polyEngine.lines.clear();
  map->DrawAirports();
  // Runway and taxiway of the first, the runway of the second, nothing of
  // the one without a runway width.
  int red = 0, diagonals = 0;
  for (const auto &line : polyEngine.lines) {
    red += line.c0.Value() == 0xFFFF0000u;
    diagonals += std::fabs(line.line.x0 - line.line.x1) > 0.01f && std::fabs(line.line.y0 - line.line.y1) > 0.01f;
  }
  EXPECT_EQ(red, 12);
  EXPECT_EQ(diagonals, 0) << "each quadrilateral outlined around its edges";
}

TEST_F(StaticMapMoreLayersTest, ForestAndRockAreasFillAndBorder) {
  Load(MapClassText({{"colorForest[]", "{0, 0.5, 0, 1}"}, {"colorForestBorder[]", "{1, 1, 0, 1}"}, {"ptsPerSquareFor", "10"},
                     {"colorRocks[]", "{0.5, 0.5, 0.5, 1}"}, {"colorRocksBorder[]", "{1, 0, 1, 1}"},
                     {"ptsPerSquareForEdge", "20"}}));
  ASSERT_NE(Make(), nullptr);
  // Four high densities fill the whole cell with 4 corners, one high corner cuts off a triangle of
  // 3, and 0.5 fills nothing; hence 7 forest corners in 2 polygons. Only the triangle has a border
  // line, where the forest ends inside the cell.
  const auto cell = [](float d0, float d1, float d2, float d3) {
    MapForestCell c;
    c.cellsX = c.cellsZ = 2;
    c.density[0] = d0, c.density[1] = d1, c.density[2] = d2, c.density[3] = d3;
    return c;
  };
  Square(20, 20).Add(std::make_unique<MapObjectForest>(MapForest, cell(2, 2, 2, 2)));
  Square(21, 20).Add(std::make_unique<MapObjectForest>(MapForest, cell(3, 0, 0, 0)));
  Square(22, 20).Add(std::make_unique<MapObjectForest>(MapRocks, cell(3, 0, 0, 0)));
  Square(23, 20).Add(std::make_unique<MapObjectForest>(MapForest, cell(0.5f, 0, 0, 0)));
  map->CenterOn(Vector3P(1100, 0, 1025), false);
  const uint32_t forest = 0xFF008000u, rocks = 0xFF808080u, forestBorder = 0xFFFFFF00u, rocksBorder = 0xFFFF00FFu;
  struct Case {
    float scale;
    int trees, stones;
    int forests, forestCorners, rockFills, forestBorders, rockBorders;
  } cases[] = {
      {0.5f, 10, 10, 2, 7, 1, 0, 0},  // 12.5 pixels per square: fills, no borders
      {0.25f, 10, 10, 2, 7, 1, 1, 1}, // 25: borders as well
      {0.25f, 0, 10, 0, 0, 1, 0, 1},  // a world without forests
      {1.0f, 10, 10, 0, 0, 0, 0, 0},  // 6.25 is below ptsPerSquareFor
  };
  for (const Case &c : cases) {
    // A zero switches off that kind alone: with no trees, the forest fill and border vanish while
    // the rocks keep theirs.
    land->SetMinObjectsInAreaSquares(c.trees, c.stones);
    map->SetScale(c.scale);
    map->UpdateMetrics();
    polyEngine.polys2D.clear();
    polyEngine.lines.clear();
    map->DrawLayers(1);
    int corners = 0;
    for (const auto &poly : polyEngine.polys2D)
      if (poly.vertices[0].color.Value() == forest) corners += int(poly.vertices.size());
    EXPECT_EQ(PolyCount(forest), c.forests) << c.scale << " " << c.trees;
    EXPECT_EQ(corners, c.forestCorners) << "a square and a triangle";
    EXPECT_EQ(PolyCount(rocks), c.rockFills) << c.scale;
    EXPECT_EQ(LinesOfPoly(forestBorder), c.forestBorders) << c.scale;
    EXPECT_EQ(LinesOfPoly(rocksBorder), c.rockBorders) << c.scale;
  }
}

// A map that notes the places it names, in order.
class MapLayersNamesMap : public CStaticMap {
public:
  using CStaticMap::CStaticMap;
  void DrawName(const Vector3P &, const RString &text, Font *, float, PackedColor) override {
    drawn.push_back(text.Data());
  }
  void DrawIconAt(Texture *, PackedColor, const Vector3P &, float, float, float, const RString &text, bool, Font *,
                  float) override {
    drawn.push_back(text.Data());
  }
  std::vector<std::string> drawn;
};

TEST_F(StaticMapMoreLayersTest, PlacesAreNamedByPriorityAboveTheSizeLimit) {
  Config(worldtest::WorldConfigText({{"DefaultWorld", {}}, {"Testland", {}}}) + IslandMapText() + MapClassText() +
         "class CfgLocationTypes {\n"
         "  class MapCity { drawStyle = \"name\"; texture = \"\"; color[] = {1, 1, 1, 1}; size = 0; shadow = 0;\n"
         "    font = \"PlainFont\"; textSize = 0.04; };\n"
         "  class MapHill : MapCity { drawStyle = \"icon\"; };\n"
         "};\n");
  // Made directly, not through the factory, which would give a plain map without the list. The
  // three numbers repeat the scale range and default of the configuration, and SetPos gives it the
  // whole area.
  Ref<MapLayersNamesMap> names(new MapLayersNamesMap(nullptr, 51, *(Pars() >> "RscMap"), 0.1f, 1.0f, 0.5f));
  names->SetPos(0, 0, 1, 1);
  names->CenterOn(Vector3P(3200, 0, 3200), false);
  names->SetScale(0.5f);
  names->UpdateMetrics();
  ASSERT_FLOAT_EQ(names->LocationSizeLimit(), 256) << "6400 x 0.5 x 0.08";
  // The size value equal to the limit, 256, is named and 255 is not. Far has a large value but
  // lies outside the view, which spans 1600 to 4800 m in x. Hill is added after City yet must be
  // drawn first.
  struct Place {
    const char *type, *text;
    float x, z, sizeValue;
  } places[] = {
      {"MapCity", "City", 3000, 3000, 256}, {"MapCity", "Village", 3100, 3300, 255},
      {"MapHill", "Hill", 3500, 3500, 1000}, {"MapCity", "Far", 100, 100, 1000},
  };
  for (const Place &p : places) {
    Ref<Location> location(new Location(GLocationTypes().New(p.type), Vector3P(p.x, 0, p.z), 10, 10));
    location->_text = p.text;
    location->_nearestMoreImportant = p.sizeValue;
    land->GetLocations().AddLocation(location);
  }
  names->DrawLocations();
  EXPECT_EQ(names->drawn, (std::vector<std::string>{"Hill", "City"}))
      << "icons (list 0) before names (list 3); below the limit or outside the view not drawn";
  // A second frame must give the same two places: four would mean the lists kept their old
  // entries, none that they were not filled again.
  names->drawn.clear();
  names->DrawLocations();
  EXPECT_EQ(names->drawn.size(), 2u) << "the lists are filled again each frame";
}

} // namespace
} // namespace staticmaptest
