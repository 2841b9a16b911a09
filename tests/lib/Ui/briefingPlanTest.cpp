// The briefing document's plan: the section chosen for a unit, the plan
// built from the "Plan" section and the objective sections for a side, the
// objective statuses and their lines, and the fields the loader makes.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "lib/Ui/briefing.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "tests/lib/Commands/controlErrorLines.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace briefingplantest {

// Eight sections, with a base page, one for a side and one for a named unit, and objectives in the
// plain, hidden and side forms. One objective name is in lower case, so finding it proves that the
// names are matched without regard to case.
const char *const GPlanPage = "<a name=\"Main\"></a>\nmain\n"
                              "<a name=\"Main.West\"></a>\nwest notes\n"
                              "<a name=\"Main.Jake\"></a>\njake notes\n"
                              "<a name=\"Plan\"></a>\nplan text\n"
                              "<a name=\"OBJ_1\"></a>\nfirst\n"
                              "<a name=\"OBJ_EAST_HIDDEN_2\"></a>\nsecond\n"
                              "<a name=\"obj_west_3\"></a>\nthird\n"
                              "<a name=\"Group\"></a>\ngroup\n";

// Each test starts from the same loaded page. A test that needs another page loads it over this
// one, which also drops any plan section built before.
class BriefingPlanTest : public uitest::UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    // Each status has its own picture name, so the words of a plan show which status was chosen
    // for an objective.
    Config("class RscObjectives { active = \"pic_active\"; done = \"pic_done\"; failed = \"pic_failed\"; };\n");
    document.SetClassFontHeight(CHTML::P, 0.025f);
    document.LoadFromText(GPlanPage, strlen(GPlanPage));
  }
  // The section is looked up on each call, so no test keeps an index across a rebuild or a reload.
  // The plan must have been built before its fields are read.
  int Plan() const { return document.FindSection("__PLAN"); }
  // The texts and picture names of the plan, in order; a break is "|".
  std::vector<std::string> PlanWords() const {
    // A picture field keeps its picture's name in the text, which is why texts and pictures can
    // share one list. A field with a null text becomes an empty word, as std::string cannot be
    // made from a null pointer.
    std::vector<std::string> words;
    for (const CHTML::Field &field : document.GetFields(Plan()))
      words.push_back(field.kind == CHTML::FieldBreak ? "|" : field.text.Data() ? field.text.Data() : "");
    return words;
  }

  CHTML document{56};
};

TEST_F(BriefingPlanTest, SectionForTheUnitItsLeaderItsSideOrTheBase) {
  // A candidate without a section is passed over. For side 0, unit Other and leader Jake there is
  // no Main.Other, so the leader's Main.Jake is taken; with no names and no Main.East the search
  // ends at Main.
  struct Case {
    int32_t side;
    const char *unit, *leader, *expected;
  } cases[] = {
      {1, "", "", "west notes"},     // a WEST unit without a variable name
      {0, "", "", "main"},           // an EAST unit: no Main.East
      {0, "Jake", "", "jake notes"}, // the unit named Jake
      {0, "Other", "Jake", "jake notes"},
      {4, "", "", "main"},           // no unit: no side
  };
  for (const Case &c : cases) {
    const int section = FindBriefingSection(document, "Main", c.side, RString(c.unit), RString(c.leader));
    ASSERT_GE(section, 0) << c.unit;
    EXPECT_STREQ(document.GetSectionText(section).Data(), c.expected) << c.side << " " << c.unit;
  }
  CHTML empty(56);
  // Not even the base section exists here. A caller has to check for -1 before it uses the result
  // as an index.
  EXPECT_EQ(FindBriefingSection(empty, "Main", 1, RString(), RString()), -1);
}

