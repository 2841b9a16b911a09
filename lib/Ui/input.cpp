// The global input state and its test feed.
#include "lib/Ui/input.hpp"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/clocks.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Ui/keyConfig.hpp"
#include "lib/Ui/profileEditor.hpp"

namespace {

bool ValidAction(int32_t action) { return action >= 0 && action < UserActionCount; }
bool ValidKey(int32_t key) { return key >= 0 && key < Input::KeyCount; }
bool ValidButton(int32_t button) { return button >= 0 && button < Input::MouseButtonCount; }

// The getters return references, so an invalid action needs an empty list that outlives the call.
const AutoArray<int32_t> &NoKeys() {
  static const AutoArray<int32_t> none;
  return none;
}

// The profile entry of an action's codes: "key" and the action's name.
RStringB ActionKeysEntryName(int32_t action) {
  // An action named CarForward is stored as "keyCarForward". Loading and saving both build the
  // name here, which keeps them in step.
  return RStringB((std::string("key") + UserActionTable()[action].name.Data()).c_str());
}

// The entry when it is a plain value (not a class or an array).
ParamEntryPtr InputProfileValue(const ParamEntry &profile, const char *name) {
  ParamEntryPtr entry = profile.FindEntry(name);
  return entry && !entry->IsClass() && !entry->IsArray() ? entry : ParamEntryPtr();
}

void ReadInputFloat(const ParamEntry &profile, const char *name, float &value) {
  // A missing entry leaves the value alone, so the caller's default or earlier setting stays.
  if (ParamEntryPtr entry = InputProfileValue(profile, name)) value = entry->GetFloat();
}

} // namespace

float ActionValue::Apply(float raw, float scale) const {
  // The curve sees the raw value; scaling comes after it and the offset last, itself unscaled.
  // Without a curve, raw 0.5, scale 2, factor 1.5 and offset 0.1 give 1.6.
  const float shaped = curve ? curve->Apply(raw) : raw;
  return shaped * scale * factor + offset;
}

// The modifier keys by scan code: left and right shift, control, alt and
// the system keys. Held, they only change other keys.
constexpr int32_t InputModifierKeys[] = {0x2A, 0x36, 0x1D, 0x9D, 0x38, 0xB8, 0xDB, 0xDC};

Input::Input() : doubleClickTime(Platform::DoubleClickTimeMs()) {
  // Each action's binding starts with the action's own index as its source.
  for (int32_t i = 0; i < UserActionCount; ++i) _actionBindings[i].source = i;
  for (int32_t key : InputModifierKeys) _keyNoRepeat[key] = true;
  // The header gives the thresholds no initial values, so they must be filled here. The gap
  // between 0.5 and 0.3 keeps a trembling trigger from pressing again and again.
  std::fill(std::begin(padButtonDownThreshold), std::end(padButtonDownThreshold), 0.5f);
  std::fill(std::begin(padButtonUpThreshold), std::end(padButtonUpThreshold), 0.3f);
}

// With the default thresholds 0.6 presses, 0.4 keeps the button down and 0.2 releases it. Only the
// change to down counts a press, which GetPadButtonToDo takes later. Call it after the pad value
// of the frame has been set.
bool Input::StepPadButton(int32_t index) {
  if (index < 0 || index >= PadInputCount) return false;
  const float value = GetPadValue(index);
  bool &down = _padButtonDown[index];
  if (!down && value > padButtonDownThreshold[index]) down = true, ++_padPresses[index];
  else if (down && value < padButtonUpThreshold[index]) down = false;
  return down;
}

// With a delay of 500 and an interval of 100, a key down at 1000 gives 1 at once, the next 1 at
// the first call from 1500 on, and -1 at the first call after it went up. The state is kept per
// slot, so each slot needs a call every frame.
int Input::StepDelivery(int32_t slot, bool down, bool repeats, int32_t nowMs) {
  if (slot < 0 || slot >= DeliverySlotCount) return 0;
  Delivery &state = _delivery[slot];
  if (!down) {
    // A release is delivered only after a press was. A key let go after ResetDelivery therefore
    // gives nothing.
    if (!state.down) return 0;
    state.down = false;
    return -1;
  }
  if (!state.down) {
    state.down = true;
    state.since = nowMs;
    state.next = int32_t(int64_t(nowMs) + std::max(keyRepeatDelayMs, 0));
    return 1;
  }
  // The first repeat waits for the delay, later ones for the interval. The difference is taken in
  // 64 bits so that it cannot overflow.
  if (!repeats || int64_t(nowMs) - state.next < 0) return 0;
  // One repeat a frame however long the frame took; the next one is due an
  // interval after this one (at least 1 ms, so a zero interval cannot flood).
  state.next = int32_t(int64_t(nowMs) + std::max(keyRepeatIntervalMs, 1));
  return 1;
}

