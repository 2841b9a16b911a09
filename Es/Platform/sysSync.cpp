// Wait objects over one process-wide lock and condition variable. Every state
// change of a wait object happens under the lock and wakes every waiter,
// which then checks its own objects again; that keeps waits for several
// objects (also "all of them at once") simple and exact. Process handles are
// checked through their process descriptor, since their end is not announced
// through the lock.

#include "Es/Platform/sysSync.hpp"

#include "Es/Platform/process.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Platform {

namespace {

enum class Kind { Event, Semaphore, Mutex, Thread, Process, Timer };

} // namespace

// One struct serves every kind, and kind tells which fields have meaning. A handle is a plain
// pointer to it. refs counts open handles, waits in progress, a mutex's owner and a running
// thread; dropping the last one deletes the object. Once shared, its changing state is touched
// under the kernel lock, while kind and threadId stay fixed and are read without it.
struct Object {
  Kind kind;
  int refs = 1;

  // Event.
  bool manualReset = false;
  bool signalled = false;
  // Counts pulses. A wait notes the number when it begins, so a later difference means a pulse
  // came while it waited.
  uint64_t pulseGeneration = 0;
  // How many waiters the latest pulse of an auto-reset event may still release: 1 or 0.
  int pulseTokens = 0;
  // Waits now in progress on the event; PulseEvent does nothing lasting when there are none.
  int waiters = 0;

  // Semaphore.
  int32_t count = 0;
  int32_t maximum = 0;

  // Mutex.
  uint32_t owner = 0;
  // How often the owner has taken the mutex without releasing it; owner 0 means free.
  uint32_t recursion = 0;
  bool abandoned = false;

  // Thread.
  uint32_t threadId = 0;
  bool ended = false;
  // Set when the thread gets past its suspension gate, after which SuspendThread refuses.
  bool started = false;
  int32_t exitCode = StillActive;
  int32_t suspendCount = 0;
  int32_t priority = PriorityNormal;

  // Process.
  int pidFd = -1;

  // Timer (manualReset and signalled as for events): armed until cancelled
  // or, without a period, until it fired once.
  bool armed = false;
  // On the steady clock, so changes of the system time do not move it.
  std::chrono::steady_clock::time_point due{};
  std::chrono::milliseconds period{0};

  explicit Object(Kind k) : kind(k) {}
  ~Object() {
    if (pidFd >= 0) ::close(pidFd);
  }
};

namespace {

struct Kernel {
  std::mutex lock;
  std::condition_variable changed;
  // Threads made by CreateThread that still run, for naming them.
  std::unordered_map<uint32_t, pthread_t> liveThreads;
};

// Never destroyed: threads may still wait while static objects go away.
Kernel &K() {
  static Kernel *kernel = new Kernel;
  return *kernel;
}

// Starts at 1 because 0 stands for "no id yet" in ThreadSelf and "no owner" in a mutex.
std::atomic<uint32_t> GNextThreadId{1};

// Drops a reference with the kernel lock held.
void ReleaseLocked(Object *object) {
  // The object may be gone after this, so callers must not touch it again unless they hold another
  // reference.
  if (--object->refs == 0) delete object;
}

// What this layer knows of the calling thread.
struct ThreadSelf {
  uint32_t id = 0;
  // The thread's own object: made by CreateThread, or on first demand for
  // a thread this layer did not start.
  Object *object = nullptr;
  // True when the destructor of ThreadSelf has to end the object; for threads of CreateThread the
  // trampoline does that.
  bool adopted = false;
  // Mutexes the thread owns (each holds a reference).
  std::vector<Object *> ownedMutexes;

