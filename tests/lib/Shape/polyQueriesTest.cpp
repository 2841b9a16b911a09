// Faces seen from above: inside tests with the face's height and slopes,
// and the squared distance that road queries compare.
#include <gtest/gtest.h>

#include "lib/Shape/shape.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

namespace {

// Four corners of a unit square at x, z in [0, 1] with heights y0..y3,
// wound clockwise seen from above (the winding the edge test accepts).
struct SquareFace {
  explicit SquareFace(float y0 = 0, float y1 = 0, float y2 = 0, float y3 = 0) {
    EXPECT_TRUE(table.Resize(5));
    table.SetPos(0) = Vector3P(0, y0, 0);
    table.SetPos(1) = Vector3P(0, y1, 1);
    table.SetPos(2) = Vector3P(1, y2, 1);
    table.SetPos(3) = Vector3P(1, y3, 0);
    table.SetPos(4) = Vector3P(0, 5, 0); // directly above corner 0
  }
  Plane PlaneOf(const Poly &face) const {
    const Vector3P &a = table.Pos(face.GetVertex(0)), &b = table.Pos(face.GetVertex(1)),
                   &c = table.Pos(face.GetVertex(2));
    return Plane((b - a).CrossProduct(c - a).Normalized(), a);
  }
  VertexTable table;
  Poly quad{0, 1, 2, 3};
};

TEST(PolyQueries, InsideXZGivesHeightAndSlopesOfATiltedFace) {
  // The face rises 1 m per metre along x.
  SquareFace square(0, 0, 1, 1);
  const Plane plane = square.PlaneOf(square.quad);
  float y = -1, dX = -1, dZ = -1;
  ASSERT_TRUE(square.quad.InsideXZ(square.table, plane, Vector3P(0.25f, 9, 0.5f), &y, &dX, &dZ));
  EXPECT_NEAR(y, 0.25f, 1e-5f);
  EXPECT_NEAR(dX, 1.0f, 1e-5f);
  EXPECT_NEAR(dZ, 0.0f, 1e-5f);
  EXPECT_FALSE(square.quad.InsideXZ(square.table, plane, Vector3P(1.5f, 0, 0.5f), &y));
  EXPECT_TRUE(square.quad.InsideXZ(square.table, plane, Vector3P(1.0f, 0, 0.5f))) << "a point on an edge is inside";
}

TEST(PolyQueries, VerticalFaceIsInsideOnlyWithoutOutputs) {
  // Three points over one line seen from above: a wall.
  SquareFace square;
  const Poly wall{0, 4, 1};
  const Plane plane(Vector3P(1, 0, 0), Vector3P(0, 0, 0));
  const Vector3P onWall(0, 1, 0.5f);
  EXPECT_TRUE(wall.InsideXZ(square.table, plane, onWall));
  float y = 0;
  EXPECT_FALSE(wall.InsideXZ(square.table, plane, onWall, &y));
}

TEST(PolyQueries, DistanceXZ2) {
  SquareFace square;
  struct Case {
    Vector3P point;
    float expected;
  } cases[] = {
      {Vector3P(0.5f, 3, 0.5f), 0},  // inside, at any height
      {Vector3P(1.0f, 0, 0.5f), 0},  // on an edge
      {Vector3P(3.0f, 0, 1.0f), 4},  // nearest corner (1, 1) is 2 m away
      {Vector3P(-1, 0, -1), 2},      // nearest corner (0, 0)
  };
  for (const Case &c : cases) EXPECT_FLOAT_EQ(square.quad.DistanceXZ2(square.table, c.point), c.expected);
  const Poly segment{0, 1};
  EXPECT_FLOAT_EQ(segment.DistanceXZ2(square.table, Vector3P(0, 0, 0)), 1e10f);
  EXPECT_FALSE(segment.InsideXZ(square.table, Plane(), Vector3P(0, 0, 0)));
}

TEST(PolyQueries, AFaceWoundTheOtherWayCountsAsInsideAndIsReported) {
  SquareFace square;
  const Poly reversed{3, 2, 1, 0};
  banktest::FrameLines lines;
  EXPECT_FLOAT_EQ(reversed.DistanceXZ2(square.table, Vector3P(0.5f, 0, 0.5f)), 0);
  EXPECT_TRUE(lines.Has("orIn"));
  EXPECT_FALSE(reversed.InsideXZ(square.table, Plane(), Vector3P(0.5f, 0, 0.5f)));
}

} // namespace
