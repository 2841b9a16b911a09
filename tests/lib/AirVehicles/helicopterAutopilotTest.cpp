// The helicopter's autopilot: look-ahead, collective with terrain and
// obstacle clearance, autorotation, dive and bank wishes, the cyclic and
// tail-rotor mixing, spin recovery, the abandoned wreck and the step
// lengths. The helicopter weighs 5000 kg over flat ground at 0; the pilot,
// the driver and the surface come from a double.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "El/Math/math3dP.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/AirVehicles/helicopter.hpp"
#include "lib/AirVehicles/helicopterType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/AirVehicles/flatLandFixture.hpp"
#include "tests/lib/Vehicles/unitPersons.hpp"

namespace {

// Read in SetUp before the type is loaded. The tests set rotor speed, collective and pilot wishes
// on the helicopter itself, so their expected values come from the autopilot's gains and from the
// double's mass and radius.
const char *const HeliApConfig = R"(
class CfgVehicles {
  class Soldier { scope = 0; AI_TYPE_KEYS; };
  class HeliBase { scope = 2; simulation = "helicopter"; VEHICLE_KEYS; };
  class Hover : HeliBase {
    maxSpeed = 360; envelope[] = {2, 4, 8}; armor = 20; fuelCapacity = 100; mainRotorSpeed = 1; backRotorSpeed = 1;
  };
};
)";

// The helicopter under test with its surroundings replaced by plain fields: mass, radius, player,
// pilot and driver are what a test says, and the ground is at 0 everywhere. AutopilotWishes then
// depends on the state set by the test alone. The using lines open the wishes and the pilot's
// inputs for reading and writing.
class ApHeli : public HelicopterAuto {
public:
  using HelicopterAuto::HelicopterAuto;
  // At 5000 kg the look-ahead is at its longest: 5000 / 3000 is above the limit of 1.5 s.
  float GetMass() const override { return mass; }
  // Kept consistent with the mass, with 0 instead of a division by zero for a helicopter without
  // mass.
  float GetInvMass() const override { return mass > 0 ? 1.0f / mass : 0.0f; }
  float GetRadius() const override { return radius; }
  bool IsLocal() const override { return true; }
  bool IsPlayerControlled() const override { return player; }
  bool IsPilotPresent() const override { return pilot; }
  bool HasActiveDriver() const override { return driver; }
  // Counts the calls, which tells the tests how many points the autopilot sampled and whether it
  // ran at all.
  float AutopilotSurfaceY(const Vector3P &point) const override {
    ++surfaceQueries;
    return 0.0f;
  }
  // Names the base class outright, because the overrides above answer from the flags. This is how
  // the tests reach the real rule about the seated unit.
  bool DriverPilotPresent() const { return HelicopterAuto::IsPilotPresent(); }
  bool DriverActive() const { return HelicopterAuto::HasActiveDriver(); }
  void SetAngVelocity(const Vector3P &w) { _angVelocity = w; }
  void SetAcceleration(const Vector3P &a) { _acceleration = a; }
  float mass = 5000.0f, radius = 10.0f;
  bool player = false, pilot = true, driver = true;
  // Mutable because the surface query is const and still has to count.
  mutable int surfaceQueries = 0;
  using HelicopterAuto::_backRotorWanted;
  using HelicopterAuto::_bankOverride;
  using HelicopterAuto::_bankWanted;
  using HelicopterAuto::_climbControl;
  using HelicopterAuto::_cyclicAsideWanted;
  using HelicopterAuto::_cyclicForwardWanted;
  using HelicopterAuto::_diveOverride;
  using HelicopterAuto::_diveWanted;
  using HelicopterAuto::_heightAboveSurface;
  using HelicopterAuto::_mainRotor;
  using HelicopterAuto::_mainRotorWanted;
  using HelicopterAuto::_pilotDirHelper;
  using HelicopterAuto::_pilotHeading;
  using HelicopterAuto::_pilotHeight;
  using HelicopterAuto::_pilotHeightHelper;
  using HelicopterAuto::_pilotSpeed;
  using HelicopterAuto::_pilotSpeedHelper;
  using HelicopterAuto::_preciseControl;
  using HelicopterAuto::_rotorDiveWanted;
  using HelicopterAuto::_rotorSpeed;
  using HelicopterAuto::_rotorSpeedWanted;
  using HelicopterAuto::_state;
  using HelicopterAuto::AutopilotWishes;
  using HelicopterAuto::SetAutopilotSteps;
};

