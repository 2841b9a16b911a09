// The airplane's flight step: the lift envelope, the stall factor, the
// followers of controls, engine, gear, flaps, cabin and nozzle, fuel and
// gear events, the forces and torques of the aerodynamics, parking and
// freezing, and the effects near the camera. The airplane weighs 10000 kg
// on a flat landscape at height 0, without contacts unless a case adds
// them through the contact double.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "Es/Memory/memFunctions.hpp"

#include "lib/Entities/entityAITables.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/AirVehicles/airplane.hpp"
#include "lib/AirVehicles/airplaneType.hpp"
#include "tests/lib/AirVehicles/airplaneFixture.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace airplanesimtest {

using airplanetest::AirContactDouble;
using airplanetest::TestAirplane;
using testsupport::ExpectNear;

class AirplaneSimulationTest : public airplanetest::AirplaneTest {};

// While it lives, the system's allocator hands out blocks with a front of
// the given value before each.
class FrontFilledMemory : public MemFunctions {
public:
  explicit FrontFilledMemory(float value) : _value(value) { _base = InstallMemFunctions(this); }
  ~FrontFilledMemory() override { InstallMemFunctions(_base); }
  FrontFilledMemory(const FrontFilledMemory &) = delete;
  FrontFilledMemory &operator=(const FrontFilledMemory &) = delete;
  void *New(size_t size) override {
    auto *block = static_cast<float *>(std::malloc(size + Front * sizeof(float)));
    for (int i = 0; i < Front; ++i) block[i] = _value;
    return block + Front;
  }
  void *New(size_t size, const char *, int) override { return New(size); }
  void Delete(void *mem) override {
    if (mem) std::free(static_cast<float *>(mem) - Front);
  }
  void Delete(void *mem, const char *, int) override { Delete(mem); }
  void *Realloc(void *, size_t) override { return nullptr; }
  void *Realloc(void *mem, size_t size, const char *, int) override { return Realloc(mem, size); }
  bool TryResize(void *, size_t) override { return false; }

private:
  static constexpr int Front = 4;
  float _value;
  MemFunctions *_base;
};

float Relative(float expected) { return std::fabs(expected) * 1e-5f + 1e-6f; }

// The model-space speed of an angle of attack (radians) at forward speed
// vz: the climb component that gives it, with a sideways part making the
// whole speed 1 m/s when vz is 0.
Vector3P SpeedForAoa(float aoa, float vz) {
  const float sine = 0.05235988f - aoa;
  if (vz == 0) return Vector3P(std::sqrt(1 - sine * sine) * 2, sine * 2, 0);
  const float vy = sine * vz / std::sqrt(1 - sine * sine);
  return Vector3P(0, vy, vz);
}

// ---- the lift envelope ----

TEST_F(AirplaneSimulationTest, TheLiftFollowsTheEnvelopeTheAngleAndTheFlaps) {
  const AirplaneType &type = *plane->Type();
  const struct {
    float speed, aoa, flaps, lift;
  } cases[] = {
      {50, 0.05235988f, 0, 0.2222222f},  // f 0.4, x 1.6, 5 degrees
      {50, 0.3f, 0, 0.7471674f},         // stalled: 36 - 19.19 degrees
      {50, -0.5f, 0, -0.44444447f},      // held at -10 degrees
      {125, 0.1f, 0, 1.2f},              // past the envelope: the last value but one, no angle
      {125, -0.4f, 1, 1.2f},             //
      {10, 0, 1, 0.0622222f},            // full flap lift, 7 degrees
      {30, 0, 1, 0.24f * 4 * 0.5f * (0.034906585f + 0.017453292f + 0.8888889f * 0.06981317f) * 3.1830988f},
  };
  for (const auto &c : cases)
    EXPECT_NEAR(type.GetLift(c.speed, c.aoa, 100, c.flaps), c.lift, Relative(c.lift) * 2)
        << c.speed << " " << c.aoa << " " << c.flaps;
  // No top speed, or an envelope that cannot be interpolated: no lift.
  EXPECT_EQ(type.GetLift(50, 0.05f, 0, 0), 0.0f);
  EXPECT_EQ(type.GetLift(50, 0.05f, -10, 0), 0.0f);
  Ref<AirplaneType> single = Type("Flyer");
  single->_envelope.Clear();
  {
    // The single value sits in a block with lift values in front of it,
    // so a read before the array shows.
    FrontFilledMemory filled(2.5f);
    single->_envelope.Add(1.0f);
    EXPECT_EQ(single->GetLift(50, 0.05f, 100, 0), 0.0f);
    EXPECT_EQ(single->GetLift(0, 0.05f, 100, 0), 0.0f);
    single->_envelope.Clear();
  }
  EXPECT_EQ(single->GetLift(50, 0.05f, 100, 0), 0.0f);
}

