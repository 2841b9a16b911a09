// A crewed vehicle hit, crashed, destroyed and removed: impact and crash
// damage, the respawn request and its point among the mission's markers,
// the destruction that may be asked again, the clean-up, the crew put out
// before deletion and the timers a repair resets. The fixture type has
// inverse armour 0.1, a driver, T0 (primary gunner), T1 (primary observer),
// T2 (another turret) and two cargo seats; the vehicle answers radius 4 and
// inverse mass 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Mission/missionMarkers.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/damageResult.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"
#include "tests/lib/World/recordingSound.hpp"

namespace transportdestructiontest {

// The capitalised words lie inside a raw string, where the C++ preprocessor replaces nothing, so
// they reach UseCrew as plain text. Plain sets the three role keys to 0, and each turret then
// turns on just the role it needs, which leaves T2 with none.
std::string DestructionConfig() {
  return R"(
class NewTurret { TURRET_KEYS; };
class Plain : NewTurret { primaryGunner = 0; primaryObserver = 0; commanding = 0; };
class CfgVehicles {
  CREWMAN_CLASSES;
  class Vehicle { scope = 2; simulation = "tank"; VEHICLE_KEYS; };
  class Fixture : Vehicle {
    armor = 10; destrType = 2; fuelCapacity = 50; soundDammage[] = {"alarm", 1, 1};
    class Turrets {
      class T0 : Plain { primaryGunner = 1; };
      class T1 : Plain { primaryObserver = 1; commanding = 2; };
      class T2 : Plain {};
    };
  };
};
)";
}

using Log = std::vector<std::string>;

// A person that logs being put out of its seat.
class LoggedPerson : public Person {
public:
  // The log is held by reference, so it must outlive the person. The name is taken by value and
  // moved into the member.
  LoggedPerson(EntityAIType *type, Log &log, std::string name)
      : Person(nullptr, type, CreateObjectId{}), _log(log), _name(std::move(name)) {}
  // The base runs first, so the entry means that the refresh has already happened. Seating a
  // person may add entries too, which is why tests clear the log before the step they measure.
  void RefreshCrewState() override {
    Person::RefreshCrewState();
    _log.push_back("out " + _name);
  }
  const std::string &Name() const { return _name; }

private:
  Log &_log;
  std::string _name;
};

// A unit that logs its own get-out.
class LoggedBrain : public AIBrain {
public:
  LoggedBrain(Log &log, std::string name) : _log(log), _name(std::move(name)) {}
  // The entry is written after the base get-out. Whatever the base causes to be logged, such as
  // the person's own "out" entry, therefore stands before the "unit" entry, and the deletion test
  // relies on that order.
  void ProcessGetOut(Object *vehicle, bool eject, bool parachute, const Vector3P &offset, bool events) override {
    AIBrain::ProcessGetOut(vehicle, eject, parachute, offset, events);
    _log.push_back("unit " + _name + (events ? " events" : ""));
  }

private:
  Log &_log;
  std::string _name;
};

// A vehicle of radius 4 and inverse mass 1 whose hits, crew damage, kill
// and destruction effects are logged.
class DamageVehicle : public Transport {
public:
  DamageVehicle(TransportType *type, Log &log) : Transport(type, nullptr, true), _log(log) {}
  // The crash test passes radius 0 and expects this 4 in the recorded hit.
  float GetRadius() const override { return 4.0f; }
  float GetInvMass() const override { return 1.0f; }
  using Transport::HitBy;
  // This five-argument form would hide the base's other HitBy overloads, so the using declaration
  // above keeps the three-argument call of the tests available. The hit is recorded before the
  // base handles it, with the strength and radius exactly as they arrive.
  void HitBy(DamageResult &result, EntityAI *owner, const Vector3P &position, float strength, float radius) override {
    hits.push_back({owner, position, strength, radius});
    Transport::HitBy(result, owner, position, strength, radius);
  }
  // The base is not called, so the crew takes no harm and a test can destroy the vehicle
  // repeatedly with the same living crew. A null ammo text is stored as an empty string, because
  // building a std::string from a null pointer is undefined.
  void DamageCrew(EntityAI *killer, float damage, const RString &ammo) override {
    crew.push_back({killer, damage, std::string(ammo.Data() ? ammo.Data() : "")});
    _log.push_back("DamageCrew");
  }
  // Logged before the base runs, so anything the base call logs comes after "Killed".
  void Killed(EntityAI *killer) override {
    _log.push_back("Killed");
    Transport::Killed(killer);
  }
  // Records the three numbers and stops there; without the base call no effects are created in the
  // test world.
  void DestroyEffects(EntityAI *killer, float damage, float a, float b) override {
    effects.push_back({damage, a, b});
  }
  // The total is copied before the base sees the result, so a later change to it cannot alter the
  // record.
  void DoDamage(DamageResult &result, EntityAI *killer, const RString &ammo) override {
    applied.push_back({killer, result.total});
    Transport::DoDamage(result, killer, ammo);
  }
  void SetDamageAlarm(bool on) { _damageAlarm = on; }
  struct Hit {
    EntityAI *owner;
    Vector3P position;
    float strength, radius;
  };
  struct Crew {
    EntityAI *killer;
    float damage;
    std::string ammo;
  };
  std::vector<Hit> hits;
  std::vector<Crew> crew;
  std::vector<std::vector<float>> effects;
  struct Applied {
    EntityAI *killer;
    float total;
  };
  std::vector<Applied> applied;

private:
  Log &_log;
};

