/*
 * Runs and tracks threads in three separate ways. A thread object creates its thread suspended,
 * stores id and handle, and resumes it; the thread then enters RunThread, which locks the hook
 * list and calls the first hook, and the startup hook releases that lock and drives Init, Run and
 * Done. RunHere sends the calling thread through the same chain. Named threads go through a
 * trampoline that restores floating-point settings, and their id, number and name are kept in a
 * list under its own lock. The network functions work on handles that a ThreadHandle owns and
 * duplicates on copy.
 */
#include "Es/Threads/multithread.hpp"

#include <cfenv>
#include <cstdlib>
#include <cxxabi.h>
#include <mutex>
#include <new>
#include <typeinfo>
#include <vector>

#include "Es/Framework/appFrame.hpp"

static const char *const DestroyingRunningThreadMessage =
    "Critical:Destroying running thread! Application aborted.";

namespace MultiThread {

namespace {

thread_local ThreadBase *TCurrentThreadObject = nullptr;

// The end of the hook list: a linked hook always has a next link, so "next
// link set" tells whether a hook is in the list.
class ListEndHook : public ThreadHook {
public:
  int32_t Run(ThreadBase *) override { return -1; }
};

ThreadHook *ListEnd() {
  static ListEndHook *end = new ListEndHook;
  return end;
}

struct HookList {
  CriticalSection lock;
  ThreadHook *head = ListEnd();
};

// Built on first use and kept to the end of the process: threads may start
// while static objects are destroyed.
HookList &Hooks() {
  static HookList *list = new HookList;
  return *list;
}

// The library's own hook, linked at the first start of a thread object and
// unlinked when static objects are destroyed.
void EnsureStartupHook() {
  static ThreadBase_StartupClass startup;
  static bool added = AddThreadHook(&startup);
  (void)added;
}

int32_t ThreadObjectEntry(void *argument) { return RunThread(static_cast<ThreadBase *>(argument)); }

// The runtime class name of a thread object.
void NameForDebugger(ThreadBase *thread) {
  // Typeid on the dereferenced pointer gives the derived class, not ThreadBase. The demangled text
  // comes from malloc, hence free; if demangling fails, the mangled name is used and free accepts
  // the null.
  const char *mangled = typeid(*thread).name();
  int status = 0;
  char *demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  NameThreadForDebugger(0xFFFFFFFFu, status == 0 && demangled ? demangled : mangled);
  std::free(demangled);
}

} // namespace

// Levels outside 0 to 5 fall back to normal, so 6 gives normal and not time critical;
// SystemPriorityOfNetworkLevel clamps instead.
int32_t SystemPriorityOfLevel(int32_t level) {
  switch (level) {
  case ThreadPriorityIdle: return Platform::PriorityIdle;
  case ThreadPriorityBelowNormal: return Platform::PriorityBelowNormal;
  case ThreadPriorityNormal: return Platform::PriorityNormal;
  case ThreadPriorityAboveNormal: return Platform::PriorityAboveNormal;
  case ThreadPriorityHighest: return Platform::PriorityHighest;
  case ThreadPriorityTimeCritical: return Platform::PriorityTimeCritical;
  default: return Platform::PriorityNormal;
  }
}

bool ThreadBase_InfoStruct::Wait(uint32_t timeoutMs) {
  Platform::Handle handle = _threadHandle.load();
  if (!handle) return true;
  return WaitForHandle(handle, timeoutMs);
}

ThreadBase::ThreadBase(int32_t priority, int32_t stackSize)
    : _priority(priority), _stackSize(stackSize) {}

ThreadBase::~ThreadBase() {
  // IsRunning is also true on the object's own thread, since Join refuses to wait there, so
  // IsCurrent exempts an object destroyed by its own thread.
  if (IsRunning() && !IsCurrent()) {
    LogReportLine("%s", DestroyingRunningThreadMessage);
    std::abort();
  }
  Platform::CloseHandle(_info._threadHandle.exchange(nullptr));
}

bool ThreadBase::Start(bool suspended, const void *) {
  EnsureStartupHook();
  // The lock makes the running check and the storing of the new id and handle one step, so two
  // concurrent calls cannot both create a thread. Each exit below has to release it.
  OwnerLock::TryLock(_info._lock, -1);
  if (IsRunning()) {
    OwnerLock::Unlock(_info._lock);
    return false;
  }
  Platform::CloseHandle(_info._threadHandle.exchange(nullptr));

  uint32_t id = 0;
  // Created suspended so that id, handle and priority are in place before the body runs; otherwise
  // IsCurrent could be false on the new thread itself.
  Platform::Handle handle = Platform::CreateThread(size_t(_stackSize > 0 ? _stackSize : 0),
                                                 ThreadObjectEntry, this, true, &id);
  if (!handle) {
    OwnerLock::Unlock(_info._lock);
    return false;
  }
  _info._threadId.store(id);
  _info._threadHandle.store(handle);
  Platform::SetThreadPriority(handle, SystemPriorityOfLevel(_priority));
  if (!suspended) Platform::ResumeThread(handle);
  OwnerLock::Unlock(_info._lock);
  return true;
}

bool ThreadBase::Join(uint32_t timeoutMs) {
  Platform::Handle handle = _info._threadHandle.load();
  // A thread waiting for its own end would never wake, so that case returns false at once.
  if (!handle || IsCurrent()) return false;
  return Platform::WaitForSingle(handle, timeoutMs) == Platform::WaitObject0;
}

// Polls with a zero time-out. A thread that is created but still suspended counts as running,
// because it has not ended.
bool ThreadBase::IsRunning() { return _info._threadHandle.load() && !Join(0); }

void ThreadBase::SetPriority(int32_t level) {
  if (level == _priority) return;
  _priority = level;
  Platform::Handle handle = _info._threadHandle.load();
  if (handle) Platform::SetThreadPriority(handle, SystemPriorityOfLevel(level));
}

int32_t ThreadBase::Suspend() {
  Platform::Handle handle = _info._threadHandle.load();
  if (!handle) return 0;
  // The call reports the count from before it, so a thread that was not suspended gives 0 and the
  // result is 1; a negative value is a failure.
  int32_t previous = Platform::SuspendThread(handle);
  if (previous < 0) return 0;
  return previous + 1;
}

int32_t ThreadBase::Resume() {
  Platform::Handle handle = _info._threadHandle.load();
  if (!handle) return -1;
  return Platform::ResumeThread(handle);
}

int32_t ThreadBase::ExitCode() {
  Platform::Handle handle = _info._threadHandle.load();
  int32_t code = 0;
  if (!handle || !Platform::GetExitCodeThread(handle, &code)) return -1;
  return code;
}

bool ThreadBase::IsCurrent() const { return Platform::CurrentThreadId() == _info._threadId.load(); }

int32_t ThreadBase::RunHere() {
  EnsureStartupHook();
  OwnerLock::TryLock(_info._lock, -1);
  // The id stays set after the thread has ended, so an object that was started or adopted once is
  // refused here for good.
  if (_info._threadId.load() != 0 || CurrentThreadObject()) {
    OwnerLock::Unlock(_info._lock);
    return -1;
  }
  _info._threadHandle.store(Platform::DuplicateHandle(Platform::CurrentThread()));
  _info._threadId.store(Platform::CurrentThreadId());
  _priority = ThreadPriorityNormal;
  _stackSize = 0;
  // Released before the body, which may take long; a Start from another thread meanwhile returns
  // false instead of blocking.
  OwnerLock::Unlock(_info._lock);

  int32_t exitCode = RunThread(this);

  OwnerLock::TryLock(_info._lock, -1);
  // With the handle gone, IsRunning turns false although the calling thread lives on, so the
  // object can still be given a thread with Start.
  Platform::CloseHandle(_info._threadHandle.exchange(nullptr));
  SetCurrentThreadObject(nullptr);
  OwnerLock::Unlock(_info._lock);
  return exitCode;
}

ThreadBase *ThreadBase::CurrentThreadObject() { return TCurrentThreadObject; }

void ThreadBase::SetCurrentThreadObject(ThreadBase *thread) { TCurrentThreadObject = thread; }

ThreadHook::~ThreadHook() {
  if (_next) RemoveThreadHook(this);
}

bool AddThreadHook(ThreadHook *hook) {
  if (!hook || hook->_next) return false;
  HookList &list = Hooks();
  std::lock_guard<CriticalSection> guard(list.lock);
  // New hooks go in front, so the hook added last runs first. A hook that is already linked is
  // refused above, since linking it again would corrupt the chain.
  hook->_next = list.head;
  list.head = hook;
  return true;
}

bool RemoveThreadHook(ThreadHook *hook) {
  if (!hook) return false;
  HookList &list = Hooks();
  std::lock_guard<CriticalSection> guard(list.lock);
  ThreadHook *end = ListEnd();
  if (list.head == hook) {
    list.head = hook->_next;
    hook->_next = nullptr;
    return true;
  }
  for (ThreadHook *h = list.head; h != end; h = h->_next) {
    if (h->_next == hook) {
      h->_next = hook->_next;
      hook->_next = nullptr;
      return true;
    }
  }
  return false;
}

int32_t RunThread(ThreadBase *thread) {
  HookList &list = Hooks();
  // The lock stays held when the first hook is called, so another thread cannot unlink that hook
  // before it runs. The chain releases it on this same thread through ReleaseThreadHookLock; only
  // an empty list releases it here.
  list.lock.Lock();
  ThreadHook *first = list.head;
  if (first == ListEnd()) {
    list.lock.Unlock();
    return -1;
  }
  return first->Run(thread);
}

void ReleaseThreadHookLock() { Hooks().lock.Unlock(); }

int32_t ThreadBase_StartupClass::Run(ThreadBase *thread) {
  if (ThreadBase::CurrentThreadObject()) {
    ReleaseThreadHookLock();
    return -1;
  }
  // Released before Init and Run, or no other thread object could get past RunThread until this
  // body ended.
  ReleaseThreadHookLock();
  NameForDebugger(thread);
  ThreadBase::SetCurrentThreadObject(thread);
  bool initialised = thread->Init();
  int32_t exitCode = initialised ? thread->Run() : -1;
  thread->Done(!initialised);
  return exitCode;
}

} // namespace MultiThread

