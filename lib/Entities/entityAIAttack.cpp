// Attack positions: the attack target of an armed entity, the economical
// and aggressive places it keeps to fire from, the evaluation of one
// candidate place (terrain, exposure, range band, sight range, fire angle,
// line of sight, then the fire results of every weapon holder), the search
// and random refinement of candidates around the target, and whether the
// attack is still worth it. Every step that cannot be evaluated leaves the
// stored places as they were; nothing here allocates.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "El/Common/perfLog.hpp"
#include "El/Math/random.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/attackPosition.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// The horizon (s) of the best results the attack is measured against.
constexpr float AttackHorizon = 30.0f;
// Land squares around a candidate that must be ready.
constexpr int ReadySquares = 3;
// Ground whose terrain cost exceeds this cannot be driven.
constexpr float ImpassableCost = 1e10f;
// The longest and shortest time (s) an engagement may take at a place.
constexpr float MaxAttackTime = 120.0f, MinAttackTime = 5.0f;
// Below this fire angle value no holder can fire from the place; below
// this visibility it sees too little of the target.
constexpr float MinFireAngle = 0.5f, MinAttackVisibility = 0.55f;
// The size factor of the view test from a candidate.
constexpr float AttackSightSize = 1.5f;
// A candidate must beat a stored place by 1 / 0.7.
constexpr float ReplaceFactor = 0.7f;
// The seconds the target is led; the time (ms) between full searches and
// the first milliseconds of an attack in which a poor place is not
// answered. Times are compared in whole milliseconds, as they are kept.
constexpr float LeadTime = 5.0f;
constexpr int64_t SearchIntervalMs = 6000, StartTimeMs = 5000;
// Rounds and radii of the random refinement.
constexpr int WideRounds = 8, NarrowRounds = 2;
constexpr float WideRadius = 200.0f, NarrowRadius = 100.0f;
// The height (m) a commanded vehicle is placed at.
constexpr float CommandedVehicleHeight = 1.1f;
// How deep evaluations may pass on to commanded vehicles: a chain of
// command that leads back to a vehicle already asked must not recurse
// without end.
constexpr int MaxCommandDepth = 4;
// The depth of the evaluation running now (main thread only).
int GCommandDepth = 0;
// The distance (m) along the target's eyes a time or pipe bomb is laid.
constexpr float BombDistance = 3.0f;
constexpr float TwoPi = 6.28318530718f;

// The unit vector of v; a vector without length stays zero (as Normalized
// leaves it), so a place that coincides with its reference stays on it
// instead of moving along an undefined direction.
Vector3P UnitOrZero(const Vector3P &v) { return v.Normalized(); }

// The time an engagement may take at a place of the exposure: 120 s, or
// 120 x armour / exposure held to 5..120 s when the enemy sees the place.
float AttackTimeLimit(float exposure, float armor) {
  if (!(exposure > 0.0f)) return MaxAttackTime;
  return std::clamp(MaxAttackTime * armor / exposure, MinAttackTime, MaxAttackTime);
}

// The vehicle the entity commands in the same controlling group (the
// first); null for none or without a controlling group.
EntityAIFull *CommandedVehicleOfGroup(const EntityAIFull &entity) {
  const EntityAIType *type = entity.GetAIType();
  if (!type || !type->CommandsOtherVehicles()) return nullptr;
  const AIGroup *group = entity.CommanderGroup();
  if (!group) return nullptr;
  for (int i = 0; i < entity.CountCommandedVehicles(); ++i) {
    EntityAIFull *vehicle = entity.GetCommandedVehicle(i);
    if (vehicle && vehicle->CommanderGroup() == group) return vehicle;
  }
  return nullptr;
}

int64_t MsSince(Time now, Time then) { return int64_t(now.Ms()) - int64_t(then.Ms()); }

// Whether the life of the unit goes on.
bool Alive(const AIBrain *unit) { return unit && unit->IsAlive(); }

// The land square of a place; false off any map or without a landscape.
bool LandSquare(const Landscape *land, const Vector3P &position, int &x, int &z) {
  const float grid = land ? land->GetLandGrid() : 0.0f;
  if (!(grid > 0.0f)) return false;
  const float fx = std::floor(position.X() / grid), fz = std::floor(position.Z() / grid);
  if (!(std::fabs(fx) < 1e6f) || !(std::fabs(fz) < 1e6f)) return false;
  x = int(fx);
  z = int(fz);
  return true;
}

} // namespace

