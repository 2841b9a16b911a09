// Clutter types read from the world class, their derived values, the binding
// of surface clutter rows, layer weights and clutter position maps.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Clutter/clutterPosMaps.hpp"
#include "lib/Clutter/clutterTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/layerMasks.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

namespace {

// Tests here parse a world class with World, hand the entry to InitClutterTypes of a Landscape
// they build over scope.engine, and read the result from GetClutterTypes and from the text
// gathered in lines. The config and the shape bank are global, so the fixture empties both at the
// end.
class ClutterTypesTest : public ::testing::Test {
protected:
  // The body runs before the members are destroyed, so the cached shapes go while the engine in
  // scope still exists. Without the two calls the classes and models of one test would reach the
  // next.
  ~ClutterTypesTest() override {
    Pars().Clear();
    GShapes().ClearCache();
  }
  // Parses "class W { ... };" with the given body and returns W.
  const ParamEntry &World(const std::string &body) {
    const std::string text = "class W {\n" + body + "};\n";
    // The returned entry lives in the global Pars, which each call empties first, so do not use an
    // earlier result after calling World again.
    Pars().Clear();
    EXPECT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
    return *(Pars() >> "W");
  }
  // The extra text lands inside the braces after the fixed keys, so it must bring its own
  // semicolons. The empty model name gives a type without a shape. The scales 0.5 and 1.5 are
  // exact as floats, which lets the tests compare them with EXPECT_EQ.
  static std::string ClutterClass(const std::string &name, const std::string &extra = "") {
    return "class " + name + " { model = \"\"; swLighting = 0; scaleMin = 0.5; scaleMax = 1.5; affectedByWind = 1; " +
           extra + " };\n";
  }

