/*
 * Keeps a stock of weapons and magazines and moves them between it and the slots of a unit's
 * entry. Taking an item asks the person which carried items conflict, drops those, chooses a slot
 * and hands over to the matching put method. In multiplayer the put and return methods send a
 * network request and leave the stock alone; otherwise they change it directly. A placed weapon
 * also brings magazines from the stock, and a weapon given back takes with it the magazines the
 * unit can no longer use. The list and find helpers serve the gear display and work on arrays
 * passed to them.
 */
#include "lib/Ui/itemsPool.hpp"

#include <algorithm>
#include <cstdint>

#include "El/Math/random.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/unitWeaponsInfo.hpp"
#include "lib/World/world.hpp"

namespace {

// Source position of the check on magazines without a slot size.
constexpr const char *ItemsPoolSourceFile = "uiMap";
constexpr int BadMagazineTypeLine = 3377;
// Source position of the assertion that the pool still has the magazine a
// new weapon was checked to find.
constexpr int FillMagazineAssertLine = 3563;

// The slot kinds a weapon of the pool may fill, and the magazine slot
// fields a magazine of the pool may fill.
constexpr int PoolWeaponKinds = 0x1E3007;
constexpr int PoolMagazineKinds = 0xFF0;

bool PoolInMultiplayer() { return GWorld && GWorld->GetMode() == World::GModeNetware; }

// One shared bit with include is enough, and one shared bit with exclude rejects. An include of 0
// therefore matches nothing.
bool PoolMaskPasses(int mask, int include, int exclude) { return (mask & include) != 0 && (mask & exclude) == 0; }

// Counts items into the rows of a list by type. The rows already in the
// list are indexed first (the list is not emptied); an open-addressing
// table of pointers to row indices finds a type's row, kept inside the
// counter while it holds at most 256 slots (lists of up to 128 rows), so
// that the lists the gear display rebuilds ask nothing of the heap.
template <class Type> class PoolRowCounter {
public:
  explicit PoolRowCounter(ItemTypeCountList<Type> &list) : _list(list) {
    // The size starts at 256 and doubles, so it stays a power of two, which the mask in Find
    // needs. At least half the slots stay empty: a list of 200 rows needs 402 and gets 512.
    int size = 256;
    while (size < 2 * (_list.Size() + 1)) size *= 2;
    Rehash(size);
  }
  void Count(Type *type) {
    const int slot = Find(type);
    if (_slots[slot].row >= 0) {
      ++_list[_slots[slot].row].count;
      return;
    }
    // A new type gets its row at the end of the list with a count of 1, and the slot found above
    // is filled with that row's index.
    const int row = _list.Add(ItemTypeCount<Type>{Ref<Type>(type), 1});
    _slots[slot] = {type, row};
    // Growing here keeps the table at most half full, so Find meets an empty slot and its endless
    // loop ends. Rehash reads the rows back from the list, which already has the new one.
    if (2 * (row + 1) > _slots.Size()) Rehash(2 * _slots.Size());
  }

private:
  struct Slot {
    const Type *type = nullptr;
    int row = -1;
  };
  // The low four address bits say little because of alignment, so they are dropped. The shift by
  // 20 applies to the product and brings its well-mixed higher bits down to where the mask takes
  // them.
  static size_t Hash(const Type *type) { return (reinterpret_cast<uintptr_t>(type) >> 4) * 0x9E3779B97F4A7C15ull >> 20; }
  // The slot of the type, or the empty slot where it would go. A row found
  // for an earlier type of the same pointer is the type's own.
  int Find(const Type *type) const {
    const int mask = _slots.Size() - 1;
    // Linear probing that wraps at the end of the table. An empty slot is known by its negative
    // row, not by a null type.
    for (int i = int(Hash(type) & size_t(mask));; i = (i + 1) & mask)
      if (_slots[i].row < 0 || _slots[i].type == type) return i;
  }
  void Insert(const Type *type, int row) {
    const int slot = Find(type);
    // If the list came with two rows of one type, the first stays in the table and receives the
    // counts.
    if (_slots[slot].row < 0) _slots[slot] = {type, row};
  }
  void Rehash(int size) {
    _slots.Clear();
    _slots.Resize(size);
    for (Slot &slot : _slots) slot = Slot();
    for (int i = 0; i < _list.Size(); ++i) Insert(_list[i].type.GetRef(), i);
  }

  // Held by reference, and the table stores indices into it, so nobody else may add, remove or
  // reorder rows while the counter is in use.
  ItemTypeCountList<Type> &_list;
  AutoArray<Slot, MemAllocLocal<Slot, 256>> _slots;
};

// The "count" of a pool entry of the mission, clamped to what a pool takes.
int PoolLoadCount(const ParamEntry &entry) {
  ParamEntryPtr count = entry.FindEntry("count");
  // A missing "count" reads as 0, and a negative one is raised to 0, so such an entry adds nothing
  // to the pool.
  const int value = count ? count->GetInt() : 0;
  if (value <= FixedItemsPool::MaxLoadCount) return std::max(value, 0);
  LogReportLine("Weapon pool: count %d of %s reduced to %d", value, entry.GetName().Data(),
                FixedItemsPool::MaxLoadCount);
  return FixedItemsPool::MaxLoadCount;
}

// Calls load with each class entry of the subclass of the name; nothing
// without the subclass.
template <class Load> void PoolForEachEntry(const ParamEntry &cls, const char *name, Load load) {
  ParamEntryPtr list = cls.FindEntry(name);
  if (!list || !list->IsClass()) return;
  for (int i = 0; i < list->GetEntryCount(); ++i) {
    ParamEntryPtr entry = list->GetEntry(i);
    // Plain values that stand among the classes are passed over.
    if (entry && entry->IsClass()) load(*entry);
  }
}

// The caller must keep first + size within the magazine array, as no bound is checked here.
bool PoolSlotsFree(const UnitWeaponsInfo &info, int first, int size) {
  for (int i = first; i < first + size; ++i)
    if (info.magazines[i]) return false;
  return true;
}

} // namespace

