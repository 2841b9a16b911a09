#pragma once
// Pools of weapons and magazines that the gear displays edit a unit's
// weapons info against: the interface every pool implements, and the
// mission pool of the briefing, which owns weapon types and magazine
// instances, each held by a counted reference, in the order they were
// added. In a multiplayer game the mission pool forwards its requests to
// the network manager and changes only through the server's answers.
#include "Es/Containers/refArray.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Network/networkObject.hpp"

class AIBrain;
class ParamEntry;
class UnitWeaponsInfo;

// The pool's weapons and magazines, each a network object of its own: the
// server sends them as UpdateWeaponsPool and UpdateMagazinesPool.
// Sending writes the pool in its order; receiving replaces it. Names and
// magazines come from the server: a weapon name without a class of the
// configuration, and a magazine with an empty or unknown type, is left
// out with a report line, so that the pool holds no null entry. A message
// of another data class is reported and changes nothing (TMBadMessage).
class WeaponsPool : public NetworkSimpleObject, public RefArray<WeaponType> {
public:
  int32_t GetNMType(int32_t) const override { return NMTUpdateWeaponsPool; }
  int32_t TransferMsg(NetworkMessageContext &context) override;
};
class MagazinesPool : public NetworkSimpleObject, public RefArray<Magazine> {
public:
  int32_t GetNMType(int32_t) const override { return NMTUpdateMagazinesPool; }
  int32_t TransferMsg(NetworkMessageContext &context) override;
};
// Scratch lists of weapon types and magazines: the first 32 references live
// inside the array itself, more go to the heap.
using WeaponTypeArray = RefArray<WeaponType, MemAllocLocal<Ref<WeaponType>, 32>>;
using MagazineArray = RefArray<Magazine, MemAllocLocal<Ref<Magazine>, 32>>;

// One row of a pool's list by type: the type and how many items of it.
template <class Type> struct ItemTypeCount {
  Ref<Type> type;
  int count = 0;
};
// The rows of a list; the first 64 live inside the array itself.
template <class Type> using ItemTypeCountList = AutoArray<ItemTypeCount<Type>, MemAllocLocal<ItemTypeCount<Type>, 64>>;
using WeaponTypeCountList = ItemTypeCountList<WeaponType>;
using MagazineTypeCountList = ItemTypeCountList<MagazineType>;

// Slots of a unit's weapons info.
constexpr int GearWeaponSlots = 17;
constexpr int GearMagazineSlots = 20;
// The first handgun magazine slot; the slots before it hold magazines.
constexpr int GearHandGunMagazineBase = 12;
// The handgun magazine slots a unit can use, whatever larger count its
// "weaponSlots" gives.
constexpr int GearHandGunMagazineSlots = GearMagazineSlots - GearHandGunMagazineBase;

// The first magazine type of the weapon's first muzzle; null when it has
// no muzzle or the muzzle lists none.
MagazineType *PoolFirstMagazineType(const WeaponType *weapon);
// The magazine slots a magazine fills in the magazine range; a magazine
// without that field (or none) still takes the slot it is in. The array
// form adds them up.
int PoolMagazineRangeSize(const Magazine *magazine);
int PoolMagazineRangeSize(const MagazineArray &magazines);
// Takes the magazines out of the entry's first slots: those the other
// weapon (none: no weapon) accepts into kept, the rest into others, each in
// slot order.
void TakeOutMagazines(UnitWeaponsInfo &info, int slots, const WeaponType *other, MagazineArray &kept,
                      MagazineArray &others);

// The slots a magazine of the type fills: its magazine slot field, or
// without one its handgun magazine slot field; 0 for neither.
int MagazineSlotSize(const MagazineType *type);
// Whether the magazine type goes into the handgun magazine slots.
bool IsHandGunMagazineType(const MagazineType *type);

