// The gunnery of ground and water vehicles: the ballistic flight of the
// lead, the machine-gun flash phase, the AI's turn limits and the reach of
// the turret's elevation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/Entities/turretContext.hpp"
#include "lib/Vehicles/tankOrCar.hpp"
#include "lib/Vehicles/tankOrCarWeapons.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"

namespace tankorcarweaponstest {

// ---- the ballistic flight ----

struct FlightCase {
  const char *what;
  // The cases fill it in the order speed, life, air friction and gravity factor; the friction is
  // negative when it brakes.
  BallisticShot shot;
  // The expected result of FlyBallistic; time and drop count only when it is true.
  bool flies;
  float time;
  float drop;
};

// The flight goes in steps of 0.2 s. At 80 m/s a step covers 16 m, so 100 m take 6.25 steps, which
// gives the 1.25 s of the part step case.
TEST(TankOrCarBallistics, FlightTimeAndDropToAPoint100MAhead) {
  const Vector3P from(0, 0, 0), to(0, 0, 100);
  const FlightCase cases[] = {
      {"no gravity: five whole steps, nothing left over", {100, 10, 0, 0}, true, 1.0f, 0.0f},
      // 0.2 x (0 + 1.96 + 3.92 + 5.88 + 7.85) below the line after 1 s.
      {"full gravity drops the shot by the sum of the steps", {100, 10, 0, 1}, true, 1.0f, 3.92264f},
      {"a part step at the end", {80, 10, 0, 0}, true, 1.25f, 0.0f},
      {"the life runs out before the point", {100, 0.5f, 0, 0}, false, 0, 0},
      {"air friction slows the shot below 1 % of its speed", {100, 10, -0.5f, 0}, false, 0, 0},
      // A shot without speed whose life never decreases in single
      // precision: the step limit ends it.
      {"no speed and an endless life", {0, 1e30f, 0, 0}, false, 0, 0},
  };
  for (const FlightCase &c : cases) {
    SCOPED_TRACE(c.what);
    BallisticLead lead;
    ASSERT_EQ(FlyBallistic(from, to, c.shot, lead), c.flies);
    // A shot that does not arrive has no lead to compare, so the zeros in those cases are fillers
    // and not expected values.
    if (!c.flies) continue;
    EXPECT_NEAR(lead.time, c.time, 1e-5f);
    EXPECT_NEAR(lead.drop, c.drop, 1e-4f);
  }
}

// Only the order of the two times is checked, so the test holds for any friction formula that
// brakes the shot.
TEST(TankOrCarBallistics, AirFrictionLengthensTheFlight) {
  BallisticLead plain, braked;
  ASSERT_TRUE(FlyBallistic({0, 0, 0}, {0, 0, 100}, {100, 10, 0, 0}, plain));
  ASSERT_TRUE(FlyBallistic({0, 0, 0}, {0, 0, 100}, {100, 10, -0.001f, 0}, braked));
  EXPECT_GT(braked.time, plain.time);
}

// ---- the flash phase ----

TEST(TankOrCarFlash, ThePhaseStaysAmongTheThreeFrames) {
  // Each frame takes a third of the range from 0 to 1: 0.34 x 3 = 1.02 gives phase 1 and 0.67 x 3
  // = 2.01 gives phase 2. A random value of exactly 1 would come to 3 and has to stay at the last
  // frame, 2.
  const struct {
    float random;
    int phase;
  } cases[] = {{0.0f, 0}, {0.1f, 0}, {0.34f, 1}, {0.5f, 1}, {0.67f, 2}, {0.99f, 2}, {1.0f, 2}};
  for (const auto &c : cases) EXPECT_EQ(MachineGunFlashPhase(c.random), c.phase) << c.random;
}

// ---- the vehicle's answers ----

const char *const Config = R"(
class CfgVehicles {
  class Ground {
    scope = 2; simulation = "car"; VEHICLE_KEYS;
    canFloat = 0; leftDustEffect = ""; rightDustEffect = ""; leftWaterEffect = ""; rightWaterEffect = "";
    selectionBrakeLights = "brake_lights"; memoryPointMissile = ""; memoryPointMissileDir = "";
    soundGear[] = {"", 1, 1}; class Exhausts {};
    memoryPointsLeftWaterEffect = ""; memoryPointsRightWaterEffect = "";
  };
};
class NewTurret { TURRET_KEYS; };
class Gun : NewTurret { maxElev = 26.565051; minElev = -11.309932; };
)";

