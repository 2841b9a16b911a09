#pragma once
// One waiting thread that waits on many wait handles at once (timers,
// events, semaphores) and, when one is signalled, calls the function
// registered for it on that thread.
#include <atomic>
#include <cstdint>
#include <vector>

#include "Es/Platform/sysSync.hpp"
#include "Es/Threads/multisync.hpp"
#include "Es/Threads/multithread.hpp"
#include "Es/Types/refCount.hpp"

using EventCallbackFunction = void (*)(Platform::Handle handle, void *context);

// Open-addressing map from a wait handle to its registration: the home slot
// is the handle's value mod capacity, probing steps one slot forward. Two
// pointer values no handle can take mark the empty and the removed slots.
class HandleCallbackMap {
public:
  struct Entry {
    Platform::Handle handle;
    EventCallbackFunction function;
    void *context;
    uint8_t enabled;
  };

  static Platform::Handle EmptyKey() { return reinterpret_cast<Platform::Handle>(~uintptr_t(0)); }
  static Platform::Handle RemovedKey() { return reinterpret_cast<Platform::Handle>(~uintptr_t(0) - 1); }

  HandleCallbackMap() = default;
  HandleCallbackMap(const HandleCallbackMap &) = delete;
  HandleCallbackMap &operator=(const HandleCallbackMap &) = delete;

  // Room for n entries at the load factor 0.5; nothing when n < used.
  void Resize(uint32_t n);
  // True when an entry of the same handle was overwritten, false for a new
  // one or a refused (reserved) key.
  bool Insert(const Entry &entry);
  // The entry of the handle, or null. The pointer stays valid until the map
  // changes.
  Entry *Find(Platform::Handle handle);
  // A copy of the handle's entry, taken under the map's lock.
  bool Lookup(Platform::Handle handle, Entry &entry);
  // Sets the enabled byte of the handle's entry; false when there is none.
  bool SetEnabled(Platform::Handle handle, uint8_t enabled);
  bool Remove(Platform::Handle handle);
  void Clear();

  uint32_t Capacity() const { return uint32_t(_slots.size()); }
  uint32_t Used() const { return _used; }
  uint32_t Tombstones() const { return _tombstones; }
  // The slot holding the handle, -1 when none (for checks).
  int SlotOf(Platform::Handle handle);

private:
  uint32_t Home(Platform::Handle handle) const { return uint32_t(uintptr_t(handle) % _slots.size()); }
  int Probe(Platform::Handle handle) const;

  CriticalSection _lock;
  std::vector<Entry> _slots;
  uint32_t _used = 0;
  uint32_t _tombstones = 0;
  uint32_t _threshold = 0;
};

class EventToCallback : public RefCountSafe {
public:
  // Makes the wake semaphore and starts the waiting thread (64 KB stack,
  // highest priority). Without the semaphore the object does nothing.
  EventToCallback();
  // Ends the waiting thread, which writes its stack use on the debug line.
  ~EventToCallback() override;
  EventToCallback(const EventToCallback &) = delete;
  EventToCallback &operator=(const EventToCallback &) = delete;

  // A handle registered again keeps its place in the wait and gets the new
  // function, context and enabled byte. Called from a callback of this
  // object (the waiting thread), Register and Unregister write an assertion
  // line and change nothing.
  virtual void Register(Platform::Handle handle, EventCallbackFunction function, void *context, uint8_t enabled);
  // After it returns, the function and context of the handle are no longer
  // used.
  virtual void Unregister(Platform::Handle handle);
  virtual void Enable(Platform::Handle handle, uint8_t enabled);

  bool IsRunning() const { return _running.load(); }
  uint32_t GetThreadId() const { return _thread.id; }
  // Elements of the wait array (the wake semaphore included); taken with
  // the same handshake as a change, so not from a callback.
  int WaitCount();

private:
  static int32_t ThreadEntry(void *object);
  void WaitingRoutine();
  // True (with an assertion line) when called on the waiting thread.
  bool OnWaitingThread(int sourceLine) const;
  // Takes the wait lock from the waiting thread (between the two wakes).
  void BeginChange();
  void EndChange();

  CriticalSection _callLock;
  ThreadHandle _thread;
  Platform::Handle _wake = nullptr;
  std::atomic<bool> _running{false};
  std::vector<Platform::Handle> _waitArray;
  HandleCallbackMap _map;
  CriticalSection _waitLock;
};
