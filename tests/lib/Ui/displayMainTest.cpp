// The main menu: what it shows when built and drawn, the children its
// buttons open, quitting, the requests of scripts, the scripted mission and
// what follows each closed child.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "El/FileServer/fileServer.hpp"
#include "El/FileServer/fileServerST.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/Ui/displayMain.hpp"
#include "lib/Ui/keyConfig.hpp"
#include "lib/Ui/profileEditor.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionStart.hpp"
#include "lib/Ui/optionsGame.hpp"
#include "lib/Ui/optionsDisplays.hpp"
#include "lib/Ui/optionsMenus.hpp"
#include "lib/Ui/sessionDisplays.hpp"
#include "lib/Ui/sliders.hpp"
#include "lib/Ui/singleMission.hpp"
#include "Es/Platform/files.hpp"
#include "El/Common/gameDirs.hpp"
#include "lib/Engine/userConfig.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/Ui/userProfile.hpp"
#include "tests/lib/Ui/cutsceneFixture.hpp"

namespace displaymaintest {

using cutscenetest::Str;

// The class name comes from the idc, so MenuControl(101, 1) gives "class C101 { type = 1; idc =
// 101; ... }". Controls joined into one display need different idc values or their class names
// collide. All of them share one position, because the tests address controls by idc and never by
// place.
std::string MenuControl(int idc, int type) {
  return "class C" + std::to_string(idc) + " { type = " + std::to_string(type) + "; idc = " + std::to_string(idc) +
         "; x = 0.1; y = 0.1; w = 0.2; h = 0.05; sizeEx = 0.03; size = 0.03; text = \"\"; };";
}

// Left without controls, the display still gets an empty controls class, so a child opened from it
// has a resource but nothing to look up. The closing newline lets the results be joined directly
// into one config text.
std::string MenuDisplay(const char *name, int idd, const std::string &controls = "") {
  return std::string("class ") + name + " { idd = " + std::to_string(idd) + "; class controls { " + controls +
         " }; };\n";
}

// The prefix L keeps a list's class apart from the C classes of MenuControl. The login and
// new-user displays use these lists, and the tests fill the rows themselves.
std::string MenuList(int idc) {
  return "class L" + std::to_string(idc) + " { idc = " + std::to_string(idc) +
         "; type = 5; style = 0; x = 0; y = 0; w = 0.3; h = 0.1; font = \"f\"; sizeEx = 0.03; rowHeight = 0.03; };";
}

// Builds the whole resource text on top of the cutscene config. The main menu gets just the
// controls whose state or text is checked; ids such as 102, 106 or 301 have none, because the
// tests pass them straight to OnButtonClicked. In the new-user display 101 and 111 are edit
// fields, 102, 103 and 107 lists and 104 a slider, which NewUserTest::Open relies on. The
// difficulty "Veteran" at the end is the default that a new profile must take over.
std::string MenuConfig() {
  std::string main;
  for (int idc : {101, 104, 105, 114, 115, 117, 120, 137}) main += MenuControl(idc, 1);
  for (int idc : {109, 112, 118}) main += MenuControl(idc, 0);
  main += MenuControl(122, 13);
  return std::string(cutscenetest::CutsceneConfig) + MenuDisplay("RscDisplayMain", 0, main) +
         MenuDisplay("RscDisplayOptions", 3) + MenuDisplay("RscDisplayEditProfile", 75) +
         MenuDisplay("RscDisplayCustomArcade", 200) + MenuDisplay("RscDisplayESRBOnline", 250) +
         MenuDisplay("RscDisplayMPType", 30) + MenuDisplay("RscDisplayMultiplayer", 8) +
         MenuDisplay("RscDisplayCredits", 150) + MenuDisplay("RscDisplayLogin", 31, MenuList(101)) +
         MenuDisplay("RscDisplayNewUser", 42,
                     MenuControl(101, 2) + MenuList(102) + MenuList(103) + MenuList(107) + MenuControl(104, 3) +
                         MenuControl(111, 2)) + MenuDisplay("RscDisplaySingleplayer", 47) +
         MenuDisplay("RscDisplayOptionsVideo", 5) + MenuDisplay("RscDisplayOptionsAudio", 6) +
         MenuDisplay("RscDisplayConfigure", 4) + MenuDisplay("RscDisplayGameOptions", 151) +
         MenuDisplay("RscDisplaySingleMission", 2) +
         "class CfgDefaultSettings { class UserInfo { difficulty = \"Veteran\"; }; };\n";
}

// Counts the network manager's start and end.
class MenuNetwork : public NetworkManager {
public:
  // SetInstance hands back the manager that was installed before, and the destructor puts it back.
  // As a member of the fixture this object is in place before SetUp runs and stays until after
  // TearDown, so no menu of a test meets another manager.
  MenuNetwork() : _previous(NetworkManager::SetInstance(this)) {}
  ~MenuNetwork() override { NetworkManager::SetInstance(_previous); }
  // Reports success without starting anything, so the code that opens the multiplayer displays can
  // go on while the count shows how often it asked.
  bool Init(const RString &, int32_t, bool) override {
    ++inits;
    return true;
  }
  void Done() override { ++dones; }
  int inits = 0, dones = 0;

private:
  NetworkManager *_previous;
};

class DisplayMainTest : public cutscenetest::CutsceneTest {
protected:
  // The config, the strings and the player's name must be in place before a test calls Menu(),
  // because the constructor already reads them. The build settings, the quit request and the
  // statistics are globals that tests change, so they are reset here as well as in TearDown.
  void SetUp() override {
    CutsceneTest::SetUp();
    UseGlobal(MenuConfig());
    // The three formats take one %s each, so the player Alpha gives "Identity: Alpha". The last
    // entry is the plain text shown in the same control when there is no player.
    GlobalStrings("STR_VERSION_INFO,Version: %s\nSTR_MAIN_PLAYER,Player: %s\nSTR_SETTINGS_FORMAT,Identity: %s\n"
                  "STR_DISP_MAIN_XBOX_SETTINGS,Identity\n");
    SetPlayerName("Alpha");
    GMainMenuBuild() = MainMenuBuild();
    SetAppQuitRequested(false);
    GStats = AIStats();
  }
  // Both references to the menu are dropped before the base class tears down, so the menu is
  // destroyed while the config and the world it was built in still stand.
  void TearDown() override {
    menu = Ref<DisplayMain>();
    world._mainDisplay = Ref<Display>();
    GMainMenuBuild() = MainMenuBuild();
    SetAppQuitRequested(false);
    (void)SetMissionScriptStarter(MissionScriptStarter());
    GStats = AIStats();
    CutsceneTest::TearDown();
  }
  // A control that gives no text container yields "<missing>", so a comparison fails with a
  // readable value instead of a null pointer being followed.
  static std::string Text(const ControlsContainer &display, int idc) {
    ITextContainer *text = GetTextContainer(display.GetCtrl(idc));
    return text ? Str(text->GetText()) : "<missing>";
  }
  // Gives null when there is no such control or it is not a Control, so callers that are not sure
  // of it assert on the result first.
  static Control *Ctrl(const ControlsContainer &display, int idc) { return dynamic_cast<Control *>(display.GetCtrl(idc)); }
  // Null means that the menu has no child; several tests use this to show that a child was closed
  // or never opened.
  Display *Child() const { return dynamic_cast<Display *>(menu->GetChild()); }
  // Each call builds a new menu from the config and globals as they are now and drops the former
  // one, so requests, child and exit code start afresh. The world must point to the new menu as
  // well, because the global request functions refuse one that is not the world's main display.
  DisplayMain *Menu() {
    menu = new DisplayMain();
    world._mainDisplay = menu.GetRef();
    return menu.GetRef();
  }

