/*
 * Runs work on two kinds of threads: single jobs taken from a queue ordered by due time, and
 * batches of small items shared between the calling thread and a set of workers. A submitted job
 * goes into the queue, whose semaphore wakes a job thread that pops it, runs it and settles its
 * final state; cancelling either removes it from the queue or raises a request and waits for that
 * thread. A batch is split into ranges in one shared record, an event wakes the workers, and the
 * caller works along and waits until the last worker has left.
 */
#include "El/Multicore/jobs.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "Es/Framework/appFrame.hpp"
#include "Es/Threads/multithread.hpp"

// Where the checks of this file report from.
static const char *const JobsSource = "El/multicore/jobs";
static const int JobThreadHandleLine = 65;
static const int MicroJobsThreadHandleLine = 208;
static const int RangesEndLine = 557;

static const char *const CancelBrokenMessage =
    "Cancel job did not lock the submit semaphore, lock count broken";
static const char *const JobNotFoundMessage =
    "Announced job not found in the queue, lock count recovered after Cancel job.";
static const char *const CannotCreateJobThreadMessage = "Cannot create job manager thread";
static const char *const CannotCreateMicroJobsThreadMessage = "Cannot create micro jobs thread";
static const char *const AffinityForcedMessage = "Process afinity forced to %x";

static const int32_t JobThreadStack = 65536;
static const int32_t MicroJobsThreadStack = 524288;
static const uint32_t WaitScopeColor = 0xFFC000C0u;
static const int32_t SpinBudget = 1000;

// Zero or less means no forced count, and GetCpuCount then counts the affinity mask.
static std::atomic<int32_t> GForcedCpuCount{0};

// Job queue.

JobQueue::JobQueue() : _lock(true), _submit(0, 0x7FFFFFFF) {}

void JobQueue::SiftUp(int i) {
  while (i > 0) {
    int parent = (i - 1) / 2;
    // Stopping on equal times saves swaps, but jobs with the same due time have no guaranteed
    // order.
    if (_heap[parent]->GetDueTime() <= _heap[i]->GetDueTime()) break;
    std::swap(_heap[parent], _heap[i]);
    i = parent;
  }
}

// Works on an empty heap as well: with n = 0 neither child test passes and nothing is read, which
// Pop relies on after taking the last job.
void JobQueue::SiftDown(int i) {
  const int n = _heap.Size();
  for (;;) {
    int smallest = i;
    int left = 2 * i + 1, right = 2 * i + 2;
    if (left < n && _heap[left]->GetDueTime() < _heap[smallest]->GetDueTime()) smallest = left;
    if (right < n && _heap[right]->GetDueTime() < _heap[smallest]->GetDueTime()) smallest = right;
    if (smallest == i) return;
    std::swap(_heap[smallest], _heap[i]);
    i = smallest;
  }
}

void JobQueue::Push(Job *job) {
  std::lock_guard<CriticalSection> guard(_lock);
  int i = _heap.Add(job);
  SiftUp(i);
  // One count per queued job, released only once the job is in the heap, so a thread woken by it
  // can find it.
  _submit.Release(1);
}

// The caller has already taken one count from the semaphore. False means that the job announced by
// that count was removed in the meantime.
bool JobQueue::Pop(Job *&job) {
  std::lock_guard<CriticalSection> guard(_lock);
  int n = _heap.Size();
  if (n == 0) return false;
  job = _heap[0];
  std::swap(_heap[0], _heap[n - 1]);
  _heap.Delete(n - 1);
  SiftDown(0);
  return true;
}

bool JobQueue::Remove(Job *job) {
  std::lock_guard<CriticalSection> guard(_lock);
  int n = _heap.Size();
  int i = 0;
  while (i < n && _heap[i] != job) ++i;
  if (i == n) return false;
  // Takes back the count of the removed job. This fails when job threads have already taken every
  // count but not yet popped; one of them may then find the queue empty, which Loop tolerates.
  if (!_submit.TryWait()) LogDebugLine("%s", CancelBrokenMessage);
  job->_state = Job::StateCancelled;
  _heap[i] = _heap[n - 1];
  _heap.Delete(n - 1);
  // The entry moved into the gap may come from another branch, so it can be too early or too late
  // for its place; at most one of the two sifts moves it. If the last entry was removed, index i
  // no longer exists.
  if (i < n - 1) {
    SiftUp(i);
    SiftDown(i);
  }
  return true;
}

