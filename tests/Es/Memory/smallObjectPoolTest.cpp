#include "Es/Memory/smallObjectPool.hpp"

#include "Es/Containers/array.hpp"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Node {
  SMALL_OBJECT_POOL_OPERATORS
  virtual ~Node() = default;
  int32_t value = 0;
};
struct BigNode : Node {
  char payload[200] = {};
};
struct HugeNode : Node {
  char payload[4000] = {};
};

} // namespace

TEST(SmallObjectPool, ObjectsAreAlignedDistinctAndKeepTheirBytes) {
  std::vector<void *> blocks;
  std::set<uintptr_t> seen;
  // Enough for several blocks of every size, the large ones from the heap.
  for (int i = 0; i < 3000; ++i) {
    size_t size = 1 + static_cast<size_t>(i * 7) % 700;
    void *p = SmallObjectPool::Allocate(size);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    ASSERT_TRUE(seen.insert(reinterpret_cast<uintptr_t>(p)).second);
    std::memset(p, i & 0xFF, size);
    blocks.push_back(p);
  }
  for (int i = 0; i < 3000; ++i) {
    size_t size = 1 + static_cast<size_t>(i * 7) % 700;
    const auto *bytes = static_cast<const unsigned char *>(blocks[i]);
    ASSERT_EQ(bytes[0], i & 0xFF) << i;
    ASSERT_EQ(bytes[size - 1], i & 0xFF) << i;
  }
  for (int i = 0; i < 3000; ++i) SmallObjectPool::Free(blocks[i], 1 + static_cast<size_t>(i * 7) % 700);
  SmallObjectPool::Free(nullptr, 8);
}

TEST(SmallObjectPool, DeleteThroughTheBaseGivesBackTheSizeMade) {
  if (!SmallObjectPool::Pooling()) GTEST_SKIP() << "objects are heap allocations in this build";
  // A freed object serves the next one of its rounded size, whatever its
  // type: so the size that delete passed is the size that new took.
  Node *big = new BigNode;
  void *where = big;
  delete big;
  Node *again = new BigNode;
  EXPECT_EQ(static_cast<void *>(again), where);
  delete again;
  Node *huge = new HugeNode; // beyond the pooled sizes: the heap's
  huge->value = 3;
  delete huge;
}

TEST(SmallObjectPool, MemoryFreedByAnotherThreadServesItsAllocations) {
  // A producer makes objects, a consumer frees them: the consumer hands its
  // surplus back, so the producer's next round takes no new blocks.
  constexpr int Count = 20000;
  auto produce = [] {
    std::vector<Node *> made;
    std::thread([&made] {
      for (int i = 0; i < Count; ++i) made.push_back(new Node);
    }).join();
    return made;
  };
  auto consume = [](std::vector<Node *> made) {
    std::thread([made] {
      for (Node *n : made) delete n;
    }).join();
  };
  consume(produce());
  consume(produce());
  size_t reserved = SmallObjectPool::ReservedBytes();
  for (int round = 0; round < 5; ++round) consume(produce());
  EXPECT_LE(SmallObjectPool::ReservedBytes(), reserved + 2 * SmallObjectPool::BlockSize);
}

namespace {
uintptr_t BlockOf(const void *p) {
  return reinterpret_cast<uintptr_t>(p) & ~uintptr_t(SmallObjectPool::BlockSize - 1);
}
} // namespace

TEST(SmallObjectPool, BulkObjectsLieInOrderAndTheirBlockGoesWithTheLastOfThem) {
  if (!SmallObjectPool::Pooling()) GTEST_SKIP() << "objects are heap allocations in this build";
  std::vector<Node *> first;  // the objects of the first block filled in the scope
  std::vector<Node *> later;
  {
    SmallObjectPool::BulkScope bulk;
    Node *previous = new Node;
    first.push_back(previous);
    // Sizes mixed: still one run of increasing addresses within a block.
    for (int i = 0;; ++i) {
      Node *node = i % 3 ? new Node : new BigNode;
      if (BlockOf(node) != BlockOf(first.front())) {
        later.push_back(node);
        break;
      }
      ASSERT_GT(reinterpret_cast<uintptr_t>(node), reinterpret_cast<uintptr_t>(previous));
      previous = node;
      first.push_back(node);
    }
  }
  const uintptr_t firstBlock = BlockOf(first.front());
  // Fills the current block and returns the block started after it.
  auto nextBlock = [&later] {
    SmallObjectPool::BulkScope bulk;
    const uintptr_t current = BlockOf(later.back());
    for (;;) {
      later.push_back(new Node);
      if (BlockOf(later.back()) != current) return BlockOf(later.back());
    }
  };
  // One object of the first block is still held by another thread: the
  // block stays.
  Node *kept = first.back();
  first.pop_back();
  for (Node *n : first) delete n;
  EXPECT_NE(nextBlock(), firstBlock);
  std::thread([kept] { delete kept; }).join();
  // Its last object freed, the block serves the next bulk objects.
  EXPECT_EQ(nextBlock(), firstBlock);
  for (Node *n : later) delete n;
}

