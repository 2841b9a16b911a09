// Weapon types from configuration text: every class of "CfgWeapons" (with
// any "muzzles", "modes", "magazines" and "opticsPPEffects": strings,
// numbers, arrays, self-references, missing classes, and any other keys)
// loaded through the weapon type bank; then every muzzle is asked whether it
// takes each magazine type loaded, and for both of its aiming cursors.
#include <cstdint>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Entities/weaponTypes.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithConfigInput(data, size, [] {
    ForFuzzConfigClasses("CfgWeapons", 8, [](const ParamEntryPtr &cls) {
      Ref<WeaponType> weapon = WeaponTypes().New(cls->GetName().Data());
      if (!weapon) return;
      (void)weapon->GetPictureName();
      for (const Ref<MuzzleType> &muzzle : weapon->GetMuzzles()) {
        for (const Ref<MuzzleType> &other : weapon->GetMuzzles())
          for (const Ref<MagazineType> &magazine : other->_magazines) (void)muzzle->CanUse(magazine);
        (void)muzzle->CanUse(nullptr);
        (void)muzzle->GetCursorAim(true);
        (void)muzzle->GetCursorAim(false);
        for (const Ref<WeaponModeType> &mode : muzzle->_modes) {
          MagazineSlot slot;
          slot._mode = mode;
          (void)slot.ShowToPlayer();
        }
      }
    });
  });
}
