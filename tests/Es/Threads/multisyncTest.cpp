/*
 * Fixes the behaviour of locks, waits, blockers and timers, in return values as well as timing.
 * The wait functions number their results differently: StandardWait and WaitForHandles count from
 * 1, MessageWait and WaitForAny from 0, and the last of these and WaitForHandles give -1 when
 * nothing was obtained. Threads are used where ownership matters, since a recursive lock would let
 * its owner in again. Timing checks keep lower bounds a little under the requested time and upper
 * bounds generous, so that scheduling delays do not fail them.
 */
#include "Es/Threads/multisync.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Es/Platform/process.hpp"
#include "frameCapture.hpp"

namespace {

using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Three events owned by a test.
struct ThreeEvents {
  Platform::Handle h[3];
  ThreeEvents(bool manual) {
    // Manual events stay signalled after a wait, automatic ones are used up by it. Each test picks
    // the kind its later checks depend on.
    for (auto &e : h) e = Platform::CreateEvent(manual, false);
  }
  ~ThreeEvents() {
    for (auto &e : h) Platform::CloseHandle(e);
  }
};

TEST(CriticalSection, DisabledDoesNothing) {
  CriticalSection cs(false);
  EXPECT_FALSE(cs.IsEnabled());
  cs.Lock();
  bool otherGot = false;
  // The lock is held by the main thread here, so success on a second thread shows that a disabled
  // section takes no ownership.
  std::thread other([&] { otherGot = cs.TryLock(); });
  other.join();
  EXPECT_TRUE(otherGot);
  cs.Unlock();
  cs.Unlock(); // more unlocks than locks are harmless when disabled
}

TEST(CriticalSection, RecursiveAndExclusive) {
  CriticalSection cs;
  cs.Lock();
  EXPECT_TRUE(cs.TryLock()); // the owner may lock again
  bool otherGot = true;
  std::thread([&] { otherGot = cs.TryLock(); }).join();
  EXPECT_FALSE(otherGot);
  // Two unlocks, since the successful TryLock above counts as a lock of its own.
  cs.Unlock();
  cs.Unlock();
  std::thread([&] {
    otherGot = cs.TryLock();
    if (otherGot) cs.Unlock();
  }).join();
  EXPECT_TRUE(otherGot);
}

TEST(StandardWait, ThreeHandlesSecondSignalledGivesTwo) {
  ThreeEvents e(true);
  Platform::SetEvent(e.h[1]);
  MultiThread::WaitList list;
  list.handles = e.h;
  list.count = 3;
  list.waitAll = false;
  EXPECT_TRUE(StandardWait(list, 0));
  // The signalled event has index 1, and the result is that index plus one.
  EXPECT_EQ(list.result, 2);
}

TEST(StandardWait, WaitAllGivesOneOnlyWhenAllSignalled) {
  ThreeEvents e(true);
  Platform::SetEvent(e.h[0]);
  Platform::SetEvent(e.h[2]);
  MultiThread::WaitList list;
  list.handles = e.h;
  list.count = 3;
  list.waitAll = true;
  list.result = 77;
  EXPECT_FALSE(StandardWait(list, 20));
  EXPECT_EQ(list.result, 77); // unchanged on time-out
  Platform::SetEvent(e.h[1]);
  EXPECT_TRUE(StandardWait(list, 0));
  EXPECT_EQ(list.result, 1);
}

TEST(StandardWait, FailuresCountAsSuccess) {
  // A wait on a null handle fails, yet StandardWait returns true. With one handle the result is 1,
  // the same as for a real success; with two it is 0, which no signalled handle produces.
  Platform::Handle none[2] = {nullptr, nullptr};
  MultiThread::WaitList one;
  one.handles = none;
  one.count = 1;
  EXPECT_TRUE(StandardWait(one, 0));
  EXPECT_EQ(one.result, 1);

  MultiThread::WaitList two;
  two.handles = none;
  two.count = 2;
  two.result = 5;
  EXPECT_TRUE(StandardWait(two, 0));
  EXPECT_EQ(two.result, 0);
}

TEST(StandardWait, WaitAllTakesNothingUnlessItTakesAll) {
  // The semaphore is available and the automatic event is not, so a wait that took handles one by
  // one would use up the semaphore before failing.
  Platform::Handle h[2] = {Platform::CreateSemaphore(1, 1), Platform::CreateEvent(false, false)};
  MultiThread::WaitList list;
  list.handles = h;
  list.count = 2;
  list.waitAll = true;
  EXPECT_FALSE(StandardWait(list, 10));
  // The semaphore's count is still there.
  EXPECT_EQ(Platform::WaitForSingle(h[0], 0), Platform::WaitObject0);
  // The probe above took the count, so it has to be put back before the combined wait can succeed.
  Platform::ReleaseSemaphore(h[0], 1, nullptr);
  Platform::SetEvent(h[1]);
  EXPECT_TRUE(StandardWait(list, 0));
  // Both were taken: the semaphore is empty, the automatic event reset.
  EXPECT_EQ(Platform::WaitForSingle(h[0], 0), Platform::WaitTimeout);
  EXPECT_EQ(Platform::WaitForSingle(h[1], 0), Platform::WaitTimeout);
  Platform::CloseHandle(h[0]);
  Platform::CloseHandle(h[1]);
}

TEST(MessageWait, ReportsIndexFromZero) {
  ThreeEvents e(true);
  Platform::SetEvent(e.h[1]);
  MultiThread::WaitList list;
  list.handles = e.h;
  list.count = 3;
  EXPECT_TRUE(MessageWait(list, 100));
  // The same setup gives 2 from StandardWait.
  EXPECT_EQ(list.result, 1);

  Platform::ResetEvent(e.h[1]);
  auto start = Clock::now();
  EXPECT_FALSE(MessageWait(list, 30));
  EXPECT_GE(MsSince(start), 25);
}

TEST(MessageWait, WakesWhenAnotherThreadSignals) {
  ThreeEvents e(false);
  std::thread signaller([&] {
    // The delay makes it likely that the main thread is already waiting. The outcome does not
    // depend on it, because an automatic event stays signalled until a wait takes it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Platform::SetEvent(e.h[2]);
  });
  MultiThread::WaitList list;
  list.handles = e.h;
  list.count = 3;
  EXPECT_TRUE(MessageWait(list, Platform::Infinite));
  EXPECT_EQ(list.result, 2);
  signaller.join();
}

TEST(WaitForAny, Results) {
  ThreeEvents e(true);
  // The function takes the addresses of handle variables, not an array of handles.
  Platform::Handle *vars[3] = {&e.h[0], &e.h[1], &e.h[2]};
  EXPECT_EQ(WaitForAny(vars, 3, 10), -1); // time-out
  Platform::SetEvent(e.h[2]);
  // As an argument -1 means no time limit; as a result it means that no handle was obtained.
  EXPECT_EQ(WaitForAny(vars, 3, -1), 2);

  // A variable without a handle fails at once, even with no time limit.
  Platform::Handle empty = nullptr;
  // The first event is still signalled, so a plain scan would answer 0. The empty variable makes
  // the whole call fail instead.
  Platform::Handle *withEmpty[2] = {&e.h[2], &empty};
  auto start = Clock::now();
  EXPECT_EQ(WaitForAny(withEmpty, 2, -1), -1);
  EXPECT_LT(MsSince(start), 1000);
}

TEST(WaitForHandles, ResultOrMinusOne) {
  ThreeEvents e(true);
  EXPECT_EQ(WaitForHandles(e.h, 3, false, 0), -1);
  Platform::SetEvent(e.h[0]);
  EXPECT_EQ(WaitForHandles(e.h, 3, false, 0), 1);
}

TEST(Blockers, SemaphoreWithInitialMinusOneStartsFull) {
  // Given just a maximum, the semaphore starts with its full count of 3; an explicit 0 below makes
  // it start empty.
  MultiThread::SemaphoreBlocker sem(3);
  EXPECT_TRUE(sem.Wait(0));
  EXPECT_TRUE(sem.Wait(0));
  EXPECT_TRUE(sem.Wait(0));
  EXPECT_FALSE(sem.Wait(0));
  sem.Release();
  EXPECT_TRUE(sem.Wait(0));

  MultiThread::SemaphoreBlocker empty(3, 0);
  EXPECT_FALSE(empty.Wait(0));
}

TEST(Blockers, EventTypes) {
  struct Case {
    int type;
    bool signalledAtStart;
    bool staysSignalled;
  } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    MultiThread::EventBlocker event(c.type);
    EXPECT_EQ(event.Wait(0), c.signalledAtStart);
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    // The wait just before used up the signal of an automatic event, so a second one succeeds for
    // types 2 and 3 alone.
    EXPECT_EQ(event.Wait(0), c.staysSignalled);
    event.Reset();
    EXPECT_FALSE(event.Wait(0));
  }
}

