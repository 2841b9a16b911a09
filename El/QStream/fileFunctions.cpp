#include "El/QStream/fileFunctions.hpp"

#include <algorithm>
#include <cstring>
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

} // namespace

constinit QIFileServerFunctions *GFileFunctions = &GDefaultFileFunctions.functions;
constinit QFBankFunctions *GBankFunctions = &GDefaultBankFunctions.functions;
constinit FileServerFunctions *GFileServerFunctions = &GGameFunctions.functions;

QIFileServerFunctions *DefaultFileFunctions() { return &GDefaultFileFunctions.functions; }
QFBankFunctions *DefaultBankFunctions() { return &GDefaultBankFunctions.functions; }

// ---- base file functions -------------------------------------------------------

bool QIFileServerFunctions::FlushReadHandle(const char *) { return true; }

bool QIFileServerFunctions::Preload(RequestableObject *requester, RequestContext *context, int,
                                    FileServerHandle, uint32_t, uint32_t) {
  if (requester) requester->RequestDone(context, RequestableObject::RRSuccess);
  return true;
}

void QIFileServerFunctions::ReadPage(StreamBlock &out, FileServerHandle handle, uint32_t offset,
                                     uint32_t size) {
  Ref<QIStreamBuffer> page = new QIStreamBufferPage();
  out.buffer = page;
  out.start = offset;
  out.length = 0;
  if (page->Size() == 0) return;
  size = std::min<uint32_t>(size, static_cast<uint32_t>(page->Size()));
  int64_t read = Platform::ReadFileAt(GetWin32Handle(handle), page->Data(), size, offset);
  out.length = read > 0 ? static_cast<uint32_t>(read) : 0;
}

FileServerHandle QIFileServerFunctions::OpenReadHandle(const char *name) {
  Platform::FileHandle file = Platform::OpenRead(name);
  if (file == Platform::InvalidFile) return InvalidFileServerHandle;
  return static_cast<FileServerHandle>(file);
}

Platform::FileHandle QIFileServerFunctions::OpenWrite(const char *name) { return Platform::OpenWrite(name); }

Platform::FileHandle QIFileServerFunctions::OpenAppend(const char *name) {
  return Platform::OpenAppend(name);
}

void QIFileServerFunctions::GetReadHandleName(RString &out, FileServerHandle handle) {
  out = FormatString("Handle %x", static_cast<unsigned>(handle));
}

void QIFileServerFunctions::CloseReadHandle(const char *, FileServerHandle handle) {
  Platform::FileHandle file = HostFile(handle);
  if (file != Platform::InvalidFile) Platform::CloseFile(file);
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
