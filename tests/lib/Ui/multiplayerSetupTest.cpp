// The multiplayer set-up display against a recording network manager: its
// construction, the per-frame refresh of roles, players, side buttons,
// status and buttons, the host's and the clients' buttons, the roles list's
// header stepping and assignment, drag and drop, the parameter lists, the
// voice channel and the wait overlay.
#include "lib/Ui/multiplayerSetup.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Ui/listBox.hpp"
#include "lib/Ui/multiplayerRoles.hpp"
#include "lib/Ui/staticControls.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Commands/controlErrorLines.hpp"
#include "tests/lib/Commands/scriptGroupFixture.hpp"
#include "tests/lib/Ui/multiplayerRolesFixture.hpp"
#include "tests/lib/Ui/sessionDisplaysFixture.hpp"

namespace mpsetuptest {
namespace {

// Stands for an empty role wherever a player id is expected, so clearing a holder means writing
// this value and not 0 or -1.
constexpr int32_t Nobody = PlayerRole::AIPlayer;
constexpr int32_t Locked = PlayerRole::PRFLocked, WithAI = PlayerRole::PRFEnabledAI;
using Assignment = uitest::RolesNetwork::Assignment;
using Assignments = std::vector<Assignment>;
using Log = std::vector<std::string>;

// The roles network with the rest of the lobby's questions: which machine
// this is, the client's state, the identities as an array, the parameters;
// assignments change the roles, and every other request is logged.
class SetupNetwork : public uitest::RolesNetwork {
public:
  // The answers below read plain fields at the moment of the call. A test can therefore turn the
  // machine from host to client or administrator between two clicks, without building a new
  // network.
  bool HasServer() const override { return host; }
  bool IsGameMaster() const override { return admin; }
  bool IsVotedGameMaster() const override { return restricted; }
  // This machine is player 2 in every test that uses this network, as a client too. SetUp adds the
  // identity with that id under the name "Host", so "the local player" means that entry.
  int32_t GetPlayer() const override { return 2; }
  int32_t GetClientState() const override { return clientState; }
  // Hands out the live array, so a state changed through players[i] shows at the next question.
  // Null stands for a session whose identities are not there.
  const AutoArray<PlayerIdentity> *GetIdentities() const override { return withIdentities ? &players : nullptr; }
  // An id without an entry gives null, not a default identity; the role state test relies on this
  // for player 7.
  const PlayerIdentity *FindIdentity(int32_t player) const override {
    for (int i = 0; i < players.Size(); ++i)
      if (players[i].player == player) return &players[i];
    return nullptr;
  }
  // The base call comes first and feeds the assignments the tests compare. Writing the result into
  // the role as well lets a second press of the same button see the first one's effect, which the
  // toggling tests need.
  void AssignPlayer(int32_t role, int32_t player, int32_t flags) override {
    RolesNetwork::AssignPlayer(role, player, flags);
    // The index is checked on both sides before it is used, so a request for a role that does not
    // exist is still recorded but changes none. The size is cast to int so that a negative index
    // compares as negative.
    if (PlayerRole *target = role >= 0 && role < int(roles.size()) ? roles[size_t(role)].get() : nullptr)
      target->player = player, target->flags = flags;
  }
  void GetMissionParams(float &first, float &second) const override { first = param1, second = param2; }
  // Logs the request without storing it in param1 and param2. A test that wants the session's
  // value to change must set those fields itself.
  void SetMissionParams(float first, float second, bool updateOnly) override {
    // Parameters 2 and 0 sent as an update read "params 2 0 update"; the suffix is left off when
    // updateOnly is false.
    log.push_back("params " + Num(first) + " " + Num(second) + (updateOnly ? " update" : ""));
  }
  // This and the requests below go into one shared log, so comparing it with a full list checks
  // the order and the absence of further requests as well as the values.
  void SetServerState(int32_t state) override { log.push_back("server " + std::to_string(state)); }
  void SetClientState(int32_t state) override { log.push_back("client " + std::to_string(state)); }
  void KickOff(int32_t player, int32_t reason) override {
    log.push_back("kickoff " + std::to_string(player) + " " + std::to_string(reason));
  }
  void KickPlayer(int32_t player) override { log.push_back("kick " + std::to_string(player)); }
  void LockSession(bool lock) override { log.push_back(std::string("lock ") + (lock ? "1" : "0")); }
  void SendCommandFlag(uint8_t value) override { log.push_back("flag " + std::to_string(value)); }
  void SetVoiceChannel(int32_t channel) override { log.push_back("voice " + std::to_string(channel)); }

  // Returns the stored role so that the caller can go on changing it, as SetUp does with the life
  // state. The role's index is its place in the order of the calls.
  PlayerRole &Role(int32_t side, int32_t group, int32_t player = Nobody, int32_t flags = 0) {
    PlayerRole &role = AddRole(side, player, flags);
    role.groupIndex = group;
    return role;
  }
  // Entries keep the order they are added in, and tests address them by position: after SetUp
  // players[0] is id 2, players[1] is id 3 and players[2] is id 4.
  void AddPlayer(int32_t player, const char *name, int32_t state) {
    PlayerIdentity identity;
    identity.player = player, identity.name = RString(name), identity.clientState = state;
    players.Add(identity);
  }
  // Cuts the fraction off, so 2.7 would be logged as "2"; expectations can tell whole parameter
  // values apart, not fractions.
  static std::string Num(float value) { return std::to_string(int(value)); }

