// The AI airplane's pilot step and autopilot: the plane state from parking
// through taxi, take-off, flight and the landing pattern to touch-down and
// back to parking; the controllers that turn the wished heading, height
// and speed into control inputs; the taxi along the airport's paths; the
// player's actions and the debug line; the bail-out after a bad hit.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "El/Math/fastScalar.hpp"
#include "El/Math/random.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/AirVehicles/airplane.hpp"
#include "lib/AirVehicles/airplanePilot.hpp"
#include "lib/AirVehicles/airplaneType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// ---- the autopilot's gains (one place) ----
// Heading: the wished bank (rad, positive towards a right turn) per radian
// of heading error, and its limit; the aileron moves by the bank error
// times the small or, for a large error, the large gain.
constexpr float AutoBankPerHeading = 1.5f;
constexpr float AutoMaxBank = 0.6f;
// The aileron against the roll rate (per rad/s).
constexpr float AutoRollDamping = 1.0f;
constexpr float AutoAileronGain = 2.0f;
constexpr float AutoAileronGainLarge = 4.0f;
constexpr float AutoLargeBankError = 0.3f;
// The rudder per radian of heading error, in the air and on the ground.
constexpr float AutoRudderAir = 0.5f;
constexpr float AutoRudderGround = 3.0f;
// Climb: the wished climb rate (m/s) per metre of height error and its
// limit; the wished nose (direction y) moves by the climb-rate error over
// the speed and stays within the pitch limits; the elevator follows the
// pitch error times 10, against the pitch rate (per rad/s).
constexpr float AutoClimbPerMetre = 0.25f;
constexpr float AutoMaxClimb = 12.0f;
constexpr float AutoPitchPerClimb = 1.0f;
constexpr float AutoMinPitch = -0.3f;
constexpr float AutoMaxPitch = 0.35f;
constexpr float AutoElevatorGain = 10.0f;
constexpr float AutoPitchDamping = 2.0f;
// Speed: the thrust moves by this much per m/s of speed error; the air
// brake opens beyond this margin over the wished speed, by this gain.
constexpr float AutoThrustPerSpeed = 0.05f;
constexpr float AutoBrakeMargin = 10.0f;
constexpr float AutoBrakeGain = 0.1f;
// The cruise speed of a leader towards its waypoint, as a share of the top
// speed, and the distances over which it falls to 1.5 x the landing speed.
constexpr float AutoCruiseShare = 0.8f;
constexpr float AutoWaypointNear = 500.0f;
constexpr float AutoWaypointFar = 2500.0f;
// A follower's aim lies this many seconds of the leader's flight ahead; it
// closes the gap at this rate (m/s per metre).
constexpr float AutoLeaderAhead = 5.0f;
constexpr float AutoFormationGain = 0.05f;
constexpr float AutoFormationSpacing = 60.0f;
// The escape swing: its period (ms) and amplitude (rad).
constexpr int32_t AutoSwingPeriodMs = 8000;
constexpr float AutoSwingAmplitude = 0.15f;
// Spin recovery above this squared angular velocity.
constexpr float AutoSpin2 = 100.0f;
// Take-off: the point down the runway steered at (m), the gear-up and the
// climb-out heights (m), the rotation angles (rad).
constexpr float AutoTakeOffAim = 800.0f;
constexpr float AutoGearUpHeight = 10.0f;
constexpr float AutoClimbOutHeight = 30.0f;
constexpr float AutoRotateFirst = 0.12217305f;
constexpr float AutoRotateFull = 0.15707964f;
// The roll-out: the point ahead on the runway (m).
constexpr float AutoRollOutAim = 700.0f;
// Taxi: the near and far aims along the path (m), the full taxi speed
// (m/s) reached 210 m before the end, the arrival distance (m), the
// obstacle holds (ms).
constexpr float AutoTaxiNear = 22.0f;
constexpr float AutoTaxiFar = 220.0f;
constexpr float AutoTaxiSpeed = 28.0f;
constexpr float AutoTaxiSlowing = 210.0f;
constexpr float AutoTaxiArrived = 20.0f;
constexpr int32_t AutoTaxiBlockedMs = 3000;
constexpr int32_t AutoTaxiLimitedMs = 1000;

constexpr float AutoKmhToMs = 1.0f / 3.6f;
constexpr float AutoTopSpeedFactor = 0.4166667f;
constexpr float AutoTwoPi = 6.2831853f;

