#pragma once
// Locks and wait handles: the critical section of shared structures, the
// blockers (one waiting interface over events, mutexes, semaphores,
// processes and threads), the one-word owner lock, the simple event and
// semaphore handles of the job threads, a counted semaphore, waits for any
// of several handles, a memory fence and an atomic AND.
//
// Every wait of a blocker goes through the calling thread's wait operation
// (MultiThread::ThreadBase::WaitObjects) when the thread runs a thread
// object, else through StandardWait.

#include <cstdint>
#include <mutex>

#include "Es/Platform/sysSync.hpp"
#include "Es/Types/refCount.hpp"

// A recursive lock that can be built disabled: then it is never set up and
// every operation does nothing (TryLock succeeds).
class CriticalSection {
public:
  explicit CriticalSection(bool enabled = true) : _enabled(enabled) {}
  ~CriticalSection() = default;
  CriticalSection(const CriticalSection &) = delete;
  CriticalSection &operator=(const CriticalSection &) = delete;

  void Lock() {
    if (_enabled) _section.lock();
  }
  void Unlock() {
    if (_enabled) _section.unlock();
  }
  bool TryLock() { return !_enabled || _section.try_lock(); }
  bool IsEnabled() const { return _enabled; }

  // The standard spelling, for std::lock_guard and std::unique_lock.
  void lock() { Lock(); }
  void unlock() { Unlock(); }
  bool try_lock() { return TryLock(); }

private:
  std::recursive_mutex _section;
  bool _enabled;
};

namespace MultiThread {

class ThreadBase;

// What one wait on several handles is given and what it gives back.
struct WaitList {
  const Platform::Handle *handles = nullptr;
  int32_t count = 0;
  bool waitAll = false;
  // Written by the wait (see StandardWait and MessageWait).
  int32_t result = 0;
};

// One waiting interface for every kind of wait handle.
class IBlocker {
public:
  // True when the object was obtained or signalled within the time-out
  // (Platform::Infinite for no limit).
  virtual bool Wait(uint32_t timeoutMs = Platform::Infinite) = 0;
  virtual void Release() = 0;
  virtual ~IBlocker() = default;
};

// A blocker that owns one wait handle (null allowed). Copies duplicate the
// handle.
class BlockerSimpleBase : public IBlocker {
public:
  BlockerSimpleBase(const BlockerSimpleBase &other);
  BlockerSimpleBase &operator=(const BlockerSimpleBase &other);
  ~BlockerSimpleBase() override;

  Platform::Handle GetBlockerHandle() const { return _handle; }

protected:
  explicit BlockerSimpleBase(Platform::Handle handle = nullptr) : _handle(handle) {}
  Platform::Handle _handle;
};

// Types: 0 automatic reset, not signalled; 1 automatic, signalled;
// 2 manual reset, not signalled; 3 manual, signalled.
class EventBlocker : public BlockerSimpleBase {
public:
  explicit EventBlocker(int type = 0, const void *securityAttributes = nullptr);
  bool Wait(uint32_t timeoutMs = Platform::Infinite) override;
  void Release() override {}
  void Set();
  void Reset();
  void Pulse();
};

class MutexBlocker : public BlockerSimpleBase {
public:
  explicit MutexBlocker(bool initiallyOwned = false, const void *securityAttributes = nullptr);
  bool Wait(uint32_t timeoutMs = Platform::Infinite) override;
  void Release() override;
};

// An initial count of -1 means the maximum.
class SemaphoreBlocker : public BlockerSimpleBase {
public:
  explicit SemaphoreBlocker(int32_t maximumCount, int32_t initialCount = -1,
                            const void *securityAttributes = nullptr);
  bool Wait(uint32_t timeoutMs = Platform::Infinite) override;
  void Release() override;
};

// Waits for a process to end; process id 0 gives no handle.
class ProcessBlocker : public BlockerSimpleBase {
public:
  explicit ProcessBlocker(uint32_t processId);
  bool Wait(uint32_t timeoutMs = Platform::Infinite) override;
  void Release() override {}
  // False on failure or time-out; this host has no input queues to wait for,
  // so it always fails.
  bool WaitForInputIdle(uint32_t timeoutMs);
  // The process exit code, 0 when it cannot be read.
  int32_t ExitCode() const;
};

// Waits for a thread to end.
class ThreadBlocker : public BlockerSimpleBase {
public:
  ThreadBlocker() = default;
  explicit ThreadBlocker(const ThreadBase &thread);
  bool Wait(uint32_t timeoutMs = Platform::Infinite) override;
  void Release() override {}
};

} // namespace MultiThread

