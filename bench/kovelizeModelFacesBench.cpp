// kovelize converting one editable model of 10 levels, programs started in
// the same run:
//  - BM_ModelFaces: the model of 26k faces a level beside the one of 2.6k a
//    level, converted one after the other in each iteration; the counters
//    are the medians of each run's CPU time and of the pair-by-pair ratio
//    (a conversion linear in the faces gives about 10);
//  - BM_ModelCores: the larger model converted on one processor and on four
//    (taskset), one after the other; the counters are the medians of the
//    wall times and of the ratio four / one.
// Every face of a level has an area of its own against the same texture
// area (a grid of quads over rolling ground), so each section holds as many
// distinct texel ratios as faces. The trees are written under TMPDIR (or
// /tmp) and removed at exit.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/benchSmoke.hpp"
#include "bench/quietChild.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"

namespace {

namespace fs = std::filesystem;

// A grid of side x side quads on rolling ground.
p3dwriter::Level RollingGrid(int side, float resolution) {
  p3dwriter::Level level = p3dwriter::Grid(side, side);
  for (p3dwriter::Point &p : level.points) p.y = std::sin(p.x * 0.37f) * std::cos(p.z * 0.23f) + 0.01f * p.x;
  level.resolution = resolution;
  return level;
}

struct ModelTree {
  explicit ModelTree(int side) {
    const char *tmp = std::getenv("TMPDIR");
    root = fs::path(tmp && *tmp ? tmp : "/tmp") / ("kovelize_faces_" + std::to_string(std::random_device{}()));
    fs::create_directories(root / "src");
    std::ofstream(root / "registry.txt");
    std::vector<p3dwriter::Level> levels;
    for (int i = 0; i < 10; ++i) levels.push_back(RollingGrid(side, float(i + 1)));
    std::ofstream(root / "src" / "model.p3d", std::ios::binary) << p3dwriter::WriteFile("MLOD", levels);
  }
  ~ModelTree() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  fs::path root;
};

// 161 x 161 quads = 25,921 faces a level; 51 x 51 = 2,601.
ModelTree &Large() {
  static ModelTree tree(161);
  return tree;
}
ModelTree &Small() {
  static ModelTree tree(51);
  return tree;
}

using benchsupport::CpuMs;
using benchsupport::Median;

// Converts the tree's model again (-always); the CPU time and the wall time
// in ms, or false when the program failed.
bool Convert(const ModelTree &tree, const std::vector<std::string> &prefix, double &cpu, double &wall) {
  std::vector<std::string> args = prefix;
  for (const char *a : {KOVELIZE_PATH, "-always", "src", "dst"}) args.push_back(a);
  rusage usage{};
  const auto start = std::chrono::steady_clock::now();
  const bool ok = benchsupport::RunQuietChild(args, tree.root.string(), (tree.root / "registry.txt").string(), &usage);
  wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  cpu = CpuMs(usage);
  return ok;
}

void BM_ModelFaces(benchmark::State &state) {
  std::vector<double> large, small, ratios;
  for (auto _ : state) {
    double cpuLarge = 0, cpuSmall = 0, wall = 0;
    if (!Convert(Small(), {}, cpuSmall, wall) || !Convert(Large(), {}, cpuLarge, wall)) {
      state.SkipWithError("the program failed");
      return;
    }
    large.push_back(cpuLarge);
    small.push_back(cpuSmall);
    ratios.push_back(cpuSmall > 0 ? cpuLarge / cpuSmall : 0);
  }
  state.counters["large_cpu_ms"] = Median(large);
  state.counters["small_cpu_ms"] = Median(small);
  state.counters["ratio"] = Median(ratios);
}
BENCHMARK(BM_ModelFaces)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchsmoke::Iterations(7));

void BM_ModelCores(benchmark::State &state) {
  std::vector<double> one, four, ratios;
  for (auto _ : state) {
    double cpu = 0, wallOne = 0, wallFour = 0;
    if (!Convert(Large(), {"taskset", "-c", "0"}, cpu, wallOne) ||
        !Convert(Large(), {"taskset", "-c", "0-3"}, cpu, wallFour)) {
      state.SkipWithError("the program failed");
      return;
    }
    one.push_back(wallOne);
    four.push_back(wallFour);
    ratios.push_back(wallOne > 0 ? wallFour / wallOne : 0);
  }
  state.counters["one_core_wall_ms"] = Median(one);
  state.counters["four_cores_wall_ms"] = Median(four);
  state.counters["ratio"] = Median(ratios);
}
BENCHMARK(BM_ModelCores)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchsmoke::Iterations(7));

} // namespace
