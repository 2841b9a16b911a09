// The map, HUD and dialog commands, evaluated as script text on an
// evaluator that has the game's command tables: the map display's item
// switches, the interface's flags, the user dialog's controls by idc, the
// closing of dialogs, DISPLAY values and the safe zone.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "lib/Commands/gameCommandTables.hpp"
#include "lib/Commands/gameDialogCommands.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/listNBox.hpp"
#include "lib/Ui/sliders.hpp"
#include "lib/World/cameraEffect.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace dialogcommandstest {

using gamevaluetest::ArgumentMessages;

// The user dialog of the tests: a list box (100), a combo box (101), a
// list with columns (102), a slider (103) and a static (104).
class TestDialog : public UserDisplay {
public:
  TestDialog() {
    list = new CListBox(CTListBox, 100);
    for (const char *text : {"a", "b", "c"}) list->AddString(RString(text));
    combo = new CListBox(CTCombo, 101);
    combo->AddString(RString("x"));
    table = new CListNBox(102);
    table->AddColumn(0.0f);
    table->AddColumn(0.5f);
    table->AddRow();
    table->AddRow();
    slider = new CSlider(103);
    label = new uitest::PlainControl(CTStatic, 104);
    AddControl(list);
    AddControl(combo);
    AddControl(table);
    AddControl(slider);
    AddControl(label);
  }
  // Notices from the dialog's controls all land in this one counter, so a test that has touched
  // other controls should take a starting value and compare the difference.
  void OnLBSelChanged(IControl *control, int32_t index) override { ++selectionChanges; }
  int selectionChanges = 0;
  CListBox *list, *combo;
  CListNBox *table;
  CSlider *slider;
  Control *label;
};

class DialogCommandsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The core table hook is put in place before the evaluator below is built. It is filled only
    // when empty and is left set afterwards, since it is global to the whole test program.
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    previousWorld = GWorld;
    GWorld = &world;
    state = std::make_unique<GameState>();
    RegisterGameScriptCommandsWith(*state, GameScriptCommandTables());
    map = new DisplayMap();
    world._map = map;
  }
  void TearDown() override {
    // The dialogs are destroyed and the evaluator is released while GWorld still names this world;
    // a dialog's destructor may read GWorld, as WatchedDialog's does. Restoring the previous world
    // first would make such code look at the wrong one.
    world.Clear();
    world._map = nullptr;
    while (world.GetUserDialog()) world.DestroyUserDialog();
    state.reset();
    GWorld = previousWorld;
  }
  GameValue Eval(const char *text) {
    // Clearing the error first means that GetError and ErrorText speak only of the last command
    // evaluated. A check at the end of a test therefore covers the final Eval, Number or Bool and
    // none of those before it.
    state->SetError(EvalOK);
    return state->Evaluate(text, nullptr, world.GetMissionNamespace());
  }
  float Number(const char *text) { return Eval(text).GetScalar(); }
  bool Bool(const char *text) { return Eval(text).GetBool(); }
  std::string ErrorText() const { return state->GetErrorText().Data() ? state->GetErrorText().Data() : ""; }
  TestDialog *OpenDialog() {
    auto *dialog = new TestDialog();
    EXPECT_TRUE(world.SetUserDialog(dialog));
    return dialog;
  }

  ArgumentMessages messages;
  World world;
  Ref<DisplayMap> map;
  std::unique_ptr<GameState> state;
  World *previousWorld = nullptr;
};

// ---- map and HUD ----

