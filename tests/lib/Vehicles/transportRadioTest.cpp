// The vehicle-internal radio orders: the factory by type number, who an
// order reaches, what each does when spoken, its sentence, the scans of the
// vehicle's channel and the saved state. The fixture vehicle has a driver
// and the turrets T0 (primary gunner) and T1, at the origin facing +z, with
// AI brains in one group.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiRadioOrders.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportRadio.hpp"
#include "lib/Vehicles/transportRadioMessages.hpp"
#include "lib/Vehicles/transportRadioParams.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"
#include "tests/lib/World/objectFindingWorld.hpp"
#include "tests/lib/archiveText.hpp"

namespace transportradiotest {

// A bare entity with default ids that gives a target record something to point at.
class Mark : public EntityAI {
public:
  explicit Mark(EntityAIType *type) : EntityAI(nullptr, type, CreateObjectId{}) {}
};

// A target record placed by hand. It answers that every brain knows it, so an order about it does
// not depend on what a brain has seen.
class Record : public TargetInGroup {
public:
  Record(EntityAI *entity, const Vector3P &at) : TargetInGroup(nullptr, entity) { position = at; }
  bool IsKnownBy(const AIBrain *) const override { return true; }
};

// Replaces the weapon checks and the firing of the real vehicle, so a test decides whether a
// weapon is ready and reads which slots were fired without any shot being simulated.
class RadioVehicle : public Transport {
public:
  using Transport::Transport;
  bool IsWeaponReady(const WeaponsState &, int) const override { return ready; }
  bool Fire(const TurretContext &, int slot, Object *) override {
    shots.push_back(slot);
    return true;
  }
  // Set to false to lead a fire order into the fire-failed report.
  bool ready = true;
  // The fired slots in order, one entry for each call of Fire.
  std::vector<int> shots;
};

class TransportRadioTest : public crewtest::CrewedTypeTest {
protected:
  // The order matters: the world and the crew configuration come before the types, the type before
  // the vehicle, and the vehicle and group before Seat, which uses both.
  void SetUp() override {
    UseWorld(world, 50000);
    UseCrew(crewtest::TwoTurretTankConfig);
    crewType = typetest::LoadType<EntityAITypePlain>("Crewman");
    group = new AIGroup();
    type = Make("Fixture");
    vehicle = new RadioVehicle(type, nullptr, true);
    // The vehicle has object id 100 and Seat continues from 101. The saved text in the queue test
    // names these numbers, so changing them here breaks that test.
    vehicle->SetIds(CreateObjectId{100, ObjectId(100)});
    world.objects.push_back(vehicle);
    driver = Seat(nullptr);
    gunner = Seat(vehicle->GetTurrets()[0]);
    observer = Seat(vehicle->GetTurrets()[1]);
  }
  // Takes the links apart by hand while the vehicle still exists to be asked for its turrets. The
  // player, seats and brains are unlinked before the references are dropped, and the base class
  // runs last because the types and world it set up are in use until then.
  void TearDown() override {
    world.SetRealPlayer(nullptr);
    vehicle->SetDriver(nullptr);
    for (Turret *turret : {vehicle->GetTurrets()[0].GetRef(), vehicle->GetTurrets()[1].GetRef()})
      turret->SetGunner(nullptr);
    vehicle = nullptr;
    world.objects.clear();
    for (Person *person : crew) person->SetBrain(nullptr);
    crew.clear();
    brains.clear();
    records.clear();
    marks.clear();
    modes.clear();
    group = nullptr;
    type = nullptr;
    crewType = nullptr;
    crewtest::CrewedTypeTest::TearDown();
  }
  // Creates a person with a brain in the shared group and puts him on the given turret, or on the
  // driver's seat for null. Ids follow the crew size, so the driver is 101, the gunner 102 and the
  // observer 103. The vector owns the person, which keeps the returned raw pointer valid until
  // TearDown.
  Person *Seat(Turret *turret) {
    const int32_t id = int32_t(101 + crew.size());
    crew.push_back(new Person(nullptr, crewType, CreateObjectId{id, ObjectId(id)}));
    world.objects.push_back(crew.back());
    auto *brain = new AIBrain();
    brains.push_back(brain);
    brain->SetPerson(crew.back());
    crew.back()->SetBrain(brain);
    group->AddUnit(brain);
    brain->SetInVehicle(vehicle);
    if (turret) turret->SetGunner(crew.back());
    else vehicle->SetDriver(crew.back());
    return crew.back();
  }
  // The person must be sitting on a turret of the vehicle, since the state is found through the
  // turret he mans. The reference leads to the live state, so writes to it are seen by the orders.
  WeaponsState &Weapons(Person *person) {
    TurretContext context;
    EXPECT_TRUE(vehicle->FindTurretByGunner(person, context));
    return *context._weapons;
  }
  // Two slots on T0: 0 single shots, 1 automatic; slot 0 current.
  WeaponsState &Armed() {
    WeaponsState &weapons = Weapons(gunner);
    weapons._magazineSlots.Resize(2);
    for (int i = 0; i < 2; ++i) {
      modes.push_back(new WeaponModeType());
      // Slot 0 stays a single-shot weapon and slot 1 becomes automatic, which the fire orders
      // treat differently.
      modes.back()->_autoFire = i == 1;
      weapons._magazineSlots[i]._mode = modes.back();
    }
    weapons._currentWeapon = 0;
    return weapons;
  }
  // Makes a record at the given place, with a new mark when no entity is given. Both are kept in
  // the fixture's vectors, so a soft link to the record stays set for the whole test.
  Record *Known(const Vector3P &at, EntityAI *entity = nullptr) {
    if (!entity) {
      marks.push_back(new Mark(crewType));
      entity = marks.back();
    }
    records.push_back(new Record(entity, at));
    return records.back().GetRef();
  }
  // Runs the effect of an order at once, as if the vehicle's channel had just finished saying it,
  // without passing through the queue.
  static void Speak(RadioMessage &message) { message.OnTransmitted(RadioChannel::KindVehicle); }
  // Returns the name of the sentence, which is empty when the order has nothing to say. The
  // parameter texts are appended to the given list, so a caller that compares them starts with an
  // empty one.
  static std::string Sentence(const RadioMessage &message, std::vector<std::string> *texts = nullptr) {
    RadioSentence params;
    const std::string id = message.PrepareSentence(params).Data();
    if (texts)
      for (int i = 0; i < params.Size(); ++i) texts->push_back(params[i]->GetText(1).Data());
    return id;
  }
  // Builds and speaks a simple command in one step, addressed to the driver unless another person
  // is given.
  void Command(SimpleCommand cmd, Person *to = nullptr) {
    RadioMessageVSimpleCommand message(vehicle, to ? to : driver, cmd);
    Speak(message);
  }

