/*
 * Builds the shared state in which the key configuration displays can be opened without a game
 * running. The displays read and write the global input object, so set-up empties that object
 * first and then gives it known key groups and collision sets. A test usually changes the global
 * mapping, calls Configure to build a display from it, and reaches the capture dialog through
 * Dialog and the key list through Keys. Because the display takes its values while it is being
 * built, a mapping or resource changed later shows only in the next display.
 */
#pragma once
// The set-up of the key and controller configuration tests: the resources
// of the configuration displays, string keys that show as themselves (the
// key and action names the tests read), three actions (Fire and Gear in one
// collision set, LockTargets in another) in two key groups, and input
// devices emptied before and after each test. The engine, the world and the
// reported lines are the difficulty fixture's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Es/Platform/systemCursor.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/inputDevices.hpp"
#include "lib/Ui/keyConfig.hpp"
#include "tests/lib/Ui/optionsDifficultyFixture.hpp"

namespace keyconfigtest {

using cutscenetest::Str;
using difficultytest::Ctrl;
using difficultytest::Resource;

constexpr int32_t ActionA = UAFire, ActionB = UAGear, ActionC = UALockTargets;
constexpr int32_t LCtrl = 0x1D, KeyX = 0x2D, KeyY = 0x15, LShift = 0x2A, Key5 = 0x06;

// Gives each control just the idc and type the displays look for: in the first display 102, 105
// and 108 are lists (type 5) and 103 and 104 are sliders (type 3). The title of the action dialog
// holds a %s that the dialog fills with the action's name, and its list 102 carries colours that
// differ from the key list's defaults, so a test can tell which source was used.
inline std::string KeyConfigResources() {
  const std::string configure = Ctrl(101, 1) + Ctrl(102, 5) + Ctrl(103, 3) + Ctrl(104, 3) + Ctrl(105, 5) +
                                Ctrl(106, 1) + Ctrl(107, 0) + Ctrl(108, 5);
  const std::string action =
      "class C101 { idc = 101; type = 0; style = 0; x = 0; y = 0; w = 0.5; h = 0.05; font = \"f\"; sizeEx = 0.03;"
      " text = \"Keys of %s\"; colorText[] = {1, 1, 1, 1}; };" +
      Ctrl(102, 5, "collisionColor[] = {1, 0.5, 0, 1}; disabledKeyColor[] = {0.5, 0.5, 0.5, 1};") + Ctrl(103, 5) +
      Ctrl(104, 1) + Ctrl(105, 1) + Ctrl(106, 1) + Ctrl(107, 1) + Ctrl(108, 1) + Ctrl(109, 1);
  return Resource("RscDisplayConfigure", 4, configure) + Resource("RscDisplayConfigureAction", 131, action);
}

inline const char *const KeyConfigStrings[] = {
    "STR_DIK_X", "STR_DIK_Y", "STR_DIK_LCONTROL", "STR_DIK_LSHIFT", "STR_DIK_5", "STR_DIK_ESCAPE",
    "STR_KEYBOARD_FORMAT_DOUBLE_TAP", "STR_MOUSE_FORMAT_HOLD", "STR_MOUSE_FORMAT_DOUBLE_CLICK",
    "STR_INPUT_DEVICE_MOUSE_0", "STR_INPUT_DEVICE_MOUSE_1", "STR_INPUT_DEVICE_MOUSE_2", "STR_INPUT_DEVICE_MOUSE_3",
    "STR_INPUT_DEVICE_MOUSE_LEFT", "STR_INPUT_DEVICE_MOUSE_RIGHT", "STR_INPUT_DEVICE_MOUSE_UP",
    "STR_INPUT_DEVICE_MOUSE_DOWN", "STR_INPUT_DEVICE_MOUSE_WHEEL_UP", "STR_INPUT_DEVICE_MOUSE_WHEEL_DOWN",
    "STR_INPUT_DEVICE_STICK_5", "STR_INPUT_DEVICE_STICK_AXIS_X", "STR_INPUT_DEVICE_STICK_AXIS_Y",
    "STR_INPUT_DEVICE_STICK_AXIS_Z", "STR_INPUT_DEVICE_TRACKIR_0", "STR_INPUT_DEVICE_TRACKIR_3",
    "STR_USRACT_FIRE", "STR_USRACT_GEAR", "STR_USRACT_LOCK_TARGETS", "STR_USRACT_MOVE_FORWARD",
    "STR_LEFT_BUTTON", "STR_RIGHT_BUTTON", "STR_CONFIG_YREVERSED", "STR_CONFIG_YNORMAL", "STR_TRACK_IR",
    "STR_ENABLE_CONTROLLER", "STR_DISABLE_CONTROLLER", "STR_CUSTOMIZE_CONTROLLER_TITLE",
    "STR_ACTIVE_CONTROLLER_REMOVED", "STR_DISP_CONTINUE",
};

// Empties the input layer's tables and devices.
inline void ResetInputTables() {
  Input &input = GInput();
  input.keyGroups.Clear();
  input.nonCollidingGroups.Clear();
  input.collisionSets.Clear();
  // The capture exclusion is kept outside the input object, per action, so it has to be cleared
  // here with the key tables or it would carry over into the next test.
  for (int32_t action = 0; action < UserActionCount; ++action) {
    input.SetActionKeys(action, AutoArray<int32_t>());
    input.SetDefaultKeys(action, AutoArray<int32_t>());
    SetUserActionExcludedFromCapture(action, false);
  }
  input.revMouse = false;
  input.mouseButtonsSwapped = false;
  input.mouseSensitivityX = input.mouseSensitivityY = 1;
  for (float &value : input.joystickSensitivity) value = 1;
  input.NextFrame();
  GJoysticks().Clear();
  GGamePad() = GamePad();
  GHeadTracker().SetPresent(false);
  GHeadTracker().SetEnabled(false);
  for (float &axis : GHeadTracker().axes) axis = 0;
  for (bool &armed : GHeadTracker().axisArmed) armed = false;
  Platform::SetMouseButtonsSwapped(false);
}

inline AutoArray<int32_t> Codes(std::initializer_list<int32_t> codes) {
  AutoArray<int32_t> out;
  for (int32_t code : codes) out.Add(code);
  return out;
}

// Copies the codes into a standard vector, which compares by value and prints its elements when an
// expectation fails.
inline std::vector<int32_t> Vec(const AutoArray<int32_t> &codes) { return std::vector<int32_t>(codes.begin(), codes.end()); }

class KeyConfigTest : public difficultytest::DifficultyTest {
protected:
  // The reset must come before the groups and sets are added, since it clears both tables.
  void SetUp() override {
    DifficultyTest::SetUp();
    UseResources("");
    Strings("");
    ResetInputTables();
    Input &input = GInput();
    KeyGroup first;
    first.name = "Basic";
    first.actions = Codes({ActionA, ActionB, ActionC});
    KeyGroup second;
    second.name = "Other";
    second.actions = Codes({UAMoveForward});
    input.keyGroups.Add(first);
    input.keyGroups.Add(second);
    // A collision set is a list of subgroups. ActionA stands alone in one subgroup and ActionB
    // shares the other with two more actions, so a code of ActionA can collide with those three.
    // ActionC is in a set of its own and collides with none of them.
    AutoArray<AutoArray<int32_t>> set1, set2;
    set1.Add(Codes({ActionA}));
    set1.Add(Codes({ActionB, UAMoveForward, UAUser1}));
    set2.Add(Codes({ActionC}));
    input.collisionSets.Add(set1);
    input.collisionSets.Add(set2);
  }
  void TearDown() override {
    // The order matters: the world and the fixture let go of their displays first, then the tables
    // behind the displays are emptied, and the base class tears down last.
    if (GWorld) GWorld->SetOptions(nullptr);
    configure = Ref<DisplayConfigure>();
    ResetInputTables();
    DifficultyTest::TearDown();
  }
  // The extra rows (the first row of a key holds), the keys that show as
  // themselves and the removed-controller texts.
  void Strings(const std::string &extra) {
    std::string strings = extra;
    for (const char *key : KeyConfigStrings) strings += std::string(key) + "," + key + "\n";
    GlobalStrings(strings + "STR_CONTROLLER_REMOVED,Reconnect\nSTR_LOCKED_CONTROLLER_REMOVED,Reconnect to port %d\n");
  }
  void UseResources(const std::string &more) { UseGlobal(std::string(cutscenetest::CutsceneConfig) + KeyConfigResources() + more); }
  // Replaces the display held by the fixture, so references taken from an earlier one, its key
  // list and its dialog included, must not be used afterwards.
  DisplayConfigure &Configure() {
    configure = new DisplayConfigure(nullptr, true);
    return *configure;
  }
  // The configuration with the capture dialog of the action open.
  DisplayConfigureAction &Dialog(int32_t action) {
    // An existing display is kept, so edits already made in its key list are what the dialog opens
    // with. The action must lie inside the action table, because no dialog opens for others.
    if (!configure) Configure();
    configure->OpenActionDialog(action);
    auto *dialog = dynamic_cast<DisplayConfigureAction *>(configure->GetChild());
    EXPECT_NE(dialog, nullptr);
    return *dialog;
  }
  // Needs a display built by Configure or Dialog, from a resource whose control 102 is a list.
  C2DKeys &Keys() { return *configure->GetKeys(); }
  // Reads the code stored with each row, not its text. A missing list gives the same empty result
  // as a list without rows.
  static std::vector<int32_t> RowCodes(const ControlsContainer &display, int idc) {
    std::vector<int32_t> codes;
    for (int i = 0; List(display, idc) && i < List(display, idc)->GetSize(); ++i)
      codes.push_back(List(display, idc)->GetValue(i));
    return codes;
  }

  Ref<DisplayConfigure> configure;
};

} // namespace keyconfigtest