// The respawn mode the test sets; the respawn requests and immediate
// updates logged.
class RespawnNetwork : public NetworkManager {
public:
  explicit RespawnNetwork(Log &log) : _log(log) {}
  int32_t GetRespawnMode() const override { return mode; }
  // Requests are stored, not passed to the base. They go to the same log as the vehicle's entries,
  // which lets a test compare the order of network calls and kill steps in one list.
  void RespawnVehicle(EntityAI *vehicle, const Vector3P &position) override {
    requests.push_back({vehicle, position});
    _log.push_back("RespawnVehicle");
  }
  void UpdateObjectNow(Object *object) override {
    updated.push_back(object);
    _log.push_back("UpdateObjectNow");
  }
  struct Request {
    EntityAI *vehicle;
    Vector3P position;
  };
  int32_t mode = 0;
  std::vector<Request> requests;
  std::vector<Object *> updated;

private:
  Log &_log;
};

// Each test works on one vehicle whose crew, network and vehicle calls write to a shared log.
// SetUp replaces the global network manager and saves the random generator, and TearDown puts both
// back. Crew members are kept alive by the persons and brains lists until TearDown, so the raw
// pointers handed to tests stay valid throughout a test.
class TransportDestructionTest : public crewtest::CrewedTypeTest {
protected:
  void SetUp() override {
    UseWorld(world);
    world.SetMode(0);
    // SetInstance hands back the manager it replaces, which TearDown needs to restore it.
    previousNetwork = NetworkManager::SetInstance(&network);
    previousRandom = GRandGen;
    UseCrew(DestructionConfig());
    crewType = typetest::LoadType<EntityAITypePlain>("Crewman");
    group = new AIGroup();
    type = Make("Fixture");
    // The type's model data is made with its first vehicle; the hit points
    // are added after it.
    firstVehicle = new DamageVehicle(type, log);
    // Both points must be in the type before the vehicle under test is made: the destruction test
    // asserts that this vehicle has two hit entries, one for each point.
    type->AddHitPoint("HitHull", 1.0f);
    type->AddHitPoint("HitEngine", 1.0f);
    vehicle = new DamageVehicle(type, log);
    MissionMarkers().Clear();
  }
  void TearDown() override {
    // The camera and player are released first, since a test may leave the camera on a crew member
    // who is about to be freed.
    world.SwitchCameraTo(nullptr, 0, false);
    world.SetPlayerOn(nullptr);
    vehicle->SetCrewBrains(nullptr, nullptr, nullptr);
    crewtest::EmptySeats(*vehicle);
    vehicle = nullptr;
    firstVehicle = nullptr;
    // The link from person to brain is cut while both lists still hold their objects, so neither
    // side is left pointing at something already freed.
    for (Person *person : persons) person->SetBrain(nullptr);
    persons.clear();
    brains.clear();
    group = nullptr;
    type = nullptr;
    crewType = nullptr;
    MissionMarkers().Clear();
    GRandGen = previousRandom;
    NetworkManager::SetInstance(previousNetwork);
    crewtest::CrewedTypeTest::TearDown();
  }
  // A person in the vehicle, with an AI unit unless dead is asked for.
  LoggedPerson *Crew(const std::string &name, bool withUnit = true) {
    // Creating a person does not seat them. The unit is told it is in the vehicle, but the test
    // must still call SetDriver, SetGunner or SetCargoMan itself.
    auto *person = new LoggedPerson(crewType, log, name);
    persons.push_back(person);
    if (withUnit) {
      auto *brain = new LoggedBrain(log, name);
      brains.push_back(brain);
      // Person and brain are linked in both directions before the brain joins the group and is
      // placed in the vehicle.
      brain->SetPerson(person);
      person->SetBrain(brain);
      group->AddUnit(brain);
      brain->SetInVehicle(vehicle);
    } else {
      person->SetDead(true);
    }
    return person;
  }
  // A seed whose first draw lies in [low, high).
  static int32_t SeedDrawing(float low, float high) {
    // Seeds are tried from 1 upwards on a separate generator, so GRandGen is not advanced by the
    // search. The loop ends only on a match, so the range must be one that some seed's first draw
    // falls into.
    for (int32_t seed = 1;; ++seed) {
      RandomGenerator probe(0, seed);
      const float draw = probe.NextFloat();
      if (draw >= low && draw < high) return seed;
    }
  }
  static void Marker(const char *name, const Vector3P &position) {
    MissionMarker marker;
    marker.name = name;
    marker.position = position;
    MissionMarkers().Add(marker);
  }

