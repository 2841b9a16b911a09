// The text, font, colour, list, list picture, list row, button, slider and
// child-display commands, evaluated as script text on a user dialog built
// from its resource class.
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>
#include <vector>

#include "Es/Platform/paths.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Commands/gameCommandTables.hpp"
#include "lib/Commands/gameDialogCommands.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Ui/singleMission.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/listBoxCommands.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Ui/listBox.hpp"
#include "lib/Ui/listNBox.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/sliders.hpp"
#include "lib/Ui/staticControls.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Commands/controlErrorLines.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Engine/pixelTexture.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"
#include "tests/support/tempDir.hpp"

namespace displaycontrolcommandstest {

using controltest::ErrorLines;

// Loads a font only for the one real font name "CfgFonts" maps to.
class FontEngine : public uitest::UiEngine {
public:
  // Logs the asked name before deciding, so a refused load shows in the list too. A null string is
  // logged as "", because building a std::string from a null pointer is undefined. Repeated loads
  // of "tahoma_bold" hand out the same Font object, which lets the tests compare pointers.
  Ref<Font> LoadFont(const RString &name, int32_t) override {
    loads.push_back(name.Data() ? name.Data() : "");
    if (loads.back() != "tahoma_bold") return Ref<Font>();
    if (!font) font = new Font();
    return font;
  }
  // Stays null until the first load of "tahoma_bold" succeeds.
  Ref<Font> font;
  // Names in the order they were asked for, as the engine received them.
  std::vector<std::string> loads;
};

// Idc 5 occurs twice, in the controls and in the background, so that a lookup shows which group is
// searched first. List 106 has a style that list 111 lacks; the tests rely on it for multi against
// single selection. The multi-column lists differ in width: three columns in 109, two in 112, four
// in 113 and none in 114.
constexpr const char *DisplayControlConfig = R"(
class CfgFonts { class English { TahomaB = "tahoma_bold"; }; };
class RscTestDialog {
  idd = 46;
  class controls {
    class Static { idc = 101; type = 0; text = "s"; };
    class Button { idc = 102; type = 1; action = "hint 'a'"; };
    class Edit { idc = 103; type = 2; };
    class Slider { idc = 104; type = 3; };
    class Combo { idc = 105; type = 4; };
    class List { idc = 106; type = 5; style = 0x20; colorText[] = {1, 1, 1, 1}; colorSelect[] = {1, 0, 0, 1}; };
    class Html { idc = 107; type = 9; };
    class Structured { idc = 108; type = 13; };
    class Table { idc = 109; type = 102; colorText[] = {1, 1, 1, 1}; colorSelect[] = {1, 1, 1, 1};
                  columns[] = {0, 0.3, 0.6}; };
    class Shortcut { idc = 110; type = 16; };
    class Plain { idc = 111; type = 5; };
    class Five { idc = 5; type = 0; text = "front"; };
    class Pair { idc = 112; type = 102; columns[] = {0, 0.5}; };
    class Wide { idc = 113; type = 102; columns[] = {0, 0.25, 0.5, 0.75}; };
    class NoColumns { idc = 114; type = 102; columns[] = {}; };
  };
  class controlsBackground { class Back { idc = 5; type = 0; text = "back"; }; };
};
class RscChild { idd = 47; class controls { class Label { idc = 1; type = 0; }; }; };
class RscOtherChild { idd = 48; };
)";

// Builds the dialog inside a world of its own and lets script text reach it as the variable "d".
// The engine, world and language globals are swapped for the length of a test, so a subclass must
// call this SetUp before touching controls and this TearDown after its own cleanup.
class DisplayControlCommandsTest : public uitest::UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    // The globals are replaced before the dialog is built, so that whatever is created from here
    // on sees the fixture's engine and world.
    previousEngine = GEngine;
    GEngine = &fonts;
    previousWorld = GWorld;
    GWorld = &world;
    previousLanguage = GLanguage;
    // Matches the class "English" under CfgFonts, the one place where the configuration maps
    // "TahomaB" to a real font name.
    GLanguage = "English";
    Config(DisplayControlConfig);
    state = std::make_unique<GameState>();
    RegisterGameScriptCommandsWith(*state, GameScriptCommandTables());
    // No delete appears in the fixture: the dialog is handed to the world two lines on, and
    // TearDown has the world destroy it.
    dialog = new UserDisplay();
    dialog->LoadFromClass(*(Pars() >> "RscTestDialog"));
    // A fatal failure here leaves SetUp at once; googletest then skips the test body but still
    // runs TearDown.
    ASSERT_TRUE(world.SetUserDialog(dialog));
    // Stored in the namespace that Eval passes to the evaluator, which is how a statement can say
    // "d displayCtrl 101".
    world.GetMissionNamespace()->VarSet("d", GameValueExt(static_cast<Display *>(dialog)));
    // The casts give null when the class built a control of another type, which the assertion
    // below catches before the pointers are used.
    slider = dynamic_cast<CSlider *>(Ctrl(104));
    table = dynamic_cast<CListNBox *>(Ctrl(109));
    ASSERT_TRUE(slider && table);
    // Known start values for the range and speed getters. The third speed argument is the step
    // grid; at 0 the position is free to take values such as 7.
    slider->SetRange(0, 10);
    slider->SetSpeed(1, 5, 0);
    // Four rows of three columns make 12 records, numbered row by row from 0 to 11. The addressing
    // tests count on this size.
    for (int i = 0; i < 4; ++i) table->AddRow();
  }
  // Undoes SetUp backwards. The dialogs go while GWorld and GEngine still point at the fixture's
  // objects, and the globals are restored before those objects, being members, are destroyed with
  // the fixture.
  void TearDown() override {
    while (world.GetUserDialog()) world.DestroyUserDialog();
    world.Clear();
    state.reset();
    GLanguage = previousLanguage;
    GWorld = previousWorld;
    GEngine = previousEngine;
    UiTest::TearDown();
  }
  IControl *Ctrl(int32_t idc) const { return dialog->GetCtrl(idc); }
  // The error is cleared first, so GetError afterwards speaks of this text alone and not of a
  // statement that failed earlier in the test.
  GameValue Eval(const std::string &text) {
    state->SetError(EvalOK);
    return state->EvaluateMultiple(text.c_str(), nullptr, world.GetMissionNamespace());
  }
  // The marker for a wrong type keeps a test that expects "" from passing when the command
  // answered, say, a number. A string value without data counts as "".
  std::string Text(const std::string &text) {
    const GameValue value = Eval(text);
    if (value.GetType() != GameString) return "<not a string>";
    return value.GetString().Data() ? value.GetString().Data() : "";
  }
  // The numbers of an array result; {-999} for a result that is no array.
  std::vector<float> Numbers(const std::string &text) {
    // An empty array gives {}, which stays distinct from {-999}; several tests depend on telling a
    // real empty answer from an answer of another type.
    const GameValue value = Eval(text);
    if (value.GetType() != GameArray) return {-999};
    std::vector<float> result;
    for (int i = 0; i < value.GetArray().Size(); ++i) result.push_back(value.GetArray()[i].GetScalar());
    return result;
  }
  // The parentheses make the lookup one operand, so the result can stand to the left of a command
  // or to its right.
  static std::string Ctl(int idc) { return "(d displayCtrl " + std::to_string(idc) + ")"; }

  FontEngine fonts;
  // The values of the globals before SetUp, put back by TearDown.
  Engine *previousEngine = nullptr;
  World world;
  World *previousWorld = nullptr;
  RString previousLanguage;
  std::unique_ptr<GameState> state;
  // Not owned. This pointer and the two control pointers below are valid just as long as the world
  // keeps the dialog.
  UserDisplay *dialog = nullptr;
  CSlider *slider = nullptr;
  CListNBox *table = nullptr;
};

