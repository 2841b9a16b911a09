// The crew walks of a crewed vehicle and the functors built on them: the
// order of the positions and of the crew, the frames of the extended walk,
// the position queries, the fire permission of a position, the functor
// family's decisions, the ejection of crew members, the effective commander
// and the assign functors. The fixture type has turrets T0 (with T00) and
// T1.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/turretFunctors.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Vehicles/countingAllocator.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace crewfunctortest {

// A vehicle class: its own keys and those of T0, T00 and T1 (every turret
// neither primary nor commanding unless its keys say so).
std::string VehicleClass(const char *name, const char *own, const char *t0, const char *t00, const char *t1) {
  // The arguments are pasted in as class text, so each key needs its own semicolon. T00 lies
  // inside T0, which makes the depth-first order T0, T00, T1.
  return std::string("class ") + name + " : Vehicle { " + own + " class Turrets { class T0 : Plain { " + t0 +
         " class Turrets { class T00 : Plain { " + t00 + " }; }; }; class T1 : Plain { " + t1 + " }; }; };\n";
}

// Plain sets both rank keys to 0, so each variant names only what differs from that. Bare inherits
// from Vehicle directly and so has no turrets. Names such as TURRET_KEYS lie inside a raw string,
// where the preprocessor does not expand them; they reach UseCrew as written. The costs 10 and 25
// are the ones summed in the gunner cost test.
std::string CrewConfig() {
  return std::string(R"(
class NewTurret { TURRET_KEYS; };
class Plain : NewTurret { primaryGunner = 0; commanding = 0; inGunnerMayFire = 0; };
class CfgVehicles {
  class Person { scope = 0; AI_TYPE_KEYS; };
  class Cheap : Person { cost = 10; };
  class Dear : Person { cost = 25; };
  class Vehicle { scope = 2; simulation = "tank"; VEHICLE_KEYS; };
  class Bare : Vehicle {};
)") + VehicleClass("Fixture", "", "", "", "") +
         VehicleClass("TwoPrimaries", "", "", "primaryGunner = 1;", "primaryGunner = 1;") +
         VehicleClass("Hiding", "hideProxyInCombat = 1;", "", "", "") +
         VehicleClass("EjectingT0", "", "ejectDeadGunner = 1;", "", "") +
         VehicleClass("ShadowT0", "", "castGunnerShadow = 1;", "", "") +
         VehicleClass("Ranks00", "", "", "", "") + VehicleClass("RanksNegative", "", "commanding = -1;", "", "commanding = -2;") +
         VehicleClass("RanksTie", "", "commanding = 0.5;", "", "commanding = 0.5;") +
         VehicleClass("RankHalf", "", "commanding = 0.5;", "", "") +
         VehicleClass("Rank04", "", "", "", "commanding = 0.4;") +
         R"(
  class Deep : Vehicle { class Turrets { class T0 : Plain { class Turrets { class T00 : Plain {
    class Turrets { class T000 : Plain {}; }; }; }; }; class T1 : Plain {}; }; };
};
)";
}

// Records each step of a walk: the turret, its type, the gunner and the
// weapons; stops at the step given.
class StepRecorder : public ITurretFunc {
public:
  bool operator()(EntityAI *, const TurretContext &context) override {
    steps.push_back(context);
    // The step is stored before the test, so the stopping step is recorded too: with `stopAt` 1
    // the second step returns true and two steps are kept. A negative value lets the walk run to
    // its end.
    return stopAt >= 0 && int(steps.size()) > stopAt;
  }
  std::vector<TurretContext> steps;
  int stopAt = -1;
};

class FrameRecorder : public ITurretFuncEx {
public:
  bool operator()(EntityAI *, const TurretContextEx &context) override {
    // Keeps the frame each turret is mounted in, which is the parent's and not yet turned by the
    // turret itself.
    frames.push_back(context._parentTrans);
    return false;
  }
  std::vector<Matrix3P> frames;
};

// Runs a functor and notes the turret of the step that stopped the walk
// and how many steps ran.
class StopWatch : public ITurretFunc {
public:
  // Holds the inner functor by reference, so that functor must outlive the watch.
  explicit StopWatch(ITurretFunc &inner) : _inner(inner) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override {
    ++steps;
    if (!_inner(entity, context)) return false;
    // This is null when the driver's step stopped the walk, and also when nothing did, so check
    // the walk's result as well. Neither field is reset between walks.
    stopped = context._turret;
    return true;
  }
  Turret *stopped = nullptr;
  int steps = 0;

private:
  ITurretFunc &_inner;
};

class CrewRecorder : public ICrewFunc {
public:
  bool operator()(Person *person) override {
    crew.push_back(person);
    return false;
  }
  std::vector<Person *> crew;
};

// Counts the steps without touching the heap.
class StepCounter : public ITurretFunc, public ITurretFuncEx, public ICrewFunc {
public:
  // The comparison is false for the small counts used here, so one expression both counts the step
  // and lets the walk go on, with no storage that could disturb an allocation count.
  bool operator()(EntityAI *, const TurretContext &) override { return ++steps < 0; }
  bool operator()(EntityAI *, const TurretContextEx &) override { return ++steps < 0; }
  bool operator()(Person *) override { return ++steps < 0; }
  int steps = 0;
};

// A flag pole showing its texture.
class FlagPole : public EntityAI {
public:
  using EntityAI::EntityAI;
  Texture *GetFlagTexture() const override { return texture; }
  Texture *texture = nullptr;
};

// A person that may carry a flag.
class FlagPerson : public Person {
public:
  using Person::Person;
  EntityAI *GetFlagCarrier() const override { return carrier; }
  // A plain pointer that keeps nothing alive. The test must clear it before the pole goes, because
  // the person lives on until TearDown.
  EntityAI *carrier = nullptr;
};

