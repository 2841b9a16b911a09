// Weapon types from configuration text: every class of "CfgWeapons" (with
// any "muzzles", "modes", "magazines" and "opticsPPEffects": strings,
// numbers, arrays, self-references, missing classes, and any other keys)
// loaded through the weapon type bank; then every muzzle is asked whether it
// takes each magazine type loaded, and for both of its aiming cursors.
#include <cstdint>

#include "El/Evaluator/coreCommands.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static EngineDummy *engine = new EngineDummy();
  static const bool registered = [] {
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    RegisterSimpleExpressions();
    return true;
  }();
  (void)registered;
  GEngine = engine;
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  WeaponTypes().Clear();
  MagazineTypes().Clear();
  VehicleTypes().Clear();
  Pars().Clear();
  if (Pars().ParseText(reinterpret_cast<const char *>(data), size, "config.cpp") == LSOK) {
    VehicleTypes().Init();
    ParamEntryPtr weapons = Pars().FindEntry("CfgWeapons");
    for (int i = 0; weapons && weapons->IsClass() && i < weapons->GetEntryCount() && i < 8; ++i) {
      ParamEntryPtr cls = weapons->GetEntry(i);
      if (!cls || !cls->IsClass()) continue;
      Ref<WeaponType> weapon = WeaponTypes().New(cls->GetName().Data());
      if (!weapon) continue;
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
    }
  }
  WeaponTypes().Clear();
  MagazineTypes().Clear();
  VehicleTypes().Clear();
  Pars().Clear();
  GFrameFunctions = previousFrame;
  return 0;
}