TEST_F(BriefingPlanTest, PlanHoldsThePlanAndTheObjectivesOfTheSide) {
  BuildPlanSection(document, 0, RString(), RString(), nullptr);
  // Without a unit the hidden objective of EAST adds nothing.
  EXPECT_EQ(PlanWords(), (std::vector<std::string>{"plan text", "|", "pic_active", "first"}));
  // Side 1 adds obj_west_3, which side 0 did not get, while OBJ_1 names no side and is in both
  // plans. Without variables the objectives shown count as active.
  BuildPlanSection(document, 1, RString(), RString(), nullptr);
  EXPECT_EQ(PlanWords(), (std::vector<std::string>{"plan text", "|", "pic_active", "first", "|", "pic_active", "third"}));

  GameDataNamespace variables(nullptr, RString("mission"), false);
  // A hidden objective appears only once its variable is set. OBJ_EAST_HIDDEN_2 reads obj_east_2,
  // without the hidden part of the name, and 1 selects the done picture.
  variables.VarSet("obj_east_2", GameValue(1.0f));
  BuildPlanSection(document, 0, RString(), RString(), &variables);
  EXPECT_EQ(PlanWords(), (std::vector<std::string>{"plan text", "|", "pic_active", "first", "|", "pic_done", "second"}))
      << "the hidden objective's status is read under the plain side name";
  // The page's eight sections and one plan make nine, even after three builds.
  EXPECT_EQ(document.GetSectionCount(), 9) << "one plan section, rebuilt in place";
}

TEST_F(BriefingPlanTest, HiddenSideFormIsNotTakenAsThePlainSideForm) {
  // OBJ_WEST_HIDDEN_1 also begins like the plain form OBJ_WEST_, with HIDDEN_1 left as its number,
  // so the hidden form has to be recognised before the plain one can claim it. The page has no
  // Plan section, and the plan therefore starts with a break.
  const char page[] = "<a name=\"OBJ_WEST_HIDDEN_1\"></a>\nw\n<a name=\"OBJ_HIDDEN_2\"></a>\nh\n";
  document.LoadFromText(page, strlen(page));
  GameDataNamespace variables(nullptr, RString("mission"), false);
  // Two different statuses show that each objective reads its own variable: obj_west_1 is 2 and
  // gives failed, obj_2 is 1 and gives done.
  variables.VarSet("obj_west_1", GameValue(2.0f));
  variables.VarSet("obj_2", GameValue(1.0f));
  BuildPlanSection(document, 1, RString(), RString(), &variables);
  EXPECT_EQ(PlanWords(), (std::vector<std::string>{"|", "pic_failed", "w", "|", "pic_done", "h"}));
  // For the other side the WEST objective drops out although its variable is still set; the one
  // without a side stays.
  BuildPlanSection(document, 0, RString(), RString(), &variables);
  EXPECT_EQ(PlanWords(), (std::vector<std::string>{"|", "pic_done", "h"}));
}

TEST_F(BriefingPlanTest, StatusVariablesRoundAndBadValuesCountAsActive) {
  // The value is rounded, not cut off: 1.6 becomes 2, failed. A 3 hides the objective altogether,
  // break included. Values that are not a number or do not fit an integer fall back to 0, active.
  struct Case {
    float value;
    std::vector<std::string> words;
  } cases[] = {
      {1.6f, {"|", "pic_failed", "first"}},
      {3.0f, {}},
      {std::numeric_limits<float>::quiet_NaN(), {"|", "pic_active", "first"}},
      {1e30f, {"|", "pic_active", "first"}},
      {-1e30f, {"|", "pic_active", "first"}},
  };
  const char page[] = "<a name=\"OBJ_1\"></a>\nfirst\n";
  for (const Case &c : cases) {
    document.LoadFromText(page, strlen(page));
    GameDataNamespace variables(nullptr, RString("mission"), false);
    variables.VarSet("obj_1", GameValue(c.value));
    // Catches the reported errors, because these fallbacks must be silent; only a whole number
    // that is no known status is reported, as the next test shows.
    controltest::ErrorLines errors;
    BuildPlanSection(document, 0, RString(), RString(), &variables);
    EXPECT_EQ(PlanWords(), c.words) << c.value;
    EXPECT_TRUE(errors.lines.empty()) << c.value;
  }
  EXPECT_EQ(ObjectiveStatusOf(2.4), 2);
  EXPECT_EQ(ObjectiveStatusOf(-0.4), 0);
  // One above INT32_MAX is 2147483648, which a double holds exactly but int32_t does not.
  // Converting it directly would be undefined, so the range has to be checked first.
  EXPECT_EQ(ObjectiveStatusOf(double(INT32_MAX) + 1.0), 0);
  EXPECT_EQ(ObjectiveStatusOf(-std::numeric_limits<double>::infinity()), 0);
}

