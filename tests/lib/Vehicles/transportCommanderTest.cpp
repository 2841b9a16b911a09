// Commanded driving and fire control of a crewed vehicle: the point each
// driving order drives at, the driver's steering under orders and by
// itself, the stop-turning order, the fire step of a turret and whether a
// holder can be operated. The fixture type goes 72 km/h, has a driver and
// the primary gunner turret T0 (commanding, so its gunner commands); the
// vehicle stands at the origin facing +z.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"

namespace transportcommandertest {

// Slow inherits the crew and the turret from Fixture and changes only the top speed, so a
// different point can come only from the speed term.
const char *const CommanderConfig = R"(
class NewTurret { TURRET_KEYS; };
class CfgVehicles {
  CREWMAN_CLASSES;
  class Vehicle { scope = 2; simulation = "tank"; VEHICLE_KEYS; };
  class Fixture : Vehicle {
    maxSpeed = 72;
    class Turrets { class T0 : NewTurret { primaryGunner = 1; commanding = 1; }; };
  };
  class Slow : Fixture { maxSpeed = 36; };
};
)";

// The entity behind a fire target. It is given no position, since the target record carries its
// own.
class Mark : public EntityAI {
public:
  explicit Mark(EntityAIType *type) : EntityAI(nullptr, type, CreateObjectId{}) {}
};

// A fire target the test places and ends.
class Record : public TargetInGroup {
public:
  // The record belongs to no group, and its position is written directly instead of coming from a
  // sighting.
  Record(EntityAI *entity, const Vector3P &at) : TargetInGroup(nullptr, entity) { position = at; }
  // Every brain knows the target, so a shot that is held back never has missing knowledge as its
  // reason.
  bool IsKnownBy(const AIBrain *) const override { return true; }
  void End() { destroyed = true; }
};

// A vehicle whose weapon answers the tests set and whose pilots and shots
// are recorded.
class CommandedVehicle : public Transport {
public:
  using Transport::Transport;
  // The answers ignore the slot, the target and the turret, so each fire condition can be switched
  // by itself.
  bool IsWeaponReady(const WeaponsState &, int) const override { return ready; }
  float GetAimed(const TurretContext &, int, const Target *, bool) override { return aimed; }
  bool WeaponSuitsTarget(const EntityAI *, const TurretContext &, int) const override { return suits; }
  // Reports success as a real shot would, which lets the caller go on to clear its fire order.
  bool Fire(const TurretContext &, int slot, Object *target) override {
    shots.push_back({slot, target});
    return true;
  }
  bool PathPilot(PilotOutput &out, float factor) override {
    // std::to_string writes six decimals, which is why the tests compare with "path 1.000000".
    pilots.push_back("path " + std::to_string(factor));
    return false;
  }
  bool FormationPilot(PilotOutput &out) override {
    pilots.push_back("formation");
    // The formation pilot writes 7 and the leader pilot 8, so the speed alone tells which of them
    // filled the output.
    out.speedWanted = 7;
    return false;
  }
  void LeaderPilot(PilotOutput &out) override {
    pilots.push_back("leader");
    out.speedWanted = 8;
  }
  // These accessors return references to the vehicle's own state, so a test can set up a situation
  // without giving the orders that lead to it.
  Vector3P &DriverPos() { return _driverPos; }
  Vector3P &DirWanted() { return _dirWanted; }
  VehicleTurnMode &TurnMode() { return _turnMode; }
  float AzimutWanted() const { return _azimutWanted; }
  Time &FrontUntil() { return _turretFrontUntil; }
  using Transport::SetDead;

  struct Shot {
    int slot;
    Object *target;
  };
  // By default nothing holds a shot back; a test turns off just the condition it is about.
  bool ready = true, suits = true;
  float aimed = 1.0f;
  std::vector<Shot> shots;
  std::vector<std::string> pilots;
};

