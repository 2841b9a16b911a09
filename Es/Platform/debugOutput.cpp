#include "Es/Platform/debugOutput.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Platform {

namespace {
std::atomic<DebugOutputCapture> GCapture{nullptr};
}

DebugOutputCapture SetDebugOutputCapture(DebugOutputCapture capture) {
  return GCapture.exchange(capture);
}

void DebugOutput(const char *text) {
  if (DebugOutputCapture capture = GCapture.load()) {
    capture(text);
    return;
  }
  const char *sink = std::getenv("CT_DEBUG_OUTPUT");
  if (!sink || !*sink) return;
  // One append per line keeps lines of different threads whole.
  int fd = ::open(sink, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  size_t len = std::strlen(text);
  while (len > 0) {
    ssize_t n = ::write(fd, text, len);
    if (n <= 0) break;
    text += n;
    len -= static_cast<size_t>(n);
  }
  ::close(fd);
}

} // namespace Platform
