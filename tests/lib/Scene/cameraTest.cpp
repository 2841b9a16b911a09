// The camera: its limits, the frustum it derives for an engine's screen
// and the clipping tests of spheres, boxes, segments, directions and
// margins against its planes.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "lib/Scene/camera.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"

namespace cameratest {
namespace {

using banktest::FrameLines;

// A recording engine of 800 x 600 pixels as the global engine.
class CameraEngineScope {
public:
  // The engine member is built by its own initialiser before this body runs, so it can be sized
  // here. Half of the 800 x 600 screen, 400 and 300, returns in the expected screen values.
  CameraEngineScope() : _previous(GEngine) {
    engine->width = 800;
    engine->height = 600;
    GEngine = engine.get();
  }
  // GEngine is put back before the members are destroyed, so it does not point at a dead engine in
  // between.
  ~CameraEngineScope() { GEngine = _previous; }
  CameraEngineScope(const CameraEngineScope &) = delete;
  CameraEngineScope &operator=(const CameraEngineScope &) = delete;

  std::unique_ptr<enginetest::RecordingEngine> engine = std::make_unique<enginetest::RecordingEngine>();

private:
  Engine *_previous;
};

// A camera at the origin looking along +z: near 1, far 100, second far
// 200, third far 300, left = top = 1.
Camera FrustumCamera(Engine *engine) {
  // With left = top = 1 the side planes stand at 45 degrees: a point is inside them when |x| < z
  // and |y| < z, which lets the cases below be checked by hand. UpdateFrustum must follow
  // SetPerspective, which only stores its values.
  Camera camera;
  camera.SetPerspective(1, 100, 1, 1, 200, 300, 1);
  camera.UpdateFrustum(engine);
  return camera;
}

// These four planes meet in the camera's position, so a point behind the camera on its axis is
// outside all of them at once.
constexpr uint32_t Sides = Camera::ClipLeft | Camera::ClipRight | Camera::ClipTop | Camera::ClipBottom;

TEST(Camera, StartsWithTheNeutralParameters) {
  const Camera camera;
  EXPECT_EQ(camera.Near(), 1);
  EXPECT_EQ(camera.Far(), 100);
  for (float v : {camera.Left(), camera.Top(), camera.SecondFar(), camera.ThirdFar(), camera.AdditionalDistance(),
                  camera.InvLeft(), camera.InvTop(), camera.AreaFactor()})
    EXPECT_EQ(v, 1);
  EXPECT_EQ(camera.ScreenMatrix(), MIdentity);
  EXPECT_EQ(camera.Speed(), VZero);
}

TEST(Camera, PerspectiveLimitsTheHorizontalAngleAndLeavesTheFrustum) {
  struct Case {
    float left, top, storedLeft;
    const char *line;
  };
  // The left value is held between 0.01 and 10, and the logged line shows the limited value, not
  // the one passed in. The third case keeps a left value within the limits and a large top value,
  // and logs nothing.
  const std::vector<Case> cases = {{12, 0.75f, 10, "log: Camera too wide 10.000/0.700"},
                                   {0.005f, 0.001f, 0.01f, "log: Camera too narrow 0.010/0.700"},
                                   {1.5f, 20, 1.5f, nullptr}};
  CameraEngineScope scope;
  for (const Case &c : cases) {
    Camera camera = FrustumCamera(GEngine);
    // These copies come from the frustum computed with left = 1 and far = 100. They are compared
    // after the call to show that new parameters have no effect until the frustum is updated.
    const Plane left = camera.ClipPlane(Camera::PLeft), farPlane = camera.ClipPlane(Camera::PFar);
    const Matrix4P projection = camera.Projection();
    FrameLines frame;
    camera.SetPerspective(0.7f, 200, c.left, c.top, 300, 400, 5);
    EXPECT_FLOAT_EQ(camera.Left(), c.storedLeft);
    EXPECT_EQ(camera.Top(), c.top); // never limited
    EXPECT_FLOAT_EQ(camera.Near(), 0.7f);
    EXPECT_EQ(camera.Far(), 200);
    EXPECT_EQ(camera.SecondFar(), 300);
    EXPECT_EQ(camera.ThirdFar(), 400);
    EXPECT_EQ(camera.AdditionalDistance(), 5);
    if (c.line) {
      EXPECT_EQ(frame.lines, std::vector<std::string>{c.line});
    } else {
      EXPECT_TRUE(frame.lines.empty());
    }
    // Only stored: the planes, the projection and the inverses stay.
    EXPECT_EQ(camera.ClipPlane(Camera::PLeft), left);
    EXPECT_EQ(camera.ClipPlane(Camera::PFar), farPlane);
    EXPECT_EQ(camera.Projection(), projection);
    // The inverse still belongs to the old left value of 1, although Left() already returns the
    // new one.
    EXPECT_EQ(camera.InvLeft(), 1);
  }
}

TEST(Camera, ProjectionFarDependsOnTheEnginesDepthBuffer) {
  struct Case {
    float far;
    bool wBuffer;
    float projectionFar;
  };
  // The projection uses a far distance F of its own, which is larger than the camera's. In these
  // cases it does not go below 500 without a w-buffer or below 100 with one: far 200 gives 500,
  // while far 1000 gives 1010.
  const std::vector<Case> cases = {
      {200, false, 500}, {1000, false, 1010}, {50, true, 100}, {1000, true, 1100},
      // Only both answers together choose the wide form.
      {50, false, 500}};
  CameraEngineScope scope;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.far);
    scope.engine->isWBuffer = scope.engine->canWBuffer = c.wBuffer;
    scope.engine->ClearRecord();
    Camera camera;
    camera.SetPerspective(1, c.far, 1, 0.75f, c.far, c.far, 1);
    camera.UpdateFrustum(scope.engine.get());
    // This is F / (F - near) with near = 1. Together with the offset of -depth it maps z = 1 to 0
    // and z = F to 1 after the division by z: for F = 500, (500 - 1) * (500 / 499) / 500 = 1.
    const float depth = c.projectionFar / (c.projectionFar - 1);
    EXPECT_EQ(camera.Projection().Get(2, 2), depth);
    EXPECT_EQ(camera.Projection().Position(), Vector3P(0, 0, -depth));
    EXPECT_EQ(camera.ProjectionScaleX(), 1);
    EXPECT_EQ(camera.ProjectionScaleY(), 1 / 0.75f);
    // Comparing the whole list also proves that one update calls the hook once, not several times.
    const std::vector<enginetest::RecordingEngine::Call> hook = {{"ProjectionChanged", {-1}}};
    EXPECT_EQ(scope.engine->CallsOf("ProjectionChanged"), hook);
    // The far plane passes through the far distance, not through F.
    EXPECT_EQ(camera.ClipPlane(Camera::PFar).Distance(Vector3P(0, 0, c.far)), 0);
  }
  // Without an engine the hook is not called, and the global engine's
  // screen is used.
  scope.engine->ClearRecord();
  Camera camera;
  camera.UpdateFrustum(nullptr);
  EXPECT_TRUE(scope.engine->CallsOf("ProjectionChanged").empty());
  // Half the global engine's width of 800, with the neutral left value of 1.
  EXPECT_EQ(camera.ScreenMatrix().Get(0, 0), 400);
}