// Named threads and the thread list.

namespace {

// Carries the start arguments and the creator's floating-point environment to the new thread. The
// trampoline deletes it; the creator does so only when no thread was made.
struct NamedStartBlock {
  ThreadEntryFunction entry;
  void *argument;
  std::fenv_t floatingPoint;
};

int32_t NamedThreadTrampoline(void *param) {
  auto *block = static_cast<NamedStartBlock *>(param);
  std::fesetenv(&block->floatingPoint);
  ThreadEntryFunction entry = block->entry;
  void *argument = block->argument;
  // Freed before the entry is called, since the entry may run for a long time; the fields it needs
  // were copied out first.
  delete block;
  return entry(argument);
}

struct ThreadRecord {
  uint32_t id;
  int32_t number;
  RString name;
};

// Records are added by the threads that create threads and read from any
// thread, so the list has a lock of its own.
struct ThreadList {
  std::mutex lock;
  std::vector<ThreadRecord> records;
};

ThreadList &Threads() {
  static ThreadList *list = new ThreadList;
  return *list;
}

} // namespace

Platform::Handle CreateThreadNamed(int32_t stackSize, ThreadEntryFunction entry, void *argument,
                                  int32_t threadNumber, int32_t systemPriority, const char *name,
                                  uint32_t *threadId) {
  auto *block = new (std::nothrow) NamedStartBlock{entry, argument, {}};
  if (!block) return nullptr;
  std::fegetenv(&block->floatingPoint);
  uint32_t id = 0;
  Platform::Handle handle = Platform::CreateThread(size_t(stackSize > 0 ? stackSize : 0),
                                                 NamedThreadTrampoline, block, true, &id);
  if (!handle) {
    delete block;
    return nullptr;
  }
  if (name) NameThreadForDebugger(id, name);
  // Recorded while the thread is still suspended, so its body can look up its own number and name
  // from the start.
  RegisterThread(id, threadNumber, name);
  Platform::SetThreadPriority(handle, systemPriority);
  Platform::ResumeThread(handle);
  if (threadId) *threadId = id;
  return handle;
}

