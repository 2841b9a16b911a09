#pragma once
// The file server's implementation: the read-handle cache (every file read
// stays open, shared by name, until too many unused handles pile up), the
// page cache (4 KB pages of files kept in pages of the page store, found
// again by handle, position and size, dropped oldest first over a byte
// limit), the worker thread that opens files, and the preload list.
//
// Locks: the memory functions' lock is taken before the server lock; the
// server lock guards both caches; the worker lock is taken inside it, never
// the other way round; the page store has its own innermost lock. Several
// threads may read through one server at the same time.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <array>
#include <unordered_map>

#include "El/FileServer/fileServer.hpp"
#include "El/FileServer/fileServerWorker.hpp"
#include "El/FileServer/pageStore.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/listBidir.hpp"
#include "Es/Memory/freeOnDemand.hpp"
#include "Es/Threads/multisync.hpp"

// Source positions of the server's checks and assertions.
namespace FileServerSource {
constexpr const char *File = "El/FileServer/fileServer";
constexpr int PageSizeLine = 2214;
constexpr const char *PageSizeExpression = "((4*1024)&(_readScatterPageSize-1))==0";
constexpr int MainThreadLine = 3654;
constexpr const char *MainThreadExpression = "CheckMainThread()";
constexpr int NullRequestLine = 4278;
constexpr const char *NullRequestMessage = "No handler can be attached to a NULL request";
constexpr int NotAllocatedLine = 4871;
constexpr const char *NotAllocatedMessage = "Accessing buffer which is not allocated";
constexpr int ReleaseInvalidLine = 6371;
constexpr int CloseInvalidLine = 6398;
constexpr const char *InvalidHandleMessage = "Invalid handle closed";
constexpr int HandleCacheCorruptLine = 6501;
constexpr const char *HandleCacheCorruptMessage = "Handle cache corrupt";
} // namespace FileServerSource

// ---- read handles ---------------------------------------------------------------

// The value behind a read handle of the server: one file name, opened once.
// Link 0 lists every handle, link 1 the unused ones.
class ReadHandleInfo : public RequestableObject, public TLinkBidir<0>, public TLinkBidir<1> {
public:
  explicit ReadHandleInfo(const RString &name) : _name(name) {}
  ~ReadHandleInfo() override {
    DropReadAhead();
    TLinkBidir<0>::Unlink();
    TLinkBidir<1>::Unlink();
  }

  // These wait for the open first.
  virtual Platform::FileHandle GetWin32Handle() = 0;
  // Last-write time, 100-ns units since 1601.
  virtual bool GetFileTime(uint64_t *fileTime) = 0;
  virtual bool IsValid() = 0;
  // The system error code of a failed open, else 0.
  virtual uint32_t OpenError() = 0;

  const RString &GetName() const { return _name; }
  uint32_t GetSize() const { return _size; }
  int32_t GetUsers() const { return _users; }
  bool IsPermanent() const { return _permanent; }

  static ReadHandleInfo *FromHandle(FileServerHandle handle) {
    if (handle == NoFileServerHandle || handle == InvalidFileServerHandle) return nullptr;
    return reinterpret_cast<ReadHandleInfo *>(handle);
  }
  FileServerHandle ToHandle() { return reinterpret_cast<FileServerHandle>(this); }

protected:
  friend class ReadHandleCache;
  friend class FileServerST;
  RString _name;
  uint32_t _size = 0;
  int32_t _users = 0;
  bool _permanent = false;
  // Pages read ahead at most, the page that was asked for included.
  static constexpr int32_t MaxAheadPages = 16;
  // The store page (its reference passes to the caller) read ahead for the
  // whole page at the position, or -1.
  int32_t TakeReadAhead(uint32_t position);
  // Gives back the store pages read ahead and not taken.
  void DropReadAhead();

  // Sequential reading (under the server lock): where the page after the
  // last page read starts, how many pages were read one after another, and
  // the whole pages of the file after the last page read that came with its
  // read: store pages, each with one reference, -1 once taken; the first
  // at _aheadStart.
  uint32_t _sequentialNext = 0xFFFFFFFFu;
  int32_t _sequentialPages = 0;
  uint32_t _aheadStart = 0;
  int32_t _aheadCount = 0;
  int32_t _aheadPages[MaxAheadPages];
};

