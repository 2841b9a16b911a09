#pragma once
// The global input state: user-action values and presses, keyboard keys by
// scan code, mouse buttons, game-pad inputs, cheats and debug keys. Nothing
// reads devices here: the test feed (Feed...) is the only source of input.
//
// Input codes are 32 bits: the low word is the input, the byte above it the
// family (0x00 keyboard scan codes 0..255, 0x01 mouse buttons, 0x05 game-pad
// inputs, 0x11 a mouse button inside a combination) and the top byte a
// modifier key's scan code.
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Ui/userActions.hpp"

class ParamEntry;

// The first code of each family.
constexpr int32_t InputMouseButtonBase = 0x10000;
constexpr int32_t InputPadBase = 0x50000;

// Game-pad inputs by index (code InputPadBase + index).
enum PadInput : int32_t {
  PadA = 0,
  PadB = 1,
  PadX = 2,
  PadY = 3,
  PadUp = 4,
  PadDown = 5,
  PadLeft = 6,
  PadRight = 7,
  PadStart = 8,
  PadBack = 9,
  PadBlack = 10,
  PadWhite = 11,
  PadLeftTrigger = 12,
  PadRightTrigger = 13,
  PadLeftThumb = 14,
  PadRightThumb = 15,
  PadLeftThumbXRight = 16,
  PadLeftThumbYUp = 17,
  PadRightThumbXRight = 18,
  PadRightThumbYUp = 19,
  PadLeftThumbXLeft = 20,
  PadLeftThumbYDown = 21,
  PadRightThumbXLeft = 22,
  PadRightThumbYDown = 23,
};

// The mapping of a raw input value onto the value an action gives; the base
// curve is the identity (curves are configured by the controller settings).
class ResponseCurve : public RefCount {
public:
  virtual float Apply(float raw) const { return raw; }
};

// How one bound input feeds an action: factor, source code, offset and
// response curve (null: identity).
struct ActionValue {
  float factor = 1;
  int32_t source = 0;
  float offset = 0;
  Ref<ResponseCurve> curve;

  ActionValue() = default;
  explicit ActionValue(int32_t source, ResponseCurve *curve = nullptr) : source(source), curve(curve) {}
  // The raw value through the curve, scaled by the given and own factor,
  // plus the offset.
  float Apply(float raw, float factor) const;
};

// The value of two opposite actions: the signed value and its two parts.
struct ActionAxisValue {
  float value = 0;
  float positive = 0;
  float negative = 0;
  Ref<ResponseCurve> curve;
};

struct MouseButtonState {
  // Presses and releases counted in the current frame.
  int32_t presses = 0;
  int32_t releases = 0;
  bool held = false;
  bool doubleClick = false;
  uint32_t lastPressTime = 0;
};

// A group of user actions that the key configuration shows together.
struct KeyGroup {
  RString name;
  AutoArray<int32_t> actions;
};

// What a mouse button did in the current frame, as the key capture reads
// it: pressed (went down), clicked (a short press), double-clicked, held.
struct MouseCaptureState {
  bool pressed = false;
  bool click = false;
  bool doubleClick = false;
  bool hold = false;
};

class Input {
public:
  static constexpr int32_t KeyCount = 256;
  static constexpr int32_t MouseButtonCount = 8;
  static constexpr int32_t PadInputCount = 32;
  static constexpr int32_t CheatCount = 32;
  static constexpr int32_t DebugKeyCount = 32;

  Input();

  // ---- user actions ----
  // The analog value 0..1; 0 when not held or not an action.
  float GetAction(int32_t action) const;
  // True when the action was pressed since the last query; takes the press.
  bool GetActionToDo(int32_t action);
  bool IsActionHeld(int32_t action) const { return GetAction(action) > 0; }
  // The positive action's value minus the negative's through the pair's
  // response curve (the positive action's).
  float GetActionAxis(int32_t positive, int32_t negative) const { return GetActionAxisValue(positive, negative).value; }
  ActionAxisValue GetActionAxisValue(int32_t positive, int32_t negative) const;
  // "CarFastForward", or clamp("CarForward" + "CarFastForward", 0, 1) while
  // "VehicleTurbo" is above 0.5.
  float GetFastForward() const;
  // "HeliFastForward", plus "HeliForward" while "VehicleTurbo" is held,
  // clamped to 0..1.
  float GetHeliFastForward() const;
  // The curve and source record of an action's binding.
  ActionValue &GetActionValue(int32_t action);

