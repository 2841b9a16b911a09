// The key configuration: reserved keys, the key list's collision marks and
// row drawing, the configuration display's groups, buttons and lists, the
// capture dialog's keyboard and device capture, its lists and buttons, and
// the reset of its held keys.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/userConfig.hpp"

#include "lib/Ui/keyNames.hpp"
#include "lib/Ui/profileEditor.hpp"
#include "lib/Ui/sliders.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Ui/keyConfigFixture.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace keyconfigtest {

namespace {

// Counts over the whole range as well as probing the borders, so a key added to or dropped from
// the reserved ones shows even when it is not among the probes.
TEST(KeyReserved, EscapeDigitsAndFunctionKeysAreReserved) {
  int reserved = 0;
  for (int32_t code = 0; code < 512; ++code) reserved += IsKeyReserved(code) ? 1 : 0;
  // Codes 1 to 11 are Escape and the ten digits, 0x3B to 0x44 are F1 to F10, and 0x57 and 0x58 are
  // F11 and F12: 11 + 10 + 2 = 23.
  EXPECT_EQ(reserved, 23);
  for (int32_t code : {1, 11, 0x3B, 0x44, 0x57, 0x58}) EXPECT_TRUE(IsKeyReserved(code)) << code;
  // Mostly direct neighbours of the reserved ranges, such as 0x0C after the last digit and 0x45
  // after F10. 0x101 is the double tap of Escape, which does not count as reserved.
  for (int32_t code : {0, 0x0C, 0x1D, 0x45, 0x56, 0x59, 0x101}) EXPECT_FALSE(IsKeyReserved(code)) << code;
}

} // namespace

// Follows one code through the key list as actions gain and lose it. The collision marks are state
// kept by the list, so each toggle or removal has to refresh the marks of the other actions too,
// not just those of the action being changed.
TEST_F(KeyConfigTest, CollisionsFollowTheCollisionSetsAndTheOverlapOfCodes) {
  C2DKeys &keys = (Configure(), Keys());
  keys.ToggleKey(ActionA, LCtrl);
  keys.ToggleKey(ActionB, LCtrl);
  keys.ToggleKey(ActionC, LCtrl);
  EXPECT_TRUE(keys.IsColliding(ActionA, LCtrl));
  EXPECT_TRUE(keys.IsColliding(ActionB, LCtrl));
  EXPECT_FALSE(keys.IsColliding(ActionC, LCtrl)) << "C is in another collision set";
  EXPECT_EQ(Str(keys.GetCollisionText(ActionA, LCtrl)), "STR_USRACT_GEAR");
  EXPECT_EQ(keys.FindCollidingAction(ActionA, LCtrl), ActionB);
  EXPECT_EQ(Str(keys.GetCollisionText(ActionC, LCtrl)), "");
  EXPECT_EQ(keys.FindCollidingAction(ActionC, LCtrl), -1);

  // Other actions in index order: MoveForward (0) comes before Gear.
  keys.ToggleKey(UAUser1, LCtrl);
  // Only the first colliding action is named and the dots stand for the rest. Gear is named here
  // because it has a lower index than the action just added.
  EXPECT_EQ(Str(keys.GetCollisionText(ActionA, LCtrl)), "STR_USRACT_GEAR,...") << "a third colliding action";
  keys.RemoveKey(UAUser1, LCtrl);
  keys.ToggleKey(UAMoveForward, LCtrl);
  EXPECT_EQ(Str(keys.GetCollisionText(ActionA, LCtrl)), "STR_USRACT_MOVE_FORWARD,...");
  keys.RemoveKey(UAMoveForward, LCtrl);

  // A combination collides with the plain key that serves as its modifier.
  keys.RemoveKey(ActionA, LCtrl);
  // The top byte 0x1D is the Left Ctrl that must be held with the rest of the code. ActionB uses
  // that same key on its own, so pressing the combination would also trigger ActionB, and both
  // sides are marked.
  keys.ToggleKey(ActionA, 0x1D110001);
  EXPECT_TRUE(keys.IsColliding(ActionA, 0x1D110001));
  EXPECT_TRUE(keys.IsColliding(ActionB, LCtrl));
  // Flags are indexed by the position in the action's own list. The plain Left Ctrl was removed
  // before, so the combination is at position 0.
  EXPECT_TRUE(keys.GetCollisionFlag(ActionA, 0));

  keys.RemoveKey(ActionB, LCtrl);
  // Nothing was changed in ActionA's own list. Its mark goes only because the removal looks at the
  // other actions again.
  EXPECT_FALSE(keys.IsColliding(ActionA, 0x1D110001)) << "removing B's Left Ctrl clears A's flag";
  EXPECT_FALSE(keys.GetCollisionFlag(ActionA, 0));
}

// Group lists come from configuration data, so an index outside the table can reach the key list.
// Each access must then do nothing and each query must give its empty answer: no keys, no
// collision, -1.
TEST_F(KeyConfigTest, TheKeyTablesIgnoreActionsOutsideTheTable) {
  C2DKeys &keys = (Configure(), Keys());
  for (int32_t action : {-1, int32_t(UserActionCount), 1000}) {
    keys.ToggleKey(action, KeyX);
    keys.SetKeys(action, Codes({KeyX}));
    keys.RemoveKey(action, KeyX);
    keys.RemoveLastKey(action);
    EXPECT_EQ(keys.GetKeys(action).Size(), 0);
    EXPECT_FALSE(keys.IsColliding(action, KeyX));
    EXPECT_EQ(keys.FindCollidingAction(action, KeyX), -1);
  }
  keys.SetKeys(ActionA, Codes({KeyX, KeyY}));
  // The new list given here is the action's present one. Setting it must not empty the list before
  // its codes have been copied.
  keys.SetKeys(ActionA, keys.GetKeys(ActionA));
  EXPECT_EQ(Vec(keys.GetKeys(ActionA)), (std::vector<int32_t>{KeyX, KeyY})) << "set from its own table";
  keys.RemoveLastKey(ActionA);
  EXPECT_EQ(Vec(keys.GetKeys(ActionA)), (std::vector<int32_t>{KeyX}));
  // After this even a valid action is answered with an empty list, so a query on the destroyed
  // tables must still work.
  keys.DestroyKeyTables();
  EXPECT_EQ(keys.GetKeys(ActionA).Size(), 0);
}