int32_t AutoNow() { return int32_t(Glob().time); }

float AutoHeading(const Vector3P &direction) { return std::atan2(direction.X(), direction.Z()); }

float AutoSurfaceY(const Vector3P &position) {
  return GLandscape ? GLandscape->SurfaceYAboveWater(position.X(), position.Z()) : 0.0f;
}

AIBrain *AutoDriverBrain(const Transport &vehicle) {
  Person *driver = vehicle.GetDriver();
  return driver ? driver->GetBrain() : nullptr;
}

// The runway of the airport: the touchdown point and the unit direction
// along the runway (the approach turned back, flattened). False without
// airports.
bool AutoRunway(const AirplaneAuto &plane, Vector3P &start, Vector3P &along) {
  if (!GWorld) return false;
  start = plane.Position();
  Vector3P approach = plane.Transform().Direction();
  if (!GWorld->GetILS(start, approach, plane.GetSide(), plane.GetTargetAirport())) return false;
  along = -approach;
  along[1] = 0;
  if (along.SquareSize() <= 0.0f) return false;
  along.Normalize();
  return true;
}

// (time mod period) in [0, period), also for times before the start.
int32_t AutoPositiveRemainder(int32_t time, int32_t period) {
  const int32_t r = time % period;
  return r < 0 ? r + period : r;
}

} // namespace

float AirplaneAuto::HeightAboveSurface() const { return Position().Y() - AutoSurfaceY(Position()); }

// ---- the AI step --------------------------------------------------------------------------

void AirplaneAuto::AIPilot(AIBrain *unit, float deltaT) {
  const AirplaneType *type = Type();
  if (!type) return;
  // 1. Reset.
  _smoothing = 0.9f;
  _rudderWanted = 0;
  _speedControl = _headingControl = _heightControl = _brakeControl = true;
  _thrustFactor = 1.0f;
  _vtolMode = false;
  _thrustVectorWanted = 0;
  const bool vtol3 = type->_vtol >= AirplaneType::VtolThree;
  const int brainState = unit ? unit->GetState() : -1;
  // 2. The unit is to stop.
  if (brainState == BrainStopping) {
    if (!vtol3) {
      if (_landContact && _speed.SquareSize() < 0.1f) EngineOff();
      else if (_planeState == 2) _planeState = 3;
    } else {
      Vector3P stopDirection = Transform().Direction();
      VtolApproachStop(deltaT, _stopPosition, stopDirection);
      if (_vtolLandPhase > 2) _pilotGear = true;
      if (_landContact) {
        _planeState = 0;
        if (_stopMode == SMLand) EngineOff();
      }
      return;
    }
  }
  // 3. Stopped.
  if (brainState == BrainStopped && vtol3 && _stopMode == SMLand) EngineOff();

  switch (_planeState) {
  case 1: {
    // 4. Take-off run along the runway.
    EngineOn();
    _pilotGear = true;
    _pilotSpeed = 100;
    Vector3P start, along;
    if (AutoRunway(*this, start, along)) {
      const float at = (Position() - start).DotProduct(along);
      const Vector3P aim = start + along * (at + AutoTakeOffAim);
      _pilotHeading = std::atan2(aim.X() - Position().X(), aim.Z() - Position().Z());
    } else {
      _pilotHeading = AutoHeading(Transform().Direction());
    }
    if (type->_vtol != AirplaneType::VtolNone) _thrustVectorWanted = 0.5f;
    break;
  }
  case 0:
  case 11:
    // 5. On the ground: taxi out when the unit has somewhere to go, back to
    // parking after a landing.
    _pilotGear = true;
    if (_planeState == 11) {
      if (TaxiFromRunway()) {
        _planeState = 0;
        _pilotBrake = 1;
      }
    } else if (brainState != BrainStopping && brainState != BrainStopped && unit) {
      EngineOn();
      if (TaxiToRunway()) _planeState = 1;
    } else {
      _pilotSpeed = 0;
      _pilotBrake = 1;
    }
    break;
  case 2:
    // 6. Flying.
    FlyMission(unit);
    AvoidCollisions();
    break;
  default:
    break;
  }
  // The avoidance limits while they hold.
  const Time now(AutoNow());
  if (_planeState == 2) {
    if (now < _pilotAvoidHigh) _pilotHeight = std::max(_pilotHeight, _pilotAvoidHighHeight);
    if (now < _pilotAvoidLow) _pilotHeight = std::min(_pilotHeight, std::max(_pilotAvoidLowHeight, 0.0f));
  }
}

