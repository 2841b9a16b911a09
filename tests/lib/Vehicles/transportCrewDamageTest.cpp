// The crew-dependent answers of a crewed vehicle (side, cost, threat,
// supply needs, turret paths, the surface under it), the damage it passes
// to its crew, and turning the crew in and out. The fixture type costs
// 100 and has a driver, turrets T0 (primary gunner, with T00) and T1
// (primary observer) and three cargo seats; its crew types cost 10, 20
// and 5.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/supply.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/damageResult.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/turretFunctors.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/sensorList.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"

namespace transportcrewdamagetest {

using crewtest::OpenTransportType;

// Fixture and Hiding differ in what hiding can do. Hiding sets hideProxyInCombat and replaces the
// turrets: T1 is forced in, and T2 has no canHideGunner and is seen from outside. Forced adds a
// driver who is kept in. NoGunner has the single turret T1, and Empty has a supply store without
// capacity. Deep holds its key two turret levels down, while Ring is harmless as written and is
// made a loop by its test.
const char *const DamageConfig = R"(
class NewTurret { TURRET_KEYS; };
class Plain : NewTurret { primaryGunner = 0; primaryObserver = 0; commanding = 0; canHideGunner = 0; };
class Ring { class Turrets { class Inner {}; }; };
class Deep { class Turrets { class Outer { class Turrets { class Within { primaryObserver = 1; }; }; }; }; };
class CfgVehicles {
  class Soldier { scope = 0; AI_TYPE_KEYS; };
  class DriverMan : Soldier { cost = 10; };
  class GunnerMan : Soldier { cost = 20; };
  class RiderMan : Soldier { cost = 5; };
  class Vehicle { scope = 2; simulation = "tank"; VEHICLE_KEYS; };
  class Fixture : Vehicle {
    cost = 100; transportSoldier = 3; fuelCapacity = 50;
    transportFuel = 1000; transportAmmo = 1000; transportRepair = 1000;
    class Turrets {
      class T0 : Plain { primaryGunner = 1; canHideGunner = 1; gunnerAction = "Out0"; gunnerInAction = "In0";
        class Turrets { class T00 : Plain {}; }; };
      class T1 : Plain { primaryObserver = 1; gunnerAction = "Out1"; gunnerInAction = "In1"; };
    };
  };
  class NoGunner : Fixture { class Turrets { class T1 : Plain { primaryObserver = 1; }; }; };
  class Empty : Fixture { transportFuel = 0; transportAmmo = 0; transportRepair = 0; };
  class Hiding : Fixture {
    hideProxyInCombat = 1;
    class Turrets {
      class T0 : Plain { primaryGunner = 1; canHideGunner = 1; gunnerAction = "Out0"; gunnerInAction = "In0"; };
      class T1 : Plain { primaryObserver = 1; canHideGunner = 1; forceHideGunner = 1; gunnerAction = "Out1";
                         gunnerInAction = "In1"; };
      class T2 : Plain { gunnerAction = "Out2"; gunnerInAction = "In2"; viewGunnerInExternal = 1; };
    };
  };
  class Forced : Hiding { forceHideDriver = 1; };
};
)";

// A person that logs its hits in order and dies from one as large as
// diesFrom; its threat is set by the test.
class CrewMan : public Person {
public:
  // The log is held by reference and shared with the vehicle, so its entries give one order across
  // vehicle and crew.
  CrewMan(EntityAIType *type, std::vector<std::string> &log, std::string name)
      : Person(nullptr, type, CreateObjectId{}), _log(log), _name(std::move(name)) {}
  void HitAtOwnPosition(EntityAI *shooter, float amount, const RString &ammo) override {
    Person::HitAtOwnPosition(shooter, amount, ammo);
    _log.push_back(_name);
    // The base has recorded the hit by now, so a person who dies from it still has it in the list.
    // With the default of 1e10 the amounts used here kill nobody, and 0 makes any normal hit
    // fatal.
    if (amount >= diesFrom) SetDead(true);
  }
  Vector3P GetThreat(float, float) const override { return threat; }
  float diesFrom = 1e10f;
  Vector3P threat{0, 0, 0};

private:
  std::vector<std::string> &_log;
  std::string _name;
};

// A vehicle that can lose its supply store and whose gunner view control
// is recorded.
class CrewVehicle : public Transport {
public:
  using Transport::Transport;
  // Leaves a vehicle whose type has supply capacities but which has no store to ask.
  void DropSupply() { _supply.reset(); }
  void ManualGunnerLook(Turret *turret, float) override { looked.push_back(turret); }
  void DoDamage(DamageResult &result, EntityAI *killer, const RString &ammo) override {
    // Logged before the damage is applied, so "vehicle" stands ahead of any crew entry that the
    // same call causes.
    if (log) log->push_back("vehicle");
    Transport::DoDamage(result, killer, ammo);
  }
  std::vector<Turret *> looked;
  std::vector<std::string> *log = nullptr;
};