TEST(Camera, ScreenMatrixAndAreaFactorFollowTheScreen) {
  CameraEngineScope scope;
  Camera camera = FrustumCamera(GEngine);
  // The matrix works before the division by z, so the screen centre is added as centre times z: x
  // = 400 * 2 + 400 * 4 = 2400, and y = 300 * 4 - 300 * 1 = 900. The minus sign turns y over,
  // since screen rows count downwards.
  const Vector3P scaled = camera.ScreenMatrix().Orientation() * Vector3P(2, 1, 4);
  EXPECT_EQ(scaled.X(), 2400);
  EXPECT_EQ(scaled.Y(), 900);
  // Dividing by z = 4 gives the pixel: 400 + 400 * 2 / 4 = 600 and 300 - 300 * 1 / 4 = 225.
  EXPECT_EQ(scaled.X() / 4, 600);
  EXPECT_EQ(scaled.Y() / 4, 225);
  EXPECT_EQ(camera.ScreenMatrix().Position(), Vector3P(0, 0, -camera.Projection().Get(2, 2)));

  struct Case {
    float left, top, area;
  };
  // The factor is a quarter of the screen's pixels divided by left * top: 800 * 600 / 4 = 120000,
  // and 120000 / (2 * 1.5) = 40000.
  for (const Case &c : std::vector<Case>{{1, 1, 120000}, {2, 1.5f, 40000}}) {
    camera.SetPerspective(1, 100, c.left, c.top, 100, 100, 1);
    camera.UpdateFrustum(GEngine);
    EXPECT_EQ(camera.AreaFactor(), c.area) << c.left;
    EXPECT_EQ(camera.InvAreaFactor(), 1 / c.area) << c.left;
  }
}

