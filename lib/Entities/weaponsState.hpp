#pragma once
// The weapons of one weapon holder (an entity's own weapons or one turret):
// the weapon types, the magazine instances, the magazine slots that bind a
// magazine to a weapon, muzzle and fire mode, the selected slot, the
// gunner's fire state and the weapon effect emitters.
#include <cstdint>

#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Types/gameTime.hpp"
#include "Es/Types/links.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Entities/fireState.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Smokes/weaponSources.hpp"
#include "lib/World/soundSystem.hpp"

class EntityAI;
class EntityAIFull;
class EntityAIType;
class AmmoType;

// The kind bits of a weapon's "type" that decide the hand weapon.
constexpr int WeaponKindPrimary = 1;
constexpr int WeaponKindHandGun = 2;

namespace WeaponsStateSource {
// Source position of the bad-selection report.
constexpr const char *File = "Lib/weapons";
constexpr int SelectWeaponLine = 0;
constexpr const char *WrongWeaponSelection = "Wrong weapon selection";
// Printed when a saved slot names a magazine its muzzle cannot take.
constexpr const char *CannotUseMagazine = "Cannot use magazine %s in muzzle %s";
} // namespace WeaponsStateSource

// A sound a holder plays: counted while it plays, and linked into the
// sound's list of links so the sound knows who holds it.
class WeaponsStateSound {
public:
  AbstractWave *Get() const { return _wave.GetRef(); }
  void Set(AbstractWave *wave) {
    _link = wave;
    _wave = wave;
  }
  // Stops the sound and leaves its list.
  void Stop() {
    if (_wave) _wave->Stop();
    _wave = nullptr;
    _link.Unlink();
  }
  // Leaves the sound's list; the count goes with the holder.
  void Unlink() { _link.Unlink(); }

private:
  TLink<AbstractWave> _link;
  Ref<AbstractWave> _wave;
};

// The continuous and burst sounds of one slot.
struct WeaponSlotSounds {
  Ref<AbstractWave> _sound;
  // When the sound started, in whole seconds.
  int32_t _time = 0;
  Ref<AbstractWave> _soundBegin, _soundEnd;
};

class WeaponsState {
public:
  // Emission interval of the muzzle emitters (seconds).
  static constexpr float EmitterInterval = 0.05f;
  // A new state counts its last shot this long before it was made (ms).
  static constexpr int32_t NoShotMs = 120000;

  // Empty, with the clock's time for the shot and fire-line times.
  WeaponsState();
  ~WeaponsState();
  WeaponsState(const WeaponsState &) = delete;
  WeaponsState &operator=(const WeaponsState &) = delete;

  // The weapon and magazine lists of the type: each weapon with its slots,
  // each magazine type as a full magazine (none without a type).
  void Init(const EntityAIType *type);
  // Lets every weapon, magazine and slot go; no slot is selected.
  void Clear();

  // ---- weapons, magazines and slots ----
  // Appends the weapon and one empty slot per muzzle and mode, in muzzle
  // then mode order; answers the weapon's index (-1 for none).
  int AddWeapon(WeaponType *weapon);
  // Appends a magazine instance; answers its index (-1 for none).
  int AddMagazine(Magazine *magazine);
  // Every slot of the muzzle holds the magazine (none for null); the
  // slot's attach value is cleared.
  void AttachMagazine(const MuzzleType *muzzle, Magazine *magazine);
  // What a first loading pass does before the weapons and magazines are
  // read: nothing until the magazine handling removes them.
  void RemoveAllForLoad(EntityAIFull *entity) {}
  // The slots rebuilt from the weapons, every one empty.
  void RebuildSlots();
  int CountSlots() const { return _magazineSlots.Size(); }
  const MagazineSlot &GetSlot(int index) const { return _magazineSlots[index]; }
  MagazineSlot &GetSlot(int index) { return _magazineSlots[index]; }
  const RefArray<WeaponType> &GetWeapons() const { return _weapons; }
  const RefArray<Magazine> &GetMagazines() const { return _magazines; }
  int FindMagazineIndex(const Magazine *magazine) const;

  // ---- selection and lookups ----
  // Selects the slot; force re-applies the same slot. An index at or
  // beyond the slot count is reported and changes nothing; a negative one
  // deselects. The entity (may be null) is told whether a hand gun is now
  // held when the weapon is a primary weapon or a hand gun.
  void SelectWeapon(EntityAIFull *entity, int index, bool force = false);
  int GetCurrentWeapon() const { return _currentWeapon; }
  // The ammunition of the slot's magazine; null for a bad index, an empty
  // slot and a magazine without type.
  const AmmoType *GetAmmoType(int index) const;
  const WeaponModeType *GetWeaponMode(int index) const;
  // The index when it names a slot, else -1.
  int CheckWeaponIndex(int index) const { return index >= 0 && index < _magazineSlots.Size() ? index : -1; }

  // The holder's saved state inside the entity's archive.
  [[nodiscard]] LSError Serialize(EntityAIFull *entity, ParamArchive &ar);

  // ---- the members the weapon code reads and writes ----
  WeaponsStateSound _reloadSound;
  WeaponsStateSound _reloadMagazineSound;
  RefArray<WeaponType> _weapons;
  AutoArray<MagazineSlot> _magazineSlots;
  RefArray<Magazine> _magazines;
  AutoArray<WeaponSlotSounds> _weaponSounds;
  // Sounds of the holder no operation fills yet.
  RefArray<AbstractWave> _extraSounds;
  int32_t _currentWeapon = -1;
  int32_t _forceFireWeapon = -1;
  FireState _fire;
  SoftLink<Object> _laserTarget;
  bool _laserTargetOn = false;
  WeaponFireSource _gunFire{EmitterInterval};
  WeaponCloudsSource _gunClouds{EmitterInterval};
  WeaponLightSource _mGunFire;
  WeaponCloudsSource _mGunClouds{EmitterInterval};
  int32_t _mGunFireUntilFrame = 0;
  Time _mGunFireTime{Time::EarliestMs};
  int32_t _mGunFirePhase = 0;
  SoftLink<Object> _lastShot;
  Time _lastShotTime;
  // The last fire-line update of a soldier for suppression.
  Time _lastFireLineTime;
};

// The farthest "maxRange" of any mode of any muzzle of the weapons; 0 for
// none.
float GetMaxWeaponRange(const RefArray<WeaponType> &weapons);
