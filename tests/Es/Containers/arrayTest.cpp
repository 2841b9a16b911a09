/*
 * Checks the growing array and its allocators by exact capacities, block addresses, and counts of
 * live elements and heap calls. Replaceable global memory functions make heap traffic visible,
 * while element types with live counters show missed or doubled destruction. The later tests give
 * arrays storage outside the heap: a caller's buffer, room inside the object, or a block of the
 * main data stack. They follow an array as it outgrows that storage and moves to the heap. Scopes
 * matter throughout, since counts taken after a closing brace include what the destructors
 * released.
 */
#include "Es/Containers/array.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "Es/Containers/scratchArray.hpp"
#include "Es/Memory/dataStack.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "tests/Es/Containers/tracked.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

const char *const OutOfRangeLine = "Es/Containers/array(844) : Array index out of range\n";

// Copies the elements out so that a whole array can be compared with one expected list.
std::vector<int> Contents(const AutoArray<int> &a) { return std::vector<int>(a.begin(), a.end()); }

// Memory functions that count blocks and can pretend to resize in place.
class CountingMemFunctions : public MemFunctions {
public:
  int news = 0, deletes = 0, resizes = 0;
  bool resizeInPlace = false;
  // A block has at least 1024 bytes whatever was asked, which is what lets TryResize agree to
  // growth without doing any work.
  void *New(size_t size) override {
    ++news;
    return MemFunctions::New(size < 1024 ? 1024 : size);  // room for in-place growth
  }
  void Delete(void *mem) override {
    // Deleting null is passed on but not counted, so the counter matches real blocks only.
    if (mem) ++deletes;
    MemFunctions::Delete(mem);
  }
  // The attempt is counted even when refused. Sizes above 1024 are refused because the block may
  // not be that large.
  bool TryResize(void *, size_t size) override {
    ++resizes;
    return resizeInPlace && size <= 1024;
  }
};

// Swaps the global memory functions for the length of a scope. Declare it after the functions
// object and before the arrays, so that the arrays free their blocks while the same functions are
// still installed.
class InstalledMemFunctions {
public:
  explicit InstalledMemFunctions(MemFunctions *f) : _previous(InstallMemFunctions(f)) {}
  ~InstalledMemFunctions() { InstallMemFunctions(_previous); }

private:
  MemFunctions *_previous;
};

struct Counted : RefCount {
  // The counter is shared by all tests that use this type, so a test sets it to zero before
  // counting.
  static int &Live() {
    static int live = 0;
    return live;
  }
  Counted() { ++Live(); }
  ~Counted() override { --Live(); }
};

} // namespace

TEST(AutoArray, CapacityGrowsByHalfWithAMinimumOf32) {
  AutoArray<int> a;
  EXPECT_EQ(a.MaxSize(), 0);
  EXPECT_EQ(a.Data(), nullptr);
  // Pairs of element count and the capacity expected right after that Add. A full array grows by
  // max(32, capacity / 2): 32 + 32 = 64, 64 + 32 = 96, then 96 + 48 = 144.
  const int expected[][2] = {{1, 32}, {33, 64}, {65, 96}, {97, 144}};
  int next = 0;
  for (int i = 1; i <= 97; ++i) {
    a.Add(i);
    if (next < 4 && expected[next][0] == i) {
      EXPECT_EQ(a.MaxSize(), expected[next][1]) << "after element " << i;
      ++next;
    }
  }
  ASSERT_EQ(a.Size(), 97);
  for (int i = 0; i < 97; ++i) EXPECT_EQ(a[i], i + 1);
}

