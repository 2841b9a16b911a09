/*
 * Follows thread objects, hooks, named threads and plain thread handles from start to join.
 * GateThread supplies the controllable body: it records what it sees, then blocks on its gate
 * until the test opens it, so a test can inspect a thread known to be unfinished. A test must
 * therefore open the gate before it joins, or the join runs into its time limit. Flags written by
 * the body are read after the join in most cases, and are atomic for the cases that look earlier.
 */
#include "Es/Threads/multithread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cfenv>
#include <chrono>
#include <string>
#include <thread>

#include "frameCapture.hpp"

namespace {

// A thread object whose body waits for a gate event and records what it saw.
class GateThread : public MultiThread::ThreadBase {
public:
  // Type 2 is a manual-reset event, so once opened the gate stays open for later runs of the same
  // object.
  explicit GateThread(int32_t priority = MultiThread::ThreadPriorityNormal)
      : ThreadBase(priority, 0), gate(2) {}

  bool Init() override {
    initCalls.fetch_add(1);
    return initResult;
  }
  int32_t Run() override {
    runCalls.fetch_add(1);
    seenSelf = CurrentThreadObject() == this;
    seenCurrent = IsCurrent();
    // Joining itself has to be refused, because a thread can never see its own end.
    joinSelf = Join(0);
    gate.Wait();
    return 42;
  }
  void Done(bool initFailed) override { doneInitFailed = initFailed ? 1 : 0; }
  // Waits that a blocker makes on this thread are routed here, and the counter shows that they
  // were.
  bool WaitObjects(MultiThread::WaitList &list, uint32_t timeoutMs) override {
    routedWaits.fetch_add(1);
    return StandardWait(list, timeoutMs);
  }