// A network manager that records the turrets it is asked to create.
class TurretRecorder : public NetworkManager {
public:
  void CreateTurret(Object *vehicle, const AutoArray<int> &path, Turret *turret) override {
    // The path is copied out element by element, so a caller that goes on changing one array while
    // it descends cannot alter the recorded entries.
    std::vector<int> copy;
    for (int i = 0; i < path.Size(); ++i) copy.push_back(path[i]);
    paths.push_back(copy);
    turrets.push_back(turret);
  }
  std::vector<std::vector<int>> paths;
  std::vector<Turret *> turrets;
};

class CrewDamageTest : public crewtest::CrewedTypeTest {
protected:
  void SetUp() override {
    UseWorld(world, 10000);
    // The generator is global. A fixed seed makes each test repeatable, and tests that need the
    // next random number draw it from a copy, which leaves the real sequence where it was.
    savedGenerator = GRandGen;
    GRandGen = RandomGenerator(0, 4321);
    UseCrew(DamageConfig);
    // The order of the names is the index that Man takes: 0 driver, 1 gunner, 2 rider. The config
    // must be loaded before this.
    for (const char *name : {"DriverMan", "GunnerMan", "RiderMan"}) {
      Ref<EntityAITypePlain> type = typetest::LoadType<EntityAITypePlain>(name);
      manTypes.push_back(type);
    }
  }
  void TearDown() override {
    world.SetRealPlayer(nullptr);
    // Vehicles, persons and units refer to one another, so the links are cut before the lists are
    // cleared: first the seats, then each person's unit. Types go last, after everything built
    // from them, and the base fixture closes the world at the end.
    for (Transport *vehicle : vehicles) {
      crewtest::EmptySeats(*vehicle);
    }
    vehicles.clear();
    for (Person *person : persons) person->SetBrain(nullptr);
    persons.clear();
    units.clear();
    types.clear();
    manTypes.clear();
    GRandGen = savedGenerator;
    crewtest::CrewedTypeTest::TearDown();
  }
  // The returned pointer is not owning: the vehicles list keeps the vehicle alive until TearDown.
  // Each call loads a type of its own and connects the vehicle to the shared log.
  CrewVehicle *Vehicle(const char *name = "Fixture") {
    types.push_back(Make(name));
    Ref<CrewVehicle> vehicle = new CrewVehicle(types.back(), nullptr, true);
    vehicle->log = &log;
    vehicles.push_back(vehicle);
    return vehicle;
  }
  // A person of the type (0 driver's, 1 gunner's, 2 rider's) with a unit.
  CrewMan *Man(const std::string &name, int type = 2, bool unit = true) {
    Ref<CrewMan> person = new CrewMan(manTypes[size_t(type)], log, name);
    // A person without a unit has no brain, like a body left in a seat. The persons and units
    // lists own both objects, so the raw pointer stays valid for the whole test.
    if (unit) {
      Ref<AIUnit> brain = new AIUnit(person);
      person->SetBrain(brain);
      units.push_back(brain);
    }
    persons.push_back(person);
    return person;
  }
  // T0 and T1 are positions, not names. They need a type with at least two top-level turrets,
  // which NoGunner does not have: its only turret is at index 0.
  static Turret *T0(const Transport *v) { return v->GetTurrets()[0]; }
  static Turret *T1(const Transport *v) { return v->GetTurrets()[1]; }
  struct Crew {
    CrewMan *driver, *gunner, *observer;
    CrewMan *cargo[3];
  };
  // Fills the driver's seat, both top-level turrets and all cargo seats; the nested turret T00
  // stays empty. The names given here are the ones that appear in the log.
  Crew Seat(Transport *vehicle) {
    Crew crew{Man("driver", 0), Man("T0", 1), Man("T1", 2), {Man("cargo0"), Man("cargo1"), Man("cargo2")}};
    vehicle->SetDriver(crew.driver);
    T0(vehicle)->SetGunner(crew.gunner);
    T1(vehicle)->SetGunner(crew.observer);
    for (int i = 0; i < 3; ++i) vehicle->SetCargoMan(i, crew.cargo[i]);
    return crew;
  }

  entitytest::WorldDouble world;
  std::vector<std::string> log;
  std::vector<Ref<EntityAITypePlain>> manTypes;
  std::vector<Ref<OpenTransportType>> types;
  std::vector<Ref<CrewVehicle>> vehicles;
  std::vector<Ref<Person>> persons;
  std::vector<Ref<AIUnit>> units;

private:
  RandomGenerator savedGenerator;
};

// ---- side, cost, threat, supply ----