TEST(AutoArray, TheCapacityConstructorGivesExactlyTheRoomAskedThenGrowthFollowsTheRule) {
  struct Point3 {
    float x, y, z;
  };
  const AutoArray<Point3> none;
  EXPECT_EQ(none.Size(), 0);
  EXPECT_EQ(none.MaxSize(), 0);
  EXPECT_EQ(none.Data(), nullptr);
  for (int capacity : {1, 10, 100}) {
    const AutoArray<Point3> points(capacity);
    const AutoArray<int> ints(capacity);
    EXPECT_EQ(points.MaxSize(), capacity);
    EXPECT_EQ(ints.MaxSize(), capacity);
    EXPECT_EQ(points.Size(), 0);
    EXPECT_EQ(ints.Size(), 0);
  }
  // Add to a full array grows by max(32, capacity / 2); Resize to n past
  // the capacity reserves n - 1 + that growth.
  struct Case {
    int capacity, resize, expected;
  };
  // A resize of -1 selects the Add path. The results are 10 + 32 = 42, 100 + 50 = 150, 19 + 32 =
  // 51, no change at 100 because 20 fits, and 119 + 50 = 169.
  const Case cases[] = {{10, -1, 42}, {100, -1, 150}, {10, 20, 51}, {100, 20, 100}, {100, 120, 169}};
  for (const Case &c : cases) {
    AutoArray<Point3> a(c.capacity);
    if (c.resize < 0) {
      // Fills the array to its capacity, so that the following Add has to grow it.
      a.Resize(c.capacity);
      a.Add(Point3{1, 2, 3});
    } else {
      a.Resize(c.resize);
    }
    EXPECT_EQ(a.MaxSize(), c.expected) << c.capacity << " " << c.resize;
  }
}

TEST(AutoArray, OutOfRangeDeleteReportsAndKeepsTheArray) {
  struct Case {
    int index, n;
  };
  // With five elements, {4, 2} starts inside but runs one past the end, and {5, 1} starts at the
  // end. In the last case index + n does not fit in an int, so a check that adds the two could be
  // fooled.
  const Case cases[] = {{4, 2}, {-1, 1}, {5, 1}, {0, 6}, {0, -1}, {2147483647, 1}};
  for (const Case &c : cases) {
    AutoArray<int> a;
    for (int i = 0; i < 5; ++i) a.Add(i * 10);
    testsupport::DebugCapture capture;
    a.Delete(c.index, c.n);
    EXPECT_EQ(capture.Text(), OutOfRangeLine) << c.index << "," << c.n;
    EXPECT_EQ(Contents(a), (std::vector<int>{0, 10, 20, 30, 40})) << c.index << "," << c.n;
    EXPECT_EQ(a.MaxSize(), 32);
  }
}

TEST(AutoArray, DeleteMovesTheTailDown) {
  AutoArray<int> a;
  for (int i = 0; i < 6; ++i) a.Add(i);
  testsupport::DebugCapture capture;
  // Takes out indices 1 and 2, after which 3, 4 and 5 move down by two places.
  a.Delete(1, 2);
  EXPECT_EQ(Contents(a), (std::vector<int>{0, 3, 4, 5}));
  // Without a count one element goes, here the last one, so there is no tail to move.
  a.Delete(3);
  EXPECT_EQ(Contents(a), (std::vector<int>{0, 3, 4}));
  // A count of zero is valid: nothing changes and nothing is reported.
  a.Delete(0, 0);
  EXPECT_EQ(Contents(a), (std::vector<int>{0, 3, 4}));
  EXPECT_EQ(capture.Text(), "");
}

TEST(AutoArray, ObjectElementsAreConstructedAndDestroyedOnce) {
  Tracked::Live() = 0;
  {
    AutoArray<Tracked> a;
    // The temporaries are gone at the end of their statements, so 40 live objects means that the
    // reallocation destroyed the old ones.
    for (int i = 0; i < 40; ++i) a.Add(Tracked(i));  // one reallocation at 33
    EXPECT_EQ(Tracked::Live(), 40);
    // Removes the values 5, 6 and 7. Value 8 then sits at index 5, and the last value, 39, at
    // index 36.
    a.Delete(5, 3);
    EXPECT_EQ(Tracked::Live(), 37);
    EXPECT_EQ(a[5].value, 8);
    EXPECT_EQ(a[36].value, 39);
    a.Resize(50);
    EXPECT_EQ(Tracked::Live(), 50);
    a.Insert(0, Tracked(-1));
    EXPECT_EQ(a[0].value, -1);
    EXPECT_EQ(a[1].value, 0);
    EXPECT_EQ(Tracked::Live(), 51);
    // A capacity below the size cuts the array: 41 of the 51 elements must be destroyed, not just
    // forgotten.
    a.Realloc(10);
    EXPECT_EQ(a.Size(), 10);
    EXPECT_EQ(a.MaxSize(), 10);
    EXPECT_EQ(Tracked::Live(), 10);
  }
  EXPECT_EQ(Tracked::Live(), 0);
}

