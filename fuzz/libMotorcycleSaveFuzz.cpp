// Saved state of a bike: archive text with any keys, values, kinds and
// versions (the driving wishes and values, the lean and its wanted rate),
// loaded in both passes into a new bike of a fixed type; the bike then
// saves again in a full and a reduced archive. The loaded floats stay
// finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "fuzz/motorcycleFuzzConfig.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/GroundVehicles/motorcycle.hpp"
#include "lib/GroundVehicles/motorcycleType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

void MotoSaveFuzzRun(ParamArchiveLoad &ar) {
  World world;
  World *previousWorld = GWorld;
  GWorld = &world;
  {
    ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> "FuzzBike";
    Ref<MotorcycleType> type = new MotorcycleType(cls);
    type->Load(cls, "");
    Ref<Motorcycle> bike = new Motorcycle(type, nullptr);
    for (int pass = 1; pass <= 2; ++pass) {
      ar.SetPass(pass);
      if (bike->Serialize(ar) != LSOK) break;
    }
    for (int32_t version : {1, 0x10002}) {
      ParamArchiveSave save(version);
      (void)bike->Serialize(save);
    }
    for (float value : {bike->GetThrustWantedValue(), bike->GetThrustValue(), bike->GetTurnWanted(), bike->GetTurn(),
                        bike->GetTurnBySpeed(), bike->GetTurnSpeedWanted()})
      if (!std::isfinite(value)) std::abort();
  }
  GWorld = previousWorld;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngineConfigArchive(MotorcycleFuzzConfig, 200000, data, size, MotoSaveFuzzRun);
}