TEST_F(DisplayControlCommandsTest, TextsGoToTheTextHolders) {
  Eval(Ctl(101) + " ctrlSetText \"x\"");
  EXPECT_EQ(Text("ctrlText " + Ctl(101)), "x");
  EXPECT_EQ(Text("ctrlText controlNull"), "");
  {
    // The block ends this collector before the second one starts, so the line expected here cannot
    // count against the silence checked at the end of the test.
    ErrorLines checks;
    Eval(Ctl(104) + " ctrlSetText \"x\"");
    EXPECT_EQ(Text("ctrlText " + Ctl(104)), "");
    EXPECT_TRUE(checks.Has("Unexpected control type")) << "a slider holds no text";
  }
  Eval(Ctl(104) + " ctrlSetTooltip \"t\"");
  EXPECT_STREQ(Ctrl(104)->GetTooltip().Data(), "t") << "any control has a tooltip";

  // The variable t stays in the mission namespace after the statement. It is read back below to
  // compare nodes, and used again on the static text.
  Eval("t = parseText \"<t>a</t>\"; " + Ctl(108) + " ctrlSetStructuredText t");
  const auto *structured = dynamic_cast<CStructuredText *>(Ctrl(108));
  ASSERT_TRUE(structured && structured->GetNode());
  GameValue text;
  ASSERT_TRUE(world.GetMissionNamespace()->VarGet("t", text));
  EXPECT_EQ(structured->GetNode(), GetTextStructured(text).GetRef()) << "the node is shared with the value";
  ErrorLines checks;
  // The static text still holds the "x" from the first statement, so a structured text that got
  // through would show as a changed text.
  Eval(Ctl(101) + " ctrlSetStructuredText t");
  EXPECT_EQ(Text("ctrlText " + Ctl(101)), "x") << "a static text takes no structured text";
  EXPECT_TRUE(checks.lines.empty()) << "the structured-text control is asked for silently";
}

TEST_F(DisplayControlCommandsTest, FontsComeFromTheCacheThroughTheFontTable) {
  // The name takes two steps: CfgFonts turns "TahomaB" into "tahoma_bold" for the current
  // language, and the engine then loads that. Asking the engine for "TahomaB" itself would give no
  // font.
  Eval(Ctl(101) + " ctrlSetFont \"TahomaB\"");
  ASSERT_TRUE(fonts.font);
  EXPECT_EQ(dynamic_cast<CStatic *>(Ctrl(101))->GetFont(), fonts.font.GetRef());
  EXPECT_EQ(fonts.loads.back(), "tahoma_bold") << "the name goes through CfgFonts";
  // This name has no entry in CfgFonts, and the engine refuses names other than "tahoma_bold", so
  // the button ends up without a font.
  Eval(Ctl(102) + " ctrlSetFont \"NoFont\"");
  EXPECT_FALSE(dynamic_cast<CTextControl *>(Ctrl(102))->GetFont());

  const auto *html = dynamic_cast<CHTML *>(Ctrl(107));
  ASSERT_TRUE(html);
  const struct {
    const char *command;
    int format;
  } setters[] = {{"ctrlSetFontH1", CHTML::FormatH1}, {"ctrlSetFontP", CHTML::FormatP},
                 {"ctrlSetFontH6B", CHTML::FormatH6B}, {"ctrlSetFontPB", CHTML::FormatPB}};
  // The slot is checked to be empty before its command runs. From the second pass on, this also
  // shows that the earlier commands did not write into a neighbour's slot.
  for (const auto &setter : setters) {
    EXPECT_FALSE(html->GetFormatFont(setter.format)) << setter.command;
    Eval(Ctl(107) + " " + setter.command + " \"TahomaB\"");
    EXPECT_EQ(html->GetFormatFont(setter.format), fonts.font.GetRef()) << setter.command;
  }
  EXPECT_FALSE(html->GetFormatFont(CHTML::FormatH2)) << "only the named slots";
  ErrorLines checks;
  Eval(Ctl(101) + " ctrlSetFontH2 \"TahomaB\"");
  EXPECT_TRUE(checks.Has("Unexpected control type"));
}

TEST_F(DisplayControlCommandsTest, DisplayCtrlFindsByRoundedIdcBackgroundFirst) {
  // Rounding gives 102, while cutting off the fraction would give 101. Both controls exist, so the
  // wrong conversion would find the static text instead of failing.
  EXPECT_EQ(GetValueControl(Eval("d displayCtrl 101.6")), Ctrl(102));
  // An unknown idc and a null display both answer a value of the control type that holds nothing,
  // so a script can pass the result on to other control commands.
  for (const char *none : {"d displayCtrl 999", "displayNull displayCtrl 1"}) {
    const GameValue value = Eval(none);
    EXPECT_EQ(value.GetType(), GameControl) << none;
    EXPECT_FALSE(GetValueControl(value)) << none;
  }
  // Both groups have a control 5; the answer "back" shows that the background one wins over
  // "front".
  EXPECT_EQ(Text("ctrlText (d displayCtrl 5)"), "back");
}

TEST_F(DisplayControlCommandsTest, ListRows) {
  ErrorLines checks;
  // The answer is the index of the new row, and -1 on a control that is no list.
  EXPECT_EQ(Eval(Ctl(105) + " lbAdd \"a\"").GetScalar(), 0);
  EXPECT_EQ(Eval(Ctl(105) + " lbAdd \"b\"").GetScalar(), 1);
  EXPECT_TRUE(checks.lines.empty());
  EXPECT_EQ(Text(Ctl(105) + " lbText 1"), "b");
  EXPECT_EQ(Eval(Ctl(101) + " lbAdd \"a\"").GetScalar(), -1);
  EXPECT_TRUE(checks.Has("Unexpected control type"));

  for (const char *getter : {"lbText", "lbData", "lbPicture"})
    EXPECT_EQ(Text(Ctl(105) + " " + getter + " 7"), "") << getter;
  // A row outside the list reads as opaque black, whereas a control that is no list answers an
  // empty array. Numbers would give {-999} if the second were no array.
  EXPECT_EQ(Numbers(Ctl(105) + " lbColor 7"), (std::vector<float>{0, 0, 0, 1}));
  EXPECT_EQ(Numbers(Ctl(101) + " lbColor 0"), (std::vector<float>{}));
}

TEST_F(DisplayControlCommandsTest, SelectionOfMultiAndSingleLists) {
  auto *multi = dynamic_cast<CListBox *>(Ctrl(106));
  auto *single = dynamic_cast<CListBoxContainer *>(Ctrl(105));
  ASSERT_TRUE(multi && single);
  // The comma joins both calls into the loop's one statement, so the two lists get the same rows.
  for (const char *text : {"a", "b", "c"}) multi->AddString(RString(text)), single->AddString(RString(text));
  multi->SetItemSelected(0, true);
  multi->SetItemSelected(2, true);
  // A multi-selection list answers the flagged rows in ascending order. The combo below answers
  // its current row as a one-element array, or an empty array when it has none.
  EXPECT_EQ(Numbers("lbSelection " + Ctl(106)), (std::vector<float>{0, 2}));
  // Nothing selected yet (a combo clamps every index it is given to its items).
  EXPECT_EQ(Numbers("lbSelection " + Ctl(105)), (std::vector<float>{}));
  single->SetCurSel(0, false);
  EXPECT_EQ(Numbers("lbSelection " + Ctl(105)), (std::vector<float>{0}));
}

