// The commander's orders inside a vehicle: the senders and their duplicate
// checks over the vehicle's channel, the AI commander's step, the fire
// management of the primary gunner, the weapon and magazine orders, the
// seat assignments and manual fire. The fixture vehicle has a driver D, T0
// (primary gunner) and T1 (primary observer, the commander K), two cargo
// seats and "precision" 8, at the origin facing +z; the brains are units of
// one group.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportRadio.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"
#include "tests/lib/World/objectFindingWorld.hpp"

namespace transportorderstest {

// The capital words are placeholders, not macros: the preprocessor leaves a string literal alone,
// so they have to be replaced in the text before it is parsed. Hiding takes its turrets from
// Fixture by inheritance. HidingForced writes its Turrets out again to add forceHideGunner to T1,
// so a change to Fixture's turrets has to be repeated there. Bare has no Turrets class and gives a
// vehicle with no turrets.
const char *const OrdersConfig = R"(
class NewTurret { TURRET_KEYS; };
class CfgVehicles {
  CREWMAN_CLASSES;
  class Vehicle { scope = 2; simulation = "tank"; VEHICLE_KEYS; };
  class Fixture : Vehicle {
    precision = 8;
    class Turrets {
      class T0 : NewTurret { primaryGunner = 1; primaryObserver = 0; commanding = 0; };
      class T1 : NewTurret { primaryGunner = 0; primaryObserver = 1; commanding = 2; };
    };
  };
  class Hiding : Fixture { hideProxyInCombat = 1; };
  class HidingForced : Fixture {
    hideProxyInCombat = 1;
    class Turrets {
      class T0 : NewTurret { primaryGunner = 1; primaryObserver = 0; commanding = 0; };
      class T1 : NewTurret { primaryGunner = 0; primaryObserver = 1; commanding = 2; forceHideGunner = 1; };
    };
  };
  class Bare : Vehicle {};
};
)";

// The least entity a target record can point at. Known() builds it from the crewman type, so it
// needs no class of its own in the config.
class Mark : public EntityAI {
public:
  explicit Mark(EntityAIType *type) : EntityAI(nullptr, type, CreateObjectId{}) {}
};

// A record whose knowledge level and side the tests set.
class Record : public TargetInGroup {
public:
  explicit Record(EntityAI *entity) : TargetInGroup(nullptr, entity) {}
  // Known to whichever brain asks, so what a test varies is how well the target is known, through
  // level.
  bool IsKnownBy(const AIBrain *) const override { return true; }
  // The brain is ignored: commander and gunner always see the same level, and a test that changes
  // it changes it for both.
  int GetState(const AIBrain *) const override { return level; }
  int GetSide() const override { return recordSide; }
  // The defaults make an enemy: Seat() puts the crew on side 0 and a record starts on side 1.
  // Setting recordSide to 0 puts the target on the crew's own side.
  int level = TargetEnemyCombat;
  int recordSide = 1;
};

// The fire answers and the commander's own fire-state check are set by the
// tests.
class OrdersVehicle : public Transport {
public:
  using Transport::Transport;
  // The three answers ignore their arguments, so one setting holds for whatever turret, weapon and
  // target the code asks about. The defaults let a shot through, and a test spoils the one it is
  // about.
  bool IsWeaponReady(const WeaponsState &, int) const override { return ready; }
  float GetAimed(const TurretContext &, int, const Target *, bool) override { return aimed; }
  bool WeaponSuitsTarget(const EntityAI *, const TurretContext &, int) const override { return suits; }
  // Replaces the base check completely. Without a callback the fire state stays exactly as the
  // test prepared it; with one, the callback plays the commander's choice by writing to the state
  // in place. Calls are counted in both cases.
  void CheckFireState(const TurretContext &context, FireState &fire) override {
    ++checks;
    if (check) check(fire);
  }
  bool ready = true, suits = true;
  float aimed = 1.0f;
  int checks = 0;
  std::function<void(FireState &)> check;
};

// The messages sent to the server.
class SendingNetwork : public NetworkManager {
public:
  // Nothing is sent on. A message that is not a load order gets weapon -1, so that types and
  // weapons stay the same length and one index describes one message in both.
  void SendMsg(NetworkSimpleObject *object) override {
    types.push_back(object->GetNMType(0));
    auto *load = dynamic_cast<RadioMessageVLoad *>(object);
    weapons.push_back(load ? load->GetWeapon() : -1);
  }
  std::vector<int> types, weapons;
};

