// The zolvatex program converting a folder of 50 generated 1024x1024 TGA
// pictures into DXT textures (half named "*_nohq" for DXT5, the rest DXT1),
// run as a process in folder mode. Counters: pictures per second and the
// program's peak resident memory in MB.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/benchSmoke.hpp"
#include "img/zolvatex/picture.hpp"
#include "img/zolvatex/textureHints.hpp"

// Generates its input once in a temporary folder, then times whole runs of the converter over it.
// The fixture writes the pictures, the hints and a registry file pointing to those hints; each run
// hands the registry's path to the child through CT_REGISTRY. The child's exit status decides
// whether the benchmark goes on, and the largest peak memory among the runs is reported.
extern char **environ;

namespace fs = std::filesystem;
using namespace zolvatex;

namespace {

constexpr int Side = benchsmoke::Size(1024, 64);
constexpr int PictureCount = benchsmoke::Size(50, 2);

struct Fixture {
  fs::path root;
  std::string registry;
  Fixture() {
    // mkdtemp overwrites the X's in place, so this must be a writable array.
    char tmpl[] = "/tmp/zolvatex-bench-XXXXXX";
    root = mkdtemp(tmpl);
    fs::create_directories(root / "pictures");
    std::string hints = (root / "hints.cfg").string();
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // child reads it.
    std::ofstream(hints) << "convertVersion = 8;\nclass textureHints {\n"
                            "  class a { name = \"*_nohq.*\"; format = \"DXT5\"; };\n"
                            "  class b { name = \"*\"; format = \"DXT1\"; };\n};\n";
    registry = (root / "registry.txt").string();
    std::ofstream(registry) << "[HKEY_LOCAL_MACHINE\\Software\\Kelmstor\\Glimvane]\nconfigPath=string:" << hints
                            << "\n";
    std::mt19937 random(7);
    for (int i = 0; i < PictureCount; ++i) {
      Picture picture(Side, Side);
      // Smooth gradients with some noise and, for the DXT5 half, soft alpha.
      for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) {
          uint32_t n = random() & 15;
          // Diagonal alpha ramp that wraps at 256: for i = 1, x = y = 1023 gives 2059 / 8 = 257,
          // stored as 1. The odd-i test must match the one that adds "_nohq" to the name below.
          uint32_t a = (i & 1) ? uint32_t((x + y + i * 13) / 8 & 0xFF) : 0xFF;
          picture.Pixel(x, y) = (a << 24) | (uint32_t((x / 4 + n + i) & 0xFF) << 16) |
                                (uint32_t((y / 4 + n) & 0xFF) << 8) | uint32_t(((x ^ y) / 8 + n) & 0xFF);
        }
      char name[64];
      std::snprintf(name, sizeof(name), "pic%02d%s.tga", i, (i & 1) ? "_nohq" : "");
      std::string path = (root / "pictures" / name).string();
      if (!picture.Save(path.c_str(), nullptr).Ok()) std::abort();
    }
  }
  ~Fixture() { fs::remove_all(root); }
};

// Runs the program over the pictures; the child's peak memory in kB.
bool RunOnce(const Fixture &f, long &maxRssKb) {
  std::vector<std::string> envStrings;
  for (char **e = environ; *e; ++e) envStrings.push_back(*e);
  envStrings.push_back("CT_REGISTRY=" + f.registry);
  // Pointers are taken only once envStrings has stopped growing, since a reallocation would leave
  // them dangling.
  std::vector<char *> envp;
  for (auto &s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  // No shell is involved, so the program receives the pattern unexpanded; it is relative to the
  // folder set below.
  std::string program = ZOLVATEX_PATH, pattern = "pictures/*.tga";
  char *argv[] = {program.data(), pattern.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, f.root.c_str());
  pid_t pid = 0;
  bool ok = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!ok) return false;
  int status = 0;
  struct rusage usage {};
  // wait4 reports this child alone, whereas getrusage(RUSAGE_CHILDREN) would keep the maximum over
  // earlier children.
  wait4(pid, &status, 0, &usage);
  maxRssKb = usage.ru_maxrss;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_FolderToDxt(benchmark::State &state) {
  // Static, so later calls reuse the pictures and making them stays outside the timed loop.
  static Fixture fixture;
  long peakKb = 0;
  for (auto _ : state) {
    long kb = 0;
    if (!RunOnce(fixture, kb)) {
      state.SkipWithError("zolvatex failed");
      return;
    }
    if (kb > peakKb) peakKb = kb;
  }
  state.counters["pictures_per_s"] =
      benchmark::Counter(double(PictureCount) * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peak_MB"] = double(peakKb) / 1024.0;
}
// Wall time is needed because the work happens in the child, which the bench's own CPU time leaves
// out.
BENCHMARK(BM_FolderToDxt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchsmoke::Iterations(2));

} // namespace
