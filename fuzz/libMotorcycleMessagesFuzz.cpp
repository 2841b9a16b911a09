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
#include "fuzz/tankOrCarMessagesFuzz.hpp"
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

    const auto fillOwn = [&](NetworkMessage &message) {
      if (auto *c = dynamic_cast<NetworkMessageUpdateMotorcycle *>(&message)) {
        c->plateNumber = FuzzPlateText(in);
        c->thrustWanted = FuzzVehicleFloat(in);
        c->turnWanted = FuzzVehicleFloat(in);
      }
    };
    FuzzTankOrCarMessageRounds(in, *owner, *remote, NMTUpdateMotorcycle, NMTUpdatePositionMotorcycle, fillOwn);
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