// Holds one crewed vehicle at a time, with its channel and crew in plain members. Tests queue
// messages or set brain states, call the vehicle, and then read the channel, the fire states or
// the network's record. Build() may be called again within a test to change the vehicle class.
class TransportOrdersTest : public crewtest::CrewedTypeTest {
protected:
  // The order matters: the config is loaded before the crewman type is read from it, and group and
  // subgroup exist before Build(), whose Seat() calls add units to both. The previous network
  // manager is kept for TearDown() to put back.
  void SetUp() override {
    UseWorld(world, 100000);
    savedNetwork = NetworkManager::SetInstance(&network);
    UseCrew(OrdersConfig);
    crewType = typetest::LoadType<EntityAITypePlain>("Crewman");
    group = new AIGroup();
    subgroup = new AISubgroup();
    Build("Fixture");
  }
  // Links are undone before the objects go: the seats are emptied while the vehicle is still
  // there, and each person loses its brain before the crew and units are released. Vehicle, crew
  // and marks are dropped before the types they were built from, and the base class tears down
  // last.
  void TearDown() override {
    world.SetRealPlayer(nullptr);
    Unseat();
    vehicle = nullptr;
    world.objects.clear();
    for (Person *person : crew) person->SetBrain(nullptr);
    crew.clear();
    units.clear();
    records.clear();
    marks.clear();
    muzzles.clear();
    kept.clear();
    subgroup = nullptr;
    group = nullptr;
    types.clear();
    crewType = nullptr;
    NetworkManager::SetInstance(savedNetwork);
    crewtest::CrewedTypeTest::TearDown();
  }
  void Unseat() {
    // The first Build() comes here before there is a vehicle.
    if (!vehicle) return;
    vehicle->SetDriver(nullptr);
    for (int i = 0; i < vehicle->GetTurrets().Size(); ++i) vehicle->GetTurrets()[i]->SetGunner(nullptr);
  }
  // The vehicle of the class with D, T0's gunner and K in T1; K commands
  // and leads its subgroup.
  void Build(const char *name) {
    // The old vehicle's seats are emptied before it is replaced. Its crew stays in crew, units,
    // the group and the subgroup until TearDown(), so after a second Build() those hold the people
    // of both vehicles.
    Unseat();
    types.push_back(Make(name));
    vehicle = new OrdersVehicle(types.back(), nullptr, true);
    world.objects.push_back(vehicle);
    // Seat() works on the vehicle member, so the new vehicle has to be assigned first. The leader
    // can be selected only after Seat() has added the commander's unit to the subgroup.
    driver = Seat(-1);
    gunner = Seat(0);
    commander = Seat(1);
    vehicle->SetEffCommander(commander);
    subgroup->SelectLeader(Unit(commander));
    // A plain pointer to this vehicle's radio, so it has to be fetched anew for each vehicle
    // built.
    channel = vehicle->GetRadio();
  }
  // Creates a person with an AI unit as its brain and seats it: -1 means the driver's seat, 0 or
  // more is an index into the vehicle's turrets. The returned pointer does not own the person;
  // crew does.
  Person *Seat(int turret) {
    crew.push_back(new Person(nullptr, crewType, CreateObjectId{}));
    world.objects.push_back(crew.back());
    units.push_back(new AIUnit(crew.back()));
    crew.back()->SetBrain(units.back());
    group->AddUnit(units.back());
    subgroup->AddUnit(units.back());
    units.back()->SetInVehicle(vehicle);
    units.back()->SetSide(0);
    if (turret >= 0) vehicle->GetTurrets()[turret]->SetGunner(crew.back());
    else vehicle->SetDriver(crew.back());
    return crew.back();
  }
  // The cast holds because Seat() gives each person an AIUnit as its brain.
  static AIUnit *Unit(Person *person) { return static_cast<AIUnit *>(person->GetBrain()); }
  AIBrain *K() const { return commander->GetBrain(); }
  // The person must sit in a turret of the current vehicle. The driver has no turret to be found
  // by, so it cannot be passed here.
  WeaponsState &Weapons(Person *person) {
    TurretContext context;
    EXPECT_TRUE(vehicle->FindTurretByGunner(person, context));
    return *context._weapons;
  }
  TurretContext Primary() {
    TurretContext context;
    EXPECT_TRUE(vehicle->GetPrimaryGunnerTurret(context));
    return context;
  }
  // Three slots on T0, slot 0 current; muzzles the AI may use as given.
  WeaponsState &Armed(bool aiUse = false) {
    WeaponsState &weapons = Weapons(gunner);
    weapons._magazineSlots.Resize(3);
    for (int i = 0; i < 3; ++i) {
      // A separate muzzle for each slot, held by muzzles for the length of the test.
      muzzles.push_back(new MuzzleType());
      muzzles.back()->_enableAttack = aiUse;
      weapons._magazineSlots[i]._muzzle = muzzles.back();
    }
    // With slot 0 current, an order for slot 1 or 2 is a real change, while one for slot 0 asks
    // for what is already there.
    weapons._currentWeapon = 0;
    return weapons;
  }
  // Each call makes a new entity with its own record, so two calls give two different targets. The
  // result is owned by records, and records.back() is the latest one, which the tests use to alter
  // its level or side afterwards.
  Record *Known(int level = TargetEnemyCombat) {
    marks.push_back(new Mark(crewType));
    records.push_back(new Record(marks.back()));
    records.back()->level = level;
    return records.back().GetRef();
  }
  // The orders on the channel, queued and being spoken, of the type.
  std::vector<RadioMessage *> Orders(int type) const {
    // Queued messages come first and the one being spoken comes last, although it was sent
    // earlier. With one queued and one spoken, index 0 is therefore the queued one.
    std::vector<RadioMessage *> found;
    for (int i = 0; i < channel->GetQueued().Size(); ++i)
      if (channel->GetQueued()[i]->GetType() == type) found.push_back(channel->GetQueued()[i].GetRef());
    if (RadioMessage *current = channel->GetActualMessage(); current && current->GetType() == type)
      found.push_back(current);
    return found;
  }
  // Counts orders of any type, the spoken one included, so 0 means a wholly empty channel.
  int Orders() const { return channel->GetQueued().Size() + (channel->GetActualMessage() ? 1 : 0); }
  // Kept alive by the test, so that a cancelled message's address is not
  // taken by a new one.
  RadioMessage *Queue(RadioMessage *message) {
    kept.push_back(message);
    // Transmitting only queues the message. It stays there until the channel is stepped or
    // NextMessage() is called, which lets a test choose between a queued and a spoken order.
    channel->Transmit(message);
    return message;
  }
  // Compares addresses and looks at the queue alone: a message that is already being spoken gives
  // false.
  bool Queued(const RadioMessage *message) const {
    for (int i = 0; i < channel->GetQueued().Size(); ++i)
      if (channel->GetQueued()[i] == message) return true;
    return false;
  }
  std::vector<SimpleCommand> Commands() const {
    std::vector<SimpleCommand> commands;
    for (RadioMessage *message : Orders(VRTSimpleCommand))
      commands.push_back(static_cast<RadioMessageVSimpleCommand *>(message)->GetCommand());
    return commands;
  }

