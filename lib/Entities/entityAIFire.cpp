// Fire evaluation: one weapon against one target simulated shot by shot,
// the crew fallback, attacks on target records with their collateral, the
// best result over the weapon holders, the attack estimate after moving,
// the small checks of the fire logic and the sensing visibility of an
// entity for an observer. Nothing here allocates or fails: a missing
// magazine, mode, ammunition, unit or entity ends an evaluation with false.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/fireEvaluation.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/World/world.hpp"

namespace {

// Below this visibility nothing is evaluated, and below this hit
// probability no shot is worth it.
constexpr float MinFireVisibility = 0.55f;
constexpr float MinHitProbability = 0.05f;
// The simulated engagement lasts at most this long (s).
constexpr float MaxHorizon = 120.0f;
// A projectile never counts slower than this (m/s), and a lead tolerance
// below this share of the miss is no hit at all.
constexpr float MinProjectileSpeed = 0.5f;
constexpr float MinLeadShare = 0.2f;
// A target slower than this (m/s) gets no moving-target factor.
constexpr float StillTargetSpeed = 0.5f;
// A target damaged this much is no longer worth removing as a threat, and
// a threat that needs longer than this (s) to destroy us is none.
constexpr float ThreatDamageLimit = 0.75f;
constexpr float ThreatTimeLimit = 7200.0f;
// Below this share of the target's armour a hit cannot defeat it.
constexpr float MinArmourShare = 0.1f;
// The damage one hit can count for, as a share of the target.
constexpr float MaxHitDamage = 4.0f;
// A crew member hidden more than this is not exposed.
constexpr float ExposedCrewHidden = 0.1f;
// The size of a target without a model (m), and the least size.
constexpr float DefaultTargetSize = 3.0f, MinTargetSize = 0.1f;
// Blast radii below this (m) never count collateral.
constexpr float MinCollateralRadius = 4.0f;
// A mode's usable band: three quarters of its near (far) range and a
// quarter of its middle one.
constexpr float ModeRangeNear = 0.75f, ModeRangeMid = 0.25f;

// The target's size r of the fire evaluation: the radius that follows the
// bounding radius in the target type's model, else in the object's own
// model, else 3 m; never below 0.1 m.
float FireTargetSize(const EntityAIType *type, const Object *object) {
  const LODShapeWithShadow *shape = type ? type->GetShape() : nullptr;
  if (!shape && object) shape = object->GetShape();
  const float size = shape ? shape->_geometrySphere : DefaultTargetSize;
  return size < MinTargetSize ? MinTargetSize : size;
}

// The component of a threat vector for the type's kind (0 soft, 1
// armoured, 2 air); none for a kind outside them.
float ThreatFor(const Vector3P &threat, const EntityAIType *type) {
  const int kind = type ? type->GetKind() : 0;
  return kind >= 0 && kind < 3 ? threat[kind] : 0.0f;
}

// The target's total damage, at most 1.
float TotalDamageOf(const Object *object) { return std::min(object->GetTotalDamage(), 1.0f); }

// The share of hits left by a target moving faster than the magazine can
// lead: 1 within the lead speed or the tolerance, tolerance / miss from
// MinLeadShare on, and 0 (no hit) below it.
float LeadFactor(const MagazineType &magazine, const AmmoType &ammo, float targetSize, float targetSpeed,
                 float distance, float projectileSpeed) {
  const float maxLead = magazine.GetMaxLeadSpeed();
  if (!(targetSpeed > maxLead)) return 1.0f;
  const float miss = (distance / projectileSpeed + 0.3f) * (targetSpeed - maxLead);
  const float tolerance = 0.3f * (ammo.indirectHitRange + targetSize);
  if (!(miss > tolerance)) return 1.0f;
  const float share = tolerance / miss;
  return share < MinLeadShare ? 0.0f : share;
}

float ProjectileSpeed(const MagazineType &magazine, const AmmoType &ammo) {
  return std::max({magazine.GetConfiguredInitSpeed(), ammo.maxSpeed, MinProjectileSpeed});
}

// Whether a hit of the ammunition defeats the armour of a target of the
// type and size, with the damage of one hit.
bool DefeatsArmour(const AmmoType &ammo, const EntityAIType &type, float targetSize, float &damage) {
  const float invArmor = type.GetInvArmor();
  if (ammo.hit * invArmor < MinArmourShare) return false;
  const float scaled = ammo.hit * 0.27f / targetSize;
  damage = invArmor * (scaled * scaled);
  return !(damage < type.GetDamageResistance());
}

// round(x - 0.5) with the default rounding (ties to even; rint, which may
// flag the result inexact, rather than nearbyint, which saves and restores
// the floating-point state on every call) of a value held
// in [0, limit] while it is still a float, so an infinite or undefined
// quotient never reaches the conversion.
int RoundDownHeld(float x, float limit) {
  float value = x - 0.5f;
  if (!(value > 0)) value = 0;
  if (value > limit) value = limit;
  return int(std::rint(value));
}

// The whole hits expected from a burst of i rounds: round(i x p - 0.5).
int BurstHits(int i, float p) { return int(std::rint(float(i) * p - 0.5f)); }

// The first burst (from 1, below bursts) that expects at least as many
// hits as the least k whose burst destroys the target or is worth more
// than gain; bursts when no burst does. Only for 0 < p, and for a
// hitDamage and value of at least 0: then the expected hits never fall as
// the burst grows, and whether k destroys and what it is worth never fall
// as k grows, so every burst before the one returned leaves the result as
// it is. The sums are those of the burst walk, term for term.
int FirstBurstThatCounts(float p, float hitDamage, float startDamage, float value, float gain, int bursts) {
  const int lastK = BurstHits(bursts - 1, p);
  int k = 0;
  while (k <= lastK && startDamage + float(k) * hitDamage < 1 && !(0.5f * value * float(k) * hitDamage > gain))
    ++k;
  if (k > lastK) return bursts;
  // Near k / p the hits reach k; the estimate is moved to the first burst
  // that expects k (the last burst does).
  const float estimate = float(k) / p;
  int i = estimate < float(bursts - 1) ? std::max(1, int(estimate)) : bursts - 1;
  while (i > 1 && BurstHits(i - 1, p) >= k) --i;
  while (BurstHits(i, p) < k) ++i;
  return i;
}

// The unit that decides for the holder: the gunner's unit when alive, else
// the entity's commanding unit when alive; null for none.
AIBrain *DecidingUnit(const EntityAIFull &entity, const TurretContext &context) {
  AIBrain *gunner = context._gunner ? context._gunner->GetUnit() : nullptr;
  if (gunner && gunner->IsAlive()) return gunner;
  AIBrain *commander = entity.CommanderUnit();
  return commander && commander->IsAlive() ? commander : nullptr;
}

// Whether the unit holds the side for a friend: its centre's friendship
// when it has one, else the unit's own side.
bool IsFriendlySide(const AIBrain &unit, int side) { return unit.IsFriendly(side); }

// The weight of a record hit around the impact: 1 for an enemy, -6 for a
// friend or a civilian, -0.5 for an unknown side, 1 otherwise.
float CollateralWeight(const AIBrain &unit, int side) {
  if (unit.IsEnemy(side)) return 1.0f;
  if (IsFriendlySide(unit, side)) return -6.0f;
  if (side == EntityAI::SideCivilian) return -6.0f;
  if (side == EntityAI::SideUnknown) return -0.5f;
  return 1.0f;
}

} // namespace