TEST_F(DisplayControlCommandsTest, MultiColumnColours) {
  // The packed colour holds alpha in the top byte, then red, green and blue, while script arrays
  // put alpha last. 0xFF00FF00 therefore reads back as {0, 1, 0, 1}.
  table->SetFtColor(1, 2, PackedColor(0xFF00FF00u));
  const std::vector<float> white{1, 1, 1, 1};
  EXPECT_EQ(Eval(Ctl(106) + " lnbColor [0, 0]").GetType(), GameScalar) << "a plain list answers the number 0";
  EXPECT_EQ(Numbers(Ctl(109) + " lnbColor [1, 2]"), (std::vector<float>{0, 1, 0, 1}));
  // Rows before the first and after the last read as opaque white, which is also the colorText of
  // this list.
  EXPECT_EQ(Numbers(Ctl(109) + " lnbColor [-1, 0]"), white);
  EXPECT_EQ(Numbers(Ctl(109) + " lnbColor [5, 0]"), white);
  // A malformed cell gives the number 0 and not a colour array, so the value is looked at
  // directly.
  const GameValue bad = Eval(Ctl(109) + " lnbColor [\"a\"]");
  EXPECT_EQ(bad.GetType(), GameScalar);
  EXPECT_EQ(bad.GetScalar(), 0);
}

TEST_F(DisplayControlCommandsTest, MultiColumnTextsAddressRecords) {
  // The record is row x columns + column. [1, 5] gives 1 x 3 + 5 = 8, and 8 divided by 3 is row 2,
  // column 2. [5, 0] gives 15, past the last record 11; [-1, 2] and [0, -1] both give -1.
  const struct {
    const char *operand;
    int row, column;  // -1: nothing is written
  } cases[] = {
      {"[[1, 5], \"z\"]", 2, 2},  // record 8: the column runs into the next row
      {"[[1], \"z\"]", 1, 0},     // the current column
      {"[[5, 0], \"z\"]", -1, 0}, // beyond the records
      {"[[-1, 2], \"z\"]", -1, 0},
      {"[[0, -1], \"z\"]", -1, 0},
      {"[[1, 0], 5]", -1, 0},     // not a text
      {"[[4000000, 3000], \"z\"]", -1, 0},
  };
  for (const char *command : {"lnbSetText", "lnbSetData"}) {
    for (const auto &c : cases) {
      // Every case starts from empty cells; a text left by the case before would be counted as
      // written.
      table->Clear();
      for (int i = 0; i < 4; ++i) table->AddRow();
      Eval(Ctl(109) + " " + command + " " + c.operand);
      // Selects the store to read. A command that wrote into the other one leaves this one empty
      // and fails the count below.
      const bool data = std::string(command) == "lnbSetData";
      int written = 0;
      for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column) {
          const RString cell = data ? table->GetData(row, column) : table->GetText(row, column);
          if (cell.IsEmpty()) continue;
          ++written;
          EXPECT_TRUE(row == c.row && column == c.column) << command << " " << c.operand << " wrote " << row << ","
                                                          << column;
        }
      // The check inside the loop says where a text landed, but passes when nothing was written at
      // all; the count covers that.
      EXPECT_EQ(written, c.row < 0 ? 0 : 1) << command << " " << c.operand;
    }
  }
}

TEST_F(DisplayControlCommandsTest, ButtonsAndSliders) {
  // The action comes from the class of button 102. The shortcut button 110 has none there and gets
  // its action by command.
  EXPECT_EQ(Text("buttonAction " + Ctl(102)), "hint 'a'");
  Eval(Ctl(110) + " buttonSetAction \"b\"");
  EXPECT_EQ(Text("buttonAction " + Ctl(110)), "b");
  ErrorLines checks;
  // A static text has no action: the setter does nothing and the getter answers "". This must stay
  // ahead of the slider queries, since the same collector later expects an error line from them.
  Eval(Ctl(101) + " buttonSetAction \"b\"");
  EXPECT_EQ(Text("buttonAction " + Ctl(101)), "");
  EXPECT_TRUE(checks.lines.empty()) << "the button commands are silent";

  EXPECT_EQ(Numbers("sliderRange " + Ctl(104)), (std::vector<float>{0, 10}));
  EXPECT_EQ(Numbers("sliderSpeed " + Ctl(104)), (std::vector<float>{1, 5}));
  // A control that is no slider answers {0, 0} and reports, unlike the button commands above.
  EXPECT_EQ(Numbers("sliderRange " + Ctl(101)), (std::vector<float>{0, 0}));
  EXPECT_TRUE(checks.Has("Unexpected control type"));
}

TEST_F(DisplayControlCommandsTest, RemoveAllEventHandlersKeepsTheNextId) {
  IControl *control = Ctrl(101);
  control->AddEventHandler("MouseEnter", RString("a"));
  control->AddEventHandler("MouseEnter", RString("b"));
  // An unknown event name removes nothing, and the lower-case name below still matches
  // "MouseEnter".
  Eval(Ctl(101) + " ctrlRemoveAllEventHandlers \"Nope\"");
  EXPECT_EQ(control->GetEventHandlers(CEMouseEnter).Size(), 2);
  Eval(Ctl(101) + " ctrlRemoveAllEventHandlers \"mouseenter\"");
  EXPECT_EQ(control->GetEventHandlers(CEMouseEnter).Size(), 0);
  // The two removed handlers used up the ids 0 and 1. The new one gets 2 although the list is
  // empty, so an id a script still holds from before does not come to name another handler.
  EXPECT_EQ(control->AddEventHandler("MouseEnter", RString("c")), 2);

  // Displays keep handlers of their own, with their own event names, apart from those of their
  // controls.
  dialog->AddEventHandler("KeyDown", RString("a"));
  Eval("d displayRemoveAllEventHandlers \"KeyDown\"");
  EXPECT_EQ(dialog->GetEventHandlers(DEKeyDown).Size(), 0);
}

