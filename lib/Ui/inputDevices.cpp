// The inert input devices.
#include "lib/Ui/inputDevices.hpp"

#include <algorithm>

namespace {

void Record(ForceFeedbackRecord &record, float x, float y, float deltaT) {
  record.x = x;
  record.y = y;
  record.deltaT = deltaT;
  ++record.applied;
}

} // namespace

void JoysticksList::ApplyEffect(float x, float y, float deltaT) { Record(_effect, x, y, deltaT); }

void JoysticksList::SetSensitivity(int32_t devicePart, const float values[SensitivityCount]) {
  std::array<float, SensitivityCount> &stored = _sensitivity[devicePart];
  std::copy(values, values + SensitivityCount, stored.begin());
}

const float *JoysticksList::GetSensitivity(int32_t devicePart) const {
  auto found = _sensitivity.find(devicePart);
  return found == _sensitivity.end() ? nullptr : found->second.data();
}

void HeadTracker::ApplyEffect(float x, float y, float deltaT) { Record(_effect, x, y, deltaT); }

JoysticksList &GJoysticks() {
  static JoysticksList joysticks;
  return joysticks;
}

GamePad &GGamePad() {
  static GamePad pad;
  return pad;
}

HeadTracker &GHeadTracker() {
  static HeadTracker tracker;
  return tracker;
}
