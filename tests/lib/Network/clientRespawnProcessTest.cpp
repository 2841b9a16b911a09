// The respawn itself on the client: the new soldier with the dead one's
// unit, identity, variables, variable name, handlers and the mission's
// respawn gear; the new vehicle with the wreck's respawn settings and unit;
// a crew seated again; and the removal of old bodies and wrecks over the
// limits, which never touches another machine's object.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/unitObjectRequests.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Vehicles/crewWeaponRequests.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Network/clientMessagesFixture.hpp"

namespace clientrespawnprocesstest {

// This one number serves as the manager's player, the client's own player and its creator id, so
// objects the client creates carry it as the creator part of their network id. A respawned soldier
// is checked against it.
constexpr int32_t OwnPlayer = 17;

// The values matter to body removal: an M9 magazine is worth 40 and an M1 only 2. M9 also stands
// in no respawn array below, so finding one after a respawn kit is handed out would mean the old
// gear had stayed.
const char *const GearConfig = R"(
class CfgAmmo { class Round { simulation = "shotBullet"; hit = 5; }; };
class CfgMagazines {
  class M1 { count = 30; ammo = "Round"; value = 2; };
  class M9 { count = 30; ammo = "Round"; value = 40; };
};
class CfgWeapons {
  class W1 { type = 1; muzzles[] = {"this"}; magazines[] = {"M1"}; modes[] = {"this"}; value = 5; };
};
)";

// West lists M1 twice, which must yield two magazines and not one. The sides differ on purpose in
// which arrays are missing and which are present but empty, since the two are handled differently.
const char *const DescriptionConfig = R"(
respawnWeaponsWest[] = {"W1"};
respawnMagazinesWest[] = {"M1", "M1"};
respawnWeaponsEast[] = {"W1"};
respawnWeaponsGuer[] = {};
respawnMagazinesGuer[] = {};
)";

// The base is built from an empty configuration entry and can read nothing from it, so the
// constructor fills the two fields by hand and IsAbstract is fixed to false.
class SoldierType : public EntityAIType {
public:
  SoldierType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
};

// Transports made with this type also have an empty configuration entry; every respawn setting a
// test needs is written on the vehicle itself.
class CrewedType : public TransportType {
public:
  CrewedType() : TransportType(ParamEntryPtr()) {}
};

// A soldier that counts the default gear it was given.
class GearPerson : public Person {
public:
  using Person::Person;
  // Counts the call and adds no gear. A soldier who falls back to the defaults therefore shows
  // empty weapon and magazine lists together with a count of 1.
  void AddDefaultWeapons() override { ++defaults; }
  // Lets a test mark one body as important without giving it gear or a rank.
  bool IsImportantBody() const override { return important; }
  int defaults = 0;
  bool important = false;
};

// Set as the network manager instance for the length of a test, so code that asks the manager for
// the client reaches the one under test. The client pointer does not own; the fixture clears it
// before the client is destroyed.
class RespawnManager : public NetworkManager {
public:
  NetworkClient *GetClient() const override { return client; }
  int32_t GetPlayer() const override { return OwnPlayer; }
  NetworkClient *client = nullptr;
};

// A client whose new soldiers and vehicles are made without a
// configuration and whose sent messages are recorded.
class RespawnClient : public NetworkClientEndpoint {
public:
  using NetworkClientEndpoint::NetworkClientEndpoint;
  // The old object's class decides what is built: a Transport for a Transport, otherwise a
  // GearPerson, which is why tests can cast a respawned soldier back to GearPerson. The new object
  // shares the old one's type pointer; the const_cast is there because the constructors take it
  // non-const. A null result stands for a type that cannot be made.
  Ref<Entity> NewRespawnEntity(const EntityAI &old) override {
    if (refuse) return nullptr;
    if (dynamic_cast<const Transport *>(&old))
      return new Transport(nullptr, const_cast<EntityAIType *>(old.GetAIType()), CreateObjectId{});
    return new GearPerson(nullptr, const_cast<EntityAIType *>(old.GetAIType()), CreateObjectId{});
  }
  // Records first and then forwards to the real endpoint, so a message counts even if the endpoint
  // fails to send it. The message may be cast only after the type number has been checked, as that
  // number tells which class it is.
  int32_t SendNetworkMessage(int32_t to, NetworkMessage *message, int32_t type, int32_t flags) override {
    sent.push_back(type);
    if (type == NMTAskForGetIn) getInPositions.push_back(static_cast<NetworkMessageAskForGetIn *>(message)->position);
    return NetworkClientEndpoint::SendNetworkMessage(to, message, type, flags);
  }
  int Count(int32_t type) const {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (int32_t t : sent) n += t == type;
    return n;
  }
  bool refuse = false;
  std::vector<int32_t> sent;
  std::vector<int32_t> getInPositions;
};

