// AI entity messages as a peer may send them: an update of an AI entity
// (91), of one with weapons (92, with its nested weapons state 167), a
// damage update (121) or a weapons state alone (167), with any selection,
// weapon names, magazine elements of random identities, types and message
// kinds, slot indices, fire-target references and nested presence;
// received by an armed entity whose crew is local or remote (or absent),
// in a game loaded or still loading, then stepped and its weapon queries
// asked; then its errors against the message.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsFunctors.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

const char *const AIMessageFuzzConfig = R"(
class CfgVehicles {};
class CfgAmmo { class FuzzRound { simulation = "shotBullet"; hit = 5; }; };
class CfgMagazines {
  class FuzzMagA { count = 30; ammo = "FuzzRound"; };
  class FuzzMagB { count = 1; ammo = "FuzzRound"; };
  class FuzzMagBare { count = 3; ammo = ""; };
};
class CfgWeapons {
  class FuzzRifle {
    type = 1; muzzles[] = {"this"}; magazines[] = {"FuzzMagA"}; modes[] = {"Single", "Burst"};
    class Single { }; class Burst { };
  };
  class FuzzLauncher { type = 4; muzzles[] = {"this"}; magazines[] = {"FuzzMagB", "FuzzMagBare"}; modes[] = {"this"}; };
};
)";

// Weapons and magazines share one table, so a weapon list can name a magazine and a magazine
// element a weapon. Other letter cases and unknown names are mixed in.
const char *const AIMessageFuzzNames[] = {"FuzzRifle", "FuzzLauncher", "fuzzrifle", "FUZZLAUNCHER", "FuzzMagA",
                                           "FuzzMagB",  "FuzzMagBare",  "",          "NoSuchThing",  "..\\x"};

class AIMessageFuzzType : public EntityAIType {
public:
  AIMessageFuzzType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
    // A supplier: the entity's store reads the nested supply message.
    _transportFuel = 10;
  }
  bool IsAbstract() const override { return false; }
};

// An armed entity whose one weapon holder is its own weapons state, so
// that its step walks the received state.
class AIMessageFuzzEntity : public EntityAIFull {
public:
  explicit AIMessageFuzzEntity(EntityAIType *type) : EntityAIFull(nullptr, type, CreateObjectId{}) {}
  bool ForEachTurret(ITurretFunc &func) const override { return Walk(func); }
  bool ForEachTurretEx(ITurretFuncEx &func) const override { return Walk(func); }
  bool FindPrimaryTurret(TurretContext &context) const override {
    context._weapons = const_cast<WeaponsState *>(&_weaponsState);
    return true;
  }

private:
  // Calls the functor exactly once, with the entity itself and its own weapons, and returns the
  // functor's answer unchanged. Casting const away is valid because the entities are created
  // non-const.
  template <class Func>
  bool Walk(Func &func) const {
    auto *self = const_cast<AIMessageFuzzEntity *>(this);
    TurretContextEx context;
    context._weapons = &self->_weaponsState;
    return func(self, context);
  }
};

// Becomes the network manager instance for its lifetime: the constructor keeps what SetInstance
// returns and the destructor puts it back, so nested objects of this kind must end in reverse
// order.
class AIMessageFuzzNetwork : public NetworkManager {
public:
  AIMessageFuzzNetwork() : _previous(SetInstance(this)) {}
  ~AIMessageFuzzNetwork() override { SetInstance(_previous); }
  int32_t GetClientState() const override { return clientState; }
  Object *GetObject(const NetworkId &id) const override {
    // The first matching id wins, and an id that is not listed gives null. The list holds plain
    // pointers, so whoever fills it must keep the objects alive.
    for (const auto &[key, object] : objects)
      if (key == id) return object;
    return nullptr;
  }
  std::vector<std::pair<NetworkId, Object *>> objects;
  int32_t clientState = 10;

private:
  NetworkManager *_previous;
};

class AIMessageFuzzWorld : public World {
public:
  AIBrain *GetCameraOnBrain() const override { return cameraBrain; }
  AIBrain *cameraBrain = nullptr;
};

RString AIMessageFuzzName(FuzzBytes &in) {
  const uint8_t pick = in.Byte();
  // Seven picks in eight take a table entry: 13 gives 13 % 10 = 3, FUZZLAUNCHER.
  if (pick < 224) return RString(AIMessageFuzzNames[pick % std::size(AIMessageFuzzNames)]);
  std::string text;
  const int n = in.Byte() % 10;
  // Setting the lowest bit makes every character non-zero, so c_str() does not end the text early;
  // byte 0 becomes 1.
  for (int i = 0; i < n; ++i) text += char(in.Byte() | 1);
  return RString(text.c_str());
}

