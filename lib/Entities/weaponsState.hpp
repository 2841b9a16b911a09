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
class NetworkMessageUpdateEntityAIWeapons;

// The fields of the slot masks: a weapon's or magazine's "type" says what
// it needs, an entity type's "weaponSlots" what the entity has. Each field
// counts in units of its lowest bit.
// The kind bits of a weapon's "type" that decide the hand weapon.
constexpr int WeaponKindPrimary = 1;
constexpr int WeaponKindHandGun = 2;
constexpr int WeaponKindSecondary = 4;
// Handgun magazine slots and magazine slots.
constexpr int WeaponKindHandGunMagazines = 0xF0;
constexpr int WeaponKindMagazines = 0xF00;
// Items of the right hand (binoculars and the like).
constexpr int WeaponKindRightHand = 0x3000;
// The kind bits of items (kept by a removal of the weapons that is not
// all).
constexpr int WeaponKindItems = 0x1E0000;

namespace WeaponsStateSource {
// Source position of the bad-selection report.
constexpr const char *File = "Lib/weapons";
constexpr int SelectWeaponLine = 0;
constexpr const char *WrongWeaponSelection = "Wrong weapon selection";
// Printed when a saved slot names a magazine its muzzle cannot take.
constexpr const char *CannotUseMagazine = "Cannot use magazine %s in muzzle %s";
constexpr const char *DuplicateWeapon = "Duplicate weapon %s detected for %s";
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

  bool IsPlaying() const { return _wave && !_wave->IsStopped(); }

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
  // The click of the empty weapon, while it plays.
  Ref<AbstractWave> _drySound;

  // ---- the fire sound and its burst re-triggers ----
  // The entity whose weapons state holds the holder (it lives no longer
  // than its owner).
  EntityAIFull *_owner = nullptr;
  // When the fire sound started or was last extended, in ms of the world
  // clock (the sound is extended by the time since then).
  Time _fireSoundTime;
  // The volume and frequency the fire sound was started with; the
  // listener's values are taken from them.
  float _fireVolume = 1, _fireFrequency = 1;
  // The sound a burst re-trigger plays, while it is held.
  Ref<AbstractWave> _burstSound;
  // The slot's weapon position in world space at its last shot.
  Vector3P _position{0, 0, 0};
  // Re-triggers still to come, none before the start time, the next one
  // not before the next-trigger time; they come the interval (s) apart.
  int32_t _burstCount = 0;
  Time _burstStart{0}, _burstNext{0};
  float _burstInterval = 0;
};

class WeaponsState {
private:
  // The magazines, weapons and automatic reload of a full Init.
  void InitContents(const EntityAIType *type, EntityAIFull *entity);

public:
  // The slot's usable for weapon choice.
  bool IsUsableSlot(int slot, int bestLevel) const;
  // Emission interval of the muzzle emitters (seconds).
  static constexpr float EmitterInterval = 0.05f;
  // A new state counts its last shot this long before it was made (ms).
  static constexpr int32_t NoShotMs = 120000;

  // Empty, with the clock's time for the shot and fire-line times.
  WeaponsState();
  ~WeaponsState();
  WeaponsState(const WeaponsState &) = delete;
  WeaponsState &operator=(const WeaponsState &) = delete;

  // The weapon and magazine lists of the type. With full, one full magazine
  // per listed magazine type (timers at rest, a reload coefficient of 0.8 +
  // 0.2 x a draw), then each weapon with its slots loaded from them, then,
  // with an entity, the immediate automatic reload of every muzzle.
  // The effect emitters are loaded in every case, from the classes
  // "MGunClouds", "GunClouds" and "GunFire" of the type's class.
  void Init(const EntityAIType *type, EntityAIFull *entity = nullptr, bool full = true);
  // Lets every weapon, magazine and slot go; no slot is selected.
  void Clear();
  // The contents of a full Init from weapon and magazine lists (a turret's
  // own): with full, the same magazines, weapons and automatic reload;
  // the effect emitters stay as they are.
  void InitWeapons(const RefArray<WeaponType> &weapons, const RefArray<MagazineType> &magazines,
                   EntityAIFull *entity, bool full = true);

  // ---- weapons, magazines and slots ----
  // Appends the weapon and one slot per muzzle and mode, in muzzle then
  // mode order, each muzzle's slots holding the magazine the muzzle would
  // choose when reload is set, none otherwise; answers the weapon's index.
  // A weapon already held by a live entity is reported and refused (-1);
  // without an entity there is no such check.
  int AddWeapon(EntityAIFull *entity, WeaponType *weapon, bool reload = false, bool notify = false);
  // Appends a magazine instance; answers its index (-1 for none). With
  // autoReload, the first slot whose muzzle takes it and holds no magazine
  // or an empty one gets the entity's automatic reload of that slot.
  int AddMagazine(EntityAIFull *entity, Magazine *magazine, bool autoReload = false);
  // The weapon with its slots; nothing when it is not held.
  void RemoveWeapon(EntityAIFull *entity, const WeaponType *weapon, bool notify = true);
  // Every weapon with all, else those whose "type" has none of the item
  // bits; then no slot, no selection and no fire weapon or target.
  void RemoveAllWeapons(EntityAIFull *entity, bool all);
  // Every weapon whose "type" has an item bit, and every null entry.
  void RemoveItemWeapons();