TEST(Camera, PlanesFaceIntoTheFrustum) {
  CameraEngineScope scope;
  const Camera camera = FrustumCamera(GEngine);
  // One over the square root of 2, the components of a unit normal at 45 degrees.
  const float s = 0.70710677f;
  struct Case {
    int plane;
    Vector3P normal;
    float d;
  };
  // The distance of a point is normal * point + d and is positive inside. For the near plane that
  // is z - 1, for the far plane 100 - z. The side planes have d = 0 because they pass through the
  // camera at the origin.
  const std::vector<Case> cases = {
      {Camera::PNear, Vector3P(0, 0, 1), -1},        {Camera::PFar, Vector3P(0, 0, -1), 100},
      {Camera::PLeft, Vector3P(s, 0, s), 0},         {Camera::PRight, Vector3P(-s, 0, s), 0},
      {Camera::PTop, Vector3P(0, -s, s), 0},         {Camera::PBottom, Vector3P(0, s, s), 0},
      {Camera::PSecondFar, Vector3P(0, 0, -1), 200}, {Camera::PThirdFar, Vector3P(0, 0, -1), 300}};
  for (const Case &c : cases) {
    const Plane &p = camera.ClipPlane(c.plane);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.Normal()[i], c.normal[i], 1e-6f) << c.plane;
    EXPECT_FLOAT_EQ(p.D(), c.d) << c.plane;
  }
  // A turned and moved camera carries its planes along.
  Camera turned;
  turned.SetPerspective(1, 100, 1, 1, 100, 100, 1);
  Matrix4P frame = MIdentity;
  frame.SetRotationY(1.5707964f);
  frame.SetPosition(Vector3P(10, 0, 0));
  // The transform has to be set before UpdateFrustum, which computes the planes in world space.
  turned.SetTransform(frame);
  turned.UpdateFrustum(GEngine);
  const Vector3P ahead = Vector3P(10, 0, 0) + frame.Direction() * 50;
  EXPECT_EQ(turned.IsClipped(ahead, 1), 0u);
  // This point is straight ahead in the world but at a right angle to the turned view, so it lies
  // outside the 45 degree sides.
  EXPECT_NE(turned.IsClipped(Vector3P(10, 0, 50), 1), 0u);
  EXPECT_NEAR(turned.ClipPlane(Camera::PFar).Distance(Vector3P(10, 0, 0) + frame.Direction() * 100), 0, 1e-4f);
}