// Keys and buttons still down count as newly pressed at their next step; for a controller button
// that also adds a pending press. Repeat marks and thresholds stay.
void Input::ResetDelivery() {
  for (Delivery &state : _delivery) state = Delivery();
  std::fill(std::begin(_padButtonDown), std::end(_padButtonDown), false);
}

float Input::GetAction(int32_t action) const { return ValidAction(action) ? _actionValues[action] : 0.0f; }

bool Input::GetActionToDo(int32_t action) {
  if (!ValidAction(action) || _actionPresses[action] <= 0) return false;
  // Takes all pending presses at once: three presses before the query give one true, not three.
  _actionPresses[action] = 0;
  return true;
}

ActionAxisValue Input::GetActionAxisValue(int32_t positive, int32_t negative) const {
  ActionAxisValue axis;
  axis.positive = GetAction(positive);
  axis.negative = GetAction(negative);
  // Only the positive action's curve is used. An invalid positive action has none and the plain
  // difference is returned.
  if (ValidAction(positive)) axis.curve = _actionBindings[positive].curve;
  const float difference = axis.positive - axis.negative;
  // The curve gets the signed difference, so it must cope with negative input: 0.25 against 1
  // passes -0.75.
  axis.value = axis.curve ? axis.curve->Apply(difference) : difference;
  return axis;
}

float Input::GetFastForward() const {
  const float fast = GetAction(UACarFastForward);
  // With turbo, 0.8 forward and 0.5 fast make 1.3, cut to 1. Without turbo the fast value is
  // returned as it is, not clamped.
  if (GetAction(UAVehicleTurbo) > 0.5f) return std::clamp(GetAction(UACarForward) + fast, 0.0f, 1.0f);
  return fast;
}

float Input::GetHeliFastForward() const {
  float value = GetAction(UAHeliFastForward);
  // Any turbo value above 0 counts here, while GetFastForward needs more than 0.5; a value of 0.3
  // adds the forward part only for the helicopter.
  if (IsActionHeld(UAVehicleTurbo)) value += GetAction(UAHeliForward);
  return std::clamp(value, 0.0f, 1.0f);
}

ActionValue &Input::GetActionValue(int32_t action) {
  // The result is writable, so an invalid action gets a scratch record. It is reset on each such
  // call, so that what one caller wrote does not reach the next; do not keep the reference.
  static ActionValue none;
  if (!ValidAction(action)) {
    none = ActionValue();
    return none;
  }
  return _actionBindings[action];
}

const AutoArray<int32_t> &Input::GetActionKeys(int32_t action) const {
  return ValidAction(action) ? _keyMapping[action] : NoKeys();
}

const AutoArray<int32_t> &Input::GetActionKeysByName(const char *name) const {
  return GetActionKeys(FindUserAction(name));
}

void Input::SetActionKeys(int32_t action, const AutoArray<int32_t> &codes) {
  // Replaces the whole list. References handed out by GetActionKeys point into this table and show
  // the new codes.
  if (ValidAction(action)) _keyMapping[action] = codes;
}

const AutoArray<int32_t> &Input::GetDefaultKeys(int32_t action) const {
  return ValidAction(action) ? _defaultKeys[action] : NoKeys();
}

void Input::SetDefaultKeys(int32_t action, const AutoArray<int32_t> &codes) {
  if (ValidAction(action)) _defaultKeys[action] = codes;
}

namespace {

bool InputGroupHas(const AutoArray<int32_t> &group, int32_t action) {
  for (int32_t member : group)
    if (member == action) return true;
  return false;
}

} // namespace

