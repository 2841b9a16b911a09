// Laying levels on the terrain: cuts along the cells and their diagonals,
// the rectangle of a road segment, vertex merging at the cuts and the
// heights the vertices end at.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lib/Shape/shape.hpp"
#include "lib/Shape/surfaceSplit.hpp"

namespace {

// A sloped terrain on a 10 m grid: y = 0.1 x + 0.2 z (a plane, so every
// triangle of every grid level gives the same height).
class SlopedTerrain : public TerrainSurface {
public:
  float GridStep() const override { return 10; }
  float SurfaceYAtLevel(float x, float z, int) const override { return 0.1f * x + 0.2f * z; }
};

// A level with the given vertices (x, y, z) and faces in one section.
Ref<Shape> SplitLevel(const std::vector<Vector3P> &points, const std::vector<Poly> &faces) {
  Ref<Shape> level = new Shape;
  for (const Vector3P &p : points) {
    VertexData d;
    d.pos = p;
    d.norm = Vector3P(0, 1, 0);
    EXPECT_GE(level->AddVertexAppend(d), 0);
  }
  for (const Poly &f : faces) level->AddFaceOnly(f);
  if (!faces.empty()) level->SetSingleSection(SectionProperties());
  return level;
}

std::vector<int> FaceSizes(const Shape &level) {
  std::vector<int> sizes;
  for (int o = level.Faces().Begin(); o < level.Faces().End(); o = level.Faces().Next(o))
    sizes.push_back(level.Face(o).N());
  return sizes;
}

float MaxUsedX(const Shape &level) {
  float x = -1e30f;
  for (int o = level.Faces().Begin(); o < level.Faces().End(); o = level.Faces().Next(o))
    for (int i = 0; i < level.Face(o).N(); ++i) x = std::max(x, level.Pos(level.Face(o).GetVertex(i)).X());
  return x;
}

const SlopedTerrain Terrain;
} // namespace

