// The concrete bird: construction, the creator row, landing and taking
// off, ownership by an ambient area, the state-machine conditions and
// actions, the steering states, the AI step, the autopilot and the far
// bird's step. Birds of mass 1 fly over a flat landscape at height 0 with
// the world double's clock and the seeded random generator.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/AirVehicles/seaGullAuto.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace seagullautotest {

using testsupport::ExpectNear;

// The moves graph: Fly -> Glide -> Land by simple edges; "default" means
// Fly in the general map and Land while gliding; "rest" means no move.
const char *const AutoConfig = R"(
class CfgSkeletons { class BirdSkeleton { isDiscrete = 0; skeletonBones[] = {"body", "", "wing", "body"}; }; };
class BirdMoves {
  skeletonName = "BirdSkeleton";
  class ManActions { default = ""; glide = ""; rest = ""; };
  class Actions {
    class NoActions { turnSpeed = 0; upDegree = 0; limitFast = 0; useFastMove = 0; default = "Fly"; glide = "Glide"; rest = ""; };
    class GlideActions : NoActions { default = "Land"; };
  };
  class Interpolations {};
  transitionsInterpolated[] = {};
  transitionsSimple[] = {"Fly", "Glide", 1, "Glide", "Land", 1};
  transitionsDisabled[] = {};
  class Default {
    file = ""; looped = 0; preload = 0; Actions = "NoActions"; speed = 1; relSpeedMin = 0; relSpeedMax = 1000;
    soundEnabled = 0; soundOverride = ""; soundEdge[] = {}; equivalentTo = ""; interpolationSpeed = 6;
    interpolationRestart = 1; walkcycles = 1; terminal = 0;
    connectFrom[] = {}; connectTo[] = {}; interpolateWith[] = {}; interpolateTo[] = {}; interpolateFrom[] = {};
    connectAs = "";
  };
  class States {
    class Fly : Default {};
    class Glide : Default { Actions = "GlideActions"; };
    class Land : Default {};
  };
};
class CfgVehicles {
  class Bird {
    scope = 2; simulation = "seagull";
    minHeight = 5; avgHeight = 20; maxHeight = 50; maxSpeed = 20; minSpeed = 5; straightDistance = 100;
    acceleration = 4; turning = 1;
    airFriction2[] = {0, 0, 0.1}; airFriction1[] = {0, 0, 0.2}; airFriction0[] = {0, 0, 0.3};
    canBeShot = 1; singSound[] = {"", 1, 1}; flySound[] = {"", 1, 1};
  };
  class MovedBird : Bird { Moves = "BirdMoves"; };
};
)";

// A bird of mass 1.
class AutoGull : public SeaGullAuto {
public:
  using SeaGullAuto::SeaGullAuto;
  // The mass and its inverse must agree, so both are 1. With unit mass a force and the
  // acceleration it gives have the same number, which keeps the expected values short.
  float GetMass() const override { return 1; }
  float GetInvMass() const override { return 1; }
  float GetRadius() const override { return 0.5f; }
  // Writes the world-space speed and then derives the model-space one from it. Without the second
  // call GetSpeed and GetModelSpeed would disagree until something else refreshed the model speed.
  void SetMotion(const Vector3P &speed) {
    _speed = speed;
    UpdateModelSpeed();
  }
  // Sets the contact flag directly, so a bird can be in the air before any step has worked out its
  // contact with the ground.
  void SetLand(bool land) { _landContact = land; }
  // Sets the bare owner link. SetAmbient would also raise the bird to a random height and pick a
  // target, which would spoil tests that count on the position (80, 20, 80).
  void SetOwnerLink(RefCount *owner) { _ambient = owner; }
};

// Swaps the globals the bird reads (landscape, world, clock, random generator) for known ones and
// puts them back afterwards. Type() depends on the configuration loaded in SetUp, so it can be
// called from a test body but not earlier.
class SeaGullAutoTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    // The height function returns 0 for every grid point, so a height above the ground and a world
    // Y are the same number in the tests below.
    GLandscape = &terrain.Make(4, 16, 10.0f, [](int, int) { return 0.0f; });
    Use(AutoConfig);
    previousWorld = GWorld;
    GWorld = &world;
    previousTime = Glob().time;
    // The clock counts milliseconds and moves only when a test changes it. Waits and timers can
    // therefore be compared exactly.
    Glob().time = 100000;
    previousRandom = GRandGen;
    // A fixed seed makes the random targets and waits the same in each run. The tests still check
    // ranges, not the drawn values, so a change in the number of draws does not break them.
    GRandGen = RandomGenerator(0, 4321);
  }
  // The order matters: the world lets go of its vehicles while GWorld and GLandscape still point
  // to live objects, and the landscape pointer is cleared before the landscape itself is
  // destroyed.
  void TearDown() override {
    GInput().ClearKeys();
    world.Clear();
    GRandGen = previousRandom;
    Glob().time = previousTime;
    GWorld = previousWorld;
    GLandscape = nullptr;
    terrain.landscape.reset();
    // The fixture's own reference to the type has to go before the moves types, the type bank and
    // the configuration are cleared, or the type would outlive the data it was built from.
    type = nullptr;
    SeaGullMovesTypes().Clear();
    ClearTypesAndConfig();
  }
  // Makes the type on first use and keeps it, so the birds of one test share one type. The result
  // is null if the bank builds something other than a SeaGullType for "Bird".
  SeaGullType *Type() {
    if (!type) type = dynamic_cast<SeaGullType *>(VehicleTypes().New("Bird").GetRef());
    return type.GetRef();
  }
  // A bird at (80, height, 80) heading +z, in the air.
  Ref<AutoGull> Bird(float height = 20, SeaGullType *of = nullptr) {
    // A null type means the plain "Bird" type; the moves graph test passes its own.
    Ref<AutoGull> bird = new AutoGull(of ? of : Type());
    bird->SetPosition(Vector3P(80, height, 80));
    bird->SetLand(false);
    return bird;
  }
  // Asks a state-machine condition by name, as the state machine would. The factory hands over a
  // new function object, which the unique_ptr deletes. An unknown name gives -1, which is neither
  // of the answers 0 and 1, so the caller's comparison fails too.
  float Condition(AutoGull &bird, const char *name, std::initializer_list<float> params = {}) {
    std::unique_ptr<FSMEntityConditionFunc> function(SeaGullAuto::NewFSMCondition(name));
    EXPECT_NE(function, nullptr) << name;
    return function ? function->Call(&bird, nullptr, params.begin(), int(params.size())) : -1;
  }
  void Action(AutoGull &bird, const char *name, std::initializer_list<float> params = {}) {
    std::unique_ptr<FSMEntityActionFunc> function(SeaGullAuto::NewFSMEnterAction(name));
    // ASSERT_NE leaves only this helper, not the test that called it. It keeps the null function
    // from being called, while the test body runs on with the failure recorded.
    ASSERT_NE(function, nullptr) << name;
    function->Call(&bird, nullptr, params.begin(), int(params.size()));
  }
  static constexpr float Dt = 0.1f;

  terraintest::TerrainLandscapeScope terrain;
  entitytest::WorldDouble world;
  Ref<SeaGullType> type;