  Ref<DisplayMain> menu;
  MenuNetwork network;
};

TEST_F(DisplayMainTest, TheBuiltMenuShowsTheVersionThePlayerAndItsDisabledControls) {
  Menu();
  EXPECT_TRUE(Logged("Exe version: 1.02.58390"));
  for (int idc : {114, 101, 120, 105, 115, 117}) {
    SCOPED_TRACE(idc);
    ASSERT_NE(Ctrl(*menu, idc), nullptr);
    EXPECT_FALSE(Ctrl(*menu, idc)->IsEnabled());
  }
  for (int idc : {137, 104}) EXPECT_FALSE(Ctrl(*menu, idc)->IsVisible()) << idc;
  EXPECT_EQ(Text(*menu, 122), "Identity: Alpha");
  EXPECT_EQ(Text(*menu, 118), "Version: 1.02.58390");
  // The fallback "<missing>" holds no slash, so this fails too when the control is absent.
  EXPECT_NE(Text(*menu, 112).find('/'), std::string::npos) << Text(*menu, 112);

  // Building alone does not make the menu ready. The first draw does, and it also fills the player
  // line in control 109.
  EXPECT_FALSE(menu->IsReady());
  menu->OnDraw(nullptr, 1);
  EXPECT_EQ(Text(*menu, 109), "Player: Alpha");
  EXPECT_TRUE(menu->IsReady());

  // With an empty name the constructor uses the plain string instead of the format, so no
  // "Identity: " with nothing behind it appears.
  SetPlayerName("");
  Menu();
  EXPECT_EQ(Text(*menu, 122), "Identity");

  // The same display without a single control: the constructor has to cope with every lookup
  // failing. The log is emptied first so that the check sees just the messages of this build.
  UseGlobal(std::string(cutscenetest::CutsceneConfig) + MenuDisplay("RscDisplayMain", 0));
  lines.lines.clear();
  Menu();
  EXPECT_FALSE(Logged("Cannot")) << "a menu without its controls builds quietly";
}

TEST_F(DisplayMainTest, TheButtonsOpenTheirChildren) {
  // A row with a resource stands for a generic MenuChildDisplay, whose resource name and flag are
  // compared. A null resource marks a display with a class of its own, which is checked by idd
  // and, for most rows, by a cast.
  struct Case {
    int idc;
    const char *resource; // of a menu child; null for the others
    int idd;
    bool flag;
  } cases[] = {{102, nullptr, 3, true},     {104, "RscDisplayCustomArcade", 200, false},
               {107, "RscDisplayCredits", 150, false},  {109, "RscDisplayLogin", 31, false},
               {138, nullptr, 47, false}, {301, nullptr, 5, true},
               {302, nullptr, 6, true}, {303, nullptr, 4, true},
               {307, nullptr, 151, true}, {105, nullptr, 8, false}};
  Menu();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.idc);
    // The click is sent by id, so the button itself need not exist in the config.
    menu->OnButtonClicked(c.idc);
    ASSERT_NE(Child(), nullptr);
    EXPECT_EQ(Child()->GetIDD(), c.idd);
    if (c.resource) {
      auto *child = dynamic_cast<MenuChildDisplay *>(Child());
      ASSERT_NE(child, nullptr);
      EXPECT_EQ(Str(child->GetResource()), c.resource);
      EXPECT_EQ(child->GetFlag(), c.flag);
    }
    if (c.idc == 102) EXPECT_NE(dynamic_cast<DisplayOptions *>(Child()), nullptr);
    if (c.idc == 138) EXPECT_NE(dynamic_cast<DisplaySingleplayer *>(Child()), nullptr);
    if (c.idc == 307) EXPECT_NE(dynamic_cast<DisplayGameOptions *>(Child()), nullptr);
    if (c.idc == 301) EXPECT_NE(dynamic_cast<DisplayOptionsVideo *>(Child()), nullptr);
    if (c.idc == 302) EXPECT_NE(dynamic_cast<DisplayOptionsAudio *>(Child()), nullptr);
    if (c.idc == 303) EXPECT_NE(dynamic_cast<DisplayConfigure *>(Child()), nullptr);
    // Closing with exit code 2 removes the child, so the next row cannot pass on a display left
    // from this one.
    menu->OnChildDestroyed(Child()->GetIDD(), 2);
  }
  menu->OnButtonClicked(117);
  EXPECT_NE(Child(), nullptr) << "the single mission display";
  menu->OnChildDestroyed(2, 2);
  // An id without a meaning opens nothing and leaves the exit code at -1, the value of a menu that
  // is not closing.
  menu->OnButtonClicked(999);
  EXPECT_EQ(Child(), nullptr);
  EXPECT_EQ(menu->GetExitCode(), -1);
}