// The return value names planes with the whole sphere outside, at a distance of at most -radius.
// The second mask names planes at a distance of at most +radius, so it includes those of the
// first. At (0, 0, 1.5) with radius 1 the near plane is 0.5 away and is crossed, while the sides
// are 1.06 away and are not.
TEST(Camera, SpheresAreClippedByThePlanesTheyLieOutside) {
  CameraEngineScope scope;
  const Camera camera = FrustumCamera(GEngine);
  struct Case {
    Vector3P centre;
    float radius;
    Camera::FarPlane far;
    uint32_t outside, crossed;
  };
  const std::vector<Case> cases = {
      // 0.5 behind the near plane: not outside it, and near the apex, so
      // not inside any side either.
      {Vector3P(0, 0, 0.5f), 1, Camera::UseFar, 0, Camera::ClipNear | Sides},
      {Vector3P(0, 0, 1.5f), 1, Camera::UseFar, 0, Camera::ClipNear}, // crosses only the near plane
      {Vector3P(0, 0, 50), 1, Camera::UseFar, 0, 0},                   // inside
      // Behind the camera: outside the near plane and every side.
      {Vector3P(0, 0, -5), 1, Camera::UseFar, Camera::ClipNear | Sides, Camera::ClipNear | Sides},
      {Vector3P(-60, 0, 50), 1, Camera::UseFar, Camera::ClipLeft, Camera::ClipLeft},
      {Vector3P(0, 60, 50), 1, Camera::UseFar, Camera::ClipTop, Camera::ClipTop},
      // The far bit stands for the plane chosen in place of the far plane.
      {Vector3P(0, 0, 150), 1, Camera::UseFar, Camera::ClipFar, Camera::ClipFar},
      {Vector3P(0, 0, 150), 1, Camera::UseSecondFar, 0, 0},
      {Vector3P(0, 0, 250), 1, Camera::UseSecondFar, Camera::ClipFar, Camera::ClipFar},
      {Vector3P(0, 0, 250), 1, Camera::UseThirdFar, 0, 0},
      {Vector3P(0, 0, 299.5f), 1, Camera::UseThirdFar, 0, Camera::ClipFar},
      {Vector3P(0, 0, 60), 1, Camera::UseFarAt(50), Camera::ClipFar, Camera::ClipFar},
      {Vector3P(0, 0, 40), 1, Camera::UseFarAt(50), 0, 0},
      // Touching a plane from outside counts as outside.
      {Vector3P(0, 0, 101), 1, Camera::UseFar, Camera::ClipFar, Camera::ClipFar},
  };
  for (const Case &c : cases) {
    // The start value is none of the expected masks, so a call that failed to write the result
    // would show.
    uint32_t crossed = 0xFFFF;
    EXPECT_EQ(camera.IsClipped(c.centre, c.radius, c.far, &crossed), c.outside) << c.centre.X() << " " << c.centre.Z();
    EXPECT_EQ(crossed, c.crossed) << c.centre.X() << " " << c.centre.Z();
    // The overload without a far plane must give the same answer as the main far plane chosen
    // explicitly.
    if (c.far.kind == Camera::FarPlane::Main) {
      EXPECT_EQ(camera.IsClipped(c.centre, c.radius, &crossed), c.outside);
      EXPECT_EQ(crossed, c.crossed);
    }
  }
}