private:
  World *previousWorld = nullptr;
  int32_t previousTime = 0;
  // The starting value has no meaning; SetUp overwrites it with the real generator before TearDown
  // can put it back.
  RandomGenerator previousRandom{0, 1};
};

TEST_F(SeaGullAutoTest, ANewBirdCruisesForNobodyAndLandsAndTakesOffOnCommand) {
  Ref<Object> made = NewNonAIVehicle(Type(), true);
  ASSERT_NE(dynamic_cast<SeaGullAuto *>(made.GetRef()), nullptr) << "the creator row makes the concrete bird";
  Ref<AutoGull> bird = Bird();
  EXPECT_EQ(bird->_player, 1);
  EXPECT_EQ(bird->_state, SeaGullAuto::StateCruise);
  // A wait ending now already counts as over, since the condition accepts equality, so a new bird
  // does not start by waiting.
  EXPECT_EQ(bird->_waitUntil, Glob().time);
  EXPECT_FALSE(bird->TakesPartInGeometryTests());
  EXPECT_TRUE(bird->IsLight());
  EXPECT_TRUE(bird->IsKindOf(SeaGullAutoClassToken));
  EXPECT_TRUE(bird->IsKindOf(SeaGullClassToken));

  // A speed other than zero goes in first, so that the zero found after "Landed" is the command's
  // work and not the starting value.
  bird->_pilotSpeed = Vector3P(1, 2, 3);
  bird->Command("Landed");
  EXPECT_EQ(bird->_state, SeaGullAuto::StateLanded);
  EXPECT_FLOAT_EQ(bird->_wingPhase, 0.5f);
  EXPECT_FLOAT_EQ(bird->_landPose, 1);
  for (float value : {bird->_rpm, bird->_rpmWanted, bird->_mainRotor, bird->_mainRotorWanted, bird->_thrust,
                      bird->_thrustWanted, bird->_wingDive, bird->_pilotHeight})
    EXPECT_EQ(value, 0);
  ExpectNear(bird->_pilotSpeed, VZero);

  // Airborne undoes the landed pose and sets rotor, wing beat and height for flight, but it does
  // not touch the steering state. A caller that needs a bird in cruise has to start from one.
  bird->Airborne(20);
  EXPECT_FLOAT_EQ(bird->_mainRotor, 1.5f);
  EXPECT_FLOAT_EQ(bird->_rpm, 1);
  EXPECT_FLOAT_EQ(bird->_rpmWanted, 1);
  EXPECT_FLOAT_EQ(bird->_pilotHeight, 20);
  EXPECT_FLOAT_EQ(bird->_landPose, 0);
  EXPECT_EQ(bird->_state, SeaGullAuto::StateLanded) << "the state stays";
  bird->Command("manual on");
  EXPECT_TRUE(bird->IsManual());
}

TEST_F(SeaGullAutoTest, AnAreaTakingTheBirdRaisesItAndGivesItATargetNearby) {
  Ref<AutoGull> area = Bird();
  Ref<AutoGull> bird = Bird(0);
  // The bird starts at height 0, so any height found afterwards comes from this call. The owner is
  // just another counted object here; a second bird serves.
  bird->SetAmbient(area, Vector3P(0, 0, 0));
  EXPECT_EQ(bird->GetAmbient(), area.GetRef());
  EXPECT_EQ(bird->GetObjectType(), 5);
  const float rise = bird->GetPosition().Y();
  // The bounds 5 and 50 are minHeight and maxHeight of the Bird class. The ground is at 0, so the
  // world Y can be compared with them directly.
  EXPECT_GE(rise, 5);
  EXPECT_LE(rise, 50);
  // The wanted height equals the height the bird was raised to, so it does not start its life with
  // a climb or a dive.
  EXPECT_FLOAT_EQ(bird->_pilotHeight, rise);
  const Vector3P target = bird->GetFlightTarget();
  EXPECT_LE(std::fabs(target.X() - 80), 100);
  EXPECT_LE(std::fabs(target.Z() - 80), 100);
  // The target's height is measured from the surface below the target, not below the bird, so the
  // surface is sampled again at the target's own x and z.
  const float surface = GLandscape->SurfaceYAboveWater(target.X(), target.Z());
  EXPECT_GE(target.Y(), surface + 5);
  EXPECT_LE(target.Y(), surface + 50);
}

