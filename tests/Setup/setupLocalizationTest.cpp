// Start-up: the command line, the language, the text table and its lookups.
#include <gtest/gtest.h>

#include "Es/Platform/files.hpp"
#include "Setup/setupApp.hpp"
#include "Setup/setupFrame.hpp"
#include "Setup/setupLocalization.hpp"
#include "tests/Setup/setupTestSupport.hpp"
#include "tests/support/debugCapture.hpp"

using namespace Setup;
using setuptest::SetupWorld;

namespace {

// The language row names English alone, so a run in another language has to fall back to it.
// ONLY_BUILT_IN appears in no other table here, so finding or missing it tells which table was
// loaded.
const char *BuiltInTable = "LANGUAGE,English\r\n"
                           "SETUP_STR_APP_NAME,\"%0 Setup\"\r\n"
                           "SETUP_STR_NO_ACCESS,\"No access for %0.\"\r\n"
                           "ONLY_BUILT_IN,\"built in\"\r\n";

class SetupStartUp : public SetupWorld {};

} // namespace

// A lone argument is either the switch or the payload path. With two arguments neither is taken:
// "-debug" followed by "x" leaves debugMode at 0 and the path empty.
TEST(SetupCommandLine, OneArgumentIsTheDebugSwitchOrThePayload) {
  struct Row {
    std::vector<std::string> args;
    int debug;
    std::string payload;
  } rows[] = {
      {{"-DEBUG"}, 1, ""}, {{"-debug", "x"}, 0, ""}, {{}, 0, ""}, {{"/some/payload"}, 0, "/some/payload"}};
  for (const Row &row : rows) {
    SetupObject setup;
    setup.ReadCommandLine(row.args);
    EXPECT_EQ(setup.debugMode, row.debug);
    EXPECT_EQ(setup.payloadPath, row.payload);
  }
}

TEST_F(SetupStartUp, BuiltInTableForAnotherLanguageGivesEnglishAndIsDeletedAfterLoading) {
  SetupObject setup;
  setup.payloadPath = WritePayload({{"SETUP.CSV", BuiltInTable}});
  // SetupWorld saved LANG and puts it back in TearDown, so the test may change it freely.
  setenv("LANG", "pl_PL.UTF-8", 1);
  testsupport::DebugCapture capture;
  LoadSetupLocalization(setup);
  EXPECT_TRUE(capture.Has("Unsupported language Polish in stringtable")) << capture.Text();
  EXPECT_EQ(LocalizeSetupText("ONLY_BUILT_IN"), "built in");
  // The suffix follows the language asked for, even though the texts themselves came from the
  // English column.
  EXPECT_EQ(LanguageSuffix(), ".polish");
  EXPECT_FALSE(Platform::PathExists(dir / "tmp/__localizeSetup.csv"));

  setenv("LANG", "de_DE.UTF-8", 1);
  setenv("LC_ALL", "fr_FR", 1); // LC_ALL wins
  // Loading again with the same object must read the environment afresh and not keep the earlier
  // language.
  LoadSetupLocalization(setup);
  EXPECT_EQ(LanguageSuffix(), ".french");
  unsetenv("LC_ALL");
  LoadSetupLocalization(setup);
  EXPECT_EQ(LanguageSuffix(), ".german");
}

TEST_F(SetupStartUp, PlantedLinkAtTheTemporaryTableIsNotFollowed) {
  SetupObject setup;
  setup.payloadPath = WritePayload({{"SETUP.CSV", BuiltInTable}});
  std::string victim = dir.Write("victim.txt", "keep");
  // The link sits at the very name the temporary table takes under TMPDIR. Writing through it
  // would replace "keep" in the victim file, yet the table must still load.
  std::filesystem::create_symlink(victim, dir / "tmp/__localizeSetup.csv");
  LoadSetupLocalization(setup);
  EXPECT_EQ(testsupport::TempDir::Read(victim), "keep");
  EXPECT_EQ(LocalizeSetupText("ONLY_BUILT_IN"), "built in");
}