// The settings are changed after the menu is built and still take effect, so they are read at each
// click and not in the constructor. One menu can therefore go through all the variants.
TEST_F(DisplayMainTest, TheBuildDecidesWhatOptionsAndMultiplayerOpen) {
  Menu();
  GMainMenuBuild().useAlternateMenus = true;
  menu->OnButtonClicked(102);
  auto *profile = dynamic_cast<DisplayEditProfile *>(Child());
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(Str(profile->GetResourceName()), "RscDisplayEditProfile");
  EXPECT_FALSE(profile->IsInGame());
  menu->OnChildDestroyed(75, 2);

  menu->OnButtonClicked(105);
  EXPECT_NE(dynamic_cast<DisplayMultiplayerType *>(Child()), nullptr);
  EXPECT_EQ(network.inits, 1);
  menu->OnChildDestroyed(30, 2);

  // With this id and the notice enabled, button 105 leads to the notice instead of the type
  // selection, and the network is not started: the count stays at 1 from the click before. Once
  // the notice is switched off, the same id opens the type selection again.
  GMainMenuBuild().distributionId = 1459;
  menu->OnButtonClicked(105);
  auto *notice = dynamic_cast<MenuChildDisplay *>(Child());
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(Str(notice->GetResource()), "RscDisplayESRBOnline");
  EXPECT_EQ(network.inits, 1) << "the notice alone";
  menu->OnChildDestroyed(250, 2);
  GMainMenuBuild().onlineNoticeEnabled = false;
  menu->OnButtonClicked(105);
  EXPECT_NE(dynamic_cast<DisplayMultiplayerType *>(Child()), nullptr);
}