  worldtest::ObjectFindingWorld<entitytest::WorldDouble> world;
  Ref<EntityAITypePlain> crewType;
  Ref<crewtest::OpenTransportType> type;
  Ref<RadioVehicle> vehicle;
  Person *driver = nullptr, *gunner = nullptr, *observer = nullptr;
  std::vector<Ref<Person>> crew;
  std::vector<Ref<AIBrain>> brains;
  std::vector<Ref<Mark>> marks;
  std::vector<Ref<Record>> records;
  std::vector<Ref<WeaponModeType>> modes;
  Ref<AIGroup> group;

};

// ---- factory and types ----

TEST_F(TransportRadioTest, TheFactoryMakesTheTwelveTypesWithTheirCategoriesAndNetworkTypes) {
  // Both tables are indexed by type minus 256. Type 260, for example, reads index 4, which is
  // network type 49 and an urgent command.
  const int networkTypes[] = {51, 50, 52, 53, 49, 54, 55, 56, 57, 170, 171, 172};
  const char *const categories[] = {"NormalCommand", "UrgentCommand", "NormalCommand", "NormalCommand",
                                    "UrgentCommand", "UrgentCommand", "NormalCommand", "NormalCommand",
                                    "Failure",       "UrgentCommand", "NormalCommand", "NormalCommand"};
  for (int type = 256; type <= 267; ++type) {
    SCOPED_TRACE(type);
    Ref<RadioMessage> message = CreateVehicleRadioMessage(type);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->GetType(), type);
    EXPECT_STREQ(message->GetCategory().Data(), categories[type - 256]);
    EXPECT_EQ(static_cast<RadioMessageVehicle &>(*message).GetNMType(), networkTypes[type - 256]);
    // The network side answers the same type for every message class.
    const NetworkSimpleObject &network = static_cast<RadioMessageVehicle &>(*message);
    // The call goes through the network interface to check that the class argument makes no
    // difference, not even for -1.
    for (const int32_t cls : {-1, 0, 1, 2}) EXPECT_EQ(network.GetNMType(cls), networkTypes[type - 256]) << cls;
    // The type name must lead back to the same number, because saved games store the name.
    EXPECT_EQ(GetEnumValue(RadioMessageTypeNames, message->GetTypeName()), type);
  }
  // The numbers just outside the range on either side give no message and one log line each.
  for (const int type : {255, 268}) {
    lines.lines.clear();
    EXPECT_EQ(CreateVehicleRadioMessage(type), nullptr);
    EXPECT_EQ(Lines("Message Type"), 1);
  }
}

// The category of a simple command depends on the command it carries, so the loop goes through
// every value below SCCount.
TEST_F(TransportRadioTest, OnlyFireCeaseFireAndKeyFireAreUrgent) {
  for (int cmd = 0; cmd < SCCount; ++cmd) {
    RadioMessageVSimpleCommand message(vehicle, gunner, SimpleCommand(cmd));
    const bool urgent = cmd == SCFire || cmd == SCCeaseFire || cmd == SCKeyFire;
    EXPECT_STREQ(message.GetCategory().Data(), urgent ? "UrgentCommand" : "NormalCommand") << cmd;
  }
}

// ---- the message objects ----

TEST(TransportRadioObjectTest, DefaultMoveOrderAnswersTheMoveBlocksSentenceVariables) {
  const RadioMessageVMove move;
  const RadioMessageCommand command;
  const float answers[] = {
      move.GetGroupCompactness(),  move.GetDistanceToUnit(),   move.GetDistanceToSender(),
      move.GetDistanceToGroup(),   move.GetDistanceToLocation(), move.GetGroupCoreRadius(),
      move.GetUnitDistanceFactor(), move.GetInsideLocation(),   move.GetMoveToObject(),
      move.GetDistanceToRecipients(), move.GetRecipientsRadius(),
  };
  // In the order of the calls above, the distances, the compactness and the recipients' radius
  // default to 1, and the rest to 0.
  const float expected[] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(answers[i], expected[i]) << i;
  // The move values feed them as they feed the group's commands.
  MoveSentenceInfo &info = move.GetMoveInfo();
  // Every field gets a different number, so a getter that reads the wrong field shows up.
  info.groupDistance = 40, info.locationDistance = 50, info.nearestUnitDistance = 30;
  info.groupCoreRadius = 4, info.groupCompactness = 5, info.moveToObject = 7;
  info.recipientsRadius = 13, info.insideLocation = 14;
  // The same values go into a group command, and the loop below demands equal answers from both
  // kinds of message.
  command.GetMoveInfo() = info;
  for (const RadioMessage *message : {static_cast<const RadioMessage *>(&move), static_cast<const RadioMessage *>(&command)}) {
    const float fed[] = {
        message->GetGroupCompactness(),  message->GetDistanceToUnit(),   message->GetDistanceToSender(),
        message->GetDistanceToGroup(),   message->GetDistanceToLocation(), message->GetGroupCoreRadius(),
        message->GetUnitDistanceFactor(), message->GetInsideLocation(),   message->GetMoveToObject(),
        message->GetDistanceToRecipients(), message->GetRecipientsRadius(),
    };
    // Three answers are not plain copies: the distance to the sender stays 1 and the unit distance
    // factor 0, as nothing here feeds them, and moveToObject 7 is answered as 1. The group
    // distance 40 appears twice because it also serves as the distance to the recipients.
    const float values[] = {5, 30, 1, 40, 50, 4, 0, 14, 1, 40, 13};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(fed[i], values[i]) << i;
  }
}

TEST(TransportRadioObjectTest, DestroyingAMessageReleasesWhatItHeldAndCutsLinksToIt) {
  using ObjectTracker = SoftLinkTracker<Object::SoftLinkTraits>;
  // The counts on the two shared null trackers are taken before any message exists. A message that
  // failed to release one of its links would leave a count changed.
  const int32_t softBefore = ObjectTracker::Null()->RefCounter();
  const int32_t targetBefore = NullTrackLLinks()->RefCounter();
  for (int type = VRTMove; type <= VRTLast; ++type) {
    SCOPED_TRACE(type);
    {
      // The link is declared outside the message's scope, so it outlives the message and must then
      // read null. The outer scope ends the link too, before the counts are compared.
      LLink<RadioMessage> link;
      {
        Ref<RadioMessage> message = CreateVehicleRadioMessage(type);
        ASSERT_TRUE(message);
        link = message.GetRef();
        EXPECT_EQ(link.GetLink(), message.GetRef());
      }
      EXPECT_EQ(link.GetLink(), nullptr);
    }
    EXPECT_EQ(ObjectTracker::Null()->RefCounter(), softBefore);
    EXPECT_EQ(NullTrackLLinks()->RefCounter(), targetBefore);
  }
  const RString weapon("FixtureGun"), muzzle("FixtureMuzzle");
  {
    Ref<RadioMessageVLoadMagazine> load = new RadioMessageVLoadMagazine(nullptr, nullptr, 1, 2, weapon, muzzle);
    // One reference is the local string and the other the message's, so the message shares the
    // text and does not copy it. Both counts must fall back to 1 once the message is gone.
    EXPECT_EQ(weapon.RefCounter(), 2);
    EXPECT_EQ(muzzle.RefCounter(), 2);
  }
  EXPECT_EQ(weapon.RefCounter(), 1);
  EXPECT_EQ(muzzle.RefCounter(), 1);
  EXPECT_EQ(NullTrackLLinks()->RefCounter(), targetBefore);
}

