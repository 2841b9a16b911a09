/*
 * Hands out fixed-size slots cut from malloc'd chunks, and keeps each chunk in an empty, partial
 * or full list according to its free slots. The first word of a slot holds the next free slot's
 * offset while the slot is free and its own offset while it is in use, which is how Free finds the
 * chunk without a search. Alloc and Free move chunks between the lists, and the last Free deletes
 * them all. FastCAlloc objects also enter a global table that serves totals and a report. Nothing
 * here takes a lock, so calls that share an allocator or the table must not overlap.
 */
#include "Es/Memory/fastAlloc.hpp"

#include <cstdlib>
#include <cstring>
#include <new>

#include "Es/Containers/array.hpp"
#include "Es/Containers/memAlloc.hpp"
#include "Es/Framework/appFrame.hpp"

// The first slot's offset is computed from ChunkHeaderSize, so a larger struct would overlap the
// slots.
static_assert(sizeof(FastAlloc::Chunk) == FastAlloc::ChunkHeaderSize, "chunk header is 24 bytes");

namespace {
// Source positions of the checks, as the system reports them.
constexpr const char *FastAllocSource = "Es/Memory/fastAlloc";
constexpr int HeaderCorruptedLine = 349;
constexpr const char *HeaderCorruptedText = "FastAlloc chunk header corrupted.";
constexpr int ChunkNullLine = 463;
constexpr const char *ChunkNullText = "ch->null1==0";
constexpr int ChunkSizeLine = 465;
constexpr const char *ChunkSizeText = "allocator->_chunkSize==pageSize";
constexpr int OutOfSlotsLine = 646;
constexpr const char *OutOfSlotsText = "Out of FastCAlloc slots";
constexpr int NotListedLine = 675;
constexpr const char *NotListedText = "FastCAlloc not listed?";

constexpr uint32_t NewPattern = 0x7F8F7F8F;
constexpr uint32_t FreedPattern = 0x7F817F81;

// Chunk sizes never double past this.
constexpr int32_t MaxDefaultChunkSize = 1 << 30;

// Copies through memcpy because the same bytes hold links at one time and the user's objects at
// another.
inline uint32_t ReadWord(const void *at) {
  uint32_t v;
  std::memcpy(&v, at, 4);
  return v;
}
inline void WriteWord(void *at, uint32_t v) { std::memcpy(at, &v, 4); }

inline char *Bytes(FastAlloc::Chunk *chunk) { return reinterpret_cast<char *>(chunk); }
inline const char *Bytes(const FastAlloc::Chunk *chunk) { return reinterpret_cast<const char *>(chunk); }

// The registry of FastCAlloc objects (constant-initialised).
FastCAlloc *Registered[FastCAlloc::MaxRegistered];
// Entries 0 to RegisteredN - 1 are in use without holes; the loops over the table rely on that.
int RegisteredN = 0;

// Widened before multiplying: 100000 live slots of 30000 bytes make 3000000000, too much for a
// 32-bit int.
int64_t ReportKey(const FastCAlloc *a) { return int64_t(a->LiveCount()) * a->SlotSize(); }

// Largest key first: quicksort with an explicit stack, short ranges sorted by
// repeated selection of the largest.
void SortLargestFirst(FastCAlloc **items, int n) {
  struct Range {
    int lo, hi;
  };
  Range stack[64];
  int top = 0;
  if (n > 1) stack[top++] = {0, n - 1};
  while (top > 0) {
    Range r = stack[--top];
    if (r.hi - r.lo + 1 <= 8) {
      for (int i = r.lo; i < r.hi; ++i) {
        int best = i;
        for (int j = i + 1; j <= r.hi; ++j)
          if (ReportKey(items[j]) > ReportKey(items[best])) best = j;
        std::swap(items[i], items[best]);
      }
      continue;
    }
    int64_t pivot = ReportKey(items[(r.lo + r.hi) / 2]);
    int i = r.lo, j = r.hi;
    // Afterwards j < i, and anything left between them equals the pivot, so only lo..j and i..hi
    // still need sorting.
    while (i <= j) {
      while (ReportKey(items[i]) > pivot) ++i;
      while (ReportKey(items[j]) < pivot) --j;
      if (i <= j) std::swap(items[i++], items[j--]);
    }
    // Push the larger part first so the stack stays shallow.
    Range left{r.lo, j}, right{i, r.hi};
    if (left.hi - left.lo > right.hi - right.lo) std::swap(left, right);
    // The smaller part ends on top and is finished before the larger one, so depth grows with the
    // logarithm of n and 64 entries are enough.
    if (right.lo < right.hi) stack[top++] = right;
    if (left.lo < left.hi) stack[top++] = left;
  }
}
} // namespace

