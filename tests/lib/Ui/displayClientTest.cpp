// Joining a session and the client lobby: the join answers, the lobby's
// frame by the server state, its players list and progress bar, and what
// it does when its children close.
#include "lib/Ui/displayClient.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Mission/missionTemplate.hpp"
#include "lib/Ui/displayRemoteMissions.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/multiplayerSetup.hpp"
#include "lib/Ui/sessionDisplays.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Ui/playersNetworkFixture.hpp"

namespace {

using uitest::SessionDisplayClass;
using uitest::SessionListClass;
using uitest::SessionTextClass;

// The players network that also answers the join and the progress and
// records the mission choice and the votes.
class ClientNetwork : public uitest::PlayersNetwork {
public:
  // Notes the three arguments as one string in joins, and the call itself in actions.
  // ResetServerProgress writes to the same actions list, so a test can check the order of the two
  // calls as well as that they happened.
  int32_t JoinSession(int32_t kind, const RString &address, const RString &password) override {
    joins.push_back(std::to_string(kind) + " " + address.Data() + " " + password.Data());
    actions.push_back("Join");
    return joinAnswer;
  }
  void ResetServerProgress() override { actions.push_back("ResetProgress"); }
  // The first value is the total and the second the part done. Until a test sets hasProgress, the
  // base manager answers, so the bar's values without a transfer come from the real code and not
  // from this stub.
  void GetServerProgress(float &first, float &second) const override {
    if (!hasProgress) return NetworkManager::GetServerProgress(first, second);
    first = total, second = done;
  }
  // The text keeps both arguments, so "Select m2.Intro 1" is mission "m2.Intro" with value 1. An
  // empty mission name leaves two spaces in a row. VoteMission differs only in its first word,
  // which is how the tests tell the two routes apart.
  void SelectMission(const RString &mission, int32_t value) override {
    actions.push_back(std::string("Select ") + mission.Data() + " " + std::to_string(value));
  }
  void VoteMission(const RString &mission, int32_t value) override {
    actions.push_back(std::string("Vote ") + mission.Data() + " " + std::to_string(value));
  }

