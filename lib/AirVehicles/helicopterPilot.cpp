// The AI helicopter's pilot: the AI step with its stopping, attack-run,
// formation-leader and formation-member branches, the approach to a point
// (far, brake, near, align, reached), collision avoidance against other
// aircraft, the terrain look-ahead of the forward speed, and the small
// transport operations the AI helicopter answers in its own way.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "El/Enum/enumNames.hpp"
#include "El/Math/fastScalar.hpp"
#include "El/Math/math3dP.hpp"
#include "El/Math/random.hpp"
#include "Es/Types/gameTime.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/ballistics.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landCollisions.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/AirVehicles/helicopter.hpp"
#include "lib/AirVehicles/helicopterType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

namespace HeliPilot {
constexpr float KmhToMs = 1.0f / 3.6f;
constexpr float Pi = 3.14159265f;
constexpr float HalfPi = 1.57079633f;
constexpr float TwoPi = 6.28318531f;
// The turn per step a pilot in full combat gives up: pi - 1.2566371.
constexpr float CombatTurnCut = 1.8849556f;
// How long the avoidance's height limits and the attack-run phases last (ms).
constexpr int32_t AvoidHoldMs = 10000;
constexpr int32_t RunOutMs = 10000;
constexpr int32_t AttackMs = 25000;
constexpr int32_t PassMs = 5000;
// The search circle around an uncertain target: one turn in 31 s, shifted
// by one of 16 phases per unit.
constexpr int32_t SearchPeriodMs = 31000;
constexpr int32_t SearchPhases = 16;
// The neutral height limits of the avoidance.
constexpr float NoHighLimit = 0.0f;
constexpr float NoLowLimit = 100000.0f;
// The lowest height the low limit may push the helicopter to.
constexpr float LeastAvoidHeight = 30.0f;
// The movement states the stopping branch handles.
constexpr int MoveStopping = BrainStopping;
constexpr int MoveStopped = BrainStopped;
} // namespace HeliPilot

int32_t HeliPilotNow() { return int32_t(Glob().time); }

bool HeliPilotFinite(const Vector3P &v) { return std::isfinite(v.X()) && std::isfinite(v.Y()) && std::isfinite(v.Z()); }

float HeliPilotSizeXZ(const Vector3P &v) { return std::sqrt(v.X() * v.X() + v.Z() * v.Z()); }

// The remainder in [0, modulus) also for a negative value.
int32_t HeliPilotRemainder(int64_t value, int32_t modulus) {
  const int64_t r = value % modulus;
  return int32_t(r < 0 ? r + modulus : r);
}

Time HeliPilotAfter(int32_t now, int32_t ms) { return Time::Clamped(int64_t(now) + ms); }

// The waypoint types at which a transport sets down or picks up: GETOUT,
// LOAD, UNLOAD and TR UNLOAD.
bool HeliPilotStopWaypoint(int32_t type) {
  return type == AIWaypoint::TypeGetOut || type == AIWaypoint::TypeLoad || type == AIWaypoint::TypeUnload ||
         type == AIWaypoint::TypeTransportUnload;
}

} // namespace

// ---- small operations ---------------------------------------------------------------------

float HelicopterAuto::PilotGeometryBottom() const {
  const LODShape *shape = GetShape();
  const Shape *geometry = shape ? shape->GeometryLevel() : nullptr;
  if (!geometry) return 0.0f;
  Vector3P box[2];
  geometry->GetBoundingBox(box, false);
  return box[0].Y();
}

float HelicopterAuto::PilotRoadSurfaceY(const Vector3P &point) const {
  return GLandscape ? GLandscape->RoadSurfaceYAboveWaterPos(point) : 0.0f;
}

void HelicopterAuto::SetHeightAboveSurface(bool above) {
  if (above == _heightAboveSurface) return;
  const float surface = AutopilotSurfaceY(Position());
  if (above) _pilotHeight -= surface;
  else _pilotHeight += surface;
  _heightAboveSurface = above;
}

float HelicopterAuto::GetWantedHeight() const {
  return _heightAboveSurface ? _defPilotHeight : _pilotHeight - Position().Y();
}

