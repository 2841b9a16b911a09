// The client's rows that call one game operation beyond the owner
// requests: the gear exchange and cargo on local, remote and unknown
// entities, crew changes with the get-in position codes, effects and shots,
// markers, sounds and their states, revealed targets, groups, high command
// and the waypoint copy; and every row with an empty message.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSync.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/sharedStateMessages.hpp"
#include "lib/Entities/supply.hpp"
#include "lib/Entities/unitObjectRequests.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Mission/markerMessages.hpp"
#include "lib/Network/gearPoolMessages.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Objects/damageResult.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/Vehicles/crewWeaponRequests.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/turret.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "lib/Vehicles/weaponCargoMessages.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Network/clientGameFixture.hpp"
#include "tests/lib/World/recordingSound.hpp"

namespace {

using namespace clientmsgtest;
using namespace clientgametest;

// The smallest configuration the tests need: one ammunition, one magazine holding 30 rounds of it
// and one weapon that takes the magazine. The names sent as known, "Rifle", "MagA" and "Round",
// must match these classes. The hit value 5 turns up again in the explosion test, where it can
// only have come from here.
const char *const GearConfig = R"(
class CfgAmmo { class Round { simulation = "shotBullet"; hit = 5; }; };
class CfgMagazines { class MagA { count = 30; ammo = "Round"; }; };
class CfgWeapons { class Rifle { type = 1; muzzles[] = {"this"}; magazines[] = {"MagA"}; modes[] = {"this"}; }; };
)";

// A null Data() becomes an empty string, because building a std::string from a null pointer is
// undefined.
std::string Name(const RString &text) { return text.Data() ? text.Data() : ""; }

// An AI entity that records what the rows ask of it.
class GearRecorder : public EntityAIFull {
public:
  explicit GearRecorder(EntityAIType *type) : EntityAIFull(nullptr, type, CreateObjectId{}) {}
  // The fixture calls this for each of its entities, because the cargo checks go through
  // GetSupply() and the gear loop calls ClearCargo() on the result without testing it.
  void GiveSupply() { _supply = std::make_unique<Supply>(this); }
  // The override only records, so no weapon moves and the cargo stays as it was. The room is part
  // of the text: a message with slots 3 must give "GiveWeapon Rifle 3". The taker is not recorded.
  void GiveWeapon(EntityAIFull *taker, const WeaponType *weapon, int room) override {
    calls.push_back("GiveWeapon " + Name(weapon->GetName()) + " " + std::to_string(room));
  }
  void GiveMagazine(EntityAIFull *taker, const MagazineType *type) override {
    calls.push_back("GiveMagazine " + Name(type->GetName()));
  }
  void AddBodyWeapon(const WeaponType *weapon) override { calls.push_back("AddBodyWeapon " + Name(weapon->GetName())); }
  // The round count goes into the text so that a test sees the magazine itself arrive and not
  // merely its type: seven rounds of MagA give "AddBodyMagazine MagA 7".
  void AddBodyMagazine(Magazine *magazine) override {
    calls.push_back("AddBodyMagazine " + Name(magazine->GetType()->GetName()) + " " +
                    std::to_string(magazine->GetAmmo()));
  }
  void ReceiveWeapon(EntityAI *giver, const WeaponType *weapon) override {
    calls.push_back("ReceiveWeapon " + Name(weapon->GetName()));
  }
  // The suffix shows that the reload flag of the message came through as the load argument.
  void ReceiveMagazine(EntityAI *giver, Magazine *magazine, bool load) override {
    calls.push_back("ReceiveMagazine " + Name(magazine->GetType()->GetName()) + (load ? " load" : ""));
  }
  void ShowFire(int weapon) override { calls.push_back("ShowFire " + std::to_string(weapon)); }
  // Tells apart a kill whose killer was found from one that arrived with a null killer.
  void Killed(EntityAI *killer) override { calls.push_back(std::string("Killed") + (killer ? " by killer" : "")); }
  // The cargo as "weapons/magazines".
  std::string Cargo() const {
    // An entity without a supply reads "none", which differs from the "0/0" of an empty one, so a
    // forgotten GiveSupply() cannot pass for empty cargo.
    const Supply *supply = GetSupply();
    return supply ? std::to_string(supply->GetWeaponCargoSize()) + "/" + std::to_string(supply->GetMagazineCargoSize())
                  : "none";
  }
  std::vector<std::string> calls;
};

// A vehicle that records the seats persons are put into.
class SeatRecorder : public Transport {
public:
  SeatRecorder() : Transport(nullptr, nullptr, CreateObjectId{}) {}
  // None of these seat overrides moves the person, so one soldier can be sent into vehicle after
  // vehicle. The list shows which seat the position code was turned into.
  void GetInDriver(Person *person, bool sendEvent) override { seats.push_back("driver"); }
  void GetInCargo(Person *person, bool sendEvent, int index) override {
    seats.push_back("cargo " + std::to_string(index));
  }
  void GetInGunner(Person *person, bool sendEvent) override { seats.push_back("gunner"); }
  void GetInCommander(Person *person, bool sendEvent) override { seats.push_back("commander"); }
  void GetInTurret(Turret *turret, Person *person, bool sendEvent) override { seats.push_back("turret"); }
  std::vector<std::string> seats;
};

class GearPerson : public Person {
public:
  explicit GearPerson(EntityAIType *type) : Person(nullptr, type, CreateObjectId{}) {}
  // A counter rather than a flag, so that hiding the body twice for one message would show.
  void HideBody() override { ++hidden; }
  int hidden = 0;
};

// A brain that records the targets it is told of.
class RevealBrain : public AIUnit {
public:
  RevealBrain() : AIUnit(nullptr) {}
  // Records the object and creates no Target, hence the null result. Overriding one overload hides
  // the others of that name, so the using declaration below brings the base's back into view.
  Target *AddTarget(Object *object, float accuracy, float sideAccuracy, float delay, const Vector3P &position,
                    bool hasPosition, float posError, float timeout) override {
    added.push_back(object);
    return nullptr;
  }
  using AIBrain::AddTarget;
  std::vector<Object *> added;
};

// The world whose camera brain the test names.
class CameraWorld : public entitytest::WorldDouble {
public:
  // Lets a test decide whose unit the camera is on without building a player and a view; null
  // stands for a camera that is on nobody's unit.
  AIBrain *GetCameraOnBrain() const override { return cameraBrain; }
  AIBrain *cameraBrain = nullptr;
};

