// The user actions a crewed vehicle offers: who may get in (immediately or
// by the get-in points nearby), the flag of a dead crew member, the exits
// and seat changes inside, the engine, manual fire and hatches of the local
// player, and the turret functors behind them. The fixture type has a
// driver (compartments 1), T0 (primary gunner, compartments 1), T1 (primary
// observer, commanding, compartments 2) and three cargo seats
// (compartments 1), a get-in radius of 3 m, crews that hide in combat and
// manual fire; it stands at (100, 0, 200) facing +z.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportUserActions.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"

namespace transportuseractionstest {

std::string ActionsConfig() {
  return R"(
class CfgActions {
  class GetInDriver { priority = 6; }; class GetInPilot { priority = 6.5; }; class GetInTurret { priority = 5; };
  class GetInCargo { priority = 4; }; class GetOut { priority = 3; }; class Eject { priority = 0.5; };
  class TakeFlag { priority = 2; }; class ReturnFlag { priority = 2.5; };
  class MoveToDriver { priority = 1; }; class MoveToPilot { priority = 1.5; }; class MoveToTurret { priority = 1.2; };
  class MoveToCargo { priority = 1.1; };
};
class NewTurret { TURRET_KEYS; };
class Plain : NewTurret { primaryGunner = 0; primaryObserver = 0; commanding = 0; canHideGunner = 1; memoryPointsGetInGunnerDir = "none"; };
class CfgVehicles {
  class Person { scope = 0; AI_TYPE_KEYS; };
  class Vehicle { scope = 2; simulation = "tank"; VEHICLE_KEYS; };
  class Fixture : Vehicle {
    driverCompartments = 1; transportSoldier = 3; cargoCompartments[] = {1}; getInRadius = 3; hideProxyInCombat = 1;
    enableManualFire = 1; fuelCapacity = 50;
    memoryPointsGetInDriver = "pos driver"; memoryPointsGetInDriverDir = "none";
    memoryPointsGetInCargo = "pos cargo a"; memoryPointsGetInCargoDir = "none";
    class Turrets {
      class T0 : Plain { primaryGunner = 1; gunnerCompartments = 1; memoryPointsGetInGunner = "pos cargo b"; };
      class T1 : Plain { primaryObserver = 1; commanding = 1; gunnerCompartments = 2; memoryPointsGetInGunner = "dir a"; };
    };
  };
  class NoRadius : Fixture { getInRadius = 0; };
  class ForcedHide : Fixture { forceHideDriver = 1;
    class Turrets { class T0 : Plain { primaryGunner = 1; };
                    class T1 : Plain { primaryObserver = 1; commanding = 1; forceHideGunner = 1; }; }; };
  class SharedCargo : Fixture { cargoCompartments[] = {2}; };
};
)";
}

const Vector3P Here(100, 0, 200);

// An offered action as the tests compare it.
struct Offer {
  int type;
  const EntityAI *target;
  int argument;
  Vector3P position;
  float priority;
};

int ArgumentOf(const Action *action) {
  if (const auto *turret = dynamic_cast<const ActionTurret *>(action)) return turret->GetTurret();
  if (const auto *index = dynamic_cast<const ActionIndex *>(action)) return index->GetIndex();
  return -1;
}

