/*
 * Wraps system wait handles in owning objects and sends most waits through one routing step. A
 * blocker's or simple handle's wait builds a one-entry wait list, which goes to the calling
 * thread's own WaitObjects if it runs a thread object, else to StandardWait. WaitForAny,
 * QvSemaphore and the owner lock call the platform directly and bypass that routing. The owner
 * lock settles uncontended cases on the caller's word alone; under contention all such locks share
 * one mutex, one event and one waiter count.
 */
#include "Es/Threads/multisync.hpp"

#include <atomic>

#include "Es/Framework/appFrame.hpp"
#include "Es/Threads/multithread.hpp"

// Where the checks of this file report from.
static const char *const MultisyncSource = "Es/Threads/multisync";
static const int MultisyncHandleSetLine = 37;
static const char *const CannotCreateMessage = "Win32 Error: Cannot create MT object.";

namespace MultiThread {

BlockerSimpleBase::BlockerSimpleBase(const BlockerSimpleBase &other)
    : _handle(Platform::DuplicateHandle(other._handle)) {}

BlockerSimpleBase &BlockerSimpleBase::operator=(const BlockerSimpleBase &other) {
  // Without this test, self-assignment would close the handle and then try to duplicate the closed
  // one.
  if (this == &other) return *this;
  Platform::CloseHandle(_handle);
  _handle = Platform::DuplicateHandle(other._handle);
  return *this;
}

BlockerSimpleBase::~BlockerSimpleBase() { Platform::CloseHandle(_handle); }

// The first argument selects manual reset, the second the initial state: type 3 gives (true,
// true), type 1 gives (false, true). Any type outside 1 to 3 acts like 0.
EventBlocker::EventBlocker(int type, const void *)
    : BlockerSimpleBase(Platform::CreateEvent(type == 2 || type == 3, type == 1 || type == 3)) {}

bool EventBlocker::Wait(uint32_t timeoutMs) { return WaitForHandle(_handle, timeoutMs); }
void EventBlocker::Set() { Platform::SetEvent(_handle); }
void EventBlocker::Reset() { Platform::ResetEvent(_handle); }
void EventBlocker::Pulse() { Platform::PulseEvent(_handle); }

MutexBlocker::MutexBlocker(bool initiallyOwned, const void *)
    : BlockerSimpleBase(Platform::CreateMutex(initiallyOwned)) {}

bool MutexBlocker::Wait(uint32_t timeoutMs) { return WaitForHandle(_handle, timeoutMs); }
void MutexBlocker::Release() { Platform::ReleaseMutex(_handle); }

// The platform call takes the initial count first, the reverse of this constructor.
// SemaphoreBlocker(4) therefore starts with all 4 counts free, SemaphoreBlocker(4, 0) with none.
SemaphoreBlocker::SemaphoreBlocker(int32_t maximumCount, int32_t initialCount, const void *)
    : BlockerSimpleBase(
          Platform::CreateSemaphore(initialCount == -1 ? maximumCount : initialCount, maximumCount)) {}

bool SemaphoreBlocker::Wait(uint32_t timeoutMs) { return WaitForHandle(_handle, timeoutMs); }
void SemaphoreBlocker::Release() { Platform::ReleaseSemaphore(_handle, 1, nullptr); }

ProcessBlocker::ProcessBlocker(uint32_t processId)
    : BlockerSimpleBase(processId != 0 ? Platform::OpenProcess(processId) : nullptr) {}

bool ProcessBlocker::Wait(uint32_t timeoutMs) { return WaitForHandle(_handle, timeoutMs); }

bool ProcessBlocker::WaitForInputIdle(uint32_t) { return false; }

// A result of 0 is ambiguous: the process may have ended with 0, or its code could not be read.
int32_t ProcessBlocker::ExitCode() const {
  int32_t code = 0;
  if (!Platform::GetExitCodeProcess(_handle, &code)) return 0;
  return code;
}

// Holds its own duplicate, so this blocker's handle stays valid after the thread object closes its
// one.
ThreadBlocker::ThreadBlocker(const ThreadBase &thread)
    : BlockerSimpleBase(Platform::DuplicateHandle(thread.GetThreadHandle())) {}

bool ThreadBlocker::Wait(uint32_t timeoutMs) { return WaitForHandle(_handle, timeoutMs); }

} // namespace MultiThread

