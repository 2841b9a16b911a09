// Terrain materials of the landscape: registering material files by texture
// index, the outside-terrain material, materials of squares, the satellite
// tiling and satellite materials, model-space materials of segment meshes
// and environment weights.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Landscape/landCache.hpp"
#include "lib/Landscape/landSegment.hpp"
#include "lib/Landscape/landscape.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"

namespace {

// Exercises the landscape's terrain materials on a small fixture world. Tests write material
// files, hand their names to the landscape by index, and read the outcome back from the material
// slots, the texture bank that records hints and reloads, and the captured report lines. Later
// groups put those indices on grid squares and check what is derived from them: the base material,
// the satellite tiling and the merged segment materials. The remaining groups cover the
// outside-terrain material, segment meshes and environment weights. Captured lines pile up across
// calls, so a test that counts reports clears them just before the call it measures.
constexpr const char *TerrainReexportLine = "report: zqmpas no longer expected on terrain - reexport worlds\\valley";

// A null texture reads as an empty string, so an expected "" in the tests below means that the
// stage has no texture.
std::string TerrainTextureName(Texture *texture) { return texture ? texture->GetName().Data() : ""; }

// A terrain material file: TerrainX with the given stage textures (stage
// index -> texture name, all on generator 0) and further text.
std::string TerrainXMaterialText(const std::vector<std::pair<int, std::string>> &stages,
                                 const std::string &extra = "") {
  // The two shader lines are what make a material count as terrain here. Tests that need a
  // non-terrain material write a file without them.
  std::string text = "pixelShaderID=\"TerrainX\"; vertexShaderID=\"Terrain\";\n" + extra;
  for (const auto &[index, texture] : stages)
    text += "class stage" + std::to_string(index) + " { texture=\"" + texture + "\"; texGen=0; };\n";
  return text;
}

// Fixture with one landscape per test. Material slot 0 already exists and stays null, so
// registered materials start at index 1.
class LandscapeMaterialsTest : public ::testing::Test {
protected:
  // The world file name becomes the tail of the reexport report, so TerrainReexportLine matches
  // only while both spell worlds\valley.
  LandscapeMaterialsTest() { land().SetWorldFileName(RString("worlds\\valley")); }
  Landscape &land() { return *scope.landscape; }
  landtest::RecordingTextBank &bank() { return scope.engine->bank; }
  // Registers material files at indices 1, 2, ... and returns their indices.
  int Register(const std::string &dataName, const std::string &text) {
    scope.Write(dataName, text);
    // The current count is the first free index. With slot 0 alone the count is 1, so the first
    // file lands at 1 and the next at 2.
    const int index = land().GetTerrainMaterialCount();
    land().SetTexture(index, dataName.c_str(), 1);
    return index;
  }
  // Fills the half-open range z0 to z1 of column x; z1 itself is not touched.
  void SetColumn(int x, int z0, int z1, int index) {
    for (int z = z0; z < z1; ++z) land().SetTextureIndex(x, z, index);
  }