TEST_F(DialogCommandsTest, TheMapDisplaysItemFlags) {
  for (const char *item : {"Watch", "Compass", "Gps", "Map"}) {
    SCOPED_TRACE(item);
    const std::string show = std::string("show") + item, shown = std::string("shown") + item;
    Eval((show + " false").c_str());
    EXPECT_FALSE(Bool(shown.c_str()));
    Eval((show + " true").c_str());
    EXPECT_TRUE(Bool(shown.c_str()));
    Eval((show + " nil").c_str());
    EXPECT_FALSE(Bool(shown.c_str())) << "nil sets false";
    // Each flag is left true, which gives the IsWatchAllowed check at the end its meaning: a stray
    // showWatch false would have turned it off.
    Eval((show + " true").c_str());
  }
  // Without a map display, or with one of another class, every "shown" is
  // false and every "show" does nothing.
  for (int missing = 0; missing < 2; ++missing) {
    SCOPED_TRACE(missing);
    // Pass 0 has no map display at all; pass 1 has a plain Display, which is not a DisplayMap, so
    // a check for null alone would not be enough in the commands.
    world._map = missing == 0 ? nullptr : new Display();
    for (const char *query : {"shownWatch", "shownCompass", "shownGps", "shownMap", "shownRadio", "shownWarrant",
                              "shownPad", "visibleMap"})
      EXPECT_FALSE(Bool(query)) << query;
    Eval("showWatch false");
    EXPECT_TRUE(Bool("mapAnimDone"));
  }
  world._map = map;
  EXPECT_TRUE(map->IsWatchAllowed()) << "no show reached it";
}

TEST_F(DialogCommandsTest, RadioWarrantAndNotepad) {
  Ref<Control> radio = new uitest::PlainControl(CTStatic, 1), notepad = new uitest::PlainControl(CTStatic, 2);
  // The null third argument is the warrant: shownWarrant reads false, and showWarrant true has to
  // cope with the missing object.
  map->SetObjects(radio, notepad, nullptr);
  Eval("showRadio false");
  EXPECT_FALSE(Bool("shownRadio"));
  Eval("showRadio true");
  EXPECT_TRUE(Bool("shownRadio"));
  EXPECT_FALSE(Bool("shownWarrant")) << "no warrant object";
  Eval("showWarrant true");

  // Without control 76 the notepad object shows, and the value is stored.
  Eval("showPad false");
  EXPECT_FALSE(Bool("shownPad"));
  EXPECT_FALSE(map->IsNotepadEnabled());
  Eval("showPad true");
  EXPECT_TRUE(Bool("shownPad"));
  EXPECT_TRUE(map->IsNotepadEnabled());

  // With control 76, it is the notepad, shown only while enabled.
  auto *pad = new uitest::PlainControl(CTStatic, DisplayMap::NotepadIDC);
  map->AddControl(pad);
  // Showing the old notepad object while control 76 is hidden separates the two sources: a
  // shownPad that read the object would answer true.
  notepad->ShowCtrl(true);
  Eval("showPad false");
  EXPECT_FALSE(Bool("shownPad")) << "control 76 read, not the object";
  EXPECT_TRUE(map->IsNotepadEnabled()) << "the flag is not stored";
  // Whether control 76 shows depends on the operand and the enabled flag together: true with the
  // flag false stays hidden, true with the flag true shows.
  map->SetNotepadEnabled(false);
  Eval("showPad true");
  EXPECT_FALSE(pad->IsVisible());
  map->SetNotepadEnabled(true);
  Eval("showPad true");
  EXPECT_TRUE(pad->IsVisible());
}

TEST_F(DialogCommandsTest, MapAnimationVisibilityAndTheWorldsSwitches) {
  EXPECT_TRUE(Bool("mapAnimDone")) << "no map control";
  Ref<CStaticMap> control = new CStaticMap(CTMapMain, 51);
  map->SetMapControl(control);
  EXPECT_TRUE(Bool("mapAnimDone")) << "an empty list";
  // A step that is only added does not count as running. mapAnimCommit starts it, which turns
  // mapAnimDone false while the one key is in the list, and mapAnimClear makes the answer true
  // again.
  control->AnimAdd(CStaticMap::AnimStep{1, 0.5f, 10, 20});
  EXPECT_TRUE(Bool("mapAnimDone")) << "nothing runs until committed";
  Eval("mapAnimCommit");
  EXPECT_EQ(control->GetAnimationKeys().Size(), 1);
  EXPECT_FALSE(Bool("mapAnimDone"));
  Eval("mapAnimClear");
  EXPECT_TRUE(Bool("mapAnimDone"));

  world._showMap = true;
  EXPECT_TRUE(Bool("visibleMap"));
  world._map = nullptr;
  EXPECT_FALSE(Bool("visibleMap")) << "the flag alone is not enough";
  world._map = map;
  world._showMap = false;

  Eval("forceMap true");
  EXPECT_TRUE(world._forceMap);
  Eval("enableTeamSwitch false");
  EXPECT_FALSE(Bool("teamSwitchEnabled"));
  Eval("enableTeamSwitch true");
  EXPECT_TRUE(Bool("teamSwitchEnabled"));

  Ref<InGameUI> ui = new InGameUI();
  world.SetInGameUI(ui);
  Eval("showHUD false");
  EXPECT_FALSE(ui->showHUD);
  ui->highCommandMode = true;
  ui->groupIconsSelectable = true;
  EXPECT_TRUE(Bool("hcShownBar"));
  EXPECT_TRUE(Bool("groupIconSelectable"));

  // The first call finds no camera effect in the world and must pass without harm; the second sets
  // the flag on the effect just installed, read back as 1.
  Eval("cameraEffectEnableHUD true");
  Ref<CameraEffect> effect = new CameraEffect(nullptr);
  world.SetCameraEffect(effect);
  Eval("cameraEffectEnableHUD true");
  EXPECT_EQ(effect->GetHUDEnabled(), 1);
  world.SetCameraEffect(nullptr);
}

