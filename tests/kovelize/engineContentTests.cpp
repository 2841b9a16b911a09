// kovelize on the engine without rendering: texture makes bracketed by the
// bank, makes with and without background creation, and the textures list
// loaded through the bank end to end.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Es/Platform/files.hpp"
#include "Es/Platform/registry.hpp"
#include "kovelize/engineContent.hpp"
#include "kovelize/makeFunctions.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Engine/engDummy.hpp"
#include "tests/lib/Shape/shapeFixtures.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Engine/pacFixtures.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"
#include "tests/support/runProgram.hpp"
#include "tests/support/tempDir.hpp"

namespace {

namespace fs = std::filesystem;

// One log shared by the recording bank and the recording make functions, so its order shows how
// the calls to both interleave. It outlives each test; MakeTextureScope clears it.
std::vector<std::string> events;

class RecordingBank : public TextBankDummy {
public:
  TextureMakeHandle BeginMake(TextureMakeHandle &handle, const char *fileName) override {
    events.push_back(std::string("begin ") + fileName);
    // The bank's own address serves as the handle, stored through the reference and returned too.
    // EndMake compares against it, so a caller that closes with something else shows up in the log
    // as "end with another handle".
    return handle = this;
  }
  void EndMake(TextureMakeHandle handle) override {
    events.push_back(handle == this ? "end" : "end with another handle");
  }
};

class MakeEngine : public enginetest::RecordingEngine {
public:
  // Read at the moment of the query, so a test may clear it after the scope is built and before
  // the first make.
  bool background = true;
  RecordingBank bank;
  AbstractTextBank *TextBank() override { return &bank; }
  bool CanCreateTexturesInBackground() const override { return background; }
};

class RecordingMake : public FileMakeFunctions {
public:
  // Runs no tool and creates no destination file; it logs the call and reports 0. A non-null
  // process pointer is what marks a make as started in the background, a null one as waited for.
  int32_t Make(const char *source, const char *destination, const char *toolName,
               Platform::Process *process) override {
    events.push_back(std::string("make ") + source + " " + destination + (process ? " background" : " waited"));
    return 0;
  }
};

// Swaps in three pieces of process-wide state for one test: the current folder, GEngine and
// GFileMakeFunctions. Tests that need a different setting change the public members after
// construction.
class MakeTextureScope {
public:
  // The initializer list saves the old folder and pointers before the body overwrites them; the
  // destructor needs those values to put everything back.
  MakeTextureScope() : _folder(Platform::CurrentFolder()), _engine(GEngine), _make(GFileMakeFunctions) {
    (void)Platform::SetCurrentFolder(dir.Path().string());
    GEngine = &engine;
    GFileMakeFunctions = &make;
    events.clear();
    dir.Write("data/p.tga", "picture");
  }
  // The body runs before the members are destroyed, so the globals stop pointing at engine and
  // make while both still exist, and the process has left the temporary folder before dir goes
  // away.
  ~MakeTextureScope() {
    GFileMakeFunctions = _make;
    GEngine = _engine;
    (void)Platform::SetCurrentFolder(_folder);
  }
  testsupport::TempDir dir;
  MakeEngine engine;
  RecordingMake make;

private:
  std::string _folder;
  Engine *_engine;
  FileMakeFunctions *_make;
};

TEST(KovelizeEngine, MakeFromSourceIsBracketedByTheBank) {
  MakeTextureScope scope;
  EXPECT_STREQ(MakeTextureFromSource("data\\p.tga").Data(), "data\\p.paa");
  // The bank is told the destination name, data\p.paa, not the .tga source. The make must fall
  // between begin and end, with the handle handed back unchanged.
  const std::vector<std::string> expected = {"begin data\\p.paa", "make data\\p.tga data\\p.paa background", "end"};
  EXPECT_EQ(events, expected);
}

TEST(KovelizeEngine, WithoutBackgroundCreationMakesWait) {
  MakeTextureScope scope;
  scope.engine.background = false;
  EXPECT_STREQ(MakeTextureFromSource("data\\p.tga").Data(), "data\\p.paa");
  // The copy is expected to add just a make line to the log, with no begin and end around it,
  // unlike the make from source above.
  EXPECT_EQ(MakeTextureCopy("data\\p.paa", "T\\data\\p.paa"), 0);
  const std::vector<std::string> expected = {"begin data\\p.paa", "make data\\p.tga data\\p.paa waited", "end",
                                             "make data\\p.paa T\\data\\p.paa waited"};
  EXPECT_EQ(events, expected);
}

TEST(KovelizeEngine, TextureListLoadsThroughTheBankAndCopiesWhenNewer) {
  testsupport::TempDir dir;
  // The registry writes below and the runs must see the same registry file. These runs pass no
  // environment of their own, so the variable stays set until the last one has finished.
  setenv("CT_REGISTRY", (dir / "registry.txt").c_str(), 1);
  fs::path tool(MAKETOOL_PATH);
  // The tool's location is stored in two values: the folder with a trailing slash and the bare
  // file name. For /x/tool they are "/x/" and "tool".
  ASSERT_EQ(Platform::RegistryWriteString(MakeToolRegistryKey, "path", tool.parent_path().string() + "/"),
            Platform::RegistryStatus::Ok);
  ASSERT_EQ(Platform::RegistryWriteString(MakeToolRegistryKey, "exe", tool.filename().string()),
            Platform::RegistryStatus::Ok);
  pactest::Bytes texture = pactest::WriteWith(zolvatex::WriteTextureARGB4444, pactest::Pattern(8, 8));
  ASSERT_FALSE(texture.empty());
  dir.Write("data/a.paa", std::string(texture.begin(), texture.end()));
  dir.Write("src/textures.lst", "data\\a.paa\n");
  auto run = [&] { return testsupport::RunProgram(KOVELIZE_PATH, {"-textures=T", "src", "dst"}, dir.Path().string()); };
  auto setTime = [&](const std::string &name, int seconds) {
    fs::last_write_time(dir / name, fs::file_time_type::clock::now() + std::chrono::seconds(seconds));
  };

  auto first = run();
  EXPECT_EQ(first.exitCode, 0) << first.err;
  ASSERT_TRUE(fs::exists(dir / "T/data/a.paa"));
  EXPECT_NE(testsupport::TempDir::Read(dir / "dst/textures.lst.dep").find("data\\a.paa"), std::string::npos);

  // Puts the copy 100 seconds ahead of the present, so it is newer than its source and the second
  // run has no reason to touch it.
  setTime("T/data/a.paa", 100);
  // Read back from the file system rather than computed, so rounding of the stored time cannot
  // upset the comparisons below.
  auto marked = fs::last_write_time(dir / "T/data/a.paa");
  auto second = run();
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(fs::last_write_time(dir / "T/data/a.paa"), marked);

  // The source, now at about +200 seconds, overtakes the copy at +100, which must trigger a new
  // copy.
  setTime("data/a.paa", 200);
  auto third = run();
  EXPECT_EQ(third.exitCode, 0) << third.err;
  // Asks for a different time, not a later one: a copy stamped with the present moment would be
  // earlier than the mark.
  EXPECT_NE(fs::last_write_time(dir / "T/data/a.paa"), marked);
  unsetenv("CT_REGISTRY");
}

TEST(KovelizeEngine, TextureListMaterialBringsItsStageTextures) {
  testsupport::TempDir dir;
  setenv("CT_REGISTRY", (dir / "registry.txt").c_str(), 1);
  fs::path tool(MAKETOOL_PATH);
  ASSERT_EQ(Platform::RegistryWriteString(MakeToolRegistryKey, "path", tool.parent_path().string() + "/"),
            Platform::RegistryStatus::Ok);
  ASSERT_EQ(Platform::RegistryWriteString(MakeToolRegistryKey, "exe", tool.filename().string()),
            Platform::RegistryStatus::Ok);
  pactest::Bytes texture = pactest::WriteWith(zolvatex::WriteTextureARGB4444, pactest::Pattern(8, 8));
  ASSERT_FALSE(texture.empty());
  dir.Write("work/data/t.paa", std::string(texture.begin(), texture.end()));
  // The texture is spelled Data\T.paa while the file is data/t.paa. The copy and the dependency
  // line are expected in lower case, so the test also covers folding of the name.
  dir.Write("work/data/m.qzmat", "class stage0 { texture=\"Data\\T.paa\"; };\n");
  dir.Write("work/src/textures.lst", "data\\m.qzmat\n");
  const std::string work = (dir / "work");
  auto run = [&] { return testsupport::RunProgram(KOVELIZE_PATH, {"-textures=T", "src", "dst"}, work); };

  auto first = run();
  EXPECT_EQ(first.exitCode, 0) << first.err;
  EXPECT_TRUE(fs::exists(dir / "work/T/data/m.qzmat"));
  EXPECT_TRUE(fs::exists(dir / "work/T/data/t.paa"));
  std::string dependencies = testsupport::TempDir::Read(dir / "work/dst/textures.lst.dep");
  EXPECT_NE(dependencies.find("data\\m.qzmat"), std::string::npos) << dependencies;
  EXPECT_NE(dependencies.find("data\\t.paa"), std::string::npos) << dependencies;

  // Pairs both times, so a single comparison notices a rewrite of either the material or its
  // texture.
  auto copies = [&] {
    return std::make_pair(fs::last_write_time(dir / "work/T/data/m.qzmat"), fs::last_write_time(dir / "work/T/data/t.paa"));
  };
  fs::last_write_time(dir / "work/T/data/m.qzmat", fs::file_time_type::clock::now() + std::chrono::seconds(100));
  fs::last_write_time(dir / "work/T/data/t.paa", fs::file_time_type::clock::now() + std::chrono::seconds(100));
  auto marked = copies();
  auto second = run();
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(copies(), marked);

  // A stage texture outside the working folder is refused and never read.
  dir.Write("t.paa", std::string(texture.begin(), texture.end()));
  dir.Write("work/data/m.qzmat", "class stage0 { texture=\"..\\t.paa\"; };\n");
  // Without this the material's copy, marked 100 seconds ahead, would still be newer than the
  // rewritten source and could count as up to date.
  fs::remove_all(dir / "work/T");
  auto refused = run();
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("Texture name ..\\t.paa refused: it leads outside the working folder"), std::string::npos)
      << refused.err;
  EXPECT_FALSE(fs::exists(dir / "work/T/t.paa"));
  // The first run's dependency file did list data\t.paa, so this passes only when that earlier
  // content is gone as well.
  EXPECT_EQ(testsupport::TempDir::Read(dir / "work/dst/textures.lst.dep").find("t.paa"), std::string::npos);
  unsetenv("CT_REGISTRY");
}

} // namespace

