// Getting into and out of a crewed vehicle: the get-in points and reach
// tests, the compartment and seat queries, the seat get-ins with their
// sound, event and world bookkeeping, the effective commander after a
// get-in, the seat get-outs, the crew check and the get-in hooks. The
// fixture type has a driver, turrets T0 (observer, with T00) and T1
// (primary gunner), three cargo seats, and stands at (100, 0, 200).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/turretFunctors.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"
#include "tests/lib/World/recordingSound.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace transportgetintest {

// Builds the config text the tests load their types from. Fixture carries the shared values and
// the other vehicle classes change one aspect of it each: Hiding sets the hide flag, Flat replaces
// the turret tree with two turrets that have no primary role and commanding 0, NoCargo has no
// seats, TwoLists has two cargo point lists, and Same uses one memory point for both position and
// direction. Changing Fixture therefore shifts expected numbers in tests of the derived classes
// too.
std::string GetInConfig() {
  return R"(
class NewTurret { TURRET_KEYS; };
class Plain : NewTurret { primaryGunner = 0; primaryObserver = 0; commanding = 0; canHideGunner = 0; };
class CfgVehicles {
  class Person { scope = 0; AI_TYPE_KEYS; };
  class Vehicle { scope = 2; simulation = "tank"; VEHICLE_KEYS; };
  class Fixture : Vehicle {
    fuelCapacity = 100; transportSoldier = 3; cargoCompartments[] = {1, 2}; driverCompartments = 4;
    memoryPointsGetInCargoDir = "dir a"; cargoAction[] = {"SeatA", "SeatB"}; cargoGetOutAction[] = {"OutA", "OutB"};
    soundGetIn[] = {"getin", 1, 1, 50}; soundGetOut[] = {"getout", 1, 1, 50};
    class Turrets {
      class T0 : Plain { primaryObserver = 1; commanding = 0.5; gunnerAction = "ActT0"; gunnerGetOutAction = "OutT0";
        class Turrets { class T00 : Plain { memoryPointsGetInGunner = "pos cargo b"; memoryPointsGetInGunnerDir = "dir a"; }; }; };
      class T1 : Plain { primaryGunner = 1; canHideGunner = 1; gunnerAction = "ActT1"; gunnerGetOutAction = "OutT1"; };
    };
  };
  class Hiding : Fixture { hideProxyInCombat = 1; };
  class Flat : Fixture { class Turrets { class T0 : Plain {}; class T1 : Plain {}; }; };
  class NoCargo : Fixture { transportSoldier = 0; };
  class TwoLists : Fixture { memoryPointsGetInCargo[] = {"pos cargo a", "pos cargo b"}; memoryPointsGetInCargoDir[] = {"dir a"}; };
  class Same : Fixture { memoryPointsGetInCargo = "pos cargo a"; memoryPointsGetInCargoDir = "pos cargo a"; };
};
)";
}

// A vehicle whose hooks say they were called through the slots.
class HookedVehicle : public Transport {
public:
  using Transport::Transport;
  // Both prepare hooks return false, the opposite of what the plain vehicle answers in the last
  // test, so the return value alone shows which override ran.
  bool PrepareGetOut(AIBrain *) override { calls.push_back("prepare out"); return false; }
  void GetOutFinished(AIBrain *) override { calls.push_back("out finished"); }
  bool PrepareGetIn(GetInPosition, Turret *, int) override { calls.push_back("prepare in"); return false; }
  void GetInFinished(GetInPosition, Turret *, int) override { calls.push_back("in finished"); }
  std::vector<std::string> calls;
};

// Vehicles are placed here without a rotation, so a model point turns into a world point by plain
// addition: (1, 0, -2) becomes (101, 0, 198). The expected positions in the tests are worked out
// this way.
const Vector3P Here(100, 0, 200);

