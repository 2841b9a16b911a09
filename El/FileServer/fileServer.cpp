// The file server object: requests that complete at once, the flushes, the
// worker's collection step and the process's one server.

#include <algorithm>
#include <atomic>

#include "El/FileServer/fileServerST.hpp"
#include "El/Common/perfLog.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/globalAlive.hpp"
#include "Es/Memory/memFunctions.hpp"
#include "Es/Platform/clocks.hpp"

FileServer *GFileServer = nullptr;

namespace {
// Relaxed order is enough for this total, as no other data is published through it.
std::atomic<int32_t> TotalIoWaitMs{0};
} // namespace

int32_t GetIoWaitTime() { return TotalIoWaitMs.load(std::memory_order_relaxed); }
void ResetIoWaitTime() { TotalIoWaitMs.store(0, std::memory_order_relaxed); }
void AddIoWaitTime(int32_t ms) { TotalIoWaitMs.fetch_add(ms, std::memory_order_relaxed); }

// ---- the lock -------------------------------------------------------------------

FileServerST::ScopeLock::ScopeLock(FileServerST &server) : _server(server) {
  GMemFunctions->Lock();
  // The flag must not change while a ScopeLock lives, or locking and unlocking would not pair up;
  // the constructor and destructor change it outside of one.
  if (_server._lockInitialized) _server._lock.Lock();
}

FileServerST::ScopeLock::~ScopeLock() {
  if (_server._lockInitialized) _server._lock.Unlock();
  GMemFunctions->Unlock();
}

// ---- life ---------------------------------------------------------------------------

FileServerST::FileServerST() : _worker(this) {
  // Set before the registration below, since from then on the memory system may ask this object to
  // free pages.
  _lockInitialized = true;
  RegisterFreeOnDemandMemory(this);
  // The timing counters the server's scopes record into outlive the server,
  // and their main thread is the one that builds the server.
  GTimingCounters();
  _readScatterPageSize = static_cast<int32_t>(PageStore().PageSize());
  // Holds when 4096 is a multiple of the store's page size, a power of two: 4096 & 4095 is 0,
  // while a page size of 65536 gives 4096 and fails.
  if (((4 * 1024) & (_readScatterPageSize - 1)) != 0)
    FailedAssertion(FileServerSource::File, FileServerSource::PageSizeLine,
                    FileServerSource::PageSizeExpression);
  _worker.Start();
}

FileServerST::~FileServerST() {
  // The worker is stopped before the caches are emptied, so no operation is still running on them.
  Stop();
  {
    ScopeLock lock(*this);
    while (FreeOneItem() > 0) {
    }
    _index.Reset();
  }
  // Handles go after the pages, because each page entry points to its handle and counts as one of
  // its users.
  _handles.ClearAll();
  _lockInitialized = false;
}

// ---- requests ------------------------------------------------------------------------

bool FileServerST::Preload(int priority, FileServerHandle handle, uint32_t start, uint32_t size) {
  PROFILE_SCOPE(fsPre, "file");
  return IsRequestDone(Request(nullptr, nullptr, priority, handle, start, size));
}

bool FileServerST::PreloadFile(int priority, const RString &name, uint32_t start, uint32_t size) {
  PROFILE_SCOPE(fsPre, "file");
  return IsRequestDone(RequestFile(priority, name, start, size));
}

bool FileServerST::Preload(RequestableObject *requester, RequestContext *context, int priority,
                           FileServerHandle handle, uint32_t start, uint32_t size) {
  PROFILE_SCOPE(fsPre, "file");
  return IsRequestDone(Request(requester, context, priority, handle, start, size));
}

FileRequestRef FileServerST::Request(RequestableObject *handler, RequestContext *context, int priority,
                                     FileServerHandle handle, uint32_t start, uint32_t size) {
  PROFILE_SCOPE(fsReq, "file");
  if (!CheckMainThread())
    FailedAssertion(FileServerSource::File, FileServerSource::MainThreadLine,
                    FileServerSource::MainThreadExpression);
  // No bytes are read here. The handler is called on this thread before Request returns, so it
  // must be ready for that when the request is made.
  if (handler) handler->RequestDone(context, RequestableObject::RRSuccess);
  return FileRequestRef();
}