bool Input::ActionsMayCollide(int32_t a, int32_t b) const {
  // Checked first, so a shared non-colliding group wins over any collision set.
  for (const AutoArray<int32_t> &group : nonCollidingGroups)
    if (InputGroupHas(group, a) && InputGroupHas(group, b)) return false;
  for (const AutoArray<AutoArray<int32_t>> &set : collisionSets) {
    // The two flags are gathered over all groups of one set but start anew for the next. Actions
    // in different groups of the same set may collide; one found only in the first set and one
    // only in the second do not.
    bool hasA = false, hasB = false;
    for (const AutoArray<int32_t> &group : set) {
      hasA = hasA || InputGroupHas(group, a);
      hasB = hasB || InputGroupHas(group, b);
    }
    if (hasA && hasB) return true;
  }
  return false;
}

float Input::GetKeyState(int32_t code) const {
  if (ValidKey(code)) return _keys[code];
  // 0x10002 is mouse button 2 and 0x50004 pad input 4. A code with a modifier in its top byte
  // matches no family and gives 0, so a combination must go through SplitCombination first.
  const int32_t index = code & 0xFFFF;
  switch (code >> 16) {
  case InputMouseButtonBase >> 16:
    return ValidButton(index) && _mouse[index].held ? 1.0f : 0.0f;
  case InputPadBase >> 16:
    return GetPadValue(index);
  default:
    return 0;
  }
}

bool Input::GetKeyToDo(int32_t key, bool consume) {
  if (!ValidKey(key)) return false;
  // The presses are counted by the global functions, not in this object, so every user of those
  // functions shares one count per key.
  return ::GetKeyPressCount(key, consume) > 0;
}

int8_t Input::GetKeyPressCount(int32_t key, bool clear) {
  // The :: is needed: without it the method would call itself.
  return ValidKey(key) ? ::GetKeyPressCount(key, clear) : int8_t(0);
}

void Input::MarkKeyUsed(int32_t code) {
  // Adds a code only once. The range is not checked, so mouse and pad codes can be marked as well
  // as keys; NextFrame empties the list.
  if (!IsKeyUsed(code)) _usedKeys.Add(code);
}

bool Input::IsKeyUsed(int32_t code) const {
  for (int i = 0; i < _usedKeys.Size(); ++i) {
    if (_usedKeys[i] == code) return true;
  }
  return false;
}

void Input::SplitCombination(int32_t code, int32_t &modifier, int32_t &input) {
  // Unsigned, because a modifier such as 0x9D sets the top bit and shifting a negative value would
  // spread it into the result. 0x9D110001 splits into modifier 0x9D and input 0x10001.
  const uint32_t bits = uint32_t(code);
  modifier = int32_t(bits >> 24);
  input = int32_t(bits & 0xFFFF);
  if (((bits >> 16) & 0xFF) == 0x11) input += InputMouseButtonBase;
}

float Input::GetMouseButton(int32_t button) {
  if (!ValidButton(button)) return 0;
  // Noted even when the button is up, and forgotten by NextFrame. GetKeyState and
  // GetMouseButtonState read the button without this mark.
  _mouseAsked[button] = true;
  return _mouse[button].held ? 1.0f : 0.0f;
}

bool Input::WasMouseButtonAsked(int32_t button) const { return ValidButton(button) && _mouseAsked[button]; }

const MouseButtonState &Input::GetMouseButtonState(int32_t button) const {
  static const MouseButtonState none;
  return ValidButton(button) ? _mouse[button] : none;
}

float Input::GetPadValue(int32_t index) const { return index >= 0 && index < PadInputCount ? _pad[index] : 0.0f; }

bool Input::GetCheat(int32_t index, bool reset) {
  // Cheats are flags, not counts: entering one twice before it is taken still gives one true.
  if (index < 0 || index >= CheatCount || !_cheats[index]) return false;
  if (reset) _cheats[index] = false;
  return true;
}

int32_t Input::TakeTypedCheat(int32_t index) {
  if (index < 0 || index >= CheatCount) return 0;
  return std::exchange(_typedCheats[index], 0);
}

int32_t Input::TakeCheatCommand() {
  const int32_t command = cheatCommand;
  cheatCommand = 0;
  return command;
}

