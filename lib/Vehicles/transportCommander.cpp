// Commanded driving and the gunners' fire control of a crewed vehicle: the
// commander's driving orders (_moveMode, _turnMode, _dirWanted) turned into
// the driver's steering each step, and the per-holder fire step that aims a
// turret at its fire target, along the watched direction or straight ahead
// and fires when the weapon is ready and aimed.
#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Entities/ballistics.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"

namespace {

// The driver's unit may neither move nor be switched to.
constexpr int CommanderNoDrivingBits = DAMove | DATeamSwitch;
// The commander's group hears that the vehicle cannot fire at most this
// often.
constexpr float NoFireReportSeconds = 5.0f;

// The parent orientation (world space) of one turret: found by walking the
// turret tree with the composed frames.
class CommanderTurretFrame : public ITurretFuncEx {
public:
  explicit CommanderTurretFrame(const Turret *turret) : _turret(turret) {}
  bool operator()(EntityAI *, const TurretContextEx &context) override {
    if (context._turret != _turret) return false;
    parent = context._parentTrans;
    return true;
  }
  Matrix3P parent = M3Identity;

private:
  const Turret *_turret;
};

bool CommanderLives(const AIBrain *unit) { return unit && unit->IsAlive(); }

} // namespace

// ---- commanded driving ----

float Transport::GetCommandedMovePoint(float &heading, float replanDistance, Vector3P &point) {
  point = _driverPos;
  const float maxSpeed = _transportType ? _transportType->GetMaxSpeed() : 0.0f;
  // The speed term comes first, then the factor of the order.
  const float speedTerm = maxSpeed * CommandSpeedCoef;
  float factor = 1.0f, along = 0.0f;
  switch (_moveMode) {
  case VMMFormation:
    LogDebugLine("No command");
    return 1.0f;
  case VMMMove: return 1.0f;
  case VMMStop:
    if (_turnMode == VTMAbs) {
      Vector3P relative;
      DirectionWorldToModel(relative, _dirWanted);
      heading = std::atan2(relative.X(), relative.Z());
      if (std::fabs(heading) < TurnModeEndHeading) _turnMode = VTMNone;
    }
    return 1.0f;
  case VMMBack:
    factor = -1.0f;
    along = -(30.0f - speedTerm);
    break;
  case VMMSlow:
    factor = 0.5f;
    along = 30.0f + speedTerm * 0.5f;
    break;
  case VMMForward:
    factor = 1.0f;
    along = 30.0f + speedTerm * 1.0f;
    break;
  case VMMFast:
    factor = 2.0f;
    along = 30.0f + speedTerm * 2.0f;
    break;
  default: return 1.0f;
  }
  const Vector3P position = GetPosition();
  const Vector3P target = position + GetSpeed() * 0.3f + _dirWanted * along;
  if (_turnMode != VTMNone) {
    _turnMode = VTMNone;
    _driverPos = target;
  } else {
    // The driver keeps its point until it has come within the distance.
    const float dx = _driverPos.X() - position.X(), dz = _driverPos.Z() - position.Z();
    if (dx * dx + dz * dz < replanDistance * replanDistance) _driverPos = target;
  }
  point = target;
  return factor;
}

void Transport::CommandedDriving(PilotOutput &out) {
  out.speedWanted = 0.0f;
  out.headingWanted = 0.0f;
  AIBrain *driver = DriverBrain();
  if (!driver || (driver->GetDisabledAI() & CommanderNoDrivingBits) != 0) return;
  if (_turnMode == VTMLeft || _turnMode == VTMRight) {
    out.speedWanted = GetModelSpeed().Z();
    out.headingWanted = _turnMode == VTMLeft ? -TurnOnSpotHeading : TurnOnSpotHeading;
    return;
  }
  Vector3P point;
  const float factor = GetCommandedMovePoint(out.headingWanted, 10.0f, point);
  switch (_moveMode) {
  case VMMFormation:
  case VMMStop: return;
  case VMMMove:
    if (driver != GetCommanderBrain() &&
        (driver->GetPlanningMode() != VehiclePlanned || driver->GetPlannedPosition().Distance(_driverPos) > 1.0f)) {
      const float precision = _transportType ? _transportType->GetPrecisionValue() : 0.0f;
      driver->SetWantedPosition(_driverPos, precision, VehiclePlanned);
    }
    PathPilot(out, factor);
    return;
  default: {
    SteerResult steer;
    SteerToPoint(driver, steer, factor);
    out.speedWanted = steer.speed;
    out.headingWanted = steer.heading;
    return;
  }
  }
}

bool Transport::DriverSteering(PilotOutput &out) {
  AIBrain *driver = DriverBrain();
  if (IsStopped() || !driver) {
    out.speedWanted = 0.0f;
    out.headingWanted = 0.0f;
    return true;
  }
  if (_moveMode != VMMFormation) {
    CommandedDriving(out);
  } else if (driver->IsSubgroupLeader()) {
    LeaderPilot(out);
  } else {
    FormationPilot(out);
  }
  return true;
}

void Transport::DriverSteeringKeys(PilotOutput &out) { DriverSteering(out); }

void Transport::StopTurning(float azimut) {
  _azimutWanted = azimut;
  _dirWanted = Vector3P(std::sin(azimut), 0, std::cos(azimut));
  _turnMode = VTMAbs;
  if (!DriverBrain()) return;
  switch (_moveMode) {
  case VMMBack:
  case VMMSlow:
  case VMMForward:
  case VMMFast: {
    float heading = 0.0f;
    Vector3P point;
    GetCommandedMovePoint(heading, 0.0f, point);
    break;
  }
  default: break;
  }
}