// The scene that opens recording waves.
class RemoteSoundScene : public SoundScene {
public:
  // Hands out a wave that notes what is done to it. The reference kept in waves lets a test go on
  // examining the wave after the client has forgotten it.
  Ref<AbstractWave> OpenAndPlay(const char *name, Object *source, bool inside, const Vector3P &position,
                                const Vector3P &velocity, float volume, float frequency, float distance) override {
    opened.push_back({name, distance});
    Ref<RecordingWave> wave = new RecordingWave(name, true);
    waves.push_back(wave);
    return wave.GetRef();
  }
  // Counts the waves handed over to the scene, which shows that a played sound was both opened and
  // added.
  void AddSound(AbstractWave *) override { ++kept; }
  std::vector<std::pair<std::string, float>> opened;
  std::vector<Ref<RecordingWave>> waves;
  int kept = 0;
};

// A landscape that records the effects of hits made elsewhere.
class EffectsLandscape : public Landscape {
public:
  EffectsLandscape() : Landscape(GEngine, nullptr, true) {}
  // Draws nothing and keeps one entry per call. Only the x coordinate of the position is stored,
  // so tests place their hit along that axis.
  void ImpactEffects(EntityAI *shooter, Object *hitObject, const HitInfo &info, int component, bool enemyHit, float a,
                     float b) override {
    impacts.push_back({hitObject, info.position[0], float(component), a, b, info.hit});
  }
  struct Impact {
    Object *object;
    float x, component, a, b, hit;
  };
  std::vector<Impact> impacts;
};

// Adds to the message fixture a world of its own, a parsed configuration and three gear entities
// that differ only in how the client sees them: local, remote, and not known to the network at
// all.
class ClientGameActionsTest : public ClientGameMessagesTest {
protected:
  void SetUp() override {
    ClientGameMessagesTest::SetUp();
    previousWorld = GWorld;
    // GWorld is global, so the previous pointer is kept and put back in TearDown; this world is a
    // member and dies with the fixture.
    GWorld = &world;
    // The type bank and the parsed configuration are global too. Both are emptied before parsing
    // so that classes from an earlier test cannot mix with these.
    VehicleTypes().Clear();
    Pars().Clear();
    const std::string text = GearConfig;
    ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
    VehicleTypes().Init();
    type = new EntityAITypePlain(ParamEntryPtr());
    holder = Gear(NetworkId{2, 20}, true);
    remoteHolder = Gear(NetworkId{2, 21}, false);
    // This entity has an id but never enters network.known, so a message that names it cannot be
    // resolved to an object. It still gets a supply, because the tests clear and read its cargo
    // like that of the others.
    unknownHolder = new GearRecorder(type);
    unknownHolder->SetNetworkId(NetworkId{2, 98});
    unknownHolder->GiveSupply();
  }
  void TearDown() override {
    // Release runs from users to what they use: first the network's lists, then the entities, then
    // their type, then the type banks and last the configuration they were read from. The old
    // world returns only after that, so anything being destroyed still finds the test's world in
    // GWorld.
    network.known.clear();
    network.brains.clear();
    holder = remoteHolder = unknownHolder = nullptr;
    type = nullptr;
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    VehicleTypes().Clear();
    Pars().Clear();
    GWorld = previousWorld;
    ClientGameMessagesTest::TearDown();
  }
  // Builds an entity that messages can name: the id is what travels, and the entry in
  // network.known is what the id is looked up in. The local flag decides whether the client may
  // act on it.
  Ref<GearRecorder> Gear(const NetworkId &id, bool isLocal) {
    Ref<GearRecorder> entity = new GearRecorder(type);
    entity->SetNetworkId(id);
    entity->SetLocal(isLocal);
    entity->GiveSupply();
    network.known.push_back(entity.GetRef());
    return entity;
  }
  template <class T>
  Ref<T> Known(Ref<T> object, const NetworkId &id) {
    // Does for any networked object what Gear does for gear entities. It appends at the end of the
    // list, and the get-in test relies on that when it drops its vehicle with pop_back().
    object->SetNetworkId(id);
    network.known.push_back(object.GetRef());
    return object;
  }
  // Brains carry their id through SetAINetworkId and are kept in a list apart from the objects, so
  // a unit put into network.known would not be registered as one here.
  Ref<AIUnit> Brain(const NetworkId &id) {
    Ref<AIUnit> unit = new AIUnit(nullptr);
    unit->SetAINetworkId(id);
    network.brains.push_back(unit.GetRef());
    return unit;
  }
  // The rounds are set explicitly so that a test can recognise its own magazine: 7, 9 or 12 differ
  // from the 30 of a full one.
  Ref<Magazine> Mag(const char *name, int ammo) {
    Ref<Magazine> magazine = new Magazine(MagazineTypes().New(name));
    magazine->SetAmmo(ammo);
    return magazine;
  }

  CameraWorld world;
  World *previousWorld = nullptr;
  Ref<EntityAIType> type;
  Ref<GearRecorder> holder, remoteHolder, unknownHolder;
};

// ---- acceptance 1 and 2: the rows on a local, a remote and an unknown entity ----