bool Input::GetDebugKeyToDo(int32_t index, bool consume) {
  if (index < 0 || index >= DebugKeyCount || _debugKeys[index] <= 0) return false;
  // Drops all pending presses of the key, not just one.
  if (consume) _debugKeys[index] = 0;
  return true;
}

// Pad values, cheats, debug keys, codes marked as used and the delivery state stay. Delivery has
// its own ResetDelivery.
void Input::ClearKeys() {
  std::fill(std::begin(_keys), std::end(_keys), 0.0f);
  std::fill(std::begin(_actionValues), std::end(_actionValues), 0.0f);
  std::fill(std::begin(_actionPresses), std::end(_actionPresses), 0);
  // Also forgets which buttons are down, so one still held counts as a new press at its next feed.
  for (MouseButtonState &button : _mouse) button = MouseButtonState();
  std::fill(std::begin(_padPresses), std::end(_padPresses), 0);
  objectTurn = objectTurnStepA = objectTurnStepB = false;
  // These counts live outside the object and can only be emptied key by key.
  for (int32_t key = 0; key < KeyCount; ++key) ::GetKeyPressCount(key, true);
}

void Input::ForgetKeys() {
  ClearKeys();
  ClearHeldKeys();
}

void Input::NextFrame() {
  ++_frame;
  // Clears the counts but keeps held and lastPressTime, which must last across frames. Clicks not
  // taken by now are lost, whereas key, action and pad presses wait until they are taken.
  for (MouseButtonState &button : _mouse) button.presses = button.releases = 0, button.doubleClick = false;
  std::fill(std::begin(_mouseAsked), std::end(_mouseAsked), false);
  _usedKeys.Clear();
  for (MouseCaptureState &button : mouseCapture) button = MouseCaptureState();
  rightButtonHandled = false;
  std::fill(std::begin(_doubleTaps), std::end(_doubleTaps), false);
  mouseLeft = mouseRight = mouseUp = mouseDown = mouseWheel = 0;
}

void Input::FeedActionValue(int32_t action, float value) {
  if (ValidAction(action)) _actionValues[action] = value;
}

void Input::FeedActionPress(int32_t action, int32_t count) {
  // Presses add up until GetActionToDo or ClearKeys drops them; the action's value is not changed.
  if (ValidAction(action)) _actionPresses[action] += count;
}

void Input::FeedKey(int32_t key, float value) {
  if (ValidKey(key)) _keys[key] = value;
}

void Input::FeedKeyPresses(int32_t key, int32_t count) {
  if (ValidKey(key)) ::AddKeyPresses(key, count);
}

void Input::FeedMouseButton(int32_t button, bool held, bool doubleClick, uint32_t time) {
  if (!ValidButton(button)) return;
  MouseButtonState &state = _mouse[button];
  // Only a change of state counts, so feeding a held button again adds nothing. Down, up and down
  // within one frame gives two presses and one release.
  if (held && !state.held) ++state.presses, state.lastPressTime = time;
  if (!held && state.held) ++state.releases;
  state.held = held;
  // Once set, the mark stays until NextFrame or ClearKeys, so a later feed in the same frame
  // cannot wipe it out.
  state.doubleClick = state.doubleClick || doubleClick;
}

void Input::FeedPadValue(int32_t index, float value) {
  if (index >= 0 && index < PadInputCount) _pad[index] = value;
}

void Input::FeedPadPress(int32_t index) {
  if (index >= 0 && index < PadInputCount) ++_padPresses[index];
}

bool Input::GetPadButtonToDo(int32_t index, bool consume) {
  if (index < 0 || index >= PadInputCount || _padPresses[index] <= 0) return false;
  // Takes a single press, so two presses answer two consuming queries, unlike GetActionToDo.
  if (consume) --_padPresses[index];
  return true;
}

bool Input::GetMouseClickToDo(int32_t button, bool consume) {
  if (!ValidButton(button) || _mouse[button].presses <= 0) return false;
  // Lowers the same count that GetMouseButtonState shows, so later readers in the frame see one
  // press fewer.
  if (consume) --_mouse[button].presses;
  return true;
}

void Input::FeedCheat(int32_t index) {
  if (index >= 0 && index < CheatCount) _cheats[index] = true;
}

void Input::FeedTypedCheat(int32_t index, int32_t value) {
  if (index >= 0 && index < CheatCount) _typedCheats[index] = value;
}

