// The script camera: its commands, committing with and without inertia, the
// blend of targets, prepared parameters, preloading, the fov range, the fov
// and focus queries, free flight with its presses and the target pick, the
// export and the cross-hairs; times past the clock's range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "El/Common/clipboard.hpp"
#include "El/Common/gameDirs.hpp"
#include "El/Common/timeManager.hpp"
#include "lib/Landscape/landRayQueries.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "tests/lib/Buildings/cameraFixtures.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"
#include "tests/support/tempDir.hpp"

namespace cameratest {

// Adds a step at a chosen clock time and a record of the reported lines to the shared scene, world
// and input.
class CameraVehicleTest : public CameraTest {
protected:
  // One step of the camera at the game time now + ms.
  void StepAt(CameraVehicle &camera, int32_t ms, float deltaT) {
    // The clock and the frame time are independent here. ms counts from Now and not from the step
    // before, so a test can jump straight to the end of a commit with a small deltaT.
    Glob().time = Now + ms;
    camera.Simulate(deltaT, 0);
  }
  banktest::FrameLines lines;
};

void ExpectNear(const Vector3P &actual, const Vector3P &expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.X(), expected.X(), tolerance);
  EXPECT_NEAR(actual.Y(), expected.Y(), tolerance);
  EXPECT_NEAR(actual.Z(), expected.Z(), tolerance);
}

TEST_F(CameraVehicleTest, CommandsSwitchManualAndInertiaAndTheFovSetsItsRange) {
  Ref<CameraVehicle> camera = Vehicle();
  struct Case {
    const char *text;
    bool manual, inertia;
  };
  // The rows run in order on one camera, and each expects the state the row before left behind.
  // Case does not matter; "manual" without on or off and an unknown word change nothing.
  const Case cases[] = {
      {"manual on", true, false}, {"MANUAL OFF", false, false}, {"Manual On", true, false},
      {"inertia on", true, true}, {"manual", true, true},        {"INERTIA OFF", true, false},
      {"anything", true, false},
  };
  for (const Case &c : cases) {
    camera->Command(c.text);
    EXPECT_EQ(camera->IsManual(), c.manual) << c.text;
    EXPECT_EQ(camera->GetInertia(), c.inertia) << c.text;
  }
  const CameraHolder::Pars fresh;
  EXPECT_EQ(fresh._camPos, VZero);
  EXPECT_FLOAT_EQ(fresh._camFov, 0.7f);
  EXPECT_FLOAT_EQ(fresh._camFocusDistance, -1);
  EXPECT_FLOAT_EQ(fresh._camFocusBlur, 1);
  EXPECT_TRUE(fresh._target.IsEmpty());

  // A single fov is also a range of zero width: it fills the minimum and the maximum and sets both
  // flags.
  camera->SetFov(0.4f);
  EXPECT_TRUE(camera->GetSetFlags()._camFov);
  EXPECT_TRUE(camera->GetSetFlags()._camFovMinMax);
  EXPECT_FLOAT_EQ(camera->GetSetPars()._camFovMin, 0.4f);
  EXPECT_FLOAT_EQ(camera->GetSetPars()._camFovMax, 0.4f);
  // The angle is kept in radians and changes nothing else.
  camera->SetAngle(90);
  EXPECT_FLOAT_EQ(camera->GetAngle(), 1.5707964f);
}

// A cut needs both a long jump and a commit time of zero. The 20 m jump counts once for the scene
// and once for the world; the 3 m jump at once and the 77 m move over a second leave both counters
// at 1.
TEST_F(CameraVehicleTest, AnImmediateCommitFarAwayIsACutAndMovesAtOnce) {
  Ref<CameraVehicle> camera = Vehicle(Vector3P(500, 50, 500));
  camera->SetPos(Vector3P(520, 50, 500));
  camera->Commit(0);
  EXPECT_EQ(scene.cuts, 1);
  EXPECT_EQ(world.cuts, 1);
  ExpectNear(camera->Position(), Vector3P(520, 50, 500));
  EXPECT_TRUE(camera->IsCommitted());
  // A short jump, or a jump over time, is no cut.
  camera->SetPos(Vector3P(523, 50, 500));
  camera->Commit(0);
  camera->SetPos(Vector3P(600, 50, 500));
  camera->Commit(1);
  EXPECT_EQ(scene.cuts, 1);
  EXPECT_EQ(world.cuts, 1);
}

