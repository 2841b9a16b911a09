#pragma once
// The slot rules of weapons and magazines, read from a weapons state and
// the slot capacity of its entity type: which carried weapon answers a slot
// mask, which magazine types the carried weapons can fire, how the magazine
// slots divide between the weapons' ammunition, and the order in which
// carried magazines give way to a new one. The checks that decide what fits
// are EntityAIFull's (entityAI.hpp, weaponSlots.cpp).
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/weaponType.hpp"

class EntityAIType;
class WeaponsState;

namespace WeaponSlotsSource {
// Source position of the reports on slot values that break the rules.
constexpr const char *File = "lib/person";
constexpr int WeaponNeedsMagazineSlotsLine = 1033;
constexpr const char *WeaponNeedsMagazineSlots = "(slots & 0x00000F00) == 0";
constexpr int MagazineNeedsOtherSlotsLine = 1155;
constexpr const char *MagazineNeedsOtherSlots = "(slots & (0x00000F00 | 0x000000F0)) == slots";
constexpr int CandidateMagazineLine = 1200;
constexpr const char *CandidateMagazine = "(itemI & 0x00000F00) == itemI";
constexpr int CandidateHandGunMagazineLine = 1208;
constexpr const char *CandidateHandGunMagazine = "(itemIHandGun & 0x000000F0) == itemIHandGun";
constexpr int UnexpectedMagazineLine = 1216;
constexpr const char *UnexpectedMagazine = "Unexpected magazine type";
} // namespace WeaponSlotsSource

// How the magazine slots of an entity divide between the ammunition of its
// weapons (CountMagazineSlots): the muzzle that stands for each weapon,
// the slots still free for each group, and the slots and full magazines
// the counted magazines of each group take.
struct MagazineSlotSummary {
  // The primary weapon's first muzzle; the secondary weapon's first, or
  // without a secondary weapon the primary weapon's second; the handgun's
  // first. Null for none.
  const MuzzleType *_primaryMuzzle = nullptr;
  const MuzzleType *_secondaryMuzzle = nullptr;
  const MuzzleType *_handGunMuzzle = nullptr;
  int _freePrimary = 0, _freeSecondary = 0, _freeOther = 0, _freeHandGun = 0;
  int _usedPrimary = 0, _usedSecondary = 0, _usedOther = 0, _usedHandGun = 0;
  float _fullPrimary = 0, _fullSecondary = 0, _fullOther = 0, _fullHandGun = 0;
};

// The number of full magazines the magazine holds: its rounds divided by
// the type's "count" (1 when full, 0 when partly used); 1 when the type
// gives no "count" above 0, as for a magazine without a type.
int MagazineFullCount(const Magazine &magazine);

// The index of the first carried weapon whose "type" shares a bit with the
// mask and none with the excluded mask; -1 for none.
int FindWeaponBySlotMask(const WeaponsState &state, int mask, int excluded);
// Some muzzle of some carried weapon takes magazines of the type.
bool IsMagazineUsable(const WeaponsState &state, const MagazineType *type);
// The division of the type's magazine slots ("weaponSlots") between the
// state's weapons. The first five magazine slots belong to the primary
// weapon, the rest to the secondary one, what neither holds to other
// magazines. The carried magazines with rounds are counted in order into
// the group of the first muzzle that takes them (primary, secondary, other),
// taking slots of the other groups when their own are used up; the first
// one that finds no room ends the count and is not counted itself. The
// handgun's magazines count against the handgun magazine slots alike.
void CountMagazineSlots(const WeaponsState &state, const EntityAIType *type, MagazineSlotSummary &summary);
// The order in which carried magazines give way to a new one: negative
// when a goes first, positive when b does, 0 when either may. Empty
// magazines go first, then those no muzzle of the state's weapons takes,
// then the less worth (full magazines times the type's "value").
int CompareMagazinesForRemoval(const Magazine *a, const Magazine *b, const WeaponsState &state);