  int32_t joinAnswer = 0;
  std::vector<std::string> joins;
  bool hasProgress = false;
  float total = 1, done = 0;
};

// One "key,text" pair a line. The join test compares its message boxes with the first four texts,
// and the frame test compares the lobby's text with "Waiting for the host", so a text changed here
// must be changed in those tables too.
const char *const ClientStrings =
    "STR_MSG_MP_PASSWORD,Wrong password\nSTR_MSG_MP_VERSION,Other version\n"
    "STR_MSG_MP_CONNECT_ERROR,No connection\nSTR_MSG_MP_SESSION_FULL,Session full\n"
    "STR_DISP_CLIENT_TEXT,Waiting for the host\nSTR_XBOX_VOTED_TIMEOUT,%d s\n";

// Holds a class for the lobby and for each display it opens in these tests. The numbers 17, 126
// and 70 given to the child displays are the ones the closing test passes to OnChildDestroyed.
std::string ClientResources() {
  // The progress test needs this control: it requires GetProgress to be non-null and to be the
  // same object as the control found by DisplayClient::IdcProgress.
  const std::string progress =
      "class Progress { type = 8; idc = 103; x = 0; y = 0.8; w = 1; h = 0.05; colorBar[] = {1, 1, 1, 1}; };";
  return std::string(uitest::SessionMsgBoxClass) +
         "class CfgWorldList { class Intro {}; };\n"
         "class CfgWorlds { class Intro { worldName = \"worlds\\intro\"; }; };\n" +
         SessionDisplayClass("RscDisplayClient", 33, SessionTextClass("Text", 101) +
                                                       SessionListClass("Players", 102, 0.2f) + progress) +
         SessionDisplayClass("RscDisplayRemoteMissions", 17, SessionListClass("Islands", 101, 0) +
                                                               SessionListClass("Missions", 102, 0.1f) +
                                                               SessionListClass("Difficulties", 104, 0.2f)) +
         SessionDisplayClass("RscDisplayRemoteMissionVoted", 126, "") +
         SessionDisplayClass("RscDisplayMultiplayerSetup", 70, "");
}

// A child that is not the mission list but has a list 102 of its own.
class OtherChoice : public Display {
public:
  // Uses the mission list's resource, so the same controls exist, but a dynamic_cast to
  // DisplayRemoteMissions fails. The lobby then has to read the choice from the list control
  // itself.
  OtherChoice() { LoadDisplayResource("RscDisplayRemoteMissions"); }
};

// Gives each test two missions, two difficulty levels of its own and a network in server state 1.
// The network outlives the lobbies a test creates, so tests that loop over cases must clear what
// it recorded.
class ClientLobbyTest : public uitest::SessionDisplayTest {
protected:
  void SetUp() override {
    SessionDisplayTest::SetUp();
    UseWorldFiles({"intro"});
    Strings(ClientStrings);
    Config(ClientResources());
    ::Config &config = Glob().config;
    // The levels live in the global configuration, which may already hold some. The count taken
    // here is the index of the first level added below: with none before, Recruit is 0 and Veteran
    // is 1.
    previousLevels = config.diffSettings.Size();
    previousDifficulty = config.difficulty, previousDefault = config.diffDefault;
    for (const char *name : {"Recruit", "Veteran"}) {
      DifficultySettings level;
      level.name = RString(name);
      config.diffSettings.Add(level);
    }
    // The current difficulty is Recruit and the default is Veteran. They differ on purpose, so a
    // test can see which of the two the lobby used.
    config.difficulty = previousLevels;
    config.diffDefault = previousLevels + 1;
    network.AddMission("m1", "Intro", "CTF", "Alpha");
    network.AddMission("m2", "Intro", "CTF", "Bravo");
    // In this state the lobby waits for the host and opens the mission choice once the player may
    // select or vote, as the table in EachServerStateHasItsFrame shows.
    network.serverState = 1;
  }
  void TearDown() override {
    ::Config &config = Glob().config;
    while (config.diffSettings.Size() > previousLevels) config.diffSettings.Delete(config.diffSettings.Size() - 1);
    // Both values are indices into the level list, so they go back together with the removal of
    // the added levels. Otherwise they could point past the end of the shortened list.
    config.difficulty = previousDifficulty, config.diffDefault = previousDefault;
    SessionDisplayTest::TearDown();
  }
  // Null when the display has no such control or it is of another type; Rows then gives an empty
  // result.
  static CListBoxContainer *List(const ControlsContainer &display, int32_t idc) {
    return dynamic_cast<CListBoxContainer *>(display.GetCtrl(idc));
  }
  // The rows of the list as "text=value".
  static std::vector<std::string> Rows(const ControlsContainer &display, int32_t idc) {
    std::vector<std::string> rows;
    const CListBoxContainer *list = List(display, idc);
    for (int i = 0; list && i < list->GetSize(); ++i)
      rows.push_back(std::string(list->GetText(i).Data()) + "=" + std::to_string(list->GetValue(i)));
    return rows;
  }
  // The lobby with the players Abel (client state 4), Bea (12) and Cole
  // (3); the local player is Abel.
  Ref<DisplayClient> Lobby() {
    // The players get ids 2, 3 and 4 and stand in network.identities in this order, so
    // identities[1] is Bea and identities[2] is Cole. Every call adds three more entries: call it
    // once per test, or clear the identities between calls.
    network.AddPlayer(2, "Abel", 4);
    network.AddPlayer(3, "Bea", 12);
    network.AddPlayer(4, "Cole", 3);
    return new DisplayClient();
  }

