#pragma once
// A calendar of timed events: QvCalendar keeps CalendarEvent objects in one
// ring ordered by due time (equal times in the order of insertion), and its
// own thread fires each event when it falls due, up to half a resolution
// early. A periodic event is re-armed after each firing. Times are
// microseconds of GetClockUs.
#include <atomic>
#include <cstdint>

#include "Es/Threads/multisync.hpp"
#include "Es/Threads/multithread.hpp"
#include "Es/Types/refCount.hpp"

class QvSemaphore;

class CalendarEvent : public RefCountSafe {
public:
  enum State : int32_t { StatePending = 0, StateFired = 1, StateCancelled = 2, StateDestroyed = 4 };
  enum Flag : int32_t {
    // Notified (fired with state Cancelled or Destroyed) on cancel and on
    // destruction.
    FlagNotify = 1,
    FlagPeriodic = 2,
    // The semaphore kinds signal in every state, not only when fired.
    FlagSignalAlways = 4,
  };

  CalendarEvent() = default;
  ~CalendarEvent() override;

  // Under the event's lock: stores the state, the lateness (now - due time)
  // and runs OnFire; a fired periodic event gets the due time now + period
  // and the answer true (re-armed).
  bool Fire(int32_t state);
  virtual void OnFire() {}
  // Fire (Cancelled) when FlagNotify is set.
  virtual void OnCancel();

  void SetDueTime(uint64_t time) { _dueTime = time; }
  uint64_t GetDueTime() const { return _dueTime; }
  void SetPeriod(uint64_t period) { _period = period; }
  uint64_t GetPeriod() const { return _period; }
  void SetFlags(int32_t flags) { _flags = flags; }
  int32_t GetFlags() const { return _flags; }
  void SetId(int32_t id) { _id = id; }
  int32_t GetId() const { return _id; }
  void SetKey(const void *key) { _key = key; }
  const void *GetKey() const { return _key; }
  void SetUserValue(int32_t value) { _userValue = value; }
  int32_t GetUserValue() const { return _userValue; }
  int32_t GetState() const { return _state.load(std::memory_order_acquire); }
  int64_t GetLateness() const { return _lateness.load(std::memory_order_acquire); }
  bool IsQueued() const { return _next.NotNull() || _prev.NotNull(); }

protected:
  // The kinds' destructors call this first: the last notification of an
  // event that was not destroyed yet.
  void NotifyDestruction();
  CriticalSection _lock;

private:
  friend class QvCalendar;

  uint64_t _dueTime = 0;
  std::atomic<int64_t> _lateness{0};
  std::atomic<int32_t> _state{StatePending};
  int32_t _id = 0;
  const void *_key = nullptr;
  int32_t _userValue = 0;
  int32_t _flags = FlagNotify;
  uint64_t _period = 0;
  Ref<CalendarEvent> _next, _prev;
};

// Calls a function with the event (in every state) when it is fired.
class CalendarEventCallback : public CalendarEvent {
public:
  using Function = void (*)(CalendarEvent *event);
  explicit CalendarEventCallback(Function function = nullptr) : _function(function) {}
  ~CalendarEventCallback() override;
  void OnFire() override;
  void SetFunction(Function function) { _function = function; }

private:
  Function _function;
};

// Releases a semaphore by 1 when fired (in every state with FlagSignalAlways).
class CalendarEventSemaphore : public CalendarEvent {
public:
  explicit CalendarEventSemaphore(QvSemaphore *semaphore = nullptr) : _semaphore(semaphore) {}
  ~CalendarEventSemaphore() override;
  void OnFire() override;
  void SetSemaphore(QvSemaphore *semaphore) { _semaphore = semaphore; }

private:
  QvSemaphore *_semaphore;
};

// What a CalendarEventSemaphorePtr notifies.
class ICalendarTarget {
public:
  virtual void OnCalendarEvent(int32_t userValue) = 0;

protected:
  ~ICalendarTarget() = default;
};

// Notifies its target with the user value when fired (in every state with
// FlagSignalAlways).
class CalendarEventSemaphorePtr : public CalendarEvent {
public:
  explicit CalendarEventSemaphorePtr(ICalendarTarget *target = nullptr) : _target(target) {}
  ~CalendarEventSemaphorePtr() override;
  void OnFire() override;
  void SetTarget(ICalendarTarget *target) { _target = target; }

private:
  ICalendarTarget *_target;
};

class QvCalendar : public RefCountSafe {
public:
  // A resolution below 1000 us becomes 1000, an idle multiplier of 0 becomes
  // 1. Starts the calendar thread (64 KB stack); without it the calendar
  // fires only events that are due when they are inserted.
  QvCalendar(uint64_t resolution, uint32_t idleMultiplier);
  // Stop, then the ring and the thread are released.
  ~QvCalendar() override;
  QvCalendar(const QvCalendar &) = delete;
  QvCalendar &operator=(const QvCalendar &) = delete;

  // Queues an event whose due time (and for a periodic one its period and
  // flags) the caller has set. An event that is due already and would stand
  // first is fired at once on the calling thread instead. An event that is
  // queued already is refused with an assertion line.
  void Insert(CalendarEvent *event);
  // Unlinks and cancels a queued event; nothing for one that is not queued.
  void Remove(CalendarEvent *event);
  void CancelAll();
  // Cancels every queued event with this id, in ring order; the count.
  uint32_t CancelById(int32_t id);
  Ref<CalendarEvent> FindById(int32_t id);
  // With id 0 the id is not compared.
  Ref<CalendarEvent> FindByKey(const void *key, int32_t id);
  Ref<CalendarEvent> FindByValue(int32_t value, int32_t id);
  // Ids with the top bit set: 0x80000000, 0x80000001, ...
  uint32_t NewId();
  void Lock() { _lock.Lock(); }
  void Unlock() { _lock.Unlock(); }
  // Ends the calendar thread (its sleep at once) and cancels every queued
  // event. Called from the calendar thread itself (an event's action) it
  // only tells the thread to end; the join is left to the destructor or a
  // later Stop from another thread.
  void Stop();

  uint64_t GetResolution() const { return _resolution; }
  uint64_t GetHalfResolution() const { return _halfResolution; }
  uint32_t GetIdleMultiplier() const { return _idleMultiplier; }
  bool IsRunning() const { return _running.load(); }
  uint32_t GetThreadId() const { return _thread.id; }

private:
  static int32_t ThreadEntry(void *calendar);
  void Run();
  void LinkBefore(CalendarEvent *before, CalendarEvent *event);
  static void Unlink(CalendarEvent *event);
  // The first queued event passing the test, or the sentinel.
  template <class Test> CalendarEvent *FindFirst(CalendarEvent *from, Test test);
  void JoinFromOtherThread();

  CriticalSection _lock;
  std::atomic<bool> _running{false};
  ThreadHandle _thread;
  bool _joined = true;
  // Manual-reset event set by Stop: ends the calendar thread's sleep.
  Platform::Handle _stopSignal = nullptr;
  Ref<CalendarEventCallback> _sentinel;
  uint64_t _resolution;
  uint64_t _halfResolution;
  uint32_t _idleMultiplier;
  uint32_t _idCounter = 0;
};