int32_t AIMessageFuzzIndex(FuzzBytes &in) {
  const uint8_t pick = in.Byte();
  // Three picks in four give -2 to 9: pick 0 gives -2 and pick 23 gives 11 - 2 = 9. The rest give
  // any 32-bit value.
  return pick < 192 ? int32_t(pick % 12) - 2 : in.Int();
}

NetworkId AIMessageFuzzId(FuzzBytes &in) {
  const uint8_t pick = in.Byte();
  // Pick 4 and then byte 6 give {1, 2}, an object the entry function registers. The braces fix the
  // reading order from left to right, so an input yields the same id with any compiler.
  if (pick < 200) return NetworkId{int32_t(pick % 3), int32_t(in.Byte() % 4)};
  return NetworkId{in.Int(), in.Int()};
}

// One magazine element: mostly a magazine message, sometimes an absent
// message or a message of another type.
NetworkNestedMessage AIMessageFuzzMagazine(FuzzBytes &in) {
  const uint8_t kind = in.Byte();
  // Of sixteen kinds, 0 lacks its message, 1 carries a vehicle update under its own number and 2 a
  // magazine message under a random number. The other thirteen reach the filled element below.
  if (kind % 16 == 0) return NetworkNestedMessage{NMTMagazine, nullptr};
  if (kind % 16 == 1) return NetworkNestedMessage{NMTUpdateVehicle, CreateNetworkMessage(NMTUpdateVehicle)};
  if (kind % 16 == 2) return NetworkNestedMessage{int32_t(in.Byte()), CreateNetworkMessage(NMTMagazine)};
  NetworkNestedMessage nested{NMTMagazine, CreateNetworkMessage(NMTMagazine)};
  auto &magazine = static_cast<NetworkMessageMagazine &>(*nested.message);
  magazine.type = AIMessageFuzzName(in);
  magazine.ammo = AIMessageFuzzIndex(in);
  magazine.burstLeft = AIMessageFuzzIndex(in);
  magazine.reload = in.SmallOrAnyFloat(0.125f);
  magazine.reloadDuration = in.SmallOrAnyFloat(0.125f);
  magazine.reloadMagazine = in.SmallOrAnyFloat(0.125f);
  magazine.reloadMagazineTotal = in.SmallOrAnyFloat(0.125f);
  // The narrow ranges, creator 0 to 3 and id 0 to 5, let two elements share an identity, or one
  // match a magazine the entity was armed with, whose creator is 1.
  magazine.creator = int32_t(in.Byte() % 4);
  magazine.id = int32_t(in.Byte() % 6);
  return nested;
}

std::shared_ptr<NetworkMessage> AIMessageFuzzWeapons(FuzzBytes &in) {
  std::shared_ptr<NetworkMessage> message = CreateNetworkMessage(NMTUpdateEntityAIWeapons);
  auto &weapons = static_cast<NetworkMessageUpdateEntityAIWeapons &>(*message);
  weapons.initialUpdate = in.Byte() & 1;
  weapons.currentWeapon = AIMessageFuzzIndex(in);
  // Each count is drawn once, in the loop's initialiser. The three counts are independent, so slot
  // indices can point past the magazines sent.
  for (int n = in.Byte() % 5, i = 0; i < n; ++i) weapons.weapons.Add(AIMessageFuzzName(in));
  for (int n = in.Byte() % 7, i = 0; i < n; ++i) weapons.magazines.Add(AIMessageFuzzMagazine(in));
  for (int n = in.Byte() % 7, i = 0; i < n; ++i) weapons.magazineSlots.Add(AIMessageFuzzIndex(in));
  return message;
}

// A supply state: any amounts (not finite ones too) and ids.
std::shared_ptr<NetworkMessage> AIMessageFuzzSupply(FuzzBytes &in) {
  std::shared_ptr<NetworkMessage> message = CreateNetworkMessage(NMTUpdateSupply);
  auto &supply = static_cast<NetworkMessageUpdateSupply &>(*message);
  supply.fuelCargo = in.SmallOrAnyFloat(0.125f);
  supply.repairCargo = in.SmallOrAnyFloat(0.125f);
  supply.ammoCargo = in.SmallOrAnyFloat(0.125f);
  supply.supplying = AIMessageFuzzId(in);
  supply.alloc = AIMessageFuzzId(in);
  return message;
}