TEST_F(ClientGameActionsTest, TheGearAndCargoRowsActOnALocalEntityOnly) {
  struct Case {
    const char *what;
    std::function<void(GearRecorder *target)> send;
    std::vector<std::string> calls;  // on the local entity
    std::string cargo;               // its cargo afterwards, "weapons/magazines"
  };
  // The other party of each exchange. When the remote entity is itself the target, giver and taker
  // are the same object, which does not matter because nothing is expected to happen then.
  GearRecorder *taker = remoteHolder.GetRef();
  const Case cases[] = {
      {"AskWeapon",
       [&](GearRecorder *t) {
         AskWeaponMessage m;
         // In the two asking messages the target is the giver, so it is the locality of "from"
         // that decides whether the row acts.
         m.from = t, m.to = taker, m.weapon = "Rifle", m.slots = 3;
         Feed(NMTAskWeapon, m);
       },
       {"GiveWeapon Rifle 3"}, "0/0"},
      {"AskMagazine",
       [&](GearRecorder *t) {
         AskMagazineMessage m;
         m.from = t, m.to = taker, m.type = "MagA";
         Feed(NMTAskMagazine, m);
       },
       {"GiveMagazine MagA"}, "0/0"},
      {"ReplaceWeapon",
       [&](GearRecorder *t) {
         ReplaceWeaponMessage m;
         // Here the target is the receiver, so the locality of "to" decides, while "from" is a
         // remote entity and must not stop the row.
         m.from = taker, m.to = t, m.weapon = "Rifle";
         Feed(NMTReplaceWeapon, m);
       },
       {"ReceiveWeapon Rifle"}, "0/0"},
      {"ReplaceMagazine",
       [&](GearRecorder *t) {
         ReplaceMagazineMessage m;
         m.from = taker, m.to = t, m.magazine = Mag("MagA", 12), m.reload = true;
         Feed(NMTReplaceMagazine, m);
       },
       {"ReceiveMagazine MagA load"}, "0/0"},
      {"ReturnWeapon",
       [&](GearRecorder *t) {
         ReturnWeaponMessage m;
         m.from = t, m.weapon = "Rifle";
         Feed(NMTReturnWeapon, m);
       },
       {"AddBodyWeapon Rifle"}, "0/0"},
      {"ReturnMagazine",
       [&](GearRecorder *t) {
         ReturnMagazineMessage m;
         m.from = t, m.magazine = Mag("MagA", 7);
         Feed(NMTReturnMagazine, m);
       },
       {"AddBodyMagazine MagA 7"}, "0/0"},
      // The plain type gives the store no room: only the force flag puts
      // the added items into it.
      {"AddWeaponCargo",
       [&](GearRecorder *t) {
         AddWeaponCargoMessage m;
         m.vehicle = t, m.weapon = "Rifle";
         Feed(NMTAddWeaponCargo, m);
       },
       {}, "1/0"},
      {"AddMagazineCargo",
       [&](GearRecorder *t) {
         AddMagazineCargoMessage m;
         m.vehicle = t, m.magazine = Mag("MagA", 30);
         Feed(NMTAddMagazineCargo, m);
       },
       {}, "0/1"},
  };
  for (const Case &c : cases) {
    for (GearRecorder *target : {holder.GetRef(), remoteHolder.GetRef(), unknownHolder.GetRef()}) {
      // All three entities are reset before each send, so that neither a recorded call nor an item
      // left by an earlier case can satisfy or spoil the next comparison.
      for (GearRecorder *entity : {holder.GetRef(), remoteHolder.GetRef(), unknownHolder.GetRef()}) {
        entity->calls.clear();
        entity->GetSupply()->ClearCargo();
      }
      // The number of error lines is taken before the send and compared afterwards: a target that
      // is remote or cannot be found is passed over silently, not reported.
      const size_t lines = clock.errors.size();
      c.send(target);
      const bool local = target == holder.GetRef();
      EXPECT_EQ(target->calls, local ? c.calls : std::vector<std::string>{}) << c.what;
      EXPECT_EQ(target->Cargo(), local ? c.cargo : "0/0") << c.what;
      EXPECT_EQ(clock.errors.size(), lines) << c.what;
    }
  }
}

TEST_F(ClientGameActionsTest, CargoIsRemovedFromALocalEntityByItsTypeName) {
  Supply &supply = *holder->GetSupply();
  // The cargo is filled directly and with the force flag, since the plain type offers no room. The
  // holder starts at "1/1", so each removal shows in its own half of the text.
  supply.AddWeaponCargo(WeaponTypes().New("Rifle"), 1, true);
  supply.AddMagazineCargo(Mag("MagA", 9), true);
  RemoveWeaponCargoMessage weapon;
  // The remote entity is named first: the holder must keep both items, which shows that the
  // removal goes by the entity in the message and not merely by the weapon's name.
  weapon.vehicle = remoteHolder.GetRef();
  weapon.weapon = "Rifle";
  Feed(NMTRemoveWeaponCargo, weapon);
  EXPECT_EQ(holder->Cargo(), "1/1");
  weapon.vehicle = holder.GetRef();
  Feed(NMTRemoveWeaponCargo, weapon);
  EXPECT_EQ(holder->Cargo(), "0/1");
  RemoveMagazineCargoMessage magazine;
  magazine.vehicle = holder.GetRef();
  magazine.type = "MagA";
  // The count equals the nine rounds of the stored magazine, so type and rounds both fit the one
  // to be removed.
  magazine.ammo = 9;
  Feed(NMTRemoveMagazineCargo, magazine);
  EXPECT_EQ(holder->Cargo(), "0/0");
}

// Acceptance 9: names no configuration class carries do nothing and leave
// the banks as they were.
TEST_F(ClientGameActionsTest, UnknownTypeNamesChangeNothingAndMakeNoBankEntry) {
  // The bank sizes are taken before the first message. Looking a name up could itself create an
  // entry, so the sizes are compared again after all the sends.
  const int weapons = WeaponTypes().Size(), magazines = MagazineTypes().Size();
  AddWeaponCargoMessage add;
  add.vehicle = holder.GetRef();
  add.weapon = "NoSuchGun";
  Feed(NMTAddWeaponCargo, add);
  AskWeaponMessage ask;
  ask.from = holder.GetRef(), ask.to = remoteHolder.GetRef(), ask.weapon = "NoSuchGun";
  Feed(NMTAskWeapon, ask);
  AskMagazineMessage askMagazine;
  askMagazine.from = holder.GetRef(), askMagazine.to = remoteHolder.GetRef(), askMagazine.type = "NoSuchMag";
  Feed(NMTAskMagazine, askMagazine);
  ReturnWeaponMessage back;
  back.from = holder.GetRef(), back.weapon = "NoSuchGun";
  Feed(NMTReturnWeapon, back);
  RemoveMagazineCargoMessage remove;
  remove.vehicle = holder.GetRef(), remove.type = "NoSuchMag", remove.ammo = 1;
  Feed(NMTRemoveMagazineCargo, remove);
  // A magazine of an unknown type arrives without a type.
  AddMagazineCargoMessage magazine;
  magazine.vehicle = holder.GetRef();
  magazine.magazine = new Magazine(nullptr);
  Feed(NMTAddMagazineCargo, magazine);
  EXPECT_TRUE(holder->calls.empty());
  EXPECT_EQ(holder->Cargo(), "0/0");
  EXPECT_EQ(WeaponTypes().Size(), weapons);
  EXPECT_EQ(MagazineTypes().Size(), magazines);
  // The banks' own lookup of configured names keeps none either (the
  // server looks up its peers' names with it).
  EXPECT_EQ(WeaponTypes().NewConfigured("NoSuchGun"), nullptr);
  EXPECT_EQ(MagazineTypes().NewConfigured("NoSuchMag"), nullptr);
  EXPECT_EQ(MagazineTypes().Size(), magazines);
  // The counterpart to the unknown names: a configured weapon is found and adds exactly one entry.
  // It also proves that the size comparisons above would have noticed an entry being made.
  EXPECT_NE(WeaponTypes().NewConfigured("Rifle"), nullptr);
  EXPECT_EQ(WeaponTypes().Size(), weapons + 1);
}

