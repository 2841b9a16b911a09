// The tracked vehicle's step without a landscape (no ground under it): the
// hull drag, the contact friction, thrust tracking, the engine and fuel,
// the driverless decay, the drive forces of the last step's contacts, the
// track phases, freezing and the gate, the static vehicle, the explosion
// schedule, the precision step; and the guarded push, crash and weight
// rules of the contacts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "El/Math/random.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/GroundVehicles/tank.hpp"
#include "lib/GroundVehicles/tankType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/GroundVehicles/tankFixture.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace tanksimulationtest {

const std::string Config = "class CfgVehicles {" + tanktest::TrackedClasses(tanktest::TrackHitPoints) + R"(
  class Parked : Tracked { fuelCapacity = 0; };
};
)";

// A tank of mass 40000 whose driver brain the test gives; it tells whether
// the network holds it back.
class TestTank : public Tank {
public:
  using Tank::Tank;
  float GetMass() const override { return 40000.0f; }
  float GetInvMass() const override { return 1.0f / 40000.0f; }
  AIBrain *DriverBrain() const override { return driver; }
  bool IsSimulationSuspended() const override { return suspended; }
  float Precision() const { return _simulationPrecision; }
  void SetHitDamage(int index, float damage) {
    if (index >= 0 && index < _hit.Size()) _hit[index] = damage;
  }
  void SetModelSpeed(const Vector3P &speed) {
    SetSpeed(Transform().Rotate(speed));
    UpdateModelSpeed();
  }
  void SetImpulse(const Vector3P &force) { _impulseForce = force; }
  AIBrain *driver = nullptr;
  bool suspended = false;
};

class TankSimulationTest : public tanktest::TrackedTypeTest<> {
protected:
  void SetUp() override {
    SetUpGlobals({.time = 100000});
    UseCrew(Config);
    type = Load("Tracked");
    tank = New(type);
    brain = new AIBrain();
  }
  void TearDown() override {
    tank = nullptr;
    brain = nullptr;
    type = nullptr;
    TrackedTypeTest::TearDown();
  }
  // A running tank with fuel.
  Ref<TestTank> New(TankType *of) {
    Ref<TestTank> made = new TestTank(of, nullptr);
    made->SetEngineOff(false);
    made->SetFuel(100);
    made->SetFuelCapacity(100);
    return made;
  }
  void Step(TestTank &which, float deltaT = 0.1f) { which.Simulate(deltaT, SimulationImportance(0)); }

  Ref<TankType> type;
  Ref<TestTank> tank;
  Ref<AIBrain> brain;
};

// ---- the routines ----

TEST_F(TankSimulationTest, TheHullDragGrowsWithEachAxisOfTheModelSpeed) {
  // Scaled from the tank's 40000 kg to the 60000 kg the values are given
  // for.
  const struct {
    Vector3P speed, drag;
  } cases[] = {{{2, 0, 10}, {3500, 0, 2510}}, {{-2, 0, 0}, {-3500, 0, 0}}, {{0, 1, 0}, {0, 1210, 0}}, {{0, 0, 0}, {0, 0, 0}}};
  for (const auto &c : cases) {
    const Vector3P drag = tank->BodyDrag(c.speed) * (60000.0f / 40000.0f);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(drag[i], c.drag[i], 0.05f) << c.speed[i] << " axis " << i;
  }
}

TEST_F(TankSimulationTest, ContactFrictionRubsHarderWhileSlidingAndOnARoughRoadway) {
  const struct {
    bool slide;
    float roughness;
    Vector3P friction;
  } cases[] = {{false, 0, {31000, 0, 2200}}, {true, 0, {31000, 0, 40400}}, {false, 1, {35900, 0, 5560}}};
  for (const auto &c : cases) {
    Vector3P friction(0, 0, 0), torqueFriction(0, 0, 0), torque(0, 0, 0);
    const Vector3P v(0.5f, 0, 2);
    tank->ContactFriction(friction, torqueFriction, torque, c.slide, v, v, Vector3P(1, -1, 0), 1.0f, c.roughness);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(friction[i], c.friction[i], 0.5f) << c.slide << " " << c.roughness << " " << i;
  }
}

TEST_F(TankSimulationTest, PushesSkipAnEntityAtTheTanksOwnPosition) {
  Vector3P force(1, 2, 3), torque(4, 5, 6);
  // A resting transport 10 m ahead, closing at 5 m/s, one record.
  ASSERT_TRUE(TankPushImpulse(true, 10000, {10, 0, 0}, {-5, 0, 0}, {5, 0, 0}, 40000, 0.1f, 1, {0, 0, 0}, force, torque));
  EXPECT_NEAR(force.X(), 65000.0f, 0.5f);
  EXPECT_EQ(torque.SquareSize(), 0.0f);
  // The same at the tank's own position: no direction, no impulse.
  EXPECT_FALSE(TankPushImpulse(true, 10000, {0, 0, 0}, {-5, 0, 0}, {5, 0, 0}, 40000, 0.1f, 1, {0, 0, 0}, force, torque));
  EXPECT_FALSE(TankPushImpulse(false, 200, {0, 0, 0}, {-5, 0, 0}, {5, 0, 0}, 40000, 0.1f, 1, {1, 0, 0}, force, torque));
  // Another entity gets a share of the tank's momentum with its torque.
  ASSERT_TRUE(TankPushImpulse(false, 200, {2, 0, 0}, {-4, 0, 0}, {4, 0, 0}, 40000, 0.1f, 1, {0, 1, 0}, force, torque));
  EXPECT_NEAR(force.X(), 4 * 40000 * 0.1f * 0.5f * 0.02f, 1e-3f);
  EXPECT_NEAR(torque.Z(), -force.X(), 1e-3f);
  EXPECT_TRUE(std::isfinite(force.X()));
}