// Each test gets a fresh client, a West center with one group, and a parsed configuration. The
// helpers make soldiers and wrecks that are local to this client, and a test turns one remote with
// SetLocal(false) when it needs another machine's object.
class ClientRespawnProcessTest : public clientmsgtest::ClientMessagesTest {
protected:
  void SetUp() override {
    ClientMessagesTest::SetUp();
    // Besides running once after the last test, as GoogleTest does by itself, this empties the
    // type banks and configurations here, so that the texts parsed below do not meet types or
    // classes left from an earlier test.
    TearDownTestSuite();
    ASSERT_EQ(Pars().ParseText(GearConfig, std::strlen(GearConfig), "config.cpp"), LSOK);
    MissionConfig().Clear();
    ASSERT_EQ(MissionConfig().ParseText(DescriptionConfig, std::strlen(DescriptionConfig), "description.ext"), LSOK);
    auto made = std::make_unique<RespawnClient>(&manager, 0);
    ASSERT_EQ(clienttest::ReceiveServerFormats(*made), NMTN - 4);
    // The raw pointer keeps access to the recording members after ownership moves to the base
    // fixture's client, which knows the object by a more general type. It is valid until TearDown
    // resets that client.
    rc = made.get();
    client = std::move(made);
    rc->SetOwnPlayer(OwnPlayer);
    rc->SetCreatorId(OwnPlayer);
    // Respawning a soldier needs this state; with NCSBriefingShown, ProcessRespawn returns null.
    rc->SetClientState(NCSBriefingRead);
    manager.client = rc;
    // The earlier instance is kept so that TearDown can put it back.
    _previousNetwork = NetworkManager::SetInstance(&manager);
    scope.world.SetCenter(TWest, new AICenter(TWest));
    group = new AIGroup(true);
    group->SetLocal(true);
    ASSERT_TRUE(scope.world.GetCenter(TWest)->AddGroup(group, 1));
  }
  void TearDown() override {
    // The order counts here. The world lets go of the player first, then each soldier is parted
    // from his unit, as the two refer to each other, and only then are the references dropped.
    scope.world.SetRealPlayer(nullptr);
    for (Ref<Person> &person : people) person->SetBrain(nullptr);
    people.clear();
    // The world's soldiers carry magazines whose types read the
    // configuration: they go first.
    scope.world.Clear();
    // Mission variables can still name soldiers, as "hero" does after a respawn, so they are
    // emptied while the client still exists.
    if (GameDataNamespace *mission = scope.world.GetMissionNamespace()) mission->Clear();
    // The old manager is back in place and this one's pointer is null before the client is
    // destroyed, so nobody can reach a dead client through the manager.
    NetworkManager::SetInstance(_previousNetwork);
    manager.client = nullptr;
    client.reset();
    ClientMessagesTest::TearDown();
  }
  // The world (the selected player, the camera) may hold soldiers until the
  // fixture goes; their gear's types read the configuration, which goes
  // after them.
  static void TearDownTestSuite() {
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    MissionConfig().Clear();
    Pars().Clear();
  }
  // A local soldier of the West group with a unit, announced by the client.
  Ref<GearPerson> NewSoldier() {
    Ref<GearPerson> person = new GearPerson(nullptr, soldierType, CreateObjectId{});
    Ref<AIUnit> unit = new AIUnit(person.GetRef());
    // The link is made on both sides: the unit is constructed with the person, and the person is
    // told of the unit. Only then does the unit join the group and the person get registered.
    person->SetBrain(unit.GetRef());
    group->AddUnit(unit.GetRef());
    rc->RegisterLocalObject(person.GetRef());
    // Kept so that TearDown can part the soldier from his unit even when the test has dropped its
    // own reference.
    people.push_back(person.GetRef());
    return person;
  }
  Ref<Transport> NewWreck(int32_t count) {
    Ref<Transport> wreck = new Transport(nullptr, crewedType, CreateObjectId{});
    rc->RegisterLocalObject(wreck.GetRef());
    // A known side, delay and count make it visible which settings moved to the new vehicle and
    // which were cleared on the wreck.
    wreck->respawnSide = TWest;
    wreck->respawnDelay = 7.0f;
    wreck->respawnCount = count;
    return wreck;
  }
  // The time is the current clock, so an entry put in the respawn queue is due at once. A null
  // object gives an empty link, which is how a body or wreck that vanished before its turn is
  // played.
  NetworkRespawnEntry Entry(NetworkObject *object, bool vehicle, bool player = false) {
    NetworkRespawnEntry entry;
    entry.object = SoftLink<NetworkObject>(object);
    entry.vehicle = vehicle;
    entry.player = player;
    entry.position = Vector3P(3, 0, 4);
    entry.time = clock.now;
    return entry;
  }
  // Order and duplicates are kept, so a comparison with an expected list checks both.
  static std::vector<std::string> Names(const RefArray<WeaponType> &weapons) {
    std::vector<std::string> names;
    for (const Ref<WeaponType> &weapon : weapons) names.push_back(weapon->GetName().Data());
    return names;
  }
  static std::vector<std::string> Names(const RefArray<Magazine> &magazines) {
    std::vector<std::string> names;
    for (const Ref<Magazine> &magazine : magazines) names.push_back(magazine->GetType()->GetName().Data());
    return names;
  }
  bool BodyQueued(const Object *body) const {
    for (const NetworkBodyEntry &entry : rc->GetBodies())
      if (entry.object.GetLink() == dynamic_cast<const NetworkObject *>(body)) return true;
    return false;
  }