void HelicopterAuto::Brake() {
  const Vector3P &v = GetSpeed();
  _pilotHeading = std::atan2(-v.X(), -v.Z());
  _diveOverride = -0.1f;
}

void HelicopterAuto::SuspendedPilot(AIBrain *, float) {
  _pilotHeight = Position().Y() - AutopilotSurfaceY(Position());
  _pilotSpeed = VZero;
}

Vector3P HelicopterAuto::PredictPosition() const {
  if (_stopMode != SMNone) return _stopPosition;
  return Helicopter::PredictPosition();
}

bool HelicopterAuto::CanLeaveStopped() const {
  if (!_landContact && Position().Y() > PilotRoadSurfaceY(Position()) + 5.0f) return false;
  return Helicopter::CanLeaveStopped();
}

void HelicopterAuto::EngineOn() {
  if (!(GetFuel() > 0.0f)) return;
  _rotorSpeedWanted = 1.0f;
  Helicopter::EngineOn();
}

float HelicopterAuto::StartInFlightAhead() {
  EngineOn();
  _rotorSpeedWanted = _rotorSpeed = 1.0f;
  _landContact = false;
  _objectContact = false;
  _mainRotorWanted = _mainRotor = 0.7f;
  _pilotGear = false;
  _gearsUp = 1.0f;
  SetStopped(false);
  _pilotHeight = _defPilotHeight;
  return _defPilotHeight;
}

void HelicopterAuto::DamageCrew(EntityAI *killer, float damage, const RString &ammo) {
  const AIBrain *commander = GetCommanderBrain();
  if (commander && GetTotalDamage() >= 0.7f && commander->GetCombatMode() > 3) {
    const float seconds = GRandGen.PlusMinus(2.0f, 1.0f);
    const Time at = Time::Clamped(int64_t(HeliPilotNow()) + int64_t(std::lround(1000.0f * seconds)));
    if (at < GetCrewBailOutTime()) SetCrewBailOutTime(at);
  }
  Helicopter::DamageCrew(killer, damage, ammo);
}

RString HelicopterAuto::DebugText() const {
  std::string text = Helicopter::DebugText().Data();
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, " pSpd=%.1f, MRW=%.2f, ", double(_pilotSpeed.Z() * 3.6f),
                double(_mainRotorWanted));
  text += buffer;
  if (_state != AutopilotNear) {
    // A value outside the table behaves as far.
    const int32_t index = _state >= 0 && _state < AutopilotStateCount ? int32_t(_state) : int32_t(AutopilotFar);
    text += GetEnumName(AutopilotStateNames(), index).Data();
  }
  return RString(text.c_str());
}

// ---- the terrain look-ahead and collision avoidance ---------------------------------------

void HelicopterAuto::LimitSpeedByTerrain(float clearance) {
  const HelicopterType *type = Type();
  const float vmax = type ? type->GetMaxSpeed() * HeliPilot::KmhToMs : 0.0f;
  const Vector3P &pos = Position();
  const Vector3P &v = GetSpeed();
  const Vector3P ahead = pos + v * 3.0f;
  const float here = AutopilotSurfaceY(pos) + clearance - pos.Y();
  const float later = AutopilotSurfaceY(ahead) + clearance - ahead.Y();
  const float deficit = std::max({0.0f, here, later});
  if (!(deficit > 0.0f)) return;
  const float limit = InterpolateClamped(deficit, 0.0f, 10.0f, vmax, 0.0f);
  _pilotSpeed[2] = std::clamp(_pilotSpeed.Z(), -limit, limit);
}