FastAlloc::FastAlloc(size_t elementSize, const char *name, uint32_t extraHeader, int32_t chunkSize)
    : _name(name), _extraHeader(extraHeader) {
  for (ChunkList &list : _lists) list.head.MakeSentinel();

  // Four bytes are added for the offset word in front of the payload. A slot has at least 8 bytes
  // because a free one stores two words. An element of 30 bytes gives 34, rounded up to 36.
  int32_t slot = int32_t(elementSize) + 4;
  if (slot < 8) slot = 8;
  int32_t align = (slot > 32 && slot % 8 == 0) ? 8 : 4;
  slot = (slot + align - 1) / align * align;
  _slotSize = slot;

  bool defaultSize = chunkSize <= 0;
  _chunkSize = defaultSize ? 4096 : chunkSize;
  // Yields 0 when the headers leave no room for a slot; Alloc then returns null.
  auto perChunk = [&] {
    int64_t room = int64_t(_chunkSize) - int64_t(extraHeader) - ChunkHeaderSize;
    return room > 0 ? int32_t(room / _slotSize) : 0;
  };
  _elementsPerChunk = perChunk();
  if (defaultSize) {
    // Doubles a default chunk while more than a twentieth of it, headers included, is not covered
    // by slots. With 600-byte slots and an extra header of 12, 4096 bytes hold 6 slots and leave
    // 496 (496 * 20 = 9920 > 4096); 8192 bytes hold 13 and leave 392 (7840 <= 8192), so it stops
    // there.
    while ((int64_t(_chunkSize) - int64_t(_elementsPerChunk) * _slotSize) * 20 > _chunkSize &&
           _chunkSize < MaxDefaultChunkSize) {
      _chunkSize *= 2;
      _elementsPerChunk = perChunk();
    }
  }
}

FastAlloc::~FastAlloc() {
  FastAlloc::Release();
  // Chunks of elements still handed out stay allocated; only the lists go.
  for (ChunkList &list : _lists) {
    while (list.head.Next() != &list.head) list.head.Next()->Unlink();
    list.head.MakeSentinel();
    list.count = 0;
  }
}

// The list node lies directly in front of the chunk header in the same malloc block, so the two
// addresses differ by a constant.
TLinkBidir<> *FastAlloc::NodeOf(Chunk *chunk) {
  return reinterpret_cast<TLinkBidir<> *>(Bytes(chunk) - ChunkPrefixSize);
}

FastAlloc::Chunk *FastAlloc::ChunkOfNode(TLinkBidir<> *node) {
  return reinterpret_cast<Chunk *>(reinterpret_cast<char *>(node) + ChunkPrefixSize);
}

FastAlloc::Chunk *FastAlloc::NewChunk() {
  // The prefix comes on top of _chunkSize, so offsets and slot counts do not have to allow for it.
  void *block = std::malloc(size_t(_chunkSize) + ChunkPrefixSize);
  if (!block) return nullptr;
  new (block) TLinkBidir<>();
  Chunk *chunk = reinterpret_cast<Chunk *>(static_cast<char *>(block) + ChunkPrefixSize);
  chunk->list = ListNone;
  return chunk;
}

void FastAlloc::DeleteChunk(Chunk *chunk) {
  UnlinkChunk(chunk);
  // The block starts at the node, not at the chunk, so the node's address is the one to free.
  // Unlinking must come first, since it writes to the neighbouring nodes and reads the chunk.
  std::free(NodeOf(chunk));
}

void FastAlloc::DeleteList(ListId list) {
  ChunkList &l = _lists[list];
  while (l.head.Next() != &l.head) DeleteChunk(ChunkOfNode(l.head.Next()));
}