TEST(Blockers, CopyDuplicatesTheHandle) {
  MultiThread::EventBlocker original(2);
  MultiThread::EventBlocker copy(original);
  {
    MultiThread::EventBlocker assigned(0);
    // Assignment drops the object's own type 0 event and takes a duplicate of the original's
    // handle. Set therefore reaches the shared event, and leaving the block closes just the
    // duplicate.
    assigned = original;
    assigned.Set();
  }
  EXPECT_TRUE(copy.Wait(0)); // the same event, still alive after one copy went
  EXPECT_TRUE(original.Wait(0));
}

TEST(Blockers, MutexIsOwnedByOneThread) {
  // The argument makes the creating thread the owner at once. Together with the wait below that is
  // two levels, hence two releases before another thread can get in.
  MultiThread::MutexBlocker mutex(true);
  EXPECT_TRUE(mutex.Wait(0)); // recursive for the owner
  bool other = true;
  std::thread([&] { other = mutex.Wait(0); }).join();
  EXPECT_FALSE(other);
  mutex.Release();
  mutex.Release();
  std::thread([&] {
    other = mutex.Wait(0);
    if (other) mutex.Release();
  }).join();
  EXPECT_TRUE(other);
}

TEST(Blockers, MutexOfEndedOwnerIsAbandonedAndCanBeTaken) {
  Platform::Handle mutex = Platform::CreateMutex(false);
  // The thread ends while it owns the mutex, without releasing it.
  std::thread([&] { EXPECT_EQ(Platform::WaitForSingle(mutex, 0), Platform::WaitObject0); }).join();
  // The abandoned result still passes ownership to the caller, so a release has to follow. It is
  // reported once: the next wait gives the ordinary result.
  EXPECT_EQ(Platform::WaitForSingle(mutex, 0), Platform::WaitAbandoned0);
  EXPECT_TRUE(Platform::ReleaseMutex(mutex));
  EXPECT_EQ(Platform::WaitForSingle(mutex, 0), Platform::WaitObject0);
  EXPECT_TRUE(Platform::ReleaseMutex(mutex));
  EXPECT_FALSE(Platform::ReleaseMutex(mutex)); // not owned any more
  Platform::CloseHandle(mutex);
}