FileRequestRef FileServerST::RequestFile(int priority, const RString &name, uint32_t start, uint32_t size) {
  FileServerHandle handle = OpenReadHandle(name);
  if (CheckReadHandle(handle)) {
    uint32_t fileSize = GetFileSize(handle);
    // The start is clamped first so that the unsigned subtraction cannot wrap. For a file of 10000
    // bytes, start 8192 and size 4096 become 8192 and 1808; start 12000 becomes 10000 with size 0.
    start = std::min(start, fileSize);
    size = std::min(size, fileSize - start);
    Request(nullptr, nullptr, priority, handle, start, size);
    CloseReadHandle(name, handle);
  }
  return FileRequestRef();
}

void FileServerST::AddRequestHandler(FileRequestRef request, RequestableObject *handler,
                                     RequestContext *context) {
  if (request.IsNull())
    FailedCheck(FileServerSource::File, FileServerSource::NullRequestLine,
                FileServerSource::NullRequestMessage);
}

// ---- updates -------------------------------------------------------------------------------

void FileServerST::ProcessRequests(int countLimit, bool forced) {
  PROFILE_SCOPE(fsPRq, "file");
  static std::atomic<bool> called{false};
  static std::atomic<int32_t> lastCall{0};
  int32_t now = GetAppTimeMs();
  // The first call measures from itself, so the time before it is not reported as starvation.
  if (!called.exchange(true)) lastCall.store(now);
  int32_t elapsed = now - lastCall.load();
  // A gap of 500 ms passes silently; 501 ms is logged.
  if (elapsed > 500)
    LogDebugLine("FileServerST::ProcessRequests may be starving: %d (%d requests pending)", elapsed,
                 _worker.OperationCount());
  lastCall.store(now);
  _worker.Update();
}

void FileServerST::Update() {
  ProcessRequests(-1, false);
  Maintain();
}

void FileServerST::WaitForAll() {
  _worker.WaitForAll();
  Update();
}

void FileServerST::LogState(FileRequestRef request) {
  LogDebugLine("Worker thread %d requests, %d bytes", 0, 0);
  _worker.ForEachOperation(
      [](IOverlapped *operation) { LogDebugLine("  %s", operation->GetFileName().Data()); });
}

float FileServerST::GetLoadFactor() {
  int32_t n = _worker.OperationCount();
  // Grows linearly up to 20 operations: 5 give 0.25, and 20 or more give 1.
  return n >= 20 ? 1.0f : static_cast<float>(n) / 20;
}

int32_t FileServerST::GetPendingCount(int32_t *bytes) {
  if (bytes) *bytes = 0;
  return _worker.OperationCount();
}

void FileServerST::SetCacheLimit(int32_t bytes) {
  // Computed in 64 bits, as the store's size in bytes may not fit in 32. A store of 64 MB leaves
  // at most 48 MB for the cache, whatever larger limit is asked for.
  int64_t storeLimit =
      static_cast<int64_t>(PageStore().PageSize()) * PageStore().PageCount() - 0x1000000;
  _cacheLimit = static_cast<int32_t>(std::min<int64_t>(bytes, storeLimit));
  // A lowered limit takes effect at once, because Update also trims the cache.
  Update();
}

// ---- flushes -------------------------------------------------------------------------------

void FileServerST::ReleasePagesOf(const ReadHandleInfo *handle, bool keepPermanent) {
  // The bytes read ahead go with the pages.
  for (ReadHandleInfo *listed = _handles.First(); listed; listed = _handles.Next(listed)) {
    // With a handle given only that one matches, permanent or not; keepPermanent matters only when
    // the handle is null.
    bool match = handle ? listed == handle : !(keepPermanent && listed->IsPermanent());
    if (match) listed->DropReadAhead();
  }
  for (int age = 2; age >= 0; --age) {
    FileInCache *entry = _lists[age].First();
    while (entry) {
      // The next entry is fetched first, since releasing this one takes it off the list and may
      // destroy it.
      FileInCache *next = _lists[age].Next(entry);
      bool match = handle ? entry->_handle == handle : !(keepPermanent && entry->_handle->IsPermanent());
      if (match) CacheRelease(entry);
      entry = next;
    }
  }
}