// A handle whose file is opened by the worker thread.
class ReadHandleInfoNormal : public ReadHandleInfo {
public:
  ReadHandleInfoNormal(const RString &name, OverlappedOpen *open) : ReadHandleInfo(name), _open(open) {}

  Platform::FileHandle GetWin32Handle() override;
  bool GetFileTime(uint64_t *fileTime) override;
  bool IsValid() override;
  uint32_t OpenError() override;
  OverlappedOpen *GetOpenOperation() const { return _open; }

private:
  void WaitForOpen();
  Ref<OverlappedOpen> _open;
};

class FileServerST;

// The handles of the server, oldest use first. Used under the server lock.
class ReadHandleCache {
public:
  // Unused handles kept at most.
  static constexpr int32_t MaxUnused = 64;

  ReadHandleCache() = default;
  ~ReadHandleCache() { ClearAll(); }
  ReadHandleCache(const ReadHandleCache &) = delete;
  ReadHandleCache &operator=(const ReadHandleCache &) = delete;

  // The handle of the name (any case), one more user; or a new handle opened
  // through the server's worker. findOnly: null when the name is not cached.
  ReadHandleInfo *OpenOrFind(FileServerST &server, const char *name, bool findOnly);
  // Gives back one use (a page entry's); true when the handle became unused.
  bool ReleaseUse(ReadHandleInfo *handle) { return GiveBack(handle, FileServerSource::ReleaseInvalidLine); }
  bool CloseByName(ReadHandleInfo *handle) { return GiveBack(handle, FileServerSource::CloseInvalidLine); }
  // One more use of a listed handle (a page entry's).
  void AddUse(ReadHandleInfo *handle) {
    if (handle->_users++ == 0) NoteUsed(handle);
  }
  // Closes the oldest unused handles while more than MaxUnused are unused.
  void Trim();
  // Drops every unused handle that is not permanent.
  void CloseUnused();
  // Drops the unused handle of the name; false (and an error line) when a
  // handle of the name is still in use.
  bool Forget(const char *name);
  // Drops every handle.
  void ClearAll();
  // The listed handle of the name (any case), or null; no use is added.
  ReadHandleInfo *FindByName(const char *name) const;

  int32_t Count() const { return _count; }
  int32_t UnusedCount() const { return _unused; }
  // Oldest use first.
  ReadHandleInfo *First() const { return _list.First(); }
  ReadHandleInfo *Next(const ReadHandleInfo *handle) const { return _list.Next(handle); }

private:
  bool GiveBack(ReadHandleInfo *handle, int line);
  void Drop(ReadHandleInfo *handle);
  void MoveToNewest(ReadHandleInfo *handle);
  // A handle's use count went from 0 to 1 / became 0 (or it was listed
  // unused): the count of unused handles and their list follow.
  void NoteUsed(ReadHandleInfo *handle);
  void NoteUnused(ReadHandleInfo *handle);

  int32_t _count = 0;
  int32_t _unused = 0;
  TListBidir<ReadHandleInfo, 0> _list;
  // The unused handles, in the order of _list (oldest use first).
  TListBidir<ReadHandleInfo, 1> _unusedList;
  // Names hashed and compared ignoring ASCII case, so a name is looked up
  // as it is given, without a lower-case copy.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const;
  };
  struct NameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  // The handles by name (any case): a name has one handle at most, since an
  // open finds the listed handle of the name before it opens another.
  std::unordered_map<std::string, ReadHandleInfo *, NameHash, NameEqual> _byName;
  // How many of those names have each length (modulo the count): a name of
  // a length that none has is answered without hashing it.
  std::array<uint32_t, 64> _namesOfLength{};
};

// ---- page cache -------------------------------------------------------------------

// One cached page of a file.
class FileInCache : public RefCount, public TLinkBidir<0> {
public:
  // Bytes one cached page accounts for: the entry and its page.
  static constexpr int32_t AccountedBytes = 4152;