// Stands for the weapon's default ammunition when slots are filled: the first magazine of the
// first muzzle, or null when either is lacking.
MagazineType *PoolFirstMagazineType(const WeaponType *weapon) {
  if (!weapon || weapon->GetMuzzles().Size() == 0) return nullptr;
  const MuzzleType *muzzle = weapon->GetMuzzles()[0];
  if (!muzzle || muzzle->_magazines.Size() == 0) return nullptr;
  return muzzle->_magazines[0];
}

// Only the main magazine field counts, so a masked value of 0x200 gives 2 slots. A null magazine
// or one without this field gives 1, which keeps the walks that step by this size moving.
int PoolMagazineRangeSize(const Magazine *magazine) {
  const MagazineType *type = magazine ? magazine->GetType() : nullptr;
  return std::max(type ? (type->GetMagazineType() & WeaponKindMagazines) >> 8 : 0, 1);
}

int PoolMagazineRangeSize(const MagazineArray &magazines) {
  int size = 0;
  for (const Ref<Magazine> &magazine : magazines) size += PoolMagazineRangeSize(magazine);
  return size;
}

// Sorts the magazines by whether the other weapon accepts them; with no other weapon they all land
// in others. A magazine without a type stays in its slot, which is why the later layout still
// tests for free slots.
void TakeOutMagazines(UnitWeaponsInfo &info, int slots, const WeaponType *other, MagazineArray &kept,
                      MagazineArray &others) {
  for (int i = 0; i < slots;) {
    // A counted copy rather than a reference to the slot, since the magazine is still needed for
    // its size after it has left the entry.
    const Ref<Magazine> magazine = info.magazines[i];
    if (!magazine || !magazine->GetType()) {
      ++i;
      continue;
    }
    (other && other->AcceptsMagazine(magazine->GetType()) ? kept : others).Add(magazine);
    info.RemoveMagazine(magazine);
    i += PoolMagazineRangeSize(magazine);
  }
}

// The main field wins over the handgun field. A masked main value of 0x300 gives 3 slots, and a
// handgun value of 0x20 gives 2; a null type gives 0.
int MagazineSlotSize(const MagazineType *type) {
  if (!type) return 0;
  const int mask = type->GetMagazineType();
  if (mask & WeaponKindMagazines) return (mask & WeaponKindMagazines) >> 8;
  return (mask & WeaponKindHandGunMagazines) >> 4;
}

