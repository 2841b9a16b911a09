// The crew roles of a crewed vehicle and its smaller answers: role brains
// and player roles, fuel, the driver's orders, boarding, view levels and
// shadows, optics, crew proxies and the aim point, placement, damage
// alarm, destruction time, drawing, force feedback, drag, tracking and the
// message types. The fixture type has a driver, turrets T0 (primary
// gunner) and T1 (primary observer), two cargo seats, fuel capacity 50,
// maxSpeed 72 and precision 8.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/AI/aiTargetList.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/turretFunctors.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"
#include "tests/lib/vectorExpect.hpp"
#include "tests/lib/Vehicles/unitPersons.hpp"

namespace transportrolestest {

using crewtest::OpenTransportType;

// SetUp hands this text to UseCrew. A derived class that redefines Turrets gets its own list:
// NoGunner keeps just class T1, so that turret sits at index 0 there. The CanSee values are bit
// sets; 16 and 17 share bit 0x10, while 1 lacks it. The tests quote many of these values as
// literals, so a change here has to be carried into their expectations.
const char *const RolesConfig = R"(
class NewTurret { TURRET_KEYS; };
class Plain : NewTurret { primaryGunner = 0; primaryObserver = 0; commanding = 0; };
class CfgVehicles {
  class Soldier { scope = 0; AI_TYPE_KEYS; };
  class Vehicle { scope = 2; simulation = "tank"; VEHICLE_KEYS; };
  class Fixture : Vehicle {
    transportSoldier = 2; fuelCapacity = 50; maxSpeed = 72; precision = 8;
    driverCanSee = 16; commanderCanSee = 17; gunnerCanSee = 1;
    cargoCompartments[] = {1, 2};
    class Turrets {
      class T0 : Plain { primaryGunner = 1; gunnerOutForceOptics = 1; gunnerForceOptics = 0;
                         gunnerOutOpticsColor[] = {0, 0, 1, 1}; gunnerOpticsColor[] = {1, 0, 0, 1}; };
      class T1 : Plain { primaryObserver = 1; };
    };
  };
  class NoGunner : Fixture { class Turrets { class T1 : Plain { primaryObserver = 1; }; }; };
  class Hiding : Fixture { hideProxyInCombat = 1; driverOpticsColor[] = {0, 1, 0, 1}; driverForceOptics = 1; };
  class Dry : Fixture { fuelCapacity = 0; };
  class NoCompartments : Fixture { cargoCompartments[] = {}; };
  class Shadowed : Fixture { viewCargoShadow = 1; viewCargoShadowDiff = 0.25; viewCargoShadowAmb = 0.75; };
  class Proxied : Fixture {
    class Turrets {
      class T0 : Plain { primaryGunner = 1; proxyType = 1; proxyIndex = 1; };
      class T1 : Plain { primaryObserver = 1; proxyType = 1; proxyIndex = 2; };
    };
  };
  class Driverless : Fixture { hasDriver = 0; };
};
class CfgNonAIVehicles {
  class ProxyDriverSeat { simulation = "proxycrew"; crewPosition = 0; model = "data\crewman"; };
  class ProxyGunnerSeat { simulation = "proxycrew"; crewPosition = 1; model = "data\crewman"; };
  class ProxyCargoSeat { simulation = "proxycrew"; crewPosition = 3; model = "data\crewman"; };
  class ProxyMast { simulation = "alwaysshow"; model = "data\crewman"; };
};
)";

// A vehicle whose tracking passes are recorded.
class RolesVehicle : public Transport {
public:
  using Transport::Transport;
  // One recorded call of TrackRoleTargets: whose eyes, which sight flags and how far.
  struct Pass {
    AIBrain *unit;
    int flags;
    float range;
  };
  // Replaces the real tracking, so the target list stays untouched and a test sees just which
  // passes were requested. The bool and the periods are dropped.
  void TrackRoleTargets(TargetList &, AIBrain *unit, int flags, bool, float range, const float (&)[3]) override {
    passes.push_back({unit, flags, range});
  }
  // Kept in call order, which the tests check by index. It grows across calls, so clear it before
  // a second tracking run.
  std::vector<Pass> passes;
};