bool StandardWait(MultiThread::WaitList &list, uint32_t timeoutMs) {
  if (list.count == 1) {
    list.result = 1;
    return Platform::WaitForSingle(list.handles[0], timeoutMs) != Platform::WaitTimeout;
  }
  uint32_t ret = Platform::WaitForMultiple(uint32_t(list.count), list.handles, list.waitAll, timeoutMs);
  uint32_t count = uint32_t(list.count);
  // With four handles and the third signalled, ret is WaitObject0 + 2 and the result becomes 3.
  if (ret < Platform::WaitObject0 + count) {
    list.result = list.waitAll ? 1 : int32_t(ret - Platform::WaitObject0) + 1;
    return true;
  }
  // An abandoned mutex, whose owner ended without releasing it, still passes to the waiter, so it
  // counts as obtained.
  if (ret >= Platform::WaitAbandoned0 && ret < Platform::WaitAbandoned0 + count) {
    list.result = list.waitAll ? 1 : int32_t(ret - Platform::WaitAbandoned0) + 1;
    return true;
  }
  if (ret == Platform::WaitTimeout) return false;
  list.result = 0;
  return true;
}

bool MessageWait(MultiThread::WaitList &list, uint32_t timeoutMs) {
  // Unsigned subtraction keeps the elapsed time right over a wrap: a start of 0xFFFFFFF0 and a
  // present count of 0x10 give 32 ms.
  const uint32_t start = Platform::TickCount();
  const uint32_t span = timeoutMs & 0x7FFFFFFFu;
  const uint32_t count = uint32_t(list.count);
  // "Not passed" in tick arithmetic, so the wrap of the tick count is harmless.
  for (uint32_t elapsed = 0; elapsed <= span; elapsed = Platform::TickCount() - start) {
    // The loop condition keeps elapsed at or below span, so the subtraction cannot wrap. With a
    // time-out of 250 and 30 ms gone, the slice is 220, or 100 when waiting for all.
    uint32_t slice = timeoutMs == Platform::Infinite ? Platform::Infinite : span - elapsed;
    if (list.waitAll && slice > 100) slice = 100;
    uint32_t ret = Platform::WaitForMultiple(count, list.handles, list.waitAll, slice);
    if (ret < Platform::WaitObject0 + count) {
      // Counts from 0, whereas StandardWait counts from 1, so the meaning of a WaitForHandles
      // result depends on the operation the calling thread uses.
      list.result = int32_t(ret - Platform::WaitObject0);
      return true;
    }
    if (ret >= Platform::WaitAbandoned0 && ret < Platform::WaitAbandoned0 + count) {
      list.result = int32_t(ret - Platform::WaitAbandoned0);
      return true;
    }
    // A wait that fails would fail again at once: give up instead of
    // spinning until the end time.
    if (ret == Platform::WaitFailed) return false;
  }
  return false;
}

// Which wait operation the calling thread uses.
static bool RouteWait(MultiThread::WaitList &list, uint32_t timeoutMs) {
  MultiThread::ThreadBase *thread = MultiThread::ThreadBase::CurrentThreadObject();
  if (thread) return thread->WaitObjects(list, timeoutMs);
  return StandardWait(list, timeoutMs);
}

bool WaitForHandle(Platform::Handle handle, uint32_t timeoutMs) {
  MultiThread::WaitList list;
  list.handles = &handle;
  list.count = 1;
  list.waitAll = false;
  return RouteWait(list, timeoutMs);
}

int32_t WaitForHandles(const Platform::Handle *handles, int32_t count, bool waitAll,
                       uint32_t timeoutMs) {
  MultiThread::WaitList list;
  list.handles = handles;
  list.count = count;
  list.waitAll = waitAll;
  if (!RouteWait(list, timeoutMs)) return -1;
  return list.result;
}

int32_t WaitForBlockers(MultiThread::BlockerSimpleBase *const *blockers, int32_t count,
                        bool waitAll, uint32_t timeoutMs) {
  // The bound protects the fixed array below. The handles are only borrowed, so the blockers must
  // outlive the wait.
  if (count < 0 || count > int32_t(Platform::MaxWaitObjects)) return -1;
  Platform::Handle handles[Platform::MaxWaitObjects];
  for (int32_t i = 0; i < count; ++i) handles[i] = blockers[i]->GetBlockerHandle();
  return WaitForHandles(handles, count, waitAll, timeoutMs);
}