namespace {

// The material bank's files for a dependency file: materials in use first,
// then those waiting in the unused cache (loaded to find their surfaces),
// then the texture bank's surfaces.
TEST(KovelizeEngine, UsedFilesListTheUnusedMaterialsWithTheirSurfaces) {
  banktest::DummyEngineScope scope;
  scope.dir.Write("data/k.qzmat", "class stage0 { texture = \"\"; };\n");
  scope.dir.Write("data/u.qzmat", "surfaceInfo = \"data\\ground.cfg\";\n");
  scope.dir.Write("data/ground.cfg", "rough = 0.1; dust = 0; soundEnviron = \"quiet\"; impact = \"soft\"; isWater = 0;\n");
  // The held reference keeps this material in use. The next one's reference is dropped at once,
  // which sends it to the unused cache and gives the count of 1 checked below.
  Ref<TexMaterial> kept = GTexMaterialBank().New("data\\k.qzmat");
  (void)GTexMaterialBank().New("data\\u.qzmat");
  ASSERT_EQ(GTexMaterialBank().UnusedCount(2), 1);

  EngineConverterContent content;
  std::vector<UsedFile> files;
  content.ListUsedFiles(files);
  std::vector<std::string> names;
  for (const UsedFile &f : files) names.emplace_back(f.name.Data());
  EXPECT_EQ(names, (std::vector<std::string>{"data\\k.qzmat", "data\\u.qzmat", "data\\ground.cfg", "data\\ground.cfg"}));
  EXPECT_EQ(GTexMaterialBank().UnusedCount(2), 1) << "the walk leaves the cache as it was";
  // Releasing the reference first lets the flush drop this material along with the cached one,
  // while the engine of the scope still lives.
  kept.Free();
  GTexMaterialBank().FlushUnused();
}

TEST(KovelizeEngine, DebugFontWithAMissingFileIsReportedOnceAndTheRunGoesOn) {
  testsupport::TempDir dir;
  dir.Write("kovelize/bin/config.cpp",
            "class CfgFontFamilies { class Plain { fonts[] = {\"fonts\\tall\", \"fonts\\gone\"}; }; };\n"
            "class CfgInGameUI { class DebugFont { font = \"Plain\"; size = 0.03; }; };\n");
  // Explicit lengths, 8 and 14 bytes, are needed because the literals contain zero bytes, at which
  // a plain conversion to std::string would stop.
  dir.Write("fonts/tall.fxy", std::string("ZQFo\x01\x01\0\0", 8) + std::string("\x21\0\0\0\0\0\0\0\x08\0\x10\0\x08\0", 14));
  dir.Write("src/notes.txt", "x");
  auto result = testsupport::RunProgram(KOVELIZE_PATH, {"src", "dst"}, dir.Path().string(),
                                        {{"CT_REGISTRY", dir / "registry.txt"}});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(testsupport::CountOccurrences(result.debug, "Cannot load font fonts\\gone\n"), 1u) << result.debug;
  EXPECT_EQ(testsupport::CountOccurrences(result.debug, "Fonts file fonts\\gone not found\n"), 1u) << result.debug;
  // The font that exists must leave no trace in the debug output, so the two messages above
  // concern the missing one alone.
  EXPECT_EQ(testsupport::CountOccurrences(result.debug, "fonts\\tall"), 0u) << result.debug;
}

} // namespace