// A bad index may appear as a row, but choosing that row must not open a dialog for an action that
// does not exist.
TEST_F(KeyConfigTest, AGroupNamingAnActionPastTheTableOpensNoDialog) {
  // Added before the display is built. The group already has three actions in rows 0 to 2, so the
  // bad one becomes row 3.
  GInput().keyGroups[0].actions.Add(UserActionCount + 3);
  DisplayConfigure &display = Configure();
  C2DKeys &keys = Keys();
  EXPECT_EQ(keys.GetRowAction(3), UserActionCount + 3);
  keys.SetCurSel(3, true);
  EXPECT_EQ(display.GetChild(), nullptr);
  display.OpenActionDialog(UserActionCount);
  EXPECT_EQ(display.GetChild(), nullptr);
  // Row 1 is ActionB. This shows that the missing dialog above was due to the index, and that
  // selecting with notification does open one.
  keys.SetCurSel(1, true);
  auto *dialog = dynamic_cast<DisplayConfigureAction *>(display.GetChild());
  ASSERT_NE(dialog, nullptr) << "selecting a key row opens the action dialog";
  EXPECT_EQ(dialog->GetAction(), ActionB);
  EXPECT_EQ(DisplayConfigureAction::ActionOf(nullptr, 7, false), 0) << "0 without a row table";
}

// Covers the way from the mapping into the display and back. The key list works on its own copy,
// and only leaving with exit code 1 carries that copy into the mapping.
TEST_F(KeyConfigTest, TheDisplayShowsTheGroupsAndTheirActions) {
  GInput().SetActionKeys(ActionB, Codes({KeyX}));
  DisplayConfigure &display = Configure();
  EXPECT_EQ(Rows(display, 108), (std::vector<std::string>{"Basic", "Other"}));
  EXPECT_EQ(Rows(display, 102), (std::vector<std::string>{"STR_USRACT_FIRE", "STR_USRACT_GEAR",
                                                           "STR_USRACT_LOCK_TARGETS"}));
  EXPECT_EQ(Vec(Keys().GetKeys(ActionB)), std::vector<int32_t>{KeyX}) << "filled from the mapping";
  EXPECT_EQ(display.GetChild(), nullptr) << "showing a group opens no dialog";
  EXPECT_TRUE(Keys().OnKeyDown(208));  // Down
  EXPECT_EQ(Keys().GetCurSel(), 1);
  EXPECT_EQ(display.GetChild(), nullptr) << "a row chosen with a key opens nothing";
  // The list is marked as handling a key only while OnKeyDown runs. If the mark stayed set, a
  // later choice made with the mouse would open no dialog either.
  EXPECT_FALSE(Keys().IsHandlingKey());
  // Changing the group refills list 102 and so moves its selection. That selection must not be
  // taken for the user choosing a row, or each change of group would open a dialog.
  List(display, 108)->SetCurSel(1, true);
  EXPECT_EQ(display.GetShownGroup(), 1);
  EXPECT_EQ(Rows(display, 102), std::vector<std::string>{"STR_USRACT_MOVE_FORWARD"});
  EXPECT_EQ(display.GetChild(), nullptr);

  // OK writes the key list back into the mapping; Cancel does not.
  Keys().ToggleKey(ActionA, KeyY);
  display.Exit(2);
  display.OnDestroy();
  EXPECT_EQ(GInput().GetActionKeys(ActionA).Size(), 0);
  // The new display fills its key list from the mapping, where ActionA still has no keys, so the
  // same toggle adds KeyY again. On the old list it would have removed it.
  DisplayConfigure &again = Configure();
  Keys().ToggleKey(ActionA, KeyY);
  again.Exit(1);
  again.OnDestroy();
  EXPECT_EQ(Vec(GInput().GetActionKeys(ActionA)), std::vector<int32_t>{KeyY});
}

// Mouse settings work differently from keys: each control writes to the input object at once,
// without waiting for OK. Button 101 puts the defaults back in both the key list and the mouse
// settings, and the controls must then show the new values.
TEST_F(KeyConfigTest, TheMouseButtonsListsAndSlidersSetTheInputSettings) {
  Input &input = GInput();
  input.SetDefaultKeys(ActionA, Codes({KeyX}));
  input.SetActionKeys(ActionA, Codes({KeyY}));
  input.revMouse = true;
  input.mouseSensitivityX = 1.5f;
  DisplayConfigure &display = Configure();
  EXPECT_EQ(Rows(display, 105), (std::vector<std::string>{"STR_CONFIG_YREVERSED", "STR_CONFIG_YNORMAL"}));
  // Row 0 is the reversed axis and row 1 the normal one, so the row is the opposite of the flag
  // read as a number.
  EXPECT_EQ(List(display, 105)->GetCurSel(), 0);
  EXPECT_FLOAT_EQ(Slider(display, 103)->GetThumbPos(), 1.5f);
  EXPECT_EQ(Text(display, 107), "STR_LEFT_BUTTON");

  display.OnButtonClicked(107);
  EXPECT_TRUE(input.mouseButtonsSwapped);
  EXPECT_EQ(Text(display, 107), "STR_RIGHT_BUTTON");

  // With the system setting switched on, a reset that simply cleared the flag would fail the check
  // below.
  Platform::SetMouseButtonsSwapped(true);
  display.OnButtonClicked(101);
  EXPECT_EQ(Vec(Keys().GetKeys(ActionA)), std::vector<int32_t>{KeyX});
  EXPECT_FALSE(input.revMouse);
  EXPECT_EQ(List(display, 105)->GetCurSel(), 1);
  EXPECT_TRUE(input.mouseButtonsSwapped) << "from the system setting";
  EXPECT_EQ(Text(display, 107), "STR_LEFT_BUTTON");
  EXPECT_FLOAT_EQ(input.mouseSensitivityX, 1.0f);
  EXPECT_FLOAT_EQ(input.mouseSensitivityY, 1.0f);
  EXPECT_FLOAT_EQ(Slider(display, 103)->GetThumbPos(), 1.0f);
  EXPECT_FLOAT_EQ(Slider(display, 104)->GetThumbPos(), 1.0f);

  List(display, 105)->SetCurSel(0, true);
  EXPECT_TRUE(input.revMouse);
  List(display, 105)->SetCurSel(1, true);
  EXPECT_FALSE(input.revMouse);
  display.OnSliderPosChanged(display.GetCtrl(104), 0.7f);
  EXPECT_FLOAT_EQ(input.mouseSensitivityY, 0.7f);

  // Only the closing of the controller configuration saves the joystick settings. Display 131 is
  // the action dialog, and its closing with the same exit code must not save.
  const int saves = GJoysticks().SaveCount();
  display.OnChildDestroyed(DisplayConfigure::ControllersIDD, 1);
  EXPECT_EQ(GJoysticks().SaveCount(), saves + 1) << "the controller configuration closed";
  display.OnChildDestroyed(131, 1);
  EXPECT_EQ(GJoysticks().SaveCount(), saves + 1);
}