TEST(SmallObjectPool, BlocksEmptiedInAReleaseBatchGoBackWhenItCloses) {
  if (!SmallObjectPool::Pooling()) GTEST_SKIP() << "objects are heap allocations in this build";
  // The objects of two whole blocks; the block after them is still filled.
  std::vector<Node *> a, b, later;
  {
    SmallObjectPool::BulkScope bulk;
    a.push_back(new Node);
    while (BlockOf(a.back()) == BlockOf(a.front())) a.push_back(new Node);
    b.push_back(a.back());
    a.pop_back();
    while (BlockOf(b.back()) == BlockOf(b.front())) b.push_back(new Node);
    later.push_back(b.back());
    b.pop_back();
  }
  const std::set<uintptr_t> emptied{BlockOf(a.front()), BlockOf(b.front())};
  // Fills the current block and returns the block started after it (blocks
  // given back serve again last in, first out).
  auto nextBlock = [&later] {
    SmallObjectPool::BulkScope bulk;
    const uintptr_t current = BlockOf(later.back());
    for (;;) {
      later.push_back(new Node);
      if (BlockOf(later.back()) != current) return BlockOf(later.back());
    }
  };
  uintptr_t first, second;
  {
    SmallObjectPool::ReleaseBatch outer;
    {
      SmallObjectPool::ReleaseBatch inner;
      // Alternately from the two blocks: a block is left at every switch.
      for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (i < a.size()) delete a[i];
        if (i < b.size()) delete b[i];
      }
    }
    // The block left at the last switch went back; the last one freed from
    // is still counted by the open batch.
    first = nextBlock();
    second = nextBlock();
  }
  const uintptr_t third = nextBlock();
  EXPECT_TRUE(emptied.count(first));
  EXPECT_FALSE(emptied.count(second));
  EXPECT_TRUE(emptied.count(third));
  EXPECT_NE(first, third);
  for (Node *n : later) delete n;
}

TEST(SmallObjectPool, OutsideABulkScopeFreedObjectsAreReusedAsBefore) {
  if (!SmallObjectPool::Pooling()) GTEST_SKIP() << "objects are heap allocations in this build";
  Node *bulkNode;
  {
    SmallObjectPool::BulkScope bulk;
    bulkNode = new Node;
  }
  Node *plain = new Node;
  EXPECT_NE(BlockOf(plain), BlockOf(bulkNode));
  void *where = plain;
  delete plain;
  delete bulkNode; // a bulk object never joins the free lists
  Node *again = new Node;
  EXPECT_EQ(static_cast<void *>(again), where);
  delete again;
}

TEST(SmallObjectPool, SharedObjectsOfABulkScopeLieApartFromTheOthers) {
  if (!SmallObjectPool::Pooling()) GTEST_SKIP() << "objects are heap allocations in this build";
  SmallObjectPool::BulkScope bulk;
  Node *node = new Node;
  // A shared object made during a bulk load must not keep the load's block.
  void *shared = SmallObjectPool::AllocateShared(sizeof(Node));
  void *shared2 = SmallObjectPool::AllocateShared(sizeof(Node));
  Node *next = new Node;
  EXPECT_NE(BlockOf(shared), BlockOf(node));
  EXPECT_NE(BlockOf(shared), BlockOf(next));
  // Each kind still follows on in order (unless a block ended).
  const size_t step = 16 * ((sizeof(Node) + 15) / 16);
  if (BlockOf(next) == BlockOf(node)) {
    EXPECT_EQ(reinterpret_cast<char *>(next), reinterpret_cast<char *>(node) + step);
  }
  if (BlockOf(shared2) == BlockOf(shared)) {
    EXPECT_EQ(static_cast<char *>(shared2), static_cast<char *>(shared) + step);
  }
  SmallObjectPool::Free(shared, sizeof(Node));
  SmallObjectPool::Free(shared2, sizeof(Node));
  delete next;
  delete node;
}

