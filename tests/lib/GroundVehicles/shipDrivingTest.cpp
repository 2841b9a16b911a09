// The boat's pilots: the player's throttles, turn wheel and brake with the
// world's control lock, the AI pilot's gains, speed limits, throttles and
// brake, the landing spot search on the terrain grid and the stop
// manoeuvre's states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/GroundVehicles/ship.hpp"
#include "lib/GroundVehicles/shipType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/AirVehicles/airVehicleTypeFixture.hpp"
#include "tests/lib/GroundVehicles/drivingFixture.hpp"
#include "tests/lib/GroundVehicles/shipFixture.hpp"

namespace shipdrivingtest {

using drivingtest::Keys;

constexpr float Pi = std::numbers::pi_v<float>;
// The pilots get this step of 0.1 s unless a test needs another length, such as 1 s to cancel a
// prediction or 0 to test a step without time.
constexpr float Dt = 0.1f;
// Milliseconds. It is large enough that a plan dated 6000 earlier still has a positive time.
constexpr int32_t Now = 100000;

// The light boat: top speed 36 km/h (10 m/s), path precision 5 m.
std::string Config() {
  std::string text = "class CfgVehicles {\n";
  // Many expected numbers below rest on these values: a quarter of the top speed is 2.5 m/s, and
  // the 5 m precision lies between the 3 m and 6 m offsets used in the stop manoeuvre.
  text += shiptest::ShipClass("Light", "maxSpeed = 36; armor = 10; fuelCapacity = 50; precision = 5;"
                                          "brakeDistance = 1;");
  text += "};\n";
  return text;
}

// The tolerance is relative, 1e-5 of the expected value, with a floor for small ones. An expected
// 10 may be off by 1e-4, an expected 0 by 1e-8, so a zero is checked almost exactly.
void ExpectClose(float actual, float expected, const char *what) {
  EXPECT_NEAR(actual, expected, 1e-5f * std::max(std::fabs(expected), 1e-3f)) << what;
}

// A boat whose motion, throttles, brain and steering answer the tests set.
class TestBoat : public drivingtest::Steered<ShipWithAI> {
public:
  using drivingtest::Steered<ShipWithAI>::Steered;
  float GetMass() const override { return 1000.0f; }
  // Must stay the reciprocal of GetMass, as both are fixed by hand.
  float GetInvMass() const override { return 1.0f / 1000.0f; }
  // Driver and commander are the same brain here, so code that asks for either gets the one the
  // test has set up.
  AIBrain *DriverBrain() const override { return driverBrain; }
  AIBrain *CommanderUnit() const override { return driverBrain; }
  // Moving at the speed (world and model frame alike: the boat is upright
  // along +z) and turning at the angular velocity.
  void Place(const Vector3P &speed, const Vector3P &angular = Vector3P(0, 0, 0)) {
    _speed = speed;
    _modelSpeed = speed;
    _angVelocity = angular;
  }
  // The AI pilot compares this with the present angular velocity to predict the turn, so a test
  // that sets only the present one leaves a change between the two.
  void SetLastAngVelocity(const Vector3P &value) { _lastAngVelocity = value; }
  void SetAcceleration(const Vector3P &value) { _acceleration = value; }
  void SetThrusts(float left, float right) {
    _thrustL = left;
    _thrustR = right;
  }
  void SetTurnSpeedWanted(float value) { _turnSpeedWanted = value; }
  void SetStop(const Vector3P &position, StopState state) {
    _stopPosition = position;
    _stopState = state;
  }

