// The session filter: its defaults and copies, its text form, its saved
// form in the profile, and the display that edits it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Network/sessionEnum.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/sessionFilter.hpp"
#include "tests/El/QStream/bankTestSupport.hpp"
#include "tests/lib/Ui/sessionDisplaysFixture.hpp"

namespace {

using uitest::SessionEditClass;

// Makes a std::string, so that EXPECT_EQ compares the characters and not two pointers.
std::string S(const RString &text) { return text.Data(); }

// The members in order, as one text, so that a whole filter compares in
// one expectation.
std::string Members(const SessionFilter &f) {
  // The order is name, type, mission, ping limit, minimum, maximum, full, passworded, BattlEye,
  // with the flags written as 1 or 0. A default filter gives "|||0|0|0|1|1|0": three empty texts,
  // three zero limits, both kinds of server shown and no BattlEye condition.
  return S(f.serverName) + "|" + S(f.missionType) + "|" + S(f.missionName) + "|" + std::to_string(f.maxPing) + "|" +
         std::to_string(f.minPlayers) + "|" + std::to_string(f.maxPlayers) + "|" + std::to_string(f.fullServers) +
         "|" + std::to_string(f.passwordedServers) + "|" + std::to_string(f.battleyeRequired);
}

TEST(SessionFilter, DefaultsAndCopiesThatShareTheirStrings) {
  const SessionFilter filter;
  EXPECT_EQ(Members(filter), "|||0|0|0|1|1|0");

  SessionFilter original;
  original.serverName = RString("north");
  original.missionName = RString("Dawn");
  original.maxPlayers = 8;
  SessionFilter copy;
  copy = original;
  EXPECT_EQ(Members(copy), Members(original));
  // Compares the addresses of the characters, not their contents: equal pointers mean that the
  // assignment made no second buffer.
  EXPECT_EQ(copy.serverName.Data(), original.serverName.Data()) << "the copy shares the text";
  // Giving the copy a new string must only detach the copy. The original's text and numbers are
  // checked afterwards, so a write through the shared buffer would show there.
  copy.serverName = RString("south");
  copy.maxPlayers = 2;
  copy.fullServers = false;
  EXPECT_EQ(Members(original), "north||Dawn|0|0|8|1|1|0");
}

TEST(SessionFilter, SessionsPassOnlyTheSetConditions) {
  SessionInfo session;
  session._name = RString("Alpha Base"), session._gameType = RString("CTF"), session._mission = RString("Harbour");
  // The session has a password and 6 of 8 players, so one change to the filter is enough to turn a
  // pass into a refusal. The defaults let it through because passworded servers are shown unless
  // the flag is cleared.
  session._ping = 120, session._numPlayers = 6, session._maxPlayers = 8, session._password = true;
  struct Case {
    const char *what;
    void (*set)(SessionFilter &);
    bool passes;
  };
  const Case cases[] = {
      {"defaults", [](SessionFilter &) {}, true},
      {"name part, other case", [](SessionFilter &f) { f.serverName = "base"; }, true},
      {"name not contained", [](SessionFilter &f) { f.serverName = "bravo"; }, false},
      {"game type part", [](SessionFilter &f) { f.missionType = "ct"; }, true},
      {"other game type", [](SessionFilter &f) { f.missionType = "DM"; }, false},
      {"mission part", [](SessionFilter &f) { f.missionName = "HARB"; }, true},
      {"other mission", [](SessionFilter &f) { f.missionName = "Isle"; }, false},
      {"ping at the limit", [](SessionFilter &f) { f.maxPing = 120; }, true},
      {"ping above the limit", [](SessionFilter &f) { f.maxPing = 119; }, false},
      {"enough players", [](SessionFilter &f) { f.minPlayers = 6; }, true},
      {"too few players", [](SessionFilter &f) { f.minPlayers = 7; }, false},
      {"too many players", [](SessionFilter &f) { f.maxPlayers = 5; }, false},
      {"not full, full hidden", [](SessionFilter &f) { f.fullServers = false; }, true},
      {"passworded hidden", [](SessionFilter &f) { f.passwordedServers = false; }, false},
      {"any BattlEye condition", [](SessionFilter &f) { f.battleyeRequired = SessionFilter::BattlEyeExcluded; }, true},
  };
  for (const Case &c : cases) {
    // A new filter for each row, so that a refusal can come only from the one condition that the
    // row sets.
    SessionFilter filter;
    c.set(filter);
    EXPECT_EQ(filter.Matches(session), c.passes) << c.what;
  }
  SessionFilter hideFull;
  hideFull.fullServers = false;
  // Now 8 of 8 players, which is full. With a maximum of 0 below, comparing 8 with 0 alone would
  // call the server full as well, so a maximum of zero has to be excluded from that test.
  session._numPlayers = 8;
  EXPECT_FALSE(hideFull.Matches(session)) << "full";
  session._maxPlayers = 0;
  EXPECT_TRUE(hideFull.Matches(session)) << "no known maximum is never full";
  SessionFilter ping;
  ping.maxPing = 50;
  // Both values mean that no ping was measured. The large one needs its own handling, since
  // 2147483647 is above the limit of 50 in a plain comparison; -1 would pass such a comparison
  // anyway.
  for (int32_t unknown : {-1, 0x7fffffff}) {
    session._ping = unknown;
    EXPECT_TRUE(ping.Matches(session)) << "an unknown ping is not above the limit: " << unknown;
  }
}

TEST(SessionFilter, ExpressionClausesInOrder) {
  struct Case {
    const char *name;
    void (*set)(SessionFilter &);
    const char *expression;
  } cases[] = {
      {"default", [](SessionFilter &) {}, ""},
      {"name, minimum, full hidden",
       [](SessionFilter &f) {
         // The clauses are joined by " and " with none in front, the texts before the player
         // counts. The clause for hidden full servers compares two fields of the session and takes
         // no value from the filter.
         f.serverName = RString("abc");
         f.minPlayers = 4;
         f.fullServers = false;
       },
       "hostname like '%abc%' and numplayers >= 4 and numplayers < maxplayers"},
      {"type only", [](SessionFilter &f) { f.missionType = RString("CTF"); }, "gametype like '%CTF%'"},
      {"mission and maximum",
       [](SessionFilter &f) {
         // A maximum above zero gives its own "<=" clause, independent of the one that hides full
         // servers.
         f.missionName = RString("Dawn");
         f.maxPlayers = 8;
       },
       "mission like '%Dawn%' and numplayers <= 8"},
      {"quote doubled", [](SessionFilter &f) { f.serverName = RString("o'brien"); }, "hostname like '%o''brien%'"},
      {"format characters as typed", [](SessionFilter &f) { f.serverName = RString("50%s"); },
       "hostname like '%50%s%'"},
      {"conditions without clauses",
       [](SessionFilter &f) {
         // None of these four settings reaches the expression, though Matches does apply the ping
         // limit and the password flag to a session. A minimum below zero counts as no minimum,
         // like 0.
         f.maxPing = 100;
         f.passwordedServers = false;
         f.battleyeRequired = 1;
         f.minPlayers = -3;
       },
       ""},
      {"all three texts",
       [](SessionFilter &f) {
         // The mission is a single quote. Doubled, it stays inside the quoted pattern, '%''%',
         // where one quote alone would end the pattern early.
         f.serverName = RString("a");
         f.missionType = RString("b");
         f.missionName = RString("'");
       },
       "hostname like '%a%' and gametype like '%b%' and mission like '%''%'"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SessionFilter filter;
    c.set(filter);
    EXPECT_EQ(S(filter.GetExpression()), c.expression);
  }
}

// ---- the saved form in the profile ----

class SessionFilterProfile : public uitest::SessionDisplayTest {
protected:
  // The existing profile is read into the archive before the filter is added, so that writing the
  // archive back keeps the player's other keys. The result of that reading is ignored, so a
  // failure there does not stop the save. An ASSERT in here leaves only this helper, and the
  // calling test goes on.
  void Save(SessionFilter &filter, int32_t version) {
    ParamArchiveSave ar(version);
    (void)ParseUserParams(ar);
    ASSERT_EQ(ar.SerializeObject("Filter", filter, 1), LSOK);
    ASSERT_TRUE(SaveUserParams(ar));
  }
  // The version comes from the profile itself, not from the caller, so a test chooses it by what
  // it saves or writes.
  void Load(SessionFilter &filter) {
    ParamArchiveLoad ar;
    ASSERT_TRUE(ParseUserParams(ar));
    ASSERT_EQ(ar.SerializeObject("Filter", filter, 1), LSOK);
  }
};

TEST_F(SessionFilterProfile, SavedAndLoadedBackEqualKeepingOtherKeys) {
  WriteProfile("difficulty = \"Veteran\";\nclass Identity { face = \"Face2\"; };\n");
  SessionFilter filter;
  // All nine members get a value other than their default, so one that was not saved or loaded
  // would show in the comparison. The quote and the negative minimum have to survive unchanged:
  // the saved form neither doubles the one nor limits the other.
  filter.serverName = RString("o'brien");
  filter.missionType = RString("CTF");
  filter.missionName = RString("Dawn");
  filter.maxPing = 150;
  filter.minPlayers = -3;
  filter.maxPlayers = 12;
  filter.fullServers = false;
  filter.passwordedServers = false;
  filter.battleyeRequired = 2;
  // The version has to be at least the one that introduced the mission type, or that member would
  // be left out.
  Save(filter, SessionFilter::MissionTypeVersion);

  SessionFilter loaded;
  Load(loaded);
  EXPECT_EQ(Members(loaded), Members(filter));
  // Reads the file again without the filter's code, to see that a plain value and a nested class
  // from before the save are still there.
  ParamFile profile;
  ASSERT_TRUE(ParseUserParams(profile));
  EXPECT_EQ(S((profile >> "difficulty")->GetValue()), "Veteran");
  EXPECT_EQ(S((profile >> "Identity" >> "face")->GetValue()), "Face2");
}

TEST_F(SessionFilterProfile, AFirstVersionArchiveHasNoMissionType) {
  // The missionType key is present, yet the profile's version 1 is below the 2 that this member
  // needs, so it is passed over and stays empty instead of becoming "CTF". The members after it
  // still load, as the minimum of 2 shows.
  WriteProfile("version = 1;\nclass Filter { serverName = \"x\"; missionType = \"CTF\"; missionName = \"\";"
               " maxPing = 0; minPlayers = 2; maxPlayers = 0; fullServers = 1; passwordedServers = 1;"
               " battleyeRequired = 0; };\n");
  SessionFilter loaded;
  Load(loaded);
  EXPECT_EQ(Members(loaded), "x|||0|2|0|1|1|0");
}

TEST_F(SessionFilterProfile, AMissingMemberFailsTheLoadNamingItsStatementAndStopsThere) {
  struct Case {
    // The statement is the text that the error report must name, and loaded is the filter as the
    // failed load leaves it. The members are read in a fixed order, so those before the missing
    // key have the file's values and those after it keep their defaults. Without maxPing, for
    // example, "x", "t" and "m" arrive, but the minimum stays 0 although the file says 2.
    const char *members, *statement, *loaded;
  };
  // Every key but the missing one has a value other than its default.
  const Case cases[] = {
      {"serverName = \"x\"; missionType = \"t\"; missionName = \"m\"; minPlayers = 2; maxPlayers = 9;"
       " fullServers = 0; passwordedServers = 0; battleyeRequired = 1;",
       "ar.Serialize(\"maxPing\", maxPing, 1)", "x|t|m|0|0|0|1|1|0"},
      {"serverName = \"x\"; missionName = \"m\"; maxPing = 5;", "ar.Serialize(\"missionType\", missionType, 2)",
       "x|||0|0|0|1|1|0"},
      {"serverName = \"x\"; missionType = \"t\"; missionName = \"m\"; maxPing = 5; minPlayers = 2; maxPlayers = 9;"
       " fullServers = 0; passwordedServers = 0;",
       "ar.Serialize(\"battleyeRequired\", (int &)battleyeRequired, 1)", "x|t|m|5|2|9|0|0|0"},
  };
  for (const Case &c : cases) {
    // Version 2 makes the mission type a required key, which the second row depends on.
    WriteProfile(std::string("version = 2;\nclass Filter { ") + c.members + " };\n");
    ParamArchiveLoad ar;
    ASSERT_TRUE(ParseUserParams(ar));
    // Has to exist before the load starts, since it gathers the lines reported during it.
    banktest::Lines lines;
    SessionFilter loaded;
    EXPECT_EQ(ar.SerializeObject("Filter", loaded, 1), LSNoEntry) << c.statement;
    EXPECT_TRUE(lines.Has(std::string("report: Error in statement: ") + c.statement))
        << testing::PrintToString(lines.lines);
    EXPECT_EQ(Members(loaded), c.loaded);
  }
}

// ---- the display ----

// A list class with the keys a list box needs.
std::string FilterListClass(const char *name, int idc) {
  return std::string("class ") + name + " { type = 5; idc = " + std::to_string(idc) +
         "; x = 0.1; y = 0.1; w = 0.3; h = 0.2; rowHeight = 0.04; sizeEx = 0.04;"
         " colorText[] = {1, 1, 1, 1}; colorSelect[] = {1, 0, 0, 1}; autoScrollSpeed = -1; autoScrollDelay = 5;"
         " autoScrollRewind = 0; maxHistoryDelay = 1; };";
}
std::string FilterButtonClass(const char *name, int idc) {
  return std::string("class ") + name + " { type = 1; idc = " + std::to_string(idc) +
         "; x = 0.1; y = 0.5; w = 0.1; h = 0.04; text = \"\"; };";
}

// A class name such as CTF is the value the filter stores, and its name entry is the text the list
// shows. The entry "plain" is a value and not a class; it lies between the two classes so that a
// list filled from every entry would show a wrong row.
const char *const FilterGameTypes =
    "class CfgMPGameTypes { class CTF { name = \"Capture the flag\"; }; plain = 1;"
    " class DM { name = \"Deathmatch\"; }; };\n";

class SessionFilterDisplay : public uitest::SessionDisplayTest {
protected:
  void SetUp() override {
    SessionDisplayTest::SetUp();
    // The labels are made in two steps: a word such as "show" or "any" is put in place of the "%s"
    // of its format, giving "Full servers: show" or "BattlEye: any".
    Strings("STR_FILTER_FULL,Full servers: %s\nSTR_FILTER_PASSWORDED,Passworded: %s\nSTR_DISP_SHOW,show\n"
            "STR_DISP_HIDE,hide\nSTR_FILTER_BATTLEYE,BattlEye: %s\nSTR_DISP_DEFAULT,any\nSTR_LIB_INFO_YES,yes\n"
            "STR_LIB_INFO_NO,no\n");
  }
  // Must run before a display is built, as the controls and the game types come from this
  // resource. Passing an empty text leaves the game types out altogether.
  void Resources(const std::string &extra = FilterGameTypes) {
    Config(extra + "class RscDisplayFilter { idd = 60; class controls { " + SessionEditClass("Name", 101) +
           SessionEditClass("Mission", 102) + SessionEditClass("Ping", 103) + SessionEditClass("Min", 104) +
           SessionEditClass("Max", 105) + FilterListClass("Full", 106) + FilterListClass("Passworded", 107) +
           FilterButtonClass("Defaults", 108) + FilterListClass("Types", 109) + FilterButtonClass("BattlEye", 110) +
           FilterButtonClass("OK", 1) + " }; };\n");
  }
  // For the list boxes of the resource, idc 106, 107 and 109. It returns a reference, so it cannot
  // use ASSERT, which needs a function without a result.
  static CListBoxContainer &List(const Display &display, int32_t idc) {
    auto *list = dynamic_cast<CListBoxContainer *>(display.GetCtrl(idc));
    EXPECT_NE(list, nullptr);
    return *list;
  }
  // With data set it gives the hidden value of each row instead of its text, for example "CTF"
  // instead of "Capture the flag".
  static std::vector<std::string> Rows(const Display &display, int32_t idc, bool data = false) {
    std::vector<std::string> rows;
    const CListBoxContainer &list = List(display, idc);
    for (int i = 0; i < list.GetSize(); ++i) rows.push_back(S(data ? list.GetData(i) : list.GetText(i)));
    return rows;
  }
  using RowTexts = std::vector<std::string>;
};

TEST_F(SessionFilterDisplay, ConstructionFillsTheListsAndShowsTheFilter) {
  Resources();
  SessionFilter filter;
  filter.serverName = RString("north");
  // Written in lower case on purpose: it has to find the row whose data is "CTF", row 1 after the
  // empty row that stands for any type.
  filter.missionType = RString("ctf");
  filter.maxPing = 250;
  filter.minPlayers = -5;
  filter.fullServers = false;
  Ref<DisplaySessionFilter> display = new DisplaySessionFilter(filter);
  EXPECT_EQ(display->GetIDD(), 60);

  EXPECT_EQ(Rows(*display, 109), (RowTexts{"", "Capture the flag", "Deathmatch"}));
  EXPECT_EQ(Rows(*display, 109, true), (RowTexts{"", "CTF", "DM"}));
  EXPECT_EQ(List(*display, 109).GetCurSel(), 1) << "the type's case is ignored";
  EXPECT_EQ(Rows(*display, 106), (RowTexts{"Full servers: show", "Full servers: hide"}));
  EXPECT_EQ(Rows(*display, 107), (RowTexts{"Passworded: show", "Passworded: hide"}));
  // In both flag lists row 0 means show and row 1 hide, so the cleared flag selects row 1 and the
  // set one row 0.
  EXPECT_EQ(List(*display, 106).GetCurSel(), 1);
  EXPECT_EQ(List(*display, 107).GetCurSel(), 0);
  EXPECT_EQ(Text(*display, 101), "north");
  EXPECT_EQ(Text(*display, 102), "");
  EXPECT_EQ(Text(*display, 103), "250");
  EXPECT_EQ(Text(*display, 104), "-5");
  EXPECT_EQ(Text(*display, 105), "0");
  EXPECT_EQ(Text(*display, 110), "BattlEye: any");
  EXPECT_FALSE(display->GetFilter().fullServers);

  // A type without a row falls back to row 0, the one for any type, rather than leaving the list
  // without a selection.
  filter.missionType = RString("Unknown");
  Ref<DisplaySessionFilter> unknown = new DisplaySessionFilter(filter);
  EXPECT_EQ(List(*unknown, 109).GetCurSel(), 0);

  Resources("");
  Ref<DisplaySessionFilter> bare = new DisplaySessionFilter(filter);
  EXPECT_EQ(Rows(*bare, 109), RowTexts{""}) << "no game types: the any row only";
}

TEST_F(SessionFilterDisplay, TheShownListsSetTheFlags) {
  Resources();
  Ref<DisplaySessionFilter> display = new DisplaySessionFilter(SessionFilter());
  // Both flags start as true, so selecting the hide row has to change them, and it does so at
  // once, without closing the display.
  List(*display, 106).SetCurSel(1, true);
  List(*display, 107).SetCurSel(1, true);
  EXPECT_FALSE(display->GetFilter().fullServers);
  EXPECT_FALSE(display->GetFilter().passwordedServers);
  List(*display, 107).SetCurSel(0, true);
  EXPECT_TRUE(display->GetFilter().passwordedServers);
  // Row 2 is "DM", but the filter still has the empty type here, unlike the two flags, which
  // follow their lists immediately.
  List(*display, 109).SetCurSel(2, true);
  EXPECT_EQ(S(display->GetFilter().missionType), "") << "the type is read only when the display goes";
}

TEST_F(SessionFilterDisplay, TheBattlEyeButtonCyclesAndDefaultsReset) {
  Resources();
  SessionFilter filter;
  filter.serverName = RString("north");
  filter.missionType = RString("DM");
  Ref<DisplaySessionFilter> display = new DisplaySessionFilter(filter);
  const char *shown[] = {"BattlEye: yes", "BattlEye: no", "BattlEye: any", "BattlEye: yes"};
  // Each click goes one step round the three values 0, 1 and 2. Four clicks from 0 give 1, 2, 0
  // and 1, which covers the step back to the start.
  const int32_t values[] = {1, 2, 0, 1};
  for (int i = 0; i < 4; ++i) {
    display->OnButtonClicked(110);
    EXPECT_EQ(display->GetFilter().battleyeRequired, values[i]);
    EXPECT_EQ(Text(*display, 110), shown[i]);
  }

  // These edits exist only in the controls so far, while the name and the type came with the
  // filter. The defaults have to clear both sorts.
  SetText(*display, 102, "Dawn");
  SetText(*display, 104, "7");
  List(*display, 106).SetCurSel(1, true);
  display->OnButtonClicked(108);
  EXPECT_EQ(Text(*display, 101), "");
  EXPECT_EQ(Text(*display, 102), "");
  for (int idc : {103, 104, 105}) EXPECT_EQ(Text(*display, idc), "0");
  EXPECT_EQ(List(*display, 109).GetCurSel(), 0);
  EXPECT_EQ(List(*display, 106).GetCurSel(), 0);
  EXPECT_EQ(List(*display, 107).GetCurSel(), 0);
  EXPECT_EQ(Text(*display, 110), "BattlEye: any");
  // The stored filter is compared too, since resetting only the controls would leave, for
  // instance, the BattlEye condition at 1 from the last click.
  EXPECT_EQ(Members(display->GetFilter()), Members(SessionFilter()));
  EXPECT_EQ(display->GetExitCode(), -1) << "the buttons do not close the display";

  // A loaded condition at the limit starts the cycle without overflow.
  filter.battleyeRequired = 2147483647;
  Ref<DisplaySessionFilter> odd = new DisplaySessionFilter(filter);
  // The value is none of the three known ones, so the label has no word after its colon.
  EXPECT_EQ(Text(*odd, 110), "BattlEye: ");
  // 2147483647 leaves 1 when divided by 3, and the step after 1 is 2. The remainder has to be
  // taken before one is added, because adding first would leave the range of int32_t.
  odd->OnButtonClicked(110);
  EXPECT_EQ(odd->GetFilter().battleyeRequired, 2);
}

TEST_F(SessionFilterDisplay, ClosingReadsTheNumbersAsDecimal) {
  Resources();
  struct Case {
    // Leading blanks and a sign are accepted, and reading stops at the first character that is not
    // a decimal digit: "12abc" gives 12, and "0x10" gives 0 because it stops at the x. Numbers
    // outside the range end at its nearest limit. The lowest value is written as a subtraction
    // because 2147483648 does not fit an int before the minus is applied.
    const char *text;
    int32_t value;
  } cases[] = {{"12abc", 12},           {"  -5", -5},         {"x", 0}, {"", 0}, {"+7", 7},
               {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1}, {"0x10", 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    SessionFilter filter;
    // Starts at 3 so that the rows expecting 0 prove something: a text without a number sets the
    // value to 0 and does not keep the earlier one.
    filter.minPlayers = 3;
    Ref<DisplaySessionFilter> display = new DisplaySessionFilter(filter);
    SetText(*display, 104, c.text);
    // Closing is what reads the edits into the filter. The reference keeps the display, so its
    // filter can still be asked for afterwards.
    display->Exit(1);
    EXPECT_TRUE(display->IsDone());
    EXPECT_EQ(display->GetFilter().minPlayers, c.value);
  }
}

TEST_F(SessionFilterDisplay, ClosingReadsTheTextsAndTheTypeOnOKAndCancel) {
  Resources();
  SessionFilter filter;
  filter.missionType = RString("Unknown");
  filter.maxPing = 80;
  Ref<DisplaySessionFilter> untouched = new DisplaySessionFilter(filter);
  // The unknown type had selected the row for any type, and closing writes that row's empty data
  // back even though nobody touched the list. The ping limit makes the trip through its edit
  // control and returns as 80.
  untouched->Exit(1);
  ASSERT_TRUE(untouched->IsDone());
  EXPECT_EQ(S(untouched->GetFilter().missionType), "") << "an unknown type is not kept";
  EXPECT_EQ(untouched->GetFilter().maxPing, 80);

  Ref<DisplaySessionFilter> cancelled = new DisplaySessionFilter(filter);
  SetText(*cancelled, 101, "o'brien");
  SetText(*cancelled, 102, "Dawn");
  SetText(*cancelled, 105, "16");
  List(*cancelled, 109).SetCurSel(2, true);
  // Cancel reads the controls just as OK does, so the filter holds the edits and only the exit
  // code 2 tells the two apart.
  cancelled->OnButtonClicked(2);
  ASSERT_TRUE(cancelled->IsDone());
  EXPECT_EQ(cancelled->GetExitCode(), 2);
  // Row 2 gave "DM" and the maximum is the typed 16, while 80 is the limit the filter came with.
  // The quote is single here; it is doubled only in the expression.
  EXPECT_EQ(Members(cancelled->GetFilter()), "o'brien|DM|Dawn|80|0|16|1|1|0");

  Ref<DisplaySessionFilter> cleared = new DisplaySessionFilter(filter);
  // An empty list has no selected row, and then closing has no data to read. This differs from the
  // untouched display above, where a selected row with empty data did replace the type.
  List(*cleared, 109).Clear();
  cleared->Exit(1);
  ASSERT_TRUE(cleared->IsDone());
  EXPECT_EQ(S(cleared->GetFilter().missionType), "Unknown") << "no row selected: the type stays";
}

} // namespace