class TransportRolesTest : public crewtest::CrewedTypeTest {
protected:
  // The world comes first and is given 10000 as its time, the "now" that later expectations count
  // from: 12000 lies ahead, 9000 is past. The crewman model is written because the proxy classes
  // in the config name data\crewman, and Soldier can be loaded only after UseCrew has been given
  // the config that declares it.
  void SetUp() override {
    UseWorld(world, 10000);
    p3dwriter::Level visual = boxmodels::Box(0.5f, 1, false, Vector3P(0, 1, 0));
    scope.dir.Write("data/crewman.p3d", p3dwriter::WriteFile("MLOD", {visual}));
    UseCrew(RolesConfig);
    soldier = typetest::LoadType<EntityAITypePlain>("Soldier");
  }
  // Order matters. The player is detached while the persons still exist, the seats are emptied
  // while both vehicles and persons exist, then vehicles, persons and types are let go in turn.
  // The base class tears down last because the derived members rely on what it set up.
  void TearDown() override {
    world.SetPlayerOn(nullptr);
    world.SetPlayerControl(false);
    for (Transport *vehicle : vehicles) {
      crewtest::EmptySeats(*vehicle);
    }
    vehicles.clear();
    people.Release();
    types.clear();
    soldier = nullptr;
    crewtest::CrewedTypeTest::TearDown();
  }
  // Makes a fresh type and one vehicle of it. The returned pointer does not own anything; the
  // reference in vehicles keeps the object alive until TearDown. types.back() is the type of the
  // latest vehicle, so a test that wants a vehicle's type must take it before calling this again.
  RolesVehicle *Vehicle(const char *name = "Fixture", LODShapeWithShadow *model = nullptr) {
    types.push_back(Make(name, model));
    Ref<RolesVehicle> vehicle = new RolesVehicle(types.back(), nullptr, true);
    vehicles.push_back(vehicle);
    return vehicle;
  }
  // Persons are made through people, which TearDown releases after the seats are emptied.
  Person *NewPerson() { return people.Make(nullptr, soldier.GetRef(), CreateObjectId{}); }
  // Picks by index, not by config class: on a NoGunner vehicle this is the observer's turret. The
  // vehicle must have at least one turret, and at least two for T1.
  static Turret *T0(const Transport *v) { return v->GetTurrets()[0]; }
  static Turret *T1(const Transport *v) { return v->GetTurrets()[1]; }
  // The crew of the fixture: driver, T0 and T1 gunners, cargo seat 0.
  struct Crew {
    // Plain pointers without ownership. On a vehicle with a single turret the observer is created
    // but left unseated.
    Person *driver, *gunner, *observer, *cargo;
  };
  // Fills the driver's seat, the turrets and cargo seat 0; cargo seat 1 stays empty. With one
  // turret, that turret gets crew.gunner whatever its role in the config.
  Crew Seat(Transport *vehicle) {
    Crew crew{NewPerson(), NewPerson(), NewPerson(), NewPerson()};
    vehicle->SetDriver(crew.driver);
    T0(vehicle)->SetGunner(crew.gunner);
    if (vehicle->GetTurrets().Size() > 1) T1(vehicle)->SetGunner(crew.observer);
    vehicle->SetCargoMan(0, crew.cargo);
    return crew;
  }
  // Drops handlers already set for the event, then adds one that stores the event's arguments in
  // the mission variable "seen". Forget comes last so that a value left from an earlier watch is
  // not mistaken for a new event.
  void Watch(Transport *vehicle, EntityEvent event) {
    vehicle->GetEventHandlers(event).Clear();
    vehicle->GetEventHandlers(event).Add(RString("seen = _this"));
    Forget();
  }
  // Deletes the variable instead of blanking it, because SeenNothing tests for its existence.
  void Forget() { world.GetMissionNamespace()->VarDelete("seen"); }
  GameValue Seen() { return entitytest::MissionGlobal(world, "seen"); }
  bool SeenNothing() { return !entitytest::HasMissionGlobal(world, "seen"); }

  // Declared before the other members, so C++ destroys it after them.
  entitytest::WorldDouble world;
  Ref<EntityAITypePlain> soldier;
  std::vector<Ref<OpenTransportType>> types;
  std::vector<Ref<RolesVehicle>> vehicles;
  crewtest::UnitPersons people;

};

// ---- roles ----

TEST_F(TransportRolesTest, TheGunnerRoleFallsBackToTheDriverWithoutAPrimaryGunnerTurret) {
  RolesVehicle *vehicle = Vehicle("NoGunner");
  Person *driver = NewPerson(), *observer = NewPerson();
  vehicle->SetDriver(driver);
  // Index 0 is the observer's turret on this type, since NoGunner has no T0 class.
  T0(vehicle)->SetGunner(observer);
  // Two accessors differ here: GetGunnerBrain falls back to the driver, while GunnerBrain reports
  // that there is no gunner.
  EXPECT_EQ(vehicle->GetGunnerBrain(), driver->GetBrain());
  EXPECT_EQ(vehicle->GunnerBrain(), nullptr);
  EXPECT_EQ(vehicle->GetDriverBrain(), driver->GetBrain());
  EXPECT_EQ(vehicle->GetObserverBrain(), observer->GetBrain());

  // With a primary gunner turret present the fallback is not used, and the gunner's own brain is
  // returned.
  RolesVehicle *full = Vehicle();
  const Crew crew = Seat(full);
  EXPECT_EQ(full->GetGunnerBrain(), crew.gunner->GetBrain());
  EXPECT_EQ(full->GetObserverBrain(), crew.observer->GetBrain());
}

TEST_F(TransportRolesTest, ManualFireHandsThePrimaryGunnersWeaponsToTheCommander) {
  RolesVehicle *vehicle = Vehicle();
  const Crew crew = Seat(vehicle);
  TurretContext t0;
  ASSERT_TRUE(vehicle->FindTurretByTurret(T0(vehicle), t0));
  EXPECT_EQ(vehicle->GetTurretBrain(t0), crew.gunner->GetBrain());
  EXPECT_TRUE(vehicle->HasTurretBrain(t0));
  // From here the gunner in T0 no longer counts for this turret, although still seated. Without an
  // effective commander the turret has no brain at all; once one is set, that person's brain
  // answers.
  vehicle->SetManualFire(true);
  EXPECT_FALSE(vehicle->HasTurretBrain(t0)) << "no effective commander";
  vehicle->SetEffCommander(crew.observer);
  EXPECT_EQ(vehicle->GetTurretBrain(t0), crew.observer->GetBrain());
  EXPECT_TRUE(vehicle->HasTurretBrain(t0));
  // T1 is no primary gunner turret: its own gunner aims.
  TurretContext t1;
  ASSERT_TRUE(vehicle->FindTurretByTurret(T1(vehicle), t1));
  EXPECT_EQ(vehicle->GetTurretBrain(t1), crew.observer->GetBrain());
}

