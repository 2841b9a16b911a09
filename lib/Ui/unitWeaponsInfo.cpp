/*
 * Copies a person's weapons and magazines into fixed slots, answers questions about that copy, and
 * moves it to and from an archive. Update finds the person through the unit link and rebuilds the
 * slots; the removal and lookup methods then work on the slots alone, without touching the person.
 * A magazine that takes several slots is one object referenced from each of them. Saving writes
 * slot by slot, so JoinSavedMagazines is what restores that sharing after a load. The list of
 * entries is transferred before the pool, which comes from the archive's params.
 */
#include "lib/Ui/unitWeaponsInfo.hpp"

#include <cstdio>

#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"

namespace {

bool UwiTypeAccepts(const char *weaponName, const MagazineType *type) {
  const Ref<WeaponType> weapon = WeaponTypes().New(weaponName);
  return weapon && weapon->AcceptsMagazine(type);
}

} // namespace

// The link has to be set before Update runs, since Update reaches the person through it.
UnitWeaponsInfo::UnitWeaponsInfo(AIBrain *brain) : unit(brain) { Update(); }

UnitWeaponsInfo::~UnitWeaponsInfo() = default;

Person *UnitWeaponsInfo::GetPerson() const {
  const AIBrain *brain = unit.GetLink();
  return brain ? CastToPerson(brain->GetPerson()) : nullptr;
}

void UnitWeaponsInfo::Update() {
  Person *person = GetPerson();
  // Leaves the earlier contents in place, so an entry whose person is gone keeps its last state.
  if (!person) return;
  name = person->GetPersonName();
  weaponSlots = person->GetAIType() ? person->GetAIType()->GetWeaponSlots() : 0;
  // Emptying comes first because the fill below tests slot 2 and the item slots for being free.
  for (Ref<WeaponType> &weapon : weapons) weapon = Ref<WeaponType>();
  for (Ref<Magazine> &magazine : magazines) magazine = Ref<Magazine>();

  const WeaponsState &state = person->GetWeaponsState();
  for (const Ref<WeaponType> &weapon : state.GetWeapons()) {
    if (!weapon || weapon->GetScope() <= 1) continue;
    const int mask = weapon->GetWeaponType();
    // The tests are not exclusive: a weapon with both the primary and secondary bits lands in
    // slots 0 and 1.
    if (mask & WeaponKindPrimary) weapons[0] = weapon;
    if (mask & WeaponKindSecondary) weapons[1] = weapon;
    // The first such weapon takes slot 2 and the second slot 3; a third replaces the one in slot
    // 3.
    if (mask & WeaponKindRightHand) weapons[weapons[2] ? 3 : 2] = weapon;
    if (mask & WeaponKindHandGun) weapons[4] = weapon;
    if (mask & WeaponKindItems) weapons[FreeItemSlot()] = weapon;
  }

  // Each magazine range has its own cursor, so filling one takes no room from the other.
  int next = 0, nextHandGun = GearHandGunMagazineBase;
  for (const Ref<Magazine> &magazine : state.GetMagazines()) {
    const MagazineType *type = magazine ? magazine->GetType() : nullptr;
    if (!type || magazine->GetAmmo() <= 0 || type->GetScope() <= 1) continue;
    const int mask = type->GetMagazineType();
    int *cursor = nullptr;
    int end = 0, size = 0;
    if (mask & WeaponKindMagazines) {
      // The masked bits shifted down give the slot count: 512 >> 8 is 2 slots.
      cursor = &next, end = GearHandGunMagazineBase, size = (mask & WeaponKindMagazines) >> 8;
    } else if (mask & WeaponKindHandGunMagazines) {
      cursor = &nextHandGun, end = GearMagazineSlots, size = (mask & WeaponKindHandGunMagazines) >> 4;
    } else {
      continue;
    }
    // With the cursor at 11 and a size of 2, 13 exceeds 12 and the magazine is left out. The
    // cursor stays at 11, so a later one-slot magazine can still go there.
    if (*cursor + size > end) {
      LogDebugLine("Magazines doesn't fit to slots");
      continue;
    }
    for (int i = 0; i < size; ++i) magazines[*cursor + i] = magazine;
    *cursor += size;
  }
}

