// The host's mission list: its rows for the chosen world, the resume and
// restart buttons and making the chosen mission current.
#include "lib/Ui/displayServer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Es/Platform/files.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/multiplayerSession.hpp"
#include "lib/Ui/multiplayerSetup.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Ui/packedMissionsFixture.hpp"
#include "tests/lib/Ui/sessionDisplaysFixture.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace packedtest {

// The display's resource: the two lists, the play and restart buttons as
// statics, and the three row colours.
const char *const ServerResource = R"(
class CfgMissions { class MPMissions { class M4 { directory = "mp\m4"; }; }; };
class RscDisplayServer {
  idd = 17;
  colorMission[] = {1, 1, 1, 1};
  colorMissionEditor[] = {1, 0, 0, 1};
  colorMissionWizard[] = {0, 1, 0, 1};
  class controls {
    class Worlds { idc = 101; type = 5; style = 0; x = 0; y = 0; w = 0.3; h = 0.5; font = "f"; sizeEx = 0.03; rowHeight = 0.03; };
    class Missions { idc = 102; type = 5; style = 0; x = 0.4; y = 0; w = 0.3; h = 0.5; font = "f"; sizeEx = 0.03; rowHeight = 0.03; };
    class Play { idc = 1; type = 0; style = 0; x = 0; y = 0.8; w = 0.2; h = 0.05; font = "f"; sizeEx = 0.03; text = ""; };
    class Restart { idc = 123; type = 0; style = 0; x = 0.3; y = 0.8; w = 0.2; h = 0.05; font = "f"; sizeEx = 0.03; text = ""; };
  };
};
)";

// Holds one real DisplayServer over a test engine. Tests append mission records with Add, then
// call FillMissionList, which turns the records that fit the chosen world into rows. The worlds
// and missions pointers come out of the display's own controls, so they must not be used once
// display has been reset.
class DisplayServerTest : public PackedMissionTest {
protected:
  // Order matters here. The display builds its controls while it is constructed, so the engine,
  // the resource class and the strings have to be in place before make_unique runs. The casts give
  // null for a missing control or one of another type, and the two asserts stop the test before a
  // null list is used.
  void SetUp() override {
    PackedMissionTest::SetUp();
    _previousEngine = GEngine;
    uitest::UseWholeScreen(engine);
    GEngine = &engine;
    UseGlobal(ServerResource);
    GlobalStrings("STR_SINGLE_PLAY,Play\nSTR_SINGLE_RESUME,Resume %d/%d/%d %d:%02d\nSTR_SINGLE_RESTART,Restart\n");
    display = std::make_unique<DisplayServer>();
    worlds = dynamic_cast<CListBoxContainer *>(display->GetCtrl(DisplayServer::IDCWorldList));
    missions = dynamic_cast<CListBoxContainer *>(display->GetCtrl(DisplayServer::IDCMissionList));
    ASSERT_NE(worlds, nullptr);
    ASSERT_NE(missions, nullptr);
    // Text and data of a world row are both the world name; row 0 is Desert and row 1 is Sahara.
    // The false passed to SetCurSel selects without raising the selection event, so no mission
    // list is filled at this point.
    for (const char *world : {"Desert", "Sahara"}) worlds->SetData(worlds->AddString(world), world);
    worlds->SetCurSel(0, false);
  }
  // The display goes first, while GEngine still points at the test engine it was built with. Both
  // difficulty values are global and SelectMission changes one of them, so they are put back to 0
  // for the tests that follow.
  void TearDown() override {
    display.reset();
    Glob().config.difficulty = Glob().config.diffDefault = 0;
    GEngine = _previousEngine;
    PackedMissionTest::TearDown();
  }
  // Appends a record and nothing more: the row appears only after the next FillMissionList. The
  // display name is stored as plain text, and an empty campaign suits the placements that belong
  // to none.
  void Add(int32_t placement, const char *data, const char *world, const char *name, const char *campaign = "") {
    MPMissionInfo record;
    record.placement = placement;
    record.name = data;
    record.world = world;
    record.campaign = campaign;
    record.displayName = LocalizedString(name, LocalizedString::PlainText);
    display->GetMissions().Add(record);
  }
  // A missing control gives "<missing>" instead of an empty string, so it can't pass for a control
  // whose text happens to be empty.
  std::string Text(int32_t idc) const {
    ITextContainer *text = GetTextContainer(display->GetCtrl(idc));
    return text ? Str(text->GetText()) : "<missing>";
  }
  // True only for a control that exists, is a Control and is visible; a missing one counts as not
  // shown.
  bool Shown(int32_t idc) const {
    auto *control = dynamic_cast<Control *>(display->GetCtrl(idc));
    return control && control->IsVisible();
  }
  // Writes each row as text=value. The value is the index of the row's record in GetMissions(),
  // not the row number, so the result shows both the sort order and the link back to the records.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int i = 0; i < missions->GetSize(); ++i)
      rows.push_back(Str(missions->GetText(i)) + "=" + std::to_string(missions->GetValue(i)));
    return rows;
  }

  uitest::UiEngine engine;
  std::unique_ptr<DisplayServer> display;
  CListBoxContainer *worlds = nullptr;
  CListBoxContainer *missions = nullptr;

private:
  Engine *_previousEngine = nullptr;
};

