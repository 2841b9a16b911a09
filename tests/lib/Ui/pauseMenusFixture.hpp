/*
 * Puts the global state the pause menus read into a known single-player mission and restores the
 * saved values after each test. The fixture installs its own network manager and file server, and
 * tests steer both through their public fields. Saves go into a temporary folder and have to be
 * written before Menu(), which requests their times, waits for the answers and hands them to a new
 * DisplayInterrupt. Tests then read that menu's message boxes and children and close them with
 * Answer and CloseChild, which pass the exit code on to the parent.
 */
#pragma once
// The pause menus' world: a single-player mission "m01" that may be saved,
// the menus' configuration and strings, a save folder with saves written
// at given times, a file server with one save whose time cannot be read,
// and the session's answers (client state, server, administrator, header,
// and the client states set).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/FileServer/fileServerST.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Platform/files.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Ui/displayMain.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/pauseMenus.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Ui/cutsceneFixture.hpp"
#include "tests/lib/Ui/sessionDisplaysFixture.hpp"
#include "tests/support/tempDir.hpp"

namespace pausemenutest {

using cutscenetest::Str;

// Both sizeEx and size are given so that one text serves all the control types used below.
inline std::string PauseControl(int idc, int type) {
  return "class C" + std::to_string(idc) + " { type = " + std::to_string(type) + "; idc = " + std::to_string(idc) +
         "; x = 0.1; y = 0.1; w = 0.2; h = 0.05; sizeEx = 0.03; size = 0.03; text = \"\"; };";
}

// The controls are grouped by type, 14 in all, and both the single-player and the multiplayer menu
// are built from this same list.
inline std::string PauseMenuControls() {
  std::string controls;
  for (int idc : {2, 101, 103, 107, 109, 110}) controls += PauseControl(idc, 1);
  for (int idc : {104, 108, 112, 119}) controls += PauseControl(idc, 13);
  for (int idc : {106, 111, 120, 121}) controls += PauseControl(idc, 0);
  return controls;
}

// Several displays share an idd: 49 belongs to the single-player, multiplayer and movie menus, and
// 75 to both profile displays. A test that must tell these apart needs more than GetIDD().
inline std::string PauseConfig(bool withMultiplayerMenu) {
  std::string text = std::string(cutscenetest::CutsceneConfig) + uitest::SessionMsgBoxClass +
                     uitest::SessionDisplayClass("RscDisplayInterrupt", 49, PauseMenuControls()) +
                     uitest::SessionDisplayClass("RscDisplayInterruptRevert", 144, uitest::SessionListClass("L", 101)) +
                     uitest::SessionDisplayClass("RscDisplaySelectSave", 154, uitest::SessionListClass("L", 101)) +
                     uitest::SessionDisplayClass("RscDisplayOptions", 3, "") +
                     uitest::SessionDisplayClass("RscDisplayEditProfile", 75, "") +
                     uitest::SessionDisplayClass("RscDisplayEditProfileInGame", 75, "") +
                     uitest::SessionDisplayClass("RscDisplayMPPlayers", 145, "") +
                     uitest::SessionDisplayClass("RscDisplayMovieInterrupt", 49, "") +
                     uitest::SessionDisplayClass("RscDisplayEditorInterrupt", 150, "");
  // Left out on request, so that a test can see what happens when the configuration has no
  // multiplayer menu.
  if (withMultiplayerMenu) text += uitest::SessionDisplayClass("RscDisplayMPInterrupt", 49, PauseMenuControls());
  return text;
}

// The session's answers: the client state, whether this machine is the
// server or a logged-in administrator, and the mission header; the client
// states set are recorded.
class PauseNetwork : public NetworkManager {
public:
  // The object installs itself as the manager for its whole lifetime and puts the previous one
  // back at the end, so nested managers have to be destroyed in reverse order.
  PauseNetwork() : _previous(NetworkManager::SetInstance(this)) {}
  ~PauseNetwork() override { NetworkManager::SetInstance(_previous); }
  int32_t GetClientState() const override { return clientState; }
  bool HasServer() const override { return server; }
  bool IsGameMaster() const override { return admin; }
  const MissionHeader *GetMissionHeader() const override { return hasHeader ? &header : nullptr; }
  // The state is only recorded and clientState stays as it was, so GetClientState() goes on
  // answering what the test chose.
  void SetClientState(int32_t state) override { statesSet.push_back(state); }
  // The command is noted and reported as handled.
  bool ProcessChatCommand(const RString &text) override {
    commands.push_back(Str(text));
    return true;
  }
  void SetIndicatorLayout(const RString &className) override { indicatorLayouts.push_back(Str(className)); }