// A brain that empties the seat of its person while it leaves, as the seat
// get-outs will; the events say when it left and when it went.
std::vector<std::string> brainEvents;
// The events go to a list shared by the whole program, since the brain itself is gone when
// "deleted" is written. A test that reads the list has to clear it first.
class SeatClearingBrain : public AIBrain {
public:
  ~SeatClearingBrain() override { brainEvents.push_back("deleted"); }
  bool LeaveVehicle(bool eject, bool parachute, const Vector3P &offset) override {
    // The seat gives up its person before the base call, while this method is still running. If
    // nobody else holds the person, the person and this brain would be destroyed in the middle of
    // it.
    if (seat) seat->SetGunner(nullptr);
    const bool left = AIBrain::LeaveVehicle(eject, parachute, offset);
    brainEvents.push_back("left");
    return left;
  }
  Turret *seat = nullptr;
};

class CrewFunctorsTest : public crewtest::CrewedTypeTest {
protected:
  void SetUp() override {
    // The tests move the clock; it goes back when they end.
    UseWorld(world, Glob().time);
    // The classes must be in place before the loop below loads types from them by name.
    UseCrew(CrewConfig());
    // The order here fixes the index that Crew takes: 0 is Cheap and 1 is Dear.
    for (const char *name : {"Cheap", "Dear"}) {
      Ref<EntityAITypePlain> type = typetest::LoadType<EntityAITypePlain>(name);
      crewTypes.push_back(type);
    }
    group = new AIGroup();
  }
  // Links are cut before the objects are dropped. Seats hold references to persons, and persons to
  // their brains, so the seats are emptied first and the brains are detached before the crew and
  // the brains are released. The types go last, after the vehicles and persons made from them.
  void TearDown() override {
    world.SetRealPlayer(nullptr);
    for (Transport *vehicle : vehicles) {
      crewtest::EmptySeats(*vehicle);
    }
    vehicles.clear();
    for (Person *person : crew) person->SetBrain(nullptr);
    crew.clear();
    brains.clear();
    group = nullptr;
    crewTypes.clear();
    types.clear();
    crewtest::CrewedTypeTest::TearDown();
  }
  // The fixture's lists hold a reference to the type and to the vehicle, so the raw pointer is
  // good until TearDown.
  Transport *Vehicle(const char *name) {
    types.push_back(Make(name));
    vehicles.push_back(new Transport(types.back(), nullptr, true));
    return vehicles.back();
  }
  // A person of the crew type (0 cheap, 1 dear) with a brain in the group
  // unless asked otherwise.
  Person *Crew(int type = 0, bool brain = true, bool grouped = true) {
    // Each person made here is a FlagPerson, which is what lets a test cast a gunner back to that
    // class to give it a flag.
    crew.push_back(new FlagPerson(nullptr, crewTypes[size_t(type)], CreateObjectId{}));
    if (brain) Brain(crew.back(), grouped, new AIBrain());
    return crew.back();
  }
  // Links person and brain in both directions and keeps a reference in `brains`. A test about the
  // lifetime of a brain must do the linking by hand, or this list would keep the brain alive.
  AIBrain *Brain(Person *person, bool grouped, AIBrain *brain) {
    brains.push_back(brain);
    brain->SetPerson(person);
    person->SetBrain(brain);
    if (grouped) group->AddUnit(brain);
    return brain;
  }
  // The turret helpers index without a check, so they suit only types that have these turrets, and
  // not Bare. For Deep, the third level is reached from T00.
  static Turret *T0(const Transport *v) { return v->GetTurrets()[0]; }
  static Turret *T00(const Transport *v) { return v->GetTurrets()[0]->GetTurrets()[0]; }
  static Turret *T1(const Transport *v) { return v->GetTurrets()[1]; }
  static const TurretType *T0Type(const Transport *v) { return v->Type()->GetTurrets()[0]; }
  static const TurretType *T00Type(const Transport *v) { return v->Type()->GetTurrets()[0]->GetTurrets()[0]; }
  static const TurretType *T1Type(const Transport *v) { return v->Type()->GetTurrets()[1]; }
  // A gunner proxy at level 0 on the turret type.
  void Proxy(const TurretType *type) {
    GunnerProxyTransform proxy;
    proxy.proxy = Crew(0, false);
    // The proxy is stored on the type, not on one turret, so it counts for every vehicle that
    // shares the type. The cast is needed because a vehicle gives out its type as const.
    const_cast<TurretType *>(type)->SetProxyTransform(0, proxy);
  }
  static int Records(const AIBrain *brain, AIBrain::GetOutRecord::Kind kind) {
    // Each comparison adds 1 or 0, so `n` is the number of records of that kind.
    int n = 0;
    for (const AIBrain::GetOutRecord &record : brain->GetOutRecords()) n += record.kind == kind;
    return n;
  }

  entitytest::WorldDouble world;
  std::vector<Ref<EntityAITypePlain>> crewTypes;
  std::vector<Ref<crewtest::OpenTransportType>> types;
  std::vector<Ref<Transport>> vehicles;
  std::vector<Ref<FlagPerson>> crew;
  std::vector<Ref<AIBrain>> brains;
  Ref<AIGroup> group;
};

// ---- walks ----

TEST_F(CrewFunctorsTest, TheWalkGoesDriverT0T00T1WithEachPositionsTypeAndWeapons) {
  Transport *vehicle = Vehicle("Fixture");
  StepRecorder walk;
  // False means that no step stopped the walk. The vehicle is empty, yet all four positions are
  // visited: a position counts whether or not somebody sits there.
  EXPECT_FALSE(vehicle->ForEachTurret(walk));
  ASSERT_EQ(walk.steps.size(), 4u);
  // The first entry is the driver's position, which has neither turret nor turret type and uses
  // the vehicle's own weapons.
  const Turret *turrets[] = {nullptr, T0(vehicle), T00(vehicle), T1(vehicle)};
  const TurretType *typesOf[] = {nullptr, T0Type(vehicle), T00Type(vehicle), T1Type(vehicle)};
  const WeaponsState *weapons[] = {&vehicle->GetWeaponsState(), &T0(vehicle)->GetWeaponsState(),
                                   &T00(vehicle)->GetWeaponsState(), &T1(vehicle)->GetWeaponsState()};
  for (size_t i = 0; i < walk.steps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(walk.steps[i]._turret, turrets[i]);
    EXPECT_EQ(walk.steps[i]._turretType, typesOf[i]);
    EXPECT_EQ(walk.steps[i]._weapons, weapons[i]);
    EXPECT_EQ(walk.steps[i]._gunner, nullptr);
  }
  StepRecorder stopped;
  // The walk must end with T0's step, so T00, which lies inside T0, is not entered and T1 is not
  // reached.
  stopped.stopAt = 1;
  EXPECT_TRUE(vehicle->ForEachTurret(stopped));
  ASSERT_EQ(stopped.steps.size(), 2u);
  EXPECT_EQ(stopped.steps[1]._turret, T0(vehicle));

  // No turrets and no driver: the driver's step alone.
  StepRecorder bare;
  EXPECT_FALSE(Vehicle("Bare")->ForEachTurret(bare));
  EXPECT_EQ(bare.steps.size(), 1u);
}