// Feeds key events to an open dialog and compares the codes left in the list. A combination puts
// the held key in the top byte, as in 0x1D << 24 | 0x2D = 0x1D00002D, and a double tap adds 0x100,
// as in 0x100 + 0x2D = 0x12D.
TEST_F(KeyConfigTest, KeyboardCaptureBindsKeysCombinationsAndDoubleTaps) {
  // The defaults describe a plain press, so most cases name only the key. A release needs down set
  // to false.
  struct Press {
    int32_t key;
    bool down = true;
    bool doubleTap = false;
  };
  struct Case {
    const char *name;
    std::vector<Press> presses;
    std::vector<int32_t> codes;
  };
  // Where two presses make one input, only the final code may remain: Left Ctrl on its own is not
  // left beside the combination, nor the single X beside its double tap. Key 5 is reserved and
  // gives nothing alone, but it is accepted once Shift is held.
  const Case cases[] = {
      {"Left Ctrl, then X", {{LCtrl}, {KeyX}}, {0x1D00002D}},
      {"a double tap of X", {{KeyX}, {KeyX, false}, {KeyX, true, true}}, {0x12D}},
      {"a reserved key alone", {{Key5}}, {}},
      {"Left Shift held and 5", {{LShift}, {Key5}}, {0x2A000006}},
      {"a held key repeating", {{KeyX}, {KeyX}, {KeyX}}, {KeyX}},
      {"Left Ctrl and a double tap of X", {{LCtrl}, {KeyX, true, true}}, {0x1D00012D}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The cases leave their keys held. A new dialog starts with no held keys, so X left down by
    // one case does not become the modifier of the next case's first key.
    DisplayConfigureAction &dialog = Dialog(ActionA);
    for (const Press &press : c.presses) {
      GInput().NextFrame();
      // The double tap is known to the input object, not carried by the key event, so it has to be
      // fed before OnKeyDown asks for it.
      if (press.doubleTap) GInput().FeedKeyDoubleTap(press.key);
      if (press.down) EXPECT_TRUE(dialog.OnKeyDown(press.key));
      else dialog.OnKeyUp(press.key);
    }
    EXPECT_EQ(Vec(Keys().GetKeys(ActionA)), c.codes);
    EXPECT_EQ(RowCodes(dialog, 102), c.codes) << "the rows follow the codes";
    // The key list belongs to the display and outlives the dialog, so codes left here would show
    // up in the next case.
    for (int32_t code : c.codes) Keys().RemoveKey(ActionA, code);
  }
}

// The dialog edits the shared key list directly while it captures, so leaving with Escape has to
// put back the codes noted at opening. Escape itself must never be captured, not even for an
// excluded action, which could not be left by keyboard otherwise.
TEST_F(KeyConfigTest, EscapeRestoresTheOpeningCodesAndExcludedActionsAreNotCaptured) {
  GInput().SetActionKeys(ActionA, Codes({KeyY}));
  Configure();
  DisplayConfigureAction &dialog = Dialog(ActionA);
  dialog.OnKeyDown(KeyX);
  EXPECT_EQ(Vec(Keys().GetKeys(ActionA)), (std::vector<int32_t>{KeyY, KeyX}));
  // X is released first so that Escape arrives as a key pressed alone.
  dialog.OnKeyUp(KeyX);
  dialog.OnKeyDown(1);
  EXPECT_EQ(Vec(Keys().GetKeys(ActionA)), std::vector<int32_t>{KeyY});
  EXPECT_EQ(RowCodes(dialog, 102), std::vector<int32_t>{KeyY});
  EXPECT_EQ(dialog.GetExitCode(), 2) << "then the default handling: Escape closes";

  SetUserActionExcludedFromCapture(ActionB, true);
  DisplayConfigureAction &excluded = Dialog(ActionB);
  excluded.OnKeyDown(KeyX);
  EXPECT_EQ(Keys().GetKeys(ActionB).Size(), 0);
  excluded.OnKeyDown(1);
  EXPECT_EQ(excluded.GetExitCode(), 2);
}

// CaptureDevices looks at the mouse, joysticks, game pad and head tracker once per frame. Exactly
// one new input toggles its code. With two at once the dialog cannot tell which was meant and
// takes neither.
TEST_F(KeyConfigTest, DeviceCaptureTogglesOneNewInputPerFrame) {
  JoystickDevice stick;
  stick.name = "Stick";
  stick.devicePart = 0x100;
  stick.axisCount = 3;
  GJoysticks().Add(stick);
  GGamePad().SetEnabled(true);
  GHeadTracker().SetPresent(true);
  GHeadTracker().SetEnabled(true);

  enum Kind { RightClick, RightHold, RightDouble, Button3Double, StickButton2, StickAxis1Negative, PadButton1 };
  auto feed = [](Kind kind) {
    Input &input = GInput();
    JoystickDevice &device = GJoysticks().Get(0);
    switch (kind) {
    case RightClick: input.mouseCapture[1].click = true; break;
    case RightHold: input.mouseCapture[1].hold = true; break;
    case RightDouble: input.mouseCapture[1].doubleClick = true; break;
    case Button3Double: input.mouseCapture[3].doubleClick = input.mouseCapture[3].pressed = true; break;
    case StickButton2: device.buttonPressed[2] = true; break;
    // Each axis has two trigger flags, one per direction, and the negative ones start at 8, so
    // axis 1 pushed the negative way is 8 + 1 = 9. The value and the flag are set together, as a
    // real movement past the threshold would leave them.
    case StickAxis1Negative:
      device.axes[1] = -0.6f;
      device.axisArmed[9] = true;
      break;
    case PadButton1: GGamePad().buttonPressed[1] = true; break;
    }
  };
  // Starts a frame in which no joystick or game-pad input is left from the previous case. Without
  // it an old button would count as a second input and the capture would give nothing.
  auto nextFrame = [] {
    GInput().NextFrame();
    JoystickDevice &device = GJoysticks().Get(0);
    // Rebuilds the device from its identity alone, so buttons, axes and trigger flags all return
    // to their defaults. The head tracker is not touched here.
    device = JoystickDevice{device.name, device.type, device.devicePart, device.axisCount};
    GGamePad().buttonPressed[1] = false;
  };
  struct Case {
    const char *name;
    std::vector<int32_t> before;
    std::vector<Kind> inputs;
    std::vector<int32_t> codes;
  };
  // The upper part of a code names the kind of device. For the right mouse button, 0x10001 is a
  // hold, 0x80 more is a click (0x10081) and 0x100 more a double click (0x10101). Joystick codes
  // include the device part: 0x20000 + 0x100 + 2 = 0x20102 for button 2, and 0x30000 + 0x100 + 9 =
  // 0x30109 for the axis.
  const Case cases[] = {
      {"right click", {}, {RightClick}, {0x10081}},
      {"right hold", {}, {RightHold}, {0x10001}},
      {"right double click", {0x10001}, {RightDouble}, {0x10101}},
      {"button 3 double click", {0x10003}, {Button3Double}, {0x10103}},
      {"joystick button 2", {}, {StickButton2}, {0x20102}},
      {"joystick axis 1 negative", {}, {StickAxis1Negative}, {0x30109}},
      {"game-pad button 1", {}, {PadButton1}, {0x50001}},
      {"two inputs at once", {}, {StickButton2, PadButton1}, {}},
  };
  Configure();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Keys().SetKeys(ActionA, AutoArray<int32_t>());
    // The double-click cases begin with the hold code already bound, as the first click would have
    // left it. The double click must replace that code, not stand beside it.
    for (int32_t code : c.before) Keys().ToggleKey(ActionA, code);
    DisplayConfigureAction &dialog = Dialog(ActionA);
    nextFrame();
    for (Kind kind : c.inputs) feed(kind);
    dialog.CaptureDevices();
    EXPECT_EQ(Vec(Keys().GetKeys(ActionA)), c.codes);
    EXPECT_EQ(RowCodes(dialog, 102), c.codes);
    // Set whatever was captured, and even when nothing was.
    EXPECT_TRUE(GInput().rightButtonHandled);
  }

  // The axis trigger is taken: a second frame without re-arming gives
  // nothing.
  Keys().SetKeys(ActionA, AutoArray<int32_t>());
  DisplayConfigureAction &dialog = Dialog(ActionA);
  nextFrame();
  feed(StickAxis1Negative);
  dialog.CaptureDevices();
  EXPECT_FALSE(GJoysticks().Get(0).axisArmed[9]);
  // Capturing toggles, so if the trigger were still set, this second call would take the code out
  // again.
  dialog.CaptureDevices();
  EXPECT_EQ(Vec(Keys().GetKeys(ActionA)), std::vector<int32_t>{0x30109});

  // A head-tracker axis alone is captured; with another input nothing is.
  Keys().SetKeys(ActionA, AutoArray<int32_t>());
  nextFrame();
  // Alone in its frame, axis 3 in the positive direction gives 0x80000 + 3.
  GHeadTracker().axes[3] = 0.8f;
  GHeadTracker().axisArmed[3] = true;
  dialog.CaptureDevices();
  EXPECT_EQ(Vec(Keys().GetKeys(ActionA)), std::vector<int32_t>{0x80003});
  Keys().SetKeys(ActionA, AutoArray<int32_t>());
  nextFrame();
  GHeadTracker().axes[0] = -0.5f;
  // The head tracker has six axes, so its negative directions start at flag 6, which here belongs
  // to axis 0. The game-pad button fed next makes it two inputs.
  GHeadTracker().axisArmed[6] = true;
  feed(PadButton1);
  dialog.CaptureDevices();
  EXPECT_EQ(Keys().GetKeys(ActionA).Size(), 0);

  // A joystick switched off is not captured.
  nextFrame();
  // The joystick is named by its device part, the same 0x100 it was given above, and not by its
  // index.
  GJoysticks().SetSwitchedOff(0x100, true);
  feed(StickButton2);
  dialog.CaptureDevices();
  EXPECT_EQ(Keys().GetKeys(ActionA).Size(), 0);
}