TEST(AutoArray, ResizeOfReferencesGivesNullElementsAndReleasesSurplus) {
  Counted::Live() = 0;
  AutoArray<Ref<Counted>> a;
  a.Resize(10);
  // Growing from nothing reserves 10 - 1 + 32 = 41.
  EXPECT_EQ(a.MaxSize(), 41);
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(a[i].IsNull());
  for (int i = 0; i < 10; ++i) a[i] = new Counted;
  EXPECT_EQ(Counted::Live(), 10);
  // The six references cut off were the only owners, so their objects die at once although the
  // capacity may stay.
  a.Resize(4);
  EXPECT_EQ(Counted::Live(), 4);
  a.Clear();
  EXPECT_EQ(Counted::Live(), 0);
  EXPECT_EQ(a.MaxSize(), 0);
  EXPECT_EQ(a.Data(), nullptr);
}

TEST(AutoArray, CopiesShareReferencesAndCopyDestroysSurplus) {
  AutoArray<RString> a;
  a.Add(RString("one"));
  a.Add(RString("two"));
  a.Add(RString("three"));
  AutoArray<RString> b(a);
  EXPECT_EQ(b.Size(), 3);
  // Copying the array copies references: both elements point to the same string data, now counted
  // twice.
  EXPECT_EQ(b[1].GetRef(), a[1].GetRef());
  EXPECT_EQ(a[1].RefCounter(), 2);
  AutoArray<RString> c;
  c.Add(RString("x"));
  // The string "three" now has three holders: a, b and c. The Copy of a single element below
  // destroys c's other two, which brings the count back to 2.
  c = b;
  EXPECT_EQ(a[2].RefCounter(), 3);
  c.Copy(a.Data(), 1);
  EXPECT_EQ(c.Size(), 1);
  EXPECT_EQ(a[2].RefCounter(), 2);
  const AutoArray<RString> &self = c;  // self-assignment through a reference
  // Releasing the old elements before copying would lose the string here, as source and target are
  // the same.
  c = self;
  EXPECT_STREQ(c[0].Data(), "one");
}

TEST(AutoArray, AddOfItsOwnElementSurvivesReallocation) {
  AutoArray<RString> a;
  for (int i = 0; i < 32; ++i) a.Add(RString(i == 0 ? "first" : "other"));
  // Makes sure that the next Add reallocates; with room to spare the test would prove nothing.
  ASSERT_EQ(a.Size(), a.MaxSize());
  // The argument lives in the block that this Add replaces, so its value must be taken before the
  // old block is given up.
  a.Add(a[0]);
  EXPECT_STREQ(a[32].Data(), "first");
  AutoArray<int> b;
  for (int i = 0; i < 32; ++i) b.Add(i + 7);
  // The same case for plain integers, where a stale read would give a wrong number rather than a
  // broken reference.
  b.Add(b[0]);
  EXPECT_EQ(b[32], 7);
}

TEST(AutoArray, AccessMakesTheElementExist) {
  AutoArray<Ref<Counted>> a;
  // On an empty array this creates elements 0 to 4, the untouched ones being null references. A
  // lower index later does not shrink it.
  a.Access(4) = new Counted;
  EXPECT_EQ(a.Size(), 5);
  EXPECT_TRUE(a[3].IsNull());
  EXPECT_TRUE(a[4].NotNull());
  a.Access(2);
  EXPECT_EQ(a.Size(), 5);
}

