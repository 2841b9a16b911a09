// The crew leaving a crewed vehicle and moving inside it: unloading the
// cargo and removing the dead with their offsets, the removals of a step,
// the on-land test, ejecting single persons and the whole crew, leaving a
// stopping vehicle, the player's get-out with its fade-out activity, and
// the moves between seats. The fixture type has a driver, turrets T0 (the
// primary gunner) and T1 (the primary observer, ejecting its dead) and 7
// cargo seats, and ejects its dead driver and cargo.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Soldiers/activities.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/turretFunctors.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"

namespace crewseatstest {

// The text is not complete config by itself: SetUp passes it through crewtest::WithCrewKeys before
// UseCrew loads it. Hiding differs from Fixture only in hideProxyInCombat, and Other adds nothing,
// so it gives the same seats under a second type name. The two cargoAction entries are what the
// seat-change tests rely on: seat 1 takes the second one, "CargoB".
std::string SeatsConfig() {
  return R"(
class NewTurret { TURRET_KEYS; };
class Plain : NewTurret { primaryGunner = 0; commanding = 0; };
class CfgVehicles {
  CREWMAN_CLASSES;
  class Vehicle { scope = 2; simulation = "tank"; VEHICLE_KEYS; };
  class Fixture : Vehicle {
    transportSoldier = 7; ejectDeadDriver = 1; ejectDeadCargo = 1; cargoAction[] = {"CargoA", "CargoB"};
    class Turrets { class T0 : Plain { primaryGunner = 1; }; class T1 : Plain { primaryObserver = 1; ejectDeadGunner = 1; }; };
  };
  class Hiding : Fixture { hideProxyInCombat = 1; };
  class Other : Fixture {};
};
)";
}

// A vehicle whose get-out hooks are recorded and whose activities the test
// reaches.
class SeatsVehicle : public Transport {
public:
  using Transport::Transport;
  // The get-out activity asks this before it lets the unit out. While the answer is false, the
  // activity keeps running and its fade stays where it was; the counter shows that the question
  // was put.
  bool PrepareGetOut(AIBrain *unit) override {
    ++prepares;
    return ready;
  }
  void GetOutFinished(AIBrain *unit) override { finished.push_back(unit); }
  // Gives null both for an index past the last activity and for an activity of another kind, so a
  // test can assert on the result without checking the count first.
  ActivityGetOut *GetOut(int index) const {
    return index < _activities.Size() ? dynamic_cast<ActivityGetOut *>(_activities[index].GetRef()) : nullptr;
  }
  // Starts true so that a get-out goes through unless a test holds it back.
  bool ready = true;
  int prepares = 0;
  std::vector<AIBrain *> finished;
};

// The camera's brain is the one the test names.
class SeatsWorld : public entitytest::WorldDouble {
public:
  AIBrain *GetCameraOnBrain() const override { return cameraBrain; }
  AIBrain *cameraBrain = nullptr;
};

// The arguments of one position request. The pointers own nothing, so a request may be read only
// while the fixture still holds the persons and the vehicle. In the tests cargo is -1 when the
// move does not name a cargo seat.
struct ChangeRequest {
  Person *person, *other;
  EntityAIFull *vehicle;
  int action, cargo;
};
class SeatsNetwork : public NetworkManager {
public:
  // Records the request and does nothing else. No answer comes back, so the seats stay as
  // ChangePosition left them and a test can tell asking from moving.
  void AskForChangePosition(Person *person, EntityAIFull *vehicle, int32_t action, Person *other,
                            int32_t cargoIndex) override {
    requests.push_back({person, other, vehicle, action, cargoIndex});
  }
  std::vector<ChangeRequest> requests;
};

using Record = AIBrain::GetOutRecord;