TEST_F(CrewDamageTest, AVehicleWithoutLivingCrewIsCivilian) {
  CrewVehicle *vehicle = Vehicle();
  vehicle->SetSide(1);
  CrewMan *driver = Man("driver", 0);
  vehicle->SetDriver(driver);
  driver->SetDead(true);
  // The side of 1 set on the vehicle does not count while the only person aboard is dead.
  EXPECT_EQ(vehicle->GetSide(), EntityAI::SideCivilian);
  EXPECT_EQ(vehicle->GetTargetSide(), EntityAI::SideCivilian);
  CrewMan *rider = Man("rider");
  rider->SetSide(1);
  // One living person in a cargo seat is enough to give the vehicle a side again, even with the
  // dead driver still seated.
  vehicle->SetCargoMan(1, rider);
  EXPECT_EQ(vehicle->GetSide(), 1);
  EXPECT_EQ(vehicle->GetTargetSide(), 1);
  // A destroyed vehicle follows the entity's rule.
  vehicle->SetDead(true);
  // The rider is still alive here, so it is the destroyed state that makes the target side
  // civilian.
  EXPECT_EQ(vehicle->GetTargetSide(), EntityAI::SideCivilian);
}

TEST_F(CrewDamageTest, CostAndThreatAddTheCrew) {
  CrewVehicle *vehicle = Vehicle();
  EXPECT_FLOAT_EQ(vehicle->GetCost(), 100);
  vehicle->SetDriver(Man("driver", 0));
  T0(vehicle)->SetGunner(Man("gunner", 1));
  CrewMan *rider = Man("rider", 2);
  vehicle->SetCargoMan(2, rider);
  // 100 for the vehicle plus 10 + 20 + 5 for the driver, the gunner and the rider.
  EXPECT_FLOAT_EQ(vehicle->GetCost(), 135);
  // No weapons on the vehicle: the threat is the cargo's.
  rider->threat = Vector3P(0, 1, 0);
  EXPECT_EQ(vehicle->GetThreat(100, 1), Vector3P(0, 1, 0));
}

TEST_F(CrewDamageTest, SupplyNeedsAreTheShareTheStoreLacks) {
  struct Case {
    const char *what, *type;
    bool store, destroyed;
    float need;
  };
  // With 250 left of a capacity of 1000 the need is (1000 - 250) / 1000 = 0.75. A capacity of 0
  // must give 0 instead of a division by zero, and a vehicle without a store or one that is
  // destroyed asks for nothing.
  for (const Case &c : {Case{"a quarter left", "Fixture", true, false, 0.75f},
                        Case{"no store", "Fixture", false, false, 0}, Case{"no capacity", "Empty", true, false, 0},
                        Case{"destroyed", "Fixture", true, true, 0}}) {
    CrewVehicle *vehicle = Vehicle(c.type);
    if (Supply *supply = vehicle->GetSupply()) {
      supply->SetFuelCargo(250);
      supply->SetAmmoCargo(250);
      supply->SetRepairCargo(250);
    }
    if (!c.store) vehicle->DropSupply();
    vehicle->SetDead(c.destroyed);
    EXPECT_FLOAT_EQ(vehicle->NeedsFuelCargo(), c.need) << c.what;
    EXPECT_FLOAT_EQ(vehicle->NeedsAmmoCargo(), c.need) << c.what;
    EXPECT_FLOAT_EQ(vehicle->NeedsRepairCargo(), c.need) << c.what;
    // The stored amount does not depend on the destroyed state: that vehicle needs nothing but
    // still reports its 250.
    EXPECT_FLOAT_EQ(vehicle->GetAmmoCargo(), c.store && vehicle->GetSupply() ? 250 : 0) << c.what;
    EXPECT_FLOAT_EQ(vehicle->GetRepairCargo(), c.store && vehicle->GetSupply() ? 250 : 0) << c.what;
  }
}

// ---- paths and helpers ----

TEST_F(CrewDamageTest, PrimaryTurretKeysAreFoundInNestedTurretsAndLoopsEnd) {
  // The key stands in Within, inside Outer, so a search of the first turret level alone would miss
  // it.
  EXPECT_TRUE(Transport::TypeHasPrimaryTurret(Pars() >> "Deep", "primaryObserver"));
  EXPECT_FALSE(Transport::TypeHasPrimaryTurret(Pars() >> "Deep", "primaryGunner"));
  ParamEntryPtr fixture = *(Pars() >> "CfgVehicles") >> "Fixture";
  EXPECT_TRUE(Transport::TypeHasPrimaryTurret(fixture, "primaryGunner"));
  // Inner inherits Ring, so each Inner holds Turrets with an Inner again:
  // the search stops.
  ParamEntryPtr ring = Pars() >> "Ring";
  ParamEntryPtr inner = *(ring >> "Turrets") >> "Inner";
  ASSERT_TRUE(inner.GetClass() && ring.GetClass());
  // With Ring as its base, Inner inherits the Turrets class that contains Inner itself, so a plain
  // descent would never reach an end.
  inner.GetClass()->SetBase(ring.GetClass());
  EXPECT_FALSE(Transport::TypeHasPrimaryTurret(ring, "primaryGunner"));
  // The loop is taken out again so that the config tree is left as it was loaded.
  inner.GetClass()->SetBase(nullptr);
}

