// String tables: the CSV form, table order, lookups, registration and
// formatting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringIds.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "tests/El/QStream/bankTestSupport.hpp"
#include "tests/support/debugCapture.hpp"
#include "tests/support/tempDir.hpp"

namespace {

using testsupport::TempDir;

// Starts each test with no tables and with English as the language. Tables and language are global
// state, so a test that wants another language sets GLanguage before it loads its text.
class StringtableTest : public ::testing::Test {
protected:
  // GLanguage is set again for each test because TearDown clears only the tables; without this a
  // test would inherit the language of the one before.
  void SetUp() override {
    ClearStringtables();
    GLanguage = "English";
  }
  void TearDown() override { ClearStringtables(); }

  // Feeds CSV text from memory to the loader, without a file. The stream is given the string's own
  // buffer, which lives until the call returns. By default the rows are merged into a table of
  // that name; clear empties it first.
  static void LoadText(const char *table, const std::string &csv, float priority = 0,
                       bool clear = false) {
    QIStrStream in(csv.data(), static_cast<uint32_t>(csv.size()));
    LoadIntoStringtable(table, in, priority, clear, false);
  }
  // Counts lines equal to the whole text, which tells a single report from a repeated one.
  int Count(const std::string &line) const {
    int n = 0;
    for (const std::string &l : lines.lines) n += l == line;
    return n;
  }