// ---- entity queries ----

bool EntityAI::IsCommanderAware() const {
  const AIBrain *unit = CommanderUnit();
  return unit && unit->GetCombatMode() > CMSafe;
}

float EntityAI::GetArmorValue() const {
  const EntityAIType *type = GetAIType();
  return type ? type->GetArmor() : 0.0f;
}

// ---- one weapon against one target ----

bool EntityAIFull::EvaluateFire(FireResult &result, EntityAI *target, const EntityAIType *targetType,
                                const Vector3P &velocity, const TurretContext &context, int weapon, float aimFactor,
                                float delay, float timeLimit, float visibility, float distance, float horizon,
                                bool allowSpare) const {
  result = FireResult();
  if (!CanFireFrom(context)) return false;
  const WeaponsState *weapons = context._weapons;
  if (!weapons || weapon < 0 || weapon >= weapons->CountSlots()) return false;
  const MagazineSlot &slot = weapons->GetSlot(weapon);
  const Magazine *magazine = slot._magazine.GetRef();
  if (!magazine || !target || !targetType) return false;
  const MagazineType *magazineType = magazine->GetType();
  const AmmoType *ammo = magazineType ? magazineType->GetAmmo() : nullptr;
  if (!ammo) return false;
  if (magazine->GetAmmo() <= 0) {
    if (!allowSpare) return false;
    const int spare = weapons->FindMagazineForMuzzle(slot._muzzle, magazineType);
    magazine = spare >= 0 ? weapons->GetMagazines()[spare].GetRef() : nullptr;
    if (!magazine || magazine->GetType() != magazineType || magazine->GetAmmo() <= 0) return false;
  }
  const WeaponModeType *mode = slot._mode.GetRef();
  if (!mode) return false;
  if (distance > mode->_maxRange || distance < mode->_minRange) return false;
  if (!target->CanBeLockedBy(ammo)) return false;

  const EntityAIType *ownType = GetAIType();
  const float cost = ownType ? ownType->GetCost() : 0.0f;
  const float costRate = cost / timeLimit;
  horizon = std::min(horizon, MaxHorizon);
  result.timeCost = costRate * delay;

  if (visibility < MinFireVisibility) return false;
  float p = mode->HitProbability(distance) * visibility;
  if (p < MinHitProbability) return false;
  p *= aimFactor;

  const float targetSize = FireTargetSize(targetType, target);
  const float projectileSpeed = ProjectileSpeed(*magazineType, *ammo);
  // A standing target (the common case) needs no square root: the root
  // of +0 is +0.
  const float speed2 = velocity.SquareSize();
  const float targetSpeed = speed2 == 0 ? 0.0f : std::sqrt(speed2);
  const float lead = LeadFactor(*magazineType, *ammo, targetSize, targetSpeed, distance, projectileSpeed);
  if (lead <= 0) return false;
  if (lead < 1) p *= lead;
  if (targetSpeed > StillTargetSpeed)
    p *= std::clamp(0.03f * targetSpeed * std::max(projectileSpeed, 2.0f), 0.0f, 1.0f);

  // The value of removing the target's threat to this entity: the shorter
  // the time it needs to destroy us, the more.
  // The target's damage, read once: nothing below changes it.
  const float startDamage = TotalDamageOf(target);
  float extra = 0;
  if (startDamage < ThreatDamageLimit) {
    const float reach = ownType ? ownType->GetMaxSpeed() * 0.3666667f : 0.0f;
    const float near = std::max(distance - reach, 0.0f);
    const Vector3P threat = targetType->GetThreat(near * near, visibility);
    const float t = ThreatFor(threat, ownType);
    if (t > 0) {
      const float destroyTime = GetArmorValue() / t * 60.0f;
      if (destroyTime < ThreatTimeLimit) extra = cost * std::min(timeLimit / destroyTime, 10.0f);
    }
  }

  float hitDamage = 0;
  if (!DefeatsArmour(*ammo, *targetType, targetSize, hitDamage))
    return EvaluateFireAtCrew(result, target, targetType, velocity, context, weapon, aimFactor, delay, timeLimit,
                              visibility, distance, horizon, allowSpare);
  hitDamage = std::min(hitDamage, MaxHitDamage);
  const float value = targetType->GetCost() + extra;

  float interval = mode->_reloadTime;
  if (mode->_reloadTime < mode->_aiRateOfFire) {
    interval = distance >= mode->_aiRateOfFireDistance
                   ? std::max(mode->_reloadTime, mode->_aiRateOfFire)
                   : std::max(mode->_reloadTime, mode->_aiRateOfFire * distance / mode->_aiRateOfFireDistance);
  }
  const float roundCost = ammo->cost;
  const float shotCost = interval * costRate + roundCost;

  // Shot by shot while time is left and the target stands; the first shot
  // is always taken, later ones only while they gain more than they cost.
  // The sums are kept in locals, so the loop reads no memory it writes.
  const float timeLeft = horizon - delay;
  const int rounds = magazine->GetAmmo();
  float gain = 0, damage = 0, timeCost = result.timeCost, ammoCost = 0;
  float x = startDamage, hitShare = 0, t = 0;
  int left = rounds;
  for (bool first = true; timeLeft > t && x < 1; first = false) {
    if (x + hitDamage >= 1) {
      const float v = 0.5f * ((1 - hitShare) + (1 - x)) * value * p;
      if (!first && v < shotCost) break;
      gain += v;
      damage += (1 - x) * p;
      x += (1 - x) * p;
      hitShare = std::min(hitShare + p, 1.0f);
    } else {
      const float v = 0.5f * value * hitDamage * p;
      if (!first && v < shotCost) break;
      gain += v;
      damage += hitDamage * p;
      x += hitDamage * p;
    }
    timeCost += interval * costRate;
    ammoCost += roundCost;
    if (--left <= 0) break;
    t += interval;
    if (t >= timeLeft) break;
  }

  // Bursts of i rounds with their expected whole hits; a burst that is
  // worth more replaces the shot-by-shot result.
  // A burst of as many expected hits as the one before it is worth no more
  // than that one was, so it cannot replace the result.
  const int bursts = RoundDownHeld(timeLeft / interval, float(rounds));
  // Bursts expecting too few hits to destroy the target or to beat the
  // gain change nothing: where that can be told ahead, the walk starts at
  // the first burst that may count.
  int firstBurst = 1, lastHits = -1;
  if (bursts > 1 && p > 0 && p <= FLT_MAX && hitDamage >= 0 && value >= 0) {
    firstBurst = FirstBurstThatCounts(p, hitDamage, startDamage, value, gain, bursts);
    if (firstBurst > 1) lastHits = BurstHits(firstBurst - 1, p);
  }
  for (int i = firstBurst; i < bursts; ++i) {
    const int k = BurstHits(i, p);
    if (k == lastHits) continue;
    lastHits = k;
    const bool destroys = !(startDamage + float(k) * hitDamage < 1);
    const float v = destroys ? 0.5f * (2 - startDamage) * value : 0.5f * value * float(k) * hitDamage;
    if (v > gain) {
      damage = destroys ? 1 - startDamage : float(k) * hitDamage;
      gain = v;
      timeCost = float(i - 1) * interval * costRate;
      ammoCost = float(i) * roundCost;
    }
    if (destroys) break;
  }
  result.damage = damage;
  result.gain = gain;
  result.timeCost = timeCost;
  result.ammoCost = ammoCost;
  result.weapon = weapon;
  return result.gain > 0;
}

