// The boat's pilots: the player's throttles and turn keys, the AI driver
// that turns the steering query's wanted speed and heading change into the
// two throttles, and the stop manoeuvre that takes an AI boat to a landing
// spot at the shore while its unit is stopping, with the search for that
// spot on the terrain grid.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "El/Math/fastScalar.hpp"
#include "El/Math/math3dP.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/GroundVehicles/ship.hpp"
#include "lib/GroundVehicles/shipType.hpp"
#include "lib/Vehicles/vehicleMath.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr float ShipDrivePi = std::numbers::pi_v<float>;
// The turn keys pull the throttles apart by this.
constexpr float ShipDriveTurnKeys = 3.0f;
// The wheel keys move the turn speed wish by this per second.
constexpr float ShipDriveWheelRate = 3.0f * 0.25f;
// The throttles' range: full ahead, half astern.
constexpr float ShipDriveThrottleMin = -0.5f;
constexpr float ShipDriveThrottleMax = 1.0f;
// The AI compares the heading with the orientation this far ahead (s).
constexpr float ShipDrivePrediction = 2.0f;
// Degrees per radian, and a tenth of it: the steering gains.
constexpr float ShipDriveHeadingGain = 11.459156f;
constexpr float ShipDriveRateGain = 0.57295775f;
// The landing spot is searched within this distance (m).
constexpr float ShipStopSearchRange = 500.0f;
// Where the failed search is reported from (the boat's own source).
constexpr const char *ShipStopSource = "lib/ship";
constexpr int NoStopPositionLine = 0;
constexpr const char *NoStopPositionText = "No stop position";

float ShipDriveDistanceXZ(const Vector3P &a, const Vector3P &b) { return std::sqrt(a.DistanceXZ2(b)); }

// The world holds the player's controls: a script has locked the input, or
// a display that takes the keys is open.
bool ShipDriveControlsLocked() {
  return GWorld && (!GWorld->IsUserInputUnlocked() || GWorld->HasInputBlockingDisplay());
}

} // namespace

// ---- the player ----

void Ship::ManualDriver(float deltaT) {
  const Input &input = GInput();
  const float vz = _modelSpeed.Z();
  SetStopped(false);

  float aimHeading = 0.0f, aimDive = 0.0f;
  RiderAimAxes(aimHeading, aimDive);

  const float thrust = ManualThrustInput();
  _thrustLWanted = _thrustRWanted = thrust;
  const float wheel = input.GetAction(UACarWheelRight) - input.GetAction(UACarWheelLeft);
  _turnSpeedWanted =
      std::clamp(_turnSpeedWanted + wheel * ShipDriveWheelRate * deltaT, -MaxTurnSpeedWanted, MaxTurnSpeedWanted);

  float turn = 0.0f;
  if (!ShipDriveControlsLocked()) {
    // The boat's head control looks at its heading now, not ahead.
    DriverKeyboardAim(aimHeading, aimDive, deltaT, 0.0f);
    turn = (input.GetAction(UACarRight) - input.GetAction(UACarLeft)) * ShipDriveTurnKeys;
  }
  _thrustLWanted = std::clamp(thrust - turn, ShipDriveThrottleMin, ShipDriveThrottleMax);
  _thrustRWanted = std::clamp(thrust + turn, ShipDriveThrottleMin, ShipDriveThrottleMax);

  const float effort = std::fabs(_turnSpeedWanted + _thrustLWanted) + std::fabs(_thrustRWanted - _turnSpeedWanted);
  if (effort < 0.1f && std::fabs(vz) < 4.0f) {
    _pilotBrake = true;
  } else {
    _pilotBrake = false;
    SetStopped(false);
    if (IsEngineOff()) EngineOn();
  }
}

// ---- the AI pilot ----