// What a gear display takes items from and gives them back to.
class IItemsPool : public RefCount {
public:
  ~IItemsPool() override = default;
  // Whether the pool belongs to an entity of the running world.
  virtual bool IsInWorld() const { return true; }
  // Whether the unit may give items to the pool, take from it, rearm from it.
  virtual bool CanDrop(const AIBrain *unit) const = 0;
  virtual bool CanTake(const AIBrain *unit) const = 0;
  virtual bool CanRearm(const AIBrain *unit) const = 0;
  // The hint of the give-back action, written into text and answered.
  virtual RString &GetActionHint(RString &text, const AIBrain *unit, bool magazine) const = 0;
  // Gives the unit's weapon or magazine to the pool.
  virtual void DropWeapon(UnitWeaponsInfo &info, WeaponType *weapon) = 0;
  virtual void DropMagazine(UnitWeaponsInfo &info, Magazine *magazine) = 0;
  // Gives the unit an item of the type from the pool, in whatever slot fits.
  virtual void TakeWeapon(UnitWeaponsInfo &info, WeaponType *weapon) = 0;
  virtual void TakeMagazine(UnitWeaponsInfo &info, MagazineType *type) = 0;
  // Places an item of the type from the pool into the slot.
  virtual void PutWeaponToSlot(UnitWeaponsInfo &info, int slot, WeaponType *weapon) = 0;
  virtual void PutMagazineToSlot(UnitWeaponsInfo &info, int slot, MagazineType *type) = 0;
  // Takes what the unit's weapons need.
  virtual void Rearm(UnitWeaponsInfo &info) = 0;
  // The first weapon whose "type" has a bit of include and none of
  // exclude; the first magazine whose type's "type" has a bit of include.
  virtual WeaponType *FindWeapon(int include, int exclude) const = 0;
  virtual Magazine *FindMagazine(int include) const = 0;
  // Counts the items that pass the same test by type into the list (not
  // emptied first): rows in the order their types first come.
  virtual void ListWeapons(WeaponTypeCountList &list, int include, int exclude) const = 0;
  virtual void ListMagazines(MagazineTypeCountList &list, int include, int exclude) const = 0;

protected:
  // Whether the real player's side lets the unit give or take: false for a
  // null unit, no player or a player without a brain. When the leader
  // decides for all, whether the player leads his group; else a leading
  // player for himself and units no player controls, any other player for
  // himself only.
  static bool PlayerPermits(const AIBrain *unit, bool leaderDecidesAll);
  // The finds and lists over the items of one array, in its order.
  static WeaponType *FindWeaponIn(const RefArray<WeaponType> &weapons, int include, int exclude);
  static Magazine *FindMagazineIn(const RefArray<Magazine> &magazines, int include);
  static void ListWeaponsIn(const RefArray<WeaponType> &weapons, WeaponTypeCountList &list, int include, int exclude);
  static void ListMagazinesIn(const RefArray<Magazine> &magazines, MagazineTypeCountList &list, int include,
                              int exclude);
  // The unit's weapons as the info holds them: slot 0 unless empty or the
  // same weapon as slot 1, then every non-empty slot 1-16.
  static void ListInfoWeapons(const UnitWeaponsInfo &info, RefArray<WeaponType> &weapons);
  // The unit's magazines, each once, walking over the slots each fills.
  static void ListInfoMagazines(const UnitWeaponsInfo &info, RefArray<Magazine> &magazines);
  // Moves the occupied magazine slots of [first, end) down in order so that
  // they follow one another from first; answers how many are occupied.
  static int CompactMagazineSlots(UnitWeaponsInfo &info, int first, int end);
};

// The mission pool of the briefing and of the server: it owns what it holds.
// Single player changes the pool itself; multiplayer asks the server.
class FixedItemsPool : public IItemsPool {
public:
  WeaponsPool &GetWeapons() { return _weapons; }
  MagazinesPool &GetMagazines() { return _magazines; }
  const WeaponsPool &GetWeapons() const { return _weapons; }
  const MagazinesPool &GetMagazines() const { return _magazines; }