// For each plane only the corner furthest along its normal matters: if that one is not inside, no
// corner is. A distance of exactly 0 counts as outside.
TEST(Camera, BoxesAreOutsideWhenTheirFurthestCornerIs) {
  CameraEngineScope scope;
  const Camera camera = FrustumCamera(GEngine);
  // The cube around the camera reaches the near plane with its furthest
  // corner exactly: outside.
  EXPECT_EQ(camera.IsBoxClipped(Vector3P(-1, -1, -1), Vector3P(1, 1, 1), Camera::ClipAll), Camera::ClipNear);
  // The near face of the box lies on the far plane at z = 100, so its best corner has distance 0
  // and the box is outside.
  EXPECT_EQ(camera.IsBoxClipped(Vector3P(-1, -1, 100), Vector3P(1, 1, 120), Camera::ClipAll), Camera::ClipFar);
  EXPECT_EQ(camera.IsBoxClipped(Vector3P(-1, -1, 50), Vector3P(1, 1, 60), Camera::ClipAll), 0u);
  // Only the planes of the mask are tested.
  EXPECT_EQ(camera.IsBoxClipped(Vector3P(-1, -1, 100), Vector3P(1, 1, 120), Camera::ClipNear), 0u);
  // The same cube moved 10 m ahead is inside every plane.
  Matrix4P ahead = MIdentity;
  ahead.SetPosition(Vector3P(0, 0, 10));
  EXPECT_EQ(camera.IsBoxClipped(ahead, Vector3P(-1, -1, -1), Vector3P(1, 1, 1), Camera::ClipAll), 0u);
  // A local box moved 200 m ahead lies beyond the far plane.
  Matrix4P moved = MIdentity;
  moved.SetPosition(Vector3P(0, 0, 200));
  EXPECT_EQ(camera.IsBoxClipped(moved, Vector3P(-1, -1, -1), Vector3P(1, 1, 1), Camera::ClipAll), Camera::ClipFar);
  // Turned by 90 degrees the local x range becomes the world z range.
  Matrix4P turned(Matrix3P(Vector3P(0, 0, 1), VUp, Vector3P(-1, 0, 0)), Vector3P(0, 0, 50));
  // Local x from 60 to 70 becomes world z from 110 to 120, all beyond the far plane at 100.
  EXPECT_EQ(camera.IsBoxClipped(turned, Vector3P(60, -1, -1), Vector3P(70, 1, 1), Camera::ClipAll), Camera::ClipFar);
  // A mirrored axis swaps which local corner is furthest.
  Matrix4P mirrored(Matrix3P(Vector3P(-1, 0, 0), VUp, VForward), Vector3P(0, 0, 50));
  // World x runs from -70 to -60, so the corner nearest the view comes from the local minimum of
  // 60. Even at z = 51 it is outside the left plane, since -60 + 51 is negative.
  EXPECT_EQ(camera.IsBoxClipped(mirrored, Vector3P(60, -1, -1), Vector3P(70, 1, 1), Camera::ClipAll), Camera::ClipLeft);
}

// The sphere and box tests plane by plane, as plain loops over the
// camera's planes.
uint32_t ReferenceSphereMask(const Camera &camera, const Vector3P &centre, float radius, float limit) {
  uint32_t mask = 0;
  for (int i = Camera::PNear; i <= Camera::PBottom; ++i)
    if (camera.ClipPlane(i).Distance(centre) <= limit * radius) mask |= 1u << i;
  return mask;
}
uint32_t ReferenceBoxMask(const Camera &camera, const Vector3P &lo, const Vector3P &hi) {
  uint32_t mask = 0;
  for (int i = Camera::PNear; i <= Camera::PBottom; ++i) {
    const Vector3P &n = camera.ClipPlane(i).Normal();
    // On each axis the upper bound is taken where the normal points up the axis and the lower one
    // where it points down. No other corner has a greater distance from the plane.
    const Vector3P corner(n.X() >= 0 ? hi.X() : lo.X(), n.Y() >= 0 ? hi.Y() : lo.Y(), n.Z() >= 0 ? hi.Z() : lo.Z());
    if (camera.ClipPlane(i).Distance(corner) <= 0) mask |= 1u << i;
  }
  return mask;
}