  int32_t clientState = 10;
  bool server = false, admin = false, hasHeader = false;
  MissionHeader header;
  std::vector<int32_t> statesSet;
  std::vector<std::string> commands, indicatorLayouts;

private:
  NetworkManager *_previous;
};

// The file server, with one name that it finds through another file: a
// save it reports as existing whose own time cannot be read.
class PauseFileServer : public FileServerST {
public:
  // Opening the name in unreadable opens standIn in its place, and other names pass through
  // unchanged. The names must match exactly, including case and slashes. With unreadable empty, as
  // at the start, nothing is replaced.
  Platform::FileHandle CreateFileHandle(const char *name, uint32_t access, uint32_t shareMode,
                                        const void *security, uint32_t disposition, uint32_t flags,
                                        Platform::FileHandle templateFile) override {
    const bool replaced = !unreadable.empty() && name && unreadable == name;
    return FileServerST::CreateFileHandle(replaced ? standIn.c_str() : name, access, shareMode, security, disposition,
                                          flags, templateFile);
  }
  std::string unreadable, standIn;
};

// File times count in steps of 100 nanoseconds, so ten million of them make one second.
inline constexpr uint64_t Second = 10000000ull;
// A fixed start keeps the saves' times independent of the clock: a save at 5 seconds gets
// 133000000050000000.
inline constexpr uint64_t BaseTime = 133000000000000000ull;

class PauseMenuTest : public cutscenetest::CutsceneTest {
protected:
  void SetUp() override {
    CutsceneTest::SetUp();
    UseGlobal(PauseConfig(true));
    // The texts differ from one another so that a test can tell from a caption which string was
    // used. The retry and load formats take five numbers, the restart format one string.
    GlobalStrings("STR_DISP_INT_TITLE,Paused\nSTR_DISP_INT_TITLE_MP,Game in progress\n"
                  "STR_DISP_XBOX_MP_INTERRUPT_OFFLINE,Appear Offline\nSTR_SAVE_AND_ABORT,Save And Abort\n"
                  "STR_DISP_REVERT,Revert\nSTR_SINGLE_RESTART,Restart\n"
                  "STR_DISP_INT_RETRY_FORMAT,Retry %d/%d/%d %d:%d\nSTR_DISP_INT_LOAD_FORMAT,Load %d/%d/%d %d:%d\n"
                  "STR_DISP_INT_RESTART_FORMAT,Restart at %s\nSTR_DISP_XBOX_HINT_YES,Yes\nSTR_DISP_XBOX_HINT_NO,No\n"
                  "STR_DISP_XBOX_HINT_MISSION_RESTART,Restart mission\nSTR_DISP_CANCEL,Cancel\n"
                  "STR_MSG_CONFIRM_RETURN_LOBBY,All to lobby?\nSTR_MSG_CONFIRM_RETURN_LOBBY_CLIENT,You to lobby?\n"
                  "STR_XBOX_QUESTION_ABORT_MISSION,Abort?\nSTR_XBOX_QUESTION_RESTART_MISSION,Restart?\n"
                  "STR_XBOX_QUESTION_LOAD,Load?\nSTR_XBOX_QUESTION_SAVE_MISSION,Overwrite?\n");
    _previousServer = GFileServer;
    GFileServer = &server;
    // The slash is added because the save directory is given as a prefix for file names.
    SetSaveDirectory(RString((saves.Path().string() + "/").c_str()));
    _previousMission = Glob().header.mission;
    Glob().header.mission = RString("m01");
    // Clearing the mission template keeps its intel: a briefing name that an
    // earlier test left would name every mission here.
    GMissionTemplate().intel.briefingName = RString();
    _previousDifficulties = Glob().config.diffSettings;
    _previousDifficulty = Glob().config.difficulty;
    _previousHeadBob = Glob().config.headBob;
    DifficultySettings veteran;
    veteran.name = RString("veteran");
    veteran.displayName = RString("Veteran");
    // The list is cut down to one entry, so difficulty 0 is sure to mean veteran.
    Glob().config.diffSettings.Clear();
    Glob().config.diffSettings.Add(veteran);
    Glob().config.difficulty = 0;
    player = new Object(nullptr, CreateObjectId{});
    world.SetRealPlayer(player);
    world.SetMode(World::GModeArcade);
    world.EnableSaving(true, false);
    world._endMission = 0;
    // These configurations are global and may still hold an earlier test's mission, so they are
    // emptied both here and in TearDown.
    MissionConfig().Clear();
    CampaignConfig().Clear();
    GMainMenuBuild() = MainMenuBuild();
    // The count is taken before any menu exists and serves as the baseline for the check in
    // TearDown.
    _openDisplays = GOpenInteractiveDisplays;
  }
  void TearDown() override {
    // The menu has to go before the counter is compared, because this reference would otherwise
    // keep it alive and counted.
    menu = Ref<DisplayInterrupt>();
    EXPECT_EQ(GOpenInteractiveDisplays, _openDisplays) << "every pause menu counts itself out";
    GMainMenuBuild() = MainMenuBuild();
    MissionConfig().Clear();
    CampaignConfig().Clear();
    GMissionTemplate().intel.briefingName = RString();
    world.SetRealPlayer(nullptr);
    world.SetMode(World::GModeArcade);
    Glob().config.diffSettings = _previousDifficulties;
    Glob().config.difficulty = _previousDifficulty;
    Glob().config.headBob = _previousHeadBob;
    Glob().header.mission = _previousMission;
    SetSaveDirectory(RString());
    // The fixture's server is a member and dies with it, so the global pointer must be turned back
    // to the old one before then.
    GFileServer = _previousServer;
    CutsceneTest::TearDown();
  }

