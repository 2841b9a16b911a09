// PositionToGrid over 1,000,000 positions of a world of 256 x 256 squares of
// 50 m with the grid format "XY" and "000" columns and rows of 100 m, beside
// snprintf ("%03d%03d") of the same two indices. The map labels and the
// radio write grid references every frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "bench/benchSmoke.hpp"
#include "bench/benchWorldScope.hpp"
#include "lib/Landscape/mapGrid.hpp"

namespace {

// Builds one world, landscape and list of random positions on first use, then times two ways of
// turning those positions into grid text. Both benchmarks fetch the shared data before their timed
// loop, so the setup is not measured. Each adds up the lengths of its texts and passes the sum to
// DoNotOptimize, which keeps the compiler from dropping the work.
constexpr const char *GridBenchWorld = R"(
class Test { class Grid { offsetX = 0; offsetY = 0;
  class Level { zoomMax = 1e30; format = "XY"; formatX = "000"; formatY = "000"; stepX = 100; stepY = 100; }; }; };
)";

struct GridBenchData {
  BenchGlobalsScope globals;
  std::unique_ptr<Landscape> land;
  // Read before the constructor body puts the new landscape in GLandscape, so that the destructor
  // can put the old one back.
  Landscape *previousLandscape = GLandscape;
  std::vector<Vector3P> positions;

  GridBenchData() {
    land = std::make_unique<Landscape>(GEngine, &globals.GetWorld(), true);
    (void)land->SetDimensions(256, 256, 256, 256, 50.0f);
    GLandscape = land.get();
    ParamFile file;
    (void)file.ParseText(GridBenchWorld, std::strlen(GridBenchWorld), "grid.cpp");
    globals.GetWorld().LoadMapInfo(*(file >> "Test"));
    std::mt19937 random(4321);
    std::uniform_real_distribution<float> coordinate(0, 12800);
    const int count = benchsmoke::Size(1000000, 100);
    positions.reserve(size_t(count));
    for (int i = 0; i < count; ++i) positions.emplace_back(coordinate(random), 0.0f, coordinate(random));
  }
  // Runs before the members are destroyed, so GLandscape no longer points at land when land is
  // freed.
  ~GridBenchData() { GLandscape = previousLandscape; }
};

GridBenchData &Data() {
  static GridBenchData data;
  return data;
}

void BM_SnprintfIndices(benchmark::State &state) {
  GridBenchData &data = Data();
  char text[32];
  for (auto _ : state) {
    size_t total = 0;
    for (const Vector3P &p : data.positions) {
      // 12800 is the side of the world, 256 squares of 50 m, and rows count down from the far z
      // edge. The position x = 250, z = 12650 gives column 2 and row 1, written as 002001.
      const int x = int(std::floor(p.X() * 0.01f)), y = int(std::floor((12800 - p.Z()) * 0.01f));
      total += size_t(std::snprintf(text, sizeof text, "%03d%03d", x, y));
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(data.positions.size()));
}
BENCHMARK(BM_SnprintfIndices)->Unit(benchmark::kMillisecond);

void BM_PositionToGrid(benchmark::State &state) {
  GridBenchData &data = Data();
  for (auto _ : state) {
    size_t total = 0;
    for (const Vector3P &p : data.positions) total += size_t(PositionToGrid(p).GetLength());
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(data.positions.size()));
}
BENCHMARK(BM_PositionToGrid)->Unit(benchmark::kMillisecond);

} // namespace