TEST(Blockers, ProcessAndThreadWithoutHandleDoNotBlock) {
  MultiThread::ProcessBlocker process(0);
  EXPECT_EQ(process.GetBlockerHandle(), nullptr);
  // A missing handle counts as finished, in line with StandardWait reporting failures as success.
  EXPECT_TRUE(process.Wait(0));
  EXPECT_EQ(process.ExitCode(), 0);
  EXPECT_FALSE(process.WaitForInputIdle(10));
  MultiThread::ThreadBlocker thread;
  EXPECT_TRUE(thread.Wait(0));
}

TEST(Blockers, ProcessBlockerWaitsForTheEndAndReadsTheExitCode) {
  Platform::Process child;
  // The sleep keeps the child alive long enough for the checks that expect a running process.
  ASSERT_TRUE(Platform::SpawnProcess("sh", {"-c", "sleep 0.2; exit 3"}, child));
  MultiThread::ProcessBlocker process(uint32_t(child.Id()));
  ASSERT_NE(process.GetBlockerHandle(), nullptr);
  EXPECT_FALSE(process.Wait(0));
  EXPECT_EQ(process.ExitCode(), Platform::StillActive);
  EXPECT_TRUE(process.Wait(10000));
  EXPECT_EQ(process.ExitCode(), 3);
  uint32_t code = 0;
  // The blocker's wait does not use up the exit status, so the Process object can still be waited
  // on and reads the same code.
  EXPECT_EQ(Platform::WaitProcess(child, 10000, code), Platform::WaitResult::Exited);
  EXPECT_EQ(code, 3u);
}

