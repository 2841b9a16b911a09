#include "Es/Memory/smallObjectPool.hpp"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include "Es/Platform/memoryObject.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define CT_POOL_BYPASS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CT_POOL_BYPASS 1
#endif
#endif

namespace SmallObjectPool {

namespace detail {
thread_local constinit BulkState GBulk = {};
thread_local constinit ReleaseBatchState GReleaseBatch = {};
#ifdef CT_POOL_BYPASS
extern constinit const bool GPooling = false;
#else
extern constinit const bool GPooling = true;
#endif
} // namespace detail

namespace {

using detail::BulkFill;
using detail::GBulk;

std::atomic<size_t> GReserved{0};

#ifndef CT_POOL_BYPASS

constexpr size_t ClassCount = MaxPooledSize / Granularity;
// Free objects move between a thread and the shared depot in chains of this
// many, so that memory freed by one thread serves allocations of another.
constexpr uint32_t ChainLength = 512;

using detail::BlockHeader;
using detail::BlockKind;
using detail::BulkBlock;
using detail::PooledBlock;
using detail::ReleaseBulkBlock;
// The hold of a bulk block being filled (BlockHeader::live).
static_assert(sizeof(BlockHeader) % Granularity == 0);
constexpr uint32_t BulkHold = 1u << 30;

BlockHeader *HeaderOf(void *memory) {
  return reinterpret_cast<BlockHeader *>(reinterpret_cast<uintptr_t>(memory) & ~uintptr_t(BlockSize - 1));
}

// A block takes HeapRoom bytes less than its stride from the heap, so that
// the heap's own header of the next request fits before the next aligned
// address: blocks taken one after another then lie side by side. A request
// of the whole stride would leave a free piece of nearly a block before
// each block, which only the heap's other small requests could fill (and
// with the tree's arrays in blocks too, few are left to fill it).
constexpr size_t HeapRoom = 64;
constexpr size_t BlockBytes = BlockSize - HeapRoom;

BlockHeader *NewBlock(BlockKind kind) {
  // Not the aligned operator new: it would round the size up to the
  // alignment again.
  void *memory = nullptr;
  if (posix_memalign(&memory, BlockSize, BlockBytes) != 0) throw std::bad_alloc();
  // A block is filled from its start to its end: one request makes its
  // pages present instead of a fault at each (all of its stride's pages:
  // the last one holds the block's end too).
  Platform::PrefaultMemory(memory, BlockSize);
  auto *block = new (memory) BlockHeader{nullptr, kind, {0}};
  GReserved.fetch_add(BlockBytes, std::memory_order_relaxed);
  return block;
}

// Empty bulk blocks kept for the next bulk allocations, up to a limit; the
// rest go back to the heap.
constexpr size_t SpareBulkLimit = 256;
struct SpareBulkBlocks {
  std::mutex lock;
  std::vector<BlockHeader *> blocks;
};
SpareBulkBlocks &Spares() {
  // Never destroyed: objects may be freed late in the exit sequence.
  static SpareBulkBlocks *spares = new SpareBulkBlocks;
  return *spares;
}

} // namespace
} // namespace SmallObjectPool

void SmallObjectPool::detail::ReleaseBulkBlock(BlockHeader *block) {
  {
    SpareBulkBlocks &spares = Spares();
    std::lock_guard<std::mutex> guard(spares.lock);
    if (spares.blocks.size() < SpareBulkLimit) {
      spares.blocks.push_back(block);
      return;
    }
  }
  GReserved.fetch_sub(BlockBytes, std::memory_order_relaxed);
  block->~BlockHeader();
  std::free(block);
}

