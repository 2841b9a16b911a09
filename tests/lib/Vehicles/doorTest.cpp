// Doors: the factory and creator rows of the door type, a door's start at
// rest, its step (never dead, overturned or running, back to rest when
// still), its driving unit that stops, the get-in wait it renews, its
// message types and its save.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/Common/perfLog.hpp"
#include "El/Math/random.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Animation/animation.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Vehicles/door.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"
#include "tests/lib/archiveText.hpp"

namespace doortest {

const char *const DoorConfig = R"(
class CfgVehicles {
  class Person { scope = 0; simulation = "invisible"; AI_TYPE_KEYS; };
  class Keyed { scope = 0; simulation = "door"; VEHICLE_KEYS; };
  class Hinged : Keyed { scope = 2; simulation = "door"; transportSoldier = 0; animated = 0; fuelCapacity = 10; };
  class QVX_Tevra_EmptyDoor : Hinged { simulation = "car"; };
  class Runner : Hinged { simulation = "car"; };
  class Proxyleaf : Hinged { model = "data\leaf"; };
};
class CfgNonAIVehicles { class Frame { simulation = "mark"; model = "data\frame"; }; };
class CfgSkeletons { class Hinge { skeletonInherit = ""; isDiscrete = 0; skeletonBones[] = {"leaf", ""}; }; };
)";

// An activity whose save fails, so that the crewed vehicle's save fails.
class FailingActivity : public EntityActivity {
public:
  const ActivityClassTypeInfo &GetTypeInfo() const override {
    // A function-local static gives all instances one type object, so the returned reference stays
    // valid after the activity is gone.
    static const ActivityClassTypeInfo type("DoorTestFailing");
    return type;
  }
  bool Simulate(Entity *, float, int32_t) override { return true; }
  // Fails on both saving and loading. The save test expects exactly this code to come back up
  // through Transport and Door.
  LSError Serialize(ParamArchive &) override { return LSStructure; }
};

// A door that records what its step reaches: the weapon step runs inside
// the crewed vehicle's step (and starts the engine there), the flag step
// after it.
class RecordingDoor : public Door {
public:
  using Door::Door;
  void SimulateWeaponStep(float deltaT, SimulationImportance precision) override {
    // The flags are read at the moment of the call, so they show what the crewed step sees, not
    // what the door's step leaves behind.
    steps.push_back({deltaT, precision, IsDead(), IsUpsideDown()});
    // With the engine started in the middle of the step, an engine found off afterwards must have
    // been stopped later in that same step.
    EngineOn();
  }
  void SimulateFlag(float deltaT, SimulationImportance precision) override { ++flagSteps; }
  // The activity list is a protected member, hence a method of the derived class. The Ref keeps
  // the new activity alive while the list takes it.
  void FailActivities() { _activities.Add(Ref<EntityActivity>(new FailingActivity())); }

  struct Step {
    float deltaT;
    SimulationImportance precision;
    bool dead, upsideDown;
  };
  std::vector<Step> steps;
  int flagSteps = 0;
};

// The network's answer whether a local object stands still, and how often
// it was asked.
class StillNetwork : public NetworkManager {
public:
  // SetInstance hands back the manager it replaces, which the destructor reinstalls. An instance
  // therefore has to be scoped to one test, and nested ones must end in reverse order.
  StillNetwork() : _previous(NetworkManager::SetInstance(this)) {}
  ~StillNetwork() override { NetworkManager::SetInstance(_previous); }
  // The answer is the same whatever object is asked about. The counter is mutable because this
  // method is const.
  bool IsStandingStill(const NetworkObject &) const override {
    ++asked;
    return standingStill;
  }
  bool standingStill = false;
  mutable int asked = 0;

private:
  NetworkManager *_previous;
};

// A person type whose movement cost per metre the test sets.
class CostType : public EntityAITypePlain {
public:
  using EntityAITypePlain::EntityAITypePlain;
  float GetBaseCost(uint32_t, bool, bool) const override { return cost; }
  float cost = 0.5f;
};

