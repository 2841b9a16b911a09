#pragma once
// The gearbox of a wheeled or tracked vehicle: its gear ratios (reverse,
// neutral, then the forward gears) divided by the vehicle's top speed, and
// the choice of gear from the speed and a shift limit, with delays that
// shorten the more a gear is overloaded.
#include <cstdint>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Containers/array.hpp"

class GearBox {
public:
  // The gear ratios from the "gearBox" array, each divided by maxSpeed
  // (km/h, at least 0.01); fewer than three give the three-gear fallback.
  // Reports malformed tables and ends in neutral.
  void Load(const ParamEntryPtr &gears, float maxSpeed);
  // Puts the box in neutral at once; true when the gear changed. "No
  // neutral" when the box has no gear of ratio near 0.
  bool Neutral();
  // The step's gear choice from the forward speed (m/s) and the shift load;
  // true when a pending gear was engaged in this call.
  bool Change(float speed, float shiftLimit);
  // Asks for a higher (lower) gear after the delay (s): a gear beyond the
  // wanted one replaces it, otherwise only the earlier time is kept.
  void RequestUp(int gear, float delay);
  void RequestDown(int gear, float delay);

  // The ratio of the current gear (0 without ratios), the gear index.
  float GetRatio() const { return _gear >= 0 && _gear < _gears.Size() ? _gears[_gear] : 0.0f; }
  int GetGear() const { return _gear; }
  int GetGearWanted() const { return _gearWanted; }
  int32_t GetGearChangeTime() const { return _gearChangeTime; }
  const AutoArray<float> &GetGears() const { return _gears; }

private:
  // The world time the delay after now reaches, in whole milliseconds.
  static int32_t TimeAfter(float delay);

  AutoArray<float> _gears;
  int32_t _gear = 0;
  int32_t _gearWanted = 0;
  int32_t _gearChangeTime = 0;
};