bool IsHandGunMagazineType(const MagazineType *type) {
  return type && (type->GetMagazineType() & WeaponKindHandGunMagazines) != 0;
}

// ---- shared walks over a unit's entry ----

void IItemsPool::ListInfoWeapons(const UnitWeaponsInfo &info, RefArray<WeaponType> &weapons) {
  // A weapon that is both primary and secondary fills slots 0 and 1. It is skipped here and added
  // once by the loop, which starts at slot 1.
  if (info.weapons[0] && info.weapons[0] != info.weapons[1]) weapons.Add(info.weapons[0]);
  for (int i = 1; i < GearWeaponSlots; ++i)
    if (info.weapons[i]) weapons.Add(info.weapons[i]);
}

void IItemsPool::ListInfoMagazines(const UnitWeaponsInfo &info, RefArray<Magazine> &magazines) {
  for (int i = 0; i < GearMagazineSlots;) {
    const Ref<Magazine> &magazine = info.magazines[i];
    if (!magazine) {
      ++i;
      continue;
    }
    magazines.Add(magazine);
    // A larger magazine is repeated in neighbouring slots, so stepping by its size lists it once.
    const int size = MagazineSlotSize(magazine->GetType());
    if (size == 0) FailedCheck(ItemsPoolSourceFile, BadMagazineTypeLine, "Bad magazine type");
    // A size of 0 is reported but still advances one slot, or the loop would never end.
    i += std::max(size, 1);
  }
}

// Moves the filled slots to the front and keeps their order, so the parts of a larger magazine
// stay together. The result counts slots, not magazines: A, empty, B, B becomes A, B, B, empty and
// gives 3, the offset of the first free slot.
int IItemsPool::CompactMagazineSlots(UnitWeaponsInfo &info, int first, int end) {
  int next = first;
  for (int i = first; i < end; ++i) {
    if (!info.magazines[i]) continue;
    if (i != next) {
      info.magazines[next] = info.magazines[i];
      info.magazines[i] = Ref<Magazine>();
    }
    ++next;
  }
  return next - first;
}

// ---- rules ----

bool IItemsPool::PlayerPermits(const AIBrain *unit, bool leaderDecidesAll) {
  if (!unit || !GWorld) return false;
  const Person *player = CastToPerson(GWorld->GetRealPlayer());
  const AIBrain *brain = player ? player->GetBrain() : nullptr;
  if (!brain) return false;
  const bool leads = brain->IsGroupLeader();
  if (leaderDecidesAll) return leads;
  // Players may change their own gear. A group leader may also change that of units no player
  // controls.
  return unit == brain || (leads && !unit->IsAnyPlayer());
}

// Outside multiplayer the player must lead the group, even to change their own gear. In
// multiplayer the per-unit rule applies.
bool FixedItemsPool::CanDrop(const AIBrain *unit) const { return PlayerPermits(unit, !PoolInMultiplayer()); }

RString &FixedItemsPool::GetActionHint(RString &text, const AIBrain *, bool) const {
  text = LocalizeStringByName("STR_XBOX_HINT_GEAR_DROP");
  return text;
}

// ---- giving back ----

void FixedItemsPool::GiveBackWeapon(UnitWeaponsInfo &info, WeaponType *weapon) {
  ReturnWeapon(weapon);
  info.RemoveWeapon(weapon);
  // Comes last, so that the magazines are judged against the entry as it is without the weapon.
  DropUnusableMagazines(info);
}

void FixedItemsPool::GiveBackMagazine(UnitWeaponsInfo &info, Magazine *magazine) {
  ReturnMagazine(magazine);
  info.RemoveMagazine(magazine);
}

void FixedItemsPool::DropWeapon(UnitWeaponsInfo &info, WeaponType *weapon) {
  if (!weapon) return;
  // The pointer may come from the entry's own slot. This reference keeps the weapon alive while
  // the entry lets go of it.
  const Ref<WeaponType> held(weapon);
  GiveBackWeapon(info, weapon);
  // Sent after the change, so the message is built from the entry's new state.
  if (PoolInMultiplayer()) NetworkManager::GetInstance().SendMsg(&info);
}

