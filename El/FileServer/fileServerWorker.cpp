/*
 * Runs file opens and file-time reads one at a time from a list shared by a worker thread and the
 * threads that wait for results. Under _lock the list has three parts: entries below _finished
 * await Update, those from there up to _started are taken, and the rest are pending. AddOperation
 * releases the semaphore _work, Run wakes for it, and ExecuteNext runs the next entry, on a
 * waiting thread too when HelpUntil calls it. The thread cannot be launched before Start, and Stop
 * is final.
 */
#include "El/FileServer/fileServerWorker.hpp"

#include <chrono>
#include <mutex>

#include "El/FileServer/fileServer.hpp"
#include "El/QStream/fileFunctions.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/errors.hpp"

// ---- operations ----------------------------------------------------------------

FileServer *IOverlapped::Server() const {
  FileServerWorkerThread *owner = GetOwner();
  return owner ? owner->GetServer() : GFileServer;
}

OverlappedOpen::OverlappedOpen(const RString &name, uint32_t access, uint32_t shareMode,
                               uint32_t disposition, uint32_t flags)
    : _name(name), _access(access), _shareMode(shareMode), _disposition(disposition), _flags(flags) {}

OverlappedOpen::~OverlappedOpen() {
  if (IsDone() && _handle != Platform::InvalidFile) Platform::CloseFile(_handle);
}

bool OverlappedOpen::Execute() {
  FileServer *server = Server();
  // Both values must match exactly: read and write access together, 0xC0000000, goes to
  // CreateFileHandle even with OpenExisting, and _size then stays 0.
  if (server && _access == FileAccess::GenericRead && _disposition == FileAccess::OpenExisting) {
    _handle = server->OpenFileForReading(_name, _shareMode, _flags, _size);
  } else if (server) {
    _handle = server->CreateFileHandle(_name, _access, _shareMode, nullptr, _disposition, _flags,
                                       Platform::InvalidFile);
  } else {
    _handle = Platform::InvalidFile;
    Platform::SetLastError(Platform::ErrorInvalidFunction);
  }
  if (_handle == Platform::InvalidFile) _lastError = Platform::GetLastError();
  // Stored last with release order, so a thread that sees IsDone also sees the handle, size and
  // error written above. The true returned means finished, not opened.
  _done.store(true, std::memory_order_release);
  return true;
}

void OverlappedOpen::OnDone() {
  if (_handle != Platform::InvalidFile) return;
  if (_lastError == Platform::ErrorFileNotFound || _lastError == Platform::ErrorPathNotFound ||
      _lastError == Platform::ErrorInvalidName)
    return;
  if (GFileServerFunctions) GFileServerFunctions->ReportReadError(_lastError, _name, false);
}

bool OverlappedGetFileTime::Execute() {
  FileServer *server = Server();
  Platform::FileHandle file = Platform::InvalidFile;
  if (server) {
    file = server->CreateFileHandle(_name, FileAccess::GenericRead, FileAccess::ShareRead, nullptr,
                                    FileAccess::OpenExisting, 0, Platform::InvalidFile);
  }
  if (file != Platform::InvalidFile) {
    // Existence here means that the open succeeded; when the times cannot be read, _lastWrite
    // stays 0.
    _exists = true;
    Platform::FileTimes times;
    if (Platform::GetFileTimes(file, times)) _lastWrite = times.lastWrite;
    Platform::CloseFile(file);
  }
  _done.store(true, std::memory_order_release);
  return true;
}

// ---- the worker ------------------------------------------------------------------

FileServerWorkerThread::FileServerWorkerThread(FileServer *server) : _thread(this), _server(server) {}

FileServerWorkerThread::~FileServerWorkerThread() {
  Stop();
  std::lock_guard<CriticalSection> lock(_lock);
  // Operations still listed after Stop are dropped here without their OnDone step.
  _operations.Clear();
  _count.store(0, std::memory_order_relaxed);
}

int32_t FileServerWorkerThread::ThrRunnable::Run() {
  _worker->Run();
  return 0;
}

IOverlapped *FileServerWorkerThread::AddOperation(IOverlapped *operation, bool urgent) {
  // Set before the operation is listed, because another thread may execute it at once and Server()
  // reads the owner.
  operation->SetOwner(this);
  {
    std::lock_guard<CriticalSection> lock(_lock);
    // Inserting at _started puts the operation behind a running one but ahead of earlier urgent
    // ones still pending, so the newest urgent one runs first.
    if (urgent && _started < _operations.Size()) _operations.Insert(_started, Ref<IOverlapped>(operation));
    else _operations.Add(Ref<IOverlapped>(operation));
    _count.store(_operations.Size(), std::memory_order_relaxed);
  }
  _work.Release();
  // Before Start this launches nothing and the operation just stays listed with its count in
  // _work.
  if (!_threadStarted.load(std::memory_order_acquire)) StartThread();
  return operation;
}

void FileServerWorkerThread::Run() {
  MultiThread::BlockerSimpleBase *blockers[2] = {&_work, &_stopEvent};
  for (;;) {
    int32_t result = WaitForBlockers(blockers, 2, false, Platform::Infinite);
    if (result == 2) break; // the stop event
    if (result != 1) continue;

    std::unique_lock<CriticalSection> lock(_lock);
    bool paused = false;
    // Each pass checks the list afresh, since both waits give up the lock and the next operation
    // may have changed. The paused flag limits this to one pause per wake-up.
    for (;;) {
      // A waiting thread may be running the next operation itself.
      _changed.wait(lock, [this] { return !_executing; });
      // Taken by a waiting thread or collected by a Clear.
      if (_started >= _operations.Size()) break;
      if (!paused && _waiting == 0 && _operations[_started]->NeedsPause()) {
        // Ends early when a thread starts waiting for a result; an urgent
        // operation added during the pause takes this place.
        _changed.wait_for(lock, std::chrono::milliseconds(PauseMs), [this] { return _waiting > 0; });
        paused = true;
        continue;
      }
      ExecuteNext(lock, true);
      break;
    }
  }
}