TEST_F(CrewFunctorsTest, TheCrewWalkGoesDriverGunnersThenCargo) {
  Transport *vehicle = Vehicle("Fixture");
  // Three cargo places give the indices 0 to 2. Only the last is filled, and T0 and T1 stay empty,
  // so the walk must pass over empty seats, unlike the turret walk.
  vehicle->SetMaxCargo(3);
  vehicle->SetDriver(Crew());
  T00(vehicle)->SetGunner(Crew());
  vehicle->SetCargoMan(2, Crew());
  CrewRecorder walk;
  EXPECT_FALSE(vehicle->ForEachCrew(walk));
  EXPECT_EQ(walk.crew, (std::vector<Person *>{vehicle->GetDriver(), T00(vehicle)->GetGunner(), vehicle->GetCargoMan(2)}));
}

TEST_F(CrewFunctorsTest, TheExtendedWalkTurnsTheFrameOfNestedTurrets) {
  Transport *vehicle = Vehicle("Fixture");
  Matrix3P orientation;
  orientation.SetRotationX(0.3f);
  vehicle->SetOrientation(orientation);
  const Matrix3P v = vehicle->GetTransform().Orientation();
  // Turning T0 must show only in the frame of T00, which is mounted on it. T0's own step still
  // gets the vehicle's frame.
  T0(vehicle)->_yRot = 0.5f;
  FrameRecorder walk;
  EXPECT_FALSE(vehicle->ForEachTurretEx(walk));
  ASSERT_EQ(walk.frames.size(), 4u);
  Matrix3P turn;
  turn.SetRotationY(0.5f);
  // In walk order: the driver, T0, T00 and T1. The vehicle's orientation is applied on the left of
  // T0's turn; the tilt around X makes the order matter, since the two rotations do not commute.
  const Matrix3P expected[] = {v, v, v * turn, v};
  // Two rotations that move all three axes alike are equal, so comparing the turned axes compares
  // the whole matrices.
  for (size_t i = 0; i < walk.frames.size(); ++i)
    for (const Vector3P &axis : {Vector3P(1, 0, 0), Vector3P(0, 1, 0), Vector3P(0, 0, 1)})
      testsupport::ExpectNear(walk.frames[i] * axis, expected[i] * axis);
}

TEST_F(CrewFunctorsTest, WalksOverADeepTreeTakeNothingFromTheHeap) {
  Transport *vehicle = Vehicle("Deep");
  vehicle->SetDriver(Crew());
  T00(vehicle)->GetTurrets()[0]->SetGunner(Crew());
  StepCounter counter;
  // Created after the vehicle and its crew, so that only the three walks below are counted.
  crewtest::CountingAllocator allocations;
  EXPECT_FALSE(vehicle->ForEachTurret(static_cast<ITurretFunc &>(counter)));
  EXPECT_FALSE(vehicle->ForEachTurretEx(static_cast<ITurretFuncEx &>(counter)));
  EXPECT_FALSE(vehicle->ForEachCrew(static_cast<ICrewFunc &>(counter)));
  EXPECT_EQ(allocations.count.load(), 0);
  // Five positions twice, then the two crew members.
  EXPECT_EQ(counter.steps, 12);
}

// ---- queries ----

TEST_F(CrewFunctorsTest, QueriesFindThePrimaryGunnerPositionsAndAssignedTurrets) {
  Transport *two = Vehicle("TwoPrimaries");
  TurretContext context;
  // T00 and T1 are both primary here. T00 wins because the search goes down into T0 before it
  // moves on to T1.
  ASSERT_TRUE(two->GetPrimaryGunnerTurret(context));
  EXPECT_EQ(context._turret, T00(two)) << "depth first: T00 before T1";
  TurretContextEx contextEx;
  ASSERT_TRUE(two->GetPrimaryGunnerTurretEx(contextEx));
  EXPECT_EQ(contextEx._turret, T00(two));

  Transport *vehicle = Vehicle("Fixture");
  vehicle->SetDriver(Crew());
  // No turret of this type is primary, so the gunner query falls back on the driver's position.
  // The observer queries below have no such fallback and return false.
  ASSERT_TRUE(vehicle->GetPrimaryGunnerTurret(context)) << "the driver's position stands in";
  EXPECT_EQ(context._turret, nullptr);
  EXPECT_EQ(context._gunner, vehicle->GetDriver());
  EXPECT_EQ(context._weapons, &vehicle->GetWeaponsState());
  EXPECT_FALSE(vehicle->GetPrimaryObserverTurret(context));
  EXPECT_FALSE(vehicle->GetPrimaryObserverTurretEx(contextEx));

  TurretContext found;
  ASSERT_TRUE(vehicle->FindTurretByGunner(vehicle->GetDriver(), found));
  EXPECT_EQ(found._turret, nullptr);
  EXPECT_EQ(found._turretType, nullptr);
  EXPECT_EQ(found._weapons, &vehicle->GetWeaponsState());
  T1(vehicle)->SetGunner(Crew());
  ASSERT_TRUE(vehicle->FindTurretByGunnerEx(T1(vehicle)->GetGunner(), contextEx));
  EXPECT_EQ(contextEx._turret, T1(vehicle));
  // This person is alive and in the group but sits nowhere in the vehicle, so the search fails.
  EXPECT_FALSE(vehicle->FindTurretByGunner(Crew(), found));
  ASSERT_TRUE(vehicle->FindTurretByTurret(T1(vehicle), found));
  EXPECT_EQ(found._turret, T1(vehicle));
  EXPECT_EQ(found._turretType, T1Type(vehicle));
  EXPECT_EQ(found._weapons, &T1(vehicle)->GetWeaponsState());

  AIBrain *assigned = Crew()->GetBrain();
  // Being assigned is separate from sitting: nobody is in T00, yet the search by assigned unit
  // finds it.
  T00(vehicle)->SetGunnerAssigned(assigned);
  ASSERT_TRUE(vehicle->FindAssignedGunnerTurret(assigned, found));
  EXPECT_EQ(found._turret, T00(vehicle));
  EXPECT_FALSE(vehicle->FindAssignedGunnerTurret(Crew()->GetBrain(), found));
}

