// The ground clutter cache: its grid and out-of-view table, clearing,
// invalidation under objects and giving memory back.
#include <gtest/gtest.h>

#include <vector>

#include "lib/Clutter/clutterCache.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/layerMasks.hpp"
#include "tests/lib/Clutter/clutterFixtures.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"

namespace {

// A landscape of 2 x 2 squares of 64 m over 8 x 8 terrain cells of 16 m.
class ClutterCacheTest : public ::testing::Test {
protected:
  // Squares of 64 m over cells of 16 m give 4 cells a side, the last argument of every SetGrid
  // call here. EXPECT is used because ASSERT cannot return from a constructor.
  ClutterCacheTest() { EXPECT_TRUE(land().SetDimensions(2, 2, 8, 8, 64)); }
  Landscape &land() { return *scope.landscape; }
  GroundClutterCache &cache() { return *land().GetClutterCache(); }
  // A cell with one instance, out of view.
  Ref<GroundClutterCacheItem> OutOfView(int x, int z) {
    // The caller gets a reference of its own, so an item outlives its removal from the cache and
    // can still be inspected.
    Ref<GroundClutterCacheItem> item = new GroundClutterCacheItem(x, z);
    item->InstancesOf(&type).Add(ClutterInstance());
    cache().AddOutOfView(item);
    return item;
  }