TEST_F(SeaGullAutoTest, ConditionsReportArrivalWaitsAndTimers) {
  Ref<AutoGull> bird = Bird();
  struct Case {
    Vector3P target;
    int state;
    float completed, vertical;
  };
  // The horizontal limit lies at 17.5 m and the vertical one at 1.5 times that, 26.25 m. The
  // second row shows that the vertical condition needs the horizontal one as well: the height is
  // equal, yet both answer 0. The fourth shows that the plain condition ignores height.
  const Case cases[] = {
      {{80, 20, 97}, 0, 1, 1},  // 17 m away horizontally
      {{80, 20, 98}, 0, 0, 0},  // 18 m
      {{80, 46, 80}, 0, 1, 1},  // 26 m above: within 26.25
      {{80, 47, 80}, 0, 1, 0},  // 27 m above
      {{80, 20, 300}, 2, 1, 1}, // close and landed states always arrive
      {{80, 20, 300}, 3, 1, 1},
  };
  for (const Case &c : cases) {
    bird->SetFlightTarget(c.target);
    bird->_state = c.state;
    // The flags are cleared for each row, because the bit checked below is a side effect of asking
    // and would otherwise carry over from the row before.
    bird->_pilotFlags = 0;
    // The capitals are deliberate input: names are matched without regard to case, as with "break"
    // and "Break" among the actions.
    EXPECT_EQ(Condition(*bird, "MOVECOMPLETED"), c.completed) << c.target.Z() << " " << c.state;
    EXPECT_EQ(Condition(*bird, "moveCompletedVertical"), c.vertical) << c.target.Y() << " " << c.state;
    EXPECT_EQ((bird->_pilotFlags & SeaGull::PilotVerticalReached) != 0, c.vertical == 1);
  }

  const int32_t now = Glob().time;
  // The parameters are a range in seconds, while the clock is in milliseconds: {2, 4} ends the
  // wait between 2000 and 4000 after now.
  Action(*bird, "wait", {2, 4});
  EXPECT_GE(bird->_waitUntil, now + 2000);
  EXPECT_LE(bird->_waitUntil, now + 4000);
  EXPECT_EQ(Condition(*bird, "waitCompleted"), 0);
  // Sets the clock to the exact end of the wait. Equality counts as completed, so there is no
  // extra millisecond of waiting.
  Glob().time = bird->_waitUntil;
  EXPECT_EQ(Condition(*bird, "waitCompleted"), 1);
  Action(*bird, "wait");
  EXPECT_EQ(Condition(*bird, "waitCompleted"), 1) << "at once without parameters";
  // The timer has its own field beside the wait, so a state can run both at once. Its 3 seconds
  // become 3000 on the clock.
  Action(*bird, "setTimer", {3});
  EXPECT_EQ(bird->_timerUntil, Glob().time + 3000);
  EXPECT_EQ(Condition(*bird, "timeElapsed"), 0);
  Glob().time += 3000;
  EXPECT_EQ(Condition(*bird, "timeElapsed"), 1);

  std::unique_ptr<FSMEntityConditionFunc> entityOwn(SeaGullAuto::NewFSMCondition("true"));
  ASSERT_NE(entityOwn, nullptr) << "unknown names go to the entity's functions";
  EXPECT_EQ(entityOwn->Call(bird, nullptr, nullptr, 0), 1);
}

TEST_F(SeaGullAutoTest, ActionsSetFlagsAndTargets) {
  Ref<AutoGull> bird = Bird();
  // Without a parameter the brake factor falls back to 10; a given one replaces it, as the call
  // with 3 shows.
  Action(*bird, "break");
  EXPECT_TRUE(bird->_pilotFlags & SeaGull::PilotBrake);
  EXPECT_FLOAT_EQ(bird->_brakeFactor, 10);
  Action(*bird, "Break", {3});
  EXPECT_FLOAT_EQ(bird->_brakeFactor, 3);
  Action(*bird, "setNoBackwards", {1});
  EXPECT_TRUE(bird->_pilotFlags & SeaGull::PilotNoBackwards);
  Action(*bird, "setNoBackwards");
  EXPECT_TRUE(bird->_pilotFlags & SeaGull::PilotNoBackwards) << "no parameter changes nothing";
  // The parameter is a number used as a switch: 1 turns the bit on and 0.4 counts as off.
  Action(*bird, "setNoBackwards", {0.4f});
  EXPECT_FALSE(bird->_pilotFlags & SeaGull::PilotNoBackwards);
  Action(*bird, "land");
  EXPECT_TRUE(bird->_pilotFlags & SeaGull::PilotLand);
  // The offset is added to the bird's position: (80, 20, 80) plus (0, 0, 10) gives (80, 20, 90).
  // The bird heads along +z, so model and world axes coincide here.
  Action(*bird, "relativeMove", {0, 0, 10});
  ExpectNear(bird->GetFlightTarget(), Vector3P(80, 20, 90));
  Action(*bird, "stop");
  ExpectNear(bird->GetFlightTarget(), bird->GetPosition());
  Action(*bird, "randomMoveLand", {50});
  const Vector3P target = bird->GetFlightTarget();
  EXPECT_LE(std::fabs(target.X() - 80), 50);
  EXPECT_FLOAT_EQ(target.Y(), GLandscape->SurfaceYAboveWater(target.X(), target.Z())) << "on the surface";
  EXPECT_FALSE(bird->_pilotFlags & (SeaGull::PilotBrake | SeaGull::PilotLand)) << "a new move clears the bits";
  // The factory still returns an object for an exit action, so the state machine can call it
  // without a special case. The parameter 5 would move the wait's end if the action ran.
  std::unique_ptr<FSMEntityActionFunc> exit(SeaGullAuto::NewFSMExitAction("wait"));
  ASSERT_NE(exit, nullptr);
  const int32_t waitUntil = bird->_waitUntil;
  const float params[] = {5};
  exit->Call(bird, nullptr, params, 1);
  EXPECT_EQ(bird->_waitUntil, waitUntil) << "leaving a state runs nothing";
}