// ---- acceptance 3: the get-in position codes ----

TEST_F(ClientGameActionsTest, GetInPutsThePersonIntoTheAskedPositionOrReportsTheCode) {
  // An empty seats list means that nobody may be put in, and a null report means that the error
  // log must not grow. A refused position can therefore be either reported or silent, as the
  // turret case is.
  struct Case {
    int32_t position, cargoIndex;
    std::vector<std::string> seats;
    const char *report;
  };
  // The vehicles get four cargo seats, so the valid indices run from 0 to 3: index 3 is seated,
  // while 4, the first one past the end, is refused just as 6 is. The index -1 is not refused and
  // reaches GetInCargo unchanged.
  const Case cases[] = {
      {NetworkManager::GetInAsCommander, -1, {"commander"}, nullptr},
      {NetworkManager::GetInAsDriver, -1, {"driver"}, nullptr},
      {NetworkManager::GetInAsGunner, -1, {"gunner"}, nullptr},
      {NetworkManager::GetInAsCargo, 3, {"cargo 3"}, nullptr},
      {NetworkManager::GetInAsCargo, -1, {"cargo -1"}, nullptr},
      // The limit reported is the vehicle's number of cargo seats.
      {NetworkManager::GetInAsCargo, 6, {}, "Client: CargoIndex to high:6 max:4"},
      {NetworkManager::GetInAsCargo, 4, {}, "Client: CargoIndex to high:4 max:4"},
      // A turret the vehicle does not hold.
      {NetworkManager::GetInAsTurret, -1, {}, nullptr},
      {7, -1, {}, "Client: Unknown get in position 7"},
  };
  Ref<GearPerson> soldier = Known(Ref<GearPerson>(new GearPerson(type)), NetworkId{2, 30});
  // The person and its unit refer to each other, and the camera check needs that link: the world
  // is told the camera is on this unit. The link is taken apart again at the end of the test.
  Ref<AIUnit> unit = new AIUnit(soldier.GetRef());
  soldier->SetBrain(unit);
  // The turret is known to the network, so the message can resolve it, yet it belongs to no
  // vehicle. It is sent with each case, which also shows that the other positions take no notice
  // of it.
  Ref<Turret> foreign = Known(Ref<Turret>(new Turret()), NetworkId{2, 32});
  for (const Case &c : cases) {
    // Each case gets a fresh vehicle under the same id. The pop_back() at the end of the loop
    // takes the old one out of the known list, otherwise the next message could resolve to the
    // vehicle of the previous case.
    Ref<SeatRecorder> vehicle = Known(Ref<SeatRecorder>(new SeatRecorder), NetworkId{2, 31});
    vehicle->SetMaxCargo(4);
    // The camera is put on nothing first, so finding it on the vehicle afterwards can only be the
    // work of this case's message.
    world.SwitchCameraTo(nullptr, 0, true);
    world.cameraBrain = unit;
    const size_t lines = clock.errors.size();
    AskForGetInMessage ask;
    ask.soldier = soldier.GetRef();
    ask.vehicle = vehicle.GetRef();
    ask.position = c.position;
    ask.turret = foreign.GetRef();
    ask.cargoIndex = c.cargoIndex;
    Feed(NMTAskForGetIn, ask);
    EXPECT_EQ(vehicle->seats, c.seats) << c.position << " " << c.cargoIndex;
    // The camera on the person's unit follows into the vehicle.
    EXPECT_EQ(world.GetCameraOn(), c.seats.empty() ? nullptr : vehicle.GetRef()) << c.position;
    if (c.report)
      EXPECT_TRUE(Reported(c.report)) << c.report;
    else
      EXPECT_EQ(clock.errors.size(), lines) << c.position;
    network.known.pop_back();
  }
  // The camera elsewhere stays there.
  Ref<SeatRecorder> vehicle = Known(Ref<SeatRecorder>(new SeatRecorder), NetworkId{2, 31});
  world.SwitchCameraTo(nullptr, 0, true);
  // With no unit under the camera the driver is seated all the same, but the camera must stay on
  // nothing.
  world.cameraBrain = nullptr;
  AskForGetInMessage ask;
  ask.soldier = soldier.GetRef();
  ask.vehicle = vehicle.GetRef();
  ask.position = NetworkManager::GetInAsDriver;
  Feed(NMTAskForGetIn, ask);
  EXPECT_EQ(vehicle->seats, std::vector<std::string>{"driver"});
  EXPECT_EQ(world.GetCameraOn(), nullptr);
  // Without the person nobody is put in.
  ask.soldier = nullptr;
  Feed(NMTAskForGetIn, ask);
  EXPECT_EQ(vehicle->seats.size(), 1u);
  soldier->SetBrain(nullptr);
}

// ---- effects, shots, kills and bodies ----

TEST_F(ClientGameActionsTest, AnExplosionElsewhereMakesItsEffectsHereForAKnownAmmunition) {
  EffectsLandscape landscape;
  Landscape *previous = GLandscape;
  GLandscape = &landscape;
  ExplosionDamageEffectsMessage effects;
  effects.directHit = holder.GetRef();
  effects.componentIndex = 2;
  effects.type = "Round";
  effects.pos = Vector3P(4, 0, 0);
  effects.energyFactor = 0.5f;
  effects.explosionFactor = 0.25f;
  // Three messages are sent and only this first one may leave an impact. The second names an
  // ammunition the configuration lacks, and the third has a known one again but a speed that is
  // not a number.
  Feed(NMTExplosionDamageEffects, effects);
  effects.type = "NoSuchRound";
  Feed(NMTExplosionDamageEffects, effects);
  effects.type = "Round";
  effects.inSpeed = Vector3P(std::numeric_limits<float>::quiet_NaN(), 0, 0);
  Feed(NMTExplosionDamageEffects, effects);
  // The old landscape is put back before the first ASSERT, because a failing ASSERT leaves the
  // function at once and GLandscape would then point at a destroyed local object.
  GLandscape = previous;
  ASSERT_EQ(landscape.impacts.size(), 1u);
  const EffectsLandscape::Impact &impact = landscape.impacts[0];
  EXPECT_EQ(impact.object, holder.GetRef());
  EXPECT_FLOAT_EQ(impact.x, 4);
  EXPECT_FLOAT_EQ(impact.component, 2);
  // The two factors have different values, 0.5 and 0.25, so handing them over in the wrong order
  // would be noticed.
  EXPECT_FLOAT_EQ(impact.a, 0.5f);
  EXPECT_FLOAT_EQ(impact.b, 0.25f);
  // The message carries no hit value. The 5 comes from class Round, which shows that the
  // ammunition was looked up by its name.
  EXPECT_FLOAT_EQ(impact.hit, 5);
}