void HelicopterAuto::AvoidCollisions() {
  if (!Airborne() || !GLandscape) return;
  const AIBrain *driver = DriverBrain();
  if (!driver || driver->GetPlanningMode() == 3) return;
  if (!(_rotorSpeed > 0.1f)) return;
  const HelicopterType *type = Type();
  const float vmax = type ? type->GetMaxSpeed() * HeliPilot::KmhToMs : 0.0f;
  const float fwd = VectorWorldToModel(GetSpeed()).Z();
  const float rr = std::max(15.0f, 2.0f * GetGeometryRadiusXZ());
  const float reach = std::max(4.0f * rr, 4.0f * std::max(0.2f * vmax, fwd));
  AutoArray<PredictedCollision, MemAllocSA> found;
  GLandscape->PredictCollisions(found, this, 4.0f, 4.0f * rr, reach);
  const Vector3P &pos = Position();
  const float surface = AutopilotSurfaceY(pos);
  const Time until = HeliPilotAfter(HeliPilotNow(), HeliPilot::AvoidHoldMs);
  for (int i = 0; i < found.Size(); ++i) {
    const Object *other = found[i].vehicle.GetRef();
    if (!other || other == this || !other->IsAirborne()) continue;
    const Vector3P &at = other->Position();
    const bool ahead = (at - pos).DotProduct(Transform().Direction()) > 0.0f;
    if (!ahead) continue;
    // Head-on: the helicopter lies in front of the other aircraft as well.
    if ((pos - at).DotProduct(other->Transform().Direction()) > 0.0f) {
      if (at.Y() < pos.Y()) {
        _pilotAvoidHighHeight = std::max(_pilotAvoidHighHeight, at.Y() - surface + rr);
        _pilotAvoidHigh = std::max(_pilotAvoidHigh, until);
      } else if (at.Y() > pos.Y()) {
        _pilotAvoidLowHeight = std::min(_pilotAvoidLowHeight, at.Y() - surface - rr);
        _pilotAvoidLow = std::max(_pilotAvoidLow, until);
      }
    }
    if (found[i].clearance < rr) _pilotSpeed = VZero;
  }
}

// ---- the approach -------------------------------------------------------------------------