class TransportCommanderTest : public crewtest::CrewedTypeTest {
protected:
  // The crewman type and the vehicle are made from the configuration, so UseCrew has to come
  // before both.
  void SetUp() override {
    UseWorld(world, 10000);
    UseCrew(CommanderConfig);
    crewType = typetest::LoadType<EntityAITypePlain>("Crewman");
    group = new AIGroup();
    MakeVehicle("Fixture");
  }
  void TearDown() override {
    world.SetRealPlayer(nullptr);
    Release();
    // Crew() links person and brain both ways. The person's side is cut before the lists drop
    // their references.
    for (Person *person : crew) person->SetBrain(nullptr);
    crew.clear();
    brains.clear();
    records.clear();
    marks.clear();
    modes.clear();
    group = nullptr;
    crewType = nullptr;
    crewtest::CrewedTypeTest::TearDown();
  }
  // Empties both seats before the vehicle goes, while the persons stay in the crew list until
  // TearDown. Without a vehicle it does nothing, so MakeVehicle can call it the first time too.
  void Release() {
    if (!vehicle) return;
    vehicle->SetDriver(nullptr);
    vehicle->GetTurrets()[0]->SetGunner(nullptr);
    vehicle = nullptr;
    type = nullptr;
  }
  // Replaces the current vehicle and leaves its seats empty. Call it before Driver() or Gunner(),
  // since Crew() ties each brain to the vehicle of that moment.
  void MakeVehicle(const char *name) {
    Release();
    type = Make(name);
    vehicle = new CommandedVehicle(type, nullptr, true);
  }
  // Makes a crewman with a brain who belongs to the group and the vehicle but sits in no seat yet.
  // The returned pointer stays valid until TearDown, because the brains list holds a reference.
  AIBrain *Crew() {
    crew.push_back(new Person(nullptr, crewType, CreateObjectId{}));
    auto *brain = new AIBrain();
    brains.push_back(brain);
    brain->SetPerson(crew.back());
    crew.back()->SetBrain(brain);
    group->AddUnit(brain);
    brain->SetInVehicle(vehicle);
    return brain;
  }
  AIBrain *Driver() {
    AIBrain *brain = Crew();
    vehicle->SetDriver(static_cast<Person *>(brain->GetPerson()));
    return brain;
  }
  AIBrain *Gunner() {
    AIBrain *brain = Crew();
    vehicle->GetTurrets()[0]->SetGunner(static_cast<Person *>(brain->GetPerson()));
    return brain;
  }
  TurretContext T0() const {
    TurretContext context;
    // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
    // function that returns one.
    EXPECT_TRUE(vehicle->FindTurretByTurret(vehicle->GetTurrets()[0], context));
    return context;
  }
  // Slot 0 fires single shots, slot 1 automatically; slot 0 is current.
  WeaponsState &Armed() {
    // Each T0() call makes a new context, but its weapons pointer leads to the turret's own state.
    // What is set here is therefore seen by the contexts the tests later pass to CommanderFire.
    WeaponsState &weapons = *T0()._weapons;
    weapons._magazineSlots.Resize(2);
    for (int i = 0; i < 2; ++i) {
      modes.push_back(new WeaponModeType());
      modes.back()->_autoFire = i == 1;
      weapons._magazineSlots[i]._mode = modes.back();
    }
    weapons._currentWeapon = 0;
    return weapons;
  }
  // Gives the weapons a complete fire order: a target, no mere preparing, and the command to fire.
  // The mark and the record are kept in the lists for the rest of the test.
  Record *Aim(WeaponsState &weapons, const Vector3P &at) {
    marks.push_back(new Mark(crewType));
    records.push_back(new Record(marks.back(), at));
    weapons._fire._fireTarget = records.back().GetRef();
    weapons._fire._firePrepareOnly = false;
    weapons._fire._fireCommanded = true;
    return records.back().GetRef();
  }
  // The direction T0 is told to point along, in the vehicle's frame.
  Vector3P AimedDirection() const {
    // The identity stands for the vehicle's orientation, which is right as long as the vehicle
    // faces +z. The result can then be compared with world directions.
    return vehicle->GetTurrets()[0]->GetWantedOrientation(M3Identity).Direction();
  }
  // Returns the speed factor and drops the heading. r is the distance within which the driver's
  // old point counts as reached and is replaced by a speed order.
  float Move(VehicleMoveMode mode, Vector3P &point, float r = 10.0f) {
    vehicle->SetMoveMode(mode);
    float heading = 0.0f;
    return vehicle->GetCommandedMovePoint(heading, r, point);
  }