TEST_F(DisplayMainTest, QuitKeepsTheFirstExitCodeAndOnlyItRaisesTheQuitRequest) {
  Menu()->OnButtonClicked(106);
  EXPECT_EQ(menu->GetExitCode(), 106);
  // An exit code is already set here, so neither 106 nor 136 may replace it.
  Menu()->Exit(2);
  menu->OnButtonClicked(106);
  menu->OnButtonClicked(136);
  EXPECT_EQ(menu->GetExitCode(), 2);

  Ref<DisplayMain> held = Menu();
  // Closing the root clears the world's menu whatever the code, but code 2 leaves the application
  // running, while 106 below asks it to quit.
  menu->OnRootClosed(2);
  EXPECT_FALSE(IsAppQuitRequested());
  EXPECT_EQ(world._mainDisplay.GetRef(), nullptr) << "the world deleted its menu";
  Menu()->OnRootClosed(106);
  EXPECT_TRUE(IsAppQuitRequested());
  EXPECT_EQ(world._mainDisplay.GetRef(), nullptr);
}

// Tries the three obstacles one at a time: no player name, an open child, and another display as
// the world's main one. The menu's stored requests are looked at once after all three, since a
// request wrongly accepted at any step would still be there.
TEST_F(DisplayMainTest, RequestsNeedAPlayerTheMenuOnTopAndNoChild) {
  const GameValue code = GlobalGameState().Evaluate("{1}");
  Menu();
  SetPlayerName("");
  RequestPlayMission("", "m", false);
  RequestScriptedMission("w", code, ParamEntryPtr());
  SetPlayerName("Alpha");
  menu->SetChild(new Display());
  RequestPlayMission("", "m", false);
  RequestScriptedMission("w", code, ParamEntryPtr());
  menu->SetChild(nullptr);
  world._mainDisplay = new Display();
  RequestPlayMission("", "m", false);
  RequestScriptedMission("w", code, ParamEntryPtr());
  EXPECT_TRUE(menu->GetPlayRequest().mission.IsEmpty());
  EXPECT_TRUE(menu->GetScriptedRequest().world.IsEmpty());

  // With every obstacle gone both requests are stored side by side. They do not run here, because
  // OnSimulate is what starts them.
  world._mainDisplay = menu.GetRef();
  RequestPlayMission("camp", "m", true);
  RequestScriptedMission("w", code, ParamEntryPtr());
  EXPECT_EQ(Str(menu->GetPlayRequest().mission), "m");
  EXPECT_EQ(Str(menu->GetScriptedRequest().world), "w");
}

// Both requests are set before the first OnSimulate. That frame takes the play request and leaves
// the scripted one untouched; the second frame, with the child closed, takes the scripted one and
// opens the mission display.
TEST_F(DisplayMainTest, APlayRequestRunsBeforeAScriptedOneInItsOwnFrame) {
  Menu();
  menu->SetPlayMissionRequest("", "missions\\m01.Intro", false);
  menu->SetScriptedMissionRequest("", GlobalGameState().Evaluate("{1}"), ParamEntryPtr());
  world.calls.clear();
  menu->OnSimulate(nullptr);
  EXPECT_TRUE(menu->GetPlayRequest().mission.IsEmpty());
  EXPECT_FALSE(menu->GetScriptedRequest().code.IsNil());
  EXPECT_TRUE(menu->GetScriptedRequest().code.GetData()) << "the scripted request waits";
  // A child left by the first request would stand in the way, so it is removed before the second
  // frame.
  menu->SetChild(nullptr);
  menu->OnSimulate(nullptr);
  EXPECT_FALSE(menu->GetScriptedRequest().code.GetData());
  EXPECT_NE(dynamic_cast<DisplayMission *>(Child()), nullptr);
}

