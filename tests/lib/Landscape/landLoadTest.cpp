// Loading a world file of either form and saving the binary forms through a
// temporary name: the results, the messages and what a failure leaves on disk.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/serializeBin.hpp"
#include "Es/Platform/files.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/editableWorldWriter.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

class LandLoadTest : public testing::Test {
protected:
  Landscape &Land() { return *scope.landscape; }
  const ParamEntry *WorldClass() { return (Pars() >> "CfgWorlds" >> "DefaultWorld").GetPointer(); }
  std::string Read(const std::string &name) { return testsupport::TempDir::Read(scope.dir / name); }
  // The names in the working folder.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(scope.dir.Path()))
      names.push_back(entry.path().filename().string());
    return names;
  }
  // A small world with a hill, saved in the binary form.
  std::string SavedWorld(const char *name) {
    EXPECT_TRUE(Land().SetDimensions(8, 8, 8, 8, 50));
    for (int z = 0; z < 8; ++z)
      for (int x = 0; x < 8; ++x) Land().SetHeight(x, z, float(x * z));
    EXPECT_EQ(Land().SaveBinaryFile(name), 0);
    return Read(name);
  }

  landtest::LandscapeScope<> scope;
  banktest::FrameLines lines;
};

int32_t WorldFileVersion(const std::string &bytes) {
  int32_t version = -1;
  if (bytes.size() >= 8) std::memcpy(&version, bytes.data() + 4, sizeof version);
  return version;
}

TEST_F(LandLoadTest, FilesThatHoldNoWorldFailOnceWith12) {
  struct Case {
    const char *name;
    const char *bytes; // null: no file
  };
  const Case cases[] = {{"gone.wrp", nullptr}, {"garbage.wrp", "Hello World, this is no world at all"}, {"empty.wrp", ""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.bytes) scope.dir.Write(c.name, c.bytes);
    lines.lines.clear();
    EXPECT_EQ(Land().LoadData(c.name, WorldClass()), 12);
    EXPECT_EQ(lines.Count(std::string("message: Cannot load world '") + c.name + "'"), 1);
    EXPECT_EQ(Land().GetWorldFileName(), RString(c.name));
  }
}

TEST_F(LandLoadTest, BinaryWorldLoadsBackAndTimesTheLoad) {
  SavedWorld("hill.wrp");
  Landscape other(GEngine, nullptr, true);
  lines.lines.clear();
  // Developer lines: the debugger output, past the frame.
  testsupport::DebugCapture debug;
  ASSERT_EQ(other.LoadData("hill.wrp", WorldClass()), 0);
  EXPECT_TRUE(debug.Has("Landscape::LoadData start"));
  EXPECT_TRUE(debug.Has("Landscape::LoadData time "));
  EXPECT_FALSE(lines.Has("Cannot load world"));
  ASSERT_EQ(other.GetTerrainRange(), 8);
  for (int z = 0; z < 8; ++z)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(other.GetHeight(x, z), float(x * z)) << x << "," << z;
}

// The binary reader refuses the tag, and the editable reader gets the file
// from its start.
TEST_F(LandLoadTest, EditableWorldLoadsAfterTheBinaryMagicFails) {
  editworld::World w;
  w.version = 8;
  w.landX = w.landZ = 4;
  w.terrainX = w.terrainZ = 8;
  w.heights.assign(64, 0.0f);
  w.heights[9] = 7.5f;
  scope.dir.Write("edit.wrp", w.Bytes());
  lines.lines.clear();
  testsupport::DebugCapture debug;
  ASSERT_EQ(Land().LoadData("edit.wrp", WorldClass()), 0);
  EXPECT_FALSE(lines.Has("Cannot load world"));
  EXPECT_TRUE(debug.Has("Landscape::LoadData time "));
  EXPECT_EQ(Land().GetLandRange(), 4);
  EXPECT_EQ(Land().GetTerrainRange(), 8);
  EXPECT_EQ(Land().GetHeight(1, 1), 7.5f);
}

// A refused version and a transfer cut short are failures, not a default
// world: the loader's own warning comes first.
TEST_F(LandLoadTest, RefusedVersionAndDamagedBinaryFail) {
  const std::string saved = SavedWorld("whole.wrp");
  std::string version14 = saved;
  const int32_t fourteen = 14;
  std::memcpy(version14.data() + 4, &fourteen, sizeof fourteen);
  scope.dir.Write("v14.wrp", version14);
  scope.dir.Write("cut.wrp", saved.substr(0, saved.size() / 2));

  Landscape other(GEngine, nullptr, true);
  lines.lines.clear();
  EXPECT_EQ(other.LoadData("v14.wrp", WorldClass()), 12);
  ASSERT_EQ(lines.Count("message: Cannot load world 'v14.wrp'"), 1);
  size_t warning = lines.lines.size(), failure = lines.lines.size();
  for (size_t i = 0; i < lines.lines.size(); ++i) {
    if (lines.lines[i].find("Bad version 14 in landscape") != std::string::npos) warning = std::min(warning, i);
    if (lines.lines[i].find("Cannot load world") != std::string::npos) failure = i;
  }
  EXPECT_LT(warning, failure);

  lines.lines.clear();
  EXPECT_EQ(other.LoadData("cut.wrp", WorldClass()), 12);
  EXPECT_EQ(lines.Count("message: Cannot load world 'cut.wrp'"), 1);
}

// ---- saving ----

