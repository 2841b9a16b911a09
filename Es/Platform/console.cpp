#include "Es/Platform/console.hpp"

#include <cerrno>
#include <cstdlib>

#include <poll.h>
#include <unistd.h>

namespace Platform {

namespace {
// Bytes read past the last line handed out.
std::string &Pending() {
  static std::string pending;
  return pending;
}
} // namespace

std::string EnvironmentValue(std::string_view name) {
  const char *value = std::getenv(std::string(name).c_str());
  return value ? std::string(value) : std::string();
}

bool StandardStreamsAreTerminals() { return ::isatty(0) == 1 && ::isatty(1) == 1; }

namespace {

void WriteAll(int stream, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(stream, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(size_t(written));
  }
}

} // namespace

void WriteStandardOutput(std::string_view text) { WriteAll(1, text); }

void WriteStandardError(std::string_view text) { WriteAll(2, text); }

ConsoleRead ReadStandardInputLine(std::string &line, uint32_t timeoutMs) {
  std::string &pending = Pending();
  for (;;) {
    const size_t end = pending.find('\n');
    if (end != std::string::npos) {
      line = pending.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      pending.erase(0, end + 1);
      return ConsoleRead::Line;
    }
    pollfd input{0, POLLIN, 0};
    const int ready = ::poll(&input, 1, timeoutMs == 0xFFFFFFFFu ? -1 : int(timeoutMs));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return ConsoleRead::TimedOut;
    char buffer[512];
    const ssize_t got = ready > 0 ? ::read(0, buffer, sizeof buffer) : -1;
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (pending.empty()) return ConsoleRead::Closed;
      line = pending;
      pending.clear();
      return ConsoleRead::Line;
    }
    pending.append(buffer, size_t(got));
  }
}

} // namespace Platform