  // Members are destroyed in reverse order: the soldiers, types and group go before the manager,
  // and the world in this scope goes last.
  entitytest::WorldScope scope;
  RespawnManager manager;
  RespawnClient *rc = nullptr;
  Ref<AIGroup> group;
  Ref<SoldierType> soldierType = new SoldierType();
  Ref<CrewedType> crewedType = new CrewedType();
  std::vector<Ref<Person>> people;

private:
  NetworkManager *_previousNetwork = nullptr;
};

TEST_F(ClientRespawnProcessTest, TheNewSoldierTakesTheUnitIdentityVariablesNameAndHandlers) {
  Ref<GearPerson> old = NewSoldier();
  AIBrain *unit = old->GetBrain();
  // Starting from the dead state makes the later check for LifeAlive meaningful: the respawn must
  // have changed it.
  unit->SetLifeState(LifeDeadInRespawn);
  old->GetInfo().name = "Ann";
  old->GetInfo().face = "Face7";
  old->GetInfo().speaker = "Voice2";
  // The two ratings differ so that the result shows which one wins: 10 against 50 gives the new
  // soldier 50.
  old->GetInfo().experience = 10.0f;
  old->GetInfo().initExperience = 50.0f;
  old->GetVars().VarSet("score", GameValue(5.0f));
  old->SetVarName("hero");
  old->AddEventHandler(0, "hint 'a'");
  old->AddEventHandler(30, "hint 'b'");
  scope.world.SetRealPlayer(old.GetRef());
  // Id and counter are read beforehand because the checks are relative: the new soldier must have
  // a different id, and the count must rise by exactly one from wherever the client started.
  const NetworkId oldId = old->GetNetworkId();
  const int32_t bodiesBefore = rc->GetBodiesOverLimit();

  Person *made = rc->ProcessRespawn(Entry(old, false, true));
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, old.GetRef());
  EXPECT_EQ(made->GetAIType(), old->GetAIType());
  EXPECT_NE(made->GetNetworkId(), oldId);
  EXPECT_EQ(made->GetNetworkId().creator, OwnPlayer);
  EXPECT_EQ(made->GetBrain(), unit);
  EXPECT_EQ(unit->GetPerson(), made);
  // The unit is moved, not copied. The same AIBrain now points to the new person, and the old body
  // is left without one.
  EXPECT_EQ(old->GetBrain(), nullptr);
  EXPECT_EQ(made->GetTargetSide(), TWest);
  EXPECT_EQ(unit->GetLifeState(), LifeAlive);
  EXPECT_EQ(std::string(made->GetInfo().name.Data()), "Ann");
  EXPECT_EQ(std::string(made->GetInfo().face.Data()), "Face7");
  EXPECT_EQ(std::string(made->GetInfo().speaker.Data()), "Voice2");
  EXPECT_EQ(made->GetInfo().experience, 50.0f) << "the lower rating is raised to the other";
  GameValue score;
  ASSERT_TRUE(made->GetVars().VarGet("score", score));
  EXPECT_EQ(score.GetScalar(), 5.0f);
  EXPECT_EQ(std::string(made->GetVarName().Data()), "hero");
  GameValue hero;
  ASSERT_NE(scope.world.GetMissionNamespace(), nullptr);
  ASSERT_TRUE(scope.world.GetMissionNamespace()->VarGet("hero", hero));
  EXPECT_EQ(GetValueObject(hero), made) << "the mission's variable names the new soldier";
  ASSERT_EQ(made->GetEventHandlers(0).Size(), 1);
  EXPECT_EQ(std::string(made->GetEventHandlers(30)[0].Data()), "hint 'b'");
  EXPECT_TRUE(clock.Logged("*** Identity Ann transferred from"));
  EXPECT_TRUE(clock.Logged("Client: Respawn processed - unit"));
  EXPECT_EQ(rc->Count(NMTCreateVehicle), 1);
  EXPECT_EQ(rc->Count(NMTSelectPlayer), 1) << "the real player plays the new soldier";
  EXPECT_TRUE(BodyQueued(old));
  // The old body is counted and queued, but a single respawn does not yet delete it.
  EXPECT_EQ(rc->GetBodiesOverLimit(), bodiesBefore + 1);
  EXPECT_FALSE(old->IsMarkedForDelete());
}

