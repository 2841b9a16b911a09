#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Es/Memory/fastAlloc.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

uint32_t Word(const void *p, int i) {
  uint32_t v;
  std::memcpy(&v, static_cast<const char *>(p) + 4 * i, 4);
  return v;
}

struct LayoutCase {
  size_t element;
  uint32_t extra;
  int32_t chunk;
  int32_t slot, chunkSize, perChunk;
};

TEST(FastAlloc, LayoutOfSlotsAndChunks) {
  const LayoutCase cases[] = {
      {4, 0, 0, 8, 4096, 509},         // smallest slot
      {1, 0, 0, 8, 4096, 509},         // slot never under 8
      {12, 12, 0, 16, 4096, 253},      // FastCAlloc layout; 48 bytes left over
      {36, 0, 0, 40, 4096, 101},       // 8-byte alignment
      {30, 0, 0, 36, 4096, 113},       // 34 -> 36, 4-byte alignment
      {2100, 0, 0, 2104, 32768, 15},   // default size doubles three times
      {2100, 0, 4096, 2104, 4096, 1},  // a given size stays
  };
  for (const LayoutCase &c : cases) {
    FastAlloc a(c.element, "layout", c.extra, c.chunk);
    EXPECT_EQ(a.SlotSize(), c.slot) << c.element;
    EXPECT_EQ(a.ChunkSize(), c.chunkSize) << c.element;
    EXPECT_EQ(a.ElementsPerChunk(), c.perChunk) << c.element;
  }
}

TEST(FastAlloc, FillsChunkThenStartsAnother) {
  FastAlloc a(4, "ints");
  std::vector<void *> slots;
  for (int i = 0; i < 509; ++i) {
    void *p = a.Alloc(4);
    ASSERT_NE(p, nullptr);
    slots.push_back(p);
  }
  EXPECT_EQ(a.FullChunks(), 1);
  EXPECT_EQ(a.PartialChunks(), 0);
  EXPECT_EQ(a.EmptyChunks(), 0);
  EXPECT_EQ(a.AllocatedBytes(), 4096u);
  // All 509 slots lie inside one chunk, one slot size apart, distinct.
  char *first = static_cast<char *>(slots[0]);
  for (int i = 0; i < 509; ++i) EXPECT_EQ(static_cast<char *>(slots[i]), first + 8 * i);
  EXPECT_EQ(FastAlloc::ChunkOf(slots[508]), FastAlloc::ChunkOf(slots[0]));

  void *next = a.Alloc(4);
  EXPECT_NE(FastAlloc::ChunkOf(next), FastAlloc::ChunkOf(slots[0]));
  EXPECT_EQ(a.FullChunks(), 1);
  EXPECT_EQ(a.PartialChunks(), 1);
  EXPECT_EQ(a.AllocatedBytes(), 8192u);
  EXPECT_EQ(a.LiveCount(), 511);
  EXPECT_EQ(a.RequestedBytes(), 4u * 511);
  EXPECT_EQ(FastAlloc::AllocatorOf(next), &a);

  // Freeing from the full chunk makes it partial; the newer one has room too.
  a.Free(slots[3]);
  EXPECT_EQ(a.PartialChunks(), 2);
  EXPECT_EQ(a.FullChunks(), 0);
  a.Free(next);  // its chunk is empty while another has room: deleted at once
  EXPECT_EQ(a.EmptyChunks(), 0);
  EXPECT_EQ(a.PartialChunks(), 1);
  EXPECT_EQ(a.AllocatedBytes(), 4096u);
  // The freed slot is handed out again first.
  EXPECT_EQ(a.Alloc(4), slots[3]);
  EXPECT_EQ(a.FullChunks(), 1);
  // An empty chunk that is the only one with room stays.
  next = a.Alloc(4);
  a.Free(next);
  EXPECT_EQ(a.EmptyChunks(), 1);
  EXPECT_EQ(a.AllocatedBytes(), 8192u);
  for (void *p : slots) a.Free(p);
  // The last chunk stays while it is the only one with room.
  EXPECT_EQ(a.EmptyChunks(), 1);
  EXPECT_EQ(a.LiveCount(), 1);
  a.FreeEmptyChunks();
  EXPECT_EQ(a.AllocatedBytes(), 0u);
}