  // Declared before the scope so that it is constructed first and destroyed last, and therefore
  // exists for the whole life of the landscape.
  banktest::FrameLines lines;
  landtest::LandscapeScope<> scope;
};

// ---- registering material files ----

TEST_F(LandscapeMaterialsTest, NamesThatGiveNoMaterialLeaveTheSlotNullAndAreReported) {
  // This file really exists, so a null slot for the names that climb out to it shows that the name
  // was refused, not that the file was missing.
  scope.Write("outside/m.qzmat", TerrainXMaterialText({}));
  scope.Write("data/m.qzmat", TerrainXMaterialText({}));
  struct Case {
    int index;
    const char *name;
    // True just for an extension that is neither the material one nor .zqmpas. The other names
    // give the reexport report without the assertion.
    bool assertion;
  } cases[] = {
      {3, "", false},
      {2, "t.zqmpas", false},
      {2, "data\\m.abc", true},
      {4, "data\\..\\outside\\m.qzmat", false},
      {4, "/outside/m.qzmat", false},
      {4, "c:\\m.qzmat", false},
  };
  for (const Case &c : cases) {
    // Filling the slot first makes the null check meaningful: the bad name has to clear an
    // existing material, not merely fail to add one.
    land().SetTexture(c.index, "data\\m.qzmat", 1); // a material that the bad name replaces
    ASSERT_NE(land().GetTerrainMaterial(c.index), nullptr) << c.name;
    // Drops whatever the good load reported, so the count of 1 belongs to the bad name alone.
    lines.lines.clear();
    land().SetTexture(c.index, c.name, 1);
    EXPECT_EQ(land().GetTerrainMaterial(c.index), nullptr) << c.name;
    EXPECT_EQ(lines.Count(TerrainReexportLine), 1) << c.name;
    EXPECT_EQ(lines.Has("Assertion failed '!strcmp(ext,\".zqmpas\")'"), c.assertion) << c.name;
  }
  // The highest index used is 4, which makes 5 slots. Clearing a slot does not shrink the array.
  EXPECT_EQ(land().GetTerrainMaterialCount(), 5);
}

TEST_F(LandscapeMaterialsTest, AnEmptyNameGrowsTheArrayToTheIndex) {
  ASSERT_EQ(land().GetTerrainMaterialCount(), 1);
  // Index 3 needs slots 0 to 3, so the count goes from 1 to 4 even though no material is stored.
  land().SetTexture(3, "", 0);
  EXPECT_EQ(land().GetTerrainMaterialCount(), 4);
  EXPECT_EQ(land().GetTerrainMaterial(3), nullptr);
  EXPECT_EQ(lines.Count(TerrainReexportLine), 1);
}

TEST_F(LandscapeMaterialsTest, MaterialFilesLoadUnderTheirLowerCaseName) {
  scope.Write("data/ground.qzmat", TerrainXMaterialText({{0, "data\\sat.paa"}}));
  // The file was written in lower case while the request mixes cases, and both the lookup and the
  // stored name must use the lower-case form.
  land().SetTexture(1, "Data\\Ground.QZMAT", 1);
  TexMaterial *material = land().GetTerrainMaterial(1);
  ASSERT_NE(material, nullptr);
  EXPECT_STREQ(material->GetName().Data(), "data\\ground.qzmat");
  EXPECT_EQ(TerrainTextureName(material->GetStageTexture(0)), "data\\sat.paa");
  EXPECT_FALSE(lines.Has("zqmpas"));
}

// Unlike an empty name, which also clears the slot, a name with no extension produces no reexport
// report.
TEST_F(LandscapeMaterialsTest, ANameWithoutExtensionEmptiesTheSlotSilently) {
  Register("data\\m.qzmat", TerrainXMaterialText({}));
  ASSERT_NE(land().GetTerrainMaterial(1), nullptr);
  lines.lines.clear();
  land().SetTexture(1, "data\\plain", 1);
  EXPECT_EQ(land().GetTerrainMaterial(1), nullptr);
  EXPECT_TRUE(lines.lines.empty());
}

TEST_F(LandscapeMaterialsTest, ANegativeMajorVersionIsReportedAndTheMaterialKept) {
  scope.Write("data/m.qzmat", TerrainXMaterialText({}));
  // The negative version triggers the assertion report but does not stop the load, so the slot is
  // still filled.
  land().SetTexture(1, "data\\m.qzmat", -1);
  EXPECT_TRUE(lines.Has("Assertion failed 'major>=0'"));
  EXPECT_NE(land().GetTerrainMaterial(1), nullptr);
}

TEST_F(LandscapeMaterialsTest, StoredMaterialsArePreparedForTheTerrain) {
  // Stage 2 is left out on purpose, so the mid-detail texture found there afterwards must have
  // been put in by SetTexture.
  scope.Write("data/m.qzmat", TerrainXMaterialText({{0, "data\\sat.paa"}, {1, "data\\mask.paa"}, {3, "data\\l0.paa"}}));
  land().SetTexture(1, "data\\m.qzmat", 1);
  TexMaterial *material = land().GetTerrainMaterial(1);
  ASSERT_NE(material, nullptr);
  EXPECT_TRUE(material->GetRenderFlag(RFLandShadow));
  EXPECT_EQ(material->GetStageTexture(Landscape::TerrainMidDetailStage), land().GetMidDetailTexture());
  EXPECT_EQ(TerrainTextureName(material->GetStageTexture(2)), "data\\mid.paa");
  for (const char *name : {"data\\sat.paa", "data\\mask.paa", "data\\l0.paa", "data\\mid.paa"}) {
    landtest::RecordingTexture *texture = bank().Find(name);
    ASSERT_NE(texture, nullptr) << name;
    ASSERT_FALSE(texture->hints.empty()) << name;
    // Looks at the most recent hint only. The inserted mid-detail texture has to receive it as
    // well as the textures named in the file.
    EXPECT_EQ(texture->hints.back(), 1) << name;
  }
}

TEST(LandscapeMaterials, WithoutMidDetailTextureThePreloadedCoreTextureStandsIn) {
  // An empty mid-detail name leaves the landscape without such a texture, which is the condition
  // for the fallback.
  landtest::LandscapeScope<> scope("");
  PreloadedTextures::Array().Resize(2);
  // Entry 1 of the preloaded array is the one the fallback reads, so the array must be resized to
  // at least 2 before this assignment.
  PreloadedTextures::Array()[1] = GlobLoadTexture("data\\half.paa");
  ASSERT_EQ(scope.landscape->GetMidDetailTexture(), nullptr);
  scope.Write("data/m.qzmat", TerrainXMaterialText({}));
  scope.landscape->SetTexture(1, "data\\m.qzmat", 1);
  TexMaterial *material = scope.landscape->GetTerrainMaterial(1);
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(TerrainTextureName(material->GetStageTexture(Landscape::TerrainMidDetailStage)), "data\\half.paa");
}

TEST_F(LandscapeMaterialsTest, IndexZeroOnlyMakesSureOfItsSlot) {
  scope.Write("data/m.qzmat", TerrainXMaterialText({}));
  lines.lines.clear();
  // The file is valid and would load at another index. Slot 0 stays null because it stands for a
  // square without material, and the request is dropped without a report.
  land().SetTexture(0, "data\\m.qzmat", 1);
  EXPECT_EQ(land().GetTerrainMaterialCount(), 1);
  EXPECT_EQ(land().GetTerrainMaterial(0), nullptr);
  EXPECT_TRUE(lines.lines.empty());
}

TEST_F(LandscapeMaterialsTest, IndicesASquareCannotHoldAreRefused) {
  scope.Write("data/m.qzmat", TerrainXMaterialText({}));
  // 65536 is the first value that no longer fits in 16 bits, 70000 lies well past it and -1 lies
  // below the range. None of them may grow the array.
  for (int index : {70000, 65536, -1}) {
    lines.lines.clear();
    land().SetTexture(index, "data\\m.qzmat", 1);
    EXPECT_EQ(land().GetTerrainMaterialCount(), 1) << index;
    EXPECT_TRUE(lines.Has("Bad terrain texture index " + std::to_string(index))) << index;
  }
  // The largest accepted index. The array grows to 65536 slots, with the material in the last one.
  land().SetTexture(65535, "data\\m.qzmat", 1);
  EXPECT_EQ(land().GetTerrainMaterialCount(), 65536);
  EXPECT_NE(land().GetTerrainMaterial(65535), nullptr);
}

TEST_F(LandscapeMaterialsTest, ChangingATextureAsksItsTexturesToReload) {
  scope.Write("data/m.qzmat", TerrainXMaterialText({{0, "data\\sat.paa"}, {3, "data\\l0.paa"}}));
  // The reload request reaches the inserted mid-detail texture too, not just the two stages the
  // file names.
  land().ChangeTexture(1, "data\\m.qzmat", 1);
  for (const char *name : {"data\\sat.paa", "data\\l0.paa", "data\\mid.paa"})
    EXPECT_EQ(bank().Find(name)->reloads, 1) << name;
  // Index 0 stores no material, so there is nothing to reload and the count stays at 1 from the
  // call before.
  land().ChangeTexture(0, "data\\m.qzmat", 1);
  EXPECT_EQ(bank().Find("data\\sat.paa")->reloads, 1);
}

// ---- the outside terrain ----

class OutsideTerrainTest : public LandscapeMaterialsTest {
protected:
  // Parses the text as the body of class World and returns that entry. The parsed file is kept in
  // the fixture so that it outlives the returned entry. A second call replaces it, so do not use
  // an earlier entry after that.
  ParamEntryPtr World(const std::string &text) {
    _file = std::make_unique<ParamFile>();
    const std::string source = "class World {\n" + text + "};\n";
    EXPECT_EQ(_file->ParseText(source.c_str(), source.size(), "world.cpp"), LSOK);
    return *_file >> "World";
  }
  // The mixed-case names are deliberate: the finished stages are expected to carry them in lower
  // case. Layer0 supplies stage 3 from nopx and stage 4 from texture.
  static constexpr const char *Outside =
      "class OutsideTerrain { satellite=\"Data\\Sat.paa\"; enableTerrainSynth=1; };\n"
      "class Layers { class Layer0 { nopx=\"Data\\Layer_NOPX.paa\"; texture=\"data\\layer_co.paa\"; }; };\n";

private:
  std::unique_ptr<ParamFile> _file;
};

TEST_F(OutsideTerrainTest, WithoutTheClassThereIsNoMaterialAndTheFlagStays) {
  ParamEntryPtr world = World("class Layers {};\n");
  // Trying both starting values shows that the flag is neither set nor cleared when the class is
  // absent.
  for (bool flag : {false, true}) {
    bool synth = flag;
    EXPECT_EQ(land().CreateOutsideTerrainMaterial(*world, nullptr, synth).GetRef(), nullptr);
    EXPECT_EQ(synth, flag);
  }
}

TEST_F(OutsideTerrainTest, TheMaterialIsBuiltFromTheClassAndTheTemplate) {
  // The generators scale by 2, 3 and 4 so that a copied transform reveals which one it came from.
  // Generator 1 says Tex1 so that a copied source would show up too.
  scope.Write("data/t.qzmat",
              TerrainXMaterialText(
                  {}, "ambient[]={0.1,0.2,0.3,1}; diffuse[]={0.4,0.5,0.6,1}; forcedDiffuse[]={0.7,0.8,0.9,1};\n"
                      "specular[]={0.25,0.5,0.75,1}; specularPower=12; emmisive[]={1,1,0,1};\n"
                      "class texGen0 { uvSource=\"Tex\"; class uvTransform { aside[]={2,0,0}; up[]={0,2,0}; "
                      "dir[]={0,0,2}; pos[]={0,0,0}; }; };\n"
                      "class texGen1 { uvSource=\"Tex1\"; class uvTransform { aside[]={3,0,0}; up[]={0,3,0}; "
                      "dir[]={0,0,3}; pos[]={1,0,0}; }; };\n"
                      "class texGen3 { uvSource=\"Tex\"; class uvTransform { aside[]={4,0,0}; up[]={0,4,0}; "
                      "dir[]={0,0,4}; pos[]={0,2,0}; }; };\n"));
  Ref<TexMaterial> templ = GTexMaterialBank().New("data\\t.qzmat");
  // Starts false, so the true seen below must come from enableTerrainSynth=1.
  bool synth = false;
  Ref<TexMaterial> m = land().CreateOutsideTerrainMaterial(*World(Outside), templ, synth);
  ASSERT_NE(m.GetRef(), nullptr);
  EXPECT_TRUE(synth);
  EXPECT_EQ(m->GetPixelShaderID(), PSTerrainX);
  EXPECT_EQ(m->GetVertexShaderID(), VSTerrain);
  EXPECT_EQ(m->GetFogMode(), FM_Fog);
  EXPECT_TRUE(m->GetRenderFlag(RFLandShadow));
  EXPECT_EQ(m->GetStageCount(), 5);
  EXPECT_EQ(m->GetTexGenCount(), 5);

  // Stages do not use the generator of their own number. The satellite texture and the mask use 3
  // and 4, the mid-detail texture uses 0 and the two layer textures use 1 and 2.
  struct Stage {
    const char *texture;
    int32_t filter, texGen;
  } stages[] = {
      {"data\\sat.paa", TFAnizotropic, 3},      {"#(argb,1,1,1)color(0,0,0,1)", TFPoint, 4},
      {"data\\mid.paa", TFAnizotropic, 0},      {"data\\layer_nopx.paa", TFAnizotropic, 1},
      {"data\\layer_co.paa", TFAnizotropic, 2},
  };
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(TerrainTextureName(m->GetStage(i)._tex), stages[i].texture) << i;
    EXPECT_EQ(m->GetStage(i)._filter, stages[i].filter) << i;
    EXPECT_EQ(m->GetStage(i)._texGen, stages[i].texGen) << i;
    // The generated one-colour mask of stage 1 goes through the same bank and must get the hint as
    // well.
    EXPECT_EQ(bank().Find(stages[i].texture)->hints.back(), 1) << i;
  }

