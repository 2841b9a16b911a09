#pragma once
// The common answer of an armed entity's visibility cache, in line: the
// key's entry through the index's hint, a fresh entry answered from its
// stored values, and the usual path of the aim data built on them. The
// aiming test asks the aim data on every call, so these are in line in its
// file as well as in the cache's own; the purge and append of a key the
// cache does not hold, the view test and the aim data's exact and alerted
// paths stay out of line.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/visibilityTracker.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/World/glob.hpp"

namespace VisibilityTracking {

// The refresh interval of the fire logic's queries (seconds) and the size
// factor of the aim data's visibility queries.
constexpr float VisibilityFireRefresh = 0.3f;
constexpr float VisibilityAimSizeFactor = 0.9f;
// Below this sight the aim data asks the fire line instead.
constexpr float VisibilityAimSightLow = 0.1f;
// FindVisibility answers 0 while a fresh fire check found at most this.
constexpr float VisibilityFireBlocked = 0.01f;
// The share of the aim factor that the visibility decides.
constexpr float VisibilityAimShare = 0.3f;

// The refresh interval in whole milliseconds: round(refresh x 1000),
// clamped.
inline int64_t VisibilityRefreshMs(float refresh) {
  return int64_t(std::clamp(std::nearbyint(double(refresh) * 1000.0), -8589934592.0, 8589934592.0));
}

// The oldest check time that still counts as fresh: now - round(refresh x
// 1000) ms, in 64 bits so that the earliest time compares without wrapping.
// The fire logic's interval, asked on every query, is converted once.
inline int64_t VisibilityFreshLimit(int32_t now, float refresh) {
  // round(0.3f x 1000): 0.3f is 0.300000011920929, so 300 in every
  // rounding mode but upward, which the program never sets.
  constexpr int64_t fireRefreshMs = 300;
  static_assert(double(VisibilityFireRefresh) * 1000.0 > fireRefreshMs - 0.5 &&
                    double(VisibilityFireRefresh) * 1000.0 < fireRefreshMs + 0.5,
                "the fire logic's interval in whole milliseconds");
  return int64_t(now) - (refresh == VisibilityFireRefresh ? fireRefreshMs : VisibilityRefreshMs(refresh));
}

// The weapon type of the holder's slot; null for no slot.
inline const WeaponType *VisibilitySlotWeapon(const TurretContext &context, int weapon) {
  const WeaponsState *state = context._weapons;
  if (!state || state->CheckWeaponIndex(weapon) < 0) return nullptr;
  return state->GetSlot(weapon)._weapon.GetRef();
}

// The index's entry for the key: its hint when the entry there is for the
// key (what Find answers then), else Find's answer.
[[gnu::always_inline]] inline VisibilityTracker *VisibilityFind(AutoArray<VisibilityTracker> &cache,
                                                                VisibilityTrackerIndex &index, const EntityAI *target,
                                                                const Turret *holder) {
  if (!target) return nullptr;
  const int hint = index.Hint(target, holder);
  if (hint >= 0 && hint < cache.Size() && cache[hint].IsFor(target, holder)) return &cache[hint];
  const int position = index.Find(cache, target, holder);
  return position >= 0 ? &cache[position] : nullptr;
}

// FindVisibility over the observer's cache and its index; -1 for a key the
// cache does not hold.
[[gnu::always_inline]] inline float VisibilityOfEntry(AutoArray<VisibilityTracker> &cache,
                                                      VisibilityTrackerIndex &index, const EntityAIFull *observer,
                                                      bool &alternative, const TurretContext &context, int weapon,
                                                      EntityAI *target, float sizeFactor, float refresh) {
  VisibilityTracker *entry = VisibilityFind(cache, index, target, context._turret);
  if (!entry) {
    alternative = false;
    return -1.0f;
  }
  // A fresh fire check that found the line blocked spares the view test.
  const int64_t fresh = VisibilityFreshLimit(Glob().time, refresh);
  if (int64_t(entry->_lastFireCheck.Ms()) >= fresh && entry->_fireVisibility <= VisibilityFireBlocked) {
    alternative = false;
    return 0.0f;
  }
  // A fresh sight is answered here, as UpdateVisibility would answer it:
  // the entry was found for its target, so the target is there.
  if (int64_t(entry->_lastCheck.Ms()) >= fresh) {
    alternative = entry->_alternative;
    return entry->_visibility;
  }
  return entry->UpdateVisibility(alternative, observer, context, weapon, sizeFactor, refresh);
}

// ObtainVisibility for a key the cache does not hold: entries not checked
// for 20 s and entries of deleted targets go first, then the key's entry is
// appended and updated (entityAIVisibility.cpp).
[[gnu::noinline]] float VisibilityAppendPurged(AutoArray<VisibilityTracker> &cache, VisibilityTrackerIndex &index,
                                               const EntityAIFull *observer, bool &alternative,
                                               const TurretContext &context, int weapon, EntityAI *target,
                                               float sizeFactor, float refresh);

// ObtainVisibility over the observer's cache and its index.
[[gnu::always_inline]] inline float VisibilityObtained(AutoArray<VisibilityTracker> &cache,
                                                       VisibilityTrackerIndex &index, const EntityAIFull *observer,
                                                       bool &alternative, const TurretContext &context, int weapon,
                                                       EntityAI *target, float sizeFactor, float refresh) {
  alternative = false;
  if (!target) return 0.0f;
  const float found =
      VisibilityOfEntry(cache, index, observer, alternative, context, weapon, target, sizeFactor, refresh);
  if (found >= 0.0f) return found;
  return VisibilityAppendPurged(cache, index, observer, alternative, context, weapon, target, sizeFactor, refresh);
}

} // namespace VisibilityTracking

[[gnu::always_inline]] inline float EntityAIFull::AimDataOf(AimData &data, const TurretContext &context,
                                                            const Target *record, EntityAI *entity, AIBrain *unit,
                                                            int weapon) {
  using namespace VisibilityTracking;
  data.recordSpeed = false;
  const WeaponType *weaponType = VisibilitySlotWeapon(context, weapon);
  if ((data.exact && entity) || GetAlertLevel() >= 2)
    return AimDataOfRare(data, context, record, entity, unit, weaponType);
  // The usual path: the current weapon's sight of the entity, and the
  // record's aim position and speed.
  const int current = context._weapons ? context._weapons->GetCurrentWeapon() : -1;
  // No entity: no sight and no alternative position.
  bool alternative = false;
  float v = VisibilityObtained(_visibilityTrackers, _visibilityIndex, this, alternative, context, current, entity,
                               VisibilityAimSizeFactor, VisibilityFireRefresh);
  data.secondsUnseen = 0.0f;
  data.position = record->GetAimPosition(unit, weaponType, alternative, nullptr);
  data.velocity = record->GetSpeed(unit);
  data.recordSpeed = true;
  return 1.0f - VisibilityAimShare * (1.0f - v);
}
