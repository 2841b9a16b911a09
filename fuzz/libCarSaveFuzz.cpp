// Saved state of a car: archive text with any keys, values, kinds and
// versions (the driving wishes and values, the steering rates, the
// launcher's nozzle, speed and state, the reverse flag and timers), loaded
// in both passes into a new car of a fixed type; the car then saves again
// in a full and a reduced archive. The loaded floats stay finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/GroundVehicles/car.hpp"
#include "lib/GroundVehicles/carType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

const char CarSaveFuzzConfig[] = R"(
class CfgVehicles {
  class FuzzCar {
    scope = 2; simulation = "car"; side = 1; hasDriver = 1; fuelCapacity = 50; armor = 20;
    maxSpeed = 72; gearBox[] = {-1.2, 0, 1.2, 2.4}; canFloat = 0; wheelCircumference = 2.5; turnCoef = 3;
    terrainCoef = 2; damperSize = 0.2; damperForce = 3; damperDamping = 4; scudModel = "";
    class PlateInfos {}; dammageHalf[] = {}; dammageFull[] = {};
    class Turrets {};
  };
};
)";

void CarSaveFuzzRun(ParamArchiveLoad &ar) {
  World world;
  World *previousWorld = GWorld;
  GWorld = &world;
  {
    ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> "FuzzCar";
    Ref<CarType> type = new CarType(cls);
    type->Load(cls, "");
    Ref<Car> car = new Car(type, nullptr);
    for (int pass = 1; pass <= 2; ++pass) {
      ar.SetPass(pass);
      if (car->Serialize(ar) != LSOK) break;
    }
    for (int32_t version : {1, 0x10005}) {
      ParamArchiveSave save(version);
      (void)car->Serialize(save);
    }
    for (float value : {car->GetThrustWantedValue(), car->GetThrustValue(), car->GetTurnWanted(), car->GetTurn(),
                        car->GetTurnBySpeed(), car->GetTurnSpeedWanted(), car->GetScudState(),
                        car->GetReverseTimeLeft(), car->GetForwardTimeLeft()})
      if (!std::isfinite(value)) std::abort();
    if (!car->GetScudPos().IsFinite() || !car->GetScudSpeed().IsFinite()) std::abort();
  }
  GWorld = previousWorld;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngineConfigArchive(CarSaveFuzzConfig, 200000, data, size, CarSaveFuzzRun);
}
