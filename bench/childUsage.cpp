// Runs a program and reports the resource use of that program alone, for
// the benchmarks that start programs: bench_child_usage PROGRAM [ARG ...].
//
// A process started by a benchmark carries the benchmark's own peak in its
// peak resident size: the kernel takes into a process's peak the memory it
// ran in until it started its program, and a process started without a copy
// of its parent runs in the parent's memory until then. Started from this
// small process instead, the program's peak is its own.
//
// The program inherits the folder, the environment and the standard streams;
// its resource use goes to descriptor 3 as one line, "user_us system_us
// peak_kb status" (status as wait gives it), and this process exits with the
// program's exit code (127 when it could not be started).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

extern char **environ;

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fputs("usage: bench_child_usage PROGRAM [ARG ...]\n", stderr);
    return 2;
  }
  // The report descriptor stays with this process.
  ::fcntl(3, F_SETFD, FD_CLOEXEC);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, argv[1], nullptr, nullptr, argv + 1, environ) != 0) return 127;
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return 127;
  auto us = [](const timeval &t) { return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_usec; };
  ::dprintf(3, "%lld %lld %ld %d\n", us(usage.ru_utime), us(usage.ru_stime), usage.ru_maxrss, status);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