// List 103 offers inputs that are awkward or impossible to capture by pressing them. Dragging one
// onto list 102 toggles it for the action, and dragging a row out of 102 removes it.
TEST_F(KeyConfigTest, TheSpecialListAndDraggingBetweenTheLists) {
  Configure();
  // The order of rows is checked as well as their content, since drags below pick a row by its
  // index. These nine come first, then any head-tracker codes, then the three combinations with
  // Left Ctrl.
  std::vector<int32_t> special = {0x10000, 0x10100, 0x1D, 0x100000, 0x100001, 0x100002, 0x100003, 0x100004, 0x100005};
  std::vector<int32_t> tail = {0x1D110000, 0x1D110081, 0x1D110002};
  DisplayConfigureAction &plain = Dialog(ActionA);
  std::vector<int32_t> expected = special;
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(RowCodes(plain, 103), expected) << "no head tracker";

  GHeadTracker().SetPresent(true);
  GHeadTracker().SetEnabled(true);
  // The list is filled when a dialog opens, so a new one is needed to see the head tracker. Its
  // six axes in two directions add twelve rows, from 0x80000 to 0x8000B.
  DisplayConfigureAction &dialog = Dialog(ActionA);
  expected = special;
  for (int32_t code = 0x80000; code <= 0x8000B; ++code) expected.push_back(code);
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(RowCodes(dialog, 103), expected);

  // Plays a whole drag in the order the display expects: start, move over the target, drop only if
  // the target accepted, then end in either case. A negative target stands for a point with no
  // control under it.
  auto drag = [&](int32_t source, int row, int32_t target) {
    dialog.OnLBDrag(source, dynamic_cast<CListBox *>(dialog.GetCtrl(source)), row);
    IControl *onto = target < 0 ? nullptr : dialog.GetCtrl(target);
    const bool accepted = dialog.OnLBDragging(onto, 0, 0);
    if (accepted) dialog.OnLBDrop(onto, 0, 0);
    dialog.EndDrag();
    return accepted;
  };
  // Row 7 of the special list is 0x100004: three single codes take rows 0 to 2, and 0x100000
  // starts at row 3. The head-tracker rows come later and do not shift it.
  EXPECT_TRUE(drag(103, 7, 102));
  EXPECT_EQ(Vec(Keys().GetKeys(ActionA)), std::vector<int32_t>{0x100004});
  EXPECT_EQ(RowCodes(dialog, 102), std::vector<int32_t>{0x100004});
  EXPECT_TRUE(drag(103, 7, 102));
  EXPECT_EQ(Keys().GetKeys(ActionA).Size(), 0) << "again removes it";
  EXPECT_TRUE(RowCodes(dialog, 102).empty());

  EXPECT_FALSE(drag(103, 0, 103)) << "from 103 only onto 102";
  Keys().ToggleKey(ActionA, KeyX);
  // Toggling through the key list does not tell the dialog, so its row has to be added by hand to
  // keep rows and codes in step.
  dialog.AddKeyRow(KeyX);
  EXPECT_FALSE(drag(102, 0, 102));
  EXPECT_TRUE(drag(102, 0, -1)) << "a row of 102 dragged out";
  EXPECT_EQ(Keys().GetKeys(ActionA).Size(), 0);
  EXPECT_TRUE(RowCodes(dialog, 102).empty());
}