bool EntityAIFull::EvaluateFireAtCrew(FireResult &result, EntityAI *target, const EntityAIType *targetType,
                                      const Vector3P &velocity, const TurretContext &context, int weapon,
                                      float aimFactor, float delay, float timeLimit, float visibility, float distance,
                                      float horizon, bool allowSpare) const {
  result = FireResult();
  if (!target || !target->IsCrewVulnerable() || !target->IsKindOf(TransportClassToken)) return false;
  const auto *vehicle = static_cast<const Transport *>(target);
  Person *driver = vehicle->GetDriver();
  if (driver && vehicle->GetDriverHidden() <= ExposedCrewHidden &&
      EvaluateFire(result, driver, driver->GetAIType(), velocity, context, weapon, aimFactor, delay, timeLimit,
                   visibility, distance, horizon, allowSpare))
    return true;
  WhatShootResultGunner func(result, this, velocity, context, weapon, aimFactor, delay, timeLimit, visibility,
                             distance, horizon, allowSpare);
  return vehicle->ForEachTurret(func);
}

bool WhatShootResultGunner::operator()(EntityAI *, const TurretContext &context) {
  Person *gunner = context._gunner;
  if (!context._turret || !gunner || context._turret->GetCrewHidden() > ExposedCrewHidden) return false;
  return _shooter->EvaluateFire(_result, gunner, gunner->GetAIType(), _velocity, _context, _weapon, _aimFactor,
                                _delay, _timeLimit, _visibility, _distance, _horizon, _allowSpare);
}

