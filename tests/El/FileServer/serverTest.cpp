// Requests that complete at once, the worker's operations, file times,
// cache limits and folder creation.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Es/Platform/clocks.hpp"
#include "fileServerTestSupport.hpp"
#include "tests/support/debugCapture.hpp"
#include "tests/support/tempDir.hpp"

using fstest::TestServer;
using testsupport::DebugCapture;

namespace {

class Handler : public RequestableObject {
public:
  void RequestDone(RequestContext *context, int result) override {
    ++calls;
    lastContext = context;
    lastResult = result;
  }
  int calls = 0;
  RequestContext *lastContext = nullptr;
  int lastResult = -1;
};

TEST(FileServerRequestTest, RequestsCompleteAtOnce) {
  testsupport::TempDir dir;
  TestServer server;
  Ref<Handler> handler = new Handler();
  RequestContext context;
  // A range beyond the end of a missing file's handle: done all the same.
  EXPECT_TRUE(server.Preload(handler, &context, 5, NoFileServerHandle, 0x100000, 10));
  EXPECT_EQ(handler->calls, 1);
  EXPECT_EQ(handler->lastContext, &context);
  EXPECT_EQ(handler->lastResult, 0);

  FileRequestRef request = server.RequestFile(1, RString((dir / "absent.bin").c_str()), 0, 100);
  EXPECT_TRUE(request.IsNull());
  EXPECT_TRUE(server.IsRequestDone(request));
  server.WaitForRequest(request);
  EXPECT_EQ(server.GetHandleCache().Count(), 1);

  DebugCapture output;
  server.AddRequestHandler(request, handler, &context);
  EXPECT_NE(output.Text().find("El/FileServer/fileServer(4278) : No handler can be attached to a NULL request"),
            std::string::npos);
}

TEST(FileServerRequestTest, CacheLimitIsBoundByTheStore) {
  TestServer server;
  server.SetCacheLimit(0x7FFFFFFF);
  EXPECT_EQ(server.GetCacheLimit(), 496 * 1024 * 1024);
  server.SetCacheLimit(12345);
  EXPECT_EQ(server.GetCacheLimit(), 12345);
}

// An operation that notes when it ran.
class Recorded : public IOverlapped {
public:
  Recorded(std::vector<std::string> &order, std::mutex &lock, const char *name)
      : _order(order), _lock(lock), _name(name) {}
  Platform::FileHandle GetHandle() const override { return Platform::InvalidFile; }
  RString GetFileName() const override { return RString(_name); }
  bool IsDone() const override { return _done.load(); }
  bool Execute() override {
    {
      std::lock_guard<std::mutex> guard(_lock);
      _order.push_back(_name);
    }
    _done.store(true);
    return true;
  }

private:
  std::vector<std::string> &_order;
  std::mutex &_lock;
  const char *_name;
  std::atomic<bool> _done{false};
};

TEST(FileServerWorkerTest, UrgentOperationOvertakesQueuedOnes) {
  TestServer server;
  FileServerWorkerThread &worker = server.GetWorker();
  std::vector<std::string> order;
  std::mutex lock;
  Ref<IOverlapped> q1 = new Recorded(order, lock, "q1");
  Ref<IOverlapped> q2 = new Recorded(order, lock, "q2");
  Ref<IOverlapped> q3 = new Recorded(order, lock, "q3");
  Ref<IOverlapped> urgent = new Recorded(order, lock, "urgent");
  worker.AddOperation(q1, false);
  worker.AddOperation(q2, false);
  worker.AddOperation(q3, false);
  worker.AddOperation(urgent, true);
  EXPECT_EQ(server.GetPendingCount(), 4);
  EXPECT_FLOAT_EQ(server.GetLoadFactor(), 0.2f);
  EXPECT_TRUE(server.CheckIntegrity());
  worker.WaitFor(q3);
  server.WaitForAll();
  EXPECT_EQ(server.GetPendingCount(), 0);
  std::lock_guard<std::mutex> guard(lock);
  ASSERT_EQ(order.size(), 4u);
  // Each operation waits 2 ms before it starts, so the urgent one, added
  // within that pause, takes the place of the first; on a slow machine the
  // first may have started already, and the urgent one runs right after it.
  std::vector<std::string> queued;
  int urgentAt = -1;
  for (int i = 0; i < 4; ++i) {
    if (order[i] == "urgent") urgentAt = i;
    else queued.push_back(order[i]);
  }
  EXPECT_TRUE(urgentAt == 0 || urgentAt == 1) << urgentAt;
  EXPECT_EQ(queued, (std::vector<std::string>{"q1", "q2", "q3"}));
}

// A thread that waits runs the operations itself when the worker does not:
// with the worker stopped, waiting for the second of two operations runs
// both, in list order, and collects them.
TEST(FileServerWorkerTest, WaitingThreadRunsOperationsInOrderWithoutTheWorker) {
  TestServer server;
  server.Stop();
  FileServerWorkerThread &worker = server.GetWorker();
  std::vector<std::string> order;
  std::mutex lock;
  Ref<IOverlapped> first = new Recorded(order, lock, "first");
  Ref<IOverlapped> second = new Recorded(order, lock, "second");
  Ref<IOverlapped> urgent = new Recorded(order, lock, "urgent");
  worker.AddOperation(first, false);
  worker.AddOperation(second, false);
  worker.AddOperation(urgent, true);
  worker.WaitFor(second);
  EXPECT_EQ(order, (std::vector<std::string>{"urgent", "first", "second"}));
  EXPECT_EQ(server.GetPendingCount(), 0);

  Ref<IOverlapped> opened = new Recorded(order, lock, "run at once");
  worker.RunUrgent(opened);
  EXPECT_TRUE(opened->IsDone());
  EXPECT_EQ(server.GetPendingCount(), 0);
}

// The worker's thread starts with the first operation, which it then runs
// without anyone waiting for it; a server stopped before any operation never
// starts one, and its operations run only for a thread that waits.
TEST(FileServerWorkerTest, ThreadStartsWithTheFirstOperationUnlessStopped) {
  for (bool stopFirst : {false, true}) {
    TestServer server;
    FileServerWorkerThread &worker = server.GetWorker();
    EXPECT_FALSE(worker.ThreadStarted());
    if (stopFirst) server.Stop();
    std::vector<std::string> order;
    std::mutex lock;
    Ref<IOverlapped> operation = new Recorded(order, lock, "alone");
    worker.AddOperation(operation, false);
    EXPECT_EQ(worker.ThreadStarted(), !stopFirst) << stopFirst;
    const uint64_t deadline = Platform::MonotonicMilliseconds() + 10000;
    while (!stopFirst && !operation->IsDone() && Platform::MonotonicMilliseconds() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(operation->IsDone(), !stopFirst) << stopFirst;
    worker.WaitForAll();
    EXPECT_TRUE(operation->IsDone());
  }
}

TEST(FileServerWorkerTest, StopTwiceStopsOnce) {
  TestServer server;
  server.Stop();
  server.Stop();
  EXPECT_TRUE(server.GetWorker().IsStopped());
}

TEST(FileServerTimeTest, FileTimeQueries) {
  testsupport::TempDir dir;
  std::string path = dir.Write("timed.txt", "t");
  // 2001-09-09 01:46:40 UTC.
  uint64_t fileTime = Platform::FileTimeFromTimeT(1000000000);
  ASSERT_TRUE(Platform::SetFileWriteTime(path, fileTime));
  TestServer server;

  FileTimeRef found = server.RequestFileTime(RString(path.c_str()));
  FileTimeRef missing = server.RequestFileTime(RString((dir / "none.txt").c_str()));
  server.WaitForAll();
  ASSERT_TRUE(server.IsFileTimeDone(found));
  ASSERT_TRUE(server.IsFileTimeDone(missing));
  uint64_t got = 0;
  EXPECT_TRUE(server.GetFileTime(found, &got));
  EXPECT_EQ(got, fileTime);
  EXPECT_FALSE(server.FileTimeExists(missing));
  uint64_t untouched = 42;
  EXPECT_FALSE(server.GetFileTime(missing, &untouched));
  EXPECT_EQ(untouched, 42u);

  Platform::CalendarTime local{};
  ASSERT_TRUE(Platform::FileTimeToLocalCalendar(fileTime, local));
  char expected[64];
  snprintf(expected, sizeof expected, "%d/%d/%d %02d:%02d", local.month, local.day, local.year, local.hour,
           local.minute);
  EXPECT_STREQ(server.FormatFileTime(found, RString("%d/%d/%d %02d:%02d")).Data(), expected);
  EXPECT_STREQ(server.FormatFileTime(missing, RString("%d")).Data(), "");

  // Through a read handle: seconds since 1970.
  FileServerHandle handle = server.OpenReadHandle(path.c_str());
  EXPECT_EQ(server.GetFileTime(handle), 1000000000u);
  server.CloseReadHandle(path.c_str(), handle);
  EXPECT_EQ(server.GetFileTime(NoFileServerHandle), 0u);
}

// Times by name: a name the server has no handle of is answered from the
// file's status without opening it (no handle is cached); a name it has a
// handle of is answered from that handle, a failed open included.
TEST(FileServerTimeTest, TimeByNameOpensNothingNew) {
  testsupport::TempDir dir;
  std::string path = dir.Write("Sub Dir/Timed.txt", "t");
  ASSERT_TRUE(Platform::SetFileWriteTime(path, Platform::FileTimeFromTimeT(1000000000)));
  std::string missing = dir / "none.txt";
  TestServer server;
  struct Case {
    std::string name;
    uint32_t time;
  };
  const Case cases[] = {
      {path, 1000000000u},
      {dir / "SUB DIR/timed.TXT", 1000000000u}, // matched ignoring case
      {dir / "Sub Dir", 0u},                     // a folder
      {missing, 0u},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(server.GetFileTimeByName(c.name.c_str()), c.time) << c.name;
    EXPECT_EQ(FileTimeByName(c.name.c_str()), c.time) << c.name;
  }
  EXPECT_EQ(server.GetHandleCache().Count(), 0);

  // A failed open stays cached under its name: the file made since is not
  // seen, as an open of the name would not see it.
  FileServerHandle none = server.OpenReadHandle(missing.c_str());
  EXPECT_FALSE(server.CheckReadHandle(none));
  dir.Write("none.txt", "now here");
  EXPECT_EQ(server.GetFileTimeByName(missing.c_str()), 0u);
  FileServerHandle handle = server.OpenReadHandle(path.c_str());
  ASSERT_TRUE(Platform::SetFileWriteTime(path, Platform::FileTimeFromTimeT(1000000060)));
  EXPECT_EQ(server.GetFileTimeByName(path.c_str()), 1000000060u);
  server.CloseReadHandle(path.c_str(), handle);
  EXPECT_EQ(server.GetHandleCache().Count(), 2);
}

TEST(FileServerTimeTest, SecondsSince1970) {
  EXPECT_EQ(FileTimeToSeconds(Platform::FileTimeEpochDifference), 0u);
  EXPECT_EQ(FileTimeToSeconds(Platform::FileTimeEpochDifference + 60 * Platform::FileTimeTicksPerSecond), 60u);
}

TEST(CreatePathTest, CreatesTheFoldersButNotTheFile) {
  testsupport::TempDir dir;
  std::string previous = Platform::CurrentFolder();
  ASSERT_TRUE(Platform::SetCurrentFolder(dir.Path().string()));
  CreatePath(RString("a\\b\\c.txt"));
  CreatePath(RString("plain.txt"));
  CreatePath(RString("Top Folder/Sub\\file"));
  Platform::SetCurrentFolder(previous);

  EXPECT_TRUE(Platform::FolderExists(dir / "a"));
  EXPECT_TRUE(Platform::FolderExists(dir / "a/b"));
  EXPECT_FALSE(Platform::PathExists(dir / "a/b/c.txt"));
  EXPECT_FALSE(Platform::PathExists(dir / "plain.txt"));
  EXPECT_TRUE(Platform::FolderExists(dir / "Top Folder/Sub"));
  EXPECT_FALSE(Platform::PathExists(dir / "Top Folder/Sub/file"));

  // An absolute host path works as well, and the caller's text is unchanged.
  RString absolute((dir / "x\\y\\z.bin").c_str());
  std::string before = absolute.Data();
  CreatePath(absolute);
  EXPECT_EQ(before, absolute.Data());
  EXPECT_TRUE(Platform::FolderExists(dir / "x/y"));
}

TEST(FileServerWriteTest, OpenWriteCreatesOrTruncates) {
  testsupport::TempDir dir;
  std::string path = dir.Write("out.txt", "old content");
  TestServer server;
  Platform::FileHandle file = server.OpenWrite(path.c_str());
  ASSERT_NE(file, Platform::InvalidFile);
  ASSERT_TRUE(Platform::WriteFile(file, "new", 3));
  Platform::CloseFile(file);
  EXPECT_EQ(testsupport::TempDir::Read(path), "new");
}

} // namespace