// ---- models -------------------------------------------------------------------------------

namespace {

std::string ReadAll(const std::string &path) { return testsupport::TempDir::Read(path); }

// Returns void because ASSERT_TRUE needs that. A failed save ends just this helper; the calling
// test records the failure but carries on.
void WriteModel(const testsupport::TempDir &dir, const std::string &name, const std::vector<shapetest::LevelSpec> &levels) {
  Ref<LODShape> m = shapetest::MakeModel(levels);
  std::filesystem::create_directories(std::filesystem::path(dir / name).parent_path());
  ASSERT_TRUE(m->SaveBinaryFile((dir / name).c_str()));
}

} // namespace

TEST(KovelizeModels, BinarySourcesConvertAndBrokenOnesFailTheRun) {
  testsupport::TempDir dir;
  WriteModel(dir, "src/m.p3d", {{1, 150}, {2, 120}, {1e13f, 4}});
  WriteModel(dir, "src/bad.p3d", {{1, 4}});
  std::string bad = ReadAll(dir / "src/bad.p3d");
  // The level count starts at byte 8, after the four letters and a four-byte number, as the header
  // check below shows. Changing its low byte makes a one-level file claim 40.
  bad[8] = 40; // 40 levels
  dir.Write("src/bad.p3d", bad);
  auto result = testsupport::RunProgram(KOVELIZE_PATH, {"src", "dst"}, dir.Path().string(),
                                        {{"CT_REGISTRY", dir / "registry.txt"}});
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_NE(result.out.find("Convert model src/m.p3d -> dst/m.p3d"), std::string::npos) << result.out;
  EXPECT_NE(result.debug.find("<model = \"src/m.p3d\">"), std::string::npos) << result.debug;
  EXPECT_NE(result.err.find("Loading of model src/bad.p3d failed"), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "dst/bad.p3d"));
  std::string out = ReadAll(dir / "dst/m.p3d");
  ASSERT_GE(out.size(), 12u);
  // Compares 12 bytes, embedded zeros included: the letters, the number 0x30 and the count 3 for
  // the three levels written above, both low byte first.
  EXPECT_EQ(out.substr(0, 12), std::string("ODOL\x30\0\0\0\x03\0\0\0", 12));
  Ref<LODShape> back = shapetest::Load(out);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Resolution(2), 1e13f);

  // The output converts again, its streamed levels written whole.
  std::filesystem::create_directories(dir / "again/src");
  std::filesystem::copy_file(dir / "dst/m.p3d", dir / "again/src/m.p3d");
  auto second = testsupport::RunProgram(KOVELIZE_PATH, {"src", "dst"}, dir / "again",
                                        {{"CT_REGISTRY", dir / "registry.txt"}});
  EXPECT_EQ(second.exitCode, 0) << second.err;
  Ref<LODShape> twice = shapetest::Load(ReadAll(dir / "again/dst/m.p3d"));
  ASSERT_TRUE(twice);
  for (int level : {0, 1}) {
    ShapeUsedLock a(back, level), b(twice, level);
    ASSERT_TRUE(a && b);
    a->LoadGeometry();
    b->LoadGeometry();
    EXPECT_EQ(a->NFaces(), b->NFaces());
    // Stops the test on unequal counts, since the loop below indexes both models by the first
    // one's size. Positions are then compared exactly, without a tolerance.
    ASSERT_EQ(a->Positions().Size(), b->Positions().Size());
    for (int v = 0; v < a->Positions().Size(); ++v) EXPECT_EQ(a->Pos(v), b->Pos(v));
  }
}

TEST(KovelizeModels, AFailedSaveFailsTheRunAndLeavesNoFile) {
  testsupport::TempDir dir;
  WriteModel(dir, "src/m.p3d", {{1, 4}});
  // A folder already holding the output's name makes the save fail, without relying on file
  // permissions.
  std::filesystem::create_directories(dir / "dst/m.p3d");
  auto result = testsupport::RunProgram(KOVELIZE_PATH, {"src", "dst"}, dir.Path().string(),
                                        {{"CT_REGISTRY", dir / "registry.txt"}});
  EXPECT_EQ(result.exitCode, 1) << result.err;
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(dir / "dst")) names.push_back(entry.path().filename().string());
  // The folder made above must be the sole entry, which rules out a leftover temporary file; the
  // next check shows it was not replaced by a file.
  EXPECT_EQ(names, std::vector<std::string>{"m.p3d"});
  EXPECT_TRUE(std::filesystem::is_directory(dir / "dst/m.p3d"));
}