  // Members are destroyed in reverse order, so lines goes first and the engine last.
  banktest::DummyEngineScope scope;
  banktest::FrameLines lines;
};

TEST_F(ClutterTypesTest, TableHoldsAtMost127TypesAndReportsTheRest) {
  std::string body = "class Clutter {\n";
  // Three more than the table takes, so Tuft127 to Tuft129 are the ones left out.
  for (int i = 0; i < 130; ++i) body += ClutterClass("Tuft" + std::to_string(i));
  body += "};\n";
  Landscape land(scope.engine.get(), nullptr, true);
  land.InitClutterTypes(World(body));
  EXPECT_EQ(land.GetClutterTypes().Size(), 127);
  // The report gives the full number present, not the excess, and comes once rather than once for
  // each dropped type.
  EXPECT_EQ(lines.Count("report: Too many clutter types present: max 127 allowed, 130 present"), 1);
  // Index 126 is the last slot. The name is stored in lower case, so a lookup by name has to use
  // lower case too.
  EXPECT_STREQ(land.GetClutterTypes()[126]._name.Data(), "tuft126");
}

TEST_F(ClutterTypesTest, ReadsScalesSurfaceColourAndReportsColorByGround) {
  // The three colours differ in length: three elements are completed with alpha 1, four are taken
  // as they are, and two are refused as a whole, which leaves white and a cleared
  // _hasSurfaceColor.
  const std::string body = "class Clutter {\n" + ClutterClass("GrassA", "surfaceColor[] = {0.5, 0.4, 0.3};") +
                           ClutterClass("GrassB", "surfaceColor[] = {0.5, 0.4}; colorByGround = 1;") +
                           ClutterClass("GrassC", "surfaceColor[] = {0.1, 0.2, 0.3, 0.4};") + "};\n";
  Landscape land(scope.engine.get(), nullptr, true);
  land.InitClutterTypes(World(body));
  const AutoArray<ClutterInfo> &types = land.GetClutterTypes();
  ASSERT_EQ(types.Size(), 3);
  EXPECT_STREQ(types[0]._name.Data(), "grassa");
  EXPECT_EQ(types[0]._scaleMin, 0.5f);
  EXPECT_EQ(types[0]._scaleMax, 1.5f);
  EXPECT_TRUE(types[0]._hasSurfaceColor);
  EXPECT_EQ(types[0]._surfaceColor, Color(0.5f, 0.4f, 0.3f, 1));
  EXPECT_FALSE(types[1]._hasSurfaceColor);
  EXPECT_EQ(types[1]._surfaceColor, Color(1, 1, 1, 1));
  EXPECT_EQ(types[2]._surfaceColor, Color(0.1f, 0.2f, 0.3f, 0.4f));
  // The text between the prefix and the class name is left open, so the two parts are looked up
  // separately.
  EXPECT_TRUE(lines.Has("report: colorByGround no longer supported (used in "));
  EXPECT_TRUE(lines.Has("GrassB"));
  // Types without a model stay in the table, never drawn and never moving.
  EXPECT_TRUE(types[0]._object.IsNull());
  EXPECT_EQ(types[0]._drawDistMin, 20.0f);
  EXPECT_EQ(types[0]._drawDistMax, 50.0f);
  // FLT_MAX as the start lies above every finite scale an instance can have, so the sway is never
  // reached.
  EXPECT_EQ(types[0]._swayScaleStart, FLT_MAX);
  EXPECT_FALSE(land.IsClutterAlpha());
}

// A model of one triangle whose top is height above its base.
std::string TallTriangle(float height) {
  p3dwriter::Level level = p3dwriter::Triangle();
  level.points[1].y = height;
  return p3dwriter::WriteFile("MLOD", {level});
}

TEST_F(ClutterTypesTest, ModelHeightsGiveDrawDistancesAndTheRainDropGainsItsFlags) {
  struct Case {
    const char *file;
    float height, drawMin, drawMax;
    bool low;
  };
  // Distances rise in a straight line between the heights 0.2 and 1.0 and are clamped outside. For
  // 0.6 the share is 0.4 / 0.8 = 0.5, giving 20 + 0.5 * 80 = 60 and 50 + 0.5 * 350 = 225. The
  // height 0.05 stays at the lower end and 2.0 at the upper.
  const Case cases[] = {{"short.p3d", 0.05f, 20, 50, true}, {"mid.p3d", 0.6f, 60, 225, false},
                        {"tall.p3d", 2.0f, 100, 400, false}};
  std::string body = "class Clutter {\n";
  for (const Case &c : cases) {
    scope.dir.Write(c.file, TallTriangle(c.height));
    // Three letters of the file name are enough to keep the class names apart: C_sho, C_mid and
    // C_tal.
    body += "class C_" + std::string(c.file).substr(0, 3) + " { model = \"" + c.file +
            "\"; swLighting = 0; scaleMin = 1; scaleMax = 1; affectedByWind = 1; };\n";
  }
  // Bare becomes the fourth type, index 3, with no model. Rain stands beside Clutter in the world
  // class, and its raindrop is named without the extension the file has.
  body += ClutterClass("Bare") + "};\nclass Rain { raindrop = \"drop\"; };\n";
  scope.dir.Write("drop.p3d", TallTriangle(0.01f));
  Landscape land(scope.engine.get(), nullptr, true);
  land.InitClutterTypes(World(body));
  const AutoArray<ClutterInfo> &types = land.GetClutterTypes();
  ASSERT_EQ(types.Size(), 4);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(cases[i].file);
    ASSERT_TRUE(types[i]._shape.NotNull());
    ASSERT_TRUE(types[i]._object.NotNull());
    EXPECT_NEAR(types[i]._drawDistMin, cases[i].drawMin, 1e-2);
    EXPECT_NEAR(types[i]._drawDistMax, cases[i].drawMax, 1e-2);
    EXPECT_EQ(IsLowClutter(land, i), cases[i].low);
    EXPECT_EQ(types[i]._shape->GetSpecial() & 0x80000u, 0x80000u);
    // The object reports the flags of its shape plus a bit of its own, the same bit that a
    // GroundClutter without a shape reports alone.
    EXPECT_EQ(types[i]._object->GetSpecialFlags(), types[i]._shape->GetSpecial() | 0x200000u);
  }
  // A type without a model and the index -1, which stands for no clutter, both count as low, so
  // callers need no check of their own before asking.
  EXPECT_TRUE(IsLowClutter(land, 3));
  EXPECT_TRUE(IsLowClutter(land, -1));
  // The flags can be seen here because the bank hands out the shape that InitClutterTypes has
  // already changed.
  Ref<LODShapeWithShadow> drop = GShapes().New("drop.p3d");
  ASSERT_TRUE(drop.NotNull());
  EXPECT_EQ(drop->GetSpecial() & 0x80114u, 0x80114u);
}