// Records are added as Bravo 0, Alpha 1, Charlie 2, Delta 3. The rows are sorted by name but keep
// their record index, hence "Alpha=1", "Bravo=0", "Charlie=2". Alpha's world "desert" matches
// Desert without regard to case, Charlie's empty world fits the chosen one, and Delta is left out
// because it belongs to Sahara.
TEST_F(DisplayServerTest, ListsTheWorldsMissionsSortedWithTheirPlacementColours) {
  Add(MPPackedMission, "b", "Desert", "Bravo");
  Add(MPEditorMission, "a", "desert", "Alpha");
  Add(MPWizardMission, "Users\\alpha\\w.par", "", "Charlie");
  Add(MPMissionFolder, "c", "Sahara", "Delta");
  display->FillMissionList("");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Alpha=1", "Bravo=0", "Charlie=2"}));
  // The resource's {1, 0, 0, 1} packs to 0xFFFF0000, with alpha in the top byte. An editor mission
  // takes colorMissionEditor for both its normal and its selected text, a wizard mission takes
  // colorMissionWizard, and the packed mission in row 1 keeps the plain colorMission.
  EXPECT_EQ(missions->GetFtColor(0), PackedColor(0xFFFF0000));
  EXPECT_EQ(missions->GetSelColor(0), PackedColor(0xFFFF0000));
  EXPECT_EQ(missions->GetFtColor(2), PackedColor(0xFF00FF00));
  EXPECT_EQ(missions->GetSelColor(2), PackedColor(0xFF00FF00));
  EXPECT_EQ(missions->GetFtColor(1), PackedColor(0xFFFFFFFF));
  EXPECT_EQ(Str(missions->GetData(2)), "Users\\alpha\\w.par");
}

TEST_F(DisplayServerTest, SelectsTheNamedRowWithoutTheSelectionEvent) {
  Add(MPPackedMission, "b", "Desert", "Bravo");
  Add(MPMissionFolder, "a", "Desert", "Alpha");
  struct Case {
    const char *select;
    // The sorted rows are Alpha (data "a") and Bravo (data "b"). "B" finds row 1 because the data
    // is compared without case. It comes first on purpose: "unknown" then starts from row 1, so
    // getting 0 shows a real fall back to the first row and not a selection left alone.
    int row;
  } cases[] = {{"B", 1}, {"unknown", 0}, {"a", 0}};
  for (const Case &c : cases) {
    display->FillMissionList(c.select);
    EXPECT_EQ(missions->GetCurSel(), c.row) << c.select;
  }
  // Without a name the chosen row stays chosen.
  display->FillMissionList("b");
  // The call before left row 1 selected. Falling back to the first row would give "a" here, so "b"
  // shows that an empty name keeps the selection.
  display->FillMissionList("");
  EXPECT_EQ(Str(missions->GetData(missions->GetCurSel())), "b");
}

// The record has an empty world, so it is listed under Desert, as the first size check confirms.
// With world row -1 even such a record is not listed, and the row from the earlier fill must be
// cleared away.
TEST_F(DisplayServerTest, NoWorldChosenLeavesTheListEmpty) {
  Add(MPPackedMission, "b", "", "Bravo");
  display->FillMissionList("");
  ASSERT_EQ(missions->GetSize(), 1);
  worlds->SetCurSel(-1, false);
  display->FillMissionList("");
  EXPECT_EQ(missions->GetSize(), 0);
}

// For each placement the same steps run twice, first without and then with a save file in the
// expected folder. A resume kind of -1 means nothing to resume: the play button says Play and the
// restart button is hidden. With save.qls present the kind is 1 and both buttons are shown.
TEST_F(DisplayServerTest, ResumeButtonLooksInThePlacementsSaveFolder) {
  struct Case {
    int32_t placement;
    // The folder is relative to the user folder. Most placements join the mission name and the
    // world, as in coop1.Desert. The config mission instead uses the directory entry of its
    // CfgMissions class, "mp\m4", without a world, and the campaign mission puts its campaign name
    // in the path. Editor missions alone are looked for under UserSaved.
    const char *data, *world, *campaign, *folder;
  } cases[] = {
      {MPPackedMission, "coop1", "Desert", "", "Saved/mpmissions/coop1.Desert/"},
      {MPEditorMission, "ed1", "Desert", "", "UserSaved/mpmissions/ed1.Desert/"},
      {MPUserMission, "ed2", "Desert", "", "Saved/mpmissions/ed2.Desert/"},
      {MPConfigMission, "M4", "Desert", "", "Saved/mp/m4/"},
      {MPCampaignMission, "m01", "Desert", "C1", "Saved/C1/missions/m01.Desert/"},
      // Listed under every world: the saves of the world it is shown under.
      {MPWizardMission, "w", "", "", "Saved/mpmissions/w.Desert/"},
  };
  // A known time: 2026-03-14 09:05 local.
  std::tm when{};
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 2 mean March 2026. With tm_isdst at -1,
  // mktime works out daylight saving itself, which keeps the local hour at 9 in whatever time zone
  // the test runs.
  when.tm_year = 126, when.tm_mon = 2, when.tm_mday = 14, when.tm_hour = 9, when.tm_min = 5, when.tm_isdst = -1;
  // last_write_time takes a time of the file clock, so the system clock value has to be converted
  // first.
  const auto written = std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(std::mktime(&when)));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.folder);
    // Clearing the records leaves this case's mission as the only one, at record 0 and row 0,
    // which is why the 0 given to UpdateResumeButton below always means this mission.
    display->GetMissions().Clear();
    Add(c.placement, c.data, c.world, "Mission", c.campaign);
    display->FillMissionList("");
    EXPECT_EQ(display->GetResumeKind(), -1);
    EXPECT_EQ(Text(DisplayServer::IDCPlay), "Play");
    EXPECT_FALSE(Shown(DisplayServer::IDCRestart));

    // The save is written after the list was filled, so the display still holds the old answer.
    // Its file time must be set before UpdateResumeButton runs, because the button text is made
    // from that time.
    const std::string save = user.Write(std::string(c.folder) + "save.qls", "x");
    std::filesystem::last_write_time(save, written);
    display->UpdateResumeButton(0);
    EXPECT_EQ(display->GetResumeKind(), 1);
    // The format "Resume %d/%d/%d %d:%02d" receives month, day, year, hour and minute. Only the
    // minute is padded to two digits, so 9:05 keeps its zero while the month stays 3.
    EXPECT_EQ(Text(DisplayServer::IDCPlay), "Resume 3/14/2026 9:05");
    EXPECT_EQ(Text(DisplayServer::IDCRestart), "Restart");
    EXPECT_TRUE(Shown(DisplayServer::IDCRestart));
    EXPECT_TRUE(Shown(DisplayServer::IDCPlay));
    (void)Platform::DeleteFile(save);
  }
  // The last case left the kind at 1. Passing -1, for no mission, has to set it back to -1.
  display->UpdateResumeButton(-1);
  EXPECT_EQ(display->GetResumeKind(), -1);
}

