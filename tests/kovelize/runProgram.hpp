/*
 * Forks a child whose output goes to two files in the working folder, waits for it, then reads the
 * files back and deletes them; with files instead of pipes, a program that prints a lot cannot
 * block while the parent only waits.
 */
#pragma once
// Runs a program of the build in a working folder and collects its exit
// code, standard output and standard error.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/tempDir.hpp"

namespace kovelizetest {

struct RunResult {
  int code = -1;
  std::string out;
  std::string err;
};

inline RunResult Run(const std::string &program, const std::vector<std::string> &args, const std::string &folder) {
  std::string outFile = folder + "/.run.out", errFile = folder + "/.run.err";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  RunResult result;
  // A program ended by a signal has no exit code and gives -1; the child itself exits with 127
  // when the folder cannot be entered or the program cannot be started.
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = testsupport::TempDir::Read(outFile);
  result.err = testsupport::TempDir::Read(errFile);
  unlink(outFile.c_str());
  unlink(errFile.c_str());
  return result;
}

// Overlapping matches count, since the search resumes one character on: "aa" is found twice in
// "aaa".
inline size_t Count(const std::string &text, const std::string &part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

} // namespace kovelizetest
