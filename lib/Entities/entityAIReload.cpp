// Magazines of an AI entity's weapon holders: loading and reloading, the
// automatic reload, readiness, magazine lookup by name and the per-holder
// weapon step that counts the reloads down.
#include <algorithm>

#include "El/Math/random.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsFunctors.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"

namespace {
// The debug line of a timed magazine load.
constexpr const char *ReloadMagazineLine = "ReloadMagazine %.2f, coef %.2f";
constexpr const char *DuplicateMagazine = "Duplicate magazine %s detected (id %d:%d) in slots %s and %s";
// The action a mode with a use action fires through.
constexpr UIActionType UseWeaponActionType = ATUseWeapon;
// The ability kind that times a magazine load.
constexpr int ReloadAbilityKind = 7;
// The number of the last weapon step of any holder (the first is 1).
uint64_t WeaponStepCount = 0;

const char *ReloadMuzzleName(const MuzzleType *muzzle) {
  return muzzle && muzzle->_parClass ? muzzle->_parClass->GetName().Data() : "";
}
const char *ReloadModeName(const MagazineSlot &slot) {
  return slot._mode && slot._mode->_parClass ? slot._mode->_parClass->GetName().Data() : "<null>";
}
// The number of slots one muzzle takes (at least one, so a walk moves on).
int ReloadMuzzleStep(const MagazineSlot &slot) {
  return slot._muzzle ? std::max(1, slot._muzzle->_modes.Size()) : 1;
}
} // namespace

bool EntityAIFull::ReloadMagazine(WeaponsState &state, int slot, int magazineIndex, bool immediate) {
  if (state.CheckWeaponIndex(slot) < 0 || magazineIndex < 0 || magazineIndex >= state._magazines.Size()) return false;
  // The magazine is held by a counted reference: dropping an empty old
  // magazine below moves the later indices.
  Ref<Magazine> magazine = state._magazines[magazineIndex];
  if (!magazine) return false;
  MagazineSlot &target = state.GetSlot(slot);
  if (target._magazine.GetRef() == magazine.GetRef()) return false;
  const Ref<MuzzleType> muzzle = target._muzzle;
  if (!muzzle || !muzzle->CanUse(magazine->GetType())) {
    LogReportLine(WeaponsStateSource::CannotUseMagazine,
                  magazine->GetType() ? magazine->GetType()->GetName().Data() : "", ReloadMuzzleName(muzzle));
    return false;
  }
  if (Magazine *old = target._magazine.GetRef(); old && old->GetAmmo() <= 0) state.RemoveMagazine(this, old);
  const float time =
      immediate ? 0.0f
                : muzzle->_magazineReloadTime * GetCommanderAbility(ReloadAbilityKind) * GRandGen.PlusMinus(1, 0.2f);
  magazine->_reloadMagazine = magazine->_reloadMagazineTotal = time;
  magazine->_reload = 1;
  const float ability = GetCommanderAbility(ReloadAbilityKind);
  magazine->_reloadDuration = GRandGen.PlusMinus(1, 0.1f) * ((ability - 1) * 0.25f + 1);
  LogDebugLine(ReloadMagazineLine, time, magazine->_reloadDuration);
  state.AttachMagazine(muzzle, magazine);
  return true;
}

bool EntityAIFull::ReloadSlot(WeaponsState &state, int slot, bool immediate) {
  if (state.CheckWeaponIndex(slot) < 0) return false;
  const MagazineSlot &current = state.GetSlot(slot);
  const MagazineType *preferred = current._magazine ? current._magazine->GetType() : nullptr;
  const int index = state.FindMagazineForMuzzle(current._muzzle, preferred);
  if (index < 0) return false;
  if (!immediate) return StartReloadMagazine(state, slot, index);
  Ref<Magazine> magazine = state._magazines[index];
  if (!ReloadMagazine(state, slot, index, true)) return false;
  magazine->_reload = 0;
  return true;
}

bool EntityAIFull::AutoReloadSlot(WeaponsState &state, int slot, bool allowed, bool immediate) {
  if (state.CheckWeaponIndex(slot) < 0) return false;
  const MuzzleType *muzzle = state.GetSlot(slot)._muzzle;
  if (!muzzle) return false;
  if (!muzzle->_autoReload) {
    if (!allowed) return false;
    const EntityAI *player = GWorld ? CastToEntityAI(GWorld->GetRealPlayer()) : nullptr;
    const AIBrain *playerBrain = player ? player->GetBrain() : nullptr;
    if (playerBrain && playerBrain == CommanderUnit()) return false;
  }
  return ReloadSlot(state, slot, immediate);
}