// ---- the stall factor ----

TEST_F(AirplaneSimulationTest, TheStallFactorGrowsWithTheAngleAndFallsWithSpeed) {
  const float deg = 0.017453292f;
  const struct {
    float aoa, vz, stall;
  } cases[] = {{25 * deg, 0, 1}, {17.5f * deg, 0, 0.5f}, {25 * deg, 48.75f, 0.3f}, {5 * deg, 0, 0}};
  for (const auto &c : cases) {
    plane->SetModelSpeed(SpeedForAoa(c.aoa, c.vz));
    EXPECT_NEAR(plane->GetStallFactor(), c.stall, 2e-4f) << c.aoa << " " << c.vz;
  }
  plane->SetModelSpeed(SpeedForAoa(25 * deg, 0));
  plane->SetContacts(true, false, false);
  EXPECT_EQ(plane->GetStallFactor(), 0.0f);
  // A vectored nozzle halves the stall speed and the result: at 1.5 x the
  // halved stall speed g is 0.3.
  Ref<TestAirplane> vtol = New("Vtol1");
  vtol->_thrustVector = 0.5f;
  vtol->SetModelSpeed(SpeedForAoa(25 * deg, 24.375f));
  EXPECT_NEAR(vtol->GetStallFactor(), 0.15f, 2e-4f);
}

// ---- the followers ----

TEST_F(AirplaneSimulationTest, EngineAndThrottleFollowAtTheirRates) {
  // Engine off: revolutions from 1 to 0 in 100 steps, thrust 0.07 a step.
  plane->SetEngineOff(true);
  plane->_rpm = 1;
  plane->_thrust = 1;
  Step(*plane);
  EXPECT_NEAR(plane->GetRpm(), 0.99f, 1e-5f);
  EXPECT_NEAR(plane->GetThrust(), 0.93f, 1e-5f);
  EXPECT_EQ(plane->GetThrustWanted(), 0.0f);
  Step(*plane, 14);
  EXPECT_NEAR(plane->GetThrust(), 0.0f, 1e-5f);
  Step(*plane, 85);
  EXPECT_NEAR(plane->GetRpm(), 0.0f, 1e-4f);
  // Engine on: the thrust rises 0.04 a step; the propeller at thrust 0.6.
  Ref<TestAirplane> on = New("Flyer");
  on->_rpm = 1;
  on->_thrust = 0.56f;
  on->SetThrustWanted(1);
  Step(*on);
  EXPECT_NEAR(on->GetThrust(), 0.6f, 1e-5f);
  EXPECT_NEAR(on->GetRotorSpeed(), 10.0f, 1e-4f);
  const float position = on->GetRotorPosition();
  on->SetThrustWanted(0.6f);
  Step(*on);
  EXPECT_NEAR(on->GetRotorPosition() - position, 20.0f, 1e-3f);
}

TEST_F(AirplaneSimulationTest, ControlsFlapsServoAndCabinMoveAtTheirRates) {
  plane->SetElevatorWanted(1);
  plane->SetAileronWanted(-1);
  plane->SetPilotFlaps(2);
  Step(*plane);
  EXPECT_NEAR(plane->GetElevator(), 0.4f, 1e-6f);
  EXPECT_NEAR(plane->GetAileron(), -0.4f, 1e-6f);
  EXPECT_NEAR(plane->GetFlaps(), 0.033f, 1e-6f);
  EXPECT_NEAR(plane->GetServoVolume(), 0.2f, 1e-6f);
  Step(*plane, 3);
  EXPECT_EQ(plane->GetElevator(), 1.0f);
  EXPECT_NEAR(plane->GetServoVolume(), 0.8f, 1e-5f);
  Step(*plane, 2);
  EXPECT_EQ(plane->GetServoVolume(), 1.0f);
  // The cabin of a type that opens it: 0.05 a step.
  Ref<AirplaneType> type = Type("Flyer");
  type->_cabinOpening = true;
  Ref<TestAirplane> cabin = new TestAirplane(type, nullptr, true);
  cabin->SetPosition(Vector3P(1000, 100, 1000));
  cabin->SetOpenCabin(true);
  Step(*cabin);
  EXPECT_NEAR(cabin->GetCabinPos(), 0.05f, 1e-6f);
}

