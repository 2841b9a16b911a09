// kovelize run over a tree where every output is current, beside `find -type
// f` over the same tree, both started as programs in the same run:
//  - Models: sources ".p3d", each with its output and a dependency file
//    naming the source, all outputs newer than their sources;
//  - Ignored: sources of a kind the walk does not convert (".txt");
//  - Empty: no sources, the program's fixed start-up cost.
// The source count is KOVELIZE_BENCH_SOURCES (default 10,000), spread over
// folders of 100. The trees are written once under TMPDIR (or /tmp) and
// removed at exit.
//
// BM_NoOpBesideFind/<models>/<per folder> runs kovelize -textures= over a
// tree of models whose dependency files are written as a conversion writes
// them (the source, a material named ten times, two textures, the six
// configurations that must not exist, in the folder and above it), with the
// source folder as the working folder, and `find` over the source and the
// destination, one after the other in each iteration. Its counters are the
// medians of the CPU times of each program and of the pair-by-pair ratio
// kovelize / find. BM_RequiredCallsBesideFind measures the floor: only the
// system calls that the decision needs, made in this process.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/benchSmoke.hpp"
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

// Models as a conversion with the source folder as the working folder
// leaves them: src/d<k>/m<i>.p3d with dst/d<k>/m<i>.p3d and its dependency
// file, the material and textures they name in src/data.
class ConvertedTree {
public:
  ConvertedTree(int models, int perFolder) {
    const char *tmp = std::getenv("TMPDIR");
    root = fs::path(tmp && *tmp ? tmp : "/tmp") / ("kovelize_noop_" + std::to_string(std::random_device{}()));
    fs::create_directories(root / "src" / "data");
    WriteFile(root / "registry.txt", "");
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const char *name : {"box.qzmat", "box_co.qztex", "box_nohq.qztex"}) {
      WriteFile(root / "src" / "data" / name, "data");
      fs::last_write_time(root / "src" / "data" / name, old);
    }
    for (int i = 0; i < models; ++i) {
      const std::string folder = "d" + std::to_string(i / perFolder);
      const std::string model = "m" + std::to_string(i);
      fs::create_directories(root / "src" / folder);
      fs::create_directories(root / "dst" / folder);
      fs::path source = root / "src" / folder / (model + ".p3d");
      WriteFile(source, "source");
      fs::last_write_time(source, old);
      WriteFile(root / "dst" / folder / (model + ".p3d"), "output");
      std::string dependency = "+.\\" + folder + "\\" + model + ".p3d\n";
      for (int level = 0; level < 10; ++level) dependency += "+data\\box.qzmat\n";
      dependency += "+data\\box_co.qztex\n+data\\box_nohq.qztex\n";
      for (const std::string &missing : {".\\" + folder + "\\" + model + ".cfg", ".\\" + folder + "\\" + folder + ".cfg",
                                         ".\\" + folder + "\\model.cfg", std::string(".\\.cfg"),
                                         std::string(".\\model.cfg"), std::string("model.cfg")})
        dependency += "-" + missing + "\n";
      dependency += "data\\box_co.qztex\ndata\\box_nohq.qztex\n";
      WriteFile(root / "dst" / folder / (model + ".p3d.dep"), dependency);
    }
  }
  ~ConvertedTree() {
    std::error_code error;
    fs::remove_all(root, error);
  }
  fs::path root;
};

using benchsupport::CpuMs;
using benchsupport::Median;

void BM_NoOpBesideFind(benchmark::State &state) {
  static std::map<std::pair<int64_t, int64_t>, std::unique_ptr<ConvertedTree>> trees;
  auto &tree = trees[{state.range(0), state.range(1)}];
  if (!tree) tree = std::make_unique<ConvertedTree>(int(state.range(0)), int(state.range(1)));
  const std::string folder = (tree->root / "src").string();
  const std::string registry = (tree->root / "registry.txt").string();
  std::vector<double> ours, finds, ratios;
  for (auto _ : state) {
    rusage kovelize{}, find{};
    if (!benchsupport::RunQuietChild({"find", ".", "../dst", "-type", "f"}, folder, registry, &find) ||
        !benchsupport::RunQuietChild({KOVELIZE_PATH, "-textures=", ".", "../dst"}, folder, registry, &kovelize)) {
      state.SkipWithError("a program failed");
      return;
    }
    ours.push_back(CpuMs(kovelize));
    finds.push_back(CpuMs(find));
    ratios.push_back(finds.back() > 0 ? ours.back() / finds.back() : 0);
  }
  state.counters["kovelize_cpu_ms"] = Median(ours);
  state.counters["find_cpu_ms"] = Median(finds);
  state.counters["ratio"] = Median(ratios);
}

