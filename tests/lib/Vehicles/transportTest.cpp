// Crewed vehicles: construction from the type, the name tables, the save
// game, the get-in and get-out waiting lists, the seat checks and the
// answers of the vehicle's own slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"
#include "tests/lib/archiveText.hpp"
#include "tests/lib/World/objectFindingWorld.hpp"

namespace {

using crewtest::OpenTransportType;

// The clock the fixture gives the world, in milliseconds. The expected times below are offsets
// from it, so the get-out time of a new vehicle, Now - 60000, is -50000 and lies before the start
// of the clock.
constexpr int32_t Now = 10000;
// SetUp seeds the global generator with this before it makes any type or vehicle, so a test can
// replay every draw from the same starting state.
constexpr int32_t Seed = 1234;
// Saves name units by their persons from this version on.
constexpr int32_t SaveVersion = 20;

// Crewed has two turrets at the top level, Main and Second, and Commander nested in Main. Its
// three cargo seats share two actions and one compartment entry, so seat 2 has no action of its
// own and falls back to the last one, "b". The other classes each change one key to isolate one
// rule.
const char *const CrewConfig = R"(
class NewTurret { TURRET_KEYS; };
class CfgVehicles {
  class Soldier { scope = 0; AI_TYPE_KEYS; };
  class Vehicle { scope = 2; simulation = "tank"; VEHICLE_KEYS; };
  class Crewed : Vehicle {
    transportSoldier = 3; hideProxyInCombat = 1; fuelCapacity = 50;
    cargoAction[] = {"a", "b"}; cargoCompartments[] = {1};
    class Turrets {
      class Main : NewTurret { class Turrets { class Commander : NewTurret {}; }; };
      class Second : NewTurret {};
    };
  };
  class Open : Crewed { hideProxyInCombat = 0; };
  class Sided : Vehicle { side = 6; };
  class Driverless : Crewed { hasDriver = 0; };
};
)";

// A person whose moves the test chooses, and its type of movement cost.
class TestPerson : public Person {
public:
  // The same number serves as both parts of the creation id. A loaded archive finds its persons
  // again by that id in the world's object list, so it has to be unique within a test.
  TestPerson(EntityAIType *type, int32_t id) : Person(nullptr, type, CreateObjectId{id, ObjectId(id)}) {}
  // An empty name refuses nothing; otherwise exactly the one named move is refused and the others
  // stay playable.
  bool IsAbleToPlayMove(const RStringB &move) const override { return refused.empty() || refused != move.Data(); }
  std::string refused;
};

// Gives every ground the same movement cost, so an expected arrival time depends on distance
// alone. A test may change the cost for all persons at once, because they share the fixture's one
// type.
class CostType : public EntityAITypePlain {
public:
  using EntityAITypePlain::EntityAITypePlain;
  float GetBaseCost(uint32_t, bool, bool) const override { return cost; }
  float cost = 0.5f;
};

// An activity whose save fails, so that the entity part fails.
class FailingActivity : public EntityActivity {
public:
  // The type info is a function static, so every instance returns the same object.
  const ActivityClassTypeInfo &GetTypeInfo() const override {
    static const ActivityClassTypeInfo type("TransportTestFailing");
    return type;
  }
  bool Simulate(Entity *, float, int32_t) override { return true; }
  // Returns an error without touching the archive. An owner that saves its activities must pass
  // this code up, which is what the base failure test follows.
  LSError Serialize(ParamArchive &) override { return LSStructure; }
};

// A vehicle whose protected state the tests reach.
class TestVehicle : public Transport {
public:
  using Transport::Transport;
  // The new activity goes into the list the entity part saves, so the next Serialize fails in the
  // base before the vehicle's own keys are reached.
  void FailActivities() { _activities.Add(Ref<EntityActivity>(new FailingActivity())); }
  void SetModelSpeedForTest(const Vector3P &speed) { _modelSpeed = speed; }
  float LightRandom() const { return _lightRandom; }
};

// The AI entity a vehicle stands on, with the same failing activity.
class FailingAIEntity : public EntityAIFull {
public:
  // Built on the same type object as the vehicle it is compared with, so the only difference
  // between the two is the vehicle's own layer of the class tree.
  explicit FailingAIEntity(EntityAIType *type) : EntityAIFull(type, true) {}
  void FailActivities() { _activities.Add(Ref<EntityActivity>(new FailingActivity())); }
};

// A world that finds the test's objects by their ids.
using FindingWorld = worldtest::ObjectFindingWorld<entitytest::WorldDouble>;

class TransportTest : public crewtest::CrewedTypeTest {
protected:
  // The order matters: the old generator is saved before the seed replaces it, and the seed is set
  // before the types and vehicles are made, so that all their draws start from a known state. The
  // crew configuration must be in use before Make and Load read from it.
  void SetUp() override {
    UseWorld(world, Now);
    _savedGenerator = GRandGen;
    GRandGen = RandomGenerator(0, Seed);
    UseCrew(CrewConfig);
    crewed = Make("Crewed");
    soldier = new CostType(*(Pars() >> "CfgVehicles") >> "Soldier");
    soldier->Load(*(Pars() >> "CfgVehicles") >> "Soldier", "");
  }
  // Takes things down in the reverse of their dependence: units, the world's object list, persons
  // and vehicles, and then the types they were made from. The base TearDown comes last because
  // types must go before the configuration they were read from.
  void TearDown() override {
    units.clear();
    world.objects.clear();
    persons.clear();
    vehicles.clear();
    crewed = nullptr;
    soldier = nullptr;
    GRandGen = _savedGenerator;
    crewtest::CrewedTypeTest::TearDown();
  }
  // Returns a plain pointer that stays valid until TearDown, since the fixture's list holds a
  // reference to the vehicle. Without a type it uses Crewed. The vehicle starts without a driver.
  TestVehicle *Vehicle(OpenTransportType *type = nullptr) {
    Ref<TestVehicle> vehicle = new TestVehicle(type ? type : crewed.GetRef(), nullptr, true);
    vehicles.push_back(vehicle);
    return vehicle;
  }
  // A person with a unit; ids from 101 on.
  TestPerson *NewPerson(const Vector3P &position = Vector3P(0, 0, 0)) {
    // The id is taken from the list size before the person is added, so the first person gets 101,
    // the second 102 and so on. This holds as long as nothing is removed from the list during a
    // test.
    Ref<TestPerson> person = new TestPerson(soldier, int32_t(101 + persons.size()));
    person->Move(position);
    // Person and unit are linked both ways here, and the fixture holds a reference to each. The
    // person is then listed in the world, without which a load could not turn a saved id back into
    // this person.
    Ref<AIUnit> unit = new AIUnit(person);
    person->SetUnit(unit);
    persons.push_back(person);
    units.push_back(unit);
    world.objects.push_back(person);
    return person;
  }
  static AIBrain *UnitOf(Person *person) { return person->GetUnit(); }