  worldtest::ObjectFindingWorld<entitytest::WorldDouble> world;
  SendingNetwork network;
  Ref<EntityAITypePlain> crewType;
  std::vector<Ref<crewtest::OpenTransportType>> types;
  Ref<OrdersVehicle> vehicle;
  RadioChannel *channel = nullptr;
  Person *driver = nullptr, *gunner = nullptr, *commander = nullptr;
  std::vector<Ref<Person>> crew;
  std::vector<Ref<AIUnit>> units;
  std::vector<Ref<Mark>> marks;
  std::vector<Ref<Record>> records;
  std::vector<Ref<MuzzleType>> muzzles;
  std::vector<Ref<RadioMessage>> kept;
  Ref<AIGroup> group;
  Ref<AISubgroup> subgroup;

private:
  NetworkManager *savedNetwork = nullptr;
};

// ---- senders ----

TEST_F(TransportOrdersTest, WithoutACommandingBrainNoSenderQueuesAnything) {
  // A second vehicle of the same class with nobody in it. The target and the fixture's gunner are
  // real, so the missing commander is the reason that nothing is queued.
  types.push_back(Make("Fixture"));
  Ref<OrdersVehicle> empty = new OrdersVehicle(types.back(), nullptr, true);
  ASSERT_EQ(empty->GetCommanderBrain(), nullptr);
  Target *target = Known();
  empty->SendMove(Vector3P(0, 0, 100));
  empty->SendWatchTarget(gunner, target);
  empty->SendWatchPosition(gunner, Vector3P(5, 0, 0));
  empty->SendTarget(gunner, target);
  empty->SendFire(gunner, target);
  empty->SendFormation();
  empty->SendSimpleCommand(gunner, SCManualFire);
  empty->SendLoad(gunner, 1);
  empty->SendLoadMagazine(gunner, 1, 2, "w", "m");
  empty->SendAzimut(1.0f);
  empty->SendStopTurning(1.0f);
  EXPECT_TRUE(empty->GetRadio()->IsIdle());
}

TEST_F(TransportOrdersTest, AMoveIsOrderedOnlyFarEnoughAndNotToACommandingDriver) {
  vehicle->SendMove(Vector3P(0, 0, 100));
  ASSERT_EQ(Orders(VRTMove).size(), 1u);
  EXPECT_EQ(static_cast<RadioMessageVMove *>(Orders(VRTMove)[0])->GetDestination(), Vector3P(0, 0, 100));
  // Empties the channel, so that the next check sees only what the following call adds.
  channel->CancelAll(K());
  K()->SetState(2);
  // The point is about 1.4 m away (the root of 2). Instead of queuing an order, the sender takes
  // the commander's state from 2 to 4.
  vehicle->SendMove(Vector3P(1, 0, 1));
  EXPECT_EQ(Orders(), 0) << "within 2 m";
  EXPECT_EQ(K()->GetState(), 4);
  // From here the order's speaker and its receiver would be the same person.
  vehicle->SetEffCommander(driver);
  vehicle->SendMove(Vector3P(0, 0, 100));
  EXPECT_EQ(Orders(), 0) << "the commander drives";
}

TEST_F(TransportOrdersTest, ATargetOrderIsSpokenAtOnceAndAQueuedOneTakesTheNewTarget) {
  Armed();
  Target *x = Known(), *y = Known();
  vehicle->SendTarget(gunner, x);
  ASSERT_NE(channel->GetActualMessage(), nullptr) << "the channel stepped once";
  EXPECT_EQ(channel->GetActualMessage()->GetType(), int(VRTTarget));
  // Being spoken for another target: cancelled and ordered anew.
  vehicle->SendTarget(gunner, y);
  // One order is left and it names y: the order for x was cancelled, not kept beside the new one.
  ASSERT_EQ(Orders(VRTTarget).size(), 1u);
  EXPECT_EQ(static_cast<RadioMessageVTarget *>(Orders(VRTTarget)[0])->GetTarget(), y);
  // A queued one takes the new target; nothing more is queued.
  channel->CancelAll(K());
  // Queue() does not step the channel, so this order is still waiting when the next call comes.
  // The check goes through this very pointer, which shows that the message was changed in place
  // and not replaced.
  auto *queued = static_cast<RadioMessageVTarget *>(Queue(new RadioMessageVTarget(vehicle, gunner, x)));
  vehicle->SendTarget(gunner, y);
  EXPECT_EQ(Orders(), 1);
  EXPECT_EQ(queued->GetTarget(), y);
  EXPECT_TRUE(Queued(queued)) << "not stepped";
}