void AirplaneAuto::FlyMission(AIBrain *unit) {
  const AirplaneType *type = Type();
  const Vector3P &position = Position();
  const float landing = type->_landingSpeed;
  const float top = type->GetMaxSpeed() * AutoKmhToMs;
  const float fastest = type->GetMaxSpeed() * AutoTopSpeedFactor;
  const float forward = _modelSpeed.Z();
  // A damaged airplane in a fight runs for the escape point.
  if (unit && GetTotalDamage() >= type->_ejectDamageLimit && unit->GetCombatMode() > 3) {
    Vector3P point;
    FindEscapePoint(point, unit);
    _pilotSpeed = fastest;
    const float low = top >= 80.0f ? 50.0f : 30.0f;
    _pilotHeight = InterpolateClamped(forward, landing, 2.0f * landing, low, _defPilotHeight);
    if (_escapePhase < 0) _escapePhase = GRandGen.NextFloat();
    const float phase = float(AutoPositiveRemainder(AutoNow(), AutoSwingPeriodMs)) / float(AutoSwingPeriodMs);
    _pilotHeading = std::atan2(point.X() - position.X(), point.Z() - position.Z()) +
                    AutoSwingAmplitude * std::sin(AutoTwoPi * phase - 8.0f * _escapePhase);
    return;
  }
  _pilotHeight = _defPilotHeight;
  const AIGroup *group = unit ? unit->GetGroup() : nullptr;
  const AIBrain *leader = group ? group->Leader() : nullptr;
  const auto *leaderVehicle = leader ? dynamic_cast<const Entity *>(leader->GetVehicle()) : nullptr;
  if (leader && leader != unit && leaderVehicle && leaderVehicle != this) {
    // A follower keeps its place beside and behind the leader's predicted
    // position.
    const Vector3P leaderAt = leaderVehicle->Position() + leaderVehicle->GetSpeed() * AutoLeaderAhead;
    Vector3P leaderDir = leaderVehicle->Transform().Direction();
    leaderDir[1] = 0;
    if (leaderDir.SquareSize() > 0.0f) leaderDir.Normalize();
    const Vector3P aside(leaderDir.Z(), 0, -leaderDir.X());
    const Vector3P place = leaderAt - leaderDir * AutoFormationSpacing + aside * AutoFormationSpacing;
    const Vector3P offset = place - position;
    _pilotHeading = std::atan2(offset.X(), offset.Z());
    _pilotHeight = std::max(_defPilotHeight, leaderVehicle->Position().Y() - AutoSurfaceY(leaderVehicle->Position()));
    const float closing = offset.DotProduct(Transform().Direction()) * AutoFormationGain;
    _pilotSpeed = leaderVehicle->GetSpeed().Size() + closing;
  } else {
    // A leader flies to its waypoint.
    float cruise = std::max(AutoCruiseShare * top, 1.5f * landing);
    int index = group ? group->GetCurrentWaypoint() : -1;
    if (group && (index < 0 || index >= group->Waypoints().Size())) index = -1;
    if (index >= 0) {
      const Vector3P target = group->GetWaypointPosition(index);
      const Vector3P offset = target - position;
      _pilotHeading = std::atan2(offset.X(), offset.Z());
      cruise = InterpolateClamped(offset.SizeXZ(), AutoWaypointNear, AutoWaypointFar, 1.5f * landing, cruise);
    } else {
      _pilotHeading = AutoHeading(Transform().Direction());
    }
    _pilotSpeed = cruise;
  }
  _pilotSpeed = std::clamp(_pilotSpeed, 0.87f * landing, std::max(fastest, 0.87f * landing));
}

// ---- the taxi -----------------------------------------------------------------------------

