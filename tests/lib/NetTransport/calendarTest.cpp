/*
 * Runs QvCalendar against the real clock and checks firing order, lookup, cancellation and
 * stopping, then the state and flags on which the event kinds signal. Callback events carry a
 * pointer to a CalendarFirings recorder as their key, and its Record function stores what it sees,
 * on the calendar thread or on the test's own. Tests wait on the recorder when the calendar thread
 * is to fire, and read it at once after calls that fire or cancel before they return. A recorder
 * must outlive its events, because cancelling or destroying one can still call Record.
 */
#include "lib/NetTransport/calendar.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/sysSync.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

// What the callback events of a test saw, in firing order.
struct CalendarFirings {
  // Values are copied out during the call, because the event goes on changing: a periodic one is
  // seen here as fired and later as cancelled.
  struct Firing {
    int32_t userValue;
    int32_t state;
    int64_t lateness;
    uint32_t threadId;
  };
  std::mutex lock;
  std::condition_variable changed;
  std::vector<Firing> firings;
  // When set, Record stops this calendar from inside the callback. It is read without the lock, so
  // set it before inserting the event.
  QvCalendar *stopOnFire = nullptr;

  static void Record(CalendarEvent *event) {
    auto *self = static_cast<CalendarFirings *>(const_cast<void *>(event->GetKey()));
    // Stop comes before the lock because it can cancel queued events, which calls Record again,
    // and this mutex is not recursive. It also means that once WaitFor sees the entry, Stop has
    // returned.
    if (self->stopOnFire) self->stopOnFire->Stop();
    std::lock_guard<std::mutex> guard(self->lock);
    self->firings.push_back({event->GetUserValue(), event->GetState(), event->GetLateness(), Platform::CurrentThreadId()});
    self->changed.notify_all();
  }
  bool WaitFor(size_t count, int ms = 5000) {
    std::unique_lock<std::mutex> guard(lock);
    // The predicate is tested before sleeping, so firings that came before the wait count too. The
    // count is a minimum, and false means that the time ran out.
    return changed.wait_for(guard, std::chrono::milliseconds(ms), [&] { return firings.size() >= count; });
  }
  std::vector<Firing> Copy() {
    std::lock_guard<std::mutex> guard(lock);
    return firings;
  }
};

// With flags 1 the callback hears of firing, cancelling and destruction; with flags 0 a removal
// stays silent. The key is a plain pointer that Record casts back, so an event of this kind needs
// it set.
Ref<CalendarEventCallback> MakeCallbackEvent(CalendarFirings &firings, uint64_t due, int32_t value, int32_t flags = 1) {
  Ref<CalendarEventCallback> event = new CalendarEventCallback(&CalendarFirings::Record);
  event->SetKey(&firings);
  event->SetDueTime(due);
  event->SetUserValue(value);
  event->SetFlags(flags);
  return event;
}

TEST(QvCalendar, ConstructionRaisesResolutionAndMultiplier) {
  // Resolutions under 1000 are raised to 1000 and a multiplier of 0 to 1, with 999 just below the
  // limit. 0x100000000 would become 0 if it were cut to 32 bits.
  struct Case {
    uint64_t resolution;
    uint32_t multiplier;
    uint64_t wantResolution;
    uint32_t wantMultiplier;
  } cases[] = {{0, 0, 1000, 1}, {999, 5, 1000, 5}, {0x100000000ull, 1, 0x100000000ull, 1}, {2500, 3, 2500, 3}};
  for (const Case &c : cases) {
    Ref<QvCalendar> calendar = new QvCalendar(c.resolution, c.multiplier);
    EXPECT_EQ(calendar->GetResolution(), c.wantResolution) << c.resolution;
    EXPECT_EQ(calendar->GetHalfResolution(), c.wantResolution >> 1) << c.resolution;
    EXPECT_EQ(calendar->GetIdleMultiplier(), c.wantMultiplier) << c.resolution;
    EXPECT_TRUE(calendar->IsRunning());
  }
}

TEST(QvCalendar, FiresInDueOrderAndEqualTimesInInsertionOrder) {
  CalendarFirings firings;
  Ref<QvCalendar> calendar = new QvCalendar(1000, 1);
  // The clock is read once, so that the two events at now + 20000 have exactly the same due time
  // and insertion order decides between them.
  const uint64_t now = GetClockUs();
  // Values name the expected position.
  Ref<CalendarEventCallback> events[] = {
      MakeCallbackEvent(firings, now + 40000, 5), MakeCallbackEvent(firings, now + 20000, 2),
      MakeCallbackEvent(firings, now + 10000, 1), MakeCallbackEvent(firings, now + 20000, 3),
      MakeCallbackEvent(firings, now + 30000, 4)};
  for (auto &e : events) calendar->Insert(e);
  ASSERT_TRUE(firings.WaitFor(5));
  const auto seen = firings.Copy();
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].userValue, int32_t(i + 1));
    EXPECT_EQ(seen[i].state, CalendarEvent::StateFired);
    // Lateness may be negative: an event may fire early by up to 500, half of the resolution of
    // 1000.
    EXPECT_GE(seen[i].lateness, -500);
    EXPECT_EQ(seen[i].threadId, calendar->GetThreadId());
  }
}

