/*
 * Runs materials through text loading, reloading, failure handling, the shared bank, derived
 * types, the binary record and the preloaded set. Most tests write a file into the scope's
 * directory, load it through the bank and then compare getters and the recorded log lines. The
 * record tests build bytes by hand and construct the material straight from a stream, mostly
 * without the bank. The bank and Pars are global, so the fixture empties them after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/serializeBin.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Engine/dataNameHooks.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/tlMaterial.hpp"
#include "lib/Engine/txtBank.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

namespace {

// The frame's lines, with the severity of error messages.
class MaterialLines : public banktest::FrameLines {
public:
  // Stores the text as "message 1: ..." so that a message shown with a severity stays distinct
  // from "report:" and "log:" lines. Text beyond 1023 characters is cut.
  void ErrorMessageLevel(int32_t level, const char *format, va_list args) override {
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    lines.push_back("message " + std::to_string(level) + ": " + buffer);
  }
  bool Has(const std::string &line) const { return Count(line) > 0; }
  // Index of the first line, -1 when absent.
  int IndexOf(const std::string &line) const {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == line) return int(i);
    return -1;
  }
};

// Texture names passing through the program's hook.
class RecordingNames : public DataNameFunctions {
public:
  // The hook is global and points at this object, so it must be cleared before the object dies. A
  // test's local goes out of scope before TearDown, which therefore runs without the hook.
  RecordingNames() { SetDataNameFunctions(this); }
  ~RecordingNames() override { SetDataNameFunctions(nullptr); }
  RString TextureName(const char *name) override {
    textures.push_back(name);
    return RString(name);
  }
  // Records the name before judging it, so refused names are listed too. A name with ".." anywhere
  // in it is turned down.
  bool AcceptFileName(const char *name) override {
    files.push_back(name);
    return std::strstr(name, "..") == nullptr;
  }
  std::vector<std::string> textures, files;
};

class MaterialTest : public ::testing::Test {
protected:
  void TearDown() override {
    // The bank keeps materials after their last reference is gone. Without this flush the next
    // test that loads "data\\m.qzmat" could be handed the material of the previous one instead of
    // reading its own file.
    GTexMaterialBank().FlushUnused();
    Pars().Clear();
  }
  // A file under a data name ("data\\m.qzmat").
  void Write(const std::string &dataName, const std::string &text) {
    // Data names use backslashes, while the host path needs forward slashes to work on every
    // platform: "data\\m.qzmat" is written as "data/m.qzmat".
    std::string host = dataName;
    for (char &c : host)
      if (c == '\\') c = '/';
    scope.dir.Write(host, text);
  }
  Ref<TexMaterial> Load(const char *name) { return GTexMaterialBank().New(name); }
  // Gives an empty string for a stage without a texture, so that tables of expected names can hold
  // gaps.
  static std::string StageName(TexMaterial *m, int stage) {
    Texture *tex = m->GetStageTexture(stage);
    return tex ? tex->GetName().Data() : "";
  }
  // The textures every test may name.
  void WriteTextures(std::initializer_list<const char *> names) {
    for (const char *name : names) scope.WriteTexture(name);
  }

  // Declared before scope, so it is built first and destroyed last, and is still there while the
  // engine scope shuts down.
  MaterialLines lines;
  banktest::DummyEngineScope scope;
};

// Samples the state that a failed load has to leave: marked as loaded, with default shaders,
// light, fog, diffuse and one generator. Filters, render flags and the later stages are not looked
// at.
bool DefaultsLoaded(TexMaterial *m) {
  return m->IsLoaded() && m->GetPixelShaderID() == PSNormal && m->GetVertexShaderID() == VSBasic &&
         m->GetLastStage() == 0 && m->GetTexGenCount() == 1 && m->GetMainLight() == ML_Sun &&
         m->GetFogMode() == FM_Fog && m->GetDiffuse().r == 1.0f && m->GetTexGen(0)._uvSource == UVTex;
}

// ---- text form ----

TEST_F(MaterialTest, OlderLayoutReadsGeneratorAndStageFromTheSameClass) {
  WriteTextures({"data\\t0.paa", "data\\t1.paa", "data\\t2.paa", "data\\t3.paa"});
  // There is no texGen0 class here, so each stage class also describes the generator of its own
  // index. Stage 3 names generator 1 instead, which gives the indices 0, 1, 2, 1 and so a count of
  // 3.
  Write("data\\m.qzmat", "diffuse[]={0.5,0.25,1,1};\n"
                         "class stage0 { texture=\"data\\t0.paa\"; };\n"
                         "class stage1 { texture=\"data\\t1.paa\"; uvSource=\"tex1\"; };\n"
                         "class stage2 { texture=\"data\\t2.paa\"; uvSource=\"Pos\"; filter=\"Point\";\n"
                         "  class uvTransform { aside[]={2,0,0}; up[]={0,3,0}; dir[]={0,0,1}; pos[]={0,0,0}; }; };\n"
                         "class stage3 { texture=\"data\\t3.paa\"; texGen=1; };\n");
  Ref<TexMaterial> m = Load("data\\m.qzmat");
  ASSERT_TRUE(m->IsLoaded());
  EXPECT_EQ(m->GetDiffuse().g, 0.25f);
  EXPECT_EQ(m->GetLastStage(), 3);
  EXPECT_EQ(m->GetTexGenCount(), 3); // 1 + the largest generator index of stages 0..3
  EXPECT_EQ(StageName(m, 3), "data\\t3.paa");
  EXPECT_EQ(m->GetStage(3)._texGen, 1);
  EXPECT_EQ(m->GetStage(2)._filter, TFPoint);
  EXPECT_EQ(m->GetTexGen(1)._uvSource, UVTex1);
  EXPECT_EQ(m->GetTexGen(2)._uvSource, UVPos);
  EXPECT_EQ(m->GetTexGen(2)._uvTransform.DirectionUp().Y(), 3.0f);
  // The axes have lengths 2, 3 and 1, a volume factor of 6. The area scale is that factor to the
  // power 2/3, about 3.3.
  EXPECT_FLOAT_EQ(m->GetTexGen(2).AreaScale(), std::pow(6.0f, 2.0f / 3.0f));
  EXPECT_EQ(m->GetTexGen(4)._uvSource, UVNone); // missing class: source None
  for (int i = 4; i < TexMaterial::MaxStages; ++i) EXPECT_EQ(m->GetStageTexture(i), nullptr) << i;
  // Stage 12 cannot use its own index as default because there are only 8 generators, so the index
  // is held at 7.
  EXPECT_EQ(m->GetStage(12)._texGen, 7);
}

TEST_F(MaterialTest, StageKeysFollowTheirRules) {
  RecordingNames names;
  WriteTextures({"data\\upper.paa"});
  Write("data\\m.qzmat", "class texGen0 { uvSource=\"Tex\"; };\n"
                         "class stage0 { texture=\"Data\\UPPER.paa\"; filter=9; };\n"
                         "class stage1 { filter=\"Anizotropic2\"; };\n");
  Ref<TexMaterial> m = Load("data\\m.qzmat");
  EXPECT_EQ(StageName(m, 0), "data\\upper.paa");
  // A filter may be a number or a word. The known filters run from 0 to 7, so 9 ends up as
  // TFAnizotropic rather than as an error.
  EXPECT_EQ(m->GetStage(0)._filter, TFAnizotropic);
  EXPECT_EQ(m->GetStage(1)._filter, TFAnizotropic2);
  EXPECT_EQ(m->GetStage(1)._texGen, 1); // default: the stage's own index
  // The hook sees the name already in lower case, though the file spells it "Data\\UPPER.paa".
  // Stage 1 names no texture, so the hook is not called for it.
  EXPECT_EQ(names.textures, std::vector<std::string>({"data\\upper.paa"}));
  EXPECT_EQ(names.files.front(), "data\\m.qzmat");
}

TEST_F(MaterialTest, UnknownRenderFlagIsReportedAndSkipped) {
  Write("data\\m.qzmat", "renderFlags[]={\"NoZWrite\",\"Sparkle\",\"AddBlend\"};\n");
  Ref<TexMaterial> m = Load("data\\m.qzmat");
  EXPECT_EQ(m->GetRenderFlags(), (1u << RFNoZWrite) | (1u << RFAddBlend));
  int unknown = lines.IndexOf("report: Unknown flag Sparkle");
  // Stops the test when the line is absent (-1) or comes first (0), since the next check reads the
  // line before it.
  ASSERT_GT(unknown, 0);
  // rfind with position 0 is a starts-with test: the stack report must come directly before the
  // flag it explains.
  EXPECT_EQ(lines.lines[unknown - 1].rfind("report: ReportStack: ", 0), 0u) << lines.lines[unknown - 1];
}

TEST_F(MaterialTest, StageCheckNamesTheMissingStage) {
  WriteTextures({"data\\a.paa"});
  Write("data\\m.qzmat", "pixelShaderID=\"NormalMap\"; vertexShaderID=\"NormalMap\";\n"
                         "class stage1 { texture=\"data\\a.paa\"; };\n");
  Ref<TexMaterial> m = Load("data\\m.qzmat");
  // Only the gap may be named. Stage 1 has its texture, so a check that listed every stage the
  // shader reads would fail on the second expectation.
  EXPECT_TRUE(lines.Has("report: Error in material data\\m.qzmat - stage 3 texture not specified for NormalMap"));
  EXPECT_FALSE(lines.Has("report: Error in material data\\m.qzmat - stage 1 texture not specified for NormalMap"));
}

TEST_F(MaterialTest, ReloadOrsTheFileFlagsIn) {
  Write("data\\m.qzmat", "renderFlags[]={\"NoZWrite\"};\n");
  Ref<TexMaterial> m = Load("data\\m.qzmat");
  ASSERT_TRUE(m->GetRenderFlag(RFNoZWrite));
  Write("data\\m.qzmat", "renderFlags[]={\"LandShadow\"}; fogMode=\"Alpha\";\n");
  m->Reload(true);
  // NoZWrite is no longer in the file but stays set, because a reload adds flags to those already
  // there. The fog mode, in contrast, is replaced.
  EXPECT_TRUE(m->GetRenderFlag(RFNoZWrite));
  EXPECT_TRUE(m->GetRenderFlag(RFLandShadow));
  EXPECT_EQ(m->GetFogMode(), FM_Alpha);
  EXPECT_TRUE(lines.Has("log: Material data\\m.qzmat reloaded"));
  // The bank reloads a file only when it is newer than the one loaded.
  GTexMaterialBank().ReloadAll();
  EXPECT_EQ(m->GetFogMode(), FM_Alpha);
  Write("data\\m.qzmat", "fogMode=\"FogAlpha\";\n");
  // Moves the write time well ahead. Two writes in quick succession can carry the same file time,
  // and the bank would then not see the second as newer.
  std::filesystem::last_write_time(scope.dir / "data/m.qzmat",
                                   std::filesystem::file_time_type::clock::now() + std::chrono::seconds(100));
  GTexMaterialBank().ReloadAll();
  EXPECT_EQ(m->GetFogMode(), FM_FogAlpha);
  // The text is passed with its length, 15 characters without the closing zero.
  EXPECT_TRUE(GTexMaterialBank().ReloadFromText(RStringB("data\\m.qzmat"), "fogMode=\"None\";", 15));
  EXPECT_EQ(m->GetFogMode(), FM_None);
}

TEST_F(MaterialTest, ValuesOutsideTheirRangesAreArchiveErrors) {
  WriteTextures({"data\\a.paa"});
  // The valid generator indices are 0 to 7, so 8 and -1 lie just outside. An unknown shader, fog
  // or source word fails the whole load, unlike an unknown render flag, which is skipped.
  const char *cases[] = {
      "pixelShaderID=\"Detail\";\nclass texGen0 {};\nclass stage0 { texture=\"data\\a.paa\"; texGen=8; };\n",
      "class texGen0 {};\nclass stage1 { texture=\"data\\a.paa\"; texGen=-1; };\n",
      "pixelShaderID=\"Shiny\";\n",
      "vertexShaderID=\"Wobbly\";\n",
      "fogMode=\"Thick\";\n",
      "class texGen0 {};\nclass texGen3 { uvSource=\"Sideways\"; };\n",
  };
  int n = 0;
  for (const char *text : cases) {
    lines.lines.clear();
    // Each text gets its own name, since the bank would return the material it already holds for a
    // repeated one.
    std::string name = "data\\r" + std::to_string(n++) + ".qzmat";
    Write(name, text);
    Ref<TexMaterial> m = Load(name.c_str());
    EXPECT_TRUE(lines.Has("report: Error while loading material " + name)) << text;
    // The first text sets the pixel shader to Detail before its bad index is met. Finding PSNormal
    // here shows that values read before the error are dropped as well.
    EXPECT_TRUE(DefaultsLoaded(m)) << text;
    // DefaultsLoaded looks at generator 0 only, so the loops check that no bad number stayed
    // behind in any other stage or generator.
    for (int i = 0; i < TexMaterial::MaxStages; ++i) {
      EXPECT_LT(m->GetStage(i)._texGen, TexMaterial::MaxTexGens) << text;
      EXPECT_GE(m->GetStage(i)._texGen, 0) << text;
    }
    for (int i = 0; i < TexMaterial::MaxTexGens; ++i) {
      EXPECT_GE(m->GetTexGen(i)._uvSource, 0) << text;
      EXPECT_LT(m->GetTexGen(i)._uvSource, NUVSource) << text;
    }
  }
}

TEST_F(MaterialTest, SavingAStageIsNotSupported) {
  TexMaterial m;
  ParamArchiveSave ar(1);
  EXPECT_EQ(m.Serialize(ar), LSOK);
  EXPECT_TRUE(lines.Has("error: lib/Shape/material(107) : TexMaterial save not implemented"));
}

// ---- failures ----

TEST_F(MaterialTest, FailuresLeaveLoadedDefaults) {
  Write("data\\broken.qzmat", "class a { x=1;\n");
  Pars().Clear();
  const char config[] = "class CfgMaterials { class present { fogMode=\"Alpha\"; }; };\n";
  // The length leaves out the literal's closing zero.
  ASSERT_EQ(Pars().ParseText(config, sizeof config - 1, "config.cpp"), LSOK);
  struct Case {
    const char *name;
    std::vector<std::string> expected;
  } cases[] = {
      {"data\\missing.qzmat",
       {"message 1: Cannot load material file data\\missing.qzmat.",
        "report: Cannot load material file data\\missing.qzmat"}},
      {"data\\broken.qzmat", {"report: Material data\\broken.qzmat load failed"}},
      {"#absent", {"report: Material #absent not found in CfgMaterials"}},
      {"data\\Missing.qzmat", {"report: Bad case in material name data\\Missing.qzmat"}},
  };
  // A missing file gives both a message of severity 1 and a report, while the other names are
  // checked for a report only. A name starting with "#" is looked up as a class of CfgMaterials
  // and not as a file. In all four cases the caller still gets a usable material.
  for (const Case &c : cases) {
    lines.lines.clear();
    Ref<TexMaterial> m = Load(c.name);
    for (const std::string &line : c.expected) EXPECT_TRUE(lines.Has(line)) << line;
    EXPECT_TRUE(DefaultsLoaded(m)) << c.name;
  }
  Ref<TexMaterial> present = Load("#present");
  EXPECT_EQ(present->GetFogMode(), FM_Alpha);
  // A material from the config has no file behind it, so its time stamp is 0.
  EXPECT_EQ(present->GetTimeStamp(), 0u);
}

TEST_F(MaterialTest, RefusedNamesOpenNothing) {
  RecordingNames names;
  Write("data\\m.qzmat", "fogMode=\"Alpha\";\n");
  // Both names below are turned down by AcceptFileName because of their "..". The material still
  // comes back with defaults and without the report of a failed open, while the refused surface
  // comes back as null.
  Ref<TexMaterial> m = Load("..\\outside.qzmat");
  EXPECT_TRUE(DefaultsLoaded(m));
  EXPECT_FALSE(lines.Has("report: Cannot load material file ..\\outside.qzmat"));
  EXPECT_EQ(scope.Bank()->GetSurfaceInfo("..\\x.surface"), nullptr);
}

// ---- post-load steps ----

TEST_F(MaterialTest, TerrainLayersMoveIntoPairs) {
  WriteTextures({"data\\s0.paa", "data\\s1.paa", "data\\s2.paa", "data\\s3.paa", "data\\s4.paa", "data\\s5.paa",
                 "data\\s6.paa", "data\\s7.paa"});
  std::string text = "pixelShaderID=\"Terrain5\"; vertexShaderID=\"Terrain\";\n";
  for (int i = 0; i < 8; ++i)
    text += "class stage" + std::to_string(i) + " { texture=\"data\\s" + std::to_string(i) + ".paa\"; };\n";
  Write("data\\m.qzmat", text);
  Ref<TexMaterial> m = Load("data\\m.qzmat");
  // Terrain5 becomes TerrainX with the layer mask 5, binary 101, so layers 0 and 2 are present.
  // Layer k has its pair at stages 3 + 2k and 4 + 2k: stages 3 and 4 for layer 0, 7 and 8 for
  // layer 2. Stages 5 and 6 belong to the absent layer 1 and stay empty.
  const char *expected[] = {"data\\s0.paa", "data\\s1.paa", "data\\s2.paa", "data\\s3.paa", "data\\s4.paa",
                            "",             "",             "data\\s6.paa", "data\\s7.paa", "",
                            "",             "",             "",             "",             ""};
  for (int i = 0; i < TexMaterial::MaxStages; ++i) EXPECT_EQ(StageName(m, i), expected[i]) << i;
  // Counts every stage as in use for the terrain shader, although the highest texture sits at
  // stage 8.
  EXPECT_EQ(m->GetLastStage(), 14);
  EXPECT_EQ(m->GetPixelShaderID(), PSTerrainX);
  // TerrainX no longer says which layers exist, so the mask has to carry it.
  EXPECT_EQ(m->GetTerrainLayerMask(), 5u);
}

TEST_F(MaterialTest, AutomaticFiltersAfterTheFirstPreparation) {
  WriteTextures({"data\\a_co.paa", "data\\b_dt.paa", "data\\c_co.paa"});
  struct Case {
    const char *shader;
    const char *texture;
    int stage;
    int32_t filter;
  } cases[] = {
      {"Normal", "data\\a_co.paa", 0, TFAnizotropic4},
      {"Road", "data\\a_co.paa", 0, TFAnizotropic16},
      {"NormalMapThrough", "data\\b_dt.paa", 1, TFTrilinear},
      {"Terrain1", "data\\a_co.paa", 0, TFAnizotropic8},
      {"Terrain1", "data\\a_co.paa", 1, TFAnizotropic4},
      {"Terrain1", "data\\a_co.paa", 2, TFAnizotropic4},
  };
  int n = 0;
  for (const Case &c : cases) {
    std::string name = "data\\f" + std::to_string(n++) + ".qzmat";
    // Puts the same texture in all three stages, so the Terrain1 cases differ by stage alone:
    // stage 0 gets TFAnizotropic8, stages 1 and 2 get TFAnizotropic4.
    Write(name, std::string("pixelShaderID=\"") + c.shader + "\";\nclass stage0 { texture=\"" + c.texture +
                    "\"; };\nclass stage1 { texture=\"" + c.texture + "\"; };\nclass stage2 { texture=\"" +
                    c.texture + "\"; };\n");
    Ref<TexMaterial> m = Load(name.c_str());
    // Loading leaves the general TFAnizotropic in place; the concrete filter is chosen by the
    // first PrepareTextures call. Code that reads the filter earlier sees the unresolved value.
    ASSERT_FALSE(m->AreFiltersResolved());
    EXPECT_EQ(m->GetStage(c.stage)._filter, TFAnizotropic);
    const float factors[2] = {1, 1};
    (void)m->PrepareTextures(factors, 1.0f, nullptr);
    EXPECT_TRUE(m->AreFiltersResolved());
    EXPECT_EQ(m->GetStage(c.stage)._filter, c.filter) << c.shader << " stage " << c.stage;
  }
}

TEST_F(MaterialTest, EmissiveDecidesHowLightingCombines) {
  TLMaterial object;
  object.ambient = Color(0.5f, 0.5f, 0.5f, 1);
  object.diffuse = Color(0.2f, 0.4f, 0.6f, 1);
  object.emissive = Color(0.1f, 0.1f, 0.1f, 1);
  object.specularPower = 3;
  object.specFlags = 7;

  TexMaterial black;
  black.SetAmbient(Color(0.5f, 1, 1, 1));
  TLMaterial out;
  // With a black emissive the material's colours are multiplied with the object's: ambient 0.5 *
  // 0.5 = 0.25 and diffuse 0.6 * 1 = 0.6. The specular power and flags come from the object.
  black.CombineLighting(out, object);
  EXPECT_FLOAT_EQ(out.ambient.r, 0.25f);
  EXPECT_FLOAT_EQ(out.diffuse.b, 0.6f);
  EXPECT_FLOAT_EQ(out.emissive.r, 0.1f);
  EXPECT_EQ(out.specularPower, 3);
  EXPECT_EQ(out.specFlags, 7);

  TexMaterial red;
  red.SetEmmisive(Color(1, 0, 0, 1));
  // A non-black emissive makes the material's own colours win. Ambient is 1 and not 0.5 * 1,
  // diffuse green is 1 and not 0.4, and the object's flags 7 do not come through.
  red.CombineLighting(out, object);
  EXPECT_EQ(out.emissive.r, 1.0f);
  EXPECT_EQ(out.ambient.r, 1.0f);
  EXPECT_EQ(out.diffuse.g, 1.0f);
  EXPECT_EQ(out.specFlags, 0);
  // The two spaces in the expected text surround the material's name, which is empty for one built
  // without a key.
  EXPECT_TRUE(lines.Has("report: Warning: Combination of material  with TLMaterial differs from the direct version"));
}

TEST_F(MaterialTest, VertexComponentsFollowShaderAndGenerators) {
  Write("data\\nm.qzmat", "vertexShaderID=\"NormalMap\";\n");
  Write("data\\basic.qzmat", "vertexShaderID=\"Basic\";\n");
  Write("data\\tex1.qzmat", "class texGen0 {};\nclass texGen1 { uvSource=\"Tex1\"; };\n"
                            "class stage0 { texture=\"data\\x.paa\"; texGen=1; };\n");
  Write("data\\dummy.qzmat", "vertexShaderID=\"Dummy2\";\n");
  EXPECT_EQ(Load("data\\nm.qzmat")->VertexComponents(), 39u);
  EXPECT_EQ(Load("data\\basic.qzmat")->VertexComponents(), 7u);
  // The shader is the default Basic with components 7. Stage 0 reads through generator 1, whose
  // source Tex1 adds the bit 8, so the result is 15. Dummy2 has no declaration and falls back to
  // 7.
  EXPECT_EQ(Load("data\\tex1.qzmat")->VertexComponents(), 15u);
  EXPECT_EQ(Load("data\\dummy.qzmat")->VertexComponents(), 7u);
}

// ---- the bank ----

TEST_F(MaterialTest, BankSharesAndKeepsMaterials) {
  Write("data\\m.qzmat", "fogMode=\"Alpha\";\n");
  TexMaterialBank &bank = GTexMaterialBank();
  Ref<TexMaterial> a = Load("data\\m.qzmat");
  // A plain pointer holds no reference. It stays valid after a.Free() only because the bank keeps
  // the released material in its first unused list.
  TexMaterial *raw = a;
  EXPECT_EQ(Load("data\\m.qzmat").GetRef(), raw);
  a.Free();
  EXPECT_EQ(bank.UnusedListOf(raw), 0);
  EXPECT_TRUE(bank.Contains(raw));
  // Only unused materials count as memory the bank could give back. Once the material is taken
  // again, the figure returns to 0.
  EXPECT_EQ(bank.MemoryControlled(), uint32_t(TexMaterial::CachedSize));
  Ref<TexMaterial> again = Load("data\\m.qzmat");
  EXPECT_EQ(again.GetRef(), raw);
  EXPECT_TRUE(again->IsLoaded());
  // -1 means that the material is in no unused list, because it is in use again.
  EXPECT_EQ(bank.UnusedListOf(raw), -1);
  EXPECT_EQ(bank.MemoryControlled(), 0u);
  EXPECT_STREQ(bank.GetDebugName().Data(), "Materials");
  EXPECT_FLOAT_EQ(bank.Priority(), 0.005f);

  Ref<TexMaterial> transient = Load("$temporary");
  TexMaterial *rawTransient = transient;
  // A name starting with "$" is never entered in the bank, so releasing the last reference leaves
  // nothing in the unused lists.
  EXPECT_FALSE(bank.Contains(rawTransient));
  transient.Free();
  EXPECT_EQ(bank.UnusedCount(2), 0);

  again.Free();
  // Ageing moves the released material from list 0 to list 1. FreeOneItem then drops it and
  // returns the size it gave back.
  bank.AgeRecent();
  EXPECT_EQ(bank.UnusedListOf(raw), 1);
  EXPECT_EQ(bank.FreeOneItem(), uint32_t(TexMaterial::CachedSize));
  EXPECT_FALSE(bank.Contains(raw));
}

TEST_F(MaterialTest, ForEachSurvivesCallsThatReleaseTheMaterial) {
  std::vector<Ref<TexMaterial>> held;
  for (const char *name : {"#a", "#b", "#c"}) held.push_back(Load(name));
  std::vector<std::string> visited;
  // The callback moves each material from the used to the unused ones while the walk is under way,
  // which must neither skip a material nor visit one twice. Returning false lets the walk go on.
  GTexMaterialBank().ForEach([&](TexMaterial *m) {
    visited.push_back(m->GetName().Data());
    for (Ref<TexMaterial> &ref : held)
      if (ref.GetRef() == m) ref.Free(); // the walk holds the last reference
    return false;
  });
  // Sorted so that the test does not depend on the order of the walk.
  std::sort(visited.begin(), visited.end());
  EXPECT_EQ(visited, std::vector<std::string>({"#a", "#b", "#c"}));
  EXPECT_EQ(GTexMaterialBank().UsedCount(), 0);
  EXPECT_EQ(GTexMaterialBank().UnusedCount(2), 3);
}

TEST_F(MaterialTest, RoadTypeAddsProceduralStages) {
  Write("data\\m.qzmat", "class stage0 { texture=\"#(argb,8,8,3)color(1,0,0,1)\"; };\n");
  Ref<TexMaterial> base = Load("data\\m.qzmat");
  Ref<TexMaterialType> road(new TexMaterialTypeRoad());
  // The key is the name together with the type, so the same file gives a second material beside
  // the plain one.
  Ref<TexMaterial> roadMaterial = GTexMaterialBank().New(TexMaterialKey(RStringB("data\\m.qzmat"), road));
  ASSERT_NE(roadMaterial.GetRef(), base.GetRef());
  EXPECT_EQ(StageName(roadMaterial, 1), "#(argb,1,1,1)color(0.5,0.5,1,1)");
  EXPECT_EQ(StageName(roadMaterial, 2), "#(argb,1,1,1)color(0.5,0.5,0.5,1)");
  EXPECT_EQ(StageName(roadMaterial, 3), "#(argb,1,1,1)color(1,1,1,1)");
  EXPECT_EQ(roadMaterial->GetPixelShaderID(), PSRoad);
  EXPECT_EQ(roadMaterial->GetVertexShaderID(), VSTerrain);
  EXPECT_EQ(roadMaterial->GetTexGenCount(), 4);
  // The road changes belong to the derived material only; the plain one from the same file keeps
  // its shader.
  EXPECT_EQ(base->GetPixelShaderID(), PSNormal);
  // A second road type over the same base type is the same key.
  Ref<TexMaterialType> road2(new TexMaterialTypeRoad());
  EXPECT_EQ(GTexMaterialBank().New(TexMaterialKey(RStringB("data\\m.qzmat"), road2)).GetRef(), roadMaterial.GetRef());
}

TEST_F(MaterialTest, TerrainTypesConvertCopies) {
  Write("data\\t.qzmat", "pixelShaderID=\"Terrain3\"; vertexShaderID=\"Terrain\";\n"
                         "class texGen0 { uvSource=\"WorldPos\"; };\n");
  Ref<TexMaterial> base = Load("data\\t.qzmat");
  Ref<TexMaterialType> grass(new TexMaterialTypeGrassTerrain(GetTexMaterialTypeNormal(), Vector3P(10, 0, 0)));
  Ref<TexMaterial> converted = GTexMaterialBank().NewDerived(base, grass);
  EXPECT_EQ(converted->GetPixelShaderID(), PSTerrainGrassX); // TerrainX after the layer step, then grass
  EXPECT_EQ(converted->GetVertexShaderID(), VSTerrainGrass);
  // The world position source becomes the plain position, and the type's offset (10, 0, 0) moves
  // into the generator's transform. The base must keep UVWorldPos, as the last check of this part
  // shows.
  EXPECT_EQ(converted->GetTexGen(0)._uvSource, UVPos);
  EXPECT_EQ(converted->GetTexGen(0)._uvTransform.Position().X(), 10.0f);
  EXPECT_EQ(converted->GetTimeStamp(), TexMaterial::NeverReload);
  EXPECT_EQ(base->GetTexGen(0)._uvSource, UVWorldPos);

  // TerrainN itself (a material built without the layer step).
  TexMaterial plain;
  // Setting the shaders directly does not run the step that turns Terrain3 into TerrainX, so the
  // numbered shader reaches the grass conversion.
  plain.SetShaders(PSTerrain3, VSTerrain);
  Ref<TexMaterial> grass3(new TexMaterial(TexMaterialKey(RStringB("$g"), grass), &plain));
  EXPECT_EQ(grass3->GetPixelShaderID(), PSTerrainGrass3);
}

TEST_F(MaterialTest, FindForTextureTakesTheFirstClassIgnoringCase) {
  Pars().Clear();
  const char config[] = "class CfgMaterials { class first { fogMode=\"None\"; }; class second {}; };\n"
                        "class CfgTextureToMaterial {\n"
                        "  class A { textures[]={\"data\\other.paa\"}; material=\"#second\"; };\n"
                        "  class B { textures[]={\"DATA\\Wall.PAA\"}; material=\"#first\"; };\n"
                        "  class C { textures[]={\"data\\wall.paa\"}; material=\"#second\"; };\n"
                        "};\n";
  ASSERT_EQ(Pars().ParseText(config, sizeof config - 1, "config.cpp"), LSOK);
  WriteTextures({"data\\wall.paa", "data\\none.paa"});
  Ref<Texture> wall = GlobLoadTexture("data\\wall.paa");
  // Class A lists another texture. B matches although its case differs, and it wins over C, whose
  // spelling is exact, because B comes first.
  Ref<TexMaterial> m = GTexMaterialBank().FindForTexture(wall);
  ASSERT_TRUE(m);
  EXPECT_STREQ(m->GetName().Data(), "#first");
  // A texture that no class lists gives null and not a default material.
  EXPECT_FALSE(GTexMaterialBank().FindForTexture(GlobLoadTexture("data\\none.paa")));
}

// ---- binary record ----

// Little-endian record bytes.
struct RecordBytes {
  std::string b;
  RecordBytes &I(int32_t v) {
    // Copies the value as it lies in memory, so the record is little-endian only on a
    // little-endian host.
    b.append(reinterpret_cast<const char *>(&v), 4);
    return *this;
  }
  RecordBytes &F(float v) {
    b.append(reinterpret_cast<const char *>(&v), 4);
    return *this;
  }
  RecordBytes &S(const char *s) {
    // The extra byte is the closing zero, which ends a string in the record. An empty string
    // therefore takes one byte.
    b.append(s, std::strlen(s) + 1);
    return *this;
  }
  RecordBytes &Colour(float r, float g, float bl, float a) { return F(r).F(g).F(bl).F(a); }
  // Fields 1 to 12: version, five colours and the repeated specular one,
  // power, shaders, light and fog.
  RecordBytes &Head(int32_t version, int32_t ps = PSNormal) {
    I(version);
    Colour(0, 0, 0, 1).Colour(1, 1, 1, 1).Colour(1, 1, 1, 1).Colour(0, 0, 0, 0);
    // The two specular colours differ, so a reader that keeps the wrong one shows: red would be
    // 0.1 instead of 0.9.
    Colour(0.1f, 0.1f, 0.1f, 1).Colour(0.9f, 0.8f, 0.7f, 1);
    // The head is 120 bytes long: 4 for the version, 96 for six colours, 4 for the power and 16
    // for the four numbers.
    return F(5).I(ps).I(VSBasic).I(ML_Sun).I(FM_Fog);
  }
  RecordBytes &Gen(int32_t source) {
    I(source);
    // Unit axes followed by a zero position. With the source in front, a generator takes 52 bytes.
    const float m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    for (float v : m) F(v);
    return *this;
  }
};

class RecordTest : public MaterialTest {
protected:
  Ref<TexMaterial> Read(const std::string &bytes, const char *name = "data\\rec.qzmat", LSError *error = nullptr) {
    QIStrStream in(bytes.data(), uint32_t(bytes.size()));
    SerializeBinStream f(&in);
    // Constructs the material directly, so it is not shared through the bank. The name still
    // matters: when the version is refused, the material is loaded from the file of that name.
    Ref<TexMaterial> m(new TexMaterial(TexMaterialKey(RStringB(name)), f));
    if (error) *error = f.GetError();
    return m;
  }
};

TEST_F(RecordTest, CurrentVersionRoundTrips) {
  WriteTextures({"data\\a.paa", "data\\b.paa", "data\\ti.paa"});
  // The values differ from the defaults, and the transform uses 1 to 12 once each, so a field that
  // is skipped, swapped or read out of order shows up in the copy.
  Write("data\\m.qzmat", "emmisive[]={0.5,0,0,1}; specular[]={0.2,0.3,0.4,1}; specularPower=12;\n"
                         "pixelShaderID=\"Detail\"; vertexShaderID=\"NormalMapAS\"; mainLight=\"Sky\";\n"
                         "fogMode=\"FogAlpha\"; renderFlags[]={\"NoAlphaWrite\",\"Road\"};\n"
                         "surfaceInfo=\"#rock\";\n"
                         "class texGen0 {}; class texGen1 { uvSource=\"Pos\";\n"
                         "  class uvTransform { aside[]={1,2,3}; up[]={4,5,6}; dir[]={7,8,9}; pos[]={10,11,12}; }; };\n"
                         "class stage0 { texture=\"data\\a.paa\"; filter=\"Linear\"; };\n"
                         "class stage1 { texture=\"data\\b.paa\"; texGen=1; };\n"
                         "class stageTI { texture=\"data\\ti.paa\"; };\n");
  Ref<TexMaterial> source = Load("data\\m.qzmat");
  QOStrStream out;
  {
    SerializeBinStream f(&out);
    EXPECT_TRUE(source->SerializeBin(f));
  }
  // The record contains zero bytes, so the string needs the explicit size.
  std::string bytes(out.Data(), out.DataSize());
  Ref<TexMaterial> copy = Read(bytes, "$copy");
  EXPECT_EQ(copy->GetEmmisive().r, 0.5f);
  EXPECT_EQ(copy->GetSpecular().b, 0.4f);
  EXPECT_EQ(copy->GetSpecularPower(), 12.0f);
  EXPECT_EQ(copy->GetPixelShaderID(), PSDetail);
  EXPECT_EQ(copy->GetVertexShaderID(), VSNormalMapAS);
  EXPECT_EQ(copy->GetMainLight(), ML_Sky);
  EXPECT_EQ(copy->GetFogMode(), FM_FogAlpha);
  EXPECT_EQ(copy->GetRenderFlags(), source->GetRenderFlags());
  EXPECT_EQ(copy->GetLastStage(), 1);
  EXPECT_EQ(copy->GetTexGenCount(), 2);
  // Compares pointers: the copy must end up with the same shared texture object.
  EXPECT_EQ(copy->GetStageTexture(0), source->GetStageTexture(0));
  EXPECT_EQ(copy->GetStageTexture(1), source->GetStageTexture(1));
  EXPECT_EQ(copy->GetStage(0)._filter, TFLinear);
  EXPECT_EQ(copy->GetStage(1)._texGen, 1);
  EXPECT_EQ(copy->GetTexGen(1)._uvSource, UVPos);
  EXPECT_EQ(copy->GetTexGen(1)._uvTransform.Position().Z(), 12.0f);
  EXPECT_EQ(copy->GetTexGen(1)._uvTransform.Direction().X(), 7.0f);
  EXPECT_EQ(copy->GetStageTI()._tex, source->GetStageTI()._tex);
  ASSERT_TRUE(copy->GetSurface());
  EXPECT_STREQ(copy->GetSurface()->_name.Data(), "#rock");
  EXPECT_EQ(copy->GetTimeStamp(), TexMaterial::NeverReload);
}

TEST_F(RecordTest, LegacyVersionsReadTheirLayout) {
  WriteTextures({"data\\a.paa", "data\\b.paa", "data\\c.paa"});
  // Version 7: a stage count and no generator count (g = s), interleaved.
  RecordBytes v7;
  v7.Head(7).S("").I(1).I(0x10).I(2);
  // A stage here is its filter and texture name after the generator, with no generator index
  // stored. Stage i takes generator i, so stage 1 gets index 1.
  v7.Gen(UVTex).I(1).S("data\\a.paa").Gen(UVTex1).I(2).S("");
  Ref<TexMaterial> m7 = Read(v7.b);
  EXPECT_EQ(m7->GetTexGenCount(), 2);
  EXPECT_EQ(m7->GetLastStage(), 1); // s - 1, though stage 1 has no texture
  EXPECT_EQ(m7->GetStage(1)._texGen, 1);
  EXPECT_EQ(m7->GetTexGen(1)._uvSource, UVTex1);
  EXPECT_EQ(m7->GetRenderFlags(), 0x10u);
  EXPECT_EQ(m7->GetSpecular().r, 0.9f); // the sixth colour, not the fifth

  // Version 6: four interleaved generator and stage records; the last stage
  // is the highest one with a texture.
  RecordBytes v6;
  v6.Head(6).S("").I(1).I(0);
  v6.Gen(UVTex).I(2).S("data\\a.paa").Gen(UVPos).I(3).S("data\\b.paa");
  v6.Gen(UVTex).I(3).S("").Gen(UVTex).I(3).S("");
  Ref<TexMaterial> m6 = Read(v6.b);
  EXPECT_EQ(m6->GetLastStage(), 1);
  // All four generators count, although the last stage with a texture is stage 1.
  EXPECT_EQ(m6->GetTexGenCount(), 4);
  EXPECT_EQ(m6->GetStage(1)._texGen, 1);
  EXPECT_EQ(m6->GetTexGen(1)._uvSource, UVPos);
  EXPECT_EQ(m6->GetStage(0)._filter, TFTrilinear);

  // Version 1: stages start at 1, stage 0 and generator 0 keep defaults; no
  // filters before version 5.
  RecordBytes v1;
  v1.Head(1);
  for (int i = 1; i < 4; ++i) v1.Gen(UVNorm).S(i == 2 ? "data\\c.paa" : "");
  Ref<TexMaterial> m1 = Read(v1.b);
  EXPECT_EQ(m1->GetStageTexture(0), nullptr);
  EXPECT_EQ(m1->GetTexGen(0)._uvSource, UVTex);
  EXPECT_EQ(StageName(m1, 2), "data\\c.paa");
  EXPECT_EQ(m1->GetLastStage(), 2);
  EXPECT_EQ(m1->GetStage(2)._filter, TFAnizotropic);
  EXPECT_EQ(m1->GetTexGen(3)._uvSource, UVNorm);

  // Version 3: one byte after the fog mode and no render flags.
  RecordBytes v3;
  // Exactly one byte must be consumed here. Reading none or four would shift everything after it,
  // and the value must not turn up as render flags.
  v3.Head(3).b.push_back('\x7f');
  for (int i = 0; i < 4; ++i) v3.Gen(UVTex).S("");
  LSError error = LSOK;
  Ref<TexMaterial> m3 = Read(v3.b, "data\\rec.qzmat", &error);
  EXPECT_EQ(error, LSOK);
  EXPECT_EQ(m3->GetRenderFlags(), 0u);
  EXPECT_EQ(m3->GetSpecularPower(), 5.0f);
}

TEST_F(RecordTest, VersionsEightAndAboveTenAreRefused) {
  Write("data\\rec.qzmat", "fogMode=\"None\";\n");
  RecordBytes v9;
  // Version 9 ends after the generators, without the final stage record that version 10 adds.
  v9.Head(9).S("").I(1).I(0).I(1).I(1).I(3).S("").I(0).Gen(UVTex);
  Ref<TexMaterial> m9 = Read(v9.b, "$v9");
  // NeverReload shows that the record itself was used; a material read from a file would carry
  // that file's time.
  EXPECT_EQ(m9->GetTimeStamp(), TexMaterial::NeverReload);
  for (int32_t version : {8, 11}) {
    lines.lines.clear();
    RecordBytes r;
    r.Head(version);
    // Only the head is supplied, as the version alone decides the refusal. The head stores FM_Fog,
    // so FM_None can only come from the file.
    Ref<TexMaterial> m = Read(r.b);
    EXPECT_TRUE(lines.Has("report: Cannot load material data\\rec.qzmat - bad version " + std::to_string(version) +
                          " (10 expected)"));
    EXPECT_EQ(m->GetFogMode(), FM_None); // loaded from the file by its name instead
  }
}

TEST_F(RecordTest, BadCountsAndIndicesSetStreamErrorFour) {
  auto v10 = [](int32_t stages, int32_t gens, int32_t stageGen, int32_t ps = PSNormal) {
    RecordBytes r;
    r.Head(10, ps).S("").I(1).I(0).I(stages).I(gens);
    // The cap lets a count of 16 have all its records present, so the refusal comes from the count
    // and not from running out of data. A negative count writes none.
    for (int i = 0; i < std::max(0, std::min(stages, 20)); ++i) r.I(3).S("").I(stageGen);
    for (int i = 0; i < std::max(0, std::min(gens, 20)); ++i) r.Gen(UVTex);
    r.I(3).S("").I(0);
    return r.b;
  };
  RecordBytes negativeWords;
  negativeWords.Head(10).S("").I(-1);
  RecordBytes longWords;
  // Announces 1000 flag words but supplies one.
  longWords.Head(10).S("").I(1000).I(0);
  RecordBytes badSource;
  badSource.Head(10).S("").I(1).I(0).I(1).I(1).I(3).S("").I(0).Gen(9).I(3).S("").I(0);
  // The bad values sit just past their limits: 15 stages, 8 generators, pixel shaders 0 to 113 and
  // sources 0 to 8. The truncated record has 121 bytes up to its first string, 16 for four numbers
  // and 9 for the first stage, 146 in all. A cut at 150 leaves the second stage with its filter
  // but no name.
  struct Case {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"stage count 16", v10(16, 1, 0)},     {"stage count -1", v10(-1, 1, 0)},
      {"generator count 9", v10(1, 9, 0)},   {"generator index 8", v10(1, 1, 8)},
      {"pixel shader 114", v10(1, 1, 0, 114)}, {"negative word count", negativeWords.b},
      {"words past the data", longWords.b},  {"coordinate source 9", badSource.b},
      {"truncated", v10(2, 2, 0).substr(0, 150)},
  };
  for (const Case &c : cases) {
    LSError error = LSOK;
    Ref<TexMaterial> m = Read(c.bytes, "$bad", &error);
    EXPECT_EQ(error, LSUnsupportedFormat) << c.what;
    EXPECT_TRUE(DefaultsLoaded(m)) << c.what;
  }
  // The largest accepted values, 15 stages, 8 generators and index 7, must still pass, which
  // guards against limits that are one too strict.
  LSError error = LSOK;
  (void)Read(v10(15, 8, 7), "$good", &error);
  EXPECT_EQ(error, LSOK);
}

TEST_F(RecordTest, UnstoredStagesKeepGeneratorIndicesAReaderAccepts) {
  // A terrain shader makes every stage in use; those the record did not
  // store must still name one of the 8 generators when written again.
  RecordBytes r;
  r.Head(10, PSTerrainSimple6).S("").I(1).I(0).I(1).I(1).I(3).S("").I(0).Gen(UVTex).I(3).S("").I(0);
  Ref<TexMaterial> m = Read(r.b, "$terrain");
  ASSERT_EQ(m->GetLastStage(), 14);
  // The record stores one stage, so stages 1 to 14 keep defaults. An index equal to the stage
  // number would be 14 for the last one, and the second read below would refuse it.
  for (int i = 0; i < TexMaterial::MaxStages; ++i) EXPECT_LT(m->GetStage(i)._texGen, TexMaterial::MaxTexGens) << i;
  QOStrStream out;
  {
    SerializeBinStream f(&out);
    EXPECT_TRUE(m->SerializeBin(f));
  }
  LSError error = LSOK;
  Ref<TexMaterial> again = Read(std::string(out.Data(), out.DataSize()), "$again", &error);
  EXPECT_EQ(error, LSOK);
  EXPECT_EQ(again->GetPixelShaderID(), PSTerrainSimpleX);
}

TEST_F(RecordTest, ExtraRenderFlagWordsAreSkipped) {
  RecordBytes r;
  // Three flag words follow the count. The first is kept, while 0x7 and 0x9 must still be consumed
  // or the stage count would be read from the wrong place.
  r.Head(10).S("").I(3).I(0x41).I(0x7).I(0x9).I(1).I(1).I(3).S("").I(0).Gen(UVTex).I(3).S("").I(0);
  LSError error = LSOK;
  Ref<TexMaterial> m = Read(r.b, "$words", &error);
  EXPECT_EQ(error, LSOK);
  EXPECT_EQ(m->GetRenderFlags(), 0x41u);

  RecordBytes many;
  many.Head(10).S("").I(33).I(0x2);
  // Words with all bits set would be plain to see if any of them were mixed into the kept 0x2.
  for (int i = 1; i < 33; ++i) many.I(-1);
  many.I(1).I(1).I(3).S("").I(0).Gen(UVTex).I(3).S("").I(0);
  Ref<TexMaterial> m33 = Read(many.b, "$many", &error);
  EXPECT_EQ(error, LSOK);
  EXPECT_EQ(m33->GetRenderFlags(), 0x2u);
  // Too many words are logged as a failed assertion, but the stream has no error and the rest of
  // the record is read.
  EXPECT_TRUE(lines.Has("error: lib/Shape/material(517) : Assertion failed 'size<=_renderFlags.Size()'"));
}

TEST_F(RecordTest, DifferingEmbeddedMaterialIsReportedOnceAndKept) {
  Write("data\\m.qzmat", "fogMode=\"Alpha\";\n");
  Ref<TexMaterial> banked = Load("data\\m.qzmat");
  RecordBytes r;
  r.Head(10).S("").I(1).I(0).I(1).I(1).I(3).S("").I(0).Gen(UVTex).I(3).S("").I(0);
  // The record holds FM_Fog and the banked material FM_Alpha, so both passes meet the difference,
  // yet the warning may appear only once. Each pass needs a new stream to start at the first byte.
  for (int pass = 0; pass < 2; ++pass) {
    QIStrStream in(r.b.data(), uint32_t(r.b.size()));
    SerializeBinStream f(&in);
    Ref<TexMaterial> got = GTexMaterialBank().NewFromRecord(RStringB("data\\m.qzmat"), f, "data\\model.bin");
    EXPECT_EQ(got.GetRef(), banked.GetRef());
  }
  EXPECT_EQ(lines.Count("report: Warning: Embedded material data\\m.qzmat differs - repack data"), 1);
  EXPECT_TRUE(lines.Has("report:   source used: data\\m.qzmat"));
  EXPECT_TRUE(lines.Has("report:   source ignored: data\\model.bin"));
  // The record's source does not exist (time stamp 0): the banked file is not older.
  EXPECT_TRUE(lines.Has("report:   hint: data\\model.bin is older"));
  EXPECT_EQ(banked->GetFogMode(), FM_Alpha);

  QIStrStream in(r.b.data(), uint32_t(r.b.size()));
  SerializeBinStream f(&in);
  // No material of this name is in the bank, so the record becomes one and is entered there, with
  // the file that contained it as its source.
  Ref<TexMaterial> fresh = GTexMaterialBank().NewFromRecord(RStringB("data\\other.qzmat"), f, "data\\model.bin");
  EXPECT_STREQ(fresh->GetSourceName().Data(), "data\\model.bin");
  EXPECT_TRUE(GTexMaterialBank().Contains(fresh));
}

// ---- preloaded materials ----

TEST_F(MaterialTest, PreloadedMaterialsFollowTheirTable) {
  // Null before Init and again after ReleasePreloaded, so callers must expect null outside that
  // span. An index equal to Count gives null as well.
  EXPECT_EQ(GlobPreloadedMaterial(0), nullptr);
  PreloadedMaterials::Init();
  struct Case {
    int32_t vs, ps, light, fog;
    bool addBlend;
  } cases[] = {
      {VSShadowVolume, PSWhite, ML_Sun, FM_None, false}, {VSSprite, PSSprite, ML_Sun, FM_Alpha, false},
      {VSSprite, PSSprite, ML_Sun, FM_Alpha, true},      {VSBasic, PSNonTL, ML_None, FM_None, false},
      {VSBasic, PSNonTLFlare, ML_Sun, FM_None, true},    {VSBasic, PSWhite, ML_None, FM_None, false},
  };
  // The index selects both the material and its row, so the rows must follow the order of the
  // preloaded materials and there must be one for each.
  for (int i = 0; i < PreloadedMaterials::Count; ++i) {
    TexMaterial *m = GlobPreloadedMaterial(i);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetVertexShaderID(), cases[i].vs) << i;
    EXPECT_EQ(m->GetPixelShaderID(), cases[i].ps) << i;
    EXPECT_EQ(m->GetMainLight(), cases[i].light) << i;
    EXPECT_EQ(m->GetFogMode(), cases[i].fog) << i;
    EXPECT_EQ(m->GetRenderFlag(RFAddBlend), cases[i].addBlend) << i;
  }
  EXPECT_FLOAT_EQ(GlobPreloadedMaterial(1)->GetDiffuse().g, 0.15f);
  EXPECT_FLOAT_EQ(GlobPreloadedMaterial(1)->GetForcedDiffuse().b, 0.45f);
  EXPECT_FLOAT_EQ(GlobPreloadedMaterial(2)->GetEmmisive().r, 0.5f);
  EXPECT_EQ(GlobPreloadedMaterial(6), nullptr);

  Write("data\\m.qzmat", "fogMode=\"Alpha\";\n");
  // The reference returned by Load ends with this statement. The material is then unused but still
  // held by the bank, which is the state that ReleasePreloaded has to clear.
  TexMaterial *cached = Load("data\\m.qzmat");
  ASSERT_TRUE(GTexMaterialBank().Contains(cached));
  ReleasePreloaded();
  EXPECT_EQ(GlobPreloadedMaterial(0), nullptr);
  EXPECT_EQ(PreloadedTextures::Array().Size(), 0);
  EXPECT_FALSE(GTexMaterialBank().Contains(cached));
}

} // namespace
