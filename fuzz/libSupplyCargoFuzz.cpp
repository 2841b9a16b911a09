// A supplier's initial cargo from configuration text: every class of
// "CfgVehicles" (with any "TransportWeapons" and "TransportMagazines"
// entries: names, counts of any sign and size, odd arrays and values, and
// "showWeaponCargo") loaded through the type bank, an entity of each built
// with its supply store, and the cargo emptied again.
#include <cstdint>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/supply.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Entities/weaponTypes.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithConfigInput(data, size, [] {
    ForFuzzConfigClasses("CfgVehicles", 4, [](const ParamEntryPtr &cls) {
      Ref<EntityType> type = VehicleTypes().New(cls->GetName().Data());
      auto *aiType = dynamic_cast<EntityAIType *>(type.GetRef());
      if (!aiType) return;
      Ref<EntityAI> entity = new EntityAI(nullptr, aiType, CreateObjectId{});
      if (Supply *supply = entity->GetSupply()) {
        (void)supply->FreeWeaponSpace();
        (void)supply->FreeMagazineSpace();
        supply->ClearCargo();
      }
    });
  });
}