TEST(QvCalendar, AlreadyDueEventFiresOnTheInsertingThread) {
  CalendarFirings firings, periodicFirings; // outlive the calendar's last cancel
  Ref<QvCalendar> calendar = new QvCalendar(1000, 1);
  Ref<CalendarEventCallback> event = MakeCallbackEvent(firings, GetClockUs() - 1, 1);
  event->SetId(9);
  calendar->Insert(event);
  // There is no wait here: the callback has to have run before Insert returned.
  auto seen = firings.Copy();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].threadId, Platform::CurrentThreadId());
  EXPECT_EQ(seen[0].state, CalendarEvent::StateFired);
  EXPECT_GE(seen[0].lateness, 1);
  EXPECT_TRUE(calendar->FindById(9).IsNull());
  EXPECT_FALSE(event->IsQueued());

  // Periodic: fired at once, re-armed with the period raised to the
  // resolution, then fired again by the calendar thread.
  Ref<CalendarEventCallback> periodic = MakeCallbackEvent(periodicFirings, GetClockUs() - 1, 2, 3);
  periodic->SetPeriod(500);
  calendar->Insert(periodic);
  EXPECT_EQ(periodic->GetPeriod(), 1000u);
  seen = periodicFirings.Copy();
  // At least one, not exactly one: the calendar thread may have fired the event again 1000 us
  // after Insert.
  ASSERT_GE(seen.size(), 1u);
  EXPECT_EQ(seen[0].threadId, Platform::CurrentThreadId());
  ASSERT_TRUE(periodicFirings.WaitFor(2));
  EXPECT_EQ(periodicFirings.Copy()[1].threadId, calendar->GetThreadId());
  // The periodic event keeps firing until the calendar stops. After Stop the last entry is the
  // cancellation and no further firing can follow it.
  calendar->Stop();
  EXPECT_FALSE(periodic->IsQueued());
  EXPECT_EQ(periodicFirings.Copy().back().state, CalendarEvent::StateCancelled);
}

TEST(QvCalendar, CancelFindAndNewId) {
  CalendarFirings firings;
  Ref<QvCalendar> calendar = new QvCalendar(1000, 1);
  // Due a minute ahead, so nothing fires during the test and the recorded calls come from
  // cancelling.
  const uint64_t later = GetClockUs() + 60000000;
  int key = 0;
  std::vector<Ref<CalendarEventCallback>> events;
  for (int i = 0; i < 3; ++i) {
    events.push_back(MakeCallbackEvent(firings, later + i, 10 + i));
    events.back()->SetId(7);
  }
  Ref<CalendarEventCallback> eight = MakeCallbackEvent(firings, later + 5, 20);
  eight->SetId(8);
  Ref<CalendarEventCallback> silent = MakeCallbackEvent(firings, later + 6, 30, 0);
  // Shares id 8 with the event due 1 us earlier, so FindById has two candidates and must return
  // the earlier one.
  silent->SetId(8);
  for (auto &e : events) calendar->Insert(e);
  calendar->Insert(eight);
  calendar->Insert(silent);

  EXPECT_TRUE(calendar->FindById(0).IsNull());
  EXPECT_EQ(calendar->FindById(8).GetRef(), eight.GetRef());
  EXPECT_EQ(calendar->FindByValue(30, 8).GetRef(), silent.GetRef());
  EXPECT_TRUE(calendar->FindByValue(30, 7).IsNull());
  // Id 0 matches any id here, since the event found has id 7; in FindById above, 0 finds nothing.
  EXPECT_EQ(calendar->FindByKey(&firings, 0).GetRef(), events[0].GetRef());
  EXPECT_TRUE(calendar->FindByKey(&key, 0).IsNull());

  // Cancels all the events with the id, not just the first, and calls them in due order.
  EXPECT_EQ(calendar->CancelById(7), 3u);
  auto seen = firings.Copy();
  ASSERT_EQ(seen.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(seen[i].userValue, 10 + i);
    EXPECT_EQ(seen[i].state, CalendarEvent::StateCancelled);
  }
  calendar->Remove(silent); // flags 0: removed without a call
  EXPECT_FALSE(silent->IsQueued());
  EXPECT_EQ(firings.Copy().size(), 3u);
  calendar->Remove(silent); // not queued: nothing

  EXPECT_EQ(calendar->NewId(), 0x80000000u);
  EXPECT_EQ(calendar->NewId(), 0x80000001u);
}