  entitytest::WorldDouble world;
  Ref<EntityAITypePlain> crewType;
  Ref<crewtest::OpenTransportType> type;
  Ref<CommandedVehicle> vehicle;
  std::vector<Ref<Person>> crew;
  std::vector<Ref<AIBrain>> brains;
  std::vector<Ref<Mark>> marks;
  std::vector<Ref<Record>> records;
  std::vector<Ref<WeaponModeType>> modes;
  Ref<AIGroup> group;

};

// A tolerance of 0 asks for equal values, which the tests use where a point must be left untouched
// or copied.
void ExpectVector(const Vector3P &actual, const Vector3P &expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.X(), expected.X(), tolerance);
  EXPECT_NEAR(actual.Y(), expected.Y(), tolerance);
  EXPECT_NEAR(actual.Z(), expected.Z(), tolerance);
}

// ---- the commanded point ----

TEST_F(TransportCommanderTest, EachOrderHasItsFactorAndPoint) {
  struct Case {
    VehicleMoveMode mode;
    float factor;
    bool moves;
    Vector3P point;
  };
  const Case cases[] = {
      {VMMFormation, 1, false, {}},     {VMMMove, 1, false, {}},          {VMMBack, -1, true, {0, 0, -20}},
      {VMMSlow, 0.5f, true, {0, 0, 35}}, {VMMForward, 1, true, {0, 0, 40}}, {VMMFast, 2, true, {0, 0, 50}},
  };
  vehicle->DirWanted() = Vector3P(0, 0, 1);
  for (const Case &c : cases) {
    SCOPED_TRACE(int(c.mode));
    // 3 m lies within the default r of 10 m, so the speed orders must replace this point, while
    // formation and move must hand it back unchanged.
    vehicle->DriverPos() = Vector3P(3, 0, 0);
    // Cleared for each order so that the count below belongs to that order alone.
    lines.lines.clear();
    Vector3P point;
    EXPECT_EQ(Move(c.mode, point), c.factor);
    if (c.moves) {
      // 72 km/h gives the speed term 10 exactly.
      EXPECT_EQ(point.X(), c.point.X());
      EXPECT_EQ(point.Z(), c.point.Z());
      EXPECT_EQ(vehicle->DriverPos().Z(), c.point.Z()) << "the old point lay within 10 m";
    } else {
      ExpectVector(point, Vector3P(3, 0, 0), 0);
      ExpectVector(vehicle->DriverPos(), Vector3P(3, 0, 0), 0);
    }
    EXPECT_EQ(Lines("No command"), c.mode == VMMFormation ? 1 : 0);
  }
  MakeVehicle("Slow");
  // The new vehicle knows nothing of the direction set on the old one.
  vehicle->DirWanted() = Vector3P(0, 0, 1);
  Vector3P point;
  Move(VMMBack, point);
  // The speed term is half a second at top speed: 72 km/h is 20 m/s and gives 10, 36 km/h is 10
  // m/s and gives 5. Backwards it shortens the distance, so the point lies 30 - 5 = 25 m behind.
  EXPECT_FLOAT_EQ(point.Z(), -25.0f) << "30 minus the speed term";
}

TEST_F(TransportCommanderTest, TheSpeedMovesThePointAndAFarPointIsKeptUnlessTurning) {
  vehicle->DirWanted() = Vector3P(0, 0, 1);
  vehicle->SetSpeed(Vector3P(0, 0, 10));
  // 12 m is beyond r, so the stored point is kept, although the point handed back is the new one
  // at 40 + 0.3 x 10 = 43 m.
  vehicle->DriverPos() = Vector3P(12, 0, 0);
  Vector3P point;
  Move(VMMForward, point);
  EXPECT_FLOAT_EQ(point.Z(), 43.0f) << "0.3 s of the speed ahead";
  ExpectVector(vehicle->DriverPos(), Vector3P(12, 0, 0), 0);
  // A pending turn overrides that rule: the stored point is replaced even though it is far away,
  // and the turn is used up by it.
  vehicle->TurnMode() = VTMLeft;
  Move(VMMForward, point);
  EXPECT_EQ(vehicle->GetTurnMode(), VTMNone);
  EXPECT_FLOAT_EQ(vehicle->DriverPos().Z(), 43.0f);
}