TEST_F(CrewDamageTest, AssignedUnitsOfThePrimaryTurrets) {
  CrewVehicle *vehicle = Vehicle();
  CrewMan *gunner = Man("gunner"), *observer = Man("observer");
  // Being assigned is separate from being seated. Both turrets are empty here, and the answers
  // come from the assignment alone.
  T0(vehicle)->SetGunnerAssigned(gunner->GetBrain());
  T1(vehicle)->SetGunnerAssigned(observer->GetBrain());
  EXPECT_EQ(vehicle->AssignedGunnerOf(), gunner->GetBrain());
  EXPECT_EQ(vehicle->AssignedObserverOf(), observer->GetBrain());
  // Without a primary gunner turret there is no seat to ask, and the answer is null.
  EXPECT_EQ(Vehicle("NoGunner")->AssignedGunnerOf(), nullptr);

  // The commander person and the player's remote control.
  vehicle->SetDriver(gunner);
  // No one is seated as gunner or observer, so command falls to the driver.
  EXPECT_EQ(vehicle->GetCommanderPerson(), gunner);
  EXPECT_FALSE(Transport::IsRemoteControlledByPlayer(observer->GetBrain()));
  world.SetRealPlayer(gunner);
  // Two facts are needed: a person is the real player, and the unit is remote controlled by that
  // person. The check above runs before either is set.
  observer->GetBrain()->SetRemoteControlled(gunner);
  EXPECT_TRUE(Transport::IsRemoteControlledByPlayer(observer->GetBrain()));
}

TEST_F(CrewDamageTest, NetworkTurretsGoDepthFirstWithTheirPaths) {
  CrewVehicle *vehicle = Vehicle();
  TurretRecorder recorder;
  NetworkManager *previous = NetworkManager::SetInstance(&recorder);
  vehicle->CreateNetworkTurrets();
  // The previous manager returns before the first check. A failing ASSERT leaves the function at
  // once and would otherwise leave the global instance pointing at a destroyed recorder.
  NetworkManager::SetInstance(previous);
  ASSERT_EQ(recorder.paths.size(), 3u);
  // A turret is reported before its children, and a child before the next sibling: T0, then T00
  // inside it, then T1. Each path lists the index at every level, so {0, 0} is the first turret of
  // the first turret.
  EXPECT_EQ(recorder.paths[0], std::vector<int>{0});
  EXPECT_EQ(recorder.paths[1], (std::vector<int>{0, 0}));
  EXPECT_EQ(recorder.paths[2], std::vector<int>{1});
  EXPECT_EQ(recorder.turrets[1], T0(vehicle)->GetTurrets()[0].GetRef());
  EXPECT_EQ(recorder.turrets[2], T1(vehicle));
}

TEST_F(CrewDamageTest, TheMainSurfaceIsTheOneMostContactsTouch) {
  CrewVehicle *vehicle = Vehicle();
  // The two addresses serve only as distinct identities. There is no SurfaceInfo behind them, so
  // they may be compared but not read.
  const auto *a = reinterpret_cast<const SurfaceInfo *>(0x1000);
  const auto *b = reinterpret_cast<const SurfaceInfo *>(0x2000);
  using Contact = Transport::SurfaceContact;
  struct Case {
    const char *what;
    std::vector<Contact> contacts;
    const SurfaceInfo *surface;
  };
  // Contacts are counted, not weighed by depth: a and b have two each in the first case, and a
  // wins by coming first although b lies deeper. Depth 0 still counts, while a negative depth or a
  // null surface does not. In the second case b therefore wins with one contact against none.
  const Case cases[] = {
      {"a tie goes to the first", {{0, a}, {0.1f, b}, {0, a}, {0.2f, b}}, a},
      {"shallow and bare contacts are skipped", {{-0.1f, a}, {-0.1f, a}, {0, b}, {0.5f, nullptr}}, b},
      {"none", {{-0.1f, a}, {0.3f, nullptr}}, nullptr},
  };
  for (const Case &c : cases) {
    AutoArray<Contact> contacts;
    for (const Contact &contact : c.contacts) contacts.Add(contact);
    // The same vehicle is used for every case, so the last one also shows that finding no surface
    // clears the one recorded before.
    vehicle->RecordMainSurface(contacts);
    EXPECT_EQ(vehicle->GetSurface(), c.surface) << c.what;
  }
}

