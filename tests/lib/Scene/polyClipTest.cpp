// Polygon clipping against the frustum by outcodes and by planes, the new
// vertices it makes, splitting, the inside tests and distances, terrain
// following, and faces too large for the clip buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <set>
#include <algorithm>
#include <vector>

#include "lib/Landscape/landscape.hpp"
#include "lib/Scene/polyClip.hpp"
#include "lib/Scene/transLight.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Scene/tlFixtures.hpp"

namespace polyClipTest {

using tltest::LevelVertex;
using tltest::MakeTLLevel;

ClipPoly PolyOf(std::initializer_list<int> vertices) {
  ClipPoly poly;
  for (int v : vertices) EXPECT_TRUE(poly.Add(v));
  return poly;
}

std::vector<int> IndicesOf(const ClipPoly &poly) {
  std::vector<int> indices;
  for (int i = 0; i < poly.N(); ++i) indices.push_back(poly.GetVertex(i));
  return indices;
}

class PolyClipTest : public ::testing::Test {
protected:
  // A table of the camera-space positions with their outcodes computed.
  TLVertexTable &Table(const std::vector<Vector3P> &positions, uint32_t clip = TLClip::Outcodes) {
    level = MakeTLLevel(positions, clip);
    table = std::make_unique<TLVertexTable>(scope.camera, nullptr, *level, MIdentity);
    uint32_t andFlags = 0;
    table->DoClipping(scope.camera, 63, andFlags);
    return *table;
  }