void FixedItemsPool::DropMagazine(UnitWeaponsInfo &info, Magazine *magazine) {
  if (!magazine || !magazine->GetType()) return;
  const Ref<Magazine> held(magazine);
  GiveBackMagazine(info, magazine);
  if (PoolInMultiplayer()) NetworkManager::GetInstance().SendMsg(&info);
}

// ---- magazines on a change of weapons ----

void FixedItemsPool::FillMagazines(UnitWeaponsInfo &info, const WeaponType *weapon, int first, int end) {
  // The magazine slots the unit has, of which at most the 12 of the range
  // are used whatever larger count "weaponSlots" gives.
  const int slots = std::min((info.weaponSlots & WeaponKindMagazines) >> 8, GearHandGunMagazineBase);
  // The range only says how many slots to fill, as the layout below starts at slot 0. With 10
  // slots, a primary weapon (0 to 6) wants 6 and a secondary one (6 to 12) wants 4.
  const int wanted = std::min(slots, end) - first;
  const MagazineType *type = PoolFirstMagazineType(weapon);
  // The pool is checked before anything is moved, so a unit keeps its magazines as they are when
  // there is no new one to give.
  if (wanted <= 0 || !type || !FindMagazineOfType(type)) return;
  const int size = (type->GetMagazineType() & WeaponKindMagazines) >> 8;
  if (size == 0 || size >= slots) return;

  const bool primary = info.weapons[0].GetRef() == weapon;
  // For a weapon in both slots 0 and 1 this is the weapon itself, so magazines it already accepts
  // are kept.
  const WeaponType *other = info.weapons[1].GetRef() == weapon ? info.weapons[0].GetRef() : info.weapons[1].GetRef();

  // Out of the slots: what the other weapon takes, and the rest, each in
  // slot order.
  Ref<Magazine> before[GearHandGunMagazineBase];
  // A copy of the whole range, for putting everything back if no new magazine can fit.
  for (int i = 0; i < GearHandGunMagazineBase; ++i) before[i] = info.magazines[i];
  MagazineArray kept, others, fresh;
  TakeOutMagazines(info, slots, other, kept, others);

  int room = slots - PoolMagazineRangeSize(kept);
  // Past this test one new magazine fits beside the first kept one, so the give-back loop below
  // stops before it reaches that one.
  if (kept.Size() > 0 && slots - PoolMagazineRangeSize(kept[0]) < size) {
    // Not even one new magazine fits beside the other weapon's first one.
    for (int i = 0; i < GearHandGunMagazineBase; ++i) info.magazines[i] = before[i];
    return;
  }
  // Returns the number of slots set free. The list must not be empty, and the magazine is copied
  // out before its entry is deleted.
  const auto giveBackLast = [&](MagazineArray &list) {
    const Ref<Magazine> last = list[list.Size() - 1];
    list.Delete(list.Size() - 1);
    AddMagazine(last);
    return PoolMagazineRangeSize(last);
  };
  if (room < size) {
    // Room for one: the rest goes back, then the other weapon's from the
    // last one as far as needed.
    for (const Ref<Magazine> &magazine : others) AddMagazine(magazine);
    others.Clear();
    while (room < size && kept.Size() > 0) room += giveBackLast(kept);
    if (Ref<Magazine> magazine = RemoveMagazine(type)) fresh.Add(magazine);
    else FailedAssertion(ItemsPoolSourceFile, FillMagazineAssertLine, "magazine");
  } else {
    // As many as the wanted slots hold; the rest makes room from its last.
    int spare = room - PoolMagazineRangeSize(others);
    // Each round takes one magazine. With 6 wanted slots, room for 10 and size 2, the budget runs
    // 4, 2, 0 and gives three. If others holds eight of size 1, spare starts at 2, so the second
    // and third rounds give back two each, and 6 + 4 slots fill the 10.
    for (int budget = std::min(wanted, room) - size; budget >= 0; budget -= size, spare -= size) {
      // Taken before room is made, so an exhausted pool ends the loop without costing the unit
      // another magazine.
      Ref<Magazine> magazine = RemoveMagazine(type);
      if (!magazine) break;
      while (spare < size && others.Size() > 0) spare += giveBackLast(others);
      fresh.Add(magazine);
    }
  }

  // Laid out from slot 0. A magazine that no longer fits the unit's slots
  // (one that reached past them before) goes back to the pool.
  int next = 0;
  // The three calls share next, so each list continues where the one before ended. The bound is
  // tested before the slots are looked at, which keeps the look within the unit's slots.
  const auto place = [&](const MagazineArray &list) {
    for (const Ref<Magazine> &magazine : list) {
      const int fill = PoolMagazineRangeSize(magazine);
      while (next + fill <= slots && !PoolSlotsFree(info, next, fill)) ++next;
      if (next + fill > slots) {
        AddMagazine(magazine);
        continue;
      }
      for (int i = next; i < next + fill; ++i) info.magazines[i] = magazine;
      next += fill;
    }
  };
  // In both cases the primary weapon's magazines come first: the new ones if it is the new weapon,
  // else the kept ones.
  if (primary) place(fresh), place(kept);
  else place(kept), place(fresh);
  place(others);
}

