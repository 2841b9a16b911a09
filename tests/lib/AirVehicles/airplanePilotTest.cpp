// The AI airplane's manoeuvres: the manual pilot, the runway check, the
// final approach and its wave-off, the hover approach, the escape point,
// collision avoidance, automatic flaps and gear, the gun mount, the
// commands and crew hooks, ejection and the taxi path geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lib/AI/aiBrain.hpp"
#include "lib/Landscape/landCollisions.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/AirVehicles/airplanePilot.hpp"
#include "tests/lib/AirVehicles/airplanePilotFixture.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace {

using pilottest::PilotPlane;
using pilottest::PilotTest;

// Fifteen of these steps make one second.
constexpr float PilotDt = 1.0f / 15.0f;

// ---- the manual pilot ----

TEST_F(PilotTest, ManualPilotInAnAutomaticStateOnlyAims) {
  plane->_planeState = 5;
  plane->_smoothing = 0.5f;
  // Start values opposite to the expected ones show that the call itself sets the three controls.
  plane->_headingControl = plane->_heightControl = plane->_brakeControl = false;
  // A rudder left over from manual flight has to be cleared, not merely left alone; the fed keys
  // must not move it either.
  plane->_rudderWanted = 0.7f;
  GInput().FeedActionValue(UAHeliRudderLeft, 1);
  GInput().FeedActionValue(UAHeliForward, 1);
  plane->KeyboardPilot(Unit(plane), PilotDt);
  EXPECT_FLOAT_EQ(plane->_smoothing, 0.9f);
  EXPECT_TRUE(plane->_headingControl && plane->_heightControl && plane->_brakeControl);
  EXPECT_FLOAT_EQ(plane->_rudderWanted, 0.0f);
  EXPECT_FLOAT_EQ(plane->_elevatorWanted, 0.0f);
  EXPECT_EQ(plane->GetKeyboardAimCall().calls, 1);
  EXPECT_EQ(plane->_planeState, 5);
}

// Manual flight in state 2: a key at full value 1 gives a different wish on each surface, and the
// wishes are not held to 1, as the rudder's 2.0 and the elevator's 4.5 show. The three control
// flags go off, which leaves the surfaces to the stick.
TEST_F(PilotTest, ManualPilotTurnsTheStickIntoSurfaces) {
  plane->_planeState = 2;
  GInput().FeedActionValue(UAHeliRudderLeft, 1);
  GInput().FeedActionValue(UAHeliLeft, 1);
  GInput().FeedActionValue(UAHeliForward, 1);
  plane->KeyboardPilot(Unit(plane), PilotDt);
  EXPECT_FLOAT_EQ(plane->_smoothing, 0.5f);
  EXPECT_FALSE(plane->_headingControl || plane->_heightControl || plane->_brakeControl);
  EXPECT_FLOAT_EQ(plane->_rudderWanted, 2.0f);
  EXPECT_FLOAT_EQ(plane->_aileronWanted, 0.25f);
  EXPECT_FLOAT_EQ(plane->_elevatorWanted, 4.5f);
}

TEST_F(PilotTest, ManualPilotWithTheControlsTakenLeavesTheSurfaces) {
  plane->_planeState = 2;
  // The same key gives an elevator wish of 4.5 in the test above; with user input disabled it must
  // leave the wish at 0.
  world.DisableUserInput(true);
  GInput().FeedActionValue(UAHeliForward, 1);
  plane->KeyboardPilot(Unit(plane), PilotDt);
  world.DisableUserInput(false);
  EXPECT_FLOAT_EQ(plane->_elevatorWanted, 0.0f);
}

TEST_F(PilotTest, HoldingThrottleKeysRaisesTheSpeedFromTheForwardSpeed) {
  plane->_planeState = 2;
  plane->SetModelSpeed(Vector3P(0, 0, 100));
  plane->SetEngineOff(true);
  GInput().FeedActionValue(UAHeliUp, 1);
  // Fifteen frames are one second, and the wish climbs by 20 m/s in it, starting from the forward
  // speed of 100 and not from the old wish of 0. The key also starts the engine that was switched
  // off above.
  for (int i = 0; i < 15; ++i) plane->KeyboardPilot(Unit(plane), PilotDt);
  EXPECT_NEAR(plane->_pilotSpeed, 120.0f, 1e-3f);
  EXPECT_TRUE(plane->IsEngineOn());
  EXPECT_TRUE(plane->_speedControl);
  // Released: the wish falls back to the forward speed.
  GInput().ClearKeys();
  plane->KeyboardPilot(Unit(plane), PilotDt);
  EXPECT_FLOAT_EQ(plane->_pilotSpeed, 100.0f);
  // Held long, the wish stops at 1.5 x the top speed.
  GInput().FeedActionValue(UAHeliUp, 1);
  // 200 frames would add about 267 m/s; from 100 the limit of 150 is reached after 2.5 s, and the
  // wish must stay there.
  for (int i = 0; i < 200; ++i) plane->KeyboardPilot(Unit(plane), PilotDt);
  EXPECT_FLOAT_EQ(plane->_pilotSpeed, 150.0f);
}