// A model whose levels hold one triangle per (texture, material) pair;
// level i has resolution i.
std::string ClutterLevels(const std::vector<std::vector<std::pair<std::string, std::string>>> &levels) {
  std::vector<p3dwriter::Level> written;
  for (size_t i = 0; i < levels.size(); ++i) {
    p3dwriter::Level level = p3dwriter::Triangle();
    // The writer's own face has to go, so that the pairs alone decide which sections the level
    // gets. All new faces reuse the same three points.
    level.faces.clear();
    for (const auto &[texture, material] : levels[i])
      level.faces.push_back(p3dwriter::Face{{{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 0, 1}}, 0, texture, material});
    level.points[1].y = 0.5f;
    level.resolution = float(i);
    written.push_back(level);
  }
  return p3dwriter::WriteFile("MLOD", written);
}

TEST_F(ClutterTypesTest, AlphaBlendedSectionsAreReportedAndLowerLevelsFixed) {
  // The two textures differ in the last colour component alone: alpha 0.5 needs blending, alpha 1
  // does not.
  const std::string blend = "#(argb,8,8,3)color(1,1,1,0.5)", solid = "#(argb,8,8,3)color(1,1,1,1)";
  scope.dir.Write("data/plain.qzmat", "pixelShaderID=\"Normal\";\n");
  scope.dir.Write("data/tested.qzmat", "pixelShaderID=\"Normal\"; renderFlags[]={\"AlphaTest64\"};\n");
  struct Case {
    const char *model;
    std::vector<std::vector<std::pair<std::string, std::string>>> levels;
    const char *report;
    bool blended, fixed;
  };
  // The first level decides whether the type counts as blended: a half transparent texture does so
  // unless its material has the alpha test flag. If just a lower level blends, it is given the
  // first level's material, which works while it has one section. With two sections, as in
  // split.p3d, the model is reported and left alone, and the type is still not marked blended.
  const Case cases[] = {
      {"data\\blend.p3d", {{{blend, "data\\plain.qzmat"}}},
       "report: Error: Clutter data\\blend.p3d uses alpha blending - use renderflag AlphaTest instead", true, false},
      {"data\\bare.p3d", {{{blend, ""}}},
       "report: Error: Clutter data\\bare.p3d uses alpha blending - use renderflag AlphaTest instead", true, false},
      {"data\\fixed.p3d", {{{blend, "data\\tested.qzmat"}}, {{blend, ""}}},
       "report: Clutter data\\fixed.p3d uses alpha blending in some LOD - use renderflag AlphaTest instead", false,
       true},
      {"data\\split.p3d", {{{blend, "data\\tested.qzmat"}}, {{blend, ""}, {solid, ""}}},
       "report: Cannot hotfix alpha clutter data\\split.p3d", false, false},
      {"data\\tested.p3d", {{{blend, "data\\tested.qzmat"}}, {{solid, ""}}}, "", false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.model);
    std::string host = c.model;
    // The config names models with backslashes, while the file on disk is written under a path
    // with slashes.
    for (char &ch : host)
      if (ch == '\\') ch = '/';
    scope.dir.Write(host, ClutterLevels(c.levels));
    // The gathered text belongs to the fixture and would grow from case to case, so the counts
    // below need a fresh start.
    lines.lines.clear();
    Landscape land(scope.engine.get(), nullptr, true);
    land.InitClutterTypes(World("class Clutter { class Leaf { model = \"" + std::string(c.model) +
                                "\"; swLighting = 0; scaleMin = 1; scaleMax = 1; affectedByWind = 1; }; };\n"));
    ASSERT_EQ(land.GetClutterTypes().Size(), 1);
    const ClutterInfo &info = land.GetClutterTypes()[0];
    ASSERT_TRUE(info._shape.NotNull());
    ASSERT_EQ(info._shape->NLevels(), int(c.levels.size()));
    EXPECT_EQ(info._alphaBlended, c.blended);
    EXPECT_EQ(land.IsClutterAlpha(), c.blended);
    int reports = 0;
    // A result of 0 from rfind means the line starts with the prefix. Leaving out the first letter
    // of the word matches both "Clutter" and "clutter", so a clutter report that the case does not
    // expect is counted as well.
    for (const std::string &line : lines.lines) reports += line.rfind("report: ", 0) == 0 && line.find("lutter") != std::string::npos;
    EXPECT_EQ(reports, *c.report ? 1 : 0);
    if (*c.report) {
      EXPECT_EQ(lines.Count(c.report), 1);
    }
    if (c.fixed) {
      Shape *lower = info._shape->LevelShape(1);
      ASSERT_NE(lower, nullptr);
      // Both levels must share one material object, not two with equal values.
      EXPECT_EQ(lower->GetSection(0).GetMaterial(), info._shape->LevelShape(0)->GetSection(0).GetMaterial());
    }
  }
}