  // A plain pointer that keeps nothing alive: whoever sets it must hold the brain in a Ref for as
  // long as the boat is driven.
  AIBrain *driverBrain = nullptr;
};

// Gives each test a fresh boat of the light type with a brain, full fuel and a clock standing at
// Now. No terrain is made here: tests that search for shore call Land first, then Shore, and only
// then run the pilot.
class ShipDrivingTest : public airtest::AirTypeTest {
protected:
  void SetUp() override {
    airtest::AirTypeTest::SetUp();
    globals.Set(world, scene, {.time = Now, .network = &network});
    GInput().ClearKeys();
    // The config has to be in place before the type is loaded, since the class Light is defined
    // there.
    UseCrew(Config());
    type = typetest::LoadType<ShipType>("Light");
    brain = new AIBrain();
    boat = new TestBoat(type, nullptr);
    boat->SetFuel(50);
    boat->driverBrain = brain;
    // The centre of cell (2, 2) on the default 50 m terrain: 2.5 * 50 = 125. The landing spots
    // expected below are counted from this cell.
    boat->SetPosition(Vector3P(125, 0.5f, 125));
  }
  void TearDown() override {
    GInput().ClearKeys();
    // The boat goes before the brain it points to and the type it was made from.
    boat = nullptr;
    brain = nullptr;
    type = nullptr;
    // Comes before the reset, so that the global landscape pointer is not left on a terrain that
    // has been destroyed.
    globals.RestoreLandscape();
    land.reset();
    globals.Restore();
    airtest::AirTypeTest::TearDown();
  }
  // A terrain of size x size vertices with cells of the step, every vertex
  // deep under the sea (level 0).
  Landscape &Land(int size = 8, float step = 50.0f, int landRange = 8) {
    globals.RestoreLandscape();
    land = std::make_unique<Landscape>(GEngine, nullptr, true);
    // The last argument is the size of a land cell, which spans size / landRange terrain cells.
    // The division is in integers, so size should be a multiple of landRange: 4096 / 4 at 0.2 m
    // gives 204.8 m.
    EXPECT_TRUE(land->SetDimensions(landRange, landRange, size, size, step * float(size / landRange)));
    LandscapeTestAccess::SetSeaLevel(*land, 0.0f);
    for (int z = 0; z < size; ++z)
      for (int x = 0; x < size; ++x) land->SetHeight(x, z, -30.0f);
    // The global only borrows the terrain; the fixture's unique_ptr owns it until the next Land
    // call or TearDown.
    GLandscape = land.get();
    return *land;
  }
  // Makes the cell shore: the two vertices its test reads stand above the
  // sea, far enough that the neighbours sharing one of them stay under it.
  void Shore(int x, int z) {
    // A neighbour sharing one raised vertex has heights of 10 and -30, a mean of -10, which is
    // still under sea level 0. With both raised the mean is 10. The cell must have x + 1 and z + 1
    // inside the grid.
    land->SetHeight(x + 1, z, 10.0f);
    land->SetHeight(x, z + 1, 10.0f);
  }

  entitytest::WorldDouble world;
  SceneDouble scene;
  NetworkManager network;
  Ref<ShipType> type;
  Ref<AIBrain> brain;
  Ref<TestBoat> boat;
  std::unique_ptr<Landscape> land;

private:
  // Declared last and so destroyed first, while the world, scene and network handed to it still
  // exist.
  airtest::StepGlobals globals;
};

// ---- the player ----

TEST_F(ShipDrivingTest, TheKeysSetBothThrottlesAndTheTurnKeysPullThemApart) {
  // A turn key at 0.05 moves the throttles 0.15 either way from 0.33, giving 0.18 and 0.48. A full
  // turn key would push them much further, so they end at the limits of -0.5 and 1. Turning right
  // lowers the left throttle and raises the right one.
  const struct {
    const char *name;
    std::initializer_list<std::pair<UserAction, float>> keys;
    float left, right;
  } cases[] = {
      {"ahead", {{UACarForward, 1}}, 0.75f, 0.75f},
      {"ahead, turning right", {{UACarForward, 1}, {UACarRight, 1}}, -0.5f, 1.0f},
      {"ahead, turning left", {{UACarForward, 1}, {UACarLeft, 1}}, 1.0f, -0.5f},
      {"slow ahead, a third right", {{UACarSlowForward, 1}, {UACarRight, 0.05f}}, 0.18f, 0.48f},
      {"astern stays within half", {{UACarBack, 1}}, -0.5f, -0.5f},
  };
  // The same boat runs through the cases in turn, so the wanted throttles must come from the
  // present keys alone and reach their value in one step, without a ramp from the case before.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Keys(c.keys);
    boat->ManualDriver(Dt);
    ExpectClose(boat->GetThrustLWanted(), c.left, "left");
    ExpectClose(boat->GetThrustRWanted(), c.right, "right");
  }
}

TEST_F(ShipDrivingTest, TheWheelKeysMoveTheTurnSpeedWishWithinItsRange) {
  Keys({{UACarWheelRight, 1}});
  float expected = 0.0f;
  // Each 0.1 s step adds 0.075, or 0.75 per second. Six calls give 0.45, the seventh would give
  // 0.525 and is cut to 0.5, and the eighth shows that the wish stays there.
  for (int call = 0; call < 8; ++call) {
    boat->ManualDriver(Dt);
    expected = std::min(expected + 0.075f, 0.5f);
    ExpectClose(boat->GetTurnSpeedWanted(), expected, "right");
  }
  EXPECT_EQ(boat->GetTurnSpeedWanted(), 0.5f);
  Keys({{UACarWheelLeft, 1}});
  boat->ManualDriver(Dt);
  // One step back from the limit: 0.5 - 0.075. The wish starts to fall at once, so nothing was
  // stored up beyond the limit.
  ExpectClose(boat->GetTurnSpeedWanted(), 0.425f, "left");
}