TEST_F(TransportRolesTest, PlayerRolesNeedThePlayerControlFlag) {
  RolesVehicle *vehicle = Vehicle();
  const Crew crew = Seat(vehicle);
  // Being the player's person is not enough: with the control flag still off, the same driver gets
  // false from all three questions.
  world.SetPlayerOn(crew.driver);
  EXPECT_FALSE(vehicle->IsPlayerCommanding());
  EXPECT_FALSE(vehicle->IsPlayerDriving());
  EXPECT_FALSE(vehicle->IsPlayerBrain(crew.driver->GetBrain()));
  world.SetPlayerControl(true);
  struct Case {
    Person *player;
    bool commanding, driving;
  };
  // With the full crew seated, the driver counts as both commanding and driving, and so does the
  // observer. The gunner commands without driving, and a cargo passenger does neither. Yet each of
  // the four has the player's brain while being the player's person.
  for (const Case &c : {Case{crew.driver, true, true}, Case{crew.gunner, true, false},
                        Case{crew.observer, true, true}, Case{crew.cargo, false, false}}) {
    world.SetPlayerOn(c.player);
    EXPECT_EQ(vehicle->IsPlayerCommanding(), c.commanding);
    EXPECT_EQ(vehicle->IsPlayerDriving(), c.driving);
    EXPECT_TRUE(vehicle->IsPlayerBrain(c.player->GetBrain()));
    // A null brain is not the player's, even with a player set and control on.
    EXPECT_FALSE(vehicle->IsPlayerBrain(nullptr));
  }
}

TEST_F(TransportRolesTest, EachRoleSeesWithItsOwnFlags) {
  RolesVehicle *vehicle = Vehicle();
  const Crew crew = Seat(vehicle);
  // Bit 0x10: driver 16 and commander 17 have it, gunner 1 has not.
  EXPECT_TRUE(vehicle->RoleCanSeeFlag(crew.driver));
  EXPECT_TRUE(vehicle->RoleCanSeeFlag(crew.observer));
  EXPECT_FALSE(vehicle->RoleCanSeeFlag(crew.gunner));
  // A passenger has no sight flags of his own and null is no role, so both answer false instead of
  // failing.
  EXPECT_FALSE(vehicle->RoleCanSeeFlag(crew.cargo));
  EXPECT_FALSE(vehicle->RoleCanSeeFlag(nullptr));

  // Tracking: observer, gunner, driver, with their flags, up to 1e10.
  TargetListInGroup list;
  // TrackTargets takes an array of exactly three periods. The recording override ignores them, so
  // their values do not affect the expectations.
  const float periods[3] = {1, 2, 5};
  vehicle->TrackTargets(list, false, periods);
  ASSERT_EQ(vehicle->passes.size(), 3u);
  EXPECT_EQ(vehicle->passes[0].unit, crew.observer->GetBrain());
  EXPECT_EQ(vehicle->passes[0].flags, 17);
  EXPECT_EQ(vehicle->passes[1].unit, crew.gunner->GetBrain());
  EXPECT_EQ(vehicle->passes[1].flags, 1);
  EXPECT_EQ(vehicle->passes[2].unit, crew.driver->GetBrain());
  EXPECT_EQ(vehicle->passes[2].flags, 16);
  for (const auto &pass : vehicle->passes) EXPECT_EQ(pass.range, 1e10f);
  // A role without a brain is skipped; the near pass keeps its range.
  vehicle->passes.clear();
  // Emptying T1 removes the first of the three passes, so the gunner moves up to index 0 and the
  // driver to index 1.
  T1(vehicle)->SetGunner(nullptr);
  vehicle->TrackTargetsNear(list, 300);
  ASSERT_EQ(vehicle->passes.size(), 2u);
  EXPECT_EQ(vehicle->passes[0].unit, crew.gunner->GetBrain());
  EXPECT_EQ(vehicle->passes[1].range, 300.0f);
}

TEST_F(TransportRolesTest, TheCrewShowsWhenHiddenInCombatOrVulnerable) {
  EXPECT_TRUE(Vehicle()->IsCrewVisible()) << "crewVulnerable = 1";
  EXPECT_TRUE(Vehicle("Hiding")->IsCrewVisible());
}

// ---- fuel ----

TEST_F(TransportRolesTest, FuelRaisesItsEventOnlyWhenHavingFuelChanges) {
  RolesVehicle *vehicle = Vehicle();
  // 20 of a capacity of 50 gives the fraction 0.4.
  vehicle->SetFuel(20);
  EXPECT_FLOAT_EQ(vehicle->GetFuelFraction(), 0.4f);
  Watch(vehicle, EEFuel);
  // Asking for 30 with 20 left returns false, yet the 20 are used up: the tank ends at exactly 0,
  // not at -10. That step from some fuel to none raises the event.
  EXPECT_FALSE(vehicle->ConsumeFuel(30));
  EXPECT_EQ(vehicle->GetFuel(), 0.0f);
  ASSERT_EQ(Seen().GetType(), GameArray);
  // Element 1 of the event's arguments tells whether the vehicle now has fuel: false on running
  // dry, true after the refuel below.
  EXPECT_FALSE(Seen().GetArray()[1].GetBool());
  Forget();
  // The tank goes from 0 to 0, so the state of having fuel does not change and the handler stays
  // silent.
  EXPECT_FALSE(vehicle->ConsumeFuel(1));
  EXPECT_TRUE(SeenNothing()) << "raised once";
  vehicle->Refuel(1);
  ASSERT_EQ(Seen().GetType(), GameArray);
  EXPECT_TRUE(Seen().GetArray()[1].GetBool());
  // The tank holds no more than its capacity.
  vehicle->Refuel(100);
  EXPECT_EQ(vehicle->GetFuel(), 50.0f);
}

