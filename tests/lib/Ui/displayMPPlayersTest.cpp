// The players display: the mission texts, the rows with their side colours
// and speaking blink, the kept selection, the details and squad picture,
// the kick, ban and mute buttons and the closing rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Es/Framework/appFrame.hpp"
#include "lib/Ui/displayMPPlayers.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Ui/playersNetworkFixture.hpp"

namespace {

using uitest::SessionDisplayClass;
using uitest::SessionTextClass;

// The application clock stands still at now.
class PlayersClock : public AppFrameFunctions {
public:
  // The initializer saves the old functions before the body replaces them, and the destructor puts
  // them back. Two such clocks must therefore end in the reverse order of their creation.
  PlayersClock() : _previous(GFrameFunctions) { GFrameFunctions = this; }
  ~PlayersClock() override { GFrameFunctions = _previous; }
  int32_t AppTimeMs() override { return now; }
  // Milliseconds. The value is larger than the longest elapsed time used below, 700000, so a
  // mission start computed as now minus elapsed stays positive.
  int32_t now = 1000000;

private:
  AppFrameFunctions *_previous;
};

std::string PlayersButton(const char *name, int idc) {
  return std::string("class ") + name + " { type = 1; idc = " + std::to_string(idc) +
         "; x = 0.1; y = 0.9; w = 0.1; h = 0.04; text = \"\"; };";
}

// Makes the idcs 101 to 127 without a gap: the list, then texts, with buttons at 114 (kick), 115
// (ban) and 127 (mute). A test can thus loop over a range of idcs without checking for missing
// controls.
std::string PlayersControls() {
  std::string controls = uitest::SessionListClass("List", 101);
  for (int idc = 102; idc <= 126; ++idc) {
    const std::string name = "T" + std::to_string(idc);
    controls += idc == 114 || idc == 115 ? PlayersButton(name.c_str(), idc) : SessionTextClass(name.c_str(), idc);
  }
  return controls + PlayersButton("Mute", 127);
}

// The clock is a member, so it is in place before SetUp runs and is removed after TearDown. The
// displays fill themselves in their constructor, so a test must set up the network, clock and UI
// time before it creates one.
class PlayersDisplayTest : public uitest::SessionDisplayTest {
protected:
  void SetUp() override {
    SessionDisplayTest::SetUp();
    // The squad pictures are looked up below this data folder, so the tests can create them inside
    // their own home.
    env.Set("XDG_DATA_HOME", (home / "data"));
    Strings("STR_TIME_LEFT,%d min left\n");
    // The plain colour is white and each side has a different one, so a row's colour tells which
    // side, if any, was applied.
    Config("class CfgInGameUI { class MPTable { color[] = {1, 1, 1, 1}; colorWest[] = {0, 0, 1, 1};"
           " colorEast[] = {1, 0, 0, 1}; colorCiv[] = {0, 1, 0, 1}; colorRes[] = {1, 0, 1, 1}; }; };\n" +
           SessionDisplayClass("RscDisplayMPPlayers", 52, PlayersControls()));
    network.header.island = RString("Isle");
    // Player 2 is the local player. The player id and the number shown in the row differ on
    // purpose: Ann is player 3 but number 2, so mixing them up would show.
    AddIdentity(2, 1, "Me");
    AddIdentity(3, 2, "Ann");
    AddIdentity(4, 3, "Bob");
  }
  // The key state is global. A press fed by one test and left there could close the display of the
  // next.
  void TearDown() override {
    GInput().ClearKeys();
    SessionDisplayTest::TearDown();
  }
  // Client state 10 counts as being in the running mission, which the side colours need. The id,
  // such as "uid3", is what the mute action names, in place of the player number.
  PlayerIdentity &AddIdentity(int32_t player, int32_t number, const char *name) {
    PlayerIdentity identity;
    identity.player = player, identity.playerid = number, identity.name = RString(name);
    identity.clientState = 10;
    identity.id = RString(("uid" + std::to_string(player)).c_str());
    network.identities.Add(identity);
    return network.identities[network.identities.Size() - 1];
  }
  static CListBoxContainer *List(const Display &display) {
    return dynamic_cast<CListBoxContainer *>(display.GetCtrl(DisplayMPPlayers::IdcPlayers));
  }
  static bool Shown(const Display &display, int32_t idc) { return display.GetCtrl(idc)->IsVisible(); }
  // Selects the row of the player id with the event.
  static void Select(const Display &display, int32_t player) {
    // When no row carries the player id, the selection stays as it was and no event is sent.
    CListBoxContainer *list = List(display);
    for (int i = 0; i < list->GetSize(); ++i)
      if (list->GetValue(i) == player) list->SetCurSel(i, true);
  }