class CrewSeatsTest : public crewtest::CrewedTypeTest {
protected:
  void SetUp() override {
    UseWorld(world, 100000);
    // SetInstance hands back the instance it replaces; TearDown needs it to put the former one in
    // place again.
    previousNetwork = NetworkManager::SetInstance(&network);
    // The tests use mode 1 for a single-player mission and mode 0 for a network game. Those that
    // need the network switch it themselves.
    world.SetMode(1);
    UseCrew(crewtest::WithCrewKeys(SeatsConfig()));
    crewType = typetest::LoadType<EntityAITypePlain>("Crewman");
    group = new AIGroup();
  }
  // Takes the links apart from the outside in. The world lets go of the player and the camera
  // first, then the seats are emptied while the vehicles still exist, and persons drop their
  // brains before either list is cleared. The types go after the vehicles built from them, and the
  // base class cleans up last.
  void TearDown() override {
    world.SetRealPlayer(nullptr);
    world.cameraBrain = nullptr;
    // The camera lets go of a vehicle it moved to.
    world.SwitchCameraTo(nullptr, 0, false);
    for (Transport *vehicle : vehicles) {
      crewtest::EmptySeats(*vehicle);
    }
    vehicles.clear();
    for (Person *person : crew) person->SetBrain(nullptr);
    crew.clear();
    brains.clear();
    group = nullptr;
    crewType = nullptr;
    types.clear();
    NetworkManager::SetInstance(previousNetwork);
    crewtest::CrewedTypeTest::TearDown();
  }
  // Makes a type for every vehicle and keeps both in the fixture's lists, so the returned plain
  // pointer stays good until TearDown. Without a model the vehicle has no shape from the caller;
  // the fade test passes one because it checks the level held loaded.
  SeatsVehicle *Vehicle(const char *name = "Fixture", LODShapeWithShadow *model = nullptr) {
    types.push_back(Make(name, model));
    vehicles.push_back(new SeatsVehicle(types.back(), nullptr, true));
    return vehicles.back();
  }
  // A person with a brain in the group (unless asked otherwise) riding in
  // the vehicle when one is given.
  Person *Crew(Transport *in = nullptr, bool grouped = true) {
    crew.push_back(new Person(nullptr, crewType, CreateObjectId{}));
    auto *brain = new AIBrain();
    // The list takes a reference before the brain is linked to anything, so the brain outlives a
    // get-out or a seat change that drops the person.
    brains.push_back(brain);
    brain->SetPerson(crew.back());
    crew.back()->SetBrain(brain);
    // The group matters to the results: ejecting a unit makes its group drop the vehicle, which
    // Removed counts, and EjectCrew passes over units without a group.
    if (grouped) group->AddUnit(brain);
    // This sets the brain's side only. The caller still has to put the person in a seat with
    // SetDriver, SetGunner or SetCargoMan.
    if (in) brain->SetInVehicle(in);
    return crew.back();
  }
  // Sets both sides of a cargo place, the vehicle's seat and the brain's in-cargo flag, which
  // ChangePosition is also expected to keep in step.
  Person *Cargo(Transport *vehicle, int seat) {
    Person *person = Crew(vehicle);
    vehicle->SetCargoMan(seat, person);
    person->GetBrain()->SetInCargo(true);
    return person;
  }
  // Copies the records of one kind in the order they were made. A living unit's get-out can leave
  // more than one record, so the tests filter by kind instead of counting them all.
  static std::vector<Record> RecordsOf(const Person *person, Record::Kind kind) {
    std::vector<Record> out;
    for (const Record &record : person->GetBrain()->GetOutRecords())
      if (record.kind == kind) out.push_back(record);
    return out;
  }
  static Turret *T0(const Transport *v) { return v->GetTurrets()[0]; }
  static Turret *T1(const Transport *v) { return v->GetTurrets()[1]; }
  // The group is shared by all the vehicles of a test, so callers take this count before the
  // action and compare the difference.
  int Removed() const { return group->GetRemovedVehicles().Size(); }

  // The world and the network stand before the reference lists, so they are destroyed after them.
  SeatsWorld world;
  SeatsNetwork network;
  Ref<EntityAITypePlain> crewType;
  std::vector<Ref<crewtest::OpenTransportType>> types;
  std::vector<Ref<SeatsVehicle>> vehicles;
  std::vector<Ref<Person>> crew;
  std::vector<Ref<AIBrain>> brains;
  Ref<AIGroup> group;

private:
  NetworkManager *previousNetwork = nullptr;
};

// ---- unloading and removing ---------------------------------------------------------------

TEST_F(CrewSeatsTest, UnloadingFansTheLivingAICargoOutAndSkipsPlayersAndTheDead) {
  SeatsVehicle *vehicle = Vehicle();
  EXPECT_EQ(vehicle->GetMaxCargo(), 7);
  EXPECT_FALSE(vehicle->UnloadCargo()) << "an empty cargo";
  // Nine seats are needed to see seven offsets: the player in seat 2 and the dead person in seat 5
  // stay, which leaves 9 - 2 = 7 persons to get out.
  vehicle->SetMaxCargo(9);
  std::vector<Person *> living;
  for (int seat = 0; seat < 9; ++seat) {
    Person *person = Cargo(vehicle, seat);
    if (seat == 2) world.SetRealPlayer(person);
    else if (seat == 5) person->SetDead(true);
    else living.push_back(person);
  }
  const int removed = Removed();
  EXPECT_TRUE(vehicle->UnloadCargo());
  const float step = 0.7f, twice = 0.7f * 2;
  // The offset depends on how many persons went before, not on the seat number. Counting from i =
  // 0, i % 3 picks 0, +0.7 or -0.7 for the first component, and i / 3 gives the number of 0.7
  // steps in the second. For i = 4 that is +0.7 and one step, so {0.7, 0.7, 0}. The person in seat
  // 3 is the third to leave and gets the offset of i = 2.
  const Vector3P offsets[] = {{0, 0, 0}, {step, 0, 0}, {-step, 0, 0}, {0, step, 0},
                              {step, step, 0}, {-step, step, 0}, {0, twice, 0}};
  ASSERT_EQ(living.size(), 7u);
  for (size_t i = 0; i < living.size(); ++i) {
    SCOPED_TRACE(i);
    const std::vector<Record> leaves = RecordsOf(living[i], Record::Leave);
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_TRUE(leaves[0].eject);
    EXPECT_FALSE(leaves[0].parachute);
    EXPECT_EQ(leaves[0].offset, offsets[i]);
  }
  EXPECT_EQ(Removed() - removed, 7) << "each ejected unit's group drops the vehicle";
  EXPECT_TRUE(vehicle->GetCargoMan(2)->GetBrain()->GetOutRecords().Size() == 0) << "the player stays";
  EXPECT_TRUE(vehicle->GetCargoMan(5)->GetBrain()->GetOutRecords().Size() == 0) << "the dead stay";
}