TEST_F(AirplaneSimulationTest, TheRudderTurnsIntoTheSideslipUnlessPushedTheOtherWay) {
  const struct {
    float wanted, afterOne, afterThree;
  } cases[] = {{0.5f, 0.4f, 0.5f}, {-0.5f, -0.4f, -1.0f}};
  for (const auto &c : cases) {
    Ref<TestAirplane> p = New("Flyer");
    p->SetRudderWanted(c.wanted);
    p->SetModelSpeed(Vector3P(2, 0, 0));
    Step(*p);
    EXPECT_NEAR(p->GetRudder(), c.afterOne, 1e-5f) << c.wanted;
    p->SetModelSpeed(Vector3P(2, 0, 0));
    Step(*p);
    p->SetModelSpeed(Vector3P(2, 0, 0));
    Step(*p);
    EXPECT_NEAR(p->GetRudder(), c.afterThree, 1e-5f) << c.wanted;
  }
  // On the ground below the lock speed the wishes are held: landing speed
  // 40 (L = 20) at 15 m/s gives 0.15.
  Ref<TestAirplane> rolling = New("Landing144", 0);
  rolling->SetContacts(true, false, false);
  rolling->SetModelSpeed(Vector3P(0, 0, 15));
  rolling->SetElevatorWanted(1);
  rolling->SetAileronWanted(-1);
  rolling->Simulate(0, SimulationImportance(0));
  EXPECT_NEAR(rolling->GetElevatorWanted(), 0.15f, 1e-5f);
  EXPECT_NEAR(rolling->GetAileronWanted(), -0.15f, 1e-5f);
}

TEST_F(AirplaneSimulationTest, FuelBurnsWithThrustAndAnEmptyTankStopsTheEngineAndBrakes) {
  plane->_rpm = 1;
  plane->_thrust = 1;
  plane->SetThrustWanted(1);
  Step(*plane);
  EXPECT_NEAR(plane->GetFuel(), 100 - 0.033f, 1e-4f);
  // Empty on the ground.
  Ref<TestAirplane> dry = New("Flyer", 0);
  dry->SetContacts(true, false, false);
  dry->SetFuel(0);
  dry->Simulate(0, SimulationImportance(0));
  EXPECT_TRUE(dry->IsEngineOff());
  EXPECT_EQ(dry->GetPilotBrake(), 1.0f);
}

TEST_F(AirplaneSimulationTest, TheGearMovesAtItsRateAndRaisesOneEventEachWay) {
  plane->_gearsUp = 1;
  plane->SetPilotGear(true);
  Watch(EEGear);
  Step(*plane);
  EXPECT_NEAR(plane->GetGearsUp(), 0.975f, 1e-6f);
  EXPECT_TRUE(SeenNothing());
  // Lowering: "Gear" with true in the step that reaches 0.05.
  const auto runUntilSeen = [&](int limit, float &before, float &after) {
    for (int i = 0; i < limit; ++i) {
      before = plane->GetGearsUp();
      Step(*plane);
      after = plane->GetGearsUp();
      if (!SeenNothing()) return i + 1;
    }
    return -1;
  };
  float before = 0, after = 0;
  EXPECT_GT(runUntilSeen(60, before, after), 30);
  EXPECT_GT(before, 0.05f);
  EXPECT_LE(after, 0.05f);
  EXPECT_TRUE(SeenValue());
  Forget();
  Step(*plane, 5);
  EXPECT_TRUE(SeenNothing()) << "once";
  // Retracting: false once past 0.95.
  plane->SetPilotGear(false);
  EXPECT_GT(runUntilSeen(60, before, after), 30);
  EXPECT_LT(before, 0.95f);
  EXPECT_GT(after, 0.95f);
  EXPECT_FALSE(SeenValue());
  Forget();
  Step(*plane, 5);
  EXPECT_TRUE(SeenNothing()) << "once";
  // A damaged gear hangs at -0.66; a fixed gear stays down.
  Ref<TestAirplane> damaged = New("Flyer");
  damaged->_gearDamage = true;
  Step(*damaged, 30);
  EXPECT_NEAR(damaged->GetGearsUp(), -0.66f, 1e-5f);
  Ref<TestAirplane> fixed = New("FixedGear");
  fixed->SetPilotGear(false);
  Step(*fixed, 10);
  EXPECT_EQ(fixed->GetGearsUp(), 0.0f);
}