  PlayersClock clock;
  uitest::PlayersNetwork network;
};

TEST_F(PlayersDisplayTest, MissionTextsFollowTheHeaderTheStartAndTheEstimatedEnd) {
  struct Case {
    bool header;
    int32_t serverState, elapsed, end;
    const char *time, *left;  // left: nullptr when 126 is hidden
  };
  // The minutes left are the end minus the elapsed time, divided by 60000. For 600000 and 90000
  // that is 8.5, which rounds to 8, and for 150000 it is 7.5, which also rounds to 8. An end that
  // has passed shows 1, and an end of 0 hides the line. Outside server state 7 nothing counts as
  // elapsed, so the last case shows the full 10.
  const Case cases[] = {
      {false, 7, 125000, 0, "0:00", nullptr},
      {true, 6, 125000, 0, "0:00", nullptr},
      {true, 7, 125000, 0, "2:05", nullptr},
      {true, 7, 90000, 600000, "1:30", "8 min left"},   // 8.5 to even
      {true, 7, 150000, 600000, "2:30", "8 min left"},  // 7.5 to even
      {true, 7, 700000, 600000, "11:40", "1 min left"}, // passed: one minute
      {true, 6, 0, 600000, "0:00", "10 min left"},
  };
  for (const Case &c : cases) {
    network.hasHeader = c.header, network.serverState = c.serverState, network.estimatedEnd = c.end;
    // The start is set back from the fixed clock, so 125000 ms elapsed reads as exactly 2:05.
    network.missionStart = clock.now - c.elapsed;
    Ref<DisplayMPPlayers> display = new DisplayMPPlayers();
    SCOPED_TRACE(std::string(c.time) + " " + (c.left ? c.left : "-"));
    EXPECT_EQ(Text(*display, 116), "");
    EXPECT_EQ(Text(*display, 117), c.header ? "Isle" : "");
    EXPECT_EQ(Text(*display, 118), c.time);
    EXPECT_EQ(Shown(*display, 126), c.left != nullptr);
    if (c.left) EXPECT_EQ(Text(*display, 126), c.left);
  }
}

// A side colour needs two things: a role with a real side and a client state of the running
// mission. Ann meets both, Bob fails the second and the local player the first, so Ann's row alone
// is coloured.
TEST_F(PlayersDisplayTest, RowsCarryNumberNameAndIdColouredBySideInTheRunningMission) {
  network.identities[1].squad = new SquadIdentity();
  network.identities[1].squad->nick = RString("TAG");
  network.identities[2].clientState = 8;  // not in the running mission
  network.AddRole(1, 3);                  // West, held by Ann
  network.AddRole(0, 4);                  // East, held by Bob (state 8)
  network.AddRole(4, 2);                  // no side chosen, held by me
  Ref<DisplayMPPlayers> display = new DisplayMPPlayers();
  CListBoxContainer *list = List(*display);
  ASSERT_EQ(list->GetSize(), 3);
  // The leading number is Ann's playerid 2, while the row value is her player id 3, which the
  // buttons and the kept selection work with.
  EXPECT_EQ(std::string(list->GetText(1).Data()), "2: Ann [TAG]");
  EXPECT_EQ(list->GetValue(1), 3);
  // An unselected row has half the alpha of a selected one: 255 * 0.5 = 127.5 becomes 128, or
  // 0x80. The blue of West is the same in both.
  EXPECT_EQ(list->GetFtColor(1).Value(), 0x800000FFu) << "alpha 255 * 0.5 rounds to even";
  EXPECT_EQ(list->GetSelColor(1).Value(), 0xFF0000FFu);
  EXPECT_EQ(list->GetSelColor(2).Value(), 0xFFFFFFFFu) << "state 8 keeps the plain colour";
  EXPECT_EQ(list->GetSelColor(0).Value(), 0xFFFFFFFFu) << "side 4 keeps the plain colour";
}

TEST_F(PlayersDisplayTest, SpeakingRowsBlinkWithTheUiTime) {
  network.AddRole(1, 3);
  network.speakers = {3};
  struct Case {
    int32_t time;
    uint32_t textAlpha, selectedAlpha;
  };
  // The alpha fades evenly from full at 1000 to nothing at 1250. At 1100 a share of 1 - 100 / 250
  // = 0.6 is left: 255 * 0.6 = 153 for the selected colour and 128 * 0.6 = 76.8, rounded to 77,
  // for the text.
  for (const Case &c : {Case{1000, 128, 255}, Case{1250, 0, 0}, Case{1100, 77, 153}}) {
    Glob().uiTime = c.time;
    Ref<DisplayMPPlayers> display = new DisplayMPPlayers();
    CListBoxContainer *list = List(*display);
    EXPECT_EQ(list->GetFtColor(1).Value() >> 24, c.textAlpha) << c.time;
    EXPECT_EQ(list->GetSelColor(1).Value() >> 24, c.selectedAlpha) << c.time;
    EXPECT_EQ(list->GetSelColor(2).Value() >> 24, 255u) << "Bob is silent";
  }
  // The local player blinks while he transmits, not when the voice system
  // reports him speaking.
  Glob().uiTime = 1250;
  network.speakers = {2};
  Ref<DisplayMPPlayers> quiet = new DisplayMPPlayers();
  EXPECT_EQ(List(*quiet)->GetSelColor(0).Value() >> 24, 255u);
  network.transmitting = true;
  Ref<DisplayMPPlayers> talking = new DisplayMPPlayers();
  EXPECT_EQ(List(*talking)->GetSelColor(0).Value() >> 24, 0u);
}

// The list is rebuilt on each frame, and the selection is found again by player id. The readiness
// list of the briefings keeps the row index instead.
TEST_F(PlayersDisplayTest, TheSelectedPlayerStaysSelectedUntilHeLeaves) {
  Ref<DisplayMPPlayers> display = new DisplayMPPlayers();
  Select(*display, 4);
  display->OnSimulate(nullptr);
  EXPECT_EQ(List(*display)->GetValue(List(*display)->GetCurSel()), 4);
  EXPECT_EQ(Text(*display, 102), "Bob");
  // The details follow the identity on every frame, through the event.
  network.identities[2].name = RString("Bobby");
  display->OnSimulate(nullptr);
  EXPECT_EQ(Text(*display, 102), "Bobby");
  // Bob's row is gone after the next frame, so the selection falls back to row 0 and the details
  // change with it.
  network.identities.Delete(2);
  display->OnSimulate(nullptr);
  EXPECT_EQ(List(*display)->GetCurSel(), 0);
  EXPECT_EQ(Text(*display, 102), "Me");
}

TEST_F(PlayersDisplayTest, DetailsShowTheIdentityTheCappedFiguresAndTheSquad) {
  PlayerIdentity &ann = network.identities[1];
  // The figures are chosen to pass their limits: 12345 is cut to four digits as 9999 and 1234567
  // to six as 999999. The negative ping is left as it is.
  ann.fullname = RString("Ann Full"), ann.email = RString("ann@example.org"), ann.icq = RString("123");
  ann.remark = RString("hi"), ann.minPing = 12345, ann.avgPing = -5, ann.maxBandwidth = 1234567;
  ann.squad = new SquadIdentity();
  ann.squad->nick = RString("TAG"), ann.squad->name = RString("The Squad"), ann.squad->id = RString("sq.xml");
  ann.squad->email = RString("sq@example.org"), ann.squad->web = RString("example.org");
  ann.squad->title = RString("Title"), ann.squad->picture = RString("pic.paa");
  Ref<DisplayMPPlayers> display = new DisplayMPPlayers();
  Select(*display, 3);
  // The order matches the idcs from 102 to 111, so the loop finds each text at idc - 102.
  const char *const expected[] = {"Ann",   "Ann Full", "ann@example.org", "123",   "hi",
                                  "TAG",   "The Squad", "sq.xml",         "sq@example.org", "example.org"};
  for (int idc = 102; idc <= 111; ++idc) EXPECT_EQ(Text(*display, idc), expected[idc - 102]) << idc;
  EXPECT_EQ(Text(*display, 113), "Title");
  EXPECT_EQ(Text(*display, 119), "9999");
  EXPECT_EQ(Text(*display, 120), "-5");
  EXPECT_EQ(Text(*display, 124), "999999");
  EXPECT_EQ(Text(*display, 112), "") << "no picture file";

  const std::filesystem::path folder = std::filesystem::path(home / "data") / "Yorv 2" / "squads" / "TAG";
  std::filesystem::create_directories(folder);
  // The content is no real picture. The check below concerns the path put into the control, for
  // which the file has to exist.
  std::ofstream(folder / "pic.paa") << "x";
  // Refreshes the details of the selected player directly, so the new file is found without a
  // frame or a new selection.
  display->UpdatePlayerInfo();
  EXPECT_EQ(Text(*display, 112), "\\" + (home / "data") + "/Yorv 2\\squads\\TAG\\pic.paa");

  // A nick from another machine that would lead out of the squads folder
  // gives no picture, even where a file lies at the end of that path.
  const std::filesystem::path outside = std::filesystem::path(home / "data") / "Yorv 2" / "x";
  std::filesystem::create_directories(outside);
  std::ofstream(outside / "pic.paa") << "x";
  ann.squad->nick = RString("..\\x");
  display->UpdatePlayerInfo();
  EXPECT_EQ(Text(*display, 112), "");

  // With no row selected the player's texts are emptied. The loop leaves out the buttons 114 and
  // 115, and 116 to 118, which belong to the mission and not to the player.
  List(*display)->SetCurSel(-1, true);
  for (int idc = 102; idc <= 125; ++idc)
    if (idc != 114 && idc != 115 && (idc < 116 || idc > 118)) EXPECT_EQ(Text(*display, idc), "") << idc;
}

// The first argument is the number of digits, and the cap is the largest number that fits: 9999
// for four. A value equal to the cap passes unchanged, and so does a negative one.
TEST(PlayersFormat, CappedNumbersAndRowTexts) {
  EXPECT_EQ(std::string(FormatCappedNumber(4, 12345).Data()), "9999");
  EXPECT_EQ(std::string(FormatCappedNumber(6, 1234567).Data()), "999999");
  EXPECT_EQ(std::string(FormatCappedNumber(4, -5).Data()), "-5");
  EXPECT_EQ(std::string(FormatCappedNumber(4, 9999).Data()), "9999");
  EXPECT_EQ(std::string(FormatPlayerRow(7, RString("Ann")).Data()), "7: Ann");

  // A peer's long name is cut to the row buffer, and never inside a
  // character: "\xC3\xA9" is one character of two bytes.
  for (int lead : {0, 1}) {
    std::string name(size_t(lead), 'a');
    while (name.size() < 400) name += "\xC3\xA9";
    const std::string row = FormatPlayerRow(12, RString(name.c_str())).Data();
    // The row must be shorter than the buffer, which leaves room for the ending zero. The lower
    // bound makes sure that cutting at a character costs no more than a few bytes.
    EXPECT_LT(row.size(), size_t(PlayerRowBufferSize));
    EXPECT_GE(row.size(), size_t(PlayerRowBufferSize) - 3);
    EXPECT_EQ(row.substr(0, 4), "12: ");
    EXPECT_NE(static_cast<unsigned char>(row.back()), 0xC3u) << "no half character at the end";
    // After the four bytes of "12: " the row must be an exact beginning of the name, so nothing is
    // replaced or dropped in the middle.
    EXPECT_EQ(name.compare(0, row.size() - 4, row, 4), 0);
  }
}

// The server may kick and ban, an admin may only kick, and others may do neither. Server and admin
// also send different kick actions for the same button. Muting is open to all three, since it
// depends on the selected player and not on the local side.
TEST_F(PlayersDisplayTest, ButtonsByTheLocalSide) {
  struct Case {
    bool server, admin;
    bool kick, ban;
    const char *kickAction, *banAction;
  };
  const Case cases[] = {
      {true, false, true, true, "KickOff 3 0", "Ban 3"},
      {false, true, true, false, "KickPlayer 3", nullptr},
      {false, false, false, false, nullptr, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.server) + std::to_string(c.admin));
    network.server = c.server, network.admin = c.admin;
    Ref<DisplayMPPlayers> display = new DisplayMPPlayers();
    Select(*display, 3);
    EXPECT_EQ(Shown(*display, 114), c.kick);
    EXPECT_EQ(Shown(*display, 115), c.ban);
    EXPECT_TRUE(Shown(*display, 127));
    EXPECT_EQ(Text(*display, 127), "( ) Mute");
    network.actions.clear();
    // Both buttons are clicked in each case, hidden or not, so the expected list also proves that
    // a click on a hidden button does nothing.
    display->OnButtonClicked(114);
    display->OnButtonClicked(115);
    std::vector<std::string> expected;
    if (c.kickAction) expected.push_back(c.kickAction);
    if (c.banAction) expected.push_back(c.banAction);
    EXPECT_EQ(network.actions, expected);
    network.actions.clear();
    display->OnButtonClicked(127);
    EXPECT_EQ(network.actions, std::vector<std::string>{"Mute uid3"});

    // The local player: all hidden, and clicks do nothing.
    Select(*display, 2);
    EXPECT_FALSE(Shown(*display, 114));
    EXPECT_FALSE(Shown(*display, 115));
    EXPECT_FALSE(Shown(*display, 127));
    network.actions.clear();
    for (int idc : {114, 115, 127}) display->OnButtonClicked(idc);
    EXPECT_TRUE(network.actions.empty());
    EXPECT_EQ(display->GetExitCode(), -1);
  }
}