  ~ThreadSelf();
};

thread_local ThreadSelf TSelf;

uint32_t SelfId() {
  // Relaxed order is enough, as the counter only has to give distinct numbers.
  if (TSelf.id == 0) TSelf.id = GNextThreadId.fetch_add(1, std::memory_order_relaxed);
  return TSelf.id;
}

// Marks every mutex the calling thread still owns as abandoned.
void AbandonOwnedLocked(ThreadSelf &self) {
  for (Object *mutex : self.ownedMutexes) {
    if (mutex->owner == self.id) {
      mutex->owner = 0;
      mutex->recursion = 0;
      mutex->abandoned = true;
    }
    // Gives back the reference taken when the thread became owner.
    ReleaseLocked(mutex);
  }
  self.ownedMutexes.clear();
}

// Runs when a thread ends. After ThreadTrampoline it finds the list empty and object null; for an
// adopted thread it is the place where the end is recorded and its mutexes are abandoned.
ThreadSelf::~ThreadSelf() {
  Kernel &k = K();
  std::lock_guard<std::mutex> guard(k.lock);
  AbandonOwnedLocked(*this);
  if (object && adopted) {
    object->ended = true;
    object->exitCode = 0;
    ReleaseLocked(object);
    object = nullptr;
  }
  k.changed.notify_all();
}

// The zero time-out makes this a question that does not block, which matters because waits ask it
// with the kernel lock held.
bool ProcessEnded(const Object *process) { return WaitProcessDescriptor(process->pidFd, 0); }

// Whether one object would satisfy a wait now; generation is what the
// waiter saw of the event's pulses when it began.
bool Ready(const Object *o, uint64_t generation, uint32_t self) {
  switch (o->kind) {
  case Kind::Event:
    if (o->signalled) return true;
    // A manual-reset pulse frees everyone who was waiting. With two waiters on an auto-reset event
    // the first uses up the token and the second finds 0 and sleeps on.
    if (generation != o->pulseGeneration) return o->manualReset || o->pulseTokens > 0;
    return false;
  case Kind::Semaphore:
    return o->count > 0;
  case Kind::Mutex:
    // The owner passes as well, which lets it take the mutex again without blocking itself.
    return o->owner == 0 || o->owner == self;
  case Kind::Thread:
    return o->ended;
  case Kind::Process:
    return ProcessEnded(o);
  case Kind::Timer:
    // No thread fires timers. One that is past due counts as ready here, and its state is brought
    // up to date in Acquire.
    return o->signalled || (o->armed && std::chrono::steady_clock::now() >= o->due);
  }
  return false;
}

// A due timer fires: the next due time moves on by whole periods past now
// (missed periods fire once), and a timer without a period disarms.
void FireDueTimerLocked(Object *o) {
  // Times in ms: due 100, period 30 and now 170 move due to 130, 160 and then 190, with the timer
  // signalled once.
  const auto now = std::chrono::steady_clock::now();
  if (!o->armed || now < o->due) return;
  o->signalled = true;
  if (o->period.count() <= 0) {
    o->armed = false;
    return;
  }
  while (o->due <= now) o->due += o->period;
}

// Takes an object that is ready; true when it was an abandoned mutex.
bool Acquire(Object *o, uint64_t generation, uint32_t self) {
  switch (o->kind) {
  case Kind::Event:
    if (o->signalled) {
      // An auto-reset event lets one waiter through; a manual-reset one stays signalled for the
      // others.
      if (!o->manualReset) o->signalled = false;
    } else if (!o->manualReset && o->pulseTokens > 0) {
      --o->pulseTokens;
    }
    return false;
  case Kind::Semaphore:
    --o->count;
    return false;
  case Kind::Mutex: {
    bool wasAbandoned = o->abandoned;
    // Abandonment is reported once, to the thread that takes the mutex over.
    o->abandoned = false;
    // Only the first taking registers ownership; nested ones just raise recursion. The extra
    // reference keeps the mutex alive for ownedMutexes even if its handles are closed meanwhile.
    if (o->owner != self) {
      o->owner = self;
      o->recursion = 0;
      ++o->refs;
      TSelf.ownedMutexes.push_back(o);
    }
    ++o->recursion;
    return wasAbandoned;
  }
  case Kind::Timer:
    // Firing comes first because it sets signalled; an auto-reset timer then clears it and waits
    // for its next due time.
    FireDueTimerLocked(o);
    if (!o->manualReset) o->signalled = false;
    return false;
  case Kind::Thread:
  // An ended thread or process stays ended, so there is nothing to take and every waiter passes.
  case Kind::Process:
    return false;
  }
  return false;
}

using Clock = std::chrono::steady_clock;

// Needs the lock held through guard and gives it up only while sleeping. It tries the objects,
// sleeps until something may have changed, and tries again.
uint32_t WaitLocked(std::unique_lock<std::mutex> &guard, uint32_t count, const Handle *handles,
                    bool waitAll, uint32_t timeoutMs) {
  // Bad arguments are refused before any count is raised, so these returns have nothing to undo.
  if (count == 0 || count > MaxWaitObjects || !handles) return WaitFailed;
  for (uint32_t i = 0; i < count; ++i)
    if (!handles[i]) return WaitFailed;

  Kernel &k = K();
  uint32_t self = SelfId();
  const bool limited = timeoutMs != Infinite;
  // With Infinite this value is computed but not used, since limited is false.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);

  uint64_t generations[MaxWaitObjects];
  bool polled = false;
  bool timed = false;
  for (uint32_t i = 0; i < count; ++i) {
    Object *o = handles[i];
    generations[i] = o->pulseGeneration;
    if (o->kind == Kind::Event) ++o->waiters;
    if (o->kind == Kind::Process) polled = true;
    if (o->kind == Kind::Timer) timed = true;
    ++o->refs; // the objects stay alive while this wait looks at them
  }

  uint32_t result = WaitTimeout;
  for (;;) {
    if (!waitAll) {
      bool done = false;
      // The lowest ready index wins. With objects 1 and 3 ready the result is WaitObject0 + 1 and
      // object 3 is left as it was.
      for (uint32_t i = 0; i < count; ++i) {
        if (Ready(handles[i], generations[i], self)) {
          bool abandoned = Acquire(handles[i], generations[i], self);
          result = (abandoned ? WaitAbandoned0 : WaitObject0) + i;
          done = true;
          break;
        }
      }
      if (done) break;
    } else {
      // Test all, then take all, within one hold of the lock: no other thread can slip in between,
      // and a set that is not complete loses nothing.
      bool all = true;
      for (uint32_t i = 0; i < count && all; ++i) all = Ready(handles[i], generations[i], self);
      if (all) {
        int32_t abandonedIndex = -1;
        for (uint32_t i = 0; i < count; ++i)
          if (Acquire(handles[i], generations[i], self) && abandonedIndex < 0)
            abandonedIndex = int32_t(i);
        // If mutexes 1 and 2 were both abandoned, the lower index is reported: WaitAbandoned0 + 1.
        result = abandonedIndex >= 0 ? WaitAbandoned0 + uint32_t(abandonedIndex) : WaitObject0;
        break;
      }
      // A pulse that did not complete the set is gone for this waiter.
      for (uint32_t i = 0; i < count; ++i) generations[i] = handles[i]->pulseGeneration;
    }
    // Checked after the objects, so a time-out of 0 still tries them once.
    if (limited && Clock::now() >= deadline) {
      result = WaitTimeout;
      break;
    }
    // Nobody notifies when a process ends or a timer falls due, so such waits sleep in slices.
    // With a process, a timer due in 12 ms and 20 ms left the slice is 5 ms; without the process
    // it is 12 ms.
    if (polled || timed) {
      Clock::time_point slice = polled ? Clock::now() + std::chrono::milliseconds(5) : Clock::time_point::max();
      for (uint32_t i = 0; i < count && timed; ++i)
        if (handles[i]->kind == Kind::Timer && handles[i]->armed) slice = std::min(slice, handles[i]->due);
      if (limited) slice = std::min(slice, deadline);
      // Reached with no armed timer and no limit; the notification from SetWaitableTimer wakes the
      // wait to work out a new slice.
      if (slice == Clock::time_point::max())
        k.changed.wait(guard);
      else
        k.changed.wait_until(guard, slice);
    } else if (limited) {
      k.changed.wait_until(guard, deadline);
    } else {
      k.changed.wait(guard);
    }
  }

  for (uint32_t i = 0; i < count; ++i) {
    Object *o = handles[i];
    // Undone before the release, which may delete the object.
    if (o->kind == Kind::Event) --o->waiters;
    ReleaseLocked(o);
  }
  return result;
}

// Signals by one step, for ReleaseMutex and SignalAndWait. The caller holds the lock and must
// notify afterwards.
bool SignalLocked(Object *o) {
  switch (o->kind) {
  case Kind::Event:
    o->signalled = true;
    return true;
  case Kind::Semaphore:
    if (o->count >= o->maximum) return false;
    ++o->count;
    return true;
  case Kind::Mutex: {
    uint32_t self = SelfId();
    // Only the owning thread may release; anyone else gets false and the mutex is unchanged.
    if (o->owner != self || o->recursion == 0) return false;
    // A mutex taken three times is freed by the third release. Then it leaves the owner's list and
    // gives up that reference; the caller's handle still keeps it alive.
    if (--o->recursion == 0) {
      o->owner = 0;
      auto &owned = TSelf.ownedMutexes;
      auto it = std::find(owned.begin(), owned.end(), o);
      if (it != owned.end()) {
        owned.erase(it);
        ReleaseLocked(o);
      }
    }
    return true;
  }
  default:
    return false;
  }
}

Object *NewObject(Kind kind) {
  // Out of memory gives null instead of an exception. The first reference belongs to the caller's
  // handle.
  return new (std::nothrow) Object(kind);
}

} // namespace

