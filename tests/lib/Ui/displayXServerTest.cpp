// The game-pad host lobby: its construction, the mission list of the chosen
// game type, the player sliders, its events and buttons, making the chosen
// mission current by placement and starting the server; the role
// assignment display with all AI and assign all, and the occupant's
// chooser; the double click of the host's mission list.
#include "lib/Ui/displayXServer.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "lib/Ui/displayServer.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/sliders.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/Ui/xMultiplayerSetup.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Ui/packedMissionsFixture.hpp"
#include "tests/lib/Ui/sessionDisplaysFixture.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"
#include "tests/lib/Ui/userFolderFixture.hpp"
#include "tests/lib/Ui/xSessionFixture.hpp"

namespace packedtest {
namespace {

using missionrestest::Str;

// Expected assignments are triples of role index, player and flags. {1, Nobody, WithAI} leaves
// role 1 without a player but open to the AI.
constexpr int32_t Nobody = PlayerRole::AIPlayer, WithAI = PlayerRole::PRFEnabledAI;
using Assignment = uitest::RolesNetwork::Assignment;
using Assignments = std::vector<Assignment>;
using Log = std::vector<std::string>;

// One attribute set serves the texts, buttons, sliders and list boxes, so only the name, idc and
// type vary.
std::string Ctrl(const char *name, int idc, int type) {
  return std::string("class ") + name + " { idc = " + std::to_string(idc) + "; type = " + std::to_string(type) +
         "; style = 0; x = 0; y = 0; w = 0.3; h = 0.3; font = \"f\"; sizeEx = 0.03; rowHeight = 0.03;"
         " text = \"\"; color[] = {1, 1, 1, 1}; };";
}

// The game type "intro" is lower case while the missions say "Intro", so the tests rely on a match
// without case. Desert has no description, which makes the lobby fall back to the world's name.
std::string Resource() {
  std::string server;
  for (int idc : {101, 110, 111, 112, 113, 114, 115}) server += Ctrl(("T" + std::to_string(idc)).c_str(), idc, 0);
  for (int idc : {102, 104, 106}) server += Ctrl(("L" + std::to_string(idc)).c_str(), idc, 5);
  for (int idc : {108, 109}) server += Ctrl(("S" + std::to_string(idc)).c_str(), idc, 3);
  for (int idc : {1, 2, 120, 121, 122}) server += Ctrl(("B" + std::to_string(idc)).c_str(), idc, 1);
  return "class CfgWorlds { class Intro { description = \"Intro Isle\"; }; class Desert {}; };\n"
         "class CfgMPGameTypes { class intro { name = \"Intro Games\"; }; class Desert { name = \"Desert Games\"; };"
         " };\n"
         "class RscDisplayServer { idd = 8; colorSlider[] = {1, 0, 0, 1}; colorSliderActive[] = {0, 1, 0, 1};"
         " class controls { " +
         server +
         " }; };\n"
         "class DisplayMultiplayerServerAdvanced { idd = 111; class controls { " +
         Ctrl("Choose", 1, 1) + Ctrl("Roles", 101, 5) + Ctrl("AllAI", 102, 1) + Ctrl("AssignAll", 103, 1) +
         " }; };\n"
         "class DisplayMultiplayerServerAdvancedSelect { idd = 112; class controls { " +
         Ctrl("Players", 101, 5) + " }; };\n" + uitest::SessionMsgBoxClass;
}

// Each row is a key and its text. The texts are short and distinct, so an expected string shows
// which key was used; %s takes the mission's name and %d the player count.
const char *const KeyRows =
    "STR_XBOX_WIZARD_MY_MISSIONS,Mine\nSTR_CORRUPTED_MISSION,Broken: %s\nSTR_DISP_XBOX_HINT_MP_HOST,Host\n"
    "STR_LOAD_FAILED,Failed: %s\nSTR_DISP_CONTINUE,Continue\nSTR_DISP_XBOX_MP_PLAYER_COUNT,Only %d\n"
    "STR_DISP_XBOX_HINT_YES,Yes\nSTR_DISP_XBOX_HINT_NO,No\nSTR_MSG_CONFIRM_TERMINATE_SESSION,End?\n"
    "STR_WEST,West\nSTR_EAST,East\nSTR_PLAYER_NONE,Nobody\nSTR_PLAYER_AI,AI\nSTR_XBOX_ENABLE_ALL_AI,All AI on\n"
    "STR_XBOX_DISABLE_ALL_AI,All AI off\nSTR_XBOX_ASSIGN_ALL,Assign all\nSTR_XBOX_ALL_ASSIGNED,All assigned\n";

// The name serves both as the stored name and as the shown one. The defaults describe a mission
// for 1 to 8 players in steps of 2.
MissionEntry Entry(const char *type, const char *name, const char *world, int32_t placement = 1, int32_t min = 1,
                   int32_t max = 8, int32_t step = 2) {
  MissionEntry entry;
  entry.placement = placement, entry.gameType = type, entry.name = name, entry.world = world;
  entry.displayName = LocalizedString(RString(name), LocalizedString::PlainText);
  entry.minPlayers = min, entry.maxPlayers = max, entry.playerCountMultipleOf = step;
  return entry;
}

// The lobby whose mission template loads as the test says.
class TestXServer : public DisplayXServer {
public:
  bool loads = true;

protected:
  bool LoadMissionTemplate() override { return loads; }
};

class DisplayXServerTest : public PackedMissionTest {
protected:
  // The engine, resource and strings are set before the display is made, because its constructor
  // already fills lists and reads colours from them. The host is player 2 and comes first in the
  // player list.
  void SetUp() override {
    PackedMissionTest::SetUp();
    _previousEngine = GEngine;
    uitest::UseWholeScreen(engine);
    GEngine = &engine;
    UseGlobal(Resource());
    GlobalStrings(KeyRows);
    network.AddPlayer(2, "Host");
    display = std::make_unique<TestXServer>();
  }
  // The display goes while its engine is still current. The difficulty is global and changed by
  // applying a mission, so it is put back to 0 for the next test.
  void TearDown() override {
    display.reset();
    Glob().config.difficulty = Glob().config.diffDefault = 0;
    GEngine = _previousEngine;
    PackedMissionTest::TearDown();
  }
  // The cast gives null for a missing control or one of another kind. Rows checks for that; tests
  // that use the result directly rely on the resource.
  CListBoxContainer *List(int32_t idc) const { return dynamic_cast<CListBoxContainer *>(display->GetCtrl(idc)); }
  CSliderContainer *Slider(int32_t idc) const { return GetSliderContainer(display->GetCtrl(idc)); }
  // "<missing>" keeps an absent control apart from one whose text is empty.
  std::string Text(int32_t idc) const {
    const ITextContainer *text = GetTextContainer(display->GetCtrl(idc));
    return text ? Str(text->GetText()) : "<missing>";
  }
  // Each row reads text=value:data. For missions the value is the index into the entries, not the
  // row, so "e=2:e" can stand in row 1.
  std::vector<std::string> Rows(int32_t idc) const {
    std::vector<std::string> rows;
    const CListBoxContainer *list = List(idc);
    for (int i = 0; list && i < list->GetSize(); ++i)
      rows.push_back(Str(list->GetText(i)) + "=" + std::to_string(list->GetValue(i)) + ":" + Str(list->GetData(i)));
    return rows;
  }
  // The new entries replace the old ones and the lists and sliders follow at once, so values such
  // as network.maxPlayers must be set before this call.
  void Entries(std::initializer_list<MissionEntry> entries) {
    AutoArray<MissionEntry> list;
    for (const MissionEntry &entry : entries) list.Add(entry);
    display->SetMissionEntries(list);
  }
  // The box closes with the exit code, as its button would close it.
  void Answer(int32_t idd, int32_t exitCode) {
    // The box is removed before the handler runs, so a new box opened by the handler would
    // survive.
    display->DestroyMsgBox();
    display->OnChildDestroyed(idd, exitCode);
  }
  // The row is given both as the list's selection and as the event's argument, so the handler
  // finds the same row whichever it reads.
  void ChooseType(int row) {
    List(106)->SetCurSel(row, false);
    display->OnLBSelChanged(display->GetCtrl(106), row);
  }
  // Empty when no box is open.
  std::string BoxText() const {
    const ControlsContainer *box = display->GetMsgBox();
    const ITextContainer *text = box ? GetTextContainer(box->GetCtrl(101)) : nullptr;
    return text ? Str(text->GetText()) : "";
  }