TEST_F(ClutterTypesTest, SoftwareLightingMovesTheDiffuseColourAndLightsBySun) {
  scope.dir.Write("data/blade.qzmat", "pixelShaderID=\"Grass\"; vertexShaderID=\"Basic\"; mainLight=\"Sky\";\n"
                                      "diffuse[]={0.2,0.3,0.4,0.5}; forcedDiffuse[]={0.1,0.1,0.1,0.1};\n");
  scope.dir.Write("data/stalk.qzmat", "pixelShaderID=\"Normal\"; vertexShaderID=\"Basic\"; mainLight=\"Sky\";\n"
                                      "diffuse[]={0.2,0.3,0.4,0.5};\n");
  // One level with two different texture and material pairs, which makes two sections. Each
  // material takes its own path through the lighting change.
  scope.dir.Write("data/blade.p3d", ClutterLevels({{{"", "data\\blade.qzmat"}, {"#(argb,8,8,3)color(1,1,1,1)",
                                                                                "data\\stalk.qzmat"}}}));
  Landscape land(scope.engine.get(), nullptr, true);
  land.InitClutterTypes(World("class Clutter { class Blade { model = \"data\\blade.p3d\"; swLighting = 1; "
                              "scaleMin = 1; scaleMax = 1; affectedByWind = 1; }; };\n"));
  ASSERT_EQ(land.GetClutterTypes().Size(), 1);
  Shape *level = land.GetClutterTypes()[0]._shape->LevelShape(0);
  ASSERT_NE(level, nullptr);
  ASSERT_EQ(level->NSections(), 2);
  TexMaterial *blade = level->GetSection(0).GetMaterial();
  TexMaterial *stalk = level->GetSection(1).GetMaterial();
  ASSERT_NE(blade, nullptr);
  ASSERT_NE(stalk, nullptr);
  // The order of the sections is not part of the test, so the materials are told apart by name.
  if (std::string(blade->GetName().Data()) != "data\\blade.qzmat") std::swap(blade, stalk);
  EXPECT_EQ(blade->GetMainLight(), ML_Sun);
  EXPECT_EQ(blade->GetVertexShaderID(0), VSGrass) << "grass pixels with the basic vertex program";
  EXPECT_EQ(stalk->GetVertexShaderID(0), VSBasic);
  EXPECT_EQ(stalk->GetMainLight(), ML_Sun);
  // The diffuse colour is added to the forced one, channel by channel: 0.1 + 0.2 = 0.3 for red, up
  // to 0.1 + 0.5 = 0.6 for alpha. The diffuse colour itself is then left at black with alpha 1.
  const Color forced = blade->GetForcedDiffuse();
  EXPECT_FLOAT_EQ(forced.r, 0.3f);
  EXPECT_FLOAT_EQ(forced.g, 0.4f);
  EXPECT_FLOAT_EQ(forced.b, 0.5f);
  EXPECT_FLOAT_EQ(forced.a, 0.6f);
  EXPECT_EQ(blade->GetDiffuse(), Color(0, 0, 0, 1));
  EXPECT_EQ(stalk->GetDiffuse(), Color(0, 0, 0, 1));

  // The shared materials change once: reading the world again leaves them.
  Ref<TexMaterial> held = blade;
  const int types = land.GetClutterTypes().Size();
  // World clears and parses the config anew while held keeps the material alive, so the checks
  // below look at the same object as before.
  land.InitClutterTypes(World("class Clutter { class Blade { model = \"data\\blade.p3d\"; swLighting = 1; "
                              "scaleMin = 1; scaleMax = 1; affectedByWind = 1; }; };\n"));
  ASSERT_EQ(types, 1);
  ASSERT_TRUE(land.GetClutterTypes()[0]._shape.NotNull());
  // Alpha is the channel that shows a second change: the diffuse colour is now 0, 0, 0, 1, so
  // adding it again would leave red, green and blue alone but turn 0.6 into 1.6.
  EXPECT_FLOAT_EQ(held->GetForcedDiffuse().a, 0.6f);
  EXPECT_EQ(held->GetDiffuse(), Color(0, 0, 0, 1));
}