TEST_F(DisplayControlCommandsTest, ChildDisplays) {
  Eval("d createDisplay \"RscOtherChild\"");
  Eval("d createDisplay \"RscChild\"");
  const auto *child = dynamic_cast<const Display *>(dialog->GetChild());
  ASSERT_TRUE(child);
  EXPECT_EQ(child->GetIDD(), 47) << "the later child replaces the earlier";
  EXPECT_TRUE(child->GetCtrl(1)) << "built from its class";
  // Neither an unknown class nor a null parent may disturb the existing child. The pointer
  // comparison shows it is still the same object, not one rebuilt from the same class.
  Eval("d createDisplay \"RscNope\"");
  Eval("displayNull createDisplay \"RscChild\"");
  EXPECT_EQ(dialog->GetChild(), child);

  // The mission display takes the place of the earlier child, so the pointer child must not be
  // used after this statement.
  const GameValue mission = Eval("d createMissionDisplay \"missions\"");
  const auto *single = dynamic_cast<DisplaySingleMission *>(GetValueDisplay(mission));
  ASSERT_TRUE(single);
  EXPECT_STREQ(single->GetRoot().Data(), "missions");
  EXPECT_EQ(dialog->GetChild(), single);

  // The names try the parent folder, a drive, a leading separator of either kind, and a path that
  // goes down one folder and up two. A refused name answers a null display and leaves the current
  // child in place.
  for (const char *refused : {"..\\x", "c:\\x", "\\x", "/x", "a\\..\\..\\x"}) {
    const GameValue none = Eval(std::string("d createMissionDisplay \"") + refused + "\"");
    EXPECT_EQ(none.GetType(), GameDisplay) << refused;
    EXPECT_FALSE(GetValueDisplay(none)) << refused;
    EXPECT_EQ(dialog->GetChild(), single) << refused;
  }
}

TEST_F(DisplayControlCommandsTest, HtmlLoadFindsTheMissionFileFirst) {
  testsupport::TempDir dir;
  // The same file name exists in the mission folder and in the game folder with different texts,
  // so the loaded text tells which was found first. The blank line splits the text into two
  // sections.
  dir.Write("mission/brief.html", "mission one\nline two\n\nsecond");
  dir.Write("brief.html", "game folder");
  dir.Write("x.html", "outside");
  // The current folder and the script folders belong to the whole process, so both are put back at
  // the end of the test, before dir is destroyed.
  const std::string previousFolder = Platform::CurrentFolder();
  ASSERT_TRUE(Platform::SetCurrentFolder(dir.Path().string()));
  ScriptFolders() = ScriptFolderSettings{RString("mission\\"), RString(), RString()};

  const auto *html = dynamic_cast<CHTML *>(Ctrl(107));
  Eval(Ctl(107) + " htmlLoad \"brief.html\"");
  // Fatal on purpose, because the lines below read sections 0 and 1.
  ASSERT_EQ(html->GetSectionCount(), 2);
  EXPECT_STREQ(html->GetSectionText(0).Data(), "mission one\nline two");
  EXPECT_STREQ(html->GetSectionText(1).Data(), "second");
  // Appending a second load would give four sections.
  Eval(Ctl(107) + " htmlLoad \"brief.html\"");
  EXPECT_EQ(html->GetSectionCount(), 2) << "the existing content is not kept";

  // Seen from the mission folder this names x.html, which does exist, so the refusal comes from
  // the path and not from a missing file. The file name of the last successful load stays.
  Eval(Ctl(107) + " htmlLoad \"..\\x.html\"");
  EXPECT_STREQ(html->GetFileName().Data(), "mission\\brief.html") << "a name leaving the folders loads nothing";
  ErrorLines checks;
  Eval(Ctl(101) + " htmlLoad \"brief.html\"");
  EXPECT_TRUE(checks.Has("Unexpected control type"));

  ScriptFolders() = ScriptFolderSettings();
  (void)Platform::SetCurrentFolder(previousFolder);
}

// ---- colours, list item setters, pictures and the slider range ----

// The dialog's lists filled: 105 (combo) and 106 (multi-selection) and 111
// (single selection) with three rows each; the slider at 7.
class ListSetterCommandsTest : public DisplayControlCommandsTest {
protected:
  void SetUp() override {
    DisplayControlCommandsTest::SetUp();
    combo = dynamic_cast<CListBoxContainer *>(Ctrl(105));
    multi = dynamic_cast<CListBox *>(Ctrl(106));
    single = dynamic_cast<CListBox *>(Ctrl(111));
    ASSERT_TRUE(combo && multi && single);
    // A braced list in a range-for needs elements of one type, hence the casts to the common base
    // class.
    for (CListBoxContainer *list : {combo, static_cast<CListBoxContainer *>(multi), static_cast<CListBoxContainer *>(single)})
      for (const char *text : {"a", "b", "c"}) list->AddString(RString(text));
    // Lies inside the start range of 0 to 10 and above the maximum of 5 that the range test sets
    // first, so clamping becomes visible.
    slider->SetThumbPos(7);
  }
  std::string ErrorText() const { return state->GetErrorText().Data() ? state->GetErrorText().Data() : ""; }
  static uint32_t Packed(PackedColor color) { return color.Value(); }
  // Statements on the control with the error each reports and a part of
  // its text.
  struct ErrorCase {
    // The script text that follows the control; ExpectErrors puts the control in front of it.
    const char *statement;
    int error;
    const char *text;
  };
  // The array is taken by reference so that its length is deduced. The error text is searched for
  // a part and not compared whole, which leaves the rest of the message free to vary.
  template <size_t N> void ExpectErrors(int idc, const ErrorCase (&cases)[N]) {
    for (const ErrorCase &c : cases) {
      Eval(Ctl(idc) + c.statement);
      EXPECT_EQ(state->GetError(), c.error) << c.statement;
      EXPECT_NE(ErrorText().find(c.text), std::string::npos) << c.statement << ": " << ErrorText();
    }
  }

  gamevaluetest::ArgumentMessages argumentMessages;
  CListBoxContainer *combo = nullptr;
  CListBox *multi = nullptr, *single = nullptr;
};

TEST_F(ListSetterCommandsTest, ControlColoursGoThroughTheControlsOwnOperations) {
  const PackedColor before = multi->GetColor();
  // Components are clamped to 0..1 before packing: 2 becomes FF, -1 becomes 00, 0.5 x 255 = 127.5
  // becomes 80, and alpha 1 becomes FF. Together that is 0xFFFF0080.
  Eval(Ctl(106) + " ctrlSetTextColor [2, -1, 0.5, 1]");
  EXPECT_EQ(Packed(multi->GetTextColor()), 0xFFFF0080u) << "127.5 rounds to the even 128";
  Eval(Ctl(106) + " ctrlSetBackgroundColor [0, 0, 1, 1]");
  EXPECT_EQ(multi->GetColor(), before) << "a list box has no background colour";
  EXPECT_EQ(Packed(multi->GetTextColor()), 0xFFFF0080u);
  // The foreground command writes the very colour that the background command had to leave alone,
  // so the unchanged value above was not simply out of reach.
  Eval(Ctl(106) + " ctrlSetForegroundColor [0, 0, 1, 1]");
  EXPECT_EQ(Packed(multi->GetColor()), 0xFF0000FFu);
  Eval(Ctl(106) + " ctrlSetActiveColor [0, 1, 0, 1]");
  EXPECT_EQ(Packed(multi->GetSelectColor()), 0xFF00FF00u);
  // With alpha 0 the top byte is 00 while red still fills its own byte, so a transparent colour
  // keeps its components.
  Eval(Ctl(101) + " ctrlSetBackgroundColor [1, 0, 0, 0]");
  EXPECT_EQ(Packed(dynamic_cast<CStatic *>(Ctrl(101))->GetBackgroundColor()), 0x00FF0000u);

  // Three different primary colours, so that a command writing into another tooltip colour would
  // be noticed.
  Eval(Ctl(102) + " ctrlSetTooltipColorText [1, 0, 0, 1]");
  Eval(Ctl(102) + " ctrlSetTooltipColorBox [0, 1, 0, 1]");
  Eval(Ctl(102) + " ctrlSetTooltipColorShade [0, 0, 1, 1]");
  EXPECT_EQ(Packed(Ctrl(102)->GetTooltipColorText()), 0xFFFF0000u);
  EXPECT_EQ(Packed(Ctrl(102)->GetTooltipColorBox()), 0xFF00FF00u);
  EXPECT_EQ(Packed(Ctrl(102)->GetTooltipColorShade()), 0xFF0000FFu);
}