// A landscape object of extent radius 5; the flag bit 2 marks it as a
// flight obstacle.
class ApObstacle : public Object {
public:
  // Only clears the bit when the object shall not be an obstacle; otherwise the flags stay as the
  // Object constructor left them.
  ApObstacle(LODShapeWithShadow *shape, bool obstacle) : Object(shape, CreateObjectId{}) {
    if (!obstacle) _flags = uint8_t(_flags & ~4u);
  }
  // The clearance takes objects within 1.2 times this radius of the path, so up to 6 m to the
  // side.
  float GetRadius() const override { return 5.0f; }
};

// Holds the references to the helicopters New hands out as plain pointers. Each table row makes
// its own, because the wishes carry over from step to step and would leak from one row into the
// next.
class HelicopterAutopilotTest : public airtest::FlatLandTest {
protected:
  void SetUp() override {
    SetUpLand(HeliApConfig, Vector3P(5000, 0, 5000));
    type = typetest::LoadType<HelicopterType>("Hover");
  }
  void TearDown() override {
    // Seats first, then the persons, then the helicopters, then their type, so nothing is released
    // while something else still refers to it.
    for (ApHeli *h : helis) h->SetDriver(nullptr);
    drivers.Release();
    helis.clear();
    type = nullptr;
    airtest::FlatLandTest::TearDown();
  }
  // Level, at rest, airborne at the height, rotor turning and the engine
  // wanted on; the collective at 0.5.
  ApHeli *New(float height = 50.0f) {
    Ref<ApHeli> made = new ApHeli(type, nullptr, true);
    made->SetStopped(false);
    made->SetPosition(Vector3P(1000, height, 1000));
    // Without contacts: a land contact alone would put the cyclic and the tail rotor to 0 and hide
    // what most tests look at.
    made->SetContacts(false, false, false);
    // Full rotor speed and the engine wanted on keep the helicopter out of both autorotation and
    // the slow-rotor override.
    made->_rotorSpeed = 1.0f;
    made->_rotorSpeedWanted = 1.0f;
    // Position and wish start equal at 0.5, so the expected values can be written as 0.5 plus the
    // change.
    made->_mainRotor = 0.5f;
    made->_mainRotorWanted = 0.5f;
    helis.push_back(made);
    return made;
  }

  // An AI unit in the driver's seat.
  AIUnit *Drive(ApHeli *heli) { return drivers.SeatDriver(heli); }

  Ref<HelicopterType> type;
  std::vector<Ref<ApHeli>> helis;
  crewtest::UnitPersons drivers;
};

// One short step. At a quarter per second the collective can move 0.025 in it.
constexpr float ApDt = 0.1f;

TEST(HelicopterAutopilotLookAhead, GrowsWithMassWithinOneAndAHalfSeconds) {
  const struct {
    // The time is the mass over 3000, held between 1 and 1.5 s: 3600 kg gives 1.2, 6000 kg would
    // give 2 and is cut, 2000 kg would give 0.67 and is raised.
    float mass, time;
  } cases[] = {{6000, 1.5f}, {2000, 1.0f}, {3600, 1.2f}, {0, 1.0f}};
  for (const auto &c : cases) EXPECT_FLOAT_EQ(HelicopterAuto::LookAheadTime(c.mass), c.time) << c.mass;
}