int AirplaneAuto::Taxi(const AutoArray<Vector3P> &points) {
  const TaxiPath path(points);
  const auto stop = [this]() {
    _pilotSpeed = 0;
    _thrustWanted = 0;
    _pilotBrake = 1;
  };
  // 1. A path too short to follow (or of no length at all) is finished.
  if (path.Size() < 2 || !(path.Length() > 0.0f)) {
    stop();
    return 0;
  }
  const Vector3P &position = Position();
  const float at = path.DistanceAlong(position, Transform().Direction());
  bool nearEnd = false, farEnd = false;
  const Vector3P nearAim = path.PointAtDistance(at + AutoTaxiNear, nearEnd);
  const Vector3P farAim = path.PointAtDistance(at + AutoTaxiFar, farEnd);
  // Distances on the ground: the path lies on it, the airplane's centre
  // above.
  const float farDistance = (farAim - position).SizeXZ();
  // 2. Arrived.
  if (nearEnd && farDistance < AutoTaxiArrived) {
    stop();
    return 0;
  }
  // 3. Steering and speed.
  const Vector3P toNear = nearAim - position;
  _pilotHeading = std::atan2(toNear.X(), toNear.Z());
  _pilotHeight = 0;
  const float headingError = std::fabs(AngleDifference(_pilotHeading, AutoHeading(Transform().Direction())));
  const Vector3P local = VectorWorldToModel(toNear);
  float turn = std::min(std::fabs(0.1f * local.X()), 0.9f);
  if (local.Z() < 0.0f) turn = 0.9f;
  const float g = std::min(std::max(turn, 4.0f * headingError), 1.0f);
  float speed = AutoTaxiSpeed * std::min(farDistance / AutoTaxiSlowing, 1.0f);
  speed = std::max(std::min(speed, (1.0f - g) * 30.0f + 3.0f * g), 2.1f);
  // 4. Obstacles in the box ahead.
  const Time now(AutoNow());
  if (now < _taxiHoldUntil) {
    stop();
    return 1;
  }
  if (now < _taxiLimitUntil) speed = std::min(speed, _taxiSpeedLimit);
  if (GWorld) {
    const float v = std::fabs(_modelSpeed.Z());
    const float halfWidth = 0.5f * (3.5f + 0.2f * v);
    const float length = std::max(v + v * v * 0.5f, GetRadius() + 2.0f);
    EntitiesDistributed &vehicles = GWorld->Vehicles();
    for (int i = 0; i < vehicles.Size(); ++i) {
      auto *other = dynamic_cast<EntityAI *>(vehicles[i].GetRef());
      if (!other || other == this) continue;
      const Vector3P rel = VectorWorldToModel(other->Position() - position);
      const float reach = other->GetRadius();
      if (rel.Z() < 0.0f || rel.Z() > length + reach || std::fabs(rel.X()) > halfWidth + reach) continue;
      if (!other->IsEngineOn()) {
        _taxiHoldUntil = Time::Clamped(int64_t(now.Ms()) + AutoTaxiBlockedMs);
        stop();
        return 1;
      }
      const float closing = other->GetSpeed().DotProduct(Transform().Direction());
      const float limit = closing < 5.0f ? 0.0f : closing;
      _taxiSpeedLimit = limit;
      _taxiLimitUntil = Time::Clamped(int64_t(now.Ms()) + AutoTaxiLimitedMs);
      speed = std::min(speed, limit);
    }
  }
  _pilotSpeed = speed;
  return 2;
}

bool AirplaneAuto::TaxiToRunway() {
  if (!GWorld) return true;
  return Taxi(GWorld->GetTaxiOffPath(Position())) == 0;
}

bool AirplaneAuto::TaxiFromRunway() {
  if (!GWorld) return true;
  return Taxi(GWorld->GetTaxiInPath(Position())) == 0;
}

// ---- the simulation -----------------------------------------------------------------------

bool AirplaneAuto::SimulateAbandoned(float deltaT, SimulationImportance precision) {
  if (!(IsDamageDestroyed() && _landContact)) return false;
  EngineOff();
  _pilotBrake = 1;
  _thrust = std::max(_thrust - 2.0f * deltaT, 0.0f);
  _rpm = std::max(_rpm - 2.0f * deltaT, 0.0f);
  Transport::Simulate(deltaT, precision);
  return true;
}

