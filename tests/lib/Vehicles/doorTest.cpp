// Doors: the factory and creator rows of the door type, a door's start at
// rest, its step (never dead, overturned or running, back to rest when
// still), its driving unit that stops, the get-in wait it renews, its
// message types and its save.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Vehicles/door.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"

namespace doortest {

const char *const DoorConfig = R"(
class CfgVehicles {
  class Person { scope = 0; simulation = "invisible"; AI_TYPE_KEYS; };
  class Keyed { scope = 0; simulation = "door"; VEHICLE_KEYS; };
  class Hinged : Keyed { scope = 2; simulation = "door"; transportSoldier = 0; animated = 0; fuelCapacity = 10; };
  class QVX_Tevra_EmptyDoor : Hinged { simulation = "car"; };
  class Runner : Hinged { simulation = "car"; };
};
)";

// A person type whose movement cost per metre the test sets.
class CostType : public EntityAITypePlain {
public:
  using EntityAITypePlain::EntityAITypePlain;
  float GetBaseCost(uint32_t, bool, bool) const override { return cost; }
  float cost = 0.5f;
};

class DoorTest : public crewtest::CrewedTypeTest {
protected:
  void SetUp() override {
    previousWorld = GWorld;
    GWorld = &world;
    previousTime = Glob().time;
    UseCrew(DoorConfig);
    ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> "Person";
    personType = new CostType(cls);
    personType->Load(cls, "");
  }
  void TearDown() override {
    for (Person *person : crew) person->SetBrain(nullptr);
    crew.clear();
    brains.clear();
    doors.clear();
    personType = nullptr;
    Glob().time = previousTime;
    GWorld = previousWorld;
    crewtest::CrewedTypeTest::TearDown();
  }
  Door *MakeDoor(const char *name = "Hinged") {
    Ref<Entity> entity = NewVehicle(name);
    Door *door = dynamic_cast<Door *>(entity.GetRef());
    if (door) doors.push_back(door);
    return door;
  }
  // A unit on foot at the position.
  AIBrain *Unit(const Vector3P &at) {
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

private:
  World *previousWorld = nullptr;
  int32_t previousTime = 0;
};

TEST_F(DoorTest, TheDoorRowsMakeDoorTypesAndDoorsThatNeverSenseOrAreSensed) {
  for (const char *name : {"Hinged", "QVX_Tevra_EmptyDoor", "qvx_tevra_emptydoor"}) {
    SCOPED_TRACE(name);
    Ref<EntityType> type = VehicleTypes().New(name);
    const auto *door = dynamic_cast<const DoorType *>(type.GetRef());
    ASSERT_NE(door, nullptr);
    EXPECT_TRUE(door->IsDoorType());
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

TEST_F(DoorTest, AStepClearsDeathAndOverturningAndStopsTheEngine) {
  Door *door = MakeDoor();
  ASSERT_NE(door, nullptr);
  door->SetDead(true);
  door->SetUpsideDown(true);
  door->EngineOn();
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
    door->SetGetInTime(Time(1));
    Glob().time = 10000;
    door->AIDriver(0.5f);
    EXPECT_EQ(door->GetGetInTime().Ms(), c.renews ? 10000 : 1);
    EXPECT_EQ(unit->GetMoveStateUpdates(), c.renews ? 1 : 0);
    door->SetDriver(nullptr);
  }
}

TEST_F(DoorTest, TheGetInWaitTakesTheLatestArrivalHeldBelowNever) {
  Glob().time = 10000;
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
    Ref<AIBrain> gone = new AIBrain();
    door->AddGetInUnit(gone);
  }
  door->UpdateGetInTimeout();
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
