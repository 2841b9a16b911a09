#pragma once
// Runs the crash-handling child program from a folder of its own, as
// "<folder>/t.d/crashprobe" (a folder with a '.' and a program without an
// extension), with the sanitizers' own fault handlers turned off so the
// child's handler decides how it ends.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/runProgram.hpp"
#include "tests/support/tempDir.hpp"

namespace crashtest {

// Whether this build runs under ThreadSanitizer, whose run-time library
// intercepts the sleeps without keeping the frame chain.
constexpr bool ThreadSanitized() {
#if defined(__SANITIZE_THREAD__)
  return true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

inline testsupport::Environment SanitizerFaultOptions() {
  const char *handlers = "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
  testsupport::Environment env;
  for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
    const char *inherited = std::getenv(name);
    std::string value = inherited && *inherited ? std::string(inherited) + ":" + handlers : handlers;
    env.emplace_back(name, value);
  }
  return env;
}

struct CrashProbe {
  explicit CrashProbe(const testsupport::TempDir &dir) {
    folder = dir / "t.d";
    std::filesystem::create_directories(folder);
    program = folder + "/crashprobe";
    std::filesystem::copy_file(CT_CRASH_CHILD, program);
    std::string map = std::string(CT_CRASH_CHILD) + ".map";
    if (std::filesystem::exists(map)) std::filesystem::copy_file(map, program + ".map");
  }
  testsupport::RunResult Run(const std::vector<std::string> &args) const {
    return testsupport::RunProgram(program, args, folder, SanitizerFaultOptions());
  }
  std::string folder;
  std::string program;
};

} // namespace crashtest
