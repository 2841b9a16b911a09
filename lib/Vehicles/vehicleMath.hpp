#pragma once
// Small steering formulas shared by the vehicle code: the angle of attack
// of a velocity, the bank and pitch of an orientation as autopilots read
// them, and the dead zone and limit of a control value.
#include <cmath>

#include "El/Math/math3dP.hpp"

// The sign of x: 1, -1, or 0 for zero (and for NaN).
inline float SignOf(float x) { return x > 0 ? 1.0f : x < 0 ? -1.0f : 0.0f; }

// 3 degrees (in radians) minus the sine of the velocity's climb angle; 0
// for a velocity too small to have a direction (|v|^2 <= 1e-6, the square
// of 1 mm/s taken in float, so that 1 mm/s itself counts as too small).
inline float AngleOfAttackFrom(const Vector3P &velocity) {
  constexpr float MinSpeed = 0.001f;
  const float size2 = velocity.SquareSize();
  if (size2 <= MinSpeed * MinSpeed) return 0.0f;
  return 0.05235988f - velocity.Y() / std::sqrt(size2);
}

// The sine of the bank: the aside vector's height over the horizontal
// length of the direction. Pointing straight up or down, only the sign of
// the aside vector's height is left (1, -1 or 0).
inline float BankSine(const Matrix3P &orientation) {
  const Vector3P &direction = orientation.Direction();
  const float asideY = orientation.DirectionAside().Y();
  const float horizontal = std::sqrt(direction.X() * direction.X() + direction.Z() * direction.Z());
  if (horizontal == 0.0f) return asideY > 0.0f ? 1.0f : asideY < 0.0f ? -1.0f : 0.0f;
  return asideY / horizontal;
}

// How far to pitch to fly level, from -1 (nose fully up) to 1: the climb
// angle as a fraction of a right angle, negated; -1 upside down (up
// vector not above the horizon); 0 when the caller's control is off.
inline float PitchToLevel(const Matrix3P &orientation, bool off) {
  if (off) return 0.0f;
  if (orientation.DirectionUp().Y() <= 0.0f) return -1.0f;
  constexpr float TwoOverPi = 0.63661977f;
  return -TwoOverPi * std::asin(orientation.Direction().Y());
}

// 0 inside the zone around 0; outside it the value moved towards 0 by the
// zone, so the output starts at 0 at the zone's edge.
inline float DeadZone(float value, float zone) {
  if (std::fabs(value) < zone) return 0.0f;
  return value > 0.0f ? value - zone : value + zone;
}

// Keeps a component between 0 and ten times v: for v > 0 at most 10 v and
// at least 0, for v < 0 at least 10 v and at most 0; v = 0 leaves it.
inline float LimitTowardsZero(float component, float v) {
  const float limit = 10.0f * v;
  if (v > 0.0f) {
    if (component > limit) component = limit;
    if (component < 0.0f) component = 0.0f;
  } else if (v < 0.0f) {
    if (component < limit) component = limit;
    if (component > 0.0f) component = 0.0f;
  }
  return component;
}