TEST(ClutterDerivedValues, FollowHeightAndWind) {
  struct Case {
    float h, wind, drawMin, drawMax, swayStart, swayFull, bendStart, bendFull;
  };
  // The expected values follow the height h. Sway starts at 0.35 / h but not above 0.9: h 2 gives
  // 0.175, while h 0.1 would give 3.5 and is capped. Bending starts at 0.2 / h and is full at 0.6
  // / h. Wind 2 halves the way from the sway start to 1, so 0.9 leads to 0.95. Wind 0 turns all
  // four limits into FLT_MAX.
  const Case cases[] = {
      {0.1f, 1, 20, 50, 0.9f, 1.0f, 2.0f, 6.0f},
      {0.6f, 1, 60, 225, 0.35f / 0.6f, 1.0f, 0.2f / 0.6f, 1.0f},
      {2.0f, 1, 100, 400, 0.175f, 1.0f, 0.1f, 0.3f},
      {0.35f, 2, 20 + 0.15f / 0.8f * 80, 50 + 0.15f / 0.8f * 350, 0.9f, 0.95f, 0.2f / 0.35f, 0.6f / 0.35f},
      {0.6f, 0, 60, 225, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX},
  };
  for (const Case &c : cases) {
    ClutterInfo info;
    SetClutterDerivedValues(info, true, c.h, c.wind);
    SCOPED_TRACE(testing::Message() << "h " << c.h << " wind " << c.wind);
    EXPECT_NEAR(info._drawDistMin, c.drawMin, 1e-3);
    EXPECT_NEAR(info._drawDistMax, c.drawMax, 1e-3);
    EXPECT_FLOAT_EQ(info._swayScaleStart, c.swayStart);
    EXPECT_FLOAT_EQ(info._swayScaleFull, c.swayFull);
    EXPECT_FLOAT_EQ(info._bendScaleStart, c.bendStart);
    EXPECT_FLOAT_EQ(info._bendScaleFull, c.bendFull);
  }
}