// ---- attack heights ----

float EntityAI::GetPreferredAttackHeight() const {
  const LODShapeWithShadow *shape = GetShape();
  return shape ? -shape->MinBox().Y() : 0.0f;
}

float EntityAI::RandomAttackHeight() const {
  const float preferred = GetPreferredAttackHeight();
  const float lowest = GetMinAttackHeight(), highest = GetMaxAttackHeight();
  if (lowest >= highest) return preferred;
  const float first = GRandGen.NextFloat();
  const float s = first + GRandGen.NextFloat();
  if (s > 1.0f) return preferred + (highest - preferred) * (s - 1.0f);
  return lowest + s * (preferred - lowest);
}

// ---- the functors ----

bool FireAngleInRangeFunc::operator()(EntityAI *entity, const TurretContext &context) {
  const EntityAIFull *vehicle = CastToEntityAIFull(entity);
  if (!vehicle) return false;
  const float angle = vehicle->FireAngleInRange(context, 0, _direction);
  // A value that is not a number counts as no angle at all.
  if (angle > *_best) *_best = angle;
  return false;
}

bool VisibleFunc::operator()(EntityAI *, const TurretContext &context) {
  if (!GLandscape || !_vehicle) return false;
  const Vector3P eye = _frame.FastTransform(_vehicle->GetHolderEyePosition(context));
  bool secondPoint = false;
  const float visibility =
      GLandscape->VisibleTarget(secondPoint, eye, _vehicle, _target, AttackSightSize, IntersectView);
  if (visibility > *_best) *_best = visibility;
  return false;
}

bool CheckAttackResultFunc::operator()(EntityAI *entity, const TurretContext &context) {
  const EntityAIFull *vehicle = CastToEntityAIFull(entity);
  if (!vehicle || !context._gunner || !context._weapons) return false;
  const int slots = context._weapons->CountSlots();
  for (int i = 0; i < slots; ++i) {
    FireResult scratch;
    if (!vehicle->EvaluateAttack(scratch, _record, context, i, _aimFactor, _delay, _timeLimit, _visibility,
                                 _distance, _delay + AttackHorizon, false, true))
      continue;
    if (_otherVehicle) scratch.weapon = -1;
    scratch.ammoCost += _extraCost;
    if (ReplaceFactor * scratch.NetOfTime() > _economicalResult.NetOfTime() && _unit &&
        _unit->IsOperativePassable(_position)) {
      _economicalResult = scratch;
      _economicalPos = _position;
      *_flags |= EntityAIFull::AttackImproved;
    }
    if (ReplaceFactor * scratch.Net() > _aggressiveResult.Net() && _unit && _unit->IsOperativePassable(_position)) {
      _aggressiveResult = scratch;
      _aggressivePos = _position;
      *_flags |= EntityAIFull::AttackImproved;
    }
  }
  return false;
}

bool DrawAttackRingPoint(Vector3P &point, const Vector3P &center, float minRange, float maxRange) {
  // With no largest range the ring has no area: (m / M)^2 would be 0 / 0.
  if (!(maxRange > 0.0f)) return false;
  const float angle = GRandGen.NextFloat() * TwoPi;
  const float ratio = minRange / maxRange;
  const float q = ratio * ratio;
  const float radius = maxRange * std::sqrt(q + GRandGen.NextFloat() * (1.0f - q));
  point = Vector3P(center.X() + std::sin(angle) * radius, center.Y(), center.Z() + std::cos(angle) * radius);
  return true;
}

// ---- the attack target ----

Vector3P EntityAIFull::GetHolderEyePosition(const TurretContext &) const {
  return GetInvTransform().FastTransform(EyePosition());
}

void EntityAIFull::BestAttackResult(FireResult &result, Target *record, float &distance, float &minRange,
                                    float &maxRange) const {
  BestFireResult(result, record, distance, minRange, maxRange, AttackHorizon, true);
  if (!(maxRange < minRange)) return;
  if (EntityAIFull *vehicle = CommandedVehicleOfGroup(*this)) {
    vehicle->BestFireResult(result, record, distance, minRange, maxRange, AttackHorizon, true);
    result.weapon = -1;
  }
}