void UnitWeaponsInfo::RemoveWeapon(const WeaponType *weapon) {
  for (Ref<WeaponType> &slot : weapons)
    if (slot.GetRef() == weapon) slot = Ref<WeaponType>();
}

void UnitWeaponsInfo::RemoveMagazine(const Magazine *magazine) {
  for (Ref<Magazine> &slot : magazines)
    if (slot.GetRef() == magazine) slot = Ref<Magazine>();
}

int UnitWeaponsInfo::FreeItemSlot() const {
  for (int i = 5; i < GearWeaponSlots - 1; ++i)
    if (!weapons[i]) return i;
  return GearWeaponSlots - 1;
}

bool UnitWeaponsInfo::CanUseMagazine(const MagazineType *type) const {
  for (const Ref<WeaponType> &weapon : weapons)
    if (weapon && weapon->AcceptsMagazine(type)) return true;
  // Lets thrown and placed magazines pass even when no slot holds a weapon for them.
  return UwiTypeAccepts("Throw", type) || UwiTypeAccepts("Put", type);
}

void UnitWeaponsInfo::JoinSavedMagazines() {
  // Handles slots 0-11 and 12-19 apart, so no join crosses from one range into the other.
  for (const int end : {GearHandGunMagazineBase, GearMagazineSlots}) {
    const int first = end == GearMagazineSlots ? GearHandGunMagazineBase : 0;
    for (int i = first; i < end;) {
      const Ref<Magazine> held = magazines[i];
      const int size = held ? MagazineSlotSize(held->GetType()) : 0;
      if (size <= 1) {
        ++i;
        continue;
      }
      int j = i + 1;
      // Looks no further than the magazine's own size: with size 3 at slot 4, only slots 5 and 6
      // are compared. If slot 6 differs, j stops there and the outer loop resumes at 6, treating
      // it as the start of another magazine.
      for (; j < end && j < i + size; ++j) {
        const Magazine *other = magazines[j].GetRef();
        // An empty slot inside the span stays empty and does not end the search.
        if (!other || other == held.GetRef()) continue;
        if (other->GetType() != held->GetType() || other->_creator != held->_creator || other->_id != held->_id) break;
        magazines[j] = held;
      }
      i = j;
    }
  }
}

LSError UnitWeaponsInfo::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(ar.SerializeRef("Unit", unit, 1), "ar.SerializeRef(\"Unit\", unit, 1)");
  PAR_CHECK_AS(ar.Serialize("name", name, 1), "ar.Serialize(\"name\", name, 1)");
  PAR_CHECK_AS(ar.Serialize("weaponSlots", weaponSlots, 1), "ar.Serialize(\"weaponSlots\", weaponSlots, 1)");
  char buffer[32];
  for (int i = 0; i < GearWeaponSlots; ++i) {
    std::snprintf(buffer, sizeof(buffer), "Weapon%d", i);
    PAR_CHECK_AS(ar.Serialize(buffer, weapons[i], 1), "ar.Serialize(buffer, weapons[i], 1)");
  }
  for (int i = 0; i < GearMagazineSlots; ++i) {
    std::snprintf(buffer, sizeof(buffer), "Magazine%d", i);
    PAR_CHECK_AS(ar.Serialize(buffer, magazines[i], 1), "ar.Serialize(buffer, magazines[i], 1)");
  }
  return LSOK;
}

LSError WeaponsInfo::Serialize(ParamArchive &ar) {
  (void)Transfer(ar);
  return LSOK;
}

LSError WeaponsInfo::Transfer(ParamArchive &ar) {
  // A transfer that fails is reported where it fails; the others still run.
  LSError first = ar.SerializeArray("Weapons", _weapons, 1);
  // The cast is unchecked, so the params must be null or point to a FixedItemsPool.
  auto *pool = static_cast<FixedItemsPool *>(ar.GetParams());
  if (!pool) return first;
  const LSError weapons = ar.Serialize("WeaponsPool", static_cast<RefArray<WeaponType> &>(pool->GetWeapons()), 1);
  // Keeps the earliest error: a failure in the entries is not overwritten by a later one in the
  // pool.
  if (first == LSOK) first = weapons;
  const LSError magazines = ar.Serialize("MagazinesPool", static_cast<RefArray<Magazine> &>(pool->GetMagazines()), 1);
  if (first == LSOK) first = magazines;
  return first;
}