TEST_F(TransportRolesTest, ATankWithoutCapacityNeverChangesState) {
  RolesVehicle *vehicle = Vehicle("Dry");
  // Zero capacity must not turn the fraction into 0 / 0, which would be NaN and fail this
  // comparison.
  EXPECT_EQ(vehicle->GetFuelFraction(), 0.0f);
  // With no fuel the request to start is ignored and the engine stays off.
  vehicle->EngineOn();
  EXPECT_TRUE(vehicle->IsEngineOff());
  Watch(vehicle, EEFuel);
  // The second round shows that the first refuel left no hidden state behind: 5 is cut to the
  // capacity of 0 both times, so there is no change to report.
  for (int i = 0; i < 2; ++i) {
    vehicle->Refuel(5);
    EXPECT_EQ(vehicle->GetFuel(), 0.0f);
    EXPECT_TRUE(SeenNothing()) << i;
  }
}

// ---- driver orders ----

TEST_F(TransportRolesTest, AHeadingOrderTurnsAndDrivesOnUnlessASpeedWasOrdered) {
  RolesVehicle *vehicle = Vehicle();
  // A quarter turn. Heading 0 points along +Z and grows towards +X, so the direction is (sin, 0,
  // cos); the tiny negative Z is the cosine of pi / 2 rounded to float, compared exactly.
  vehicle->SetAzimutWanted(1.5707964f);
  EXPECT_EQ(vehicle->GetDirWanted(), Vector3P(1, 0, -4.37113883e-8f));
  EXPECT_EQ(vehicle->GetMoveMode(), VMMForward);
  EXPECT_EQ(vehicle->GetTurnMode(), VTMAbs);
  EXPECT_EQ(vehicle->GetAzimutWanted(), 1.5707964f);
  // An ordered speed survives a later heading order: the mode stays VMMSlow instead of going back
  // to VMMForward.
  vehicle->SetMoveMode(VMMSlow);
  vehicle->SetAzimutWanted(0);
  EXPECT_EQ(vehicle->GetMoveMode(), VMMSlow);

  // A position order does replace the ordered speed, unlike a heading order.
  vehicle->SetDriverPos(Vector3P(1, 2, 3));
  EXPECT_EQ(vehicle->GetMoveMode(), VMMMove);
  EXPECT_EQ(vehicle->GetDriverPos(), Vector3P(1, 2, 3));

  struct Case {
    VehicleMoveMode mode;
    bool free;
  };
  // Formation, move and stop leave the driver free; the four modes that order a direction or a
  // speed do not.
  for (const Case &c : {Case{VMMFormation, true}, Case{VMMMove, true}, Case{VMMStop, true}, Case{VMMBack, false},
                        Case{VMMSlow, false}, Case{VMMForward, false}, Case{VMMFast, false}}) {
    vehicle->SetMoveMode(c.mode);
    EXPECT_EQ(vehicle->IsDriverFree(), c.free) << c.mode;
  }
}

TEST_F(TransportRolesTest, SteeringAtThePointGivesHeadingAndAtLeastTheTypesSpeed) {
  RolesVehicle *vehicle = Vehicle();
  Person *driver = NewPerson();
  vehicle->SetDriver(driver);
  AIBrain *brain = driver->GetBrain();
  // The factor scales and signs the speed; engine is whether the engine must be running
  // afterwards.
  struct Case {
    Vector3P point;
    float factor, heading, speed;
    bool engine;
  };
  const float nan = std::nanf("");
  // The point (3, 0, 4) is 5 away at heading atan2(3, 4) = 0.6435. Factor -1 turns the heading
  // round, 0.6435 - pi = -2.4981, and negates the speed. Distances 1 and 5 both give speed 2, the
  // lower limit, while 30 gives 9. Factor 0 keeps the heading but asks for no speed. A NaN point
  // yields zero heading and speed, and the engine is not started.
  for (const Case &c : {Case{{3, 0, 4}, 0, 0.643501103f, 0, false}, Case{{3, 0, 4}, 1, 0.643501103f, 2, true},
                        Case{{3, 0, 4}, -1, -2.49809146f, -2, true}, Case{{0, 0, 1}, 1, 0, 2, true},
                        Case{{0, 0, 30}, 1, 0, 9, true}, Case{{nan, 0, 4}, 1, 0, 0, false}}) {
    // Switched off in each round, so a running engine afterwards was started by SteerToPoint in
    // that round.
    vehicle->SetEngineOff(true);
    brain->SetSteerPoint(c.point);
    Transport::SteerResult out;
    // 99 is no expected result, so a value that SteerToPoint fails to write shows up.
    out.speed = out.heading = 99;
    vehicle->SteerToPoint(brain, out, c.factor);
    EXPECT_FLOAT_EQ(out.heading, c.heading) << c.point.Z() << " " << c.factor;
    EXPECT_FLOAT_EQ(out.speed, c.speed) << c.point.Z() << " " << c.factor;
    EXPECT_EQ(vehicle->IsEngineOn(), c.engine) << c.point.Z() << " " << c.factor;
  }
}

