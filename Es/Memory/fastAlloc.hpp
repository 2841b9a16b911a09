#pragma once
// Fixed-size chunk allocators: many small objects of one size served from
// large chunks. Chunks sit on three lists by fill state (partial, empty,
// full); empty chunks are given back as soon as another chunk has room.
//
// Chunk layout (chunk-size bytes, 24-byte header, then the extra header
// bytes, then the element slots):
//   uint32 null word (always 0; anything else marks a corrupted header)
//   int32  used element count
//   uint32 head of the free slot list (offset from the chunk start, 0: none)
//   uint32 which list the chunk is on
//   owning allocator
// The chunk's list node (two pointers) lives in ChunkPrefixSize bytes just
// before the chunk start, so that the header keeps its 24 bytes and the slot
// count of a chunk is the same on every host.
//
// Element slot (slot-size bytes): while handed out its first 32-bit word holds
// the slot's distance from its chunk start and the caller uses the payload 4
// bytes further; while free the first word is the offset of the next free
// slot (0 ends the list) and the second word the slot's distance from the
// chunk start.
#include <cstddef>
#include <cstdint>

#include "Es/Containers/listBidir.hpp"

class FastAlloc {
public:
  struct Chunk {
    uint32_t null1;
    int32_t used;
    uint32_t freeHead;
    uint32_t list;
    FastAlloc *allocator;
  };
  static constexpr int ChunkHeaderSize = 24;
  static constexpr int ChunkPrefixSize = sizeof(TLinkBidir<>);

  // elementSize: bytes of one element; extraHeader: bytes reserved in every
  // chunk after the header; chunkSize: bytes per chunk, 0 or less for the
  // default (4096, doubled until at most 1/20 of a chunk is wasted).
  FastAlloc(size_t elementSize, const char *name, uint32_t extraHeader = 0, int32_t chunkSize = 0);
  virtual ~FastAlloc();
  FastAlloc(const FastAlloc &) = delete;
  FastAlloc &operator=(const FastAlloc &) = delete;

  // A chunk of chunk-size bytes preceded by ChunkPrefixSize bytes for its list
  // node; null when the heap is exhausted.
  virtual Chunk *NewChunk();
  // Unlinks the chunk from its list and gives it back to the heap.
  virtual void DeleteChunk(Chunk *chunk);
  // Deletes the empty chunks, then the partial ones, then the full ones.
  virtual void DeleteAllChunks();
  // The owner's release: the chunks go when the last element is freed.
  virtual void Release();

  // One element slot (the payload starts 4 bytes further), null when no chunk
  // can be had. The size is ignored.
  void *Alloc(size_t size = 0);
  // Takes a slot back; null is ignored.
  void Free(void *slot);
  // Alloc and fill the payload with 0x7F8F7F8F; returns the payload.
  void *AllocPattern(size_t size = 0);
  // Fill the payload with 0x7F817F81, then Free; null is ignored.
  void FreePattern(void *payload);

  void FreeEmptyChunks();
  // Checks the free lists of the partial chunks; logs each bad chunk.
  bool CheckIntegrity() const;

  // The chunk a slot belongs to (no check).
  static Chunk *ChunkOf(const void *slot);
  // The allocator of a slot; null when its chunk header is corrupted.
  static FastAlloc *AllocatorOf(const void *slot);
  // Whether address lies inside one of the chunk's free slots.
  static bool IsInFreeList(const Chunk *chunk, const void *address);
  // The allocator of an address inside a chunk aligned to its own size.
  static FastAlloc *ChunkFromAddress(const void *address, int32_t chunkSize);

  // (slot size - 4) x live count, and chunk size x number of chunks.
  size_t RequestedBytes() const;
  size_t AllocatedBytes() const;

  const char *Name() const { return _name; }
  int32_t SlotSize() const { return _slotSize; }
  int32_t ChunkSize() const { return _chunkSize; }
  int32_t ElementsPerChunk() const { return _elementsPerChunk; }
  uint32_t ExtraHeader() const { return _extraHeader; }
  // 1 for the owner plus one per element handed out.
  int32_t LiveCount() const { return _liveCount; }
  int32_t PartialChunks() const { return _lists[ListPartial].count; }
  int32_t EmptyChunks() const { return _lists[ListEmpty].count; }
  int32_t FullChunks() const { return _lists[ListFull].count; }

protected:
  enum ListId : uint32_t { ListPartial = 0, ListEmpty = 1, ListFull = 2, ListNone = 3 };
  struct ChunkList {
    TLinkBidir<> head;
    int32_t count = 0;
  };

  static TLinkBidir<> *NodeOf(Chunk *chunk);
  static Chunk *ChunkOfNode(TLinkBidir<> *node);
  void LinkChunk(Chunk *chunk, ListId list);
  void UnlinkChunk(Chunk *chunk);
  void DeleteList(ListId list);

  ChunkList _lists[3];
  const char *_name;
  uint32_t _extraHeader;
  int32_t _slotSize;
  int32_t _chunkSize;
  int32_t _elementsPerChunk;
  int32_t _liveCount = 1;
  bool _keepEmptyChunks = false;
};

// A chunk allocator that registers itself for memory reports (a table of at
// most 256 allocators). Chunks carry 12 extra header bytes.
class FastCAlloc : public FastAlloc {
public:
  static constexpr int MaxRegistered = 256;

  FastCAlloc(size_t elementSize, const char *name);
  ~FastCAlloc() override;

  static size_t TotalRequested();
  static size_t TotalAllocated();
  // Every registered allocator gives back its empty chunks.
  static void FreeAllEmptyChunks();
  // One debug line per allocator that holds memory, the largest first.
  static void ReportMemory();
  static int RegisteredCount();
};

// Arrays of fixed records on the global heap: a fixed block that is resized
// in place or not at all, never moved.
void *GlobalArrayAlloc(size_t &size);
void GlobalArrayFree(void *mem);
bool GlobalArrayResize(void *mem, size_t oldSize, size_t newSize);