TEST(SurfaceSplit, InsideOneCellTheDiagonalDecides) {
  struct Case {
    const char *what;
    std::vector<Vector3P> points;
    std::vector<int> sizes;
  };
  const Case cases[] = {
      {"below the diagonal", {{1, 0, 1}, {1, 0, 3}, {3, 0, 1}}, {3}},
      // x + z = 10 cuts (2, 7)-(7, 7) at (3, 7) and (7, 7)-(7, 2) at (7, 3).
      {"crossing the diagonal", {{2, 0, 2}, {2, 0, 7}, {7, 0, 7}, {7, 0, 2}}, {5, 3}},
      // Cell 0 is cut by its diagonal; in cell 1 the piece lies below x + z = 20.
      {"two cells", {{2, 0, 2}, {2, 0, 4}, {14, 0, 4}, {14, 0, 2}}, {4, 4, 4}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Poly face;
    face.SetN(int(c.points.size()));
    for (int i = 0; i < face.N(); ++i) face.Set(i, i);
    Ref<Shape> level = SplitLevel(c.points, {face});
    level->SurfaceSplit(Terrain, MIdentity, 0, 1, nullptr, false, 0);
    EXPECT_EQ(FaceSizes(*level), c.sizes);
    ASSERT_EQ(level->NSections(), 1);
    EXPECT_EQ(level->GetSection(0).end, level->Faces().End());
  }
}

TEST(SurfaceSplit, ShortFacesGiveNothingAndVerticesStay) {
  Ref<Shape> level = SplitLevel({{1, 5, 1}, {2, 5, 2}}, {Poly{0, 1}});
  NamedSelection sel{RString("gone")};
  level->AddNamedSel(sel);
  level->SurfaceSplit(Terrain, MIdentity, 0, 0, nullptr, false, 0);
  EXPECT_EQ(level->NFaces(), 0);
  EXPECT_EQ(level->NSections(), 0);
  EXPECT_EQ(level->Pos(1), Vector3P(2, 5, 2));
  EXPECT_EQ(level->NNamedSel(), 0);
}

TEST(SurfaceSplit, RectangleDropsFacesBeyondAndCutsCrossingOnes) {
  const int32_t rectangle[4] = {0, 0, 1, 1}; // x and z in -0.1 .. 10.1
  Ref<Shape> beyond = SplitLevel({{10.1f, 0, 1}, {12, 0, 1}, {12, 0, 3}}, {Poly{0, 2, 1}});
  beyond->SurfaceSplit(Terrain, MIdentity, 0, 0, rectangle, true, 0);
  EXPECT_EQ(beyond->NFaces(), 0);
  EXPECT_EQ(beyond->Pos(0), Vector3P(10.1f, 0, 1));

  Ref<Shape> crossing = SplitLevel({{5, 0, 1}, {5, 0, 3}, {15, 0, 3}, {15, 0, 1}}, {Poly{0, 1, 2, 3}});
  crossing->SurfaceSplit(Terrain, MIdentity, 0, 0, rectangle, true, 0);
  ASSERT_GT(crossing->NFaces(), 0);
  EXPECT_NEAR(MaxUsedX(*crossing), 10.1f, 1e-4f);
}

TEST(SurfaceSplit, CutsReuseVerticesUnlessNoMerge) {
  // Two triangles sharing the edge (0, 2) that crosses the cell border x = 10.
  std::vector<Vector3P> points = {{5, 0, 1}, {15, 0, 2}, {15, 0, 1}, {5, 0, 3}};
  int counts[2];
  for (bool noMerge : {false, true}) {
    Ref<Shape> level = SplitLevel(points, {Poly{0, 1, 2}, Poly{0, 3, 1}});
    level->SurfaceSplit(Terrain, MIdentity, 0, 0, nullptr, noMerge, 0);
    counts[noMerge] = level->NVertex();
  }
  EXPECT_LT(counts[0], counts[1]);
}

TEST(SurfaceSplit, HeightsFollowTheTerrainOffsetAndScale) {
  Matrix4P moved = MIdentity;
  moved.SetPosition(Vector3P(20, 0, 0));
  for (float scale : {0.0f, 1.0f}) {
    SCOPED_TRACE(scale);
    std::vector<Vector3P> points = {{1, 3, 1}, {1, -2, 3}, {3, 7, 1}};
    Ref<Shape> level = SplitLevel(points, {Poly{0, 1, 2}});
    level->SurfaceSplit(Terrain, moved, 0.5f, scale, nullptr, false, 0);
    for (int v = 0; v < 3; ++v) {
      float x = points[size_t(v)].X(), z = points[size_t(v)].Z();
      EXPECT_EQ(level->Pos(v).X(), x);
      EXPECT_EQ(level->Pos(v).Z(), z);
      EXPECT_NEAR(level->Pos(v).Y(), 0.1f * (x + 20) + 0.2f * z + 0.5f + scale * points[size_t(v)].Y(), 1e-5f);
    }
  }
}

TEST(SurfaceSplit, ByteChannelCoversAppendedVertices) {
  Ref<Shape> level = SplitLevel({{5, 0, 1}, {15, 0, 1}, {5, 0, 3}}, {Poly{0, 2, 1}});
  level->VertexBytes().Add(0);
  level->VertexBytes().Add(200);
  level->VertexBytes().Add(0);
  level->SurfaceSplit(Terrain, MIdentity, 0, 0, nullptr, true, 0);
  ASSERT_GT(level->NVertex(), 3);
  EXPECT_EQ(level->VertexBytes().Size(), level->NVertex());
  // The cut at x = 10 halfway along the edge from vertex 1 to vertex 0.
  bool found = false;
  for (int v = 3; v < level->NVertex(); ++v)
    if (level->Pos(v).X() == 10 && level->Pos(v).Z() == 1) {
      EXPECT_EQ(level->VertexBytes()[v], 100);
      found = true;
    }
  EXPECT_TRUE(found);
}
