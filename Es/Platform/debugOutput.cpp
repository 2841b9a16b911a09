/*
 * Sends each text to one place: the capture function if one is set, otherwise the sink named by
 * the environment, which is looked up again on each write. DebugOutput and DeveloperOutput share
 * Write and differ only in the flag that can drop a text bound for standard error. The two query
 * functions repeat Write's choice without writing, so a change to the order of the checks there
 * must be made in them too.
 */
#include "Es/Platform/debugOutput.hpp"
#include "Es/Platform/folderListings.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Platform {

namespace {
std::atomic<DebugOutputCapture> GCapture{nullptr};

enum class DebugSink { StandardError, Off, File };

// The file pointer is meant for use only with the File result; it points into the environment and
// is not owned. The comparison is exact, so "OFF" names a file.
DebugSink CurrentSink(const char *&file) {
  file = std::getenv("CT_DEBUG_OUTPUT");
  if (!file || !*file) return DebugSink::StandardError;
  if (std::strcmp(file, "off") == 0) return DebugSink::Off;
  return DebugSink::File;
}

// A write may take only part of the text: if 4 of 10 bytes go out, the loop goes on with the other
// 6. A result of zero or less drops the rest silently.
void WriteAll(int fd, const char *text) {
  size_t len = std::strlen(text);
  while (len > 0) {
    ssize_t n = ::write(fd, text, len);
    if (n <= 0) break;
    text += n;
    len -= static_cast<size_t>(n);
  }
}

void WriteToFile(const char *file, const char *text) {
  // One append per line keeps lines of different threads whole.
  int fd = ::open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  // The first line may have created the file.
  static std::atomic<bool> created{false};
  // The exchange lets only the first caller in the process through, even when several threads
  // write their first line together. It runs before the check of fd.
  if (!created.exchange(true)) NoteFileChange();
  if (fd < 0) return;
  WriteAll(fd, text);
  ::close(fd);
}

// A developer line reaches standard error only in a build with assertions.
#ifdef NDEBUG
constexpr bool DeveloperLinesOnStandardError = false;
#else
constexpr bool DeveloperLinesOnStandardError = true;
#endif

void Write(const char *text, bool developerOnly) {
  // Loaded once, so the pointer tested is the pointer called even if another thread changes the
  // capture in between.
  if (DebugOutputCapture capture = GCapture.load()) {
    capture(text);
    return;
  }
  const char *file = nullptr;
  switch (CurrentSink(file)) {
  case DebugSink::Off:
    return;
  case DebugSink::File:
    WriteToFile(file, text);
    return;
  case DebugSink::StandardError:
    if (developerOnly && !DeveloperLinesOnStandardError) return;
    WriteAll(STDERR_FILENO, text);
    return;
  }
}
} // namespace

DebugOutputCapture SetDebugOutputCapture(DebugOutputCapture capture) {
  return GCapture.exchange(capture);
}

void DebugOutput(const char *text) { Write(text, false); }

bool DebugOutputIsStandardError() {
  const char *file = nullptr;
  return !GCapture.load() && CurrentSink(file) == DebugSink::StandardError;
}

void DeveloperOutput(const char *text) { Write(text, true); }

bool DeveloperOutputWanted() {
  if (GCapture.load()) return true;
  const char *file = nullptr;
  switch (CurrentSink(file)) {
  case DebugSink::Off:
    return false;
  case DebugSink::File:
    return true;
  case DebugSink::StandardError:
    return DeveloperLinesOnStandardError;
  }
  return true;
}

} // namespace Platform
