// Saved games: the kinds' file names, the save a mission resumes, deleting
// the saves of the save folder and the notice of a load that failed.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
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
  // The index is the kind's number, so the order matters and there must be a name for each kind
  // below SaveKindCount.
  const char *names[] = {"autosave.qls", "save.qls",  "continue.qls", "save2.qls",
                         "save3.qls",    "save4.qls", "save5.qls",    "save6.qls"};
  for (int kind = 0; kind < SaveKindCount; ++kind) {
    EXPECT_EQ(Str(GetSaveKindName(kind)), names[kind]) << kind;
    EXPECT_EQ(Str(GetSaveFileName(kind)), names[kind]) << kind;
  }
  banktest::FrameLines lines;
  for (int kind : {8, -1}) {
    // The log is emptied for each kind, so the count below means one line per bad kind.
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
  // The continue save, kind 2, wins even over a newer save.qls. Without it the newest time wins,
  // and among equal times the lowest kind: save.qls and save2.qls tie in the fourth case and give
  // 1, while the older autosave loses although its kind is 0. Files with other names do not count,
  // and -1 means there is nothing to resume.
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
    // A folder for each case keeps the files of one case from being found in the next.
    testsupport::TempDir dir;
    for (const File &file : cases[i].files) ASSERT_TRUE(Platform::SetFileWriteTime(dir.Write(file.name, "x"), file.time));
    EXPECT_EQ(FindResumeSave(RString((dir.Path().string() + "/").c_str())), cases[i].kind) << i;
  }
}

// The network manager, with the save kinds it was told to clear.
class SaveKindNetwork : public NetworkManager {
public:
  // Construction installs this manager and keeps the one it replaced, which the destructor puts
  // back. As a member of the fixture it is therefore in place for the whole test.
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
      // Dropping three characters removes "qls" but keeps the dot, so "save.qls" gives
      // "save.roles.qls" beside "mpsave.qls". This relies on kind names ending in a three-letter
      // extension.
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
  // The mission is entered first, because the test needs a save folder that is not empty as a
  // name.
  Enter();
  const std::string folder = Str(GetSaveDirectory());
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(DeleteSaveGames()) << "an empty folder";
  for (const std::string &name : SaveFiles()) WriteIn(folder, name);
  // A file that is no save has to survive, which shows that the folder is not simply wiped.
  WriteIn(folder, "notes.txt");
  EXPECT_TRUE(DeleteSaveGames());
  for (const std::string &name : SaveFiles()) EXPECT_FALSE(Platform::PathExists(folder + name)) << name;
  EXPECT_TRUE(Platform::FileExists(folder + "notes.txt"));
  // Each of the two calls so far has told the network manager once to clear type -1, even the one
  // that found no files.
  EXPECT_EQ(network.cleared, (std::vector<int32_t>{-1, -1}));

  // A save that cannot be deleted: the others go all the same.
  for (const std::string &name : SaveFiles()) WriteIn(folder, name);
  // The file must go before a folder can take its name. A folder with another folder inside cannot
  // be deleted as a file, so this one name fails.
  ASSERT_TRUE(Platform::DeleteFile(folder + "save.qls"));
  ASSERT_TRUE(Platform::CreateFolders(Platform::ToHostPath(folder + "save.qls/inner/")));
  // One failure makes the whole result false, but it does not end the deletion early.
  EXPECT_FALSE(DeleteSaveGames());
  for (const std::string &name : SaveFiles())
    if (name != "save.qls") EXPECT_FALSE(Platform::PathExists(folder + name)) << name;
}

TEST_F(SavedGamesTest, WithoutASaveFolderNothingIsDeleted) {
  SetCampaign(true, "Campaigns\\C1\\", false);
  ASSERT_TRUE(GetSaveDirectory().IsEmpty());
  // The files are written under their bare names, which is what an empty folder name joined with a
  // file name would give. They must still be there afterwards, and having nothing to delete counts
  // as success.
  for (const std::string &name : SaveFiles()) Write(name);
  EXPECT_TRUE(DeleteSaveGames());
  for (const std::string &name : SaveFiles()) EXPECT_TRUE(Exists(name)) << name;
}

