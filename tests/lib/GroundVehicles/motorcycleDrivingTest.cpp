// The motorcycle's pilots: the player's thrust, steering, aiming, waking and
// brake, and the AI driver's wishes from the steering answer with its speed
// limits, the stopping unit and the reverse periods when blocked.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/GroundVehicles/motorcycle.hpp"
#include "lib/GroundVehicles/motorcycleType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/AirVehicles/airVehicleTypeFixture.hpp"
#include "tests/lib/GroundVehicles/carFixture.hpp"
#include "tests/lib/GroundVehicles/drivingFixture.hpp"

namespace motorcycledrivingtest {

using drivingtest::Keys;
using drivingtest::Steering;

// Each test sets up a bike's motion and timers, feeds keys or a steering answer, runs one step of
// ManualDriver or AIDriver, and reads back the wishes for thrust, turn, brake and engine. Nothing
// is simulated between steps, so the results follow from the values set and the step Dt alone. The
// AI cases go through the bike's driver brain, whose state decides whether steering is asked for
// at all. Bikes come from Bike(), which also keeps them alive until TearDown.
constexpr float Pi = std::numbers::pi_v<float>;
// The step in seconds. Running timers lose it within the call that is tested, so a period of 2 s
// reads 1.9 afterwards.
constexpr float Dt = 0.1f;
// The probes of the test bike reach from its radius.
constexpr float Radius = 2.0f;

// A motorbike of 36 km/h (10 m/s) with fuel, whose steering keys pass through a curve
// that halves them at 20 m/s, and one that carries a gunner's turret.
std::string Config() {
  const std::string bike = "isBicycle = 0; maxSpeed = 36; fuelCapacity = 20;"
                           " inputTurnCurve[] = {{0, {0, 0, 1, 1}}, {20, {0, 0, 1, 0.5}}};";
  std::string text = "class NewTurret { TURRET_KEYS; };\nclass CfgVehicles {\n";
  text += cartest::CarClass("Motorbike", bike, "scudModel");
  text += cartest::CarClass("Gunbike", bike + "class Turrets { class Front : NewTurret {}; };", "scudModel");
  text += "};\n";
  return text;
}

// A bike whose steering answer, probes and driver the tests give; the
// probes are recorded.
class DrivenBike : public drivingtest::Steered<drivingtest::DrivingState<Motorcycle>> {
public:
  using drivingtest::Steered<drivingtest::DrivingState<Motorcycle>>::Steered;
  // The sign of the length picks the side: positive looks ahead, the rest behind. The query is
  // const, hence the mutable record.
  bool IsWayBlocked(float length) const override {
    probes.push_back(length);
    return length > 0 ? blockedAhead : blockedBehind;
  }
  AIBrain *DriverBrain() const override { return driverBrain; }
  float GetRadius() const override { return Radius; }
  // Moving at v m/s along the forward axis, not turning.
  void Place(float v) {
    // The same vector serves as _speed and _modelSpeed, which fits as long as the bike has not
    // been rotated. The angular velocity is cleared too, so SetAngularVelocity has to come after
    // this call.
    _speed = Vector3P(0, 0, v);
    _modelSpeed = _speed;
    _angVelocity = Vector3P(0, 0, 0);
  }
  void SetAngularVelocity(const Vector3P &omega) { _angVelocity = omega; }
  void SetTurnRates(float rate) { _turnSpeedUp = _turnSpeedBack = rate; }
  void SetSupportPhase(float phase) { _supportPhase = phase; }
  void SetEngineDrowned(bool drowned) { _engineDrowned = drowned; }
  void SetAcceleration(const Vector3P &a) { _acceleration = a; }