TEST_F(ClientRespawnProcessTest, RespawnGearFollowsTheMissionsArraysOfTheSide) {
  struct Case {
    int32_t side;
    std::vector<std::string> weapons, magazines;
    int defaults;
  };
  const std::vector<Case> cases = {
      {TWest, {"W1"}, {"M1", "M1"}, 0},
      // East names weapons but no magazines, Civilian nothing, 7 is no side
      // of the table: the type's defaults.
      {TEast, {}, {}, 1},
      {TCivilian, {}, {}, 1},
      {7, {}, {}, 1},
      // Two empty arrays give an empty kit, not the defaults.
      {TGuerrila, {}, {}, 0},
  };
  // Both arrays of a side must exist for the mission's kit to be used. East has W1 but no magazine
  // array, so W1 is not handed out either and the defaults are asked for once. West gets W1 and
  // two M1 and no defaults.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.side);
    Ref<GearPerson> person = new GearPerson(nullptr, soldierType, CreateObjectId{});
    // Every case starts with an M9, so an empty expected list also proves that old gear is removed
    // before the defaults are added. A result of 0 or more means the magazine was accepted.
    ASSERT_GE(person->AddMagazineByName("M9", true), 0);
    NetworkClientEndpoint::GiveRespawnGear(*person, c.side);
    EXPECT_EQ(Names(person->GetWeaponsState().GetWeapons()), c.weapons);
    EXPECT_EQ(Names(person->GetWeaponsState().GetMagazines()), c.magazines) << "the old gear is gone";
    EXPECT_EQ(person->defaults, c.defaults);
  }
}

