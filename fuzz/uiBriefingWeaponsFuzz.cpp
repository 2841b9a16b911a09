// A briefing's "weapons.cfg" from the input (read as the binary form, else
// as the text form) loaded into a map display that holds an entry and a
// pool already. A load that fails leaves the information and the pool as
// they were; one that succeeds leaves every magazine object in one place
// only: the slots of one entry, or one place of the pool.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Es/Platform/files.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Ui/itemsPool.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/Ui/unitWeaponsInfo.hpp"
#include "tests/support/tempDir.hpp"

namespace {

constexpr char BriefingWeaponsFuzzConfig[] = R"(
class CfgMagazines {
  class Public { scope = 2; count = 1; type = 256; };
  class Clip : Public { count = 30; };
  class Rocket : Public { type = 512; };
  class PistolClip : Public { type = 16; };
};
class CfgWeapons {
  class Public { scope = 2; muzzles[] = {"this"}; modes[] = {"this"}; magazines[] = {}; };
  class Rifle : Public { type = 1; magazines[] = {"Clip"}; };
  class Launcher : Public { type = 4; magazines[] = {"Rocket"}; };
};
)";

const std::string &BriefingWeaponsFuzzPath() {
  static testsupport::TempDir folder;
  static const std::string path = folder / "weapons.cfg";
  return path;
}

// What the display holds, by object.
struct BriefingWeaponsFuzzState {
  std::vector<const void *> objects;
  bool operator==(const BriefingWeaponsFuzzState &) const = default;
};

BriefingWeaponsFuzzState BriefingWeaponsFuzzSnapshot(DisplayMap &map) {
  BriefingWeaponsFuzzState state;
  state.objects.push_back(&map.GetWeaponsInfo());
  state.objects.push_back(&map.GetPool());
  for (const UnitWeaponsInfo &entry : map.GetWeaponsInfo().GetEntries()) {
    for (const Ref<WeaponType> &weapon : entry.weapons) state.objects.push_back(weapon.GetRef());
    for (const Ref<Magazine> &magazine : entry.magazines) state.objects.push_back(magazine.GetRef());
  }
  for (const Ref<WeaponType> &weapon : map.GetPool().GetWeapons()) state.objects.push_back(weapon.GetRef());
  for (const Ref<Magazine> &magazine : map.GetPool().GetMagazines()) state.objects.push_back(magazine.GetRef());
  return state;
}

// Every magazine object in one entry or one pool place only.
bool BriefingWeaponsFuzzUnique(DisplayMap &map) {
  std::set<const Magazine *> placed;
  for (const UnitWeaponsInfo &entry : map.GetWeaponsInfo().GetEntries()) {
    std::set<const Magazine *> own;
    for (const Ref<Magazine> &magazine : entry.magazines)
      if (magazine) own.insert(magazine.GetRef());
    for (const Magazine *magazine : own)
      if (!placed.insert(magazine).second) return false;
  }
  for (const Ref<Magazine> &magazine : map.GetPool().GetMagazines())
    if (magazine && !placed.insert(magazine.GetRef()).second) return false;
  return true;
}

void BriefingWeaponsFuzzRun() {
  Ref<DisplayMap> map = new DisplayMap();
  UnitWeaponsInfo entry;
  entry.weapons[0] = WeaponTypes().New("Rifle");
  Ref<Magazine> rocket = new Magazine(MagazineTypes().New("Rocket").GetRef());
  entry.magazines[0] = entry.magazines[1] = rocket;
  map->GetWeaponsInfo().Add(entry);
  map->GetPool().AddWeapon(WeaponTypes().New("Launcher"));
  map->GetPool().AddMagazine(new Magazine(MagazineTypes().New("Clip").GetRef()));
  const BriefingWeaponsFuzzState before = BriefingWeaponsFuzzSnapshot(*map);
  if (!map->LoadWeapons(RString(BriefingWeaponsFuzzPath().c_str()))) {
    if (!(BriefingWeaponsFuzzSnapshot(*map) == before)) __builtin_trap();
    return;
  }
  if (!BriefingWeaponsFuzzUnique(*map)) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 1 << 16) return 0;
  const std::string &path = BriefingWeaponsFuzzPath();
  if (!Platform::WriteFileAtomic(path, data, size)) __builtin_trap();
  FuzzWithEngineConfigText(BriefingWeaponsFuzzConfig, 200000, [] {
    BriefingWeaponsFuzzRun();
    ClearFuzzConfigAndTypes();
  });
  (void)Platform::DeleteFile(path);
  return 0;
}
