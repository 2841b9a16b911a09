// Land grids far from the usual metres to kilometres, as a world file's
// header can give them: the wanted segment count saturates instead of
// overflowing, and the depth map checks its size before allocating and
// bounds the vertices a cell reads.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lib/Landscape/landCache.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"

namespace {

// (2 x 23169 + 1)^2: the largest count of that form below 2^31.
constexpr int SaturatedSegmentCount = 46339 * 46339;

class LandscapeGridExtremes : public ::testing::Test {
protected:
  void TearDown() override { GViewDistance = savedViewDistance; }
  terraintest::TerrainLandscapeScope scope;
  float savedViewDistance = GViewDistance;
};

TEST_F(LandscapeGridExtremes, WantedSegmentCountSaturatesForTinySides) {
  Landscape &land = scope.Make(4, 16, 12.5f, [](int, int) { return 0.0f; });
  struct Case {
    float view, side;
    int expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case &c : {
           Case{1000, 100, 21 * 21},                            // ordinary: as before
           Case{900, 900.0f / 23168.5f, SaturatedSegmentCount}, // the last half count that fits
           Case{900, 0.01f, SaturatedSegmentCount},             // n x n beyond 2^31
           Case{900, 0.0f, SaturatedSegmentCount},              // no side at all
           Case{0, 0.0f, SaturatedSegmentCount},                // 0 / 0
           Case{nan, 100, SaturatedSegmentCount},
       }) {
    GViewDistance = c.view;
    EXPECT_EQ(land.GetWantedSegmentCount(false, c.side), c.expected) << c.view << " " << c.side;
  }
}

TEST_F(LandscapeGridExtremes, ALandCacheOverTinySquaresSaturatesItsLimit) {
  Landscape &land = scope.Make(4, 16, 0.0001f, [](int, int) { return 0.0f; });
  GViewDistance = 900;
  land.GetLandCache()->Init(land, true);
  EXPECT_EQ(land.GetLandCache()->GetMaxLandSegments(), SaturatedSegmentCount);
  EXPECT_GE(land.GetLandCache()->GetMaxWaterSegments(), 50);
}

TEST_F(LandscapeGridExtremes, DepthMapSizeIsCheckedAndCellsReadOnlyTheGrid) {
  struct Case {
    const char *what;
    float square; // land grid (4 terrain vertices per land square)
    int side;     // depth map cells per side
  };
  // 4 squares over 16 vertices; the view distance of 5000 m makes cells of
  // 400 m. One vertex dips to -1 m (-20 steps); the rest stands at 2 m.
  const Case cases[] = {
      {"ordinary 100 m squares", 100.0f, 2},
      {"millimetre squares: a cell 1.6 million vertices wide", 0.001f, 1},
      {"a cell wider than an int counts", 1e-12f, 1},
      {"squares too small to give a cell", 1e-20f, 0},
      // 4 x 819250 m / 400 m + 0.5 is 8193.
      {"one cell more than the largest map", 819250.0f, 0},
      {"squares of 1e30 m", 1e30f, 0},
  };
  Landscape &land = scope.Make(4, 16, 25.0f, [](int, int) { return 0.0f; });
  GViewDistance = 5000;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(land.SetDimensions(4, 4, 16, 16, c.square));
    for (int z = 0; z < 16; ++z)
      for (int x = 0; x < 16; ++x) land.SetHeight(x, z, x == 5 && z == 6 ? -1.0f : 2.0f);
    land.GetLandCache()->ComputeSegmentSize(land);
    scope.frameLines.lines.clear();
    land.InitTerrainDerived();
    ASSERT_EQ(land.GetDepthMapSize(), c.side);
    EXPECT_FLOAT_EQ(land.GetMaxHeight(), 2.0f);
    if (c.side == 0) {
      EXPECT_EQ(scope.frameLines.Has("cells per side is too large"), c.square > 1.0f);
      continue;
    }
    // Cell (0, 0) holds the dip: it covers the whole terrain, or (100 m
    // squares) the vertices 0 .. 16.
    EXPECT_EQ(land.GetDepthMapCell(0, 0), -20);
    if (c.side == 2) {
      EXPECT_EQ(land.GetDepthMapCell(1, 1), 40);
    }
  }
}

} // namespace