TEST_F(PilotTest, TheThrottleMovedLastDecides) {
  plane->_planeState = 2;
  // The first frame only records the values.
  plane->KeyboardPilot(Unit(plane), PilotDt);
  // Each change gets its own later time, so that the most recently moved control can be told from
  // the others.
  Glob().time += 100;
  GInput().FeedActionValue(UAHeliThrottlePos, 0.6f);
  plane->KeyboardPilot(Unit(plane), PilotDt);
  EXPECT_FALSE(plane->_speedControl);
  EXPECT_FLOAT_EQ(plane->GetThrustWanted(), 0.6f);
  EXPECT_FLOAT_EQ(plane->_pilotBrake, 0.0f);
  Glob().time += 100;
  GInput().ClearKeys();
  // The negative half of the throttle is a brake: 0.4 gives no thrust and a brake of 0.4.
  GInput().FeedActionValue(UAHeliThrottleNeg, 0.4f);
  plane->KeyboardPilot(Unit(plane), PilotDt);
  EXPECT_FLOAT_EQ(plane->GetThrustWanted(), 0.0f);
  EXPECT_FLOAT_EQ(plane->_pilotBrake, 0.4f);
  Glob().time += 100;
  // The negative throttle still reads 0.4 here. It did not move this time, so the newly pressed
  // key wins and speed control comes back.
  GInput().FeedActionValue(UAHeliUp, 1);
  plane->KeyboardPilot(Unit(plane), PilotDt);
  EXPECT_TRUE(plane->_speedControl);
}

TEST_F(PilotTest, ManualPilotClampsTheWishesAndTakesOffFromTheGround) {
  struct Case {
    int state;
    int expected;
  };
  // States 0 and 11 pass to 1, the take-off, even without a key, while 1 and 2 are kept.
  for (const Case c : {Case{0, 1}, Case{11, 1}, Case{2, 2}, Case{1, 1}}) {
    plane->_planeState = c.state;
    // Both wishes start above their limits: the height is cut to 250 and the speed to 1.5 x 100 =
    // 150. The airplane is at rest, yet the speed wish does not fall to 0, as no throttle key was
    // released.
    plane->_pilotHeight = 400;
    plane->_pilotSpeed = 400;
    plane->KeyboardPilot(Unit(plane), PilotDt);
    EXPECT_EQ(plane->_planeState, c.expected) << c.state;
    EXPECT_FLOAT_EQ(plane->_pilotHeight, 250.0f);
    EXPECT_FLOAT_EQ(plane->_pilotSpeed, 150.0f);
    // Without keys a crawl wish is dropped.
    plane->_pilotSpeed = 3;
    plane->KeyboardPilot(Unit(plane), PilotDt);
    EXPECT_FLOAT_EQ(plane->_pilotSpeed, 0.0f);
  }
}

// ---- the runway check ----

TEST_F(PilotTest, RunwayCheckTable) {
  struct Case {
    const char *name;
    // The distance is measured over the ground from the touchdown point. The off angle moves the
    // airplane around that point, while the heading angle turns its nose away from the line to it.
    float distance, height, speed, offAngleDeg, headingOffDeg;
    bool strict, expected;
  };
  const Case cases[] = {
      {"on the approach", 1000, 90, 85, 0, 0, true, true},
      {"too fast", 1000, 90, 95, 0, 0, true, false},
      {"too high", 1000, 110, 85, 0, 0, true, false},
      {"too near", 150, 10, 40, 0, 0, true, false},
      {"too far", 3100, 90, 40, 0, 0, true, false},
      {"off the cone", 1000, 50, 40, 25, 0, true, false},
      {"off the cone, loose", 1000, 50, 40, 25, 0, false, true},
      {"near, loose", 80, 5, 40, 0, 0, false, true},
      {"heading 8 degrees off", 1000, 50, 40, 0, 8, true, true},
      {"heading 10 degrees off", 1000, 50, 40, 0, 10, true, false},
  };
  // Pairs of rows bracket a limit: at 1000 m a speed of 85 passes and 95 fails, a height of 90
  // passes and 110 fails, and a heading 8 degrees off passes where 10 fails. The loose check drops
  // the cone and accepts 80 m, where the strict one refuses even 150 m.
  for (const Case &c : cases) {
    const float off = c.offAngleDeg * 0.017453292f;
    // At 25 degrees and 1000 m this gives x = 423 and z = 906.
    const Vector3P at(std::sin(off) * c.distance, c.height, std::cos(off) * c.distance);
    const Vector3P toIls = (Vector3P(0, 0, 0) - at);
    // The nose is aimed at the touchdown point before the extra angle is added, so the rows off
    // the cone fail for their position and not for their heading. Straight out on +z the angle is
    // half a turn, which faces -z.
    const float towards = std::atan2(toIls.X(), toIls.Z()) + c.headingOffDeg * 0.017453292f;
    Place(plane, at, Vector3P(std::sin(towards), 0, std::cos(towards)), c.speed);
    EXPECT_EQ(plane->CanLandOnRunway(c.strict), c.expected) << c.name;
  }
}

