// The land squares the camera sees, row by row from the camera outwards:
// the rows' axis and direction, every square under the view pyramid
// covered, the spans kept within the land and the bounds within the
// camera's reach, and no rows for a camera far off the land.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "lib/Scene/scene.hpp"
#include "tests/lib/Scene/sceneFixtures.hpp"

namespace {

// With 64 squares of 50 units the land runs from 0 to 3200 on both axes, which tells which camera
// positions below lie off it.
constexpr float VisSquare = 50.0f;
constexpr int VisCount = 64;

// Fixture that aims the scene's camera, runs the calculation and compares its result with points
// sampled from the view pyramid. `spans` and `bounds` keep the last result, so the helpers are
// meaningful only after `Calculate`.
class VisibleSquaresTest : public ::testing::Test {
protected:
  VisibleSquaresTest() { scene = std::make_unique<Scene>(); }
  void Look(const Vector3P &position, const Vector3P &direction) {
    Camera &camera = *scene->GetCamera();
    camera.SetPerspective(1, 5000, 1, 0.75f, 100, 500, 300);
    const Vector3P d = direction.Normalized();
    // A nearly vertical view would be almost parallel to `VUp` and leave the sideways axis
    // undefined, so z serves as the up direction there. The threshold works because `d` has unit
    // length.
    camera.SetOrient(d, std::fabs(d.Y()) > 0.99f ? Vector3P(0, 0, 1) : VUp);
    camera.SetPosition(position);
    // The frustum is derived from the orientation and position, so it is updated after both are
    // set.
    camera.UpdateFrustum(GEngine);
  }
  bool Calculate(float distance) { return scene->CalculateVisibleSquares(distance, VisSquare, VisCount, spans, bounds); }
  // Whether square (x, z) is in the spans.
  bool Covered(int x, int z) const {
    // A row is a z index when the rows run along z and an x index otherwise; the column is the
    // other coordinate.
    const int row = spans.rowsAlongZ ? z : x, column = spans.rowsAlongZ ? x : z;
    // Multiplying by the step turns a row into an index for either direction: with first row 56
    // and step -1, row 54 gives (54 - 56) * -1 = 2. A row before the first comes out negative.
    const int i = (row - spans.firstRow) * spans.rowStep;
    if (i < 0 || i >= spans.spans.Size()) return false;
    // Spans are half open: `second` is the first column no longer covered.
    return spans.spans[i].first <= column && column < spans.spans[i].second;
  }
  // `floor` keeps points off the land out of square 0: -20 / 50 = -0.4 gives -1, where a plain
  // cast would give 0.
  int Square(float v) const { return int(std::floor(v / VisSquare)); }
  // Every square of the land under the view pyramid (apex to the far
  // rectangle), within the camera's reach, is covered.
  void ExpectPyramidCovered(float distance, const char *what) {
    const Camera &camera = *scene->GetCamera();
    const Vector3P p = camera.Position();
    // `Left` and `Top` are scaled by the distance to give half the width and height of the far
    // rectangle.
    const Vector3P aside = camera.Orientation().DirectionAside() * (camera.Left() * distance);
    const Vector3P up = camera.Orientation().DirectionUp() * (camera.Top() * distance);
    const Vector3P far = p + camera.Orientation().Direction() * distance;
    // This makes 17 by 17 rays through the far rectangle, each sampled from the apex outwards. The
    // limit of `t` lies slightly above 1 so that rounding in the repeated additions does not lose
    // the far end.
    for (float u = -1; u <= 1; u += 0.125f)
      for (float w = -1; w <= 1; w += 0.125f)
        for (float t = 0; t <= 1.0001f; t += 0.05f) {
          const Vector3P q = p + (far + aside * u + up * w - p) * t;
          const int x = Square(q.X()), z = Square(q.Z());
          if (x < 0 || z < 0 || x >= VisCount || z >= VisCount) continue;
          // The corners of the far rectangle are further away than `distance`, so samples there
          // may lie beyond the bounds and are not required to be covered. The bounds are inclusive
          // at both ends.
          if (x < bounds.x0 || x > bounds.x1 || z < bounds.z0 || z > bounds.z1) continue;
          EXPECT_TRUE(Covered(x, z)) << what << ": square " << x << ", " << z;
        }
  }
  void ExpectSpansInLand(const char *what) const {
    for (const auto &span : spans.spans) {
      EXPECT_GE(span.first, 0) << what;
      EXPECT_LE(span.second, VisCount) << what;
    }
    for (int i = 0; i < spans.spans.Size(); ++i) {
      // The row number is not stored with a span; it follows from the index, so a wrong first row
      // or step shows up here.
      const int row = spans.firstRow + i * spans.rowStep;
      EXPECT_GE(row, 0) << what;
      EXPECT_LT(row, VisCount) << what;
    }
  }

