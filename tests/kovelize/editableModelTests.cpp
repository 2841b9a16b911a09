// kovelize over editable model sources: converted to the binary form, read
// back, skipped when up to date, converted again after the model
// configuration changes, broken sources failing the run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Es/Platform/registry.hpp"
#include "kovelize/makeFunctions.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Engine/txtBank.hpp"
#include "tests/lib/Engine/pacFixtures.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"
#include "tests/lib/Shape/shapeFixtures.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/support/runProgram.hpp"
#include "tests/support/tempDir.hpp"

using namespace p3dwriter;

namespace {

// A closed tetrahedron.
Level Tetrahedron(float resolution) {
  Level l;
  l.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  l.normals = {{0, 1, 0}};
  l.faces = TetrahedronFaces();
  l.resolution = resolution;
  return l;
}

// A visual level and a geometry level with masses and one component.
std::string EditableModel() {
  Level visual = Grid(2, 2);
  visual.resolution = 1;
  Level geometry = Tetrahedron(1e13f);
  geometry.tags = {Mass({1, 2, 3, 4}), Selection("component01", {1, 1, 1, 1}, {1, 1, 1, 1})};
  return WriteFile("MLOD", {visual, geometry});
}

testsupport::RunResult RunKovelize(const testsupport::TempDir &dir, const std::string &folder) {
  // With a textures folder the run writes dependency files, which the
  // up-to-date check reads.
  return testsupport::RunProgram(KOVELIZE_PATH, {"-textures=tex", "src", "dst"}, folder, {{"CT_REGISTRY", dir / "registry.txt"}});
}

TEST(KovelizeEditableModels, ConvertReadBackAndSkipWhenUpToDate) {
  testsupport::TempDir dir;
  dir.Write("src/m.p3d", EditableModel());
  dir.Write("src/model.cfg", "class CfgSkeletons { class rigA { isDiscrete = 0; skeletonBones[] = {\"arm\",\"\"}; }; };\n"
                             "class CfgModels { class m {};\n"
                             "  class man { skeletonName = \"rigA\";\n"
                             "    class Animations { class wave { type = \"hide\"; selection = \"arm\"; }; }; }; };\n");
  Level skinned = Grid(1, 1);
  skinned.resolution = 1;
  skinned.tags = {Selection("arm", {1, 1, 1, 1}, {1})};
  dir.Write("src/man.p3d", WriteFile("MLOD", {skinned}));
  Level bad = Grid(1, 1);
  bad.magic = "XXXX";
  dir.Write("src/bad.p3d", WriteFile("MLOD", {Grid(1, 1), bad}));

  auto first = RunKovelize(dir, dir.Path().string());
  EXPECT_EQ(first.exitCode, 1) << first.err;
  EXPECT_NE(first.out.find("Convert model src\\m.p3d -> dst\\m.p3d"), std::string::npos) << first.out;
  EXPECT_NE(first.err.find("<model = \"src\\m.p3d\">"), std::string::npos) << first.err;
  EXPECT_NE(first.err.find("</model>"), std::string::npos) << first.err;
  EXPECT_NE(first.err.find("Loading of model src\\bad.p3d failed"), std::string::npos) << first.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "dst/bad.p3d"));
  std::string dependencies = testsupport::TempDir::Read(dir / "dst/m.p3d.dep");
  EXPECT_NE(dependencies.find("+src\\m.p3d"), std::string::npos) << dependencies;
  EXPECT_NE(dependencies.find("+src\\model.cfg"), std::string::npos) << dependencies;

  std::string out = testsupport::TempDir::Read(dir / "dst/m.p3d");
  ASSERT_GE(out.size(), 12u);
  EXPECT_EQ(out.substr(0, 12), std::string("ODOL\x30\0\0\0\x02\0\0\0", 12));
  Ref<LODShape> back = shapetest::Load(out);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->NLevels(), 2);
  EXPECT_EQ(back->Resolution(0), 1.0f);
  EXPECT_EQ(back->Resolution(1), 1e13f);
  EXPECT_FLOAT_EQ(back->_mass, 10.0f);
  // Read back, the component selection becomes the geometry's convex
  // component and leaves the level.
  ASSERT_NE(back->GetConvexComponents(1), nullptr);
  EXPECT_EQ(back->GetConvexComponents(1)->Size(), 1);
  EXPECT_LT(back->FindNamedSel(1, "component01"), 0);

  // The skinned model carries its skeleton and animations.
  Ref<LODShape> man = shapetest::Load(testsupport::TempDir::Read(dir / "dst/man.p3d"), "man");
  ASSERT_TRUE(man);
  EXPECT_STRCASEEQ(man->GetSkeletonName().Data(), "rigA");
  ASSERT_NE(man->GetAnimationHolder(), nullptr);
  EXPECT_EQ(man->GetAnimationHolder()->Size(), 1);
  ShapeUsedLock manLevel(man, 0);
  ASSERT_TRUE(manLevel);
  EXPECT_EQ(manLevel->SubSkeleton().Size(), 1);

  // Up to date: nothing converts; a newer model.cfg converts the model again.
  std::filesystem::remove(dir / "src/bad.p3d");
  auto second = RunKovelize(dir, dir.Path().string());
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(second.out.find("Convert model"), std::string::npos) << second.out;
  std::filesystem::last_write_time(dir / "src/model.cfg",
                                   std::filesystem::last_write_time(dir / "dst/m.p3d") + std::chrono::seconds(10));
  auto third = RunKovelize(dir, dir.Path().string());
  EXPECT_EQ(third.exitCode, 0) << third.err;
  EXPECT_NE(third.out.find("Convert model src\\m.p3d -> dst\\m.p3d"), std::string::npos) << third.out;
  EXPECT_NE(third.out.find("Convert model src\\man.p3d -> dst\\man.p3d"), std::string::npos) << third.out;

  // The binary output given as a source converts to a file that reads back equal.
  std::filesystem::create_directories(dir / "again/src");
  std::filesystem::copy_file(dir / "dst/m.p3d", dir / "again/src/m.p3d");
  auto again = RunKovelize(dir, (dir / "again"));
  EXPECT_EQ(again.exitCode, 0) << again.err;
  Ref<LODShape> twice = shapetest::Load(testsupport::TempDir::Read(dir / "again/dst/m.p3d"));
  ASSERT_TRUE(twice);
  ASSERT_EQ(twice->NLevels(), 2);
  EXPECT_FLOAT_EQ(twice->_mass, back->_mass);
  ASSERT_NE(twice->GetConvexComponents(1), nullptr);
  EXPECT_EQ(twice->GetConvexComponents(1)->Size(), 1) << "the component selection was written again";
  for (int level : {0, 1}) {
    ShapeUsedLock a(back, level), b(twice, level);
    ASSERT_TRUE(a && b);
    a->LoadGeometry();
    b->LoadGeometry();
    EXPECT_EQ(a->NFaces(), b->NFaces());
    ASSERT_EQ(a->Positions().Size(), b->Positions().Size());
    for (int v = 0; v < a->Positions().Size(); ++v) EXPECT_EQ(a->Pos(v), b->Pos(v));
  }
}

