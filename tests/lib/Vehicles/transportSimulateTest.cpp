// The crewed vehicle's step: the driver's hatch and the crew stepped in
// order, the lights of an AI commander, the upkeep of a dead, overturned
// or exploding vehicle, the damage alarm, the reporter of dead crew and the
// driving hooks of the AI step, the optics effects of the camera's person
// and the vehicle's user actions. The fixture type has a driver, turrets T0
// (the primary gunner, given magazine slots by the tests) and T1 (no
// weapons), three cargo seats and hides its crew in combat.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/CamEffects/cameraEffects.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/turretFunctors.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"

namespace transportsimtest {

// SetUp passes this text through crewtest::WithCrewKeys before loading it, so the text is not used
// as it stands here. Each optics set names different effects with different priorities: E1 and E2
// for the turned-in T0 gunner, E3 for him turned out, E4 for the driver. The engine's log
// therefore tells which set was created.
std::string SimConfig() {
  return R"(
class CfgOpticsEffect {
  class E1 { type = "E1"; priority = 100; params[] = {1}; };
  class E2 { type = "E2"; priority = 5; params[] = {2}; };
  class E3 { type = "E3"; priority = 7; params[] = {3}; };
  class E4 { type = "E4"; priority = 8; params[] = {4}; };
};
class CfgAmmo { class RoundLight { simulation = "shotBullet"; hit = 5; indirectHit = 0; indirectHitRange = 0; cost = 10; }; };
class CfgMagazines { class Mag5Light { count = 5; ammo = "RoundLight"; initSpeed = 500; maxLeadSpeed = 100; }; };
class NewTurret { TURRET_KEYS; };
class Plain : NewTurret { primaryGunner = 0; commanding = 0; };
class CfgVehicles {
  CREWMAN_CLASSES;
  class Vehicle { scope = 2; simulation = "tank"; VEHICLE_KEYS; };
  class Fixture : Vehicle {
    transportSoldier = 3; hideProxyInCombat = 1; fuelCapacity = 50; driverOpticsEffect[] = {"E4"};
    class Turrets {
      class T0 : Plain { primaryGunner = 1; gunnerOpticsEffect[] = {"E1", "E2"}; gunnerOutOpticsEffect[] = {"E3"}; };
      class T1 : Plain {};
    };
  };
};
)";
}

// A person whose steps in a seat are recorded in one shared log.
class LoggedPerson : public Person {
public:
  // The log belongs to the test fixture and is held here by plain pointer, so it must outlive the
  // person's last step.
  LoggedPerson(EntityAIType *type, std::vector<std::string> *log, std::string name)
      : Person(nullptr, type, CreateObjectId{}), _log(log), _name(std::move(name)) {}
  // Person's own step is not run; the entry is the name and the time factor, which std::to_string
  // prints with six decimals. A driver stepped with factor 1 leaves "driver:1.000000", and the
  // order of the entries is the order of the seats.
  void SimulateInVehicle(float deltaT, SimulationImportance, float timeFactor) override {
    _log->push_back(_name + ":" + std::to_string(timeFactor));
  }

private:
  std::vector<std::string> *_log;
  std::string _name;
};

// An entity the gunner may see.
class Mark : public EntityAI {
public:
  explicit Mark(EntityAIType *type) : EntityAI(nullptr, type, CreateObjectId{}) {}
};

// A candidate in the group's list whose knowledge the test sets.
class Candidate : public TargetInGroup {
public:
  // The side is written on the record itself, so a test can make a friend or an enemy without
  // changing the entity.
  Candidate(EntityAI *entity, int recordSide) : TargetInGroup(nullptr, entity) { side = recordSide; }
  int GetState(const AIBrain *) const override { return state; }
  bool IsKnownBy(const AIBrain *) const override { return true; }
  void SetVanished(bool on) { vanished = on; }
  // The default is a state the gunner's search accepts. Lowering it to TargetEnemy makes the
  // search pass the record over.
  int state = TargetEnemyCombat;
};

// A vehicle whose hooks are recorded.
class SimVehicle : public Transport {
public:
  using Transport::Transport;
  // The hooks below record their name and do not call Transport, so a test sees which branch the
  // AI step took without any driving taking place.
  void CommanderAI(AIBrain *, float) override { calls.push_back("CommanderAI"); }
  void AIDriver(float) override { calls.push_back("AIDriver"); }
  void ManualDriver(float) override { calls.push_back("ManualDriver"); }
  void ManualDriverAlt(float) override { calls.push_back("ManualDriverAlt"); }
  void RemoteDriver(float) override { calls.push_back("RemoteDriver"); }
  void CargoLook(Person *, float) override { calls.push_back("CargoLook"); }
  // Turrets are told apart by comparing with the first one; a call for another turret is logged as
  // "Fire?", which lets a test assert that it did not happen.
  void CommanderFire(const TurretContext &context, float) override {
    calls.push_back(context._turret == GetTurrets()[0] ? "Fire0" : "Fire?");
  }
  void SimulateTurretWeapons(const TurretContext &context, float) override {
    calls.push_back(context._turret == GetTurrets()[0] ? "Weapons0" : "Weapons?");
  }
  // The crew is not hurt here: the killer and the damage are kept for the test to compare.
  void DamageCrew(EntityAI *killer, float damage, const RString &ammo) override {
    damaged.push_back({killer, damage});
  }
  // Three arguments are packed into one number by weighting them 1, 10 and 100. An overkill of 1
  // with explosion bounds 0.5 and 0.75 gives 1 + 5 + 75 = 81.
  void Destroy(EntityAI *killer, float overkill, float minExplosion, float maxExplosion) override {
    destroyed.push_back({killer, overkill + 10 * minExplosion + 100 * maxExplosion});
  }
  void SendSimpleCommand(Person *, SimpleCommand command) override { commands.push_back(int(command)); }
  // The answers of the fire check, per record: the result, the net value
  // and the weapon; every record it is asked about is logged.
  struct FireAnswer {
    int answer;
    float net;
    int weapon;
  };
  // A record without a prepared answer returns 0 and leaves the result untouched, which the search
  // takes as no answer.
  int CheckFireAt(FireResult &result, Target *record, const TurretContext &, float, bool, bool) override {
    // Logged before the lookup, so that records without an answer count as evaluations too.
    evaluated.push_back(record);
    const auto found = answers.find(record);
    if (found == answers.end()) return 0;
    result.gain = found->second.net;
    result.weapon = found->second.weapon;
    return found->second.answer;
  }
  // Keyed by the record's address, so a record must stay alive for as long as its answer is in
  // use.
  std::map<const Target *, FireAnswer> answers;
  std::vector<const Target *> evaluated;
  // Counts the moments when a running engine is switched off, not the calls. The state has to be
  // read before the base method runs, because that method turns the engine off.
  void EngineOff() override {
    if (IsEngineOn()) ++engineOffRaised;
    Transport::EngineOff();
  }
  using Transport::SetEngineOff;
  // Fixes the vehicle's random share of the light threshold, so that the darkness at which the
  // lights go on is known to the test.
  void SetLightRandom(float value) { _lightRandom = value; }
  struct Hit {
    EntityAI *killer;
    float value;
  };
  std::vector<std::string> calls;
  std::vector<Hit> damaged, destroyed;
  std::vector<int> commands;
  int engineOffRaised = 0;
};

