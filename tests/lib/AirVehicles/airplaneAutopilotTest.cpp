// The AI airplane's pilot step and autopilot: the reset of each step,
// take-off, flight to a waypoint, the escape of a damaged airplane, the
// landing pattern, touch-down, the autopilot's limits, the taxi, the whole
// round from parking to parking, the actions and the debug line, and the
// bail-out after a bad hit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/AI/aiMission.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/AirVehicles/airplanePilot.hpp"
#include "tests/lib/AirVehicles/airplanePilotFixture.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace {

using pilottest::PilotPlane;
using pilottest::PilotTest;

// Fifteen steps make up one second of flight. Step moves the clock by 67 whole milliseconds for
// each, so 15 steps advance it by 1005 ms.
constexpr float AutoDt = 1.0f / 15.0f;

class AutopilotTest : public PilotTest {
protected:
  // One world step of the airplane: the AI decision, then the simulation;
  // the clock moves on.
  void Step(PilotPlane *p, int steps = 1) {
    for (int i = 0; i < steps; ++i) {
      // The decision comes before the simulation, so the controllers fly on the wishes of the same
      // step. The clock moves last, which lets both calls see the same time.
      p->AIPilot(Unit(p), AutoDt);
      p->Simulate(AutoDt, SimulationImportance(0));
      Glob().time += 67;
    }
  }
  // A group with the unit and one waypoint at the position, under way to
  // it.
  AIGroup *Waypoint(PilotPlane *p, const Vector3P &at) {
    Ref<AIGroup> group = new AIGroup();
    // The local Ref ends with the call, so the group also goes into the fixture's list before the
    // plain pointer is handed back.
    groups.push_back(group);
    // Waypoint 0 copies the position the airplane has now, so a test has to place the airplane
    // before calling this. The mission then starts on waypoint 1, the target.
    group->Waypoints().Access(0).position = p->Position();
    group->Waypoints().Access(1).position = at;
    group->SetMission(Mission(Mission::Arcade));
    group->SetCurrentWaypoint(1);
    Unit(p)->SetGroup(group);
    return group;
  }
  void TearDown() override {
    // The units let go of their groups first, while both still exist; only then does the base
    // fixture take down the rest.
    for (Ref<AIUnit> &unit : units) unit->SetGroup(nullptr);
    PilotTest::TearDown();
  }
  // The heading is 0 along +z and grows towards +x. Straight down -z it can come out as either +pi
  // or -pi, which is why the runway check below compares the absolute value.
  static float Heading(const Vector3P &d) { return std::atan2(d.X(), d.Z()); }
  static bool Finite(const Matrix4P &m) {
    return m.Position().IsFinite() && m.Direction().IsFinite() && m.DirectionUp().IsFinite();
  }
};

TEST_F(AutopilotTest, EachStepResetsTheControllers) {
  // Each field starts at a value other than the one expected after the step, so a reset that is
  // left out shows up.
  plane->_planeState = 2;
  plane->_smoothing = 0.5f;
  plane->_rudderWanted = 0.4f;
  plane->_speedControl = plane->_headingControl = plane->_heightControl = plane->_brakeControl = false;
  plane->_thrustFactor = 0.3f;
  plane->_vtolMode = true;
  plane->_thrustVectorWanted = 0.7f;
  plane->AIPilot(Unit(plane), AutoDt);
  EXPECT_FLOAT_EQ(plane->_smoothing, 0.9f);
  EXPECT_TRUE(plane->_speedControl && plane->_headingControl && plane->_heightControl && plane->_brakeControl);
  EXPECT_FLOAT_EQ(plane->_thrustFactor, 1.0f);
  EXPECT_FALSE(plane->_vtolMode);
  EXPECT_FLOAT_EQ(plane->_thrustVectorWanted, 0.0f);
}