TEST(AutoArray, ReserveReallocatesOnlyOutsideTheRange) {
  AutoArray<int> a;
  // Capacity 0 is below the minimum of 10, so the array takes the maximum, 20. That lies within 5
  // to 25 and stays, but exceeds 8 and is cut to 8.
  a.Reserve(10, 20);
  EXPECT_EQ(a.MaxSize(), 20);
  a.Reserve(5, 25);
  EXPECT_EQ(a.MaxSize(), 20);
  a.Reserve(1, 8);
  EXPECT_EQ(a.MaxSize(), 8);
}

TEST(AutoArray, StorageComesFromTheGlobalMemoryFunctions) {
  CountingMemFunctions counting;
  {
    InstalledMemFunctions installed(&counting);
    AutoArray<int> a;
    // The first Add takes one block and the 33rd takes another, after the attempt to resize in
    // place was refused. The first block is then freed.
    for (int i = 0; i < 33; ++i) a.Add(i);
    EXPECT_EQ(counting.news, 2);
    EXPECT_EQ(counting.deletes, 1);
    EXPECT_EQ(counting.resizes, 1);  // tried in place first
    a.Clear();
    EXPECT_EQ(counting.deletes, 2);

    // A block that can grow in place is kept.
    counting.resizeInPlace = true;
    AutoArray<int> b;
    // All growth fits the one block, since the final 144 integers need 576 bytes, below the limit
    // of 1024.
    for (int i = 0; i < 100; ++i) b.Add(i);
    EXPECT_EQ(counting.news, 3);
    EXPECT_EQ(b.MaxSize(), 144);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(b[i], i);
  }
  // Leaving the scope must put the earlier functions back, or later tests would use a counter that
  // no longer exists.
  EXPECT_EQ(GMemFunctions, DefaultMemFunctions());
}

TEST(AutoArray, MoveTakesTheBlockOver) {
  AutoArray<int> a;
  a.Add(1);
  const int *data = a.Data();
  AutoArray<int> b(std::move(a));
  // The same address shows that the block itself changed hands and no elements were copied.
  EXPECT_EQ(b.Data(), data);
  EXPECT_EQ(a.Size(), 0);
  EXPECT_EQ(a.Data(), nullptr);
}

namespace {
struct Record36 {
  int32_t v[9];
};
static_assert(sizeof(Record36) == 36);
} // namespace

TEST(MemAllocSA, ScratchStorageThenGlobalHeap) {
  // Room for exactly 32 records of 36 bytes, the capacity a first Add asks for.
  alignas(8) char storage[1152];
  CountingMemFunctions counting;
  InstalledMemFunctions installed(&counting);
  {
    MemAllocSA alloc(storage, sizeof(storage));
    AutoArray<Record36, MemAllocSA> a(alloc);
    a.Add(Record36{{0}});
    EXPECT_EQ(a.MaxSize(), 32);
    EXPECT_EQ(static_cast<void *>(a.Data()), static_cast<void *>(storage));
    for (int i = 1; i < 32; ++i) a.Add(Record36{{i}});
    EXPECT_EQ(counting.news, 0);
    // The 33rd record no longer fits, so the elements must be carried over to a heap block.
    a.Add(Record36{{32}});
    EXPECT_EQ(counting.news, 1);
    EXPECT_NE(static_cast<void *>(a.Data()), static_cast<void *>(storage));
    for (int i = 0; i < 33; ++i) ASSERT_EQ(a[i].v[0], i);
  }
  // Only the heap block is deleted; the local buffer must never reach the memory functions.
  EXPECT_EQ(counting.deletes, 1);
}