void JobQueue::Clear() {
  std::lock_guard<CriticalSection> guard(_lock);
  for (Job *job : _heap) {
    _submit.TryWait();
    job->_state = Job::StateCancelled;
  }
  _heap.Clear();
}

int JobQueue::Size() {
  std::lock_guard<CriticalSection> guard(_lock);
  return _heap.Size();
}

// Job thread.

JobManagerThread::JobManagerThread() : _terminate(false), _cancelDone(false), _lock(true) {}

JobManagerThread::~JobManagerThread() { Stop(); }

bool JobManagerThread::Start(int32_t index, JobQueue *queue) {
  if (_threadHandle.GetHandle()) FailedAssertion(JobsSource, JobThreadHandleLine, "!_threadHandle");
  // The index and queue must be set before the thread is created, because Loop may read them at
  // once.
  _index = index;
  _queue = queue;
  char name[32];
  std::snprintf(name, sizeof name, "Job#%d", int(index + 1));
  Platform::Handle handle =
      CreateThreadNamed(JobThreadStack, Body, this, index + 1, Platform::PriorityLowest, name, nullptr);
  if (!handle) {
    LogReportLine("%s", CannotCreateJobThreadMessage);
    return false;
  }
  _threadHandle.SetHandle(handle);
  return true;
}

int32_t JobManagerThread::Body(void *self) { return static_cast<JobManagerThread *>(self)->Loop(); }

int32_t JobManagerThread::Loop() {
  Platform::Handle terminate = _terminate.GetHandle();
  Platform::Handle submit = _queue->SubmitHandle();
  Platform::Handle *handles[2] = {&terminate, &submit};
  for (;;) {
    // Result 1 is the submit semaphore, second in the array; anything else, including the
    // terminate event, ends the thread.
    if (WaitForAny(handles, 2, -1) != 1) return 0;

    Job *job = nullptr;
    {
      // The current job is set under the thread's lock, so a cancel that
      // no longer finds the job in the queue finds it here.
      std::lock_guard<CriticalSection> guard(_lock);
      // Pop takes the queue's lock inside this thread's lock. Keep that order: taking a thread's
      // lock while holding the queue's could deadlock.
      if (!_queue->Pop(job)) {
        LogDebugLine("%s", JobNotFoundMessage);
        continue;
      }
      _currentJob = job;
    }
    // The worker first: whoever sees the job running also sees which thread runs it.
    job->_worker = _index;
    job->_state = Job::StateRunning;
    // Run is called without the lock, so that a cancel can raise its request while the job is
    // working.
    bool finished = job->Run();

    std::lock_guard<CriticalSection> guard(_lock);
    _currentJob = nullptr;
    // A job that finished despite an interrupt request counts as done; a cancel request still
    // wins.
    if (finished && job->_request.load() == Job::RequestInterrupt) job->_request = Job::RequestNone;
    job->_worker = -1;
    switch (job->_request.load()) {
    case Job::RequestNone:
      job->_state = Job::StateDone;
      break;
    case Job::RequestInterrupt:
      job->_request = Job::RequestNone;
      job->_state = Job::StateInterrupted;
      break;
    default:
      job->_request = Job::RequestNone;
      job->_state = Job::StateCancelled;
      // Signalled after the final state is written, so the waiting canceller sees the job as
      // cancelled and its request already cleared.
      _cancelDone.Set();
      break;
    }
  }
}