// ---- attacks on records ----

bool EntityAIFull::EvaluateAttack(FireResult &result, Target *record, const TurretContext &context, int weapon,
                                  float aimFactor, float delay, float timeLimit, float visibility, float distance,
                                  float horizon, bool checkCollateral, bool allowSpare) const {
  if (!CanFireFrom(context) || !record || record->IsVanishedOrDestroyed()) return false;
  EntityAI *entity = record->GetEntity();
  if (!entity) return false;
  const AIBrain *unit = DecidingUnit(*this, context);
  if (!unit) return false;
  EvaluateFire(result, entity, record->GetType(), record->GetSpeed(unit), context, weapon, aimFactor, delay,
               timeLimit, visibility, distance, horizon, allowSpare);
  if (!checkCollateral || !(result.gain > 0)) return result.gain > 0;

  const AmmoType *ammo = context._weapons ? context._weapons->GetAmmoType(weapon) : nullptr;
  if (!ammo) return result.gain > 0;
  const float range = ammo->indirectHitRange;
  const float radius = std::min(range * ammo->indirectHit * 0.05f, 4 * range);
  if (radius < MinCollateralRadius) return result.gain > 0;
  const AIBrain *commander = CommanderUnit();
  if (!commander) return false;

  const Vector3P impact = record->GetEstimatedPosition(commander);
  const float radius2 = radius * radius, range2 = range * range;
  commander->ForEachGroupTarget([&](Target *other) {
    if (other == record || other->IsVanishedOrDestroyed()) return false;
    const float s = other->GetEstimatedPosition(commander).Distance2(impact);
    if (s > radius2 || !other->IsKnownBy(commander)) return false;
    const EntityAIType *type = other->GetType();
    if (!type) return false;
    const float k = CollateralWeight(*commander, other->GetSide());
    const float q = std::clamp(type->GetInvArmor() * ammo->indirectHit * (s < range2 ? 1.0f : range2 / s), 0.0f, 1.0f);
    if (k > 0)
      result.gain += k * type->GetCost() * q;
    else
      result.ammoCost += -k * type->GetCost() * q;
    return false;
  });
  return result.gain > 0;
}

