// The car's driving and behaviour: construction, the AI and player pilots
// with the reverse periods, the launcher actions, the horn and the gear
// sound, the drawing choices, usability, texts and the feedback values.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/GroundVehicles/car.hpp"
#include "lib/GroundVehicles/carType.hpp"
#include "lib/World/soundScene.hpp"
#include "tests/lib/GroundVehicles/carFixture.hpp"
#include "tests/lib/GroundVehicles/carTestFixture.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"
#include "tests/lib/GroundVehicles/drivingFixture.hpp"
#include "tests/lib/GroundVehicles/sprungModelFixture.hpp"
#include "tests/lib/World/recordingSound.hpp"

namespace cardrivingtest {

using cartest::CarClass;
using cartest::HitPoint;
using cartest::OpenCar;
using drivingtest::Keys;
using drivingtest::Steering;

constexpr float Pi = std::numbers::pi_v<float>;
// The length of one driving step in seconds. The timer checks depend on it: a period of 2 s takes
// about 20 steps.
constexpr float Dt = 0.1f;

// The car classes of these tests: "Driven" with maxSpeed 72, armour 10,
// fuel, the gears and the hit points of the body, glasses, wheels and
// engine; "Parked" that may not move; "Launcher" with the rocket models;
// "Geared" with a gear sound.
std::string DrivingConfig() {
  // The hit points are nested inside the car class, so the string is closed here and then pasted
  // whole into the class body.
  std::string hits = "class HitPoints {";
  for (const char *name : {"HitEngine", "HitFuel", "HitLFWheel", "HitLBWheel", "HitRFWheel", "HitRBWheel", "HitBody",
                           "HitLGlass", "HitRGlass"})
    hits += std::string("class ") + name + " {" + HitPoint + "};";
  hits += "};";
  // The top speed of 72 km/h is 20 m/s, the divisor behind the speed ratio and feedback numbers
  // below. The gear list is indexed from 0, so gear 0 is reverse with -2 and gear 1 is neutral
  // with 0.
  const std::string driven = "maxSpeed = 72; armor = 10; fuelCapacity = 100; gearBox[] = {-2, 0, 1, 2, 3};" + hits;
  std::string text =
      "class CfgSkeletons { class Chassis { skeletonInherit = \"\"; isDiscrete = 0;"
      " skeletonBones[] = {\"body\", \"\", \"wheel_l\", \"body\", \"wheel_r\", \"body\"}; }; };\n"
      "class Dampers { class left { selection = \"wheel_l\"; }; class right { selection = \"wheel_r\"; }; };\n"
      "class CfgCloudlets { class CloudletsScud { interval = 0.02; }; };\n"
      "class CfgVehicles {\n";
  text += CarClass("Wheeled", driven, "HitPoints");
  // Parked and Geared inherit from Wheeled and override one entry each, so a difference in
  // behaviour comes from that entry alone.
  text += "class Parked : Wheeled { maxSpeed = 0; };\n";
  text += "class Geared : Wheeled { soundGear[] = {\"gear.wss\", 0.5, 1}; };\n";
  // The model paths must match the files that SetUp writes into the scope's directory. Having
  // these two entries is all that sets a Launcher apart from a Wheeled car.
  text += CarClass("Launcher", driven + "scudModel = \"r\\scud\"; scudModelFire = \"r\\fire\";", "HitPoints");
  text += "};\n";
  return text;
}

// A car whose steering answer, probes, commander and horn sound the tests
// give.
class DrivenCar : public drivingtest::Steered<drivingtest::DrivingState<OpenCar>> {
public:
  using drivingtest::Steered<drivingtest::DrivingState<OpenCar>>::Steered;
  // The sign of the length selects the side: positive looks ahead, zero or negative looks behind.
  bool IsWayBlocked(float length) const override { return length > 0 ? blockedAhead : blockedBehind; }
  AIBrain *GetCommanderBrain() const override { return commander; }
  SoundPars SelectFireSound(const TurretContext &, int) const override { return horn; }
  // Writes the current position of the wheels, not the wished one. The drivers compare the two and
  // hold back thrust while they differ.
  void SetTurnValue(float turn) { _turn = turn; }
  void SetLightRandomValue(float value) { _lightRandom = value; }
  void SetGearChangedFlag() { _gearChanged = 1; }
  void SetAcceleration(const Vector3P &a) { _acceleration = a; }

  bool blockedAhead = false, blockedBehind = false;
  // A plain pointer. The fixture's brain or its units list has to keep the unit alive for as long
  // as the car is used.
  AIBrain *commander = nullptr;
  SoundPars horn;
};

// The network manager's relayed sounds.
class HornNetwork : public NetworkManager {
public:
  HornNetwork() : _previous(NetworkManager::SetInstance(this)) {}
  ~HornNetwork() override { NetworkManager::SetInstance(_previous); }
  // The name may come without data, and building a std::string from a null pointer is undefined,
  // so it is replaced by an empty text. The wave is kept for comparing identities only.
  void PlaySound(const RString &name, const Vector3P &, const Vector3P &, float, float, AbstractWave *wave) override {
    played.push_back({name.Data() ? name.Data() : "", wave});
  }
  struct Played {
    std::string name;
    AbstractWave *wave;
  };
  std::vector<Played> played;

private:
  NetworkManager *_previous;
};

class CarDrivingTest : public cartest::CarTest {
protected:
  void SetUp() override {
    cartest::CarTest::SetUp();
    drivingKeys.Set();
    // The rocket models are on disk before Reset brings in the configuration that names them.
    scope.dir.Write("r/scud.p3d", p3dwriter::WriteFile("MLOD", {boxmodels::Box(0.5f, 1, false)}));
    scope.dir.Write("r/fire.p3d", p3dwriter::WriteFile("MLOD", {boxmodels::Box(0.5f, 1, false)}));
    Reset(DrivingConfig());
    // One brain drives each car made by Car() in a test, so a state set on it carries over to
    // later cars until it is set again.
    brain = new AIBrain();
  }
  void TearDown() override {
    // The cars go before the brains they point at, and both go before the keys are restored and
    // the base fixture is taken down.
    driven.clear();
    units.clear();
    brain = nullptr;
    drivingKeys.Restore();
    cartest::CarTest::TearDown();
  }
  // A car of the class on the fixture model, moving at v m/s along its
  // forward axis, with the test's brain as its driver.
  DrivenCar *Car(const char *name = "Wheeled", float v = 0) {
    // Each call loads the type anew, and the types list holds it for the cars built on it.
    Ref<cartest::OpenCarType> type = sprungtest::LoadSprungType<cartest::OpenCarType>(name, Model());
    types.push_back(type);
    Ref<DrivenCar> car = new DrivenCar(type, nullptr);
    car->SetFuelCapacity(100);
    car->SetFuel(50);
    car->Place(Vector3P(0, 0, v));
    car->driverBrain = brain;
    // This list owns the car. The caller gets a plain pointer that is good until TearDown.
    driven.push_back(car);
    return car;
  }