// ---- who an order reaches ----

TEST_F(TransportRadioTest, ADeadAddresseeChangesNothingAndItsGroupNoticesItWithinTenSeconds) {
  // The life state is set on the brain before the order is spoken, so the order finds a dead
  // driver and leaves the vehicle in formation.
  driver->GetBrain()->SetLifeState(LifeDead);
  RadioMessageVMove move(vehicle, Vector3P(0, 0, 100));
  Speak(move);
  EXPECT_EQ(vehicle->GetMoveMode(), VMMFormation);
  const auto &reports = group->GetScheduledReports();
  ASSERT_EQ(reports.Size(), 1);
  EXPECT_EQ(reports[0].unit.GetLink(), driver->GetBrain());
  // SetUp starts the clock at 50000 milliseconds, so this is exactly ten seconds later.
  EXPECT_EQ(reports[0].timeMs, 60000);
  // An order without a vehicle must get through both speaking and building its sentence, with no
  // effect and an empty sentence name.
  RadioMessageVMove orphan(nullptr, Vector3P(0, 0, 100));
  Speak(orphan);
  EXPECT_EQ(Sentence(orphan), "");
}

// ---- effects ----

TEST_F(TransportRadioTest, MoveAzimutAndStopTurningSetTheDrivingOrders) {
  RadioMessageVMove move(vehicle, Vector3P(5, 0, 100));
  Speak(move);
  EXPECT_EQ(vehicle->GetMoveMode(), VMMMove);
  EXPECT_EQ(vehicle->GetDriverPos().Z(), 100.0f);
  // Back to formation, so that the mode checked below can only come from the azimut order.
  vehicle->SetMoveMode(VMMFormation);
  RadioMessageVAzimut azimut(vehicle, 1.5707964f);
  Speak(azimut);
  EXPECT_EQ(vehicle->GetDirWanted().X(), 1.0f);
  // The direction is the sine and cosine of the azimut. The float nearest to a quarter turn lies
  // slightly above it, so its cosine is this tiny negative number and not zero. The exact
  // comparison pins the single precision result.
  EXPECT_EQ(vehicle->GetDirWanted().Z(), -4.37113883e-8f);
  EXPECT_EQ(vehicle->GetMoveMode(), VMMForward);
  EXPECT_EQ(vehicle->GetTurnMode(), VTMAbs);
}

TEST_F(TransportRadioTest, AnOrderWithAValueThatIsNotFiniteDoesNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  RadioMessageVAzimut azimut(vehicle, nan);
  RadioMessageVStopTurning stop(vehicle, inf);
  RadioMessageVMove move(vehicle, Vector3P(0, nan, 0));
  // All three orders act on the same vehicle one after another, and each pass checks the modes and
  // both vectors, so a trace left by one order also shows in the passes after it.
  for (RadioMessage *message : std::vector<RadioMessage *>{&azimut, &stop, &move}) {
    Speak(*message);
    EXPECT_EQ(vehicle->GetMoveMode(), VMMFormation) << message->GetType();
    EXPECT_EQ(vehicle->GetTurnMode(), VTMNone);
    EXPECT_TRUE(std::isfinite(vehicle->GetDirWanted().X()) && std::isfinite(vehicle->GetDriverPos().Y()));
  }
}

TEST_F(TransportRadioTest, FormationHandsTheDriverItsPointWithAForcedReplan) {
  // A point away from the origin, so that the wanted position read from the brain below must have
  // come from the vehicle.
  vehicle->SetDriverPos(Vector3P(0, 0, 30));
  RadioMessageVFormation formation(vehicle);
  Speak(formation);
  EXPECT_EQ(vehicle->GetMoveMode(), VMMFormation);
  AIBrain *brain = driver->GetBrain();
  EXPECT_EQ(brain->GetWantedPosition().Z(), 30.0f);
  EXPECT_EQ(brain->GetPlanningMode(), int(DoNotPlan));
  // Starts as false, so a true value afterwards can only have been written by the call.
  bool forced = false;
  brain->GetExpectedDestination(forced);
  EXPECT_TRUE(forced);
}

TEST_F(TransportRadioTest, KeyCommandsResolveByTheRollingSpeedInFormation) {
  struct Case {
    float speed;
    SimpleCommand cmd, resolved;
  };
  // A key against the rolling direction means stop: up at -0.5 or down at 2. At rest the up and
  // down keys mean forward and back, and up while already rolling forward means fast. Commands
  // that are not keys, such as LEFT, pass through unchanged.
  const Case cases[] = {
      {-0.5f, SCKeyUp, SCStop}, {2.0f, SCKeyDown, SCStop}, {0.0f, SCKeyDown, SCBack}, {0.0f, SCKeyUp, SCForward},
      {2.0f, SCKeyUp, SCFast},  {-0.5f, SCKeySlow, SCStop}, {0.0f, SCKeyFast, SCFast}, {0.0f, SCLeft, SCLeft},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.speed) + " " + std::to_string(int(c.cmd)));
    // The resolution under test applies in formation, so every case starts from that mode.
    vehicle->SetMoveMode(VMMFormation);
    vehicle->SetSpeed(Vector3P(0, 0, c.speed));
    RadioMessageVSimpleCommand message(vehicle, driver, c.cmd);
    EXPECT_EQ(message.GetEffectiveCommand(), c.resolved);
  }
  vehicle->SetSpeed(Vector3P(0, 0, -0.5f));
  // Speaking the order carries out the resolved command, here STOP, because the vehicle rolls
  // backward.
  Command(SCKeyUp);
  EXPECT_EQ(vehicle->GetMoveMode(), VMMStop);
}

TEST_F(TransportRadioTest, ForwardFromFormationDrivesStraightOnFromWhereTheVehicleRolls) {
  vehicle->SetSpeed(Vector3P(0, 0, 10));
  // Points the wanted direction sideways, so the check shows that FORWARD takes the direction from
  // the vehicle itself and not from the earlier order.
  vehicle->SetDirWanted(Vector3P(1, 0, 0));
  Command(SCForward);
  EXPECT_EQ(vehicle->GetDirWanted().Z(), 1.0f);
  EXPECT_EQ(vehicle->GetAzimutWanted(), 0.0f);
  EXPECT_EQ(vehicle->GetMoveMode(), VMMForward);
  // The driver's point is set ahead of the vehicle along its course: 3 in front of the origin at a
  // speed of 10.
  EXPECT_FLOAT_EQ(vehicle->GetDriverPos().Z(), 3.0f);
}

