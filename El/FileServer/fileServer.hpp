#pragma once
// The file server: the one object through which files are opened for
// reading and read page by page. It implements the global file functions
// (QIFileServerFunctions) and adds its own interface, FileServer, through
// which callers ask for ranges of files to be made ready, keep the server
// updated, flush its caches and query file times.
//
// Reading is synchronous: a page that is not cached is read on the calling
// thread. Requests complete at the moment they are made, so a request
// reference is always empty.

#include <cstdint>

#include "El/FileServer/fileServerWorker.hpp"
#include "El/QStream/fileFunctions.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"

// A request object; the server never creates one.
class FileRequest : public RefCount {};
using FileRequestRef = Ref<FileRequest>;
using FileTimeRef = Ref<OverlappedGetFileTime>;

class FileServer : public RefCount {
public:
  // Makes a range of an open file ready: always true.
  virtual bool Preload(int priority, FileServerHandle handle, uint32_t start, uint32_t size) = 0;
  // Opens the file and leaves its handle cached: always true.
  virtual bool PreloadFile(int priority, const RString &name, uint32_t start, uint32_t size) = 0;
  // Tells the handler (when given) at once that the range is done.
  virtual FileRequestRef Request(RequestableObject *handler, RequestContext *context, int priority,
                                 FileServerHandle handle, uint32_t start, uint32_t size) = 0;
  virtual FileRequestRef RequestFile(int priority, const RString &name, uint32_t start,
                                     uint32_t size) = 0;
  virtual void ReleaseRequest(FileRequestRef request) = 0;
  virtual void WaitForRequest(FileRequestRef request) = 0;
  virtual bool IsRequestDone(FileRequestRef request) = 0;
  virtual void WaitForNextRequest() {}
  virtual void ProcessAllRequests() = 0;
  virtual void AddRequestHandler(FileRequestRef request, RequestableObject *handler,
                                 RequestContext *context) = 0;
  // One page of an open file (size at most 4096).
  virtual StreamBlock ReadPage(FileServerHandle handle, uint32_t position, uint32_t size) = 0;
  // Reads "preload.ini" once per server.
  virtual void LoadPreloadList() = 0;
  virtual void BeginPreloadLog(const RString &name) = 0;
  virtual void EndPreloadLog() = 0;
  // The end of start-up, once, in this order: the record of the files
  // opened while starting is closed, then, once every queued request is
  // served, the record of the files preloaded. No records are kept yet.
  virtual void EndStartupAccessRecord() {}
  virtual void EndStartupPreloadRecord() { WaitForAll(); }
  virtual void BeginRequestLog(const RString &name) = 0;
  virtual void EndRequestLog() = 0;
  virtual void NoteName(const RString &name) = 0;
  // Updates while the worker lists any operation.
  virtual void WaitForAll() = 0;
  virtual void Start() = 0;
  // Drops every cached page and unused handle that is not permanent.
  virtual void FlushCache() = 0;
  // Collects finished worker operations and trims the page cache.
  virtual void Update() = 0;
  virtual void LogState(FileRequestRef request) = 0;
  virtual float GetLoadFactor() { return 0; }
  virtual int32_t GetPendingCount(int32_t *bytes = nullptr) {
    if (bytes) *bytes = 0;
    return 0;
  }
  virtual void SetCacheLimit(int32_t bytes) = 0;
  // Drops every cached page and every handle (also those in use).
  virtual void Clear() = 0;
  virtual void Stop() {}
  // Drops every cached page of the file behind an archive's read handle.
  virtual void FlushBank(FileServerHandle bankFile) = 0;
  virtual bool CheckIntegrity() { return true; }
  // Queues a query of a file's last-write time.
  virtual FileTimeRef RequestFileTime(const RString &name) = 0;
  virtual bool IsFileTimeDone(const FileTimeRef &operation) = 0;
  virtual bool FileTimeExists(const FileTimeRef &operation) = 0;
  // 100-ns units since 1601; false (nothing written) when the file was missing.
  virtual bool GetFileTime(const FileTimeRef &operation, uint64_t *fileTime) = 0;
  // format gets month, day, year, hour, minute of the local last-write time.
  virtual RString FormatFileTime(const FileTimeRef &operation, const RString &format) = 0;
  // Every file the server and its operations open goes through this.
  virtual Platform::FileHandle CreateFileHandle(const char *name, uint32_t access, uint32_t shareMode,
                                                const void *security, uint32_t disposition,
                                                uint32_t flags, Platform::FileHandle templateFile) = 0;
  // Opens an existing file for reading (as CreateFileHandle with generic
  // read, open existing and the share mode and flags given) and gives its
  // size, 0 when the open failed.
  virtual Platform::FileHandle OpenFileForReading(const char *name, uint32_t shareMode, uint32_t flags,
                                                  uint64_t &size);
};

// The process's file server (see StartFileServer); null before it exists.
extern FileServer *GFileServer;

// Milliseconds spent waiting for file opens.
int32_t GetIoWaitTime();
void ResetIoWaitTime();
void AddIoWaitTime(int32_t ms);

// Creates the folders of a file path ('\' or '/' separated); the last
// component is the file name and is not created. Failures are ignored.
void CreatePath(const RString &path);

// A file time (100-ns units since 1601) in seconds since 1970, low 32 bits.
uint32_t FileTimeToSeconds(uint64_t fileTime);
