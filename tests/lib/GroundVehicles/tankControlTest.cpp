// The tank's driving: the player's throttle, brake latches, steering and
// aiming keys; the AI driver's wishes and brake from the pilots' values;
// the AI tank's step flags and its gunnery gate.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "El/Math/fastScalar.hpp"
#include "El/Math/random.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/GroundVehicles/tankControl.hpp"
#include "lib/GroundVehicles/tankType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/GroundVehicles/drivingFixture.hpp"
#include "tests/lib/GroundVehicles/tankFixture.hpp"

namespace tankcontroltest {

using drivingtest::Keys;

// Drives one tank through single steps of 0.1 s and checks the thrust wishes, brake, latches and
// flags that each step leaves behind. The fixture loads the Tracked class, builds the tank on it
// and keeps an AIBrain ready for the tests that need a driver. Player tests feed keys and call
// Drive, which sets the speed and then runs ManualDriver; AI tests set the pilots' answer and call
// AIDriver. Latches, flags and counters live in the tank between steps, so the cases of a test run
// in a fixed order or reset what they depend on.
const std::string Config = "class CfgVehicles {" + tanktest::TrackedClasses() + "};\n";

// The pilots' answer the test gives, and which pilot gave it.
struct PilotAnswer {
  float speed = 0.0f, heading = 0.0f, ahead = 0.0f;
};

// A tank with a fixed mass whose driver brain and pilots the test supplies. Both pilots hand out
// the same answer but count separately, so a test can tell which one was asked, or that neither
// was.
class TestTank : public TankWithAI {
public:
  using TankWithAI::TankWithAI;
  float GetMass() const override { return 40000.0f; }
  float GetInvMass() const override { return 1.0f / 40000.0f; }
  AIBrain *DriverBrain() const override { return driver; }
  void LeaderPilot(PilotOutput &out) override {
    ++leaderCalls;
    Fill(out);
  }
  // Returns false, yet the AI driver test still expects wishes made from the values filled in
  // here.
  bool FormationPilot(PilotOutput &out) override {
    ++memberCalls;
    Fill(out);
    return false;
  }
  // Takes the speed in model space, as the cases state it, and rotates it into the world for
  // SetSpeed. UpdateModelSpeed must follow, so that the speed along the tank's own axis matches
  // before a driver step reads it.
  void SetModelSpeed(const Vector3P &speed) {
    SetSpeed(Transform().Rotate(speed));
    UpdateModelSpeed();
  }
  void SetAngularVelocity(const Vector3P &w) { _angVelocity = w; }
  void Fill(PilotOutput &out) const {
    out.speedWanted = answer.speed;
    out.headingWanted = answer.heading;
    out.secondHeading = answer.ahead;
  }
  AIBrain *driver = nullptr;
  PilotAnswer answer;
  int leaderCalls = 0, memberCalls = 0;
};

class TankControlTest : public tanktest::TrackedTypeTest<drivingtest::ViewWorld> {
protected:
  // The globals come first, because loading the type and building the tank happen in the world
  // they set up. The tank needs the type, so it is made after Load.
  void SetUp() override {
    SetUpGlobals({.time = 100000});
    drivingKeys.Set();
    UseCrew(Config);
    type = Load("Tracked");
    tank = new TestTank(type, nullptr);
    tank->SetFuel(100);
    tank->SetFuelCapacity(100);
    brain = new AIBrain();
  }
  // Lets go of the tank before its type, and of both before the base fixture clears its list of
  // types and restores the globals.
  void TearDown() override {
    tank = nullptr;
    brain = nullptr;
    type = nullptr;
    drivingKeys.Restore();
    TrackedTypeTest::TearDown();
  }
  // One player step at z m/s along the tank's axis; negative z is reversing. The keys must be fed
  // before the call.
  void Drive(float z) {
    tank->SetModelSpeed(Vector3P(0, 0, z));
    tank->ManualDriver(0.1f);
  }