TEST_F(TransportOrdersTest, BehindAQueuedFireCommandATargetIsOrderedOnlyWhenTheGunnerLacksIt) {
  WeaponsState &weapons = Armed();
  Target *x = Known();
  weapons._fire._fireTarget = x;
  Queue(new RadioMessageVSimpleCommand(vehicle, gunner, SCFire));
  vehicle->SendTarget(gunner, x);
  EXPECT_TRUE(Orders(VRTTarget).empty()) << "already the fire target";
  // The FIRE command is still queued. Only the gunner's fire target changes between the two calls,
  // so that is what decides whether the order is needed.
  weapons._fire._fireTarget = nullptr;
  vehicle->SendTarget(gunner, x);
  EXPECT_EQ(Orders(VRTTarget).size(), 1u);
}

TEST_F(TransportOrdersTest, OrdersToTheCommandersOwnBrainAreNotSent) {
  // The gunner has weapons here, so the senders are stopped by the receiver being the commander
  // and not by an unarmed vehicle.
  Armed();
  Target *x = Known();
  vehicle->SendTarget(commander, x);
  vehicle->SendFire(commander, x);
  vehicle->SendLoad(commander, 1);
  vehicle->SendLoadMagazine(commander, 1, 2, "w", "m");
  vehicle->SendSimpleCommand(commander, SCForward);
  EXPECT_EQ(Orders(), 0);
}

TEST_F(TransportOrdersTest, AFireOrderIsNotRepeatedWhileOneIsPending) {
  Target *x = Known();
  Queue(new RadioMessageVFire(vehicle, gunner, x));
  vehicle->SendFire(gunner, x);
  EXPECT_EQ(Orders(VRTFire).size(), 1u);
  // With the pending order gone the same call does queue one, so it was the pending order that
  // held the first call back.
  channel->CancelAll(K());
  vehicle->SendFire(gunner, x);
  EXPECT_EQ(Orders(VRTFire).size(), 1u);
}

TEST_F(TransportOrdersTest, ADrivingCommandCancelsTheQueuedOnesAndManualFireGoesToTheCommander) {
  RadioMessage *forward = Queue(new RadioMessageVSimpleCommand(vehicle, driver, SCForward));
  RadioMessage *fire = Queue(new RadioMessageVSimpleCommand(vehicle, gunner, SCFire));
  vehicle->SendSimpleCommand(driver, SCStop);
  EXPECT_FALSE(Queued(forward));
  EXPECT_TRUE(Queued(fire)) << "not a driving command";
  // The surviving FIRE keeps its place in the queue and the new STOP goes behind it.
  EXPECT_EQ(Commands(), (std::vector<SimpleCommand>{SCFire, SCStop}));
  channel->CancelAll(K());
  // After this call on the gunner's brain, manual fire is addressed to the commander. The last
  // test of the file leaves the gunner's life state alone and finds the gunner as receiver.
  gunner->GetBrain()->SetLifeState(1);
  vehicle->SendSimpleCommand(gunner, SCManualFire);
  ASSERT_EQ(Orders(VRTSimpleCommand).size(), 1u);
  EXPECT_EQ(static_cast<RadioMessageVSimpleCommand *>(Orders(VRTSimpleCommand)[0])->GetReceiver(), commander);
}

TEST_F(TransportOrdersTest, LoadOrdersMergeAndAreSparedWhenNeedless) {
  Armed();
  vehicle->SendLoad(gunner, 1);
  // The second order overrides the first: slot 1 is never asked for separately, and the single
  // order left asks for slot 2.
  vehicle->SendLoad(gunner, 2);
  ASSERT_EQ(Orders(VRTLoad).size(), 1u);
  EXPECT_EQ(static_cast<RadioMessageVLoad *>(Orders(VRTLoad)[0])->GetWeapon(), 2);
  channel->CancelAll(K());
  vehicle->SendLoad(gunner, 0);
  EXPECT_EQ(Orders(), 0) << "the current slot, no load being spoken";
  Queue(new RadioMessageVSimpleCommand(vehicle, gunner, SCFire));
  vehicle->SendLoad(gunner, 1);
  EXPECT_TRUE(Orders(VRTLoad).empty()) << "a FIRE command is queued";
  // A load being spoken: the current slot is ordered back.
  channel->CancelAll(K());
  // Slot 0 is still current, but the spoken order is about to change it to 2. Skipping the order
  // for slot 0 as needless would leave the gunner with slot 2, so both orders are on the channel:
  // the spoken one and the new one.
  Queue(new RadioMessageVLoad(vehicle, gunner, 2));
  channel->NextMessage(nullptr);
  vehicle->SendLoad(gunner, 0);
  EXPECT_EQ(Orders(VRTLoad).size(), 2u);
}

TEST_F(TransportOrdersTest, ALoadMagazineOrderIsUpdatedOrFoundBeingSpoken) {
  auto *queued = static_cast<RadioMessageVLoadMagazine *>(
      Queue(new RadioMessageVLoadMagazine(vehicle, gunner, 1, 2, "w", "m")));
  // All four values differ from the queued ones, so the checks below would catch any single one
  // that was not taken over.
  vehicle->SendLoadMagazine(gunner, 3, 4, "w2", "m2");
  EXPECT_EQ(Orders(), 1);
  EXPECT_EQ(queued->GetMagazineCreator(), 3);
  EXPECT_EQ(queued->GetMagazineId(), 4);
  EXPECT_STREQ(queued->GetWeapon().Data(), "w2");
  EXPECT_STREQ(queued->GetMuzzle().Data(), "m2");
  // Moves the order from the queue to being spoken. It can no longer be updated in place, only
  // compared with the new request.
  channel->NextMessage(nullptr);
  ASSERT_EQ(channel->GetActualMessage(), queued);
  vehicle->SendLoadMagazine(gunner, 3, 4, "w2", "m2");
  EXPECT_EQ(Orders(), 1) << "the same load is being spoken";
  // Only the magazine id differs, 5 against 4, and that is enough for a second order.
  vehicle->SendLoadMagazine(gunner, 3, 5, "w2", "m2");
  EXPECT_EQ(Orders(VRTLoadMagazine).size(), 2u) << "another magazine";
}

