#include "Es/Platform/console.hpp"

#include "Es/Platform/errors.hpp"
#include "Es/Platform/process.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace Platform {

namespace {
// Bytes read past the last line handed out.
std::string &Pending() {
  static std::string pending;
  return pending;
}

// The first stop signal that arrived; a pipe the handler writes a byte to,
// so a wait for input wakes up whichever thread took the signal.
volatile sig_atomic_t GStopSignal = 0;
int GStopPipe[2] = {-1, -1};

void OnStopSignal(int signal) {
  const int saved = errno;
  if (GStopSignal == 0) GStopSignal = signal;
  if (GStopPipe[1] >= 0) {
    const char byte = 1;
    (void)!::write(GStopPipe[1], &byte, 1);
  }
  errno = saved;
}
} // namespace

std::string EnvironmentValue(std::string_view name) {
  const char *value = std::getenv(std::string(name).c_str());
  return value ? std::string(value) : std::string();
}

bool StandardStreamsAreTerminals() { return ::isatty(0) == 1 && ::isatty(1) == 1; }

namespace {

// The errno of the first write to standard output that failed, 0 while none has.
std::atomic<int> GLostOutput{0};

void KeepOutputFailure(int error) {
  int none = 0;
  GLostOutput.compare_exchange_strong(none, error != 0 ? error : EIO);
}

void WriteAll(int stream, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(stream, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (stream == 1) KeepOutputFailure(written < 0 ? errno : EIO);
      return;
    }
    text.remove_prefix(size_t(written));
  }
}

void ReportLostOutputAndFail() {
  if (FlushStandardOutput()) return;
  errno = GLostOutput.load();
  SetLastErrorFromErrno();
  std::vector<std::string> arguments = CommandLineArguments();
  std::string program = arguments.empty() ? std::string("program") : arguments[0];
  program = program.substr(program.find_last_of('/') + 1);
  const std::string line =
      program + ": cannot write the standard output: " + LastErrorText("write error") + "\n";
  WriteAll(2, line);
  std::_Exit(1);
}

} // namespace

void WriteStandardOutput(std::string_view text) { WriteAll(1, text); }

bool FlushStandardOutput() {
  // A write that failed earlier left its error flag, and likely its errno.
  const int earlier = errno;
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  if (!flushed || std::ferror(stdout)) {
    KeepOutputFailure(!flushed && errno != 0 ? errno : earlier);
    // Kept above; cleared, so later output gets its own chance.
    std::clearerr(stdout);
  }
  return GLostOutput.load() == 0;
}

void CheckStandardOutputAtExit() {
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(ReportLostOutputAndFail); });
}

void WriteStandardError(std::string_view text) { WriteAll(2, text); }

ConsoleRead ReadStandardInputLine(std::string &line, uint32_t timeoutMs) {
  std::string &pending = Pending();
  for (;;) {
    if (GStopSignal != 0) return ConsoleRead::Stopped;
    const size_t end = pending.find('\n');
    if (end != std::string::npos) {
      line = pending.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      pending.erase(0, end + 1);
      return ConsoleRead::Line;
    }
    pollfd waits[2] = {{0, POLLIN, 0}, {GStopPipe[0], POLLIN, 0}};
    const int ready = ::poll(waits, GStopPipe[0] >= 0 ? 2 : 1, timeoutMs == 0xFFFFFFFFu ? -1 : int(timeoutMs));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return ConsoleRead::TimedOut;
    if (GStopSignal != 0) return ConsoleRead::Stopped;
    // Only the stop pipe woke the wait: a byte left from a forgotten signal.
    if (ready > 0 && waits[0].revents == 0) {
      char stale[64];
      while (::read(GStopPipe[0], stale, sizeof stale) > 0) {
      }
      continue;
    }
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

void CatchStopSignals() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    if (::pipe2(GStopPipe, O_CLOEXEC | O_NONBLOCK) != 0) GStopPipe[0] = GStopPipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking wait returns, and its caller looks at the
    // stop request.
    action.sa_flags = 0;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
  });
}

int StopSignal() { return int(GStopSignal); }

std::string StopSignalName(int signal) {
  switch (signal) {
  case SIGINT: return "SIGINT";
  case SIGTERM: return "SIGTERM";
  case SIGHUP: return "SIGHUP";
  default: return "signal " + std::to_string(signal);
  }
}

void ForgetStopSignal() {
  GStopSignal = 0;
  if (GStopPipe[0] >= 0) {
    char bytes[64];
    while (::read(GStopPipe[0], bytes, sizeof bytes) > 0) {
    }
  }
}

} // namespace Platform