// The post-process effects the engine made: handles from 10 up, or -1 for
// a name it refuses; parameter sets fail for a refused handle.
class EffectsEngine : public EngineDummy {
public:
  using Engine::CreatePostEffect;
  using Engine::SetPostEffectParams;
  // The request is logged before the refusal, so a refused name still shows as "create". A refusal
  // does not use up a handle: the next accepted effect gets the number the refused one would have
  // had.
  int32_t CreatePostEffect(const RString &name, int32_t priority) override {
    log.push_back("create " + std::string(name.Data()) + " " + std::to_string(priority));
    if (name == refuse) return -1;
    return next++;
  }
  // The failure is chosen by handle. The default of -2 matches neither a created handle nor the -1
  // of a refusal, so parameter sets succeed until a test changes it.
  bool SetPostEffectParams(int32_t handle, const AutoArray<float> &) override {
    log.push_back("params " + std::to_string(handle));
    return handle != failParams;
  }
  void EnablePostEffect(int32_t handle, bool on) override { log.push_back("enable " + std::to_string(handle)); }
  void CommitPostEffect(int32_t handle) override { log.push_back("commit " + std::to_string(handle)); }
  void DestroyPostEffect(int32_t handle) override { log.push_back("destroy " + std::to_string(handle)); }
  std::vector<std::string> log;
  int32_t next = 10, failParams = -2;
  RString refuse;
};

class NightScene : public SceneDouble {
public:
  // The darkness the vehicle compares with its own light threshold; tests move it to either side
  // of that value.
  float GetMainLightNight() const override { return night; }
  float night = 0.0f;
};

class SimWorld : public entitytest::WorldDouble {
public:
  void OpenGearDisplay(AIBrain *unit, EntityAI *vehicle) override { gear.push_back(vehicle); }
  std::vector<EntityAI *> gear;
};

class RecordingNetwork : public NetworkManager {
public:
  // Keeps the action, the other person and the cargo seat of each request; nothing is sent and no
  // seat changes.
  void AskForChangePosition(Person *person, EntityAIFull *, int32_t action, Person *other, int32_t cargo) override {
    asked.push_back({action, other, cargo});
  }
  struct Ask {
    int action;
    Person *other;
    int cargo;
  };
  std::vector<Ask> asked;
};

// Installs the doubles in place of the global engine, scene and network for the length of one test
// and builds one vehicle without crew. Tests seat whom they need through Driver, Gunner and Cargo,
// then advance the vehicle with Step or StepAI.
class TransportSimulateTest : public crewtest::CrewedTypeTest {
protected:
  void SetUp() override {
    // The clock starts at 100000 ms; the tests compute expected times from this value.
    UseWorld(world, 100000);
    previousEngine = GEngine;
    GEngine = &engine;
    previousScene = GScene;
    GScene = &scene;
    previousNetwork = NetworkManager::SetInstance(&network);
    // The configuration has to be in place before the crew type and the vehicle type are loaded
    // from it.
    UseCrew(crewtest::WithCrewKeys(SimConfig()));
    crewType = typetest::LoadType<EntityAITypePlain>("Crewman");
    group = new AIGroup();
    type = Make("Fixture");
    vehicle = new SimVehicle(type, nullptr, true);
  }
  // The order matters: the world lets go of the persons first, then the seats are emptied and the
  // effects destroyed while the vehicle and the engine double still exist. Only then are the
  // references dropped and the previous globals put back.
  void TearDown() override {
    world.SetPlayerOn(nullptr);
    world.SetPlayerControl(false);
    world.SetRealPlayer(nullptr);
    world.SwitchCameraTo(nullptr, 0, false);
    vehicle->SetDriver(nullptr);
    for (int i = 0; i < vehicle->GetMaxCargo(); ++i) vehicle->SetCargoMan(i, nullptr);
    CleanUpGunner cleanUp;
    vehicle->ForEachTurret(cleanUp);
    // Must run before GEngine is restored, or the handles made by the double would be passed to
    // another engine.
    vehicle->DestroyOpticsEffects();
    vehicle = nullptr;
    // Person and brain were linked in both directions by Crew; the link is cut before the two
    // lists let them go.
    for (Person *person : crew) person->SetBrain(nullptr);
    crew.clear();
    brains.clear();
    group = nullptr;
    type = nullptr;
    crewType = nullptr;
    NetworkManager::SetInstance(previousNetwork);
    GScene = previousScene;
    GEngine = previousEngine;
    crewtest::CrewedTypeTest::TearDown();
  }
  // Makes a person and his brain, links them, adds the brain to the group and assigns it to the
  // vehicle, but puts him in no seat. The crew list holds the reference, so the returned plain
  // pointer stays valid until TearDown.
  Person *Crew(const std::string &name = "p") {
    crew.push_back(new LoggedPerson(crewType, &log, name));
    auto *brain = new AIBrain();
    brains.push_back(brain);
    brain->SetPerson(crew.back());
    crew.back()->SetBrain(brain);
    group->AddUnit(brain);
    brain->SetInVehicle(vehicle);
    return crew.back();
  }
  Person *Driver() {
    Person *person = Crew("driver");
    vehicle->SetDriver(person);
    return person;
  }
  Person *Gunner(int turret, const std::string &name) {
    Person *person = Crew(name);
    vehicle->GetTurrets()[turret]->SetGunner(person);
    return person;
  }
  // The seat index becomes part of the name, so the log shows the order of the cargo seats. The
  // brain is marked as in cargo separately, after the person is seated.
  Person *Cargo(int seat) {
    Person *person = Crew("cargo" + std::to_string(seat));
    vehicle->SetCargoMan(seat, person);
    person->GetBrain()->SetInCargo(true);
    return person;
  }
  // Changes the life state of the brain and nothing else: the dead person keeps his seat, which is
  // the situation the dead crew tests need.
  static void Kill(Person *person) { person->GetBrain()->SetLifeState(LifeDead); }
  // Counts exact matches since the list was last cleared; tests that go through several phases
  // clear vehicle->calls between them.
  int Count(const std::string &call) const {
    int n = 0;
    for (const std::string &c : vehicle->calls) n += c == call;
    return n;
  }
  // Runs the vehicle's whole step. The default of 0.25 s is the step for which the hatch test
  // expects a quarter turn.
  void Step(float deltaT = 0.25f) {
    vehicle->Simulate(deltaT, 0);
  }
  // Runs the AI step by itself, so the hook counts are not mixed with the rest of the simulation.
  void StepAI(float deltaT = 0.25f) { vehicle->SimulateAI(deltaT, 0); }

