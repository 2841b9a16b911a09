// The car messages as a peer may send them: the update 101 and the
// position update 102, sometimes a message of another class (an object
// update, a crewed vehicle update, a tank-or-car update, an entity position
// update) in their contexts, with plate texts of any bytes and length, the
// launcher state, the wanted values and the entity's position items of any
// value; received by a remote car, measured, then one simulation step. The
// car's wishes, launcher state, thrust and steering stay finite.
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
#include "lib/Vehicles/car.hpp"
#include "lib/Vehicles/carMessages.hpp"
#include "lib/Vehicles/carType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

const char CarMessagesFuzzConfig[] = R"(
class CfgVehicles {
  class FuzzCar {
    scope = 2; simulation = "car"; side = 1; hasDriver = 1; transportSoldier = 1; fuelCapacity = 50;
    maxSpeed = 72; gearBox[] = {-1.2, 0, 1.2, 2.4}; canFloat = 0; wheelCircumference = 2.5; turnCoef = 3;
    terrainCoef = 2; damperSize = 0.2; damperForce = 3; damperDamping = 4; scudModel = "";
    class PlateInfos {}; dammageHalf[] = {}; dammageFull[] = {};
    class Turrets {};
  };
};
)";

// The type has no model to take a mass from: the car's mass is fixed.
class CarMessagesFuzzCar : public Car {
public:
  using Car::Car;
  float GetMass() const override { return 1500.0f; }
  float GetInvMass() const override { return 1.0f / 1500.0f; }
};

float CarMessagesFuzzFloat(FuzzBytes &in) { return in.SmallOrAnyFloat(0.125f); }

// A plate text of up to 1000 bytes, any of them but the terminating zero.
RString CarMessagesFuzzPlate(FuzzBytes &in) {
  const uint8_t kind = in.Byte();
  const size_t length = kind % 4 == 0 ? size_t(in.Byte()) * 4 : size_t(kind % 12);
  std::string text;
  for (size_t i = 0; i < length && in.More(); ++i) {
    const char c = char(in.Byte());
    text += c ? c : '?';
  }
  return RString(text.c_str());
}

void CarMessagesFuzzRun(FuzzBytes &in) {
  World world;
  World *previousWorld = GWorld;
  GWorld = &world;
  {
    NetworkManager network;
    NetworkManager *previousNetwork = NetworkManager::SetInstance(&network);
    ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> "FuzzCar";
    Ref<CarType> type = new CarType(cls);
    type->Load(cls, "");
    Ref<Car> owner = new CarMessagesFuzzCar(type, nullptr);
    Ref<Car> remote = new CarMessagesFuzzCar(type, nullptr);
    owner->SetFuel(50);
    remote->SetFuel(50);
    remote->SetLocal(false);
    remote->SetNetworkId(NetworkId{1, 1});

    const int32_t contexts[] = {NMTUpdateCar, NMTUpdatePositionCar};
    const int32_t others[] = {NMTUpdateObject,          NMTUpdateTransport, NMTUpdateTankOrCar,
                              NMTUpdatePositionVehicle, NMTUpdateCar,       NMTUpdatePositionCar};
    for (int round = 0; round < 4 && in.More(); ++round) {
      const int32_t formatType = contexts[in.Byte() % 2];
      const NetworkMessageClass cls = formatType == NMTUpdatePositionCar ? NMCUpdatePosition : NMCUpdateGeneric;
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
        m->fuel = CarMessagesFuzzFloat(in);
        m->driverHiddenWanted = CarMessagesFuzzFloat(in);
        m->lock = in.Int();
      }
      if (auto *c = dynamic_cast<NetworkMessageUpdateCar *>(message.get())) {
        c->plateNumber = CarMessagesFuzzPlate(in);
        c->scudState = CarMessagesFuzzFloat(in);
      }
      if (auto *p = dynamic_cast<NetworkMessageUpdatePositionVehicle *>(message.get())) {
        p->position = Vector3P(CarMessagesFuzzFloat(in), CarMessagesFuzzFloat(in), CarMessagesFuzzFloat(in));
        p->speed = Vector3P(CarMessagesFuzzFloat(in), CarMessagesFuzzFloat(in), CarMessagesFuzzFloat(in));
        p->angVelocity = Vector3P(CarMessagesFuzzFloat(in), CarMessagesFuzzFloat(in), CarMessagesFuzzFloat(in));
        p->prec = in.Int();
      }
      if (auto *c = dynamic_cast<NetworkMessageUpdatePositionCar *>(message.get())) {
        c->rpmWanted = CarMessagesFuzzFloat(in);
        c->thrustWanted = CarMessagesFuzzFloat(in);
        c->turnWanted = CarMessagesFuzzFloat(in);
      }
      NetworkMessageContext receive(message.get(), format, cls, false);
      (void)remote->TransferMsg(receive);
      NetworkMessageContext error(message.get(), format, cls, false);
      (void)remote->CalculateError(error);
      (void)message->CalculateError(*message);
    }
    // Whatever was refused, the values a step follows are finite.
    for (float value : {remote->GetThrustWantedValue(), remote->GetTurnWanted(), remote->GetRpmWanted(),
                        remote->GetScudState()})
      if (!std::isfinite(value)) std::abort();
    remote->SetStopped(false);
    remote->Simulate(0.05f, SimulationImportance(0));
    if (!std::isfinite(remote->GetThrustValue()) || !std::isfinite(remote->GetTurn())) std::abort();
    NetworkManager::SetInstance(previousNetwork);
  }
  GWorld = previousWorld;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngineConfig(CarMessagesFuzzConfig, 200000, data, size, CarMessagesFuzzRun);
}