TEST_F(HelicopterAutopilotTest, PilotCountsAsPresentWhileItsUnitLives) {
  // Indexed by the life state's number, so it depends on the order of that enumeration: a new
  // state in the middle shifts the meaning of the entries after it.
  const bool present[LifeStateCount] = {true, false, false, false, true, true};
  for (int state = 0; state < LifeStateCount; ++state) {
    ApHeli *heli = New(50);
    AIUnit *unit = Drive(heli);
    unit->SetLifeState(state);
    EXPECT_EQ(heli->DriverPilotPresent(), present[state]) << state;
  }
  ApHeli *empty = New(50);
  // An empty seat counts as neither a present pilot nor an active driver.
  EXPECT_FALSE(empty->DriverPilotPresent());
  EXPECT_FALSE(empty->DriverActive());
  ApHeli *heli = New(50);
  Drive(heli);
  EXPECT_TRUE(heli->DriverActive());
  // Killing the person, not changing the unit's life state, is what ends the active driver.
  heli->GetDriver()->SetDead(true);
  EXPECT_FALSE(heli->DriverActive());
}

// ---- collective ----

TEST_F(HelicopterAutopilotTest, CollectiveMovesAtMostAQuarterPerSecond) {
  // One height far above and one far below the helicopter's 50 m. At 0.1 per metre both errors ask
  // for much more than a step allows, so the change has the same size in either direction.
  for (float wanted : {500.0f, 0.0f}) {
    ApHeli *heli = New(50);
    heli->_pilotHeight = wanted;
    heli->AutopilotWishes(ApDt);
    EXPECT_NEAR(std::fabs(heli->_mainRotorWanted - 0.5f), 0.025f, 1e-6f) << wanted;
  }
}

TEST_F(HelicopterAutopilotTest, TerrainIsSampledAheadOnlyAboveFiveMetresPerSecond) {
  const struct {
    // The single query at 4 m/s is there in any case; above the threshold two more points are
    // sampled ahead.
    float speed;
    int queries;
  } cases[] = {{4, 1}, {6, 3}};
  for (const auto &c : cases) {
    ApHeli *heli = New(50);
    heli->SetSpeed(Vector3P(c.speed, 0, 0));
    heli->AutopilotWishes(ApDt);
    EXPECT_EQ(heli->surfaceQueries, c.queries) << c.speed;
  }
}

// At 13 m over the ground with a wanted height of 10 the clearance is 3 m,
// within the safe radius 6.6 of an extent radius of 10: the target rises to
// 16.6 m. A long step lets the whole height error through.
TEST_F(HelicopterAutopilotTest, ClearanceBelowSafeRadiusRaisesTheTarget) {
  // The target of 16.6 m is 3.6 m above the helicopter, and 0.1 per metre makes 0.36. The 10 s
  // step allows a change of 2.5, so the limit on the rate does not cut it.
  ApHeli *heli = New(13);
  heli->_pilotHeight = 10;
  heli->AutopilotWishes(10.0f);
  EXPECT_NEAR(heli->_mainRotorWanted, 0.5f + 0.1f * 3.6f, 1e-5f);
  // The collective demand mr + 3.6 / 6.6 above 1 narrows the bank limit
  // to 1 - 0.8 e.
  heli->_bankOverride = 0.9f;
  heli->_mainRotor = 0.9f;
  heli->AutopilotWishes(ApDt);
  // About 0.445, which makes the bank limit 0.644. The wanted bank of 0.9 is above that, so the
  // result shows the limit and not the override.
  const float e = 0.9f + 3.6f / 6.6f - 1.0f;
  EXPECT_NEAR(heli->_bankWanted, 1.0f - 0.8f * e, 1e-5f);
}

// A model without extent has no safe radius: the raise is skipped instead
// of dividing by zero.
TEST_F(HelicopterAutopilotTest, NoExtentSkipsTheObstacleRaise) {
  ApHeli *heli = New(13);
  heli->radius = 0;
  heli->_pilotHeight = 10;
  // With no raise the wish stays at 10 m, 3 m below the helicopter, and the collective goes down
  // by 0.3. The isfinite check would catch a division by the zero radius.
  heli->AutopilotWishes(10.0f);
  EXPECT_TRUE(std::isfinite(heli->_mainRotorWanted));
  EXPECT_NEAR(heli->_mainRotorWanted, 0.5f - 0.3f, 1e-5f);
}