  // The sources are the material's own: generator 1 expects UVTex although the template's
  // generator 1 says Tex1. Only the transforms are taken from the template.
  const int32_t sources[] = {UVTex, UVTex, UVTex, UVWorldPos, UVWorldPos};
  // Template generator used for each result. For example, stage 0 uses generator 3, which copies
  // the template's generator 3 with scale 4 and position (0,2,0). Generator 4 copies that same
  // one.
  const int templateGens[] = {0, 1, 1, 3, 3};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(m->GetTexGen(i)._uvSource, sources[i]) << i;
    EXPECT_EQ(m->GetTexGen(i)._uvTransform, templ->GetTexGen(templateGens[i])._uvTransform) << i;
  }
  // Checks against a literal, since the comparisons above would also pass if the template's
  // transforms had not been read and both sides held defaults.
  EXPECT_EQ(m->GetTexGen(1)._uvTransform.Position(), Vector3P(1, 0, 0));

  // Each colour is sampled in one channel whose value differs from its neighbours, so a swapped
  // colour or channel would fail.
  EXPECT_EQ(m->GetAmbient().g, 0.2f);
  EXPECT_EQ(m->GetDiffuse().b, 0.6f);
  EXPECT_EQ(m->GetForcedDiffuse().r, 0.7f);
  EXPECT_EQ(m->GetSpecular().b, 0.75f);
  EXPECT_EQ(m->GetSpecularPower(), 12.0f);
  EXPECT_EQ(m->GetEmmisive().r, 0.0f); // not the template's
  // Shows that the template did read its emissive colour, so the 0 above means the value was not
  // copied.
  EXPECT_EQ(templ->GetEmmisive().r, 1.0f);
}