  bool host = true, admin = false, restricted = false, withIdentities = true;
  // The state this machine reports for itself through GetClientState. The clientState inside each
  // identity is separate, and a test has to set the one its code path reads.
  int32_t clientState = 5;
  float param1 = 0, param2 = 0;
  AutoArray<PlayerIdentity> players;
  Log log;
};

// The caption equals the class name, so a button still showing "Cancel" proves that the display
// left its text alone. The y value is printed with six decimals, 0.9 as "0.900000".
std::string Button(const char *name, int idc, float y) {
  return std::string("class ") + name + " { type = 1; idc = " + std::to_string(idc) + "; x = 0.8; y = " +
         std::to_string(y) + "; w = 0.1; h = 0.03; text = \"" + name + "\"; };";
}
// The type is a parameter so that a side button can be declared with a type the display does not
// accept. SetupResource does this for Civl with type 0, and control 107 is then missing from the
// display.
std::string Side(const char *name, int idc, int type = 11) {
  return std::string("class ") + name + " { idc = " + std::to_string(idc) + "; type = " + std::to_string(type) +
         "; x = 0; y = 0; w = 0.1; h = 0.1; text = \"" + name + "\"; font = \"f\"; sizeEx = 0.03;"
         " color[] = {1, 1, 1, 1}; colorActive[] = {1, 1, 0, 1}; };";
}

// The roles list is 1.0 wide at y 0.3 with rows 0.05 high.
std::string SetupResource(int rolesType = 5) {
  using uitest::SessionListClass, uitest::SessionTextClass;
  // The tests address controls by these idc numbers, so a changed number here must be changed in
  // the tests too. The type of the roles list comes from the caller, which lets one test declare a
  // list that is not created.
  std::string controls = Button("OK", 1, 0.9f) + Button("Cancel", 2, 0.9f) + Button("End", 3, 0.9f) +
                         SessionTextClass("Mission", 101) + SessionTextClass("Island", 102) +
                         SessionTextClass("Description", 103) + Side("West", 104) + Side("East", 105) +
                         Side("Guer", 106) + Side("Civl", 107, 0) + SessionTextClass("RolesTitle", 108) +
                         "class Roles { idc = 109; type = " + std::to_string(rolesType) +
                         "; x = 0; y = 0.3; w = 1; h = 0.5; font = \"f\"; sizeEx = 0.03; rowHeight = 0.05;"
                         " autoScrollSpeed = -1; autoScrollDelay = 5; autoScrollRewind = 0; maxHistoryDelay = 1; };" +
                         SessionTextClass("Param1Title", 110) + SessionListClass("Param1", 111, 0.1f) +
                         SessionTextClass("Param2Title", 112) + SessionListClass("Param2", 113, 0.2f) +
                         SessionListClass("Players", 114, 0.85f) + SessionTextClass("Status", 115) +
                         Button("Kick", 116, 0.1f) + Button("AllAI", 117, 0.2f) + Button("Lock", 118, 0.3f) +
                         Button("Action", 125, 0.4f);
  // Each picture has a name of its own, so mixing up two sides, or locked with unlocked, shows as
  // a wrong texture. The three colours differ for the same reason.
  return "class RscDisplayMultiplayerSetup { idd = 37; none = \"pnone\"; westUnlocked = \"pwu\"; westLocked = "
         "\"pwl\"; eastUnlocked = \"peu\"; eastLocked = \"pel\"; guerUnlocked = \"pgu\"; guerLocked = \"pgl\";"
         " civlUnlocked = \"pcu\"; civlLocked = \"pcl\"; disabledAllAI = \"AllOff\"; enabledAllAI = \"AllOn\";"
         " hostLocked = \"Locked\"; hostUnlocked = \"Unlocked\"; colorNotAssigned[] = {1, 0, 0, 1};"
         " colorAssigned[] = {1, 1, 0, 1}; colorConfirmed[] = {0, 1, 0, 1}; class controls { " +
         controls + " }; };\n";
}

// The wait overlay's own display: text 101, bar 102, animation 103 and button 2. The button's text
// is empty here because the constructor fills it, differently for host and client.
const char *const SetupMessageResource =
    "class RscMPSetupMessage { idd = 38; class controls {"
    " class Text { type = 13; idc = 101; x = 0.3; y = 0.4; w = 0.4; h = 0.1; size = 0.04; };"
    " class Bar { type = 8; idc = 102; x = 0.3; y = 0.5; w = 0.4; h = 0.02; colorBar[] = {1, 1, 1, 1}; };"
    " class Anim { type = 45; idc = 103; x = 0.3; y = 0.55; w = 0.1; h = 0.1; };"
    " class Back { type = 1; idc = 2; x = 0.3; y = 0.7; w = 0.1; h = 0.03; text = \"\"; }; }; };\n";

// Gives the roles' group indices their readable names: index 1 shows as "A" and index 2 as "B".
// The class Isle supplies the text shown for the header's island of that name.
const char *const SetupWorlds =
    "class CfgWorlds { groupNameFormat = \"%GroupNames\";"
    " class GroupNames { class Alpha { name = \"A\"; }; class Bravo { name = \"B\"; }; };"
    " class Isle { description = \"Isle Land\"; }; };\n";

// Every key shows as itself.
std::string KeyRows() {
  // Each row maps a key to itself, as in "STR_LOCK_HOST,STR_LOCK_HOST". The tests can then name
  // the key they expect and do not depend on any wording.
  std::string rows;
  for (const char *key :
       {"STR_MSG_WAIT_CONNECTING", "STR_DISP_DISCONNECT", "STR_DISP_MPSETUP_ROLES_WEST", "STR_DISP_MPSETUP_ROLES_EAST",
        "STR_MSG_CHOOSE_ROLE", "STR_MSG_OK_READY", "STR_MSG_OK_LAUNCH_GAME", "STR_MSG_WAIT_FOR_OTHERS",
        "STR_TOOLTIP_ENABLE_ALL_AI", "STR_TOOLTIP_DISABLE_ALL_AI", "STR_LOCK_HOST", "STR_UNLOCK_HOST",
        "STR_MSG_MP_ASSIGN_PLAYERS", "STR_MSG_LAUNCH_GAME", "STR_DISP_XBOX_HINT_YES", "STR_DISP_XBOX_HINT_NO",
        "STR_DISP_BACK", "STR_DISP_XBOX_HINT_MP_DISCONNECT"})
    rows += std::string(key) + "," + key + "\n";
  return rows;
}

class MultiplayerSetupTest : public uitest::SessionDisplayTest {
protected:
  // Runs base set-up, strings and config before anything that reads them. A test that needs other
  // resources calls Config again before it opens a display, since none is created here.
  void SetUp() override {
    SessionDisplayTest::SetUp();
    Strings(KeyRows());
    Config(SetupResource() + SetupMessageResource + SetupWorlds + uitest::SessionMsgBoxClass);
    // Must follow Config, because the name tables are built from the CfgWorlds entry that Config
    // has just supplied. Without them the group headers would have no "A" and "B" to show.
    AIGroup::InitNameTables(Pars().FindEntry("CfgWorlds"));
    // West: group A with roles 0 and 1, group B with role 2; East: role
    // 3; role 4 of side 9; role 5 of West, group B, dead.
    network.Role(1, 1);
    network.Role(1, 1);
    network.Role(1, 2);
    network.Role(0, 3);
    network.Role(9, 4);
    // Shares side and group with role 2, so if dead roles were not filtered out it would appear as
    // a further row under "B".
    network.Role(1, 2).lifeState = LifeDead;
    network.AddPlayer(2, "Host", 5);
    network.AddPlayer(3, "Ann", 5);
    network.AddPlayer(4, "Bob", 5);
    network.header.island = RString("Isle");
    // Needed for the button that switches all AI to be shown at all; the test of the AI and lock
    // buttons clears it again to see the button go.
    network.header.enableAIDisable = true;
    for (const char *picture : {"pnone", "pwu", "pwl", "peu", "pel", "pgu", "pgl", "pcu", "pcl"}) NamedTexture(picture);
  }
  // The display goes first, while the network and the config still stand. The group name tables
  // outlive a single test, so they are reset with a null entry before the base class clears up.
  void TearDown() override {
    display = nullptr;
    AIGroup::InitNameTables(ParamEntryPtr());
    SessionDisplayTest::TearDown();
  }
  // The new display is constructed before the assignment releases an old one. Tests that open a
  // second display therefore set the member to null first, so that two are not alive at once.
  DisplayMultiplayerSetup &Open(bool listFlag = false) {
    display = new DisplayMultiplayerSetup(listFlag);
    return *display;
  }
  // Keeps a display that is already open and refreshes it, which lets a loop check one display
  // through several states. Where the constructor has to see changed network fields, the member
  // must be set to null before the call.
  DisplayMultiplayerSetup &Refreshed() {
    if (!display) Open();
    display->Refresh();
    return *display;
  }
  // The lookups below give null both for a control that was not created and for one of another
  // class. A test that goes on to use the result must know that the control exists.
  Control *Ctrl(int32_t idc) const { return dynamic_cast<Control *>(display->GetCtrl(idc)); }
  CListBoxContainer *List(int32_t idc) const { return dynamic_cast<CListBoxContainer *>(display->GetCtrl(idc)); }
  C2DMPRoles *Roles() const { return dynamic_cast<C2DMPRoles *>(display->GetCtrl(109)); }
  C2DMPSideButton *SideButton(int32_t idc) const { return dynamic_cast<C2DMPSideButton *>(display->GetCtrl(idc)); }
  // Copies text and value of each row from top to bottom. In the roles list the value is the
  // role's index, or -1 for a group header; in the players list it is the player id. A missing
  // list gives no rows.
  std::vector<std::pair<std::string, int32_t>> Rows(int32_t idc) const {
    std::vector<std::pair<std::string, int32_t>> rows;
    const CListBoxContainer *list = List(idc);
    for (int i = 0; list && i < list->GetSize(); ++i) rows.emplace_back(list->GetText(i).Data(), list->GetValue(i));
    return rows;
  }
  // Finds a row by its value, so tests can select a player by id without knowing the sort order.
  // It returns -1 if no row matches or the list is missing.
  int RowOfValue(int32_t idc, int32_t value) const {
    const CListBoxContainer *list = List(idc);
    for (int i = 0; list && i < list->GetSize(); ++i)
      if (list->GetValue(i) == value) return i;
    return -1;
  }
  // Writes straight into the role, past AssignPlayer, so that preparing a test leaves no entry in
  // the assignments. Flags not passed are cleared, and the role index must exist because it is not
  // checked.
  void Hold(int role, int32_t player, int32_t flags = 0) {
    network.roles[size_t(role)]->player = player;
    network.roles[size_t(role)]->flags = flags;
  }
  // The centre of row r of the roles list.
  static float RoleRowY(int r) { return 0.3f + 0.05f * r + 0.025f; }