class TransportUserActionsTest : public crewtest::CrewedTypeTest {
protected:
  void SetUp() override {
    UseWorld(world);
    world.SetMode(1);
    UseCrew(ActionsConfig());
    ReloadUIActionTypes();
    personType = typetest::LoadType<EntityAITypePlain>("Person");
    group = new AIGroup();
  }
  void TearDown() override {
    world.SetRealPlayer(nullptr);
    world.SetAirType(nullptr);
    world.SetPilotsType(nullptr);
    for (Transport *vehicle : vehicles) crewtest::EmptySeats(*vehicle);
    vehicles.clear();
    for (Person *person : crew) person->SetBrain(nullptr);
    crew.clear();
    brains.clear();
    poles.clear();
    group = nullptr;
    personType = nullptr;
    types.clear();
    crewtest::CrewedTypeTest::TearDown();
    ReloadUIActionTypes();
  }
  Transport *Vehicle(const char *name = "Fixture") {
    types.push_back(Make(name, crewtest::CrewModel(true)));
    vehicles.push_back(new Transport(types.back(), nullptr, true));
    vehicles.back()->SetPosition(Here);
    return vehicles.back();
  }
  // A person of side 1 with a brain in the group, riding in the vehicle
  // when one is given.
  Person *Unit(Transport *in = nullptr) {
    crew.push_back(new Person(nullptr, personType, CreateObjectId{}));
    Person *person = crew.back();
    auto *brain = new AIBrain();
    brains.push_back(brain);
    brain->SetPerson(person);
    brain->SetSide(1);
    person->SetSide(1);
    person->SetBrain(brain);
    group->AddUnit(brain);
    if (in) brain->SetInVehicle(in);
    return person;
  }
  Person *Cargo(Transport *vehicle, int seat) {
    Person *person = Unit(vehicle);
    vehicle->SetCargoMan(seat, person);
    person->GetBrain()->SetInCargo(true);
    return person;
  }
  Person *Gunner(Transport *vehicle, Turret *turret) {
    Person *person = Unit(vehicle);
    turret->SetGunner(person);
    return person;
  }
  Person *Driver(Transport *vehicle) {
    Person *person = Unit(vehicle);
    vehicle->SetDriver(person);
    return person;
  }
  // The person stands the distance out from the point, facing along the
  // point's direction turned by the angle (degrees, about the vertical).
  static void StandAt(Person *person, const WorldGetInPoint &point, float distance = 2.0f, float degrees = 0.0f) {
    const Vector3P d = point.direction;
    const float a = degrees * 3.14159265f / 180.0f;
    const Vector3P facing(d.X() * std::cos(a) - d.Z() * std::sin(a), 0, d.X() * std::sin(a) + d.Z() * std::cos(a));
    Matrix3P orientation;
    orientation.SetDirectionAndUp(facing, Vector3P(0, 1, 0));
    Matrix4P frame;
    frame.SetOrientation(orientation);
    frame.SetPosition(point.position - d * distance);
    person->SetTransform(frame);
  }
  static WorldGetInPoint DriverPoint(const Transport *v) {
    return v->NearestGetInPointDriver(nullptr, Here + Vector3P(10, 0, 0));
  }
  static WorldGetInPoint TurretPoint(const Transport *v, int i) {
    return v->NearestGetInPointTurret(v->GetTurrets()[i], nullptr, Here);
  }
  static WorldGetInPoint CargoPoint(const Transport *v) { return v->NearestGetInPointCargo(0, nullptr, Here); }
  static std::vector<Offer> Offers(Transport *vehicle, const Person *person, bool strict = true) {
    AutoArray<UIAction> actions;
    vehicle->GetActions(actions, person->GetBrain(), true, strict);
    std::vector<Offer> out;
    for (const UIAction &entry : actions)
      out.push_back({entry.action->GetType(), entry.action->GetTarget(), ArgumentOf(entry.action), entry.position,
                     entry.priority});
    return out;
  }
  static std::vector<int> TypesOf(const std::vector<Offer> &offers) {
    std::vector<int> out;
    for (const Offer &offer : offers) out.push_back(offer.type);
    return out;
  }
  static const Offer *Find(const std::vector<Offer> &offers, int type) {
    for (const Offer &offer : offers)
      if (offer.type == type) return &offer;
    return nullptr;
  }
  static Turret *T0(const Transport *v) { return v->GetTurrets()[0]; }
  static Turret *T1(const Transport *v) { return v->GetTurrets()[1]; }
  void Lead(Person *person) { group->SetLeader(person->GetBrain()); }

  entitytest::WorldDouble world;
  Ref<EntityAITypePlain> personType;
  std::vector<Ref<crewtest::OpenTransportType>> types;
  std::vector<Ref<Transport>> vehicles;
  std::vector<Ref<Person>> crew;
  std::vector<Ref<AIBrain>> brains;
  std::vector<Ref<EntityAI>> poles;
  Ref<AIGroup> group;

};

using TypeList = std::vector<int>;

// ---- who may get in ----