TEST_F(BriefingPlanTest, UnknownStatusReportsAndShowsActive) {
  const int objective = document.FindSection("OBJ_1");
  // The line is written into an empty section of its own, so the field numbers below count from 0:
  // break, picture, text.
  const int target = document.AddSection();
  controltest::ErrorLines errors;
  AddObjectiveLine(7, document, objective, target);
  EXPECT_TRUE(errors.Has("Unknown objective type"));
  const std::vector<CHTML::Field> &fields = document.GetFields(target);
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0].kind, CHTML::FieldBreak);
  EXPECT_EQ(fields[1].kind, CHTML::FieldPicture);
  EXPECT_STREQ(fields[1].text.Data(), "pic_active");
  // The height follows the paragraph font set by the fixture: 480 times 0.025 gives 12.
  EXPECT_FLOAT_EQ(fields[1].height, 480.0f * 0.025f);
  EXPECT_TRUE(fields[1].alignedWithNext);
  EXPECT_FLOAT_EQ(fields[2].indent, 1.2f * fields[1].width) << "the objective's text is shifted past the picture";
  // The shift belongs to the objective's text alone. An indent left set in the document would move
  // whatever is added next.
  EXPECT_FLOAT_EQ(document.GetIndent(), 0.0f);
}

TEST_F(BriefingPlanTest, SecondPlanSectionsAreRemovedAndTheShownOneReported) {
  const char page[] = "<a name=\"__PLAN\"></a>\nold\n<a name=\"Plan\"></a>\nnew\n<a name=\"__plan\"></a>\nold two\n";
  document.LoadFromText(page, strlen(page));
  // False means that the section on show was not removed, and here none is shown. Of the three
  // sections one plan and the source section Plan remain.
  EXPECT_FALSE(BuildPlanSection(document, 0, RString(), RString(), nullptr));
  EXPECT_EQ(document.GetSectionCount(), 2);
  EXPECT_EQ(PlanWords(), (std::vector<std::string>{"new"}));

  document.LoadFromText(page, strlen(page));
  ASSERT_TRUE(document.SwitchSection("Plan"));
  // Both old plans answer to __PLAN, so a lookup by that name cannot choose the second one. The
  // extra name on index 2 lets the test show exactly the section that the build removes.
  document.AddName(2, RString("Shown"));
  ASSERT_TRUE(document.SwitchSection("Shown"));
  EXPECT_TRUE(BuildPlanSection(document, 0, RString(), RString(), nullptr)) << "a removed plan section was shown";
  // After the removal no section is current, and the true result is the caller's sign to show one
  // again.
  EXPECT_EQ(document.GetCurrentSection(), -1);
}

TEST_F(BriefingPlanTest, LoaderMakesTextLinkAndBreakFields) {
  // Five fields come out: the bold word gets a field of its own, the spaces at the ends of the
  // texts are kept, and only the text inside the anchor carries the link.
  const char page[] = "<a name=\"Notes\"></a>\nsee <a href=\"marker:M1\">the hill</a><br/>then <b>go</b>\n";
  document.LoadFromText(page, strlen(page));
  const std::vector<CHTML::Field> &fields = document.GetFields(document.FindSection("Notes"));
  ASSERT_EQ(fields.size(), 5u);
  EXPECT_STREQ(fields[0].text.Data(), "see ");
  EXPECT_STREQ(fields[1].text.Data(), "the hill");
  EXPECT_STREQ(fields[1].link.Data(), "marker:M1");
  EXPECT_EQ(fields[2].kind, CHTML::FieldBreak);
  EXPECT_STREQ(fields[3].text.Data(), "then ");
  EXPECT_EQ(fields[3].link.GetLength(), 0);
  EXPECT_STREQ(fields[4].text.Data(), "go");
}