// The display has only numbers to put into the resume text, while %s asks for a pointer to a
// string. Formatting with such a text would read a number as an address, so the text is shown
// unformatted.
TEST_F(DisplayServerTest, ResumeTextAskingForOtherArgumentsIsShownAsItStands) {
  GlobalStrings("STR_SINGLE_RESUME,Resume %s\n");
  Add(MPPackedMission, "coop1", "Desert", "Mission");
  (void)user.Write("Saved/mpmissions/coop1.Desert/save.qls", "x");
  // No separate UpdateResumeButton call is needed: filling the list also refreshes the buttons for
  // the row it selects.
  display->FillMissionList("");
  EXPECT_EQ(display->GetResumeKind(), 1);
  EXPECT_EQ(Text(DisplayServer::IDCPlay), "Resume %s");
}

TEST_F(DisplayServerTest, SaveFolderOutsideTheUserFolderIsNotSearched) {
  Add(MPPackedMission, "..\\..\\x", "Desert", "Mission");
  (void)user.Write("../x.Desert/save.qls", "x");
  display->FillMissionList("");
  EXPECT_EQ(display->GetResumeKind(), -1);
}

// Runs SelectMission once per placement and compares the calls noted in log, in order. The
// campaign is set first and the mission last. For the placements that make calls, InitMission
// comes between them except for a campaign mission, and only a packed mission passes it a name and
// a world.
TEST_F(DisplayServerTest, SelectMissionMakesTheChosenMissionCurrent) {
  // A wizard mission is described by this parameter file. Its template "mpmissions\Tmpl" supplies
  // the folder and the mission name that SetMission receives, and the file name u.par and the
  // shown name are passed along as further arguments.
  Write("u.par", "template = \"mpmissions\\Tmpl\"; island = \"Desert\";");
  struct Case {
    int32_t placement;
    const char *data, *campaign;
    std::vector<std::string> calls;
    // The name under which the session would save afterwards. For a wizard mission it is that of
    // the template, Tmpl, not the file name. "before" is the name set at the top of the loop, so
    // it means the mission was left as it was.
    const char *saveName;
  } cases[] = {
      {MPPackedMission, "coop1", "",
       {"SetCampaign(game,,reset)", "InitMission(coop1,Desert)", "SetMission(Desert,__cur_mp,mpmissions\\,,,reset)"},
       "coop1"},
      {MPMissionFolder, "coop2", "",
       {"SetCampaign(game,,reset)", "InitMission(,)", "SetMission(Desert,coop2,mpmissions\\,,,reset)"}, "coop2"},
      {MPEditorMission, "ed1", "",
       {"SetCampaign(user,,reset)", "InitMission(,)", "SetMission(Desert,ed1,mpmissions\\,,,reset)"}, "ed1"},
      {MPUserMission, "ed2", "",
       {"SetCampaign(user,,reset)", "InitMission(,)", "SetMission(Desert,ed2,mpmissions\\,,,reset)"}, "ed2"},
      {MPWizardMission, "u.par", "",
       {"SetCampaign(game,,reset)", "InitMission(,)", "SetMission(Desert,Tmpl,mpmissions\\,u.par,Mission,reset)"},
       "Tmpl"},
      {MPCampaignMission, "m01", "C1", {"SetCampaign(game,C1\\,reset)", "SetMission(Desert,m01,missions\\,,,reset)"},
       "m01"},
      {MPConfigMission, "M4", "", {}, "before"},
      {MPDirectBank, "b6", "", {}, "before"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.data);
    display->GetMissions().Clear();
    Add(c.placement, c.data, "Desert", "Mission", c.campaign);
    display->FillMissionList("");
    // Puts known old values in place. A campaign progress that is already empty, or a difficulty
    // already equal to its default, could not show that SelectMission resets them; here the
    // difficulty has to go from 0 to 2.
    SetMission("Desert", "before", "missions\\", RString(), RString(), false);
    CurrentCampaignProgress() = {RString("camp"), RString("battle"), RString("mission"), RString(), RString(), RString()};
    Glob().config.diffDefault = 2;
    Glob().config.difficulty = 0;
    // Setting the starting state above must not count among the calls of SelectMission, so the log
    // is emptied just before it.
    log.calls.clear();

    EXPECT_TRUE(display->SelectMission());
    EXPECT_EQ(log.calls, c.calls);
    EXPECT_EQ(Str(MissionSession().GetMissionSaveName()), c.saveName);
    EXPECT_TRUE(CurrentCampaignProgress().campaign.IsEmpty());
    EXPECT_TRUE(CurrentCampaignProgress().battle.IsEmpty());
    EXPECT_TRUE(CurrentCampaignProgress().mission.IsEmpty());
    EXPECT_EQ(Glob().config.difficulty, 2);
  }
  // The user's missions folder was made for the editor's missions.
  EXPECT_TRUE(Platform::FolderExists(user / "MPMissions"));
}