TEST_F(AirplaneSimulationTest, TheNozzleFollowsOnlyOnAVectoringType) {
  plane->SetThrustVectorWanted(1);
  Step(*plane, 5);
  EXPECT_EQ(plane->GetThrustVector(), 0.0f);
  const struct {
    bool ground, player;
    float wish, target;
  } cases[] = {{true, false, 0, 1}, {true, true, 0.5f, 0.8f}, {false, false, 0, -1}, {false, false, 0.3f, 0.3f}};
  for (const auto &c : cases) {
    Ref<TestAirplane> p = New("Vtol3", c.ground ? 0 : 100);
    p->SetContacts(c.ground, false, false);
    p->player = c.player;
    p->SetThrustVectorWanted(c.wish);
    for (int i = 0; i < 80; ++i) {
      p->SetContacts(c.ground, false, false);
      p->Simulate(0.1f, SimulationImportance(0));
    }
    EXPECT_NEAR(p->GetThrustVector(), c.target, 1e-4f) << c.ground << " " << c.player << " " << c.wish;
  }
  // The rates: 0.1 a step at or below 0, 0.05 while positive.
  Ref<TestAirplane> p = New("Vtol3");
  p->_thrustVector = 0;
  p->SetThrustVectorWanted(1);
  Step(*p);
  EXPECT_NEAR(p->GetThrustVector(), 0.1f, 1e-6f);
  Step(*p);
  EXPECT_NEAR(p->GetThrustVector(), 0.15f, 1e-6f);
}

// ---- forces and torques ----

TEST_F(AirplaneSimulationTest, ThrustFadesWithSpeedAndAltitude) {
  const struct {
    float y, vz, share;
  } cases[] = {{0, 0, 1}, {0, 90.5f, 0.5f}, {0, 115, 0}, {9000, 0, 0.5f}, {14000, 0, 0}};
  for (const auto &c : cases) {
    Ref<TestAirplane> p = New("Flyer", c.y);
    p->_thrust = 1;
    p->_rpm = 1;
    p->_gearsUp = 1;
    p->_brake = 0;
    p->SetModelSpeed(Vector3P(0, 0, c.vz));
    const AirplaneStepSums sums = p->FlightForces();
    // The drag is summed apart; the damping along z needs a stall.
    const float thrust = 10000 * 3.0174153f * c.share;
    EXPECT_NEAR(sums.force.Z(), thrust, Relative(thrust) * 3 + 0.05f) << c.y << " " << c.vz;
  }
  // Above the band nothing but gravity: no lift, damping or drag.
  Ref<TestAirplane> high = New("Flyer", 14000);
  high->_thrust = 1;
  high->_rpm = 1;
  high->SetModelSpeed(Vector3P(3, -20, 60));
  const AirplaneStepSums sums = high->FlightForces();
  testsupport::ExpectNear(sums.force, Vector3P(0, 0, 0), 0);
  testsupport::ExpectNear(sums.drag, Vector3P(0, 0, 0), 0);
  // The step adds gravity in world space.
  high->SetModelSpeed(Vector3P(0, 0, 0));
  high->_thrust = 0;
  high->SetEngineOff(true);
  const float vy = high->GetSpeed().Y();
  Step(*high);
  EXPECT_NEAR(high->GetSpeed().Y() - vy, -0.98066f, 1e-4f);
}

TEST_F(AirplaneSimulationTest, ControlTorquesScaleWithEffectivenessAndTheRudderWithTheSideslip) {
  // Q = 1 at 48.75 m/s.
  plane->SetModelSpeed(Vector3P(0, 0, 48.75f));
  plane->_elevator = 1;
  AirplaneStepSums sums = plane->FlightForces();
  EXPECT_NEAR(sums.torque.X(), 29.4198f * 10000, 29.4198f * 10000 * 1e-5f);
  plane->_elevator = 0;
  plane->_aileron = 1;
  sums = plane->FlightForces();
  EXPECT_NEAR(sums.torque.Z(), 6.5377333f * 10000 * 6, 6.5377333f * 10000 * 6 * 1e-5f);
  // A dead airplane noses down and rolls.
  plane->_aileron = 0;
  const Vector3P alive = plane->FlightForces().torque;
  plane->SetDead(true);
  const Vector3P dead = plane->FlightForces().torque;
  testsupport::ExpectNear(dead - alive, Vector3P(25000, 0, 15000), 0.05f);
  plane->SetDead(false);
  // The rudder loses its effect deflected towards a sideslip past 5
  // degrees; against it, none is lost. R is read from the roll term
  // 0.25 x mass x rudder x R x Q.
  const float deg = 0.017453292f;
  const struct {
    float slip, rudder, r, tolerance;
  } cases[] = {{3, 1, 0.63985f, 1e-4f}, {10, 1, 0, 1e-5f}, {10, -1, 1, 1e-5f}};
  for (const auto &c : cases) {
    const float v = 48.75f / std::cos(c.slip * deg);
    plane->SetModelSpeed(Vector3P(v * std::sin(c.slip * deg), 0, 48.75f));
    plane->_rudder = 0;
    const Vector3P base = plane->FlightForces().torque;
    plane->_rudder = c.rudder;
    const Vector3P turned = plane->FlightForces().torque;
    const float r = (turned.Z() - base.Z()) / (0.25f * 10000 * c.rudder);
    EXPECT_NEAR(r, c.r, c.tolerance) << c.slip << " " << c.rudder;
  }
}