TEST_F(CameraVehicleTest, WithInertiaTheCameraFollowsATrapezoidToRest) {
  Ref<CameraVehicle> camera = Vehicle(Vector3P(100, 10, 100));
  camera->Command("inertia on");
  camera->SetPos(Vector3P(108, 10, 100));
  camera->Commit(4);
  // 8 m in 4 s, half of it speeding up and half slowing down: the path is a x 2 x 2 = 8, so a = 2
  // m/s2 for 2 s. After 1 s the camera has covered 2 x 1 / 2 = 1 m, after 2 s 4 m, and the second
  // half mirrors the first.
  EXPECT_FLOAT_EQ(camera->GetCommitAcceleration(), 2);
  EXPECT_FLOAT_EQ(camera->GetCommitAccelerationTime(), 2);
  // Remaining paths 7 after 1 s, 4 after 2 s, 1 after 3 s.
  const float expected[] = {101, 104, 107};
  for (int i = 0; i < 3; ++i) {
    StepAt(*camera, 1000 * (i + 1), 1);
    EXPECT_NEAR(camera->Position().X(), expected[i], 1e-3f) << i;
  }
  EXPECT_FALSE(camera->IsCommitted());
  // At the end of the commit the camera is at the destination with no speed left, and only now
  // does it count as committed.
  StepAt(*camera, 4000, 1);
  ExpectNear(camera->Position(), Vector3P(108, 10, 100));
  EXPECT_EQ(camera->GetSpeed(), VZero);
  EXPECT_TRUE(camera->IsCommitted());
}

TEST_F(CameraVehicleTest, WithoutInertiaTheVelocityCoversTheRestInTheTimeLeft) {
  Ref<CameraVehicle> camera = Vehicle(Vector3P(100, 10, 100));
  camera->SetPos(Vector3P(110, 10, 100));
  camera->Commit(2);
  EXPECT_FLOAT_EQ(camera->GetCommitAccelerationTime(), 0);
  // The velocity is worked out anew in each step from what is left: 10 m / 2 s = 5 m/s at first,
  // then 7.5 m / 1.5 s = 5 m/s. The path of a step is that velocity times deltaT, here 2.5 m.
  StepAt(*camera, 0, 0.5f);
  ExpectNear(camera->GetSpeed(), Vector3P(5, 0, 0));
  ExpectNear(camera->Position(), Vector3P(102.5f, 10, 100));
  StepAt(*camera, 500, 0.5f);
  ExpectNear(camera->GetSpeed(), Vector3P(5, 0, 0));
  ExpectNear(camera->Position(), Vector3P(105, 10, 100));
}

TEST_F(CameraVehicleTest, ANewTargetBlendsDirectionAndDistanceOverTheCommitTime) {
  const Vector3P eye(500, 50, 500);
  Ref<CameraVehicle> camera = Vehicle(eye);
  // Committing this target at once makes it the starting point of the blend that the second commit
  // begins.
  camera->SetTarget(eye + Vector3P(0, 0, 100));
  camera->Commit(0);
  camera->SetTarget(eye + Vector3P(200, 0, 0));
  camera->Commit(10);
  // Halfway: the mean of the two directions times the mean distance, 150.
  Glob().time = Now + 5000;
  // The mean of the directions (0, 0, 1) and (1, 0, 0) is (0.5, 0, 0.5) and is not normalised
  // again. Times 150 it gives (75, 0, 75), which is about 106 m from the eye and not 150. No step
  // is needed, as the query reads the clock.
  ExpectNear(camera->GetTargetInView(), eye + Vector3P(75, 0, 75));
  Glob().time = Now + 10000;
  ExpectNear(camera->GetTargetInView(), eye + Vector3P(200, 0, 0));
}

TEST_F(CameraVehicleTest, PreparedParametersWaitForCommitPrepared) {
  Ref<CameraVehicle> camera = Vehicle(Vector3P(100, 10, 100));
  camera->PrepareFov(0.3f);
  // Commit takes over the set parameters only. The prepared fov stays pending, and the range
  // remains at 0.7 until CommitPrepared below.
  camera->Commit(0);
  EXPECT_FLOAT_EQ(camera->GetMinFov(), 0.7f);
  EXPECT_FLOAT_EQ(camera->GetMaxFov(), 0.7f);

  camera->PreparePos(Vector3P(150, 20, 100));
  camera->PrepareTarget(Vector3P(150, 20, 300));
  camera->PrepareFocus(12, 0.25f);
  camera->Preload(10);
  EXPECT_EQ(camera->GetPreloadEnd(), Now + 10000);
  camera->CommitPrepared(2);
  // The commit ends before the preloading would, so it brings the preload end forward from 10 s to
  // 2 s. The end is the earlier of the two times.
  EXPECT_EQ(camera->GetPreloadEnd(), Now + 2000);
  EXPECT_FALSE(camera->GetPreparedFlags()._camPos || camera->GetPreparedFlags()._camFov ||
               camera->GetPreparedFlags()._target || camera->GetPreparedFlags()._focus);
  // Destination and target change with the commit itself, while position, fov and focus are
  // checked after the step at its end.
  EXPECT_EQ(camera->GetDestination(), Vector3P(150, 20, 100));
  EXPECT_EQ(camera->GetCurrentTarget()._pos, Vector3P(150, 20, 300));
  // One short step at the end time is enough: past the end the values are taken over whole,
  // however small deltaT is.
  StepAt(*camera, 2000, 0.1f);
  EXPECT_FLOAT_EQ(camera->GetMinFov(), 0.3f);
  EXPECT_FLOAT_EQ(camera->GetMaxFov(), 0.3f);
  EXPECT_FLOAT_EQ(camera->GetFocusDistance(), 12);
  EXPECT_FLOAT_EQ(camera->GetFocusBlur(), 0.25f);
  ExpectNear(camera->Position(), Vector3P(150, 20, 100));
}