  // Declared before the display, so on destruction the display goes first and the network it
  // questions is still there.
  SetupNetwork network;
  Ref<DisplayMultiplayerSetup> display;
};

TEST_F(MultiplayerSetupTest, ConstructionSetsTheControlsAndMembersUp) {
  // Has to be set before Open, because the constructor chooses the texts and the enabled parameter
  // lists from it.
  network.host = false;
  DisplayMultiplayerSetup &d = Open();
  for (int32_t idc : {108, 109, 110, 111, 112, 113, 116, 117, 118, 125})
    EXPECT_FALSE(Ctrl(idc)->IsVisible()) << idc;
  for (int32_t idc : {101, 102, 103}) EXPECT_EQ(Text(d, idc), "") << idc;
  for (int32_t idc : {104, 105, 106}) EXPECT_FALSE(Ctrl(idc)->IsEnabled()) << idc;
  EXPECT_EQ(Ctrl(107), nullptr) << "a side button of another type is not made";
  EXPECT_EQ(Text(d, 115), "STR_MSG_WAIT_CONNECTING");
  EXPECT_EQ(Text(d, 2), "STR_DISP_DISCONNECT");
  EXPECT_FALSE(Ctrl(111)->IsEnabled()) << "a plain client does not choose parameters";
  EXPECT_FALSE(Ctrl(113)->IsEnabled());
  // The value before the first refresh, and not the id of anyone in this session; Refresh replaces
  // it with 2, the local player.
  EXPECT_EQ(d.GetSelectedPlayer(), 1);
  EXPECT_EQ(d.GetLastRoleRow(), -1);
  EXPECT_TRUE(d.GetReselectRole());
  // Side 4 means that no side has been chosen yet. The first refresh that finds roles replaces it.
  EXPECT_EQ(d.GetSide(), 4);
  EXPECT_EQ(d.GetLastSide(), 4);
  EXPECT_FALSE(d.AreControlsReady());
  const MPSessionFlags &flags = d.GetSessionFlags();
  EXPECT_TRUE(flags.sendMission && flags.loadWorld);
  EXPECT_FALSE(flags.openMission || flags.briefingRead);
  // The packed form holds alpha, red, green and blue from the highest byte down, so {1, 0, 0, 1}
  // in the resource becomes 0xFFFF0000.
  EXPECT_EQ(d.GetColorNotAssigned(), PackedColor(0xFFFF0000u));
  EXPECT_EQ(d.GetColorAssigned(), PackedColor(0xFFFFFF00u));
  EXPECT_EQ(d.GetColorConfirmed(), PackedColor(0xFF00FF00u));
  // Index 0 is the picture for no side; after it come pairs of unlocked and locked for West, East,
  // Guer and Civl, so West locked is at 2 and East unlocked at 3.
  const char *const pictures[9] = {"pnone", "pwu", "pwl", "peu", "pel", "pgu", "pgl", "pcu", "pcl"};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(d.GetSidePicture(i), NamedTexture(pictures[i])) << i;
  ASSERT_NE(SideButton(104), nullptr);
  // The side numbers do not follow the order of the controls: button 104 is West with side 1, and
  // 105 is East with side 0.
  EXPECT_EQ(SideButton(104)->GetSide(), 1);
  EXPECT_EQ(SideButton(105)->GetSide(), 0);
  EXPECT_EQ(SideButton(106)->GetSide(), 2);
  ASSERT_NE(Roles(), nullptr);
  ASSERT_NE(d.GetMessage(), nullptr);
  EXPECT_EQ(Text(*d.GetMessage(), 2), "STR_DISP_XBOX_HINT_MP_DISCONNECT");

  // Repeats the construction as host. The reference d refers to the display released here, so the
  // checks below use the new reference.
  network.host = true;
  display = nullptr;
  DisplayMultiplayerSetup &host = Open();
  EXPECT_EQ(Text(host, 2), "Cancel");
  EXPECT_TRUE(Ctrl(111)->IsEnabled());
  EXPECT_EQ(Text(*host.GetMessage(), 2), "STR_DISP_BACK");
}

TEST_F(MultiplayerSetupTest, ARolesListOfAnotherTypeIsNotMade) {
  // Replaces the whole config, with the roles list declared as type 0, before the display is
  // opened.
  Config(SetupResource(0) + SetupMessageResource + SetupWorlds);
  Open();
  EXPECT_EQ(display->GetCtrl(109), nullptr);
  display->Refresh();  // nothing to fill, nothing to fail
}

TEST_F(MultiplayerSetupTest, RefreshListsTheRolesOfTheSideWithGroupHeaders) {
  network.header.name = LocalizedString(RString("Raid"), LocalizedString::PlainText);
  DisplayMultiplayerSetup &d = Refreshed();
  EXPECT_EQ(d.GetSide(), 1) << "role 0's side";
  EXPECT_EQ(Text(d, 101), "Raid");
  EXPECT_EQ(Text(d, 102), "Isle Land");
  EXPECT_TRUE(SideButton(104)->IsSelected());
  EXPECT_FALSE(SideButton(105)->IsSelected());
  EXPECT_TRUE(SideButton(104)->IsEnabled());
  EXPECT_TRUE(SideButton(105)->IsEnabled());
  EXPECT_FALSE(SideButton(106)->IsEnabled()) << "no Resistance role";
  // Role indices appear under the header of their group, and each header carries -1. Roles 3 and 4
  // are absent because they belong to other sides.
  const auto rows = Rows(109);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], (std::pair<std::string, int32_t>{"A", -1}));
  EXPECT_EQ(rows[1].second, 0);
  EXPECT_EQ(rows[2].second, 1);
  EXPECT_EQ(rows[3], (std::pair<std::string, int32_t>{"B", -1}));
  EXPECT_EQ(rows[4].second, 2) << "the dead role 5 is left out";
  EXPECT_TRUE(Ctrl(109)->IsVisible());
  EXPECT_EQ(Text(d, 108), "STR_DISP_MPSETUP_ROLES_WEST");

