// The AI helicopter's pilot: the transport overrides, the stopping branch,
// the approach states, the terrain look-ahead, collision avoidance, the
// attack run, the formation leader and member, and the common tail of the
// step. The helicopter's top speed is 100 m/s; the ground is flat at 0
// unless a test raises it; the world's wind and the predicted collisions
// come from doubles.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "El/Math/math3dP.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/ballistics.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Landscape/landCollisions.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/AirVehicles/helicopter.hpp"
#include "lib/AirVehicles/helicopterType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/AirVehicles/airVehicleTypeFixture.hpp"
#include "tests/lib/AirVehicles/airplanePilotFixture.hpp"

namespace {

// The tests load these classes by name. Hover's maxSpeed of 360 km/h is the 100 m/s of Vmax, and
// its formationZ is the 300 m that the formation member test measures behind the leader. Sweeper
// inherits all of Hover and adds enableSweep, so the attack-run tests fly it while the others fly
// Hover. Spot differs from Soldier by laserTarget, which selects the laser variant of the run.
const char *const HeliPilotConfig = R"(
class CfgVehicles {
  class Soldier { scope = 0; AI_TYPE_KEYS; };
  class Spot : Soldier { laserTarget = 1; };
  class HeliBase { scope = 2; simulation = "helicopter"; VEHICLE_KEYS; };
  class Hover : HeliBase {
    maxSpeed = 360; envelope[] = {2, 4, 8}; armor = 20; fuelCapacity = 100; mainRotorSpeed = 1; backRotorSpeed = 1;
    formationZ = 300;
  };
  class Sweeper : Hover { enableSweep = 1; };
};
)";

// Has to match maxSpeed in the config above: 360 / 3.6 = 100. Expected wishes are written as
// shares of it, such as Vmax / 2 = 50 in the run-out.
constexpr float Vmax = 100.0f;
constexpr float Pi = 3.14159265f;
// The clock in milliseconds that SetUp installs. Deadlines are checked as offsets from it, so a
// ten-second limit reads Now + 10000.
constexpr int32_t Now = 100000;

// Relative tolerance 1e-5 (absolute near 0).
void ExpectClose(float actual, float expected, const std::string &what = "") {
  // An expected 200 may be off by 0.002, while anything smaller than 1 in size, zero included,
  // gets the fixed 1e-5.
  EXPECT_NEAR(actual, expected, 1e-5f * std::max(1.0f, std::fabs(expected))) << what;
}

// The AI helicopter with its state open to the tests. The surface lies at
// 0, or at rise from the z given on; the road surface at 0; the aim point
// of the gunner is the test's when it sets one.
class PilotHeli : public HelicopterAuto {
public:
  using HelicopterAuto::HelicopterAuto;
  // The mass and its inverse below are constants that must be changed together, since nothing here
  // derives one from the other.
  float GetMass() const override { return 5000.0f; }
  float GetInvMass() const override { return 1.0f / 5000.0f; }
  float GetRadius() const override { return 5.0f; }
  float GetGeometryRadiusXZ() const override { return 5.0f; }
  bool IsLocal() const override { return true; }
  // The ground is a vertical step along z: points at or beyond riseFrom lie at rise, nearer ones
  // at 0, whatever their x. A riseFrom of 0 therefore raises all the ground the tests fly over,
  // and the default of 1e9 keeps the step out of reach.
  float AutopilotSurfaceY(const Vector3P &point) const override { return point.Z() >= riseFrom ? rise : 0.0f; }
  // Height of the model's lowest point relative to its origin, hence negative. With the road at 0,
  // a helicopter at 2.6 with a bottom of -2.2 has 0.4 m under it.
  float PilotGeometryBottom() const override { return bottom; }
  float PilotRoadSurfaceY(const Vector3P &) const override { return 0.0f; }
  // Without a test aim there is no gunner, which sends the pilot to its own estimate of the aim
  // point. With one, the context points at this helicopter's own weapons state; the cast is needed
  // because the member is const inside a const method.
  bool FindPrimaryGunnerTurret(TurretContext &context) const override {
    if (!aimed) return false;
    context._weapons = const_cast<WeaponsState *>(&_weaponsState);
    return true;
  }
  // The weapon, target and flag are ignored. The position is written in either case, so the return
  // value is what tells the caller whether to use it.
  bool CalculateAimPosition(const TurretContext &, int, AimPositionData &data, const Target *,
                            bool) const override {
    data.position = aim;
    return aimed;
  }
  void SetAcceleration(const Vector3P &a) { _acceleration = a; }
  // Writes the field the pilot reads as the distance to the nearest enemy, which the combat speed
  // and turn limit tests depend on.
  void SetNearestEnemy(float distance) { _auxFloat = distance; }
  // The defaults describe flat ground and a model reaching 1 m below its origin.
  float rise = 0.0f, riseFrom = 1e9f, bottom = -1.0f;
  bool aimed = false;
  Vector3P aim{0, 0, 0};
  using HelicopterAuto::_bankOverride;
  using HelicopterAuto::_defPilotHeight;
  using HelicopterAuto::_diveOverride;
  using HelicopterAuto::_driverBusy;
  using HelicopterAuto::_gearsUp;
  using HelicopterAuto::_heightAboveSurface;
  using HelicopterAuto::_landContact;
  using HelicopterAuto::_mainRotor;
  using HelicopterAuto::_mainRotorWanted;
  using HelicopterAuto::_pilotAvoidHigh;
  using HelicopterAuto::_pilotAvoidHighHeight;
  using HelicopterAuto::_pilotAvoidLow;
  using HelicopterAuto::_pilotAvoidLowHeight;
  using HelicopterAuto::_pilotGear;
  using HelicopterAuto::_pilotHeading;
  using HelicopterAuto::_pilotHeight;
  using HelicopterAuto::_pilotSpeed;
  using HelicopterAuto::_rotorSpeed;
  using HelicopterAuto::_rotorSpeedWanted;
  using HelicopterAuto::_state;
  using HelicopterAuto::_stopMode;
  using HelicopterAuto::_stopPosition;
  using HelicopterAuto::_sweepDirection;
  using HelicopterAuto::_sweepPhase;
  using HelicopterAuto::_sweepPhaseUntil;
};

// A helicopter that records which of its pilots the driver's step ran,
// with the brain it was given.
class DispatchHeli : public PilotHeli {
public:
  using PilotHeli::PilotHeli;
  // None of these four overrides calls its base, so a step leaves just a record in ran and no
  // flight state changes. RemotePilot gets no unit and records a null brain in its place.
  void AIPilot(AIBrain *unit, float) override { ran.emplace_back("ai", unit); }
  void KeyboardPilot(AIBrain *unit, float) override { ran.emplace_back("keyboard", unit); }
  void SuspendedPilot(AIBrain *unit, float) override { ran.emplace_back("suspended", unit); }
  void RemotePilot(float) override { ran.emplace_back("remote", nullptr); }
  std::vector<std::pair<std::string, AIBrain *>> ran;
};

// A unit whose state step can take it out of its vehicle.
class PilotUnit : public AIUnit {
public:
  using AIUnit::AIUnit;
  // The base step runs first, so the update is counted even when the unit then leaves. Leaving
  // here happens in the middle of AIPilot, which is the moment the test with a departing pilot
  // needs.
  void UpdateMoveState() override {
    AIUnit::UpdateMoveState();
    if (leaveOnUpdate) SetInVehicle(nullptr);
  }
  bool leaveOnUpdate = false;
};

// A target record whose position, speed, error and threat the test sets.
class PilotTarget : public TargetNormal {
public:
  using TargetNormal::TargetNormal;
  // Position and speed come from the record's own fields, not from the body it was made for.
  // Moving the body later does not move the target.
  Vector3P GetPosition() const override { return at; }
  Vector3P GetSpeed(const AIBrain *) const override { return moving; }
  float GetPositionError() const override { return error; }
  int GetState(const AIBrain *) const override { return threat; }
  [[nodiscard]] LSError SerializeRef(ParamArchive &) override { return LSError(); }
  Vector3P at{0, 0, 0}, moving{0, 0, 0};
  // With no error the target is not searched for on a circle, and the default threat lets it
  // qualify for an attack run.
  float error = 0.0f;
  int threat = TargetEnemy;
};

// The world whose wind the test sets.
class WindWorld : public entitytest::WorldDouble {
public:
  // The same wind blows at every point, so the helicopter's position has no influence on the wind
  // tests.
  Vector3P GetWind(const Vector3P &) const override { return wind; }
  Vector3P wind{0, 0, 0};
};

