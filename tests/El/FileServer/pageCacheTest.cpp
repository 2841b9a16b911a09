// Page reads through the file server's page cache.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "El/Common/perfLog.hpp"
#include "fileServerTestSupport.hpp"
#include "tests/support/debugCapture.hpp"
#include "tests/support/tempDir.hpp"

using fstest::TestServer;
using testsupport::DebugCapture;

namespace {

std::string Pattern(size_t size, unsigned seed) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + seed * 17 + (i >> 8)) & 0xFF);
  return data;
}

std::string BlockText(const StreamBlock &block) {
  if (!block.buffer || !block.buffer->Data()) return std::string();
  return std::string(block.buffer->Data(), block.length);
}

class PageCacheTest : public ::testing::Test {
protected:
  testsupport::TempDir dir;
  TestServer server;

  FileServerHandle Open(const std::string &name, const std::string &content) {
    std::string path = dir.Write(name, content);
    FileServerHandle handle = server.OpenReadHandle(path.c_str());
    EXPECT_TRUE(server.CheckReadHandle(handle));
    return handle;
  }
};

TEST_F(PageCacheTest, SamePageTwiceReadsTheFileOnce) {
  std::string data = Pattern(3 * 4096, 1);
  FileServerHandle handle = Open("twice.bin", data);

  StreamBlock first = server.ReadPage(handle, 4096, 4096);
  StreamBlock second = server.ReadPage(handle, 4096, 4096);
  EXPECT_EQ(server.reads.load(), 1);
  EXPECT_EQ(second.start, 4096);
  EXPECT_EQ(second.length, 4096u);
  EXPECT_EQ(BlockText(first), data.substr(4096, 4096));
  EXPECT_EQ(BlockText(second), data.substr(4096, 4096));
  EXPECT_EQ(server.CachedPageCount(), 1);
  EXPECT_EQ(server.MemoryControlled(), size_t(FileInCache::AccountedBytes));

  // The size is part of the key: a shorter read of the same page is another entry.
  StreamBlock part = server.ReadPage(handle, 4096, 100);
  EXPECT_EQ(server.reads.load(), 2);
  EXPECT_EQ(BlockText(part), data.substr(4096, 100));
  EXPECT_EQ(server.CachedPageCount(), 2);
  server.CloseReadHandle("", handle);
}

TEST_F(PageCacheTest, LimitOfThreePagesDropsTheOldestOnTheFourthRead) {
  FileServerHandle handle = Open("limit.bin", Pattern(4 * 4096, 2));
  server.SetCacheLimit(8304);
  for (uint32_t page = 0; page < 3; ++page) server.ReadPage(handle, page * 4096, 4096);
  EXPECT_EQ(server.CachedPageCount(), 3);

  // Touch page 0, so page 1 is now the least recently used.
  server.ReadPage(handle, 0, 4096);
  EXPECT_EQ(server.reads.load(), 3);
  server.ReadPage(handle, 3 * 4096, 4096);
  EXPECT_EQ(server.CachedPageCount(), 3);
  EXPECT_TRUE(server.IsPageCached(handle, 0, 4096));
  EXPECT_FALSE(server.IsPageCached(handle, 4096, 4096));
  EXPECT_TRUE(server.IsPageCached(handle, 2 * 4096, 4096));
  EXPECT_TRUE(server.IsPageCached(handle, 3 * 4096, 4096));
  server.CloseReadHandle("", handle);
}

TEST_F(PageCacheTest, MaintainKeepsTheLastPageWhateverTheLimit) {
  FileServerHandle handle = Open("small.bin", Pattern(2 * 4096, 3));
  server.SetCacheLimit(0);
  server.ReadPage(handle, 0, 4096);
  server.ReadPage(handle, 4096, 4096);
  server.Update();
  EXPECT_EQ(server.CachedPageCount(), 1);
  EXPECT_TRUE(server.IsPageCached(handle, 4096, 4096));
  server.CloseReadHandle("", handle);
}