TEST_F(DisplayMainTest, AScriptedMissionRunsItsCodeOnTheCurrentWorld) {
  UseGlobal(MenuConfig() + "class Setup { briefing = 0; };");
  // Makes Intro the current world. The cases below pass an empty world name, which must fall back
  // to it and so give "landscape Intro".
  SetMission("Intro", "m01", "missions\\", RString(), RString(), false);
  Menu();
  GStats._campaign._score = 5;
  GameState &state = GlobalGameState();
  // The code may come as an evaluated code value or as plain text. Each form sets its own
  // variable, so the second case cannot pass on what the first one left.
  struct Case {
    GameValue code;
    const char *variable;
    float value;
  } cases[] = {{state.Evaluate("{scriptedCode = 7}"), "scriptedCode", 7},
               {GameValue(RString("scriptedText = 8")), "scriptedText", 8}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.variable);
    log.calls.clear();
    world.calls.clear();
    // Running the script may open contexts of its own; the depth must be back to this value
    // afterwards, or later evaluations would run in a leftover context.
    const int depth = state.GetContextDepth();
    menu->SetChild(nullptr);
    menu->StartScriptedMission("", c.code, Pars().FindEntry("Setup"));
    EXPECT_EQ(state.GetContextDepth(), depth);
    EXPECT_EQ(state.Evaluate(c.variable).GetScalar(), c.value) << "the code ran";
    ASSERT_GE(world.calls.size(), 2u);
    EXPECT_EQ(world.calls[0], "loading 1");
    EXPECT_EQ(world.calls[1], "landscape Intro");
    EXPECT_EQ(world.GetMode(), World::GModeArcade);
    EXPECT_EQ(world._endMission, 0);
    EXPECT_EQ(GStats._campaign._score, 0) << "the statistics are cleared";
    ParamEntryPtr briefing = MissionConfig().FindEntry("briefing");
    ASSERT_TRUE(briefing) << "the class joins the mission description";
    EXPECT_EQ(briefing->GetInt(), 0);
    EXPECT_NE(dynamic_cast<DisplayMission *>(Child()), nullptr);
    bool setMission = false;
    // Matches the start of the call, which names the world, and leaves its remaining arguments
    // open.
    for (const std::string &call : log.calls) setMission |= call.rfind("SetMission(Intro,", 0) == 0;
    EXPECT_TRUE(setMission);
  }
}

// The plain Display stands in for the real child, because the menu decides by the idd passed to
// OnChildDestroyed. For each of the four ids it must end the session once, turn the subtitles back
// on, empty the chat and drop the child.
TEST_F(DisplayMainTest, SessionChildrenEndTheSessionAndShowTheBackground) {
  for (int idd : {8, 17, 18, 83}) {
    SCOPED_TRACE(idd);
    Menu();
    // The network object outlives the menus of the loop, so its count is reset for each id.
    network.dones = 0;
    SubtitlesOption = false;
    menu->SetChild(new Display());
    menu->OnChildDestroyed(idd, 2);
    EXPECT_EQ(network.dones, 1);
    EXPECT_TRUE(SubtitlesOption);
    EXPECT_EQ(GChatList().Size(), 0);
    EXPECT_EQ(Child(), nullptr);
  }
  // The count still holds the 1 of the last round; idd 19 must not add to it.
  Menu()->OnChildDestroyed(19, 2);
  EXPECT_EQ(network.dones, 1) << "another child keeps the session";
}

