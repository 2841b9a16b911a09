// The local-network browser, the matchmaking menu, its criteria, its result
// list and the quick match, against a network manager that answers the
// sessions it is given and records the search, session and hosting calls
// in one log.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/Network/networkServer.hpp"
#include "lib/Ui/displayServer.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/sessionBrowser.hpp"
#include "lib/Ui/sessionMatchmaking.hpp"
#include "lib/World/glob.hpp"
#include "tests/El/QStream/bankTestSupport.hpp"
#include "tests/lib/Ui/sessionDisplaysFixture.hpp"

namespace {

// Builds the matchmaking screens from config text and three prepared sessions, drives them by
// button ids, selections and closed children, and compares panels, exit codes and network calls.
// MatchNetwork writes its overridden calls to log as text, so one vector comparison checks
// arguments and order together. The sessions reach the browser through network.found, and the
// quick match through the search function that QuickMatchSearchScope installs. Opening the mission
// choice needs a server, which CreateSession installs only when becomeServer is set. Tests clear
// the log between steps, because it keeps growing otherwise.
class MatchNetwork : public uitest::LobbyNetwork {
public:
  bool Init(const RString &address, int32_t port, bool startSearch) override {
    // Logged before the failure below, so a start that throws still leaves its line. A null
    // address becomes "", because a std::string cannot be built from a null pointer.
    log.push_back("init '" + std::string(address.Data() ? address.Data() : "") + "' " + std::to_string(port) +
                  (startSearch ? " search" : ""));
    if (failInit) throw std::runtime_error("no search");
    return true;
  }
  void Close() override { log.push_back("close"); }
  void EndSession() override { log.push_back("end"); }
  bool CreateSession(int32_t kind, const RString &name, const RString &password, int32_t maxPlayers, bool lan,
                     int32_t port, int32_t flags, const RString &configuration, int32_t parameter) override {
    // The strings are quoted so that empty ones stay visible, as in "host 1 '' '' 8 net 0 0 '' 0":
    // kind, name, password, players, network, port, flags, configuration and parameter.
    log.push_back("host " + std::to_string(kind) + " '" + name.Data() + "' '" + password.Data() + "' " +
                  std::to_string(maxPlayers) + (lan ? " lan " : " net ") + std::to_string(port) + " " +
                  std::to_string(flags) + " '" + configuration.Data() + "' " + std::to_string(parameter));
    // The call reports success either way; whether a server exists afterwards is a separate
    // matter, and tests use both outcomes.
    if (becomeServer) SetServer(std::make_unique<NetworkServer>());
    return true;
  }
  std::vector<std::string> log;
  bool failInit = false, becomeServer = false;
};

// The class name comes from the id, as in C129, so ids must not repeat within one display. The
// text goes between quotes in the config and must contain none itself.
std::string MatchStatic(int idc, const char *text = "") {
  return "class C" + std::to_string(idc) + " { type = 0; idc = " + std::to_string(idc) +
         "; x = 0.7; y = 0.1; w = 0.2; h = 0.03; text = \"" + text + "\"; };";
}

// Both ends are included: 102 and 106 give the five lists L102 to L106.
std::string MatchLists(int first, int last) {
  std::string lists;
  for (int idc = first; idc <= last; ++idc) lists += uitest::SessionListClass(("L" + std::to_string(idc)).c_str(), idc);
  return lists;
}

std::string MatchConfig() {
  // AListOfAnotherTypeIsReportedAndNotMade searches for "idc = 102; type = 5;" in this text, so
  // that wording and order must stay together.
  std::string link =
      "class List { idc = 102; type = 5; style = 0; x = 0.1; y = 0.1; w = 0.6; h = 0.5; font = \"f\"; sizeEx = 0.03;"
      " rowHeight = 0.04; colorText[] = {1, 1, 1, 1}; colorSelect[] = {1, 1, 0, 1}; columns[] = {0.3, 0.1, 0.2,"
      " 0.15, 0.1, 0.1}; };" +
      MatchStatic(101) + MatchStatic(105) + MatchStatic(123);
  // The quick match's texts start as "-" and "info" rather than empty, so a test can tell a
  // control that was left alone from one that was cleared.
  std::string quick = "class Next { type = 1; idc = 153; x = 0.3; y = 0.56; w = 0.15; h = 0.04; text = \">\"; };" +
                      MatchStatic(138, "-") + MatchStatic(139, "info");
  // Both displays use the same ids for the panel, which lets Panel read either of them.
  for (int idc = 129; idc <= 135; ++idc) {
    link += MatchStatic(idc);
    quick += MatchStatic(idc, "-");
  }
  // The four game types cover an id of 4, no id, a negative id, and the Unknown class, whose name
  // "Other" is shown for a type that is not listed.
  return std::string(uitest::SessionMsgBoxClass) + uitest::SessionDisplayClass("RscDisplayMultiplayer", 8, link) +
         uitest::SessionDisplayClass("RscDisplayLive", 31, "") +
         uitest::SessionDisplayClass("RscDisplayOptiMatchFilter", 86, MatchLists(102, 106)) +
         uitest::SessionDisplayClass("RscDisplayQuickMatch", 90, quick) +
         "class CfgMPGameTypes { class CTF { name = \"Capture\"; id = 4; }; class DM { name = \"Deathmatch\"; };"
         " class Neg { name = \"Negative\"; id = -3; }; class Unknown { name = \"Other\"; }; };\n"
         "class CfgWorlds { class Isle { description = \"Green isle\"; }; };\n";
}

// Sets just the address, the name and the last time. The other fields keep SessionInfo's initial
// values, so a session without a maximum shows its player count alone.
SessionInfo MatchSession(const char *address, const char *name) {
  SessionInfo session;
  session._address = RString(address), session._name = RString(name);
  session._lastTime = -1;
  return session;
}

class Matchmaking : public uitest::SessionDisplayTest {
protected:
  void SetUp() override {
    SessionDisplayTest::SetUp();
    Strings("STR_HOST_SESSION,Host a session\nSTR_SESSION_PLAY,Playing\nSTR_SESSION_WAIT,Waiting\n"
            "STR_TIME_LEFT,%d min left\nSTR_DISP_MAIN_XBOX_MULTI_OPTIMATCH,Matches\nSTR_GAME_TYPE_ANY,Any type\n"
            "STR_NUM_PLAYERS_ANY,Any count\nSTR_LANGUAGE_ANY,Any language\nSTR_LANGUAGE_ENGLISH,English\n"
            "STR_LANGUAGE_GERMAN,German\nSTR_LANGUAGE_FRENCH,French\nSTR_LANGUAGE_ITALIAN,Italian\n"
            "STR_DIFFICULTY_ANY,Any level\nSTR_XBOX_MSG_HOST_SESSION,Host instead?\n"
            "STR_DISP_XBOX_HINT_YES,Yes\nSTR_DISP_XBOX_HINT_NO,No\n");
    Config(MatchConfig());
    ::Config &config = Glob().config;
    // The difficulty settings sit in the global config, which outlives the test, so they are saved
    // before being replaced.
    previousSettings = config.diffSettings;
    previousDifficulty = config.difficulty;
    previousDefault = config.diffDefault;
    config.diffSettings.Clear();
    config.diffNames.Clear();
    // Settings and names are filled in step, so an index means the same level in both: 0 is
    // Recruit and 1 is Veteran.
    for (const char *name : {"Recruit", "Veteran"}) {
      DifficultySettings level;
      level.name = RString(name);
      config.diffSettings.Add(level);
      config.diffNames.AddValue(name);
    }
    config.difficulty = 0;

    // The first session has every panel field filled and serves as the plain case.
    SessionInfo a = MatchSession("A", "Alpha");
    a._numPlayers = 5, a._maxPlayers = 10, a._gameState = 7, a._gameType = RString("CTF");
    a._mission = RString("m"), a._island = RString("Isle"), a._timeLeft = 5, a._difficulty = 1;
    SessionInfo b = MatchSession("B", "bravo");
    // The edge cases of the second session: a game type without a class, no maximum, and a
    // difficulty of 5 where only 0 and 1 exist.
    b._numPlayers = 3, b._gameType = RString("nosuch"), b._gameState = 3, b._difficulty = 5;
    SessionInfo c = MatchSession("C", "Charlie");
    // The state and the time left are set on purpose, so that their absence from the panel can
    // only come from the bad version.
    c._badActualVersion = true, c._gameState = 7, c._numPlayers = 1, c._maxPlayers = 4, c._timeLeft = 9;
    sessions = {a, b, c};
  }
  void TearDown() override {
    ::Config &config = Glob().config;
    // Puts the saved values back before the base class tears down, so later tests do not see the
    // two levels made here.
    config.diffSettings = previousSettings;
    config.diffNames.Clear();
    config.difficulty = previousDifficulty;
    config.diffDefault = previousDefault;
    SessionDisplayTest::TearDown();
  }
  // Replaces the whole answer and keeps the order given, so it also serves to reorder or drop
  // sessions. An open browser takes it up on its next OnSimulate.
  void Find(std::initializer_list<int> which) {
    network.found.Clear();
    for (const int i : which) network.found.Add(sessions[size_t(i)]);
  }
  // A missing control counts as not shown, so a false result alone does not tell a hidden control
  // from one that was never made.
  static bool Shown(const Display &d, int idc) { return d.GetCtrl(idc) && d.GetCtrl(idc)->IsVisible(); }
  static bool Enabled(const Display &d, int idc) { return d.GetCtrl(idc) && d.GetCtrl(idc)->IsEnabled(); }
  // Gives null when the control is not a list of this class, which callers check before they rely
  // on it.
  static CListBoxContainer *List(const Display &d, int idc) {
    return dynamic_cast<CListBoxContainer *>(GetListBoxContainer(d.GetCtrl(idc)));
  }
  // The texts of 129 to 135.
  static std::vector<std::string> Panel(const Display &d) {
    // The order is name, game type, mission, island, state, time left and players, as in "Alpha",
    // "Capture", "m", "Green isle", "Playing", "5 min left", "5/10".
    std::vector<std::string> texts;
    for (int idc = 129; idc <= 135; ++idc) texts.push_back(Text(d, idc));
    return texts;
  }