TEST_F(ShipDrivingTest, TheWorldsControlLockStopsTheTurnKeysAndTheHeadControl) {
  Keys({{UACarForward, 1}, {UACarRight, 1}});
  boat->ManualDriver(Dt);
  // This unlocked run is the reference: the call count stays at 1 in the locked runs below, which
  // shows that they leave the head control alone.
  EXPECT_EQ(boat->GetKeyboardAimCall().calls, 1);
  EXPECT_EQ(boat->GetKeyboardAimCall().view, &type->GetViewPilot());
  EXPECT_FLOAT_EQ(boat->GetKeyboardAimCall().deltaT, Dt);

  // Locked by a script: the throttles stay together.
  world.DisableUserInput(true);
  Keys({{UACarForward, 1}, {UACarRight, 1}});
  boat->ManualDriver(Dt);
  EXPECT_FLOAT_EQ(boat->GetThrustLWanted(), 0.75f);
  EXPECT_FLOAT_EQ(boat->GetThrustRWanted(), 0.75f);
  EXPECT_EQ(boat->GetKeyboardAimCall().calls, 1);
  // Lifted before the display is set, so that the second lock is tested by itself.
  world.DisableUserInput(false);

  // A display that takes the keys locks them as well.
  world.SetInputBlockingDisplay(true);
  Keys({{UACarForward, 1}, {UACarRight, 1}});
  boat->ManualDriver(Dt);
  EXPECT_FLOAT_EQ(boat->GetThrustLWanted(), 0.75f);
  EXPECT_EQ(boat->GetKeyboardAimCall().calls, 1);
  world.SetInputBlockingDisplay(false);
}

TEST_F(ShipDrivingTest, NothingAskedNearAStandBrakesAndThrottleWakesTheBoat) {
  boat->Place(Vector3P(0, 0, 2));
  boat->SetEngineOff(true);
  // No keys are held and 2 m/s is slow enough to brake. The engine stays off, since an idle pilot
  // has no reason to start it.
  boat->ManualDriver(Dt);
  EXPECT_TRUE(boat->GetPilotBrake());
  EXPECT_TRUE(boat->IsEngineOff());

  // Set so that the throttle key has three things to undo: the brake, the stopped state and the
  // engine being off.
  boat->SetStopped(true);
  Keys({{UACarForward, 1}});
  boat->ManualDriver(Dt);
  EXPECT_FALSE(boat->GetPilotBrake());
  EXPECT_FALSE(boat->IsStopped());
  EXPECT_FALSE(boat->IsEngineOff());

  // Drifting at 5 m/s, nothing asked still releases the brake.
  Keys({});
  boat->Place(Vector3P(0, 0, 5));
  boat->ManualDriver(Dt);
  EXPECT_FALSE(boat->GetPilotBrake());
  // A turn wish held against the throttles counts as asking.
  boat->Place(Vector3P(0, 0, 2));
  // The speed is again 2 m/s, at which the first step braked, so the turn wish alone makes the
  // difference.
  boat->SetTurnSpeedWanted(0.3f);
  boat->ManualDriver(Dt);
  EXPECT_FALSE(boat->GetPilotBrake());
}

// ---- the AI pilot ----

TEST_F(ShipDrivingTest, OnlyAStoppingUnitKeepsTheStopStateAndAStoppedOneStands) {
  // A leftover state from a stop that was broken off. A brain in the OK state must clear it, or
  // the next stop would resume an old manoeuvre.
  boat->SetStop(Vector3P(1, 2, 3), ShipWithAI::SSMove);
  brain->SetState(BrainOK);
  boat->steering.speedWanted = 5;
  boat->AIDriver(Dt);
  EXPECT_EQ(boat->GetStopState(), ShipWithAI::SSNone);
  EXPECT_EQ(boat->steeringCalls, 1);

  brain->SetState(BrainStopped);
  // Non-zero throttles, so that the zeros checked below must have been written by the pilot.
  boat->SetThrusts(0.4f, 0.4f);
  boat->AIDriver(Dt);
  EXPECT_EQ(boat->steeringCalls, 1) << "a stopped unit asks for no steering";
  EXPECT_TRUE(boat->GetPilotBrake());
  EXPECT_EQ(boat->GetThrustLWanted(), 0.0f);
  EXPECT_EQ(boat->GetThrustRWanted(), 0.0f);
}

