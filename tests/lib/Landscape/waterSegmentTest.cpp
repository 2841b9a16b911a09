/*
 * Builds small landscapes whose terrain heights come from a formula, has them generate water, and
 * compares the result with values worked out by hand. The first group covers the flat water mesh
 * kept per level in the land cache: its density, layout, section and buffer calls. The second
 * covers water segments, which carry terrain heights and texture coordinates for a rectangle of
 * squares. The segment size and scene complexity must be set before a generate call, since that
 * call reads them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "lib/Landscape/landCache.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/waterSegment.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Landscape/segmentFixtures.hpp"

namespace watersegmenttest {

class WaterMeshTest : public ::testing::Test {
protected:
  // The height x + 100 z differs for each terrain cell of this grid, so a sample taken from the
  // wrong cell shows in its value.
  void SetUp() override { world.Make(16, 16, 50, [](int x, int z) { return float(x + 100 * z); }); }
  Landscape &land() { return world.land(); }
  Shape &Mesh(int lod) { return *world.cache().FindWaterMesh(lod); }
  // Quads per side of the mesh of a level.
  int QuadsPerSide(int lod) { return int(std::lround(std::sqrt(double(Mesh(lod).NVertex())))) - 1; }

  segmenttest::SegmentWorld world;
};

TEST_F(WaterMeshTest, DensityFollowsTheSceneComplexityAndTheSegmentSize) {
  struct Case {
    float complexity;
    int waterSize, lod, quads;
  };
  // 300000: Q 15000, S 2, b 8. 100000: Q 10000 (clamped), b = round(6.25) = 6;
  // with size 4 (S 4) b stays 6, a multiple of 8 / 4 = 2: N = 24.
  // 250880: Q 12544, b = 7 rounded down to 6 with size 4.
  // 4000000: Q 200000 (never above 300000): b = round(27.95) clamped to 16.
  const Case cases[] = {
      {300000, 8, 0, 64}, {300000, 8, 1, 32}, {300000, 4, 0, 32}, {300000, 8, 3, 8},
      {100000, 8, 0, 48}, {100000, 4, 0, 24}, {250880, 4, 0, 24}, {4000000, 8, 0, 128},
  };
  // The side has size * b / 2^lod quads: size 8 with b 8 gives 64 at level 0 and 8 at level 3.
  // Releasing the meshes first makes each case build from nothing instead of meeting the mesh of
  // the case before.
  for (const Case &c : cases) {
    world.scene.complexity = c.complexity;
    LandCacheTestAccess::SetWaterSegmentSize(world.cache(), c.waterSize);
    world.cache().ReleaseWaterMeshes();
    land().GenerateWaterMesh(c.lod);
    EXPECT_EQ(QuadsPerSide(c.lod), c.quads) << c.complexity << " size " << c.waterSize << " lod " << c.lod;
  }
}

TEST_F(WaterMeshTest, WithoutASceneTheDefaultComplexityIsUsed) {
  GScene = nullptr;
  LandCacheTestAccess::SetWaterSegmentSize(world.cache(), 8);
  land().GenerateWaterMesh(0);
  // 64 is also what a complexity of 300000 gives with size 8 in the table above.
  EXPECT_EQ(QuadsPerSide(0), 64);
}

TEST_F(WaterMeshTest, VerticesFacesAndTheSection) {
  Ref<TexMaterial> sea(new TexMaterial());
  sea->SetCustomColor(Color(0.5f, 0.6f, 0.7f, 0.8f));
  LandscapeTestAccess::SetSeaMaterial(land(), sea);
  segmenttest::SegmentTexture *texture = world.Texture("sea");
  LandscapeTestAccess::SetSeaTexture(land(), texture);
  LandCacheTestAccess::SetWaterSegmentSize(world.cache(), 4);
  // Q 15000, S 4: b = round(7.65) = 8, N 16 at level 1.
  land().GenerateWaterMesh(1);
  Shape &mesh = Mesh(1);
  const int n = 16;
  const float h = 0.25f; // 2 / 8 squares
  ASSERT_EQ(mesh.NVertex(), (n + 1) * (n + 1));
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      const int v = i * (n + 1) + j;
      // The mesh is centred on its origin and its border is pushed out by 0.01, so j = 0 lies at
      // -8 * 50 * 0.25 - 0.01 = -100.01. Two such meshes set 200 apart overlap slightly.
      float x = float(j - n / 2) * 50 * h, z = float(i - n / 2) * 50 * h;
      x += j == 0 ? -0.01f : j == n ? 0.01f : 0;
      z += i == 0 ? -0.01f : i == n ? 0.01f : 0;
      ASSERT_FLOAT_EQ(mesh.Pos(v).X(), x) << i << "," << j;
      ASSERT_EQ(mesh.Pos(v).Y(), 0.0f);
      ASSERT_FLOAT_EQ(mesh.Pos(v).Z(), z) << i << "," << j;
      ASSERT_NEAR(mesh.U(v), float(j) * h, 1e-4f); // stored packed over the range 0 .. N h
      ASSERT_NEAR(mesh.V(v), float(i) * h, 1e-4f);
    }
  }
  // Two triangles per quad whose shared diagonal alternates like a
  // checkerboard.
  ASSERT_EQ(mesh.NFaces(), 2 * n * n);
  // Faces lie one after another in a byte stream, so each one is found by adding the size of the
  // face before it.
  int offset = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const FaceView a = mesh.Face(offset);
      offset += a.ByteSize();
      const FaceView b = mesh.Face(offset);
      offset += b.ByteSize();
      ASSERT_EQ(a.N(), 3);
      std::set<int> shared;
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l)
          if (a.GetVertex(k) == b.GetVertex(l)) shared.insert(a.GetVertex(k));
      // With n = 16, quad (0,0) must share vertices 0 and 18 and quad (0,1) vertices 2 and 18, so
      // neighbouring diagonals meet in a vertex.
      const int v00 = i * (n + 1) + j;
      const std::set<int> diagonal = (i + j) % 2 == 0 ? std::set<int>{v00, v00 + n + 2}
                                                      : std::set<int>{v00 + 1, v00 + n + 1};
      ASSERT_EQ(shared, diagonal) << i << "," << j;
    }
  }
  ASSERT_EQ(mesh.NSections(), 1);
  const ShapeSection &section = mesh.GetSection(0);
  EXPECT_EQ(section.GetTexture(), texture);
  EXPECT_EQ(section.GetMaterial(), sea.GetRef());
  EXPECT_EQ(section.Special(), 0x9100u);
  EXPECT_EQ(section.GetAreaOTex(0), -1000.0f);
  EXPECT_EQ(section.GetAreaOTex(1), 2500.0f);
  EXPECT_EQ(section.beg, 0);
  EXPECT_EQ(section.end, mesh.Faces().Size());
  // The sea material's colour loses red, green and blue; its first three
  // stages take filter mode 2.
  const Color custom = sea->GetCustomColor();
  EXPECT_EQ(custom.r, 0.0f);
  EXPECT_EQ(custom.g, 0.0f);
  EXPECT_EQ(custom.b, 0.0f);
  EXPECT_EQ(custom.a, 0.8f);
  for (int stage = 0; stage < 3; ++stage) EXPECT_EQ(sea->GetStage(stage)._filter, 2) << stage;
  const auto created = world.engine().CallsOf("CreateVertexBuffer");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].args[0], 4.0);
}

TEST_F(WaterMeshTest, ARebuildOfTheSameSizeOnlyRefreshesTheBuffer) {
  land().GenerateWaterMesh(0);
  ASSERT_NE(Mesh(0).GetVertexBuffer(), nullptr);
  const int faces = Mesh(0).NFaces();
  // Forgetting the calls of the first build leaves just those of the second, which must be a
  // single buffer update.
  world.engine().calls.clear();
  land().GenerateWaterMesh(0);
  ASSERT_EQ(world.engine().calls.size(), 1u);
  EXPECT_EQ(world.engine().calls[0].name, "UpdateVertexBuffer");
  EXPECT_EQ(Mesh(0).NFaces(), faces);
  // A new density rebuilds.
  world.scene.complexity = 1000000;
  // Q is now 50000, so b = round(13.98) = 14 before it is fitted to the segment size.
  world.engine().calls.clear();
  land().GenerateWaterMesh(0);
  EXPECT_EQ(world.engine().CallsOf("UpdateVertexBuffer").size(), 0u);
  EXPECT_EQ(world.engine().CallsOf("CreateVertexBuffer").size(), 1u);
}

// ---- water segments ----

TEST(WaterSegment, HeightsAreStoredTerrainHeightsAtTheLandVertices) {
  segmenttest::SegmentWorld world;
  // 8 land squares over 32 terrain cells: 4 cells per square.
  world.Make(8, 32, 50, [](int x, int z) { return float(x + 100 * z); });
  LandCacheTestAccess::SetWaterSegmentSize(world.cache(), 4);
  // The rectangle is xBeg, zBeg, xEnd, zEnd in land squares and the origin is its centre: x = (4 +
  // 8) / 2 * 50 = 300 and z = (0 + 4) / 2 * 50 = 100.
  const Ref<WaterSegment> segment = world.land().GenerateWaterSegment({4, 0, 8, 4});
  EXPECT_EQ(segment->GetKind(), 1);
  EXPECT_FLOAT_EQ(segment->GetOrigin().X(), 300);
  EXPECT_FLOAT_EQ(segment->GetOrigin().Z(), 100);
  for (int i = 0; i <= 4; ++i) {
    for (int j = 0; j <= 4; ++j) {
      const WaterSegment::Vertex &v = segment->At(i, j);
      // The last column asks for cell (4 + 4) * 4 = 32, one past the grid, and so reads cell 31.
      const int tx = std::min((4 + j) * 4, 31), tz = i * 4; // clamped at the map edge
      EXPECT_EQ(v.height, float(tx + 100 * tz)) << i << "," << j;
      // Texture coordinates come from the map position, one unit per 50 m, so they run on across
      // the border to the next segment.
      EXPECT_FLOAT_EQ(v.u, float(4 + j) * 50 * 0.02f);
      EXPECT_FLOAT_EQ(v.v, float(i) * 50 * 0.02f);
      EXPECT_EQ(v.one, 1.0f);
    }
  }
}

TEST(WaterSegment, OtherSquareSizesSampleTheSurfaceOnA50MetreLattice) {
  segmenttest::SegmentWorld world;
  world.Make(16, 16, 40, [](int x, int z) { return float(3 * x + 7 * z); });
  LandCacheTestAccess::SetWaterSegmentSize(world.cache(), 4);
  // Square 4 of this land begins at 160 m, yet the first vertex is sampled at 4 * 50 = 200 m.
  // Rectangle indices count 50 m steps here, whatever the land's own square size is.
  const Ref<WaterSegment> segment = world.land().GenerateWaterSegment({4, 4, 8, 8});
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 4; ++j)
      EXPECT_EQ(segment->At(i, j).height, world.land().SurfaceY(float(4 + j) * 50, float(4 + i) * 50)) << i << j;
}

TEST(WaterSegment, SegmentsBeyondTheMapEdgeReadClampedHeights) {
  segmenttest::SegmentWorld world;
  world.Make(8, 8, 50, [](int x, int z) { return float(x + 100 * z); });
  LandCacheTestAccess::SetWaterSegmentSize(world.cache(), 4);
  for (const SegmentRect rect : {SegmentRect{-8, -8, -4, -4}, SegmentRect{8, 8, 12, 12}, SegmentRect{-4, 8, 0, 12}}) {
    const Ref<WaterSegment> segment = world.land().GenerateWaterSegment(rect);
    for (int i = 0; i <= 4; ++i)
      for (int j = 0; j <= 4; ++j) {
        // There is one terrain cell per square, so indices clamp directly. The rectangle at (8, 8)
        // reads cell (7, 7), height 707, for every vertex, and the one at (-4, 8) reads cell (0,
        // 7), height 700.
        const int x = std::clamp(rect.xBeg + j, 0, 7), z = std::clamp(rect.zBeg + i, 0, 7);
        EXPECT_EQ(segment->At(i, j).height, world.land().GetHeight(x, z)) << rect.xBeg << "," << rect.zBeg;
      }
  }
}

TEST(WaterSegment, CircularWavesGiveScaledPolarCoordinates) {
  segmenttest::SegmentWorld world;
  world.Make(16, 16, 50, [](int, int) { return 0.0f; });
  LandCacheTestAccess::SetWaterSegmentSize(world.cache(), 8);
  world.engine().circularWaves = true;
  world.engine().circularScale = 0.5f;
  world.engine().circularOffset = 2;
  const Ref<WaterSegment> segment = world.land().GenerateWaterSegment({0, 8, 8, 16});
  const WaterSegment::Vertex &v = segment->At(0, 0); // land (0, 8): wave coordinates (0, 8), centre 8
  // The vertex is 8 from the centre in x and 0 in z. The radius gives u = 8 * 0.5 + 2 = 6, and the
  // angle of -90 degrees gives v = -125 * 0.5 + 2 = -60.5.
  EXPECT_NEAR(v.u, 8 * 0.5 + 2, 1e-4);
  EXPECT_NEAR(v.v, std::atan2(-8.0, 0.0) * 250 / 3.14159265358979 * 0.5 + 2, 1e-3);
  const auto asked = world.engine().CallsOf("GetCircularWaves");
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked[0].args[0], 8.0);
}

} // namespace watersegmenttest