// The inline carve and the full path share one fill per lane: sizes that
// leave no room inline (a block's end, sizes past the pooled ones, the empty
// size) interleave with ones that fit, and every bulk object still follows
// the one before it in its block. A thread that ends in a scope leaves its
// half-filled blocks to go with their last object.
TEST(SmallObjectPool, BulkObjectsMadeInlineAndTheFullWayShareTheirBlocks) {
  if (!SmallObjectPool::Pooling()) GTEST_SKIP() << "objects are heap allocations in this build";
  std::vector<std::pair<void *, size_t>> made;
  std::set<uintptr_t> blocks;
  {
    SmallObjectPool::BulkScope bulk;
    char *previous[2] = {nullptr, nullptr};
    for (int i = 0; i < 12000; ++i) {
      const int lane = i % 5 == 0 ? 1 : 0;
      const size_t size = i % 97 == 0 ? 0 : i % 89 == 0 ? 600 : 1 + static_cast<size_t>(i * 13) % 300;
      void *p = lane ? SmallObjectPool::AllocateShared(size) : SmallObjectPool::Allocate(size);
      made.emplace_back(p, size);
      if (size > SmallObjectPool::MaxPooledSize) continue;
      const size_t rounded = size == 0 ? 16 : 16 * ((size + 15) / 16);
      char *at = static_cast<char *>(p);
      if (previous[lane] && BlockOf(previous[lane]) == BlockOf(at)) {
        ASSERT_EQ(at, previous[lane]) << i;
      }
      previous[lane] = at + rounded;
      blocks.insert(BlockOf(at));
    }
  }
  EXPECT_GE(blocks.size(), 4u);
  for (auto [p, size] : made) SmallObjectPool::Free(p, size);

  // Made on a thread that ends inside its scope, freed here.
  std::vector<Node *> orphans;
  std::thread([&orphans] {
    SmallObjectPool::BulkScope bulk;
    for (int i = 0; i < 100; ++i) orphans.push_back(new Node);
  }).join();
  const uintptr_t orphanBlock = BlockOf(orphans.front());
  std::vector<Node *> later;
  {
    // While its objects live, the block serves nothing else.
    SmallObjectPool::BulkScope bulk;
    std::set<uintptr_t> seen;
    while (seen.size() < 3) {
      later.push_back(new Node);
      seen.insert(BlockOf(later.back()));
    }
    EXPECT_EQ(seen.count(orphanBlock), 0u);
  }
  for (Node *n : orphans) delete n;
  // Its last object freed, the block serves the next bulk objects.
  {
    SmallObjectPool::BulkScope bulk;
    bool reused = false;
    for (int i = 0; i < 20000 && !reused; ++i) {
      later.push_back(new Node);
      reused = BlockOf(later.back()) == orphanBlock;
    }
    EXPECT_TRUE(reused);
  }
  for (Node *n : later) delete n;
}

// Arrays over the pool grow, shrink and hold their elements exactly as
// arrays over the global memory functions do: the same count and capacity
// after every step, the same elements, across the largest pooled size.
TEST(MemAllocPool, ArraysKeepTheCapacitiesAndElementsOfTheGlobalFunctions) {
  using Plain = AutoArray<int64_t, MemAllocD>;
  using Pooled = AutoArray<int64_t, MemAllocPool>;
  struct Step {
    const char *name;
    std::function<void(Plain &)> plain;
    std::function<void(Pooled &)> pooled;
  };
  // Each step is applied to both arrays in the same way.
  auto both = [](const char *name, auto op) { return Step{name, op, op}; };
  const std::vector<Step> steps = {
      both("add past the first growth", [](auto &a) { for (int i = 0; i < 40; ++i) a.Add(i); }),
      both("add past the pooled sizes", [](auto &a) { for (int i = 0; i < 100; ++i) a.Add(1000 + i); }),
      both("trim to the count", [](auto &a) { a.Realloc(a.Size()); }),
      both("delete a range", [](auto &a) { a.Delete(3, 70); }),
      both("trim into the pool", [](auto &a) { a.Realloc(a.Size()); }),
      both("insert at the front", [](auto &a) { a.Insert(0, -7); }),
      both("reserve outside", [](auto &a) { a.Reserve(a.Size() + 1, a.Size() + 5); }),
      both("resize up", [](auto &a) { a.Resize(a.MaxSize() + 3); for (int i = 0; i < a.Size(); ++i) a[i] = 3 * i; }),
      both("shrink to one element", [](auto &a) { a.Realloc(1); }),
      both("the largest pooled block and one more element",
           [](auto &a) {
             a.Realloc(int((SmallObjectPool::MaxPooledSize - 8) / 8));
             a.Resize(a.MaxSize());
             for (int i = 1; i < a.Size(); ++i) a[i] = -i;
             a.Add(5);
           }),
      both("clear", [](auto &a) { a.Clear(); }),
      both("two elements", [](auto &a) { a.Realloc(2); a.Add(11); a.Add(12); }),
  };
  Plain plain;
  Pooled pooled;
  for (const Step &step : steps) {
    step.plain(plain);
    step.pooled(pooled);
    ASSERT_EQ(pooled.Size(), plain.Size()) << step.name;
    ASSERT_EQ(pooled.MaxSize(), plain.MaxSize()) << step.name;
    ASSERT_EQ(reinterpret_cast<uintptr_t>(pooled.Data()) % MemAllocPool::ArrayAlignment, 0u) << step.name;
    for (int i = 0; i < plain.Size(); ++i) ASSERT_EQ(pooled[i], plain[i]) << step.name << " " << i;
  }
  // Copies and moves keep the elements; a move takes the block over.
  Pooled copy(pooled);
  const int64_t *block = pooled.Data();
  Pooled moved(std::move(pooled));
  EXPECT_EQ(moved.Data(), block);
  EXPECT_EQ(pooled.Data(), nullptr);
  ASSERT_EQ(copy.Size(), plain.Size());
  for (int i = 0; i < plain.Size(); ++i) EXPECT_EQ(copy[i], plain[i]);
}