TEST_F(CrewFunctorsTest, AGunnerMayFireWithSlotsUnlessTurnedInWhereTheTypeHidesTheCrew) {
  Transport *hiding = Vehicle("Hiding");
  Transport *open = Vehicle("Fixture");
  // The driver is fully hidden in the type that hides its crew. The second case shows that this
  // does not stop the driver from firing.
  hiding->SetDriverHidden(1.0f);
  struct Case {
    const char *name;
    Transport *vehicle;
    Turret *turret;
    bool slots;
    float hidden;
    bool mayFire;
  };
  // The last three cases separate the two conditions: the type must hide its crew and the gunner
  // must be turned in far enough. The values place the limit above 0.1 and not above 0.5.
  const Case cases[] = {
      {"no magazine slots", open, nullptr, false, 0.0f, false},
      {"the driver, hidden", hiding, nullptr, true, 0.0f, true},
      {"hidden at 0.5 where the crew hides", hiding, T0(hiding), true, 0.5f, false},
      {"hidden at 0.1 where the crew hides", hiding, T0(hiding), true, 0.1f, true},
      {"hidden where the crew does not hide", open, T0(open), true, 1.0f, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TurretContext context;
    // The driver has no turret to search for, so the context is filled by hand with the vehicle's
    // weapons only.
    if (c.turret) ASSERT_TRUE(c.vehicle->FindTurretByTurret(c.turret, context));
    else context._weapons = &c.vehicle->GetWeaponsState();
    context._weapons->_magazineSlots.Resize(c.slots ? 1 : 0);
    if (c.turret) c.turret->SetCrewHidden(c.hidden);
    EXPECT_EQ(c.vehicle->GunnerMayFire(context), c.mayFire);
    // The cases share two vehicles, so the slots are emptied again before the next case.
    context._weapons->_magazineSlots.Clear();
  }
}

// ---- the functors ----

TEST_F(CrewFunctorsTest, GunnerFunctorsDecideOnTheirTurrets) {
  Transport *vehicle = Vehicle("Fixture");
  // IsSomeGunner: the dead gunner of T0 does not count.
  T0(vehicle)->SetGunner(Crew());
  // Death is held in two places: this flag on the person and the life state on the brain. The
  // functors differ in which one they read, so the tests set them one by one.
  T0(vehicle)->GetGunner()->SetDead(true);
  T1(vehicle)->SetGunner(Crew());
  IsSomeGunner someGunner;
  StopWatch some(someGunner);
  EXPECT_TRUE(vehicle->ForEachTurret(some));
  EXPECT_EQ(some.stopped, T1(vehicle));

  // FindAliveGunner: T0's brain DEAD, T1's UNCONSCIOUS.
  T0(vehicle)->GetGunner()->GetBrain()->SetLifeState(LifeDead);
  T1(vehicle)->GetGunner()->GetBrain()->SetLifeState(LifeUnconscious);
  AIBrain *alive = nullptr;
  FindAliveGunner findAlive(&alive);
  EXPECT_TRUE(vehicle->ForEachTurret(findAlive));
  EXPECT_EQ(alive, T1(vehicle)->GetGunner()->GetBrain());

  // GetGunnerCost: gunner types of cost 10 and 25.
  T1(vehicle)->SetGunner(Crew(1));
  float cost = 0;
  GetGunnerCost sum(&cost);
  EXPECT_FALSE(vehicle->ForEachTurret(sum));
  EXPECT_FLOAT_EQ(cost, 35.0f);

  // GunnerFlagTexture: the texture of the flag T1's gunner carries.
  Ref<FlagPole> pole = new FlagPole(nullptr, crewTypes[0], CreateObjectId{});
  Ref<TextureDummy> cloth = new TextureDummy();
  pole->texture = cloth;
  auto *flagged = static_cast<FlagPerson *>(T1(vehicle)->GetGunner());
  flagged->carrier = pole;
  Texture *texture = nullptr;
  GunnerFlagTexture flagTexture(&texture);
  EXPECT_TRUE(vehicle->ForEachTurret(flagTexture));
  EXPECT_EQ(texture, cloth.GetRef());

  // FindFlagOwner: the dead T1 gunner with a flag.
  flagged->SetDead(true);
  Person *owner = nullptr;
  FindFlagOwner findOwner(&owner);
  EXPECT_TRUE(vehicle->ForEachTurret(findOwner));
  EXPECT_EQ(owner, flagged);
  // The pole is a local object, while the gunner lives on in the fixture, so the link is cut here.
  flagged->carrier = nullptr;

  // IsEnemyFunc: a gunner of side 1 before a unit whose centre counts side
  // 1 below 0.6.
  Ref<AICenter> center = new AICenter(0);
  center->SetFriendship(1, 0.5f);
  Ref<AIGroup> asking = new AIGroup();
  // This unit is kept out of the fixture's group and joins `asking`, so that its centre is not
  // shared with the gunners it judges.
  AIBrain *unit = Brain(Crew(0, false), false, new AIBrain());
  asking->AddUnit(unit);
  asking->SetCenter(center);
  T00(vehicle)->SetGunner(Crew());
  T00(vehicle)->GetGunner()->SetSide(1);
  IsEnemyFunc enemy(unit);
  StopWatch enemyWatch(enemy);
  EXPECT_TRUE(vehicle->ForEachTurret(enemyWatch));
  EXPECT_EQ(enemyWatch.stopped, T00(vehicle));
  // The limit itself is no longer hostile: 0.5 makes side 1 an enemy and 0.6 does not.
  center->SetFriendship(1, 0.6f);
  EXPECT_FALSE(vehicle->ForEachTurret(enemy));
  asking->SetCenter(nullptr);

  // CleanUpGunner lets every gunner go.
  Ref<Person> held = T0(vehicle)->GetGunner();
  // `held` keeps the person alive after the seat lets go, so the count can be read afterwards. It
  // must fall by exactly one, the seat's own reference.
  const int references = held->RefCounter();
  CleanUpGunner cleanUp;
  EXPECT_FALSE(vehicle->ForEachTurret(cleanUp));
  EXPECT_EQ(held->RefCounter(), references - 1);
  for (Turret *turret : {T0(vehicle), T00(vehicle), T1(vehicle)}) EXPECT_EQ(turret->GetGunner(), nullptr);
}

TEST_F(CrewFunctorsTest, ProxyFunctorsCountDownOverTurretsWithProxies) {
  Transport *vehicle = Vehicle("ShadowT0");
  // CountGunnerProxy counts T0 and T1 without gunners.
  Proxy(T0Type(vehicle));
  Proxy(T1Type(vehicle));
  int count = 0;
  CountGunnerProxy counting(&count, 0);
  EXPECT_FALSE(vehicle->ForEachTurret(counting));
  EXPECT_EQ(count, 2);
  // The functor adds to the variable it was given, so the count goes back to zero before the next
  // walk.
  count = 0;
  // The proxies were set for level 0, so counting at level 1 finds none.
  CountGunnerProxy otherLevel(&count, 1);
  vehicle->ForEachTurret(otherLevel);
  EXPECT_EQ(count, 0);

  // GetGunnerProxy index 1 is T00's: hidden, it gives nothing and the walk
  // stops before T1.
  Proxy(T00Type(vehicle));
  T00(vehicle)->SetGunner(Crew());
  T00(vehicle)->SetCrewHidden(1.0f);
  // The index counts down over the turrets that have a proxy, whether or not they have a gunner:
  // T0 uses up the 1, and T00 is then the one asked for.
  int index = 1;
  const GunnerProxyTransform *proxy = nullptr;
  Person *gunner = nullptr;
  GetGunnerProxy getProxy(&index, &proxy, &gunner, 0);
  StopWatch watch(getProxy);
  EXPECT_TRUE(vehicle->ForEachTurret(watch));
  EXPECT_EQ(watch.stopped, T00(vehicle));
  EXPECT_EQ(proxy, nullptr);
  T00(vehicle)->SetCrewHidden(0.0f);
  // The functor counts in this variable through its pointer, so it must be set again before each
  // walk.
  index = 1;
  EXPECT_TRUE(vehicle->ForEachTurret(getProxy));
  EXPECT_EQ(proxy, &T00Type(vehicle)->GetProxyTransform(0));
  EXPECT_EQ(gunner, T00(vehicle)->GetGunner());

  // CastGunnerShadow index 0 is T0's, turned out, with "castGunnerShadow".
  T0(vehicle)->SetGunner(Crew());
  index = 0;
  // The results of the walk before are cleared, so old values cannot pass the checks below.
  proxy = nullptr;
  gunner = nullptr;
  bool cast = false;
  CastGunnerShadow shadow(&index, &proxy, &gunner, &cast, 0);
  EXPECT_TRUE(vehicle->ForEachTurret(shadow));
  EXPECT_EQ(proxy, &T0Type(vehicle)->GetProxyTransform(0));
  EXPECT_EQ(gunner, T0(vehicle)->GetGunner());
  EXPECT_TRUE(cast);

  // GunnerCanBeHit: T0 hidden 0.6, T1 0.4, both alive (T00 empty).
  T00(vehicle)->SetGunner(nullptr);
  T1(vehicle)->SetGunner(Crew());
  // T0 is walked first but is passed over at 0.6, while T1 is hit at 0.4. The limit lies between
  // the two.
  T0(vehicle)->SetCrewHidden(0.6f);
  T1(vehicle)->SetCrewHidden(0.4f);
  proxy = nullptr;
  GunnerCanBeHit hit(&proxy, &gunner, 0);
  EXPECT_TRUE(vehicle->ForEachTurret(hit));
  EXPECT_EQ(gunner, T1(vehicle)->GetGunner());
  EXPECT_EQ(proxy, &T1Type(vehicle)->GetProxyTransform(0));
}

TEST_F(CrewFunctorsTest, SeatFunctorsOpenFireAndClearAssignments) {
  Transport *vehicle = Vehicle("Fixture");
  // CanGetInSomeTurret: T0 locked, T00 held, T1 free.
  T0(vehicle)->SetLocked(true);
  T00(vehicle)->SetGunner(Crew());
  CanGetInSomeTurret canGetIn(nullptr);
  StopWatch watch(canGetIn);
  EXPECT_TRUE(vehicle->ForEachTurret(watch));
  EXPECT_EQ(watch.stopped, T1(vehicle));
  // With T0 and T1 locked and T00 taken, no seat is left and the walk runs to its end.
  T1(vehicle)->SetLocked(true);
  EXPECT_FALSE(vehicle->ForEachTurret(canGetIn));

  // OpenFireFunc clears every position's prepare-only flag, the driver's
  // too.
  std::vector<WeaponsState *> states = {&vehicle->GetWeaponsState(), &T0(vehicle)->GetWeaponsState(),
                                        &T00(vehicle)->GetWeaponsState(), &T1(vehicle)->GetWeaponsState()};
  // The flag is set on all four positions first, so one that the functor skipped would stay set.
  for (WeaponsState *state : states) state->_fire._firePrepareOnly = true;
  OpenFireFunc openFire;
  EXPECT_FALSE(vehicle->ForEachTurret(openFire));
  for (WeaponsState *state : states) EXPECT_FALSE(state->_fire._firePrepareOnly);

  // RemoveAssignementFunc clears only the unit's own assignment.
  AIBrain *unit = Crew()->GetBrain();
  // A second unit is needed to show that the functor compares the assigned unit and does not
  // simply empty each seat.
  AIBrain *other = Crew()->GetBrain();
  T1(vehicle)->SetGunnerAssigned(unit);
  T0(vehicle)->SetGunnerAssigned(other);
  RemoveAssignementFunc remove(unit);
  EXPECT_FALSE(vehicle->ForEachTurret(remove));
  EXPECT_EQ(T1(vehicle)->GetGunnerAssigned(), nullptr);
  EXPECT_EQ(T0(vehicle)->GetGunnerAssigned(), other);
}

// ---- ejection ----

TEST_F(CrewFunctorsTest, EjectAliveGunnerEjectsOnlyLivingAIGunners) {
  struct Case {
    const char *name;
    bool player, dead, brainDead, ejected;
  };
  const Case cases[] = {
      {"a living AI gunner", false, false, false, true},
      {"a player", true, false, false, false},
      {"a dead gunner", false, true, false, false},
      {"a brain in DEAD", false, false, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Transport *vehicle = Vehicle("Fixture");
    Person *gunner = Crew();
    T0(vehicle)->SetGunner(gunner);
    // SetGunner fills only the seat, so the brain is told here which vehicle it is in.
    gunner->GetBrain()->SetInVehicle(vehicle);
    if (c.player) world.SetRealPlayer(gunner);
    gunner->SetDead(c.dead);
    if (c.brainDead) gunner->GetBrain()->SetLifeState(LifeDead);
    // The group is shared by all the cases and keeps its list of removed vehicles, so the change
    // is compared and not the size.
    const int removed = group->GetRemovedVehicles().Size();
    EjectAliveGunner eject;
    EXPECT_FALSE(vehicle->ForEachTurret(eject));
    const AIBrain *brain = gunner->GetBrain();
    // An assertion and not an expectation, because the first record is read below and must exist.
    ASSERT_EQ(Records(brain, AIBrain::GetOutRecord::Leave), c.ejected ? 1 : 0);
    EXPECT_EQ(group->GetRemovedVehicles().Size() - removed, c.ejected ? 1 : 0);
    if (c.ejected) {
      const AIBrain::GetOutRecord &leave = brain->GetOutRecords()[0];
      EXPECT_TRUE(leave.eject);
      EXPECT_FALSE(leave.parachute);
      EXPECT_EQ(leave.offset, Vector3P(0, 0, 0));
      EXPECT_EQ(group->GetRemovedVehicles()[group->GetRemovedVehicles().Size() - 1].GetLink(), vehicle);
    }
    world.SetRealPlayer(nullptr);
  }
}

TEST_F(CrewFunctorsTest, LeavingIsProcessedAtOnceUnlessThePlayersGroupIsLockedIn) {
  Transport *vehicle = Vehicle("Fixture");
  Person *member = Crew();
  AIBrain *unit = member->GetBrain();
  unit->SetInVehicle(vehicle);
  vehicle->AddGetOutUnit(unit);
  // The player leads the group and the vehicle is locked: refused.
  Person *leader = Crew();
  // The refusal needs the player to lead the member's group and the vehicle to be locked. Below,
  // only the lock changes, and that alone turns the answer round.
  group->SetLeader(leader->GetBrain());
  world.SetRealPlayer(leader);
  vehicle->SetLock(LSLocked);
  EXPECT_FALSE(unit->LeaveVehicle(true, false, Vector3P(1, 0, 0)));
  EXPECT_EQ(unit->GetOutRecords().Size(), 0);
  // Unlocked: the leave and its processing, which takes the unit off the
  // get-out list.
  vehicle->SetLock(LSDefault);
  EXPECT_TRUE(unit->LeaveVehicle(true, false, Vector3P(1, 0, 0)));
  // The leave comes first and its processing second, so the record read below is at index 1.
  ASSERT_EQ(unit->GetOutRecords().Size(), 2);
  const AIBrain::GetOutRecord &process = unit->GetOutRecords()[1];
  EXPECT_EQ(process.kind, AIBrain::GetOutRecord::Process);
  EXPECT_EQ(process.vehicle.GetLink(), vehicle);
  EXPECT_TRUE(process.eject);
  EXPECT_TRUE(process.events);
  EXPECT_EQ(process.offset, Vector3P(1, 0, 0));
  EXPECT_EQ(vehicle->GetGetOutUnits().Size(), 0);
  // A unit that does not live only leaves the get-out list.
  Person *dead = Crew();
  dead->GetBrain()->SetInVehicle(vehicle);
  dead->GetBrain()->SetLifeState(LifeDead);
  vehicle->AddGetOutUnit(dead->GetBrain());
  // The call still returns true although no get-out is recorded: for a dead unit, coming off the
  // list is all that is done.
  EXPECT_TRUE(dead->GetBrain()->LeaveVehicle(true, false, VZero));
  EXPECT_EQ(dead->GetBrain()->GetOutRecords().Size(), 0);
  EXPECT_EQ(vehicle->GetGetOutUnits().Size(), 0);
}

TEST_F(CrewFunctorsTest, RemovingTheVehicleClearsItsPlannedOccupants) {
  Transport *vehicle = Vehicle("Fixture");
  AIBrain *unit = Crew()->GetBrain();
  vehicle->SetDriverAssigned(unit);
  vehicle->SetCargoAssigned(1, unit);
  vehicle->SetGroupAssigned(group);
  // The unit is assigned to T00, a nested turret, so clearing only the outer turrets would not be
  // enough.
  T00(vehicle)->SetGunnerAssigned(unit);
  group->RemoveVehicle(vehicle);
  EXPECT_EQ(vehicle->GetDriverAssigned(), nullptr);
  EXPECT_EQ(vehicle->GetCargoAssigned(1), nullptr);
  EXPECT_EQ(vehicle->GetGroupAssigned(), nullptr);
  EXPECT_EQ(T00(vehicle)->GetGunnerAssigned(), nullptr);
}

TEST_F(CrewFunctorsTest, EjectDeadGunnerMovesOutDeadGunnersWhereTheTypeSaysSo) {
  Transport *vehicle = Vehicle("EjectingT0");
  Person *dead0 = Crew(), *dead1 = Crew(), *alive0 = Crew();
  dead0->SetDead(true);
  dead1->SetDead(true);
  T0(vehicle)->SetGunner(dead0);
  T1(vehicle)->SetGunner(dead1);  // T1's type keeps its dead
  // Both gunners are dead, and only T0's type sets `ejectDeadGunner`. The walk must return false
  // in both cases, so that later turrets get their turn.
  EjectDeadGunner eject;
  EXPECT_FALSE(vehicle->ForEachTurret(eject));
  // The get-out is processed at once, ejecting, with its events.
  ASSERT_EQ(Records(dead0->GetBrain(), AIBrain::GetOutRecord::Process), 1);
  const AIBrain::GetOutRecord &out = dead0->GetBrain()->GetOutRecords()[0];
  EXPECT_EQ(out.vehicle.GetLink(), vehicle);
  EXPECT_TRUE(out.eject);
  EXPECT_FALSE(out.parachute);
  EXPECT_TRUE(out.events);
  EXPECT_EQ(out.offset, Vector3P(0, 0, 0));
  EXPECT_EQ(dead1->GetBrain()->GetOutRecords().Size(), 0);
  // A living gunner, or a dead one without a brain, stays.
  T0(vehicle)->SetGunner(alive0);
  EXPECT_FALSE(vehicle->ForEachTurret(eject));
  EXPECT_EQ(alive0->GetBrain()->GetOutRecords().Size(), 0);
  // Without a brain there is nothing that could record a get-out, so the check is only that the
  // walk passes over this body and runs to its end.
  Person *bodyOnly = Crew(0, false);
  bodyOnly->SetDead(true);
  T0(vehicle)->SetGunner(bodyOnly);
  EXPECT_FALSE(vehicle->ForEachTurret(eject));
}

TEST_F(CrewFunctorsTest, EjectGunnerSkipsGunnersWithoutAGroupAndGoesOn) {
  Transport *vehicle = Vehicle("EjectingT0");
  // This gunner has a brain but no group, which is the one difference from `member` below.
  Person *loner = Crew(0, true, false);
  T0(vehicle)->SetGunner(loner);
  EjectGunner eject;
  StopWatch watch(eject);
  EXPECT_FALSE(vehicle->ForEachTurret(watch));
  // The driver, T0, T00 and T1: skipping the gunner in T0 must not end the walk.
  EXPECT_EQ(watch.steps, 4);
  EXPECT_EQ(loner->GetBrain()->GetOutRecords().Size(), 0);
  Person *member = Crew();
  T0(vehicle)->SetGunner(member);
  EXPECT_FALSE(vehicle->ForEachTurret(eject));
  EXPECT_EQ(Records(member->GetBrain(), AIBrain::GetOutRecord::Leave), 1);
}

TEST_F(CrewFunctorsTest, AGunnerWhoseSeatIsClearedWhileEjectedStaysHeldAndTheWalkGoesOn) {
  Transport *vehicle = Vehicle("Fixture");
  // The seat holds the only reference to the person, and the person the
  // only one to its brain (in no group).
  brainEvents.clear();
  // Made directly and not with Crew, whose lists would hold further references and hide an early
  // deletion.
  Ref<Person> person = new Person(nullptr, crewTypes[0], CreateObjectId{});
  auto *brain = new SeatClearingBrain();
  brain->SetPerson(person);
  person->SetBrain(brain);
  brain->seat = T0(vehicle);
  T0(vehicle)->SetGunner(person);
  // From here on the seat alone keeps the person alive, so clearing the seat during the ejection
  // would destroy person and brain at once unless the step holds on to them.
  person = nullptr;
  EjectAliveGunner eject;
  StopWatch watch(eject);
  EXPECT_FALSE(vehicle->ForEachTurret(watch));
  EXPECT_EQ(watch.steps, 4) << "T00 and T1 walked after the seat was cleared";
  EXPECT_EQ(T0(vehicle)->GetGunner(), nullptr);
  // The person and its brain lasted until the step was done with them.
  EXPECT_EQ(brainEvents, (std::vector<std::string>{"left", "deleted"}));
}

TEST_F(CrewFunctorsTest, ADeadGunnersGroupIsAskedToNoticeTheReporterWithinTenSeconds) {
  Transport *vehicle = Vehicle("Fixture");
  // The clock is in milliseconds. The report is due ten seconds later, so 50000 gives the 60000
  // expected at the end.
  Glob().time = 50000;
  Person *gunner = Crew();
  T0(vehicle)->SetGunner(gunner);
  AIBrain *reporter = Crew()->GetBrain();
  // The functor keeps only the reporter and judges the gunner on each walk. The same object
  // therefore schedules nothing now and one report once the gunner is dead.
  ReportDeadGunner alive(reporter);
  vehicle->ForEachTurret(alive);
  EXPECT_EQ(group->GetScheduledReports().Size(), 0) << "an ALIVE gunner";
  gunner->GetBrain()->SetLifeState(LifeDead);
  ReportDeadGunner nobody(nullptr);
  vehicle->ForEachTurret(nobody);
  EXPECT_EQ(group->GetScheduledReports().Size(), 0) << "no reporting unit";
  vehicle->ForEachTurret(alive);
  ASSERT_EQ(group->GetScheduledReports().Size(), 1);
  EXPECT_EQ(group->GetScheduledReports()[0].unit.GetLink(), reporter);
  EXPECT_EQ(group->GetScheduledReports()[0].timeMs, 60000);
}

// ---- the effective commander ----

TEST_F(CrewFunctorsTest, TheEffectiveCommanderFollowsTheLinkTheRanksAndTheCargo) {
  struct Case {
    const char *name;
    const char *type;
    bool driver;
    int gunners;  // 1: T0 only, 2: T0 and T1
    bool cargo;
    int link;  // 0 none, 1 T0's gunner in this vehicle, 2 a deleted person
    int expected;  // 0 null, 1 T0's gunner, 2 T1's, 3 the driver, 4 the cargo member
  };
  // A driver outranks a gunner at 0 but not one at 0.4 or 0.5. Among gunners the higher rank wins,
  // so -1 beats -2, and a tie goes to T0, the first in the walk. A cargo member is taken when
  // nobody else is there. A linked gunner goes before all this: T0 at -1 commands although a
  // driver is present.
  const Case cases[] = {
      {"no driver, T0 at 0", "Ranks00", false, 1, false, 0, 1},
      {"no driver, -1 and -2", "RanksNegative", false, 2, false, 0, 1},
      {"no driver, a tie at 0.5", "RanksTie", false, 2, false, 0, 1},
      {"a driver, a gunner at 0", "Ranks00", true, 1, false, 0, 3},
      {"a driver, a gunner at 0.5", "RankHalf", true, 1, false, 0, 1},
      {"a driver, T1 at 0.4 only", "Rank04", true, 2, false, 0, 2},
      {"only a cargo member", "Ranks00", false, 0, true, 0, 4},
      {"the linked gunner", "RanksNegative", true, 2, false, 1, 1},
      {"a deleted link", "Rank04", true, 2, false, 2, 2},
      {"nobody", "Ranks00", false, 0, false, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Transport *vehicle = Vehicle(c.type);
    if (c.driver) vehicle->SetDriver(Crew());
    if (c.gunners >= 1) T0(vehicle)->SetGunner(Crew());
    if (c.gunners >= 2) T1(vehicle)->SetGunner(Crew());
    if (c.cargo) vehicle->SetCargoMan(1, Crew());
    if (c.link == 1) {
      vehicle->SetEffCommander(T0(vehicle)->GetGunner());
      // The link alone is not the whole setup: the brain is also told that it is in this vehicle,
      // as the case describes.
      T0(vehicle)->GetGunner()->GetBrain()->SetInVehicle(vehicle);
    } else if (c.link == 2) {
      // Made outside the fixture's lists, so dropping `gone` deletes the person and the vehicle's
      // link turns null. The ranks then decide again, and T1 at 0.4 is expected.
      Ref<Person> gone = new Person(nullptr, crewTypes[0], CreateObjectId{});
      Ref<AIBrain> brain = new AIBrain();
      gone->SetBrain(brain);
      brain->SetInVehicle(vehicle);
      vehicle->SetEffCommander(gone);
      gone->SetBrain(nullptr);
      gone = nullptr;
      ASSERT_EQ(vehicle->GetEffCommander(), nullptr);
    }
    // The index follows the numbers noted at `expected` in the case type. An empty seat gives null
    // here.
    const AIBrain *expected[] = {
        nullptr,
        T0(vehicle)->GetGunner() ? T0(vehicle)->GetGunner()->GetBrain() : nullptr,
        T1(vehicle)->GetGunner() ? T1(vehicle)->GetGunner()->GetBrain() : nullptr,
        vehicle->GetDriver() ? vehicle->GetDriver()->GetBrain() : nullptr,
        vehicle->GetCargoMan(1) ? vehicle->GetCargoMan(1)->GetBrain() : nullptr,
    };
    EXPECT_EQ(vehicle->GetCommanderBrain(), expected[c.expected]);
  }
  // An entity that is no crewed vehicle has no effective commander.
  Ref<EntityAIFull> plain = new EntityAIFull(nullptr, crewTypes[0], CreateObjectId{});
  EXPECT_EQ(plain->GetCommanderBrain(), nullptr);
}

TEST_F(CrewFunctorsTest, ABetterCommanderSitsAboveTheThresholdAndAssignFunctorsAnswerTheSeats) {
  Transport *vehicle = Vehicle("RankHalf");
  T0(vehicle)->SetGunner(Crew());
  // The rank must lie strictly above the threshold: T0's 0.5 passes 0.4 but not 0.5.
  IsBetterCommander above04(0.4f);
  EXPECT_TRUE(vehicle->ForEachTurret(above04));
  IsBetterCommander above05(0.5f);
  EXPECT_FALSE(vehicle->ForEachTurret(above05));
  T0(vehicle)->SetGunner(Crew(0, false));
  EXPECT_FALSE(vehicle->ForEachTurret(above04)) << "a gunner without a brain";

  Person *place = nullptr;
  // Unlike the functor above, this one accepts the gunner without a brain, since it looks for the
  // person in the place.
  FindCommanderPlace commanderPlace(&place);
  vehicle->ForEachTurret(commanderPlace);
  EXPECT_EQ(place, T0(vehicle)->GetGunner());

  AIBrain *unit = Crew()->GetBrain();
  AssignFuncDriver driver;
  EXPECT_TRUE(driver(unit, vehicle));
  EXPECT_EQ(unit->GetAssignedRole(), AIBrain::SeatDriver);
  // With -1 the functor picks the cargo place itself, and the unit gets index 0. A given index is
  // taken as it is, so 9 is refused below for lack of such a place.
  AssignFuncCargo cargo(-1);
  EXPECT_TRUE(cargo(unit, vehicle));
  EXPECT_EQ(unit->GetAssignedRole(), AIBrain::SeatCargo);
  EXPECT_EQ(unit->GetAssignedIndex(), 0);
  AssignFuncCargo beyond(9);
  EXPECT_FALSE(beyond(unit, vehicle));
  AssignFuncTurret turret(1);
  EXPECT_TRUE(turret(unit, vehicle));
  EXPECT_EQ(unit->GetAssignedRole(), AIBrain::SeatTurret);
  EXPECT_EQ(unit->GetAssignedIndex(), 1);
  // Without a vehicle the functor must answer false and not reach for its turrets.
  EXPECT_FALSE(turret(unit, nullptr));
}

} // namespace crewfunctortest