  bool blockedAhead = false, blockedBehind = false;
  mutable std::vector<float> probes;
  // Not owning: the brain must outlive its use here, so tests with a brain of their own clear the
  // pointer before that brain goes.
  AIBrain *driverBrain = nullptr;
};

class MotorcycleDrivingTest : public airtest::AirTypeTest {
protected:
  void SetUp() override {
    airtest::AirTypeTest::SetUp();
    globals.Set(world, scene, {.time = 100000, .seedRandom = false});
    drivingKeys.Set();
    UseCrew(Config());
    brain = new AIBrain();
    brain->SetState(BrainOK);
  }
  void TearDown() override {
    // Bikes go before the brain they point at, and the globals are put back after the objects that
    // were made under them are released.
    bikes.clear();
    types.clear();
    brain = nullptr;
    drivingKeys.Restore();
    globals.Restore();
    airtest::AirTypeTest::TearDown();
  }
  // A bike of the class moving at v m/s, with the test's brain as its
  // driver.
  DrivenBike *Bike(float v = 0, const char *name = "Motorbike") {
    Ref<MotorcycleType> type = typetest::LoadType<MotorcycleType>(name);
    types.push_back(type);
    Ref<DrivenBike> bike = new DrivenBike(type, nullptr);
    bike->Place(v);
    bike->driverBrain = brain;
    bikes.push_back(bike);
    // A plain pointer, valid until TearDown because the bikes list holds the reference.
    return bike;
  }