TEST_F(TransportUserActionsTest, ALockedVehicleOffersAUnitThatDoesNotLeadOnlyItsAssignedSeat) {
  Transport *vehicle = Vehicle();
  ASSERT_EQ(vehicle->GetLock(), LSDefault);
  Person *person = Unit();
  AIBrain *unit = person->GetBrain();
  Lead(Unit());
  EXPECT_TRUE(Offers(vehicle, person, false).empty()) << "no assignment: nothing";

  // Assigned to cargo seat 1: only that seat.
  unit->AssignAsCargo(vehicle, 1);
  vehicle->SetCargoAssigned(1, unit);
  EXPECT_EQ(TypesOf(Offers(vehicle, person, false)), TypeList{ATGetInCargo});
  EXPECT_EQ(Offers(vehicle, person, false)[0].argument, 1);
  // Assigned to T1: that turret only (walk index 1).
  vehicle->SetCargoAssigned(1, nullptr);
  T1(vehicle)->SetGunnerAssigned(unit);
  std::vector<Offer> turret = Offers(vehicle, person, false);
  ASSERT_EQ(TypesOf(turret), TypeList{ATGetInTurret});
  EXPECT_EQ(turret[0].argument, 1);
  // As the driver: the driver's seat, by the driver's point nearby.
  vehicle->SetDriverAssigned(unit);
  StandAt(person, DriverPoint(vehicle));
  std::vector<Offer> near = Offers(vehicle, person);
  ASSERT_EQ(TypesOf(near), TypeList{ATGetInDriver});
  EXPECT_NEAR(near[0].position.Distance(DriverPoint(vehicle).position), 0.0f, 1e-5f);
  StandAt(person, DriverPoint(vehicle), 3.1f);
  EXPECT_TRUE(Offers(vehicle, person).empty()) << "out of reach of the assigned seat";

  // The group's leader chooses freely: every seat.
  Lead(person);
  std::vector<Offer> all = Offers(vehicle, person, false);
  EXPECT_EQ(TypesOf(all), (TypeList{ATGetInDriver, ATGetInTurret, ATGetInTurret, ATGetInCargo}));
  EXPECT_EQ(all[1].argument, 0);
  EXPECT_EQ(all[2].argument, 1);
  for (const Offer &offer : all) {
    EXPECT_EQ(offer.target, vehicle);
    EXPECT_EQ(offer.position, Here) << "the immediate variant acts at the vehicle";
  }
  // So does anybody of a network game, or at an unlocked vehicle.
  group->SetLeader(nullptr);
  world.SetMode(0);
  EXPECT_EQ(Offers(vehicle, person, false).size(), 4u);
  world.SetMode(1);
  vehicle->SetLock(LSUnlocked);
  EXPECT_EQ(Offers(vehicle, person, false).size(), 4u);
}

TEST_F(TransportUserActionsTest, ALivingEnemyInsideKeepsEverybodyOut) {
  enum Seat { InDriver, InGunner, InCargo };
  for (Seat seat : {InDriver, InGunner, InCargo}) {
    for (bool dead : {false, true}) {
      SCOPED_TRACE(testing::Message() << seat << " dead " << dead);
      Transport *vehicle = Vehicle();
      vehicle->SetLock(LSUnlocked);
      Person *enemy = seat == InDriver ? Driver(vehicle) : seat == InGunner ? Gunner(vehicle, T0(vehicle))
                                                                             : Cargo(vehicle, 2);
      enemy->SetSide(0);
      enemy->SetDead(dead);
      Person *person = Unit();
      // A dead body takes no side: the seats are offered again.
      EXPECT_EQ(Offers(vehicle, person, false).empty(), !dead);
    }
  }
}