TEST_F(TransportCommanderTest, StopWithAnAbsoluteTurnGivesTheHeadingUntilItIsSmall) {
  for (const float degrees : {3.0f, 1.0f}) {
    const float angle = degrees * 3.14159265f / 180.0f;
    // Headings count from +z towards +x, so the sine goes to X and the cosine to Z.
    vehicle->DirWanted() = Vector3P(std::sin(angle), 0, std::cos(angle));
    vehicle->TurnMode() = VTMAbs;
    vehicle->SetMoveMode(VMMStop);
    float heading = 0.0f;
    Vector3P point;
    EXPECT_EQ(vehicle->GetCommandedMovePoint(heading, 10, point), 1.0f);
    EXPECT_NEAR(heading, angle, 1e-6f);
    // 3 degrees leave the turn pending and 1 degree ends it. The 2 here only tells the two cases
    // apart and does not fix the exact limit.
    EXPECT_EQ(vehicle->GetTurnMode(), degrees > 2 ? VTMAbs : VTMNone) << degrees;
  }
}

// ---- the driver's steering ----

TEST_F(TransportCommanderTest, ADriverWhoMayNotMoveGetsNothing) {
  AIBrain *driver = Driver();
  // A turn and a move order are both in force, so the zeros below can come only from the disabled
  // abilities.
  vehicle->TurnMode() = VTMLeft;
  vehicle->SetMoveMode(VMMForward);
  for (const int flags : {int(DAMove), int(DATeamSwitch)}) {
    driver->SetDisabledAI(flags);
    PilotOutput out;
    // Values other than zero show that the call writes the output itself and does not just leave
    // it alone.
    out.speedWanted = out.headingWanted = 5;
    vehicle->CommandedDriving(out);
    EXPECT_EQ(out.speedWanted, 0.0f);
    EXPECT_EQ(out.headingWanted, 0.0f);
  }
}

// The vehicle keeps its present 3 m/s and is asked for a heading of 45 degrees to the side, pi /
// 4, with left negative.
TEST_F(TransportCommanderTest, LeftAndRightTurnOnTheSpotAtTheForwardSpeed) {
  Driver();
  vehicle->SetSpeed(Vector3P(0, 0, 3));
  vehicle->SetMoveMode(VMMForward);
  for (const VehicleTurnMode mode : {VTMLeft, VTMRight}) {
    vehicle->TurnMode() = mode;
    PilotOutput out;
    vehicle->CommandedDriving(out);
    EXPECT_FLOAT_EQ(out.speedWanted, 3.0f);
    EXPECT_FLOAT_EQ(out.headingWanted, mode == VTMLeft ? -0.7853982f : 0.7853982f);
  }
}

TEST_F(TransportCommanderTest, MoveSendsAnAIDriverOnceAndFollowsItsPath) {
  AIBrain *driver = Driver();
  Gunner();
  // The gunner of the commanding turret must be the commander here; a driver who commands himself
  // is sent no order, and the test would show nothing.
  ASSERT_NE(vehicle->GetCommanderBrain(), driver);
  vehicle->SetMoveMode(VMMMove);
  vehicle->DriverPos() = Vector3P(0, 0, 100);
  PilotOutput out;
  vehicle->CommandedDriving(out);
  EXPECT_EQ(driver->GetPlanningMode(), int(VehiclePlanned));
  ExpectVector(driver->GetWantedPosition(), Vector3P(0, 0, 100), 0);
  EXPECT_EQ(vehicle->pilots, std::vector<std::string>{"path 1.000000"});
  // Planned 0.5 m away: nothing new is sent.
  driver->SetWantedPosition(Vector3P(0, 0, 100.5f), 0, VehiclePlanned);
  // The plan is cleared while the wanted position stays, so a second order would show as the
  // position going back to 100.
  driver->ResetMovePlan();
  vehicle->CommandedDriving(out);
  ExpectVector(driver->GetWantedPosition(), Vector3P(0, 0, 100.5f), 0);
  // The path is followed on each call, whether or not a new position was sent.
  EXPECT_EQ(vehicle->pilots.size(), 2u);
}