  // East shows role 3; side 9 counts as civilian (whose button is not
  // made here); the side chosen last stays.
  d.OnButtonClicked(105);
  // The click chooses the side and the refresh fills the list, so the rows can be compared only
  // after both.
  d.Refresh();
  EXPECT_EQ(Rows(109).size(), 2u);
  EXPECT_EQ(Rows(109)[1].second, 3);
  EXPECT_EQ(Text(d, 108), "STR_DISP_MPSETUP_ROLES_EAST");
  EXPECT_TRUE(SideButton(105)->IsSelected());
  EXPECT_FALSE(SideButton(104)->IsSelected());
  // The handler works on the idc it is given, so the civilian side can be chosen although this
  // resource produces no button 107.
  d.OnButtonClicked(107);
  d.Refresh();
  EXPECT_EQ(Rows(109).size(), 2u);
  EXPECT_EQ(Rows(109)[1].second, 4);
  EXPECT_TRUE(SideHasRoles(3));
  EXPECT_FALSE(SideHasRoles(9)) << "side 9 is asked for as 3";
}

TEST_F(MultiplayerSetupTest, WithoutRolesTheRolesListStaysHidden) {
  // With no role to take a side from, Refresh leaves the side at 4, and the title and the list
  // keep the hidden state the constructor gave them.
  network.roles.clear();
  DisplayMultiplayerSetup &d = Refreshed();
  EXPECT_EQ(d.GetSide(), 4);
  EXPECT_FALSE(Ctrl(108)->IsVisible());
  EXPECT_FALSE(Ctrl(109)->IsVisible());
}

TEST_F(MultiplayerSetupTest, PlayersAreColouredAndPicturedByTheirRoles) {
  // The colour tells how far the player has come: no role, a role, or a role with client state 6
  // or more. The picture follows the side and lock of the role held, so role 0 with the lock flag
  // gives "pwl".
  struct Case {
    int role;  // -1: none
    int32_t flags, state;
    PackedColor color;
    const char *picture;
  } cases[] = {
      {-1, 0, 5, PackedColor(0xFFFF0000u), "pnone"},
      {0, Locked, 6, PackedColor(0xFF00FF00u), "pwl"},
      {0, 0, 5, PackedColor(0xFFFFFF00u), "pwu"},
      {3, 0, 5, PackedColor(0xFFFFFF00u), "peu"},
      {3, Locked, 7, PackedColor(0xFF00FF00u), "pel"},
      {4, 0, 5, PackedColor(0xFFFFFF00u), "pnone"},
  };
  for (const Case &c : cases) {
    // Frees the role held in the previous case; otherwise player 3 would hold two roles and the
    // result would depend on which is found first.
    for (auto &role : network.roles) role->player = Nobody;
    if (c.role >= 0) Hold(c.role, 3, c.flags);
    network.players[1].clientState = c.state;
    // The same display serves all cases, so colour and picture must be renewed by each refresh and
    // not just set when a row first appears.
    Refreshed();
    const int row = RowOfValue(114, 3);
    ASSERT_GE(row, 0);
    EXPECT_EQ(List(114)->GetFtColor(row), c.color) << c.role << " " << c.state;
    EXPECT_EQ(List(114)->GetSelColor(row), c.color);
    EXPECT_EQ(List(114)->GetPicture(row), NamedTexture(c.picture)) << c.role;
  }
  EXPECT_EQ(Rows(114).size(), 3u);
  EXPECT_EQ(Rows(114)[0].second, 2) << "sorted by player id";
  EXPECT_EQ(Rows(114)[1].first, "Ann (100 ms)");
}

TEST_F(MultiplayerSetupTest, RoleStateOfAPlayer) {
  // Both outputs start with values the function should not leave behind: -1 and true. Finding 4
  // and false afterwards proves that they are written even when the player holds no role.
  int32_t side = -1;
  bool locked = true;
  EXPECT_EQ(GetPlayerRoleState(3, side, locked), 0);
  EXPECT_EQ(side, 4);
  EXPECT_FALSE(locked);
  // Role 3 belongs to East, so the side becomes 0. The result stays at 1 while the player's client
  // state is 5, and becomes 2 at state 6.
  Hold(3, 3, Locked);
  EXPECT_EQ(GetPlayerRoleState(3, side, locked), 1);
  EXPECT_EQ(side, 0);
  EXPECT_TRUE(locked);
  network.players[1].clientState = 6;
  EXPECT_EQ(GetPlayerRoleState(3, side, locked), 2);
  // Player 7 is in no identity entry, so FindIdentity gives null and there is no client state to
  // compare.
  Hold(2, 7);
  EXPECT_EQ(GetPlayerRoleState(7, side, locked), 1) << "a holder without identity has not confirmed";
}

