#pragma once
// The host's wait objects: events, semaphores, mutexes, threads and processes
// behind one handle type, with waits for one or several of them (any or all)
// and a time-out. Every other part of the library reaches threads and wait
// objects through these functions; they are built over the standard library
// and POSIX and keep the semantics the rest of the code relies on:
//  - a handle is counted: DuplicateHandle adds a reference, CloseHandle drops
//    one; the object lives while any handle or a running thread holds it;
//  - a mutex is recursive and owned by a thread; a thread that ends while it
//    owns one leaves it abandoned, and the next wait that takes it says so;
//  - an automatic-reset event or a semaphore is taken by the wait that
//    returns it; a pulse wakes the threads that wait at that moment;
//  - a thread object is signalled when its thread has ended;
//  - a timer is signalled at its due time and then once per period.
//
// Thread ids are small numbers given out by this layer (never 0).

#include <cstddef>
#include <cstdint>

namespace Platform {

struct Object;
using Handle = Object *;

// Time-out without limit.
constexpr uint32_t Infinite = 0xFFFFFFFFu;

// Results of the waits.
constexpr uint32_t WaitObject0 = 0;
constexpr uint32_t WaitAbandoned0 = 0x80;
constexpr uint32_t WaitTimeout = 258;
constexpr uint32_t WaitFailed = 0xFFFFFFFFu;
// The most handles one wait takes.
constexpr uint32_t MaxWaitObjects = 64;

// Exit code of a thread or process that is still running.
constexpr int32_t StillActive = 259;

// System priorities of threads.
constexpr int32_t PriorityIdle = -15;
constexpr int32_t PriorityLowest = -2;
constexpr int32_t PriorityBelowNormal = -1;
constexpr int32_t PriorityNormal = 0;
constexpr int32_t PriorityAboveNormal = 1;
constexpr int32_t PriorityHighest = 2;
constexpr int32_t PriorityTimeCritical = 15;
// GetThreadPriority without a thread.
constexpr int32_t PriorityError = 0x7FFFFFFF;

// Drops one reference; false for a null handle.
bool CloseHandle(Handle handle);
// A second handle of the same object; null for null.
Handle DuplicateHandle(Handle handle);

// Events. Created without a name.
Handle CreateEvent(bool manualReset, bool initiallySignalled);
bool SetEvent(Handle event);
bool ResetEvent(Handle event);
// Wakes the threads waiting at this moment (one of them for an automatic
// event) and leaves the event not signalled.
bool PulseEvent(Handle event);

// Semaphores: null when initial < 0, maximum <= 0 or initial > maximum.
Handle CreateSemaphore(int32_t initialCount, int32_t maximumCount);
// False (and no change) when count < 1 or the maximum would be exceeded.
bool ReleaseSemaphore(Handle semaphore, int32_t count, int32_t *previousCount);

// Recursive mutexes owned by a thread.
Handle CreateMutex(bool initiallyOwned);
// False when the calling thread does not own the mutex.
bool ReleaseMutex(Handle mutex);

// Timers. A set timer becomes signalled dueMs after the call and then every
// periodMs (0: once); an automatic-reset timer is taken by the wait that
// returns it. Cancelling stops further firings and keeps the signalled state.
Handle CreateWaitableTimer(bool manualReset);
bool SetWaitableTimer(Handle timer, uint32_t dueMs, uint32_t periodMs);
bool CancelWaitableTimer(Handle timer);

// Waits. A null handle or a handle of the wrong kind fails the wait
// (WaitFailed). Results: WaitObject0 + i, WaitAbandoned0 + i, WaitTimeout.
uint32_t WaitForSingle(Handle handle, uint32_t timeoutMs);
uint32_t WaitForMultiple(uint32_t count, const Handle *handles, bool waitAll, uint32_t timeoutMs);
// Signals one object (sets an event, releases one count of a semaphore or
// releases a mutex) and starts waiting for another in one step, so that no
// signal given in between is missed.
uint32_t SignalAndWait(Handle toSignal, Handle toWait, uint32_t timeoutMs);

// Threads.
using ThreadEntry = int32_t (*)(void *argument);

uint32_t CurrentThreadId();
// The calling thread's own object, not counted (like a pseudo handle): pass
// it to DuplicateHandle for a handle that can be kept.
Handle CurrentThread();
// Creates a thread that runs entry(argument); when suspended, it starts
// only once ResumeThread brings its suspend count to 0. stackSize 0 means
// the default; smaller sizes are raised to what the host needs.
Handle CreateThread(size_t stackSize, ThreadEntry entry, void *argument, bool suspended,
                    uint32_t *threadId);
// 0 for a handle that is not a thread.
uint32_t ThreadIdOf(Handle thread);
// The system priority is recorded on the thread object and reported back;
// the host scheduler is left alone (an unprivileged process could never raise
// a thread again after lowering it).
bool SetThreadPriority(Handle thread, int32_t priority);
int32_t GetThreadPriority(Handle thread);
// Previous suspend count, -1 on failure. Only a thread that has not begun
// running can be held: suspending a running thread fails.
int32_t SuspendThread(Handle thread);
int32_t ResumeThread(Handle thread);
// StillActive while the thread runs.
bool GetExitCodeThread(Handle thread, int32_t *exitCode);
// Names a thread of this process for debuggers (the host keeps 15
// characters). Unknown ids are ignored.
void SetThreadName(uint32_t threadId, const char *name);
void Sleep(uint32_t ms);
// Milliseconds of a monotonic clock (wraps around like a 32-bit tick count).
uint32_t TickCount();

// Processors the process may run on: bit i for processor i (the first 64);
// 0 when the set cannot be read.
uint64_t ProcessAffinityMask();
// Restricts the calling thread, and the threads it starts from now on, to
// the processors of the mask. False when the host refuses.
bool SetProcessAffinityMask(uint64_t mask);
// A short pause inside a spin loop.
void ProcessorPause();

// Processes: a handle that becomes signalled when the process ends; null
// when the process does not exist.
Handle OpenProcess(uint32_t processId);
// StillActive while the process runs; false when the code cannot be read
// (only the parent of a process can read it here).
bool GetExitCodeProcess(Handle process, int32_t *exitCode);

} // namespace Platform