TEST_F(ClientRespawnProcessTest, ASoldierThatCannotRespawnHereIsLeftAlone) {
  struct Case {
    const char *name;
    int32_t state;
    bool noUnit, remote, refuse;
    const char *report;
  };
  // Each case breaks one condition and keeps the others good, so a refusal can be traced to that
  // condition. Where the report is null, no message is checked, only that nothing was changed or
  // sent.
  for (const Case c : {Case{"unit", NCSBriefingRead, true, false, false, "Respawn failed - unit disappeared"},
                       Case{"remote", NCSBriefingRead, false, true, false, "soldier->IsLocal()"},
                       Case{"state", NCSBriefingShown, false, false, false, nullptr},
                       Case{"no type", NCSBriefingRead, false, false, true, nullptr}}) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, or a report or message from the one before could satisfy or spoil the
    // checks.
    clock.errors.clear();
    rc->sent.clear();
    rc->SetClientState(c.state);
    rc->refuse = c.refuse;
    Ref<GearPerson> old = NewSoldier();
    AIBrain *unit = old->GetBrain();
    if (c.noUnit) old->SetBrain(nullptr);
    if (c.remote) old->SetLocal(false);
    EXPECT_EQ(rc->ProcessRespawn(Entry(old, false)), nullptr);
    if (c.report) EXPECT_TRUE(Reported(c.report));
    if (!c.noUnit) EXPECT_EQ(old->GetBrain(), unit) << "the unit stays with the old body";
    // A failed respawn must not offer the body for removal, since its unit may still be using it.
    EXPECT_FALSE(BodyQueued(old));
    EXPECT_EQ(rc->Count(NMTCreateVehicle), 0);
  }
  // A body gone before its turn.
  rc->SetClientState(NCSBriefingRead);
  // The last case left the client refusing to make objects; without this reset the null results
  // below could come from that and not from the missing body.
  rc->refuse = false;
  EXPECT_EQ(rc->ProcessRespawn(Entry(nullptr, false)), nullptr);
  EXPECT_TRUE(Reported("Respawn failed - body disappeared"));
  EXPECT_EQ(rc->ProcessVehicleRespawn(Entry(nullptr, true)), nullptr);
  EXPECT_TRUE(Reported("Respawn failed - wreck disappeared"));
}

TEST_F(ClientRespawnProcessTest, TheNewVehicleTakesTheWrecksRespawnCountSideAndUnit) {
  struct Case {
    int32_t count;
    int32_t side, newCount;
  };
  // A positive count is used up by one: 3 becomes 2. With 1 it reaches 0, and the side is cleared
  // as well, because a count of 0 with a side still set keeps respawning. Counts of 0 and -2 pass
  // on unchanged with their side.
  for (const Case c : {Case{3, TWest, 2}, Case{1, EntityAI::SideUnknown, 0}, Case{0, TWest, 0},
                       Case{-2, TWest, -2}}) {
    SCOPED_TRACE(c.count);
    Ref<Transport> wreck = NewWreck(c.count);
    wreck->SetVarName("truck");
    wreck->AddEventHandler(2, "hint 'k'");
    const int32_t wrecksBefore = rc->GetWrecksOverLimit();
    Transport *made = rc->ProcessVehicleRespawn(Entry(wreck, true));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->respawnSide, c.side);
    EXPECT_EQ(made->respawnCount, c.newCount);
    // After the last respawn the delay has no further use, so it is not checked for a count of 1.
    if (c.count != 1) EXPECT_EQ(made->respawnDelay, 7.0f);
    EXPECT_EQ(wreck->respawnSide, EntityAI::SideUnknown) << "the wreck respawns no more";
    EXPECT_EQ(std::string(made->GetVarName().Data()), "truck");
    EXPECT_EQ(made->GetEventHandlers(2).Size(), 1);
    EXPECT_EQ(rc->GetWrecksOverLimit(), wrecksBefore + 1);
    ASSERT_GT(rc->GetWrecks().Size(), 0);
    // New wrecks are appended, so the one just replaced is last in the queue.
    EXPECT_EQ(rc->GetWrecks()[rc->GetWrecks().Size() - 1].object.GetLink(), wreck.GetRef());
  }
  // The respawn unit moves to the new vehicle.
  Ref<GearPerson> driver = NewSoldier();
  Ref<Transport> wreck = NewWreck(0);
  wreck->respawnUnit = SoftLink<Object>(driver.GetRef());
  Transport *made = rc->ProcessVehicleRespawn(Entry(wreck, true));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->respawnUnit.GetLink(), driver.GetRef());
  // The link is handed over: the wreck must lose it, or two vehicles would claim the same unit.
  EXPECT_EQ(wreck->respawnUnit.GetLink(), nullptr);
  EXPECT_TRUE(clock.Logged("Client: new respawn vehicle"));
  EXPECT_TRUE(clock.Logged("Client: Vehicle respawn processed - old vehicle"));
  // Another machine's wreck is respawned by its owner.
  Ref<Transport> remote = NewWreck(3);
  remote->SetLocal(false);
  EXPECT_EQ(rc->ProcessVehicleRespawn(Entry(remote, true)), nullptr);
  EXPECT_TRUE(Reported("wreck->IsLocal()"));
  // The refusal comes before any setting is touched, so the wreck's side is intact.
  EXPECT_EQ(remote->respawnSide, TWest);
}