void HelicopterAuto::Approach(const Vector3P &target, const Vector3P &targetSpeed, const Vector3P &targetDirection) {
  // Targets come from waypoints, saves and peers: one that is not finite
  // would turn every wish into NaN, so the step leaves them as they are.
  if (!HeliPilotFinite(target) || !HeliPilotFinite(targetSpeed) || !HeliPilotFinite(targetDirection)) return;
  const HelicopterType *type = Type();
  const float vmax = type ? type->GetMaxSpeed() * HeliPilot::KmhToMs : 0.0f;
  const Vector3P &pos = Position();
  const Vector3P &v = GetSpeed();
  const Vector3P &a = GetAcceleration();
  const Vector3P &r = targetSpeed;
  const Vector3P &D = targetDirection;
  const Vector3P modelV = VectorWorldToModel(v);
  const float fwd = modelV.Z(), side = modelV.X();
  const Vector3P O = target - pos;
  const Vector3P Lc = VectorWorldToModel(O);
  const float dist = HeliPilotSizeXZ(Lc);
  const float rSize = r.Size();
  const float relative = (v - r).Size();
  float k = 0.0f;

  switch (_state) {
  case AutopilotBrake: {
    _pilotSpeed[0] = _pilotSpeed[1] = 0.0f;
    _pilotHeight = 30.0f;
    k = 30.0f;
    Brake();
    if (dist > 550.0f) _state = AutopilotFar;
    else if (rSize > 40.0f || v.Size() < vmax / 4.0f) _state = AutopilotNear;
    break;
  }
  case AutopilotNear: {
    _pilotHeading = std::atan2(O.X() + 5.0f * r.X(), O.Z() + 5.0f * r.Z());
    _pilotHeight = std::max(30.0f, target.Y() - AutopilotSurfaceY(pos));
    k = _pilotHeight;
    _pilotSpeed[0] = _pilotSpeed[1] = 0.0f;
    if (rSize < 5.0f) {
      const float s = 1.0f + std::min(0.002f * dist, 1.0f) * vmax / 2.0f;
      _pilotSpeed[2] = s;
      if (dist < 50.0f && relative < 10.0f) _state = AutopilotAlign;
      else if (fwd > 1.5f * s && fwd > 45.0f) _state = AutopilotBrake;
    } else {
      _pilotSpeed[2] = PositionWorldToModel(target).Z() / 5.0f;
      if (2.0f * std::fabs(Lc.X()) < Lc.Z() && dist > 300.0f) _state = AutopilotFar;
    }
    break;
  }
  case AutopilotAlign:
  case AutopilotReached: {
    _pilotHeading = std::atan2(D.X(), D.Z());
    float cl = InterpolateClamped(dist, 5.0f, 50.0f, 2.0f, 30.0f);
    const Vector3P Pv = VectorWorldToModel(v + a * 2.0f);
    Vector3P E = VectorWorldToModel((target + r * 4.0f) - (pos + v * 4.0f + a * 8.0f));
    const float bank = GetBankSine();
    const float dirY = Transform().Direction().Y();
    if (v.X() * v.X() + v.Z() * v.Z() < 2.0f && std::fabs(dirY) < 0.1f && std::fabs(bank) < 0.1f) {
      const bool nearX = std::fabs(E.X()) < 2.0f, nearZ = std::fabs(E.Z()) < 2.0f;
      if (nearX) E[0] = 0.0f;
      if (nearZ) E[2] = 0.0f;
      if (nearX && nearZ) cl = 0.0f;
    }
    // Reached is never left for Align: only the conditions below lead back
    // to Near.
    if (cl < 4.0f && relative < 5.0f) _state = AutopilotReached;
    if (rSize >= 8.0f) _state = AutopilotNear;
    const float surface = AutopilotSurfaceY(pos);
    if (_state == AutopilotReached) {
      _pilotHeight = target.Y() - surface;
      k = -0.5f;
    } else {
      _pilotHeight = std::max(cl, target.Y() - surface);
      k = cl;
    }
    float dv = dirY - 0.05f * E.Z();
    float bv = bank - 0.05f * E.X();
    if (fwd > 1.0f && dv <= 0.0f) dv = 0.0f;
    if (fwd < -1.0f && dv >= 0.0f) dv = 0.0f;
    if (side > 1.0f && bv <= 0.0f) bv = 0.0f;
    if (side < -1.0f && bv >= 0.0f) bv = 0.0f;
    if (Pv.Z() > 0.0f && dv <= -0.1f) dv = -0.1f;
    if (Pv.Z() < 0.0f && dv >= 0.1f) dv = 0.1f;
    if (Pv.X() > 0.0f && bv <= -0.1f) bv = -0.1f;
    if (Pv.X() < 0.0f && bv >= 0.1f) bv = 0.1f;
    const float l = std::min(0.2f * std::max(0.0f, 0.25f * HeliPilotSizeXZ(E) - 0.2f) +
                                 0.3f * std::max(0.0f, 0.25f * HeliPilotSizeXZ(r) - 0.2f),
                             0.5f);
    _diveOverride = std::clamp(dv, -l, l);
    _bankOverride = std::clamp(bv, -l, l);
    _pilotSpeed = VZero;
    if (dist > 90.0f) _state = AutopilotNear;
    break;
  }
  default: {
    _pilotHeading = std::atan2(O.X() + 20.0f * rSize * D.X(), O.Z() + 20.0f * rSize * D.Z());
    _pilotHeight = 30.0f;
    k = 30.0f;
    _pilotSpeed[0] = _pilotSpeed[1] = 0.0f;
    if (rSize >= 5.0f) _pilotSpeed[2] = PositionWorldToModel(target).Z() / 10.0f;
    else _pilotSpeed[2] = 1.0f + std::min(0.002f * dist, 1.6f) * vmax / 2.0f;
    if (rSize >= 10.0f || v.SquareSize() - r.SquareSize() <= 100.0f) {
      if (dist < 200.0f) _state = AutopilotNear;
    } else {
      const Vector3P R = VectorWorldToModel(v - r);
      if (Lc.Z() - 3.0f * R.Z() < 0.0f && dist < 450.0f && fwd < 20.0f) _state = AutopilotBrake;
    }
    break;
  }
  }

  _pilotSpeed += VectorWorldToModel(r);
  _pilotSpeed[2] = std::clamp(_pilotSpeed.Z(), -10.0f, std::max(vmax, -10.0f));
  if (k > 0.0f) LimitSpeedByTerrain(k);
}