TEST(BriefingLinkTest, LinkNumbersAreWholeDecimalIntegersInRange) {
  // The whole text must be the number: a leading space, a trailing letter or an empty text is
  // refused. 2147483647 still fits, 99999999999 does not and is refused rather than clipped. The
  // number is compared only where the reading succeeds.
  struct Case {
    const char *text;
    bool read;
    int32_t number;
  } cases[] = {
      {"2", true, 2},           {"-3", true, -3},   {"2147483647", true, INT32_MAX},
      {"99999999999", false, 0}, {"2x", false, 0}, {"", false, 0},
      {" 2", false, 0},         {"x", false, 0},
  };
  for (const Case &c : cases) {
    int32_t number = 0;
    EXPECT_EQ(BriefingLinkNumber(c.text, number), c.read) << c.text;
    if (c.read) EXPECT_EQ(number, c.number) << c.text;
  }
}

TEST(BriefingLinkTest, MarkerLinkCursorWalksBothWaysAndWraps) {
  EXPECT_TRUE(IsMarkerLink(RString("MARKER:m2")));
  EXPECT_FALSE(IsMarkerLink(RString("gear:2")));
  // [text, marker:M1, text, marker:M2]
  const std::vector<bool> links = {false, true, false, true};
  // The last two arguments are the direction and whether to step off the cursor first. From 3
  // forwards the search wraps to 0, a text, and stops at 1; from 1 backwards it passes 0 and wraps
  // to 3.
  EXPECT_EQ(NextMarkerLink(links, 2, true, true), 3);
  EXPECT_EQ(NextMarkerLink(links, 3, true, true), 1) << "past the end it wraps";
  EXPECT_EQ(NextMarkerLink(links, 1, false, true), 3) << "below the start it wraps";
  EXPECT_EQ(NextMarkerLink(links, -1, true, false), 1) << "without a step a cursor of none starts at 0";
  EXPECT_EQ(NextMarkerLink(links, 3, true, false), 3) << "without a step the cursor's own field counts";
  EXPECT_EQ(NextMarkerLink(std::vector<bool>{false, false}, 1, true, true), 1) << "no marker link: the cursor stays";
  // With nothing to find the cursor comes back unchanged, here 5 for an empty list, so the result
  // is not sure to be a valid index.
  EXPECT_EQ(NextMarkerLink(std::vector<bool>{}, 5, false, true), 5);
}


TEST_F(BriefingPlanTest, NextSectionFollowsTheCycleFromTheShownTab) {
  // The document of the page has "Group"; the plan and the notes are added
  // as the map display adds them.
  (void)BuildPlanSection(document, 1, RString(), RString(), nullptr);
  // The notes section now has two names, Main and __BRIEFING. The tab list spells the second in
  // lower case, so the lookups below depend on names being compared without case.
  document.AddName(document.FindSection("Main"), RString("__BRIEFING"));
  document.AddTabName(RString("__PLAN"));
  document.AddTabName(RString("__briefing"));
  struct Case {
    const char *shown, *next;
  };
  const Case cases[] = {
      {"__PLAN", "__BRIEFING"},
      {"Main", "Group"},  // the notes by their own first name: the tab name is found among the names
      {"Group", ""},      // no tab name
      {"Plan", ""},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(document.SwitchSection(c.shown)) << c.shown;
    // An empty string may hold a null pointer, and EXPECT_STREQ treats null and an empty text as
    // different, so null is turned into an empty text first.
    EXPECT_STREQ(NextBriefingSection(document).Data() ? NextBriefingSection(document).Data() : "", c.next) << c.shown;
  }
  ASSERT_TRUE(document.SwitchSection("Main"));
  // The name comes back as the section spells it, not as the tab list does.
  EXPECT_STREQ(document.GetCurrentTabName().Data(), "__BRIEFING");
  EXPECT_EQ(document.GetCurrentTabIndex(), 1);

  // With the plan the only entry of the cycle nothing comes next.
  CHTML alone(56);
  const int plan = alone.AddSection();
  alone.AddName(plan, RString("__PLAN"));
  alone.AddTabName(RString("__PLAN"));
  ASSERT_TRUE(alone.SwitchSection("__PLAN"));
  EXPECT_EQ(NextBriefingSection(alone).GetLength(), 0);
}