TEST_F(TankSimulationTest, CrashRatioAndContactWeightStayFinite) {
  EXPECT_NEAR(TankCrashSpeedRatio(10, 15), 0.6666667f, 1e-6f);
  EXPECT_EQ(TankCrashSpeedRatio(100, 15), 1.0f);
  // A type that should not move, pushed or at rest.
  EXPECT_EQ(TankCrashSpeedRatio(3, 0), 1.0f);
  EXPECT_EQ(TankCrashSpeedRatio(0, 0), 0.0f);
  EXPECT_EQ(TankGroundContactWeight(3), 3.0f);
  EXPECT_EQ(TankGroundContactWeight(0), 9.0f);
}

// ---- the step ----

TEST_F(TankSimulationTest, ThrustsFollowTheWishesAtALimitedRateAndKeepTheirProportion) {
  tank->driver = brain;
  const struct {
    float wantedL, wantedR, actualL, actualR, afterL, afterR;
  } cases[] = {{1, 1, 0, 0, 0.2f, 0.2f},
               {1, 1, 0.2f, 0.2f, 0.3f, 0.3f},
               {1, -1, 0, 0, 0.2f, -0.2f},
               {1, 0.55f, 0.5f, 0.5f, 0.6f, 0.51f}};
  for (const auto &c : cases) {
    Ref<TestTank> t = New(type);
    t->driver = brain;
    t->SetThrustsWanted(c.wantedL, c.wantedR);
    t->SetThrusts(c.actualL, c.actualR);
    Step(*t);
    EXPECT_NEAR(t->GetThrustL(), c.afterL, 1e-5f) << c.wantedL << " " << c.wantedR;
    EXPECT_NEAR(t->GetThrustR(), c.afterR, 1e-5f) << c.wantedL << " " << c.wantedR;
  }
  // The extra steering decays and shifts the wishes.
  tank->SetTurnSpeedWanted(0.5f);
  tank->SetThrustsWanted(0, 0);
  Step(*tank);
  EXPECT_NEAR(tank->GetTurnSpeedWanted(), 0.495f, 1e-6f);
  EXPECT_LT(tank->GetThrustL(), 0.0f);
  EXPECT_GT(tank->GetThrustR(), 0.0f);
}

TEST_F(TankSimulationTest, TheEngineBurnsFuelUntilItRunsOut) {
  tank->driver = brain;
  tank->SetThrusts(0.5f, 0.5f);
  tank->SetThrustsWanted(0.5f, 0.5f);
  Step(*tank);
  // Neutral: the wanted revolutions come from the thrusts; the revolutions
  // rise by at most 0.3 per second.
  EXPECT_NEAR(tank->GetRpmWanted(), 0.65f, 1e-5f);
  EXPECT_NEAR(tank->GetRpm(), 0.13f, 1e-5f);
  EXPECT_NEAR(tank->GetFuel(), 100 - (0.1f * 0.02f + 0.01f) * 0.1f, 1e-4f);
  // Falling at most 0.5 per second.
  tank->SetRpm(1.0f, 0.0f);
  tank->SetThrustsWanted(0, 0);
  tank->SetThrusts(0, 0);
  tank->SetFuel(0.00001f);
  Step(*tank);
  EXPECT_TRUE(tank->IsEngineOff());
  EXPECT_EQ(tank->GetFuel(), 0.0f);
  EXPECT_EQ(tank->GetRpmWanted(), 0.0f);
  EXPECT_NEAR(tank->GetRpm(), 0.95f, 1e-5f);
  EXPECT_TRUE(tank->GetPilotBrake());
  EXPECT_EQ(tank->GetThrustLWanted(), 0.0f);
}

TEST_F(TankSimulationTest, WithoutADriverTheWishesFadeAndTheBrakeEngages) {
  tank->SetThrustsWanted(0.5f, -0.5f);
  tank->SetThrusts(0.005f, 0.0f);
  Step(*tank);
  EXPECT_NEAR(tank->GetThrustLWanted(), 0.49f, 1e-6f);
  EXPECT_NEAR(tank->GetThrustRWanted(), -0.49f, 1e-6f);
  EXPECT_TRUE(tank->GetPilotBrake());
}