void FastAlloc::DeleteAllChunks() {
  DeleteList(ListEmpty);
  DeleteList(ListPartial);
  DeleteList(ListFull);
}

// Drops one count and deletes every chunk when that was the last. At zero there is nothing left to
// do, because Free has already deleted the chunks.
void FastAlloc::Release() {
  if (_liveCount == 0) return;
  if (--_liveCount == 0) {
    DeleteAllChunks();
    return;
  }
  LogDeveloperLine("FastAlloc %s not free when destructed.", _name);
}

void FastAlloc::LinkChunk(Chunk *chunk, ListId list) {
  // Inserting before the sentinel puts the chunk at the tail, where Alloc looks first, so the
  // chunk linked last is used next.
  NodeOf(chunk)->InsertBefore(&_lists[list].head);
  chunk->list = list;
  ++_lists[list].count;
}

void FastAlloc::UnlinkChunk(Chunk *chunk) {
  // A chunk in no list carries ListNone, which is no index into _lists, so no count may change for
  // it.
  if (chunk->list < ListNone) --_lists[chunk->list].count;
  NodeOf(chunk)->Unlink();
  chunk->list = ListNone;
}

void *FastAlloc::Alloc(size_t) {
  if (_elementsPerChunk <= 0) return nullptr;  // a caller-given chunk too small for one slot
  ++_liveCount;
  ChunkList &partial = _lists[ListPartial];
  ChunkList &empty = _lists[ListEmpty];
  if (partial.count == 0 && empty.count == 0) {
    Chunk *chunk = NewChunk();
    if (!chunk) {
      --_liveCount;  // nothing was handed out
      return nullptr;
    }
    chunk->null1 = 0;
    chunk->allocator = this;
    chunk->used = 0;
    uint32_t first = uint32_t(ChunkHeaderSize) + _extraHeader;
    // Chains the slots in address order. With a first offset of 36 and 600-byte slots the links
    // run 636, 1236 and so on, and the last slot gets 0. Zero can end the chain because offset 0
    // is the chunk header.
    for (int32_t i = 0; i < _elementsPerChunk; ++i) {
      uint32_t offset = first + uint32_t(i) * uint32_t(_slotSize);
      char *slot = Bytes(chunk) + offset;
      WriteWord(slot, i + 1 < _elementsPerChunk ? offset + uint32_t(_slotSize) : 0);
      WriteWord(slot + 4, offset);
    }
    chunk->freeHead = first;
    LinkChunk(chunk, ListEmpty);
  }
  // Partly used chunks are taken before empty ones, so empty chunks stay whole and can be deleted.
  bool fromEmpty = partial.count == 0;
  Chunk *chunk = ChunkOfNode(fromEmpty ? empty.head.Prev() : partial.head.Prev());
  uint32_t offset = chunk->freeHead;
  char *slot = Bytes(chunk) + offset;
  chunk->freeHead = ReadWord(slot);
  ++chunk->used;
  // A chunk with a single slot goes straight from empty to full.
  if (chunk->freeHead == 0) {
    UnlinkChunk(chunk);
    LinkChunk(chunk, ListFull);
  } else if (fromEmpty) {
    UnlinkChunk(chunk);
    LinkChunk(chunk, ListPartial);
  }
  // Must follow the read of the link above, which occupied the same word; ChunkOf needs the offset
  // here.
  WriteWord(slot, offset);
  return slot;
}

// Works only on a slot in use: in a free slot this word is a link, and the subtraction would give
// a wrong address.
FastAlloc::Chunk *FastAlloc::ChunkOf(const void *slot) {
  const char *s = static_cast<const char *>(slot);
  return reinterpret_cast<Chunk *>(const_cast<char *>(s - ReadWord(s)));
}

