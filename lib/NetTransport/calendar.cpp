/*
 * Keeps timed events in a doubly linked ring closed by a sentinel, so linking and walking need no
 * null ends. The calendar thread unlinks the first event once it is due, fires it with the ring's
 * lock released and puts a periodic one back through Insert. Cancelling differs: the event is
 * unlinked and notified while the ring's lock is held. The calendar's lock guards the ring, and an
 * event's own lock guards its firing. Stopping tells the thread to end before the ring is emptied.
 */
#include "lib/NetTransport/calendar.hpp"

#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/sysSync.hpp"

namespace {

// Source position of the calendar's assertion lines.
const char *const CalendarSource = "El/Calendar/calendar";
constexpr int CalendarInsertLine = 171;
constexpr int32_t CalendarStackSize = 64 * 1024;
// The sentinel sorts after every real event.
constexpr uint64_t CalendarSentinelTime = 0xFFFFFFFF00000000ull;

} // namespace

// No notification can be sent from here, because the derived part with its OnFire is already gone;
// that is why the kinds call NotifyDestruction in their own destructors.
CalendarEvent::~CalendarEvent() {
  _state.store(StateDestroyed, std::memory_order_release);
  _userValue = 0;
  _next.Free();
  _prev.Free();
}

bool CalendarEvent::Fire(int32_t state) {
  std::lock_guard<CriticalSection> guard(_lock);
  const uint64_t now = GetClockUs();
  // State and lateness are stored before OnFire, which may read both.
  _state.store(state, std::memory_order_release);
  // Negative for an early firing: due 10000 and now 9600 give -400.
  _lateness.store(int64_t(now - _dueTime), std::memory_order_release);
  OnFire();
  // The flags are read after OnFire, so a handler can end the repetition by clearing FlagPeriodic.
  if (state == StateFired && (_flags & FlagPeriodic)) {
    // Counts from the firing, not from the old due time, so missed periods are not made up: due
    // 10000, fired at 10300 with period 5000, next due 15300.
    _dueTime = now + _period;
    return true;
  }
  return false;
}

void CalendarEvent::OnCancel() {
  if (_flags & FlagNotify) Fire(StateCancelled);
}

void CalendarEvent::NotifyDestruction() {
  // Fire takes this lock again, so CriticalSection must be re-entrant.
  std::lock_guard<CriticalSection> guard(_lock);
  if (GetState() != StateDestroyed && (_flags & FlagNotify)) Fire(StateDestroyed);
}

CalendarEventCallback::~CalendarEventCallback() {
  NotifyDestruction();
  _function = nullptr;
}

void CalendarEventCallback::OnFire() {
  // The calendar's sentinel is a callback event without a function.
  if (_function) _function(this);
}

CalendarEventSemaphore::~CalendarEventSemaphore() {
  NotifyDestruction();
  _semaphore = nullptr;
}

void CalendarEventSemaphore::OnFire() {
  if (_semaphore && (GetState() == StateFired || (GetFlags() & FlagSignalAlways))) _semaphore->Release(1);
}

CalendarEventSemaphorePtr::~CalendarEventSemaphorePtr() {
  NotifyDestruction();
  _target = nullptr;
}

void CalendarEventSemaphorePtr::OnFire() {
  if (_target && (GetState() == StateFired || (GetFlags() & FlagSignalAlways)))
    _target->OnCalendarEvent(GetUserValue());
}

QvCalendar::QvCalendar(uint64_t resolution, uint32_t idleMultiplier)
    : _resolution(resolution < 1000 ? 1000 : resolution), _halfResolution(_resolution >> 1),
      _idleMultiplier(idleMultiplier == 0 ? 1 : idleMultiplier) {
  // The sentinel points at itself both ways, which is the empty ring. These references form a
  // cycle that the destructor has to break.
  _sentinel = new CalendarEventCallback();
  _sentinel->_dueTime = CalendarSentinelTime;
  _sentinel->_next = _sentinel.GetRef();
  _sentinel->_prev = _sentinel.GetRef();
  // The signal and the running flag must be ready before the thread starts, since Run uses both at
  // once.
  _stopSignal = Platform::CreateEvent(true, false);
  _running = true;
  if (!StartThread(&_thread, CalendarStackSize, &QvCalendar::ThreadEntry, this)) {
    _running = false;
    return;
  }
  _joined = false;
}