// The world, answering every load with the result the test chose.
class LoadResultWorld : public World {
public:
  // The requested type is recorded and nothing is loaded, so the test alone decides how the load
  // ends.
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
  // Results 0 and 11 must open no box, while 1 and 5 stand for failures that do.
  for (int result : {0, 11, 1, 5}) {
    // A new display each round, so a box left by an earlier result cannot be mistaken for this
    // one's.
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
    // Kind 1 was asked for, whose file name is "save.qls"; the name shown to the player is here
    // the folder and the file together.
    EXPECT_EQ(Str(box->GetInfo().file), "save.qls");
    EXPECT_EQ(Str(box->GetInfo().name), folder + "save.qls");
    EXPECT_TRUE(box->GetFlag());
  }
  EXPECT_EQ(world.loaded, (std::vector<int>{1, 1, 1, 1}));
  GWorld = previous;
}

// Notes how the world is told to go on with its user files.
class ContinuingWorld : public World {
public:
  void ContinueUserFiles(bool ignored) override { continued.push_back(ignored); }
  std::vector<bool> continued;
};

// The message box with its two buttons, and the texts of the error boxes.
class ErrorBoxesTest : public SavedGamesTest {
protected:
  void SetUp() override {
    SavedGamesTest::SetUp();
    // The idcs matter to the tests: 1 and 2 are the buttons they press and whose captions, keys
    // and visibility they look up.
    UseGlobal("class RscMsgBox { class Middle { class Text { type = 0; idc = 101; x = 0.3; y = 0.45; w = 0.4;"
              " h = 0.1; }; }; class Bottom {"
              " class B1 { type = 1; idc = 1; x = 0.3; y = 0.56; w = 0.15; h = 0.04; text = \"\"; };"
              " class B2 { type = 1; idc = 2; x = 0.55; y = 0.56; w = 0.15; h = 0.04; text = \"\"; }; }; };\n");
    const std::string csv = "LANGUAGE,English\nSTR_DISP_XBOX_MESSAGE_SAVING_NOT_SPACE,No space\n"
                            "STR_DISP_CONTINUE,Continue\nSTR_XBOX_HINT_FREE_SLOTS,Free slots\n"
                            "STR_LOAD_FAILED,Cannot load %s.\nSTR_XBOX_HINT_REMOVE,Remove\n"
                            "STR_XBOX_HINT_IGNORE,Ignore\n";
    QIStrStream in(csv.data(), static_cast<uint32_t>(csv.size()));
    LoadIntoStringtable("Global", in, 0, true, false);
    // Taken after the base has set up, so TearDown can hand the base the world it knows before the
    // base cleans up.
    _previous = GWorld;
  }
  void TearDown() override {
    GWorld = _previous;
    SavedGamesTest::TearDown();
  }
  static std::string Caption(const MsgBox &box, int idc) {
    ITextContainer *text = GetTextContainer(box.GetCtrl(idc));
    // A control without text gives a marker, so it cannot pass for one with an empty caption.
    return text ? Str(text->GetText()) : "<missing>";
  }
  static std::vector<int32_t> Keys(const MsgBox &box, int idc) {
    std::vector<int32_t> keys;
    auto *control = dynamic_cast<Control *>(box.GetCtrl(idc));
    // A missing control gives an empty list instead of a crash, and the comparison then fails in
    // the test.
    for (int i = 0; control && i < control->GetShortcuts().Size(); ++i) keys.push_back(control->GetShortcuts()[i]);
    return keys;
  }
  static bool Shown(const MsgBox &box, int idc) {
    auto *control = dynamic_cast<Control *>(box.GetCtrl(idc));
    return control && control->IsVisible();
  }

private:
  World *_previous = nullptr;
};