TEST_F(SeaGullAutoTest, FlyToFollowsTheSteeringStates) {
  Ref<AutoGull> bird = Bird();
  // Cruise to a far target ahead on the ground: fast flight next.
  bird->FlyTo(Vector3P(80, 0, 280), VZero, VForward, VZero);
  ExpectNear(bird->_pilotSpeed, Vector3P(0, 0, 10));
  EXPECT_FLOAT_EQ(bird->_pilotHeight, 6);
  EXPECT_FLOAT_EQ(bird->_pilotHeading, 0);
  EXPECT_EQ(bird->_state, SeaGullAuto::StateFast);
  // The same target gives another speed because the state chosen by one call shapes the wish of
  // the next. The first call still flew at the cruise speed of 10 and switched to fast; this one
  // uses maxSpeed, 20.
  bird->FlyTo(Vector3P(80, 0, 280), VZero, VForward, VZero);
  ExpectNear(bird->_pilotSpeed, Vector3P(0, 0, 20));
  EXPECT_EQ(bird->_state, SeaGullAuto::StateFast);
  // At 87 m the bird leaves fast flight, just inside the limit of 87.5 m. That is five times the
  // arrival distance of 17.5 m, which leaves room to slow down.
  bird->FlyTo(Vector3P(80, 0, 80 + 87), VZero, VForward, VZero);
  EXPECT_EQ(bird->_state, SeaGullAuto::StateCruise) << "inside 87.5 m";

  // Close: 10 m ahead at rest.
  bird->_state = SeaGullAuto::StateClose;
  bird->FlyTo(Vector3P(80, 20, 90), VZero, VForward, VZero);
  ExpectNear(bird->_pilotSpeed, Vector3P(0, 0, 5));
  // Close to its target the bird aims 2 m above it: 20 + 2 = 22. When the target is reached, the
  // wish drops to 0.4 m below the bird instead, 19.6, so that it sinks.
  EXPECT_FLOAT_EQ(bird->_pilotHeight, 22);
  EXPECT_EQ(bird->_state, SeaGullAuto::StateClose);
  // Reached: the wish to fly ends and the bird goes down.
  bird->FlyTo(bird->GetPosition(), VZero, VForward, VZero);
  EXPECT_EQ(bird->_state, SeaGullAuto::StateLanded);
  EXPECT_FLOAT_EQ(bird->_rpmWanted, 0);
  EXPECT_FLOAT_EQ(bird->_pilotHeight, 19.6f);
  EXPECT_FLOAT_EQ(bird->_pilotSpeed.Z(), 5) << "the forward wish is kept within its limits";

  // Clamps: sideways, vertical and height.
  bird->_state = SeaGullAuto::StateClose;
  // The target is 30 m aside, 30 m up and 10 m ahead, enough to reach each limit. Two metres above
  // the target would be 52, so the height stops at maxHeight, 50; the sideways wish stops at 6.6
  // and the vertical one at 10.
  bird->FlyTo(Vector3P(80 + 30, 20 + 30, 80 + 10), VZero, VForward, VZero);
  EXPECT_EQ(bird->_state, SeaGullAuto::StateClose);
  EXPECT_FLOAT_EQ(bird->_pilotSpeed.X(), 6.6f);
  EXPECT_FLOAT_EQ(bird->_pilotSpeed.Y(), 10);
  EXPECT_FLOAT_EQ(bird->_pilotHeight, 50);

  // Rising terrain ahead cuts the forward wish.
  Ref<AutoGull> low = Bird(6);
  low->_pilotSpeed = Vector3P(0, 0, 20);
  // Ground at 12 is 6 m above the bird and brings the forward wish from 20 down to 8. Ground at 5
  // is below the bird at 6 and leaves the wish alone, so the speed is set to 20 again before the
  // second call.
  low->TerrainAhead(12);
  EXPECT_FLOAT_EQ(low->_pilotSpeed.Z(), 8);
  low->_pilotSpeed = Vector3P(0, 0, 20);
  low->TerrainAhead(5);
  EXPECT_FLOAT_EQ(low->_pilotSpeed.Z(), 20) << "terrain below the bird";
}

TEST_F(SeaGullAutoTest, TheAIStepWandersOnlyAsLongAsTheBirdLives) {
  Ref<AutoGull> area = Bird();
  Ref<AutoGull> bird = Bird();
  bird->SetOwnerLink(area);
  // The target is 15 m ahead, inside the arrival distance, so the step has to choose another one.
  // The new target is random, so the check asks only that it differs. At 120 m, further down, the
  // target is kept.
  bird->SetFlightTarget(Vector3P(80, 20, 95));
  bird->AIPilot(Dt);
  const Vector3P picked = bird->GetFlightTarget();
  EXPECT_GT(picked.Distance2(Vector3P(80, 20, 95)), 0) << "a new target once within 17.5 m";
  bird->SetFlightTarget(Vector3P(80, 20, 200));
  bird->AIPilot(Dt);
  ExpectNear(bird->GetFlightTarget(), Vector3P(80, 20, 200));

  Ref<AutoGull> dead = Bird();
  dead->SetOwnerLink(area);
  dead->SetDamageValue(1);
  dead->SetFlightTarget(Vector3P(80, 20, 95));
  // A marker value: any steering would replace the 3, so finding it unchanged shows that a dead
  // bird is not steered at all.
  dead->_pilotHeight = 3;
  dead->AIPilot(Dt);
  ExpectNear(dead->GetFlightTarget(), Vector3P(80, 20, 95));
  EXPECT_FLOAT_EQ(dead->_pilotHeight, 3);

  // Waiting at its own position with the no-backwards bit: no speed back.
  Ref<AutoGull> waiting = Bird();
  waiting->_waitUntil = Glob().time + 5000;
  waiting->_pilotFlags = SeaGull::PilotNoBackwards;
  // The backward speed has to be present in both forms, because the step must clear the model
  // speed and the world speed together. Were just one cleared, the next flight step could bring
  // the other back.
  waiting->SetMotion(Vector3P(0, 0, -3));
  waiting->AIPilot(Dt);
  EXPECT_FLOAT_EQ(waiting->GetModelSpeed().Z(), 0);
  EXPECT_FLOAT_EQ(waiting->GetSpeed().Z(), 0);
}

TEST_F(SeaGullAutoTest, TheAutopilotClimbsDivesAndLands) {
  struct Case {
    float pilotHeight, forward;
  };
  // A level bird at 20 m: the pitch command is -2 x the climb target.
  const Case cases[] = {{28, -0.6f}, {12, 0.6f}, {8, 1.2f}, {22, 0}};
  for (const Case &c : cases) {
    Ref<AutoGull> bird = Bird();
    bird->Command("manual on");
    // This input frame is processed: the pilot values stay as set.
    bird->_inputFrame = uint8_t(GInput().GetFrameNumber());
    bird->_pilotHeight = c.pilotHeight;
    bird->_pilotSpeed = Vector3P(0, 0, 10);
    // The rotor value is read before the step changes it. The wanted value may then differ from it
    // by at most 0.2 in a step of 0.1 s.
    const float lift = bird->_mainRotor;
    bird->Simulate(Dt, 0);
    EXPECT_NEAR(bird->_cyclicForwardWanted, c.forward, 1e-5f) << c.pilotHeight;
    EXPECT_FLOAT_EQ(bird->_thrustWanted, 20);
    EXPECT_LE(std::fabs(bird->_mainRotorWanted - lift), 0.2f + 1e-6f);
  }
  // An AI bird (the flight step keeps its wishes while it flies).
  Ref<AutoGull> landing = Bird(10);
  landing->_pilotFlags = SeaGull::PilotLand;
  landing->Simulate(Dt, 0);
  EXPECT_FLOAT_EQ(landing->_rpmWanted, 0);
  EXPECT_FLOAT_EQ(landing->_wingDiveWanted, 0);
  // A landing bird's speed shrinks with its height: maxSpeed 20 over maxHeight 50 times the height
  // 10 gives 4, and the thrust asked for is twice the speed, 8. It thus arrives at the ground
  // slowly.
  EXPECT_NEAR(landing->_thrustWanted, 2 * (20.0f / 50 * 10), 1e-5f);

  Ref<AutoGull> area = Bird();
  Ref<AutoGull> dead = Bird();
  dead->SetOwnerLink(area);
  dead->SetDamageValue(1);
  dead->Simulate(Dt, 0);
  EXPECT_FLOAT_EQ(dead->_thrustWanted, 0);
  // A dead bird gives no thrust but keeps a constant sideways command, whatever its last pilot
  // values were.
  EXPECT_FLOAT_EQ(dead->_cyclicAsideWanted, 0.5f);
}