  ClientNetwork network;
  int previousLevels = 0;
  int32_t previousDifficulty = 0, previousDefault = 0;
};

// Answer 0 opens the lobby and 1 to 4 each give their own message. 7 stands for an answer with no
// message: neither a lobby nor a box appears.
TEST_F(ClientLobbyTest, TheJoinAnswerOpensTheLobbyOrTellsWhyNot) {
  const struct {
    int32_t answer;
    const char *box;  // null: no box
    bool lobby;
  } cases[] = {
      {0, nullptr, true},         {1, "Wrong password", false}, {2, "Other version", false},
      {3, "No connection", false}, {4, "Session full", false},  {7, nullptr, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.answer);
    network.joinAnswer = c.answer;
    network.actions.clear();
    network.joins.clear();
    Ref<Display> browser = new OtherChoice();
    ConnectToSession(browser, 2, "10.0.0.1:2302", "secret");
    EXPECT_EQ(network.joins, std::vector<std::string>{"2 10.0.0.1:2302 secret"});
    // The progress is reset after the join and for every answer, refused ones included.
    EXPECT_EQ(network.actions, (std::vector<std::string>{"Join", "ResetProgress"}));
    EXPECT_EQ(dynamic_cast<DisplayClient *>(browser->GetChild()) != nullptr, c.lobby);
    if (!c.lobby) EXPECT_EQ(browser->GetChild(), nullptr);
    const MsgBox *box = browser->GetMsgBox();
    if (!c.box) {
      EXPECT_EQ(box, nullptr);
      continue;
    }
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(std::string(box->text.Data()), c.box);
    EXPECT_EQ(box->GetIDD(), -1);
    // The box may lack control 2 or merely hide it; either one passes.
    const IControl *cancel = box->GetCtrl(2);
    EXPECT_TRUE(!cancel || !cancel->IsVisible()) << "OK only";
  }
}

// Runs one frame of a new lobby for each row. State 0 ends the lobby with 3, state 1 offers the
// missions only if the player may select or vote, and states 3 and 9 open the setup. The rows for
// 2 and 10 grant both rights to show that these alone open nothing.
TEST_F(ClientLobbyTest, EachServerStateHasItsFrame) {
  const struct {
    int32_t state;
    bool select, vote, identity;
    int32_t exit;
    const char *text;
    const char *child;  // "missions", "setup" or "" for none
  } cases[] = {
      {0, true, true, true, 3, "", ""},
      {1, false, false, true, -1, "Waiting for the host", ""},
      {1, true, false, true, -1, "Waiting for the host", "missions"},
      {1, false, true, true, -1, "Waiting for the host", "missions"},
      {2, true, true, true, -1, "Waiting for the host", ""},
      {3, false, false, true, -1, "", "setup"},
      {9, false, false, true, -1, "", "setup"},
      {5, false, false, false, -1, "", ""},
      {10, true, true, true, -1, "", ""},
  };
  // Called here only for the players it adds to the network; the loop replaces this lobby with a
  // new one in each case.
  Ref<DisplayClient> lobby = Lobby();
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " select " << c.select << " vote " << c.vote);
    network.serverState = c.state;
    network.canSelect = c.select, network.canVote = c.vote;
    // Id 2 is Abel and 99 belongs to nobody, so the local player then has no identity. The players
    // list must still show all three rows.
    network.player = c.identity ? 2 : 99;
    lobby = new DisplayClient();
    lobby->OnSimulate(nullptr);
    EXPECT_EQ(lobby->GetExitCode(), c.exit);
    EXPECT_EQ(Text(*lobby, DisplayClient::IdcText), c.text);
    const std::string child = dynamic_cast<DisplayRemoteMissions *>(lobby->GetChild())      ? "missions"
                              : dynamic_cast<DisplayMultiplayerSetup *>(lobby->GetChild()) ? "setup"
                              : lobby->GetChild()                                          ? "other"
                                                                                           : "";
    EXPECT_EQ(child, c.child);
    EXPECT_EQ(Rows(*lobby, DisplayClient::IdcPlayers).size(), c.state == 0 ? 0u : 3u)
        << "the list is filled in every state but 0";
  }
}