int EntityAIFull::AutoReload(WeaponsState &state, bool force) {
  int result = -1;
  for (int i = 0; i < state.CountSlots();) {
    const MagazineSlot &slot = state.GetSlot(i);
    const int step = ReloadMuzzleStep(slot);
    if (slot._magazine) {
      if (force) slot._magazine->_reload = 0;
    } else if (AutoReloadSlot(state, i, true, force) && result < 0) {
      result = i;
    }
    i += step;
  }
  return result;
}

bool EntityAIFull::AttachMagazine(WeaponsState &state, const MuzzleType *muzzle, Magazine *magazine) {
  if (!muzzle || !magazine || !muzzle->CanUse(magazine->GetType())) {
    LogReportLine(WeaponsStateSource::CannotUseMagazine,
                  magazine && magazine->GetType() ? magazine->GetType()->GetName().Data() : "",
                  ReloadMuzzleName(muzzle));
    return false;
  }
  state.AttachMagazine(muzzle, magazine);
  return true;
}

float EntityAIFull::GetReloadNeed() const {
  TurretContext context;
  if (!FindPrimaryTurret(context) || !context._weapons) return 0;
  const WeaponsState &state = *context._weapons;
  float need = 0;
  for (int i = 0; i < state.CountSlots(); i += ReloadMuzzleStep(state.GetSlot(i))) {
    const MagazineSlot &slot = state.GetSlot(i);
    const Magazine *magazine = slot._magazine;
    const MagazineType *type = magazine ? magazine->GetType() : nullptr;
    const int k = state.FindMagazineForMuzzle(slot._muzzle, type);
    if (k < 0) continue;
    if (!magazine) return 1;
    const Magazine *fullest = state._magazines[k];
    if (fullest->GetType() != type || !type || type->GetMaxAmmo() <= 0) continue;
    if (magazine->GetAmmo() < fullest->GetAmmo())
      need = std::max(need, 1 - float(magazine->GetAmmo()) / float(type->GetMaxAmmo()));
  }
  return need;
}

void EntityAIFull::Reload() {
  TurretContext context;
  if (!FindPrimaryTurret(context) || !context._weapons) return;
  WeaponsState &state = *context._weapons;
  for (int i = 0; i < state.CountSlots(); i += ReloadMuzzleStep(state.GetSlot(i))) {
    const MagazineSlot &slot = state.GetSlot(i);
    const Magazine *magazine = slot._magazine;
    const MagazineType *type = magazine ? magazine->GetType() : nullptr;
    const int k = state.FindMagazineForMuzzle(slot._muzzle, type);
    if (k < 0) continue;
    const Magazine *fullest = state._magazines[k];
    const bool gains = !magazine || (fullest->GetType() == type && type && type->GetMaxAmmo() > 0 &&
                                     magazine->GetAmmo() < fullest->GetAmmo());
    if (gains) StartReloadMagazine(state, i, k);
  }
}

void EntityAIFull::RequestSelectWeapon(const TurretContext &context, int slot) {
  if (!context._weapons) return;
  WeaponsState &state = *context._weapons;
  const int index = state.CheckWeaponIndex(slot);
  // The owner selects; a turret is owned with its entity.
  if (IsLocal())
    state.SelectWeapon(this, index, false);
  else
    NetworkManager::GetInstance().AskForSelectWeapon(this, context._turret, index);
}

int EntityAIFull::EnsureWeaponSelected(const Object *gunner) {
  TurretContext context;
  if (!FindTurretByGunner(gunner, context) || !context._weapons) return -1;
  WeaponsState &state = *context._weapons;
  const int index = state._currentWeapon < 0 ? state.FirstWeapon(this) : state._currentWeapon;
  state.SelectWeapon(this, state.CheckWeaponIndex(index), false);
  return state._currentWeapon;
}

bool EntityAIFull::IsWeaponReady(const WeaponsState &state, int slot) const {
  if (state.CheckWeaponIndex(slot) < 0) return true;
  const Magazine *magazine = state.GetSlot(slot)._magazine;
  if (!magazine || !magazine->GetType()) return true;
  const AmmoType *ammo = magazine->GetType()->GetAmmo();
  if (!ammo || ammo->simulation == AmmoNone) return true;
  if (magazine->_reload > 0 || magazine->_reloadMagazine > 0) return false;
  return !IsActionInProgress(2) && magazine->GetAmmo() > 0;
}