TEST_F(HelicopterAutopilotTest, AbsoluteHeightHoldsTheHeightItself) {
  ApHeli *heli = New(40);
  heli->_heightAboveSurface = false;
  heli->_pilotHeight = 42;
  // 2 m too low at 0.1 per metre adds 0.2, again in a step long enough to let it all through.
  heli->AutopilotWishes(10.0f);
  EXPECT_NEAR(heli->_mainRotorWanted, 0.5f + 0.2f, 1e-5f);
}

TEST_F(HelicopterAutopilotTest, ClimbControlFollowsTheWantedClimbRateByAttitude) {
  const struct {
    // The factor scales the whole collective by how far the helicopter is tipped: upright it is 1,
    // well past its side the thrust is reversed, and barely past it half is left.
    float upY, factor;
  } cases[] = {{1.0f, 1.0f}, {-0.3f, -1.0f}, {-0.05f, 0.5f}};
  for (const auto &c : cases) {
    ApHeli *heli = New(50);
    // The height hold is switched off so that the wanted climb rate drives the collective: 2 m/s
    // at 0.1 each on top of 0.5 makes 0.7.
    heli->_pilotHeightHelper = false;
    heli->_climbControl = true;
    heli->_pilotSpeed = Vector3P(0, 2, 0);
    // Completes the up vector to unit length, and the direction below is built from the same two
    // numbers to be at right angles to it. For an upY of -0.3 it is about 0.954.
    const float side = std::sqrt(1.0f - c.upY * c.upY);
    Matrix3P m;
    m.SetDirectionAside(Vector3P(1, 0, 0));
    m.SetDirectionUp(Vector3P(0, c.upY, side));
    m.SetDirection(Vector3P(0, -side, c.upY));
    heli->SetOrientation(m);
    heli->AutopilotWishes(ApDt);
    // A wish of -0.7 is reached from 0.5 in one step of 0.1 s, so the rate limit of the height
    // hold does not apply to climb control.
    EXPECT_NEAR(heli->_mainRotorWanted, c.factor * (0.5f + 0.2f), 1e-5f) << c.upY;
  }
}

// ---- autorotation ----

TEST_F(HelicopterAutopilotTest, EngineOffFlaresTowardsTheGround) {
  // rotor 0.5: aF = 6. Heights are those 2 s ahead.
  const struct {
    // Rotor speed 0.5 gives the base fall rate aF = 6. In the third row, at 5 m, the allowed rate
    // lies halfway between 0.5 and 6, so 3.25, and falling at 3 m/s leaves 0.5 + 3 - 3.25 = 0.25.
    float height, climb, collective;
  } cases[] = {
      {20, -6.5f, 0.0f},                   // min(0.5 + 6.5 - 6, 0): never positive
      {20, 0.0f, -1.0f},                   // 0.5 - 6 clamped
      {5, -3.0f, 0.5f + 3.0f - 3.25f},     // X = 0.5 + 0.5 (6 - 0.5)
      {-1, 0.0f, 0.5f - 0.5f},             // below the ground level
  };
  for (const auto &c : cases) {
    // Starts where the climb rate brings it to the row's height after 2 s: the first row begins at
    // 20 + 13 = 33 m and falls at 6.5 m/s.
    ApHeli *heli = New(c.height - 2.0f * c.climb);
    heli->_rotorSpeed = 0.5f;
    heli->_rotorSpeedWanted = 0;
    heli->SetSpeed(Vector3P(0, c.climb, 0));
    heli->AutopilotWishes(ApDt);
    EXPECT_NEAR(heli->_mainRotorWanted, c.collective, 1e-5f) << c.height << " " << c.climb;
    // The helicopter is kept level during autorotation.
    EXPECT_EQ(heli->_diveWanted, 0.0f);
  }
}

TEST_F(HelicopterAutopilotTest, PlayerOrContactDoesNotAutorotate) {
  for (bool player : {true, false}) {
    // At 30 m and at rest, autorotation would put the collective to -1. With the wanted height
    // equal to the height, the ordinary control leaves 0.5, which tells the two apart.
    ApHeli *heli = New(30);
    heli->_rotorSpeed = 0.5f;
    heli->_rotorSpeedWanted = 0;
    heli->player = player;
    if (!player) heli->SetContacts(false, false, true);
    heli->_pilotHeight = 30;
    heli->AutopilotWishes(ApDt);
    EXPECT_NEAR(heli->_mainRotorWanted, 0.5f, 1e-5f) << player;
  }
}