QvCalendar::~QvCalendar() {
  Stop();
  JoinFromOtherThread();
  // The sentinel's references to itself would keep it alive, so they go before the last one is
  // dropped.
  _sentinel->_next.Free();
  _sentinel->_prev.Free();
  _sentinel.Free();
  Platform::CloseHandle(_stopSignal);
}

int32_t QvCalendar::ThreadEntry(void *calendar) {
  static_cast<QvCalendar *>(calendar)->Run();
  return 0;
}

void QvCalendar::Run() {
  while (_running.load()) {
    _lock.Lock();
    const uint64_t now = GetClockUs();
    Ref<CalendarEvent> first = _sentinel->_next;
    // With a resolution of 1000 and now at 10000, an event due at 10499 fires in this pass and one
    // due at 10500 does not.
    if (first.GetRef() != _sentinel.GetRef() && first->_dueTime < now + _halfResolution) {
      Unlink(first);
      _lock.Unlock();
      // Fired without the ring's lock, so a slow handler does not block other threads. Until
      // Insert puts it back, the event is not queued, and Remove and the finders pass it by.
      if (first->Fire(CalendarEvent::StateFired)) Insert(first);
      continue;
    }
    // The longest idle sleep; it also bounds how long an event inserted meanwhile can go
    // unnoticed.
    uint64_t wait = uint64_t(_idleMultiplier) * _resolution;
    // The subtraction cannot wrap, as the test above left only events due at now + half a
    // resolution or later. With now 10000, resolution 1000 and multiplier 10, an event due at
    // 20400 stretches the sleep from 10000 to 10400.
    if (first.GetRef() != _sentinel.GetRef() && now + wait >= first->_dueTime - _halfResolution)
      wait = first->_dueTime > now ? first->_dueTime - now : 0;
    _lock.Unlock();
    // One wait on the stop signal: Stop ends the sleep at once, an Insert
    // never does.
    const uint64_t ms = wait / 1000;
    Platform::WaitForSingle(_stopSignal, ms >= Platform::Infinite ? Platform::Infinite - 1 : uint32_t(ms));
  }
}

void QvCalendar::LinkBefore(CalendarEvent *before, CalendarEvent *event) {
  Ref<CalendarEvent> prev = before->_prev;
  event->_next = before;
  event->_prev = prev;
  prev->_next = event;
  before->_prev = event;
}

// Clearing both links is what makes IsQueued false, so the event can be inserted again. The caller
// holds the ring's lock.
void QvCalendar::Unlink(CalendarEvent *event) {
  Ref<CalendarEvent> keep = event;
  Ref<CalendarEvent> next = event->_next, prev = event->_prev;
  if (prev) prev->_next = next;
  if (next) next->_prev = prev;
  event->_next.Free();
  event->_prev.Free();
}

void QvCalendar::Insert(CalendarEvent *event) {
  if (!event) return;
  // A shorter period could make the loop below fire again at once: at resolution 1000, a period of
  // 200 falls within the 500 that counts as due.
  if ((event->_flags & CalendarEvent::FlagPeriodic) && event->_period < _resolution) event->_period = _resolution;
  Ref<CalendarEvent> keep = event;
  for (;;) {
    _lock.Lock();
    if (event->IsQueued()) {
      _lock.Unlock();
      FailedAssertion(CalendarSource, CalendarInsertLine, "event->next == NULL");
      return;
    }
    const uint64_t now = GetClockUs();
    CalendarEvent *first = _sentinel->_next;
    // Compared with the sentinel's huge time when the ring is empty. A due event that would not
    // stand first is queued, so it does not overtake earlier ones.
    if (event->_dueTime < now + _halfResolution && event->_dueTime < first->_dueTime) {
      _lock.Unlock();
      // A re-armed event goes round again with its new due time and is normally queued then.
      if (event->Fire(CalendarEvent::StateFired)) continue;
      return;
    }
    CalendarEvent *at = first;
    while (at != _sentinel.GetRef() && at->_dueTime <= event->_dueTime) at = at->_next;
    // Equal times were walked past, so a new 200 among 100, 200, 300 lands just before 300.
    LinkBefore(at, event);
    _lock.Unlock();
    return;
  }
}