void EntityAIFull::SetAttackTarget(Target *record) {
  const Target *current = _attackTarget.GetLink();
  if (record && (!current || record->GetEntity() != current->GetEntity())) {
    _attackTarget = record;
    FireResult best;
    float distance = 0, minRange = 0, maxRange = 0;
    BestFireResult(best, record, distance, minRange, maxRange, AttackHorizon, true);
    const Vector3P position = GetPosition();
    const Vector3P aim = record->GetAimPosition(CommanderUnit(), nullptr, false, nullptr);
    const Vector3P toTarget = aim - position;
    const float length = toTarget.Size();
    const Vector3P n = UnitOrZero(toTarget);
    if (maxRange >= minRange && length >= maxRange) {
      _attackEconomicalPos = aim - n * maxRange;
      _attackAggressivePos = aim - n * (0.5f * (maxRange + minRange));
    } else {
      _attackAggressivePos = (position + aim) * 0.5f;
      _attackEconomicalPos = position;
    }
    const Time now(Glob().time);
    _auxTimes[0] = now;
    _auxTimes[1] = now.AddSeconds(-60.0f);
    _attackEconomicalResult = FireResult();
    _attackAggressiveResult = FireResult();
    EvaluateAttackPosition(position, GetPreferredAttackHeight());
  }
  _attackTarget = record;
}

void EntityAIFull::ClearAttackTarget() {
  _attackTarget = nullptr;
  _attackEconomicalResult = FireResult();
  _attackAggressiveResult = FireResult();
  _attackEconomicalPos = Vector3P(0, 0, 0);
  _attackAggressivePos = Vector3P(0, 0, 0);
}

// ---- one candidate ----

int EntityAIFull::EvaluateAttackPosition(const Vector3P &position, float height, EntityAIFull *vehicle) {
  PROFILE_SCOPE(thAtE, "ai");
  AIBrain *unit = CommanderUnit();
  if (unit && GWorld && !GWorld->AreLandSquaresReady(position, ReadySquares)) return 0;
  Target *record = _attackTarget.GetLink();
  const EntityAIType *type = vehicle ? vehicle->GetAIType() : nullptr;
  if (!record || !type) return 0;

  // The ground under the candidate; an air vehicle keeps its frame level.
  const Landscape *land = GLandscape;
  float slopeX = 0, slopeZ = 0;
  const float ground = land ? land->SurfaceYExt(position.X(), position.Z(), &slopeX, &slopeZ) : 0.0f;
  const Vector3P up = type->GetKind() == 2 ? Vector3P(0, 1, 0) : Vector3P(-slopeX, 1, -slopeZ);
  const Vector3P candidate(position.X(), ground + height, position.Z());
  const Vector3P aim = record->GetAimPosition(unit, nullptr, false, nullptr);
  const Vector3P toTarget = aim - candidate;
  Matrix4P frame;
  frame.SetUpAndDirection(up, toTarget);
  frame.SetPosition(candidate);

  int squareX = 0, squareZ = 0;
  const bool onMap = LandSquare(land, candidate, squareX, squareZ);
  const SquareGeography geography = land && onMap ? land->GetGeography(squareX, squareZ) : SquareGeography();
  const float cost = type->GetBaseCost(geography.bits, false, true);
  if (!(cost <= ImpassableCost) || !unit) return 0;

  const float ownCost = type->GetCost();
  const float timeLimit = AttackTimeLimit(unit->GetSideExposureAt(candidate), type->GetArmor());
  // Bare ground costs more than cover; an AI unit also weighs how exposed
  // the square is and the way there.
  float extra = ownCost * float(3 - geography.Cover()) * 0.33f * 0.1f;
  if (!unit->IsAnyPlayer()) {
    extra += 10.0f * vehicle->GetExposureCost(squareX, squareZ) +
             vehicle->GetSegmentCost(vehicle->GetPosition(), candidate, ownCost / timeLimit);
  }
  extra = std::min(extra, ownCost);

  int flags = 0;
  FireResult best;
  float bestDistance = 0, minRange = 0, maxRange = 0;
  vehicle->BestFireResult(best, record, bestDistance, minRange, maxRange, AttackHorizon, true);
  const float distance2 = toTarget.SquareSize();
  if (minRange * minRange < distance2 && distance2 < maxRange * maxRange) {
    const EntityAI *entity = record->GetEntity();
    if (!entity) return 0;
    // How far this entity sees the target: its infrared scanner for an
    // infrared target it can scan, at least the view distance.
    const EntityAIType *ownType = GetAIType();
    const EntityAIType *targetType = record->GetType();
    float reach = 0;
    if (ownType && targetType && targetType->GetFlag(EntityAIType::FlagIrTarget) &&
        (ownType->GetFlag(EntityAIType::FlagIrScanGround) || entity->IsAirborne()))
      reach = ownType->GetIRScanRange();
    reach = std::max(reach, GViewDistance);
    if (reach * reach < distance2) return 0;

    float angle = 0;
    const Matrix3P &orientation = frame.Orientation();
    const Vector3P local(orientation.DirectionAside().DotProduct(toTarget),
                         orientation.DirectionUp().DotProduct(toTarget),
                         orientation.Direction().DotProduct(toTarget));
    FireAngleInRangeFunc angleFunc(&angle, local);
    vehicle->ForEachTurret(angleFunc);
    if (angle >= MinFireAngle) {
      float visibility = 0;
      VisibleFunc sightFunc(&visibility, frame, vehicle, entity);
      vehicle->ForEachTurret(sightFunc);
      flags |= AttackSightTested;
      if (visibility < MinAttackVisibility) return flags;
      const float delay = candidate.Distance(GetPosition()) * cost + 5.0f;
      CheckAttackResultFunc check(_attackEconomicalResult, _attackEconomicalPos, _attackAggressiveResult,
                                  _attackAggressivePos, &flags, candidate, record, extra, angle, delay, timeLimit,
                                  visibility, std::sqrt(distance2), vehicle != this, unit);
      vehicle->ForEachTurret(check);
    }
  }
  if (!(flags & AttackImproved) && GCommandDepth < MaxCommandDepth) {
    if (EntityAIFull *commanded = CommandedVehicleOfGroup(*vehicle)) {
      ++GCommandDepth;
      flags |= EvaluateAttackPosition(candidate, CommandedVehicleHeight, commanded);
      --GCommandDepth;
    }
  }
  return flags;
}

