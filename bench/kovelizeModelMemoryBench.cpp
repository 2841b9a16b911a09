// kovelize converting generated binary models: the peak memory of a run
// over 10 models beside one over 200. The caches are trimmed after every
// job, so the two peaks should differ by little more than the file server's
// page cache, which fills up to its limit; the counter "peak_MB" of each run
// and the time per run are reported.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "lib/Shape/shape.hpp"

extern char **environ;

namespace {

namespace fs = std::filesystem;

// A strip of faces triangles; each model differs by its scale.
Ref<LODShape> MakeModel(int faces, float scale) {
  Ref<LODShape> m = new LODShape;
  for (float resolution : {1.0f, 2.0f, 1e13f}) {
    Ref<Shape> level = new Shape;
    int n = faces + 2;
    (void)level->Resize(n);
    level->TexCoord(0).Init(0, 0, 1, 1);
    for (int i = 0; i < n; ++i) {
      level->SetPos(i) = Vector3P(scale * float(i / 2), float(i % 2), float((i * 31) % 7));
      level->SetNormal(i, Vector3P(0, 1, 0));
      level->TexCoord(0).SetUV(i, float(i % 3) / 2.0f, float(i % 2));
    }
    for (int f = 0; f < faces; ++f) level->AddFaceOnly(Poly{f, f + 1, f + 2});
    level->SetSingleSection(SectionProperties());
    level->CalculateMinMax();
    m->AddShape(level, resolution);
    faces /= 2;
  }
  return m;
}

struct Tree {
  explicit Tree(int count) {
    const char *tmp = std::getenv("TMPDIR");
    root = fs::path(tmp && *tmp ? tmp : "/tmp") / ("kovelize_models_" + std::to_string(std::random_device{}()));
    fs::create_directories(root / "src");
    for (int i = 0; i < count; ++i) {
      Ref<LODShape> m = MakeModel(4000, 1.0f + float(i) * 0.01f);
      std::string name = std::to_string(i);
      name.insert(0, 1, 'm');
      name += ".p3d";
      (void)m->SaveBinaryFile((root / "src" / name).c_str());
    }
  }
  ~Tree() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  fs::path root;
};

// Runs kovelize over the tree into a fresh output folder; the child's peak
// resident size in KB, or -1 when it failed.
long Run(const Tree &tree) {
  fs::remove_all(tree.root / "dst");
  std::vector<std::string> envStrings;
  for (char **e = environ; *e; ++e) envStrings.push_back(*e);
  envStrings.push_back("CT_REGISTRY=" + (tree.root / "registry.txt").string());
  envStrings.push_back("CT_DEBUG_OUTPUT=off");
  std::vector<char *> envp;
  for (auto &s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {KOVELIZE_PATH, "src", "dst"};
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, tree.root.c_str());
  pid_t pid = 0;
  bool ok = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!ok) return -1;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

void BM_KovelizeModels(benchmark::State &state) {
  Tree tree(int(state.range(0)));
  long peak = 0;
  for (auto _ : state) {
    peak = Run(tree);
    if (peak < 0) {
      state.SkipWithError("the program failed");
      return;
    }
  }
  state.counters["models"] = double(state.range(0));
  state.counters["peak_MB"] = double(peak) / 1024.0;
}
BENCHMARK(BM_KovelizeModels)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