class TransportGetInTest : public crewtest::CrewedTypeTest {
protected:
  // The order matters: the person type is loaded from the config that UseCrew has just set up, and
  // the old global scene is saved before the new one replaces it, so that TearDown can put it
  // back.
  void SetUp() override {
    UseWorld(world);
    previousScene = GSoundScene;
    UseCrew(GetInConfig());
    personType = typetest::LoadType<EntityAITypePlain>("Person");
    scene = std::make_unique<SoundScene>();
    GSoundScene = scene.get();
    group = new AIGroup();
  }
  // Takes things apart from the outside in: world pointers to persons first, then seats, world
  // lists, brains and finally types. Vehicles and persons are let go before the types they were
  // made from.
  void TearDown() override {
    world.SetRealPlayer(nullptr);
    world.SwitchCameraTo(nullptr, 0, false);
    for (Transport *vehicle : vehicles) {
      // Seats are emptied while the persons are still held by the crew vector, so a test may end
      // with people aboard.
      crewtest::EmptySeats(*vehicle);
      if (world.Vehicles().IsPresent(vehicle)) world.Vehicles().Delete(vehicle);
    }
    // The inner loop deletes until the person is no longer found, which also covers someone who is
    // in the list more than once. Persons a test never put into the world skip the loop.
    for (Person *person : crew)
      while (world.Vehicles().IsPresent(person)) world.Vehicles().Delete(person);
    vehicles.clear();
    // Person and brain refer to each other, so the link is cut before either vector drops its
    // references.
    for (Person *person : crew) person->SetBrain(nullptr);
    crew.clear();
    brains.clear();
    group = nullptr;
    personType = nullptr;
    types.clear();
    // The global is pointed back at the earlier scene before this one is destroyed, so it does not
    // dangle in between.
    GSoundScene = previousScene;
    scene.reset();
    crewtest::CrewedTypeTest::TearDown();
  }
  // Hides the base fixture's Make, which is why the call inside is qualified. With model false the
  // type gets no shape, and with memory false it gets a shape without memory points. The vehicle
  // is held by the fixture but not added to the world. The template parameter lets a test create a
  // derived vehicle from the same type.
  template <class Vehicle = Transport> Vehicle *Make(const char *name, bool model = true, bool memory = true) {
    types.push_back(CrewedTypeTest::Make(name, model ? crewtest::CrewModel(memory).GetRef() : nullptr));
    Vehicle *vehicle = new Vehicle(types.back(), nullptr, true);
    vehicles.push_back(vehicle);
    vehicle->SetPosition(Here);
    return vehicle;
  }
  // A person with a unit of the group (a leader when asked), standing at
  // the position outside any list.
  Person *Crew(const Vector3P &at = Vector3P(90, 0, 200), bool unit = true) {
    crew.push_back(new Person(nullptr, personType, CreateObjectId{}));
    Person *person = crew.back();
    person->SetPosition(at);
    // With unit false the person has no brain and joins no group. Otherwise the new unit joins the
    // shared group; tests that need a leader call SetLeader themselves.
    if (unit) {
      AIUnit *brain = new AIUnit(person);
      brains.push_back(brain);
      person->SetBrain(brain);
      group->AddUnit(brain);
    }
    return person;
  }
  // Takes the person out of the landscape at once, without a seat. Tests that fill a seat through
  // a plain setter use it to get the state a finished get-in would leave, which the crew check
  // depends on.
  Person *Seated(Person *person) {
    person->MoveOutDirect(nullptr);
    return person;
  }
  static Turret *T0(const Transport *v) { return v->GetTurrets()[0]; }
  static Turret *T00(const Transport *v) { return v->GetTurrets()[0]->GetTurrets()[0]; }
  static Turret *T1(const Transport *v) { return v->GetTurrets()[1]; }
  // The arguments the last handler of the event saw; nil when none ran.
  void Watch(Transport *vehicle, EntityEvent event) {
    // The handler is script text that copies its argument array into a mission variable, where
    // Seen can read it after the call under test.
    vehicle->GetEventHandlers(event).Add(RString("seen = _this"));
    // The variable is shared by all vehicles of the test, so a value left by an earlier one is
    // removed. Watch must come before the action and after anything whose events should be
    // ignored.
    world.GetMissionNamespace()->VarDelete("seen");
  }
  GameValue Seen() { return entitytest::MissionGlobal(world, "seen"); }
  // Asks whether the variable exists at all rather than comparing its value, so it is true just
  // when no watched handler has run since the last Watch.
  bool SeenNothing() { return !entitytest::HasMissionGlobal(world, "seen"); }
  RecordingSoundSystem &Sound() { return sound.system; }
  // Counts requests since the start of the test and across all vehicles. A silent get-in therefore
  // shows as an unchanged count, not as zero.
  int Requests(const std::string &name) const {
    int n = 0;
    // The type keeps the names with the sound files' extension.
    for (const auto &request : sound.system.requests) n += request.name == name + ".wss";
    return n;
  }
  static Matrix4P At(const Vector3P &position) {
    Matrix4P frame = MIdentity;
    frame.SetPosition(position);
    return frame;
  }
  // Turns the person about the vertical axis so that it looks the given number of degrees away
  // from the direction, keeping its position. For (-1, 0, 0) and 44 degrees the new direction is
  // about (-0.719, 0, -0.695). The height part of the direction is dropped.
  static Person *Facing(Person *person, float degreesFrom, const Vector3P &from) {
    const float a = degreesFrom * 3.14159265f / 180.0f;
    const Vector3P direction(from.X() * std::cos(a) - from.Z() * std::sin(a), 0,
                             from.X() * std::sin(a) + from.Z() * std::cos(a));
    Matrix3P orientation;
    orientation.SetDirectionAndUp(direction, Vector3P(0, 1, 0));
    Matrix4P frame;
    frame.SetOrientation(orientation);
    frame.SetPosition(person->GetPosition());
    person->SetTransform(frame);
    return person;
  }

  // Members are destroyed in reverse order, so the recording sound system, declared first,
  // outlives the world and the scene that come after it.
  RecordingSoundScope sound;
  entitytest::WorldDouble world;
  std::unique_ptr<SoundScene> scene;
  Ref<EntityAITypePlain> personType;
  // Holds a type for each vehicle made, so the types stay alive at least until TearDown has
  // released the vehicles.
  std::vector<Ref<crewtest::OpenTransportType>> types;
  std::vector<Ref<Transport>> vehicles;
  std::vector<Ref<Person>> crew;
  std::vector<Ref<AIBrain>> brains;
  Ref<AIGroup> group;

private:
  SoundScene *previousScene = nullptr;
};

// ---- get-in points ----