// The vectors own everything the helpers create, so the raw pointers the helpers return stay valid
// until TearDown. Tests that loop over cases leave the helicopters of earlier cases alive beside
// the current one.
class HelicopterPilotTest : public airtest::AirTypeTest {
protected:
  // The order matters: the world and scene are installed before the clock is set, and the config
  // is in place before any type is looked up in it by name.
  void SetUp() override {
    airtest::AirTypeTest::SetUp();
    globals.Set(world, scene);
    Glob().time = Now;
    // Far from the helicopters, which fly around (1000, 1000).
    scene.camera = Vector3P(5000, 0, 5000);
    UseCrew(HeliPilotConfig);
    land = globals.MakeLand<pilottest::PredictingLandscape>(world);
    hover = LoadType("Hover");
    sweeper = LoadType("Sweeper");
    soldier = LoadAIType("Soldier");
    spot = LoadAIType("Spot");
  }
  // Undoes SetUp roughly in reverse. Drive has tied helicopter, person and unit to each other, so
  // those links are cut while all three still exist, and then the owning lists are emptied. Types,
  // landscape and globals follow once no entity is left to use them, and the base fixture comes
  // last.
  void TearDown() override {
    for (PilotHeli *h : helis) h->SetDriver(nullptr);
    // Covers target bodies too, which are kept in the same list and never had a brain.
    for (Person *person : persons) person->SetBrain(nullptr);
    targets.clear();
    subgroups.clear();
    groups.clear();
    units.clear();
    persons.clear();
    helis.clear();
    hover = sweeper = nullptr;
    soldier = spot = nullptr;
    globals.RestoreLandscape();
    land.reset();
    globals.Restore();
    airtest::AirTypeTest::TearDown();
  }
  Ref<HelicopterType> LoadType(const char *name) {
    Ref<HelicopterType> made = typetest::LoadType<HelicopterType>(name);
    return made;
  }
  Ref<EntityAITypePlain> LoadAIType(const char *name) {
    Ref<EntityAITypePlain> made = typetest::LoadType<EntityAITypePlain>(name);
    return made;
  }
  // Level, heading +z, at rest, in the air at the position, with fuel, the
  // rotor turning and the engine on.
  PilotHeli *New(const Vector3P &at = Vector3P(1000, 100, 1000), HelicopterType *of = nullptr) {
    // A null type means Hover. The state is set directly, so a test can call a single pilot method
    // without simulating a take-off first.
    Ref<PilotHeli> made = new PilotHeli(of ? of : hover.GetRef(), nullptr, true);
    made->SetStopped(false);
    made->SetOrient(Vector3P(0, 0, 1), Vector3P(0, 1, 0));
    made->SetPosition(at);
    made->SetContacts(false, false, false);
    made->SetFuelCapacity(100);
    made->SetFuel(100);
    made->SetEngineOff(false);
    // Actual values and wishes are set equal, so nothing is spinning up or down. A wish of 1 is
    // well over the level between 0.4 and 0.6 at which the engine counts as on.
    made->_rotorSpeed = made->_rotorSpeedWanted = 1.0f;
    made->_mainRotor = made->_mainRotorWanted = 0.5f;
    helis.push_back(made);
    return made;
  }
  // Links the three both ways: the person gets the unit as its brain, the helicopter gets the
  // person as driver and the unit gets the helicopter as its vehicle. The driver's step reaches
  // the unit through these links. The unit belongs to no group until Group is called, and a test
  // without that call flies a pilot with no leader.
  PilotUnit *Drive(PilotHeli *heli) {
    Ref<Person> person = new Person(nullptr, soldier, CreateObjectId{});
    Ref<PilotUnit> unit = new PilotUnit(person);
    person->SetBrain(unit);
    heli->SetDriver(person);
    unit->SetInVehicle(heli);
    persons.push_back(person);
    units.push_back(unit);
    return unit;
  }
  // A group with one subgroup led by the first unit.
  AIGroup *Group(std::vector<AIUnit *> members) {
    // The list must not be empty, because its front becomes leader of both the group and the
    // subgroup. The order of the rest follows the list.
    groups.push_back(new AIGroup());
    subgroups.push_back(new AISubgroup());
    AIGroup *group = groups.back();
    AISubgroup *subgroup = subgroups.back();
    group->AddSubgroup(subgroup);
    group->SetMainSubgroup(subgroup);
    for (AIUnit *member : members) {
      group->AddUnit(member);
      subgroup->AddUnit(member);
    }
    group->SetLeader(members.front());
    subgroup->SelectLeader(members.front());
    return group;
  }
  // A record of an entity of the type (soldier or laser spot) at the point.
  PilotTarget *NewTarget(const Vector3P &at, EntityAITypePlain *of = nullptr) {
    // The body goes to the end of persons, so straight after this call persons.back() is the
    // target's body. The test that destroys a target relies on that.
    Ref<Person> body = new Person(nullptr, of ? of : soldier.GetRef(), CreateObjectId{});
    body->SetPosition(at);
    persons.push_back(body);
    Ref<PilotTarget> made = new PilotTarget(body);
    // The record starts where its body stands, but the two are separate values from here on.
    made->at = at;
    targets.push_back(made);
    return made;
  }
  // The cost is a running total along the path, not the cost of one leg. The usual path of these
  // tests goes from 0 to 210 over 2100 m, which makes 10 units per 100 m.
  static OperInfoResult Point(const Vector3P &position, float cost) {
    OperInfoResult point;
    point._pos = position;
    point._cost = cost;
    return point;
  }
  // The old points are dropped first, and the new ones must be given in the order of travel with
  // growing cost.
  static void SetPath(AIBrain *unit, std::vector<OperInfoResult> points) {
    Path &path = unit->GetPath();
    path.Clear();
    for (const OperInfoResult &point : points) path.Add(point);
  }
  // The position is copied when the contact is made, so the other aircraft has to be placed before
  // this call. The clearance selects the reaction: 50 leaves the speed wish alone, 10 stops the
  // helicopter.
  PredictedCollision Contact(Object *other, float clearance) {
    PredictedCollision c;
    c.vehicle = other;
    c.position = other->Position();
    c.clearance = clearance;
    c.time = 1.0f;
    return c;
  }

  // Members are destroyed in reverse order, so the world and scene outlive the landscape, the
  // owning lists and the globals declared after them.
  WindWorld world;
  SceneDouble scene;
  std::unique_ptr<pilottest::PredictingLandscape> land;
  Ref<HelicopterType> hover, sweeper;
  Ref<EntityAITypePlain> soldier, spot;
  std::vector<Ref<PilotHeli>> helis;
  std::vector<Ref<Person>> persons;
  std::vector<Ref<PilotUnit>> units;
  std::vector<Ref<AIGroup>> groups;
  std::vector<Ref<AISubgroup>> subgroups;
  std::vector<Ref<PilotTarget>> targets;
  airtest::StepGlobals globals;
};

// ---- the transport overrides ----

TEST_F(HelicopterPilotTest, EngineCountsAsOnAndTurningByTheRotor) {
  // The engine counts as on by the wanted rotor speed alone, with the limit between 0.4 and 0.6.
  // Turning needs either the wanted or the actual speed above a level between 0.04 and 0.06. So a
  // wish of 0.4 is turning but not on, and an actual 0.06 with no wish still turns.
  const struct {
    float wanted, speed;
    bool on, turning;
  } cases[] = {{0.6f, 0, true, true},  {0.4f, 0, false, true}, {0.06f, 0, false, true},
               {0, 0.06f, false, true}, {0.04f, 0.04f, false, false}};
  for (const auto &c : cases) {
    PilotHeli *heli = New();
    heli->_rotorSpeedWanted = c.wanted;
    heli->_rotorSpeed = c.speed;
    EXPECT_EQ(heli->IsEngineOn(), c.on) << c.wanted << " " << c.speed;
    EXPECT_EQ(heli->IsEngineTurning(), c.turning) << c.wanted << " " << c.speed;
  }
}

TEST_F(HelicopterPilotTest, EngineStartsOnlyWithFuelAndStopsOnlyByTheUserAction) {
  // With an empty tank the request changes neither the wish nor the engine flag.
  PilotHeli *dry = New();
  dry->SetFuel(0);
  dry->SetEngineOff(true);
  dry->_rotorSpeedWanted = 0;
  dry->EngineOn();
  EXPECT_EQ(dry->_rotorSpeedWanted, 0.0f);
  EXPECT_TRUE(dry->IsEngineOff());

  PilotHeli *heli = New();
  heli->SetEngineOff(true);
  heli->_rotorSpeedWanted = 0;
  heli->EngineOn();
  EXPECT_EQ(heli->_rotorSpeedWanted, 1.0f);
  EXPECT_FALSE(heli->IsEngineOff());
  // The crew's requests leave the rotor running.
  heli->EngineOff();
  EXPECT_EQ(heli->_rotorSpeedWanted, 1.0f);
  EXPECT_FALSE(heli->IsEngineOff());
  // The user action stops it.
  Ref<Action> off = new ActionBasic(ATEngineOff, heli);
  // The action needs no unit here. It clears the wish and sets the engine flag in the same call.
  EXPECT_TRUE(heli->PerformAction(off, nullptr));
  EXPECT_EQ(heli->_rotorSpeedWanted, 0.0f);
  EXPECT_TRUE(heli->IsEngineOff());
}

// Complements the test above: the simulation step may stop the engine by itself, although the
// crew's request may not. The dry helicopter is stopped in mid-air, while the dead one is given
// land contact by hand despite its 50 m.
TEST_F(HelicopterPilotTest, FlightStepStillStopsTheRotorWhenDryOrDeadOnTheGround) {
  for (bool dead : {false, true}) {
    PilotHeli *heli = New(Vector3P(1000, 50, 1000));
    if (dead) {
      heli->SetDead(true);
      heli->SetContacts(true, false, false);
    } else {
      heli->SetFuel(0);
    }
    heli->Simulate(0.05f, SimulationImportance(0));
    EXPECT_EQ(heli->_rotorSpeedWanted, 0.0f) << dead;
    EXPECT_TRUE(heli->IsEngineOff()) << dead;
  }
}

