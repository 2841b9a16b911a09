#include "El/QStream/fileFunctions.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "El/QStream/fileBuffer.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/clocks.hpp"
#include "Es/Platform/errors.hpp"
#include "Es/Strings/crt.hpp"

namespace {

// The hook objects live from program load and are never destroyed, so that
// static objects of other modules may still use them during exit.
union DefaultFileFunctionsHolder {
  QIFileServerFunctions functions;
  constexpr DefaultFileFunctionsHolder() : functions() {}
  ~DefaultFileFunctionsHolder() {}
};
constinit DefaultFileFunctionsHolder GDefaultFileFunctions;

union DefaultBankFunctionsHolder {
  QFBankFunctions functions;
  constexpr DefaultBankFunctionsHolder() : functions() {}
  ~DefaultBankFunctionsHolder() {}
};
constinit DefaultBankFunctionsHolder GDefaultBankFunctions;

union GameFunctionsHolder {
  FileServerGameFunctions functions;
  constexpr GameFunctionsHolder() : functions() {}
  ~GameFunctionsHolder() {}
};
constinit GameFunctionsHolder GGameFunctions;

constinit LocalizeStringFunction GLocalizeString = nullptr;

Platform::FileHandle HostFile(FileServerHandle handle) {
  if (handle == NoFileServerHandle || handle == InvalidFileServerHandle) return Platform::InvalidFile;
  return static_cast<Platform::FileHandle>(handle);
}

// ---- pages read ahead for the base page reads ----------------------------------
//
// A plain file read page after page would cost one read call per page. After
// SequentialAfterPages pages read one after another from a host file, a read
// of a whole page brings the following whole pages with it in one scattered
// read, each into a page of its own; those pages serve the next requests at
// their offsets without a call. The pages are kept by host file, so that
// every object that reads through the base functions shares them, and are
// given back when the file is closed or opened through the base functions
// (a new file may get the same number), when a read asks for another place,
// and when any file is flushed or opened for writing (the base functions do
// not know which file a name is).
constexpr int32_t SequentialAfterPages = 4;
// Pages one read brings at most, the page asked for included.
constexpr int32_t MaxAheadPages = 16;
// Host files followed at once; the one used least recently gives way.
constexpr int32_t FollowedFiles = 8;

struct FollowedFile {
  Platform::FileHandle file = Platform::InvalidFile;
  // A count of uses taken when the entry was given to the file or every held
  // page was given back (a flush), so that a read in flight then keeps none of
  // its pages; and the count when the entry was last used.
  uint64_t since = 0;
  uint64_t lastUse = 0;
  // The offset after the last page read, and how many pages were read one
  // after another up to it.
  uint32_t next = 0;
  int32_t sequential = 0;
  // Pages read ahead, in file order, each the bytes of the file at its start;
  // [aheadFirst, aheadCount) are not taken yet.
  int32_t aheadFirst = 0;
  int32_t aheadCount = 0;
  StreamBlock ahead[MaxAheadPages];

  void DropAhead() {
    for (int32_t i = aheadFirst; i < aheadCount; ++i) ahead[i].Clear();
    aheadFirst = aheadCount = 0;
  }
  void Forget() {
    DropAhead();
    file = Platform::InvalidFile;
    sequential = 0;
    next = 0;
  }
};

struct ReadAheadTable {
  std::mutex lock;
  uint64_t uses = 0;
  FollowedFile files[FollowedFiles];

  FollowedFile *Find(Platform::FileHandle file) {
    for (FollowedFile &f : files)
      if (f.file == file) return &f;
    return nullptr;
  }
  FollowedFile &FindOrAdd(Platform::FileHandle file) {
    if (FollowedFile *found = Find(file)) return *found;
    FollowedFile *oldest = &files[0];
    for (FollowedFile &f : files) {
      if (f.file == Platform::InvalidFile) {
        oldest = &f;
        break;
      }
      if (f.lastUse < oldest->lastUse) oldest = &f;
    }
    oldest->Forget();
    oldest->file = file;
    oldest->since = ++uses;
    return *oldest;
  }
  void Forget(Platform::FileHandle file) {
    std::lock_guard<std::mutex> guard(lock);
    if (FollowedFile *found = Find(file)) found->Forget();
  }
  void DropAllAhead() {
    std::lock_guard<std::mutex> guard(lock);
    for (FollowedFile &f : files) {
      f.DropAhead();
      f.since = ++uses;
    }
  }
};

// Never destroyed, like the functions object: files may be read during exit.
union ReadAheadHolder {
  ReadAheadTable table;
  ReadAheadHolder() : table() {}
  ~ReadAheadHolder() {}
};

ReadAheadTable &ReadAhead() {
  static ReadAheadHolder holder;
  return holder.table;
}

} // namespace

constinit QIFileServerFunctions *GFileFunctions = &GDefaultFileFunctions.functions;
constinit QFBankFunctions *GBankFunctions = &GDefaultBankFunctions.functions;
constinit FileServerFunctions *GFileServerFunctions = &GGameFunctions.functions;

