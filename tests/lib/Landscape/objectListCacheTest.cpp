// The caches of unused object and map-object lists (ageing by frames,
// eviction oldest first, release of an evicted list), their integrity check,
// and the file indexes of a streamed world with the landscape's square
// queries.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib/Landscape/objectListCache.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"

namespace {

using objlisttest::TestObject;

// A landscape of 16 x 16 squares as GLandscape; the frame number starts at 0.
class ObjectListCacheTest : public ::testing::Test {
protected:
  ObjectListCacheTest() { SetGlobalFrameNumber(0); }
  ~ObjectListCacheTest() override { SetGlobalFrameNumber(0); }

  // The list of square (x, z) with n static objects of 100 bytes each.
  ObjectListFull *Filled(int x, int z, int n) {
    // List() makes the square's list when it has none, so a test can fill any square in the grid
    // without preparing it first.
    ObjectListFull &list = scope.List(x, z);
    for (int i = 0; i < n; ++i) {
      // The local Ref ends with each pass and leaves the list as sole owner. A second reference
      // still alive at the release would make DoRelease log a RefCount error.
      Ref<TestObject> object = new TestObject(nullptr, ObjectId::Static(x, z, i));
      object->memory = 100;
      list.Add(object);
    }
    list.SetObjectsMemory(100 * n);
    return &list;
  }
  // Ends the frame: the caches age and the frame number advances.
  void Step(ObjectListCache &cache) {
    // The cache's lists and the frame number must advance together: Delete works out an entry's
    // age from its frame stamp. After one Step an entry stamped 0 is one frame old by number and
    // also sits in list 1.
    cache.Frame();
    FrameCounterStep();
  }
  // The counts are cumulative. Count(n) takes in the entries of age n or younger, so one new entry
  // gives 1, 1, 1 and Count(2) is the size of the whole cache.
  void ExpectCounts(const ObjectListCache &cache, int c0, int c1, int c2) {
    EXPECT_EQ(cache.Count(0), c0);
    EXPECT_EQ(cache.Count(1), c1);
    EXPECT_EQ(cache.Count(2), c2);
  }