TEST(FastAlloc, PatternsMarkNewAndFreedPayloads) {
  FastAlloc a(20, "pattern");  // slot 24: five payload words
  uint32_t *p = static_cast<uint32_t *>(a.AllocPattern(20));
  void *keep = a.AllocPattern(20);  // keeps the chunk alive after the free
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Word(p, i), 0x7F8F7F8Fu);
  a.FreePattern(p);
  // The first two words of a free slot hold the list links; the payload
  // words after them keep the freed pattern.
  for (int i = 1; i < 5; ++i) EXPECT_EQ(Word(p, i), 0x7F817F81u);
  a.FreePattern(keep);
  a.Free(nullptr);
  a.FreePattern(nullptr);
  EXPECT_EQ(a.LiveCount(), 1);
}

TEST(FastAlloc, CorruptedHeaderIsReportedAndNothingFreed) {
  testsupport::DebugCapture capture;
  FastAlloc a(8, "corrupt");
  void *p = a.Alloc();
  FastAlloc::Chunk *chunk = FastAlloc::ChunkOf(p);
  chunk->null1 = 0x55;
  EXPECT_EQ(FastAlloc::AllocatorOf(p), nullptr);
  a.Free(p);
  EXPECT_NE(capture.Text().find("Es/Memory/fastAlloc(349) : FastAlloc chunk header corrupted."), std::string::npos)
      << capture.Text();
  EXPECT_NE(capture.Text().find(", null 55"), std::string::npos) << capture.Text();
  EXPECT_EQ(a.LiveCount(), 2);
  chunk->null1 = 0;
  a.Free(p);
  EXPECT_EQ(a.LiveCount(), 1);
}

TEST(FastAlloc, IntegrityCheckFindsBadFreeLink) {
  testsupport::DebugCapture capture;
  FastAlloc a(12, "check");
  void *p1 = a.Alloc();
  void *p2 = a.Alloc();
  void *p3 = a.Alloc();
  a.Free(p2);
  EXPECT_TRUE(a.CheckIntegrity());
  FastAlloc::Chunk *chunk = FastAlloc::ChunkOf(p1);
  EXPECT_TRUE(FastAlloc::IsInFreeList(chunk, static_cast<char *>(p2) + 5));
  EXPECT_FALSE(FastAlloc::IsInFreeList(chunk, p1));
  // The freed slot now links to a place inside the header.
  uint32_t original = 0;
  std::memcpy(&original, p2, 4);
  uint32_t bad = 8;
  std::memcpy(p2, &bad, 4);
  EXPECT_FALSE(a.CheckIntegrity());
  EXPECT_NE(capture.Text().find("Bad pointer"), std::string::npos) << capture.Text();
  EXPECT_NE(capture.Text().find("in check not valid"), std::string::npos) << capture.Text();
  capture.Clear();
  // A free list that loops ends the walk instead of hanging.
  uint32_t self = uint32_t(static_cast<char *>(p2) - reinterpret_cast<char *>(chunk));
  std::memcpy(p2, &self, 4);
  a.CheckIntegrity();
  // Restore the link so the chunk is whole again and is given back.
  std::memcpy(p2, &original, 4);
  a.Free(p1);
  a.Free(p3);
}

TEST(FastAlloc, ReleaseWithLiveElementsDefersChunkDeletion) {
  testsupport::DebugCapture capture;
  auto a = std::make_unique<FastAlloc>(16, "late");
  void *p = a->Alloc();
  a->Release();
  EXPECT_NE(capture.Text().find("FastAlloc late not free when destructed."), std::string::npos);
  EXPECT_EQ(a->AllocatedBytes(), 4096u);
  a->Free(p);  // the last element takes the chunks with it
  EXPECT_EQ(a->AllocatedBytes(), 0u);
  EXPECT_EQ(a->LiveCount(), 0);
  a->Release();  // nothing more
  EXPECT_EQ(a->LiveCount(), 0);
}

class FailingAlloc : public FastAlloc {
public:
  FailingAlloc() : FastAlloc(8, "failing") {}
  Chunk *NewChunk() override { return nullptr; }
};

TEST(FastAlloc, ExhaustedHeapGivesNullAndKeepsCount) {
  FailingAlloc a;
  EXPECT_EQ(a.Alloc(), nullptr);
  EXPECT_EQ(a.LiveCount(), 1);
  FastAlloc tooSmall(5000, "tiny", 0, 4096);
  EXPECT_EQ(tooSmall.ElementsPerChunk(), 0);
  EXPECT_EQ(tooSmall.Alloc(), nullptr);
}