// ---- the final approach ----

TEST_F(PilotTest, FinalApproachOnLandTouchesDown) {
  plane->SetContacts(true, false, false);
  plane->_landAtAirport = 0;
  // The handler stores the event's second argument, the airport index. The approach resets
  // _landAtAirport to -1 in the same call, so the event has to carry the index held before that.
  plane->GetEventHandlers(EELandedTouchDown).Add(RString("seen = _this select 1"));
  float bank = 0, pitch = 0;
  bool thrustSet = false, brakeSet = false;
  EXPECT_EQ(plane->LandingApproach(VZero, Approach(), bank, 0, pitch, thrustSet, brakeSet), 8);
  EXPECT_EQ(plane->_landAtAirport, -1);
  EXPECT_FLOAT_EQ(plane->_pilotSpeed, 0.0f);
  EXPECT_FLOAT_EQ(entitytest::MissionGlobal(world, "seen").GetScalar(), 0.0f);
}

TEST_F(PilotTest, FinalApproachWavesOffOrTouchesDown) {
  struct Case {
    const char *name;
    Vector3P at;
    int state, expected;
    const char *logged;
  };
  const Vector3P down(0, 0, -1);
  // At 150 m the glide line is 150 x 0.05 = 7.5 m high, so 12 m is close enough to go on to state
  // 7, while 45 m is waved off. There are two checks aside: 30 m fails the far one, and 14 m
  // passes it but fails the one at the threshold. At 900 m the state stays 6.
  const Case cases[] = {
      {"too high", Vector3P(0, 45, 150), 6, 9, "WaveOff far: too high 45.0"},
      {"far aside", Vector3P(-30, 10, 150), 6, 9, "WaveOff far: pos.x 30.0, cosDir -1.0000"},
      {"on the line", Vector3P(0, 12, 150), 6, 7, nullptr},
      {"aside at the threshold", Vector3P(-14, 12, 150), 6, 9, "WaveOff: pos.x 14.0, cosDir -1.0000"},
      {"far out", Vector3P(0, 60, 900), 6, 6, nullptr},
  };
  for (const Case &c : cases) {
    evaluatortests::LineCapture capture;
    Place(plane, c.at, down, 50);
    plane->_planeState = c.state;
    // Both start outside the allowed ranges, so the bounds below hold only if the call writes
    // them.
    float bank = 1, pitch = 1;
    bool thrustSet = false, brakeSet = false;
    const int state = plane->LandingApproach(VZero, Approach(), bank, 0, pitch, thrustSet, brakeSet);
    EXPECT_EQ(state, c.expected) << c.name;
    // The flags tell the caller that thrust and brake are already decided, and they are set on a
    // wave-off too.
    EXPECT_TRUE(thrustSet && brakeSet) << c.name;
    EXPECT_FALSE(plane->_heightControl) << c.name;
    EXPECT_LE(std::fabs(bank), 0.2f) << c.name;
    EXPECT_GE(pitch, -0.2f);
    EXPECT_LE(pitch, 0.15f);
    if (c.logged) {
      EXPECT_TRUE(capture.Logged(c.logged)) << c.name << ": " << (capture.lines.empty() ? "" : capture.lines[0]);
    } else {
      EXPECT_FALSE(capture.Logged("WaveOff")) << c.name;
    }
  }
}

TEST_F(PilotTest, TouchDownBelowFourMetresBrakes) {
  Place(plane, Vector3P(0, 3, 50), Vector3P(0, 0, -1), 50);
  plane->_planeState = 7;
  float bank = 0, pitch = 0;
  bool thrustSet = false, brakeSet = false;
  // A heading 17 degrees off: banked at most 0.05 over the runway.
  plane->LandingApproach(VZero, Approach(), bank, std::atan2(0.3f, -1.0f), pitch, thrustSet, brakeSet);
  EXPECT_FLOAT_EQ(plane->GetThrustWanted(), -1.0f);
  EXPECT_FLOAT_EQ(plane->_pilotBrake, 1.0f);
  EXPECT_LE(std::fabs(bank), 0.05f);
  EXPECT_FLOAT_EQ(plane->_rudderWanted, 0.0f);
}

