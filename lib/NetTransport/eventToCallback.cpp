/*
 * Runs one thread that waits on many handles and calls the registered function of whichever is
 * signalled, using a hash map from handle to function and context. The wake semaphore is element 0
 * of the wait array, and Register and Unregister edit that array by a handshake over it: one count
 * makes the thread let go of the wait lock and park, the change is made, and a second count sends
 * it back to waiting. Callbacks run with the wait lock held, so a change cannot overlap one. Locks
 * are taken in the order call lock, wait lock, map lock.
 */
#include "lib/NetTransport/eventToCallback.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Es/Containers/hashMap.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/errors.hpp"
#include "lib/NetTransport/stackMeter.hpp"

namespace {

const char *const EventToCallbackSource = "El/Calendar/eventToCallback";
constexpr int EventToCallbackTooManyLine = 162;
constexpr int EventToCallbackWaitFailedLine = 178;
constexpr int EventToCallbackRegisterLine = 71;
constexpr int EventToCallbackUnregisterLine = 102;
constexpr int32_t EventToCallbackStackSize = 64 * 1024;
constexpr uint32_t EventToCallbackStackWords = 0x3A00;

// Shared by the whole process, not per object: once one object has reported a failure of this
// kind, later turns and other objects stay silent about it.
std::atomic<bool> GEventToCallbackTooManyReported{false};
std::atomic<bool> GEventToCallbackWaitFailReported{false};

} // namespace

// Even at an unchanged capacity this is of use: live entries are hashed into fresh slots and the
// tombstones vanish. Insert calls it with the lock already held, so the lock must let its owner
// enter again. For n = 3 the size asked for is 3 / 0.5 + 1 = 7.
void HandleCallbackMap::Resize(uint32_t n) {
  std::lock_guard<CriticalSection> guard(_lock);
  if (n < _used) return;
  const uint32_t capacity = NextHashTableSize(uint32_t(double(n) / 0.5 + 1));
  std::vector<Entry> old(capacity, Entry{EmptyKey(), nullptr, nullptr, 0});
  old.swap(_slots);
  _tombstones = 0;
  // A capacity of 11 gives 5 + 1 = 6. Insert rebuilds before live entries and tombstones together
  // reach this, which keeps empty slots in the table; the unbounded searches for a free slot end
  // only because of them.
  _threshold = uint32_t(0.5 * capacity) + 1;
  for (const Entry &e : old) {
    if (e.handle == EmptyKey() || e.handle == RemovedKey()) continue;
    uint32_t at = Home(e.handle);
    while (_slots[at].handle != EmptyKey()) at = (at + 1) % capacity;
    _slots[at] = e;
  }
}

// Expects the map lock to be held. A removed slot does not end the walk, because the handle may
// have been stored past it while it was in use. With capacity 7, a handle whose home is 6 is
// looked for at 6, then 0, then 1.
int HandleCallbackMap::Probe(Platform::Handle handle) const {
  if (_slots.empty()) return -1;
  const uint32_t capacity = uint32_t(_slots.size());
  uint32_t at = Home(handle);
  for (uint32_t step = 0; step < capacity; ++step, at = (at + 1) % capacity) {
    if (_slots[at].handle == handle) return int(at);
    if (_slots[at].handle == EmptyKey()) return -1;
  }
  return -1;
}

bool HandleCallbackMap::Insert(const Entry &entry) {
  if (entry.handle == EmptyKey() || entry.handle == RemovedKey()) return false;
  std::lock_guard<CriticalSection> guard(_lock);
  if (_slots.empty()) Resize(2);
  const uint32_t capacity = uint32_t(_slots.size());
  uint32_t at = Home(entry.handle);
  int tombstone = -1;
  for (uint32_t step = 0; step < capacity; ++step, at = (at + 1) % capacity) {
    const Platform::Handle key = _slots[at].handle;
    if (key == EmptyKey()) break;
    if (key == entry.handle) {
      _slots[at] = entry;
      return true;
    }
    if (key == RemovedKey()) tombstone = int(at);
  }
  // Reuse waits until the walk has shown that the handle is not stored further on, or one key
  // could sit in two slots. Live entries plus tombstones stay the same in number, so no growth
  // check is needed.
  if (tombstone >= 0) {
    _slots[tombstone] = entry;
    ++_used;
    --_tombstones;
    return false;
  }
  if (_used + _tombstones + 1 >= _threshold) {
    // With 3 live entries this asks for Resize(4) when nothing was removed, Resize(9) at 4
    // tombstones and Resize(14) at 20. The rebuild changes capacity and home slots, so both are
    // worked out again below.
    const uint32_t k = _tombstones == 0 ? 1 : _tombstones < 6 ? 6 : _tombstones / 2 + 1;
    Resize(_used + k);
  }
  const uint32_t size = uint32_t(_slots.size());
  at = Home(entry.handle);
  while (_slots[at].handle != EmptyKey()) at = (at + 1) % size;
  _slots[at] = entry;
  ++_used;
  return false;
}