// Counts the notifications of a CalendarEventSemaphorePtr.
struct CalendarTargetRecorder : ICalendarTarget {
  std::vector<int32_t> values;
  void OnCalendarEvent(int32_t userValue) override { values.push_back(userValue); }
};

TEST(CalendarEvent, KindsSignalByStateAndFlags) {
  // A firing signals with flags 1. A cancellation signals with 5, which is 1 and 4 together, but
  // with neither 1 nor 4 alone.
  struct Case {
    int32_t flags;
    bool fire; // fired, else cancelled
    bool wantSignal;
  } cases[] = {{1, true, true}, {1, false, false}, {5, false, true}, {4, false, false}, {0, false, false}};
  Ref<QvCalendar> calendar = new QvCalendar(1000, 1);
  for (const Case &c : cases) {
    // The count starts at 0, so TryWait succeeds only if the event has released the semaphore.
    Ref<QvSemaphore> semaphore = new QvSemaphore(0, 10);
    Ref<CalendarEventSemaphore> event = new CalendarEventSemaphore(semaphore);
    event->SetFlags(c.flags);
    if (c.fire) {
      event->Fire(CalendarEvent::StateFired);
    } else {
      // The cancelled cases need a queued event, and one due a minute ahead cannot fire before
      // Remove takes it out.
      event->SetDueTime(GetClockUs() + 60000000);
      calendar->Insert(event);
      calendar->Remove(event);
    }
    EXPECT_EQ(semaphore->TryWait(), c.wantSignal) << c.flags << " " << c.fire;
    event->SetFlags(0); // no signal at destruction
  }

  CalendarTargetRecorder target;
  Ref<CalendarEventSemaphorePtr> pointer = new CalendarEventSemaphorePtr(&target);
  pointer->SetUserValue(42);
  pointer->Fire(CalendarEvent::StateFired);
  EXPECT_EQ(target.values, std::vector<int32_t>{42});

  CalendarFirings firings;
  // The returned reference is a temporary, so the event dies at the end of this statement and
  // Record runs from its destruction.
  MakeCallbackEvent(firings, 0, 3); // destroyed at once, never fired
  auto seen = firings.Copy();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].state, CalendarEvent::StateDestroyed);
}

TEST(QvCalendar, InsertOfAQueuedEventIsRefused) {
  CalendarFirings firings;
  Ref<QvCalendar> calendar = new QvCalendar(1000, 1);
  Ref<CalendarEventCallback> event = MakeCallbackEvent(firings, GetClockUs() + 60000000, 1);
  calendar->Insert(event);
  // Capturing starts after the first Insert, so the assertion text can come from the second one
  // alone.
  testsupport::DebugCapture capture;
  calendar->Insert(event);
  EXPECT_TRUE(capture.Has("Assertion failed 'event->next == NULL'")) << capture.Text();
  calendar->CancelAll();
  EXPECT_EQ(firings.Copy().size(), 1u); // cancelled once, queued once
}

TEST(QvCalendar, StopEndsALongIdleSleepAtOnce) {
  CalendarFirings firings;
  Ref<QvCalendar> calendar = new QvCalendar(1000, 1000); // 1 s idle sleep
  Ref<CalendarEventCallback> event = MakeCallbackEvent(firings, GetClockUs() + 60000000, 1);
  calendar->Insert(event);
  Platform::Sleep(20); // let the thread begin its sleep
  const auto start = std::chrono::steady_clock::now();
  calendar->Stop();
  const auto took = std::chrono::steady_clock::now() - start;
  // A Stop that waited out the idle sleep would take most of a second, far over this bound.
  EXPECT_LT(took, std::chrono::milliseconds(100));
  EXPECT_FALSE(calendar->IsRunning());
  auto seen = firings.Copy();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].state, CalendarEvent::StateCancelled);
}

TEST(QvCalendar, StopFromAnEventOnTheCalendarThreadReturns) {
  CalendarFirings firings;
  Ref<QvCalendar> calendar = new QvCalendar(1000, 1);
  firings.stopOnFire = calendar;
  Ref<CalendarEventCallback> event = MakeCallbackEvent(firings, GetClockUs() + 5000, 1);
  calendar->Insert(event);
  ASSERT_TRUE(firings.WaitFor(1));
  // Record adds its entry after Stop has returned, so this holds as soon as WaitFor succeeds.
  EXPECT_FALSE(calendar->IsRunning());
  // Cleared before the calendar is released, so that a later Record could not call Stop on a
  // calendar that is gone.
  firings.stopOnFire = nullptr;
  calendar = nullptr; // the destructor joins the thread
}

} // namespace