TEST_F(ClutterTypesTest, BindingStoresKnownIndicesAndUnbindingClearsAll) {
  const std::string body = "class Clutter {\n" + ClutterClass("Fern") + ClutterClass("Moss") + "};\n";
  Landscape land(scope.engine.get(), nullptr, true);
  land.InitClutterTypes(World(body));
  SurfaceInfo surface;
  // The rows use lower case names, as the types table does. An unknown name and an empty one both
  // end at -1, and the others get the position of their class in the config.
  for (const char *name : {"moss", "pebble", "", "fern"}) {
    SurfaceClutter row;
    row.name = RStringB(name);
    surface._clutter.Add(row);
  }
  BindSurfaceClutter(surface, land);
  EXPECT_EQ(surface._clutter[0].index, 1);
  EXPECT_EQ(surface._clutter[1].index, -1);
  EXPECT_EQ(surface._clutter[2].index, -1);
  EXPECT_EQ(surface._clutter[3].index, 0);
  UnbindSurfaceClutter(surface);
  for (const SurfaceClutter &row : surface._clutter) EXPECT_EQ(row.index, -1);
}

TEST(GroundClutterObject, AddsItsFlagAndKeepsItsColour) {
  Ref<GroundClutter> clutter = new GroundClutter(nullptr);
  // With no shape to add flags, both getters return the clutter bit alone.
  EXPECT_EQ(clutter->GetSpecialFlags(), 0x200000u);
  EXPECT_EQ(clutter->GetObjectSpecialFlags(), 0x200000u);
  EXPECT_EQ(clutter->GetConstantColor(), Color(1, 1, 1, 1));
  clutter->SetConstantColor(Color(0.2f, 0.3f, 0.4f, 0.5f));
  EXPECT_EQ(clutter->GetConstantColor(), Color(0.2f, 0.3f, 0.4f, 0.5f));
}

// ---- layer weights ----

TEST(LayerWeights, DecodeAndPickTheDominantLayer) {
  struct Case {
    uint32_t argb, bits;
    int layer;
    float weight;
  };
  // Bit i of bits says that layer i is present, so 0x07 means layers 0 to 2. In the last case half
  // red gives layer 1 about half the weight, and the rest falls to the base, which is layer 1 too,
  // so it ends at 1.
  const Case cases[] = {
      {0xFF0000FF, 0x3F, 3, 1.0f},       // full blue, opaque: layer 3 alone
      {0xFF000000, 0x3F, 0, 1.0f},       // nothing painted: the base layer
      {0xFF00FF00, 0x3F, 2, 1.0f},       // full green
      {0x000000FF, 0x3F, 5, 1.0f},       // blue with no alpha: the top layer
      {0xFF0000FF, 0x07, 0, 1.0f},       // layer 3 absent: the base layer
      {0xFF0000FF, 0x0C, 3, 1.0f},       // layer 2 is the lowest present: base
      {0xFF800000 | 0x0000, 0x06, 1, 1}, // red on a material whose base is layer 1
  };
  for (const Case &c : cases) {
    const auto w = DecodeLayerWeights(c.argb, c.bits);
    SCOPED_TRACE(testing::Message() << std::hex << c.argb << " bits " << c.bits);
    EXPECT_EQ(DominantLayer(w), c.layer);
    EXPECT_FLOAT_EQ(w[c.layer], c.weight);
    // The weight of an absent layer moves to the base layer and is not lost, so the sum must stay
    // 1 for every mask.
    float sum = 0;
    for (float v : w) sum += v;
    EXPECT_FLOAT_EQ(sum, 1.0f);
  }
}

TEST(LayerWeights, TiesGoToTheLowerLayer) {
  std::array<float, TerrainLayerCount> w{0, 0.4f, 0.4f, 0.2f, 0, 0};
  // Picking the largest weight must replace the current best on a strictly greater value; with
  // "greater or equal" this would answer 2.
  EXPECT_EQ(DominantLayer(w), 1);
}

