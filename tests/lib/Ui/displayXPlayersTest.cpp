// The game-pad players list and display: the rows from the identities and
// the statistics, their order, the icons and colours the list reads, and
// the controls the display makes.
#include "lib/Ui/displayXPlayers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/AI/aiStats.hpp"
#include "lib/Network/networkManager.hpp"
#include "tests/lib/Ui/sessionDisplaysFixture.hpp"

namespace {

// Colours are given as red, green, blue, alpha from 0 to 1 and read back packed as alpha, red,
// green, blue, so {1, 0, 0, 1} becomes 0xFFFF0000. All ten differ, so a getter that returned
// another entry's colour would fail its check.
const char *const PlayersClass =
    "class Players { idc = 101; type = 5; x = 0; y = 0; w = 1; h = 0.5; font = \"f\"; sizeEx = 0.03;"
    " rowHeight = 0.05; colorText[] = {1, 0, 0, 1}; colorSelect[] = {1, 1, 0, 1};"
    " colorWest[] = {0, 0, 1, 1}; colorEast[] = {0, 1, 0, 1}; colorCiv[] = {1, 0, 1, 1};"
    " colorRes[] = {0, 1, 1, 1}; colorSelectWest[] = {0, 0, 0.5, 1}; colorSelectEast[] = {0, 0.5, 0, 1};"
    " colorSelectCiv[] = {0.5, 0, 0.5, 1}; colorSelectRes[] = {0, 0.5, 0.5, 1}; };";

// A player: name, score and deaths; no statistics row with a negative
// score.
struct Player {
  const char *name;
  int32_t score, deaths;
};

// Rows are expected right after construction, so a test adds its players before it calls MakeList.
class XPlayersTest : public uitest::SessionDisplayTest {
protected:
  // GStats is global and outlives a test, so it is cleared on both sides of each one. The resource
  // must be in place before MakeList looks up "Players" in it.
  void SetUp() override {
    SessionDisplayTest::SetUp();
    Config(PlayersClass);
    GStats.ClearMultiplayer();
  }
  // The controls go first, while the base fixture's set-up still stands. Removing index 0 until
  // the count is zero copes with the shrinking list.
  void TearDown() override {
    while (display.ControlCount() > 0) display.RemoveControl(display.GetControl(0));
    GStats.ClearMultiplayer();
    SessionDisplayTest::TearDown();
  }
  // Ids run from 10 in the order given, so the second player is 11. A negative score still adds
  // the identity and leaves out only the statistics row.
  void AddPlayers(const std::vector<Player> &players) {
    int32_t id = 10;
    for (const Player &player : players) {
      network.AddPlayer(id, player.name, 10);
      if (player.score >= 0) {
        // The row comes back by reference, so the figures are written straight into the stored
        // statistics.
        AIStatsMPRow &row = GStats.AddMPPlayer(RString(player.name), 1, id, 0, false);
        row._killsTotal = player.score;
        row._killed = player.deaths;
      }
      ++id;
    }
  }
  // The display holds the list; the returned pointer is borrowed and is good only until
  // RemoveControl or TearDown.
  CPlayers *MakeList() {
    auto *list = new CPlayers(&display, 101, *(Pars() >> "Players"));
    display.AddControl(list);
    return list;
  }
  static std::vector<std::string> RowNames(const CPlayers &list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.GetSize(); ++i) names.push_back(list.GetText(i).Data());
    return names;
  }

  uitest::LobbyNetwork network;
  ControlsContainer display;
};

using Names = std::vector<std::string>;