  // Declared before the network and the object lists because members are destroyed in reverse
  // order: everything that holds a reference to the log is gone before the log itself.
  Log log;
  entitytest::WorldDouble world;
  RespawnNetwork network{log};
  Ref<EntityAITypePlain> crewType;
  Ref<crewtest::OpenTransportType> type;
  Ref<DamageVehicle> vehicle, firstVehicle;
  std::vector<Ref<Person>> persons;
  std::vector<Ref<AIBrain>> brains;
  Ref<AIGroup> group;

private:
  NetworkManager *previousNetwork = nullptr;
  // A copy of the generator's whole state, so draws and reseeding in a test do not affect later
  // tests.
  RandomGenerator previousRandom;
};

// ---- impact and crash ----

TEST_F(TransportDestructionTest, AnImpactDamagesVehicleAndCrewAboveTheirLimits) {
  // The expected strengths below depend on this value, so a changed fixture fails here first.
  ASSERT_FLOAT_EQ(type->GetInvArmor(), 0.1f);
  Person *killer = Crew("killer");
  DamageResult small;
  vehicle->HitBy(small, killer, 1.0f, Vector3P(1, 0, 0));
  // e = 0.084: the vehicle 0.00924, the crew 0.00546; neither.
  EXPECT_TRUE(vehicle->hits.empty());
  EXPECT_TRUE(vehicle->crew.empty());

  DamageResult large;
  vehicle->HitBy(large, killer, 5.0f, Vector3P(1, 0, 0));
  // e = 0.9.
  ASSERT_EQ(vehicle->hits.size(), 1u);
  // Both impacts fit the same factors: 0.084 x 0.11 = 0.00924 and 0.9 x 0.11 = 0.099 for the
  // vehicle, 0.084 x 0.065 = 0.00546 and 0.9 x 0.065 = 0.0585 for the crew. Each limit therefore
  // lies somewhere between its pair of results.
  EXPECT_NEAR(vehicle->hits[0].strength, 0.099f, 1e-6f);
  EXPECT_EQ(vehicle->hits[0].radius, 2.0f);
  EXPECT_EQ(vehicle->hits[0].position, Vector3P(1, 0, 0));
  EXPECT_EQ(vehicle->hits[0].owner, killer);
  ASSERT_EQ(vehicle->crew.size(), 1u);
  EXPECT_EQ(vehicle->crew[0].killer, killer);
  EXPECT_NEAR(vehicle->crew[0].damage, 0.0585f, 1e-6f);
  EXPECT_EQ(vehicle->crew[0].ammo, "");

  vehicle->SetLocal(false);
  DamageResult remote;
  vehicle->HitBy(remote, killer, 5.0f, Vector3P(1, 0, 0));
  EXPECT_EQ(vehicle->crew.size(), 1u) << "a remote vehicle's crew is not damaged";
  vehicle->SetLocal(true);
}