void FileServerWorkerThread::ExecuteNext(std::unique_lock<CriticalSection> &lock, bool byWorker) {
  // This reference keeps the operation alive while the lock is released, when the list may be
  // changed by other threads.
  Ref<IOverlapped> operation = _operations[_started];
  ++_started;
  // Suppose A is pending and the worker has taken its count, leaving 0, when RunUrgent puts U in
  // front. The worker runs U, and this release brings the count back to 1 so that it wakes again
  // for A.
  if (byWorker && !operation->_counted) _work.Release(); // the count taken is another's
  if (!byWorker && operation->_counted) _work.Wait(0);   // so the worker does not wake for it

  _executing = true;
  lock.unlock();
  bool finished = operation->Execute();
  lock.lock();
  if (finished) ++_finished;
  _executing = false;
  _changed.notify_all();
}

void FileServerWorkerThread::Update() {
  std::lock_guard<CriticalSection> lock(_lock);
  if (_finished <= 0) return;
  // OnDone runs with _lock held and in list order. With _finished 2, _started 3 and five entries,
  // two are completed and deleted, _started becomes 1, and the running operation moves to index 0.
  for (int i = 0; i < _finished; ++i) _operations[i]->OnDone();
  _operations.Delete(0, _finished);
  _started -= _finished;
  _finished = 0;
  _count.store(_operations.Size(), std::memory_order_relaxed);
}

template <class Done>
void FileServerWorkerThread::HelpUntil(std::unique_lock<CriticalSection> &lock, Done &&done) {
  ++_waiting;
  _changed.notify_all(); // ends a pause the worker is in
  // The condition is tested under the lock before any wait. The awaited operation has to be listed
  // or done already, otherwise this blocks with nothing left to run.
  while (!done()) {
    if (!_executing && _started < _operations.Size()) {
      // The operations before the awaited one, and that one, run here in
      // list order when the worker is not running one.
      ExecuteNext(lock, false);
      continue;
    }
    _changed.wait(lock);
  }
  --_waiting;
}

void FileServerWorkerThread::RunUrgent(IOverlapped *operation) {
  if (!operation) return;
  // Another thread's Update may drop the list's reference as soon as the operation is finished, so
  // this one keeps it valid for the IsDone test.
  Ref<IOverlapped> hold(operation);
  operation->SetOwner(this);
  {
    std::unique_lock<CriticalSection> lock(_lock);
    // Not counted: the worker is not woken for it, this thread runs it (or
    // the worker takes it on its way to a later operation).
    operation->_counted = false;
    _operations.Insert(_started, Ref<IOverlapped>(operation));
    _count.store(_operations.Size(), std::memory_order_relaxed);
    HelpUntil(lock, [operation] { return operation->IsDone(); });
  }
  Update();
}

void FileServerWorkerThread::WaitFor(IOverlapped *operation) {
  Ref<IOverlapped> hold(operation);
  {
    std::unique_lock<CriticalSection> lock(_lock);
    HelpUntil(lock, [operation] { return operation->IsDone(); });
  }
  Update();
}

void FileServerWorkerThread::WaitForAll() {
  for (;;) {
    {
      std::unique_lock<CriticalSection> lock(_lock);
      // An empty list satisfies this at once, as 0 >= 0.
      HelpUntil(lock, [this] { return _finished >= _operations.Size(); });
    }
    Update();
    std::lock_guard<CriticalSection> lock(_lock);
    // An operation added after the wait ended is still listed here, which sends the loop round
    // again.
    if (_operations.Size() == 0) return;
  }
}

void FileServerWorkerThread::Start() {
  bool listed;
  {
    std::lock_guard<CriticalSection> lock(_lock);
    _finished = 0;
    _started = 0;
    listed = _operations.Size() > 0;
  }
  {
    std::lock_guard<std::mutex> guard(_startLock);
    _startWanted = true;
  }
  if (listed) StartThread();
}

void FileServerWorkerThread::StartThread() {
  std::lock_guard<std::mutex> guard(_startLock);
  // Tested again under _startLock, so two threads adding their first operations together start one
  // thread.
  if (!_startWanted || _stopped || _threadStarted.load(std::memory_order_relaxed)) return;
  _thread.Start(false);
  _thread.SetPriority(MultiThread::ThreadPriorityAboveNormal);
  _threadStarted.store(true, std::memory_order_release);
}

void FileServerWorkerThread::Stop() {
  {
    std::lock_guard<std::mutex> guard(_startLock);
    if (_stopped) return;
    if (!_threadStarted.load(std::memory_order_relaxed)) {
      // No thread to end; none may start later.
      _stopped = true;
      return;
    }
  }
  if (!_thread.IsRunning()) return;
  _stopEvent.Set();
  // Joined with neither lock held, because the worker needs _lock to finish the operation it is
  // running.
  _thread.Join();
  Update();
  std::lock_guard<std::mutex> guard(_startLock);
  _stopped = true;
}

bool FileServerWorkerThread::CheckOwners() {
  std::lock_guard<CriticalSection> lock(_lock);
  for (int i = 0; i < _operations.Size(); ++i) {
    if (_operations[i]->GetOwner() != this) {
      LogReportLine(CorruptOwnerFormat, static_cast<void *>(_operations[i].GetRef()));
      return false;
    }
  }
  return true;
}
