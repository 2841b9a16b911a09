// Read handles: one per name, shared, kept open while unused up to a limit.

#include <gtest/gtest.h>

#include <string>

#include "fileServerTestSupport.hpp"
#include "tests/support/debugCapture.hpp"
#include "tests/support/tempDir.hpp"
#include "Es/Strings/gccRestrictWarning.hpp"

using fstest::TestServer;
using testsupport::DebugCapture;

namespace {

// Opens and gives back files of a temporary folder, then reads the server's handle cache to see
// which handles it still holds. An open adds a user to the handle of that name, and a close takes
// one away. A handle without users goes into the unused count but stays in the cache until newer
// unused ones push it out or a flush drops it. Two counts are therefore checked side by side:
// Count() for what the cache holds and UnusedCount() for the part without users. Each test has its
// own server, so counts start from nothing.
class HandleCacheTest : public ::testing::Test {
protected:
  // Members are destroyed in reverse order, so the server goes before the folder its files lie in.
  testsupport::TempDir dir;
  TestServer server;

  ReadHandleInfo *Info(FileServerHandle handle) { return ReadHandleInfo::FromHandle(handle); }
};

TEST_F(HandleCacheTest, NameInOtherCaseSharesTheHandle) {
  std::string path = dir.Write("Data.bin", "0123456789");
  // No file is written under this spelling; the second open has to find the first one's entry by
  // name, ignoring case.
  std::string upper = (dir / "DATA.BIN");
  FileServerHandle first = server.OpenReadHandle(path.c_str());
  FileServerHandle second = server.OpenReadHandle(upper.c_str());
  ASSERT_TRUE(server.CheckReadHandle(first));
  EXPECT_EQ(first, second);
  EXPECT_EQ(Info(first)->GetUsers(), 2);
  EXPECT_EQ(server.GetFileSize(first), 10u);
  EXPECT_EQ(server.GetHandleCache().Count(), 1);

  // Two opens need two closes: after the first the handle still has one user and the unused count
  // stays 0, after the second it becomes 1.
  server.CloseReadHandle(path.c_str(), first);
  EXPECT_EQ(server.GetHandleCache().UnusedCount(), 0);
  server.CloseReadHandle(path.c_str(), second);
  EXPECT_EQ(server.GetHandleCache().UnusedCount(), 1);
  // Unused, yet still open.
  EXPECT_TRUE(server.CheckReadHandle(first));
  EXPECT_NE(server.GetWin32Handle(first), Platform::InvalidFile);
  // Opening the name again returns the same handle and takes it off the unused count, so 1 goes
  // back to 0.
  EXPECT_EQ(server.OpenReadHandle(path.c_str()), first);
  EXPECT_EQ(server.GetHandleCache().UnusedCount(), 0);
  server.CloseReadHandle(path.c_str(), first);
}

TEST_F(HandleCacheTest, BeyondSixtyFourUnusedTheOldestIsClosed) {
  // One file more than the limit, 65 in all, so exactly one handle is pushed out at the end.
  const int files = ReadHandleCache::MaxUnused + 1;
  std::string names[files];
  FileServerHandle handles[files];
  for (int i = 0; i < files; ++i) {
    CT_GCC12_RESTRICT_OFF
    names[i] = dir.Write("f" + std::to_string(i) + ".bin", "x");
    CT_GCC12_RESTRICT_ON
    handles[i] = server.OpenReadHandle(names[i].c_str());
  }
  // Give back all but f0; giving back moves a handle to the newest end.
  for (int i = 1; i < files; ++i) server.CloseReadHandle(names[i].c_str(), handles[i]);
  EXPECT_EQ(server.GetHandleCache().UnusedCount(), ReadHandleCache::MaxUnused);
  // The limit applies to unused handles only: 64 unused ones and f0, still in use, make 65 held at
  // once.
  EXPECT_EQ(server.GetHandleCache().Count(), files);

  // The 65th unused handle: f1, the least recently given back, is closed,
  // not f0, which was given back last.
  server.CloseReadHandle(names[0].c_str(), handles[0]);
  EXPECT_EQ(server.GetHandleCache().UnusedCount(), ReadHandleCache::MaxUnused);
  EXPECT_EQ(server.GetHandleCache().Count(), ReadHandleCache::MaxUnused);
  ReadHandleCache &cache = server.GetHandleCache();
  // With true as the last argument the name is only looked up: f1's file still exists on disk, yet
  // the result is null because its handle has left the cache.
  EXPECT_EQ(cache.OpenOrFind(server, RString(names[1].c_str()), true), nullptr);
  ReadHandleInfo *kept = cache.OpenOrFind(server, RString(names[0].c_str()), true);
  ASSERT_NE(kept, nullptr);
  cache.CloseByName(kept);
}

TEST_F(HandleCacheTest, MissingFileIsCachedAsOneInvalidHandle) {
  std::string path = dir / "missing.bin";
  DebugCapture output;
  FileServerHandle first = server.OpenReadHandle(path.c_str());
  FileServerHandle second = server.OpenReadHandle(path.c_str());
  // A failed open still returns a handle other than NoFileServerHandle, so callers must ask
  // CheckReadHandle whether it can be read.
  EXPECT_NE(first, NoFileServerHandle);
  EXPECT_EQ(first, second);
  EXPECT_FALSE(server.CheckReadHandle(first));
  EXPECT_EQ(server.GetFileSize(first), 0u);
  EXPECT_EQ(Info(first)->OpenError(), uint32_t(Platform::ErrorFileNotFound));
  EXPECT_EQ(server.GetHandleCache().Count(), 1);
  // After two opens the handle still counts as unused, so an invalid handle gains no users and
  // needs no close.
  EXPECT_EQ(server.GetHandleCache().UnusedCount(), 1);
  // A missing file is the caller's to report.
  EXPECT_EQ(output.Text().find("Error"), std::string::npos) << output.Text();

  // Giving back an invalid handle is a reported mistake that changes nothing.
  server.CloseReadHandle(path.c_str(), first);
  EXPECT_NE(output.Text().find("El/FileServer/fileServer(6398) : Invalid handle closed"), std::string::npos)
      << output.Text();
  EXPECT_EQ(server.GetHandleCache().UnusedCount(), 1);
}

TEST_F(HandleCacheTest, UnexpectedOpenFailureIsReported) {
  // A folder cannot be opened as a file: access denied, which is reported.
  std::string folder = dir.Write("folder/inside.txt", "x");
  folder = dir / "folder";
  FileServerGameFunctions functions;
  FileServerFunctions *previous = GFileServerFunctions;
  // The global points at a local object until it is put back below. Nothing in between may leave
  // the test early, or the pointer would outlive the object.
  GFileServerFunctions = &functions;
  DebugCapture output;
  FileServerHandle handle = server.OpenReadHandle(folder.c_str());
  // The report is the open's completion step, run by the next collection.
  server.WaitForAll();
  GFileServerFunctions = previous;
  EXPECT_FALSE(server.CheckReadHandle(handle));
  EXPECT_NE(output.Text().find("Error 5 reading file '" + folder + "'"), std::string::npos) << output.Text();
}

TEST_F(HandleCacheTest, ForgetRefusesAHandleInUse) {
  std::string path = dir.Write("used.bin", "abc");
  FileServerHandle handle = server.OpenReadHandle(path.c_str());
  DebugCapture output;
  // With one user left the flush returns false and changes nothing: the handle stays valid and
  // keeps its user.
  EXPECT_FALSE(server.FlushReadHandle(path.c_str()));
  EXPECT_NE(output.Text().find("Flushing file " + path + " not possible - still open"), std::string::npos);
  EXPECT_TRUE(server.CheckReadHandle(handle));
  EXPECT_EQ(Info(handle)->GetUsers(), 1);
  server.CloseReadHandle(path.c_str(), handle);
  // Once the last user is gone the flush removes the entry altogether; a close alone would have
  // left it in the cache as unused.
  EXPECT_TRUE(server.FlushReadHandle(path.c_str()));
  EXPECT_EQ(server.GetHandleCache().Count(), 0);
}

TEST_F(HandleCacheTest, PermanentHandleAndItsPagesSurviveFlushCache) {
  std::string permanentPath = dir.Write("permanent.bin", std::string(4096, 'p'));
  std::string plainPath = dir.Write("plain.bin", std::string(4096, 'q'));
  FileServerHandle permanent = server.OpenReadHandle(permanentPath.c_str());
  FileServerHandle plain = server.OpenReadHandle(plainPath.c_str());
  server.MakeReadHandlePermanent(permanent);
  // One page of each file is cached before the handles are given back, so the flush meets both a
  // permanent and a plain handle that have pages.
  server.ReadPage(permanent, 0, 4096);
  server.ReadPage(plain, 0, 4096);
  server.CloseReadHandle("", permanent);
  server.CloseReadHandle("", plain);

  // The flush drops the plain file's page and handle. One page and one handle remain, both of the
  // permanent file, although it has been given back as well.
  server.FlushCache();
  EXPECT_TRUE(server.IsPageCached(permanent, 0, 4096));
  EXPECT_EQ(server.CachedPageCount(), 1);
  ReadHandleCache &cache = server.GetHandleCache();
  EXPECT_EQ(cache.Count(), 1);
  EXPECT_EQ(cache.First(), ReadHandleInfo::FromHandle(permanent));
}

} // namespace
