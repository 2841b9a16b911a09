#pragma once
// The file server's worker thread and its operations. File opens and
// file-time queries are operation objects appended to the worker's list;
// the worker runs them one after another on its own thread, and the thread
// that needs a result collects finished operations (Update) or blocks until
// one is done (WaitFor). Urgent operations go before the operations the
// worker has not taken yet.
//
// Operations that ask for it get a short pause before they start, so that
// background work leaves the disk to others. A thread that waits for an
// operation (WaitFor, WaitForAll) needs it and every operation before it
// done as soon as possible: no pause is made while a thread waits (a pause
// begun ends), and the waiting thread itself runs the next operation of the
// list whenever the worker is not running one. Operations still run one at a
// time, in list order, and are collected in that order; a thread that cannot
// run one blocks until an operation ends.
//
// The thread itself starts with the first operation added for it: a program
// that opens nothing through the server (a run with nothing to convert)
// makes no thread and has none to join at exit.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "Es/Containers/array.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Threads/multisync.hpp"
#include "Es/Threads/multithread.hpp"
#include "Es/Types/refCount.hpp"

class FileServer;
class FileServerWorkerThread;

// Access, share, disposition and flag values of file creation, as the file
// server passes them to FileServer::CreateFileHandle.
namespace FileAccess {
constexpr uint32_t GenericRead = 0x80000000u;
constexpr uint32_t GenericWrite = 0x40000000u;
constexpr uint32_t ShareRead = 1;
constexpr uint32_t CreateNew = 1;
constexpr uint32_t CreateAlways = 2;
constexpr uint32_t OpenExisting = 3;
constexpr uint32_t AttributeNormal = 0x80;
// Overlapped reads without system buffering, normal attributes.
constexpr uint32_t ReadHandleFlags = 0x60000080u;
} // namespace FileAccess

// Counted base of the worker's operations.
class FileOpRef : public RefCount {};

// One operation of the worker.
class IOverlapped : public FileOpRef {
public:
  // The host file the operation produced or works on.
  virtual Platform::FileHandle GetHandle() const = 0;
  virtual RString GetFileName() const = 0;
  // Memory the operation needs (nothing in this system asks more than 0).
  virtual int32_t GetMemoryNeeded() const { return 0; }
  // True once Execute has finished (read on any thread).
  virtual bool IsDone() const = 0;
  // By default an operation depends on itself only.
  virtual bool DependsOn(const IOverlapped *other) const { return other == this; }
  // Runs on the worker thread; true when finished.
  virtual bool Execute() = 0;
  // Completion step, run by the collecting thread (FileServerWorkerThread::Update).
  virtual void OnDone() {}
  // True when the worker is to pause before executing the operation.
  virtual bool NeedsPause() const { return true; }

  FileServerWorkerThread *GetOwner() const { return _owner.load(std::memory_order_acquire); }
  void SetOwner(FileServerWorkerThread *owner) { _owner.store(owner, std::memory_order_release); }

protected:
  // The server whose CreateFileHandle the operation uses: its owner's, else
  // GFileServer.
  FileServer *Server() const;

private:
  friend class FileServerWorkerThread;
  std::atomic<FileServerWorkerThread *> _owner{nullptr};
  // Whether the worker's count of work holds one for this operation (all
  // but those RunUrgent adds); under the worker's lock.
  bool _counted = true;
};

// Opens a file. The result fields are written by the worker before done;
// the open file is closed when the operation is destroyed.
class OverlappedOpen : public IOverlapped {
public:
  OverlappedOpen(const RString &name, uint32_t access, uint32_t shareMode, uint32_t disposition,
                 uint32_t flags);
  ~OverlappedOpen() override;

  Platform::FileHandle GetHandle() const override { return _handle; }
  RString GetFileName() const override { return _name; }
  bool IsDone() const override { return _done.load(std::memory_order_acquire); }
  bool Execute() override;
  // Reports a failed open through the read-error hook unless the file, its
  // path or its name was simply missing or invalid.
  void OnDone() override;

  // The system error code of a failed open, else 0.
  uint32_t GetLastError() const { return _lastError; }
  bool IsValid() const { return _handle != Platform::InvalidFile; }
  // The size of the file opened for reading, 0 for other opens and failed ones.
  uint64_t GetSize() const { return _size; }

private:
  RString _name;
  Platform::FileHandle _handle = Platform::InvalidFile;
  uint32_t _access;
  uint32_t _shareMode;
  uint32_t _disposition;
  uint32_t _flags;
  uint32_t _lastError = 0;
  uint64_t _size = 0;
  std::atomic<bool> _done{false};
};