TEST_F(AutopilotTest, FlyingHoldsHeadingHeightAndSpeedToTheWaypoint) {
  Place(plane, Vector3P(1600, 100, -2000), Vector3P(0, 0, 1), 80);
  plane->StartInFlight(Vector3P(0, 0, 1));
  // The target lies 2500 m across and 4330 m ahead, which is 5000 m away at 30 degrees to the
  // starting direction. At the starting 80 m/s, 60 s cover 4800 m.
  const Vector3P target(1600 + 2500, 100, -2000 + 4330);
  Waypoint(plane, target);
  float worstHeight = 0;
  for (int second = 0; second < 60; ++second) {
    // One pass is a second of flight, so the speed limits are checked once a second. Height errors
    // count only from second 30 on, leaving the first half for the turn and for settling.
    Step(plane, 15);
    ASSERT_TRUE(Finite(plane->Transform())) << second;
    EXPECT_GE(plane->_pilotSpeed, 43.5f);
    EXPECT_LE(plane->_pilotSpeed, 150.0f);
    if (second >= 30) worstHeight = std::max(worstHeight, std::fabs(plane->Position().Y() - 100.0f));
  }
  EXPECT_LE(worstHeight, 20.0f);
  // 0.0873 rad is 5 degrees. The comparison is with the heading the pilot wants at the end, not
  // with the direction of the waypoint.
  EXPECT_LE(std::fabs(AngleDifference(Heading(plane->Transform().Direction()), plane->_pilotHeading)), 0.0873f);
  EXPECT_EQ(plane->_planeState, 2);
}

TEST_F(AutopilotTest, ADamagedAirplaneInAFightRunsForTheEscapePoint) {
  Place(plane, Vector3P(1600, 100, 2000), Vector3P(0, 0, 1), 80);
  plane->_planeState = 2;
  plane->SetDamage(0.6f);
  Unit(plane)->SetCombatModeMajor(CMCombat);
  // The swing around the escape heading depends on the clock, so it is sampled at a negative time,
  // at zero and at a positive one. The wanted heading has to stay finite and within bounds for all
  // three.
  for (int32_t time : {-12345, 0, 4000}) {
    Glob().time = time;
    plane->AIPilot(Unit(plane), AutoDt);
    EXPECT_FLOAT_EQ(plane->_pilotSpeed, 150.0f);
    // The touchdown point at the origin, swinging by at most 0.15.
    const float towards = std::atan2(-1600.0f, -2000.0f);
    EXPECT_LE(std::fabs(AngleDifference(plane->_pilotHeading, towards)), 0.1501f) << time;
    EXPECT_TRUE(std::isfinite(plane->_pilotHeading));
  }
  // Not in a fight: the mission goes on.
  Unit(plane)->SetCombatModeMajor(CMAware);
  // Damage, place and clock are unchanged from the last pass. Only the combat mode differs, so the
  // lower speed comes from leaving the fight.
  plane->AIPilot(Unit(plane), AutoDt);
  EXPECT_LT(plane->_pilotSpeed, 150.0f);
}

// ---- take-off ----

TEST_F(AutopilotTest, TakeOffRotatesBySpeed) {
  const float t = plane->Type()->_takeOffSpeed;
  struct Case {
    float speed, pitch;
    int flaps;
  };
  // A pitch of -1 marks a speed at which the elevator stays at 0. The other pitches are 0, 7 and 9
  // degrees in radians, the last one reached at the type's own take-off speed.
  const Case cases[] = {{30, -1, 0}, {35, 0, 0}, {42, 0.12217305f, 1}, {t, 0.15707964f, 1}};
  for (const Case &c : cases) {
    Place(plane, Vector3P(0, 1.9f, -100), Vector3P(0, 0, -1), c.speed);
    plane->SetContacts(true, false, false);
    plane->_planeState = 1;
    plane->_pilotFlaps = 0;
    plane->_pilotGear = false;
    plane->AIPilot(Unit(plane), AutoDt);
    EXPECT_TRUE(plane->IsEngineOn());
    EXPECT_TRUE(plane->_pilotGear);
    EXPECT_FLOAT_EQ(plane->_pilotSpeed, 100.0f);
    // Down the runway (-z).
    EXPECT_NEAR(std::fabs(plane->_pilotHeading), 3.1415927f, 1e-3f);
    // A step of zero length works out the controls but leaves the airplane where it was placed.
    // Most tests here use it to check one decision at a time.
    plane->Simulate(0, SimulationImportance(0));
    const float dirY = plane->Transform().Direction().Y();
    // The elevator wish is ten times the gap between the nose's present and wanted rise. With the
    // nose level at 42 m/s that is (0 - 0.122) x 10, about -1.22, so a negative wish lifts the
    // nose.
    const float expected = c.pitch < 0 ? 0.0f : (dirY - c.pitch) * 10.0f;
    EXPECT_NEAR(plane->_elevatorWanted, expected, 1e-5f) << c.speed;
    EXPECT_EQ(plane->_pilotFlaps, c.flaps) << c.speed;
  }
}