void FixedItemsPool::FillHandgunMagazines(UnitWeaponsInfo &info, const WeaponType *weapon, int first, int end) {
  // At most the 8 handgun magazine slots, whatever larger count
  // "weaponSlots" gives.
  const int slots = std::min((info.weaponSlots & WeaponKindHandGunMagazines) >> 4, GearHandGunMagazineSlots);
  // The end is limited by the unit's own slots, the caller's range and the array, whichever is
  // smallest.
  const int stop = std::min({GearHandGunMagazineBase + slots, end, GearMagazineSlots});
  first = std::max(first, GearHandGunMagazineBase);
  const MagazineType *type = PoolFirstMagazineType(weapon);
  if (first >= stop || !type) return;
  const int size = (type->GetMagazineType() & WeaponKindHandGunMagazines) >> 4;
  if (size == 0) return;
  // Fills gaps and displaces nothing. With size 2 and the first slot taken, the search tries the
  // pair starting at the second. The bound stop - size keeps the last magazine whole.
  for (int i = first; i <= stop - size;) {
    if (!PoolSlotsFree(info, i, size)) {
      ++i;
      continue;
    }
    const Ref<Magazine> magazine = RemoveMagazine(type);
    if (!magazine) return;
    for (int k = i; k < i + size; ++k) info.magazines[k] = magazine;
    i += size;
  }
}

void FixedItemsPool::DropUnusableMagazines(UnitWeaponsInfo &info) {
  for (int i = 0; i < GearMagazineSlots;) {
    // The copy keeps the magazine, and with it the type read below, usable after the removal.
    const Ref<Magazine> magazine = info.magazines[i];
    const MagazineType *type = magazine ? magazine->GetType() : nullptr;
    if (!type) {
      ++i;
      continue;
    }
    if (!info.CanUseMagazine(type)) {
      ReturnMagazine(magazine);
      info.RemoveMagazine(magazine);
    }
    // The step uses the size of the magazine found here, even if it has just been removed.
    i += std::max(MagazineSlotSize(type), 1);
  }
}

// ---- taking and placing ----

void FixedItemsPool::TakeWeapon(UnitWeaponsInfo &info, WeaponType *weapon) {
  Person *person = info.GetPerson();
  if (!person || !weapon) return;
  // Dropping the conflicts may release references to the same type, so one is held until the
  // weapon is placed.
  const Ref<WeaponType> taken(weapon);
  RefArray<WeaponType> carried, conflicts;
  ListInfoWeapons(info, carried);
  // A refusal ends the call before anything is dropped. Otherwise the listed conflicts must go
  // first, so that the slot choice below sees the freed slots.
  if (!person->CheckWeaponSlots(weapon, conflicts, carried)) return;
  for (const Ref<WeaponType> &conflict : conflicts) DropWeapon(info, conflict);

  const int mask = weapon->GetWeaponType();
  int slot = -1;
  // The first matching kind decides. A weapon that is both primary and secondary gets slot 0 here,
  // and PutWeaponToSlot then fills slot 1 as well.
  if (mask & WeaponKindPrimary) slot = 0;
  else if (mask & WeaponKindSecondary) slot = 1;
  else if (mask & WeaponKindHandGun) slot = 4;
  else if (mask & WeaponKindRightHand) slot = info.weapons[2] ? 3 : 2;
  else if (mask & WeaponKindItems) slot = info.FreeItemSlot();
  // A weapon of none of these kinds leaves the slot at -1 and is not placed.
  if (slot >= 0) PutWeaponToSlot(info, slot, weapon);
}

