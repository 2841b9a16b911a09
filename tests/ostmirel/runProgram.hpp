#pragma once
// Runs a program with an argument vector (no shell) in a folder and collects
// its exit code, standard output, standard error and debugger output.
#include <string>
#include <vector>

namespace ostmirel_test {

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
  std::string debug;
};

RunResult RunProgram(const std::string &program, const std::vector<std::string> &args,
              const std::string &folder);

} // namespace ostmirel_test
