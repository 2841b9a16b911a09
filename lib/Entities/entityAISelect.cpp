// Weapon and target selection: the fire state of a weapon holder, the
// checks the fire logic asks before firing (the best weapon against a
// record, one given weapon against it, whether fire is allowed at all),
// the throttled report of a unit that is ready but refused fire, the
// per-holder choice of fire target and weapon, and aiming the entity at
// its fire target. Every judgement of a weapon is a fire result of the
// fire evaluation; nothing here blocks or fails: a missing unit, entity,
// magazine or ammunition ends a check with 0.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "El/Common/perfLog.hpp"
#include "El/Math/random.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/fireEvaluation.hpp"
#include "lib/Entities/fireState.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace WeaponSelectionSource {
// Source position of the report of a slot stored into a fire state that
// the holder does not have (the source line is not known).
constexpr const char *File = "Lib/vehicleAI";
constexpr int FireWeaponLine = 0;
constexpr const char *FireWeaponExpression = "weapon < context._weapons->_magazineSlots.Size()";
// The fire-status answer and sentence of a unit ready to fire.
constexpr const char *ReadyAnswer = "ready";
constexpr const char *ReadySentence = "SentFireReady";
} // namespace WeaponSelectionSource

namespace {

// Below this visibility a target is not fired at.
constexpr float MinSelectVisibility = 0.55f;
// The visibility cache's factors of the fire checks.
constexpr float FireSizeFactor = 0.9f, FireRefresh = 0.3f;
// An aiming quality at or below this cannot aim at all.
constexpr float MinAimingQuality = 1e-6f;
// No score is below this.
constexpr float NoScore = -1e10f;
// A slot whose reload outlasts the horizon is worth this share.
constexpr float LateReloadShare = 0.2f;
// The record must have been seen this recently (ms): to be evaluated at
// all, to be searched, to be the assigned target, and in the second
// chance and for watching.
constexpr int64_t EvaluateSeenMs = 10000;
constexpr int64_t SearchSeenMs = 5000;
constexpr int64_t WatchSeenMs = 60000;
// A remembered sight counts this long (ms).
constexpr int64_t RememberedMs = 60000;
// The budget of one decision's walks over the known enemies.
constexpr int MaxEvaluations = 16, MaxSuccesses = 4;
// The fire state's decision times (s) after watching, after a search that
// found nothing, and after a change of weapon, gunner or target.
constexpr float WatchDecisionSeconds = 0.5f, WatchSearchSeconds = 0.1f, ChangeSeconds = 1.5f;
// A watched target is held for at most this long (s).
constexpr float MaxWatchHoldSeconds = 10.0f;
// The entity's fire state restarts after 200 ms and a random share of
// 500 ms.
constexpr float FireStateDelaySeconds = 0.2f, FireStateRandomSeconds = 0.5f;
// The weapon kinds ("type" bits) never used for watching.
constexpr int WatchExcludedKinds = 2 | 4;
// No zoom is above this.
constexpr float NoZoom = 1e10f;
// Ready reports: not before the entity is this old, nor this soon after
// the last one (ms).
constexpr int64_t FirstReadyMs = 5000, ReadyIntervalMs = 30000;
// The lateral steering values below which the entity turns to its target,
// and the squared length of an aim direction that is worth the turn.
constexpr float TurnLateralLimit = 0.1f, TurnMinDirection2 = 0.1f;

// Milliseconds from then to now, in 64 bits so that far times never wrap.
int64_t MsSince(Time now, Time then) { return int64_t(now.Ms()) - int64_t(then.Ms()); }

// The ammunition of the slot's loaded magazine; null without one.
const AmmoType *SlotAmmo(const MagazineSlot &slot) {
  const MagazineType *type = slot._magazine ? slot._magazine->GetType() : nullptr;
  return type ? type->GetAmmo() : nullptr;
}

// The slot to store into a fire state: a slot beyond the holder's is
// reported and stored as none, and so is any negative one.
int32_t FireWeaponSlot(const TurretContext &context, int weapon) {
  const int count = context._weapons ? context._weapons->CountSlots() : 0;
  if (weapon >= count) {
    FailedAssertion(WeaponSelectionSource::File, WeaponSelectionSource::FireWeaponLine,
                    WeaponSelectionSource::FireWeaponExpression);
    return -1;
  }
  return weapon < 0 ? -1 : weapon;
}

// A known enemy the walks over the group's list may consider.
bool IsSearchable(const Target &record, const AIBrain &unit) {
  return record.IsKnownBy(&unit) && !record.IsVanished() && !record.IsDestroyed() && unit.IsEnemy(record.GetSide()) &&
         record.GetState(&unit) >= TargetEnemyCombat;
}

// The budget and the best result of one decision's walks.
struct SearchState {
  FireResult best;
  Target *chosen = nullptr;
  bool found = false;
  int evaluations = 0;
  int successes = 0;