TEST_F(ClientGameActionsTest, ShotsAreShownOnRemoteVehiclesAndKillsAndBodiesRegistered) {
  FireWeaponMessage fire;
  fire.weapon = 2;
  // The local vehicle is included to show that it ignores the message; only the remote one shows
  // the shot.
  for (GearRecorder *vehicle : {holder.GetRef(), remoteHolder.GetRef()}) {
    fire.vehicle = vehicle;
    Feed(NMTFireWeapon, fire);
  }
  EXPECT_TRUE(holder->calls.empty());
  EXPECT_EQ(remoteHolder->calls, std::vector<std::string>{"ShowFire 2"});

  VehicleDestroyedMessage destroyed;
  destroyed.killed = holder.GetRef();
  destroyed.killer = remoteHolder.GetRef();
  Feed(NMTVehicleDestroyed, destroyed);
  // The list holds just this entry because the shot before it left no call on the local vehicle.
  EXPECT_EQ(holder->calls, std::vector<std::string>{"Killed by killer"});

  Ref<GearPerson> body = Known(Ref<GearPerson>(new GearPerson(type)), NetworkId{2, 40});
  AskForHideBodyMessage hide;
  hide.vehicle = body.GetRef();
  Feed(NMTAskForHideBody, hide);
  EXPECT_EQ(body->hidden, 1);

  // A static map object destroyed elsewhere is destroyed here; an entity
  // named by the message is not.
  // The static object is found in the landscape by its static id.
  Landscape land(GEngine, &world, true);
  // The landscape needs its dimensions before an object can be put into a square. This ASSERT
  // comes before GLandscape is switched, so leaving here would not strand the global pointer.
  ASSERT_TRUE(land.SetDimensions(16, 16, 16, 16, Landscape::DefaultLandGrid));
  Landscape *previousLandscape = GLandscape;
  GLandscape = &land;
  // The square 3, 4 in the static id is the same one the house is added to below. The two must
  // agree, as the lookup starts from the id.
  Ref<objlisttest::TestObject> house = new objlisttest::TestObject(nullptr, ObjectId::Static(3, 4, 2));
  house->SetPosition(Vector3P(175, 0, 225));
  land.AddObjectToSquare(house.GetRef(), 3, 4);
  StaticObjectDestructedMessage destructed;
  // The same message is sent for an entity and for a static object: the remote vehicle must keep
  // zero damage, while the house ends fully destroyed with a total of 1.
  for (Object *object : {static_cast<Object *>(remoteHolder.GetRef()), static_cast<Object *>(house.GetRef())}) {
    destructed.object = object;
    Feed(NMTStaticObjectDestructed, destructed);
  }
  EXPECT_FLOAT_EQ(remoteHolder->GetTotalDamage(), 0);
  EXPECT_FLOAT_EQ(house->GetTotalDamage(), 1);
  GLandscape = previousLandscape;
}

// ---- markers and sounds ----

TEST_F(ClientGameActionsTest, AMarkerReplacesTheOneOfItsNameInAnyCaseOnlyWithARealPlayer) {
  AutoArray<MissionMarker> &markers = GMissionTemplate().markers;
  // The mission template is global, so its markers are cleared here and once more at the end to
  // keep them out of other tests.
  markers.Clear();
  MissionMarker alpha;
  alpha.name = "Alpha";
  alpha.text = "old";
  markers.Add(alpha);
  MarkerCreateMessage create;
  create.marker.name = "ALPHA";
  create.marker.text = "new";
  // No real player is set yet, so the message must leave the existing marker and its old text
  // alone.
  Feed(NMTMarkerCreate, create);
  EXPECT_EQ(Name(markers[0].text), "old");
  Ref<GearPerson> player = new GearPerson(type);
  world.SetRealPlayer(player);
  Feed(NMTMarkerCreate, create);
  // One marker, not two: "ALPHA" was taken as the same name as "Alpha" and its text replaced. The
  // later "Beta" matches nothing and makes the second entry.
  ASSERT_EQ(markers.Size(), 1);
  EXPECT_EQ(Name(markers[0].text), "new");
  create.marker.name = "Beta";
  Feed(NMTMarkerCreate, create);
  EXPECT_EQ(markers.Size(), 2);
  MarkerDeleteMessage remove("ALPHA");
  Feed(NMTMarkerDelete, remove);
  EXPECT_EQ(markers.Size(), 1);
  EXPECT_EQ(Name(markers[0].name), "Beta");
  world.SetRealPlayer(nullptr);
  markers.Clear();
}

