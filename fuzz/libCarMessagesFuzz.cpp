// The car messages as a peer may send them: the update 101 and the
// position update 102, sometimes a message of another class (an object
// update, a crewed vehicle update, a tank-or-car update, an entity position
// update) in their contexts, with plate texts of any bytes and length, the
// launcher state, the wanted values and the entity's position items of any
// value; received by a remote car, measured, then one simulation step. The
// car's wishes, launcher state, thrust and steering stay finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "fuzz/vehicleMessageRounds.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/GroundVehicles/car.hpp"
#include "lib/GroundVehicles/carMessages.hpp"
#include "lib/GroundVehicles/carType.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

const char CarMessagesFuzzConfig[] = R"(
class CfgVehicles {
  class FuzzCar {
    scope = 2; simulation = "car"; side = 1; hasDriver = 1; transportSoldier = 1; fuelCapacity = 50;
    maxSpeed = 72; gearBox[] = {-1.2, 0, 1.2, 2.4}; canFloat = 0; wheelCircumference = 2.5; turnCoef = 3;
    terrainCoef = 2; damperSize = 0.2; damperForce = 3; damperDamping = 4; scudModel = "";
    class PlateInfos {}; dammageHalf[] = {}; dammageFull[] = {};
    class Turrets {};
  };
};
)";

void CarMessagesFuzzRun(FuzzBytes &in) {
  WithRemoteVehiclePair<FixedMassVehicle<Car, 1500>, CarType>("FuzzCar", 50, [&](Car &owner, Car &remote) {
    const auto fillOwn = [&](NetworkMessage &message) {
      if (auto *c = dynamic_cast<NetworkMessageUpdateCar *>(&message)) {
        c->plateNumber = FuzzPlateText(in);
        c->scudState = FuzzVehicleFloat(in);
      }
      if (auto *c = dynamic_cast<NetworkMessageUpdatePositionCar *>(&message)) {
        c->rpmWanted = FuzzVehicleFloat(in);
        c->thrustWanted = FuzzVehicleFloat(in);
        c->turnWanted = FuzzVehicleFloat(in);
      }
    };
    FuzzTankOrCarMessageRounds(in, owner, remote, {NMTUpdateCar, NMTUpdatePositionCar}, fillOwn);
    // Whatever was refused, the values a step follows are finite.
    for (float value :
         {remote.GetThrustWantedValue(), remote.GetTurnWanted(), remote.GetRpmWanted(), remote.GetScudState()})
      if (!std::isfinite(value)) std::abort();
    remote.SetStopped(false);
    remote.Simulate(0.05f, SimulationImportance(0));
    if (!std::isfinite(remote.GetThrustValue()) || !std::isfinite(remote.GetTurn())) std::abort();
  });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngineConfig(CarMessagesFuzzConfig, 200000, data, size, CarMessagesFuzzRun);
}