void AirplaneAuto::LandingPattern(float &bank, float &pitch, bool &bankSet, bool &pitchSet, bool &thrustSet,
                                  bool &brakeSet) {
  const AirplaneType *type = Type();
  Vector3P start, along;
  if (!AutoRunway(*this, start, along)) {
    _planeState = 2;
    return;
  }
  const Vector3P &position = Position();
  const float landing = type->_landingSpeed;
  const float heading = AutoHeading(Transform().Direction());
  // The aim point of a leg out along the approach, shifted aside by the
  // angle between the way there and the runway direction.
  const auto legAim = [&](float distance, float shiftFactor) {
    const Vector3P aim = start - along * distance;
    const Vector3P toAim = aim - position;
    const float angle = std::clamp(AngleDifference(AutoHeading(toAim), AutoHeading(along)), -1.5707964f, 1.5707964f);
    const Vector3P aside(-along.Z(), 0, along.X());
    return aim + aside * (angle * distance * shiftFactor);
  };
  switch (_planeState) {
  case 3: {
    const float d = landing * 23.0f + 1400.0f;
    const Vector3P aim = legAim(d, 0.3f);
    const Vector3P toAim = aim - position;
    const float wanted = AutoHeading(toAim);
    _pilotHeading = heading + std::clamp(AngleDifference(wanted, heading), -0.7f, 0.7f);
    _pilotHeight = 100;
    _pilotSpeed = 2.0f * landing;
    if (toAim.SizeXZ() < std::max(0.15f * d, 200.0f)) _planeState = 4;
    break;
  }
  case 4: {
    const float d = landing * 15.0f + 1000.0f;
    const Vector3P aim = legAim(d, 0.1f);
    const Vector3P toAim = aim - position;
    _pilotHeading = AutoHeading(toAim);
    _pilotHeight = 120;
    const bool near = toAim.SizeXZ() < 0.25f * d;
    _pilotSpeed = (near || !type->_airBrake ? 1.2f : 1.5f) * landing;
    const float runwayHeading = AutoHeading(along);
    const float out = (position - start).DotProduct(-along);
    if (std::fabs(AngleDifference(runwayHeading, heading)) > 1.5707964f && out < 0.9f * d) _planeState = 3;
    else if (toAim.SizeXZ() < std::max(0.1f * d, 100.0f)) _planeState = 5;
    break;
  }
  case 5: {
    // Turning to final: steer onto the approach line 1000 m out, then the
    // final approach takes over once the airplane heads down the runway.
    const Vector3P aim = start - along * 1000.0f;
    const Vector3P toAim = aim - position;
    _pilotHeading = AutoHeading(toAim);
    _pilotHeight = 100;
    _pilotSpeed = 1.2f * landing;
    const float c = Transform().Direction().DotProduct(along);
    if (toAim.SizeXZ() < 600.0f || c > 0.94f) _planeState = 6;
    break;
  }
  case 6:
  case 7:
  case 10: {
    _pilotFlaps = 2;
    _pilotGear = true;
    Vector3P ilsPosition = start, ilsDirection = -along;
    if (GWorld) {
      ilsPosition = position;
      ilsDirection = Transform().Direction();
      GWorld->GetILS(ilsPosition, ilsDirection, GetSide(), GetTargetAirport());
    }
    _planeState = LandingApproach(ilsPosition, ilsDirection, bank, heading, pitch, thrustSet, brakeSet);
    bankSet = pitchSet = true;
    break;
  }
  case 8: {
    // Roll-out: along the runway, braking to a stop, then state 11.
    _thrustVectorWanted = 0;
    const float at = (position - start).DotProduct(along);
    const Vector3P aim = start + along * (at + AutoRollOutAim);
    _pilotHeading = std::atan2(aim.X() - position.X(), aim.Z() - position.Z());
    _pilotHeight = 0;
    _pilotSpeed = 0;
    _speedControl = false;
    _heightControl = false;
    _thrustWanted = 0;
    _pilotBrake = 1;
    _elevatorWanted = 0;
    _aileronWanted = 0;
    thrustSet = brakeSet = true;
    if (_landContact && _modelSpeed.Z() < 3.0f) _planeState = 11;
    break;
  }
  case 9:
    // Wave-off: climb away and fly the pattern again.
    _pilotFlaps = 1;
    _pilotHeight = 100;
    _pilotSpeed = 1.5f * landing;
    _pilotHeading = heading;
    if (HeightAboveSurface() > 60.0f) {
      _pilotGear = false;
      _planeState = 3;
    }
    break;
  default:
    break;
  }
}

