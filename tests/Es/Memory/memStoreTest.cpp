/*
 * Checks the paged store from two sides: mapping pages into memory, and handing out page numbers.
 * Mapping works on views that start at multiples of the granularity, so a page's address is
 * usually somewhere inside its view. Page numbers come from the free list or from a high-water
 * mark, and a use count per page decides when a release really gives the page back. A failed
 * mapping is checked through the lines it reports.
 */
#include "Es/Memory/memStore.hpp"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Es/Framework/appFrame.hpp"

namespace {

// Puts itself in place of the global frame functions while it lives and restores the previous ones
// on destruction, so captures must end in the reverse order of their making. Report lines longer
// than 511 characters are cut.
class ReportCapture : public AppFrameFunctions {
public:
  ReportCapture() : _previous(GFrameFunctions) { GFrameFunctions = this; }
  ~ReportCapture() override { GFrameFunctions = _previous; }
  void ReportLine(const char *format, va_list argptr) override {
    char buffer[512];
    std::vsnprintf(buffer, sizeof buffer, format, argptr);
    lines.push_back(buffer);
  }
  std::vector<std::string> lines;

private:
  AppFrameFunctions *_previous;
};

TEST(MemoryStore, ViewsStartAtTheGranularityBelowThePage) {
  struct Case {
    int32_t page;
    // Page 17 starts at 17 * 4096 = 69632, which rounds down to 65536; page 15 starts at 61440, so
    // its view starts at 0.
    size_t offset, size;
  } cases[] = {{17, 65536, 65536}, {15, 0, 65536}, {16, 65536, 65536}, {0, 0, 65536}};
  for (const Case &c : cases) {
    // Starting from 1 shows that an offset of 0 was really written.
    size_t offset = 1, size = 1;
    MemoryStore::ViewOfPage(c.page, 4096, 65536, offset, size);
    EXPECT_EQ(offset, c.offset) << c.page;
    EXPECT_EQ(size, c.size) << c.page;
  }
}

TEST(MemoryStore, MappedPagesShareTheStore) {
  MemoryStore store(64 * 4096);
  const size_t pageSize = store.PageSize();
  ASSERT_GT(store.PageCount(), 17);

  auto *page17 = static_cast<uint8_t *>(store.MapPage(17, true));
  ASSERT_NE(page17, nullptr);
  // The address is the aligned view plus the page's place inside it.
  size_t inView = (17 * pageSize) % store.Granularity();
  EXPECT_EQ((reinterpret_cast<uintptr_t>(page17) - inView) % store.Granularity(), 0u);
  std::memset(page17, 0xA5, pageSize);

  // Another view of the same region sees the bytes, and page 16 is separate.
  auto *page16 = static_cast<uint8_t *>(store.MapPage(16, false));
  ASSERT_NE(page16, nullptr);
  EXPECT_EQ(page16[0], 0);
  EXPECT_EQ(page16[pageSize], 0xA5); // page 17 follows page 16 in this view
  // Both pages lie in one region, yet each MapPage counts as a view of its own and needs its own
  // UnmapPage.
  EXPECT_EQ(store.MappedViews(), 2);
  store.UnmapPage(page17 + 100); // any address inside the view finds it
  store.UnmapPage(page16);
  EXPECT_EQ(store.MappedViews(), 0);

  // The bytes belong to the store, not to the view, so they outlast the unmapping.
  auto *again = static_cast<uint8_t *>(store.MapPage(17, false));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again[pageSize - 1], 0xA5);
  store.UnmapPage(again);
}

TEST(MemoryStore, PagesAreGivenBackBelowTheHighWaterMarkOrToTheFreeList) {
  MemoryStore store(8 * 4096);
  EXPECT_EQ(store.AllocPage(), 0);
  EXPECT_EQ(store.AllocPage(), 1);
  EXPECT_EQ(store.AllocPage(), 2);
  EXPECT_EQ(store.PagesInUse(), 3);

  store.ReleasePage(2); // just below the mark: the mark falls
  EXPECT_EQ(store.HighWaterMark(), 2);
  EXPECT_EQ(store.FreeListSize(), 0);

  store.ReleasePage(0); // elsewhere: onto the free list
  EXPECT_EQ(store.HighWaterMark(), 2);
  EXPECT_EQ(store.FreeListSize(), 1);
  EXPECT_EQ(store.PagesInUse(), 1);

  store.ReleasePage(1); // the mark falls by one only, not through page 0
  EXPECT_EQ(store.HighWaterMark(), 1);
  // Page 0 is still on the free list, which is used before the mark is raised again.
  EXPECT_EQ(store.AllocPage(), 0);
  EXPECT_EQ(store.FreeListSize(), 0);
}

TEST(MemoryStore, CountsAndExhaustion) {
  // The page size is asked of a temporary store, so that the next one holds exactly three pages.
  const size_t pageSize = MemoryStore(4096).PageSize();
  MemoryStore store(3 * pageSize);
  EXPECT_EQ(store.PageCount(), 3);
  int32_t a = store.AllocPage();
  store.AddPageRef(a);
  EXPECT_EQ(store.PageUseCount(a), 2);
  store.ReleasePage(a);
  EXPECT_EQ(store.PagesInUse(), 1); // still held once
  EXPECT_EQ(store.AllocPage(), 1);
  EXPECT_EQ(store.AllocPage(), 2);
  EXPECT_EQ(store.AllocPage(), -1);
  EXPECT_EQ(store.PagesInUse(), 3);
  // The second release drops the last use, and only now can the page be handed out again.
  store.ReleasePage(a);
  EXPECT_EQ(store.PagesInUse(), 2);
  EXPECT_EQ(store.AllocPage(), a);

  // FreePage leaves both counts alone.
  store.FreePage(2);
  EXPECT_EQ(store.PagesInUse(), 3);
  EXPECT_EQ(store.PageUseCount(2), 1);
  EXPECT_EQ(store.HighWaterMark(), 2);
}

TEST(MemoryStore, FailedMappingIsReported) {
  MemoryStore store(4 * 4096);
  ReportCapture capture;
  // Pages count from 0, so this index is one past the last.
  EXPECT_EQ(store.MapPage(store.PageCount(), true), nullptr);
  ASSERT_EQ(capture.lines.size(), 2u);
  unsigned kb = unsigned(store.PageSize() / 1024);
  char expected[128];
  std::snprintf(expected, sizeof expected, "Memory store: Failed mapping, already mapped %u KB, error 57", kb);
  EXPECT_EQ(capture.lines[0], expected);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(capture.lines[1].rfind("Virtual free ", 0), 0u);
}

} // namespace
