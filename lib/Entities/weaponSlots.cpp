/*
 * Decides whether a soldier has room for a weapon or magazine, and what would have to go to make
 * room. A slot value packs several small counts into bit fields; the helpers unpack them so that
 * they can be added and compared one by one. The Check methods only report, through their result
 * and a list of conflicts, and remove nothing. The Add methods build on them and refuse an item
 * that has any conflict unless forced, then hand it to the weapons state, which also carries out
 * the removals.
 */
#include "lib/Entities/weaponSlots.hpp"

#include <algorithm>

#include "Es/Containers/memAlloc.hpp"
#include "Es/Containers/quickSort.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Mission/missingAddons.hpp"
#include "lib/World/world.hpp"

namespace {

// The primary weapon's magazines hold at most this many magazine slots.
constexpr int WeaponSlotsPrimaryMagazines = 5;

// The magazine slots and the handgun magazine slots of a slot value, as
// counts.
int WeaponSlotsMagazineCount(int slots) { return (slots & WeaponKindMagazines) / 0x100; }
// The mask isolates the field and dividing by its lowest unit turns it into a count, so handgun
// magazine bits of 0x20 give 2.
int WeaponSlotsHandGunCount(int slots) { return (slots & WeaponKindHandGunMagazines) / 0x10; }

// The weapon fields of a slot value, as counts: primary, secondary, the
// right hand's items, handgun and equipment items.
struct WeaponSlotsNeeds {
  static constexpr int Fields = 5;
  int count[Fields] = {};

  explicit WeaponSlotsNeeds(int slots) {
    static constexpr int Masks[Fields] = {WeaponKindPrimary, WeaponKindSecondary, WeaponKindRightHand,
                                          WeaponKindHandGun, WeaponKindItems};
    // Primary, secondary and handgun use their own mask as the unit, so each counts 0 or 1. The
    // other two fields hold real counts: items bits of 0x40000 divided by 0x20000 give 2.
    static constexpr int Units[Fields] = {WeaponKindPrimary, WeaponKindSecondary, 0x1000, WeaponKindHandGun,
                                          0x20000};
    for (int i = 0; i < Fields; ++i) count[i] = (slots & Masks[i]) / Units[i];
  }
  // Counts are added field by field because a sum of raw slot values could carry from one field
  // into the next. Two primary weapons give a primary count of 2, which exceeds any capacity, as
  // that holds at most 1.
  WeaponSlotsNeeds operator+(const WeaponSlotsNeeds &other) const {
    WeaponSlotsNeeds sum(0);
    for (int i = 0; i < Fields; ++i) sum.count[i] = count[i] + other.count[i];
    return sum;
  }
  // Some field needs more than the capacity has.
  bool Exceeds(const WeaponSlotsNeeds &capacity) const {
    for (int i = 0; i < Fields; ++i)
      if (count[i] > capacity.count[i]) return true;
    return false;
  }
};

// What decides the removal order of a carried magazine.
struct WeaponSlotsRemovalKey {
  bool empty = false;
  bool usable = false;
  float worth = 0;
};

WeaponSlotsRemovalKey WeaponSlotsKeyOf(const Magazine *magazine, const WeaponsState &state) {
  WeaponSlotsRemovalKey key;
  // A null magazine keeps the default key: not empty, not usable, worth 0.
  if (!magazine) return key;
  const MagazineType *type = magazine->GetType();
  key.empty = magazine->GetAmmo() <= 0;
  key.usable = IsMagazineUsable(state, type);
  // A magazine that is not full has a full count of 0 and so a worth of 0, whatever its type's
  // value. Among magazines equally usable, a started one therefore goes before a full one of
  // positive value.
  key.worth = float(MagazineFullCount(*magazine)) * (type ? type->GetValue() : 1.0f);
  return key;
}

// Empty ones first, then the ones no muzzle takes, then by worth: each key
// decides only where the earlier ones are equal, so the order is a strict
// weak ordering.
int WeaponSlotsCompareKeys(const WeaponSlotsRemovalKey &a, const WeaponSlotsRemovalKey &b) {
  // A negative result puts a in front, to be removed earlier. An empty magazine precedes a loaded
  // one even if a muzzle takes it and its type is worth more.
  if (a.empty != b.empty) return a.empty ? -1 : 1;
  if (a.usable != b.usable) return a.usable ? 1 : -1;
  if (a.worth < b.worth) return -1;
  if (b.worth < a.worth) return 1;
  return 0;
}

struct WeaponSlotsCandidate {
  // A bare pointer is enough here, since the carried array holds its references for as long as the
  // candidates live.
  Magazine *magazine;
  int slots;
  WeaponSlotsRemovalKey key;
};
// Room for the candidates of a soldier's magazines without the heap.
using WeaponSlotsCandidates = AutoArray<WeaponSlotsCandidate, MemAllocLocal<WeaponSlotsCandidate, 16>>;

// The type bank's addon check: a class of an addon the world does not
// permit is reported with the missing-addons text and the class name; it
// is never refused.
void WeaponSlotsCheckAddon(const ParamEntryPtr &cls, const RString &name) {
  // Nothing is reported without a world to ask or for a type without a config class.
  if (!GWorld || !HasConfigClass(cls) || GWorld->CheckClassAllowed(cls)) return;
  const RString text = MissingAddonsText();
  // Null strings are replaced by empty ones because a null argument for %s is undefined.
  ShowWarningMessage("%s\n%s", text.Data() ? text.Data() : "", name.Data() ? name.Data() : "");
}

const MuzzleType *WeaponSlotsMuzzle(const WeaponsState &state, int weapon, int muzzle) {
  // A search that found no weapon passes -1 on to here, and it becomes a null muzzle just like a
  // muzzle index past the weapon's last one.
  if (weapon < 0) return nullptr;
  const WeaponType *type = state.GetWeapons()[weapon];
  if (!type || muzzle >= type->GetMuzzles().Size()) return nullptr;
  return type->GetMuzzles()[muzzle].GetRef();
}

bool WeaponSlotsTakes(const MuzzleType *muzzle, const MagazineType *type) { return muzzle && muzzle->CanUse(type); }

} // namespace