bool EntityAIFull::WeaponSuitsTarget(const EntityAI *target, const TurretContext &context, int slot) const {
  if (!target || !context._weapons) return false;
  const WeaponsState &state = *context._weapons;
  const int index = state.CheckWeaponIndex(slot < 0 ? state._currentWeapon : slot);
  if (index < 0) return false;
  const AmmoType *ammo = state.GetAmmoType(index);
  if (!state.GetSlot(index)._magazine) {
    // Nothing loaded: the ammunition the muzzle would take first.
    const MuzzleType *muzzle = state.GetSlot(index)._muzzle;
    const MagazineType *type = nullptr;
    if (muzzle) type = muzzle->_magazines.Size() > 0 ? muzzle->_magazines[0].GetRef() : muzzle->_typicalMagazine.GetRef();
    ammo = type ? type->GetAmmo() : nullptr;
  }
  return ammo && target->IsAttackableWith(ammo);
}

Magazine *EntityAIFull::FindMagazine(const RString &name, int *count) const {
  Magazine *supply = FindSupplyMagazine(name, count);
  if (count) *count = 0;
  Magazine *found = nullptr;
  FindMagazineByTypeFunc func(&found, count, MagazineTypes().New(name.Data()));
  ForEachTurret(func);
  return found ? found : supply;
}

void EntityAIFull::PlayDrySound(const TurretContext &context, int slot) {
  // The slot may come from a peer's fire request: one outside the state
  // plays nothing and grows nothing.
  if (!context._weapons || context._weapons->CheckWeaponIndex(slot) < 0) return;
  WeaponsState &state = *context._weapons;
  if (state._weaponSounds.Size() < slot + 1) state._weaponSounds.Resize(slot + 1);
  WeaponSlotSounds &holder = state._weaponSounds[slot];
  // A click still playing is left to finish.
  if (holder._drySound && !holder._drySound->IsStopped()) return;
  const MuzzleType *muzzle = state.GetSlot(slot)._muzzle;
  if (!GSoundScene || !muzzle || muzzle->_drySound.name.IsEmpty()) return;
  const SoundPars &pars = muzzle->_drySound;
  // At the slot's weapon.
  const Vector3P position = Transform().FastTransform(GetWeaponPosition(context, slot));
  holder._drySound =
      GSoundScene->OpenAndPlay(pars.name.Data(), this, false, position, GetSpeed(), pars.vol, pars.freq, pars.distance);
  if (holder._drySound) GSoundScene->AddSound(holder._drySound);
}