class TestTankOrCar : public TankOrCar {
public:
  using TankOrCar::TankOrCar;
  float GetThrustWanted() const override { return 0; }
  float GetThrust() const override { return 0; }
};

class TankOrCarWeaponsTest : public crewtest::CrewedTypeTest {
protected:
  // The globals are saved before they are replaced, and both doubles are in place before the type
  // and the vehicle are made.
  void SetUp() override {
    savedWorld = GWorld;
    GWorld = &world;
    savedScene = GScene;
    GScene = &scene;
    UseCrew(Config);
    ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> "Ground";
    type = new TankOrCarType(cls);
    type->Load(cls, "");
    vehicle = new TestTankOrCar(type, nullptr);
    turretType = new TurretType(Pars() >> "Gun");
  }
  void TearDown() override {
    // The vehicle and both types go while the doubles are still the globals; only then are the old
    // world and scene put back and the base fixture torn down.
    vehicle = nullptr;
    type = nullptr;
    turretType = nullptr;
    GScene = savedScene;
    GWorld = savedWorld;
    crewtest::CrewedTypeTest::TearDown();
  }

  entitytest::WorldDouble world;
  SceneDouble scene;
  Ref<TankOrCarType> type;
  Ref<TestTankOrCar> vehicle;
  Ref<TurretType> turretType;

private:
  World *savedWorld = nullptr;
  AbstractScene *savedScene = nullptr;
};

// The limits are a full turn of 2 pi either way, compared exactly. An empty context is enough, so
// the answer does not depend on a turret.
TEST_F(TankOrCarWeaponsTest, TheGunTurnsAllTheWayRound) {
  float minimal = 0, maximal = 0;
  vehicle->GetAIGunTurnLimits(minimal, maximal, TurretContext{}, 0);
  EXPECT_EQ(minimal, -6.2831855f);
  EXPECT_EQ(maximal, 6.2831855f);
}

TEST_F(TankOrCarWeaponsTest, TheElevationReachFallsOffInTheLastSixthBeforeTheLimits) {
  TurretContext context;
  context._turretType = turretType;
  // Limits: slope 0.5 up, -0.2 down.
  const struct {
    Vector3P direction;
    float factor;
  } cases[] = {{{0, 0.4f, 1}, 1.0f},   {{0, 0.45f, 1}, 0.6f}, {{0, 0.6f, 1}, 0.0f},
               {{0, -0.19f, 1}, 0.3f}, {{0, -0.3f, 1}, 0.0f}, {{0, 1, 0}, 0.0f},
               {{0, 0, 1}, 1.0f}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.direction.Y());
    EXPECT_NEAR(vehicle->FireAngleInRange(context, 0, c.direction), c.factor, 2e-3f);
  }
}

TEST_F(TankOrCarWeaponsTest, WithoutATurretTypeTheBaseJudgesTheSlope) {
  TurretContext context;
  // The base: 1 - 2 x slope.
  EXPECT_NEAR(vehicle->FireAngleInRange(context, 0, {0, 0.25f, 1}), 0.5f, 1e-5f);
  // Straight up there is no horizontal length to divide by, and the answer must still be a plain
  // 0.
  EXPECT_EQ(vehicle->FireAngleInRange(context, 0, {0, 1, 0}), 0.0f);
}

}  // namespace tankorcarweaponstest