// ---- the branches of the AI step ----------------------------------------------------------

bool HelicopterAuto::StopPilot(AIBrain *unit, bool &taken, float &speed) {
  const Vector3P &pos = Position();
  const Vector3P dir = Transform().Direction();
  // 1. The stop point, raised for the crew to get in or out.
  Vector3P target = _stopPosition;
  if (_stopMode == SMGetIn) target[1] += 1.0f;
  else if (_stopMode == SMGetOut) target[1] += 2.0f;
  // 2. The final direction turns partly into a noticeable wind.
  Vector3P wanted = dir;
  const Vector3P wind = GWorld ? GWorld->GetWind(pos) : VZero;
  const float windSize = wind.Size();
  if (windSize > 0.5f) {
    const float m = std::min(0.3f * windSize, 0.5f);
    const Vector3P mixed((1.0f - m) * dir.X() + m * wind.X(), 0.0f, (1.0f - m) * dir.Z() + m * wind.Z());
    if (mixed.SquareSize() > 0.0f) wanted = mixed.Normalized();
  }
  // 3-4. The approach; the gear down for the last part.
  Approach(target, VZero, wanted);
  if (_state == AutopilotAlign || _state == AutopilotReached) _pilotGear = true;
  // 5. On the ground: the engine off for a landing, then the crew. The
  // unit's state step may take it out of the vehicle: its link is read
  // afresh after each call.
  if (_landContact) {
    if (_stopMode == SMLand) {
      Helicopter::EngineOff();
      if (_rotorSpeed < 0.7f) {
        UpdateGetInTimeout();
        unit->UpdateMoveState();
        if (!unit->IsInVehicle()) return false;
      }
    }
    if (unit->GetState() == HeliPilot::MoveStopping) {
      UpdateGetInTimeout();
      unit->UpdateMoveState();
      if (!unit->IsInVehicle()) return false;
    }
  }
  // 6. By the stop mode.
  const float road = PilotRoadSurfaceY(pos);
  switch (_stopMode) {
  case SMLand: {
    taken = true;
    const float bottom = pos.Y() + PilotGeometryBottom();
    if (_state == AutopilotReached && (pos.Y() <= road + 2.5f || bottom < road + 0.5f)) Helicopter::EngineOff();
    break;
  }
  case SMGetIn:
  case SMGetOut:
    taken = true;
    if (_state == AutopilotReached && (_landContact || pos.Y() <= target.Y() + 0.5f) &&
        unit->GetState() == HeliPilot::MoveStopping) {
      UpdateGetInTimeout();
      unit->UpdateMoveState();
    }
    break;
  default:
    speed = 0.0f;
    break;
  }
  return true;
}