// ---- queries over a weapons state ----

int MagazineFullCount(const Magazine &magazine) {
  const MagazineType *type = magazine.GetType();
  // The division is between integers, so only whole loads count: 30 rounds of 30 give 1, 29 give 0
  // and 60 give 2.
  const int full = type ? type->GetMaxAmmo() : 0;
  // A type of an addon may give no "count"; its magazines count as one.
  return full > 0 ? magazine.GetAmmo() / full : 1;
}

// One shared bit with the mask is enough for a match, while one shared bit with excluded rules a
// weapon out; an excluded of 0 rules out none. The first match in carrying order wins.
int FindWeaponBySlotMask(const WeaponsState &state, int mask, int excluded) {
  const RefArray<WeaponType> &weapons = state.GetWeapons();
  for (int i = 0; i < weapons.Size(); ++i) {
    if (!weapons[i]) continue;
    const int slots = weapons[i]->GetWeaponType();
    if ((slots & mask) != 0 && (slots & excluded) == 0) return i;
  }
  return -1;
}

// Looks at every muzzle of every carried weapon, not just the selected one, so a magazine for a
// slung weapon is usable too.
bool IsMagazineUsable(const WeaponsState &state, const MagazineType *type) {
  if (!type) return false;
  for (const Ref<WeaponType> &weapon : state.GetWeapons()) {
    if (!weapon) continue;
    for (const Ref<MuzzleType> &muzzle : weapon->GetMuzzles())
      if (muzzle && muzzle->CanUse(type)) return true;
  }
  return false;
}

