/*
 * Adds, removes, selects, saves and loads the weapons and magazines that one holder carries. Slots
 * are derived data: AddWeapon appends one per muzzle and mode, in the order of the weapon list,
 * and each points to a magazine that is also held in the magazine list. The selection is an index
 * into those slots, so code that deletes slots also has to deal with it. A full Init puts the
 * magazines in first, then the weapons that look for them, then asks the entity to reload. Loading
 * takes two passes: the first reads weapons and magazines, the second rebuilds the slots and binds
 * them by saved index.
 */
#include "lib/Entities/weaponsState.hpp"

#include <algorithm>

#include "El/Math/random.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {
// The statements whose failure the saved state reports.
namespace WSSave {
// These texts serve the failure report only. The keys read and written are the literals in
// Serialize, so a renamed key has to be changed in both places.
constexpr const char *FireGunner = "ar.SerializeRef(\"fireGunner\", _fire._gunner, 1)";
constexpr const char *FireMode = "ar.Serialize(\"fireMode\", _fire._weapon, 1, -1)";
constexpr const char *FirePrepareOnly = "ar.Serialize(\"firePrepareOnly\", _fire._firePrepareOnly, 1, true)";
constexpr const char *FireCommanded = "ar.Serialize(\"fireCommanded\", _fire._fireCommanded, 1, false)";
constexpr const char *FireTarget = "ar.SerializeRef(\"fireTarget\", _fire._fireTarget, 1)";
constexpr const char *FireInitState =
    "ar.SerializeEnum(\"fireInitState\", _fire._initState, 1, (TargetState)TargetAlive)";
constexpr const char *ForceFireWeapon = "ar.Serialize(\"forceFireWeapon\", _forceFireWeapon, 1, -1)";
constexpr const char *GunFire = "ar.Serialize(\"gunFire\", _gunFire, 1)";
constexpr const char *GunClouds = "ar.Serialize(\"gunClouds\", _gunClouds, 1)";
constexpr const char *MGunFire = "ar.Serialize(\"mGunFire\", _mGunFire, 1)";
constexpr const char *MGunClouds = "ar.Serialize(\"mGunClouds\", _mGunClouds, 1)";
constexpr const char *MGunFireUntilFrame = "ar.Serialize(\"mGunFireUntilFrame\", _mGunFireUntilFrame, 1, 0)";
constexpr const char *MGunFireTime = "ar.Serialize(\"mGunFireTime\", _mGunFireTime, 1, TIME_MIN)";
constexpr const char *MGunFirePhase = "ar.Serialize(\"mGunFirePhase\", _mGunFirePhase, 1, 0)";
constexpr const char *LastShotTime = "ar.Serialize(\"lastShotTime\", _lastShotTime, 1, Time(0))";
constexpr const char *LastShot = "ar.SerializeRef(\"lastShot\", _lastShot, 1)";
constexpr const char *Weapons = "ar.SerializeArray(\"Weapons\", weapons, 1)";
constexpr const char *Magazines = "ar.Serialize(\"Magazines\", _magazines, 1)";
constexpr const char *MagazineSlots = "ar.SerializeArray(\"magazineSlots\", slots, 1)";
constexpr const char *CurrentWeapon = "ar.Serialize(\"currentWeapon\", _currentWeapon, 1, -1)";
} // namespace WSSave

// Archives of an object's status (versions 0x10000..0x1FFFF) leave out the
// keys of a full save.
bool WeaponsStateFullArchive(const ParamArchive &ar) {
  // Versions on either side of the band count as full: 7 and 0x20000 do, 0x10005 does not. For the
  // band, the fire state, the emitters and the selected slot are neither written nor read.
  const int32_t version = ar.GetArVersion();
  return version < 0x10000 || version > 0x1FFFF;
}

} // namespace

void SetMagazineAtRest(Magazine &magazine) {
  magazine._reload = 1;
  // Each call takes one draw from the global generator, so the number and order of the magazines
  // made shift the draws that follow. A draw of 0.5 gives 0.9.
  magazine._reloadDuration = 0.8f + 0.2f * GRandGen.NextFloat();
  magazine._reloadMagazine = 0;
  magazine._reloadMagazineTotal = 0;
}

WeaponsState::WeaponsState() {
  const Time now(Glob().time);
  // A young clock puts this below zero: at 5000 ms the last shot counts as fired at -115000 ms.
  // The subtraction is done in 64 bits and then clamped to what a Time can hold.
  _lastShotTime = Time::Clamped(int64_t(now.Ms()) - NoShotMs);
  _lastFireLineTime = now;
}