TEST_F(TransportRadioTest, LeftFromFormationUnderTheGroupLeaderStopsAndTurns) {
  // The branch under test needs the vehicle's commander to be the group leader, which the
  // assertion below confirms before the command is given.
  group->SetLeader(driver->GetBrain());
  ASSERT_TRUE(vehicle->GetCommanderBrain()->IsGroupLeader());
  Command(SCLeft);
  EXPECT_EQ(vehicle->GetMoveMode(), VMMStop);
  EXPECT_EQ(vehicle->GetTurnMode(), VTMLeft);
  lines.lines.clear();
  // A number that is no known command is reported with one line. The log is cleared first, so
  // earlier lines cannot count.
  vehicle->ExecuteSimpleCommand(driver, 16);
  EXPECT_EQ(Lines("Simple command 16"), 1);
}

TEST_F(TransportRadioTest, FireCommandsAtTheGunnersPosition) {
  WeaponsState &weapons = Armed();
  // KEY FIRE while only aiming is FIRE; a player's fire only stops aiming.
  weapons._fire._firePrepareOnly = true;
  RadioMessageVSimpleCommand keyFire(vehicle, gunner, SCKeyFire);
  // KEY FIRE is resolved from the gunner's present state. While he only aims it means FIRE, and
  // its sentence follows the resolved command.
  EXPECT_EQ(keyFire.GetEffectiveCommand(), SCFire);
  EXPECT_EQ(Sentence(keyFire), "VehicleDirectFire");
  // With the gunner as the real player the order ends the aiming but fires nothing, as the empty
  // shot list shows.
  world.SetRealPlayer(gunner);
  Speak(keyFire);
  EXPECT_FALSE(weapons._fire._firePrepareOnly);
  EXPECT_TRUE(vehicle->shots.empty());
  world.SetRealPlayer(nullptr);
  // Automatic fire only stops aiming.
  weapons._currentWeapon = 1;
  // The flag was cleared by the previous order, so it is set again to see this one clear it.
  weapons._fire._firePrepareOnly = true;
  Command(SCFire, gunner);
  EXPECT_FALSE(weapons._fire._firePrepareOnly);
  EXPECT_TRUE(vehicle->shots.empty());
  // A single shot, or a fire-failed report from the gunner.
  weapons._currentWeapon = 0;
  Command(SCFire, gunner);
  // Exactly one shot from slot 0, which also proves that the two orders before it fired none.
  EXPECT_EQ(vehicle->shots, std::vector<int>{0});
  // The weapon now refuses, so the same command puts a fire-failed message on the vehicle's
  // channel with the gunner's brain as its sender.
  vehicle->ready = false;
  Command(SCFire, gunner);
  const AutoArray<Ref<RadioMessage>> &queue = vehicle->GetRadio()->GetQueued();
  ASSERT_EQ(queue.Size(), 1);
  EXPECT_EQ(queue[0]->GetType(), int(VRTFireFailed));
  EXPECT_EQ(queue[0]->GetSender(), gunner->GetBrain());
  Command(SCCeaseFire, gunner);
  // CEASE FIRE returns the gunner to only aiming, the opposite of what FIRE does to this flag.
  EXPECT_TRUE(weapons._fire._firePrepareOnly);
}

TEST_F(TransportRadioTest, FireAndTargetOrdersSetTheGunnersFireState) {
  WeaponsState &weapons = Armed();
  Record *record = Known(Vector3P(0, 0, 50));
  RadioMessageVFire fire(vehicle, gunner, record);
  Speak(fire);
  EXPECT_EQ(weapons._fire._fireTarget.GetLink(), record);
  EXPECT_EQ(weapons._fire._gunner.GetLink(), gunner);
  // The order stores the slot that was current at the gunner's position, here 0 from Armed.
  EXPECT_EQ(weapons._fire._weapon, 0);
  EXPECT_FALSE(weapons._fire._firePrepareOnly);
  EXPECT_TRUE(weapons._fire._fireCommanded);
  Record *other = Known(Vector3P(50, 0, 0));
  // Set against the value the fire order left, so the check below can tell an untouched flag from
  // a cleared one.
  weapons._fire._firePrepareOnly = true;
  RadioMessageVTarget target(vehicle, gunner, other);
  Speak(target);
  EXPECT_EQ(weapons._fire._fireTarget.GetLink(), other);
  EXPECT_FALSE(weapons._fire._fireCommanded);
  EXPECT_TRUE(weapons._fire._firePrepareOnly) << "unchanged by a target order";
  // A record of the vehicle itself is refused and the earlier target stays.
  RadioMessageVTarget self(vehicle, gunner, Known(Vector3P(0, 0, 0), vehicle));
  Speak(self);
  EXPECT_EQ(weapons._fire._fireTarget.GetLink(), other) << "the vehicle itself is no target";
}

TEST_F(TransportRadioTest, LoadSelectsAValidSlotOnly) {
  WeaponsState &weapons = Armed();
  // Starts on the other slot, so that loading slot 0 is a visible change.
  weapons._currentWeapon = 1;
  RadioMessageVLoad load(vehicle, gunner, 0);
  Speak(load);
  EXPECT_EQ(weapons.GetCurrentWeapon(), 0);
  EXPECT_EQ(weapons._fire._gunner.GetLink(), gunner);
  EXPECT_EQ(weapons._fire._weapon, 0);
  // A marker value: if the refused order below wrote the slot after all, it would no longer be -1.
  weapons._fire._weapon = -1;
  lines.lines.clear();
  // Armed made two slots, so 9 is out of range. The order logs one failed check and changes
  // neither the current weapon nor the fire state.
  RadioMessageVLoad bad(vehicle, gunner, 9);
  Speak(bad);
  EXPECT_EQ(Lines("weapon < context._weapons->_magazineSlots.Size()"), 1);
  EXPECT_EQ(weapons.GetCurrentWeapon(), 0);
  EXPECT_EQ(weapons._fire._weapon, -1);
  world.SetRealPlayer(gunner);
  weapons._currentWeapon = 1;
  // The same valid order that worked above must now leave slot 1 current, because the gunner is
  // the player.
  Speak(load);
  EXPECT_EQ(weapons.GetCurrentWeapon(), 1) << "a player loads by himself";
}

// ---- sentences ----