TEST_F(ClientRespawnProcessTest, ACrewComesBackAsTheDriverOrAsksTheVehiclesOwner) {
  // A wreck whose respawn unit waits: both come back together, the new
  // soldier driving the new vehicle.
  Ref<GearPerson> driver = NewSoldier();
  Ref<Transport> wreck = NewWreck(0);
  wreck->respawnUnit = SoftLink<Object>(driver.GetRef());
  // The unit must be recorded as sitting in the wreck, so that its respawn has a vehicle to return
  // to.
  driver->GetBrain()->SetInVehicle(wreck.GetRef());
  driver->GetBrain()->SetLifeState(LifeDeadInRespawn);
  AIBrain *unit = driver->GetBrain();
  // Both entries are due now, so one call handles the wreck and the soldier. The new vehicle first
  // takes over the link to the old driver, and that link must then be changed to the new soldier.
  rc->GetRespawnQueue().Add(Entry(wreck, true));
  rc->GetRespawnQueue().Add(Entry(driver, false));
  rc->ProcessRespawnQueue();
  EXPECT_EQ(rc->GetRespawnQueue().Size(), 0);
  // The unit survives the change of bodies, so the new soldier and the new vehicle are both found
  // through it.
  auto *soldier = dynamic_cast<Person *>(unit->GetPerson());
  ASSERT_NE(soldier, nullptr);
  EXPECT_NE(soldier, driver.GetRef());
  auto *vehicle = dynamic_cast<Transport *>(unit->GetVehicleAssigned());
  ASSERT_NE(vehicle, nullptr);
  EXPECT_NE(vehicle, wreck.GetRef());
  EXPECT_EQ(vehicle->GetDriver(), soldier);
  EXPECT_EQ(vehicle->respawnUnit.GetLink(), soldier) << "the new soldier is the new vehicle's respawn unit";
  EXPECT_TRUE(unit->IsGetInOrdered());

  // A soldier killed in another machine's vehicle asks its owner to take
  // him back as driver.
  Ref<GearPerson> rider = NewSoldier();
  Ref<Transport> remote = new Transport(nullptr, crewedType, CreateObjectId{});
  // The creator is 5 and not the client's own number, so the vehicle belongs to another machine.
  remote->SetNetworkId({5, 40});
  remote->SetLocal(false);
  rider->GetBrain()->SetInVehicle(remote.GetRef());
  rc->GetRespawnQueue().Add(Entry(rider, false));
  rc->ProcessRespawnQueue();
  // The list is not cleared between the two halves, so a single entry also shows that the local
  // vehicle above was manned without sending a request.
  EXPECT_EQ(rc->getInPositions, (std::vector<int32_t>{2}));
}

TEST_F(ClientRespawnProcessTest, TheEleventhRespawnRemovesTheCheapestOldBody) {
  // Each respawn raises the count by one. From -10 the tenth brings it to 0; the eleventh makes it
  // 1, which removes one body and returns it to 0.
  rc->SetBodiesOverLimit(-10);
  Ref<GearPerson> person = NewSoldier();
  std::vector<Ref<Person>> bodies;
  for (int i = 0; i < 11; ++i) {
    SCOPED_TRACE(i);
    // Every body but the third carries a valuable magazine.
    if (i != 2) ASSERT_GE(person->AddMagazineByName("M9", true), 0);
    bodies.push_back(person.GetRef());
    Person *made = rc->ProcessRespawn(Entry(person, false));
    ASSERT_NE(made, nullptr);
    // The soldier just made is the next one to die, so the loop runs one unit through eleven
    // respawns. The bodies vector holds references, which keeps the old ones readable for the
    // checks after the loop.
    person = dynamic_cast<GearPerson *>(made);
    people.push_back(made);
    // Moves time on far enough that the earlier bodies are due for removal when the next one is
    // added.
    clock.now += 11000;
  }
  EXPECT_EQ(rc->GetBodiesOverLimit(), 0);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(bodies[i]->IsMarkedForDelete(), i == 2) << i;
  EXPECT_EQ(rc->GetBodies().Size(), 10);
}