  scenetest::SceneScope scope;
  std::unique_ptr<Scene> scene;
  SquareSpans spans;
  GridRect bounds;
};

TEST_F(VisibleSquaresTest, LookingAlongMinusZWalksRowsOfConstantZDownwardsFromTheCamera) {
  const Vector3P p(1610, 20, 2810);
  Look(p, Vector3P(0.1f, -0.05f, -1));
  ASSERT_TRUE(Calculate(1000));
  EXPECT_TRUE(spans.rowsAlongZ);
  EXPECT_EQ(spans.rowStep, -1);
  // 2810 / 50 = 56.2, so the camera stands in row 56. The walk goes downwards and may begin up to
  // two rows behind the camera.
  const int cameraRow = Square(p.Z());
  EXPECT_GE(spans.firstRow, cameraRow);
  EXPECT_LE(spans.firstRow, cameraRow + 2);
  // `endRow` is one step past the last row and `lowestRow` the last one itself: 40 rows starting
  // at 57 would give 17 and 18.
  EXPECT_EQ(spans.endRow, spans.firstRow - spans.spans.Size());
  EXPECT_EQ(spans.lowestRow, spans.firstRow - spans.spans.Size() + 1);
  EXPECT_TRUE(Covered(Square(p.X()), cameraRow));
  ExpectPyramidCovered(1000, "-z");
  ExpectSpansInLand("-z");
}

TEST_F(VisibleSquaresTest, LookingAlongPlusXWalksRowsAlongX) {
  const Vector3P p(700, 20, 1600);
  Look(p, Vector3P(1, -0.1f, 0.3f));
  ASSERT_TRUE(Calculate(900));
  EXPECT_FALSE(spans.rowsAlongZ);
  EXPECT_EQ(spans.rowStep, 1);
  // When the walk goes upwards the lowest row is the first, and `endRow` lies above the last.
  EXPECT_EQ(spans.lowestRow, spans.firstRow);
  EXPECT_EQ(spans.endRow, spans.firstRow + spans.spans.Size());
  EXPECT_LE(spans.firstRow, Square(p.X()));
  EXPECT_TRUE(Covered(Square(p.X()), Square(p.Z())));
  ExpectPyramidCovered(900, "+x");
  ExpectSpansInLand("+x");
}

TEST_F(VisibleSquaresTest, EveryViewCoversItsPyramidWithinTheLandAndTheReach) {
  // The cases include a steep downward view, a diagonal one, cameras beyond each of several land
  // edges looking in, and one near the edge looking out.
  struct Case {
    Vector3P position, direction;
    float distance;
  } cases[] = {
      {{1600, 20, 1600}, {-1, -0.2f, -0.4f}, 700},   {{1600, 300, 1600}, {0.2f, -1, 0.1f}, 500},
      {{400, 50, 400}, {0.7f, -0.3f, 0.7f}, 1200},   {{-500, 20, 1600}, {1, 0, 0.1f}, 1000},
      {{1600, 20, 3400}, {0, 0, -1}, 1500},          {{100, 20, 100}, {0, 0, -1}, 1000},
      {{3100, 80, 50}, {-0.3f, -0.1f, 1}, 2500},     {{-300, 20, -300}, {1, 0, 1}, 800},
  };
  for (const Case &c : cases) {
    Look(c.position, c.direction);
    const bool any = Calculate(c.distance);
    const Vector3P &p = c.position;
    const float d = c.distance;
    // The bounds never pass the camera's reach (rounded down and up as the
    // landscape rounds: to nearest, ties to even, of x - 0.5 and x + 0.5).
    auto down = [](float v) { return int(std::nearbyint(v / VisSquare - 0.5f)); };
    // Multiples of 50 are ties: 2300 gives 46.5 and rounds to 46, while 950 gives 19.5 and rounds
    // to 20.
    auto up = [](float v) { return int(std::nearbyint(v / VisSquare + 0.5f)); };
    EXPECT_GE(bounds.x0, down(p.X() - d));
    EXPECT_LE(bounds.x1, up(p.X() + d));
    EXPECT_GE(bounds.z0, down(p.Z() - d));
    EXPECT_LE(bounds.z1, up(p.Z() + d));
    // The return value must agree with the spans, so a caller may rely on either to learn that
    // nothing is visible.
    EXPECT_EQ(any, spans.spans.Size() > 0);
    ExpectSpansInLand("view");
    for (const auto &span : spans.spans) {
      const int lo = spans.rowsAlongZ ? bounds.x0 : bounds.z0, hi = spans.rowsAlongZ ? bounds.x1 : bounds.z1;
      EXPECT_GE(span.first, lo);
      // `hi` is the last column inside the bounds while `second` is exclusive, hence the one
      // added.
      EXPECT_LE(span.second, hi + 1);
    }
    ExpectPyramidCovered(c.distance, "view");
  }
}

TEST_F(VisibleSquaresTest, ADistanceBelowOneSquareStillCoversTheCamerasSquareAndItsNeighbours) {
  // The camera's square (2, 2) and the squares beside it.
  for (const Vector3P &direction : {Vector3P(0, 0, -1), Vector3P(1, 0, 0.2f), Vector3P(0.1f, -1, 0)}) {
    Look(Vector3P(100, 20, 100), direction);
    ASSERT_TRUE(Calculate(10));
    // Of the 3 by 3 block, only the centre and the four squares sharing an edge with it are
    // demanded; the diagonal ones may be left out.
    for (int z = 1; z <= 3; ++z)
      for (int x = 1; x <= 3; ++x)
        if (x == 2 || z == 2) {
          EXPECT_TRUE(Covered(x, z)) << x << ", " << z << " looking " << direction.X();
        }
  }
}

TEST_F(VisibleSquaresTest, ACameraFarOffTheLandSeesNoRow) {
  // A leftover span is planted first, so the empty result shows that a failing calculation clears
  // the old spans.
  spans.spans.Add({1, 2});
  Look(Vector3P(-10000, 20, 1600), Vector3P(-1, 0, 0.2f));
  EXPECT_FALSE(Calculate(1000));
  EXPECT_EQ(spans.spans.Size(), 0);
  // This camera looks towards the land, but it is 10000 units past the edge at 3200 and reaches
  // only 1000.
  Look(Vector3P(1600, 20, 13200), Vector3P(0, -0.1f, -1));
  EXPECT_FALSE(Calculate(1000));
  EXPECT_EQ(spans.spans.Size(), 0);
}

} // namespace