TEST_F(PageCacheTest, BytesBeyondTheFileAreZeroEvenInAReusedPage) {
  // Leave a page full of 0xFF behind in the store.
  {
    FileServerHandle full = Open("full.bin", std::string(4096, '\xFF'));
    StreamBlock block = server.ReadPage(full, 0, 4096);
    ASSERT_EQ(BlockText(block), std::string(4096, '\xFF'));
    server.CloseReadHandle("", full);
  }
  server.Clear();

  DebugCapture output;
  FileServerHandle handle = Open("short.bin", std::string(100, 'b'));
  StreamBlock block = server.ReadPage(handle, 0, 100);
  ASSERT_TRUE(block.buffer && block.buffer->Data());
  ASSERT_GE(block.buffer->Size(), 4096);
  EXPECT_EQ(std::string(block.buffer->Data(), 100), std::string(100, 'b'));
  EXPECT_EQ(std::string(block.buffer->Data() + 100, 4096 - 100), std::string(4096 - 100, '\0'));

  // A page wholly past the end is stored with the requested size, all zero, silently.
  StreamBlock past = server.ReadPage(handle, 8192, 4096);
  EXPECT_EQ(past.length, 4096u);
  EXPECT_EQ(BlockText(past), std::string(4096, '\0'));
  EXPECT_TRUE(server.IsPageCached(handle, 8192, 4096));
  EXPECT_EQ(output.Text().find("File read error"), std::string::npos) << output.Text();
  server.CloseReadHandle("", handle);
}

TEST_F(PageCacheTest, FailedReadIsReportedAndNotCached) {
  std::string data = Pattern(4096, 4);
  FileServerHandle handle = Open("fail.bin", data);
  DebugCapture output;
  server.failWith = Platform::ErrorIoDevice;
  StreamBlock failed = server.ReadPage(handle, 0, 4096);
  EXPECT_EQ(failed.length, 0u);
  EXPECT_TRUE(failed.buffer.IsNull());
  EXPECT_EQ(server.CachedPageCount(), 0);
  EXPECT_NE(output.Text().find("File read error 45d"), std::string::npos) << output.Text();

  server.failWith = 0;
  StreamBlock good = server.ReadPage(handle, 0, 4096);
  EXPECT_EQ(server.reads.load(), 2);
  EXPECT_EQ(BlockText(good), data);
  EXPECT_EQ(server.CachedPageCount(), 1);
  server.CloseReadHandle("", handle);
}

TEST_F(PageCacheTest, BlockOutlivesClearOfItsEntry) {
  std::string data = Pattern(4096, 5);
  FileServerHandle handle = Open("keep.bin", data);
  StreamBlock block = server.ReadPage(handle, 0, 4096);
  server.CloseReadHandle("", handle);
  server.Clear();
  EXPECT_EQ(server.CachedPageCount(), 0);
  EXPECT_EQ(BlockText(block), data);
}

// Pages read one after another come, after the first few, from one read of
// the following bytes: every block still holds the file's bytes, only the
// pages asked for are cached, and a flush drops the bytes read ahead with the
// pages, so a file changed since is read anew.
TEST_F(PageCacheTest, SequentialPagesShareReadsAndFlushDropsWhatWasReadAhead) {
  constexpr uint32_t Pages = 40;
  const uint32_t size = Pages * 4096 - 100; // a short last page
  std::string first = Pattern(size, 8);
  std::string path = dir.Write("sequential.bin", first);
  FileServerHandle handle = server.OpenReadHandle(path.c_str());
  auto readAll = [&](const std::string &expected) {
    for (uint32_t page = 0; page < Pages; ++page) {
      uint32_t length = std::min<uint32_t>(4096, size - page * 4096);
      EXPECT_EQ(BlockText(server.ReadPage(handle, page * 4096, length)), expected.substr(page * 4096, length))
          << page;
    }
  };
  readAll(first);
  EXPECT_LT(server.reads.load(), int(Pages) / 2);
  EXPECT_EQ(server.CachedPageCount(), int(Pages));

  server.FlushCache();
  std::string second = Pattern(size, 9);
  dir.Write("sequential.bin", second);
  readAll(second);
  server.CloseReadHandle("", handle);
}

// The pages read ahead lie in the page store until they are asked for: a
// flush, a clear and the end of the handle give every one of them back.
TEST_F(PageCacheTest, PagesReadAheadGoBackToTheStore) {
  const int32_t before = PageStore().PagesInUse();
  FileServerHandle handle = Open("ahead.bin", Pattern(64 * 4096, 10));
  auto readPages = [&](uint32_t first, uint32_t count) {
    for (uint32_t page = first; page < first + count; ++page) server.ReadPage(handle, page * 4096, 4096);
  };
  readPages(0, 6); // the read at page 3 brought pages up to 18 with it
  EXPECT_GT(PageStore().PagesInUse() - before, server.CachedPageCount());
  server.FlushCache();
  EXPECT_EQ(PageStore().PagesInUse(), before);

  readPages(10, 6);
  server.CloseReadHandle("", handle);
  server.Clear(); // drops the handle with the pages it holds
  EXPECT_EQ(PageStore().PagesInUse(), before);
}