  SimWorld world;
  EffectsEngine engine;
  NightScene scene;
  RecordingNetwork network;
  Ref<EntityAITypePlain> crewType;
  Ref<crewtest::OpenTransportType> type;
  Ref<SimVehicle> vehicle;
  std::vector<Ref<Person>> crew;
  std::vector<Ref<AIBrain>> brains;
  Ref<AIGroup> group;
  std::vector<std::string> log;

private:
  Engine *previousEngine = nullptr;
  AbstractScene *previousScene = nullptr;
  NetworkManager *previousNetwork = nullptr;
};

// ---- the simulation step ----

TEST_F(TransportSimulateTest, TheHatchTurnsInAQuarterPerStepAndTheCrewStepsInSeatOrder) {
  Person *driver = Driver();
  Gunner(0, "gunner");
  for (int seat = 0; seat < 3; ++seat) Cargo(seat);
  vehicle->SetDriverHidden(0.0f);
  vehicle->SetDriverHiddenWanted(1.0f);
  // The hatch gains 0.25 in each of four steps and is held at 1 in the fifth, where the wanted
  // value is already reached.
  const float expected[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f};
  for (int i = 0; i < 5; ++i) {
    log.clear();
    Step();
    EXPECT_FLOAT_EQ(vehicle->GetDriverHidden(), expected[i]) << "step " << i;
    // The action is switched once in each step that moves the hatch, so the count reaches 4 and
    // stays there in the fifth step.
    EXPECT_EQ(driver->GetActionSwitches(), std::min(i + 1, 4)) << "step " << i;
    EXPECT_EQ(driver->GetSwitchedAction(), RStringB("DriverIn"));
    // The driver comes first, then the turret gunner, then cargo by seat index, each stepped once
    // with a time factor of 1.
    const std::vector<std::string> order = {"driver:1.000000", "gunner:1.000000", "cargo0:1.000000",
                                            "cargo1:1.000000", "cargo2:1.000000"};
    EXPECT_EQ(log, order) << "step " << i;
  }
  // Turning out goes back down at the same pace.
  vehicle->SetDriverHiddenWanted(0.6f);
  Step();
  EXPECT_FLOAT_EQ(vehicle->GetDriverHidden(), 0.75f);
  // Another full quarter would give 0.5; the movement stops at the wanted 0.6 instead of passing
  // it.
  Step();
  EXPECT_FLOAT_EQ(vehicle->GetDriverHidden(), 0.6f);
}

TEST_F(TransportSimulateTest, AnAICommanderSwitchesTheLightsByNightAndKeepsThemOffWhenAlert) {
  Driver();
  vehicle->SetLightRandom(0.5f);
  AIBrain *driver = vehicle->GetDriverBrain();
  // Both modes must be calm for the lights: the driver's own and that of his group. With one left
  // at combat the darkness alone would not decide.
  driver->SetCombatModeMajor(CMSafe);
  group->SetCombatModeMinor(CMSafe);
  // 0.2 + 0.6 x 0.5 = 0.5 is the threshold.
  scene.night = 0.6f;
  // The darkness of 0.6 is above the threshold of 0.5, and the next value of 0.4 is below it.
  Step();
  EXPECT_TRUE(vehicle->IsLightOn());
  scene.night = 0.4f;
  Step();
  EXPECT_FALSE(vehicle->IsLightOn());
  // An alert driver: in combat, or in danger.
  scene.night = 0.6f;
  driver->SetCombatModeMajor(CMCombat);
  Step();
  EXPECT_FALSE(vehicle->IsLightOn()) << "in combat";
  driver->SetCombatModeMajor(CMSafe);
  group->SetCombatModeMinor(CMSafe);
  // Five seconds ahead of the clock, so the danger is still running when the step is made; the
  // modes are calm again and cannot be the cause.
  driver->SetDangerUntil(Time(Glob().time + 5000));
  Step();
  EXPECT_FALSE(vehicle->IsLightOn()) << "in danger";
  // A time already past ends the danger, and the same darkness turns the lights back on.
  driver->SetDangerUntil(Time(0));
  Step();
  EXPECT_TRUE(vehicle->IsLightOn()) << "calm again";
}

TEST_F(TransportSimulateTest, ADestroyedVehicleStopsItsEngineOnceAndAnOverturnedStoppedOneToo) {
  Driver();
  vehicle->SetEngineOff(false);
  vehicle->SetLightOn(true);
  vehicle->SetDamageValue(1.0f);
  Step();
  EXPECT_TRUE(vehicle->IsDead());
  EXPECT_FALSE(vehicle->IsEngineOn());
  EXPECT_FALSE(vehicle->IsLightOn());
  // The counter rises when a running engine is switched off, so a step that started the engine
  // again would show as a second count.
  Step();
  Step();
  EXPECT_EQ(vehicle->engineOffRaised, 1);

  // Upkeep is called directly on a second, undamaged vehicle without crew, so the position and the
  // standstill are the cause of the shutdown, not its death.
  Ref<SimVehicle> fallen = new SimVehicle(type, nullptr, true);
  fallen->SetEngineOff(false);
  fallen->SetLightOn(true);
  fallen->SetUpsideDown(true);
  fallen->SetStopped(true);
  fallen->Upkeep();
  EXPECT_FALSE(fallen->IsEngineOn());
  EXPECT_FALSE(fallen->IsLightOn());
  EXPECT_FALSE(fallen->IsDead());
}