// ---- the user dialog's controls ----

TEST_F(DialogCommandsTest, ControlsOfTheUserDialogByIdc) {
  EXPECT_FALSE(Bool("dialog"));
  EXPECT_FALSE(Bool("ctrlVisible 100"));
  TestDialog *dialog = OpenDialog();
  EXPECT_TRUE(Bool("dialog"));
  EXPECT_TRUE(Bool("ctrlVisible 100"));
  EXPECT_TRUE(Bool("ctrlEnabled 104"));

  Eval("ctrlShow [104]");
  Eval("ctrlShow [104, 1]");
  EXPECT_TRUE(dialog->label->IsVisible()) << "malformed operands do nothing";
  Eval("ctrlShow [104, false]");
  EXPECT_FALSE(Bool("ctrlVisible 104"));
  Eval("ctrlEnable [104, false]");
  EXPECT_FALSE(Bool("ctrlEnabled 104"));

  // Selection: a negative index selects item 0 with notification; a list
  // with columns takes no lbSetCurSel.
  Eval("lbSetCurSel [100, -1]");
  EXPECT_EQ(dialog->list->GetCurSel(), 0);
  EXPECT_EQ(dialog->selectionChanges, 1);
  Eval("lbSetCurSel [101, 0]");
  EXPECT_EQ(dialog->combo->GetCurSel(), 0);
  Eval("lbSetCurSel [102, 1]");
  EXPECT_EQ(dialog->table->GetCurSel(), -1);
  EXPECT_FLOAT_EQ(Number("lbCurSel 100"), 0);

  // A slider is no list.
  EXPECT_FLOAT_EQ(Number("lbSize 103"), 0);
  EXPECT_FLOAT_EQ(Number("lbCurSel 103"), -1);
  EXPECT_FLOAT_EQ(Number("lbSize 100"), 3);
  EXPECT_FLOAT_EQ(Number("lbSize 102"), 2) << "the rows of a list with columns";

  // Values are rounded to the nearest whole number, not cut off, so 7.6 is stored as 8. The
  // two-element form after it lacks a value and leaves the 8 alone.
  Eval("lbSetValue [100, 1, 7.6]");
  EXPECT_EQ(dialog->list->GetValue(1), 8);
  EXPECT_FLOAT_EQ(Number("lbValue [100, 1]"), 8);
  Eval("lbSetValue [100, 1]");
  EXPECT_EQ(dialog->list->GetValue(1), 8);

  // Indices outside the list read the default and change nothing.
  EXPECT_FLOAT_EQ(Number("lbValue [100, 99]"), 0);
  EXPECT_FLOAT_EQ(Number("lbValue [100, -1]"), 0);
  Eval("lbSetValue [100, 99, 5]");
  Eval("lbSetValue [100, -7, 5]");
  Eval("lbDelete [100, 99]");
  Eval("lbDelete [100, -1]");
  EXPECT_EQ(dialog->list->Size(), 3);
  Eval("lbDelete [100, 0]");
  EXPECT_EQ(dialog->list->Size(), 2);
  EXPECT_FLOAT_EQ(Number("lbValue [100, 0]"), 8) << "the items moved up";
  Eval("lbClear 100");
  EXPECT_FLOAT_EQ(Number("lbSize 100"), 0);
  EXPECT_EQ(state->GetError(), EvalOK);
}

