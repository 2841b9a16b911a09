#pragma once
// Runs a program of the build for a benchmark: in a given folder, with the
// standard streams on /dev/null, the registry store and debugger output
// settings added to this process's environment.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

extern char **environ;

namespace benchsupport {

// Starts args[0] in folder with the registry store registry; the child's
// id, or 0 when it could not be started. A report descriptor, when given,
// is the child's descriptor 3.
inline pid_t SpawnQuietChild(std::vector<std::string> args, const std::string &folder, const std::string &registry,
                             int report = -1) {
  std::vector<std::string> envStrings;
  for (char **e = environ; *e; ++e) envStrings.push_back(*e);
  envStrings.push_back("CT_REGISTRY=" + registry);
  envStrings.push_back("CT_DEBUG_OUTPUT=off");
  std::vector<char *> envp;
  for (auto &s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (report >= 0) posix_spawn_file_actions_adddup2(&actions, report, 3);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  bool ok = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  return ok ? pid : 0;
}

// Waits for a child of SpawnQuietChild: true when it exited with 0; usage,
// when given, gets its resource use.
inline bool WaitQuietChild(pid_t pid, rusage *usage = nullptr) {
  int status = 0;
  rusage own{};
  if (wait4(pid, &status, 0, usage ? usage : &own) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// True when args[0] ran in folder with the registry store registry and
// exited with 0; usage, when given, gets the child's resource use.
inline bool RunQuietChild(std::vector<std::string> args, const std::string &folder, const std::string &registry,
                          rusage *usage = nullptr) {
  pid_t pid = SpawnQuietChild(std::move(args), folder, registry);
  return pid != 0 && WaitQuietChild(pid, usage);
}

// RunQuietChild of the program through the launcher bench_child_usage
// (childUsage.cpp), whose path is launcher: usage gets the program's own
// CPU times and peak resident size. A child started from this process
// directly would count this process's peak in its own (a benchmark that
// built a large input first would see that peak, not the program's).
inline bool RunQuietChildOwnUsage(const std::string &launcher, std::vector<std::string> args,
                                  const std::string &folder, const std::string &registry, rusage *usage) {
  int channel[2];
  if (pipe2(channel, O_CLOEXEC) != 0) return false;
  args.insert(args.begin(), launcher);
  const pid_t pid = SpawnQuietChild(std::move(args), folder, registry, channel[1]);
  close(channel[1]);
  std::string line;
  char buffer[256];
  ssize_t n;
  while ((n = read(channel[0], buffer, sizeof buffer)) > 0) line.append(buffer, size_t(n));
  close(channel[0]);
  if (pid == 0 || !WaitQuietChild(pid)) return false;
  long long user = 0, system = 0;
  long peak = 0;
  int status = 0;
  if (std::sscanf(line.c_str(), "%lld %lld %ld %d", &user, &system, &peak, &status) != 4) return false;
  if (usage) {
    *usage = rusage{};
    usage->ru_utime.tv_sec = time_t(user / 1000000);
    usage->ru_utime.tv_usec = suseconds_t(user % 1000000);
    usage->ru_stime.tv_sec = time_t(system / 1000000);
    usage->ru_stime.tv_usec = suseconds_t(system % 1000000);
    usage->ru_maxrss = peak;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A child's CPU time (user and system) in milliseconds.
inline double CpuMs(const rusage &usage) {
  auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) * 1e-3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The median of paired runs' figures (0 for none).
inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace benchsupport
