/*
 * Turns failed reads and writes into short reasons for the user. While a WriteFailureWatch exists,
 * the file layer's operations run through wrappers that store errno after a failing open, write,
 * flush or rename, and NoteFolderFailure stores the code of a folder that could not be made.
 * WriteFailureReason reads these two globals later, so ClearWriteFailure has to run before each
 * output, or an older failure would be reported for it. ReadFailureReason keeps no state and tries
 * the open itself.
 */
#include "kovelize/failureReasons.hpp"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Es/Platform/console.hpp"
#include "Es/Platform/errors.hpp"
#include "Es/Platform/files.hpp"

namespace {

// The operations the wrappers forward to. There is one slot, so two watches must not overlap: the
// second would store the wrappers here and they would call themselves.
Platform::FileOperations GWatched = Platform::HostFileOperations();
std::atomic<int> GLastError{0};
std::atomic<uint32_t> GFolderError{0};

// The reason for a platform error code of a folder that could not be made.
std::string FolderReason(uint32_t code) {
  switch (code) {
  case Platform::ErrorAccessDenied: return ErrnoReason(EACCES);
  case Platform::ErrorWriteProtect: return ErrnoReason(EROFS);
  case Platform::ErrorHandleDiskFull:
  case Platform::ErrorDiskFull: return ErrnoReason(ENOSPC);
  // These three share the ENOTDIR text, since a file in the folder's place is what stops its
  // making.
  case Platform::ErrorAlreadyExists:
  case Platform::ErrorFileExists:
  case Platform::ErrorDirectory: return ErrnoReason(ENOTDIR);
  default: return Platform::ErrorText(code);
  }
}

// Must directly follow the operation, before another call can change errno. A success stores
// nothing, so an earlier failure stays until the next clear.
void Note(int result) {
  if (result < 0) GLastError.store(errno);
}

int OpenWrite(const char *path, int flags, unsigned mode) {
  int result = GWatched.openWrite(path, flags, mode);
  Note(result);
  return result;
}
long Write(int file, const void *data, size_t size) {
  long result = GWatched.write(file, data, size);
  // The result is a long and Note takes an int, so only the sign is passed on.
  Note(result < 0 ? -1 : 0);
  return result;
}
int Flush(int file) {
  int result = GWatched.flush(file);
  Note(result);
  return result;
}
int Rename(const char *from, const char *to) {
  int result = GWatched.rename(from, to);
  Note(result);
  return result;
}
// Not noted: a failed removal during clean-up would otherwise replace the errno of the write that
// led to it.
int Remove(const char *path) { return GWatched.remove(path); }

} // namespace

WriteFailureWatch::WriteFailureWatch() {
  GWatched = Platform::SetFileOperations({OpenWrite, Write, Flush, Rename, Remove});
  ClearWriteFailure();
}

WriteFailureWatch::~WriteFailureWatch() { Platform::SetFileOperations(GWatched); }

void ClearWriteFailure() {
  GLastError.store(0);
  GFolderError.store(0);
}

void NoteFolderFailure(uint32_t code) { GFolderError.store(code); }

std::string ErrorCodeReason(uint32_t code) {
  switch (code) {
  case Platform::ErrorFileNotFound:
  case Platform::ErrorPathNotFound: return "not found";
  case Platform::ErrorAccessDenied: return "permission denied";
  case Platform::ErrorBadExeFormat: return "not a program";
  case Platform::ErrorDiskFull:
  case Platform::ErrorHandleDiskFull: return "disk full";
  default: return Platform::ErrorText(code);
  }
}

std::string ErrnoReason(int error) {
  switch (error) {
  case ENOSPC:
  case EDQUOT: return "disk full";
  case EROFS: return "read-only file system";
  case EACCES:
  case EPERM: return "permission denied";
  case ENOENT: return "not found";
  case ENOTDIR: return "a file stands where a folder should be";
  case EISDIR: return "a folder has that name";
  default: return std::strerror(error);
  }
}

std::string WriteFailureReason(std::string_view target) {
  // A folder that could not be made explains the open that failed after it.
  if (const uint32_t folder = GFolderError.load()) return FolderReason(folder);
  const int error = GLastError.load();
  if (error != 0) return ErrnoReason(error);
  // The writer refuses a folder before it opens anything.
  if (Platform::FolderExists(target)) return ErrnoReason(EISDIR);
  return std::string();
}

std::string ReadFailureReason(std::string_view name) {
  Platform::FileHandle in = Platform::OpenRead(name);
  if (in != Platform::InvalidFile) {
    Platform::CloseFile(in);
    return "bad format";
  }
  const uint32_t error = Platform::GetLastError();
  // The file layer refuses a folder, a FIFO or a device as it refuses a file
  // it may not read; the user needs to know which it is.
  Platform::FileInfo info;
  if (Platform::GetFileInfo(name, info) && !info.isRegular) return NotRegularFileReason;
  switch (error) {
  case Platform::ErrorFileNotFound:
  case Platform::ErrorPathNotFound: return "not found";
  case Platform::ErrorAccessDenied: return "permission denied";
  default: return Platform::LastErrorText("cannot be read");
  }
}

void PrintFailureLine(const char *format, ...) {
  // Pending standard output goes out first, so that the line appears after the text printed before
  // it when both streams share a terminal.
  Platform::FlushStandardOutput();
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}