TEST_F(AutopilotTest, ClimbOutRaisesTheGearThenFlies) {
  plane->_planeState = 1;
  plane->_pilotGear = true;
  Place(plane, Vector3P(0, 12, -800), Vector3P(0, 0, -1), 60);
  plane->AIPilot(Unit(plane), AutoDt);
  plane->Simulate(0, SimulationImportance(0));
  EXPECT_FALSE(plane->_pilotGear);
  EXPECT_EQ(plane->_planeState, 1);
  // At 12 m the gear is already up but the state is still take-off; at 31 m the same state gives
  // way to flight. The wanted height becomes 36 m, 5 m above the airplane.
  Place(plane, Vector3P(0, 31, -900), Vector3P(0, 0, -1), 60);
  plane->Simulate(0, SimulationImportance(0));
  EXPECT_EQ(plane->_planeState, 2);
  EXPECT_NEAR(plane->_pilotHeight, 36.0f, 1e-4f);
}

// ---- the landing pattern ----

TEST_F(AutopilotTest, LandingPatternLegs) {
  plane->_planeState = 2;
  // Asking for a landing while in flight enters the pattern at the far leg, state 3.
  plane->LandAt(0);
  ASSERT_EQ(plane->_planeState, 3);
  struct Case {
    const char *name;
    int state;
    float z, height;
    int next;
    float pilotHeight, pilotSpeed;
  };
  // Far leg aim 2550 m out, base leg aim 1750 m out, both on the approach
  // line (+z); the airplane flies down it (-z).
  const Case cases[] = {
      {"far leg", 3, 3500, 100, 3, 100, 100},
      {"far leg reached", 3, 2550 + 380, 100, 4, 100, 100},
      {"base leg", 4, 1750 + 1000, 120, 4, 120, 75},
      {"base leg near", 4, 1750 + 400, 120, 4, 120, 60},
      {"base leg reached", 4, 1750 + 170, 120, 5, 120, 60},
  };
  // Each case sets its own state, so none depends on the one before. A leg ends short of its aim:
  // the far leg is over 380 m before it, while the base leg still holds at 400 m and is over at
  // 170 m. On the base leg the wanted speed falls from 75 to 60 as the aim comes nearer.
  for (const Case &c : cases) {
    Place(plane, Vector3P(0, c.height, c.z), Vector3P(0, 0, -1), 90);
    plane->_planeState = c.state;
    plane->Simulate(0, SimulationImportance(0));
    EXPECT_EQ(plane->_planeState, c.next) << c.name;
    EXPECT_FLOAT_EQ(plane->_pilotHeight, c.pilotHeight) << c.name;
    EXPECT_NEAR(plane->_pilotSpeed, c.pilotSpeed, 1e-3f) << c.name;
  }
  // The final approach lowers gear and flaps.
  Place(plane, Vector3P(0, 40, 800), Vector3P(0, 0, -1), 55);
  plane->_planeState = 6;
  plane->_pilotGear = false;
  plane->Simulate(0, SimulationImportance(0));
  EXPECT_EQ(plane->_pilotFlaps, 2);
  EXPECT_TRUE(plane->_pilotGear);
  EXPECT_FALSE(plane->_heightControl);
}

TEST_F(AutopilotTest, BaseLegWithoutAirBrakeFliesSlowerAndTurnsBackWhenOverflown) {
  Place(plane, Vector3P(0, 120, 1750 + 1000), Vector3P(0, 0, -1), 90);
  plane->_planeState = 4;
  plane->Simulate(0, SimulationImportance(0));
  EXPECT_NEAR(plane->_pilotSpeed, 75.0f, 1e-3f);
  // Heading away from the runway and still nearer than 0.9 D.
  Place(plane, Vector3P(0, 120, 1000), Vector3P(0, 0, 1), 90);
  // The airplane has passed the base leg's aim at 1750 m and flies back out, so the pattern
  // returns to the far leg instead of going on to the approach.
  plane->_planeState = 4;
  plane->Simulate(0, SimulationImportance(0));
  EXPECT_EQ(plane->_planeState, 3);
}