TEST_F(TransportGetInTest, APointComesFromTheMemoryPointsOrTheBoundingRadius) {
  Transport *bare = Make("Fixture", true, false);
  // The shape is handed out as const, and the radius has to be fixed before the query because the
  // fallback point depends on it. The expected direction runs from the point back to the vehicle:
  // (100, 0, 200) minus (103, 1, 197) is (-3, -1, 3), and divided by its length, the root of 19,
  // that gives (-0.688, -0.229, 0.688). The height difference stays in.
  const_cast<LODShapeWithShadow *>(bare->GetShape())->_boundingSphere = 4;
  const WorldGetInPoint radius = bare->GetInPointOf(GetInPoint{-1, -1});
  testsupport::ExpectNear(radius.position, Vector3P(103, 1, 197), 1e-5f);
  testsupport::ExpectNear(radius.direction, Vector3P(-0.688247f, -0.229416f, 0.688247f), 1e-6f);

  // Memory points 5 (1, 0, -2) and 7 (1.5, 0, -2): the cargo seat's point.
  Transport *vehicle = Make("Fixture");
  // The direction is the second memory point minus the first, brought to unit length: (1.5, 0, -2)
  // minus (1, 0, -2) is (0.5, 0, 0), which becomes (1, 0, 0).
  const WorldGetInPoint cargo = vehicle->NearestGetInPointCargo(0, nullptr, Here);
  testsupport::ExpectNear(cargo.position, Vector3P(101, 0, 198), 1e-5f);
  testsupport::ExpectNear(cargo.direction, Vector3P(1, 0, 0), 1e-6f);
  // The same point as its own direction point faces the vehicle's centre.
  const WorldGetInPoint same = Make("Same")->NearestGetInPointCargo(0, nullptr, Here);
  testsupport::ExpectNear(same.position, Vector3P(101, 0, 198), 1e-5f);
  testsupport::ExpectNear(same.direction, Vector3P(-1, 0, 2) * (1.0f / std::sqrt(5.0f)), 1e-6f);
}

TEST_F(TransportGetInTest, TheNearestPointWinsTheFirstOnTiesAndNoneGivesThePointItself) {
  Transport *vehicle = Make("Fixture");
  // Driver points (2, 0, 0) and (-2, 0, 0).
  testsupport::ExpectNear(vehicle->GetInPointDriver(Crew(Vector3P(95, 0, 200))).position, Vector3P(98, 0, 200), 1e-5f);
  // From (100, 0, 210) both driver points are equally far, the root of 104, so this settles the
  // tie in favour of the first. The person at (95, 0, 200) above is 3 from one and 7 from the
  // other, and gets the nearer one although it comes second.
  testsupport::ExpectNear(vehicle->NearestGetInPointDriver(nullptr, Vector3P(100, 0, 210)).position,
                   Vector3P(102, 0, 200), 1e-5f);

  // A type without a primary observer has no commander's list.
  Transport *empty = Make("Flat");
  // With no points to choose from, the position asked about comes back unchanged, and the
  // direction is the unit vector from the vehicle to it: (97, 0, 200) gives (-1, 0, 0). The last
  // case is just 0.09 away along x, too close for a usable direction, so (0, 0, 1) is expected
  // rather than (1, 0, 0).
  struct Case {
    Vector3P at, direction;
  } cases[] = {{Vector3P(100, 0, 205), Vector3P(0, 0, 1)},
               {Vector3P(97, 0, 200), Vector3P(-1, 0, 0)},
               {Vector3P(100.09f, 0, 200), Vector3P(0, 0, 1)}};
  for (const Case &c : cases) {
    const WorldGetInPoint point = empty->NearestGetInPointCommander(nullptr, c.at);
    testsupport::ExpectNear(point.position, c.at, 1e-5f);
    testsupport::ExpectNear(point.direction, c.direction, 1e-6f);
  }
}

TEST_F(TransportGetInTest, SeatsAndAssignedUnitsUseTheirOwnLists) {
  Transport *two = Make("TwoLists");
  // Seat 2 takes the last (second) list: (-1, 0, -2).
  testsupport::ExpectNear(two->NearestGetInPointCargo(2, nullptr, Here).position, Vector3P(99, 0, 198), 1e-5f);
  // Seat 0 uses the first list. Together with seat 2 this shows that seats past the end of the
  // lists share the last one and do not fall back to the first.
  testsupport::ExpectNear(two->NearestGetInPointCargo(0, nullptr, Here).position, Vector3P(101, 0, 198), 1e-5f);

  Transport *vehicle = Make("Fixture");
  Person *assigned = Crew();
  // T00 is nested inside T0 and has its own get-in point, (-1, 0, -2) in the model, so the search
  // for an assignment has to go down into turrets of turrets. A unit with no assignment gets the
  // cargo point instead.
  T00(vehicle)->SetGunnerAssigned(assigned->GetBrain());
  testsupport::ExpectNear(vehicle->GetInPointAssigned(assigned->GetBrain()).position, Vector3P(99, 0, 198), 1e-5f);
  testsupport::ExpectNear(vehicle->GetInPointAssigned(Crew()->GetBrain()).position, Vector3P(101, 0, 198), 1e-5f);
  // The test does not withdraw the turret assignment first, yet the answer becomes a driver point.
  // The person stands at (90, 0, 200), so it is the one at (98, 0, 200) and not the one at (102,
  // 0, 200).
  vehicle->SetDriverAssigned(assigned->GetBrain());
  testsupport::ExpectNear(vehicle->GetInPointAssigned(assigned->GetBrain()).position, Vector3P(98, 0, 200), 1e-5f);
}

TEST_F(TransportGetInTest, ReachIsADistanceAndAFacingWithin45Degrees) {
  Transport *vehicle = Make("Fixture");
  // The driver point (102, 0, 200) faces (-1, 0, 0).
  struct Case {
    float distance, degrees;
    bool checkDir, reached;
  } cases[] = {{1.9f, 0, false, true}, {2.1f, 0, false, false}, {1.0f, 44, true, true},
               {1.0f, 46, true, false}, {1.0f, 180, false, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.distance);
    SCOPED_TRACE(c.degrees);
    Person *person = Facing(Crew(Vector3P(102, 0, 200 + c.distance)), c.degrees, Vector3P(-1, 0, 0));
    // Starts at a value no squared distance can have, so the check below proves that the output is
    // written even when the answer is no.
    float dist2 = -1;
    EXPECT_EQ(vehicle->CanReachDriver(person, 4, dist2, c.checkDir), c.reached);
    EXPECT_NEAR(dist2, c.distance * c.distance, 1e-4f);
  }
}