// Chunks aligned to their own size, with the list node in the prefix before.
class AlignedAlloc : public FastAlloc {
public:
  AlignedAlloc() : FastAlloc(8, "aligned", 0, 4096) {}
  Chunk *NewChunk() override {
    char *block = static_cast<char *>(std::aligned_alloc(4096, 8192));
    if (!block) return nullptr;
    new (block + 4096 - ChunkPrefixSize) TLinkBidir<>();
    Chunk *chunk = reinterpret_cast<Chunk *>(block + 4096);
    chunk->list = ListNone;
    return chunk;
  }
  void DeleteChunk(Chunk *chunk) override {
    UnlinkChunk(chunk);
    std::free(reinterpret_cast<char *>(chunk) - 4096);
  }
  ~AlignedAlloc() override { Release(); }
};

TEST(FastAlloc, ChunkFromAddressOfAlignedChunks) {
  testsupport::DebugCapture capture;
  AlignedAlloc a;
  char *p = static_cast<char *>(a.Alloc());
  EXPECT_EQ(FastAlloc::ChunkFromAddress(p + 6, 4096), &a);
  EXPECT_TRUE(capture.Text().empty()) << capture.Text();
  a.Free(p);
}

TEST(FastCAlloc, RegistersReportsAndOverflows) {
  testsupport::DebugCapture capture;
  int before = FastCAlloc::RegisteredCount();
  {
    FastCAlloc small(12, "small");
    FastCAlloc big(100, "big");
    EXPECT_EQ(small.ExtraHeader(), 12u);
    EXPECT_EQ(small.ElementsPerChunk(), 253);
    EXPECT_EQ(FastCAlloc::RegisteredCount(), before + 2);
    void *s = small.Alloc();
    void *b1 = big.Alloc();
    void *b2 = big.Alloc();
    EXPECT_EQ(FastCAlloc::TotalAllocated(), small.AllocatedBytes() + big.AllocatedBytes());
    EXPECT_EQ(FastCAlloc::TotalRequested(), small.RequestedBytes() + big.RequestedBytes());
    capture.Clear();
    FastCAlloc::ReportMemory();
    size_t bigAt = capture.Text().find("       big: requested 300, allocated 4096");
    size_t smallAt = capture.Text().find("     small: requested 24, allocated 4096");
    EXPECT_NE(bigAt, std::string::npos) << capture.Text();
    EXPECT_NE(smallAt, std::string::npos) << capture.Text();
    EXPECT_LT(bigAt, smallAt);
    EXPECT_EQ(capture.Text().find("Assertion failed"), std::string::npos);
    small.Free(s);
    big.Free(b1);
    big.Free(b2);
    FastCAlloc::FreeAllEmptyChunks();
    EXPECT_EQ(small.AllocatedBytes() + big.AllocatedBytes(), 0u);
  }
  EXPECT_EQ(FastCAlloc::RegisteredCount(), before);

  // Fill the table: the 257th is reported and stays unregistered.
  std::vector<std::unique_ptr<FastCAlloc>> many;
  for (int i = before; i < FastCAlloc::MaxRegistered; ++i) many.push_back(std::make_unique<FastCAlloc>(8, "m"));
  capture.Clear();
  auto extra = std::make_unique<FastCAlloc>(8, "extra");
  EXPECT_EQ(FastCAlloc::RegisteredCount(), FastCAlloc::MaxRegistered);
  EXPECT_NE(capture.Text().find("Es/Memory/fastAlloc(646) : Out of FastCAlloc slots"), std::string::npos) << capture.Text();
  capture.Clear();
  extra.reset();
  EXPECT_NE(capture.Text().find("Es/Memory/fastAlloc(675) : FastCAlloc not listed?"), std::string::npos) << capture.Text();
  // Removing from the middle keeps the others listed.
  many[1].reset();
  EXPECT_EQ(FastCAlloc::RegisteredCount(), FastCAlloc::MaxRegistered - 1);
  capture.Clear();
  many.clear();
  EXPECT_TRUE(capture.Text().empty()) << capture.Text();
  EXPECT_EQ(FastCAlloc::RegisteredCount(), before);
}

TEST(GlobalArrayAlloc, ResizesInPlaceOrNotAtAll) {
  size_t size = 64;
  void *p = GlobalArrayAlloc(size);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(size, 64u);
  EXPECT_TRUE(GlobalArrayResize(p, 64, 32));
  EXPECT_FALSE(GlobalArrayResize(p, 64, 128));
  GlobalArrayFree(p);
}

} // namespace