// ---- dive and bank ----

TEST_F(HelicopterAutopilotTest, DiveOverrideBelowNineTenthsIsFlown) {
  const struct {
    // The limits are not symmetric: 0.6 one way and -0.7 the other. An override of 0.9 or more in
    // size counts as none, and a helicopter at rest on its height then wants no dive.
    float override_, dive;
  } cases[] = {{0.5f, 0.5f}, {0.85f, 0.6f}, {-0.85f, -0.7f}, {0.95f, 0.0f}, {10.0f, 0.0f}};
  for (const auto &c : cases) {
    ApHeli *heli = New(50);
    heli->_pilotHeight = 50;
    heli->_diveOverride = c.override_;
    heli->AutopilotWishes(ApDt);
    EXPECT_NEAR(heli->_diveWanted, c.dive, 1e-5f) << c.override_;
  }
}

// With the collective at 1.5 (e = 0.5) and 10 m/s (m = 0.25, L = 0.05) the
// moved limit passes the other one and holds: the lower one rises to 0.1
// flying forwards, the upper one falls to -0.1 flying backwards.
TEST_F(HelicopterAutopilotTest, FullCollectiveMovesTheDiveLimits) {
  const struct {
    float forward, dive;
  } cases[] = {{10, 0.1f}, {-10, -0.1f}, {0, 0.0f}};
  for (const auto &c : cases) {
    ApHeli *heli = New(50);
    // The height hold would pull the collective back from 1.5; without it the value set below
    // stays and keeps the excess of 0.5.
    heli->_pilotHeightHelper = false;
    heli->_mainRotorWanted = 1.5f;
    heli->SetSpeed(Vector3P(0, 0, c.forward));
    // The wanted speed equals the flown one, so there is no speed error and any dive seen comes
    // from the moved limits.
    heli->_pilotSpeed = Vector3P(0, 0, c.forward);
    heli->AutopilotWishes(ApDt);
    EXPECT_NEAR(heli->_diveWanted, c.dive, 1e-6f) << c.forward;
  }
}

TEST_F(HelicopterAutopilotTest, HeadingErrorTurnsByTheTailRotorAtLowSpeed) {
  const struct {
    // A positive heading error of 0.1 gives a negative tail-rotor wish. At 31 m/s the tail rotor
    // takes no part in it any more.
    float forward, backRotor;
  } cases[] = {{0, -0.416f}, {31, 0.0f}};
  for (const auto &c : cases) {
    ApHeli *heli = New(50);
    heli->_pilotHeight = 50;
    heli->_pilotSpeedHelper = false;
    heli->_pilotHeading = 0.1f;
    heli->SetSpeed(Vector3P(0, 0, c.forward));
    heli->AutopilotWishes(ApDt);
    EXPECT_NEAR(heli->_backRotorWanted, c.backRotor, 1e-5f) << c.forward;
  }
}

TEST_F(HelicopterAutopilotTest, BankOverrideIsFlownWithinLimits) {
  ApHeli *heli = New(50);
  heli->_pilotSpeedHelper = false;
  // Above the limit of 0.9 and cut to it. The second step keeps this override and changes only the
  // pitch.
  heli->_bankOverride = 0.95f;
  heli->AutopilotWishes(ApDt);
  EXPECT_FLOAT_EQ(heli->_bankWanted, 0.9f);
  // With the velocity held the pitch narrows it: dive 0.5 -> 0.9 - 0.65.
  heli->_pilotSpeedHelper = true;
  heli->_diveOverride = 0.5f;
  heli->AutopilotWishes(ApDt);
  // A dive of 0.5 costs 0.65 of the bank limit, so hard pitch and hard bank can't be flown
  // together while the velocity is held.
  EXPECT_NEAR(heli->_bankWanted, 0.25f, 1e-5f);
}