  FileInCache(ReadHandleInfo *handle, uint32_t start, uint32_t size, int32_t page);
  ~FileInCache() override;

  int32_t _bytes = 0;
  int _age = -1; // the age list, -1 for none
  ReadHandleInfo *_handle;
  uint32_t _start;
  uint32_t _size;
  int32_t _page;
};

// The index of cached pages by (handle, start, size): buckets chosen by
// (start + the handle's identity) modulo the bucket count, 15 buckets to
// start, growing to 31, 63, ... when there are more than 16 entries a
// bucket on average, and back to 15 when emptied.
class PageIndex {
public:
  static constexpr int DefaultTableCount = 15;

  FileInCache *Find(const ReadHandleInfo *handle, uint32_t start, uint32_t size) const;
  void Add(FileInCache *entry);
  bool Remove(FileInCache *entry);
  void Reset();
  int NItems() const { return _count; }
  int NTables() const { return _tableCount; }

private:
  static uint32_t Bucket(const ReadHandleInfo *handle, uint32_t start, int n) {
    return (start + static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle))) % static_cast<uint32_t>(n);
  }
  void Rehash(int n);

  // An entry with a copy of its key, so a bucket is searched without
  // touching the entries that do not match.
  struct Slot {
    const ReadHandleInfo *handle;
    uint32_t start;
    uint32_t size;
    Ref<FileInCache> entry;
  };
  AutoArray<AutoArray<Slot>> _table;
  int _tableCount = DefaultTableCount;
  int _count = 0;
};

class QIStreamBufferMapped;

// The owner of a fresh store page while it is being filled.
class QIStreamBufferMappedTgt : public RefCount {
public:
  // A fresh page of the store (none when the store is full).
  QIStreamBufferMappedTgt();
  // Takes over the reference to a page that is filled already.
  explicit QIStreamBufferMappedTgt(int32_t page);
  ~QIStreamBufferMappedTgt() override;
  QIStreamBufferMappedTgt(const QIStreamBufferMappedTgt &) = delete;
  QIStreamBufferMappedTgt &operator=(const QIStreamBufferMappedTgt &) = delete;

  int32_t _page = -1;
  char *_address = nullptr;

  // Hands the page's reference and view to a buffer; this owner keeps none.
  QIStreamBufferMapped *HandOver();
};

// A read-only view of one store page as a stream buffer; the page stays
// allocated while the buffer lives.
class QIStreamBufferMapped : public QIStreamBuffer {
public:
  // Takes a new reference to the page and maps it for reading.
  explicit QIStreamBufferMapped(int32_t page);
  // Takes over the reference and the view of a page that was just filled
  // (saves mapping the page a second time).
  QIStreamBufferMapped(int32_t page, char *view);
  ~QIStreamBufferMapped() override;
  int32_t GetPage() const { return _page; }

private:
  int32_t _page;
};

// ---- the server ---------------------------------------------------------------------

class FileServerST : public FileServer, public QIFileServerFunctions, public MemoryFreeOnDemandHelper {
public:
  static constexpr int32_t DefaultCacheLimit = 0x2000000;
  static constexpr int32_t PageSize = 4096;
  // Once this many pages of a file were read one after another, a page read
  // from the file brings the following bytes (up to SequentialReadBytes in
  // all) with it; later pages are taken from those bytes without a read.
  static constexpr int32_t SequentialAfterPages = 4;
  static constexpr uint32_t SequentialReadBytes = ReadHandleInfo::MaxAheadPages * PageSize;
  static constexpr const char *PreloadListName = "preload.ini";

  FileServerST();
  ~FileServerST() override;
  FileServerST(const FileServerST &) = delete;
  FileServerST &operator=(const FileServerST &) = delete;