TEST_F(DialogCommandsTest, ListsWithColumns) {
  TestDialog *dialog = OpenDialog();
  EXPECT_FLOAT_EQ(Number("lnbAddColumn [102, 0.7]"), 2) << "the column count minus 1";
  // An idc that is not a number gives -1, while the idc of another kind of control gives a value
  // without data; the column count of 3 below shows that none of these calls added a column.
  EXPECT_FLOAT_EQ(Number("lnbAddColumn [\"x\", 0.5]"), -1);
  EXPECT_EQ(Eval("lnbAddColumn [100, 0.5]").GetData(), nullptr) << "another control gives nothing";
  EXPECT_EQ(Eval("lnbAddColumn [104, 0.5]").GetData(), nullptr);
  EXPECT_EQ(dialog->table->GetColumnsCount(), 3);

  // The path is [row, column]. With the column left out, the table's current column is used, so
  // [0] reads 3 while column 1 is current and 0 while column 0 is.
  Eval("lnbSetValue [102, [0, 1], 3.4]");
  EXPECT_EQ(dialog->table->GetValue(0, 1), 3);
  EXPECT_FLOAT_EQ(Number("lnbValue [102, [0, 1]]"), 3);
  dialog->table->SetCurCol(1);
  EXPECT_FLOAT_EQ(Number("lnbValue [102, [0]]"), 3) << "the current column";
  dialog->table->SetCurCol(0);
  EXPECT_FLOAT_EQ(Number("lnbValue [102, [0]]"), 0);
  // Outside the table: the default, nothing written.
  EXPECT_FLOAT_EQ(Number("lnbValue [102, [5, 1]]"), 0);
  EXPECT_FLOAT_EQ(Number("lnbValue [102, [0, 9]]"), 0);
  EXPECT_FLOAT_EQ(Number("lnbValue [102, [-1, -1]]"), 0);
  Eval("lnbSetValue [102, [0, 9], 1]");
  Eval("lnbSetValue [102, [9, 0], 1]");
  Eval("lnbSetValue [102, [-1], 1]");
  EXPECT_EQ(dialog->table->GetValue(0, 0), 0);

  Eval("lnbSetCurSelRow [102, 1]");
  EXPECT_FLOAT_EQ(Number("lnbCurSelRow 102"), 1);
  const int notices = dialog->selectionChanges;
  Eval("lnbDeleteRow [102, 2]");
  EXPECT_EQ(dialog->table->GetRows(), 2) << "a row at the row count";
  // The last row goes first so that both indices are valid when used. The two deletions together
  // bring one notice, although the first removes the selected row.
  Eval("lnbDeleteRow [102, 1]");
  Eval("lnbDeleteRow [102, 0]");
  EXPECT_EQ(dialog->table->GetRows(), 0);
  EXPECT_FLOAT_EQ(Number("lnbCurSelRow 102"), -1);
  EXPECT_EQ(dialog->selectionChanges, notices + 1) << "emptied: -1 with notification";

  Eval("lnbDeleteColumn [102, 0]");
  EXPECT_EQ(dialog->table->GetColumnsCount(), 2);
  EXPECT_FLOAT_EQ(Number("lnbCurSelRow 100"), -1) << "a list box has no rows";
  EXPECT_EQ(state->GetError(), EvalOK);
}