TEST_F(TransportUserActionsTest, TheProximityVariantTestsSpeedDirectionReachAndFacing) {
  Transport *vehicle = Vehicle();
  vehicle->SetLock(LSUnlocked);
  Person *person = Unit();
  StandAt(person, DriverPoint(vehicle));
  ASSERT_NE(Find(Offers(vehicle, person), ATGetInDriver), nullptr);

  struct Case {
    const char *what;
    float speed, distance, degrees;
    bool driver;
  } cases[] = {
      {"still, 2 m", 0.0f, 2.0f, 0.0f, true},       {"1.4 m/s", 1.4f, 2.0f, 0.0f, true},
      {"1.6 m/s", 1.6f, 2.0f, 0.0f, false},       {"3.1 m away", 0.0f, 3.1f, 0.0f, false},
      {"facing 44 degrees off", 0.0f, 2.0f, 44.0f, true}, {"facing 46 degrees off", 0.0f, 2.0f, 46.0f, false},
      {"facing -46 degrees off", 0.0f, 2.0f, -46.0f, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    vehicle->SetSpeed(Vector3P(0, 0, c.speed));
    StandAt(person, DriverPoint(vehicle), c.distance, c.degrees);
    const std::vector<Offer> offers = Offers(vehicle, person);
    EXPECT_EQ(Find(offers, ATGetInDriver) != nullptr, c.driver);
    if (c.speed > 1.5f) { EXPECT_TRUE(offers.empty()); }
  }
  // The vehicle behind the unit: nothing, however near.
  vehicle->SetSpeed(VZero);
  StandAt(person, DriverPoint(vehicle), 0.5f, 180.0f);
  EXPECT_TRUE(Offers(vehicle, person).empty());
  EXPECT_FALSE(Offers(vehicle, person, false).empty()) << "the immediate variant does not look";
}

TEST_F(TransportUserActionsTest, ProximityActionsStandAtTheirPointsAndTurretsLoseDistancePriority) {
  Transport *vehicle = Vehicle();
  vehicle->SetLock(LSUnlocked);
  Person *person = Unit();
  const WorldGetInPoint t1 = TurretPoint(vehicle, 1);
  StandAt(person, t1);
  std::vector<Offer> offers = Offers(vehicle, person);
  const Offer *turret = nullptr;
  for (const Offer &offer : offers)
    if (offer.type == ATGetInTurret && offer.argument == 1) turret = &offer;
  ASSERT_NE(turret, nullptr);
  EXPECT_NEAR(turret->priority, 5.0f - 0.3f * 4.0f / 9.0f, 1e-6f);
  EXPECT_NEAR(turret->position.Distance(t1.position), 0.0f, 1e-5f);
  // The cargo point lies 0.5 m from T1's: its seat is offered at its own.
  const Offer *cargo = Find(offers, ATGetInCargo);
  ASSERT_NE(cargo, nullptr);
  EXPECT_NEAR(cargo->position.Distance(CargoPoint(vehicle).position), 0.0f, 1e-5f);
  EXPECT_NEAR(cargo->priority, 4.0f, 1e-6f);
  // The immediate variant keeps the type's priority.
  for (const Offer &offer : Offers(vehicle, person, false))
    if (offer.type == ATGetInTurret) { EXPECT_NEAR(offer.priority, 5.0f, 1e-6f); }
}

TEST_F(TransportUserActionsTest, TheCargoSeatOfEachVariant) {
  Transport *vehicle = Vehicle();
  vehicle->SetLock(LSUnlocked);
  Person *person = Unit();
  StandAt(person, CargoPoint(vehicle));
  Cargo(vehicle, 0);
  vehicle->SetCargoLocked(1, true);
  // Immediate: FindCargoPosition's seat; proximity: the first seat that
  // FindCargoPosition gives for itself.
  EXPECT_EQ(Find(Offers(vehicle, person, false), ATGetInCargo)->argument, 2);
  EXPECT_EQ(Find(Offers(vehicle, person), ATGetInCargo)->argument, 2);
  vehicle->SetCargoLocked(1, false);
  vehicle->GetCargoMan(0)->SetDead(true);
  // Seat 0 holds a body: the immediate search takes the free seat 1 first,
  // the proximity one seat 0, which FindCargoPosition grants when asked.
  EXPECT_EQ(Find(Offers(vehicle, person, false), ATGetInCargo)->argument, 1);
  EXPECT_EQ(Find(Offers(vehicle, person), ATGetInCargo)->argument, 0);
  EXPECT_EQ(vehicle->FindCargoPosition(person, -1), 1);
}

TEST_F(TransportUserActionsTest, AnAirVehicleSeatsAPilot) {
  Transport *vehicle = Vehicle();
  vehicle->SetLock(LSUnlocked);
  Person *person = Unit();
  world.SetAirType(types.back());
  const TypeList offered = TypesOf(Offers(vehicle, person, false));
  EXPECT_EQ(offered.front(), ATGetInPilot);
  EXPECT_EQ(std::count(offered.begin(), offered.end(), int(ATGetInDriver)), 0);
}

TEST_F(TransportUserActionsTest, AGetInRadiusOfZeroOffersNoProximityAction) {
  Transport *vehicle = Vehicle("NoRadius");
  vehicle->SetLock(LSUnlocked);
  Person *person = Unit();
  // At the point itself, where only a zero distance would be in reach.
  StandAt(person, TurretPoint(vehicle, 1), 0.0f);
  EXPECT_TRUE(Offers(vehicle, person).empty());
  EXPECT_EQ(Offers(vehicle, person, false).size(), 4u);
  // The functor alone never divides by the radius either.
  AutoArray<UIAction> actions;
  GetGetInTurretActionsLeader turrets(actions, person->GetBrain(), true, false, 0.0f);
  vehicle->ForEachTurret(turrets);
  EXPECT_EQ(actions.Size(), 0);
}

// ---- a unit on foot: lock and flag ----

TEST_F(TransportUserActionsTest, TheLocalPlayerGetsNothingFromALockedVehicle) {
  Transport *vehicle = Vehicle();
  vehicle->SetLock(LSLocked);
  Person *person = Unit();
  Lead(person);
  EXPECT_FALSE(Offers(vehicle, person, false).empty());
  world.SetRealPlayer(person);
  EXPECT_TRUE(Offers(vehicle, person, false).empty());
}

// A flag pole of a side and a person that may carry its flag.
class FlagPole : public EntityAI {
public:
  using EntityAI::EntityAI;
  int GetFlagSide() const override { return side; }
  int side = 0;
};
class FlagPerson : public Person {
public:
  using Person::Person;
  EntityAI *GetFlagCarrier() const override { return carrier; }
  EntityAI *carrier = nullptr;
};

TEST_F(TransportUserActionsTest, AFlagOnADeadCrewMemberIsTakenByAnEnemyAndReturnedByAFriend) {
  Ref<FlagPole> pole = new FlagPole(nullptr, personType, CreateObjectId{});
  poles.push_back(pole.GetRef());
  // A dead person carrying the pole's flag.
  const auto flagged = [&]() {
    Ref<FlagPerson> person = new FlagPerson(nullptr, personType, CreateObjectId{});
    crew.push_back(person.GetRef());
    person->carrier = pole;
    person->SetDead(true);
    return person.GetRef();
  };
  enum Where { AtDriver, AtGunner, AtCargo };
  for (Where where : {AtDriver, AtGunner, AtCargo}) {
    SCOPED_TRACE(where);
    Transport *vehicle = Vehicle();
    vehicle->SetLock(LSUnlocked);
    FlagPerson *carrier = flagged();
    // A dead crew member without a flag sits before it in each search.
    Person *plain = Unit(vehicle);
    plain->SetDead(true);
    if (where == AtDriver) vehicle->SetDriver(carrier);
    if (where == AtGunner) T0(vehicle)->SetGunner(plain), T1(vehicle)->SetGunner(carrier);
    if (where == AtCargo) vehicle->SetCargoMan(0, plain), vehicle->SetCargoMan(2, carrier);
    Person *enemy = Unit();
    const std::vector<Offer> taken = Offers(vehicle, enemy, false);
    const Offer *take = Find(taken, ATTakeFlag);
    ASSERT_NE(take, nullptr);
    EXPECT_EQ(take->target, carrier);
    EXPECT_EQ(Find(Offers(vehicle, enemy, false), ATReturnFlag), nullptr);
    // A friend of side 0 returns it; an enemy already carrying one neither.
    Person *friendly = Unit();
    friendly->GetBrain()->SetSide(0);
    const std::vector<Offer> returned = Offers(vehicle, friendly, false);
    const Offer *back = Find(returned, ATReturnFlag);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->target, carrier);
    FlagPerson *holder = flagged();
    holder->SetDead(false);
    auto *brain = new AIBrain();
    brains.push_back(brain);
    brain->SetPerson(holder);
    brain->SetSide(1);
    holder->SetBrain(brain);
    group->AddUnit(brain);
    const std::vector<Offer> offers = Offers(vehicle, holder, false);
    EXPECT_EQ(Find(offers, ATTakeFlag), nullptr);
    EXPECT_EQ(Find(offers, ATReturnFlag), nullptr);
  }
}