  bool Spent() const { return evaluations >= MaxEvaluations || successes >= MaxSuccesses; }
  // A successful evaluation replaces the best when nothing was found yet
  // and it gains, or when it is worth more after its time.
  void Offer(const FireResult &result, Target *record) {
    ++successes;
    if ((!found && result.Net() > 0) || result.NetOfTime() > best.NetOfTime()) {
      best = result;
      chosen = record;
      found = true;
    }
  }
};

} // namespace

// ---- the fire state ----

FireState::FireState()
    : _nextDecisionTime(Glob().time), _nextSearchTime(Glob().time), _targetHoldTime(Glob().time) {}

void FireState::SetTarget(const AIBrain *unit, Target *record) {
  if (record == _fireTarget.GetLink()) return;
  _fireTarget = record;
  _initState = record ? TargetStateValue(record->GetState(unit)) : TargetAlive;
}

bool FireState::TargetStateDropped(const AIBrain *unit) const {
  if (_firePrepareOnly) return false;
  const Target *target = _fireTarget.GetLink();
  return target && target->GetState(unit) < _initState;
}

// ---- the fire checks ----

float EntityAIFull::RemainingReloadTime(const WeaponsState &weapons, int weapon) {
  if (weapons.CheckWeaponIndex(weapon) < 0) return 0.0f;
  const MagazineSlot &slot = weapons.GetSlot(weapon);
  const Magazine *magazine = slot._magazine;
  if (!magazine) return 0.0f;
  const float reloadTime = slot._mode ? slot._mode->_reloadTime : 0.0f;
  return reloadTime * magazine->_reload * magazine->_reloadDuration + magazine->_reloadMagazine;
}

bool EntityAIFull::HasUsableWeapon(const TurretContext &context, const Target *record, bool autoFireOnly) const {
  if (!context._weapons || !CanFireFrom(context)) return false;
  const WeaponsState &weapons = *context._weapons;
  for (int i = 0; i < weapons.CountSlots(); ++i) {
    const MagazineSlot &slot = weapons.GetSlot(i);
    if (autoFireOnly && !(slot._mode && slot._mode->_autoFire)) continue;
    float readyDelay = 0;
    if (!(GetAimingQuality(context, i, record, readyDelay) > MinAimingQuality)) continue;
    if (SlotAmmo(slot)) return true;
  }
  return false;
}

int EntityAIFull::CheckFireAt(FireResult &result, Target *record, const TurretContext &context, float horizon,
                              bool bulletsOnly, bool autoFireOnly) {
  result.weapon = -1;
  AIBrain *unit = CommanderUnit();
  if (!unit || !unit->IsNotDead()) return 0;
  if (!record || !record->GetEntity() || !HasUsableWeapon(context, record, autoFireOnly)) return 0;
  return BestWeaponAgainst(context, result, record, horizon, unit, bulletsOnly, autoFireOnly);
}