TEST_F(MultiplayerSetupTest, StatusFollowsTheSelectedPlayersRoleState) {
  // For the host the client state makes no difference: 5 and 6 give the same text once he holds a
  // role. A client moves from ready to waiting at 6, but without a role is told to choose one in
  // any state.
  struct Case {
    bool host;
    bool holds;
    int32_t state;
    const char *status;
  } cases[] = {
      {true, false, 5, "STR_MSG_CHOOSE_ROLE"},     {true, true, 5, "STR_MSG_OK_LAUNCH_GAME"},
      {true, true, 6, "STR_MSG_OK_LAUNCH_GAME"},   {false, true, 5, "STR_MSG_OK_READY"},
      {false, true, 6, "STR_MSG_WAIT_FOR_OTHERS"}, {false, false, 6, "STR_MSG_CHOOSE_ROLE"},
  };
  for (const Case &c : cases) {
    network.host = c.host;
    Hold(0, c.holds ? 2 : Nobody);
    network.players[0].clientState = c.state;
    // A fresh display for each case, because the constructor reads the host flag and a selection
    // left from the case before could hide a wrong default.
    display = nullptr;
    Refreshed();
    EXPECT_EQ(display->GetSelectedPlayer(), 2);
    EXPECT_EQ(Text(*display, 115), c.status) << c.host << c.holds << c.state;
    EXPECT_EQ(Ctrl(1)->IsEnabled(), c.holds) << "OK needs the local player in a role";
  }
}

TEST_F(MultiplayerSetupTest, AClientSeesItsOwnRowReadOnly) {
  network.host = false;
  DisplayMultiplayerSetup &d = Refreshed();
  EXPECT_TRUE(List(114)->IsReadOnly());
  // On a client the selection is brought to the row of player 2, the local player, and the list is
  // read-only.
  EXPECT_EQ(List(114)->GetValue(List(114)->GetCurSel()), 2);
  EXPECT_FALSE(Ctrl(116)->IsVisible());
  EXPECT_FALSE(Ctrl(117)->IsVisible());
  EXPECT_FALSE(Ctrl(118)->IsVisible());
  EXPECT_TRUE(Ctrl(125)->IsEnabled());

  // A logged-in administrator: OK once some connected player holds a role.
  network.admin = true;
  d.Refresh();
  EXPECT_FALSE(List(114)->IsReadOnly());
  EXPECT_FALSE(Ctrl(1)->IsEnabled());
  // Player 4 is enough: the administrator himself still holds no role. This differs from the host,
  // whose OK needs the local player in a role.
  Hold(1, 4);
  d.Refresh();
  EXPECT_TRUE(Ctrl(1)->IsEnabled());
  EXPECT_TRUE(Ctrl(118)->IsVisible());
  network.restricted = true;
  d.Refresh();
  EXPECT_FALSE(Ctrl(118)->IsVisible());
}

TEST_F(MultiplayerSetupTest, TheAIAndLockButtonsShowTheirState) {
  DisplayMultiplayerSetup &d = Refreshed();
  EXPECT_TRUE(Ctrl(117)->IsVisible());
  // No role carries the AI flag yet, so the switch counts as off. The caption tells the present
  // state, while the tooltip tells what a click would do.
  EXPECT_TRUE(d.IsAllAIOff());
  EXPECT_EQ(Text(d, 117), "AllOff");
  EXPECT_EQ(std::string(Ctrl(117)->GetTooltip().Data()), "STR_TOOLTIP_ENABLE_ALL_AI");
  EXPECT_EQ(Text(d, 118), "Unlocked");
  EXPECT_EQ(std::string(Ctrl(118)->GetTooltip().Data()), "STR_LOCK_HOST");
  EXPECT_FALSE(Ctrl(116)->IsVisible()) << "the host is selected";

  // One role with the AI flag is enough to turn the caption to "AllOn", and its next click into
  // switching off.
  Hold(2, Nobody, WithAI);
  d.OnButtonClicked(118);
  List(114)->SetCurSel(RowOfValue(114, 3), true);
  d.Refresh();
  EXPECT_FALSE(d.IsAllAIOff());
  EXPECT_EQ(Text(d, 117), "AllOn");
  EXPECT_EQ(std::string(Ctrl(117)->GetTooltip().Data()), "STR_TOOLTIP_DISABLE_ALL_AI");
  EXPECT_EQ(Text(d, 118), "Locked");
  EXPECT_EQ(std::string(Ctrl(118)->GetTooltip().Data()), "STR_UNLOCK_HOST");
  EXPECT_TRUE(Ctrl(116)->IsVisible());

  // The two passes hide the button for different reasons: first disabledAI is set while the switch
  // is allowed, then disabledAI is clear while enableAIDisable is too.
  for (bool disabledAI : {true, false}) {
    network.header.disabledAI = disabledAI;
    network.header.enableAIDisable = disabledAI;
    d.Refresh();
    EXPECT_FALSE(Ctrl(117)->IsVisible()) << disabledAI;
  }
  EXPECT_TRUE(d.IsAIToggleForbidden());
  EXPECT_TRUE(Roles()->IsAIToggleForbidden()) << "the roles list follows the header";
}

TEST_F(MultiplayerSetupTest, TheHostsOK) {
  struct Case {
    // Pairs of role index and player id. With three players, the host alone or with one other
    // leaves someone without a role and brings up the question; with all three placed the server
    // state is sent at once. If the host holds none, he is told to assign players.
    std::vector<std::pair<int, int32_t>> holders;
    bool roles;
    const char *box;  // "" none
    Log log;
  } cases[] = {
      {{{1, 3}}, true, "STR_MSG_MP_ASSIGN_PLAYERS", {}},
      {{{0, 2}}, true, "STR_MSG_LAUNCH_GAME", {}},
      {{{0, 2}, {1, 3}}, true, "STR_MSG_LAUNCH_GAME", {}},
      {{{0, 2}, {1, 3}, {2, 4}}, true, "", {"server 4"}},
      {{}, false, "STR_MSG_MP_ASSIGN_PLAYERS", {}},
  };
  for (const Case &c : cases) {
    for (auto &role : network.roles) role->player = Nobody;
    // This case runs last, because the roles are gone for good once it has cleared them.
    if (!c.roles) network.roles.clear();
    for (const auto &[role, player] : c.holders) Hold(role, player);
    network.log.clear();
    display = nullptr;
    DisplayMultiplayerSetup &d = Open();
    d.OnButtonClicked(1);
    const MsgBox *box = d.GetMsgBox();
    EXPECT_EQ(box ? std::string(box->text.Data()) : "", c.box);
    EXPECT_EQ(network.log, c.log);
    if (box && std::string(c.box) == "STR_MSG_LAUNCH_GAME") {
      // The box carries an id of its own, by which OnChildDestroyed recognises the answer further
      // down.
      EXPECT_EQ(box->GetIDD(), 204);
      EXPECT_EQ(box->flags, 3);
      ASSERT_NE(box->GetCtrl(1), nullptr);
      EXPECT_EQ(Text(*box, 1), "STR_DISP_XBOX_HINT_YES");
      EXPECT_EQ(box->GetCtrl(1)->GetShortcuts()[0], 0x50000);
      EXPECT_EQ(box->GetCtrl(2)->GetShortcuts()[0], 0x50001);
    } else if (box) {
      EXPECT_EQ(box->flags, 1) << "OK only";
    }
  }
  // The confirmation closing with OK sends the mission when the host holds
  // a role.
  network.Role(1, 1, 2);
  network.log.clear();
  // The last case removed all roles, so the one added above has index 0 and is held by player 2.
  // Closing with 1 sends the state and closing with 2 does not, which leaves a single log entry.
  display->OnChildDestroyed(204, 1);
  display->OnChildDestroyed(204, 2);
  EXPECT_EQ(network.log, Log{"server 4"});
  // Without identities OK does nothing.
  network.withIdentities = false;
  display->OnButtonClicked(1);
  EXPECT_EQ(network.log, Log{"server 4"});
}

