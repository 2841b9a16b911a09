/*
 * Runs a child with posix_spawn, its streams sent to files in a private TempDir, and polls it
 * until it ends. RunProgram and RunProgramWithSignal both go through Run; signal 0 turns the
 * signalling off. The files are read only after the child has been reaped, and they vanish with
 * the TempDir when Run returns, so RunResult carries their contents. Files instead of pipes mean
 * that a child with much output cannot block on a full pipe.
 */
#include "tests/support/runProgram.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tests/support/tempDir.hpp"

extern char **environ;

namespace testsupport {

namespace {

// name=value entries of the environment for the child: the inherited ones
// minus those set here, then the set ones in order.
std::vector<std::string> ChildEnvironment(const Environment &set) {
  auto isSet = [&set](const char *entry) {
    for (const auto &[name, value] : set) {
      // Equal over the whole name means entry is at least that long, so the index stays inside it.
      // The '=' test keeps longer names apart: a set "CT" does not drop an inherited
      // "CT_REGISTRY=x".
      if (std::strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=') return true;
    }
    return false;
  };
  std::vector<std::string> entries;
  for (char **e = environ; *e; ++e) {
    if (!isSet(*e)) entries.emplace_back(*e);
  }
  for (const auto &[name, value] : set) entries.push_back(name + "=" + value);
  return entries;
}

// The pointers lead into strings, which must outlive the list and stay unchanged until the spawn.
// The closing null ends argv and envp.
std::vector<char *> PointerList(std::vector<std::string> &strings) {
  std::vector<char *> list;
  for (std::string &s : strings) list.push_back(s.data());
  list.push_back(nullptr);
  return list;
}

} // namespace

namespace {

RunResult Run(const std::string &program, const std::vector<std::string> &args, const std::string &folder,
              const Environment &extra, const std::string &readyFile, int signal) {
  RunResult result;
  TempDir capture;
  const std::string outPath = capture / "out", errPath = capture / "err", dbgPath = capture / "debug";

  Environment set;
  bool debugGiven = false;
  for (const auto &entry : extra) {
    set.push_back(entry);
    // An empty value counts as given too; dbgPath is then not handed to the child.
    debugGiven = debugGiven || entry.first == "CT_DEBUG_OUTPUT";
  }
  if (!debugGiven) set.emplace_back("CT_DEBUG_OUTPUT", dbgPath);
  std::vector<std::string> envStrings = ChildEnvironment(set);
  std::vector<char *> envp = PointerList(envStrings);

  std::vector<std::string> argStrings{program};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char *> argv = PointerList(argStrings);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  const int spawnError = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawnError != 0) {
    result.err = "cannot start " + program + " in " + folder + ": " + std::strerror(spawnError) + "\n";
    return result;
  }

  // A child that hangs (blocked on a FIFO, say) is killed after a generous
  // limit, so the test reports it instead of hanging itself.
  constexpr int LimitMs = 120000;
  int status = 0;
  bool killed = false, signalled = false;
  // Polling with WNOHANG lets one thread watch for the end, for readyFile and for the limit. After
  // a kill the loop goes on, since the child must still be reaped for its status.
  for (int waited = 0;;) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r == 0 && signal != 0 && !signalled && access(readyFile.c_str(), F_OK) == 0) {
      kill(pid, signal);
      signalled = true;
    }
    if (r < 0 && errno != EINTR) {
      result.err = "lost the child " + program + ": " + std::strerror(errno) + "\n";
      return result;
    }
    // waited adds up the 2 ms sleeps, so the limit comes after 60000 of them.
    if (r == 0 && waited >= LimitMs && !killed) {
      kill(pid, SIGKILL);
      killed = true;
    }
    usleep(2000);
    waited += 2;
  }
  // A child ended by SIGKILL (9) gives 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = TempDir::Read(outPath);
  result.err = TempDir::Read(errPath);
  if (killed) result.err += "\n[killed after " + std::to_string(LimitMs / 1000) + " s]\n";
  result.debug = TempDir::Read(dbgPath);
  return result;
}

} // namespace

RunResult RunProgram(const std::string &program, const std::vector<std::string> &args, const std::string &folder,
                     const Environment &extra) {
  return Run(program, args, folder, extra, std::string(), 0);
}

RunResult RunProgramWithSignal(const std::string &program, const std::vector<std::string> &args,
                               const std::string &folder, const Environment &extra, const std::string &readyFile,
                               int signal) {
  return Run(program, args, folder, extra, readyFile, signal);
}

} // namespace testsupport
