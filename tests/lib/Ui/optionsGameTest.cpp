// The game options: the lists and sliders at opening, the live changes
// and Cancel, OK with the profile and a changed language, the blood level
// texts and the way through the difficulty choice.
#include "lib/Ui/optionsGame.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Ui/optionsDifficulty.hpp"
#include "lib/Ui/optionsDisplays.hpp"
#include "tests/lib/Ui/optionsDifficultyFixture.hpp"

namespace gameoptionstest {

using difficultytest::Str;

class GameOptionsTest : public difficultytest::DifficultyTest {
protected:
  // Releases the screen before the base fixture takes down the state it was opened with.
  void TearDown() override {
    options = Ref<DisplayGameOptions>();
    DifficultyTest::TearDown();
  }
  // Each call opens a new screen on the current globals, so tests set those first. The Ref owns
  // it, and the next call releases the one before, after which its reference must not be used.
  DisplayGameOptions &Options() {
    options = new DisplayGameOptions(nullptr, true);
    return *options;
  }

  Ref<DisplayGameOptions> options;
};

TEST_F(GameOptionsTest, TheListsAndSlidersShowTheCurrentValues) {
  GShowTitles = false;
  Glob().config.bloodLevel = 2;
  Glob().config.headBob = 0.7f;
  GLanguage = "german";
  DisplayGameOptions &display = Options();
  // Row 0 is on and row 1 is off, so titles switched off select row 1 while the radio, still on,
  // selects row 0.
  const std::vector<std::string> switches = {"STR_ENABLED", "STR_DISABLED"};
  EXPECT_EQ(Rows(display, 102), switches);
  EXPECT_EQ(Rows(display, 103), switches);
  EXPECT_EQ(List(display, 102)->GetValue(1), 1);
  EXPECT_EQ(List(display, 102)->GetCurSel(), 1) << "subtitles off";
  EXPECT_EQ(List(display, 103)->GetCurSel(), 0);
  EXPECT_EQ(Rows(display, 119),
            (std::vector<std::string>{"STR_DISP_OPT_DISABLED", "STR_TERRAIN_25", "STR_TERRAIN_6_25"}));
  // The row is the blood level itself, so level 2 selects the third of the three texts.
  EXPECT_EQ(List(display, 119)->GetCurSel(), 2);
  EXPECT_EQ(Rows(display, 135), (std::vector<std::string>{"English", "Deutsch"}));
  // A row shows the language's own name but carries the name used in the configuration as its
  // data, and GLanguage "german" is matched against that.
  EXPECT_EQ(Str(List(display, 135)->GetData(1)), "German");
  EXPECT_EQ(List(display, 135)->GetCurSel(), 1) << "the language is found without case";

  struct Case {
    int idc;
    // The step of a line is larger than that of a page on both sliders, 0.04 against 0.004 for the
    // first, so the two must not be swapped here.
    float maximum, line, page, position;
  } sliders[] = {{109, 0.4f, 0.04f, 0.004f, 0.2f}, {138, 2.0f, 0.2f, 0.05f, 0.7f}};
  for (const Case &c : sliders) {
    SCOPED_TRACE(c.idc);
    CSliderContainer *slider = Slider(display, c.idc);
    ASSERT_NE(slider, nullptr);
    EXPECT_FLOAT_EQ(slider->GetMinimum(), 0);
    EXPECT_FLOAT_EQ(slider->GetMaximum(), c.maximum);
    EXPECT_FLOAT_EQ(slider->GetLineStep(), c.line);
    EXPECT_FLOAT_EQ(slider->GetPageStep(), c.page);
    EXPECT_FLOAT_EQ(slider->GetStepGrid(), 0);
    EXPECT_FLOAT_EQ(slider->GetThumbPos(), c.position);
  }

  GLanguage = "Klingon";
  EXPECT_EQ(List(Options(), 135)->GetCurSel(), 0) << "an unknown language selects the first row";
}

TEST_F(GameOptionsTest, ChangesApplyAtOnceAndCancelRestoresThem) {
  Glob().config.bloodLevel = 1;
  Glob().config.headBob = 1;
  DisplayGameOptions &display = Options();
  List(display, 102)->SetCurSel(1, true);
  List(display, 103)->SetCurSel(1, true);
  List(display, 119)->SetCurSel(0, true);
  display.OnSliderPosChanged(display.GetCtrl(109), 0.35f);
  display.OnSliderPosChanged(display.GetCtrl(138), 1.5f);
  EXPECT_FALSE(GShowTitles);
  EXPECT_FALSE(GShowRadio);
  EXPECT_EQ(Glob().config.bloodLevel, 0);
  EXPECT_FLOAT_EQ(GGameOptionsFactor, 0.35f);
  EXPECT_FLOAT_EQ(Glob().config.headBob, 1.5f);
  // -1 is what a list without a selection reports. The handler is called directly, and the level
  // chosen before must stay.
  display.OnLBSelChanged(display.GetCtrl(119), -1);
  EXPECT_EQ(Glob().config.bloodLevel, 0) << "no row changes nothing";

  // Everything above was applied live, so Cancel has to write back the values the screen found at
  // opening, such as the blood level of 1 and the head bob of 1.
  display.OnButtonClicked(2);
  EXPECT_EQ(display.GetExitCode(), 2);
  EXPECT_TRUE(GShowTitles);
  EXPECT_TRUE(GShowRadio);
  EXPECT_EQ(Glob().config.bloodLevel, 1);
  EXPECT_FLOAT_EQ(GGameOptionsFactor, 0.2f);
  EXPECT_FLOAT_EQ(Glob().config.headBob, 1.0f);
}

TEST_F(GameOptionsTest, OkWithAnotherLanguageWritesTheUserConfigurationAndAsksForARestart) {
  Profile("keep=5;\n");
  Write("Quillomere.cfg", "language=\"English\";\nwindowed=1;\n");
  // Choosing row 1 goes from English to German and needs a restart. Row 0 with "english" is the
  // same language in another case, so nothing is written and no box opens.
  struct Case {
    const char *language; // the current one
    int row;
    bool restart;
  } cases[] = {{"English", 1, true}, {"english", 0, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.language);
    GLanguage = c.language;
    // Both records are emptied in each pass, so the counts below belong to one OK only.
    savedDifficulties.clear();
    savedGameConfigs.clear();
    DisplayGameOptions &display = Options();
    List(display, 135)->SetCurSel(c.row, true);
    display.OnButtonClicked(1);
    EXPECT_EQ(display.GetExitCode(), 1);
    // The difficulties are saved with every OK, whether or not the language changed, and foreign
    // keys of the profile survive.
    EXPECT_EQ(savedDifficulties.size(), 1u) << "the profile's difficulties";
    EXPECT_NE(ProfileText().find("keep=5"), std::string::npos) << ProfileText();
    if (c.restart) {
      EXPECT_EQ(savedGameConfigs, std::vector<std::string>{"German with the file's keys"});
      ASSERT_NE(display.GetMsgBox(), nullptr);
      EXPECT_EQ(display.GetMsgBox()->GetIDD(), OptionsRestartIDD);
      EXPECT_EQ(Str(display.GetMsgBox()->text), "STR_MSG_RESTART_NEEDED");
      EXPECT_EQ(display.GetMsgBox()->flags, 1) << "OK only";
    } else {
      EXPECT_TRUE(savedGameConfigs.empty());
      EXPECT_EQ(display.GetMsgBox(), nullptr);
    }
  }
  EXPECT_EQ(GLanguage, RString("english")) << "the language itself changes only with a restart";
}

TEST_F(GameOptionsTest, AnUnsupportedBloodLevelIsReportedAndShownAsTheFirst) {
  EXPECT_EQ(Str(GetBloodLevelText(1)), "STR_TERRAIN_25");
  // Drops whatever was logged before, so the report found below comes from the unsupported level.
  lines.lines.clear();
  // The levels run from 0 to 2; 5 lies outside and gets the text of level 0.
  EXPECT_EQ(Str(GetBloodLevelText(5)), "STR_DISP_OPT_DISABLED");
  EXPECT_TRUE(lines.Has("Unsupported blood level")) << testing::PrintToString(lines.lines);
}

TEST_F(GameOptionsTest, TheDifficultyChoiceLeadsToTheLevelsDetails) {
  Profile("keep=5;\n");
  DisplayGameOptions &display = Options();
  display.OnButtonClicked(304);
  auto *choice = dynamic_cast<DisplaySelectDifficulty *>(display.GetChild());
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(Str(choice->GetResourceName()), "RscDisplayDifficultySelect");
  EXPECT_EQ(choice->GetIDD(), DisplayGameOptions::IDDDifficultySelect);
  // Nothing has been chosen yet, which the choice reports as -1.
  EXPECT_EQ(choice->GetValue(), -1);
  EXPECT_TRUE(choice->GetEnableSimulation());

  // Closing with 2 changes nothing.
  List(*choice, 101)->SetCurSel(2, false);
  display.OnChildDestroyed(DisplayGameOptions::IDDDifficultySelect, 2);
  EXPECT_EQ(display.GetChild(), nullptr);
  EXPECT_EQ(Glob().config.difficulty, 0);

  display.OnButtonClicked(304);
  // The first choice is gone by now, so the pointer has to be fetched again before use.
  choice = dynamic_cast<DisplaySelectDifficulty *>(display.GetChild());
  ASSERT_NE(choice, nullptr);
  List(*choice, 101)->SetCurSel(2, false);
  // Closing with 1 takes row 2 as the difficulty, saves it in the profile by its name and not its
  // number, and opens the details of that level as the next child.
  display.OnChildDestroyed(DisplayGameOptions::IDDDifficultySelect, 1);
  EXPECT_EQ(Glob().config.difficulty, 2);
  EXPECT_NE(ProfileText().find("difficulty=\"Expert\""), std::string::npos) << ProfileText();
  EXPECT_NE(ProfileText().find("keep=5"), std::string::npos) << ProfileText();
  auto *details = dynamic_cast<DisplayDifficulty *>(display.GetChild());
  ASSERT_NE(details, nullptr);
  EXPECT_EQ(details->GetLevel(), 2);
}

} // namespace gameoptionstest