TEST_F(TransportDestructionTest, ACrashHitsAtOnceFromTheDriverOrTheVehicle) {
  const Vector3P p(0, 1, 2);
  Person *driver = Crew("driver");
  vehicle->SetDriver(driver);
  vehicle->CrashDamage(0.5f, p, 0.0f);
  ASSERT_EQ(vehicle->hits.size(), 1u);
  // The 0.5 passed in times the inverse armour 0.1 gives 0.05.
  EXPECT_NEAR(vehicle->hits[0].strength, 0.05f, 1e-6f);
  EXPECT_EQ(vehicle->hits[0].radius, 4.0f);
  EXPECT_EQ(vehicle->hits[0].position, p);
  EXPECT_EQ(vehicle->hits[0].owner, driver);
  // HitBy fills in a damage result, and DoDamage is what applies it. One entry here shows that the
  // crash did both within the same call.
  ASSERT_EQ(vehicle->applied.size(), 1u) << "applied at once";
  EXPECT_EQ(vehicle->applied[0].killer, driver);
  EXPECT_GT(vehicle->applied[0].total, 0.0f);

  vehicle->SetDriver(nullptr);
  vehicle->CrashDamage(0.5f, p, 2.0f);
  ASSERT_EQ(vehicle->hits.size(), 2u);
  // With no driver to blame, the vehicle itself is the owner of the hit. The radius 2 passed in is
  // used as given, unlike the 0 above.
  EXPECT_EQ(vehicle->hits[1].owner, vehicle.GetRef());
  EXPECT_EQ(vehicle->hits[1].radius, 2.0f);

  vehicle->SetLocal(false);
  vehicle->CrashDamage(0.5f, p, 0.0f);
  // Both counts stay at 2, so a remote vehicle neither records a hit nor applies damage.
  EXPECT_EQ(vehicle->hits.size(), 2u);
  EXPECT_EQ(vehicle->applied.size(), 2u);
  vehicle->SetLocal(true);
}

// ---- respawn ----

TEST_F(TransportDestructionTest, RespawnAsksForTheModesPositionOnce) {
  Marker("respawn", Vector3P(50, 0, 60));
  // The vehicle and the marker stand at different places, so the requested position tells whether
  // the vehicle's own point or the base was chosen.
  vehicle->SetPosition(Vector3P(5, 0, 6));
  const struct {
    const char *what;
    int32_t side;
    bool respawning;
    int missionKind;
    float delay;
    int32_t mode;
    bool requested;
    Vector3P position;
  } rows[] = {
      {"no side", 4, false, 0, 0, 2, false, {}},
      {"already respawning", 1, true, 0, 0, 2, false, {}},
      {"not a network mission", 1, false, 1, 0, 2, false, {}},
      {"no delay", 1, false, 0, -1, 2, false, {}},
      {"instant", 1, false, 0, 0, 2, true, {5, 0, 6}},
      {"at base", 1, false, 0, 0, 3, true, {50, 0, 60}},
      {"on the side", 1, false, 0, 0, 5, false, {}},
  };
  for (const auto &row : rows) {
    network.requests.clear();
    network.updated.clear();
    // Every condition is set again for each row, because a successful request leaves the vehicle
    // marked as respawning and would block the rows after it.
    vehicle->respawnSide = row.side;
    vehicle->respawning = row.respawning;
    vehicle->respawnDelay = row.delay;
    world.SetMode(row.missionKind);
    network.mode = row.mode;
    vehicle->Respawn();
    ASSERT_EQ(network.requests.size(), row.requested ? 1u : 0u) << row.what;
    // A request sets the flag, and a flag already set stays set. That is what keeps a second call
    // from asking again.
    EXPECT_EQ(vehicle->respawning, row.respawning || row.requested) << row.what;
    if (!row.requested) continue;
    EXPECT_EQ(network.requests[0].vehicle, vehicle.GetRef());
    EXPECT_EQ(network.requests[0].position, row.position) << row.what;
    EXPECT_EQ(network.updated, std::vector<Object *>{vehicle.GetRef()}) << row.what;
  }
}