int EntityAIFull::BestWeaponAgainst(const TurretContext &context, FireResult &result, Target *record, float horizon,
                                    AIBrain *unit, bool bulletsOnly, bool autoFireOnly) {
  EntityAI *entity = record ? record->GetEntity() : nullptr;
  if (!entity || !unit || !context._weapons) return 0;
  const WeaponsState &weapons = *context._weapons;
  const Time now(Glob().time);

  float visibility = 1.0f;
  if (!unit->IsFriendly(record->GetSide())) {
    const int current = weapons.CheckWeaponIndex(weapons._currentWeapon);
    Time seen;
    visibility = FindFireVisibility(seen, context, current, entity, FireSizeFactor, FireRefresh);
    if (bulletsOnly && visibility < MinSelectVisibility) {
      // A bullet may still go where the holder saw the target lately.
      for (int i = 0; i < _visibilityTrackers.Size(); ++i) {
        const VisibilityTracker &entry = _visibilityTrackers[i];
        if (!entry.IsFor(entity, context._turret)) continue;
        if (MsSince(now, entry._lastCheck) <= RememberedMs && entry._visibility > visibility)
          visibility = entry._visibility;
        break;
      }
    }
    if (visibility < MinSelectVisibility) return 0;
  }

  const float timeLimit = GetFireTimeLimit(unit, record, visibility);
  const float distance = record->DistanceTo(GetPosition());
  const bool recentlySeen = MsSince(now, record->GetLastSeen()) <= EvaluateSeenMs;
  float best = NoScore;
  int answer = 0;
  for (int i = 0; i < weapons.CountSlots(); ++i) {
    float readyDelay = 0;
    const float quality = GetAimingQuality(context, i, record, readyDelay);
    if (!(quality > MinAimingQuality)) continue;
    const MagazineSlot &slot = weapons.GetSlot(i);
    const AmmoType *ammo = SlotAmmo(slot);
    if (!ammo) continue;
    if (bulletsOnly) {
      if (ammo->simulation != AmmoShotBullet) continue;
    } else if (!record->IsPositionAccurateEnough(ammo, unit) || !recentlySeen) {
      continue;
    }
    if (autoFireOnly && !(slot._mode && slot._mode->_autoFire)) continue;
    const float reload = RemainingReloadTime(weapons, i);
    const float wait = std::max(readyDelay, reload);
    FireResult scratch;
    if (!EvaluateAttack(scratch, record, context, i, quality, wait, timeLimit, visibility, distance, horizon, true,
                        false))
      continue;
    float score = scratch.NetOfTime();
    if (horizon < reload) score *= LateReloadShare;
    if (score > best) {
      best = score;
      result = scratch;
      answer = 2;
    }
  }
  return answer;
}

int EntityAIFull::CheckFireAtWithWeapon(FireResult &result, Target *record, const TurretContext &context, int weapon,
                                        float horizon) {
  result.weapon = weapon;
  if (!CanFireFrom(context)) return 0;
  AIBrain *unit = CommanderUnit();
  if (!unit || !unit->IsNotDead()) return 0;
  EntityAI *entity = record ? record->GetEntity() : nullptr;
  if (!entity || !context._weapons) return 0;
  const WeaponsState &weapons = *context._weapons;
  // A slot the holder does not have checks nothing.
  if (weapons.CheckWeaponIndex(weapon) < 0) return 0;

  bool alternative = false;
  const int current = weapons.CheckWeaponIndex(weapons._currentWeapon);
  float visibility = ObtainVisibilityCapped(alternative, context, current, entity, FireSizeFactor, FireRefresh);
  if (visibility < 0) {
    // No room in the cache: the world's sensor answers.
    visibility = GWorld ? GWorld->GetVisibility(unit, entity) : 0.0f;
    if (unit->IsFriendly(record->GetSide())) visibility = 1.0f;
  }
  if (visibility < MinSelectVisibility) return 0;

  const float timeLimit = GetFireTimeLimit(unit, record, visibility);
  float readyDelay = 0;
  const float quality = GetAimingQuality(context, weapon, record, readyDelay);
  const AmmoType *ammo = SlotAmmo(weapons.GetSlot(weapon));
  if (!ammo || !record->IsPositionAccurateEnough(ammo, unit)) return 0;
  if (MsSince(Time(Glob().time), record->GetLastSeen()) > EvaluateSeenMs) return 0;
  const float wait = RemainingReloadTime(weapons, weapon);
  const float delay = std::max(wait, readyDelay);
  const float distance = record->DistanceTo(GetPosition());
  if (horizon < wait || !(quality > MinAimingQuality)) return 0;
  FireResult scratch;
  if (!EvaluateAttack(scratch, record, context, weapon, quality, delay, timeLimit, visibility, distance, horizon, true,
                      false) ||
      !(scratch.NetOfTime() > NoScore))
    return 0;
  result = scratch;
  return 2;
}