// The two wait operations a thread can use. StandardWait: with one handle
// the result is 1 and the outcome is whether the wait did not time out (a
// failed wait counts as success); with several, the result is i + 1 for the
// signalled object i (1 when waiting for all), 0 after a failure (outcome
// true), unchanged on time-out (outcome false).
bool StandardWait(MultiThread::WaitList &list, uint32_t timeoutMs);
// Waits in slices, as a thread with window messages would; the result is
// the index (from 0) of the signalled handle. This host delivers no window
// messages, so only the handles end the wait.
bool MessageWait(MultiThread::WaitList &list, uint32_t timeoutMs);

// A wait for one handle through the calling thread's wait operation.
bool WaitForHandle(Platform::Handle handle, uint32_t timeoutMs);
// The same for several: the wait list's result on success, else -1.
int32_t WaitForHandles(const Platform::Handle *handles, int32_t count, bool waitAll,
                       uint32_t timeoutMs);
int32_t WaitForBlockers(MultiThread::BlockerSimpleBase *const *blockers, int32_t count,
                        bool waitAll, uint32_t timeoutMs);

// The index (from 0) of the signalled handle; -1 on time-out, failure, more
// than 32 handles, or when any variable holds no handle. A negative time-out
// means no limit.
int32_t WaitForAny(Platform::Handle *const *handles, int32_t count, int32_t timeoutMs);

// A lock in one 32-bit word holding the owner's thread id (0 when free). Not
// recursive. Waiters share one process-wide mutex and event, made at the
// first contention.
class OwnerLock {
public:
  // timeoutMs -1 waits without limit.
  static bool TryLock(uint32_t &word, int32_t timeoutMs);
  // Only the owner frees the word; waiters are woken to try again.
  static void Unlock(uint32_t &word);
};

// One system handle of the simple kind used by the job threads.
class SyncHandle {
public:
  SyncHandle() = default;
  ~SyncHandle() { Close(); }
  SyncHandle(const SyncHandle &) = delete;
  SyncHandle &operator=(const SyncHandle &) = delete;

  // Takes over a handle; the object must not hold one yet.
  void SetHandle(Platform::Handle handle);
  Platform::Handle GetHandle() const { return _handle; }
  void Close();
  // True only when there is a handle and the wait succeeded.
  bool Wait();
  bool TryWait();

protected:
  Platform::Handle _handle = nullptr;
};

class SyncEvent : public SyncHandle {
public:
  explicit SyncEvent(bool manualReset = false);
  void Set();
  void Reset();
};

class SyncSemaphore : public SyncHandle {
public:
  explicit SyncSemaphore(int32_t initialCount = 0, int32_t maximumCount = 0x7FFFFFFF);
  // True when there is no handle or the release succeeded.
  bool Release(int32_t count = 1);
};

// A counted semaphore object. Without a handle, Wait does nothing and
// TryWait fails.
class QvSemaphore : public RefCountSafe {
public:
  QvSemaphore(int32_t initialCount, int32_t maximumCount);
  ~QvSemaphore() override;
  // Release () drops a reference; Release (count) releases the semaphore.
  using RefCountSafe::Release;
  virtual void Wait();
  virtual bool TryWait();
  // Releases at least one count.
  virtual void Release(int32_t count);
  virtual int32_t QueryState() const { return 0; }

private:
  Platform::Handle _handle = nullptr;
};

// A full memory barrier.
void MemoryFence();
// Atomic AND of a 32-bit word; returns the previous value.
uint32_t InterlockedAnd(uint32_t &word, uint32_t mask);