void QvCalendar::Remove(CalendarEvent *event) {
  if (!event) return;
  std::lock_guard<CriticalSection> guard(_lock);
  // The sentinel counts as queued because it links to itself, so it is refused by name.
  if (!event->IsQueued() || event == _sentinel.GetRef()) return;
  Ref<CalendarEvent> keep = event;
  Unlink(event);
  event->OnCancel();
}

void QvCalendar::CancelAll() {
  std::lock_guard<CriticalSection> guard(_lock);
  // Starts from the head each time, because a handler run by OnCancel may have changed the ring.
  while (_sentinel->_next.GetRef() != _sentinel.GetRef()) {
    Ref<CalendarEvent> first = _sentinel->_next;
    Unlink(first);
    first->OnCancel();
  }
}

template <class Test> CalendarEvent *QvCalendar::FindFirst(CalendarEvent *from, Test test) {
  CalendarEvent *at = from;
  while (at != _sentinel.GetRef() && !test(at)) at = at->_next;
  return at;
}

// Unlike FindById, this accepts 0 and then cancels the queued events that were never given an id.
uint32_t QvCalendar::CancelById(int32_t id) {
  std::lock_guard<CriticalSection> guard(_lock);
  uint32_t count = 0;
  auto sameId = [id](CalendarEvent *e) { return e->_id == id; };
  CalendarEvent *at = FindFirst(_sentinel->_next, sameId);
  while (at != _sentinel.GetRef()) {
    Ref<CalendarEvent> found = at;
    // Read before Unlink, which clears the event's links.
    CalendarEvent *next = at->_next;
    Unlink(found);
    found->OnCancel();
    ++count;
    at = FindFirst(next, sameId);
  }
  return count;
}

Ref<CalendarEvent> QvCalendar::FindById(int32_t id) {
  if (id == 0) return nullptr;
  std::lock_guard<CriticalSection> guard(_lock);
  CalendarEvent *at = FindFirst(_sentinel->_next, [id](CalendarEvent *e) { return e->_id == id; });
  // The returned reference is made before the guard lets go, so the event cannot be freed in
  // between.
  return at == _sentinel.GetRef() ? nullptr : at;
}

Ref<CalendarEvent> QvCalendar::FindByKey(const void *key, int32_t id) {
  std::lock_guard<CriticalSection> guard(_lock);
  CalendarEvent *at = FindFirst(_sentinel->_next, [key, id](CalendarEvent *e) {
    return e->_key == key && (id == 0 || e->_id == id);
  });
  return at == _sentinel.GetRef() ? nullptr : at;
}

Ref<CalendarEvent> QvCalendar::FindByValue(int32_t value, int32_t id) {
  std::lock_guard<CriticalSection> guard(_lock);
  CalendarEvent *at = FindFirst(_sentinel->_next, [value, id](CalendarEvent *e) {
    return e->_userValue == value && (id == 0 || e->_id == id);
  });
  return at == _sentinel.GetRef() ? nullptr : at;
}

uint32_t QvCalendar::NewId() {
  std::lock_guard<CriticalSection> guard(_lock);
  // The top bit keeps an id from being 0, which the finders treat as no id; ids repeat after 2^31
  // calls.
  return (_idCounter++) | 0x80000000u;
}

void QvCalendar::JoinFromOtherThread() {
  // A thread that joined itself would wait forever.
  if (_joined || !_thread.handle || Platform::CurrentThreadId() == _thread.id) return;
  JoinThread(_thread, nullptr);
  _joined = true;
}

void QvCalendar::Stop() {
  if (_running.exchange(false)) Platform::SetEvent(_stopSignal);
  JoinFromOtherThread();
  // Comes after the join, so a periodic event the thread put back at the last moment is cancelled
  // too.
  CancelAll();
}