bool EntityAIFull::IsFireEnabled(const Target *record) const {
  const AIBrain *unit = CommanderUnit();
  if (!unit) return false;
  return !unit->IsHoldingFire() || (record && record == unit->GetTargetEnableFire());
}

void EntityAIFull::ReportReadyToFire() {
  const Time now(Glob().time);
  const Time created = _auxTimesRecent[1];
  Time &lastReport = _auxTimesRecent[0];
  if (MsSince(now, created) < FirstReadyMs) return;
  if (MsSince(now, lastReport) < ReadyIntervalMs && lastReport >= created) return;
  lastReport = now;
  AIBrain *unit = CommanderUnit();
  AIGroup *group = unit ? unit->GetGroup() : nullptr;
  if (group) group->SendFireStatus(unit, WeaponSelectionSource::ReadyAnswer, WeaponSelectionSource::ReadySentence);
}

// ---- the choice of target and weapon ----

void EntityAIFull::SelectWeaponAndTarget(const TurretContext &context) {
  if (context._weapons) SelectWeaponAndTarget(context, context._weapons->_fire);
}

void EntityAIFull::SelectWeaponAndTarget(const TurretContext &context, FireState &fire) {
  PROFILE_SCOPE(aiSFW, "ai");
  AIBrain *unit = CommanderUnit();
  if (_userStopped || !unit || !context._weapons) return;
  WeaponsState &weapons = *context._weapons;
  const Time now(Glob().time);

  // A forced weapon clears the target and is selected; a forced slot the
  // holder does not have (it may come from a save or a peer) is none.
  if (weapons._forceFireWeapon >= weapons.CountSlots()) weapons._forceFireWeapon = -1;
  if (weapons._forceFireWeapon >= 0) {
    fire.SetTarget(unit, nullptr);
    if (weapons._forceFireWeapon != weapons._currentWeapon) weapons.SelectWeapon(this, weapons._forceFireWeapon);
    return;
  }

  // A target that lost its state or vanished goes before the throttle.
  if (Target *current = fire._fireTarget.GetLink())
    if (fire.TargetStateDropped(unit) || current->IsVanished()) fire.SetTarget(unit, nullptr);

  if (unit->GetCombatMode() < CMCombat || fire._fireTarget.GetLink()) {
    if (now < fire._nextDecisionTime) return;
  } else if (now < fire._nextSearchTime) {
    return;
  }

  // The assigned target, when the unit knows it and saw it lately; a
  // record worth less than half of it ends the walks.
  Target *assigned = unit->GetTargetAssigned();
  Target *candidateAssigned = nullptr;
  float threshold = 0.0f;
  if (assigned && assigned->GetState(unit) >= TargetAlive) {
    threshold = 0.5f * assigned->GetSubjectiveCost();
    if (assigned->IsKnownBy(unit) && MsSince(now, assigned->GetLastSeen()) <= SearchSeenMs)
      candidateAssigned = assigned;
  }
  const float horizon = unit->GetExposureTimeLimit();
  SearchState search;
  bool searchAll = false;
  Target *candidate = nullptr;

  Target *fireTarget = fire._fireTarget.GetLink();
  if (fireTarget && !fire._firePrepareOnly && now <= fire._targetHoldTime) {
    candidate = fireTarget;
    search.found = CheckFireAt(search.best, candidate, context, horizon, false, false) == 2;
  } else {
    if (candidateAssigned) {
      candidate = candidateAssigned;
      search.found = CheckFireAt(search.best, candidate, context, horizon, false, false) == 2;
    }
    searchAll = true;
  }
  if (unit->GetDisabledAI() & DAAutoTarget) searchAll = false;
  // Only an enemy, or the record the unit may fire at, is fired at.
  const auto mayFireAt = [unit](const Target *record) {
    return unit->IsEnemy(record->GetSide()) || record == unit->GetTargetEnableFire();
  };
  if (candidate && !mayFireAt(candidate)) search.found = false;
  if (search.found) search.chosen = candidate;

  const AIGroup *group = unit->GetGroup();
  const RefArray<TargetNormal> *enemies = group ? &group->GetTargetList().Sublist(TgtCatEnemy) : nullptr;
  const EntityAIType *ownType = GetAIType();
  if (search.found && !searchAll) {
    if (!unit->IsHoldingFire()) fire._firePrepareOnly = false;
  } else if (!search.found && searchAll && !unit->IsHoldingFire() && enemies) {
    const bool laserScanner = ownType && ownType->GetFlag(EntityAIType::FlagLaserScanner);
    for (int i = 0; i < enemies->Size() && !search.Spent(); ++i) {
      Target *record = (*enemies)[i].GetRef();
      if (!record) continue;
      if (!(record->GetSubjectiveCost() > threshold)) break;
      if (!IsSearchable(*record, *unit)) continue;
      const EntityAIType *type = record->GetType();
      if (laserScanner && type && type->GetFlag(EntityAIType::FlagLaserTarget)) {
        // A laser-marked target takes the first slot whose ammunition
        // suits it, the current one first.
        int slot = -1;
        if (weapons.CheckWeaponIndex(weapons._currentWeapon) >= 0 &&
            WeaponSuitsTarget(record->GetEntity(), context, weapons._currentWeapon))
          slot = weapons._currentWeapon;
        for (int s = 0; slot < 0 && s < weapons.CountSlots(); ++s)
          if (WeaponSuitsTarget(record->GetEntity(), context, s)) slot = s;
        if (slot >= 0) {
          search.best = FireResult();
          search.best.weapon = slot;
          search.chosen = record;
          search.found = true;
          break;
        }
      }
      if (MsSince(now, record->GetLastSeen()) > SearchSeenMs) continue;
      FireResult scratch;
      ++search.evaluations;
      if (CheckFireAt(scratch, record, context, horizon, false, false) == 2) search.Offer(scratch, record);
    }
  }

  // Second chance of an alerted entity: bullets at what it saw lately.
  if (GetAlertLevel() >= 2 && !search.found) {
    if (candidate && mayFireAt(candidate) &&
        CheckFireAt(search.best, candidate, context, horizon, true, false) == 2) {
      search.found = true;
      search.chosen = candidate;
    } else if (enemies) {
      for (int i = 0; i < enemies->Size() && !search.Spent(); ++i) {
        Target *record = (*enemies)[i].GetRef();
        if (!record) continue;
        if (!(record->GetSubjectiveCost() > threshold)) break;
        if (!IsSearchable(*record, *unit) || MsSince(now, record->GetLastSeen()) > WatchSeenMs) continue;
        FireResult scratch;
        ++search.evaluations;
        if (CheckFireAt(scratch, record, context, horizon, true, false) == 2) search.Offer(scratch, record);
      }
    }
  }

  // A new weapon after a finished fire cycle restarts the entity's fire
  // state after a short random delay.
  const auto restartFireState = [&]() {
    if ((_fireState == FireDone && now >= _fireStateDelay) || !fire._gunner.GetLink() || fire._weapon < 0 ||
        !fire._fireTarget.GetLink()) {
      _fireState = FireInit;
      _fireStateDelay = now.AddSeconds(FireStateDelaySeconds + GRandGen.NextFloat() * FireStateRandomSeconds);
    }
  };
  const float minFireTime = ownType ? ownType->GetMinFireTime() : 0.0f;
  Object *gunner = context._gunner;

  if (!search.found) {
    Target *watch = nullptr;
    if (searchAll) watch = WatchTarget(unit, assigned);
    if (!watch) {
      if (searchAll) {
        fire._gunner = nullptr;
        fire._weapon = -1;
      }
      fire._firePrepareOnly = true;
      fire.SetTarget(unit, nullptr);
      fire._nextDecisionTime = now.AddSeconds(WatchDecisionSeconds);
      fire._nextSearchTime = now.AddSeconds(WatchSearchSeconds);
      return;
    }
    // Aim (without firing) with the current slot, or the slot already
    // chosen for this gunner; at a target known well, with the weakest
    // optics among the weapons that are no hand guns or launchers.
    int slot = weapons._currentWeapon;
    if (fire._gunner.GetLink() == gunner && gunner) slot = fire._weapon;
    if (watch->GetPositionError() < 1.0f) {
      const int start = weapons.CheckWeaponIndex(slot);
      float zoom = start >= 0 && weapons.GetSlot(start)._muzzle ? weapons.GetSlot(start)._muzzle->_opticsZoomMax
                                                                 : NoZoom;
      for (int i = 0; i < weapons.CountSlots(); ++i) {
        const MagazineSlot &candidateSlot = weapons.GetSlot(i);
        if (!candidateSlot._muzzle) continue;
        const int kind = candidateSlot._weapon ? candidateSlot._weapon->GetWeaponType() : 0;
        if (kind & WatchExcludedKinds) continue;
        if (candidateSlot._muzzle->_opticsZoomMax < zoom) {
          zoom = candidateSlot._muzzle->_opticsZoomMax;
          slot = i;
        }
      }
    }
    restartFireState();
    fire._gunner = gunner;
    fire._weapon = FireWeaponSlot(context, slot);
    if (watch != fire._fireTarget.GetLink()) {
      fire._targetHoldTime = now.AddSeconds(std::min(minFireTime, MaxWatchHoldSeconds));
      fire.SetTarget(unit, watch);
    }
    fire._firePrepareOnly = true;
    fire._initState = TargetEnemyCombat;
    fire._nextDecisionTime = now.AddSeconds(WatchDecisionSeconds);
    fire._nextSearchTime = now.AddSeconds(WatchSearchSeconds);
    return;
  }

  if (search.best.weapon >= 0) {
    restartFireState();
    if (gunner != fire._gunner.GetLink() || search.best.weapon != fire._weapon)
      fire._nextDecisionTime = fire._nextSearchTime = now.AddSeconds(ChangeSeconds);
    fire._gunner = gunner;
    fire._weapon = FireWeaponSlot(context, search.best.weapon);
  } else if (gunner && fire._gunner.GetLink() == gunner && weapons.CheckWeaponIndex(fire._weapon) >= 0) {
    // Nothing to fire with: a chosen slot that has run dry is let go.
    const Magazine *magazine = weapons.GetSlot(fire._weapon)._magazine;
    if (!magazine || magazine->GetAmmo() <= 0) {
      fire._gunner = nullptr;
      fire._weapon = -1;
    }
  }

  if (search.chosen != fire._fireTarget.GetLink()) {
    fire._nextDecisionTime = fire._nextSearchTime = now.AddSeconds(ChangeSeconds);
    fire._targetHoldTime = now.AddSeconds(minFireTime);
    fire.SetTarget(unit, search.chosen);
  }
  fire._firePrepareOnly = search.best.weapon < 0 || fire.TargetStateDropped(unit);
}