TEST_F(TransportRolesTest, ABusyDriverStopsAndEndsStoppingWhenFree) {
  RolesVehicle *vehicle = Vehicle();
  vehicle->SetDriverBusy(LMLand);
  EXPECT_EQ(vehicle->GetDriverBusy(), LMNone) << "no driver: nothing stored";
  Person *driver = NewPerson();
  vehicle->SetDriver(driver);
  AIBrain *brain = driver->GetBrain();
  // Clears the brain's state so that BrainStopping below can be traced to the busy order.
  brain->SetState(0);
  vehicle->SetDriverBusy(LMGetIn);
  EXPECT_EQ(vehicle->GetDriverBusy(), LMGetIn);
  EXPECT_EQ(brain->GetState(), BrainStopping);
  // A brain that has already stopped is not sent back to stopping, and a new busy order does not
  // count as the end of a stop.
  brain->SetState(BrainStopped);
  vehicle->SetDriverBusy(LMLand);
  EXPECT_EQ(brain->GetState(), BrainStopped);
  EXPECT_EQ(brain->GetStoppingEnds(), 0);
  brain->SetState(BrainStopping);
  // Going from busy to free while the brain is stopping ends the stop exactly once.
  vehicle->SetDriverBusy(LMNone);
  EXPECT_EQ(vehicle->GetDriverBusy(), LMNone);
  EXPECT_EQ(brain->GetStoppingEnds(), 1);
}

// ---- boarding ----

TEST_F(TransportRolesTest, BoardingSeesCompartmentsAndEveryTurret) {
  RolesVehicle *vehicle = Vehicle();
  EXPECT_EQ(vehicle->GetCargoCompartments(0), 1);
  // The list is {1, 2}: seat 0 takes the first entry, and seat 5, past its end, takes the last. An
  // empty list gives 0.
  EXPECT_EQ(vehicle->GetCargoCompartments(5), 2);
  EXPECT_EQ(Vehicle("NoCompartments")->GetCargoCompartments(5), 0);

  Person *newcomer = NewPerson();
  EXPECT_TRUE(vehicle->CanGetInGunner(newcomer));
  EXPECT_TRUE(vehicle->CanGetInCommander(newcomer));
  // Fills the driver's seat, both cargo seats and T0, leaving T1 as the one free place. The
  // gunner's question then fails while the general one still succeeds.
  vehicle->SetDriver(NewPerson());
  vehicle->SetCargoMan(0, NewPerson());
  vehicle->SetCargoMan(1, NewPerson());
  T0(vehicle)->SetGunner(NewPerson());
  EXPECT_FALSE(vehicle->CanGetInGunner(newcomer));
  EXPECT_TRUE(vehicle->CanGetInAny(newcomer)) << "T1 is free";
  T1(vehicle)->SetGunner(NewPerson());
  EXPECT_FALSE(vehicle->CanGetInCommander(newcomer));
  EXPECT_FALSE(vehicle->CanGetInAny(newcomer));
  // The observer's turret is empty here, but a free turret does not answer for the gunner's role.
  EXPECT_FALSE(Vehicle("NoGunner")->CanGetInGunner(newcomer)) << "no primary gunner turret";
}

// ---- views ----

Ref<LODShapeWithShadow> ViewModel(const std::vector<float> &resolutions) {
  // The leading box is an ordinary level, so the view levels built from the resolutions start at
  // index 1.
  std::vector<p3dwriter::Level> levels = {boxmodels::Box(2, 1, false)};
  for (float resolution : resolutions) levels.push_back(boxmodels::Box(1, resolution, false));
  return boxmodels::LoadModel(levels);
}

TEST_F(TransportRolesTest, ViewLevelsAreFoundByResolutionWithFallbacks) {
  // Levels 1, 2, 3 at 1000, 1100, 1200.
  RolesVehicle *vehicle = Vehicle("Fixture", ViewModel({1000, 1100, 1200}).GetRef());
  // The view asked for and the index of the level expected; -1 means the model has no level for
  // it.
  struct Case {
    int view, level;
  };
  for (const Case &c : {Case{1, 3}, Case{2, 2}, Case{3, 2}, Case{4, 1}, Case{5, 3}, Case{7, -1}, Case{0, -1}})
    EXPECT_EQ(vehicle->GetViewLevel(c.view), c.level) << c.view;
  // Only a cargo level, 1205 within 1% of 1200: every seat finds it.
  RolesVehicle *cargoOnly = Vehicle("Fixture", ViewModel({1205}).GetRef());
  for (int view : {2, 4, 5}) EXPECT_EQ(cargoOnly->GetViewLevel(view), 1) << view;
  EXPECT_EQ(cargoOnly->GetViewLevel(1), 1);
  // 1300 is about 8% away from 1200, too far to be taken for a cargo level, and nothing else is
  // left to fall back on.
  RolesVehicle *none = Vehicle("Fixture", ViewModel({1300}).GetRef());
  EXPECT_EQ(none->GetViewLevel(5), -1);
}

TEST_F(TransportRolesTest, TheCargoViewLevelHasItsShadowSetting) {
  RolesVehicle *vehicle = Vehicle("Shadowed", ViewModel({1000, 1100, 1200}).GetRef());
  // Start at 0 so that the type's 0.25 and 0.75 must have been written by the call. Level 3 is the
  // one at 1200, the cargo view.
  float diff = 0, amb = 0;
  EXPECT_TRUE(vehicle->ViewShadow(3, true, diff, amb));
  EXPECT_FLOAT_EQ(diff, 0.25f);
  EXPECT_FLOAT_EQ(amb, 0.75f);
  // When the answer is false, both outputs are still written, with the neutral factor 1.
  EXPECT_FALSE(vehicle->ViewShadow(3, false, diff, amb));
  EXPECT_EQ(diff, 1.0f);
  EXPECT_EQ(amb, 1.0f);
  EXPECT_FALSE(vehicle->ViewShadow(0, true, diff, amb)) << "not a view level";
  EXPECT_EQ(diff, 1.0f);
}