TEST_F(OutsideTerrainTest, WithoutATemplateTheMaterialKeepsItsOwnValues) {
  // Starts true, so the result shows that an explicit 0 clears the flag.
  bool synth = true;
  Ref<TexMaterial> m = land().CreateOutsideTerrainMaterial(
      *World("class OutsideTerrain { satellite=\"data\\sat.paa\"; enableTerrainSynth=0; };\n"), nullptr, synth);
  ASSERT_NE(m.GetRef(), nullptr);
  EXPECT_FALSE(synth);
  EXPECT_EQ(m->GetTexGen(3)._uvSource, UVWorldPos);
  // With no template there is no transform to copy, so the generator keeps the identity.
  EXPECT_EQ(m->GetTexGen(3)._uvTransform, MIdentity);
  EXPECT_EQ(m->GetDiffuse().r, 1.0f);
  // The missing layer entries give empty names: no texture.
  EXPECT_EQ(m->GetStageTexture(3), nullptr);
  EXPECT_EQ(m->GetStageTexture(4), nullptr);
}

TEST_F(OutsideTerrainTest, TextureNamesLeadingOutsideTheDataAreNotLoaded) {
  bool synth = false;
  Ref<TexMaterial> m = land().CreateOutsideTerrainMaterial(
      *World("class OutsideTerrain { satellite=\"..\\sat.paa\"; };\n"
             "class Layers { class Layer0 { nopx=\"/abs/n.paa\"; texture=\"data\\..\\..\\t.paa\"; }; };\n"),
      nullptr, synth);
  // A refused name costs just its own stage; the material itself is still built.
  ASSERT_NE(m.GetRef(), nullptr);
  EXPECT_EQ(m->GetStageTexture(0), nullptr);
  EXPECT_EQ(m->GetStageTexture(3), nullptr);
  EXPECT_EQ(m->GetStageTexture(4), nullptr);
  EXPECT_TRUE(lines.Has("Name ..\\sat.paa refused"));
  // The bank must never have been asked for the name, which is stronger than the stage being
  // empty.
  EXPECT_EQ(bank().Find("..\\sat.paa"), nullptr);
}

