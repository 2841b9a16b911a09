// The car's pilots: the AI driver that turns the steering query's wanted
// speed and heading change into the driving wishes (with reverse periods
// when the way ahead is blocked), the player's driving keys, the second
// control flag's brake and the remote driver's steering rates.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "El/Math/fastScalar.hpp"
#include "El/Math/math3dP.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/GroundVehicles/car.hpp"
#include "lib/GroundVehicles/carType.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr float CarDrivePi = std::numbers::pi_v<float>;
// Reversing is decided only below this forward speed (m/s).
constexpr float CarDriveReverseSpeed = 10.0f;
// A heading change within this (3 pi / 16) ends a reverse period.
constexpr float CarDriveForwardHeading = 0.5890486f;
// A timer below this cuts the thrust.
constexpr float CarDriveCutTime = 0.4f;
// Heading changes below 10 degrees are softened.
constexpr float CarDriveSoftHeading = 0.17453294f;
constexpr float CarDriveSoftFactor = 5.729578f;
// The heading is compared with the orientation this far ahead (s).
constexpr float CarDrivePrediction = 0.5f;

} // namespace

void Car::AIDriver(float deltaT) {
  AIBrain *unit = DriverBrain();
  if (!unit) return;
  // 1.
  _turnSpeedUp = _turnSpeedBack = 1.0f;
  const float v = _modelSpeed.Z();

  // 2. The wanted speed w, heading change h and curvature k.
  float w = 0.0f, h = 0.0f, k = 0.0f;
  switch (unit->GetState()) {
  case BrainStopping:
    if (std::fabs(v) < 1.0f) {
      UpdateGetInTimeout();
      unit->UpdateMoveState();
    }
    break;
  case BrainStopped: break;
  default: QuerySteering(*unit, w, h, k); break;
  }
  if (_drowning) _engineOff = true;

  // 3. The reverse decision and the probe ahead.
  const float halfDiagonal = _carType ? _carType->GetGeometryHalfDiagonal() : 0.0f;
  bool blockedAhead = false;
  if (v < CarDriveReverseSpeed) {
    if (!_reverseNeeded && std::fabs(h) < CarDriveForwardHeading && _reverseTimeLeft < 1.0f) {
      if (_reverseTimeLeft > 0.0f) {
        RequestNewPath();
        _forwardTimeLeft = 2.0f;
      }
      _reverseTimeLeft = 0.0f;
    } else if (std::fabs(h) > CarDrivePi * 0.5f) {
      _reverseNeeded = false;
      _reverseTimeLeft = 2.0f;
    }
    blockedAhead = IsWayBlocked(1.5f * halfDiagonal);
  }

  // 4. Standing against an object with both timers spent.
  if (_objectContact && std::fabs(v) < 0.1f && _reverseTimeLeft <= 0.0f && _forwardTimeLeft <= 0.0f) {
    _reverseTimeLeft = 2.0f;
    _reverseNeeded = true;
    blockedAhead = true;
  }

  // 5. The timers; reversing while the way behind is free.
  const float slowed = deltaT * (1.0f - _steerLimitedShare);
  bool cut = false, reversing = false;
  if (_forwardTimeLeft > 0.0f) {
    _forwardTimeLeft -= slowed;
    if (_forwardTimeLeft < CarDriveCutTime) cut = true;
  } else if (_reverseTimeLeft > 0.0f || blockedAhead) {
    if (!IsWayBlocked(-2.0f * halfDiagonal)) {
      _reverseTimeLeft -= slowed;
      if (_reverseTimeLeft < CarDriveCutTime) cut = true;
      if (_reverseTimeLeft <= 0.0f) {
        _reverseTimeLeft = 0.0f;
        RequestNewPath();
        _forwardTimeLeft = 1.0f;
      }
      reversing = true;
      if (w > 0.0f) w = -w;
      h = AngleDifference(CarDrivePi, h);
    } else {
      _reverseTimeLeft = 0.0f;
      _forwardTimeLeft = 1.0f;
    }
  }

  // 6.
  ApplySpeedLimits(deltaT, w, h);

  // 7. The heading against the orientation predicted ahead.
  h = PredictedHeadingChange(h, CarDrivePrediction);
  if (std::fabs(h) < CarDriveSoftHeading) h = h * std::fabs(h) * CarDriveSoftFactor;

  // 8. The curvature limit.
  if (std::fabs(k) > CarDrivePi / 64) {
    const float maxSpeed = _carType ? _carType->GetMaxSpeed() / 3.6f : 0.0f;
    const float u = std::clamp(maxSpeed, 13.888889f, 27.777779f);
    const float limit = InterpolateClamped(std::fabs(k), CarDrivePi / 64, CarDrivePi / 8, u, 5.0f);
    w = std::clamp(w, -limit, limit);
  }

  // 9.
  if (std::fabs(w) > 0.5f && !_drowning) EngineOn();

  // 10. The gains.
  const float slow = std::clamp(1.0f - std::fabs(v) / 17.0f, 0.2f, 1.0f);
  const float level = std::clamp(1.0f - std::fabs(Orientation().Direction().Y() * 1.6666666f), 0.2f, 1.0f);
  const float g1 = std::max(slow, level);
  const float g2 = std::clamp(1.0f - 0.04f * std::fabs(v), 0.05f, 1.0f);

  // 11. The thrust.
  if (std::fabs(w) < 0.1f && _modelSpeed.SquareSize() < 1.0f) {
    _thrustWanted = 0.0f;
  } else {
    const float a = VectorWorldToModel(GetAcceleration()).Z();
    _thrustWanted = std::clamp(((w - v) * 2.0f - 0.2f * a) * g1 * 0.33f + _thrust, -1.0f, 1.0f);
  }

  // 12. The steering.
  _turnWanted = reversing ? -4.0f * h : 4.0f * h;
  _turnSpeedWanted = 0.0f;
  if (cut) _thrustWanted = 0.0f;
  _turnWanted = std::clamp(_turnWanted, -g2, g2);

  // 13. The thrust waits for the steering.
  if (v * _thrustWanted >= 0.0f) {
    const float j = std::clamp(1.0f - 2.0f * std::fabs(_turnWanted - _turn), 0.0f, 1.0f);
    _thrustWanted = std::clamp(_thrustWanted, -j, j);
    _steerLimitedShare = 1.0f - j;
  } else {
    _steerLimitedShare = 0.0f;
  }
  _thrustWanted = std::clamp(_thrustWanted, -1.0f, 1.0f);

  // 14. Slow while the wheels still have far to turn.
  const float toTurn = std::fabs(_turnWanted - _turn);
  if (std::fabs(v) < 5.0f && (toTurn > 0.6f || (toTurn > 0.2f && _turnWanted * _turn < 0.0f)))
    w = std::clamp(w, -0.6f, 0.6f);

  // 15.
  _pilotBrake = std::fabs(w) < 0.1f || std::fabs(w) < std::fabs(v) - 5.0f;
}