TEST_F(PlayersDisplayTest, ClosesOnThePlayersKeyOrOutsideTheRunningMission) {
  // The count is compared with its value before the test, not with zero. The inner block ends the
  // display's last reference, and its destruction must bring the count back.
  const int32_t before = GOpenInteractiveDisplays;
  {
    Ref<DisplayMPPlayers> display = new DisplayMPPlayers();
    EXPECT_EQ(GOpenInteractiveDisplays, before + 1);
    display->OnSimulate(nullptr);
    EXPECT_EQ(display->GetExitCode(), -1);
    GInput().FeedActionPress(UANetworkPlayers);
    display->OnSimulate(nullptr);
    EXPECT_EQ(display->GetExitCode(), 2);
  }
  EXPECT_EQ(GOpenInteractiveDisplays, before);

  // State 9 is not the running mission, so the first frame closes the display with code 2, the
  // same code as for the players key.
  network.clientState = 9;
  Ref<DisplayMPPlayers> display = new DisplayMPPlayers();
  // Added after the constructor has filled the list, so Ann's blue can only come from the rebuild
  // in OnSimulate, in the very frame that closes the display.
  network.AddRole(1, 3);
  display->OnSimulate(nullptr);
  EXPECT_EQ(display->GetExitCode(), 2);
  EXPECT_EQ(List(*display)->GetSize(), 3) << "the list is still rebuilt in that frame";
  EXPECT_EQ(List(*display)->GetSelColor(1).Value(), 0xFF0000FFu) << "the new role shows in that frame";
}

} // namespace
