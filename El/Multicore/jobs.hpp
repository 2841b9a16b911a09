#pragma once
// Two ways of using spare processors, both owned by the one job manager:
//  - jobs: long, interruptible units of background work, queued by due
//    time and run one at a time by each job thread ("Job#%d");
//  - micro jobs: a batch of small equal items split into nearly equal
//    ranges, one per micro-job thread ("MJob#%d") and one for the calling
//    thread; threads that finish early take items from the others' ranges.
// Until JobManager::StartThreads runs there are no threads: every batch runs
// on the calling thread, and users of jobs do the work themselves.

#include <atomic>
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Threads/multisync.hpp"
#include "Es/Types/refCount.hpp"

class Job {
public:
  enum State : int32_t {
    StateNew = 0,
    StateQueued = 1,
    StateRunning = 2,
    StateInterrupted = 3,
    StateCancelled = 4,
    StateDone = 5,
  };
  enum Request : int32_t { RequestNone = 0, RequestInterrupt = 1, RequestCancel = 2 };

  Job() = default;
  virtual ~Job() = default;
  Job(const Job &) = delete;
  Job &operator=(const Job &) = delete;

  // The work: true when it finished, false when it stopped early because
  // the request was not 0 (it polls GetRequest).
  virtual bool Run() = 0;

  int32_t GetState() const { return _state.load(); }
  int32_t GetRequest() const { return _request.load(); }
  int32_t GetWorker() const { return _worker.load(); }
  int32_t GetDueTime() const { return _dueTime.load(); }
  // Asks a running job to stop early and become interrupted (it can be
  // queued again with JobManager::Requeue).
  void Interrupt() { RaiseRequest(RequestInterrupt); }

protected:
  // Sets the stop request as it is, lowering included; for a job that
  // stands in for a thread's requests (tests, a driver of its own).
  void SetRequest(int32_t request) { _request.store(request); }

private:
  friend class JobManager;
  friend class JobManagerThread;
  friend class JobQueue;
  void RaiseRequest(int32_t request) {
    int32_t current = _request.load();
    while (current < request && !_request.compare_exchange_weak(current, request)) {
    }
  }

  std::atomic<int32_t> _state{StateNew};
  std::atomic<int32_t> _request{RequestNone};
  std::atomic<int32_t> _worker{-1};
  std::atomic<int32_t> _dueTime{0};
};

// The queue of jobs: a binary min-heap by due time, its lock, and the
// semaphore that counts the jobs announced to the job threads.
class JobQueue {
public:
  JobQueue();
  // Heap insert, then one count on the submit semaphore.
  void Push(Job *job);
  // The job with the earliest due time; false when empty.
  bool Pop(Job *&job);
  // Takes a queued job out (state 4) with its semaphore count; false when
  // the job is not in the queue.
  bool Remove(Job *job);
  // Every queued job becomes cancelled.
  void Clear();
  int Size();

  Platform::Handle SubmitHandle() const { return _submit.GetHandle(); }
  CriticalSection &Lock() { return _lock; }

private:
  void SiftUp(int i);
  void SiftDown(int i);

  AutoArray<Job *> _heap;
  CriticalSection _lock;
  SyncSemaphore _submit;
};

// Called with the per-thread memory of a batch that has a context object.
class MicroJobContext {
public:
  virtual MicroJobContext *CreateThreadContext(void *memory) = 0;
  virtual void ReleaseThreadContext(MicroJobContext *context) = 0;

protected:
  ~MicroJobContext() = default;
};

class IMicroJob {
public:
  // context: the batch's context object on the calling thread (index 0), a
  // worker's own thread context on worker threads (null without one).
  virtual void Run(MicroJobContext *context, int32_t threadIndex) = 0;
  virtual ~IMicroJob() = default;
};

// The batch of micro jobs being run.
struct MicroJobBatch {
  static const int MaxRanges = 32;
  struct Range {
    int32_t start = 0;
    int32_t end = 0;
    // The index of the last item taken, raised atomically.
    std::atomic<int32_t> counter{0x3FFFFFFF};
  };

