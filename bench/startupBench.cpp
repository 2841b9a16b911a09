// The programs' fixed start-up cost: an empty kovelize run (no sources) and
// `ostmirel -h`, beside `find` over the same empty folder, all started as
// processes in the same run. The CPU time a run took (user + system, from
// the child's resource use) is the "cpu_ms" counter; its median over the
// repetitions is the figure to compare, as wall time on a shared machine
// mostly measures the other processes.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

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

struct EmptyFolder {
  EmptyFolder() {
    const char *tmp = std::getenv("TMPDIR");
    root = fs::path(tmp && *tmp ? tmp : "/tmp") / ("startup_bench_" + std::to_string(std::random_device{}()));
    fs::create_directories(root / "src");
    std::ofstream(root / "registry.txt").flush();
  }
  ~EmptyFolder() {
    std::error_code error;
    fs::remove_all(root, error);
  }
  fs::path root;
};

EmptyFolder &Folder() {
  static EmptyFolder folder;
  return folder;
}

double CpuMilliseconds(const rusage &usage) {
  auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) * 1e-3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void RunBench(benchmark::State &state, std::vector<std::string> args) {
  EmptyFolder &folder = Folder();
  double cpu = 0;
  for (auto _ : state) {
    rusage usage{};
    // ostmirel -h exits with 1 or 0 depending on the build; only a start counts.
    bool ok = benchsupport::RunQuietChild(args, folder.root.string(), (folder.root / "registry.txt").string(), &usage);
    if (!ok && args[0] != OSTMIREL_PATH) {
      state.SkipWithError("the program failed");
      return;
    }
    cpu += CpuMilliseconds(usage);
  }
  state.counters["cpu_ms"] = benchmark::Counter(cpu / double(state.iterations()));
}

void BM_KovelizeEmptyRun(benchmark::State &state) { RunBench(state, {KOVELIZE_PATH, "src", "dst"}); }
void BM_OstmirelHelp(benchmark::State &state) { RunBench(state, {OSTMIREL_PATH, "-h"}); }
void BM_FindEmpty(benchmark::State &state) { RunBench(state, {"find", "src", "-type", "f"}); }

} // namespace

BENCHMARK(BM_KovelizeEmptyRun)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchsmoke::MinTime(1.0))->Repetitions(benchsmoke::Repetitions(5));
BENCHMARK(BM_OstmirelHelp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchsmoke::MinTime(1.0))->Repetitions(benchsmoke::Repetitions(5));
BENCHMARK(BM_FindEmpty)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchsmoke::MinTime(1.0))->Repetitions(benchsmoke::Repetitions(5));
