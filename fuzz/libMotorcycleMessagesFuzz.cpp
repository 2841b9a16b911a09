// The motorcycle messages as a peer may send them: the update 112 and the
// position update 113, sometimes a message of another class (an object
// update, a crewed vehicle update, a tank-or-car update, an entity position
// update) in their contexts, with plate texts of any bytes and length, the
// wanted values and the entity's position items of any value; received by a
// remote bike, measured, then one simulation step. The bike's wishes stay
// finite and within -1..1.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "fuzz/motorcycleFuzzConfig.hpp"
#include "fuzz/vehicleMessageRounds.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/GroundVehicles/motorcycle.hpp"
#include "lib/GroundVehicles/motorcycleMessages.hpp"
#include "lib/GroundVehicles/motorcycleType.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

void MotoMessagesFuzzRun(FuzzBytes &in) {
  using Bike = FixedMassVehicle<Motorcycle, 200>;
  WithRemoteVehiclePair<Bike, MotorcycleType>("FuzzBike", 20, [&](Motorcycle &owner, Motorcycle &remote) {
    const auto fillOwn = [&](NetworkMessage &message) {
      if (auto *c = dynamic_cast<NetworkMessageUpdateMotorcycle *>(&message)) {
        c->plateNumber = FuzzPlateText(in);
        c->thrustWanted = FuzzVehicleFloat(in);
        c->turnWanted = FuzzVehicleFloat(in);
      }
    };
    FuzzTankOrCarMessageRounds(in, owner, remote, {NMTUpdateMotorcycle, NMTUpdatePositionMotorcycle}, fillOwn);
    // Whatever was refused, the values a step follows are finite.
    for (float value : {remote.GetThrustWantedValue(), remote.GetTurnWanted()})
      if (!(value >= -1.0f && value <= 1.0f)) std::abort();
    remote.SetStopped(false);
    remote.Simulate(0.05f, SimulationImportance(0));
  });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngineConfig(MotorcycleFuzzConfig, 200000, data, size, MotoMessagesFuzzRun);
}