  // Collects what is reported during the test, each line starting with "report: " or "error: ". A
  // test that wants to see silence after an earlier report empties it first.
  banktest::Lines lines;
};

const char *const TwoLanguages = "LANGUAGE,English,German\n"
                                 "STR_YES,Yes,Ja\n"
                                 "STR_NO,No,Nein\n";

TEST_F(StringtableTest, TextsComeFromTheLanguageColumn) {
  // The lower-case round shows that the language is matched to the header without regard to case,
  // just as str_no finds STR_NO.
  for (const char *language : {"German", "german"}) {
    ClearStringtables();
    GLanguage = language;
    LoadText("Global", TwoLanguages);
    EXPECT_STREQ(LocalizeStringByName("STR_YES"), "Ja") << language;
    EXPECT_STREQ(LocalizeStringByName("str_no"), "Nein") << language;
  }
  // The collected lines run through both rounds, so a failed match of the lower-case name would be
  // counted here.
  EXPECT_EQ(Count("report: Unsupported language german in stringtable"), 0);
}

// Two rows are loaded and two keys looked up, yet the report comes once, so it belongs to the load
// of the table and not to a row or a lookup.
TEST_F(StringtableTest, UnknownLanguageTakesTheFirstColumnWithOneReport) {
  GLanguage = "Klingon";
  LoadText("Global", TwoLanguages);
  EXPECT_STREQ(LocalizeStringByName("STR_YES"), "Yes");
  EXPECT_STREQ(LocalizeStringByName("STR_NO"), "No");
  EXPECT_EQ(Count("report: Unsupported language Klingon in stringtable"), 1);
}

TEST_F(StringtableTest, MissingKey) {
  LoadText("Global", TwoLanguages);
  EXPECT_STREQ(LocalizeStringByName("STR_MAYBE"), "!!! MISSING STRING");
  EXPECT_TRUE(lines.Has("report: String STR_MAYBE not found"));
  // Emptied so that the silence of the Try form can be seen: it answers a missing key with an
  // empty string, where the plain form gives a placeholder text and a report.
  lines.lines.clear();
  EXPECT_TRUE(TryLocalizeStringByName("STR_MAYBE").IsEmpty());
  EXPECT_TRUE(lines.lines.empty());
}

// German is the second text column. The line before LANGUAGE is skipped, and the header is
// recognized despite leading blanks and a carriage return. Rows with the key COMMENT or with no
// key are dropped. Within quotes a doubled quote stands for one, and commas and line breaks are
// kept; what follows the closing quote up to the next comma is lost.
TEST_F(StringtableTest, CsvCellsAndRows) {
  GLanguage = "German";
  LoadText("Global",
           "skipped,line\n"
           "  LANGUAGE, English,German\r\n"
           "COMMENT,x,y\n"
           ",no,key\n"
           "QUOTE,\"\",\"say \"\"hi\"\"\"\n"
           "MULTI,\"\",\"one\ntwo\" dropped,extra\n"
           "COMMA,\"\",\"a,b\"\n"
           "BLANKS,x,   kept after   \n"
           "SHORT,only\n"
           "EMPTY,x,\n"
           "TWICE,x,first\n"
           "twice,x,second\n");
  struct {
    const char *key;
    // SHORT has no German cell and gets an empty text, not the English one. Blanks around an
    // unquoted text are kept only at its end. For TWICE the first row wins.
    const char *text;
  } expected[] = {{"QUOTE", "say \"hi\""}, {"MULTI", "one\ntwo"},         {"COMMA", "a,b"},
                  {"BLANKS", "kept after   "}, {"SHORT", ""},            {"EMPTY", ""},
                  {"TWICE", "first"}};
  for (const auto &e : expected) {
    // The table name tells a key that was found with an empty text, as SHORT and EMPTY are, from a
    // key that is missing.
    RString table;
    EXPECT_STREQ(TryLocalizeStringByName(e.key, table), e.text) << e.key;
    EXPECT_STREQ(table, "Global") << e.key;
  }
  EXPECT_TRUE(TryLocalizeStringByName("skipped").IsEmpty());
  EXPECT_TRUE(TryLocalizeStringByName("COMMENT").IsEmpty());
  // Seven keys remain: QUOTE, MULTI, COMMA, BLANKS, SHORT, EMPTY and one TWICE, as keys that
  // differ only in case are the same key. The table's own name is found without regard to case
  // too.
  EXPECT_EQ(GStringTables().Find("global")->Size(), 7);
  EXPECT_EQ(Count("report: Item twice listed twice"), 1);
}

// A cell keeps at most 4095 characters. The other 905 of the 5000 are read and thrown away, so
// that the next row still begins at its key.
TEST_F(StringtableTest, LongCellIsCut) {
  LoadText("Global", "LANGUAGE,English\nLONG," + std::string(5000, 'x') + "\nNEXT,n\n");
  EXPECT_EQ(LocalizeStringByName("LONG").GetLength(), 4095);
  EXPECT_STREQ(LocalizeStringByName("NEXT"), "n");
}

// Without a LANGUAGE row no column can be chosen and no row is taken. The table itself is still
// made, which is why the result of Find can be used here.
TEST_F(StringtableTest, NoHeaderLoadsNothing) {
  LoadText("Global", "A,b\nC,d\n");
  EXPECT_EQ(GStringTables().Find("Global")->Size(), 0);
}

// The tables are loaded with priorities 0, 2 and 1, so the order Mission, Campaign, Global can
// come only from the priority and not from the order of loading. A lookup takes the first table
// that has the key.
TEST_F(StringtableTest, TablesAreSearchedByPriority) {
  LoadText("Global", "LANGUAGE,English\nK,global\nG,only global\n", 0);
  LoadText("Mission", "LANGUAGE,English\nK,mission\n", 2, true);
  LoadText("Campaign", "LANGUAGE,English\nK,campaign\n", 1, true);
  ASSERT_EQ(GStringTables().tables.Size(), 3);
  EXPECT_STREQ(GStringTables().tables[0]->GetName(), "Mission");
  EXPECT_STREQ(GStringTables().tables[1]->GetName(), "Campaign");
  RString table;
  EXPECT_STREQ(TryLocalizeStringByName("k", table), "mission");
  EXPECT_STREQ(table, "Mission");
  // With Mission gone the same key falls through to Campaign, while G, which is in neither, is
  // still found in Global.
  UnloadStringtable("MISSION");
  EXPECT_STREQ(LocalizeStringByName("K"), "campaign");
  EXPECT_STREQ(LocalizeStringByName("G"), "only global");
  UnloadStringtable("Mission"); // nothing left of that name: no change
  EXPECT_EQ(GStringTables().tables.Size(), 2);
}

TEST_F(StringtableTest, ReloadClearsOrMerges) {
  LoadText("Mission", "LANGUAGE,English\nA,old a\nB,old b\n", 2, true);
  LoadText("Mission", "LANGUAGE,English\nA,new a\nC,new c\n", 2, false);
  // Merging does not overwrite: A keeps its first text, and only the new key C is added. To
  // replace texts the table has to be loaded with clear set, which also drops the keys that the
  // new text lacks.
  EXPECT_STREQ(LocalizeStringByName("A"), "old a");
  EXPECT_STREQ(LocalizeStringByName("C"), "new c");
  LoadText("Mission", "LANGUAGE,English\nC,newest c\n", 2, true);
  EXPECT_TRUE(TryLocalizeStringByName("A").IsEmpty());
  EXPECT_STREQ(LocalizeStringByName("C"), "newest c");
}

// A different priority on a merge is logged as a failed assertion but does not stop the load: the
// table stays at 0 and still receives B.
TEST_F(StringtableTest, ReloadWithAnotherPriorityKeepsTheOldOne) {
  LoadText("Global", "LANGUAGE,English\nA,a\n", 0);
  LoadText("Global", "LANGUAGE,English\nB,b\n", 5);
  // The expected text holds a position in the string table source, so it has to follow when code
  // above that assertion is added or removed.
  EXPECT_TRUE(lines.Has("error: El/Stringtable/stringtable(237) : Assertion failed "
                        "'table.GetPriority() == priority'"));
  EXPECT_EQ(GStringTables().Find("Global")->GetPriority(), 0.0f);
  EXPECT_STREQ(LocalizeStringByName("B"), "b");
}

TEST_F(StringtableTest, References) {
  LoadText("Global", "LANGUAGE,English\nSTR_A,alpha\n");
  // A leading @ marks the rest as a key; text without it comes back unchanged.
  EXPECT_STREQ(LocalizeReference("@str_a"), "alpha");
  EXPECT_STREQ(LocalizeReference("plain"), "plain");
  // The second argument decides how the text is read: with 1 it is a key to look up, with 0 it is
  // the text itself, even if a key of that name exists.
  EXPECT_STREQ(LocalizedString(RString("STR_A"), 1).GetLocalizedValue(), "alpha");
  EXPECT_STREQ(LocalizedString(RString("STR_A"), 0).GetLocalizedValue(), "STR_A");
  EXPECT_STREQ(StringtableLocalizeHook()->Localize("STR_A"), "alpha");
}

// A reference turns into a bare key only if the Global table has it. STR_M exists, but in Mission,
// so it stays plain text with its @, as does a key found nowhere. The key keeps the case it was
// written in.
TEST_F(StringtableTest, OnlyKeysOfTheGlobalTableBecomeKeysForOtherMachines) {
  LoadText("Global", "LANGUAGE,English\nSTR_G,Global\n");
  LoadText("Mission", "LANGUAGE,English\nSTR_M,Mission\n", 2);
  struct Case {
    const char *text, *result;
    int32_t kind;
  } cases[] = {
      {"@STR_G", "STR_G", LocalizedString::StringtableText}, {"@str_g", "str_g", LocalizedString::StringtableText},
      {"@STR_M", "@STR_M", LocalizedString::PlainText},      {"@STR_NONE", "@STR_NONE", LocalizedString::PlainText},
      {"STR_G", "STR_G", LocalizedString::PlainText},        {"", "", LocalizedString::PlainText},
  };
  for (const Case &c : cases) {
    const LocalizedString made = MakeLocalizedString(RString(c.text));
    // An empty text can have a null Data, which EXPECT_STREQ does not take as equal to "".
    EXPECT_STREQ(made.text.Data() ? made.text.Data() : "", c.result) << c.text;
    EXPECT_EQ(made.kind, c.kind) << c.text;
  }
  // Trying a key that is not there, such as STR_NONE, must not be reported as a missing string.
  EXPECT_TRUE(lines.lines.empty());
}

// The first item is the format and the rest fill its %s places in order, each localized according
// to its own kind. A doubled percent sign gives one; an unknown form such as %d loses its percent
// sign and leaves the d.
TEST_F(StringtableTest, Formatting) {
  LoadText("Global", "LANGUAGE,English\nFMT,%s of %s at 100%% %d\nARG,localized\n");
  AutoArray<LocalizedString> args;
  args.Add(LocalizedString(RString("FMT"), 1));
  args.Add(LocalizedString(RString("ARG"), 1));
  args.Add(LocalizedString(RString("plain"), 0));
  EXPECT_STREQ(LocalizeFormatted(args), "localized of plain at 100% d");
  // Only the format and one argument are left, so the second %s becomes nothing and two blanks
  // stand side by side.
  args.Resize(2);
  EXPECT_STREQ(LocalizeFormatted(args), "localized of  at 100% d");

  AutoArray<LocalizedString> none;
  EXPECT_TRUE(LocalizeFormatted(none).IsEmpty());
  EXPECT_TRUE(lines.Has("error: El/Stringtable/stringtable(503) : No localization format string"));
}

TEST_F(StringtableTest, Registration) {
  // Without a Global table nothing is registered and no id is used up, so the first success below
  // still gets 0.
  EXPECT_EQ(RegisterString("STR_A"), -1);
  EXPECT_TRUE(lines.Has("report: Cannot register string STR_A - global stringtable not found"));
  EXPECT_STREQ(LocalizeString(-1), "!!! UNREGISTERED STRING");
  EXPECT_TRUE(lines.Has("report: String id -1 is not registered"));

  LoadText("Global", "LANGUAGE,English\nSTR_A,alpha\n");
  EXPECT_EQ(RegisterString("str_a"), 0);
  // A key unknown to the table still takes the next id, and its text becomes a placeholder that
  // names the key.
  EXPECT_EQ(RegisterString("STR_B"), 1);
  EXPECT_TRUE(lines.Has("report: Cannot register unknown string STR_B"));
  // Texts are copied at registration.
  LoadText("Global", "LANGUAGE,English\nSTR_A,changed\n", 0, true);
  // The table now says "changed", but the id still gives the text it had when it was registered.
  EXPECT_STREQ(LocalizeString(0), "alpha");
  EXPECT_STREQ(LocalizeString(1), "Missing string STR_B");
  EXPECT_STREQ(LocalizeString(2), "!!! UNREGISTERED STRING");
}

// A tally that is told the developer output takes no lines makes none, and
// still counts every failure for the summary; told otherwise, it makes the
// line of each key.
TEST_F(StringtableTest, TallyMakesPerKeyLinesOnlyWhenTheyAreWanted) {
  // The table flag chooses which of the two failures happens: no Global table at all, or a table
  // that lacks the key.
  struct Case {
    bool table;
    bool developerLines;
    const char *line;
  };
  const Case cases[] = {
      {false, true, "Cannot register string STR_B - global stringtable not found\n"},
      {false, false, "Cannot register string STR_B - global stringtable not found\n"},
      {true, true, "Cannot register unknown string STR_B\n"},
      {true, false, "Cannot register unknown string STR_B\n"},
  };
  for (const Case &c : cases) {
    ClearStringtables();
    if (c.table) LoadText("Global", "LANGUAGE,English\nSTR_A,alpha\n");
    // Made anew for each case, so that a line from an earlier case cannot satisfy this one.
    testsupport::DebugCapture developer;
    StringRegistrationTally tally;
    tally.developerLines = c.developerLines;
    RegisterString("STR_B", &tally);
    // The same key is tried twice because a tally counts failures and not different keys: the
    // matching counter reaches 2 and the other stays 0.
    RegisterString("STR_B", &tally);
    EXPECT_EQ(c.table ? tally.unknown : tally.withoutTable, 2) << c.line;
    EXPECT_EQ(c.table ? tally.withoutTable : tally.unknown, 0) << c.line;
    EXPECT_EQ(developer.Has(c.line), c.developerLines) << c.line;
  }
  EXPECT_TRUE(lines.lines.empty()) << "a tally's failures are reported by ReportStringRegistration alone";
}

TEST_F(StringtableTest, RegisteredStringIds) {
  std::string csv = "LANGUAGE,English\n";
  // Builds a table with all registered keys but the one at index 5, each text carrying its index,
  // so that a shift between ids and keys would show in the texts.
  for (int i = 0; i < RegisteredStringCount; ++i) {
    if (i == 5) continue; // one key missing from the table
    csv += std::string(RegisteredStringKeys[i]) + ",text " + std::to_string(i) + "\n";
  }
  LoadText("Global", csv);
  RegisterStringIds();
  EXPECT_EQ(RegisteredStringCount, 1699);
  // The ids follow the positions in RegisteredStringKeys. The missing key takes its id as well, so
  // the last one is still 1698 and not 1697.
  EXPECT_EQ(IDS_SUNDAY, 0);
  EXPECT_STREQ(LocalizeString(IDS_SUNDAY), "text 0");
  EXPECT_EQ(IDS_ACTION_GET_OVER, 1698);
  EXPECT_STREQ(LocalizeString(IDS_ACTION_GET_OVER), "text 1698");
  EXPECT_STREQ(LocalizeString(5), (std::string("Missing string ") + RegisteredStringKeys[5]).c_str());
  // The start-up registration says once what it could not do; the lines per
  // key are kept for the developers.
  EXPECT_EQ(lines.lines, std::vector<std::string>{"report: Cannot register 1 unknown strings - not in the global stringtable"});

  // Without tables a second registration sets the ids back to -1 instead of leaving the values of
  // the first.
  ClearStringtables();
  lines.lines.clear();
  {
    testsupport::DebugCapture developer;
    RegisterStringIds();
    EXPECT_TRUE(developer.Has("Cannot register string STR_ACTION_GET_OVER - global stringtable not found\n"));
  }
  EXPECT_EQ(lines.lines, std::vector<std::string>{"report: Cannot register 1699 strings - global stringtable not found"});
  EXPECT_EQ(IDS_SUNDAY, -1);
  EXPECT_STREQ(LocalizeString(IDS_SUNDAY), "!!! UNREGISTERED STRING");

  // A program that runs without the table as a matter of course keeps the
  // count for the developers.
  lines.lines.clear();
  // This setting is global. It is switched off again right after the registration, as later tests
  // would otherwise miss the report they expect.
  SetGlobalStringTableOptional(true);
  {
    testsupport::DebugCapture developer;
    RegisterStringIds();
    EXPECT_TRUE(developer.Has("Cannot register 1699 strings - global stringtable not found\n"));
  }
  SetGlobalStringTableOptional(false);
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(lines.lines.empty()) << lines.lines.front();
  EXPECT_EQ(IDS_SUNDAY, -1);
}

// The CSV file is run through the preprocessor before its rows are read: the include is followed,
// LANGS expands into two columns of the header, and the condition picks one of the STR_MODE rows.
TEST_F(StringtableTest, FilesGoThroughThePreprocessor) {
  TempDir dir;
  dir.Write("lang.h", "#define LANGS English,German\n");
  std::string file = dir.Write("stringtable.csv",
                               "// table of texts\n"
                               "#include \"lang.h\"\n"
                               "LANGUAGE,LANGS\n"
                               "#ifdef DEMO\n"
                               "STR_MODE,Demo,Demo\n"
                               "#else\n"
                               "STR_MODE,Full,Voll\n"
                               "#endif\n");
  GLanguage = "German";
  // Names to be defined for the preprocessor, ended by a null pointer.
  const char *demo[] = {"DEMO", nullptr, nullptr};
  ASSERT_TRUE(LoadStringtable("Global", file.c_str(), 0, true, demo));
  EXPECT_STREQ(LocalizeStringByName("STR_MODE"), "Demo");
  // Loaded with clear set, since a merge would keep "Demo" as the first text of the key.
  ASSERT_TRUE(LoadStringtable("Global", file.c_str(), 0, true));
  EXPECT_STREQ(LocalizeStringByName("STR_MODE"), "Voll");

  EXPECT_FALSE(LoadStringtable("Global", (dir / "none.csv").c_str(), 0, true));
  // An #else without an #if makes the preprocessor fail; the load then returns false and names the
  // file, as it does not for input that is merely empty of rows.
  std::string broken = dir.Write("broken.csv", "LANGUAGE,English\n#else\n");
  EXPECT_FALSE(LoadStringtable("Global", broken.c_str(), 0, true));
  EXPECT_TRUE(lines.Has("error: Stringtable " + broken + ": preprocessor error"));
}

} // namespace