// Both selections are required. The first call finds an empty mission list. For the second the
// mission row is still selected but the world is not, and the call must fail before anything
// reaches the log.
TEST_F(DisplayServerTest, SelectMissionNeedsAWorldAndAMission) {
  EXPECT_FALSE(display->SelectMission());
  Add(MPMissionFolder, "coop2", "Desert", "Mission");
  display->FillMissionList("");
  worlds->SetCurSel(-1, false);
  log.calls.clear();
  EXPECT_FALSE(display->SelectMission());
  EXPECT_TRUE(log.calls.empty());
}


// ---- the host's lobby ----

// The lobby's resource with every control it uses, the message box, three
// worlds (Island0 and Island1 with world files, Island2 without) and the
// host's network manager.
const char *const LobbyResource = R"(
class CfgWorldList { class Island0 {}; class Island1 {}; class Island2 {}; notAClass = 1; };
class CfgWorlds {
  class Island0 { description = "Zero"; worldName = "worlds\island0"; icon = "\Pics\Isle0.PAA"; };
  class Island1 { description = "First"; worldName = "worlds\island1"; icon = "\Pics\Isle1.PAA"; };
  class Island2 { description = "Second"; worldName = "worlds\island2"; };
};
class RscDisplayServer {
  idd = 17;
  colorEditor[] = {1, 0, 1, 1};
  colorWizard[] = {0, 1, 1, 1};
  colorMission[] = {1, 1, 1, 1};
  colorMissionEditor[] = {1, 0, 0, 1};
  colorMissionWizard[] = {0, 1, 0, 1};
  class controls {
    class Worlds { idc = 101; type = 5; style = 0; x = 0; y = 0; w = 0.3; h = 0.3; font = "f"; sizeEx = 0.03; rowHeight = 0.03; };
    class Missions { idc = 102; type = 5; style = 0; x = 0.4; y = 0; w = 0.3; h = 0.3; font = "f"; sizeEx = 0.03; rowHeight = 0.03; };
    class Hidden { idc = 103; type = 0; style = 0; x = 0; y = 0.9; w = 0.2; h = 0.05; font = "f"; sizeEx = 0.03; text = ""; };
    class Levels { idc = 104; type = 5; style = 0; x = 0; y = 0.4; w = 0.3; h = 0.3; font = "f"; sizeEx = 0.03; rowHeight = 0.03; };
    class Play { idc = 1; type = 0; style = 0; x = 0; y = 0.8; w = 0.2; h = 0.05; font = "f"; sizeEx = 0.03; text = ""; };
    class Restart { idc = 123; type = 0; style = 0; x = 0.3; y = 0.8; w = 0.2; h = 0.05; font = "f"; sizeEx = 0.03; text = ""; };
    class SliderA { idc = 126; type = 0; style = 0; x = 0.5; y = 0.8; w = 0.2; h = 0.05; font = "f"; sizeEx = 0.03; text = ""; };
    class SliderB { idc = 128; type = 0; style = 0; x = 0.7; y = 0.8; w = 0.2; h = 0.05; font = "f"; sizeEx = 0.03; text = ""; };
  };
};
)";

// The host's manager: a server while the flag says so; it notes the calls
// the lobby makes.
class LobbyServer : public NetworkManager {
public:
  // Installs itself as the network manager for as long as it lives and keeps the one it replaced,
  // which the destructor puts back. Nested instances therefore have to be destroyed in the reverse
  // order of their creation.
  LobbyServer() : _previous(NetworkManager::SetInstance(this)) {}
  ~LobbyServer() override { NetworkManager::SetInstance(_previous); }
  bool HasServer() const override { return server; }
  bool Init(const RString &address, int32_t port, bool startSearch) override {
    calls.push_back("Init(" + Str(address) + "," + std::to_string(port) + "," + (startSearch ? "1" : "0") + ")");
    return true;
  }
  // Returns true in any case, but sets the server flag from serverAfterCreate. A test can so tell
  // a successful call from a server that is really there afterwards.
  bool CreateSession(int32_t kind, const RString &name, const RString &password, int32_t maxPlayers, bool lan,
                     int32_t port, int32_t flags, const RString &configuration, int32_t parameter) override {
    calls.push_back("CreateSession(" + std::to_string(kind) + "," + Str(name) + "," + Str(password) + "," +
                    std::to_string(maxPlayers) + "," + (lan ? "1" : "0") + "," + std::to_string(port) + "," +
                    std::to_string(flags) + "," + Str(configuration) + "," + std::to_string(parameter) + ")");
    server = serverAfterCreate;
    return true;
  }
  void SetServerState(int32_t state) override { calls.push_back("SetServerState(" + std::to_string(state) + ")"); }
  void SetMaxPlayers(int32_t limit) override { calls.push_back("SetMaxPlayers(" + std::to_string(limit) + ")"); }
  void SetSaveType(int32_t type) override { calls.push_back("SetSaveType(" + std::to_string(type) + ")"); }
  void SetupMission(int32_t difficulty, const RString &name, bool buildRoles, bool noCopy, const RString &addOn,
                    bool lockAI) override {
    // Flags are written as 1 or 0 and empty strings as nothing: "SetupMission(2,,0,0,,1)" is
    // difficulty 2, no name, no role building, copying allowed, no add-on and the AI locked.
    calls.push_back("SetupMission(" + std::to_string(difficulty) + "," + Str(name) + "," + (buildRoles ? "1" : "0") +
                    "," + (noCopy ? "1" : "0") + "," + Str(addOn) + "," + (lockAI ? "1" : "0") + ")");
  }
  void SetPlayerLimits(int32_t limit, int32_t second) override {
    calls.push_back("SetPlayerLimits(" + std::to_string(limit) + "," + std::to_string(second) + ")");
  }

  bool server = true, serverAfterCreate = true;
  std::vector<std::string> calls;

private:
  NetworkManager *_previous;
};