HandleCallbackMap::Entry *HandleCallbackMap::Find(Platform::Handle handle) {
  std::lock_guard<CriticalSection> guard(_lock);
  const int at = Probe(handle);
  return at < 0 ? nullptr : &_slots[at];
}

bool HandleCallbackMap::Lookup(Platform::Handle handle, Entry &entry) {
  std::lock_guard<CriticalSection> guard(_lock);
  const int at = Probe(handle);
  if (at < 0) return false;
  entry = _slots[at];
  return true;
}

bool HandleCallbackMap::SetEnabled(Platform::Handle handle, uint8_t enabled) {
  std::lock_guard<CriticalSection> guard(_lock);
  const int at = Probe(handle);
  if (at < 0) return false;
  _slots[at].enabled = enabled;
  return true;
}

int HandleCallbackMap::SlotOf(Platform::Handle handle) {
  std::lock_guard<CriticalSection> guard(_lock);
  return Probe(handle);
}

bool HandleCallbackMap::Remove(Platform::Handle handle) {
  std::lock_guard<CriticalSection> guard(_lock);
  const int at = Probe(handle);
  if (at < 0) return false;
  _slots[at] = Entry{RemovedKey(), nullptr, nullptr, 0};
  --_used;
  ++_tombstones;
  return true;
}

void HandleCallbackMap::Clear() {
  std::lock_guard<CriticalSection> guard(_lock);
  std::fill(_slots.begin(), _slots.end(), Entry{EmptyKey(), nullptr, nullptr, 0});
  _used = 0;
  _tombstones = 0;
}

EventToCallback::EventToCallback() {
  _wake = Platform::CreateSemaphore(0, 0x7FFFFFFF);
  if (!_wake) return;
  _waitArray.push_back(_wake);
  // Set before the thread starts, or its loop could read false and end at once.
  _running = true;
  if (!StartThread(&_thread, EventToCallbackStackSize, &EventToCallback::ThreadEntry, this)) {
    _running = false;
    return;
  }
  // A host that refuses the priority leaves the thread at its own.
  SetThreadPriorityLevel(_thread, 2);
}

EventToCallback::~EventToCallback() {
  {
    std::lock_guard<CriticalSection> guard(_callLock);
    if (_running.exchange(false)) {
      // One count for the wait on all handles, one for the park.
      Platform::ReleaseSemaphore(_wake, 2, nullptr);
      JoinThread(_thread, nullptr);
    }
    Platform::CloseHandle(_wake);
    _wake = nullptr;
    _map.Clear();
    _waitArray.clear();
  }
}

int32_t EventToCallback::ThreadEntry(void *object) {
  static_cast<EventToCallback *>(object)->WaitingRoutine();
  return 0;
}

