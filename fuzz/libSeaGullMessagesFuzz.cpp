// The bird's messages as a peer may send them: the creation 169, the update
// 118 and the position update 119, sometimes a message of another class (an
// object update, an entity creation, update or position update, the other
// bird messages) in their contexts, with members of any value (non-finite
// floats and vectors, any integers); received by a remote bird, measured,
// then one simulation step at full or low precision when the values are
// within flying values. The bird's pilot values and wishes stay finite, its
// steering state in its table and its frame finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "El/ParamFile/paramFile.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/AirVehicles/seaGullAuto.hpp"
#include "lib/AirVehicles/seaGullNetwork.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

const char SeaGullMessagesFuzzConfig[] = R"(
class CfgVehicles {
  class FuzzBird {
    scope = 2; simulation = "seagull";
    minHeight = 5; avgHeight = 20; maxHeight = 50; maxSpeed = 20; minSpeed = 5; straightDistance = 100;
    acceleration = 4; turning = 1;
    airFriction2[] = {0, 0, 0.1}; airFriction1[] = {0, 0, 0.2}; airFriction0[] = {0, 0, 0.3};
    canBeShot = 1; singSound[] = {"", 1, 1}; flySound[] = {"", 1, 1};
  };
};
)";

// The type has no model to take a mass from: the bird's mass is fixed.
class SeaGullMessagesFuzzBird : public SeaGullAuto {
public:
  using SeaGullAuto::SeaGullAuto;
  float GetMass() const override { return 1.0f; }
  float GetInvMass() const override { return 1.0f; }
  bool Finite() const {
    const float values[] = {_pilotHeading,       _pilotHeight,       _rpmWanted,      _mainRotorWanted,
                            _cyclicForwardWanted, _cyclicAsideWanted, _wingDiveWanted, _thrustWanted};
    for (float v : values)
      if (!std::isfinite(v)) return false;
    return _pilotSpeed.IsFinite() && _state >= StateCruise && _state <= StateLanded;
  }
  // Whether every pilot value and wish is within what a bird flies by: a
  // peer's finite value is taken as sent, and a flight on a value such as
  // 1e38 may overflow.
  bool Flyable() const {
    const float values[] = {_pilotHeading,       _pilotHeight,       _rpmWanted,      _mainRotorWanted,
                            _cyclicForwardWanted, _cyclicAsideWanted, _wingDiveWanted, _thrustWanted,
                            _pilotSpeed.X(),      _pilotSpeed.Y(),    _pilotSpeed.Z()};
    for (float v : values)
      if (!(std::fabs(v) <= 1000.0f)) return false;
    return true;
  }
};

float SeaGullMessagesFuzzFloat(FuzzBytes &in) { return in.SmallOrAnyFloat(0.125f); }

void SeaGullMessagesFuzzRun(FuzzBytes &in) {
  World world;
  World *previousWorld = GWorld;
  GWorld = &world;
  {
    ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> "FuzzBird";
    Ref<SeaGullType> type = new SeaGullType(cls);
    type->Load(cls, "");
    Ref<SeaGullMessagesFuzzBird> owner = new SeaGullMessagesFuzzBird(type);
    Ref<SeaGullMessagesFuzzBird> remote = new SeaGullMessagesFuzzBird(type);
    owner->SetPosition(Vector3P(50, 20, 50));
    remote->SetPosition(Vector3P(50, 20, 50));
    remote->SetLocal(false);
    remote->SetNetworkId(NetworkId{1, 1});

    const int32_t contexts[] = {NMTCreateSeagull, NMTUpdateSeagull, NMTUpdatePositionSeagull};
    const NetworkMessageClass classes[] = {NMCCreate, NMCUpdateGeneric, NMCUpdatePosition};
    const int32_t others[] = {NMTUpdateObject,  NMTCreateVehicle,         NMTUpdateVehicle, NMTUpdatePositionVehicle,
                              NMTCreateSeagull, NMTUpdatePositionSeagull, NMTUpdateSeagull};
    for (int round = 0; round < 4 && in.More(); ++round) {
      const int kind = in.Byte() % 3;
      const int32_t formatType = contexts[kind];
      const NetworkMessageClass messageClass = classes[kind];
      // Mostly the context's own class, filled as an owner sends it.
      const int32_t messageType = in.Byte() % 4 == 0 ? others[in.Byte() % 7] : formatType;
      const NetworkMessageFormat *format = GetNetworkMessageFormat(formatType);
      std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(messageType);
      if (!format || !message) continue;
      if (messageType == formatType) {
        NetworkMessageContext send(message.get(), format, messageClass, true);
        (void)owner->TransferMsg(send);
      }
      if (auto *c = dynamic_cast<NetworkMessageCreateSeagull *>(message.get())) c->player = in.Int();
      if (auto *u = dynamic_cast<NetworkMessageUpdateSeagull *>(message.get())) {
        u->pilotSpeed = FuzzSmallOrAnyVector(in, 0.125f);
        u->pilotHeading = SeaGullMessagesFuzzFloat(in);
        u->pilotHeight = SeaGullMessagesFuzzFloat(in);
        u->state = in.Byte() % 2 ? int32_t(in.Byte() % 6) : in.Int();
      }
      // The entity's own items within flying values: the entity's receive
      // refuses what is not finite, and its flight is not under test here.
      if (auto *p = dynamic_cast<NetworkMessageUpdatePositionVehicle *>(message.get())) {
        p->position = Vector3P(float(in.Byte()), float(in.Byte()) * 0.25f, float(in.Byte()));
        p->speed = Vector3P(float(int(in.Byte()) - 128) * 0.125f, float(int(in.Byte()) - 128) * 0.125f,
                            float(int(in.Byte()) - 128) * 0.125f);
        p->angVelocity = Vector3P(0, float(int(in.Byte()) - 128) * 0.01f, 0);
        p->prec = in.Byte() % 2 ? int32_t(in.Byte() % 5) : in.Int();
      }
      if (auto *b = dynamic_cast<NetworkMessageUpdatePositionSeagull *>(message.get())) {
        float *const wishes[] = {&b->rpmWanted,         &b->mainRotorWanted, &b->cyclicForwardWanted,
                                 &b->cyclicAsideWanted, &b->wingDiveWanted,  &b->thrustWanted};
        for (float *wish : wishes) *wish = SeaGullMessagesFuzzFloat(in);
      }
      NetworkMessageContext receive(message.get(), format, messageClass, false);
      (void)remote->TransferMsg(receive);
      NetworkMessageContext error(message.get(), format, messageClass, false);
      (void)remote->CalculateError(error);
      (void)message->CalculateError(*message);
    }
    // Whatever was refused, what a step follows is finite and in range.
    if (!remote->Finite()) std::abort();
    if (remote->Flyable()) {
      remote->Simulate(0.05f, SimulationImportance(in.Byte() % 3));
      if (!remote->Position().IsFinite() || !remote->Orientation().Direction().IsFinite()) std::abort();
    }
  }
  GWorld = previousWorld;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngineConfig(SeaGullMessagesFuzzConfig, 200000, data, size, SeaGullMessagesFuzzRun);
}
