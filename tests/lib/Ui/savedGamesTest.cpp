// Saved games: the kinds' file names, the save a mission resumes, deleting
// the saves of the save folder and the notice of a load that failed.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "Es/Platform/files.hpp"
#include "Es/Platform/paths.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/savedGames.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Ui/missionResourcesFixture.hpp"
#include "tests/support/tempDir.hpp"

namespace {

using missionrestest::MissionResourcesTest;
using missionrestest::Str;

TEST(SavedGameKinds, EachKindHasItsFileNameAndOtherKindsNone) {
  const char *names[] = {"autosave.qls", "save.qls",  "continue.qls", "save2.qls",
                         "save3.qls",    "save4.qls", "save5.qls",    "save6.qls"};
  for (int kind = 0; kind < SaveKindCount; ++kind) {
    EXPECT_EQ(Str(GetSaveKindName(kind)), names[kind]) << kind;
    EXPECT_EQ(Str(GetSaveFileName(kind)), names[kind]) << kind;
  }
  banktest::FrameLines lines;
  for (int kind : {8, -1}) {
    lines.lines.clear();
    EXPECT_TRUE(GetSaveFileName(kind).IsEmpty()) << kind;
    EXPECT_EQ(lines.lines.size(), 1u) << kind;
    EXPECT_TRUE(lines.Has("Save game type")) << kind;
  }
}

TEST(SavedGameKinds, TheResumedSaveIsTheContinueSaveElseTheNewestInOrder) {
  struct File {
    const char *name;
    uint64_t time;
  };
  struct Case {
    std::vector<File> files;
    int kind;
  };
  const uint64_t t = 133000000000000000ull;
  const Case cases[] = {
      {{{"continue.qls", t}, {"save.qls", t + 10000000}}, 2},
      {{{"autosave.qls", t}, {"save.qls", t}}, 0},
      {{{"autosave.qls", t}, {"save.qls", t + 10000000}}, 1},
      {{{"save.qls", t + 10000000}, {"save2.qls", t + 10000000}, {"autosave.qls", t}}, 1},
      {{{"save3.qls", t}}, 4},
      {{{"notes.txt", t}}, -1},
      {{}, -1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    testsupport::TempDir dir;
    for (const File &file : cases[i].files) ASSERT_TRUE(Platform::SetFileWriteTime(dir.Write(file.name, "x"), file.time));
    EXPECT_EQ(FindResumeSave(RString((dir.Path().string() + "/").c_str())), cases[i].kind) << i;
  }
}

// The network manager, with the save kinds it was told to clear.
class SaveKindNetwork : public NetworkManager {
public:
  SaveKindNetwork() : _previous(NetworkManager::SetInstance(this)) {}
  ~SaveKindNetwork() override { NetworkManager::SetInstance(_previous); }
  void ClearSaveType(int32_t type) override { cleared.push_back(type); }
  std::vector<int32_t> cleared;

private:
  NetworkManager *_previous;
};

class SavedGamesTest : public MissionResourcesTest {
protected:
  // Every file DeleteSaveGames deletes, as names in the folder.
  static std::vector<std::string> SaveFiles() {
    std::vector<std::string> files;
    for (int kind = 0; kind < SaveKindCount; ++kind) {
      const std::string name = Str(GetSaveKindName(kind));
      const std::string base = name.substr(0, name.size() - 3);
      files.push_back(name);
      files.push_back("mp" + name);
      files.push_back(base + "roles.qls");
    }
    files.push_back("weapons.cfg");
    return files;
  }
  // A file of the folder (a data name ending in '\').
  static void WriteIn(const std::string &folder, const std::string &name) {
    std::ofstream(Platform::ToHostPath(folder + name)) << "x";
  }
  SaveKindNetwork network;
};

TEST_F(SavedGamesTest, DeletingSavesEmptiesTheSaveFolderOfEveryKindAndForm) {
  Enter();
  const std::string folder = Str(GetSaveDirectory());
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(DeleteSaveGames()) << "an empty folder";
  for (const std::string &name : SaveFiles()) WriteIn(folder, name);
  WriteIn(folder, "notes.txt");
  EXPECT_TRUE(DeleteSaveGames());
  for (const std::string &name : SaveFiles()) EXPECT_FALSE(Platform::PathExists(folder + name)) << name;
  EXPECT_TRUE(Platform::FileExists(folder + "notes.txt"));
  EXPECT_EQ(network.cleared, (std::vector<int32_t>{-1, -1}));

  // A save that cannot be deleted: the others go all the same.
  for (const std::string &name : SaveFiles()) WriteIn(folder, name);
  ASSERT_TRUE(Platform::DeleteFile(folder + "save.qls"));
  ASSERT_TRUE(Platform::CreateFolders(Platform::ToHostPath(folder + "save.qls/inner/")));
  EXPECT_FALSE(DeleteSaveGames());
  for (const std::string &name : SaveFiles())
    if (name != "save.qls") EXPECT_FALSE(Platform::PathExists(folder + name)) << name;
}

TEST_F(SavedGamesTest, WithoutASaveFolderNothingIsDeleted) {
  SetCampaign(true, "Campaigns\\C1\\", false);
  ASSERT_TRUE(GetSaveDirectory().IsEmpty());
  for (const std::string &name : SaveFiles()) Write(name);
  EXPECT_TRUE(DeleteSaveGames());
  for (const std::string &name : SaveFiles()) EXPECT_TRUE(Exists(name)) << name;
}

// The world, answering every load with the result the test chose.
class LoadResultWorld : public World {
public:
  int LoadGameType(int type, bool) override {
    loaded.push_back(type);
    return result;
  }
  int result = 0;
  std::vector<int> loaded;
};

TEST_F(SavedGamesTest, AFailedLoadOpensTheDamagedFileNotice) {
  Enter();
  LoadResultWorld world;
  World *previous = GWorld;
  GWorld = &world;
  const std::string folder = Str(GetSaveDirectory());
  for (int result : {0, 11, 1, 5}) {
    Ref<Display> display = new Display();
    world.result = result;
    display->LoadGameOrReport(1);
    const auto *box = dynamic_cast<const UserFileErrorMsg *>(display->GetMsgBox());
    if (result == 0 || result == 11) {
      EXPECT_EQ(display->GetMsgBox(), nullptr) << result;
      continue;
    }
    ASSERT_NE(box, nullptr) << result;
    EXPECT_EQ(box->GetIDD(), 231);
    EXPECT_EQ(Str(box->GetInfo().folder), folder);
    EXPECT_EQ(Str(box->GetInfo().file), "save.qls");
    EXPECT_EQ(Str(box->GetInfo().name), folder + "save.qls");
    EXPECT_TRUE(box->GetFlag());
  }
  EXPECT_EQ(world.loaded, (std::vector<int>{1, 1, 1, 1}));
  GWorld = previous;
}

} // namespace