TEST_F(TransportRolesTest, OpticsFollowTheSeatAndWhetherItIsTurnedOut) {
  RolesVehicle *vehicle = Vehicle("Hiding");
  const Crew crew = Seat(vehicle);
  // No driver optics model in the fixture: the colour and forced flag
  // show the driver's optics are asked.
  vehicle->SetDriverHidden(0.6f);
  EXPECT_EQ(vehicle->GetOpticsColor(crew.driver), PackedColor(0xFF00FF00));
  EXPECT_TRUE(vehicle->GetForceOptics(crew.driver, false));
  EXPECT_FALSE(vehicle->GetForceOptics(crew.driver, true)) << "external view";

  // Below one half the gunner is turned out, so the gunnerOut settings apply: blue and forced.
  T0(vehicle)->SetCrewHidden(0.4f);
  EXPECT_EQ(vehicle->GetOpticsColor(crew.gunner), PackedColor(0xFF0000FF));
  EXPECT_TRUE(vehicle->GetForceOptics(crew.gunner, false));
  // Past one half the inside settings take over, red and not forced. Moving between 0.4 and 0.6 is
  // enough to switch both answers.
  T0(vehicle)->SetCrewHidden(0.6f);
  EXPECT_EQ(vehicle->GetOpticsColor(crew.gunner), PackedColor(0xFFFF0000));
  EXPECT_FALSE(vehicle->GetForceOptics(crew.gunner, false));

  // A passenger has no optics: no model, opaque black as the colour, and nothing forced.
  EXPECT_EQ(vehicle->GetOpticsModel(crew.cargo), nullptr);
  EXPECT_EQ(vehicle->GetOpticsColor(crew.cargo), PackedColor(0xFF000000));
  EXPECT_FALSE(vehicle->GetForceOptics(crew.cargo, false));
}

// ---- other overrides ----

TEST_F(TransportRolesTest, AHitWithTheEngineRunningSetsTheDamageAlarm) {
  RolesVehicle *vehicle = Vehicle();
  // Added to the type made just above; as its first hit point it has index 0, the index passed to
  // OnHitPointDamaged.
  types.back()->AddHitPoint("motor", 1);
  Watch(vehicle, EEDammaged);
  vehicle->OnHitPointDamaged(0, nullptr);
  EXPECT_FALSE(vehicle->IsDamageAlarm()) << "engine off";
  // The event is raised whether or not the engine runs; just the alarm depends on it.
  EXPECT_FALSE(SeenNothing());
  vehicle->EngineOn();
  Forget();
  vehicle->OnHitPointDamaged(0, nullptr);
  EXPECT_TRUE(vehicle->IsDamageAlarm());
  // 5000 after the world's time of 10000.
  EXPECT_EQ(vehicle->GetDamageAlarmUntil(), Time(15000));
  EXPECT_FALSE(SeenNothing());
}

TEST_F(TransportRolesTest, SmallAnswers) {
  RolesVehicle *vehicle = Vehicle();
  EXPECT_EQ(vehicle->GetLightsValue(), 0.0f);
  vehicle->SetLightOn(true);
  EXPECT_EQ(vehicle->GetLightsValue(), 1.0f);

  // The largest 32-bit signed value stands for "not dead", so a living vehicle sorts after any
  // real time of death.
  EXPECT_EQ(vehicle->GetTimeOfDeath(), Time(2147483647));
  vehicle->SetDead(true);
  vehicle->SetWhenDestroyed(Time(50000));
  // An explosion at 40000 comes before the destruction at 50000 and decides the time. Moved to
  // 80000 it comes later, so it is passed over and the answer drops to the current time, 10000.
  vehicle->SetExplosionTime(Time(40000));
  EXPECT_EQ(vehicle->GetTimeOfDeath(), Time(40000));
  vehicle->SetExplosionTime(Time(80000));
  EXPECT_EQ(vehicle->GetTimeOfDeath(), Time(10000)) << "the entity's rule, never later than now";

  for (int level : {0, 1, 5}) EXPECT_EQ(vehicle->IsAnimated(level), 2);

  EntityAI::ForceFeedbackValues values;
  vehicle->GetForceFeedback(values);
  const float expected[5] = {50, 0, 0.3f, 0.3f, 0};
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(values.values[i], expected[i]) << i;

  // Compared with plain numbers, so a renumbering of the message types fails here.
  EXPECT_EQ(vehicle->GetNMType(NMCUpdateGeneric), 94);
  EXPECT_EQ(vehicle->GetNMType(NMCUpdateDamage), 121);
}

TEST_F(TransportRolesTest, DragGrowsWithTheSpeedOnEachAxis) {
  RolesVehicle *vehicle = Vehicle();
  EXPECT_EQ(vehicle->Friction(Vector3P(0, 0, 0)), Vector3P(0, 0, 0));
  const float mass = vehicle->GetMass();
  // The common factor is taken out, which leaves 40, -78 and 129 for the speeds 1, -2 and 1. X and
  // Z move equally fast but get different drag, so each axis has its own coefficients, and each
  // result keeps the sign of its speed.
  const float k = mass * 0.00058823527f;
  const Vector3P drag = vehicle->Friction(Vector3P(1, -2, 1));
  // The tolerance is relative, one part in 100000, because the drag scales with the mass.
  EXPECT_NEAR(drag.X(), 40 * k, std::fabs(40 * k) * 1e-5f);
  EXPECT_NEAR(drag.Y(), -78 * k, std::fabs(78 * k) * 1e-5f);
  EXPECT_NEAR(drag.Z(), 129 * k, std::fabs(129 * k) * 1e-5f);
}