TEST_F(HelicopterAutopilotTest, PreciseControlDropsSmallTurnBank) {
  ApHeli *heli = New(50);
  heli->_pilotHeight = 50;
  heli->_pilotSpeedHelper = false;
  heli->_preciseControl = true;
  heli->_pilotSpeed = Vector3P(0, 0, 10);
  heli->_pilotHeading = 0.05f;
  // A bank left over from before, so that the 0 below proves the small turn bank was dropped
  // rather than never written.
  heli->_bankWanted = 0.3f;
  heli->AutopilotWishes(ApDt);
  EXPECT_EQ(heli->_bankWanted, 0.0f);
}

TEST_F(HelicopterAutopilotTest, DiveAndBankCarryOverWhenTheirSwitchesAreOff) {
  ApHeli *heli = New(50);
  heli->_pilotSpeedHelper = false;
  // With the speed and direction helpers both off, nothing computes a new dive or bank, and the
  // values set next must come through the step unchanged.
  heli->_pilotDirHelper = false;
  heli->_diveWanted = 0.3f;
  heli->_bankWanted = 0.2f;
  heli->AutopilotWishes(ApDt);
  EXPECT_FLOAT_EQ(heli->_diveWanted, 0.3f);
  EXPECT_FLOAT_EQ(heli->_bankWanted, 0.2f);
}

// ---- mixing ----

TEST_F(HelicopterAutopilotTest, CyclicGainGrowsUnclampedWithForwardSpeed) {
  ApHeli *heli = New(50);
  heli->_pilotHeight = 50;
  heli->SetSpeed(Vector3P(0, 0, 30));
  // Flying at the wanted speed, so the sideways cyclic comes from the bank override alone. The
  // gain at 30 m/s is 3.544, well above 1, and is not cut.
  heli->_pilotSpeed = Vector3P(0, 0, 30);
  heli->_bankOverride = 0.1f;
  heli->AutopilotWishes(ApDt);
  EXPECT_NEAR(heli->_cyclicAsideWanted, 3.544f * 0.1f, 1e-5f);
}

TEST_F(HelicopterAutopilotTest, RotorTiltTakesTheDiveTheTypeAllows) {
  type->_maxMainRotorDive = 0.2f;
  type->_maxBackRotorDive = 0.1f;
  ApHeli *heli = New(50);
  heli->_pilotHeight = 50;
  // Just past the 0.2 the main rotor may tilt. The tilt takes the 0.2, and only the remaining
  // 0.01, times 16, goes to the cyclic.
  heli->_diveOverride = 0.21f;
  heli->AutopilotWishes(ApDt);
  EXPECT_NEAR(heli->_rotorDiveWanted, -0.2f, 1e-6f);
  EXPECT_NEAR(heli->_cyclicForwardWanted, -16.0f * 0.01f, 1e-5f);
}