int32_t ThreadNumberOf(uint32_t threadId) {
  ThreadList &list = Threads();
  std::lock_guard<std::mutex> guard(list.lock);
  for (const ThreadRecord &r : list.records)
    if (r.id == threadId) return r.number;
  return -1;
}

RString ThreadNameOf(uint32_t threadId) {
  ThreadList &list = Threads();
  std::lock_guard<std::mutex> guard(list.lock);
  for (const ThreadRecord &r : list.records)
    if (r.id == threadId) return RString(r.name.Data()); // a block of the caller's own
  return RString();
}

void RegisterThread(uint32_t threadId, int32_t threadNumber, const char *name) {
  ThreadList &list = Threads();
  std::lock_guard<std::mutex> guard(list.lock);
  for (const ThreadRecord &r : list.records)
    if (r.id == threadId) return;
  list.records.push_back(ThreadRecord{threadId, threadNumber, RString(name ? name : "")});
}

void NameThreadForDebugger(uint32_t threadId, const char *name) {
  if (threadId == 0xFFFFFFFFu) threadId = Platform::CurrentThreadId();
  Platform::SetThreadName(threadId, name);
}

void ThreadSleep(uint32_t ms) { Platform::Sleep(ms); }

// Network thread functions.

ThreadHandle::ThreadHandle(const ThreadHandle &other)
    : handle(Platform::DuplicateHandle(other.handle)), id(other.id) {}

