// Saved state of a crewed vehicle: archive text with any keys, values,
// kinds, "items" counts and versions (turrets, crew references, cargo
// seats, assignments, waiting lists, times, driving orders, lock names),
// loaded in both passes into a vehicle of a fixed type with three cargo
// seats and two turrets (one with a nested turret); the vehicle then saves
// again in a full and an object status archive and answers its seat and
// readiness queries.
#include <cstdint>
#include <cstring>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

const char TransportSaveFuzzConfig[] = R"(
class CfgVehicles {
  class FuzzVehicle {
    scope = 2; simulation = "tank"; side = 6; hasDriver = 1; transportSoldier = 3; fuelCapacity = 50;
    hideProxyInCombat = 1; driverAction = "Driver"; driverInAction = "DriverIn"; getInAction = "GetIn";
    cargoAction[] = {"a", "b"}; cargoCompartments[] = {1}; driverCompartments = 1;
    class Turrets {
      class Main { gunnerCompartments = 2; canHideGunner = 1; class Turrets { class Top { class Turrets {}; }; }; };
      class Second { class Turrets {}; };
    };
  };
};
)";

void TransportSaveFuzzRun(ParamArchiveLoad &ar, int preferred) {
  World world;
  World *previousWorld = GWorld;
  GWorld = &world;
  {
    ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> "FuzzVehicle";
    Ref<TransportType> type = new TransportType(cls);
    type->Load(cls, "");
    Ref<Transport> vehicle = new Transport(type, nullptr, true);
    for (int pass = 1; pass <= 2; ++pass) {
      ar.SetPass(pass);
      if (vehicle->Serialize(ar) != LSOK) break;
    }
    for (int32_t version : {20, 9, 0x10005}) {
      ParamArchiveSave save(version);
      (void)vehicle->Serialize(save);
    }
    (void)vehicle->FindCargoPosition(nullptr, preferred);
    (void)vehicle->CanGetInAny(nullptr);
    (void)vehicle->CanTakeCargoPosition(preferred, nullptr, 3);
    (void)vehicle->GetCargoAction(preferred);
    (void)vehicle->IsReadyToMove();
    vehicle->CleanUp();
  }
  GWorld = previousWorld;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngineConfigText(TransportSaveFuzzConfig, 200000, [&] {
    // The first four bytes choose the preferred cargo seat.
    int32_t preferred = -1;
    if (size >= sizeof preferred) {
      std::memcpy(&preferred, data, sizeof preferred);
      data += sizeof preferred;
      size -= sizeof preferred;
    }
    FuzzLoadArchive(data, size, [&](ParamArchiveLoad &ar) { TransportSaveFuzzRun(ar, preferred); });
  });
}