void ShipWithAI::AIDriver(float deltaT) {
  AIBrain *unit = DriverBrain();
  if (!unit) return;
  const float vz = _modelSpeed.Z();

  // The wanted speed, the heading change and the bend of the path ahead.
  float speedWanted = 0.0f, headingChange = 0.0f, bend = 0.0f;
  const int state = unit->GetState();
  if (state == BrainStopping) {
    StopManoeuvre(unit, speedWanted, headingChange, bend);
  } else {
    _stopState = SSNone;
    if (state != BrainStopped) {
      QuerySteering(*unit, speedWanted, headingChange, bend);
    }
  }
  ApplySpeedLimits(deltaT, speedWanted, headingChange);

  // The heading against the orientation the expected turn leads to. The
  // angular acceleration of the last step adds to the turn; a step of no
  // length has none to measure.
  const Matrix3P &orientation = Orientation();
  const float wanted = HeadingOf(orientation.Direction()) + headingChange;
  Vector3P expected = _angVelocity;
  if (deltaT > 0.0f) expected = _angVelocity + (_angVelocity - _lastAngVelocity) * (1.0f / deltaT);
  const float predicted =
      HeadingOf(PredictedOrientation(orientation, expected, ShipDrivePrediction).Direction());
  headingChange = std::isfinite(predicted) ? AngleDifference(wanted, predicted) : 0.0f;

  // Slow into bends and while turning.
  const float vmax = Type() ? Type()->GetMaxSpeed() / 3.6f : 0.0f;
  const float limit = AISpeedLimit(bend, headingChange, vmax);
  speedWanted = std::clamp(speedWanted, -limit, limit);

  if (std::fabs(speedWanted) > 0.5f) EngineOn();

  // The common throttle from the speed error, less at speed.
  const float k = std::clamp(1.0f - std::fabs(vz) / 17.0f, 0.2f, 1.0f);
  const float acceleration = VectorWorldToModel(GetAcceleration()).Z();
  const float thrust = std::clamp(
      (_thrustR + _thrustL) * 0.5f + ((speedWanted - vz) * 2.0f - acceleration) * k * 0.33f, -1.0f, 1.0f);

  // The steering pulls the throttles apart, damped by the turn under way.
  const float w = _angVelocity.Y();
  const float g = std::fabs(headingChange) > ShipDrivePi / 4 ? 10.0f
                                                            : std::fabs(headingChange) * ShipDriveHeadingGain + 1.0f;
  const float r = std::fabs(w) > ShipDrivePi / 2 ? 1.0f : std::fabs(w) * ShipDriveRateGain + 0.1f;
  const float steer = headingChange * g - w * r;
  _thrustLWanted = std::clamp(thrust - steer, ShipDriveThrottleMin, ShipDriveThrottleMax);
  _thrustRWanted = std::clamp(thrust + steer, ShipDriveThrottleMin, ShipDriveThrottleMax);

  // The brake when nothing much is asked.
  if (std::fabs(headingChange) < 0.2f && std::fabs(speedWanted) < 0.5f) {
    _pilotBrake = true;
    if (std::fabs(vz) < 0.5f) _thrustLWanted = _thrustRWanted = 0.0f;
  } else {
    _pilotBrake = std::fabs(vz) < 5.0f && std::fabs(speedWanted) < 0.5f && std::fabs(headingChange) < 0.5f;
  }
}

float ShipWithAI::AISpeedLimit(float bend, float headingChange, float vmax) {
  const float bendLimit = InterpolateClamped(std::fabs(bend), ShipDrivePi / 16, ShipDrivePi / 4, vmax, 3.0f);
  const float headingLimit =
      InterpolateClamped(std::fabs(headingChange), ShipDrivePi / 16, ShipDrivePi / 4, vmax, 0.0f);
  // A type without a top speed allows none (and never a negative one).
  return std::max(std::min(bendLimit, headingLimit), 0.0f);
}

// ---- the stop manoeuvre ----