  FindingWorld world;
  Ref<OpenTransportType> crewed;
  Ref<CostType> soldier;
  std::vector<Ref<TestVehicle>> vehicles;
  std::vector<Ref<TestPerson>> persons;
  std::vector<Ref<AIUnit>> units;

private:
  RandomGenerator _savedGenerator;
};

// ---- construction ----

TEST_F(TransportTest, ConstructionFollowsTheType) {
  TestVehicle *vehicle = Vehicle();
  // The count comes from transportSoldier = 3. The seats, their locks and the assigned-unit slots
  // checked below must all have this same length.
  ASSERT_EQ(vehicle->GetMaxCargo(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(vehicle->GetCargoMan(i), nullptr) << i;
    EXPECT_FALSE(vehicle->IsCargoLocked(i)) << i;
  }
  EXPECT_EQ(vehicle->GetCargoAssignedCount(), 3);
  // Only top-level turrets are counted here. Main and Second make 2, and Commander appears as the
  // single child of Main.
  ASSERT_EQ(vehicle->GetTurrets().Size(), 2);
  EXPECT_EQ(vehicle->GetTurrets()[0]->GetTurrets().Size(), 1);
  EXPECT_EQ(vehicle->GetTurrets()[1]->GetTurrets().Size(), 0);
  EXPECT_EQ(vehicle->GetTurrets()[0]->GetOwner(), vehicle);
  // hideProxyInCombat = 1 starts the driver fully hidden. Actual and wanted values agree, so a new
  // vehicle has no hatch movement pending.
  EXPECT_EQ(vehicle->GetDriverHidden(), 1.0f);
  EXPECT_EQ(vehicle->GetDriverHiddenWanted(), 1.0f);
  EXPECT_EQ(vehicle->GetFuel(), 50.0f);
  EXPECT_EQ(vehicle->GetLock(), LSDefault);
  EXPECT_TRUE(vehicle->IsEngineOff());
  EXPECT_EQ(vehicle->respawnSide, 4);
  EXPECT_EQ(vehicle->respawnDelay, -1.0f);
  EXPECT_EQ(vehicle->GetGetOutTime(), Time(Now - 60000));
  EXPECT_EQ(vehicle->GetGetInTime(), Time(0));
  EXPECT_EQ(vehicle->GetTurretFrontUntil(), Time(Time::EarliestMs));
  EXPECT_EQ(vehicle->GetCommanderFire()._weapon, -1);
  EXPECT_TRUE(vehicle->GetCommanderFire()._firePrepareOnly);
  EXPECT_TRUE(vehicle->GetCrewBailOutTime().IsNever());
  ASSERT_NE(vehicle->GetRadio(), nullptr);
  EXPECT_EQ(vehicle->GetRadio()->GetKind(), 4);
  // The optics view's initial field of view.
  EXPECT_FLOAT_EQ(vehicle->GetZoom().GetFov(), 0.3f);
  // A type without "hideProxyInCombat" opens the hatches.
  TestVehicle *open = Vehicle(Make("Open"));
  EXPECT_EQ(open->GetDriverHidden(), 0.0f);
  EXPECT_EQ(open->GetTurrets()[0]->GetCrewHidden(), 0.0f);
  EXPECT_EQ(vehicle->GetTurrets()[0]->GetCrewHidden(), 1.0f);
}

// Holds the order of random draws in construction. A draw added after the light's value would
// shift the last one and fail here, even if the value itself were still random.
TEST_F(TransportTest, TheLightRandomIsTheLastDrawOfConstruction) {
  TestVehicle *vehicle = Vehicle();
  // Replays the generator until it stands where construction left it.
  RandomGenerator replay(0, Seed);
  // The replay counts every draw since SetUp, including those made while the type was loaded. The
  // limit of 100 only keeps the loop finite if the states never meet; the assertion after it then
  // reports the mismatch.
  float last = -1.0f;
  for (int i = 0; i < 100 && replay.State() != GRandGen.State(); ++i) last = replay.NextFloat();
  ASSERT_EQ(replay.State(), GRandGen.State());
  EXPECT_EQ(vehicle->LightRandom(), last);
  EXPECT_EQ(vehicle->GetLightRandom(), last);
}

TEST_F(TransportTest, SideSixIsStoredAsTwo) {
  // The stored side; an empty vehicle's target side is civilian whatever
  // it stores.
  EXPECT_EQ(Vehicle(Make("Sided"))->EntityAI::GetTargetSide(), 2);
  EXPECT_EQ(Vehicle()->EntityAI::GetTargetSide(), 3);
}

// Covers the constructor path that the Vehicle helper never takes, since the helper passes no
// driver.
TEST_F(TransportTest, ADriverGivenToTheConstructorIsReportedAndSeated) {
  TestPerson *driver = NewPerson();
  // Drops the lines logged while the person was made, so that the count below belongs to the
  // constructor alone.
  lines.lines.clear();
  Ref<TestVehicle> vehicle = new TestVehicle(crewed.GetRef(), driver, true);
  EXPECT_EQ(Lines("driver==0"), 1);
  EXPECT_EQ(vehicle->GetDriver(), driver);
  EXPECT_EQ(UnitOf(driver)->GetInVehicle(), vehicle.GetRef());
  // The vehicle is held only by this local reference and not by the fixture, so the unit is taken
  // out of it before the reference ends.
  UnitOf(driver)->SetInVehicle(nullptr);
}

// ---- name tables ----

TEST(TransportNames, TablesNameTheirValues) {
  EXPECT_EQ(GetEnumValue(VehicleMoveModeNames(), "FAST"), VMMFast);
  EXPECT_EQ(VMMFast, 6);
  EXPECT_EQ(GetEnumValue(VehicleTurnModeNames(), "ABS"), 3);
  EXPECT_EQ(GetEnumValue(LandModeNames(), "get in"), 2);
  // A name that is not in the table gives the smallest 32-bit integer, not -1, which is the value
  // of the closing row. It is written as a subtraction because 2147483648 does not fit an int
  // literal.
  EXPECT_EQ(GetEnumValue(LandModeNames(), "HOVER"), -2147483647 - 1);
  EXPECT_STREQ(GetEnumName(WaypointTypeNames(), 11).Data(), "TR UNLOAD");
  EXPECT_STREQ(GetEnumName(LockStateNames(), 2).Data(), "LOCKED");
  const EnumNameEntry *tables[] = {LockStateNames(), VehicleMoveModeNames(), VehicleTurnModeNames(), LandModeNames(),
                                   WaypointTypeNames()};
  // Expected row counts in the same order as the tables above, without the closing row. FAST, for
  // example, has the value 6 and so is the last of the 7 move modes.
  const int rows[] = {3, 7, 4, 4, 22};
  for (int t = 0; t < 5; ++t) {
    const EnumNameEntry *table = tables[t];
    int n = 0;
    // A table ends at the row with an empty name, whose value must be -1. Before it, the values
    // must equal their positions, 0, 1, 2 and so on, so a row that is inserted or moved fails at
    // the first value out of step.
    while (!table[n].name.IsEmpty()) {
      EXPECT_EQ(table[n].value, n) << t;
      ++n;
    }
    EXPECT_EQ(n, rows[t]) << t;
    EXPECT_EQ(table[n].value, -1) << t;
  }
}

// ---- save game ----

TEST_F(TransportTest, ASavedVehicleLoadsBackEqual) {
  TestVehicle *vehicle = Vehicle();
  // Four different persons, one for each kind of reference, so that a load which mixes up two keys
  // cannot pass by accident.
  TestPerson *driver = NewPerson(), *passenger = NewPerson(), *waiting = NewPerson(), *leaving = NewPerson();
  vehicle->SetDriver(driver);
  vehicle->SetEffCommander(driver);
  vehicle->SetCargoMan(1, passenger);
  vehicle->SetCargoLocked(2, true);
  vehicle->SetFuel(20);
  vehicle->SetDriverPos(Vector3P(1, 2, 3));
  vehicle->SetMoveMode(VMMSlow);
  vehicle->SetTurnMode(VTMRight);
  vehicle->SetLock(LSLocked);
  vehicle->SetDriverLocked(true);
  vehicle->SetDriverAssigned(UnitOf(driver));
  vehicle->SetCargoAssigned(1, UnitOf(passenger));
  vehicle->AddGetInUnit(UnitOf(waiting));
  vehicle->AddGetOutUnit(UnitOf(leaving));
  // The times are set after the waiting lists are filled, because adding a unit to the get-in list
  // can move the get-in time and would overwrite a value set earlier.
  vehicle->SetGetInTime(Time(Now + 5000));
  vehicle->SetGetOutTime(Time(Now - 2000));
  vehicle->SetTurretFrontUntil(Time(Now + 3000));
  vehicle->SetDirWanted(Vector3P(0, 0, 1));
  vehicle->GetCommanderFire()._gunner = SoftLink<Object>(driver);
  vehicle->GetCommanderFire()._weapon = 2;
  vehicle->GetCommanderFire()._firePrepareOnly = false;
  vehicle->GetCommanderFire()._fireCommanded = true;
  vehicle->SetManualFire(true);
  // 0.25 and 0.5 are exact in binary, and the two differ, so the exact comparisons after the load
  // also show that the actual and wanted values are not swapped.
  vehicle->SetDriverHidden(0.25f);
  vehicle->SetDriverHiddenWanted(0.5f);
  vehicle->GetPPEHandles().Add(7);

  const std::string text = testsupport::ArchiveSaveText(*vehicle, SaveVersion);
  EXPECT_NE(text.find("moveMode=\"SLOW\";"), std::string::npos) << text;
  EXPECT_NE(text.find("lock=\"LOCKED\";"), std::string::npos) << text;
  // Each key is looked for by name so that a missing one is reported on its own. Checking only the
  // loaded values would not show a key that is never written when the fresh vehicle happens to
  // hold the same value.
  for (const char *key : {"class Turrets", "class Driver", "class EffCommander", "driverLocked=", "class ManCargo",
                          "class DriverAssigned", "class CargoAssigned", "class GetoutUnits", "class GetinUnits",
                          "getinTime=", "getoutTime=", "driverPos[]=", "dirWanted[]=", "turnMode=", "comFireGunner",
                          "comFireMode=", "comFirePrepareOnly=", "comFireCommanded=", "class Radio", "manualFire=",
                          "turretFrontUntil=", "class zoom", "fuel=", "engineOff=1", "driverHidden=",
                          "driverHiddenWanted=", "effects[]="})
    EXPECT_NE(text.find(key), std::string::npos) << key << " in\n" << text;

  TestVehicle *loaded = Vehicle();
  // Moves the engine away from the state a new vehicle starts in. The later check for an engine
  // that is off can then pass only if engineOff was read from the text.
  loaded->SetEngineOff(false);
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
  // References come back as the very same persons and units, not as copies, because the load looks
  // them up in the fixture's world by id.
  EXPECT_EQ(loaded->GetDriver(), driver);
  EXPECT_EQ(loaded->GetEffCommander(), driver);
  EXPECT_TRUE(loaded->IsDriverLocked());
  ASSERT_EQ(loaded->GetMaxCargo(), 3);
  EXPECT_EQ(loaded->GetCargoMan(0), nullptr);
  EXPECT_EQ(loaded->GetCargoMan(1), passenger);
  // Seat 1 is taken but open, seat 2 is empty but locked. The pair shows that occupant and lock
  // are restored separately for each seat.
  EXPECT_FALSE(loaded->IsCargoLocked(1));
  EXPECT_TRUE(loaded->IsCargoLocked(2));
  EXPECT_EQ(loaded->GetDriverAssigned(), UnitOf(driver));
  EXPECT_EQ(loaded->GetCargoAssignedCount(), 3);
  EXPECT_EQ(loaded->GetCargoAssigned(1), UnitOf(passenger));
  ASSERT_EQ(loaded->GetGetInUnits().Size(), 1);
  EXPECT_EQ(loaded->GetGetInUnits()[0].GetLink(), UnitOf(waiting));
  ASSERT_EQ(loaded->GetGetOutUnits().Size(), 1);
  EXPECT_EQ(loaded->GetGetOutUnits()[0].GetLink(), UnitOf(leaving));
  EXPECT_EQ(loaded->GetGetInTime(), Time(Now + 5000));
  EXPECT_EQ(loaded->GetGetOutTime(), Time(Now - 2000));
  EXPECT_EQ(loaded->GetTurretFrontUntil(), Time(Now + 3000));
  EXPECT_EQ(loaded->GetDriverPos(), Vector3P(1, 2, 3));
  EXPECT_EQ(loaded->GetDirWanted(), Vector3P(0, 0, 1));
  EXPECT_EQ(loaded->GetMoveMode(), VMMSlow);
  EXPECT_EQ(loaded->GetTurnMode(), VTMRight);
  EXPECT_EQ(loaded->GetCommanderFire()._gunner.GetLink(), driver);
  EXPECT_EQ(loaded->GetCommanderFire()._weapon, 2);
  EXPECT_FALSE(loaded->GetCommanderFire()._firePrepareOnly);
  EXPECT_TRUE(loaded->GetCommanderFire()._fireCommanded);
  EXPECT_EQ(loaded->GetLock(), LSLocked);
  EXPECT_TRUE(loaded->IsManualFire());
  EXPECT_EQ(loaded->GetFuel(), 20.0f);
  EXPECT_TRUE(loaded->IsEngineOff());
  EXPECT_EQ(loaded->GetDriverHidden(), 0.25f);
  EXPECT_EQ(loaded->GetDriverHiddenWanted(), 0.5f);
  ASSERT_EQ(loaded->GetPPEHandles().Size(), 1);
  EXPECT_EQ(loaded->GetPPEHandles()[0], 7);
  EXPECT_EQ(loaded->GetTurrets().Size(), 2);
}

TEST_F(TransportTest, TheHatchKeysAreWrittenOnlyAwayFromTheirDefault) {
  const std::string hidden = testsupport::ArchiveSaveText(*Vehicle(), SaveVersion);
  // The search text is also the beginning of driverHiddenWanted, so this one check covers the
  // absence of both keys.
  EXPECT_EQ(hidden.find("driverHidden"), std::string::npos) << hidden;
  const std::string open = testsupport::ArchiveSaveText(*Vehicle(Make("Open")), SaveVersion);
  EXPECT_NE(open.find("driverHidden=0;"), std::string::npos) << open;
  EXPECT_NE(open.find("driverHiddenWanted=0;"), std::string::npos) << open;
}

TEST_F(TransportTest, ArchivesBeforeVersionTenCarryALockedFlag) {
  // The default lock is not written, so the text holds neither key.
  const std::string text = testsupport::ArchiveSaveText(*Vehicle(), 9);
  ASSERT_EQ(text.find("lock"), std::string::npos) << text;
  // In version 9 only the flag counts: "locked=1;" gives LSLocked, "locked=0;" and no flag give
  // the default, and a lock name is ignored even when it is present.
  struct Case {
    const char *added;
    LockState lock;
  } cases[] = {{"locked=1;", LSLocked}, {"locked=0;", LSDefault}, {"", LSDefault}, {"lock=\"LOCKED\";", LSDefault}};
  for (const Case &c : cases) {
    const std::string changed = text + c.added + "\n";
    TestVehicle *loaded = Vehicle();
    // Starts from a lock that none of the cases expects, so even the default has to be written by
    // the load and cannot simply be left over.
    loaded->SetLock(LSUnlocked);
    ASSERT_EQ(testsupport::ArchiveLoadText(changed, *loaded), LSOK) << changed;
    EXPECT_EQ(loaded->GetLock(), c.lock) << c.added;
  }
  // From version 10 on the name is read.
  TestVehicle *loaded = Vehicle();
  // The key can be appended at the end of the text because it belongs to the outermost level of
  // the archive.
  std::string named = testsupport::ArchiveSaveText(*Vehicle(), 10) + "lock=\"UNLOCKED\";\n";
  ASSERT_EQ(testsupport::ArchiveLoadText(named, *loaded), LSOK) << named;
  EXPECT_EQ(loaded->GetLock(), LSUnlocked);
}

// A status archive carries just the five keys of the first loop. Everything else, such as seats,
// locks, lists and move mode, must be absent from the text, and a load must leave it as it was in
// the receiving vehicle.
TEST_F(TransportTest, AStatusArchiveKeepsFuelEngineHatchAndEffects) {
  TestVehicle *vehicle = Vehicle(Make("Open"));
  vehicle->SetFuel(20);
  // Both this lock and the move mode set next differ from a new vehicle's values. They show up as
  // losses after the load, where the driver is unlocked and the mode is VMMFormation again.
  vehicle->SetDriverLocked(true);
  vehicle->SetMoveMode(VMMFast);
  vehicle->GetPPEHandles().Add(3);
  const std::string text = testsupport::ArchiveSaveText(*vehicle, 0x10005);
  for (const char *key : {"fuel=20", "engineOff=1", "driverHidden=0", "driverHiddenWanted=0", "effects[]"})
    EXPECT_NE(text.find(key), std::string::npos) << key << " in\n" << text;
  for (const char *key : {"Turrets", "driverLocked", "ManCargo", "getinTime", "moveMode", "Radio", "lock", "zoom"})
    EXPECT_EQ(text.find(key), std::string::npos) << key << " in\n" << text;
  TestVehicle *loaded = Vehicle();
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
  EXPECT_EQ(loaded->GetFuel(), 20.0f);
  EXPECT_FALSE(loaded->IsDriverLocked());
  EXPECT_EQ(loaded->GetMoveMode(), VMMFormation);
}

TEST_F(TransportTest, ABaseFailureNamesItsStatement) {
  TestVehicle *vehicle = Vehicle();
  vehicle->FailActivities();
  lines.lines.clear();
  ParamArchiveSave ar(SaveVersion);
  EXPECT_EQ(vehicle->Serialize(ar), LSStructure);
  const int vehicleLines = Lines("Error in statement: base::Serialize(ar)");
  // No line about the turrets means that the vehicle stopped at its failed base and did not go on
  // to its own keys.
  EXPECT_EQ(Lines("Turrets"), 0);
  // Each class up the tree names its base's failure: the vehicle once more
  // than the AI entity it stands on.
  Ref<FailingAIEntity> entity = new FailingAIEntity(crewed.GetRef());
  entity->FailActivities();
  // Cleared again so that the next count belongs to the AI entity alone. Were it 2, for example,
  // the vehicle's count would have to be 3.
  lines.lines.clear();
  ParamArchiveSave base(SaveVersion);
  EXPECT_EQ(entity->Serialize(base), LSStructure);
  EXPECT_EQ(vehicleLines, Lines("Error in statement: base::Serialize(ar)") + 1);
  EXPECT_EQ(Lines("ar.Serialize(\"fuel\""), 0);
}

TEST_F(TransportTest, LoadedCargoCountsAreHeldToTheType) {
  TestVehicle *vehicle = Vehicle();
  TestPerson *passenger = NewPerson();
  // Makes the saved count one larger than the type's 3 and puts the passenger in seat 3, the extra
  // one. The load cuts the seats and the assigned slots back to 3, so that seat is gone, while the
  // lock on seat 0 survives.
  vehicle->SetMaxCargo(4);
  vehicle->SetCargoMan(3, passenger);
  vehicle->SetCargoLocked(0, true);
  const std::string text = testsupport::ArchiveSaveText(*vehicle, SaveVersion);
  ASSERT_NE(text.find("items=4;"), std::string::npos) << text;
  TestVehicle *loaded = Vehicle();
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
  EXPECT_EQ(loaded->GetMaxCargo(), 3);
  EXPECT_EQ(loaded->GetCargoAssignedCount(), 3);
  EXPECT_TRUE(loaded->IsCargoLocked(0));

  // A negative or too large count of a subclass array is an error before
  // anything is read for it.
  struct Case {
    const char *array;
    // The lower bound is tested for each of the three arrays, and the upper one with 9 turrets
    // where the type has 2.
    const char *items;
  } cases[] = {{"ManCargo", "items=-1;"}, {"Turrets", "items=-1;"}, {"Turrets", "items=9;"},
               {"CargoAssigned", "items=-1;"}};
  for (const Case &c : cases) {
    const std::string saved = testsupport::ArchiveSaveText(*vehicle, SaveVersion);
    std::string changed = saved;
    const size_t cls = changed.find(std::string("class ") + c.array);
    ASSERT_NE(cls, std::string::npos) << c.array << saved;
    // Searches from the start of the named class, so the count that is replaced is the first one
    // after it and not that of an earlier array. The replaced piece includes the semicolon because
    // the new text brings its own.
    const size_t items = changed.find("items=", cls);
    changed.replace(items, changed.find(';', items) + 1 - items, c.items);
    lines.lines.clear();
    EXPECT_EQ(testsupport::ArchiveLoadText(changed, *Vehicle()), LSStructure) << c.array << c.items;
    // Exactly one logged line names the count statement itself, so the load was refused at the
    // count and not at some later item.
    EXPECT_EQ(Lines("Error in statement: arCls.Serialize(\"items\", n, minVersion)"), 1) << c.array << c.items;
  }
}

// A unit does not save the vehicle it sits in: the loaded vehicle tells
// its crew again, the cargo ones as cargo.
TEST_F(TransportTest, TheLoadedCrewKnowTheirVehicleAgain) {
  TestVehicle *vehicle = Vehicle();
  TestPerson *driver = NewPerson(), *passenger = NewPerson();
  // The passenger sits in the last of two saved seats, fewer than the type's three, so the crew
  // must also be told when the saved count is the smaller one.
  vehicle->SetMaxCargo(2);
  vehicle->SetDriver(driver);
  vehicle->SetCargoMan(1, passenger);
  const std::string text = testsupport::ArchiveSaveText(*vehicle, SaveVersion);
  // The crew as a load makes them: in no vehicle yet.
  for (TestPerson *person : {driver, passenger}) {
    UnitOf(person)->SetInVehicle(nullptr);
    UnitOf(person)->SetInCargo(false);
  }
  TestVehicle *loaded = Vehicle();
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
  ASSERT_EQ(loaded->GetDriver(), driver);
  EXPECT_EQ(UnitOf(driver)->GetInVehicle(), loaded);
  EXPECT_FALSE(UnitOf(driver)->IsInCargo());
  EXPECT_EQ(UnitOf(passenger)->GetInVehicle(), loaded);
  EXPECT_TRUE(UnitOf(passenger)->IsInCargo());
  // TearDown clears only its own lists and does not take units out of vehicles, so the test does
  // it here.
  for (TestPerson *person : {driver, passenger}) UnitOf(person)->SetInVehicle(nullptr);
}

// ---- waiting lists ----

TEST_F(TransportTest, TheGetInTimeIsTheLaterArrival) {
  TestVehicle *vehicle = Vehicle();
  TestPerson *driver = NewPerson();
  vehicle->SetDriver(driver);
  // A driver who has already stopped lets the time be computed. One who has not is covered further
  // down, where the time becomes never.
  UnitOf(driver)->SetState(BrainStopped);
  TestPerson *near = NewPerson(Vector3P(100, 0, 0)), *far = NewPerson(Vector3P(0, 0, 200));
  vehicle->AddGetInUnit(UnitOf(near));
  EXPECT_EQ(vehicle->GetGetInTime(), Time(140000));
  vehicle->AddGetInUnit(UnitOf(far));
  EXPECT_EQ(vehicle->GetGetInTime(), Time(240000));
  // Adding the same unit again neither lists it twice nor pulls the time back to its own earlier
  // arrival.
  vehicle->AddGetInUnit(UnitOf(near));
  EXPECT_EQ(vehicle->GetGetInTime(), Time(240000));
  EXPECT_EQ(vehicle->GetGetInUnits().Size(), 2);
  EXPECT_EQ(UnitOf(driver)->GetState(), BrainStopped);

  // Impassable ground: one below never, not a wrapped time.
  soldier->cost = 1e10f;
  vehicle->AddGetInUnit(UnitOf(NewPerson(Vector3P(100, 0, 0))));
  // With the cost at 1e10 the arrival in milliseconds is far beyond 32 bits. It is held to the
  // largest time that still counts as a real one, so IsNever stays reserved for the wait without
  // an end.
  EXPECT_EQ(vehicle->GetGetInTime(), Time(Time::NeverMs - 1));

  // A driver not waiting is told to stop, and the wait has no end.
  TestVehicle *other = Vehicle();
  TestPerson *busy = NewPerson();
  other->SetDriver(busy);
  other->AddGetInUnit(UnitOf(near));
  EXPECT_TRUE(other->GetGetInTime().IsNever());
  EXPECT_EQ(UnitOf(busy)->GetState(), BrainStopping);

  // A unit already inside joins nothing.
  TestVehicle *third = Vehicle();
  TestPerson *inside = NewPerson();
  // Only the unit's own link is set and no seat is filled, so the refusal must come from that
  // link.
  UnitOf(inside)->SetInVehicle(third);
  third->AddGetInUnit(UnitOf(inside));
  EXPECT_EQ(third->GetGetInUnits().Size(), 0);
  UnitOf(inside)->SetInVehicle(nullptr);
}

TEST_F(TransportTest, APlayerLeavingTheGetInListShortensTheWait) {
  TestVehicle *vehicle = Vehicle();
  TestPerson *player = NewPerson(), *other = NewPerson(), *ai = NewPerson();
  world.SetRealPlayer(player);
  vehicle->AddGetInUnit(UnitOf(player));
  vehicle->AddGetInUnit(UnitOf(ai));
  // Set after both units are added, since adding may itself move the time.
  vehicle->SetGetInTime(Time(200000));
  vehicle->RemoveGetInUnit(UnitOf(ai));
  EXPECT_EQ(vehicle->GetGetInTime(), Time(200000)) << "not a player";
  vehicle->RemoveGetInUnit(UnitOf(player));
  // The wait drops to Now + 60000 = 70000 once the last player is off the list. The AI unit
  // removed before it left the time alone.
  EXPECT_EQ(vehicle->GetGetInTime(), Time(70000));
  EXPECT_EQ(vehicle->GetGetInUnits().Size(), 0);

  // Another player still waiting (a remote one) keeps the time.
  vehicle->SetGetInTime(Time(200000));
  vehicle->AddGetInUnit(UnitOf(other));
  // Role index and locality together make this person a player of another machine, whom the world
  // does not name as its real player.
  UnitOf(other)->SetPlayerRoleIndex(1);
  other->SetLocal(false);
  // The player is no longer in the list at this point. The call still runs the check for waiting
  // players, finds the remote one and keeps 200000.
  vehicle->RemoveGetInUnit(UnitOf(player));
  EXPECT_EQ(vehicle->GetGetInTime(), Time(200000));
  other->SetLocal(true);
  world.SetRealPlayer(nullptr);
}

TEST_F(TransportTest, TheGetOutListStopsTheDriver) {
  // Only a driver who is neither stopping nor stopped changes state. One who has already stopped
  // must not be sent back to stopping.
  struct Case {
    int state, after;
  } cases[] = {{0, BrainStopping}, {BrainStopped, BrainStopped}, {BrainStopping, BrainStopping}};
  for (const Case &c : cases) {
    TestVehicle *vehicle = Vehicle();
    TestPerson *driver = NewPerson(), *leaving = NewPerson();
    vehicle->SetDriver(driver);
    UnitOf(driver)->SetState(c.state);
    vehicle->AddGetOutUnit(UnitOf(leaving));
    // The second call must not add a second entry, as the size of 1 below shows.
    vehicle->AddGetOutUnit(UnitOf(leaving));
    EXPECT_EQ(UnitOf(driver)->GetState(), c.after) << c.state;
    EXPECT_EQ(vehicle->GetGetOutUnits().Size(), 1);
    vehicle->RemoveGetOutUnit(UnitOf(leaving));
    EXPECT_EQ(vehicle->GetGetOutUnits().Size(), 0);
  }
}

TEST_F(TransportTest, ReadyToMoveOnceNobodyLiveWaits) {
  TestVehicle *vehicle = Vehicle();
  EXPECT_TRUE(vehicle->IsReadyToMove());
  // These units are owned by the two local references alone, so setting one to null ends the unit
  // while the list still has its entry.
  Ref<AIBrain> in = new AIBrain, out = new AIBrain;
  vehicle->AddGetInUnit(in);
  EXPECT_FALSE(vehicle->IsReadyToMove());
  vehicle->AddGetOutUnit(out);
  in = nullptr;
  EXPECT_FALSE(vehicle->IsReadyToMove()) << "the get-out unit lives";
  out = nullptr;
  // The get-in entry whose unit is gone is still counted after the refused answers. The call on
  // the next line, which answers true, also empties both lists, so the query changes the vehicle.
  EXPECT_EQ(vehicle->GetGetInUnits().Size(), 1);
  EXPECT_TRUE(vehicle->IsReadyToMove());
  EXPECT_EQ(vehicle->GetGetInUnits().Size(), 0);
  EXPECT_EQ(vehicle->GetGetOutUnits().Size(), 0);
  // Only a driver with a brain is kept busy.
  vehicle->SetDriver(NewPerson());
  // With both lists empty, the busy driver is the only thing left that holds the vehicle back.
  vehicle->SetDriverBusy(LMGetOut);
  EXPECT_FALSE(vehicle->IsReadyToMove());
}

// ---- seats ----

TEST_F(TransportTest, TheDriverSeatCanBeTaken) {
  TestPerson *person = NewPerson();
  EXPECT_TRUE(Vehicle()->CanGetInDriver(person));
  // With no person given there is no move to test, and the seat is judged by the vehicle's state
  // alone.
  EXPECT_TRUE(Vehicle()->CanGetInDriver(nullptr));
  struct Case {
    const char *what;
    // Changes one condition on an otherwise free vehicle, so each row tests a single reason. The
    // lambdas capture nothing and can therefore be stored as plain function pointers.
    void (*change)(TestVehicle &, TestPerson &, Person &occupant);
    bool result;
  } cases[] = {
      {"locked", [](TestVehicle &v, TestPerson &, Person &) { v.SetDriverLocked(true); }, false},
      {"dead", [](TestVehicle &v, TestPerson &, Person &) { v.SetDead(true); }, false},
      {"disabled", [](TestVehicle &v, TestPerson &, Person &) { v.SetDisabled(true); }, false},
      {"destroyed", [](TestVehicle &v, TestPerson &, Person &) { v.SetDamageValue(1.0f); }, false},
      {"move refused", [](TestVehicle &, TestPerson &p, Person &) { p.refused = "GetInLow"; }, false},
      {"other move refused", [](TestVehicle &, TestPerson &p, Person &) { p.refused = "GetOutLow"; }, true},
      {"occupied", [](TestVehicle &v, TestPerson &, Person &o) { v.SetDriver(&o); }, false},
      {"occupant dead",
       [](TestVehicle &v, TestPerson &, Person &o) {
         // A living occupant keeps the seat, a dead one does not. Compared with the row before,
         // only the death differs, and it turns the answer to true.
         v.SetDriver(&o);
         o.SetDead(true);
       },
       true},
  };
  for (const Case &c : cases) {
    TestVehicle *vehicle = Vehicle();
    TestPerson *asking = NewPerson(), *occupant = NewPerson();
    c.change(*vehicle, *asking, *occupant);
    EXPECT_EQ(vehicle->CanGetInDriver(asking), c.result) << c.what;
  }
  EXPECT_FALSE(Vehicle(Make("Driverless"))->CanGetInDriver(person));
}

TEST_F(TransportTest, CargoPositionsSkipBadPreferredIndices) {
  TestVehicle *vehicle = Vehicle();
  TestPerson *person = NewPerson();
  vehicle->SetCargoLocked(1, true);
  // The preferred seat 1 is locked, so the search falls back to the first free seat, 0. An index
  // outside 0 to 2, even INT32_MIN, does the same and must never be used to reach into the seats.
  EXPECT_EQ(vehicle->FindCargoPosition(person, 1), 0);
  EXPECT_EQ(vehicle->FindCargoPosition(person, 2), 2);
  EXPECT_EQ(vehicle->FindCargoPosition(person, 7), 0);
  EXPECT_EQ(vehicle->FindCargoPosition(person, -1), 0);
  EXPECT_EQ(vehicle->FindCargoPosition(person, INT32_MIN), 0);
  // The unit's assigned seat comes before the first free one.
  vehicle->SetCargoAssigned(2, UnitOf(person));
  EXPECT_EQ(vehicle->FindCargoPosition(person, -1), 2);
  vehicle->SetCargoLocked(1, false);

  TestPerson *a = NewPerson(), *b = NewPerson(), *c = NewPerson();
  vehicle->SetCargoMan(0, a);
  vehicle->SetCargoMan(1, b);
  vehicle->SetCargoMan(2, c);
  EXPECT_EQ(vehicle->FindCargoPosition(person, 1), -1);
  EXPECT_EQ(vehicle->FindCargoPosition(nullptr, -1), -1);
  // The seats of a, b and c were all taken, so the answer was -1. A dead occupant opens seat 2
  // again.
  c->SetDead(true);
  EXPECT_EQ(vehicle->FindCargoPosition(person, -1), 2);
  // A seat whose move the person cannot play is passed over.
  person->refused = "b";
  EXPECT_EQ(vehicle->FindCargoPosition(person, -1), -1);
  person->refused.clear();
  // The refusal was cleared just before, so seat 2 would be open again and only the dead vehicle
  // explains the -1.
  vehicle->SetDead(true);
  EXPECT_EQ(vehicle->FindCargoPosition(person, -1), -1);
}

TEST_F(TransportTest, PositionsTakenFromInsideNeedACompartmentAndNoPlayer) {
  TestVehicle *vehicle = Vehicle();
  TestPerson *person = NewPerson();
  // Cargo seats are in compartment 1, the driver's seat too.
  EXPECT_FALSE(vehicle->CanTakeCargoPosition(0, person, 2));
  EXPECT_TRUE(vehicle->CanTakeCargoPosition(0, person, 3));
  // Seats run from 0 to 2, so both 3 and -1 are refused even though the compartments match.
  EXPECT_FALSE(vehicle->CanTakeCargoPosition(3, person, 3));
  EXPECT_FALSE(vehicle->CanTakeCargoPosition(-1, person, 3));
  EXPECT_TRUE(vehicle->CanTakeDriverPosition(person, 1));
  vehicle->SetDriver(person);
  EXPECT_FALSE(vehicle->CanTakeDriverPosition(person, 1)) << "the person's own seat";
  TestPerson *player = NewPerson();
  // From inside, a seat held by an AI person can be taken but one held by a player cannot. The
  // same occupant is used for both answers, and only the world's real player changes between them.
  // Getting in from outside is stricter: there any living occupant blocks the seat.
  vehicle->SetDriver(player);
  world.SetRealPlayer(player);
  EXPECT_FALSE(vehicle->CanTakeDriverPosition(person, 1));
  world.SetRealPlayer(nullptr);
  EXPECT_TRUE(vehicle->CanTakeDriverPosition(person, 1));
  // The turret's gunners sit in compartment 2.
  const TurretType *main = crewed->GetTurrets()[0];
  EXPECT_TRUE(vehicle->CanTakeTurretPosition(vehicle->GetTurrets()[0], main, person, 2));
  EXPECT_FALSE(vehicle->CanTakeTurretPosition(vehicle->GetTurrets()[0], main, person, 1));
  EXPECT_FALSE(vehicle->CanTakeTurretPosition(nullptr, main, person, 2));
  EXPECT_TRUE(vehicle->CanGetInTurret(vehicle->GetTurrets()[0], main, person));
  // The lock is set on the vehicle's turret, not on its type, so it closes this one turret only.
  vehicle->GetTurrets()[0]->SetLocked(true);
  EXPECT_FALSE(vehicle->CanGetInTurret(vehicle->GetTurrets()[0], main, person));
}

// ---- slots ----

TEST_F(TransportTest, SlotAnswers) {
  TestVehicle *vehicle = Vehicle();
  // The signed speed is the length of the whole model speed with the sign of its z part: (3, 0, 4)
  // gives the root of 9 + 16, which is 5, and (0, 0, -3) gives -3.
  struct Case {
    Vector3P speed;
    float signedSpeed;
  } speeds[] = {{Vector3P(0, 0, -3), -3.0f}, {Vector3P(3, 0, 4), 5.0f}, {Vector3P(0, 0, 0), 0.0f}};
  for (const Case &c : speeds) {
    vehicle->SetModelSpeedForTest(c.speed);
    EXPECT_EQ(vehicle->GetSignedSpeed(), c.signedSpeed);
  }
  EXPECT_STREQ(vehicle->GetCargoAction(0).Data(), "a");
  EXPECT_STREQ(vehicle->GetCargoAction(5).Data(), "b");
  // At 0.2 the driver still uses the inside action, at 0.1 the outside one, so the change lies
  // between the two values and not at zero.
  vehicle->SetDriverHidden(0.2f);
  EXPECT_STREQ(vehicle->GetDriverAction().Data(), "DriverIn");
  vehicle->SetDriverHidden(0.1f);
  EXPECT_STREQ(vehicle->GetDriverAction().Data(), "Driver");
  EXPECT_EQ(vehicle->GetEngineRpm(), 0.0f);
  // Odd starting values, so that it shows if the call writes to them. A plain vehicle leaves both
  // as they were.
  float heading = 0.5f, dive = -2.0f;
  vehicle->GetAimAxes(heading, dive);
  EXPECT_EQ(heading, 0.5f);
  EXPECT_EQ(dive, -2.0f);
  EXPECT_EQ(vehicle->GetSoundPosition(), Vector3P(0, 0, 1));
  EXPECT_EQ(vehicle->GetOffsetVector(), Vector3P(0, -1, 2));
  EXPECT_EQ(vehicle->GetBackwardDirection(), Vector3P(0, 0, -1));
  EXPECT_EQ(vehicle->GetDamperValue(0), 0.0f);
  EXPECT_EQ(vehicle->GetEngineOnValue(), 0.0f);
  vehicle->SetEngineOff(false);
  EXPECT_EQ(vehicle->GetEngineOnValue(), 1.0f);
  // Starts at 0 to show that the call writes the neutral pitch of 1 even though the volume it
  // returns is 0.
  float frequency = 0.0f;
  EXPECT_EQ(vehicle->GetEngineSound(frequency), 0.0f);
  EXPECT_EQ(frequency, 1.0f);
  EXPECT_TRUE(vehicle->CanBeUsed());
  vehicle->SetDisabled(true);
  EXPECT_FALSE(vehicle->CanBeUsed());
  // A type without cargo moves has none to give.
  EXPECT_TRUE(Vehicle(Make("Vehicle"))->GetCargoAction(0).IsEmpty());
}

} // namespace