// ---- queries ----

TEST_F(TransportGetInTest, CompartmentsFreeSeatsAndMembershipFollowTheSeats) {
  // Seats are filled through the plain setters, so nothing here depends on the get-in code. Seat 2
  // has no entry of its own in cargoCompartments and takes the last one, 2. The driver's 4 comes
  // from driverCompartments, and a person outside gets 0.
  Transport *vehicle = Make("Fixture");
  Person *driver = Crew(), *gunner = Crew(), *rider = Crew(), *body = Crew(), *stranger = Crew();
  vehicle->SetDriver(driver);
  T1(vehicle)->SetGunner(gunner);
  vehicle->SetCargoMan(2, rider);
  body->SetDead(true);
  vehicle->SetCargoMan(0, body);
  EXPECT_EQ(vehicle->GetCompartments(rider), 2);
  EXPECT_EQ(vehicle->GetCompartments(driver), 4);
  EXPECT_EQ(vehicle->GetCompartments(gunner), 2);
  EXPECT_EQ(vehicle->GetCompartments(stranger), 0);
  // Of three seats, 2 holds the rider and 0 the body, which leaves seat 1. A dead body still
  // counts as occupying its seat here, although GetInCargo would put it out to make room.
  EXPECT_EQ(vehicle->FreeCargoPositions(), 1);
  for (Person *inside : {driver, gunner, rider, body}) EXPECT_TRUE(vehicle->IsInVehicle(inside));
  EXPECT_FALSE(vehicle->IsInVehicle(stranger));
}

// ---- getting in ----

TEST_F(TransportGetInTest, GettingInAsDriverMovesOutSetsTheSeatAndTellsEveryone) {
  // Hiding is used because its hide flag is what the two checks for a fully hidden driver rely on.
  Transport *vehicle = Make("Hiding");
  Watch(vehicle, EEGetIn);
  Person *person = Crew();
  // The light and the fast move mode are set beforehand so that their values afterwards, off and
  // formation, can come from the get-in alone and not from defaults.
  person->SetLightOn(true);
  vehicle->SetMoveMode(VMMFast);
  vehicle->GetInDriver(person, true);
  EXPECT_EQ(vehicle->GetDriver(), person);
  EXPECT_FALSE(person->IsMovedIn());
  EXPECT_EQ(person->GetHierParent(), vehicle);
  EXPECT_FALSE(person->IsLightOn());
  EXPECT_EQ(person->GetBrain()->GetInVehicle(), vehicle);
  EXPECT_EQ(person->GetCrewRefreshes(), 1);
  const GameValue seen = Seen();
  // Type and size are asserted before the elements are read, so a missing event ends the test here
  // instead of indexing into an empty value.
  ASSERT_EQ(seen.GetType(), GameArray);
  ASSERT_EQ(seen.GetArray().Size(), 3);
  EXPECT_EQ(entitytest::ObjectOf(seen.GetArray()[0]), vehicle);
  EXPECT_STREQ(seen.GetArray()[1].GetString().Data(), "driver");
  EXPECT_EQ(entitytest::ObjectOf(seen.GetArray()[2]), person);
  EXPECT_EQ(Requests("getin"), 1);
  EXPECT_EQ(world.GetPersonsInsideCount(), 1);
  EXPECT_EQ(world.GetLastPersonInside(), person);
  EXPECT_EQ(vehicle->GetDriverHidden(), 1.0f);
  EXPECT_EQ(vehicle->GetDriverHiddenWanted(), 1.0f);
  EXPECT_EQ(person->GetSwitchedAction(), vehicle->GetDriverAction());
  EXPECT_EQ(vehicle->GetMoveMode(), VMMFormation);

  Transport *quiet = Make("Fixture");
  Watch(quiet, EEGetIn);
  // The last argument turns off both the event and the sound, while the seat is still taken. Watch
  // has just removed the value left by the first vehicle, and the request count stays at 1.
  quiet->GetInDriver(Crew(), false);
  EXPECT_TRUE(SeenNothing());
  EXPECT_EQ(Requests("getin"), 1);
}

TEST_F(TransportGetInTest, ACrewSoundStillPlayingIsNotStartedAgain) {
  Transport *vehicle = Make("Fixture");
  vehicle->GetInCargo(Crew(), true, -1);
  ASSERT_EQ(Requests("getin"), 1);
  // The recorded sound does not advance by itself, so the test sets its state by hand. While it is
  // playing, a second get-in asks for nothing new.
  Sound().Last()->playing = true;
  vehicle->GetInCargo(Crew(), true, -1);
  EXPECT_EQ(Requests("getin"), 1);
  // The playing flag is still set here, so a terminated sound counts as finished whatever that
  // flag says, and the third get-in makes a second request. The three riders just fill the three
  // seats.
  Sound().Last()->terminated = true;
  vehicle->GetInCargo(Crew(), true, -1);
  EXPECT_EQ(Requests("getin"), 2);
}

TEST_F(TransportGetInTest, ADeadBodyInTheCargoSeatIsPutOutFirst) {
  Transport *vehicle = Make("Fixture");
  Person *body = Seated(Crew());
  body->SetDead(true);
  body->SetPosition(Here);
  // The body is placed through the setter, after being taken out of the landscape, so no event or
  // sound from its own boarding disturbs the counts.
  vehicle->SetCargoMan(0, body);
  Watch(vehicle, EEGetOut);
  Person *person = Crew();
  // Index -1 means any seat. Seat 0 is chosen although seats 1 and 2 are empty, so the search
  // accepts a seat with a dead occupant in passing. SeatA, the first entry of cargoAction,
  // confirms that the newcomer is in seat 0.
  vehicle->GetInCargo(person, true, -1);
  EXPECT_EQ(vehicle->GetCargoMan(0), person);
  EXPECT_EQ(vehicle->GetCargoMan(1), nullptr);
  EXPECT_EQ(person->GetSwitchedAction(), RStringB("SeatA"));
  // Put out without events at seat 0's point (101, 0, 198), facing away
  // from its direction (1, 0, 0).
  EXPECT_TRUE(SeenNothing());
  EXPECT_TRUE(body->IsMovedIn());
  testsupport::ExpectNear(body->GetPosition(), Vector3P(101, 0, 198), 1e-5f);
  testsupport::ExpectNear(body->GetTransform().Direction(), Vector3P(-1, 0, 0), 1e-5f);
}

