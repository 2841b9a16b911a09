#pragma once
// The freeze watchdog: a thread that expects regular signs of life from the
// main thread (GlobalAlive gives one). While watching is active (a positive
// active count) and the main thread stays silent beyond the limit, it writes a
// "FROZEN" report of the main thread through the installed report writer, and
// after 30 s without a sign of life it ends the process with exit code 1.
//
// Signs of life set a flag that the watchdog takes at the end of each wait
// (at most 2 s, or the limit when it is shorter), so a sign of life costs no
// system call; the main thread counts as silent after a whole wait without one.
// The thread itself starts when watching first becomes active: until then it
// would have nothing to report, and a program that never asks for watching
// makes no thread.
//
// Command-line switches (after '-' or '/', any case): "nofreezecheck" turns it
// off, "freezecheck" turns it on under a debugger, "hidedebugger" makes a
// debugger count as absent.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "Es/Platform/crashSignals.hpp"

// Writes the report of a paused thread (title, its registers, whether to skip
// the application's own sections). It runs while the main thread is paused,
// so it must not allocate or take locks the main thread could hold.
using FrozenReportWriter = void (*)(const char *title, const Platform::CpuContext &context, bool skipApplication);
// Installs the writer (the crash report does); returns the previous one.
FrozenReportWriter SetFrozenReportWriter(FrozenReportWriter writer);
// The installed writer; null when none is.
FrozenReportWriter GetFrozenReportWriter();

class FreezeWatchdogThread {
public:
  // Notes the calling thread as the main thread; the watching thread starts
  // with the first positive active count.
  FreezeWatchdogThread();
  // Tells the thread to end and waits for it before closing its events.
  ~FreezeWatchdogThread();
  FreezeWatchdogThread(const FreezeWatchdogThread &) = delete;
  FreezeWatchdogThread &operator=(const FreezeWatchdogThread &) = delete;

  void AddActive(int delta);
  int32_t Active();
  int32_t SetLimit(int32_t limit); // returns the old limit; lock-free
  int32_t Limit();
  bool IsLimitBelow60s();
  void SignalAlive();
  // Whether the watching thread was started.
  bool ThreadStarted() const { return _started.load(std::memory_order_acquire); }

private:
  void Run();
  enum class Woken { Exit, Alive, Timeout };
  Woken Wait(uint32_t ms);

  std::mutex _lock;
  std::condition_variable _wake;
  // Atomic rather than under the lock, so a signal handler can set the limit.
  std::atomic<int32_t> _limit{-1};
  std::atomic<int32_t> _active{0};
  bool _exit = false;
  std::atomic<bool> _alive{false};
  uint32_t _mainThreadId = 0;
  std::once_flag _startOnce;
  std::atomic<bool> _started{false};
  std::thread _thread;
};

class FreezeWatchdog {
public:
  // Reads the switches from commandLine (arguments as one text) with the
  // given debugger state and starts the watchdog when wanted.
  FreezeWatchdog(const char *commandLine, bool debuggerPresent);
  ~FreezeWatchdog();
  FreezeWatchdog(const FreezeWatchdog &) = delete;
  FreezeWatchdog &operator=(const FreezeWatchdog &) = delete;

  void Start();
  void ForgetDebugger();
  // A sign of life: cheap when the last one was not yet taken.
  void Alive();
  void SetLimit(int32_t limitMs);
  // The time limit in ms; -1 while no limit is set or the watchdog does not
  // run.
  int32_t Limit() { return _thread ? _thread->Limit() : -1; }
  // Stores the limit only (no sign of life): for a signal handler.
  void SetLimitInHandler(int32_t limitMs);
  void Suspend();
  void Resume();
  bool IsSuspended();

  bool DebuggerPresent() const { return _debuggerPresent; }
  bool FreezeCheck() const { return _freezeCheck; }
  bool Running() const { return _thread != nullptr; }

private:
  bool _debuggerPresent = false;
  bool _freezeCheck = true;
  FreezeWatchdogThread *_thread = nullptr;
};

// The process's watchdog; null until StartFreezeWatchdog.
extern std::atomic<FreezeWatchdog *> GFreezeWatchdog;
// Builds GFreezeWatchdog from the frame's command line and the host's tracer
// state (programs call it first thing, after storing their command line);
// a second call returns the same object.
FreezeWatchdog *StartFreezeWatchdog();
// Ends and destroys GFreezeWatchdog.
void StopFreezeWatchdog();
