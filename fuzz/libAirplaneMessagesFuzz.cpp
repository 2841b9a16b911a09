// The AI airplane's messages as a peer may send them: the update 103 and
// the position update 104, sometimes a message of another class (an object
// update, a crewed vehicle update, an entity position update, the other
// airplane message) in their contexts, with the airplane's members of any
// value (non-finite floats and vectors, any integers) and the entity's
// position items within flying values; received by a remote AI airplane,
// measured, then one simulation step. The airplane's wishes stay
// finite, its flap setting, flight phase, stop mode and result in range and
// its frame finite.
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
#include "lib/AirVehicles/airplane.hpp"
#include "lib/AirVehicles/airplaneType.hpp"
#include "lib/Vehicles/vehicleMessages.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

const char PlaneMessagesFuzzConfig[] = R"(
class CfgVehicles {
  class FuzzPlane {
    scope = 2; simulation = "airplane"; side = 1; hasDriver = 1; transportSoldier = 1; fuelCapacity = 50;
    maxSpeed = 600; landingSpeed = 200; gearRetracting = 1; flaps = 1; vtol = 0;
    class Turrets {};
  };
};
)";

// The type has no model to take a mass from: the airplane's mass is fixed.
// Its wishes are open to the checks.
class PlaneMessagesFuzzPlane : public AirplaneAuto {
public:
  using AirplaneAuto::AirplaneAuto;
  float GetMass() const override { return 10000.0f; }
  float GetInvMass() const override { return 1.0f / 10000.0f; }
  bool Finite() const {
    const float values[] = {_thrustWanted, _thrustVectorWanted, _elevatorWanted, _rudderWanted,
                            _aileronWanted, _pilotBrake,         _pilotSpeed};
    for (float v : values)
      if (!std::isfinite(v)) return false;
    return _stopPosition.IsFinite() && _pilotFlaps >= 0 && _pilotFlaps <= 2 && _planeState >= 0 &&
           _planeState < PlaneStateCount && _stopMode >= SMNone && _stopMode <= SMGetOut && _stopResult >= SPFound &&
           _stopResult <= SPNotReady;
  }
};

float PlaneMessagesFuzzFloat(FuzzBytes &in) { return in.SmallOrAnyFloat(0.125f); }
int32_t PlaneMessagesFuzzSmallOrAny(FuzzBytes &in, int range) {
  return in.Byte() % 2 ? int32_t(in.Byte() % range) - 1 : in.Int();
}

void PlaneMessagesFuzzRun(FuzzBytes &in) {
  World world;
  World *previousWorld = GWorld;
  GWorld = &world;
  {
    NetworkManager network;
    NetworkManager *previousNetwork = NetworkManager::SetInstance(&network);
    ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> "FuzzPlane";
    Ref<AirplaneType> type = new AirplaneType(cls);
    type->Load(cls, "");
    Ref<PlaneMessagesFuzzPlane> owner = new PlaneMessagesFuzzPlane(type, nullptr, true);
    Ref<PlaneMessagesFuzzPlane> remote = new PlaneMessagesFuzzPlane(type, nullptr, true);
    owner->SetFuel(50);
    remote->SetFuel(50);
    remote->SetLocal(false);
    remote->SetNetworkId(NetworkId{1, 1});

    const int32_t contexts[] = {NMTUpdateAirplane, NMTUpdatePositionAirplane};
    const int32_t others[] = {NMTUpdateObject, NMTUpdateTransport, NMTUpdatePositionVehicle, NMTUpdateAirplane,
                              NMTUpdatePositionAirplane};
    for (int round = 0; round < 4 && in.More(); ++round) {
      const int kind = in.Byte() % 2;
      const int32_t formatType = contexts[kind];
      const NetworkMessageClass messageClass = kind ? NMCUpdatePosition : NMCUpdateGeneric;
      // Mostly the context's own class, filled as an owner sends it.
      const int32_t messageType = in.Byte() % 4 == 0 ? others[in.Byte() % 5] : formatType;
      const NetworkMessageFormat *format = GetNetworkMessageFormat(formatType);
      std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(messageType);
      if (!format || !message) continue;
      if (messageType == formatType) {
        NetworkMessageContext send(message.get(), format, messageClass, true);
        (void)owner->TransferMsg(send);
      }
      if (auto *u = dynamic_cast<NetworkMessageUpdateAirplane *>(message.get())) {
        u->pilotFlaps = PlaneMessagesFuzzSmallOrAny(in, 5);
        u->planeState = PlaneMessagesFuzzSmallOrAny(in, 14);
        u->stopMode = PlaneMessagesFuzzSmallOrAny(in, 6);
        u->stopResult = PlaneMessagesFuzzSmallOrAny(in, 5);
        u->stopPosition = FuzzSmallOrAnyVector(in, 0.125f);
        const uint8_t flags = in.Byte();
        u->gearDamage = flags & 1;
        u->pilotGear = flags & 2;
        u->vtolMode = flags & 4;
        u->fuel = PlaneMessagesFuzzFloat(in);
      }
      // The entity's own items within flying values: the entity's receive
      // takes any finite transform and speed, and the flight model is not
      // made for speeds far beyond an aircraft's.
      if (auto *p = dynamic_cast<NetworkMessageUpdatePositionVehicle *>(message.get())) {
        p->position = Vector3P(float(in.Byte()) * 8.0f, float(in.Byte()), float(in.Byte()) * 8.0f);
        p->speed = Vector3P(float(int(in.Byte()) - 128), float(int(in.Byte()) - 128) * 0.25f, float(in.Byte()));
        p->angVelocity = Vector3P(float(int(in.Byte()) - 128), float(int(in.Byte()) - 128), 0) * 0.01f;
        p->prec = in.Int();
      }
      if (auto *a = dynamic_cast<NetworkMessageUpdatePositionAirplane *>(message.get())) {
        float *const wishes[] = {&a->thrustWanted, &a->thrustVectorWanted, &a->elevatorWanted, &a->rudderWanted,
                                 &a->aileronWanted, &a->pilotBrake,        &a->pilotSpeed};
        for (float *wish : wishes) *wish = PlaneMessagesFuzzFloat(in);
      }
      NetworkMessageContext receive(message.get(), format, messageClass, false);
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
  return FuzzWithEngineConfig(PlaneMessagesFuzzConfig, 200000, data, size, PlaneMessagesFuzzRun);
}