// ---- the best result over the holders ----

bool BestFireResultForTurret::operator()(EntityAI *, const TurretContextEx &context) {
  if (!context._gunner || !context._weapons || !_owner->CanFireFrom(context)) return false;
  const AIBrain *commander = _owner->CommanderUnit();
  if (!commander) return false;
  const float timeLimit = commander->GetExposureTimeLimit();
  const EntityAIType *ownType = _owner->GetAIType();
  const EntityAIType *recordType = _record->GetType();
  const WeaponsState &weapons = *context._weapons;
  for (int i = 0; i < weapons.CountSlots(); ++i) {
    const MagazineSlot &slot = weapons.GetSlot(i);
    if (_enableAttackOnly && !(slot._muzzle && slot._muzzle->_enableAttack)) continue;
    const WeaponModeType *mode = slot._mode.GetRef();
    if (!mode) continue;
    const float near = ModeRangeNear * mode->_minRange + ModeRangeMid * mode->_midRange;
    float far = ModeRangeNear * mode->_maxRange + ModeRangeMid * mode->_midRange;
    float probability = 0;
    const float preferred = std::clamp(mode->BestRange(probability), near, std::max(near, far));

    // How far the shooter can see the target: its infrared scanner for an
    // infrared target it can scan (on the ground only with "irScanGround"),
    // at least the view distance.
    float sight = 0;
    if (ownType && recordType && recordType->GetFlag(EntityAIType::FlagIrTarget)) {
      const EntityAI *entity = _record->GetEntity();
      if (ownType->GetFlag(EntityAIType::FlagIrScanGround) || (entity && entity->IsAirborne()))
        sight = ownType->GetIRScanRange();
    }
    sight = std::max(sight, GViewDistance);
    if (sight < near) continue;
    far = std::min(far, sight);

    FireResult scratch;
    const float distance = std::min(sight, preferred);
    if (!_owner->EvaluateAttack(scratch, _record, context, i, 1.0f, 0.0f, timeLimit, 1.0f, distance, _horizon, false,
                                true))
      continue;
    _minRange = std::min(_minRange, near);
    _maxRange = std::max(_maxRange, far);
    if (_best->Net() < scratch.Net()) {
      *_best = scratch;
      _distance = distance;
      _found = true;
    }
  }
  return false;
}

bool EntityAIFull::BestFireResult(FireResult &result, Target *record, float &distance, float &minRange,
                                  float &maxRange, float horizon, bool enableAttackOnly) const {
  result = FireResult();
  BestFireResultForTurret func(this, record, &result, horizon, enableAttackOnly);
  if (record) ForEachTurretEx(func);
  distance = func.GetDistance();
  minRange = func.GetMinRange();
  maxRange = func.GetMaxRange();
  return func.IsFound();
}

