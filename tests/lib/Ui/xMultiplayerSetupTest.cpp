// The game-pad set-up display against a recording network manager: keys
// and the overlay, taking and giving up roles with the pending request and
// its clock, the sides list, the per-frame refresh, the buttons and the
// children that carry the session through mission choice, briefing,
// mission and debriefing.
#include "lib/Ui/xMultiplayerSetup.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Ui/displayClient.hpp"
#include "lib/Ui/displayDebriefing.hpp"
#include "lib/Ui/displayMPPlayers.hpp"
#include "lib/Ui/displayRemoteMissions.hpp"
#include "lib/Ui/displayXServer.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/uiControls.hpp"
#include "tests/lib/Ui/sessionDisplaysFixture.hpp"
#include "tests/lib/Ui/xSessionFixture.hpp"

namespace xsetuptest {
namespace {

// The player value a role gets when it is given up or cleared, so the expected assignments below
// use it for "no human holds this role".
constexpr int32_t Nobody = PlayerRole::AIPlayer;
// These are bits and may be set together. Locked keeps a plain client from giving its role up;
// clearing all roles drops it and sets WithAI unless the header disables AI.
constexpr int32_t Locked = PlayerRole::PRFLocked, WithAI = PlayerRole::PRFEnabledAI;
using Assignment = uitest::RolesNetwork::Assignment;
using Assignments = std::vector<Assignment>;
using Log = std::vector<std::string>;

// All buttons share one place on the screen, which is harmless here because the tests press them
// by idc and not by position.
std::string Button(const char *name, int idc) {
  return std::string("class ") + name + " { type = 1; idc = " + std::to_string(idc) +
         "; x = 0.8; y = 0.9; w = 0.1; h = 0.03; text = \"" + name + "\"; };";
}

std::string XSetupResource() {
  using uitest::SessionListClass, uitest::SessionTextClass;
  // The idcs are what the tests address: 109 roles, 111 and 113 parameters with their titles at
  // 110 and 112, 114 players, 119 sides, 120 the player count.
  const std::string controls =
      Button("OK", 1) + Button("Cancel", 2) + Button("End", 3) + SessionTextClass("Mission", 101) +
      SessionTextClass("Island", 102) + SessionTextClass("Description", 103) + SessionListClass("Roles", 109, 0.3f) +
      SessionTextClass("Param1Title", 110) + SessionListClass("Param1", 111, 0.1f) +
      SessionTextClass("Param2Title", 112) + SessionListClass("Param2", 113, 0.2f) +
      SessionListClass("Players", 114, 0.85f) + SessionListClass("Sides", 119, 0.5f) +
      SessionTextClass("Count", 120) + Button("Players", 122) + Button("Nothing", 123) + Button("Advanced", 124);
  // Besides the display's own class, the text holds the overlay's message class and a world Isle,
  // whose description "Isle Land" is what the island text must show for the header's "Isle".
  return "class RscDisplayMultiplayerSetup { idd = 37; none = \"pnone\"; westUnlocked = \"pwu\"; westLocked = "
         "\"pwl\"; eastUnlocked = \"peu\"; eastLocked = \"pel\"; guerUnlocked = \"pgu\"; guerLocked = \"pgl\";"
         " civlUnlocked = \"pcu\"; civlLocked = \"pcl\"; colorUnassigned[] = {1, 0, 0, 1};"
         " colorAssigned[] = {1, 1, 0, 1}; colorConfirmed[] = {0, 1, 0, 1}; class controls { " +
         controls + " }; };\n"
                    "class RscMPSetupMessage { idd = 38; class controls { class Text { type = 0; idc = 101; x = 0;"
                    " y = 0; w = 0.4; h = 0.1; font = \"f\"; sizeEx = 0.03; text = \"\"; }; }; };\n"
                    "class CfgWorlds { class Isle { description = \"Isle Land\"; }; };\n";
}

// Each key is its own translation, so a test can compare the shown text with the key. The
// connected text is the exception, as its %d must be filled in, giving for example "3 connected".
std::string KeyRows() {
  std::string rows;
  for (const char *key :
       {"STR_NOT_ASSIGNED", "STR_WEST", "STR_EAST", "STR_GUERRILA", "STR_CIVILIAN", "STR_DISP_XBOX_HINT_MP_START",
        "STR_DISP_XBOX_HINT_MP_READY", "STR_MSG_MP_ASSIGN_PLAYERS", "STR_MSG_LAUNCH_GAME", "STR_DISP_XBOX_HINT_YES",
        "STR_DISP_XBOX_HINT_NO", "STR_MSG_CONFIRM_TERMINATE_SESSION_CLIENT", "STR_XBOX_MSG_ROLES_LOST"})
    rows += std::string(key) + "," + key + "\n";
  return rows + "STR_XBOX_MP_CONNECTED,%d connected\n";
}

// Holds a clock, a recording network and the display under test. Tests change the network's state
// directly, let the display refresh or handle an event, then compare the recorded assignments and
// log with what they expect.
class XMultiplayerSetupTest : public uitest::SessionDisplayTest {
protected:
  // The order matters: strings, resource, network and textures are in place before the display is
  // constructed, because it reads its pictures and colours at that point.
  void SetUp() override {
    SessionDisplayTest::SetUp();
    Strings(KeyRows());
    Config(XSetupResource() + uitest::SessionMsgBoxClass);
    // West 0 and 1; East 2, locked for player 3; side 9 role 3.
    network.Role(1, "");
    // A role's index is its order of adding, and that index appears in assignments and as row
    // value in the roles list: 0 and 1 West, 2 East, 3 side 9.
    network.Role(1, "");
    network.Role(0, "", 3, Locked);
    network.Role(9, "");
    // Player 2 is the local player, whether a test makes this machine host, admin or plain client.
    // Players 3 and 4 are others whose roles must not be offered.
    network.AddPlayer(2, "Host");
    network.AddPlayer(3, "Ann");
    network.AddPlayer(4, "Bob");
    network.header.island = RString("Isle");
    network.header.name = LocalizedString(RString("Raid"), LocalizedString::PlainText);
    // Values and texts belong together by index: "Short" is 10 and "Long" is 20.
    for (float value : {10.0f, 20.0f}) network.header.valuesParam1.Add(value);
    for (const char *text : {"Short", "Long"})
      network.header.textsParam1.Add(LocalizedString(RString(text), LocalizedString::PlainText));
    network.header.titleParam1 = LocalizedString(RString("Time"), LocalizedString::PlainText);
    for (const char *picture : {"pnone", "pwu", "pwl", "peu", "pel", "pgu", "pgl", "pcu", "pcl"}) NamedTexture(picture);
    // The start of the test's clock. A pending request lasts 500 from the moment it is made, so
    // one made now ends at 1500.
    frame.now = 1000;
    display = new DisplayXMultiplayerSetup();
    // The roles list is rebuilt only while it has not the focus.
    display->FocusCtrl(1);
  }
  void TearDown() override {
    // Lets go of the display while the base fixture is still set up.
    display = nullptr;
    SessionDisplayTest::TearDown();
  }
  // Gives null when the control is absent or is no list box; Rows and Selected then report an
  // empty list or no selection.
  CListBoxContainer *List(int32_t idc) const { return dynamic_cast<CListBoxContainer *>(display->GetCtrl(idc)); }
  IControl *Ctrl(int32_t idc) const { return display->GetCtrl(idc); }
  std::vector<std::pair<std::string, int32_t>> Rows(int32_t idc) const {
    std::vector<std::pair<std::string, int32_t>> rows;
    const CListBoxContainer *list = List(idc);
    for (int i = 0; list && i < list->GetSize(); ++i) rows.emplace_back(list->GetText(i).Data(), list->GetValue(i));
    return rows;
  }
  std::vector<int32_t> Values(int32_t idc) const {
    std::vector<int32_t> values;
    for (const auto &row : Rows(idc)) values.push_back(row.second);
    return values;
  }
  // The selected row's value of the list; -99 without a selection.
  int32_t Selected(int32_t idc) const {
    const CListBoxContainer *list = List(idc);
    return list && list->InList(list->GetCurSel()) ? list->GetValue(list->GetCurSel()) : -99;
  }
  // Picks the row by value, as row positions shift when roles are taken. The selection is silent,
  // so a test that wants the display to react calls OnLBSelChanged itself. A missing value fails
  // the test but ends only this helper, not the test body.
  void Choose(int32_t idc, int32_t value) {
    CListBoxContainer *list = List(idc);
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < list->GetSize(); ++i)
      if (list->GetValue(i) == value) {
        list->SetCurSel(i, false);
        return;
      }
    FAIL() << "no row of value " << value << " in " << idc;
  }
  // Writes the role straight into the network, as if the server had said so, and leaves no
  // assignment behind. Flags left out become 0, which also removes an earlier lock.
  void Hold(int role, int32_t player, int32_t flags = 0) {
    network.roles[size_t(role)]->player = player;
    network.roles[size_t(role)]->flags = flags;
  }
  // The result -1 means either no box or a box without an idd, so check GetMsgBox where the
  // difference matters.
  int32_t MsgBoxIDD() const { return display->GetMsgBox() ? display->GetMsgBox()->GetIDD() : -1; }
  std::string MsgBoxText() const {
    const auto *box = display->GetMsgBox();
    return box ? Text(*box, 101) : "<none>";
  }