WeaponsState::~WeaponsState() {
  // The weapons go first, the links and emitters with the members, the
  // arrays next and the two sound links last, as the members are declared
  // in the opposite order.
  ReleaseAllWeapons();
  _lastShot = nullptr;
  _laserTarget = nullptr;
  _fire._gunner = nullptr;
  _fire._fireTarget = nullptr;
  _weaponSounds.Clear();
  _extraSounds.Clear();
  _magazines.Clear();
  _magazineSlots.Clear();
  _reloadMagazineSound.Unlink();
  _reloadSound.Unlink();
}

void WeaponsState::Init(const EntityAIType *type, EntityAIFull *entity, bool full) {
  if (!type) return;
  // Without full, the weapons, magazines and slots stay as they are and only the emitters are
  // loaded.
  if (full) InitContents(type, entity);
  // The effect emitters come from classes of the type's own class; one the
  // class lacks gives an emitter of the defaults.
  if (const ParamEntryPtr &cls = type->GetParamEntry(); cls && cls->IsClass()) {
    _mGunClouds.Load(cls->FindEntry("MGunClouds"));
    _gunClouds.Load(cls->FindEntry("GunClouds"));
    _gunFire.Load(cls->FindEntry("GunFire"));
  }
}

void WeaponsState::InitContents(const EntityAIType *type, EntityAIFull *entity) {
  InitWeapons(type->GetWeapons(), type->GetMagazines(), entity, true);
}

void WeaponsState::InitWeapons(const RefArray<WeaponType> &weapons, const RefArray<MagazineType> &magazines,
                               EntityAIFull *entity, bool full) {
  if (!full) return;
  Clear();
  // The magazines have to be in the list before the first weapon is added, because AddWeapon with
  // reload searches that list. In the opposite order every slot would start empty.
  for (const Ref<MagazineType> &magazineType : magazines) {
    if (!magazineType) continue;
    Ref<Magazine> magazine = new Magazine(magazineType);
    magazine->SetAmmo(magazineType->GetMaxAmmo());
    SetMagazineAtRest(*magazine);
    _magazines.Add(magazine);
  }
  for (const Ref<WeaponType> &weapon : weapons) AddWeapon(entity, weapon, true, true);
  // This comes after the last weapon, when the slots of all muzzles exist.
  if (entity) entity->AutoReload(*this, true);
}

bool WeaponsState::IsMuzzleFlashCurrent() const {
  // The frame number 0 means that no flash was raised, so the test for a positive value keeps a
  // new state from showing a flash in frame 0.
  if (GWorld && _mGunFireUntilFrame >= GWorld->GetFrameNumber() && _mGunFireUntilFrame > 0) return true;
  // The flash time starts at the earliest time there is, so the difference could overflow 32 bits.
  // A flash raised at 1000 ms is current up to 1049 ms and over at 1050; a flash time ahead of the
  // clock gives a negative age and does not count.
  const int64_t age = int64_t(Time(Glob().time).Ms()) - int64_t(_mGunFireTime.Ms());
  return age >= 0 && age < MuzzleFlashMs;
}

void WeaponsState::ReleaseWeaponAt(int index) {
  // The model is let go before the entry is deleted, since the entry may hold the last reference
  // to the weapon type. Slots are not touched here; the callers remove or rebuild them. The index
  // is not checked.
  if (WeaponType *weapon = _weapons[index]) weapon->ShapeRelease();
  _weapons.Delete(index);
}

void WeaponsState::ReleaseAllWeapons() {
  // Going from the back keeps the remaining indices valid while entries are deleted.
  for (int i = _weapons.Size() - 1; i >= 0; --i) ReleaseWeaponAt(i);
}

void WeaponsState::Clear() {
  _magazineSlots.Clear();
  _magazines.Clear();
  ReleaseAllWeapons();
  // With no slots left, an old index would name nothing. The fire state, the emitters and the
  // sounds are left alone.
  _currentWeapon = -1;
}

int WeaponsState::AddWeapon(EntityAIFull *entity, WeaponType *weapon, bool reload, bool notify) {
  if (!weapon) return -1;
  // The refusal applies to a living entity only. With a null or dead one the same type can be held
  // twice, a case that RemoveWeaponAt handles.
  if (entity && !entity->IsDead()) {
    for (const Ref<WeaponType> &held : _weapons) {
      if (held.GetRef() != weapon) continue;
      const EntityType *type = entity->GetEntityType();
      LogReportLine(WeaponsStateSource::DuplicateWeapon, weapon->GetName().Data(),
                    type ? type->GetName().Data() : "");
      return -1;
    }
  }
  // A carried weapon keeps its model in use.
  weapon->ShapeAddRef();
  const int index = _weapons.Add(Ref<WeaponType>(weapon));
  for (const Ref<MuzzleType> &muzzle : weapon->GetMuzzles()) {
    if (!muzzle) continue;
    Magazine *magazine = nullptr;
    if (reload) {
      // The search runs once per muzzle, so all modes of the muzzle share one magazine instance
      // and its rounds. A muzzle with three modes gives three slots that point to the same
      // magazine.
      const int found = FindMagazineForMuzzle(muzzle, nullptr);
      if (found >= 0) magazine = _magazines[found];
    }
    for (const Ref<WeaponModeType> &mode : muzzle->_modes) {
      MagazineSlot slot;
      slot._weapon = weapon;
      slot._muzzle = muzzle;
      slot._mode = mode;
      slot._magazine = magazine;
      _magazineSlots.Add(std::move(slot));
    }
  }
  if (notify && entity) entity->OnWeaponsChanged();
  return index;
}