// Shares the magazine slots out among the primary, secondary and other groups, then lets each
// carried magazine use them up in carrying order. Handgun magazines have slots of their own and
// get a second pass.
void CountMagazineSlots(const WeaponsState &state, const EntityAIType *type, MagazineSlotSummary &summary) {
  summary = MagazineSlotSummary();
  const int primary = FindWeaponBySlotMask(state, WeaponKindPrimary, 0);
  const int secondary = FindWeaponBySlotMask(state, WeaponKindSecondary, 0);
  const int handGun = FindWeaponBySlotMask(state, WeaponKindHandGun, 0);
  summary._primaryMuzzle = WeaponSlotsMuzzle(state, primary, 0);
  // A primary weapon's second muzzle (a grenade launcher) stands for the
  // secondary weapon when there is none.
  summary._secondaryMuzzle =
      secondary >= 0 ? WeaponSlotsMuzzle(state, secondary, 0) : WeaponSlotsMuzzle(state, primary, 1);
  summary._handGunMuzzle = WeaponSlotsMuzzle(state, handGun, 0);

  const int capacity = type ? type->GetWeaponSlots() : 0;
  const int slots = WeaponSlotsMagazineCount(capacity);
  // With 12 slots and both muzzles the split is 5, 7 and 0. Without a secondary muzzle it is 5, 0
  // and 7, and without a primary one 0, 12 and 0. The three parts add up to the capacity in each
  // case.
  if (summary._primaryMuzzle) summary._freePrimary = std::min(slots, WeaponSlotsPrimaryMagazines);
  if (summary._secondaryMuzzle) summary._freeSecondary = slots - summary._freePrimary;
  summary._freeOther = slots - summary._freePrimary - summary._freeSecondary;

  for (const Ref<Magazine> &magazine : state.GetMagazines()) {
    // Empty magazines take no room in this summary, whereas CheckMagazineSlots does charge them
    // their slots.
    if (!magazine || magazine->GetAmmo() <= 0 || !magazine->GetType()) continue;
    const MagazineType *magazineType = magazine->GetType();
    const int need = WeaponSlotsMagazineCount(magazineType->GetMagazineType());
    // A magazine that needs only handgun slots is left to the second pass.
    if (need <= 0) continue;
    // The group's own free slots first, then those of the others.
    int *from[3];
    int *used;
    float *full;
    // The order of the tests matters: a type that both muzzles take is counted for the primary
    // one.
    if (WeaponSlotsTakes(summary._primaryMuzzle, magazineType)) {
      from[0] = &summary._freePrimary, from[1] = &summary._freeOther, from[2] = &summary._freeSecondary;
      used = &summary._usedPrimary, full = &summary._fullPrimary;
    } else if (WeaponSlotsTakes(summary._secondaryMuzzle, magazineType)) {
      from[0] = &summary._freeSecondary, from[1] = &summary._freeOther, from[2] = &summary._freePrimary;
      used = &summary._usedSecondary, full = &summary._fullSecondary;
    } else {
      from[0] = &summary._freeOther, from[1] = &summary._freeSecondary, from[2] = &summary._freePrimary;
      used = &summary._usedOther, full = &summary._fullOther;
    }
    // The first magazine that does not fit ends the pass, so later ones are not counted even if
    // they are smaller. Past this test the three groups together cover the need, so the loop below
    // brings left to 0 and no free count below 0.
    if (*from[0] + *from[1] + *from[2] < need) break;
    *used += need;
    *full += float(MagazineFullCount(*magazine));
    // A need of 2 with free counts of 1, 3 and 0 takes 1 from the own group and 1 from the next.
    // The whole need is still booked as used by the own group.
    int left = need;
    for (int *free : from) {
      const int taken = std::min(*free, left);
      *free -= taken;
      left -= taken;
    }
  }

  // Without a handgun muzzle the handgun counts stay as the reset above left them.
  if (!summary._handGunMuzzle) return;
  summary._freeHandGun = WeaponSlotsHandGunCount(capacity);
  for (const Ref<Magazine> &magazine : state.GetMagazines()) {
    if (!magazine || magazine->GetAmmo() <= 0 || !magazine->GetType()) continue;
    const MagazineType *magazineType = magazine->GetType();
    const int need = WeaponSlotsHandGunCount(magazineType->GetMagazineType());
    if (need <= 0 || !summary._handGunMuzzle->CanUse(magazineType)) continue;
    // Unlike in the first pass, a magazine that does not fit also sets the free count to 0 before
    // the pass ends.
    if (summary._freeHandGun < need) {
      summary._freeHandGun = 0;
      break;
    }
    summary._usedHandGun += need;
    summary._fullHandGun += float(MagazineFullCount(*magazine));
    summary._freeHandGun -= need;
  }
}

