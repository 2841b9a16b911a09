/*
 * Tests a grid of cells stored as a tree in which areas of equal value collapse into one leaf.
 * Small cell types share a slot, and the requested size is padded up to what slots and levels
 * cover, so the tests keep the real and the padded size apart. Set and Get are compared with a
 * flat array, NodeCount and IsTree reveal splitting and merging, and the two walks are checked for
 * order and coverage.
 */
#include "Es/Containers/quadtreeCont.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "tests/support/debugCapture.hpp"

namespace {

struct GridSizeCase {
  int cellBytes;
  int width, height;
  int logX, logZ, levels;
};

// Log sizes and padded sizes of the three packings, from one rule.
template <class Type>
void ExpectGridSizes(const GridSizeCase &c) {
  QuadTreeCont<Type> grid(c.width, c.height, Type(0));
  EXPECT_EQ(grid.GetLogSizeX(), c.logX);
  EXPECT_EQ(grid.GetLogSizeZ(), c.logZ);
  EXPECT_EQ(grid.GetPaddedWidth(), 1 << c.logX);
  EXPECT_EQ(grid.GetPaddedHeight(), 1 << c.logZ);
  EXPECT_EQ(grid.GetLevels(), c.levels);
}

TEST(QuadTreeCont, SizesFollowTheDepthRuleOfEachCellWidth) {
  // Each level splits 4 by 4, two bits per axis. Four-byte cells fill a slot alone, two-byte cells
  // sit two side by side and one-byte cells two by two, which adds a bit on each shared axis. So
  // 256 x 256 takes 4 levels with logs 8 and 8, 9 and 8, or 9 and 9. The axis that needs more
  // levels sets the depth: 3 x 5 takes 2 levels and pads to 16 x 16.
  const GridSizeCase cases[] = {
      {4, 1, 1, 0, 0, 0},     {4, 256, 256, 8, 8, 4}, {4, 3, 5, 4, 4, 2},  {4, 4, 4, 2, 2, 1},
      {4, 5, 3, 4, 4, 2},     {4, 1024, 1, 10, 10, 5}, {2, 256, 256, 9, 8, 4}, {2, 1, 1, 1, 0, 0},
      {2, 2, 2, 3, 2, 1},     {1, 256, 256, 9, 9, 4}, {1, 2, 2, 1, 1, 0},  {1, 3, 3, 3, 3, 1},
  };
  for (const GridSizeCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.cellBytes << " bytes, " << c.width << " x " << c.height);
    if (c.cellBytes == 4) ExpectGridSizes<int32_t>(c);
    else if (c.cellBytes == 2) ExpectGridSizes<uint16_t>(c);
    else ExpectGridSizes<uint8_t>(c);
  }
}

// Random cells set and read back against a plain array, over every packing.
template <class Type>
void ExpectMatchesFlatModel(int width, int height, unsigned seed) {
  QuadTreeCont<Type> grid(width, height, Type(7));
  int pw = grid.GetPaddedWidth(), ph = grid.GetPaddedHeight();
  // Sized by the padded grid, since cells beyond the real width and height are stored too.
  std::vector<Type> model(size_t(pw) * ph, Type(7));
  std::mt19937 random(seed);
  for (int n = 0; n < 4000; ++n) {
    int x = int(random() % unsigned(pw)), z = int(random() % unsigned(ph));
    // Few distinct values, so that blocks become uniform and merge again.
    Type value = Type(random() % 3 + 6);
    grid.Set(x, z, value);
    model[size_t(z) * pw + x] = value;
  }
  for (int z = 0; z < ph; ++z)
    for (int x = 0; x < pw; ++x) ASSERT_EQ(grid.Get(x, z), model[size_t(z) * pw + x]) << x << "," << z;
}

TEST(QuadTreeCont, CellsReadBackWhatWasSetInEveryPacking) {
  // The same 20 x 13 grid pads to 64 x 64, 32 x 16 and 32 x 32 for cells of 4, 2 and 1 bytes.
  ExpectMatchesFlatModel<int32_t>(20, 13, 1);
  ExpectMatchesFlatModel<uint16_t>(20, 13, 2);
  ExpectMatchesFlatModel<uint8_t>(20, 13, 3);
  ExpectMatchesFlatModel<int8_t>(7, 30, 4);
  ExpectMatchesFlatModel<const void *>(9, 9, 5);
}