  Ref<TankType> type;
  Ref<TestTank> tank;
  Ref<AIBrain> brain;

private:
  drivingtest::DrivingKeys drivingKeys;
};

// ---- the player's driving ----

TEST_F(TankControlTest, TheThrottleKeysSetBothWishesAndStartTheEngine) {
  // The wish is the key's value times a factor: 0.75 for forward and back, 0.33 for slow, 1 for
  // fast or with turbo. In the last row 0.05 x 0.33 = 0.0165, too little to start the engine or
  // free the tank.
  const struct {
    std::vector<std::pair<UserAction, float>> keys;
    float wish;
    bool starts;
  } cases[] = {
      {{{UACarForward, 1}}, 0.75f, true},
      {{{UACarForward, 1}, {UAVehicleTurbo, 1}}, 1.0f, true},
      {{{UACarFastForward, 1}}, 1.0f, true},
      {{{UACarSlowForward, 1}}, 0.33f, true},
      {{{UACarBack, 1}}, -0.75f, true},
      {{{UACarSlowForward, 0.05f}}, 0.0165f, false},
  };
  // Engine, stopped flag and brake are put back before each case, otherwise a start in one row
  // would hide a missing start in the next.
  for (const auto &c : cases) {
    GInput().ClearKeys();
    for (const auto &[action, value] : c.keys) GInput().FeedActionValue(action, value);
    tank->SetEngineOff(true);
    tank->SetStopped(true);
    tank->SetPilotBrake(false);
    Drive(0);
    SCOPED_TRACE(c.wish);
    EXPECT_NEAR(tank->GetThrustLWanted(), c.wish, 1e-5f);
    EXPECT_NEAR(tank->GetThrustRWanted(), c.wish, 1e-5f);
    EXPECT_EQ(tank->IsEngineOn(), c.starts);
    EXPECT_EQ(tank->IsStopped(), !c.starts);
    // A tank at rest asked for almost nothing holds its brake.
    EXPECT_EQ(tank->GetPilotBrake(), !c.starts);
  }
}

TEST_F(TankControlTest, AThrottleAgainstTheMotionLatchesTheBrakeUntilStoppedAndPressedAgain) {
  // Back at 3 m/s forward: the latch asks for the full -1, not the -0.75 the key alone would give.
  Keys({{UACarBack, 1}});
  Drive(3);
  EXPECT_TRUE(tank->IsBrakeLatchForward());
  EXPECT_FLOAT_EQ(tank->GetThrustLWanted(), -1.0f);
  EXPECT_FLOAT_EQ(tank->GetThrustRWanted(), -1.0f);
  EXPECT_TRUE(tank->GetPilotBrake());

  // Nearly stopped while still latched: the brake thrust eases off and the
  // stop holds the brake.
  Drive(0.05f);
  EXPECT_NEAR(tank->GetThrustLWanted(), -0.5f, 1e-5f);
  EXPECT_NEAR(tank->GetThrustRWanted(), -0.5f, 1e-5f);
  EXPECT_TRUE(tank->IsStoppedByBrake());
  EXPECT_FALSE(tank->IsBrakeLatchForward());
  EXPECT_FALSE(tank->IsBrakeLatchReverse());

  // The rows continue from the stop above and must stay in this order. The wish follows the key at
  // once, 0.3 x 0.75 = 0.225, but the brake holds until the key is pressed harder: 0.3 still
  // holds, 0.4 lets go.
  const struct {
    float forward;
    bool stopped;
    float wish;
  } after[] = {{0.0f, true, 0.0f}, {0.3f, true, 0.225f}, {0.4f, false, 0.3f}};
  for (const auto &c : after) {
    Keys({{UACarForward, c.forward}});
    Drive(0);
    SCOPED_TRACE(c.forward);
    EXPECT_EQ(tank->IsStoppedByBrake(), c.stopped);
    EXPECT_EQ(tank->GetPilotBrake(), c.stopped);
    EXPECT_NEAR(tank->GetThrustLWanted(), c.wish, 1e-5f);
  }

  Keys({{UACarForward, 1}});
  // The mirror case: forward while rolling back sets the other latch and brakes with +1.
  Drive(-3);
  EXPECT_TRUE(tank->IsBrakeLatchReverse());
  EXPECT_FLOAT_EQ(tank->GetThrustLWanted(), 1.0f);
  EXPECT_FLOAT_EQ(tank->GetThrustRWanted(), 1.0f);
}

TEST_F(TankControlTest, TurnKeysPivotAtRestAndTheWheelMovesTheDifferentialValue) {
  // At rest the turn key drives the tracks against each other, the right key lowering the left
  // wish. A key of 0.25 gives 0.45, which is 1.8 times the key; the full key ends at the limit of
  // 1.
  const struct {
    float right, left, rightWish;
  } pivots[] = {{0.25f, -0.45f, 0.45f}, {1.0f, -1.0f, 1.0f}};
  for (const auto &c : pivots) {
    Keys({{UACarRight, c.right}});
    Drive(0);
    SCOPED_TRACE(c.right);
    EXPECT_NEAR(tank->GetThrustLWanted(), c.left, 1e-5f);
    EXPECT_NEAR(tank->GetThrustRWanted(), c.rightWish, 1e-5f);
  }

  const struct {
    float z, step;
  } wheels[] = {{0.0f, 0.0225f}, {20.0f, 0.045f}};
  for (const auto &c : wheels) {
    // Starts from zero so that the value read back is the change of one step. At 20 m/s that
    // change is twice the one at rest.
    tank->SetTurnSpeedWanted(0);
    Keys({{UACarWheelRight, 1}});
    Drive(c.z);
    EXPECT_NEAR(tank->GetTurnSpeedWanted(), c.step, 1e-5f) << c.z;
  }
}

TEST_F(TankControlTest, ARotationUnderWayIsBrakedAndAFastReverseTurnIsLimited) {
  Keys({});
  tank->SetAngularVelocity(Vector3P(0, 0.5f, 0));
  Drive(0);
  // Repeats the prediction by hand: the rotation of 0.5 rad/s is applied to the identity for 0.1
  // s, and the heading of the resulting direction is compared with straight ahead. That is a turn
  // of about 0.05 rad, so the wishes come to about 0.4 either way and the limits of 1 do not cut
  // in.
  Matrix3P skew;
  skew.SetCrossProductMatrix(Vector3P(0, 0.5f, 0));
  Matrix3P turned = skew * M3Identity;
  turned *= 0.1f;
  const Vector3P d = (M3Identity + turned).Direction();
  const float turn = AngleDifference(0.0f, std::atan2(d.X(), d.Z()));
  // The wishes oppose the rotation: the left track pushes forward.
  EXPECT_NEAR(tank->GetThrustLWanted(), std::fmin(-turn * 8, 1.0f), 1e-5f);
  EXPECT_NEAR(tank->GetThrustRWanted(), std::fmax(turn * 8, -1.0f), 1e-5f);

  // Reversing at speed against the motion: the turn is held to 0.05.
  tank->SetAngularVelocity(Vector3P(0, 0, 0));
  tank->SetStopped(false);
  Keys({{UACarForward, 1}, {UACarRight, 1}});
  tank->SetModelSpeed(Vector3P(0, 0, -10));
  // Sets the reverse latch by hand, so the step starts with the braking already under way.
  tank->SetBrakeLatches(false, true);
  tank->ManualDriver(0.1f);
  // The latch brakes with +1; the turn of 0.05 x 8 lowers the left side.
  EXPECT_NEAR(tank->GetThrustLWanted(), 0.6f, 1e-5f);
  // The same 0.4 would raise the right side to 1.4, which is cut to 1.
  EXPECT_NEAR(tank->GetThrustRWanted(), 1.0f, 1e-5f);
}

TEST_F(TankControlTest, ARotationThatIsNotFiniteGivesNoTurn) {
  Keys({{UACarForward, 1}});
  // A NaN here would spread through the predicted heading into both wishes. The wishes must equal
  // those of the forward key alone, and the heading passed on to the aiming must stay finite.
  tank->SetAngularVelocity(Vector3P(0, std::numeric_limits<float>::quiet_NaN(), 0));
  Drive(0);
  EXPECT_FLOAT_EQ(tank->GetThrustLWanted(), 0.75f);
  EXPECT_FLOAT_EQ(tank->GetThrustRWanted(), 0.75f);
  EXPECT_TRUE(std::isfinite(tank->GetKeyboardAimCall().predictedHeading));
}

TEST_F(TankControlTest, TheBrakeFollowsAThrustAgainstTheMotionAtSpeed) {
  // A key of 0.6 against 6 m/s brakes without setting the latch, so the forward key takes effect
  // in the next step and the brake is released.
  Keys({{UACarBack, 0.6f}});
  Drive(6);
  EXPECT_FALSE(tank->IsBrakeLatchForward());
  EXPECT_TRUE(tank->GetPilotBrake());
  Keys({{UACarForward, 1}});
  Drive(6);
  EXPECT_FALSE(tank->GetPilotBrake());
}

TEST_F(TankControlTest, TheAimingKeysAimInCargoAndVerticallyInTheInsideView) {
  // The axes are the keys times three: 0.5 gives 1.5 and 0.25 gives 0.75. Cargo passes both on,
  // view mode 2 only the vertical one, and the last row neither.
  const struct {
    bool cargo;
    int viewMode;
    float heading, dive;
  } cases[] = {{true, 0, 1.5f, 0.75f}, {false, 2, 0.0f, 0.75f}, {false, 0, 0.0f, 0.0f}};
  for (const auto &c : cases) {
    // A global, not part of the fixture's world; the last row leaves it false for the tests that
    // follow.
    GForceCommandingMode = c.cargo;
    world.viewMode = c.viewMode;
    Keys({{UACarAimRight, 0.5f}, {UACarAimUp, 0.25f}});
    Drive(0);
    const Transport::KeyboardAimCall &aim = tank->GetKeyboardAimCall();
    SCOPED_TRACE(c.viewMode);
    EXPECT_NEAR(aim.heading, c.heading, 1e-5f);
    EXPECT_NEAR(aim.dive, c.dive, 1e-5f);
    EXPECT_FLOAT_EQ(aim.deltaT, 0.1f);
    EXPECT_EQ(aim.view, &type->GetViewPilot());
  }
}

// ---- the AI driver ----

TEST_F(TankControlTest, TheAIDriverTurnsThePilotsValuesIntoWishesAndBrake) {
  constexpr float Pi = std::numbers::pi_v<float>;
  // The maxSpeed of 60 km/h from the configuration, in m/s.
  const float vMax = 60.0f / 3.6f;
  // The speed allowed for the heading wanted falls from vMax at Pi/8 to 0 at Pi/2. A heading of
  // 0.4 lies just past Pi/8, so nearly the full 16.67 m/s remains.
  const float limit2 = InterpolateClamped(0.4f, Pi / 8, Pi / 2, vMax, 0);
  ASSERT_NEAR(limit2, 16.56338f, 1e-4f);
  // For the turn ahead the allowed speed falls from vMax at Pi/8 to 3 m/s at Pi/4. 3 Pi/16 is
  // halfway, which gives the mean of 16.67 and 3.
  const float limitAhead = InterpolateClamped(3 * Pi / 16, Pi / 8, Pi / 4, vMax, 3);
  ASSERT_NEAR(limitAhead, 9.833333f, 1e-4f);
  // The wishes match 0.66 per m/s of speed error, cut at 1, with half the heading taken from the
  // left and added to the right. For speed 1 and heading 0.4 at rest: 0.66 - 0.2 = 0.46 and 0.66 +
  // 0.2 = 0.86. The two rows at 2 m/s differ only in heading, and the larger one keeps the brake
  // off. Pilot values that are not finite must end in no thrust and a held brake.
  const struct {
    PilotAnswer answer;
    float z;
    float left, right;
    bool brake;
  } cases[] = {
      {{10, 0, 0}, 0, 1, 1, false},
      {{1, 0, 0}, 0.5f, 0.33f, 0.33f, false},
      {{1, 0.4f, 0}, 0, 0.46f, 0.86f, false},
      // A right-angle turn allows no speed: only the turn is asked for.
      {{10, Pi / 2, 0}, 0, -Pi / 4, Pi / 4, false},
      // A sharp turn ahead limits the speed to 3 m/s, still the full thrust.
      {{10, 0, Pi / 4}, 0, 1, 1, false},
      {{0, 0.01f, 0}, 0.3f, 0, 0, true},
      {{0.3f, 0.3f, 0}, 2, 0.0f, 0.0f, true},
      {{0.3f, 0.6f, 0}, 2, 0.0f, 0.0f, false},
      {{std::numeric_limits<float>::quiet_NaN(), 0, 0}, 0, 0, 0, true},
      {{0, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}, 0, 0, 0, true},
  };
  tank->driver = brain;
  for (const auto &c : cases) {
    tank->answer = c.answer;
    tank->SetThrusts(0, 0);
    tank->SetEngineOff(true);
    // A value other than zero, so that the check below proves the AI driver clears the player's
    // wheel turn.
    tank->SetTurnSpeedWanted(0.5f);
    tank->SetModelSpeed(Vector3P(0, 0, c.z));
    tank->AIDriver(0.1f);
    SCOPED_TRACE(c.answer.speed);
    SCOPED_TRACE(c.answer.heading);
    EXPECT_EQ(tank->GetPilotBrake(), c.brake);
    EXPECT_FLOAT_EQ(tank->GetTurnSpeedWanted(), 0.0f);
    if (c.z == 2) {
      // At 2 m/s the wishes are the speed error's, checked for finiteness.
      EXPECT_TRUE(std::isfinite(tank->GetThrustLWanted()));
      continue;
    }
    EXPECT_NEAR(tank->GetThrustLWanted(), c.left, 1e-5f);
    EXPECT_NEAR(tank->GetThrustRWanted(), c.right, 1e-5f);
  }
  // The ten rows asked the formation pilot once each, since the counter is never reset.
  EXPECT_EQ(tank->memberCalls, 10);
}

TEST_F(TankControlTest, TheStoppingAndStoppedStatesAskNoPilot) {
  tank->driver = brain;
  // An answer that would give thrust if a pilot were asked, so the zero wishes below mean
  // something.
  tank->answer = {10, 1, 0};
  brain->SetState(9);
  tank->SetModelSpeed(Vector3P(0, 0, 0));
  tank->AIDriver(0.1f);
  EXPECT_FLOAT_EQ(tank->GetThrustLWanted(), 0);
  EXPECT_FLOAT_EQ(tank->GetThrustRWanted(), 0);
  EXPECT_TRUE(tank->GetPilotBrake());

  brain->SetState(7);
  // The update count carries over from row to row. It rises at 0.5 and at -0.9 m/s but not at 2,
  // so the size of the speed decides, not its sign.
  const struct {
    float z;
    int updates;
  } cases[] = {{0.5f, 1}, {2.0f, 1}, {-0.9f, 2}};
  for (const auto &c : cases) {
    tank->SetModelSpeed(Vector3P(0, 0, c.z));
    tank->AIDriver(0.1f);
    EXPECT_EQ(brain->GetMoveStateUpdates(), c.updates) << c.z;
  }
  EXPECT_EQ(tank->memberCalls + tank->leaderCalls, 0);
}

TEST_F(TankControlTest, WithoutADriverBrainTheAIDriverChangesNothing) {
  // Two different values, one of them negative, so that clearing, swapping or overwriting the
  // wishes would show.
  tank->SetThrustsWanted(0.4f, -0.2f);
  tank->SetTurnSpeedWanted(0.3f);
  tank->AIDriver(0.1f);
  EXPECT_FLOAT_EQ(tank->GetThrustLWanted(), 0.4f);
  EXPECT_FLOAT_EQ(tank->GetThrustRWanted(), -0.2f);
  EXPECT_FLOAT_EQ(tank->GetTurnSpeedWanted(), 0.3f);
  EXPECT_EQ(tank->memberCalls, 0);
}

// ---- the AI tank's step ----

TEST_F(TankControlTest, TheStepSetsTheUpsideDownAndDeadFlagsThenRunsTheTanksStep) {
  // The limit belongs to the upright side: an up vector with Y of exactly 0.3 does not count as
  // upside down.
  const struct {
    float upY;
    bool upsideDown;
  } cases[] = {{0.29f, true}, {0.3f, false}};
  for (const auto &c : cases) {
    Matrix4P frame = MIdentity;
    // Z is chosen so that the up vector has length 1. The direction (0, -Z, Y) is at right angles
    // to it, so the frame is a proper rotation.
    const Vector3P up(0, c.upY, std::sqrt(1 - c.upY * c.upY));
    frame.Orientation().SetUpAndDirection(up, Vector3P(0, -up.Z(), up.Y()));
    tank->SetTransform(frame);
    tank->SetThrustsWanted(1, 1);
    tank->Simulate(0.1f, SimulationImportance(0));
    EXPECT_EQ(tank->IsUpsideDown(), c.upsideDown) << c.upY;
    // Without a driver the tank's own step lets the wishes fade.
    EXPECT_LT(tank->GetThrustLWanted(), 1.0f);
  }
  EXPECT_FALSE(tank->IsDead());
  // The damage is set between two steps; the dead flag is checked after the next step, which has
  // to take it over.
  tank->SetDamage(1.0f);
  tank->Simulate(0.1f, SimulationImportance(0));
  EXPECT_TRUE(tank->IsDead());
}

TEST_F(TankControlTest, TheAIGunneryRunsOnlyWhileNeitherDeadNorUpsideDown) {
  const TurretContext context;
  const struct {
    bool dead, upsideDown;
    int steps;
  } cases[] = {{false, false, 1}, {true, false, 1}, {false, true, 1}, {false, false, 2}};
  // The flags are set by hand and Simulate is not called, as it would work them out again. The
  // steps add up over the rows: the two blocked rows leave the count at 1 and the last one raises
  // it to 2.
  for (const auto &c : cases) {
    tank->SetDead(c.dead);
    tank->SetUpsideDown(c.upsideDown);
    tank->AIGunner(context, 0.1f);
    EXPECT_EQ(tank->GetAIGunnerSteps(), c.steps);
  }
}

} // namespace tankcontroltest
