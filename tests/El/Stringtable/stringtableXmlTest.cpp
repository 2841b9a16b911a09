// The XML form of string tables, found beside the CSV name.
#include <gtest/gtest.h>

#include <string>

#include "El/QStream/qbank.hpp"
#include "El/Stringtable/stringtableXml.hpp"
#include "tests/El/QStream/bankTestSupport.hpp"
#include "tests/support/tempDir.hpp"

namespace {

using testsupport::TempDir;

// Puts the XML hook in place for each test. The hook is a global pointer, so the earlier one is
// kept and put back, and tests elsewhere in the program go on without it. The language is French,
// which most of the sample entries lack, so that the fallbacks come into play.
class StringtableXmlTest : public ::testing::Test {
protected:
  void SetUp() override {
    ClearStringtables();
    GLanguage = "French";
    _previous = GStringtableExtParserFunctions;
    GStringtableExtParserFunctions = StringtableXmlHook();
  }
  void TearDown() override {
    GStringtableExtParserFunctions = _previous;
    ClearStringtables();
  }
  int Count(const std::string &line) const {
    int n = 0;
    for (const std::string &l : lines.lines) n += l == line;
    return n;
  }

  banktest::Lines lines;

private:
  StringtableExtParserFunctions *_previous = nullptr;
};

// Each entry meets one rule of choosing a text for French. STR_FR has it and takes it although
// German stands first. STR_ORIG takes Original before English, STR_EN takes English, and
// STR_FIRST, with none of these, takes its first child. Text works like Key, and the entry without
// an ID is not loaded.
const char *const Xml =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<Project name=\"x\"><Package name=\"p\"><Container name=\"c\">\n"
    "<Key ID=\"STR_EN\"><English>Hello</English><German>Hallo</German></Key>\n"
    "<Key ID=\"STR_ORIG\"><English>eng</English><Original>orig</Original><German>ger</German></Key>\n"
    "<Key ID=\"STR_FR\"><German>ger</German><French>fr &amp; co</French><English>eng</English></Key>\n"
    "<Text ID=\"STR_FIRST\"><Czech>cz</Czech><Polish>pl</Polish></Text>\n"
    "<Key><English>no id</English></Key>\n"
    "</Container></Package></Project>\n";

TEST_F(StringtableXmlTest, XmlBesideTheCsvIsReadInstead) {
  TempDir dir;
  // The upper-case extension is recognized too, and leads to the XML file beside it.
  std::string csv = dir.Write("stringtable.CSV", "LANGUAGE,English\nSTR_CSV,csv\n");
  dir.Write("stringtable.xml", Xml);
  ASSERT_TRUE(LoadStringtable("Global", csv.c_str(), 0, false));
  EXPECT_TRUE(TryLocalizeStringByName("STR_CSV").IsEmpty());
  EXPECT_STREQ(LocalizeStringByName("STR_EN"), "Hello");
  EXPECT_STREQ(LocalizeStringByName("STR_ORIG"), "orig");
  EXPECT_STREQ(LocalizeStringByName("str_fr"), "fr & co");
  EXPECT_STREQ(LocalizeStringByName("STR_FIRST"), "cz");
  // Five entries less the one without an ID.
  EXPECT_EQ(GStringTables().Find("Global")->Size(), 4);
  // Entries without a French text: reported once for the file.
  EXPECT_EQ(Count("report: Unsupported language French in stringtable"), 1);
}

TEST_F(StringtableXmlTest, EveryEntryInTheLanguageIsNotReported) {
  TempDir dir;
  // The CSV file is only a name here and is not written: the XML file is looked for even if the
  // CSV does not exist.
  std::string csv = dir / "t.csv";
  dir.Write("t.xml", "<Key ID=\"A\"><French>a</French><English>b</English></Key>");
  ASSERT_TRUE(LoadStringtable("Global", csv.c_str(), 0, false));
  EXPECT_STREQ(LocalizeStringByName("A"), "a");
  EXPECT_EQ(Count("report: Unsupported language French in stringtable"), 0);
}

TEST_F(StringtableXmlTest, NestedLanguageElementsAreReported) {
  TempDir dir;
  std::string csv = dir / "t.csv";
  // Entry A has an element inside its text, and in entry B the text is not closed before the entry
  // ends. Both are reported under the name Text, whatever the element was called, and the load
  // still succeeds.
  dir.Write("t.xml", "<Key ID=\"A\"><English>x<b>y</b></English></Key>"
                     "<Key ID=\"B\"><English>open</Key>");
  ASSERT_TRUE(LoadStringtable("Global", csv.c_str(), 0, false));
  EXPECT_TRUE(lines.Has("report: Unexpected stringtable format inside <Text ID=\"A\"><English>"));
  EXPECT_TRUE(lines.Has("report: Unexpected stringtable format inside <Text ID=\"B\"><English>"));
}

// An XML file lies beside the text file, but only a name ending in csv is exchanged for it.
TEST_F(StringtableXmlTest, OtherExtensionsAndTheBaseHookReadCsvOnly) {
  TempDir dir;
  std::string txt = dir.Write("t.txt", "LANGUAGE,English\nA,csv\n");
  dir.Write("t.xml", "<Key ID=\"A\"><English>xml</English></Key>");
  ASSERT_TRUE(LoadStringtable("Global", txt.c_str(), 0, true));
  EXPECT_STREQ(LocalizeStringByName("A"), "csv");
}

TEST_F(StringtableXmlTest, BankForm) {
  TempDir dir;
  // The folder st holds both forms and must give the XML one; other holds only the CSV, which is
  // then read as usual. A name found in neither form fails the load.
  dir.Write("lang.pbo", banktest::BuildBank(
                            {}, {banktest::Stored("st\\stringtable.csv", "LANGUAGE,English\nA,csv\n"),
                                 banktest::Stored("st\\stringtable.xml",
                                                  "<Key ID=\"A\"><French>xml</French></Key>"),
                                 banktest::Stored("other\\stringtable.csv", "LANGUAGE,French\nB,csv\n")}));
  QFBank bank;
  ASSERT_TRUE(bank.Open((dir / "lang").c_str()));
  ASSERT_TRUE(LoadStringtable("Global", &bank, "st\\stringtable.csv", 0, false));
  EXPECT_STREQ(LocalizeStringByName("A"), "xml");
  ASSERT_TRUE(LoadStringtable("Global", &bank, "other\\stringtable.csv", 0, false));
  EXPECT_STREQ(LocalizeStringByName("B"), "csv");
  EXPECT_FALSE(LoadStringtable("Global", &bank, "none.csv", 0, false));
}

} // namespace
