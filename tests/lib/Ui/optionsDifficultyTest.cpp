// The difficulty displays: the skill combos, sliders and labels, the
// option list's rows, keys, clicks and drawing, OK, Cancel and Default of
// the details, a level index past the records, and the level choice with
// its description.
#include "lib/Ui/optionsDifficulty.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lib/Ui/uiControls.hpp"
#include "tests/lib/Ui/optionsDifficultyFixture.hpp"

namespace difficultydisplaystest {

using difficultytest::Str;

class DifficultyDisplaysTest : public difficultytest::DifficultyTest {
protected:
  // The displays go first, while the engine, the config and the level records they were built on
  // are still in place.
  void TearDown() override {
    details = Ref<DisplayDifficulty>();
    choice = Ref<DisplaySelectDifficulty>();
    DifficultyTest::TearDown();
  }
  // Each call replaces the display held in details and drops that reference to the old one, so
  // references taken from an earlier call must not be used afterwards.
  DisplayDifficulty &Details() {
    details = new DisplayDifficulty(nullptr, true);
    return *details;
  }
  // Needs a display opened by Details whose control 101 really is a C2DDifficulties, since the
  // cast result is used unchecked.
  C2DDifficulties &Options() { return *dynamic_cast<C2DDifficulties *>(details->GetCtrl(101)); }