TEST_F(MultiplayerSetupTest, TheHostsCancelFreesEveryRole) {
  for (bool disabledAI : {false, true}) {
    network.header.disabledAI = disabledAI;
    // Set again in each pass, because the cancel before it has freed the role. The lock flag is
    // there to show that cancelling drops it.
    Hold(0, 2, Locked);
    network.assignments.clear();
    network.log.clear();
    display = nullptr;
    DisplayMultiplayerSetup &d = Open();
    d.OnButtonClicked(2);
    // Freed roles go back to AI unless the mission forbids it: the flags are then 0.
    const int32_t flags = disabledAI ? 0 : WithAI;
    Assignments expected;
    // All six roles are freed in index order, including the dead role 5 and role 4 of side 9,
    // which other parts of the display leave out or regroup.
    for (int32_t i = 0; i < 6; ++i) expected.push_back({i, Nobody, flags});
    EXPECT_EQ(network.assignments, expected);
    EXPECT_EQ(network.log, Log{"server 1"});
    EXPECT_EQ(d.GetExitCode(), 2);
  }
}

TEST_F(MultiplayerSetupTest, KickAllAIAndLockByMachine) {
  // The host and an administrator reach the same effect by different requests: "kickoff 3 0"
  // against "kick 3", and "lock 1" against "flag 1". The restricted administrator may kick but not
  // lock, and the host selecting himself kicks nobody.
  struct Case {
    bool host, admin, restricted;
    int32_t selected;
    Log kick, lock;
  } cases[] = {
      {true, false, false, 3, {"kickoff 3 0"}, {"lock 1", "lock 0"}},
      {true, false, false, 2, {}, {"lock 1", "lock 0"}},
      {false, true, false, 3, {"kick 3"}, {"flag 1", "flag 0"}},
      {false, true, true, 3, {"kick 3"}, {}},
      {false, false, false, 3, {}, {}},
  };
  for (const Case &c : cases) {
    network.host = c.host, network.admin = c.admin, network.restricted = c.restricted;
    display = nullptr;
    Refreshed();
    // Skipped for a plain client, whose players list is read-only and stays on his own row.
    if (c.admin || c.host) List(114)->SetCurSel(RowOfValue(114, c.selected), true);
    network.log.clear();
    display->OnButtonClicked(116);
    EXPECT_EQ(network.log, c.kick) << c.host << c.admin;
    network.log.clear();
    display->OnButtonClicked(118);
    // The second press undoes the first, so each expected pair ends in 0. The display is new in
    // each case and starts from unlocked.
    display->OnButtonClicked(118);
    EXPECT_EQ(network.log, c.lock) << c.host << c.admin << c.restricted;

    // All AI: off with one role on AI, on with none; never the lock bit.
    network.assignments.clear();
    // Gives a mixed start: one role on AI, held and locked. The first click must clear the flags
    // of all roles, yet leave player 3 in role 0.
    Hold(0, 3, Locked | WithAI);
    display->OnButtonClicked(117);
    Assignments off;
    for (int32_t i = 0; i < 6; ++i) off.push_back({i, i == 0 ? 3 : Nobody, 0});
    EXPECT_EQ(network.assignments, (c.host || c.admin) ? off : Assignments{});
    network.assignments.clear();
    // After the first click no role has the AI flag left, so this one switches it on everywhere.
    // It works because AssignPlayer has written the earlier result into the roles.
    display->OnButtonClicked(117);
    Assignments on;
    for (int32_t i = 0; i < 6; ++i) on.push_back({i, i == 0 ? 3 : Nobody, WithAI});
    EXPECT_EQ(network.assignments, (c.host || c.admin) ? on : Assignments{});
    Hold(0, Nobody);
  }
  // The display was opened for a plain client, but the click asks the network again. With the
  // host's rights given back, disabledAI alone is what stops the switch.
  network.host = true;
  network.header.disabledAI = true;
  network.assignments.clear();
  display->OnButtonClicked(117);
  EXPECT_TRUE(network.assignments.empty()) << "no AI switch under disabledAI";
}

TEST_F(MultiplayerSetupTest, TheClientsButtons) {
  network.host = false;
  DisplayMultiplayerSetup &d = Open();
  for (int32_t state : {5, 6, 7}) {
    network.clientState = state;
    network.log.clear();
    d.OnButtonClicked(1);
    // State 6 is sent again when the client is already at 6, but not from 7, where it would be a
    // step back.
    EXPECT_EQ(network.log, state <= 6 ? Log{"client 6"} : Log{}) << state;
  }
  // An administrator asks as the host does, and sends the state when no
  // confirmation is needed.
  network.admin = true;
  network.clientState = 5;
  // The administrator holds a role while players 3 and 4 do not, which is the situation that needs
  // confirming.
  Hold(0, 2);
  network.log.clear();
  d.OnButtonClicked(1);
  ASSERT_NE(d.GetMsgBox(), nullptr);
  EXPECT_EQ(d.GetMsgBox()->GetIDD(), 204);
  EXPECT_TRUE(network.log.empty());
  // Removes the first box, so that the null check after the second click proves that no new one
  // was opened.
  d.DestroyMsgBox();
  Hold(1, 3), Hold(2, 4);
  d.OnButtonClicked(1);
  EXPECT_EQ(network.log, Log{"client 6"});
  EXPECT_EQ(d.GetMsgBox(), nullptr);

  network.assignments.clear();
  // End sets exit code 3 and Cancel would set 2; the order of the two clicks shows that a later
  // code does not replace an earlier one.
  d.OnButtonClicked(3);
  EXPECT_EQ(d.GetExitCode(), 3);
  d.OnButtonClicked(2);
  EXPECT_EQ(d.GetExitCode(), 3) << "the first exit code stays";
  EXPECT_TRUE(network.assignments.empty()) << "a client's cancel frees nothing";
}

TEST_F(MultiplayerSetupTest, SelectingAHeaderStepsOntoARole) {
  DisplayMultiplayerSetup &d = Refreshed();
  List(114)->SetCurSel(RowOfValue(114, 3), true);
  // Uses up the pending reselection for the new player first. The steps below are then measured
  // from rows the test itself chose.
  d.Refresh();
  C2DMPRoles *roles = Roles();
  // Rows: 0 "A", 1 role 0, 2 role 1, 3 "B", 4 role 2.
  roles->SetCurSel(2, true);
  EXPECT_EQ(d.GetLastRoleRow(), 2);
  // Coming from row 2, the selection is moving down, so the walk goes on past header 3 to row 4.
  // The same header reached from row 4 sends it up to row 2. The last role row, updated after each
  // step, gives the direction.
  roles->SetCurSel(3, true);
  EXPECT_EQ(roles->GetCurSel(), 4) << "moving down onto B lands on role 2";
  EXPECT_EQ(d.GetLastRoleRow(), 4);
  roles->SetCurSel(3, true);
  EXPECT_EQ(roles->GetCurSel(), 2) << "moving up onto B lands on role 1";
  // Above row 0 there is nothing left to walk to, so the selection turns back to the first role
  // below.
  roles->SetCurSel(0, true);
  EXPECT_EQ(roles->GetCurSel(), 1) << "header A at row 0 lands on role 0";
  EXPECT_EQ(d.GetLastRoleRow(), 1);
}