TEST_F(TransportOrdersTest, TurningOrdersNeedADriverOtherThanTheCommander) {
  RadioMessage *left = Queue(new RadioMessageVSimpleCommand(vehicle, driver, SCLeft));
  RadioMessage *stop = Queue(new RadioMessageVStopTurning(vehicle, 0.5f));
  vehicle->SendStopTurning(1.0f);
  EXPECT_TRUE(Queued(left)) << "the newest turn stays";
  EXPECT_FALSE(Queued(stop));
  // The one left is the new order for 1.0, since the old one for 0.5 has just been shown to be
  // gone.
  EXPECT_EQ(Orders(VRTStopTurning).size(), 1u);
  channel->CancelAll(K());
  vehicle->SendAzimut(1.0f);
  vehicle->SendFormation();
  // An azimuth order and a formation order do not cancel or replace each other.
  EXPECT_EQ(Orders(), 2);
  channel->CancelAll(K());
  // The same three senders as above, now with the commander at the wheel: none has anybody to
  // tell.
  vehicle->SetEffCommander(driver);
  vehicle->SendAzimut(1.0f);
  vehicle->SendFormation();
  vehicle->SendStopTurning(1.0f);
  EXPECT_EQ(Orders(), 0);
}

// ---- the AI commander ----

TEST_F(TransportOrdersTest, AWaitingLeaderStopsTheVehicleWhereItIs) {
  // Position, mode and direction all start at values other than the expected ones, so each check
  // proves that the step wrote it. The expected direction +z with azimuth 0 is simply where the
  // vehicle already faces.
  vehicle->SetDriverPos(Vector3P(5, 0, 5));
  vehicle->SetMoveMode(VMMFormation);
  vehicle->SetDirWanted(Vector3P(1, 0, 0));
  K()->SetState(0);
  vehicle->CommanderAI(K(), 0.1f);
  EXPECT_EQ(vehicle->GetMoveMode(), VMMStop);
  EXPECT_EQ(vehicle->GetDirWanted(), Vector3P(0, 0, 1));
  EXPECT_EQ(vehicle->GetAzimutWanted(), 0.0f);
  EXPECT_EQ(vehicle->GetDriverPos(), Vector3P(0, 0, 0));
  // The stop is set on the vehicle directly, without an order to the driver, although this
  // commander does not drive.
  EXPECT_EQ(Orders(), 0);
}

TEST_F(TransportOrdersTest, AMovingLeaderOrdersAFarMoveOnlyOnAnIdleChannel) {
  K()->SetState(2);
  K()->SetWantedPosition(Vector3P(0, 0, 50), 0.0f, DoNotPlan);
  K()->ResetMovePlan();
  // Any message will do to make the channel busy. An azimuth order is used because it cannot be
  // mistaken for the move order counted below.
  RadioMessage *busy = Queue(new RadioMessageVAzimut(vehicle, 0.0f));
  vehicle->CommanderAI(K(), 0.1f);
  EXPECT_TRUE(Orders(VRTMove).empty()) << "the channel is busy";
  channel->Cancel(busy, K());
  vehicle->CommanderAI(K(), 0.1f);
  EXPECT_EQ(Orders(VRTMove).size(), 1u);
  EXPECT_EQ(vehicle->GetMoveMode(), VMMFormation) << "the driver is told, not set";
  // Within "precision" of the driver's point the vehicle is set at once.
  channel->CancelAll(K());
  // The new point is 5 m from the origin, within the precision of 8, whereas the earlier one at 50
  // m was well outside it.
  K()->SetWantedPosition(Vector3P(3, 0, 4), 0.0f, DoNotPlan);
  K()->ResetMovePlan();
  vehicle->CommanderAI(K(), 0.1f);
  EXPECT_EQ(vehicle->GetMoveMode(), VMMMove);
  EXPECT_EQ(vehicle->GetDriverPos(), Vector3P(3, 0, 4));
  EXPECT_EQ(Orders(), 0);
}

// The same wanted point 50 m away that is ordered when another person drives is here written
// straight to the vehicle, as the commander is the driver.
TEST_F(TransportOrdersTest, ACommanderWhoDrivesSetsTheDrivingItself) {
  vehicle->SetEffCommander(driver);
  subgroup->SelectLeader(Unit(driver));
  AIBrain *k = driver->GetBrain();
  k->SetState(2);
  k->SetWantedPosition(Vector3P(0, 0, 50), 0.0f, DoNotPlan);
  k->ResetMovePlan();
  vehicle->CommanderAI(k, 0.1f);
  EXPECT_EQ(vehicle->GetMoveMode(), VMMMove);
  EXPECT_EQ(vehicle->GetDriverPos(), Vector3P(0, 0, 50));
  // No longer leading: back to formation without an order.
  subgroup->SelectLeader(Unit(gunner));
  vehicle->CommanderAI(k, 0.1f);
  EXPECT_EQ(vehicle->GetMoveMode(), VMMFormation);
  EXPECT_EQ(Orders(), 0);
}