// ---- the hover approach ----

TEST_F(PilotTest, HoverApproachPhases) {
  PilotPlane *hover = New("HoverJet");
  // The height flown before the descent; the wish computed at 500 m depends on it.
  hover->_defPilotHeight = 150;
  // Far: towards the point, within [landing, top] speed.
  Place(hover, Vector3P(0, 100, 2000), Vector3P(0, 0, -1), 60);
  hover->_vtolLandPhase = 0;
  hover->VtolApproachStop(PilotDt, Vector3P(0, 0, 0), Vector3P(0, 0, 1));
  EXPECT_FLOAT_EQ(hover->_pilotSpeed, 80.0f);
  EXPECT_FLOAT_EQ(hover->_pilotHeight, 100.0f);
  EXPECT_EQ(hover->_vtolLandPhase, 0);
  // Inside 1000 m the phase moves on to 2, and the speed wish, 80 at 2000 m, is down at its lower
  // bound, the landing speed.
  Place(hover, Vector3P(0, 100, 900), Vector3P(0, 0, -1), 60);
  hover->VtolApproachStop(PilotDt, Vector3P(0, 0, 0), Vector3P(0, 0, 1));
  EXPECT_FLOAT_EQ(hover->_pilotSpeed, 50.0f);
  EXPECT_EQ(hover->_vtolLandPhase, 2);
  // Approach at 500 m heading straight at the point.
  Place(hover, Vector3P(0, 80, 500), Vector3P(0, 0, -1), 40);
  hover->VtolApproachStop(PilotDt, Vector3P(0, 0, 0), Vector3P(0, 0, 1));
  // Both wishes fit the fraction (500 - 50) / (1000 - 50) = 9/19: the height is 5 + (150 - 5) x
  // 9/19 = 73.684, with 150 the default height, and the speed is 10 + (32.5 - 10) x 9/19 = 20.658,
  // with 32.5 the stall speed.
  EXPECT_NEAR(hover->_pilotHeight, 73.68421f, 1e-3f);
  EXPECT_NEAR(hover->_pilotSpeed, 20.657894f, 1e-4f);
  EXPECT_TRUE(hover->_vtolMode);
  EXPECT_EQ(hover->_vtolLandPhase, 2);
  // Turned away, the speed halves at 60 degrees and stops at 90.
  Place(hover, Vector3P(0, 80, 500), Vector3P(1, 0, 0), 40);
  hover->VtolApproachStop(PilotDt, Vector3P(0, 0, 0), Vector3P(0, 0, 1));
  EXPECT_NEAR(hover->_pilotSpeed, 0.0f, 1e-4f);
  // Near and slow: hover descent.
  Place(hover, Vector3P(0, 30, 40), Vector3P(0, 0, -1), 10);
  hover->VtolApproachStop(PilotDt, Vector3P(0, 0, 0), Vector3P(0, 0, 1));
  EXPECT_EQ(hover->_vtolLandPhase, 3);
  // The call before only changed the phase; this one is the first to run in phase 3. The heading
  // wish now follows the given stop direction (0, 0, 1), which is 0, and no longer the way the
  // airplane faces.
  hover->VtolApproachStop(PilotDt, Vector3P(0, 0, 0), Vector3P(0, 0, 1));
  EXPECT_FLOAT_EQ(hover->_pilotHeading, 0.0f);
  EXPECT_TRUE(hover->_vtolMode);
  EXPECT_LE(std::fabs(hover->_pilotSide), 4.0f);
  // A moved stop position restarts the approach; phase 7 acts as far.
  hover->OnStopPositionChanged();
  EXPECT_EQ(hover->_vtolLandPhase, 2);
  hover->_vtolLandPhase = 7;
  Place(hover, Vector3P(0, 100, 900), Vector3P(0, 0, -1), 60);
  hover->VtolApproachStop(PilotDt, Vector3P(0, 0, 0), Vector3P(0, 0, 1));
  EXPECT_EQ(hover->_vtolLandPhase, 2);
  EXPECT_FLOAT_EQ(hover->_pilotSpeed, 50.0f);
}

// ---- the escape point ----