TEST_F(ClientLobbyTest, TheChainStepsTheMissionChoiceAndNotTheLobby) {
  Ref<DisplayClient> lobby = Lobby();
  network.canSelect = true;
  // SimulateHUD goes through the chain of displays, while the other tests call OnSimulate to run
  // the lobby's own frame directly. The first call has no child to pass to, so the lobby runs and
  // opens the choice.
  lobby->SimulateHUD(nullptr);
  Display *choice = dynamic_cast<DisplayRemoteMissions *>(lobby->GetChild());
  ASSERT_NE(choice, nullptr);
  // Dora is the probe: had the lobby run its frame again, its list would have been refilled with
  // four rows.
  network.AddPlayer(5, "Dora", 4);
  lobby->SimulateHUD(nullptr);
  EXPECT_EQ(lobby->GetChild(), choice) << "one child stays open";
  EXPECT_EQ(Rows(*lobby, DisplayClient::IdcPlayers).size(), 3u) << "the lobby did not run its frame";
}

// The rows are ordered by value and then by name. State 3 gives value 0 and red, states 4 and 12
// give value 2 and green, and 13 keeps value 0, so Bea moves from the first row to the last when
// her state goes from 13 to 12.
TEST_F(ClientLobbyTest, ThePlayersAreRedUntilTheyHaveAMissionAndKeepTheRowIndex) {
  Ref<DisplayClient> lobby = Lobby();
  network.identities[1].clientState = 13;  // outside the states: colours and value as added
  lobby->OnSimulate(nullptr);
  EXPECT_EQ(Rows(*lobby, DisplayClient::IdcPlayers), (std::vector<std::string>{"Bea=0", "Cole=0", "Abel=2"}));
  network.identities[1].clientState = 12;
  lobby->OnSimulate(nullptr);
  CListBoxContainer *list = List(*lobby, DisplayClient::IdcPlayers);
  ASSERT_EQ(Rows(*lobby, DisplayClient::IdcPlayers), (std::vector<std::string>{"Cole=0", "Abel=2", "Bea=2"}));
  EXPECT_TRUE(list->IsReadOnly());
  EXPECT_EQ(list->GetFtColor(0), PackedColor(0xFFFF0000u));
  EXPECT_EQ(list->GetSelColor(0), PackedColor(0xFFFF0000u));
  for (int row : {1, 2}) {
    EXPECT_EQ(list->GetFtColor(row), PackedColor(0xFF00FF00u));
    EXPECT_EQ(list->GetSelColor(row), PackedColor(0xFF00FF00u));
  }
  // Row 2 is Bea, the last one. Without Cole only Abel and Bea remain, so index 2 has to become 1.
  list->SetCurSel(2, false);
  network.identities.Delete(2);  // Cole leaves; the index stays
  lobby->OnSimulate(nullptr);
  EXPECT_EQ(list->GetCurSel(), 1) << "the row index clamped to the shorter list";
  // Ann sorts in front of the other two. Row 1 was Bea before this frame and is Abel after it,
  // which shows that the selection does not follow the player.
  network.AddPlayer(6, "Ann", 0);
  list->SetCurSel(1, false);
  lobby->OnSimulate(nullptr);
  EXPECT_EQ(list->GetCurSel(), 1);
  EXPECT_EQ(std::string(list->GetText(1).Data()), "Abel") << "the index, not the player, is kept";
}