// Builds both keys anew on each call, scanning the muzzles for each; the sort in
// CheckMagazineSlots computes its keys once beforehand instead.
int CompareMagazinesForRemoval(const Magazine *a, const Magazine *b, const WeaponsState &state) {
  return WeaponSlotsCompareKeys(WeaponSlotsKeyOf(a, state), WeaponSlotsKeyOf(b, state));
}

// ---- the entity's checks ----

bool EntityAIFull::CheckWeaponSlots(const WeaponType *weapon, RefArray<WeaponType> &conflicts,
                                    const RefArray<WeaponType> &carried) const {
  // Cleared before any return, so the caller never sees conflicts of an earlier query. A true
  // result with conflicts means that the weapon fits only once those are gone.
  conflicts.Clear();
  // A weapon type that is already carried is refused, not listed as a conflict.
  if (!weapon || carried.Find(weapon) >= 0) return false;
  const int slots = weapon->GetWeaponType();
  if (slots == 0) return true;
  if ((slots & WeaponKindMagazines) != 0)
    FailedAssertion(WeaponSlotsSource::File, WeaponSlotsSource::WeaponNeedsMagazineSlotsLine, WeaponSlotsSource::WeaponNeedsMagazineSlots);
  const EntityAIType *type = GetAIType();
  const WeaponSlotsNeeds capacity(type ? type->GetWeaponSlots() : 0);
  WeaponSlotsNeeds need(slots);
  // If the weapon alone needs more than the capacity, no removal could help.
  if (need.Exceeds(capacity)) return false;
  // The carried weapons in order join the new one as long as they leave
  // room; those that do not would have to go.
  for (const Ref<WeaponType> &held : carried) {
    if (!held) continue;
    // The need grows with each weapon that may stay, so earlier ones take precedence. For a new
    // primary weapon with room for one primary and one secondary, a held primary makes a sum of 2
    // and is listed, while a held secondary joins the need.
    const WeaponSlotsNeeds sum = need + WeaponSlotsNeeds(held->GetWeaponType());
    if (sum.Exceeds(capacity)) conflicts.Add(held);
    else need = sum;
  }
  return true;
}

bool EntityAIFull::CheckWeapon(const WeaponType *weapon, RefArray<WeaponType> &conflicts) const {
  return CheckWeaponSlots(weapon, conflicts, _weaponsState.GetWeapons());
}

