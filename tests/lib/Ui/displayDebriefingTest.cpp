// The debriefing display: its controls by network role, buttons, links and
// keys, the session's player list, and the four texts it builds from the
// statistics, the world's end, the intel and the mission's briefing file.
#include "lib/Ui/displayDebriefing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "Es/Platform/files.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Ui/listBox.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/displayClient.hpp"
#include "lib/Ui/displayMPPlayers.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/aiTypeKeys.hpp"
#include "tests/lib/Ui/debriefingFixture.hpp"
#include "tests/lib/Ui/missionResourcesFixture.hpp"
#include "tests/lib/Ui/sessionDisplaysFixture.hpp"

namespace debriefingtest {

// "RscDisplayDebriefing" with every control (105 only when asked for), the
// objective pictures and the players display.
std::string DebriefingResource(bool withPanel, const std::string &extra = "") {
  std::string controls;
  // The first argument of ControlClass picks the control's type. The tests rely on it: Html()
  // needs documents at 103 and 113 to 115, and the player list test casts 109, the one control of
  // type 5, to a list box.
  for (int idc : {1, 2, 3, 104, 116, 117}) controls += ControlClass(1, idc);
  for (int idc : {103, 113, 114, 115}) controls += ControlClass(9, idc);
  for (int idc : {106, 107, 108, 110, 112, 118, 119, 120, 123, 124, 1001}) controls += ControlClass(0, idc);
  // 105 is the panel that the links and button 117 open. Leaving it out gives the other layout,
  // where 119 and 120 turn the pages of 103 instead.
  if (withPanel) controls += ControlClass(0, 105);
  controls += ControlClass(5, 109);
  // The costs decide the order of the kill rows, dearest first. Middle and Dear lie only 0.5
  // apart, so an order that cut costs to whole numbers would see 1 and 1 and could not tell them
  // apart.
  return "class RscDisplayDebriefing { idd = 50; " + extra + " class controls { " + controls + " }; };\n" +
         "class RscObjectives { done = \"pic\\done\"; failed = \"pic\\failed\"; active = \"pic\\active\"; };\n" +
         "class RscDisplayMPPlayers { idd = 19; };\n" +
         typetest::WithAITypeKeys("class CfgVehicles { class Base { scope = 0; AI_TYPE_KEYS; };"
                                  " class Cheap : Base { displayName = \"Cheap\"; cost = 0.5; };"
                                  " class Middle : Base { displayName = \"Middle\"; cost = 1.0; };"
                                  " class Dear : Base { displayName = \"Dear\"; cost = 1.5; };"
                                  " class Tank : Base { displayName = \"Tank\"; cost = 500; }; };\n");
}

// Every text of the display stands for its key; the formats show their
// arguments in the order given.
const char *const DebriefingStrings =
    "STR_PRIVATE,Private\nSTR_CORPORAL,Corporal\nSTR_SERGEANT,Sergeant\n"
    "STR_BRIEF_DURATION_LONG,long %d h %d min\nSTR_BRIEF_DURATION_SHORT,short %d min\nSTR_BRIEF_SCORE,score %.0f\n"
    "STR_BRIEF_FORMAT_GENERIC_TIMES,%d x %s\nSTR_BRIEF_FORMAT_YOU_TIMES,you %d x %s\n"
    "STR_BRIEF_FORMAT_YOU_ONCE,you once %s\nSTR_BRIEF_FORMAT_BY_TIMES,by %d x %s\nSTR_BRIEF_FORMAT_BY_ONCE,by once %s\n"
    "STR_BRIEF_OBJECTIVES,Objectives\nSTR_BRIEF_STAT_OPEN,Open\nSTR_BRIEF_STAT_CLOSE,Close\n"
    "STR_BRIEF_STATISTICS,Statistics\nSTR_BRIEF_YOURKILLS,Kills\nSTR_BRIEF_YOURKILLS_FRIENDLY,Friendly\n"
    "STR_BRIEF_YOURKILLS_CIVIL,Civil\nSTR_BRIEF_CASUALTIES,Casualties\n"
    "STR_DISP_CLIENT_READY,Ready\nSTR_DISP_DISCONNECT,Disconnect\nSTR_DISP_CONTINUE,Continue\n"
    "STR_DISP_XBOX_HINT_OBJECTIVES,Show\nSTR_DISP_XBOX_HINT_OBJECTIVES_HIDE,Hide\nSTR_TITLE,Localized title\n";

// The names cover what the section lookup must handle: a side (WEST, east), the HIDDEN mark, both
// together, and a name in small letters. Only End3 and Loser have a debriefing text, so every
// other end must leave that section empty.
const char *const BriefingFile = "<a name=\"Debriefing:End3\"></a>\nThird end\n"
                                 "<a name=\"Debriefing:Loser\"></a>\nLost\n"
                                 "<a name=\"OBJ_1\"></a>\nFirst\n"
                                 "<a name=\"OBJ_WEST_HIDDEN_1\"></a>\nWest hidden\n"
                                 "<a name=\"obj_east_2\"></a>\nEast\n"
                                 "<a name=\"OBJ_HIDDEN_4\"></a>\nFourth\n";

// Holds one open display over a configuration, string table and briefing file that a test may
// replace. The display builds its texts while it is constructed, so whatever a test changes shows
// only after the next Open().
class DebriefingTest : public DebriefingSceneTest {
protected:
  void SetUp() override {
    DebriefingSceneTest::SetUp();
    Strings(DebriefingStrings);
    // Starts with the panel; a test that needs the other layout or an extra resource entry calls
    // Use() again before Open().
    Use(true);
    WriteBriefing(BriefingFile);
  }
  void TearDown() override {
    // The display goes first, while the world, network and configuration of the base fixture still
    // stand. The current campaign is global and would otherwise reach the next test.
    display = nullptr;
    SetCurrentCampaign(RString());
    DebriefingSceneTest::TearDown();
  }
  // Empties the type bank before the configuration is replaced and initialises it afterwards, so
  // the bank holds no type made from the earlier classes. Text in extra lands inside the display's
  // own class, for example "statisticsLinks = 0;".
  void Use(bool withPanel, const std::string &extra = "") {
    VehicleTypes().Clear();
    Config(uitest::SessionMsgBoxClass + DebriefingResource(withPanel, extra));
    VehicleTypes().Init();
  }
  // Replaces the whole file; a display that is already open keeps the texts it has built.
  void WriteBriefing(const char *text) { (void)dir.Write("game/missions/m01.Intro/briefing.html", text); }
  DisplayDebriefing &Open(bool restart = true) {
    // The new display is complete before the assignment lets go of the former one. A reference
    // returned by an earlier call must not be used after this point.
    display = new DisplayDebriefing(true, restart);
    return *display;
  }
  bool Shown(int idc) const {
    // A control that does not exist counts as not shown, so a false result alone does not prove
    // that the control is there and hidden.
    const IControl *control = display->GetCtrl(idc);
    return control && control->IsVisible();
  }
  // Nothing is checked here: the idc must belong to a document control of the open display.
  CHTML &Html(int idc) const { return *GetHTMLContainer(display->GetCtrl(idc)); }
  // The texts of the named section, a break as "|".
  std::vector<std::string> Fields(int idc, const char *section) const { return SectionFields(Html(idc), section); }
  // Compares whole fields, so "Cheap" does not match "3 x Cheap" and "score 0" does not match
  // "score 05".
  bool HasField(int idc, const char *section, const std::string &text) const {
    const std::vector<std::string> fields = Fields(idc, section);
    return std::find(fields.begin(), fields.end(), text) != fields.end();
  }
  // A mission event.
  static void Event(AIStatsEventType type, const char *killedType, const char *killedName, bool killedPlayer,
                    const char *killerName = "", bool killerPlayer = false) {
    // The event goes into the global statistics, which the display reads when it is built, so
    // events must come before Open().
    AddStatsEvent(type, killedType, killedName, killedPlayer, killerName, killerPlayer);
  }
  // The types the kills name, loaded as the world would have them.
  std::vector<Ref<EntityType>> LoadKilledTypes() {
    // The caller has to keep the returned vector, which holds a reference to each type while the
    // display looks up names and costs.
    std::vector<Ref<EntityType>> types;
    for (const char *name : {"Cheap", "Middle", "Dear", "Tank"}) {
      Ref<EntityType> type = VehicleTypes().New(name);
      // The cast holds because all four classes inherit the AI type keys from Base.
      static_cast<EntityAIType *>(type.GetRef())->Load(*(Pars() >> "CfgVehicles") >> name, "");
      types.push_back(type);
    }
    return types;
  }