void HelicopterAuto::SweepPilot(AIBrain *unit, float vmax, float &heading, float &speed) {
  Target *target = _sweepTarget.GetLink();
  if (!target) return;
  const int32_t now = HeliPilotNow();
  const Vector3P &pos = Position();
  const float fwd = VectorWorldToModel(GetSpeed()).Z();
  // 1. A laser target is approached slowly and from farther out.
  const EntityAI *entity = target->GetEntity();
  const EntityAIType *targetType = entity ? entity->GetAIType() : nullptr;
  const bool laser = targetType && targetType->GetFlag(EntityAIType::FlagLaserTarget);
  speed = laser ? 0.0f : vmax / 2.0f;
  const float range = laser ? 600.0f : 400.0f;
  // 2. The aim point of the primary gunner's current weapon, else the
  // target's position led by its speed.
  Vector3P P;
  bool aimed = false;
  TurretContext context;
  if (FindPrimaryGunnerTurret(context) && context._weapons) {
    AimPositionData data;
    if (CalculateAimPosition(context, context._weapons->GetCurrentWeapon(), data, target, false)) {
      P = data.position;
      aimed = HeliPilotFinite(P);
    }
  }
  if (!aimed) {
    const Vector3P at = target->GetPosition();
    P = at + target->GetSpeed(unit) * (at.Distance(pos) / 100.0f);
  }
  // 3. The search circle around an uncertain position.
  Vector3P searched = P;
  const float error = target->GetPositionError();
  if (error > 25.0f) {
    const float seedPhase = float(HeliPilotRemainder(unit->GetSeed(), HeliPilot::SearchPhases)) / 15.0f;
    const float timePhase = float(HeliPilotRemainder(now, HeliPilot::SearchPeriodMs)) / float(HeliPilot::SearchPeriodMs);
    const float phi = (seedPhase + timePhase) * HeliPilot::TwoPi;
    searched[0] += error * std::sin(phi);
    searched[2] += error * std::cos(phi);
  }
  // 4-5. The phases.
  const Vector3P O = P - pos;
  const float d = HeliPilotSizeXZ(O);
  const Vector3P searchedModel = PositionWorldToModel(searched);
  const float diveFloor = laser ? vmax * 0.3f : 0.0f;
  switch (_sweepPhase) {
  case 0: {
    heading = 0.0f;
    const Vector3P model = PositionWorldToModel(P);
    if (d > range || std::fabs(std::atan2(model.X(), model.Z())) < 0.5f) {
      _sweepPhase = 2;
      _sweepPhaseUntil = HeliPilotAfter(now, HeliPilot::AttackMs);
    }
    break;
  }
  case 2:
    heading = std::atan2(searchedModel.X(), searchedModel.Z());
    speed = std::max(0.96f * fwd, 0.5f * speed);
    if (d < 100.0f) {
      _sweepPhase = 3;
      _sweepPhaseUntil = HeliPilotAfter(now, HeliPilot::PassMs);
      _sweepDirection = O;
    }
    // A target straight below gives no line of sight to dive along.
    if (searchedModel.Z() > 20.0f && std::fabs(heading) < 0.2f && fwd > diveFloor && d > 0.0f)
      _diveOverride = std::clamp((O.Y() - 3.0f) / d, -0.7f, 0.0f);
    break;
  case 3: {
    const Vector3P along = VectorWorldToModel(_sweepDirection);
    heading = std::atan2(along.X(), along.Z());
    if (std::fabs(heading) > 0.6f && (d < 50.0f || d > 150.0f)) {
      _sweepPhase = 0;
      _sweepPhaseUntil = HeliPilotAfter(now, HeliPilot::RunOutMs);
    } else if (fwd > diveFloor && searchedModel.Z() > 20.0f && d > 0.0f) {
      const float k = -O.Y() - 25.0f;
      const float lo = k < 0.0f ? -0.1f : k <= 10.0f ? -0.1f - 0.06f * k : -0.7f;
      _diveOverride = std::clamp((O.Y() - 3.0f) / d, lo, 0.0f);
    }
    break;
  }
  default:
    break;
  }
  // 6. The height over the aim point.
  const float height = P.Y() + std::clamp(0.1f * d, 30.0f, 50.0f) - AutopilotSurfaceY(pos);
  _pilotHeight = std::clamp(height, 30.0f, laser ? 60.0f : 200.0f);
  // 7. A phase that ran out ends the run.
  if (Time(now) > _sweepPhaseUntil) _sweepTarget = nullptr;
}