// Opens the lobby on mission folders and world files written to disk, so the records come from a
// real scan and not from hand-made entries. The network member is installed before SetUp runs. A
// lobby exists only after Open, so tests can first change files, the profile or globals that its
// constructor reads.
class ServerLobbyTest : public PackedMissionTest {
protected:
  void SetUp() override {
    PackedMissionTest::SetUp();
    _previousEngine = GEngine;
    uitest::UseWholeScreen(engine);
    GEngine = &engine;
    UseGlobal(std::string(LobbyResource) + uitest::SessionMsgBoxClass);
    GlobalStrings("STR_SINGLE_PLAY,Play\nSTR_SINGLE_RESUME,Resume\nSTR_SINGLE_RESTART,Restart\n"
                  "STR_LOAD_WORLD,Loading\nSTR_XBOX_QUESTION_RESTART_MISSION,Start again?\n"
                  "STR_DISP_XBOX_HINT_MISSION_RESTART,Again\nSTR_DISP_CANCEL,Cancel\n");
    // Only the first two islands get a world file, which is what keeps Island2 out of the world
    // list.
    Write("worlds/island0.wrp", "w");
    Write("worlds/island1.wrp", "w");
    // The part of the folder name after the dot is the world, so both missions are listed under
    // Island1 only. The row text comes from briefingName.
    Write("MPMissions/Alpha.Island1/mission.zxm", "briefingName = \"Alpha\";");
    Write("MPMissions/Bravo.Island1/mission.zxm", "briefingName = \"Bravo\";");
    Config &config = Glob().config;
    _previousLevels = config.diffSettings;
    _previousDifficulty = config.difficulty, _previousDefault = config.diffDefault;
    // The names and the settings are two lists that go by the same index, so they are cleared and
    // filled together: Recruit 0, Regular 1, Veteran 2.
    config.diffNames.Clear();
    config.diffSettings.Clear();
    for (const char *name : {"Recruit", "Regular", "Veteran"}) {
      config.diffNames.AddValue(name);
      DifficultySettings level;
      level.name = name;
      config.diffSettings.Add(level);
    }
    // The current level and the default differ, so a test can tell which of the two the lobby
    // took.
    config.difficulty = 0, config.diffDefault = 1;
    _previousWorld = Glob().header.worldName;
    (void)Glob().header.worldName.Assign("island1");
    GExternalRequest = 0;
  }
  void TearDown() override {
    // Releases the lobby while the engine, the levels and the world name it was built with are
    // still in place; only then are the globals restored.
    lobby = Ref<DisplayServer>();
    Config &config = Glob().config;
    config.diffNames.Clear();
    config.diffSettings = _previousLevels;
    // Only the level settings were copied in SetUp, so the list of names is rebuilt from the names
    // stored in them.
    for (int i = 0; i < _previousLevels.Size(); ++i) config.diffNames.AddValue(_previousLevels[i].name.Data());
    config.difficulty = _previousDifficulty, config.diffDefault = _previousDefault;
    Glob().header.worldName = _previousWorld;
    GExternalRequest = 0;
    GEngine = _previousEngine;
    PackedMissionTest::TearDown();
  }
  // Looks the control up anew on each call because Open replaces the lobby; a list pointer kept
  // from before a second Open would belong to the old one.
  CListBoxContainer *List(int32_t idc) const { return dynamic_cast<CListBoxContainer *>(lobby->GetCtrl(idc)); }
  std::vector<std::string> Rows(int32_t idc) const {
    std::vector<std::string> rows;
    const CListBoxContainer *list = List(idc);
    for (int i = 0; list && i < list->GetSize(); ++i) rows.push_back(Str(list->GetText(i)));
    return rows;
  }
  bool Shown(int32_t idc) const {
    auto *control = dynamic_cast<Control *>(lobby->GetCtrl(idc));
    return control && control->IsVisible();
  }
  std::string ProfileText() const { return testsupport::TempDir::Read(user / "alpha.cfg"); }
  std::vector<int32_t> Starts() const {
    const AutoArray<int32_t> &starts = lobby->GetStartRequests();
    return std::vector<int32_t>(starts.Data(), starts.Data() + starts.Size());
  }
  // Opens the lobby; its creation steps are not the manager's calls.
  void Open() {
    // The new lobby is fully built before the assignment lets go of the old one, so for a moment
    // both exist.
    lobby = new DisplayServer();
    network.calls.clear();
  }

  uitest::UiEngine engine;
  LobbyServer network;
  Ref<DisplayServer> lobby;

private:
  Engine *_previousEngine = nullptr;
  AutoArray<DifficultySettings> _previousLevels;
  int32_t _previousDifficulty = 0, _previousDefault = 0;
  MissionNameBuffer _previousWorld;
};

using Texts = std::vector<std::string>;

TEST_F(ServerLobbyTest, ConstructionListsIslandsWithWorldFilesMissionsAndDifficulties) {
  RString icon = FindPicture(RString("\\Pics\\Isle1.PAA"));
  // The texture bank counts loads under the lower-case name, so the looked-up picture path is
  // lowered before it is used as the key.
  icon.Lower();
  Open();
  // The islands keep the order of the config: sorting by text would put First before Zero. The
  // entry notAClass is skipped because it is a value and not a class. Row 1 is then selected,
  // since "island1" matches its data Island1 without case.
  EXPECT_EQ(Rows(101), (Texts{"Zero", "First"})) << "Island2 has no world file";
  EXPECT_EQ(Str(List(101)->GetData(1)), "Island1");
  EXPECT_EQ(List(101)->GetCurSel(), 1) << "the current world, without case";
  EXPECT_EQ(engine.textBank.loads[icon.Data()], 1) << icon.Data();
  EXPECT_EQ(Rows(102), (Texts{"Alpha", "Bravo"}));
  EXPECT_EQ(lobby->GetMissions().Size(), 2);
  EXPECT_EQ(Rows(104), (Texts{"Recruit", "Regular", "Veteran"}));
  EXPECT_FALSE(Shown(103));
  ASSERT_NE(lobby->GetSliderA(), nullptr);
  EXPECT_FALSE(lobby->GetSliderA()->IsVisible());
  EXPECT_FALSE(lobby->GetSliderB()->IsVisible());
  EXPECT_EQ(lobby->GetEditorColor(), PackedColor(0xFFFF00FFu));
  EXPECT_EQ(lobby->GetWizardColor(), PackedColor(0xFF00FFFFu));

  (void)Glob().header.worldName.Assign("Elsewhere");
  Open();
  EXPECT_EQ(List(101)->GetCurSel(), 0) << "row 0 without the current world";
}

