/*
 * Tests EventToCallback with real semaphores, and the HandleCallbackMap on its own without a
 * thread. The waiter's thread waits on the registered handles and calls the function stored for
 * the one that is signalled. Those functions are plain pointers, so they reach the running test's
 * WaitCalls through a global that SetUp points at the fixture. A test releases a semaphore, waits
 * until the number of recorded calls has grown, and then looks at the last call.
 */
#include "lib/NetTransport/eventToCallback.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "Es/Platform/sysSync.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

// The calls the waiting thread made, with the handle, the context and the
// thread they ran on.
struct WaitCalls {
  struct Call {
    Platform::Handle handle;
    void *context;
    uint32_t threadId;
    // Tells which function ran: 1 for WaitCallFirst, 2 for WaitCallSecond, 3 for
    // WaitCallRegisters.
    int function;
  };
  std::mutex lock;
  std::condition_variable changed;
  std::vector<Call> calls;

  void Add(Platform::Handle handle, void *context, int function) {
    std::lock_guard<std::mutex> guard(lock);
    calls.push_back({handle, context, Platform::CurrentThreadId(), function});
    changed.notify_all();
  }
  // The count is the total since the test began, not the number of new calls, so successive waits
  // in one test ask for 1, 2 and 3.
  bool WaitFor(size_t count, int ms = 5000) {
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::milliseconds(ms), [&] { return calls.size() >= count; });
  }
  size_t Count() {
    std::lock_guard<std::mutex> guard(lock);
    return calls.size();
  }
  // Needs at least one recorded call, so use it after a WaitFor that succeeded. It returns a copy,
  // since the vector may grow once the lock is released.
  Call Last() {
    std::lock_guard<std::mutex> guard(lock);
    return calls.back();
  }
};

WaitCalls *GWaitCalls = nullptr;

// The context is a heap block holding the function number.
void WaitCallFirst(Platform::Handle handle, void *context) { GWaitCalls->Add(handle, context, 1); }
void WaitCallSecond(Platform::Handle handle, void *context) { GWaitCalls->Add(handle, context, 2); }

class EventToCallbackTest : public ::testing::Test {
protected:
  void SetUp() override { GWaitCalls = &calls; }
  // The order matters. Releasing the waiter ends its thread, and only then may the handles it
  // waits on be closed and the global used by the callbacks be cleared.
  void TearDown() override {
    waiter = nullptr;
    for (Platform::Handle h : handles) Platform::CloseHandle(h);
    GWaitCalls = nullptr;
  }
  Platform::Handle NewSemaphore() {
    // Starts unsignalled, and one release lets one wait through, so a single release leads to a
    // single call. A release that nobody waits for stays in the count.
    handles.push_back(Platform::CreateSemaphore(0, 100));
    return handles.back();
  }
  // Signals the handle and waits a little for a call that must not come.
  void SignalExpectingNoCall(Platform::Handle handle) {
    const size_t before = calls.Count();
    Platform::ReleaseSemaphore(handle, 1, nullptr);
    Platform::Sleep(50);
    EXPECT_EQ(calls.Count(), before);
  }

  WaitCalls calls;
  std::vector<Platform::Handle> handles;
  Ref<EventToCallback> waiter = new EventToCallback();
};

TEST_F(EventToCallbackTest, SignalledHandleCallsItsFunctionOnTheWaitingThread) {
  Platform::Handle first = NewSemaphore(), second = NewSemaphore();
  auto context = std::make_unique<int>(5);
  waiter->Register(first, &WaitCallFirst, nullptr, 1);
  waiter->Register(second, &WaitCallFirst, context.get(), 1);
  // The two registered handles and one element of the waiter's own.
  EXPECT_EQ(waiter->WaitCount(), 3);

  Platform::ReleaseSemaphore(second, 1, nullptr);
  ASSERT_TRUE(calls.WaitFor(1));
  WaitCalls::Call call = calls.Last();
  EXPECT_EQ(call.handle, second);
  EXPECT_EQ(call.context, context.get());
  EXPECT_EQ(call.threadId, waiter->GetThreadId());

  // Registered again: one element, the new function.
  waiter->Register(first, &WaitCallSecond, context.get(), 1);
  EXPECT_EQ(waiter->WaitCount(), 3);
  Platform::ReleaseSemaphore(first, 1, nullptr);
  ASSERT_TRUE(calls.WaitFor(2));
  EXPECT_EQ(calls.Last().function, 2);
  EXPECT_EQ(calls.Last().handle, first);

  waiter->Enable(first, 0);
  // The release is not lost: the semaphore keeps its count while the handle is disabled.
  SignalExpectingNoCall(first);
  waiter->Enable(first, 1);
  Platform::ReleaseSemaphore(first, 1, nullptr); // the count left by the disabled signal, and this one
  ASSERT_TRUE(calls.WaitFor(3));

  waiter->Unregister(second);
  EXPECT_EQ(waiter->WaitCount(), 2);
  context.reset(); // no longer used once Unregister has returned
  SignalExpectingNoCall(second);
  waiter->Unregister(second); // not registered: nothing
}