// A freed array block goes back to the pool with the size it was taken with
// (its own word included), so it serves the next array of that size; blocks
// past the pooled sizes go back to the heap.
TEST(MemAllocPool, AFreedBlockServesTheNextArrayOfItsSize) {
  if (!SmallObjectPool::Pooling()) GTEST_SKIP() << "objects are heap allocations in this build";
  // Element counts whose blocks lie at the edges of the pooled sizes: 2
  // elements and their word take 24 bytes (the 32-byte size, 16 without the
  // word), 62 take 504, 63 exactly the largest pooled size, 64 the heap's.
  for (int count : {1, 2, 3, 6, 62, 63, 64, 400}) {
    AutoArray<int64_t, MemAllocPool> first;
    first.Realloc(count);
    const int64_t *where = first.Data();
    first.Clear();
    // Another size between them, which must not take a pooled block.
    AutoArray<int64_t, MemAllocPool> other;
    other.Realloc(count + 4);
    AutoArray<int64_t, MemAllocPool> again;
    again.Realloc(count);
    if (static_cast<size_t>(count + 1) * 8 <= SmallObjectPool::MaxPooledSize) {
      EXPECT_EQ(again.Data(), where) << count;
      EXPECT_NE(other.Data(), where) << count;
    }
    again.Resize(count);
    for (int i = 0; i < count; ++i) again[i] = i;
    EXPECT_EQ(again[count - 1], count - 1);
  }
}

// Arrays made in a bulk scope are carved beside the objects made with them.
TEST(MemAllocPool, ArraysOfABulkScopeLieBesideItsObjects) {
  if (!SmallObjectPool::Pooling()) GTEST_SKIP() << "objects are heap allocations in this build";
  SmallObjectPool::BulkScope bulk;
  Node *node = new Node;
  AutoArray<Node *, MemAllocPool> list;
  list.Realloc(5);
  list.Add(node);
  Node *next = new Node;
  if (BlockOf(next) == BlockOf(node)) {
    EXPECT_EQ(BlockOf(list.Data()), BlockOf(node));
    EXPECT_GT(reinterpret_cast<uintptr_t>(list.Data()), reinterpret_cast<uintptr_t>(node));
    EXPECT_LT(reinterpret_cast<uintptr_t>(list.Data()), reinterpret_cast<uintptr_t>(next));
  }
  delete list[0];
  list.Clear();
  delete next;
}