TEST_F(TransportDestructionTest, TheRespawnPointIsTheFirstMarkerFoundByItsName) {
  vehicle->SetPosition(Vector3P(1, 0, 1));
  vehicle->respawnSide = 1;
  // Nothing found: the vehicle's own position, and no draw.
  const int32_t state = GRandGen.State();
  EXPECT_EQ(vehicle->GetRespawnPosition(), Vector3P(1, 0, 1));
  EXPECT_EQ(GRandGen.State(), state);
  // The general name, then the side's, then the side's vehicle name.
  Marker("respawnPoint", Vector3P(3, 0, 3));
  EXPECT_EQ(vehicle->GetRespawnPosition(), Vector3P(3, 0, 3));
  Marker("RESPAWN_WEST_2", Vector3P(4, 0, 4));
  // The earlier marker is still in the list, so the more specific name wins over list order. The
  // capitals also show that case is ignored, and the "_2" that matching the beginning is enough.
  EXPECT_EQ(vehicle->GetRespawnPosition(), Vector3P(4, 0, 4));
  Marker("respawn_vehicle_west", Vector3P(5, 0, 5));
  EXPECT_EQ(vehicle->GetRespawnPosition(), Vector3P(5, 0, 5));
  // The vehicle's own name comes first.
  vehicle->SetVarName("tank1");
  Marker("RESPAWN_tank1_a", Vector3P(6, 0, 6));
  EXPECT_EQ(vehicle->GetRespawnPosition(), Vector3P(6, 0, 6));
  // Without a side only "respawn" is asked, which any marker beginning
  // with it matches.
  vehicle->SetVarName("");
  vehicle->respawnSide = 4;
  MissionMarkers().Clear();
  Marker("respawnPoint", Vector3P(3, 0, 3));
  // This name contains "spawn" but does not begin with "respawn", so it must not become a
  // candidate.
  Marker("spawn_other", Vector3P(9, 0, 9));
  EXPECT_EQ(vehicle->GetRespawnPosition(), Vector3P(3, 0, 3));
}

TEST_F(TransportDestructionTest, AmongSeveralMarkersEachHasAnEqualChance) {
  vehicle->respawnSide = 1;
  Marker("Respawn_West_1", Vector3P(10, 0, 0));
  Marker("respawn_westB", Vector3P(20, 0, 0));
  Marker("respawn_east", Vector3P(30, 0, 0));
  // Two markers match side 1 and the eastern one does not, so a draw below 0.5 selects the first
  // and the rest select the second. This holds as long as GetRespawnPosition uses the generator's
  // first draw for the choice.
  GRandGen = RandomGenerator(0, SeedDrawing(0.0f, 0.5f));
  EXPECT_EQ(vehicle->GetRespawnPosition(), Vector3P(10, 0, 0));
  GRandGen = RandomGenerator(0, SeedDrawing(0.5f, 1.0f));
  EXPECT_EQ(vehicle->GetRespawnPosition(), Vector3P(20, 0, 0));
  const struct {
    float draw;
    int count, index;
  } picks[] = {{0.2f, 2, 0}, {0.7f, 2, 1}, {1.0f, 2, 1}, {0.0f, 1, 0}, {1.0f, 1, 0}, {0.5f, 0, -1}};
  // The index is the draw times the count, cut to a whole number: 0.2 x 2 = 0.4 gives 0 and 0.7 x
  // 2 = 1.4 gives 1. A draw of exactly 1 would give 2 of 2, one past the end, so it is held at the
  // last index. With no markers the result is -1.
  for (const auto &pick : picks)
    EXPECT_EQ(PickMarkerIndex(pick.draw, pick.count), pick.index) << pick.draw << " of " << pick.count;
}

// ---- destruction ----