bool FileServerST::FlushReadHandle(const char *name) {
  // Called before the server lock is taken, so the bank code does not run under it.
  GBankFunctions->ReleaseBankFile(name);
  ScopeLock lock(*this);
  ReadHandleInfo *handle = _handles.OpenOrFind(*this, name, true);
  if (!handle) return true;
  // Cached pages count as users of the handle, so they go first, then the use that OpenOrFind
  // added. Forget refuses a handle that is still in use.
  ReleasePagesOf(handle, false);
  if (handle->IsValid()) _handles.CloseByName(handle);
  return _handles.Forget(name);
}

void FileServerST::FlushCache() {
  // Waiting is done without the server lock; an operation that needed the lock could otherwise
  // never finish.
  _worker.WaitForAll();
  ProcessRequests(-1, false);
  ScopeLock lock(*this);
  // Releasing the pages first leaves handles unused that only pages were holding, so CloseUnused
  // can drop them too.
  ReleasePagesOf(nullptr, true);
  _handles.CloseUnused();
}

void FileServerST::FlushBank(FileServerHandle bankFile) {
  ReadHandleInfo *handle = ReadHandleInfo::FromHandle(bankFile);
  // This test matters: a null handle passed on to ReleasePagesOf would stand for every handle and
  // empty the whole cache.
  if (!handle) return;
  ScopeLock lock(*this);
  ReleasePagesOf(handle, false);
}

void FileServerST::Clear() {
  _worker.WaitForAll();
  ScopeLock lock(*this);
  _index.Reset();
  while (FreeOneItem() > 0) {
  }
  for (auto &list : _lists) {
    while (FileInCache *entry = list.First()) CacheRemoveFromList(entry);
  }
  // Handle values are pointers to these objects, so callers must not use any they still hold after
  // this.
  _handles.ClearAll();
}

void FileServerST::Stop() {
  // Makes a second call harmless, as when the destructor follows an explicit Stop.
  if (_stopped.load()) return;
  _worker.WaitForAll();
  _worker.Stop();
  ScopeLock lock(*this);
  _stopped.store(true);
}

// ---- file times ---------------------------------------------------------------------------

FileTimeRef FileServerST::RequestFileTime(const RString &name) {
  // The caller and the worker share the operation; the caller polls it with IsFileTimeDone.
  FileTimeRef operation = new OverlappedGetFileTime(name);
  _worker.AddOperation(operation, false);
  return operation;
}

bool FileServerST::FileTimeExists(const FileTimeRef &operation) {
  // Completion is tested first, so false means either a missing file or a query still under way.
  return operation->IsDone() && operation->Exists();
}

bool FileServerST::GetFileTime(const FileTimeRef &operation, uint64_t *fileTime) {
  if (!FileTimeExists(operation)) return false;
  *fileTime = operation->LastWriteTime();
  return true;
}

RString FileServerST::FormatFileTime(const FileTimeRef &operation, const RString &format) {
  if (!FileTimeExists(operation)) return RString();
  Platform::CalendarTime local{};
  // A time that cannot be converted gives an empty string, just like a missing file.
  if (!Platform::FileTimeToLocalCalendar(operation->LastWriteTime(), local)) return RString();
  return FormatString(format, local.month, local.day, local.year, local.hour, local.minute);
}

// ---- the process's server ---------------------------------------------------------------

namespace {
// The server member is built before the constructor body publishes it and destroyed after the
// destructor body withdraws it, so the global pointers do not outlast it.
struct ProcessFileServer {
  FileServerST server;
  QIFileServerFunctions *previous;

  ProcessFileServer() {
    previous = GFileFunctions;
    GFileFunctions = &server;
    GFileServer = &server;
  }
  ~ProcessFileServer() {
    LogDeveloperLine("Total I/O waiting time %d ms", GetIoWaitTime());
    // Functions that someone else installed in the meantime are left in place.
    if (GFileFunctions == &server) GFileFunctions = previous;
    GFileServer = nullptr;
  }
};
} // namespace

FileServerST &TheFileServer() {
  // The store is built first so that it is closed after the server.
  PageStore();
  // A function static is built once, even when several threads make the first call together.
  static ProcessFileServer process;
  return process.server;
}