// A radio text and a recorded wave from a unit of a group whose channel
// this machine may or may not hear, with and without a real player.
TEST_F(ClientGameActionsTest, ReceivedRadioChatIsHeardOnlyByARealPlayerWhoListensToTheChannel) {
  Ref<AIGroup> group = Known(Ref<AIGroup>(new AIGroup(true)), NetworkId{3, 60});
  Ref<RadioChannel> groupRadio = new RadioChannel(RadioChannel::KindGroup, ParamEntryPtr());
  group->SetRadio(groupRadio);
  Ref<AIUnit> sender = new AIUnit(nullptr);
  // The sender must be in the group before its designation is made, since that text depends on its
  // number there. The same function then gives the expected value for each shown line, and the
  // ASSERT keeps two empty texts from counting as a match.
  group->AddUnit(sender);
  sender->SetAINetworkId(NetworkId{2, 61});
  network.brains.push_back(sender.GetRef());
  const std::string from = Name(ChatList::MakeDesignation(CCGroup, sender));
  ASSERT_FALSE(from.empty()) << "the sender's number in its group";
  Ref<GearPerson> player = new GearPerson(type);

  RadioChatMessage text;
  text.channel = CCGroup;
  text.sender = sender.GetRef();
  text.text = "ENEMY AHEAD";
  RadioChatWaveMessage wave;
  wave.channel = CCGroup;
  wave.sender = sender.GetRef();
  // The chat is expected to show this wave as "warning", without the leading mark and the file
  // extension.
  wave.wave = "#warning.ogg";
  struct Case {
    const char *label;
    int32_t type;
    bool realPlayer, audible;
    const char *shown; // null: nothing reaches the chat
  };
  // Text and wave each go through the same three situations. Only a real player together with an
  // audible channel gives a line; taking away either one must leave the chat empty.
  const Case cases[] = {
      {"a heard text", NMTRadioChat, true, true, "ENEMY AHEAD"},
      {"no real player", NMTRadioChat, false, true, nullptr},
      {"a channel the player does not hear", NMTRadioChat, true, false, nullptr},
      {"a heard wave shows its name", NMTRadioChatWave, true, true, "warning"},
      {"a wave without a real player", NMTRadioChatWave, false, true, nullptr},
      {"a wave on a channel not heard", NMTRadioChatWave, true, false, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // The list is emptied for each case, so a size of one means that this message made the line.
    GChatList().Clear();
    world.SetRealPlayer(c.realPlayer ? player.GetRef() : nullptr);
    groupRadio->SetAudible(c.audible);
    if (c.type == NMTRadioChat)
      Feed(c.type, text);
    else
      Feed(c.type, wave);
    if (!c.shown) {
      EXPECT_EQ(GChatList().Size(), 0);
      continue;
    }
    ASSERT_EQ(GChatList().Size(), 1);
    EXPECT_EQ(Name(GChatList()[0]._text), c.shown);
    EXPECT_EQ(GChatList()[0]._channel, CCGroup);
    EXPECT_EQ(Name(GChatList()[0]._from), from);
    EXPECT_FALSE(GChatList()[0]._alwaysShown) << "a radio subtitle";
  }
  // A channel number no unit has is reported and shows nothing.
  GChatList().Clear();
  // The last case left the group channel inaudible, so an empty chat alone would prove little
  // here. The error line is what shows that the number itself was refused.
  text.channel = 9;
  Feed(NMTRadioChat, text);
  EXPECT_EQ(GChatList().Size(), 0);
  EXPECT_TRUE(Reported("Client: Bad radio channel 9"));
  // The world is a member and outlives this function, so the local player is taken out of it
  // before his reference goes.
  world.SetRealPlayer(nullptr);
  group->SetRadio(nullptr);
}

TEST_F(ClientGameActionsTest, APlayedSoundIsRememberedUnderItsIdAndFollowsItsStates) {
  RemoteSoundScene scene;
  SoundScene *previous = GSoundScene;
  GSoundScene = &scene;
  PlaySoundMessage play;
  play.name = "horn";
  play.volume = 0.5f;
  play.frequency = 1;
  // Creator and sound id together form the key under which the client keeps the wave; the same
  // creator with id 9 must find nothing.
  play.creator = 3;
  play.soundId = 8;
  Feed(NMTPlaySound, play);
  ASSERT_EQ(scene.waves.size(), 1u);
  EXPECT_EQ(scene.opened[0].first, "horn");
  EXPECT_FLOAT_EQ(scene.opened[0].second, 500);
  EXPECT_EQ(scene.kept, 1);
  // This plain pointer stays valid to the end of the test, even after the client drops the sound,
  // because scene.waves holds a reference.
  RecordingWave *wave = scene.waves[0].GetRef();
  EXPECT_EQ(client->FindRemoteSound(3, 8), wave);
  EXPECT_EQ(client->FindRemoteSound(3, 9), nullptr);

  SoundStateMessage state;
  state.creator = 3;
  state.soundId = 8;
  state.state = 1;  // pause: stopped where it is
  Feed(NMTSoundState, state);
  EXPECT_TRUE(wave->stopped);
  state.state = 2;  // resume
  Feed(NMTSoundState, state);
  EXPECT_TRUE(wave->playing);
  // Acceptance 4: an unknown state is reported as the check.
  state.state = 9;
  // The unknown state must not drop the sound either: the stop message that follows still has to
  // find and end the same wave.
  Feed(NMTSoundState, state);
  EXPECT_TRUE(Reported("Lib/Network/networkClient(23) : Sound state"));
  state.state = 0;  // stop for good: forgotten
  Feed(NMTSoundState, state);
  EXPECT_TRUE(wave->terminated);
  EXPECT_EQ(client->FindRemoteSound(3, 8), nullptr);
  // A non-finite place plays nothing.
  play.position = Vector3P(std::numeric_limits<float>::infinity(), 0, 0);
  Feed(NMTPlaySound, play);
  // The count is still the one from the first message, so the infinite position was refused before
  // a wave was opened.
  EXPECT_EQ(scene.waves.size(), 1u);
  GSoundScene = previous;
}

// ---- targets, groups, high command ----

TEST_F(ClientGameActionsTest, ARevealedTargetIsAddedToTheGroupsKnowledgeWithTheDebugLines) {
  Ref<AICenter> center = new AICenter(1);
  Ref<AIGroup> group = Known(Ref<AIGroup>(new AIGroup(true)), NetworkId{3, 50});
  // The centre is a condition for the row to act, as the second send shows after it has been taken
  // away.
  group->SetCenter(center);
  Ref<RevealBrain> leader = new RevealBrain();
  group->AddUnit(leader);
  // The recording brain is made the leader because the target is expected to be told to the
  // group's leader.
  group->SetLeader(leader);
  RevealTargetMessage reveal;
  reveal.group = group.GetRef();
  reveal.target = holder.GetRef();
  Feed(NMTRevealTarget, reveal);
  EXPECT_EQ(leader->added, std::vector<Object *>{holder.GetRef()});
  EXPECT_TRUE(clock.Logged("Reveal Target received"));
  EXPECT_TRUE(clock.Logged(" - target " + Name(holder->GetDebugName()) + " added for group " +
                           Name(group->GetDebugName())));
  // A group without a centre learns nothing.
  group->SetCenter(nullptr);
  Feed(NMTRevealTarget, reveal);
  // Still one entry: without the centre the repeated message added nothing.
  EXPECT_EQ(leader->added.size(), 1u);
  group->RemoveUnit(leader);
}

TEST_F(ClientGameActionsTest, GroupRowsChangeLeadersHighCommandGetInFlagsAndWaypoints) {
  Ref<AIGroup> group = Known(Ref<AIGroup>(new AIGroup(true)), NetworkId{3, 60});
  Ref<AIGroup> other = Known(Ref<AIGroup>(new AIGroup(true)), NetworkId{3, 61});
  Ref<AIUnit> first = Brain(NetworkId{3, 62});
  Ref<AIUnit> second = Brain(NetworkId{3, 63});
  Ref<AIUnit> stranger = Brain(NetworkId{3, 64});
  group->AddUnit(first);
  group->AddUnit(second);
  other->AddUnit(stranger);
  group->SetLeader(first);

  GroupSelectLeaderMessage select;
  select.group = group.GetRef();
  // The stranger belongs to the other group, so choosing it must leave the present leader in
  // place. The second unit, a real member, is then accepted.
  select.unit = stranger.GetRef();
  Feed(NMTGroupSelectLeader, select);
  EXPECT_EQ(group->Leader(), first.GetRef());
  select.unit = second.GetRef();
  Feed(NMTGroupSelectLeader, select);
  EXPECT_EQ(group->Leader(), second.GetRef());
  GroupSetUnconsciousLeaderMessage unconscious;
  unconscious.group = group.GetRef();
  unconscious.unit = first.GetRef();
  Feed(NMTGroupSetUnconsciousLeader, unconscious);
  EXPECT_EQ(group->GetUnconsciousLeader(), first.GetRef());
  // A null unit is a valid value here and clears the unconscious leader; the row must not treat it
  // as an unresolved reference and ignore it.
  unconscious.unit = nullptr;
  Feed(NMTGroupSetUnconsciousLeader, unconscious);
  EXPECT_EQ(group->GetUnconsciousLeader(), nullptr);

  HCSetGroupMessage set;
  set.unit = first.GetRef();
  set.group = other.GetRef();
  set.team = 2;
  set.name = "Red";
  Feed(NMTHCSetGroup, set);
  ASSERT_EQ(first->GetHCGroups().Size(), 1);
  EXPECT_EQ(first->GetHCGroups()[0].group.GetLink(), other.GetRef());
  EXPECT_EQ(first->GetHCGroups()[0].team, 2);
  EXPECT_EQ(Name(first->GetHCGroups()[0].name), "Red");
  HCRemoveGroupMessage removeGroup;
  removeGroup.unit = first.GetRef();
  removeGroup.group = other.GetRef();
  Feed(NMTHCRemoveGroup, removeGroup);
  EXPECT_EQ(first->GetHCGroups().Size(), 0);
  // The group is entered again so that the clear message has something to remove; without this the
  // check for an empty list would pass by itself.
  Feed(NMTHCSetGroup, set);
  HCClearGroupsMessage clear;
  clear.unit = first.GetRef();
  Feed(NMTHCClearGroups, clear);
  EXPECT_EQ(first->GetHCGroups().Size(), 0);

  AskForAllowGetInMessage allow;
  allow.unit = second.GetRef();
  allow.flag = false;
  Feed(NMTAskForAllowGetIn, allow);
  EXPECT_FALSE(second->IsGetInAllowed());

  AIWaypoint waypoint;
  waypoint.position = Vector3P(7, 0, 0);
  other->Waypoints().Add(waypoint);
  WaypointsCopyMessage copy;
  copy.to = group.GetRef();
  copy.from = other.GetRef();
  Feed(NMTWaypointsCopy, copy);
  // Only the last waypoint is examined, so the check holds whether or not the target group already
  // had waypoints of its own before the copy.
  ASSERT_GE(group->Waypoints().Size(), 1);
  EXPECT_FLOAT_EQ(group->Waypoints()[group->Waypoints().Size() - 1].position[0], 7);
  // The units are taken out of their groups before the local references go, so that no group is
  // left holding members at the end.
  group->RemoveUnit(first);
  group->RemoveUnit(second);
  other->RemoveUnit(stranger);
}

// ---- every row ----

TEST_F(ClientGameActionsTest, EveryRowTakesAnEmptyMessageWithoutALine) {
  const AutoArray<int32_t> types = NetworkClientEndpoint::GetGameMessageTypes();
  // Guards the loop: with an empty or shortened list of types the test would otherwise pass
  // without checking much.
  EXPECT_GE(types.Size(), 60);
  for (int32_t type : types) {
    // The message is created and handed over with no field filled in, so each row meets unset
    // references, names and numbers. It must neither fail nor write an error line.
    std::unique_ptr<NetworkMessage> message = client->CreateMessage(type);
    ASSERT_NE(message, nullptr) << type;
    const size_t lines = clock.errors.size();
    client->HandleMessage(1, message.get(), type);
    EXPECT_EQ(clock.errors.size(), lines) << Text(NetworkMessageTypeName(type));
  }
}

} // namespace