  // ---- FileServer ----
  bool Preload(int priority, FileServerHandle handle, uint32_t start, uint32_t size) override;
  bool PreloadFile(int priority, const RString &name, uint32_t start, uint32_t size) override;
  FileRequestRef Request(RequestableObject *handler, RequestContext *context, int priority,
                         FileServerHandle handle, uint32_t start, uint32_t size) override;
  FileRequestRef RequestFile(int priority, const RString &name, uint32_t start, uint32_t size) override;
  void ReleaseRequest(FileRequestRef request) override {}
  void WaitForRequest(FileRequestRef request) override {}
  bool IsRequestDone(FileRequestRef request) override { return request.IsNull(); }
  void ProcessAllRequests() override { ProcessRequests(-1, true); }
  void AddRequestHandler(FileRequestRef request, RequestableObject *handler,
                         RequestContext *context) override;
  StreamBlock ReadPage(FileServerHandle handle, uint32_t position, uint32_t size) override;
  void LoadPreloadList() override;
  void BeginPreloadLog(const RString &) override {}
  void EndPreloadLog() override {}
  void BeginRequestLog(const RString &) override {}
  void EndRequestLog() override {}
  void NoteName(const RString &) override {}
  void WaitForAll() override;
  void Start() override { LoadPreloadList(); }
  void FlushCache() override;
  void Update() override;
  void LogState(FileRequestRef request) override;
  float GetLoadFactor() override;
  int32_t GetPendingCount(int32_t *bytes = nullptr) override;
  void SetCacheLimit(int32_t bytes) override;
  void Clear() override;
  void Stop() override;
  void FlushBank(FileServerHandle bankFile) override;
  bool CheckIntegrity() override { return _worker.CheckOwners(); }
  FileTimeRef RequestFileTime(const RString &name) override;
  bool IsFileTimeDone(const FileTimeRef &operation) override { return operation->IsDone(); }
  bool FileTimeExists(const FileTimeRef &operation) override;
  bool GetFileTime(const FileTimeRef &operation, uint64_t *fileTime) override;
  RString FormatFileTime(const FileTimeRef &operation, const RString &format) override;
  Platform::FileHandle CreateFileHandle(const char *name, uint32_t access, uint32_t shareMode,
                                        const void *security, uint32_t disposition, uint32_t flags,
                                        Platform::FileHandle templateFile) override;
  // The size comes with the open, without another query of the file.
  Platform::FileHandle OpenFileForReading(const char *name, uint32_t shareMode, uint32_t flags,
                                          uint64_t &size) override;

  // ---- QIFileServerFunctions ----
  bool FlushReadHandle(const char *name) override;
  bool Preload(RequestableObject *requester, RequestContext *context, int priority,
               FileServerHandle handle, uint32_t start, uint32_t size) override;
  void ReadPage(StreamBlock &out, FileServerHandle handle, uint32_t offset, uint32_t size) override {
    out = ReadPage(handle, offset, size);
  }
  FileServerHandle OpenReadHandle(const char *name) override;
  Platform::FileHandle OpenWrite(const char *name) override;
  void MakeReadHandlePermanent(FileServerHandle handle) override;
  void GetReadHandleName(RString &out, FileServerHandle handle) override;
  void CloseReadHandle(const char *name, FileServerHandle handle) override;
  bool CheckReadHandle(FileServerHandle handle) override;
  int32_t GetPageSize() override { return PageSize; }
  uint64_t GetFileTime(FileServerHandle handle) override;
  uint32_t GetFileSize(FileServerHandle handle) override;
  Platform::FileHandle GetWin32Handle(FileServerHandle handle) override;
  // From the cached handle of the name when there is one (a cached failed
  // open gives 0, as an open would); otherwise from the file's status, read
  // on the calling thread without opening the file. Folders give 0.
  uint32_t GetFileTimeByName(const char *name) override;
  // The same, the status read in the folder when the name is an entry of it.
  uint32_t GetFileTimeInFolder(const char *name, const Platform::OpenFolder &folder) override;

  // ---- memory given back on demand (the page cache) ----
  // Free and FreeAll are the helper's: they repeat FreeOneItem.
  // Releases the least recently used page; its accounted bytes, 0 when empty.
  uint32_t FreeOneItem() override;
  float Priority() const override { return 0.92f; }
  RString GetDebugName() const override { return RString("File cache"); }
  uint32_t MemoryControlled() const override { return static_cast<uint32_t>(_bytes[2]); }
  uint32_t MemoryControlledRecent() const override { return static_cast<uint32_t>(_bytes[1]); }
  // Moves list 1 to list 2 and list 0 to list 1.
  void AgeRecent() override;

