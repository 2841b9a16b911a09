// The commands on CONTROL values and the list commands, evaluated as script
// text on an evaluator with the game's command tables. The controls live in
// a user dialog; scripts reach them through variables holding CONTROL values.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Commands/controlCommands.hpp"
#include "lib/Commands/gameCommandTables.hpp"
#include "lib/Commands/gameDialogCommands.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Ui/controlObject.hpp"
#include "lib/Ui/listNBox.hpp"
#include "lib/Ui/sliders.hpp"
#include "lib/Ui/staticMapMain.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Commands/controlErrorLines.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace controlcommandstest {

using gamevaluetest::ArgumentMessages;

using controltest::ErrorLines;

// A user dialog with a control of every kind the commands read; it records
// the buttons it is told were clicked.
class TestDialog : public UserDisplay {
public:
  // The controls are handed to the dialog and the test deletes none of them. The member pointers
  // are just a way to reach them and must not be used once the dialog is destroyed.
  TestDialog() {
    button = new uitest::PlainControl(CTButton, 1);
    slider = new CSlider(3);
    list = new CListBox(CTListBox, 100);
    multi = new CListBox(CTListBox, 101, CListBox::MultiSelection);
    combo = new CListBox(CTCombo, 4);
    html = new CHTML(9);
    table = new CListNBox(102);
    progress = new CProgressBar(8);
    group = new CControlsGroup(15);
    mainMap = new CStaticMapMain(51);
    slot = new CItemSlot(60);
    object = new ControlObject(nullptr, 80, 80);
    object->Move(Vector3P(1, 2, 3));
    // The rows are unsorted on purpose, so that sorting shows; the tests by idc also rely on "c"
    // being row 0.
    for (const char *text : {"c", "a", "b"}) list->AddString(RString(text));
    for (const char *text : {"x", "y"}) multi->AddString(RString(text));
    // The order matters: when the focused button is disabled, the focus test expects the slider,
    // which is added right after it.
    for (Control *control : std::initializer_list<Control *>{button, slider, list, multi, combo, html, table,
                                                              progress, group, mainMap, slot})
      AddControl(control);
    AddObject(object);
  }
  void OnButtonClicked(int32_t idc) override { clicked.push_back(idc); }
  // Counts the notices without looking at the control or row, so a test compares the count before
  // and after a command.
  void OnLBSelChanged(IControl *control, int32_t index) override { ++selectionChanges; }
  int selectionChanges = 0;

  Control *button;
  CSlider *slider;
  CListBox *list, *multi, *combo;
  CHTML *html;
  CListNBox *table;
  CProgressBar *progress;
  CControlsGroup *group;
  CStaticMapMain *mainMap;
  CItemSlot *slot;
  ControlObject *object;
  std::vector<int32_t> clicked;
};

// Evaluates script text against one dialog in a world of its own. Each control is stored in the
// mission namespace under a variable name, and the helpers turn the results into plain C++ values
// for comparison.
class ControlCommandsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Must come before the evaluator is made, as an evaluator picks up the core rows when it is
    // constructed.
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    previousWorld = GWorld;
    GWorld = &world;
    // Fixes the UI clock at 1000 ms. The commit tests calculate their end times from this start.
    Glob().uiTime = 1000;
    state = std::make_unique<GameState>();
    RegisterGameScriptCommandsWith(*state, GameScriptCommandTables());
    dialog = new TestDialog();
    EXPECT_TRUE(world.SetUserDialog(dialog));
    Set("button", dialog->button);
    Set("slider", dialog->slider);
    Set("list", dialog->list);
    Set("multi", dialog->multi);
    Set("combo", dialog->combo);
    Set("html", dialog->html);
    Set("table", dialog->table);
    Set("progress", dialog->progress);
    Set("group", dialog->group);
    Set("mainMap", dialog->mainMap);
    Set("slot", dialog->slot);
    // Stored directly because Set takes a Control pointer, and the 3D object is not a Control.
    world.GetMissionNamespace()->VarSet("object", GameValueExt(dialog->object));
    Set("noControl", nullptr);
    // Gives scripts a NaN under a name, for commands that have to cope with one as an index, a
    // time or a position.
    world.GetMissionNamespace()->VarSet("nan", GameValue(std::numeric_limits<float>::quiet_NaN()));
  }
  void TearDown() override {
    while (world.GetUserDialog()) world.DestroyUserDialog();
    // The dialogs and the world's content go while the evaluator exists and GWorld still points to
    // this world; the previous pointer is put back last.
    world.Clear();
    state.reset();
    Glob().uiTime = 0;
    GWorld = previousWorld;
  }
  // Variable names are kept in lower case.
  void Set(std::string name, Control *control) {
    // "mainMap" is stored as "mainmap", the form in which the evaluator looks it up. The cast is
    // needed because tolower is undefined for negative char values.
    for (char &c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    world.GetMissionNamespace()->VarSet(name.c_str(), GameValueExt(control));
  }
  GameValue Eval(const std::string &text) {
    // Clears the error first, so GetError afterwards speaks of this text alone and not of an
    // earlier failure.
    state->SetError(EvalOK);
    return state->EvaluateMultiple(text.c_str(), nullptr, world.GetMissionNamespace());
  }
  float Number(const std::string &text) { return Eval(text).GetScalar(); }
  bool Bool(const std::string &text) { return Eval(text).GetBool(); }
  std::string Text(const std::string &text) {
    const RString value = Eval(text).GetString();
    return value.Data() ? value.Data() : "";
  }
  std::vector<float> Numbers(const std::string &text) {
    const GameValue value = Eval(text);
    std::vector<float> result;
    // A result that is no array becomes {-999}. An expected empty list therefore matches an empty
    // array but not nil.
    if (value.GetType() != GameArray) return {-999};
    for (int i = 0; i < value.GetArray().Size(); ++i) result.push_back(value.GetArray()[i].GetScalar());
    return result;
  }

  ArgumentMessages messages;
  World world;
  std::unique_ptr<GameState> state;
  TestDialog *dialog = nullptr;
  World *previousWorld = nullptr;
};