// Without a gunner the driver is the commander. The path pilot still runs, but the driver's
// planning mode is not changed by an order to himself.
TEST_F(TransportCommanderTest, ADriverWhoCommandsIsNotSentButFollowsItsPath) {
  AIBrain *driver = Driver();
  ASSERT_EQ(vehicle->GetCommanderBrain(), driver);
  vehicle->SetMoveMode(VMMMove);
  vehicle->DriverPos() = Vector3P(0, 0, 100);
  PilotOutput out;
  vehicle->CommandedDriving(out);
  EXPECT_NE(driver->GetPlanningMode(), int(VehiclePlanned));
  EXPECT_EQ(vehicle->pilots, std::vector<std::string>{"path 1.000000"});
}

TEST_F(TransportCommanderTest, SpeedOrdersSteerAtTheDriversPointWithTheirFactor) {
  AIBrain *driver = Driver();
  vehicle->DirWanted() = Vector3P(0, 0, 1);
  // The steering is almost at its point, so the distance adds next to nothing and the least speed
  // shows.
  driver->SetSteerPoint(Vector3P(0, 0, 0.1f));
  struct Case {
    VehicleMoveMode mode;
    float speed;
  };
  // At the point, the least speed is the factor's share of max(1, 72 / 36).
  for (const Case c : {Case{VMMForward, 2.0f}, Case{VMMFast, 4.0f}, Case{VMMStop, 0.0f}}) {
    // An order moves the driver's point ahead, so each case starts again from the origin. Forward
    // gives 1 x 2, fast 2 x 2 and stop 0.
    vehicle->DriverPos() = Vector3P(0, 0, 0);
    vehicle->SetMoveMode(c.mode);
    PilotOutput out;
    vehicle->CommandedDriving(out);
    EXPECT_FLOAT_EQ(out.speedWanted, c.speed) << int(c.mode);
  }
  vehicle->SetMoveMode(VMMForward);
  vehicle->DriverPos() = Vector3P(0, 0, 0);
  PilotOutput out;
  vehicle->CommandedDriving(out);
  ExpectVector(vehicle->DriverPos(), Vector3P(0, 0, 40), 0);
  // Speed orders are steered by the vehicle itself; neither the path, the formation nor the leader
  // pilot is asked.
  EXPECT_TRUE(vehicle->pilots.empty());
}

TEST_F(TransportCommanderTest, DriverSteeringChoosesOrdersOrTheEntitysOwnPilot) {
  PilotOutput out;
  out.speedWanted = 5;
  // The call returns true even without a driver, and the old speed of 5 must not survive it.
  EXPECT_TRUE(vehicle->DriverSteering(out));
  EXPECT_EQ(out.speedWanted, 0.0f) << "no driver";
  AIBrain *driver = Driver();
  Gunner();
  vehicle->SetStopped(true);
  out.speedWanted = 5;
  vehicle->DriverSteering(out);
  EXPECT_EQ(out.speedWanted, 0.0f) << "stopped";
  vehicle->SetStopped(false);
  vehicle->DriverSteering(out);
  // No move mode has been set, so the driver's own pilot runs. Which one depends on his place in
  // the subgroup: the leader pilot writes 8, the formation pilot 7.
  EXPECT_EQ(out.speedWanted, driver->IsSubgroupLeader() ? 8.0f : 7.0f);
  // One entry in all also proves that the calls without a driver and while stopped reached no
  // pilot.
  ASSERT_EQ(vehicle->pilots.size(), 1u);
  // With a move order in force the same driver is steered by the order and no longer by his own
  // pilot.
  vehicle->SetMoveMode(VMMMove);
  vehicle->DriverSteeringKeys(out);
  EXPECT_EQ(vehicle->pilots.back(), "path 1.000000") << "the commanded driving";
}

TEST_F(TransportCommanderTest, StopTurningTurnsToTheAzimutAndRecomputesTheSpeedOrdersPoint) {
  vehicle->StopTurning(1.5707964f);
  EXPECT_EQ(vehicle->AzimutWanted(), 1.5707964f);
  EXPECT_EQ(vehicle->DirWanted().X(), 1.0f);
  // The cosine of pi / 2 in single precision is not quite 0; the exact comparison pins this
  // rounding.
  EXPECT_EQ(vehicle->DirWanted().Z(), -4.37113883e-8f);
  // With no driver to take up the new direction, the turn stays pending.
  EXPECT_EQ(vehicle->GetTurnMode(), VTMAbs);
  ExpectVector(vehicle->DriverPos(), Vector3P(0, 0, 0), 0);  // no driver: no new point
  Driver();
  vehicle->SetMoveMode(VMMForward);
  // 50 m is far enough for the point to be kept otherwise. The turn forces a new one, 40 m along
  // the new direction +x, and is cleared by that.
  vehicle->DriverPos() = Vector3P(0, 0, 50);
  vehicle->StopTurning(1.5707964f);
  ExpectVector(vehicle->DriverPos(), Vector3P(40, 0, 0), 1e-5f);
  EXPECT_EQ(vehicle->GetTurnMode(), VTMNone);
}