int WeaponsState::AddMagazine(EntityAIFull *entity, Magazine *magazine, bool autoReload) {
  if (!magazine) return -1;
  // The list takes its own reference and does not look for duplicates; the same instance added
  // twice gets two entries.
  const int index = _magazines.Add(Ref<Magazine>(magazine));
  if (autoReload && entity) {
    for (int i = 0; i < _magazineSlots.Size(); ++i) {
      const MagazineSlot &slot = _magazineSlots[i];
      if (!slot._muzzle) continue;
      // A slot that still has rounds keeps its magazine; one without a magazine, or with an empty
      // one, can take the new one.
      if (slot._magazine && slot._magazine->GetAmmo() > 0) continue;
      if (!slot._muzzle->CanUse(magazine->GetType())) continue;
      entity->AutoReloadSlot(*this, i, true, false);
      // One request is enough: the magazine is offered to the first fitting slot and to no later
      // one.
      break;
    }
  }
  return index;
}

void WeaponsState::RemoveWeapon(EntityAIFull *entity, const WeaponType *weapon, bool notify) {
  for (int i = 0; i < _weapons.Size(); ++i)
    if (_weapons[i].GetRef() == weapon) {
      // The deletion moves the later entries down, so the loop must not go on after it.
      RemoveWeaponAt(entity, i, notify);
      return;
    }
}

namespace {
// The slots AddWeapon makes for one entry of the weapon: one per mode of
// each muzzle.
int WeaponsStateSlotCount(const WeaponType *weapon) {
  int count = 0;
  if (!weapon) return count;
  // Null muzzles are skipped as in AddWeapon. The two have to count alike, or RemoveWeaponAt would
  // delete too many or too few slots for a type held twice.
  for (const Ref<MuzzleType> &muzzle : weapon->GetMuzzles())
    if (muzzle) count += muzzle->_modes.Size();
  return count;
}

bool WeaponsStateSameName(const RString &name, const char *other) {
  // The comparison ignores case, and a null name counts as an empty one, since stricmp must not be
  // given a null pointer.
  return stricmp(name.Data() ? name.Data() : "", other ? other : "") == 0;
}
} // namespace

void WeaponsState::RemoveWeaponAt(EntityAIFull *entity, int index, bool notify) {
  // Held until its slots are gone.
  Ref<WeaponType> weapon = _weapons[index];
  ReleaseWeaponAt(index);
  bool heldAgain = false;
  // The entry is already gone from the list, so a match here is another entry of the same type.
  for (const Ref<WeaponType> &held : _weapons)
    if (held.GetRef() == weapon.GetRef()) heldAgain = true;
  if (!heldAgain) {
    for (int i = _magazineSlots.Size() - 1; i >= 0; --i)
      if (_magazineSlots[i]._weapon.GetRef() == weapon.GetRef()) _magazineSlots.Delete(i);
  } else {
    // A type held twice (a state without a live entity may hold it so)
    // keeps the slots of its later entries. The entry removed is the first
    // of its type, whose slots are the first ones of the type, as slots
    // follow the order of the weapons.
    int left = WeaponsStateSlotCount(weapon);
    // For a type A with two slots held twice around a weapon B, the slots are A A B A A. The loop
    // deletes index 0 twice and leaves B A A. After a deletion the index stays, because the next
    // slot has moved into its place.
    for (int i = 0; i < _magazineSlots.Size() && left > 0;) {
      if (_magazineSlots[i]._weapon.GetRef() != weapon.GetRef()) {
        ++i;
        continue;
      }
      _magazineSlots.Delete(i);
      --left;
    }
  }
  if (!notify) return;
  if (entity) entity->OnWeaponsRemoved();
  const int first = _weapons.Size() > 0 ? FirstWeapon(entity) : -1;
  // The new first slot often has the same number as the old selection. Without force, SelectWeapon
  // would then return early and the entity would not learn whether the new weapon is a hand gun.
  SelectWeapon(entity, first, true);
}

bool HasConfigClass(const ParamEntryPtr &cls) { return cls && !cls->IsError() && cls->IsClass(); }

