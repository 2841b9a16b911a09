// The server's mission lists a choosing or voting client sees: the
// missions of an island or a game type, the players and votes, the details
// of a mission, the focus walk of the game-pad form and the rules by which
// the displays close themselves.
#include "lib/Ui/displayRemoteMissions.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Ui/sessionDisplaysFixture.hpp"

namespace {

using uitest::SessionDisplayClass;
constexpr auto RemoteList = uitest::SessionListClass;
constexpr auto RemoteText = uitest::SessionTextClass;

// The worlds, game types and the three resources: the island form's 101 is
// a list, the game-pad form's a text (each test loads the one it needs).
const char *const RemoteWorlds =
    "class CfgWorlds { class Intro { description = \"Intro Island\"; worldName = \"worlds\\intro\"; };"
    " class Desert { description = \"Desert Land\"; worldName = \"worlds\\desert\"; };"
    " class Dry { description = \"No File\"; worldName = \"worlds\\dry\"; }; };\n"
    "class CfgWorldList { class Intro {}; class Dry {}; class Desert {}; };\n"
    "class CfgMPGameTypes { class CTF { name = \"Capture\"; }; class DM { name = \"Deathmatch\"; }; };\n";

// Has no 106, 110 or 111, so a display made from this form has neither the list of game types nor
// the texts for the player limits.
std::string IslandResource() {
  return SessionDisplayClass("RscDisplayRemoteMissions", 40, RemoteList("Islands", 101, 0) +
         RemoteList("Missions", 102, 0.1f) + RemoteText("Hidden", 103) + RemoteList("Difficulties", 104, 0.2f) +
         RemoteList("Players", 105, 0.3f) + RemoteList("Votes", 116, 0.4f) + RemoteText("Count", 117) +
         RemoteText("Timeout", 118) + RemoteText("Leading", 119));
}

// Shares its class name and idd 40 with the island form, so a config text should hold just one of
// the two. Here 101 is a text that shows the world of a mission, 106 lists the game types, and 110
// and 111 show the least and greatest number of players.
std::string PadResource() {
  return SessionDisplayClass("RscDisplayRemoteMissions", 40, RemoteText("World", 101) +
         RemoteList("Missions", 102, 0.1f) + RemoteText("Hidden", 103) + RemoteList("Difficulties", 104, 0.2f) +
         RemoteList("Players", 105, 0.3f) + RemoteList("Types", 106, 0.5f) + RemoteText("Min", 110) +
         RemoteText("Max", 111) + RemoteList("Votes", 116, 0.4f) + RemoteText("Count", 117) +
         RemoteText("Timeout", 118) + RemoteText("Leading", 119));
}

// With a class name and idd of its own it can be joined to either of the other forms. It has no
// mission list: a voter sees the players, the votes and the status texts.
std::string VotedResource() {
  return SessionDisplayClass("RscDisplayRemoteMissionVoted", 41,
                             RemoteList("Players", 105, 0.3f) + RemoteList("Votes", 116, 0.4f) +
                                 RemoteText("Count", 117) + RemoteText("Timeout", 118) + RemoteText("Leading", 119));
}

class RemoteMissionsTest : public uitest::SessionDisplayTest {
protected:
  void SetUp() override {
    SessionDisplayTest::SetUp();
    // Dry has a class in CfgWorlds and an entry in CfgWorldList but gets no world file here, which
    // is what keeps it out of the island list.
    UseWorldFiles({"intro", "desert"});
    // The formats behind the texts 119 (leading difficulty), 118 (time left) and 117 (number of
    // players).
    Strings("STR_XBOX_VOTED_TOP_DIFF_TITLE,Leading: %s\nSTR_XBOX_VOTED_TIMEOUT,%d s left\n"
            "STR_DISP_SRVSETUP_PLAYERS,Players: %d\n");
    Config(RemoteWorlds + IslandResource() + VotedResource());
    ::Config &config = Glob().config;
    // The config is global and may hold levels already, so the tests count from the old size. With
    // three levels present, Recruit would get index 3 and Veteran index 4.
    _previousLevels = config.diffSettings.Size();
    _previousDifficulty = config.difficulty;
    for (const char *name : {"Recruit", "Veteran"}) {
      DifficultySettings level;
      level.name = RString(name);
      // Only Veteran gets a display name. The list of difficulties still shows the plain names,
      // while the leading vote shows "Veteran Soldier", so the two sources can be told apart.
      if (std::string(name) == "Veteran") level.displayName = RString("Veteran Soldier");
      config.diffSettings.Add(level);
    }
    // Makes Veteran the current difficulty; a display reports it until another level is chosen.
    config.difficulty = _previousLevels + 1;
    // The order gives the server's indexes 0 to 3, which the pad tests use. m1 and m3 write world
    // and type in different letter case but must land in the same lists, m3 has a maximum above
    // what the form shows, and m4 names a world without a class.
    network.AddMission("m1", "Intro", "CTF", "Alpha");
    network.AddMission("m2", "Desert", "DM", "Bravo");
    network.AddMission("m3", "intro", "ctf", "Charlie", 2, 100);
    network.AddMission("m4", "Nowhere", "CTF", "Delta");
  }
  // Takes levels off the end until the old count is back, so levels that were there before the
  // test stay untouched. The difficulty is put back too, since an index to a removed level would
  // otherwise remain in the global config.
  void TearDown() override {
    ::Config &config = Glob().config;
    while (config.diffSettings.Size() > _previousLevels) config.diffSettings.Delete(config.diffSettings.Size() - 1);
    config.difficulty = _previousDifficulty;
    SessionDisplayTest::TearDown();
  }
  // Gives null when the control is missing or is no list, as with 101 on the pad form.
  static CListBoxContainer *List(const ControlsContainer &display, int32_t idc) {
    return dynamic_cast<CListBoxContainer *>(display.GetCtrl(idc));
  }
  // A missing list and an empty one both give no rows, so a test that expects an empty result does
  // not prove that the list exists.
  static std::vector<std::string> Rows(const ControlsContainer &display, int32_t idc) {
    std::vector<std::string> rows;
    const CListBoxContainer *list = List(display, idc);
    for (int i = 0; list && i < list->GetSize(); ++i) rows.push_back(list->GetText(i).Data());
    return rows;
  }
  static std::string Selected(const ControlsContainer &display, int32_t idc) {
    const CListBoxContainer *list = List(display, idc);
    return list && list->InList(list->GetCurSel()) ? list->GetText(list->GetCurSel()).Data() : "<none>";
  }
  // The index of Recruit; Veteran is one above it.
  int32_t LevelBase() const { return _previousLevels; }

