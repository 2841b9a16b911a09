// kovelize processes that share the machine: one process over a tree of
// three subtrees beside three processes at once, one over each subtree, in
// the same run. Every output is current (sources ".p3d" with their outputs
// and dependency files), so the runs only walk, read and compare. Counters:
// cpu_ms, the CPU time of all the processes of an iteration together (user
// + system, from their resource use), and the wall time. Three processes
// should take no more CPU than the one process plus 10 %, and less wall time
// where processors are free. `find` over the same trees, one process over
// all and one per subtree, is the peer: its ratio is what the machine's load
// and the two further process starts cost a program that does almost
// nothing at start-up. The source count per subtree is
// KOVELIZE_BENCH_SOURCES / 3 (default 3,000); the tree is written once under
// TMPDIR (or /tmp) and removed at exit.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/benchSmoke.hpp"
#include "bench/quietChild.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int Subtrees = 3;

int SourcesPerSubtree() {
  const char *text = std::getenv("KOVELIZE_BENCH_SOURCES");
  int n = text ? std::atoi(text) : 0;
  return n > 0 ? n / Subtrees : 3000;
}

void WriteFile(const fs::path &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

struct SubtreeTree {
  SubtreeTree() {
    const char *tmp = std::getenv("TMPDIR");
    root = fs::path(tmp && *tmp ? tmp : "/tmp") / ("kovelize_processes_" + std::to_string(std::random_device{}()));
    fs::create_directories(root);
    WriteFile(root / "registry.txt", "");
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    const int count = SourcesPerSubtree();
    for (int t = 0; t < Subtrees; ++t) {
      const std::string subtree = "t" + std::to_string(t);
      for (int i = 0; i < count; ++i) {
        const std::string folder = subtree + "/f" + std::to_string(i / 100);
        const std::string name = "s" + std::to_string(i) + ".p3d";
        fs::create_directories(root / "src" / folder);
        fs::create_directories(root / "dst" / folder);
        fs::path source = root / "src" / folder / name;
        WriteFile(source, "source");
        fs::last_write_time(source, old);
        WriteFile(root / "dst" / folder / name, "output");
        WriteFile(root / "dst" / folder / (name + ".dep"),
                  "+src\\" + subtree + "\\f" + std::to_string(i / 100) + "\\" + name + "\r\n");
      }
    }
  }
  ~SubtreeTree() {
    std::error_code error;
    fs::remove_all(root, error);
  }
  fs::path root;
};

SubtreeTree &Tree() {
  static SubtreeTree tree;
  return tree;
}

double CpuMilliseconds(const rusage &usage) {
  auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) * 1e-3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Runs the commands at once and waits for all; adds their CPU time to cpu.
bool RunTogether(const std::vector<std::vector<std::string>> &commands, double &cpu) {
  SubtreeTree &tree = Tree();
  std::vector<pid_t> children;
  for (const auto &args : commands)
    children.push_back(benchsupport::SpawnQuietChild(args, tree.root.string(), (tree.root / "registry.txt").string()));
  bool ok = true;
  for (pid_t pid : children) {
    rusage usage{};
    if (pid == 0 || !benchsupport::WaitQuietChild(pid, &usage)) ok = false;
    cpu += CpuMilliseconds(usage);
  }
  return ok;
}

void RunBench(benchmark::State &state, const std::vector<std::vector<std::string>> &commands) {
  double cpu = 0;
  for (auto _ : state) {
    if (!RunTogether(commands, cpu)) {
      state.SkipWithError("a program failed");
      return;
    }
  }
  state.counters["cpu_ms"] = benchmark::Counter(cpu / double(state.iterations()));
  state.counters["processes"] = double(commands.size());
}

void BM_OneProcessOverAllSubtrees(benchmark::State &state) { RunBench(state, {{KOVELIZE_PATH, "src", "dst"}}); }

void BM_OneProcessPerSubtree(benchmark::State &state) {
  std::vector<std::vector<std::string>> commands;
  for (int t = 0; t < Subtrees; ++t)
    commands.push_back({KOVELIZE_PATH, "src/t" + std::to_string(t), "dst/t" + std::to_string(t)});
  RunBench(state, commands);
}

void BM_FindOneProcessOverAllSubtrees(benchmark::State &state) { RunBench(state, {{"find", "src", "dst", "-type", "f"}}); }

void BM_FindOneProcessPerSubtree(benchmark::State &state) {
  std::vector<std::vector<std::string>> commands;
  for (int t = 0; t < Subtrees; ++t)
    commands.push_back({"find", "src/t" + std::to_string(t), "dst/t" + std::to_string(t), "-type", "f"});
  RunBench(state, commands);
}

} // namespace

BENCHMARK(BM_OneProcessOverAllSubtrees)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchsmoke::MinTime(2.0))->Repetitions(benchsmoke::Repetitions(3));
BENCHMARK(BM_OneProcessPerSubtree)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchsmoke::MinTime(2.0))->Repetitions(benchsmoke::Repetitions(3));
BENCHMARK(BM_FindOneProcessOverAllSubtrees)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchsmoke::MinTime(2.0))->Repetitions(benchsmoke::Repetitions(3));
BENCHMARK(BM_FindOneProcessPerSubtree)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchsmoke::MinTime(2.0))->Repetitions(benchsmoke::Repetitions(3));