Target *EntityAIFull::WatchTarget(const AIBrain *unit, Target *assigned) const {
  const Time now(Glob().time);
  if (Target *engage = unit->GetEngageTarget()) return engage;
  const AIGroup *group = unit->GetGroup();
  if (!assigned && group) {
    // An enemy not yet known: of unknown side, seen lately, and no
    // building (those stand still and are watched by nobody).
    const RefArray<TargetNormal> &unknown = group->GetTargetList().Sublist(TgtCatEnemyUnknown);
    for (int i = 0; i < unknown.Size(); ++i) {
      Target *record = unknown[i].GetRef();
      if (!record || record->GetSubjectiveCost() < 0 || !record->IsKnownBy(unit) || record->IsDestroyed() ||
          record->IsVanished() || record->GetSide() != SideUnknown ||
          MsSince(now, record->GetLastSeen()) > WatchSeenMs)
        continue;
      const EntityAI *entity = record->GetEntity();
      if (!entity || !(entity->GetFlags() & Object::FlagStatic)) return record;
    }
  }
  if (assigned && assigned->GetState(unit) >= TargetAlive) return assigned;
  if (!group) return nullptr;
  const RefArray<TargetNormal> &enemies = group->GetTargetList().Sublist(TgtCatEnemy);
  for (int i = 0; i < enemies.Size(); ++i) {
    Target *record = enemies[i].GetRef();
    if (!record) continue;
    if (!(record->GetSubjectiveCost() > 0)) break;
    if (record->IsDestroyed() || record->IsVanished() || !record->IsKnownBy(unit) ||
        !unit->IsEnemy(record->GetSide()) || record->GetPositionError() < 1.0f ||
        MsSince(now, record->GetLastSeen()) > WatchSeenMs)
      continue;
    return record;
  }
  return nullptr;
}