TEST_F(ShipDrivingTest, TheSteeringGainsFollowTheHeadingChangeAndTheTurnUnderWay) {
  // With a step of 1 s and a last angular velocity of twice the present
  // one, the expected angular velocity is exactly zero: the heading change
  // reaches the gains as the steering gave it.
  // The speed wanted is the speed made, so the common throttle stays 0.2.
  const struct {
    float heading, turn, speed, left, right;
  } cases[] = {
      // g = 2.1459156, r = 0.21459155, steer = 0.17167325.
      {0.1f, 0.2f, 2.0f, 0.2f - 0.17167325f, 0.2f + 0.17167325f},
      // Above pi/4 g is 10 (and no speed is allowed), above pi/2 r is 1:
      // steer = 8 - 7.9.
      {0.8f, 7.9f, 0.0f, 0.1f, 0.3f},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.heading);
    brain->SetState(BrainOK);
    boat->Place(Vector3P(0, 0, c.speed), Vector3P(0, c.turn, 0));
    boat->SetLastAngVelocity(Vector3P(0, c.turn * 2, 0));
    // Set again for each case because the pilot corrects the throttles it finds instead of working
    // them out afresh.
    boat->SetThrusts(0.2f, 0.2f);
    boat->steering.speedWanted = c.speed;
    boat->steering.headingWanted = c.heading;
    boat->AIDriver(1.0f);
    ExpectClose(boat->GetThrustLWanted(), c.left, "left");
    ExpectClose(boat->GetThrustRWanted(), c.right, "right");
  }
}

TEST_F(ShipDrivingTest, BendsAndHeadingChangesLimitTheSpeed) {
  const float vmax = 10.0f;
  // Both limits leave the speed alone up to pi/16 and reach their lowest at pi/4: 0.3 of the top
  // speed for a bend, 0 for a heading change. 5/32 pi lies halfway between, so it gives the means:
  // (10 + 3) / 2 = 6.5 and (10 + 0) / 2 = 5. The sign of the angle makes no difference.
  const struct {
    float bend, heading, limit;
  } cases[] = {
      {Pi / 4, 0, 3.0f},         {-Pi / 2, 0, 3.0f},          {0, Pi / 4, 0.0f},
      {0, -Pi / 4, 0.0f},        {Pi / 16, Pi / 16, vmax},    {0, 0, vmax},
      {Pi * 5 / 32, 0, 6.5f},    {0, Pi * 5 / 32, 5.0f},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "bend " << c.bend << " heading " << c.heading);
    ExpectClose(ShipWithAI::AISpeedLimit(c.bend, c.heading, vmax), c.limit, "limit");
  }
  EXPECT_EQ(ShipWithAI::AISpeedLimit(Pi, Pi, -5.0f), 0.0f) << "no negative limit";

  // Through the pilot: a bend of pi/4 holds the wish of 10 m/s to 3, the
  // speed the boat makes, so the throttles stay as they are.
  brain->SetState(BrainOK);
  boat->Place(Vector3P(0, 0, 3));
  boat->SetThrusts(0.2f, 0.2f);
  boat->steering.speedWanted = 10;
  boat->steering.secondHeading = Pi / 4;
  boat->AIDriver(Dt);
  ExpectClose(boat->GetThrustLWanted(), 0.2f, "left");
  ExpectClose(boat->GetThrustRWanted(), 0.2f, "right");
}

TEST_F(ShipDrivingTest, TheThrottlesFollowTheSpeedErrorLessAtSpeed) {
  brain->SetState(BrainOK);
  boat->SetEngineOff(true);
  boat->Place(Vector3P(0, 0, 5));
  boat->SetAcceleration(Vector3P(0, 0, 4));
  boat->SetThrusts(0.2f, 0.2f);
  boat->steering.speedWanted = 8;
  boat->AIDriver(Dt);
  // The higher the speed, the smaller the correction, down to a fifth. At 5 m/s, k is 1 - 5/17,
  // about 0.706.
  const float k = std::clamp(1.0f - 5.0f / 17.0f, 0.2f, 1.0f);
  // The error of 3 m/s asks for 6 m/s², twice its value, and the 4 m/s² already made are taken
  // off. That leaves 2 * 0.706 * 0.33, about 0.466, so the throttle goes from 0.2 to about 0.666,
  // inside the clamp.
  const float thrust = std::clamp(0.2f + (6.0f - 4.0f) * k * 0.33f, -1.0f, 1.0f);
  ExpectClose(boat->GetThrustLWanted(), thrust, "left");
  ExpectClose(boat->GetThrustRWanted(), thrust, "right");
  EXPECT_FALSE(boat->IsEngineOff()) << "a wish above 0.5 m/s starts the engine";
  EXPECT_FALSE(boat->GetPilotBrake());
}

