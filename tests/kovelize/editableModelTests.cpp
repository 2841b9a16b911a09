// kovelize over editable model sources: converted to the binary form, read
// back, skipped when up to date, converted again after the model
// configuration changes, broken sources failing the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

// Models read back in this process leave their materials in the global
// material bank: each test releases them while the engine that holds their
// textures still lives, so later tests start from an empty bank.
class KovelizeEditableModels : public testing::Test {
protected:
  ~KovelizeEditableModels() override { GTexMaterialBank().FlushUnused(); }
  std::optional<banktest::DummyEngineScope> engine;
};

testsupport::RunResult RunKovelize(const testsupport::TempDir &dir, const std::string &folder) {
  // With a textures folder the run writes dependency files, which the
  // up-to-date check reads.
  return testsupport::RunProgram(KOVELIZE_PATH, {"-textures=tex", "src", "dst"}, folder, {{"CT_REGISTRY", dir / "registry.txt"}});
}

TEST_F(KovelizeEditableModels, ConvertReadBackAndSkipWhenUpToDate) {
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
  EXPECT_NE(first.out.find("Convert model src/m.p3d -> dst/m.p3d"), std::string::npos) << first.out;
  EXPECT_NE(first.debug.find("<model = \"src/m.p3d\">"), std::string::npos) << first.debug;
  EXPECT_NE(first.debug.find("</model>"), std::string::npos) << first.debug;
  EXPECT_NE(first.err.find("Loading of model src/bad.p3d failed"), std::string::npos) << first.err;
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
  EXPECT_NE(third.out.find("Convert model src/m.p3d -> dst/m.p3d"), std::string::npos) << third.out;
  EXPECT_NE(third.out.find("Convert model src/man.p3d -> dst/man.p3d"), std::string::npos) << third.out;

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

// A closed box of 8 points whose masses add up to 400.
Level MassiveBox() {
  Level l;
  for (int i = 0; i < 8; ++i) l.points.push_back(Point{float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1), 0});
  l.normals = {{0, 1, 0}};
  auto quad = [](int a, int b, int c, int d) {
    Face f;
    f.corners = {{a, 0, 0, 0}, {b, 0, 0, 0}, {c, 0, 0, 0}, {d, 0, 0, 0}};
    return f;
  };
  l.faces = {quad(0, 1, 3, 2), quad(4, 6, 7, 5), quad(0, 4, 5, 1), quad(2, 3, 7, 6), quad(0, 2, 6, 4), quad(1, 5, 7, 3)};
  l.resolution = 1e13f;
  l.tags = {Mass(std::vector<float>(8, 50.0f))};
  return l;
}

// A visual level of w x h quads whose points are split between the three
// bones by column, with a selection "Door" on its first row.
Level SkinnedGrid(int w, int h, float resolution) {
  Level l = Grid(w, h);
  l.resolution = resolution;
  const size_t points = l.points.size(), faces = l.faces.size();
  std::vector<uint8_t> bones[3];
  for (std::vector<uint8_t> &bone : bones) bone.assign(points, 0);
  for (size_t p = 0; p < points; ++p) bones[std::min<size_t>(2, p % size_t(w + 1))][p] = 1;
  const std::vector<uint8_t> noFaces(faces, 0);
  std::vector<uint8_t> doorFaces(faces, 0);
  for (int x = 0; x < w; ++x) doorFaces[size_t(x)] = 1;
  l.tags = {Selection("Bone1", bones[0], noFaces), Selection("Bone2", bones[1], noFaces),
            Selection("Bone3", bones[2], noFaces), Selection("Door", std::vector<uint8_t>(points, 0), doorFaces)};
  return l;
}

