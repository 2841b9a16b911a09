// Visibility tracking: the entries of an armed entity's cache of
// line-of-sight results, the cache itself (one entry per target and weapon
// holder, grown on demand, capped at five through one path and purged of
// entries older than 20 s through the other), and the two queries of the
// fire logic built on it: a target's visibility for a holder and the data
// to aim at it.
#include <algorithm>
#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/visibilityLookup.hpp"
#include "lib/Entities/visibilityTracker.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

using namespace VisibilityTracking;

namespace {

// The cache path of GetTargetVisibility grows to this many entries at most.
constexpr int VisibilityCacheCap = 5;
// ObtainVisibility drops entries last checked longer ago than this (ms).
constexpr int64_t VisibilityPurgeAgeMs = 20000;

bool VisibilityIsFresh(Time check, int32_t now, float refresh) {
  return int64_t(check.Ms()) >= VisibilityFreshLimit(now, refresh);
}

// The squared distance between the two objects' positions.
float VisibilityDistance2(const Object *a, const Object *b) { return (a->Position() - b->Position()).SquareSize(); }

// The world position of the holder's fire point of the slot: the
// observer's frame applied to its model-space weapon position.
Vector3P VisibilityFirePoint(const EntityAIFull *observer, const TurretContext &context, int weapon) {
  return observer->Transform().FastTransform(observer->GetWeaponPosition(context, weapon));
}

// How far the observer can see the target: its infrared scanner's range
// when the target shows on infrared (an "irTarget", and the scanner sees
// ground targets or the target flies), at least the view distance.
float VisibilityReach(const EntityAIFull *observer, const EntityAI *target) {
  float reach = 0.0f;
  const EntityAIType *observerType = observer->GetAIType();
  const EntityAIType *targetType = target->GetAIType();
  if (observerType && targetType && targetType->GetFlag(EntityAIType::FlagIrTarget) &&
      (observerType->GetFlag(EntityAIType::FlagIrScanGround) || target->IsAirborne()))
    reach = observerType->GetIRScanRange();
  return std::max(reach, GViewDistance);
}

} // namespace

// ---- the entry ----

VisibilityTracker::VisibilityTracker(EntityAI *target, const Turret *holder, int32_t now)
    : _target(target), _holder(holder),
      _lastCheck(Time::Clamped(int64_t(now) - VisibilityTracking::FirstCheckAgeMs)) {}

// The link only ever holds an AI entity: entries are made for entities.
EntityAI *VisibilityTracker::GetTarget() const { return static_cast<EntityAI *>(_target.GetLink()); }

bool VisibilityTracker::IsFor(const EntityAI *target, const Turret *holder) const {
  return _holder == holder && GetTarget() == target;
}

float VisibilityTracker::UpdateVisibility(bool &alternative, const EntityAIFull *observer,
                                          const TurretContext &context, int weapon, float sizeFactor,
                                          float refresh) {
  const EntityAI *target = GetTarget();
  if (!target) {
    LogDebugLine("%s", VisibilityTracking::ExpiredLine);
    alternative = _alternative;
    return _visibility;
  }
  const int32_t now = Glob().time;
  if (VisibilityIsFresh(_lastCheck, now, refresh)) {
    alternative = _alternative;
    return _visibility;
  }
  _lastCheck = Time(now);
  const float reach = VisibilityReach(observer, target);
  float visibility = 0.0f;
  bool seenSecond = false;
  if (VisibilityDistance2(observer, target) < reach * reach && GLandscape) {
    const Vector3P eye = weapon < 0 ? observer->EyePosition() : VisibilityFirePoint(observer, context, weapon);
    visibility = GLandscape->VisibleTarget(seenSecond, eye, observer, target, sizeFactor, IntersectView);
  }
  _visibility = visibility;
  _alternative = seenSecond;
  if (visibility > VisibilityTracking::SeenThreshold) {
    if (seenSecond)
      target->AimingPosition2(_lastVisiblePosition);
    else
      target->AimingPosition(_lastVisiblePosition, nullptr);
    _positionKnown = true;
    _lastVisibleTime = Time(now);
  }
  alternative = seenSecond;
  return visibility;
}

float VisibilityTracker::UpdateFireVisibility(Time &time, const EntityAIFull *observer,
                                              const TurretContext &context, int weapon, float sizeFactor,
                                              float refresh) {
  if (!_positionKnown) return 0.0f;
  const EntityAI *target = GetTarget();
  if (!target) {
    LogDebugLine("%s", VisibilityTracking::ExpiredLine);
  } else {
    const int32_t now = Glob().time;
    if (!VisibilityIsFresh(_lastFireCheck, now, refresh)) {
      _lastFireCheck = Time(now);
      float fire = 0.0f;
      if (weapon >= 0 && GLandscape && VisibilityDistance2(observer, target) < GViewDistance * GViewDistance) {
        fire = GLandscape->Visible(VisibilityFirePoint(observer, context, weapon), _lastVisiblePosition,
                                   target->GetTargetSize(), observer, target, IntersectFire);
      }
      _fireVisibility = fire;
    }
  }
  time = _lastVisibleTime;
  return _fireVisibility;
}