void AirplaneAuto::Autopilot() {
  const AirplaneType *type = Type();
  const Vector3P &position = Position();
  const float forward = _modelSpeed.Z();
  const float height = HeightAboveSurface();
  const bool player = IsPlayerControlled();
  const float heading = AutoHeading(Transform().Direction());

  // 2. Touch-down of a flying airplane.
  if (_planeState == 2 && _landContact && Transform().DirectionUp().Y() > 0.5f) {
    _planeState = player ? 1 : 11;
    const int airport = GWorld ? GWorld->FindBestAirport(position, Transform().Direction()) : -1;
    OnEventNumber(EELandedTouchDown, float(airport));
    _landAtAirport = -1;
  }
  // 3. The nozzle closes as the speed rises above the stall speed.
  if (type->_vtol != AirplaneType::VtolNone && !_vtolMode)
    _thrustVectorWanted =
        std::min(_thrustVectorWanted, InterpolateClamped(forward, type->_stallSpeed, 1.5f * type->_stallSpeed, 1, 0));

  float bank = 0, pitch = 0;
  bool bankSet = false, pitchSet = false, thrustSet = false, brakeSet = false;
  // 4. Take-off run and climb-out of the AI.
  if (_planeState == 1 && !player) {
    const float t = type->_takeOffSpeed;
    const float dirY = Transform().Direction().Y();
    if (forward < 0.66f * t) {
      _elevatorWanted = 0;
    } else if (forward < 0.8f * t) {
      _elevatorWanted = dirY * AutoElevatorGain;
    } else {
      _elevatorWanted = (dirY - (forward < t ? AutoRotateFirst : AutoRotateFull)) * AutoElevatorGain;
      if (type->_flaps) _pilotFlaps = 1;
    }
    if (!_landContact && height > AutoGearUpHeight) _pilotGear = false;
    if (height >= AutoClimbOutHeight) {
      _planeState = 2;
      _pilotHeight = height + 5.0f;
    } else {
      _heightControl = false;
    }
  }
  // 5. The landing pattern.
  // A player's airplane flies only the automatic landing (10) itself.
  if (_planeState >= 3 && _planeState <= 10 && (!player || _planeState == 10))
    LandingPattern(bank, pitch, bankSet, pitchSet, thrustSet, brakeSet);

  // 6. Attitude control.
  const float headingError = AngleDifference(_pilotHeading, heading);
  const Matrix4P &frame = Transform();
  const float rollMeasure = std::asin(std::clamp(frame.DirectionAside().Y(), -1.0f, 1.0f));
  // The pitch rate (positive nose down) and the roll rate (positive left
  // wing down) in model space.
  const float pitchRate = _angVelocity.DotProduct(frame.DirectionAside());
  const float rollRate = _angVelocity.DotProduct(frame.Direction());
  if (_headingControl) {
    if (_landContact) {
      _rudderWanted = std::clamp(-headingError * AutoRudderGround, -1.0f, 1.0f);
      _aileronWanted = 0;
    } else {
      if (!bankSet) bank = std::clamp(headingError * AutoBankPerHeading, -AutoMaxBank, AutoMaxBank);
      // The wished bank is towards the turn; the roll measure is positive
      // with the right wing up.
      const float error = -bank - rollMeasure;
      const float gain = std::fabs(error) > AutoLargeBankError ? AutoAileronGainLarge : AutoAileronGain;
      _aileronWanted = std::clamp(error * gain - AutoRollDamping * rollRate, -1.0f, 1.0f);
      _rudderWanted = std::clamp(-headingError * AutoRudderAir, -1.0f, 1.0f);
    }
  }
  if (_heightControl && !_landContact) {
    const float heightError = height - _pilotHeight;
    if (!pitchSet) {
      const float climb = std::clamp(-heightError * AutoClimbPerMetre, -AutoMaxClimb, AutoMaxClimb);
      pitch = frame.Direction().Y() + (climb - _speed.Y()) / std::max(forward, 10.0f) * AutoPitchPerClimb;
      pitch = std::clamp(pitch, AutoMinPitch, AutoMaxPitch);
    }
    const float f = InterpolateClamped(height, 10.0f, 40.0f, 10.0f, 40.0f);
    const float limit = 0.95f * (1.0f - std::clamp(heightError / f, 0.0f, 1.0f) * 0.5f);
    const float wanted = (frame.Direction().Y() - pitch) * AutoElevatorGain - AutoPitchDamping * pitchRate;
    _elevatorWanted = std::clamp(wanted, -limit, limit);
    AutoFlaps();
    AutoGear(_planeState != 2 || height < 30.0f);
  } else if (pitchSet) {
    const float wanted = (frame.Direction().Y() - pitch) * AutoElevatorGain - AutoPitchDamping * pitchRate;
    _elevatorWanted = std::clamp(wanted, -0.95f, 0.95f);
  }
  if (_speedControl && !thrustSet) {
    _thrustWanted = (_thrust + (_pilotSpeed - forward) * AutoThrustPerSpeed) * _thrustFactor;
  }
  if (_brakeControl && !brakeSet) {
    if (_landContact) _pilotBrake = _pilotSpeed < 1.0f || forward > _pilotSpeed + 2.0f ? 1.0f : 0.0f;
    else _pilotBrake = std::clamp((forward - _pilotSpeed - AutoBrakeMargin) * AutoBrakeGain, 0.0f, 1.0f);
  }
  if (!_landContact && std::fabs(headingError) > 0.7853982f && std::fabs(rollMeasure) > 0.5f &&
      forward < _pilotSpeed + 20.0f)
    _pilotBrake = 0;

  // 7. Spin recovery; no pilot.
  if (_angVelocity.SquareSize() >= AutoSpin2) {
    _rudderWanted = _aileronWanted = _elevatorWanted = 0;
    _thrustWanted = 0.5f;
  }
  if (!GetDriver()) {
    const bool on = IsEngineOn();
    _rudderWanted = on ? 0.1f : 0.0f;
    _aileronWanted = on ? 0.1f : 0.0f;
    _elevatorWanted = 0;
    _thrustWanted = on ? 0.3f : 0.0f;
  }
}