// Fails one kind of file operation with "no space left".
struct LandSaveFaults {
  static inline int failing = 0; // 1 write, 2 flush, 3 rename
  static long Write(int file, const void *data, size_t size) {
    if (failing == 1) return errno = ENOSPC, -1;
    return Platform::HostFileOperations().write(file, data, size);
  }
  static int Flush(int file) {
    if (failing == 2) return errno = ENOSPC, -1;
    return Platform::HostFileOperations().flush(file);
  }
  static int Rename(const char *from, const char *to) {
    if (failing == 3) return errno = ENOSPC, -1;
    return Platform::HostFileOperations().rename(from, to);
  }
};

TEST_F(LandLoadTest, FailedSaveLeavesTheOldFileAndNoTemporary) {
  ASSERT_TRUE(Land().SetDimensions(8, 8, 8, 8, 50));
  const Platform::FileOperations host = Platform::HostFileOperations();
  const Platform::FileOperations previous = Platform::SetFileOperations(
      {host.openWrite, &LandSaveFaults::Write, &LandSaveFaults::Flush, &LandSaveFaults::Rename, host.remove});
  struct Case {
    const char *what;
    int fault;
    bool old;
  };
  const Case cases[] = {{"write", 1, false}, {"flush", 2, false}, {"rename", 3, false},
                        {"write", 1, true},  {"flush", 2, true},  {"rename", 3, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << (c.old ? " old form" : ""));
    scope.dir.Write("out.wrp", "previous output");
    LandSaveFaults::failing = c.fault;
    lines.lines.clear();
    EXPECT_EQ(c.old ? Land().SaveBinaryOldFile("out.wrp") : Land().SaveBinaryFile("out.wrp"), -1);
    LandSaveFaults::failing = 0;
    EXPECT_EQ(lines.Count("message: Cannot save world 'out.wrp'"), 1);
    EXPECT_EQ(Read("out.wrp"), "previous output");
    EXPECT_EQ(Names(), std::vector<std::string>{"out.wrp"});
  }
  Platform::SetFileOperations(previous);
}

// A destination taken by a folder cannot be replaced by a rename, whatever
// the permissions of the user.
TEST_F(LandLoadTest, DestinationTakenByAFolderIsKept) {
  ASSERT_TRUE(Land().SetDimensions(8, 8, 8, 8, 50));
  std::filesystem::create_directory(scope.dir.Path() / "out.wrp");
  EXPECT_EQ(Land().SaveBinaryFile("out.wrp"), -1);
  EXPECT_EQ(lines.Count("message: Cannot save world 'out.wrp'"), 1);
  EXPECT_TRUE(std::filesystem::is_directory(scope.dir.Path() / "out.wrp"));
  EXPECT_EQ(Names(), std::vector<std::string>{"out.wrp"});
}

TEST_F(LandLoadTest, SavesEachBinaryVersionAndReplacesTheOldFile) {
  ASSERT_TRUE(Land().SetDimensions(8, 8, 8, 8, 50));
  scope.dir.Write("new.wrp", "previous output");
  scope.dir.Write("old.wrp", "previous output");
  ASSERT_EQ(Land().SaveBinaryFile("new.wrp"), 0);
  ASSERT_EQ(Land().SaveBinaryOldFile("old.wrp"), 0);
  EXPECT_EQ(Read("new.wrp").substr(0, 4), "OPRW");
  EXPECT_EQ(WorldFileVersion(Read("new.wrp")), 24);
  EXPECT_EQ(Read("old.wrp").substr(0, 4), "OPRW");
  EXPECT_EQ(WorldFileVersion(Read("old.wrp")), 3);
  EXPECT_FALSE(lines.Has("Cannot save world"));
}

// The terrain's arrays compressed ahead on several processors give the bytes
// of a save that compresses each when it is written.
TEST_F(LandLoadTest, ArraysCompressedAheadOnSeveralProcessorsGiveTheSameBytes) {
  constexpr int Terrain = 64;
  ASSERT_TRUE(Land().SetDimensions(8, 8, Terrain, Terrain, 50));
  for (int z = 0; z < Terrain; ++z)
    for (int x = 0; x < Terrain; ++x) Land().SetHeight(x, z, float((x * 7 + z * 13) % 50) * 0.5f);
  AutoArray<uint8_t> &primary = LandscapeTestAccess::PrimaryLayers(Land());
  primary.Resize(Terrain * Terrain);
  for (int i = 0; i < Terrain * Terrain; ++i) primary[i] = uint8_t(i * 31 % 5);
  const int processors[] = {1, 2, 4};
  std::string bytes[3];
  for (int i = 0; i < 3; ++i) {
    SerializeBinStream::SetCompressAheadProcessors(processors[i]);
    std::string name = "world" + std::to_string(processors[i]) + ".wrp";
    ASSERT_EQ(Land().SaveBinaryFile(name.c_str()), 0);
    bytes[i] = Read(name);
  }
  SerializeBinStream::SetCompressAheadProcessors(0);
  EXPECT_EQ(WorldFileVersion(bytes[0]), 24);
  EXPECT_EQ(bytes[1], bytes[0]);
  EXPECT_EQ(bytes[2], bytes[0]);
}

// The old form has no terrain range of its own: a world whose terrain is
// finer than its squares is refused and nothing is written.
TEST_F(LandLoadTest, OldFormRefusesAFinerTerrain) {
  ASSERT_TRUE(Land().SetDimensions(8, 8, 32, 32, 50));
  scope.dir.Write("old.wrp", "previous output");
  EXPECT_EQ(Land().SaveBinaryOldFile("old.wrp"), -1);
  EXPECT_EQ(lines.Count("message: Cannot save world 'old.wrp'"), 1);
  EXPECT_EQ(Read("old.wrp"), "previous output");
  EXPECT_EQ(Names(), std::vector<std::string>{"old.wrp"});
}

} // namespace