// ---- a unit inside: exits and seat changes ----

TEST_F(TransportUserActionsTest, GetOutWhileTheVehicleMayBeLeftElseEject) {
  struct Case {
    const char *what;
    bool driver;
    int driverState;
    float speed;
    bool engine, getOut, eject;
  } cases[] = {
      {"no driver, moving", false, 0, 3.0f, false, true, false},
      {"AI driver stopped, moving", true, BrainStopped, 3.0f, false, true, false},
      {"AI driver at 0.4 m/s", true, 0, 0.4f, false, true, false},
      {"AI driver at 0.6 m/s", true, 0, 0.6f, false, false, true},
      {"AI driver stopping, still", true, BrainStopping, 0.0f, false, false, true},
      {"engine running", false, 0, 0.0f, true, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Transport *vehicle = Vehicle();
    if (c.driver) Driver(vehicle)->GetBrain()->SetState(c.driverState);
    vehicle->SetSpeed(Vector3P(0, 0, c.speed));
    vehicle->SetEngineOff(!c.engine);
    const std::vector<Offer> offers = Offers(vehicle, Cargo(vehicle, 0));
    EXPECT_EQ(Find(offers, ATGetOut) != nullptr, c.getOut);
    EXPECT_EQ(Find(offers, ATEject) != nullptr, c.eject);
  }
}

TEST_F(TransportUserActionsTest, SeatChangesFollowTheCompartments) {
  Transport *vehicle = Vehicle();
  Person *rider = Cargo(vehicle, 0);
  std::vector<Offer> offers = Offers(vehicle, rider);
  EXPECT_EQ(TypesOf(offers), (TypeList{ATGetOut, ATMoveToDriver, ATMoveToTurret}));
  EXPECT_EQ(Find(offers, ATMoveToTurret)->argument, 0) << "T0 shares compartment 1, T1 does not";

  // A gunner of T1 (compartments 2), turned in: nothing shares its bit.
  Transport *other = Vehicle();
  Person *gunner = Gunner(other, T1(other));
  T1(other)->SetCrewHidden(1.0f);
  EXPECT_EQ(TypesOf(Offers(other, gunner)), TypeList{ATGetOut});
  // Turned out on a type that hides its crew, no seat change at all.
  T1(other)->SetCrewHidden(0.0f);
  EXPECT_EQ(TypesOf(Offers(other, gunner)), TypeList{ATGetOut});

  // Cargo seats of compartment 2: the first empty one, else the first
  // whose occupant is no player (a body too).
  Transport *shared = Vehicle("SharedCargo");
  Person *sharer = Gunner(shared, T1(shared));
  T1(shared)->SetCrewHidden(1.0f);
  EXPECT_EQ(Find(Offers(shared, sharer), ATMoveToCargo)->argument, 0);
  Person *player = Cargo(shared, 0);
  player->GetBrain()->SetPlayerRoleIndex(0);
  player->SetLocal(false);
  Cargo(shared, 1)->SetDead(true);
  Cargo(shared, 2);
  EXPECT_EQ(Find(Offers(shared, sharer), ATMoveToCargo)->argument, 1);
}

TEST_F(TransportUserActionsTest, ARiderOfAnotherVehicleIsOfferedNothing) {
  Transport *vehicle = Vehicle();
  vehicle->SetLock(LSUnlocked);
  Transport *other = Vehicle();
  Person *rider = Cargo(other, 0);
  world.SetRealPlayer(rider);
  EXPECT_TRUE(Offers(vehicle, rider, false).empty());
  EXPECT_FALSE(Offers(other, rider, false).empty());
}

TEST_F(TransportUserActionsTest, ATypeOfThePilotsMovesToThePilotsSeat) {
  Transport *vehicle = Vehicle();
  Person *rider = Cargo(vehicle, 0);
  world.SetPilotsType(types.back());
  const TypeList offered = TypesOf(Offers(vehicle, rider));
  EXPECT_EQ(std::count(offered.begin(), offered.end(), int(ATMoveToPilot)), 1);
  EXPECT_EQ(std::count(offered.begin(), offered.end(), int(ATMoveToDriver)), 0);
}

TEST_F(TransportUserActionsTest, TheLocalPlayerInsideALockedVehicleNeitherLeavesNorMoves) {
  Transport *vehicle = Vehicle();
  vehicle->SetLock(LSLocked);
  Person *rider = Cargo(vehicle, 0);
  EXPECT_FALSE(Offers(vehicle, rider).empty());
  world.SetRealPlayer(rider);
  EXPECT_TRUE(Offers(vehicle, rider).empty());
}

// ---- the local player inside ----

TEST_F(TransportUserActionsTest, TheDriverStartsAndStopsAnEngineWithFuel) {
  struct Case {
    float fuel;
    bool running;
    int expected;
  } cases[] = {{20, true, ATEngineOff}, {20, false, ATEngineOn}, {0, true, ATNone}, {0, false, ATNone}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.fuel << " " << c.running);
    Transport *vehicle = Vehicle();
    Person *driver = Driver(vehicle);
    world.SetRealPlayer(driver);
    vehicle->SetFuel(c.fuel);
    vehicle->SetEngineOff(!c.running);
    const std::vector<Offer> offers = Offers(vehicle, driver);
    EXPECT_EQ(Find(offers, ATEngineOn) != nullptr, c.expected == ATEngineOn);
    EXPECT_EQ(Find(offers, ATEngineOff) != nullptr, c.expected == ATEngineOff);
    // Nobody else starts it.
    Person *rider = Cargo(vehicle, 0);
    world.SetRealPlayer(rider);
    EXPECT_EQ(Find(Offers(vehicle, rider), ATEngineOn), nullptr);
    EXPECT_EQ(Find(Offers(vehicle, rider), ATEngineOff), nullptr);
  }
}