  drivingtest::ViewWorld world;
  SceneDouble scene;
  Ref<AIBrain> brain;
  std::vector<Ref<MotorcycleType>> types;
  std::vector<Ref<DrivenBike>> bikes;

private:
  airtest::StepGlobals globals;
  drivingtest::DrivingKeys drivingKeys;
};

using drivingtest::Keyset;

// ---- the player ----

TEST_F(MotorcycleDrivingTest, ThePlayersThrustShrinksWithSteeringAndLean) {
  struct Case {
    const char *what;
    Keyset keys;
    float turn, lean, thrustWanted;
  };
  // Steering plus lean, held to 1, sets a cap of 1 - 0.7 x |sum| on the thrust in both directions.
  // It limits and does not scale: back while leaning gives -0.75 against a cap of 0.65, so -0.65,
  // where scaling would give about -0.49. Opposite signs cancel: 0.5 - 0.5 leaves the cap at 1.
  const Case cases[] = {
      // fast 1, t = 1 + 0.75 = 1.75, m = 1 - 0.5 x 0.7.
      {"turbo while steering", {{UAVehicleTurbo, 1}, {UACarForward, 1}}, 0.5f, 0, 0.65f},
      {"slow", {{UACarSlowForward, 1}}, 0, 0, 0.33f},
      {"back", {{UACarBack, 1}}, 0, 0, -0.75f},
      {"back while leaning", {{UACarBack, 1}}, 0, -0.5f, -0.65f},
      {"steering and lean held to 1", {{UACarFastForward, 1}}, 0.8f, 0.6f, 0.3f},
      {"lean against the steering", {{UACarFastForward, 1}}, 0.5f, -0.5f, 1},
  };
  for (const Case &c : cases) {
    DrivenBike *bike = Bike();
    bike->SetDriving(0, c.turn, c.lean);
    Keys(c.keys);
    bike->ManualDriver(Dt);
    EXPECT_NEAR(bike->GetThrustWantedValue(), c.thrustWanted, 1e-5f) << c.what;
  }
}

TEST_F(MotorcycleDrivingTest, ThePlayersSteeringPassesTheCurveAndSetsTheRates) {
  struct Case {
    float v;
    Keyset keys;
    float turnWanted, turnSpeedWanted;
  };
  // The direction keys ask for a handlebar position, the wheel keys for a rate of turning, 0.004
  // at full value, and leave the wanted position at 0. Between the curve's two speeds the result
  // is interpolated: halfway to 20 m/s, full steering lies halfway between 1 and 0.5.
  const Case cases[] = {
      {10, {{UACarRight, 1}}, 0.75f, 0},  // the curve at 10 m/s maps 1 to 0.75
      {-10, {{UACarLeft, 1}}, -0.75f, 0}, // by |vz|, sign kept
      {0, {{UACarRight, 0.5f}}, 0.5f, 0},
      {20, {{UACarRight, 0.5f}}, 0.25f, 0},
      {0, {{UACarWheelRight, 1}}, 0, 0.004f},
      {0, {{UACarWheelLeft, 0.5f}}, 0, -0.002f},
  };
  for (const Case &c : cases) {
    DrivenBike *bike = Bike(c.v);
    Keys(c.keys);
    bike->ManualDriver(Dt);
    EXPECT_NEAR(bike->GetTurnWanted(), c.turnWanted, 1e-6f) << c.v;
    EXPECT_NEAR(bike->GetTurnSpeedWanted(), c.turnSpeedWanted, 1e-7f) << c.v;
    // Set by the player's pilot for every key, wheel keys included; the AI driver uses 1 instead.
    EXPECT_EQ(bike->GetTurnSpeedUp(), 2.0f);
    EXPECT_EQ(bike->GetTurnSpeedBack(), 2.0f);
  }
}

TEST_F(MotorcycleDrivingTest, AThrustWishWakesTheBikeAndStartsItsEngineUnlessDrowned) {
  struct Case {
    const char *what;
    Keyset keys;
    bool drowned, awake, engineOn;
  };
  // The forward key yields 0.75 of its value as thrust, so 2/3 gives 0.5 and 0.04 / 0.75 gives
  // 0.04, just under the threshold of 0.05. A drowned engine keeps the bike asleep as well, even
  // though the wish is large enough.
  const Case cases[] = {
      {"thrust 0.5", {{UACarForward, 2.0f / 3}}, false, true, true},
      {"drowned", {{UACarForward, 2.0f / 3}}, true, false, false},
      {"steering only wakes", {{UACarRight, 1}}, false, true, false},
      {"a wish below 0.05 is none", {{UACarForward, 0.04f / 0.75f}}, false, false, false},
  };
  for (const Case &c : cases) {
    DrivenBike *bike = Bike();
    // Put to sleep with the engine off first, so that a change can come only from the pilot.
    bike->SetStopped(true);
    bike->SetEngineOff(true);
    bike->SetEngineDrowned(c.drowned);
    Keys(c.keys);
    bike->ManualDriver(Dt);
    EXPECT_EQ(!bike->IsStopped(), c.awake) << c.what;
    EXPECT_EQ(!bike->IsEngineOff(), c.engineOn) << c.what;
  }
}

TEST_F(MotorcycleDrivingTest, ThePlayersBrake) {
  struct Case {
    float v;
    Keyset keys;
    bool brake;
    float thrustWanted;
  };
  // The key values are the wanted thrust divided by 0.75. Braking does not always cancel the
  // thrust: at 2 m/s the wish of 0.1 is dropped to 0, at 0.5 m/s it is kept along with the brake.
  const Case cases[] = {
      {2, {{UACarForward, 0.1f / 0.75f}}, true, 0},       // a small wish above 1 m/s
      {0.5f, {{UACarForward, 0.1f / 0.75f}}, true, 0.1f}, // ... and below it
      {5, {{UACarForward, 0.1f / 0.75f}}, false, 0.1f},   // not slow
      {3, {{UACarBack, 0.4f}}, true, 0},                  // -0.3 against the motion
      {-3, {{UACarBack, 0.4f}}, false, -0.3f},            // with it
      {2, {{UACarForward, 1}}, false, 0.75f},
  };
  for (const Case &c : cases) {
    DrivenBike *bike = Bike(c.v);
    Keys(c.keys);
    bike->ManualDriver(Dt);
    EXPECT_EQ(bike->GetPilotBrake(), c.brake) << c.v;
    EXPECT_NEAR(bike->GetThrustWantedValue(), c.thrustWanted, 1e-5f) << c.v;
  }
}

TEST_F(MotorcycleDrivingTest, TheAimKeysFeedTheHeadByWhereTheCameraRides) {
  struct Case {
    bool inCargo;
    int viewMode;
    float heading, dive;
  };
  const Case cases[] = {{true, 0, 3, 0}, {false, 0, 0, 3}, {true, 2, 3, 3}};
  for (const Case &c : cases) {
    DrivenBike *bike = Bike();
    // The flag goes into the global commanding mode, which TearDown puts back. With it the
    // sideways aim reaches the head, without it the upward aim does, and view mode 2 lets both
    // through.
    GForceCommandingMode = c.inCargo;
    world.viewMode = c.viewMode;
    Keys({{UACarAimRight, 1}, {UACarAimUp, 1}});
    bike->ManualDriver(Dt);
    const Transport::KeyboardAimCall &aim = bike->GetKeyboardAimCall();
    // Stops the test here if the head was not fed exactly once, since the values below would mean
    // nothing.
    ASSERT_EQ(aim.calls, 1);
    EXPECT_EQ(aim.heading, c.heading) << c.inCargo << " " << c.viewMode;
    EXPECT_EQ(aim.dive, c.dive) << c.inCargo << " " << c.viewMode;
    EXPECT_EQ(aim.view, &bike->Type()->GetViewPilot());
  }
}

// ---- the AI driver ----

TEST_F(MotorcycleDrivingTest, TheAIDriverTurnsTheSteeringAnswerIntoWishes) {
  // The middle of the bend range, where the limit is halfway between its ends: (13.888889 + 5) / 2
  // = 9.4444445.
  const float midBend = (Pi / 64 + Pi / 4) / 2;
  struct Case {
    const char *what;
    int state;
    float v, thrust, turn;
    Vector3P acceleration;
    Steering steering;
    float speedWanted, thrustWanted, turnWanted;
    bool brake;
  };
  const Vector3P none(0, 0, 0);
  // Thrust is (wanted - actual speed) x 2 x 0.33, plus the present thrust and less the
  // acceleration's share, clamped to 1 either way: 5 wanted at 4 m/s gives 0.66. The turn wish is
  // half the heading change. When the handlebar is far from it at low speed, the reported speed
  // drops to a fifth, 3 to 0.6, while the thrust still follows the full 3: (3 - 2) x 0.66.
  const Case cases[] = {
      {"stopped", BrainStopped, 0, 0, 0, none, {10, 0.2f, 0}, 0, 0, 0, true},
      // vmax 10 is raised to 13.888889; from it to 5 over pi/64..pi/4.
      {"sharp bend", BrainOK, 4, 0, 0, none, {10, 0, Pi / 4}, 5, 0.66f, 0, false},
      {"sharp bend back", BrainOK, -4, 0, 0, none, {-10, 0, -Pi / 2}, -5, -0.66f, 0, false},
      {"midway bend", BrainOK, 4, 0, 0, none, {12, 0, midBend}, 9.4444445f, 1, 0, false},
      {"gentle bend", BrainOK, 4, 0, 0, none, {20, 0, Pi / 128}, 20, 1, 0, false},
      // (10 - 6) x 2 x 0.33 + 0.2 = 2.84.
      {"thrust clamped", BrainOK, 6, 0.2f, 0, none, {10, 0, 0}, 10, 1, 0, false},
      // a = max(1 - 6 / 17, 1) on flat ground; the acceleration counts fully.
      {"acceleration at speed", BrainOK, 6, 0, 0, {0, 0, 1}, {7, 0, 0}, 7, 0.33f, 0, false},
      // At 1 m/s half of it: (1 x 2 - 0.5 x 1) x 0.33.
      {"acceleration while slow", BrainOK, 1, 0, 0, {0, 0, 1}, {2, 0, 0}, 2, 0.495f, 0, false},
      {"standing still", BrainOK, std::sqrt(0.5f), 0.2f, 0, none, {0.05f, 0, 0}, 0.05f, 0, 0, true},
      {"heading", BrainOK, 0, 0, 0, none, {0, 0.4f, 0}, 0, 0, 0.2f, true},
      // 1 clamped to 1 - 30 / 60.
      {"fast heading", BrainOK, 30, 0, 0, none, {30, 2, 0}, 30, 0, 0.5f, false},
      // Below 5 m/s: the wish 0.7 is far from the handlebar at 0.
      {"far to turn", BrainOK, 2, 0, 0, none, {3, 1.4f, 0}, 0.6f, 0.66f, 0.7f, false},
      {"across", BrainOK, 2, 0, 0.3f, none, {-3, -0.2f, 0}, -0.6f, -1, -0.1f, false},
      {"near enough", BrainOK, 2, 0, 0.3f, none, {3, 0.4f, 0}, 3, 0.66f, 0.2f, false},
      {"slow down", BrainOK, 8, 0, 0, none, {2, 0, 0}, 2, -1, 0, true},
      {"cruise", BrainOK, 8, 0, 0, none, {5, 0, 0}, 5, -1, 0, false},
  };
  for (const Case &c : cases) {
    DrivenBike *bike = Bike(c.v);
    // The brain is shared by the cases, so its state is set anew each time.
    brain->SetState(c.state);
    // Starts at a value other than the expected 1, so the checks below prove that the pilot wrote
    // the rates.
    bike->SetTurnRates(2);
    bike->SetDriving(c.thrust, c.turn, 0);
    bike->SetAcceleration(c.acceleration);
    bike->steering = c.steering;
    bike->AIDriver(Dt);
    EXPECT_NEAR(bike->GetPilotDecision().speedWanted, c.speedWanted, 1e-5f) << c.what;
    EXPECT_NEAR(bike->GetThrustWantedValue(), c.thrustWanted, 1e-5f) << c.what;
    EXPECT_NEAR(bike->GetTurnWanted(), c.turnWanted, 1e-5f) << c.what;
    EXPECT_EQ(bike->GetPilotBrake(), c.brake) << c.what;
    EXPECT_FALSE(bike->GetPilotDecision().reversing) << c.what;
    EXPECT_EQ(bike->GetTurnSpeedUp(), 1.0f) << c.what;
    EXPECT_EQ(bike->GetTurnSpeedBack(), 1.0f) << c.what;
    // A stopped driver is not asked for steering, so the 10 m/s in its answer has no effect.
    EXPECT_EQ(bike->steeringCalls, c.state == BrainStopped ? 0 : 1) << c.what;
  }
}

TEST_F(MotorcycleDrivingTest, TheSubgroupLeaderRidingTheBikeSteersByTheKeysPilot) {
  for (const bool leaderRides : {true, false}) {
    DrivenBike *bike = Bike();
    DrivenBike *other = Bike();
    Ref<AIUnit> leader = new AIUnit(nullptr);
    Ref<AIUnit> rider = new AIUnit(nullptr);
    Ref<AISubgroup> subgroup = new AISubgroup;
    subgroup->AddUnit(leader);
    subgroup->AddUnit(rider);
    subgroup->SelectLeader(leader);
    // The rider drives in both rounds; what differs is whether the subgroup's leader sits on the
    // same bike. Being led by someone on another bike is not enough for the keys pilot.
    leader->SetInVehicle(leaderRides ? bike : other);
    rider->SetInVehicle(bike);
    rider->SetState(BrainOK);
    bike->driverBrain = rider;
    // Values that are not finite ask for nothing.
    bike->steering = {std::nanf(""), INFINITY, std::nanf("")};
    bike->AIDriver(Dt);
    EXPECT_EQ(bike->keysCalls, leaderRides ? 1 : 0) << leaderRides;
    EXPECT_EQ(bike->steeringCalls, leaderRides ? 0 : 1) << leaderRides;
    EXPECT_EQ(bike->GetPilotDecision().speedWanted, 0.0f) << leaderRides;
    EXPECT_EQ(bike->GetTurnWanted(), 0.0f) << leaderRides;
    EXPECT_EQ(bike->GetThrustWantedValue(), 0.0f) << leaderRides;
    // The units are local to the round, so the bike and the subgroup let go of them before they
    // are released.
    bike->driverBrain = nullptr;
    subgroup->RemoveUnit(leader);
    subgroup->RemoveUnit(rider);
  }
}

TEST_F(MotorcycleDrivingTest, TheHeadingIsComparedWithTheTurnOfTheNextFifthOfASecond) {
  DrivenBike *bike = Bike(20);
  // Turning at 1 rad/s to the right: 0.2 rad of the wish 0.5 are done.
  bike->SetAngularVelocity(Vector3P(0, 1, 0));
  bike->steering = {20, 0.5f, 0};
  bike->AIDriver(Dt);
  // The forward axis is moved by the angular velocity times 0.2 s and its angle taken, without
  // restoring its length: atan2(0.2, 1) = 0.1974, not 0.2. The tolerance of 1e-5 tells the two
  // apart. The wish of about 0.151 stays below the limit 1 - 20 / 60, so no clamp interferes.
  const float predicted = std::atan2(0.2f, 1.0f);
  EXPECT_NEAR(bike->GetPilotDecision().headingChange, 0.5f - predicted, 1e-5f);
  EXPECT_NEAR(bike->GetTurnWanted(), 0.5f * (0.5f - predicted), 1e-5f);
}

TEST_F(MotorcycleDrivingTest, AStoppingUnitMovesOnOnlyOnceTheBikeStandsOnItsStand) {
  struct Case {
    float v, support;
    bool movesOn;
  };
  // Speed and stand must both qualify: 0.05 m/s with the stand at 0.02 passes, 0.1 on the stand or
  // 0.5 m/s does not. The speed counts by its size, so rolling back at 0.05 passes too.
  const Case cases[] = {{0.05f, 0.02f, true}, {0.05f, 0.1f, false}, {0.5f, 0, false}, {-0.05f, 0, true}};
  for (const Case &c : cases) {
    Ref<AIBrain> unit = new AIBrain();
    unit->SetState(BrainStopping);
    DrivenBike *bike = Bike(c.v);
    bike->driverBrain = unit;
    bike->SetSupportPhase(c.support);
    // A mark unlike the clock's 100000, which shows whether the step stamped the present time.
    bike->SetGetInTime(Time(5));
    bike->steering = {10, 0, 0};
    bike->AIDriver(Dt);
    EXPECT_EQ(unit->GetMoveStateUpdates(), c.movesOn ? 1 : 0) << c.v << " " << c.support;
    EXPECT_EQ(bike->GetGetInTime().Ms(), c.movesOn ? 100000 : 5) << c.v << " " << c.support;
    EXPECT_EQ(bike->steeringCalls, 0);
    EXPECT_EQ(bike->GetPilotDecision().speedWanted, 0.0f);
    EXPECT_TRUE(bike->GetPilotBrake());
    bike->driverBrain = nullptr;
  }
}

TEST_F(MotorcycleDrivingTest, TheAIStartsTheEngineForAWishUnlessDrowned) {
  for (const bool drowned : {false, true}) {
    DrivenBike *bike = Bike();
    bike->SetEngineOff(true);
    bike->SetEngineDrowned(drowned);
    bike->steering = {0.6f, 0, 0};
    bike->AIDriver(Dt);
    // The speed wish of 0.6 starts the engine, and being drowned is what prevents it. The bike
    // below asks for exactly 0.5, which shows that the threshold itself does not count.
    EXPECT_EQ(bike->IsEngineOff(), drowned) << drowned;
  }
  DrivenBike *bike = Bike();
  bike->SetEngineOff(true);
  bike->steering = {0.5f, 0, 0};
  bike->AIDriver(Dt);
  EXPECT_TRUE(bike->IsEngineOff()) << "0.5 is no wish to start for";
}

TEST_F(MotorcycleDrivingTest, TheAIChoosesTargetAndWeaponForThePrimaryGunner) {
  DrivenBike *bike = Bike(0, "Gunbike");
  TurretContext gunner;
  ASSERT_TRUE(bike->FindPrimaryGunnerTurret(gunner));
  ASSERT_NE(gunner._weapons, nullptr);
  Ref<AIBrain> commander = new AIBrain();
  bike->SetCrewBrains(commander, nullptr, nullptr);
  // A forced weapon is what the choice selects first.
  const int slot = entitytest::AddSlot(*gunner._weapons, nullptr, nullptr, nullptr);
  gunner._weapons->_forceFireWeapon = slot;
  // If the slot were already selected, the check after the step would prove nothing.
  ASSERT_NE(gunner._weapons->GetCurrentWeapon(), slot);

  // Without a driver brain the pilot does nothing at all.
  bike->driverBrain = nullptr;
  bike->AIDriver(Dt);
  EXPECT_NE(gunner._weapons->GetCurrentWeapon(), slot);

  bike->driverBrain = brain;
  bike->AIDriver(Dt);
  EXPECT_EQ(gunner._weapons->GetCurrentWeapon(), slot);
  // The commander is local, so the bike gives it up before the reference ends.
  bike->SetCrewBrains(nullptr, nullptr, nullptr);
}

// ---- reversing ----

TEST_F(MotorcycleDrivingTest, APathThatTurnsBackReversesWhileTheWayBehindIsFree) {
  DrivenBike *bike = Bike(3);
  // 135 degrees is past the right angle beyond which the bike prefers to back up. At 3 m/s it is
  // also slow enough to decide on reversing.
  bike->steering = {5, 0.75f * Pi, 0};
  bike->AIDriver(Dt);
  // 2 s, less this step's.
  EXPECT_NEAR(bike->GetReverseTimeLeft(), 2 - Dt, 1e-6f);
  EXPECT_EQ(bike->GetForwardTimeLeft(), 0.0f);
  EXPECT_TRUE(bike->GetPilotDecision().reversing);
  EXPECT_FLOAT_EQ(bike->GetPilotDecision().speedWanted, -5);
  // While reversing, the heading is measured from the tail: pi - 0.75 pi = 0.25 pi. Half of that
  // with the sign turned gives the handlebar wish, about -0.39.
  EXPECT_NEAR(bike->GetPilotDecision().headingChange, 0.25f * Pi, 1e-5f);
  // The steering turns round while reversing: -(pi - h) x 0.5.
  EXPECT_NEAR(bike->GetTurnWanted(), -0.125f * Pi, 1e-5f);
  EXPECT_LT(bike->GetThrustWantedValue(), 0.0f);
  // The way ahead is probed first, at 3 m, then the way behind at 4 m, the minus sign meaning
  // backwards.
  EXPECT_EQ(bike->probes, (std::vector<float>{1.5f * Radius, -2 * Radius}));
  // Backing up for the heading alone asks for no new path; that request comes when the period
  // ends.
  EXPECT_EQ(brain->GetReplanRequests().Size(), 0);
}

TEST_F(MotorcycleDrivingTest, TheReversePeriodEndsInANewPathAndForwardDriving) {
  struct Case {
    const char *what;
    float v, h, reverse;
    bool blockedAhead, blockedBehind;
    float reverseAfter, forwardAfter;
    int replans;
    bool reversing;
  };
  // A reverse period that runs out gives 1 s forward, not yet reduced in this step, and the step
  // itself still reverses: 0.05 - 0.1 = -0.05. Blocked ahead starts from 0 and so runs out in the
  // same step. A blocked way behind ends reversing at once and asks for no new path. At 12 m/s
  // neither the heading nor the obstacle is acted on.
  const Case cases[] = {
      // Between 3 pi / 8 and pi / 2 the heading decides nothing.
      {"timer runs out", 3, 1.3f, 0.05f, false, false, 0.05f - Dt, 1, 1, true},
      {"blocked ahead", 3, 0, 0, true, false, -Dt, 1, 1, true},
      {"blocked both ways", 3, 0, 0, true, true, 0, 1, 0, false},
      {"blocked behind while reversing", 3, 1.3f, 1, false, true, 0, 1, 0, false},
      // The heading comes round: a new path, then 2 s forward (less this
      // step's).
      {"heading within 3 pi / 8", 3, 1.0f, 0.5f, false, false, 0, 2 - Dt, 1, false},
      {"fast: no decision", 12, 0.75f * Pi, 0, true, false, 0, 0, 0, false},
  };
  for (const Case &c : cases) {
    // A fresh brain for each case, because its replan requests are counted.
    Ref<AIBrain> unit = new AIBrain();
    unit->SetState(BrainOK);
    DrivenBike *bike = Bike(c.v);
    bike->driverBrain = unit;
    bike->SetTimers(c.reverse, 0);
    bike->blockedAhead = c.blockedAhead;
    bike->blockedBehind = c.blockedBehind;
    bike->steering = {5, c.h, 0};
    bike->AIDriver(Dt);
    EXPECT_NEAR(bike->GetReverseTimeLeft(), c.reverseAfter, 1e-6f) << c.what;
    EXPECT_NEAR(bike->GetForwardTimeLeft(), c.forwardAfter, 1e-6f) << c.what;
    EXPECT_EQ(unit->GetReplanRequests().Size(), c.replans) << c.what;
    EXPECT_EQ(bike->GetPilotDecision().reversing, c.reversing) << c.what;
    // The flag and the sign of the wanted speed must agree, since the steering answer itself is a
    // positive 5 throughout.
    EXPECT_EQ(bike->GetPilotDecision().speedWanted < 0, c.reversing) << c.what;
    bike->driverBrain = nullptr;
  }
}

TEST_F(MotorcycleDrivingTest, WhileDrivingForwardNothingReverses) {
  DrivenBike *bike = Bike(3);
  // Both timers run here, and the forward one takes precedence: it loses the step while the
  // reverse time stays at 1. The blocked way ahead is still probed but starts no reversing.
  bike->SetTimers(1, 0.5f);
  bike->blockedAhead = true;
  bike->steering = {5, 1.3f, 0};
  bike->AIDriver(Dt);
  EXPECT_NEAR(bike->GetForwardTimeLeft(), 0.5f - Dt, 1e-6f);
  EXPECT_EQ(bike->GetReverseTimeLeft(), 1.0f);
  EXPECT_FALSE(bike->GetPilotDecision().reversing);
  EXPECT_EQ(bike->probes, (std::vector<float>{1.5f * Radius})) << "no probe behind";
}

} // namespace motorcycledrivingtest