int WeaponsState::AddWeaponByName(EntityAIFull *entity, const char *name, bool reload, bool notify) {
  Ref<WeaponType> weapon = WeaponTypes().New(name);
  // A name without a class (a typing error of a script) adds no weapon.
  if (!weapon || !HasConfigClass(weapon->GetParClass())) return -1;
  return AddWeapon(entity, weapon, reload, notify);
}

void WeaponsState::RemoveWeaponByName(EntityAIFull *entity, const char *name, bool notify) {
  for (int i = 0; i < _weapons.Size(); ++i)
    if (_weapons[i] && WeaponsStateSameName(_weapons[i]->GetName(), name)) {
      RemoveWeaponAt(entity, i, notify);
      return;
    }
}

int WeaponsState::AddMagazineByName(EntityAIFull *entity, const char *name) {
  Ref<MagazineType> type = MagazineTypes().New(name);
  // A name without a class would make a magazine that nothing can fire.
  if (!type || !HasConfigClass(type->GetParClass())) return -1;
  Ref<Magazine> magazine = new Magazine(type);
  magazine->SetAmmo(type->GetMaxAmmo());
  // Carried only: no slot loads it, even an empty one that could.
  const int index = AddMagazine(entity, magazine, false);
  if (index >= 0) SetMagazineAtRest(*magazine);
  return index;
}

void WeaponsState::RemoveMagazineByName(const char *name) { RemoveMagazinesOfName(name, false); }

void WeaponsState::RemoveMagazinesByName(const char *name) { RemoveMagazinesOfName(name, true); }

void WeaponsState::RemoveMagazinesOfName(const char *name, bool all) {
  for (int i = 0; i < _magazines.Size();) {
    const Magazine *magazine = _magazines[i];
    // Null entries and magazines without a type match no name and stay. The index moves on only
    // here, since a deletion brings the next entry to the same place.
    if (!magazine || !magazine->GetType() || !WeaponsStateSameName(magazine->GetType()->GetName(), name)) {
      ++i;
      continue;
    }
    // Held until the slots let it go.
    Ref<Magazine> keep = _magazines[i];
    _magazines.Delete(i);
    for (MagazineSlot &slot : _magazineSlots)
      if (slot._magazine.GetRef() == magazine) slot._magazine = nullptr;
    if (!all) return;
  }
}

void WeaponsState::RemoveAllWeapons(EntityAIFull *entity, bool all) {
  if (all) {
    ReleaseAllWeapons();
  } else {
    // Without all, the weapons with an item bit stay in the list; null entries go in both cases.
    for (int i = _weapons.Size() - 1; i >= 0; --i)
      if (!_weapons[i] || (_weapons[i]->GetWeaponType() & WeaponKindItems) == 0) ReleaseWeaponAt(i);
  }
  // Every slot goes, also those of the items that were kept, so these are carried from here on
  // without a slot.
  _magazineSlots.Clear();
  if (entity) entity->OnWeaponsRemoved();
  SelectWeapon(entity, -1, true);
  _fire._fireTarget = nullptr;
  _fire._weapon = -1;
  _forceFireWeapon = -1;
}

void WeaponsState::RemoveAllForLoad(EntityAIFull *entity) {
  // RemoveAllWeapons resets these three fields, but a full archive has just filled them when
  // Serialize calls this. They are copied first and put back at the end. Another field that is
  // read before this call and reset by the removal would need the same treatment.
  const int32_t fireWeapon = _fire._weapon, forceFire = _forceFireWeapon;
  LLink<Target> fireTarget = _fire._fireTarget;
  RemoveAllWeapons(entity, true);
  RemoveAllMagazines(entity);
  _fire._weapon = fireWeapon;
  _fire._fireTarget = fireTarget;
  _forceFireWeapon = forceFire;
}

void WeaponsState::RemoveItemWeapons() {
  for (int i = _weapons.Size() - 1; i >= 0; --i)
    if (!_weapons[i] || (_weapons[i]->GetWeaponType() & WeaponKindItems) != 0) ReleaseWeaponAt(i);
  // The slots of the items go with them, so no slot names a weapon that is
  // no longer carried; the selection stays on its slot, or on none when
  // that slot went.
  for (int i = _magazineSlots.Size() - 1; i >= 0; --i) {
    const WeaponType *weapon = _magazineSlots[i]._weapon.GetRef();
    if (!weapon || (weapon->GetWeaponType() & WeaponKindItems) == 0) continue;
    _magazineSlots.Delete(i);
    // The selection follows its slot when lower ones go. With slot 5 selected and item slots at 2
    // and 3, deleting 3 makes it 4 and deleting 2 makes it 3. The entity is not told of a
    // deselection made here.
    if (_currentWeapon == i) _currentWeapon = -1;
    else if (_currentWeapon > i) --_currentWeapon;
  }
}