  // The engine, frame and network are declared before the display, so they are destroyed after it.
  uitest::UiEngine engine;
  uitest::XSessionFrame frame;
  uitest::XSessionNetwork network;
  std::unique_ptr<TestXServer> display;

private:
  Engine *_previousEngine = nullptr;
};

// "Mine" comes first and carries no data, then the game types in the order of the config. The
// selection starts on row 1, the first game type. Without a mission both sliders run from 0 to 1
// and stand at 0.
TEST_F(DisplayXServerTest, ConstructionListsTheGameTypesAndSetsTheSlidersUp) {
  EXPECT_EQ(Rows(106), (std::vector<std::string>{"Mine=0:", "Intro Games=0:intro", "Desert Games=0:Desert"}));
  EXPECT_EQ(List(106)->GetCurSel(), 1);
  for (int32_t idc : {108, 109}) {
    EXPECT_EQ(Slider(idc)->GetMinimum(), 0) << idc;
    EXPECT_EQ(Slider(idc)->GetMaximum(), 1) << idc;
    EXPECT_EQ(Slider(idc)->GetThumbPos(), 0) << idc;
  }
  EXPECT_EQ(display->GetColorSlider(), PackedColor(0xFFFF0000u));
  for (int32_t idc : {108, 109, 112, 113, 114, 115}) EXPECT_TRUE(display->GetCtrl(idc)->IsVisible()) << idc;
  // The flag is read at construction, so a second display is needed to see the sliders and their
  // texts hidden.
  network.sessionLayer = true;
  display = std::make_unique<TestXServer>();
  for (int32_t idc : {108, 109, 112, 113, 114, 115}) EXPECT_FALSE(display->GetCtrl(idc)->IsVisible()) << idc;
  EXPECT_TRUE(display->GetCtrl(110)->IsVisible());
}

// The selected type is "intro". Mission b is left out because its world is not in CfgWorlds, d
// because of its type. Mission c has an empty world and is listed as broken instead of dropped,
// with value 2, its index among the entries.
TEST_F(DisplayXServerTest, FillMissionListShowsTheTypesMissionsWhoseWorldExists) {
  Entries({Entry("Intro", "a", "Intro"), Entry("Intro", "b", "Nowhere"), Entry("Intro", "c", ""),
           Entry("Desert", "d", "Desert")});
  EXPECT_EQ(Rows(102), (std::vector<std::string>{"a=0:a", "Broken: c=2:c"}));
  EXPECT_EQ(List(102)->GetCurSel(), 0);
  EXPECT_TRUE(display->GetCtrl(1)->IsEnabled());
  EXPECT_EQ(Text(1), "Host");
  for (int32_t idc : {120, 121, 122}) EXPECT_FALSE(display->GetCtrl(idc)->IsEnabled()) << idc;

  // With no row left, the start button must be disabled.
  Entries({Entry("Intro", "b", "Nowhere"), Entry("Intro", "e", "Elsewhere")});
  EXPECT_TRUE(Rows(102).empty());
  EXPECT_FALSE(display->GetCtrl(1)->IsEnabled());
}

// The upper end is the lower of the server's and the mission's maximum, and the proposal is a
// multiple of the step below it. With a limit of 10, step 4 gives 8 and step 3 gives 9. Step 0
// gives the limit itself, 8. With a server limit of 1, step 2 does not fit and the proposal is 1.
// The lower end stays 1 even where the mission's minimum is 7.
TEST_F(DisplayXServerTest, PlayerSlidersProposeAMultipleOfTheStepWithinBothLimits) {
  struct Case {
    int32_t server, min, max, step;
    float low, high, proposal;
  } cases[] = {
      {12, 2, 10, 4, 1, 10, 8},
      {32, 1, 8, 0, 1, 8, 8},
      {1, 1, 4, 2, 1, 1, 1},  // one step would exceed the server's maximum
      {12, 7, 10, 3, 1, 10, 9},
  };
  for (const Case &c : cases) {
    network.maxPlayers = c.server;
    Entries({Entry("Intro", "a", "Intro", 1, c.min, c.max, c.step)});
    EXPECT_EQ(Slider(109)->GetMinimum(), c.low) << c.server << " " << c.max << " " << c.step;
    EXPECT_EQ(Slider(109)->GetMaximum(), c.high);
    EXPECT_EQ(Slider(109)->GetThumbPos(), c.proposal);
    EXPECT_EQ(display->GetSuggestedPlayers(), int32_t(c.proposal));
    // The upper end of slider 108 follows the position of slider 109, not the range of 109.
    EXPECT_EQ(Slider(108)->GetMaximum(), c.proposal);
  }
  EXPECT_EQ(Text(101), "Intro Isle");
  EXPECT_EQ(Text(110), "7");
  EXPECT_EQ(Text(111), "10") << "the mission's maximum, below the server's";

  // Moving 109 to 5.2 caps 108 at 5, and the position 3.4 of 108 is brought to 3. The event is
  // sent by hand after the thumb is set.
  Slider(108)->SetThumbPos(3.4f);
  Slider(109)->SetThumbPos(5.2f);
  display->OnSliderPosChanged(display->GetCtrl(109), 5.2f);
  EXPECT_EQ(Slider(108)->GetMaximum(), 5);
  EXPECT_EQ(Slider(108)->GetThumbPos(), 3) << "its whole-number position";

  // The chosen type is still "intro", so this Desert mission is not shown and the ranges and texts
  // must be emptied, not left from the last mission.
  Entries({Entry("Desert", "d", "Desert", 1, 2, 4, 2)});
  EXPECT_EQ(Slider(109)->GetMaximum(), 0) << "no mission of the type";
  EXPECT_EQ(Slider(109)->GetThumbPos(), 0);
  EXPECT_EQ(Slider(108)->GetMaximum(), 0);
  for (int32_t idc : {101, 110, 111}) EXPECT_EQ(Text(idc), "") << idc;
  ChooseType(2);
  EXPECT_EQ(Text(101), "Desert") << "a world without a description shows its name";
}

// Choosing a row moves the focus on from the types (106) to the missions (102) to the difficulties
// (104). The sliders and texts follow the mission at the same time.
TEST_F(DisplayXServerTest, EventsFillMoveTheFocusAndShowTheHighlightedMission) {
  Entries({Entry("Intro", "a", "Intro"), Entry("Desert", "d", "Desert"), Entry("Desert", "e", "Intro", 1, 3, 6)});
  ChooseType(2);
  EXPECT_EQ(Rows(102), (std::vector<std::string>{"d=1:d", "e=2:e"}));
  EXPECT_EQ(display->GetFocused(), display->GetCtrl(102));
  List(102)->SetCurSel(1, false);
  display->OnLBSelChanged(display->GetCtrl(102), 1);
  EXPECT_EQ(display->GetFocused(), display->GetCtrl(104));
  EXPECT_EQ(Slider(109)->GetMaximum(), 6);
  // Moving the highlight alone already updates the texts: row 0 is d in Desert, while the chosen e
  // is in Intro.
  display->OnLBListSelChanged(102, 0);
  EXPECT_EQ(Text(101), "Desert");
  // Choosing the row that was already selected must move the focus too, or the player could not go
  // on with the default.
  display->OnLBSelUnchanged(106, 0);
  EXPECT_EQ(display->GetFocused(), display->GetCtrl(102));
  display->OnLBSelUnchanged(102, 0);
  EXPECT_EQ(display->GetFocused(), display->GetCtrl(104));

  display->OnSimulate(nullptr);
  EXPECT_EQ(display->GetExitCode(), -1);
  network.host = false;
  display->OnSimulate(nullptr);
  EXPECT_EQ(display->GetExitCode(), 2) << "a client's lobby ends";
}

// Placement 0 runs as __cur_mp and tells the network the file and world. Placements 1 and 2 keep
// their own name and differ in the campaign call, game or user. The unknown placement 7 makes no
// calls and logs one error, yet the method still returns true.
TEST_F(DisplayXServerTest, ApplySelectedMissionByPlacement) {
  struct Case {
    int32_t placement;
    const char *file;
    Log calls, network;
  } cases[] = {
      {0, "pk", {"SetCampaign(game,,reset)", "SetMission(Desert,__cur_mp,mpmissions\\,,,reset)"}, {"mission pk Desert"}},
      {1, "fold", {"SetCampaign(game,,reset)", "SetMission(Desert,fold,mpmissions\\,,,reset)"}, {"mission  "}},
      {2, "mine", {"SetCampaign(user,,reset)", "SetMission(Desert,mine,mpmissions\\,,,reset)"}, {"mission  "}},
      {7, "odd", {}, {}},
  };
  for (const Case &c : cases) {
    Entries({Entry("Desert", c.file, "Desert", c.placement)});
    ChooseType(2);
    List(104)->AddString(RString("Veteran"));
    // The difficulty is taken from the event's row, 3, as the list's own selection is not set
    // here.
    display->OnLBSelChanged(display->GetCtrl(104), 3);
    // Filling and choosing may log as well, so the logs are emptied just before the call under
    // test.
    log.calls.clear(), network.log.clear(), frame.errors.clear();
    // A leftover campaign name must be cleared for each placement, the unknown one included.
    CurrentCampaignProgress().campaign = RString("Old");
    EXPECT_TRUE(display->ApplySelectedMission()) << c.placement;
    EXPECT_EQ(log.calls, c.calls) << c.placement;
    EXPECT_EQ(network.log, c.network) << c.placement;
    EXPECT_EQ(Glob().config.difficulty, 3) << "the chosen difficulty is current";
    EXPECT_EQ(Str(CurrentCampaignProgress().campaign), "");
    if (c.placement == 0) EXPECT_EQ(Str(MissionSession().GetMissionSaveName()), "pk");
    EXPECT_EQ(frame.errors.size(), c.placement == 7 ? 1u : 0u);
    if (c.placement == 7) EXPECT_NE(frame.errors[0].find("Unknown mission placement"), std::string::npos);
  }
  // False is returned only when there is no mission to apply, and then nothing may have been
  // touched.
  Entries({});
  log.calls.clear();
  EXPECT_FALSE(display->ApplySelectedMission()) << "no mission";
  EXPECT_TRUE(log.calls.empty());
}

// For placement 6 the entry's name is the full path of the bank. It is mounted under the fixed
// __cur_mp prefix with the world in lower case.
TEST_F(DisplayXServerTest, ABankGivenByItsPathIsMountedAsTheCurrentMission) {
  Bank("dl/m.Desert", {{"mission.zxm", Binary("class Mission {};")}});
  network.host = true;
  Entries({Entry("Desert", (dir / "game/dl/m.Desert").c_str(), "Desert", 6)});
  ChooseType(2);
  // Applying twice shows the replacement: the second round must drop the first mount, or two banks
  // would share the prefix and the count would be 2.
  for (int round = 0; round < 2; ++round) EXPECT_TRUE(display->ApplySelectedMission());
  int mounted = 0;
  for (const QFBank &bank : GFileBanks)
    if (Str(bank.GetPrefix()).rfind("mpmissions\\__cur_mp.", 0) == 0) ++mounted;
  EXPECT_EQ(mounted, 1) << "the previous current mission's bank went";
  EXPECT_NE(BankWithPrefix("mpmissions\\__cur_mp.desert\\"), nullptr);
  EXPECT_EQ(Str(network.GetMissionFile()), dir / "game/dl/m.Desert");
  EXPECT_EQ(log.calls.back(), "SetMission(Desert,__cur_mp,mpmissions\\,,,reset)");
}

// The box has IDD -1, unlike the questions 243 and 228, whose answers the lobby acts on. Its
// cancel control exists but is hidden.
TEST_F(DisplayXServerTest, ShowLoadFailedOffersOneContinueButton) {
  Entries({Entry("Intro", "a", "Intro")});
  display->ShowLoadFailed(0);
  ASSERT_NE(display->GetMsgBox(), nullptr);
  EXPECT_EQ(display->GetMsgBox()->GetIDD(), -1);
  EXPECT_EQ(BoxText(), "Failed: a");
  EXPECT_EQ(Str(GetTextContainer(display->GetMsgBox()->GetCtrl(1))->GetText()), "Continue");
  IControl *button = display->GetMsgBox()->GetCtrl(1);
  ASSERT_EQ(button->GetShortcuts().Size(), 1);
  EXPECT_EQ(button->GetShortcuts()[0], MsgBoxButton::PadKeyA);
  EXPECT_FALSE(display->GetMsgBox()->GetCtrl(2)->IsVisible()) << "OK only";
}

// The maximum is 10 and the step 4, so 8 is proposed. A count of 6 starts at once, while 10 asks
// first.
TEST_F(DisplayXServerTest, StartAsksAboveTheProposedCountAndStartsTheServer) {
  network.maxPlayers = 12;
  Entries({Entry("Intro", "a", "Intro", 1, 2, 10, 4)});
  ASSERT_EQ(display->GetSuggestedPlayers(), 8);
  Slider(109)->SetThumbPos(6);
  // The range of 108 is set by hand because no slider event is sent for 109 here. The two
  // positions come back as "limits 6 2".
  Slider(108)->SetRange(0, 6), Slider(108)->SetThumbPos(2);
  network.log.clear();
  display->OnButtonClicked(1);
  // The order matters: the mission is made current before the setup is sent, and the limits follow
  // once the server has been started.
  EXPECT_EQ(network.log, (Log{"mission  ", "setup 0  1 0  0", "server 3", "limits 6 2"}));
  EXPECT_NE(dynamic_cast<DisplayXMultiplayerSetup *>(display->GetChild()), nullptr);

  // The setup display from the first start is dropped, so the second press begins from the lobby
  // again.
  display->SetChild(nullptr);
  Slider(109)->SetThumbPos(10);
  network.log.clear();
  display->OnButtonClicked(1);
  // The mission is already current when the question appears, but no setup is sent and no server
  // started until exit code 1 comes back.
  EXPECT_EQ(network.log, (Log{"mission  "}));
  ASSERT_NE(display->GetMsgBox(), nullptr);
  EXPECT_EQ(display->GetMsgBox()->GetIDD(), 243);
  EXPECT_EQ(BoxText(), "Only 8");
  Answer(243, 1);
  EXPECT_EQ(network.log, (Log{"mission  ", "setup 0  1 0  0", "server 3", "limits 10 2"}));

  display->SetChild(nullptr);
  // The count was last set to 10, above the proposal of 8, yet the failure box appears, so loading
  // is tried before the count is questioned.
  display->loads = false;
  network.log.clear();
  display->OnButtonClicked(1);
  EXPECT_EQ(BoxText(), "Failed: a") << "a mission that does not load starts nothing";
  EXPECT_EQ(network.log, (Log{"mission  "}));
}

// A second player makes button 2 ask through box 228, and the lobby closes only after the answer
// 1. With the host alone it closes at once.
TEST_F(DisplayXServerTest, LeavingAsksWhileOthersAreConnectedAndChildrenClose) {
  network.AddPlayer(3, "Ann");
  display->OnButtonClicked(2);
  ASSERT_NE(display->GetMsgBox(), nullptr);
  EXPECT_EQ(display->GetMsgBox()->GetIDD(), 228);
  EXPECT_EQ(BoxText(), "End?");
  Answer(228, 1);
  EXPECT_EQ(display->GetExitCode(), 2);

  // The first display already has its exit code, so a new one is needed to test leaving without a
  // question.
  display = std::make_unique<TestXServer>();
  network.players.Resize(1);
  display->OnButtonClicked(2);
  EXPECT_EQ(display->GetMsgBox(), nullptr);
  EXPECT_EQ(display->GetExitCode(), 2);

  network.log.clear();
  // When child 70 closes, the player limit is raised to 2147483647, the largest 32-bit value.
  display->OnChildDestroyed(70, 1);
  EXPECT_EQ(network.log, (Log{"limit 2147483647"}));
}

// The names are global and their index is the difficulty, so "Veteran" gives 1. An unknown name
// and a missing key both give 0.
TEST_F(DisplayXServerTest, TheDifficultyComesFromTheProfileAndIsStoredOnStart) {
  Config &config = Glob().config;
  for (const char *name : {"Recruit", "Veteran"}) {
    config.diffNames.AddValue(name);
    DifficultySettings level;
    level.name = name;
    config.diffSettings.Add(level);
  }
  // The display from SetUp was made before the names and the profile existed, so it is dropped and
  // one is made per case after the file is written.
  display.reset();
  {
    uitest::UserFolderScope user(dir / "docs", "Alpha");
    struct Case {
      const char *profile;
      int32_t difficulty;
    } cases[] = {{"difficultyMP = \"Veteran\";", 1}, {"difficultyMP = \"Nope\";", 0}, {"other = 1;", 0}};
    for (const Case &c : cases) {
      (void)user.Write("Alpha.cfg", c.profile);
      display = std::make_unique<TestXServer>();
      EXPECT_EQ(display->GetDifficulty(), c.difficulty) << c.profile;
      EXPECT_EQ(List(104)->GetCurSel(), c.difficulty) << c.profile;
    }
    Entries({Entry("Intro", "a", "Intro")});
    // The last case left "other = 1;" in the profile, so starting must add the difficulty and keep
    // that key.
    List(104)->SetCurSel(1, false);
    display->OnLBSelChanged(display->GetCtrl(104), 1);
    display->OnButtonClicked(1);
    std::ifstream in(user.Folder() + "/Alpha.cfg");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("difficultyMP=\"Veteran\""), std::string::npos) << text;
    EXPECT_NE(text.find("other=1"), std::string::npos) << "the other keys stay";
    // The display goes before the user folder's scope ends, as it was made within it.
    display.reset();
  }
  // Later tests share these tables, so the two names must not stay behind.
  config.diffNames.Clear();
  config.diffSettings.Clear();
}

// The host's mission list passes a double click on to the restart button.
class ClickedServer : public DisplayServer {
public:
  // Recording the idc instead of acting on it lets the test see which button a double click stands
  // for.
  void OnButtonClicked(int32_t idc) override { clicked.push_back(idc); }
  std::vector<int32_t> clicked;
};

// A double click on list 102 acts as button 123; one on list 101 must do nothing, so a single
// entry is expected.
TEST_F(DisplayXServerTest, ADoubleClickOnTheHostsMissionListActsAsRestart) {
  ClickedServer server;
  server.OnLBDblClick(102, 0);
  server.OnLBDblClick(101, 0);
  EXPECT_EQ(server.clicked, (std::vector<int32_t>{123}));
}

// ---- role assignment ----

class XServerAdvancedTest : public DisplayXServerTest {
protected:
  // Each row reads text=value, where the value is the role's index in the display and the player's
  // id or a special choice in the chooser.
  std::vector<std::string> RoleRows(const ControlsContainer &d) const {
    std::vector<std::string> rows;
    const auto *list = dynamic_cast<const CListBoxContainer *>(d.GetCtrl(101));
    for (int i = 0; list && i < list->GetSize(); ++i)
      rows.push_back(Str(list->GetText(i)) + "=" + std::to_string(list->GetValue(i)));
    return rows;
  }
  static std::string CtrlText(const ControlsContainer &d, int32_t idc) {
    const ITextContainer *text = GetTextContainer(d.GetCtrl(idc));
    return text ? Str(text->GetText()) : "<missing>";
  }
};

// Side 1 shows as West and 0 as East. The flags of role 2 are cleared so that no role starts with
// AI and the button offers to turn it on. Pressing it keeps each role's player and changes just
// the flag.
TEST_F(XServerAdvancedTest, RowsAllAIAndTheirRenewal) {
  network.AddPlayer(3, "Ann");
  network.Role(1, "", 3);
  network.Role(1, "");
  network.Role(0, "", Nobody, WithAI);
  network.roles[2]->flags = 0;
  Ref<DisplayXServerAdvanced> advanced = new DisplayXServerAdvanced();
  EXPECT_EQ(RoleRows(*advanced), (std::vector<std::string>{"West:  (Ann)=0", "West:  (Nobody)=1", "East:  (Nobody)=2"}));
  EXPECT_FALSE(advanced->GetCtrl(102)->IsEnabled()) << "not before the first frame";
  advanced->OnSimulate(nullptr);
  EXPECT_TRUE(advanced->GetCtrl(102)->IsEnabled());
  EXPECT_EQ(CtrlText(*advanced, 102), "All AI on");
  advanced->OnButtonClicked(102);
  EXPECT_EQ(network.assignments, (Assignments{{0, 3, WithAI}, {1, Nobody, WithAI}, {2, Nobody, WithAI}}));

  // The network only records the assignments here, so the flag is set by hand. One role with AI is
  // enough to turn the button to "All AI off".
  network.roles[1]->flags = WithAI;
  advanced->OnSimulate(nullptr);
  EXPECT_EQ(RoleRows(*advanced)[1], "West:  (AI)=1") << "renewed every frame";
  EXPECT_EQ(CtrlText(*advanced, 102), "All AI off");
  network.assignments.clear();
  advanced->OnButtonClicked(102);
  EXPECT_EQ(network.assignments, (Assignments{{0, 3, 0}, {1, Nobody, 0}, {2, Nobody, 0}}));

  network.header.disabledAI = true;
  network.assignments.clear();
  advanced->OnButtonClicked(102);
  EXPECT_TRUE(network.assignments.empty()) << "the mission allows no AI";
}

// Player 5 already holds an East role. The host, 2, goes West, which has none; at one each the tie
// goes to East for player 3; then West has fewer again and gets player 4. Each pick takes the
// first free role of its side, and role 4 of side 9 is left out.
TEST_F(XServerAdvancedTest, AssignAllFillsTheSideWithFewestTakenRolesFirst) {
  for (int32_t player : {3, 4, 5}) network.AddPlayer(player, "P");
  network.Role(0, "", 5);
  network.Role(0, "");
  network.Role(1, "");
  network.Role(1, "");
  network.Role(9, "");
  // Each assignment takes effect at once, so the next pick counts it. Without this the side totals
  // would never change.
  network.applyAssignments = true;
  Ref<DisplayXServerAdvanced> advanced = new DisplayXServerAdvanced();
  EXPECT_EQ(CtrlText(*advanced, 103), "Assign all");
  advanced->OnButtonClicked(103);
  EXPECT_EQ(network.assignments, (Assignments{{2, 2, 0}, {1, 3, 0}, {3, 4, 0}})) << "West, East, West";
  advanced->UpdateButtons();
  EXPECT_EQ(CtrlText(*advanced, 103), "All assigned");
  EXPECT_TRUE(advanced->GetCtrl(103)->IsEnabled());

  // A client sees the button disabled, and a click sent directly must still assign nothing.
  network.host = false;
  network.assignments.clear();
  advanced->UpdateButtons();
  EXPECT_FALSE(advanced->GetCtrl(103)->IsEnabled());
  EXPECT_EQ(CtrlText(*advanced, 103), "Assign all");
  advanced->OnButtonClicked(103);
  EXPECT_TRUE(network.assignments.empty());
}

// The first row is the occupant if he is still connected, then Nobody, then AI if the mission
// allows it. Player 7 of role 2 has left, so Nobody is selected. Role 1 selects AI, or falls back
// to Nobody when AI is disabled.
TEST_F(XServerAdvancedTest, TheChooserStartsOnTheOccupantAndItsChoiceIsAssigned) {
  network.AddPlayer(3, "Ann");
  network.AddPlayer(4, "Bob");
  network.Role(1, "", 3);
  network.Role(1, "", Nobody, WithAI);
  network.Role(0, "", 7);  // a player who left
  network.Role(0, "", 4);
  struct Case {
    int32_t role;
    bool disabledAI;
    std::vector<std::string> rows;
    int selected;
  } cases[] = {
      {0, false, {"Ann=3", "Nobody=0", "AI=1"}, 0},
      {1, false, {"Nobody=0", "AI=1"}, 1},
      {2, false, {"Nobody=0", "AI=1"}, 0},
      {1, true, {"Nobody=0"}, 0},
  };
  // Players without a role end the list, so freeing role 3 puts Bob there after the host.
  network.roles[3]->player = Nobody;  // Bob waits for a role
  for (Case &c : cases) {
    c.rows.push_back("Host=2");
    c.rows.push_back("Bob=4");
    network.header.disabledAI = c.disabledAI;
    Ref<DisplayXSelectPlayer> chooser = new DisplayXSelectPlayer(c.role);
    EXPECT_EQ(RoleRows(*chooser), c.rows) << c.role;
    const auto *list = dynamic_cast<const CListBoxContainer *>(chooser->GetCtrl(101));
    EXPECT_EQ(list->GetCurSel(), c.selected) << c.role;
  }

  network.header.disabledAI = false;
  struct Choice {
    // The chooser for role 0 lists Ann, Nobody, AI, Host and Bob, so rows 1, 2 and 4 are Nobody,
    // AI and Bob. Assignments are not applied here, so Ann stays the occupant and the rows hold
    // for every choice.
    int row;
    Assignment assignment;
  } choices[] = {{1, {0, Nobody, 0}}, {2, {0, Nobody, WithAI}}, {4, {0, 4, 0}}};
  Ref<DisplayXServerAdvanced> advanced = new DisplayXServerAdvanced();
  for (const Choice &choice : choices) {
    auto *chooser = new DisplayXSelectPlayer(0);
    dynamic_cast<CListBoxContainer *>(chooser->GetCtrl(101))->SetCurSel(choice.row, false);
    // The chooser must be the child when the close event comes, since its selected row decides the
    // assignment. The handler then drops it, so the pointer is not used again.
    advanced->SetChild(chooser);
    network.assignments.clear();
    advanced->OnChildDestroyed(112, 1);
    EXPECT_EQ(network.assignments, (Assignments{choice.assignment})) << choice.row;
    EXPECT_EQ(advanced->GetChild(), nullptr);
  }
  advanced->OnButtonClicked(1);
  EXPECT_NE(dynamic_cast<DisplayXSelectPlayer *>(advanced->GetChild()), nullptr);
}

} // namespace
} // namespace packedtest