bool EntityAIFull::EstimateAttack(FireResult &result, Target *record, const TurretContext &context,
                                  float horizon) const {
  result = FireResult();
  const AIBrain *commander = CommanderUnit();
  const EntityAIType *ownType = GetAIType();
  if (!commander || !ownType || !(ownType->GetMaxSpeed() > 0) || !record) return false;
  if (CanFireFrom(context)) {
    if (!context._weapons) return false;
    const float timeLimit = std::clamp(commander->GetExposureTimeLimit(), 5.0f, 60.0f);
    // Seconds per metre of the approach.
    const float pace = 2.0f / (ownType->GetMaxSpeed() / 3.6f);
    const float distance = GetPosition().Distance(record->GetEstimatedPosition(commander));
    const WeaponsState &weapons = *context._weapons;
    bool found = false;
    float best = -FLT_MAX;
    for (int i = 0; i < weapons.CountSlots(); ++i) {
      const MagazineSlot &slot = weapons.GetSlot(i);
      if (!slot._muzzle || !slot._muzzle->_enableAttack || !slot._mode) continue;
      float probability = 0;
      const float range = slot._mode->BestRange(probability);
      const float travel = pace * std::max(distance - range, 0.0f);
      if (travel > 60.0f) continue;
      FireResult scratch;
      if (!EvaluateAttack(scratch, record, context, i, 1.0f, travel + 5.0f, timeLimit, 1.0f, range, horizon, false,
                          true))
        continue;
      if (scratch.Net() > best) {
        best = scratch.Net();
        result = scratch;
        found = true;
      }
    }
    return found;
  }
  if (!ownType->CommandsOtherVehicles()) return false;
  const AIGroup *group = CommanderGroup();
  if (!group) return false;
  for (int i = 0; i < CountCommandedVehicles(); ++i) {
    const EntityAIFull *vehicle = GetCommandedVehicle(i);
    if (!vehicle || vehicle->CommanderGroup() != group) continue;
    float distance = 0, minRange = 0, maxRange = 0;
    const bool found = vehicle->BestFireResult(result, record, distance, minRange, maxRange, horizon, true);
    result.weapon = -1;
    return found;
  }
  return false;
}

// ---- small checks of the fire logic ----

bool EntityAIFull::GunnerKnowsTarget(const TurretContext &context, const Target *record) const {
  if (!context._gunner) return true;
  const AIBrain *unit = context._gunner->GetUnit();
  if (!unit) return false;
  return unit->IsAlive() && record && record->IsKnownBy(unit);
}

bool EntityAIFull::CanDamageWith(const Target *record, const TurretContext &context, int weapon,
                                 float distance) const {
  EntityAI *entity = record ? record->GetEntity() : nullptr;
  const WeaponsState *weapons = context._weapons;
  if (!entity || !weapons || weapon < 0 || weapon >= weapons->CountSlots()) return false;
  const MagazineSlot &slot = weapons->GetSlot(weapon);
  const MagazineType *magazineType = slot._magazine ? slot._magazine->GetType() : nullptr;
  const AmmoType *ammo = magazineType ? magazineType->GetAmmo() : nullptr;
  const WeaponModeType *mode = slot._mode.GetRef();
  if (!ammo || !mode || mode->_maxRange < distance) return false;
  if (!entity->CanBeLockedBy(ammo)) return false;
  const AIBrain *unit = DecidingUnit(*this, context);
  if (!unit) return false;
  const EntityAIType *type = record->GetType();
  if (!type) return false;
  const float targetSize = FireTargetSize(type, entity);
  const float lead = LeadFactor(*magazineType, *ammo, targetSize, record->GetSpeed(unit).Size(), distance,
                                ProjectileSpeed(*magazineType, *ammo));
  if (lead <= 0) return false;
  float hitDamage = 0;
  return DefeatsArmour(*ammo, *type, targetSize, hitDamage);
}