  Ref<DisplayDifficulty> details;
  Ref<DisplaySelectDifficulty> choice;
};

TEST_F(DifficultyDisplaysTest, TheSkillCombosShowTheLevelOfTheSkill) {
  // A skill close to a preset selects its row: 0.605 is 0.005 from 0.6 and gives row 0, while 0.77
  // is 0.02 from 0.75 and already counts as custom, row 3.
  struct Case {
    float skill;
    int row;
    bool custom;
  } cases[] = {{0.605f, 0, false}, {0.755f, 1, false}, {0.85f, 2, false}, {0.77f, 3, true}, {0.3f, 3, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.skill);
    Level(0).skillEnemy = c.skill;
    // The friendly skill stays on a preset in each pass, so slider 110 must remain hidden however
    // the enemy skill changes.
    Level(0).skillFriendly = 0.6f;
    DisplayDifficulty &display = Details();
    EXPECT_EQ(Rows(display, 105), (std::vector<std::string>{"STR_AILEVEL_NOVICE", "STR_AILEVEL_NORMAL",
                                                            "STR_AILEVEL_EXPERT", "STR_AILEVEL_CUSTOM"}));
    EXPECT_EQ(List(display, 105)->GetCurSel(), c.row);
    EXPECT_EQ(List(display, 105)->GetValue(c.row), c.row);
    EXPECT_EQ(Visible(display, 109), c.custom);
    EXPECT_EQ(Visible(display, 115), c.custom);
    EXPECT_EQ(Visible(display, 113), c.custom) << "the enemy label follows slider 109 (111 is hidden)";
    EXPECT_FLOAT_EQ(Level(0).skillEnemy, c.skill) << "showing a skill leaves it as it is";
    if (c.custom) {
      EXPECT_FLOAT_EQ(Slider(display, 109)->GetThumbPos(), c.skill);
      char text[16];
      std::snprintf(text, sizeof text, "%.2f", double(c.skill));
      EXPECT_EQ(Text(display, 115), text);
    }
    EXPECT_EQ(List(display, 106)->GetCurSel(), 0);
    EXPECT_FALSE(Visible(display, 110));
  }
  // The slider of the last pass is hidden, yet its range and steps are already set.
  CSliderContainer *slider = Slider(*details, 110);
  EXPECT_FLOAT_EQ(slider->GetMinimum(), 0);
  EXPECT_FLOAT_EQ(slider->GetMaximum(), 1);
  EXPECT_FLOAT_EQ(slider->GetLineStep(), 0.02f);
  EXPECT_FLOAT_EQ(slider->GetPageStep(), 0.1f);
  EXPECT_FLOAT_EQ(slider->GetStepGrid(), 0);
}

TEST_F(DifficultyDisplaysTest, CombosAndSlidersChangeTheSkillsAtOnce) {
  // Both skills start off the presets, so both sliders are shown before the first selection.
  Level(0).skillEnemy = 0.77f;
  Level(0).skillFriendly = 0.77f;
  DisplayDifficulty &display = Details();
  ASSERT_TRUE(Visible(display, 109));
  // The selection alone changes the skill, with no OK in between. The derived skill has to follow
  // it, and the slider with its two labels disappears.
  List(display, 105)->SetCurSel(1, true);
  EXPECT_FLOAT_EQ(Level(0).skillEnemy, 0.75f);
  EXPECT_FLOAT_EQ(Level(0).derivedSkillEnemy, 0.75f);
  EXPECT_FALSE(Visible(display, 109));
  EXPECT_FALSE(Visible(display, 115));
  EXPECT_FALSE(Visible(display, 113));
  // The custom row has no value of its own: it shows the slider at the present skill, here 0.75,
  // although that equals a preset.
  List(display, 105)->SetCurSel(3, true);
  EXPECT_FLOAT_EQ(Level(0).skillEnemy, 0.75f) << "custom keeps the skill";
  EXPECT_TRUE(Visible(display, 109));
  EXPECT_FLOAT_EQ(Slider(display, 109)->GetThumbPos(), 0.75f);
  EXPECT_TRUE(Visible(display, 113));

  // The handler is called directly with the new position, and the label takes it with two
  // decimals.
  display.OnSliderPosChanged(display.GetCtrl(109), 0.42f);
  EXPECT_FLOAT_EQ(Level(0).skillEnemy, 0.42f);
  EXPECT_FLOAT_EQ(Level(0).derivedSkillEnemy, 0.42f);
  EXPECT_EQ(Text(display, 115), "0.42");
  display.OnSliderPosChanged(display.GetCtrl(110), 0.31f);
  EXPECT_FLOAT_EQ(Level(0).skillFriendly, 0.31f);
  EXPECT_EQ(Text(display, 116), "0.31");
  List(display, 106)->SetCurSel(2, true);
  EXPECT_FLOAT_EQ(Level(0).skillFriendly, 0.85f);
  EXPECT_FALSE(Visible(display, 114));
  EXPECT_FLOAT_EQ(Level(0).skillEnemy, 0.42f) << "the other skill stays";

  // Cancel restores both skills and drops the toggles.
  Options().SetCurSel(0, false);
  // Key 57 switches Armor on in the list only. Skills are written to the level at once and so must
  // be put back by Cancel, whereas this toggle never reached the level.
  Options().OnKeyDown(57);
  display.OnButtonClicked(2);
  EXPECT_EQ(display.GetExitCode(), 2);
  EXPECT_FLOAT_EQ(Level(0).skillEnemy, 0.77f);
  EXPECT_FLOAT_EQ(Level(0).derivedSkillEnemy, 0.77f);
  EXPECT_FLOAT_EQ(Level(0).skillFriendly, 0.77f);
  EXPECT_FLOAT_EQ(Level(0).derivedSkillFriendly, 0.77f);
  EXPECT_FALSE(Level(0).options[DTArmor]);
  EXPECT_TRUE(savedDifficulties.empty());
}

TEST_F(DifficultyDisplaysTest, TheOptionListToggleOnlyEditableRows) {
  Level(0).options[DTFriendlyTag] = true;
  // Row numbers and option indices are the same, so this locks row 2.
  Level(0).editable[DTEnemyTag] = false;
  DisplayDifficulty &display = Details();
  C2DDifficulties &list = Options();
  ASSERT_EQ(list.GetSize(), DifficultyOptionCount);
  EXPECT_EQ(Str(list.GetText(0)), "STR_DIFF_ARMOR");
  EXPECT_EQ(Str(list.GetText(1)), "STR_DIFF_FRIENDLY_TAG");
  EXPECT_EQ(Str(list.GetText(20)), "STR_DIFF_VON_ID");
  EXPECT_EQ(list.GetCurSel(), 0);
  EXPECT_TRUE(list.IsOn(DTFriendlyTag));
  EXPECT_EQ(display.GetOptions(), &list);

  struct Case {
    // The cases build on each other: row 0 goes on, off and on again through the first three keys.
    // In the last case the locked row 2 still consumes the key but stays off.
    int key, row;
    bool consumed, on;
  } cases[] = {{57, 0, true, true}, {203, 0, true, false}, {205, 0, true, true}, {205, 2, true, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    list.SetCurSel(c.row, false);
    const bool consumed = list.OnKeyDown(c.key);
    EXPECT_EQ(consumed, c.consumed);
    EXPECT_EQ(list.IsOn(c.row), c.on);
  }
  // Key 200 isn't a toggle key, so the selection moves from row 3 to row 2 and neither row changes
  // state.
  list.SetCurSel(3, false);
  list.OnKeyDown(200);
  EXPECT_EQ(list.GetCurSel(), 2) << "other keys go to the list";
  EXPECT_FALSE(list.IsOn(3));
  EXPECT_FALSE(list.IsOn(2));

  // A click toggles the row under the point; below the rows nothing.
  const float x = 0.2f, rowHeight = list.GetRowHeight() * list.GetScale();
  // With row 0 at the top and the list starting at 0.1, an offset of 1.5 row heights hits the
  // middle of row 1 and 2.5 the middle of row 2.
  list.SetTopRow(0);
  list.OnLButtonDown(x, 0.1f + 1.5f * rowHeight);
  EXPECT_FALSE(list.IsOn(DTFriendlyTag));
  list.OnLButtonDown(x, 0.1f + 2.5f * rowHeight);
  EXPECT_FALSE(list.IsOn(DTEnemyTag)) << "not editable";
  // The list covers 0.1 to 0.4 down the screen, so 0.05 lies above it and 0.45 below it.
  list.OnLButtonDown(x, 0.05f);
  list.OnLButtonDown(x, 0.45f);
  // Starts at row 3 because row 0 is still on from the keys, and rows 1 and 2 were checked after
  // their clicks.
  for (int row = 3; row < DifficultyOptionCount; ++row) EXPECT_FALSE(list.IsOn(row)) << row;
  EXPECT_FALSE(Level(0).options[DTArmor]) << "the level changes only on OK";
}

TEST_F(DifficultyDisplaysTest, RowsDrawTheirStateBesideTheText) {
  // Row 0 is on and editable, row 1 off and locked. Each state text therefore occurs once, and
  // TextOf can tell the rows apart.
  Level(0).options[DTArmor] = true;
  Level(0).editable[DTFriendlyTag] = false;
  Details();
  C2DDifficulties &list = Options();
  uitest::RecordingViewport viewport;
  const float width = list.GetPosition().w;
  list.DrawItem(&viewport, 1, 0, false, 0.1f, Control::Rect{0.1f, 0.1f, width, 0.3f});
  list.DrawItem(&viewport, 1, 1, false, 0.15f, Control::Rect{0.1f, 0.1f, width, 0.3f});
  const auto *text = viewport.TextOf("STR_DIFF_ARMOR");
  const auto *enabled = viewport.TextOf("STR_ENABLED");
  const auto *disabled = viewport.TextOf("STR_DISABLED");
  ASSERT_NE(text, nullptr);
  ASSERT_NE(enabled, nullptr);
  ASSERT_NE(disabled, nullptr);
  // For a width of 0.5 the text gets 0.3 less 0.008, that is 0.292. The state's column starts at
  // 0.1 + 0.3 = 0.4 and is 0.1 wide.
  EXPECT_NEAR(text->clip.w, 0.6f * width - 0.008f, 1e-5) << "the text keeps to its 60 %";
  EXPECT_NEAR(enabled->clip.x, 0.1f + 0.6f * width, 1e-5);
  EXPECT_NEAR(enabled->clip.w, 0.2f * width, 1e-5);
  EXPECT_GE(enabled->from.x, enabled->clip.x);
  EXPECT_EQ(enabled->c0, PackedColor(0xFFFFFFFFu)) << "an editable row's state in the text colour";
  EXPECT_EQ(disabled->c0, PackedColor(0xFFFF0000u)) << "a fixed row's state in red";
}

TEST_F(DifficultyDisplaysTest, OkWritesTheOptionsAndHandsTheProfileOn) {
  // The entry keep belongs to no difficulty setting; it shows that OK leaves the rest of the
  // profile alone.
  Profile("name=\"alpha\";\nkeep=5;\n");
  DisplayDifficulty &display = Details();
  Options().SetCurSel(DTTracers, false);
  Options().OnKeyDown(57);
  display.OnButtonClicked(1);
  EXPECT_EQ(display.GetExitCode(), 1);
  EXPECT_TRUE(Level(0).options[DTTracers]);
  EXPECT_FALSE(Level(0).options[DTArmor]);
  ASSERT_EQ(savedDifficulties.size(), 1u);
  EXPECT_NE(savedDifficulties[0].find("alpha.cfg"), std::string::npos) << savedDifficulties[0];
  EXPECT_NE(ProfileText().find("keep=5"), std::string::npos) << ProfileText();

  // Without a readable profile nothing is handed on and OK still closes.
  std::remove((user / "alpha.cfg").c_str());
  // Emptied so that the last check sees the second OK alone.
  savedDifficulties.clear();
  DisplayDifficulty &again = Details();
  again.OnButtonClicked(1);
  EXPECT_EQ(again.GetExitCode(), 1);
  EXPECT_TRUE(savedDifficulties.empty());
}

TEST_F(DifficultyDisplaysTest, DefaultReloadsTheLevelFromItsClass) {
  // Each preset differs from what a plain reload would leave: Tracers must be cleared by {0, 1},
  // Map must survive its empty array, and 0.9 must give way to 0.5.
  Level(0).options[DTTracers] = true;
  Level(0).options[DTMap] = true;
  Level(0).skillEnemy = 0.9f;
  DisplayDifficulty &display = Details();
  display.OnButtonClicked(104);
  // Default writes to the level straight away, unlike a toggle in the list, which waits for OK.
  EXPECT_TRUE(Level(0).options[DTArmor]);
  EXPECT_TRUE(Level(0).options[DTFriendlyTag]);
  EXPECT_FALSE(Level(0).options[DTTracers]);
  EXPECT_TRUE(Level(0).options[DTMap]) << "an empty array keeps the value";
  EXPECT_TRUE(Options().IsOn(DTArmor)) << "the list shows the reloaded values";
  EXPECT_FLOAT_EQ(Level(0).skillFriendly, 0.6f);
  EXPECT_FLOAT_EQ(Level(0).skillEnemy, 0.5f);
  EXPECT_FLOAT_EQ(Level(0).derivedSkillEnemy, 0.5f);
  EXPECT_TRUE(Visible(display, 109)) << "0.5 is a custom skill";
  // The exit code is still -1, so Default leaves the display open.
  EXPECT_EQ(display.GetExitCode(), -1);

  // A class without the enemy skill keeps it.
  Glob().config.difficulty = 2;
  // The value 0.33 stands in no class, so finding it afterwards means the reload didn't touch it.
  Level(2).skillEnemy = 0.33f;
  DisplayDifficulty &expert = Details();
  expert.OnButtonClicked(104);
  EXPECT_FLOAT_EQ(Level(2).skillFriendly, 0.85f);
  EXPECT_FLOAT_EQ(Level(2).skillEnemy, 0.33f);
}

TEST_F(DifficultyDisplaysTest, ALevelPastTheRecordsEditsTheFirst) {
  // There are three records, so 7 lies past the end and -2 before the start; both fall back to
  // level 0.
  for (const int level : {7, -2}) {
    SCOPED_TRACE(level);
    Glob().config.difficulty = level;
    DisplayDifficulty &display = Details();
    EXPECT_EQ(display.GetLevel(), 0);
    Options().SetCurSel(DTHUD, false);
    Options().OnKeyDown(57);
    display.OnButtonClicked(1);
    EXPECT_TRUE(Level(0).options[DTHUD]);
    // Switched off again for the second pass, where key 57 would otherwise turn the option off and
    // fail the check.
    Level(0).options[DTHUD] = false;
  }
}

TEST_F(DifficultyDisplaysTest, AControl101OfAnotherTypeIsNotMade) {
  UseGlobal(std::string(cutscenetest::CutsceneConfig) + difficultytest::DifficultyClasses +
            difficultytest::Resource("RscDisplayDifficulty", 153, difficultytest::Ctrl(101, 0)));
  // Cadet's flags would clear Tracers and set Armor. Both options keep their values through
  // Default and OK, which shows that neither button touches the options without the list.
  Level(0).options[DTTracers] = true;
  DisplayDifficulty &display = Details();
  EXPECT_EQ(display.GetCtrl(101), nullptr);
  EXPECT_EQ(display.GetOptions(), nullptr);
  display.OnButtonClicked(104);
  display.OnButtonClicked(1);
  EXPECT_TRUE(Level(0).options[DTTracers]);
  EXPECT_FALSE(Level(0).options[DTArmor]);
  EXPECT_FLOAT_EQ(Level(0).skillEnemy, 0.5f) << "the skills are still reloaded";
}

TEST_F(DifficultyDisplaysTest, TheChoiceListsTheLevelsWithTheirDescription) {
  // The files must exist before the display opens, as it loads the description of the selected
  // level at once. Cadet has a general and an English page, Veteran just a general one and Expert
  // none.
  Write("diff/Cadet.html", "<p>cadet</p>");
  Write("diff/Cadet.English.html", "<p>cadet english</p>");
  Write("diff/Veteran.html", "<p>veteran</p>");
  Glob().config.difficulty = 1;
  choice = new DisplaySelectDifficulty(nullptr, 7, "RscDisplayDifficultySelect", false);
  EXPECT_EQ(choice->GetIDD(), 152);
  EXPECT_EQ(choice->GetValue(), 7);
  EXPECT_FALSE(choice->GetEnableSimulation());
  EXPECT_EQ(Rows(*choice, 101), (std::vector<std::string>{"Cadet", "Veteran", "Expert"}));
  EXPECT_EQ(List(*choice, 101)->GetCurSel(), 1);
  CHTML *description = GetHTMLContainer(choice->GetCtrl(102));
  ASSERT_NE(description, nullptr);
  EXPECT_FALSE(description->IsEnabled());
  EXPECT_EQ(Str(description->GetFileName()), "diff\\Veteran.html");

  // The display opens on row 1, so each case is a real change of row. Row 0 prefers the page of
  // the current language, row 2 clears the text, and row 1 shows that a page loads again after
  // that.
  struct Case {
    int row;
    const char *file; // empty: cleared
  } cases[] = {{0, "diff\\Cadet.English.html"}, {2, ""}, {1, "diff\\Veteran.html"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.row);
    List(*choice, 101)->SetCurSel(c.row, true);
    if (*c.file) EXPECT_EQ(Str(description->GetFileName()), c.file);
    else EXPECT_EQ(description->GetSectionCount(), 0);
    EXPECT_EQ(choice->GetSelectedLevel(), c.row);
  }
  // A double click on a row of the list closes the display with the same code as OK.
  choice->OnLBDblClick(101, 1);
  EXPECT_EQ(choice->GetExitCode(), 1);

  // Without a list the current level is the choice.
  UseGlobal(std::string(cutscenetest::CutsceneConfig) + "class RscDisplayDifficultySelect { idd = 152; };");
  Glob().config.difficulty = 2;
  // The new display replaces the one that description points into, so that pointer must not be
  // used from here on.
  choice = new DisplaySelectDifficulty(nullptr, -1, "RscDisplayDifficultySelect", true);
  EXPECT_EQ(choice->GetSelectedLevel(), 2);
}

} // namespace difficultydisplaystest