// A skinned model of two visual levels (the first is streamed) over a
// skeleton of three bones, converted, its output converted again and that
// output once more: from the first conversion of a converted model on, the
// bytes stay the same, and every output reads back with the bones of its
// levels, the point masses and the selection names in lower case.
TEST_F(KovelizeEditableModels, AConvertedSkinnedModelConvertsToTheSameBytesAndKeepsBonesMassesAndNames) {
  testsupport::TempDir dir;
  dir.Write("src/model.cfg", "class CfgSkeletons { class rig { isDiscrete = 0; skeletonInherit = \"\";\n"
                             "  skeletonBones[] = {\"bone1\", \"\", \"bone2\", \"bone1\", \"bone3\", \"bone2\"}; }; };\n"
                             "class CfgModels { class rigged { skeletonName = \"rig\"; }; };\n");
  dir.Write("src/rigged.p3d", WriteFile("MLOD", {SkinnedGrid(4, 3, 1), SkinnedGrid(2, 1, 2), MassiveBox()}));
  std::vector<std::string> outputs;
  for (const std::string folder : {".", "again", "thrice"}) {
    if (!outputs.empty()) dir.Write(folder + "/src/rigged.p3d", outputs.back());
    auto run = RunKovelize(dir, dir / folder);
    ASSERT_EQ(run.exitCode, 0) << folder << "\n" << run.err;
    outputs.push_back(testsupport::TempDir::Read(dir / (folder + "/dst/rigged.p3d")));
  }
  ASSERT_EQ(outputs[2].size(), outputs[1].size());
  size_t differ = 0;
  while (differ < outputs[1].size() && outputs[1][differ] == outputs[2][differ]) ++differ;
  EXPECT_EQ(differ, outputs[1].size()) << "the first difference";

  for (size_t i = 0; i < outputs.size(); ++i) {
    SCOPED_TRACE(i);
    Ref<LODShape> back = shapetest::Load(outputs[i], "rigged");
    ASSERT_TRUE(back);
    ASSERT_EQ(back->NLevels(), 3);
    ASSERT_TRUE(back->LevelRef(0)->GetManagedInterface()) << "level 0 is streamed";
    EXPECT_TRUE(back->LevelRef(0)->HasBones()) << "the streamed level's summary";
    for (int level : {0, 1}) {
      SCOPED_TRACE(level);
      ShapeUsedLock lock(back, level);
      ASSERT_TRUE(lock);
      EXPECT_TRUE(back->LevelRef(level)->HasBones());
      AutoArray<Matrix4P> matrices;
      back->InitBoneMatrices(matrices, level);
      EXPECT_EQ(matrices.Size(), 3);
      const int door = back->FindNamedSel(level, "door");
      ASSERT_GE(door, 0);
      EXPECT_STREQ(lock->NamedSel(door).GetName().Data(), "door");
    }
    EXPECT_FLOAT_EQ(back->_mass, 400.0f);
    EXPECT_EQ(std::vector<float>(back->_pointMasses.begin(), back->_pointMasses.end()), std::vector<float>(8, 50.0f));
  }
}

TEST_F(KovelizeEditableModels, DependencyFileListsTexturesMaterialsAndSurfaces) {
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
    engine.emplace();
    Ref<LODShape> back = shapetest::Load(testsupport::TempDir::Read(dir / "dst/m.p3d"));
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
  for (const char *copied : {"tex/data/t.paa", "tex/data/m.qzmat", "tex/data/ground.cfg"})
    EXPECT_TRUE(std::filesystem::exists(dir / copied)) << copied;
}

} // namespace

namespace {

TEST_F(KovelizeEditableModels, AFailedSaveIsReportedLeavesNoFileAndFailsTheRun) {
  testsupport::TempDir dir;
  dir.Write("src/m.p3d", EditableModel());
  dir.Write("src/n.p3d", EditableModel());
  std::filesystem::create_directories(dir / "dst/m.p3d");
  auto run = RunKovelize(dir, dir.Path().string());
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("Writing of model dst/m.p3d failed: a folder has that name"), std::string::npos) << run.err;
  EXPECT_TRUE(std::filesystem::is_directory(dir / "dst/m.p3d"));
  EXPECT_EQ(shapetest::ListFolder(dir / "dst"), (std::vector<std::string>{"m.p3d", "n.p3d", "n.p3d.dep"}))
      << "no temporary file and no dependency file for the failed output; the other model converted";
}

} // namespace