TEST(MemAllocSA, ADestroyedAllocatorStillInUseIsReported) {
  alignas(8) char storage[64];
  testsupport::DebugCapture capture;
  {
    MemAllocSA alloc(storage, sizeof(storage));
    size_t bytes = 16;
    // The size is passed by reference and raised from 16 to 64, telling the caller how much it
    // really got.
    EXPECT_EQ(alloc.Alloc(bytes), storage);
    EXPECT_EQ(bytes, 64u);
    // A negative size marks the storage as taken, and the allocator's destructor checks that sign.
    EXPECT_EQ(alloc.StorageSize(), -64);
    // A second request while the storage is in use goes to the heap.
    size_t more = 8;
    void *heap = alloc.Alloc(more);
    EXPECT_NE(heap, storage);
    // Only the heap block is returned. The storage stays taken, so closing this scope sets off the
    // report expected below.
    alloc.Free(heap);
  }
  EXPECT_EQ(capture.Text(), "Es/Memory/memAlloc(339) : Assertion failed '_size>=0'\n");
}

TEST(MemAllocSA, ArrayClearedBeforeItsAllocatorReportsNothing) {
  alignas(8) char storage[256];
  testsupport::DebugCapture capture;
  {
    // The temporary allocator is destroyed right after this line, without a report, before the
    // array takes the storage.
    AutoArray<int, MemAllocSA> a(MemAllocSA(storage, sizeof(storage)));
    a.Add(1);
    // The request (32 elements) fits, so the whole storage is taken.
    EXPECT_EQ(a.MaxSize(), 64);
    EXPECT_EQ(static_cast<void *>(a.Data()), static_cast<void *>(storage));
  }
  EXPECT_EQ(capture.Text(), "");
}

TEST(MemAllocLocal, InsideStorageFirstThenHeap) {
  CountingMemFunctions counting;
  InstalledMemFunctions installed(&counting);
  Tracked::Live() = 0;
  {
    AutoArray<Tracked, MemAllocLocal<Tracked, 4>> a;
    a.Add(Tracked(0));
    EXPECT_EQ(a.MaxSize(), 4);
    const char *self = reinterpret_cast<const char *>(&a);
    const char *data = reinterpret_cast<const char *>(a.Data());
    // The elements lie within the array object itself, so such an object cannot hand its storage
    // over when moved.
    EXPECT_TRUE(data >= self && data < self + sizeof(a));
    for (int i = 1; i < 4; ++i) a.Add(Tracked(i));
    EXPECT_EQ(counting.news, 0);
    a.Add(Tracked(4));  // growth of 1 element minimum: capacity 4 + 2
    EXPECT_EQ(counting.news, 1);
    EXPECT_EQ(a.MaxSize(), 6);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(a[i].value, i);
    // A copy has storage of its own.
    AutoArray<Tracked, MemAllocLocal<Tracked, 4>> b;
    b.Add(Tracked(9));
    AutoArray<Tracked, MemAllocLocal<Tracked, 4>> c(std::move(b));
    EXPECT_EQ(c.Size(), 1);
    EXPECT_EQ(c[0].value, 9);
  }
  // Covers the elements of a, b and c, including whatever the move left in b.
  EXPECT_EQ(Tracked::Live(), 0);
  // Only a outgrew its inside storage; b and c never took a heap block.
  EXPECT_EQ(counting.deletes, 1);
}

TEST(MemAllocLocal, NoStorageForNothingAndTheInsideStorageRaisedToItsSize) {
  CountingMemFunctions counting;
  InstalledMemFunctions installed(&counting);
  MemAllocLocal<int32_t, 4> alloc;
  size_t none = 0;
  EXPECT_EQ(alloc.Alloc(none), nullptr);
  EXPECT_EQ(counting.news, 0);
  size_t one = 4;
  void *inside = alloc.Alloc(one);
  EXPECT_EQ(one, 16u) << "raised to the four elements the storage holds";
  size_t again = 4;
  void *heap = alloc.Alloc(again);
  EXPECT_NE(heap, inside) << "the inside storage is in use";
  EXPECT_EQ(counting.news, 1);
  alloc.Free(heap);
  alloc.Free(inside);
  size_t after = 8;
  EXPECT_EQ(alloc.Alloc(after), inside) << "freeing only marked it unused";
  alloc.Free(inside);
}