  tltest::TLScope scope;
  Ref<Shape> level;
  std::unique_ptr<TLVertexTable> table;
};

// ---- clipping by outcodes -------------------------------------------------------------------------

TEST_F(PolyClipTest, ATriangleInsideComesBackWithItsOutcodesCleared) {
  TLVertexTable &t = Table({Vector3P(0, 0, 2), Vector3P(1, 0, 2), Vector3P(0, 1, 2)});
  // A far outcode left from an earlier pass, with a mask that does not
  // test the far plane, and the level's own bits.
  t.SetClip(0, 0x100 | TLClip::Far);
  ClipPoly poly = PolyOf({0, 1, 2});
  poly.Clip(t, scope.camera, TLClip::Near);
  EXPECT_EQ(IndicesOf(poly), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(t.NVertex(), 3);
  EXPECT_EQ(t.Clip(0), 0x100u);
  poly.Clip(t, scope.camera, 63);
  EXPECT_EQ(IndicesOf(poly), (std::vector<int>{0, 1, 2}));
}

TEST_F(PolyClipTest, ATriangleWhollyRightOfTheFrustumIsEmptied) {
  TLVertexTable &t = Table({Vector3P(3, 0, 2), Vector3P(5, 0, 2), Vector3P(4, 1, 2)});
  ASSERT_EQ(t.Clip(0) & 0x3F, 0x08u);
  ClipPoly poly = PolyOf({0, 1, 2});
  poly.Clip(t, scope.camera, 63);
  EXPECT_EQ(poly.N(), 0);
  EXPECT_EQ(t.NVertex(), 3);
}

TEST_F(PolyClipTest, AQuadCutByTheNearPlaneGainsOneVertexPerCrossingEdge) {
  TLVertexTable &t = Table({Vector3P(-0.2f, -0.2f, 0.5f), Vector3P(0.2f, -0.2f, 0.5f), Vector3P(0.2f, 0.2f, 3),
                            Vector3P(-0.2f, 0.2f, 3)});
  ClipPoly poly = PolyOf({0, 1, 2, 3});
  poly.Clip(t, scope.camera, 63);
  ASSERT_EQ(t.NVertex(), 6);
  EXPECT_EQ(IndicesOf(poly), (std::vector<int>{4, 5, 2, 3}));
  for (int v : {4, 5}) {
    EXPECT_NEAR(t.Pos(v).Z(), 1.0f, 1e-6f);
    EXPECT_EQ(t.Clip(v) & 0x3F, 0u);
  }
}

TEST_F(PolyClipTest, AnEdgeSharedByTwoFacesIsCutAtTheSamePointInEitherOrder) {
  const std::vector<Vector3P> quad = {Vector3P(-0.13f, -0.17f, 0.37f), Vector3P(0.21f, -0.15f, 0.41f),
                                      Vector3P(0.19f, 0.23f, 2.9f), Vector3P(-0.2f, 0.21f, 3.1f)};
  // Faces (0, 1, 2) and (0, 2, 3) share the edge 0-2, walked the other way
  // round by each. The first face cuts it first (its edge 2 -> 0); the
  // second face cuts 3 -> 0 first, then 0 -> 2.
  Vector3P cuts[2];
  for (int order = 0; order < 2; ++order) {
    TLVertexTable &t = Table(quad);
    ClipPoly first = PolyOf({0, 1, 2}), second = PolyOf({0, 2, 3});
    int firstCut, secondCut;
    if (order == 0) {
      first.Clip(t, scope.camera, 63);
      second.Clip(t, scope.camera, 63);
      firstCut = 4, secondCut = 7;
    } else {
      second.Clip(t, scope.camera, 63);
      first.Clip(t, scope.camera, 63);
      firstCut = 6, secondCut = 5;
    }
    ASSERT_EQ(t.NVertex(), 8);
    EXPECT_EQ(t.Pos(firstCut), t.Pos(secondCut)) << order;
    cuts[order] = t.Pos(firstCut);
  }
  EXPECT_EQ(cuts[0], cuts[1]);
}

TEST_F(PolyClipTest, ANewVertexInterpolatesEveryAttribute) {
  TLVertexTable &t = Table({Vector3P(0, 0, 0.5f), Vector3P(5, 0, 2)});
  TLVertex &a = t.SetVertex(0);
  a.u0 = 0, a.v0 = 1, a.u1 = 2, a.v1 = 3;
  a.diffuse = PackedColor(0xFF102030), a.specular = PackedColor(0x80FF0000);
  TLVertex &b = t.SetVertex(1);
  b.u0 = 4, b.v0 = 5, b.u1 = 6, b.v1 = 7;
  b.diffuse = PackedColor(0x00F0E0D0), b.specular = PackedColor(0x80FF0000);
  t.SetClip(0, 0xFF00013F);
  t.SetClip(1, 0x00000F1F);

  const int lerp = t.AddLerpVertex(0, 1, 0.25f);
  const int clip = t.AddClipVertex(0, 1, 0.25f, scope.camera);
  for (int v : {lerp, clip}) {
    EXPECT_EQ(t.Pos(v), t.Pos(0) * 0.25f + t.Pos(1) * 0.75f);
    const TLVertex &n = t.Vertex(v);
    EXPECT_FLOAT_EQ(n.u0, 3);
    EXPECT_FLOAT_EQ(n.v0, 4);
    EXPECT_FLOAT_EQ(n.u1, 5);
    EXPECT_FLOAT_EQ(n.v1, 6);
    // Each channel on its own: 0.25 of a's byte and 0.75 of b's.
    EXPECT_EQ(n.diffuse, PackedColor(0x40B8B0A8));
    EXPECT_EQ(n.specular, PackedColor(0x80FF0000));
  }
  EXPECT_EQ(t.Clip(lerp), 0x100u);
  // (3.75, 0, 1.625) lies right of the frustum.
  EXPECT_EQ(t.Clip(clip), 0x108u);
}

// The frustum plane that made a new camera-space vertex, in the order
// planes are applied (near, far, left, right, bottom, top): of the planes
// the point lies on, the last applied (a vertex made at a corner lies on
// an earlier plane too).
int PlaneOrderOf(const Vector3P &p, float nearDistance, float farDistance) {
  const float distances[] = {std::fabs(p.Z() - nearDistance), std::fabs(farDistance - p.Z()),
                             std::fabs(p.X() + p.Z()), std::fabs(p.Z() - p.X()),
                             std::fabs(p.Y() + p.Z()), std::fabs(p.Z() - p.Y())};
  const float tolerance = 1e-4f * std::max(1.0f, std::fabs(p.Z()));
  int made = -1;
  for (int i = 0; i < 6; ++i)
    if (distances[i] <= tolerance) made = i;
  return made;
}

TEST_F(PolyClipTest, PlanesApplyInTheirFixedOrder) {
  // A large square in the plane z = 50 + 0.2 x, which every plane cuts.
  const std::vector<Vector3P> big = {Vector3P(-300, -300, -10), Vector3P(300, -300, 110), Vector3P(300, 300, 110),
                                     Vector3P(-300, 300, -10)};
  for (int byPlanes = 0; byPlanes < 2; ++byPlanes) {
    TLVertexTable &t = Table(big);
    ClipPoly poly = PolyOf({0, 1, 2, 3});
    if (byPlanes)
      poly.ClipPlanes(t, scope.camera, 63);
    else
      poly.Clip(t, scope.camera, 63);
    ASSERT_GT(t.NVertex(), 4);
    std::vector<int> planes;
    for (int v = 4; v < t.NVertex(); ++v) planes.push_back(PlaneOrderOf(t.Pos(v), 1, 100));
    for (size_t i = 1; i < planes.size(); ++i) EXPECT_LE(planes[i - 1], planes[i]) << byPlanes << " at " << i;
    EXPECT_EQ(planes.front(), 0);
    EXPECT_EQ(std::set<int>(planes.begin(), planes.end()).size(), 6u);
    EXPECT_GE(poly.N(), 3);
    for (int i = 0; i < poly.N(); ++i) EXPECT_EQ(t.Clip(poly.GetVertex(i)) & 0x3F, 0u);
  }
}

// ---- splitting ------------------------------------------------------------------------------------

TEST_F(PolyClipTest, SplitByAPlane) {
  TLVertexTable &t = Table({Vector3P(-1, 0, 2), Vector3P(1, 0, 2), Vector3P(1, 1, 2)});
  ClipPoly poly = PolyOf({0, 1, 2}), front, back;
  poly.Split(t, front, back, Vector3P(0, 0, 1), -1);
  EXPECT_EQ(IndicesOf(front), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(back.N(), 0);
  EXPECT_EQ(t.NVertex(), 3);

  poly.Split(t, front, back, Vector3P(1, 0, 0), 0);
  ASSERT_EQ(t.NVertex(), 5);
  EXPECT_EQ(IndicesOf(front), (std::vector<int>{3, 4, 1, 2}));
  EXPECT_EQ(IndicesOf(back), (std::vector<int>{3, 0, 4}));
  EXPECT_FLOAT_EQ(t.Pos(3).X(), 0);
  EXPECT_FLOAT_EQ(t.Pos(4).X(), 0);
}

TEST_F(PolyClipTest, SplitTransformedReusesALevelVertexUnlessToldNotTo) {
  // A triangle crossing x = 0 and two vertices where its edges cross.
  std::vector<LevelVertex> vertices = {{Vector3P(-1, 0, 0)}, {Vector3P(1, 0, 0)}, {Vector3P(1, 0, 1)},
                                       {Vector3P(0, 0, 0)},  {Vector3P(0, 0, 0.5f)}};
  Ref<Shape> shape = MakeTLLevel(vertices);
  ClipPoly poly = PolyOf({0, 1, 2}), front, back;
  poly.SplitTransformed(MIdentity, *shape, front, back, Vector3P(1, 0, 0), 0, false);
  EXPECT_EQ(shape->NVertex(), 5);
  EXPECT_EQ(IndicesOf(front), (std::vector<int>{4, 3, 1, 2}));
  EXPECT_EQ(IndicesOf(back), (std::vector<int>{4, 0, 3}));
  poly.SplitTransformed(MIdentity, *shape, front, back, Vector3P(1, 0, 0), 0, true);
  EXPECT_EQ(shape->NVertex(), 7);
  EXPECT_EQ(IndicesOf(front), (std::vector<int>{5, 6, 1, 2}));
  // Through a matrix that moves the level 0.5 along x the plane cuts
  // elsewhere.
  Matrix4P moved = MIdentity;
  moved.SetPosition(Vector3P(0.5f, 0, 0));
  poly.SplitTransformed(moved, *shape, front, back, Vector3P(1, 0, 0), 0, true);
  ASSERT_EQ(back.N(), 3);
  EXPECT_NEAR(shape->Pos(back.GetVertex(0)).X(), -0.5f, 1e-6f);
}

// ---- inside tests and distances -------------------------------------------------------------------

TEST(PolyTests, DistanceAlongAndInsideAlong) {
  banktest::FrameLines lines;
  const Vector3P positions[] = {Vector3P(0, 0, 5), Vector3P(0, 1, 5), Vector3P(1, 1, 5), Vector3P(1, 0, 5)};
  const Vector3P along(0, 0, 1);
  const ClipPoly square = PolyOf({0, 1, 2, 3}), reversed = PolyOf({3, 2, 1, 0}), segment = PolyOf({0, 1});

  EXPECT_TRUE(square.InsideAlong(positions, along, Vector3P(0.5f, 0.5f, 2)));
  EXPECT_FALSE(square.InsideAlong(positions, along, Vector3P(3, 0.5f, 2)));
  EXPECT_FALSE(segment.InsideAlong(positions, along, Vector3P(0.5f, 0.5f, 2)));

  Vector3P out(7, 7, 7);
  EXPECT_EQ(segment.DistanceAlong2(positions, along, Vector3P(0.5f, 0.5f, 2), &out), 0);
  EXPECT_EQ(out, Vector3P(7, 7, 7));
  EXPECT_FLOAT_EQ(square.DistanceAlong2(positions, along, Vector3P(0.5f, 0.5f, 2), &out), 9);
  EXPECT_EQ(out, along);
  // Outside: the squared 3D distance to the nearest vertex.
  EXPECT_FLOAT_EQ(square.DistanceAlong2(positions, along, Vector3P(3, 0.5f, 2)), 13.25f);
  EXPECT_TRUE(lines.lines.empty());

  // Wound the other way: reported, and still inside.
  EXPECT_FLOAT_EQ(reversed.DistanceAlong2(positions, along, Vector3P(0.5f, 0.5f, 2)), 9);
  EXPECT_EQ(lines.Count("error: Lib/poly(512) : orIn"), 1);
}

TEST(PolyTests, InsideYZWhenAllEdgesAgree) {
  const Vector3P positions[] = {Vector3P(0, 0, 0), Vector3P(0, 1, 0), Vector3P(0, 1, 1), Vector3P(0, 0, 1)};
  const ClipPoly square = PolyOf({0, 1, 2, 3}), reversed = PolyOf({3, 2, 1, 0});
  EXPECT_TRUE(square.InsideYZ(positions, Vector3P(0, 0.5f, 0.5f)));
  EXPECT_TRUE(reversed.InsideYZ(positions, Vector3P(9, 0.5f, 0.5f)));
  EXPECT_FALSE(square.InsideYZ(positions, Vector3P(0, 3, 0.5f)));
  EXPECT_FALSE(reversed.InsideYZ(positions, Vector3P(0, 0.5f, -2)));
}

// ---- terrain following ----------------------------------------------------------------------------

class PolySurfaceTest : public ::testing::Test {
protected:
  // Terrain rising 0.05 m per metre along x (0.5 per 10 m cell).
  PolySurfaceTest() : land(terrain.Make(1, 8, 10, [](int x, int) { return 0.5f * float(x); })) {
    camera.UpdateFrustum(nullptr);
  }
  terraintest::TerrainLandscapeScope terrain;
  Landscape &land;
  Camera camera;
};

TEST_F(PolySurfaceTest, EachSurfaceModeMovesTheVerticesItsWay) {
  struct Case {
    uint32_t flags;
    float y, expected;
  };
  // Ground at x = 20 is 1; the offset is 0.3.
  const Case cases[] = {
      {0x100, 7, 1.3f}, {0x100, -2, 1.3f}, {0x200, 7, 1}, {0x200, -2, -2},
      {0x400, -2, 1.3f}, {0x400, 7, 7},    {0x000, 7, 7}, {0x300, -2, -2},
  };
  std::vector<LevelVertex> vertices;
  for (const Case &c : cases) vertices.push_back(LevelVertex{Vector3P(20, c.y, 30), 0x3F | c.flags});
  Ref<Shape> level = MakeTLLevel(vertices);
  TLVertexTable table(camera, nullptr, *level, MIdentity);
  ClipPoly poly;
  for (int i = 0; i < int(std::size(cases)); ++i) poly.Add(i);
  ASSERT_NEAR(land.SurfaceY(20, 30), 1, 1e-5f);
  poly.FollowSurface(table, camera, land, 0.3f);
  for (int i = 0; i < int(std::size(cases)); ++i) {
    EXPECT_NEAR(table.Pos(i).Y(), cases[i].expected, 1e-5f) << i;
    EXPECT_NEAR(table.Pos(i).X(), 20, 1e-5f);
    EXPECT_NEAR(table.Pos(i).Z(), 30, 1e-5f);
  }
}

TEST_F(PolySurfaceTest, FollowSurfacePointsReadsALevelsSharedFlags) {
  Ref<Shape> level = MakeTLLevel({Vector3P(1, 5, 1), Vector3P(2, 5, 2), Vector3P(30, -5, 3)});
  level->ClipFlags().SetCondensed(0x100 | 0x3F, 3);
  Matrix4P matrix = MIdentity;
  matrix.SetPosition(Vector3P(10, 0, 10));
  const uint16_t points[] = {2, 0, 2};
  FollowSurfacePoints(FaceView(points), matrix, *level, land, 0.3f);
  // World x 11 has ground 0.55, world x 40 has 2.
  EXPECT_NEAR(level->Pos(0).Y(), 0.85f, 1e-5f);
  EXPECT_EQ(level->Pos(1).Y(), 5);
  EXPECT_NEAR(level->Pos(2).Y(), 2.3f, 1e-5f);
  EXPECT_NEAR(level->Pos(2).X(), 30, 1e-5f);
}

// ---- faces too large for the clip buffers -------------------------------------------------------

TEST(PolyClipLimits, AFaceLargerThanTheBufferGivesAnEmptyPolygon) {
  std::vector<uint16_t> face(201);
  face[0] = 200;
  for (int i = 0; i < 200; ++i) face[size_t(i + 1)] = uint16_t(i);
  ClipPoly poly(FaceView(face.data()));
  EXPECT_EQ(poly.N(), 0);
  face[0] = ClipPoly::MaxVertices;
  poly.Copy(FaceView(face.data()));
  EXPECT_EQ(poly.N(), ClipPoly::MaxVertices);
  EXPECT_FALSE(poly.Add(5));
  EXPECT_EQ(poly.N(), ClipPoly::MaxVertices);
}

TEST_F(PolyClipTest, AClipThatWouldOverflowTheBufferEmptiesThePolygon) {
  // A star of 190 vertices whose every edge crosses the near plane: a
  // non-convex face, as a bad model may hold, cut into 285 vertices.
  std::vector<Vector3P> star;
  for (int i = 0; i < 190; ++i) {
    const float angle = float(i) * 6.2831855f / 190;
    star.push_back(Vector3P(0.1f * std::cos(angle), 0.1f * std::sin(angle), i % 2 ? 2.0f : 0.5f));
  }
  struct Case {
    const char *name;
    int kind;
  };
  for (const Case &c : {Case{"by outcodes", 0}, Case{"by planes", 1}, Case{"split", 2}}) {
    SCOPED_TRACE(c.name);
    TLVertexTable &t = Table(star);
    ClipPoly poly;
    for (int i = 0; i < 190; ++i) poly.Add(i);
    if (c.kind == 0) {
      poly.Clip(t, scope.camera, 63);
      EXPECT_EQ(poly.N(), 0);
    } else if (c.kind == 1) {
      poly.ClipPlanes(t, scope.camera, 63);
      EXPECT_EQ(poly.N(), 0);
    } else {
      ClipPoly front, back;
      poly.Split(t, front, back, Vector3P(0, 0, 1), -1);
      EXPECT_EQ(front.N(), 0);
      EXPECT_EQ(back.N(), 0);
    }
  }
}

} // namespace polyClipTest