TEST_F(TransportSimulateTest, TheExplosionCreditsARecentLivingShooterElseTheVehicleAndRepeats) {
  Ref<EntityAIFull> shooter = new EntityAIFull(nullptr, crewType, CreateObjectId{});
  struct Case {
    const char *name;
    // Milliseconds between the hit and the present. The cases place the limit of a recent hit
    // somewhere between 30 s and 61 s.
    int32_t hitAgo;
    bool shooterGone;
    bool shooterKills;
  } cases[] = {{"hit 30 s ago", 30000, false, true},
               {"hit 61 s ago", 61000, false, false},
               {"shooter gone", 30000, true, false}};
  for (const Case &c : cases) {
    Ref<SimVehicle> burning = new SimVehicle(type, nullptr, true);
    Ref<EntityAIFull> hitter = new EntityAIFull(nullptr, crewType, CreateObjectId{});
    // The clock is set back while the hit is recorded and then forward to 200000, so a hit 30 s
    // ago carries the time 170000.
    Glob().time = 200000 - c.hitAgo;
    burning->RecordHitter(hitter);
    Glob().time = 200000;
    // Drops the test's reference to the shooter. The vehicle must not keep him alive through the
    // recorded hit, and it is then credited itself.
    if (c.shooterGone) hitter = nullptr;
    // One second before the present, so the explosion is already due when Upkeep runs.
    burning->SetExplosionTime(Time(199000));
    burning->SetDamageValue(1.0f);
    burning->Upkeep();
    ASSERT_EQ(burning->damaged.size(), 1u) << c.name;
    ASSERT_EQ(burning->destroyed.size(), 1u) << c.name;
    EntityAI *killer = c.shooterKills ? static_cast<EntityAI *>(hitter.GetRef()) : burning.GetRef();
    EXPECT_EQ(burning->damaged[0].killer, killer) << c.name;
    EXPECT_EQ(burning->damaged[0].value, 10.0f) << c.name;
    EXPECT_EQ(burning->destroyed[0].killer, killer) << c.name;
    // Reads as an overkill of 1, a lower bound of 0.5 and an upper bound of 0.75 in the weighting
    // used by SimVehicle::Destroy.
    EXPECT_FLOAT_EQ(burning->destroyed[0].value, 1 + 5 + 75) << c.name;
    // The explosion also sets each hit point of the vehicle to full damage.
    for (float hit : burning->GetHit()) EXPECT_EQ(hit, 1.0f) << c.name;
    // The step repeats while the vehicle burns.
    burning->Upkeep();
    EXPECT_EQ(burning->destroyed.size(), 2u) << c.name;
  }
  // Before the explosion time nothing happens.
  Ref<SimVehicle> waiting = new SimVehicle(type, nullptr, true);
  // The vehicle is just as dead as in the cases above; the time still one second ahead is what
  // holds the explosion back.
  waiting->SetExplosionTime(Time(Glob().time + 1000));
  waiting->SetDamageValue(1.0f);
  waiting->Upkeep();
  EXPECT_TRUE(waiting->destroyed.empty());
}

TEST_F(TransportSimulateTest, TheDamageAlarmEndsAfterItsTime) {
  Driver();
  vehicle->SetEngineOff(false);
  Glob().time = 10000;
  vehicle->OnHitPointDamaged(0, nullptr);
  ASSERT_TRUE(vehicle->IsDamageAlarm());
  // The alarm lasts 5 s from the hit: 10000 + 5000. The steps at 14999 and 15001 check it one
  // millisecond to either side of the end.
  ASSERT_EQ(vehicle->GetDamageAlarmUntil().Ms(), 15000);
  Glob().time = 14999;
  Step();
  EXPECT_TRUE(vehicle->IsDamageAlarm());
  Glob().time = 15001;
  Step();
  EXPECT_FALSE(vehicle->IsDamageAlarm());
}

// ---- the AI step ----

TEST_F(TransportSimulateTest, TheLastLivingCargoPersonReportsTheDeadAndADeadDriverDrivesNoMore) {
  Person *driver = Driver();
  Person *gunner = Gunner(0, "gunner");
  Cargo(0);
  Cargo(1);
  Person *last = Cargo(2);
  // Now seat 1 and the gunner are dead while seats 0 and 2 live, so two persons could report.
  Kill(vehicle->GetCargoMan(1));
  Kill(gunner);
  StepAI();
  const auto &reports = group->GetScheduledReports();
  // One report is scheduled, and it comes from the living person in the highest seat, 2, rather
  // than from the one in seat 0.
  ASSERT_EQ(reports.Size(), 1);
  EXPECT_EQ(reports[0].unit, last->GetBrain()) << "the gunner is reported by the seat 2 person";
  EXPECT_EQ(Count("AIDriver"), 1);

  // A dead driver with a living cargo person: reported by him within 10 s.
  Kill(driver);
  // The first step has already counted one AIDriver; without clearing, the check for zero below
  // could not hold.
  vehicle->calls.clear();
  StepAI();
  EXPECT_EQ(Count("AIDriver"), 0);
  bool driverReported = false;
  // The list may still hold the gunner's report, so the driver's is looked for by its reporter and
  // by its time, 10 s after the clock's 100000.
  for (const auto &report : group->GetScheduledReports())
    driverReported |= report.unit == last->GetBrain() && report.timeMs == 100000 + 10000;
  EXPECT_TRUE(driverReported);
}

TEST_F(TransportSimulateTest, AVehicleWithOnlyADeadDriverSchedulesNothing) {
  // The dead driver is the whole crew, so nobody is left alive to make the report.
  Kill(Driver());
  StepAI();
  EXPECT_EQ(group->GetScheduledReports().Size(), 0);
  EXPECT_EQ(Count("AIDriver"), 0);
}

