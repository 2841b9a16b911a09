// The multiplayer briefings of the host and of a client: the readiness
// list and its count, the start with its confirmation, ready, the return
// to the lobby and the closing by the server state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Ui/displayMPGetReady.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "tests/lib/Ui/playersNetworkFixture.hpp"

namespace {

using uitest::SessionDisplayClass;
using uitest::SessionTextClass;

// The caption stays empty because the tests reach a button by its idc and look at its visibility
// and its clicks, not at its text.
std::string GetReadyButton(const char *name, int idc) {
  return std::string("class ") + name + " { type = 1; idc = " + std::to_string(idc) +
         "; x = 0.1; y = 0.9; w = 0.1; h = 0.04; text = \"\"; };";
}

// Host and client get the same controls, so one set of idcs serves both displays: 1 starts or
// reports ready, 2 goes back, 120 is the readiness list, 121 its count and 122 the time left.
std::string GetReadyControls() {
  return GetReadyButton("Start", 1) + GetReadyButton("Back", 2) + GetReadyButton("Leave", 3) +
         uitest::SessionListClass("Players", 120) + SessionTextClass("Count", 121) +
         SessionTextClass("Timeout", 122) +
         // The briefing makes its panel 76 only inside a group.
         "class Group { type = 15; idc = 20; x = 0.8; y = 0.8; w = 0.1; h = 0.1; class controls { " +
         SessionTextClass("Panel", 76) + " }; };";
}

// Each test builds its displays after SetUp, then changes the network member directly and calls
// OnSimulate to let a display see the change.
class GetReadyTest : public uitest::SessionDisplayTest {
protected:
  void SetUp() override {
    SessionDisplayTest::SetUp();
    // The %d entries are format strings: three counted players turn the first into "3 players",
    // and a timeout of 30 turns the last into "30 s left".
    Strings("STR_DISP_SRVSETUP_PLAYERS,%d players\nSTR_MSG_LAUNCH_GAME,Launch?\n"
            "STR_MSG_CONFIRM_RETURN_LOBBY_CLIENT,Back to the lobby?\nSTR_DISP_XBOX_HINT_YES,Yes\n"
            "STR_DISP_XBOX_HINT_NO,No\nSTR_DISP_MP_TIMEOUT,%d s left\n");
    // The client's class has colours of its own, which neither display
    // reads.
    Config(std::string(uitest::SessionMsgBoxClass) +
           "class RscDisplayServerGetReady { idd = 60; color0[] = {1, 0, 0, 1}; color1[] = {1, 1, 0, 1};"
           " color2[] = {0, 1, 0, 1}; class controls { " + GetReadyControls() + " }; };\n" +
           "class RscDisplayClientGetReady { idd = 61; color0[] = {0, 0, 0, 1}; color1[] = {0, 0, 0, 1};"
           " color2[] = {0, 0, 0, 1}; class controls { " + GetReadyControls() + " }; };\n");
    // With server state 6 both briefings stay open. Tests that need a display to close switch to 7
    // or, for the client, 3.
    network.serverState = 6;
    network.clientState = 5;
    // The last argument is the client state, from which the readiness follows: 10 gives 2, 9 gives
    // 1 and 5 gives 0. The players are added from most to least ready, the reverse of the expected
    // list, so a list left unsorted would fail.
    network.AddPlayer(3, "Cid", 10);
    network.AddPlayer(4, "Ann", 9);
    network.AddPlayer(5, "Bob", 5);
    // The arguments are side and player. Of the five roles, those of players 3, 5 and 4 have an
    // identity, so the count is 3 and not 5.
    network.AddRole(1, 3);
    network.AddRole(0, 1);  // nobody
    network.AddRole(1, 5);
    network.AddRole(2, 4);
    network.AddRole(3, 7);  // a player without an identity
  }
  static CListBoxContainer *List(const Display &display) {
    return dynamic_cast<CListBoxContainer *>(display.GetCtrl(120));
  }
  // Joins the text and value of a row, as in "Bob=0", so one comparison checks names, readiness
  // and order together.
  static std::vector<std::string> Rows(const Display &display) {
    std::vector<std::string> rows;
    const CListBoxContainer *list = List(display);
    for (int i = 0; i < list->GetSize(); ++i)
      rows.push_back(std::string(list->GetText(i).Data()) + "=" + std::to_string(list->GetValue(i)));
    return rows;
  }
  uitest::PlayersNetwork network;
};

// Opening a display reports client state 9 by itself, hence one 9 for the host and one for the
// client. The client's own colours are all black, so reading them by mistake would give 0xFF000000
// in the checks below.
TEST_F(GetReadyTest, OpeningSetsBriefingShownAndBothReadTheHostsColours) {
  Ref<DisplayServerGetReady> host = new DisplayServerGetReady();
  Ref<DisplayClientGetReady> client = new DisplayClientGetReady();
  EXPECT_EQ(network.clientStates, (std::vector<int32_t>{9, 9}));
  for (const DisplayMPGetReady *display : {static_cast<DisplayMPGetReady *>(host.GetRef()),
                                           static_cast<DisplayMPGetReady *>(client.GetRef())}) {
    // Packed colours hold alpha, red, green and blue from the top byte down: {1, 0, 0, 1} becomes
    // FF, FF, 00, 00.
    EXPECT_EQ(display->GetReadyColor(0).Value(), 0xFFFF0000u);
    EXPECT_EQ(display->GetReadyColor(1).Value(), 0xFFFFFF00u);
    EXPECT_EQ(display->GetReadyColor(2).Value(), 0xFF00FF00u);
    // The count is written by OnSimulate, not on opening, so it is still empty here.
    EXPECT_EQ(Text(*display, 121), "");
    EXPECT_FALSE(display->IsInGame());
    // Without a map control the map queries answer nothing.
    Vector3P at;
    EXPECT_EQ(display->GetMapObjectUnderCursor(), nullptr);
    EXPECT_FALSE(display->GetMapCursorPosition(at));
    EXPECT_EQ(display->GetMapLinkedObject(), nullptr);
  }
  EXPECT_EQ(host->GetIDD(), 60);
  EXPECT_EQ(client->GetIDD(), 61);
}

TEST_F(GetReadyTest, TheListHoldsRolesOfPlayersWithIdentitiesByReadiness) {
  Ref<DisplayServerGetReady> host = new DisplayServerGetReady();
  host->OnSimulate(nullptr);
  EXPECT_EQ(Rows(*host), (std::vector<std::string>{"Bob=0", "Ann=1", "Cid=2"}));
  EXPECT_TRUE(List(*host)->IsReadOnly());
  // The row colour is chosen by the readiness value: Bob has 0 and takes color0, red, while Cid
  // has 2 and takes color2, green.
  EXPECT_EQ(List(*host)->GetFtColor(0).Value(), 0xFFFF0000u);
  EXPECT_EQ(List(*host)->GetSelColor(2).Value(), 0xFF00FF00u);
  EXPECT_EQ(Text(*host, 121), "3 players");

  // The selected row index is kept, without the event.
  List(*host)->SetCurSel(2, false);
  network.identities[0].clientState = 5;
  host->OnSimulate(nullptr);
  // What is kept is the index and not the player: row 2 was Cid before the refill and is Ann after
  // it. Cid and Bob now tie at 0, and Bob comes first although Cid was added earlier.
  EXPECT_EQ(List(*host)->GetCurSel(), 2);
  EXPECT_EQ(Rows(*host), (std::vector<std::string>{"Bob=0", "Cid=0", "Ann=1"}));
}

TEST_F(GetReadyTest, ValuesOutsideTheColoursTakeTheNearestAndAMissingListStillCounts) {
  Ref<DisplayServerGetReady> host = new DisplayServerGetReady();
  const PackedColor colors[2] = {PackedColor(0xFF000001u), PackedColor(0xFF000002u)};
  // The return value is the number of listed players, so the caller gets its count even when the
  // display has no list control.
  EXPECT_EQ(FillReadyList(nullptr, GetReadyState, colors, 2), 3);
  // Cid (state 10) is 2 and more than the colours; the others are 1.
  EXPECT_EQ(FillReadyList(List(*host), GetReadyState, colors, 2), 3);
  // Cid sorts last with readiness 2, but two colours allow only the indices 0 and 1, so he takes
  // colors[1].
  EXPECT_EQ(List(*host)->GetFtColor(2).Value(), 0xFF000002u);
  // The replaced readiness function gives -4 for everyone, which is raised to index 0.
  EXPECT_EQ(FillReadyList(List(*host), [](const PlayerIdentity &) { return int32_t(-4); }, colors, 2), 3);
  EXPECT_EQ(List(*host)->GetSelColor(0).Value(), 0xFF000001u);
}

// Hiding concerns visibility alone. The rows are refilled under the panel, so the list is current
// as soon as the panel goes away.
TEST_F(GetReadyTest, TheListHidesWhileThePanelShowsAndIsStillFilled) {
  Ref<DisplayClientGetReady> client = new DisplayClientGetReady();
  ASSERT_NE(client->GetCtrl(76), nullptr);
  client->GetCtrl(76)->ShowCtrl(true);
  client->OnSimulate(nullptr);
  EXPECT_FALSE(client->GetCtrl(120)->IsVisible());
  EXPECT_EQ(List(*client)->GetSize(), 3);
  client->GetCtrl(76)->ShowCtrl(false);
  client->OnSimulate(nullptr);
  EXPECT_TRUE(client->GetCtrl(120)->IsVisible());
}

// Bob's state 5 is what makes the host ask. The states 9 and 10 of the other two do not, as the
// next test shows by raising Bob to 9.
TEST_F(GetReadyTest, TheHostStartsOnceAskingFirstWhileSomeoneLoads) {
  Ref<DisplayServerGetReady> host = new DisplayServerGetReady();
  host->OnSimulate(nullptr);
  host->OnButtonClicked(1);
  ASSERT_NE(host->GetMsgBox(), nullptr);
  EXPECT_EQ(host->GetMsgBox()->GetIDD(), 204);
  EXPECT_EQ(std::string(host->GetMsgBox()->text.Data()), "Launch?");
  // Answer 2 is No and 1 is Yes. After No the start button must still work, so the question can be
  // asked again.
  uitest::AnswerMsgBox(*host, 2);
  EXPECT_TRUE(network.serverStates.empty()) << "No keeps the briefing";
  host->OnButtonClicked(1);
  uitest::AnswerMsgBox(*host, 1);
  EXPECT_EQ(network.serverStates, std::vector<int32_t>{7});
  // Starting and closing are two steps. The click sends state 7, marks the display done and hides
  // the button, but the exit code stays -1 until OnSimulate sees the server in state 7.
  EXPECT_TRUE(host->IsDone());
  EXPECT_FALSE(host->GetCtrl(1)->IsVisible());
  host->OnButtonClicked(1);
  EXPECT_EQ(host->GetMsgBox(), nullptr);
  EXPECT_EQ(network.serverStates, std::vector<int32_t>{7}) << "a second start sends nothing";
  EXPECT_EQ(host->GetExitCode(), -1);

  network.serverState = 7;
  host->OnSimulate(nullptr);
  EXPECT_EQ(host->GetExitCode(), 1);
}

TEST_F(GetReadyTest, TheHostStartsAtOnceWhenEveryoneHasSeenTheBriefing) {
  network.identities[2].clientState = 9;
  Ref<DisplayServerGetReady> host = new DisplayServerGetReady();
  host->OnSimulate(nullptr);
  host->OnButtonClicked(1);
  EXPECT_EQ(host->GetMsgBox(), nullptr);
  EXPECT_EQ(network.serverStates, std::vector<int32_t>{7});
}

// The recorded states tell the whole story: 9 on opening, 10 for the first ready click, nothing
// for the second, and 5 once the return to the lobby is confirmed.
TEST_F(GetReadyTest, AClientReportsReadyOnceAndGoesBackToTheLobbyOnYes) {
  Ref<DisplayClientGetReady> client = new DisplayClientGetReady();
  client->OnButtonClicked(1);
  client->OnButtonClicked(1);
  EXPECT_EQ(network.clientStates, (std::vector<int32_t>{9, 10}));
  EXPECT_FALSE(client->GetCtrl(1)->IsVisible());
  EXPECT_EQ(client->GetExitCode(), -1);

  client->OnButtonClicked(2);
  ASSERT_NE(client->GetMsgBox(), nullptr);
  EXPECT_EQ(client->GetMsgBox()->GetIDD(), 228);
  EXPECT_EQ(std::string(client->GetMsgBox()->text.Data()), "Back to the lobby?");
  // No sends nothing and leaves the display open, even for a client who has already reported
  // ready.
  uitest::AnswerMsgBox(*client, 2);
  EXPECT_EQ(client->GetExitCode(), -1);
  client->OnButtonClicked(2);
  uitest::AnswerMsgBox(*client, 1);
  EXPECT_EQ(network.clientStates, (std::vector<int32_t>{9, 10, 5}));
  EXPECT_EQ(client->GetExitCode(), 2);
}

TEST_F(GetReadyTest, AClientFollowsTheServerState) {
  struct Case {
    int32_t state, timeout;
    const char *line;
    int32_t exitCode;
  };
  // The largest int32 stands for no time limit and leaves the line empty. In states 7 and 3 the
  // line is empty despite a timeout of 30, because the display closes, with exit code 1 or 3.
  const Case cases[] = {
      {6, 30, "30 s left", -1}, {6, 2147483647, "", -1}, {7, 30, "", 1}, {3, 30, "", 3},
  };
  for (const Case &c : cases) {
    network.serverState = c.state, network.timeout = c.timeout;
    // A new display for each case keeps an exit code set by one case from reaching the next.
    Ref<DisplayClientGetReady> client = new DisplayClientGetReady();
    client->OnSimulate(nullptr);
    EXPECT_EQ(Text(*client, 122), c.line) << c.state;
    EXPECT_EQ(client->GetExitCode(), c.exitCode) << c.state;
  }
}

} // namespace