  // ---- weapons and magazines by their class names (without case) ----
  // AddWeapon with the bank's type of the name; -1, nothing added, for a
  // name without a class.
  int AddWeaponByName(EntityAIFull *entity, const char *name, bool reload, bool notify);
  // The first weapon of the name, as RemoveWeapon removes it; later ones of
  // that name stay. Nothing for a name no weapon has.
  void RemoveWeaponByName(EntityAIFull *entity, const char *name, bool notify);
  // A full magazine of the name's type, carried but loaded into no slot,
  // with its timers at rest and a reload coefficient of 0.8 + 0.2 x a
  // draw; its index, or -1 (nothing added) for a name without a class.
  int AddMagazineByName(EntityAIFull *entity, const char *name);
  // The first magazine of the type name, or every one; the slots that held
  // them stay, empty.
  void RemoveMagazineByName(const char *name);
  void RemoveMagazinesByName(const char *name);
  // The first occurrence, and every slot that holds it.
  void RemoveMagazine(EntityAIFull *entity, const Magazine *magazine);
  void RemoveAllMagazines(EntityAIFull *entity);
  // The carried magazine the muzzle would load: the fullest non-empty one
  // of the preferred type, else of the first accepted type with one (ties
  // to the lower index); -1 for none.
  int FindMagazineForMuzzle(const MuzzleType *muzzle, const MagazineType *preferred) const;
  // The fullest magazine of the type with more than minAmmo rounds; -1 for
  // none.
  int FindFullestMagazine(const MagazineType *type, int minAmmo) const;
  // The slot cannot fire: no magazine, or an empty one whose type has
  // ammunition and no other carried magazine of the type has rounds.
  bool IsOutOfAmmo(int slot) const;
  // The highest "primary" among shown slots that can fire (or show empty).
  int BestPrimaryLevel() const;
  // The first usable slot of the preferred kind, else one lacking the other
  // kind; -1 for none.
  int FirstWeapon(const EntityAIFull *entity) const;
  // The next and previous usable slot lacking the other kind, cyclically;
  // -1 for none.
  int NextWeapon(const EntityAIFull *entity, int slot) const;
  int PrevWeapon(const EntityAIFull *entity, int slot) const;
  // Every slot of the muzzle holds the magazine (none for null); the
  // slot's attach value is cleared.
  void AttachMagazine(const MuzzleType *muzzle, Magazine *magazine);
  // What a first loading pass does before the weapons and magazines are
  // read: every weapon and magazine goes, while the fire fields just read
  // stay as loaded.
  void RemoveAllForLoad(EntityAIFull *entity);
  // The slots rebuilt from the weapons, every one empty.
  void RebuildSlots();
  // Every carried weapon keeps its type's model in use (AddWeapon and a
  // load take it, every removal lets it go): the weapon at an index goes,
  // and all of them go.
  void ReleaseWeaponAt(int index);
  void ReleaseAllWeapons();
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

  // ---- network transfer (entityAINetwork.cpp) ----
  // The nested weapons message (167) of the entity; crew is the person
  // whose machine owns the weapons (null for none). Receiving a regular
  // update where crew is local merges the magazines by identity and leaves
  // the slots alone; an initial update (or one while the game is still
  // loading), no crew or a remote crew replace the magazines and apply the
  // slots. A received selection outside the slots is stored as none.
  int32_t TransferMsg(NetworkMessageContext &context, EntityAIFull *entity, Object *crew);
  // The state's error against a weapons message, by the rules of the
  // message's error table: 100 each for the weapon, the weapon names, the
  // magazine identities (else 0.1 x the rounds' differences) and the slots.
  float CalculateError(const NetworkMessageUpdateEntityAIWeapons &message) const;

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
  // The object a guided missile of the holder flies to while the player
  // steers it; null when none is guided.
  SoftLink<Object> _missileGuide;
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

  // The muzzle flash is current when it was raised for the current frame
  // or less than MuzzleFlashMs ago; its phase is the flash's animation
  // frame.
  static constexpr int32_t MuzzleFlashMs = 50;
  bool IsMuzzleFlashCurrent() const;
  int32_t GetMuzzleFlashPhase() const { return _mGunFirePhase; }

private:
  // Deletes the weapon at the index with its own slots.
  void RemoveWeaponAt(EntityAIFull *entity, int index, bool notify);
  // Deletes the magazines of the type name (the first only unless all),
  // emptying the slots that held them.
  void RemoveMagazinesOfName(const char *name, bool all);
};

// A new magazine of a weapons state: ready to fire, no magazine change
// running, and a reload coefficient drawn in [0.8, 1.0) from the global
// random generator.
void SetMagazineAtRest(Magazine &magazine);

// Whether a type record of the weapon or magazine bank stands for a
// configuration class: the banks make a record for any name, also one that
// names no class.
bool HasConfigClass(const ParamEntryPtr &cls);

// The farthest "maxRange" of any mode of any muzzle of the weapons; 0 for
// none.
float GetMaxWeaponRange(const RefArray<WeaponType> &weapons);
// The damage rate of the weapons over the distance band [near, far]: per
// muzzle whose typical magazine has ammunition, the best mode's highest hit
// probability in the band x weight x weight x hit x shots a minute (capped
// by the magazine's count). 0 when no weapon reaches beyond near.
float WeaponsThreat(const RefArray<WeaponType> &weapons, float near, float far, float weight);