// A nested item: present, absent, or of another message type.
NetworkNestedMessage AIMessageFuzzNested(FuzzBytes &in, int32_t type, std::shared_ptr<NetworkMessage> present) {
  // Pick 0 sends nothing, 1 a magazine message labelled as such, 2 the expected label over a
  // vehicle update, and the other five the caller's message, which may itself be null. That
  // message is built before the call, so its bytes are consumed even when it is dropped.
  const uint8_t pick = in.Byte() % 8;
  if (pick == 0) return NetworkNestedMessage{type, nullptr};
  if (pick == 1) return NetworkNestedMessage{NMTMagazine, CreateNetworkMessage(NMTMagazine)};
  if (pick == 2) return NetworkNestedMessage{type, CreateNetworkMessage(NMTUpdateVehicle)};
  return NetworkNestedMessage{type, std::move(present)};
}

void AIMessageFuzzSetUp() {
  // The parsed config is kept for the whole process, so later inputs return early; the entry
  // function renews the type banks itself.
  static bool done = false;
  if (done) return;
  done = true;
  if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
  RegisterSimpleExpressions();
  const std::string text = AIMessageFuzzConfig;
  (void)Pars().ParseText(text.c_str(), text.size(), "config.cpp");
  VehicleTypes().Init();
}

// The entity's contents: the two weapons with one magazine each, loaded.
void AIMessageFuzzArm(WeaponsState &state) {
  (void)state.AddWeaponByName(nullptr, "FuzzRifle", false, false);
  (void)state.AddWeaponByName(nullptr, "FuzzLauncher", false, false);
  for (const char *name : {"FuzzMagA", "FuzzMagB"}) {
    Ref<Magazine> magazine = new Magazine(MagazineTypes().New(name));
    magazine->_creator = 1;
    // The number of magazines already held serves as the id, which tells the two apart although
    // they share a creator.
    magazine->_id = state._magazines.Size();
    magazine->SetAmmo(1);
    state.AddMagazine(nullptr, magazine, true);
  }
  state._currentWeapon = 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  static EngineDummy *engine = new EngineDummy();
  Engine *previousEngine = GEngine;
  GEngine = engine;
  AIMessageFuzzSetUp();
  Glob().time = 200000;
  World *previousWorld = GWorld;
  {
    // This world ends at the closing brace, before GWorld is restored, so the objects declared
    // after it are destroyed while GWorld still leads to it.
    AIMessageFuzzWorld world;
    GWorld = &world;
    world.SetInGameUI(new InGameUI());
    AIMessageFuzzNetwork network;
    FuzzBytes in(data, size);
    static Ref<AIMessageFuzzType> type = new AIMessageFuzzType();

    // What the receiver knows: two objects by id, a group with a commander.
    Ref<EntityAI> known[2] = {new EntityAI(nullptr, type, CreateObjectId{}),
                              new EntityAI(nullptr, type, CreateObjectId{})};
    for (int i = 0; i < 2; ++i) {
      known[i]->SetNetworkId(NetworkId{1, i + 1});
      network.objects.push_back({NetworkId{1, i + 1}, known[i].GetRef()});
    }
    Ref<AIGroup> group = new AIGroup();
    Ref<AIBrain> commander = new AIBrain();
    group->AddUnit(commander);
    commander->SetAILocal(in.Byte() & 1);
    network.clientState = in.Byte() % 4 == 0 ? 5 : 10;

    const int32_t types[] = {NMTUpdateVehicleAI, NMTUpdateVehicleAIFull, NMTUpdateDamageVehicleAI,
                             NMTUpdateEntityAIWeapons};
    const int32_t messageType = types[in.Byte() % 4];
    std::shared_ptr<NetworkMessage> message = CreateNetworkMessage(messageType);
    // Chosen by cast, not by type number, so a class derived from this one gets these fields too
    // and may be filled further by the next block.
    if (auto *update = dynamic_cast<NetworkMessageUpdateVehicleAI *>(message.get())) {
      update->targetSide = int32_t(in.Byte() % 6);
      update->pilotLight = in.Byte() & 1;
      const uint8_t kind = in.Byte() % 3;
      // Kind 0 offers no supply, 1 a weapons state in its place and 2 a real supply message;
      // AIMessageFuzzNested may still replace it.
      update->supply = AIMessageFuzzNested(in, NMTUpdateSupply,
                                           kind == 0   ? nullptr
                                           : kind == 1 ? AIMessageFuzzWeapons(in)
                                                       : AIMessageFuzzSupply(in));
    }
    if (auto *full = dynamic_cast<NetworkMessageUpdateVehicleAIFull *>(message.get())) {
      full->fireTarget = AIMessageFuzzId(in);
      full->weapons = AIMessageFuzzNested(in, NMTUpdateEntityAIWeapons, AIMessageFuzzWeapons(in));
    }
    if (auto *damage = dynamic_cast<NetworkMessageUpdateDamageVehicleAI *>(message.get()))
      damage->isDead = in.Byte() & 1;
    // Replaces the blank message with a filled one of the same type, so the format looked up next
    // still fits.
    if (messageType == NMTUpdateEntityAIWeapons) message = AIMessageFuzzWeapons(in);
    const NetworkMessageFormat *format = GetNetworkMessageFormat(messageType);
    const NetworkMessageClass cls = messageType == NMTUpdateDamageVehicleAI ? NMCUpdateDamage
                                    : messageType == NMTUpdateEntityAIWeapons ? NMCCreate
                                                                              : NMCUpdateGeneric;

    // Crew absent, local and remote.
    for (int crewKind = 0; crewKind < 3; ++crewKind) {
      // A new entity each time, so no weapons state carries over from one crew kind to the next.
      Ref<AIMessageFuzzEntity> entity = new AIMessageFuzzEntity(type);
      entity->SetLocal(false);
      AIMessageFuzzArm(entity->GetWeaponsState());
      Ref<Person> crew;
      Ref<AIBrain> driver;
      if (crewKind > 0) {
        crew = new Person(nullptr, type, CreateObjectId{});
        crew->SetLocal(crewKind == 1);
        driver = new AIBrain();
        driver->SetPerson(crew);
        driver->SetInVehicle(entity.GetRef());
        crew->SetBrain(driver);
        world.cameraBrain = in.Byte() & 1 ? driver.GetRef() : nullptr;
      }
      entity->SetCrewBrains(commander, driver, in.Byte() & 1 ? commander.GetRef() : nullptr);
      NetworkMessageContext receive(message.get(), format, cls, false);
      receive.SetInitialUpdate(in.Byte() & 1);
      if (messageType == NMTUpdateEntityAIWeapons)
        (void)entity->GetWeaponsState().TransferMsg(receive, entity, crew);
      else
        (void)entity->TransferMsg(receive);

      // The step and the queries that index the slots with the selection.
      for (int step = 0; step < 3; ++step) entity->Simulate(0.05f, SimulationImportance(0));
      WeaponsState &state = entity->GetWeaponsState();
      // Copied after the steps, so that all queries get the same selection even if one of them
      // changes the state. It is passed on unchecked, except that IsOutOfAmmo is asked only if
      // CheckWeaponIndex accepts it.
      const int current = state._currentWeapon;
      (void)state.GetAmmoType(current);
      (void)state.GetWeaponMode(current);
      if (state.CheckWeaponIndex(current) >= 0) (void)state.IsOutOfAmmo(current);
      (void)state.NextWeapon(entity, current);
      (void)state.PrevWeapon(entity, current);
      (void)state.FirstWeapon(entity);
      entity->AutoReloadAll(true);

      if (messageType == NMTUpdateEntityAIWeapons) {
        if (auto *weapons = dynamic_cast<NetworkMessageUpdateEntityAIWeapons *>(message.get()))
          (void)state.CalculateError(*weapons);
      } else {
        (void)entity->CalculateError(receive);
      }
      // Sends into the message that was just received, so this must follow the error calculation,
      // and the next crew kind receives whatever is written here. A lone weapons state is not sent
      // back.
      NetworkMessageContext sendBack(message.get(), format, cls, true);
      if (messageType != NMTUpdateEntityAIWeapons) (void)entity->TransferMsg(sendBack);
      // Undoes this round's links before its references go. cameraBrain is a plain pointer and
      // could otherwise be left pointing at a destroyed driver.
      state._fire._fireTarget = nullptr;
      entity->SetCrewBrains(nullptr, nullptr, nullptr);
      if (crew) crew->SetBrain(nullptr);
      world.cameraBrain = nullptr;
    }
    // Against a fresh message of the same type.
    std::unique_ptr<NetworkMessage> older = CreateNetworkMessage(messageType);
    (void)message->CalculateError(*older);
    (void)older->CalculateError(*message);
    (void)message->CalculateErrorDt(*older, 0.5f);
    group->GetTargetList().Clear();
  }
  GWorld = previousWorld;
  // Set-up does its work only once, so the vehicle types are initialised again here for the next
  // input. Clearing the weapon and magazine types keeps those loaded for this input from reaching
  // the next.
  VehicleTypes().Clear();
  VehicleTypes().Init();
  WeaponTypes().Clear();
  MagazineTypes().Clear();
  GEngine = previousEngine;
  GFrameFunctions = previousFrame;
  return 0;
}