TEST_F(CameraVehicleTest, PreloadingLastsAtMostThirtySecondsAndAsksTheLandscape) {
  Ref<CameraVehicle> camera = Vehicle();
  struct Case {
    float seconds;
    int32_t end;
  };
  // Zero, negative and NaN durations get the full 30 s, just like one that is too long. The 12.5 s
  // row has to stay last, because the steps after the loop rely on the end it leaves.
  const Case cases[] = {{0, Now + 30000}, {45, Now + 30000}, {-3, Now + 30000}, {std::nanf(""), Now + 30000},
                        {12.5f, Now + 12500}};
  for (const Case &c : cases) {
    camera->Preload(c.seconds);
    EXPECT_EQ(camera->GetPreloadEnd(), c.end) << c.seconds;
    EXPECT_FALSE(camera->IsPreloaded());
  }
  // No landscape: nothing answers before the end, then it is done.
  StepAt(*camera, 1000, 0.1f);
  EXPECT_FALSE(camera->IsPreloaded());
  StepAt(*camera, 12500, 0.1f);
  EXPECT_TRUE(camera->IsPreloaded());
  // With a landscape the flag is its answer until the end: not ready
  // without time to load in this frame.
  FlatGround(0);
  Glob().time = Now;
  camera->Preload(5);
  // A frame budget of zero leaves the landscape no time to load, so its answer is "not ready". The
  // step at 5 s reports ready all the same, as reaching the end overrides the answer.
  GGlobalBudget().NewFrame(0);
  StepAt(*camera, 100, 0.1f);
  EXPECT_FALSE(camera->IsPreloaded());
  StepAt(*camera, 5000, 0.1f);
  EXPECT_TRUE(camera->IsPreloaded());
}

TEST_F(CameraVehicleTest, TheFovRangeMovesTowardsItsTargetsAndReportsValuesOutOfRange) {
  Ref<CameraVehicle> camera = Vehicle();
  camera->SetFovRange(0.3f, 1.1f);
  camera->Commit(2);
  StepAt(*camera, 0, 0.5f);
  // Both ends start at 0.7 and have 2 s to go. A step of 0.5 s covers a quarter of each way: 0.7 -
  // 0.4 / 4 = 0.6 and 0.7 + 0.4 / 4 = 0.8.
  EXPECT_NEAR(camera->GetMinFov(), 0.6f, 1e-6f);
  EXPECT_NEAR(camera->GetMaxFov(), 0.8f, 1e-6f);
  StepAt(*camera, 2000, 0.5f);
  EXPECT_FLOAT_EQ(camera->GetMinFov(), 0.3f);
  EXPECT_FLOAT_EQ(camera->GetMaxFov(), 1.1f);
  EXPECT_TRUE(lines.lines.empty());

  camera->SetFovRange(0.0005f, 10);
  camera->Commit(0);
  // The lower bound is included and the upper one is not: 0.0005 is too small, and 10 itself is
  // already too large. The values are only reported, not corrected, as the next two checks show.
  EXPECT_EQ(lines.Count("error: Lib/cameraHold(612) : Assertion failed '_minFov>=0.001 && _minFov<10'"), 1);
  EXPECT_EQ(lines.Count("error: Lib/cameraHold(613) : Assertion failed '_maxFov>=0.001 && _maxFov<10'"), 1);
  EXPECT_FLOAT_EQ(camera->GetMinFov(), 0.0005f);
  EXPECT_FLOAT_EQ(camera->GetMaxFov(), 10);
}