int32_t WaitForAny(Platform::Handle *const *handles, int32_t count, int32_t timeoutMs) {
  const int32_t maxHandles = 32;
  if (count <= 0 || count > maxHandles) return -1;
  Platform::Handle list[maxHandles];
  for (int32_t i = 0; i < count; ++i) {
    // All variables are checked before the wait begins, so one empty entry makes the whole call
    // return -1 at once.
    if (!handles[i] || !*handles[i]) return -1;
    list[i] = *handles[i];
  }
  uint32_t timeout = timeoutMs < 0 ? Platform::Infinite : uint32_t(timeoutMs);
  uint32_t ret = Platform::WaitForMultiple(uint32_t(count), list, false, timeout);
  if (ret < Platform::WaitObject0 + uint32_t(count)) return int32_t(ret - Platform::WaitObject0);
  if (ret >= Platform::WaitAbandoned0 && ret < Platform::WaitAbandoned0 + uint32_t(count))
    return int32_t(ret - Platform::WaitAbandoned0);
  return -1;
}

// Owner lock.

namespace {

// The process-wide objects of the owner locks' slow path; made at the first
// contention and kept until the end of the process.
std::atomic<Platform::Handle> GOwnerLockMutex{nullptr};
std::atomic<Platform::Handle> GOwnerLockEvent{nullptr};
// Lets Unlock skip the mutex and event when nobody waits.
std::atomic<int32_t> GOwnerLockWaiters{0};

// Succeeds only on a word of 0, so a thread that already owns the word fails here too.
bool TakeWord(uint32_t &word, uint32_t id) {
  uint32_t expected = 0;
  return __atomic_compare_exchange_n(&word, &expected, id, false, __ATOMIC_SEQ_CST,
                                     __ATOMIC_SEQ_CST);
}

// Publishes a newly made object unless another thread was first.
Platform::Handle Publish(std::atomic<Platform::Handle> &slot, Platform::Handle made) {
  // When two threads race, the failed exchange loads the winner's handle into expected; the loser
  // closes its own object and uses that one.
  Platform::Handle expected = nullptr;
  if (slot.compare_exchange_strong(expected, made)) return made;
  Platform::CloseHandle(made);
  return expected;
}

} // namespace

bool OwnerLock::TryLock(uint32_t &word, int32_t timeoutMs) {
  const uint32_t id = Platform::CurrentThreadId();
  if (TakeWord(word, id)) return true;
  // A pure try ends here, before any system object is made.
  if (timeoutMs == 0) return false;

  Platform::Handle mutex = GOwnerLockMutex.load();
  if (!mutex) mutex = Publish(GOwnerLockMutex, Platform::CreateMutex(false));
  Platform::WaitForSingle(mutex, Platform::Infinite);
  // Counting comes before the next attempt on the word, while Unlock frees the word before reading
  // the count. So either this thread sees the free word or Unlock sees the waiter; swapping either
  // order could lose a wake-up.
  GOwnerLockWaiters.fetch_add(1);
  Platform::Handle event = GOwnerLockEvent.load();
  if (!event) event = Publish(GOwnerLockEvent, Platform::CreateEvent(true, false));
  const uint32_t start = Platform::TickCount();

  while (!TakeWord(word, id)) {
    uint32_t wait = Platform::Infinite;
    if (timeoutMs != -1) {
      // With timeoutMs 500 and 120 ms gone, 380 remain; at 501 ms the value is -1 and the attempt
      // ends. Exactly 0 still allows one last try.
      int64_t remaining = int64_t(timeoutMs) - int64_t(Platform::TickCount() - start);
      if (remaining < 0) {
        GOwnerLockWaiters.fetch_sub(1);
        Platform::ReleaseMutex(mutex);
        return false;
      }
      wait = uint32_t(remaining);
    }
    // Unlock needs this mutex to pulse, so its pulse cannot fall between the failed attempt on the
    // word and the release here. The outcome is not examined, because the loop tests both word and
    // time again.
    Platform::SignalAndWait(mutex, event, wait);
    Platform::WaitForSingle(mutex, Platform::Infinite);
  }
  GOwnerLockWaiters.fetch_sub(1);
  Platform::ReleaseMutex(mutex);
  return true;
}