  MultiThread::EventBlocker gate;
  bool initResult = true;
  // The -1 in doneInitFailed means that Done has not been called, which keeps that case apart from
  // a call with false.
  std::atomic<int> initCalls{0}, runCalls{0}, routedWaits{0}, doneInitFailed{-1};
  std::atomic<bool> seenSelf{false}, seenCurrent{false}, joinSelf{true};
};

TEST(ThreadBase, SecondStartWhileRunningFails) {
  GateThread thread;
  ASSERT_TRUE(thread.Start());
  uint32_t id = thread.GetThreadId();
  EXPECT_NE(id, 0u);
  EXPECT_TRUE(thread.IsRunning());
  EXPECT_FALSE(thread.Start());
  EXPECT_EQ(thread.GetThreadId(), id); // nothing changed

  thread.gate.Set();
  EXPECT_TRUE(thread.Join(5000));
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_EQ(thread.ExitCode(), 42);
  EXPECT_EQ(thread.initCalls.load(), 1);
  EXPECT_EQ(thread.doneInitFailed.load(), 0);
  EXPECT_TRUE(thread.seenSelf.load());
  EXPECT_TRUE(thread.seenCurrent.load());
  EXPECT_FALSE(thread.joinSelf.load()); // Join on the thread itself fails
  EXPECT_GE(thread.routedWaits.load(), 1); // the blocker's wait went through WaitObjects

  // An ended thread can be started again.
  ASSERT_TRUE(thread.Start());
  EXPECT_NE(thread.GetThreadId(), id);
  EXPECT_TRUE(thread.Join(5000));
  EXPECT_EQ(thread.runCalls.load(), 2);
  EXPECT_EQ(MultiThread::ThreadBase::CurrentThreadObject(), nullptr);
}

TEST(ThreadBase, NeverStarted) {
  GateThread thread;
  EXPECT_FALSE(thread.Join(0));
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_EQ(thread.ExitCode(), -1);
  // With no thread Suspend gives 0 but Resume gives -1, so callers cannot test both for failure in
  // the same way.
  EXPECT_EQ(thread.Suspend(), 0);
  EXPECT_EQ(thread.Resume(), -1);
  EXPECT_TRUE(thread.GetBlocker().Wait(0)); // no thread: nothing to wait for
}

TEST(ThreadBase, FailedInitSkipsRun) {
  GateThread thread;
  thread.initResult = false;
  // Start succeeds even though Init will fail. The failure shows up later, as exit code -1 and as
  // the flag passed to Done.
  ASSERT_TRUE(thread.Start());
  EXPECT_TRUE(thread.GetBlocker().Wait(5000));
  EXPECT_EQ(thread.ExitCode(), -1);
  EXPECT_EQ(thread.runCalls.load(), 0);
  EXPECT_EQ(thread.doneInitFailed.load(), 1);
}

TEST(ThreadBase, SuspendedStartAndPriorities) {
  GateThread thread(MultiThread::ThreadPriorityIdle);
  ASSERT_TRUE(thread.Start(true));
  Platform::Handle handle = thread.GetThreadHandle();
  EXPECT_EQ(Platform::GetThreadPriority(handle), Platform::PriorityIdle);
  EXPECT_EQ(thread.ExitCode(), Platform::StillActive);
  // A suspended start counts as one level. Suspend returns the new level, 2, while Resume returns
  // the level before it acts: 2, then 1, and with that second call the thread runs.
  EXPECT_EQ(thread.Suspend(), 2);
  EXPECT_EQ(thread.Resume(), 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(thread.runCalls.load(), 0); // still held
  EXPECT_EQ(thread.Resume(), 1);

  struct Case {
    int32_t level, system;
  } cases[] = {{5, Platform::PriorityTimeCritical}, {3, Platform::PriorityAboveNormal},
               {1, Platform::PriorityBelowNormal}, {7, Platform::PriorityNormal}};
  for (const Case &c : cases) {
    thread.SetPriority(c.level);
    EXPECT_EQ(Platform::GetThreadPriority(handle), c.system) << c.level;
  }
  thread.gate.Set();
  EXPECT_TRUE(thread.Join(5000));
  EXPECT_EQ(thread.runCalls.load(), 1);
}

TEST(ThreadBase, RunHereUsesTheCallingThread) {
  GateThread thread;
  // Opened beforehand because the body runs on this very thread, which could not open the gate
  // while blocked on it.
  thread.gate.Set();
  EXPECT_EQ(thread.RunHere(), 42);
  EXPECT_TRUE(thread.seenSelf.load());
  EXPECT_TRUE(thread.seenCurrent.load());
  EXPECT_EQ(thread.GetThreadId(), Platform::CurrentThreadId()); // stays recorded
  // Running in place creates no thread, so an id is recorded but no handle. That id alone is what
  // makes the second RunHere fail.
  EXPECT_EQ(thread.GetThreadHandle(), nullptr);
  EXPECT_EQ(MultiThread::ThreadBase::CurrentThreadObject(), nullptr);
  EXPECT_EQ(thread.RunHere(), -1); // it has a thread id already
  EXPECT_EQ(thread.runCalls.load(), 1);
}

TEST(ThreadBase, ThreadBlockerWaitsForTheEnd) {
  GateThread thread;
  ASSERT_TRUE(thread.Start());
  MultiThread::ThreadBlocker blocker(thread);
  EXPECT_FALSE(blocker.Wait(10));
  thread.gate.Set();
  EXPECT_TRUE(blocker.Wait(5000));
}

class CountingHook : public MultiThread::ThreadHook {
public:
  int32_t Run(MultiThread::ThreadBase *thread) override {
    calls.fetch_add(1);
    // Each hook has to pass the call on, since the thread's own body is reached through the chain.
    // The value returned here becomes the exit code.
    return _next->Run(thread);
  }
  std::atomic<int> calls{0};
};

TEST(ThreadHooks, AddRemoveAndChain) {
  CountingHook hook;
  // The library's hook is linked by the first start.
  GateThread warmUp;
  warmUp.gate.Set();
  ASSERT_TRUE(warmUp.Start());
  ASSERT_TRUE(warmUp.Join(5000));

  EXPECT_FALSE(MultiThread::RemoveThreadHook(&hook));
  EXPECT_TRUE(MultiThread::AddThreadHook(&hook));
  EXPECT_FALSE(MultiThread::AddThreadHook(&hook));

  GateThread thread;
  thread.gate.Set();
  ASSERT_TRUE(thread.Start());
  ASSERT_TRUE(thread.Join(5000));
  // The warm-up thread ran before the hook was added, so one call is expected.
  EXPECT_EQ(hook.calls.load(), 1);
  EXPECT_EQ(thread.ExitCode(), 42);

  // The hook is a local object, so it must be unlinked before the scope ends or the chain would
  // keep a dangling pointer.
  EXPECT_TRUE(MultiThread::RemoveThreadHook(&hook));
  EXPECT_EQ(hook._next, nullptr);
  EXPECT_FALSE(MultiThread::RemoveThreadHook(&hook));
}

int32_t ReportRounding(void *argument) {
  *static_cast<int *>(argument) = std::fegetround();
  return 7;
}

TEST(NamedThreads, RecordedWithNumberNameAndFloatingPointState) {
  int seen = -1;
  const int previous = std::fegetround();
  // The new thread should start with its creator's rounding mode. The mode is restored right after
  // creation, so the thread may first run when the creator is back to normal and must still see
  // the downward mode.
  std::fesetround(FE_DOWNWARD);
  uint32_t id = 0;
  Platform::Handle handle =
      CreateThreadNamed(65536, ReportRounding, &seen, 3, Platform::PriorityLowest, "Job#3", &id);
  std::fesetround(previous);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(Platform::WaitForSingle(handle, 5000), Platform::WaitObject0);
  EXPECT_EQ(seen, FE_DOWNWARD);
  int32_t code = 0;
  EXPECT_TRUE(Platform::GetExitCodeThread(handle, &code));
  EXPECT_EQ(code, 7);
  EXPECT_EQ(Platform::GetThreadPriority(handle), Platform::PriorityLowest);
  EXPECT_EQ(ThreadNumberOf(id), 3);
  EXPECT_STREQ(ThreadNameOf(id).Data(), "Job#3");
  Platform::CloseHandle(handle);
}

TEST(NamedThreads, ThreadList) {
  // The id of a thread that nobody has registered.
  uint32_t id = 0;
  std::thread([&] { id = Platform::CurrentThreadId(); }).join();
  EXPECT_EQ(ThreadNumberOf(id), -1);
  EXPECT_STREQ(ThreadNameOf(id).Data(), "");
  RegisterThread(id, 5, "first");
  RegisterThread(id, 6, "second");
  // The first registration of an id wins, and a later one is ignored.
  EXPECT_EQ(ThreadNumberOf(id), 5);
  EXPECT_STREQ(ThreadNameOf(id).Data(), "first");
}

// The small integer travels inside the pointer itself, so nothing has to outlive the thread.
int32_t ReturnArgument(void *argument) { return int32_t(reinterpret_cast<intptr_t>(argument)); }

TEST(NetworkThreads, StartJoinAndPriorityLevels) {
  ThreadHandle none;
  // A start without a function is refused and leaves the handle empty, which the join then refuses
  // too.
  EXPECT_FALSE(StartThread(&none, 0, nullptr, nullptr));
  EXPECT_EQ(none.handle, nullptr);
  EXPECT_FALSE(JoinThread(none, nullptr));

  ThreadHandle thread;
  ASSERT_TRUE(StartThread(&thread, -5, ReturnArgument, reinterpret_cast<void *>(intptr_t(9))));
  EXPECT_NE(thread.id, 0u);

  struct Case {
    int32_t level, system;
  } cases[] = {{-5, Platform::PriorityIdle}, {-3, Platform::PriorityIdle},
               {-2, Platform::PriorityLowest}, {0, Platform::PriorityNormal},
               {2, Platform::PriorityHighest}, {9, Platform::PriorityTimeCritical}};
  for (const Case &c : cases) {
    EXPECT_TRUE(SetThreadPriorityLevel(thread, c.level));
    EXPECT_EQ(Platform::GetThreadPriority(thread.handle), c.system) << c.level;
  }

  ThreadHandle copy;
  copy = thread;
  int32_t code = 0;
  EXPECT_TRUE(JoinThread(copy, &code));
  EXPECT_EQ(code, 9);
  // The copy was joined already, yet the original can still be joined. The exit code pointer may
  // be null.
  EXPECT_TRUE(JoinThread(thread, nullptr));

  ThreadHandle self;
  CurrentThreadHandle(self);
  EXPECT_EQ(self.id, Platform::CurrentThreadId());
  EXPECT_TRUE(SetCurrentThreadPriorityLevel(1));
  EXPECT_EQ(Platform::GetThreadPriority(self.handle), Platform::PriorityAboveNormal);
  // Puts the test thread back to normal priority so that later tests are not affected.
  EXPECT_TRUE(SetCurrentThreadPriorityLevel(0));
}

TEST(ThreadBaseDeathTest, DestroyingARunningThreadStopsTheProcess) {
  // This style runs the statement in a freshly started copy of the test program, which avoids
  // forking a process that already has threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The gate is never opened, so the thread cannot have finished by the time it is deleted.
  EXPECT_DEATH(
      {
        threadtests::FrameCapture capture;
        auto *thread = new GateThread;
        thread->Start();
        delete thread;
      },
      "");
}

} // namespace