TEST_F(CameraVehicleTest, TheFovQueryTurnsToTheTargetAndFitsTenMetres) {
  Ref<CameraVehicle> camera = Vehicle(Vector3P(500, 50, 500));
  camera->SetTarget(Vector3P(600, 50, 500));
  camera->SetFovRange(0.05f, 1);
  camera->Commit(0);
  // Ten metres at a distance of 100 m give 10 / 100 = 0.1, inside the range. At 500 m the result
  // would be 0.02, so the minimum of 0.05 takes over below.
  EXPECT_FLOAT_EQ(camera->GetCameraFOV(), 0.1f);
  ExpectNear(camera->Orientation().Direction(), Vector3P(1, 0, 0));
  EXPECT_EQ(camera->GetAimPoint(), Vector3P(600, 50, 500));
  // Further away the range's minimum holds.
  camera->SetTarget(Vector3P(500, 50, 1000));
  camera->Commit(0);
  EXPECT_FLOAT_EQ(camera->GetCameraFOV(), 0.05f);
}

TEST_F(CameraVehicleTest, AnAutomaticFocusAsksTheWorldsViewRay) {
  Ref<CameraVehicle> camera = Vehicle(Vector3P(500, 50, 500));
  camera->SetTarget(Vector3P(500, 50, 530));
  camera->Commit(0);
  float distance = 0, blur = 0;
  // The default focus distance is -1, which leaves the distance to the world's view ray; the test
  // world always answers 42. The ray carries the camera itself as its entity.
  camera->GetCameraFocus(distance, blur);
  EXPECT_FLOAT_EQ(distance, 42);
  EXPECT_FLOAT_EQ(blur, 1);
  ASSERT_EQ(world.rays.size(), 1u);
  EXPECT_EQ(world.rays[0].entity, camera.GetRef());
  ExpectNear(world.rays[0].direction, Vector3P(0, 0, 1));

  camera->SetFocus(7, 0.5f);
  camera->Commit(0);
  camera->GetCameraFocus(distance, blur);
  EXPECT_FLOAT_EQ(distance, 7);
  EXPECT_FLOAT_EQ(blur, 0.5f);
  // A focus set by hand is returned as it is: the count stays at 1, so no second ray was asked
  // for.
  EXPECT_EQ(world.rays.size(), 1u);
}

TEST_F(CameraVehicleTest, AimingAheadTakesAPointFarAlongTheView) {
  Ref<CameraVehicle> camera = Vehicle(Vector3P(500, 50, 500));
  camera->SetTarget(Vector3P(600, 50, 500));
  camera->Commit(0);
  camera->SetTarget(Vector3P(500, 50, 900));
  camera->Commit(5);
  // Called in the middle of a blend, this drops both ends of it: the new target is a bare point
  // and the previous one is empty. The view runs along +z, so the point lies at z = 500 + 100000.
  camera->AimAhead();
  EXPECT_EQ(camera->GetCurrentTarget()._pos, Vector3P(500, 50, 100500));
  EXPECT_FALSE(camera->GetCurrentTarget().HasObject());
  EXPECT_TRUE(camera->GetPreviousTarget().IsEmpty());
  EXPECT_EQ(camera->GetAimPoint(), Vector3P(500, 50, 100500));
}

// ---- free flight ----

TEST_F(CameraVehicleTest, TurboSpeedsUpAndZoomScalesTheFovWithinItsLimits) {
  struct SpeedCase {
    float turbo, speed;
  };
  // Full turbo multiplies the free camera's speed by eight, from 3 to 24 m/s. On the construction
  // camera the same action slows the flight down.
  for (const SpeedCase c : {SpeedCase{0, 3}, SpeedCase{1, 24}}) {
    Ref<CameraVehicle> camera = Vehicle();
    camera->SetManual(true);
    GInput().FeedActionValue(UAMoveForward, 1);
    GInput().FeedActionValue(UATervTurbo, c.turbo);
    camera->Simulate(0.5f, 0);
    ExpectNear(camera->GetSpeed(), Vector3P(0, 0, c.speed));
    ExpectNear(camera->Position(), Vector3P(500, 50, 500 + c.speed * 0.5f));
  }
  // A fed action value holds until it is cleared. Without this, forward and turbo would still act
  // in the zoom cases.
  GInput().ClearKeys();

  struct ZoomCase {
    float fov, out, in, expected;
  };
  // Zooming out for a second multiplies the fov by 4: 0.1 becomes 0.4, while 0.7 would become 2.8
  // and stops at 2. Zooming in from 0.02 stops at 0.01. The range follows the fov, so both its
  // ends get the same value.
  const ZoomCase zooms[] = {{0.1f, 1, 0, 0.4f}, {0.7f, 1, 0, 2}, {0.02f, 0, 1, 0.01f}, {0.5f, 0, 0, 0.5f}};
  for (const ZoomCase &c : zooms) {
    Ref<CameraVehicle> camera = Vehicle();
    camera->SetManual(true);
    camera->SetFovValue(c.fov);
    GInput().FeedActionValue(UATervZoomOut, c.out);
    GInput().FeedActionValue(UATervZoomIn, c.in);
    camera->Simulate(1, 0);
    EXPECT_FLOAT_EQ(camera->GetFov(), c.expected) << c.fov;
    EXPECT_FLOAT_EQ(camera->GetMinFov(), c.expected);
    EXPECT_FLOAT_EQ(camera->GetMaxFov(), c.expected);
  }
}