TEST_F(DialogCommandsTest, SlidersAndTheirErrors) {
  TestDialog *dialog = OpenDialog();
  Eval("sliderSetRange [103, 0, 10]");
  Eval("sliderSetPosition [103, 4]");
  EXPECT_FLOAT_EQ(Number("sliderPosition 103"), 4);
  EXPECT_FLOAT_EQ(Number("sliderPosition 100"), 0);
  // The elements are the idc, the line step, the page step and, optionally, the grid step. Leaving
  // the last out sets the grid to 0 instead of keeping the earlier 5.
  Eval("sliderSetSpeed [103, 1, 2, 5]");
  EXPECT_FLOAT_EQ(dialog->slider->GetStepGrid(), 5);
  Eval("sliderSetSpeed [103, 1, 2]");
  EXPECT_FLOAT_EQ(dialog->slider->GetLineStep(), 1);
  EXPECT_FLOAT_EQ(dialog->slider->GetPageStep(), 2);
  EXPECT_FLOAT_EQ(dialog->slider->GetStepGrid(), 0);
  EXPECT_EQ(state->GetError(), EvalOK);

  Eval("sliderSetSpeed [103, 1]");
  EXPECT_EQ(state->GetError(), EvalDim);
  EXPECT_NE(ErrorText().find("dim 2 4"), std::string::npos) << ErrorText();
  Eval("sliderSetSpeed [103, \"a\", 2]");
  EXPECT_EQ(state->GetError(), EvalType);
  // Element 3 is checked first: a bool there is reported before the text.
  Eval("sliderSetSpeed [103, \"a\", 2, true]");
  EXPECT_EQ(state->GetError(), EvalType);
  EXPECT_NE(ErrorText().find("TYPEBOOL"), std::string::npos) << ErrorText();
  EXPECT_FLOAT_EQ(dialog->slider->GetLineStep(), 1) << "nothing set";
}

// ---- closing ----

TEST_F(DialogCommandsTest, TheFirstCloseWins) {
  TestDialog *dialog = OpenDialog();
  Eval("closeDialog 2");
  Eval("closeDialog 1");
  EXPECT_EQ(dialog->GetExitCode(), 2);

  Ref<UserDisplay> other = new UserDisplay();
  other->OnButtonClicked(2);
  EXPECT_EQ(other->GetExitCode(), 2);
  Ref<UserDisplay> closed = new UserDisplay();
  closed->Exit(1);
  closed->OnButtonClicked(2);
  EXPECT_EQ(closed->GetExitCode(), 1) << "a code already set stays";
  closed->OnButtonClicked(1);
  EXPECT_EQ(closed->GetExitCode(), 1);

  Ref<Display> shown = new Display();
  const GameValue value = GameValueExt(shown.GetRef());
  UIDisplayClose(state.get(), value, GameValue(3.0f));
  UIDisplayClose(state.get(), value, GameValue(4.0f));
  EXPECT_EQ(shown->GetExitCode(), 3);
}

TEST_F(DialogCommandsTest, DisplayValues) {
  // A null display equals nothing, not even another null one, so comparing with a null value
  // cannot serve as a null test; UIDisplayIsNull is there for that.
  const GameValue none = GameValueExt(static_cast<Display *>(nullptr)), alsoNone = GameValueExt(static_cast<Display *>(nullptr));
  EXPECT_FALSE(UIDisplayCmpE(state.get(), none, alsoNone).GetBool());
  EXPECT_TRUE(UIDisplayCmpNE(state.get(), none, alsoNone).GetBool());
  Ref<Display> one = new Display(), two = new Display();
  const GameValue a = GameValueExt(one.GetRef()), b = GameValueExt(two.GetRef());
  // Equality goes by the display named, not by the value object: a and a second value made from
  // one are equal.
  EXPECT_TRUE(UIDisplayCmpE(state.get(), a, GameValueExt(one.GetRef())).GetBool());
  EXPECT_FALSE(UIDisplayCmpNE(state.get(), a, GameValueExt(one.GetRef())).GetBool());
  EXPECT_FALSE(UIDisplayCmpE(state.get(), a, b).GetBool());
  EXPECT_TRUE(UIDisplayCmpNE(state.get(), a, b).GetBool());
  // A value of another type, here a number, counts as a null display.
  EXPECT_TRUE(UIDisplayIsNull(state.get(), GameValue(1.0f)).GetBool());
  EXPECT_TRUE(UIDisplayIsNull(state.get(), none).GetBool());
  EXPECT_FALSE(UIDisplayIsNull(state.get(), a).GetBool());
}

// ---- the safe zone ----