// Each value is first set to its opposite: engine off, rotors still, on the ground and stopped. A
// field that the call forgot to set would therefore show.
TEST_F(HelicopterPilotTest, StartInFlightPutsItAtTheDefaultHeightWithTheGearUp) {
  PilotHeli *heli = New();
  heli->SetEngineOff(true);
  heli->_rotorSpeed = heli->_rotorSpeedWanted = 0;
  heli->_mainRotor = heli->_mainRotorWanted = 0;
  heli->SetContacts(true, true, false);
  heli->SetStopped(true);
  heli->_defPilotHeight = 80;
  // The returned height and the wanted height checked below are both the default of 80.
  EXPECT_EQ(heli->StartInFlightAhead(), 80.0f);
  EXPECT_FALSE(heli->IsEngineOff());
  EXPECT_EQ(heli->_rotorSpeed, 1.0f);
  EXPECT_EQ(heli->_rotorSpeedWanted, 1.0f);
  // Actual and wanted rotor setting get the same value, so the helicopter starts in flight without
  // a spin-up.
  EXPECT_EQ(heli->_mainRotor, 0.7f);
  EXPECT_EQ(heli->_mainRotorWanted, 0.7f);
  EXPECT_FALSE(heli->_pilotGear);
  EXPECT_EQ(heli->_gearsUp, 1.0f);
  EXPECT_FALSE(heli->GetLandContact());
  EXPECT_FALSE(heli->IsStopped());
  EXPECT_EQ(heli->_pilotHeight, 80.0f);
  heli->SetFlyingHeight(120);
  // Setting a flying height changes the default height, which the path-flying leader later takes
  // as its wish.
  EXPECT_EQ(heli->_defPilotHeight, 120.0f);
}

TEST_F(HelicopterPilotTest, SuspendedHoversAndRemoteDrivesNoDive) {
  PilotHeli *heli = New(Vector3P(1000, 70, 1000));
  // The ground is at 20 everywhere here, so at 70 the helicopter is 50 m above it, and that is the
  // height the suspended pilot holds.
  heli->rise = 20;
  heli->riseFrom = 0;
  heli->_pilotSpeed = Vector3P(1, 2, 3);
  heli->SuspendedPilot(nullptr, 0.05f);
  EXPECT_EQ(heli->_pilotHeight, 50.0f);
  EXPECT_EQ(heli->_pilotSpeed.SquareSize(), 0.0f);
  heli->RemotePilot(0.05f);
  EXPECT_EQ(heli->_diveOverride, 1.0f);
}

// The stop position replaces the motion-based prediction while a stop mode is set, even though the
// helicopter is moving away at 10 m/s.
TEST_F(HelicopterPilotTest, PredictsTheStopPositionWhileStopping) {
  PilotHeli *heli = New();
  heli->SetSpeed(Vector3P(0, 0, 10));
  heli->_stopPosition = Vector3P(1200, 0, 900);
  heli->_stopMode = SMGetOut;
  EXPECT_EQ(heli->PredictPosition().Distance(Vector3P(1200, 0, 900)), 0.0f);
  heli->_stopMode = SMNone;
  // The stop position is about 245 m from the helicopter, so a prediction based on a speed of 10
  // m/s stays well over 100 m from it.
  EXPECT_GT(heli->PredictPosition().Distance(Vector3P(1200, 0, 900)), 100.0f);
}

// Without land contact the height decides first, with the limit somewhere between the 4 m and 6 m
// tried here. The driver's state counts once that is passed.
TEST_F(HelicopterPilotTest, NotStoppedForTheCrewHighInTheAir) {
  PilotHeli *heli = New(Vector3P(1000, 6, 1000));
  Drive(heli);
  EXPECT_FALSE(heli->CanLeaveStopped());
  // On land contact the crewed vehicle's rule: an AI driver in STOPPED.
  heli->SetContacts(true, false, false);
  // The last unit is the one Drive has just made for this helicopter.
  units.back()->SetState(BrainStopped);
  EXPECT_TRUE(heli->CanLeaveStopped());
  // Low enough in the air the same rule holds.
  PilotHeli *low = New(Vector3P(1000, 4, 1000));
  Drive(low)->SetState(BrainStopped);
  EXPECT_TRUE(low->CanLeaveStopped());
}

TEST_F(HelicopterPilotTest, CrewBailsOutWithinOneToThreeSecondsWhenBadlyHitInCombat) {
  // Both conditions have to hold, and both boundaries count as met: damage 0.7 with combat mode 4
  // qualifies, while 0.69 or mode 3 does not.
  const struct {
    float damage;
    int combat;
    bool moved;
  } cases[] = {{0.7f, 4, true}, {0.69f, 4, false}, {0.7f, 3, false}};
  for (const auto &c : cases) {
    PilotHeli *heli = New();
    Drive(heli)->SetCombatModeMajor(c.combat);
    heli->SetDamageValue(c.damage);
    // Clearing the time first means that any time read below was set by this one call.
    heli->SetCrewBailOutTime(Time::Never());
    heli->DamageCrew(nullptr, 0.0f, RString());
    const int32_t at = heli->GetCrewBailOutTime().Ms();
    // The delay is checked as a range, since the bail-out time is not one fixed value. The other
    // cases accept no time at all, or one later than 1.4 s from now.
    if (c.moved) {
      EXPECT_GE(at, Now + 1000) << c.damage;
      EXPECT_LE(at, Now + 3000) << c.damage;
    } else {
      EXPECT_TRUE(at == Time::NeverMs || at > Now + 1400) << c.damage << " " << c.combat;
    }
  }
}

// Just the end of the text is compared, as the base class's text comes before it. The speed is
// shown in km/h, so the 10 m/s wish reads 36.0. A state value outside the enumeration, 7 here, is
// shown as FAR.
TEST_F(HelicopterPilotTest, DebugTextEndsWithTheWishesAndTheStateUnlessNear) {
  PilotHeli *heli = New();
  heli->_pilotSpeed = Vector3P(0, 0, 10);
  heli->_mainRotorWanted = 0.25f;
  const std::string wishes = " pSpd=36.0, MRW=0.25, ";
  const struct {
    AutopilotState state;
    const char *suffix;
  } cases[] = {{AutopilotNear, ""},         {AutopilotFar, "FAR"},         {AutopilotBrake, "BRAKE"},
               {AutopilotAlign, "ALIGN"},   {AutopilotReached, "REACHED"}, {AutopilotState(7), "FAR"}};
  for (const auto &c : cases) {
    heli->_state = c.state;
    const std::string text = heli->DebugText().Data();
    const std::string end = wishes + c.suffix;
    // The sizes are unsigned, so a text shorter than its expected end would wrap the subtraction
    // below into a huge offset.
    ASSERT_GE(text.size(), end.size()) << text;
    EXPECT_EQ(text.substr(text.size() - end.size()), end) << text;
  }
}

// The surface is at 10. Switching to absolute heights turns the wish of 40 above it into 50, and
// switching back takes the 10 off again. After the first switch the wanted height is 50 less the
// helicopter's own 70, that is -20.
TEST_F(HelicopterPilotTest, WantedHeightAndItsReferenceFollowTheSurface) {
  PilotHeli *heli = New(Vector3P(1000, 70, 1000));
  heli->rise = 10;
  heli->riseFrom = 0;
  heli->_pilotHeight = 40;
  heli->_defPilotHeight = 60;
  EXPECT_EQ(heli->GetWantedHeight(), 60.0f);
  heli->SetHeightAboveSurface(false);
  EXPECT_EQ(heli->_pilotHeight, 50.0f);
  EXPECT_FALSE(heli->_heightAboveSurface);
  EXPECT_EQ(heli->GetWantedHeight(), -20.0f);
  // Asking for the reference already in use must change nothing. A second conversion would raise
  // the wish from 50 to 60.
  heli->SetHeightAboveSurface(false);
  EXPECT_EQ(heli->_pilotHeight, 50.0f);
  heli->SetHeightAboveSurface(true);
  EXPECT_EQ(heli->_pilotHeight, 40.0f);
}

// ---- stopping ----

TEST_F(HelicopterPilotTest, HoversForTheCrewAboveTheStopPositionWithTheGearDown) {
  // The hover height depends on whom the crew waits for: 2 m for getting out, 1 m for getting in.
  const struct {
    StopMode mode;
    float height;
  } cases[] = {{SMGetOut, 2.0f}, {SMGetIn, 1.0f}};
  for (const auto &c : cases) {
    PilotHeli *heli = New(Vector3P(1000, 5, 1000));
    PilotUnit *unit = Drive(heli);
    unit->SetState(BrainStopped);
    // The driver's order and the stop mode are set to the same value in the stopping tests, and
    // the mode is expected to survive the step.
    heli->_driverBusy = c.mode;
    heli->_stopMode = c.mode;
    heli->_stopPosition = Vector3P(1000, 0, 1000);
    heli->_state = AutopilotAlign;
    heli->_pilotGear = false;
    heli->AIPilot(unit, 0.05f);
    EXPECT_EQ(heli->_stopMode, c.mode);
    // The helicopter is at rest straight above the stop position, so the horizontal offset is zero
    // and one step takes it from aligning to reached.
    EXPECT_EQ(heli->_state, AutopilotReached) << c.mode;
    ExpectClose(heli->_pilotHeight, c.height, "height");
    EXPECT_TRUE(heli->_pilotGear);
  }
}

// The manual driver picks its pilot by the world's suspended flag, so the same call is made once
// with it clear and once with it set. The order of the records is checked too.
TEST_F(HelicopterPilotTest, TheDriversStepFliesByTheAIKeyboardSuspendedOrRemotePilot) {
  Ref<DispatchHeli> heli = new DispatchHeli(hover.GetRef(), nullptr, true);
  // New makes plain PilotHeli objects, so this one is listed by hand. Otherwise TearDown would not
  // take its driver out.
  helis.push_back(heli);
  PilotUnit *unit = Drive(heli);
  using Ran = std::vector<std::pair<std::string, AIBrain *>>;
  heli->AIDriver(0.05f);
  heli->ManualDriver(0.05f);
  world.SetPlayerSuspended(true);
  heli->ManualDriver(0.05f);
  world.SetPlayerSuspended(false);
  heli->RemoteDriver(0.05f);
  EXPECT_EQ(heli->ran, (Ran{{"ai", unit}, {"keyboard", unit}, {"suspended", unit}, {"remote", nullptr}}));
}

