// The gearbox: its ratios from the configuration, neutral, the gear
// requests with their delays and the step's gear choice.
#include "lib/GroundVehicles/gearBox.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Es/Framework/appFrame.hpp"
#include "lib/World/glob.hpp"

namespace {

// The smallest top speed the ratios are divided by.
constexpr float MinMaxSpeed = 0.01f;
// A ratio this small is neutral.
constexpr float NeutralRatio = 0.001f;
// The first forward gear and the neutral gear of a well-formed box.
constexpr int FirstForward = 2, NeutralGear = 1;
// Speeds (m/s) beyond which the box leaves neutral or reverse.
constexpr float RollingSpeed = 0.1f;

constexpr const char *FewGearsText = "Invalid gearbox, only %d entry, at least 3 expected";
constexpr const char *OrderText = "Invalid gearbox, first entries need to be reverse, neutral, forward";
// The error line of a box without neutral, with its source position.
constexpr const char *GearBoxSource = "lib/gearBox";
constexpr int NoNeutralLine = 68;
constexpr const char *NoNeutralText = "No neutral";

// The delay of a shift by how far the load passes 1: 1 / ((load - 1) x 4
// + 1), and 1 s at a load of 1 or less.
float ShiftDelay(float load) { return load > 1 ? 1 / ((load - 1) * 4 + 1) : 1.0f; }

} // namespace

void GearBox::Load(const ParamEntryPtr &gears, float maxSpeed) {
  const float invSpeed = 1 / std::max(maxSpeed, MinMaxSpeed);
  const int count = gears && gears->IsArray() ? gears->GetSize() : 0;
  _gears.Resize(0);
  for (int i = 0; i < count; ++i) _gears.Add((*gears)[i].GetFloat() * invSpeed);
  if (count < 3) {
    LogReportLine(FewGearsText, count);
    _gears.Resize(0);
    _gears.Add(-invSpeed);
    _gears.Add(0.0f);
    _gears.Add(invSpeed);
  }
  if (!(_gears[0] < 0 && _gears[1] == 0 && _gears[2] > 0)) LogReportLine("%s", OrderText);
  _gear = 0;
  Neutral();
}

bool GearBox::Neutral() {
  if (_gears.Size() == 0) return false;
  if (std::fabs(_gears[_gear]) < NeutralRatio) return false;
  for (int i = 0; i < _gears.Size(); ++i)
    if (std::fabs(_gears[i]) < NeutralRatio) {
      // Nothing is left pending: the next step does not move the box out
      // of neutral again unless a gear is asked for.
      _gear = _gearWanted = i;
      return true;
    }
  FailedCheck(GearBoxSource, NoNeutralLine, NoNeutralText);
  return false;
}

int32_t GearBox::TimeAfter(float delay) {
  const double ms = std::round(double(delay) * 1000.0);
  const double at = double(Glob().time) + (std::isnan(ms) ? 0.0 : ms);
  return int32_t(std::clamp(at, double(INT32_MIN), double(INT32_MAX)));
}

void GearBox::RequestUp(int gear, float delay) {
  if (_gears.Size() == 0) return;
  gear = std::clamp(gear, 0, _gears.Size() - 1);
  const int32_t time = TimeAfter(delay);
  if (_gearWanted < gear) {
    _gearWanted = gear;
    _gearChangeTime = time;
  } else {
    _gearChangeTime = std::min(_gearChangeTime, time);
  }
}

void GearBox::RequestDown(int gear, float delay) {
  if (_gears.Size() == 0) return;
  gear = std::clamp(gear, 0, _gears.Size() - 1);
  const int32_t time = TimeAfter(delay);
  if (_gearWanted > gear) {
    _gearWanted = gear;
    _gearChangeTime = time;
  } else {
    _gearChangeTime = std::min(_gearChangeTime, time);
  }
}

bool GearBox::Change(float speed, float shiftLimit) {
  const int count = _gears.Size();
  if (count == 0) return false;
  int i = _gear;
  bool shift = speed >= 0 && i >= FirstForward;
  if (!shift) {
    if (speed > RollingSpeed) {
      if (i < FirstForward) {
        RequestUp(FirstForward, 0);
        i = FirstForward;
      }
      shift = true;
    } else if (speed < -RollingSpeed) {
      RequestDown(0, 0);
    }
  }
  // A well-formed box has a first forward gear; a shorter one only takes
  // the requests above.
  if (shift && i < count) {
    float load = speed * _gears[i];
    while (i < count - 1 && load >= shiftLimit) {
      ++i;
      RequestUp(i, ShiftDelay(load));
      load = speed * _gears[i];
    }
    while (i > FirstForward && 0.6f * shiftLimit >= load) {
      --i;
      RequestDown(i, ShiftDelay(1.5f * shiftLimit - load));
      load = speed * _gears[i];
    }
  }
  if (_gearWanted != _gear && Glob().time >= _gearChangeTime) {
    _gear = _gearWanted;
    return true;
  }
  return false;
}