TEST(LayerWeights, AMissingPassIsLoggedAndMapsPastTheLastLayer) {
  banktest::FrameLines lines;
  EXPECT_EQ(ExistingLayerPass(3, 10, "field"), 3);
  // This check has to come before the next call, which is the one that writes to the log.
  EXPECT_TRUE(lines.lines.empty());
  EXPECT_EQ(ExistingLayerPass(5, 10, "field"), 4);
  EXPECT_EQ(lines.Count("log: Accessing pass 5 (5) which does not exist in field"), 1);
}

// ---- position maps ----

TEST(ClutterPosMapSize, RoundsAndRejectsUnusableGrids) {
  struct Case {
    float clutterGrid;
    int size;
  };
  // The size is the quotient rounded to a whole number: 50 / 1.1 = 45.45 gives 45. A quotient of
  // 1024 is still accepted, while 0.01 would need 5000 cells and gives 0, the answer for every
  // unusable grid.
  const Case cases[] = {{1.1f, 45},
                        {1.0f, 50},
                        {0.0f, 0},
                        {-1.0f, 0},
                        {std::numeric_limits<float>::quiet_NaN(), 0},
                        {std::numeric_limits<float>::infinity(), 0},
                        {0.01f, 0},
                        {50.0f / 1024, 1024}};
  for (const Case &c : cases) EXPECT_EQ(ClutterPosMapSize(50.0f, c.clutterGrid), c.size) << c.clutterGrid;
}

TEST(ClutterPosMap, SameSeedSamePatternAndRegeneratesAfterFree) {
  AutoArray<SurfaceClutter> rows;
  SurfaceClutter a, b;
  a.probability = 0.3f, a.name = RStringB("fern"), a.index = 2;
  b.probability = 0.8f, b.name = RStringB("moss"), b.index = 0;
  rows.Add(a);
  rows.Add(b);
  const int32_t indices[] = {2, 0};
  const int32_t seed = ClutterSetSeed(indices, 2);
  // The pattern depends on the seed, so a changed value here means that clutter moves on every
  // existing world.
  EXPECT_EQ(seed, 66);
  // Two maps built from equal input and generated separately: equality below shows that nothing
  // but the size, the seed and the rows enters the pattern.
  GroundClutterPosMap first(45, 45, seed, rows), second(45, 45, seed, rows);
  first.MakeReady();
  second.MakeReady();
  int counts[3] = {};
  for (int z = 0; z < 45; ++z)
    for (int x = 0; x < 45; ++x) {
      ASSERT_EQ(first.GetType(x, z), second.GetType(x, z));
      ASSERT_EQ(first.GetOffset(x, z).x, second.GetOffset(x, z).x);
      const int type = first.GetType(x, z);
      ASSERT_TRUE(type == -1 || type == 0 || type == 2) << type;
      // Slot 0 counts empty cells, slot 1 type 0 and slot 2 type 2.
      ++counts[type == -1 ? 0 : type == 0 ? 1 : 2];
      ASSERT_GE(first.GetOffset(x, z).x, 0.0f);
      ASSERT_LE(first.GetOffset(x, z).z, 1.0f);
    }
  // Every outcome of the cumulative table occurs on a map this size.
  EXPECT_GT(counts[0], 0);
  EXPECT_GT(counts[1], 0);
  EXPECT_GT(counts[2], 0);
  // Nine bytes for each cell plus four: 2025 cells give 18229.
  EXPECT_EQ(first.MemorySize(), 45 * 45 * 9 + 4);
  const int type = first.GetType(7, 9);
  const float offset = first.GetOffset(7, 9).z;
  // Free drops the generated cells but keeps what is needed to make them again, so the type and
  // offset noted above must come back unchanged.
  first.Free();
  EXPECT_FALSE(first.IsGenerated());
  first.MakeReady();
  EXPECT_EQ(first.GetType(7, 9), type);
  EXPECT_EQ(first.GetOffset(7, 9).z, offset);
}

} // namespace