TEST_F(TransportDestructionTest, DestroyRespawnsKillsAndDamagesOnlyOnceEach) {
  // Without these two checks the loop over the hit values further down could pass on an empty
  // array.
  ASSERT_EQ(type->GetHitPoints().Size(), 2);
  ASSERT_EQ(vehicle->GetHit().Size(), 2);
  Person *killer = Crew("killer");
  Person *driver = Crew("driver");
  vehicle->SetDriver(driver);
  vehicle->SetCrewBrains(driver->GetBrain(), driver->GetBrain(), nullptr);
  driver->GetBrain()->SetState(BrainStopped);
  vehicle->respawnSide = 1;
  vehicle->respawnDelay = 0;
  network.mode = 2;
  vehicle->SetLightOn(true);
  vehicle->SetDamage(1.0f);
  // The preparation above may log entries of its own; clearing here leaves just those of Destroy.
  log.clear();
  vehicle->effects.clear();

  vehicle->Destroy(killer, 1.0f, 0.5f, 0.75f);
  EXPECT_EQ(log, (Log{"RespawnVehicle", "UpdateObjectNow", "Killed", "DamageCrew"}));
  ASSERT_EQ(vehicle->effects.size(), 1u);
  EXPECT_EQ(vehicle->effects[0], (std::vector<float>{1.0f, 0.5f, 0.75f}));
  ASSERT_EQ(vehicle->crew.size(), 1u);
  EXPECT_EQ(vehicle->crew[0].killer, killer);
  EXPECT_EQ(vehicle->crew[0].damage, 1.0f);
  ASSERT_EQ(vehicle->GetHit().Size(), 2);
  for (float damage : vehicle->GetHit()) EXPECT_EQ(damage, 1.0f);
  EXPECT_FALSE(vehicle->IsLightOn());
  EXPECT_EQ(driver->GetBrain()->GetState(), BrainWait);
  EXPECT_TRUE(vehicle->IsDestroyedByDestroy());

  // The upkeep asks again: only the crew damage, hit points and lights.
  log.clear();
  // The flag is cleared so that it cannot be the reason for a missing request. What suppresses the
  // second request is that the vehicle already counts as destroyed.
  vehicle->respawning = false;
  // A state other than the one Destroy left behind, so any second change to the driver's state
  // would show.
  driver->GetBrain()->SetState(BrainStopping);
  vehicle->SetLightOn(true);
  vehicle->Destroy(killer, 1.0f, 0.5f, 0.75f);
  EXPECT_EQ(log, (Log{"DamageCrew"}));
  EXPECT_EQ(vehicle->effects.size(), 1u);
  EXPECT_FALSE(vehicle->IsLightOn());
  EXPECT_EQ(driver->GetBrain()->GetState(), BrainStopping);

  // A repair makes the next destruction a first one again.
  vehicle->SetDamage(0.5f);
  EXPECT_FALSE(vehicle->IsDestroyedByDestroy());
  log.clear();
  // The respawn is requested again because the second call left the flag cleared above untouched.
  vehicle->Destroy(killer, 1.0f, 0.5f, 0.75f);
  EXPECT_EQ(log, (Log{"RespawnVehicle", "UpdateObjectNow", "Killed", "DamageCrew"}));
}

TEST_F(TransportDestructionTest, AStoppedDriverWaitsWhileSomeoneStillGetsIn) {
  Person *driver = Crew("driver");
  vehicle->SetDriver(driver);
  vehicle->SetCrewBrains(driver->GetBrain(), driver->GetBrain(), nullptr);
  Person *coming = Crew("coming");
  // This unit is on its way in, not aboard: it has no vehicle yet but is on the get-in list. That
  // one difference keeps the driver at BrainStopped, where the test before expects BrainWait.
  coming->GetBrain()->SetInVehicle(nullptr);
  vehicle->AddGetInUnit(coming->GetBrain());
  driver->GetBrain()->SetState(BrainStopped);
  vehicle->Destroy(nullptr, 1.0f, 0.5f, 0.75f);
  EXPECT_EQ(driver->GetBrain()->GetState(), BrainStopped);
}

// ---- clean-up and deletion ----

TEST_F(TransportDestructionTest, CleanUpReleasesCrewEffectsAndSounds) {
  RecordingSoundScope sound;
  SoundScene scene;
  // The global points at a local object, so it is reset at the end of the test before the scene
  // goes out of scope.
  GSoundScene = &scene;
  Person *driver = Crew("driver");
  vehicle->SetDriver(driver);
  vehicle->SetEffCommander(driver);
  vehicle->GetTurrets()[0]->SetGunner(Crew("gunner"));
  vehicle->SetCargoMan(1, Crew("cargo"));
  vehicle->GetPPEHandles().Add(3);
  vehicle->SetDamageAlarm(true);
  vehicle->Sound(false, 0.1f);
  // A wave must be open at this point, or the later check for none would prove nothing.
  ASSERT_GT(sound.system.OpenWaves(), 0);

  vehicle->CleanUp();
  EXPECT_EQ(vehicle->GetEffCommander(), nullptr);
  EXPECT_EQ(vehicle->GetDriver(), nullptr);
  for (const Ref<Turret> &turret : vehicle->GetTurrets()) EXPECT_EQ(turret->GetGunner(), nullptr);
  // The cargo list itself is emptied, not merely its seats, while the turrets remain and lose
  // their gunners.
  EXPECT_EQ(vehicle->GetMaxCargo(), 0);
  EXPECT_EQ(vehicle->GetPPEHandles().Size(), 0);
  EXPECT_EQ(sound.system.OpenWaves(), 0);
  GSoundScene = nullptr;
}