bool JobManagerThread::CancelJob(Job *job) {
  _lock.Lock();
  // Matching and raising the request under one lock ensures that Loop has yet to settle this job,
  // so the signal waited for below will come. The null test matters because an idle thread's
  // current job is null too.
  if (_currentJob != job || !job) {
    _lock.Unlock();
    return false;
  }
  job->RaiseRequest(Job::RequestCancel);
  _lock.Unlock();
  // Wait only after unlocking: Loop needs the lock to settle the job. For the same reason a job
  // must not cancel itself from inside Run, since the signal comes only after Run returns.
  _cancelDone.Wait();
  return true;
}

void JobManagerThread::CancelCurrent() {
  _lock.Lock();
  Job *job = _currentJob;
  if (!job) {
    _lock.Unlock();
    return;
  }
  job->RaiseRequest(Job::RequestCancel);
  _lock.Unlock();
  _cancelDone.Wait();
}

void JobManagerThread::Stop() {
  Platform::Handle handle = _threadHandle.GetHandle();
  if (!handle) return;
  // Terminate is set before the cancel, so the thread finds it when it goes back to waiting.
  // Closing the handle at the end makes a second Stop, such as the destructor's, do nothing.
  _terminate.Set();
  CancelCurrent();
  Platform::WaitForSingle(handle, Platform::Infinite);
  _threadHandle.Close();
}

// Micro-job thread.

MicroJobsThread::MicroJobsThread() : _terminate(false) {}

MicroJobsThread::~MicroJobsThread() { Stop(); }

bool MicroJobsThread::Start(int32_t index, MicroJobBatch *batch) {
  if (_threadHandle.GetHandle())
    FailedAssertion(JobsSource, MicroJobsThreadHandleLine, "!_threadHandle");
  _index = index;
  _batch = batch;
  char name[32];
  std::snprintf(name, sizeof name, "MJob#%d", int(index + 1));
  Platform::Handle handle = CreateThreadNamed(MicroJobsThreadStack, Body, this, index + 1,
                                             Platform::PriorityNormal, name, nullptr);
  if (!handle) {
    LogReportLine("%s", CannotCreateMicroJobsThreadMessage);
    return false;
  }
  _threadHandle.SetHandle(handle);
  return true;
}

void MicroJobsThread::Stop() {
  Platform::Handle handle = _threadHandle.GetHandle();
  if (!handle) return;
  _terminate.Set();
  Platform::WaitForSingle(handle, Platform::Infinite);
  _threadHandle.Close();
}

int32_t MicroJobsThread::Body(void *self) { return static_cast<MicroJobsThread *>(self)->Loop(); }

namespace {

// Takes items as thread index `thread`: from its current range while it has
// some, then one item from the first other range (in `order`) that still has
// one, which becomes the current range.
void WorkOnBatch(MicroJobBatch &batch, int32_t thread, const int32_t *order, int32_t orderCount,
                 MicroJobContext *context) {
  // A reference, so moving to another range below also updates the batch record.
  int32_t &current = batch.currentRange[thread];
  for (;;) {
    MicroJobBatch::Range &own = batch.ranges[current];
    // The counter starts at start - 1 and the atomic add gives each item to one thread only: for
    // start 5 the first taker gets 4 + 1 = 5. Failed tries push the counter further past the end,
    // where it keeps failing.
    int32_t item = own.counter.fetch_add(1) + 1;
    if (item < own.end) {
      batch.items[item]->Run(context, thread);
      continue;
    }
    bool found = false;
    for (int32_t k = 0; k < orderCount && !found; ++k) {
      MicroJobBatch::Range &other = batch.ranges[order[k]];
      item = other.counter.fetch_add(1) + 1;
      if (item < other.end) {
        current = order[k];
        batch.items[item]->Run(context, thread);
        found = true;
      }
    }
    // Ranges are never refilled during a batch, so one fruitless pass means that all items are
    // taken, though other threads may still be running theirs.
    if (!found) return;
  }
}

} // namespace