TEST_F(HelicopterPilotTest, CrewIsHandledOnlyInLandContactOrWithinHalfAMetre) {
  // Distances are counted from the 2 m hover height for getting out, so the helicopters are at 2.4
  // and 2.6 m. At 2.6 m the crew is handled if there is land contact, and in that case one step
  // updates the unit's state twice.
  const struct {
    float above;
    bool contact;
    int calls;
  } cases[] = {{0.4f, false, 1}, {0.6f, false, 0}, {0.6f, true, 2}};
  for (const auto &c : cases) {
    PilotHeli *heli = New(Vector3P(1000, 2.0f + c.above, 1000));
    heli->SetContacts(c.contact, false, false);
    PilotUnit *unit = Drive(heli);
    unit->SetState(BrainStopping);
    heli->_driverBusy = SMGetOut;
    heli->_stopMode = SMGetOut;
    heli->_stopPosition = Vector3P(1000, 0, 1000);
    heli->_state = AutopilotReached;
    // The crew's waiting time is set afresh (now, for an empty get-in list).
    heli->SetGetInTime(Time(1));
    heli->AIPilot(unit, 0.05f);
    // The 1 ms set above is a marker: if it survives, the crew handling did not run in this step.
    EXPECT_EQ(heli->GetGetInTime().Ms(), c.calls ? Now : 1) << c.above << " " << c.contact;
    EXPECT_EQ(unit->GetMoveStateUpdates(), c.calls) << c.above << " " << c.contact;
  }
}

TEST_F(HelicopterPilotTest, LandingSwitchesTheEngineOffLowOverTheRoad) {
  // What counts is the lowest point of the model over the road, not the origin. The rows put it at
  // 0, 0.6 and 0.4 m, and the engine keeps running just at 0.6.
  const struct {
    float height, bottom;
    bool off;
  } cases[] = {{2.4f, -2.4f, true}, {2.6f, -2.0f, false}, {2.6f, -2.2f, true}};
  for (const auto &c : cases) {
    PilotHeli *heli = New(Vector3P(1000, c.height, 1000));
    heli->bottom = c.bottom;
    PilotUnit *unit = Drive(heli);
    unit->SetState(BrainStopped);
    heli->_driverBusy = SMLand;
    heli->_stopMode = SMLand;
    heli->_stopPosition = Vector3P(1000, 0, 1000);
    heli->_state = AutopilotReached;
    heli->AIPilot(unit, 0.05f);
    EXPECT_EQ(heli->_state, AutopilotReached);
    EXPECT_EQ(heli->IsEngineOff(), c.off) << c.height;
    EXPECT_EQ(heli->_rotorSpeedWanted == 0.0f, c.off) << c.height;
  }
}

TEST_F(HelicopterPilotTest, StopsFacingPartlyIntoAWindAboveHalfAMetrePerSecond) {
  // The heading is a blend of the own direction +z and the wind vector. At 1 m/s the wind weighs
  // 0.3, giving (0.3, 0.7) and about 23 degrees; at 3 m/s it weighs 0.5, giving (1.5, 0.5) and
  // about 72 degrees. Exactly 0.5 m/s is not enough to turn.
  const struct {
    Vector3P wind;
    float heading;
  } cases[] = {{Vector3P(1, 0, 0), std::atan2(0.3f, 0.7f)}, {Vector3P(0.5f, 0, 0), 0.0f},
               {Vector3P(3, 0, 0), std::atan2(1.5f, 0.5f)}};
  for (const auto &c : cases) {
    world.wind = c.wind;
    PilotHeli *heli = New(Vector3P(1000, 20, 1000));
    PilotUnit *unit = Drive(heli);
    unit->SetState(BrainStopped);
    heli->_driverBusy = SMGetOut;
    heli->_stopMode = SMGetOut;
    heli->_stopPosition = Vector3P(1000, 0, 1000);
    heli->_state = AutopilotAlign;
    heli->AIPilot(unit, 0.05f);
    ExpectClose(heli->_pilotHeading, c.heading, "heading");
  }
}

// The unit may be out of the vehicle after its state update, and the rest of the step must then
// not run. The height limit serves as a probe: 77 survives if the step ended early and becomes 0
// if the tail was reached.
TEST_F(HelicopterPilotTest, PilotWhoLeftDuringTheCrewHandlingEndsTheStep) {
  for (bool leaves : {true, false}) {
    PilotHeli *heli = New(Vector3P(1000, 1, 1000));
    heli->SetContacts(true, false, false);
    heli->_rotorSpeed = 0.5f;
    PilotUnit *unit = Drive(heli);
    unit->SetState(BrainStopped);
    unit->leaveOnUpdate = leaves;
    heli->_driverBusy = SMLand;
    heli->_stopMode = SMLand;
    heli->_stopPosition = Vector3P(1000, 0, 1000);
    // An expired high limit that the rest of the step would clear.
    heli->_pilotAvoidHighHeight = 77;
    heli->AIPilot(unit, 0.05f);
    EXPECT_EQ(unit->GetMoveStateUpdates(), 1);
    EXPECT_EQ(heli->_pilotAvoidHighHeight, leaves ? 77.0f : 0.0f) << leaves;
  }
}

// ---- the approach ----

TEST_F(HelicopterPilotTest, ApproachStatesMoveByDistanceAndSpeeds) {
  // The near wish is 1 m/s plus a tenth of the distance, with the added part capped at 50: 100 m
  // gives 11, 2000 m gives 51. Aligning ends when the offset predicted for 4 s ahead is under 2 m:
  // with 1.1 m/s2 over 16 s2 / 2, 10 m shrinks to 1.2. It also ends close to the target with a
  // relative speed under 5. A target is passed within 3 s when, for instance, 10 m lie ahead at 15
  // m/s.
  const struct {
    const char *name;
    AutopilotState from;
    Vector3P offset, r, v, a;
    AutopilotState to;
    float forward;  // the forward wish; NaN: not checked
  } cases[] = {
      {"far, resting target at 150 m", AutopilotFar, Vector3P(0, 0, 150), VZero, VZero, VZero, AutopilotNear, 16},
      {"far, passed within 3 s at 400 m", AutopilotFar, Vector3P(400, 0, 10), VZero, Vector3P(0, 0, 15), VZero,
       AutopilotBrake, NAN},
      {"far, not passed", AutopilotFar, Vector3P(0, 0, 400), VZero, Vector3P(0, 0, 15), VZero, AutopilotFar, NAN},
      {"brake at 600 m", AutopilotBrake, Vector3P(0, 0, 600), VZero, Vector3P(0, 0, 30), VZero, AutopilotFar, NAN},
      {"brake, slow", AutopilotBrake, Vector3P(0, 0, 300), VZero, Vector3P(0, 0, 20), VZero, AutopilotNear, NAN},
      {"near, 2000 m", AutopilotNear, Vector3P(0, -50, 2000), VZero, VZero, VZero, AutopilotNear, 51},
      {"near, 100 m", AutopilotNear, Vector3P(0, -50, 100), VZero, VZero, VZero, AutopilotNear, 11},
      {"near at 40 m, 5 m/s", AutopilotNear, Vector3P(0, -50, 40), VZero, Vector3P(0, 0, 5), VZero, AutopilotAlign,
       1.0f + 0.08f * 50},
      {"near, moving target ahead at 400 m", AutopilotNear, Vector3P(0, 0, 400), Vector3P(0, 0, 6), VZero, VZero,
       AutopilotFar, 86},
      {"align, 4-s offset within 2 m", AutopilotAlign, Vector3P(0, 0, 10), VZero, VZero, Vector3P(0, 0, 1.1f),
       AutopilotReached, 0},
      {"align, 4-s offset beyond 2 m", AutopilotAlign, Vector3P(0, 0, 10), VZero, VZero, VZero, AutopilotAlign, 0},
      {"align at 3 m, |v - r| 5", AutopilotAlign, Vector3P(0, 0, 3), VZero, Vector3P(0, 0, 5), VZero, AutopilotAlign,
       0},
      {"align at 3 m, |v - r| 4.9", AutopilotAlign, Vector3P(0, 0, 3), VZero, Vector3P(0, 0, 4.9f), VZero,
       AutopilotReached, 0},
      {"reached stays reached", AutopilotReached, Vector3P(0, 0, 20), VZero, Vector3P(0, 0, 6), VZero,
       AutopilotReached, 0},
      {"reached at 95 m", AutopilotReached, Vector3P(0, 0, 95), VZero, VZero, VZero, AutopilotNear, 0},
      {"align, fast target", AutopilotAlign, Vector3P(0, 0, 10), Vector3P(0, 0, 8), Vector3P(0, 0, 8), VZero,
       AutopilotNear, 8},
      {"far, wish capped at vmax", AutopilotFar, Vector3P(0, 0, 5000), Vector3P(0, 0, 20), VZero, VZero,
       AutopilotFar, Vmax},
      {"far, wish at least -10", AutopilotFar, Vector3P(0, 0, -5000), Vector3P(0, 0, -6), VZero, VZero, AutopilotFar,
       -10},
  };
  for (const auto &c : cases) {
    PilotHeli *heli = New(Vector3P(1000, 100, 1000));
    heli->SetSpeed(c.v);
    heli->SetAcceleration(c.a);
    heli->_state = c.from;
    const Vector3P target = heli->Position() + c.offset;
    // The arguments are the target point, the target's velocity and the direction to face on
    // arrival. State and wishes are both updated in this call: the first row goes from far to near
    // and already gets the near wish of 1 + 15 = 16.
    heli->Approach(target, c.r, Vector3P(0, 0, 1));
    EXPECT_EQ(heli->_state, c.to) << c.name;
    // A NaN cannot be found by comparing, as it is unequal even to itself, hence the isnan.
    if (!std::isnan(c.forward)) ExpectClose(heli->_pilotSpeed.Z(), c.forward, c.name);
  }
}