TEST_F(ClientLobbyTest, TheProgressBarShowsWhatTheClientReceived) {
  Ref<DisplayClient> lobby = Lobby();
  CProgressBar *bar = lobby->GetProgress();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar, dynamic_cast<CProgressBar *>(lobby->GetCtrl(DisplayClient::IdcProgress)));
  // No frame has run yet, so these are the values the bar has from its creation.
  EXPECT_FLOAT_EQ(bar->GetMaximum(), 1);
  EXPECT_FLOAT_EQ(bar->GetPos(), 0);
  network.hasProgress = true, network.total = 10, network.done = 4;
  lobby->OnSimulate(nullptr);
  EXPECT_FLOAT_EQ(bar->GetMinimum(), 0);
  EXPECT_FLOAT_EQ(bar->GetMaximum(), 10);
  EXPECT_FLOAT_EQ(bar->GetPos(), 4);
  // Both switches are needed: the first hands the question back to the base manager, the second
  // takes its session away. The bar must drop from 4 of 10 to 0 of 1 and not keep the last values.
  network.hasProgress = false, network.session = false;
  lobby->OnSimulate(nullptr);
  EXPECT_FLOAT_EQ(bar->GetMaximum(), 1) << "without a client";
  EXPECT_FLOAT_EQ(bar->GetPos(), 0);
}

// The right to select wins when the player has both rights. Without either, nothing is sent and no
// client state is reported, but the child is still closed. The trailing 1 in the expected actions
// is Veteran's index, which holds while previousLevels is 0.
TEST_F(ClientLobbyTest, TheMissionChoiceGoesToTheServerOrToTheVote) {
  const struct {
    bool select, vote, remoteList;
    std::vector<std::string> actions;
    std::vector<int32_t> states;
    bool voted;
  } cases[] = {
      {true, false, true, {"Select m2.Intro 1"}, {4}, false},
      {true, true, true, {"Select m2.Intro 1"}, {4}, false},
      {false, true, true, {"Vote m2.Intro 1"}, {4}, true},
      {false, false, true, {}, {}, false},
      {true, false, false, {"Select m2.Intro 1"}, {4}, false},
  };
  const int32_t veteran = previousLevels + 1;
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "select " << c.select << " vote " << c.vote << " list " << c.remoteList);
    network.canSelect = c.select, network.canVote = c.vote;
    network.actions.clear(), network.clientStates.clear();
    Ref<DisplayClient> lobby = new DisplayClient();
    if (c.remoteList) {
      Ref<DisplayRemoteMissions> choice = new DisplayRemoteMissions();
      lobby->SetChild(choice);
      // Row 1 is "m2", the second mission added in SetUp.
      List(*choice, DisplayRemoteMissions::IdcMissions)->SetCurSel(1, true);
      List(*choice, DisplayRemoteMissions::IdcDifficulties)->SetCurSel(previousLevels + 1, true);
      ASSERT_EQ(choice->GetDifficulty(), veteran);
      // Moves the default to Recruit after Veteran was picked in the list. The expected index can
      // then come only from the list's own choice and not from the default.
      Glob().config.diffDefault = previousLevels;
    } else {
      Ref<OtherChoice> choice = new OtherChoice();
      lobby->SetChild(choice);
      CListBoxContainer *missions = List(*choice, DisplayRemoteMissions::IdcMissions);
      missions->Clear();
      missions->SetData(missions->AddString("Bravo"), "m2.Intro");
      missions->SetCurSel(0, false);
      Glob().config.diffDefault = veteran;  // the default, not the current difficulty
    }
    lobby->OnChildDestroyed(MissionChoiceIDD, 1);
    EXPECT_EQ(network.actions, c.actions);
    EXPECT_EQ(network.clientStates, c.states);
    // Only a vote opens another display, the one with the votes; after a selection the lobby has
    // no child.
    EXPECT_EQ(dynamic_cast<DisplayXVotedMissions *>(lobby->GetChild()) != nullptr, c.voted);
    if (!c.voted) EXPECT_EQ(lobby->GetChild(), nullptr);
    EXPECT_EQ(lobby->GetExitCode(), -1);
  }
}