TEST_F(CrewDamageTest, ADriverWithoutAUnitCannotOperateTheVehicle) {
  CrewVehicle *vehicle = Vehicle();
  // An empty driver's seat does not stop the vehicle from being operated. A person in it without a
  // unit does.
  EXPECT_TRUE(vehicle->CanBeOperated());
  vehicle->SetDriver(Man("body", 0, false));
  EXPECT_FALSE(vehicle->CanBeOperated());
  EXPECT_TRUE(vehicle->CrewMustLeave());
  // An assigned driver with a unit makes up for the body, which is still in the seat.
  vehicle->SetDriverAssigned(Man("assigned")->GetBrain());
  EXPECT_TRUE(vehicle->CanBeOperated());
  vehicle->SetDisabled(true);
  EXPECT_FALSE(vehicle->CanBeOperated()) << "the usability test";
}

// ---- crew damage ----

TEST_F(CrewDamageTest, ACrewMemberTakesHalfToAllOfTheAmount) {
  CrewVehicle *vehicle = Vehicle();
  CrewVehicle *shooter = Vehicle();
  CrewMan *person = Man("man");
  RandomGenerator copy = GRandGen;
  // The copy yields the number that the hit below will draw. With r from 0 to 1 the factor (r + 1)
  // / 2 runs from a half to 1, so 0.4 becomes something between 0.2 and 0.4.
  const float r = copy.NextFloat();
  EXPECT_FALSE(vehicle->DamageCrewMember(person, shooter, 0.4f, RString("shell")));
  ASSERT_EQ(person->GetRecordedHits().Size(), 1);
  const Person::RecordedHit &hit = person->GetRecordedHits()[0];
  EXPECT_FLOAT_EQ(hit.amount, (r + 1) * 0.5f * 0.4f);
  EXPECT_EQ(hit.shooter.GetLink(), shooter);
  EXPECT_STREQ(hit.ammo.Data(), "shell");

  // Killed by the hit: its sensor row goes.
  person->diesFrom = 0;
  // The person needs a row first, or the -1 afterwards would prove nothing.
  person->SetSensorRowID(world.Sensors().AddSensor(person));
  ASSERT_GE(person->GetSensorRowID(), 0);
  EXPECT_TRUE(vehicle->DamageCrewMember(person, shooter, 0.4f, RString("shell")));
  EXPECT_EQ(person->GetSensorRowID(), -1);

  // A negative amount or one that is not finite does nothing.
  CrewMan *other = Man("other");
  // Even an amount of -1 would kill this person, so one let through would show both in the return
  // value and in the recorded hits.
  other->diesFrom = -1e10f;
  for (float amount : {-1.0f, std::nanf(""), INFINITY}) {
    EXPECT_FALSE(vehicle->DamageCrewMember(other, shooter, amount, RString("shell"))) << amount;
    EXPECT_EQ(other->GetRecordedHits().Size(), 0) << amount;
  }
  EXPECT_FALSE(vehicle->DamageCrewMember(nullptr, shooter, 0.4f, RString("shell")));
}

TEST_F(CrewDamageTest, DamageReachesTheCrewFromTheLastCargoSeatToTheGunners) {
  CrewVehicle *vehicle = Vehicle();
  CrewVehicle *shooter = Vehicle();
  const Crew crew = Seat(vehicle);
  vehicle->Damage(shooter, 0.4f, RString("shell"), 0);
  // The vehicle comes first, then cargo from the highest seat down, the driver, and the turrets in
  // ascending order.
  EXPECT_EQ(log, (std::vector<std::string>{"vehicle", "cargo2", "cargo1", "cargo0", "driver", "T0", "T1"}));
  log.clear();
  // An amount of 0 still reaches the vehicle but ends before the crew step.
  vehicle->Damage(shooter, 0, RString("shell"), 0);
  EXPECT_EQ(log, std::vector<std::string>{"vehicle"});
  log.clear();

  // A killed member is reported with the shooter.
  crew.cargo[1]->diesFrom = 0;
  vehicle->DamageCrew(shooter, 0.4f, RString("shell"));
  // The report is made for the member who died and for no one else: cargo0 took a hit in the same
  // step and has none.
  EXPECT_EQ(crew.cargo[1]->GetDeathReports(), 1);
  EXPECT_EQ(crew.cargo[1]->GetReportedKiller(), shooter);
  EXPECT_EQ(crew.cargo[0]->GetDeathReports(), 0);
  // A gunner is reached through a turret instead of a seat of the vehicle, so the report is
  // checked on that way too.
  crew.gunner->diesFrom = 0;
  vehicle->DamageCrew(shooter, 0.4f, RString("shell"));
  EXPECT_EQ(crew.gunner->GetDeathReports(), 1);
  EXPECT_EQ(crew.gunner->GetReportedKiller(), shooter);
}