TEST_F(HelicopterPilotTest, ApproachSetsHeadingHeightAndAttitudeWishes) {
  // Far: aimed 20 s of the target's speed ahead of it.
  PilotHeli *far = New();
  far->Approach(far->Position() + Vector3P(0, 0, 1000), Vector3P(6, 0, 0), Vector3P(1, 0, 0));
  // At 6 m/s sideways the target will be 120 m to the right in 20 s, so the nose goes about 0.12
  // rad off the direct line.
  ExpectClose(far->_pilotHeading, std::atan2(120.0f, 1000.0f), "far heading");
  EXPECT_EQ(far->_pilotHeight, 30.0f);
  // Brake: against the velocity, nose up.
  PilotHeli *brake = New();
  brake->SetSpeed(Vector3P(30, 0, 0));
  brake->_state = AutopilotBrake;
  brake->_pilotSpeed = Vector3P(0, 0, 12);
  brake->Approach(brake->Position() + Vector3P(0, 0, 300), VZero, Vector3P(0, 0, 1));
  // Moving along +x, the helicopter turns to face -x. The forward wish is left as it was, so
  // braking comes from the heading and the nose-up attitude.
  ExpectClose(brake->_pilotHeading, -Pi / 2, "brake heading");
  EXPECT_EQ(brake->_diveOverride, -0.1f);
  ExpectClose(brake->_pilotSpeed.Z(), 12, "brake keeps the forward wish");
  // Align: the target's heading, the height over it, dive and bank wishes
  // limited by the offset.
  PilotHeli *align = New();
  align->_state = AutopilotAlign;
  align->Approach(align->Position() + Vector3P(20, -95, 20), VZero, Vector3P(-1, 0, 0));
  // The heading comes from the direction argument (-1, 0, 0), not from the line to the target,
  // which is ahead and to the right.
  ExpectClose(align->_pilotHeading, -Pi / 2, "align heading");
  // The height over the target falls linearly from 30 m at 50 m distance to 2 m at 5 m. The
  // horizontal distance is about 28.3 m here, which gives about 16.5 m.
  const float cl = 2.0f + 28.0f * (std::sqrt(800.0f) - 5.0f) / 45.0f;
  ExpectClose(align->_pilotHeight, cl, "align height");
  // E = (20, 0, 20): dv = -1 and bv = -1 clamped to the limit l.
  const float l = std::min(0.2f * (0.25f * std::sqrt(800.0f) - 0.2f), 0.5f);
  // For this offset the first term is about 1.37, so the cap of 0.5 is what applies to both
  // wishes.
  ExpectClose(align->_diveOverride, -l, "dive");
  ExpectClose(align->_bankOverride, -l, "bank");
  EXPECT_EQ(align->_pilotSpeed.SquareSize(), 0.0f);
}

TEST_F(HelicopterPilotTest, ApproachToAPointThatIsNotFiniteChangesNothing) {
  const float nan = std::nanf("");
  // Each row spoils one argument, and the second overflows a float to infinity. One such value
  // would spread into every wish computed from it, so the call has to leave before writing
  // anything, in each of the three states tried.
  const struct {
    Vector3P target, r, d;
  } cases[] = {{Vector3P(nan, 0, 0), VZero, Vector3P(0, 0, 1)},
               {Vector3P(0, 0, 1e30f * 1e30f), VZero, Vector3P(0, 0, 1)},
               {Vector3P(1000, 0, 1300), Vector3P(0, nan, 0), Vector3P(0, 0, 1)},
               {Vector3P(1000, 0, 1300), VZero, Vector3P(nan, 0, 1)}};
  for (const auto &c : cases) {
    for (AutopilotState state : {AutopilotFar, AutopilotNear, AutopilotAlign}) {
      PilotHeli *heli = New();
      heli->_state = state;
      heli->_pilotSpeed = Vector3P(1, 2, 3);
      heli->_pilotHeading = 0.5f;
      heli->_pilotHeight = 44;
      // The value 10 lies far outside the attitude wishes the approach produces, so any write
      // would show.
      heli->_diveOverride = heli->_bankOverride = 10;
      heli->Approach(c.target, c.r, c.d);
      EXPECT_EQ(heli->_state, state);
      EXPECT_EQ(heli->_pilotSpeed.Distance(Vector3P(1, 2, 3)), 0.0f);
      EXPECT_EQ(heli->_pilotHeading, 0.5f);
      EXPECT_EQ(heli->_pilotHeight, 44.0f);
      EXPECT_EQ(heli->_diveOverride, 10.0f);
      EXPECT_EQ(heli->_bankOverride, 10.0f);
    }
  }
}

// ---- terrain look-ahead ----

TEST_F(HelicopterPilotTest, GroundRisingIntoTheClearanceAheadLimitsTheForwardWish) {
  // The required clearance is 30 m and the helicopter is at 40, so ground at 10 just fits and
  // leaves the wish alone. Ground at 15 is 5 m too high and allows 50 m/s, and ground at 20 is 10
  // m too high and allows none. The limit applies to the size of the wish, so -80 becomes -50.
  const struct {
    float rise, wish, limited;
  } cases[] = {{20, 80, 0}, {15, 80, 50}, {15, -80, -50}, {10, 80, 80}};
  for (const auto &c : cases) {
    PilotHeli *heli = New(Vector3P(1000, 40, 1000));
    heli->SetSpeed(Vector3P(0, 0, 10));
    heli->rise = c.rise;
    // The step starts 20 m in front of the nose, so the ground directly below stays at 0 and just
    // the look-ahead can meet it.
    heli->riseFrom = 1020;
    heli->_pilotSpeed = Vector3P(0, 0, c.wish);
    heli->LimitSpeedByTerrain(30);
    ExpectClose(heli->_pilotSpeed.Z(), c.limited, std::to_string(c.rise));
  }
}

// ---- collision avoidance ----

TEST_F(HelicopterPilotTest, HeadOnAircraftSetTheHeightLimitsForTenSeconds) {
  // The limit keeps 15 m from the other aircraft. One at 50 m makes this helicopter stay above 65,
  // one at 150 m makes it stay below 135, and one at the same height sets neither limit.
  const struct {
    float otherY;
    bool high, low;
    float limit;
  } cases[] = {{50, true, false, 65}, {150, false, true, 135}, {100, false, false, 0}};
  for (const auto &c : cases) {
    PilotHeli *heli = New(Vector3P(1000, 100, 1000));
    Drive(heli);
    PilotHeli *other = New(Vector3P(1000, c.otherY, 1100));
    // Facing -z against this helicopter's +z, which makes the meeting head-on.
    other->SetOrient(Vector3P(0, 0, -1), Vector3P(0, 1, 0));
    land->predicted = {Contact(other, 50)};
    heli->AvoidCollisions();
    EXPECT_EQ(heli->_pilotAvoidHigh == Time(Now + 10000), c.high) << c.otherY;
    EXPECT_EQ(heli->_pilotAvoidLow == Time(Now + 10000), c.low) << c.otherY;
    // A limit that is not in use holds a value that cannot bind: 0 for the lowest height and
    // 100000 for the highest.
    ExpectClose(heli->_pilotAvoidHighHeight, c.high ? c.limit : 0.0f, "high");
    ExpectClose(heli->_pilotAvoidLowHeight, c.low ? c.limit : 100000.0f, "low");
  }
  // Not head-on (the other flies away): nothing.
  PilotHeli *heli = New(Vector3P(1000, 100, 1000));
  Drive(heli);
  PilotHeli *away = New(Vector3P(1000, 50, 1100));
  // This one keeps the default heading +z, the same as the helicopter's own, and so does not count
  // as head-on although it is lower.
  land->predicted = {Contact(away, 50)};
  heli->AvoidCollisions();
  EXPECT_EQ(heli->_pilotAvoidHighHeight, 0.0f);
}

TEST_F(HelicopterPilotTest, LowerHeadOnAircraftKeepsThePilotAboveItThenTheLimitResets) {
  PilotHeli *heli = New(Vector3P(1000, 100, 1000));
  // A default height of 20 is below the 65 m limit, so the limit is what decides the height until
  // it runs out.
  heli->_defPilotHeight = 20;
  PilotUnit *unit = Drive(heli);
  Group({unit});
  // The path starts 100 m behind the helicopter and passes straight under it, so the leader is on
  // its path and flies at the default height.
  SetPath(unit, {Point(Vector3P(1000, 0, 900), 0), Point(Vector3P(1000, 0, 3000), 210)});
  PilotHeli *other = New(Vector3P(1000, 50, 1100));
  other->SetOrient(Vector3P(0, 0, -1), Vector3P(0, 1, 0));
  land->predicted = {Contact(other, 50)};
  heli->AIPilot(unit, 0.05f);
  EXPECT_GE(heli->_pilotHeight, 65.0f - 1e-4f);
  // Without this the next step would meet the same prediction and renew the limit.
  land->predicted.clear();
  Glob().time = Now + 9999;
  heli->AIPilot(unit, 0.05f);
  EXPECT_GE(heli->_pilotHeight, 65.0f - 1e-4f);
  // The limit still holds at 9999 ms and is gone at exactly 10000 ms. The wish then falls back to
  // the default.
  Glob().time = Now + 10000;
  heli->AIPilot(unit, 0.05f);
  EXPECT_EQ(heli->_pilotAvoidHighHeight, 0.0f);
  EXPECT_EQ(heli->_pilotHeight, 20.0f);
}