TEST(QuadTreeCont, PackedCellsShareSlotsByTheFixedLayout) {
  // A 1 x 1 grid has one slot and no node: the packing shows in its file
  // form elsewhere; here the cells sharing a slot must stay apart.
  QuadTreeCont<uint16_t> wide(2, 1, 0);
  wide.Set(0, 0, 0x1111);
  wide.Set(1, 0, 0x2222);
  EXPECT_EQ(wide.Get(0, 0), 0x1111);
  EXPECT_EQ(wide.Get(1, 0), 0x2222);
  // Two different values, yet no tree: both cells lie in the single root slot.
  EXPECT_FALSE(wide.IsTree());

  QuadTreeCont<uint8_t> bytes(2, 2, 0);
  bytes.Set(0, 0, 1);
  bytes.Set(1, 0, 2);
  bytes.Set(0, 1, 3);
  bytes.Set(1, 1, 4);
  EXPECT_EQ(bytes.Get(0, 0), 1);
  EXPECT_EQ(bytes.Get(1, 0), 2);
  EXPECT_EQ(bytes.Get(0, 1), 3);
  EXPECT_EQ(bytes.Get(1, 1), 4);
}

TEST(QuadTreeCont, GetOutsideThePaddedSizeGivesTheDefaultSilently) {
  testsupport::DebugCapture capture;
  // Pads to 16 x 16, so 16 is the first coordinate outside on both axes.
  QuadTreeCont<int32_t> grid(3, 5, -1);
  grid.Set(2, 2, 9);
  for (auto [x, z] : {std::pair{-1, 0}, {0, -1}, {16, 0}, {0, 16}, {INT32_MIN, INT32_MAX}})
    EXPECT_EQ(grid.Get(x, z), -1) << x << "," << z;
  // Inside the padded size but outside the real grid: a stored cell.
  grid.Set(15, 15, 4);
  EXPECT_EQ(grid.Get(15, 15), 4);
  EXPECT_EQ(capture.Text(), "");
}

TEST(QuadTreeCont, SetOutsideThePaddedSizeReportsAndChangesNothing) {
  struct Case {
    int x, z;
    const char *line;
  };
  // The message calls the second coordinate y, and its bounds are those of the padded size.
  const Case cases[] = {
      {16, 0, "x (16) out of range <0, 16)"},
      {-1, 3, "x (-1) out of range <0, 16)"},
      {0, 16, "y (16) out of range <0, 16)"},
      {2, -5, "y (-5) out of range <0, 16)"},
  };
  for (const Case &c : cases) {
    testsupport::DebugCapture capture;
    QuadTreeCont<int32_t> grid(3, 5, 0);
    grid.Set(c.x, c.z, 5);
    EXPECT_TRUE(capture.Has(c.line)) << capture.Text();
    EXPECT_FALSE(grid.IsTree());
    EXPECT_EQ(grid.NodeCount(), 0);
  }
}

TEST(QuadTreeCont, FillingAUniformGridSquareBySquareMergesBackToOneLeaf) {
  QuadTreeCont<int32_t> grid(256, 256, 0);
  int most = 0;
  for (int z = 0; z < 256; ++z)
    for (int x = 0; x < 256; ++x) {
      grid.Set(x, z, 3);
      most = std::max(most, grid.NodeCount());
    }
  // Shows that nodes existed on the way, so the final zero comes from merging and not from a grid
  // that was never split.
  EXPECT_GT(most, 0);
  EXPECT_EQ(grid.NodeCount(), 0);
  EXPECT_FALSE(grid.IsTree());
  EXPECT_EQ(grid.Get(100, 200), 3);

  // One differing square costs one node per level; putting it back frees them.
  grid.Set(77, 13, 8);
  EXPECT_EQ(grid.NodeCount(), 4);
  grid.Set(77, 13, 3);
  EXPECT_EQ(grid.NodeCount(), 0);

  // One-byte cells pad 64 x 64 to 128 x 128, so the loops run to the padded size; filling only the
  // real squares would leave the rest at 1 and keep nodes alive.
  QuadTreeCont<uint8_t> bytes(64, 64, 1);
  for (int z = 0; z < bytes.GetPaddedHeight(); ++z)
    for (int x = 0; x < bytes.GetPaddedWidth(); ++x) bytes.Set(x, z, 2);
  EXPECT_EQ(bytes.NodeCount(), 0);
}

TEST(QuadTreeCont, InitAndClearFreeTheNodes) {
  QuadTreeCont<int32_t> grid(64, 64, 0);
  grid.Set(1, 1, 1);
  grid.Set(40, 50, 2);
  ASSERT_GT(grid.NodeCount(), 0);
  grid.Clear();
  EXPECT_EQ(grid.NodeCount(), 0);
  EXPECT_EQ(grid.Get(1, 1), 0);
  grid.Set(1, 1, 1);
  // Init replaces the default as well as the cells, so a read outside the grid gives 6 too.
  grid.Init(6);
  EXPECT_EQ(grid.NodeCount(), 0);
  EXPECT_EQ(grid.Get(1, 1), 6);
  EXPECT_EQ(grid.Get(-1, 0), 6);
}