TEST_F(CrewDamageTest, ARemoteVehicleIsNotDamagedButItsCrewStepReports) {
  CrewVehicle *vehicle = Vehicle();
  Seat(vehicle);
  vehicle->SetLocal(false);
  vehicle->Damage(nullptr, 0.4f, RString("shell"), 0);
  // Damage stops at the remote vehicle before its DoDamage, so not even "vehicle" is logged.
  EXPECT_TRUE(log.empty());
  // Dropping earlier lines lets the count of 1 speak for the next call alone.
  lines.lines.clear();
  vehicle->DamageCrew(nullptr, 0.4f, RString("shell"));
  EXPECT_EQ(Lines("Canot dammage remote transport " + std::string(vehicle->GetDebugName().Data())), 1)
      << testing::PrintToString(lines.lines);
  // Three in cargo, the driver and two gunners.
  EXPECT_EQ(log.size(), 6u) << "the step still runs";
}

TEST_F(CrewDamageTest, TheCrewBailsOutSoonAfterTheVehicleCanNoLongerBeUsed) {
  CrewVehicle *vehicle = Vehicle();
  vehicle->DamageCrew(nullptr, 0.4f, RString("shell"));
  // Hits alone start no bail-out. While the vehicle can be used, the time stays at never.
  EXPECT_TRUE(vehicle->GetCrewBailOutTime().IsNever()) << "still usable";
  vehicle->SetDisabled(true);
  // The vehicle has no crew here. A member's hit would draw from the generator first, and the copy
  // would then predict the wrong number.
  RandomGenerator copy = GRandGen;
  const float g = copy.Gauss(1.5f, 3.0f, 7.0f);
  vehicle->DamageCrew(nullptr, 0.4f, RString("shell"));
  // The draw is in seconds, between 1.5 and 7, and is rounded to milliseconds on top of the clock
  // at 10000. A draw of 3 gives 13000, and the limits are 11500 and 17000.
  EXPECT_EQ(vehicle->GetCrewBailOutTime(), Time(10000 + int32_t(std::nearbyint(1000.0 * double(g)))));
  EXPECT_GE(vehicle->GetCrewBailOutTime(), Time(11500));
  EXPECT_LE(vehicle->GetCrewBailOutTime(), Time(17000));
  // A time that is already set and still ahead must survive another hit, even one later than any
  // draw could give.
  vehicle->SetCrewBailOutTime(Time(22000));
  vehicle->DamageCrew(nullptr, 0.4f, RString("shell"));
  EXPECT_EQ(vehicle->GetCrewBailOutTime(), Time(22000)) << "12 s ahead";
}

// ---- hiding ----

TEST_F(CrewDamageTest, MissionStartHidesTheCrewAsTheCommandersModeAsks) {
  struct Case {
    const char *what, *type;
    int mode;
    bool commander;
    float driver, t0, t1;
  };
  // The columns are the expected values for driver, T0 and T1. Mode 3 hides everyone and mode 2
  // shows everyone, except where the type forces the seat in: T1 in Hiding, and the driver too in
  // Forced.
  for (const Case &c : {Case{"combat", "Hiding", 3, true, 1, 1, 1}, Case{"safe", "Hiding", 2, true, 0, 0, 1},
                        Case{"safe, driver forced", "Forced", 2, true, 1, 0, 1},
                        Case{"no commanding unit", "Hiding", 3, false, 0.5f, 0.5f, 0.5f},
                        Case{"a type that does not hide", "Fixture", 3, true, 0.5f, 0.5f, 0.5f}}) {
    CrewVehicle *vehicle = Vehicle(c.type);
    // Without a commander all three persons lack a unit, so there is no mode to follow.
    CrewMan *driver = Man("driver", 0, c.commander), *gunner = Man("T0", 1, c.commander);
    CrewMan *observer = Man("T1", 2, c.commander);
    vehicle->SetDriver(driver);
    T0(vehicle)->SetGunner(gunner);
    T1(vehicle)->SetGunner(observer);
    if (c.commander) driver->GetBrain()->SetCombatModeMajor(c.mode);
    // 0.5 is neither of the values that the call writes, so finding it afterwards means the seat
    // was left alone.
    vehicle->SetDriverHidden(0.5f);
    vehicle->SetDriverHiddenWanted(0.5f);
    for (Turret *turret : {T0(vehicle), T1(vehicle)}) {
      turret->SetCrewHidden(0.5f);
      turret->SetCrewHiddenWanted(0.5f);
    }
    vehicle->InitCrewHiding();
    EXPECT_EQ(vehicle->GetDriverHidden(), c.driver) << c.what;
    EXPECT_EQ(vehicle->GetDriverHiddenWanted(), c.driver) << c.what;
    EXPECT_EQ(T0(vehicle)->GetCrewHidden(), c.t0) << c.what;
    EXPECT_EQ(T0(vehicle)->GetCrewHiddenWanted(), c.t0) << c.what;
    EXPECT_EQ(T1(vehicle)->GetCrewHidden(), c.t1) << c.what;
    // Where nothing was changed, no action may have been switched either.
    if (c.driver == 0.5f) {
      EXPECT_EQ(driver->GetActionSwitches(), 0) << c.what;
      continue;
    }
    // The animation follows the hidden value just set, with the inner action above 0.1. T1 ends at
    // 1 in every case that gets this far, so it has a single answer.
    EXPECT_STREQ(driver->GetSwitchedAction().Data(), c.driver > 0.1f ? "DriverIn" : "Driver") << c.what;
    EXPECT_STREQ(gunner->GetSwitchedAction().Data(), c.t0 > 0.1f ? "In0" : "Out0") << c.what;
    EXPECT_STREQ(observer->GetSwitchedAction().Data(), "In1") << c.what;
    EXPECT_EQ(gunner->GetCrewRefreshes(), 1) << c.what;
  }
}