TEST_F(HelicopterAutopilotTest, ControlOverridesByRotorContactSpinAndDriver) {
  enum Setup { SlowRotor, LandContact, Spin, NoDriverAir, NoDriverLand, NaNSpin };
  const struct {
    Setup setup;
    // The rows also show which rule wins: without a driver the land contact puts the collective to
    // 0, and the rotor tilt is left at its old 0.7, while the other setups reset it. A collective
    // of -1 means that the row does not check it.
    float aside, forward, collective, tail, tilt;
  } cases[] = {
      {SlowRotor, 0, 0, 0.3f, 0, 0},     {LandContact, 0, 0, -1, 0, 0}, {Spin, 0, 0, 0.3f, 0, 0},
      {NoDriverAir, -0.1f, 0.1f, 0.1f, -0.1f, 0.7f}, {NoDriverLand, 0, 0, 0, 0, 0.7f}, {NaNSpin, 0, 0, 0.3f, 0, 0},
  };
  for (const auto &c : cases) {
    ApHeli *heli = New(50);
    heli->_pilotHeight = 50;
    // None of the expected controls is 0.7, so a control left untouched by the override is
    // noticed.
    heli->_cyclicAsideWanted = heli->_cyclicForwardWanted = heli->_backRotorWanted = 0.7f;
    heli->_rotorDiveWanted = 0.7f;
    switch (c.setup) {
    case SlowRotor: heli->_rotorSpeed = 0.2f; break;
    case LandContact: heli->SetContacts(true, false, false); break;
    // The square of this spin is 120 and its size about 10.95 rad/s, past the limit where recovery
    // centres the controls.
    case Spin: heli->SetAngVelocity(Vector3P(0, std::sqrt(120.0f), 0)); break;
    case NoDriverAir: heli->driver = false; break;
    case NoDriverLand:
      heli->driver = false;
      heli->SetContacts(true, false, false);
      break;
    // NaN makes any comparison false, so a plain test for too much spin would miss it. It has to
    // end like the Spin row.
    case NaNSpin: heli->SetAngVelocity(Vector3P(std::numeric_limits<float>::quiet_NaN(), 0, 0)); break;
    }
    heli->AutopilotWishes(ApDt);
    EXPECT_FLOAT_EQ(heli->_cyclicAsideWanted, c.aside) << c.setup;
    EXPECT_FLOAT_EQ(heli->_cyclicForwardWanted, c.forward) << c.setup;
    EXPECT_FLOAT_EQ(heli->_backRotorWanted, c.tail) << c.setup;
    EXPECT_FLOAT_EQ(heli->_rotorDiveWanted, c.tilt) << c.setup;
    // 0.3 is reached from 0.5 in one short step, so these overrides act past the limit of 0.025
    // per step.
    if (c.collective >= 0) { EXPECT_NEAR(heli->_mainRotorWanted, c.collective, 1e-6f) << c.setup; }
  }
}

// An angular velocity that is not finite leaves the dive and bank wishes
// as they were instead of carrying NaN into the flight model.
TEST_F(HelicopterAutopilotTest, NonFiniteSpinKeepsTheWishesFinite) {
  ApHeli *heli = New(50);
  // Set to values the step would not arrive at by itself, so finding them again means they were
  // kept.
  heli->_diveWanted = 0.1f;
  heli->_bankWanted = -0.2f;
  heli->SetAngVelocity(Vector3P(std::numeric_limits<float>::infinity(), 0, 0));
  heli->AutopilotWishes(ApDt);
  EXPECT_FLOAT_EQ(heli->_diveWanted, 0.1f);
  EXPECT_FLOAT_EQ(heli->_bankWanted, -0.2f);
  // The other wishes may change, but infinity minus infinity or zero times infinity would turn
  // them into NaN.
  for (float wish : {heli->_mainRotorWanted, heli->_cyclicAsideWanted, heli->_cyclicForwardWanted,
                     heli->_backRotorWanted, heli->_rotorDiveWanted})
    EXPECT_TRUE(std::isfinite(wish));
}

// ---- obstacles ----

TEST_F(HelicopterAutopilotTest, ObstacleClearanceTakesNearbyObstacleTops) {
  // A geometry box reaching from 0 to 20 m.
  p3dwriter::Level geometry = boxmodels::Box(10, 1e13f, true, Vector3P(0, 10, 0));
  // Keeps the box where it was drawn. The expected clearance needs its top at 20 m above the
  // object's position.
  geometry.tags.push_back(p3dwriter::Property("autocenter", "0"));
  Ref<LODShapeWithShadow> solid = boxmodels::LoadModel({airtest::TexturedLevel(1, "data\\plain.pac"), geometry});
  Ref<LODShapeWithShadow> hollow = boxmodels::LoadModel({airtest::TexturedLevel(1, "data\\plain.pac")});
  // If the geometry level were missing, the solid box would be skipped just like the hollow one
  // and the first row would fail for an unclear reason.
  ASSERT_NE(solid->GeometryLevel(), nullptr);
  const Vector3P base(1000, 0, 1000);
  const struct {
    LODShapeWithShadow *shape;
    bool obstacle;
    // The path runs at 50 m, so the box top at 20 m leaves 30. A row that expects 1000 gets back
    // the starting value: the object was ignored.
    float offsetZ, clearance;
  } cases[] = {
      {solid.GetRef(), true, 0, 30},     {solid.GetRef(), true, 10, 1000}, // 10 m is beyond 1.2 x 5
      {solid.GetRef(), false, 0, 1000},  {hollow.GetRef(), true, 0, 1000},
  };
  for (const auto &c : cases) {
    Ref<ApObstacle> object = new ApObstacle(c.shape, c.obstacle);
    // Halfway along the 100 m path; only the sideways offset changes between rows.
    object->SetPosition(base + Vector3P(50, 0, c.offsetZ));
    land->AddObject(object);
    ApHeli *heli = New(50);
    float clearance = 1000;
    heli->ObstacleClearance(base + Vector3P(0, 50, 0), base + Vector3P(100, 50, 0), clearance);
    EXPECT_NEAR(clearance, c.clearance, 1e-4f) << c.obstacle << " " << c.offsetZ;
    // Removed again so that the next row finds just its own object on the path.
    land->RemoveObject(object);
  }
}