// Button 104 deletes the selected code, 105 takes the defaults, 106 goes back to the codes noted
// at opening, and 107 does the same and then closes with exit code 2. After each step the rows
// must match the codes.
TEST_F(KeyConfigTest, TheDialogButtons) {
  Input &input = GInput();
  input.SetDefaultKeys(ActionA, Codes({KeyY, 0x10003}));
  input.SetActionKeys(ActionA, Codes({KeyX, LCtrl}));
  Configure();
  DisplayConfigureAction &dialog = Dialog(ActionA);
  EXPECT_EQ(Text(dialog, 101), "Keys of STR_USRACT_FIRE");
  EXPECT_EQ(Vec(dialog.GetOpeningKeys()), (std::vector<int32_t>{KeyX, LCtrl}));

  // Selected without notification; the delete button acts on the selected row. Removing row 0 of
  // two leaves a single row, and the selection must still point to an existing one.
  List(dialog, 102)->SetCurSel(0, false);
  dialog.OnButtonClicked(104);
  EXPECT_EQ(Vec(Keys().GetKeys(ActionA)), std::vector<int32_t>{LCtrl});
  EXPECT_EQ(RowCodes(dialog, 102), std::vector<int32_t>{LCtrl});
  EXPECT_EQ(List(dialog, 102)->GetCurSel(), 0) << "the last row";

  dialog.OnButtonClicked(105);
  // The defaults replace what was there: Left Ctrl is gone, not kept beside the new codes.
  EXPECT_EQ(Vec(Keys().GetKeys(ActionA)), (std::vector<int32_t>{KeyY, 0x10003}));
  EXPECT_EQ(RowCodes(dialog, 102), (std::vector<int32_t>{KeyY, 0x10003}));

  dialog.OnButtonClicked(106);
  EXPECT_EQ(Vec(Keys().GetKeys(ActionA)), (std::vector<int32_t>{KeyX, LCtrl}));
  EXPECT_EQ(RowCodes(dialog, 102), (std::vector<int32_t>{KeyX, LCtrl}));
  // A negative exit code means the dialog is still open.
  EXPECT_LT(dialog.GetExitCode(), 0);

  // The defaults are applied once more so that cancelling has a change to undo.
  dialog.OnButtonClicked(105);
  dialog.OnButtonClicked(107);
  EXPECT_EQ(Vec(Keys().GetKeys(ActionA)), (std::vector<int32_t>{KeyX, LCtrl}));
  EXPECT_EQ(dialog.GetExitCode(), 2);
}

// Buttons 108 and 109 step to the previous and next action. If the action belongs to the group
// being shown, the steps stay in that group, otherwise they run through the whole action table.
// Both wrap at their ends.
TEST_F(KeyConfigTest, PreviousAndNextWrapWithinTheGroupOrTheActions) {
  struct Case {
    int32_t from;
    int button;
    int32_t to;
  };
  // The shown group is A, B, C, so next from C is A. MoveForward is in the other group, which is
  // not shown, so the table applies: it has index 0, and previous from it wraps to the last
  // action.
  const Case cases[] = {
      {ActionC, 109, ActionA},         {ActionA, 108, ActionC},        {ActionB, 109, ActionC},
      {UAUser20, 109, UAMoveForward},  {UAMoveForward, 108, UAUser20}, {UAGear + 10, 109, UAGear + 11},
  };
  Configure();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.from);
    Dialog(c.from).OnButtonClicked(c.button);
    // Looked up again from the display, because the click may have replaced the dialog that
    // received it.
    auto *next = dynamic_cast<DisplayConfigureAction *>(configure->GetChild());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetAction(), c.to);
  }
  // Moving on to another action is done through the parent display, so a dialog without one must
  // ignore the button.
  DisplayConfigureAction orphan(nullptr, &Keys(), ActionA, true, true);
  orphan.OnButtonClicked(109);
  EXPECT_EQ(orphan.GetAction(), ActionA) << "no parent: nothing";
}

// A colliding row names the other action in brackets and uses the collision colour from the
// resource. A double click on it leads to that action's dialog, where the conflict can be settled.
TEST_F(KeyConfigTest, DoubleClickingACollidingRowOpensTheOtherAction) {
  Configure();
  Keys().ToggleKey(ActionA, LCtrl);
  Keys().ToggleKey(ActionB, LCtrl);
  Keys().ToggleKey(ActionA, KeyX);
  DisplayConfigureAction &dialog = Dialog(ActionA);
  EXPECT_EQ(Rows(dialog, 102), (std::vector<std::string>{"STR_DIK_LCONTROL [STR_USRACT_GEAR]", "STR_DIK_X"}));
  EXPECT_EQ(List(dialog, 102)->GetFtColor(0), PackedColor(Color(1, 0.5f, 0, 1))) << "collisionColor";
  EXPECT_EQ(List(dialog, 102)->GetFtColor(1), PackedColor(Color(1, 1, 1, 1))) << "colorText";
  // Row 1 has no collision, so the very same dialog must still be the child afterwards.
  dialog.OnLBDblClick(102, 1);
  EXPECT_EQ(configure->GetChild(), &dialog) << "no collision";
  dialog.OnLBDblClick(102, 0);
  auto *other = dynamic_cast<DisplayConfigureAction *>(configure->GetChild());
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->GetAction(), ActionB);
}