  // Writes the saves of the slots, each with its time (seconds after a
  // base time).
  void WriteTimedSaves(const std::vector<std::pair<int, int>> &slotsAndSeconds) {
    // The time is set after writing, since writing would stamp the file with the current time. A
    // failed assertion leaves only this helper, not the test that called it.
    for (const auto &[slot, seconds] : slotsAndSeconds) {
      const std::string path = saves.Write(Str(GetSaveFileName(slot)), "save");
      ASSERT_TRUE(Platform::SetFileWriteTime(path, BaseTime + uint64_t(seconds) * Second)) << slot;
    }
  }
  // The slot number doubles as the time, so a higher slot is newer: with slots 0 and 2, the save
  // in slot 2 is two seconds younger.
  void WriteSaves(const std::vector<int> &slots) {
    for (int slot : slots) WriteTimedSaves({{slot, slot}});
  }
  std::string SavePath(int slot) const { return (saves.Path() / Str(GetSaveFileName(slot))).string(); }
  // Goes through all slots whether or not they hold a save, so a failed deletion is ignored.
  void RemoveSaves() const {
    for (int slot = 0; slot < SaveKindCount; ++slot) (void)Platform::DeleteFile(SavePath(slot));
  }
  // The times are requested through the file server and may not be there at once; waiting makes
  // the result the same on every run.
  static SaveTimeRequests Requests() {
    SaveTimeRequests requests = RequestSaveTimes();
    GFileServer->WaitForAll();
    return requests;
  }
  // A second call replaces the first menu, so the returned pointer holds only until then.
  DisplayInterrupt *Menu() {
    menu = new DisplayInterrupt(Requests());
    return menu.GetRef();
  }
  // Both roles are set each time, so Multiplayer(true) also takes back an administrator role given
  // earlier.
  void Multiplayer(bool isServer, bool isAdmin = false) {
    world.SetMode(World::GModeNetware);
    network.server = isServer;
    network.admin = isAdmin;
  }
  // The marker keeps a control that is absent or has no text apart from one whose text is empty.
  static std::string Text(const ControlsContainer &display, int idc) {
    ITextContainer *text = GetTextContainer(display.GetCtrl(idc));
    return text ? Str(text->GetText()) : "<missing>";
  }
  static Control *Ctrl(const ControlsContainer &display, int idc) {
    return dynamic_cast<Control *>(display.GetCtrl(idc));
  }
  // The message box of the display: its idd, text, whether it is markup,
  // and its buttons' captions.
  struct Box {
    int idd = -1;
    std::string text, yes, no;
    bool markup = false;
  };
  // Without a message box the result keeps its defaults, so an idd of -1 means that none is shown.
  // Buttons 1 and 2 supply the captions yes and no.
  static Box BoxOf(const Display &display) {
    Box box;
    const MsgBox *shown = display.GetMsgBox();
    if (!shown) return box;
    box.idd = shown->GetIDD(), box.text = Str(shown->text), box.markup = shown->structuredText;
    box.yes = Text(*shown, 1), box.no = Text(*shown, 2);
    return box;
  }
  // The display's box closes with the exit code.
  static void Answer(Display &display, int exitCode) {
    // The idd is read before the box is destroyed, because the parent is told afterwards which
    // child has closed.
    const int idd = display.GetMsgBox() ? display.GetMsgBox()->GetIDD() : -1;
    display.DestroyMsgBox();
    display.OnChildDestroyed(idd, exitCode);
  }
  Display *Child() const { return dynamic_cast<Display *>(menu->GetChild()); }
  // The child closes with the exit code (its state read by the menu first).
  void CloseChild(int exitCode) {
    Display *child = Child();
    ASSERT_NE(child, nullptr);
    // The menu may release the child during this call, so the child pointer must not be used after
    // it.
    menu->OnChildDestroyed(child->GetIDD(), exitCode);
  }

  testsupport::TempDir saves;
  // Members are destroyed in reverse order, so the menu goes before the player, the network
  // manager and the file server it may rely on.
  PauseFileServer server;
  PauseNetwork network;
  Ref<Object> player;
  Ref<DisplayInterrupt> menu;

private:
  FileServer *_previousServer = nullptr;
  MissionNameBuffer _previousMission;
  AutoArray<DifficultySettings> _previousDifficulties;
  int32_t _previousDifficulty = 0;
  float _previousHeadBob = 1;
  int32_t _openDisplays = 0;
};

} // namespace pausemenutest
