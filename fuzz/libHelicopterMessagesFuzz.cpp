// The helicopter's messages as a peer may send them: the creation 123, the
// update 105 and the position update 106, sometimes a message of another
// class (an object update, a crewed vehicle update, an entity creation or
// position update, the other helicopter messages) in their contexts, with
// members of any value (non-finite floats and vectors, any integers);
// received by a remote AI helicopter, measured, then one simulation step.
// The helicopter's wishes and its frame stay finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/AirVehicles/helicopter.hpp"
#include "lib/AirVehicles/helicopterTransfer.hpp"
#include "lib/AirVehicles/helicopterType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

const char HeliMessagesFuzzConfig[] = R"(
class CfgVehicles {
  class FuzzHeli {
    scope = 2; simulation = "helicopter"; side = 1; hasDriver = 1; transportSoldier = 1; fuelCapacity = 50;
    maxSpeed = 300; mainRotorSpeed = 1; backRotorSpeed = 1; gearRetracting = 1;
    class Turrets {};
  };
};
)";

// The type has no model to take a mass from: the helicopter's mass is
// fixed. Its wishes are open to the checks.
class HeliMessagesFuzzHeli : public HelicopterAuto {
public:
  using HelicopterAuto::HelicopterAuto;
  float GetMass() const override { return 5000.0f; }
  float GetInvMass() const override { return 1.0f / 5000.0f; }
  bool Finite() const {
    const float values[] = {_rotorSpeed,      _rotorSpeedWanted, _mainRotor,    _mainRotorWanted,
                            _backRotorWanted, _cyclicForwardWanted, _cyclicAsideWanted, _rotorDiveWanted,
                            _bankWanted,      _diveWanted,       _pilotHeading, _pilotDive,
                            _pilotHeight};
    for (float v : values)
      if (!std::isfinite(v)) return false;
    return _pilotSpeed.IsFinite() && _stopPosition.IsFinite() && _state >= AutopilotFar &&
           _state <= AutopilotReached && _stopMode >= SMNone && _stopMode <= SMGetOut && _stopResult >= SPFound &&
           _stopResult <= SPNotReady;
  }
};

class HeliMessagesFuzzNetwork : public NetworkManager {
public:
  int32_t GetClientState() const override { return clientState; }
  int32_t clientState = 10;
};

float HeliMessagesFuzzFloat(FuzzBytes &in) { return in.SmallOrAnyFloat(0.125f); }

void HeliMessagesFuzzRun(FuzzBytes &in) {
  World world;
  World *previousWorld = GWorld;
  GWorld = &world;
  {
    HeliMessagesFuzzNetwork network;
    NetworkManager *previousNetwork = NetworkManager::SetInstance(&network);
    ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> "FuzzHeli";
    Ref<HelicopterType> type = new HelicopterType(cls);
    type->Load(cls, "");
    Ref<HeliMessagesFuzzHeli> owner = new HeliMessagesFuzzHeli(type, nullptr, true);
    Ref<HeliMessagesFuzzHeli> remote = new HeliMessagesFuzzHeli(type, nullptr, true);
    owner->SetFuel(50);
    remote->SetFuel(50);
    remote->SetLocal(false);
    remote->SetNetworkId(NetworkId{1, 1});

    const int32_t contexts[] = {NMTCreateHelicopter, NMTUpdateHelicopter, NMTUpdatePositionHelicopter};
    const NetworkMessageClass classes[] = {NMCCreate, NMCUpdateGeneric, NMCUpdatePosition};
    const int32_t others[] = {NMTUpdateObject,     NMTUpdateTransport,  NMTCreateVehicle,
                              NMTUpdatePositionVehicle, NMTCreateHelicopter, NMTUpdateHelicopter,
                              NMTUpdatePositionHelicopter};
    for (int round = 0; round < 4 && in.More(); ++round) {
      const int kind = in.Byte() % 3;
      const int32_t formatType = contexts[kind];
      const NetworkMessageClass messageClass = classes[kind];
      network.clientState = in.Byte() % 12;
      // Mostly the context's own class, filled as an owner sends it.
      const int32_t messageType = in.Byte() % 4 == 0 ? others[in.Byte() % 7] : formatType;
      const NetworkMessageFormat *format = GetNetworkMessageFormat(formatType);
      std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(messageType);
      if (!format || !message) continue;
      if (messageType == formatType) {
        NetworkMessageContext send(message.get(), format, messageClass, true);
        (void)owner->TransferMsg(send);
      }
      if (auto *c = dynamic_cast<NetworkMessageCreateHelicopter *>(message.get()))
        c->rotorSpeed = HeliMessagesFuzzFloat(in);
      if (auto *u = dynamic_cast<NetworkMessageUpdateHelicopter *>(message.get())) {
        u->rotorSpeedWanted = HeliMessagesFuzzFloat(in);
        u->state = in.Byte() % 2 ? int32_t(in.Byte() % 6) : in.Int();
        u->pilotHeight = HeliMessagesFuzzFloat(in);
        u->pilotSpeed = FuzzSmallOrAnyVector(in, 0.125f);
        u->stopMode = in.Byte() % 2 ? int32_t(in.Byte() % 5) : in.Int();
        u->stopResult = in.Byte() % 2 ? int32_t(in.Byte() % 4) : in.Int();
        u->stopPosition = FuzzSmallOrAnyVector(in, 0.125f);
        const uint8_t flags = in.Byte();
        u->pilotSpeedHelper = flags & 1;
        u->pilotHeightHelper = flags & 2;
        u->pilotDirHelper = flags & 4;
        u->pilotGear = flags & 8;
        u->hoveringAutopilot = flags & 16;
        u->fuel = HeliMessagesFuzzFloat(in);
      }
      if (auto *p = dynamic_cast<NetworkMessageUpdatePositionVehicle *>(message.get())) {
        p->position = FuzzSmallOrAnyVector(in, 0.125f);
        p->speed = FuzzSmallOrAnyVector(in, 0.125f);
        p->angVelocity = FuzzSmallOrAnyVector(in, 0.125f);
        p->prec = in.Int();
      }
      if (auto *h = dynamic_cast<NetworkMessageUpdatePositionHelicopter *>(message.get())) {
        float *const wishes[] = {&h->backRotorWanted, &h->mainRotorWanted, &h->cyclicForwardWanted,
                                 &h->cyclicAsideWanted, &h->rotorDiveWanted, &h->bankWanted,
                                 &h->diveWanted, &h->pilotHeading, &h->pilotDive};
        for (float *wish : wishes) *wish = HeliMessagesFuzzFloat(in);
      }
      NetworkMessageContext receive(message.get(), format, messageClass, false);
      receive.SetInitialUpdate(in.Byte() & 1);
      (void)remote->TransferMsg(receive);
      NetworkMessageContext error(message.get(), format, messageClass, false);
      (void)remote->CalculateError(error);
      (void)message->CalculateError(*message);
    }
    // Whatever was refused, what a step follows is finite and in range.
    if (!remote->Finite()) std::abort();
    remote->Simulate(0.05f, SimulationImportance(0));
    if (!remote->Position().IsFinite() || !remote->Orientation().Direction().IsFinite()) std::abort();
    NetworkManager::SetInstance(previousNetwork);
  }
  GWorld = previousWorld;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngineConfig(HeliMessagesFuzzConfig, 200000, data, size, HeliMessagesFuzzRun);
}