TEST_F(CameraVehicleTest, FreeFlightRunsOnGameTimeDividedByTheAcceleration) {
  Ref<CameraVehicle> camera = Vehicle();
  camera->SetManual(true);
  // At fourfold time a step of 2 s of game time is 0.5 s of flight: 3 m/s x 0.5 s = 1.5 m. The
  // camera keeps its pace for the player however fast the game runs.
  world.SetTimeAcceleration(4);
  GInput().FeedActionValue(UAMoveForward, 1);
  camera->Simulate(2, 0);
  ExpectNear(camera->Position(), Vector3P(500, 50, 501.5f));
}

TEST_F(CameraVehicleTest, InertiaLimitsEachVelocityChangePerStep) {
  // Facing +x: forward feeds x (limit 5), up feeds y (limit 5); facing +z
  // forward feeds z (limit 10).
  struct Case {
    Vector3P direction;
    Vector3P expected;
  };
  // The limits belong to the world's axes and not to the keys: the same forward action gains 5 m/s
  // along x but 10 m/s along z. In a step of a whole second the wanted change is far larger than
  // either, so the limits alone decide the result.
  const Case cases[] = {{Vector3P(1, 0, 0), Vector3P(5, 5, 0)}, {Vector3P(0, 0, 1), Vector3P(0, 5, 10)}};
  for (const Case &c : cases) {
    Ref<CameraVehicle> camera = Vehicle();
    camera->SetOrient(c.direction, VUp);
    camera->SetManual(true);
    camera->SetInertia(true);
    GInput().FeedActionValue(UAMoveForward, 1);
    GInput().FeedActionValue(UATervUp, 1);
    GInput().FeedActionValue(UATervTurbo, 1);
    camera->Simulate(1, 0);
    ExpectNear(camera->GetSpeed(), c.expected);
    // A small step changes by its share: 0.01 x (4 x 24 - 10) for z.
    if (c.direction.Z() > 0) {
      // Here the change is 0.86 m/s, well under the limit of 10, so the limit does not come into
      // play.
      camera->Simulate(0.01f, 0);
      EXPECT_NEAR(camera->GetSpeed().Z(), 10 + 0.01f * (96 - 10), 1e-3f);
    }
  }
}

TEST_F(CameraVehicleTest, FreeFlightKeepsAboveTheSurface) {
  FlatGround(3);
  Ref<CameraVehicle> camera = Vehicle(Vector3P(500, 4, 500));
  camera->SetManual(true);
  GInput().FeedActionValue(UATervDown, 1);
  camera->Simulate(1, 0);
  // The ground is at 3 m, and the camera is held 0.2 m above it instead of sinking further.
  EXPECT_FLOAT_EQ(camera->Position().Y(), 3.2f);
}

TEST_F(CameraVehicleTest, PressesToggleCrossHairsBlurAndInertiaAndOpticsDeletes) {
  Ref<CameraVehicle> camera = Vehicle();
  camera->SetManual(true);
  GInput().FeedActionPress(UAHeadlights);
  GInput().FeedActionPress(UALockTarget);
  camera->Simulate(0.1f, 0);
  EXPECT_FALSE(camera->GetCrossHairsShown());
  EXPECT_FLOAT_EQ(camera->GetFocusBlur(), 0);
  GInput().FeedActionPress(UALockTarget);
  // The world's request does the same as a key press would. The step takes it away, which is why
  // asking for it again below gives false; otherwise the next step would toggle the inertia back.
  world.RequestCameraInertia();
  camera->Simulate(0.1f, 0);
  EXPECT_FLOAT_EQ(camera->GetFocusBlur(), 1);
  EXPECT_TRUE(camera->GetInertia());
  EXPECT_FALSE(world.TakeCameraInertiaRequest());
  EXPECT_FALSE(camera->IsDeleted());
  // This press deletes the camera. The Ref of the test still holds the object, so its state can be
  // read afterwards.
  GInput().FeedActionPress(UAOptics);
  camera->Simulate(0.1f, 0);
  EXPECT_TRUE(camera->IsDeleted());
}