// ---- touch-down and the wreck ----

TEST_F(AutopilotTest, TouchDownInFlightEndsTheFlight) {
  // The handler stores its second argument in a mission variable. That has to be 0, the airport
  // index held before the step, although the field itself reads -1 afterwards.
  plane->GetEventHandlers(EELandedTouchDown).Add(RString("seen = _this select 1"));
  for (bool player : {false, true}) {
    Place(plane, Vector3P(0, 1.9f, -300), Vector3P(0, 0, -1), 40);
    plane->SetContacts(true, false, false);
    plane->player = player;
    plane->_planeState = 2;
    plane->_landAtAirport = 0;
    plane->Simulate(0, SimulationImportance(0));
    // An AI airplane goes on to state 11, the taxi back to parking. The player's goes to state 1,
    // ready to take off again.
    EXPECT_EQ(plane->_planeState, player ? 1 : 11);
    EXPECT_EQ(plane->_landAtAirport, -1);
    EXPECT_FLOAT_EQ(entitytest::MissionGlobal(world, "seen").GetScalar(), 0.0f);
  }
}

TEST_F(AutopilotTest, AWreckOnLandOnlyFades) {
  Place(plane, Vector3P(0, 1.9f, -300), Vector3P(0, 0, -1), 0);
  plane->SetContacts(true, false, false);
  plane->_rpm = 1;
  plane->_thrust = 0.5f;
  plane->SetDamage(1);
  plane->Simulate(0.1f, SimulationImportance(0));
  EXPECT_TRUE(plane->IsEngineOff());
  EXPECT_FLOAT_EQ(plane->_pilotBrake, 1.0f);
  // Engine speed and thrust both fall by 2 per second: 0.1 s takes 0.2 off each, giving 0.8 and
  // 0.3.
  EXPECT_FLOAT_EQ(plane->_rpm, 0.8f);
  EXPECT_FLOAT_EQ(plane->_thrust, 0.3f);
  // Half a second would take off a full 1.0, more than is left of either, so both have to stop at
  // 0 and not go negative.
  plane->Simulate(0.5f, SimulationImportance(0));
  EXPECT_FLOAT_EQ(plane->_rpm, 0.0f);
  EXPECT_FLOAT_EQ(plane->_thrust, 0.0f);
}

// ---- the autopilot's limits ----

TEST_F(AutopilotTest, ElevatorLimitNearTheGround) {
  struct Case {
    float height, wanted, limit;
  };
  // f is 10 at 10 m, 20 at 20 m, 40 from 40 m: 0.95 x (1 - e / f / 2).
  const Case cases[] = {{20, 5, 0.95f * (1 - 0.75f * 0.5f)}, {10, 0, 0.95f * 0.5f}, {60, 40, 0.95f * (1 - 0.5f * 0.5f)}};
  for (const Case &c : cases) {
    // The airplane is above its wanted height in each case. At 20 m with 5 m wanted, e is 15 and f
    // is 20, so the limit is 0.95 x (1 - 0.375), about 0.594.
    Place(plane, Vector3P(1000, c.height, 1000), Vector3P(0, 0, 1), 50);
    plane->_planeState = 2;
    plane->_pilotHeight = c.wanted;
    plane->_pilotHeading = 0;
    plane->Simulate(0, SimulationImportance(0));
    EXPECT_NEAR(plane->_elevatorWanted, c.limit, 1e-5f) << c.height;
  }
}

TEST_F(AutopilotTest, BankedFarOffTheHeadingTheAirBrakeCloses) {
  const float roll = 0.6f;
  plane->SetOrient(Vector3P(0, 0, 1), Vector3P(std::sin(roll), std::cos(roll), 0));
  plane->SetPosition(Vector3P(1000, 100, 1000));
  // 90 m/s against a wanted 75 leaves 15 m/s too much, which opens the air brake as long as the
  // heading is right.
  plane->SetModelSpeed(Vector3P(0, 0, 90));
  plane->_planeState = 2;
  plane->_pilotHeight = 100;
  plane->_pilotSpeed = 75;
  plane->_pilotHeading = 0;
  plane->Simulate(0, SimulationImportance(0));
  EXPECT_GT(plane->_pilotBrake, 0.0f) << "on the heading the speed excess brakes";
  // Only the wanted heading changes, to about 69 degrees off. The brake was open a step ago, so
  // the 0 shows it being closed.
  plane->_pilotHeading = 1.2f;
  plane->Simulate(0, SimulationImportance(0));
  EXPECT_FLOAT_EQ(plane->_pilotBrake, 0.0f);
}