bool EntityAIFull::CheckMagazineSlots(const MagazineType *type, RefArray<Magazine> &conflicts,
                                      const RefArray<Magazine> &carried, bool keepLoaded) const {
  conflicts.Clear();
  if (!type) return false;
  const int slots = type->GetMagazineType();
  if (slots == 0) return true;
  if ((slots & (WeaponKindMagazines | WeaponKindHandGunMagazines)) != slots)
    FailedAssertion(WeaponSlotsSource::File, WeaponSlotsSource::MagazineNeedsOtherSlotsLine, WeaponSlotsSource::MagazineNeedsOtherSlots);
  const EntityAIType *entityType = GetAIType();
  const int capacity = entityType ? entityType->GetWeaponSlots() : 0;
  // From here on the free counts are what is left with the new magazine already in place, so a
  // negative one tells how many slots are lacking: a capacity of 12, a new magazine of 1 and
  // carried ones of 12 give -1.
  int free = WeaponSlotsMagazineCount(capacity) - WeaponSlotsMagazineCount(slots);
  int freeHandGun = WeaponSlotsHandGunCount(capacity) - WeaponSlotsHandGunCount(slots);
  if (free <= 0 && freeHandGun <= 0) return false;

  // Every carried magazine takes its slots; those that may go are the
  // candidates.
  WeaponSlotsCandidates candidates;
  for (const Ref<Magazine> &magazine : carried) {
    const MagazineType *carriedType = magazine ? magazine->GetType() : nullptr;
    if (!carriedType) continue;
    const int carriedSlots = carriedType->GetMagazineType();
    if (carriedSlots == 0) continue;
    // The slots are charged before the tests below, because a magazine that has to stay takes up
    // room as well.
    free -= WeaponSlotsMagazineCount(carriedSlots);
    freeHandGun -= WeaponSlotsHandGunCount(carriedSlots);
    const bool empty = magazine->GetAmmo() <= 0;
    // Giving up a magazine with ammo for another of the same type is ruled out; an empty one may
    // be exchanged.
    if (carriedType == type && !empty) continue;
    if (keepLoaded && IsMagazineLoaded(magazine)) continue;
    candidates.Add(WeaponSlotsCandidate{magazine.GetRef(), carriedSlots, {}});
  }
  // With room for everything no candidate is needed, and the conflicts stay empty.
  if (free >= 0 && freeHandGun >= 0) return true;

  const WeaponsState &state = _weaponsState;
  // The keys are worked out only now that something has to go, and once per candidate, as each
  // means a scan of the carried weapons' muzzles.
  for (WeaponSlotsCandidate &candidate : candidates) candidate.key = WeaponSlotsKeyOf(candidate.magazine, state);
  QuickSortUnstable(candidates.Data(), candidates.Size(),
                    [](const WeaponSlotsCandidate &a, const WeaponSlotsCandidate &b) {
                      return WeaponSlotsCompareKeys(a.key, b.key);
                    });
  // Each candidate gives its slots back; it stays listed while its kind of
  // slot still lacks room without it.
  for (const WeaponSlotsCandidate &candidate : candidates) {
    const int need = WeaponSlotsMagazineCount(candidate.slots);
    const int needHandGun = WeaponSlotsHandGunCount(candidate.slots);
    // With free at -1 and two candidates of one slot each, the first raises it to 0, which is
    // below its need of 1, so it is listed. The second raises it to 1 and may stay.
    free += need;
    freeHandGun += needHandGun;
    if (need > 0) {
      const int itemI = candidate.slots & ~WeaponKindHandGunMagazines;
      if ((itemI & WeaponKindMagazines) != itemI)
        FailedAssertion(WeaponSlotsSource::File, WeaponSlotsSource::CandidateMagazineLine, WeaponSlotsSource::CandidateMagazine);
      if (free < need) conflicts.Add(Ref<Magazine>(candidate.magazine));
    } else if (needHandGun > 0) {
      const int itemIHandGun = candidate.slots & ~WeaponKindMagazines;
      if ((itemIHandGun & WeaponKindHandGunMagazines) != itemIHandGun)
        FailedAssertion(WeaponSlotsSource::File, WeaponSlotsSource::CandidateHandGunMagazineLine, WeaponSlotsSource::CandidateHandGunMagazine);
      if (freeHandGun < needHandGun) conflicts.Add(Ref<Magazine>(candidate.magazine));
    } else {
      FailedCheck(WeaponSlotsSource::File, WeaponSlotsSource::UnexpectedMagazineLine, WeaponSlotsSource::UnexpectedMagazine);
    }
  }
  // The loop has given back the slots of all candidates, listed or not. If that still leaves too
  // little room, removal cannot help, and the list is emptied so that nobody drops magazines in
  // vain.
  if (free >= 0 && freeHandGun >= 0) return true;
  conflicts.Clear();
  return false;
}

bool EntityAIFull::CheckMagazine(const Magazine *magazine, RefArray<Magazine> &conflicts) const {
  if (!magazine) {
    conflicts.Clear();
    return false;
  }
  return CheckMagazineType(magazine->GetType(), conflicts);
}