namespace {
struct Point3 {
  float x, y, z;
};
using Scratch512 = ScratchArray<Point3, 512>;
using Scratch128 = ScratchArray<Point3, 128>;
} // namespace

TEST(MemAllocSA, PositionsStorageIsTakenWholeLeftForTheHeapAndTakenBack) {
  // The positions block of an animation context: 3500 points of 12 bytes.
  alignas(16) static char storage[42000];
  CountingMemFunctions counting;
  InstalledMemFunctions installed(&counting);
  AutoArray<Point3, MemAllocSA> a(MemAllocSA(storage, sizeof(storage)));
  struct Step {
    int resize;
    bool clearFirst;
    int capacity;
    bool inStorage;
  };
  // Resize(0) empties the array but keeps its heap block. Only Clear gives the block up, and the
  // next request can then take the storage again. The first step asks for one element and still
  // gets all 42000 / 12 = 3500.
  const Step steps[] = {
      {1, false, 3500, true},
      {3500, false, 3500, true},
      // 3501 - 1 + max(32, 3500 / 2) on the heap.
      {3501, false, 5250, false},
      {0, false, 5250, false},
      {10, true, 3500, true},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.resize);
    if (step.clearFirst) a.Clear();
    a.Resize(step.resize);
    EXPECT_EQ(a.Size(), step.resize);
    EXPECT_EQ(a.MaxSize(), step.capacity);
    EXPECT_EQ(static_cast<void *>(a.Data()) == static_cast<void *>(storage), step.inStorage);
  }
  // Gives the storage back while its allocator is still alive. The single heap block was already
  // freed by the Clear in the last step.
  a.Clear();
  EXPECT_EQ(counting.news, 1);
  EXPECT_EQ(counting.deletes, 1);
}

TEST(MemAllocSA, MovingToTheHeapKeepsTheElements) {
  // Ten points of 12 bytes fill this exactly, so eleven can only be on the heap.
  alignas(16) char storage[120];
  AutoArray<Point3, MemAllocSA> a(MemAllocSA(storage, sizeof(storage)));
  a.Resize(10);
  for (int i = 0; i < 10; ++i) a[i] = Point3{float(i), 0, 0};
  a.Resize(11);
  EXPECT_NE(static_cast<void *>(a.Data()), static_cast<void *>(storage));
  for (int i = 0; i < 10; ++i) ASSERT_EQ(a[i].x, float(i));
}

TEST(ScratchArray, FillsItsDataStackBlockThenMovesToTheGlobalHeap) {
  CountingMemFunctions counting;
  InstalledMemFunctions installed(&counting);
  // The stack may already be in use, so the test compares differences rather than absolute
  // amounts.
  const size_t before = MainDataStack().Used();
  {
    Scratch512 a;
    // The block is taken on construction, before the first element is added.
    EXPECT_EQ(MainDataStack().Used() - before, Scratch512::BlockBytes);
    for (int i = 0; i < 512; ++i) a.Add(Point3{float(i), 0, 0});
    EXPECT_EQ(a.Data(), a.Block());
    EXPECT_EQ(a.MaxSize(), 512);
    EXPECT_EQ(counting.news, 0);
    a.Add(Point3{512, 0, 0});
    EXPECT_EQ(counting.news, 1);
    EXPECT_NE(static_cast<const void *>(a.Data()), a.Block());
    for (int i = 0; i < 513; ++i) ASSERT_EQ(a[i].x, float(i));
  }
  EXPECT_EQ(counting.deletes, 1);
  // Moving to the heap does not return the stack block early; the array's destruction does.
  EXPECT_EQ(MainDataStack().Used(), before);
}

