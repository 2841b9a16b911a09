// Landscape::InitDepthMap on a 4096 x 4096 terrain (water cells of 8
// squares of 40 m) beside a single pass that finds the minimum of the same
// heights, in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "lib/Landscape/landCache.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace {

// Four terrain vertices lie along each side of a land square (4096 / 1024), and the map holds
// 16,777,216 heights.
constexpr int DepthTerrain = 4096, DepthLand = 1024;
constexpr float DepthSquare = 40.0f;

// The product of sine and cosine stays within -1 and 1, so heights run from about -32 to 28 and
// the terrain has ground on both sides of zero.
float DepthHeight(int x, int z) { return 30.0f * std::sin(x * 0.003f) * std::cos(z * 0.004f) - 2.0f; }

struct DepthBenchData {
  std::unique_ptr<Landscape> landscape;
  std::vector<float> heights;

  DepthBenchData() {
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}}, "sea_*");
    landscape = std::make_unique<Landscape>(nullptr, nullptr, true);
    [[maybe_unused]] bool sized =
        landscape->SetDimensions(DepthLand, DepthLand, DepthTerrain, DepthTerrain, DepthSquare);
    heights.resize(size_t(DepthTerrain) * DepthTerrain);
    // Both stores get the same function value, so the plain pass reads the heights the landscape
    // was given. The vector is filled row by row: x = 5, z = 2 goes to 2 * 4096 + 5 = 8197.
    for (int z = 0; z < DepthTerrain; ++z)
      for (int x = 0; x < DepthTerrain; ++x) {
        heights[size_t(z) * DepthTerrain + x] = DepthHeight(x, z);
        landscape->SetHeight(x, z, DepthHeight(x, z));
      }
    GViewDistance = 5000;
    if (LandCache *cache = landscape->GetLandCache()) cache->ComputeSegmentSize(*landscape);
  }
};

DepthBenchData &Data() {
  // Built on the first call and then shared, so the terrain is filled before either timed loop
  // starts.
  static DepthBenchData data;
  return data;
}

void BM_InitDepthMap(benchmark::State &state) {
  Landscape &land = *Data().landscape;
  for (auto _ : state) {
    land.InitDepthMap(false);
    benchmark::DoNotOptimize(land.GetDepthMapCell(0, 0));
  }
  state.counters["cells"] = land.GetDepthMapSize();
}
BENCHMARK(BM_InitDepthMap)->Unit(benchmark::kMillisecond);

void BM_MinimumOnePass(benchmark::State &state) {
  const std::vector<float> &heights = Data().heights;
  for (auto _ : state) {
    float lowest = FLT_MAX;
    for (float h : heights) lowest = std::min(lowest, h);
    benchmark::DoNotOptimize(lowest);
  }
}
BENCHMARK(BM_MinimumOnePass)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