// ---- materials of squares ----

TEST_F(LandscapeMaterialsTest, SquaresTakeOnlyIndicesOfExistingMaterials) {
  const int a = Register("data\\a.qzmat", TerrainXMaterialText({}));
  land().SetTexture(2, "", 1); // a null slot
  land().SetTextureIndex(4, 5, a);
  EXPECT_EQ(land().GetTexIndex(4, 5), a);
  // Three bad ids: one past the end (3 here), the null slot 2 and a negative one. Each must leave
  // the earlier index in place.
  for (int id : {land().GetTerrainMaterialCount(), 2, -1}) {
    lines.lines.clear();
    land().SetTextureIndex(4, 5, id);
    EXPECT_EQ(land().GetTexIndex(4, 5), a) << id;
    EXPECT_EQ(lines.Count("report: Bad Texture on (4,5) ID " + std::to_string(id)), 1) << id;
  }
  // GetMaterial takes z before x while SetTextureIndex takes x before z, so (5, 4) here is the
  // square written as (4, 5) above.
  EXPECT_EQ(land().GetMaterial(5, 4).GetRef(), land().GetTerrainMaterial(a));
}

TEST_F(LandscapeMaterialsTest, TheBaseMaterialComesFromTheFirstSquareOnceAndStandsOutsideTheMap) {
  const int a = Register("data\\a.qzmat", TerrainXMaterialText({})),
            b = Register("data\\b.qzmat", TerrainXMaterialText({}));
  ASSERT_EQ(land().GetBaseTerrainMaterial(), nullptr);
  land().SetTextureIndex(0, 0, a);
  land().InitBaseTerrainMaterial();
  EXPECT_EQ(land().GetBaseTerrainMaterial(), land().GetTerrainMaterial(a));
  // Changing square (0,0) and initialising again must not replace a base material that is already
  // set.
  land().SetTextureIndex(0, 0, b);
  land().InitBaseTerrainMaterial();
  EXPECT_EQ(land().GetBaseTerrainMaterial(), land().GetTerrainMaterial(a));
  const int range = land().GetLandRange();
  // One square beyond each of the four edges, given as z, x. All of them resolve to the base
  // material, not to the nearest square.
  for (auto [z, x] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{range, 3}, std::pair{3, range}})
    EXPECT_EQ(land().GetMaterial(z, x).GetRef(), land().GetTerrainMaterial(a)) << z << "," << x;
  EXPECT_EQ(land().GetMaterial(0, 0).GetRef(), land().GetTerrainMaterial(b));
}

TEST_F(LandscapeMaterialsTest, SatelliteTilesAreTheRunsOfTheFirstColumn) {
  const int a = Register("data\\a.qzmat", TerrainXMaterialText({{0, "data\\sat_a.paa"}}));
  const int b = Register("data\\b.qzmat", TerrainXMaterialText({{0, "data\\sat_b.paa"}}));
  // Another material with the satellite texture of b. Runs are told apart by that texture, not by
  // material index, so b followed by b2 is one run.
  const int b2 = Register("data\\b2.qzmat", TerrainXMaterialText({{0, "data\\sat_b.paa"}, {3, "data\\l.paa"}}));
  const int c = Register("data\\c.qzmat", TerrainXMaterialText({{0, "data\\sat_c.paa"}}));
  // Shares its satellite texture with a but names no terrain shaders, so a first square of this
  // kind gives the fallback answer of size 1 and offset 0.
  const int plain = Register("data\\plain.qzmat", "class stage0 { texture=\"data\\sat_a.paa\"; };\n");
  const int range = land().GetLandRange();
  ASSERT_EQ(range, 32);
  // The offset is the length of the first run and the size that of the second: 10 of a, then 8+8
  // of b and b2, gives 16 and 10. A single run over the whole column gives its length and offset
  // 0. The lengths in each case add up to the range of 32.
  struct Case {
    const char *name;
    std::vector<std::pair<int, int>> runs; // (length, index) from z = 0
    int size, offset;
  } cases[] = {
      {"first square not terrain", {{range, plain}}, 1, 0},
      {"first square without material", {{1, 0}, {range - 1, a}}, 1, 0},
      {"runs of 10 then 16", {{10, a}, {8, b}, {8, b2}, {6, c}}, 16, 10},
      {"one texture throughout", {{range, a}}, range, 0},
      {"second run longer than the rest", {{3, a}, {20, b}, {9, c}}, 20, 3},
  };
  for (const Case &test : cases) {
    int z = 0;
    for (auto [length, index] : test.runs) {
      if (index == 0) {
        // The slot-0 index cannot be set through SetTextureIndex: the grid
        // starts at 0 after a resize.
        ASSERT_TRUE(land().SetDimensions(range, range, range, range, 50));
      } else {
        // The resize in the other branch clears the whole grid, so an entry with index 0 has to
        // come first in its list or it would wipe the runs before it.
        SetColumn(0, z, z + length, index);
      }
      z += length;
    }
    // An impossible start value, so that an expected offset of 0 proves the call wrote it.
    int offset = -1;
    EXPECT_EQ(land().DetectSatelliteSegment(offset), test.size) << test.name;
    EXPECT_EQ(offset, test.offset) << test.name;
  }
}