// Reads the last-write time of a file.
class OverlappedGetFileTime : public IOverlapped {
public:
  explicit OverlappedGetFileTime(const RString &name) : _name(name) {}

  Platform::FileHandle GetHandle() const override { return Platform::InvalidFile; }
  RString GetFileName() const override { return _name; }
  bool IsDone() const override { return _done.load(std::memory_order_acquire); }
  bool Execute() override;

  // Valid once done.
  bool Exists() const { return _exists; }
  // 100-ns units since 1601.
  uint64_t LastWriteTime() const { return _lastWrite; }

private:
  RString _name;
  uint64_t _lastWrite = 0;
  bool _exists = false;
  std::atomic<bool> _done{false};
};

class FileServerWorkerThread {
public:
  explicit FileServerWorkerThread(FileServer *server);
  ~FileServerWorkerThread();
  FileServerWorkerThread(const FileServerWorkerThread &) = delete;
  FileServerWorkerThread &operator=(const FileServerWorkerThread &) = delete;

  // Appends the operation (urgent: before every operation not yet taken)
  // and wakes the worker once. Returns the operation.
  IOverlapped *AddOperation(IOverlapped *operation, bool urgent);
  // Runs the completion step of every finished operation at the head of the
  // list and removes them.
  void Update();
  // Runs or blocks until the operation is done, then collects.
  void WaitFor(IOverlapped *operation);
  // Adds the operation as urgent and waits for it (WaitFor). When no
  // operation is running the calling thread runs it at once, without waking
  // the worker.
  void RunUrgent(IOverlapped *operation);
  // Blocks until every listed operation is done and collected (operations
  // added meanwhile by other threads included).
  void WaitForAll();
  // Lets the next AddOperation start the thread (at once when operations
  // are listed already).
  void Start();
  // Signals the thread to end, joins it and collects once; nothing when
  // stopped already. A worker whose thread never started only stops: no
  // later operation starts it.
  void Stop();
  // Whether every listed operation names this worker as its owner.
  bool CheckOwners();

  // Operations listed (read without the lock).
  int32_t OperationCount() const { return _count.load(std::memory_order_relaxed); }
  // Names of the listed operations, in list order (under the lock).
  template <class Func> void ForEachOperation(Func &&func) {
    std::lock_guard<CriticalSection> lock(_lock);
    for (int i = 0; i < _operations.Size(); ++i) func(_operations[i].GetRef());
  }
  FileServer *GetServer() const { return _server; }
  bool IsStopped() const { return _stopped; }
  // Whether the thread was started (by an operation after Start).
  bool ThreadStarted() const { return _threadStarted.load(std::memory_order_acquire); }

  static constexpr const char *CorruptOwnerFormat = "Corrupt owner for %p";

private:
  class ThrRunnable : public MultiThread::ThreadBase {
  public:
    explicit ThrRunnable(FileServerWorkerThread *worker)
        : MultiThread::ThreadBase(MultiThread::ThreadPriorityAboveNormal, 0x4000), _worker(worker) {}
    int32_t Run() override;

  private:
    FileServerWorkerThread *_worker;
  };

  void Run();
  // Starts the thread once, when Start was called and Stop was not.
  void StartThread();
  // Runs the next operation of the list; called under the lock, which it
  // leaves while the operation runs. The worker's count of work keeps one
  // count per operation that is listed and counted: the worker took one to
  // get here, a waiting thread takes the operation's own.
  void ExecuteNext(std::unique_lock<CriticalSection> &lock, bool byWorker);
  // Until done() holds (under the lock): runs the next operation when no
  // other thread runs one, else blocks until one ends.
  template <class Done> void HelpUntil(std::unique_lock<CriticalSection> &lock, Done &&done);

  // The pause before an operation that asks for one.
  static constexpr int PauseMs = 2;

  // Under _startLock: Start was called, Stop was called. _threadStarted is
  // read without it on every AddOperation.
  std::mutex _startLock;
  bool _startWanted = false;
  bool _stopped = false;
  std::atomic<bool> _threadStarted{false};
  ThrRunnable _thread;
  AutoArray<Ref<IOverlapped>> _operations;
  int32_t _finished = 0;
  int32_t _started = 0;
  std::atomic<int32_t> _count{0};
  CriticalSection _lock;
  // Under the lock: threads in WaitFor / WaitForAll, and whether a thread
  // runs an operation now.
  int32_t _waiting = 0;
  bool _executing = false;
  // Signalled when an operation finishes or a thread starts waiting.
  std::condition_variable_any _changed;
  MultiThread::SemaphoreBlocker _work{0x7FFFFFFF, 0};
  MultiThread::EventBlocker _stopEvent{0};
  FileServer *_server;
};