// ---- the cache ----

namespace {

// The first position of the key found walking the whole cache, or -1.
int VisibilityScan(const AutoArray<VisibilityTracker> &cache, const EntityAI *target, const Turret *holder) {
  for (int i = 0; i < cache.Size(); ++i)
    if (cache[i].IsFor(target, holder)) return i;
  return -1;
}

} // namespace

// ObtainVisibility for a key the cache does not hold: entries not checked
// for 20 s and entries of deleted targets go first, then the key's entry is
// appended and updated.
float VisibilityTracking::VisibilityAppendPurged(AutoArray<VisibilityTracker> &cache, VisibilityTrackerIndex &index,
                                                 const EntityAIFull *observer, bool &alternative,
                                                 const TurretContext &context, int weapon, EntityAI *target,
                                                 float sizeFactor, float refresh) {
  const int64_t oldest = int64_t(Glob().time) - VisibilityPurgeAgeMs;
  const int before = cache.Size();
  for (int i = cache.Size() - 1; i >= 0; --i) {
    const VisibilityTracker &entry = cache[i];
    if (!entry.GetTarget() || int64_t(entry._lastCheck.Ms()) < oldest) cache.Delete(i);
  }
  if (cache.Size() != before) index.Rebuild(cache);
  const int position = cache.Add(VisibilityTracker(target, context._turret, Glob().time));
  index.Appended(cache, position);
  return cache[position].UpdateVisibility(alternative, observer, context, weapon, sizeFactor, refresh);
}

// ---- the index of the cache ----

void VisibilityTrackerIndex::Insert(const EntityAI *target, const Turret *holder, int position) {
  if (size_t(_used + 1) * 2 > _slots.size()) {
    // Grown to keep at most half the slots used: the old slots are put
    // again at their new places.
    std::vector<Slot> old;
    old.swap(_slots);
    _slots.assign(std::max<size_t>(16, old.size() * 2), Slot());
    _used = 0;
    for (const Slot &slot : old)
      if (slot.position >= 0) Insert(slot.target, slot.holder, slot.position);
  }
  Slot &slot = _slots[Probe(target, holder)];
  if (slot.position < 0) ++_used;
  slot.target = target;
  slot.holder = holder;
  slot.position = position;
}

int VisibilityTrackerIndex::Find(const AutoArray<VisibilityTracker> &cache, const EntityAI *target,
                                 const Turret *holder) {
  if (!_slots.empty()) {
    const Slot &slot = _slots[Probe(target, holder)];
    if (slot.position >= 0 && slot.position < cache.Size() && cache[slot.position].IsFor(target, holder))
      return slot.position;
  }
  const int position = VisibilityScan(cache, target, holder);
  // Found where the index did not say: the array changed behind it.
  if (position >= 0) Rebuild(cache);
  return position;
}

void VisibilityTrackerIndex::Appended(const AutoArray<VisibilityTracker> &cache, int position) {
  const VisibilityTracker &entry = cache[position];
  if (const EntityAI *target = entry.GetTarget()) Insert(target, entry._holder, position);
}

void VisibilityTrackerIndex::Rebuild(const AutoArray<VisibilityTracker> &cache) {
  _slots.clear();
  _used = 0;
  // Walked backwards, the first entry of a repeated key is put last and
  // stays.
  for (int i = cache.Size() - 1; i >= 0; --i) Appended(cache, i);
}

float EntityAIFull::FindVisibility(bool &alternative, const TurretContext &context, int weapon, EntityAI *target,
                                   float sizeFactor, float refresh) {
  return VisibilityOfEntry(_visibilityTrackers, _visibilityIndex, this, alternative, context, weapon, target,
                           sizeFactor, refresh);
}

float EntityAIFull::FindFireVisibility(Time &time, const TurretContext &context, int weapon, EntityAI *target,
                                       float sizeFactor, float refresh) {
  VisibilityTracker *entry = VisibilityFind(_visibilityTrackers, _visibilityIndex, target, context._turret);
  if (!entry) return 0.0f;
  const int32_t now = Glob().time;
  // A clear sight newer than the last fire check answers for the line.
  if (entry->_visibility > VisibilityTracking::SeenThreshold && entry->_lastFireCheck < entry->_lastCheck &&
      VisibilityIsFresh(entry->_lastCheck, now, refresh)) {
    time = entry->_lastCheck;
    return entry->_visibility;
  }
  if (!VisibilityIsFresh(entry->_lastFireCheck, now, refresh))
    return entry->UpdateFireVisibility(time, this, context, weapon, sizeFactor, refresh);
  time = entry->_lastVisibleTime;
  return entry->_fireVisibility;
}