int32_t MicroJobsThread::Loop() {
  Platform::Handle terminate = _terminate.GetHandle();
  Platform::Handle batchEvent = _batch->batchEvent;
  Platform::Handle *handles[2] = {&terminate, &batchEvent};
  const uint32_t bit = 1u << _index;
  for (;;) {
    if (WaitForAny(handles, 2, -1) != 1) return 0;
    if (_batch->pendingWorkers.load() & bit) {
      // Clearing its own bit makes the worker join each batch once, although the event stays set,
      // and tells the caller that this worker has woken.
      _batch->pendingWorkers.fetch_and(~bit);
      _batch->pendingWorkers.notify_all();
      MicroJobBatch &batch = *_batch;
      const int32_t r = batch.rangeCount;
      int32_t order[MicroJobBatch::MaxRanges];
      // Each worker starts looking for spare items just after its own range, which spreads the
      // threads out: index 2 of 4 ranges gives 3, 0, 1.
      for (int32_t k = 1; k < r; ++k) order[k - 1] = (_index + k) % r;
      WorkOnBatch(batch, _index, order, r - 1, _context);
      // fetch_sub returns the old value, so 1 marks the last worker; raising the serial wakes
      // those asleep in the branch below.
      if (batch.activeWorkers.fetch_sub(1) == 1) {
        batch.serial.fetch_add(1);
        batch.serial.notify_all();
      }
      batch.activeWorkers.notify_all();
    } else {
      Platform::SetThreadPriority(Platform::CurrentThread(), Platform::PriorityLowest);
      // Done with this batch (or not part of it): the batch event stays set
      // until the last worker ends, so this thread sleeps until then (or
      // until a batch that needs it starts) instead of spinning on the event.
      MicroJobBatch &batch = *_batch;
      for (;;) {
        // The serial is read before the conditions. If either changes afterwards the serial
        // changes too and the wait returns at once, so no wake-up is lost.
        uint32_t serial = batch.serial.load();
        if ((batch.pendingWorkers.load() & bit) || batch.activeWorkers.load() == 0) break;
        batch.serial.wait(serial);
      }
      Platform::ProcessorPause();
    }
  }
}

// Job manager.

JobManager::JobManager() : _queue() {
  _batch.batchEvent = Platform::CreateEvent(true, false);
  _maxRanges = 31;
}

JobManager::~JobManager() {
  // The threads must end before the event is closed, because the workers wait on it.
  StopThreads();
  Platform::CloseHandle(_batch.batchEvent);
  _batch.batchEvent = nullptr;
}

void JobManager::StartThreads() {
  // A second start would give thread indices beyond the batch's ranges.
  if (_jobThreads.Size() > 0 || _microJobThreads.Size() > 0) return;
  int32_t n = GetCpuCount();
  if (n < 2) return;
  // One less than the processor count, as the caller of a batch works too: 8 processors give 7
  // threads of each kind. The limit of 31 keeps worker indices 1..31 within the 32-bit pending
  // mask.
  int32_t count = n <= 32 ? n - 1 : 31;
  for (int32_t k = 1; k <= count; ++k) {
    Ref<MicroJobsThread> thread = new MicroJobsThread;
    if (thread->Start(k, &_batch)) _microJobThreads.Add(thread);
  }
  for (int32_t k = 0; k < count; ++k) {
    Ref<JobManagerThread> thread = new JobManagerThread;
    if (thread->Start(k, &_queue)) _jobThreads.Add(thread);
  }
}

void JobManager::StopThreads() {
  // Emptying the queue first keeps the job threads from taking new work while they are being
  // stopped.
  _queue.Clear();
  _jobThreads.Clear();
  _microJobThreads.Clear();
}

void JobManager::Submit(Job *job, int32_t delayMs) {
  std::lock_guard<CriticalSection> guard(_queue.Lock());
  // State and due time must be set before Push, since a thread may pop the job immediately. The
  // due time only orders the queue; Pop does not compare it with the clock.
  job->_state = Job::StateQueued;
  job->_dueTime = GetAppTimeMs() + delayMs;
  _queue.Push(job);
}

void JobManager::Requeue(Job *job) {
  std::lock_guard<CriticalSection> guard(_queue.Lock());
  // The old due time is kept, so the job goes ahead of those due later.
  job->_state = Job::StateQueued;
  _queue.Push(job);
}