// Random spheres and boxes around a turned and moved camera must give exactly the masks of the two
// plain loops above. This covers positions and combinations of planes that the hand-made cases
// leave out.
TEST(Camera, SphereAndBoxTestsAgreeWithThePlaneByPlaneTests) {
  CameraEngineScope scope;
  Camera camera;
  camera.SetPerspective(0.5f, 400, 1.3f, 0.8f, 200, 100, 1);
  Matrix4P frame = MIdentity;
  frame.SetRotationY(0.6f);
  frame.SetPosition(Vector3P(120, 35, 80));
  camera.SetTransform(frame);
  camera.UpdateFrustum(GEngine);
  // The seed is fixed, so a failing k comes back when the same build runs again.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> offset(-500, 500), size(0, 30), angle(0, 6.2831855f);
  for (int k = 0; k < 20000; ++k) {
    const Vector3P centre = frame.Position() + Vector3P(offset(random), offset(random) * 0.2f, offset(random));
    const float radius = size(random);
    uint32_t crossed = 0;
    ASSERT_EQ(camera.IsClipped(centre, radius, &crossed), ReferenceSphereMask(camera, centre, radius, -1)) << k;
    ASSERT_EQ(crossed, ReferenceSphereMask(camera, centre, radius, 1)) << k;

    Matrix4P transform = MIdentity;
    transform.SetRotationY(angle(random));
    transform.SetPosition(centre);
    // Minima are not above 0 and maxima not below it, so each box is well formed and contains its
    // own origin.
    const Vector3P localMin(-size(random), -size(random), -size(random)), localMax(size(random), size(random), 1);
    Vector3P lo, hi;
    // This builds the upright world box around the turned local box. Each axis starts at the
    // translation and adds the smaller product to lo and the larger to hi. With a factor of -0.5
    // and a local range of -10 to 1 the products are 5 and -0.5, so the local maximum supplies the
    // lower bound.
    for (int r = 0; r < 3; ++r) {
      lo[r] = hi[r] = transform.Get(r, 3);
      for (int c = 0; c < 3; ++c) {
        const float a = transform.Get(r, c) * localMin[c], b = transform.Get(r, c) * localMax[c];
        lo[r] += a < b ? a : b;
        hi[r] += a < b ? b : a;
      }
    }
    // The low bits of k change with each pass, so the mask goes through different sets of planes.
    const uint32_t mask = uint32_t(k) & Camera::ClipAll;
    // The overload with a transform is held to the mask of the upright world box, not of the
    // turned box itself. A turned box just outside a plane may therefore still count as inside.
    ASSERT_EQ(camera.IsBoxClipped(transform, localMin, localMax, mask), ReferenceBoxMask(camera, lo, hi) & mask) << k;
    ASSERT_EQ(camera.IsBoxClipped(lo, hi, Camera::ClipAll), ReferenceBoxMask(camera, lo, hi)) << k;
  }
}

// A segment is clipped when no part of it remains inside, which is not the same as both ends being
// outside. From (-100, 0, 50) to (100, 0, 50) both ends are out, yet the middle is in view.
TEST(Camera, SegmentsAreClippedWhenNothingOfThemIsLeft) {
  CameraEngineScope scope;
  const Camera camera = FrustumCamera(GEngine);
  struct Case {
    const char *what;
    Vector3P start, end;
    float radius;
    Camera::FarPlane far;
    bool clipped;
  };
  // The first case keeps the same z throughout, so it has no crossing point with the near plane,
  // and its position alone must decide. In the widened case the start is 10 * 0.7071 = 7.07
  // outside the left plane, which a radius of 8 reaches.
  const std::vector<Case> cases = {
      {"parallel to the near plane and behind it", Vector3P(-0.1f, 0, 0.5f), Vector3P(0.1f, 0, 0.5f), 0,
       Camera::UseFar, true},
      {"through the camera and on ahead", Vector3P(0, 0, -5), Vector3P(0, 0, 50), 0, Camera::UseFar, false},
      {"from outside left to outside right across the view", Vector3P(-100, 0, 50), Vector3P(100, 0, 50), 0,
       Camera::UseFar, false},
      {"both ends outside the left plane", Vector3P(-100, 0, 50), Vector3P(10, 0, -20), 0, Camera::UseFar, true},
      {"beside the left plane", Vector3P(-60, 0, 50), Vector3P(-60, 0, 60), 0, Camera::UseFar, true},
      {"beside the left plane, widened to reach it", Vector3P(-60, 0, 50), Vector3P(-60, 0, 60), 8, Camera::UseFar,
       false},
      {"beyond the far plane", Vector3P(0, 0, 150), Vector3P(0, 0, 160), 0, Camera::UseFar, true},
      {"before the second far plane", Vector3P(0, 0, 150), Vector3P(0, 0, 160), 0, Camera::UseSecondFar, false},
      {"beyond a far plane at 20 m", Vector3P(0, 0, 30), Vector3P(0, 0, 40), 0, Camera::UseFarAt(20), true},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(camera.IsSegmentClipped(c.start, c.end, c.radius, c.far), c.clipped) << c.what;
    // Swapping the ends must not change the answer, whichever end is outside.
    EXPECT_EQ(camera.IsSegmentClipped(c.end, c.start, c.radius, c.far), c.clipped) << c.what << ", reversed";
  }
}

