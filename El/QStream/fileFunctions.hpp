#pragma once
// The global file functions: one replaceable object through which every data
// file is opened, read by pages, sized, timed and closed, so that the file
// server can cache handles and pages and the converter can record what a
// conversion opens. Also the archive hooks and the read-error callbacks.

#include <cstdint>
#include <utility>

#include "El/QStream/qstream.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/lLinks.hpp"

// A read handle of the global file functions: an opaque pointer-sized value;
// 0 and all bits set mean "no handle". The base functions store the host
// file descriptor in it, the file server a pointer to its handle record.
using FileServerHandle = uintptr_t;
constexpr FileServerHandle NoFileServerHandle = 0;
constexpr FileServerHandle InvalidFileServerHandle = ~static_cast<uintptr_t>(0);

// An object that can be told that a file request is done.
class RequestableObject : public RemoveLLinks {
public:
  enum RequestResult : int { RRSuccess = 0, RRFailed = 1 };
  // context is the caller's own object, handed back unchanged. Base: nothing.
  virtual void RequestDone(RequestContext *context, int result) {}
  virtual bool AcceptsImmediateNotice() const { return false; }
};

class QIFileServerFunctions {
public:
  constexpr QIFileServerFunctions() = default;
  virtual ~QIFileServerFunctions() = default;

  // Forgets any cached handle or data of the file before it is written or
  // deleted. Base: gives back the pages read ahead of every file; true.
  virtual bool FlushReadHandle(const char *name);
  // Makes a range of an open file ready; true when ready now. Base: tells
  // the requester at once (result 0) and answers true. A server that tells
  // it later holds the requester through a weak link (LLink) and tells none
  // that has been destroyed meanwhile: requesters do not outlive their
  // owners' need for the data.
  virtual bool Preload(RequestableObject *requester, RequestContext *context, int priority,
                       FileServerHandle handle, uint32_t start, uint32_t size);
  // One page (size <= GetPageSize()) at offset: {page, offset, bytes read}.
  // Base: after a few pages read one after another, a whole page brings the
  // pages after it in the same read call, kept for the next requests.
  virtual void ReadPage(StreamBlock &out, FileServerHandle handle, uint32_t offset, uint32_t size);
  // An existing file for reading, sharing read access.
  virtual FileServerHandle OpenReadHandle(const char *name);
  // Creates or truncates the file for writing (Platform::InvalidFile on failure).
  virtual Platform::FileHandle OpenWrite(const char *name);
  // For writing at its end, created when missing.
  virtual Platform::FileHandle OpenAppend(const char *name);
  // The handle is never closed by cache trimming. Base: nothing.
  virtual void MakeReadHandlePermanent(FileServerHandle handle) {}
  // A text naming the handle. Base: "Handle %x".
  virtual void GetReadHandleName(RString &out, FileServerHandle handle);
  // Gives the handle back. Base: closes it.
  virtual void CloseReadHandle(const char *name, FileServerHandle handle);
  // True unless the handle is 0 or all bits set.
  virtual bool CheckReadHandle(FileServerHandle handle);
  virtual int32_t GetPageSize() { return 4096; }
  // Copies a file (nothing when the names are equal ignoring ASCII case).
  virtual void CopyFile(const char *from, const char *to);
  // Last-write time in seconds since 1970 (unsigned 64-bit; callers keep the
  // low 32 bits).
  virtual uint64_t GetFileTime(FileServerHandle handle);
  // 0xFFFFFFFF when the size cannot be read.
  virtual uint32_t GetFileSize(FileServerHandle handle);
  // The host file behind a read handle.
  virtual Platform::FileHandle GetWin32Handle(FileServerHandle handle);
  // Last-write time of a file by name (seconds since 1970, low 32 bits), 0
  // when it cannot be opened. By default a read handle is opened for the
  // query and closed again; a server may answer from what it knows.
  virtual uint32_t GetFileTimeByName(const char *name);
  // The same for a name that may be an entry of the open folder (files.hpp):
  // a server that reads the status itself looks it up there. By default the
  // same as GetFileTimeByName.
  virtual uint32_t GetFileTimeInFolder(const char *name, const Platform::OpenFolder &folder);
};

// The functions object in use; valid from program load (a base object until
// the file server installs itself). Whoever replaces it restores the
// previous pointer.
extern QIFileServerFunctions *GFileFunctions;
// The base functions object (plain synchronous host calls).
QIFileServerFunctions *DefaultFileFunctions();

// Hooks through which file code reaches the archive banks without depending
// on them. Base: ReleaseBankFile true, BufferFromBank false.
class QFBank;
class IFileBuffer;
class QFBankFunctions {
public:
  constexpr QFBankFunctions() = default;
  virtual ~QFBankFunctions() = default;
  virtual bool ReleaseBankFile(const char *name) { return true; }
  virtual bool BufferFromBank(const QFBank *bank, const IFileBuffer *buffer) { return false; }
};
extern QFBankFunctions *GBankFunctions;
QFBankFunctions *DefaultBankFunctions();