// Seat 1 holds a living person, who is passed over without using up an offset: the dead of seats
// 0, 2 and 3 get the first three. They go through ProcessGetOut with events on, not through
// LeaveVehicle, and unlike in UnloadCargo the count of removed vehicles does not change.
TEST_F(CrewSeatsTest, TheDeadCargoGetsOutWithItsEventsAndTheGroupsKeepTheVehicle) {
  SeatsVehicle *vehicle = Vehicle();
  std::vector<Person *> dead;
  for (int seat = 0; seat < 4; ++seat) {
    Person *person = Cargo(vehicle, seat);
    if (seat != 1) {
      person->SetDead(true);
      dead.push_back(person);
    }
  }
  const int removed = Removed();
  EXPECT_TRUE(vehicle->RemoveDeadCargo());
  const Vector3P offsets[] = {{0, 0, 0}, {0.7f, 0, 0}, {-0.7f, 0, 0}};
  for (size_t i = 0; i < dead.size(); ++i) {
    SCOPED_TRACE(i);
    const std::vector<Record> processed = RecordsOf(dead[i], Record::Process);
    ASSERT_EQ(processed.size(), 1u);
    EXPECT_TRUE(processed[0].eject);
    EXPECT_TRUE(processed[0].events);
    EXPECT_EQ(processed[0].offset, offsets[i]);
    EXPECT_EQ(processed[0].vehicle.GetLink(), vehicle);
  }
  EXPECT_EQ(vehicle->GetCargoMan(1)->GetBrain()->GetOutRecords().Size(), 0);
  EXPECT_EQ(Removed(), removed);
  Transport *empty = Vehicle();
  EXPECT_FALSE(empty->RemoveDeadCargo());
}

// A brain whose get-out clears its person's cargo seat, as the seat get-outs
// do; the walk must go on over the fixed seats.
class SeatClearingUnit : public AIBrain {
public:
  // The path the living take from UnloadCargo. The seat is cleared before the base call, so the
  // person may lose its last reference in the middle of the get-out; the unit itself survives
  // because the test's brains list holds it.
  bool LeaveVehicle(bool eject, bool parachute, const Vector3P &offset) override {
    if (vehicle) vehicle->SetCargoMan(seat, nullptr);
    return AIBrain::LeaveVehicle(eject, parachute, offset);
  }
  // The path the dead take from RemoveDeadCargo, with the same early clearing of the seat.
  void ProcessGetOut(Object *in, bool eject, bool parachute, const Vector3P &offset, bool events) override {
    if (vehicle) vehicle->SetCargoMan(seat, nullptr);
    AIBrain::ProcessGetOut(in, eject, parachute, offset, events);
  }
  Transport *vehicle = nullptr;
  int seat = 0;
};

TEST_F(CrewSeatsTest, AGetOutThatClearsItsSeatLeavesTheWalkOverTheOtherSeats) {
  for (bool dead : {false, true}) {
    SCOPED_TRACE(dead);
    SeatsVehicle *vehicle = Vehicle();
    std::vector<Person *> persons;
    for (int seat = 0; seat < 3; ++seat) {
      // The seat holds the only reference to the person.
      Ref<Person> person = new Person(nullptr, crewType, CreateObjectId{});
      auto *unit = new SeatClearingUnit();
      unit->vehicle = vehicle;
      unit->seat = seat;
      unit->SetPerson(person);
      person->SetBrain(unit);
      unit->SetInVehicle(vehicle);
      brains.push_back(unit);
      person->SetDead(dead);
      vehicle->SetCargoMan(seat, person);
    }
    EXPECT_TRUE(dead ? vehicle->RemoveDeadCargo() : vehicle->UnloadCargo());
    for (int seat = 0; seat < 3; ++seat) EXPECT_EQ(vehicle->GetCargoMan(seat), nullptr);
    // The brains of both rounds pile up in one list, so the units of this round are its last
    // three. Leaving alive makes two records and being removed dead makes one.
    for (size_t i = brains.size() - 3; i < brains.size(); ++i)
      EXPECT_EQ(brains[i]->GetOutRecords().Size(), dead ? 1 : 2) << "every unit got out";
  }
}