TEST_F(TransportGetInTest, AGetInCargoWithoutAnExistingFreeSeatChangesNothing) {
  struct Case {
    const char *type;
    int index;
  } cases[] = {{"NoCargo", -1}, {"Fixture", 7}, {"Fixture", 3}, {"Fixture", -2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.index);
    Transport *vehicle = Make(c.type);
    Person *person = Crew();
    lines.lines.clear();
    vehicle->GetInCargo(person, true, c.index);
    EXPECT_EQ(Lines("No free position in cargo"), 1);
    // The refusal has to come before the person is moved out. Otherwise somebody turned away would
    // be left neither in the landscape nor in a seat.
    EXPECT_TRUE(person->IsMovedIn());
    EXPECT_EQ(person->GetBrain()->GetInVehicle(), nullptr);
    EXPECT_FALSE(vehicle->IsInVehicle(person));
  }
}

TEST_F(TransportGetInTest, ATurretGetInHidesByTypeAndRefusesALivingGunner) {
  Transport *vehicle = Make("Hiding");
  Person *person = Crew();
  // Hiding needs two things to agree: the hide flag of the vehicle type and canHideGunner of the
  // turret. T1 has both and goes straight to 1, while T0 lacks the second and stays at 0.
  vehicle->GetInTurret(T1(vehicle), person, true);
  EXPECT_EQ(T1(vehicle)->GetGunner(), person);
  EXPECT_EQ(T1(vehicle)->GetCrewHidden(), 1.0f);
  EXPECT_EQ(T1(vehicle)->GetCrewHiddenWanted(), 1.0f);
  EXPECT_EQ(person->GetSwitchedAction(), RStringB("ActT1"));
  // T0 cannot hide its gunner.
  vehicle->GetInTurret(T0(vehicle), Crew(), false);
  EXPECT_EQ(T0(vehicle)->GetCrewHidden(), 0.0f);

  Person *late = Crew();
  lines.lines.clear();
  vehicle->GetInTurret(T1(vehicle), late, true);
  // The refusal is logged with the text of the failed condition, so rewording that condition
  // changes what this line finds. The sitting gunner keeps the seat and the late one stays in the
  // landscape.
  EXPECT_EQ(Lines("gunner->IsDamageDestroyed()"), 1);
  EXPECT_EQ(T1(vehicle)->GetGunner(), person);
  EXPECT_TRUE(late->IsMovedIn());
}

TEST_F(TransportGetInTest, AUnitInsideAnotherVehicleGetsOutOfItFirst) {
  Transport *first = Make("Fixture");
  Transport *second = Make("Fixture");
  Person *person = Crew();
  first->GetInCargo(person, false, -1);
  // The old vehicle is left before the new seat is set. The get-out is recorded as an ordinary one
  // with events, even though both get-ins here were asked to run without them.
  second->GetInDriver(person, false);
  const auto &records = person->GetBrain()->GetOutRecords();
  ASSERT_EQ(records.Size(), 1);
  EXPECT_EQ(records[0].kind, AIBrain::GetOutRecord::Process);
  EXPECT_EQ(records[0].vehicle.GetLink(), first);
  EXPECT_FALSE(records[0].eject);
  EXPECT_TRUE(records[0].events);
  EXPECT_FALSE(first->IsInVehicle(person));
  EXPECT_EQ(second->GetDriver(), person);
}