TEST_F(TankSimulationTest, TheLastStepsContactsCarryTheDriveForces) {
  const int right = type->GetHitRTrack(), left = type->GetHitLTrack(), engine = type->GetHitEngine();
  ASSERT_GE(right, 0);
  ASSERT_GE(left, 0);
  ASSERT_GE(engine, 0);
  // From rest both tracks use the start-up factor: 126000 N each, so the
  // forward speed gains 2 x 126000 / 40000 x 0.1 s.
  const struct {
    const char *what;
    bool land, water;
    int destroyed;
    float gain;
  } cases[] = {{"ground", true, false, -1, 0.63f},
               {"water only: a tenth", false, true, -1, 0.063f},
               {"right track gone: no left force", true, false, right, 0.315f},
               {"left track gone: no right force", true, false, left, 0.315f},
               {"engine gone", true, false, engine, 0.0f},
               {"no contact", false, false, -1, 0.0f}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<TestTank> t = New(type);
    t->driver = brain;
    t->SetThrustsWanted(1, 1);
    t->SetThrusts(1, 1);
    t->SetContacts(c.land, false, c.water);
    t->SetHitDamage(c.destroyed, 1.0f);
    Step(*t);
    EXPECT_NEAR(t->GetModelSpeed().Z(), c.gain, 2e-3f);
  }
}

TEST_F(TankSimulationTest, TheTracksTurnWithSpeedAndThrust) {
  tank->driver = brain;
  tank->SetModelSpeed(Vector3P(0, 0, 5));
  tank->SetThrustsWanted(1, 1);
  tank->SetThrusts(1, 1);
  Step(*tank);
  EXPECT_NEAR(tank->GetTrackPhaseL(), 0.3f, 1e-5f);
  EXPECT_NEAR(tank->GetTrackPhaseR(), 0.3f, 1e-5f);
}

TEST_F(TankSimulationTest, FrozenWaitingAndParkedTanksDoNotMove) {
  // Frozen: all motion is dropped and the step waits for a wish.
  tank->driver = brain;
  tank->SetStopped(true);
  Step(*tank);
  EXPECT_EQ(tank->GetSpeed().SquareSize(), 0.0f);
  EXPECT_TRUE(tank->IsStopped());
  EXPECT_NEAR(tank->Precision(), 0.2f, 1e-6f);
  // An impulse above mass x 0.005 wakes it and holds the full contact
  // weighting for 5.5 s.
  tank->SetImpulse(Vector3P(0, 0, 300));
  Step(*tank);
  EXPECT_FALSE(tank->IsStopped());
  EXPECT_EQ(tank->GetFullContactUntil(), 105500);
  EXPECT_NEAR(tank->Precision(), 1.0f / 15.0f, 1e-6f);

  // Waiting for the network: nothing moves.
  Ref<TestTank> waiting = New(type);
  waiting->suspended = true;
  waiting->SetModelSpeed(Vector3P(0, 0, 3));
  const Vector3P before = waiting->GetPosition();
  Step(*waiting);
  EXPECT_EQ((waiting->GetPosition() - before).SquareSize(), 0.0f);
  EXPECT_NEAR(waiting->GetSpeed().Z(), 3.0f, 1e-6f);

  // No fuel capacity: the vehicle stands and loses its motion.
  Ref<TestTank> parked = New(Load("Parked"));
  parked->SetFuelCapacity(0);
  parked->SetModelSpeed(Vector3P(0, 0, 3));
  parked->SetImpulse(Vector3P(0, 0, 1));
  Step(*parked);
  EXPECT_EQ(parked->GetSpeed().SquareSize(), 0.0f);
  EXPECT_EQ(parked->GetImpulseForce().SquareSize(), 0.0f);
}

TEST_F(TankSimulationTest, ADestroyedHullSchedulesTheExplosionSoon) {
  tank->SetExplosionTime(Time(100000 + 120000));
  tank->SetHitDamage(type->GetHitHull(), 0.95f);
  Step(*tank);
  const int32_t at = tank->GetExplosionTime().Ms();
  EXPECT_GE(at, 100000 + 2000);
  EXPECT_LE(at, 100000 + 20000);
}

TEST_F(TankSimulationTest, PartDamagesAreTheHitPointsOfHullEngineAndTracks) {
  const struct {
    int part, hit;
  } parts[] = {{0, type->GetHitHull()}, {1, type->GetHitEngine()}, {2, type->GetHitRTrack()}, {3, type->GetHitLTrack()}};
  for (const auto &p : parts) {
    ASSERT_GE(p.hit, 0) << p.part;
    Ref<TestTank> t = New(type);
    t->SetHitDamage(p.hit, 0.4f);
    for (int part = 0; part < 6; ++part) EXPECT_FLOAT_EQ(t->GetPartDamage(part), part == p.part ? 0.4f : 0.0f) << part;
    t->SetHitDamage(p.hit, 1.5f);
    EXPECT_FLOAT_EQ(t->GetPartDamage(p.part), 1.0f);
  }
  EXPECT_EQ(tank->GetPartDamage(-1), 0.0f);
  EXPECT_EQ(tank->GetPartDamage(6), 0.0f);
}
} // namespace tanksimulationtest