// The profile names the level by its text. "Veteran" gives row 2; an unknown name or a missing
// entry falls back to diffDefault, which is 1, Regular. Opening alone already writes the resulting
// name to the profile, without touching its other keys.
TEST_F(ServerLobbyTest, TheDifficultyComesFromTheProfileAndIsWrittenBack) {
  struct Case {
    const char *profile;
    int32_t level;
    const char *written;
  };
  const Case cases[] = {
      {"difficultyMP=\"Veteran\";\r\nother=1;\r\n", 2, "difficultyMP=\"Veteran\""},
      {"difficultyMP=\"Nobody\";\r\nother=1;\r\n", 1, "difficultyMP=\"Regular\""},
      {"other=1;\r\n", 1, "difficultyMP=\"Regular\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.profile);
    (void)user.Write("alpha.cfg", c.profile);
    Open();
    EXPECT_EQ(lobby->GetDifficulty(), c.level);
    EXPECT_EQ(List(104)->GetCurSel(), c.level);
    EXPECT_NE(ProfileText().find(c.written), std::string::npos) << ProfileText();
    EXPECT_NE(ProfileText().find("other"), std::string::npos) << "the other keys stay";
  }
  // True raises the selection event, and that event is what changes the lobby's difficulty and
  // stores the new name.
  List(104)->SetCurSel(0, true);
  EXPECT_EQ(lobby->GetDifficulty(), 0);
  EXPECT_NE(ProfileText().find("difficultyMP=\"Recruit\""), std::string::npos) << ProfileText();

  // Without a profile file the default level still applies, and neither opening nor choosing a
  // level may create the file.
  std::filesystem::remove(user / "alpha.cfg");
  Open();
  EXPECT_EQ(lobby->GetDifficulty(), 1);
  List(104)->SetCurSel(2, true);
  EXPECT_FALSE(std::filesystem::exists(user / "alpha.cfg")) << "no profile, nothing written";
}

TEST_F(ServerLobbyTest, FramesEndWithoutAServerAndReloadOnTheExternalRequest) {
  Open();
  Write("MPMissions/Charlie.Island1/mission.zxm", "briefingName = \"Charlie\";");
  // The request is pending when the server is gone. The frame ends the display with 2 before it
  // looks at the request, so that stays 1 and Charlie, already on disk, does not show up in the
  // list.
  GExternalRequest = 1;
  network.server = false;
  lobby->OnSimulate(nullptr);
  EXPECT_EQ(lobby->GetExitCode(), 2);
  EXPECT_EQ(GExternalRequest, 1) << "nothing else runs";
  EXPECT_EQ(Rows(102), (Texts{"Alpha", "Bravo"}));

  Open();
  network.server = true;
  // Charlie is read by the second Open, but Delta is written after it. Delta can therefore only
  // appear because OnSimulate answers the pending request by reading the missions again, after
  // which it sets the request to 0.
  Write("MPMissions/Delta.Island1/mission.zxm", "briefingName = \"Delta\";");
  lobby->OnSimulate(nullptr);
  EXPECT_EQ(Rows(102), (Texts{"Alpha", "Bravo", "Charlie", "Delta"}));
  EXPECT_EQ(GExternalRequest, 0);
  EXPECT_EQ(lobby->GetExitCode(), -1);
}

// Button 1 files start request 1, button 103 files none, and button 123 files request 123 at once
// as long as no saved game exists. With a save the restart has to be confirmed first.
TEST_F(ServerLobbyTest, ButtonsStartTheMissionAndAskBeforeARestart) {
  Open();
  lobby->OnButtonClicked(1);
  lobby->OnButtonClicked(103);
  lobby->OnButtonClicked(123);
  EXPECT_EQ(Starts(), (std::vector<int32_t>{1, 123})) << "no saved game: no question";
  EXPECT_EQ(lobby->GetMsgBox(), nullptr);

  (void)user.Write("Saved/mpmissions/Alpha.Island1/save.qls", "x");
  // The save was written while the lobby was open, so the buttons have to look again before the
  // restart button knows there is something to lose.
  lobby->UpdateResumeButton(0);
  ASSERT_GE(lobby->GetResumeKind(), 0);
  lobby->OnButtonClicked(123);
  const MsgBox *box = lobby->GetMsgBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->flags, 3);
  EXPECT_EQ(Str(box->text), "Start again?");
  EXPECT_EQ(box->GetIDD(), DisplayServer::IDDRestartQuestion);
  EXPECT_EQ(Str(GetTextContainer(const_cast<MsgBox *>(box)->GetCtrl(1))->GetText()), "Again");
  EXPECT_EQ(Str(GetTextContainer(const_cast<MsgBox *>(box)->GetCtrl(2))->GetText()), "Cancel");
  // The list of requests is unchanged while the question is open. Answer 2 leaves it so, and
  // answer 1 adds the second 123.
  EXPECT_EQ(Starts(), (std::vector<int32_t>{1, 123}));
  uitest::AnswerMsgBox(*lobby, 2);
  EXPECT_EQ(Starts(), (std::vector<int32_t>{1, 123})) << "cancelled";
  lobby->OnButtonClicked(123);
  uitest::AnswerMsgBox(*lobby, 1);
  EXPECT_EQ(Starts(), (std::vector<int32_t>{1, 123, 123})) << "confirmed by the pad key of the first button";
}

