#pragma once
// Small objects that are made and destroyed in large numbers (the entries of
// a configuration tree, the items of its arrays) served from 64 KB blocks
// instead of one heap allocation each.
//
// Sizes are rounded up to 16 bytes (compact objects made in a bulk scope,
// see AllocateCompact, to 8); up to MaxPooledSize each rounded size
// has its own free list. Every thread has its own lists, so no lock is
// taken on the common path: an object freed by another thread than the one
// that made it serves that thread's next allocation of its size. A thread
// whose list of a size grows long passes chains of free objects to a shared
// depot, where threads with an empty list take them, so memory freed by one
// thread is not lost to others; a thread that ends leaves all its free
// objects there. These blocks are never given back to the heap;
// freed objects wait for the next object of their size. Larger sizes go to
// the heap directly.
//
// In builds with the address sanitizer every object is a heap allocation of
// its own, so that uses after free are still found.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace SmallObjectPool {

constexpr size_t Granularity = 16;
constexpr size_t MaxPooledSize = 512;
constexpr size_t BlockSize = 64 * 1024;
// The rounding of compact objects in a bulk scope (see AllocateCompact).
constexpr size_t CompactGranularity = 8;

namespace detail {
// A thread's bulk allocation: the open scopes and, for each lane (plain and
// shared objects), the unused rest of the bulk block being filled and the
// objects made in it. The allocations below carve from it inline.
struct BulkFill {
  char *rest;
  size_t restSize;
  uint32_t made;
};
struct BulkState {
  int depth;
  BulkFill lanes[2];
};
// Scopes are counted only in builds that pool (depth stays 0 in the others,
// so the inline carve below never serves there).
extern thread_local constinit BulkState GBulk;
// False in the builds where every object is a heap allocation of its own.
// A flag of the library, not of the including file: a file built without
// the sanitizer may be linked with a library built with it.
extern const bool GPooling;
// Every allocation of a lane (0 plain, 1 shared) that the inline carve
// does not serve.
void *AllocateFull(size_t size, int lane);

// Every compact allocation of a lane that the inline carve does not serve.
void *AllocateCompactFull(size_t size, int lane);

[[gnu::always_inline]] inline void *AllocateIn(size_t size, int lane) {
  BulkState &bulk = GBulk;
  if (bulk.depth > 0 && size - 1 < MaxPooledSize) {
    BulkFill &fill = bulk.lanes[lane];
    // A compact object before may have left the rest 8 bytes past the
    // alignment: those bytes stay unused.
    const size_t pad = reinterpret_cast<uintptr_t>(fill.rest) & (Granularity - 1);
    const size_t rounded = ((size + Granularity - 1) & ~(Granularity - 1)) + pad;
    if (fill.restSize >= rounded) {
      void *object = fill.rest + pad;
      fill.rest += rounded;
      fill.restSize -= rounded;
      ++fill.made;
      return object;
    }
  }
  return AllocateFull(size, lane);
}

[[gnu::always_inline]] inline void *AllocateCompactIn(size_t size, int lane) {
  BulkState &bulk = GBulk;
  if (bulk.depth > 0 && size - 1 < MaxPooledSize) {
    BulkFill &fill = bulk.lanes[lane];
    const size_t rounded = (size + CompactGranularity - 1) & ~(CompactGranularity - 1);
    if (fill.restSize >= rounded) {
      void *object = fill.rest;
      fill.rest += rounded;
      fill.restSize -= rounded;
      ++fill.made;
      return object;
    }
  }
  return AllocateCompactFull(size, lane);
}
} // namespace detail

// Memory for an object of size bytes, aligned to 16 bytes.
[[gnu::always_inline]] inline void *Allocate(size_t size) { return detail::AllocateIn(size, 0); }
// The same for objects that are shared and may outlive the others made with
// them, such as interned texts: in a bulk scope they fill bulk blocks of
// their own, so that one kept object holds a block of its kind only, never
// a block of the others.
[[gnu::always_inline]] inline void *AllocateShared(size_t size) { return detail::AllocateIn(size, 1); }
// The same for objects that need no more than 8-byte alignment. In a bulk
// scope their sizes are rounded up to 8 bytes only, so that objects of 24 or
// 40 bytes take no more; elsewhere they are served as above (the free lists
// keep sizes of 16 bytes).
[[gnu::always_inline]] inline void *AllocateCompact(size_t size) { return detail::AllocateCompactIn(size, 0); }
[[gnu::always_inline]] inline void *AllocateSharedCompact(size_t size) {
  return detail::AllocateCompactIn(size, 1);
}
namespace detail {
// The first bytes of every block, pooled or bulk. Blocks are aligned to
// their size, so the header of any object's block is found from its address.
enum BlockKind : uint32_t { PooledBlock = 0, BulkBlock = 1 };
struct BlockHeader {
  // Pooled blocks: the link of the list of all blocks, which keeps them
  // reachable for the life of the program.
  BlockHeader *next;
  BlockKind kind;
  // Bulk blocks: objects not yet freed, plus a hold while the block is
  // still being filled.
  std::atomic<uint32_t> live;
};
// Takes a bulk block whose last object went.
void ReleaseBulkBlock(BlockHeader *block);
// Every free that the inline one below does not finish.
void FreeFull(void *memory, size_t size);

// A thread's open release batches (see ReleaseBatch) and the bulk block
// whose freed objects it has counted but not yet taken off the block.
struct ReleaseBatchState {
  int depth;
  uint32_t pending;
  BlockHeader *block;
};
extern thread_local constinit ReleaseBatchState GReleaseBatch;
// Takes the pending count off its block and starts counting for block.
void SwitchReleaseBatchBlock(BlockHeader *block);

// A bulk object freed: off its block's count, or counted for the batch.
[[gnu::always_inline]] inline void FreeBulkObject(BlockHeader *block) {
  ReleaseBatchState &batch = GReleaseBatch;
  if (batch.depth > 0) {
    if (batch.block != block) SwitchReleaseBatchBlock(block);
    ++batch.pending;
    return;
  }
  if (block->live.fetch_sub(1, std::memory_order_acq_rel) == 1) ReleaseBulkBlock(block);
}

// An object of a bulk block only drops the block's count.
[[gnu::always_inline]] inline void FreeIn(void *memory, size_t size) {
  if (GPooling && memory && size - 1 < MaxPooledSize) {
    auto *block = reinterpret_cast<BlockHeader *>(reinterpret_cast<uintptr_t>(memory) & ~uintptr_t(BlockSize - 1));
    if (block->kind == BulkBlock) {
      FreeBulkObject(block);
      return;
    }
  }
  FreeFull(memory, size);
}
} // namespace detail

