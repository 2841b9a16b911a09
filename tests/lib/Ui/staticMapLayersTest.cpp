// The layers the map draws over a world of 128 land squares of 50 m on an
// 800 x 600 2D area, at scale 0.5 (the world two screens wide, 12.5 pixels
// per land square), read back from the recording engine.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Strings/numberFormat.hpp"
#include "lib/Landscape/mapObject.hpp"
#include "tests/lib/Ui/staticMapFixture.hpp"

namespace staticmaptest {
namespace {

constexpr uint32_t MapLayersSea = 0xFF102030u;

class StaticMapLayersTest : public StaticMapTest {
protected:
  // Every terrain vertex at the height.
  void FlatAt(float height) {
    for (int z = 0; z <= 256; ++z)
      for (int x = 0; x <= 256; ++x) land->SetHeight(x, z, height);
  }
  // The map objects of land square (x, z).
  MapObjectListFull &Square(int x, int z) {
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
  int LinesOf(uint32_t color) const {
    int n = 0;
    for (const auto &line : engine.lines)
      if (line.c0.Value() == color) ++n;
    return n;
  }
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
  struct Case {
    float v, interval;
  } cases[] = {{7, 10}, {3.5f, 5}, {14, 20}, {0.5f, 1}, {0, 1}};
  for (const Case &c : cases) EXPECT_FLOAT_EQ(CStaticMap::ContourInterval(c.v / 70), c.interval) << c.v;
}

TEST_F(StaticMapLayersTest, SeaAndCoastFadeWithTheCornerHeights) {
  Load(MapClassText({{"colorSea[]", "{0.0627, 0.1255, 0.1882, 1}"}}));
  ASSERT_NE(Make(), nullptr);
  ASSERT_EQ(map->GetColor(MapColorSea).Value() & 0xFFFFFF, MapLayersSea & 0xFFFFFF);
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
  map->CenterOn(Vector3P(1025, 0, 1025), false);
  map->UpdateMetrics();
  for (const Case &c : cases) {
    FlatAt(c.others);
    // The first corner of the block of land square (20, 20).
    land->SetHeight(40, 40, c.corner0);
    engine.ClearRecord();
    map->DrawSea();
    EXPECT_EQ(!engine.CallsOf("DrawPoly").empty(), c.quads) << c.corner0 << " " << c.others;
    if (c.quads) EXPECT_GE(PolysOf(c.firstColor), 1) << c.corner0 << " " << c.others;
  }
}

TEST_F(StaticMapLayersTest, ContourLinesOfATriangle) {
  Load(MapClassText({{"colorCountlines[]", "{1, 0, 0, 1}"}, {"colorMainCountlines[]", "{0, 1, 0, 1}"},
                     {"colorMainCountlinesWater[]", "{1, 1, 0, 1}"}, {"colorCountlinesWater[]", "{0, 1, 1, 1}"}}));
  ASSERT_NE(Make(), nullptr);
  map->SetScale(7.0f / 70);
  map->UpdateMetrics();
  ASSERT_FLOAT_EQ(CStaticMap::ContourInterval(map->GetScale()), 10);
  // Every terrain vertex at h but (100, 100) at h0: the triangles around
  // that vertex cross the levels between the two, and no other does.
  struct Case {
    float h, h0;
    bool land, main, waterMain;
  } cases[] = {
      {25, 5, true, false, false},  // 10 and 20 m
      {55, 45, false, true, false}, // the 50 m main line
      {5, -5, false, false, true},  // the 0 m coast line, a main water level
  };
  const uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u, yellow = 0xFFFFFF00u;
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
  cls.replace(cls.find("importance = 1", tree), 14, "importance = 0.5");
  Load(cls);
  ASSERT_NE(Make(), nullptr);
  MapRectCorners corners{1010, 1010, 1020, 1010, 1010, 1020, 1020, 1020};
  Square(20, 20).Add(std::make_unique<MapObjectWithRectColored>(MapChurch, corners, PackedColor(0xFF804020u)));
  Square(20, 20).Add(std::make_unique<MapObjectWithPos>(MapTree, 1030.0f, 1030.0f));
  Square(20, 20).Add(std::make_unique<MapObjectRailWay>(MapRailWay, MapRailWayPoints{1000, 1000, 1040, 1000, 1040, 1040}, true));
  Square(20, 20).Add(std::make_unique<MapObjectWithPos>(99, 1030.0f, 1030.0f));
  map->CenterOn(Vector3P(1025, 0, 1025), false);
  DrawAt(0.5f);
  EXPECT_EQ(PolysOf(0xFF804020u), 1) << "the church in its own colour";
  EXPECT_EQ(LinesOf(0xFFFF00FFu), 2) << "two rails to the third point";
  const size_t withTree = engine.rects.size();
  EXPECT_GE(withTree, 2u) << "the church's and the tree's symbols";
  DrawAt(0.55f);
  EXPECT_EQ(engine.rects.size(), withTree - 1) << "the tree's importance is below the scale";
  DrawAt(1.0f);
  EXPECT_EQ(PolysOf(0xFF804020u), 0) << "6.25 pixels per square is below ptsPerSquareObj";
  EXPECT_EQ(engine.rects.size(), 0u);
}

TEST_F(StaticMapLayersTest, GridLinesAndLabels) {
  std::string worlds = worldtest::WorldConfigText({{"DefaultWorld", {}}, {"Testland", {}}});
  const std::string head = "class Testland {\n";
  worlds.insert(worlds.find(head) + head.size(),
                "class Grid { offsetX = 0; offsetY = 0; class Zoom1 { zoomMax = 1; format = \"XY\"; "
                "formatX = \"00\"; formatY = \"00\"; stepX = 1000; stepY = 1000; }; };\n");
  Config(worlds + IslandMapText({{"colorGridMap[]", "{1, 0, 0, 1}"}}) + MapClassText());
  world.LoadMapInfo(*((Pars() >> "CfgWorlds") >> "Testland"));
  ASSERT_NE(Make(), nullptr);
  map->CenterOn(Vector3P(3200, 0, 3200), false);
  map->UpdateMetrics();
  engine.lines.clear();
  viewport.calls.clear();
  map->DrawGrid();
  int rows = 0, columns = 0;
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
    std::string texts;
    for (const auto *text : viewport.Of(uitest::RecordingViewport::Text)) texts += text->text + "|";
    ClearStringtables();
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
  Ref<Control> control = GetControlCreator(CTMap)(&display, 51, *(Pars() >> "RscMap"));
  auto *cursorMap = dynamic_cast<CStaticMap *>(control.GetRef());
  ASSERT_NE(cursorMap, nullptr);
  cursorMap->UpdateMetrics();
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

TEST_F(StaticMapLayersTest, ObjectIdsAreWrittenWhenTheSquaresAreLargeEnough) {
  // (200 / 12.5 + 0.5 rounded) x 2 / 128 = 0.25 > 0.15.
  Load(MapClassText({{"ptsPerSquareCost", "200"}}));
  ASSERT_NE(Make(), nullptr);
  auto house = std::make_unique<MapObjectWithRectColored>(MapHouse, MapRectCorners{1010, 1010, 1020, 1010, 1010, 1020, 1020, 1020});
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