// Drops one reference and nothing else: a running thread goes on and an owned mutex stays owned.
bool CloseHandle(Handle handle) {
  if (!handle) return false;
  std::lock_guard<std::mutex> guard(K().lock);
  ReleaseLocked(handle);
  return true;
}

Handle DuplicateHandle(Handle handle) {
  if (!handle) return nullptr;
  std::lock_guard<std::mutex> guard(K().lock);
  ++handle->refs;
  // The same pointer comes back, but each duplicate needs a CloseHandle of its own.
  return handle;
}

Handle CreateEvent(bool manualReset, bool initiallySignalled) {
  Object *o = NewObject(Kind::Event);
  if (!o) return nullptr;
  o->manualReset = manualReset;
  o->signalled = initiallySignalled;
  return o;
}

bool SetEvent(Handle event) {
  if (!event || event->kind != Kind::Event) return false;
  Kernel &k = K();
  {
    std::lock_guard<std::mutex> guard(k.lock);
    event->signalled = true;
  }
  // Notified after the lock is dropped, so woken waiters do not run straight into it. No wake-up
  // is lost, as the change itself was made under the lock.
  k.changed.notify_all();
  return true;
}

bool ResetEvent(Handle event) {
  if (!event || event->kind != Kind::Event) return false;
  std::lock_guard<std::mutex> guard(K().lock);
  // No notification is needed, because a reset cannot make a wait ready.
  event->signalled = false;
  return true;
}