float EntityAIFull::GetFireTimeLimit(const AIBrain *unit, const Target *record, float visibility) const {
  float limit = unit ? unit->GetExposureTimeLimit() : 5.0f;
  const EntityAI *entity = record ? record->GetEntity() : nullptr;
  const EntityAIType *type = record ? record->GetType() : nullptr;
  if (entity && type && TotalDamageOf(entity) < ThreatDamageLimit && record->HasDisclosedUs()) {
    const EntityAIType *ownType = GetAIType();
    const Vector3P threat = type->GetThreat(record->GetPosition().Distance2(GetPosition()), visibility);
    const float t = ThreatFor(threat, ownType);
    if (t > 0) limit = std::min(limit, GetArmorValue() / t * 60.0f);
  }
  return std::max(limit, 5.0f);
}

float EntityAIFull::SuppressiveFireInterval(float secondsUnseen, const TurretContext &context) const {
  const float u = secondsUnseen;
  if (u > 300.0f) return FLT_MAX;
  int bullets = 0;
  if (const WeaponsState *weapons = context._weapons) {
    const RefArray<Magazine> &magazines = weapons->GetMagazines();
    for (int i = 0; i < magazines.Size(); ++i) {
      const Magazine *magazine = magazines[i].GetRef();
      const MagazineType *type = magazine ? magazine->GetType() : nullptr;
      const AmmoType *ammo = type ? type->GetAmmo() : nullptr;
      if (ammo && ammo->simulation == AmmoShotBullet) bullets += magazine->GetAmmo();
    }
  }
  const float b = float(bullets);
  const float c = b < 150 ? 1.0f : b > 300 ? 0.5f : 1 - (b - 150) * 0.0033333334f;
  const float a = u < 0 ? 0.0f : u < 30 ? u * 0.5f : u <= 120 ? 15 + (u - 30) * 0.16666667f : 30.0f;
  const float m = b < 20 ? 15.0f : b > 150 ? 0.0f : 15 - (b - 20) * 0.115384616f;
  return std::max(m, a * c);
}

float EntityAIFull::FireAngleInRange(const TurretContext &, int, const Vector3P &direction) const {
  const float horizontal2 = direction.SquareSizeXZ();
  if (horizontal2 <= 0) return 0.0f;
  const float vertical = direction.Y();
  if (vertical * vertical > 0.25f * horizontal2) return 0.0f;
  return 1 - 2 * std::fabs(vertical) / std::sqrt(horizontal2);
}

// ---- sensing ----

float EntityAIFull::GetSensingVisibility(const EntityAI *entity, float distance2, float *audible) const {
  if (audible) *audible = 0;
  AIBrain *unit = CommanderUnit();
  if (!unit || !unit->IsAlive() || !entity) return 0.0f;
  const EntityAIType *own = GetAIType();
  const EntityAIType *other = entity->GetAIType();
  if (!own || !other) return 0.0f;
  const float e = distance2;

  // The sensor channel: infrared within the scanner's range, a laser target
  // for a laser scanner; on the ground only with "irScanGround".
  const float range = own->GetIRScanRange();
  bool open = e < range * range && other->GetFlag(EntityAIType::FlagIrTarget);
  const bool laser = other->GetFlag(EntityAIType::FlagLaserTarget);
  if (laser) {
    if (!own->GetFlag(EntityAIType::FlagLaserScanner)) return 0.0f;
    open = true;
  }
  if (!own->GetFlag(EntityAIType::FlagIrScanGround) && !entity->IsAirborne()) open = false;

  // The medium: the scanner's falling reach with the channel open (1 at no
  // distance, where the scanner's reach cannot be divided), else the fog.
  float medium;
  if (open) {
    medium = e <= 0 ? 1.0f : e > range * range ? 0.0f : 1 - std::sqrt(e) / range;
  } else {
    const int fog = GScene ? GScene->GetFogValue(e) : 0;
    medium = 1 - float(fog) / 255.0f;
  }

  const float size = entity->GetRadius();
  const float occlusion = GWorld ? GWorld->GetVisibility(unit, const_cast<EntityAI *>(entity)) : 1.0f;
  const float visualSize = laser ? 160.0f : size;
  const float scale = open ? 25.0f * (IsAirborne() && range > 1500.0f ? range * 3.3333333f : 5000.0f) : 5000.0f;
  const float visual = (e > 0 ? std::min(40.0f, scale / e * visualSize) : 40.0f) * medium * occlusion;
  if (audible)
    *audible = (e > 0 ? std::min(240.0f, size / e * 5000.0f) : 240.0f) * (1 - 0.9f * (1 - occlusion));
  return visual;
}