// Checks against the entity's own magazines and asks for loaded ones to be kept, so a magazine
// with ammo in a weapon slot never becomes a conflict here.
bool EntityAIFull::CheckMagazineType(const MagazineType *type, RefArray<Magazine> &conflicts) const {
  return CheckMagazineSlots(type, conflicts, _weaponsState.GetMagazines(), true);
}

bool EntityAIFull::IsMagazineLoaded(const Magazine *magazine) const {
  // An empty magazine does not count as loaded even while it sits in a slot, which leaves it open
  // to exchange.
  if (!magazine || magazine->GetAmmo() <= 0) return false;
  for (int i = 0; i < _weaponsState.CountSlots(); ++i)
    if (_weaponsState.GetSlot(i)._magazine.GetRef() == magazine) return true;
  return false;
}

// ---- adding and removing ----

int EntityAIFull::AddWeaponChecked(WeaponType *weapon, bool force, bool reload, bool notify) {
  if (!weapon) return -1;
  WeaponSlotsCheckAddon(weapon->GetParClass(), weapon->GetName());
  if (!force) {
    // The conflicts are only counted: a weapon that would fit after an exchange is refused with
    // -1, and making room first is up to the caller. With force the slot check is skipped, but the
    // addon report above still happens.
    RefArray<WeaponType> conflicts;
    if (!CheckWeapon(weapon, conflicts) || conflicts.Size() > 0) return -1;
  }
  return _weaponsState.AddWeapon(this, weapon, reload, notify);
}

int EntityAIFull::AddMagazineChecked(Magazine *magazine, bool force, bool autoReload) {
  if (!magazine) return -1;
  if (const MagazineType *type = magazine->GetType()) WeaponSlotsCheckAddon(type->GetParClass(), type->GetName());
  // The same rule as for weapons: one conflict is enough for a refusal unless the add is forced.
  if (!force) {
    RefArray<Magazine> conflicts;
    if (!CheckMagazine(magazine, conflicts) || conflicts.Size() > 0) return -1;
  }
  return _weaponsState.AddMagazine(this, magazine, autoReload);
}

int EntityAIFull::AddWeaponByName(const char *name, bool force, bool reload, bool notify) {
  Ref<WeaponType> weapon = WeaponTypes().New(name);
  // A name of a script or a saved equipment that names no class adds
  // nothing.
  if (!weapon || !HasConfigClass(weapon->GetParClass())) return -1;
  return AddWeaponChecked(weapon, force, reload, notify);
}

int EntityAIFull::AddMagazineByName(const char *name, bool force) {
  Ref<MagazineType> type = MagazineTypes().New(name);
  if (!type || !HasConfigClass(type->GetParClass())) return -1;
  // Released with this reference when it is refused.
  Ref<Magazine> magazine = new Magazine(type);
  // A magazine added by name starts with its type's full ammo.
  magazine->SetAmmo(type->GetMaxAmmo());
  const int index = AddMagazineChecked(magazine, force);
  if (index < 0) return -1;
  // Reached only for an accepted magazine, which the local reference keeps alive for this call.
  SetMagazineAtRest(*magazine);
  return index;
}

// The removals from here on go straight to the weapons state. Unlike the adds they check no slots
// or addons and report no result.
void EntityAIFull::RemoveWeaponByName(const char *name) { _weaponsState.RemoveWeaponByName(this, name, true); }

void EntityAIFull::RemoveMagazineByName(const char *name) { _weaponsState.RemoveMagazineByName(name); }

void EntityAIFull::RemoveMagazinesByName(const char *name) { _weaponsState.RemoveMagazinesByName(name); }

void EntityAIFull::RemoveAllWeapons(bool all) { _weaponsState.RemoveAllWeapons(this, all); }

void EntityAIFull::RemoveAllItems() { _weaponsState.RemoveItemWeapons(); }

void EntityAIFull::RemoveAllMagazines() { _weaponsState.RemoveAllMagazines(this); }