TEST_F(TransportUserActionsTest, TheCommanderInTheCommandersSeatTakesManualFire) {
  Transport *vehicle = Vehicle();
  Person *commander = Gunner(vehicle, T1(vehicle));
  world.SetRealPlayer(commander);
  ASSERT_EQ(vehicle->GetCommanderBrain(), commander->GetBrain());
  EXPECT_NE(Find(Offers(vehicle, commander), ATManualFire), nullptr);
  EXPECT_EQ(Find(Offers(vehicle, commander), ATManualFireCancel), nullptr);
  vehicle->SetManualFire(true);
  EXPECT_NE(Find(Offers(vehicle, commander), ATManualFireCancel), nullptr);
  EXPECT_EQ(Find(Offers(vehicle, commander), ATManualFire), nullptr);
  // An AI gunner leaves it to the commander; a player gunner does not.
  Person *gunner = Gunner(vehicle, T0(vehicle));
  EXPECT_NE(Find(Offers(vehicle, commander), ATManualFireCancel), nullptr);
  gunner->GetBrain()->SetPlayerRoleIndex(0);
  gunner->SetLocal(false);
  EXPECT_EQ(Find(Offers(vehicle, commander), ATManualFireCancel), nullptr);
  // Not the commander's seat: a cargo commander gets nothing.
  Transport *other = Vehicle();
  Person *rider = Cargo(other, 0);
  world.SetRealPlayer(rider);
  ASSERT_EQ(other->GetCommanderBrain(), rider->GetBrain());
  EXPECT_EQ(Find(Offers(other, rider), ATManualFire), nullptr);
}

