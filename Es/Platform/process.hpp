#pragma once
// The process: its command line and program file, and child processes.
//
// Linux has no process-wide command line, so main stores it once with
// SetCommandLine. Children are started with posix_spawn and an argument
// vector; no shell ever sees the arguments.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// ---- this process ------------------------------------------------------------
// Stores the arguments of main (argv[0] included); call it first thing in main.
void SetCommandLine(int argc, const char *const *argv);
// The stored arguments (argv[0] first); empty before SetCommandLine.
std::vector<std::string> CommandLineArguments();
// The arguments joined into one line as the original system presented it:
// separated by spaces, an argument with a space, a tab or a quote (or an empty
// one) in double quotes, with quotes and the backslashes before them escaped.
std::string CommandLine();
// Splits an argument text as the original system's programs split their
// command line: blanks and tabs separate arguments, double quotes group,
// 2n backslashes before a quote give n and the quote groups, 2n+1 give n and
// a literal quote, other backslashes stay, and "" inside quotes is a quote.
std::vector<std::string> SplitCommandLine(std::string_view text);
// Whether an argument asks a program for its help text: "-h" or "--help".
bool IsHelpArgument(std::string_view argument);
// The host path of the running program file, and of the folder that holds it
// (no trailing '/'). Empty when the host cannot tell.
std::string ModulePath();
std::string ModuleFolder();

// ---- memory of this process --------------------------------------------------------
// Whether the host tells the process's memory figures at all.
bool ProcessMemoryCountersAvailable();
// The resident set (the working set) and the private data size, in bytes;
// 0 when the host does not tell.
uint64_t ProcessWorkingSetBytes();
uint64_t ProcessPrivateBytes();

// ---- child processes -------------------------------------------------------------
enum class WaitResult { Exited, TimedOut, Failed };
constexpr uint32_t WaitInfinite = 0xFFFFFFFFu;

class Process {
public:
  Process() = default;
  Process(Process &&other) noexcept;
  Process &operator=(Process &&other) noexcept;
  Process(const Process &) = delete;
  Process &operator=(const Process &) = delete;
  // A child still running when its object goes away keeps running.
  ~Process() = default;

  bool IsValid() const { return _id > 0; }
  int Id() const { return _id; }

private:
  friend bool SpawnProcess(std::string_view, const std::vector<std::string> &, Process &, std::string_view);
  friend WaitResult WaitProcess(Process &, uint32_t, uint32_t &);
  friend bool TerminateProcess(Process &, uint32_t);
  int _id = 0;
  bool _finished = false;
  bool _terminated = false;
  uint32_t _exitCode = 0;
  uint32_t _terminateCode = 0;
};

// Starts program with the arguments (not counting the program itself, which
// the child gets as its first argument). A program name with a separator is a
// path (either kind of name, matched ignoring case); a bare name is looked up
// in the folders of PATH. The child starts in workingFolder when it is given.
// A missing program fails with error 2 (3 when its folder is missing).
bool SpawnProcess(std::string_view program, const std::vector<std::string> &arguments, Process &process,
                  std::string_view workingFolder = {});

// Waits up to timeoutMs for the child to end. On Exited, exitCode is its exit
// status; a child ended by a signal reports 128 + the signal number, or the
// code given to TerminateProcess. Waiting again after Exited gives the same.
WaitResult WaitProcess(Process &process, uint32_t timeoutMs, uint32_t &exitCode);
// Ends the child at once; a later wait reports exitCode.
bool TerminateProcess(Process &process, uint32_t exitCode);

// ---- process descriptors ---------------------------------------------------------
// The one way this layer waits for a process to end: a descriptor of the
// host that becomes readable when the process has ended. Both WaitProcess and
// the wait objects of sysSync.hpp use it.
// -1 (and the thread's last error set) when the process does not exist.
int OpenProcessDescriptor(int processId);
// Whether the process of the descriptor has ended within timeoutMs
// (WaitInfinite: no limit; 0: just look).
bool WaitProcessDescriptor(int descriptor, uint32_t timeoutMs);

} // namespace Platform
