#pragma once
// Small steering formulas shared by the vehicle code: the angle of attack
// of a velocity, the bank and pitch of an orientation as autopilots read
// them, the dead zone and limit of a control value, and a value stepped
// towards its target.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "El/Math/math3dP.hpp"

// The sign of x: 1, -1, or 0 for zero (and for NaN).
inline float SignOf(float x) { return x > 0 ? 1.0f : x < 0 ? -1.0f : 0.0f; }

// The value, or 0 when it is not finite: the pilots work from path and
// planner data, and one bad value must ask for nothing rather than turn the
// controls NaN.
inline float FiniteOrZero(float value) { return std::isfinite(value) ? value : 0.0f; }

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

// The value moved towards the target by at most the step.
inline float StepTowards(float value, float target, float step) {
  return value + std::clamp(target - value, -step, step);
}

// ---- path costs of aircraft ----
// The cost factor of a field's gradient class (bits 11 to 13 of the
// geography word): 1.0, 1.02, 1.05, 1.2, 1.3, 1.5, 1.7, 2.0 for classes 0
// to 7.
inline float AirGradientClassFactor(uint32_t geography) {
  static constexpr float Factors[8] = {1.0f, 1.02f, 1.05f, 1.2f, 1.3f, 1.5f, 1.7f, 2.0f};
  return Factors[(geography >> 11) & 7u];
}

// The penalty of a gradient by its magnitude, in the steps of the gradient
// classes.
inline float AirGradientPenalty(float gradient) {
  const float g = std::fabs(gradient);
  if (g >= 0.95f) return 2.0f;
  if (g >= 0.6f) return 1.7f;
  if (g >= 0.4f) return 1.5f;
  if (g >= 0.25f) return 1.3f;
  if (g >= 0.15f) return 1.2f;
  if (g >= 0.1f) return 1.05f;
  if (g >= 0.05f) return 1.02f;
  return 1.0f;
}

// The cost of a turn of n steps (the change read as signed 32 bits): 0 for
// none, else 0.02 a^2 + 0.15 a of a = |n|, four fifths of it for a turn the
// other way.
inline float AirTurnCost(uint32_t change) {
  const int32_t n = int32_t(change);
  if (n == 0) return 0.0f;
  const float a = std::fabs(float(n));
  const float cost = 0.02f * a * a + 0.15f * a;
  return n < 0 ? cost * 0.8f : cost;
}
