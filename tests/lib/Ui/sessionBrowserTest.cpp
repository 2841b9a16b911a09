#include "lib/Ui/sessionBrowser.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "El/Math/color.hpp"
#include "tests/El/QStream/bankTestSupport.hpp"
#include "tests/lib/Ui/sessionDisplaysFixture.hpp"

namespace {

// A session list whose selection is a number; it records every selection
// set (the list's selection event).
class RecordingSessionList : public CSessionsContainer {
public:
  int32_t GetCurSel() const override { return selected; }
  // Logs the row even when it equals the current selection, so a test can tell a selection set
  // again from one left untouched.
  void SetCurSel(int32_t row) override {
    selected = row;
    selections.push_back(row);
  }
  // The addresses of the rows in order, the host row as "host".
  std::vector<std::string> Keys() const {
    // GetKey is read for session rows only; the host row gets a fixed word, so expected lists can
    // show where it stands.
    std::vector<std::string> keys;
    for (int32_t row = 0; row < GetRowCount(); ++row)
      keys.push_back(IsSessionRow(row) ? GetKey(row).Data() : "host");
    return keys;
  }
  // Starts at -1, which is no row, so a later 0 proves that the list itself made the selection.
  int32_t selected = -1;
  std::vector<int32_t> selections;
};

// Sets just the address, name and ping; every other field keeps the default of SessionInfo until
// the caller changes it.
SessionInfo BrowserSession(const char *address, const char *name, int32_t ping) {
  SessionInfo session;
  session._address = RString(address), session._name = RString(name), session._ping = ping;
  return session;
}

// The four sessions of the browser tests: A and B can be joined, C needs a
// newer version, D other mods.
class SessionBrowserTest : public ::testing::Test {
protected:
  // The values give the columns different orders: by players B (3) comes before A (5), by name
  // Alpha before bravo. C and D carry one flag each, so both fall into the group that sorts last.
  void SetUp() override {
    SessionInfo a = BrowserSession("A", "Alpha", 12);
    a._numPlayers = 5, a._maxPlayers = 10, a._gameState = 7, a._gameType = RString("CTF"),
    a._mission = RString("m2");
    SessionInfo b = BrowserSession("B", "bravo", -1);
    b._numPlayers = 3, b._password = true, b._gameType = RString("coop"), b._mission = RString("M1"), b._gameState = 2;
    SessionInfo c = BrowserSession("C", "Charlie", 300);
    c._badRequiredVersion = true, c._numPlayers = 1, c._gameType = RString("dm"), c._mission = RString("a");
    SessionInfo d = BrowserSession("D", "delta", 99);
    d._badMod = true, d._gameState = 3, d._numPlayers = 9, d._gameType = RString("Arena"), d._mission = RString("z");
    // The order of adding is the order of the answer, and thus of the rows after Refresh; tests
    // rely on C having index 2.
    network.found.Add(a), network.found.Add(b), network.found.Add(c), network.found.Add(d);
  }
  uitest::LobbyNetwork network;
  RecordingSessionList list;
};

TEST_F(SessionBrowserTest, EmptySearchHasTheSelectedHostRowOnly) {
  network.found.Clear();
  list.Refresh(network);
  EXPECT_EQ(list.GetRowCount(), 1);
  EXPECT_EQ(list.selected, 0);
  EXPECT_FALSE(list.IsSessionRow(0));
  // Data() may be null for an empty string, and building a std::string from null is undefined,
  // hence the check.
  EXPECT_EQ(std::string(list.GetKey(0).Data() ? list.GetKey(0).Data() : ""), "");
  EXPECT_EQ(list.GetSession(0)._lastTime, -1);
  EXPECT_EQ(list.GetSession(0)._numPlayers, -1);
  EXPECT_EQ(list.GetSession(0)._maxPlayers, -1);
  EXPECT_EQ(list.GetIcon(0), SessionRowIcon::None);
}

// Row 4 is the host row, one past the four sessions. Its name can be set after Refresh, and an
// index beyond the list, such as 99, yields the host entry too.
TEST_F(SessionBrowserTest, RowsIconsAndHostRowFollowTheAnswer) {
  list.Refresh(network);
  EXPECT_EQ(list.Keys(), (std::vector<std::string>{"A", "B", "C", "D", "host"}));
  EXPECT_EQ(list.GetIcon(0), SessionRowIcon::None);
  EXPECT_EQ(list.GetIcon(1), SessionRowIcon::Password);
  EXPECT_EQ(list.GetIcon(2), SessionRowIcon::Version);
  EXPECT_EQ(list.GetIcon(3), SessionRowIcon::Version);
  EXPECT_EQ(list.GetIcon(4), SessionRowIcon::None);
  list.SetHostName(RString("Host a session"));
  EXPECT_STREQ(list.GetSession(4)._name.Data(), "Host a session");
  EXPECT_STREQ(list.GetSession(99)._name.Data(), "Host a session");
}

TEST_F(SessionBrowserTest, RefreshKeepsTheMovedSessionSelectedWithoutSorting) {
  list.Refresh(network);
  list.SetCurSel(2); // C
  // The new answer puts C first; the order is the answer's, not the sort's.
  SessionInfo c = network.found[2];
  network.found.Delete(2);
  network.found.Insert(0, c);
  // Drops the entry logged by the test's own SetCurSel(2), leaving only what Refresh sets: row 0,
  // where C now stands.
  list.selections.clear();
  list.Refresh(network);
  EXPECT_EQ(list.Keys(), (std::vector<std::string>{"C", "A", "B", "D", "host"}));
  EXPECT_EQ(list.selections, std::vector<int32_t>{0});
  // Gone: row 0; every refresh sets the selection again.
  network.found.Delete(0);
  // C was selected and is gone, so the first call falls back to row 0, now A; the second finds A
  // there and still sets 0.
  list.Refresh(network);
  list.Refresh(network);
  EXPECT_EQ(list.selections, (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(list.Keys().front(), "A");
}

// Only the order inside each group turns with the direction. For ping, ascending gives B (-1), A
// (12), then D (99), C (300); descending gives A, B, then C, D, with the flagged pair still
// behind.
TEST_F(SessionBrowserTest, SortKeepsVersionProblemsLastInEveryColumnAndDirection) {
  struct Case {
    int32_t column;
    bool ascending;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {0, true, {"A", "B", "C", "D"}},  {0, false, {"B", "A", "D", "C"}}, // names without case
      {1, true, {"B", "A", "D", "C"}},  {1, false, {"A", "B", "C", "D"}}, // game types without case
      {2, true, {"B", "A", "C", "D"}},  {2, false, {"A", "B", "D", "C"}}, // missions without case
      {3, true, {"B", "A", "C", "D"}},  {3, false, {"A", "B", "D", "C"}}, // states
      {4, true, {"B", "A", "C", "D"}},  {4, false, {"A", "B", "D", "C"}}, // players
      {5, true, {"B", "A", "D", "C"}},  {5, false, {"A", "B", "C", "D"}}, // ping, -1 first
  };
  for (const Case &c : cases) {
    // Brings the rows back to the answer's order, so that no case starts from the result of the
    // one before.
    list.Refresh(network);
    list.Sort(c.column, c.ascending, true);
    std::vector<std::string> keys = list.Keys();
    keys.pop_back();
    EXPECT_EQ(keys, c.keys) << "column " << c.column << (c.ascending ? " ascending" : " descending");
    EXPECT_EQ(list.Keys().back(), "host");
  }
}

TEST_F(SessionBrowserTest, SortKeepsTheSelectedAddressWhereverItMoved) {
  list.Refresh(network);
  list.SetCurSel(0); // A
  // Descending by name gives B, A, D, C, so A moves from row 0 to row 1 and the selection must
  // follow it.
  list.Sort(0, false, true);
  EXPECT_EQ(list.Keys()[static_cast<size_t>(list.selected)], "A");
  EXPECT_EQ(list.selected, 1);
  // The host row stays selected; without keepSelection nothing is set.
  list.SetCurSel(4);
  list.selections.clear();
  list.Sort(5, true, true);
  EXPECT_EQ(list.selections, std::vector<int32_t>{4});
  list.selections.clear();
  list.Sort(0, true, false);
  EXPECT_TRUE(list.selections.empty());
}

TEST_F(SessionBrowserTest, UnknownPingsSortFirstAndLast) {
  network.found.Clear();
  network.found.Add(BrowserSession("max", "m", 2147483647));
  network.found.Add(BrowserSession("fast", "f", 5));
  network.found.Add(BrowserSession("none", "n", -1));
  // Enough rows for the quicksort's partitioning to run.
  for (int i = 0; i < 20; ++i) {
    const std::string address = "s" + std::to_string(i);
    // The step of 37 modulo 200 scatters the pings: i = 5 gives 195, i = 6 gives 32. All lie from
    // 10 to 209, so 5 stays the lowest known ping.
    network.found.Add(BrowserSession(address.c_str(), "x", 10 + (i * 37) % 200));
  }
  list.Refresh(network);
  list.Sort(5, true, true);
  const std::vector<std::string> keys = list.Keys();
  EXPECT_EQ(keys.front(), "none");
  // The last key is the host row, so the last session is the one before it.
  EXPECT_EQ(keys[keys.size() - 2], "max");
  for (int32_t row = 1; row + 1 < list.GetRowCount(); ++row)
    EXPECT_LE(list.GetSession(row - 1)._ping, list.GetSession(row)._ping) << row;
}

// Stability is checked through the addresses: s100 to s129 all have three digits, so comparing
// them as text gives the order in which they were added. The names differ only in case, which
// makes every row tie in column 0.
TEST_F(SessionBrowserTest, SessionsEqualInTheColumnKeepTheAnswersOrder) {
  network.found.Clear();
  const char *const types[] = {"b", "A", "c"};
  for (int i = 0; i < 30; ++i) {
    SessionInfo session = BrowserSession(("s" + std::to_string(100 + i)).c_str(), i % 2 ? "Same" : "same", 10);
    session._gameType = RString(types[i % 3]);
    network.found.Add(session);
  }
  for (const int32_t column : {0, 1}) {
    list.Refresh(network);
    list.Sort(column, true, true);
    std::vector<std::string> keys = list.Keys();
    keys.pop_back();
    for (size_t row = 1; row < keys.size(); ++row) {
      const SessionInfo &before = list.GetSession(int32_t(row - 1)), &after = list.GetSession(int32_t(row));
      if (CompareSessions(before, after, column, true) == 0) EXPECT_LT(keys[row - 1], keys[row]) << row;
    }
    // Type "A" sorts first and belongs to i = 1, 4, 7 and so on; the earliest of these has the
    // address s101.
    if (column == 1) EXPECT_EQ(keys.front(), "s101");
  }
}

TEST_F(SessionBrowserTest, TextColumnsSortInTheOrderTheirComparisonGives) {
  // High bytes sort before ASCII in the game type (signed characters), also
  // against a text's end; names and missions as UTF-8 without case.
  const char *const texts[] = {"a", "a\xC3", "B", "_x", "\x7F", "", "b", "A\xE2\x82", "\xC3\x84", "\xC3\xA4z", "Ab"};
  network.found.Clear();
  for (size_t i = 0; i < std::size(texts); ++i) {
    SessionInfo session = BrowserSession(("s" + std::to_string(i)).c_str(), texts[i], 10);
    session._gameType = RString(texts[i]), session._mission = RString(texts[i]);
    network.found.Add(session);
  }
  for (const int32_t column : {0, 1, 2})
    for (const bool ascending : {true, false}) {
      list.Refresh(network);
      list.Sort(column, ascending, true);
      // Compares neighbours with the same function that defines the order, so no expected sequence
      // is spelled out. The bound leaves out the host row.
      for (int32_t row = 1; row + 1 < list.GetRowCount(); ++row)
        EXPECT_LE(CompareSessions(list.GetSession(row - 1), list.GetSession(row), column, ascending), 0)
            << column << " " << ascending << " row " << row;
    }
}

// Both sessions keep equal default flags, so the name alone decides. The result is expected to be
// exactly -1, 0 or 1, and descending order negates it.
TEST(SessionBrowserTexts, NamesCompareAsUtf8WithoutCaseAndStopAtCutSequences) {
  SessionInfo a, b;
  struct Case {
    const char *first, *second;
    int order;
  };
  const Case cases[] = {
      {"Alpha", "bravo", -1},
      {"\xC3\x84rger", "\xC3\xA4rger", 0}, // capital and small A with diaeresis
      {"ab\xC3", "ab", 1},                  // a cut-off sequence is one replacement character
      {"ab\xE2\x82", "ab\xE2\x82", 0},
      {"", "a", -1},
  };
  for (const Case &c : cases) {
    a._name = RString(c.first), b._name = RString(c.second);
    EXPECT_EQ(CompareSessions(a, b, 0, true), c.order) << c.first << " / " << c.second;
    EXPECT_EQ(CompareSessions(a, b, 0, false), -c.order) << c.first << " / " << c.second;
  }
}

TEST(SessionBrowserTexts, PingClassesAndStateNames) {
  // The pairs sit on both sides of each limit: 99 is still good and 100 poor, 299 still poor and
  // 300 bad. Both -1 and the largest int32_t count as unknown.
  const std::pair<int32_t, SessionPingClass> pings[] = {
      {99, SessionPingClass::Good},      {100, SessionPingClass::Poor},   {299, SessionPingClass::Poor},
      {300, SessionPingClass::Bad},      {-1, SessionPingClass::Unknown}, {2147483647, SessionPingClass::Unknown},
      {0, SessionPingClass::Good},
  };
  for (const auto &[ping, expected] : pings) EXPECT_EQ(ClassifySessionPing(ping), expected) << ping;
  EXPECT_STREQ(SessionGameStateName(7), "STR_SESSION_PLAY");
  EXPECT_STREQ(SessionGameStateName(5), "STR_SESSION_SETUP");
  EXPECT_STREQ(SessionGameStateName(9), "STR_SESSION_DEBRIEFING");
  EXPECT_EQ(SessionGameStateName(0), nullptr);
  EXPECT_EQ(SessionGameStateName(10), nullptr);
}

TEST(SessionBrowserTexts, PingPlayersAndPlatformTexts) {
  EXPECT_STREQ(SessionPingText(12).Data(), "12");
  EXPECT_STREQ(SessionPingText(-1).Data(), "?");
  EXPECT_STREQ(SessionPingText(2147483647).Data(), "?");
  SessionInfo session;
  session._numPlayers = 5, session._maxPlayers = 10;
  EXPECT_STREQ(SessionPlayersText(session).Data(), "5/10");
  // With a maximum of 0 the slash and the second number are left out.
  session._numPlayers = 3, session._maxPlayers = 0;
  EXPECT_STREQ(SessionPlayersText(session).Data(), "3");
  struct Case {
    const char *platform;
    bool dedicated;
    const char *text;
  };
  // An unknown single letter gives no platform name but keeps the dedicated suffix, so "Q" yields
  // " DS" with its leading space. A text of two letters yields nothing, even if each letter is
  // known alone.
  const Case cases[] = {{"w", false, "Windows"}, {"L", true, "Linux DS"}, {"x", false, "Xbox"},
                        {"Q", true, " DS"},      {"", false, ""},         {"LW", false, ""}};
  for (const Case &c : cases) {
    session._platform = RString(c.platform), session._dedicated = c.dedicated;
    EXPECT_STREQ(SessionPlatformText(session).Data(), c.text) << c.platform;
  }
}

TEST(SessionBrowserTexts, RowsFadeByAgeThroughAWrappedTickCount) {
  struct Case {
    uint32_t age;
    float factor;
  };
  // The factor is (15000 - age) / 5000, capped at 1: an age of 12500 gives 2500 / 5000 = 0.5, and
  // 20000 gives -1, as there is no lower cap.
  const Case cases[] = {{0, 1.0f}, {10000, 1.0f}, {12500, 0.5f}, {15000, 0.0f}, {20000, -1.0f}};
  // The second start lies 4096 ticks before the 32-bit counter wraps, so an age of 10000 ends at
  // tick 5904. The age must come from unsigned subtraction to be right there.
  for (const uint32_t start : {uint32_t(1000000), uint32_t(0xFFFFF000u)}) {
    for (const Case &c : cases) {
      const float alpha = SessionRowAlpha(0.8f, static_cast<int32_t>(start), start + c.age);
      EXPECT_NEAR(alpha, 0.8f * c.factor, 1e-4f) << start << " + " << c.age;
      // The colour's alpha never wraps: a negative factor draws nothing.
      EXPECT_EQ(PackedColor(0xFF102030u).ModAlpha(alpha).Value() >> 24,
                static_cast<uint32_t>(std::max(0.0f, alpha) * 255.0f + 0.5f));
    }
  }
  // A last time of -1, which the host row also holds, means no fading: the alpha comes back
  // unchanged however late the tick.
  EXPECT_EQ(SessionRowAlpha(0.8f, -1, 999999999u), 0.8f);
}

TEST(SessionBrowserTexts, UnknownLanguageCodesAreReportedOncePerBrowser) {
  banktest::Lines lines;
  SessionLanguageNames names;
  EXPECT_STREQ(names.NameOf(0x10000 | 9).Data(), "English");
  EXPECT_TRUE(names.NameOf(9).IsEmpty()); // bit 16 clear: unknown
  // Two unknown codes alternate, so remembering only the latest one would report 200 lines instead
  // of two. The reported number is the code without bit 16: 0x7777 is 30583.
  for (int frame = 0; frame < 100; ++frame) {
    EXPECT_STREQ(names.NameOf(0x10000 | 0x7777).Data(), "English");
    EXPECT_STREQ(names.NameOf(0x10000 | 0x7778).Data(), "English");
  }
  EXPECT_EQ(lines.lines, (std::vector<std::string>{"report: Unsupported language: 30583",
                                                   "report: Unsupported language: 30584"}));
  // Another browser reports again.
  SessionLanguageNames next;
  next.NameOf(0x10000 | 0x7777);
  // The capture spans both objects: two lines from the first and one from the second, which does
  // not share the first one's memory of reported codes.
  EXPECT_EQ(lines.lines.size(), 3u);
}

} // namespace