TEST_F(TransportSimulateTest, TheDriverHooksFollowWhoDrives) {
  Person *driver = Driver();
  // A local AI driver; the type hides its crew, so his hatch follows the
  // commander (himself here: no hatch change).
  StepAI();
  EXPECT_EQ(Count("AIDriver"), 1);
  // With nobody else aboard the driver is also the commander, which is why one step records both
  // hooks.
  EXPECT_EQ(Count("CommanderAI"), 1) << "the living local commander decides";
  // The player drives: once per new input frame, the second control flag
  // picking the alternative input.
  world.SetPlayerOn(driver);
  world.SetPlayerControl(true);
  vehicle->calls.clear();
  // Manual driving is tied to the input frame, not to the simulation step: the two steps that
  // follow share a frame and give one call.
  GInput().NextFrame();
  StepAI();
  StepAI();
  EXPECT_EQ(Count("ManualDriver"), 1) << "two steps in one frame";
  GInput().NextFrame();
  StepAI();
  EXPECT_EQ(Count("ManualDriver"), 2);
  world.SetPlayerControlAlt(true);
  // No new input frame was begun after the last manual step, yet the alternative input runs: the
  // frame already used by ManualDriver does not hold it back.
  StepAI();
  EXPECT_EQ(Count("ManualDriverAlt"), 1);
  world.SetPlayerControlAlt(false);
  EXPECT_EQ(Count("AIDriver"), 0);
  EXPECT_EQ(Count("CommanderAI"), 0) << "the player commands";
  // A driver another machine owns.
  world.SetPlayerOn(nullptr);
  world.SetPlayerControl(false);
  // With the player gone and the driver not local, neither the manual nor the AI hook may run for
  // him.
  driver->SetLocal(false);
  vehicle->calls.clear();
  StepAI();
  EXPECT_EQ(Count("RemoteDriver"), 1);
  EXPECT_EQ(Count("AIDriver"), 0);
}

TEST_F(TransportSimulateTest, APlayerCommanderSetsTheGroupsBehaviourByHisHatch) {
  Person *driver = Driver();
  // The driver is made leader of the group whose behaviour the test watches, besides being the
  // player and the commander.
  group->SetLeader(driver->GetBrain());
  world.SetPlayerOn(driver);
  world.SetPlayerControl(true);
  // Position and wanted value are set alike, so the hatch is at rest and its state is unambiguous:
  // fully in gives CMAware, fully out gives CMSafe.
  vehicle->SetDriverHidden(1.0f);
  vehicle->SetDriverHiddenWanted(1.0f);
  StepAI();
  EXPECT_EQ(group->GetCombatModeMinor(), CMAware);
  vehicle->SetDriverHidden(0.0f);
  vehicle->SetDriverHiddenWanted(0.0f);
  StepAI();
  EXPECT_EQ(group->GetCombatModeMinor(), CMSafe);
}

TEST_F(TransportSimulateTest, TheDriverTurnsInForATurnedInCommanderAndNeverOutHere) {
  Driver();
  Person *commander = Gunner(1, "observer");
  // Makes the gunner of T1 the commander in place of the driver, so the two hatches belong to
  // different persons.
  vehicle->SetEffCommander(commander);
  ASSERT_EQ(vehicle->GetCommanderBrain(), commander->GetBrain());
  // A value between in and out, so that a change in either direction shows.
  vehicle->SetDriverHiddenWanted(0.4f);
  vehicle->GetTurrets()[1]->SetCrewHidden(1.0f);
  StepAI();
  EXPECT_EQ(vehicle->GetDriverHiddenWanted(), 1.0f);
  vehicle->GetTurrets()[1]->SetCrewHidden(0.0f);
  vehicle->SetDriverHiddenWanted(0.4f);
  vehicle->SetDriverHidden(0.4f);
  // The commander is out: step 9 leaves the value, the AI driver's own
  // hatch rule (step 10) turns him out.
  StepAI();
  EXPECT_EQ(vehicle->GetDriverHiddenWanted(), 0.0f);
}

TEST_F(TransportSimulateTest, ThePlayerInCargoLooksAround) {
  Driver();
  Person *rider = Cargo(1);
  world.SetPlayerOn(rider);
  world.SetPlayerControl(true);
  StepAI();
  EXPECT_EQ(Count("CargoLook"), 1);
}

TEST_F(TransportSimulateTest, EachLivingGunnerWithWeaponsGetsFireControlAndTheWeaponStep) {
  Driver();
  Gunner(0, "gunner");
  Gunner(1, "observer");
  WeaponsState &weapons = vehicle->GetTurrets()[0]->GetWeaponsState();
  // One slot without a magazine is enough for T0 to count as armed; T1 is left without slots.
  weapons._magazineSlots.Resize(1);
  StepAI();
  EXPECT_EQ(Count("Fire0"), 1);
  EXPECT_EQ(Count("Weapons0"), 1);
  EXPECT_EQ(Count("Fire?"), 0) << "T1 without slots runs its hiding step instead";
}

TEST_F(TransportSimulateTest, AGunnerForgetsATargetOfAnotherGunnerUnseenForThirtySeconds) {
  Driver();
  Person *gunner = Gunner(0, "gunner");
  // Given a brain and the group but no seat; he serves only as the owner of the fire target.
  Person *other = Crew("other");
  WeaponsState &weapons = vehicle->GetTurrets()[0]->GetWeaponsState();
  Ref<Magazine> magazine = new Magazine(MagazineTypes().New("Mag5Light"));
  magazine->SetAmmo(5);
  weapons._magazineSlots.Resize(1);
  weapons._magazineSlots[0]._magazine = magazine;
  struct Case {
    // Of the two conditions both are needed: unseen for 31 s and set by another gunner. A target
    // seen 29 s ago is kept, and so is the gunner's own after 31 s.
    int32_t seenAgo;
    bool otherGunner, kept;
  } cases[] = {{31000, true, false}, {29000, true, true}, {31000, false, true}};
  for (const Case &c : cases) {
    // The test holds this record until the check, so an empty link afterwards means that the step
    // dropped the target, not that the record was destroyed.
    Ref<TargetInGroup> record = new TargetInGroup(nullptr, nullptr);
    record->lastSeen = Time(int32_t(Glob().time) - c.seenAgo);
    FireState &fire = weapons._fire;
    fire._fireTarget = record.GetRef();
    fire._gunner = SoftLink<Object>(c.otherGunner ? other : gunner);
    StepAI();
    EXPECT_EQ(fire._fireTarget.GetLink() != nullptr, c.kept) << c.seenAgo << " " << c.otherGunner;
  }
}