TEST_F(BriefingPlanTest, ShowingASectionPutsTheCursorOnItsFirstLink) {
  // Section A has three fields: the text, the link to B and the marker link, numbered 0 to 2. The
  // blank between the two anchors makes no field.
  const char page[] = "<a name=\"A\"></a>\nx <a href=\"#B\">b</a> <a href=\"marker:M1\">m</a>\n"
                      "<a name=\"B\"></a>\nplain\n";
  document.LoadFromText(page, strlen(page));
  ASSERT_TRUE(document.SwitchSection("A"));
  EXPECT_EQ(document.GetActiveLink(), 1);
  ASSERT_NE(document.GetActiveLinkField(), nullptr);
  EXPECT_STREQ(document.GetActiveLinkField()->Caption().Data(), "b");
  // Without a step the cursor's own field is tried first. Field 1 is a link but not a marker link,
  // so the search goes on to 2.
  SelectMarkerLink(document, true, false);
  EXPECT_EQ(document.GetActiveLink(), 2);
  document.SetActiveLink(0);
  ASSERT_TRUE(document.SwitchSection("A"));
  EXPECT_EQ(document.GetActiveLink(), 0) << "the section already shown stays as it is";
  ASSERT_TRUE(document.SwitchSection("B"));
  EXPECT_EQ(document.GetActiveLink(), -1);
  EXPECT_EQ(document.GetActiveLinkField(), nullptr);
  SelectMarkerLink(document, false, true);
  EXPECT_EQ(document.GetActiveLink(), -1) << "a section without marker links leaves the cursor";
}

TEST_F(BriefingPlanTest, StructuredTextBecomesTextsAndBreaks) {
  controltest::ErrorLines lines;
  const int section = document.AddSection();
  // Only the lower-case br is a break. BR is reported and dropped, but it still ends the text
  // before it, so b and c are separate fields and the total is four, not five.
  TextToHTML(document, section, "a<br/>b<BR/>c");
  const std::vector<CHTML::Field> &fields = document.GetFields(section);
  ASSERT_EQ(fields.size(), 4u);
  EXPECT_STREQ(fields[0].text.Data(), "a");
  EXPECT_EQ(fields[0].format, CHTML::FormatP);
  // A text given no size of its own carries -1, whereas a break made from the text has size 1.
  EXPECT_EQ(fields[0].size, -1.0f);
  EXPECT_EQ(fields[0].link.GetLength(), 0);
  EXPECT_EQ(fields[1].kind, CHTML::FieldBreak);
  EXPECT_EQ(fields[1].size, 1.0f);
  EXPECT_STREQ(fields[2].text.Data(), "b");
  EXPECT_STREQ(fields[3].text.Data(), "c") << "an unknown element is skipped";
  ASSERT_EQ(lines.lines.size(), 1u);
  EXPECT_EQ(lines.lines[0], "Unknown text element 'BR'");
}

TEST_F(BriefingPlanTest, SectionsAreLaidOutInRowsEndingAtBreaks) {
  document.SetClassFontHeight(CHTML::H1, 0.05f);
  const int section = document.AddSection();
  // The first row holds heights of 0.05 and 0.01 and takes 0.05. The break ends the row without
  // raising it, and no third row follows. In the second the picture's 0.08 beats the paragraph's
  // 0.025.
  document.AddText(section, RString("title"), CHTML::FormatH1, CHTML::AlignCenter);
  document.AddText(section, RString("small"), RString(), 0.01f);
  document.AddBreak(section, 2.0f);
  (void)document.AddPicture(section, RString("pic"), 0.1f, 0.08f);
  document.AddText(section, RString("text"));
  // The row heights are read only after this call, which works them out from the fields added so
  // far.
  document.FormatSection(section);
  const std::vector<float> &rows = document.GetRowHeights(section);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_FLOAT_EQ(rows[0], 0.05f) << "the tallest field of the row";
  EXPECT_FLOAT_EQ(rows[1], 0.08f);
  EXPECT_EQ(document.GetFields(section)[0].align, CHTML::AlignCenter);
}

} // namespace briefingplantest