// Goes through the ids and exit codes of closed child displays. Ids 26, 128 and 59 set the server
// state back to 1, 70 raises the player limit to the largest int32_t, and 234 touches no server
// state. Exit code 1 turns 26 and 128 into start request 1 and 234 into 123. An id the lobby
// doesn't handle, 300, still has its child released.
TEST_F(ServerLobbyTest, ClosedChildren) {
  struct Case {
    int32_t idd, exitCode;
    Texts calls;
    std::vector<int32_t> starts;
  };
  const Case cases[] = {
      {26, 1, {"SetServerState(1)"}, {1}},
      {26, 2, {"SetServerState(1)"}, {}},
      {128, 1, {"SetServerState(1)"}, {1}},
      {59, 2, {"SetServerState(1)"}, {}},
      {70, 2, {"SetMaxPlayers(2147483647)"}, {}},
      {234, 1, {}, {123}},
      {234, 2, {}, {}},
      {300, 1, {}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.idd) + " " + std::to_string(c.exitCode));
    Open();
    // Echo is added after the lobby was opened, so a third row proves that the list was rebuilt.
    // The folder is removed at the end of the loop to let the next case open with two rows again.
    Write("MPMissions/Echo.Island1/mission.zxm", "briefingName = \"Echo\";");
    lobby->SetChild(new Display());
    lobby->OnChildDestroyed(c.idd, c.exitCode);
    EXPECT_EQ(lobby->GetChild(), nullptr) << "the child is released";
    EXPECT_EQ(network.calls, c.calls);
    EXPECT_EQ(Starts(), c.starts);
    const bool rebuilt = c.idd == 26 || c.idd == 128;
    EXPECT_EQ(Rows(102).size(), rebuilt ? 3u : 2u);
    std::filesystem::remove_all(dir / "game/MPMissions/Echo.Island1");
  }
}

TEST_F(ServerLobbyTest, TheRolesClosingSelectsTheMissionAgainAndADeletionRebuilds) {
  Open();
  (void)user.Write("Saved/mpmissions/Bravo.Island1/save.qls", "x");
  // Selecting without the event leaves the buttons as they were for Alpha. The closing of display
  // 70 must then look at the row selected now, Bravo, and find its save.
  List(102)->SetCurSel(1, false);
  lobby->OnChildDestroyed(70, 2);
  EXPECT_GE(lobby->GetResumeKind(), 0) << "the selected row's save";

  // The row's data names the file.
  Write("Bravo", "the file of the row");
  // Exit code 2 is no confirmation and the file stays. Only 1 deletes the file named by the
  // selected row and rebuilds the list; Bravo's mission folder is removed beforehand, so the
  // rebuilt list holds Alpha alone.
  lobby->OnChildDestroyed(209, 2);
  EXPECT_TRUE(Exists("Bravo"));
  std::filesystem::remove_all(dir / "game/MPMissions/Bravo.Island1");
  lobby->OnChildDestroyed(209, 1);
  EXPECT_FALSE(Exists("Bravo"));
  EXPECT_EQ(Rows(102), Texts{"Alpha"});

  // A row whose data would lead out of the game folder deletes nothing.
  const std::string outside = dir.Write("outside", "kept");
  MPMissionInfo escaping;
  escaping.placement = MPWizardMission;
  escaping.name = "..\\outside";
  escaping.world = "Island1";
  escaping.displayName = LocalizedString("AAA", LocalizedString::PlainText);
  lobby->GetMissions().Add(escaping);
  lobby->FillMissionList("..\\outside");
  // Makes sure the row with the path leading outward is really the selected one; otherwise the
  // deletion below would be about another row and prove nothing.
  ASSERT_EQ(Str(List(102)->GetData(List(102)->GetCurSel())), "..\\outside");
  lobby->OnChildDestroyed(209, 1);
  EXPECT_TRUE(Platform::PathExists(outside));
}

// Three stages: without a display on top nothing is called; with one, the session is created but
// no lobby opens while HasServer stays false; once the creation brings up a server, the lobby
// becomes the child of the top display.
TEST_F(ServerLobbyTest, CreateServerDisplayHostsAndOpensTheLobbyOverTheTopDisplay) {
  World world;
  World *previousWorld = GWorld;
  GWorld = &world;
  CreateServerDisplay();
  EXPECT_TRUE(network.calls.empty()) << "no display on top";

  Ref<Display> top = new Display();
  world.SetOptions(top.GetRef());
  network.server = false;
  network.serverAfterCreate = false;
  CreateServerDisplay();
  EXPECT_EQ(network.calls, (Texts{"Init(,0,0)", "CreateSession(2,,,8,0,0,0,,0)"}));
  EXPECT_EQ(top->GetChild(), nullptr) << "no server";

  network.calls.clear();
  network.serverAfterCreate = true;
  CreateServerDisplay();
  EXPECT_EQ(network.calls.size(), 2u);
  EXPECT_NE(dynamic_cast<DisplayServer *>(top->GetChild()), nullptr);
  // The child and the world's reference to the top display are dropped before the local world goes
  // out of scope, and GWorld gets its former value back so it does not point at a destroyed
  // object.
  top->SetChild(nullptr);
  world.SetOptions(nullptr);
  GWorld = previousWorld;
}