void WeaponsState::RemoveMagazine(EntityAIFull *, const Magazine *magazine) {
  // Null and a magazine that is not in the list both give -1, so nothing is changed for them.
  const int index = FindMagazineIndex(magazine);
  if (index < 0) return;
  // The list may hold the last reference apart from the slots, so this one keeps the object alive
  // while the slots are compared with its address.
  Ref<Magazine> keep = _magazines[index];
  _magazines.Delete(index);
  for (MagazineSlot &slot : _magazineSlots)
    if (slot._magazine.GetRef() == magazine) slot._magazine = nullptr;
}

void WeaponsState::RemoveAllMagazines(EntityAIFull *) {
  _magazines.Clear();
  for (MagazineSlot &slot : _magazineSlots) slot._magazine = nullptr;
}

int WeaponsState::FindFullestMagazine(const MagazineType *type, int minAmmo) const {
  int best = -1, bestAmmo = minAmmo;
  for (int i = 0; i < _magazines.Size(); ++i) {
    const Magazine *magazine = _magazines[i];
    if (!magazine || magazine->GetType() != type) continue;
    // The strict comparison excludes magazines with just minAmmo rounds and lets the first of
    // equals win. Rounds of 0, 12, 30 and 30 with a minimum of 0 give index 2; with a minimum of
    // 30 they give -1.
    if (magazine->GetAmmo() > bestAmmo) {
      bestAmmo = magazine->GetAmmo();
      best = i;
    }
  }
  return best;
}

int WeaponsState::FindMagazineForMuzzle(const MuzzleType *muzzle, const MagazineType *preferred) const {
  if (preferred) {
    // The preferred type is taken as given: it is not checked against what the muzzle accepts, and
    // it is searched even without a muzzle.
    const int found = FindFullestMagazine(preferred, 0);
    if (found >= 0) return found;
  }
  if (!muzzle) return -1;
  // The order of the muzzle's types ranks above the number of rounds: a magazine with one round of
  // an earlier type is chosen before a full one of a later type.
  for (const Ref<MagazineType> &type : muzzle->_magazines) {
    if (!type || type.GetRef() == preferred) continue;
    const int found = FindFullestMagazine(type, 0);
    if (found >= 0) return found;
  }
  return -1;
}

bool WeaponsState::IsOutOfAmmo(int index) const {
  if (CheckWeaponIndex(index) < 0) return true;
  const Magazine *magazine = _magazineSlots[index]._magazine;
  // A slot without a magazine counts as out of ammunition even when a fitting spare is carried;
  // spares are considered only for a slot that holds an empty magazine.
  if (!magazine) return true;
  if (magazine->GetAmmo() > 0) return false;
  const MagazineType *type = magazine->GetType();
  if (!type) return true;
  // A magazine type without ammunition has nothing to run out of, so its count of 0 does not make
  // the slot unusable.
  if (!type->GetAmmo()) return false;
  return FindFullestMagazine(type, 0) < 0;
}

int WeaponsState::BestPrimaryLevel() const {
  // The first pass counts only slots with rounds loaded, the second also those with a spare or
  // shown while empty. If an empty weapon of level 2 has a spare and a loaded one has level 1, the
  // result is 1; with neither loaded, it is 2.
  for (int pass = 0; pass < 2; ++pass) {
    int best = 0;
    for (int i = 0; i < _magazineSlots.Size(); ++i) {
      const MagazineSlot &slot = _magazineSlots[i];
      if (!slot._muzzle || !slot.ShowToPlayer()) continue;
      if (IsOutOfAmmo(i) && !slot._muzzle->_showEmpty) continue;
      if (pass == 0 && !(slot._magazine && slot._magazine->GetAmmo() > 0)) continue;
      best = std::max(best, slot._muzzle->_primary);
    }
    if (best > 0) return best;
  }
  return 0;
}

bool WeaponsState::IsUsableSlot(int index, int bestLevel) const {
  const MagazineSlot &slot = _magazineSlots[index];
  // The level is a lower bound, so slots above it are usable too. The index has to name an
  // existing slot.
  if (!slot._muzzle || slot._muzzle->_primary < bestLevel || !slot.ShowToPlayer()) return false;
  return slot._muzzle->_showEmpty || !IsOutOfAmmo(index);
}

namespace {
// The weapon kind bit a selection prefers, and the other one.
int PreferredWeaponKind(const EntityAIFull *entity) {
  // Without an entity the primary weapon is preferred.
  return entity && entity->IsHandGunSelected() ? WeaponKindHandGun : WeaponKindPrimary;
}
int SlotWeaponKind(const MagazineSlot &slot) { return slot._weapon ? slot._weapon->GetWeaponType() : 0; }
} // namespace