TEST_F(DisplayMainTest, TheLoginSetsThePlayerOrOpensTheNewUserDisplay) {
  // With exit code 2 the player Alpha stays while the list still has that name; in the second row
  // it is gone, so the selected Bravo takes over. Code 1 takes the selected row. Codes 102 and 104
  // take it too and then open the new-user display, for a new profile or for editing Bravo. Code 5
  // changes nothing.
  struct Case {
    const char *rows[2];
    int selected;
    int exitCode;
    const char *player;
    bool newUser, editMode;
  } cases[] = {{{"Alpha", "Bravo"}, 1, 2, "Alpha", false, false}, {{"Charlie", "Bravo"}, 1, 2, "Bravo", false, false},
               {{"Alpha", "Bravo"}, 1, 1, "Bravo", false, false}, {{"Alpha", "Bravo"}, 1, 102, "Bravo", true, false},
               {{"Alpha", "Bravo"}, 1, 104, "Bravo", true, true},  {{"Alpha", "Bravo"}, 1, 5, "Alpha", false, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.exitCode);
    SetPlayerName("Alpha");
    Menu()->OnButtonClicked(109);
    auto *login = dynamic_cast<DisplayLogin *>(Child());
    ASSERT_NE(login, nullptr);
    auto *list = dynamic_cast<CListBoxContainer *>(GetListBoxContainer(login->GetCtrl(101)));
    ASSERT_NE(list, nullptr);
    list->Clear(); // the rows of the case in place of the profiles found
    for (const char *row : c.rows) list->AddString(row);
    list->SetCurSel(c.selected, false);
    menu->OnChildDestroyed(31, c.exitCode);
    EXPECT_EQ(Str(GPlayerName), c.player);
    auto *newUser = dynamic_cast<DisplayNewUser *>(Child());
    EXPECT_EQ(newUser != nullptr, c.newUser);
    if (newUser) {
      EXPECT_EQ(Str(newUser->GetFormerName()), c.editMode ? "Bravo" : Str(DefaultPlayerName()))
          << "a new profile starts with the default new-user name";
      EXPECT_EQ(newUser->IsEditMode(), c.editMode);
    }
  }
}

TEST_F(DisplayMainTest, ClosedMissionStepsLeadToTheNextStep) {
  struct Case {
    int idd, exitCode;
    bool opensChild;
  } cases[] = {{37, 1, true}, {37, 2, false}, {62, 4, false}, {82, 1, true}, {82, 2, false}, {136, 1, true},
               {136, 2, false}, {999, 1, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.idd);
    Menu()->SetChild(new Display());
    world.calls.clear();
    menu->OnChildDestroyed(c.idd, c.exitCode);
    EXPECT_EQ(Child() != nullptr, c.opensChild);
  }
  Menu()->OnChildDestroyed(37, 1);
  EXPECT_NE(dynamic_cast<DisplayMission *>(Child()), nullptr);
  Menu()->OnChildDestroyed(82, 1);
  EXPECT_NE(dynamic_cast<DisplayMultiplayerType *>(Child()), nullptr);
}

TEST_F(DisplayMainTest, TheObsoleteOptionsReportAndGiveNothing) {
  EXPECT_EQ(CreateObsoleteOptionsUI(0), nullptr);
  // The message holds a source position whose line number may change, so the text before and after
  // it is looked for separately.
  EXPECT_TRUE(Logged("Lib/Ui/displayUI("));
  EXPECT_TRUE(Logged(") : Obsolete"));
  Ref<Display> created = CreateMainMenuUI();
  EXPECT_NE(dynamic_cast<DisplayMain *>(created.GetRef()), nullptr);
}

// Notes the end of the start-up records and the waits for the queue.
class StartupServer : public FileServerST {
public:
  void EndStartupAccessRecord() override { calls.push_back("access"); }
  // Unlike the other two overrides, this one also runs the base version after noting the call.
  void EndStartupPreloadRecord() override {
    calls.push_back("preload");
    FileServerST::EndStartupPreloadRecord();
  }
  // Returns at once, so the test sees that the menu asked to wait without depending on real file
  // work.
  void WaitForAll() override { calls.push_back("wait"); }
  std::vector<std::string> calls;
};

// The start-up state lies outside the menu object: the second menu is a new one, yet its first
// draw neither logs nor calls the server again. ResetMainMenuStartup makes the test independent of
// menus drawn earlier in the same process.
TEST_F(DisplayMainTest, OnlyTheFirstDrawEndsTheStartUp) {
  StartupServer server;
  FileServer *previous = GFileServer;
  GFileServer = &server;
  ResetMainMenuStartup();
  Menu()->OnDraw(nullptr, 1);
  EXPECT_TRUE(Logged("**** init done "));
  EXPECT_TRUE(Logged(" ms waiting for i/o)"));
  // The order counts: both records are ended before the wait for the queue.
  EXPECT_EQ(server.calls, (std::vector<std::string>{"access", "preload", "wait"}));
  lines.lines.clear();
  Menu()->OnDraw(nullptr, 1);
  EXPECT_FALSE(Logged("**** init done"));
  EXPECT_EQ(server.calls.size(), 3u);
  // The server is a local object, so the global pointer must be put back before the test returns.
  GFileServer = previous;
}

// Counts the profile's applications.
class CountingReaders : public UserProfileReaders {
public:
  void LoadInput(const ParamFile &) override { ++applied; }
  int applied = 0;
};

