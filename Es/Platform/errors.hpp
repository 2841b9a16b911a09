#pragma once
// System error codes as the programs report them. Host failures (errno) are
// mapped onto these numbers, and the last one is kept per thread, as the
// original system kept its "last error".
#include <cstdint>
#include <string>
#include <string_view>

namespace Platform {

enum : uint32_t {
  ErrorSuccess = 0,
  ErrorInvalidFunction = 1,
  ErrorFileNotFound = 2,
  ErrorPathNotFound = 3,
  ErrorTooManyOpenFiles = 4,
  ErrorAccessDenied = 5,
  ErrorInvalidHandle = 6,
  ErrorNotEnoughMemory = 8,
  ErrorNotSameDevice = 17,
  ErrorWriteProtect = 19,
  ErrorGenFailure = 31,
  ErrorSharingViolation = 32,
  ErrorHandleEof = 38,
  ErrorHandleDiskFull = 39,
  ErrorNotSupported = 50,
  ErrorFileExists = 80,
  ErrorInvalidParameter = 87,
  ErrorBrokenPipe = 109,
  ErrorDiskFull = 112,
  ErrorInsufficientBuffer = 122,
  ErrorInvalidName = 123,
  ErrorModNotFound = 126,
  ErrorProcNotFound = 127,
  ErrorDirNotEmpty = 145,
  ErrorBusy = 170,
  ErrorAlreadyExists = 183,
  ErrorBadExeFormat = 193,
  ErrorFilenameExcedRange = 206,
  ErrorFileTooLarge = 223,
  ErrorWaitTimeout = 258,
  ErrorNoMoreItems = 259,
  ErrorDirectory = 267,
  ErrorIoDevice = 1117,
  ErrorCantResolveFilename = 1921,
};

// The last error of the calling thread.
uint32_t GetLastError();
void SetLastError(uint32_t code);

// What a failed host call with this errno means. ENOENT is "file not found"
// here; callers that know the name use ErrorFromErrnoForPath to tell a
// missing folder (3) from a missing file (2).
uint32_t ErrorFromErrno(int err);
// As above, but ENOENT becomes 3 when the folder that should hold hostPath
// does not exist. EEXIST becomes 80 (a file); folder creation uses 183.
uint32_t ErrorFromErrnoForPath(int err, const std::string &hostPath);

// Sets the thread's last error from errno (and returns it).
uint32_t SetLastErrorFromErrno();
uint32_t SetLastErrorFromErrnoForPath(const std::string &hostPath);

// The system's message text of a code, without trailing line breaks; empty
// for codes that have no text.
std::string ErrorText(uint32_t code);
// The text of the thread's last error, or fallback when there is no last
// error or it has no text.
std::string LastErrorText(std::string_view fallback);

} // namespace Platform