// A block is a heap allocation a little short of its stride: every object
// carved from it, plain or bulk, ends inside what the heap gave the block,
// up to the block's last object (objects of the smallest size fill each
// block to its very end).
TEST(SmallObjectPool, ObjectsLieInsideTheHeapAllocationOfTheirBlock) {
  if (!SmallObjectPool::Pooling()) GTEST_SKIP() << "objects are heap allocations in this build";
  for (bool bulk : {false, true}) {
    std::vector<void *> made;
    std::set<uintptr_t> blocks;
    {
      std::unique_ptr<SmallObjectPool::BulkScope> scope;
      if (bulk) scope = std::make_unique<SmallObjectPool::BulkScope>();
      while (blocks.size() < 8) {
        void *p = SmallObjectPool::Allocate(SmallObjectPool::Granularity);
        std::memset(p, 0x5A, SmallObjectPool::Granularity);
        made.push_back(p);
        blocks.insert(BlockOf(p));
      }
    }
    for (void *p : made) {
      const uintptr_t block = BlockOf(p);
      const size_t heapBytes = malloc_usable_size(reinterpret_cast<void *>(block));
      ASSERT_GE(heapBytes, SmallObjectPool::BlockSize / 2) << bulk;
      ASSERT_LE(reinterpret_cast<uintptr_t>(p) + SmallObjectPool::Granularity, block + heapBytes) << bulk;
    }
    for (void *p : made) SmallObjectPool::Free(p, SmallObjectPool::Granularity);
  }
}

// Compact objects (at most 8-byte alignment) of a bulk scope take their
// sizes rounded to 8 bytes; the objects made beside them, in both lanes,
// keep their 16-byte alignment; no two objects overlap and each keeps its
// bytes. Outside a scope a compact object is an object of the free lists.
TEST(SmallObjectPool, CompactObjectsTakeTheirSizeInEightsBesideAlignedOnes) {
  if (!SmallObjectPool::Pooling()) GTEST_SKIP() << "objects are heap allocations in this build";
  struct Made {
    unsigned char *at;
    size_t size;
    bool compact;
    int lane;
  };
  // Sizes around the roundings and the pooled limit; each step a size, its
  // kind and its lane, in an order that leaves the rest 8 bytes past the
  // alignment before aligned objects.
  const size_t sizes[] = {24, 8, 1, 40, 16, 17, 9, 32, 504, 505, 512, 513, 600, 56, 3};
  std::vector<Made> made;
  {
    SmallObjectPool::BulkScope bulk;
    for (int round = 0; round < 400; ++round) {
      for (size_t i = 0; i < std::size(sizes); ++i) {
        const size_t size = sizes[(i + round) % std::size(sizes)];
        const bool compact = (i + round / 3) % 3 != 0;
        const int lane = (i + round) % 4 == 0 ? 1 : 0;
        void *p = compact ? (lane ? SmallObjectPool::AllocateSharedCompact(size) : SmallObjectPool::AllocateCompact(size))
                          : (lane ? SmallObjectPool::AllocateShared(size) : SmallObjectPool::Allocate(size));
        const uintptr_t at = reinterpret_cast<uintptr_t>(p);
        ASSERT_EQ(at % (compact ? SmallObjectPool::CompactGranularity : SmallObjectPool::Granularity), 0u)
            << size << (compact ? " compact" : " aligned");
        // A compact object right after a compact one of its lane and block
        // lies one size rounded to 8 further on.
        for (auto it = made.rbegin(); it != made.rend(); ++it) {
          if (it->lane != lane) continue;
          if (compact && it->compact && size <= SmallObjectPool::MaxPooledSize &&
              it->size <= SmallObjectPool::MaxPooledSize && BlockOf(p) == BlockOf(it->at)) {
            EXPECT_EQ(at, reinterpret_cast<uintptr_t>(it->at) + ((it->size + 7) & ~size_t(7))) << size;
          }
          break;
        }
        std::memset(p, static_cast<int>(made.size() & 0xFF), size);
        made.push_back(Made{static_cast<unsigned char *>(p), size, compact, lane});
      }
    }
  }
  std::vector<std::pair<uintptr_t, uintptr_t>> ranges;
  for (size_t k = 0; k < made.size(); ++k) {
    for (size_t b = 0; b < made[k].size; ++b) ASSERT_EQ(made[k].at[b], k & 0xFF) << k;
    ranges.emplace_back(reinterpret_cast<uintptr_t>(made[k].at), reinterpret_cast<uintptr_t>(made[k].at) + made[k].size);
  }
  std::sort(ranges.begin(), ranges.end());
  for (size_t k = 1; k < ranges.size(); ++k) ASSERT_LE(ranges[k - 1].second, ranges[k].first);
  for (const Made &m : made) SmallObjectPool::Free(m.at, m.size);

  // Outside a scope: aligned as every object, and a freed compact object of
  // 24 bytes is the next object of 32.
  void *compact = SmallObjectPool::AllocateCompact(24);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(compact) % SmallObjectPool::Granularity, 0u);
  SmallObjectPool::Free(compact, 24);
  void *next = SmallObjectPool::Allocate(32);
  EXPECT_EQ(next, compact);
  SmallObjectPool::Free(next, 32);
}