void FastAlloc::Free(void *slot) {
  if (!slot) return;
  Chunk *chunk = ChunkOf(slot);
  // A nonzero word means the header was overwritten or the pointer is no slot; the slot, the lists
  // and the live count are then left as they are.
  if (chunk->null1 != 0) {
    FailedCheck(FastAllocSource, HeaderCorruptedLine, HeaderCorruptedText);
    LogReportLine("Chunk %x, null %x", unsigned(uintptr_t(chunk)), chunk->null1);
    return;
  }
  uint32_t offset = uint32_t(static_cast<char *>(slot) - Bytes(chunk));
  // Has to be read before the slot is linked in, which makes freeHead nonzero.
  bool wasFull = chunk->freeHead == 0;
  WriteWord(slot, chunk->freeHead);
  WriteWord(static_cast<char *>(slot) + 4, offset);
  chunk->freeHead = offset;
  --chunk->used;
  if (wasFull) {
    UnlinkChunk(chunk);
    LinkChunk(chunk, chunk->used == 0 ? ListEmpty : ListPartial);
  } else if (chunk->used == 0) {
    UnlinkChunk(chunk);
    LinkChunk(chunk, ListEmpty);
  }
  if (!_keepEmptyChunks) {
    int32_t empty = _lists[ListEmpty].count;
    // Deletes empty chunks once another empty or partial chunk can serve the next Alloc. A lone
    // empty chunk beside full ones is kept, which avoids a malloc when a slot is taken and
    // returned repeatedly.
    if (empty >= 1 && empty + _lists[ListPartial].count >= 2) DeleteList(ListEmpty);
  }
  // Applies even when _keepEmptyChunks is set.
  if (--_liveCount == 0) DeleteAllChunks();
}

// Returns the address after the offset word, so the result must go back through FreePattern and
// not Free.
void *FastAlloc::AllocPattern(size_t size) {
  char *slot = static_cast<char *>(Alloc(size));
  if (!slot) return nullptr;
  for (int32_t i = 0; i < (_slotSize - 4) / 4; ++i) WriteWord(slot + 4 + 4 * i, NewPattern);
  return slot + 4;
}

void FastAlloc::FreePattern(void *payload) {
  if (!payload) return;
  char *p = static_cast<char *>(payload);
  // Filled before Free, which then puts the slot's offset over the first payload word; the later
  // words keep the pattern.
  for (int32_t i = 0; i < (_slotSize - 4) / 4; ++i) WriteWord(p + 4 * i, FreedPattern);
  Free(p - 4);
}

void FastAlloc::FreeEmptyChunks() { DeleteList(ListEmpty); }

// Walks the free chains of partial chunks only and changes nothing. Each link is range-checked
// before it is followed, and holder remembers where the bad value was stored for the log line.
bool FastAlloc::CheckIntegrity() const {
  bool ok = true;
  const ChunkList &partial = _lists[ListPartial];
  for (TLinkBidir<> *node = partial.head.Next(); node != &partial.head; node = node->Next()) {
    Chunk *chunk = ChunkOfNode(node);
    const char *start = Bytes(chunk);
    bool good = true;
    // A free list never has more links than slots; the bound stops a cycle.
    const char *holder = reinterpret_cast<const char *>(&chunk->freeHead);
    uint32_t link = chunk->freeHead;
    for (int32_t steps = 0; link != 0 && steps <= _elementsPerChunk; ++steps) {
      if (link < uint32_t(ChunkHeaderSize) || link >= uint32_t(_chunkSize)) {
        LogDebugLine("Bad pointer %p on %p", static_cast<const void *>(start + link),
                     static_cast<const void *>(holder));
        good = false;
        break;
      }
      holder = start + link;
      link = ReadWord(holder);
    }
    if (!good) {
      LogDebugLine("Chunk %p in %s not valid", static_cast<void *>(chunk), _name);
      ok = false;
    }
  }
  return ok;
}

FastAlloc *FastAlloc::AllocatorOf(const void *slot) {
  Chunk *chunk = ChunkOf(slot);
  return chunk->null1 != 0 ? nullptr : chunk->allocator;
}

// Accepts an address anywhere inside a slot: with 16-byte slots, a link of 36 matches offsets 36
// to 51. The cost grows with the length of the free chain.
bool FastAlloc::IsInFreeList(const Chunk *chunk, const void *address) {
  const char *start = Bytes(chunk);
  const char *a = static_cast<const char *>(address);
  int32_t slotSize = chunk->allocator->_slotSize;
  int32_t limit = chunk->allocator->_elementsPerChunk;
  uint32_t link = chunk->freeHead;
  for (int32_t steps = 0; link != 0 && steps < limit; ++steps) {
    const char *slot = start + link;
    if (a >= slot && a < slot + slotSize) return true;
    link = ReadWord(slot);
  }
  return false;
}