  IMicroJob **items = nullptr;
  int32_t itemCount = 0;
  int32_t rangeCount = 0;
  Range ranges[MaxRanges];
  // The range each thread index works on; 0 is the calling thread.
  int32_t currentRange[MaxRanges] = {};
  std::atomic<int32_t> activeWorkers{0};
  Platform::Handle batchEvent = nullptr;
  std::atomic<uint32_t> pendingWorkers{0};
  // Raised (and waited on) when a batch starts and when its last worker ends:
  // a worker with nothing to do sleeps on it while the batch event is set.
  std::atomic<uint32_t> serial{0};
};

class JobManagerThread : public RefCount {
public:
  JobManagerThread();
  ~JobManagerThread() override;

  bool Start(int32_t index, JobQueue *queue);
  // Cancels the job when it is this thread's current one and waits until it
  // has returned; false otherwise.
  bool CancelJob(Job *job);
  void CancelCurrent();
  void Stop();

  int32_t GetIndex() const { return _index; }

private:
  static int32_t Body(void *self);
  int32_t Loop();

  int32_t _index = -1;
  SyncHandle _threadHandle;
  SyncEvent _terminate;
  SyncEvent _cancelDone;
  JobQueue *_queue = nullptr;
  Job *_currentJob = nullptr;
  CriticalSection _lock;
};

class MicroJobsThread : public RefCount {
public:
  MicroJobsThread();
  ~MicroJobsThread() override;

  bool Start(int32_t index, MicroJobBatch *batch);
  void Stop();

  int32_t GetIndex() const { return _index; }
  Platform::Handle GetThreadHandle() const { return _threadHandle.GetHandle(); }

private:
  friend class JobManager;
  static int32_t Body(void *self);
  int32_t Loop();

  int32_t _index = 0;
  SyncHandle _threadHandle;
  MicroJobBatch *_batch = nullptr;
  MicroJobContext *_context = nullptr;
  SyncEvent _terminate;
};

class JobManager {
public:
  JobManager();
  ~JobManager();
  JobManager(const JobManager &) = delete;
  JobManager &operator=(const JobManager &) = delete;

  // Makes processors - 1 threads of each kind (at most 31); nothing with
  // fewer than two processors or when the threads exist already.
  void StartThreads();
  // Cancels every queued job, then stops and releases every thread.
  void StopThreads();

  // Queues a job due delayMs from now. The delay orders the queue; it does
  // not hold the job back when a thread is free.
  void Submit(Job *job, int32_t delayMs);
  // Queues an interrupted job again, keeping its due time.
  void Requeue(Job *job);
  void Cancel(Job *job);
  void CancelAll();

  // Runs every item once and returns when all have run.
  void RunMicroJobs(MicroJobContext *context, int32_t contextStep, IMicroJob **items, int32_t count);

  int JobThreadCount() const { return _jobThreads.Size(); }
  int MicroJobThreadCount() const { return _microJobThreads.Size(); }
  JobQueue &Queue() { return _queue; }

private:
  AutoArray<Ref<JobManagerThread>> _jobThreads;
  JobQueue _queue;
  AutoArray<Ref<MicroJobsThread>> _microJobThreads;
  MicroJobBatch _batch;
  int32_t _maxRanges = 31;
};

// The one job manager, made on first use and stopped at the end of the process.
JobManager &GetJobManager();

namespace MicroJobs {
// Runs a batch through the job manager.
void Run(MicroJobContext *context, int32_t contextStep, IMicroJob **items, int32_t count);
// The first item of each of rangeCount ranges over count items, and count
// at starts[rangeCount]: the first count % rangeCount ranges hold one more.
void SplitRanges(int32_t count, int32_t rangeCount, int32_t *starts);
} // namespace MicroJobs

// Calls each item's Run (context, 0) in order on the calling thread.
void RunMicroJobsSerially(MicroJobContext *context, int32_t contextStep, IMicroJob **items,
                          int32_t count);

// The forced processor count when above 0, else the processors the process
// may run on; 0 when they cannot be read.
int32_t GetCpuCount();
// Forces the processor count and restricts the process to its first n
// processors (at least one).
void ForceProcessAffinity(int32_t n);
// Sets the calling thread to normal priority once the spin budget is used up.
void RaiseToNormalAfterSpin(int32_t remainingSpins);