TEST_F(HelicopterPilotTest, HigherHeadOnAircraftCapsTheHeightButNotBelowThirty) {
  // The other aircraft less 15 m gives the cap: 150 gives 135. For 240 the cap of 225 is over the
  // default of 200 and does not bind. For 40 it would be 25, which is raised to the floor of 30.
  const struct {
    float ownY, otherY, height;
  } cases[] = {{100, 150, 135}, {100, 240, 200}, {20, 40, 30}};
  for (const auto &c : cases) {
    PilotHeli *heli = New(Vector3P(1000, c.ownY, 1000));
    heli->_defPilotHeight = 200;
    PilotUnit *unit = Drive(heli);
    Group({unit});
    SetPath(unit, {Point(Vector3P(1000, 0, 900), 0), Point(Vector3P(1000, 0, 3000), 210)});
    PilotHeli *other = New(Vector3P(1000, c.otherY, 1100));
    other->SetOrient(Vector3P(0, 0, -1), Vector3P(0, 1, 0));
    land->predicted = {Contact(other, 50)};
    heli->AIPilot(unit, 0.05f);
    ExpectClose(heli->_pilotHeight, c.height, std::to_string(c.otherY));
  }
}

TEST_F(HelicopterPilotTest, NearPredictionStopsTheHelicopterAndGroundOrPlanningModeThreeSkipsAll) {
  PilotHeli *heli = New();
  Drive(heli);
  PilotHeli *other = New(Vector3P(1000, 100, 1100));
  // A clearance of 10 is small enough to cancel the whole speed wish, whichever way the other
  // aircraft is facing.
  land->predicted = {Contact(other, 10)};
  heli->_pilotSpeed = Vector3P(0, 0, 40);
  heli->AvoidCollisions();
  EXPECT_EQ(heli->_pilotSpeed.SquareSize(), 0.0f);
  // The landscape double keeps the arguments of the last query, so these three checks fix what the
  // pilot asks for when at rest.
  ExpectClose(land->lastHorizon, 4, "horizon");
  ExpectClose(land->lastSafety, 60, "safety");
  ExpectClose(land->lastReach, 80, "reach");

  // The close contact from above is still set, so a helicopter that did ask would be stopped. Land
  // contact, planning mode 3 and a rotor at 0.1 each have to prevent the question itself.
  for (int variant = 0; variant < 3; ++variant) {
    PilotHeli *quiet = New();
    PilotUnit *unit = Drive(quiet);
    if (variant == 0) quiet->SetContacts(true, false, false);
    if (variant == 1) unit->SetPlanningMode(3);
    if (variant == 2) quiet->_rotorSpeed = 0.1f;
    // Cleared for each variant, because the first helicopter has already set it.
    land->asked = false;
    quiet->_pilotSpeed = Vector3P(0, 0, 40);
    quiet->AvoidCollisions();
    EXPECT_FALSE(land->asked) << variant;
    EXPECT_EQ(quiet->_pilotSpeed.Z(), 40.0f) << variant;
  }
}

// ---- the attack run ----

class HelicopterSweepTest : public HelicopterPilotTest {
protected:
  // A sweeping helicopter in combat with the target assigned at the offset.
  void Start(const Vector3P &offset, EntityAITypePlain *of = nullptr) {
    // May be called repeatedly in a test: each call points heli, unit and target at new objects,
    // and the older ones stay in the fixture's lists. The run needs combat mode 3, as the test of
    // its ending shows that mode 2 breaks it off.
    heli = New(Vector3P(1000, 100, 1000), sweeper);
    unit = Drive(heli);
    unit->SetCombatModeMajor(3);
    unit->SetSemaphore(AIBrain::SemaphoreYellow);
    target = NewTarget(heli->Position() + offset, of);
    unit->AssignTarget(target);
  }
  // The first step takes the target, which lies near the nose: the run
  // turns to the attack at once.
  void Engage() {
    // One step just enters the attack phase, and the next one flies it, so tests call AIPilot
    // again before they check the wishes. The helper returns void because ASSERT_EQ can be used in
    // void functions only.
    heli->AIPilot(unit, 0.05f);
    ASSERT_EQ(heli->_sweepPhase, 2);
  }
  // Not owned here. They are null until Start is called.
  PilotHeli *heli = nullptr;
  PilotUnit *unit = nullptr;
  PilotTarget *target = nullptr;
};

TEST_F(HelicopterSweepTest, StartsInTheRunOutHoldingTheHeading) {
  // The target is 300 m straight to the right: too far off the nose and too near to turn to at
  // once.
  Start(Vector3P(300, -60, 0));
  heli->AIPilot(unit, 0.05f);
  EXPECT_EQ(heli->GetSweepTarget(), target);
  EXPECT_EQ(heli->_sweepPhase, 0);
  EXPECT_EQ(heli->_sweepPhaseUntil, Time(Now + 10000));
  EXPECT_EQ(heli->_pilotHeading, 0.0f);
  ExpectClose(heli->_pilotSpeed.Z(), Vmax / 2, "speed");
  // The height over the aim point: 40 + 30.
  ExpectClose(heli->_pilotHeight, 70, "height");
}

TEST_F(HelicopterSweepTest, RunOutTurnsToTheAttackBeyondTheRangeOrNearTheNose) {
  // 500 m to the side is beyond the range, (50, 300) is about 9 degrees off the nose, and 300 m to
  // the side is neither. The attack phase gets 25 s instead of the 10 s of the run-out.
  const struct {
    Vector3P offset;
    int phase;
  } cases[] = {{Vector3P(500, -60, 0), 2}, {Vector3P(50, -60, 300), 2}, {Vector3P(300, -60, 0), 0}};
  for (const auto &c : cases) {
    Start(c.offset);
    heli->AIPilot(unit, 0.05f);
    EXPECT_EQ(heli->_sweepPhase, c.phase) << c.offset.X();
    if (c.phase == 2) {
      EXPECT_EQ(heli->_sweepPhaseUntil, Time(Now + 25000));
    }
  }
}

TEST_F(HelicopterSweepTest, AttackDivesAlongTheLineOfSightAndPassesBelowAHundredMetres) {
  Start(Vector3P(0, -60, 300));
  heli->SetSpeed(Vector3P(0, 0, 10));
  heli->AIPilot(unit, 0.05f);
  ASSERT_EQ(heli->_sweepPhase, 2);
  heli->AIPilot(unit, 0.05f);
  // The target is 60 m below over 300 m ahead, and the expected drop of 63 m gives a dive of 0.21.
  ExpectClose(heli->_diveOverride, -63.0f / 300.0f, "dive");
  // Speed wish: max(0.96 x 10, 25).
  ExpectClose(heli->_pilotSpeed.Z(), 25, "attack speed");
  // A steep line of sight dives no more than 0.7.
  Start(Vector3P(0, -95, 110));
  heli->SetSpeed(Vector3P(0, 0, 10));
  Engage();
  heli->AIPilot(unit, 0.05f);
  // The slope here is at least 95 / 110, about 0.86, so the cap applies.
  ExpectClose(heli->_diveOverride, -0.7f, "steep");
  // Within 100 m the pass begins along the offset.
  Start(Vector3P(30, -60, 80));
  Engage();
  heli->AIPilot(unit, 0.05f);
  // The offset (30, -60, 80) is about 85 m long horizontally but 104 m in a straight line, so the
  // 100 m are measured horizontally.
  EXPECT_EQ(heli->_sweepPhase, 3);
  EXPECT_EQ(heli->_sweepPhaseUntil, Time(Now + 5000));
  // The stored direction is the full offset, neither flattened nor scaled to unit length.
  EXPECT_EQ(heli->_sweepDirection.Distance(Vector3P(30, -60, 80)), 0.0f);
}

TEST_F(HelicopterSweepTest, HeightOverTheAimPointStaysWithinItsBand) {
  // The wish is the aim point's height plus 30, held between 30 and 200. A target 90 m above the
  // helicopter gives 220, cut to 200, and one 150 m below gives -20, raised to 30. A laser target
  // gets 20 instead: 40 + 20 = 60.
  const struct {
    Vector3P offset;
    bool laser;
    float height;
  } cases[] = {{Vector3P(300, -60, 0), false, 70},  {Vector3P(450, 90, 0), false, 200},
               {Vector3P(200, -150, 0), false, 30}, {Vector3P(500, -60, 0), true, 60}};
  for (const auto &c : cases) {
    Start(c.offset, c.laser ? spot.GetRef() : nullptr);
    heli->AIPilot(unit, 0.05f);
    ExpectClose(heli->_pilotHeight, c.height, std::to_string(c.offset.X()));
  }
}

TEST_F(HelicopterSweepTest, LaserTargetRunsInSlowlyFromSixHundredMetres) {
  // The same offset that turns a run on a soldier to the attack keeps the laser run in its first
  // phase, here with no speed wish.
  Start(Vector3P(500, -60, 0), spot);
  heli->AIPilot(unit, 0.05f);
  EXPECT_EQ(heli->_sweepPhase, 0);
  EXPECT_EQ(heli->_pilotSpeed.Z(), 0.0f);
  Start(Vector3P(0, -60, 650), spot);
  heli->SetSpeed(Vector3P(0, 0, 20));
  heli->AIPilot(unit, 0.05f);
  EXPECT_EQ(heli->_sweepPhase, 2);
  heli->AIPilot(unit, 0.05f);
  // 0.96 x the forward speed in the attack; no dive below 0.3 vmax.
  ExpectClose(heli->_pilotSpeed.Z(), 19.2f, "laser attack speed");
  // The value 10 stands for no dive wish. At 20 m/s the helicopter is under the 30 m/s needed.
  EXPECT_EQ(heli->_diveOverride, 10.0f);
}