// Holds the only lasting references to what the helpers make, so the raw pointers they return are
// good until TearDown.
class DoorTest : public crewtest::CrewedTypeTest {
protected:
  // Passing the clock its own present reading changes nothing now, but it makes the base TearDown
  // restore that reading. The configuration has to be in place before Person is loaded from it.
  void SetUp() override {
    // The tests move the clock; it goes back when they end.
    UseWorld(world, Glob().time);
    UseCrew(DoorConfig);
    personType = typetest::LoadType<CostType>("Person");
  }
  void TearDown() override {
    // Unit links person and brain both ways, so one direction is cut before the references are
    // dropped.
    for (Person *person : crew) person->SetBrain(nullptr);
    crew.clear();
    brains.clear();
    doors.clear();
    personType = nullptr;
    // The base comes last: it puts the game's world back and clears types and configuration, which
    // the objects released above were built on.
    crewtest::CrewedTypeTest::TearDown();
  }
  // The factory makes plain doors, so only the type comes from it and the recording door is built
  // by hand. Gives null when the class doesn't yield a door type.
  RecordingDoor *MakeRecordingDoor() {
    Ref<EntityType> type = VehicleTypes().New("Hinged");
    auto *doorType = dynamic_cast<DoorType *>(type.GetRef());
    if (!doorType) return nullptr;
    Ref<RecordingDoor> door = new RecordingDoor(doorType, nullptr);
    doors.push_back(door.GetRef());
    return door;
  }
  // Goes the whole way through the entity factory by class name. Gives null, and keeps nothing,
  // when the result is not a door.
  Door *MakeDoor(const char *name = "Hinged") {
    Ref<Entity> entity = NewVehicle(name);
    Door *door = dynamic_cast<Door *>(entity.GetRef());
    if (door) doors.push_back(door);
    return door;
  }
  // A unit on foot at the position.
  AIBrain *Unit(const Vector3P &at) {
    // Person and brain are appended together, so right after a call crew.back() is the person of
    // the returned unit; the driver test relies on this.
    crew.push_back(new Person(nullptr, personType, CreateObjectId{}));
    crew.back()->SetPosition(at);
    brains.push_back(new AIBrain());
    brains.back()->SetPerson(crew.back());
    crew.back()->SetBrain(brains.back());
    return brains.back();
  }

  entitytest::WorldDouble world;
  Ref<CostType> personType;
  std::vector<Ref<Door>> doors;
  std::vector<Ref<Person>> crew;
  std::vector<Ref<AIBrain>> brains;
};

TEST_F(DoorTest, TheDoorRowsMakeDoorTypesAndDoorsThatNeverSenseOrAreSensed) {
  // The second class has the "car" simulation and still becomes a door, so it is matched by its
  // class name. The third entry is the same name in lower case and shows that case doesn't matter.
  for (const char *name : {"Hinged", "QVX_Tevra_EmptyDoor", "qvx_tevra_emptydoor"}) {
    SCOPED_TRACE(name);
    Ref<EntityType> type = VehicleTypes().New(name);
    const auto *door = dynamic_cast<const DoorType *>(type.GetRef());
    ASSERT_NE(door, nullptr);
    EXPECT_TRUE(door->IsDoorType());
    // The class says animated = 0; the door type replaces that value.
    EXPECT_EQ(door->GetAnimated(), 2);
    EXPECT_FALSE(door->ScanTargets());
    EXPECT_FALSE(door->ScannedAsTarget());
    EXPECT_FALSE(door->IsShownInActions());
    EXPECT_FALSE(door->IsAbstract());
    EXPECT_NE(MakeDoor(name), nullptr);
  }
  // Another class on the car simulation is no door.
  Ref<EntityType> car = VehicleTypes().New("Runner");
  EXPECT_EQ(dynamic_cast<const DoorType *>(car.GetRef()), nullptr);
}