// A direction has no position, so only the sign of normal * direction counts: below 0 the plane is
// named. For (1, 0, 0) the near and far planes give exactly 0 and are not named, while the right
// plane gives -0.707.
TEST(Camera, DirectionsAreClippedByPlanesFacingAway) {
  CameraEngineScope scope;
  const Camera camera = FrustumCamera(GEngine);
  struct Case {
    Vector3P direction;
    uint32_t mask;
  };
  const std::vector<Case> cases = {{Vector3P(0, 0, -1), Camera::ClipNear | Sides},
                                   {Vector3P(0, 0, 1), Camera::ClipFar},
                                   {Vector3P(1, 0, 0), Camera::ClipRight},
                                   {Vector3P(0, 1, 0), Camera::ClipTop}};
  for (const Case &c : cases) {
    EXPECT_EQ(camera.IsDirectionClipped(c.direction), c.mask) << c.direction.X() << c.direction.Y();
    // A far plane at 10 m has the same normal as the main one, so its distance makes no difference
    // here.
    EXPECT_EQ(camera.IsDirectionClipped(c.direction, Camera::UseFarAt(10)), c.mask);
  }
}

// The sphere is tested first, and the box only against planes the sphere crosses. The answer fits
// the box only if the sphere encloses it; the first case breaks that on purpose, and a box far
// outside gives 0.
TEST(Camera, SphereBoxTestsTheBoxOnlyWhereTheSphereCrosses) {
  CameraEngineScope scope;
  const Camera camera = FrustumCamera(GEngine);
  struct Case {
    const char *what;
    Vector3P centre;
    float radius;
    Vector3P at, min, max;
    uint32_t mask;
  };
  // In the second case the radius of 40 exceeds the 35.4 to the side planes but not the 49 to near
  // or 50 to far. The box is therefore tested against the sides, and its best corner gives -90 +
  // 51, which is outside left.
  const std::vector<Case> cases = {
      {"sphere inside: the box far left is not tested", Vector3P(0, 0, 50), 1, Vector3P(0, 0, 50),
       Vector3P(-100, -1, -1), Vector3P(-90, 1, 1), 0},
      {"sphere across the sides: the same box is outside left", Vector3P(0, 0, 50), 40, Vector3P(0, 0, 50),
       Vector3P(-100, -1, -1), Vector3P(-90, 1, 1), Camera::ClipLeft},
      {"sphere across near, box behind it", Vector3P(0, 0, 1.5f), 1, Vector3P(0, 0, 0.5f),
       Vector3P(-0.3f, -0.3f, -0.3f), Vector3P(0.3f, 0.3f, 0.3f), Camera::ClipNear},
      {"sphere across near, box reaching in", Vector3P(0, 0, 1.5f), 1, Vector3P(0, 0, 1.5f),
       Vector3P(-0.3f, -0.3f, -0.3f), Vector3P(0.3f, 0.3f, 0.3f), 0},
      {"sphere behind the camera", Vector3P(0, 0, -5), 1, Vector3P(0, 0, -5), Vector3P(-1, -1, -1),
       Vector3P(1, 1, 1), Camera::ClipNear | Sides},
  };
  for (const Case &c : cases) {
    Matrix4P transform = MIdentity;
    transform.SetPosition(c.at);
    EXPECT_EQ(camera.IsClippedSphereBox(c.centre, c.radius, transform, c.min, c.max), c.mask) << c.what;
    EXPECT_EQ(camera.IsClippedSphereBoxAny(c.centre, c.radius, transform, c.min, c.max), c.mask != 0) << c.what;
  }
}