// Draws one row into a viewport that records its calls, then checks texts, positions, clipping and
// colours. The four codes are chosen so that each way of drawing appears once: normal, device not
// present, colliding and without a name.
TEST_F(KeyConfigTest, RowsDrawTheNameAndTheQuotedCodesInTheirColours) {
  GJoysticks().Clear();
  Configure();
  C2DKeys &keys = Keys();
  keys.ToggleKey(ActionA, KeyX);
  keys.ToggleKey(ActionA, 0x20105);  // no such joystick
  keys.ToggleKey(ActionA, LCtrl);
  keys.ToggleKey(ActionB, LCtrl);
  keys.ToggleKey(ActionA, 0xF0);  // no name
  // The widths below follow from this box: the name column takes 0.4 of 0.5 = 0.2, so the inputs
  // column starts at 0.1 + 0.2 = 0.3 and takes 0.6 of 0.5 = 0.3.
  keys.SetPos(0.1f, 0.1f, 0.5f, 0.3f);
  const PackedColor text(Color(1, 1, 1, 1));
  const PackedColor collision = keys.GetCollisionColor(), unavailable = keys.GetUnavailableColor();
  EXPECT_EQ(collision, PackedColor(Color(1, 0, 0, 1)));
  EXPECT_EQ(unavailable, PackedColor(Color(0.3f, 0.3f, 0.3f, 1)));

  uitest::RecordingViewport viewport;
  const Control::Rect rows{0.1f, 0.1f, 0.5f, 0.3f};
  keys.DrawItem(&viewport, 1, 0, false, 0.1f, rows);
  const std::vector<const uitest::RecordingViewport::Call *> texts = viewport.Of(uitest::RecordingViewport::Text);
  std::vector<std::string> drawn;
  for (const auto *call : texts) drawn.push_back(call->text);
  // Each code is drawn in separate calls, with the comma as a call of its own, so each can have
  // its own colour. A code without a name still takes its place as an empty pair of quotes.
  EXPECT_EQ(drawn, (std::vector<std::string>{"STR_USRACT_FIRE", "\"STR_DIK_X\"", ", ",
                                              "\"STR_INPUT_DEVICE_STICK_5\"", ", ", "\"STR_DIK_LCONTROL\"", ", ",
                                              "\"\""}));
  // Must hold before the indexing below: one name, four codes and three commas make eight calls.
  ASSERT_EQ(texts.size(), 8u);
  EXPECT_NEAR(texts[0]->clip.w, 0.2f, 1e-6f) << "the name clipped to its column (0.4 of 0.5)";
  EXPECT_NEAR(texts[1]->from.x, 0.308f, 1e-6f) << "the inputs column plus a gap";
  EXPECT_NEAR(texts[1]->clip.x, 0.3f, 1e-6f);
  EXPECT_NEAR(texts[1]->clip.w, 0.3f, 1e-6f);
  // The quoted name has 11 characters, and the recording viewport counts 0.01 for each, so the
  // comma starts 0.11 further on.
  EXPECT_NEAR(texts[2]->from.x, 0.308f + 0.11f, 1e-5f) << "advanced by the text's width";
  EXPECT_EQ(texts[1]->c0, text);
  // The odd indices are the codes and the even ones after 0 are commas, so 3 is the joystick
  // button and 5 is Left Ctrl.
  EXPECT_EQ(texts[3]->c0, unavailable);
  EXPECT_EQ(texts[5]->c0, collision);

  // The highlight covers the name cell for cell -1 and the inputs cell
  // for 0.
  keys.SetShowSelection(true);
  for (auto [cell, x, w] : {std::tuple{-1, 0.1f, 0.2f}, {0, 0.3f, 0.3f}}) {
    // Earlier calls are dropped so that the first picture found belongs to this cell's highlight.
    viewport.calls.clear();
    keys.SetHighlightedCell(cell);
    keys.DrawItem(&viewport, 1, 0, true, 0.1f, rows);
    const auto pictures = viewport.Of(uitest::RecordingViewport::Picture);
    ASSERT_FALSE(pictures.empty()) << cell;
    // Pictures are recorded in pixels, while the expected values are fractions of the screen,
    // hence the division and the wider tolerance for rounding.
    const float W = float(GEngine->Width2D()), H = float(GEngine->Height2D());
    EXPECT_NEAR(pictures[0]->rect.x / W, x, 2e-3f) << cell;
    EXPECT_NEAR(pictures[0]->rect.w / W, w, 2e-3f) << cell;
    (void)H;
  }
}

// The held keys live in the dialog, while the event that makes them stale reaches the input
// object. The dialog has to be found from the world's options display down through its children,
// and the calls before it opens check that a chain ending early does no harm.
TEST_F(KeyConfigTest, ForgettingKeysEmptiesTheHeldKeysOfAnOpenDialog) {
  ClearHeldKeys();  // nothing is open
  Ref<Display> menu = new Display();
  // The options display is the start of that chain. The fixture's tear-down takes it out of the
  // world again.
  GWorld->SetOptions(menu.GetRef());
  ClearHeldKeys();
  auto *display = new DisplayConfigure(menu.GetRef(), true);
  menu->SetChild(display);
  display->OpenActionDialog(ActionA);
  auto *dialog = dynamic_cast<DisplayConfigureAction *>(display->GetChild());
  ASSERT_NE(dialog, nullptr);
  // X is held when Y goes down, so the two become the combination 0x2D000015 in place of the
  // single X.
  dialog->OnKeyDown(KeyX);
  dialog->OnKeyDown(KeyY);
  EXPECT_EQ(dialog->GetHeldKeys().Size(), 2);
  // After this the dialog believes nothing is down, although no release was sent for either key.
  GInput().ForgetKeys();
  EXPECT_EQ(dialog->GetHeldKeys().Size(), 0);
  dialog->OnKeyDown(KeyY);
  EXPECT_EQ(Vec(display->GetKeys()->GetKeys(ActionA)), (std::vector<int32_t>{0x2D000015, KeyY}))
      << "Y still down is a new press, alone: no auto-repeat, no combination";
}