// ---- aiming the entity ----

void EntityAI::GetAimDirection(Vector3P &out, const Vector3P &direction, bool force) const {
  const AIBrain *brain = CommanderUnit();
  const float length2 = direction.SquareSize();
  if (brain && brain->GetDirectionFlag() && length2 >= TurnMinDirection2)
    out = direction;
  else
    out = length2 > 0 ? direction : Vector3P(0, 0, 0);
}

void EntityAIFull::GetAimDirection(Vector3P &out, const Vector3P &direction, bool force) const {
  TurretContext context;
  const Target *target = nullptr;
  if (FindPrimaryTurret(context) && context._weapons) {
    const FireState &fire = context._weapons->_fire;
    if (!fire._firePrepareOnly || force) target = fire._fireTarget.GetLink();
  }
  if (!target) {
    EntityAI::GetAimDirection(out, direction, force);
    return;
  }
  const AIBrain *brain = CommanderUnit();
  const Vector3P aim = _useSuppressiveFire > SuppressiveFireAuto ? target->GetAimPosition(brain, nullptr, false, nullptr)
                                                                 : target->GetEstimatedPosition(brain);
  out = aim - GetPosition();
}

void EntityAI::TurnTowardsTarget(TurnTowardsRequest &request) const {
  if (!(std::fabs(request.lateral[0]) < TurnLateralLimit && std::fabs(request.lateral[1]) < TurnLateralLimit) ||
      !request.requested)
    return;
  const AIBrain *brain = CommanderUnit();
  if (!brain) return;
  Vector3P direction;
  GetAimDirection(direction, brain->GetTargetPosition() - GetPosition(), false);
  if (!(direction.SquareSize() > TurnMinDirection2)) return;
  const Vector3P local = GetInvTransform().Rotate(direction);
  float heading = std::atan2(local.X(), local.Z());
  if (const EntityAIFull *full = CastToEntityAIFull(const_cast<EntityAI *>(this))) {
    TurretContext context;
    float minHeading = 0, maxHeading = 0;
    if (full->FindPrimaryTurret(context) && full->GetHeadingLimits(context, minHeading, maxHeading) &&
        !(heading >= minHeading && heading <= maxHeading))
      heading = 0.0f;
  }
  request.heading = heading;
}