TEST_F(TransportUserActionsTest, HatchesOfTheDriverAndTheGunners) {
  const auto hatch = [](const std::vector<Offer> &offers) {
    if (Find(offers, ATTurnOut)) return int(ATTurnOut);
    if (Find(offers, ATTurnIn)) return int(ATTurnIn);
    return int(ATNone);
  };
  Transport *vehicle = Vehicle();
  Person *driver = Driver(vehicle);
  Person *commander = Gunner(vehicle, T1(vehicle));
  world.SetRealPlayer(driver);
  ASSERT_EQ(vehicle->GetCommanderPerson(), commander);
  T1(vehicle)->SetCrewHidden(0.0f);
  vehicle->SetDriverHidden(1.0f);
  EXPECT_EQ(hatch(Offers(vehicle, driver)), ATTurnOut);
  vehicle->SetDriverHidden(0.0f);
  EXPECT_EQ(hatch(Offers(vehicle, driver)), ATTurnIn);
  // The commander turned in keeps the driver's hatch as it is.
  T1(vehicle)->SetCrewHidden(1.0f);
  EXPECT_EQ(hatch(Offers(vehicle, driver)), ATNone);
  // The commander's own hatch.
  world.SetRealPlayer(commander);
  EXPECT_EQ(hatch(Offers(vehicle, commander)), ATTurnOut);
  T1(vehicle)->SetCrewHidden(0.0f);
  EXPECT_EQ(hatch(Offers(vehicle, commander)), ATTurnIn);

  // The observer's seat empty (a cargo member commands): the first empty
  // turret, T0, turned in keeps the driver's hatch.
  Transport *empty = Vehicle();
  Person *alone = Driver(empty);
  empty->SetEffCommander(Cargo(empty, 0));
  world.SetRealPlayer(alone);
  empty->SetDriverHidden(0.0f);
  T0(empty)->SetCrewHidden(1.0f);
  EXPECT_EQ(hatch(Offers(empty, alone)), ATNone);
  T0(empty)->SetCrewHidden(0.0f);
  EXPECT_EQ(hatch(Offers(empty, alone)), ATTurnIn);

  // Forced hiding: no hatch for the driver or the forced gunner.
  Transport *forced = Vehicle("ForcedHide");
  Person *forcedDriver = Driver(forced);
  Person *forcedGunner = Gunner(forced, T1(forced));
  world.SetRealPlayer(forcedDriver);
  EXPECT_EQ(hatch(Offers(forced, forcedDriver)), ATNone);
  world.SetRealPlayer(forcedGunner);
  EXPECT_EQ(hatch(Offers(forced, forcedGunner)), ATNone);
}