void Car::ManualDriver(float deltaT) {
  const Input &input = GInput();
  const float v = _modelSpeed.Z();

  // 1. The aiming axes.
  float aimHeading = 0.0f, aimDive = 0.0f;
  CabinAimAxes(aimHeading, aimDive);

  // 2. The thrust, limited by the steering.
  _thrustWanted = ManualThrustInput();
  const float limit = 1.0f - 0.7f * std::fabs(std::clamp(_turn + _turnBySpeed, -1.0f, 1.0f));
  _thrustWanted = std::clamp(_thrustWanted, -limit, limit);

  // 3. Steering and aiming, unless the world holds the controls. While it
  // does the keys steer nothing: the wishes are cleared, so the input curve
  // below never works on an old wish again.
  if (!GWorld || GWorld->IsUserInputUnlocked()) {
    DriverKeyboardAim(aimHeading, aimDive, deltaT, CarDrivePrediction);
    _turnWanted = (input.GetAction(UACarRight) - input.GetAction(UACarLeft)) * 3.0f * 0.4f;
    _turnSpeedWanted = (input.GetAction(UACarWheelRight) - input.GetAction(UACarWheelLeft)) * 0.01f;
    const float d = std::max(1.0f - std::fabs(v) / 15.0f, 0.0f);
    _turnSpeedUp = 0.5f * d + 0.4f;
    _turnSpeedBack = 0.8f * d + 0.5f;
  } else {
    _turnWanted = 0.0f;
    _turnSpeedWanted = 0.0f;
  }

  // 4. The thrust within its range, the steering through the input curve.
  _thrustWanted = std::clamp(_thrustWanted, -1.0f, 1.0f);
  _turnWanted = InputTurnByCurve(_turnWanted, v);
  _turnWanted = std::clamp(_turnWanted, -1.0f, 1.0f);

  // 5. Waking.
  if (std::fabs(_thrustWanted) > 0.05f && !_drowning) {
    WakeUp();
    EngineOn();
  }
  const float activity = std::fabs(_turn - _turnWanted) + std::fabs(_turnSpeedWanted) + std::fabs(_turn) +
                         std::fabs(_turnBySpeed);
  if (activity > 0.05f) WakeUp();

  // 6. The brake.
  if ((std::fabs(_thrustWanted) < 0.2f && std::fabs(v) < 4.0f) || _thrustWanted * v < 0.0f) {
    _pilotBrake = true;
    if (std::fabs(v) > 1.0f) _thrustWanted = 0.0f;
  } else {
    _pilotBrake = false;
  }
}

void Car::ManualDriverAlt(float) {
  _pilotBrake = true;
  _thrustWanted = _turnWanted = _turnSpeedWanted = 0.0f;
}

void Car::RemoteDriver(float) { _turnSpeedUp = _turnSpeedBack = 1.0f; }