  // ---- the rest ----
  // The step of Update and ProcessAllRequests: collects worker completions.
  void ProcessRequests(int countLimit, bool forced);
  // Reads a preload list of the given name (LoadPreloadList uses "preload.ini").
  void ProcessPreloadList(const char *name);
  // Drops the oldest pages while the cache is over its limit (one stays).
  void Maintain();
  int32_t GetCacheLimit() const { return _cacheLimit; }
  FileServerWorkerThread &GetWorker() { return _worker; }
  ReadHandleCache &GetHandleCache() { return _handles; }
  int32_t CachedPageCount() const { return _counts[2]; }
  int IndexTableCount() const { return _index.NTables(); }
  // Whether the page is cached (a query; the entry is not touched).
  bool IsPageCached(FileServerHandle handle, uint32_t position, uint32_t size) const;

  // The server lock (memory functions' lock first).
  class ScopeLock {
  public:
    explicit ScopeLock(FileServerST &server);
    ~ScopeLock();
    ScopeLock(const ScopeLock &) = delete;
    ScopeLock &operator=(const ScopeLock &) = delete;

  private:
    FileServerST &_server;
  };

protected:
  // Reads from an open file at an offset: bytes read, or -1 with the
  // thread's last error set. Tests replace it to count reads or fail them.
  virtual int64_t ReadFromFile(Platform::FileHandle file, void *data, size_t size, uint64_t offset);
  // The same into several parts of memory, one after another, with one read.
  virtual int64_t ReadFromFileScattered(Platform::FileHandle file, const Platform::ReadSpan *spans, size_t count,
                                        uint64_t offset);

private:
  friend class ReadHandleCache;
  StreamBlock ReadPageDirect(ReadHandleInfo *handle, uint32_t position, uint32_t size);
  // Serves a whole page that was read ahead: cached and handed over; false
  // when none was read ahead for the position.
  bool ServeReadAheadLocked(ReadHandleInfo *handle, uint32_t position, uint32_t size, StreamBlock &block);
  // Reads the whole page at the position into the target and the whole pages
  // after it into pages the handle keeps; the bytes of the first page read,
  // or -1 with the thread's last error set.
  int64_t ReadWithPagesAhead(ReadHandleInfo *handle, QIStreamBufferMappedTgt &target, uint32_t position);
  FileInCache *CacheFind(const ReadHandleInfo *handle, uint32_t start, uint32_t size) const {
    return _index.Find(handle, start, size);
  }
  void CacheTouch(FileInCache *entry);
  void CacheAddNew(FileInCache *entry);
  void CacheRemoveFromList(FileInCache *entry);
  void CacheRelease(FileInCache *entry);
  // Caches the filled store page as the page at (position, size) of the
  // handle, or touches the entry that another thread cached meanwhile.
  void CacheStoreLocked(ReadHandleInfo *handle, uint32_t position, uint32_t size, int32_t page);
  // FreeOneItem and Maintain with the server lock held.
  uint32_t FreeOneItemLocked();
  void MaintainLocked();
  // Releases every page of the handle (all pages for null with all set).
  void ReleasePagesOf(const ReadHandleInfo *handle, bool keepPermanent);

  ReadHandleCache _handles;
  bool _lockInitialized = false;
  CriticalSection _lock;
  FileServerWorkerThread _worker;
  std::atomic<bool> _stopped{false};
  std::atomic<bool> _preloadStarted{false};
  int32_t _readScatterPageSize = 0;
  int32_t _cacheLimit = DefaultCacheLimit;
  TListBidir<FileInCache, 0> _lists[3];
  int32_t _counts[3] = {0, 0, 0};
  int32_t _bytes[3] = {0, 0, 0};
  PageIndex _index;
};

// The process's one server: built on the first call, destroyed at exit. It
// sets GFileServer and installs itself as GFileFunctions (the functions that
// were installed are put back when it is destroyed).
FileServerST &TheFileServer();