ThreadHandle &ThreadHandle::operator=(const ThreadHandle &other) {
  // Without this check, self-assignment would close the handle and then try to duplicate the
  // closed one.
  if (this == &other) return *this;
  Platform::CloseHandle(handle);
  handle = Platform::DuplicateHandle(other.handle);
  id = other.id;
  return *this;
}

ThreadHandle::~ThreadHandle() { Platform::CloseHandle(handle); }

bool StartThread(ThreadHandle *thread, int32_t stackSize, ThreadEntryFunction entry, void *argument) {
  if (!entry) return false;
  uint32_t id = 0;
  // The thread is not created suspended, so the entry may run before the out object is filled in
  // and must not rely on it.
  Platform::Handle handle =
      Platform::CreateThread(size_t(stackSize < 0 ? 0 : stackSize), entry, argument, false, &id);
  if (!handle) return false;
  if (thread) {
    Platform::CloseHandle(thread->handle);
    thread->handle = Platform::DuplicateHandle(handle);
    thread->id = id;
  }
  Platform::CloseHandle(handle);
  return true;
}

// The handle stays open after the join; its ThreadHandle closes it later.
bool JoinThread(ThreadHandle &thread, int32_t *exitCode) {
  if (!thread.handle) return false;
  if (Platform::WaitForSingle(thread.handle, Platform::Infinite) != Platform::WaitObject0) return false;
  if (exitCode) return Platform::GetExitCodeThread(thread.handle, exitCode);
  return true;
}

void CurrentThreadHandle(ThreadHandle &thread) {
  Platform::CloseHandle(thread.handle);
  thread.handle = Platform::DuplicateHandle(Platform::CurrentThread());
  thread.id = Platform::CurrentThreadId();
}

int32_t SystemPriorityOfNetworkLevel(int32_t level) {
  // Clamped first, so 7 becomes 3 and gives time critical, and -9 becomes -3 and gives idle; only
  // 0 reaches the default.
  if (level < -3) level = -3;
  if (level > 3) level = 3;
  switch (level) {
  case -3: return Platform::PriorityIdle;
  case -2: return Platform::PriorityLowest;
  case -1: return Platform::PriorityBelowNormal;
  case 1: return Platform::PriorityAboveNormal;
  case 2: return Platform::PriorityHighest;
  case 3: return Platform::PriorityTimeCritical;
  default: return Platform::PriorityNormal;
  }
}

bool SetThreadPriorityLevel(ThreadHandle &thread, int32_t level) {
  return Platform::SetThreadPriority(thread.handle, SystemPriorityOfNetworkLevel(level));
}

bool SetCurrentThreadPriorityLevel(int32_t level) {
  return Platform::SetThreadPriority(Platform::CurrentThread(), SystemPriorityOfNetworkLevel(level));
}