// In each pair the expected winner is added last, so insertion order cannot pass. B wins with 20
// points despite 5 deaths, so score outranks deaths. "Bravo" sorts before "alpha" by character
// code, so a comparison with case would fail. A has no statistics row, counts as 0 and 0, and so
// beats B with 0 and 1.
TEST_F(XPlayersTest, RowsAreOrderedByScoreThenDeathsThenNameWithoutCase) {
  struct Case {
    const char *what;
    std::vector<Player> players;
    Names order;
  };
  const Case cases[] = {
      {"higher score first", {{"A", 10, 0}, {"B", 20, 5}}, {"B", "A"}},
      {"fewer deaths first", {{"A", 10, 3}, {"B", 10, 1}}, {"B", "A"}},
      {"names without case", {{"Bravo", 5, 1}, {"alpha", 5, 1}}, {"alpha", "Bravo"}},
      {"no statistics row counts as 0, 0", {{"A", -1, 0}, {"B", 0, 1}, {"C", 1, 9}}, {"C", "A", "B"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Ids restart at 10 for each case, so the players and figures of the previous case must go
    // first. The earlier lists stay in the display until TearDown.
    network.identities.Clear();
    GStats.ClearMultiplayer();
    AddPlayers(c.players);
    EXPECT_EQ(RowNames(*MakeList()), c.order);
  }
}

// Bob is added second but leads with 7 points, so row 0 must carry id 11, not 10. That shows the
// id travels with its row through the sort.
TEST_F(XPlayersTest, ARowHoldsTheShownNameTheIdAndTheFigures) {
  AddPlayers({{"Ann", 3, 2}, {"Bob", 7, 4}});
  Ref<SquadIdentity> squad = new SquadIdentity();
  squad->nick = RString("ABC");
  // Index 1 is Bob, by order of adding; his squad's nick is expected in brackets after his name.
  network.identities[1].squad = squad;
  CPlayers *list = MakeList();
  ASSERT_EQ(list->GetRows().Size(), 2);
  const PlayersListRow &bob = list->GetRows()[0];
  EXPECT_STREQ(bob.name.Data(), "Bob [ABC]");
  EXPECT_EQ(bob.player, 11);
  EXPECT_EQ(bob.score, 7);
  EXPECT_EQ(bob.deaths, 4);
  EXPECT_EQ(list->GetRows()[1].player, 10);
  EXPECT_EQ(list->GetCurSel(), 0);
}

// Two separate ways to an empty list: identities exist but there is no session, then a session
// without identities. Both must give -1, not row 0.
TEST_F(XPlayersTest, WithoutAClientTheListIsEmptyAndSelectsNothing) {
  AddPlayers({{"Ann", 3, 2}});
  network.session = false;
  CPlayers *list = MakeList();
  EXPECT_EQ(list->GetSize(), 0);
  EXPECT_EQ(list->GetCurSel(), -1);
  network.session = true;
  network.identities.Clear();
  EXPECT_EQ(MakeList()->GetCurSel(), -1) << "no identities";
}

TEST_F(XPlayersTest, TheIconsAndColoursAreReadAndTheIconsReleased) {
  std::vector<Texture *> icons;
  for (const char *name : CPlayers::IconNames) {
    // The slot is a reference into the bank, so assigning to it stores the texture there. The bank
    // then holds one reference, while the icons vector keeps plain pointers that count for
    // nothing.
    Ref<Texture> &slot = engine.textBank.textures[name];
    slot = new cluttertest::PixelTexture(1, 1, {0u});
    icons.push_back(slot.GetRef());
  }
  CPlayers *list = MakeList();
  for (int i = 0; i < CPlayers::IconCount; ++i) {
    SCOPED_TRACE(CPlayers::IconNames[i]);
    EXPECT_EQ(engine.textBank.loads[CPlayers::IconNames[i]], 1);
    EXPECT_EQ(list->GetIcon(CPlayers::Icon(i)), icons[size_t(i)]);
    // One reference is the bank's and one the list's.
    EXPECT_EQ(icons[size_t(i)]->RefCounter(), 2);
  }
  EXPECT_EQ(list->GetDefaultColor(), PackedColor(0xFFFF0000u));
  EXPECT_EQ(list->GetColorWest(), PackedColor(0xFF0000FFu));
  EXPECT_EQ(list->GetColorEast(), PackedColor(0xFF00FF00u));
  EXPECT_EQ(list->GetColorCiv(), PackedColor(0xFFFF00FFu));
  EXPECT_EQ(list->GetColorRes(), PackedColor(0xFF00FFFFu));
  // A component of 0.5 is expected as 0x80. The masks compare just the blue, the green, red with
  // blue, and green with blue in turn.
  EXPECT_EQ(list->GetColorSelectWest().Value() & 0xFFu, 0x80u);
  EXPECT_EQ(list->GetColorSelectEast().Value() & 0xFF00u, 0x8000u);
  EXPECT_EQ(list->GetColorSelectCiv().Value() & 0xFF00FFu, 0x800080u);
  EXPECT_EQ(list->GetColorSelectRes().Value() & 0xFFFFu, 0x8080u);
  // This drops the last reference to the list, so its icon references go with it and the pointer
  // must not be used afterwards.
  display.RemoveControl(list);
  for (Texture *icon : icons) EXPECT_EQ(icon->RefCounter(), 1) << "released by the list";
}

// Control 101 is declared with type 0, yet the display must make a players list for it. Control
// 103 has the same type and must stay a plain text, so the replacement depends on the idc.
TEST_F(XPlayersTest, TheDisplayMakesItsListWhateverTheTypeAndKeepsTheText) {
  Config(uitest::SessionDisplayClass(
      "RscDisplayPlayers", 60,
      "class Players { idc = 101; type = 0; x = 0; y = 0; w = 1; h = 0.5; text = \"\"; font = \"f\";"
      " sizeEx = 0.03; rowHeight = 0.05; colorText[] = {1, 1, 1, 1}; colorSelect[] = {1, 1, 0, 1}; };"
      "class Info { idc = 102; type = 13; x = 0; y = 0.6; w = 1; h = 0.2; size = 0.03; };" +
          uitest::SessionTextClass("Other", 103)));
  AddPlayers({{"Ann", 1, 0}});
  bool close = false;
  // The callback captures the flag by reference, so changing it later changes what the next
  // OnSimulate sees.
  Ref<DisplayXPlayers> players = new DisplayXPlayers([&] { return close; });
  ASSERT_NE(players->GetPlayers(), nullptr) << "a static text in the resource";
  EXPECT_EQ(players->GetPlayers()->GetSize(), 1);
  Control *info = players->GetInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info, dynamic_cast<Control *>(players->GetCtrl(102)));
  EXPECT_EQ(info->RefCounter(), 2) << "the display's own reference besides the list's";
  ASSERT_NE(players->GetCtrl(103), nullptr);
  EXPECT_EQ(players->GetCtrl(103)->GetType(), 0);

  // An exit code of -1 means the display stays open; it turns to 2 in the first frame in which the
  // callback returns true.
  players->OnSimulate(nullptr);
  EXPECT_EQ(players->GetExitCode(), -1);
  close = true;
  players->OnSimulate(nullptr);
  EXPECT_EQ(players->GetExitCode(), 2);

  // With no callback given, OnSimulate must cope with its absence and leave the display open.
  Ref<DisplayXPlayers> untested = new DisplayXPlayers();
  untested->OnSimulate(nullptr);
  EXPECT_EQ(untested->GetExitCode(), -1);
}

} // namespace