void OwnerLock::Unlock(uint32_t &word) {
  uint32_t expected = Platform::CurrentThreadId();
  // The exchange changes nothing when the word holds another thread's id.
  __atomic_compare_exchange_n(&word, &expected, 0u, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  if (GOwnerLockWaiters.load() > 0) {
    Platform::Handle mutex = GOwnerLockMutex.load();
    Platform::Handle event = GOwnerLockEvent.load();
    if (!mutex) return;
    Platform::WaitForSingle(mutex, Platform::Infinite);
    // A waiter counts itself before it makes the event; once it holds the
    // mutex here again the event exists.
    event = GOwnerLockEvent.load();
    // The event is manual reset, so a pulse releases the threads waiting at that moment and leaves
    // it unsignalled. They then compete for the word, and the losers wait again.
    if (event) Platform::PulseEvent(event);
    Platform::ReleaseMutex(mutex);
  }
}

// Simple handles.

void SyncHandle::SetHandle(Platform::Handle handle) {
  if (_handle) {
    FailedAssertion(MultisyncSource, MultisyncHandleSetLine, "!_handle");
    Platform::CloseHandle(_handle);
  }
  _handle = handle;
}

void SyncHandle::Close() {
  if (_handle) {
    Platform::CloseHandle(_handle);
    // Clearing the field makes a second Close, including the one in the destructor, do nothing.
    _handle = nullptr;
  }
}

bool SyncHandle::Wait() { return _handle && WaitForHandle(_handle, Platform::Infinite); }

bool SyncHandle::TryWait() { return _handle && WaitForHandle(_handle, 0); }

SyncEvent::SyncEvent(bool manualReset) {
  Platform::Handle handle = Platform::CreateEvent(manualReset, false);
  // On failure the object stays without a handle: Set and Reset then do nothing, and both waits
  // return false.
  if (!handle) {
    ShowErrorMessage("%s", CannotCreateMessage);
    return;
  }
  SetHandle(handle);
}

void SyncEvent::Set() {
  if (_handle) Platform::SetEvent(_handle);
}

void SyncEvent::Reset() {
  if (_handle) Platform::ResetEvent(_handle);
}

SyncSemaphore::SyncSemaphore(int32_t initialCount, int32_t maximumCount) {
  Platform::Handle handle = Platform::CreateSemaphore(initialCount, maximumCount);
  if (!handle) {
    ShowErrorMessage("%s", CannotCreateMessage);
    return;
  }
  SetHandle(handle);
}

bool SyncSemaphore::Release(int32_t count) {
  if (!_handle) return true;
  return Platform::ReleaseSemaphore(_handle, count, nullptr);
}

// Counted semaphore.

QvSemaphore::QvSemaphore(int32_t initialCount, int32_t maximumCount) {
  // Only the initial count is corrected; the maximum is passed on as given.
  if (initialCount < 0) initialCount = 0;
  _handle = Platform::CreateSemaphore(initialCount, maximumCount);
}

QvSemaphore::~QvSemaphore() { Platform::CloseHandle(_handle); }

void QvSemaphore::Wait() {
  if (_handle) Platform::WaitForSingle(_handle, Platform::Infinite);
}

bool QvSemaphore::TryWait() {
  // Only WaitObject0 counts as success, so a failed wait returns false here.
  return _handle && Platform::WaitForSingle(_handle, 0) == Platform::WaitObject0;
}

void QvSemaphore::Release(int32_t count) {
  // A count of 0 or -3 releases one.
  if (count < 1) count = 1;
  if (_handle) Platform::ReleaseSemaphore(_handle, count, nullptr);
}

void MemoryFence() { std::atomic_thread_fence(std::memory_order_seq_cst); }

uint32_t InterlockedAnd(uint32_t &word, uint32_t mask) {
  // For a word of 14 and a mask of 6, the word becomes 6 and 14 is returned.
  return __atomic_fetch_and(&word, mask, __ATOMIC_SEQ_CST);
}
