/*
 * Runs the job manager with a forced number of processors and checks both micro job batches and
 * queued jobs. ThreadsOf starts the threads for a scope, and the items and jobs record in atomics
 * where and how often they ran. Gates and bounded waits bring a job into a known state before the
 * test acts on it, so results don't depend on timing. The manager, the affinity mask and the log
 * target are global, which is why helpers put them back on leaving a scope.
 */
#include "El/Multicore/jobs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/sysSync.hpp"

namespace {

// Takes over the global log target for its lifetime and keeps each line. The destructor puts back
// the target it found, so captures must end in the reverse order of their creation.
class LogCapture : public AppFrameFunctions {
public:
  LogCapture() : _previous(GFrameFunctions) { GFrameFunctions = this; }
  ~LogCapture() override { GFrameFunctions = _previous; }
  void LogLine(const char *format, va_list argptr) override {
    // vsnprintf cuts a line at 511 characters plus the terminator, which is enough for the
    // searches made here.
    char buffer[512];
    std::vsnprintf(buffer, sizeof buffer, format, argptr);
    // Job threads can log while the test reads, so writing and the copy in Lines share this lock.
    std::lock_guard<std::mutex> guard(_lock);
    _lines.push_back(buffer);
  }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> guard(_lock);
    return _lines;
  }

private:
  AppFrameFunctions *_previous;
  std::mutex _lock;
  std::vector<std::string> _lines;
};

// Starts the manager's threads as if the machine had `processors`
// processors, and stops them at the end of the scope.
struct ThreadsOf {
  // The mask is saved before it is forced. The old threads are stopped first and new ones started
  // last, so that the count follows the forced processors: 4 give 3 threads, as one processor is
  // left to the caller.
  explicit ThreadsOf(int32_t processors) : savedMask(Platform::ProcessAffinityMask()) {
    GetJobManager().StopThreads();
    ForceProcessAffinity(processors);
    GetJobManager().StartThreads();
  }
  // The threads end before the old mask returns. Jobs still queued or running at this point are
  // cancelled, so they must be alive here.
  ~ThreadsOf() {
    GetJobManager().StopThreads();
    Platform::SetProcessAffinityMask(savedMask);
  }
  uint64_t savedMask;
};

// Lines of the capture that speak of the job queue's counts.
int QueueComplaints(const std::vector<std::string> &lines) {
  // Counts each line that contains the word job anywhere, so an unrelated message with that word
  // would count too.
  int n = 0;
  for (const std::string &line : lines)
    if (line.find("job") != std::string::npos) ++n;
  return n;
}

// A context object that hands out the memory it is given.
class CountingContext : public MicroJobContext {
public:
  MicroJobContext *CreateThreadContext(void *memory) override {
    created.fetch_add(1);
    // No object is built in the memory. The pointer serves as an address to compare and must not
    // be used as a real context.
    return static_cast<MicroJobContext *>(memory);
  }
  void ReleaseThreadContext(MicroJobContext *context) override {
    EXPECT_NE(context, nullptr);
    released.fetch_add(1);
  }
  // Atomic because worker threads may call these while others do the same.
  std::atomic<int> created{0}, released{0};
};

// Records on which thread index and with which context an item ran.
class RecordingItem : public IMicroJob {
public:
  // The count shows whether an item ran twice; thread and context hold the latest run. The
  // starting values -1 and null mean that it has not run.
  void Run(MicroJobContext *context, int32_t threadIndex) override {
    runs.fetch_add(1);
    thread = threadIndex;
    seenContext = context;
  }
  std::atomic<int> runs{0};
  std::atomic<int32_t> thread{-1};
  std::atomic<MicroJobContext *> seenContext{nullptr};
};

TEST(MicroJobs, SplitRanges) {
  struct Case {
    int32_t count, ranges;
    // The remainder goes to the first ranges: 10 items in 4 ranges give sizes 3, 3, 2, 2 and so
    // the starts 0, 3, 6, 8 and the end 10. With 2 items in 4 ranges the last two are empty.
    std::vector<int32_t> starts;
  } cases[] = {{10, 4, {0, 3, 6, 8, 10}}, {7, 3, {0, 3, 5, 7}}, {2, 4, {0, 1, 2, 2, 2}}};
  for (const Case &c : cases) {
    // One entry more than there are ranges, for the end of the last one. The fill of -1 exposes an
    // entry that was not written.
    std::vector<int32_t> starts(size_t(c.ranges) + 1, -1);
    MicroJobs::SplitRanges(c.count, c.ranges, starts.data());
    EXPECT_EQ(starts, c.starts) << c.count << " items in " << c.ranges;
  }
}