TEST(ScratchArray, NestedArraysGiveTheirBlocksBackInReverseOrder) {
  const size_t before = MainDataStack().Used();
  {
    Scratch512 outer;
    outer.Add(Point3{1, 2, 3});
    {
      Scratch128 inner;
      inner.Add(Point3{4, 5, 6});
      // The data stack grows towards higher addresses, so the inner block starts no lower than the
      // end of the outer one.
      EXPECT_GE(static_cast<const char *>(inner.Block()),
                static_cast<const char *>(outer.Block()) + Scratch512::BlockBytes);
    }
    EXPECT_EQ(MainDataStack().Used() - before, Scratch512::BlockBytes);
  }
  EXPECT_EQ(MainDataStack().Used(), before);
}

TEST(ScratchArray, GrowsByHalfItsCapacityWithAMinimumOfOneInsideTheBlock) {
  Scratch128 a;
  a.Add(Point3{0, 0, 0});
  // Shrinks the capacity inside the same block, which lets growth be seen without leaving it. From
  // 4 it grows by 2 to 6, and from 1, where half is 0, by the minimum of 1 to 2.
  a.Realloc(4);
  EXPECT_EQ(a.MaxSize(), 4);
  for (int i = 1; i < 4; ++i) a.Add(Point3{float(i), 0, 0});
  a.Add(Point3{4, 0, 0});
  EXPECT_EQ(a.MaxSize(), 6);
  EXPECT_EQ(a.Data(), a.Block());
  a.Realloc(1);
  a.Add(Point3{1, 0, 0});
  EXPECT_EQ(a.MaxSize(), 2);
}

TEST(ScratchArray, AnEarlierBlockTakesTheLaterOnesWithItAndTheirLateReturnIsReported) {
  testsupport::DebugCapture capture;
  const size_t position = MainDataStack().Position();
  // Optionals let the blocks be released in a chosen order instead of the reverse order that
  // scopes enforce.
  std::optional<Scratch128> first(std::in_place);
  std::optional<Scratch128> second(std::in_place);
  // Returning the first block sets the position back to its start, which also gives up the second
  // block above it.
  first.reset();
  EXPECT_EQ(MainDataStack().Position(), position);
  EXPECT_EQ(capture.Text(), "");
  {
    ScratchArray<Point3, 16> third;
    // The second block started 128 points above the base, but the stack now reaches only 16 points
    // above it. Going back to the saved position would move the stack forward, so the return is
    // reported and ignored.
    second.reset();
    EXPECT_EQ(capture.Text(), "Es/Memory/memAlloc(160) : Assertion failed 'savedPos<=position'\n");
    // The third block stays taken.
    EXPECT_EQ(MainDataStack().Position(), (position + ScratchArray<Point3, 16>::BlockBytes));
  }
  EXPECT_EQ(MainDataStack().Position(), position);
}

TEST(FindArray, StringsAreFoundIgnoringCase) {
  FindArray<RString> a;
  EXPECT_EQ(a.AddUnique(RString("Alpha")), 0);
  EXPECT_EQ(a.AddUnique(RString("beta")), 1);
  // AddUnique gives the new element's index, or -1 when an equal one is already there, not the
  // index of that one.
  EXPECT_EQ(a.AddUnique(RString("ALPHA")), -1);
  EXPECT_EQ(a.Size(), 2);
  EXPECT_EQ(a.Find("BETA"), 1);
  EXPECT_EQ(a.Find(RString("alpha")), 0);
  EXPECT_EQ(a.Find("gamma"), -1);
  // Only ASCII letters fold: '_' (95) is not '[' (91) nor any letter.
  a.Add(RString("a_b"));
  EXPECT_EQ(a.Find("A_B"), 2);
  EXPECT_EQ(a.Find("a[b"), -1);
}

TEST(FindArray, OtherElementsCompareEqual) {
  FindArray<int> a;
  a.Add(3);
  a.Add(5);
  // Plain Add accepts a duplicate, and Find must return the lower of the two indices.
  a.Add(3);
  EXPECT_EQ(a.Find(3), 0);
  EXPECT_EQ(a.Find(4), -1);
  EXPECT_EQ(a.AddUnique(5), -1);
  // The three earlier elements, duplicate included, make 3 the next index.
  EXPECT_EQ(a.AddUnique(7), 3);
}
