/*
 * Derives animation values from the airplane's control, gear and speed state afresh on each call,
 * storing nothing.
 */
#include "lib/Vehicles/airplane.hpp"

#include <algorithm>
#include <cmath>

#include "lib/Vehicles/vehicleMath.hpp"

namespace {

constexpr float AirplaneTwoPi = 6.2831853f;
// Above this forward speed (m/s) the nose wheel no longer steers.
constexpr float AirplaneNoseWheelSpeed = 25.0f;

} // namespace

Airplane::Airplane(AirplaneType *type, Person *driver, bool fullCreate) : PlaneOrHeli(type, driver, fullCreate) {}

Airplane::~Airplane() = default;

float Airplane::GetGearSource() const {
  const AirplaneType *type = Type();
  return type && type->_gearRetracting ? _gearsUp : 0.0f;
}

float Airplane::GetRotorSource() const { return std::fmod(_rotorPosition, AirplaneTwoPi) / AirplaneTwoPi; }

// Full brake with centred aileron gives 1.5, capped to 1.4; the lower half mirrors it at -1.4.
float Airplane::GetAileronTSource() const { return std::min(1.5f * _brake + 0.5f * _aileron, 1.4f); }

float Airplane::GetAileronBSource() const { return std::max(0.5f * _aileron - 1.5f * _brake, -1.4f); }

float Airplane::GetAoaSource() const { return AngleOfAttackFrom(GetModelSpeed()); }

// The factor reaches 0 exactly at 25 m/s (0.04 * 25 = 1), so the cut-off causes no jump; at 10 m/s
// 0.6 of the rudder remains.
float Airplane::GetNoseWheelTurnSource() const {
  const float speed = std::fabs(GetModelSpeed().Z());
  return speed <= AirplaneNoseWheelSpeed ? _rudder * (1.0f - 0.04f * speed) : 0.0f;
}