int WeaponsState::FirstWeapon(const EntityAIFull *entity) const {
  const int preferred = PreferredWeaponKind(entity);
  // The exclusive or swaps the two bits: from 1 it makes 2, and from 2 it makes 1.
  const int other = preferred ^ (WeaponKindPrimary | WeaponKindHandGun);
  const int best = BestPrimaryLevel();
  for (int i = 0; i < _magazineSlots.Size(); ++i)
    if (IsUsableSlot(i, best) && (SlotWeaponKind(_magazineSlots[i]) & preferred)) return i;
  // This pass finds slots of neither kind, such as a secondary weapon. A slot of the other kind is
  // not offered: with the primary kind preferred and only hand gun slots present, the result is
  // -1.
  for (int i = 0; i < _magazineSlots.Size(); ++i)
    if (IsUsableSlot(i, best) && !(SlotWeaponKind(_magazineSlots[i]) & other)) return i;
  return -1;
}

int WeaponsState::NextWeapon(const EntityAIFull *entity, int slot) const {
  const int n = _magazineSlots.Size();
  const int best = BestPrimaryLevel();
  // A slot below the best level is no starting point for stepping; the choice begins again at the
  // first weapon.
  if (slot >= 0 && slot < n && _magazineSlots[slot]._muzzle && _magazineSlots[slot]._muzzle->_primary < best)
    return FirstWeapon(entity);
  // The remainder by n below needs at least one slot.
  if (n == 0) return -1;
  const int other = PreferredWeaponKind(entity) ^ (WeaponKindPrimary | WeaponKindHandGun);
  // The last step returns to the starting slot, so a single usable slot is its own successor. From
  // -1 the first step reaches slot 0.
  for (int step = 1; step <= n; ++step) {
    const int i = ((slot + step) % n + n) % n;
    if (IsUsableSlot(i, best) && !(SlotWeaponKind(_magazineSlots[i]) & other)) return i;
  }
  return -1;
}

int WeaponsState::PrevWeapon(const EntityAIFull *entity, int slot) const {
  const int n = _magazineSlots.Size();
  const int best = BestPrimaryLevel();
  if (slot >= 0 && slot < n && _magazineSlots[slot]._muzzle && _magazineSlots[slot]._muzzle->_primary < best)
    return FirstWeapon(entity);
  if (n == 0) return -1;
  const int other = PreferredWeaponKind(entity) ^ (WeaponKindPrimary | WeaponKindHandGun);
  // With nothing selected, the search should begin at the last slot. Of four slots, starting from
  // 0 gives 3 first, while starting from -1 would give 2 and pass over the last one.
  const int from = slot < 0 ? 0 : slot;
  for (int step = 1; step <= n; ++step) {
    // The remainder of a negative number is negative or zero in C++, so n is added before the
    // second remainder.
    const int i = ((from - step) % n + n) % n;
    if (IsUsableSlot(i, best) && !(SlotWeaponKind(_magazineSlots[i]) & other)) return i;
  }
  return -1;
}

void WeaponsState::AttachMagazine(const MuzzleType *muzzle, Magazine *magazine) {
  // All modes of the muzzle change together, since they share one magazine. The magazine should be
  // in the magazine list as well: Serialize writes a slot as an index into that list, and one that
  // is not found there is saved as -1 and loads as an empty slot.
  for (MagazineSlot &slot : _magazineSlots) {
    if (slot._muzzle.GetRef() != muzzle) continue;
    slot._magazine = magazine;
    slot._attachValue = 0;
  }
}

void WeaponsState::RebuildSlots() {
  _magazineSlots.Clear();
  // The weapons are added again before the old entries let their models
  // go, so that no model is unloaded in between.
  RefArray<WeaponType> weapons = _weapons;
  _weapons.Clear();
  // The null entity avoids the duplicate check, so a type held twice keeps both entries, and
  // reload stays off, so the slots come out empty. Null entries are dropped. Each model gains one
  // use here and loses one below, which leaves its count as it was.
  for (const Ref<WeaponType> &weapon : weapons) AddWeapon(nullptr, weapon);
  for (const Ref<WeaponType> &weapon : weapons)
    if (weapon) weapon->ShapeRelease();
}

int WeaponsState::FindMagazineIndex(const Magazine *magazine) const {
  if (!magazine) return -1;
  // The search is by identity: another magazine of the same type with the same rounds does not
  // match.
  for (int i = 0; i < _magazines.Size(); ++i)
    if (_magazines[i].GetRef() == magazine) return i;
  return -1;
}