// Loading the input settings stands for one application of the profile. The build with Alpha makes
// the count 1, and the build with an empty name leaves it there.
TEST_F(DisplayMainTest, TheMenuAppliesTheProfileOnlyWithAPlayer) {
  CountingReaders readers;
  UserProfileReaders *previous = SetProfileReaders(&readers);
  Menu();
  EXPECT_EQ(readers.applied, 1);
  SetPlayerName("");
  Menu();
  EXPECT_EQ(readers.applied, 1);
  (void)SetProfileReaders(previous);
}

TEST_F(DisplayMainTest, TheLoginReadsOnlyTheIdentityEntriesThere) {
  const std::string bravo = Str(GetUserDir(RString("Bravo")));
  (void)Platform::CreateFolders(bravo + "/");
  // The profile lies in the player's folder under the player's name. It gives a face and a pitch
  // but no glasses, so the value "Kept" set next must survive the login. The unnamed stream closes
  // at the end of the statement, so the file is complete before the menu reads it.
  std::ofstream(bravo + "/Bravo.cfg", std::ios::binary) << "class Identity { face = \"Face3\"; pitch = 1.1; };\n";
  GIdentityGlasses = "Kept";
  Menu()->OnButtonClicked(109);
  auto *list = dynamic_cast<CListBoxContainer *>(GetListBoxContainer(Child()->GetCtrl(101)));
  ASSERT_NE(list, nullptr);
  list->Clear();
  list->AddString(RString("Bravo"));
  list->SetCurSel(0, false);
  menu->OnChildDestroyed(31, 1);
  EXPECT_EQ(Str(GPlayerName), "Bravo");
  EXPECT_EQ(Str(GIdentityFace), "Face3");
  EXPECT_FLOAT_EQ(GIdentityPitch, 1.1f);
  EXPECT_EQ(Str(GIdentityGlasses), "Kept");
}

// The new-user display for the former name with its controls filled.
class NewUserTest : public DisplayMainTest {
protected:
  // Opens the display as the menu's child and fills it as a user would, so that a test just has to
  // close it with code 1. The menu owns the returned display, and the pointer is no longer valid
  // once the child is closed.
  DisplayNewUser *Open(const char *former, bool editMode, const char *name) {
    Menu()->SetChild(new DisplayNewUser(RString(former), editMode));
    auto *child = dynamic_cast<DisplayNewUser *>(Child());
    // ASSERT_NE cannot be used in a function that returns a value, so the failure is noted here
    // and null is returned.
    EXPECT_NE(child, nullptr);
    if (!child) return nullptr;
    GetEditContainer(child->GetCtrl(101))->SetText(RString(name));
    GetEditContainer(child->GetCtrl(111))->SetText(RString("Squad"));
    const std::pair<int, const char *> rows[] = {{102, "Face7"}, {103, "Voice2"}, {107, "Glasses1"}};
    for (const auto &[idc, row] : rows) {
      auto *list = dynamic_cast<CListBoxContainer *>(GetListBoxContainer(child->GetCtrl(idc)));
      list->AddString(RString("other"));
      list->AddString(RString(row));
      // Index 1 is the named row because the lists start empty under this config. The row "other"
      // before it shows that the selection is read and not simply the first row.
      list->SetCurSel(1, false);
    }
    GetSliderContainer(child->GetCtrl(104))->SetThumbPos(0.5f);
    return child;
  }
  static std::string Folder(const char *name) { return Str(GetUserDir(RString(name))); }
  static bool Exists(const std::string &path) { return Platform::PathExists(path); }
  // Creates the folders up to the last slash: "a/b/c.cfg" needs "a/b/". Without a slash, rfind
  // gives npos, adding 1 wraps to 0 and the folder part is empty.
  static void WriteFile(const std::string &path, const std::string &text) {
    (void)Platform::CreateFolders(path.substr(0, path.rfind('/') + 1));
    std::ofstream(path, std::ios::binary) << text;
  }
};

