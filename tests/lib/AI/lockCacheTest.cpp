// The lock cache: the two 4-bit counters of a lock cell, the cells outside
// the map, fields made on demand and gone with their last reference, and
// fields that outlive the cache that made them.
#include <gtest/gtest.h>

#include "lib/AI/lockCache.hpp"
#include "tests/lib/Landscape/skyLandscapeFixture.hpp"

namespace {

TEST(LockField, CountersSaturateAndNeverWrap) {
  struct Case {
    bool flagged;
    int full; // the cell's byte after 20 locks
  } cases[] = {{true, 0x0F}, {false, 0xF0}};
  for (const Case &c : cases) {
    LockField field(0, 0, nullptr);
    for (int i = 0; i < 20; ++i) field.Lock(3, 7, c.flagged, true);
    EXPECT_EQ(field.Get(3, 7, false), c.full) << c.flagged;
    EXPECT_EQ(field.Get(7, 3, false), 0); // row after row
    for (int i = 0; i < 20; ++i) field.Lock(3, 7, c.flagged, false);
    EXPECT_EQ(field.Get(3, 7, false), 0) << c.flagged;
  }
}

TEST(LockField, FlaggedQuerySeesPlainLocksOnly) {
  LockField field(0, 0, nullptr);
  field.Lock(31, 31, false, true);
  field.Lock(31, 31, true, true);
  EXPECT_EQ(field.Get(31, 31, false), 0x11);
  EXPECT_EQ(field.Get(31, 31, true), 0x10);
  field.Lock(31, 31, false, false);
  EXPECT_EQ(field.Get(31, 31, true), 0);
  EXPECT_EQ(field.Get(31, 31, false), 0x01);
}

TEST(LockCache, LockedCellsThroughTheirSquaresField) {
  LockCache cache(4);
  Ref<LockField> field = cache.GetField(1, 2, true);
  ASSERT_NE(field.GetRef(), nullptr);
  EXPECT_EQ(field->X(), 1);
  EXPECT_EQ(field->Z(), 2);
  field->Lock(5, 6, false, true);
  EXPECT_EQ(cache.IsLocked(32 + 5, 64 + 6, false), 0x10);
  EXPECT_EQ(cache.IsLocked(32 + 5, 64 + 6, true), 0x10);
  EXPECT_EQ(cache.IsLocked(32 + 6, 64 + 5, false), 0);
  EXPECT_EQ(cache.GetField(1, 2, true).GetRef(), field.GetRef());
  EXPECT_EQ(cache.FieldCount(), 1);
}

TEST(LockCache, CellsAndSquaresOutsideTheMap) {
  LockCache cache(4);
  // Locks next to every edge of the map.
  Ref<LockField> first = cache.GetField(0, 0, true), last = cache.GetField(3, 3, true);
  first->Lock(0, 0, true, true);
  last->Lock(31, 31, true, true);
  ASSERT_EQ(cache.IsLocked(0, 0, false), 1);
  ASSERT_EQ(cache.IsLocked(127, 127, false), 1);
  const int outside[][2] = {{-1, 0}, {0, -1}, {128, 127}, {127, 128}, {-33, 0}};
  for (const auto &cell : outside) EXPECT_EQ(cache.IsLocked(cell[0], cell[1], false), 0) << cell[0] << "," << cell[1];

  const int squares[][2] = {{-1, 0}, {4, 0}, {0, 4}, {0, -1}};
  for (const auto &square : squares) EXPECT_EQ(cache.GetField(square[0], square[1], true).GetRef(), nullptr);
  EXPECT_EQ(cache.FieldCount(), 2);
}

TEST(LockCache, FieldsLiveWhileReferenced) {
  LockCache cache(8);
  EXPECT_EQ(cache.GetField(5, 5, false).GetRef(), nullptr);
  EXPECT_TRUE(cache.IsEmpty());

  Ref<LockField> a = cache.GetField(5, 5, true);
  Ref<LockField> b = cache.GetField(5, 5, true);
  Ref<LockField> other = cache.GetField(6, 5, true);
  a->Lock(1, 1, true, true);
  a.Free();
  EXPECT_EQ(cache.IsLocked(5 * 32 + 1, 5 * 32 + 1, false), 1); // still held by b
  b.Free();
  EXPECT_EQ(cache.GetField(5, 5, false).GetRef(), nullptr);
  EXPECT_EQ(cache.IsLocked(5 * 32 + 1, 5 * 32 + 1, false), 0);
  EXPECT_FALSE(cache.IsEmpty());
  other.Free();
  EXPECT_TRUE(cache.IsEmpty());
}

TEST(LockCache, FieldOutlivingItsCacheRemovesNothing) {
  Ref<LockField> field, kept;
  {
    LockCache cache(2);
    field = cache.GetField(1, 1, true);
    kept = cache.GetField(0, 1, true);
    EXPECT_TRUE(field->HasCache());
    kept.Free(); // released while the cache lives: taken out of it
    EXPECT_EQ(cache.FieldCount(), 1);
  }
  // The cache detached the field it left behind, which therefore takes
  // itself out of nothing when it goes.
  EXPECT_FALSE(field->HasCache());
  field->Lock(0, 0, false, true);
  EXPECT_EQ(field->Get(0, 0, false), 0x10);
  field.Free();
}

class LandscapeLockCacheTest : public ::testing::Test {
protected:
  void SetUp() override {
    scope.WriteSkyModels();
    scope.Configure({{"DefaultWorld", skytest::SkyKeys()}});
  }
  skytest::SkyLandscapeScope scope;
};

// A field held across the recreation of the AI caches belongs to the old
// cache: releasing it leaves the new cache's field of the same square and
// its count alone.
TEST_F(LandscapeLockCacheTest, FieldKeptAcrossNewAICaches) {
  Landscape &land = scope.Create();
  Ref<LockField> old = land.GetLockCache()->GetField(2, 3, true);
  old->Lock(4, 4, true, true);
  land.CreateAICaches();

  ILockCache *cache = land.GetLockCache();
  EXPECT_TRUE(cache->IsEmpty());
  Ref<LockField> now = cache->GetField(2, 3, true);
  EXPECT_NE(now.GetRef(), old.GetRef());
  now->Lock(9, 9, false, true);
  old.Free();
  EXPECT_FALSE(cache->IsEmpty());
  EXPECT_EQ(cache->GetField(2, 3, false).GetRef(), now.GetRef());
  EXPECT_EQ(cache->IsLocked(2 * 32 + 9, 3 * 32 + 9, false), 0x10);

  now.Free();
  EXPECT_TRUE(cache->IsEmpty());
  scope.lines.lines.clear();
  land.ClearCaches();
  EXPECT_FALSE(scope.lines.Has("_lockCache->IsEmpty()"));
}

TEST_F(LandscapeLockCacheTest, FieldReleasedAfterItsLandscape) {
  Landscape &land = scope.Create();
  Ref<LockField> field = land.GetLockCache()->GetField(0, 0, true);
  scope.lines.lines.clear();
  scope.Destroy();
  // Clearing the caches with a field held is reported.
  EXPECT_TRUE(scope.lines.Has("Assertion failed '_lockCache->IsEmpty()'"));
  field.Free();
}

} // namespace