TEST_F(AutopilotTest, SpinRecoveryAndTheEmptySeat) {
  plane->_planeState = 2;
  // A wish of 500 m/s would call for full thrust, so the 0.5 below can only come from the spin
  // recovery.
  plane->_pilotSpeed = 500;
  // The squares add up to 36 + 36 + 60 = 132, a turning rate of about 11.5 rad/s.
  plane->SetAngVelocity(Vector3P(6, 6, 6 * 0.0f + 7.745967f));
  plane->Simulate(0, SimulationImportance(0));
  EXPECT_FLOAT_EQ(plane->_rudderWanted, 0.0f);
  EXPECT_FLOAT_EQ(plane->_aileronWanted, 0.0f);
  EXPECT_FLOAT_EQ(plane->_elevatorWanted, 0.0f);
  EXPECT_FLOAT_EQ(plane->GetThrustWanted(), 0.5f);
  // Without a driver the controls are held.
  PilotPlane *empty = New("Jet", false);
  empty->_planeState = 2;
  empty->Simulate(0, SimulationImportance(0));
  EXPECT_FLOAT_EQ(empty->_rudderWanted, 0.1f);
  EXPECT_FLOAT_EQ(empty->_aileronWanted, 0.1f);
  EXPECT_FLOAT_EQ(empty->_elevatorWanted, 0.0f);
  EXPECT_FLOAT_EQ(empty->GetThrustWanted(), 0.3f);
  // With the engine running the empty airplane keeps a little rudder and 0.3 thrust; switching it
  // off has to bring both to 0.
  empty->SetEngineOff(true);
  empty->Simulate(0, SimulationImportance(0));
  EXPECT_FLOAT_EQ(empty->_rudderWanted, 0.0f);
  EXPECT_FLOAT_EQ(empty->GetThrustWanted(), 0.0f);
  // The thrust wish stays within [0, 1].
  plane->SetAngVelocity(VZero);
  plane->Simulate(0, SimulationImportance(0));
  EXPECT_LE(plane->GetThrustWanted(), 1.0f);
  EXPECT_GE(plane->GetThrustWanted(), 0.0f);
}

// ---- the taxi ----

class TaxiTest : public AutopilotTest {
protected:
  void SetUp() override {
    AutopilotTest::SetUp();
    // The path is a straight 400 m along +z, so a position's z alone tells how much of it is left.
    path.Add(Vector3P(1000, 0, 1000));
    path.Add(Vector3P(1000, 0, 1400));
  }
  void OnPath(float z, const Vector3P &direction = Vector3P(0, 0, 1)) {
    Place(plane, Vector3P(1000, 1.9f, z), direction, 0);
    plane->SetContacts(true, false, false);
  }
  AutoArray<Vector3P> path;
};

TEST_F(TaxiTest, AShortOrEmptyPathIsFinished) {
  OnPath(1250);
  AutoArray<Vector3P> one;
  one.Add(Vector3P(1000, 0, 1000));
  // In these tests Taxi returns 0 when the path is finished, 1 when the airplane is held and 2
  // when it is under way.
  EXPECT_EQ(plane->Taxi(one), 0);
  // Two equal points give a path without length or direction, which has to count as finished just
  // like a single point.
  one.Add(Vector3P(1000, 0, 1000));
  EXPECT_EQ(plane->Taxi(one), 0);
  EXPECT_FLOAT_EQ(plane->_pilotBrake, 1.0f);
}

