/*
 * Tells the running program about itself (arguments, program file, memory figures) and starts,
 * waits for and ends child processes. The arguments sit in one vector guarded by a mutex, filled
 * by SetCommandLine and handed out as copies. A child passes through one Process object:
 * SpawnProcess stores its id, TerminateProcess may note a requested exit code, and WaitProcess
 * collects the child and keeps its result for later calls. Failures in the child functions also
 * set the thread's last error.
 */
#include "Es/Platform/process.hpp"

#include "Es/Platform/errors.hpp"
#include "Es/Platform/folderListings.hpp"
#include "Es/Platform/paths.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

namespace Platform {

// ---- this process ------------------------------------------------------------

namespace {
std::mutex GCommandLineLock;
// The vector is a local static, so it is built on first use whatever order the program's globals
// start in. Callers hold GCommandLineLock while they use the reference.
std::vector<std::string> &StoredArguments() {
  static std::vector<std::string> arguments;
  return arguments;
}

void AppendQuoted(std::string &out, const std::string &arg) {
  // An empty argument must be quoted, or it would vanish when the line is split again. Backslashes
  // alone need no quoting: a\b goes out as it stands.
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
    out += arg;
    return;
  }
  out += '"';
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\'); // before the closing quote
  out += '"';
}
} // namespace

void SetCommandLine(int argc, const char *const *argv) {
  std::lock_guard<std::mutex> lock(GCommandLineLock);
  std::vector<std::string> &arguments = StoredArguments();
  arguments.clear();
  for (int i = 0; i < argc && argv && argv[i]; ++i) arguments.emplace_back(argv[i]);
}

std::vector<std::string> CommandLineArguments() {
  std::lock_guard<std::mutex> lock(GCommandLineLock);
  return StoredArguments();
}

std::string CommandLine() {
  std::string out;
  for (const std::string &arg : CommandLineArguments()) {
    // An empty first argument has already put two quote characters into out, so this test still
    // adds the separator after it.
    if (!out.empty()) out += ' ';
    AppendQuoted(out, arg);
  }
  return out;
}

bool IsHelpArgument(std::string_view argument) { return argument == "-h" || argument == "--help"; }

std::vector<std::string> SplitCommandLine(std::string_view text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= text.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < text.size() && (quoted || (text[i] != ' ' && text[i] != '\t'))) {
      if (text[i] == '\\') {
        size_t n = 0;
        while (i < text.size() && text[i] == '\\') ++n, ++i;
        // A run of backslashes is halved only when a quote follows. Three and a quote give one
        // backslash and a literal quote; two and a quote give one backslash, and the quote is left
        // for the next pass, where it toggles grouping. A quote that is never closed groups up to
        // the end of the text.
        if (i < text.size() && text[i] == '"') {
          arg.append(n / 2, '\\');
          if (n % 2) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(n, '\\');
        }
      } else if (text[i] == '"') {
        if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
          arg += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        arg += text[i++];
      }
    }
    out.push_back(std::move(arg));
  }
  return out;
}