class SafeZoneTest : public DialogCommandsTest {
protected:
  void SetUp() override {
    DialogCommandsTest::SetUp();
    previousEngine = GEngine;
    GEngine = &engine;
    engine.width = 1920;
    engine.height = 1080;
    Area(0.125f, 0.0f, false);
  }
  void TearDown() override {
    GEngine = previousEngine;
    DialogCommandsTest::TearDown();
  }
  void Area(float left, float top, bool split) {
    EngineViewSettings view = engine.GetViewSettings();
    // The area is symmetric, the far edge being 1 minus the near one; left 0.5 therefore gives a
    // width of 0.
    view.uiTopLeftX = left, view.uiBottomRightX = 1 - left;
    view.uiTopLeftY = top, view.uiBottomRightY = 1 - top;
    view.tripleHead = split;
    engine.SetViewSettings(view);
  }
  void Expect(const char *command, float value) {
    const float got = Number(command);
    // The tolerance is relative for values above 1 and absolute below, so an expected 0 still has
    // 1e-6 of room.
    EXPECT_NEAR(got, value, std::fabs(value) > 1 ? 1e-6f * std::fabs(value) : 1e-6f) << command;
  }
  enginetest::RecordingEngine engine;
  Engine *previousEngine = nullptr;
};

TEST_F(SafeZoneTest, TheVisibleAreaInTheEnginesTwoDCoordinates) {
  // The interface covers 1 - 2 * 0.125 = 0.75 of 1920 pixels, that is 1440. The screen's left edge
  // lies 0.125 * 1920 = 240 pixels before it, so x is -240 / 1440 = -0.1666667 and the width is
  // 1920 / 1440 = 1.3333334.
  ASSERT_EQ(engine.Width2D(), 1440);
  Expect("SafeZoneX", -0.1666667f);
  Expect("SafeZoneW", 1.3333334f);
  Expect("SafeZoneY", 0.0f);
  Expect("SafeZoneH", 1.0f);
  // With the triple screen flag the plain commands describe the middle third, 640 of 1920 pixels:
  // x is (640 - 240) / 1440 = 0.2777778 and the width 640 / 1440 = 0.4444445. The Abs commands
  // keep describing the whole screen.
  Area(0.125f, 0.0f, true);
  Expect("SafeZoneX", 0.2777778f);
  Expect("SafeZoneW", 0.4444445f);
  Expect("SafeZoneXAbs", -0.1666667f);
  Expect("SafeZoneWAbs", 1.3333334f);
  Area(0.0f, 0.0f, false);
  Expect("SafeZoneX", 0.0f);
  Expect("SafeZoneW", 1.0f);
  // An area of zero width and height leaves nothing to divide by, and the commands answer -1, as
  // they do without an engine.
  Area(0.5f, 0.5f, false);
  for (const char *command : {"SafeZoneX", "SafeZoneW", "SafeZoneY", "SafeZoneH", "SafeZoneXAbs", "SafeZoneWAbs"})
    Expect(command, -1.0f);
  Area(0.125f, 0.0f, false);
  GEngine = nullptr;
  for (const char *command : {"SafeZoneX", "SafeZoneW", "SafeZoneY", "SafeZoneH", "SafeZoneXAbs", "SafeZoneWAbs"})
    Expect(command, -1.0f);
}

// ---- UserDisplay ----

// A user display that notes, as it goes, whether the world still names it.
class WatchedDialog : public UserDisplay {
public:
  explicit WatchedDialog(std::vector<std::string> &log) : _log(log) {}
  ~WatchedDialog() override { _log.push_back(GWorld && GWorld->GetUserDialog() ? "still named" : "pointer empty"); }

private:
  std::vector<std::string> &_log;
};

TEST_F(DialogCommandsTest, UserDisplaysAreCountedAndDestroyClearsTheWorldsPointerFirst) {
  // Other displays may be alive already, so the counts are compared with this starting value.
  const int32_t before = UserDisplay::LiveCount();
  std::vector<std::string> log;
  {
    Ref<UserDisplay> loose = new UserDisplay();
    EXPECT_EQ(UserDisplay::LiveCount(), before + 1);
    auto *dialog = new WatchedDialog(log);
    EXPECT_EQ(UserDisplay::LiveCount(), before + 2);
    ASSERT_TRUE(world.SetUserDialog(dialog));
    // The dialog pointer dangles from here on and is not used again. One log entry means one
    // destruction, and its text means that the world's pointer was emptied before it.
    dialog->Destroy();
    EXPECT_EQ(log, (std::vector<std::string>{"pointer empty"}));
    EXPECT_EQ(world.GetUserDialog(), nullptr);
    EXPECT_EQ(UserDisplay::LiveCount(), before + 1);
  }
  EXPECT_EQ(UserDisplay::LiveCount(), before);
}

} // namespace dialogcommandstest