void EventToCallback::WaitingRoutine() {
  StackMeter meter(EventToCallbackStackWords);
  meter.Lay();
  _waitLock.Lock();
  while (_running.load()) {
    uint32_t n = uint32_t(_waitArray.size());
    if (n > Platform::MaxWaitObjects) {
      if (!GEventToCallbackTooManyReported.exchange(true))
        FailedCheck(EventToCallbackSource, EventToCallbackTooManyLine, "EventToCallback: Too many VoN players involved!");
      // Handles past this place stay in the array but are not waited on until earlier ones are
      // unregistered.
      n = Platform::MaxWaitObjects;
    }
    const uint32_t result = Platform::WaitForMultiple(n, _waitArray.data(), false, Platform::Infinite);
    if (result == Platform::WaitObject0) {
      // The other half of the change handshake: the changer takes the wait
      // lock while this thread is parked on the second wake.
      _waitLock.Unlock();
      Platform::WaitForSingle(_wake, Platform::Infinite);
      _waitLock.Lock();
    } else if (result < Platform::WaitObject0 + n) {
      const Platform::Handle handle = _waitArray[result - Platform::WaitObject0];
      HandleCallbackMap::Entry entry;
      // The entry is a copy, so the map lock is not held during the call. A disabled handle stays
      // in the wait: its signal still ends the wait and only the call is skipped.
      if (_map.Lookup(handle, entry) && entry.enabled && entry.function) entry.function(handle, entry.context);
    } else if (result >= Platform::WaitAbandoned0 && result < Platform::WaitAbandoned0 + n) {
      // An abandoned mutex was taken: nothing is registered for that.
    } else if (!GEventToCallbackWaitFailReported.exchange(true)) {
      FailedCheck(EventToCallbackSource, EventToCallbackWaitFailedLine, "EventToCallback waiting failed!");
      char text[1025];
      std::strncpy(text, Platform::ErrorText(Platform::GetLastError()).c_str(), sizeof text - 1);
      text[sizeof text - 1] = 0;
      FailedCheck(EventToCallbackSource, EventToCallbackWaitFailedLine, text);
    }
  }
  _waitLock.Unlock();
  uint32_t used = 0;
  if (meter.Measure(used))
    LogDebugLine("StackMeter(waitingRoutine,64KB): %u bytes", used);
  else
    LogDebugLine("StackMeter(waitingRoutine,64KB) overflow");
}

bool EventToCallback::OnWaitingThread(int sourceLine) const {
  if (Platform::CurrentThreadId() != _thread.id) return false;
  // A callback that changed the registrations would wait for the wait lock
  // it runs under (and take the call lock after it, against the order).
  FailedAssertion(EventToCallbackSource, sourceLine, "CurrentThreadId() != waitingThreadId");
  return true;
}

void EventToCallback::BeginChange() {
  Platform::ReleaseSemaphore(_wake, 1, nullptr);
  // Returns only when the thread is parked or not yet waiting, so a callback in progress finishes
  // first.
  _waitLock.Lock();
}

void EventToCallback::EndChange() {
  _waitLock.Unlock();
  Platform::ReleaseSemaphore(_wake, 1, nullptr);
}

void EventToCallback::Register(Platform::Handle handle, EventCallbackFunction function, void *context,
                               uint8_t enabled) {
  if (!_wake || OnWaitingThread(EventToCallbackRegisterLine)) return;
  std::lock_guard<CriticalSection> guard(_callLock);
  // Insert returns false for a new handle and for a reserved key alike; the Find after it keeps a
  // reserved key out of the wait array.
  BeginChange();
  // A new handle joins the wait; a known one keeps its place.
  if (!_map.Insert({handle, function, context, enabled}) && _map.Find(handle)) _waitArray.push_back(handle);
  EndChange();
}

void EventToCallback::Unregister(Platform::Handle handle) {
  if (!_wake || OnWaitingThread(EventToCallbackUnregisterLine)) return;
  std::lock_guard<CriticalSection> guard(_callLock);
  if (!_map.Find(handle)) return;
  BeginChange();
  // The search starts behind the wake semaphore, which must stay at index 0.
  auto at = std::find(_waitArray.begin() + 1, _waitArray.end(), handle);
  if (at != _waitArray.end()) _waitArray.erase(at);
  _map.Remove(handle);
  EndChange();
}

void EventToCallback::Enable(Platform::Handle handle, uint8_t enabled) {
  if (!_wake) return;
  // No handshake is needed: the wait array is untouched, and the enabled byte changes under the
  // map lock that Lookup takes too.
  std::lock_guard<CriticalSection> guard(_callLock);
  _map.SetEnabled(handle, enabled);
}

int EventToCallback::WaitCount() {
  std::lock_guard<CriticalSection> guard(_callLock);
  if (!_wake) return int(_waitArray.size());
  BeginChange();
  const int count = int(_waitArray.size());
  EndChange();
  return count;
}
