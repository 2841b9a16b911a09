#pragma once
// Threads of three kinds:
//  - thread objects (MultiThread::ThreadBase): own their thread, its
//    priority and stack size, start it through the chain of thread hooks and
//    decide how their thread waits on blockers;
//  - named, numbered threads (CreateThreadNamed) recorded in a thread list;
//  - the minimal start/join/priority functions of the network code.

#include <atomic>
#include <cstdint>

#include "Es/Strings/rString.hpp"
#include "Es/Threads/multisync.hpp"
#include "Es/Platform/sysSync.hpp"

namespace TalmukLibs {

class IMultiInterface {
public:
  virtual void *GetInterface(int32_t interfaceId) { return nullptr; }

protected:
  ~IMultiInterface() = default;
};

} // namespace TalmukLibs

namespace MultiThread {

class IRunnable : public TalmukLibs::IMultiInterface {
public:
  void *GetInterface(int32_t interfaceId) override { return nullptr; }
  virtual ~IRunnable() = default;
  // The body; returns the exit code.
  virtual int32_t Run() = 0;
};

// The thread of a thread object as a blocker: Wait waits for the thread to
// end (true at once when there is no thread).
class ThreadBase_InfoStruct : public IBlocker {
public:
  bool Wait(uint32_t timeoutMs = Platform::Infinite) override;
  void Release() override {}

  std::atomic<uint32_t> _threadId{0};
  std::atomic<Platform::Handle> _threadHandle{nullptr};
  // Owner lock guarding start, adoption and these fields.
  uint32_t _lock = 0;
};

// Priority levels of thread objects.
enum ThreadPriorityLevel : int32_t {
  ThreadPriorityIdle = 0,
  ThreadPriorityBelowNormal = 1,
  ThreadPriorityNormal = 2,
  ThreadPriorityAboveNormal = 3,
  ThreadPriorityHighest = 4,
  ThreadPriorityTimeCritical = 5,
};

// The system priority of a level; any unknown level is normal.
int32_t SystemPriorityOfLevel(int32_t level);

class ThreadBase : public IRunnable {
public:
  ThreadBase() : ThreadBase(ThreadPriorityNormal, 0) {}
  ThreadBase(int32_t priority, int32_t stackSize);
  // Destroying the object of a running thread from another thread stops the
  // process ("Critical:Destroying running thread! Application aborted.").
  ~ThreadBase() override;
  ThreadBase(const ThreadBase &) = delete;
  ThreadBase &operator=(const ThreadBase &) = delete;

  // Run on the new thread before Run; false skips Run (exit code -1).
  virtual bool Init() { return true; }
  // Run on the thread after Run, or after a failed Init.
  virtual void Done(bool initFailed) {}
  virtual IRunnable *GetRunnable() { return this; }
  virtual int32_t GetThreadTag() { return 0; }
  // How this object's thread waits on blockers.
  virtual bool WaitObjects(WaitList &list, uint32_t timeoutMs) { return StandardWait(list, timeoutMs); }

  // False when the thread is running already or cannot be made.
  bool Start(bool suspended = false, const void *securityAttributes = nullptr);
  // True when the thread ended within the time-out; false without a thread
  // or on the thread itself.
  bool Join(uint32_t timeoutMs = Platform::Infinite);
  bool IsRunning();
  void SetPriority(int32_t level);
  int32_t GetPriority() const { return _priority; }
  int32_t GetStackSize() const { return _stackSize; }
  // The new suspend count, 0 without a thread or on failure.
  int32_t Suspend();
  // The previous suspend count, -1 without a thread.
  int32_t Resume();
  // Platform::StillActive while the thread runs; -1 without a thread.
  int32_t ExitCode();
  bool IsCurrent() const;
  // Runs the body on the calling thread; -1 when the object has had a
  // thread already or the calling thread runs a thread object.
  int32_t RunHere();

  uint32_t GetThreadId() const { return _info._threadId.load(); }
  Platform::Handle GetThreadHandle() const { return _info._threadHandle.load(); }
  IBlocker &GetBlocker() { return _info; }

  // The thread object of the calling thread, or null.
  static ThreadBase *CurrentThreadObject();

private:
  friend class ThreadBase_StartupClass;
  static void SetCurrentThreadObject(ThreadBase *thread);

  ThreadBase_InfoStruct _info;
  int32_t _priority;
  int32_t _stackSize;
};

// A link of the chain every thread object's thread runs through. A hook
// that is not the library's own must call the next hook's Run itself.
class ThreadHook {
public:
  virtual ~ThreadHook();
  virtual int32_t Run(ThreadBase *thread) = 0;

  ThreadHook *_next = nullptr;
};

bool AddThreadHook(ThreadHook *hook);
bool RemoveThreadHook(ThreadHook *hook);
// The entry of every thread started by ThreadBase::Start: takes the hook
// list's lock and calls the first hook.
int32_t RunThread(ThreadBase *thread);
// A hook calls this once it no longer needs the list.
void ReleaseThreadHookLock();

// The library's own hook, the last of the chain: names the thread, records
// the thread object and runs Init, Run and Done.
class ThreadBase_StartupClass : public ThreadHook {
public:
  int32_t Run(ThreadBase *thread) override;
};

} // namespace MultiThread

// Named threads and the thread list.
using ThreadEntryFunction = Platform::ThreadEntry;

// Creates a thread with its name (or none), number and system priority, and
// records it; the new thread takes over the creating thread's floating-point
// settings. Null on failure.
Platform::Handle CreateThreadNamed(int32_t stackSize, ThreadEntryFunction entry, void *argument,
                                  int32_t threadNumber, int32_t systemPriority, const char *name,
                                  uint32_t *threadId);
// -1 for a thread that was not recorded.
int32_t ThreadNumberOf(uint32_t threadId);
// Empty for a thread that was not recorded.
RString ThreadNameOf(uint32_t threadId);
// Adds a record unless one with this id exists.
void RegisterThread(uint32_t threadId, int32_t threadNumber, const char *name);
// Thread id 0xFFFFFFFF means the calling thread.
void NameThreadForDebugger(uint32_t threadId, const char *name);
void ThreadSleep(uint32_t ms);

// Thread functions of the network code.
class ThreadHandle {
public:
  ThreadHandle() = default;
  ThreadHandle(const ThreadHandle &other);
  ThreadHandle &operator=(const ThreadHandle &other);
  ~ThreadHandle();

  Platform::Handle handle = nullptr;
  uint32_t id = 0;
};

// A negative stack size means the default. The thread runs at once; the out
// object gets a handle of it and its id.
bool StartThread(ThreadHandle *thread, int32_t stackSize, ThreadEntryFunction entry, void *argument);
// Waits without limit. With an exit code out, the result tells whether it
// was read.
bool JoinThread(ThreadHandle &thread, int32_t *exitCode);
// The calling thread's id and a handle of it (the handle held before is closed).
void CurrentThreadHandle(ThreadHandle &thread);
// Levels -3 idle, -2 lowest, -1 below normal, 0 normal, 1 above normal,
// 2 highest, 3 time critical; other values are clamped.
bool SetThreadPriorityLevel(ThreadHandle &thread, int32_t level);
bool SetCurrentThreadPriorityLevel(int32_t level);
int32_t SystemPriorityOfNetworkLevel(int32_t level);