TEST_F(TransportOrdersTest, ACommanderWhoDoesNotLeadOrdersTheFormationOnAnIdleChannel) {
  subgroup->SelectLeader(Unit(gunner));
  vehicle->SetDriverPos(Vector3P(0, 0, 50));
  vehicle->CommanderAI(K(), 0.1f);
  EXPECT_EQ(Orders(VRTFormation).size(), 1u);
  // The first formation order still occupies the channel, so repeated steps of the AI do not pile
  // up orders.
  vehicle->CommanderAI(K(), 0.1f);
  EXPECT_EQ(Orders(VRTFormation).size(), 1u) << "one order per spoken message";
}

TEST_F(TransportOrdersTest, TheCommanderTurnsInByBehaviourOrByItsTurretsForce) {
  // The first two rows differ only in behaviour and show that 3 hides the commander and 2 does
  // not. The third has the same 2, but the turret's force hides it anyway. The last shows that
  // behaviour 3 does nothing when the class lacks hideProxyInCombat.
  struct Case {
    const char *type;
    int behaviour;
    float wanted;
  } cases[] = {{"Hiding", 3, 1.0f}, {"Hiding", 2, 0.0f}, {"HidingForced", 2, 1.0f}, {"Fixture", 3, 0.0f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.behaviour);
    // A fresh vehicle for each row, so that the wanted value left by one row cannot satisfy the
    // next.
    Build(c.type);
    group->SetCombatModeMinor(CMCareless);
    K()->SetCombatModeMajor(c.behaviour);
    K()->SetState(1);
    vehicle->CommanderAI(K(), 0.1f);
    EXPECT_EQ(vehicle->GetTurrets()[1]->GetCrewHiddenWanted(), c.wanted);
  }
}

TEST_F(TransportOrdersTest, ACommanderWhoIsTheGunnerChoosesItsOwnWeapon) {
  WeaponsState &weapons = Armed();
  vehicle->SetEffCommander(gunner);
  // No check callback is set, so this prepared choice survives CheckFireState() and the step acts
  // on it. Slot 0 is current, and slot 2 becomes current without a load order, as the commander
  // would only be ordering itself.
  weapons._fire._gunner = SoftLink<Object>(gunner);
  weapons._fire._weapon = 2;
  vehicle->CommanderAI(gunner->GetBrain(), 0.1f);
  EXPECT_EQ(vehicle->checks, 1);
  EXPECT_EQ(weapons.GetCurrentWeapon(), 2);
  EXPECT_EQ(Orders(), 0);
}

// ---- fire management ----

TEST_F(TransportOrdersTest, ACommandedTargetTheCommanderNoLongerHoldsIsDropped) {
  Armed();
  Target *x = Known(TargetAlive);
  FireState &fire = vehicle->GetCommanderFire();
  // Sets up the whole state again for each half, so the second half does not depend on what the
  // first call left behind.
  const auto command = [&] {
    fire.SetTarget(K(), x);
    fire._fireCommanded = true;
    fire._gunner = SoftLink<Object>(gunner);
    fire._weapon = 0;
    K()->AssignTarget(x);
  };
  // Assigned and not player-led: kept.
  command();
  vehicle->CommanderFireOrders(K(), Primary());
  EXPECT_EQ(fire._fireTarget.GetLink(), x);
  // Under a player-led group: dropped, with the assignment.
  group->SetLeader(driver->GetBrain());
  world.SetRealPlayer(driver);
  command();
  vehicle->CommanderFireOrders(K(), Primary());
  EXPECT_EQ(fire._fireTarget.GetLink(), nullptr);
  EXPECT_EQ(fire._gunner.GetLink(), nullptr);
  EXPECT_EQ(fire._weapon, -1);
  EXPECT_EQ(K()->GetTargetAssigned(), nullptr);
}

TEST_F(TransportOrdersTest, ANewWeaponOfTheCommandersChoiceIsOrderedLoaded) {
  Armed();
  // Plays the commander's choice: the gunner with slot 1. The callback stays set for all three
  // calls, so what differs between them is the weapon already stored in the commander's fire
  // state.
  vehicle->check = [&](FireState &fire) {
    fire._gunner = SoftLink<Object>(gunner);
    fire._weapon = 1;
  };
  vehicle->CommanderFireOrders(K(), Primary());
  ASSERT_EQ(Orders(VRTLoad).size(), 1u);
  EXPECT_EQ(static_cast<RadioMessageVLoad *>(Orders(VRTLoad)[0])->GetWeapon(), 1);
  EXPECT_TRUE(network.types.empty());
  // The same weapon again: no order.
  channel->CancelAll(K());
  vehicle->CommanderFireOrders(K(), Primary());
  EXPECT_TRUE(Orders(VRTLoad).empty());
  // A remote vehicle tells its owner.
  vehicle->GetCommanderFire()._weapon = -1;
  vehicle->SetLocal(false);
  vehicle->CommanderFireOrders(K(), Primary());
  EXPECT_TRUE(Orders(VRTLoad).empty());
  EXPECT_EQ(network.types, std::vector<int>{54});
  EXPECT_EQ(network.weapons, std::vector<int>{1});
}