TEST_F(MultiplayerSetupTest, ANewlySelectedPlayerShowsTheRoleHeHolds) {
  Hold(2, 3);
  DisplayMultiplayerSetup &d = Refreshed();
  EXPECT_EQ(Roles()->GetCurSel(), 1) << "the host holds nothing: the first row, stepped onto role 0";
  // Passing true raises the selection event, and that event is what marks the role for
  // reselection. The roles list itself moves at the next refresh.
  List(114)->SetCurSel(RowOfValue(114, 3), true);
  EXPECT_TRUE(d.GetReselectRole());
  d.Refresh();
  EXPECT_FALSE(d.GetReselectRole());
  EXPECT_EQ(Roles()->GetCurSel(), 4) << "Ann holds role 2";
  Roles()->SetCurSel(2, true);
  // With the mark cleared, the refresh keeps row 2 although the player holds role 2 in row 4.
  d.Refresh();
  EXPECT_EQ(Roles()->GetCurSel(), 2) << "the user's choice stays from frame to frame";
}

TEST_F(MultiplayerSetupTest, TheHeaderWalkStopsAfterItsStepLimit) {
  DisplayMultiplayerSetup &d = Refreshed();
  List(114)->SetCurSel(RowOfValue(114, 3), true);
  C2DMPRoles *roles = Roles();
  roles->Clear();
  // More header rows than the walk may take steps: the single role is at row 1100, and a thousand
  // steps from row 0 end at row 1000, still on a header.
  for (int i = 0; i < 1100; ++i) roles->SetValue(roles->AddString(RString("H")), -1);
  roles->SetValue(roles->AddString(RString("r0")), 0);
  // Has to exist before the selection changes, so that it catches the line written during the
  // walk.
  controltest::ErrorLines lines;
  roles->SetCurSel(0, true);
  EXPECT_TRUE(lines.Has("Assertion failed 'counter < 1000'"));
  EXPECT_EQ(d.GetLastRoleRow(), 1000);
  EXPECT_EQ(roles->GetCurSel(), 0) << "a header row is not selected by the walk";
}

TEST_F(MultiplayerSetupTest, SpaceAndDoubleClickAssignTheSelectedRole) {
  DisplayMultiplayerSetup &d = Refreshed();
  List(114)->SetCurSel(RowOfValue(114, 3), true);
  // Both flags are set so that the assignment can show which one survives: the AI flag is kept and
  // the lock flag is dropped.
  Hold(1, Nobody, Locked | WithAI);
  d.Refresh();
  C2DMPRoles *roles = Roles();
  // Passing false selects the row without an event, so nothing but the key below can cause an
  // assignment.
  roles->SetCurSel(2, false);
  // Key presses reach the focused control, so the roles list must have the focus for the space key
  // to assign.
  ASSERT_TRUE(d.FocusCtrl(109));
  EXPECT_TRUE(d.OnKeyDown(57));
  EXPECT_EQ(network.assignments, (Assignments{{1, 3, WithAI}}));
  // Player 3 now holds the role, so the same key frees it. The double click after it takes the
  // same path and assigns him again.
  EXPECT_TRUE(d.OnKeyDown(57));
  EXPECT_EQ(network.assignments.back(), (Assignment{1, Nobody, WithAI})) << "again frees it";
  d.OnLBDblClick(109, 2);
  EXPECT_EQ(network.assignments.back(), (Assignment{1, 3, WithAI}));
  // A header row, or a row whose role is gone, assigns nothing.
  network.assignments.clear();
  roles->SetCurSel(0, false);
  d.AssignSelectedRole();
  // Value 17 points past the six roles, as a row would whose role has disappeared since the list
  // was filled.
  roles->SetValue(2, 17);
  roles->SetCurSel(2, false);
  d.AssignSelectedRole();
  EXPECT_TRUE(network.assignments.empty());
}

TEST_F(MultiplayerSetupTest, DragAndDropOfPlayersOntoRoles) {
  DisplayMultiplayerSetup &d = Refreshed();
  auto *players = dynamic_cast<CListBox *>(List(114));
  ASSERT_NE(players, nullptr);
  C2DMPRoles *roles = Roles();

  // A plain client drags only himself.
  network.host = false;
  // A refused drag leaves neither source nor rows, which is how the later drop and hover handlers
  // know there is nothing to place.
  d.OnLBDrag(114, players, RowOfValue(114, 3));
  EXPECT_EQ(d.GetDragSource(), -1);
  EXPECT_EQ(d.GetDragRows().Size(), 0);
  d.OnLBDrag(114, players, RowOfValue(114, 2));
  ASSERT_EQ(d.GetDragRows().Size(), 1);
  EXPECT_EQ(std::string(d.GetDragRows()[0].text.Data()), "Host");
  // Hovering is accepted over the roles list and refused over the players list, although a drop on
  // the players list is consumed further down.
  EXPECT_TRUE(d.OnLBDragging(roles, 0.5f, RoleRowY(1)));
  EXPECT_FALSE(d.OnLBDragging(players, 0.5f, 0.9f));

  // The administrator drops player 3 onto role 1 (row 2): the lock bit
  // stays behind.
  network.host = true;
  Hold(1, Nobody, Locked | WithAI);
  // Starts anew without a drop having ended the drag before it; source and rows are replaced, so
  // player 3 is what gets placed.
  d.OnLBDrag(114, players, RowOfValue(114, 3));
  ASSERT_EQ(d.GetDragSource(), 114);
  EXPECT_TRUE(d.OnLBDrop(roles, 0.5f, RoleRowY(2)));
  EXPECT_EQ(network.assignments, (Assignments{{1, 3, WithAI}}));
  EXPECT_EQ(roles->GetCurSel(), 2);

  // On the players list, on a header, below the rows, on a gone role:
  // consumed without effect.
  network.assignments.clear();
  EXPECT_TRUE(d.OnLBDrop(players, 0.1f, 0.9f));
  EXPECT_TRUE(d.OnLBDrop(roles, 0.5f, RoleRowY(0)));
  // Row 7 would have its centre at 0.3 + 0.35 + 0.025 = 0.675, inside the list's area but below
  // its five rows.
  EXPECT_TRUE(d.OnLBDrop(roles, 0.5f, RoleRowY(7)));
  roles->SetValue(4, 42);
  EXPECT_TRUE(d.OnLBDrop(roles, 0.5f, RoleRowY(4)));
  EXPECT_TRUE(network.assignments.empty());
  // Row 99 does not exist, so the source is noted but no player is picked up. The drop is still
  // consumed, because it came from the players list.
  d.OnLBDrag(114, players, 99);
  ASSERT_EQ(d.GetDragSource(), 114);
  EXPECT_TRUE(d.OnLBDrop(roles, 0.5f, RoleRowY(2))) << "no items: nothing";
  EXPECT_TRUE(network.assignments.empty());
  EXPECT_FALSE(d.OnLBDragging(roles, 0.5f, RoleRowY(1)));
  // A drag from a parameter list sets another source, and the drop then returns false so that it
  // is not taken as handled here.
  d.OnLBDrag(111, dynamic_cast<CListBox *>(List(111)), 0);
  EXPECT_FALSE(d.OnLBDrop(roles, 0.5f, RoleRowY(2))) << "a drag from another list is not ours";
}

