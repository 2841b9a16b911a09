// The terrain's derived values: the depth map of the lowest height per
// water cell, its size from the water segment size, and the highest height.
#include <gtest/gtest.h>

#include "lib/Landscape/landCache.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

class LandscapeDepthTest : public ::testing::Test {
protected:
  LandscapeDepthTest() : _previousView(GViewDistance) {}
  ~LandscapeDepthTest() override { GViewDistance = _previousView; }

  // 16 squares of 50 m over 16 vertices: water cells of 400 m, 2 x 2 of
  // them. Cell (0, 0) dips 10 m under water, the vertices z >= 9, x <= 8
  // lie at 12.5 cm, the rest at 7 m.
  // The view distance of 5000 m makes the water segments 8 squares.
  Landscape &SmallWorld() {
    Landscape &land = scope.Make(16, 16, 50, [](int x, int z) {
      if (x < 4 && z < 4) return -10.0f;
      if (x <= 8 && z >= 9) return 0.125f;
      return 7.0f;
    });
    GViewDistance = 5000;
    land.GetLandCache()->ComputeSegmentSize(land);
    return land;
  }

  terraintest::TerrainLandscapeScope scope;

private:
  float _previousView;
};

TEST_F(LandscapeDepthTest, CellsKeepTheirLowestHeightSaturatedInFiveCentimetreSteps) {
  Landscape &land = SmallWorld();
  land.SetWorldFileName(RString("valley"));
  scope.frameLines.lines.clear();
  // Its time is a developer line, past the frame.
  testsupport::DebugCapture debug;
  land.InitTerrainDerived();
  ASSERT_EQ(land.GetDepthMapSize(), 2);
  // The cells' vertex ranges reach half a vertex past their edges: cell
  // (1, 1) starts at x = 8 and so sees the 12.5 cm of column 8; 2.5 steps
  // round to even.
  const int expected[2][2] = {{-127, 127}, {2, 2}};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) EXPECT_EQ(land.GetDepthMapCell(i, j), expected[i][j]) << i << ", " << j;
  EXPECT_FLOAT_EQ(land.GetMaxHeight(), 7.0f);
  EXPECT_TRUE(debug.Has("Init water (valley): "));
}

TEST_F(LandscapeDepthTest, ClearZeroesEveryCellAndTheHighestHeight) {
  Landscape &land = SmallWorld();
  land.InitTerrainDerived(true);
  for (int i = 0; i < land.GetDepthMapSize(); ++i)
    for (int j = 0; j < land.GetDepthMapSize(); ++j) EXPECT_EQ(land.GetDepthMapCell(i, j), 0);
  EXPECT_EQ(land.GetMaxHeight(), 0.0f);
}

TEST_F(LandscapeDepthTest, TheHighestHeightIsRecountedAndNeverBelowZero) {
  Landscape &land = scope.Make(16, 16, 50, [](int x, int z) { return x == 3 && z == 5 ? 12.0f : 4.0f; });
  land.SetHeight(3, 5, 1.0f);
  land.InitTerrainDerived();
  EXPECT_FLOAT_EQ(land.GetMaxHeight(), 4.0f);
  Landscape &deep = scope.Make(16, 16, 50, [](int, int) { return -30.0f; });
  deep.InitTerrainDerived();
  EXPECT_EQ(deep.GetMaxHeight(), 0.0f);
}

TEST_F(LandscapeDepthTest, AViewDistanceChangeResizesTheMapAtOnce) {
  Landscape &land = scope.Make(256, 256, 40, [](int, int) { return 1.0f; });
  ASSERT_NE(land.GetLandCache(), nullptr);
  struct Case {
    float view;
    int k, cells;
  };
  GViewDistance = 5000;
  land.GetLandCache()->ComputeSegmentSize(land);
  land.InitTerrainDerived();
  ASSERT_EQ(land.GetDepthMapSize(), 26);
  const Case cases[] = {{2000, 4, 52}, {5000, 8, 26}};
  for (const Case &c : cases) {
    GViewDistance = c.view;
    land.GetLandCache()->ComputeSegmentSize(land);
    EXPECT_EQ(land.GetLandCache()->GetWaterSegmentSize(), c.k) << c.view;
    EXPECT_EQ(land.GetDepthMapSize(), c.cells) << c.view;
    EXPECT_EQ(land.GetDepthMapCell(c.cells - 1, c.cells - 1), 20) << c.view;
  }
}

} // namespace