TEST_F(TransportRadioTest, EachOrderSaysItsSentence) {
  using Texts = std::vector<std::string>;
  struct Case {
    const char *what;
    Ref<RadioMessage> message;
    std::string sentence;
    Texts texts;
  };
  // Gives the gunner two slots that have a fire mode but no weapon, which is why the load order
  // below has nothing to say.
  Armed();
  // With this mode set, the stop-turning order answers with the slower sentence.
  vehicle->SetMoveMode(VMMSlow);
  // A watch direction is said in two parts, tens of degrees in two digits and then a zero: east is
  // 90 degrees, hence "09" and "0", and west is 270, hence "27" and "0". The azimut 0.1 is close
  // to north, while 5.9 is about 338 degrees, falls in sector 8 and adds no text.
  const Case cases[] = {
      {"move", new RadioMessageVMove(vehicle, Vector3P(0, 0, 9)), "SelectVehicleMoveSentence", {}},
      {"azimut north", new RadioMessageVAzimut(vehicle, 0.1f), "VehicleAzimut", Texts{"north"}},
      {"azimut sector 8", new RadioMessageVAzimut(vehicle, 5.9f), "VehicleAzimut", {}},
      {"watch east", new RadioMessageVWatchPos(vehicle, gunner, Vector3P(5, 0, 0)), "VehicleWatchPos",
       Texts{"09", "0"}},
      {"watch west", new RadioMessageVWatchPos(vehicle, gunner, Vector3P(-5, 0, 0)), "VehicleWatchPos",
       Texts{"27", "0"}},
      // A received position that is no number or beyond any count.
      {"watch nowhere", new RadioMessageVWatchPos(vehicle, gunner, Vector3P(std::nanf(""), 0, 0)), "VehicleWatchPos",
       Texts{"00", "0"}},
      {"watch too far", new RadioMessageVWatchPos(vehicle, gunner, Vector3P(3e37f, 0, 0)), "VehicleWatchPos",
       Texts{"09", "0"}},
      {"stop turning", new RadioMessageVStopTurning(vehicle, 0), "VehicleSlower", {}},
      {"formation", new RadioMessageVFormation(vehicle), "VehicleJoin", {}},
      {"load without weapon", new RadioMessageVLoad(vehicle, gunner, 0), "", {}},
      {"fire without target", new RadioMessageVFire(vehicle, gunner, nullptr), "VehicleFire", Texts{"unknown"}},
      {"no target", new RadioMessageVTarget(vehicle, gunner, nullptr), "VehicleNoTarget", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Sentence appends, so each case needs its own empty list.
    Texts texts;
    EXPECT_EQ(Sentence(*c.message, &texts), c.sentence);
    EXPECT_EQ(texts, c.texts);
  }
  vehicle->SetEffCommander(driver);
  EXPECT_EQ(Sentence(RadioMessageVFireFailed(vehicle, gunner)), "VehicleFireFailed");
  // The move sentence needs the driver's brain. Without a driver the order gives an empty sentence
  // name.
  vehicle->SetDriver(nullptr);
  EXPECT_EQ(Sentence(RadioMessageVMove(vehicle, Vector3P(0, 0, 9))), "") << "no driver brain";
  vehicle->SetDriver(driver);
}

TEST_F(TransportRadioTest, EachSimpleCommandSaysItsSentence) {
  // Indexed directly by the command value, so the entries must stay in the order of the
  // enumeration from SCForward to SCCeaseFire.
  const char *const sentences[] = {"VehicleForward", "VehicleStop",  "VehicleBackward",   "VehicleFaster",
                                   "VehicleSlower",  "VehicleLeft",  "VehicleRight",      "VehicleDirectFire",
                                   "VehicleCeaseFire"};
  for (int cmd = SCForward; cmd <= SCCeaseFire; ++cmd)
    EXPECT_EQ(Sentence(RadioMessageVSimpleCommand(vehicle, driver, SimpleCommand(cmd))), sentences[cmd]);
  // The manual fire commands are outside the range of the table and are checked one by one.
  EXPECT_EQ(Sentence(RadioMessageVSimpleCommand(vehicle, driver, SCManualFire)), "VehicleManualFire");
  EXPECT_EQ(Sentence(RadioMessageVSimpleCommand(vehicle, driver, SCCancelManualFire)), "VehicleCancelManualFire");
  vehicle->SetSpeed(Vector3P(0, 0, -0.5f));
  // The sentence names the resolved command: KEY UP while rolling backward says stop.
  EXPECT_EQ(Sentence(RadioMessageVSimpleCommand(vehicle, driver, SCKeyUp)), "VehicleStop");
}

// ---- save game ----

TEST_F(TransportRadioTest, EachOrderSavesItsKeysAndLoadsBackEqual) {
  struct Case {
    Ref<RadioMessage> message;
    std::vector<std::string> keys;
  };
  // For each order, pieces of text that its saved form must contain, chosen to show the keys that
  // belong to that class.
  const Case cases[] = {
      {new RadioMessageVMove(vehicle, Vector3P(1, 2, 3)), {"class Vehicle", "destination"}},
      {new RadioMessageVWatchPos(vehicle, gunner, Vector3P(4, 5, 6)), {"class Receiver", "position"}},
      {new RadioMessageVSimpleCommand(vehicle, gunner, SCKeyFire), {"cmd=\"KEY FIRE\""}},
      {new RadioMessageVLoad(vehicle, gunner, 2), {"weapon=2"}},
      {new RadioMessageVLoadMagazine(vehicle, gunner, 7, 8, "gun", "main"),
       {"magazineCreator=7", "magazineId=8", "weapon=\"gun\"", "muzzle=\"main\""}},
      {new RadioMessageVStopTurning(vehicle, 0.5f), {"azimut=0.5"}},
      {new RadioMessageVFireFailed(vehicle, gunner), {"class Sender"}},
      {new RadioMessageVFormation(vehicle), {"class Vehicle"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message->GetType());
    const std::string text = testsupport::ArchiveSaveText(*c.message);
    // The first comparison fixes the key names, since a renamed key could still save and load
    // consistently but would no longer read older saves.
    for (const std::string &key : c.keys) EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;
    Ref<RadioMessage> loaded = CreateVehicleRadioMessage(c.message->GetType());
    ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
    // Saving the loaded message again and comparing the whole text covers every saved value
    // without a getter for each one.
    EXPECT_EQ(testsupport::ArchiveSaveText(*loaded), text);
    // The vehicle is saved as an object id, so equal pointers show that loading found the same
    // object again through the world.
    EXPECT_EQ(static_cast<RadioMessageVehicle &>(*loaded).GetVehicle(), vehicle.GetRef());
    EXPECT_EQ(loaded->GetSender(), c.message->GetSender());
  }
}

TEST_F(TransportRadioTest, AQueueOfOrdersOnTheChannelLoadsBackInOrder) {
  RadioChannel *channel = vehicle->GetRadio();
  // Nothing advances the channel here, so all three orders are still queued when it is saved.
  channel->Transmit(new RadioMessageVMove(vehicle, Vector3P(0, 0, 9)));
  channel->Transmit(new RadioMessageVSimpleCommand(vehicle, driver, SCLeft));
  channel->Transmit(new RadioMessageVAzimut(vehicle, 1.0f));
  const std::string text = testsupport::ArchiveSaveText(*channel);
  RadioChannel loaded;
  ASSERT_EQ(testsupport::ArchiveLoadText(text, loaded), LSOK) << text;
  ASSERT_EQ(loaded.GetQueued().Size(), 3);
  EXPECT_EQ(loaded.GetQueued()[0]->GetType(), int(VRTMove));
  // The command and the azimut are read back as well, which shows that each message kept its own
  // data and not just its place.
  EXPECT_EQ(static_cast<RadioMessageVSimpleCommand &>(*loaded.GetQueued()[1]).GetCommand(), SCLeft);
  EXPECT_EQ(static_cast<RadioMessageVAzimut &>(*loaded.GetQueued()[2]).GetAzimut(), 1.0f);
}

TEST_F(TransportRadioTest, ASavedQueueWithUnknownTypesAndOddValuesIsSpokenSafely) {
  // Each item is odd in its own way: an unknown type, an azimut beyond the range of a float, slot
  // 9 where there are two, and vehicle 77, which no object in the fixture has. Object 100 is the
  // vehicle and 102 the gunner.
  const std::string text = R"(version=1;
audible=0;
class messageQueue
{
	items=4;
	class Item0 { type="V UNKNOWN"; };
	class Item1 { type="V STOP TURNING"; timeout=1000; class Vehicle { oid=100; }; azimut=1e40; };
	class Item2 { type="V LOAD"; timeout=1000; class Vehicle { oid=100; }; class Receiver { oid=102; }; weapon=9; };
	class Item3 { type="V WATCH POS"; timeout=1000; class Vehicle { oid=77; }; class Receiver { oid=102; }; position[]={5,0,0}; };
};
)";
  Armed();
  RadioChannel *channel = vehicle->GetRadio();
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *channel), LSOK);
  // The unknown item is dropped and the rest move up, so the stop-turning order comes first in the
  // queue.
  ASSERT_EQ(channel->GetQueued().Size(), 3) << "no message of an unknown type";
  EXPECT_EQ(channel->GetQueued()[0]->GetType(), int(VRTStopTurning));
  lines.lines.clear();
  // Speaks the loaded orders one after another. The step limit ends the loop even if the channel
  // never became idle.
  for (int step = 0; step < 8 && !channel->IsIdle(); ++step) channel->NextMessage(driver->GetBrain());
  // Ends the order that may still be in progress, so that nothing is being spoken when the state
  // is checked.
  channel->FinishCurrentSilently();
  EXPECT_EQ(vehicle->GetTurnMode(), VTMNone) << "an infinite azimut does nothing";
  EXPECT_EQ(Lines("weapon < context._weapons->_magazineSlots.Size()"), 1);
  EXPECT_EQ(Weapons(gunner).GetCurrentWeapon(), 0);
}