bool PulseEvent(Handle event) {
  if (!event || event->kind != Kind::Event) return false;
  Kernel &k = K();
  {
    std::lock_guard<std::mutex> guard(k.lock);
    event->signalled = false;
    // A pulse without waiters is forgotten. Otherwise the new generation reaches those already
    // waiting, and the token limits an auto-reset event to one of them.
    if (event->waiters > 0) {
      ++event->pulseGeneration;
      event->pulseTokens = event->manualReset ? 0 : 1;
    }
  }
  k.changed.notify_all();
  return true;
}

Handle CreateSemaphore(int32_t initialCount, int32_t maximumCount) {
  if (initialCount < 0 || maximumCount <= 0 || initialCount > maximumCount) return nullptr;
  Object *o = NewObject(Kind::Semaphore);
  if (!o) return nullptr;
  o->count = initialCount;
  o->maximum = maximumCount;
  return o;
}

bool ReleaseSemaphore(Handle semaphore, int32_t count, int32_t *previousCount) {
  if (!semaphore || semaphore->kind != Kind::Semaphore || count < 1) return false;
  Kernel &k = K();
  {
    std::lock_guard<std::mutex> guard(k.lock);
    // Written as a subtraction so that the sum cannot overflow. With maximum 10 and count 8,
    // releasing 3 is refused as a whole and the count stays 8.
    if (count > semaphore->maximum - semaphore->count) return false;
    if (previousCount) *previousCount = semaphore->count;
    semaphore->count += count;
  }
  k.changed.notify_all();
  return true;
}