// The primary gunner's own search over the group's list, with two loaded
// slots so that the chosen weapon shows.
class GunnerSearchTest : public TransportSimulateTest {
protected:
  void SetUp() override {
    TransportSimulateTest::SetUp();
    Driver();
    gunner = Gunner(0, "gunner");
    // Side 1 makes the candidates, which are on side 0 by default, his enemies.
    gunner->GetBrain()->SetSide(1);
    WeaponsState &weapons = Weapons();
    weapons._magazineSlots.Resize(2);
    for (int i = 0; i < 2; ++i) {
      magazines.push_back(new Magazine(MagazineTypes().New("Mag5Light")));
      magazines.back()->SetAmmo(5);
      weapons._magazineSlots[i]._magazine = magazines.back();
    }
  }
  // The links to the records are cleared before the records are released. The base TearDown must
  // come last, because Weapons() reaches the turret through the vehicle, which it sets to null.
  void TearDown() override {
    Weapons()._fire._fireTarget = nullptr;
    gunner->GetBrain()->AssignTarget(nullptr);
    group->GetTargetList().Clear();
    candidates.clear();
    marks.clear();
    Weapons()._magazineSlots.Clear();
    magazines.clear();
    TransportSimulateTest::TearDown();
  }
  WeaponsState &Weapons() { return vehicle->GetTurrets()[0]->GetWeaponsState(); }
  // A record of an entity of the side (EAST 0 by default) in the group's
  // list of enemies, answering the fire check as given.
  Candidate *Add(int answer, float net = 0, int weapon = 0, int side = 0) {
    Candidate *record = Make(side);
    // The search asks in list order, so the order of the Add calls in a test decides which records
    // come within its limits.
    group->GetTargetList().Sublist(TgtCatEnemy).Add(record);
    vehicle->answers[record] = {answer, net, weapon};
    return record;
  }
  // Makes a record that is in no list and has no answer; a test can then assign it to the gunner
  // as a target the list search cannot find.
  Candidate *Make(int side = 0) {
    marks.push_back(new Mark(crewType));
    candidates.push_back(new Candidate(marks.back(), side));
    return candidates.back();
  }
  int Evaluated(const Target *record) const {
    int n = 0;
    for (const Target *t : vehicle->evaluated) n += t == record;
    return n;
  }

  Person *gunner = nullptr;
  std::vector<Ref<Magazine>> magazines;
  std::vector<Ref<Mark>> marks;
  std::vector<Ref<Candidate>> candidates;
};

TEST_F(GunnerSearchTest, TheBestOfTheFirstFourAnswersBecomesTheTargetWithItsWeapon) {
  Add(2, 5, 0);
  Candidate *best = Add(2, 8, 1);
  // The highest net value of the first four, but with answer 1. It uses up one of the four places
  // and still loses to the answer 2 with net value 8.
  Add(1, 9, 0);
  Add(2, 7, 0);
  // Would win with 20, but the four records before it have already ended the search.
  Candidate *late = Add(2, 20, 0);
  StepAI();
  EXPECT_EQ(Weapons()._fire._fireTarget.GetLink(), best);
  EXPECT_EQ(Weapons()._fire._weapon, 1);
  EXPECT_EQ(Weapons().GetCurrentWeapon(), 1);
  EXPECT_EQ(Evaluated(late), 0) << "four non-zero answers end the search";
}

TEST_F(GunnerSearchTest, WithoutAHitTheAssignedTargetIsTriedAfterTheFourth) {
  Candidate *first = nullptr;
  for (int i = 0; i < 4; ++i) {
    // An answer of 1 counts towards the four that end the list search, but it is not a hit, so no
    // target is chosen from the list.
    Candidate *record = Add(1);
    if (!first) first = record;
  }
  Candidate *fifth = Add(2, 10);
  Candidate *assigned = Make();
  vehicle->answers[assigned] = {2, 3, 1};
  gunner->GetBrain()->AssignTarget(assigned);
  StepAI();
  // Four from the list and then the assigned target, which is not in the list. The fifth record,
  // although it would hit, is not reached.
  ASSERT_EQ(vehicle->evaluated.size(), 5u);
  EXPECT_EQ(vehicle->evaluated.front(), first);
  EXPECT_EQ(vehicle->evaluated.back(), assigned);
  EXPECT_EQ(Evaluated(fifth), 0);
  EXPECT_EQ(Weapons()._fire._fireTarget.GetLink(), assigned);
  EXPECT_EQ(Weapons().GetCurrentWeapon(), 1);
}

TEST_F(GunnerSearchTest, ASilentListStopsAfterSixteenEvaluations) {
  // An answer of 0 does not count towards the limit of four, so the cap on evaluations has to end
  // this search: 16 of the 20 records are asked.
  for (int i = 0; i < 20; ++i) Add(0);
  StepAI();
  EXPECT_EQ(vehicle->evaluated.size(), 16u);
  EXPECT_EQ(Weapons()._fire._fireTarget.GetLink(), nullptr);
}

TEST_F(GunnerSearchTest, FriendsLowKnowledgeAndGoneRecordsAreNeverEvaluated) {
  // Each of the three barred records would beat the valid one by 50 to 1, so the choice itself
  // would show it if one were let through.
  Candidate *friendly = Add(2, 50, 0, 1);
  Candidate *enemyOnly = Add(2, 50);
  enemyOnly->state = TargetEnemy;
  Candidate *gone = Add(2, 50);
  gone->SetVanished(true);
  Candidate *valid = Add(2, 1);
  StepAI();
  EXPECT_EQ(Evaluated(friendly) + Evaluated(enemyOnly) + Evaluated(gone), 0);
  EXPECT_EQ(Weapons()._fire._fireTarget.GetLink(), valid);
}