TEST_F(TransportRolesTest, TheDriversBrainDecidesCombatMode) {
  RolesVehicle *vehicle = Vehicle();
  EXPECT_FALSE(vehicle->IsInCombatMode()) << "no driver";
  Person *driver = NewPerson();
  vehicle->SetDriver(driver);
  AIBrain *brain = driver->GetBrain();
  // A safe mode with no danger pending means no combat. Either condition alone is enough: first
  // danger until 12000 while the mode is still safe, then combat mode with the danger already past
  // at 9000.
  brain->SetCombatModeMajor(CMSafe);
  EXPECT_FALSE(vehicle->IsInCombatMode());
  brain->SetDangerUntil(Time(12000));
  EXPECT_TRUE(vehicle->IsInCombatMode()) << "danger not over";
  brain->SetDangerUntil(Time(9000));
  brain->SetCombatModeMajor(CMCombat);
  EXPECT_TRUE(vehicle->IsInCombatMode());
}

// ---- crew proxies and the aim point ----

// A carrier whose first level holds the crew proxies.
Ref<LODShapeWithShadow> ProxyModel(const std::vector<std::pair<const char *, int>> &proxies) {
  Ref<Shape> level = crewtest::CrewProxyLevel(proxies);
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
  // Built in memory and not loaded from a file, so the name has to be set by hand.
  model->SetName(RString("data\\carrier.p3d"));
  model->AddShape(level, 1.0f);
  return model;
}

// Adds a vehicle whose model carries crew proxies, and the calculation of where a person seated at
// one should be aimed at.
class CrewProxiesTest : public TransportRolesTest {
protected:
  RolesVehicle *Proxied() {
    // The number beside each proxy name is its index: gunnerseat 1 and 2 match the proxyIndex of
    // T0 and T1 in the Proxied class. The mast is a proxy without a crew position.
    RolesVehicle *vehicle = Vehicle("Proxied", ProxyModel({{"data\\driverseat", 1}, {"data\\cargoseat", 1},
                                                             {"data\\cargoseat", 2}, {"data\\gunnerseat", 1},
                                                             {"data\\gunnerseat", 2}, {"data\\mast", 1}})
                                                     .GetRef());
    // Turned and moved away from the origin, so that leaving out the vehicle's transform, or
    // multiplying in the wrong order, changes the result.
    Matrix4P frame;
    frame.SetRotationY(0.3f);
    frame.SetPosition(Vector3P(100, 0, 200));
    vehicle->SetTransform(frame);
    return vehicle;
  }
  // The world point to aim at the person seated at the proxy.
  static Vector3P AimThrough(const Transport *vehicle, const Matrix4P &proxy, const Person *person) {
    Vector3P aim;
    person->AimingPositionDefault(aim);
    // Read from the inside out: the person's aim point goes from world to the person's own space,
    // from there through the proxy into the vehicle's model space, and then through the vehicle's
    // transform into the world.
    return vehicle->GetTransform().FastTransform(proxy.FastTransform(person->GetInvTransform().FastTransform(aim)));
  }
};

TEST_F(CrewProxiesTest, ALevelCountsItsCrewAndDrawnProxies) {
  RolesVehicle *vehicle = Proxied();
  // One driver, two cargo and two gunner seats plus the mast make 6.
  EXPECT_EQ(vehicle->CountLevelProxies(0), 6);
  EXPECT_EQ(vehicle->CountLevelProxies(3), 0) << "no such level";
}

TEST_F(CrewProxiesTest, ACrewMemberStandsAtItsProxy) {
  RolesVehicle *vehicle = Proxied();
  const Crew crew = Seat(vehicle);
  // The proxy's transform is in model space, so the vehicle's own is applied from the left.
  const Matrix4P t0 = vehicle->GetTransform() * types.back()->GetTurrets()[0]->GetProxyTransform(0).transform;
  EXPECT_EQ(vehicle->GetCrewProxyTransform(crew.gunner), t0);
  const Matrix4P seat = vehicle->GetTransform() * types.back()->GetLevelProxies(0).cargo[0].transform;
  EXPECT_EQ(vehicle->GetCrewProxyTransform(crew.cargo), seat);
  // Someone who is not in the crew has no proxy; the vehicle's own transform is the answer, and
  // its general inverse for the inverse call.
  Person *stranger = NewPerson();
  EXPECT_EQ(vehicle->GetCrewProxyTransform(stranger), vehicle->GetTransform());
  EXPECT_EQ(vehicle->GetCrewProxyInvTransform(stranger), vehicle->GetTransform().InverseGeneral());

  // A model without levels has no proxies to ask.
  Ref<LODShapeWithShadow> empty = new LODShapeWithShadow;
  RolesVehicle *bare = Vehicle("Proxied", empty.GetRef());
  Seat(bare);
  EXPECT_EQ(bare->GetCrewProxyTransform(bare->GetDriver()), bare->GetTransform());
}