std::string ModulePath() {
  std::string buffer(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink cuts a long path without an error, so a completely filled buffer counts as failure
  // rather than returning a shortened path.
  if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return std::string();
  buffer.resize(static_cast<size_t>(n));
  return buffer;
}

std::string ModuleFolder() {
  std::string path = ModulePath();
  if (path.empty()) return path;
  return HostParentFolder(path);
}

// ---- memory of this process --------------------------------------------------------

namespace {
constexpr const char *ProcessStatusPath = "/proc/self/status";

// A "Name:   value kB" field of the process status, in bytes; 0 when absent.
uint64_t ProcessStatusBytes(const char *field) {
  std::FILE *f = std::fopen(ProcessStatusPath, "r");
  if (!f) return 0;
  char line[256];
  uint64_t result = 0;
  size_t len = std::strlen(field);
  while (std::fgets(line, sizeof(line), f)) {
    // The colon right after the name rules out a longer field that merely begins with the same
    // letters. A line "VmData: 100 kB" gives 102400.
    if (std::strncmp(line, field, len) == 0 && line[len] == ':') {
      unsigned long long kb = 0;
      if (std::sscanf(line + len + 1, "%llu", &kb) == 1) result = uint64_t(kb) * 1024;
      break;
    }
  }
  std::fclose(f);
  return result;
}
} // namespace

bool ProcessMemoryCountersAvailable() {
  std::FILE *f = std::fopen(ProcessStatusPath, "r");
  if (!f) return false;
  std::fclose(f);
  return true;
}

uint64_t ProcessWorkingSetBytes() { return ProcessStatusBytes("VmRSS"); }

uint64_t ProcessPrivateBytes() { return ProcessStatusBytes("VmData"); }

// ---- child processes -------------------------------------------------------------

Process::Process(Process &&other) noexcept { *this = std::move(other); }

Process &Process::operator=(Process &&other) noexcept {
  _id = other._id;
  _finished = other._finished;
  _terminated = other._terminated;
  _exitCode = other._exitCode;
  _terminateCode = other._terminateCode;
  // Clearing the source's id leaves one object in charge of the child. A child the target held
  // before is neither ended nor waited for.
  other._id = 0;
  return *this;
}

bool SpawnProcess(std::string_view program, const std::vector<std::string> &arguments, Process &process,
                  std::string_view workingFolder) {
  // Resetting first means that a failed start leaves an object whose IsValid is false.
  process = Process();
  if (program.empty()) {
    SetLastError(ErrorFileNotFound);
    return false;
  }
  bool isPath = program.find_first_of("\\/") != std::string_view::npos;
  std::string file = isPath ? ResolvePath(program) : std::string(program);

  std::vector<char *> argv;
  argv.push_back(file.data());
  // posix_spawn wants pointers to non-const characters, hence the copies. They must stay alive and
  // unchanged until the call returns, because argv points into them.
  std::vector<std::string> copies(arguments);
  for (std::string &arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string folder;
  if (!workingFolder.empty()) {
    folder = ResolvePath(workingFolder);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  }
  pid_t pid = 0;
  // Both calls return the error number instead of setting errno, so err is what gets translated
  // below.
  int err = isPath ? ::posix_spawn(&pid, file.c_str(), &actions, nullptr, argv.data(), environ)
                   : ::posix_spawnp(&pid, file.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  NoteFileChange(); // the program may change any folder
  if (err != 0) {
    SetLastError(isPath ? ErrorFromErrnoForPath(err, file) : ErrorFromErrno(err));
    return false;
  }
  process._id = pid;
  SetLastError(ErrorSuccess);
  return true;
}

namespace {
// A child killed by signal 11 gives 139. The requested code is used only when SIGKILL really ended
// the child: if it exited or crashed before the kill took effect, its own result is reported.
uint32_t ExitCodeOf(int status, bool terminated, uint32_t terminateCode) {
  if (WIFEXITED(status)) return static_cast<uint32_t>(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    if (terminated && WTERMSIG(status) == SIGKILL) return terminateCode;
    return 128u + static_cast<uint32_t>(WTERMSIG(status));
  }
  return 1;
}
} // namespace

// The caller owns the descriptor and must close it.
int OpenProcessDescriptor(int processId) {
  if (processId <= 0) {
    SetLastError(ErrorInvalidParameter);
    return -1;
  }
  long fd = ::syscall(SYS_pidfd_open, static_cast<pid_t>(processId), 0u);
  if (fd < 0) {
    SetLastErrorFromErrno();
    return -1;
  }
  int descriptor = static_cast<int>(fd);
  ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
  return descriptor;
}

bool WaitProcessDescriptor(int descriptor, uint32_t timeoutMs) {
  struct timespec start;
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    int wait = -1;
    if (timeoutMs != WaitInfinite) {
      struct timespec now;
      ::clock_gettime(CLOCK_MONOTONIC, &now);
      // The nanosecond part may be negative and still sums correctly: from 1.9 s to 2.1 s is 1000
      // - 800 = 200 ms.
      int64_t elapsedMs = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
      int64_t left = static_cast<int64_t>(timeoutMs) - elapsedMs;
      // Time already used up must become 0, since poll takes a negative timeout as no limit.
      wait = left > 0 ? static_cast<int>(std::min<int64_t>(left, 0x7FFFFFFF)) : 0;
    }
    pollfd fd{descriptor, POLLIN, 0};
    int r = ::poll(&fd, 1, wait);
    if (r > 0) return true;
    if (r == 0) return false;
    // An interrupted poll goes round again with the time that remains, so signals do not lengthen
    // the wait. Other errors are reported as "not ended".
    if (errno != EINTR) return false;
  }
}

WaitResult WaitProcess(Process &process, uint32_t timeoutMs, uint32_t &exitCode) {
  if (process._id <= 0) {
    SetLastError(ErrorInvalidHandle);
    return WaitResult::Failed;
  }
  // Once waitpid has collected a child, its id may be given to another process, so later calls
  // answer from the stored result.
  if (process._finished) {
    exitCode = process._exitCode;
    return WaitResult::Exited;
  }
  if (timeoutMs != WaitInfinite) {
    // The child's descriptor tells when it ends; no polling of waitpid.
    int descriptor = OpenProcessDescriptor(process._id);
    if (descriptor < 0) return WaitResult::Failed;
    bool ended = WaitProcessDescriptor(descriptor, timeoutMs);
    ::close(descriptor);
    if (!ended) {
      SetLastError(ErrorWaitTimeout);
      return WaitResult::TimedOut;
    }
  }
  // After a timed wait the child has already ended and waitpid returns at once; with WaitInfinite
  // this is where the caller blocks. exitCode is written only when the result is Exited.
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(process._id, &status, 0);
    if (r == process._id) {
      NoteFileChange(); // what the program changed is done now
      process._finished = true;
      process._exitCode = ExitCodeOf(status, process._terminated, process._terminateCode);
      exitCode = process._exitCode;
      SetLastError(ErrorSuccess);
      return WaitResult::Exited;
    }
    if (r < 0 && errno == EINTR) continue;
    SetLastErrorFromErrno();
    return WaitResult::Failed;
  }
}

bool TerminateProcess(Process &process, uint32_t exitCode) {
  // A collected child's id must not be signalled, as it may now name a different process.
  if (process._id <= 0 || process._finished) {
    SetLastError(ErrorInvalidHandle);
    return false;
  }
  if (::kill(process._id, SIGKILL) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  // This only records the request. The child still has to be collected by WaitProcess, which
  // passes both fields to ExitCodeOf.
  process._terminated = true;
  process._terminateCode = exitCode;
  SetLastError(ErrorSuccess);
  return true;
}

} // namespace Platform
