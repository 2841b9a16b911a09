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

#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "fuzz/vehicleMessageRounds.hpp"
#include "lib/AirVehicles/airplane.hpp"
#include "lib/AirVehicles/airplaneType.hpp"
#include "lib/Entities/entityMessages.hpp"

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

// The airplane's wishes are open to the checks.
class PlaneMessagesFuzzPlane : public FixedMassVehicle<AirplaneAuto, 10000> {
public:
  using FixedMassVehicle::FixedMassVehicle;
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

int32_t PlaneMessagesFuzzSmallOrAny(FuzzBytes &in, int range) {
  return in.Byte() % 2 ? int32_t(in.Byte() % range) - 1 : in.Int();
}

void PlaneMessagesFuzzFill(FuzzBytes &in, NetworkMessage &message) {
  if (auto *u = dynamic_cast<NetworkMessageUpdateAirplane *>(&message)) {
    u->pilotFlaps = PlaneMessagesFuzzSmallOrAny(in, 5);
    u->planeState = PlaneMessagesFuzzSmallOrAny(in, 14);
    u->stopMode = PlaneMessagesFuzzSmallOrAny(in, 6);
    u->stopResult = PlaneMessagesFuzzSmallOrAny(in, 5);
    u->stopPosition = FuzzSmallOrAnyVector(in, 0.125f);
    const uint8_t flags = in.Byte();
    u->gearDamage = flags & 1;
    u->pilotGear = flags & 2;
    u->vtolMode = flags & 4;
    u->fuel = FuzzVehicleFloat(in);
  }
  // The entity's own items within flying values: the entity's receive
  // takes any finite transform and speed, and the flight model is not
  // made for speeds far beyond an aircraft's.
  if (auto *p = dynamic_cast<NetworkMessageUpdatePositionVehicle *>(&message)) {
    p->position = Vector3P(float(in.Byte()) * 8.0f, float(in.Byte()), float(in.Byte()) * 8.0f);
    p->speed = Vector3P(float(int(in.Byte()) - 128), float(int(in.Byte()) - 128) * 0.25f, float(in.Byte()));
    p->angVelocity = Vector3P(float(int(in.Byte()) - 128), float(int(in.Byte()) - 128), 0) * 0.01f;
    p->prec = in.Int();
  }
  if (auto *a = dynamic_cast<NetworkMessageUpdatePositionAirplane *>(&message)) {
    float *const wishes[] = {&a->thrustWanted, &a->thrustVectorWanted, &a->elevatorWanted, &a->rudderWanted,
                             &a->aileronWanted, &a->pilotBrake,        &a->pilotSpeed};
    for (float *wish : wishes) *wish = FuzzVehicleFloat(in);
  }
}

void PlaneMessagesFuzzRun(FuzzBytes &in) {
  // Both vehicles are made in full (the last argument of their constructor).
  WithRemoteVehiclePair<PlaneMessagesFuzzPlane, AirplaneType>(
      "FuzzPlane", 50,
      [&](PlaneMessagesFuzzPlane &owner, PlaneMessagesFuzzPlane &remote) {
        FuzzVehicleMessageRounds(
            in, owner, remote, {{NMTUpdateAirplane, NMCUpdateGeneric}, {NMTUpdatePositionAirplane, NMCUpdatePosition}},
            {NMTUpdateObject, NMTUpdateTransport, NMTUpdatePositionVehicle, NMTUpdateAirplane,
             NMTUpdatePositionAirplane},
            [&](NetworkMessage &message, NetworkMessageContext &) { PlaneMessagesFuzzFill(in, message); });
        // Whatever was refused, what a step follows is finite and in range.
        if (!remote.Finite()) std::abort();
        remote.Simulate(0.05f, SimulationImportance(0));
        if (!remote.Position().IsFinite() || !remote.Orientation().Direction().IsFinite()) std::abort();
      },
      true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngineConfig(PlaneMessagesFuzzConfig, 200000, data, size, PlaneMessagesFuzzRun);
}
