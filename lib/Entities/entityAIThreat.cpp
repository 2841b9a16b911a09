// Threat sums: how much damage a minute an entity type (from the weapons
// its configuration gives it) or a live entity (from the weapons, modes and
// magazines it carries) can deliver at a distance, per target class (soft,
// armoured, air). Every sum reads loaded type data and entity state only and
// allocates nothing.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/weaponsFunctors.hpp"
#include "lib/Entities/weaponsState.hpp"

namespace {
// The shortest time between two shots that the rates count with.
constexpr float MinReloadTime = 0.01f;
// Shots a minute of the mode, capped by the rounds available.
float ShotsPerMinute(const WeaponModeType &mode, float rounds) {
  return std::min(rounds, 60.0f / std::max(mode._reloadTime, MinReloadTime));
}
// The ammunition of a muzzle's typical magazine; null when either is
// missing.
const AmmoType *TypicalAmmo(const MuzzleType &muzzle) {
  return muzzle._typicalMagazine ? muzzle._typicalMagazine->GetAmmo() : nullptr;
}
// "maxSpeed" (km/h) times this: the metres the type can close or open
// while its threat counts.
constexpr float ReachPerSpeed = 1.8333335f;
// Beyond this distance the strategic sum weighs hearing over sight.
constexpr float StrategicNearDistance = 150.0f;

// Whether the report of a mode-less slot was written in this run.
std::atomic<bool> SlotWithoutModeReported{false};

template <class Text> const char *TextOrEmpty(const Text &text) { return text.Data() ? text.Data() : ""; }

const char *MuzzleName(const MuzzleType &muzzle) {
  return muzzle._parClass ? TextOrEmpty(muzzle._parClass->GetName()) : "";
}

void ReportSlotWithoutMode(const EntityAI *entity, const MagazineSlot &slot, const MuzzleType &muzzle,
                           const MagazineType *magazine) {
  if (SlotWithoutModeReported.exchange(true)) return;
  LogReportLine("%s", EntityAISource::SlotWithoutMode);
  if (slot._weapon) LogReportLine(EntityAISource::SlotWithoutModeWeapon, TextOrEmpty(slot._weapon->GetName()));
  LogReportLine(EntityAISource::SlotWithoutModeMuzzle, MuzzleName(muzzle));
  if (magazine) LogReportLine(EntityAISource::SlotWithoutModeMagazine, TextOrEmpty(magazine->GetName()));
  const EntityType *type = entity ? entity->GetEntityType() : nullptr;
  LogReportLine(EntityAISource::SlotWithoutModeEntity, type ? TextOrEmpty(type->GetName()) : "");
}

// A slot of a group that is not valued: one of another muzzle (the
// assertion) or one without a mode (the one-time report). Kept out of the
// walk's loop, which then holds its values in registers.
[[gnu::noinline, gnu::cold]] void OddSlot(const EntityAI *entity, const MagazineSlot &slot, const MuzzleType &muzzle,
                                          const MagazineType *magazine) {
  if (slot._muzzle != &muzzle) {
    FailedAssertion(EntityAISource::File, EntityAISource::ThreatSlotMuzzleLine,
                    EntityAISource::ThreatSlotMuzzleExpression);
    return;
  }
  ReportSlotWithoutMode(entity, slot, muzzle, magazine);
}

// The sum over the muzzles of the weapons that have a typical ammunition of
// their best mode's value (mode, ammunition, rounds of the typical magazine).
template <class ModeValue>
float SumOfBestModes(const RefArray<WeaponType> &weapons, const ModeValue &valueOf) {
  float sum = 0;
  for (const Ref<WeaponType> &weapon : weapons) {
    if (!weapon) continue;
    for (const Ref<MuzzleType> &muzzle : weapon->GetMuzzles()) {
      const AmmoType *ammo = muzzle ? TypicalAmmo(*muzzle) : nullptr;
      if (!ammo) continue;
      const float count = float(muzzle->_typicalMagazine->GetMaxAmmo());
      float best = 0;
      for (const Ref<WeaponModeType> &mode : muzzle->_modes)
        if (mode) best = std::max(best, valueOf(*mode, *ammo, count));
      sum += best;
    }
  }
  return sum;
}

} // namespace

float WeaponsThreat(const RefArray<WeaponType> &weapons, float near, float far, float weight) {
  if (GetMaxWeaponRange(weapons) <= near) return 0;
  return SumOfBestModes(weapons, [&](const WeaponModeType &mode, const AmmoType &ammo, float count) {
    return mode.MaxHitProbability(near, far) * weight * weight * ammo.hit * ShotsPerMinute(mode, count);
  });
}