FastAlloc *FastAlloc::ChunkFromAddress(const void *address, int32_t chunkSize) {
  uintptr_t a = reinterpret_cast<uintptr_t>(address);
  const Chunk *ch = reinterpret_cast<const Chunk *>(a / uintptr_t(chunkSize) * uintptr_t(chunkSize));
  if (ch->null1 != 0) {
    FailedAssertion(FastAllocSource, ChunkNullLine, ChunkNullText);
    return nullptr;  // the owner word of a damaged header is not to be trusted
  }
  FastAlloc *allocator = ch->allocator;
  // A size mismatch is only reported; the allocator is still returned.
  if (allocator->_chunkSize != chunkSize) FailedAssertion(FastAllocSource, ChunkSizeLine, ChunkSizeText);
  return allocator;
}

// Counts whole payloads, so padding from rounding the slot size is included.
size_t FastAlloc::RequestedBytes() const { return size_t(_slotSize - 4) * size_t(_liveCount); }

size_t FastAlloc::AllocatedBytes() const {
  size_t chunks = size_t(_lists[0].count) + size_t(_lists[1].count) + size_t(_lists[2].count);
  return size_t(_chunkSize) * chunks;
}

FastCAlloc::FastCAlloc(size_t elementSize, const char *name) : FastAlloc(elementSize, name, 12, 0) {
  if (RegisteredN >= MaxRegistered) {
    // The object still allocates normally without a table entry, but the totals and the report
    // leave it out.
    FailedCheck(FastAllocSource, OutOfSlotsLine, OutOfSlotsText);
    return;
  }
  Registered[RegisteredN++] = this;
}

FastCAlloc::~FastCAlloc() {
  int i = 0;
  while (i < RegisteredN && Registered[i] != this) ++i;
  if (i < RegisteredN) {
    // Shifts the later entries down, which closes the gap and keeps the order of registration.
    for (; i + 1 < RegisteredN; ++i) Registered[i] = Registered[i + 1];
    Registered[--RegisteredN] = nullptr;
  } else {
    FailedCheck(FastAllocSource, NotListedLine, NotListedText);
  }
}

int FastCAlloc::RegisteredCount() { return RegisteredN; }

size_t FastCAlloc::TotalRequested() {
  size_t total = 0;
  for (int i = 0; i < RegisteredN; ++i) total += Registered[i]->RequestedBytes();
  return total;
}

size_t FastCAlloc::TotalAllocated() {
  size_t total = 0;
  for (int i = 0; i < RegisteredN; ++i) total += Registered[i]->AllocatedBytes();
  return total;
}

void FastCAlloc::FreeAllEmptyChunks() {
  for (int i = 0; i < RegisteredN; ++i) Registered[i]->FreeEmptyChunks();
}

void FastCAlloc::ReportMemory() {
  // Inline storage for the whole table: the report itself takes no heap.
  alignas(FastCAlloc *) unsigned char storage[MaxRegistered * sizeof(FastCAlloc *)];
  AutoArray<FastCAlloc *, MemAllocSA> list(MemAllocSA(storage, int32_t(sizeof(storage))));
  // The list holds at most RegisteredN pointers, which never exceeds the MaxRegistered the storage
  // is sized for.
  for (int i = 0; i < RegisteredN; ++i)
    if (Registered[i]->AllocatedBytes() != 0) list.Add(Registered[i]);
  SortLargestFirst(list.Data(), list.Size());
  for (FastCAlloc *a : list)
    LogDebugLine("%10s: requested %d, allocated %d", a->Name(), int(a->RequestedBytes()),
                 int(a->AllocatedBytes()));
}

// A request for 0 bytes takes 1, so null means failure only.
void *GlobalArrayAlloc(size_t &size) { return std::malloc(size ? size : 1); }

void GlobalArrayFree(void *mem) { std::free(mem); }

// Going from 64 to 32 bytes succeeds in place; from 64 to 65 it returns false and the block stays
// as it was.
bool GlobalArrayResize(void *mem, size_t oldSize, size_t newSize) {
  // The block never moves: it holds any size up to the one it was made with.
  return mem != nullptr && newSize <= oldSize;
}