TEST_F(ErrorBoxesTest, TheSaveErrorBoxOffersContinueAndFreeSlots) {
  for (bool withParent : {true, false}) {
    for (int button : {1, 2}) {
      SCOPED_TRACE(std::to_string(button) + (withParent ? " with a parent" : " without"));
      Ref<Display> parent = new Display();
      Ref<MsgBox> box = withParent ? CreateSaveErrorMsg(parent.GetRef()) : CreateSaveErrorMsgBox();
      // With a parent the box becomes the parent's message box; without one the unrelated display
      // must stay without a box.
      EXPECT_EQ(parent->GetMsgBox(), withParent ? box.GetRef() : nullptr);
      EXPECT_EQ(Str(box->text), "No space");
      EXPECT_EQ(box->GetIDD(), -1);
      EXPECT_EQ(Caption(*box, 1), "Continue");
      EXPECT_EQ(Caption(*box, 2), "Free slots");
      EXPECT_EQ(Keys(*box, 1), std::vector<int32_t>{MsgBoxButton::PadKeyA});
      EXPECT_EQ(Keys(*box, 2), std::vector<int32_t>{MsgBoxButton::PadKeyB});
      box->OnButtonClicked(button);
      // The exit code is the idc of the pressed button, which is how a caller learns the choice.
      EXPECT_EQ(box->GetExitCode(), button);
    }
  }
}

TEST_F(ErrorBoxesTest, TheUserFileBoxRemovesOrIgnoresTheFile) {
  Enter();
  const std::string folder = Str(GetSaveDirectory());
  World *const previous = GWorld;
  // With a parent the world is told nothing, whichever button is pressed. Without one, removing
  // goes on with false, and ignoring or continuing with true. When the file may not be ignored,
  // button 1 is hidden and pressing it anyway does nothing: the file stays, the world hears
  // nothing and the box stays open.
  struct Case {
    bool withParent, canIgnore;
    int button;
    bool deleted;
    std::vector<bool> continued;
  } cases[] = {{true, true, 1, true, {}},   {true, true, 2, false, {}},     {false, true, 1, true, {false}},
               {false, true, 2, false, {true}}, {false, false, 1, false, {}}, {false, false, 2, false, {true}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.button) + (c.withParent ? " with a parent" : "") +
                 (c.canIgnore ? " ignorable" : ""));
    auto caseWorld = std::make_unique<ContinuingWorld>();
    GWorld = caseWorld.get();
    (void)Platform::CreateFolders(Platform::ToHostPath(folder));
    // Written anew for each case, since an earlier one may have removed it.
    std::ofstream(Platform::ToHostPath(folder + "save.qls")) << "damaged";
    // The display name differs from the file name, so the message shows which of the two it uses.
    const UserFileInfo info{RString(folder.c_str()), RString("save.qls"), RString("My save")};
    Ref<Display> parent = new Display();
    Ref<UserFileErrorMsg> box = c.withParent ? Ref<UserFileErrorMsg>(CreateUserFileErrorMsg(*parent, info, c.canIgnore))
                                             : CreateUserFileErrorMsg(info, c.canIgnore);
    EXPECT_EQ(box->GetIDD(), 231);
    EXPECT_EQ(Str(box->text), "Cannot load My save.");
    EXPECT_EQ(Shown(*box, 1), c.canIgnore) << "removing needs a file that may be ignored";
    EXPECT_EQ(Caption(*box, 1), "Remove");
    EXPECT_EQ(Caption(*box, 2), c.canIgnore ? "Ignore" : "Continue");
    box->OnButtonClicked(c.button);
    // Either a removal or button 2 closes the box with the button's idc; the refused removal
    // leaves the exit code at -1.
    EXPECT_EQ(box->GetExitCode(), c.deleted || c.button == 2 ? c.button : -1);
    EXPECT_EQ(Platform::PathExists(Platform::ToHostPath(folder + "save.qls")), !c.deleted);
    EXPECT_EQ(caseWorld->continued, c.continued);
    // The box and its parent are released while GWorld still points to this case's world, which is
    // destroyed at the end of the round. Putting GWorld back comes last, so it is never left
    // pointing to a destroyed world.
    box = Ref<UserFileErrorMsg>();
    parent = Ref<Display>();
    GWorld = previous;
  }
}

} // namespace