TEST_F(CrewSeatsTest, TheStepsRemovalsByBailOutTimeLandAndOwnership) {
  // Two separate rules are checked. Once the bail-out time has passed, the whole crew is ejected,
  // but only on land. The dead are removed when the vehicle is local, and a remote vehicle leaves
  // them in place.
  struct Case {
    const char *name;
    int bailOutMs;  // relative to now
    Vector3P position;
    bool deadCrew, local;
    bool ejects, removes;
  } cases[] = {
      {"bail-out passed on land", -1, Vector3P(55, 0, 55), false, true, true, false},
      {"bail-out passed, water within 5 m", -1, Vector3P(22, 0, 22), false, true, false, false},
      {"bail-out ahead", 1000, Vector3P(55, 0, 55), false, true, false, false},
      {"local, dead crew", 1000, Vector3P(55, 0, 55), true, true, false, true},
      {"remote, dead crew", 1000, Vector3P(55, 0, 55), true, false, false, false},
  };
  std::vector<SeatsVehicle *> made;
  for (size_t i = 0; i < std::size(cases); ++i) made.push_back(Vehicle());
  banktest::DummyEngineScope engine;
  auto landscape = std::make_unique<Landscape>(GEngine, nullptr, true);
  Landscape &land = *landscape;
  ASSERT_TRUE(land.SetDimensions(8, 8, 8, 8, 10.0f));
  GLandscape = &land;
  // Square (1, 1) is water.
  LandscapeTestAccess::SetGeography(land, 1, 1, 2);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    SCOPED_TRACE(c.name);
    SeatsVehicle *vehicle = made[i];
    vehicle->SetPosition(c.position);
    // An offset of -1 ms puts the time just behind the present, and 1000 puts it a second ahead.
    vehicle->SetCrewBailOutTime(Time(Glob().time + c.bailOutMs));
    vehicle->SetLocal(c.local);
    Person *driver = Crew(vehicle), *g0 = Crew(vehicle), *g1 = Crew(vehicle), *cargo = Cargo(vehicle, 3);
    vehicle->SetDriver(driver);
    T0(vehicle)->SetGunner(g0);
    T1(vehicle)->SetGunner(g1);
    for (Person *person : {driver, g0, g1, cargo}) person->SetDead(c.deadCrew);
    // One step is enough for either removal. The bail-out also takes T0's gunner, whom EjectCrew
    // leaves in the seat.
    vehicle->SimulateCrewRemoval();
    for (Person *person : {driver, g0, g1, cargo})
      EXPECT_EQ(RecordsOf(person, Record::Leave).size(), c.ejects ? 1u : 0u);
    // The counts below are about removing the dead, so a case whose living crew has bailed out
    // ends here.
    if (c.ejects) continue;
    // The dead the type ejects: the driver, T1's gunner and the cargo.
    EXPECT_EQ(RecordsOf(driver, Record::Process).size(), c.removes ? 1u : 0u);
    EXPECT_EQ(RecordsOf(g1, Record::Process).size(), c.removes ? 1u : 0u);
    EXPECT_EQ(RecordsOf(cargo, Record::Process).size(), c.removes ? 1u : 0u);
    EXPECT_EQ(RecordsOf(g0, Record::Process).size(), 0u) << "T0 keeps its dead";
  }
  // The landscape belongs to this test and is destroyed at its end, so the global pointer must be
  // cleared before that.
  GLandscape = nullptr;
}

TEST(CrewOnLand, TheSquaresWithinTheRadius) {
  terraintest::TerrainLandscapeScope terrain;
  Landscape &land = terrain.Make(8, 8, 10.0f, [](int, int) { return 0.0f; });
  Landscape *previous = GLandscape;
  GLandscape = &land;
  // The value 2 or 4 alone keeps the square from counting as land, but 8 set together with 4 makes
  // it land again. Neither 0 nor 8 alone stands in the way.
  struct Case {
    int bits;
    bool onLand;
  } cases[] = {{2, false}, {4, false}, {4 | 8, true}, {0, true}, {8, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bits);
    LandscapeTestAccess::SetGeography(land, 3, 4, c.bits);
    // Squares 3 to 4 along x and 4 along z lie within 5 m of (38, 45).
    EXPECT_EQ(Transport::IsOnLand(Vector3P(38, 0, 45), 5), c.onLand);
    // A square farther than the radius does not count.
    EXPECT_TRUE(Transport::IsOnLand(Vector3P(65, 0, 65), 5));
  }
  // Clears what the last case left, so that the checks outside the map depend on square (0, 0)
  // alone.
  LandscapeTestAccess::SetGeography(land, 3, 4, 0);
  // Outside the map the landscape's own query answers with the edge square.
  LandscapeTestAccess::SetGeography(land, 0, 0, 2);
  // A radius of 5 around -10 reaches from -15 to -5 on both axes, so it touches no square of the
  // map and the edge square must decide.
  EXPECT_FALSE(Transport::IsOnLand(Vector3P(-10, 0, -10), 5));
  LandscapeTestAccess::SetGeography(land, 0, 0, 0);
  EXPECT_TRUE(Transport::IsOnLand(Vector3P(-10, 0, -10), 5));
  GLandscape = previous;
}

// ---- single persons and the whole crew ----------------------------------------------------

