#include "lib/GroundVehicles/tankControl.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "El/Common/perfLog.hpp"
#include "El/Math/fastScalar.hpp"
#include "El/Math/math3dP.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/GroundVehicles/tankType.hpp"
#include "lib/Vehicles/vehicleClassRows.hpp"
#include "lib/Vehicles/vehicleMath.hpp"
#include "lib/World/world.hpp"

namespace {

// The rows of the "tank" simulation in the type factory and the entity creator.
[[maybe_unused]] const bool TankClassRegistered =
    RegisterVehicleClass<TankType, TankWithAI>(TypeClassSlot::Tank, EntityCreatorSlot::Tank);


// The movement states of the driver brain the AI driver handles itself.
constexpr int TankControlStateStopping = 7;
constexpr int TankControlStateStopped = 9;

float TankControlClamp(float value, float low, float high) { return std::min(std::max(value, low), high); }

} // namespace

void Tank::ManualDriver(float deltaT) {
  const Input &input = GInput();
  const float z = _modelSpeed.Z();

  // Throttle.
  const float fast = input.GetFastForward();
  const float t = (input.GetAction(UACarForward) - input.GetAction(UACarBack)) * 0.75f + fast +
                  input.GetAction(UACarSlowForward) * 0.33f;

  // Brake latches: a throttle against the motion holds the brake until the
  // throttle is released or the tank stands.
  if (z > 2.0f && t < -0.5f) _brakeLatchForward = true;
  else if (t >= 0.0f) _brakeLatchForward = false;
  if (z < -2.0f && t > 0.5f) _brakeLatchReverse = true;
  else if (t <= 0.0f) _brakeLatchReverse = false;

  float value = t;
  if (_brakeLatchForward || _brakeLatchReverse) {
    value = TankControlClamp(-10.0f * z, -1.0f, 1.0f);
    if (_speed.SquareSize() < 0.2f) {
      _stoppedByBrake = true;
      _brakeLatchForward = _brakeLatchReverse = false;
    }
  } else if (std::fabs(t) > 0.25f) {
    _stoppedByBrake = false;
  }
  _thrustLWanted = _thrustRWanted = value;

  // The heading now and where the rotation under way takes it.
  const float lookAhead = std::fabs(2.0f * value) >= 0.01f ? 0.2f : 0.1f;
  const Matrix3P &orientation = Orientation();
  const Matrix3P predicted = PredictedOrientation(orientation, _angVelocity, lookAhead);
  const float heading = HeadingOf(orientation.Direction());
  const float predictedHeading = HeadingOf(predicted.Direction());
  const bool predictionFinite = std::isfinite(predictedHeading);

  // Aiming the gunner's weapon with the aiming keys.
  float aimHeading = 0.0f, aimDive = 0.0f;
  CabinAimAxes(aimHeading, aimDive);
  static const ViewPars NoView;
  const EntityAIType *aiType = GetAIType();
  KeyboardAim(aimHeading, aimDive, heading, predictionFinite ? predictedHeading : heading, deltaT,
              aiType ? aiType->GetViewPilot() : NoView);

  // Steering: the keys turn by the track difference, the wheel moves the
  // differential steering value; the rotation under way is braked.
  const float keys = (input.GetAction(UACarRight) - input.GetAction(UACarLeft)) * 3.0f;
  const float wheel = (input.GetAction(UACarWheelRight) - input.GetAction(UACarWheelLeft)) * 3.0f;
  const float g = 1.0f - std::max(1.0f - std::fabs(z) * 0.05f, 0.0f) * 0.5f;
  // A rotation that is not finite leaves no heading to steer by: no turn.
  float turn = predictionFinite ? AngleDifference(heading, predictedHeading) + keys * 0.15f * g : 0.0f;
  _turnSpeedWanted = TankControlClamp(_turnSpeedWanted + wheel * g * deltaT * 0.15f, -1.0f, 1.0f);
  if (z * value < -7.0f) turn = TankControlClamp(turn, -0.05f, 0.05f);
  _thrustLWanted -= turn * 8.0f;
  _thrustRWanted += turn * 8.0f;
  const float sum = _thrustLWanted + _thrustRWanted;
  if (sum > 0.01f) {
    _thrustLWanted = std::max(_thrustLWanted, 0.0f);
    _thrustRWanted = std::max(_thrustRWanted, 0.0f);
  } else if (sum < -0.01f) {
    _thrustLWanted = std::min(_thrustLWanted, 0.0f);
    _thrustRWanted = std::min(_thrustRWanted, 0.0f);
  }
  _thrustLWanted = TankControlClamp(_thrustLWanted, -1.0f, 1.0f);
  _thrustRWanted = TankControlClamp(_thrustRWanted, -1.0f, 1.0f);

  // The brake: near a stop with nothing asked, while latched or after a
  // braked stop; else while the thrust works against the motion.
  const float effort = std::fabs(_turnSpeedWanted + _thrustRWanted) + std::fabs(_thrustLWanted - _turnSpeedWanted);
  if ((effort < 0.1f || _brakeLatchForward || _brakeLatchReverse || _stoppedByBrake) && std::fabs(z) < 5.0f) {
    _pilotBrake = true;
    return;
  }
  _pilotBrake = (_thrustLWanted + _thrustRWanted) * z < -4.0f;
  if (effort > 0.1f) {
    SetStopped(false);
    EngineOn();
  }
}

