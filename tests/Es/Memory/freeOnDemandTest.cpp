/*
 * Exercises the free-on-demand helper with a cache that holds nothing but item sizes. FreeOneItem
 * drops the oldest size and returns it, and a 0 tells Free and FreeAll that nothing is left to
 * release. The tests check how much each of them releases, and that a destroyed cache drops out of
 * the list it was linked in.
 */
#include <gtest/gtest.h>

#include <deque>

#include "Es/Memory/freeOnDemand.hpp"

namespace {

// A cache of items of given sizes, released oldest first.
class TestCache : public MemoryFreeOnDemandHelper {
public:
  explicit TestCache(std::deque<uint32_t> items) : _items(std::move(items)) {
    RegisterFreeOnDemandMemory(this);
  }
  uint32_t FreeOneItem() override {
    // Counted before the empty check, so a call that finds nothing shows up too.
    ++calls;
    if (_items.empty()) return 0;
    uint32_t size = _items.front();
    _items.pop_front();
    return size;
  }
  float Priority() const override { return 0.5f; }
  RString GetDebugName() const override { return RString("Test"); }
  uint32_t MemoryControlled() const override {
    uint32_t total = 0;
    for (uint32_t s : _items) total += s;
    return total;
  }
  int calls = 0;

private:
  std::deque<uint32_t> _items;
};

TEST(FreeOnDemand, FreeReleasesWholeItemsUntilEnough) {
  struct Case {
    uint32_t request, released, left;
  };
  // Items go whole: 120 takes 100 and then 50, and even a request of 0 releases one item.
  const Case cases[] = {{1, 100, 50}, {120, 150, 0}, {0, 100, 50}, {100, 100, 50}, {1000, 150, 0}};
  for (const Case &c : cases) {
    TestCache cache({100, 50});
    EXPECT_EQ(cache.Free(c.request), c.released) << c.request;
    EXPECT_EQ(cache.MemoryControlled(), c.left) << c.request;
  }
}

TEST(FreeOnDemand, FreeAllEmptiesAndStopsAtNothing) {
  TestCache cache({10, 20, 30});
  EXPECT_EQ(cache.FreeAll(), 60u);
  // Three items, plus the call that answers 0 and ends the loop.
  EXPECT_EQ(cache.calls, 4);
  TestCache empty({});
  EXPECT_EQ(empty.FreeAll(), 0u);
  EXPECT_EQ(empty.calls, 1);
  EXPECT_EQ(empty.MemoryControlledRecent(), 0u);
}

TEST(FreeOnDemand, DestructionLeavesAList) {
  TListBidir<IMemoryFreeOnDemand> list;
  auto *a = new TestCache({1});
  TestCache b({2});
  list.Insert(a);
  list.Insert(&b);
  delete a;
  EXPECT_EQ(list.Size(), 1);
  EXPECT_EQ(list.First(), &b);
  {
    TestCache unlinked({3});
    EXPECT_FALSE(unlinked.IsLinked());
  }
  EXPECT_EQ(list.Size(), 1);
  list.Clear();
}

} // namespace