TEST_F(CrewSeatsTest, EjectingAndRemovingSinglePersons) {
  SeatsVehicle *vehicle = Vehicle();
  // A person can fail to be ejected in three ways: by being the player, by being destroyed itself,
  // or by having a unit whose life state is not alive. The last two are set through different
  // calls, so each has its own row.
  struct Case {
    const char *name;
    bool player, destroyed, brainDead, ejected;
  } cases[] = {
      {"a living AI driver", false, false, false, true},
      {"a player", true, false, false, false},
      {"a destroyed person", false, true, false, false},
      {"a unit not alive", false, false, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Person *driver = Crew(vehicle);
    vehicle->SetDriver(driver);
    if (c.player) world.SetRealPlayer(driver);
    driver->SetDead(c.destroyed);
    if (c.brainDead) driver->GetBrain()->SetLifeState(LifeDead);
    const int removed = Removed();
    EXPECT_EQ(vehicle->EjectUnit(driver), c.ejected);
    const std::vector<Record> leaves = RecordsOf(driver, Record::Leave);
    ASSERT_EQ(leaves.size(), c.ejected ? 1u : 0u);
    EXPECT_EQ(Removed() - removed, c.ejected ? 1 : 0);
    if (c.ejected) {
      EXPECT_TRUE(leaves[0].eject);
      EXPECT_EQ(leaves[0].offset, VZero);
    }
    // Without this the player of one case would still be the player in the next.
    world.SetRealPlayer(nullptr);
  }
  // RemoveDeadUnit refuses a living person and must leave no record behind.
  Person *living = Crew(vehicle);
  EXPECT_FALSE(vehicle->RemoveDeadUnit(living));
  EXPECT_EQ(living->GetBrain()->GetOutRecords().Size(), 0);
}

// Being in a seat is not enough to be ejected. Of the two gunners only T1's goes, T1 being the
// turret that sets ejectDeadGunner, and the cargo rider without a group stays.
TEST_F(CrewSeatsTest, EjectingTheCrewTakesThoseWithAGroup) {
  SeatsVehicle *vehicle = Vehicle();
  Person *driver = Crew(vehicle), *g0 = Crew(vehicle), *g1 = Crew(vehicle);
  vehicle->SetDriver(driver);
  T0(vehicle)->SetGunner(g0);
  T1(vehicle)->SetGunner(g1);
  Person *a = Cargo(vehicle, 0), *b = Cargo(vehicle, 2);
  Person *loner = Crew(vehicle, false);
  vehicle->SetCargoMan(4, loner);
  vehicle->EjectCrew();
  for (Person *person : {driver, g1, a, b}) EXPECT_EQ(RecordsOf(person, Record::Leave).size(), 1u);
  EXPECT_EQ(g0->GetBrain()->GetOutRecords().Size(), 0) << "T0 does not eject its gunner";
  EXPECT_EQ(loner->GetBrain()->GetOutRecords().Size(), 0) << "no group";
}

TEST_F(CrewSeatsTest, LeavingAStoppingVehicle) {
  // Without a driver unit, speed does not matter. An AI driver's state decides first: stopped
  // allows leaving even at speed 3, and stopping forbids it even at 0. In another state the speed
  // decides, with the limit between 0.4 and 0.6. For a player driver the state is ignored and only
  // the speed counts.
  struct Case {
    const char *name;
    bool driver, player;
    int state;
    float speed;
    bool result;
  } cases[] = {
      {"no driver unit", false, false, 0, 3, true},
      {"AI driver stopped", true, false, BrainStopped, 3, true},
      {"AI driver stopping", true, false, BrainStopping, 0, false},
      {"AI driver otherwise, slow", true, false, 0, 0.4f, true},
      {"AI driver otherwise, fast", true, false, 0, 0.6f, false},
      {"player driver stopped, fast", true, true, BrainStopped, 0.6f, false},
      {"player driver, slow", true, true, BrainStopping, 0.4f, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SeatsVehicle *vehicle = Vehicle();
    vehicle->SetSpeed(Vector3P(0, 0, c.speed));
    if (c.driver) {
      Person *driver = Crew(vehicle);
      vehicle->SetDriver(driver);
      driver->GetBrain()->SetState(c.state);
      if (c.player) world.SetRealPlayer(driver);
    }
    EXPECT_EQ(vehicle->CanLeaveStopped(), c.result);
    world.SetRealPlayer(nullptr);
  }
}

// ---- the player's get-out ---------------------------------------------------------------

TEST_F(CrewSeatsTest, GetOutAndEjectShareOneActivity) {
  SeatsVehicle *vehicle = Vehicle();
  Person *rider = Cargo(vehicle, 0);
  AIBrain *unit = rider->GetBrain();
  vehicle->GetOutAction(unit);
  ASSERT_EQ(vehicle->GetActivityCount(), 1);
  ActivityGetOut *activity = vehicle->GetOut(0);
  ASSERT_NE(activity, nullptr);
  EXPECT_FALSE(activity->IsEject());
  EXPECT_EQ(activity->GetUnit(), unit);
  // A second request for the same unit must reuse the running activity. Asking to eject turns that
  // activity into an eject instead of adding another.
  vehicle->GetOutAction(unit);
  vehicle->EjectAction(unit);
  EXPECT_EQ(vehicle->GetActivityCount(), 1);
  EXPECT_EQ(vehicle->GetOut(0), activity);
  EXPECT_TRUE(activity->IsEject());

  // A player driving at 1 m/s ejects at once; at 0.4 m/s the fade starts.
  for (float speed : {1.0f, 0.4f}) {
    SCOPED_TRACE(speed);
    SeatsVehicle *driven = Vehicle();
    Person *driver = Crew(driven);
    driven->SetDriver(driver);
    world.SetRealPlayer(driver);
    driven->SetSpeed(Vector3P(0, 0, speed));
    driven->EjectAction(driver->GetBrain());
    // An immediate eject goes straight to LeaveVehicle and creates no activity. The speeds 1.0 and
    // 0.4 lie on either side of the limit but do not pin its exact value.
    const bool immediate = speed > 0.5f;
    EXPECT_EQ(RecordsOf(driver, Record::Leave).size(), immediate ? 1u : 0u);
    ASSERT_EQ(driven->GetActivityCount(), immediate ? 0 : 1);
    if (!immediate) {
      EXPECT_TRUE(driven->GetOut(0)->IsEject());
    }
    world.SetRealPlayer(nullptr);
  }
}

// The fade grows by 3 per second, so steps of 0.1 s give 0.3, 0.6 and 0.9, and the fourth passes 1
// and lets the unit out. Until then the unit has no get-out record.
TEST_F(CrewSeatsTest, TheFadeLastsAThirdOfASecondForTheUnitTheCameraFollows) {
  enginetest::RecordingEngine engine;
  Engine *previousEngine = GEngine;
  GEngine = &engine;
  Ref<LODShapeWithShadow> model = crewtest::CrewModel();
  SeatsVehicle *vehicle = Vehicle("Fixture", model);
  ASSERT_EQ(vehicle->GetShape(), model.GetRef());
  Person *rider = Cargo(vehicle, 0);
  AIBrain *unit = rider->GetBrain();
  world.cameraBrain = unit;
  world.SetCameraType(1);
  vehicle->EjectAction(unit);
  // Held by reference because the activity is still asked for its level and drawn after its last
  // step.
  Ref<ActivityGetOut> activity = vehicle->GetOut(0);
  ASSERT_TRUE(activity);
  for (float expected : {0.3f, 0.6f, 0.9f}) {
    SCOPED_TRACE(expected);
    EXPECT_TRUE(activity->Simulate(vehicle, 0.1f, 0));
    EXPECT_NEAR(activity->GetFade(), expected, 1e-6f);
    EXPECT_EQ(rider->GetSwitchedCameraType(), 0) << "the gunner view becomes the internal one";
    EXPECT_EQ(activity->GetHeldLevel(), model->LevelRef(0)) << "the first level stays loaded";
    // Cleared before every draw so that exactly one rectangle per Draw can be asserted.
    engine.rects.clear();
    activity->Draw(vehicle);
    ASSERT_EQ(engine.rects.size(), 1u);
    // The low 24 bits are the colour and must be black; the top byte is the opacity. A fade of 0.3
    // gives 0.3 * 255 = 76.5, which may become 76 or 77, so the tolerance is a little over one
    // half.
    const uint32_t color = engine.rects[0].pars.colorTL.Value();
    EXPECT_EQ(color & 0x00FFFFFFu, 0u);
    EXPECT_NEAR(double(color >> 24), double(activity->GetFade() * 255.0f), 0.5001);
    EXPECT_EQ(unit->GetOutRecords().Size(), 0);
  }
  EXPECT_FALSE(activity->Simulate(vehicle, 0.1f, 0)) << "the fourth step ends it";
  const std::vector<Record> leaves = RecordsOf(rider, Record::Leave);
  ASSERT_EQ(leaves.size(), 1u);
  EXPECT_TRUE(leaves[0].eject);
  EXPECT_EQ(leaves[0].offset, VZero);
  EXPECT_EQ(vehicle->finished, std::vector<AIBrain *>{unit});
  EXPECT_EQ(activity->GetHeldLevel(), nullptr);
  // The camera on another unit: no black.
  world.cameraBrain = nullptr;
  engine.rects.clear();
  activity->Draw(vehicle);
  EXPECT_TRUE(engine.rects.empty());
  GEngine = previousEngine;
}

// The camera is not on this unit, so nothing is faded step by step: once the vehicle is ready, the
// fade jumps from 0 to 1 in a single step and the unit leaves.
TEST_F(CrewSeatsTest, AnotherUnitLeavesInTheFirstStepWhenTheVehicleIsReady) {
  SeatsVehicle *vehicle = Vehicle();
  Person *rider = Cargo(vehicle, 0);
  vehicle->GetOutAction(rider->GetBrain());
  Ref<ActivityGetOut> activity = vehicle->GetOut(0);
  vehicle->ready = false;
  EXPECT_TRUE(activity->Simulate(vehicle, 0.1f, 0));
  EXPECT_EQ(activity->GetFade(), 0.0f) << "waiting for the vehicle changes nothing";
  EXPECT_EQ(vehicle->prepares, 1);
  vehicle->ready = true;
  EXPECT_FALSE(activity->Simulate(vehicle, 0.1f, 0));
  EXPECT_EQ(activity->GetFade(), 1.0f);
  const std::vector<Record> leaves = RecordsOf(rider, Record::Leave);
  ASSERT_EQ(leaves.size(), 1u);
  EXPECT_FALSE(leaves[0].eject);
  EXPECT_EQ(rider->GetCameraTypeSwitches(), 0);
}

// ---- changing seats ---------------------------------------------------------------------

TEST_F(CrewSeatsTest, WhoMayChangePosition) {
  // The commanding unit may move itself, and an AI unit under another commander may not. A player
  // under someone else may move only in a network game where that commander is a player too. In
  // the Hiding type a driver must also be turned in, while a cargo rider needs no hiding.
  struct Case {
    const char *name;
    const char *type;
    int mode;
    bool player, commanderIsOther, commanderPlayer, driverSeat, turnedIn, cargo;
    bool result;
  } cases[] = {
      {"the commanding unit itself, no hiding", "Fixture", 1, false, false, false, true, false, false, true},
      {"an AI unit under another commander", "Fixture", 0, false, true, false, false, false, true, false},
      {"a player under another commander, single player", "Fixture", 1, true, true, true, false, false, true, false},
      {"a player under an AI effective commander, network", "Fixture", 0, true, true, false, false, false, true, false},
      {"a turned-out player driver commanding", "Hiding", 1, true, false, false, true, false, false, false},
      {"a turned-in player driver commanding", "Hiding", 1, true, false, false, true, true, false, true},
      {"a cargo player under a player, network", "Hiding", 0, true, true, true, false, false, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    world.SetMode(c.mode);
    SeatsVehicle *vehicle = Vehicle(c.type);
    Person *mover = Crew(vehicle);
    if (c.driverSeat) {
      vehicle->SetDriver(mover);
      vehicle->SetDriverHidden(c.turnedIn ? 1.0f : 0.0f);
    }
    if (c.cargo) {
      vehicle->SetCargoMan(1, mover);
      mover->GetBrain()->SetInCargo(true);
    }
    if (c.commanderIsOther) {
      Person *commander = Crew(vehicle);
      vehicle->SetDriver(commander);
      vehicle->SetEffCommander(commander);
      // The world has a single real player, the mover, so the commander becomes a player through
      // the role index and is marked as belonging to another machine.
      if (c.commanderPlayer) commander->GetBrain()->SetPlayerRoleIndex(0), commander->SetLocal(false);
    }
    if (c.player) world.SetRealPlayer(mover);
    EXPECT_EQ(vehicle->CanChangePosition(mover->GetBrain()), c.result);
    world.SetRealPlayer(nullptr);
  }
}

TEST_F(CrewSeatsTest, MovingToACargoSeatAndSwappingWithTheDriver) {
  SeatsVehicle *vehicle = Vehicle();
  Person *driver = Crew(vehicle);
  vehicle->SetDriver(driver);
  // Move mode and manual fire are set to values the move has to reset, since the commanding person
  // leaves the driver seat.
  vehicle->SetMoveMode(VMMFast);
  vehicle->SetManualFire(true);
  vehicle->ChangePosition(ATMoveToCargo, driver, nullptr, 1);
  EXPECT_EQ(vehicle->GetDriver(), nullptr);
  EXPECT_EQ(vehicle->GetCargoMan(1), driver);
  EXPECT_STREQ(driver->GetSwitchedAction().Data(), "CargoB");
  AIBrain *unit = driver->GetBrain();
  EXPECT_TRUE(unit->IsInCargo());
  EXPECT_EQ(unit->GetAssignedRole(), AIBrain::SeatCargo);
  EXPECT_EQ(unit->GetAssignedIndex(), 1);
  EXPECT_EQ(vehicle->GetMoveMode(), VMMFormation);
  EXPECT_FALSE(vehicle->IsManualFire()) << "the mover commanded the vehicle";

  // Back to the driver seat, where an AI driver sits now: the two swap
  // (the mover stays the effective commander).
  Person *other = Crew(vehicle);
  vehicle->SetDriver(other);
  // With another person in the driver seat the mover would be an AI unit under a different
  // commander, and the move would be refused.
  vehicle->SetEffCommander(driver);
  vehicle->ChangePosition(ATMoveToDriver, driver);
  EXPECT_EQ(vehicle->GetDriver(), driver);
  EXPECT_EQ(vehicle->GetCargoMan(1), other);
  EXPECT_EQ(driver->GetSwitchedAction(), vehicle->GetDriverAction());
  EXPECT_STREQ(other->GetSwitchedAction().Data(), "CargoB");
  EXPECT_FALSE(unit->IsInCargo());
  EXPECT_TRUE(other->GetBrain()->IsInCargo());
  EXPECT_EQ(unit->GetAssignedRole(), AIBrain::SeatDriver);
  // The swapped driver takes over the mover's former place completely: seat 1, its action, the
  // in-cargo flag, and the assigned role and index.
  EXPECT_EQ(other->GetBrain()->GetAssignedRole(), AIBrain::SeatCargo);
  EXPECT_EQ(other->GetBrain()->GetAssignedIndex(), 1);
}

TEST_F(CrewSeatsTest, MovesThatChangeNothing) {
  SeatsVehicle *vehicle = Vehicle();
  SeatsVehicle *another = Vehicle("Other");
  // The mover is the local player in a network game; the seats are held by
  // a remote player.
  world.SetMode(0);
  Person *mover = Cargo(vehicle, 0);
  world.SetRealPlayer(mover);
  Person *remotePlayer = Crew(vehicle);
  remotePlayer->GetBrain()->SetPlayerRoleIndex(1);
  remotePlayer->SetLocal(false);
  struct Case {
    const char *name;
    int action;
    Turret *turret;
    int cargo;
  } cases[] = {
      {"the driver seat held by a player", ATMoveToDriver, nullptr, -1},
      {"a turret held by a player", ATMoveToTurret, T1(vehicle), -1},
      {"cargo seat 9", ATMoveToCargo, nullptr, 9},
      {"another vehicle's turret", ATMoveToTurret, T0(another), -1},
      {"no turret", ATMoveToTurret, nullptr, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A case fills only the seat it aims at and empties the other, so a refusal can come from that
    // seat alone.
    vehicle->SetDriver(c.action == ATMoveToDriver ? remotePlayer : nullptr);
    T1(vehicle)->SetGunner(c.turret == T1(vehicle) ? remotePlayer : nullptr);
    vehicle->ChangePosition(c.action, mover, c.turret, c.cargo);
    EXPECT_EQ(vehicle->GetCargoMan(0), mover);
    EXPECT_EQ(T0(another)->GetGunner(), nullptr);
    EXPECT_EQ(mover->GetActionSwitches(), 0);
    // The seats' holder is remote, yet no request goes out: a seat held by a player is refused
    // before its owner would be asked.
    EXPECT_TRUE(network.requests.empty());
  }
  vehicle->SetDriver(nullptr);
  T1(vehicle)->SetGunner(nullptr);
  // A player in the cargo seat is not asked: the AI mover swaps with it.
  Person *rider = Cargo(vehicle, 1);
  world.SetRealPlayer(rider);
  Person *player = Cargo(vehicle, 3);
  vehicle->SetCargoMan(0, nullptr);
  world.SetRealPlayer(player);
  vehicle->ChangePosition(ATMoveToCargo, rider, nullptr, 3);
  EXPECT_EQ(vehicle->GetCargoMan(3), rider);
  // The two have traded places, the rider going from seat 1 to 3 and the player from 3 to 1. Both
  // are local, so the swap happens here without a request.
  EXPECT_EQ(vehicle->GetCargoMan(1), player);
  // A mover in no seat.
  Person *outside = Crew();
  vehicle->ChangePosition(ATMoveToDriver, outside);
  EXPECT_EQ(vehicle->GetDriver(), nullptr);
  // Under another commanding unit in a single-player mission.
  world.SetMode(1);
  Person *commander = Crew(vehicle);
  vehicle->SetDriver(commander);
  // The commander sits in the driver seat, so this AI rider may not take even an empty gunner
  // seat.
  vehicle->ChangePosition(ATMoveToGunner, rider);
  EXPECT_EQ(T0(vehicle)->GetGunner(), nullptr);
  EXPECT_EQ(vehicle->GetCargoMan(3), rider);
}

TEST_F(CrewSeatsTest, TheCameraFollowsAndThePlayersTurretWeaponIsSelectedAgain) {
  auto *ui = new InGameUI();
  world.SetInGameUI(ui);
  SeatsVehicle *vehicle = Vehicle();
  Person *mover = Cargo(vehicle, 0);
  world.SetRealPlayer(mover);
  // The camera has to be on the mover for the vehicle to become its target, and the view type set
  // next must come through the move unchanged.
  world.cameraBrain = mover->GetBrain();
  world.SetCameraType(2);
  vehicle->ChangePosition(ATMoveToGunner, mover);
  EXPECT_EQ(T0(vehicle)->GetGunner(), mover);
  EXPECT_EQ(world.GetCameraOn(), vehicle);
  EXPECT_EQ(world.GetCameraType(), 2);
  EXPECT_EQ(ui->GetChangedVehicle(), vehicle);
  EXPECT_EQ(ui->VehicleChanges(), 1);
  EXPECT_EQ(T0(vehicle)->GetWeaponsState().GetCurrentWeapon(),
            T0(vehicle)->GetWeaponsState().FirstWeapon(vehicle));
  world.SetInGameUI(nullptr);
}

TEST_F(CrewSeatsTest, ARemotePersonAsksItsOwner) {
  SeatsVehicle *vehicle = Vehicle();
  Person *mover = Cargo(vehicle, 0);
  Person *remote = Crew(vehicle);
  remote->SetLocal(false);
  vehicle->SetDriver(remote);
  // Makes the mover the commanding unit, so that the move is allowed and gets as far as the remote
  // driver. That driver is no player, so the swap is requested from its owner instead of being
  // refused.
  vehicle->SetEffCommander(mover);
  vehicle->ChangePosition(ATMoveToDriver, mover);
  ASSERT_EQ(network.requests.size(), 1u);
  const ChangeRequest &asked = network.requests[0];
  EXPECT_EQ(asked.person, mover);
  EXPECT_EQ(asked.vehicle, vehicle);
  EXPECT_EQ(asked.action, int(ATMoveToDriver));
  EXPECT_EQ(asked.other, remote);
  EXPECT_EQ(asked.cargo, -1);
  EXPECT_EQ(vehicle->GetDriver(), remote) << "no local change";
  EXPECT_EQ(vehicle->GetCargoMan(0), mover);
  // Into a cargo seat the seat index goes with the request.
  vehicle->SetDriver(nullptr);
  // Now the mover itself is remote and the target seat is empty, so the request names no other
  // person. Requests accumulate, which is why this one is at index 1.
  mover->SetLocal(false);
  vehicle->ChangePosition(ATMoveToCargo, mover, nullptr, 4);
  ASSERT_EQ(network.requests.size(), 2u);
  EXPECT_EQ(network.requests[1].other, nullptr);
  EXPECT_EQ(network.requests[1].cargo, 4);
}

} // namespace crewseatstest