// Gives back memory from either allocation of the same size; null is ignored.
[[gnu::always_inline]] inline void Free(void *memory, size_t size) { detail::FreeIn(memory, size); }

// While one is open on a thread, that thread's pooled sizes are carved in
// order from blocks of their own instead of the free lists: objects made
// together (a file's tree being read) lie together, and a block goes back as
// soon as its last object is freed, by whichever thread. Space freed inside
// such a block waits for the rest of the block, so scopes suit objects that
// mostly go together.
class BulkScope {
public:
  BulkScope();
  ~BulkScope();
  BulkScope(const BulkScope &) = delete;
  BulkScope &operator=(const BulkScope &) = delete;
};

// While one is open on a thread, the objects of bulk blocks that thread
// frees are counted and taken off their block's count together, once per
// run of objects of one block, instead of one by one: tearing down a tree
// made in a bulk scope, whose objects lie together in the order they are
// freed, then costs no synchronised operation per object. A block emptied
// in the batch goes back when the count is taken off (at the latest when
// the outermost batch closes).
class ReleaseBatch {
public:
  ReleaseBatch();
  ~ReleaseBatch();
  ReleaseBatch(const ReleaseBatch &) = delete;
  ReleaseBatch &operator=(const ReleaseBatch &) = delete;
};

// Bytes of blocks taken from the heap by all threads so far (less the bulk
// blocks given back).
size_t ReservedBytes();
// False in the builds where every object is a heap allocation of its own.
bool Pooling();

} // namespace SmallObjectPool

// Gives a class hierarchy the pool's allocation. The class needs a virtual
// destructor when objects are deleted through a base, so that the size the
// delete passes is the size of the object made.
#define SMALL_OBJECT_POOL_OPERATORS                                                                       \
  [[gnu::always_inline]] static void *operator new(size_t size) { return SmallObjectPool::Allocate(size); } \
  [[gnu::always_inline]] static void operator delete(void *memory, size_t size) { SmallObjectPool::Free(memory, size); }

// The same for a class hierarchy in which no class needs more than 8-byte
// alignment (see AllocateCompact); a class that does must not use it.
#define SMALL_OBJECT_POOL_COMPACT_OPERATORS                                                               \
  [[gnu::always_inline]] static void *operator new(size_t size) { return SmallObjectPool::AllocateCompact(size); } \
  [[gnu::always_inline]] static void operator delete(void *memory, size_t size) { SmallObjectPool::Free(memory, size); }

// Storage of growable arrays (AutoArray, see Es/Containers/memAlloc.hpp)
// whose blocks are mostly small and are made and freed in large numbers,
// such as the entry and item arrays of a configuration tree. Every block
// comes from the pool (larger ones from the heap through it); inside a bulk
// scope from that scope's blocks, beside the objects made with them. A block
// is freed without its size, so each starts with a word that holds the size
// it was taken with. An array gets exactly the bytes it asks for, aligned to
// ArrayAlignment (8) bytes, and no block is resized in place.
class MemAllocPool {
public:
  static constexpr int MinGrow = 32;
  static constexpr bool CanTakeOver = true;
  static constexpr size_t ArrayAlignment = sizeof(uint64_t);

  [[gnu::always_inline]] void *Alloc(size_t &bytes) {
    const size_t taken = bytes + sizeof(uint64_t);
    auto *block = static_cast<uint64_t *>(SmallObjectPool::AllocateCompact(taken));
    *block = taken;
    return block + 1;
  }
  [[gnu::always_inline]] void Free(void *mem) {
    if (!mem) return;
    uint64_t *block = static_cast<uint64_t *>(mem) - 1;
    SmallObjectPool::Free(block, static_cast<size_t>(*block));
  }
  bool Resize(void *, size_t) { return false; }
};