TEST_F(ListSetterCommandsTest, ColourErrorsChangeNothing) {
  // A size error names the count found and then the count wanted: three components where four are
  // needed give "dim 3 4". The type error statement stands twice because one case can look for one
  // part of the message, here each of the two type names.
  const ErrorCase cases[] = {
      {" ctrlSetTextColor [1, 0, 0]", EvalDim, "dim 3 4"},
      {" ctrlSetTextColor [1, 0, \"x\", 1]", EvalType, "SCALAR"},
      {" ctrlSetTextColor [1, 0, \"x\", 1]", EvalType, "STRING"},
      {" ctrlSetTooltipColorBox [1]", EvalDim, "dim 1 4"},
  };
  ExpectErrors(106, cases);
  EXPECT_EQ(Packed(multi->GetTextColor()), 0xFFFFFFFFu) << "the class's colour stays";
  EXPECT_EQ(Packed(Ctrl(106)->GetTooltipColorBox()), 0x4DFFFFFFu);
  // The same short array would be a size error on a real control.
  Eval("controlNull ctrlSetTextColor [1]");
  EXPECT_EQ(state->GetError(), EvalOK) << "without a control the colour is not read";
}

TEST_F(ListSetterCommandsTest, ItemSetters) {
  ErrorLines checks;
  Eval(Ctl(106) + " lbSetData [1, \"d\"]");
  EXPECT_STREQ(multi->GetData(1).Data(), "d");
  // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. The values given to
  // lnbAddArray are truncated instead, so the two conversions cannot be swapped.
  Eval(Ctl(106) + " lbSetValue [1, 2.5]");
  EXPECT_EQ(multi->GetValue(1), 2);
  Eval(Ctl(106) + " lbSetValue [1, 3.5]");
  EXPECT_EQ(multi->GetValue(1), 4);
  Eval(Ctl(106) + " lbSetColor [1, [0, 1, 0, 1]]");
  EXPECT_EQ(Packed(multi->GetFtColor(1)), 0xFF00FF00u);
  EXPECT_EQ(Packed(multi->GetSelColor(1)), 0xFF00FF00u) << "the selected-text colour as well";
  Eval(Ctl(106) + " lbSetSelected [2, true]");
  EXPECT_TRUE(multi->IsItemSelected(2));
  Eval(Ctl(111) + " lbSetSelected [2, true]");
  EXPECT_FALSE(single->IsItemSelected(2)) << "only a multi-selection list keeps the flag";
  Eval(Ctl(106) + " lbSetData [9, \"d\"]");
  EXPECT_EQ(state->GetError(), EvalOK);
  EXPECT_TRUE(checks.lines.empty()) << "indices outside the list and single lists are silent";

  // A multi-column list counts its cells row by row: item 4 is row 1,
  // column 1 of three columns.
  Eval(Ctl(109) + " lbSetData [4, \"t\"]");
  EXPECT_STREQ(table->GetData(1, 1).Data(), "t");

  // A button has no items, so this one reports, while a bad index on a real list stays silent.
  Eval(Ctl(102) + " lbSetData [0, \"d\"]");
  EXPECT_TRUE(checks.Has("Unexpected control type"));
  const ErrorCase errors[] = {
      {" lbSetData [0]", EvalDim, "dim 1 2"},
      {" lbSetData [\"0\", \"d\"]", EvalType, "SCALAR"},
      {" lbSetValue [0, \"d\"]", EvalType, "SCALAR"},
      {" lbSetColor [0, 1]", EvalType, "ARRAY"},
      {" lbSetColor [0, [1, 0, 0]]", EvalDim, "dim 3 4"},
      {" lbSetSelected [0, 1]", EvalType, "BOOL"},
  };
  ExpectErrors(106, errors);
  // Item 0 was the target of the failing statements above; a setter that wrote before checking its
  // whole operand would show here.
  EXPECT_STREQ(multi->GetData(0).Data(), "");
  EXPECT_EQ(multi->GetValue(0), 0);
  EXPECT_FALSE(multi->IsItemSelected(0));
}

TEST_F(ListSetterCommandsTest, MultiColumnColoursAddressRecords) {
  // A cell is found as row x columns + column: [1, 4] gives 1 x 3 + 4 = 7, which is row 2, column
  // 1. A missing colour is ignored without an error, but a colour of three components reports its
  // size.
  const struct {
    const char *operand;
    int row, column; // -1: nothing is set
    int error;
  } cases[] = {
      {"[[1], [1, 0, 0, 1]]", 1, 0, EvalOK},      // the current column
      {"[[1, 4], [1, 0, 0, 1]]", 2, 1, EvalOK},   // record 7
      {"[[1, \"a\"], [1, 0, 0, 1]]", 1, 0, EvalOK}, // a column that is no number
      {"[[5, 0], [1, 0, 0, 1]]", -1, 0, EvalOK},
      {"[[-1, 1], [1, 0, 0, 1]]", -1, 0, EvalOK},
      {"[[], [1, 0, 0, 1]]", -1, 0, EvalOK},
      {"[[1]]", -1, 0, EvalOK},
      {"[[1], [1, 0, 0]]", -1, 0, EvalDim},
  };
  for (const auto &c : cases) {
    table->Clear();
    for (int i = 0; i < 4; ++i) table->AddRow();
    Eval(Ctl(109) + " lnbSetColor " + c.operand);
    EXPECT_EQ(state->GetError(), c.error) << c.operand;
    int set = 0;
    for (int row = 0; row < 4; ++row)
      for (int column = 0; column < 3; ++column) {
        // Red differs from the default text colour, so a cell that was set can be told from an
        // untouched one.
        if (table->GetFtColor(row, column) == table->GetDefaultFtColor()) continue;
        ++set;
        EXPECT_TRUE(row == c.row && column == c.column) << c.operand << " set " << row << "," << column;
        // One command sets both the normal and the selected-text colour of the cell.
        EXPECT_EQ(Packed(table->GetSelColor(row, column)), 0xFFFF0000u) << c.operand;
      }
    EXPECT_EQ(set, c.row < 0 ? 0 : 1) << c.operand;
  }
}