TEST_F(CrewProxiesTest, TheAimPointIsTheExposedCrewMember) {
  RolesVehicle *vehicle = Proxied();
  const Crew crew = Seat(vehicle);
  const TransportType &type = *types.back();
  // Below one half the driver is exposed and is the aim point, even with others seated.
  vehicle->SetDriverHidden(0.4f);
  testsupport::ExpectNear(vehicle->GetCrewAimPoint(), AimThrough(vehicle, type.GetLevelProxies(0).driver.transform, crew.driver),
                          1e-4f);
  // With the driver inside, the choice moves on to the exposed gunner in T0.
  vehicle->SetDriverHidden(0.6f);
  T0(vehicle)->SetCrewHidden(0);
  testsupport::ExpectNear(vehicle->GetCrewAimPoint(),
                          AimThrough(vehicle, type.GetTurrets()[0]->GetProxyTransform(0).transform, crew.gunner), 1e-4f);
  // With both turret gunners inside as well, nobody is exposed and the vehicle's ordinary aiming
  // position is used. The passenger in cargo seat 0 does not count.
  T0(vehicle)->SetCrewHidden(1);
  T1(vehicle)->SetCrewHidden(1);
  Vector3P own;
  vehicle->AimingPositionDefault(own);
  testsupport::ExpectNear(vehicle->GetCrewAimPoint(), own, 1e-5f);
}

TEST_F(CrewProxiesTest, TheCameraInsideDrawsEveryLevelInPassThree) {
  RolesVehicle *vehicle = Proxied();
  // The pass seen from outside is read from the vehicle and not written as a number; the camera
  // inside then overrides it with 3.
  const int own = vehicle->PassNum(0);
  EXPECT_EQ(vehicle->GetPass(0), own);
  world.SwitchCameraTo(vehicle, World::CamInternal, false);
  EXPECT_EQ(vehicle->GetPass(0), 3);
  // Detaches the camera before TearDown lets the vehicle go.
  world.SwitchCameraTo(nullptr, World::CamInternal, false);
}

// ---- placement ----

Ref<Shape> PointLevel(const std::vector<Vector3P> &points) {
  Ref<Shape> level = new Shape;
  EXPECT_TRUE(level->Resize(int(points.size())));
  for (size_t i = 0; i < points.size(); ++i) {
    level->SetPos(int(i)) = points[i];
    level->SetNormal(int(i), Vector3P(0, 1, 0));
  }
  // The bounds are computed from the points, so this has to follow the loop.
  level->CalculateMinMax();
  return level;
}

// A model standing on three contact points 1 m below its origin.
Ref<LODShapeWithShadow> StandingModel() {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
  model->SetName(RString("standing"));
  model->AddShape(PointLevel({{0, 0, 0}}), 1.0f);
  model->AddShape(PointLevel({{-1, -1, -1}, {1, -1, -1}, {0, -1, 1}}), 1e13f);
  model->AddShape(PointLevel({{-1, -1, -1}, {1, -1, -1}, {0, -1, 1}}), 2e15f);
  // Runs once the three levels have been added, since the hints describe the finished set.
  model->CalculateLevelHints();
  // The bounds are set by hand and reach higher than the points do. From -1 to 2 in height the
  // middle is 0.5, which is the bounding centre below.
  model->_minMax[0] = Vector3P(-1, -1, -1);
  model->_minMax[1] = Vector3P(1, 2, 1);
  model->_boundingSphere = 2;
  model->_boundingCenter = Vector3P(0, 0.5f, 0);
  return model;
}

TEST_F(TransportRolesTest, PlacementTiltsADrivenTypeAndKeepsADriverlessOneUpright) {
  RolesVehicle *driven = Vehicle("Fixture", StandingModel().GetRef());
  RolesVehicle *driverless = Vehicle("Driverless", StandingModel().GetRef());
  struct Case {
    float slope;
    Vector3P up;
  };
  // On a plane rising by 0.5 along x the normal is (-0.5, 1, 0) scaled to length 1; on flat ground
  // it is straight up.
  for (const Case &c : {Case{0, {0, 1, 0}}, Case{0.5f, Vector3P(-0.5f, 1, 0).Normalized()}}) {
    // 4 x 4 squares over 16 x 16 cells of 4 m, rising by the slope along x.
    Landscape land(GEngine, nullptr, true);
    ASSERT_TRUE(land.SetDimensions(4, 4, 16, 16, 16.0f));
    for (int z = 0; z < 16; ++z)
      for (int x = 0; x < 16; ++x) land.SetHeight(x, z, 10 + c.slope * 4.0f * float(x));
    land.InitTerrainSynth();
    // Placement finds the ground through this global, which points at an object local to the loop
    // body. It is set back to null at the end of each round, before that object is destroyed.
    GLandscape = &land;
    // The terrain height at x = 20: 10 when flat, 10 + 0.5 * 20 = 20 on the slope.
    const float ground = 10 + c.slope * 20;
    Matrix4P transform = MIdentity;
    transform.SetPosition(Vector3P(20, 0, 20));
    driven->PlaceOnSurface(transform);
    testsupport::ExpectNear(transform.DirectionUp(), c.up, 1e-5f);
    if (c.slope == 0) {
      // Ground at 10 plus the 1 m from the contact points up to the origin.
      EXPECT_NEAR(transform.Position().Y(), 11.0f, 1e-4f);
    }

    Matrix4P upright;
    upright.SetRotationY(0.4f);
    upright.SetPosition(Vector3P(20, 0, 20));
    // Compared exactly afterwards: a driverless type must keep its heading of 0.4 untouched, on
    // the slope too.
    const Matrix3P kept = upright.Orientation();
    driverless->PlaceOnSurface(upright);
    EXPECT_EQ(upright.Orientation(), kept) << c.slope;
    // The height still follows the ground, 10.5 when flat and 20.5 on the slope, while x and z
    // stay at 20.
    testsupport::ExpectNear(upright.Position(), Vector3P(20, ground + 0.5f, 20), 1e-4f);
    GLandscape = nullptr;
  }
}

} // namespace transportrolestest