TEST_F(TaxiTest, SpeedSlowsTowardsTheEndAndInTurns) {
  OnPath(1250);
  EXPECT_EQ(plane->Taxi(path), 2);
  // With 150 m left the taxi runs at 20 m/s. At z = 1390, 10 m before the end, the path already
  // counts as done and the airplane brakes to a stop.
  EXPECT_NEAR(plane->_pilotSpeed, 20.0f, 1e-3f);
  EXPECT_NEAR(plane->_pilotHeading, 0.0f, 1e-4f);
  // Facing back: the near aim lies behind.
  OnPath(1250, Vector3P(0, 0, -1));
  EXPECT_EQ(plane->Taxi(path), 2);
  EXPECT_GE(plane->_pilotSpeed, 2.1f);
  EXPECT_LE(plane->_pilotSpeed, 3.0f + 1e-4f);
  // At the end.
  OnPath(1390);
  EXPECT_EQ(plane->Taxi(path), 0);
  EXPECT_FLOAT_EQ(plane->_pilotBrake, 1.0f);
  EXPECT_FLOAT_EQ(plane->_pilotSpeed, 0.0f);
}

TEST_F(TaxiTest, ObstaclesAheadBlockOrSlow) {
  OnPath(1100);
  PilotPlane *other = New("Jet", false);
  Place(other, Vector3P(1000, 1.9f, 1108), Vector3P(0, 0, 1), 0);
  other->SetEngineOff(true);
  world.Vehicles().Add(other);
  EXPECT_EQ(plane->Taxi(path), 1);
  EXPECT_FLOAT_EQ(plane->_pilotBrake, 1.0f);
  world.Vehicles().Clear();
  Glob().time += 2900;
  // The obstacle is gone, yet the hold goes on. This call must not renew it: 3100 ms after the
  // obstacle was seen the airplane is free again.
  EXPECT_EQ(plane->Taxi(path), 1) << "held for 3000 ms";
  Glob().time += 200;
  EXPECT_EQ(plane->Taxi(path), 2);
  // A slow moving one ahead: no speed for a second.
  other->SetEngineOff(false);
  other->SetModelSpeed(Vector3P(0, 0, 3));
  world.Vehicles().Add(other);
  // An obstacle that moves does not hold the airplane, so the result stays 2, but the wanted speed
  // drops to 0. It is still 0 after 500 ms and rises again by 1100 ms.
  EXPECT_EQ(plane->Taxi(path), 2);
  EXPECT_FLOAT_EQ(plane->_pilotSpeed, 0.0f);
  world.Vehicles().Clear();
  Glob().time += 500;
  plane->Taxi(path);
  EXPECT_FLOAT_EQ(plane->_pilotSpeed, 0.0f);
  Glob().time += 600;
  plane->Taxi(path);
  EXPECT_GT(plane->_pilotSpeed, 2.0f);
}

TEST_F(AutopilotTest, OnTheGroundTheAirplaneTaxisOutAndBack) {
  // Parked at the start of the path to the runway, with somewhere to go.
  Place(plane, Vector3P(60, 1.9f, -200), Vector3P(-1, 0, 0), 0);
  plane->SetContacts(true, false, false);
  plane->_planeState = 11;
  // The driver taking his seat turns the parked state 11 into 0, from which the taxi to the runway
  // starts.
  plane->GetInFinished(GIPDriver, nullptr, -1);
  ASSERT_EQ(plane->_planeState, 0);
  plane->AIPilot(Unit(plane), AutoDt);
  EXPECT_GT(plane->_pilotSpeed, 2.0f);
  EXPECT_TRUE(plane->_pilotGear);
  // Landed at the runway's end: back to parking.
  Place(plane, Vector3P(0, 1.9f, -1200), Vector3P(1, 0, 0), 0);
  plane->_planeState = 11;
  plane->AIPilot(Unit(plane), AutoDt);
  EXPECT_GT(plane->_pilotSpeed, 2.0f);
  EXPECT_EQ(plane->_planeState, 11);
  // One metre from the parking place the taxi back is over, and the state returns to 0 for the
  // next departure.
  Place(plane, Vector3P(59, 1.9f, -200), Vector3P(1, 0, 0), 0);
  plane->AIPilot(Unit(plane), AutoDt);
  EXPECT_EQ(plane->_planeState, 0);
}

// ---- actions, debug text, hits ----