TEST_F(CameraVehicleTest, FreeLookResetsTheFovAndATurnAimsAhead) {
  Ref<CameraVehicle> camera = Vehicle();
  camera->SetManual(true);
  camera->SetFovValue(0.2f);
  // The committed target is there to be replaced: turning by hand gives it up for a point straight
  // ahead.
  camera->SetTarget(Vector3P(520, 50, 500));
  camera->Commit(0);
  GInput().FeedActionPress(UATervFreeLook);
  GInput().FeedActionValue(UATervLookLeft, 1);
  camera->Simulate(0.5f, 0);
  EXPECT_FLOAT_EQ(camera->GetFov(), 0.7f);
  // Left by 0.5 x 0.7 x 2 = 0.7 rad about the vertical.
  const Vector3P direction = camera->Orientation().Direction();
  ExpectNear(direction, Vector3P(-std::sin(0.7f), 0, std::cos(0.7f)));
  // The point is 100000 m away, where the rounding of the direction already shifts it by
  // millimetres, so the tolerance is a whole metre.
  ExpectNear(camera->GetCurrentTarget()._pos, camera->Position() + direction * 100000, 1);
}

// The view ray's answers: a ground point at distance 123 and the hits the
// test lists.
class PickQueries : public LandRayQueries {
public:
  float IntersectWithGroundOrSea(const Landscape &, Vector3P *hit, const Vector3P &from, const Vector3P &direction,
                                 float, float) const override {
    // The point lies 123 m along the ray only for a direction of length one. A caller may pass no
    // place for the hit.
    if (hit) *hit = from + direction * 123;
    return 123;
  }
  void ObjectCollision(Landscape &, CollisionBuffer &result, const Object *, const Object *, const Vector3P &,
                       const Vector3P &, float, int32_t, int32_t) const override {
    // The hits go in as listed, not sorted by distance, and with nothing but the object filled in.
    // Finding the nearest is left to the camera.
    for (Object *object : hits) result.Append().object = object;
  }
  std::vector<Object *> hits;
};

TEST_F(CameraVehicleTest, APickTakesTheNearestEntityElseTheGroundPoint) {
  FlatGround(0);
  // The landscape becomes the owner of the queries; the reference kept beside it lets each case
  // change the hits afterwards.
  auto queries = std::make_unique<PickQueries>();
  PickQueries &pick = *queries;
  GLandscape->SetRayQueries(std::move(queries));
  Ref<entitytest::OpenEntity> far = new entitytest::OpenEntity(nullptr, type);
  far->SetPosition(Vector3P(500, 50, 560));
  Ref<entitytest::OpenEntity> near = new entitytest::OpenEntity(nullptr, type);
  near->SetPosition(Vector3P(500, 50, 530));
  Ref<Object> plain = new Object(nullptr, CreateObjectId{});
  plain->SetPosition(Vector3P(500, 50, 510));

  struct Case {
    std::vector<Object *> hits;
    bool byPress;
    Object *expected;
  };
  // In the second row the wanted entity comes last, behind one 60 m away and a plain object only
  // 10 m away. A camera that took the first hit, or the nearest object of any kind, would fail. A
  // plain object alone counts as no hit, and the ground point is used.
  const Case cases[] = {
      {{}, true, nullptr}, {{far, plain, near}, false, near}, {{plain}, true, nullptr}};
  for (const Case &c : cases) {
    Ref<CameraVehicle> camera = Vehicle();
    camera->SetManual(true);
    pick.hits = c.hits;
    // A key press and a request of the world are two ways to the same pick.
    if (c.byPress)
      GInput().FeedActionPress(UAToggleWeapons);
    else
      world.RequestCameraPick();
    camera->Simulate(0.1f, 0);
    EXPECT_EQ(camera->GetCurrentTarget().GetObject(), c.expected);
    if (!c.expected) {
      // The ray starts at the camera and runs along +z, so the point is at z = 500 + 123 and keeps
      // the height of 50.
      EXPECT_EQ(camera->GetCurrentTarget()._pos, Vector3P(500, 50, 623));
    }
    EXPECT_FALSE(world.TakeCameraPickRequest());
  }
  // The queries point at objects local to this test, so they are taken out of the landscape before
  // those objects go.
  GLandscape->SetRayQueries(nullptr);
}

// ---- export ----

// An entity with a mission variable name.
class NamedEntity : public entitytest::OpenEntity {
public:
  using OpenEntity::OpenEntity;
  // The export writes this name bare as the target; an entity without one appears under its quoted
  // debug name.
  RString GetVarName() const override { return RString(name.c_str()); }
  std::string name;
};

