// The file form of quad-tree grids: round trips of every cell width, the
// exact bytes of small grids, and files that nest too deep or end early.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "El/QStream/serializeBin.hpp"
#include "Es/Containers/quadtreeCont.hpp"

namespace {

template <class Type>
std::string SaveGridBytes(QuadTreeCont<Type> &grid) {
  QOStrStream out;
  SerializeBinStream f(&out);
  grid.SerializeBin(f);
  EXPECT_EQ(f.GetError(), LSOK);
  return std::string(out.Data(), out.DataSize());
}

template <class Type>
LSError LoadGridBytes(QuadTreeCont<Type> &grid, const std::string &bytes) {
  QIStrStream in(bytes.data(), uint32_t(bytes.size()));
  SerializeBinStream f(&in);
  grid.SerializeBin(f);
  return f.GetError();
}

std::string QuadTreeLe16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
std::string QuadTreeLe32(uint32_t v) { return QuadTreeLe16(uint16_t(v)) + QuadTreeLe16(uint16_t(v >> 16)); }

TEST(QuadTreeFile, SmallGridsHaveTheirFixedBytes) {
  QuadTreeCont<int32_t> single(1, 1, 0x01020304);
  EXPECT_EQ(SaveGridBytes(single), std::string(1, '\0') + QuadTreeLe32(0x01020304));

  // 16-bit cells: x even in the low half of the slot.
  QuadTreeCont<uint16_t> pair(2, 1, 0);
  pair.Set(0, 0, 0x1111);
  pair.Set(1, 0, 0x2222);
  EXPECT_EQ(SaveGridBytes(pair), std::string(1, '\0') + QuadTreeLe32(0x22221111));

  // 8-bit cells: byte (x and 1) + 2 x (z and 1).
  QuadTreeCont<uint8_t> quad(2, 2, 0);
  quad.Set(1, 0, 0xAA);
  quad.Set(0, 1, 0xBB);
  EXPECT_EQ(SaveGridBytes(quad), std::string(1, '\0') + QuadTreeLe32(0x00BBAA00));

  // One node: flag 1, an empty mask, 16 leaves.
  QuadTreeCont<int32_t> node(4, 4, 0);
  node.Set(1, 0, 7);
  std::string expected = std::string(1, '\1') + QuadTreeLe16(0);
  for (int i = 0; i < 16; ++i) expected += QuadTreeLe32(i == 1 ? 7 : 0);
  EXPECT_EQ(SaveGridBytes(node), expected);
}

template <class Type>
void ExpectQuadTreeRoundTrip(int width, int height, unsigned seed) {
  SCOPED_TRACE(testing::Message() << sizeof(Type) << " bytes, " << width << " x " << height);
  std::mt19937 random(seed);
  QuadTreeCont<Type> grid(width, height, Type(0));
  for (int z = 0; z < height; ++z)
    for (int x = 0; x < width; ++x) {
      // Random cells, with a uniform region in the lower right quarter.
      bool uniform = x >= width / 2 && z >= height / 2;
      grid.Set(x, z, uniform ? Type(5) : Type(random()));
    }
  std::string bytes = SaveGridBytes(grid);

  QuadTreeCont<Type> back(width, height, Type(0));
  ASSERT_EQ(LoadGridBytes(back, bytes), LSOK);
  for (int z = 0; z < back.GetPaddedHeight(); ++z)
    for (int x = 0; x < back.GetPaddedWidth(); ++x) ASSERT_EQ(back.Get(x, z), grid.Get(x, z)) << x << "," << z;
  EXPECT_EQ(back.NodeCount(), grid.NodeCount());
  EXPECT_EQ(SaveGridBytes(back), bytes);
}

TEST(QuadTreeFile, GridsReadBackEqualAndWriteTheSameBytes) {
  ExpectQuadTreeRoundTrip<int32_t>(37, 29, 1);
  ExpectQuadTreeRoundTrip<uint16_t>(64, 64, 2);
  ExpectQuadTreeRoundTrip<uint8_t>(50, 70, 3);
  ExpectQuadTreeRoundTrip<int8_t>(3, 3, 4);
  ExpectQuadTreeRoundTrip<int32_t>(1, 1, 5);
}

TEST(QuadTreeFile, ReadingReplacesWhatTheGridHeld) {
  QuadTreeCont<int32_t> grid(16, 16, -1);
  grid.Set(3, 3, 1);
  grid.Set(12, 9, 2);
  ASSERT_EQ(LoadGridBytes(grid, std::string(1, '\0') + QuadTreeLe32(9)), LSOK);
  EXPECT_EQ(grid.NodeCount(), 0);
  EXPECT_EQ(grid.Get(12, 9), 9);
}

TEST(QuadTreeFile, ANodeOfSixteenEqualLeavesMergesOnRead) {
  std::string bytes = std::string(1, '\1') + QuadTreeLe16(0);
  for (int i = 0; i < 16; ++i) bytes += QuadTreeLe32(4);
  QuadTreeCont<int32_t> grid(4, 4, 0);
  ASSERT_EQ(LoadGridBytes(grid, bytes), LSOK);
  EXPECT_FALSE(grid.IsTree());
  EXPECT_EQ(grid.NodeCount(), 0);
  EXPECT_EQ(grid.Get(2, 3), 4);
}

// A node of leaves 0 to 15, under `depth` nodes that each have it (or the
// next one) as the child of slot 0 and leaves of 100 elsewhere.
std::string QuadTreeNestedFile(int depth) {
  std::string bytes = std::string(1, '\1');
  for (int level = 0; level < depth; ++level) bytes += QuadTreeLe16(1);
  bytes += QuadTreeLe16(0);
  for (int i = 0; i < 16; ++i) bytes += QuadTreeLe32(uint32_t(i));
  for (int level = 0; level < depth; ++level)
    for (int i = 1; i < 16; ++i) bytes += QuadTreeLe32(100);
  return bytes;
}

TEST(QuadTreeFile, BadFilesFailWithTheFormatErrorAndLeaveAUniformGrid) {
  struct Case {
    const char *what;
    int size;
    std::string bytes;
  };
  // Two node levels fit a 16 x 16 grid; a third is complete but too deep.
  std::string good = QuadTreeNestedFile(1);
  const Case cases[] = {
      {"mask bit on the lowest level", 16, QuadTreeNestedFile(2)},
      {"mask bit on the root of a one-level grid", 4, std::string(1, '\1') + QuadTreeLe16(1) + std::string(200, '\1')},
      {"node of a grid without levels", 1, std::string(1, '\1') + QuadTreeLe16(0) + std::string(64, '\0')},
      {"empty", 16, ""},
      {"ends in the root leaf", 16, std::string(1, '\0') + "ab"},
      {"ends in a mask", 16, std::string(1, '\1') + "x"},
      {"ends in a child", 16, good.substr(0, 40)},
      {"ends in the last leaf", 16, good.substr(0, good.size() - 1)},
      // Nesting as deep as the data allows: refused at the lowest level.
      {"endless nesting", 1024, std::string(1, '\1') + std::string(4096, '\1')},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QuadTreeCont<int32_t> grid(c.size, c.size, -1);
    grid.Set(0, 0, 3);
    EXPECT_EQ(LoadGridBytes(grid, c.bytes), LSUnsupportedFormat);
    EXPECT_EQ(grid.NodeCount(), 0);
    EXPECT_EQ(grid.Get(0, 0), -1);
  }
  QuadTreeCont<int32_t> grid(16, 16, -1);
  ASSERT_EQ(LoadGridBytes(grid, good), LSOK);
  EXPECT_EQ(grid.Get(1, 0), 1);
  EXPECT_EQ(grid.Get(3, 3), 15);
  EXPECT_EQ(grid.Get(4, 0), 100);
}

} // namespace