  bool IsInWorld() const override { return false; }
  // A null unit, no player or a player without a brain: false. Single
  // player: whether the player leads his group. Multiplayer: a leading
  // player for himself and units no player controls, any other player for
  // himself only.
  bool CanDrop(const AIBrain *unit) const override;
  bool CanTake(const AIBrain *unit) const override { return CanDrop(unit); }
  bool CanRearm(const AIBrain *unit) const override { return false; }
  // The text of "STR_XBOX_HINT_GEAR_DROP".
  RString &GetActionHint(RString &text, const AIBrain *unit, bool magazine) const override;
  void DropWeapon(UnitWeaponsInfo &info, WeaponType *weapon) override;
  void DropMagazine(UnitWeaponsInfo &info, Magazine *magazine) override;
  void TakeWeapon(UnitWeaponsInfo &info, WeaponType *weapon) override;
  void TakeMagazine(UnitWeaponsInfo &info, MagazineType *type) override;
  // A slot outside the 17 weapon slots changes nothing.
  void PutWeaponToSlot(UnitWeaponsInfo &info, int slot, WeaponType *weapon) override;
  // A slot outside the 20 magazine slots changes nothing; a magazine near
  // the end of its range starts early enough to fit it.
  void PutMagazineToSlot(UnitWeaponsInfo &info, int slot, MagazineType *type) override;
  void Rearm(UnitWeaponsInfo &info) override {}
  WeaponType *FindWeapon(int include, int exclude) const override;
  Magazine *FindMagazine(int include) const override;
  void ListWeapons(WeaponTypeCountList &list, int include, int exclude) const override;
  void ListMagazines(MagazineTypeCountList &list, int include, int exclude) const override;

  void AddWeapon(WeaponType *weapon);
  void AddMagazine(Magazine *magazine);
  // Removes the first entry of the type; false when there is none.
  bool RemoveWeapon(const WeaponType *weapon);
  // Removes and answers the first magazine of exactly the type; null when
  // there is none.
  virtual Ref<Magazine> RemoveMagazine(const MagazineType *type);
  // The first magazine of the type, left in the pool.
  Magazine *FindMagazineOfType(const MagazineType *type) const;
  // Single player: back into the pool. Multiplayer: handed back to the
  // server's pool, this one unchanged.
  void ReturnWeapon(WeaponType *weapon);
  void ReturnMagazine(Magazine *magazine);
  // Empties the magazines, then the weapons.
  void Clear();
  // Refills the pool from the mission class's "Weapons" and "Magazines":
  // every entry's "count" of a public type that fits a soldier's slots
  // (at most MaxLoadCount, a larger one reported); new magazines are full.
  void Load(const ParamEntry &cls);
  static constexpr int MaxLoadCount = 65535;

  // After the weapon was placed into slot 0, slot 1 or both: takes
  // magazines of its first muzzle's first magazine type from the pool, as
  // many as fit up to the end slot (at most the unit's magazine slots, of
  // which 12 are used) less first, making room by giving back magazines no
  // weapon of the other main slot takes, from the last one. The magazines
  // are then laid out again from slot 0: for a primary weapon the new ones
  // first, then those the other weapon takes, then the rest; otherwise the
  // other weapon's first. A pool that lost the type meanwhile reports the
  // assertion "magazine" and gives nothing new.
  void FillMagazines(UnitWeaponsInfo &info, const WeaponType *weapon, int first, int end);
  // After a handgun was placed: fills each free run of the handgun
  // magazine slots [first, end) (at most the unit's handgun magazine slots)
  // with a magazine of its first magazine type while the pool has one;
  // magazines already there stay.
  void FillHandgunMagazines(UnitWeaponsInfo &info, const WeaponType *weapon, int first, int end);
  // Gives back (multiplayer: to the server) every magazine of the entry
  // that none of its weapons, nor a thrown or placed weapon, takes.
  void DropUnusableMagazines(UnitWeaponsInfo &info);

  // A grant of the server's pool applied to the entry (multiplayer): what
  // the new item displaces goes back to the server, and the entry is sent
  // to the server at the end, also when nothing was placed. ApplyWeapon
  // puts the weapon into its slots (an item or equipment into the granted
  // slot, which outside 0-16 places nothing) and, for a main weapon or a
  // handgun, asks the server for its magazines, leaving their positions
  // empty until the grants arrive. ApplyMagazine places the magazine from
  // the granted slot, moved back so that it fits its range; a slot below
  // 0, a size of 0 or one above the unit's room places nothing.
  void ApplyWeapon(UnitWeaponsInfo &info, int slot, WeaponType *weapon);
  void ApplyMagazine(UnitWeaponsInfo &info, int slot, Magazine *magazine);

private:
  // The give-back rule: the weapon into the pool (multiplayer: to the
  // server), out of every slot, then the magazines nothing fires.
  void GiveBackWeapon(UnitWeaponsInfo &info, WeaponType *weapon);
  // The magazine into the pool (multiplayer: to the server), out of every
  // slot.
  void GiveBackMagazine(UnitWeaponsInfo &info, Magazine *magazine);

  WeaponsPool _weapons;
  MagazinesPool _magazines;
};
