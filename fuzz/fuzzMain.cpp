// The entry point of a fuzz program that holds several targets. Each
// target's source defines its own LLVMFuzzerTestOneInput under the name
// FuzzTarget_<target> (the build renames it); the table of a program's
// targets is generated beside it (fuzzTargets.hpp). The target to run is the
// one the program was started as (a link named after the target), or the one
// named by the first argument, which is then taken from the arguments
// libFuzzer sees. A target leaves the process as it found it: one that
// changes the working folder and does not give it back (a relative corpus
// path would then name nothing) stops the run at its first input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzzTargets.hpp"

namespace {

using TargetFunction = int (*)(const uint8_t *data, size_t size);
TargetFunction GTarget = nullptr;
const char *GTargetName = "";
std::filesystem::path GStartFolder;

const FuzzTargetEntry *FindTarget(const char *name) {
  for (const FuzzTargetEntry &entry : FuzzTargetTable)
    if (std::strcmp(entry.name, name) == 0) return &entry;
  return nullptr;
}

const char *BaseName(const char *path) {
  const char *slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  if (*argc >= 1) {
    if (const FuzzTargetEntry *entry = FindTarget(BaseName((*argv)[0]))) {
      GTarget = entry->function;
      GTargetName = entry->name;
      GStartFolder = std::filesystem::current_path();
      return 0;
    }
  }
  if (*argc >= 2) {
    if (const FuzzTargetEntry *entry = FindTarget((*argv)[1])) {
      GTarget = entry->function;
      GTargetName = entry->name;
      GStartFolder = std::filesystem::current_path();
      // The name is ours, not libFuzzer's: it must not read it as a corpus.
      for (int i = 1; i + 1 < *argc; ++i) (*argv)[i] = (*argv)[i + 1];
      --*argc;
      (*argv)[*argc] = nullptr;
      return 0;
    }
  }
  std::fprintf(stderr, "usage: %s TARGET [libFuzzer options] [corpus folders]\n"
                       "or start it through a link named after the target. Targets:\n",
               *argc >= 1 ? (*argv)[0] : "fuzz");
  for (const FuzzTargetEntry &entry : FuzzTargetTable) std::fprintf(stderr, "  %s\n", entry.name);
  std::exit(1);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const int result = GTarget(data, size);
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  if (error || folder != GStartFolder) {
    std::fprintf(stderr, "fuzz target %s left the working folder %s (it was %s)\n", GTargetName,
                 error ? "unknown" : folder.c_str(), GStartFolder.c_str());
    std::abort();
  }
  return result;
}