void FixedItemsPool::TakeMagazine(UnitWeaponsInfo &info, MagazineType *type) {
  Person *person = info.GetPerson();
  if (!person || !type) return;
  const Ref<MagazineType> taken(type);
  RefArray<Magazine> carried, conflicts;
  ListInfoMagazines(info, carried);
  if (!person->CheckMagazineSlots(type, conflicts, carried, false)) return;
  for (const Ref<Magazine> &conflict : conflicts) DropMagazine(info, conflict);

  const int mask = type->GetMagazineType();
  if (mask & WeaponKindMagazines) {
    // Closing the gaps first makes the returned count the first free slot: with three slots
    // filled, the new magazine is asked for at slot 3.
    PutMagazineToSlot(info, CompactMagazineSlots(info, 0, GearHandGunMagazineBase), type);
  } else if (mask & WeaponKindHandGunMagazines) {
    const int used = CompactMagazineSlots(info, GearHandGunMagazineBase, GearMagazineSlots);
    PutMagazineToSlot(info, GearHandGunMagazineBase + used, type);
  }
}

void FixedItemsPool::PutWeaponToSlot(UnitWeaponsInfo &info, int slot, WeaponType *weapon) {
  if (!weapon || slot < 0 || slot >= GearWeaponSlots) return;
  const Ref<WeaponType> placed(weapon);
  const int mask = weapon->GetWeaponType();
  const int slots = info.weaponSlots;
  // Right-hand weapons and items go to the very slot asked for. For the other kinds the group is
  // 0, and the weapon's kind picks the slot further down.
  const int group = (mask & WeaponKindRightHand) ? WeaponKindRightHand : (mask & WeaponKindItems) ? WeaponKindItems : 0;

  if (PoolInMultiplayer()) {
    // A grouped weapon needs one slot bit in common with the unit. The others need all their bits,
    // so a primary and secondary weapon does not fit a unit with primary slots alone.
    const bool fits = group ? (slots & group) != 0 : (mask & ~slots) == 0;
    Person *person = info.GetPerson();
    if (fits && person) NetworkManager::GetInstance().PoolAskWeapon(person, weapon, slot);
    // The entry is left as it is here, since only a request has been sent.
    return;
  }

  if (const Ref<WeaponType> held = info.weapons[slot]) {
    // Putting a weapon where it already lies must not send it and its magazines through the pool.
    if (held == placed) return;
    GiveBackWeapon(info, held);
  }
  if (group) {
    if (slots & group) {
      RemoveWeapon(weapon);
      info.weapons[slot] = placed;
    }
    return;
  }
  if ((mask & ~slots) != 0) return;
  // The main slot of each kind: what it held goes back first.
  const auto take = [&](int at) {
    if (const Ref<WeaponType> held = info.weapons[at]) GiveBackWeapon(info, held);
  };
  if ((mask & WeaponKindPrimary) && (mask & WeaponKindSecondary)) {
    take(0), take(1);
    RemoveWeapon(weapon);
    info.weapons[0] = info.weapons[1] = placed;
    FillMagazines(info, weapon, 0, GearHandGunMagazineBase);
  } else if (mask & WeaponKindPrimary) {
    take(0);
    RemoveWeapon(weapon);
    // The slot is set before the magazines are filled, because FillMagazines reads slots 0 and 1
    // to tell the new weapon from the other one.
    info.weapons[0] = placed;
    FillMagazines(info, weapon, 0, 6);
  } else if (mask & WeaponKindSecondary) {
    take(1);
    RemoveWeapon(weapon);
    info.weapons[1] = placed;
    FillMagazines(info, weapon, 6, GearHandGunMagazineBase);
  } else if (mask & WeaponKindHandGun) {
    take(4);
    RemoveWeapon(weapon);
    info.weapons[4] = placed;
    FillHandgunMagazines(info, weapon, GearHandGunMagazineBase, GearMagazineSlots);
  }
}