  // The lobby the displays read. Tests change its flags and lists directly, then make a display,
  // step it with OnSimulate or ask for a new list to see the effect.
  uitest::LobbyNetwork network;

private:
  int _previousLevels = 0;
  int32_t _previousDifficulty = 0;
};

using Texts = std::vector<std::string>;

TEST_F(RemoteMissionsTest, AnIslandListsItsMissionsSortedAndKeepsTheChosenName) {
  Ref<DisplayRemoteMissions> display = new DisplayRemoteMissions();
  // The rows keep the order of the config and are not sorted by text, or Desert Land would come
  // first. The missions below are sorted by name.
  EXPECT_EQ(Rows(*display, 101), (Texts{"Intro Island", "Desert Land"}));
  // The text of a row is the description, while its data holds the class name by which missions
  // are matched to the island.
  EXPECT_EQ(std::string(List(*display, 101)->GetData(1).Data()), "Desert");
  EXPECT_EQ(Rows(*display, 102), (Texts{"Alpha", "Charlie"}));
  CListBoxContainer *missions = List(*display, 102);
  EXPECT_EQ(std::string(missions->GetData(0).Data()), "m1.Intro");
  // The data joins file name and world as the server spelled them, so the small "intro" stays
  // although the class is Intro.
  EXPECT_EQ(std::string(missions->GetData(1).Data()), "m3.intro");
  EXPECT_EQ(std::string(display->GetSelectedMission().Data()), "m1.Intro");

  // The selected name stays selected when the list is made again.
  missions->SetCurSel(1, false);
  display->UpdateMissions(RString());
  EXPECT_EQ(Selected(*display, 102), "Charlie");

  missions->SetCurSel(0, false);
  // The true notifies the display, which makes the mission list again for Desert. With false, as
  // in the line before, just the selection moves.
  List(*display, 101)->SetCurSel(1, true);
  EXPECT_EQ(Rows(*display, 102), Texts{"Bravo"});
  EXPECT_EQ(missions->GetCurSel(), 0) << "Alpha is not on Desert";

  // This change is silent, so the list still holds Desert's missions until the next call makes it
  // again for Intro. The name passed there wins over the old selection and is matched without
  // regard to case.
  List(*display, 101)->SetCurSel(0, false);
  display->UpdateMissions(RString("charlie"));
  EXPECT_EQ(Selected(*display, 102), "Charlie");
}

TEST_F(RemoteMissionsTest, TheIslandsAreTheLobbysWithTheCurrentWorldSelected) {
  // The world name is global and must be put back at the end. Writing it in capitals shows that it
  // finds the class Desert in spite of the letter case.
  const MissionNameBuffer previousWorld = Glob().header.worldName;
  (void)Glob().header.worldName.Assign("DESERT");
  Ref<DisplayRemoteMissions> display = new DisplayRemoteMissions();
  EXPECT_EQ(Rows(*display, 101), (Texts{"Intro Island", "Desert Land"})) << "Dry has no world file";
  EXPECT_EQ(Selected(*display, 101), "Desert Land");
  EXPECT_EQ(Rows(*display, 102), Texts{"Bravo"}) << "the selection was notified";
  Glob().header.worldName = previousWorld;
}

TEST_F(RemoteMissionsTest, TheIslandFormsButtonsDoubleClickAndDifficulty) {
  Ref<DisplayRemoteMissions> display = new DisplayRemoteMissions();
  const Texts levels = Rows(*display, 104);
  // The list shows all levels of the config, also those that were there before SetUp added two, so
  // just the last two names are compared.
  ASSERT_EQ(levels.size(), size_t(LevelBase()) + 2);
  EXPECT_EQ(Texts(levels.end() - 2, levels.end()), (Texts{"Recruit", "Veteran"}));
  // With no row selected the difficulty comes from the config, which SetUp set to Veteran. Once a
  // row is chosen with notification, its index becomes the difficulty.
  EXPECT_EQ(display->GetDifficulty(), LevelBase() + 1);
  EXPECT_EQ(List(*display, 104)->GetCurSel(), -1) << "no level is selected";
  List(*display, 104)->SetCurSel(LevelBase(), true);
  EXPECT_EQ(display->GetDifficulty(), LevelBase());
  EXPECT_FALSE(dynamic_cast<Control *>(display->GetCtrl(103))->IsVisible());
  // The votes are there to be read, so the list takes no input.
  EXPECT_FALSE(display->GetCtrl(116)->IsEnabled());

  // Exit code -1 means the display stays open. A double click with no row under it, or on the
  // island list, must leave it so; one on a mission row ends the display with 1, like OK.
  display->OnLBDblClick(102, -1);
  display->OnLBDblClick(101, 0);
  EXPECT_EQ(display->GetExitCode(), -1);
  display->OnLBDblClick(102, 1);
  EXPECT_EQ(display->GetExitCode(), 1);
  display->OnButtonClicked(3);
  EXPECT_EQ(display->GetExitCode(), 1) << "button 3 only while no exit code is set";

  // The first display has its exit code already, so button 3 needs a new one to show its own
  // effect.
  Ref<DisplayRemoteMissions> other = new DisplayRemoteMissions();
  other->OnButtonClicked(3);
  EXPECT_EQ(other->GetExitCode(), 3);
}

// The rights and server states of the three displays' frame steps.
TEST_F(RemoteMissionsTest, EachDisplayFollowsTheRightsAndTheServerState) {
  Config(RemoteWorlds + PadResource() + VotedResource());
  // The last three columns are the expected exit codes of the three displays in the order they are
  // made below, with -1 for staying open. In state 1 a client that may select keeps both mission
  // displays, but the voters' display ends with 3 because it needs the right to vote. In state 0 a
  // voting client gets 2, 3 and 2.
  struct Case {
    bool select, vote;
    int32_t state;
    int32_t remote, xRemote, xVoted;
  } cases[] = {
      {true, false, 0, 2, 3, 3},  {true, false, 1, -1, -1, 3},  {false, true, 2, -1, -1, -1},
      {false, true, 0, 2, 3, 2},  {false, true, 5, 3, 3, 3},    {false, false, 1, 3, 3, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.select << c.vote << " state " << c.state);
    network.canSelect = c.select, network.canVote = c.vote, network.serverState = c.state;
    // Made anew for each case, since an exit code from the last one would remain. The rights and
    // the state are set before, so the constructors see them as well. The first display uses the
    // pad form here and has no island list.
    Ref<Display> displays[] = {new DisplayRemoteMissions(), new DisplayXRemoteMissions(), new DisplayXVotedMissions()};
    const int32_t expected[] = {c.remote, c.xRemote, c.xVoted};
    for (int i = 0; i < 3; ++i) {
      displays[i]->OnSimulate(nullptr);
      EXPECT_EQ(displays[i]->GetExitCode(), expected[i]) << "display " << i;
    }
  }
}

TEST_F(RemoteMissionsTest, WithoutASessionTheDisplaysCloseAndNeverAskForTheMissions) {
  Config(RemoteWorlds + IslandResource() + VotedResource());
  network.session = false;
  // Both rights and a state that would keep the displays open are given, so the empty lists can
  // come only from the missing session.
  network.canSelect = network.canVote = true;
  network.serverState = 1;
  network.missionListQuestions = 0;
  Ref<DisplayRemoteMissions> remote = new DisplayRemoteMissions();
  EXPECT_TRUE(Rows(*remote, 102).empty());
  remote->UpdateMissions(RString("Alpha"));
  EXPECT_EQ(remote->GetSelectedMission().GetLength(), 0);
  // The island display stays alive while the resource changes, and is stepped with the other two
  // below.
  Config(RemoteWorlds + PadResource() + VotedResource());
  Ref<DisplayXRemoteMissions> pad = new DisplayXRemoteMissions();
  pad->ShowMissionInfo(0);
  EXPECT_EQ(pad->GetSelectedMission().GetLength(), 0);
  Ref<DisplayXVotedMissions> voted = new DisplayXVotedMissions();

  network.canSelect = network.canVote = false;
  for (Display *display : {static_cast<Display *>(remote), static_cast<Display *>(pad), static_cast<Display *>(voted)}) {
    display->OnSimulate(nullptr);
    EXPECT_EQ(display->GetExitCode(), 3);
  }
  EXPECT_TRUE(Rows(*remote, 105).empty());
  EXPECT_EQ(Text(*remote, 118), "");
  // Checked last, so it covers the constructors, UpdateMissions, ShowMissionInfo,
  // GetSelectedMission and the frame steps together.
  EXPECT_EQ(network.missionListQuestions, 0);
}

TEST_F(RemoteMissionsTest, ThePlayersAreColouredByStateAndKeepTheSelectedRow) {
  Config(RemoteWorlds + PadResource() + VotedResource());
  // States 0, 1, 2 and 4 give value 2 and green; 3 and the two outside that range, -1 and 7, give
  // value 1 and yellow.
  const int32_t states[] = {0, 1, 2, 3, 4, -1, 7};
  const char *names[] = {"s0", "s1", "s2", "s3", "s4", "sMinus", "s7"};
  for (int i = 0; i < 7; ++i) network.AddPlayer(10 + i, names[i], states[i]);
  network.canVote = true, network.serverState = 1;
  Ref<DisplayXRemoteMissions> display = new DisplayXRemoteMissions();
  display->OnSimulate(nullptr);
  CListBoxContainer *players = List(*display, 105);
  ASSERT_EQ(players->GetSize(), 7);
  // Packed as alpha, red, green and blue, all of them opaque.
  const uint32_t green = 0xFF00FF00u, yellow = 0xFFFFFF00u;
  // Sorting moves the players away from the order in which they were added, so each row is
  // recognised by its name.
  for (int row = 0; row < players->GetSize(); ++row) {
    const std::string name = players->GetText(row).Data();
    SCOPED_TRACE(name);
    const bool isGreen = name == "s0" || name == "s1" || name == "s2" || name == "s4";
    EXPECT_EQ(players->GetValue(row), isGreen ? 2 : 1);
    EXPECT_EQ(players->GetFtColor(row).Value(), isGreen ? green : yellow);
    EXPECT_EQ(players->GetSelColor(row).Value(), isGreen ? green : yellow);
    if (row > 0) EXPECT_LE(players->GetValue(row - 1), players->GetValue(row)) << "sorted by value";
  }
  EXPECT_EQ(Text(*display, 117), "Players: 7");

  // Rows 0 to 2 are the yellow players, so row 4 is a green one. Each step fills the list again,
  // and without keeping the index the selection would be lost every frame.
  players->SetCurSel(4, false);
  display->OnSimulate(nullptr);
  EXPECT_EQ(players->GetCurSel(), 4) << "the row index stays selected";

  // The colour table clamps the value of any state function.
  FillPlayerList(players, [](const PlayerIdentity &identity) { return identity.clientState; });
  // The raw client state is now the value. -1 and 0 share the first colour, and 4 and 7 share the
  // last, white, so values beyond either end take the colour at that end.
  for (int row = 0; row < players->GetSize(); ++row) {
    const int32_t value = players->GetValue(row);
    const uint32_t expected = value <= 0 ? 0xFFBF0000u : value == 1 ? yellow : value == 2 ? green
                              : value == 3 ? 0xFF0000FFu : 0xFFFFFFFFu;
    EXPECT_EQ(players->GetFtColor(row).Value(), expected) << "value " << value;
  }
}

TEST_F(RemoteMissionsTest, TheVotesShowCountsAndTheLeadingDifficulty) {
  network.hasVotes = true;
  for (const char *name : {"A", "B", "C"})
    network.votes.missions.Add(LocalizedString(RString(name), LocalizedString::PlainText));
  // Two counts for three missions: C has no count of its own and must show as 0 instead of being
  // read past the end.
  network.votes.missionVotes.Add(1);
  network.votes.missionVotes.Add(2);
  // In small letters, to show that the level is found without regard to case and then shown by its
  // display name.
  network.votes.diff = RString("veteran");
  network.canSelect = true, network.serverState = 1;
  Ref<DisplayRemoteMissions> display = new DisplayRemoteMissions();
  display->OnSimulate(nullptr);
  EXPECT_EQ(Rows(*display, 116), (Texts{"1: A", "2: B", "0: C"}));
  EXPECT_EQ(Text(*display, 119), "Leading: Veteran Soldier");
  EXPECT_EQ(Text(*display, 118), "") << "no time-out";
  network.timeout = 30;
  // Names no level of the config, so the text must be emptied and not keep the leader of the step
  // before.
  network.votes.diff = RString("Nobody");
  display->OnSimulate(nullptr);
  EXPECT_EQ(Text(*display, 119), "");
  EXPECT_EQ(Text(*display, 118), "30 s left");
  // The votes themselves stay in the lobby; the flag alone must empty the list.
  network.hasVotes = false;
  display->OnSimulate(nullptr);
  EXPECT_TRUE(Rows(*display, 116).empty());
}

class PadMissionsTest : public RemoteMissionsTest {
protected:
  void SetUp() override {
    RemoteMissionsTest::SetUp();
    // Replaces the island form that the base fixture loaded. The display is made after this and
    // after the missions were added, because its constructor already lists them and shows the
    // details of the first.
    Config(RemoteWorlds + PadResource() + VotedResource());
    display = new DisplayXRemoteMissions();
  }
  void TearDown() override {
    // Released before the base class removes the levels and takes down what the display was built
    // on.
    display = Ref<DisplayXRemoteMissions>();
    RemoteMissionsTest::TearDown();
  }
  int32_t FocusedIdc() const {
    const IControl *focused = display->GetFocused();
    return focused ? focused->GetIDC() : -1;
  }
  Ref<DisplayXRemoteMissions> display;
};

TEST_F(PadMissionsTest, AGameTypeListsTheMissionsOfKnownWorlds) {
  EXPECT_EQ(Rows(*display, 106), (Texts{"Capture", "Deathmatch"}));
  EXPECT_EQ(std::string(List(*display, 106)->GetData(0).Data()), "CTF");
  EXPECT_EQ(List(*display, 106)->GetCurSel(), 0);
  EXPECT_EQ(Rows(*display, 102), (Texts{"Alpha", "Charlie"})) << "Delta's world is no class of CfgWorlds";
  // The value of a row is the mission's index in the server's list, not the row number. Charlie
  // stands in row 1 but has index 2, since Bravo between them is of another type.
  EXPECT_EQ(List(*display, 102)->GetValue(0), 0);
  EXPECT_EQ(List(*display, 102)->GetValue(1), 2);
  // Unlike the island form, this one selects the current level at the start.
  EXPECT_EQ(List(*display, 104)->GetCurSel(), LevelBase() + 1);
  EXPECT_EQ(std::string(display->GetSelectedMission().Data()), "m1.Intro");
  EXPECT_EQ(Text(*display, 101), "Intro Island") << "the selected mission's details at the start";
  EXPECT_FALSE(display->GetCtrl(116)->IsEnabled());
  EXPECT_FALSE(dynamic_cast<Control *>(display->GetCtrl(103))->IsVisible());
}

TEST_F(PadMissionsTest, TheDetailsOfAMission) {
  // Takes the index in the server's list, so 2 is Charlie with its limits of 2 and 100.
  display->ShowMissionInfo(2);
  EXPECT_EQ(Text(*display, 101), "Intro Island");
  EXPECT_EQ(Text(*display, 110), "2");
  EXPECT_EQ(Text(*display, 111), "64") << "100 players show as 64";
  // Delta is in no list of the form, but its index can still be asked for. Without a class there
  // is no description, so the plain world name is shown.
  display->ShowMissionInfo(3);
  EXPECT_EQ(Text(*display, 101), "Nowhere");
  EXPECT_EQ(Text(*display, 111), "8");
  display->ShowMissionInfo(-1);
  // The three texts are joined, so one comparison proves all of them empty.
  EXPECT_EQ(Text(*display, 101) + Text(*display, 110) + Text(*display, 111), "");
}

TEST_F(PadMissionsTest, ARowPastAShrunkListNamesNoMission) {
  CListBoxContainer *missions = List(*display, 102);
  // Plants an index past the four missions, as if the row were older than the server's list.
  missions->SetValue(0, 9);
  missions->SetCurSel(0, false);
  EXPECT_EQ(display->GetSelectedMission().GetLength(), 0);
  // Fills the details first, so that the event after it is seen to empty them.
  display->ShowMissionInfo(2);
  display->OnLBSelUnchanged(102, 0);
  EXPECT_EQ(Text(*display, 101) + Text(*display, 110) + Text(*display, 111), "");

  // Index 2 is valid again until the list is cut to the indexes 0 and 1. It must be checked
  // against the size at the time of use, not when the row was made.
  missions->SetValue(0, 2);
  network.missions.Resize(2);
  display->ShowSelectedMissionInfo();
  EXPECT_EQ(Text(*display, 101), "") << "index 2 is gone from the server's list";
  EXPECT_EQ(display->GetSelectedMission().GetLength(), 0);
}

TEST_F(PadMissionsTest, TheSelectionEventsWalkTheFocusOnward) {
  // Choosing a type does three things: it makes the mission list again, shows the details of its
  // first mission and moves the focus to 102. Choosing a mission then leads to the difficulties.
  List(*display, 106)->SetCurSel(1, true);
  EXPECT_EQ(Rows(*display, 102), Texts{"Bravo"});
  EXPECT_EQ(FocusedIdc(), 102);
  EXPECT_EQ(Text(*display, 101), "Desert Land");
  List(*display, 102)->SetCurSel(0, true);
  EXPECT_EQ(FocusedIdc(), 104);
  List(*display, 104)->SetCurSel(LevelBase(), true);
  EXPECT_EQ(display->GetDifficulty(), LevelBase());

  // The same walk with the event called directly. 104 is the last stop, so the focus stays there.
  display->OnLBListSelChanged(106, 0);
  EXPECT_EQ(FocusedIdc(), 102);
  display->OnLBListSelChanged(102, 0);
  EXPECT_EQ(FocusedIdc(), 104);
  display->OnLBListSelChanged(104, 0);
  EXPECT_EQ(FocusedIdc(), 104);
}

TEST_F(RemoteMissionsTest, TheVotersDisplayIgnoresOKAndEndsOnceOnButtonThree) {
  Ref<DisplayXVotedMissions> voted = new DisplayXVotedMissions();
  EXPECT_EQ(voted->GetIDD(), 41);
  EXPECT_FALSE(voted->GetCtrl(116)->IsEnabled());
  voted->OnButtonClicked(1);
  EXPECT_EQ(voted->GetExitCode(), -1);
  voted->OnButtonClicked(3);
  EXPECT_EQ(voted->GetExitCode(), 3);
  // Puts the exit code back to open, so that button 2 can set it. Button 3 comes too late and must
  // not replace the 2.
  voted->Exit(-1);
  voted->OnButtonClicked(2);
  voted->OnButtonClicked(3);
  EXPECT_EQ(voted->GetExitCode(), 2);

  // The right to vote in state 2 keeps this display open, and the same step fills its players.
  network.canVote = true, network.serverState = 2;
  network.AddPlayer(3, "Ann", 3);
  Ref<DisplayXVotedMissions> running = new DisplayXVotedMissions();
  running->OnSimulate(nullptr);
  EXPECT_EQ(running->GetExitCode(), -1);
  EXPECT_EQ(Rows(*running, 105), Texts{"Ann"});
  EXPECT_EQ(Text(*running, 117), "Players: 1");
}

} // namespace