TEST_F(PilotTest, EscapePointIsTheAirportUnlessBadlyDamaged) {
  Vector3P point;
  plane->FindEscapePoint(point, Unit(plane));
  testsupport::ExpectNear(point, Vector3P(0, 0, 0), 1e-3f);
  // An airport index the world does not hold still gives its airport.
  plane->_landAtAirport = 7;
  plane->FindEscapePoint(point, Unit(plane));
  testsupport::ExpectNear(point, Vector3P(0, 0, 0), 1e-3f);
}

TEST_F(PilotTest, EscapePointWeighsTheSquaresAhead) {
  // The unit needs a group with a centre that has an exposure map before the squares can be
  // weighed. The damage of 0.9 below then turns the search away from the airport.
  Ref<AICenter> center = new AICenter(plane->GetSide());
  center->InitExposureMap(64);
  Ref<AIGroup> group = new AIGroup();
  group->SetCenter(center);
  Unit(plane)->SetGroup(group);
  plane->SetDamage(0.9f);
  // Flying +x at (1000, 100, 1000): the squares around (30, 20).
  Place(plane, Vector3P(1000, 100, 1000), Vector3P(1, 0, 0), 50);
  Vector3P point;
  plane->FindEscapePoint(point, Unit(plane));
  // Squares are 50 m wide, so the airplane is over (20, 20). The squares x 20 to 40 and z 10 to 30
  // weigh the same, and their mean (30, 20) gives (1500, 1000).
  testsupport::ExpectNear(point, Vector3P(1500, 0, 1000), 1e-2f);
  // Water on the right half is left out; woods weigh a third.
  for (int z = 10; z <= 30; ++z)
    for (int x = 31; x <= 40; ++x) LandscapeTestAccess::SetGeography(*land, x, z, 1);
  // With x 31 to 40 under water, columns 20 to 30 are left; their mean 25 gives 1250 m.
  plane->FindEscapePoint(point, Unit(plane));
  testsupport::ExpectNear(point, Vector3P(1250, 0, 1000), 1e-2f);
  for (int z = 10; z <= 30; ++z)
    for (int x = 20; x <= 30; ++x) LandscapeTestAccess::SetGeography(*land, x, z, z < 20 ? 1 << 3 : 0);
  plane->FindEscapePoint(point, Unit(plane));
  // Rows 10-19 weigh a third of rows 20-30.
  const float zMean = (1.0f / 3.0f * 10 * 14.5f + 11 * 25.0f) / (10.0f / 3.0f + 11.0f) * 50.0f;
  // The weighted mean row is 323.33 / 14.33 = 22.56, or about 1128 m: the woods pull less, and the
  // point moves towards the open rows.
  EXPECT_NEAR(point.Z(), zMean, 0.05f);
  // Unlinks the unit from the group, which is local to this test while the unit lives on in the
  // fixture.
  Unit(plane)->SetGroup(nullptr);
}

// ---- collision avoidance ----

TEST_F(PilotTest, AvoidanceKeepsAboveOrBelowHeadOnTraffic) {
  plane->_pilotSpeed = 80;
  PilotPlane *other = New("Jet", false);
  Place(other, Vector3P(0, 80, 900), Vector3P(0, 0, 1), 80);
  // The predicted point is at 90 m while the other airplane is at 80. The expected 95 = 80 + 15
  // shows that the height to avoid comes from the airplane itself, not from the point.
  land->predicted.push_back(PredictedCollision{Ref<Object>(other), Vector3P(0, 90, 950), 40.0f, 1.0f});
  plane->AvoidCollisions();
  ASSERT_TRUE(land->asked);
  EXPECT_FLOAT_EQ(land->lastHorizon, 4.0f);
  EXPECT_FLOAT_EQ(land->lastSafety, 60.0f);
  EXPECT_FLOAT_EQ(plane->_pilotAvoidHighHeight, 15.0f + 80.0f);
  // The world clock starts at 0, so the height is held for 20 s.
  EXPECT_EQ(plane->_pilotAvoidHigh.Ms(), 20000);
  EXPECT_FLOAT_EQ(plane->_pilotSpeed, 80.0f);
  // Higher traffic: stay below; one passing within r slows to the landing
  // speed.
  Place(other, Vector3P(0, 130, 900), Vector3P(0, 0, 1), 80);
  // The prediction now counts as a close pass, so besides the height limit of 130 - 15 = 115 the
  // speed wish drops from 80 to the landing speed.
  land->predicted[0].clearance = 10.0f;
  plane->AvoidCollisions();
  EXPECT_FLOAT_EQ(plane->_pilotAvoidLowHeight, 130.0f - 15.0f);
  EXPECT_EQ(plane->_pilotAvoidLow.Ms(), 20000);
  EXPECT_FLOAT_EQ(plane->_pilotSpeed, 50.0f);
}