void FixedItemsPool::PutMagazineToSlot(UnitWeaponsInfo &info, int slot, MagazineType *type) {
  if (!type || slot < 0 || slot >= GearMagazineSlots) return;
  const Ref<MagazineType> placed(type);
  const int mask = type->GetMagazineType();
  const bool handGun = (mask & WeaponKindHandGunMagazines) != 0;
  const int size = handGun ? (mask & WeaponKindHandGunMagazines) >> 4 : (mask & WeaponKindMagazines) >> 8;
  // At most the slots the entry has of the range, whatever larger count
  // "weaponSlots" gives.
  const int capacity = handGun ? std::min((info.weaponSlots & WeaponKindHandGunMagazines) >> 4, GearHandGunMagazineSlots)
                               : std::min((info.weaponSlots & WeaponKindMagazines) >> 8, GearHandGunMagazineBase);
  // Besides refusing what cannot fit, this guarantees that the lower bound of the clamp below is
  // not above its upper one.
  if (size == 0 || capacity < size) return;

  if (PoolInMultiplayer()) {
    if (Person *person = info.GetPerson()) NetworkManager::GetInstance().PoolAskMagazine(person, type, slot);
    return;
  }

  // The old magazine goes back before the search, so it can serve the request itself when it is of
  // the same type. If the pool has none, the slot stays empty.
  if (const Ref<Magazine> held = info.magazines[slot]) GiveBackMagazine(info, held);
  const Ref<Magazine> magazine = RemoveMagazine(type);
  if (!magazine) return;
  // The magazine stays inside its own range and ends by the range's last
  // slot the entry has.
  const int base = handGun ? GearHandGunMagazineBase : 0;
  // With 12 main slots and size 2, a request for slot 11 is moved to 10, so the magazine covers 10
  // and 11.
  const int first = std::clamp(slot, base, base + capacity - size);
  for (int i = first; i < first + size; ++i) {
    // A larger magazine may reach into slots that others hold, so those are given back before they
    // are overwritten.
    if (const Ref<Magazine> other = info.magazines[i]; other && other != magazine) GiveBackMagazine(info, other);
    info.magazines[i] = magazine;
  }
}

// ---- finds and lists ----

WeaponType *IItemsPool::FindWeaponIn(const RefArray<WeaponType> &weapons, int include, int exclude) {
  // The first match in array order wins. The result is a plain pointer, so a caller that goes on
  // to remove the weapon needs a reference of its own.
  for (const Ref<WeaponType> &weapon : weapons)
    if (weapon && PoolMaskPasses(weapon->GetWeaponType(), include, exclude)) return weapon.GetRef();
  return nullptr;
}

Magazine *IItemsPool::FindMagazineIn(const RefArray<Magazine> &magazines, int include) {
  for (const Ref<Magazine> &magazine : magazines)
    if (magazine && magazine->GetType() && (magazine->GetType()->GetMagazineType() & include) != 0)
      return magazine.GetRef();
  return nullptr;
}

void IItemsPool::ListWeaponsIn(const RefArray<WeaponType> &weapons, WeaponTypeCountList &list, int include,
                               int exclude) {
  // Counts are added to rows already in the list, so several sources can be summed by passing the
  // same list again.
  PoolRowCounter<WeaponType> rows(list);
  for (const Ref<WeaponType> &weapon : weapons)
    if (weapon && PoolMaskPasses(weapon->GetWeaponType(), include, exclude)) rows.Count(weapon.GetRef());
}

void IItemsPool::ListMagazinesIn(const RefArray<Magazine> &magazines, MagazineTypeCountList &list, int include,
                                 int exclude) {
  PoolRowCounter<MagazineType> rows(list);
  for (const Ref<Magazine> &magazine : magazines) {
    MagazineType *type = magazine ? magazine->GetType() : nullptr;
    if (type && PoolMaskPasses(type->GetMagazineType(), include, exclude)) rows.Count(type);
  }
}

WeaponType *FixedItemsPool::FindWeapon(int include, int exclude) const {
  return FindWeaponIn(_weapons, include, exclude);
}