TEST(Events, PulseWakesWaitersAndLeavesEventReset) {
  Platform::Handle event = Platform::CreateEvent(true, false);
  // Without waiters a pulse is lost.
  Platform::PulseEvent(event);
  EXPECT_EQ(Platform::WaitForSingle(event, 0), Platform::WaitTimeout);

  std::atomic<int> woken{0};
  std::atomic<int> waiting{0};
  auto waiter = [&] {
    // Counted before the wait begins, so a count of 2 shows that both threads have started, not
    // that they are inside the wait.
    waiting.fetch_add(1);
    if (Platform::WaitForSingle(event, 5000) == Platform::WaitObject0) woken.fetch_add(1);
  };
  std::thread a(waiter), b(waiter);
  while (waiting.load() < 2) std::this_thread::yield();
  // Pulse until both have been released: a waiter that was not yet inside its
  // wait at the first pulse gets the next one.
  while (woken.load() < 2) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Platform::PulseEvent(event);
  }
  a.join();
  b.join();
  EXPECT_EQ(woken.load(), 2);
  EXPECT_EQ(Platform::WaitForSingle(event, 0), Platform::WaitTimeout);
  Platform::CloseHandle(event);
}

TEST(OwnerLock, HeldByAnotherThread) {
  // The word is 0 while free and holds the owner's thread id while locked. That is how Unlock can
  // ignore a caller that is not the owner.
  uint32_t word = 0;
  std::atomic<bool> held{false}, done{false};
  std::atomic<uint32_t> ownerId{0};
  std::thread owner([&] {
    ownerId = Platform::CurrentThreadId();
    EXPECT_TRUE(OwnerLock::TryLock(word, 0));
    held = true;
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    OwnerLock::Unlock(word);
  });
  while (!held) std::this_thread::yield();

  auto start = Clock::now();
  // A limit of 0 is a single try without waiting.
  EXPECT_FALSE(OwnerLock::TryLock(word, 0));
  EXPECT_LT(MsSince(start), 40);

  start = Clock::now();
  EXPECT_FALSE(OwnerLock::TryLock(word, 50));
  int64_t waited = MsSince(start);
  EXPECT_GE(waited, 45);
  EXPECT_LT(waited, 5000);

  // Unlock by a thread that does not hold the word changes nothing.
  OwnerLock::Unlock(word);
  // Read atomically because the word is shared with the owner thread, which is still running.
  EXPECT_EQ(__atomic_load_n(&word, __ATOMIC_SEQ_CST), ownerId.load());

  done = true;
  owner.join();
  EXPECT_EQ(word, 0u);
}