TEST(MicroJobs, WithoutThreadsEveryItemRunsOnTheCaller) {
  // Makes the test independent of threads left running by earlier code in the process.
  GetJobManager().StopThreads();
  ASSERT_EQ(GetJobManager().MicroJobThreadCount(), 0);
  CountingContext context;
  std::vector<RecordingItem> items(10);
  std::vector<IMicroJob *> pointers;
  for (auto &item : items) pointers.push_back(&item);
  MicroJobs::Run(&context, 64, pointers.data(), int32_t(pointers.size()));
  for (auto &item : items) {
    EXPECT_EQ(item.runs.load(), 1);
    EXPECT_EQ(item.thread.load(), 0);
    EXPECT_EQ(item.seenContext.load(), &context);
  }
  // The caller works with the context object itself, so even a non-zero context size creates
  // nothing without workers.
  EXPECT_EQ(context.created.load(), 0);
}

// Every item waits until each thread index of the batch has begun its first
// item, so no thread can take from another's range before that one has
// started: the first item of each thread is the start of its own range.
class FirstItemProbe : public IMicroJob {
public:
  // One slot per thread index, 0 to 31, with -1 for a thread that has not begun. The field threads
  // must equal the number of indexes in the batch, caller included, or the items wait out their
  // time limit.
  struct Shared {
    std::atomic<int32_t> firstItem[32];
    std::atomic<int> started{0};
    int threads = 0;
    Shared() {
      for (auto &f : firstItem) f = -1;
    }
  };
  FirstItemProbe(Shared &shared, int32_t index) : _shared(shared), _index(index) {}
  void Run(MicroJobContext *, int32_t threadIndex) override {
    int32_t expected = -1;
    // The exchange succeeds only while the slot is still -1, so later items on the same thread
    // neither overwrite it nor wait.
    if (_shared.firstItem[threadIndex].compare_exchange_strong(expected, _index)) {
      _shared.started.fetch_add(1);
      // The limit turns a thread that never starts into failed expectations instead of a hang.
      auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (_shared.started.load() < _shared.threads && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    }
    ran.fetch_add(1);
  }
  std::atomic<int> ran{0};

private:
  Shared &_shared;
  int32_t _index;
};

TEST(MicroJobs, TenItemsOnThreeWorkersStartAtZeroThreeSixEight) {
  ThreadsOf threads(4);
  ASSERT_EQ(GetJobManager().MicroJobThreadCount(), 3);
  FirstItemProbe::Shared shared;
  // Three workers and the caller, which has index 0.
  shared.threads = 4;
  std::vector<std::unique_ptr<FirstItemProbe>> items;
  std::vector<IMicroJob *> pointers;
  for (int32_t i = 0; i < 10; ++i) {
    // Held by pointer because the atomics and the reference make a probe impossible to move, so it
    // could not live in a growing vector.
    items.push_back(std::make_unique<FirstItemProbe>(shared, i));
    pointers.push_back(items.back().get());
  }
  MicroJobs::Run(nullptr, 0, pointers.data(), 10);
  EXPECT_EQ(shared.firstItem[0].load(), 0);
  EXPECT_EQ(shared.firstItem[1].load(), 3);
  EXPECT_EQ(shared.firstItem[2].load(), 6);
  EXPECT_EQ(shared.firstItem[3].load(), 8);
  for (auto &item : items) EXPECT_EQ(item->ran.load(), 1);
}

TEST(MicroJobs, ManyBatchesRunEveryItemOnceWithThreadContexts) {
  ThreadsOf threads(3);
  ASSERT_EQ(GetJobManager().MicroJobThreadCount(), 2);
  CountingContext context;
  for (int batch = 0; batch < 50; ++batch) {
    // Created at full size, since items with atomics cannot be moved by a growing vector, and the
    // addresses taken below must stay valid.
    std::vector<RecordingItem> items(37);
    std::vector<IMicroJob *> pointers;
    for (auto &item : items) pointers.push_back(&item);
    // A step too large for the call's own 1 KB buffer.
    MicroJobs::Run(&context, 600, pointers.data(), int32_t(pointers.size()));
    for (auto &item : items) {
      ASSERT_EQ(item.runs.load(), 1);
      int32_t t = item.thread.load();
      ASSERT_GE(t, 0);
      ASSERT_LE(t, 2);
      // Workers get their own context, the caller the context object.
      if (t == 0)
        ASSERT_EQ(item.seenContext.load(), &context);
      else
        ASSERT_NE(item.seenContext.load(), &context);
    }
  }
  // 50 batches with 2 workers each make 100 contexts. The caller adds none, and each one has been
  // released by the time its batch returns.
  EXPECT_EQ(context.created.load(), 100);
  EXPECT_EQ(context.released.load(), 100);

  // One item always runs on the caller.
  RecordingItem one;
  IMicroJob *single = &one;
  MicroJobs::Run(&context, 600, &single, 1);
  EXPECT_EQ(one.thread.load(), 0);
  EXPECT_EQ(one.seenContext.load(), &context);
}

TEST(MicroJobs, FortyProcessorsMakeThirtyOneThreadsButBatchesUseThirty) {
  ThreadsOf threads(40);
  // 40 processors would give 39 threads, but the count stops at 31.
  EXPECT_EQ(GetJobManager().MicroJobThreadCount(), 31);
  EXPECT_EQ(GetJobManager().JobThreadCount(), 31);
  std::vector<RecordingItem> items(200);
  std::vector<IMicroJob *> pointers;
  for (auto &item : items) pointers.push_back(&item);
  MicroJobs::Run(nullptr, 0, pointers.data(), int32_t(pointers.size()));
  for (auto &item : items) {
    EXPECT_EQ(item.runs.load(), 1);
    // Index 0 is the caller and 1 to 30 are workers, so one of the 31 threads takes no part in a
    // batch.
    EXPECT_LE(item.thread.load(), 30);
  }
}

TEST(Processors, ForcedCountAndAffinityLog) {
  const uint64_t savedMask = Platform::ProcessAffinityMask();
  // Installed before the affinity is forced, so that the line logged by that call is caught.
  LogCapture capture;
  ForceProcessAffinity(1);
  EXPECT_EQ(GetCpuCount(), 1);
  ASSERT_EQ(capture.Lines().size(), 1u);
  // rfind with position 0 tests for a prefix. The spelling has to match the logged text exactly.
  EXPECT_EQ(capture.Lines()[0].rfind("Process afinity forced to ", 0), 0u);
  // One processor: no threads.
  GetJobManager().StartThreads();
  EXPECT_EQ(GetJobManager().MicroJobThreadCount(), 0);
  EXPECT_EQ(GetJobManager().JobThreadCount(), 0);
  Platform::SetProcessAffinityMask(savedMask);
}

// A job that records its start, then waits for its gate or a request.
class GatedJob : public Job {
public:
  // Records its name, then polls about once a millisecond. With the gate open it returns its
  // result at once; with the gate closed it stays running until the gate opens or a request comes
  // in, and then returns false. Whether that ends as cancelled or interrupted is decided by the
  // request, not here.
  bool Run() override {
    order.push_back(name);
    started = true;
    while (!gate.load()) {
      if (GetRequest() != RequestNone) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return result;
  }
  std::atomic<bool> gate{true}, started{false};
  bool result = true;
  char name = '?';
  // Needs no lock while a single job thread exists. It is shared by all tests, so a test that
  // compares it clears it first.
  static std::vector<char> order; // written by the one job thread only
};
std::vector<char> GatedJob::order;

// Polls for at most ten seconds and then asserts, so a job that never gets there fails the test
// instead of blocking it. It suits states that last; one that passes within a millisecond can be
// missed.
void WaitForState(const Job &job, int32_t state) {
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (job.GetState() != state && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(job.GetState(), state);
}

TEST(Jobs, EarlierDueTimeRunsFirstAsSoonAsTheThreadIsFree) {
  LogCapture capture;
  {
    // Two processors give a single job thread, so jobs run one after another and their order is
    // well defined.
    ThreadsOf threads(2);
    ASSERT_EQ(GetJobManager().JobThreadCount(), 1);
    GatedJob::order.clear();
    GatedJob busy, late, early;
    busy.name = 'A';
    late.name = 'B';
    early.name = 'C';
    // Closed before Submit, because the thread may start the job at once.
    busy.gate = false;
    GetJobManager().Submit(&busy, 0);
    WaitForState(busy, Job::StateRunning);
    EXPECT_EQ(busy.GetWorker(), 0);
    // Both are submitted while the only thread is busy. The later submission has the shorter due
    // time, 2000 against 10000, so the order must be A, C, B and not that of submission.
    GetJobManager().Submit(&late, 10000);
    GetJobManager().Submit(&early, 2000);
    EXPECT_EQ(late.GetState(), Job::StateQueued);
    busy.gate = true;
    WaitForState(late, Job::StateDone);
    WaitForState(early, Job::StateDone);
    EXPECT_EQ(GatedJob::order, (std::vector<char>{'A', 'C', 'B'}));
    EXPECT_EQ(busy.GetState(), Job::StateDone);
    // -1 means that no worker holds the job any more.
    EXPECT_EQ(busy.GetWorker(), -1);
  }
  // Read after the inner scope, when the threads have stopped and can add no more lines.
  EXPECT_EQ(QueueComplaints(capture.Lines()), 0);
}

TEST(Jobs, CancelQueuedRunningAndInterrupted) {
  LogCapture capture;
  {
    ThreadsOf threads(2);
    GatedJob::order.clear();
    GatedJob running, queued;
    running.name = 'R';
    queued.name = 'Q';
    running.gate = false;
    GetJobManager().Submit(&running, 0);
    WaitForState(running, Job::StateRunning);
    GetJobManager().Submit(&queued, 0);

    // Queued: taken out with its semaphore count.
    GetJobManager().Cancel(&queued);
    EXPECT_EQ(queued.GetState(), Job::StateCancelled);
    EXPECT_EQ(GetJobManager().Queue().Size(), 0);

    // Running: the call returns once the job has stopped.
    GetJobManager().Cancel(&running);
    EXPECT_EQ(running.GetState(), Job::StateCancelled);
    // The request is cleared once it has been honoured, so it cannot stop a later run of the same
    // job.
    EXPECT_EQ(running.GetRequest(), Job::RequestNone);

    // Interrupted: back in the queue with Requeue, or cancelled directly.
    GatedJob interrupted;
    interrupted.name = 'I';
    interrupted.gate = false;
    GetJobManager().Submit(&interrupted, 0);
    WaitForState(interrupted, Job::StateRunning);
    interrupted.Interrupt();
    WaitForState(interrupted, Job::StateInterrupted);
    EXPECT_EQ(interrupted.GetRequest(), Job::RequestNone);
    interrupted.gate = true;
    GetJobManager().Requeue(&interrupted);
    WaitForState(interrupted, Job::StateDone);

    GatedJob stopped;
    stopped.name = 'S';
    stopped.gate = false;
    GetJobManager().Submit(&stopped, 0);
    WaitForState(stopped, Job::StateRunning);
    stopped.Interrupt();
    WaitForState(stopped, Job::StateInterrupted);
    GetJobManager().Cancel(&stopped);
    EXPECT_EQ(stopped.GetState(), Job::StateCancelled);

    EXPECT_EQ(GatedJob::order, (std::vector<char>{'R', 'I', 'I', 'S'}));
  }
  // The cancelled queued job left no count behind that the thread would
  // have woken for.
  EXPECT_EQ(QueueComplaints(capture.Lines()), 0);
}

TEST(Jobs, FalseWithoutRequestIsDone) {
  ThreadsOf threads(2);
  GatedJob job;
  // The gate is open, so Run returns false with no request pending. False alone must not count as
  // cancelled or interrupted.
  job.result = false;
  GetJobManager().Submit(&job, 0);
  WaitForState(job, Job::StateDone);
}

TEST(Jobs, StopThreadsCancelsQueuedJobs) {
  // Declared outside the inner scope so that they outlive StopThreads, which still changes their
  // states.
  GatedJob busy, waiting;
  {
    ThreadsOf threads(2);
    busy.gate = false;
    GetJobManager().Submit(&busy, 0);
    WaitForState(busy, Job::StateRunning);
    GetJobManager().Submit(&waiting, 0);
  } // StopThreads: the queued job is cancelled, the running one stopped
  // No waiting is needed: StopThreads returns after both jobs have reached their final state.
  EXPECT_EQ(waiting.GetState(), Job::StateCancelled);
  EXPECT_EQ(busy.GetState(), Job::StateCancelled);
  EXPECT_EQ(GetJobManager().JobThreadCount(), 0);
}

} // namespace