  // Null until the first Open(); Shown(), Html() and the helpers built on them use it unchecked.
  Ref<DisplayDebriefing> display;
};

// ---- construction and roles ----

TEST_F(DebriefingTest, TheControlsFollowTheNetworkRole) {
  struct Case {
    const char *name;
    bool server, admin;
    int32_t clientState;
    bool restart;
    bool restartShown;
    const char *restartText, *cancelText;
    bool sessionControls;
  };
  // Three outcomes are covered: outside a session only the restart flag counts, the host and the
  // administrator lose button 104 even with restart set, and a plain client keeps it. The empty
  // cancel texts mean that the constructor leaves button 2 as the resource has it.
  const Case cases[] = {
      {"single player, restart", false, false, 0, true, true, "", "", false},
      {"single player, no restart", false, false, 0, false, false, "", "", false},
      {"host", true, false, 9, true, false, "Ready", "", true},
      {"administrator", false, true, 9, true, false, "Ready", "", true},
      {"plain client", false, false, 9, true, true, "Ready", "Disconnect", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // All three values are written in every round, before Open(), so that no role is left over
    // from the previous case.
    network.server = c.server, network.admin = c.admin, network.clientState = c.clientState;
    DisplayDebriefing &d = Open(c.restart);
    EXPECT_EQ(Shown(104), c.restartShown);
    EXPECT_EQ(Text(d, 104), c.restartText);
    EXPECT_EQ(Text(d, 2), c.cancelText);
    for (int idc : {106, 107, 108, 109, 116}) EXPECT_EQ(Shown(idc), c.sessionControls) << idc;
    EXPECT_EQ(d.IsHostOrAdmin(), c.server || c.admin);
    // The administrator has client state 9 as well but is not a client here: a role that controls
    // the session outranks the state.
    EXPECT_EQ(d.IsClient(), c.clientState > 0 && !c.server && !c.admin);
  }
}

TEST_F(DebriefingTest, RestartClosesOnlyWhenEnabled) {
  Open(true).OnButtonClicked(104);
  EXPECT_EQ(display->GetExitCode(), 104);
  // A fresh display is needed, because the first one already holds exit code 104. With restart off
  // the same click must leave the code negative, which means still open.
  Open(false).OnButtonClicked(104);
  EXPECT_LT(display->GetExitCode(), 0);
}

TEST_F(DebriefingTest, CreatedControlsAreDisabledHiddenAndAsHighAsTheirText) {
  Open();
  EXPECT_FALSE(display->GetCtrl(113)->IsEnabled());
  EXPECT_FALSE(display->GetCtrl(115)->IsEnabled());
  EXPECT_TRUE(display->GetCtrl(114)->IsEnabled());
  EXPECT_FALSE(Shown(124));
  EXPECT_FALSE(Shown(1001));
  EXPECT_FALSE(Shown(105)) << "the statistics panel starts closed";
  // 103 is itself visible while its panel 105 is closed, so the two states are separate.
  EXPECT_TRUE(Shown(103));
  // The documents' class heights are not loaded with the control: their
  // rows add up to 0, not to the resource's 0.05.
  for (int idc : {113, 114, 103}) {
    const CHTML &html = Html(idc);
    // The expected height is worked out from the document's own rows, so the check does not depend
    // on the text or font of a particular section.
    float sum = 0;
    for (float row : html.GetRowHeights(html.GetCurrentSection())) sum += row;
    EXPECT_FLOAT_EQ(dynamic_cast<Control *>(display->GetCtrl(idc))->GetPosition().h, sum) << idc;
  }
  EXPECT_FLOAT_EQ(dynamic_cast<Control *>(display->GetCtrl(115))->GetPosition().h, 0.05f) << "115 keeps its height";
}

TEST_F(DebriefingTest, WithoutThePanelTheStatisticsArePagedBy119And120) {
  Use(false);
  Open();
  EXPECT_FALSE(Shown(103));
  CHTML &statistics = Html(103);
  // A single section is the first and the last page at once, which is why both page buttons are
  // hidden below.
  EXPECT_EQ(statistics.GetSectionCount(), 1);
  EXPECT_FALSE(Shown(119));
  EXPECT_FALSE(Shown(120));
  EXPECT_FALSE(Shown(117)) << "no panel to toggle";

  // With the briefing's sections in the statistics document there are pages.
  const std::string text = "<a name=\"A\"></a>\na\n<a name=\"B\"></a>\nb\n";
  // The text is loaded behind the display's back, so the page is set and the buttons are refreshed
  // by hand. The pages are now 0 and 1: on 0 only the forward button 120 shows, on 1 only the
  // backward button 119.
  statistics.LoadFromText(text.data(), text.size());
  statistics.SetCurrentSection(0);
  display->UpdateButtons();
  EXPECT_FALSE(Shown(119));
  EXPECT_TRUE(Shown(120));
  display->OnButtonClicked(120);
  EXPECT_EQ(statistics.GetCurrentSection(), 1);
  EXPECT_TRUE(Shown(119));
  EXPECT_FALSE(Shown(120));
  // The call goes straight to the handler, so it arrives although 120 is hidden; the handler
  // itself must stop at the last page.
  display->OnButtonClicked(120);
  EXPECT_EQ(statistics.GetCurrentSection(), 1) << "no page past the last";
  display->OnButtonClicked(119);
  EXPECT_EQ(statistics.GetCurrentSection(), 0);
}

// ---- buttons, links and keys ----

TEST_F(DebriefingTest, TheLinksOpenAndCloseTheStatisticsPanel) {
  Open();
  // The opening link is written in capitals and the closing one in small letters, and both must
  // work. The idc tells the display which document was clicked, and each link counts in one
  // document only.
  display->OnHTMLLink(103, RString("STAT:OPEN"));
  EXPECT_FALSE(Shown(105)) << "the open link works in the objectives only";
  display->OnHTMLLink(114, RString("STAT:OPEN"));
  EXPECT_TRUE(Shown(105));
  // 123 and 124 change places with the panel: 124 accompanies the open one, 123 the closed one.
  EXPECT_TRUE(Shown(124));
  EXPECT_FALSE(Shown(123));
  display->OnHTMLLink(114, RString("stat:close"));
  EXPECT_TRUE(Shown(105)) << "the close link works in the statistics only";
  display->OnHTMLLink(103, RString("stat:close"));
  EXPECT_FALSE(Shown(105));
  EXPECT_FALSE(Shown(124));
  EXPECT_TRUE(Shown(123));
}

TEST_F(DebriefingTest, TheHintTogglesThePanelWhileObjectivesAreShown) {
  Open();
  ASSERT_TRUE(display->AreObjectivesShown());
  EXPECT_TRUE(Shown(117));
  // The hint names what the next click will do, so it reads "Show" while the panel is closed.
  EXPECT_EQ(Text(*display, 117), "Show");
  display->OnButtonClicked(117);
  EXPECT_TRUE(Shown(105));
  EXPECT_EQ(Text(*display, 117), "Hide");
  display->OnButtonClicked(117);
  EXPECT_FALSE(Shown(105));

  // The only objective left is hidden, and its variable holds 3, which takes it out of the list.
  // The variable is obj_1, without the HIDDEN part of the section's name. With nothing to list,
  // 117 disappears and clicking it does nothing.
  WriteBriefing("<a name=\"OBJ_HIDDEN_1\"></a>\nHidden\n");
  GlobalGameState().VarSet("obj_1", GameValue(3.0f), false, false, world.GetMissionNamespace());
  Open();
  EXPECT_FALSE(display->AreObjectivesShown());
  EXPECT_FALSE(Shown(117));
  display->OnButtonClicked(117);
  EXPECT_FALSE(Shown(105));
}

TEST_F(DebriefingTest, ReleasingSpaceClosesAndTheHostReportsTheDebriefingRead) {
  Open();
  // Pressing the key is only claimed as handled; the display closes when the key is released.
  EXPECT_TRUE(display->OnKeyDown(DisplayDebriefing::SpaceKey));
  (void)display->OnKeyUp(DisplayDebriefing::SpaceKey);
  EXPECT_EQ(display->GetExitCode(), 1);
  EXPECT_TRUE(network.reported.empty());

  // A new display is opened because the first has already closed. Only now may a state be
  // reported, and exactly once, so the list is compared as a whole.
  network.server = true, network.clientState = 9;
  Open();
  (void)display->OnKeyUp(DisplayDebriefing::SpaceKey);
  EXPECT_EQ(display->GetExitCode(), 1);
  EXPECT_EQ(network.reported, std::vector<int32_t>{12});
}

TEST_F(DebriefingTest, ThePlayersDisplayOpensOnlyInASession) {
  struct Case {
    bool server, admin;
    int32_t clientState;
    bool opens;
  };
  for (const Case &c : {Case{false, false, 0, false}, Case{true, false, 9, true}, Case{false, true, 9, true},
                        Case{false, false, 9, true}}) {
    network.server = c.server, network.admin = c.admin, network.clientState = c.clientState;
    Open().OnButtonClicked(116);
    // Without a child the cast yields null, so a display that opened nothing and one that opened
    // something else both count as not opened.
    EXPECT_EQ(dynamic_cast<DisplayMPPlayers *>(display->GetChild()) != nullptr, c.opens)
        << c.server << c.admin << c.clientState;
  }
}

// ---- the session's frame ----

TEST_F(DebriefingTest, AnAdministratorRoleChangesTheButtonsFromTheNextFrame) {
  // Starts as a plain client. The role changes while the display is open, so the frame has to
  // compare it with the buttons, not just the constructor.
  network.clientState = 9;
  Open();
  EXPECT_TRUE(Shown(104));
  network.admin = true;
  display->OnSimulate(nullptr);
  EXPECT_FALSE(Shown(104));
  // An administrator from the start keeps the resource's text on button 2. Here the client's
  // "Disconnect" already stands there, so the change has to write "Continue" over it.
  EXPECT_EQ(Text(*display, 2), "Continue");
  network.admin = false;
  display->OnSimulate(nullptr);
  EXPECT_TRUE(Shown(104));
  EXPECT_EQ(Text(*display, 2), "Disconnect");
}

TEST_F(DebriefingTest, ThePlayerListShowsTheSessionStatesSortedByValue) {
  network.clientState = 9;
  // Six players go in and four rows come out: player 1 and the one without an identity are left
  // out.
  network.Player(1, "Server", 12);
  network.Player(2, "Green", 12);
  network.Player(3, "Red", 8);
  network.Player(4, "Yellow", 11);
  network.Player(5, "Low", 3);
  network.players.push_back(NetworkManager::PlayerInfo{4, 0, 0, 77}); // no identity
  Open();
  auto *list = dynamic_cast<CListBox *>(display->GetCtrl(109));
  ASSERT_NE(list, nullptr);
  display->OnSimulate(nullptr);
  ASSERT_EQ(list->GetSize(), 4);
  struct Row {
    const char *name;
    int32_t value;
    uint32_t color;
  };
  // State 8 gives value 0 and red, 11 gives 1 and yellow, 12 gives 2 and green. State 3 is lower
  // than all of these and still gives 2 and green, so the value does not simply rise with the
  // state.
  const Row rows[] = {{"Red", 0, 0xFFFF0000u}, {"Yellow", 1, 0xFFFFFF00u}, {"Green", 2, 0xFF00FF00u},
                      {"Low", 2, 0xFF00FF00u}};
  std::vector<std::string> names;
  for (int i = 0; i < list->GetSize(); ++i) {
    names.push_back(missionrestest::Str(list->GetText(i)));
    // Rows are matched by name because Green and Low share the value 2, and the order between
    // equal values is not laid down. For the same reason only the first two positions are checked
    // further down.
    const Row *row = nullptr;
    for (const Row &r : rows)
      if (names.back() == r.name) row = &r;
    ASSERT_NE(row, nullptr) << names.back();
    EXPECT_EQ(list->GetValue(i), row->value) << row->name;
    EXPECT_EQ(list->GetFtColor(i).Value(), row->color) << row->name;
    EXPECT_EQ(list->GetSelColor(i).Value(), row->color) << row->name;
  }
  EXPECT_EQ(names[0], "Red");
  EXPECT_EQ(names[1], "Yellow");
  EXPECT_TRUE(list->IsReadOnly());
  // Another frame updates the list again and must not move the player's selection while doing so.
  list->SetCurSel(2, false);
  display->OnSimulate(nullptr);
  EXPECT_EQ(list->GetCurSel(), 2) << "the selection stays";
}

// ---- "__INFO" ----

TEST_F(DebriefingTest, TheInfoShowsRankNameAndDuration) {
  GStats._campaign._playerInfo.rank = RankSergeant;
  ArcadeIntel &intel = GMissionTemplate().intel;
  intel.year = 1985, intel.month = 5, intel.day = 10, intel.hour = 7, intel.minute = 30;
  // The start as a fraction of the year: 120 days for January to April and 9 full days of May make
  // 129 of 365, and 7:30 adds 7.5 of 8760 hours.
  const double start = (31 + 28 + 31 + 30 + 9) / 365.0 + 7.5 / 8760.0;
  struct Case {
    double later;  // hours after the start
    const char *line;
  };
  // A duration with a full hour takes the long format, a shorter one the short format. A clock
  // three hours before the start gives 0 minutes, not a negative time.
  for (const Case &c : {Case{2.5, "long 2 h 30 min"}, Case{20.0 / 60, "short 20 min"}, Case{-3, "short 0 min"}}) {
    // The clock takes a float. Near 0.35 its steps are 2^-25 of a year, about 0.94 seconds, so a
    // time meant to be 2 h 30 min can arrive slightly early and must still read 30 minutes.
    Glob().clock.SetTime(float(start + c.later / 8760.0), 0, 1985);
    Open();
    const std::vector<std::string> fields = Fields(115, "__INFO");
    // Breaks count as fields too: name, break, duration, break. That puts the duration at index 2,
    // and the size must be checked before it is read.
    ASSERT_GE(fields.size(), 4u);
    EXPECT_EQ(fields[0], "Sergeant " + missionrestest::Str(GetLocalPlayerName()));
    EXPECT_EQ(fields[2], c.line) << c.later;
  }
}

TEST_F(DebriefingTest, TheDurationClampsTheMonthAndCountsFromTheStart) {
  const double may10 = (31 + 28 + 31 + 30 + 9) / 365.0 + 7.5 / 8760.0;
  MissionDuration d = MissionDurationOf(1985, 5, 10, 7, 30, may10 + 2.5 / 8760.0);
  EXPECT_EQ(d.hours, 2);
  EXPECT_EQ(d.minutes, 30);
  // A whole year before the start is still clamped to zero in both parts.
  d = MissionDurationOf(1985, 5, 10, 7, 30, may10 - 1);
  EXPECT_EQ(d.hours, 0);
  EXPECT_EQ(d.minutes, 0);
  // A whole hour less the start's half second is one hour, not 0 h 60 min.
  d = MissionDurationOf(1985, 5, 10, 7, 30, may10 + 1 / 8760.0);
  EXPECT_EQ(d.hours, 1);
  EXPECT_EQ(d.minutes, 0);
  // Month 13 is December: the days before it are those of 11 months.
  const double dec1 = 334 / 365.0;
  d = MissionDurationOf(1985, 13, 1, 0, 0, dec1 + 1.5 / 8760.0);
  EXPECT_EQ(d.hours, 1);
  EXPECT_EQ(d.minutes, 30);
  EXPECT_EQ(MissionDurationOf(1985, 12, 1, 0, 0, dec1 + 1.5 / 8760.0).hours, 1);
  EXPECT_EQ(MissionDurationOf(1985, 0, 1, 0, 0, 1.5 / 8760.0).hours, 1) << "month 0 is January";
}

TEST_F(DebriefingTest, TheScoreLineHasItsPictures) {
  // The difficulty settings are global and shared with other tests, so they are kept here and put
  // back at the end.
  const AutoArray<DifficultySettings> previousSettings = Glob().config.diffSettings;
  const int32_t previousDifficulty = Glob().config.difficulty;
  DifficultySettings settings;
  settings.scoreImage = RString("good"), settings.badScoreImage = RString("bad");
  Glob().config.diffSettings.Clear();
  Glob().config.diffSettings.Add(settings);
  Glob().config.difficulty = 0;
  struct Case {
    float score;
    int pictures;
    const char *picture;
  };
  // A score that is not negative gives one picture more than its whole part, so 0 gives 1 and 3.7
  // gives 3 + 1 = 4. A negative one gives its size, so -2 gives 2 bad pictures. Both kinds stop at
  // 100.
  for (const Case &c : {Case{0, 1, "[good]"}, Case{-2, 2, "[bad]"}, Case{3.7f, 4, "[good]"}, Case{1e9f, 100, "[good]"},
                        Case{-1e6f, 100, "[bad]"}}) {
    // Opening the display adds the mission's score to the campaign, so the statistics start afresh
    // in every round.
    GStats = AIStats();
    GStats._mission._score = c.score;
    Open();
    const std::vector<std::string> fields = Fields(115, "__INFO");
    EXPECT_EQ(std::count(fields.begin(), fields.end(), std::string(c.picture)), c.pictures) << c.score;
    // The experience gained is the mission's score.
    EXPECT_TRUE(HasField(115, "__INFO", "score " + std::to_string(int(std::nearbyint(c.score))))) << c.score;
  }
  Glob().config.diffSettings = previousSettings;
  Glob().config.difficulty = previousDifficulty;
}

TEST_F(DebriefingTest, NoScoreLineInASessionOrAfterFailMission) {
  network.clientState = 9;
  Open();
  EXPECT_FALSE(HasField(115, "__INFO", "score 0"));
  // Back out of the session, so that the second half tests failMission alone.
  network.clientState = 0;
  world._missionFailed = true;
  Open();
  EXPECT_FALSE(HasField(115, "__INFO", "score 0"));
  EXPECT_EQ(Fields(115, "__INFO").size(), 4u) << "rank and duration lines only";
}

TEST(DebriefingScorePictures, TheCountIsClampedAndCapped) {
  struct Case {
    double change;
    int32_t count;
    bool bad;
  };
  // A number beyond int32_t, or NAN, has no defined conversion to it, so the range has to be
  // settled before converting. 2147483647 does convert, but adding the one extra picture to it
  // afterwards would overflow.
  for (const Case &c : {Case{0, 1, false}, Case{0.9, 1, false}, Case{-0.9, 1, false}, Case{-2, 2, true},
                        Case{98.5, 99, false}, Case{99, 100, false}, Case{1e9, 100, false}, Case{-1e300, 100, true},
                        Case{NAN, 1, false}, Case{2147483647.0, 100, false}}) {
    // Starts with the opposite of the expected value, so the check fails if the function leaves
    // the argument unwritten.
    bool bad = !c.bad;
    EXPECT_EQ(ScorePictureCount(c.change, bad), c.count) << c.change;
    EXPECT_EQ(bad, c.bad) << c.change;
  }
}

// ---- "__DEBRIEFING" ----

TEST_F(DebriefingTest, TheEndTypeChoosesTheAuthorsSection) {
  struct Case {
    int end;
    std::vector<std::string> fields;
  };
  // END3 is 5; END1 (3) has no section of its own in the file.
  for (const Case &c : {Case{5, {"Third end"}}, Case{2, {"Lost"}}, Case{1, {}}, Case{0, {}}, Case{3, {}}}) {
    world._endMission = c.end;
    Open();
    std::vector<std::string> texts;
    for (const std::string &f : Fields(113, "__DEBRIEFING"))
      if (f != "|") texts.push_back(f);
    EXPECT_EQ(texts, c.fields) << c.end;
    // The document moves to its built section even when that section has no text, so nothing else
    // of the briefing file shows through.
    EXPECT_EQ(Html(113).GetCurrentSection(), Html(113).FindSection("__DEBRIEFING"));
  }
}

// ---- "__OBJECTIVES" ----

TEST_F(DebriefingTest, TheObjectivesFollowThePlayersSideAndVariables) {
  GameDataNamespace *ns = world.GetMissionNamespace();
  ASSERT_NE(ns, nullptr);
  // The variable's name keeps the side but not the HIDDEN part: OBJ_WEST_HIDDEN_1 reads
  // obj_west_1, and OBJ_HIDDEN_4 reads obj_4.
  GlobalGameState().VarSet("obj_west_1", GameValue(1.0f), false, false, ns);
  GlobalGameState().VarSet("obj_4", GameValue(2.0f), false, false, ns);
  // A text in place of a number counts as 0, so the objective stays active and does not drop out.
  GlobalGameState().VarSet("obj_1", GameValue(RString("done")), false, false, ns);
  Open();
  const std::vector<std::string> west = Fields(114, "__OBJECTIVES");
  const auto has = [&](const std::vector<std::string> &fields, const char *text) {
    return std::find(fields.begin(), fields.end(), text) != fields.end();
  };
  EXPECT_EQ(west[0], "Objectives");
  EXPECT_TRUE(has(west, "West hidden"));
  EXPECT_TRUE(has(west, "Fourth"));
  EXPECT_TRUE(has(west, "First"));
  EXPECT_FALSE(has(west, "East"));
  // The pictures in order: OBJ_1 (a text: 0), OBJ_WEST_HIDDEN_1 (1), OBJ_HIDDEN_4 (2).
  std::vector<std::string> pictures;
  // Pictures appear among the fields in square brackets, so the first character tells them from
  // texts.
  for (const std::string &f : west)
    if (f.front() == '[') pictures.push_back(f);
  EXPECT_EQ(pictures, (std::vector<std::string>{"[pic\\active]", "[pic\\done]", "[pic\\failed]"}));
  EXPECT_TRUE(has(west, "Open"));

  // Side 0 sees the east objectives and side 1 the west ones. The variables stay as they were, so
  // only the side can change the list.
  GPlayerSide = 0;
  Open();
  const std::vector<std::string> east = Fields(114, "__OBJECTIVES");
  EXPECT_TRUE(has(east, "East"));
  EXPECT_FALSE(has(east, "West hidden"));

  GPlayerSide = 1;
  // The value 3 removes an objective, even OBJ_1, which is not marked as hidden. The east
  // objective has no such value but does not count for side 1.
  GlobalGameState().VarSet("obj_1", GameValue(3.0f), false, false, ns);
  GlobalGameState().VarSet("obj_west_1", GameValue(3.0f), false, false, ns);
  GlobalGameState().VarSet("obj_4", GameValue(3.0f), false, false, ns);
  // Changes the configuration only; the variables set above remain and are read by the next
  // Open().
  Use(true, "statisticsLinks = 0;");
  Open();
  EXPECT_FALSE(display->AreObjectivesShown()) << "every objective holds 3";
  EXPECT_FALSE(has(Fields(114, "__OBJECTIVES"), "First"));
  EXPECT_FALSE(has(Fields(114, "__OBJECTIVES"), "Open")) << "no link without statisticsLinks";
}

// ---- "__STATISTICS" ----

TEST_F(DebriefingTest, KillsAreCountedByTypeAndPlayer) {
  // Keeps the types loaded until the display has read their names and costs.
  const auto types = LoadKilledTypes();
  for (int i = 0; i < 3; ++i) Event(SETKillsEnemyArmor, "Tank", "", false);
  Event(SETKillsEnemyInfantry, "Cheap", "", false);
  Event(SETKillsEnemyInfantry, "Dear", "", false);
  Event(SETKillsEnemyInfantry, "Middle", "", false);
  // A killed player is counted under the player's name and not under the type. Cheap therefore
  // shows a single kill, although four of the events name that type.
  Event(SETKillsEnemyInfantry, "Cheap", "Ann", true);
  for (int i = 0; i < 2; ++i) Event(SETKillsEnemyInfantry, "Cheap", "Zed", true);
  Event(SETKillsCivilSoft, "Middle", "", false);
  Open();
  std::vector<std::string> lines;
  for (const std::string &f : Fields(103, "__STATISTICS"))
    if (f != "|") lines.push_back(f);
  // Players come first, the larger count before the smaller, so Zed stands before Ann. The types
  // follow by cost. A single kill has no count in front, and a group without kills, here the
  // friendly one, has no heading.
  const std::vector<std::string> expected = {"Statistics", "Kills", "2 x Zed", "Ann", "3 x Tank", "Dear", "Middle",
                                             "Cheap", "Civil", "Middle", "Close"};
  EXPECT_EQ(lines, expected);
}

TEST_F(DebriefingTest, FortyKillRowsGoPastTheLocalRows) {
  // Forty different names cannot be merged into one row, so each needs a row of its own.
  for (int i = 0; i < 40; ++i) Event(SETKillsFriendlyInfantry, "Cheap", ("P" + std::to_string(i)).c_str(), true);
  Use(true, "statisticsLinks = 0;");
  Open();
  const std::vector<std::string> fields = Fields(103, "__STATISTICS");
  for (int i = 0; i < 40; ++i) EXPECT_TRUE(HasField(103, "__STATISTICS", "P" + std::to_string(i))) << i;
  EXPECT_FALSE(HasField(103, "__STATISTICS", "Close"));
}

TEST_F(DebriefingTest, CasualtiesNameThePlayerAndTheKillers) {
  // The three losses of the player become one line with the local player's name, not the "Me" of
  // the event. Killers are listed below it only when they are players, so Ai has no line.
  Event(SETUnitLost, "Cheap", "Me", true, "Bob", true);
  Event(SETUnitLost, "Cheap", "Me", true, "Bob", true);
  Event(SETUnitLost, "Cheap", "Me", true, "Ai", false);
  Event(SETUnitLost, "Cheap", "Soldier", false);
  Event(SETUnitLost, "Cheap", "Soldier", false);
  Event(SETUnitLost, "Cheap", "Alone", false);
  Open();
  std::vector<std::string> lines;
  for (const std::string &f : Fields(103, "__STATISTICS"))
    if (f != "|") lines.push_back(f);
  const std::string you = "you 3 x " + missionrestest::Str(GetLocalPlayerName());
  // Alone, lost once, stands before Soldier, lost twice: unlike the killed players, the losses do
  // not put the larger count first.
  const std::vector<std::string> expected = {"Statistics", "Casualties", you, "by 2 x Bob", "Alone", "2 x Soldier",
                                             "Close"};
  EXPECT_EQ(lines, expected);

  // Cleared so that exactly one loss by one killer remains, which is what selects the two "once"
  // formats.
  GStats = AIStats();
  Event(SETUnitLost, "Cheap", "Me", true, "Bob", true);
  Open();
  EXPECT_TRUE(HasField(103, "__STATISTICS", "you once " + missionrestest::Str(GetLocalPlayerName())));
  EXPECT_TRUE(HasField(103, "__STATISTICS", "by once Bob"));
}

TEST_F(DebriefingTest, AFormatThatDoesNotMatchItsArgumentsStandsAsItIs) {
  std::string strings = DebriefingStrings;
  const auto replace = [&strings](const std::string &from, const std::string &to) {
    // The text to replace must occur in the strings; otherwise find() gives npos and replace()
    // throws.
    strings.replace(strings.find(from), from.size(), to);
  };
  // The arguments are a count and then a name. Used as it stands, the exchanged format would read
  // the count as a pointer to text; the format below asks for two names where there is one.
  replace("STR_BRIEF_FORMAT_BY_TIMES,by %d x %s", "STR_BRIEF_FORMAT_BY_TIMES,%s by %d");
  replace("STR_BRIEF_FORMAT_YOU_ONCE,you once %s", "STR_BRIEF_FORMAT_YOU_ONCE,%s%s");
  Strings(strings);
  // The killer's name is itself made of format signs. Taken as a format, "%n" would write to
  // memory, so the name may only ever be passed as an argument.
  Event(SETUnitLost, "Cheap", "Me", true, "%s%n", true);
  Open();
  EXPECT_TRUE(HasField(103, "__STATISTICS", "%s%s"));
  EXPECT_TRUE(HasField(103, "__STATISTICS", "by once %s%n")) << "a name is an argument, never a format";
  // A second kill by the same killer switches from the "once" format to the counted one, which is
  // the exchanged one.
  Event(SETUnitLost, "Cheap", "Me", true, "%s%n", true);
  Open();
  EXPECT_TRUE(HasField(103, "__STATISTICS", "%s by %d"));
}

// ---- campaign and title ----

TEST_F(DebriefingTest, TheNormalDebriefingUpdatesAndAdvancesTheCampaign) {
  GStats._mission._score = 5;
  world._endMission = 3;
  {
    // Collects the lines reported while it exists, so both the opening and the count stay inside
    // this block.
    banktest::FrameLines lines;
    Open();
    EXPECT_EQ(lines.Count("report: Creating debriefing"), 1);
  }
  EXPECT_FLOAT_EQ(GStats._campaign._score, 5);
  // The display works with the statistics as they were on opening, while the global ones already
  // include the 5 points.
  EXPECT_FLOAT_EQ(display->GetStats()._campaign._score, 0) << "the copy is taken before the update";

  // A running campaign moves on: the next battle and mission are chosen
  // again (none here, without a description).
  SetCurrentCampaign(RString("Gone"));
  // A marker value: choosing the next battle empties it, and a display that does not advance the
  // campaign leaves it standing.
  CurrentCampaignProgress().nextBattle = RString("stale");
  Open();
  EXPECT_TRUE(CurrentCampaignProgress().nextBattle.IsEmpty());
  CurrentCampaignProgress().nextBattle = RString("stale");
  world._missionFailed = true;
  Open();
  EXPECT_EQ(missionrestest::Str(CurrentCampaignProgress().nextBattle), "stale") << "failMission does not advance";
  // Ends the campaign and its progress so that the last part looks at the score alone.
  SetCurrentCampaign(RString());
  CurrentCampaignProgress() = CampaignProgress();
  world._missionFailed = false;

  GStats = AIStats();
  GStats._mission._score = 5;
  world._missionFailed = true;
  // With failMission set and no client state, the server flag alone must not give the display a
  // session role.
  network.server = true;
  Open();
  EXPECT_FLOAT_EQ(GStats._campaign._score, 0) << "failMission leaves the campaign";
  EXPECT_FALSE(display->IsHostOrAdmin());
  EXPECT_FALSE(display->IsClient());
}

TEST_F(DebriefingTest, TheTitleComesFromTheHeaderTheIntelOrTheFile) {
  // The sources are added from the last resort upwards: the file name, then the intel's name, then
  // the session header. Each step shows that the new source wins over those before it.
  Glob().header.filenameReal = RString("file.Intro");
  GMissionTemplate().intel.briefingName = RString();
  Open();
  EXPECT_EQ(Text(*display, 112), "file.Intro");
  // The leading "@" marks a key of the string table, so the title shows the entry's text and not
  // the key.
  GMissionTemplate().intel.briefingName = RString("@STR_TITLE");
  Open();
  EXPECT_EQ(Text(*display, 112), "Localized title");
  network.header.emplace();
  network.header->name = LocalizedString(RString("Session mission"), LocalizedString::PlainText);
  Open();
  EXPECT_EQ(Text(*display, 112), "Localized title") << "the header counts only in a network game";
  world.SetMode(World::GModeNetware);
  Open();
  EXPECT_EQ(Text(*display, 112), "Session mission");
  // The game is still a network game here, so only the empty name can send the title back to the
  // intel.
  network.header->name = LocalizedString();
  Open();
  EXPECT_EQ(Text(*display, 112), "Localized title") << "an empty header name";
}

// The client's debriefing stays while the server plays, debriefs or aborts
// and ends through button 3 otherwise; 110 shows the time-out.
TEST_F(DebriefingTest, TheClientsDebriefingFollowsTheServerAndShowsTheTimeout) {
  // The time-out format is added to the usual strings, since the shared table does not have it.
  Strings(std::string(DebriefingStrings) + "STR_DISP_MP_TIMEOUT,%d s left\n");
  network.clientState = 11;
  // The display is built anew for each state, so an exit code from one state cannot hide in the
  // next.
  for (int32_t state : {7, 8, 9}) {
    network.serverState = state;
    Ref<DisplayClientDebriefing> client = new DisplayClientDebriefing();
    client->OnSimulate(nullptr);
    EXPECT_EQ(client->GetExitCode(), -1) << "server state " << state;
    EXPECT_EQ(Text(*client, DisplayClientDebriefing::IdcTimeout), "") << "no time-out";
  }
  // Any state outside the three above ends the display; 3 stands for them here. The time-out text
  // is still written in the frame that closes it.
  network.serverState = 3;
  network.timeout = 42;
  Ref<DisplayClientDebriefing> client = new DisplayClientDebriefing();
  client->OnSimulate(nullptr);
  EXPECT_EQ(client->GetExitCode(), 3);
  EXPECT_EQ(Text(*client, DisplayClientDebriefing::IdcTimeout), "42 s left");
  EXPECT_TRUE(network.reported.empty()) << "button 3 reports no state";
}

} // namespace debriefingtest