TEST_F(ListSetterCommandsTest, SliderRange) {
  // The slider stood at 7, above the new maximum, and is pulled down to 5.
  Eval(Ctl(104) + " sliderSetRange [2, 5]");
  EXPECT_EQ(Numbers("sliderRange " + Ctl(104)), (std::vector<float>{2, 5}));
  EXPECT_FLOAT_EQ(slider->GetThumbPos(), 5) << "the position is clamped into the range";
  Eval(Ctl(104) + " sliderSetRange [10, 0]");
  EXPECT_EQ(Numbers("sliderRange " + Ctl(104)), (std::vector<float>{2, 5})) << "a reversed range is refused";
  EXPECT_FLOAT_EQ(slider->GetThumbPos(), 5);

  // With a step grid of 2 the position snaps to 0 + 2k: 7 to 8, and 8 lies
  // above 7.5, so the last point below the maximum is taken.
  slider->SetRange(0, 10);
  slider->SetSpeed(1, 5, 2);
  slider->SetThumbPos(7);
  // The range now ends at 9, so the grid point 8 fits and is kept.
  Eval(Ctl(104) + " sliderSetRange [0, 9]");
  EXPECT_FLOAT_EQ(slider->GetThumbPos(), 8);
  slider->SetThumbPos(9);
  Eval(Ctl(104) + " sliderSetRange [0, 7.5]");
  EXPECT_FLOAT_EQ(slider->GetThumbPos(), 6);

  ErrorLines checks;
  // A static text has no range, yet the type error of the operand comes first and no control line
  // is written. The last statement of this test, with a good array, does get as far as the control
  // and reports it.
  Eval(Ctl(101) + " sliderSetRange [\"a\", 1]");
  EXPECT_EQ(state->GetError(), EvalType);
  EXPECT_TRUE(checks.lines.empty()) << "the array is checked before the control is looked at";
  Eval(Ctl(104) + " sliderSetRange [1]");
  EXPECT_EQ(state->GetError(), EvalDim);
  // Neither failed statement touched the range set before them.
  EXPECT_EQ(Numbers("sliderRange " + Ctl(104)), (std::vector<float>{0, 7.5f}));
  Eval(Ctl(101) + " sliderSetRange [0, 1]");
  EXPECT_TRUE(checks.Has("Unexpected control type"));
}

TEST_F(ListSetterCommandsTest, ItemColoursByIdc) {
  ErrorLines checks;
  // The form by idc names no display; the control is found without "d". The colour is clamped as
  // usual: 1.2 gives FF, 0.5 gives 80 and -1 gives 00.
  Eval("lbSetColor [105, 0, [1.2, 0.5, -1, 1]]");
  EXPECT_EQ(Packed(combo->GetFtColor(0)), 0xFFFF8000u);
  EXPECT_EQ(Packed(combo->GetSelColor(0)), 0xFFFF8000u);
  // In order: a button instead of a list, no colour, an index that is text, a plain list given to
  // the multi-column command, and a cell that is a number where an array is needed. The form by
  // idc ignores them without setting an error.
  for (const char *silent : {"lbSetColor [102, 0, [1, 0, 0, 1]]", "lbSetColor [105, 0]", "lbSetColor [105, \"0\", [1, 0, 0, 1]]",
                             "lnbSetColor [106, [0], [1, 0, 0, 1]]", "lnbSetColor [109, 2, [1, 0, 0, 1]]"}) {
    Eval(silent);
    EXPECT_EQ(state->GetError(), EvalOK) << silent;
  }
  EXPECT_EQ(Packed(multi->GetFtColor(0)), 0xFFFFFFFFu) << "a plain list is no multi-column list";
  Eval("lbSetColor [105, 1, [1, 0, 0]]");
  EXPECT_EQ(state->GetError(), EvalDim) << "the colour reports";
  // An item without a colour of its own reads as the text colour of the list, so equality means
  // that nothing was stored.
  EXPECT_EQ(Packed(combo->GetFtColor(1)), Packed(combo->GetTextColor()));

  // A cell given by its row alone means the current column, which is 0 here.
  Eval("lnbSetColor [109, [2], [0, 1, 0, 1]]");
  EXPECT_EQ(Packed(table->GetFtColor(2, 0)), 0xFF00FF00u);
  EXPECT_EQ(Packed(table->GetSelColor(2, 0)), 0xFF00FF00u);
  Eval("lnbSetColor [109, [3, \"a\"], [0, 0, 1, 1]]");
  EXPECT_EQ(Packed(table->GetFtColor(3, 0)), 0xFF0000FFu) << "a column that is no number gives the current one";
  EXPECT_TRUE(checks.lines.empty());
}

// A mission folder with a picture, and a texture bank that knows it and a
// procedural texture.
class ListPictureCommandsTest : public ListSetterCommandsTest {
protected:
  class PictureMission : public MissionSessionFunctions {
  public:
    // The prefix put before a picture name. It ends in a separator, so the name can be appended
    // directly.
    RString GetMissionDirectory() const override { return RString("mission\\"); }
  };
  void SetUp() override {
    ListSetterCommandsTest::SetUp();
    previousFolder = Platform::CurrentFolder();
    // The files are empty: they just have to exist, because the textures come from the bank filled
    // below. secret.paa lies one folder above the mission, within reach of a name that climbs out.
    dir.Write("mission/Pics/Flag.paa", "");
    dir.Write("secret.paa", "");
    ASSERT_TRUE(Platform::SetCurrentFolder(dir.Path().string()));
    SetMissionSession(&mission);
    // The bank is keyed by the name the command should arrive at, not by the one the script
    // writes: "Pics\Flag.paa" has to become the prefixed, lower-case Flag for its texture to be
    // found.
    for (const char *name : {Flag, Procedural}) {
      Ref<Texture> texture = cluttertest::PixelTexture::Plain(0xFFFFFFFFu);
      texture->Init(name);
      fonts.textBank.textures[name] = texture;
    }
  }
  void TearDown() override {
    // The session is a member of this fixture, so the global pointer to it is cleared before the
    // fixture goes away.
    SetMissionSession(nullptr);
    (void)Platform::SetCurrentFolder(previousFolder);
    ListSetterCommandsTest::TearDown();
  }
  static constexpr const char *Flag = "mission\\pics\\flag.paa";
  static constexpr const char *Procedural = "#(argb,8,8,3)color(1,0,0,1)";
  testsupport::TempDir dir;
  std::string previousFolder;
  PictureMission mission;
};

TEST_F(ListPictureCommandsTest, ItemPicturesByIdc) {
  ErrorLines checks;
  Eval("lbSetPicture [105, 0, \"Pics\\Flag.paa\"]");
  EXPECT_EQ(Text("lbPicture [105, 0]"), Flag) << "the mission folder's file, in lower case";
  // The index is rounded, so 0.6 reads item 1.
  EXPECT_EQ(Text("lbPicture [105, 0.6]"), "") << "item 1 has none";
  EXPECT_EQ(Text(Ctl(105) + " lbPicture 0"), Flag);

  // Item 5 does not exist, yet the missing picture is still reported: the name is looked up
  // whether or not the item is there.
  Eval("lbSetPicture [105, 5, \"x\"]");
  EXPECT_TRUE(checks.messages.size() == 1 && checks.messages[0] == "Picture x not found");
  for (const char *kept : {"lbSetPicture [105, 0, \"..\\secret.paa\"]", "lbSetPicture [105, 0, \"nothere.paa\"]",
                           "lbSetPicture [105, 0, \"\"]", "lbSetPicture [102, 0, \"Pics\\Flag.paa\"]",
                           "lbSetPicture [105, 0, 1]"}) {
    Eval(kept);
    EXPECT_EQ(state->GetError(), EvalOK) << kept;
    EXPECT_EQ(Text("lbPicture [105, 0]"), Flag) << kept << " keeps the old picture";
  }
  // Not even a load was tried for the file outside the mission folder, neither under the written
  // name nor under the resolved one.
  EXPECT_FALSE(fonts.textBank.loads.count("..\\secret.paa") || fonts.textBank.loads.count("secret.paa"));
  EXPECT_EQ(Text("lbPicture [102, 0]"), "");
  EXPECT_TRUE(checks.lines.empty()) << "the forms by idc report nothing";
}