TEST_F(SeaGullAutoTest, AFarBirdMovesAlongItsPilotValuesOverTheTerrain) {
  Ref<AutoGull> bird = Bird();
  bird->_pilotSpeed = Vector3P(0, 0, 10);
  bird->_pilotHeight = 7;
  bird->_pilotHeading = 0.5f;
  // The target is so far off that the bird cannot arrive during the two steps, so no new target is
  // drawn in between.
  bird->SetFlightTarget(Vector3P(80, 20, 5000));
  // The second argument chooses the simplified step for far birds; the near tests pass 0. It skips
  // the autopilot's forces and places the bird from its pilot values.
  bird->Simulate(Dt, 2);
  const int32_t next = bird->_nextAITime;
  EXPECT_GE(next, Glob().time + 2000);
  EXPECT_LE(next, Glob().time + 3000);
  EXPECT_FALSE(bird->GetLandContact());
  // The AI pilot set the wishes; the bird follows them the next step.
  const Vector3P from = bird->GetPosition();
  const Vector3P wish = bird->_pilotSpeed;
  const float height = bird->_pilotHeight, heading = bird->_pilotHeading;
  // Only 100 ms pass, well short of the 2000 to 3000 until the next AI step, so the wishes saved
  // above are still the ones in force.
  Glob().time += 100;
  bird->Simulate(Dt, 2);
  EXPECT_EQ(bird->_nextAITime, next) << "no AI step before its time";
  EXPECT_NEAR(std::atan2(bird->Orientation().Direction().X(), bird->Orientation().Direction().Z()), heading, 1e-5f);
  // The wish is in the bird's own axes, so it is turned by the orientation the step has just set,
  // then multiplied by the time. The height is not part of this sum: it is taken straight from the
  // pilot height above the terrain.
  const Vector3P moved = bird->Orientation() * wish * Dt;
  EXPECT_NEAR(bird->GetPosition().X(), from.X() + moved.X(), 1e-4f);
  EXPECT_NEAR(bird->GetPosition().Z(), from.Z() + moved.Z(), 1e-4f);
  EXPECT_FLOAT_EQ(bird->GetPosition().Y(), height);
  EXPECT_FALSE(bird->GetLandContact());
  EXPECT_FLOAT_EQ(bird->_rpm, 1);
}


// ---- the player's bird ----

TEST_F(SeaGullAutoTest, ThePlayersKeysSetSpeedHeadingAndHeight) {
  Ref<AutoGull> bird = Bird();
  bird->Command("manual on");
  struct Case {
    int32_t action;
    float pilotZ;
  };
  for (const Case &c : {Case{UASeagullForward, 20}, Case{UASeagullBack, -0.5f}}) {
    // Fed values stay until they are cleared, so without this the forward key would still be down
    // in the row for the back key.
    GInput().ClearKeys();
    GInput().FeedActionValue(c.action, 1);
    bird->ManualControl(Dt);
    EXPECT_FLOAT_EQ(bird->_pilotSpeed.Z(), c.pilotZ) << c.action;
  }
  GInput().ClearKeys();
  // No turn input: the heading is taken once and then held.
  bird->_headingHold = false;
  bird->ManualControl(Dt);
  EXPECT_TRUE(bird->_headingHold);
  const float held = bird->_pilotHeading;
  Matrix3P turned;
  // A rotation of -0.7 about Y is a heading of +0.7. The held heading ignores the turn, while
  // rudder input works from the bird's present heading: 0.7 plus 2 x 0.5 gives 1.7.
  turned.SetRotationY(-0.7f);
  bird->SetOrientation(turned);
  bird->ManualControl(Dt);
  EXPECT_FLOAT_EQ(bird->_pilotHeading, held);
  GInput().FeedActionValue(UAHeliRudderRight, 0.5f);
  bird->ManualControl(Dt);
  EXPECT_FALSE(bird->_headingHold);
  EXPECT_NEAR(bird->_pilotHeading, 0.7f + 1, 1e-5f);
  GInput().ClearKeys();

  // Climbing for one second at full key: 15 m above the height it started at.
  GInput().FeedActionValue(UASeagullUp, 1);
  // Ten steps of 0.1 s make the second. ManualControl changes wishes and never moves the bird, so
  // the bird stays at 20 while the wanted height climbs to 35; the release below brings the wish
  // back to 20.
  for (int i = 0; i < 10; ++i) bird->ManualControl(Dt);
  EXPECT_NEAR(bird->_pilotHeight, 20 + 15, 1e-3f);
  GInput().ClearKeys();
  bird->ManualControl(Dt);
  EXPECT_FALSE(bird->_upHeld);
  EXPECT_NEAR(bird->_pilotHeight, 20, 1e-4f) << "released: the height where the bird is";
}

TEST_F(SeaGullAutoTest, ThePlayersBirdLandsNearTheGroundAndTakesOffAgain) {
  Ref<AutoGull> bird = Bird(0.3f);
  bird->Command("manual on");
  // Bird and wanted height are both close to the ground, which turns the wish into a landing:
  // wings at rest and no speed. The up key then lifts the wanted height past 0.4, and the wings
  // start again with a slow forward speed of 1.
  bird->_pilotHeight = 0.1f;
  bird->ManualControl(Dt);
  EXPECT_FLOAT_EQ(bird->_rpmWanted, 0);
  ExpectNear(bird->_pilotSpeed, VZero);
  GInput().FeedActionValue(UASeagullUp, 1);
  bird->ManualControl(Dt);
  EXPECT_GT(bird->_pilotHeight, 0.4f);
  EXPECT_FLOAT_EQ(bird->_rpmWanted, 1);
  ExpectNear(bird->_pilotSpeed, Vector3P(0, 0, 1));
}