// The saved profile is joined from three sources: the difficulty from CfgDefaultSettings, the
// Identity class from the controls that Open filled, and the view entries, for which presence
// alone is checked.
TEST_F(NewUserTest, ANewProfileTakesTheDefaultsTheIdentityAndTheView) {
  Open("", false, "Bravo");
  menu->OnChildDestroyed(42, 1);
  EXPECT_EQ(Child(), nullptr);
  EXPECT_EQ(Str(GPlayerName), "Bravo");
  ParamFile profile;
  ASSERT_TRUE(ParseUserParams(profile));
  ASSERT_TRUE(profile.FindEntry("difficulty"));
  EXPECT_EQ(Str(profile.FindEntry("difficulty")->GetValue()), "Veteran");
  ParamEntryPtr identity = profile.FindEntry("Identity");
  ASSERT_TRUE(identity && identity->IsClass());
  EXPECT_EQ(Str(identity->FindEntry("face")->GetValue()), "Face7");
  EXPECT_EQ(Str(identity->FindEntry("glasses")->GetValue()), "Glasses1");
  EXPECT_EQ(Str(identity->FindEntry("speaker")->GetValue()), "Voice2");
  EXPECT_EQ(Str(identity->FindEntry("squad")->GetValue()), "Squad");
  for (const char *key : {"fovTop", "fovLeft", "uiTopLeftX", "uiTopLeftY", "uiBottomRightX", "uiBottomRightY",
                          "tripleHead", "IGUIScale"})
    EXPECT_TRUE(profile.FindEntry(key)) << key;
}

// Two things have to change for a new name: the folder Bravo becomes Charlie, and the profile
// inside it becomes Charlie.cfg, since a profile is looked up by the player's name in both places.
TEST_F(NewUserTest, EditingMovesTheFolderAndRenamesTheProfile) {
  WriteFile(Folder("Bravo") + "/Bravo.cfg", "difficulty = \"Veteran\";\n");
  Open("Bravo", true, "Charlie");
  menu->OnChildDestroyed(42, 1);
  EXPECT_EQ(Str(GPlayerName), "Charlie");
  EXPECT_FALSE(Exists(Folder("Bravo")));
  EXPECT_TRUE(Exists(Folder("Charlie") + "/Charlie.cfg"));
  EXPECT_EQ(Child(), nullptr);
}

// The names differ in case alone, so they count as the same player: the name takes the new
// spelling while folder and file keep the old one.
TEST_F(NewUserTest, AChangeOfCaseMovesNothing) {
  WriteFile(Folder("charlie") + "/charlie.cfg", "difficulty = \"Veteran\";\n");
  Open("charlie", true, "Charlie");
  menu->OnChildDestroyed(42, 1);
  EXPECT_EQ(Str(GPlayerName), "Charlie");
  EXPECT_TRUE(Exists(Folder("charlie") + "/charlie.cfg"));
}

// The target folder already exists, so the move is refused as a whole. The current player stays
// Alpha from SetUp, neither the edited Bravo nor Charlie, and both folders keep their own profile.
TEST_F(NewUserTest, AnotherPlayersFolderIsNeitherMergedNorReplaced) {
  WriteFile(Folder("Bravo") + "/Bravo.cfg", "difficulty = \"Veteran\";\n");
  WriteFile(Folder("Charlie") + "/Charlie.cfg", "difficulty = \"Recruit\";\n");
  Open("Bravo", true, "Charlie");
  menu->OnChildDestroyed(42, 1);
  EXPECT_TRUE(Logged("Cannot rename directory, error 0xb7"));
  EXPECT_EQ(Str(GPlayerName), "Alpha") << "the former name stays";
  EXPECT_TRUE(Exists(Folder("Bravo") + "/Bravo.cfg"));
  EXPECT_TRUE(Exists(Folder("Charlie") + "/Charlie.cfg"));
  EXPECT_FALSE(Exists(Folder("Charlie") + "/Bravo.cfg"));
  EXPECT_EQ(Child(), nullptr) << "the display closes, so the move is not tried again";
}

// The name stays the same, so no move is involved. The profile cannot be parsed, and saving the
// identity over it would lose what the file still holds; it must remain identical byte for byte,
// hence the binary mode for both writing and reading.
TEST_F(NewUserTest, ABrokenProfileInEditModeIsNotWritten) {
  const std::string broken = "difficulty = ;;; {{";
  WriteFile(Folder("Bravo") + "/Bravo.cfg", broken);
  Open("Bravo", true, "Bravo");
  menu->OnChildDestroyed(42, 1);
  std::ifstream in(Folder("Bravo") + "/Bravo.cfg", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), broken);
}

TEST_F(DisplayMainTest, ARemovedControllerOpensOneBox) {
  Menu()->OnControllerRemoved();
  // Holding the first box keeps it alive, so a second box could not appear at the same address and
  // make the comparison below pass by chance.
  Ref<Display> box = world._messageBox;
  EXPECT_NE(box.GetRef(), nullptr);
  menu->OnControllerRemoved();
  EXPECT_EQ(world._messageBox.GetRef(), box.GetRef());
}

} // namespace displaymaintest