QIFileServerFunctions *DefaultFileFunctions() { return &GDefaultFileFunctions.functions; }
QFBankFunctions *DefaultBankFunctions() { return &GDefaultBankFunctions.functions; }

// ---- base file functions -------------------------------------------------------

bool QIFileServerFunctions::FlushReadHandle(const char *) {
  // The file may be written next: no page read ahead of any file is kept.
  ReadAhead().DropAllAhead();
  return true;
}

bool QIFileServerFunctions::Preload(RequestableObject *requester, RequestContext *context, int,
                                    FileServerHandle, uint32_t, uint32_t) {
  if (requester) requester->RequestDone(context, RequestableObject::RRSuccess);
  return true;
}

void QIFileServerFunctions::ReadPage(StreamBlock &out, FileServerHandle handle, uint32_t offset,
                                     uint32_t size) {
  const Platform::FileHandle file = GetWin32Handle(handle);
  ReadAheadTable &table = ReadAhead();
  bool readAhead = false;
  uint64_t since = 0;
  if (file != Platform::InvalidFile) {
    std::lock_guard<std::mutex> guard(table.lock);
    FollowedFile &followed = table.FindOrAdd(file);
    followed.lastUse = ++table.uses;
    followed.sequential = offset == followed.next ? followed.sequential + 1 : 1;
    followed.next = offset + size;
    if (followed.aheadFirst < followed.aheadCount) {
      StreamBlock &page = followed.ahead[followed.aheadFirst];
      if (size > 0 && uint64_t(offset) == uint64_t(page.start) && size <= page.length) {
        // The bytes a read of the page would give now.
        out.buffer = std::move(page.buffer);
        out.start = offset;
        out.length = size;
        page.Clear();
        if (++followed.aheadFirst == followed.aheadCount) followed.aheadFirst = followed.aheadCount = 0;
        Platform::SetLastError(Platform::ErrorSuccess);
        return;
      }
      // A read elsewhere: the pages ahead are given back.
      followed.DropAhead();
    }
    readAhead = followed.sequential >= SequentialAfterPages;
    since = followed.since;
  }

  Ref<QIStreamBuffer> page = new QIStreamBufferPage();
  out.buffer = page;
  out.start = offset;
  out.length = 0;
  if (page->Size() == 0) return;
  const uint32_t pageSize = static_cast<uint32_t>(page->Size());
  size = std::min<uint32_t>(size, pageSize);
  // Only a whole page brings pages after it, so that each page taken later
  // holds the bytes its own read would.
  if (!readAhead || size != pageSize || uint64_t(offset) + uint64_t(MaxAheadPages) * pageSize > 0xFFFFFFFFull) {
    int64_t read = Platform::ReadFileAt(file, page->Data(), size, offset);
    out.length = read > 0 ? static_cast<uint32_t>(read) : 0;
    return;
  }

  Ref<QIStreamBuffer> pages[MaxAheadPages];
  Platform::ReadSpan spans[MaxAheadPages];
  pages[0] = page;
  spans[0] = {page->Data(), pageSize};
  int32_t count = 1;
  for (; count < MaxAheadPages; ++count) {
    pages[count] = new QIStreamBufferPage();
    if (pages[count]->Size() != int32_t(pageSize)) {
      pages[count].Free();
      break;
    }
    spans[count] = {pages[count]->Data(), pageSize};
  }
  const int64_t read = Platform::ReadFileAtScattered(file, spans, size_t(count), offset);
  if (read < 0) {
    // A failure further on must not cost the page asked for: it is read alone.
    int64_t alone = Platform::ReadFileAt(file, page->Data(), size, offset);
    out.length = alone > 0 ? static_cast<uint32_t>(alone) : 0;
    return;
  }
  out.length = static_cast<uint32_t>(std::min<int64_t>(read, pageSize));
  // Pages after the first that the read reached are kept for the reads to
  // come, the last one possibly short where the file ends.
  int32_t kept = 0;
  StreamBlock ahead[MaxAheadPages];
  for (int32_t i = 1; i < count && read > int64_t(i) * pageSize; ++i, ++kept) {
    ahead[kept].buffer = std::move(pages[i]);
    ahead[kept].start = int64_t(offset) + int64_t(i) * pageSize;
    ahead[kept].length = static_cast<uint32_t>(std::min<int64_t>(read - int64_t(i) * pageSize, pageSize));
  }
  if (kept == 0) return;
  std::lock_guard<std::mutex> guard(table.lock);
  FollowedFile *followed = table.Find(file);
  // Closed, reopened, flushed or read elsewhere meanwhile: the pages are not kept.
  if (!followed || followed->since != since || followed->next != offset + size || followed->aheadCount != 0)
    return;
  for (int32_t i = 0; i < kept; ++i) followed->ahead[i] = std::move(ahead[i]);
  followed->aheadFirst = 0;
  followed->aheadCount = kept;
}