TEST_F(ClientLobbyTest, AChoiceWithoutASelectedRowNamesNoMission) {
  network.canSelect = true;
  Ref<DisplayClient> lobby = new DisplayClient();
  Ref<OtherChoice> choice = new OtherChoice();
  List(*choice, DisplayRemoteMissions::IdcMissions)->Clear();
  lobby->SetChild(choice);
  lobby->OnChildDestroyed(MissionChoiceIDD, 1);
  // The selection is still sent, with an empty name, hence the two spaces. The number is the
  // default difficulty from SetUp, because this child is not a DisplayRemoteMissions that could
  // give its own.
  EXPECT_EQ(network.actions, std::vector<std::string>{"Select  " + std::to_string(previousLevels + 1)});
}

// Exit 2 from 17, 60 or 70 ends the lobby with 2. From 126 it goes back to the mission choice, and
// only while the player may vote. Exit 1 from 70 or 126 keeps the lobby open, and so does 50 with
// either code. Exit 1 from the mission choice is left to the tests above.
TEST_F(ClientLobbyTest, ClosingChildrenEndTheLobbyOrReopenTheChoice) {
  const struct {
    int32_t idd, exit;
    bool vote;
    int32_t lobbyExit;
    bool reopened;
  } cases[] = {
      {17, 2, true, 2, false},   {60, 2, false, 2, false},  {70, 2, false, 2, false}, {70, 1, false, -1, false},
      {126, 2, true, -1, true}, {126, 2, false, -1, false}, {126, 1, true, -1, false}, {50, 1, true, -1, false},
      {50, 2, true, -1, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "idd " << c.idd << " exit " << c.exit << " vote " << c.vote);
    network.canVote = c.vote;
    network.actions.clear(), network.clientStates.clear();
    Ref<DisplayClient> lobby = new DisplayClient();
    lobby->SetChild(new OtherChoice());
    lobby->OnChildDestroyed(c.idd, c.exit);
    EXPECT_EQ(lobby->GetExitCode(), c.lobbyExit);
    EXPECT_EQ(dynamic_cast<DisplayRemoteMissions *>(lobby->GetChild()) != nullptr, c.reopened);
    if (!c.reopened) EXPECT_EQ(lobby->GetChild(), nullptr) << "the child is released";
    EXPECT_TRUE(network.actions.empty());
    EXPECT_TRUE(network.clientStates.empty());
  }
}

// Button 1's steps, each noting what the steps before it left: the
// campaign switch, the interface reset.
class LeavingSession : public MissionSessionFunctions {
public:
  // The text is built before the base method runs, so it shows the campaign as the caller left it.
  // The base call then makes the real change, which the later steps depend on.
  void SetCampaign(bool inUserFolder, RString directory, bool reset) override {
    steps.push_back(std::string("SetCampaign ") + (inUserFolder ? "1 " : "0 ") + directory.Data() +
                    (reset ? " 1" : " 0") + " campaign=" + CurrentCampaignProgress().campaign.Data());
    MissionSessionFunctions::SetCampaign(inUserFolder, directory, reset);
  }
  std::vector<std::string> steps;
};

// Writes into the session's own list of steps, so both recorders share a single order. It keeps
// only a reference: the session must live longer than this object.
class ResetRecordingUI : public AbstractUI {
public:
  explicit ResetRecordingUI(std::vector<std::string> &steps) : _steps(steps) {}
  void Reset() override {
    _steps.push_back("Reset groups=" + std::to_string(GMissionTemplate().groups.Size()) +
                     " difficulty=" + std::to_string(Glob().config.difficulty) +
                     " mission=" + CurrentCampaignProgress().mission.Data());
  }

private:
  std::vector<std::string> &_steps;
};