// The comparison is strict, unlike the one for spheres, where touching counts. At (0, 0, 2) the
// near plane is exactly 1 away, and a margin of 1 does not name it.
TEST(Camera, MarginMaskNamesThePlanesNearerThanTheMargin) {
  CameraEngineScope scope;
  const Camera camera = FrustumCamera(GEngine);
  struct Case {
    Vector3P point;
    float margin;
    uint32_t mask;
  };
  const std::vector<Case> cases = {{Vector3P(0, 0, 1.5f), 1, Camera::ClipNear},
                                   {Vector3P(0, 0, 99.5f), 1, Camera::ClipFar},
                                   {Vector3P(0, 0, 50), 0, 0},
                                   // Exactly at the margin is not below it.
                                   {Vector3P(0, 0, 2), 1, 0},
                                   {Vector3P(0, 0, -5), 0, Camera::ClipNear | Sides}};
  for (const Case &c : cases) EXPECT_EQ(camera.MarginMask(c.point, c.margin), c.mask) << c.point.Z();
}

TEST(Camera, ClipRangeMovesTheFarPlanesAndRecomputes) {
  CameraEngineScope scope;
  Camera camera = FrustumCamera(GEngine);
  EXPECT_EQ(camera.IsClipped(Vector3P(0, 0, 150), 1), Camera::ClipFar);
  // FrustumCamera has already caused one call of the hook; clearing the record leaves only the
  // call made by SetClipRange.
  scope.engine->ClearRecord();
  // The order is near, far, second far, third far and additional distance. Unlike SetPerspective
  // this call recomputes at once, so the planes can be tested without UpdateFrustum.
  camera.SetClipRange(2, 300, 120, 200, 7);
  EXPECT_EQ(scope.engine->CallsOf("ProjectionChanged").size(), 1u);
  EXPECT_EQ(camera.IsClipped(Vector3P(0, 0, 150), 1), 0u);
  // The near plane moved from 1 to 2, so the sphere is 0.5 behind it, more than its radius of 0.1.
  EXPECT_EQ(camera.IsClipped(Vector3P(0, 0, 1.5f), 0.1f), Camera::ClipNear);
  EXPECT_FLOAT_EQ(camera.ClipPlane(Camera::PSecondFar).Distance(Vector3P(0, 0, 100)), 20);
  EXPECT_FLOAT_EQ(camera.ClipPlane(Camera::PThirdFar).Distance(Vector3P(0, 0, 100)), 100);
  EXPECT_FLOAT_EQ(camera.AdditionalDistance(), 7);
}

TEST(Camera, AssignmentCopiesEveryParameter) {
  CameraEngineScope scope;
  Camera a;
  a.SetPerspective(2, 300, 1.2f, 0.9f, 150, 250, 3);
  a.SetPosition(Vector3P(1, 2, 3));
  a.UpdateFrustum(GEngine);
  Camera b;
  // Construction and assignment are kept apart so that the assignment operator runs and not the
  // copy constructor. The derived planes and matrices must come along too, because b is not
  // updated afterwards.
  b = a;
  EXPECT_EQ(b.Position(), a.Position());
  EXPECT_EQ(b.Far(), 300);
  EXPECT_EQ(b.ThirdFar(), 250);
  EXPECT_EQ(b.ClipPlane(Camera::PFar), a.ClipPlane(Camera::PFar));
  EXPECT_EQ(b.Projection(), a.Projection());
  EXPECT_EQ(b.InvScaledTransform(), a.InvScaledTransform());
}

} // namespace
} // namespace cameratest