TEST_F(PilotTest, AvoidanceIsOffOnTheGroundAndInPlanningModeThree) {
  plane->_pilotSpeed = 80;
  plane->SetContacts(true, false, false);
  plane->AvoidCollisions();
  EXPECT_FALSE(land->asked);
  // The contact is cleared again, so that the planning mode alone can stop the second call.
  plane->SetContacts(false, false, false);
  Unit(plane)->SetPlanningMode(3);
  plane->AvoidCollisions();
  EXPECT_FALSE(land->asked);
}

// ---- flaps, gear, gun ----

TEST_F(PilotTest, AutomaticFlapsAndGearByForwardSpeed) {
  struct Case {
    float speed;
    int flapsBefore, flaps;
    bool gearBefore, allowDown, gear;
  };
  // The gear keeps its state within a band: raised gear comes down at 57.5 but not at 65, and
  // lowered gear is kept at 70 and raised at 76. The row at 40 shows that without allowDown raised
  // gear stays up however slow the airplane is.
  const Case cases[] = {
      {57.0f, 0, 2, false, true, true},  {57.5f, 0, 0, false, true, true}, {65.0f, 0, 1, false, true, false},
      {76.0f, 2, 0, true, true, false},  {40.0f, 0, 2, false, false, false}, {70.0f, 1, 1, true, true, true},
  };
  // Taken from the type so the table's speeds scale with the stored value. Flaps differ between
  // 57.0 and 57.5, which is 1.15 x the landing speed, and a rounding error there could tip a row
  // to the other side.
  const float landing = plane->Type()->_landingSpeed;
  for (const Case &c : cases) {
    // The landing speed is 50 m/s to single precision.
    plane->SetModelSpeed(Vector3P(0, 0, c.speed * landing / 50.0f));
    plane->_pilotFlaps = c.flapsBefore;
    plane->_pilotGear = c.gearBefore;
    plane->AutoFlaps();
    plane->AutoGear(c.allowDown);
    EXPECT_EQ(plane->_pilotFlaps, c.flaps) << c.speed;
    EXPECT_EQ(plane->_pilotGear, c.gear) << c.speed;
  }
}

TEST_F(PilotTest, GunMovesAtLimitedRatesWithinItsLimits) {
  plane->_gunXRotWanted = 0.1f;
  plane->MoveGun(0.1f);
  // 8 x 0.1 = 0.8 wanted, limited to 10 x 0.1 per step.
  EXPECT_FLOAT_EQ(plane->_gunXSpeed, 0.8f);
  EXPECT_FLOAT_EQ(plane->_gunXRot, 0.08f);
  // The wish of 0.1 rad is 5.7 degrees, beyond the 5 of maxGunElev, so the gun settles at the
  // limit and never reaches the wish.
  for (int i = 0; i < 50; ++i) plane->MoveGun(0.1f);
  EXPECT_FLOAT_EQ(plane->_gunXRot, 5.0f * 0.017453292f);
  // A turn past the wrap is taken the short way and held at the limit.
  plane->_gunYRotWanted = -3.0f;
  // The wish of -3 rad is about -172 degrees; the gun stops at minGunTurn, -20.
  for (int i = 0; i < 50; ++i) plane->MoveGun(0.1f);
  EXPECT_FLOAT_EQ(plane->_gunYRot, -20.0f * 0.017453292f);
}

// ---- commands and crew hooks ----

TEST_F(PilotTest, StartInFlightSetsTheCruise) {
  // Engine off and land contact are the opposite of flight, so the call has to undo both.
  plane->SetEngineOff(true);
  plane->SetContacts(true, false, false);
  EXPECT_FLOAT_EQ(plane->StartInFlight(Vector3P(1, 0, 0)), 100.0f);
  EXPECT_FLOAT_EQ(plane->_pilotSpeed, 66.0f);
  EXPECT_EQ(plane->_planeState, 2);
  // The gear is up at once, without the 2 s that gearUpTime sets for the movement.
  EXPECT_FLOAT_EQ(plane->GetGearsUp(), 1.0f);
  EXPECT_FALSE(plane->_pilotGear);
  EXPECT_EQ(plane->_pilotFlaps, 0);
  EXPECT_FLOAT_EQ(plane->_flaps, 0.0f);
  EXPECT_TRUE(plane->IsEngineOn());
  EXPECT_FALSE(plane->GetLandContact());
  // The speed follows the direction passed in, +x, although the airplane was facing -z.
  testsupport::ExpectNear(plane->GetSpeed(), Vector3P(66, 0, 0), 1e-3f);
}