void TankWithAI::Simulate(float deltaT, SimulationImportance precision) {
  PROFILE_SCOPE(simTn, "sim");
  SetUpsideDown(Transform().DirectionUp().Y() < 0.3f);
  SetDead(IsDestroyedAI());
  Tank::Simulate(deltaT, precision);
}

void TankWithAI::AIDriver(float deltaT) {
  AIBrain *driver = DriverBrain();
  if (!driver) return;
  const float z = _modelSpeed.Z();

  PilotOutput out;
  switch (driver->GetState()) {
  case TankControlStateStopping:
    if (std::fabs(z) < 1.0f) {
      UpdateGetInTimeout();
      driver->UpdateMoveState();
    }
    break;
  case TankControlStateStopped: break;
  default: {
    const AISubgroup *subgroup = driver->GetSubgroup();
    const AIUnit *leader = subgroup ? subgroup->Leader() : nullptr;
    const AIBrain *leaderBrain = leader;
    if (leaderBrain && leaderBrain->GetVehicle() == this) LeaderPilot(out);
    else FormationPilot(out);
    break;
  }
  }
  float speedWanted = out.speedWanted;
  AvoidCollision(speedWanted);
  // The pilots work from path and planner data: a value that is not finite
  // asks for nothing rather than turning the whole body NaN.
  speedWanted = FiniteOrZero(speedWanted);
  float headingChange = FiniteOrZero(out.headingWanted);
  const float ahead = FiniteOrZero(out.secondHeading);

  // The heading change against the orientation the rotation leads to.
  const Matrix3P &orientation = Orientation();
  const float wantedHeading = HeadingOf(orientation.Direction()) + headingChange;
  const Matrix3P predicted = PredictedOrientation(orientation, _angVelocity, 0.4f);
  headingChange = AngleDifference(wantedHeading, HeadingOf(predicted.Direction()));

  _turnSpeedWanted = 0.0f;

  // Slow down for turns ahead and for the turn now.
  const EntityAIType *aiType = GetAIType();
  const float vMax = (aiType ? aiType->GetMaxSpeed() : 0.0f) / 3.6f;
  constexpr float Pi = std::numbers::pi_v<float>;
  const float limit1 = InterpolateClamped(std::fabs(ahead), Pi / 8, Pi / 4, vMax, 3.0f);
  const float limit2 = InterpolateClamped(std::fabs(headingChange), Pi / 8, Pi / 2, vMax, 0.0f);
  speedWanted = TankControlClamp(speedWanted, -limit1, limit1);
  speedWanted = TankControlClamp(speedWanted, -limit2, limit2);

  if (std::fabs(speedWanted) > 0.2f || std::fabs(headingChange) > 0.2f) EngineOn();

  const float a = VectorWorldToModel(GetAcceleration()).Z();
  const float lowSpeed = TankControlClamp(1.0f - std::fabs(z) / 17.0f, 0.2f, 1.0f);
  const float level = TankControlClamp(1.0f - std::fabs(orientation.Direction().Y() * 1.6666666f), 0.2f, 1.0f);
  const float s = TankControlClamp(
      (_thrustR + _thrustL) * 0.5f + ((speedWanted - z) * 2.0f - a) * std::max(lowSpeed, level) * 0.33f, -1.0f, 1.0f);
  _thrustLWanted = TankControlClamp(s - headingChange * 0.5f, -1.0f, 1.0f);
  _thrustRWanted = TankControlClamp(s + headingChange * 0.5f, -1.0f, 1.0f);

  if (std::fabs(headingChange) < 0.05f && std::fabs(speedWanted) < 0.5f) {
    if (std::fabs(z) < 0.5f) _thrustLWanted = _thrustRWanted = 0.0f;
    _pilotBrake = true;
  } else {
    _pilotBrake = std::fabs(z) < 5.0f && std::fabs(speedWanted) < 0.5f && std::fabs(headingChange) < 0.5f;
  }
}

void TankWithAI::AIGunner(const TurretContext &context, float deltaT) {
  if (IsDead() || IsUpsideDown()) return;
  Transport::AIGunner(context, deltaT);
}
