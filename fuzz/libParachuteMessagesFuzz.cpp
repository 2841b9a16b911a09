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
#include <memory>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/AirVehicles/parachute.hpp"
#include "lib/Vehicles/vehicleMessages.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

const char ParachuteFuzzConfig[] = R"(
class CfgVehicles {
  class FuzzChute {
    scope = 2; simulation = "parachute"; side = 1; hasDriver = 1; maxSpeed = 36; armor = 1;
    class Turrets {};
  };
};
)";

// The type has no model to take a mass from: the parachute's mass is fixed.
class ParachuteFuzzChute : public ParachuteAuto {
public:
  using ParachuteAuto::ParachuteAuto;
  float GetMass() const override { return 100.0f; }
  float GetInvMass() const override { return 0.01f; }
};

void ParachuteFuzzRun(FuzzBytes &in, const uint8_t *rest, size_t restSize) {
  World world;
  World *previousWorld = GWorld;
  GWorld = &world;
  {
    NetworkManager network;
    NetworkManager *previousNetwork = NetworkManager::SetInstance(&network);
    ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> "FuzzChute";
    Ref<ParachuteType> type = new ParachuteType(cls);
    type->Load(cls, "");
    Ref<ParachuteAuto> owner = new ParachuteFuzzChute(type, nullptr);
    Ref<ParachuteAuto> remote = new ParachuteFuzzChute(type, nullptr);
    remote->SetLocal(false);
    remote->SetNetworkId(NetworkId{1, 1});

    const int32_t others[] = {NMTUpdateObject, NMTUpdateTransport, NMTUpdateTankOrCar, NMTUpdateParachute};
    const NetworkMessageFormat *format = GetNetworkMessageFormat(NMTUpdateParachute);
    for (int round = 0; round < 4 && in.More(); ++round) {
      const int32_t messageType = in.Byte() % 4 == 0 ? others[in.Byte() % 4] : int32_t(NMTUpdateParachute);
      std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(messageType);
      if (!format || !message) continue;
      if (messageType == NMTUpdateParachute) {
        NetworkMessageContext send(message.get(), format, NMCUpdateGeneric, true);
        (void)owner->TransferMsg(send);
      }
      if (auto *t = dynamic_cast<NetworkMessageUpdateTransport *>(message.get())) {
        t->fuel = in.SmallOrAnyFloat(0.125f);
        t->driverHiddenWanted = in.SmallOrAnyFloat(0.125f);
        t->lock = in.Int();
      }
      if (auto *p = dynamic_cast<NetworkMessageUpdateParachute *>(message.get()))
        p->backRotorWanted = in.SmallOrAnyFloat(0.125f);
      NetworkMessageContext receive(message.get(), format, NMCUpdateGeneric, false);
      (void)remote->TransferMsg(receive);
      NetworkMessageContext error(message.get(), format, NMCUpdateGeneric, false);
      (void)remote->CalculateError(error);
      (void)message->CalculateError(*message);
    }
    if (!std::isfinite(remote->GetBackRotorWanted())) std::abort();
    remote->Simulate(1.0f / 15.0f, SimulationImportance(0));

    QIStrStream text(reinterpret_cast<const char *>(rest), static_cast<uint32_t>(restSize));
    ParamArchiveLoad ar(text);
    if (ar.IsLoaded()) {
      for (int pass = 1; pass <= 2; ++pass) {
        ar.SetPass(pass);
        if (owner->Serialize(ar) != LSOK) break;
      }
      for (int32_t version : {20, 0x10005}) {
        ParamArchiveSave save(version);
        (void)owner->Serialize(save);
      }
    }
    owner->CleanUp();
    remote->CleanUp();
    NetworkManager::SetInstance(previousNetwork);
  }
  GWorld = previousWorld;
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
