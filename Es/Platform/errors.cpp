/*
 * Keeps one error code per thread and translates host failures into it. A caller whose host call
 * failed goes through one of the two functions that read errno, map it with a switch (or with a
 * look at the parent folder when the path is known) and store the result. The code or its message
 * can be fetched later on the same thread. errno has to arrive untouched, so these functions
 * belong right after the failed call.
 */
#include "Es/Platform/errors.hpp"

#include <cerrno>
#include <sys/stat.h>

namespace Platform {

namespace {
// Each thread starts at ErrorSuccess and never sees another thread's failure.
thread_local uint32_t TLastError = ErrorSuccess;
}

uint32_t GetLastError() { return TLastError; }
void SetLastError(uint32_t code) { TLastError = code; }

// Several host values share one code, so the original errno cannot be recovered from the result. A
// value without a case, such as EAGAIN, becomes ErrorGenFailure (31).
uint32_t ErrorFromErrno(int err) {
  switch (err) {
  case 0: return ErrorSuccess;
  case ENOENT: return ErrorFileNotFound;
  case ENOTDIR: return ErrorPathNotFound;
  case EMFILE:
  case ENFILE: return ErrorTooManyOpenFiles;
  case EACCES:
  case EPERM:
  // The same code that OpenResolved sets when the status shows that it opened a folder.
  case EISDIR: return ErrorAccessDenied;
  case EBADF: return ErrorInvalidHandle;
  case ENOMEM: return ErrorNotEnoughMemory;
  case EXDEV: return ErrorNotSameDevice;
  case EROFS: return ErrorWriteProtect;
  case ETXTBSY: return ErrorSharingViolation;
  case EBUSY: return ErrorBusy;
  case ENOSPC:
  case EDQUOT: return ErrorHandleDiskFull;
  case ENOSYS:
  // ENOTSUP has the same value on Linux, so a case of its own would not compile.
  case EOPNOTSUPP: return ErrorNotSupported;
  case EEXIST: return ErrorFileExists;
  case EINVAL: return ErrorInvalidParameter;
  case EPIPE: return ErrorBrokenPipe;
  case ENOTEMPTY: return ErrorDirNotEmpty;
  case ENOEXEC: return ErrorBadExeFormat;
  case ENAMETOOLONG: return ErrorFilenameExcedRange;
  case EFBIG: return ErrorFileTooLarge;
  case ETIMEDOUT: return ErrorWaitTimeout;
  case EIO: return ErrorIoDevice;
  case ELOOP: return ErrorCantResolveFilename;
  default: return ErrorGenFailure;
  }
}

uint32_t ErrorFromErrnoForPath(int err, const std::string &hostPath) {
  if (err != ENOENT) return ErrorFromErrno(err);
  // The folder that should hold the name: everything before the last '/'.
  std::string::size_type slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) return ErrorFileNotFound; // in the working folder
  // For "/a.txt" the slash is at 0 and substr would give an empty name, so the root is written
  // out.
  std::string parent = slash == 0 ? std::string("/") : hostPath.substr(0, slash);
  struct stat st;
  // For "/maps/a.txt" an existing folder "/maps" gives 2; when "/maps" is missing, is a plain file
  // or cannot be examined, the answer is 3.
  if (::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return ErrorFileNotFound;
  return ErrorPathNotFound;
}

uint32_t SetLastErrorFromErrno() {
  uint32_t code = ErrorFromErrno(errno);
  SetLastError(code);
  return code;
}

uint32_t SetLastErrorFromErrnoForPath(const std::string &hostPath) {
  // The stat in ErrorFromErrnoForPath can overwrite errno, so it is kept here and put back for
  // callers that still read it.
  int err = errno;
  uint32_t code = ErrorFromErrnoForPath(err, hostPath);
  SetLastError(code);
  errno = err;
  return code;
}

std::string ErrorText(uint32_t code) {
  switch (code) {
  case ErrorSuccess: return "The operation completed successfully.";
  case ErrorInvalidFunction: return "Incorrect function.";
  case ErrorFileNotFound: return "The system cannot find the file specified.";
  case ErrorPathNotFound: return "The system cannot find the path specified.";
  case ErrorTooManyOpenFiles: return "The system cannot open the file.";
  case ErrorAccessDenied: return "Access is denied.";
  case ErrorInvalidHandle: return "The handle is invalid.";
  case ErrorNotEnoughMemory: return "Not enough storage is available to process this command.";
  case ErrorNotSameDevice: return "The system cannot move the file to a different disk drive.";
  case ErrorWriteProtect: return "The media is write protected.";
  case ErrorGenFailure: return "A device attached to the system is not functioning.";
  case ErrorSharingViolation:
    return "The process cannot access the file because it is being used by another process.";
  case ErrorHandleEof: return "Reached the end of the file.";
  case ErrorHandleDiskFull: return "The disk is full.";
  case ErrorNotSupported: return "The request is not supported.";
  case ErrorFileExists: return "The file exists.";
  case ErrorInvalidParameter: return "The parameter is incorrect.";
  case ErrorBrokenPipe: return "The pipe has been ended.";
  case ErrorDiskFull: return "There is not enough space on the disk.";
  case ErrorInvalidName: return "The filename, directory name, or volume label syntax is incorrect.";
  case ErrorModNotFound: return "The specified module could not be found.";
  case ErrorProcNotFound: return "The specified procedure could not be found.";
  case ErrorDirNotEmpty: return "The directory is not empty.";
  case ErrorBusy: return "The requested resource is in use.";
  case ErrorAlreadyExists: return "Cannot create a file when that file already exists.";
  case ErrorBadExeFormat: return "The file is not a valid application.";
  case ErrorFilenameExcedRange: return "The filename or extension is too long.";
  case ErrorFileTooLarge: return "The file size exceeds the limit allowed and cannot be saved.";
  case ErrorWaitTimeout: return "The wait operation timed out.";
  case ErrorNoMoreItems: return "No more data is available.";
  case ErrorDirectory: return "The directory name is invalid.";
  case ErrorIoDevice: return "The request could not be performed because of an I/O device error.";
  default: return std::string();
  }
}

std::string LastErrorText(std::string_view fallback) {
  const uint32_t code = GetLastError();
  // Success has a text of its own, so it is left out here, or the fallback would not show when no
  // error is set. ELOOP maps to 1921, for which ErrorText returns nothing, so the fallback is used
  // then too.
  std::string text = code != ErrorSuccess ? ErrorText(code) : std::string();
  return text.empty() ? std::string(fallback) : text;
}

} // namespace Platform