// ---- acceptance 8: a request through the server to the owner ----

// A server that keeps what it passes on instead of sending it.
class RoutingServer : public NetworkServer {
public:
  using NetworkServer::NetworkServer;
  int32_t SendNetworkMessage(int32_t to, NetworkMessage *message, int32_t type, int32_t flags) override {
    // The reference keeps the message alive after the server's handler has returned, because the
    // test later hands it to the client.
    routed.push_back({to, Ref<NetworkMessage>(message)});
    return 0;
  }
  std::vector<std::pair<int32_t, Ref<NetworkMessage>>> routed;
};

// A vehicle that counts the damage it applies.
class DamagedVehicle : public GearRecorder {
public:
  using GearRecorder::GearRecorder;
  // Counts the call and applies nothing, so the test can see whether the request arrived once,
  // twice or not at all.
  void DoDamage(DamageResult &result, EntityAI *killer, const RString &ammo) override { ++damaged; }
  int damaged = 0;
};

// Runs a request through both halves without a connection: a real server decides where it goes,
// and the test then passes the routed message to the client as the owner's machine would receive
// it.
TEST_F(ClientGameActionsTest, ADamageRequestForAnotherClientsVehicleReachesItsOwnerOnce) {
  // Player 6 owns the vehicle {6, 1}; player 5 asks for the damage.
  RoutingServer server(nullptr, RString("t"), RString(), 32, 0);
  for (int32_t player : {2, 5, 6}) server.AddPlayerInfo(player, false, RString(("P" + std::to_string(player)).c_str()));
  server.SetServerState(NSSPlaying);
  // This record is what the server routes by: it names player 6 as the owner of the object {6, 1}.
  server.CreateObjectInfo(NetworkId{6, 1}, 6, nullptr, -1);
  // Setting up the players and the object may already have sent messages. They are dropped so that
  // the list holds only what the damage request causes.
  server.routed.clear();
  Ref<DamagedVehicle> vehicle = new DamagedVehicle(type);
  vehicle->SetNetworkId(NetworkId{6, 1});
  // The client resolves the id through this list; the server has its own record of the object and
  // needs no entity.
  network.known.push_back(vehicle.GetRef());

  AskForDamageMessage ask;
  ask.who = vehicle.GetRef();
  ask.modelPos = Vector3P(0, 1, 0);
  ask.val = 0.3f;
  ask.valRange = 1;
  ask.ammo = "Round";
  // The Ref takes over the object released by the unique pointer, since HandleMessage works on
  // messages that are shared by reference.
  Ref<NetworkMessage> sent(server.CreateMessage(NMTAskForDamage).release());
  NetworkMessageContext ctx(sent.GetRef(), server.GetFormat(NMTAskForDamage), NMCCreate, true);
  // The context gets its server before the transfer, because the request holds an object reference
  // that is written through it.
  ctx.SetComponent(&server);
  ASSERT_EQ(ask.TransferMsg(ctx), TMOK);
  server.HandleMessage(5, sent.GetRef(), NMTAskForDamage);

  // Exactly one message may go out, and it goes to player 6. A broadcast to all players or an echo
  // to the asking player 5 would raise the count.
  ASSERT_EQ(server.routed.size(), 1u);
  EXPECT_EQ(server.routed[0].first, 6);
  // The owner's client handles what the server passed on.
  client->HandleMessage(1, server.routed[0].second.GetRef(), NMTAskForDamage);
  EXPECT_EQ(vehicle->damaged, 1);
}

