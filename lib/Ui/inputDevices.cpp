// The input devices that the set-up fills.
#include "lib/Ui/inputDevices.hpp"

#include <algorithm>

namespace {

// The values replace the last ones, while the count grows with each call. It lets stopped() tell a
// stop that was sent, (0, 0, 0), from a fresh record that has the same zeros but a count of 0.
void Record(ForceFeedbackRecord &record, float x, float y, float deltaT) {
  record.x = x;
  record.y = y;
  record.deltaT = deltaT;
  ++record.applied;
}

} // namespace

void JoysticksList::Clear() {
  _devices.Clear();
  _sensitivity.clear();
  _saves = 0;
}

// The result points into _devices, so it must not be kept across Clear().
JoystickDevice *JoysticksList::Find(int32_t devicePart) {
  for (int i = 0; i < _devices.Size(); ++i)
    if (_devices[i].listed && _devices[i].devicePart == devicePart) return &_devices[i];
  return nullptr;
}

const JoystickDevice *JoysticksList::Find(int32_t devicePart) const {
  return const_cast<JoysticksList *>(this)->Find(devicePart);
}

bool JoysticksList::IsSwitchedOff(int32_t devicePart) const {
  const JoystickDevice *device = Find(devicePart);
  return device && device->state == JoystickDevice::StateOff;
}

RString JoysticksList::FindName(int32_t devicePart) const {
  const JoystickDevice *device = Find(devicePart);
  return device ? device->name : RString();
}

void JoysticksList::SetSwitchedOff(int32_t devicePart, bool off) {
  // A device part that Find does not know is ignored.
  if (JoystickDevice *device = Find(devicePart)) device->state = off ? JoystickDevice::StateOff : JoystickDevice::StateOn;
}

void JoysticksList::ApplyEffect(float x, float y, float deltaT) { Record(_effect, x, y, deltaT); }

void JoysticksList::SetSensitivity(int32_t devicePart, const float values[SensitivityCount]) {
  // The values are kept by device part, apart from the device list, so the device need not be
  // attached. The caller's array must hold all 16 floats.
  std::array<float, SensitivityCount> &stored = _sensitivity[devicePart];
  std::copy(values, values + SensitivityCount, stored.begin());
}

const float *JoysticksList::GetSensitivity(int32_t devicePart) const {
  auto found = _sensitivity.find(devicePart);
  // The pointer leads into the map's own entry: a later SetSensitivity for the same part shows
  // through it, and Clear() ends it.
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