// The local settings folder in a temporary folder while it lives.
class LocalFolderScope {
public:
  // The temporary folder is a member, so it exists before this body runs and goes only after the
  // destructor has put the variable back. The old value is copied, because the pointer from getenv
  // need not survive a setenv.
  LocalFolderScope() {
    const char *previous = std::getenv("XDG_DATA_HOME");
    _had = previous != nullptr;
    if (_had) _previous = previous;
    ::setenv("XDG_DATA_HOME", dir.Path().string().c_str(), 1);
  }
  ~LocalFolderScope() {
    // A variable that was not set before is removed again and not left empty, which would be a
    // different state.
    if (_had)
      ::setenv("XDG_DATA_HOME", _previous.c_str(), 1);
    else
      ::unsetenv("XDG_DATA_HOME");
  }
  // The export's file in the local settings folder.
  static std::string File() {
    // The folder is looked up through the environment at every call, so this reads inside the
    // temporary folder only while a scope lives. Without a folder the result is empty.
    char folder[1024];
    if (!GetLocalSettingsDir(folder, sizeof folder)) return std::string();
    std::string path(folder);
    path += "/clipboard.txt";
    return testsupport::TempDir::Read(path);
  }
  testsupport::TempDir dir;

private:
  bool _had = false;
  std::string _previous;
};

TEST_F(CameraVehicleTest, TheExportWritesScriptLinesToTheFileAndTheClipboard) {
  FlatGround(3);
  LocalFolderScope folder;
  Ref<NamedEntity> named = new NamedEntity(nullptr, type);
  named->name = "truck1";
  named->SetPosition(Vector3P(510, 3, 510));
  Ref<entitytest::OpenEntity> unnamed = new entitytest::OpenEntity(nullptr, type);
  unnamed->SetPosition(Vector3P(10, 0, 10));

  struct Case {
    Object *object;
    Vector3P position;
    bool relative;
    std::string target, pos;
  };
  std::string unnamedTarget("_camera camPrepareTarget '");
  unnamedTarget += unnamed->GetDebugName().Data();
  unnamedTarget += "'";
  // Positions are written as x, z and the height above the ground: the camera at (500, 8, 520)
  // over ground at 3 gives [500.00,520.00,5.00]. Relative to an object they are plain differences,
  // 8 - 0 = 8.00 for the height, without the ground. A target that is only a point has nothing to
  // be relative to, so the third row stays absolute in spite of the flag.
  const Case cases[] = {
      {named, VZero, false, "_camera camPrepareTarget truck1", "_camera camPreparePos [500.00,520.00,5.00]"},
      {unnamed, VZero, true, unnamedTarget, "_camera camPrepareRelPos [490.00,510.00,8.00]"},
      {nullptr, Vector3P(100, 5, 200), true, "_camera camPrepareTarget [100.00,200.00,2.00]",
       "_camera camPreparePos [500.00,520.00,5.00]"},
  };
  std::string file;
  for (const Case &c : cases) {
    Ref<CameraVehicle> camera = Vehicle(Vector3P(500, 8, 520));
    camera->SetManual(true);
    camera->SetFovValue(0.25f);
    world.SetCameraExportRelative(c.relative);
    if (c.object)
      camera->SetTarget(c.object);
    else
      camera->SetTarget(c.position);
    camera->Commit(0);
    GInput().FeedActionPress(UADefaultAction);
    // A step of zero length handles the press but moves nothing, so the position in the export is
    // exactly the one given.
    camera->Simulate(0, 0);
    const std::string rest = c.target + "\r\n" + c.pos + "\r\n" +
                             "_camera camPrepareFOV 0.250\r\n_camera camCommitPrepared 0\r\n@camCommitted _camera\r\n";
    // The file grows with each export. Cutting off what the earlier cases wrote leaves the text of
    // this one.
    const std::string written = folder.File().substr(file.size());
    // The first line holds a time that changes from run to run, so only its form is checked; the
    // rest is compared word for word.
    EXPECT_TRUE(std::regex_match(written.substr(0, written.find('\n') + 1),
                                 std::regex(";=== [0-9]+:[0-9][0-9]:[0-9][0-9]\r\n")))
        << written;
    EXPECT_EQ(written.substr(written.find('\n') + 1), rest);
    RString clipboard;
    PasteFromClipboard(clipboard);
    // Unlike the file, the clipboard holds the latest export alone.
    EXPECT_EQ(std::string(clipboard.Data() ? clipboard.Data() : ""), written);
    file = folder.File();
  }
}

// ---- cross-hairs ----

