// The motorcycle's two pilots: the player's driving keys and the AI driver
// that turns the steering query's wanted speed and heading change into the
// driving wishes, with reverse periods when the way ahead is blocked or
// the path turns back. Both write only the wishes, the turn rates and the
// pilot brake; the simulation step moves the controls toward them.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "El/Math/fastScalar.hpp"
#include "El/Math/math3dP.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/GroundVehicles/motorcycle.hpp"
#include "lib/GroundVehicles/motorcycleType.hpp"

namespace {

constexpr float MotoDrivePi = std::numbers::pi_v<float>;
// The heading is compared with the orientation this far ahead (s).
constexpr float MotoDrivePrediction = 0.2f;
// The turn rates of the player's and of the AI's steering.
constexpr float MotoDriveManualTurnRate = 2.0f;
constexpr float MotoDriveAITurnRate = 1.0f;
// The handlebar keys' share of the turn speed.
constexpr float MotoDriveWheelFactor = 0.004f;
// Steering and leaning take up to this share off the player's thrust.
constexpr float MotoDriveSteerThrustCut = 0.7f;
// Below these a wish counts as none: it neither wakes the bike nor, for
// the AI, starts the engine.
constexpr float MotoDriveWakeThrust = 0.05f;
constexpr float MotoDriveWakeSteering = 0.05f;
constexpr float MotoDriveEngineSpeed = 0.5f;
// The player brakes with a thrust wish below this while slower than
// MotoDriveBrakeSpeed, and the brake cuts the thrust above 1 m/s.
constexpr float MotoDriveBrakeThrust = 0.2f;
constexpr float MotoDriveBrakeSpeed = 4.0f;
constexpr float MotoDriveBrakeCutSpeed = 1.0f;
// A unit stopping moves on once the bike stands this still with its stand
// down this far.
constexpr float MotoDriveStandStill = 0.1f;
constexpr float MotoDriveStandDown = 0.05f;
// Reversing is decided only below this forward speed (m/s); a heading
// change within 3 pi / 8 ends a reverse period, one beyond pi / 2 starts
// one of 2 s. A reverse period that ends plans a path and drives forward
// 1 s; one ended by the heading drives forward 2 s.
constexpr float MotoDriveReverseSpeed = 10.0f;
constexpr float MotoDriveForwardHeading = 3.0f * MotoDrivePi / 8.0f;
constexpr float MotoDriveBackHeading = MotoDrivePi / 2.0f;
constexpr float MotoDriveReverseTime = 2.0f;
constexpr float MotoDriveForwardAfterHeading = 2.0f;
constexpr float MotoDriveForwardAfterReverse = 1.0f;
// The probes reach this many radii ahead and behind.
constexpr float MotoDriveProbeAhead = 1.5f;
constexpr float MotoDriveProbeBehind = 2.0f;
// Bends sharper than pi / 64 slow the bike, down to 5 m/s at pi / 4 and
// beyond, from its top speed held within 50 and 200 km/h.
constexpr float MotoDriveBendStart = MotoDrivePi / 64.0f;
constexpr float MotoDriveBendFull = MotoDrivePi / 4.0f;
constexpr float MotoDriveBendLowest = 13.888889f;
constexpr float MotoDriveBendHighest = 55.555557f;
constexpr float MotoDriveBendSpeed = 5.0f;
// The pilot brakes when the wish is more than this below the speed.
constexpr float MotoDriveBrakeMargin = 5.0f;
// Below 5 m/s a steering still far from its wish holds the speed to 0.6.
constexpr float MotoDriveSlowSpeed = 5.0f;
constexpr float MotoDriveSlowWanted = 0.6f;
constexpr float MotoDriveFarToTurn = 0.6f;
constexpr float MotoDriveFarToTurnAcross = 0.2f;

} // namespace

void Motorcycle::ManualDriver(float deltaT) {
  const Input &input = GInput();
  const float v = _modelSpeed.Z();

  // The aim axes, the thrust within the limit that steering and leaning
  // leave, and the view.
  float aimHeading = 0.0f, aimDive = 0.0f;
  RiderAimAxes(aimHeading, aimDive);
  const float limit =
      1.0f - MotoDriveSteerThrustCut * std::fabs(std::clamp(_turn + _turnBySpeed, -1.0f, 1.0f));
  _thrustWanted = std::clamp(ManualThrustInput(), -limit, limit);
  DriverKeyboardAim(aimHeading, aimDive, deltaT, MotoDrivePrediction);

  // The steering through the type's input curve, and the handlebar.
  _turnWanted = InputTurnByCurve(input.GetAction(UACarRight) - input.GetAction(UACarLeft), v);
  _turnSpeedWanted = (input.GetAction(UACarWheelRight) - input.GetAction(UACarWheelLeft)) * MotoDriveWheelFactor;
  _turnSpeedUp = _turnSpeedBack = MotoDriveManualTurnRate;

  // Waking; a drowned engine stays off.
  if (std::fabs(_thrustWanted) > MotoDriveWakeThrust && !_engineDrowned) {
    WakeUp();
    EngineOn();
  }
  const float activity = std::fabs(_turn - _turnWanted) + std::fabs(_turnSpeedWanted) + std::fabs(_turn) +
                         std::fabs(_turnBySpeed);
  if (activity > MotoDriveWakeSteering) WakeUp();

  // The brake: a small wish while slow, or a wish against the motion.
  if ((std::fabs(_thrustWanted) < MotoDriveBrakeThrust && std::fabs(v) < MotoDriveBrakeSpeed) ||
      _thrustWanted * v < 0.0f) {
    _pilotBrake = true;
    if (std::fabs(v) > MotoDriveBrakeCutSpeed) _thrustWanted = 0.0f;
  } else {
    _pilotBrake = false;
  }
}