// The floor of the no-op: only the system calls that deciding "up to date"
// needs for each model (the status of the source and of the output, and the
// dependency file opened, read and closed), made in this process over the
// same tree, beside `find`. Its counters are the medians of the loop's CPU
// time and of the ratio to find's.
void BM_RequiredCallsBesideFind(benchmark::State &state) {
  static std::map<std::pair<int64_t, int64_t>, std::unique_ptr<ConvertedTree>> trees;
  auto &tree = trees[{state.range(0), state.range(1)}];
  if (!tree) tree = std::make_unique<ConvertedTree>(int(state.range(0)), int(state.range(1)));
  const std::string src = (tree->root / "src").string();
  const std::string registry = (tree->root / "registry.txt").string();
  std::vector<std::string> sources, outputs, dependencies;
  for (int i = 0; i < state.range(0); ++i) {
    const std::string folder = "/d" + std::to_string(i / state.range(1)) + "/m" + std::to_string(i) + ".p3d";
    sources.push_back(src + folder);
    outputs.push_back((tree->root / "dst").string() + folder);
    dependencies.push_back(outputs.back() + ".dep");
  }
  std::vector<double> loops, finds, ratios;
  char buffer[16384];
  for (auto _ : state) {
    rusage find{}, before{}, after{};
    if (!benchsupport::RunQuietChild({"find", ".", "../dst", "-type", "f"}, src, registry, &find)) {
      state.SkipWithError("find failed");
      return;
    }
    getrusage(RUSAGE_SELF, &before);
    for (size_t i = 0; i < sources.size(); ++i) {
      struct statx sx;
      benchmark::DoNotOptimize(statx(AT_FDCWD, sources[i].c_str(), 0, STATX_BASIC_STATS, &sx));
      benchmark::DoNotOptimize(statx(AT_FDCWD, outputs[i].c_str(), 0, STATX_BASIC_STATS, &sx));
      int fd = open(dependencies[i].c_str(), O_RDONLY | O_CLOEXEC);
      benchmark::DoNotOptimize(pread(fd, buffer, sizeof buffer, 0));
      close(fd);
    }
    getrusage(RUSAGE_SELF, &after);
    loops.push_back(CpuMs(after) - CpuMs(before));
    finds.push_back(CpuMs(find));
    ratios.push_back(finds.back() > 0 ? loops.back() / finds.back() : 0);
  }
  state.counters["calls_cpu_ms"] = Median(loops);
  state.counters["find_cpu_ms"] = Median(finds);
  state.counters["ratio"] = Median(ratios);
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

BENCHMARK(BM_NoOpBesideFind)
    ->Args({10000, 100})
    ->Args({10000, 10})
    ->Args({2000, 100})
    ->Args({2000, 10})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(benchsmoke::MinTime(2.0));
BENCHMARK(BM_RequiredCallsBesideFind)
    ->Args({10000, 100})
    ->Args({10000, 10})
    ->Args({2000, 100})
    ->Args({2000, 10})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(benchsmoke::MinTime(2.0));
BENCHMARK(BM_KovelizeNoOpModels)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchsmoke::MinTime(2.0));
BENCHMARK(BM_FindModels)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchsmoke::MinTime(2.0));
BENCHMARK(BM_KovelizeNoOpIgnored)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchsmoke::MinTime(2.0));
BENCHMARK(BM_FindIgnored)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchsmoke::MinTime(2.0));
BENCHMARK(BM_KovelizeEmpty)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchsmoke::MinTime(2.0));
