// The boat messages as a peer may send them: the update 108 and the
// position update 109, sometimes a message of another class (an object
// update, a crewed vehicle update, a tank-or-car update, an entity position
// update) in their contexts, with wanted throttles, stop positions, stop
// states of any integer, sink depths and the entity's position items of any
// value; received by a remote AI boat, measured, then one simulation step.
// The boat's wishes, sink depth and stop position stay finite and its stop
// state in its table.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "fuzz/vehicleMessageRounds.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/GroundVehicles/ship.hpp"
#include "lib/GroundVehicles/shipMessages.hpp"
#include "lib/GroundVehicles/shipType.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

const char ShipMessagesFuzzConfig[] = R"(
class CfgVehicles {
  class FuzzBoat {
    scope = 2; simulation = "ship"; side = 1; hasDriver = 1; transportSoldier = 1; fuelCapacity = 50;
    maxSpeed = 36; canFloat = 1; leftEngineEffect = "FuzzEngine"; rightEngineEffect = "FuzzEngine";
    pointPilot = "pilot"; pointCommander = "commander"; memoryPointsLeftEngineEffect = "engineL";
    memoryPointsRightEngineEffect = "engineR";
    class Turrets {};
  };
};
)";

void ShipMessagesFuzzRun(FuzzBytes &in) {
  using Boat = FixedMassVehicle<ShipWithAI, 2000>;
  WithRemoteVehiclePair<Boat, ShipType>("FuzzBoat", 50, [&](ShipWithAI &owner, ShipWithAI &remote) {
    const auto fillOwn = [&](NetworkMessage &message) {
      if (auto *s = dynamic_cast<NetworkMessageUpdateShip *>(&message)) {
        s->thrustLWanted = FuzzVehicleFloat(in);
        s->thrustRWanted = FuzzVehicleFloat(in);
        s->stopPosition = FuzzSmallOrAnyVector(in, 0.125f);
        s->stopState = in.Byte() % 2 ? int32_t(in.Byte() % 6) - 1 : in.Int();
        s->sink = FuzzVehicleFloat(in);
      }
    };
    FuzzTankOrCarMessageRounds(in, owner, remote, {NMTUpdateShip, NMTUpdatePositionShip}, fillOwn);
    // Whatever was refused, the values a step follows are finite and the
    // stop state names a row of its table.
    for (float value : {remote.GetThrustLWanted(), remote.GetThrustRWanted(), remote.GetSink()})
      if (!std::isfinite(value)) std::abort();
    if (!remote.GetStopPositionValue().IsFinite()) std::abort();
    const int32_t state = remote.GetStopState();
    if (state < ShipWithAI::SSNone || state > ShipWithAI::LastStopState) std::abort();
    (void)remote.PredictPosition();
    remote.SetStopped(false);
    remote.Simulate(0.05f, SimulationImportance(0));
  });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngineConfig(ShipMessagesFuzzConfig, 200000, data, size, ShipMessagesFuzzRun);
}