// ---- scans ----

class TransportRadioScanTest : public TransportRadioTest {
protected:
  // Oldest to newest: FORWARD, LEFT, RIGHT, stop turning, load(2); a load
  // of slot 1 is being spoken.
  void SetUp() override {
    TransportRadioTest::SetUp();
    channel = vehicle->GetRadio();
    // This load is queued alone and moved on at once, so it is the message being spoken when the
    // others arrive. Queued any later, it would wait behind them and the scans would see it as a
    // queued load.
    speaking = Queue(new RadioMessageVLoad(vehicle, gunner, 1));
    channel->NextMessage(driver->GetBrain());
    ASSERT_EQ(channel->GetActualMessage(), speaking);
    forward = Queue(new RadioMessageVSimpleCommand(vehicle, driver, SCForward));
    left = Queue(new RadioMessageVSimpleCommand(vehicle, driver, SCLeft));
    right = Queue(new RadioMessageVSimpleCommand(vehicle, driver, SCRight));
    stop = Queue(new RadioMessageVStopTurning(vehicle, 0));
    queuedLoad = static_cast<RadioMessageVLoad *>(Queue(new RadioMessageVLoad(vehicle, gunner, 2)));
    // Confirms that the spoken message is no longer in the queue and that none of the five others
    // was dropped on the way in.
    ASSERT_EQ(channel->GetQueued().Size(), 5);
  }
  // Hands the message to the channel and returns the same pointer, so a test can later ask whether
  // it is still queued.
  RadioMessage *Queue(RadioMessage *message) {
    channel->Transmit(message);
    return message;
  }
  // Compares addresses without looking into the message, so it may also be asked about one that
  // has been cancelled and destroyed.
  bool Queued(const RadioMessage *message) const {
    for (int i = 0; i < channel->GetQueued().Size(); ++i)
      if (channel->GetQueued()[i] == message) return true;
    return false;
  }
  RadioChannel *channel = nullptr;
  RadioMessage *forward = nullptr, *left = nullptr, *right = nullptr, *stop = nullptr, *speaking = nullptr;
  RadioMessageVLoad *queuedLoad = nullptr;
};

TEST_F(TransportRadioScanTest, FirePendingFindsAQueuedFireOrder) {
  EXPECT_FALSE(IsFirePending(*channel));
  // A target is not needed: the scan looks for the kind of order, so a fire order with a null
  // target counts.
  Queue(new RadioMessageVFire(vehicle, gunner, nullptr));
  EXPECT_TRUE(IsFirePending(*channel));
}

TEST_F(TransportRadioScanTest, CancelQueuedMovesCancelsTheQueuedDrivingCommandsOnly) {
  CancelQueuedMoves(*channel, driver->GetBrain());
  EXPECT_FALSE(Queued(forward));
  // LEFT, RIGHT and stop turning change the direction and not the drive, so they survive, as does
  // the load.
  EXPECT_TRUE(Queued(left) && Queued(right) && Queued(stop) && Queued(queuedLoad));
  EXPECT_EQ(channel->GetActualMessage(), speaking);
}

TEST_F(TransportRadioScanTest, UpdateQueuedLoadChangesTheQueuedOneAndStopsAtFire) {
  bool found = false;
  int spoken = -1;
  // The queued load is changed in place from slot 2 to 3, so no second load order has to be sent.
  EXPECT_TRUE(UpdateQueuedLoad(*channel, 3, found, spoken));
  EXPECT_TRUE(found);
  EXPECT_EQ(queuedLoad->GetWeapon(), 3);
  // The fire command is now newer than the load. Changing the load behind it would alter what that
  // fire command shoots with, so the scan stops there.
  Queue(new RadioMessageVSimpleCommand(vehicle, gunner, SCFire));
  found = false;
  // The result is true although no load was updated. A caller has to read found to tell the two
  // cases apart.
  EXPECT_TRUE(UpdateQueuedLoad(*channel, 4, found, spoken));
  EXPECT_FALSE(found);
  EXPECT_EQ(queuedLoad->GetWeapon(), 3);
}

TEST_F(TransportRadioScanTest, TheSpokenLoadOnlyTellsItsSlot) {
  // Removes the queued load, which leaves the one being spoken as the only load on the channel.
  channel->Cancel(queuedLoad, driver->GetBrain());
  bool found = false;
  int spoken = -1;
  EXPECT_FALSE(UpdateQueuedLoad(*channel, 3, found, spoken));
  EXPECT_FALSE(found);
  // A load that is being spoken can no longer be changed. Its slot, 1, is handed back through the
  // last argument, while the result and found stay false.
  EXPECT_EQ(spoken, 1);
}