TEST_F(MultiplayerSetupTest, ParameterRowsFollowTheHeaderAndTheSession) {
  network.header.titleParam1 = LocalizedString(RString("Time"), LocalizedString::PlainText);
  // Three values but two texts, so the third row has to appear with an empty text and not be
  // dropped.
  network.header.valuesParam1.Add(0), network.header.valuesParam1.Add(1), network.header.valuesParam1.Add(2);
  network.header.textsParam1.Add(LocalizedString(RString("Day"), LocalizedString::PlainText));
  network.header.textsParam1.Add(LocalizedString(RString("Night"), LocalizedString::PlainText));
  network.header.defValueParam1 = 1;
  DisplayMultiplayerSetup &d = Open();
  // Fills the lists from the header and selects the row of the default value: 1, in row 1.
  d.UpdateParams();
  EXPECT_TRUE(Ctrl(110)->IsVisible());
  EXPECT_TRUE(Ctrl(111)->IsVisible());
  EXPECT_EQ(Text(d, 110), "Time");
  const auto rows = Rows(111);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].first, "Day");
  EXPECT_EQ(rows[1].first, "Night");
  EXPECT_EQ(rows[2].first, "") << "a value without a text";
  EXPECT_EQ(List(111)->GetCurSel(), 1);
  EXPECT_FALSE(Ctrl(112)->IsVisible()) << "parameter 2 has no values";
  EXPECT_FALSE(Ctrl(113)->IsVisible());

  network.log.clear();
  List(111)->SetCurSel(2, true);
  EXPECT_EQ(network.log, Log{"params 2 0 update"});
  network.log.clear();
  // Sets the session's value back to 0 while row 2 is selected. Refresh has to follow it silently,
  // since an event would send the parameters back and start a loop of updates.
  network.param1 = 0;
  d.Refresh();
  EXPECT_EQ(List(111)->GetCurSel(), 0);
  EXPECT_TRUE(network.log.empty()) << "reselected without an event";
  EXPECT_FALSE(List(111)->IsReadOnly());
  network.host = false;
  d.Refresh();
  EXPECT_TRUE(List(111)->IsReadOnly());
}

TEST_F(MultiplayerSetupTest, TheOverlayShowsTextProgressAndAnimation) {
  DisplayMultiplayerSetup &d = Open();
  MultiplayerSetupMessage *message = d.GetMessage();
  auto *bar = dynamic_cast<CProgressBar *>(message->GetCtrl(102));
  auto *picture = dynamic_cast<CAnimatedTexture *>(message->GetCtrl(103));
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(picture, nullptr);
  d.SetMessage(RString("Loading"), 3, 10);
  // SetMessage just keeps the text and the progress; they reach the overlay when the display is
  // drawn.
  d.OnDraw(nullptr, 1);
  EXPECT_EQ(Text(*message, 101), "Loading");
  EXPECT_TRUE(bar->IsVisible());
  EXPECT_FLOAT_EQ(bar->GetMaximum(), 10);
  EXPECT_FLOAT_EQ(bar->GetPos(), 3);
  // The first argument drives the animation, here to half its phase; the other two are position
  // and maximum, so 12 of 10 is held at 10.
  message->SetProgress(4500, 12, 10);
  EXPECT_FLOAT_EQ(picture->GetPhase(), 0.5f);
  EXPECT_FLOAT_EQ(bar->GetPos(), 10) << "clamped into the range";
  // With a maximum of 0 there is no range to show, so the bar is hidden.
  message->SetProgress(0, 0, 0);
  EXPECT_FALSE(bar->IsVisible());

  // Client state 0: nothing is drawn, the overlay is left alone.
  network.clientState = 0;
  d.SetMessage(RString("Other"), 1, 2);
  d.OnDraw(nullptr, 1);
  EXPECT_EQ(Text(*message, 101), "Loading");
}

TEST_F(MultiplayerSetupTest, OneFrameRefreshesAndPicksTheVoiceChannel) {
  DisplayMultiplayerSetup &d = Open();
  network.log.clear();
  // One simulation step includes the refresh, seen in the side leaving 4 for 1, and ends with a
  // single voice request.
  d.OnSimulate(nullptr);
  EXPECT_EQ(d.GetSide(), 1);
  EXPECT_EQ(network.log, Log{"voice 1"}) << "no player unit: the side channel";
}

// The voice channel of a player in a world: a unit led by another speaks to
// its group, a leader to its side.
class SetupVoiceTest : public commandtest::ScriptGroupTest<> {
protected:
  void SetUp() override {
    // The world comes first, then the type and the group, because the soldiers of the test are
    // placed in that world and join that group.
    InstallWorld(FlatLand(4, 16, 10.0f));
    plainType = new EntityAITypePlain(ParamEntryPtr());
    MakeGroup();
  }
  // Takes the player's person out of the world again, so the world does not keep pointing at a
  // soldier of a finished test.
  void Release() override { world.SetRealPlayer(nullptr); }
};

TEST_F(SetupVoiceTest, GroupForALedUnitAndSideForALeader) {
  // The function under test takes no argument and finds the network by itself, so constructing
  // this object is enough to have its requests logged.
  SetupNetwork network;
  AIUnit *leader = Soldier(nullptr, mainSubgroup, Vector3P(100, 10, 100));
  AIUnit *member = Soldier(nullptr, mainSubgroup, Vector3P(102, 10, 100));
  // Both soldiers are in the same subgroup; this call alone makes them differ as leader and led.
  group->SetLeader(leader);
  world.SetRealPlayer(PersonOf(member));
  SelectDefaultVoiceChannel();
  world.SetRealPlayer(PersonOf(leader));
  SelectDefaultVoiceChannel();
  // The member's turn comes first and gives channel 3, the group; the leader's gives channel 1,
  // the side, the same as without a player unit.
  EXPECT_EQ(network.log, (Log{"voice 3", "voice 1"}));
}

} // namespace
} // namespace mpsetuptest