TEST_F(ShipDrivingTest, TheBrakeHoldsWhenLittleIsAsked) {
  // The brake needs a small wish, a modest speed and a small heading change together; each of the
  // last three rows breaks one of these. The throttles go to zero just in the first row, where the
  // boat is also nearly at rest.
  const struct {
    float vz, heading, speed;
    bool brake, idle;
  } cases[] = {
      {0.3f, 0.1f, 0.3f, true, true},   {2.0f, 0.1f, 0.3f, true, false}, {4.0f, 0.4f, 0.3f, true, false},
      {6.0f, 0.4f, 0.3f, false, false}, {4.0f, 0.6f, 0.3f, false, false}, {4.0f, 0.1f, 2.0f, false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "vz " << c.vz << " heading " << c.heading << " speed " << c.speed);
    brain->SetState(BrainOK);
    boat->Place(Vector3P(0, 0, c.vz));
    // Starts from open throttles, so that an idle result cannot be a leftover zero.
    boat->SetThrusts(0.5f, 0.5f);
    boat->steering.speedWanted = c.speed;
    boat->steering.headingWanted = c.heading;
    boat->AIDriver(Dt);
    EXPECT_EQ(boat->GetPilotBrake(), c.brake);
    if (c.idle) {
      EXPECT_EQ(boat->GetThrustLWanted(), 0.0f);
      EXPECT_EQ(boat->GetThrustRWanted(), 0.0f);
    } else {
      EXPECT_NE(boat->GetThrustLWanted(), 0.0f);
    }
  }
}

TEST_F(ShipDrivingTest, AStepOfNoLengthPredictsWithTheAngularVelocityAlone) {
  brain->SetState(BrainOK);
  boat->steering.headingWanted = 0.05f;
  boat->steering.speedWanted = 3;
  boat->Place(Vector3P(0, 0, 2), Vector3P(0, 0.2f, 0));
  boat->SetThrusts(0.1f, 0.1f);

  // The same angular velocity as the last step: the expected one is it.
  boat->SetLastAngVelocity(Vector3P(0, 0.2f, 0));
  boat->AIDriver(Dt);
  const float left = boat->GetThrustLWanted(), right = boat->GetThrustRWanted();
  // Needed before the comparisons below, because two equal infinities would pass them.
  ASSERT_TRUE(std::isfinite(left) && std::isfinite(right));

  // With no time passed the change since the last step is no acceleration.
  boat->SetLastAngVelocity(Vector3P(0, 0, 0));
  // The first run moved the throttles, and the pilot corrects from where they stand, so both runs
  // must start from 0.1.
  boat->SetThrusts(0.1f, 0.1f);
  // Dividing the change of 0.2 by this step would give an infinite acceleration. The result has to
  // match the reference run instead.
  boat->AIDriver(0.0f);
  EXPECT_FLOAT_EQ(boat->GetThrustLWanted(), left);
  EXPECT_FLOAT_EQ(boat->GetThrustRWanted(), right);
}

// ---- the landing spot ----