void JobManager::Cancel(Job *job) {
  switch (job->GetState()) {
  case Job::StateQueued:
    // A job thread may pop the job after its state was read; Remove then fails and the search goes
    // on among the running jobs.
    if (_queue.Remove(job)) return;
    [[fallthrough]];
  case Job::StateRunning:
    for (auto &thread : _jobThreads)
      if (thread->CancelJob(job)) return;
    return;
  case Job::StateInterrupted:
    // An interrupted job is neither queued nor running, so changing its state is enough.
    job->_state = Job::StateCancelled;
    return;
  default:
    return;
  }
}

void JobManager::CancelAll() {
  _queue.Clear();
  for (auto &thread : _jobThreads) thread->CancelCurrent();
}

// The calling thread takes part as thread 0 and returns when all items have run. There is a single
// batch record and no lock around it, so calls must not overlap or be made from inside an item.
void JobManager::RunMicroJobs(MicroJobContext *context, int32_t contextStep, IMicroJob **items,
                              int32_t n) {
  int32_t w = _microJobThreads.Size();
  if (w == 0 || n <= 1) {
    RunMicroJobsSerially(context, contextStep, items, n);
    return;
  }
  // One range belongs to the caller, so 31 ranges allow at most 30 workers.
  if (w > _maxRanges - 1) w = _maxRanges - 1;
  const int32_t r = w + 1;

  // Per-worker memory for the thread contexts: 1 KB here, more from the heap.
  alignas(16) char local[1024];
  std::unique_ptr<char[]> heap;
  char *memory = local;
  if (context) {
    // Only workers need a block, as the caller uses the given context itself. A step of 256 with 7
    // workers needs 1792 bytes and goes to the heap.
    size_t bytes = size_t(contextStep > 0 ? contextStep : 0) * size_t(w);
    if (bytes > sizeof local) {
      heap.reset(new char[bytes]);
      memory = heap.get();
    }
    for (int32_t i = 0; i < w; ++i)
      _microJobThreads[i]->_context = context->CreateThreadContext(memory + size_t(i) * size_t(contextStep));
  } else {
    for (int32_t i = 0; i < w; ++i) _microJobThreads[i]->_context = nullptr;
  }

  MicroJobBatch &batch = _batch;
  batch.items = items;
  batch.itemCount = n;
  batch.rangeCount = r;
  batch.activeWorkers = w;

  int32_t starts[MicroJobBatch::MaxRanges + 1];
  MicroJobs::SplitRanges(n, r, starts);
  for (int32_t i = 0; i < r; ++i) {
    batch.ranges[i].start = starts[i];
    batch.ranges[i].end = starts[i + 1];
    batch.currentRange[i] = i;
  }
  if (starts[r] != n) FailedAssertion(JobsSource, RangesEndLine, "current==jobsCount");

  MemoryFence();
  // Setting the counters opens the ranges, so the items and range ends must already be in place.
  for (int32_t i = 0; i < r; ++i) batch.ranges[i].counter = batch.ranges[i].start - 1;
  MemoryFence();
  // Sets bits 1..w and leaves out bit 0, the caller: w = 3 gives 16 - 2 = 14.
  batch.pendingWorkers = (2u << w) - 2u;
  MemoryFence();
  batch.serial.fetch_add(1);
  batch.serial.notify_all();

  for (int32_t i = 0; i < w; ++i)
    Platform::SetThreadPriority(_microJobThreads[i]->GetThreadHandle(), Platform::PriorityNormal);
  Platform::SetEvent(batch.batchEvent);

  int32_t order[MicroJobBatch::MaxRanges];
  for (int32_t k = 1; k < r; ++k) order[k - 1] = k;
  WorkOnBatch(batch, 0, order, r - 1, context);

  GFrameFunctions->BeginEvent(WaitScopeColor, "mtWai");
  // A short spin for workers about to finish, then a blocking wait, so a
  // worker that another process keeps off its processor costs no CPU here.
  int32_t spins = SpinBudget;
  // Every worker must have cleared its bit before the event is reset, or one that had not yet
  // woken would miss the batch and leave the caller waiting.
  for (uint32_t pending = batch.pendingWorkers.load(); pending != 0; pending = batch.pendingWorkers.load()) {
    if (spins > 0) Platform::ProcessorPause();
    else batch.pendingWorkers.wait(pending);
    --spins;
  }
  // Having no items left to take is not enough: a worker may still be running its last one and
  // using its context.
  for (int32_t active = batch.activeWorkers.load(); active != 0; active = batch.activeWorkers.load()) {
    if (spins > 0) Platform::ProcessorPause();
    else batch.activeWorkers.wait(active);
    --spins;
  }
  Platform::ResetEvent(batch.batchEvent);
  if (spins <= 0) RaiseToNormalAfterSpin(spins);
  GFrameFunctions->EndEvent();

  batch.items = nullptr;
  batch.itemCount = 0;
  const int32_t threads = _microJobThreads.Size();
  for (int32_t i = 0; i <= threads && i < MicroJobBatch::MaxRanges; ++i) {
    // Closes the ranges between batches: with an end of 0 and a huge counter no attempt can yield
    // an item.
    batch.ranges[i].start = 0;
    batch.ranges[i].end = 0;
    batch.ranges[i].counter = 0x3FFFFFFF;
  }
  MemoryFence();

  if (context) {
    for (auto &thread : _microJobThreads) {
      // Contexts are released here, while the memory block they were created in still exists.
      if (thread->_context) context->ReleaseThreadContext(thread->_context);
      thread->_context = nullptr;
    }
  }
}