// A file cut short after its handle was opened: the read ahead ends early,
// and every page still holds the file's bytes and zeros after them, as a
// read of that page alone would.
TEST_F(PageCacheTest, ReadAheadCutShortByTheFileServesWhatWasRead) {
  const std::string data = Pattern(32 * 4096, 11);
  FileServerHandle handle = Open("shrinks.bin", data);
  const size_t kept = 6 * 4096 + 1000;
  dir.Write("shrinks.bin", data.substr(0, kept));
  DebugCapture output;
  for (uint32_t page = 0; page < 12; ++page) {
    std::string expected = page * 4096 < kept ? data.substr(page * 4096, std::min<size_t>(4096, kept - page * 4096)) : "";
    expected.resize(4096, '\0');
    EXPECT_EQ(BlockText(server.ReadPage(handle, page * 4096, 4096)), expected) << page;
  }
  server.CloseReadHandle("", handle);
}

TEST_F(PageCacheTest, IndexGrowsPast240EntriesAndShrinksWhenEmptied) {
  FileServerHandle handle = Open("many.bin", Pattern(241 * 4096, 6));
  for (uint32_t page = 0; page < 240; ++page) server.ReadPage(handle, page * 4096, 4096);
  EXPECT_EQ(server.IndexTableCount(), 15);
  server.ReadPage(handle, 240 * 4096, 4096);
  EXPECT_EQ(server.IndexTableCount(), 31);
  for (uint32_t page = 0; page < 241; page += 17) EXPECT_TRUE(server.IsPageCached(handle, page * 4096, 4096));
  server.FlushCache();
  EXPECT_EQ(server.CachedPageCount(), 0);
  EXPECT_EQ(server.IndexTableCount(), 15);
  server.CloseReadHandle("", handle);
}

TEST_F(PageCacheTest, AgingOrdersEvictionOldestListFirst) {
  FileServerHandle handle = Open("age.bin", Pattern(3 * 4096, 7));
  server.ReadPage(handle, 0, 4096);
  server.AgeRecent(); // page 0 to list 1
  server.ReadPage(handle, 4096, 4096);
  server.AgeRecent(); // page 0 to list 2, page 1 to list 1
  server.ReadPage(handle, 8192, 4096);
  EXPECT_EQ(server.MemoryControlled(), size_t(3 * FileInCache::AccountedBytes));
  EXPECT_EQ(server.MemoryControlledRecent(), size_t(2 * FileInCache::AccountedBytes));

  EXPECT_EQ(server.FreeOneItem(), size_t(FileInCache::AccountedBytes));
  EXPECT_FALSE(server.IsPageCached(handle, 0, 4096));
  // Touching an aged page makes it newest again.
  server.ReadPage(handle, 4096, 4096);
  server.FreeOneItem();
  EXPECT_TRUE(server.IsPageCached(handle, 4096, 4096));
  EXPECT_FALSE(server.IsPageCached(handle, 8192, 4096));
  server.CloseReadHandle("", handle);
}

TEST_F(PageCacheTest, GivesPagesBackThroughTheFreeOnDemandInterface) {
  FileServerHandle handle = Open("demand.bin", Pattern(5 * 4096, 9));
  for (uint32_t page = 0; page < 5; ++page) server.ReadPage(handle, page * 4096, 4096);
  IMemoryFreeOnDemand &cache = server;
  EXPECT_EQ(cache.GetDebugName(), RString("File cache"));
  EXPECT_FLOAT_EQ(cache.Priority(), 0.92f);
  EXPECT_EQ(cache.MemoryControlled(), 5u * FileInCache::AccountedBytes);

  // Even a request for no bytes drops one page, the oldest.
  EXPECT_EQ(cache.Free(0), uint32_t(FileInCache::AccountedBytes));
  EXPECT_FALSE(server.IsPageCached(handle, 0, 4096));
  // One byte over a page's worth takes a second page.
  EXPECT_EQ(cache.Free(FileInCache::AccountedBytes + 1), 2u * FileInCache::AccountedBytes);
  EXPECT_EQ(server.CachedPageCount(), 2);
  EXPECT_TRUE(server.IsPageCached(handle, 4 * 4096, 4096));
  EXPECT_EQ(cache.FreeAll(), 2u * FileInCache::AccountedBytes);
  EXPECT_EQ(cache.MemoryControlled(), 0u);
  EXPECT_EQ(cache.FreeAll(), 0u);
  server.CloseReadHandle("", handle);
}

