// The tank and tank-or-car messages as a peer may send them: the updates 97
// and 98 and the position update 99, sometimes a message of another class
// (an object update, a crewed vehicle update, an entity position update)
// in their contexts, with the brake, the wanted values and the entity's
// position items of any value; received by a remote tank, measured, then
// one simulation step. The tank's wishes, thrusts, frame and speeds stay
// finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "fuzz/vehicleMessageRounds.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/GroundVehicles/tankControl.hpp"
#include "lib/GroundVehicles/tankMessages.hpp"
#include "lib/GroundVehicles/tankType.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

const char TankMessagesFuzzConfig[] = R"(
class CfgVehicles {
  class FuzzTank {
    scope = 2; simulation = "tank"; side = 1; hasDriver = 1; transportSoldier = 1; fuelCapacity = 50;
    maxSpeed = 60; gearBox[] = {-1.2, 0, 1.2, 2.4}; tracksSpeed = 1; gunnerHasFlares = 0;
    class Turrets {};
  };
};
)";

void TankMessagesFuzzRun(FuzzBytes &in) {
  using Tank = FixedMassVehicle<TankWithAI, 40000>;
  WithRemoteVehiclePair<Tank, TankType>("FuzzTank", 50, [&](TankWithAI &owner, TankWithAI &remote) {
    const auto fillOwn = [&](NetworkMessage &message) {
      if (auto *t = dynamic_cast<NetworkMessageUpdatePositionTank *>(&message)) {
        t->rpmWanted = FuzzVehicleFloat(in);
        t->thrustLWanted = FuzzVehicleFloat(in);
        t->thrustRWanted = FuzzVehicleFloat(in);
      }
    };
    FuzzTankOrCarMessageRounds(in, owner, remote, {NMTUpdateTankOrCar, NMTUpdateTank, NMTUpdatePositionTank}, fillOwn);
    // Whatever was refused, the wishes a step follows are finite.
    if (!std::isfinite(remote.GetThrustLWanted()) || !std::isfinite(remote.GetThrustRWanted()) ||
        !std::isfinite(remote.GetRpmWanted()))
      std::abort();
    remote.Simulate(0.05f, SimulationImportance(0));
    if (!std::isfinite(remote.GetThrustL()) || !std::isfinite(remote.GetThrustR())) std::abort();
    // However fast the peer said the tank moved or turned, the step leaves
    // its frame and its speeds finite.
    const Matrix4P &frame = remote.GetTransform();
    if (!frame.Position().IsFinite() || !frame.Direction().IsFinite() || !frame.DirectionUp().IsFinite() ||
        !frame.DirectionAside().IsFinite() || !remote.GetSpeed().IsFinite() || !remote.GetAngVelocity().IsFinite())
      std::abort();
  });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngineConfig(TankMessagesFuzzConfig, 200000, data, size, TankMessagesFuzzRun);
}