TEST_F(PilotTest, LandingCommandsAndActions) {
  plane->_planeState = 2;
  plane->LandAt(0);
  EXPECT_EQ(plane->_planeState, 3);
  EXPECT_EQ(plane->_landAtAirport, 0);
  plane->CancelLandAt();
  EXPECT_EQ(plane->_planeState, 2);
  EXPECT_EQ(plane->_landAtAirport, -1);
  // Cancelling with no landing under way must not keep the LandAction that follows from starting
  // one.
  plane->CancelLandAction();
  plane->LandAction();
  EXPECT_EQ(plane->_planeState, 3);
  plane->CancelLandAction();
  EXPECT_EQ(plane->_planeState, 2);
  // A player's airplane ignores the commands; with the runway in reach
  // its landing is automatic.
  MakePlayer(plane);
  plane->LandAt(0);
  EXPECT_EQ(plane->_planeState, 2);
  // Within the limits of the strict runway check, where 90 m high at 1000 m passes even at 85 m/s.
  // A player's landing then goes to state 10, where the AI's went to 3.
  Place(plane, Vector3P(0, 90, 1000), Vector3P(0, 0, -1), 60);
  plane->LandAction();
  EXPECT_EQ(plane->_planeState, 10);
  plane->CancelLandAction();
  EXPECT_EQ(plane->_planeState, 2);
}

TEST_F(PilotTest, CabinOpensForTheCrew) {
  PilotPlane *cabin = New("CabinJet");
  // The first request is refused because the cabin is closed, but it starts the opening; the crew
  // has to ask again later.
  EXPECT_FALSE(cabin->PrepareGetOut(Unit(cabin)));
  EXPECT_TRUE(cabin->_openCabin);
  // Sets the cabin almost open by hand instead of simulating the movement; 0.995 must already
  // count as open.
  cabin->_cabinPos = 0.995f;
  EXPECT_TRUE(cabin->PrepareGetIn(GIPDriver, nullptr, -1));
  cabin->_planeState = 11;
  cabin->GetInFinished(GIPDriver, nullptr, -1);
  EXPECT_FALSE(cabin->_openCabin);
  EXPECT_EQ(cabin->_planeState, 0);
  // The plain Jet has no opening cabin, so the crew may leave at once and nothing is set in
  // motion.
  EXPECT_TRUE(plane->PrepareGetOut(Unit(plane)));
  EXPECT_FALSE(plane->_openCabin);
}

TEST_F(PilotTest, CrewStopsOnlyOnTheGroundAndSlowly) {
  struct Case {
    const char *name;
    bool land, object, player;
    float speed;
    bool expected;
  };
  // Contact with land or with an object counts as ground, and the speed limit lies between 0.3 and
  // 1 m/s for player and AI alike.
  const Case cases[] = {
      {"in the air", false, false, false, 0, false},
      {"rolling fast", true, false, false, 3, false},
      {"player rolling", true, false, true, 1, false},
      {"player at rest", true, false, true, 0.3f, true},
      {"AI rolling slowly", true, false, false, 0.3f, true},
      {"AI at 1 m/s, not stopped", true, false, false, 1, false},
      {"object contact at rest", false, true, false, 0, true},
  };
  for (const Case &c : cases) {
    plane->SetContacts(c.land, c.object, false);
    plane->player = c.player;
    plane->SetModelSpeed(Vector3P(0, 0, c.speed));
    EXPECT_EQ(plane->CanLeaveStopped(), c.expected) << c.name;
  }
}

TEST_F(PilotTest, DamageRepairsTheGear) {
  plane->_gearDamage = true;
  plane->SetDamage(0.5f);
  EXPECT_TRUE(plane->_gearDamage);
  plane->SetDamage(0);
  EXPECT_FALSE(plane->_gearDamage);
  plane->_gearDamage = true;
  // A total damage of 0.2 repairs the gear although the airplane stays damaged, whereas SetDamage
  // does so at 0 and not at 0.5.
  plane->SetTotalDamage(0.2f);
  EXPECT_FALSE(plane->_gearDamage);
  EXPECT_NEAR(plane->GetTotalDamage(), 0.2f, 1e-6f);
}

// ---- ejection ----