JobManager &GetJobManager() {
  // Built on the first call. Until StartThreads has run there are no workers, and batches run
  // serially.
  static JobManager manager;
  return manager;
}

namespace MicroJobs {

void Run(MicroJobContext *context, int32_t contextStep, IMicroJob **items, int32_t count) {
  GetJobManager().RunMicroJobs(context, contextStep, items, count);
}

// The first count % rangeCount ranges get one extra item: 10 items in 4 ranges give starts 0, 3,
// 6, 8 and the end 10. The array needs rangeCount + 1 entries, and rangeCount must be above 0.
void SplitRanges(int32_t count, int32_t rangeCount, int32_t *starts) {
  const int32_t q = count / rangeCount, m = count % rangeCount;
  int32_t current = 0;
  for (int32_t i = 0; i < rangeCount; ++i) {
    starts[i] = current;
    current += i < m ? q + 1 : q;
  }
  starts[rangeCount] = current;
}

} // namespace MicroJobs

void RunMicroJobsSerially(MicroJobContext *context, int32_t, IMicroJob **items, int32_t count) {
  for (int32_t i = 0; i < count; ++i) items[i]->Run(context, 0);
}

int32_t GetCpuCount() {
  int32_t forced = GForcedCpuCount.load();
  if (forced > 0) return forced;
  return int32_t(__builtin_popcountll(Platform::ProcessAffinityMask()));
}

void ForceProcessAffinity(int32_t n) {
  GForcedCpuCount = n;
  uint64_t available = Platform::ProcessAffinityMask();
  uint64_t mask = 0;
  int32_t taken = 0;
  // Takes the lowest available processors, and at least one even for n = 0: from mask 10110 in
  // binary, n = 2 keeps 00110. Call this before StartThreads, which reads the count once.
  for (int bit = 0; bit < 64 && (taken < n || taken == 0); ++bit) {
    uint64_t b = uint64_t(1) << bit;
    if (available & b) {
      mask |= b;
      ++taken;
    }
  }
  LogDebugLine(AffinityForcedMessage, unsigned(mask));
  Platform::SetProcessAffinityMask(mask);
}

void RaiseToNormalAfterSpin(int32_t remainingSpins) {
  if (remainingSpins <= 0) Platform::SetThreadPriority(Platform::CurrentThread(), Platform::PriorityNormal);
}