TEST_F(TransportGetInTest, ACargoSoldierWhoGetsOutStandsAtTheGetOutPoint) {
  struct Case {
    const char *what;
    Vector3P offset, position;
  } cases[] = {
      // Seat 0's point (101, 0, 198) faces (1, 0, 0): the soldier faces
      // (-1, 0, 0), and the offset (aside, up, forward) is in that frame.
      {"no offset", Vector3P(0, 0, 0), Vector3P(101, 0, 198)},
      {"aside and up", Vector3P(0.7f, 0.7f, 0), Vector3P(101, 0.7f, 198.7f)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Transport *vehicle = Make("Fixture");
    Person *soldier = Crew();
    vehicle->GetInCargo(soldier, false, -1);
    AIBrain *unit = soldier->GetBrain();
    // The cargo flag is set by hand so that its being cleared can be seen afterwards. The same
    // goes for the get-out list, which holds this unit until LeaveVehicle removes it.
    unit->SetInCargo(true);
    ASSERT_EQ(vehicle->GetCargoMan(0), soldier);
    vehicle->AddGetOutUnit(unit);
    Watch(vehicle, EEGetOut);
    // For a soldier facing (-1, 0, 0) with up (0, 1, 0), aside is (0, 0, 1). The offset (0.7, 0.7,
    // 0) therefore adds 0.7 to z and 0.7 to the height, giving (101, 0.7, 198.7). The get-out
    // event runs although both flags are false.
    EXPECT_TRUE(unit->LeaveVehicle(false, false, c.offset));
    EXPECT_EQ(vehicle->GetCargoMan(0), nullptr);
    EXPECT_FALSE(vehicle->IsInVehicle(soldier));
    EXPECT_EQ(unit->GetInVehicle(), nullptr);
    EXPECT_FALSE(unit->IsInCargo());
    EXPECT_EQ(vehicle->GetGetOutUnits().Size(), 0);
    EXPECT_TRUE(soldier->IsMovedIn());
    EXPECT_TRUE(world.Vehicles().IsPresent(soldier));
    testsupport::ExpectNear(soldier->GetPosition(), c.position, 1e-5f);
    testsupport::ExpectNear(soldier->GetTransform().Direction(), Vector3P(-1, 0, 0), 1e-5f);
    EXPECT_FALSE(SeenNothing()) << "the get-out event";
  }
}

// ---- the effective commander ----

TEST_F(TransportGetInTest, TheNewcomerCommandsUnlessABetterCommanderSits) {
  {
    Transport *vehicle = Make("Fixture");
    Person *driver = Crew();
    vehicle->GetInDriver(driver, false);
    EXPECT_EQ(vehicle->GetEffCommander(), driver);
  }
  {
    Transport *vehicle = Make("Fixture");
    Person *gunner = Crew();
    // T0 has commanding 0.5, enough for its gunner to stay in command when a driver joins later.
    vehicle->GetInTurret(T0(vehicle), gunner, false);
    EXPECT_EQ(vehicle->GetEffCommander(), gunner);
    vehicle->GetInDriver(Crew(), false);
    EXPECT_EQ(vehicle->GetEffCommander(), gunner);
  }
  {
    Transport *vehicle = Make("Fixture");
    // The setter fills the seat without choosing a commander, so the vehicle starts with none. The
    // rider who follows does not take over, which shows that a cargo seat gives no claim to
    // command.
    vehicle->SetDriver(Seated(Crew()));
    vehicle->GetInCargo(Crew(), false, -1);
    EXPECT_EQ(vehicle->GetEffCommander(), nullptr);
  }
  {
    // Both turrets of Flat have commanding 0 and no primary role. With a driver and then a gunner
    // in T0, there is no effective commander at the end.
    Transport *vehicle = Make("Flat");
    vehicle->GetInDriver(Crew(), false);
    vehicle->GetInTurret(T0(vehicle), Crew(), false);
    EXPECT_EQ(vehicle->GetEffCommander(), nullptr);
  }
}

TEST_F(TransportGetInTest, APlayerCommanderLetsTheWeaponsFireAndDropsSuppressiveFire) {
  Transport *vehicle = Make("Fixture");
  vehicle->SetSuppressiveFire(EntityAIFull::SuppressiveFireYes);
  // The flags are raised on the vehicle and on both turrets first, so that finding them lowered
  // proves that the get-in reached each of these weapon states.
  vehicle->GetWeaponsState()._fire._firePrepareOnly = true;
  T0(vehicle)->GetWeaponsState()._fire._firePrepareOnly = true;
  T1(vehicle)->GetWeaponsState()._fire._firePrepareOnly = true;
  Person *player = Crew();
  // The player has to be known to the world before the get-in, because the choice of commander and
  // what follows from it happen during that call.
  world.SetRealPlayer(player);
  vehicle->GetInDriver(player, false);
  EXPECT_EQ(vehicle->GetEffCommander(), player);
  EXPECT_EQ(vehicle->GetSuppressiveFire(), EntityAIFull::SuppressiveFireNo);
  EXPECT_FALSE(vehicle->GetWeaponsState()._fire._firePrepareOnly);
  EXPECT_FALSE(T0(vehicle)->GetWeaponsState()._fire._firePrepareOnly);
  EXPECT_FALSE(T1(vehicle)->GetWeaponsState()._fire._firePrepareOnly);
}

TEST_F(TransportGetInTest, ABetterEffectiveCommanderWeighsGroupPlayerLeaderAndRank) {
  // The rows set the rules against each other. A higher rank wins and an equal one does not.
  // Leading the group beats rank, so a private who leads replaces a sergeant. Belonging to another
  // group, or a player in command, blocks the newcomer even when he leads and outranks the
  // commander.
  struct Case {
    const char *name;
    bool otherGroup, effectivePlayer, leader;
    Rank commanderRank, newcomerRank;
    bool better;
  } cases[] = {
      {"private against sergeant", false, false, false, RankPrivate, RankSergeant, true},
      {"sergeant against private", false, false, false, RankSergeant, RankPrivate, false},
      {"equal ranks", false, false, false, RankCorporal, RankCorporal, false},
      {"the newcomer leads", false, false, true, RankSergeant, RankPrivate, true},
      {"another group", true, false, true, RankPrivate, RankSergeant, false},
      {"a player commands", false, true, true, RankPrivate, RankSergeant, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Transport *vehicle = Make("Fixture");
    Person *commander = Crew();
    vehicle->GetInDriver(commander, false);
    ASSERT_EQ(vehicle->GetEffCommander(), commander);
    static_cast<AIUnit *>(commander->GetBrain())->SetRank(c.commanderRank);
    Person *newcomer = Crew();
    static_cast<AIUnit *>(newcomer->GetBrain())->SetRank(c.newcomerRank);
    if (c.otherGroup) {
      Ref<AIGroup> other = new AIGroup();
      // Crew has put the newcomer into the shared group, so he is moved over before the question
      // is asked. He is made leader of the other group to show that leading elsewhere does not
      // help, and he leaves it again before the local reference to that group ends.
      group->RemoveUnit(newcomer->GetBrain());
      other->AddUnit(newcomer->GetBrain());
      other->SetLeader(newcomer->GetBrain());
      EXPECT_EQ(vehicle->IsBetterEffCommander(newcomer->GetBrain()), c.better);
      other->RemoveUnit(newcomer->GetBrain());
      continue;
    }
    if (c.effectivePlayer) world.SetRealPlayer(commander);
    group->SetLeader(c.leader ? newcomer->GetBrain() : nullptr);
    EXPECT_EQ(vehicle->IsBetterEffCommander(newcomer->GetBrain()), c.better);
    // World and group live on through the loop, so player and leader are reset here. Otherwise a
    // later row would inherit them and pass or fail for the wrong reason.
    world.SetRealPlayer(nullptr);
    group->SetLeader(nullptr);
  }
}

// ---- getting out ----

TEST_F(TransportGetInTest, TheDriverGetsOutIntoTheWorldAndTheEngineStops) {
  Transport *vehicle = Make("Fixture");
  Person *driver = Crew();
  vehicle->GetInDriver(driver, false);
  vehicle->EngineOn();
  ASSERT_TRUE(vehicle->IsEngineOn());
  // The vehicle's velocity is set so that the driver can be seen to carry it along. A person put
  // down at rest would show (0, 0, 0) instead of (1, 0, 2).
  vehicle->SetSpeed(Vector3P(1, 0, 2));
  Watch(vehicle, EEGetOut);
  // An engine event carries the new state as its second argument. Storing it separately from the
  // get-out arguments keeps the two events from overwriting each other.
  vehicle->GetEventHandlers(EEEngine).Add(RString("engine = _this select 1"));
  vehicle->GetOutDriver(At(Vector3P(103, 0, 200)), false, true);
  EXPECT_EQ(vehicle->GetDriver(), nullptr);
  EXPECT_TRUE(driver->IsMovedIn());
  testsupport::ExpectNear(driver->GetPosition(), Vector3P(103, 0, 200), 1e-5f);
  EXPECT_TRUE(world.Vehicles().IsPresent(driver));
  EXPECT_EQ(driver->GetPlayedMove(), RStringB("GetOutLow"));
  EXPECT_EQ(driver->GetPlayedMoveBlend(), 2.5f);
  testsupport::ExpectNear(driver->GetSpeed(), Vector3P(1, 0, 2), 1e-6f);
  EXPECT_EQ(driver->GetBrain()->GetInVehicle(), nullptr);
  ASSERT_EQ(Seen().GetType(), GameArray);
  EXPECT_STREQ(Seen().GetArray()[1].GetString().Data(), "driver");
  EXPECT_EQ(Requests("getout"), 1);
  EXPECT_FALSE(vehicle->IsEngineOn());
  const GameValue engine = entitytest::MissionGlobal(world, "engine");
  ASSERT_EQ(engine.GetType(), GameBool);
  EXPECT_FALSE(engine.GetBool());
  EXPECT_EQ(vehicle->GetEffCommander(), nullptr);

  // Ejecting keeps the engine running.
  Transport *ejected = Make("Fixture");
  ejected->GetInDriver(Crew(), false);
  ejected->EngineOn();
  // The second argument means eject, and it is what separates this call from the one above, after
  // which the engine was off. The last argument being false leaves out the event and sound.
  ejected->GetOutDriver(At(Here), true, false);
  EXPECT_TRUE(ejected->IsEngineOn());
}

TEST_F(TransportGetInTest, ALeavingCommanderTakesTheLightsAndTheManualFireOfItsSeat) {
  struct Case {
    const char *seat;
    bool clearsManualFire;
  } cases[] = {{"driver", true}, {"commander", true}, {"turret", true}, {"gunner", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.seat);
    Transport *vehicle = Make("Fixture");
    Person *person = Crew();
    const std::string seat = c.seat;
    if (seat == "driver") vehicle->GetInDriver(person, false);
    else if (seat == "gunner") vehicle->GetInGunner(person, false);
    else vehicle->GetInCommander(person, false);
    ASSERT_EQ(vehicle->GetCommanderBrain(), person->GetBrain());
    vehicle->SetLightOn(true);
    vehicle->SetManualFire(true);
    // Set by hand so that all four seats start from the same state, whatever the get-in decided.
    // The lights and manual fire are switched on for the same reason.
    vehicle->SetEffCommander(person);
    if (seat == "driver") {
      vehicle->GetOutDriver(At(Here), true, false);
    } else if (seat == "gunner") {
      vehicle->GetOutGunner(At(Here), false);
    } else if (seat == "commander") {
      vehicle->GetOutCommander(At(Here), false);
    } else {
      // GetOutTurret works on a context rather than on the turret itself, so the lookup must
      // succeed before the call.
      TurretContext context;
      ASSERT_TRUE(vehicle->FindTurretByTurret(T0(vehicle), context));
      vehicle->GetOutTurret(context, At(Here), false);
    }
    EXPECT_FALSE(vehicle->IsInVehicle(person));
    EXPECT_FALSE(vehicle->IsLightOn());
    EXPECT_EQ(vehicle->GetEffCommander(), nullptr);
    EXPECT_EQ(vehicle->IsManualFire(), !c.clearsManualFire);
  }
}

TEST_F(TransportGetInTest, APersonStillInTheLandscapeIsPlacedButListedOnce) {
  Transport *vehicle = Make("Fixture");
  Person *listed = Crew();
  world.AddVehicle(listed);
  // The setter leaves the person in the world's list, so he is seated and listed at once. Getting
  // out has to place him without adding him a second time.
  vehicle->SetCargoMan(0, listed);
  lines.lines.clear();
  vehicle->GetOutCargo(listed, At(Vector3P(104, 0, 200)), false);
  EXPECT_EQ(Lines("already in landscape"), 1);
  testsupport::ExpectNear(listed->GetPosition(), Vector3P(104, 0, 200), 1e-5f);
  // A single delete is enough to make him absent, which proves that he was listed once.
  world.Vehicles().Delete(listed);
  EXPECT_FALSE(world.Vehicles().IsPresent(listed));
  EXPECT_EQ(vehicle->GetCargoMan(0), nullptr);

  // Still moving out: the move-out is cancelled.
  Person *moving = Crew();
  world.AddVehicle(moving);
  // This person is in the world's list when boarding, so leaving the landscape is not finished at
  // once and the seat is taken while the move-out is still under way. Getting out at that moment
  // returns him to the landscape at the new position.
  vehicle->GetInCargo(moving, false, -1);
  ASSERT_TRUE(moving->IsMoveOutInProgress());
  lines.lines.clear();
  vehicle->GetOutCargo(moving, At(Vector3P(105, 0, 200)), false);
  EXPECT_EQ(Lines("Getting out while IsMoveOutInProgress"), 1);
  EXPECT_TRUE(moving->IsMovedIn());
  testsupport::ExpectNear(moving->GetPosition(), Vector3P(105, 0, 200), 1e-5f);

  Person *stranger = Crew();
  lines.lines.clear();
  // Somebody who is not in a cargo seat is refused with a log line and keeps his position, so a
  // wrong call cannot carry a person to the vehicle.
  vehicle->GetOutCargo(stranger, At(Here), true);
  EXPECT_EQ(Lines("Unit is not in cargo"), 1);
  testsupport::ExpectNear(stranger->GetPosition(), Vector3P(90, 0, 200), 1e-5f);
}

TEST_F(TransportGetInTest, APersonIsPutDownFacingAwayAndMovedByTheOffset) {
  WorldGetInPoint point;
  point.position = Vector3P(102, 0, 200);
  point.direction = Vector3P(1, 0, 0);
  // The person faces the opposite of the point's direction, (-1, 0, 0), and the offset is applied
  // in that turned frame. One step forward takes x from 102 to 101, and 0.7 up becomes the height.
  const Matrix4P frame = Transport::GetOutTransform(point, Vector3P(0, 0.7f, 1));
  testsupport::ExpectNear(frame.Direction(), Vector3P(-1, 0, 0), 1e-6f);
  testsupport::ExpectNear(frame.DirectionUp(), Vector3P(0, 1, 0), 1e-6f);
  testsupport::ExpectNear(frame.Position(), Vector3P(101, 0.7f, 200), 1e-5f);
}

// ---- crew check ----

TEST_F(TransportGetInTest, TheCrewCheckNamesEveryPositionStandingInTheLandscape) {
  struct Case {
    const char *seat, *line;
  } cases[] = {{"cargo", "ManCargo 2 invalid"}, {"driver", "Driver invalid"}, {"gunner", "Gunner invalid"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.seat);
    Transport *vehicle = Make("Fixture");
    vehicle->SetDriver(Seated(Crew()));
    T0(vehicle)->SetGunner(Seated(Crew()));
    vehicle->SetCargoMan(1, Seated(Crew()));
    // The properly seated crew is checked first and must pass without a line, so whatever is
    // logged afterwards comes from the stray person.
    lines.lines.clear();
    EXPECT_TRUE(vehicle->CheckCrew());
    EXPECT_TRUE(lines.lines.empty());
    // Not passed through Seated, so this person is still in the landscape while holding a seat,
    // the state the check has to find. In the driver case he replaces the seated driver; the other
    // two seats were empty.
    Person *stray = Crew();
    const std::string seat = c.seat;
    if (seat == "cargo") vehicle->SetCargoMan(2, stray);
    else if (seat == "driver") vehicle->SetDriver(stray);
    else T1(vehicle)->SetGunner(stray);
    EXPECT_FALSE(vehicle->CheckCrew());
    // The first line names the person and the vehicle, the second the position, with cargo seats
    // counted from 0. The count is asserted before the lines are read.
    ASSERT_EQ(lines.lines.size(), 2u);
    const std::string expected = std::string("Error: Crew ") + stray->GetDebugName().Data() + " of " +
                                 vehicle->GetDebugName().Data() + " in landscape";
    EXPECT_NE(lines.lines[0].find(expected), std::string::npos) << lines.lines[0];
    EXPECT_NE(lines.lines[1].find(c.line), std::string::npos) << lines.lines[1];
  }
}

// ---- hooks ----

TEST_F(TransportGetInTest, TheGetInHooksAnswerReadyAndDerivedVehiclesAreCalled) {
  Transport *plain = Make("Fixture");
  // The base hooks accept a null brain and a null turret and answer that the vehicle is ready, so
  // a type with no preparation of its own does not hold anyone up.
  EXPECT_TRUE(plain->PrepareGetOut(nullptr));
  EXPECT_TRUE(plain->PrepareGetIn(GIPCargo, nullptr, 0));
  plain->GetOutFinished(nullptr);
  plain->GetInFinished(GIPDriver, nullptr, -1);

  // The vehicle is kept as a Transport pointer, so each call has to go through the virtual slot to
  // reach the override. The cast further down is valid because Make created a HookedVehicle here.
  Transport *hooked = Make<HookedVehicle>("Fixture");
  EXPECT_FALSE(hooked->PrepareGetOut(nullptr));
  hooked->GetOutFinished(nullptr);
  EXPECT_FALSE(hooked->PrepareGetIn(GIPTurret, T0(hooked), -1));
  hooked->GetInFinished(GIPTurret, T0(hooked), -1);
  EXPECT_EQ(static_cast<HookedVehicle *>(hooked)->calls,
            (std::vector<std::string>{"prepare out", "out finished", "prepare in", "in finished"}));
}

} // namespace transportgetintest