TEST_F(ListPictureCommandsTest, CellPictures) {
  Eval("lnbSetPicture [109, [1, 2], \"" + std::string(Procedural) + "\"]");
  EXPECT_EQ(Text("lnbPicture [109, [1, 2]]"), Procedural) << "a procedural name is kept as it is";
  // The same object as in the bank, so the cell shares the texture.
  EXPECT_EQ(table->GetPicture(1, 2), fonts.textBank.textures[Procedural].GetRef());
  EXPECT_EQ(Text("lnbPicture [109, []]"), "");
  EXPECT_EQ(Text("lnbPicture [109, [1, \"a\"]]"), "") << "the current column 0 has none";
  EXPECT_EQ(Text("lnbPicture [106, [0]]"), "");

  // The form on a control takes the cell and the name as one array. The lnbPicture form on a
  // control takes the cell alone.
  Eval(Ctl(109) + " lnbSetPicture [[3], \"Pics\\Flag.paa\"]");
  EXPECT_EQ(Text(Ctl(109) + " lnbPicture [3]"), Flag);
  EXPECT_EQ(Text(Ctl(109) + " lnbPicture [1, 2]"), Procedural);
  EXPECT_EQ(Text(Ctl(109) + " lnbPicture [9, 0]"), "");
  EXPECT_EQ(Text(Ctl(109) + " lbPicture 5"), Procedural) << "item 5 is row 1, column 2";
  Eval(Ctl(109) + " lnbSetPicture [[], \"Pics\\Flag.paa\"]");
  // Four rows of three columns end at record 11, and [4, 0] is record 12, just past the end.
  Eval(Ctl(109) + " lnbSetPicture [[4, 0], \"Pics\\Flag.paa\"]");
  int pictures = 0;
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 3; ++column) pictures += table->GetPicture(row, column) != nullptr;
  // Cells (1, 2) and (3, 0), set above; the last two statements added none.
  EXPECT_EQ(pictures, 2);
}

TEST_F(ListPictureCommandsTest, TheControlFormOfTheItemSetterReports) {
  ErrorLines checks;
  Eval(Ctl(105) + " lbSetPicture [0, \"Pics\\Flag.paa\"]");
  EXPECT_EQ(combo->GetPicture(0), fonts.textBank.textures[Flag].GetRef());
  // The form on a control reports the short array and the wrong type, whereas the form by idc
  // passes over a non-text name in silence.
  Eval(Ctl(105) + " lbSetPicture [0]");
  EXPECT_EQ(state->GetError(), EvalDim);
  EXPECT_NE(ErrorText().find("dim 1 2"), std::string::npos) << ErrorText();
  Eval(Ctl(105) + " lbSetPicture [0, 1]");
  EXPECT_EQ(state->GetError(), EvalType);
  EXPECT_TRUE(checks.lines.empty());
  // The name "x" would give a "not found" message if it were looked up, so the empty message list
  // shows that the control is checked first.
  Eval(Ctl(101) + " lbSetPicture [0, \"x\"]");
  EXPECT_TRUE(checks.Has("Unexpected control type"));
  EXPECT_TRUE(checks.messages.empty()) << "no picture is looked for without a list";
}

// A row far out: row x columns does not fit 32 bits and, taken there, would
// wrap onto an existing record (1431656 x 3000 = 2^32 + 704).
TEST_F(ListPictureCommandsTest, FarRowsOfWideListsNameNoCell) {
  table->Clear();
  // Widened while the list is empty; the one row added next then brings exactly 3000 records,
  // enough for the wrapped record 704 to exist.
  for (int column = table->GetColumnsCount(); column < 3000; ++column) table->AddColumn(1.0f);
  table->AddRow();
  ASSERT_EQ(table->GetItemCount(), 3000);
  // 4000000 x 3000 is 12000000000, which taken in 32 signed bits is negative. The second row wraps
  // to a valid record instead, so a check for negative numbers alone would miss it.
  for (const char *row : {"4000000", "1431656"}) {
    const std::string cell = std::string("[") + row + ", 0]";
    Eval(Ctl(109) + " lnbSetColor [" + cell + ", [1, 0, 0, 1]]");
    Eval(Ctl(109) + " lnbSetPicture [" + cell + ", \"Pics\\Flag.paa\"]");
    Eval("lnbSetColor [109, " + cell + ", [1, 0, 0, 1]]");
    Eval("lnbSetPicture [109, " + cell + ", \"Pics\\Flag.paa\"]");
    EXPECT_EQ(Text(Ctl(109) + " lnbPicture " + cell), "") << row;
  }
  for (int column = 0; column < 3000; ++column) {
    // Fatal checks stop at the first wrong column instead of printing up to 3000 failures.
    ASSERT_EQ(table->GetFtColor(0, column), table->GetDefaultFtColor()) << column;
    ASSERT_FALSE(table->GetPicture(0, column)) << column;
  }
}

// ---- rows added by the row commands ----

// The lists with two and four columns and the one without columns start
// empty.
class ListRowCommandsTest : public DisplayControlCommandsTest {
protected:
  // Null for a control that is not a multi-column list.
  CListNBox *Table(int32_t idc) const { return dynamic_cast<CListNBox *>(Ctrl(idc)); }
  // The cell texts of the list, row by row.
  std::vector<std::vector<std::string>> Cells(int32_t idc) const {
    std::vector<std::vector<std::string>> rows;
    const CListNBox *list = Table(idc);
    // A null list ends the loop before it starts, so the answer is then no rows at all.
    for (int r = 0; list && r < list->GetRows(); ++r) {
      rows.emplace_back();
      for (int c = 0; c < list->GetColumnsCount(); ++c) {
        const RString text = list->GetText(r, c);
        rows.back().push_back(text.Data() ? text.Data() : "");
      }
    }
    return rows;
  }
  std::string ErrorText() const { return state->GetErrorText().Data() ? state->GetErrorText().Data() : ""; }
  // The error text names the type found before the type expected; swapping the arguments makes a
  // comparison fail.
  std::string TypeError(const GameType &found, const GameType &expected) const {
    return std::string("type ") + state->GetTypeName(found).Data() + " " + state->GetTypeName(expected).Data();
  }

  gamevaluetest::ArgumentMessages messages;
};

using Rows = std::vector<std::vector<std::string>>;

