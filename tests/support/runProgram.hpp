#pragma once
// Runs a program of the build as a child process and collects what it left:
// exit code, standard output, standard error and debugger output.
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct RunResult {
  // The exit status; 128 + the signal number when a signal ended the child;
  // -1 when the program could not be started (err then says why).
  int exitCode = -1;
  std::string out;
  std::string err;
  // What the program wrote to its debugger output (the CT_DEBUG_OUTPUT file).
  std::string debug;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// Starts program with args (argv[0] is program itself; no shell, so nothing
// in args is interpreted) in the working folder folder, standard input from
// /dev/null, and waits for it. The child gets this process's environment
// with the names in extra set to their values (replacing inherited ones),
// and CT_DEBUG_OUTPUT naming a temporary file that is read back into debug
// (unless extra sets CT_DEBUG_OUTPUT itself: "" leaves the debugger output on
// standard error). A child still running after two minutes is killed.
// Output goes to temporary files outside folder, so the program never sees
// them.
RunResult RunProgram(const std::string &program, const std::vector<std::string> &args, const std::string &folder,
                     const Environment &extra = {});

// RunProgram, with the signal sent to the child once the file readyFile
// exists: the child makes that file at the point where a test wants to
// interrupt it (a test hook of the program). A child that ends first is not
// signalled.
RunResult RunProgramWithSignal(const std::string &program, const std::vector<std::string> &args,
                               const std::string &folder, const Environment &extra, const std::string &readyFile,
                               int signal);

// How many times part occurs in text (overlapping occurrences count), for
// checking how often a program printed a line.
inline size_t CountOccurrences(const std::string &text, const std::string &part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

} // namespace testsupport
