// Landscape::IntersectWithTerrain for 100,000 rays of 500 m at shallow angles
// over rolling hills (2048 x 2048 vertices of 5 m), beside a loop that reads
// the four corner heights of the cells the walk visits up to its hit
// (recorded beforehand by the same grid walk), and
// Landscape::TerrainDepthAlongCurve over the same rays, in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "bench/benchSmoke.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace {

// Times terrain ray queries and sets them beside a bare loop of height reads over the same cells.
// The first call to Data() builds what the benchmarks share: the terrain, a flat copy of its
// heights, the random rays and the cells they cross. Each benchmark fetches that data before its
// timed loop, so building it is not measured, and afterwards only reads it. The comparison holds
// only while RecordCells steps through the grid as the landscape's own walk does, so the two have
// to change together.
constexpr int RaysTerrain = 2048, RaysLand = 512;
constexpr float RaysCell = 5.0f;
constexpr int RayCount = benchsmoke::Size(100000, 1000);
constexpr float RayLength = 500.0f;

float RaysHeight(int x, int z) {
  const float fx = float(x) * RaysCell, fz = float(z) * RaysCell;
  return 40.0f * std::sin(fx * 0.0021f) * std::cos(fz * 0.0017f) + 12.0f * std::sin(fx * 0.011f + fz * 0.007f);
}

struct RaysBenchData {
  std::unique_ptr<Landscape> landscape;
  std::vector<float> heights;
  std::vector<Vector3P> starts, directions;
  // The cells each walk visits before its hit, all rays one after another.
  std::vector<int32_t> cells;
  int hits = 0;

  RaysBenchData() {
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}}, "sea_*");
    landscape = std::make_unique<Landscape>(nullptr, nullptr, true);
    // There are 2048 / 512 = 4 terrain cells along each land square, so a square is 5 * 4 = 20 m
    // wide.
    [[maybe_unused]] bool sized = landscape->SetDimensions(RaysLand, RaysLand, RaysTerrain, RaysTerrain,
                                                           RaysCell * float(RaysTerrain / RaysLand));
    heights.resize(size_t(RaysTerrain) * RaysTerrain);
    for (int z = 0; z < RaysTerrain; ++z)
      for (int x = 0; x < RaysTerrain; ++x) {
        // Both copies get the same height, and z * 2048 + x is also the index that RecordCells
        // stores for a cell.
        heights[size_t(z) * RaysTerrain + x] = RaysHeight(x, z);
        landscape->SetHeight(x, z, RaysHeight(x, z));
      }
    GViewDistance = 900;

    std::mt19937 random(12345);
    const float side = float(RaysTerrain) * RaysCell;
    // The side is 10240 m, so starts lie between 510 and 9730 m on both axes. A 500 m ray then
    // ends at least 10 m, or two cells, inside the edge, which leaves room for the next row and
    // column that the corner loop reads.
    std::uniform_real_distribution<float> position(RayLength + 10, side - RayLength - 10);
    // Over 500 m an elevation of -0.05 rad drops about 25 m and one of 0.02 rad climbs about 10 m,
    // from a start 2 to 20 m above the ground.
    std::uniform_real_distribution<float> azimuth(0, 6.2831853f), elevation(-0.05f, 0.02f), lift(2, 20);
    for (int i = 0; i < RayCount; ++i) {
      const float x = position(random), z = position(random);
      const float a = azimuth(random), e = elevation(random);
      starts.emplace_back(x, landscape->SurfaceY(x, z) + lift(random), z);
      // The squares of the three components sum to 1, so distances along the ray are in metres.
      directions.emplace_back(std::cos(a) * std::cos(e), std::sin(e), std::sin(a) * std::cos(e));
    }
    for (int i = 0; i < RayCount; ++i) {
      const float hit = landscape->IntersectWithTerrain(nullptr, starts[i], directions[i], 0, RayLength);
      hits += hit <= RayLength;
      // A miss is capped at 500 m, so the cells of its whole length are recorded.
      RecordCells(starts[i], directions[i], std::min(hit, RayLength));
    }
  }

  // The cells of the grid walk from the start over the distance: floor of
  // the start, then one boundary at a time (z unless x is not further).
  void RecordCells(const Vector3P &start, const Vector3P &unit, float distance) {
    const float inv = 1.0f / RaysCell;
    int x = int(std::floor(start.X() * inv)), z = int(std::floor(start.Z() * inv));
    // A component near zero gets a huge finite inverse instead of a division by zero. Its sign
    // agrees with sx or sz below, which keeps the exit distances from being negative.
    auto axisInverse = [](float c) { return std::fabs(c) < 1e-10f ? (c < 0 ? -1e10f : 1e10f) : 1.0f / c; };
    const float ix = axisInverse(unit.X()), iz = axisInverse(unit.Z());
    const int sx = unit.X() < 0 ? -1 : 1, sz = unit.Z() < 0 ? -1 : 1;
    // Distance along the ray to the first x boundary. From X = 512 (cell 102, from 510 to 515) a
    // direction of 0.8 gives (515 - 512) * 1.25 = 3.75, and -0.8 gives (510 - 512) * -1.25 = 2.5.
    float exitX = (float(x) * RaysCell + (sx > 0 ? RaysCell : 0) - start.X()) * ix;
    float exitZ = (float(z) * RaysCell + (sz > 0 ? RaysCell : 0) - start.Z()) * iz;
    const float deltaX = RaysCell * std::fabs(ix), deltaZ = RaysCell * std::fabs(iz);
    float traveled = 0;
    while (true) {
      cells.push_back(z * RaysTerrain + x);
      // Tested after the push, so the cell entered at or just past the distance is recorded too,
      // and a distance of 0 still records the start cell.
      if (traveled >= distance) break;
      if (exitZ >= exitX) {
        traveled = exitX, exitX += deltaX, x += sx;
      } else {
        traveled = exitZ, exitZ += deltaZ, z += sz;
      }
    }
  }
};