TEST(OwnerLock, WaiterGetsTheWordWhenTheOwnerUnlocks) {
  uint32_t word = 0;
  ASSERT_TRUE(OwnerLock::TryLock(word, 0));
  std::atomic<bool> got{false};
  std::thread waiter([&] {
    got = OwnerLock::TryLock(word, -1);
    OwnerLock::Unlock(word);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The waiter has no time limit, so it must still be blocked, or not yet started, while this
  // thread holds the word.
  EXPECT_FALSE(got.load());
  OwnerLock::Unlock(word);
  waiter.join();
  EXPECT_TRUE(got.load());
  EXPECT_EQ(word, 0u);
}

TEST(OwnerLock, ExcludesUnderContention) {
  uint32_t word = 0;
  // A plain int on purpose: if two threads could be inside together, increments could be lost and
  // the total fall short of 3 * 500.
  int counter = 0; // guarded by the owner lock only
  auto work = [&] {
    for (int i = 0; i < 500; ++i) {
      ASSERT_TRUE(OwnerLock::TryLock(word, -1));
      ++counter;
      OwnerLock::Unlock(word);
    }
  };
  std::thread a(work), b(work), c(work);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(counter, 1500);
}

TEST(SimpleHandles, WaitsReleasesAndTheHandleAssertion) {
  SyncSemaphore sem(0, 2);
  EXPECT_FALSE(sem.TryWait());
  EXPECT_TRUE(sem.Release(2));
  // The refused release changes nothing. The count stays at 2, which the two waits below use up.
  EXPECT_FALSE(sem.Release(1)); // above the maximum
  EXPECT_TRUE(sem.TryWait());
  EXPECT_TRUE(sem.Wait());

  SyncEvent event(true);
  EXPECT_FALSE(event.TryWait());
  event.Set();
  EXPECT_TRUE(event.TryWait());
  EXPECT_TRUE(event.TryWait());
  event.Reset();
  EXPECT_FALSE(event.TryWait());

  threadtests::FrameCapture capture;
  // A default event already owns a handle, so setting another trips the assertion. Execution goes
  // on after the report.
  SyncEvent twice;
  Platform::Handle extra = Platform::CreateEvent(false, false);
  twice.SetHandle(extra);
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_EQ(capture.Lines()[0], "error: Es/Threads/multisync(37) : Assertion failed '!_handle'");
  EXPECT_EQ(twice.GetHandle(), extra); // the new handle is kept, the old one closed
}

TEST(SimpleHandles, WithoutHandleWaitsFailAndReleasesSucceed) {
  // The capture has to exist before the semaphore, because the report comes from its constructor.
  threadtests::FrameCapture capture;
  SyncSemaphore bad(5, 1); // initial above the maximum: creation fails
  EXPECT_EQ(bad.GetHandle(), nullptr);
  EXPECT_FALSE(bad.Wait());
  EXPECT_FALSE(bad.TryWait());
  // With no handle a release claims success while waits claim failure. None of these calls adds a
  // report to the one made at creation.
  EXPECT_TRUE(bad.Release(1));
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_EQ(capture.Lines()[0], "message: Win32 Error: Cannot create MT object.");
}

TEST(QvSemaphore, CountsAndReleaseOfAtLeastOne) {
  Ref<QvSemaphore> sem = new QvSemaphore(-4, 10); // negative start becomes 0
  EXPECT_FALSE(sem->TryWait());
  // A release of 0 is raised to 1, which is why exactly one TryWait succeeds afterwards.
  sem->Release(0);
  EXPECT_TRUE(sem->TryWait());
  EXPECT_FALSE(sem->TryWait());
  sem->Release(2);
  sem->Wait();
  EXPECT_TRUE(sem->TryWait());
  EXPECT_EQ(sem->QueryState(), 0);

  Ref<QvSemaphore> none = new QvSemaphore(0, 0); // no handle
  // Without a handle Wait returns at once; blocking here would hang the test.
  none->Wait();
  EXPECT_FALSE(none->TryWait());
}

TEST(Atomics, InterlockedAndReturnsPrevious) {
  uint32_t word = 0xF0F0u;
  EXPECT_EQ(InterlockedAnd(word, 0x0FF0u), 0xF0F0u);
  EXPECT_EQ(word, 0x00F0u);
  MemoryFence();
}

} // namespace

// A periodic automatic-reset timer fires at once for due time 0, then once
// per period; the wait that takes a firing resets it, and cancelling stops it.
TEST(Timers, PeriodicAutoResetFiresUntilCancelled) {
  Platform::Handle timer = Platform::CreateWaitableTimer(false);
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(Platform::WaitForSingle(timer, 0), Platform::WaitTimeout);
  ASSERT_TRUE(Platform::SetWaitableTimer(timer, 0, 20));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Platform::WaitForSingle(timer, 1000), Platform::WaitObject0);
  EXPECT_EQ(Platform::WaitForSingle(timer, 1000), Platform::WaitObject0);
  EXPECT_EQ(Platform::WaitForSingle(timer, 1000), Platform::WaitObject0);
  // Firings at about 0, 20 and 40 ms put the third wait near 40 ms. The bound of 35 leaves room
  // for timer granularity.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(35));
  ASSERT_TRUE(Platform::CancelWaitableTimer(timer));
  // 60 ms spans three periods, so a timer that was still running would be noticed.
  EXPECT_EQ(Platform::WaitForSingle(timer, 60), Platform::WaitTimeout);
  // Waitable among other handles, and one that is not a timer is refused.
  Platform::Handle event = Platform::CreateEvent(false, false);
  // A period of 0 makes it fire once, after 10 ms. The first wait below resets it, and the second
  // then times out.
  ASSERT_TRUE(Platform::SetWaitableTimer(timer, 10, 0));
  Platform::Handle both[2] = {event, timer};
  EXPECT_EQ(Platform::WaitForMultiple(2, both, false, 1000), Platform::WaitObject0 + 1);
  EXPECT_EQ(Platform::WaitForMultiple(2, both, false, 40), Platform::WaitTimeout);
  EXPECT_FALSE(Platform::SetWaitableTimer(event, 0, 50));
  EXPECT_FALSE(Platform::CancelWaitableTimer(event));
  Platform::CloseHandle(event);
  Platform::CloseHandle(timer);
}