TEST_F(ClientLobbyTest, ButtonOneLeavesTheCampaignAndMissionBehindInOrder) {
  LeavingSession session;
  SetMissionSession(&session);
  World world;
  World *previousWorld = GWorld;
  GWorld = &world;
  world.SetInGameUI(new ResetRecordingUI(session.steps));
  const CampaignProgress previousProgress = CurrentCampaignProgress();
  for (bool known : {false, true}) {
    SCOPED_TRACE(known ? "identity known" : "no identity");
    session.steps.clear();
    CampaignProgress &progress = CurrentCampaignProgress();
    progress.campaign = "camp", progress.battle = "b1", progress.mission = "m1";
    // The difficulty, the added group and the campaign names are all set to something the button
    // must undo. Left at their reset values, they would let the test pass without any work done.
    Glob().config.difficulty = Glob().config.diffDefault - 1;
    GMissionTemplate().groups.Add(ArcadeGroup());
    Ref<DisplayClient> lobby = Lobby();
    network.player = known ? 3 : 99;
    lobby->OnButtonClicked(1);
    const std::string defaultLevel = std::to_string(Glob().config.diffDefault);
    // "SetCampaign 0  1" means not in the user folder, an empty directory and reset on. The
    // campaign is still "camp" at that moment. By the time of the interface reset, the groups, the
    // difficulty and the mission name must already be put back.
    EXPECT_EQ(session.steps, (std::vector<std::string>{"SetCampaign 0  1 campaign=camp",
                                                        "Reset groups=0 difficulty=" + defaultLevel + " mission="}));
    EXPECT_STREQ(CurrentCampaignProgress().campaign.Data(), "");
    EXPECT_STREQ(CurrentCampaignProgress().battle.Data(), "");
    EXPECT_EQ(Glob().config.difficulty, Glob().config.diffDefault);
    auto *setup = dynamic_cast<DisplayMultiplayerSetup *>(lobby->GetChild());
    // Leaving the campaign happens in both rounds; only the opening of the setup depends on the
    // local player having an identity.
    EXPECT_EQ(setup != nullptr, known);
    if (setup) EXPECT_FALSE(setup->GetListFlag()) << "the list flag is false";
    // The next round calls Lobby again, which would otherwise add the same three players a second
    // time.
    network.identities.Clear();
  }
  // The world and the session are local to this test, while the pointers to them are global. They
  // have to be taken back before the test returns.
  world.SetInGameUI(nullptr);
  GWorld = previousWorld;
  CurrentCampaignProgress() = previousProgress;
  GMissionTemplate().Clear();
  SetMissionSession(nullptr);
}

TEST_F(ClientLobbyTest, ButtonsThreeAndOne) {
  Ref<DisplayClient> lobby = Lobby();
  lobby->OnButtonClicked(3);
  EXPECT_EQ(lobby->GetExitCode(), 3);
  lobby->Exit(1);
  lobby->OnButtonClicked(3);
  EXPECT_EQ(lobby->GetExitCode(), 1) << "a set exit code stays";
  // -1 means that no exit code is set, so the lobby counts as open again for the steps below.
  lobby->Exit(-1);
  network.player = 99;
  lobby->OnButtonClicked(1);
  EXPECT_EQ(lobby->GetChild(), nullptr) << "no identity of the local player";
  network.player = 3;
  lobby->OnButtonClicked(1);
  EXPECT_NE(dynamic_cast<DisplayMultiplayerSetup *>(lobby->GetChild()), nullptr);
  EXPECT_EQ(lobby->GetExitCode(), -1);

  // Every other button is the container's: 7 leaves nothing behind and
  // opens nothing, 2 closes with 2.
  lobby->SetChild(nullptr);
  const CampaignProgress previousProgress = CurrentCampaignProgress();
  // Gives button 7 something to clear: the name must survive, since only button 1 leaves the
  // campaign.
  CurrentCampaignProgress().campaign = "camp";
  lobby->OnButtonClicked(7);
  EXPECT_STREQ(CurrentCampaignProgress().campaign.Data(), "camp");
  EXPECT_EQ(lobby->GetChild(), nullptr);
  EXPECT_EQ(lobby->GetExitCode(), -1);
  lobby->OnButtonClicked(2);
  EXPECT_EQ(lobby->GetExitCode(), 2);
  CurrentCampaignProgress() = previousProgress;
}

} // namespace