TEST_F(SeaGullAutoTest, FireCallsSoonerOncePerPressAndSuspendedInputCountsAsNothing) {
  Ref<AutoGull> bird = Bird();
  bird->Command("manual on");
  // The next call is put far into the future, so the jump to 100 ms from now can only come from
  // the key. Setting it again before the second step shows that one press works once.
  bird->_nextSingTime = Glob().time + 5000;
  GInput().FeedActionPress(UAFire);
  bird->ManualControl(Dt);
  EXPECT_EQ(bird->_nextSingTime, Glob().time + 100);
  bird->_nextSingTime = Glob().time + 5000;
  bird->ManualControl(Dt);
  EXPECT_EQ(bird->_nextSingTime, Glob().time + 5000) << "the press was taken";

  // The keys below are really down; the bird must treat them as released while the world has input
  // disabled.
  world.DisableUserInput(true);
  GInput().FeedActionValue(UASeagullForward, 1);
  GInput().FeedActionValue(UASeagullUp, 1);
  bird->ManualControl(Dt);
  EXPECT_FLOAT_EQ(bird->_pilotSpeed.Z(), 0);
  EXPECT_FALSE(bird->_upHeld);
  world.DisableUserInput(false);

  // One manual step per input frame.
  GInput().FeedActionValue(UASeagullForward, 1);
  bird->Simulate(Dt, 0);
  EXPECT_FLOAT_EQ(bird->_pilotSpeed.Z(), 20);
  // Clearing the wish makes a second reading of the keys visible: had the step read them again in
  // the same frame, the speed would be back at 20. After NextFrame it is, with no key fed again.
  bird->_pilotSpeed = VZero;
  bird->Simulate(Dt, 0);
  EXPECT_FLOAT_EQ(bird->_pilotSpeed.Z(), 0) << "the same frame";
  GInput().NextFrame();
  bird->Simulate(Dt, 0);
  EXPECT_FLOAT_EQ(bird->_pilotSpeed.Z(), 20);
}

TEST_F(SeaGullAutoTest, TheHeadFollowsTheLookWithinItsLimitsAndRate) {
  Ref<AutoGull> bird = Bird();
  // The input is a turning rate: 2 for 0.1 s moves the look by 0.2. Seven steps give 1.4 and an
  // eighth would give 1.6, so it stops at 1.4707963, which is pi/2 - 0.1, short of looking
  // straight up.
  EXPECT_TRUE(bird->HeadLook(Dt, 0, 2));
  EXPECT_NEAR(bird->_headDive, 0.2f, 1e-6f);
  for (int i = 1; i < 10; ++i) {
    const float before = bird->_headDive;
    bird->HeadLook(Dt, 0, 2);
    EXPECT_LE(bird->_headDive - before, 0.2f + 1e-6f);
  }
  EXPECT_FLOAT_EQ(bird->_viewDive, 1.4707963f);
  bird->HeadLook(Dt, 0, 0);
  EXPECT_FLOAT_EQ(bird->_headDive, 1.4707963f);
  EXPECT_FALSE(bird->HeadLook(Dt, 0, 0)) << "nothing left to move";
  // The head is a hair off centre while the look asks for 0. Ignoring such moves lets the function
  // report that the head is at rest instead of chasing rounding errors.
  bird->_headTurn = 1e-7f;
  EXPECT_FALSE(bird->HeadLook(Dt, 0, 0));
  EXPECT_FLOAT_EQ(bird->_headTurn, 1e-7f) << "a move of 1e-6 or less is not applied";

  bird->SetDamageValue(1);
  // The input still asks for upward look, but a dead bird ignores it and the head returns towards
  // its rest pose at the usual 0.2 a step.
  bird->HeadLook(Dt, 0, 2);
  EXPECT_NEAR(bird->_headDive, 1.4707963f - 0.2f, 1e-6f) << "a dead bird's head goes back";
}

TEST_F(SeaGullAutoTest, TheViewLooksAlongTheHead) {
  Ref<AutoGull> bird = Bird();
  ExpectNear(bird->GetCameraDirection(), VForward);
  ExpectNear(bird->GetCameraTransform(0).Position(), bird->GetPosition());
  bird->_headDive = 0.5f;
  // A positive dive tilts the view upwards: 0.5 turns forward into (0, sin 0.5, cos 0.5).
  const Vector3P pitched = bird->GetCameraDirection();
  EXPECT_NEAR(pitched.Y(), std::sin(0.5f), 1e-5f) << "RotationX(-dive) of forward";
  EXPECT_NEAR(pitched.Z(), std::cos(0.5f), 1e-5f);
  bird->_headDive = 0;
  bird->_headTurn = 0.3f;
  Matrix3P heading;
  heading.SetRotationY(-1.0f);
  bird->SetOrientation(heading);
  // The head's rotation is applied first, in the bird's own axes, and the bird's orientation after
  // it. The other order would turn the head about the world's axes.
  ExpectNear(bird->GetCameraDirection(), heading * (Matrix3P(bird->HeadTransform().Orientation()) * VForward));
  ExpectNear(bird->HeadTransform().Orientation().DirectionUp().Normalized(), VUp, 1e-5f);
}

// The network manager's voice calls.
class VoiceNetwork : public NetworkManager {
public:
  VoiceNetwork() : _previous(NetworkManager::SetInstance(this)) {}
  ~VoiceNetwork() override { NetworkManager::SetInstance(_previous); }
  void SetVoiceListener(const Vector3P &position, const Vector3P &speed) override {
    ++listeners;
    listenerPosition = position, listenerSpeed = speed;
  }
  bool CreateVehicle(Entity *entity, int32_t list, const RString &, int32_t) override {
    announced.push_back({entity, list});
    return true;
  }
  void SetPlayerVoiceValues(int32_t player, const Vector3P &v) override { values.push_back({player, v}); }
  void SetPlayerVoiceFactors(int32_t player, float first, float) override { factors.push_back({player, first}); }
  int listeners = 0;
  Vector3P listenerPosition{0, 0, 0}, listenerSpeed{0, 0, 0};
  std::vector<std::pair<Entity *, int32_t>> announced;
  std::vector<std::pair<int32_t, Vector3P>> values;
  std::vector<std::pair<int32_t, float>> factors;

private:
  NetworkManager *_previous;
};

