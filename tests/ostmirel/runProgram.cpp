/*
 * Launches a program with posix_spawn, waits for it to end and hands back its exit code and what
 * it wrote. Output goes to files in a new temporary folder instead of pipes, so a child that
 * writes a lot cannot block on a full pipe. The files are read only after waitpid returns, and
 * then removed together with their folder.
 */
#include "runProgram.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char **environ;

namespace ostmirel_test {

namespace {
std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
} // namespace

RunResult RunProgram(const std::string &program, const std::vector<std::string> &args,
              const std::string &folder) {
  RunResult result;
  char tmpl[] = "/tmp/ostmirel-run-XXXXXX";
  std::string capture = mkdtemp(tmpl);
  std::string outPath = capture + "/out", errPath = capture + "/err", dbgPath = capture + "/dbg";

  std::vector<std::string> envStrings;
  for (char **e = environ; *e; ++e) {
    // An inherited setting is dropped so that the child sees a single CT_DEBUG_OUTPUT; 16 is the
    // length of the name with its "=".
    if (std::strncmp(*e, "CT_DEBUG_OUTPUT=", 16) != 0) envStrings.push_back(*e);
  }
  envStrings.push_back("CT_DEBUG_OUTPUT=" + dbgPath);
  std::vector<char *> envp;
  // These pointers lead into envStrings, which must stay unchanged until the spawn.
  for (auto &s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::vector<std::string> argStrings{program};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (auto &s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives 128 plus its number, so signal 11 reads as 139. If the spawn
    // itself fails, exitCode stays -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  result.out = ReadAll(outPath);
  result.err = ReadAll(errPath);
  result.debug = ReadAll(dbgPath);
  unlink(outPath.c_str());
  unlink(errPath.c_str());
  unlink(dbgPath.c_str());
  rmdir(capture.c_str());
  return result;
}

} // namespace ostmirel_test