TEST_F(AirplaneSimulationTest, DragGrowsWithGearFlapsAndBrake) {
  const struct {
    float gearsUp, flaps, brake, drag;
  } cases[] = {{1, 0, 0, 0.45f}, {0, 0, 0, 0.675f}, {1, 1, 0, 0.45f + 0.5f * 0.009f * 50}, {1, 0, 1, 4 * 0.45f}};
  for (const auto &c : cases) {
    plane->_gearsUp = c.gearsUp;
    plane->_flaps = c.flaps;
    plane->_brake = c.brake;
    plane->SetModelSpeed(Vector3P(0, 0, 50));
    const float drag = plane->FlightForces().drag.Z();
    EXPECT_NEAR(drag, c.drag * 10000, c.drag * 10000 * 1e-5f) << c.gearsUp << " " << c.flaps << " " << c.brake;
  }
  // Without an air brake a slowing engine brakes: at 50 m/s idle, B = 1.
  Ref<TestAirplane> idle = New("NoBrake");
  idle->_gearsUp = 1;
  idle->SetModelSpeed(Vector3P(0, 0, 50));
  EXPECT_NEAR(idle->FlightForces().drag.Z(), 4 * 0.45f * 10000, 0.2f);
}

TEST_F(AirplaneSimulationTest, WithoutATopSpeedThereIsNoThrustNorLiftAndTheForcesStayFinite) {
  const char *const names[] = {"NoSpeed", "NoSpeedVtol3"};
  for (const char *name : names) {
    Ref<TestAirplane> p = New(name);
    p->_thrust = 1;
    p->_rpm = 1;
    p->_gearsUp = 1;
    p->_thrustVector = 0.5f;
    p->SetModelSpeed(Vector3P(0, 0, 50));
    const AirplaneStepSums sums = p->FlightForces();
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(std::isfinite(sums.force[i])) << name << " " << i;
      EXPECT_TRUE(std::isfinite(sums.torque[i])) << name << " " << i;
      EXPECT_TRUE(std::isfinite(sums.drag[i])) << name << " " << i;
    }
    // Neither thrust nor lift: the damping along z needs a stall, and the
    // sideways and vertical forces have no speed to work with.
    ExpectNear(sums.force, Vector3P(0, 0, 0), 1e-3f);
  }
  // The engine brake of a type without an air brake takes its value at
  // speed 0 (none): only the plain drag is left.
  Ref<TestAirplane> p = New("NoSpeed");
  p->_gearsUp = 1;
  p->SetModelSpeed(Vector3P(0, 0, 50));
  EXPECT_NEAR(p->FlightForces().drag.Z(), 0.45f * 10000, 0.05f);
}

// ---- parking, freezing, gates ----

