// The lowest height per depth cell and the highest terrain height are found
// by scans that compare several heights at once: wherever the extreme lies
// in a row, and with unset (NaN) heights after it, they give what a scan of
// one height after another gives.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lib/Landscape/landCache.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"

namespace {

constexpr float Unset = std::numeric_limits<float>::quiet_NaN();

class LandscapeHeightScan : public ::testing::Test {
protected:
  LandscapeHeightScan() : _previousView(GViewDistance) {}
  ~LandscapeHeightScan() override { GViewDistance = _previousView; }

  // 64 x 64 vertices 12.5 m apart; the view distance of 5000 m makes water
  // cells of 400 m, 2 x 2 of them: cell column 0 reads the vertices
  // x = 0 .. 32, column 1 the vertices 32 .. 63 and the edge past them.
  Landscape &Terrain(const std::function<float(int, int)> &height) {
    Landscape &land = scope.Make(4, 64, 12.5f, height);
    GViewDistance = 5000;
    land.GetLandCache()->ComputeSegmentSize(land);
    land.InitTerrainDerived();
    return land;
  }

  terraintest::TerrainLandscapeScope scope;

private:
  float _previousView;
};

TEST_F(LandscapeHeightScan, TheLowestHeightOfACellWhereverItLiesInTheRow) {
  // x of a 1 m dip in row 5 (under water: -20 steps); the first lanes, a
  // lane's last place, the start of the second group, the tail of cell
  // column 0 (x = 32, read by both columns) and the grid's last vertex.
  const int dips[] = {0, 3, 7, 8, 13, 31, 32, 47, 63};
  for (int dip : dips) {
    SCOPED_TRACE(dip);
    // An unset height 8 vertices after the dip, in the same lane, must not
    // make that lane forget the dip; another stands at the row's start.
    Landscape &land = Terrain([dip](int x, int z) {
      if (z != 5) return 2.0f;
      if (x == dip) return -1.0f;
      if (x == dip + 8 || (x == 0 && dip != 0)) return Unset;
      return 2.0f;
    });
    ASSERT_EQ(land.GetDepthMapSize(), 2);
    EXPECT_EQ(land.GetDepthMapCell(0, 0), dip <= 32 ? -20 : 40);
    EXPECT_EQ(land.GetDepthMapCell(0, 1), dip >= 32 ? -20 : 40);
    EXPECT_EQ(land.GetDepthMapCell(1, 0), 40);
    EXPECT_EQ(land.GetDepthMapCell(1, 1), 40);
  }
}

TEST_F(LandscapeHeightScan, TheHighestHeightWhereverItLiesWithUnsetHeightsAfterIt) {
  struct Case {
    const char *what;
    int peak;           // vertex index of the 9.5 m peak (-1: none)
    float rest;         // every other height
    float expected;
  } cases[] = {
      {"the first vertex", 0, -3.0f, 9.5f},
      {"a first lane's last place", 3, -3.0f, 9.5f},
      {"the second group", 6, 1.0f, 9.5f},
      {"the middle of the grid", 64 * 30 + 17, 1.0f, 9.5f},
      {"the last vertex", 64 * 64 - 1, -3.0f, 9.5f},
      {"no peak, all below zero", -1, -3.0f, 0.0f},
      {"no peak, negative zeros", -1, -0.0f, 0.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Landscape &land = Terrain([&c](int x, int z) {
      const int i = z * 64 + x;
      if (i == c.peak) return 9.5f;
      if (i == c.peak + 8 || i == c.peak + 1 || i == 64 * 64 - 2) return Unset;
      return c.rest;
    });
    EXPECT_EQ(land.GetMaxHeight(), c.expected);
    EXPECT_FALSE(std::signbit(land.GetMaxHeight()));
  }
}

// Loading a world of the size the landscape has already reuses its grids:
// nothing of the earlier heights, textures or extras survives.
TEST_F(LandscapeHeightScan, ResizingToTheSameSizeZeroesTheGrids) {
  Landscape &land = Terrain([](int x, int z) { return float(x + z) + 0.5f; });
  LandscapeTestAccess::PrimaryLayers(land)[77] = 5;
  ASSERT_TRUE(land.SetDimensions(4, 4, 64, 64, 200.0f));
  for (int z = 0; z < 64; ++z)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(land.GetHeight(x, z), 0.0f) << x << ", " << z;
  for (int i = 0; i < 64 * 64; ++i) ASSERT_EQ(LandscapeTestAccess::PrimaryLayers(land)[i], 0) << i;
  EXPECT_EQ(land.GetMaxHeight(), 0.0f);
}

} // namespace