  // ---- key mapping ----
  // The input codes bound to an action; empty until loaded (or set).
  const AutoArray<int32_t> &GetActionKeys(int32_t action) const;
  // The same by action name (ignoring case); empty for an unknown name.
  const AutoArray<int32_t> &GetActionKeysByName(const char *name) const;
  void SetActionKeys(int32_t action, const AutoArray<int32_t> &codes);
  // The default codes of an action ("CfgDefaultKeysMapping"); empty for an
  // action outside the table.
  const AutoArray<int32_t> &GetDefaultKeys(int32_t action) const;
  void SetDefaultKeys(int32_t action, const AutoArray<int32_t> &codes);

  // ---- the player's profile ----
  // Reads the input settings of a profile: the controller settings
  // (GControllerSettings), each action's codes ("key" and the action's
  // name, an array of codes), "revMouse", "mouseSensitivityX",
  // "mouseSensitivityY" and "joystickSensitivity". A missing entry keeps
  // the value before.
  void LoadSettings(const ParamEntry &profile);
  // Writes the same entries into the profile; the caller saves it.
  void SaveSettings(ParamEntry &profile) const;
  // Reloads the schemes of "ControllerSchemes" of the resource
  // configuration and applies the controller settings' scheme: one that is
  // not there is reported and the first scheme is applied; without any
  // scheme that is reported and none is applied.
  void LoadControllerSchemes();
  // The scheme applied last; empty while none is.
  RString controllerScheme;

  // ---- the key configuration's tables ----
  // The groups the key configuration shows, in order.
  AutoArray<KeyGroup> keyGroups;
  // Actions that are both in one of these groups never collide.
  AutoArray<AutoArray<int32_t>> nonCollidingGroups;
  // Actions that both occur in the groups of one set may collide.
  AutoArray<AutoArray<AutoArray<int32_t>>> collisionSets;
  // False when both actions are in one non-colliding group; true when both
  // occur in the groups of one collision set; false otherwise.
  bool ActionsMayCollide(int32_t a, int32_t b) const;

  // ---- keys and input codes ----
  // The state of an input code: a key's value (1 while held), a mouse
  // button's held state or a pad input's value; 0 for any other code.
  float GetKeyState(int32_t code) const;
  // True when the key was pressed since the last consuming query.
  bool GetKeyToDo(int32_t key, bool consume);
  // The pending presses of a key (saturating at 127); cleared on request.
  int8_t GetKeyPressCount(int32_t key, bool clear);
  // Marks a code as taken by the interface for this frame.
  void MarkKeyUsed(int32_t code);
  bool IsKeyUsed(int32_t code) const;
  // Splits a combination code into the modifier's scan code and the input
  // code (a mouse button of a combination becomes its plain button code).
  static void SplitCombination(int32_t code, int32_t &modifier, int32_t &input);