TEST_F(CrewDamageTest, TurningInAndOutSetsTheWantedValueWhereTheSeatCanHide) {
  CrewVehicle *vehicle = Vehicle("Hiding");
  CrewMan *driver = Man("driver"), *gunner = Man("T0"), *fixed = Man("T2"), *rider = Man("rider");
  vehicle->SetDriver(driver);
  T0(vehicle)->SetGunner(gunner);
  vehicle->GetTurrets()[2]->SetGunner(fixed);
  vehicle->SetCargoMan(0, rider);
  vehicle->TurnIn(driver);
  EXPECT_EQ(vehicle->GetDriverHiddenWanted(), 1.0f);
  vehicle->TurnOut(driver);
  EXPECT_EQ(vehicle->GetDriverHiddenWanted(), 0.0f);
  // The value is moved off both ends first, so that the 1 below must come from TurnIn.
  T0(vehicle)->SetCrewHiddenWanted(0.5f);
  vehicle->TurnIn(gunner);
  EXPECT_EQ(T0(vehicle)->GetCrewHiddenWanted(), 1.0f);
  vehicle->TurnOut(gunner);
  EXPECT_EQ(T0(vehicle)->GetCrewHiddenWanted(), 0.0f);
  // T2 lacks canHideGunner, so the request for 0.7 must leave its wanted value untouched, whatever
  // that was.
  const float before = vehicle->GetTurrets()[2]->GetCrewHiddenWanted();
  vehicle->SetPersonHiddenWanted(fixed, 0.7f);
  EXPECT_EQ(vehicle->GetTurrets()[2]->GetCrewHiddenWanted(), before) << "no canHideGunner";

  // Hidden above 0.1.
  for (float value : {0.1f, 0.11f}) {
    vehicle->SetDriverHidden(value);
    T0(vehicle)->SetCrewHidden(value);
    const bool hidden = value > 0.1f;
    EXPECT_EQ(vehicle->IsPersonHidden(driver), hidden) << value;
    EXPECT_EQ(vehicle->IsPersonHidden(gunner), hidden) << value;
    EXPECT_STREQ(vehicle->GetDriverAction().Data(), hidden ? "DriverIn" : "Driver") << value;
  }
  // A cargo seat has no hidden value, so a rider does not count as hidden.
  EXPECT_FALSE(vehicle->IsPersonHidden(rider));
}

TEST_F(CrewDamageTest, WhoCountsAsInside) {
  CrewVehicle *open = Vehicle("Fixture");
  CrewMan *openDriver = Man("driver");
  open->SetDriver(openDriver);
  // Where the type does not hide its crew, the hidden value plays no part and the driver counts as
  // inside even at 0.
  open->SetDriverHidden(0);
  EXPECT_TRUE(open->IsPersonInside(openDriver)) << "a type that does not hide";

  CrewVehicle *vehicle = Vehicle("Hiding");
  CrewMan *driver = Man("driver"), *gunner = Man("T0"), *external = Man("T2"), *rider = Man("rider");
  vehicle->SetDriver(driver);
  T0(vehicle)->SetGunner(gunner);
  vehicle->GetTurrets()[2]->SetGunner(external);
  vehicle->SetDriverHidden(0);
  EXPECT_FALSE(vehicle->IsPersonInside(driver));
  vehicle->SetDriverHidden(1);
  EXPECT_TRUE(vehicle->IsPersonInside(driver));
  T0(vehicle)->SetCrewHidden(1);
  EXPECT_TRUE(vehicle->IsPersonInside(gunner));
  // T2 is fully hidden like T0, so only viewGunnerInExternal can make the difference.
  vehicle->GetTurrets()[2]->SetCrewHidden(1);
  EXPECT_FALSE(vehicle->IsPersonInside(external)) << "viewGunnerInExternal";
  // The rider has not been given a seat in this vehicle. The direct move below is all that makes
  // the answer change.
  EXPECT_FALSE(vehicle->IsPersonInside(rider));
  rider->MoveOutDirect(vehicle);
  EXPECT_TRUE(vehicle->IsPersonInside(rider)) << "moving into the vehicle";
}