namespace {

// ---- construction, the key list of every action and closing ----

// The configuration resource with the key list's class entries and the
// types of 102 and 105 given; 108 is left out so the key list keeps one row
// per action.
std::string ConfigureResource(int keysType, const std::string &keysClass, int yAxisType,
                              const std::string &classEntries = "") {
  const std::string controls = Ctrl(101, 1) + Ctrl(102, keysType, keysClass) + Ctrl(103, 3) + Ctrl(104, 3) +
                               Ctrl(105, yAxisType) + Ctrl(106, 1) + Ctrl(107, 0);
  return "class RscDisplayConfigure { idd = 4; " + classEntries + " class controls { " + controls + " }; };\n";
}

// Without key groups the key list shows the entire action table, so a row's index is also the
// action's number. Tests call UseConfigure first to choose the resource the display is built from.
class KeyConfigProfileTest : public KeyConfigTest {
protected:
  void SetUp() override {
    KeyConfigTest::SetUp();
    GInput().keyGroups.Clear();
  }
  // Replaces the global resources and then the strings. Two more actions get texts that differ
  // from their keys, which shows that rows hold localized text and not the key itself.
  void UseConfigure(int keysType, const std::string &keysClass = "", int yAxisType = 5,
                    const std::string &classEntries = "") {
    UseGlobal(std::string(cutscenetest::CutsceneConfig) + ConfigureResource(keysType, keysClass, yAxisType, classEntries));
    Strings(std::string(UserActionTable()[UANetworkPlayers].stringId.Data()) + ",Players\n" +
            UserActionTable()[UAIngamePause].stringId.Data() + ",Pause\n");
  }
  static void AttachJoystick() {
    JoystickDevice device;
    device.name = "Stick";
    device.devicePart = 0x100;
    device.axisCount = 2;
    device.state = JoystickDevice::StateOn;
    GJoysticks().Add(device);
  }
  static std::vector<int32_t> Mapping(int32_t action) { return Vec(GInput().GetActionKeys(action)); }
};

// The simulation stays enabled only if both sides agree: the caller passes true and the resource
// does not switch it off. The second half checks that the button's text is taken from the flag
// when the display is built.
TEST_F(KeyConfigProfileTest, TheSimulationSwitchAndTheButtonsText) {
  struct Case {
    const char *classEntries;
    bool keep, simulation;
  };
  for (const Case &c : {Case{"", true, true}, Case{"", false, false}, Case{"enableSimulation = 0;", true, false},
                        Case{"enableSimulation = 0;", false, false}}) {
    UseConfigure(5, "", 5, c.classEntries);
    configure = new DisplayConfigure(nullptr, c.keep);
    EXPECT_EQ(configure->GetEnableSimulation(), c.simulation) << c.classEntries << c.keep;
  }
  UseConfigure(5);
  for (bool swapped : {false, true}) {
    GInput().mouseButtonsSwapped = swapped;
    EXPECT_EQ(Text(Configure(), 107), swapped ? "STR_RIGHT_BUTTON" : "STR_LEFT_BUTTON");
  }
}

// Building the display reads the profile's input settings when a joystick is attached and leaves
// the current ones alone when none is. The same profile is used both times, so only the device
// makes the difference.
TEST_F(KeyConfigProfileTest, TheProfilesInputSettingsAreLoadedOnlyWithAJoystick) {
  UseConfigure(5);
  // The key codes are decimal in the profile: 45 is 0x2D (KeyX) and 21 is 0x15 (KeyY).
  Profile("version = 2; revMouse = 1; mouseSensitivityX = 0.5; mouseSensitivityY = 1.75; keyFire[] = {45, 21};"
          " joystickSensitivity[] = {0.25, 2}; controller = \"Racing\"; vibrations = 0;");
  Input &input = GInput();
  // The controller settings are a global that the fixture's reset does not cover, so they are put
  // back to their defaults here and again at the end.
  GControllerSettings() = ControllerSettings();
  Configure();
  EXPECT_FALSE(input.revMouse);
  EXPECT_EQ(input.mouseSensitivityX, 1.0f);
  EXPECT_TRUE(Mapping(UAFire).empty());
  EXPECT_TRUE(GControllerSettings().scheme.IsEmpty());

  AttachJoystick();
  Configure();
  EXPECT_TRUE(input.revMouse);
  EXPECT_EQ(input.mouseSensitivityX, 0.5f);
  EXPECT_EQ(input.mouseSensitivityY, 1.75f);
  EXPECT_EQ(Mapping(UAFire), (std::vector<int32_t>{KeyX, KeyY}));
  EXPECT_EQ(input.joystickSensitivity[0], 0.25f);
  EXPECT_EQ(input.joystickSensitivity[1], 2.0f);
  // The profile lists only two values; the axes after them keep their default of 1.
  EXPECT_EQ(input.joystickSensitivity[2], 1.0f);
  EXPECT_EQ(Str(GControllerSettings().scheme), "Racing");
  EXPECT_FALSE(GControllerSettings().vibrations);
  GControllerSettings() = ControllerSettings();
}

// Checks that the key list starts as a copy of the whole mapping, with collision marks already
// worked out, and that edits to it stay in the copy. It also covers the colours and column widths
// the list takes from its class.
TEST_F(KeyConfigProfileTest, TheKeyListHasOneRowPerActionWithACopyOfItsKeys) {
  UseConfigure(5);
  Input &input = GInput();
  input.SetActionKeys(ActionA, Codes({KeyX, KeyY, KeyX}));
  input.SetActionKeys(ActionB, Codes({KeyX}));
  DisplayConfigure &display = Configure();
  ASSERT_NE(display.GetKeys(), nullptr);
  const std::vector<std::string> rows = Rows(display, 102);
  ASSERT_EQ(rows.size(), size_t(UserActionCount));
  // The localized texts of the actions' string keys, in table order.
  EXPECT_EQ(rows[UAFire], "STR_USRACT_FIRE");
  EXPECT_EQ(rows[UANetworkPlayers], "Players");
  EXPECT_EQ(rows[UAIngamePause], "Pause");
  EXPECT_EQ(Keys().GetCurSel(), 0);
  // Setting the first selection while the list is built must not open an action dialog.
  EXPECT_EQ(display.GetChild(), nullptr);
  for (int32_t action = 0; action < UserActionCount; ++action)
    EXPECT_EQ(Vec(Keys().GetKeys(action)), Mapping(action)) << action;
  // ActionA has KeyX too and sits in another subgroup of the same set. The marks must be there
  // without any toggle having been made.
  EXPECT_TRUE(Keys().IsColliding(ActionB, KeyX)) << "the copied keys are marked";
  Keys().ToggleKey(ActionB, KeyY);
  EXPECT_EQ(Mapping(ActionB), std::vector<int32_t>{KeyX}) << "the row's list is a copy";
  // Keys being captured are handled by the list.
  EXPECT_TRUE(Keys().OnKeyUp(KeyX));
  EXPECT_TRUE(Keys().OnChar('x', 1, 0));

  struct Case {
    std::string cls;
    PackedColor collision, disabled;
    float mainWidth, secondWidth;
  };
  // The empty class shows the defaults. In the second case only one width is given, and the other
  // stays at 0.6: it is not worked out as the remainder of 1.
  const Case cases[] = {
      {"", PackedColor(Color(1, 0, 0, 1)), PackedColor(Color(0.3f, 0.3f, 0.3f, 1)), 0.4f, 0.6f},
      {"mainCollumW = 0.5; collisionColor[] = {0, 0, 1, 1};", PackedColor(Color(0, 0, 1, 1)),
       PackedColor(Color(0.3f, 0.3f, 0.3f, 1)), 0.5f, 0.6f},
  };
  for (const Case &c : cases) {
    UseConfigure(5, c.cls);
    Configure();
    EXPECT_EQ(Keys().GetCollisionColor(), c.collision) << c.cls;
    EXPECT_EQ(Keys().GetUnavailableColor(), c.disabled) << c.cls;
    EXPECT_EQ(Keys().GetNameWidth(), c.mainWidth) << c.cls;
    EXPECT_EQ(Keys().GetInputsWidth(), c.secondWidth) << c.cls;
  }
}

TEST_F(KeyConfigProfileTest, TheMouseControlsShowTheCurrentSettings) {
  Input &input = GInput();
  input.mouseSensitivityX = 0.35f;
  input.mouseSensitivityY = 1.9f;
  // Both of these control types are filled with the two rows and get their selection from the
  // flag. Type 4, tried at the end, is not filled.
  for (int yAxisType : {5, 42}) {
    UseConfigure(5, "", yAxisType);
    for (bool reversed : {true, false}) {
      input.revMouse = reversed;
      DisplayConfigure &display = Configure();
      for (int idc : {103, 104}) {
        CSliderContainer *slider = Slider(display, idc);
        ASSERT_NE(slider, nullptr) << idc;
        // The range and steps are set by the display, as the resource here gives none. Both test
        // values, 0.35 and 1.9, lie inside 0.2 to 2.0, so they come back unclamped.
        EXPECT_EQ(slider->GetMinimum(), 0.2f);
        EXPECT_EQ(slider->GetMaximum(), 2.0f);
        EXPECT_EQ(slider->GetPageStep(), 0.15f);
        EXPECT_EQ(slider->GetLineStep(), 0.02f);
        EXPECT_EQ(slider->GetThumbPos(), idc == 103 ? 0.35f : 1.9f);
      }
      EXPECT_EQ(Rows(display, 105), (std::vector<std::string>{"STR_CONFIG_YREVERSED", "STR_CONFIG_YNORMAL"}))
          << yAxisType;
      EXPECT_EQ(List(display, 105)->GetCurSel(), reversed ? 0 : 1) << yAxisType;
    }
  }
  // A list of another kind is left as the resource makes it.
  UseConfigure(5, "", 4);
  EXPECT_EQ(Rows(Configure(), 105), std::vector<std::string>{});
}

// The mouse controls change the input settings while the display is open, so Cancel has to bring
// back values kept since it was opened. They must be kept as numbers, because a trip through the
// profile's text would lose the last bits.
TEST_F(KeyConfigProfileTest, CancelRestoresTheMouseSettingsExactlyAndWritesNothing) {
  UseConfigure(5);
  // Compared byte for byte at the end, line ends included, so even rewriting the same settings
  // would be noticed.
  const std::string stored = "version = 2;\r\nrevMouse = 0;\r\n";
  Profile(stored);
  Input &input = GInput();
  // Values that no decimal text gives back exactly.
  input.mouseSensitivityX = 1.0f / 3.0f;
  input.mouseSensitivityY = std::nextafter(0.7f, 1.0f);
  input.SetActionKeys(ActionA, Codes({KeyX}));
  DisplayConfigure &display = Configure();
  display.OnSliderPosChanged(display.GetCtrl(103), 1.2f);
  display.OnSliderPosChanged(display.GetCtrl(104), 0.4f);
  List(display, 105)->SetCurSel(0, true);
  display.OnButtonClicked(107);
  Keys().ToggleKey(ActionA, KeyY);
  // Confirms that the changes had really reached the input object, so the checks after closing
  // prove a restoration.
  ASSERT_TRUE(input.revMouse);
  ASSERT_TRUE(input.mouseButtonsSwapped);
  display.Exit(2);
  display.OnDestroy();
  EXPECT_FALSE(input.revMouse);
  EXPECT_FALSE(input.mouseButtonsSwapped);
  // Compared for exact equality on purpose; a tolerance would hide a value rounded on the way.
  EXPECT_EQ(input.mouseSensitivityX, 1.0f / 3.0f);
  EXPECT_EQ(input.mouseSensitivityY, std::nextafter(0.7f, 1.0f));
  EXPECT_EQ(Mapping(ActionA), std::vector<int32_t>{KeyX});
  EXPECT_EQ(ProfileText(), stored);
}

// Exit code 1 copies the key list into the mapping and then stores the settings. These are two
// separate steps: without a key list the mapping stays as it was but is still stored, and with a
// profile that cannot be parsed the settings still apply but the file is left alone.
TEST_F(KeyConfigProfileTest, OkAppliesTheKeyListAndWritesTheSettingsIntoTheProfile) {
  struct Case {
    const char *name;
    int keysType;
    const char *profile;
    bool written;
  };
  // Type 0 makes control 102 something other than a list, so the display has no key list. The last
  // profile has a class that is never closed, which makes parsing fail.
  const Case cases[] = {
      {"key list", 5, "version = 2; name = \"kept\";", true},
      {"no key list", 0, "version = 2; name = \"kept\";", true},
      {"unreadable profile", 5, "version = 2; class Broken {", false},
  };
  for (const Case &c : cases) {
    UseConfigure(c.keysType);
    Profile(c.profile);
    Input &input = GInput();
    input.SetActionKeys(ActionA, Codes({KeyX}));
    input.SetActionKeys(ActionB, Codes({KeyY}));
    // The previous case left the flag set, and it has to be off for the choice of row 0 to change
    // anything.
    input.revMouse = false;
    DisplayConfigure &display = Configure();
    EXPECT_EQ(display.GetKeys() != nullptr, c.keysType == 5) << c.name;
    display.OnSliderPosChanged(display.GetCtrl(103), 1.25f);
    List(display, 105)->SetCurSel(0, true);
    if (display.GetKeys()) {
      Keys().ToggleKey(ActionA, KeyY);
      // An empty list is a real value: the user has removed all keys of this action, and that must
      // be stored as well.
      Keys().SetKeys(ActionB, AutoArray<int32_t>());
    }
    display.Exit(1);
    display.OnDestroy();
    const bool edited = c.keysType == 5;
    EXPECT_EQ(Mapping(ActionA), edited ? (std::vector<int32_t>{KeyX, KeyY}) : std::vector<int32_t>{KeyX}) << c.name;
    EXPECT_EQ(Mapping(ActionB), edited ? std::vector<int32_t>{} : std::vector<int32_t>{KeyY}) << c.name;
    EXPECT_TRUE(input.revMouse) << c.name;
    EXPECT_EQ(input.mouseSensitivityX, 1.25f) << c.name;
    if (!c.written) {
      // Overwriting a file that could not be read would lose whatever it held, so its text must be
      // unchanged.
      EXPECT_EQ(ProfileText(), c.profile) << c.name;
      continue;
    }
    // What was written reads back into the input layer.
    ParamFile profile;
    ASSERT_TRUE(ParseUserParams(profile)) << ProfileText();
    EXPECT_TRUE(bool(profile.FindEntry("name"))) << "the other keys stay";
    // The input object is given other values first, so that the ones found after loading can only
    // have come from the file.
    input.SetActionKeys(ActionA, AutoArray<int32_t>());
    // Not empty on purpose: in the first case the load has to bring ActionB back to no keys at
    // all, which works only if the empty list was written out.
    input.SetActionKeys(ActionB, Codes({Key5}));
    input.revMouse = false;
    input.mouseSensitivityX = 1;
    input.LoadSettings(profile);
    EXPECT_EQ(Mapping(ActionA), edited ? (std::vector<int32_t>{KeyX, KeyY}) : std::vector<int32_t>{KeyX}) << c.name;
    EXPECT_EQ(Mapping(ActionB), edited ? std::vector<int32_t>{} : std::vector<int32_t>{KeyY}) << c.name;
    EXPECT_TRUE(input.revMouse) << c.name;
    EXPECT_EQ(input.mouseSensitivityX, 1.25f) << c.name;
  }
}

} // namespace

} // namespace keyconfigtest