Magazine *FixedItemsPool::FindMagazine(int include) const { return FindMagazineIn(_magazines, include); }

void FixedItemsPool::ListWeapons(WeaponTypeCountList &list, int include, int exclude) const {
  ListWeaponsIn(_weapons, list, include, exclude);
}

void FixedItemsPool::ListMagazines(MagazineTypeCountList &list, int include, int exclude) const {
  ListMagazinesIn(_magazines, list, include, exclude);
}

// ---- own operations ----

void FixedItemsPool::AddWeapon(WeaponType *weapon) {
  // The pool has one array entry per item, so five equal weapons are five entries.
  if (weapon) _weapons.Add(Ref<WeaponType>(weapon));
}

void FixedItemsPool::AddMagazine(Magazine *magazine) {
  if (magazine) _magazines.Add(Ref<Magazine>(magazine));
}

bool FixedItemsPool::RemoveWeapon(const WeaponType *weapon) {
  for (int i = 0; i < _weapons.Size(); ++i)
    if (_weapons[i].GetRef() == weapon) {
      // Takes out one entry and returns at once, so other copies stay and the loop does not go on
      // over shifted entries.
      _weapons.Delete(i);
      return true;
    }
  return false;
}

// Types are compared by pointer. The returned reference takes over the magazine from the pool, and
// it is empty when none matches.
Ref<Magazine> FixedItemsPool::RemoveMagazine(const MagazineType *type) {
  for (int i = 0; i < _magazines.Size(); ++i) {
    if (!_magazines[i] || _magazines[i]->GetType() != type) continue;
    Ref<Magazine> magazine = _magazines[i];
    _magazines.Delete(i);
    return magazine;
  }
  return Ref<Magazine>();
}

Magazine *FixedItemsPool::FindMagazineOfType(const MagazineType *type) const {
  for (const Ref<Magazine> &magazine : _magazines)
    if (magazine && magazine->GetType() == type) return magazine.GetRef();
  return nullptr;
}

// In multiplayer the local stock is not touched; the return is only sent.
void FixedItemsPool::ReturnWeapon(WeaponType *weapon) {
  if (PoolInMultiplayer()) NetworkManager::GetInstance().PoolReturnWeapon(weapon);
  else AddWeapon(weapon);
}

void FixedItemsPool::ReturnMagazine(Magazine *magazine) {
  if (PoolInMultiplayer()) NetworkManager::GetInstance().PoolReturnMagazine(magazine);
  else AddMagazine(magazine);
}

void FixedItemsPool::Clear() {
  _magazines.Clear();
  _weapons.Clear();
}

void FixedItemsPool::Load(const ParamEntry &cls) {
  // Loading replaces the stock rather than adding to it.
  _weapons.Clear();
  _magazines.Clear();
  PoolForEachEntry(cls, "Weapons", [&](const ParamEntry &entry) {
    const Ref<WeaponType> weapon = WeaponTypes().New(entry.GetName().Data());
    if (!weapon || weapon->GetScope() <= 1 || (weapon->GetWeaponType() & PoolWeaponKinds) == 0) return;
    const int count = PoolLoadCount(entry);
    // The entries share one weapon type object, whereas each magazine below is an object of its
    // own, because it carries its own ammunition and reload state.
    for (int i = 0; i < count; ++i) _weapons.Add(weapon);
  });
  PoolForEachEntry(cls, "Magazines", [&](const ParamEntry &entry) {
    const Ref<MagazineType> type = MagazineTypes().New(entry.GetName().Data());
    if (!type || type->GetScope() <= 1 || (type->GetMagazineType() & PoolMagazineKinds) == 0) return;
    const int count = PoolLoadCount(entry);
    for (int i = 0; i < count; ++i) {
      const Ref<Magazine> magazine = new Magazine(type);
      magazine->SetAmmo(type->GetMaxAmmo());
      magazine->_reload = 1.0f;
      magazine->_reloadMagazine = 0;
      // The random part varies the duration between magazines: a random value of 0.5 gives 0.9.
      magazine->_reloadDuration = 0.8f + 0.2f * GRandGen.NextFloat();
      _magazines.Add(magazine);
    }
  });
}