  // The browser still calls Close on it while being destroyed; displays are locals of the test
  // body, so they are gone before this member is.
  MatchNetwork network;
  std::vector<SessionInfo> sessions;
  AutoArray<DifficultySettings> previousSettings;
  int32_t previousDifficulty = 0, previousDefault = 0;
};

// Installs the quick match's search while it lives.
class QuickMatchSearchScope {
public:
  // The setter hands back the search it replaces. Searches here capture test locals by reference,
  // so those locals must be declared before the scope; then the search is uninstalled before they
  // disappear.
  explicit QuickMatchSearchScope(DisplayQuickMatch::SessionSearch search)
      : _previous(DisplayQuickMatch::SetSessionSearch(std::move(search))) {}
  ~QuickMatchSearchScope() { DisplayQuickMatch::SetSessionSearch(std::move(_previous)); }

private:
  DisplayQuickMatch::SessionSearch _previous;
};

// ---- the local-network browser ----

TEST_F(Matchmaking, TheBrowserOwnsItsSearchFromConstructionToDestruction) {
  Ref<DisplaySystemLink> link = new DisplaySystemLink(nullptr, true);
  EXPECT_EQ(network.log, std::vector<std::string>{"init '' 0 search"});
  EXPECT_FALSE(Shown(*link, 123));
  EXPECT_EQ(link->GetMode(), 2);
  ASSERT_NE(link->GetSessionList(), nullptr);
  EXPECT_EQ(link->GetSessionList()->GetCurSel(), 0);
  EXPECT_EQ(link->GetSessionList()->GetRowCount(), 1) << "no session: the host row alone";
  EXPECT_FALSE(Shown(*link, 105)) << "the host row cannot be joined";
  EXPECT_EQ(Panel(*link), (std::vector<std::string>{"Host a session", "", "", "", "", "", ""}));
  link->OnSimulate(nullptr);
  // Dropping the reference destroys the display right here, which lets the test see the close in
  // the log while it goes on.
  link = nullptr;
  EXPECT_EQ(network.log, (std::vector<std::string>{"init '' 0 search", "close"}));

  // A start that fails ends the search all the same.
  network.log.clear();
  network.failInit = true;
  // The close cannot be left to the display's destructor, which does not run for an object whose
  // construction failed. Something already built by then has to end the search.
  EXPECT_THROW(Ref<DisplaySystemLink>(new DisplaySystemLink(nullptr, true)), std::runtime_error);
  EXPECT_EQ(network.log, (std::vector<std::string>{"init '' 0 search", "close"}));

  // Without its own search it neither starts nor ends one, nor refreshes.
  network.log.clear();
  // Two sessions are on offer, yet the list keeps its single host row, because this browser does
  // not read the answers.
  Find({0, 1});
  link = new DisplaySystemLink(nullptr, false);
  link->OnSimulate(nullptr);
  EXPECT_EQ(link->GetSessionList()->GetRowCount(), 1);
  link = nullptr;
  EXPECT_TRUE(network.log.empty());
}

TEST_F(Matchmaking, AListOfAnotherTypeIsReportedAndNotMade) {
  std::string config = MatchConfig();
  const std::string listType = "idc = 102; type = 5;";
  // Only the type of control 102 changes, from 5 to 0; the rest of the config stays as in the
  // other tests.
  config.replace(config.find(listType), listType.size(), "idc = 102; type = 0;");
  Config(config);
  // Has to exist before the display, since the report is made during construction.
  banktest::Lines lines;
  Ref<DisplaySystemLink> link = new DisplaySystemLink(nullptr, false);
  EXPECT_EQ(link->GetSessionList(), nullptr);
  EXPECT_EQ(link->GetCtrl(102), nullptr);
  EXPECT_NE(std::find(lines.lines.begin(), lines.lines.end(), "report: Unsupported control type"), lines.lines.end());
  // Both the refresh and the panel update must cope with the absent list.
  link->OnSimulate(nullptr);
  link->UpdateSessionInfo();
  EXPECT_EQ(Text(*link, 129), "") << "no list: the panel is left alone";
}

TEST_F(Matchmaking, ThePanelShowsTheSelectedSession) {
  Find({0, 1, 2});
  Ref<DisplaySystemLink> link = new DisplaySystemLink(nullptr, true);
  link->OnSimulate(nullptr);
  CSessionsContainer *list = link->GetSessionList();
  // Three sessions and the host row, which comes last.
  ASSERT_EQ(list->GetRowCount(), 4);
  struct Case {
    int row;
    bool join;
    std::vector<std::string> panel;
  };
  // Charlie's 9 minutes are hidden along with its state, but its count still shows as "1/4". Type
  // "nosuch" falls back to "Other", and only the host row cannot be joined.
  const Case cases[] = {
      {0, true, {"Alpha", "Capture", "m", "Green isle", "Playing", "5 min left", "5/10"}},
      {1, true, {"bravo", "Other", "", "", "Waiting", "", "3"}},   // an unknown type, no maximum
      {2, true, {"Charlie", "", "", "", "", "", "1/4"}},           // a bad version hides the state
      {3, false, {"Host a session", "", "", "", "", "", ""}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.row);
    list->SetCurSel(c.row);
    // This refreshes the rows as well as the panel, so the selection just made has to survive the
    // refresh.
    link->OnSimulate(nullptr);
    EXPECT_EQ(list->GetCurSel(), c.row);
    EXPECT_EQ(Shown(*link, 105), c.join);
    EXPECT_EQ(Panel(*link), c.panel);
  }

  // The selection follows its session's key when the answer is reordered,
  // and falls back to row 0 when the session is gone.
  list->SetCurSel(2);
  // Charlie moves from row 2 to row 0. Row 0 is also the fallback for a lost session, so the
  // panel's text is what proves that the selection followed Charlie.
  Find({2, 0});
  link->OnSimulate(nullptr);
  EXPECT_EQ(list->GetCurSel(), 0);
  EXPECT_EQ(Text(*link, 129), "Charlie");
  Find({1});
  link->OnSimulate(nullptr);
  EXPECT_EQ(list->GetCurSel(), 0);
  EXPECT_EQ(Text(*link, 129), "bravo");
}

// Logs its counter's decrements into the network's log.
class CountingLink : public DisplaySystemLink {
public:
  // Made without a search of its own, so it adds no init or close. Writing to the network's log
  // puts both kinds of call in one sequence, which is how their order can be checked.
  explicit CountingLink(std::vector<std::string> &log) : DisplaySystemLink(nullptr, false), _log(log) {}
  void DecrementCounter() override { _log.push_back("decrement"); }

private:
  std::vector<std::string> &_log;
};

TEST_F(Matchmaking, SessionChildrenEndTheSessionThenLowerTheCounter) {
  Ref<CountingLink> link = new CountingLink(network.log);
  // The ids 17, 18 and 70 end the session first and lower the counter second; 19 does neither. The
  // child is dropped in all four cases.
  struct Case {
    int idd;
    std::vector<std::string> log;
  } cases[] = {{17, {"end", "decrement"}}, {18, {"end", "decrement"}}, {70, {"end", "decrement"}}, {19, {}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.idd);
    network.log.clear();
    // Any display will do as the child, because the reaction follows the id passed to
    // OnChildDestroyed.
    Ref<Display> child = new DisplayLive(nullptr, 0);
    link->SetChild(child);
    link->OnChildDestroyed(c.idd, 2);
    EXPECT_EQ(network.log, c.log);
    EXPECT_EQ(link->GetChild(), nullptr);
  }
}

// ---- the matchmaking result list ----

TEST_F(Matchmaking, TheResultListKeepsItsCriteria) {
  // Values that cannot be criteria become -1, but where zero falls depends on the field. A minimum
  // or maximum of 0 turns into -1, while a language, difficulty or further criterion of 0 is kept.
  // A minimum of 50 with a maximum of 2 is taken as given, neither swapped nor rejected. A game
  // type gives its class's id, so "CTF" is 4, and -1 if the id is missing or negative.
  struct Case {
    const char *gameType;
    int32_t min, max, language, difficulty, further;
    int32_t typeId, wantMin, wantMax, wantLanguage, wantDifficulty, wantFurther;
  } cases[] = {
      {"CTF", 0, 10, -5, 2, 0, 4, -1, 10, -1, 2, 0},
      {"DM", 3, -1, 0, -1, -7, -1, 3, -1, 0, -1, -1}, // a class without "id"
      {"Neg", 1, 1, 1, 1, 1, -1, 1, 1, 1, 1, 1},      // a negative "id"
      {"nosuch", -2, 0, 6, 0, 9, -1, -1, -1, 6, 0, 9},
      {"", 50, 2, -1, 3, -1, -1, 50, 2, -1, 3, -1},
      {"", 0, 3, 0, -5, 2, -1, -1, 3, 0, -1, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.gameType);
    Ref<DisplayOptiMatch> match =
        new DisplayOptiMatch(nullptr, 1, RString(c.gameType), c.min, c.max, c.language, c.difficulty, c.further);
    EXPECT_EQ(match->GetGameTypeId(), c.typeId);
    EXPECT_EQ(match->GetMinCount(), c.wantMin);
    EXPECT_EQ(match->GetMaxCount(), c.wantMax);
    EXPECT_EQ(match->GetLanguageCriterion(), c.wantLanguage);
    EXPECT_EQ(match->GetDifficultyCriterion(), c.wantDifficulty);
    EXPECT_EQ(match->GetFurtherCriterion(), c.wantFurther);
  }
  EXPECT_TRUE(network.log.empty()) << "no search of its own";
}

TEST_F(Matchmaking, TheResultListTakesThePlayersMultiplayerDifficulty) {
  // The default level, not the current one, stands in for the profile's.
  Glob().config.diffDefault = 1;
  // Kept different from the default, so that a result of 1 can only have come from the default.
  Glob().config.difficulty = 0;
  // Only "difficultyMP" counts: a profile with just "difficulty", or with an unknown level name,
  // gets the default level, 1.
  struct Case {
    const char *profile;
    int32_t difficulty;
  } cases[] = {{"difficultyMP = \"Recruit\";\n", 0}, {"difficulty = \"Recruit\";\n", 1},
               {"difficultyMP = \"nosuch\";\n", 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.profile);
    // Written before the display is made, as the test expects the profile's level right after
    // construction.
    WriteProfile(c.profile);
    Ref<DisplayOptiMatch> match = new DisplayOptiMatch(nullptr, 0, RString(), 0, 0, 0, 0, 0);
    EXPECT_EQ(match->GetPlayerDifficulty(), c.difficulty);
  }
}

TEST_F(Matchmaking, TheResultListCountsAndNeverRefreshes) {
  Find({0, 1});
  Ref<DisplayOptiMatch> match = new DisplayOptiMatch(nullptr, 1, RString("CTF"), 0, 0, 0, 0, 0);
  EXPECT_EQ(Text(*match, 101), "Matches");
  EXPECT_EQ(match->GetMode(), 1);
  // Two up and one down leave 1, so the closing child below has exactly one left to take off.
  match->IncrementCounter();
  match->IncrementCounter();
  match->DecrementCounter();
  EXPECT_EQ(match->GetCounter(), 1);
  match->SetChild(new DisplayLive(nullptr, 0));
  match->OnChildDestroyed(70, 1);
  EXPECT_EQ(match->GetCounter(), 0) << "a closed session lowers it";

  match->OnSimulate(nullptr);
  EXPECT_EQ(match->GetSessionList()->GetRowCount(), 1) << "the rows are never refreshed";
  // A planted text, without which a panel that was never refilled could not be told from one
  // filled again with the same words.
  SetText(*match, 129, "stale");
  match->OnLBSelChanged(match->GetCtrl(102), 0);
  EXPECT_EQ(Text(*match, 129), "Host a session") << "a selection refills the panel";
  // 123 must neither close the list nor open anything.
  match->OnButtonClicked(123);
  EXPECT_EQ(match->GetExitCode(), -1);
  EXPECT_EQ(match->GetChild(), nullptr);
  match->OnButtonClicked(2);
  EXPECT_EQ(match->GetExitCode(), 2) << "other buttons as the browser";
  // This is the whole log of the test: the closed child's end, with no search started or ended by
  // the list itself.
  EXPECT_EQ(network.log, std::vector<std::string>{"end"});
}

// ---- the search criteria ----

TEST_F(Matchmaking, TheCriteriaListsStartOnAny) {
  Ref<DisplayOptiMatchFilter> filter = new DisplayOptiMatchFilter(nullptr);
  struct Row {
    std::string text;
    int32_t value;
  };
  using Rows = std::vector<Row>;
  // The values are the counts themselves and not row numbers: row 3 stands for 10 players. The
  // language values have gaps too, so French on row 3 has the value 4.
  const Rows counts = {{"Any count", -1}, {"2", 2}, {"5", 5}, {"10", 10}, {"20", 20}, {"50", 50}};
  struct Case {
    int idc;
    Rows rows;
  } cases[] = {
      {103, counts},
      {104, counts},
      {105, {{"Any language", -1}, {"English", 1}, {"German", 3}, {"French", 4}, {"Italian", 6}}},
      {106, {{"Any level", -1}, {"Recruit", 0}, {"Veteran", 1}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.idc);
    CListBoxContainer *list = List(*filter, c.idc);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetSize(), int(c.rows.size()));
    for (int i = 0; i < list->GetSize(); ++i) {
      EXPECT_EQ(list->GetText(i).Data(), c.rows[size_t(i)].text);
      EXPECT_EQ(list->GetValue(i), c.rows[size_t(i)].value);
    }
    EXPECT_EQ(list->GetCurSel(), 0);
  }
  CListBoxContainer *types = List(*filter, 102);
  ASSERT_NE(types, nullptr);
  std::vector<std::string> texts, data;
  for (int i = 0; i < types->GetSize(); ++i) {
    texts.push_back(types->GetText(i).Data());
    // The row for any type may carry null data, which cannot be turned into a std::string
    // directly.
    data.push_back(types->GetData(i).Data() ? types->GetData(i).Data() : "");
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Any type", "Capture", "Deathmatch", "Negative", "Other"}));
  // A row shows the type's name but carries its class name, and the class name is what the getter
  // returns.
  EXPECT_EQ(data, (std::vector<std::string>{"", "CTF", "DM", "Neg", "Unknown"}));
  EXPECT_EQ(types->GetCurSel(), 0);

  EXPECT_EQ(filter->GetGameType().GetLength(), 0);
  for (int32_t value : {filter->GetMinPlayers(), filter->GetMaxPlayers(), filter->GetLanguage(),
                        filter->GetDifficulty(), filter->GetFurtherCriterion()})
    EXPECT_EQ(value, -1);

  // Each getter must follow its own list. Row 2 of the minimum is 5, row 4 of the maximum is 20,
  // row 3 of the languages is 4, and row 2 of the levels is 1, as the first row is taken by "Any
  // level".
  types->SetCurSel(1, true);
  List(*filter, 103)->SetCurSel(2, true);
  List(*filter, 104)->SetCurSel(4, true);
  List(*filter, 105)->SetCurSel(3, true);
  List(*filter, 106)->SetCurSel(2, true);
  EXPECT_EQ(std::string(filter->GetGameType().Data()), "CTF");
  EXPECT_EQ(filter->GetMinPlayers(), 5);
  EXPECT_EQ(filter->GetMaxPlayers(), 20);
  EXPECT_EQ(filter->GetLanguage(), 4);
  EXPECT_EQ(filter->GetDifficulty(), 1);
  EXPECT_EQ(filter->GetFurtherCriterion(), -1);
}

TEST_F(Matchmaking, CriteriaWithoutTheirListsAreAny) {
  // The class added here has a static text as 102 and no 103 to 106. The getters then find no list
  // to read and must answer as for "any": an empty game type and -1.
  Config(MatchConfig() + uitest::SessionDisplayClass("RscDisplayOptiMatchFilter", 86, MatchStatic(102)));
  Ref<DisplayOptiMatchFilter> filter = new DisplayOptiMatchFilter(nullptr);
  EXPECT_EQ(filter->GetGameType().GetLength(), 0);
  for (int32_t value : {filter->GetMinPlayers(), filter->GetMaxPlayers(), filter->GetLanguage(),
                        filter->GetDifficulty()})
    EXPECT_EQ(value, -1);
}

// ---- the matchmaking menu ----

TEST_F(Matchmaking, TheMenuOpensTheQuickMatchAndTheCriteriaAndTheirResults) {
  int searchedMode = -1;
  // Finds nothing and only notes the mode. The value 1 shows that the menu's mode reaches the
  // search, which runs as soon as the quick match opens.
  QuickMatchSearchScope search([&](AutoArray<SessionInfo> &, int32_t mode) { searchedMode = mode; });
  Ref<DisplayLive> live = new DisplayLive(nullptr, 1);
  live->OnButtonClicked(101);
  auto *quick = dynamic_cast<DisplayQuickMatch *>(live->GetChild());
  ASSERT_NE(quick, nullptr);
  EXPECT_EQ(quick->GetMode(), 1);
  EXPECT_EQ(searchedMode, 1);
  live->OnChildDestroyed(90, 2);
  EXPECT_EQ(live->GetChild(), nullptr);

  // Cancel on the criteria opens nothing.
  live->OnButtonClicked(102);
  ASSERT_NE(dynamic_cast<DisplayOptiMatchFilter *>(live->GetChild()), nullptr);
  // Exit code 2 is the cancel, so no result list may follow; code 1 further down is the one that
  // opens it.
  live->OnChildDestroyed(86, 2);
  EXPECT_EQ(live->GetChild(), nullptr);

  live->OnButtonClicked(102);
  auto *filter = dynamic_cast<DisplayOptiMatchFilter *>(live->GetChild());
  ASSERT_NE(filter, nullptr);
  // Row 1 of the types is CTF with id 4, row 1 of the minimum is 2, and row 2 of the languages is
  // German with the value 3. The lists left alone must arrive as -1.
  List(*filter, 102)->SetCurSel(1, true);
  List(*filter, 103)->SetCurSel(1, true);
  List(*filter, 105)->SetCurSel(2, true);
  // The result list takes the criteria's place as the child, so the criteria have to be read
  // before it is released. The filter pointer must not be used after this call.
  live->OnChildDestroyed(86, 1);
  auto *match = dynamic_cast<DisplayOptiMatch *>(live->GetChild());
  ASSERT_NE(match, nullptr);
  EXPECT_EQ(match->GetMode(), 1);
  EXPECT_EQ(match->GetGameTypeId(), 4);
  EXPECT_EQ(match->GetMinCount(), 2);
  EXPECT_EQ(match->GetMaxCount(), -1);
  EXPECT_EQ(match->GetLanguageCriterion(), 3);
  EXPECT_EQ(match->GetDifficultyCriterion(), -1);
  EXPECT_EQ(match->GetFurtherCriterion(), -1);
  EXPECT_TRUE(network.log.empty());
}

TEST_F(Matchmaking, TheMenuEndsTheSessionAfterSomeChildren) {
  Ref<DisplayLive> live = new DisplayLive(nullptr, 0);
  // Here 17, 70 and 114 end the session, 114 with either exit code, while 18 does not, unlike in
  // the browser.
  struct Case {
    int idd, exitCode;
    bool ends;
  } cases[] = {{17, 3, true}, {70, 1, true}, {114, 2, true}, {114, 137, true}, {18, 3, false},
               {240, 3, false}, {87, 1, false}, {86, 1, false}}; // 86 that is not the criteria
  for (const Case &c : cases) {
    SCOPED_TRACE(c.idd);
    network.log.clear();
    // Every case closes a plain menu, whatever id is reported. For 86 with code 1 the menu must
    // therefore check what the child really is before reading criteria from it.
    live->SetChild(new DisplayLive(nullptr, 0));
    live->OnChildDestroyed(c.idd, c.exitCode);
    EXPECT_EQ(live->GetChild(), nullptr);
    // Exit code 137 from 114 ends the session without raising a question.
    EXPECT_EQ(live->GetMsgBox(), nullptr);
    EXPECT_EQ(network.log, c.ends ? std::vector<std::string>{"end"} : std::vector<std::string>{});
  }
}

TEST_F(Matchmaking, ACloseWithTheHostingOfferAsksAndYesHosts) {
  Ref<DisplayLive> live = new DisplayLive(nullptr, 1);
  live->SetChild(new DisplayLive(nullptr, 0));
  live->OnChildDestroyed(DisplayLive::HostOfferIDD, 137);
  EXPECT_EQ(live->GetChild(), nullptr);
  const MsgBox *box = live->GetMsgBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetIDD(), 240);
  // Both buttons are there, which the loop below confirms with their texts and keys.
  EXPECT_EQ(box->flags, 3);
  EXPECT_EQ(std::string(box->text.Data()), "Host instead?");
  struct Button {
    int idc;
    std::string text;
    int32_t key;
  } buttons[] = {{1, "Yes", 0x50000}, {2, "No", 0x50001}};
  for (const Button &b : buttons) {
    SCOPED_TRACE(b.idc);
    EXPECT_EQ(Text(*box, b.idc), b.text);
    ASSERT_NE(box->GetCtrl(b.idc), nullptr);
    const AutoArray<int32_t> &keys = box->GetCtrl(b.idc)->GetShortcuts();
    ASSERT_EQ(keys.Size(), 1);
    EXPECT_EQ(keys[0], b.key);
  }
  // Asking alone must not touch the network; hosting waits for the answer.
  EXPECT_TRUE(network.log.empty());

  // Without this the session would be hosted but no mission choice would open.
  network.becomeServer = true;
  uitest::AnswerMsgBox(*live, 1);
  // The kind, 1, is the menu's mode. The port is 0 because this test installs no source for the
  // default port.
  EXPECT_EQ(network.log, std::vector<std::string>{"host 1 '' '' 8 net 0 0 '' 0"});
  EXPECT_NE(dynamic_cast<DisplayServer *>(live->GetChild()), nullptr);

  // No closes the question and hosts nothing.
  network.log.clear();
  // Removes the mission choice that Yes opened, so the final check for no child says something
  // about No.
  live->SetChild(nullptr);
  live->OnChildDestroyed(DisplayLive::HostOfferIDD, 137);
  uitest::AnswerMsgBox(*live, 2);
  EXPECT_TRUE(network.log.empty());
  EXPECT_EQ(live->GetChild(), nullptr);
}

// Gives the application's default port while it lives.
class DefaultPortScope {
public:
  // The setter returns the source it replaces, and the destructor puts it back. Otherwise 2302
  // would leak into tests that expect port 0.
  DefaultPortScope() : _previous(SetDefaultPortSource([] { return int32_t(2302); })) {}
  ~DefaultPortScope() { SetDefaultPortSource(_previous); }

private:
  DefaultPortSource _previous;
};

TEST_F(Matchmaking, TheMenuHostsASessionOfItsModesKind) {
  DefaultPortScope port;
  const std::string host = "host 1 '' '' 8 net 2302 0 '' 0";
  Ref<DisplayLive> live = new DisplayLive(nullptr, 1);
  live->OnButtonClicked(7);
  EXPECT_EQ(live->GetChild(), nullptr);
  EXPECT_EQ(live->GetExitCode(), -1) << "another button as any display's";
  EXPECT_TRUE(network.log.empty());
  // CreateSession succeeds here but leaves no server behind, so hosting is logged and nothing
  // opens.
  live->OnButtonClicked(103);
  EXPECT_EQ(network.log, std::vector<std::string>{host});
  EXPECT_EQ(live->GetChild(), nullptr) << "no mission choice without a server";

  // Yes to the hosting question hosts as 103 does; No does nothing.
  network.log.clear();
  // The answer is passed in directly as a closed child with the question's id, 2 for No and 1 for
  // Yes, without a real message box.
  live->OnChildDestroyed(DisplayLive::HostQuestionIDD, 2);
  EXPECT_TRUE(network.log.empty());
  network.becomeServer = true;
  live->OnChildDestroyed(DisplayLive::HostQuestionIDD, 1);
  EXPECT_EQ(network.log, std::vector<std::string>{host});
  EXPECT_NE(dynamic_cast<DisplayServer *>(live->GetChild()), nullptr) << "the server's mission choice";
}

// ---- the quick match ----

TEST_F(Matchmaking, TheQuickMatchStepsThroughItsSessions) {
  std::vector<int> found;
  // The list of indices is captured by reference, so each case fills it before making its display,
  // whose construction runs the search.
  QuickMatchSearchScope search([&](AutoArray<SessionInfo> &list, int32_t) {
    for (const int i : found) list.Add(sessions[size_t(i)]);
  });
  const std::vector<std::string> untouched(7, "-");
  const std::vector<std::string> alpha = {"Alpha", "Capture", "m", "Green isle", "Playing", "5 min left", "5/10"};
  const std::vector<std::string> bravo = {"bravo", "Other", "", "", "Waiting", "", "3"};
  const std::vector<std::string> charlie = {"Charlie", "", "", "", "", "", "1/4"};
  struct Step {
    std::vector<std::string> panel;
    std::string difficulty;
  };
  // With no sessions the button stays enabled and pressing it changes nothing; with one it is
  // disabled. With three, the third press wraps round to Alpha. Bravo's difficulty of 5 names no
  // level and clears the text, and Charlie, which sets none, shows "Recruit".
  struct Case {
    std::vector<int> found;
    bool nextEnabled;
    std::vector<Step> steps; // the first shown, then after each 153
  } cases[] = {
      {{}, true, {{untouched, "-"}, {untouched, "-"}}},
      {{0}, false, {{alpha, "Veteran"}, {alpha, "Veteran"}}},
      {{0, 1, 2}, true,
       {{alpha, "Veteran"}, {bravo, ""}, {charlie, "Recruit"}, {alpha, "Veteran"}}}, // difficulty 5 is out of range
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.found.size());
    found = c.found;
    Ref<DisplayQuickMatch> quick = new DisplayQuickMatch(nullptr, 0);
    EXPECT_EQ(Enabled(*quick, 153), c.nextEnabled);
    for (size_t step = 0; step < c.steps.size(); ++step) {
      SCOPED_TRACE(step);
      // Calls the handler directly, so it also runs where the button is disabled; stepping a list
      // of one stays on Alpha.
      if (step > 0) quick->OnButtonClicked(153);
      EXPECT_EQ(Panel(*quick), c.steps[step].panel);
      EXPECT_EQ(Text(*quick, 138), c.steps[step].difficulty);
      // The text is cleared once there is a session to show, and keeps its configured "info" when
      // there is none.
      EXPECT_EQ(Text(*quick, 139), c.found.empty() ? "info" : "");
    }
    quick->OnButtonClicked(1);
    EXPECT_EQ(quick->GetExitCode(), -1) << "OK does not close it";
  }
}

