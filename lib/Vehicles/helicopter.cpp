#include "lib/Vehicles/helicopter.hpp"

#include "El/Math/scalarHelpers.hpp"

namespace {

constexpr float HelicopterTwoPi = 6.2831853f;

// The fractional part of x, taken as x - RoundToInt(x - 0.5) so that the
// phase matches the other machines' (1 rather than 0 at odd integers, the
// same angle).
float HelicopterPhase(float x) { return x - float(RoundToInt(x - 0.5f)); }

} // namespace

Helicopter::Helicopter(HelicopterType *type, Person *driver, bool fullCreate)
    : PlaneOrHeli(type, driver, fullCreate) {}

Helicopter::~Helicopter() = default;

float Helicopter::GetGearValue() const {
  const HelicopterType *type = Type();
  return type && type->_gearRetracting ? _gearsUp : 0.0f;
}

float Helicopter::GetRotorHSource() const {
  const HelicopterType *type = Type();
  return type ? HelicopterPhase(type->_mainRotorSpeed * _rotorPosition / HelicopterTwoPi) : 0.0f;
}

float Helicopter::GetRotorVSource() const {
  const HelicopterType *type = Type();
  return type ? HelicopterPhase(type->_backRotorSpeed * _backRotorPosition / HelicopterTwoPi) : 0.0f;
}

float Helicopter::GetRotorHDiveSource() const {
  const HelicopterType *type = Type();
  return -_rotorDive - (type ? type->_neutralMainRotorDive : 0.0f);
}

float Helicopter::GetRotorVDiveSource() const {
  const HelicopterType *type = Type();
  return -_rotorDive - (type ? type->_neutralBackRotorDive : 0.0f);
}