void WeaponsState::SelectWeapon(EntityAIFull *entity, int index, bool force) {
  // Only indices that are too high are refused. Negative ones go on and deselect.
  if (index >= _magazineSlots.Size()) {
    FailedCheck(WeaponsStateSource::File, WeaponsStateSource::SelectWeaponLine,
                WeaponsStateSource::WrongWeaponSelection);
    return;
  }
  if (!force && index == _currentWeapon) return;
  // An unfinished burst does not carry over to the next selection.
  if (CheckWeaponIndex(_currentWeapon) >= 0) {
    if (Magazine *magazine = _magazineSlots[_currentWeapon]._magazine.GetRef()) magazine->_burstLeft = 0;
  }
  _currentWeapon = index < 0 ? -1 : index;
  if (!entity || index < 0) return;
  const WeaponType *weapon = _magazineSlots[index]._weapon.GetRef();
  if (!weapon) return;
  const int kind = weapon->GetWeaponType();
  // A weapon with both bits counts as primary: kind 3 reports no hand gun, kind 2 reports one.
  // Other kinds, such as a secondary weapon, leave the entity's choice as it is.
  if (kind & (WeaponKindPrimary | WeaponKindHandGun)) entity->SelectHandGun((kind & WeaponKindPrimary) == 0);
}

const AmmoType *WeaponsState::GetAmmoType(int index) const {
  if (CheckWeaponIndex(index) < 0) return nullptr;
  const Magazine *magazine = _magazineSlots[index]._magazine.GetRef();
  if (!magazine || !magazine->GetType()) return nullptr;
  return magazine->GetType()->GetAmmo();
}

const WeaponModeType *WeaponsState::GetWeaponMode(int index) const {
  if (CheckWeaponIndex(index) < 0) return nullptr;
  return _magazineSlots[index]._mode.GetRef();
}