void Motorcycle::AIDriver(float deltaT) {
  AIBrain *unit = DriverBrain();
  if (!unit) return;
  TurretContext gunner;
  if (FindPrimaryGunnerTurret(gunner)) SelectWeaponAndTarget(gunner);
  _turnSpeedUp = _turnSpeedBack = MotoDriveAITurnRate;
  const float v = _modelSpeed.Z();

  // The wanted speed w, heading change h and bend ahead by the unit's
  // state. A stopping unit moves on once the bike stands on its stand.
  float w = 0.0f, h = 0.0f, bend = 0.0f;
  switch (unit->GetState()) {
  case BrainStopping:
    if (std::fabs(v) < MotoDriveStandStill && _supportPhase < MotoDriveStandDown) {
      UpdateGetInTimeout();
      unit->UpdateMoveState();
    }
    break;
  case BrainStopped: break;
  default: QuerySteering(*unit, w, h, bend); break;
  }

  // The reverse decision and the probe ahead.
  const float radius = GetRadius();
  bool blockedAhead = false;
  if (v < MotoDriveReverseSpeed) {
    if (std::fabs(h) < MotoDriveForwardHeading) {
      if (_reverseTimeLeft > 0.0f) {
        RequestNewPath();
        _forwardTimeLeft = MotoDriveForwardAfterHeading;
      }
      _reverseTimeLeft = 0.0f;
    } else if (std::fabs(h) > MotoDriveBackHeading) {
      _reverseTimeLeft = MotoDriveReverseTime;
    }
    blockedAhead = IsWayBlocked(MotoDriveProbeAhead * radius);
  }

  // The timers; reversing while the way behind is free.
  bool reversing = false;
  if (_forwardTimeLeft > 0.0f) {
    _forwardTimeLeft -= deltaT;
  } else if (_reverseTimeLeft > 0.0f || blockedAhead) {
    if (!IsWayBlocked(-MotoDriveProbeBehind * radius)) {
      _reverseTimeLeft -= deltaT;
      if (_reverseTimeLeft <= 0.0f) {
        RequestNewPath();
        _forwardTimeLeft = MotoDriveForwardAfterReverse;
      }
      reversing = true;
      if (w > 0.0f) w = -w;
      h = AngleDifference(MotoDrivePi, h);
    } else {
      _reverseTimeLeft = 0.0f;
      _forwardTimeLeft = MotoDriveForwardAfterReverse;
    }
  }

  ApplySpeedLimits(deltaT, w, h);
  h = PredictedHeadingChange(h, MotoDrivePrediction);

  // The bend limit.
  if (std::fabs(bend) > MotoDriveBendStart) {
    const MotorcycleType *type = Type();
    const float vmax = type ? type->GetMaxSpeed() / 3.6f : 0.0f;
    const float fastest = std::clamp(vmax, MotoDriveBendLowest, MotoDriveBendHighest);
    const float bendLimit =
        InterpolateClamped(std::fabs(bend), MotoDriveBendStart, MotoDriveBendFull, fastest, MotoDriveBendSpeed);
    w = std::clamp(w, -bendLimit, bendLimit);
  }

  if (std::fabs(w) > MotoDriveEngineSpeed && !_engineDrowned) EngineOn();

  // The gains: less thrust and steering the faster the bike goes, more
  // thrust on a slope.
  const float slow = std::clamp(1.0f - std::fabs(v) / 17.0f, 0.2f, 1.0f);
  const float steering = std::clamp(1.0f - std::fabs(v) / 60.0f, 0.05f, 1.0f);
  const float level = std::clamp(1.0f - std::fabs(Orientation().Direction().Y() * 1.6666667f), 0.2f, 1.0f);
  const float gain = std::max(slow, level);

  // The thrust; the acceleration damps it only once the bike moves.
  if (std::fabs(w) < 0.1f && _modelSpeed.SquareSize() < 1.0f) {
    _thrustWanted = 0.0f;
  } else {
    const float moving = 1.0f - std::clamp(1.0f - std::fabs(v) * 0.5f, 0.0f, 1.0f);
    const float a = VectorWorldToModel(GetAcceleration()).Z();
    _thrustWanted = std::clamp(((w - v) * 2.0f - moving * a) * gain * 0.33f + _thrust, -1.0f, 1.0f);
  }

  // The steering, turned round while reversing.
  _turnWanted = std::clamp((reversing ? -0.5f : 0.5f) * h, -steering, steering);

  // Slow while the handlebar still has far to turn.
  const float toTurn = std::fabs(_turnWanted - _turn);
  if (std::fabs(v) < MotoDriveSlowSpeed &&
      (toTurn > MotoDriveFarToTurn || (_turn * _turnWanted < 0.0f && toTurn > MotoDriveFarToTurnAcross)))
    w = std::clamp(w, -MotoDriveSlowWanted, MotoDriveSlowWanted);

  _pilotBrake = std::fabs(w) < 0.1f || std::fabs(w) < std::fabs(v) - MotoDriveBrakeMargin;
  _pilotDecision = {w, h, reversing};
}