void ShipWithAI::StopManoeuvre(AIBrain *unit, float &speedWanted, float &headingChange, float &bend) {
  speedWanted = headingChange = bend = 0.0f;
  const Vector3P position = GetPosition();
  const float precision = GetPrecision();
  const float vmax = Type() ? Type()->GetMaxSpeed() / 3.6f : 0.0f;

  switch (_stopState) {
  case SSNone:
    FindStopPosition();
    unit->SetWantedPosition(_stopPosition, 0.0f, VehiclePlanned, true);
    unit->SetPlanningMode(VehiclePlanned, true);
    unit->ResetMovePlan();
    _stopState = SSFindPath;
    return;

  case SSFindPath:
    unit->PathPlanningStep();
    if (!unit->IsPlannerBusy()) {
      unit->TakePlannedPath();
      _stopState = SSMove;
    }
    return;

  case SSStop:
    if (std::fabs(_modelSpeed.Z()) < 1.0f) {
      UpdateGetInTimeout();
      unit->UpdateMoveState();
      _stopState = SSNone;
    }
    return;

  case SSMove: break;
  }

  Path &path = unit->GetPath();
  if (path.Size() < 2) {
    // No way to follow: stand when the landing spot is here, plan again
    // once the old plan has had its time.
    if (ShipDriveDistanceXZ(position, _stopPosition) <= precision) {
      _stopState = SSStop;
    } else {
      const int64_t age = int64_t(Glob().time) - int64_t(path.GetSearchTime().Ms());
      if (age > 5000 && unit->GetState() != BrainPlanning) _stopState = SSNone;
    }
  } else {
    // Steer at the point ahead on the path, leaning into the turn at speed
    // and kept beside the path by the side offset.
    Vector3P steer = GetSteerPosition(GetLookAheadTime(), GetLookAheadDistance(), true);
    const Vector3P bendPoint = GetSteerPosition(GetSteerAheadSimul(), GetSteerAheadPlan(), false);
    const Vector3P steerModel = PositionWorldToModel(steer);
    const float lean = steerModel.Z() > 0.0f ? std::clamp(0.02f * steerModel.X(), -0.25f, 0.25f) : 0.0f;
    const float share = std::clamp(_modelSpeed.Z() / 15.0f, 0.0f, 1.0f);
    steer = steer + GetTransform().DirectionAside() * GetPathOffset();
    const Vector3P local = PositionWorldToModel(steer);
    const Vector3P bendLocal = PositionWorldToModel(bendPoint);
    headingChange = FiniteOrZero(std::atan2(local.X(), local.Z()) + share * lean);
    bend = FiniteOrZero(std::atan2(bendLocal.X(), bendLocal.Z()));
    EngineOn();

    // The path's speed where the boat is on it; a boat beside its path
    // makes at least a quarter of its top speed to get back to it.
    const float cost = path.CostAtPosition(position, false);
    const Vector3P nearest = path.NearestPosition(position);
    const float offPath = ShipDriveDistanceXZ(position, nearest);
    speedWanted = FiniteOrZero(path.SpeedAtCost(cost));
    if (offPath > std::max(0.9f * precision, 1.0f)) speedWanted = std::max(speedWanted, vmax / 4.0f);

    if (ShipDriveDistanceXZ(position, path.End()) <= precision) {
      _stopState = SSStop;
    } else {
      const float endCost = path.EndCost();
      if (offPath > 2.0f * precision || (endCost > 0.0f && cost >= endCost)) _stopState = SSNone;
    }
  }

  // Slow near the landing spot and stop on it.
  const float toStop = ShipDriveDistanceXZ(position, _stopPosition);
  if (toStop <= 3.0f * precision) {
    const float slow = std::max(vmax / 4.0f, 1.0f);
    speedWanted = std::clamp(speedWanted, -slow, slow);
  }
  if (toStop <= precision) {
    speedWanted = 0.0f;
    const float horizontal2 = _speed.SquareSizeXZ();
    if (horizontal2 < 1.0f) _stopState = SSStop;
  }

  // A leading boat keeps to its formation speed unless an order of its
  // group sets the pace; the timed limit holds while it lasts.
  const AIBrain *commander = CommanderUnit();
  const AIGroup *group = commander ? commander->GetGroup() : nullptr;
  if (commander && commander->IsSubgroupLeader() && group && !group->IsLeadingOrderInForce())
    speedWanted = std::min(speedWanted, GetLimitSpeed());
  if (Time(Glob().time) < GetTemporarySpeedLimitEnd()) {
    const float limit = GetTemporarySpeedLimit();
    speedWanted = std::clamp(speedWanted, -limit, limit);
  }
}

// ---- the landing spot ----

int ShipWithAI::StopSearchCell(float coordinate, float step) { return RoundToInt(coordinate / step - 0.5f); }

bool ShipWithAI::FindStopPosition() {
  const Landscape *land = GLandscape;
  const Vector3P position = GetPosition();
  if (land) {
    const float step = land->GetTerrainGrid();
    const int size = land->GetTerrainRange();
    const float sea = land->GetSeaLevel();
    // A cell is shore when its diagonal's two far vertices stand on mean
    // at or above the sea. The landscape's height query answers for
    // vertices outside the grid too, which the rings reach near the edges.
    auto shore = [&](int x, int z) { return (land->GetHeight(x + 1, z) + land->GetHeight(x, z + 1)) * 0.5f >= sea; };
    const int cx = StopSearchCell(position.X(), step);
    const int cz = StopSearchCell(position.Z(), step);
    if (shore(cx, cz)) {
      _stopPosition = position;
      return true;
    }

    // Rings out to the farthest grid edge, at most the search range.
    int rings = std::max({cx, cz, size - 2 - cx, size - 2 - cz});
    if (float(rings) * step > ShipStopSearchRange) {
      rings = int(ShipStopSearchRange / step);
      LogDebugLine("Limit landing spot search range %d", rings);
    }

    // Each ring is walked a step at a time along its four sides, each side
    // from its own corner: lower left to right, right upwards, upper right
    // to left, left downwards. The stop cell is the shore cell's neighbour
    // towards the boat (one further along the side at the corners).
    for (int i = 1; i <= rings; ++i) {
      for (int k = 0; k < 2 * i; ++k) {
        const int corner = k == 0 ? 1 : k;
        int stopX = 0, stopZ = 0;
        bool found = true;
        if (shore(cx - i + k, cz - i)) {
          stopX = cx - i + corner;
          stopZ = cz - i + 1;
        } else if (shore(cx + i, cz - i + k)) {
          stopX = cx + i - 1;
          stopZ = cz - i + corner;
        } else if (shore(cx + i - k, cz + i)) {
          stopX = cx + i - corner;
          stopZ = cz + i - 1;
        } else if (shore(cx - i, cz + i - k)) {
          stopX = cx - i + 1;
          stopZ = cz + i - corner;
        } else {
          found = false;
        }
        if (found) {
          _stopPosition = Vector3P((float(stopX) + 0.5f) * step, position.Y(), (float(stopZ) + 0.5f) * step);
          return true;
        }
      }
    }
  }
  FailedCheck(ShipStopSource, NoStopPositionLine, NoStopPositionText);
  return false;
}