TEST_F(Matchmaking, AQuickMatchListThatShrankShowsItsFirstSession) {
  QuickMatchSearchScope search([&](AutoArray<SessionInfo> &list, int32_t) {
    for (const SessionInfo &session : sessions) list.Add(session);
  });
  Ref<DisplayQuickMatch> quick = new DisplayQuickMatch(nullptr, 0);
  quick->OnButtonClicked(153);
  quick->OnButtonClicked(153);
  ASSERT_EQ(quick->GetCurrent(), 2);
  // The current index is still 2 while one session is left, so the update has to fall back to 0
  // before reading the list.
  quick->GetSessions().Resize(1);
  quick->UpdateSessionInfo();
  EXPECT_EQ(quick->GetCurrent(), 0);
  EXPECT_EQ(Text(*quick, 129), "Alpha");

  // Advancing from past the end starts from the first.
  quick->GetSessions().Add(sessions[1]);
  quick->GetSessions().Add(sessions[2]);
  // Two presses bring the index from 0 to 2. Cutting the list to two leaves it past the end, where
  // it counts as 0, and the next press moves it to 1, which is bravo.
  quick->OnButtonClicked(153);
  quick->OnButtonClicked(153);
  quick->GetSessions().Resize(2);
  quick->OnButtonClicked(153);
  EXPECT_EQ(quick->GetCurrent(), 1);
  EXPECT_EQ(Text(*quick, 129), "bravo");
}

TEST_F(Matchmaking, SessionChildrenCloseTheQuickMatch) {
  // An open quick match, at -1, is closed with 2 by 17, 18 or 70. One already closing with 5 keeps
  // its code, though the session is still ended. After 19 it stays open.
  struct Case {
    int idd;
    int32_t exitBefore, exitAfter;
    bool ends;
  } cases[] = {{17, -1, 2, true}, {18, -1, 2, true}, {70, -1, 2, true}, {70, 5, 5, true}, {19, -1, -1, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.idd);
    network.log.clear();
    // No search is installed here, and the exact comparison of the log below also requires that
    // making the display logs nothing.
    Ref<DisplayQuickMatch> quick = new DisplayQuickMatch(nullptr, 0);
    if (c.exitBefore >= 0) quick->Exit(c.exitBefore);
    quick->SetChild(new DisplayLive(nullptr, 0));
    quick->OnChildDestroyed(c.idd, 1);
    EXPECT_EQ(quick->GetChild(), nullptr);
    EXPECT_EQ(quick->GetExitCode(), c.exitAfter);
    EXPECT_EQ(network.log, c.ends ? std::vector<std::string>{"end"} : std::vector<std::string>{});
  }
}

} // namespace
