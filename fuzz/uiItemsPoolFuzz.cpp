// A mission class of weapon and magazine entries with any counts, loaded
// into a pool, then up to 200 takes, placements and drops into any slots
// of one unit's entry of any slot mask. After every call the pool and the
// entry together hold each magazine exactly once, and a magazine of size n
// fills n consecutive slots of its own range.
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
};
)";

const char *const PoolFuzzWeapons[] = {"Rifle", "Launcher", "Combo", "Pistol", "Binocular", "Item", "Odd", "Hidden", "None"};
const char *const PoolFuzzMagazines[] = {"RifleMag", "Rocket", "Big", "PistolMag", "PistolDrum", "Both", "Hidden", "NoSize", "None"};
constexpr int PoolFuzzWeaponCount = int(sizeof(PoolFuzzWeapons) / sizeof(PoolFuzzWeapons[0]));
constexpr int PoolFuzzMagazineCount = int(sizeof(PoolFuzzMagazines) / sizeof(PoolFuzzMagazines[0]));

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
    const int mask = magazine->GetType()->GetMagazineType();
    const bool handGun = (mask & 0xF0) != 0;
    const int size = handGun ? (mask >> 4) & 0xF : (mask >> 8) & 0xF;
    const int base = handGun ? GearHandGunMagazineBase : 0;
    const int end = handGun ? GearMagazineSlots : GearHandGunMagazineBase;
    if (i < base || i + size > end) return false;
    for (int j = i; j < i + size; ++j)
      if (info.magazines[j].GetRef() != magazine) return false;
    i += size;
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngineConfig(PoolFuzzConfig, 0, data, size, [](FuzzBytes &in) {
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