TEST(QuadTreeCont, CopiesAreDeepAndMovesLeaveAnEmptyGrid) {
  QuadTreeCont<int32_t> grid(64, 64, 0);
  grid.Set(5, 6, 1);
  QuadTreeCont<int32_t> copy = grid;
  copy.Set(5, 6, 2);
  EXPECT_EQ(grid.Get(5, 6), 1);
  EXPECT_EQ(copy.Get(5, 6), 2);
  QuadTreeCont<int32_t> moved = std::move(copy);
  EXPECT_EQ(moved.Get(5, 6), 2);
  EXPECT_EQ(copy.NodeCount(), 0); // NOLINT(bugprone-use-after-move): a moved-from grid is empty
  grid = moved;
  EXPECT_EQ(grid.Get(5, 6), 2);
}

TEST(QuadTreeCont, AddToAllKeepsNegativeCells) {
  QuadTreeCont<int32_t> grid(16, 16, -1);
  grid.Set(0, 0, 0);
  grid.Set(5, 9, 250);
  grid.AddToAll(100);
  EXPECT_EQ(grid.Get(0, 0), 100);
  EXPECT_EQ(grid.Get(5, 9), 350);
  EXPECT_EQ(grid.Get(1, 0), -1);
  EXPECT_EQ(grid.Get(15, 15), -1);

  QuadTreeCont<int32_t> uniform(16, 16, 10);
  uniform.AddToAll(100);
  EXPECT_EQ(uniform.Get(3, 3), 110);

  // Cells that become equal merge as Set would merge them.
  QuadTreeCont<int32_t> merging(16, 16, -1);
  merging.Set(2, 2, 0);
  // Only the cell at zero changes: it becomes -1 and equals its neighbours, which were negative
  // and stay at -1, so the nodes must go.
  merging.AddToAll(-1);
  EXPECT_EQ(merging.NodeCount(), 0);
  EXPECT_EQ(merging.Get(2, 2), -1);
}

// Records (0, 0) before the first step, because NextInGrid gives the square after its arguments.
// The limit of 100000 stops a walk that fails to end; the largest grid walked here has 64 * 60 =
// 3840 squares.
std::vector<std::pair<int, int>> WalkRealSquares(const QuadTreeCont<int32_t> &grid) {
  std::vector<std::pair<int, int>> squares;
  int x = 0, z = 0;
  do squares.emplace_back(x, z);
  while (grid.NextInGrid(x, z) && squares.size() < 100000);
  return squares;
}

TEST(QuadTreeCont, IterationFollowsTheQuadTreeOrder) {
  using Squares = std::vector<std::pair<int, int>>;
  EXPECT_EQ(WalkRealSquares(QuadTreeCont<int32_t>(3, 3, 0)),
            (Squares{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}));
  EXPECT_EQ(WalkRealSquares(QuadTreeCont<int32_t>(1, 1, 0)), (Squares{{0, 0}}));

  Squares big = WalkRealSquares(QuadTreeCont<int32_t>(16, 16, 0));
  ASSERT_EQ(big.size(), 256u);
  // Squares go row by row within a 4 x 4 block, then block by block: 16 squares to a block, and
  // four blocks side by side make 64 before z reaches 4.
  EXPECT_EQ(big[15], (std::pair{3, 3}));
  EXPECT_EQ(big[16], (std::pair{4, 0}));
  EXPECT_EQ(big[64], (std::pair{0, 4}));

  // Squares outside the real grid are skipped; the walk ends after the last.
  Squares narrow = WalkRealSquares(QuadTreeCont<int32_t>(5, 3, 0));
  ASSERT_EQ(narrow.size(), 15u);
  EXPECT_EQ(narrow.back(), (std::pair{4, 2}));
  for (auto [x, z] : narrow) EXPECT_TRUE(x < 5 && z < 3) << x << "," << z;

  // The plain walk covers the padded grid and ends at the padded size.
  QuadTreeCont<int32_t> grid(5, 3, 0);
  // The count starts at 1 for (0, 0), which the loop does not count; the padded 16 x 16 grid then
  // gives 256.
  int x = 0, z = 0, count = 1;
  for (grid.Next(x, z); x < 16; grid.Next(x, z)) ++count;
  EXPECT_EQ(count, 256);
  EXPECT_EQ(std::pair(x, z), std::pair(16, 16));
}

TEST(QuadTreeCont, EveryRealSquareIsVisitedOnce) {
  for (auto [w, h] : {std::pair{1, 7}, {7, 1}, {17, 5}, {5, 17}, {33, 33}, {64, 60}}) {
    QuadTreeCont<int32_t> grid(w, h, 0);
    std::vector<int> seen(size_t(w) * h, 0);
    for (auto [x, z] : WalkRealSquares(grid)) {
      ASSERT_TRUE(x < w && z < h) << x << "," << z;
      ++seen[size_t(z) * w + x];
    }
    for (int n : seen) EXPECT_EQ(n, 1) << w << " x " << h;
  }
}

} // namespace