void AirplaneAuto::Simulate(float deltaT, SimulationImportance precision) {
  const AirplaneType *type = Type();
  // 1. A wreck on land only fades.
  if (SimulateAbandoned(deltaT, precision)) return;
  if (type) Autopilot();
  // 8. Limits, gun, flight model.
  _thrustWanted = std::clamp(_thrustWanted, 0.0f, 1.0f);
  MoveGun(deltaT);
  Airplane::Simulate(deltaT, precision);
}

// ---- actions, debug text, hits ------------------------------------------------------------

void AirplaneAuto::GetActions(AutoArray<UIAction> &actions, AIBrain *unit, bool now, bool strict) {
  Airplane::GetActions(actions, unit, now, strict);
  const AirplaneType *type = Type();
  if (!unit || !type || unit != AutoDriverBrain(*this)) return;
  const Vector3P &here = Position();
  const auto add = [&](UIActionType kind) { actions.Add(UIAction(new ActionBasic(kind, this), here)); };
  if (_planeState == 2) add(ATLand);
  if ((_planeState >= 3 && _planeState <= 6) || _planeState == 10) add(ATCancelLand);
  if (!IsPlayerControlled()) return;
  if (!_gearDamage && type->_gearRetracting && !_landContact) add(_gearsUp > 0.5f ? ATLandGear : ATLandGearUp);
  if (type->_flaps) {
    if (_flaps > 0.25f) add(ATFlapsUp);
    if (_flaps < 0.75f) add(ATFlapsDown);
  }
  if (type->_vtol != AirplaneType::VtolNone) add(_vtolMode ? ATAutoHoverCancel : ATAutoHover);
}

RString AirplaneAuto::DebugText() const {
  std::string text = Airplane::DebugText().Data();
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, " h=%.1f, d=%.2f", double(_pilotHeight), double(_thrustFactor));
  text += buffer;
  return RString(text.c_str());
}

void AirplaneAuto::OnHitReaction(float damage, EntityAI *source) {
  const AirplaneType *type = Type();
  Person *driver = GetDriver();
  const AIBrain *brain = driver ? driver->GetBrain() : nullptr;
  if (type && brain && driver->GetTotalDamage() >= type->_ejectDamageLimit && brain->GetCombatMode() > 3) {
    const float delay = 1000.0f * (0.5f + 0.5f * GRandGen.NextFloat());
    const Time eject = Time::Clamped(int64_t(AutoNow()) + int64_t(delay));
    if (eject < GetCrewBailOutTime()) SetCrewBailOutTime(eject);
  }
  Airplane::OnHitReaction(damage, source);
}