Handle CreateMutex(bool initiallyOwned) {
  Object *o = NewObject(Kind::Mutex);
  if (!o) return nullptr;
  if (initiallyOwned) {
    std::lock_guard<std::mutex> guard(K().lock);
    o->owner = SelfId();
    o->recursion = 1;
    // The same bookkeeping as in Acquire, so that ReleaseMutex and the thread's end find the mutex
    // in the list.
    ++o->refs;
    TSelf.ownedMutexes.push_back(o);
  }
  return o;
}

bool ReleaseMutex(Handle mutex) {
  if (!mutex || mutex->kind != Kind::Mutex) return false;
  Kernel &k = K();
  bool ok;
  {
    std::lock_guard<std::mutex> guard(k.lock);
    ok = SignalLocked(mutex);
  }
  if (ok) k.changed.notify_all();
  return ok;
}

Handle CreateWaitableTimer(bool manualReset) {
  // The timer starts unarmed, so a wait on it does not succeed until SetWaitableTimer arms it.
  Object *o = NewObject(Kind::Timer);
  if (!o) return nullptr;
  o->manualReset = manualReset;
  return o;
}

bool SetWaitableTimer(Handle timer, uint32_t dueMs, uint32_t periodMs) {
  if (!timer || timer->kind != Kind::Timer) return false;
  Kernel &k = K();
  {
    std::lock_guard<std::mutex> guard(k.lock);
    // Setting again discards an earlier firing. A due time of 0 is ready at once, and a period of
    // 0 fires a single time.
    timer->signalled = false;
    timer->armed = true;
    timer->due = Clock::now() + std::chrono::milliseconds(dueMs);
    timer->period = std::chrono::milliseconds(periodMs);
  }
  // Waits already asleep chose their wake-up from the old due time and have to compute it again.
  k.changed.notify_all();
  return true;
}

bool CancelWaitableTimer(Handle timer) {
  if (!timer || timer->kind != Kind::Timer) return false;
  std::lock_guard<std::mutex> guard(K().lock);
  // signalled is kept, so a manual-reset timer that a wait has already fired still satisfies
  // waits.
  timer->armed = false;
  return true;
}

uint32_t WaitForSingle(Handle handle, uint32_t timeoutMs) {
  return WaitForMultiple(1, &handle, false, timeoutMs);
}

uint32_t WaitForMultiple(uint32_t count, const Handle *handles, bool waitAll, uint32_t timeoutMs) {
  Kernel &k = K();
  uint32_t result;
  {
    std::unique_lock<std::mutex> guard(k.lock);
    result = WaitLocked(guard, count, handles, waitAll, timeoutMs);
  }
  // Taking objects never makes another wait's set complete: no announcement.
  return result;
}

uint32_t SignalAndWait(Handle toSignal, Handle toWait, uint32_t timeoutMs) {
  if (!toSignal || !toWait) return WaitFailed;
  Kernel &k = K();
  std::unique_lock<std::mutex> guard(k.lock);
  // The lock is held from the signal until the wait is registered, so a pulse sent in answer to
  // the signal cannot fall between the two. If the signal is refused, no wait takes place.
  if (!SignalLocked(toSignal)) return WaitFailed;
  k.changed.notify_all();
  return WaitLocked(guard, 1, &toWait, false, timeoutMs);
}

// Threads.

uint32_t CurrentThreadId() { return SelfId(); }

// Gives the thread's own handle without a new reference. It must not be closed by the caller, and
// one that is to outlive the thread has to go through DuplicateHandle.
Handle CurrentThread() {
  if (TSelf.object) return TSelf.object;
  Object *o = NewObject(Kind::Thread);
  if (!o) return nullptr;
  o->threadId = SelfId();
  o->started = true;
  TSelf.object = o;
  TSelf.adopted = true;
  return o;
}