// ---- the search ----

bool EntityAIFull::FindAttackPosition(FireResult &result, Vector3P &position) {
  PROFILE_SCOPE(thAtk, "ai");
  Target *record = _attackTarget.GetLink();
  EntityAI *entity = record ? record->GetEntity() : nullptr;
  if (!entity) return false;
  if (entity->IsDead() || entity->GetTotalDamage() >= 1.0f) {
    ClearAttackTarget();
    return false;
  }
  AIBrain *unit = CommanderUnit();
  if (!unit || !record->IsKnownBySome()) return false;
  if (!record->IsKnownBy(unit)) {
    // The side knows it but the unit does not: stay until it does.
    result = FireResult();
    position = GetPosition();
    return true;
  }

  FireResult best;
  float bestDistance = 0, minRange = 0, maxRange = 0;
  BestAttackResult(best, record, bestDistance, minRange, maxRange);
  if (maxRange < minRange) return false;

  // A time or pipe bomb is laid next to the target.
  if (best.gain > 0) {
    TurretContext primary;
    if (!FindPrimaryTurret(primary)) primary._weapons = const_cast<WeaponsState *>(GetOwnWeaponsState());
    const WeaponsState *weapons = primary._weapons;
    if (weapons && best.weapon >= 0 && best.weapon < weapons->CountSlots()) {
      const AmmoType *ammo = weapons->GetAmmoType(best.weapon);
      if (ammo && (ammo->simulation == AmmoShotTimeBomb || ammo->simulation == AmmoShotPipeBomb)) {
        AIBrain *gunnerUnit = primary._gunner ? primary._gunner->GetUnit() : nullptr;
        const AIBrain *decider = Alive(gunnerUnit) ? gunnerUnit : Alive(unit) ? unit : nullptr;
        if (!decider) return false;
        Vector3P place = record->GetAimPosition(decider, nullptr, false, nullptr);
        place += entity->GetCameraDirection() * BombDistance;
        const bool found = unit->FindNearestEmpty(place);
        const float ground = GLandscape ? GLandscape->SurfaceY(place.X(), place.Z()) : 0.0f;
        place[1] = ground + GetPreferredAttackHeight();
        position = place;
        result = best;
        return found;
      }
    }
  }

  // Where the target will be in 5 s; places beyond the band are pulled in.
  const Vector3P aim = record->GetAimPosition(unit, nullptr, false, nullptr);
  const Vector3P lead = aim + record->GetSpeed(unit) * LeadTime;
  if (_attackEconomicalPos.DistanceXZ(lead) > maxRange) {
    _attackEconomicalPos = lead + UnitOrZero(_attackEconomicalPos - lead) * (0.7f * maxRange);
    _attackEconomicalResult = FireResult();
  }
  if (_attackAggressivePos.DistanceXZ(lead) > maxRange) {
    _attackAggressivePos = lead + UnitOrZero(_attackAggressivePos - lead) * (0.5f * maxRange);
    _attackAggressiveResult = FireResult();
  }

  const Time now(Glob().time);
  const float preferred = GetPreferredAttackHeight();
  int tested = 0;
  if (MsSince(now, _auxTimes[1]) > SearchIntervalMs) {
    _attackEconomicalResult = FireResult();
    _attackAggressiveResult = FireResult();
    const Vector3P own = GetPosition();
    if (EvaluateAttackPosition(own, preferred) & AttackSightTested) tested = 1;
    // Along the line to the entity, at the distance the best result was
    // evaluated at; an entity standing on the lead point gives the point
    // itself.
    const Vector3P along = lead + UnitOrZero(own - lead) * bestDistance;
    if (EvaluateAttackPosition(along, preferred) & AttackSightTested) ++tested;
    const Vector3P economical = _attackEconomicalPos, aggressive = _attackAggressivePos;
    if (EvaluateAttackPosition(economical, preferred) & AttackSightTested) ++tested;
    if (EvaluateAttackPosition(aggressive, preferred) & AttackSightTested) ++tested;
    _auxTimes[1] = now;
  }

  const float bestEconomical = best.NetOfTime(), bestAggressive = best.Net();
  if (_attackEconomicalResult.NetOfTime() < 0.9f * bestEconomical) {
    bool wide = true, flank = true;
    if (_attackEconomicalResult.NetOfTime() >= 0.4f * bestEconomical)
      wide = flank = false;
    else
      wide = _attackAggressiveResult.Net() < 0.4f * bestAggressive;
    const float radius = wide ? WideRadius : NarrowRadius;
    const int target = wide ? WideRounds : NarrowRounds;
    for (int round = 0; round < target && tested < target; ++round) {
      Vector3P point;
      if (DrawAttackRingPoint(point, lead, minRange, maxRange)) {
        const float height = RandomAttackHeight();
        if (EvaluateAttackPosition(point, height) & AttackSightTested) ++tested;
      }
      {
        const float x = GRandGen.PlusMinus(_attackEconomicalPos.X(), radius);
        const float z = GRandGen.PlusMinus(_attackEconomicalPos.Z(), radius);
        const float height = RandomAttackHeight();
        if (EvaluateAttackPosition(Vector3P(x, _attackEconomicalPos.Y(), z), height) & AttackSightTested) ++tested;
      }
      if (flank && !wide) {
        const float x = GRandGen.PlusMinus(_attackAggressivePos.X(), radius);
        const float z = GRandGen.PlusMinus(_attackAggressivePos.Z(), radius);
        const float height = RandomAttackHeight();
        if (EvaluateAttackPosition(Vector3P(x, _attackAggressivePos.Y(), z), height) & AttackSightTested) ++tested;
      }
    }
    if (MsSince(now, _auxTimes[0]) < StartTimeMs) return false;
    if (_attackEconomicalResult.NetOfTime() < 0.1f * bestEconomical) {
      if (0.1f * bestAggressive <= _attackAggressiveResult.Net()) {
        position = _attackAggressivePos;
        result = _attackAggressiveResult;
        return true;
      }
      return false;
    }
  }
  position = _attackEconomicalPos;
  result = _attackEconomicalResult;
  return true;
}

bool EntityAIFull::IsAttackWorthwhile() {
  FireResult best;
  float distance = 0, minRange = 0, maxRange = 0;
  BestAttackResult(best, _attackTarget.GetLink(), distance, minRange, maxRange);
  return _attackEconomicalResult.NetOfTime() >= 0.1f * best.NetOfTime() ||
         0.1f * best.Net() <= _attackAggressiveResult.Net();
}