void HelicopterAuto::LeaderSpeed(AIBrain *unit, float vmax, float heading, float combat, float &speed) {
  const Vector3P &pos = Position();
  const Vector3P &v = GetSpeed();
  const float fwd = VectorWorldToModel(v).Z();
  // 1-2. The limit, the group's waypoints.
  speed = _limitSpeed;
  const AIGroup *group = unit->GetGroup();
  const int i = group ? group->GetCurrentWaypoint() : -1;
  const int n = group ? group->Waypoints().Size() : 0;
  const bool atLast = i >= n - 1;
  // 3. Along the path.
  const Path &path = unit->GetPath();
  if (path.Size() >= 2) {
    EngineOn();
    const int planning = unit->GetPlanningMode();
    if (planning != 3 && planning != 4) {
      float p = GetPrecision();
      const float c0 = path.CostAtPosition(pos, false);
      const Vector3P Q = path.PosAtCost(c0);
      const Vector3P E = path.End();
      const float dE2 = (E - pos).SquareSizeXZ();
      const float dQ2 = (Q - pos).SquareSizeXZ();
      if (!atLast) p *= std::clamp(0.5f * v.Size(), 1.0f, 10.0f);
      if (p * p > dE2 || path.EndCost() < c0) unit->UpdateMoveState();
      // The helicopter has left its path: the unit plans again.
      if (9.0f * p * p < dQ2) unit->CancelStop();
    }
    _pilotHeight = _defPilotHeight;
  } else {
    speed = 0.0f;
    _pilotHeight = std::min(_pilotHeight, _defPilotHeight);
  }
  // 4. At most a tenth of the distance to the goal per second (at least
  // 5 m/s); a goal that is not finite sets no such limit.
  if (n >= 1 && group) {
    Vector3P goal;
    const Vector3P &strat = GetStratGoToPos();
    if (_stopMode != SMNone) {
      goal = _stopPosition;
    } else if ((atLast || GetDriverBusy() != 0) && strat.SquareSize() > 0.1f) {
      goal = strat;
    } else {
      int index = n - 1;
      for (int j = std::max(i, 0); j <= n - 2; ++j) {
        if (HeliPilotStopWaypoint(group->Waypoints()[j].type)) {
          index = j;
          break;
        }
      }
      goal = group->GetWaypointPosition(index);
    }
    if (HeliPilotFinite(goal)) {
      const float m = std::max(HeliPilotSizeXZ(goal - pos) / 10.0f, 5.0f);
      speed = std::clamp(speed, -m, m);
    }
  }
  // 5. The speed limit; a sharp turn allows no more than the forward speed.
  const float limit = std::fabs(_limitSpeed);
  speed = std::min(std::max(speed, -limit), limit);
  speed = std::min(speed, InterpolateClamped(std::fabs(heading), 0.0f, HeliPilot::HalfPi, vmax, fwd));
  // 6. In combat at least half the top speed's share.
  if (combat >= 0.3f) speed = std::max(speed, combat * vmax / 2.0f);
}

// ---- the AI step --------------------------------------------------------------------------