TEST_F(PageCacheTest, ReadsAndReleasesAreTimedUnderTheFileCounters) {
  FileServerHandle handle = Open("timed.bin", Pattern(4096, 10));
  server.ReadPage(handle, 0, 4096);
  server.FreeAll();
  server.Preload(1, handle, 0, 4096);
  server.ProcessAllRequests();
  PerfCounters &timing = GTimingCounters();
  for (const char *name : {"fsRd", "fsNew", "fRdFl", "fsMnn", "fsFre", "fsPre", "fsReq", "fsPRq"}) {
    int index = timing.Find(name);
    ASSERT_GE(index, 0) << name;
    EXPECT_STREQ(timing.Slot(index).category, "file") << name;
  }
  server.CloseReadHandle("", handle);
}

TEST_F(PageCacheTest, CachedPagesKeepTheirHandleOpenUntilFlushed) {
  std::string path = dir.Write("flush.bin", Pattern(4096, 8));
  FileServerHandle handle = server.OpenReadHandle(path.c_str());
  server.ReadPage(handle, 0, 4096);
  server.CloseReadHandle(path.c_str(), handle);
  // The page's use keeps the handle in use.
  EXPECT_EQ(server.GetHandleCache().UnusedCount(), 0);
  EXPECT_TRUE(server.FlushReadHandle(path.c_str()));
  EXPECT_EQ(server.CachedPageCount(), 0);
  EXPECT_EQ(server.GetHandleCache().Count(), 0);
  // Never opened: nothing to flush.
  EXPECT_TRUE(server.FlushReadHandle((dir / "other.bin").c_str()));
}

} // namespace

namespace {

// Pages of one view share its mapping, a view stays mapped after its last
// page is given back (up to the limit of unused views), and what is written
// through a page's writable view is what its read-only view shows.
TEST(PageStoreViewsTest, PagesOfAViewShareOneMappingKeptAfterUse) {
  constexpr size_t KeptViews = 2;
  LockedPageStore probe(0x100000);
  const size_t perView = probe.ViewSize() / probe.PageSize();
  LockedPageStore store(probe.ViewSize() * 8, KeptViews);

  std::vector<char *> pages;
  for (size_t i = 0; i < perView; ++i) {
    ASSERT_EQ(store.AllocPage(), int32_t(i));
    char *data = static_cast<char *>(store.MapPage(int32_t(i), true));
    ASSERT_NE(data, nullptr);
    std::memset(data, int('a' + i % 26), store.PageSize());
    pages.push_back(data);
  }
  EXPECT_EQ(store.MappedViews(), 1);
  for (char *data : pages) store.UnmapPage(data + 7);
  EXPECT_EQ(store.MappedViews(), 1); // kept

  for (size_t i = 0; i < perView; i += perView - 1) {
    const char *view = static_cast<const char *>(store.MapPage(int32_t(i), false));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view[0], char('a' + i % 26));
    EXPECT_EQ(view[store.PageSize() - 1], char('a' + i % 26));
    store.UnmapPage(const_cast<char *>(view));
  }
  EXPECT_EQ(store.MappedViews(), 2); // the writable and the read-only view

  // One page in each of five more views: only the newest unused views stay.
  for (size_t v = 1; v <= 5; ++v) {
    void *data = store.MapPage(int32_t(v * perView), true);
    ASSERT_NE(data, nullptr);
    store.UnmapPage(data);
  }
  EXPECT_EQ(store.MappedViews(), int32_t(KeptViews));
  // A view in use is never unmapped, however many views are given back.
  char *held = static_cast<char *>(store.MapPage(0, false));
  for (size_t v = 1; v <= 5; ++v) store.UnmapPage(store.MapPage(int32_t(v * perView), false));
  EXPECT_EQ(held[0], 'a');
  EXPECT_EQ(store.MappedViews(), int32_t(KeptViews) + 1);
  store.UnmapPage(held);
}

} // namespace