TEST_F(DoorTest, ANewDoorStepsEveryHalfSecondAndStartsAtRest) {
  Door *door = MakeDoor();
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->GetSimulationPrecision(), 0.5f);
  EXPECT_EQ(door->GetSimulationAIPrecision(), 0.5f);
  EXPECT_TRUE(door->IsStopped());
  EXPECT_TRUE(door->IsEngineOff());
}

TEST_F(DoorTest, ADoorModelNeedsASkeletonWhateverTheClassSaysOfAnimation) {
  // "Hinged" says animated = 0; the door type animates through the skeleton
  // all the same, so a model without one is reported and not animated.
  struct Case {
    const char *name;
    bool skeleton;
  } cases[] = {{"without a skeleton", false}, {"with a skeleton", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<EntityType> type = VehicleTypes().New("Hinged");
    ASSERT_NE(dynamic_cast<DoorType *>(type.GetRef()), nullptr);
    Ref<LODShapeWithShadow> model = crewtest::CrewModel();
    // Both cases claim skeletal animation, so the presence of a skeleton alone decides the
    // outcome.
    model->_animationType = AnimTypeSkeletal;
    if (c.skeleton) model->_skeleton = new Skeleton("Hinge", (Pars() >> "CfgSkeletons").GetPointer());
    type->SetShape(model);
    // Drops what loading the type and the model may have logged, so that only lines from
    // CheckSkeleton are counted.
    lines.lines.clear();
    type->CheckSkeleton();
    EXPECT_EQ(Lines("Empty or no skeleton detected in Hinged"), c.skeleton ? 0 : 1);
    EXPECT_EQ(model->_animationType, c.skeleton ? AnimTypeSkeletal : 0);
    type->SetShape(nullptr);
  }
}

TEST_F(DoorTest, ANewDoorDrawsItsSimulationTimeOnceAfterTheCrewedVehicle) {
  Ref<EntityType> type = VehicleTypes().New("Hinged");
  auto *doorType = dynamic_cast<DoorType *>(type.GetRef());
  ASSERT_NE(doorType, nullptr);
  const RandomGenerator saved = GRandGen;
  // The crewed vehicle alone, then the two draws of the step times.
  GRandGen = RandomGenerator(0, 4321);
  // Its constructor uses up the same draws as the Transport part of a door, which leaves the
  // generator just where the door's own draws begin.
  Ref<Transport> plain = new Transport(doorType, nullptr, true);
  // Declarators are evaluated left to right, so r1 is the earlier draw. It belongs to the
  // simulation time and r2 to the AI time.
  const float r1 = GRandGen.NextFloat(), r2 = GRandGen.NextFloat();
  const float next = GRandGen.NextFloat();
  GRandGen = RandomGenerator(0, 4321);
  Ref<Door> door = new Door(doorType, nullptr);
  EXPECT_EQ(door->GetSimulationSkipped(), -r1 * Door::StepSeconds);
  EXPECT_EQ(door->GetSimulationAISkipped(), -r2 * Door::StepSeconds);
  // Both runs start from the same seed, so an extra or missing draw in the door's constructor
  // would shift this value.
  EXPECT_EQ(GRandGen.NextFloat(), next) << "no further draw";
  GRandGen = saved;
}

TEST_F(DoorTest, ADoorTakesATenthOfItsImpulsesWhereAnEntityTakesNineTenths) {
  Door *door = MakeDoor();
  ASSERT_NE(door, nullptr);
  Ref<EntityType> car = VehicleTypes().New("Runner");
  Ref<Transport> plain = new Transport(dynamic_cast<TransportType *>(car.GetRef()), nullptr, true);
  EXPECT_EQ(plain->GetImpulseCoefficient(), 0.9f);
  // An impulse of 10 counts as 1 for the door and as 9 for the plain vehicle; the check below
  // multiplies by the inverse mass to get the speed.
  struct Case {
    Entity *entity;
    float speed;
  } cases[] = {{door, 0.1f * 10}, {plain.GetRef(), 0.9f * 10}};
  for (const Case &c : cases) {
    c.entity->AddImpulse(Vector3P(10, 0, 0), VZero);
    c.entity->IntegrateMotion(0.5f, VZero, VZero, VZero, VZero, 0.0f);
    EXPECT_FLOAT_EQ(c.entity->GetSpeed().X(), c.speed * c.entity->GetInvMass());
  }
}

TEST_F(DoorTest, AStepIsTimedAndRunsTheCrewedStepAsNeitherDeadNorOverturned) {
  RecordingDoor *door = MakeRecordingDoor();
  ASSERT_NE(door, nullptr);
  // Both flags are set before the step, so the false values recorded inside it show that the door
  // clears them before the crewed step runs, not after.
  door->SetDead(true);
  door->SetUpsideDown(true);
  PerfCounters &timing = GTimingCounters();
  door->Simulate(0.5f, SimulationImportance(2));
  // Looked up only after a first step has run the timed scope, as the slot may not exist earlier.
  const int scope = timing.Find("simDr");
  ASSERT_GE(scope, 0);
  EXPECT_STREQ(timing.Slot(scope).category, "sim");
  // The category is off unless asked for; switched on, a step records once.
  timing.EnableCategory("sim", true);
  // Closes the frame before the measured step; the second call closes the one holding it, so the
  // last count covers exactly one step.
  timing.Frame(30, 0.01f, 10);
  door->Simulate(0.5f, SimulationImportance(2));
  timing.Frame(30, 0.01f, 10);
  const int counted = timing.GetLastCount(scope);
  timing.EnableCategory("sim", false);
  EXPECT_EQ(counted, 1);

  ASSERT_EQ(door->steps.size(), 2u);
  EXPECT_EQ(door->steps[0].deltaT, 0.5f);
  EXPECT_EQ(door->steps[0].precision, SimulationImportance(2));
  EXPECT_FALSE(door->steps[0].dead);
  EXPECT_FALSE(door->steps[0].upsideDown);
  // The crewed step started the engine; the door's step stops it again.
  EXPECT_TRUE(door->IsEngineOff());
  EXPECT_EQ(door->flagSteps, 2);
}

TEST_F(DoorTest, OnlyAWokenDoorThatTheNetworkSeesMovingIsPutToRest) {
  StillNetwork network;
  // A door at rest never asks the network. A woken one asks once: "not still" stops it and clears
  // its speed, while "still" leaves it awake with its speed of 1.
  struct Case {
    const char *name;
    bool stopped, standingStill;
    int asked;
    bool stoppedAfter, speedKept;
  } cases[] = {{"at rest", true, false, 0, true, true},
               {"woken, moving for the network", false, false, 1, true, false},
               {"woken, still for the network", false, true, 1, false, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RecordingDoor *door = MakeRecordingDoor();
    ASSERT_NE(door, nullptr);
    network.asked = 0;
    network.standingStill = c.standingStill;
    door->SetStopped(c.stopped);
    // At a clock of 20000 the door has been still for 19 s, well past the 5 s wait, so waiting
    // time is not what keeps the third case awake.
    door->SetStillSince(Time(1000));
    door->SetSpeed(Vector3P(0, 0, 1));
    Glob().time = 20000;
    door->Simulate(0.5f, SimulationImportance(0));
    EXPECT_EQ(network.asked, c.asked);
    EXPECT_EQ(door->IsStopped(), c.stoppedAfter);
    EXPECT_EQ(door->GetSpeed().Z(), c.speedKept ? 1.0f : 0.0f);
    // The flag step runs in all three cases, whether or not the door is put to rest.
    EXPECT_EQ(door->flagSteps, 1);
  }
}

TEST_F(DoorTest, ASavedDoorLoadsBackEqual) {
  Door *door = MakeDoor();
  ASSERT_NE(door, nullptr);
  door->SetLock(LSLocked);
  door->SetFuel(0);
  const std::string text = testsupport::ArchiveSaveText(*door, 20);
  EXPECT_NE(text.find("lock=\"LOCKED\";"), std::string::npos) << text;
  Door *loaded = MakeDoor();
  // Lock and fuel are first set to other values than the saved ones, so a match afterwards can
  // only come from loading.
  loaded->SetLock(LSUnlocked);
  loaded->SetFuel(5);
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
  EXPECT_EQ(loaded->GetLock(), LSLocked);
  EXPECT_EQ(loaded->GetFuel(), 0.0f);
  EXPECT_EQ(loaded->GetDriver(), nullptr);
  // Saving again compares everything that is written, beyond the few fields checked above.
  EXPECT_EQ(testsupport::ArchiveSaveText(*loaded, 20), text);
}

TEST_F(DoorTest, AFailedCrewedSaveNamesTheBaseStatementAndGivesItsCode) {
  RecordingDoor *door = MakeRecordingDoor();
  ASSERT_NE(door, nullptr);
  door->FailActivities();
  // The crewed vehicle alone names its base's failure one line fewer.
  Ref<EntityType> type = VehicleTypes().New("Hinged");
  struct PlainFailing : Transport {
    using Transport::Transport;
    void FailActivities() { _activities.Add(Ref<EntityActivity>(new FailingActivity())); }
  };
  Ref<PlainFailing> plain = new PlainFailing(dynamic_cast<TransportType *>(type.GetRef()), nullptr, true);
  plain->FailActivities();
  lines.lines.clear();
  ParamArchiveSave plainArchive(20);
  EXPECT_EQ(plain->Serialize(plainArchive), LSStructure);
  const int plainLines = Lines("Error in statement: base::Serialize(ar)");
  lines.lines.clear();
  ParamArchiveSave ar(20);
  EXPECT_EQ(door->Serialize(ar), LSStructure);
  // Each level that passes the error up logs the statement once, so Door adds one line to
  // Transport's. Counting relative to Transport keeps the test independent of how many levels lie
  // below it.
  EXPECT_EQ(Lines("Error in statement: base::Serialize(ar)"), plainLines + 1);
}

TEST_F(DoorTest, ADoorProxyOfAModelBecomesADoorAtRest) {
  p3dwriter::Level visual = p3dwriter::Triangle();
  visual.resolution = 1;
  // The weights put all three points and the single face of the triangle into the selection. The
  // name "leaf" leads to the class Proxyleaf of the configuration.
  visual.tags = {p3dwriter::Selection("proxy:\\data\\leaf.01", {1, 1, 1}, {1})};
  scope.dir.Write("data/frame.p3d", p3dwriter::WriteFile("MLOD", {visual}));
  scope.dir.Write("data/leaf.p3d", p3dwriter::WriteFile("MLOD", {boxmodels::Box(2, 1, false)}));
  Ref<EntityType> frame = VehicleTypes().New("Frame");
  // Loads the model and its proxies, so both files must be written before it. The proxy pointer
  // below belongs to the frame and is not used after the matching ShapeRelease.
  frame->ShapeAddRef();
  ASSERT_EQ(frame->GetProxyCount(0), 1);
  auto *door = dynamic_cast<Door *>(frame->GetProxy(0, 0));
  ASSERT_NE(door, nullptr);
  EXPECT_TRUE(door->IsStopped());
  // The leaf model is a bare box without a skeleton, so the door type's check reports it, once.
  EXPECT_EQ(Lines("Empty or no skeleton detected in Proxyleaf"), 1);
  frame->ShapeRelease();
}

TEST_F(DoorTest, AStepClearsDeathAndOverturningAndStopsTheEngine) {
  Door *door = MakeDoor();
  ASSERT_NE(door, nullptr);
  door->SetDead(true);
  door->SetUpsideDown(true);
  door->EngineOn();
  // Without a running engine here, the last check would hold even if the step did nothing.
  ASSERT_FALSE(door->IsEngineOff());
  door->Simulate(0.5f, SimulationImportance(0));
  EXPECT_FALSE(door->IsDead());
  EXPECT_FALSE(door->IsUpsideDown());
  EXPECT_TRUE(door->IsEngineOff());
}

TEST_F(DoorTest, AWokenDoorGoesBackToRestOnceStillLongEnough) {
  Door *door = MakeDoor();
  ASSERT_NE(door, nullptr);
  Glob().time = 20000;
  door->SetStopped(false);
  door->SetStillSince(Time(20000));
  // Exactly 5000 ms of stillness is not enough; 5001 ms is. The first step must also leave the
  // still-since time alone, or the second would not stop the door.
  Glob().time = 25000;
  door->Simulate(0.5f, SimulationImportance(0));
  EXPECT_FALSE(door->IsStopped());
  Glob().time = 25001;
  door->Simulate(0.5f, SimulationImportance(0));
  EXPECT_TRUE(door->IsStopped());
}

TEST_F(DoorTest, AStoppingDriverRenewsTheGetInWaitAndMovesOn) {
  struct Case {
    int state;
    bool renews;
  } cases[] = {{7, true}, {0, false}, {9, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.state);
    Door *door = MakeDoor();
    AIBrain *unit = Unit(Vector3P(0, 0, 0));
    door->SetDriver(crew.back());
    unit->SetState(c.state);
    // A value unlike the clock's 10000, so an untouched wait can be told from a renewed one. With
    // no units on the get-in list, renewal gives the bare clock reading.
    door->SetGetInTime(Time(1));
    Glob().time = 10000;
    door->AIDriver(0.5f);
    EXPECT_EQ(door->GetGetInTime().Ms(), c.renews ? 10000 : 1);
    EXPECT_EQ(unit->GetMoveStateUpdates(), c.renews ? 1 : 0);
    // Takes the person out of the seat so that door and person can be freed.
    door->SetDriver(nullptr);
  }
}

TEST_F(DoorTest, TheGetInWaitTakesTheLatestArrivalHeldBelowNever) {
  Glob().time = 10000;
  // The farther unit decides: 200 m at 0.5 s per metre is 100 s, doubled and with 30 s added 230
  // s, on a clock of 10 s gives 240000. Without units the clock stands alone, with no 30 s. The
  // huge cost would overflow and is held one below the largest 32-bit integer.
  struct Case {
    const char *name;
    float cost;
    std::vector<float> distances;
    int32_t expected;
  } cases[] = {{"two units", 0.5f, {100, 200}, 240000},
               {"none", 0.5f, {}, 10000},
               {"impassable ground", 1e10f, {100}, 2147483646}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Door *door = MakeDoor();
    personType->cost = c.cost;
    for (float distance : c.distances) door->AddGetInUnit(Unit(Vector3P(distance, 0, 0)));
    door->UpdateGetInTimeout();
    EXPECT_EQ(door->GetGetInTime().Ms(), c.expected);
  }
  // A unit gone from the list's links is skipped.
  personType->cost = 0.5f;
  Door *door = MakeDoor();
  door->AddGetInUnit(Unit(Vector3P(100, 0, 0)));
  {
    // This local reference is the brain's only owner, so the brain is gone at the closing brace,
    // before the timeout is worked out.
    Ref<AIBrain> gone = new AIBrain();
    door->AddGetInUnit(gone);
  }
  door->UpdateGetInTimeout();
  // Only the unit at 100 m counts: 50 s doubled plus 30 s is 130 s, added to the clock's 10 s.
  EXPECT_EQ(door->GetGetInTime().Ms(), 140000);
}

TEST_F(DoorTest, DoorMessagesHaveTheirOwnTypes) {
  Door *door = MakeDoor();
  ASSERT_NE(door, nullptr);
  Ref<EntityType> car = VehicleTypes().New("Runner");
  Ref<Transport> plain = new Transport(dynamic_cast<TransportType *>(car.GetRef()), nullptr, true);
  struct Case {
    int32_t messageClass, type;
  } cases[] = {{-1, 65}, {0, 236}, {1, 237}, {2, 121}, {3, plain->GetNMType(3)}};
  for (const Case &c : cases) EXPECT_EQ(door->GetNMType(c.messageClass), c.type) << c.messageClass;
}

} // namespace doortest