TEST_F(SeaGullAutoTest, ABirdFlyingForAPlayerPlacesThePlayersVoice) {
  VoiceNetwork network;
  // A new bird has player 1, which stands for nobody, so its step must send no voice values.
  Ref<AutoGull> nobody = Bird();
  nobody->Simulate(Dt, 0);
  EXPECT_TRUE(network.values.empty());
  Ref<AutoGull> bird = Bird();
  bird->_player = 7;
  bird->Simulate(Dt, 0);
  ASSERT_EQ(network.values.size(), 1u);
  EXPECT_EQ(network.values[0].first, 7);
  ExpectNear(network.values[0].second, Vector3P(1, 1, 0));
  ASSERT_EQ(network.factors.size(), 1u);
  EXPECT_EQ(network.factors[0].first, 7);
  EXPECT_FLOAT_EQ(network.factors[0].second, 1);
  bird->Command("manual on");
  bird->Simulate(Dt, 0);
  // The count stays at the 1 from the earlier step, so the manual step added nothing.
  EXPECT_EQ(network.values.size(), 1u) << "under manual control the listener is placed instead";
  EXPECT_EQ(network.listeners, 0) << "no scene camera";
}

// ---- fleeing ----

// An ambient area that wants its creatures away from the camera by a set
// weight.
class FleeingArea : public RefCount, public AmbientController {
public:
  void OnEntityDeleted(Entity *) override {}
  float FleeWeight(const Vector3P &camera, const Entity *) const override {
    asked.push_back(camera);
    return weight;
  }
  float weight = 0.5f;
  mutable std::vector<Vector3P> asked;
};

// The scene with a camera at a position while it lives.
class CameraSceneScope {
public:
  explicit CameraSceneScope(const Vector3P &position) : _previous(GScene) {
    // A scene has a camera when this pointer is set; the position is held separately. Setting the
    // pointer to null, as a test does below, is enough to take the camera away.
    scene.cameraObject = &camera;
    scene.camera = position;
    GScene = &scene;
  }
  ~CameraSceneScope() { GScene = _previous; }
  SceneDouble scene;
  Camera camera;

private:
  AbstractScene *_previous;
};

TEST_F(SeaGullAutoTest, AnOwnedBirdFleesFromTheCameraByItsAreasWeight) {
  struct Case {
    Vector3P camera;
    float weight;
    Vector3P target; // the bird is at (80, 20, 80)
  };
  // The distance is 200 m times the weight: 0.5 gives 100 m and 0.3 gives 60 m. In the second row
  // the bird is (3, 4) from the camera, 5 m, so the offset is (36, 48) and the target (116, 128).
  // The third row has no horizontal direction to normalise, so the heading is used.
  const Case cases[] = {
      {{80, 0, 30}, 0.5f, {80, 20, 180}},  // straight behind: 100 m ahead, avgHeight above the surface
      {{77, 5, 76}, 0.3f, {116, 20, 128}}, // (3, 4) / 5 x 60 m; the camera's height does not count
      {{80, 60, 80}, 0.5f, {80, 20, 180}}, // right above: forward
  };
  for (const Case &c : cases) {
    CameraSceneScope scope(c.camera);
    Ref<FleeingArea> area = new FleeingArea;
    area->weight = c.weight;
    Ref<AutoGull> bird = Bird();
    bird->SetOwnerLink(area);
    bird->SetFlightTarget(Vector3P(10, 20, 10));
    bird->_pilotHeight = 3;
    bird->AIPilot(Dt);
    Vector3P expected = c.target;
    // The height is worked out again from the surface under the target, so the y in the table does
    // not take part in the check.
    expected[1] = GLandscape->SurfaceYAboveWater(expected.X(), expected.Z()) + 20;
    ExpectNear(bird->GetFlightTarget(), expected, 1e-4f);
    EXPECT_FLOAT_EQ(bird->_pilotHeight, 3) << "no steering in the step it flees";
    ASSERT_EQ(area->asked.size(), 1u);
    ExpectNear(area->asked[0], c.camera);
  }

  // No flight: a weight at the threshold, no owner, no scene camera.
  CameraSceneScope scope(Vector3P(80, 0, 30));
  Ref<FleeingArea> calm = new FleeingArea;
  // The weight must be greater than the threshold; a weight equal to it does not make the bird
  // flee.
  calm->weight = 0.0001f;
  Ref<AutoGull> bird = Bird();
  bird->SetOwnerLink(calm);
  bird->SetFlightTarget(Vector3P(80, 20, 150));
  EXPECT_FALSE(bird->Flee());
  bird->AIPilot(Dt);
  ExpectNear(bird->GetFlightTarget(), Vector3P(80, 20, 150));
  EXPECT_GT(bird->_pilotHeight, 0) << "it steers as usual";
  Ref<AutoGull> free = Bird();
  EXPECT_FALSE(free->Flee()) << "a bird without owner never flees";
  scope.scene.cameraObject = nullptr;
  Ref<FleeingArea> scared = new FleeingArea;
  bird->SetOwnerLink(scared);
  EXPECT_FALSE(bird->Flee()) << "no scene camera";
  // Without a camera the area is not even asked, so it never sees a position that means nothing.
  EXPECT_TRUE(scared->asked.empty());
}

// ---- the moves graph ----