LSError WeaponsState::Serialize(EntityAIFull *entity, ParamArchive &ar) {
  const bool full = WeaponsStateFullArchive(ar);
  if (full) {
    PAR_CHECK_AS(ar.SerializeRef("fireGunner", _fire._gunner, 1), WSSave::FireGunner);
    PAR_CHECK_AS(ar.Serialize("fireMode", _fire._weapon, 1, int32_t(-1)), WSSave::FireMode);
    PAR_CHECK_AS(ar.Serialize("firePrepareOnly", _fire._firePrepareOnly, 1, true), WSSave::FirePrepareOnly);
    PAR_CHECK_AS(ar.Serialize("fireCommanded", _fire._fireCommanded, 1, false), WSSave::FireCommanded);
    PAR_CHECK_AS(ar.SerializeRef("fireTarget", _fire._fireTarget, 1), WSSave::FireTarget);
    // The table call works on a plain integer, so the enum is copied out and converted back, in
    // saving as well as in loading.
    int32_t initState = _fire._initState;
    PAR_CHECK_AS(SerializeEnumInTable(ar, "fireInitState", initState, 1, TargetStateNames(), TargetAlive),
                 WSSave::FireInitState);
    _fire._initState = TargetStateValue(initState);
    PAR_CHECK_AS(ar.Serialize("forceFireWeapon", _forceFireWeapon, 1, int32_t(-1)), WSSave::ForceFireWeapon);
    PAR_CHECK_AS(ar.SerializeObject("gunFire", _gunFire, 1), WSSave::GunFire);
    PAR_CHECK_AS(ar.SerializeObject("gunClouds", _gunClouds, 1), WSSave::GunClouds);
    PAR_CHECK_AS(ar.SerializeObject("mGunFire", _mGunFire, 1), WSSave::MGunFire);
    PAR_CHECK_AS(ar.SerializeObject("mGunClouds", _mGunClouds, 1), WSSave::MGunClouds);
    PAR_CHECK_AS(ar.Serialize("mGunFireUntilFrame", _mGunFireUntilFrame, 1, int32_t(0)), WSSave::MGunFireUntilFrame);
    PAR_CHECK_AS(ar.SerializeTime("mGunFireTime", _mGunFireTime, 1, Time(Time::EarliestMs)), WSSave::MGunFireTime);
    PAR_CHECK_AS(ar.Serialize("mGunFirePhase", _mGunFirePhase, 1, int32_t(0)), WSSave::MGunFirePhase);
    PAR_CHECK_AS(ar.SerializeTime("lastShotTime", _lastShotTime, 1, Time(0)), WSSave::LastShotTime);
    PAR_CHECK_AS(ar.SerializeRef("lastShot", _lastShot, 1), WSSave::LastShot);
  }
  // For versions up to 6 nothing is read or written beyond this point, and the weapons already
  // held stay.
  if (ar.GetArVersion() <= 6) return LSOK;

  const bool firstPass = ar.IsLoading() && ar.GetPass() == 1;
  const bool secondPass = ar.IsLoading() && ar.GetPass() == 2;
  // The old contents must go after the fire fields are read and before the weapons are, and only
  // once: in the second pass this would throw away what the first one loaded.
  if (firstPass) RemoveAllForLoad(entity);

  // The weapons by their type names; an empty name stands for none, which
  // a load leaves out.
  AutoArray<RString> weaponNames;
  if (ar.IsSaving())
    for (const Ref<WeaponType> &weapon : _weapons) weaponNames.Add(weapon ? weapon->GetName() : RString());
  PAR_CHECK_AS(ar.SerializeArray("Weapons", weaponNames, 1), WSSave::Weapons);
  if (firstPass) {
    ReleaseAllWeapons();
    // The types go straight into the list without AddWeapon, since the second pass makes the slots
    // from it.
    for (const RString &name : weaponNames) {
      if (name.IsEmpty()) continue;
      // Each loaded weapon keeps its model in use, as an added one does.
      Ref<WeaponType> weapon = WeaponTypes().New(name.Data());
      if (!weapon) continue;
      weapon->ShapeAddRef();
      _weapons.Add(weapon);
    }
  }
  PAR_CHECK_AS(ar.Serialize("Magazines", _magazines, 1), WSSave::Magazines);

  if (ar.IsSaving()) {
    AutoArray<int32_t> slots;
    // A slot is saved as the position of its magazine. Two modes that share magazine 2, followed
    // by an empty slot, are written as 2, 2, -1.
    for (const MagazineSlot &slot : _magazineSlots) slots.Add(FindMagazineIndex(slot._magazine));
    PAR_CHECK_AS(ar.SerializeArray("magazineSlots", slots, 1), WSSave::MagazineSlots);
    if (full) PAR_CHECK_AS(ar.Serialize("currentWeapon", _currentWeapon, 1, int32_t(-1)), WSSave::CurrentWeapon);
    return LSOK;
  }
  if (!secondPass) return LSOK;

  // The saved indices are matched to slots by position, so the slots have to be built from the
  // loaded weapons, in their order, before the indices are applied.
  RebuildSlots();
  AutoArray<int32_t> slots;
  // Plain values are read in the first pass only; the slots are read here
  // as there.
  ar.SetPass(1);
  LSError result = ar.SerializeArray("magazineSlots", slots, 1);
  // The pass is set back before the result is examined, so that an early return does not leave the
  // archive in the first pass.
  ar.SetPass(2);
  if (result != LSOK) {
    ReportFailedStatement(WSSave::MagazineSlots);
    return result;
  }
  // Entries beyond the rebuilt slots and indices outside the magazines are
  // ignored.
  const int count = std::min(slots.Size(), _magazineSlots.Size());
  for (int i = 0; i < count; ++i) {
    const int index = slots[i];
    if (index < 0 || index >= _magazines.Size()) continue;
    Magazine *magazine = _magazines[index];
    MagazineSlot &slot = _magazineSlots[i];
    if (!magazine || !slot._muzzle) continue;
    // Position alone does not prove a fit: if the weapon's muzzles or modes differ from those at
    // the time of saving, an index can land on another muzzle. Such a slot stays empty and the
    // load goes on.
    if (!slot._muzzle->CanUse(magazine->GetType())) {
      LogReportLine(WeaponsStateSource::CannotUseMagazine,
                    magazine->GetType() ? magazine->GetType()->GetName().Data() : "",
                    slot._muzzle->_parClass ? slot._muzzle->_parClass->GetName().Data() : "");
      continue;
    }
    slot._magazine = magazine;
    slot._attachValue = 0;
  }
  if (full) {
    int32_t current = -1;
    ar.SetPass(1);
    result = ar.Serialize("currentWeapon", current, 1, int32_t(-1));
    ar.SetPass(2);
    if (result != LSOK) {
      ReportFailedStatement(WSSave::CurrentWeapon);
      return result;
    }
    // Starting from no selection also keeps SelectWeapon from clearing a burst, as it does for the
    // slot it leaves.
    _currentWeapon = -1;
    // A saved index beyond the rebuilt slots is reported by the selection
    // and leaves the state unselected.
    SelectWeapon(entity, current, true);
  }
  // An archive without the selection, or with a negative or too high one, ends up on slot 0 if
  // there is a slot. A state saved with nothing selected therefore loads with the first slot
  // selected.
  if (_magazineSlots.Size() > 0 && _currentWeapon < 0) SelectWeapon(entity, 0, true);
  return LSOK;
}

float GetMaxWeaponRange(const RefArray<WeaponType> &weapons) {
  // The start at 0 means that an empty list, or one of null entries only, gives 0.
  float range = 0;
  for (const Ref<WeaponType> &weapon : weapons)
    if (weapon && weapon->GetMaxRange() > range) range = weapon->GetMaxRange();
  return range;
}