TEST_F(CameraVehicleTest, TheCrossHairsMarkTheTargetAndTheCentre) {
  enginetest::RecordingEngine engine;
  // Puts the engine back on every way out, including the early return of a failed ASSERT. It is
  // declared after the engine and so is destroyed first, which keeps GEngine from pointing at a
  // dead object.
  struct EngineSwap {
    Engine *previous = GEngine;
    ~EngineSwap() { GEngine = previous; }
  } swap;
  GEngine = &engine;
  scene.hasCamera = true;
  scene.camera.SetPerspective(1, 100, 1, 0.75f, 1, 1, 1);
  scene.camera.UpdateFrustum(&engine);
  // Both sizes come to 51.2 pixels on this 1024 x 768 screen, so the mark is square.
  const float w = 1024, h = 768, sx = w * 0.05f, sy = h / 15;

  struct Case {
    bool manual, object;
    Vector3P target;
    uint32_t markColor;
    size_t rects;
  };
  Ref<entitytest::OpenEntity> thing = new entitytest::OpenEntity(nullptr, type);
  thing->SetPosition(Vector3P(20, 0, 100));
  // Three rectangles are the target's shadow, its mark and the centre. The mark is yellow for a
  // point and red for an object. A target behind the camera leaves only the centre, and a camera
  // that is not under manual control draws nothing.
  const Case cases[] = {
      {true, false, Vector3P(20, 0, 100), 0xFFFFFF00, 3},
      {true, true, Vector3P(20, 0, 100), 0xFFFF0000, 3},
      {true, false, Vector3P(20, 0, -100), 0, 1},
      {false, false, Vector3P(20, 0, 100), 0, 0},
  };
  for (const Case &c : cases) {
    engine.rects.clear();
    Ref<CameraVehicle> camera = Vehicle(Vector3P(0, 0, 0));
    if (c.object)
      camera->SetTarget(thing.GetRef());
    else
      camera->SetTarget(c.target);
    camera->Commit(0);
    camera->SetManual(c.manual);
    camera->DrawCrossHairs();
    ASSERT_EQ(engine.rects.size(), c.rects);
    if (c.rects == 3) {
      // Projected at x = 512 x (1 + 20 / 100), y = 384.
      const float x = 512 * 1.2f - sx / 2, y = 384 - sy / 2;
      // The black shadow is drawn first, one pixel to the right and below, so that the coloured
      // mark lies on top of it.
      EXPECT_EQ(engine.rects[0].pars.colorTL.Value(), 0xFF000000u);
      EXPECT_FLOAT_EQ(engine.rects[0].rect.x, x + 1);
      EXPECT_FLOAT_EQ(engine.rects[0].rect.y, y + 1);
      EXPECT_EQ(engine.rects[1].pars.colorTL.Value(), c.markColor);
      EXPECT_FLOAT_EQ(engine.rects[1].rect.x, x);
      EXPECT_FLOAT_EQ(engine.rects[1].rect.w, sx);
      EXPECT_FLOAT_EQ(engine.rects[1].rect.h, sy);
    }
    if (c.rects > 0) {
      // The centre is drawn last, so back() finds it with one rectangle as well as with three.
      const auto &centre = engine.rects.back();
      EXPECT_FLOAT_EQ(centre.rect.x, w / 2 - sx / 2);
      EXPECT_FLOAT_EQ(centre.rect.y, h / 2 - sy / 2);
    }
  }
}

// ---- times past the clock ----

TEST_F(CameraVehicleTest, CommitTimesBeyondTheClockStopAtItsEnds) {
  struct Case {
    float seconds;
    int32_t end;
  };
  // -2147483.75 s is -2147483648 ms as a float: beyond the clock alone,
  // but 100 s later than its start the end still lies inside it.
  const Case cases[] = {{1e10f, CameraTime::Largest},
                        {-1e10f, CameraTime::SmallestButOne},
                        {std::nanf(""), CameraTime::Largest},
                        {2.5f, Now + 2500},
                        {-2147483.75f, int32_t(int64_t(Now) - 2147483648LL)}};
  // Each row goes through three end times: the position's, the construction camera's target's and
  // the preloading's. NaN ends at the same limit as a time far too long. The last row gives 100000
  // - 2147483648 = -2147383648, which still fits in 32 bits, so the limit must be applied to the
  // sum and not to the duration.
  for (const Case &c : cases) {
    Ref<CameraVehicle> camera = Vehicle();
    camera->SetPos(Vector3P(510, 50, 500));
    camera->Commit(c.seconds);
    EXPECT_EQ(camera->GetPositionEnd(), c.end) << c.seconds;
    Ref<CameraContruct> construct = Construct();
    construct->Commit(c.seconds);
    EXPECT_EQ(construct->GetTargetEnd(), c.end) << c.seconds;
    // A commit can only shorten the preloading: with 2.5 s the end moves from Now + 5000 to Now +
    // 2500, with 1e10 s it stays at Now + 5000.
    camera->Preload(5);
    camera->CommitPrepared(c.seconds);
    EXPECT_EQ(camera->GetPreloadEnd(), std::min(Now + 5000, c.end)) << c.seconds;
  }
}

} // namespace cameratest