TEST_F(GunnerSearchTest, AGunnerHoldingFireDoesNotSearch) {
  Add(2, 5);
  // This semaphore holds the gunner's fire, and the search is skipped altogether: not even the
  // fire check is asked about a good target.
  gunner->GetBrain()->SetSemaphore(AIBrain::SemaphoreWhite);
  StepAI();
  EXPECT_TRUE(vehicle->evaluated.empty());
  EXPECT_EQ(Weapons()._fire._fireTarget.GetLink(), nullptr);
}

TEST_F(TransportSimulateTest, ATurretThatTurnsStartsTheEngineAndTheVehicle) {
  Driver();
  Gunner(0, "gunner");
  vehicle->SetEngineOff(true);
  vehicle->SetStopped(true);
  Step();
  EXPECT_FALSE(vehicle->IsEngineOn()) << "a turret at rest changes nothing";
  // A wanted angle that differs from the present one sets the turret moving; the vehicle needs its
  // engine for that and cannot stay stopped.
  vehicle->GetTurrets()[0]->_yRotWanted = 1.0f;
  Step();
  EXPECT_TRUE(vehicle->IsEngineOn());
  EXPECT_FALSE(vehicle->IsStopped());
}

// ---- optics effects ----

TEST_F(TransportSimulateTest, OpticsEffectsFollowTheCameraPersonsTurretAndHatch) {
  Driver();
  Person *gunner = Gunner(0, "gunner");
  Turret *t0 = vehicle->GetTurrets()[0];
  // Position and wanted value are both set so that the hatch does not move during the step and
  // change the set of effects.
  t0->SetCrewHidden(1.0f);
  t0->SetCrewHiddenWanted(1.0f);
  world.SwitchCameraTo(gunner, 1, false);
  // The effects need the optics view as well as the gunner being the camera's person; going back
  // to 0 below removes them.
  world.SetCameraTypeBlended(1);
  Step();
  // The effects come in the order of the config, not of their priority. Each is created, given its
  // parameters, enabled and committed before the next is begun.
  const std::vector<std::string> created = {"create E1 100", "params 10", "enable 10", "commit 10",
                                            "create E2 5",   "params 11", "enable 11", "commit 11"};
  EXPECT_EQ(engine.log, created);
  EXPECT_EQ(vehicle->GetPPEHandles().Size(), 2);
  EXPECT_EQ(vehicle->GetOpticsEffectsTurret(), t0);
  EXPECT_TRUE(vehicle->AreOpticsEffectsHidden());
  engine.log.clear();
  Step();
  EXPECT_TRUE(engine.log.empty()) << "kept while nothing changes";

  // Turning out: the turned-in set goes, the turned-out set comes.
  t0->SetCrewHidden(0.0f);
  t0->SetCrewHiddenWanted(0.0f);
  Step();
  // The whole old set is destroyed before the new one is created. The handle is 12 because the
  // double keeps counting and does not reuse numbers.
  const std::vector<std::string> turnedOut = {"destroy 10", "destroy 11", "create E3 7", "params 12", "enable 12",
                                              "commit 12"};
  EXPECT_EQ(engine.log, turnedOut);
  // An internal camera: destroyed, the turret cleared.
  engine.log.clear();
  world.SetCameraTypeBlended(0);
  Step();
  EXPECT_EQ(engine.log, std::vector<std::string>{"destroy 12"});
  EXPECT_EQ(vehicle->GetOpticsEffectsTurret(), nullptr);
  EXPECT_EQ(vehicle->GetPPEHandles().Size(), 0);
}

TEST_F(TransportSimulateTest, TheDriversSeatUsesItsOwnEffectsAndACameraEffectEndsThemAll) {
  Person *driver = Driver();
  world.SwitchCameraTo(driver, 1, false);
  world.SetCameraTypeBlended(1);
  Step();
  EXPECT_EQ(engine.log.front(), "create E4 8");
  EXPECT_TRUE(vehicle->AreOpticsEffectsDriver());
  engine.log.clear();
  Ref<CameraEffect> effect = new CameraEffectTimed(nullptr, 10.0f, true);
  // The camera's person and type are unchanged, so the running camera effect alone is the reason
  // for the removal.
  world.SetCameraEffect(effect);
  Step();
  EXPECT_EQ(engine.log, std::vector<std::string>{"destroy 10"});
  EXPECT_FALSE(vehicle->AreOpticsEffectsDriver());
  // Takes the effect out of the shared world again before the test ends.
  world.SetCameraEffect(nullptr);
}

TEST_F(TransportSimulateTest, ARefusedEffectKeepsMinusOneAndOnlyRealHandlesAreDestroyed) {
  Driver();
  Person *gunner = Gunner(0, "gunner");
  vehicle->GetTurrets()[0]->SetCrewHidden(1.0f);
  vehicle->GetTurrets()[0]->SetCrewHiddenWanted(1.0f);
  world.SwitchCameraTo(gunner, 1, false);
  world.SetCameraTypeBlended(1);
  engine.refuse = "E1";
  Step();
  // The refused effect keeps its place in the list with -1. The second one gets 10, since a
  // refusal does not advance the counter.
  ASSERT_EQ(vehicle->GetPPEHandles().Size(), 2);
  EXPECT_EQ(vehicle->GetPPEHandles()[0], -1);
  EXPECT_EQ(vehicle->GetPPEHandles()[1], 10);
  engine.log.clear();
  vehicle->DestroyOpticsEffects();
  EXPECT_EQ(engine.log, std::vector<std::string>{"destroy 10"}) << "-1 is no handle to destroy";

  // A parameter set that fails destroys that effect at once.
  engine.refuse = RString();
  engine.failParams = 11;
  // Makes E1 receive handle 11, the one whose parameter set is to fail; E2 then gets 12 and
  // succeeds.
  engine.next = 11;
  engine.log.clear();
  vehicle->CreateOpticsEffects(vehicle->GetTurrets()[0] ? type->GetTurrets()[0]->GetGunnerOpticsEffect()
                                                        : AutoArray<OpticsEffect>());
  const std::vector<std::string> failed = {"create E1 100", "params 11", "destroy 11",
                                           "create E2 5",   "params 12", "enable 12", "commit 12"};
  EXPECT_EQ(engine.log, failed);
  // Unlike a refused creation, a failed parameter set leaves no entry behind, so the list holds
  // one handle instead of two.
  ASSERT_EQ(vehicle->GetPPEHandles().Size(), 1);
  EXPECT_EQ(vehicle->GetPPEHandles()[0], 12);
}