TEST_F(PilotTest, EjectionNormalWhenStoppedOrLowElseShotOut) {
  struct Case {
    const char *name;
    const char *type;
    float height, speed;
    bool land, eject;
  };
  // The SeatJet's seat gives 40 m/s upwards and the Jet's only 1. A centre at 1.9 m puts the
  // wheels 0.1 m into the ground, and the contact flag is set by hand because no simulation step
  // runs.
  const Case cases[] = {
      {"weak seat low", "Jet", 20, 80, false, false},
      {"strong seat stopped on the ground", "SeatJet", 1.9f, 0, true, false},
      {"strong seat high", "SeatJet", 100, 80, false, true},
  };
  for (const Case &c : cases) {
    PilotPlane *p = New(c.type);
    Place(p, Vector3P(1000, c.height, 1000), Vector3P(0, 0, 1), c.speed);
    p->SetContacts(c.land, false, false);
    AIUnit *unit = Unit(p);
    p->EjectCrew(unit, VZero);
    // Stops the test here when no record was made, since the next line reads the first one.
    ASSERT_GT(unit->GetOutRecords().Size(), 0) << c.name;
    EXPECT_EQ(unit->GetOutRecords()[0].eject, c.eject) << c.name;
    // The velocity passed in is zero, so the person leaves with the seat's 40 m/s alone; the
    // airplane's own 80 m/s is not added.
    if (c.eject) testsupport::ExpectNear(static_cast<Entity *>(unit->GetPerson())->GetSpeed(), Vector3P(0, 40, 0), 1e-3f);
  }
}

TEST_F(PilotTest, EjectionNeedsLandAroundAndAhead) {
  // At 50 m/s along +x, 3 s lead to x = 1150, which is square 23 of 50 m; the airplane itself is
  // over square 20.
  Place(plane, Vector3P(1000, 100, 1000), Vector3P(1, 0, 0), 50);
  EXPECT_TRUE(plane->CanEject());
  // Water 3 s ahead (150 m on).
  LandscapeTestAccess::SetGeography(*land, 23, 20, 2);
  EXPECT_FALSE(plane->CanEject());
  // Back to land, so that the last check can fail only because of the water under the airplane.
  LandscapeTestAccess::SetGeography(*land, 23, 20, 0);
  // Water under the airplane.
  LandscapeTestAccess::SetGeography(*land, 20, 20, 2);
  EXPECT_FALSE(plane->CanEject());
}

// ---- the taxi path ----

TEST(TaxiPathTest, DistanceAndPointAlongThePath) {
  AutoArray<Vector3P> points;
  points.Add(Vector3P(0, 0, 0));
  points.Add(Vector3P(100, 0, 0));
  points.Add(Vector3P(100, 0, 100));
  // A repeated point makes segments of no length, first and in the middle.
  AutoArray<Vector3P> repeated;
  repeated.Add(Vector3P(0, 0, 0));
  repeated.Add(Vector3P(0, 0, 0));
  repeated.Add(Vector3P(100, 0, 0));
  repeated.Add(Vector3P(100, 0, 0));
  repeated.Add(Vector3P(100, 0, 100));
  // Both lists describe the same 200 m path and must give the same answers: a segment of no length
  // adds nothing and has no direction to project on.
  for (const AutoArray<Vector3P> *list : {&points, &repeated}) {
    const TaxiPath path(*list);
    // The position is projected on the path, so the 5 m aside do not count. On the second leg the
    // 100 m of the first are added: 100 + 50 = 150.
    EXPECT_FLOAT_EQ(path.DistanceAlong(Vector3P(50, 0, 5), Vector3P(1, 0, 0)), 50.0f);
    EXPECT_FLOAT_EQ(path.DistanceAlong(Vector3P(105, 0, 50), Vector3P(0, 0, 1)), 150.0f);
    // The repeated point itself: the segments on either side decide.
    EXPECT_FLOAT_EQ(path.DistanceAlong(Vector3P(100, 0, 0), Vector3P(0, 0, 1)), 100.0f);
    // Starts as true to show that a point inside the path clears it. At 300 m, past the end, the
    // last point is returned and the flag is set.
    bool atEnd = true;
    testsupport::ExpectNear(path.PointAtDistance(150, atEnd), Vector3P(100, 0, 50), 1e-4f);
    EXPECT_FALSE(atEnd);
    testsupport::ExpectNear(path.PointAtDistance(300, atEnd), Vector3P(100, 0, 100), 1e-4f);
    EXPECT_TRUE(atEnd);
  }
  AutoArray<Vector3P> one;
  one.Add(Vector3P(5, 0, 5));
  // One point makes no segment: the distance is 0 wherever the airplane is, and every distance
  // asked for gives that point as the end.
  const TaxiPath single(one);
  EXPECT_FLOAT_EQ(single.DistanceAlong(Vector3P(0, 0, 0), Vector3P(1, 0, 0)), 0.0f);
  bool atEnd = false;
  testsupport::ExpectNear(single.PointAtDistance(10, atEnd), Vector3P(5, 0, 5), 1e-4f);
  EXPECT_TRUE(atEnd);
}

} // namespace
