#pragma once
// The input devices beside keyboard and mouse, inert: no joystick, game pad
// or head tracker is attached. What callers send them is recorded, so the
// callers' effects can be seen; nothing else happens.
#include <array>
#include <cstdint>
#include <map>

#include "Es/Strings/rString.hpp"

// The last force-feedback values sent; (0, 0, 0) is the stop.
struct ForceFeedbackRecord {
  float x = 0;
  float y = 0;
  float deltaT = 0;
  int32_t applied = 0;
  bool stopped() const { return applied > 0 && x == 0 && y == 0 && deltaT == 0; }
};

class JoysticksList {
public:
  static constexpr int32_t SensitivityCount = 16;

  // No joystick is attached.
  int32_t Size() const { return 0; }
  // The joystick of a device part (index x 256): whether it is attached,
  // switched off, and its device name (empty when not attached).
  bool IsAttached(int32_t) const { return false; }
  bool IsSwitchedOff(int32_t) const { return false; }
  RString FindName(int32_t) const { return RString(); }
  void ApplyEffect(float x, float y, float deltaT);
  void ResetEffects() { ++_resets; }
  // Entry j is the positive, entry j + 8 the negative half of axis j.
  void SetSensitivity(int32_t devicePart, const float values[SensitivityCount]);
  // The stored values of a device part; null when none were set.
  const float *GetSensitivity(int32_t devicePart) const;

  const ForceFeedbackRecord &LastEffect() const { return _effect; }
  int32_t ResetCount() const { return _resets; }

private:
  ForceFeedbackRecord _effect;
  int32_t _resets = 0;
  std::map<int32_t, std::array<float, SensitivityCount>> _sensitivity;
};

class GamePad {
public:
  bool IsEnabled() const { return false; }
  void ResetEffects() {}
};

// The second force-feedback device; none is attached unless the set-up
// says so.
class HeadTracker {
public:
  bool IsPresent() const { return _present; }
  void SetPresent(bool present) { _present = present; }
  bool IsEnabled() const { return _enabled; }
  void SetEnabled(bool enabled) { _enabled = enabled; }
  // The tracker's force-feedback input, recorded like the joysticks'.
  void ApplyEffect(float x, float y, float deltaT);
  const ForceFeedbackRecord &LastEffect() const { return _effect; }

private:
  ForceFeedbackRecord _effect;
  bool _present = false;
  bool _enabled = false;
};

// The global devices, built on first use.
JoysticksList &GJoysticks();
GamePad &GGamePad();
HeadTracker &GHeadTracker();
