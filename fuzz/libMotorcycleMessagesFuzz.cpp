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

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Vehicles/motorcycle.hpp"
#include "lib/Vehicles/motorcycleMessages.hpp"
#include "lib/Vehicles/motorcycleType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

const char MotoMessagesFuzzConfig[] = R"(
class CfgVehicles {
  class FuzzBike {
    scope = 2; simulation = "motorcycle"; side = 1; hasDriver = 1; transportSoldier = 1; fuelCapacity = 20;
    maxSpeed = 36; gearBox[] = {-1.2, 0, 1.2, 2.4}; canFloat = 0; wheelCircumference = 2; turnCoef = 3;
    terrainCoef = 2; isBicycle = 0; damperSize = 0.2; damperForce = 3; damperDamping = 4;
    class PlateInfos {}; dammageHalf[] = {}; dammageFull[] = {};
    class Turrets {};
  };
};
)";

// The type has no model to take a mass from: the bike's mass is fixed.
class MotoMessagesFuzzBike : public Motorcycle {
public:
  using Motorcycle::Motorcycle;
  float GetMass() const override { return 200.0f; }
  float GetInvMass() const override { return 1.0f / 200.0f; }
};

float MotoMessagesFuzzFloat(FuzzBytes &in) { return in.SmallOrAnyFloat(0.125f); }

// A plate text of up to 1000 bytes, any of them but the terminating zero.
RString MotoMessagesFuzzPlate(FuzzBytes &in) {
  const uint8_t kind = in.Byte();
  const size_t length = kind % 4 == 0 ? size_t(in.Byte()) * 4 : size_t(kind % 12);
  std::string text;
  for (size_t i = 0; i < length && in.More(); ++i) {
    const char c = char(in.Byte());
    text += c ? c : '?';
  }
  return RString(text.c_str());
}

void MotoMessagesFuzzRun(FuzzBytes &in) {
  World world;
  World *previousWorld = GWorld;
  GWorld = &world;
  {
    NetworkManager network;
    NetworkManager *previousNetwork = NetworkManager::SetInstance(&network);
    ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> "FuzzBike";
    Ref<MotorcycleType> type = new MotorcycleType(cls);
    type->Load(cls, "");
    Ref<Motorcycle> owner = new MotoMessagesFuzzBike(type, nullptr);
    Ref<Motorcycle> remote = new MotoMessagesFuzzBike(type, nullptr);
    owner->SetFuel(20);
    remote->SetFuel(20);
    remote->SetLocal(false);
    remote->SetNetworkId(NetworkId{1, 1});

    const int32_t contexts[] = {NMTUpdateMotorcycle, NMTUpdatePositionMotorcycle};
    const int32_t others[] = {NMTUpdateObject,          NMTUpdateTransport, NMTUpdateTankOrCar,
                              NMTUpdatePositionVehicle, NMTUpdateMotorcycle,       NMTUpdatePositionMotorcycle};
    for (int round = 0; round < 4 && in.More(); ++round) {
      const int32_t formatType = contexts[in.Byte() % 2];
      const NetworkMessageClass cls = formatType == NMTUpdatePositionMotorcycle ? NMCUpdatePosition : NMCUpdateGeneric;
      // Mostly the context's own class, filled as an owner sends it.
      const int32_t messageType = in.Byte() % 4 == 0 ? others[in.Byte() % 6] : formatType;
      const NetworkMessageFormat *format = GetNetworkMessageFormat(formatType);
      std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(messageType);
      if (!format || !message) continue;
      if (messageType == formatType) {
        NetworkMessageContext send(message.get(), format, cls, true);
        (void)owner->TransferMsg(send);
      }
      if (auto *m = dynamic_cast<NetworkMessageUpdateTankOrCar *>(message.get())) {
        m->pilotBrake = in.Byte() & 1;
        m->fuel = MotoMessagesFuzzFloat(in);
        m->driverHiddenWanted = MotoMessagesFuzzFloat(in);
        m->lock = in.Int();
      }
      if (auto *c = dynamic_cast<NetworkMessageUpdateMotorcycle *>(message.get())) {
        c->plateNumber = MotoMessagesFuzzPlate(in);
        c->thrustWanted = MotoMessagesFuzzFloat(in);
        c->turnWanted = MotoMessagesFuzzFloat(in);
      }
      if (auto *p = dynamic_cast<NetworkMessageUpdatePositionVehicle *>(message.get())) {
        p->position = Vector3P(MotoMessagesFuzzFloat(in), MotoMessagesFuzzFloat(in), MotoMessagesFuzzFloat(in));
        p->speed = Vector3P(MotoMessagesFuzzFloat(in), MotoMessagesFuzzFloat(in), MotoMessagesFuzzFloat(in));
        p->angVelocity = Vector3P(MotoMessagesFuzzFloat(in), MotoMessagesFuzzFloat(in), MotoMessagesFuzzFloat(in));
        p->prec = in.Int();
      }
      NetworkMessageContext receive(message.get(), format, cls, false);
      (void)remote->TransferMsg(receive);
      NetworkMessageContext error(message.get(), format, cls, false);
      (void)remote->CalculateError(error);
      (void)message->CalculateError(*message);
    }
    // Whatever was refused, the values a step follows are finite.
    for (float value : {remote->GetThrustWantedValue(), remote->GetTurnWanted()})
      if (!(value >= -1.0f && value <= 1.0f)) std::abort();
    remote->SetStopped(false);
    remote->Simulate(0.05f, SimulationImportance(0));
    NetworkManager::SetInstance(previousNetwork);
  }
  GWorld = previousWorld;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngineConfig(MotoMessagesFuzzConfig, 200000, data, size, MotoMessagesFuzzRun);
}