// People are created and seated in a different order from the one expected, so the log cannot
// match by accident of creation. The order out is T1, driver, T0, cargo, then T2.
TEST_F(TransportDestructionTest, DeletionPutsEveryCrewMemberOutInSeatOrder) {
  LoggedPerson *observer = Crew("T1");
  LoggedPerson *driver = Crew("driver", false);
  LoggedPerson *gunner = Crew("T0");
  LoggedPerson *other = Crew("T2");
  LoggedPerson *cargo = Crew("cargo");
  vehicle->GetTurrets()[1]->SetGunner(observer);
  vehicle->SetDriver(driver);
  vehicle->GetTurrets()[0]->SetGunner(gunner);
  vehicle->GetTurrets()[2]->SetGunner(other);
  vehicle->SetCargoMan(0, cargo);
  vehicle->SetCrewBrains(observer->GetBrain(), nullptr, gunner->GetBrain());
  world.SwitchCameraTo(vehicle, World::CamGunner, false);
  ASSERT_EQ(world.GetCameraOnBrain(), observer->GetBrain());
  // Worked out before the deletion, while the driver still sits in the vehicle, to give the
  // expected place and direction of the body.
  const Matrix4P body = Transport::GetOutTransform(vehicle->GetInPointDriver(driver), VZero);
  log.clear();

  vehicle->SetDelete();
  // A unit's own get-out puts its person out of the seat; the driver
  // without a unit is put out by the vehicle.
  EXPECT_EQ(log, (Log{"out T1", "unit T1 events", "out driver", "out T0", "unit T0 events", "out cargo",
                      "unit cargo events", "out T2", "unit T2 events"}));
  EXPECT_TRUE(vehicle->IsDeleted());
  // The body lies at the driver's get-in point, facing away.
  EXPECT_EQ(vehicle->GetDriver(), nullptr);
  EXPECT_EQ(driver->GetTransform().Position(), body.Position());
  EXPECT_EQ(driver->GetTransform().Direction(), body.Direction());
  // The camera followed the leaving commander to his person, out of the
  // gunner's view.
  EXPECT_EQ(world.GetCameraOn(), observer);
  EXPECT_EQ(world.GetCameraType(), World::CamInternal);
  // A second request changes nothing.
  log.clear();
  vehicle->SetDelete();
  EXPECT_TRUE(log.empty());
}

// ---- the timers ----

TEST_F(TransportDestructionTest, ARepairResetsBothTimersAndAnyChangeTheBailOutWhileTheCrewMayStay) {
  // The damage comes before the timers, since a change of damage may reset them. Going from 0.8
  // down to 0.5 then counts as a repair.
  vehicle->SetDamage(0.8f);
  vehicle->SetCrewBailOutTime(Time(20000));
  vehicle->SetExplosionTime(Time(20000));
  vehicle->SetDamage(0.5f);
  // The expected value is the largest signed 32-bit number, far beyond the 20000 ms set above.
  EXPECT_EQ(vehicle->GetCrewBailOutTime().Ms(), 2147483647);
  EXPECT_EQ(vehicle->GetExplosionTime().Ms(), 2147483647);

  vehicle->SetCrewBailOutTime(Time(20000));
  vehicle->SetExplosionTime(Time(20000));
  ASSERT_FALSE(vehicle->CrewMustLeave());
  // Damage rises from 0.5 to 0.6, so this is not a repair: the bail-out time is reset and the
  // explosion time keeps its 20000.
  vehicle->SetDamage(0.6f);
  EXPECT_EQ(vehicle->GetCrewBailOutTime().Ms(), 2147483647);
  EXPECT_EQ(vehicle->GetExplosionTime().Ms(), 20000);

  // A destroyed vehicle's crew must leave: its bail-out time stays.
  vehicle->SetCrewBailOutTime(Time(20000));
  vehicle->SetDamage(1.0f);
  ASSERT_TRUE(vehicle->CrewMustLeave());
  EXPECT_EQ(vehicle->GetCrewBailOutTime().Ms(), 20000);
  // The explosion time set before the two rises in damage has survived both; the full repair
  // clears it together with the bail-out time.
  vehicle->RepairAll();
  EXPECT_EQ(vehicle->GetCrewBailOutTime().Ms(), 2147483647);
  EXPECT_EQ(vehicle->GetExplosionTime().Ms(), 2147483647);
}

} // namespace transportdestructiontest