TEST_F(ControlCommandsTest, EnablingShowingAndTypes) {
  // The button gets the focus first, as disabling a control without it would not show whether the
  // focus moves on.
  dialog->FocusCtrl(dialog->button);
  Eval("button ctrlEnable false");
  EXPECT_FALSE(Bool("ctrlEnabled button"));
  EXPECT_NE(dialog->GetFocused(), dialog->button) << "the focus moved on";
  EXPECT_EQ(dialog->GetFocused(), dialog->slider) << "to the next enabled control";
  Eval("slider ctrlShow false");
  EXPECT_FALSE(Bool("ctrlShown slider"));
  EXPECT_TRUE(Bool("ctrlShown list"));
  for (const char *query : {"ctrlShown noControl", "ctrlEnabled noControl", "ctrlShown nil"})
    EXPECT_FALSE(Bool(query)) << query;
  EXPECT_FLOAT_EQ(Number("ctrlType slider"), 3);
  // A null control has type -1, while reading whether it is shown or enabled gives false without
  // an error.
  EXPECT_FLOAT_EQ(Number("ctrlType noControl"), -1);
  EXPECT_FLOAT_EQ(Number("ctrlType object"), 80);
}

TEST_F(ControlCommandsTest, SetPositionWaitsForTheCommit) {
  Control *button = dialog->button;
  button->SetPos(0, 0, 0.5f, 0.6f);
  // Two numbers set the position and leave the size alone. The new values wait as a target until
  // ctrlCommit applies them.
  Eval("button ctrlSetPosition [0.1, 0.2]");
  EXPECT_EQ(Numbers("ctrlPosition button"), (std::vector<float>{0, 0, 0.5f, 0.6f})) << "nothing moves yet";
  Eval("button ctrlCommit 0");
  EXPECT_EQ(Numbers("ctrlPosition button"), (std::vector<float>{0.1f, 0.2f, 0.5f, 0.6f})) << "w and h stay";
  Eval("button ctrlSetPosition [0.1, 0.2, 0.3, 0.4]; button ctrlCommit 0");
  EXPECT_EQ(Numbers("ctrlPosition button"), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));

  // Three numbers: nothing, silently; a text: TYPE, nothing.
  Eval("button ctrlSetPosition [1, 2, 3]; button ctrlCommit 0");
  EXPECT_EQ(state->GetError(), EvalOK);
  EXPECT_EQ(Numbers("ctrlPosition button"), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
  // The array is refused as a whole. The commit that follows shows that not even the valid first
  // number was kept as a target.
  Eval("button ctrlSetPosition [1, \"a\"]");
  EXPECT_EQ(state->GetError(), EvalType);
  Eval("button ctrlCommit 0");
  EXPECT_EQ(Numbers("ctrlPosition button"), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));

  // An object answers with the three coordinates given by Move in the dialog's constructor,
  // whereas a control answers with x, y, w and h.
  EXPECT_EQ(Numbers("ctrlPosition object"), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(Numbers("ctrlPosition noControl"), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_FLOAT_EQ(Number("ctrlScale object"), 1);
}

TEST_F(ControlCommandsTest, CommitTimes) {
  Eval("button ctrlSetFade 0.3; button ctrlCommit 0");
  EXPECT_NEAR(Number("ctrlFade button"), 0.3f, 1e-6f) << "a script reads its own fade back";
  EXPECT_TRUE(Bool("ctrlCommitted button"));

  // With the clock at 1000, half a second ends the change at 1500. At 1499 the scale lies between
  // 1 and 2; at exactly 1500 the commit counts as done.
  Eval("list ctrlSetScale 2; list ctrlCommit 0.5");
  Glob().uiTime = 1499;
  EXPECT_FALSE(Bool("ctrlCommitted list"));
  EXPECT_GT(Number("ctrlScale list"), 1) << "half way";
  EXPECT_LT(Number("ctrlScale list"), 2);
  Glob().uiTime = 1500;
  EXPECT_TRUE(Bool("ctrlCommitted list"));
  EXPECT_FLOAT_EQ(Number("ctrlScale list"), 2);

  // A time too long for the clock saturates: never committed; NaN counts as 0.
  Eval("slider ctrlSetFade 1; slider ctrlCommit 1e12");
  // 1e12 seconds are 1e15 milliseconds, far beyond the 2147483647 an int32_t can hold, so the end
  // time stays at that limit. The clock value 2000000000 below is still short of it.
  EXPECT_EQ(dialog->slider->GetCommitEnd(), std::numeric_limits<int32_t>::max());
  Glob().uiTime = 2000000000;
  EXPECT_FALSE(Bool("ctrlCommitted slider"));
  Glob().uiTime = 1500;
  // NaN is taken as a time of 0, so the change is complete at the current clock value and does not
  // stay pending for good.
  Eval("combo ctrlSetFade 0.5; combo ctrlCommit nan");
  EXPECT_TRUE(Bool("ctrlCommitted combo"));
  EXPECT_FLOAT_EQ(Number("ctrlFade combo"), 0.5f);
  // A null control counts as committed, so a script waiting for it does not wait forever.
  EXPECT_TRUE(Bool("ctrlCommitted noControl"));
}

TEST_F(ControlCommandsTest, AutoScrollAndHTML) {
  // -2 is the answer for a control that cannot scroll by itself, and differs from the 1 given for
  // a null control.
  EXPECT_FLOAT_EQ(Number("ctrlAutoScrollSpeed button"), -2);
  EXPECT_FLOAT_EQ(Number("ctrlAutoScrollDelay button"), -2);
  EXPECT_FLOAT_EQ(Number("ctrlAutoScrollSpeed noControl"), 1);
  Eval("list ctrlSetAutoScrollSpeed 4; group ctrlSetAutoScrollSpeed 6");
  Eval("list ctrlSetAutoScrollDelay 2; group ctrlSetAutoScrollRewind true");
  EXPECT_FLOAT_EQ(Number("ctrlAutoScrollSpeed list"), 4);
  EXPECT_FLOAT_EQ(Number("ctrlAutoScrollSpeed group"), 6);
  EXPECT_FLOAT_EQ(Number("ctrlAutoScrollDelay list"), 2);
  EXPECT_TRUE(Bool("ctrlAutoScrollRewind group"));
  // Rewind was set on the group alone; the list must not have picked it up.
  EXPECT_FALSE(Bool("ctrlAutoScrollRewind list"));

  ErrorLines errors;
  Eval("html ctrlSetFontHeightH3 0.05; html ctrlSetFontP 0.02");
  EXPECT_FLOAT_EQ(dialog->html->GetClassFontHeight(CHTML::H3), 0.05f);
  EXPECT_FLOAT_EQ(dialog->html->GetClassFontHeight(CHTML::P), 0.02f);
  // H1 was not set and stays 0, which shows that each command changes its own text class.
  EXPECT_FLOAT_EQ(dialog->html->GetClassFontHeight(CHTML::H1), 0);
  EXPECT_TRUE(errors.lines.empty());
  // The same command on a control that is not HTML changes nothing there and is reported in the
  // log. The empty check before it makes sure the line comes from this call.
  Eval("button ctrlSetFontHeightH3 0.05");
  EXPECT_TRUE(errors.Has("Lib/Ui/uiControls(160) : Unexpected control type"));
}

TEST_F(ControlCommandsTest, SlidersAndProgress) {
  // Sets the grid to 7 first. Without this the default of 0 in the next call could not be told
  // from a value that was never touched.
  Eval("slider sliderSetSpeed [1, 2, 7]");
  Eval("slider sliderSetSpeed [1, 2]");
  EXPECT_FLOAT_EQ(dialog->slider->GetLineStep(), 1);
  EXPECT_FLOAT_EQ(dialog->slider->GetPageStep(), 2);
  EXPECT_FLOAT_EQ(dialog->slider->GetStepGrid(), 0) << "the third value defaults to 0";
  Eval("slider sliderSetSpeed [5]");
  EXPECT_EQ(state->GetError(), EvalDim);
  // The first number is valid but must not be applied either: all elements are checked before the
  // slider changes, and the line step stays 1.
  Eval("slider sliderSetSpeed [5, \"a\"]");
  EXPECT_EQ(state->GetError(), EvalType);
  EXPECT_FLOAT_EQ(dialog->slider->GetLineStep(), 1) << "nothing changed";
  Eval("slider sliderSetPosition 4");
  EXPECT_FLOAT_EQ(Number("sliderPosition slider"), 4);

  dialog->progress->SetRange(0, 10);
  // The cases share one bar and depend on their order. 12 is limited to 10 and -1 to 0 by the
  // range; NaN is ignored, so it still reads the 3.5 of the case before.
  const struct {
    const char *value;
    float expected;
  } cases[] = {{"12", 10}, {"-1", 0}, {"0", 0}, {"3.5", 3.5f}, {"nan", 3.5f}};
  for (const auto &c : cases) {
    Eval(std::string("progress progressSetPosition ") + c.value);
    EXPECT_FLOAT_EQ(Number("progressPosition progress"), c.expected) << c.value;
  }
  EXPECT_FLOAT_EQ(Number("progressPosition button"), 0);
}

TEST_F(ControlCommandsTest, MapControls) {
  // A control that is no map has no animation to wait for and therefore reports it as done.
  EXPECT_TRUE(Bool("ctrlMapAnimDone button"));
  // Adding a key only queues it. The commit starts the animation, and clearing ends it at once, so
  // "done" goes from true to false and back.
  dialog->mainMap->AnimAdd({1, 0.1f, 2, 3});
  EXPECT_TRUE(Bool("ctrlMapAnimDone mainMap")) << "nothing runs until committed";
  Eval("ctrlMapAnimCommit mainMap");
  EXPECT_FALSE(Bool("ctrlMapAnimDone mainMap"));
  EXPECT_EQ(dialog->mainMap->GetAnimationKeys().Size(), 1);
  Eval("ctrlMapAnimClear mainMap");
  EXPECT_TRUE(Bool("ctrlMapAnimDone mainMap"));
  EXPECT_FLOAT_EQ(Number("ctrlMapScale noControl"), 0);
  dialog->mainMap->SetScale(0.25f);
  EXPECT_FLOAT_EQ(Number("ctrlMapScale mainMap"), 0.25f);
  // Switched on first, so that the later call with nil has a set flag to clear.
  Eval("mainMap mapCenterOnCamera true");
  EXPECT_TRUE(dialog->mainMap->IsCenterOnCamera());
  // The evaluator runs no binary command on a nil operand; the callback
  // itself reads nil as false.
  MapCenterOnCamera(state.get(), GameValueExt(static_cast<Control *>(dialog->mainMap)), GameValue());
  EXPECT_FALSE(dialog->mainMap->IsCenterOnCamera()) << "nil clears the flag";
  // On a control that is no map the command does nothing and raises no error.
  Eval("button mapCenterOnCamera true");
  EXPECT_EQ(state->GetError(), EvalOK);
}

TEST_F(ControlCommandsTest, FocusActivationAndDisplays) {
  Eval("ctrlSetFocus list");
  EXPECT_EQ(dialog->GetFocused(), dialog->list);
  Eval("ctrlActivate button");
  // Activating a button takes the path of a click: the dialog is told its idc, which is 1.
  EXPECT_EQ(dialog->clicked, std::vector<int32_t>{1});
  EXPECT_EQ(GetValueDisplay(Eval("ctrlParent list")), dialog);
  EXPECT_TRUE(Bool("isNull ctrlParent noControl"));
  EXPECT_EQ(Text("gearSlotData button"), "");
  dialog->slot->SetData(RString("kit"));
  EXPECT_EQ(Text("gearSlotData slot"), "kit");

  // A display opened on top of the user dialog is also found by its number.
  Ref<Display> child = new Display();
  child->SetIDD(77);
  dialog->SetChild(child);
  EXPECT_EQ(GetValueDisplay(Eval("findDisplay 77")), child.GetRef());
  EXPECT_TRUE(Bool("isNull findDisplay 78"));
  // Number 78 was looked up without success just above, so the hit that follows must come from the
  // chat line.
  Ref<Display> chat = new Display();
  chat->SetIDD(78);
  world._chatLine = chat;
  EXPECT_EQ(GetValueDisplay(Eval("findDisplay 78")), chat.GetRef()) << "the chat line comes after the dialog";
  // Takes the display out of the world again, so the chat line does not reach teardown with it.
  world._chatLine = nullptr;
}

TEST_F(ControlCommandsTest, ListBoxes) {
  CListBox *list = dialog->list;
  // Clearing removes the rows but keeps the stored selection, so the index may point past the end
  // until it is set again.
  list->SetCurSel(2);
  Eval("lbClear list");
  EXPECT_EQ(list->Size(), 0);
  EXPECT_FLOAT_EQ(Number("lbCurSel list"), 2) << "the selection stays";

  for (const char *text : {"c", "a", "b", "A"}) list->AddString(RString(text));
  // The values give c 2, a 1, b 1 and A 3. Sorting by value puts a and b first, ordered by their
  // text, then c, then A.
  list->SetValue(0, 2), list->SetValue(1, 1), list->SetValue(2, 1), list->SetValue(3, 3);
  Eval("lbSortByValue list");
  std::vector<std::string> order;
  for (int i = 0; i < list->Size(); ++i) order.push_back(list->GetText(i).Data());
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "A"})) << "by value, ties by text";
  EXPECT_EQ(Eval("lbSort list").GetData(), nullptr) << "typed SCALAR, gives nil";
  order.clear();
  for (int i = 0; i < list->Size(); ++i) order.push_back(list->GetText(i).Data());
  // Rows 0 and 1 hold "a" and "A", and their order is left open; the places of "b" and "c" are
  // fixed.
  EXPECT_EQ(order[2], "b");
  EXPECT_EQ(order[3], "c");

  // Indices outside the list read 0 and change nothing.
  EXPECT_FLOAT_EQ(Number("lbValue [list, 99]"), 0);
  EXPECT_FLOAT_EQ(Number("list lbValue 99"), 0);
  Eval("list lbDelete 99");
  // NaN as an index counts as outside the list and must not turn into row 0, which would delete a
  // row.
  Eval("list lbDelete nan");
  EXPECT_EQ(list->Size(), 4);
  Eval("list lbDelete 0");
  EXPECT_EQ(list->Size(), 3);

  list->SetCurSel(1);
  EXPECT_FALSE(Bool("list lbIsSelected -1"));
  EXPECT_TRUE(Bool("list lbIsSelected 1")) << "without the style: the selected row";
  EXPECT_FALSE(Bool("list lbIsSelected 0"));
  dialog->multi->SetItemSelected(1, true);
  // The current row moves to 0 while the flag stays on row 1. In a multi-selection list the two
  // are separate, and the command reads the flag.
  dialog->multi->SetCurSel(0);
  EXPECT_TRUE(Bool("multi lbIsSelected 1")) << "with the style: the item's flag";
  EXPECT_FALSE(Bool("multi lbIsSelected 0"));

  // Taken right before the command, as the direct calls above may have been counted already.
  const int notices = dialog->selectionChanges;
  Eval("list lbSetCurSel 2");
  EXPECT_EQ(list->GetCurSel(), 2);
  EXPECT_EQ(dialog->selectionChanges, notices + 1) << "the display is told";
  ErrorLines errors;
  // Asked of a control that is no list, the selection is -1 and the log names the unexpected type.
  EXPECT_FLOAT_EQ(Number("lbCurSel button"), -1);
  EXPECT_TRUE(errors.Has("Lib/Ui/uiControls(148) : Unexpected control type"));
}