TEST_F(TransportRadioScanTest, CancelQueuedTurnsKeepsTheNewestTurn) {
  // The queue holds LEFT, RIGHT and stop turning, oldest first. RIGHT is the newest turn command
  // and stays, while LEFT and the stop-turning order go, although the latter was queued after
  // RIGHT. FORWARD is no turn and is left alone.
  CancelQueuedTurns(*channel, driver->GetBrain());
  EXPECT_TRUE(Queued(right));
  EXPECT_FALSE(Queued(left));
  EXPECT_FALSE(Queued(stop));
  EXPECT_TRUE(Queued(forward));
}

// ---- network ----

// Ids resolve to the objects registered on the receiving side.
class IdNetwork : public NetworkManager {
public:
  // An id that was not registered, including a default one, gives null, the same as an object the
  // receiving side does not have.
  Object *GetObject(const NetworkId &id) const override {
    const auto found = objects.find({id.creator, id.id});
    return found == objects.end() ? nullptr : found->second;
  }
  // The pointers do not own their objects, which the fixture keeps alive.
  std::map<std::pair<int, int>, Object *> objects;
};

class TransportRadioNetworkTest : public TransportRadioTest {
protected:
  void SetUp() override {
    TransportRadioTest::SetUp();
    // Registering and transferring look objects up through the global manager, so the replacement
    // goes in first and the former one is kept for TearDown.
    saved = NetworkManager::SetInstance(&network);
    // The vehicle gets id 1 and the crew 2, 3 and 4 in seating order. Id 50, used by a later test,
    // lies clear of these.
    Register(vehicle, 1);
    for (size_t i = 0; i < crew.size(); ++i) Register(crew[i], int(2 + i));
  }
  void TearDown() override {
    // The former manager goes back before the base class destroys the objects that the map points
    // to.
    NetworkManager::SetInstance(saved);
    TransportRadioTest::TearDown();
  }
  // Sets both directions: the entity knows the id to send, and the map leads from that id back to
  // the entity on receipt.
  void Register(Entity *entity, int id) {
    entity->SetNetworkId(NetworkId{7, id});
    network.objects[{7, id}] = entity;
  }
  // The message sent into its network message; the code of the transfer.
  static int32_t Send(RadioMessageVehicle &message, std::unique_ptr<NetworkMessage> &data) {
    // The data is left with the caller, so one sent message can be received several times or
    // altered in between. A network type without data or format gives -1, apart from the 0 of a
    // successful transfer.
    data = CreateNetworkMessage(message.GetNMType());
    const NetworkMessageFormat *format = GetNetworkMessageFormat(message.GetNMType());
    if (!data || !format) return -1;
    // The last argument selects the direction: true writes the message into the data, and Receive
    // passes false to read it back through the same TransferMsg.
    NetworkMessageContext context(data.get(), format, NMCCreate, true);
    return message.TransferMsg(context);
  }
  // The type is passed separately and not asked from the message, so a test can offer the data of
  // one class to an order of another.
  static int32_t Receive(RadioMessageVehicle &message, NetworkMessage &data, int32_t type) {
    NetworkMessageContext context(&data, GetNetworkMessageFormat(type), NMCCreate, false);
    return message.TransferMsg(context);
  }

  IdNetwork network;
  NetworkManager *saved = nullptr;
};

TEST_F(TransportRadioNetworkTest, EachFormatListsItsItemsWithoutErrorWeights) {
  struct Item {
    const char *name;
    NetworkDataType type;
    NetworkCompressionType compression;
    NetworkValue def;
  };
  const Item vehicleItem{"vehicle", NDTRef, NCTNone, NetworkId{}};
  const Item receiverItem{"receiver", NDTRef, NCTNone, NetworkId{}};
  const Item targetItem{"target", NDTRef, NCTNone, NetworkId{}};
  const Item azimutItem{"azimut", NDTFloat, NCTNone, 0.0f};
  const std::vector<Item> withTarget{vehicleItem, receiverItem, targetItem};
  const std::vector<Item> azimut{vehicleItem, azimutItem};
  // Keyed by network type. The fire, target and watch-target orders share one list, and the two
  // azimut orders another. The order of the items counts, as they are compared by position.
  const std::map<int32_t, std::vector<Item>> formats{
      {49, withTarget},
      {50, withTarget},
      {171, withTarget},
      {51, {vehicleItem, {"destination", NDTVector, NCTNone, VZero}}},
      {52, {vehicleItem}},
      {53, {vehicleItem, receiverItem, {"cmd", NDTInteger, NCTSmallUnsigned, int32_t(0)}}},
      {54, {vehicleItem, receiverItem, {"weapon", NDTInteger, NCTDefault, int32_t(0)}}},
      {55, azimut},
      {56, azimut},
      {57, {vehicleItem, {"sender", NDTRef, NCTNone, NetworkId{}}}},
      {170,
       {vehicleItem, receiverItem, {"magazineCreator", NDTInteger, NCTSmallUnsigned, int32_t(0)},
        {"magazineId", NDTInteger, NCTDefault, int32_t(0)}, {"weapon", NDTString, NCTNone, RString()},
        {"muzzle", NDTString, NCTNone, RString()}}},
      {172, {vehicleItem, receiverItem, {"position", NDTVector, NCTNone, VZero}}},
  };
  for (const auto &[type, items] : formats) {
    SCOPED_TRACE(type);
    const NetworkMessageFormat *format = GetNetworkMessageFormat(type);
    ASSERT_NE(format, nullptr);
    ASSERT_EQ(format->Size(), int(items.size()));
    for (int i = 0; i < format->Size(); ++i) {
      const NetworkFormatItem &item = (*format)[i];
      EXPECT_STREQ(item.name.Data(), items[i].name);
      EXPECT_EQ(item.type, items[i].type) << items[i].name;
      EXPECT_EQ(item.compression, items[i].compression) << items[i].name;
      // Compares which kind of value the default holds, not the value itself.
      EXPECT_EQ(item.defaultValue.index(), items[i].def.index()) << items[i].name;
      EXPECT_EQ(item.errorType, NetworkErrorType::None);
      EXPECT_EQ(item.errorCoef, 0.0f);
      EXPECT_TRUE(item.member) << items[i].name << " is bound";
    }
    std::unique_ptr<NetworkMessage> a = CreateNetworkMessage(type), b = CreateNetworkMessage(type);
    ASSERT_TRUE(a && b);
    // Without error weights two messages of a type never differ by any error, and the 10 seconds
    // passed to the second call do not change that.
    EXPECT_EQ(a->CalculateError(*b), 0.0f);
    EXPECT_EQ(a->CalculateErrorDt(*b, 10.0f), 0.0f);
  }
}