namespace {

// Lives on the heap because CreateThread may return before the new thread has read it; the
// trampoline frees it.
struct StartBlock {
  Object *thread;
  ThreadEntry entry;
  void *argument;
};

void *ThreadTrampoline(void *param) {
  StartBlock block = *static_cast<StartBlock *>(param);
  delete static_cast<StartBlock *>(param);
  Object *thread = block.thread;
  Kernel &k = K();

  // Set before any other code of the thread runs, so CurrentThreadId agrees with the id
  // CreateThread gave out.
  TSelf.id = thread->threadId;
  TSelf.object = thread;
  TSelf.adopted = false;
  {
    std::unique_lock<std::mutex> guard(k.lock);
    // The gate for suspended threads: entry does not run until ResumeThread has brought the count
    // to 0.
    k.changed.wait(guard, [thread] { return thread->suspendCount <= 0; });
    thread->started = true;
  }

  int32_t exitCode = block.entry(block.argument);

  {
    std::lock_guard<std::mutex> guard(k.lock);
    // Mutexes are abandoned and the end is recorded in one hold of the lock, so a waiter that sees
    // the thread ended finds its mutexes free too.
    AbandonOwnedLocked(TSelf);
    k.liveThreads.erase(thread->threadId);
    thread->ended = true;
    thread->exitCode = exitCode;
    // Cleared so that the destructor of ThreadSelf does not use an object that may be deleted by
    // the next line.
    TSelf.object = nullptr;
    ReleaseLocked(thread); // the running thread's own reference
  }
  k.changed.notify_all();
  return nullptr;
}

} // namespace

Handle CreateThread(size_t stackSize, ThreadEntry entry, void *argument, bool suspended,
                    uint32_t *threadId) {
  if (!entry) return nullptr;
  Object *thread = NewObject(Kind::Thread);
  if (!thread) return nullptr;
  thread->threadId = GNextThreadId.fetch_add(1, std::memory_order_relaxed);
  thread->suspendCount = suspended ? 1 : 0;
  thread->refs = 2; // the caller's handle and the running thread
  auto *block = new (std::nothrow) StartBlock{thread, entry, argument};
  if (!block) {
    // Deleted directly despite two references, since no thread runs and no handle was given out.
    delete thread;
    return nullptr;
  }

  // The size asked for is what the thread commits at first; its stack is
  // never smaller than a usual default reserve.
  const size_t minimum = 1024 * 1024;
  // A request for 64 KiB gets 1 MiB, one for 4 MiB gets 4 MiB.
  size_t size = std::max(stackSize, minimum);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // Nobody joins these threads; their end is awaited through the object, and the system frees them
  // by itself.
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attr, size);

  Kernel &k = K();
  // Held across the start so that the new thread, which needs the lock early on, cannot finish and
  // erase its entry before it has been added below.
  std::lock_guard<std::mutex> guard(k.lock);
  pthread_t pthread;
  int err = pthread_create(&pthread, &attr, ThreadTrampoline, block);
  pthread_attr_destroy(&attr);
  if (err != 0) {
    delete block;
    delete thread;
    return nullptr;
  }
  k.liveThreads[thread->threadId] = pthread;
  if (threadId) *threadId = thread->threadId;
  return thread;
}

uint32_t ThreadIdOf(Handle thread) {
  if (!thread || thread->kind != Kind::Thread) return 0;
  return thread->threadId;
}

bool SetThreadPriority(Handle thread, int32_t priority) {
  if (!thread || thread->kind != Kind::Thread) return false;
  std::lock_guard<std::mutex> guard(K().lock);
  // Stored for GetThreadPriority; no scheduling call is made.
  thread->priority = priority;
  return true;
}

int32_t GetThreadPriority(Handle thread) {
  if (!thread || thread->kind != Kind::Thread) return PriorityError;
  std::lock_guard<std::mutex> guard(K().lock);
  return thread->priority;
}

int32_t SuspendThread(Handle thread) {
  if (!thread || thread->kind != Kind::Thread) return -1;
  std::lock_guard<std::mutex> guard(K().lock);
  // Works only before the thread has passed its gate. One created suspended answers 1 and then
  // needs two resumes.
  if (thread->started || thread->ended) return -1;
  return thread->suspendCount++;
}