// ---- the fire step ----

TEST_F(TransportCommanderTest, WithoutATargetTheTurretLooksAheadThenAlongTheWatchDirection) {
  AIBrain *gunner = Gunner();
  Armed();
  gunner->SetWatchDirection(Vector3P(1, 0, 0));
  // The turret starts out pointing to the left, so looking ahead can only be the work of
  // CommanderFire.
  vehicle->GetTurrets()[0]->AimAt(*T0()._turretType, Vector3P(-1, 0, 0), M3Identity);
  // Until this time the turret looks ahead, even though the gunner has a watch direction.
  vehicle->FrontUntil() = Time(12000);
  vehicle->CommanderFire(T0(), 0.1f);
  ExpectVector(AimedDirection(), Vector3P(0, 0, 1));
  Glob().time = 13000;
  vehicle->CommanderFire(T0(), 0.1f);
  // Once the time has passed, the timer is set back to its earliest value and the watch direction
  // +x takes over.
  EXPECT_EQ(vehicle->FrontUntil(), Time(Time::EarliestMs));
  ExpectVector(AimedDirection(), Vector3P(1, 0, 0));
  gunner->SetNoWatch();
  // Without a watch direction there is nothing to turn to, so the turret must stay where it was
  // last aimed, here backwards.
  vehicle->GetTurrets()[0]->AimAt(*T0()._turretType, Vector3P(0, 0, -1), M3Identity);
  vehicle->CommanderFire(T0(), 0.1f);
  ExpectVector(AimedDirection(), Vector3P(0, 0, -1));
}

TEST_F(TransportCommanderTest, ATargetIsAimedAtAndOnlyAimedWhilePreparingOrWithoutAGoodSlot) {
  Gunner();
  WeaponsState &weapons = Armed();
  Aim(weapons, Vector3P(10, 0, 0));
  // The order is complete except for this flag: the turret must turn to the target at +x but hold
  // its fire.
  weapons._fire._firePrepareOnly = true;
  vehicle->CommanderFire(T0(), 0.1f);
  ExpectVector(AimedDirection(), Vector3P(1, 0, 0));
  weapons._fire._firePrepareOnly = false;
  lines.lines.clear();
  // Armed() makes slots 0 and 1 only, so these two values lie just below and well above the valid
  // range.
  for (const int slot : {-1, 5}) {
    weapons._currentWeapon = slot;
    vehicle->CommanderFire(T0(), 0.1f);
  }
  // The shots are not cleared in between, so this covers the preparing call as well as both bad
  // slots.
  EXPECT_TRUE(vehicle->shots.empty());
  EXPECT_EQ(weapons.GetCurrentWeapon(), 5) << "no slot was selected";
  EXPECT_TRUE(lines.lines.empty()) << "nothing read the slot";
}