TEST_F(TransportRadioNetworkTest, EveryOrderKeepsItsDataOverTheNetwork) {
  // One order of each of the twelve types. The three with a target carry null here, since a target
  // is looked up on the receiving side, which the next test covers.
  Ref<RadioMessageVehicle> messages[] = {
      new RadioMessageVMove(vehicle, Vector3P(1, 2, 3)),
      new RadioMessageVFormation(vehicle),
      new RadioMessageVSimpleCommand(vehicle, gunner, SCKeyFire),
      new RadioMessageVLoad(vehicle, gunner, 2),
      new RadioMessageVAzimut(vehicle, 1.25f),
      new RadioMessageVStopTurning(vehicle, -0.5f),
      new RadioMessageVFireFailed(vehicle, observer),
      new RadioMessageVLoadMagazine(vehicle, gunner, 7, 8, "gun", "main"),
      new RadioMessageVWatchPos(vehicle, observer, Vector3P(4, 5, 6)),
      new RadioMessageVFire(vehicle, gunner, nullptr),
      new RadioMessageVTarget(vehicle, observer, nullptr),
      new RadioMessageVWatchTgt(vehicle, gunner, nullptr),
  };
  for (const Ref<RadioMessageVehicle> &message : messages) {
    SCOPED_TRACE(message->GetType());
    std::unique_ptr<NetworkMessage> data;
    ASSERT_EQ(Send(*message, data), 0);
    // Received into a fresh message from the factory, so every value found in it must have come
    // over the network.
    Ref<RadioMessage> received = CreateVehicleRadioMessage(message->GetType());
    auto &copy = static_cast<RadioMessageVehicle &>(*received);
    ASSERT_EQ(Receive(copy, *data, message->GetNMType()), 0);
    EXPECT_EQ(copy.GetVehicle(), vehicle.GetRef());
    // The saved text holds the full state of an order, so equal text means that no field was lost
    // or mixed up.
    EXPECT_EQ(testsupport::ArchiveSaveText(copy), testsupport::ArchiveSaveText(*message));
  }
}

TEST_F(TransportRadioNetworkTest, AReceivedTargetNamesTheReceiversOwnRecord) {
  marks.push_back(new Mark(crewType));
  Register(marks.back(), 50);
  AIBrain *receiverBrain = gunner->GetBrain();
  // The gunner's brain must not know the mark yet, or the record found after receiving would prove
  // nothing.
  ASSERT_EQ(receiverBrain->FindTarget(marks.back()), nullptr);
  // This record belongs to the sending side. It is not part of the gunner's own knowledge,
  // although both describe the same entity.
  Record *senderRecord = Known(Vector3P(0, 0, 40), marks.back());
  RadioMessageVTarget sent(vehicle, gunner, senderRecord);
  std::unique_ptr<NetworkMessage> data;
  ASSERT_EQ(Send(sent, data), 0);
  RadioMessageVTarget received;
  ASSERT_EQ(Receive(received, *data, NMTMsgVTarget), 0);
  Target *own = receiverBrain->FindTarget(marks.back());
  ASSERT_NE(own, nullptr) << "added to the receiver's knowledge";
  EXPECT_EQ(received.GetTarget(), own);
  // The received order must not point at the sender's record: only the entity travels, and each
  // side has its own record of it.
  EXPECT_NE(own, static_cast<Target *>(senderRecord));
  auto *normal = dynamic_cast<TargetNormal *>(own);
  ASSERT_NE(normal, nullptr);
  // A record created on receipt starts with these accuracies.
  EXPECT_EQ(normal->accuracy, 4.0f);
  EXPECT_EQ(normal->sideAccuracy, 4.0f);
  // A second message finds the same record.
  RadioMessageVFire again;
  std::unique_ptr<NetworkMessage> fireData;
  RadioMessageVFire fire(vehicle, gunner, senderRecord);
  ASSERT_EQ(Send(fire, fireData), 0);
  ASSERT_EQ(Receive(again, *fireData, NMTMsgVFire), 0);
  // The fire order reaches the record that the target order created, so no second one is added for
  // the same entity.
  EXPECT_EQ(again.GetTarget(), own);
  // Without a receiver brain the link stays null.
  static_cast<NetworkMessageMessageWithTarget &>(*data).receiver = NetworkId{};
  RadioMessageVTarget unaddressed;
  // The transfer still succeeds. Only the target stays null, because there is no brain in whose
  // knowledge it could be looked up.
  ASSERT_EQ(Receive(unaddressed, *data, NMTMsgVTarget), 0);
  EXPECT_EQ(unaddressed.GetTarget(), nullptr);
}

TEST_F(TransportRadioNetworkTest, AMessageOfAnotherClassIsRefusedWithOneCheckLine) {
  RadioMessageVMove move(vehicle, Vector3P(1, 2, 3));
  std::unique_ptr<NetworkMessage> data;
  ASSERT_EQ(Send(move, data), 0);
  // Move data handed to a formation order (both carry "vehicle"), and to a
  // load order.
  RadioMessageVFormation formation;
  // Carries slot 5, so the check at the end can show that the refused transfer did not overwrite
  // it.
  RadioMessageVLoad load(nullptr, nullptr, 5);
  for (RadioMessageVehicle *target : {static_cast<RadioMessageVehicle *>(&formation),
                                      static_cast<RadioMessageVehicle *>(&load)}) {
    SCOPED_TRACE(target->GetType());
    lines.lines.clear();
    // The format matches the data, as both belong to the move order. What does not match is the
    // class of the receiving message, and this alone must refuse the transfer.
    EXPECT_NE(Receive(*target, *data, NMTMsgVMove), 0);
    EXPECT_EQ(lines.lines.size(), 1u);
    EXPECT_EQ(target->GetVehicle(), nullptr) << "no item is read";
  }
  ASSERT_FALSE(lines.lines.empty());
  // The log still holds the line of the last pass, the load order, and it names the class that was
  // expected.
  EXPECT_NE(lines.lines.back().find("NetworkMessageMsgVLoad"), std::string::npos) << lines.lines.back();
  EXPECT_EQ(load.GetWeapon(), 5);
}

TEST_F(TransportRadioTest, ATargetOrderCutsThePendingTimeOfItsCrewsRecord) {
  Armed();
  Record *record = Known(Vector3P(0, 0, 50));
  // The record counts as reported by the observer, who sits in the same vehicle as the gunner who
  // gets the order.
  record->idSensor = observer->GetBrain();
  record->delay = Time(Glob().time + 5000);
  RadioMessageVTarget target(vehicle, gunner, record);
  Speak(target);
  // The wait falls from 5000 to 300 milliseconds from now, so the gunner can soon act on what his
  // own crew has seen.
  EXPECT_EQ(record->delay.Ms(), Glob().time + 300);
  // No sensor is set on this record, so the order leaves its delay at the full 5000.
  Record *outside = Known(Vector3P(0, 0, 60));
  outside->delay = Time(Glob().time + 5000);
  RadioMessageVTarget other(vehicle, gunner, outside);
  Speak(other);
  EXPECT_EQ(outside->delay.Ms(), Glob().time + 5000) << "no crew member reported it";
}

} // namespace transportradiotest