TEST_F(SeaGullAutoTest, TheMovesGraphStartsAtTheDefaultMoveAndSwitchesByActions) {
  Ref<SeaGullType> moved = dynamic_cast<SeaGullType *>(VehicleTypes().New("MovedBird").GetRef());
  ASSERT_NE(moved, nullptr);
  moved->SetShape(new LODShapeWithShadow);
  ASSERT_NE(moved->_moves, nullptr);
  const MovesTypeBase &moves = *moved->_moves;
  const int fly = moves.FindMove("Fly"), glide = moves.FindMove("Glide"), land = moves.FindMove("Land");
  Ref<AutoGull> bird = Bird(20, moved);
  EXPECT_EQ(bird->_movesState._primary._move.move, -1) << "no move before the first step";
  bird->Simulate(Dt, 0);
  EXPECT_EQ(bird->_movesState._primary._move.move, fly) << "the \"default\" action's move";

  // Gives the move at the end of the queue, the one the bird will finish on, or -1 for an empty
  // queue. A path may hold moves in between, so the first entry would not do.
  const auto queued = [&bird] {
    const MotionPath &queue = bird->_movesState._queue;
    return queue.Size() > 0 ? queue[queue.Size() - 1].move : -1;
  };
  // Indices the map does not have, and an action without a move, ask for nothing.
  for (float index : {3.0f, -1.0f, 1e10f, std::nanf(""), 2.0f}) {
    Action(*bird, "switchAction", {index});
    EXPECT_EQ(queued(), -1) << index;
  }
  Action(*bird, "switchAction", {1.4f});
  EXPECT_EQ(queued(), glide) << "action 1, rounded";
  // The switch is queued, not immediate: it takes these 1.2 seconds of steps for the bird to pass
  // from Fly to Glide.
  for (int i = 0; i < 12; ++i) bird->Simulate(Dt, 0);
  EXPECT_EQ(bird->_movesState._primary._move.move, glide);
  // Gliding, the move's own map gives "default" another move.
  Action(*bird, "switchAction");
  EXPECT_EQ(queued(), land) << "no parameter: action 0";
  bird->SwitchAction(0);
  EXPECT_EQ(queued(), land);

  // A type without a moves graph ignores the action and keeps the
  // entity's skeleton animation, which succeeds.
  Ref<AutoGull> plain = Bird();
  Action(*plain, "switchAction", {1});
  EXPECT_EQ(plain->_movesState._queue.Size(), 0);
  plain->Simulate(Dt, 0);
  EXPECT_EQ(plain->_movesState._primary._move.move, -1);
  SkinMatrices matrices;
  EXPECT_TRUE(plain->PrepareBoneMatrices(matrices, nullptr, 0));
}

// ---- the views and the dead player's bird ----

TEST_F(SeaGullAutoTest, APlayersBirdShowsNeitherTheInternalNorTheExternalView) {
  Ref<AutoGull> bird = Bird();
  struct Case {
    bool manual, cargo;
    bool allowed[4];
  };
  // Manual control alone rules out kinds 0 and 2. The forced commanding mode lifts that again, as
  // the last row shows, and a bird that is not manual allows all four.
  const Case cases[] = {
      {false, false, {true, true, true, true}},
      {true, false, {false, true, false, true}},
      {true, true, {true, true, true, true}},
  };
  // The mode is a global, so it is saved and put back. The checks in the loop are EXPECT, which do
  // not leave the function, so a failure cannot skip the restoring line.
  const bool forced = GForceCommandingMode;
  for (const Case &c : cases) {
    bird->SetManual(c.manual);
    GForceCommandingMode = c.cargo;
    for (int kind = 0; kind < 4; ++kind)
      EXPECT_EQ(bird->AllowsExternalView(kind), c.allowed[kind]) << c.manual << c.cargo << " kind " << kind;
  }
  GForceCommandingMode = forced;
}

TEST_F(SeaGullAutoTest, ADeadPlayerFliesOnAsABirdAboveThePerson) {
  VoiceNetwork network;
  CameraSceneScope scope(Vector3P(40, 30, 40));
  // The steps of the player selection and the respawn: a bird of the type
  // 20 m above the person, under manual control, spread for flight at 20 m,
  // flying for the player, in the world, announced, with the camera on it.
  const Vector3P person(60, 0, 70);
  constexpr int32_t VehiclesList = 1;
  Ref<Object> made = NewNonAIVehicle(Type(), true);
  // A plain pointer is enough, because the reference in made keeps the bird alive to the end of
  // the test.
  auto *bird = dynamic_cast<SeaGullAuto *>(made.GetRef());
  ASSERT_NE(bird, nullptr);
  bird->SetPosition(person + Vector3P(0, 20, 0));
  bird->Command("manual on");
  // Airborne leaves the steering state alone, so the bird must not have been landed before; it is
  // still in the cruise state it was built with.
  bird->Airborne(20);
  bird->_player = 7;
  world.AddVehicle(bird);
  network.CreateVehicle(bird, VehiclesList, RString(), -1);
  world.SwitchCameraTo(bird, 0, true);

  EXPECT_EQ(world.GetCameraOn(), bird);
  EXPECT_FLOAT_EQ(bird->_pilotHeight, 20);
  EXPECT_FLOAT_EQ(bird->_mainRotor, 1.5f);
  EXPECT_FLOAT_EQ(bird->_rpm, 1);
  EXPECT_EQ(bird->_state, SeaGullAuto::StateCruise);
  ASSERT_EQ(network.announced.size(), 1u);
  EXPECT_EQ(network.announced[0].first, bird);

  // The player steers it: forward input, no AI target, the listener at
  // the scene camera moving with the bird.
  GInput().FeedActionValue(UASeagullForward, 1);
  // 5 lies far before the clock's 100000, so an AI step would be due at once and would write a new
  // time. Finding the 5 again proves that the player's bird skips it.
  bird->_nextAITime = 5;
  bird->Simulate(Dt, 0);
  EXPECT_FLOAT_EQ(bird->_pilotSpeed.Z(), 20);
  EXPECT_TRUE(bird->_headingHold);
  EXPECT_EQ(bird->_nextAITime, 5) << "the AI step does not run";
  EXPECT_EQ(network.listeners, 1);
  ExpectNear(network.listenerPosition, Vector3P(40, 30, 40));
  ExpectNear(network.listenerSpeed, VZero); // the speed before this step
  EXPECT_TRUE(network.values.empty()) << "the listener, not the player's voice values";
  EXPECT_FALSE(bird->AllowsExternalView(2));
  EXPECT_GT(bird->_thrustWanted, 0) << "the autopilot follows the player's wish";
  // The listener gets the speed the bird has when the step begins. It was zero in the first step,
  // and this value, set between the steps, is the one the second must pass on.
  bird->SetSpeed(Vector3P(1, 2, 3));
  bird->Simulate(Dt, 0);
  ExpectNear(network.listenerSpeed, Vector3P(1, 2, 3));
  // Takes the camera off the bird before the scene, the network and the bird's reference go out of
  // scope.
  world.SwitchCameraTo(nullptr, 0, true);
}

} // namespace seagullautotest