// Callbacks of the file server into the program.
class FileServerFunctions {
public:
  virtual ~FileServerFunctions() = default;
  virtual void Notice(int32_t value) = 0;
  virtual RString ReadErrorText() = 0;
  virtual void ReportReadError(uint32_t systemError, const char *fileName, bool fatal) = 0;
  virtual void NoticeIdle() = 0;
};

// The program's implementation.
class FileServerGameFunctions : public FileServerFunctions {
public:
  void Notice(int32_t) override {}
  // The localized text of "STR_DAMAGED_DISC" (see SetReadErrorTextSource).
  RString ReadErrorText() override;
  // Logs "Error %x reading file '%s'", then the system's text of the code:
  // shown as an error message when fatal, logged as "  %s" otherwise. Without
  // a system text a fatal error shows ReadErrorText.
  void ReportReadError(uint32_t systemError, const char *fileName, bool fatal) override;
  void NoticeIdle() override {}
};
extern FileServerFunctions *GFileServerFunctions;

// The string table lives above this library: the program that loads it sets
// the function that turns a string-table key into its localized text. Until
// then ReadErrorText gives the key itself.
using LocalizeStringFunction = RString (*)(const char *key);
void SetReadErrorTextSource(LocalizeStringFunction function);

// ---- operations on file names --------------------------------------------

// Time (seconds since 1970, low 32 bits) and size of a file; 0 when it
// cannot be opened (and a size of 0xFFFFFFFF gives 0).
uint32_t FileTimeByName(const char *name);
uint32_t FileSizeByName(const char *name);
// Flushes cached handles, makes the file writable and removes it.
bool DeleteDataFile(const char *name);
// Exists and may be read and written (asks the host directly).
bool FileAccessible(const char *name);
// True when the file does not exist or was deleted.
bool DeleteDataFileIfExists(const char *name);
// 0 when text begins with prefix (ASCII letters compared without case), else 1.
int ComparePrefixNoCase(const char *text, const char *prefix);

// ---- file tracker ------------------------------------------------------------

// Installs itself as GFileFunctions while it lives and calls onOpen(name) for
// every file opened for reading through it; everything else goes to the
// functions that were installed before (except OpenWrite, OpenAppend and
// MakeReadHandlePermanent, which keep the base behaviour). The previous
// functions are put back when the tracker is destroyed.
template <class OnOpenFile>
class TrackFiles : public QIFileServerFunctions {
public:
  template <class... Args>
  explicit TrackFiles(Args &&...args) : _onOpen(std::forward<Args>(args)...) {
    _previous = GFileFunctions;
    GFileFunctions = this;
  }
  ~TrackFiles() override { GFileFunctions = _previous; }
  TrackFiles(const TrackFiles &) = delete;
  TrackFiles &operator=(const TrackFiles &) = delete;

  OnOpenFile &GetOnOpen() { return _onOpen; }
  QIFileServerFunctions *GetPrevious() const { return _previous; }

  FileServerHandle OpenReadHandle(const char *name) override {
    FileServerHandle handle = _previous->OpenReadHandle(name);
    _onOpen(name);
    return handle;
  }
  bool FlushReadHandle(const char *name) override { return _previous->FlushReadHandle(name); }
  bool Preload(RequestableObject *requester, RequestContext *context, int priority,
               FileServerHandle handle, uint32_t start, uint32_t size) override {
    return _previous->Preload(requester, context, priority, handle, start, size);
  }
  void ReadPage(StreamBlock &out, FileServerHandle handle, uint32_t offset, uint32_t size) override {
    _previous->ReadPage(out, handle, offset, size);
  }
  void GetReadHandleName(RString &out, FileServerHandle handle) override {
    _previous->GetReadHandleName(out, handle);
  }
  void CloseReadHandle(const char *name, FileServerHandle handle) override {
    _previous->CloseReadHandle(name, handle);
  }
  bool CheckReadHandle(FileServerHandle handle) override { return _previous->CheckReadHandle(handle); }
  int32_t GetPageSize() override { return _previous->GetPageSize(); }
  void CopyFile(const char *from, const char *to) override { _previous->CopyFile(from, to); }
  uint64_t GetFileTime(FileServerHandle handle) override { return _previous->GetFileTime(handle); }
  uint32_t GetFileSize(FileServerHandle handle) override { return _previous->GetFileSize(handle); }
  Platform::FileHandle GetWin32Handle(FileServerHandle handle) override {
    return _previous->GetWin32Handle(handle);
  }

private:
  QIFileServerFunctions *_previous = nullptr;
  OnOpenFile _onOpen;
};