// ---- user actions ----

TEST_F(TransportSimulateTest, TheActionsOfTheVehicle) {
  Person *driver = Driver();
  Person *gunner = Gunner(0, "gunner");
  AIBrain *unit = driver->GetBrain();
  // Performs an action on the vehicle on behalf of the driver's brain, so "turn in" and "get out"
  // below concern the driver.
  const auto perform = [&](UIActionType type) {
    Action action(type, vehicle);
    return vehicle->PerformAction(&action, unit);
  };
  EXPECT_TRUE(perform(ATEngineOn));
  EXPECT_TRUE(vehicle->IsEngineOn());
  EXPECT_TRUE(perform(ATEngineOff));
  EXPECT_FALSE(vehicle->IsEngineOn());
  EXPECT_TRUE(perform(ATTurnIn));
  // The action changes what is wanted; the hatch itself moves later, in the simulation step.
  EXPECT_EQ(vehicle->GetDriverHiddenWanted(), 1.0f);
  EXPECT_TRUE(perform(ATTurnOut));
  EXPECT_EQ(vehicle->GetDriverHiddenWanted(), 0.0f);
  EXPECT_TRUE(perform(ATGetOut));
  EXPECT_EQ(vehicle->GetActivityCount(), 1) << "the get-out activity";
  // Eject while slow: the same activity takes the flag; while fast (the AI
  // driver is neither stopping nor stopped... a player drives) at once.
  EXPECT_TRUE(perform(ATEject));
  EXPECT_EQ(vehicle->GetDriver(), driver) << "still in, fading out";
  // Manual fire: the gunner's weapon selected, the commands recorded.
  WeaponsState &weapons = vehicle->GetTurrets()[0]->GetWeaponsState();
  weapons._magazineSlots.Resize(2);
  // The second slot is selected so that a reset to slot 0 by manual fire would be noticed.
  weapons.SelectWeapon(vehicle, 1);
  EXPECT_TRUE(perform(ATManualFire));
  EXPECT_EQ(weapons.GetCurrentWeapon(), 1) << "the current weapon stays selected";
  EXPECT_TRUE(perform(ATManualFireCancel));
  // The list was empty before, so the engine, hatch and get-out actions above sent no command.
  EXPECT_EQ(vehicle->commands, (std::vector<int>{14, 15}));
  // Gear: the dialog closed, the gear display opened for this vehicle.
  EXPECT_TRUE(perform(ATGear));
  EXPECT_EQ(world.GetUserDialog(), nullptr);
  ASSERT_EQ(world.gear.size(), 1u);
  EXPECT_EQ(world.gear[0], vehicle.GetRef());
  (void)gunner;
}

TEST_F(TransportSimulateTest, EjectLeavesAtOnceWhenTheVehicleCannotBeLeftStopped) {
  Person *driver = Driver();
  // The driver is the real player, so the choice between waiting and leaving at once rests on the
  // speed of the vehicle.
  world.SetRealPlayer(driver);
  struct Case {
    float speed;
    bool immediate;
  } cases[] = {{0.4f, false}, {1.0f, true}};
  for (const Case &c : cases) {
    Ref<SimVehicle> moving = new SimVehicle(type, nullptr, true);
    moving->SetDriver(driver);
    // Cargo seats him in the fixture's vehicle; the next line puts him in the moving one too,
    // which is the vehicle he ejects from.
    Person *rider = Cargo(0);
    moving->SetCargoMan(0, rider);
    moving->SetSpeed(Vector3P(0, 0, c.speed));
    Action action(ATEject, moving);
    EXPECT_TRUE(moving->PerformAction(&action, rider->GetBrain()));
    // At 0.4 an activity is started and the rider waits for it; at 1.0 no activity appears and his
    // brain gets a get-out record at once.
    EXPECT_EQ(moving->GetActivityCount(), c.immediate ? 0 : 1) << c.speed;
    EXPECT_EQ(rider->GetBrain()->GetOutRecords().Size() > 0, c.immediate) << c.speed;
    // The seats of both vehicles are emptied before the next pass, which places a new rider in
    // seat 0.
    moving->SetDriver(nullptr);
    moving->SetCargoMan(0, nullptr);
    vehicle->SetCargoMan(0, nullptr);
  }
}

TEST_F(TransportSimulateTest, AMoveToARemoteTurretAsksItsOwner) {
  Driver();
  Person *gunner = Gunner(0, "gunner");
  // With the turret owned elsewhere the move cannot be made here and has to go out as a request.
  vehicle->GetTurrets()[0]->SetLocal(false);
  ActionTurret toGunner(ATMoveToGunner, vehicle, -1);
  EXPECT_TRUE(vehicle->PerformAction(&toGunner, vehicle->GetDriverBrain()));
  ASSERT_EQ(network.asked.size(), 1u);
  // The action asked for is the general move to a turret, although the user action was the move to
  // the gunner's seat; the person now sitting there is named as the other.
  EXPECT_EQ(network.asked[0].action, int(ATMoveToTurret));
  EXPECT_EQ(network.asked[0].other, gunner);

  // A cargo seat outside the array asks nobody about it.
  network.asked.clear();
  // The vehicle itself is made remote, so that a valid cargo move would also go through the
  // network.
  vehicle->SetLocal(false);
  // The type has three cargo seats, 0 to 2, so index 9 must not reach the owner of the vehicle.
  ActionIndex toCargo(ATMoveToCargo, vehicle, 9);
  vehicle->PerformAction(&toCargo, vehicle->GetDriverBrain());
  for (const auto &ask : network.asked) EXPECT_NE(ask.cargo, 9);
  vehicle->SetLocal(true);
}

TEST_F(TransportSimulateTest, AnUnknownActionGoesToTheAIEntity) {
  Driver();
  Action action(ATNone, vehicle);
  // The base method is called by its qualified name to get the reference answer. The test asks for
  // agreement with it, not for a particular result.
  EXPECT_EQ(vehicle->PerformAction(&action, vehicle->GetDriverBrain()),
            vehicle->EntityAIFull::PerformAction(&action, vehicle->GetDriverBrain()));
}

} // namespace transportsimtest