TEST_F(HelicopterSweepTest, RunEndsWhenTheTargetStopsQualifyingOrThePhaseRunsOut) {
  const struct {
    const char *name;
    int combat, threat;
    bool destroyed;
    int32_t later;
    bool kept;
  } cases[] = {{"qualifies", 3, TargetEnemy, false, 0, true},
               {"careless", 2, TargetEnemy, false, 0, false},
               {"no threat", 3, TargetAlive, false, 0, false},
               {"destroyed", 3, TargetEnemy, true, 0, false},
               {"phase ran out", 3, TargetEnemy, false, 10001, false}};
  for (const auto &c : cases) {
    // The last row moves the clock on, and the loop for a kept target after this would otherwise
    // start from a shifted time.
    Glob().time = Now;
    Start(Vector3P(300, -60, 0));
    heli->AIPilot(unit, 0.05f);
    ASSERT_EQ(heli->GetSweepTarget(), target);
    // Without an assigned target the run goes on just as long as the target it already holds still
    // qualifies.
    unit->AssignTarget(nullptr);
    unit->SetCombatModeMajor(c.combat);
    target->threat = c.threat;
    // Start creates the target after the driver, so the last person in the list is the target's
    // body.
    if (c.destroyed) persons.back()->SetDamageValue(1.0f);
    // The run-out ends at Now + 10000, so 10001 is just past it.
    Glob().time = Now + c.later;
    heli->AIPilot(unit, 0.05f);
    EXPECT_EQ(heli->GetSweepTarget() != nullptr, c.kept) << c.name;
  }
  // The target the unit may fire at keeps the run without a threat.
  Glob().time = Now;
  Start(Vector3P(300, -60, 0));
  heli->AIPilot(unit, 0.05f);
  target->threat = TargetAlive;
  // Permission to fire replaces the threat as the reason to keep the target.
  unit->SetTargetEnableFire(target);
  heli->AIPilot(unit, 0.05f);
  EXPECT_EQ(heli->GetSweepTarget(), target);
}

TEST_F(HelicopterSweepTest, UncertainTargetIsSearchedOnACircleWhateverTheSignOfSeedAndTime) {
  // Seed -13 (group -1, unit 3) is phase 3 of 16, time -1000 is 30000 of
  // 31000: both remainders are taken in the positive range.
  const struct {
    int group;
    int32_t time;
    float phase;
  } cases[] = {{-1, 31000, 3.0f / 15.0f}, {-1, -1000, 3.0f / 15.0f + 30000.0f / 31000.0f}, {0, 62000, 3.0f / 15.0f}};
  for (const auto &c : cases) {
    // Set before Start and Engage, so the phase deadlines count from the clock of this row and not
    // from Now.
    Glob().time = c.time;
    Start(Vector3P(0, -60, 300));
    // The position error is the radius of the search circle around the target.
    target->error = 50;
    AIGroup *group = Group({unit});
    group->SetID(c.group);
    unit->SetUnitNumber(3);
    Engage();
    heli->AIPilot(unit, 0.05f);
    // The seed 3 gives 3 / 15 of a turn, about 1.26 rad. In C++ the remainder of a negative number
    // is negative, -13 % 16 being -13, so the code has to shift it to 3. In the second row the two
    // parts add up to more than a turn, which the sine and cosine take care of.
    const float phi = c.phase * 2.0f * Pi;
    const float expected = std::atan2(50.0f * std::sin(phi), 300.0f + 50.0f * std::cos(phi));
    ExpectClose(heli->_pilotHeading, expected, std::to_string(c.time));
  }
}

TEST_F(HelicopterSweepTest, AimsAtTheGunnersLeadPointWhenItHasOne) {
  Start(Vector3P(0, -60, 300));
  heli->aimed = true;
  // The target itself is dead ahead, so a heading other than 0 can come just from the gunner's
  // point, 30 m to the right.
  heli->aim = heli->Position() + Vector3P(30, -60, 300);
  Engage();
  heli->AIPilot(unit, 0.05f);
  ExpectClose(heli->_pilotHeading, std::atan2(30.0f, 300.0f), "lead");
  // Without one: the target's position led by its speed over distance/100.
  Start(Vector3P(0, -60, 300));
  target->moving = Vector3P(10, 0, 0);
  Engage();
  heli->AIPilot(unit, 0.05f);
  // The distance of about 306 m gives 3.06 s of lead, or 30.6 m at 10 m/s.
  const float lead = 10.0f * std::sqrt(300.0f * 300.0f + 60.0f * 60.0f) / 100.0f;
  ExpectClose(heli->_pilotHeading, std::atan2(lead, 300.0f), "led position");
}

// ---- the formation leader ----

TEST_F(HelicopterPilotTest, LeaderWithAPathStartsTheEngineAndFliesAtTheDefaultHeight) {
  PilotHeli *heli = New();
  heli->SetEngineOff(true);
  heli->_rotorSpeedWanted = 0;
  // Below the default here and above it in the second half: with a full path the wish is raised to
  // 70, and with a single point a wish of 90 is lowered to it.
  heli->_pilotHeight = 20;
  heli->_defPilotHeight = 70;
  heli->SetLimitSpeed(20);
  PilotUnit *unit = Drive(heli);
  Group({unit});
  SetPath(unit, {Point(Vector3P(1000, 0, 900), 0), Point(Vector3P(1000, 0, 3000), 210)});
  heli->AIPilot(unit, 0.05f);
  EXPECT_EQ(heli->_rotorSpeedWanted, 1.0f);
  EXPECT_EQ(heli->_pilotHeight, 70.0f);
  ExpectClose(heli->_pilotSpeed.Z(), 20, "speed");
  // One point: no speed, the height no higher than the default.
  PilotHeli *still = New();
  still->_pilotHeight = 90;
  still->_defPilotHeight = 70;
  still->SetLimitSpeed(20);
  PilotUnit *waiting = Drive(still);
  Group({waiting});
  SetPath(waiting, {Point(Vector3P(1000, 0, 900), 0)});
  still->AIPilot(waiting, 0.05f);
  EXPECT_EQ(still->_pilotSpeed.Z(), 0.0f);
  EXPECT_EQ(still->_pilotHeight, 70.0f);
}

TEST_F(HelicopterPilotTest, LeaderOffItsPathPlansAgain) {
  for (bool off : {true, false}) {
    PilotHeli *heli = New();
    heli->SetLimitSpeed(20);
    PilotUnit *unit = Drive(heli);
    Group({unit});
    unit->SetState(BrainBusy);
    // The extra metre puts the path just beyond three times the helicopter's precision. The other
    // case lies exactly on it.
    const float x = off ? 1000.0f + 3.0f * heli->GetPrecision() + 1.0f : 1000.0f;
    SetPath(unit, {Point(Vector3P(x, 0, 900), 0), Point(Vector3P(x, 0, 3000), 210)});
    heli->AIPilot(unit, 0.05f);
    EXPECT_EQ(unit->GetState(), off ? int(BrainReplan) : int(BrainBusy)) << off;
  }
}

TEST_F(HelicopterPilotTest, LeaderSpeedWishLimits) {
  // The waypoint distance gives the wish at a tenth per second: 300 m gives 30, and 20 m would
  // give 2 but is raised to 5. The limit speed caps it. With the path leading backwards the wish
  // is the present 3 m/s. Combat with an enemy at 500 m exceeds the limit of 20. An enemy distance
  // of 1e10 means none is near.
  const struct {
    const char *name;
    float limit, waypointAhead, forward, enemy;
    int combat;
    bool behind, waypoint;
    float speed;
  } cases[] = {
      {"a tenth of 300 m", 80, 300, 0, 1e10f, 0, false, true, 30},
      {"at least 5", 80, 20, 0, 1e10f, 0, false, true, 5},
      {"the limit", 20, 3000, 0, 1e10f, 0, false, true, 20},
      {"a sharp turn", 80, 3000, 3, 1e10f, 0, true, true, 3},
      {"combat at 500 m", 20, 3000, 0, 500, 3, false, true, 37.5f},
      {"no waypoints", 20, 0, 0, 1e10f, 0, false, false, 20},
  };
  for (const auto &c : cases) {
    PilotHeli *heli = New();
    heli->SetLimitSpeed(c.limit);
    heli->SetSpeed(Vector3P(0, 0, c.forward));
    heli->SetNearestEnemy(c.enemy);
    PilotUnit *unit = Drive(heli);
    unit->SetCombatModeMajor(c.combat);
    AIGroup *group = Group({unit});
    if (c.waypoint) {
      AIWaypoint waypoint;
      // The waypoint lies on the ground 100 m lower, yet 300 m ahead gives exactly 30, so the
      // distance is taken horizontally.
      waypoint.position = heli->Position() + Vector3P(0, -100, c.waypointAhead);
      group->Waypoints().Add(waypoint);
    }
    // With -1 the path starts 100 m in front of the helicopter and runs back past it, which forces
    // the sharp turn.
    const float z = c.behind ? -1 : 1;
    SetPath(unit, {Point(Vector3P(1000, 0, 1000 - 100 * z), 0), Point(Vector3P(1000, 0, 1000 + 2000 * z), 210)});
    heli->AIPilot(unit, 0.05f);
    ExpectClose(heli->_pilotSpeed.Z(), c.speed, c.name);
  }
}