TEST_F(LandscapeMaterialsTest, SatelliteMaterialsMergeTheSquaresOfEachSegment) {
  ASSERT_TRUE(land().SetDimensions(16, 16, 16, 16, 50));
  const int base = Register("data\\base.qzmat", TerrainXMaterialText({{0, "data\\sat.paa"}}));
  const int b =
      Register("data\\b.qzmat", TerrainXMaterialText({{0, "data\\sat.paa"}, {3, "data\\b3.paa"}, {4, "data\\b4.paa"}}));
  const int first = Register("data\\first.qzmat",
                             TerrainXMaterialText({{0, "data\\sat.paa"}, {3, "data\\f3.paa"}, {4, "data\\f4.paa"}},
                                                  "renderFlags[]={\"NoZWrite\"};\n"));
  const int second =
      Register("data\\second.qzmat", TerrainXMaterialText({{0, "data\\sat.paa"},
                                                           {3, "data\\s3.paa"},
                                                           {4, "data\\s4.paa"},
                                                           {5, "data\\s5.paa"},
                                                           {6, "data\\s6.paa"},
                                                           {9, "data\\s9.paa"},
                                                           {10, "data\\s10.paa"}},
                                                          "renderFlags[]={\"AddBlend\"}; class texGen0 {};\n"));
  const int plain = Register("data\\plain.qzmat", "class stage0 { texture=\"data\\p.paa\"; };\n");
  // Puts base on square (0,0) just long enough to become the base material. The loop below
  // overwrites the square, so base can then appear only through segments that reach outside the
  // map.
  land().SetTextureIndex(0, 0, base);
  land().InitBaseTerrainMaterial();
  for (int z = 0; z < 16; ++z)
    for (int x = 0; x < 16; ++x) land().SetTextureIndex(x, z, b);
  // The segment x 4..7, z 6..9: a first material, a plain one, the rest second.
  for (int z = 6; z < 10; ++z)
    for (int x = 4; x < 8; ++x) land().SetTextureIndex(x, z, second);
  land().SetTextureIndex(4, 6, first);
  // A non-terrain square inside the segment. The merge has to step over it and go on to the
  // squares of second.
  land().SetTextureIndex(5, 6, plain);

  LandCache cache;
  cache.BuildSatelliteMaterials(land(), 4, 2);
  EXPECT_EQ(cache.GetSatelliteRowLength(), 4);
  // With size 4 and offset 2 the first row starts at 2 - 4 = -2, so that the rows at -2, 2, 6, 10
  // and 14 cover z 0 to 15. That makes 5 rows of 4 columns.
  EXPECT_EQ(cache.GetSatelliteZOrigin(), -2);
  ASSERT_EQ(cache.GetSatelliteMaterials().Size(), 4 * 5);

  const float grid = land().GetLandGrid();
  for (int row = 0; row < 5; ++row)
    for (int column = 0; column < 4; ++column) {
      const int x = column * 4, z = -2 + row * 4;
      TexMaterial *m = cache.GetSatelliteMaterial(column, row);
      ASSERT_NE(m, nullptr) << column << "," << row;
      auto *type = dynamic_cast<TexMaterialTypeSimpleTerrain *>(m->GetType());
      ASSERT_NE(type, nullptr) << column << "," << row;
      // The offset is the centre of the segment. For column 1, row 2, x is 4 and z is 6, giving
      // (8+4)/2 = 6 and (12+4)/2 = 8 grid units.
      EXPECT_EQ(type->GetOffset(), Vector3P((2 * x + 4) * grid / 2, 0, (2 * z + 4) * grid / 2)) << column << "," << row;
      EXPECT_EQ(type->GetBase(), GetTexMaterialTypeNormal());
      // Row 0 covers z -2 to 1 and row 4 covers 14 to 17. Both start or end outside the map and
      // take the base material whole, although some of their squares carry b.
      const bool crossesEdge = row == 0 || row == 4;
      const char *expected = crossesEdge        ? "data\\base.qzmat"
                             : x == 4 && z == 6 ? "data\\first.qzmat"
                                                : "data\\b.qzmat";
      // A merged material keeps the name of the segment's first square.
      EXPECT_STREQ(m->GetName().Data(), expected) << column << "," << row;
    }

  TexMaterial *merged = cache.GetSatelliteMaterial(1, 2);
  // Stages 3 to 10, filled in pairs. The pair 3/4 stays with the first material, so s3 and s4 are
  // ignored; 5/6 and 9/10 come from second; 7/8 are empty in both.
  const char *stageNames[] = {"data\\f3.paa", "data\\f4.paa", "data\\s5.paa", "data\\s6.paa", "", "",
                              "data\\s9.paa", "data\\s10.paa"};
  for (int i = 3; i <= 10; ++i) EXPECT_EQ(TerrainTextureName(merged->GetStageTexture(i)), stageNames[i - 3]) << i;
  // Every empty pair of the first material took the second's, empty or not.
  EXPECT_EQ(merged->GetLastStage(), 14);
  // Render flags are united: NoZWrite comes from the first material and AddBlend from the second.
  EXPECT_TRUE(merged->GetRenderFlag(RFNoZWrite));
  EXPECT_TRUE(merged->GetRenderFlag(RFAddBlend));
  EXPECT_TRUE(merged->GetRenderFlag(RFLandShadow));
  // The squares' own materials are left as they were.
  EXPECT_EQ(land().GetTerrainMaterial(first)->GetStageTexture(5), nullptr);
  // The merge must work on a copy, because the same material object is still used by the
  // landscape's own slot.
  EXPECT_FALSE(land().GetTerrainMaterial(first)->GetRenderFlag(RFAddBlend));
}