void EntityAIFull::SimulateWeaponActivity(const TurretContextEx &context, float deltaT, bool flag) {
  WeaponsState &state = *context._weapons;
  const int current = state.CheckWeaponIndex(state._currentWeapon);
  // The slot array, its size and the current slot's magazine and mode are
  // read once; they are read again only after a sound start or a report,
  // the calls that leave this function.
  const MagazineSlot *slots = state._magazineSlots.begin();
  int count = state._magazineSlots.Size();
  const Magazine *currentMagazine = current >= 0 ? slots[current]._magazine.GetRef() : nullptr;
  const WeaponModeType *currentMode = current >= 0 ? slots[current]._mode.GetRef() : nullptr;
  const auto reread = [&] {
    slots = state._magazineSlots.begin();
    count = state._magazineSlots.Size();
    currentMode = current >= 0 && current < count ? slots[current]._mode.GetRef() : nullptr;
  };
  // Each step has its own number; a magazine stepped already carries it, so
  // the duplicate test costs one comparison and the slot list is searched
  // only to name the earlier slot in the report.
  const uint64_t mark = ++WeaponStepCount;
  // The magazines are asked for before the walk, so their loads overlap
  // one another rather than each waiting on the slot before it.
  for (int i = 0; i < count; ++i) __builtin_prefetch(slots[i]._magazine.GetRef(), 1);
  const Magazine *previous = nullptr;
  for (int i = 0; i < count; ++i) {
    const MagazineSlot &slot = slots[i];
    Magazine *magazine = slot._magazine;
    // The identity test first: the slots of one muzzle share the magazine
    // just stepped, whose rounds need no second look.
    if (!magazine || magazine == previous || magazine->GetAmmo() <= 0) continue;
    previous = magazine;
    if (magazine->_stepMark == mark) {
      int earlier = 0;
      while (earlier < i && slots[earlier]._magazine.GetRef() != magazine) ++earlier;
      LogReportLine(DuplicateMagazine, magazine->GetType() ? magazine->GetType()->GetName().Data() : "",
                    magazine->_creator, magazine->_id, ReloadModeName(slots[earlier]), ReloadModeName(slot));
      reread();
      continue;
    }
    magazine->_stepMark = mark;
    if (magazine->_reloadMagazine > 0) {
      const MuzzleType *muzzle = slot._muzzle;
      magazine->_reloadMagazine -= deltaT;
      // The magazine sound starts when what is left fits its length; only
      // then the count stops at 0 (a value below 0 counts as finished).
      if (muzzle && magazine->_reloadMagazine <= muzzle->_reloadMagazineSoundLength &&
          !state._reloadMagazineSound.IsPlaying()) {
        if (StartReloadSound(context, i, true)) magazine->_reloadMagazine = std::max(magazine->_reloadMagazine, 0.0f);
        reread();
      }
    } else if (magazine->_reload > 0) {
      const WeaponModeType *mode = magazine == currentMagazine ? currentMode : slot._mode.GetRef();
      const MuzzleType *muzzle = slot._muzzle;
      const float reloadTime = mode ? mode->_reloadTime : 0.0f;
      if (reloadTime > 0)
        magazine->_reload -= deltaT / (reloadTime * magazine->_reloadDuration);
      else
        magazine->_reload = 0;
      if (muzzle && reloadTime * magazine->_reloadDuration * magazine->_reload <= muzzle->_reloadSoundLength &&
          !state._reloadSound.IsPlaying() && !muzzle->_reloadSound.name.IsEmpty()) {
        if (StartReloadSound(context, i, false)) magazine->_reload = std::max(magazine->_reload, 0.0f);
        reread();
      }
    }
  }

  // Forced fire of the current slot once it is ready.
  if (state._forceFireWeapon >= 0 && !IsDead() && state._forceFireWeapon == state._currentWeapon &&
      IsWeaponReady(state, state._forceFireWeapon)) {
    const WeaponModeType *mode = state.GetWeaponMode(state._forceFireWeapon);
    if (mode && mode->_useAction) {
      // The mode fires through an action of the gunner's unit.
      AIBrain *brain = context._gunner ? context._gunner->GetBrain() : nullptr;
      if (brain) {
        Ref<Action> action = new ActionWeaponIndex(UseWeaponActionType, this, context._gunner, state._forceFireWeapon);
        PerformAction(action, brain);
      }
      state._forceFireWeapon = -1;
    } else if (Fire(context, state._forceFireWeapon, nullptr)) {
      state._forceFireWeapon = -1;
    }
  }

  // A holder without sound holders has nothing to step.
  if (state._weaponSounds.Size() > 0) StepWeaponSounds(context, Time(Glob().time));

  // A running burst goes on where it is owned; the magazine is looked at
  // before the owner, as most steps have no burst.
  if (current >= 0) {
    const Magazine *magazine = state.GetSlot(current)._magazine;
    if (magazine && magazine->_burstLeft > 0 && IsLocal()) Fire(context, current, nullptr);
  }
}

bool EntityAIFull::StartReloadSound(const TurretContext &context, int slot, bool magazine) {
  if (!GSoundScene || !context._weapons || context._weapons->CheckWeaponIndex(slot) < 0) return false;
  WeaponsState &state = *context._weapons;
  const MuzzleType *muzzle = state.GetSlot(slot)._muzzle;
  if (!muzzle) return false;
  const SoundPars &pars = magazine ? muzzle->_reloadMagazineSound : muzzle->_reloadSound;
  if (pars.name.IsEmpty()) return false;
  // The magazine is changed at the weapon; the short reload sounds from
  // the entity.
  const Vector3P position = magazine ? Transform().FastTransform(GetWeaponPosition(context, slot)) : GetPosition();
  const float frequency = pars.freq * (0.95f + 0.1f * GRandGen.NextFloat());
  Ref<AbstractWave> wave = GSoundScene->OpenAndPlay(pars.name.Data(), this, false, position, GetSpeed(), pars.vol,
                                                    frequency, pars.distance);
  if (!wave) return false;
  GSoundScene->AdjustForSoundDelay(wave);
  GSoundScene->AddSound(wave);
  (magazine ? state._reloadMagazineSound : state._reloadSound).Set(wave);
  return true;
}
