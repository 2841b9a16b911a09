#pragma once
// A unit's weapons and magazines as the gear and briefing displays edit
// them: a copy in the fixed slot layout (17 weapon slots: 0 primary, 1
// secondary, 2-3 equipment, 4 handgun, 5-16 items; 20 magazine slots: 0-11
// magazines, 12-19 handgun magazines), which the pools move items in and
// out of, and the array of such entries a briefing keeps and saves with its
// pool.
#include <memory>

#include "El/ParamArchive/paramArchive.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Ui/itemsPool.hpp"

class Person;

class UnitWeaponsInfo : public NetworkSimpleObject, public SerializeClass {
public:
  UnitWeaponsInfo() = default;
  // Shares the link and adds a reference to every slot's object.
  UnitWeaponsInfo(const UnitWeaponsInfo &source) = default;
  UnitWeaponsInfo &operator=(const UnitWeaponsInfo &source) = default;
  // An entry of the unit, filled from its person.
  explicit UnitWeaponsInfo(AIBrain *brain);
  // Releases the magazine slots from the last, then the weapon slots from
  // the last, then the name and the link.
  ~UnitWeaponsInfo() override;

  // The linked unit's person; null without a unit or a person.
  Person *GetPerson() const;
  // Rebuilds the entry from the unit's person: its name, its type's
  // "weaponSlots", its public weapons by kind and its public magazines with
  // rounds, each filling as many slots as it takes; nothing without unit
  // or person.
  void Update();
  // Empties every weapon slot of the type, every magazine slot of the
  // magazine.
  void RemoveWeapon(const WeaponType *weapon);
  void RemoveMagazine(const Magazine *magazine);
  // The first empty item slot of 5-15, or 16 when they are all taken.
  int FreeItemSlot() const;
  // Whether a muzzle of a slot's weapon takes the type, or else one of the
  // thrown ("Throw") or placed ("Put") weapon types.
  bool CanUseMagazine(const MagazineType *type) const;
  // Joins the neighbouring slots of one magazine range whose magazines
  // share a creator and id into one object over all of them, as a save
  // gives each slot a magazine of its own; the extra objects go.
  void JoinSavedMagazines();

  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  // The entry travels as message 162 (UpdateWeaponsInfo).
  int32_t GetNMType(int32_t) const override { return NMTUpdateWeaponsInfo; }
  // Sending writes the unit, the 17 weapon names (slot 1 empty when it
  // holds slot 0's weapon) and each magazine once with an empty entry per
  // empty slot. Receiving empties the weapon slots and fills them from the
  // names (a name past position 16, or one without a class, sets nothing;
  // a missing position leaves its slot empty), then lays the received
  // magazines, new objects, from slot 0 over the slots each fills; a slot
  // past 19 is reported ("Too much magazines in UnitWeaponsInfo::TransferMsg")
  // and not written. A message of another data class is reported and
  // changes nothing (TMBadMessage).
  int32_t TransferMsg(NetworkMessageContext &context) override;

  LLink<AIBrain> unit;
  RString name;
  int weaponSlots = 0;
  Ref<WeaponType> weapons[GearWeaponSlots];
  Ref<Magazine> magazines[GearMagazineSlots];
};

// The entries a briefing edits, saved with the pool the archive's params
// point to (a FixedItemsPool, or none).
class WeaponsInfo : public SerializeClass {
public:
  // Appends a copy of the entry; answers its index.
  int Add(const UnitWeaponsInfo &info) { return _weapons.Add(info); }
  AutoArray<UnitWeaponsInfo> &GetEntries() { return _weapons; }
  const AutoArray<UnitWeaponsInfo> &GetEntries() const { return _weapons; }

  // "Weapons", then with a pool "WeaponsPool" and "MagazinesPool"; the
  // transfers' errors are not passed on.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  // The same three transfers, each run; answers the first one's error, so
  // that a load can tell a damaged file.
  [[nodiscard]] LSError Transfer(ParamArchive &ar);

private:
  AutoArray<UnitWeaponsInfo> _weapons;
};

// Reads a weapons file (the entries and the pool, a binary or else a text
// archive) into new objects, which replace info and pool only when the
// whole file was read; false otherwise.
bool LoadWeaponsFile(const RString &path, std::unique_ptr<WeaponsInfo> &info, Ref<FixedItemsPool> &pool);
// Equips the soldier of each entry who may be equipped from this machine
// (always in single player; else the player's own soldier and, when the
// player leads his group, every soldier no player controls), then empties
// the entries.
void ApplyWeaponsEntries(WeaponsInfo &info);
