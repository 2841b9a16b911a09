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

#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "fuzz/vehicleMessageRounds.hpp"
#include "lib/AirVehicles/helicopter.hpp"
#include "lib/AirVehicles/helicopterTransfer.hpp"
#include "lib/AirVehicles/helicopterType.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Network/networkManager.hpp"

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

// The helicopter's wishes are open to the checks.
class HeliMessagesFuzzHeli : public FixedMassVehicle<HelicopterAuto, 5000> {
public:
  using FixedMassVehicle::FixedMassVehicle;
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

void HeliMessagesFuzzFill(FuzzBytes &in, NetworkMessage &message) {
  if (auto *c = dynamic_cast<NetworkMessageCreateHelicopter *>(&message)) c->rotorSpeed = FuzzVehicleFloat(in);
  if (auto *u = dynamic_cast<NetworkMessageUpdateHelicopter *>(&message)) {
    u->rotorSpeedWanted = FuzzVehicleFloat(in);
    u->state = in.Byte() % 2 ? int32_t(in.Byte() % 6) : in.Int();
    u->pilotHeight = FuzzVehicleFloat(in);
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
    u->fuel = FuzzVehicleFloat(in);
  }
  FuzzVehiclePositionItems(in, message);
  if (auto *h = dynamic_cast<NetworkMessageUpdatePositionHelicopter *>(&message)) {
    float *const wishes[] = {&h->backRotorWanted, &h->mainRotorWanted, &h->cyclicForwardWanted,
                             &h->cyclicAsideWanted, &h->rotorDiveWanted, &h->bankWanted,
                             &h->diveWanted, &h->pilotHeading, &h->pilotDive};
    for (float *wish : wishes) *wish = FuzzVehicleFloat(in);
  }
}

void HeliMessagesFuzzRun(FuzzBytes &in) {
  // Both vehicles are made in full (the last argument of their constructor).
  WithRemoteVehiclePair<HeliMessagesFuzzHeli, HelicopterType, HeliMessagesFuzzNetwork>(
      "FuzzHeli", 50,
      [&](HeliMessagesFuzzHeli &owner, HeliMessagesFuzzHeli &remote, HeliMessagesFuzzNetwork &network) {
        // Each round is received in a client state of its own, as a first
        // update or not.
        FuzzVehicleMessageRounds(
            in, owner, remote,
            {{NMTCreateHelicopter, NMCCreate},
             {NMTUpdateHelicopter, NMCUpdateGeneric},
             {NMTUpdatePositionHelicopter, NMCUpdatePosition}},
            {NMTUpdateObject, NMTUpdateTransport, NMTCreateVehicle, NMTUpdatePositionVehicle, NMTCreateHelicopter,
             NMTUpdateHelicopter, NMTUpdatePositionHelicopter},
            [&](NetworkMessage &message, NetworkMessageContext &receive) {
              HeliMessagesFuzzFill(in, message);
              receive.SetInitialUpdate(in.Byte() & 1);
            },
            [&](const FuzzMessageContext &) { network.clientState = in.Byte() % 12; });
        // Whatever was refused, what a step follows is finite and in range.
        if (!remote.Finite()) std::abort();
        remote.Simulate(0.05f, SimulationImportance(0));
        if (!remote.Position().IsFinite() || !remote.Orientation().Direction().IsFinite()) std::abort();
      },
      true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngineConfig(HeliMessagesFuzzConfig, 200000, data, size, HeliMessagesFuzzRun);
}