// ---- fire control ----

Matrix3P Transport::TurretParentOrientation(const Turret *turret) const {
  CommanderTurretFrame frame(turret);
  if (!turret || !ForEachTurretEx(frame)) frame.parent = GetTransform().Orientation();
  return frame.parent;
}

void Transport::AimTurretAlong(const TurretContext &context, const Vector3P &direction) {
  if (!context._turret || !context._turretType) return;
  const Matrix3P parent = TurretParentOrientation(context._turret);
  // The direction in the parent's frame; the frames are rotations.
  const Vector3P local = parent.Transposed() * direction;
  context._turret->AimAt(*context._turretType, local, parent);
}

void Transport::CommanderFire(const TurretContext &context, float deltaT) {
  (void)deltaT;
  if (IsDead() || IsUpsideDown() || !context._weapons) return;
  WeaponsState &weapons = *context._weapons;
  FireState &fire = weapons._fire;
  AIBrain *gunnerUnit = context._gunner ? context._gunner->GetBrain() : nullptr;
  Target *target = fire._fireTarget.GetLink();
  // 1. No target: ahead for a while, then where the gunner watches.
  if (!target) {
    if (Time(Glob().time) < _turretFrontUntil) {
      AimTurretAlong(context, GetTransform().Direction());
    } else {
      _turretFrontUntil = Time(Time::EarliestMs);
      if (gunnerUnit) {
        const Vector3P watch = gunnerUnit->GetWatchDirection();
        if (watch.SquareSize() > 0.1f) AimTurretAlong(context, watch);
      }
    }
    return;
  }
  // 2. Aim at the target; the slot is checked before anything reads it.
  const int slot = weapons.GetCurrentWeapon();
  Vector3P direction;
  AimPositionData data;
  if (!CalculateAimDirection(context, slot, direction, data, target, false))
    direction = target->GetPosition() - GetPosition();
  AimTurretAlong(context, direction);
  if (slot < 0 || slot >= weapons.CountSlots() || fire._firePrepareOnly) return;
  // 3. Under a player commander without a fire order only automatic fire
  //    goes on.
  const AIBrain *commander = GetCommanderBrain();
  if (commander && commander->IsPlayer() && !fire._fireCommanded) {
    const WeaponModeType *mode = weapons.GetWeaponMode(slot);
    if (!mode || !mode->_autoFire) return;
  }
  // 4. Ready, aimed, able to hit the target and not held by manual fire.
  weapons.SelectWeapon(this, slot);
  if (!IsWeaponReady(weapons, slot)) return;
  if (GetAimed(context, slot, target, false) < FireAimQuality) return;
  if (!WeaponSuitsTarget(target->GetEntity(), context, slot)) return;
  if (context._turretType && context._turretType->IsPrimaryGunner() && _manualFire) return;
  // 5. Fire at a target still there; a failed one is dropped.
  Object *object = target->GetObject();
  if (object && !target->IsGone() && !target->IsVanishedOrDestroyed()) Fire(context, slot, object);
  else fire.SetTarget(gunnerUnit, nullptr);
  fire._fireCommanded = false;
}

bool Transport::CommanderMayEngage(const Target *target) const {
  const AIBrain *commander = GetCommanderBrain();
  return commander && commander->MayEngage(target);
}

void Transport::ReportNoFire() {
  const Time now(Glob().time);
  if (_noFireReportTime.Ms() != Time::EarliestMs && now.SecondsSince(_noFireReportTime) < NoFireReportSeconds) return;
  AIBrain *commander = GetCommanderBrain();
  AIGroup *group = commander ? commander->GetGroup() : nullptr;
  if (!group) return;
  _noFireReportTime = now;
  group->SendFireStatus(commander, false);
}

bool Transport::CanReachTarget(const TurretContext &context, int weapon, const Target *target) const {
  const WeaponsState *weapons = context._weapons;
  if (!target || !weapons || weapons->CheckWeaponIndex(weapon) < 0) return false;
  const EntityAI *entity = target->GetEntity();
  if (!entity || !WeaponSuitsTarget(entity, context, weapon)) return false;
  const WeaponModeType *mode = weapons->GetSlot(weapon)._mode;
  // A mode without a configured far range sets no range.
  if (!mode || !(mode->_maxRange > 0)) return true;
  const float distance = target->GetPosition().Distance(Position());
  return distance >= mode->_minRange && distance <= mode->_maxRange;
}

void Transport::ToggleLaser(const TurretContext &context) {
  WeaponsState *weapons = context._weapons;
  if (!weapons) return;
  weapons->_laserTargetOn = !weapons->_laserTargetOn;
  if (!weapons->_laserTargetOn) RemoveLaserTarget(context);
}

bool Transport::CanBeOperatedBy(const TurretContext &context) const {
  const AIBrain *candidates[] = {context._gunner ? context._gunner->GetBrain() : nullptr, GetCommanderBrain(),
                                 DriverBrain(), context._turret ? context._turret->GetGunnerAssigned() : nullptr};
  const AIBrain *unit = nullptr;
  for (const AIBrain *candidate : candidates)
    if (CommanderLives(candidate)) {
      unit = candidate;
      break;
    }
  return unit && context._weapons && context._weapons->GetWeapons().Size() > 0 && CanBeUsed();
}
