// The parachute's update (107) as a peer may send it, sometimes a message of
// another class (an object update, a crewed vehicle update, a tank-or-car
// update) in its context, with the wanted tail value and the crewed
// vehicle's items of any value; received by a remote parachute, measured,
// then one simulation step. The rest of the input is archive text loaded
// into a parachute in both passes and saved again. The wanted tail value
// stays finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "fuzz/vehicleMessageRounds.hpp"
#include "lib/AirVehicles/parachute.hpp"
#include "lib/Vehicles/vehicleMessages.hpp"

namespace {

const char ParachuteFuzzConfig[] = R"(
class CfgVehicles {
  class FuzzChute {
    scope = 2; simulation = "parachute"; side = 1; hasDriver = 1; maxSpeed = 36; armor = 1;
    class Turrets {};
  };
};
)";

void ParachuteFuzzFill(FuzzBytes &in, NetworkMessage &message) {
  if (auto *t = dynamic_cast<NetworkMessageUpdateTransport *>(&message)) {
    t->fuel = FuzzVehicleFloat(in);
    t->driverHiddenWanted = FuzzVehicleFloat(in);
    t->lock = in.Int();
  }
  if (auto *p = dynamic_cast<NetworkMessageUpdateParachute *>(&message)) p->backRotorWanted = FuzzVehicleFloat(in);
}

void ParachuteFuzzRun(FuzzBytes &in, const uint8_t *rest, size_t restSize) {
  // The parachute has no fuel.
  using Chute = FixedMassVehicle<ParachuteAuto, 100>;
  WithRemoteVehiclePair<Chute, ParachuteType>("FuzzChute", 0, [&](ParachuteAuto &owner, ParachuteAuto &remote) {
    const auto fill = [&](NetworkMessage &message, NetworkMessageContext &) { ParachuteFuzzFill(in, message); };
    FuzzVehicleMessageRounds(in, owner, remote, {{NMTUpdateParachute, NMCUpdateGeneric}},
                             {NMTUpdateObject, NMTUpdateTransport, NMTUpdateTankOrCar, NMTUpdateParachute}, fill);
    if (!std::isfinite(remote.GetBackRotorWanted())) std::abort();
    remote.Simulate(1.0f / 15.0f, SimulationImportance(0));

    QIStrStream text(reinterpret_cast<const char *>(rest), static_cast<uint32_t>(restSize));
    ParamArchiveLoad ar(text);
    if (ar.IsLoaded()) {
      for (int pass = 1; pass <= 2; ++pass) {
        ar.SetPass(pass);
        if (owner.Serialize(ar) != LSOK) break;
      }
      for (int32_t version : {20, 0x10005}) {
        ParamArchiveSave save(version);
        (void)owner.Serialize(save);
      }
    }
    owner.CleanUp();
    remote.CleanUp();
  });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngineConfigText(ParachuteFuzzConfig, 200000, [&] {
    // The first half drives the messages, the second is the archive text.
    const size_t half = size / 2;
    FuzzBytes in(data, half);
    ParachuteFuzzRun(in, data + half, size - half);
  });
}