  landtest::LandscapeScope<> scope;
  ClutterInfo type;
};

TEST_F(ClutterCacheTest, ANewCacheIsEmptyAndNamedForFreeOnDemand) {
  EXPECT_EQ(cache().OutOfViewBuckets(), GroundClutterCache::InitialBuckets);
  EXPECT_EQ(cache().GridWidth(), 0);
  EXPECT_EQ(cache().GetDebugName(), RString("Clutter"));
  EXPECT_FLOAT_EQ(cache().Priority(), 0.01f);
  EXPECT_NE(land().GetClutterPosMapCache(), nullptr) << "the position maps live in the clutter cache";
}

TEST_F(ClutterCacheTest, ClearEmptiesTheGridTheTableAndTheAgeList) {
  // These references keep the cells alive through Clear, which makes the counter checks at the end
  // possible.
  std::vector<Ref<GroundClutterCacheItem>> items;
  // 61 is one more than 4 x 15, and the table then grows to 2 x 15 + 1 = 31 buckets. The keys i %
  // 8 and i / 8 never repeat.
  for (int i = 0; i < 61; ++i) items.push_back(OutOfView(i % 8, i / 8));
  EXPECT_EQ(cache().OutOfViewBuckets(), 31) << "the 61st cell grows 15 buckets to 31";
  // Every cell must still be found under its key after the move to the larger table.
  for (int i = 0; i < 61; ++i) EXPECT_EQ(cache().FindOutOfView(i % 8, i / 8), items[size_t(i)].GetRef());
  cache().SetGrid(0, 0, 1, 1, 4);
  Ref<GroundClutterCacheItem> inView = new GroundClutterCacheItem(1, 1);
  cache().SetGridCell(1, 1, inView);
  ASSERT_EQ(cache().GridCell(1, 1), inView.GetRef());
  // Makes sure there is something to give back, or the zero expected after Clear would prove
  // nothing.
  EXPECT_GT(cache().MemoryControlled(), 0u);

  cache().Clear();
  EXPECT_EQ(cache().GridWidth(), 0);
  EXPECT_EQ(cache().GridCell(1, 1), nullptr);
  EXPECT_EQ(cache().OutOfViewBuckets(), GroundClutterCache::InitialBuckets);
  EXPECT_EQ(cache().OutOfViewCount(), 0);
  EXPECT_EQ(cache().AgeListCount(), 0);
  EXPECT_EQ(cache().MemoryControlled(), 0u);
  int x0, z0, xEnd, zEnd;
  cache().GetRectangle(x0, z0, xEnd, zEnd);
  EXPECT_EQ(xEnd, 0);
  EXPECT_EQ(zEnd, 0);
  // A count of 1 is the test's own reference: neither the table, the grid nor the age list holds
  // the cell any more.
  for (const Ref<GroundClutterCacheItem> &item : items) EXPECT_EQ(item->RefCounter(), 1) << "freed by the cache";
  EXPECT_EQ(inView->RefCounter(), 1);
}

TEST_F(ClutterCacheTest, FlushClutterCachesFreesTheMasksAndTheCells) {
  Ref<TexMaterial> material = new TexMaterial();
  material->SetShaders(PSTerrainX, VSTerrain);
  material->SetStageTexture(TerrainMaskStage, cluttertest::PixelTexture::Plain(0xFF0000FF));
  bool ready = false;
  // Fills the mask cache first, so that the count of 0 after the flush means something was freed.
  ASSERT_NE(land().GetLayerMaskCache()->Get(material, true, ready), nullptr);
  OutOfView(3, 3);
  land().FlushClutterCaches();
  EXPECT_EQ(land().GetLayerMaskCache()->Count(), 0);
  EXPECT_EQ(cache().OutOfViewCount(), 0);
}

TEST_F(ClutterCacheTest, InvalidateClutterFreesTheCellsUnderTheCircle) {
  for (int z = 0; z < 8; ++z)
    for (int x = 0; x < 8; ++x) OutOfView(x, z);
  // Centre (40, 40), radius 10: round(30 / 16 - 0.5) = 1 .. round(50 / 16 - 0.5) = 3.
  land().InvalidateClutter(Vector3P(40, 0, 40), 10);
  for (int z = 0; z < 8; ++z)
    for (int x = 0; x < 8; ++x) {
      // The range applies to x and z separately, so the corners go too: cell (1, 1) ends at (32,
      // 32), about 11.3 m from the centre, and is freed although the radius is 10.
      const bool under = x >= 1 && x <= 3 && z >= 1 && z <= 3;
      EXPECT_EQ(cache().FindOutOfView(x, z) == nullptr, under) << x << "," << z;
    }
  EXPECT_EQ(cache().OutOfViewCount(), 64 - 9);
}

TEST_F(ClutterCacheTest, InvalidatingACellInViewSendsTheGridOutOfView) {
  cache().SetGrid(0, 0, 1, 1, 4); // square (0, 0): cells 0 .. 3
  for (int z = 0; z < 4; ++z)
    for (int x = 0; x < 4; ++x) cache().SetGridCell(x, z, new GroundClutterCacheItem(x, z));
  // Cell (2, 1) lies in the grid, so the whole grid is given up: the other 16 - 1 = 15 cells move
  // to the table.
  cache().Invalidate(land(), 2, 1);
  EXPECT_EQ(cache().GridWidth(), 0);
  int x0, z0, xEnd, zEnd;
  cache().GetRectangle(x0, z0, xEnd, zEnd);
  EXPECT_EQ(xEnd - x0, 0) << "the next update rebuilds the grid";
  EXPECT_EQ(cache().OutOfViewCount(), 15);
  EXPECT_EQ(cache().FindOutOfView(2, 1), nullptr) << "the invalidated cell itself is freed";
  EXPECT_NE(cache().FindOutOfView(3, 3), nullptr);

  // Outside the rectangle only a cell of that key goes.
  cache().SetGrid(0, 0, 1, 1, 4);
  // Key (5, 5) lies outside cells 0 .. 3 of the new grid and raises the count from 15 to 16; the
  // invalidation brings it back to 15 and leaves the grid standing.
  OutOfView(5, 5);
  cache().Invalidate(land(), 5, 5);
  EXPECT_EQ(cache().GridWidth(), 4);
  EXPECT_EQ(cache().FindOutOfView(5, 5), nullptr);
  EXPECT_EQ(cache().OutOfViewCount(), 15);
}

TEST_F(ClutterCacheTest, FreeOneItemTakesTheOldestCellFirst) {
  Ref<GroundClutterCacheItem> old = OutOfView(0, 0);
  // The two ageing steps come between the insertions, so the first cell is clearly older than the
  // second.
  cache().AgeRecent();
  cache().AgeRecent();
  Ref<GroundClutterCacheItem> recent = OutOfView(1, 0);
  // The return value is the memory freed. The size can still be read after the cache lets go,
  // because the test holds the cell.
  EXPECT_EQ(cache().FreeOneItem(), uint32_t(old->BookedSize()));
  EXPECT_EQ(cache().FindOutOfView(0, 0), nullptr);
  EXPECT_EQ(cache().FindOutOfView(1, 0), recent.GetRef());
  EXPECT_EQ(cache().FreeAll(), uint32_t(recent->BookedSize()));
  // With nothing left the answer is 0, which tells a caller to stop asking.
  EXPECT_EQ(cache().FreeOneItem(), 0u);
}

TEST(ClutterCacheItemTest, InstancesGroupByTypeInOrderOfFirstAppearance) {
  ClutterInfo a, b;
  GroundClutterCacheItem item(0, 0);
  // The second type declared is added first, so the order checked below can only come from
  // insertion. The third call finds the existing group of b again, giving it 2 instances and a 1.
  item.InstancesOf(&b).Add(ClutterInstance());
  item.InstancesOf(&a).Add(ClutterInstance());
  item.InstancesOf(&b).Add(ClutterInstance());
  ASSERT_EQ(item.TypeCount(), 2);
  EXPECT_EQ(item.Type(0), &b);
  EXPECT_EQ(item.Instances(0).Size(), 2);
  EXPECT_EQ(item.Instances(1).Size(), 1);
}

} // namespace