TEST_F(LandscapeMaterialsTest, WithoutABaseMaterialEdgeSegmentsHaveNone) {
  ASSERT_TRUE(land().SetDimensions(16, 16, 16, 16, 50));
  const int b = Register("data\\b.qzmat", TerrainXMaterialText({{0, "data\\sat.paa"}}));
  for (int z = 0; z < 16; ++z)
    for (int x = 0; x < 16; ++x) land().SetTextureIndex(x, z, b);
  ASSERT_EQ(land().GetBaseTerrainMaterial(), nullptr);
  LandCache cache;
  cache.BuildSatelliteMaterials(land(), 8, 0);
  // Offset 0 starts the rows at 0 and not at 0 - 8, so no segment crosses an edge and the missing
  // base material does not matter.
  EXPECT_EQ(cache.GetSatelliteZOrigin(), 0);
  ASSERT_EQ(cache.GetSatelliteMaterials().Size(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_NE(cache.GetSatelliteMaterial(i % 2, i / 2), nullptr) << i;
  // Building again replaces the table. The rows now start at 3 - 8 = -5 and cover -5 to 2, 3 to 10
  // and 11 to 18, so just the middle one lies inside the map.
  cache.BuildSatelliteMaterials(land(), 8, 3);
  EXPECT_EQ(cache.GetSatelliteZOrigin(), -5);
  ASSERT_EQ(cache.GetSatelliteMaterials().Size(), 2 * 3);
  for (int column = 0; column < 2; ++column) {
    EXPECT_EQ(cache.GetSatelliteMaterial(column, 0), nullptr);
    EXPECT_NE(cache.GetSatelliteMaterial(column, 1), nullptr);
    EXPECT_EQ(cache.GetSatelliteMaterial(column, 2), nullptr);
  }
  // A segment size of 0 gives no table instead of dividing by it.
  cache.BuildSatelliteMaterials(land(), 0, 0);
  EXPECT_EQ(cache.GetSatelliteMaterials().Size(), 0);
  EXPECT_EQ(cache.GetSatelliteRowLength(), 0);
}

// ---- model-space materials of segment meshes ----

TEST_F(LandscapeMaterialsTest, SegmentMeshMaterialsBecomeModelSpaceVariants) {
  scope.Write("data/t.qzmat", TerrainXMaterialText({}, "class texGen0 { uvSource=\"WorldPos\"; };\n"));
  scope.Write("data/n.qzmat", "class stage0 { texture=\"data\\n.paa\"; };\n");
  Ref<TexMaterial> terrain = GTexMaterialBank().New("data\\t.qzmat");
  Ref<TexMaterial> normal = GTexMaterialBank().New("data\\n.qzmat");
  // The offset (1,2,3) differs from the segment origin used below, so the final check shows that
  // it is replaced and not added to.
  Ref<TexMaterialType> shifted(new TexMaterialTypeModelSpace(GetTexMaterialTypeNormal(), Vector3P(1, 2, 3)));
  Ref<TexMaterial> derived = GTexMaterialBank().NewDerived(terrain, shifted);
  Ref<Shape> level(new Shape());
  // The order matters, since the checks below address sections 0 to 3: terrain, non-terrain, no
  // material, and terrain that is already derived.
  TexMaterial *materials[] = {terrain, normal, nullptr, derived};
  for (TexMaterial *material : materials) {
    ShapeSection section;
    section.SetMaterial(material);
    level->AddSection(section);
  }
  const Vector3P origin(400, 0, 600);
  LandSegment::ConvertMaterials(*level, origin);

  TexMaterial *converted = level->GetSection(0).GetMaterial();
  // The section gets a different material object under the same name; the two differ in their
  // type.
  ASSERT_NE(converted, terrain.GetRef());
  EXPECT_STREQ(converted->GetName().Data(), "data\\t.qzmat");
  auto *type = dynamic_cast<TexMaterialTypeModelSpace *>(converted->GetType());
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->GetOffset(), origin);
  EXPECT_EQ(converted->GetTexGen(0)._uvSource, UVPos);
  // Mesh positions are relative to the segment, so the origin moves into the transform. A vertex
  // at (10,0,20) then gives (410,0,620), the same coordinates WorldPos would give.
  EXPECT_EQ(converted->GetTexGen(0)._uvTransform.Position(), origin);

  EXPECT_EQ(level->GetSection(1).GetMaterial(), normal.GetRef());
  // Exactly one report: the non-terrain material is left as it was, and the section without a
  // material adds no line of its own.
  EXPECT_EQ(lines.Count("error: lib/landscape(4133) : Unknown terrain material"), 1);
  EXPECT_EQ(level->GetSection(2).GetMaterial(), nullptr);
  // A material that already has a type of its own is reported and converted.
  EXPECT_TRUE(lines.Has("Assertion failed 'mat->GetName()._type==TexMaterialName::_defaultType'"));
  // The same object as in section 0: the bank hands out one material for an equal name, base type
  // and offset, so sections can share it.
  EXPECT_EQ(level->GetSection(3).GetMaterial(), converted);
}

// ---- environment weights ----

TEST_F(LandscapeMaterialsTest, EnvironmentWeightsInterpolateBetweenSquareCentres) {
  const float grid = land().GetLandGrid();
  // Square (3, 5): type 0 weight 3, type 1 weight 1, type 2 weight 2, type 3 weight 0.
  land().SetEnvironment(3, 5, 3 | 1 << 2 | 2 << 4);
  // Square (4, 5): type 0 weight 0, type 1 weight 3.
  land().SetEnvironment(4, 5, 3 << 2);
  // Coordinates are in squares, with centres at .5, and a stored weight from 0 to 3 counts as a
  // third per step. At x 4.0, halfway between the two squares, type 0 gives (1 + 0) / 2 = 0.5. At
  // z 5.25 a quarter comes from square (3, 4), which was never set and counts as 0, hence 0.75.
  struct Case {
    const char *name;
    float x, z;
    int type;
    float weight;
  } cases[] = {
      {"centre, type 0", 3.5f, 5.5f, 0, 1.0f},
      {"centre, type 1", 3.5f, 5.5f, 1, 1.0f / 3},
      {"centre, type 2", 3.5f, 5.5f, 2, 2.0f / 3},
      {"centre, type 3", 3.5f, 5.5f, 3, 0.0f},
      {"between, type 0", 4.0f, 5.5f, 0, 0.5f},
      {"between, type 1", 4.0f, 5.5f, 1, (1.0f / 3 + 1.0f) / 2},
      {"a quarter towards the square below", 3.5f, 5.25f, 0, 0.75f},
  };
  for (const Case &c : cases)
    EXPECT_FLOAT_EQ(land().GetEnvWeight(Vector3P(c.x * grid, 0, c.z * grid), c.type), c.weight) << c.name;
}

TEST_F(LandscapeMaterialsTest, OutsideTheMapTheEdgeSquareCountsWithoutTypesOneAndThree) {
  const float grid = land().GetLandGrid();
  const int last = land().GetLandRangeMask();
  // Sets all four types to the full weight 3, so a 0 outside the map can only come from the type
  // being left out there.
  land().SetEnvironment(0, 7, 0xFF);
  land().SetEnvironment(last, 7, 0xFF);
  for (float x : {-10.0f * grid, (last + 20.0f) * grid}) {
    // z 7.5 is the centre of row 7, so the neighbouring rows, which are not set, add nothing to
    // the result.
    const Vector3P position(x, 0, 7.5f * grid);
    EXPECT_FLOAT_EQ(land().GetEnvWeight(position, 0), 1.0f) << x;
    EXPECT_FLOAT_EQ(land().GetEnvWeight(position, 1), 0.0f) << x;
    EXPECT_FLOAT_EQ(land().GetEnvWeight(position, 2), 1.0f) << x;
    EXPECT_FLOAT_EQ(land().GetEnvWeight(position, 3), 0.0f) << x;
  }
  // Inside, the same square keeps all four.
  EXPECT_FLOAT_EQ(land().GetEnvWeight(Vector3P(0.5f * grid, 0, 7.5f * grid), 3), 1.0f);
}

TEST_F(LandscapeMaterialsTest, AnUnknownEnvironmentTypeIsReportedAndCountsNothing) {
  land().SetEnvironment(3, 5, 0xFF);
  // With a grid of 50 this is the centre of square (3, 5), where types 0 to 3 all have full
  // weight, so the 0 is due to type 4 alone.
  EXPECT_EQ(land().GetEnvWeight(Vector3P(175, 0, 275), 4), 0.0f);
  EXPECT_TRUE(lines.Has("Bad EnvType"));
}

} // namespace