RaysBenchData &Data() {
  static RaysBenchData data;
  return data;
}

void BM_IntersectWithTerrain(benchmark::State &state) {
  RaysBenchData &data = Data();
  const Landscape &land = *data.landscape;
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < RayCount; ++i)
      sum += land.IntersectWithTerrain(nullptr, data.starts[i], data.directions[i], 0, RayLength);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["rays/s"] = benchmark::Counter(double(RayCount), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["hits"] = data.hits;
}
BENCHMARK(BM_IntersectWithTerrain)->Unit(benchmark::kMillisecond);

void BM_CornerReadsOfTheSameCells(benchmark::State &state) {
  RaysBenchData &data = Data();
  const float *heights = data.heights.data();
  for (auto _ : state) {
    float highest = -1e30f;
    for (int32_t cell : data.cells) {
      const float *row = heights + cell;
      // The cell's two corners at z, then the two one row further at z + 1. Folding them all into
      // the maximum keeps every read needed.
      highest = std::max(highest, std::max(std::max(row[0], row[1]), std::max(row[RaysTerrain], row[RaysTerrain + 1])));
    }
    benchmark::DoNotOptimize(highest);
  }
  // Counted in rays, not cells, so the rate compares directly with BM_IntersectWithTerrain.
  state.counters["rays/s"] = benchmark::Counter(double(RayCount), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["cells"] = double(data.cells.size());
}
BENCHMARK(BM_CornerReadsOfTheSameCells)->Unit(benchmark::kMillisecond);

void BM_TerrainDepthAlongCurve(benchmark::State &state) {
  RaysBenchData &data = Data();
  const Landscape &land = *data.landscape;
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < RayCount; ++i)
      sum += land.TerrainDepthAlongCurve(data.starts[i], data.directions[i], RayLength, 0, 0);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["rays/s"] = benchmark::Counter(double(RayCount), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TerrainDepthAlongCurve)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