void HelicopterAuto::AIPilot(AIBrain *unit, float deltaT) {
  const HelicopterType *type = Type();
  if (!unit || !type) return;
  // The unit's steps below may change its links; the brain itself is held
  // for the step.
  Ref<AIBrain> hold(unit);
  const int32_t now = HeliPilotNow();
  const float vmax = type->GetMaxSpeed() * HeliPilot::KmhToMs;
  const Vector3P &pos = Position();
  const Vector3P dir = Transform().Direction();
  const Vector3P v = GetSpeed();
  const float fwd = VectorWorldToModel(v).Z();

  // 1. Leader of its subgroup.
  const AISubgroup *subgroup = unit->GetSubgroup();
  const AIUnit *leaderUnit = subgroup ? subgroup->Leader() : nullptr;
  const bool leader = leaderUnit && static_cast<const AIBrain *>(leaderUnit) == unit;
  // 2. The autopilot holds height, velocity and heading.
  _pilotSpeedHelper = _pilotDirHelper = _pilotHeightHelper = true;
  _climbControl = false;
  SetHeightAboveSurface(true);
  _preciseControl = false;
  // 3. The steering point and the heading offset to it.
  const Vector3P steer = PositionWorldToModel(GetSteerPoint(2.0f, 4.0f));
  float h = std::atan2(steer.X(), steer.Z());
  // 4. The combat factor and the speed wish.
  const int combatMode = unit->GetCombatMode();
  float c = std::clamp(2.0f - 0.0025f * GetNearestEnemyDistance(), 0.0f, 1.0f);
  if (combatMode < 3) c = 0.0f;
  float w = c * vmax / 2.0f;
  // 5. A new assigned target starts an attack run.
  Target *assigned = unit->GetTargetAssigned();
  if (assigned && assigned != _sweepTarget.GetLink() && type->_enableSweep) {
    _sweepTarget = assigned;
    _sweepPhase = 0;
    _sweepPhaseUntil = HeliPilotAfter(now, HeliPilot::RunOutMs);
  }
  // 6. The run's target must still qualify.
  if (Target *sweep = _sweepTarget.GetLink()) {
    const Object *object = sweep->GetObject();
    const bool keep = combatMode >= 3 && unit->MayEngage(sweep) && object && !object->IsDestroyed() &&
                      (sweep->GetState(unit) >= TargetEnemy || sweep == unit->GetTargetEnableFire());
    if (!keep) _sweepTarget = nullptr;
  }
  // 7. No direct dive or bank.
  _diveOverride = _bankOverride = 10.0f;
  // 8. Where to stop.
  UpdateStopPosition(unit);
  // 9. The gear.
  if (_landContact) {
    _pilotGear = true;
  } else if (_pilotGear && pos.Y() > PilotRoadSurfaceY(pos) + 5.0f && _rotorSpeedWanted > 0.5f && v.Y() >= 0.0f) {
    _pilotGear = false;
  }
  // 10. One branch.
  bool taken = false;
  const int moveState = unit->GetState();
  if (moveState == HeliPilot::MoveStopping || moveState == HeliPilot::MoveStopped) {
    if (!StopPilot(unit, taken, w)) return;
  } else if (_sweepTarget.GetLink() && type->_enableSweep) {
    SweepPilot(unit, vmax, h, w);
  } else if (leader) {
    LeaderSpeed(unit, vmax, h, c, w);
  } else {
    // A member flies at its formation place beside the leader.
    const EntityAI *leaderVehicle = leaderUnit ? CastToEntityAI(leaderUnit->GetVehicle()) : nullptr;
    if (!IsEngineOn() && leaderUnit && leaderVehicle) {
      if (leaderVehicle->IsAirborne() || leaderVehicle->Position().Distance(pos) > 200.0f) EngineOn();
    }
    unit->ResetMovePlan();
    _limitSpeed = vmax * 1.5f;
    if (leaderVehicle) {
      AIUnit *own = unit->GetUnit();
      const Vector3P offset = own ? own->GetFormationPosition() - leaderUnit->GetFormationPosition() : VZero;
      Matrix3P frame;
      frame.SetDirectionAndUp(leaderVehicle->Transform().Direction(), Vector3P(0, 1, 0));
      const Vector3P place = leaderVehicle->Position() + frame * offset;
      Approach(place, leaderVehicle->GetSpeed(), leaderVehicle->Transform().Direction());
      taken = true;
      const Vector3P &at = leaderVehicle->Position();
      _pilotHeight = std::max(at.Y() - AutopilotSurfaceY(at), _defPilotHeight);
    } else {
      Approach(pos, VZero, dir);
    }
  }
  // 11-12. Avoidance and its height limits while they hold.
  AvoidCollisions();
  if (Time(now) < _pilotAvoidHigh) _pilotHeight = std::max(_pilotHeight, _pilotAvoidHighHeight);
  else _pilotAvoidHighHeight = HeliPilot::NoHighLimit;
  if (Time(now) < _pilotAvoidLow)
    _pilotHeight = std::max(std::min(_pilotHeight, _pilotAvoidLowHeight), HeliPilot::LeastAvoidHeight);
  else _pilotAvoidLowHeight = HeliPilot::NoLowLimit;
  // 13. The approach set the wishes.
  if (taken) return;
  // 14-15. Forward speed and heading.
  _pilotSpeed = Vector3P(0, 0, w);
  LimitSpeedByTerrain(std::max(0.35f * std::fabs(fwd), 0.5f));
  if (fwd - w > vmax / 2.0f && w >= 0.0f && fwd < 20.0f) {
    Brake();
  } else {
    const float turn = c > 0.1f ? HeliPilot::Pi - HeliPilot::CombatTurnCut * c : HeliPilot::Pi;
    _pilotHeading = std::atan2(dir.X(), dir.Z()) + std::clamp(h, -turn, turn);
  }
  // 16. With the rotor winding down the helicopter sets down.
  if (_rotorSpeedWanted < 0.1f) {
    _pilotHeight = 0.0f;
    if (!_pilotGear && pos.Y() < PilotRoadSurfaceY(pos) + 30.0f) _pilotGear = true;
  }
}