TEST_F(AirplaneSimulationTest, ABrakedAirplaneOnTheGroundStopsAndAFrozenOneSkipsTheBody) {
  AirContactDouble contacts;
  Ref<TestAirplane> parked = New("Flyer", 0);
  parked->SetEngineOff(true);
  parked->SetPilotBrake(1);
  GroundContactInfo info;
  info.pos = Vector3P(1000, 0, 1000);
  info.depth = 0.0f;
  contacts.ground.push_back(info);
  parked->SetContacts(true, false, false);
  parked->SetModelSpeed(Vector3P(0, 0, 0.6f));
  Step(*parked);
  // The speed was zeroed before the integration: only gravity and the
  // springs moved the body this step, nothing is left of the roll.
  EXPECT_NEAR(parked->GetSpeed().Z(), 0.0f, 1e-5f);
  EXPECT_NEAR(parked->GetSpeed().X(), 0.0f, 1e-5f);
  EXPECT_TRUE(parked->GetLandContact());
  // Unbraked (the engine idles: a stopped engine sets the brake on the
  // ground), the roll goes on.
  Ref<TestAirplane> rolling = New("Flyer", 0);
  rolling->SetContacts(true, false, false);
  rolling->SetModelSpeed(Vector3P(0, 0, 0.6f));
  Step(*rolling);
  EXPECT_GT(rolling->GetSpeed().Z(), 0.3f);
  // Frozen: no motion, and no contacts are asked.
  parked->SetStopped(true);
  parked->SetModelSpeed(Vector3P(0, 0, 0));
  const int queries = contacts.groundQueries;
  const Vector3P at = parked->Position();
  Step(*parked);
  EXPECT_EQ(contacts.groundQueries, queries);
  testsupport::ExpectNear(parked->GetSpeed(), Vector3P(0, 0, 0), 0);
  testsupport::ExpectNear(parked->Position(), at, 0);
  // Suspended by the network: the body waits too.
  Ref<TestAirplane> waiting = New("Flyer", 0);
  waiting->suspended = true;
  Step(*waiting);
  EXPECT_EQ(contacts.groundQueries, queries);
  // A step of length 0 runs no contact step.
  Ref<TestAirplane> still = New("Flyer", 0);
  still->Simulate(0, SimulationImportance(0));
  EXPECT_EQ(contacts.groundQueries, queries);
  EXPECT_EQ(contacts.objectQueries, 2);
}

// ---- effects ----

TEST_F(AirplaneSimulationTest, DamageSmokeAndVectoredDustAreFedNearTheCamera) {
  plane->_rpm = 1;
  plane->SetDamage(0.5f);
  plane->Simulate(0, SimulationImportance(0));
  ASSERT_EQ(plane->DamageEffects().GetFeedCount(), 1);
  const AutoArray<float> &smoke = plane->DamageEffects().GetFedValues();
  ASSERT_EQ(smoke.Size(), 5);
  EXPECT_FLOAT_EQ(smoke[0], 0.5f);
  EXPECT_NEAR(smoke[1], plane->GetRpm(), 1e-6f);
  // Below 0.4 no smoke.
  Ref<TestAirplane> light = New("Flyer");
  light->SetDamage(0.3f);
  light->Simulate(0, SimulationImportance(0));
  EXPECT_EQ(light->DamageEffects().GetFeedCount(), 0);

  // The nozzle down at full thrust 10 m above the ground, at rest.
  Ref<TestAirplane> hover = New("Vtol1", 10);
  hover->_thrust = 1;
  hover->_rpm = 1;
  hover->SetThrustWanted(1);
  hover->_thrustVector = 1;
  hover->SetThrustVectorWanted(1);
  hover->Simulate(0, SimulationImportance(0));
  ASSERT_EQ(hover->ThrustDust().GetFeedCount(), 1);
  const AutoArray<float> &dust = hover->ThrustDust().GetFedValues();
  ASSERT_EQ(dust.Size(), 5);
  EXPECT_NEAR(dust[0], 19.333334f, 2e-5f);
  EXPECT_NEAR(dust[1], 0.6666667f, 1e-6f);
  EXPECT_EQ(hover->ThrustWater().GetFeedCount(), 0);
  // Wheel dust never shows; far from the camera nothing is fed.
  EXPECT_EQ(hover->LeftDust().GetFeedCount(), 0);
  scene.camera = Vector3P(1e9f, 0, 0);
  hover->Simulate(0, SimulationImportance(0));
  EXPECT_EQ(hover->ThrustDust().GetFeedCount(), 1);
}

TEST_F(AirplaneSimulationTest, WheelDustNeverShowsOnTheGround) {
  AirContactDouble contacts;
  GroundContactInfo info;
  info.pos = Vector3P(1000, 0, 1000);
  info.depth = 0.05f;
  contacts.ground.push_back(info);
  Ref<TestAirplane> rolling = New("Flyer", 0);
  rolling->SetContacts(true, false, false);
  rolling->SetPilotBrake(1);
  for (int i = 0; i < 5; ++i) {
    rolling->SetModelSpeed(Vector3P(0, 0, 30));
    Step(*rolling);
  }
  EXPECT_TRUE(rolling->GetLandContact());
  EXPECT_EQ(rolling->LeftDust().GetFeedCount(), 0);
  EXPECT_EQ(rolling->RightDust().GetFeedCount(), 0);
}

} // namespace airplanesimtest