TEST_F(AutopilotTest, ActionsOfTheDriver) {
  // The list is asked for anew on each call, so it reflects the state and fields set just before.
  const auto has = [&](UIActionType type) {
    AutoArray<UIAction> actions;
    plane->GetActions(actions, Unit(plane), true, false);
    for (const UIAction &a : actions)
      if (a.action && a.action->GetType() == type) return true;
    return false;
  };
  plane->_planeState = 2;
  EXPECT_TRUE(has(ATLand));
  EXPECT_FALSE(has(ATCancelLand));
  // States from the approach through the later landing stages offer to cancel the landing in place
  // of starting one.
  for (int state : {3, 6, 10}) {
    plane->_planeState = state;
    EXPECT_TRUE(has(ATCancelLand)) << state;
    EXPECT_FALSE(has(ATLand)) << state;
  }
  // The gear and flap actions are the player's.
  plane->_planeState = 2;
  EXPECT_FALSE(has(ATLandGearUp));
  MakePlayer(plane);
  // With the gear down only raising it is offered, and with it up only lowering it. Half-set flaps
  // can move either way; at 0.1 there is nothing left to raise.
  plane->_gearsUp = 0;
  plane->_flaps = 0.5f;
  EXPECT_TRUE(has(ATLandGearUp));
  EXPECT_FALSE(has(ATLandGear));
  EXPECT_TRUE(has(ATFlapsUp));
  EXPECT_TRUE(has(ATFlapsDown));
  plane->_gearsUp = 1;
  plane->_flaps = 0.1f;
  EXPECT_TRUE(has(ATLandGear));
  EXPECT_FALSE(has(ATFlapsUp));
  plane->_gearDamage = true;
  EXPECT_FALSE(has(ATLandGear) || has(ATLandGearUp));
}

TEST_F(AutopilotTest, DebugTextEndsWithHeightAndThrustFactor) {
  plane->_pilotHeight = 100;
  const std::string text = plane->DebugText().Data();
  const std::string tail = " h=100.0, d=1.00";
  // A text shorter than the tail would wrap the unsigned subtraction below, so the test has to
  // stop here.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(AutopilotTest, ABadlyHurtDriverInAFightBailsOutSoon) {
  plane->GetDriver()->SetDamage(0.5f);
  Unit(plane)->SetCombatModeMajor(CMAware);
  // The same hit and the same wound leave the bail-out time unset while the unit is only aware; it
  // takes a fight to set it.
  plane->OnHitReaction(0.1f, nullptr);
  EXPECT_TRUE(plane->GetCrewBailOutTime().IsNever());
  Unit(plane)->SetCombatModeMajor(CMCombat);
  plane->OnHitReaction(0.1f, nullptr);
  const int32_t at = plane->GetCrewBailOutTime().Ms();
  EXPECT_GE(at, 10500);
  EXPECT_LE(at, 11000);
  // Only ever sooner.
  plane->SetCrewBailOutTime(Time(10200));
  plane->OnHitReaction(0.1f, nullptr);
  EXPECT_EQ(plane->GetCrewBailOutTime().Ms(), 10200);
}

// ---- the whole round ----

TEST_F(AutopilotTest, FromParkingThroughTheLandingPatternToTheStop) {
  Place(plane, Vector3P(60, 1.9f, -200), Vector3P(-1, 0, 0), 0);
  plane->SetContacts(true, false, false);
  plane->_planeState = 0;
  plane->SetPilotBrake(1);
  Waypoint(plane, Vector3P(3000, 100, -3000));
  std::vector<int> states{plane->_planeState};
  bool asked = false;
  int flyingSteps = 0;
  // The round has at most 600 s. If that runs out, the list of states does not end in 11 and the
  // comparison below fails.
  for (int step = 0; step < 600 * 15; ++step) {
    Step(plane);
    ASSERT_TRUE(Finite(plane->Transform())) << step;
    const int state = plane->_planeState;
    // Only changes are recorded, so each stay in a state gives one entry however long it lasts. A
    // second try at the pattern would show as another 3.
    if (state != states.back()) states.push_back(state);
    // The counter runs only in flight and before the request, so LandAt is called once, after 40 s
    // in state 2.
    if (state == 2 && !asked && ++flyingSteps > 40 * 15) {
      plane->LandAt(0);
      asked = true;
    }
    if (state == 11 && asked) break;
  }
  std::string seen;
  for (int state : states) seen += std::to_string(state) + " ";
  EXPECT_EQ(seen, "0 1 2 3 4 5 6 7 8 11 ");
  EXPECT_TRUE(asked);
}

} // namespace
