// The weapon fire and cargo messages (36 to 44) as a peer may send them:
// the first byte picks the type, the rest is decoded as the received block
// and transferred into the type's message object against an endpoint that
// knows two vehicles with a turret each, a person and an entity. A weapons
// state message that does not name the second vehicle leaves that
// vehicle's weapons states as they were.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

#include "El/ParamFile/paramFile.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "fuzz/fuzzNetworkObjects.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Network/networkComponent.hpp"
#include "lib/Network/unitRequestMessages.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/weaponCargoMessages.hpp"
#include "lib/World/world.hpp"

namespace {

const char WeaponCargoFuzzConfig[] = R"(
class CfgAmmo { class FuzzShell { simulation = "shotShell"; }; };
class CfgMagazines { class FuzzRounds { count = 4; ammo = "FuzzShell"; }; };
class CfgVehicles {
  class FuzzVehicle {
    scope = 2; simulation = "tank"; side = 6; hasDriver = 1;
    class Turrets { class Main { primaryGunner = 1; class Turrets {}; }; };
  };
};
)";

// The object of the type; null for a type of no message object here.
std::unique_ptr<NetworkSimpleObject> WeaponCargoFuzzObject(int32_t type) {
  switch (type) {
  case NMTExplosionDamageEffects: return std::make_unique<ExplosionDamageEffectsMessage>();
  case NMTFireWeapon: return std::make_unique<FireWeaponMessage>();
  case NMTUpdateWeapons: return std::make_unique<UpdateWeaponsMessage>();
  case NMTAddWeaponCargo: return std::make_unique<AddWeaponCargoMessage>();
  case NMTRemoveWeaponCargo: return std::make_unique<RemoveWeaponCargoMessage>();
  case NMTAddMagazineCargo: return std::make_unique<AddMagazineCargoMessage>();
  case NMTRemoveMagazineCargo: return std::make_unique<RemoveMagazineCargoMessage>();
  case NMTVehicleInit: return std::make_unique<VehicleInitMessage>();
  case NMTVehicleDestroyed: return std::make_unique<VehicleDestroyedMessage>();
  default: return nullptr;
  }
}

// What a weapons state holds, compared before and after.
std::pair<int, const Magazine *> WeaponCargoFuzzState(const WeaponsState &state) {
  const RefArray<Magazine> &magazines = state.GetMagazines();
  return {magazines.Size(), magazines.Size() ? magazines[0].GetRef() : nullptr};
}

void WeaponCargoFuzzRun(const uint8_t *data, size_t size) {
  World world;
  World *previousWorld = GWorld;
  GWorld = &world;
  {
    FuzzKnownObjectsEndpoint endpoint;
    ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> "FuzzVehicle";
    Ref<TransportType> type = new TransportType(cls);
    type->Load(cls, "");
    static Ref<FuzzPlainEntityType> personType = new FuzzPlainEntityType();
    Ref<Transport> vehicles[2] = {new Transport(type, nullptr, true), new Transport(type, nullptr, true)};
    for (int i = 0; i < 2; ++i) {
      endpoint.Know(vehicles[i].GetRef(), NetworkId{2, 1 + 2 * i});
      endpoint.Know(vehicles[i]->GetTurrets()[0].GetRef(), NetworkId{2, 2 + 2 * i});
      vehicles[i]->GetWeaponsState()._magazines.Add(new Magazine(nullptr));
      vehicles[i]->GetTurrets()[0]->GetWeaponsState()._magazines.Add(new Magazine(nullptr));
    }
    Ref<Person> person = new Person(nullptr, personType, CreateObjectId{});
    endpoint.Know(person.GetRef(), NetworkId{2, 5});
    Ref<EntityAI> entity = new EntityAI(nullptr, personType, CreateObjectId{});
    endpoint.Know(entity.GetRef(), NetworkId{2, 6});
    const auto own = WeaponCargoFuzzState(vehicles[1]->GetWeaponsState());
    const auto turret = WeaponCargoFuzzState(vehicles[1]->GetTurrets()[0]->GetWeaponsState());

    const int32_t messageType = NMTExplosionDamageEffects + data[0] % 9;
    const NetworkMessageFormat *format = endpoint.GetFormat(messageType);
    std::unique_ptr<NetworkMessage> message = endpoint.CreateMessage(messageType);
    std::unique_ptr<NetworkSimpleObject> object = WeaponCargoFuzzObject(messageType);
    if (!format || !message || !object) std::abort();
    NetworkMessageRaw raw(data + 1, int(size - 1));
    if (endpoint.DecodeMessage(*message, raw, *format, messageType)) {
      NetworkMessageContext context(message.get(), format, NMCCreate, false);
      context.SetComponent(&endpoint);
      (void)object->TransferMsg(context);
      const auto *update = dynamic_cast<const NetworkMessageUpdateWeapons *>(message.get());
      if (update && !(update->vehicle == NetworkId{2, 3})) {
        if (WeaponCargoFuzzState(vehicles[1]->GetWeaponsState()) != own) std::abort();
        if (WeaponCargoFuzzState(vehicles[1]->GetTurrets()[0]->GetWeaponsState()) != turret) std::abort();
      }
    }
    object.reset();
    message.reset();
  }
  GWorld = previousWorld;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  return FuzzWithEngineConfigText(WeaponCargoFuzzConfig, 200000, [&] {
    WeaponCargoFuzzRun(data, size);
    ClearFuzzConfigAndTypes();
  });
}