bool EntityAIFull::GetLastVisiblePosition(Vector3P &position, const EntityAI *target) const {
  if (!target) return false;
  for (const VisibilityTracker &entry : _visibilityTrackers) {
    if (entry._positionKnown && entry.GetTarget() == target) {
      position = entry._lastVisiblePosition;
      return true;
    }
  }
  return false;
}

float EntityAIFull::ObtainVisibilityCapped(bool &alternative, const TurretContext &context, int weapon,
                                           EntityAI *target, float sizeFactor, float refresh) {
  alternative = false;
  // A null target is never stored; it is not seen.
  if (!target) return 0.0f;
  const float found = FindVisibility(alternative, context, weapon, target, sizeFactor, refresh);
  if (found >= 0.0f || _visibilityTrackers.Size() >= VisibilityCacheCap) return found;
  const int index = _visibilityTrackers.Add(VisibilityTracker(target, context._turret, Glob().time));
  _visibilityIndex.Appended(_visibilityTrackers, index);
  return _visibilityTrackers[index].UpdateVisibility(alternative, this, context, weapon, sizeFactor, refresh);
}

float EntityAIFull::ObtainVisibility(bool &alternative, const TurretContext &context, int weapon, EntityAI *target,
                                     float sizeFactor, float refresh) {
  return VisibilityObtained(_visibilityTrackers, _visibilityIndex, this, alternative, context, weapon, target,
                            sizeFactor, refresh);
}

// ---- the queries of the fire logic ----

float EntityAIFull::GetTargetVisibility(bool &alternative, AIBrain *unit, const TurretContext &context, int weapon,
                                        const Target *record, float sizeFactor) {
  alternative = false;
  EntityAI *entity = record ? record->GetEntity() : nullptr;
  // A record whose entity is gone has nothing to look at, and no entry.
  if (!entity) return 0.0f;
  const float cached =
      ObtainVisibilityCapped(alternative, context, weapon, entity, sizeFactor, VisibilityFireRefresh);
  if (cached >= 0.0f) return cached;
  alternative = false;
  return GWorld ? GWorld->GetVisibility(unit, entity) : 0.0f;
}

float EntityAIFull::GetAimData(Vector3P &aimPosition, Vector3P &aimVelocity, float &secondsUnseen, bool &exact,
                               const TurretContext &context, const Target *record, int weapon) {
  AIBrain *unit = context._gunner ? context._gunner->GetUnit() : nullptr;
  if (!unit || !record) return 0.0f;
  AimData data{aimPosition, aimVelocity, secondsUnseen, exact};
  const float q = AimDataOf(data, context, record, record->GetEntity(), unit, weapon);
  aimPosition = data.position;
  aimVelocity = data.velocity;
  secondsUnseen = data.secondsUnseen;
  exact = data.exact;
  return q;
}

// AimDataOf's paths for an exact request and for an alerted entity.
float EntityAIFull::AimDataOfRare(AimData &data, const TurretContext &context, const Target *record,
                                  EntityAI *entity, AIBrain *unit, const WeaponType *weaponType) {
  // An exact request aims at the entity itself.
  if (data.exact && entity) {
    entity->AimingPosition(data.position, weaponType);
    data.velocity = entity->GetSpeed();
    data.secondsUnseen = 0.0f;
    return 1.0f;
  }
  const int current = context._weapons ? context._weapons->GetCurrentWeapon() : -1;
  // Alerted: the sight, or the fire line where the sight is poor, and the
  // record's short-term aim position or the last visible one.
  // No entity: no sight and no alternative position.
  bool alternative = false;
  float v = VisibilityObtained(_visibilityTrackers, _visibilityIndex, this, alternative, context, current, entity,
                               VisibilityAimSizeFactor, VisibilityFireRefresh);
  data.secondsUnseen = 0.0f;
  if (v < VisibilityAimSightLow) {
    // Never seen counts from the clock's start, as a new entry's last
    // visible time does.
    Time seen(0);
    v = FindFireVisibility(seen, context, current, entity, VisibilityAimSizeFactor, VisibilityFireRefresh);
    data.secondsUnseen = Time(Glob().time).SecondsSince(seen);
  }
  data.exact = false;
  data.position = record->GetAimPositionShort(unit, weaponType, alternative, &data.exact);
  data.velocity = record->GetSpeed(unit);
  data.recordSpeed = true;
  Vector3P seenAt;
  if (!data.exact && GetLastVisiblePosition(seenAt, entity)) {
    data.position = seenAt;
    data.velocity = VZero;
    data.recordSpeed = false;
  }
  return 1.0f - VisibilityAimShare * (1.0f - v);
}