void Input::FeedDebugKey(int32_t index) {
  if (index >= 0 && index < DebugKeyCount) ++_debugKeys[index];
}

void Input::LoadSettings(const ParamEntry &profile) {
  ReadControllerSettings(profile, GControllerSettings());
  for (int32_t action = 0; action < UserActionCount; ++action) {
    ParamEntryPtr entry = profile.FindEntry(ActionKeysEntryName(action).Data());
    // A missing or non-array entry keeps the action's codes, but an empty array is taken over and
    // leaves the action without keys.
    if (!entry || !entry->IsArray()) continue;
    AutoArray<int32_t> codes;
    for (int i = 0; i < entry->GetSize(); ++i) codes.Add((*entry)[i].GetInt());
    _keyMapping[action] = codes;
  }
  if (ParamEntryPtr entry = InputProfileValue(profile, "revMouse")) revMouse = entry->GetBool();
  ReadInputFloat(profile, "mouseSensitivityX", mouseSensitivityX);
  ReadInputFloat(profile, "mouseSensitivityY", mouseSensitivityY);
  ParamEntryPtr joystick = profile.FindEntry("joystickSensitivity");
  // Reads at most as many values as there are axes; a shorter array leaves the remaining axes as
  // they were.
  if (joystick && joystick->IsArray())
    for (int i = 0; i < joystick->GetSize() && i < int(std::size(joystickSensitivity)); ++i)
      joystickSensitivity[i] = (*joystick)[i].GetFloat();
}

void Input::SaveSettings(ParamEntry &profile) const {
  WriteControllerSettings(profile, GControllerSettings());
  for (int32_t action = 0; action < UserActionCount; ++action) {
    const RStringB name = ActionKeysEntryName(action);
    // The old array is removed first, so that the new one holds just the current codes. An action
    // without codes still gets an empty array, which LoadSettings reads back as no keys.
    profile.Delete(name.Data());
    ParamEntryPtr entry = profile.AddArray(name);
    if (!entry) continue;
    for (int32_t code : _keyMapping[action]) entry->AddValue(code);
  }
  // Stored as 0 or 1 and read back with GetBool.
  profile.Add(RStringB("revMouse"), int32_t(revMouse ? 1 : 0));
  profile.Add(RStringB("mouseSensitivityX"), mouseSensitivityX);
  profile.Add(RStringB("mouseSensitivityY"), mouseSensitivityY);
  profile.Delete("joystickSensitivity");
  if (ParamEntryPtr joystick = profile.AddArray(RStringB("joystickSensitivity")))
    for (float value : joystickSensitivity) joystick->AddValue(value);
}

void Input::LoadControllerSchemes() {
  // Cleared first, so the early return below leaves no scheme applied.
  controllerScheme = RString();
  ParamEntryPtr schemes = Pars().FindEntry("ControllerSchemes");
  ParamEntryPtr first;
  // Stops at the first class entry and skips plain values. A missing or non-class
  // ControllerSchemes ends the loop at once and leaves first null.
  for (int i = 0; schemes && schemes->IsClass() && i < schemes->GetEntryCount() && !first; ++i)
    if (ParamEntryPtr entry = schemes->GetEntry(i); entry && entry->IsClass()) first = entry;
  // Past this test schemes is known to be a class, which the lookup below relies on.
  if (!first) {
    LogReportLine("No controller scheme found in ControllerSchemes");
    return;
  }
  const RString &wanted = GControllerSettings().scheme;
  ParamEntryPtr scheme = schemes->FindEntry(wanted.Data() ? wanted.Data() : "");
  if (!scheme || !scheme->IsClass()) {
    LogReportLine("Controller scheme %s not found", wanted.Data() ? wanted.Data() : "");
    // Falls back to the first scheme in configuration order. The player's setting keeps the name
    // he asked for; only controllerScheme tells what was applied.
    scheme = first;
  }
  controllerScheme = RString(scheme->GetName().Data());
  LogDebugLine("Applying controller scheme %s", controllerScheme.Data());
}

Input &GInput() {
  static Input input;
  return input;
}

// A nonzero keyLock2 makes the answer false even while keyLock is set.
bool CheckDifficultyKeyLock() { return GInput().keyLock && GInput().keyLock2 == 0; }