// The mission's "mission.zxf" start as the test answers it.
class ScriptedStart : public MPSessionHooks {
public:
  ScriptedStart() : _previous(SetMPSessionHooks(this)) {}
  ~ScriptedStart() override { SetMPSessionHooks(_previous); }
  // Copying is ruled out because a copy's destructor would put the former hooks back a second
  // time, possibly while this object is still meant to be installed.
  ScriptedStart(const ScriptedStart &) = delete;
  ScriptedStart &operator=(const ScriptedStart &) = delete;
  bool StartScriptedMission() override { return scripted; }
  bool scripted = true;

private:
  MPSessionHooks *_previous;
};

TEST_F(ServerLobbyTest, StartingRoleAssignmentSetsTheServerUpAndOpensTheSetUp) {
  GlobalStrings("STR_LOAD_FAILED,Cannot load %s\nSTR_DISP_CONTINUE,Continue\n");
  ScriptedStart hooks;
  // Each case states the selected record and what must follow: the calls in order, whether the
  // set-up display opens, its list flag and the text of the message box. Placement 2 passes the
  // row's data as the mission name, and placement 7 locks the AI and sets the list flag. A wizard
  // mission without a world stops with a message before any call.
  struct Case {
    const char *name;
    int32_t placement;  // of an added record; -1 the first row as listed
    const char *world;
    bool loaded;
    Texts calls;
    bool setUp, listFlag;
    const char *box;
  } cases[] = {
      {"scripted", -1, "", true,
       {"SetSaveType(-1)", "SetupMission(2,,0,0,,0)", "SetServerState(3)", "SetPlayerLimits(2147483647,0)"}, true,
       false, ""},
      {"user folder", 2, "Island1", true,
       {"SetSaveType(-1)", "SetupMission(2,Mine.Island1,0,0,,0)", "SetServerState(3)",
        "SetPlayerLimits(2147483647,0)"},
       true, false, ""},
      {"locked AI", 7, "Island1", true,
       {"SetSaveType(-1)", "SetupMission(2,,0,0,,1)", "SetServerState(3)", "SetPlayerLimits(2147483647,0)"}, true,
       true, ""},
      {"wizard mission without a world", 3, "", true, {}, false, false, "Cannot load Shown"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    lobby->SetDifficulty(2);
    if (c.placement >= 0) {
      MPMissionInfo record;
      record.placement = c.placement, record.world = c.world;
      record.displayName = LocalizedString(RString("Shown"), LocalizedString::PlainText);
      lobby->GetMissions().Add(record);
      CListBoxContainer *missions = List(102);
      const int row = missions->AddString(RString("Shown"));
      // Links the hand-made row to the record just added, which is the last one. Without this
      // value the row would not lead to the right record.
      missions->SetValue(row, lobby->GetMissions().Size() - 1);
      missions->SetData(row, RString("Mine.Island1"));
      missions->SetCurSel(row, false);
    }
    hooks.scripted = c.loaded;
    lobby->StartRoleAssignment(0);
    EXPECT_EQ(network.calls, c.calls);
    auto *setUp = dynamic_cast<DisplayMultiplayerSetup *>(lobby->GetChild());
    EXPECT_EQ(setUp != nullptr, c.setUp);
    if (setUp) {
      EXPECT_EQ(setUp->GetListFlag(), c.listFlag);
      // The level set on the lobby becomes the global one when the set-up opens; SetUp had left
      // the global level at 0.
      EXPECT_EQ(Glob().config.difficulty, 2);
    }
    const MsgBox *box = lobby->GetMsgBox();
    EXPECT_EQ(box ? Str(box->text) : std::string(), c.box);
    if (box) {
      EXPECT_EQ(Str(GetTextContainer(const_cast<MsgBox *>(box)->GetCtrl(1))->GetText()), "Continue");
      EXPECT_EQ(box->flags, 1);
      EXPECT_EQ(box->GetCtrl(1)->GetShortcuts()[0], 0x50000);
    }
  }
}

TEST_F(ServerLobbyTest, StartingRoleAssignmentStopsWithoutAMissionOrAtAStaleRow) {
  ScriptedStart hooks;
  Open();
  CListBoxContainer *missions = List(102);
  // A row left from before the records were read again.
  missions->SetValue(0, lobby->GetMissions().Size() + 3);
  // The row's value now lies past the last record. StartRoleAssignment has to notice this before
  // it indexes the records, so neither a network call nor a child display may follow.
  missions->SetCurSel(0, false);
  lobby->StartRoleAssignment(1);
  EXPECT_TRUE(network.calls.empty());
  EXPECT_EQ(lobby->GetChild(), nullptr);

  Open();
  // The mission row is fine this time, but without a chosen world SelectMission fails, and role
  // assignment stops there.
  List(101)->SetCurSel(-1, false);
  lobby->StartRoleAssignment(1);
  EXPECT_TRUE(network.calls.empty()) << "the mission could not be made current";
  EXPECT_EQ(lobby->GetChild(), nullptr);
}

TEST_F(ServerLobbyTest, StartingRoleAssignmentContinuesTheSaveOnlyWhenConfirmed) {
  ScriptedStart hooks;
  (void)user.Write("Saved/mpmissions/Alpha.Island1/save.qls", "x");
  for (int32_t confirmed : {1, 0}) {
    Open();
    lobby->UpdateResumeButton(0);
    const int32_t kind = lobby->GetResumeKind();
    ASSERT_GE(kind, 0);
    lobby->StartRoleAssignment(confirmed);
    ASSERT_FALSE(network.calls.empty());
    // The kind of save found is passed on only when the argument is 1. With 0 the same save
    // exists, yet -1 is sent and the mission starts from the beginning.
    EXPECT_EQ(network.calls[0], "SetSaveType(" + std::to_string(confirmed == 1 ? kind : -1) + ")") << confirmed;
  }
}

} // namespace packedtest