// ---- the functors ----

TEST_F(TransportUserActionsTest, TheMoveToTurretFunctorSkipsTheUnitsOwnTurretAndPlayers) {
  Transport *vehicle = Vehicle();
  Person *mover = Gunner(vehicle, T0(vehicle));
  AutoArray<UIAction> actions;
  GetMoveToTurretActions moves(actions, mover->GetBrain(), 3);
  EXPECT_FALSE(vehicle->ForEachTurret(moves));
  ASSERT_EQ(actions.Size(), 1) << "T1 only";
  EXPECT_EQ(ArgumentOf(actions[0].action), 1);
  Person *player = Gunner(vehicle, T1(vehicle));
  world.SetRealPlayer(player);
  actions.Clear();
  vehicle->ForEachTurret(moves);
  EXPECT_EQ(actions.Size(), 0);
}

TEST_F(TransportUserActionsTest, TheAssignedGetInFunctorOffersTheAssignedTurretAndStopsThere) {
  Transport *vehicle = Vehicle();
  Person *person = Unit();
  AIBrain *unit = person->GetBrain();
  AutoArray<UIAction> actions;
  GetGetInTurretActions assigned(actions, unit, Vector3P(1, 2, 3));
  EXPECT_FALSE(vehicle->ForEachTurret(assigned)) << "assigned nowhere";
  EXPECT_EQ(actions.Size(), 0);
  // Assigned to both turrets: the walk stops at the first.
  T0(vehicle)->SetGunnerAssigned(unit);
  T1(vehicle)->SetGunnerAssigned(unit);
  EXPECT_TRUE(vehicle->ForEachTurret(assigned));
  ASSERT_EQ(actions.Size(), 1);
  EXPECT_EQ(ArgumentOf(actions[0].action), 0);
  EXPECT_EQ(actions[0].position, Vector3P(1, 2, 3));
  // A turret it may not take stops the walk all the same.
  actions.Clear();
  T0(vehicle)->SetLocked(true);
  EXPECT_TRUE(vehicle->ForEachTurret(assigned));
  EXPECT_EQ(actions.Size(), 0);
}

} // namespace transportuseractionstest