TEST_F(SetupStartUp, TableInTheCurrentFolderReplacesTheBuiltInOneWholly) {
  SetupObject setup;
  setup.payloadPath = WritePayload({{"SETUP.CSV", BuiltInTable}});
  // SetupWorld made "work" the current folder. The payload still holds its own table, so the
  // missing ONLY_BUILT_IN below shows that the two are not merged.
  dir.Write("work/setup.csv", "LANGUAGE,English\r\nSETUP_STR_APP_NAME,\"%0 Installer\"\r\n");
  // The capture has to exist before the lookups, because the "not found" line is logged by the
  // lookup.
  testsupport::DebugCapture capture;
  LoadSetupLocalization(setup);
  EXPECT_EQ(LocalizeSetupText("SETUP_STR_APP_NAME"), "%0 Installer");
  EXPECT_EQ(LocalizeSetupText("ONLY_BUILT_IN"), "!!! MISSING STRING");
  EXPECT_TRUE(capture.Has("String ONLY_BUILT_IN not found"));
}

TEST_F(SetupStartUp, LookupReplacesEscapesOnce) {
  // Each backslash is doubled for C++. BACKSLASH_N therefore holds x\\ny in the file: one pass
  // turns the pair into a single backslash and leaves the n, while a second pass would make a line
  // feed of them. An unknown escape and a backslash at the end of the text stay as they are.
  dir.Write("work/setup.csv", "LANGUAGE,English\r\n"
                              "TWO_LINES,\"one\\ntwo\"\r\n"
                              "KEEPS,\"a\\qb\\\"\r\n"
                              "BACKSLASH_N,\"x\\\\ny\"\r\n"
                              "QUOTES,\"\\'s\\tt\"\r\n"
                              "EMPTY,\r\n");
  SetupObject setup;
  LoadSetupLocalization(setup);
  EXPECT_EQ(LocalizeSetupText("TWO_LINES"), "one\ntwo");
  EXPECT_EQ(LocalizeSetupText("KEEPS"), "a\\qb\\");
  EXPECT_EQ(LocalizeSetupText("BACKSLASH_N"), "x\\ny");
  EXPECT_EQ(LocalizeSetupText("QUOTES"), "'s\tt");
  // A key with an empty text is reported by its name, unlike a key that is absent.
  EXPECT_EQ(LocalizeSetupText("EMPTY"), "EMPTY ... not localized!");
}

TEST_F(SetupStartUp, NoTableAtAllGivesMissingTexts) {
  SetupObject setup;
  // This payload is a well-formed image whose bank has no entries.
  setup.payloadPath = WritePayload({});
  LoadSetupLocalization(setup);
  EXPECT_EQ(LocalizeSetupText("SETUP_STR_APP_NAME"), "!!! MISSING STRING");
}

TEST_F(SetupStartUp, BoxBeforeTheProductLineHasTheStartUpNames) {
  SetupApp app;
  app.setup.payloadPath = WritePayload({{"SETUP.CSV", BuiltInTable}});
  LoadSetupLocalization(app.setup);
  app.setup.applicationTitle = LocalizeSetupText("SETUP_STR_APP_NAME");
  std::string text = LocalizeSetupText("SETUP_STR_NO_ACCESS");
  app.setup.ShowSetupMessage(text, MessageIconError);
  ASSERT_EQ(ui.boxes.size(), 1u);
  // No product line has been run, so "%0" becomes "Application" in the title and in the text
  // alike.
  EXPECT_EQ(ui.boxes[0].title, "Application Setup");
  EXPECT_EQ(ui.boxes[0].text, "No access for Application.");
  EXPECT_EQ(text, "No access for Application."); // replaced in the caller's text
}

TEST_F(SetupStartUp, TextReferencesExpandNestedAndStopOnSelfReference) {
  dir.Write("work/setup.csv", "LANGUAGE,English\r\n"
                              "OUTER,\"[$INNER]\"\r\n"
                              "INNER,\"in %0\"\r\n"
                              "SELF,\"x$SELF\"\r\n");
  SetupObject setup;
  LoadSetupLocalization(setup);
  std::string product = "Thing";
  // $OUTER becomes "[$INNER]", then "[in %0]", then "[in Thing]". "%1" and the lone "$" name
  // nothing and stay.
  std::string text = "$OUTER and %0 and %1 and $";
  EXPECT_TRUE(ExpandTextReferences(text, &product));
  EXPECT_EQ(text, "[in Thing] and Thing and %1 and $");
  text = "$OUTER %0";
  EXPECT_TRUE(ExpandTextReferences(text, nullptr));
  EXPECT_EQ(text, "[in %0] %0");
  text = "$SELF";
  ExpandTextReferences(text, nullptr);
  // Each round adds one "x" and brings $SELF back, so only the limit of 16 rounds ends it, with
  // the last reference left in the text.
  EXPECT_EQ(text, std::string(16, 'x') + "$SELF");
}