float EntityAIType::WeaponsStrategicThreat(const RefArray<WeaponType> &weapons, float distance2, float weight,
                                           int selector) const {
  const float maxRange = ::GetMaxWeaponRange(weapons);
  if (distance2 >= maxRange * maxRange) return 0;
  const float distance = std::sqrt(distance2);
  float sum = SumOfBestModes(weapons, [&](const WeaponModeType &mode, const AmmoType &ammo, float count) {
    // Within the preferred range the mode counts with its best
    // probability; beyond it with the probability there, weighted.
    float probability = 0;
    const float range = mode.BestRange(probability);
    if (distance > range) probability = mode.HitProbability(distance) * weight;
    return probability * weight * ammo.hit * ShotsPerMinute(mode, count);
  });
  float detection;
  if (distance > StrategicNearDistance) {
    sum = sum * (1 - distance / maxRange);
    detection = 2.5f * (0.3f * _sensitivity + 0.7f * _sensitivityEar);
  } else {
    detection = 2.5f * (0.7f * _sensitivity + 0.3f * _sensitivityEar);
  }
  if (selector > 0) return sum * 2.5f * _sensitivity;
  return sum * detection;
}

Vector3P EntityAIType::GetThreat(float distance2, float weight) const {
  const float distance = std::sqrt(distance2);
  const float reach = _maxSpeed * ReachPerSpeed;
  const float near = std::max(distance - reach, 0.0f);
  const float far = distance + reach;
  const float sum = WeaponsThreat(_weapons, near, far, weight) + TurretsThreat(near, far, weight);
  return Vector3P(sum * _threat[0], sum * _threat[1], sum * _threat[2]);
}

Vector3P EntityAIType::GetStrategicThreat(float distance2, float weight, int selector) const {
  const float sum =
      WeaponsStrategicThreat(_weapons, distance2, weight, selector) + TurretsStrategicThreat(distance2, weight, selector);
  return Vector3P(sum * _threat[0], sum * _threat[1], sum * _threat[2]);
}

float EntityAIType::GetMaxWeaponRange() const { return ::GetMaxWeaponRange(_weapons); }

void SumEntityThreat::ResetSlotWithoutModeReport() { SlotWithoutModeReported = false; }

bool SumEntityThreat::operator()(EntityAI *entity, const TurretContext &context) {
  if (!context._gunner || !context._weapons) return false;
  const WeaponsState &state = *context._weapons;
  const float maxRange = GetMaxWeaponRange(state._weapons);
  if (maxRange * maxRange <= _distance2) return false;
  const float distance = std::sqrt(_distance2);
  const int count = state._magazineSlots.Size();
  const MagazineSlot *const slots = state._magazineSlots.begin();
  const float weight = _weight;
  // The running sum, kept in a register over the walk.
  float sum = *_sum;
  for (int i = 0; i < count;) {
    const MagazineSlot &first = slots[i];
    const MuzzleType *muzzle = first._muzzle;
    const Magazine *magazine = first._magazine;
    const MagazineType *magazineType = magazine ? magazine->GetType() : nullptr;
    const AmmoType *ammo = magazineType ? magazineType->GetAmmo() : nullptr;
    if (!muzzle || !ammo) {
      ++i;
      continue;
    }
    // One slot per mode, the first carrying the magazine. A state loaded
    // from a saved game or a peer may end inside the group: the missing
    // slots add nothing.
    const int modes = muzzle->_modes.Size();
    const int end = std::min(i + modes, count);
    const float rounds = float(magazine->GetAmmo());
    const float hit = ammo->hit;
    float best = 0;
    for (int j = i; j < end; ++j) {
      const MagazineSlot &slot = slots[j];
      // Not a slot of this magazine (it is not valued with it), or one
      // without a mode.
      if (slot._muzzle != muzzle || !slot._mode) [[unlikely]] {
        OddSlot(entity, slot, *muzzle, magazineType);
        continue;
      }
      const WeaponModeType &mode = *slot._mode;
      const float value = mode.HitProbability(distance) * weight * hit * weight * ShotsPerMinute(mode, rounds);
      best = std::max(best, value);
    }
    sum += best;
    // A muzzle without modes has no group; the walk moves on by one.
    i += std::max(modes, 1);
  }
  *_sum = sum;
  return false;
}

Vector3P EntityAIFull::GetThreat(float distance2, float weight) const {
  const EntityAIType *type = GetAIType();
  if (!type) return Vector3P(0, 0, 0);
  float sum = 0;
  SumEntityThreat holders(distance2, weight, &sum);
  ForEachTurret(holders);
  const float *threat = type->GetThreatValues();
  return Vector3P(sum * threat[0], sum * threat[1], sum * threat[2]);
}