TEST_F(TransportOrdersTest, AGunnerHoldingTheTargetIsToldToFireOrTheGroupHearsThereIsNoTarget) {
  WeaponsState &weapons = Armed(false);
  Target *t = Known();
  // Brings back the starting point, since a call may change both fire states and the channel:
  // commander and gunner hold the same target, but only the gunner's is marked as commanded.
  const auto hold = [&] {
    channel->CancelAll(K());
    vehicle->GetCommanderFire().SetTarget(K(), t);
    vehicle->GetCommanderFire()._fireCommanded = false;
    weapons._fire.SetTarget(gunner->GetBrain(), t);
    weapons._fire._fireCommanded = true;
  };
  hold();
  vehicle->CommanderFireOrders(K(), Primary());
  EXPECT_EQ(Commands(), std::vector<SimpleCommand>{SCFire}) << "an enemy the commander engages";
  // A target the commander does not engage: one report within 30 s.
  records.back()->recordSide = 0;
  // Moves the clock past the delay that follows the FIRE order just given, so that it does not
  // hold back the report.
  Glob().time += Transport::NoTargetAfterFireMs;
  // The two steps are 10 s apart: the first one reports, the second falls within the interval and
  // adds nothing, hence one report after the loop.
  for (int step = 0; step < 2; ++step) {
    hold();
    vehicle->CommanderFireOrders(K(), Primary());
    Glob().time += 10000;
  }
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(group->GetNoTargetReports().Size(), 1);
  // The loop left the clock 20 s after the first report, and a full interval on top of that is
  // enough for a second one.
  Glob().time += Transport::NoTargetIntervalMs;
  hold();
  vehicle->CommanderFireOrders(K(), Primary());
  EXPECT_EQ(group->GetNoTargetReports().Size(), 2);
}

TEST_F(TransportOrdersTest, NoFireOrderWithoutAimReadinessOrWhileTheChannelIsBusy) {
  // Each row spoils exactly one condition and leaves the others good. The same set-up with none
  // spoiled gives a FIRE command in the test above.
  struct Case {
    const char *what;
    float aimed;
    bool ready, suits, busy;
  } cases[] = {{"aimed too little", 0.74f, true, true, false},
               {"not ready", 1.0f, false, true, false},
               {"cannot fire at it", 1.0f, true, false, false},
               {"busy channel", 1.0f, true, true, true}};
  WeaponsState &weapons = Armed(false);
  Target *t = Known();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    channel->CancelAll(K());
    vehicle->aimed = c.aimed;
    vehicle->ready = c.ready;
    vehicle->suits = c.suits;
    if (c.busy) Queue(new RadioMessageVAzimut(vehicle, 0.0f));
    vehicle->GetCommanderFire().SetTarget(K(), t);
    vehicle->GetCommanderFire()._fireCommanded = false;
    weapons._fire.SetTarget(gunner->GetBrain(), t);
    weapons._fire._fireCommanded = true;
    vehicle->CommanderFireOrders(K(), Primary());
    EXPECT_TRUE(Commands().empty());
    // The target is an enemy the commander engages, so holding back the order must not be reported
    // as having no target either.
    EXPECT_EQ(group->GetNoTargetReports().Size(), 0);
  }
}

TEST_F(TransportOrdersTest, ANewTargetIsPointedOutAndARemoteGunnerTakesItAtOnce) {
  // Here the muzzles are ones the AI may use and the target starts at a lower level than the
  // default. Raising the level later is then enough to make the order needless.
  WeaponsState &weapons = Armed(true);
  Target *t = Known(TargetEnemy);
  vehicle->GetCommanderFire().SetTarget(K(), t);
  vehicle->CommanderFireOrders(K(), Primary());
  ASSERT_EQ(Orders(VRTTarget).size(), 1u);
  EXPECT_EQ(static_cast<RadioMessageVTarget *>(Orders(VRTTarget)[0])->GetTarget(), t);
  EXPECT_EQ(weapons._fire._fireTarget.GetLink(), nullptr) << "a local gunner waits for the order";
  // Known well enough by the gunner with a weapon the AI uses: no order.
  channel->CancelAll(K());
  records.back()->level = TargetEnemyCombat;
  vehicle->CommanderFireOrders(K(), Primary());
  EXPECT_EQ(Orders(), 0);
  records.back()->level = TargetEnemy;
  // The level is back where the first call needed an order. The remaining difference is that the
  // gunner is remote, and its fire target is set within the call.
  gunner->SetLocal(false);
  vehicle->CommanderFireOrders(K(), Primary());
  EXPECT_EQ(weapons._fire._fireTarget.GetLink(), t);
}

// ---- weapon and magazine orders ----

TEST_F(TransportOrdersTest, AWeaponIsSelectedDirectlyOrOrderedLoaded) {
  WeaponsState &weapons = Armed();
  // Passing the gunner's own brain makes this its own choice. The later calls pass the commander's
  // brain, which needs manual fire to select directly and otherwise has to give an order.
  vehicle->OrderSelectWeapon(gunner->GetBrain(), Primary(), 1);
  EXPECT_EQ(weapons.GetCurrentWeapon(), 1) << "the gunner's own choice";
  vehicle->SetManualFire(true);
  vehicle->OrderSelectWeapon(K(), Primary(), 2);
  EXPECT_EQ(weapons.GetCurrentWeapon(), 2) << "manual fire";
  EXPECT_EQ(Orders(), 0);
  vehicle->SetManualFire(false);
  vehicle->OrderSelectWeapon(K(), Primary(), 0);
  EXPECT_EQ(Orders(VRTLoad).size(), 1u);
  // Ordering a load does not select: slot 2 stays current until the gunner carries the order out.
  EXPECT_EQ(weapons.GetCurrentWeapon(), 2);
  channel->CancelAll(K());
  vehicle->SetLocal(false);
  vehicle->OrderSelectWeapon(K(), Primary(), 0);
  vehicle->OrderLoadMagazine("w", "m", 1, 2);
  EXPECT_EQ(Orders(), 0);
  // The types are in the order of the two calls: the weapon selection first, then the magazine.
  // For a remote vehicle both go to the network and the channel stays empty.
  EXPECT_EQ(network.types, (std::vector<int>{54, 170}));
}