TEST_F(ClientGameActionsTest, AUnitsAnswerReachesItsSubgroupAndGetInOrdersOnlyALocalUnit) {
  Ref<AIGroup> group = Known(Ref<AIGroup>(new AIGroup(true)), NetworkId{3, 70});
  Ref<AIUnit> unit = Brain(NetworkId{3, 71});
  group->AddUnit(unit);
  // The subgroup is not built by the test; it comes from adding the unit to the group. It still
  // needs an id and an entry in the known list before an answer can be addressed to it.
  AISubgroup *subgroup = unit->GetSubgroup();
  ASSERT_NE(subgroup, nullptr);
  subgroup->SetNetworkId(NetworkId{3, 72});
  network.known.push_back(subgroup);
  AskForReceiveUnitAnswerMessage answer;
  answer.from = unit.GetRef();
  answer.to = subgroup;
  // Another answer only sets the slot's report state; "destroyed" takes
  // the unit out of its group.
  answer.answer = AI::AnswerFuelLow;
  Feed(NMTAskForReceiveUnitAnswer, answer);
  EXPECT_EQ(group->CountUnits(), 1);
  answer.answer = AI::AnswerDestroyed;
  Feed(NMTAskForReceiveUnitAnswer, answer);
  EXPECT_EQ(group->CountUnits(), 0);

  // A unit of another machine would only be asked again.
  AskForOrderGetInMessage order;
  order.unit = unit.GetRef();
  order.flag = true;
  // The same order is sent twice and only the locality changes in between, so the difference in
  // the result can come from nothing else. The unit is still registered although it has left its
  // group.
  unit->SetAILocal(false);
  Feed(NMTAskForOrderGetIn, order);
  EXPECT_FALSE(unit->IsGetInOrdered());
  unit->SetAILocal(true);
  Feed(NMTAskForOrderGetIn, order);
  EXPECT_TRUE(unit->IsGetInOrdered());
}

TEST_F(ClientGameActionsTest, AGroupsSynchronizationFlagIsSetInTheWorldsRecordOfItsId) {
  Ref<AIGroup> group = Known(Ref<AIGroup>(new AIGroup(true)), NetworkId{3, 80});
  // Growing to id 4 makes the records 0 to 4, five in all, which is the count the end of the test
  // expects to find unchanged.
  SyncRecord *record = world.GrowSynchronization(4);
  ASSERT_NE(record, nullptr);
  record->AddGroup(group);
  GroupSynchronizationMessage sync;
  sync.group = group.GetRef();
  sync.synchronization = 4;
  sync.active = false;
  Feed(NMTGroupSynchronization, sync);
  // The index 0 is the group's place in the record, as the first and only one added, and not its
  // network id.
  EXPECT_FALSE(world.GetSynchronization(4)->IsGroupBlocking(0));
  sync.active = true;
  Feed(NMTGroupSynchronization, sync);
  EXPECT_TRUE(world.GetSynchronization(4)->IsGroupBlocking(0));
  // An id the world does not hold grows nothing.
  sync.synchronization = 70000;
  Feed(NMTGroupSynchronization, sync);
  EXPECT_EQ(world.NSynchronizations(), 5);
}

TEST_F(ClientGameActionsTest, AWeaponIsSelectedOnlyOnALocalVehicleOrOneOfItsOwnTurrets) {
  Ref<Turret> foreign = Known(Ref<Turret>(new Turret()), NetworkId{2, 90});
  for (GearRecorder *vehicle : {holder.GetRef(), remoteHolder.GetRef()}) {
    WeaponsState &state = vehicle->GetWeaponsState();
    state.AddWeapon(vehicle, WeaponTypes().New("Rifle"));
    state.SelectWeapon(vehicle, 0);
    // Both vehicles must start with weapon 0 selected, otherwise the later change to -1, or its
    // absence, would say nothing.
    ASSERT_EQ(state.GetCurrentWeapon(), 0);
  }
  AskForSelectWeaponMessage select;
  select.weapon = -1;
  select.vehicle = holder.GetRef();
  // The vehicle is local, but the turret is not one of its own, so the request must be dropped as
  // a whole and not fall back to the vehicle's own weapons.
  select.turret = foreign.GetRef();
  Feed(NMTAskForSelectWeapon, select);
  EXPECT_EQ(holder->GetWeaponsState().GetCurrentWeapon(), 0);
  // Without a turret the request concerns the vehicle itself. The local one takes the -1, and the
  // remote one keeps weapon 0.
  select.turret = nullptr;
  for (GearRecorder *vehicle : {holder.GetRef(), remoteHolder.GetRef()}) {
    select.vehicle = vehicle;
    Feed(NMTAskForSelectWeapon, select);
  }
  EXPECT_EQ(holder->GetWeaponsState().GetCurrentWeapon(), -1);
  EXPECT_EQ(remoteHolder->GetWeaponsState().GetCurrentWeapon(), 0);
}
