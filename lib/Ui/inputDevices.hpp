#pragma once
// The input devices beside keyboard and mouse. No device is read here: the
// joysticks, the game pad and the head tracker hold what the set-up (or a
// test) puts in them, and what callers send them is recorded, so the
// callers' effects can be seen.
#include <array>
#include <cstdint>
#include <map>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"

// The last force-feedback values sent; (0, 0, 0) is the stop.
struct ForceFeedbackRecord {
  float x = 0;
  float y = 0;
  float deltaT = 0;
  int32_t applied = 0;
  bool stopped() const { return applied > 0 && x == 0 && y == 0 && deltaT == 0; }
};

// One attached controller of the raw device list: the joysticks list's view
// of it (name, type, axis count) and the raw device's own (device part,
// active state, axis sensitivities, game-pad flag), with the states of its
// elements that the key capture reads in the current frame.
struct JoystickDevice {
  static constexpr int32_t ButtonCount = 32, HatCount = 8, AxisCount = 8;
  // The active states of a raw device.
  static constexpr int32_t StateOn = 0, StateOff = 2;

  RString name;
  RString type;
  // The device's index x 256: the part of its input codes.
  int32_t devicePart = 0;
  int32_t axisCount = 0;
  int32_t state = StateOn;
  bool gamePad = false;
  // False for a raw device that the joysticks list does not know.
  bool listed = true;
  float sensitivity[AxisCount] = {1, 1, 1, 1, 1, 1, 1, 1};

  // ---- the frame's element states ----
  bool buttonPressed[ButtonCount] = {};
  bool hatEntered[HatCount] = {};
  float axes[AxisCount] = {};
  // A half-axis trigger fires once when armed (0..7 positive, 8..15
  // negative halves); taking it disarms it until the axis returns.
  bool axisArmed[2 * AxisCount] = {};
};

class JoysticksList {
public:
  static constexpr int32_t SensitivityCount = 16;

  // The raw device list, in attach order; the raw device index is the
  // index here.
  int32_t Size() const { return _devices.Size(); }
  JoystickDevice &Get(int32_t index) { return _devices[index]; }
  const JoystickDevice &Get(int32_t index) const { return _devices[index]; }
  bool IsValid(int32_t index) const { return index >= 0 && index < _devices.Size(); }
  int32_t Add(const JoystickDevice &device) { return _devices.Add(device); }
  void Clear();
  // The joystick of a device part (index x 256) that the joysticks list
  // knows; null for none.
  JoystickDevice *Find(int32_t devicePart);
  const JoystickDevice *Find(int32_t devicePart) const;
  // Whether such a joystick is attached, switched off (state 2), and its
  // device name (empty when not attached).
  bool IsAttached(int32_t devicePart) const { return Find(devicePart) != nullptr; }
  bool IsSwitchedOff(int32_t devicePart) const;
  RString FindName(int32_t devicePart) const;
  // Switches the joystick of the device part on (state 0) or off (state 2).
  void SetSwitchedOff(int32_t devicePart, bool off);

  void ApplyEffect(float x, float y, float deltaT);
  void ResetEffects() { ++_resets; }
  // Entry j is the positive, entry j + 8 the negative half of axis j.
  void SetSensitivity(int32_t devicePart, const float values[SensitivityCount]);
  // The stored values of a device part; null when none were set.
  const float *GetSensitivity(int32_t devicePart) const;
  // Writes the joysticks' settings to the user profile; counted here.
  void SaveSettings() { ++_saves; }
  int32_t SaveCount() const { return _saves; }

  const ForceFeedbackRecord &LastEffect() const { return _effect; }
  int32_t ResetCount() const { return _resets; }

private:
  AutoArray<JoystickDevice> _devices;
  ForceFeedbackRecord _effect;
  int32_t _resets = 0;
  int32_t _saves = 0;
  std::map<int32_t, std::array<float, SensitivityCount>> _sensitivity;
};

class GamePad {
public:
  static constexpr int32_t ButtonCount = 32;
  bool IsEnabled() const { return _enabled; }
  void SetEnabled(bool enabled) { _enabled = enabled; }
  // Whether game pads are treated as plain joysticks.
  bool GetTreatAsJoysticks() const { return _asJoysticks; }
  void SetTreatAsJoysticks(bool on) { _asJoysticks = on; }
  void ResetEffects() {}
  // The buttons newly pressed in the current frame.
  bool buttonPressed[ButtonCount] = {};

private:
  bool _enabled = false;
  bool _asJoysticks = false;
};

// The head tracker; none is attached unless the set-up says so. It is also
// the second force-feedback device.
class HeadTracker {
public:
  static constexpr int32_t AxisCount = 6;
  bool IsPresent() const { return _present; }
  void SetPresent(bool present) { _present = present; }
  bool IsEnabled() const { return _enabled; }
  void SetEnabled(bool enabled) { _enabled = enabled; }
  // The tracker's force-feedback input, recorded like the joysticks'.
  void ApplyEffect(float x, float y, float deltaT);
  const ForceFeedbackRecord &LastEffect() const { return _effect; }
  // The axis values of the current frame and their half-axis triggers
  // (0..5 positive, 6..11 negative).
  float axes[AxisCount] = {};
  bool axisArmed[2 * AxisCount] = {};

private:
  ForceFeedbackRecord _effect;
  bool _present = false;
  bool _enabled = false;
};

// The global devices, built on first use.
JoysticksList &GJoysticks();
GamePad &GGamePad();
HeadTracker &GHeadTracker();