TEST_F(CrewDamageTest, AnAIGunnerFollowsTheCommandersExample) {
  CrewVehicle *vehicle = Vehicle("Hiding");
  CrewMan *driver = Man("driver"), *gunner = Man("T0"), *observer = Man("T1");
  vehicle->SetDriver(driver);
  T0(vehicle)->SetGunner(gunner);
  T1(vehicle)->SetGunner(observer);
  TurretContext t0, t1;
  ASSERT_TRUE(vehicle->FindTurretByTurret(T0(vehicle), t0));
  ASSERT_TRUE(vehicle->FindTurretByTurret(T1(vehicle), t1));
  // The rest depends on the driver being the commander: the gunners copy his hidden state.
  ASSERT_EQ(vehicle->GetCommanderBrain(), driver->GetBrain());
  vehicle->SetDriverHidden(1);
  // Starts at the opposite of the expected value. The wanted value follows the commander's actual
  // hidden state, not what he wants.
  T0(vehicle)->SetCrewHiddenWanted(0);
  vehicle->UpdateGunnerHiding(t0, 0.1f);
  EXPECT_EQ(T0(vehicle)->GetCrewHiddenWanted(), 1.0f) << "the commander is hidden";
  // A dead commander gives no example although his hidden value is still 1: T0 goes back to 0,
  // while T1 is forced in regardless.
  driver->GetBrain()->SetLifeState(LifeDead);
  T1(vehicle)->SetCrewHiddenWanted(0);
  vehicle->UpdateGunnerHiding(t0, 0.1f);
  vehicle->UpdateGunnerHiding(t1, 0.1f);
  EXPECT_EQ(T0(vehicle)->GetCrewHiddenWanted(), 0.0f) << "a dead commander";
  EXPECT_EQ(T1(vehicle)->GetCrewHiddenWanted(), 1.0f) << "forceHideGunner";
  // The manual look is for the player alone, and none of the AI updates above may have called it.
  EXPECT_TRUE(vehicle->looked.empty());

  // The player's gunner controls its view and nothing else happens.
  world.SetRealPlayer(gunner);
  // 0.5 is a value that neither branch for AI gunners would write. The commander is dead, so
  // following the usual rule would have set it to 0.
  T0(vehicle)->SetCrewHiddenWanted(0.5f);
  vehicle->UpdateGunnerHiding(t0, 0.1f);
  ASSERT_EQ(vehicle->looked.size(), 1u);
  EXPECT_EQ(vehicle->looked[0], T0(vehicle));
  EXPECT_EQ(T0(vehicle)->GetCrewHiddenWanted(), 0.5f);
}

TEST_F(CrewDamageTest, SoundsAreDampedForTheListenersSide) {
  types.push_back(Make("Hiding"));
  Ref<CrewVehicle> vehicle = new CrewVehicle(types.back(), nullptr, true);
  vehicles.push_back(vehicle);
  CrewMan *inside = Man("inside"), *outside = Man("outside");
  vehicle->SetDriver(inside);
  vehicle->SetDriverHidden(1);
  struct Case {
    const char *what;
    const Person *listener;
    int mode;
    float occlusion, obstruction;
  };
  // The fixture's keys: occludeSoundsWhenIn 0.3, obstructSoundsWhenIn 0.4.
  for (const Case &c : {Case{"mode 2 inside, raised to 0.5 and 0.8", inside, 2, 0.5f, 0.8f},
                        Case{"mode 1 outside", outside, 1, 0.3f, 0.4f}, Case{"mode 1 inside", inside, 1, 1, 1},
                        Case{"mode 0 outside", outside, 0, 1, 1},
                        Case{"no person counts as inside", nullptr, 0, 0.3f, 0.4f}}) {
    // The call changes its arguments in place, so each case needs fresh values.
    float occlusion = 1, obstruction = 1;
    vehicle->AdjustSoundForListener(c.listener, occlusion, obstruction, c.mode);
    EXPECT_FLOAT_EQ(occlusion, c.occlusion) << c.what;
    EXPECT_FLOAT_EQ(obstruction, c.obstruction) << c.what;
  }
}

} // namespace transportcrewdamagetest