namespace SmallObjectPool {
namespace {

BlockHeader *TakeBulkBlock() {
  {
    SpareBulkBlocks &spares = Spares();
    std::lock_guard<std::mutex> guard(spares.lock);
    if (!spares.blocks.empty()) {
      BlockHeader *block = spares.blocks.back();
      spares.blocks.pop_back();
      return block;
    }
  }
  return NewBlock(BulkBlock);
}

// Drops the filler's hold on a bulk block that takes no more objects; the
// block goes when its last object is freed (now, when none is left).
void RetireBulkBlock(BlockHeader *block, uint32_t made) {
  if (block->live.fetch_sub(BulkHold - made, std::memory_order_acq_rel) == BulkHold - made) ReleaseBulkBlock(block);
}

struct FreeObject {
  FreeObject *next;
};

std::atomic<BlockHeader *> GBlocks{nullptr};

// Chains of ChainLength free objects per size, shared by all threads.
struct Depot {
  std::mutex lock;
  struct Chain {
    FreeObject *head;
    uint32_t length;
  };
  std::vector<Chain> chains[ClassCount];
};
// The sizes of those lists, read without the lock (outside the depot, so
// that the allocation's fast path reads them without making the depot).
constinit std::atomic<uint32_t> GAvailable[ClassCount] = {};
Depot &SharedDepot() {
  // Never destroyed: objects may be freed late in the exit sequence.
  static Depot *depot = new Depot;
  return *depot;
}

// One thread's free lists and the unused rest of its current block. Plain
// data, so that a thread needs no destructor for it.
struct ThreadPool {
  FreeObject *freeLists[ClassCount];
  uint32_t freeCounts[ClassCount];
  char *rest;
  size_t restSize;
  bool flushAtExit;
  // The bulk blocks being filled by the two lanes, of plain and of shared
  // objects (the rest of each is in GBulk).
  BlockHeader *bulkBlocks[2];
};
thread_local ThreadPool GPool;

size_t ClassOf(size_t size) { return (size + Granularity - 1) / Granularity - 1; }

void GiveChain(size_t c, FreeObject *head, uint32_t length) {
  Depot &depot = SharedDepot();
  std::lock_guard<std::mutex> guard(depot.lock);
  depot.chains[c].push_back(Depot::Chain{head, length});
  GAvailable[c].store(static_cast<uint32_t>(depot.chains[c].size()), std::memory_order_relaxed);
}

void Push(ThreadPool &pool, size_t c, void *memory);

// Gives a thread's free objects and the rest of its block to the depot when
// the thread ends, so that they serve the threads that remain.
struct ExitFlush {
  ~ExitFlush() {
    ThreadPool &pool = GPool;
    while (pool.restSize >= Granularity) {
      size_t piece = pool.restSize < MaxPooledSize ? pool.restSize : MaxPooledSize;
      Push(pool, ClassOf(piece), pool.rest);
      pool.rest += piece;
      pool.restSize -= piece;
    }
    for (size_t c = 0; c < ClassCount; ++c) {
      if (pool.freeLists[c]) GiveChain(c, pool.freeLists[c], pool.freeCounts[c]);
      pool.freeLists[c] = nullptr;
      pool.freeCounts[c] = 0;
    }
    for (int lane = 0; lane < 2; ++lane) {
      if (pool.bulkBlocks[lane]) RetireBulkBlock(pool.bulkBlocks[lane], GBulk.lanes[lane].made);
      pool.bulkBlocks[lane] = nullptr;
      GBulk.lanes[lane].restSize = 0;
    }
  }
};

void FlushAtExit(ThreadPool &pool) {
  pool.flushAtExit = true;
  static thread_local ExitFlush flush;
  (void)flush;
}

[[gnu::noinline]] void Push(ThreadPool &pool, size_t c, void *memory) {
  if (!pool.flushAtExit) FlushAtExit(pool);
  auto *object = static_cast<FreeObject *>(memory);
  object->next = pool.freeLists[c];
  pool.freeLists[c] = object;
  if (++pool.freeCounts[c] < 2 * ChainLength) return;
  // A thread that frees more than it makes hands a chain to the others.
  FreeObject *chain = pool.freeLists[c];
  FreeObject *last = chain;
  for (uint32_t i = 1; i < ChainLength; ++i) last = last->next;
  pool.freeLists[c] = last->next;
  pool.freeCounts[c] -= ChainLength;
  last->next = nullptr;
  GiveChain(c, chain, ChainLength);
}

bool TakeChain(ThreadPool &pool, size_t c) {
  Depot &depot = SharedDepot();
  if (GAvailable[c].load(std::memory_order_relaxed) == 0) return false;
  std::lock_guard<std::mutex> guard(depot.lock);
  if (depot.chains[c].empty()) return false;
  pool.freeLists[c] = depot.chains[c].back().head;
  pool.freeCounts[c] = depot.chains[c].back().length;
  depot.chains[c].pop_back();
  GAvailable[c].store(static_cast<uint32_t>(depot.chains[c].size()), std::memory_order_relaxed);
  return true;
}

void *Carve(ThreadPool &pool, size_t rounded) {
  if (pool.restSize < rounded) {
    // The rest of the old block goes onto the free lists of sizes that fit
    // it whole, so no byte is lost for good.
    while (pool.restSize >= Granularity) {
      size_t piece = pool.restSize < MaxPooledSize ? pool.restSize : MaxPooledSize;
      Push(pool, ClassOf(piece), pool.rest);
      pool.rest += piece;
      pool.restSize -= piece;
    }
    if (!pool.flushAtExit) FlushAtExit(pool);
    BlockHeader *block = NewBlock(PooledBlock);
    block->next = GBlocks.load(std::memory_order_relaxed);
    while (!GBlocks.compare_exchange_weak(block->next, block, std::memory_order_release,
                                          std::memory_order_relaxed)) {
    }
    pool.rest = reinterpret_cast<char *>(block + 1);
    pool.restSize = BlockBytes - sizeof(BlockHeader);
  }
  void *object = pool.rest;
  pool.rest += rounded;
  pool.restSize -= rounded;
  return object;
}

// Objects aligned to 16 bytes (aligned) or compact ones (8 bytes). A compact
// object before may have left the rest 8 bytes past the alignment that the
// others need: those bytes stay unused.
void *CarveBulk(ThreadPool &pool, int laneIndex, size_t rounded, bool aligned = true) {
  BulkFill &lane = GBulk.lanes[laneIndex];
  const size_t pad = aligned ? reinterpret_cast<uintptr_t>(lane.rest) & (Granularity - 1) : 0;
  if (lane.restSize >= rounded + pad) {
    lane.rest += pad;
    lane.restSize -= pad;
  } else {
    if (!pool.flushAtExit) FlushAtExit(pool);
    if (pool.bulkBlocks[laneIndex]) RetireBulkBlock(pool.bulkBlocks[laneIndex], lane.made);
    BlockHeader *block = TakeBulkBlock();
    block->live.store(BulkHold, std::memory_order_relaxed);
    pool.bulkBlocks[laneIndex] = block;
    lane.made = 0;
    lane.rest = reinterpret_cast<char *>(block + 1);
    lane.restSize = BlockBytes - sizeof(BlockHeader);
  }
  void *object = lane.rest;
  lane.rest += rounded;
  lane.restSize -= rounded;
  ++lane.made;
  return object;
}
#endif

} // namespace

namespace {
// lane: 0 for plain objects, 1 for shared ones. Every case; the fast paths
// below come here for the rest.
[[gnu::noinline]] void *AllocateSlow(size_t size, int lane) {
#ifdef CT_POOL_BYPASS
  (void)lane;
  return ::operator new(size);
#else
  if (size == 0) size = 1;
  if (size > MaxPooledSize) return ::operator new(size);
  ThreadPool &pool = GPool;
  size_t c = ClassOf(size);
  if (GBulk.depth > 0) return CarveBulk(pool, lane, (c + 1) * Granularity);
  if (pool.freeLists[c] || TakeChain(pool, c)) {
    FreeObject *object = pool.freeLists[c];
    pool.freeLists[c] = object->next;
    --pool.freeCounts[c];
    // The next object of this size is usually far from this one and long
    // unused: its line is fetched while the caller fills this one.
    __builtin_prefetch(object->next, 1);
    return object;
  }
  return Carve(pool, (c + 1) * Granularity);
#endif
}

// Reached after the inline carve of AllocateIn, which has already served
// every object the bulk lane has room for. Outside a bulk scope the common
// cases (an object on the free list, room in the block) take the same object
// AllocateSlow would, without its calls and saved registers.
inline void *AllocateFrom(size_t size, int lane) {
#ifndef CT_POOL_BYPASS
  if (size - 1 < MaxPooledSize && GBulk.depth == 0) {
    ThreadPool &pool = GPool;
    const size_t c = ClassOf(size);
    if (FreeObject *object = pool.freeLists[c]) {
      pool.freeLists[c] = object->next;
      --pool.freeCounts[c];
      __builtin_prefetch(object->next, 1);
      return object;
    } else if (GAvailable[c].load(std::memory_order_relaxed) == 0) {
      // No chain to take (TakeChain would decline): carved from the block.
      const size_t rounded = (c + 1) * Granularity;
      if (pool.restSize >= rounded) {
        void *carved = pool.rest;
        pool.rest += rounded;
        pool.restSize -= rounded;
        return carved;
      }
    }
  }
#endif
  return AllocateSlow(size, lane);
}
} // namespace

namespace detail {
void *AllocateFull(size_t size, int lane) { return AllocateFrom(size, lane); }

void *AllocateCompactFull(size_t size, int lane) {
#ifndef CT_POOL_BYPASS
  if (GBulk.depth > 0 && size - 1 < MaxPooledSize) {
    return CarveBulk(GPool, lane, (size + CompactGranularity - 1) & ~(CompactGranularity - 1), false);
  }
#endif
  return AllocateFrom(size, lane);
}
} // namespace detail

#ifdef CT_POOL_BYPASS
// No bulk blocks here; the inline free never comes (GPooling is false).
void detail::ReleaseBulkBlock(BlockHeader *) {}
#endif

void detail::FreeFull(void *memory, size_t size) {
  if (!memory) return;
#ifdef CT_POOL_BYPASS
  ::operator delete(memory);
#else
  if (size == 0) size = 1;
  if (size > MaxPooledSize) {
    ::operator delete(memory);
    return;
  }
  BlockHeader *block = HeaderOf(memory);
  if (block->kind == BulkBlock) {
    detail::FreeBulkObject(block);
    return;
  }
  // Push without its calls while the list stays short of handing a chain on.
  ThreadPool &pool = GPool;
  const size_t c = ClassOf(size);
  if (pool.flushAtExit && pool.freeCounts[c] + 1 < 2 * ChainLength) {
    auto *object = static_cast<FreeObject *>(memory);
    object->next = pool.freeLists[c];
    pool.freeLists[c] = object;
    ++pool.freeCounts[c];
    return;
  }
  Push(pool, c, memory);
#endif
}

BulkScope::BulkScope() {
#ifndef CT_POOL_BYPASS
  ++GBulk.depth;
#endif
}

BulkScope::~BulkScope() {
#ifndef CT_POOL_BYPASS
  --GBulk.depth;
#endif
}

void detail::SwitchReleaseBatchBlock(BlockHeader *block) {
  ReleaseBatchState &batch = GReleaseBatch;
#ifndef CT_POOL_BYPASS
  if (BlockHeader *counted = batch.block; counted && batch.pending > 0) {
    if (counted->live.fetch_sub(batch.pending, std::memory_order_acq_rel) == batch.pending) ReleaseBulkBlock(counted);
  }
#endif
  batch.block = block;
  batch.pending = 0;
}

ReleaseBatch::ReleaseBatch() { ++detail::GReleaseBatch.depth; }

ReleaseBatch::~ReleaseBatch() {
  if (--detail::GReleaseBatch.depth == 0) detail::SwitchReleaseBatchBlock(nullptr);
}

bool Pooling() {
#ifdef CT_POOL_BYPASS
  return false;
#else
  return true;
#endif
}

size_t ReservedBytes() { return GReserved.load(std::memory_order_relaxed); }

} // namespace SmallObjectPool
