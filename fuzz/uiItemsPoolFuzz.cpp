// Two runs, chosen by the first byte. Steps: a mission class of weapon and
// magazine entries with any counts, loaded into a pool, then up to 200
// takes, placements and drops into any slots of one unit's entry of any
// slot mask. Weapon change: an entry of any slot mask with weapons and
// magazines laid into its slots, a pool of any stock, then the magazine
// filling of the primary (0, 6), the secondary (6, 12) and a weapon of both
// slots (0, 12), the handgun filling (12, 20) and the give-back of what no
// weapon takes. After every call the pool and the entry together hold each
// magazine exactly once, and a magazine of size n fills n consecutive slots
// of its own range.
#include <map>
#include <string>

#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Ui/itemsPool.hpp"
#include "lib/Ui/unitWeaponsInfo.hpp"

namespace {

const char PoolFuzzConfig[] = R"(
class CfgAmmo { class Bullet { simulation = "shotBullet"; hit = 1; }; };
class CfgMagazines {
  class Public { scope = 2; count = 1; type = 256; ammo = "Bullet"; };
  class RifleMag : Public { count = 30; };
  class Rocket : Public { type = 512; };
  class Big : Public { type = 3840; };
  class PistolMag : Public { count = 8; type = 16; };
  class PistolDrum : Public { count = 8; type = 48; };
  class Both : Public { type = 272; };
  class Hidden : Public { scope = 1; };
  class NoSize : Public { type = 0; };
  class Triple : Public { type = 768; };
  class Five : Public { type = 1280; };
  class Twelve : Public { type = 3072; };
  class Nine : Public { type = 144; };
};
class CfgWeapons {
  class Public { scope = 2; muzzles[] = {"this"}; modes[] = {"this"}; magazines[] = {}; };
  class Rifle : Public { type = 1; magazines[] = {"RifleMag"}; };
  class Launcher : Public { type = 4; magazines[] = {"Rocket", "Big"}; };
  class Combo : Public { type = 5; magazines[] = {"RifleMag", "Rocket"}; };
  class Pistol : Public { type = 2; magazines[] = {"PistolMag", "PistolDrum"}; };
  class Binocular : Public { type = 4096; };
  class Item : Public { type = 131072; };
  class Odd : Public { type = 0x7FFFFFFF; };
  class Hidden : Public { scope = 1; type = 1; };
  class Heavy : Public { type = 1; magazines[] = {"Twelve", "RifleMag"}; };
  class Mortar : Public { type = 4; magazines[] = {"Five", "Triple", "Both"}; };
  class Revolver : Public { type = 2; magazines[] = {"Nine", "Both"}; };
  class Unarmed : Public { type = 1; };
  class Throw : Public { type = 0; magazines[] = {"Both"}; };
};
)";

const char *const PoolFuzzWeapons[] = {"Rifle", "Launcher", "Combo", "Pistol", "Binocular", "Item", "Odd", "Hidden", "None"};
const char *const PoolFuzzMagazines[] = {"RifleMag", "Rocket", "Big", "PistolMag", "PistolDrum", "Both", "Hidden", "NoSize", "None"};
constexpr int PoolFuzzWeaponCount = int(sizeof(PoolFuzzWeapons) / sizeof(PoolFuzzWeapons[0]));
constexpr int PoolFuzzMagazineCount = int(sizeof(PoolFuzzMagazines) / sizeof(PoolFuzzMagazines[0]));
// What the weapon change run lays and places: weapons of every main and
// handgun kind, and magazines of each range by their sizes.
const char *const PoolFuzzFillWeapons[] = {"Rifle", "Launcher", "Combo", "Pistol", "Heavy",
                                           "Mortar", "Revolver", "Unarmed", "Item", "None"};
const char *const PoolFuzzMainMagazines[] = {"RifleMag", "Rocket", "Triple", "Five", "Twelve", "Big", "Both"};
const char *const PoolFuzzHandGunMagazines[] = {"PistolMag", "PistolDrum", "Nine", "Both"};
template <class T, size_t N> const char *PoolFuzzPick(FuzzBytes &in, T (&names)[N]) { return names[in.Byte() % N]; }

// A count of a mission entry: small ones mostly, any number sometimes
// (weapons only: the clamp keeps them to a pool's limit).
int PoolFuzzCount(FuzzBytes &in, bool any) {
  if (any && in.Byte() % 8 == 0) return in.Int();
  return int(in.Byte() % 24) - 4;
}

std::string PoolFuzzMission(FuzzBytes &in) {
  std::string text = "class Weapons {";
  for (int n = in.Byte() % 6; n > 0; --n)
    text += std::string(" class ") + PoolFuzzWeapons[in.Byte() % PoolFuzzWeaponCount] + " { count = " +
            std::to_string(PoolFuzzCount(in, true)) + "; };";
  text += " };";
  if (in.Byte() % 4 == 0) return text;
  text += " class Magazines {";
  for (int n = in.Byte() % 6; n > 0; --n)
    text += std::string(" class ") + PoolFuzzMagazines[in.Byte() % PoolFuzzMagazineCount] + " { count = " +
            std::to_string(PoolFuzzCount(in, false)) + "; };";
  return text + " };";
}