  objlisttest::SquareListScope<> scope;
  banktest::FrameLines lines;
};

TEST_F(ObjectListCacheTest, AnEmptyCacheFreesNothing) {
  ObjectListCache cache;
  // FreeOneItem returns the bytes it freed, and 0 is the answer for a cache with nothing left to
  // evict.
  EXPECT_EQ(cache.FreeOneItem(), 0u);
  EXPECT_EQ(cache.Free(1000), 0u);
  ExpectCounts(cache, 0, 0, 0);
  EXPECT_EQ(cache.MemoryControlled(), 0u);
}

TEST_F(ObjectListCacheTest, AnEntryEvictedInItsFrameLeavesEveryCountAndTheSquare) {
  ObjectListCache cache;
  ObjectListFull *list = Filled(2, 3, 2);
  // Read before the eviction, because the release takes the static objects out and changes the
  // figure.
  const int size = list->GetMemoryUsed();
  cache.Add(list);
  // The cache holds one use of the list while it is cached. Eviction gives that use back, and at
  // zero the list is released.
  EXPECT_EQ(list->GetUsed(), 1);
  EXPECT_EQ(list->GetStoredSize(), size);
  ExpectCounts(cache, 1, 1, 1);
  EXPECT_EQ(cache.Memory(0), size);
  EXPECT_EQ(cache.FreeOneItem(), uint32_t(size));
  ExpectCounts(cache, 0, 0, 0);
  for (int age = 0; age < 3; ++age) EXPECT_EQ(cache.Memory(age), 0);
  // The released list lost its static objects and left its square.
  EXPECT_EQ(scope.land->GetObjectList(2, 3), nullptr);
  EXPECT_FALSE(lines.Has("Assertion failed"));
}

TEST_F(ObjectListCacheTest, FrameStepsMoveCountsAndOldEntriesCountOnlyInTheLastList) {
  ObjectListCache cache;
  // Lists of different lengths have different sizes, so a mix-up between entries would show in the
  // memory sums.
  ObjectListFull *a = Filled(0, 0, 1), *b = Filled(1, 0, 2);
  cache.Add(a);
  cache.Add(b);
  const int64_t both = a->GetMemoryUsed() + b->GetMemoryUsed();
  Step(cache);
  // Both entries went from age 0 to age 1: none is new any more, but both still fall within
  // Count(1) and Count(2).
  ExpectCounts(cache, 0, 2, 2);
  EXPECT_EQ(cache.Memory(0), 0);
  EXPECT_EQ(cache.Memory(1), both);
  EXPECT_EQ(cache.MemoryControlledRecent(), uint32_t(both));
  ObjectListFull *c = Filled(2, 0, 3);
  cache.Add(c);
  ExpectCounts(cache, 1, 3, 3);
  // MemoryControlled is the sum over all ages, while MemoryControlledRecent leaves out the entries
  // that reached the last list.
  EXPECT_EQ(cache.MemoryControlled(), uint32_t(cache.Memory(2)));
  EXPECT_EQ(cache.MemoryControlledRecent(), uint32_t(cache.Memory(1)));
  // c is stamped 1, and the three steps bring the frame number to 4. It reaches the last list
  // after two of them; the third makes its age by number 3, which is beyond the lists there are.
  Step(cache);
  Step(cache);
  Step(cache);
  ExpectCounts(cache, 0, 0, 3);
  // Stamped three frames ago: the age is clamped to 2.
  const int32_t cSize = c->GetMemoryUsed();
  // The clamped age decides which totals shrink. Only Count(2) and Memory(2) still include c, so
  // the younger totals must stay at 0.
  EXPECT_EQ(cache.Delete(c), cSize);
  ExpectCounts(cache, 0, 0, 2);
  EXPECT_EQ(cache.Memory(2), both);
}

TEST_F(ObjectListCacheTest, EvictionTakesTheOldestListFirst) {
  ObjectListCache cache;
  const int squares[4][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
  // Two steps bring this entry to list 2. The third step below leaves it there and moves the entry
  // of (1, 1) from list 0 to list 1.
  cache.Add(Filled(0, 0, 1)); // list 2
  Step(cache);
  Step(cache);
  cache.Add(Filled(1, 1, 1)); // list 1
  Step(cache);
  cache.Add(Filled(2, 2, 1)); // list 0, then the newest
  cache.Add(Filled(3, 3, 1));
  // The squares stand in the expected order of eviction, so after eviction k exactly the squares 0
  // to k have lost their lists. Within list 0 the entry added first, (2, 2), goes before (3, 3).
  for (int evicted = 0; evicted < 4; ++evicted) {
    EXPECT_GT(cache.FreeOneItem(), 0u);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(scope.land->GetObjectList(squares[i][0], squares[i][1]) == nullptr, i <= evicted)
          << "after eviction " << evicted << ", square " << i;
  }
  EXPECT_EQ(cache.FreeOneItem(), 0u);
}

TEST_F(ObjectListCacheTest, DestroyingACacheEvictsEveryEntry) {
  // Held by a Ref so that the test can choose the moment the cache is destroyed.
  Ref<ObjectListCache> cache = new ObjectListCache();
  cache->Add(Filled(4, 4, 1));
  Step(*cache);
  cache->Add(Filled(5, 4, 2));
  // This is the Ref's Free, which drops the only reference, not the cache's Free with its byte
  // amount. The entries are in lists 1 and 0, so the destructor has to empty more than one age.
  cache.Free();
  EXPECT_EQ(scope.land->GetObjectList(4, 4), nullptr);
  EXPECT_EQ(scope.land->GetObjectList(5, 4), nullptr);
}

// An object that takes a use of its list when it goes.
class UseTakingObject : public TestObject {
public:
  UseTakingObject(ObjectListFull *list, ObjectId id) : TestObject(nullptr, id), _list(list) {}
  ~UseTakingObject() override { _list->AddUsed(1); }

private:
  // Not owned. The destructor runs while the list is releasing its objects, so the list still
  // exists at that point.
  ObjectListFull *_list;
};

TEST_F(ObjectListCacheTest, AUseTakenDuringTheReleaseKeepsTheListInItsSquare) {
  ObjectListCache cache;
  ObjectListFull *list = &scope.List(6, 7);
  // The list is the only owner, so removing the object during the release destroys it there and
  // then.
  list->Add(new UseTakingObject(list, ObjectId::Static(6, 7, 0)));
  cache.Add(list);
  // The cache's use drops to 0 and starts the release; the object's destructor then raises the
  // count to 1 again. The landscape finds the list in use, reports it and leaves it in its square.
  cache.FreeOneItem();
  EXPECT_EQ(lines.Count("report: RefCount 1 for 6, 7"), 1);
  EXPECT_EQ(lines.Count("error: Release expected to be done"), 1);
  EXPECT_EQ(scope.land->GetObjectList(6, 7), list);
  // Gives back the use that the destructor took, as no cache holds the list now.
  list->AddUsed(-1);
}

TEST_F(ObjectListCacheTest, IntegrityNeedsAStaticObjectInEveryList) {
  struct Case {
    const char *name;
    bool staticObject, otherObject, passes;
  };
  const Case cases[] = {
      {"static and vehicle", true, true, true},
      {"vehicle only", false, true, false},
      {"empty", false, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The captured lines are shared by the cases, so they are emptied before each count.
    lines.lines.clear();
    auto cache = std::make_unique<ObjectListCache>();
    // With a sound entry first, the check has to go past the head of the cache to find the bad
    // one.
    cache->Add(Filled(8, 8, 1)); // a sound list in front
    ObjectListFull &list = scope.List(9, 9);
    if (c.staticObject) list.Add(new TestObject(nullptr, ObjectId::Static(9, 9, 0)));
    Ref<TestObject> vehicle = new TestObject(nullptr, ObjectId::Vehicle(5), Object::TypeVehicle);
    // The constructor argument sets only the kind; the static flag is separate.
    vehicle->SetStatic(false);
    if (c.otherObject) list.Add(vehicle);
    cache->Add(&list);
    EXPECT_EQ(cache->CheckIntegrity(), c.passes);
    EXPECT_EQ(lines.Count("report: No primary object found"), c.passes ? 0 : 1);
    // The cache points to the list of (9, 9), so it must go before that list is deleted. Deleting
    // the list gives the next case a fresh one.
    cache.reset();
    scope.land->DeleteObjectList(9, 9);
  }
}

TEST(ObjectListCacheKinds, WeightsNamesAndCachedMemory) {
  ObjectListCache objects;
  MapObjectListCache maps;
  EXPECT_FLOAT_EQ(objects.Priority(), 0.25f);
  EXPECT_FLOAT_EQ(maps.Priority(), 0.1f);
  EXPECT_STREQ(objects.GetDebugName().Data(), "Object lists");
  EXPECT_STREQ(maps.GetDebugName().Data(), "Map lists");
}

TEST(MapObjectListCacheTest, RefreshInTheSameFrameOnlyMovesTheEntry) {
  SetGlobalFrameNumber(3);
  MapObjectListCache cache;
  MapObjectListFull first, second;
  cache.Add(&first);
  cache.Add(&second);
  // Both lists are empty when cached and so have the same stored size, which is why the total
  // further down is 2 * size.
  const int32_t size = first.GetStoredSize();
  // The list grows while cached. A refresh within the same frame does not measure it again, so the
  // stored size and the totals keep the old figure.
  first.Add(std::make_unique<MapObjectPlain>(5));
  cache.Refresh(&first);
  // The refreshed entry goes to the end of its list, behind the entries that will be evicted
  // sooner.
  EXPECT_EQ(cache.List(0).First(), &second);
  EXPECT_EQ(cache.List(0).Last(), &first);
  EXPECT_EQ(first.GetFrameStored(), 3);
  EXPECT_EQ(first.GetStoredSize(), size);
  EXPECT_EQ(cache.Memory(0), 2 * size);
  // A later frame caches it anew: current stamp, new size, no new use.
  SetGlobalFrameNumber(4);
  cache.Refresh(&first);
  EXPECT_EQ(first.GetFrameStored(), 4);
  EXPECT_EQ(first.GetStoredSize(), first.GetMemoryUsed());
  EXPECT_GT(first.GetStoredSize(), size);
  EXPECT_EQ(first.GetUsed(), 1);
  // Eviction drops the cache's use and, at 0, the map objects.
  cache.FreeAll();
  EXPECT_EQ(first.Size(), 0);
  EXPECT_EQ(first.GetUsed(), 0);
  EXPECT_FALSE(first.IsInList());
  // No fixture resets the global frame number here, so the test does it for those that follow.
  SetGlobalFrameNumber(0);
}

// ---- indexes ----

// An 8 x 8 index whose offsets grow by 10 in quad-tree order: square i of
// the walk holds 10 i; the end offset is 640.
Ref<ObjectRectIndex> QuadOrderIndex() {
  Ref<ObjectRectIndex> index = new ObjectRectIndex();
  index->Dim(8, 8);
  int x = 0, z = 0, i = 0;
  // The body runs before the first step so that (0, 0) gets its offset; NextInGrid then answers
  // false after the 64th square, which holds 630.
  do index->Offsets().Set(x, z, 10 * i++);
  while (index->Offsets().NextInGrid(x, z));
  index->SetEndOffset(640);
  return index;
}

TEST(ObjectRectIndexTest, ANewIndexIsOneSquareHoldingMinusOne) {
  ObjectRectIndex index;
  EXPECT_EQ(index.Offsets().GetWidth(), 1);
  EXPECT_EQ(index.Offsets().GetHeight(), 1);
  EXPECT_EQ(index.Offsets()(0, 0), -1);
  EXPECT_EQ(index.GetEndOffset(), -1);
}

TEST(ObjectRectIndexTest, RangesFollowTheQuadTreeOrder) {
  Ref<ObjectRectIndex> index = QuadOrderIndex();
  int32_t start = 0, end = 0;
  // Square (3, 0) is followed by (0, 1) inside the first 4 x 4 block.
  EXPECT_TRUE(index->GetRange(3, 0, start, end));
  EXPECT_EQ(start, 30);
  EXPECT_EQ(end, 40);
  // (3, 3) is the 16th square and closes the first block, so its range of 150 to 160 ends where
  // (4, 0) begins.
  EXPECT_TRUE(index->GetRange(3, 3, start, end));
  EXPECT_EQ(end, 160);
  // False only says that no square follows. The range is still filled in, with the end offset as
  // its end.
  EXPECT_FALSE(index->GetRange(7, 7, start, end));
  EXPECT_EQ(start, 630);
  EXPECT_EQ(end, 640);
  EXPECT_FALSE(index->IsEmpty(3, 0));
  // (0, 1) now starts where (3, 0) starts, which leaves (3, 0) with the range 30 to 30. Equal
  // neighbours are allowed, so the integrity check still passes.
  index->Offsets().Set(0, 1, 30);
  EXPECT_TRUE(index->IsEmpty(3, 0));
  EXPECT_TRUE(index->CheckIntegrity());
}

TEST(ObjectRectIndexTest, IntegrityNamesTheFirstSquareOutOfOrder) {
  struct Case {
    const char *name;
    int x, z, offset;
    const char *report;
  };
  const Case cases[] = {
      {"sound", 0, 0, 0, nullptr},
      // (4, 0) follows (3, 3), which holds 150.
      {"decreasing", 4, 0, 145, "report: Offsets not monotone 4,0"},
      {"past the end", 7, 7, 641, "report: Offsets too large 7,7"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    banktest::FrameLines lines;
    Ref<ObjectRectIndex> index = QuadOrderIndex();
    // 641 is not below the 620 of the square before (7, 7), so the order holds and only the
    // comparison with the end offset of 640 can fail.
    if (c.report) index->Offsets().Set(c.x, c.z, c.offset);
    EXPECT_EQ(index->CheckIntegrity(), c.report == nullptr);
    if (c.report) EXPECT_EQ(lines.Count(c.report), 1);
    else EXPECT_TRUE(lines.lines.empty());
  }
}

TEST(ObjectRectIndexTest, TheLastSquareOfAGridSmallerThanItsPaddingEndsAtTheEnd) {
  ObjectRectIndex index;
  index.Dim(5, 3);
  index.Offsets().Init(0);
  // (4, 2) is the last square inside the 5 x 3 grid. The walk must skip the padded squares and end
  // here, so the range closes with the end offset.
  index.Offsets().Set(4, 2, 70);
  index.SetEndOffset(90);
  int32_t start = 0, end = 0;
  EXPECT_FALSE(index.GetRange(4, 2, start, end));
  EXPECT_EQ(start, 70);
  EXPECT_EQ(end, 90);
  EXPECT_TRUE(index.CheckIntegrity());
}

TEST_F(ObjectListCacheTest, SquareQueriesReadTheIndexesWhenThereAreSome) {
  Filled(1, 1, 1);
  // Without indexes a square with no list still counts as loaded, and its map objects count as
  // empty.
  EXPECT_TRUE(scope.land->IsObjectListLoaded(5, 5));
  EXPECT_TRUE(scope.land->IsMapObjectListEmpty(5, 5));
  Ref<ObjectRectIndex> objects = new ObjectRectIndex();
  Ref<MapObjectRectIndex> maps = new MapObjectRectIndex();
  maps->Dim(16, 16);
  maps->Offsets().Init(0);
  // (0, 0) gets the range 0 to 20 and is the square that holds map objects.
  maps->Offsets().Set(1, 0, 20);
  maps->SetEndOffset(20);
  scope.land->SetObjectIndexes(objects, maps);
  // With indexes set, (1, 1) is loaded because it has a list, while (5, 5), which has none, no
  // longer counts as loaded.
  EXPECT_TRUE(scope.land->IsObjectListLoaded(1, 1));
  EXPECT_FALSE(scope.land->IsObjectListLoaded(5, 5));
  EXPECT_FALSE(scope.land->IsMapObjectListEmpty(0, 0));
  EXPECT_TRUE(scope.land->IsMapObjectListEmpty(1, 0));
  scope.land->SetObjectIndexes(nullptr, nullptr);
}

} // namespace