TEST_F(ShipDrivingTest, TheLandingSpotIsBesideTheFirstShoreCellOfTheRings) {
  const Vector3P old(1, 2, 3);
  // The stop is the centre of the cell one ring nearer the boat: shore at (4, 2) gives cell (3,
  // 2), centre (175, 125). In ring 1 that is the boat's own cell. Each step along a ring tests one
  // cell per side, the lower side counted from the left, the right from below, the upper from the
  // right and the left from above. So (3, 4) at step 1 beats (4, 2) at step 2, and at equal steps
  // the lower side precedes the right.
  const struct {
    const char *name;
    std::vector<std::pair<int, int>> shore;
    Vector3P stop;
  } cases[] = {
      {"own cell", {{2, 2}}, Vector3P(125, 0.5f, 125)},
      {"ring 1, lower left corner", {{1, 1}}, Vector3P(125, 0.5f, 125)},
      {"ring 1, upper right corner", {{3, 3}}, Vector3P(125, 0.5f, 125)},
      {"ring 1, upper side", {{2, 3}}, Vector3P(125, 0.5f, 125)},
      {"ring 2, right side at step 2", {{4, 2}}, Vector3P(175, 0.5f, 125)},
      {"ring 2, the lower side's step 2 first", {{4, 2}, {2, 0}}, Vector3P(125, 0.5f, 75)},
      {"ring 2, the upper side's step 1 first", {{4, 2}, {3, 4}}, Vector3P(175, 0.5f, 175)},
      {"ring 2, left side at step 3", {{0, 1}}, Vector3P(75, 0.5f, 75)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // A new terrain per case, or the shore of earlier cases would be found first.
    Land();
    for (const auto &[x, z] : c.shore) Shore(x, z);
    // A value that none of the cases expects, so a search that fails to write its result shows up.
    boat->SetStop(old, ShipWithAI::SSNone);
    banktest::FrameLines lines;
    EXPECT_TRUE(boat->FindStopPosition());
    EXPECT_EQ(boat->GetStopPositionValue(), c.stop);
    EXPECT_TRUE(lines.lines.empty()) << testing::PrintToString(lines.lines);
  }
}

TEST_F(ShipDrivingTest, WithoutShoreTheOldSpotStaysAndTheFailureIsReported) {
  Land();
  const Vector3P old(1, 2, 3);
  boat->SetStop(old, ShipWithAI::SSNone);
  banktest::FrameLines lines;
  EXPECT_FALSE(boat->FindStopPosition());
  EXPECT_EQ(boat->GetStopPositionValue(), old);
  EXPECT_EQ(lines.Count("error: lib/ship(0) : No stop position"), 1) << testing::PrintToString(lines.lines);
}

TEST_F(ShipDrivingTest, RingsBeyondTheGridReadTheHeightsAtItsEdge) {
  // Only vertex (7, 7) stands above the sea. Cell (7, 7) lies past the
  // last vertex: its test reads (8, 7) and (7, 8), which the landscape
  // answers with the edge vertex (7, 7); no cell inside is shore.
  Land();
  land->SetHeight(7, 7, 10.0f);
  // Cell (5, 5), which puts cell (7, 7) on the corner of ring 2. The spot is then the centre of
  // cell (6, 6), 6.5 * 50 = 325.
  boat->SetPosition(Vector3P(275, 0.5f, 275));
  EXPECT_TRUE(boat->FindStopPosition());
  EXPECT_EQ(boat->GetStopPositionValue(), Vector3P(325, 0.5f, 325));

  // A boat off the grid (cell (-2, 2)) searches from there; the columns
  // left of the grid read its first column.
  Land();
  Shore(0, 2);
  // -75 / 50 is -1.5, which must round down to cell -2. Shore cell (0, 2) is then in ring 2, and
  // the spot is the centre of cell (-1, 2), at x = -25.
  boat->SetPosition(Vector3P(-75, 0.5f, 125));
  EXPECT_TRUE(boat->FindStopPosition());
  EXPECT_EQ(boat->GetStopPositionValue(), Vector3P(-25, 0.5f, 125));
}

TEST_F(ShipDrivingTest, TheSearchReachesAtMost500Metres) {
  // 4096 vertices of 0.2 m: the far edge is about 694 m from the boat.
  Land(4096, 0.2f, 4);
  ASSERT_FLOAT_EQ(land->GetTerrainGrid(), 0.2f);
  // The centre of cell 625: 625.5 * 0.2 = 125.1. The shore at (624, 624) touches it in ring 1, so
  // the spot is the boat's own cell and the search ends early.
  boat->SetPosition(Vector3P(125.1f, 0.5f, 125.1f));
  Shore(624, 624);
  banktest::FrameLines lines;
  EXPECT_TRUE(boat->FindStopPosition());
  // 500 m at 0.2 m per cell are 2500 rings. The limit is reported even though the shore is found
  // in the first ring.
  EXPECT_EQ(lines.Count("log: Limit landing spot search range 2500"), 1) << testing::PrintToString(lines.lines);
  const Vector3P stop = boat->GetStopPositionValue();
  EXPECT_NEAR(stop.X(), 125.1f, 1e-3f);
  EXPECT_NEAR(stop.Z(), 125.1f, 1e-3f);

  // The 50 m grid needs no limit.
  Land();
  Shore(4, 2);
  boat->SetPosition(Vector3P(125, 0.5f, 125));
  banktest::FrameLines quiet;
  EXPECT_TRUE(boat->FindStopPosition());
  EXPECT_FALSE(quiet.Has("Limit landing spot")) << testing::PrintToString(quiet.lines);
}

// ---- the stop manoeuvre ----

OperInfoResult Point(const Vector3P &position, float cost) {
  OperInfoResult point;
  point._pos = position;
  // The cost works as travel time in seconds: 200 m between points whose costs differ by 20 make a
  // path speed of 10 m/s.
  point._cost = cost;
  return point;
}

TEST_F(ShipDrivingTest, AStopStartsWithTheSearchAndAForcedVehiclePlan) {
  Land();
  Shore(4, 2);
  brain->SetState(BrainStopping);
  // A single step takes a boat without a stop state through the search, hands the spot to the
  // brain and leaves it waiting for the plan.
  boat->AIDriver(Dt);
  EXPECT_EQ(boat->GetStopState(), ShipWithAI::SSFindPath);
  const Vector3P stop(175, 0.5f, 125);
  EXPECT_EQ(boat->GetStopPositionValue(), stop);
  EXPECT_EQ(brain->GetWantedPosition(), stop);
  EXPECT_EQ(brain->GetWantedPrecision(), 0.0f);
  EXPECT_EQ(brain->GetPlanningMode(), VehiclePlanned);
  EXPECT_EQ(brain->GetPlannedPosition(), stop);
  bool forced = false;
  EXPECT_EQ(brain->GetExpectedDestination(forced), stop);
  EXPECT_TRUE(forced);
  // The manoeuvre takes the place of the normal steering while the unit is stopping.
  EXPECT_EQ(boat->steeringCalls, 0);
  EXPECT_EQ(boat->PredictPosition(), stop) << "a stopping boat is expected at its landing spot";
}

TEST_F(ShipDrivingTest, TheStopManoeuvresStates) {
  using SS = ShipWithAI::StopState;
  const Vector3P here(125, 0.5f, 125);
  // A path along z through the boat at 1 m/s, and one at 10 m/s.
  const std::vector<OperInfoResult> slow = {Point(Vector3P(125, 0.5f, 100), 0), Point(Vector3P(125, 0.5f, 300), 200)};
  const std::vector<OperInfoResult> fast = {Point(Vector3P(125, 0.5f, 100), 0), Point(Vector3P(125, 0.5f, 300), 20)};
  struct Case {
    const char *name;
    SS from;
    std::function<void()> set;
    SS to;
    float speed;
    int moveUpdates = 0;
  };
  // Gives the brain a path of a chosen age. A path of one point counts as no path, and the cases
  // at 4 s and 6 s lie on either side of the age at which a new plan is asked for.
  const auto path = [this](const std::vector<OperInfoResult> &points, int ageMs) {
    Path &p = brain->GetPath();
    p.Clear();
    for (const OperInfoResult &point : points) p.Add(point);
    p.SetSearchTime(Time(Now - ageMs));
  };
  // The set functions reach brain and boat through the fixture, so they act on the new pair that
  // the loop makes before calling them. The speed is what the manoeuvre asks for, even where the
  // state changes in the same call.
  const Case cases[] = {
      {"a busy planner is waited for", ShipWithAI::SSFindPath,
       [&] {
         brain->SetPlannerBusy(true);
         brain->GetPlannedPath().Add(Point(here, 0));
       },
       ShipWithAI::SSFindPath, 0},
      {"a finished plan is followed", ShipWithAI::SSFindPath,
       [&] {
         for (const OperInfoResult &point : fast) brain->GetPlannedPath().Add(point);
       },
       ShipWithAI::SSMove, 0},
      {"no path, the spot 3 m off: stand", ShipWithAI::SSMove,
       [&] {
         path({Point(here, 0)}, 6000);
         boat->SetStop(here + Vector3P(3, 0, 0), ShipWithAI::SSMove);
       },
       ShipWithAI::SSStop, 0},
      {"no path, the spot 20 m off, the plan 6 s old: plan again", ShipWithAI::SSMove,
       [&] {
         path({Point(here, 0)}, 6000);
         boat->SetStop(here + Vector3P(20, 0, 0), ShipWithAI::SSMove);
       },
       ShipWithAI::SSNone, 0},
      {"no path, the plan 4 s old: wait", ShipWithAI::SSMove, [&] { path({Point(here, 0)}, 4000); },
       ShipWithAI::SSMove, 0},
      {"no path, the unit planning: wait", ShipWithAI::SSMove,
       [&] {
         path({Point(here, 0)}, 6000);
         brain->SetState(BrainPlanning);
       },
       ShipWithAI::SSMove, 0},
      {"on the path: its speed", ShipWithAI::SSMove, [&] { path(slow, 0); }, ShipWithAI::SSMove, 1.0f},
      {"6 m beside the path: a quarter of the top speed", ShipWithAI::SSMove,
       [&] {
         path(slow, 0);
         boat->SetPosition(here + Vector3P(6, 0, 0));
       },
       ShipWithAI::SSMove, 2.5f},
      {"12 m beside the path: plan again", ShipWithAI::SSMove,
       [&] {
         path(slow, 0);
         boat->SetPosition(here + Vector3P(12, 0, 0));
       },
       ShipWithAI::SSNone, 2.5f},
      {"at the path's end: stand", ShipWithAI::SSMove,
       [&] { path({Point(Vector3P(125, 0.5f, 100), 0), Point(here + Vector3P(0, 0, 4), 29)}, 0); },
       ShipWithAI::SSStop, 1.0f},
      {"10 m from the spot: slow", ShipWithAI::SSMove,
       [&] {
         path(fast, 0);
         boat->SetStop(here + Vector3P(0, 0, 10), ShipWithAI::SSMove);
       },
       ShipWithAI::SSMove, 2.5f},
      {"3 m from the spot at rest: stand", ShipWithAI::SSMove,
       [&] {
         path(fast, 0);
         boat->SetStop(here + Vector3P(0, 0, 3), ShipWithAI::SSMove);
       },
       ShipWithAI::SSStop, 0.0f},
      {"3 m from the spot, still moving: slow to 0", ShipWithAI::SSMove,
       [&] {
         path(fast, 0);
         boat->SetStop(here + Vector3P(0, 0, 3), ShipWithAI::SSMove);
         boat->Place(Vector3P(0, 0, 2));
       },
       ShipWithAI::SSMove, 0.0f},
      {"the timed limit holds", ShipWithAI::SSMove,
       [&] {
         path(fast, 0);
         boat->SetTemporarySpeedLimit(4.0f, Time(Now + 1000));
       },
       ShipWithAI::SSMove, 4.0f},
      {"standing: the unit moves on", ShipWithAI::SSStop, [&] { boat->Place(Vector3P(0, 0, -0.5f)); },
       ShipWithAI::SSNone, 0, 1},
      {"still moving: wait", ShipWithAI::SSStop, [&] { boat->Place(Vector3P(0, 0, 2)); }, ShipWithAI::SSStop, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    brain = new AIBrain();
    brain->SetState(BrainStopping);
    boat = new TestBoat(type, nullptr);
    boat->SetFuel(50);
    boat->driverBrain = brain;
    boat->SetPosition(here);
    // The spot lies 100 m ahead by default, so cases that don't move it stay clear of the rules
    // for being close to it.
    boat->SetStop(here + Vector3P(0, 0, 100), c.from);
    boat->SetGetInTime(Time(1));
    c.set();
    // Taken before the call, so that the busy case can show that the brain's path was left as it
    // was.
    const int planned = brain->GetPath().Size();
    // -1 is a speed that none of the cases expects, so a wish the manoeuvre leaves unwritten fails
    // the check, including where 0 is expected.
    float speed = -1, heading = -1, bend = -1;
    boat->StopManoeuvre(brain, speed, heading, bend);
    EXPECT_EQ(boat->GetStopState(), c.to);
    ExpectClose(speed, c.speed, "speed wanted");
    EXPECT_EQ(brain->GetMoveStateUpdates(), c.moveUpdates);
    if (c.from == ShipWithAI::SSFindPath) {
      EXPECT_EQ(brain->GetPathPlanningSteps(), 1);
      // A finished plan must arrive in the path with both its points, while a plan still being
      // worked on must not be copied over.
      EXPECT_EQ(brain->GetPath().Size(), c.to == ShipWithAI::SSMove ? 2 : planned);
    }
    if (c.from == ShipWithAI::SSMove && brain->GetPath().Size() >= 2) {
      EXPECT_FALSE(boat->IsEngineOff()) << "the engine runs along the path";
    }
    EXPECT_EQ(boat->GetGetInTime(), Time(c.moveUpdates ? Now : 1)) << "the get-in timeout is refreshed on the stand";
  }
}

TEST_F(ShipDrivingTest, ALeadingBoatKeepsToItsFormationSpeedUnlessAnOrderSetsThePace) {
  Ref<AIUnit> leader = new AIUnit(nullptr);
  Ref<AIGroup> group = new AIGroup();
  Ref<AISubgroup> subgroup = new AISubgroup();
  group->AddSubgroup(subgroup);
  group->SetMainSubgroup(subgroup);
  group->AddUnit(leader);
  group->SetLeader(leader);
  subgroup->AddUnit(leader);
  subgroup->SelectLeader(leader);
  // The formation speed is tested for a leading unit, so the rest would prove nothing if this
  // setup failed.
  ASSERT_TRUE(leader->IsSubgroupLeader());

  leader->SetState(BrainStopping);
  Path &path = leader->GetPath();
  path.Add(Point(Vector3P(125, 0.5f, 100), 0));
  path.Add(Point(Vector3P(125, 0.5f, 300), 20));
  path.SetSearchTime(Time(Now));
  boat->driverBrain = leader;
  // 100 m from the boat, too far for the slowing near the spot to hide the formation limit.
  boat->SetStop(Vector3P(125, 0.5f, 225), ShipWithAI::SSMove);
  boat->SetLimitSpeed(4.0f);
  float speed = 0, heading = 0, bend = 0;
  boat->StopManoeuvre(leader, speed, heading, bend);
  // The path allows 200 m / 20 s = 10 m/s, and the limit of 4 cuts it.
  ExpectClose(speed, 4.0f, "formation speed");

  group->SetLeadingOrderInForce(true);
  boat->StopManoeuvre(leader, speed, heading, bend);
  ExpectClose(speed, 10.0f, "the path's speed");
  // The leader belongs to this test and is gone before TearDown releases the boat.
  boat->driverBrain = nullptr;
  subgroup->ClearCommands();
}

} // namespace shipdrivingtest