TEST_F(ListRowCommandsTest, RowsTakeOneTextPerColumnAndAnswerTheLastRow) {
  // The cases build on each other, so their order matters and the cells include the rows added
  // before. Texts past the last column are dropped, an element that is no text leaves its cell
  // empty, and a 5 in place of the texts still adds an empty row. Operands that add nothing answer
  // -1 without an error; list 113 is then checked to be unchanged.
  const struct {
    std::string statement;
    float answer;
    int32_t idc;
    Rows cells;
  } cases[] = {
      {"lnbAddRow [112, [\"a\", \"b\", \"c\"]]", 0, 112, {{"a", "b"}}},
      {"lnbAddRow [112, [\"a\", \"b\", \"c\"]]", 1, 112, {{"a", "b"}, {"a", "b"}}},
      {"lnbAddRow [112, 5]", 2, 112, {{"a", "b"}, {"a", "b"}, {"", ""}}},
      {"lnbAddRow [112, [7, \"q\"]]", 3, 112, {{"a", "b"}, {"a", "b"}, {"", ""}, {"", "q"}}},
      {"lnbAddRow [113, [\"a\", \"b\", \"c\"]]", 0, 113, {{"a", "b", "c", ""}}},
      {Ctl(113) + " lnbAddRow [\"p\", \"q\"]", 1, 113, {{"a", "b", "c", ""}, {"p", "q", "", ""}}},
      {"lnbAddRow [106, [\"a\"]]", -1, 113, {{"a", "b", "c", ""}, {"p", "q", "", ""}}},
      {"lnbAddRow [\"x\"]", -1, 113, {{"a", "b", "c", ""}, {"p", "q", "", ""}}},
      {"lnbAddRow []", -1, 113, {{"a", "b", "c", ""}, {"p", "q", "", ""}}},
      {Ctl(106) + " lnbAddRow [\"a\"]", -1, 113, {{"a", "b", "c", ""}, {"p", "q", "", ""}}},
      // A list without columns has no rows: it takes none.
      {"lnbAddRow [114, [\"a\"]]", -1, 114, {}},
      {Ctl(114) + " lnbAddRow [\"a\"]", -1, 114, {}},
  };
  for (const auto &c : cases) {
    const GameValue answer = Eval(c.statement);
    EXPECT_EQ(state->GetError(), EvalOK) << c.statement;
    EXPECT_EQ(answer.GetType(), GameScalar) << c.statement;
    EXPECT_EQ(answer.GetScalar(), c.answer) << c.statement;
    EXPECT_EQ(Cells(c.idc), c.cells) << c.statement;
  }
  EXPECT_EQ(Table(114)->GetItemCount(), 0);
  EXPECT_EQ(dynamic_cast<CListBox *>(Ctrl(106))->GetSize(), 0);
}

TEST_F(ListRowCommandsTest, AnArrayOfRowsSetsTextsValuesAndData) {
  // Each part is [texts, values, data], and the later elements may be left out. Two rows are
  // added, so the answer is the last row's index, 1.
  EXPECT_EQ(Eval("lnbAddArray [112, [[[\"a\", \"b\"], [1.9, -1.9], [\"d1\", \"d2\"]], [[\"c\"]]]]").GetScalar(), 1);
  EXPECT_EQ(Cells(112), (Rows{{"a", "b"}, {"c", ""}}));
  CListNBox &pair = *Table(112);
  EXPECT_EQ(pair.GetValue(0, 0), 1);
  EXPECT_EQ(pair.GetValue(0, 1), -1) << "truncated toward zero";
  EXPECT_EQ(std::string(pair.GetData(0, 1).Data()), "d2");
  // The second part has no values, so its cells keep 0.
  EXPECT_EQ(pair.GetValue(1, 0), 0);

  // A part without texts sets the values of the last row; values past the
  // columns are dropped.
  EXPECT_EQ(Eval("lnbAddArray [112, [[5, [4, 5, 6], [\"x\", \"y\", \"z\"]]]]").GetScalar(), 1);
  EXPECT_EQ(pair.GetValue(1, 1), 5);
  EXPECT_EQ(std::string(pair.GetData(1, 0).Data()), "x");
  EXPECT_EQ(pair.GetRows(), 2);

  // An empty list has no last row: the values go nowhere.
  EXPECT_EQ(Eval("lnbAddArray [113, [[5, [1]]]]").GetScalar(), -1);
  EXPECT_EQ(Table(113)->GetItemCount(), 0);
  EXPECT_EQ(state->GetError(), EvalOK);
  // Without columns the part adds no row, so its value has no row to go to either.
  EXPECT_EQ(Eval("lnbAddArray [114, [[[\"a\"], [1]]]]").GetScalar(), -1);
  EXPECT_EQ(Table(114)->GetItemCount(), 0);
  EXPECT_EQ(Eval("lnbAddArray [112]").GetScalar(), -1);
  EXPECT_EQ(state->GetError(), EvalOK);
}

// The answer after an error is the command's own; the evaluator drops it.
TEST_F(ListRowCommandsTest, AnArrayOfRowsStopsAtTheFirstBadPartKeepingTheRowsBefore) {
  // The cases run on one list, and the rows kept by one are the start of the next. A row is added
  // once its texts have passed, so bad values or data leave it behind, as "a" and the last "c"
  // show. Bad texts add nothing, and a part that is no array stops the command before the parts
  // after it.
  const struct {
    const char *operand;
    std::string error;
    Rows cells;
  } cases[] = {
      {"[112, [[[\"a\"], [\"x\"]]]]", TypeError(GameString, GameScalar), {{"a", ""}}},
      {"[112, [[[\"b\"]], 5, [[\"c\"]]]]", TypeError(GameScalar, GameArray), {{"a", ""}, {"b", ""}}},
      {"[112, [[[\"c\", 1]]]]", TypeError(GameScalar, GameString), {{"a", ""}, {"b", ""}}},
      {"[112, [[[\"c\"], [1], [2]]]]", TypeError(GameScalar, GameString), {{"a", ""}, {"b", ""}, {"c", ""}}},
      {"[112, 5]", TypeError(GameScalar, GameArray), {{"a", ""}, {"b", ""}, {"c", ""}}},
  };
  for (const auto &c : cases) {
    // Eval just builds the operand and clears the error. The command function is then called
    // directly, so that both its -1 and the error it set can be seen.
    const GameValue operand = Eval(c.operand);
    EXPECT_EQ(LNBAddArray(state.get(), operand).GetScalar(), -1) << c.operand;
    EXPECT_NE(ErrorText().find(c.error), std::string::npos) << c.operand << ": " << ErrorText();
    EXPECT_EQ(Cells(112), c.cells) << c.operand;
  }
}

TEST_F(ListRowCommandsTest, ValuesOutsideThe32BitRangeAreClampedAndNaNIsZero) {
  // Converting NaN or a float beyond the integer range to int is undefined in C++, so the command
  // has to sort these out before it converts. The operand is put together here as values instead
  // of script text.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const GameValue texts = gamevaluetest::NumbersOf({GameValue(RString("a")), GameValue(RString("b"))});
  const GameValue values = gamevaluetest::NumbersOf({GameValue(nan), GameValue(1e30f)});
  const GameValue row = gamevaluetest::NumbersOf({texts, values});
  const GameValue low = gamevaluetest::NumbersOf({texts, gamevaluetest::NumbersOf({GameValue(-1e30f), GameValue(-0.5f)})});
  // The same shape as a script's [112, [[texts, values], [texts, values]]], with NaN and 1e30 in
  // the first row and -1e30 and -0.5 in the second.
  const GameValue operand =
      gamevaluetest::NumbersOf({GameValue(112.0f), gamevaluetest::NumbersOf({row, low})});
  EXPECT_EQ(LNBAddArray(state.get(), operand).GetScalar(), 1);
  const CListNBox &pair = *Table(112);
  EXPECT_EQ(pair.GetValue(0, 0), 0) << "NaN";
  EXPECT_EQ(pair.GetValue(0, 1), INT32_MAX);
  EXPECT_EQ(pair.GetValue(1, 0), INT32_MIN);
  // -0.5 lies within the range and is truncated toward zero, so it is not clamped.
  EXPECT_EQ(pair.GetValue(1, 1), 0);
}

} // namespace displaycontrolcommandstest
