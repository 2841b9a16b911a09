// A supplier's initial cargo from configuration text: every class of
// "CfgVehicles" (with any "TransportWeapons" and "TransportMagazines"
// entries: names, counts of any sign and size, odd arrays and values, and
// "showWeaponCargo") loaded through the type bank, an entity of each built
// with its supply store, and the cargo emptied again.
#include <cstdint>

#include "El/Evaluator/coreCommands.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/supply.hpp"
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
    ParamEntryPtr vehicles = Pars().FindEntry("CfgVehicles");
    for (int i = 0; vehicles && vehicles->IsClass() && i < vehicles->GetEntryCount() && i < 4; ++i) {
      ParamEntryPtr cls = vehicles->GetEntry(i);
      if (!cls || !cls->IsClass()) continue;
      Ref<EntityType> type = VehicleTypes().New(cls->GetName().Data());
      auto *aiType = dynamic_cast<EntityAIType *>(type.GetRef());
      if (!aiType) continue;
      Ref<EntityAI> entity = new EntityAI(nullptr, aiType, CreateObjectId{});
      if (Supply *supply = entity->GetSupply()) {
        (void)supply->FreeWeaponSpace();
        (void)supply->FreeMagazineSpace();
        supply->ClearCargo();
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