  Ref<AIBrain> brain;
  // Further brains, held as long as the cars.
  std::vector<Ref<AIBrain>> units;
  // Cars stay here until TearDown, so a test may create several in a loop without owning them.
  std::vector<Ref<DrivenCar>> driven;
  drivingtest::DrivingKeys drivingKeys;
};

// ---- construction and queries ----

TEST_F(CarDrivingTest, ANewCarStandsStoppedWithItsGearboxLoaded) {
  DrivenCar *car = Car();
  EXPECT_FLOAT_EQ(car->GetSimulationPrecision(), 1.0f / 15);
  EXPECT_FLOAT_EQ(car->GetSimulationAIPrecision(), 1.0f / 15);
  EXPECT_TRUE(car->IsStopped());
  EXPECT_EQ(car->GetGearBox().GetGear(), 1);
  EXPECT_FLOAT_EQ(car->GetGearBox().GetRatio(), 0.0f) << "gear 1 is neutral";
  EXPECT_EQ(car->GetTurnSpeedUp(), 1.0f);
  EXPECT_EQ(car->GetTurnSpeedBack(), 1.0f);
  EXPECT_TRUE(car->GetPlateNumber().IsEmpty());
  EXPECT_FALSE(car->IsReverseNeeded());
  EXPECT_EQ(car->GetReverseTimeLeft(), 0.0f);
  EXPECT_EQ(car->GetForwardTimeLeft(), 0.0f);
  EXPECT_EQ(car->GetScudSmoke(), nullptr);

  DrivenCar *launcher = Car("Launcher");
  ASSERT_NE(launcher->GetScudSmoke(), nullptr);
  // With FLT_MAX the smoke source does not run out by itself. Only a type with rocket models gets
  // one, as the plain car above shows.
  EXPECT_EQ(launcher->GetScudSmoke()->GetTimeToLive(), FLT_MAX);
  launcher->SetPlateNumber("AB 12");
  EXPECT_STREQ(launcher->GetPlateNumber().Data(), "AB 12");
}

TEST_F(CarDrivingTest, EngineSoundSpeedRatioAndSprings) {
  DrivenCar *car = Car("Wheeled", 10);
  car->SetLightRandomValue(0.5f);
  car->SetRpm(1);
  car->SetThrust(-0.5f);
  float frequency = 0;
  EXPECT_NEAR(car->GetEngineSound(frequency), 0.75f, 1e-6f);
  EXPECT_NEAR(frequency, 1.17f, 1e-6f);
  // 10^2 / (72 / 3.6)^2.
  EXPECT_NEAR(car->GetSpeedRatio(), 0.25f, 1e-6f);
  // The model has two dampers, so 2 is the first index past the end. It has to give 0 like the
  // negative and the far too large ones, without reading outside the array.
  for (int index : {99, -1, 2}) EXPECT_EQ(car->GetDamperValue(index), 0.0f) << index;
  EXPECT_NE(car->GetDamperValue(0), 0.0f);

  // A type that may not move has no ratio and no speed feedback.
  DrivenCar *parked = Car("Parked", 10);
  EXPECT_EQ(parked->GetSpeedRatio(), 0.0f);
  EntityAI::ForceFeedbackValues values;
  parked->GetForceFeedback(values);
  EXPECT_EQ(values.values[2], 0.0f);
  EXPECT_TRUE(std::isfinite(values.values[2]));
}

TEST_F(CarDrivingTest, FeedbackValuesFollowSpeedAndVerticalAcceleration) {
  DrivenCar *car = Car("Wheeled", 10);
  car->SetAcceleration(Vector3P(0, 2, 0));
  EntityAI::ForceFeedbackValues values;
  car->GetForceFeedback(values);
  EXPECT_FLOAT_EQ(values.values[2], 1.0f) << "1.5 x 10 / 20 + 0.3 = 1.05, clamped";
  EXPECT_FLOAT_EQ(values.values[3], 0.3f);
  EXPECT_FLOAT_EQ(values.values[4], 0.2f);
  car->Place(Vector3P(0, 0, 4));
  car->GetForceFeedback(values);
  // At 4 m/s the same formula stays below the clamp: 1.5 x 4 / 20 + 0.3 = 0.6.
  EXPECT_FLOAT_EQ(values.values[2], 0.6f);
}

// ---- the AI driver ----

TEST_F(CarDrivingTest, TheAIDriverTurnsTheSteeringAnswerIntoWishes) {
  struct Case {
    const char *what;
    int state;
    float v, thrust, turn;
    Steering steering;
    float thrustWanted, turnWanted;
    bool brake;
  };
  // The steering answer holds the wished speed, the heading in radians and the bend of the path.
  // 0.1 rad is 5.73 degrees and is shrunk by 5.73 / 10 before the gain of 4, giving 0.229; 0.2
  // rad, over 11 degrees, keeps its full 0.8. At 10 m/s the gain is down to 2, so 0.3 rad asks for
  // 0.6. At 8 m/s a wish of 2 brakes, while a wish of 5 only reverses the thrust.
  const Case cases[] = {
      {"stopped", BrainStopped, 0, 0, 0, {10, 0.2f, 0}, 0, 0, true},
      {"soft heading", BrainOK, 0, 0, 0, {0, 0.1f, 0}, 0, 4 * 0.05729578f, true},
      {"heading kept", BrainOK, 0, 0, 0, {0, 0.2f, 0}, 0, 0.8f, true},
      {"sharp curve", BrainOK, 4, 0, 0, {10, 0, Pi / 8}, 0.66f, 0, false},
      {"gentle curve", BrainOK, 4, 0, 0, {10, 0, Pi / 128}, 1, 0, false},
      {"thrust clamped", BrainOK, 5, 0.2f, 0, {10, 0, 0}, 1, 0, false},
      {"standing still", BrainOK, std::sqrt(0.5f), 0.2f, 0, {0.05f, 0, 0}, 0, 0, true},
      {"steering by speed", BrainOK, 10, 0, 0.6f, {20, 0.3f, 0}, 1, 0.6f, false},
      {"waits for the wheels", BrainOK, 10, 0, 0.3f, {20, 0.3f, 0}, 0.4f, 0.6f, false},
      {"slow down", BrainOK, 8, 0, 0, {2, 0, 0}, -1, 0, true},
      {"cruise", BrainOK, 8, 0, 0, {5, 0, 0}, -1, 0, false},
  };
  for (const Case &c : cases) {
    DrivenCar *car = Car("Wheeled", c.v);
    brain->SetState(c.state);
    // Thrust and wheel position are inputs as well. With the wheels at 0.3 and a wish of 0.6 the
    // thrust is held at 0.4, whereas wheels already at 0.6 allow the full 1.
    car->SetThrust(c.thrust);
    car->SetTurnValue(c.turn);
    car->steering = c.steering;
    car->AIDriver(Dt);
    EXPECT_NEAR(car->GetThrustWantedValue(), c.thrustWanted, 1e-5f) << c.what;
    EXPECT_NEAR(car->GetTurnWanted(), c.turnWanted, 1e-5f) << c.what;
    EXPECT_EQ(car->GetPilotBrake(), c.brake) << c.what;
    // The turn rates stay at 1 under the AI. Only the player's driving scales them with speed.
    EXPECT_EQ(car->GetTurnSpeedUp(), 1.0f);
    EXPECT_EQ(car->GetTurnSpeedBack(), 1.0f);
    // A stopped unit is handled before any path is looked at, so the steering is not asked at all.
    EXPECT_EQ(car->steeringCalls, c.state == BrainStopped ? 0 : 1) << c.what;
  }
}

TEST_F(CarDrivingTest, TheSteeringLimitedShareIsKept) {
  DrivenCar *car = Car("Wheeled", 10);
  brain->SetState(BrainOK);
  car->SetTurnValue(0.3f);
  car->steering = {20, 0.3f, 0};
  car->AIDriver(Dt);
  // The share is what the steering took from the thrust: 1 - 0.4 = 0.6 for wheels that stand 0.3
  // short of the wish.
  EXPECT_NEAR(car->GetSteerLimitedShare(), 0.6f, 1e-5f);
  // Against the motion nothing is held back.
  car->steering = {-20, 0, 0};
  car->AIDriver(Dt);
  EXPECT_LT(car->GetThrustWantedValue(), 0.0f);
  // The share is worked out anew in each step. The 0.6 of the step before must not survive into
  // one that holds nothing back.
  EXPECT_EQ(car->GetSteerLimitedShare(), 0.0f);
}

TEST_F(CarDrivingTest, AStoppingUnitIsAdvancedOnlyNearlyAtRest) {
  for (const float v : {0.5f, 2.0f}) {
    // The update counter belongs to the unit, so each speed gets its own. A shared one would add
    // the two cases together.
    Ref<AIBrain> unit = new AIBrain();
    DrivenCar *car = Car("Wheeled", v);
    car->driverBrain = unit;
    units.push_back(unit);
    unit->SetState(BrainStopping);
    // The answer asks for 10 m/s, yet the car has to brake, which shows that a stopping unit does
    // not follow its path.
    car->steering = {10, 0, 0};
    car->AIDriver(Dt);
    EXPECT_EQ(unit->GetMoveStateUpdates(), v < 1 ? 1 : 0) << v;
    EXPECT_EQ(car->steeringCalls, 0);
    EXPECT_TRUE(car->GetPilotBrake()) << "w is 0";
  }
}

TEST_F(CarDrivingTest, DrowningKeepsTheEngineOffAndAWishStartsIt) {
  DrivenCar *car = Car();
  brain->SetState(BrainOK);
  car->SetEngineOff(true);
  car->steering = {1, 0, 0};
  // While drowning, the wish of 1 m/s must not start the engine. The same wish does start it one
  // step later, once the flag is cleared.
  car->SetDrowningFlag(true);
  car->AIDriver(Dt);
  EXPECT_TRUE(car->IsEngineOff());
  car->SetDrowningFlag(false);
  car->AIDriver(Dt);
  EXPECT_FALSE(car->IsEngineOff());
  // Drowning turns a running engine off.
  car->SetDrowningFlag(true);
  car->AIDriver(Dt);
  EXPECT_TRUE(car->IsEngineOff());
}

TEST_F(CarDrivingTest, ACarAgainstAnObjectReversesThenDrivesForward) {
  DrivenCar *car = Car();
  brain->SetState(BrainOK);
  car->SetContacts(true, true, false);
  car->steering = {5, 0, 0};
  // The reverse heading is pi - h: the wheels stand at the full lock
  // -4 pi clamps to, so the steering holds nothing back.
  car->SetTurnValue(-1);
  car->AIDriver(Dt);
  EXPECT_TRUE(car->IsReverseNeeded());
  // The period of 2 s begins in this step, which already takes its 0.1 s off.
  EXPECT_NEAR(car->GetReverseTimeLeft(), 1.9f, 1e-5f);
  EXPECT_LT(car->GetThrustWantedValue(), 0.0f) << "reversing";
  // Only the size is checked, because a heading of pi may clamp to either lock.
  EXPECT_NEAR(std::fabs(car->GetTurnWanted()), 1.0f, 1e-5f);

  int steps = 1;
  // The limit of 30 steps ends the loop if the timer should stop running down. The check on the
  // step count then fails instead of the test hanging.
  while (car->GetReverseTimeLeft() > 0 && steps < 30) {
    EXPECT_TRUE(brain->GetReplanRequests().Size() == 0) << steps;
    car->AIDriver(Dt);
    ++steps;
    // The last 0.4 s cut the thrust.
    if (car->GetReverseTimeLeft() < 0.4f) EXPECT_EQ(car->GetThrustWantedValue(), 0.0f) << steps;
    else EXPECT_LT(car->GetThrustWantedValue(), 0.0f) << steps;
  }
  // Twenty steps of 0.1 s make up the 2 s. The tolerance of one step allows for the rounding that
  // builds up when 0.1 is subtracted repeatedly.
  EXPECT_NEAR(steps, 20, 1);
  EXPECT_EQ(car->GetReverseTimeLeft(), 0.0f);
  EXPECT_EQ(brain->GetReplanRequests().Size(), 1) << "a new path at the end of the reverse period";
  // The forward period starts in the step that ends the reverse one and is not run down until the
  // next.
  EXPECT_FLOAT_EQ(car->GetForwardTimeLeft(), 1.0f);

  // Then forward for a second: the timer runs down, nothing reverses.
  car->SetTurnValue(0);
  // The test has not cleared the contacts, so it is the forward period that keeps the car from
  // reversing again at once. The wheels were centred so that steering does not hold the thrust
  // back.
  car->AIDriver(Dt);
  EXPECT_NEAR(car->GetForwardTimeLeft(), 0.9f, 1e-5f);
  EXPECT_GT(car->GetThrustWantedValue(), 0.0f);
  EXPECT_EQ(car->GetReverseTimeLeft(), 0.0f);
}

TEST_F(CarDrivingTest, ABlockedWayBehindEndsTheReversePeriod) {
  DrivenCar *car = Car();
  brain->SetState(BrainOK);
  car->SetContacts(true, true, false);
  // The contacts alone would start a reverse period, as in the test before. The blocked way cuts
  // it to 0 within the same step and goes straight to the forward second.
  car->blockedBehind = true;
  car->steering = {5, 0, 0};
  car->AIDriver(Dt);
  EXPECT_EQ(car->GetReverseTimeLeft(), 0.0f);
  EXPECT_FLOAT_EQ(car->GetForwardTimeLeft(), 1.0f);
  EXPECT_GE(car->GetThrustWantedValue(), 0.0f);
}

TEST_F(CarDrivingTest, APathThatTurnsBackStartsAReversePeriodOnlyWhenSlow) {
  for (const float v : {5.0f, 12.0f}) {
    DrivenCar *car = Car("Wheeled", v);
    brain->SetState(BrainOK);
    // The path lies 135 degrees off the nose. At 5 m/s the car backs up to turn, at 12 m/s it does
    // not. No contact is involved, so the reverse-needed flag stays off in both cases.
    car->steering = {5, 0.75f * Pi, 0};
    car->AIDriver(Dt);
    // At 5 m/s the period starts (2 s, run down by this step).
    if (v < 10) EXPECT_NEAR(car->GetReverseTimeLeft(), 2.0f - Dt * (1 - 0.0f), 1e-5f) << v;
    else EXPECT_EQ(car->GetReverseTimeLeft(), 0.0f) << v;
    EXPECT_FALSE(car->IsReverseNeeded());
  }
}

// ---- the player ----

TEST_F(CarDrivingTest, ThePlayersThrustAndItsSteeringLimit) {
  struct Case {
    const char *what;
    std::initializer_list<std::pair<UserAction, float>> keys;
    float turn, thrustWanted;
  };
  // The analogue wish passes through the same steering limit as the AI's: wheels at 0.5 with
  // nothing steered cut the turbo's 1 to 0.65. Plain forward and back stop at three quarters, and
  // only the fast key or the turbo reaches 1.
  const Case cases[] = {
      {"turbo", {{UAVehicleTurbo, 1}, {UACarForward, 1}}, 0, 1},
      {"turbo while steering", {{UAVehicleTurbo, 1}, {UACarForward, 1}}, 0.5f, 0.65f},
      {"forward", {{UACarForward, 1}}, 0, 0.75f},
      {"fast", {{UACarFastForward, 1}}, 0, 1},
      {"back", {{UACarBack, 1}}, 0, -0.75f},
  };
  for (const Case &c : cases) {
    // A new car for each case, so that no thrust, turn or engine state is left over from the one
    // before.
    DrivenCar *car = Car();
    car->SetTurnValue(c.turn);
    Keys(c.keys);
    car->ManualDriver(Dt);
    EXPECT_NEAR(car->GetThrustWantedValue(), c.thrustWanted, 1e-5f) << c.what;
  }
}

TEST_F(CarDrivingTest, ThePlayersSteeringAndItsRates) {
  DrivenCar *car = Car();
  Keys({{UACarRight, 1}});
  car->ManualDriver(Dt);
  EXPECT_FLOAT_EQ(car->GetTurnWanted(), 1.0f) << "1.2 clamped";
  // These rates are for a car at rest. At 15 m/s they fall to 0.4 and 0.5, so the wheels move more
  // slowly at speed.
  EXPECT_NEAR(car->GetTurnSpeedUp(), 0.9f, 1e-6f);
  EXPECT_NEAR(car->GetTurnSpeedBack(), 1.3f, 1e-6f);
  // Keys replaces the whole set, so the earlier right key is gone: 0.5 left x 1.2 gives -0.6. The
  // wheel action feeds the wished turn speed instead and does not mix with the turn.
  Keys({{UACarLeft, 0.5f}, {UACarWheelRight, 1}});
  car->ManualDriver(Dt);
  EXPECT_FLOAT_EQ(car->GetTurnWanted(), -0.6f);
  EXPECT_FLOAT_EQ(car->GetTurnSpeedWanted(), 0.01f);
  car->Place(Vector3P(0, 0, 15));
  car->ManualDriver(Dt);
  EXPECT_NEAR(car->GetTurnSpeedUp(), 0.4f, 1e-6f);
  EXPECT_NEAR(car->GetTurnSpeedBack(), 0.5f, 1e-6f);
}

TEST_F(CarDrivingTest, AimingKeysFeedTheHeadOnlyFromTheCargo) {
  DrivenCar *car = Car();
  Keys({{UACarAimRight, 1}, {UACarAimUp, 1}});
  car->ManualDriver(Dt);
  // The call is made even when the keys do not count, but then with zeros. With
  // GForceCommandingMode set, the same keys arrive as 3 each.
  ASSERT_EQ(car->GetKeyboardAimCall().calls, 1);
  EXPECT_EQ(car->GetKeyboardAimCall().heading, 0.0f);
  EXPECT_EQ(car->GetKeyboardAimCall().dive, 0.0f);
  GForceCommandingMode = true;
  car->ManualDriver(Dt);
  EXPECT_EQ(car->GetKeyboardAimCall().heading, 3.0f);
  EXPECT_EQ(car->GetKeyboardAimCall().dive, 3.0f);
}

TEST_F(CarDrivingTest, AThrustRequestWakesAndStartsTheCar) {
  DrivenCar *car = Car();
  // The car starts out both stopped and with its engine off. One step with the key pressed has to
  // undo both and release the brake.
  car->SetEngineOff(true);
  ASSERT_TRUE(car->IsStopped());
  Keys({{UACarForward, 1}});
  car->ManualDriver(Dt);
  EXPECT_FALSE(car->IsStopped());
  EXPECT_FALSE(car->IsEngineOff());
  EXPECT_FALSE(car->GetPilotBrake());
}

TEST_F(CarDrivingTest, ThePlayersBrake) {
  struct Case {
    float v;
    std::initializer_list<std::pair<UserAction, float>> keys;
    bool brake;
    float thrustWanted;
  };
  // The slow key gives 0.33 of its press, so 0.3 becomes 0.099. At 2 m/s so small a wish brakes
  // with no thrust, at 0.5 m/s it brakes but keeps the thrust, and at 5 m/s it drives on. A full
  // forward press at 2 m/s does not brake.
  const Case cases[] = {
      {2, {{UACarSlowForward, 0.3f}}, true, 0},     // a small wish above 1 m/s
      {0.5f, {{UACarSlowForward, 0.3f}}, true, 0.099f},  // ... and below it
      {5, {{UACarSlowForward, 0.3f}}, false, 0.099f},
      {5, {{UACarBack, 1}}, true, 0},  // against the motion
      {2, {{UACarForward, 1}}, false, 0.75f},
  };
  for (const Case &c : cases) {
    DrivenCar *car = Car("Wheeled", c.v);
    Keys(c.keys);
    car->ManualDriver(Dt);
    EXPECT_EQ(car->GetPilotBrake(), c.brake) << c.v;
    EXPECT_NEAR(car->GetThrustWantedValue(), c.thrustWanted, 1e-5f) << c.v;
  }
}

TEST_F(CarDrivingTest, TheControlLockStopsSteeringAndAiming) {
  DrivenCar *car = Car();
  Keys({{UACarRight, 1}});
  car->ManualDriver(Dt);
  // The wish is at full lock before the control lock comes on, so the 0 seen afterwards proves
  // that the lock clears it rather than leaving it alone.
  ASSERT_FLOAT_EQ(car->GetTurnWanted(), 1.0f);
  world.DisableUserInput(true);
  // Aiming would count in this mode, so the call count staying at 1 is the doing of the lock.
  GForceCommandingMode = true;
  Keys({{UACarRight, 1}, {UACarWheelRight, 1}, {UACarAimRight, 1}});
  car->ManualDriver(Dt);
  EXPECT_EQ(car->GetTurnWanted(), 0.0f);
  EXPECT_EQ(car->GetTurnSpeedWanted(), 0.0f);
  EXPECT_EQ(car->GetKeyboardAimCall().calls, 1) << "no aiming under the lock";
  // User input belongs to the shared world, so it is switched on again before the test ends.
  world.DisableUserInput(false);
}

TEST_F(CarDrivingTest, TheSecondControlAndTheRemoteDriver) {
  DrivenCar *car = Car();
  // Each wish starts non-zero, so the zeros below show that the second control clears them all and
  // brakes.
  car->SetThrustWanted(1);
  car->SetTurnWanted(0.5f);
  car->SetTurnSpeedWanted(0.2f);
  car->ManualDriverAlt(Dt);
  EXPECT_TRUE(car->GetPilotBrake());
  EXPECT_EQ(car->GetThrustWantedValue(), 0.0f);
  EXPECT_EQ(car->GetTurnWanted(), 0.0f);
  EXPECT_EQ(car->GetTurnSpeedWanted(), 0.0f);

  Keys({{UACarRight, 1}});
  car->Place(Vector3P(0, 0, 15));
  car->ManualDriver(Dt);
  // Makes sure that the player's step at 15 m/s has moved the rate away from 1. Without that, the
  // reset by RemoteDriver would prove nothing.
  ASSERT_NE(car->GetTurnSpeedUp(), 1.0f);
  car->RemoteDriver(Dt);
  EXPECT_EQ(car->GetTurnSpeedUp(), 1.0f);
  EXPECT_EQ(car->GetTurnSpeedBack(), 1.0f);
}

// ---- the launcher ----

std::vector<int> LauncherActions(DrivenCar *car, AIBrain *unit) {
  AutoArray<UIAction> actions;
  car->GetActions(actions, unit, true, false);
  std::vector<int> found;
  for (const UIAction &entry : actions) {
    // An entry may carry no action and then counts as ATNone. The order of the list is kept, and
    // the cases rely on it when start comes before cancel.
    const int type = entry.action ? entry.action->GetType() : ATNone;
    if (type == ATScudLaunch || type == ATScudStart || type == ATScudCancel) found.push_back(type);
  }
  return found;
}

TEST_F(CarDrivingTest, TheLauncherOffersItsActionsByState) {
  DrivenCar *car = Car("Launcher");
  car->commander = brain;
  struct Case {
    float state, speed;
    std::vector<int> actions;
  };
  // The sign of the speed matters as much as the state. At 1.5 a rising rocket can be cancelled
  // and a sinking one launched again. Start is offered from the 2.5 case on top of cancel, and at
  // 3.5 nothing can be called back.
  const Case cases[] = {
      {0, 0, {ATScudLaunch}},
      {1.5f, 0.1f, {ATScudCancel}},
      {1.5f, -0.1f, {ATScudLaunch}},
      {2.5f, 0, {ATScudStart, ATScudCancel}},
      {3.5f, 0.1f, {}},
  };
  for (const Case &c : cases) {
    car->SetScud(c.state, c.speed);
    EXPECT_EQ(LauncherActions(car, brain), c.actions) << c.state;
  }
  car->SetScud(0, 0);
  brain->SetLifeState(LifeAsleep);
  // A sleeping commander still gets the action, a dead one does not.
  EXPECT_EQ(LauncherActions(car, brain).size(), 1u);
  brain->SetLifeState(LifeDead);
  EXPECT_TRUE(LauncherActions(car, brain).empty());
  brain->SetLifeState(LifeAlive);
  Ref<AIBrain> other = new AIBrain();
  units.push_back(other);
  EXPECT_TRUE(LauncherActions(car, other).empty()) << "only the commanding unit";

  DrivenCar *plain = Car();
  plain->commander = brain;
  EXPECT_TRUE(LauncherActions(plain, brain).empty()) << "no rocket model";
}

TEST_F(CarDrivingTest, PerformingTheLauncherActionsMovesTheState) {
  DrivenCar *car = Car("Launcher");
  struct Case {
    UIActionType action;
    float before, state, speed;
  };
  // Launch lifts the state to at least 1 and cancel lowers it to at most 2. A state already inside
  // the limit keeps its value, such as 1.5 on launch or 1.2 on cancel, and only the speed changes.
  const Case cases[] = {
      {ATScudLaunch, 0, 1, 0.1f},     {ATScudLaunch, 1.5f, 1.5f, 0.1f}, {ATScudStart, 2.5f, 3, 0.1f},
      {ATScudCancel, 2.5f, 2, -0.1f}, {ATScudCancel, 1.2f, 1.2f, -0.1f},
  };
  for (const Case &c : cases) {
    car->SetScud(c.before, 0);
    Ref<Action> action = new ActionBasic(c.action, car);
    EXPECT_TRUE(car->PerformAction(action, brain));
    EXPECT_FLOAT_EQ(car->GetScudState(), c.state) << c.action;
    EXPECT_FLOAT_EQ(car->GetScudStateSpeed(), c.speed) << c.action;
  }
  // CheckAction accepts these for any launcher state; the state left by the last case above is not
  // reset first.
  for (const UIActionType type : {ATScudLaunch, ATScudStart, ATScudCancel, ATMoveToDriver, ATMoveToPilot,
                                  ATMoveToGunner, ATMoveToCommander, ATMoveToCargo, ATManualFire, ATManualFireCancel})
    EXPECT_TRUE(car->CheckAction(type, brain)) << type;
}

// ---- horn and sounds ----

class CarSoundTest : public CarDrivingTest {
protected:
  void SetUp() override {
    CarDrivingTest::SetUp();
    // The global scene is swapped only after the base is set up, and the old pointer is kept for
    // TearDown.
    previousScene = GSoundScene;
    GSoundScene = &soundScene;
  }
  void TearDown() override {
    // Restored before the base tears down, so the global no longer points at this fixture's scene
    // when that member is destroyed.
    GSoundScene = previousScene;
    CarDrivingTest::TearDown();
  }
  // Declared before the scene, so the recording sound system exists when the scene is built and is
  // still there when it goes.
  RecordingSoundScope sound;
  SoundScene soundScene;
  HornNetwork network;
  SoundScene *previousScene = nullptr;
};

TEST_F(CarSoundTest, AHornPlaysOnceUntilItHasFinished) {
  DrivenCar *car = Car();
  car->horn.name = "horn.wss";
  car->horn.vol = 1;
  car->horn.freq = 1;
  car->horn.distance = 100;
  TurretContext context;
  EXPECT_TRUE(car->FireWeaponWithoutAmmo(context, 0));
  ASSERT_EQ(sound.system.Named("horn.wss").size(), 1u);
  RecordingWave *first = sound.system.Named("horn.wss")[0];
  ASSERT_EQ(network.played.size(), 1u);
  EXPECT_EQ(network.played[0].name, "horn.wss");
  EXPECT_EQ(network.played[0].wave, first);
  EXPECT_EQ(car->GetHornWaveCount(), 1);

  // A refused horn creates no wave and sends nothing over the network. The totals of 2 at the end
  // confirm that.
  EXPECT_FALSE(car->FireHorn(context, 0)) << "still playing";
  car->Sound(false, Dt);
  EXPECT_EQ(car->GetHornWaveCount(), 1);

  // Finished: the sound step lets it go, and the next horn plays.
  first->terminated = true;
  // The wave is marked as finished by hand. It is the sound step, not the next horn, that notices
  // and frees the slot.
  car->Sound(false, Dt);
  EXPECT_EQ(car->GetHornWaveCount(), 0);
  EXPECT_TRUE(car->FireHorn(context, 0));
  // The recorder keeps the finished wave in its list, so the two entries are the first horn and
  // this one.
  EXPECT_EQ(sound.system.Named("horn.wss").size(), 2u);
  EXPECT_EQ(network.played.size(), 2u);

  // A mode without sound sounds nothing but counts as fired.
  DrivenCar *mute = Car();
  // The horn keeps its default parameters, so there is no sound to start, yet the shot is reported
  // as fired.
  EXPECT_TRUE(mute->FireHorn(context, 0));
  EXPECT_EQ(mute->GetHornWaveCount(), 0);
  // The second horn has not finished, so this shows that unloading drops a wave that is still
  // playing.
  car->UnloadSound();
  EXPECT_EQ(car->GetHornWaveCount(), 0);
}

TEST_F(CarSoundTest, AGearChangePlaysTheGearSoundOnce) {
  DrivenCar *car = Car("Geared");
  car->SetGearChangedFlag();
  car->Sound(true, Dt);
  ASSERT_EQ(sound.system.Named("gear.wss").size(), 1u);
  RecordingWave *gear = sound.system.Named("gear.wss")[0];
  EXPECT_EQ(gear->Calls("SetVolume").front(), (std::vector<float>{1, 1, 0}));
  // The flag is cleared by playing the sound, not by the step alone.
  EXPECT_FALSE(car->GetGearChanged());
  // While it plays a new change waits.
  car->SetGearChangedFlag();
  car->Sound(true, Dt);
  EXPECT_EQ(sound.system.Named("gear.wss").size(), 1u);
  // The change stays noted for as long as the old sound lasts, so it is delayed rather than lost.
  // Once the wave has finished, the next step plays it without a new change.
  EXPECT_TRUE(car->GetGearChanged());
  gear->terminated = true;
  car->Sound(true, Dt);
  EXPECT_EQ(sound.system.Named("gear.wss").size(), 2u);
  car->UnloadSound();
}

// ---- drawing ----

TEST_F(CarDrivingTest, DamageChoosesTheWoundSet) {
  struct Case {
    float body, glass;
    int set;
  };
  // Either part can raise the set by itself: a glass damage of 0.6 with a sound body already gives
  // set 2. Body damage alone moves through 0, 1 and 2 at 0.2, 0.35 and 0.65.
  for (const Case &c : {Case{0.65f, 0, 2}, Case{0.35f, 0, 1}, Case{0.2f, 0, 0}, Case{0, 0.6f, 2}}) {
    DrivenCar *car = Car();
    car->SetHitDamage(car->Type()->GetHitBody(), c.body);
    car->SetHitDamage(car->Type()->GetHitLGlass(), c.glass);
    EXPECT_EQ(car->GetDamageTextureSet(), c.set) << c.body << " " << c.glass;
  }
}

TEST_F(CarDrivingTest, TheRocketModelFollowsTheLauncherState) {
  DrivenCar *car = Car("Launcher");
  const CarType *type = car->Type();
  ASSERT_NE(type->GetScudModel(), nullptr);
  ASSERT_NE(type->GetScudModelFire(), nullptr);
  struct Case {
    float state;
    const LODShapeWithShadow *model;
  };
  // The resting model is used up to state 2 and the firing one at 3. At 4 the rocket has left and
  // there is nothing to draw.
  for (const Case &c : {Case{0, type->GetScudModel()}, Case{2, type->GetScudModel()},
                        Case{3, type->GetScudModelFire()}, Case{4, nullptr}}) {
    car->SetScud(c.state, 0);
    EXPECT_EQ(car->GetRocketModelToDraw(), c.model) << c.state;
  }
}

// A scene that records the models of the proxies drawn.
class RocketScene : public SceneDouble {
public:
  // A fixed level 0 keeps the choice of detail independent of distance, and level 0 is the one the
  // test's model fills with proxies.
  int ObjectLevel(const LODShape *, float) const override { return 0; }
  SortObject *AddProxyForDrawing(Object *proxy, Object *, int, int, int, float, const Matrix4P &transform,
                                 Object *) override {
    drawn.push_back(proxy->GetShape());
    positions.push_back(transform.Position());
    // Holding the proxy keeps the shape pointers in drawn valid for the comparisons made after the
    // draw call. This list is not cleared between cases.
    kept.push_back(proxy);
    return nullptr;
  }
  std::vector<const LODShape *> drawn;
  std::vector<Vector3P> positions;
  std::vector<Ref<Object>> kept;
};

TEST_F(CarDrivingTest, TheRocketIsDrawnAtItsProxyUntilItHasGone) {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
  model->SetName(RString("data\\launcher.p3d"));
  // The rocket proxy is put second, behind an unrelated one, so that taking the first proxy of the
  // level would show up as a wrong position.
  model->AddShape(crewtest::CrewProxyLevel({{"other", 1}, {"scud", 1}}), 1.0f);
  Ref<cartest::OpenCarType> type = typetest::LoadType<cartest::OpenCarType>("Launcher");
  type->SetShape(model);
  // The shape is attached by hand here, so the type's levels have to be initialised too before the
  // proxies can be looked up.
  for (int level = 0; level < model->NLevels(); ++level) type->InitShapeLevel(level);
  types.push_back(type);
  ASSERT_EQ(type->GetScudProxies(0).Size(), 1);
  ASSERT_NE(type->GetProxyObjects()->Get(0, 1)->obj, nullptr);
  Ref<DrivenCar> car = new DrivenCar(type, nullptr);
  driven.push_back(car);

  RocketScene rockets;
  AbstractScene *saved = GScene;
  // The recording scene is put in place only after the car exists, and the saved one comes back
  // after the last case.
  GScene = &rockets;
  struct Case {
    float state;
    const LODShape *model;
  };
  for (const Case &c : {Case{2, type->GetScudModel()}, Case{3, type->GetScudModelFire()}, Case{4, nullptr}}) {
    rockets.drawn.clear();
    rockets.positions.clear();
    car->SetScud(c.state, 0);
    car->DrawProxies(nullptr, 0, MIdentity, DefaultDrawParameters, nullptr);
    std::vector<const LODShape *> rocketsDrawn;
    std::vector<Vector3P> at;
    // The unrelated proxy may be drawn as well, so only the two rocket models are picked out. Both
    // lists were filled together, so index i means the same proxy in each.
    for (size_t i = 0; i < rockets.drawn.size(); ++i)
      if (rockets.drawn[i] == type->GetScudModel() || rockets.drawn[i] == type->GetScudModelFire()) {
        rocketsDrawn.push_back(rockets.drawn[i]);
        at.push_back(rockets.positions[i]);
      }
    if (!c.model) {
      EXPECT_TRUE(rocketsDrawn.empty()) << c.state;
      // The checks below index the first entry, which does not exist once the rocket has gone.
      continue;
    }
    ASSERT_EQ(rocketsDrawn.size(), 1u) << c.state;
    EXPECT_EQ(rocketsDrawn[0], c.model) << c.state;
    // The second proxy of the level stands 4 m along x.
    EXPECT_NEAR(at[0].X(), 4, 1e-4f) << c.state;
  }
  GScene = saved;
}

TEST_F(CarDrivingTest, TheVisualFrameRestsOnTheSprings) {
  DrivenCar *car = Car();
  car->SetPosition(Vector3P(1, 2, 3));
  // -(1 - 1 / 3) x 0.2 along the up axis.
  testsupport::ExpectNear(car->GetVisualTransform().Position(), Vector3P(1, 2 - 0.2f * 2 / 3, 3), 1e-5f);
}

// ---- usability and text ----

TEST_F(CarDrivingTest, AWreckedWheelOrEngineTakesTheCarOutOfUse) {
  struct Case {
    CarType::Wheel wheel;  // WheelCount: the engine
    float damage;
    bool usable;
  };
  // The limit is 0.9 inclusive: 0.89 still drives. One ruined wheel is enough, and so is the
  // engine.
  const Case cases[] = {{CarType::WheelLF, 0.9f, false}, {CarType::WheelLF, 0.89f, true},
                        {CarType::WheelRB, 0.95f, false}, {CarType::WheelLB, 1, false},
                        {CarType::WheelCount, 0.9f, false}};
  for (const Case &c : cases) {
    DrivenCar *car = Car();
    const int index = c.wheel == CarType::WheelCount ? car->Type()->GetHitEngine() : car->Type()->GetHitWheel(c.wheel);
    // A hit point that the type lacks would give a negative index, and the damage would then say
    // nothing about the part.
    ASSERT_GE(index, 0);
    car->SetHitDamage(index, c.damage);
    EXPECT_EQ(car->CanBeUsed(), c.usable) << c.wheel << " " << c.damage;
    if (!c.usable) { EXPECT_FALSE(car->CanBeOperated()) << c.wheel; }
  }
}

TEST_F(CarDrivingTest, TheDebugTextEndsWithSlopeWishesAndTimers) {
  DrivenCar *car = Car();
  car->SetPilotBrake(true);
  car->SetThrustWanted(0.5f);
  car->SetTurnWanted(-0.25f);
  car->SetTimers(1.25f, 0.5f);
  const std::string text = car->DebugText().Data();
  // Only the end is compared, since the base text comes first. B stands for the brake that was
  // set. 1.25 is exact in binary, so one decimal is a tie, and it goes to the even digit, 1.2.
  const std::string tail = " Slope 0 % B 0.50,(-0.25) RF 1.2,0.5";
  // Without this the subtraction below would wrap around for a short text, and substr would throw
  // instead of failing the check.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(CarDrivingTest, TheAIDrivesInCombatOnlyWhenItsDriverFights) {
  DrivenCar *car = Car();
  struct Case {
    int mode;
    bool combat;
  };
  for (const Case &c : {Case{CMSafe, false}, Case{CMAware, false}, Case{CMCombat, true}, Case{CMStealth, true}}) {
    brain->SetCombatModeMajor(c.mode);
    EXPECT_EQ(car->IsInCombatMode(), c.combat) << c.mode;
  }
  // With no driver there is no mode to ask for, and the answer is false even though the last mode
  // set was stealth.
  car->driverBrain = nullptr;
  EXPECT_FALSE(car->IsInCombatMode());
  for (int kind = -1; kind <= 3; ++kind) EXPECT_EQ(car->ShowCursor(kind), kind >= 0 && kind <= 2) << kind;
}

} // namespace cardrivingtest