FileServerHandle QIFileServerFunctions::OpenReadHandle(const char *name) {
  Platform::FileHandle file = Platform::OpenRead(name);
  if (file == Platform::InvalidFile) return InvalidFileServerHandle;
  // The number may be that of a file closed without the base functions.
  ReadAhead().Forget(file);
  return static_cast<FileServerHandle>(file);
}

Platform::FileHandle QIFileServerFunctions::OpenWrite(const char *name) {
  ReadAhead().DropAllAhead();
  return Platform::OpenWrite(name);
}

Platform::FileHandle QIFileServerFunctions::OpenAppend(const char *name) {
  ReadAhead().DropAllAhead();
  return Platform::OpenAppend(name);
}

void QIFileServerFunctions::GetReadHandleName(RString &out, FileServerHandle handle) {
  out = FormatString("Handle %x", static_cast<unsigned>(handle));
}

void QIFileServerFunctions::CloseReadHandle(const char *, FileServerHandle handle) {
  Platform::FileHandle file = HostFile(handle);
  if (file == Platform::InvalidFile) return;
  ReadAhead().Forget(file);
  Platform::CloseFile(file);
}

bool QIFileServerFunctions::CheckReadHandle(FileServerHandle handle) {
  return handle != NoFileServerHandle && handle != InvalidFileServerHandle;
}

void QIFileServerFunctions::CopyFile(const char *from, const char *to) {
  if (stricmp(from, to) == 0) return;
  QIFStream in;
  in.Open(from);
  // A source that cannot be read must not replace the destination with an
  // empty file.
  if (in.Failed()) return;
  QOFStream out;
  out.Open(to);
  in.CopyTo(out);
  out.Close();
}

uint64_t QIFileServerFunctions::GetFileTime(FileServerHandle handle) {
  Platform::FileTimes times;
  if (!Platform::GetFileTimes(GetWin32Handle(handle), times)) return 0;
  return Platform::TimeTFromFileTime(times.lastWrite);
}

uint32_t QIFileServerFunctions::GetFileSize(FileServerHandle handle) {
  uint64_t size = 0;
  if (!Platform::GetFileSize(GetWin32Handle(handle), size) || size > 0xFFFFFFFFull) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(size);
}

Platform::FileHandle QIFileServerFunctions::GetWin32Handle(FileServerHandle handle) {
  return HostFile(handle);
}

// ---- read-error callbacks --------------------------------------------------------

void SetReadErrorTextSource(LocalizeStringFunction function) { GLocalizeString = function; }

RString FileServerGameFunctions::ReadErrorText() {
  if (GLocalizeString) return GLocalizeString("STR_DAMAGED_DISC");
  return RString("STR_DAMAGED_DISC");
}

void FileServerGameFunctions::ReportReadError(uint32_t systemError, const char *fileName, bool fatal) {
  LogReportLine("Error %x reading file '%s'", systemError, fileName);
  std::string text = Platform::ErrorText(systemError);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  if (!text.empty()) {
    if (text.size() > 2047) text.resize(2047);
    if (fatal) ShowErrorMessage("%s", text.c_str());
    else LogDebugLine("  %s", text.c_str());
  } else if (fatal) {
    RString message = ReadErrorText();
    ShowErrorMessage("%s", message.Data());
  }
}

// ---- operations on file names --------------------------------------------------

uint32_t QIFileServerFunctions::GetFileTimeByName(const char *name) {
  FileServerHandle handle = OpenReadHandle(name);
  if (!CheckReadHandle(handle)) return 0;
  uint32_t time = static_cast<uint32_t>(GetFileTime(handle));
  CloseReadHandle(name, handle);
  return time;
}

uint32_t QIFileServerFunctions::GetFileTimeInFolder(const char *name, const Platform::OpenFolder &) {
  return GetFileTimeByName(name);
}

uint32_t FileTimeByName(const char *name) { return GFileFunctions->GetFileTimeByName(name); }

uint32_t FileSizeByName(const char *name) {
  FileServerHandle handle = GFileFunctions->OpenReadHandle(name);
  if (!GFileFunctions->CheckReadHandle(handle)) return 0;
  uint32_t size = GFileFunctions->GetFileSize(handle);
  GFileFunctions->CloseReadHandle(name, handle);
  return size == 0xFFFFFFFFu ? 0 : size;
}

bool DeleteDataFile(const char *name) {
  GFileFunctions->FlushReadHandle(name);
  Platform::MakeWritable(name);
  return Platform::DeleteFile(name);
}

bool FileAccessible(const char *name) { return Platform::IsReadWriteAccessible(name); }

bool DeleteDataFileIfExists(const char *name) {
  if (QIFStream::FileExists(name)) return DeleteDataFile(name);
  return true;
}

int ComparePrefixNoCase(const char *text, const char *prefix) {
  for (; *prefix; ++text, ++prefix) {
    if (AsciiLower(*text) != AsciiLower(*prefix)) return 1;
  }
  return 0;
}