TEST_F(TransportOrdersTest, AMagazineIsOrderedIntoThePrimaryGunnersWeapon) {
  // No weapon slots are set up here: the order carries the names and the magazine's numbers, and
  // is queued without a matching slot.
  vehicle->OrderLoadMagazine("w", "m", 1, 2);
  ASSERT_EQ(Orders(VRTLoadMagazine).size(), 1u);
  auto *order = static_cast<RadioMessageVLoadMagazine *>(Orders(VRTLoadMagazine)[0]);
  EXPECT_EQ(order->GetReceiver(), gunner);
  EXPECT_EQ(order->GetMagazineCreator(), 1);
  EXPECT_EQ(order->GetMagazineId(), 2);
  EXPECT_STREQ(order->GetWeapon().Data(), "w");
  EXPECT_STREQ(order->GetMuzzle().Data(), "m");
}

// ---- seat assignments ----

TEST_F(TransportOrdersTest, AssignmentsAreRecordedAndRemovedTogether) {
  AIBrain *u = gunner->GetBrain();
  vehicle->AssignGunnerUnit(u);
  vehicle->AssignCommanderUnit(K());
  EXPECT_EQ(vehicle->GetTurrets()[0]->GetGunnerAssigned(), u);
  EXPECT_EQ(vehicle->GetTurrets()[1]->GetGunnerAssigned(), K());
  // The same unit is put on a cargo seat and the driver's seat on top of its turret, so that a
  // single removal has three places to clear.
  vehicle->AssignCargoUnit(1, u);
  vehicle->SetDriverAssigned(u);
  EXPECT_EQ(vehicle->GetCargoAssigned(1), u);
  vehicle->RemoveAssignement(u);
  EXPECT_EQ(vehicle->GetCargoAssigned(1), nullptr);
  EXPECT_EQ(vehicle->GetDriverAssigned(), nullptr);
  EXPECT_EQ(vehicle->GetTurrets()[0]->GetGunnerAssigned(), nullptr);
  EXPECT_EQ(vehicle->GetTurrets()[1]->GetGunnerAssigned(), K()) << "another unit's";
  vehicle->AssignCargoUnit(0, u);
  vehicle->AssignCargoUnit(1, K());
  vehicle->ClearCargoAssignments();
  EXPECT_EQ(vehicle->GetCargoAssigned(0), nullptr);
  EXPECT_EQ(vehicle->GetCargoAssigned(1), nullptr);
}

TEST_F(TransportOrdersTest, ACargoSeatOutsideTheSeatsIsReportedAndNotWritten) {
  ASSERT_EQ(vehicle->GetCargoAssignedCount(), 2);
  // Drops the lines logged during set-up, so that the counts below cover these two calls only.
  lines.lines.clear();
  // The seats are 0 and 1, so 5 and -1 miss the range on either side. The count staying at 2 shows
  // that the list is not grown to fit.
  vehicle->AssignCargoUnit(5, K());
  vehicle->AssignCargoUnit(-1, K());
  EXPECT_EQ(vehicle->GetCargoAssignedCount(), 2);
  EXPECT_EQ(Lines("Cargo seat 5 of"), 1);
  EXPECT_EQ(Lines("Cargo seat -1 of"), 1);
}

TEST_F(TransportOrdersTest, ATypeWithoutGunnerTurretsTakesNoTurretAssignment) {
  types.push_back(Make("Bare"));
  Ref<OrdersVehicle> bare = new OrdersVehicle(types.back(), nullptr, true);
  // Neither call finds a turret to write to. Both have to return without effect, and the queries
  // for assigned units answer null.
  bare->AssignGunnerUnit(K());
  bare->AssignCommanderUnit(K());
  EXPECT_EQ(bare->GetTurrets().Size(), 0);
  EXPECT_EQ(bare->AssignedGunnerOf(), nullptr);
  EXPECT_EQ(bare->AssignedObserverOf(), nullptr);
}

// ---- manual fire ----

TEST_F(TransportOrdersTest, ManualFireSelectsTheGunnersWeaponAndOrdersIt) {
  WeaponsState &weapons = Armed();
  // No weapon is selected, so manual fire has to pick one itself; with a slot already current the
  // check could not show that.
  weapons._currentWeapon = -1;
  vehicle->ManualFire();
  EXPECT_EQ(weapons.GetCurrentWeapon(), weapons.FirstWeapon(vehicle));
  vehicle->ManualFireCancel();
  // Both commands are still on the channel in the order given: cancelling manual fire is a further
  // order and does not remove the earlier one.
  EXPECT_EQ(Commands(), (std::vector<SimpleCommand>{SCManualFire, SCCancelManualFire}));
  for (RadioMessage *message : Orders(VRTSimpleCommand))
    EXPECT_EQ(static_cast<RadioMessageVSimpleCommand *>(message)->GetReceiver(), gunner);
}

} // namespace transportorderstest