TEST_F(HelicopterPilotTest, LeaderHeadsForTheFirstStopWaypointAhead) {
  // Waypoints: MOVE far, GETOUT at 60 m, MOVE far: the get-out limits the
  // speed to 6 m/s.
  const struct {
    int32_t middle;
    float speed;
  } cases[] = {{AIWaypoint::TypeGetOut, 6}, {AIWaypoint::TypeTransportUnload, 6}, {AIWaypoint::TypeMove, 80}};
  // With a plain move in the middle, the near waypoint at 60 m does not slow the leader. The last
  // one at 3000 m would allow 300 m/s, and the limit of 80 applies.
  for (const auto &c : cases) {
    PilotHeli *heli = New();
    heli->SetLimitSpeed(80);
    PilotUnit *unit = Drive(heli);
    AIGroup *group = Group({unit});
    const float ahead[] = {3000, 60, 3000};
    const int32_t types[] = {AIWaypoint::TypeMove, c.middle, AIWaypoint::TypeMove};
    for (int i = 0; i < 3; ++i) {
      AIWaypoint waypoint;
      waypoint.position = heli->Position() + Vector3P(0, -100, ahead[i]);
      waypoint.type = types[i];
      group->Waypoints().Add(waypoint);
    }
    // The last waypoint when no stop lies before it: 3000 m, 300 m/s.
    SetPath(unit, {Point(Vector3P(1000, 0, 900), 0), Point(Vector3P(1000, 0, 3000), 210)});
    heli->AIPilot(unit, 0.05f);
    ExpectClose(heli->_pilotSpeed.Z(), c.speed, std::to_string(c.middle));
  }
}

// ---- the formation member ----

TEST_F(HelicopterPilotTest, MemberStartsItsEngineAndTakesItsPlaceBesideTheLeader) {
  PilotHeli *lead = New(Vector3P(1000, 0, 1300));
  lead->SetOrient(Vector3P(1, 0, 0), Vector3P(0, 1, 0));
  // The leader is on the ground, but 300 m away, which is far enough for the member to start
  // regardless.
  lead->SetContacts(true, false, false);
  PilotUnit *leader = Drive(lead);
  PilotHeli *heli = New(Vector3P(1000, 100, 1000));
  heli->SetEngineOff(true);
  heli->_rotorSpeedWanted = 0;
  PilotUnit *member = Drive(heli);
  Group({leader, member});
  heli->AIPilot(member, 0.05f);
  EXPECT_EQ(heli->_rotorSpeedWanted, 1.0f);
  EXPECT_FALSE(heli->IsEngineOff());
  // One and a half times the top speed, so a member may be told to fly faster than the leader to
  // catch up.
  ExpectClose(heli->GetLimitSpeed(), 150, "limit");
  // The place: the leader's position + its place in the file, 300 m
  // (the type's "formationZ") behind it, turned to +x, that is (700, 0,
  // 1300); aimed at from far.
  EXPECT_EQ(heli->_state, AutopilotFar);
  ExpectClose(heli->_pilotHeading, -Pi / 4, "heading");
  EXPECT_EQ(heli->_pilotHeight, 50.0f);
  EXPECT_EQ(member->GetPlannedPosition().Distance(member->GetWantedPosition()), 0.0f);
}

TEST_F(HelicopterPilotTest, MemberNearAnAirborneLeaderStartsAndOneFarOnTheGroundToo) {
  // A member near a leader that is still on the ground waits. An airborne leader, or a distance
  // beyond a limit between 150 and 250 m, makes it start.
  const struct {
    float distance;
    bool airborne, starts;
  } cases[] = {{150, true, true}, {150, false, false}, {250, false, true}};
  for (const auto &c : cases) {
    PilotHeli *lead = New(Vector3P(1000, 0, 1000 + c.distance));
    lead->SetContacts(!c.airborne, false, false);
    PilotUnit *leader = Drive(lead);
    PilotHeli *heli = New(Vector3P(1000, 0, 1000));
    heli->SetEngineOff(true);
    heli->_rotorSpeedWanted = 0;
    PilotUnit *member = Drive(heli);
    Group({leader, member});
    heli->AIPilot(member, 0.05f);
    EXPECT_EQ(heli->_rotorSpeedWanted == 1.0f, c.starts) << c.distance << " " << c.airborne;
  }
}

TEST_F(HelicopterPilotTest, MemberWithoutALeaderHoldsItsPlace) {
  // Group is not called, so the unit has no leader to follow. The step must still give defined
  // wishes: no speed and the present heading.
  PilotHeli *heli = New();
  PilotUnit *unit = Drive(heli);
  heli->AIPilot(unit, 0.05f);
  EXPECT_EQ(heli->_pilotSpeed.SquareSize(), 0.0f);
  EXPECT_EQ(heli->_pilotHeading, 0.0f);
  ExpectClose(heli->GetLimitSpeed(), 150, "limit");
}

// ---- the common tail ----

TEST_F(HelicopterPilotTest, CombatLimitsTheTurnPerStep) {
  // The limit needs both combat mode 3 and an enemy near enough: mode 2 or an enemy at 760 m lets
  // the full turn through.
  const struct {
    float enemy;
    int combat;
    bool limited;
  } cases[] = {{100, 3, true}, {100, 2, false}, {760, 3, false}};
  for (const auto &c : cases) {
    PilotHeli *heli = New();
    heli->SetNearestEnemy(c.enemy);
    PilotUnit *unit = Drive(heli);
    unit->SetCombatModeMajor(c.combat);
    // A path behind and to the right: the steering point lies there.
    SetPath(unit, {Point(Vector3P(1100, 0, 960), 0), Point(Vector3P(1300, 0, 880), 30)});
    // The expected heading is computed from the same steering point the pilot uses, so the test
    // does not repeat the path geometry.
    const Vector3P steer = heli->PositionWorldToModel(heli->GetSteerPoint(2, 4));
    const float h = std::atan2(steer.X(), steer.Z());
    // The turn has to be larger than the limit of about 1.257 rad, or 72 degrees. Otherwise the
    // limited and the free case would give the same result.
    ASSERT_GT(h, 1.3f);
    heli->AIPilot(unit, 0.05f);
    ExpectClose(heli->_pilotHeading, c.limited ? 1.2566371f : h, std::to_string(c.enemy));
  }
}

TEST_F(HelicopterPilotTest, RotorWindingDownSetsTheHelicopterDownWithTheGear) {
  // A rotor wish of 0 brings the wanted height to 0 from either height, but the gear comes down at
  // 20 m and not yet at 40. A wish of 0.2 is not winding down and keeps a height of 30.
  const struct {
    float height, rotor;
    bool gear;
    float wanted;
  } cases[] = {{20, 0, true, 0}, {40, 0, false, 0}, {20, 0.2f, false, 30}};
  for (const auto &c : cases) {
    PilotHeli *heli = New(Vector3P(1000, c.height, 1000));
    heli->_rotorSpeedWanted = c.rotor;
    // The gear starts raised, so a true result means that this step lowered it.
    heli->_pilotGear = false;
    PilotUnit *unit = Drive(heli);
    heli->AIPilot(unit, 0.05f);
    EXPECT_EQ(heli->_pilotGear, c.gear) << c.height << " " << c.rotor;
    ExpectClose(heli->_pilotHeight, c.wanted, std::to_string(c.height));
  }
}

TEST_F(HelicopterPilotTest, GearRisesInTheAirOnlyClimbingWithTheRotorWanted) {
  // The first row meets every condition, with level flight counting as climbing. Each other row
  // breaks one of them: sinking, only 4 m high, a rotor wish of 0.4, or land contact.
  const struct {
    float height, rotor, climb;
    bool contact, gear;
  } cases[] = {{40, 1, 0, false, false}, {40, 1, -1, false, true}, {4, 1, 0, false, true},
               {40, 0.4f, 0, false, true}, {40, 1, 0, true, true}};
  for (const auto &c : cases) {
    PilotHeli *heli = New(Vector3P(1000, c.height, 1000));
    heli->_rotorSpeedWanted = c.rotor;
    heli->SetContacts(c.contact, false, false);
    heli->SetSpeed(Vector3P(0, c.climb, 0));
    heli->_pilotGear = true;
    PilotUnit *unit = Drive(heli);
    heli->AIPilot(unit, 0.05f);
    EXPECT_EQ(heli->_pilotGear, c.gear) << c.height << " " << c.rotor << " " << c.climb << " " << c.contact;
  }
}

// ---- the steering point ----

TEST_F(HelicopterPilotTest, SteeringPointFollowsTheDriversPath) {
  PilotHeli *empty = New();
  // With no driver there is no path to follow, and the helicopter's own position is returned.
  EXPECT_EQ(empty->GetSteerPoint(2, 4).Distance(empty->Position()), 0.0f);
  PilotHeli *heli = New();
  // Turned to +x so that the point 1 m ahead, returned for a driver without a path, is seen to
  // follow the nose. Once there is a path the nose no longer matters.
  heli->SetOrient(Vector3P(1, 0, 0), Vector3P(0, 1, 0));
  PilotUnit *unit = Drive(heli);
  EXPECT_EQ(heli->GetSteerPoint(2, 4).Distance(heli->Position() + Vector3P(1, 0, 0)), 0.0f);
  // 100 m per 10 cost units along +z: 2 s at 10 m/s ahead and 4 units on.
  heli->SetSpeed(Vector3P(0, 0, 10));
  SetPath(unit, {Point(Vector3P(1000, 0, 900), 0), Point(Vector3P(1000, 0, 3000), 210)});
  const Vector3P steer = heli->GetSteerPoint(2, 4);
  EXPECT_NEAR(steer.X(), 1000, 1e-3);
  // 20 m of flight and 40 m for the 4 units are added to the present z of 1000. The tolerances are
  // wider because the point is interpolated on a leg 2100 m long.
  EXPECT_NEAR(steer.Z(), 1060, 1e-2);
}

} // namespace