// The output's section carries the material record with its stage texture.
void ReadBackMaterial(const std::string &bytes) {
  Ref<LODShape> back = shapetest::Load(bytes);
  ASSERT_TRUE(back);
  ShapeUsedLock level(back, 0);
  ASSERT_TRUE(level);
  ASSERT_GE(level->NSections(), 1);
  TexMaterial *material = level->GetSection(0).GetMaterial();
  ASSERT_NE(material, nullptr);
  EXPECT_STREQ(material->GetName().Data(), "data\\m.qzmat");
  bool stageTexture = false;
  for (int stage = 0; stage < material->GetStageCount(); ++stage) {
    Texture *texture = material->GetStageTexture(stage);
    if (texture && strcmp(texture->GetName().Data(), "data\\t.paa") == 0) stageTexture = true;
  }
  EXPECT_TRUE(stageTexture);
}

TEST(KovelizeEditableModels, DependencyFileListsTexturesMaterialsAndSurfaces) {
  testsupport::TempDir dir;
  // Copies into the textures folder go through the registered make tool.
  setenv("CT_REGISTRY", (dir / "registry.txt").c_str(), 1);
  std::filesystem::path tool(MAKETOOL_PATH);
  ASSERT_EQ(Platform::RegistryWriteString(MakeToolRegistryKey, "path", tool.parent_path().string() + "/"),
            Platform::RegistryStatus::Ok);
  ASSERT_EQ(Platform::RegistryWriteString(MakeToolRegistryKey, "exe", tool.filename().string()),
            Platform::RegistryStatus::Ok);
  unsetenv("CT_REGISTRY");
  pactest::Bytes texture = pactest::WriteWith(zolvatex::WriteTextureARGB4444, pactest::Pattern(8, 8));
  ASSERT_FALSE(texture.empty());
  dir.Write("data/t.paa", std::string(texture.begin(), texture.end()));
  dir.Write("data/m.qzmat", "surfaceInfo = \"data\\ground.cfg\";\nclass stage0 { texture = \"data\\t.paa\"; };\n");
  dir.Write("data/ground.cfg", "rough = 0.1; dust = 0; soundEnviron = \"quiet\"; impact = \"soft\"; isWater = 0;\n");
  Level visual = Grid(1, 1);
  visual.resolution = 1;
  visual.faces[0].texture = "data\\t.paa";
  visual.faces[0].material = "data\\m.qzmat";
  dir.Write("src/m.p3d", WriteFile("MLOD", {visual, Tetrahedron(1e13f)}));

  auto run = RunKovelize(dir, dir.Path().string());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::string dependencies = testsupport::TempDir::Read(dir / "dst/m.p3d.dep");
  // The files opened while loading ("+", in order, the source first), the
  // ones missing ("-"), then name lines: the texture bank's textures, each
  // material with its surface, the texture bank's surfaces.
  EXPECT_EQ(dependencies.rfind("+src\\m.p3d\n", 0), 0u) << dependencies;
  EXPECT_NE(dependencies.find("\n+data\\m.qzmat\n"), std::string::npos) << dependencies;
  EXPECT_NE(dependencies.find("\n-src\\model.cfg\n"), std::string::npos) << dependencies;
  const std::string nameLines = "\ndata\\t.paa\ndata\\m.qzmat\ndata\\ground.cfg\ndata\\ground.cfg\n";
  ASSERT_GT(dependencies.size(), nameLines.size());
  EXPECT_EQ(dependencies.substr(dependencies.size() - nameLines.size()), nameLines) << dependencies;

  // The output's section carries the material record with its stage texture.
  {
    banktest::DummyEngineScope engine;
    ReadBackMaterial(testsupport::TempDir::Read(dir / "dst/m.p3d"));
    // The material bank is global: what the read left in its cache goes with
    // the engine whose textures it holds.
    GTexMaterialBank().FlushUnused();
  }
  for (const char *copied : {"tex/data/t.paa", "tex/data/m.qzmat", "tex/data/ground.cfg"})
    EXPECT_TRUE(std::filesystem::exists(dir / copied)) << copied;
}

} // namespace

namespace {

TEST(KovelizeEditableModels, AFailedSaveIsReportedLeavesNoFileAndFailsTheRun) {
  testsupport::TempDir dir;
  dir.Write("src/m.p3d", EditableModel());
  dir.Write("src/n.p3d", EditableModel());
  std::filesystem::create_directories(dir / "dst/m.p3d");
  auto run = RunKovelize(dir, dir.Path().string());
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("Writing of model dst\\m.p3d failed"), std::string::npos) << run.err;
  EXPECT_TRUE(std::filesystem::is_directory(dir / "dst/m.p3d"));
  EXPECT_EQ(shapetest::ListFolder(dir / "dst"), (std::vector<std::string>{"m.p3d", "n.p3d", "n.p3d.dep"}))
      << "no temporary file and no dependency file for the failed output; the other model converted";
}

} // namespace
