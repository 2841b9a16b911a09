// Terrain surface height queries: the cell split, the two triangles, the
// clamped edge, coarse levels, vertex normals and level heights, the grass
// map, the sea rule of the above-water forms and the bump of rough ground.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/terrainSynth.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"

namespace {

// World coordinates divide by this to give a vertex index and a fraction: x = 12.5 lies in cell
// column 1 at fraction 0.25.
constexpr float HeightsCell = 10.0f;
// A 4 x 4 grid of uneven heights, row z = 0 first.
constexpr float HeightsTable[4][4] = {{1, 2, 4, 7}, {3, 5, 6, 2}, {0, 8, 1, 3}, {4, 4, 9, 5}};

// The table is indexed row first, so the arguments swap: TableHeight(3, 0) is 7 and TableHeight(0,
// 3) is 4. There is no range check; callers keep both indices within 0 .. 3.
float TableHeight(int x, int z) { return HeightsTable[z][x]; }

// The triangle rule of cell (ix, iz) at the fractions, written out.
float TriangleOfCell(int ix, int iz, float fx, float fz) {
  // Reads the corners one past the cell, so ix and iz may be 0 .. 2 at most.
  const float h00 = TableHeight(ix, iz), h10 = TableHeight(ix + 1, iz);
  const float h01 = TableHeight(ix, iz + 1), h11 = TableHeight(ix + 1, iz + 1);
  // On the diagonal, fx + fz = 1, both formulas give the same height; the tie goes to the triangle
  // at corner h00.
  if (fx + fz <= 1) return h00 + fx * (h10 - h00) + fz * (h01 - h00);
  // This is the plane through h10, h01 and h11: at fx = fz = 1 the terms cancel down to h11, at fx
  // = 1, fz = 0 down to h10.
  return h10 + h01 - h11 + fx * (h11 - h01) + fz * (h11 - h10);
}

class LandscapeHeights : public ::testing::Test {
protected:
  Landscape &Table() { return scope.Make(1, 4, HeightsCell, TableHeight); }
  terraintest::TerrainLandscapeScope scope;
};

TEST_F(LandscapeHeights, AGridLineGivesTheSameHeightFromBothCells) {
  Landscape &l = Table();
  for (int n = 1; n <= 2; ++n)
    for (float fz : {0.0f, 0.3f, 0.8f}) {
      const float x = n * HeightsCell, z = (1 + fz) * HeightsCell;
      // For n = 1, fz = 0.3 the left cell is in its second triangle, 5 + 0 - 8 + 8 + 0.3 x 3 =
      // 5.9, and the right cell in its first, 5 + 0.3 x 3 = 5.9.
      const float left = TriangleOfCell(n - 1, 1, 1.0f, fz), right = TriangleOfCell(n, 1, 0.0f, fz);
      // Checks the expected values against each other first; if they differed, a match with one of
      // them would prove nothing about the shared line.
      ASSERT_NEAR(left, right, 1e-5f);
      EXPECT_NEAR(l.SurfaceY(x, z), right, 1e-5f) << n << " " << fz;
      EXPECT_NEAR(l.SurfaceYExt(x, z), right, 1e-5f) << n << " " << fz;
      // The same along z.
      EXPECT_NEAR(l.SurfaceY(z, x), TriangleOfCell(1, n, fz, 0.0f), 1e-5f) << n << " " << fz;
    }
}

TEST_F(LandscapeHeights, APointsHeightIsTheTerrainsAtItsXAndZ) {
  Landscape &l = Table();
  // The point's own height plays no part.
  EXPECT_FLOAT_EQ(l.SurfaceYAt(Vector3P(12, 500, 27)), TriangleOfCell(1, 2, 0.2f, 0.7f));
  // The point lies below the ground here, and its x and z are swapped against the point above, so
  // mixing up the two axes would show.
  EXPECT_FLOAT_EQ(l.SurfaceYAt(Vector3P(27, -3, 12)), l.SurfaceY(27, 12));
}

TEST_F(LandscapeHeights, TheDiagonalJoinsBothTrianglesAndReportsTheFirst) {
  // The corners are 5, 6, 8 and 1. The first triangle gives 5 + 0.25 x 1 + 0.75 x 3 = 7.5, the
  // second 13 - 0.25 x 7 - 0.75 x 5 = 7.5.
  Landscape &l = Table();
  // fx = 0.25, fz = 0.75 in cell (1, 1).
  const float x = 12.5f, z = 17.5f;
  const float h00 = TableHeight(1, 1), h10 = TableHeight(2, 1), h01 = TableHeight(1, 2), h11 = TableHeight(2, 2);
  const float first = h00 + 0.25f * (h10 - h00) + 0.75f * (h01 - h00);
  const float second = h10 + h01 - h11 + 0.25f * (h11 - h01) + 0.75f * (h11 - h10);
  // Since the heights agree, the height alone cannot tell which triangle was taken; the slopes
  // checked below can.
  ASSERT_FLOAT_EQ(first, second);
  float slopeX = 0, slopeZ = 0;
  EXPECT_FLOAT_EQ(l.SurfaceYExt(x, z, &slopeX, &slopeZ), first);
  EXPECT_FLOAT_EQ(l.SurfaceY(x, z), first);
  // The first triangle slopes by 0.1 along x and 0.3 along z, against -0.7 and -0.5 in the second,
  // so a changed tie rule fails here.
  EXPECT_FLOAT_EQ(slopeX, (h10 - h00) / HeightsCell);
  EXPECT_FLOAT_EQ(slopeZ, (h01 - h00) / HeightsCell);
  // Past the diagonal the second triangle's slopes apply.
  l.SurfaceYExt(x + 1, z, &slopeX, &slopeZ);
  EXPECT_FLOAT_EQ(slopeX, (h11 - h01) / HeightsCell);
  EXPECT_FLOAT_EQ(slopeZ, (h11 - h10) / HeightsCell);
}

TEST_F(LandscapeHeights, OutsideTheGridTheEdgeRepeatsWithoutSynthesis) {
  Landscape &l = Table();
  // x clamps to column 0 while z = 15 still interpolates half way between rows 1 and 2: (3 + 0) /
  // 2 = 1.5. The line below does the same at column 3: (3 + 5) / 2 = 4.
  EXPECT_FLOAT_EQ(l.SurfaceY(-100, 15), (TableHeight(0, 1) + TableHeight(0, 2)) * 0.5f);
  EXPECT_FLOAT_EQ(l.SurfaceY(1000, 25), (TableHeight(3, 2) + TableHeight(3, 3)) * 0.5f);
  struct Case {
    int x, z;
    float expected;
  };
  // The two indices clamp independently: (9, -1) becomes (3, 0). The last case lies inside and
  // must come back unchanged.
  for (const Case &c : {Case{-5, 2, TableHeight(0, 2)}, Case{9, -1, TableHeight(3, 0)},
                        Case{100, 100, TableHeight(3, 3)}, Case{2, 1, TableHeight(2, 1)}}) {
    EXPECT_EQ(l.GetHeight(c.x, c.z), c.expected) << c.x << "," << c.z;
    // GetHeightFast takes z before x, the other way round from GetHeight.
    EXPECT_EQ(l.GetHeightFast(c.z, c.x), c.expected) << c.x << "," << c.z;
  }
}

TEST_F(LandscapeHeights, CoarseLevelsUseCornersOfTheirStep) {
  Landscape &l = Table();
  for (float x : {0.0f, 3.0f, 12.5f, 27.0f, -8.0f})
    for (float z : {0.0f, 11.0f, 29.5f}) {
      // Compared exactly, not within a tolerance: level 0 has to give the very same float as the
      // plain query, at x = -8 outside the grid too.
      EXPECT_EQ(l.SurfaceYAtLevel(x, z, 0), l.SurfaceY(x, z)) << x << "," << z;
      EXPECT_EQ(l.SurfaceYOrig(x, z), l.SurfaceY(x, z)) << x << "," << z;
    }
  // Level 1: cell (0, 0) of step 2 with fx = fz = 0.5 on the corners (0, 0),
  // (2, 0), (0, 2).
  EXPECT_FLOAT_EQ(l.SurfaceYAtLevel(10, 10, 1), TableHeight(0, 0) + 0.5f * (TableHeight(2, 0) - TableHeight(0, 0)) +
                                                    0.5f * (TableHeight(0, 2) - TableHeight(0, 0)));
}

TEST_F(LandscapeHeights, LevelHeightsFromTheFirstLevelOn) {
  Landscape &l = Table();
  float out[3];
  // Starting from level 2, the slots of the finer levels 0 and 1 are filled with the level 2
  // height instead of being left unset.
  l.VertexLevelHeights(1, 1, 2, out);
  EXPECT_EQ(out[0], out[2]);
  EXPECT_EQ(out[1], out[2]);
  // Level 2 of vertex (1, 1): the cell (0, 0) of step 4 at 1/4, 1/4; its far
  // corners clamp to the last row and column.
  EXPECT_FLOAT_EQ(out[2], 1 + 0.25f * (7 - 1) + 0.25f * (4 - 1));
  // From level 0 on, each slot has its own value: 5 at the vertex itself, and 1 + 1.5 - 0.5 = 2 in
  // the middle of the level 1 cell.
  l.VertexLevelHeights(1, 1, 0, out);
  EXPECT_EQ(out[0], TableHeight(1, 1));
  EXPECT_FLOAT_EQ(out[1], 1 + 0.5f * (4 - 1) + 0.5f * (0 - 1));
}

TEST_F(LandscapeHeights, TheFreeLevelHeightsMatchTheLandscapes) {
  // The remainder makes neighbouring heights jump, so a wrong corner or swapped axis is unlikely
  // to give the right value by chance.
  auto height = [](int x, int z) { return static_cast<float>((x * 7 + z * 13) % 11) - 2.0f * x; };
  Landscape &l = scope.Make(1, 8, HeightsCell, height);
  const float *grid = LandscapeTestAccess::Heights(l);
  for (int first = 0; first <= 2; ++first)
    for (int z = 0; z < 4; ++z)
      for (int x = 0; x < 4; ++x) {
        float a[3], b[3];
        l.VertexLevelHeights(x, z, first, a);
        VertexLevelHeights(grid, 8, x, z, first, b);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(a[i], b[i]) << x << "," << z << " first " << first << " level " << i;
      }
}

TEST_F(LandscapeHeights, VertexNormalsPointDownwards) {
  Landscape &flat = scope.Make(1, 4, HeightsCell, [](int, int) { return 3.0f; });
  // The vertices 0 and 3 lie on the edge, where a neighbour is missing; flat ground must still
  // give an exactly vertical normal there.
  for (int x : {0, 2, 3})
    for (int z : {0, 1, 3}) {
      Vector3P n;
      flat.VertexNormal(n, x, z);
      EXPECT_FLOAT_EQ(n.X(), 0);
      EXPECT_NEAR(n.Y(), -1, 1e-6f);
      EXPECT_FLOAT_EQ(n.Z(), 0);
    }
  // A ramp rising 1 m per cell along x: (2, -10, 0) normalised inside, the
  // clamped edge halves the difference.
  Landscape &ramp = scope.Make(1, 4, HeightsCell, [](int x, int) { return static_cast<float>(x); });
  Vector3P n;
  ramp.VertexNormal(n, 1, 1);
  // The length of (2, -10, 0) is the root of 4 + 100.
  const float inv = 1.0f / std::sqrt(104.0f);
  EXPECT_NEAR(n.X(), 2 * inv, 1e-5f);
  EXPECT_NEAR(n.Y(), -10 * inv, 1e-5f);
  EXPECT_NEAR(n.Z(), 0, 1e-6f);
  // The missing left neighbour repeats vertex 0, so the height difference is 1 instead of 2 and
  // the vector (1, -10, 0) has the length root of 101.
  ramp.VertexNormal(n, 0, 1);
  EXPECT_NEAR(n.X(), 1 / std::sqrt(101.0f), 1e-5f);
}

TEST_F(LandscapeHeights, GrassReadsCentimetresAndZeroOutside) {
  Landscape &l = Table();
  AutoArray<uint8_t> &grass = LandscapeTestAccess::Grass(l);
  // The bytes are stored row by row as z * 4 + x: vertex (1, 1) gets 1 m, (3, 1) 0.5 m and (3, 0)
  // 2.55 m.
  grass[1 * 4 + 1] = 100;
  grass[1 * 4 + 3] = 50;
  grass[0 * 4 + 3] = 255;
  EXPECT_FLOAT_EQ(l.GrassHeightAt(10, 10), 1.0f);
  EXPECT_FLOAT_EQ(l.GrassHeightAt(15, 10), 0.5f);
  // Cell (3, 1): the corners at x = 4 lie outside and count as 0.
  EXPECT_FLOAT_EQ(l.GrassHeightAt(35, 10), 0.25f);
  // x = 30 is exactly column 3, so the result is the mean of its rows 0 and 1: 1.525 m.
  EXPECT_FLOAT_EQ(l.GrassHeightAt(30, 5), (0.5f + 2.55f) * 0.5f);
  // Unlike the heights, grass does not repeat its edge outside the grid.
  EXPECT_FLOAT_EQ(l.GrassHeightAt(-20, -20), 0.0f);
}

TEST_F(LandscapeHeights, SetHeightRaisesTheHighestHeight) {
  Landscape &l = Table();
  EXPECT_EQ(l.GetMaxHeight(), 9.0f);
  l.SetHeight(2, 2, 12.5f);
  EXPECT_EQ(l.GetMaxHeight(), 12.5f);
  // Lowering the vertex does not bring the maximum down again: it stays an upper bound of the
  // heights, not necessarily the height of a present vertex.
  l.SetHeight(2, 2, -1.0f);
  EXPECT_EQ(l.GetMaxHeight(), 12.5f);
  EXPECT_EQ(l.GetHeight(2, 2), -1.0f);
}

// ---- the sea ----

// Counts the questions to the sea.
class SeaCountingLandscape : public Landscape {
public:
  using Landscape::Landscape;
  // Counts and then answers as the base does, so the tests see the real sea level. The counter is
  // mutable because the queries are const.
  float GetSeaLevel(float x, float z) const override {
    ++seaQuestions;
    return Landscape::GetSeaLevel(x, z);
  }
  float GetSeaLevelMax() const override {
    ++seaQuestions;
    return Landscape::GetSeaLevelMax();
  }
  mutable int seaQuestions = 0;
};

class LandscapeSea : public ::testing::Test {
protected:
  // A further call replaces the landscape, so a reference from an earlier call is dead afterwards;
  // the new one starts with its counter at 0.
  SeaCountingLandscape &Make(float (*height)(int, int)) {
    landscape = std::make_unique<SeaCountingLandscape>(GEngine, nullptr, true);
    [[maybe_unused]] bool sized = landscape->SetDimensions(1, 1, 4, 4, 4 * HeightsCell);
    for (int z = 0; z < 4; ++z)
      for (int x = 0; x < 4; ++x) landscape->SetHeight(x, z, height(x, z));
    // Two metres is above the 1.75 m from which the ground no longer asks for the sea, so the
    // tests can use heights on both sides of that limit.
    LandscapeTestAccess::SetSeaLevel(*landscape, 2.0f);
    return *landscape;
  }
  void TearDown() override { landscape.reset(); }
  terraintest::TerrainLandscapeScope scope;
  std::unique_ptr<SeaCountingLandscape> landscape;
};

TEST_F(LandscapeSea, LowGroundIsLiftedToTheSea) {
  // 1.7 m rising 0.01 m per cell along x.
  SeaCountingLandscape &l = Make([](int x, int) { return 1.7f + 0.01f * x; });
  scope.engine.WriteTexture("sea.paa");
  Ref<Texture> sea = scope.engine.Bank()->Load("sea.paa");
  ASSERT_TRUE(sea);
  LandscapeTestAccess::SetSeaTexture(l, sea);
  EXPECT_EQ(l.SurfaceYAboveWater(0, 0), 2.0f);
  // Starts at 1 so that the zeros expected below prove that the call wrote the flat slopes of the
  // sea.
  float slopeX = 1, slopeZ = 1;
  Texture *texture = nullptr;
  EXPECT_EQ(l.SurfaceYAboveWaterExt(5, 5, &slopeX, &slopeZ, &texture), 2.0f);
  EXPECT_EQ(slopeX, 0.0f);
  EXPECT_EQ(slopeZ, 0.0f);
  EXPECT_EQ(texture, sea.GetRef());
  Vector3P point;
  l.PointOnSurface(point, 5, 0.5f, 5);
  EXPECT_EQ(point.Y(), 2.5f);
  EXPECT_FLOAT_EQ(l.AboveSurfaceOrSea(Vector3P(5, 3, 5)), 1.0f);
  // AboveSurface measures from the ground, 1.705 m at x = 5, even where the sea covers it;
  // AboveSurfaceOrSea above measures from the sea.
  EXPECT_NEAR(l.AboveSurface(Vector3P(5, 3, 5)), 3 - 1.705f, 1e-5f);
  EXPECT_GT(l.seaQuestions, 0);
}

TEST_F(LandscapeSea, GroundFromOneSeventyFiveNeverAsksForTheSea) {
  // The unary plus turns the lambdas into plain function pointers of one type, which the list
  // needs. 1.75 is the limit itself and counts as high ground, though the sea stands at 2.
  for (float (*height)(int, int) : {+[](int, int) { return 1.75f; }, +[](int x, int) { return 3.0f + x; }}) {
    SeaCountingLandscape &l = Make(height);
    float slopeX = 0, slopeZ = 0;
    Texture *texture = nullptr;
    EXPECT_EQ(l.SurfaceYAboveWater(12, 7), l.SurfaceY(12, 7));
    EXPECT_EQ(l.SurfaceYAboveWaterExt(12, 7, &slopeX, &slopeZ, &texture), l.SurfaceY(12, 7));
    EXPECT_EQ(l.seaQuestions, 0);
  }
}

TEST_F(LandscapeSea, GroundAboveALowSeaKeepsItsHeightAndSlopes) {
  SeaCountingLandscape &l = Make([](int x, int) { return 1.0f + 0.1f * x; });
  // Replaces the level of 2 m set by Make. The ground of 1.1 m is below 1.75 but above this sea,
  // so it keeps its height.
  LandscapeTestAccess::SetSeaLevel(l, 0.5f);
  float slopeX = 0, slopeZ = 0;
  EXPECT_FLOAT_EQ(l.SurfaceYAboveWater(10, 0), 1.1f);
  EXPECT_FLOAT_EQ(l.SurfaceYAboveWaterExt(10, 0, &slopeX, &slopeZ), 1.1f);
  // The ground rises 0.1 m over a cell of 10 m.
  EXPECT_FLOAT_EQ(slopeX, 0.01f);
}

// ---- rough ground and the texture under a point ----

TEST_F(LandscapeHeights, RoughGroundBumpsByTheTexturesRoughness) {
  Landscape &l = Table();
  float slopeX, slopeZ, bump = 1;
  Texture *texture = nullptr;
  // No material: no texture and no bump.
  const float y = l.SurfaceYRough(12, 13, slopeX, slopeZ, texture, 0.3f, bump);
  EXPECT_EQ(y, l.SurfaceY(12, 13));
  EXPECT_EQ(texture, nullptr);
  EXPECT_EQ(bump, 0.0f);

  scope.engine.WriteTexture("ground.paa");
  Ref<Texture> ground = scope.engine.Bank()->Load("ground.paa");
  ASSERT_TRUE(ground);
  Ref<SurfaceInfo> surface = new SurfaceInfo();
  surface->_roughness = 0.4f;
  ground->SetSurface(surface);
  // Layer 0's texture lies in stage 4 of a terrain material.
  Ref<TexMaterial> material = new TexMaterial();
  material->SetStageTexture(4, ground);
  RefArray<TexMaterial> &materials = LandscapeTestAccess::Materials(l);
  // Entry 0 stays without a material; the square is pointed at entry 1 below.
  materials.Resize(2);
  materials[1] = material;
  LandscapeTestAccess::SetTexIndex(l, 0, 0, 1);
  // The three points lie in vertex columns 1, 0 and 2, all within the single square that was given
  // the material.
  for (float x : {12.0f, 3.25f, 27.5f}) {
    const float z = 13.0f;
    EXPECT_EQ(l.SurfaceYRough(x, z, slopeX, slopeZ, texture, 0.3f, bump), l.SurfaceY(x, z));
    EXPECT_EQ(texture, ground.GetRef());
    // The roughness scales the noise, while the height returned stays the plain surface height;
    // the caller gets the bump apart from it.
    EXPECT_FLOAT_EQ(bump, Landscape::ValueNoise(x, z, 0.3f) * 0.4f);
  }
  EXPECT_EQ(l.PrimaryTexture(3, 3), ground.GetRef());
  // A vertex outside the grid has no texture; it does not borrow that of the edge.
  EXPECT_EQ(l.PrimaryTexture(4, 0), nullptr);
  EXPECT_EQ(l.PrimaryTexture(-1, 0), nullptr);
  // A vertex without a layer (-1) has no texture.
  LandscapeTestAccess::PrimaryLayers(l)[1 * 4 + 1] = 0xFF;
  EXPECT_EQ(l.PrimaryTexture(1, 1), nullptr);
  ground->SetSurface(nullptr);
}

// ---- the synthesized source ----

TEST_F(LandscapeHeights, WithSynthesisOutsideHeightsComeFromTheSource) {
  auto height = [](int x, int z) { return 0.25f * x + 0.1f * z; };
  Landscape &l = scope.Make(1, 64, HeightsCell, height, true);
  const TerrainSynth *synth = l.GetTerrainSynth();
  ASSERT_NE(synth, nullptr);
  // The list mixes vertices outside the map with (5, 10) and (5, -3), so the source is compared
  // inside the map as well.
  for (int z : {-3, 10, 70})
    for (int x : {-100, -1, 5, 64, 200}) EXPECT_EQ(l.GetHeight(x, z), synth->GetHeight(x, z)) << x << "," << z;
  EXPECT_EQ(l.GetHeight(5, 10), height(5, 10));
  // SurfaceY outside the map interpolates the synthesized vertices.
  const float expected = synth->GetHeight(-10, 3) + 0.5f * (synth->GetHeight(-9, 3) - synth->GetHeight(-10, 3));
  // x = -95 is -9.5 cells: the cell is -10 with fraction 0.5. Cutting towards zero would take cell
  // -9 instead.
  EXPECT_FLOAT_EQ(l.SurfaceY(-95, 30), expected);
}

TEST_F(LandscapeHeights, NewDimensionsDropTheSourceOfTheOldHeights) {
  Landscape &l = scope.Make(
      1, 64, HeightsCell, [](int x, int) { return 0.5f * x; }, true);
  // Without a source to begin with, the null check after the resize would prove nothing.
  ASSERT_NE(l.GetTerrainSynth(), nullptr);
  ASSERT_TRUE(l.SetDimensions(1, 1, 4, 4, 4 * HeightsCell));
  EXPECT_EQ(l.GetTerrainSynth(), nullptr);
  // Outside reads clamp to the new (zero) heights instead of reading the old
  // array.
  EXPECT_EQ(l.GetHeight(-5, 2), 0.0f);
}

} // namespace