// Each magazine once in the pool or in one run of the entry's slots of its
// own range, as long as it fills.
bool PoolFuzzHoldsEachMagazineOnce(const FixedItemsPool &pool, const UnitWeaponsInfo &info) {
  std::map<const Magazine *, int> seen;
  for (const Ref<Magazine> &magazine : pool.GetMagazines())
    if (!magazine || ++seen[magazine.GetRef()] > 1) return false;
  for (int i = 0; i < GearMagazineSlots;) {
    const Magazine *magazine = info.magazines[i].GetRef();
    if (!magazine) {
      ++i;
      continue;
    }
    if (++seen[magazine] > 1) return false;
    // Its size in the range it is in; a magazine with both fields may sit
    // in either.
    const int mask = magazine->GetType()->GetMagazineType();
    const bool handGun = i >= GearHandGunMagazineBase;
    const int size = handGun ? (mask >> 4) & 0xF : (mask >> 8) & 0xF;
    const int end = handGun ? GearMagazineSlots : GearHandGunMagazineBase;
    if (size == 0 || i + size > end) return false;
    for (int j = i; j < i + size; ++j)
      if (info.magazines[j].GetRef() != magazine) return false;
    i += size;
  }
  return true;
}

// Magazines of the names laid from first while they fit before end, each
// over its size in that range; a zero byte leaves a slot empty.
void PoolFuzzLay(FuzzBytes &in, UnitWeaponsInfo &info, int first, int end, bool handGun) {
  for (int i = first; i < end && in.More();) {
    if (in.Byte() % 3 == 0) {
      ++i;
      continue;
    }
    const Ref<MagazineType> type = MagazineTypes().New(handGun ? PoolFuzzPick(in, PoolFuzzHandGunMagazines)
                                                               : PoolFuzzPick(in, PoolFuzzMainMagazines));
    const int mask = type->GetMagazineType();
    const int size = handGun ? (mask >> 4) & 0xF : (mask >> 8) & 0xF;
    if (i + size > end) break;
    const Ref<Magazine> magazine = new Magazine(type);
    for (int k = i; k < i + size; ++k) info.magazines[k] = magazine;
    i += size;
  }
}

// The weapon change run: the entry and the pool from the input, then the
// fillings and the give-back.
void PoolFuzzWeaponChange(FuzzBytes &in) {
  FixedItemsPool pool;
  UnitWeaponsInfo info;
  info.weaponSlots = in.Int();
  const Ref<WeaponType> placed[] = {WeaponTypes().New(PoolFuzzPick(in, PoolFuzzFillWeapons)),
                                    WeaponTypes().New(PoolFuzzPick(in, PoolFuzzFillWeapons)),
                                    WeaponTypes().New(PoolFuzzPick(in, PoolFuzzFillWeapons)),
                                    WeaponTypes().New(PoolFuzzPick(in, PoolFuzzFillWeapons))};
  info.weapons[0] = placed[0];
  info.weapons[1] = placed[1];
  info.weapons[4] = placed[3];
  PoolFuzzLay(in, info, 0, GearHandGunMagazineBase, false);
  PoolFuzzLay(in, info, GearHandGunMagazineBase, GearMagazineSlots, true);
  for (int n = in.Byte() % 40; n > 0; --n) {
    const bool handGun = in.Byte() % 3 == 0;
    pool.AddMagazine(new Magazine(MagazineTypes().New(handGun ? PoolFuzzPick(in, PoolFuzzHandGunMagazines)
                                                              : PoolFuzzPick(in, PoolFuzzMainMagazines))));
  }
  if (!PoolFuzzHoldsEachMagazineOnce(pool, info)) __builtin_trap();
  pool.FillMagazines(info, placed[0], 0, 6);
  if (!PoolFuzzHoldsEachMagazineOnce(pool, info)) __builtin_trap();
  pool.FillMagazines(info, placed[1], 6, 12);
  if (!PoolFuzzHoldsEachMagazineOnce(pool, info)) __builtin_trap();
  info.weapons[0] = info.weapons[1] = placed[2];
  pool.FillMagazines(info, placed[2], 0, 12);
  if (!PoolFuzzHoldsEachMagazineOnce(pool, info)) __builtin_trap();
  pool.FillHandgunMagazines(info, placed[3], GearHandGunMagazineBase, GearMagazineSlots);
  if (!PoolFuzzHoldsEachMagazineOnce(pool, info)) __builtin_trap();
  pool.DropUnusableMagazines(info);
  if (!PoolFuzzHoldsEachMagazineOnce(pool, info)) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngineConfig(PoolFuzzConfig, 0, data, size, [](FuzzBytes &in) {
    if (in.Byte() % 2 == 1) {
      PoolFuzzWeaponChange(in);
      ClearFuzzConfigAndTypes();
      return;
    }
    FixedItemsPool pool;
    {
      const std::string mission = PoolFuzzMission(in);
      ParamFile file;
      if (file.ParseText(mission.c_str(), mission.size(), "description.ext") == LSOK) pool.Load(file);
    }
    UnitWeaponsInfo info;
    info.weaponSlots = in.Int();
    for (int step = 0; step < 200 && in.More(); ++step) {
      const int slot = in.Byte() % 4 == 0 ? in.Int() : int(in.Byte() % 24) - 2;
      const Ref<WeaponType> weapon = WeaponTypes().New(PoolFuzzWeapons[in.Byte() % PoolFuzzWeaponCount]);
      const Ref<MagazineType> type = MagazineTypes().New(PoolFuzzMagazines[in.Byte() % PoolFuzzMagazineCount]);
      switch (in.Byte() % 6) {
      case 0: pool.TakeWeapon(info, weapon); break;
      case 1: pool.TakeMagazine(info, type); break;
      case 2: pool.PutWeaponToSlot(info, slot, weapon); break;
      case 3: pool.PutMagazineToSlot(info, slot, type); break;
      case 4: pool.DropWeapon(info, info.weapons[unsigned(slot) % GearWeaponSlots]); break;
      default: pool.DropMagazine(info, info.magazines[unsigned(slot) % GearMagazineSlots]); break;
      }
      if (!PoolFuzzHoldsEachMagazineOnce(pool, info)) __builtin_trap();
    }
    pool.Clear();
    info = UnitWeaponsInfo();
    ClearFuzzConfigAndTypes();
  });
}