TEST_F(ClientRespawnProcessTest, BodiesOverTheLimitGoCheapestFirstButNeverImportantOrRemoteOnes) {
  // The argument is the number of M1 magazines, each worth 2, so body(3) carries 6 and body(0)
  // nothing.
  auto body = [&](float magazines) {
    Ref<GearPerson> person = NewSoldier();
    for (int i = 0; i < int(magazines); ++i) EXPECT_GE(person->AddMagazineByName("M1", true), 0);
    return person;
  };
  Ref<GearPerson> cheap = body(0), rich = body(3), important = body(0), young = body(0);
  important->important = true;
  rc->AddBody(cheap);
  rc->AddBody(rich);
  rc->AddBody(important);
  clock.now += 10001;
  rc->AddBody(young);
  // The important body scores 1000 or more; the young one is not due.
  rc->SetBodiesOverLimit(3);
  rc->AddBody(young);
  EXPECT_TRUE(cheap->IsMarkedForDelete());
  EXPECT_TRUE(rich->IsMarkedForDelete());
  EXPECT_FALSE(important->IsMarkedForDelete());
  EXPECT_FALSE(young->IsMarkedForDelete());
  EXPECT_EQ(rc->GetBodiesOverLimit(), 1);
  EXPECT_EQ(rc->GetBodies().Size(), 2);
  // The queue is ordered by rising score, so the important body comes last.
  EXPECT_GE(rc->GetBodies()[1].score, 1000.0f);

  // A body gone from the world leaves the queue.
  young->SetBrain(nullptr);
  people.clear();
  const Person *gone = young.GetRef();
  young = nullptr;
  rc->AddBody(important);
  EXPECT_FALSE(BodyQueued(gone));
  EXPECT_EQ(rc->GetBodies().Size(), 1);

  // Another machine's body is neither queued nor deleted; one that became
  // remote while queued is dropped without being deleted.
  Ref<GearPerson> remote = body(0);
  remote->SetLocal(false);
  rc->AddBody(remote);
  EXPECT_TRUE(Reported("bodyInfo.body->IsLocal()"));
  EXPECT_FALSE(BodyQueued(remote));
  Ref<GearPerson> handed = body(0);
  rc->AddBody(handed);
  // Ownership changes after queueing. The body is then old enough, cheap, and one over the limit,
  // so only the check for a local object keeps it from being deleted.
  handed->SetLocal(false);
  clock.now += 10001;
  rc->SetBodiesOverLimit(1);
  rc->AddBody(important);
  EXPECT_FALSE(handed->IsMarkedForDelete());
  EXPECT_FALSE(BodyQueued(handed));
}

TEST_F(ClientRespawnProcessTest, TheSixthVehicleRespawnRemovesTheOldestDueWreck) {
  // Works like the count of bodies with room for five: the sixth respawn takes it from 0 to 1, and
  // one removal brings it back to 0.
  rc->SetWrecksOverLimit(-5);
  std::vector<Ref<Transport>> wrecks;
  for (int i = 0; i < 6; ++i) {
    wrecks.push_back(NewWreck(0));
    ASSERT_NE(rc->ProcessVehicleRespawn(Entry(wrecks.back(), true)), nullptr);
    // When the sixth wreck comes in, the first is 55000 old and the newest 0. The wrecks are
    // alike, so age decides and the first one goes.
    clock.now += 11000;
  }
  EXPECT_EQ(rc->GetWrecksOverLimit(), 0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(wrecks[i]->IsMarkedForDelete(), i == 0) << i;
  // Another machine's wreck is not taken.
  Ref<Transport> remote = NewWreck(0);
  remote->SetLocal(false);
  rc->AddWreck(remote);
  EXPECT_TRUE(Reported("wreck->IsLocal()"));
  // Six wrecks less the removed one leaves five; the remote one was not added.
  EXPECT_EQ(rc->GetWrecks().Size(), 5);
}

} // namespace clientrespawnprocesstest