  uitest::XSessionFrame frame;
  uitest::XSessionNetwork network;
  Ref<DisplayXMultiplayerSetup> display;
};

TEST_F(XMultiplayerSetupTest, ConstructionReadsTheSidePicturesAndColoursByKey) {
  // Index 0 is the picture for no side; then each side has a pair, unlocked before locked. East
  // locked, for example, is index 4, "pel".
  const char *const pictures[9] = {"pnone", "pwu", "pwl", "peu", "pel", "pgu", "pgl", "pcu", "pcl"};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(display->GetSidePicture(i), NamedTexture(pictures[i])) << i;
  EXPECT_EQ(display->GetColorUnassigned(), PackedColor(0xFFFF0000u));
  EXPECT_EQ(display->GetColorAssigned(), PackedColor(0xFFFFFF00u));
  EXPECT_EQ(display->GetColorConfirmed(), PackedColor(0xFF00FF00u));
}

TEST_F(XMultiplayerSetupTest, KeysWithoutAndWithTheOverlay) {
  network.host = false;
  // The roles list is filled by Refresh, so a row can be chosen only after it.
  display->Refresh();
  Choose(109, 1);
  EXPECT_TRUE(display->OnKeyDown(57)) << "space down is taken";
  EXPECT_TRUE(network.assignments.empty()) << "the role is taken on release";
  EXPECT_TRUE(display->CanProcessKeys());
  EXPECT_TRUE(display->OnKeyUp(57));
  // Read as role 1, player 2, flags 0.
  EXPECT_EQ(network.assignments, (Assignments{{1, 2, 0}}));
  EXPECT_TRUE(display->OnKeyDown(1));
  EXPECT_EQ(MsgBoxIDD(), 228) << "Escape reaches the container, which presses 2";
  // The box must go before the overlay part, or the later checks for no box and for a new 228
  // would see this one.
  display->DestroyMsgBox();

  network.assignments.clear();
  // A text that isn't empty puts the overlay up. From then on keys are swallowed: they count as
  // used but neither take a role nor open a box, with Escape as the exception.
  display->SetMessage(RString("Receiving"), 1, 2);
  EXPECT_FALSE(display->CanProcessKeys());
  for (int32_t key : {57, 28, 200}) {
    EXPECT_TRUE(display->OnKeyDown(key)) << key;
    EXPECT_TRUE(display->OnKeyUp(key)) << key;
  }
  EXPECT_TRUE(network.assignments.empty());
  EXPECT_EQ(MsgBoxIDD(), -1);
  EXPECT_TRUE(display->OnKeyDown(1));
  EXPECT_EQ(MsgBoxIDD(), 228) << "Escape acts as button 2";
}

TEST_F(XMultiplayerSetupTest, SpaceTakesAFreeRoleThatStaysChosenForItsTime) {
  network.host = false;
  display->Refresh();
  // Role 2 is missing because player 3 holds it, and role 3, though free, because it belongs to
  // another side than the selected West.
  EXPECT_EQ(Values(109), (std::vector<int32_t>{-1, 0, 1})) << "not assigned, then West's free roles";
  EXPECT_EQ(List(109)->GetText(0), RString("STR_NOT_ASSIGNED"));
  Choose(109, 1);
  display->OnKeyUp(57);
  EXPECT_EQ(network.assignments, (Assignments{{1, 2, 0}})) << "nothing of the player's to give up first";
  EXPECT_EQ(display->GetPendingRole(), 1);
  EXPECT_EQ(display->GetPendingUntil(), 1500);
  // Moves the selection off the requested row, so that the next Refresh has to bring it back while
  // the request is pending.
  List(109)->SetCurSel(0, false);
  frame.now = 1499;
  display->Refresh();
  EXPECT_EQ(Selected(109), 1) << "still pending";
  // The end itself no longer counts as pending: 1499 still holds the row, 1500 drops it. The
  // network only records the request here, so role 1 never gets the player.
  frame.now = 1500;
  display->Refresh();
  EXPECT_EQ(Selected(109), -1) << "lapsed: the server did not confirm";
  EXPECT_EQ(display->GetPendingRole(), -1);
}

TEST_F(XMultiplayerSetupTest, APendingRoleLapsesOnTimeAcrossTheClockWrap) {
  // Each request ends at start + 500 in wrapping 32-bit arithmetic. From INT32_MAX - 100 the end
  // is a negative number while the clock is still positive, so a plain "now >= end" would drop the
  // request at once. The last case crosses zero: -300 + 500 = 200.
  struct Case {
    int32_t start;
    int32_t before, after;
  } cases[] = {{1000, 1499, 1500},
               // the end lies past the wrap; the clock has not wrapped yet
               {INT32_MAX - 100, INT32_MAX - 1, int32_t(uint32_t(INT32_MAX) + 400u)},
               {INT32_MAX - 100, int32_t(uint32_t(INT32_MAX) + 399u), int32_t(uint32_t(INT32_MAX) + 401u)},
               {-300, 199, 200}};
  network.host = false;
  for (const Case &c : cases) {
    frame.now = c.start;
    display->Refresh();
    Choose(109, 0);
    display->TakeSelectedRole();
    // As the selection is moved away, only a request that is still pending can put role 0 back.
    // The check after the end also leaves nothing pending for the next case.
    List(109)->SetCurSel(0, false);
    frame.now = c.before;
    display->Refresh();
    EXPECT_EQ(Selected(109), 0) << c.start;
    frame.now = c.after;
    display->Refresh();
    EXPECT_EQ(Selected(109), -1) << c.start;
  }
}

TEST_F(XMultiplayerSetupTest, AConfirmedRoleEndsThePendingRequest) {
  network.host = false;
  // Makes the network carry assignments out, so role 1 really holds player 2 by the next Refresh.
  // The clock stays at 1000, which shows that the request ended by confirmation and not by time.
  network.applyAssignments = true;
  display->Refresh();
  Choose(109, 1);
  display->TakeSelectedRole();
  display->Refresh();
  EXPECT_EQ(display->GetPendingRole(), -1) << "the role holds the player";
  EXPECT_EQ(Selected(109), 1) << "the player's own role row";
}

TEST_F(XMultiplayerSetupTest, TheNotAssignedRowGivesTheOwnRoleUpUnlessLockedForAPlainClient) {
  // Giving a role up removes the lock and keeps the other flags: Locked with WithAI becomes
  // WithAI. A plain client with a locked role can't even use the list, and its key leaves both
  // records empty.
  struct Case {
    bool host, admin;
    int32_t flags;
    Assignments assignments;
    Log log;
    bool rolesEnabled;
  } cases[] = {
      {false, false, 0, {{0, Nobody, 0}}, {"client 5"}, true},
      {false, false, Locked | WithAI, {}, {}, false},
      {false, true, Locked | WithAI, {{0, Nobody, WithAI}}, {"client 5"}, true},
      {true, false, Locked, {{0, Nobody, 0}}, {"client 5"}, true},
  };
  for (const Case &c : cases) {
    network.host = c.host, network.admin = c.admin;
    Hold(0, 2, c.flags);
    network.assignments.clear(), network.log.clear();
    display->Refresh();
    EXPECT_EQ(Ctrl(109)->IsEnabled(), c.rolesEnabled) << c.flags;
    // Row 0 is the "not assigned" row. Releasing space there gives the held role up instead of
    // requesting one.
    List(109)->SetCurSel(0, false);
    display->OnKeyUp(57);
    EXPECT_EQ(network.assignments, c.assignments) << c.host << c.admin << c.flags;
    EXPECT_EQ(network.log, c.log);
  }
}

TEST_F(XMultiplayerSetupTest, TheSidesListOffersTheSidesWithRolesAndRequestsTheFirstFreeRole) {
  network.host = false;
  display->Refresh();
  // The guerrillas are missing because no role is theirs. Side 9 is offered as the civilians with
  // value 3.
  EXPECT_EQ(Rows(119), (std::vector<std::pair<std::string, int32_t>>{
                           {"STR_WEST", 1}, {"STR_EAST", 0}, {"STR_CIVILIAN", 3}}));
  const CListBoxContainer *sides = List(119);
  EXPECT_EQ(sides->GetPicture(0), NamedTexture("pwu"));
  EXPECT_EQ(sides->GetPicture(1), NamedTexture("peu"));
  EXPECT_EQ(sides->GetPicture(2), NamedTexture("pcu"));
  EXPECT_TRUE(Ctrl(119)->IsEnabled());

  Hold(3, 2);  // the side 9 role
  Choose(119, 1);
  display->OnLBSelChanged(Ctrl(119), List(119)->GetCurSel());
  // The old role is given up before the new one is requested, and West's first free role is 0. The
  // order is part of the check, since a player would otherwise hold two roles for a while.
  EXPECT_EQ(network.assignments, (Assignments{{3, Nobody, 0}, {0, 2, 0}}));
  EXPECT_EQ(network.log, (Log{"client 5"}));
  EXPECT_EQ(display->GetPendingRole(), 0);
  EXPECT_EQ(display->GetPendingUntil(), 1500);

  network.assignments.clear(), network.log.clear();
  // The network did not carry the first request out, so role 3 is still player 2's and is given up
  // again. East has no free role, so nothing is requested and the earlier pending role 0 is
  // dropped.
  Choose(119, 0);
  display->OnLBSelChanged(Ctrl(119), List(119)->GetCurSel());
  EXPECT_EQ(network.assignments, (Assignments{{3, Nobody, 0}})) << "East's one role is player 3's";
  EXPECT_EQ(display->GetPendingRole(), -1);
}

TEST_F(XMultiplayerSetupTest, TheSidesListFollowsThePlayersNewRole) {
  display->Refresh();
  // Without a role of the player's own, West is the selected side.
  EXPECT_EQ(Selected(119), 1);
  Hold(3, 2);
  display->Refresh();
  EXPECT_EQ(Selected(119), 3) << "the side 9 role shows as the civilians";
  // The roles list shows the selected side only: the "not assigned" row and the civilians' role 3.
  EXPECT_EQ(Values(109), (std::vector<int32_t>{-1, 3}));
  EXPECT_EQ(Selected(109), 3);
  // Refresh moves the side only when the player's role has changed since the last one; otherwise
  // it would undo the player's browsing each frame.
  Choose(119, 1);
  display->Refresh();
  EXPECT_EQ(Selected(119), 1) << "the chosen row stays while the role does not change";
}

TEST_F(XMultiplayerSetupTest, RefreshShowsTheHeaderPlayersCountRolesAndParameters) {
  Hold(0, 4);
  // Index 2 is Bob, player 4. Holding a role makes him assigned; client state 6 on top makes him
  // confirmed.
  network.players[2].clientState = 6;
  network.param1 = 20;
  display->Refresh();
  EXPECT_EQ(Text(*display, 101), "Raid");
  EXPECT_EQ(Text(*display, 102), "Isle Land");
  EXPECT_EQ(Text(*display, 120), "3 connected");

  const CListBoxContainer *players = List(114);
  ASSERT_EQ(players->GetSize(), 3);
  EXPECT_FALSE(players->CanDrag());
  EXPECT_EQ(players->GetValue(0), 2);
  EXPECT_EQ(players->GetFtColor(0), display->GetColorUnassigned());
  EXPECT_EQ(players->GetPicture(0), NamedTexture("pnone"));
  EXPECT_EQ(players->GetFtColor(1), display->GetColorAssigned()) << "Ann holds East's role";
  // The locked picture comes from the role's flag: Ann's East role was added with Locked, while
  // Bob's West role has no flags and shows "pwu".
  EXPECT_EQ(players->GetPicture(1), NamedTexture("pel"));
  EXPECT_EQ(players->GetFtColor(2), display->GetColorConfirmed()) << "Bob's role, client state 6";
  EXPECT_EQ(players->GetPicture(2), NamedTexture("pwu"));
  List(114)->SetCurSel(2, false);
  // Removing player 2 moves Bob from row 2 to row 1, so keeping the row number would select the
  // wrong player or none.
  network.players.Delete(0);
  display->Refresh();
  EXPECT_EQ(Selected(114), 4) << "the selection follows the player";

  EXPECT_EQ(Values(109), (std::vector<int32_t>{-1, 1}))
      << "Bob's role is neither free nor the player's";
  EXPECT_TRUE(Ctrl(110)->IsVisible());
  EXPECT_EQ(Text(*display, 110), "Time");
  // A row's value is the index into the header's values, not the value itself. Parameter 20 is
  // found at index 1, so "Long" is selected.
  EXPECT_EQ(Rows(111), (std::vector<std::pair<std::string, int32_t>>{{"Short", 0}, {"Long", 1}}));
  EXPECT_EQ(Selected(111), 1) << "the row of p1";
  EXPECT_TRUE(Ctrl(111)->IsEnabled());
  EXPECT_FALSE(Ctrl(112)->IsVisible()) << "no second parameter";
  EXPECT_FALSE(Ctrl(113)->IsVisible());

  network.host = false;
  display->Refresh();
  EXPECT_FALSE(Ctrl(111)->IsEnabled()) << "a plain client only sees the parameters";

  // A focused enabled roles list is left as the player moves through it.
  display->FocusCtrl(109);
  // This takes the last free West role, so a rebuilt list would shrink to one row. Staying at two
  // shows that the focused list was left alone.
  Hold(1, 3);
  display->Refresh();
  EXPECT_EQ(List(109)->GetSize(), 2);
}

TEST_F(XMultiplayerSetupTest, ParameterRowsWithoutAHeaderValueAreNeverMatchedOrSent) {
  // Now there are three texts for two values, so the third row has no index to point to and
  // carries -1.
  network.header.textsParam1.Add(LocalizedString(RString("Endless"), LocalizedString::PlainText));
  // Zero is the telling value: a missing header value read as 0 would match it and select
  // "Endless".
  network.param1 = 0;
  display->Refresh();
  EXPECT_EQ(Rows(111), (std::vector<std::pair<std::string, int32_t>>{{"Short", 0}, {"Long", 1}, {"Endless", -1}}));
  EXPECT_EQ(Selected(111), -99) << "p1 0 matches no value; the row without one is not taken for it";
  // Row 2 comes first and must send nothing; row 1 then sends its value 20. The single log line
  // proves both.
  for (int row : {2, 1}) {
    List(111)->SetCurSel(row, false);
    display->OnLBSelChanged(Ctrl(111), row);
  }
  EXPECT_EQ(network.log, (Log{"params 20 0 update"}));

  network.log.clear();
  network.host = false;
  display->OnLBSelChanged(Ctrl(111), 1);
  EXPECT_TRUE(network.log.empty()) << "a plain client sends no parameters";
}

TEST_F(XMultiplayerSetupTest, UpdateButtonsByMachineRoleAndStates) {
  // Host and admin can start in the states listed, even without a role. A plain client needs a
  // role, client state 5 and server state 3; each of its disabled rows breaks one of these
  // conditions.
  struct Case {
    bool host, admin, holds;
    int32_t clientState, serverState;
    bool enabled;
    const char *text;
    bool advanced;
  } cases[] = {
      {true, false, false, 5, 3, true, "STR_DISP_XBOX_HINT_MP_START", true},
      {false, true, false, 5, 3, true, "STR_DISP_XBOX_HINT_MP_START", true},
      {false, false, true, 5, 3, true, "STR_DISP_XBOX_HINT_MP_READY", false},
      {false, false, true, 6, 3, false, "STR_DISP_XBOX_HINT_MP_READY", false},
      {false, false, false, 5, 3, false, "STR_DISP_XBOX_HINT_MP_READY", false},
      {false, false, true, 5, 8, false, "STR_DISP_XBOX_HINT_MP_READY", false},
  };
  for (const Case &c : cases) {
    network.host = c.host, network.admin = c.admin;
    network.clientState = c.clientState, network.serverState = c.serverState;
    Hold(0, c.holds ? 2 : Nobody);
    // Called on its own, without Refresh, so the result depends only on the state set just above.
    display->UpdateButtons();
    EXPECT_EQ(Ctrl(1)->IsEnabled(), c.enabled) << c.host << c.admin << c.holds << c.clientState << c.serverState;
    EXPECT_EQ(Text(*display, 1), c.text);
    // The advanced settings are for whoever runs the session, so they follow host or admin and not
    // the start button.
    EXPECT_EQ(Ctrl(124)->IsEnabled(), c.advanced);
  }
}

TEST_F(XMultiplayerSetupTest, Buttons) {
  // The cases run on one display. Pressing 1 goes three ways: a host without a role is told to
  // assign players, a host with unmatched players is asked to confirm the launch, and a client
  // with a role reports ready as "client 6".
  struct Case {
    const char *name;
    bool host, admin;
    int32_t role;  // the role player 2 holds, -1 none
    int32_t serverState;
    bool overlay;
    int32_t idc;
    Log log;
    int32_t boxIdd;  // -2: a box without idd
    const char *boxText;
  } cases[] = {
      {"host without a role", true, false, -1, 3, false, 1, {}, -2, "STR_MSG_MP_ASSIGN_PLAYERS"},
      {"host, unmatched", true, false, 0, 3, false, 1, {}, 204, "STR_MSG_LAUNCH_GAME"},
      {"host, overlay", true, false, 0, 3, true, 1, {}, -1, ""},
      {"client", false, false, 0, 3, false, 1, {"client 6"}, -1, ""},
      {"client, server debriefing", false, false, 0, 8, false, 1, {}, -1, ""},
      {"plain client leaves", false, false, 0, 3, false, 2, {}, 228, "STR_MSG_CONFIRM_TERMINATE_SESSION_CLIENT"},
      {"host leaves", true, false, 0, 3, false, 2, {}, 241, "STR_XBOX_MSG_ROLES_LOST"},
      {"admin leaves", false, true, 0, 3, false, 2, {}, 241, "STR_XBOX_MSG_ROLES_LOST"},
      {"nothing", true, false, 0, 3, false, 123, {}, -1, ""},
  };
  for (const Case &c : cases) {
    network.host = c.host, network.admin = c.admin, network.serverState = c.serverState;
    Hold(0, c.role == 0 ? 2 : Nobody);
    network.log.clear();
    // Both the box and the overlay of the case before must go, or they would decide this case's
    // outcome. An empty text takes the overlay down.
    display->DestroyMsgBox();
    display->SetMessage(RString(c.overlay ? "Wait" : ""), 0, 0);
    display->OnButtonClicked(c.idc);
    EXPECT_EQ(network.log, c.log) << c.name;
    if (c.boxIdd == -1) {
      EXPECT_EQ(display->GetMsgBox(), nullptr) << c.name;
      continue;
    }
    ASSERT_NE(display->GetMsgBox(), nullptr) << c.name;
    // MsgBoxIDD can't tell a box without idd from no box, so -2 in the table marks the first, and
    // the assertion above has already shown that a box exists.
    EXPECT_EQ(MsgBoxIDD(), c.boxIdd == -2 ? -1 : c.boxIdd) << c.name;
    EXPECT_EQ(MsgBoxText(), c.boxText) << c.name;
  }
  // Every role matched: the host starts.
  network.host = true, network.admin = false, network.serverState = 3;
  display->DestroyMsgBox();
  display->SetMessage(RString(""), 0, 0);
  // Leaves player 2 alone in the session. With role 0 held, nobody is unmatched and the host goes
  // straight to "server 4" without asking.
  network.players.Resize(1);
  Hold(0, 2);
  network.log.clear();
  display->OnButtonClicked(1);
  EXPECT_EQ(network.log, (Log{"server 4"}));
  EXPECT_EQ(display->GetMsgBox(), nullptr);

  display->OnButtonClicked(122);
  EXPECT_NE(dynamic_cast<DisplayMPPlayers *>(display->GetChild()), nullptr);
  // The child is removed so that the next check sees the display that its own button opened.
  display->SetChild(nullptr);
  display->OnButtonClicked(124);
  EXPECT_NE(dynamic_cast<DisplayXServerAdvanced *>(display->GetChild()), nullptr);
  display->SetChild(nullptr);
  display->SetMessage(RString("Wait"), 0, 0);
  display->OnButtonClicked(124);
  EXPECT_EQ(display->GetChild(), nullptr) << "not under the overlay";
  display->SetMessage(RString(""), 0, 0);
  network.host = false;
  display->OnButtonClicked(124);
  EXPECT_EQ(display->GetChild(), nullptr) << "not for a plain client";
  // Button 3 ends the display with its own number as exit code, for a plain client as well and
  // without a question.
  display->OnButtonClicked(3);
  EXPECT_EQ(display->GetExitCode(), 3);
}

TEST_F(XMultiplayerSetupTest, HostChildren) {
  // Each case is a child closing with an idd and an exit code. The log is compared in order: after
  // a mission the "destroy" comes before the new server state. An exit of -1 means that the set-up
  // display stays open.
  struct Case {
    const char *name;
    int32_t idd, exitCode;
    Log log;
    int32_t exit;
    bool debriefing;
  } cases[] = {
      {"roles lost, yes", 241, 1, {"server 1"}, 2, false},
      {"roles lost, no", 241, 2, {}, -1, false},
      {"launch, yes", 204, 1, {"server 4"}, -1, false},
      {"get ready, no", 52, 2, {"destroy", "server 3"}, -1, false},
      {"mission, 5", 46, 5, {"destroy", "server 3"}, -1, false},
      {"mission, 106", 46, 106, {"destroy", "server 9", "client 11"}, -1, true},
      {"mission, 1", 46, 1, {"destroy", "server 8", "client 11"}, -1, true},
      {"debriefing", 50, 1, {"server 3"}, -1, false},
  };
  for (const Case &c : cases) {
    // A fresh display for each case, because the exit code, the child and the session flags would
    // otherwise carry over.
    display = new DisplayXMultiplayerSetup();
    Hold(0, 2);
    network.log.clear(), network.assignments.clear();
    display->OnChildDestroyed(c.idd, c.exitCode);
    EXPECT_EQ(network.log, c.log) << c.name;
    EXPECT_EQ(display->GetExitCode(), c.exit) << c.name;
    EXPECT_EQ(dynamic_cast<DisplayDebriefing *>(display->GetChild()) != nullptr, c.debriefing) << c.name;
  }

  display = new DisplayXMultiplayerSetup();
  network.assignments.clear();
  display->OnChildDestroyed(241, 1);
  // Accepting the loss of roles clears all four, also East's, which was locked for player 3: the
  // lock is dropped and AI may fill the role.
  EXPECT_EQ(network.assignments, (Assignments{{0, Nobody, WithAI}, {1, Nobody, WithAI}, {2, Nobody, WithAI},
                                              {3, Nobody, WithAI}}));
  // With AI disabled by the header the cleared roles get no flags at all.
  network.header.disabledAI = true;
  network.assignments.clear();
  display->OnChildDestroyed(241, 1);
  EXPECT_EQ(network.assignments[0], (Assignment{0, Nobody, 0}));

  display->SetMessage(RString("Wait"), 0, 0);
  // Read beforehand and compared as a difference, so earlier advances of the flow don't matter.
  const int32_t advances = SessionGameFlowAdvances();
  // Accepting "get ready" moves the game flow on and marks the mission as open; refusing it next
  // resets that flag and asks for the mission to be sent again.
  display->OnChildDestroyed(52, 1);
  EXPECT_EQ(SessionGameFlowAdvances(), advances + 1);
  EXPECT_TRUE(display->GetSessionFlags().openMission);
  display->OnChildDestroyed(52, 2);
  EXPECT_FALSE(display->GetSessionFlags().openMission) << "the flags reset";
  EXPECT_TRUE(display->GetSessionFlags().sendMission);
  EXPECT_EQ(display->GetMessageText(), RString("")) << "the overlay is cleared";
  display->OnChildDestroyed(46, 5);
  EXPECT_TRUE(display->GetSessionFlags().launchWhenReady);

  // The role is lost while the launch question is open. The answer checks it again, so yes leads
  // to the message about assigning players instead of a launch.
  Hold(0, Nobody);
  display->OnChildDestroyed(204, 1);
  EXPECT_EQ(MsgBoxText(), "STR_MSG_MP_ASSIGN_PLAYERS");
}

TEST_F(XMultiplayerSetupTest, ClientChildren) {
  // The mission choice display needs a class of its own, so the whole resource is given again with
  // that class added.
  Config(XSetupResource() + uitest::SessionMsgBoxClass +
         "class RscDisplayRemoteMissions { idd = 17; class controls {}; };\n");
  network.host = false;
  // A client answers the same children differently from the host: it reports its own client state
  // and does not set the server's. After "get ready, no" it sends "client 5" before the destroy,
  // where the host destroys first.
  struct Case {
    const char *name;
    bool admin, canSelect, canVote;
    int32_t serverState, idd, exitCode;
    bool missionChoice;
    Log log;
    int32_t boxIdd, exit;
  } cases[] = {
      {"roles lost, admin", true, false, false, 3, 241, 1, false, {"command #missions"}, -1, -1},
      {"leave, yes", false, false, false, 3, 228, 1, false, {}, -1, 2},
      {"get ready, no", false, false, false, 3, 53, 2, false, {"client 5", "destroy"}, -1, -1},
      {"mission, server debriefing", false, false, false, 8, 46, 1, false, {"destroy", "client 11"}, -1, -1},
      {"mission, server assigning", false, false, false, 3, 46, 1, false, {"destroy"}, -1, -1},
      {"debriefing", false, false, false, 3, 50, 1, false, {"client 5", "destroy"}, -1, -1},
      {"choice, admin", true, true, true, 1, 17, 1, true, {"select  0", "client 4"}, -1, -1},
      {"choice, voter", false, false, true, 1, 17, 1, true, {"vote  0", "client 4"}, -1, -1},
      {"choice, cancel", false, false, true, 1, 17, 2, true, {}, 228, -1},
      {"another 17", false, true, true, 1, 17, 1, false, {}, -1, -1},
      {"launch, admin", true, false, false, 3, 204, 1, false, {"client 6"}, -1, -1},
  };
  for (const Case &c : cases) {
    display = new DisplayXMultiplayerSetup();
    network.admin = c.admin, network.canSelect = c.canSelect, network.canVote = c.canVote;
    network.serverState = c.serverState;
    Glob().config.difficulty = 0;
    // The reaction to 17 depends on the child's type and not just its idd: "another 17" closes
    // with the same number and code but without this child, and nothing happens.
    if (c.missionChoice) display->SetChild(new DisplayXRemoteMissions());
    network.log.clear();
    display->OnChildDestroyed(c.idd, c.exitCode);
    EXPECT_EQ(network.log, c.log) << c.name;
    EXPECT_EQ(MsgBoxIDD(), c.boxIdd) << c.name;
    EXPECT_EQ(display->GetExitCode(), c.exit) << c.name;
    // The client's debriefing opens only when the server is in state 8; in state 3 the mission is
    // just destroyed.
    if (c.idd == 46)
      EXPECT_EQ(dynamic_cast<DisplayClientDebriefing *>(display->GetChild()) != nullptr, c.serverState == 8);
    // The comparison goes through std::string to compare the text, not the pointers. After voting,
    // the display with the voted missions follows at once.
    if (c.name == std::string("choice, voter"))
      EXPECT_NE(dynamic_cast<DisplayXVotedMissions *>(display->GetChild()), nullptr);
  }

  display = new DisplayXMultiplayerSetup();
  // Accepting 53 opens the mission itself as the next child, where refusing it in the table goes
  // back to client state 5.
  display->OnChildDestroyed(53, 1);
  EXPECT_NE(dynamic_cast<DisplayMission *>(display->GetChild()), nullptr);
  network.canVote = true;
  // Leaving child 126 with 2 returns to the mission choice for a client that may vote, so it can
  // pick another mission.
  display->OnChildDestroyed(126, 2);
  EXPECT_NE(dynamic_cast<DisplayXRemoteMissions *>(display->GetChild()), nullptr) << "the choice again";
}

} // namespace
} // namespace xsetuptest