  // ---- mouse ----
  // The held amount of a button (1 or 0); notes that it was asked.
  float GetMouseButton(int32_t button);
  bool WasMouseButtonAsked(int32_t button) const;
  const MouseButtonState &GetMouseButtonState(int32_t button) const;
  // The input time of the current frame (ms, the clock the press times
  // use) and the longest time between two presses of a double click
  // (the platform's setting, read at start-up).
  uint32_t inputTime = 0;
  uint32_t doubleClickTime;
  // Whether the left or the right key of the pair is held: shift (0x2A,
  // 0x36), ctrl (0x1D, 0x9D) and alt (0x38, 0xB8).
  bool IsShiftHeld() const { return IsPairHeld(0x2A, 0x36); }
  bool IsCtrlHeld() const { return IsPairHeld(0x1D, 0x9D); }
  bool IsAltHeld() const { return IsPairHeld(0x38, 0xB8); }
  // The three pairs at once, as the interface's events pass them.
  struct Modifiers {
    bool shift, ctrl, alt;
  };
  Modifiers GetModifiers() const { return {IsShiftHeld(), IsCtrlHeld(), IsAltHeld()}; }
  float mouseLeft = 0, mouseRight = 0, mouseUp = 0, mouseDown = 0;
  float mouseWheel = 0;
  // The mouse movement of the frame, as the displays' mouse events pass it.
  float mouseMoveX = 0, mouseMoveY = 0;
  bool revMouse = false;
  // The left and right buttons trade places.
  bool mouseButtonsSwapped = false;
  // "mouseSensitivityX", "mouseSensitivityY".
  float mouseSensitivityX = 1, mouseSensitivityY = 1;
  // The default joystick sensitivity of each axis ("joystickSensitivity").
  float joystickSensitivity[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  // What each mouse button did this frame (the key capture reads it).
  MouseCaptureState mouseCapture[MouseButtonCount];
  // Marks the right button's pending click, double click and hold as
  // handled, so that nothing else acts on them this frame.
  void MarkRightButtonHandled() { rightButtonHandled = true; }
  bool rightButtonHandled = false;
  // Whether the key was double-tapped in this frame.
  bool IsKeyDoubleTapped(int32_t key) const { return ValidKeyCode(key) && _doubleTaps[key]; }
  // The virtual cursor, -1..1 on each axis (scripts may set it).
  float cursorX = 0, cursorY = 0;

  // True when the mouse button went down in this frame and that press
  // was not taken yet; consume takes one press.
  bool GetMouseClickToDo(int32_t button, bool consume);

  // ---- game pad ----
  float GetPadValue(int32_t index) const;
  // True when the controller button went down since the last consuming
  // query (StepPadButton or the feed counts the presses).
  bool GetPadButtonToDo(int32_t index, bool consume);

  // ---- delivery of held keys and controller buttons to the displays ----
  // A key is delivered when it goes down; held past the repeat delay it is
  // delivered again at each repeat interval (application time, ms), unless
  // it is marked as not repeating (the modifier keys from the start).
  int32_t keyRepeatDelayMs = 500;
  int32_t keyRepeatIntervalMs = 100;
  bool IsKeyRepeating(int32_t key) const { return !ValidKeyCode(key) || !_keyNoRepeat[key]; }
  void SetKeyRepeating(int32_t key, bool repeating) {
    if (ValidKeyCode(key)) _keyNoRepeat[key] = !repeating;
  }
  // Controller button i (code InputPadBase + i) goes down when its value
  // rises above its upper threshold and up when it falls below its lower
  // one; digital buttons give 0 or 1 and pass both.
  float padButtonDownThreshold[PadInputCount];
  float padButtonUpThreshold[PadInputCount];
  // Whether the controller's buttons are delivered at all.
  bool padButtonsEnabled = true;
  // The buttons that form combinations with each other: while two or more
  // of them are down none of them is delivered alone.
  bool padCombinationButton[PadInputCount] = {};
  // The two controller codes that are never delivered as buttons.
  static bool IsPadButtonExcluded(int32_t index) { return index == 24 || index == 25; }
  // The button's state after its value was read this frame.
  bool StepPadButton(int32_t index);
  // The delivery step of one code, slot 0..255 a key and KeyCount + i the
  // controller button i: +1 to deliver a press (the first or a repeat), -1
  // to deliver the release, 0 for nothing.
  static constexpr int32_t DeliverySlotCount = KeyCount + PadInputCount;
  int StepDelivery(int32_t slot, bool down, bool repeats, int32_t nowMs);
  // Forgets what was delivered (the keys are held anew).
  void ResetDelivery();

  // ---- cheats and debug keys ----
  // True when the cheat was entered; reset takes it.
  bool GetCheat(int32_t index, bool reset);
  // The pending cheat command (3: end the mission); taking it resets it.
  int32_t TakeCheatCommand();
  int32_t cheatCommand = 0;
  // The value a typed cheat code left in its slot (0: none); taking it
  // clears the slot. Out-of-range slots hold nothing.
  int32_t TakeTypedCheat(int32_t index);
  bool GetDebugKeyToDo(int32_t index, bool consume);

  // ---- the construction camera's turning ----
  // While objectTurn is held (a mouse button), the construction camera
  // turns the object it carries instead of itself; with either step state
  // also held it turns it in steps of 45 degrees. Which buttons make these
  // states belongs to the key mapping; tests set them.
  bool objectTurn = false;
  bool objectTurnStepA = false, objectTurnStepB = false;
  // The model viewer's mouse switches: while on, the mouse actions
  // (TervMove...) also turn the previewed object / move the viewer camera.
  bool objectViewerMouse = false;
  bool cameraViewerMouse = false;

  // ---- key lock ----
  bool keyLock = false;
  int32_t keyLock2 = 0;

  // Clears key, button and action states and pending presses.
  void ClearKeys();
  // The reset of the key state: ClearKeys, then the open key capture
  // dialogs forget the keys they saw held (ClearHeldKeys).
  void ForgetKeys();
  // Starts the next input frame: counts it and clears the per-frame counts.
  void NextFrame();
  // The input codes that arrived this frame with their values, emptied at
  // the start of each world frame.
  struct FrameKeyCode {
    int32_t code = 0;
    float value = 0;
  };
  AutoArray<FrameKeyCode> frameKeyCodes;
  // A mouse button press that arrived while the codes were read; the next
  // frame adds it as DeferredMouseButtonCode.
  bool deferredMouseButton = false;
  static constexpr int32_t DeferredMouseButtonCode = 0x10081;
  // Back to no keys held (when the simulation starts); counted.
  void ResetState() {
    ClearKeys();
    ++_stateResets;
  }
  int GetStateResets() const { return _stateResets; }
  int32_t GetFrameNumber() const { return _frame; }

  // ---- the test feed ----
  void FeedActionValue(int32_t action, float value);
  void FeedActionPress(int32_t action, int32_t count = 1);
  void FeedKey(int32_t key, float value);
  void FeedKeyPresses(int32_t key, int32_t count);
  void FeedMouseButton(int32_t button, bool held, bool doubleClick = false, uint32_t time = 0);
  void FeedPadValue(int32_t index, float value);
  void FeedPadPress(int32_t index);
  void FeedCheat(int32_t index);
  void FeedTypedCheat(int32_t index, int32_t value);
  void FeedDebugKey(int32_t index);
  void FeedKeyDoubleTap(int32_t key) {
    if (ValidKeyCode(key)) _doubleTaps[key] = true;
  }

private:
  bool IsPairHeld(int32_t left, int32_t right) const { return GetKeyState(left) > 0 || GetKeyState(right) > 0; }
  static bool ValidKeyCode(int32_t key) { return key >= 0 && key < KeyCount; }
  struct Delivery {
    bool down = false;
    int32_t since = 0, next = 0;
  };
  Delivery _delivery[DeliverySlotCount];
  bool _keyNoRepeat[KeyCount] = {};
  bool _padButtonDown[PadInputCount] = {};
  int32_t _padPresses[PadInputCount] = {};
  float _actionValues[UserActionCount] = {};
  int32_t _actionPresses[UserActionCount] = {};
  ActionValue _actionBindings[UserActionCount];
  AutoArray<int32_t> _keyMapping[UserActionCount];
  AutoArray<int32_t> _defaultKeys[UserActionCount];
  bool _doubleTaps[KeyCount] = {};
  float _keys[KeyCount] = {};
  AutoArray<int32_t> _usedKeys;
  MouseButtonState _mouse[MouseButtonCount];
  bool _mouseAsked[MouseButtonCount] = {};
  float _pad[PadInputCount] = {};
  bool _cheats[CheatCount] = {};
  int32_t _typedCheats[CheatCount] = {};
  int32_t _debugKeys[DebugKeyCount] = {};
  int32_t _frame = 0;
  int _stateResets = 0;
};

// The global input object, built on first use.
Input &GInput();

// The key-lock switch that lets menus show controller buttons as key labels:
// the lock flag set and the second lock word clear.
bool CheckDifficultyKeyLock();