// ---- the step ----

TEST_F(HelicopterAutopilotTest, AbandonedWreckOnlyWindsDown) {
  ApHeli *heli = New(0);
  // The same destruct type as in the test of the live helicopter below, so that being dead is what
  // separates the two.
  heli->SetDestructType(7);
  heli->SetDead(true);
  heli->SetContacts(true, false, false);
  heli->_rotorSpeed = 0.3f;
  heli->Simulate(ApDt, SimulationImportance(0));
  EXPECT_TRUE(heli->IsAbandoned());
  EXPECT_EQ(heli->GetRigidBodySteps(), 1);
  // The rotor loses 2 per second, 0.2 in this step. The next step would take it from 0.1 to -0.1
  // and is held at 0.
  EXPECT_NEAR(heli->_rotorSpeed, 0.1f, 1e-6f);
  // Latched: lifted off the ground it stays a wreck.
  heli->SetContacts(false, false, false);
  heli->Simulate(ApDt, SimulationImportance(0));
  EXPECT_EQ(heli->GetRigidBodySteps(), 2);
  EXPECT_EQ(heli->_rotorSpeed, 0.0f);
  // No surface was sampled in either step, so the autopilot did not run for the wreck.
  EXPECT_EQ(heli->surfaceQueries, 0);
}

TEST_F(HelicopterAutopilotTest, LiveHelicopterIsNotAbandoned) {
  ApHeli *heli = New(0);
  heli->SetDestructType(7);
  heli->SetContacts(true, false, false);
  heli->Simulate(ApDt, SimulationImportance(0));
  EXPECT_FALSE(heli->IsAbandoned());
  // The simple rigid-body step belongs to the wreck alone; a live helicopter on the ground does
  // not take it.
  EXPECT_EQ(heli->GetRigidBodySteps(), 0);
  // The autopilot ran (the terrain ahead was sampled) and set the steps.
  EXPECT_GT(heli->surfaceQueries, 0);
  EXPECT_FLOAT_EQ(heli->GetSimulationPrecision(), 0.05f);
}

TEST_F(HelicopterAutopilotTest, StepLengthsFollowFreezePlayerAndApproach) {
  enum Setup { Frozen, Player, Align, Far };
  const struct {
    Setup setup;
    // A frozen helicopter takes the longest steps for both. The player and the final approach
    // halve the simulation step to 0.025 s, while the AI's step stays at 0.05 s.
    float step, aiStep;
  } cases[] = {{Frozen, 0.1f, 0.1f}, {Player, 0.025f, 0.05f}, {Align, 0.025f, 0.05f}, {Far, 0.05f, 0.05f}};
  for (const auto &c : cases) {
    ApHeli *heli = New(50);
    heli->SetStopped(c.setup == Frozen);
    heli->player = c.setup == Player;
    // Only the Align row leaves AutopilotFar, so the shorter step there can't come from the player
    // or from freezing.
    heli->_state = c.setup == Align ? AutopilotAlign : AutopilotFar;
    heli->SetAutopilotSteps();
    EXPECT_FLOAT_EQ(heli->GetSimulationPrecision(), c.step) << c.setup;
    EXPECT_FLOAT_EQ(heli->GetSimulationAIPrecision(), c.aiStep) << c.setup;
  }
}

} // namespace