TEST_F(TransportCommanderTest, TheWeaponFiresWhenReadyAimedAndAllowed) {
  Gunner();
  WeaponsState &weapons = Armed();
  Record *record = Aim(weapons, Vector3P(0, 0, 50));
  struct Case {
    const char *what;
    bool ready, suits, manual;
    float aimed;
    bool fires;
  };
  // Each refused case differs from a firing one in a single condition. An aim of 0.75 is enough
  // and 0.74 is not.
  const Case cases[] = {
      {"aimed 0.75", true, true, false, 0.75f, true},  {"aimed 0.74", true, true, false, 0.74f, false},
      {"not ready", false, true, false, 1.0f, false},  {"cannot hit", true, false, false, 1.0f, false},
      {"manual fire", true, true, true, 1.0f, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    vehicle->shots.clear();
    vehicle->ready = c.ready, vehicle->suits = c.suits, vehicle->aimed = c.aimed;
    vehicle->SetManualFire(c.manual);
    // A shot uses up the command, so it is given anew for each case.
    weapons._fire._fireCommanded = true;
    vehicle->CommanderFire(T0(), 0.1f);
    ASSERT_EQ(vehicle->shots.size(), c.fires ? 1u : 0u);
    // A refused shot leaves the command standing, so the weapon can still fire once the condition
    // is met.
    EXPECT_EQ(weapons._fire._fireCommanded, !c.fires);
    if (c.fires) {
      EXPECT_EQ(vehicle->shots[0].slot, 0);
      EXPECT_EQ(vehicle->shots[0].target, record->GetObject());
    }
  }
  // A target gone meanwhile is dropped instead.
  vehicle->SetManualFire(false);
  vehicle->shots.clear();
  // The record itself lives on in the list and is only marked as destroyed. The fire step must
  // notice that, drop the target and the command, and not shoot.
  record->End();
  vehicle->CommanderFire(T0(), 0.1f);
  EXPECT_TRUE(vehicle->shots.empty());
  EXPECT_EQ(weapons._fire._fireTarget.GetLink(), nullptr);
  EXPECT_FALSE(weapons._fire._fireCommanded);
}

TEST_F(TransportCommanderTest, UnderAPlayerWithoutAFireOrderOnlyAutomaticFireGoesOn) {
  AIBrain *gunner = Gunner();
  // The gunner commands the vehicle, so making him the player puts the whole vehicle under a
  // player, which the next line checks.
  world.SetRealPlayer(gunner->GetPerson());
  ASSERT_TRUE(vehicle->GetCommanderBrain()->IsPlayer());
  WeaponsState &weapons = Armed();
  Aim(weapons, Vector3P(0, 0, 50));
  for (const int slot : {0, 1}) {
    weapons._currentWeapon = slot;
    // Aim() has given a fire order, which is taken back here. Slot 0 with single shots must then
    // wait, while slot 1 goes on firing.
    weapons._fire._fireCommanded = false;
    vehicle->shots.clear();
    vehicle->CommanderFire(T0(), 0.1f);
    EXPECT_EQ(vehicle->shots.size(), slot == 1 ? 1u : 0u) << slot;
  }
}

TEST_F(TransportCommanderTest, ADeadOrOverturnedVehicleDoesNothing) {
  Gunner();
  WeaponsState &weapons = Armed();
  Aim(weapons, Vector3P(10, 0, 0));
  // The first pass has the vehicle dead but upright, the second alive but overturned, so each
  // state is tested without the other.
  for (const bool dead : {true, false}) {
    vehicle->SetDead(dead);
    vehicle->SetUpsideDown(!dead);
    vehicle->CommanderFire(T0(), 0.1f);
    EXPECT_TRUE(vehicle->shots.empty());
    // The target lies at +x, so a turret still pointing to +z was not even aimed.
    ExpectVector(AimedDirection(), Vector3P(0, 0, 1));
  }
}

// ---- operating a holder ----

TEST_F(TransportCommanderTest, AHolderIsOperatedByItsFirstLivingUnitWithWeapons) {
  AIBrain *gunner = Gunner();
  AIBrain *driver = Driver();
  TurretContext context = T0();
  EXPECT_FALSE(vehicle->CanBeOperatedBy(context)) << "no weapons";
  // The weapon reaches the turret's own state through the context, so the crew is the only thing
  // that changes in the checks up to the last.
  context._weapons->_weapons.Add(Ref<WeaponType>(new WeaponType("gun")));
  EXPECT_TRUE(vehicle->CanBeOperatedBy(context));
  gunner->SetLifeState(LifeDead);
  EXPECT_TRUE(vehicle->CanBeOperatedBy(context)) << "the driver commands now";
  driver->SetLifeState(LifeDead);
  EXPECT_FALSE(vehicle->CanBeOperatedBy(context));
  // This crewman sits in no seat; being assigned as the gunner is enough to operate the turret.
  AIBrain *assigned = Crew();
  vehicle->GetTurrets()[0]->SetGunnerAssigned(assigned);
  EXPECT_TRUE(vehicle->CanBeOperatedBy(context));
  // The assigned gunner is still alive, so the refusal comes from the vehicle alone.
  vehicle->SetDead(true);
  EXPECT_FALSE(vehicle->CanBeOperatedBy(context)) << "not usable";
}

} // namespace transportcommandertest