TEST_F(ControlCommandsTest, MultiColumnLists) {
  CListNBox *table = dialog->table;
  for (float at : {0.0f, 0.3f, 0.6f}) table->AddColumn(at);
  for (int r = 0; r < 3; ++r) table->AddRow();
  // Nine cells lose the last two, from the back so that the second index still fits. Seven cells
  // in three columns make 7 / 3 = 2 full rows, which is why lnbSize gives rows 2, columns 3.
  table->DeleteCell(2, 2), table->DeleteCell(2, 1); // 7 cells
  EXPECT_EQ(Numbers("lnbSize table"), (std::vector<float>{2, 3}));
  EXPECT_EQ(Numbers("lnbSize 102"), (std::vector<float>{2, 3})) << "the same by idc";
  EXPECT_EQ(Numbers("lnbSize list"), (std::vector<float>{})) << "not a multi-column list";

  table->SetValue(1, 2, 9);
  // A cell given by its row alone takes the current column, so [1] now reads row 1, column 2.
  table->SetCurCol(2);
  EXPECT_FLOAT_EQ(Number("table lnbValue [1]"), 9) << "the current column";
  EXPECT_FLOAT_EQ(Number("table lnbValue [1, 0]"), 0);
  Eval("table lnbSetValue [[1, 0], 5]");
  EXPECT_EQ(table->GetValue(1, 0), 5);
  // The first element has to be a cell such as [1, 0]. Here it is a plain number, and in the next
  // call row 7 does not exist.
  Eval("table lnbSetValue [1, 6]");
  Eval("table lnbSetValue [[7, 0], 6]");
  EXPECT_EQ(table->GetValue(1, 0), 5) << "a malformed cell or one outside changes nothing";
  table->SetText(0, 1, RString("t")), table->SetData(0, 1, RString("d"));
  EXPECT_EQ(Text("table lnbText [0, 1]"), "t");
  EXPECT_EQ(Text("table lnbData [0, 1]"), "d");
  // The form with an idc wraps the cell in a second array and must read the same cell as the form
  // with a control.
  EXPECT_EQ(Text("lnbText [102, [0, 1]]"), "t");
  EXPECT_EQ(Text("lnbData [102, [0, 1]]"), "d");
  EXPECT_EQ(Text("table lnbText [0, 9]"), "");

  Eval("table lnbSetCurSelRow 1");
  EXPECT_FLOAT_EQ(Number("lnbCurSelRow table"), 1);
  // On an ordinary list the row and column commands give nil, which a script can tell from a row
  // or column number.
  EXPECT_EQ(Eval("lnbCurSelRow list").GetData(), nullptr);
  EXPECT_EQ(Eval("list lnbAddColumn 0.5").GetData(), nullptr);
  // Returns the index of the new column: three exist, so the fourth gets 3.
  EXPECT_FLOAT_EQ(Number("table lnbAddColumn 0.9"), 3);
  // Takes the added column away again, so a row has three cells. Deleting one row leaves 7 - 3 = 4
  // cells and 4 / 3 = 1 full row.
  Eval("table lnbDeleteColumn 3");
  Eval("table lnbDeleteRow 0");
  // The row's three cells go; the seventh cell still makes no row.
  EXPECT_EQ(table->GetItemCount(), 4);
  EXPECT_EQ(table->GetRows(), 1);

  // The text between the numbers is skipped and the rest replaces the columns, so three columns
  // become two.
  Eval("table lnbSetColumnsPos [0, \"x\", 0.5]");
  EXPECT_EQ(Numbers("lnbGetColumnsPosition table"), (std::vector<float>{0, 0.5f}));
  Eval("lnbsetColumnsPos [102, [0, 0.4]]");
  EXPECT_EQ(Numbers("lnbGetColumnsPosition 102"), (std::vector<float>{0, 0.4f}));

  // Every column deleted: no rows, no division by zero.
  Eval("table lnbDeleteColumn 0; table lnbDeleteColumn 0");
  // Two columns were left, and index 0 was deleted twice because the second one moves down into
  // its place.
  EXPECT_EQ(Numbers("lnbSize table"), (std::vector<float>{0, 0}));
}

TEST_F(ControlCommandsTest, ListsByIdc) {
  EXPECT_EQ(Text("lbText [100, 0]"), "c");
  // Set directly on the list and read back through its idc, which shows that the number leads to
  // the same control.
  dialog->list->SetData(1, RString("payload"));
  EXPECT_EQ(Text("lbData [100, 1]"), "payload");
  EXPECT_EQ(Text("lbText [999, 0]"), "") << "no control has that idc";
  EXPECT_EQ(Text("lbText [1, 0]"), "") << "not a list";
  EXPECT_EQ(Text("lbText [100, 99]"), "");
}

} // namespace controlcommandstest