int32_t ResumeThread(Handle thread) {
  if (!thread || thread->kind != Kind::Thread) return -1;
  Kernel &k = K();
  int32_t previous;
  {
    std::lock_guard<std::mutex> guard(k.lock);
    previous = thread->suspendCount;
    if (thread->suspendCount > 0) --thread->suspendCount;
  }
  // Only the step from 1 to 0 opens the gate, so other calls wake nobody.
  if (previous == 1) k.changed.notify_all();
  return previous;
}

bool GetExitCodeThread(Handle thread, int32_t *exitCode) {
  if (!thread || thread->kind != Kind::Thread || !exitCode) return false;
  std::lock_guard<std::mutex> guard(K().lock);
  *exitCode = thread->ended ? thread->exitCode : StillActive;
  return true;
}

void SetThreadName(uint32_t threadId, const char *name) {
  if (!name) return;
  // Linux limits thread names to 16 bytes with the ending zero and refuses longer ones, so the
  // name is cut to 15.
  char shortName[16];
  std::strncpy(shortName, name, sizeof shortName - 1);
  shortName[sizeof shortName - 1] = 0;
  if (threadId == SelfId()) {
    pthread_setname_np(pthread_self(), shortName);
    return;
  }
  Kernel &k = K();
  // Held while naming: a thread removes itself from the map under this lock before it ends, so a
  // pthread_t found here is still valid.
  std::lock_guard<std::mutex> guard(k.lock);
  auto it = k.liveThreads.find(threadId);
  if (it != k.liveThreads.end()) pthread_setname_np(it->second, shortName);
}

void Sleep(uint32_t ms) {
  if (ms == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

uint32_t TickCount() {
  auto now = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch());
  // Wraps to 0 after 2^32 ms, about 49.7 days. Unsigned differences stay right: from 0xFFFFFFF0 to
  // 0x10 is 0x20, or 32 ms.
  return uint32_t(uint64_t(now.count()));
}

// Processors.

uint64_t ProcessAffinityMask() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  uint64_t mask = 0;
  // Bit i stands for processor i, so 0x5 means processors 0 and 2. Processors from 64 on do not
  // fit, and 0 reports failure.
  for (int i = 0; i < 64; ++i)
    if (CPU_ISSET(i, &set)) mask |= uint64_t(1) << i;
  return mask;
}

bool SetProcessAffinityMask(uint64_t mask) {
  // An empty mask would leave no processor to run on.
  if (mask == 0) return false;
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int i = 0; i < 64; ++i)
    if (mask & (uint64_t(1) << i)) CPU_SET(i, &set);
  return ::sched_setaffinity(0, sizeof set, &set) == 0;
}

void ProcessorPause() {
#if defined(__x86_64__) || defined(__i386__)
  // Tells the processor that this is a spin loop; the thread keeps its time slice, unlike with the
  // yield below.
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// Processes.

Handle OpenProcess(uint32_t processId) {
  // The id must be a positive int for the host call.
  if (processId == 0 || processId > 0x7FFFFFFFu) return nullptr;
  int fd = OpenProcessDescriptor(static_cast<int>(processId));
  if (fd < 0) return nullptr;
  Object *o = NewObject(Kind::Process);
  if (!o) {
    ::close(fd);
    return nullptr;
  }
  // From here on the object owns the descriptor and closes it in its destructor.
  o->pidFd = fd;
  return o;
}

bool GetExitCodeProcess(Handle process, int32_t *exitCode) {
  if (!process || process->kind != Kind::Process || !exitCode) return false;
  if (!ProcessEnded(process)) {
    *exitCode = StillActive;
    return true;
  }
  siginfo_t info;
  // Zeroed so that a process id of 0 below shows that waitid had no ended child to report.
  std::memset(&info, 0, sizeof info);
  // WNOWAIT leaves the child to whoever reaps it.
  if (::waitid(P_PIDFD, id_t(process->pidFd), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
    return false;
  // An exit with status 3 gives 3, and an end by signal 9 gives 128 + 9 = 137. waitid covers only
  // children of this process, so for others the answer is false once they have ended.
  if (info.si_pid == 0) return false;
  *exitCode = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
  return true;
}

} // namespace Platform