TEST_F(EventToCallbackTest, HandlesBeyondTheWaitLimitAreReportedOnceAndNotServed) {
  testsupport::DebugCapture capture;
  std::vector<Platform::Handle> registered;
  for (int i = 0; i < 64; ++i) {
    registered.push_back(NewSemaphore());
    waiter->Register(registered.back(), &WaitCallFirst, nullptr, 1);
  }
  // All 64 handles are stored, which with the waiter's own element makes 65, one more than a
  // single wait can take. Handles 0 to 62 are therefore served, and 63 is the first one left out.
  EXPECT_EQ(waiter->WaitCount(), 65);
  Platform::ReleaseSemaphore(registered[62], 1, nullptr);
  ASSERT_TRUE(calls.WaitFor(1));
  EXPECT_EQ(calls.Last().handle, registered[62]);
  SignalExpectingNoCall(registered[63]);

  const std::string text = capture.Text();
  // The number in parentheses is matched by pattern, so the test does not depend on where in the
  // source the message is issued.
  const std::regex line(R"(El/Calendar/eventToCallback\(\d+\) : EventToCallback: Too many VoN players involved!)");
  auto found = std::sregex_iterator(text.begin(), text.end(), line);
  EXPECT_EQ(std::distance(found, std::sregex_iterator()), 1) << text;
}

EventToCallback *GReentrantWaiter = nullptr;
// Runs on the waiting thread and tries to change the set of handles from there. The context
// carries the handle to register. The call is recorded last, so when WaitFor returns, both
// attempts are over.
void WaitCallRegisters(Platform::Handle handle, void *context) {
  GReentrantWaiter->Register(static_cast<Platform::Handle>(context), &WaitCallFirst, nullptr, 1);
  GReentrantWaiter->Unregister(handle);
  GWaitCalls->Add(handle, context, 3);
}

TEST_F(EventToCallbackTest, RegisterFromACallbackIsRefusedWithoutHanging) {
  testsupport::DebugCapture capture;
  GReentrantWaiter = waiter;
  Platform::Handle own = NewSemaphore(), other = NewSemaphore();
  waiter->Register(own, &WaitCallRegisters, other, 1);
  Platform::ReleaseSemaphore(own, 1, nullptr);
  ASSERT_TRUE(calls.WaitFor(1));
  EXPECT_EQ(waiter->WaitCount(), 2); // unchanged
  EXPECT_TRUE(capture.Has("El/Calendar/eventToCallback(")) << capture.Text();
  EXPECT_TRUE(capture.Has("Assertion failed")) << capture.Text();
  GReentrantWaiter = nullptr;
}

TEST_F(EventToCallbackTest, EndReportsTheStackUse) {
  testsupport::DebugCapture capture;
  // Releasing the waiter ends its thread, which writes the report, so the capture has to be in
  // place before this line.
  waiter = nullptr;
  const std::string text = capture.Text();
  std::smatch match;
  ASSERT_TRUE(std::regex_search(text, match, std::regex(R"(StackMeter\(waitingRoutine,64KB\): (\d+) bytes)"))) << text;
  // 65536 is the 64KB named in the report.
  EXPECT_LT(std::stoul(match[1].str()), 65536u);
}

TEST(HandleCallbackMap, ProbingTombstonesAndGrowth) {
  // Small numbers stand in for handles; the map stores and compares them but does not use them as
  // handles.
  auto key = [](uintptr_t v) { return reinterpret_cast<Platform::Handle>(v); };
  auto entry = [&](uintptr_t v) { return HandleCallbackMap::Entry{key(v), nullptr, nullptr, 1}; };
  struct Case {
    const char *name;
    std::vector<uintptr_t> inserts;
    std::vector<uintptr_t> removes;
    std::vector<uintptr_t> insertsAfter;
    uint32_t capacity, used, tombstones;
  } cases[] = {
      {"first insert into capacity 0", {1}, {}, {}, 5, 1, 0},
      {"tombstone reused by a colliding key", {1, 6}, {1}, {11}, 5, 2, 0},
      {"third new key resizes", {1, 2, 3}, {}, {}, 13, 3, 0},
      {"same key overwritten", {4, 4}, {}, {}, 5, 1, 0},
  };
  // In a table of 5 slots the keys 1, 6 and 11 all start at slot 1. Key 1 takes it and 6 moves on
  // to slot 2; removing 1 leaves a tombstone in slot 1, which 11 then fills, so two entries and no
  // tombstone remain.
  for (const Case &c : cases) {
    HandleCallbackMap map;
    for (uintptr_t v : c.inserts) map.Insert(entry(v));
    for (uintptr_t v : c.removes) EXPECT_TRUE(map.Remove(key(v))) << c.name;
    for (uintptr_t v : c.insertsAfter) map.Insert(entry(v));
    EXPECT_EQ(map.Capacity(), c.capacity) << c.name;
    EXPECT_EQ(map.Used(), c.used) << c.name;
    EXPECT_EQ(map.Tombstones(), c.tombstones) << c.name;
  }

  HandleCallbackMap map;
  // The two highest values are refused as keys and leave the map empty.
  EXPECT_FALSE(map.Insert(entry(~uintptr_t(0))));
  EXPECT_FALSE(map.Insert(entry(~uintptr_t(0) - 1)));
  EXPECT_EQ(map.Used(), 0u);
  map.Insert(entry(1));
  map.Insert(entry(6));
  map.Remove(key(1));
  EXPECT_EQ(map.SlotOf(key(1)), -1);
  EXPECT_EQ(map.SlotOf(key(6)), 2); // found past the tombstone
  map.Insert(entry(11));
  EXPECT_EQ(map.SlotOf(key(11)), 1);
  EXPECT_TRUE(map.Insert(entry(6)));
  // Key 7 starts at slot 2, which 6 occupies, so the lookup has to compare keys and not just find
  // a filled slot.
  EXPECT_EQ(map.Find(key(7)), nullptr);
}

} // namespace
