// kovelize run over a tree where every output is current, beside `find -type
// f` over the same tree, both started as programs in the same run:
//  - Models: sources ".p3d", each with its output and a dependency file
//    naming the source, all outputs newer than their sources;
//  - Ignored: sources of a kind the walk does not convert (".txt");
//  - Empty: no sources, the program's fixed start-up cost.
// The source count is KOVELIZE_BENCH_SOURCES (default 10,000), spread over
// folders of 100. The trees are written once under TMPDIR (or /tmp) and
// removed at exit.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/quietChild.hpp"

namespace {

namespace fs = std::filesystem;

int SourceCount() {
  const char *text = std::getenv("KOVELIZE_BENCH_SOURCES");
  int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : 10000;
}

void WriteFile(const fs::path &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

class Tree {
public:
  explicit Tree(bool models, int sources = SourceCount()) : count(sources) {
    const char *tmp = std::getenv("TMPDIR");
    root = fs::path(tmp && *tmp ? tmp : "/tmp") / ("kovelize_bench_" + std::to_string(std::random_device{}()));
    fs::create_directories(root);
    WriteFile(root / "registry.txt", "");
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::create_directories(root / "src");
    for (int i = 0; i < count; ++i) {
      std::string folder = std::string("f") + std::to_string(i / 100);
      std::string name = std::string("s") + std::to_string(i) + (models ? ".p3d" : ".txt");
      fs::create_directories(root / "src" / folder);
      fs::path source = root / "src" / folder / name;
      WriteFile(source, "source");
      fs::last_write_time(source, old);
      if (!models) continue;
      fs::create_directories(root / "dst" / folder);
      WriteFile(root / "dst" / folder / name, "output");
      std::string dependency = std::string("+src\\") + folder + "\\" + name + "\r\n";
      WriteFile(root / "dst" / folder / (name + ".dep"), dependency);
    }
  }
  const int count;
  ~Tree() {
    std::error_code error;
    fs::remove_all(root, error);
  }
  fs::path root;
};

Tree &ModelTree() {
  static Tree tree(true);
  return tree;
}
Tree &IgnoredTree() {
  static Tree tree(false);
  return tree;
}
Tree &EmptyTree() {
  static Tree tree(false, 0);
  return tree;
}

// Runs the program in the tree's folder with its output discarded; true when
// it exits with 0. Adds the CPU time it took (user + system) to cpu.
bool Run(const Tree &tree, std::vector<std::string> args, double &cpu) {
  rusage usage{};
  bool ok = benchsupport::RunQuietChild(std::move(args), tree.root.string(), (tree.root / "registry.txt").string(),
                                        &usage);
  auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) * 1e-3; };
  cpu += ms(usage.ru_utime) + ms(usage.ru_stime);
  return ok;
}

// The "cpu_ms" counter is the CPU time of a run: on a shared machine the
// wall time mostly measures the other processes.
void RunBench(benchmark::State &state, Tree &tree, std::vector<std::string> args) {
  double cpu = 0;
  for (auto _ : state) {
    if (!Run(tree, args, cpu)) {
      state.SkipWithError("the program failed");
      return;
    }
  }
  state.counters["sources"] = tree.count;
  state.counters["cpu_ms"] = benchmark::Counter(cpu / double(state.iterations()));
}

void BM_KovelizeNoOpModels(benchmark::State &state) {
  RunBench(state, ModelTree(), {KOVELIZE_PATH, "src", "dst"});
}
void BM_FindModels(benchmark::State &state) { RunBench(state, ModelTree(), {"find", "src", "dst", "-type", "f"}); }
void BM_KovelizeNoOpIgnored(benchmark::State &state) {
  RunBench(state, IgnoredTree(), {KOVELIZE_PATH, "src", "dst"});
}
void BM_FindIgnored(benchmark::State &state) { RunBench(state, IgnoredTree(), {"find", "src", "-type", "f"}); }
void BM_KovelizeEmpty(benchmark::State &state) { RunBench(state, EmptyTree(), {KOVELIZE_PATH, "src", "dst"}); }

} // namespace

BENCHMARK(BM_KovelizeNoOpModels)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FindModels)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_KovelizeNoOpIgnored)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FindIgnored)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_KovelizeEmpty)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
