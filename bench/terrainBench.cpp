// Terrain height queries: SurfaceY and SurfaceYExt on a 2048 x 2048 grid
// with random points and with walking (coherent) points, beside a naive
// bilinear read of the same array in the same run. Then one synthesized
// 128 x 128 block at step 1 beside 128 x 128 single synthesized heights.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Landscape/terrainSynth.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace {

// Fills a landscape and a flat array with the same computed heights, so that the landscape's
// queries and the naive read are timed over identical ground. Data() and Synth() build their sets
// on first use, before a timed loop starts, and later benchmarks share them. A template argument
// picks the query while the benchmark body supplies the points. The synthesis part works from its
// own height array and needs no landscape. Results come out as rates, per query or per block.
constexpr int BenchTerrain = 2048, BenchLand = 256;
// 256 squares of 50 span 12800, and 12800 / 2048 terrain cells gives 6.25, the same figure
// BenchSynth passes to synth.Init.
constexpr float BenchSquare = 50.0f;
// Must stay a power of two, because BM_RandomPoints wraps its index with a mask of BenchPoints -
// 1.
constexpr int BenchPoints = 1 << 16;

float BenchHeight(int x, int z) { return 40.0f * std::sin(x * 0.01f) * std::cos(z * 0.013f) + 0.01f * x; }

struct BenchTerrainData {
  std::unique_ptr<Landscape> landscape;
  std::vector<float> heights; // the same heights, for the naive read
  std::vector<float> randomX, randomZ;
  float cell = 0, invCell = 0;

  BenchTerrainData() {
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}}, "sea_*");
    landscape = std::make_unique<Landscape>(nullptr, nullptr, true);
    [[maybe_unused]] bool sized =
        landscape->SetDimensions(BenchLand, BenchLand, BenchTerrain, BenchTerrain, BenchSquare);
    heights.resize(size_t(BenchTerrain) * BenchTerrain);
    for (int z = 0; z < BenchTerrain; ++z)
      for (int x = 0; x < BenchTerrain; ++x) {
        heights[size_t(z) * BenchTerrain + x] = BenchHeight(x, z);
        landscape->SetHeight(x, z, BenchHeight(x, z));
      }
    // Read only after SetDimensions, so that Naive scales points by the landscape's own grid.
    cell = landscape->GetTerrainGrid();
    invCell = landscape->GetInvTerrainGrid();
    // The fixed seed gives each query the same points in the same order, from run to run of one
    // build.
    std::mt19937 random(7);
    const float side = cell * BenchTerrain;
    std::uniform_real_distribution<float> where(0.0f, side);
    for (int i = 0; i < BenchPoints; ++i) {
      randomX.push_back(where(random));
      randomZ.push_back(where(random));
    }
  }

  // Bilinear over the four corners, with floor and clamping.
  float Naive(float x, float z) const {
    // From here on the position counts in cells: the whole part picks the cell, the fraction is
    // the weight inside it.
    const float xs = x * invCell, zs = z * invCell;
    const float fx0 = std::floor(xs), fz0 = std::floor(zs);
    int ix = static_cast<int>(fx0), iz = static_cast<int>(fz0);
    const float fx = xs - fx0, fz = zs - fz0;
    // The clamp stops at 2046 because the read also takes the next column and the next row. At the
    // limit the far corner is 2047 * 2048 + 2047, the last element of the array.
    ix = ix < 0 ? 0 : ix > BenchTerrain - 2 ? BenchTerrain - 2 : ix;
    iz = iz < 0 ? 0 : iz > BenchTerrain - 2 ? BenchTerrain - 2 : iz;
    const float *row = &heights[size_t(iz) * BenchTerrain + ix];
    const float top = row[0] + (row[1] - row[0]) * fx;
    const float bottom = row[BenchTerrain] + (row[BenchTerrain + 1] - row[BenchTerrain]) * fx;
    return top + (bottom - top) * fz;
  }
};

BenchTerrainData &Data() {
  static BenchTerrainData data;
  return data;
}

enum BenchQuery { QuerySurfaceY, QuerySurfaceYExt, QueryNaive };

template <BenchQuery query> float BenchAt(const BenchTerrainData &d, float x, float z) {
  // The choice is made at compile time, so the timed loop carries no branch or indirect call for
  // it.
  if constexpr (query == QuerySurfaceY)
    return d.landscape->SurfaceY(x, z);
  else if constexpr (query == QuerySurfaceYExt) {
    float slopeX, slopeZ;
    Texture *texture;
    return d.landscape->SurfaceYExt(x, z, &slopeX, &slopeZ, &texture);
  } else {
    return d.Naive(x, z);
  }
}

template <BenchQuery query> void BM_RandomPoints(benchmark::State &state) {
  BenchTerrainData &d = Data();
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(BenchAt<query>(d, d.randomX[i], d.randomZ[i]));
    // The index runs to 65535 and then returns to 0 without a division or a compare in the timed
    // loop.
    i = (i + 1) & (BenchPoints - 1);
  }
  state.counters["queries/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

template <BenchQuery query> void BM_WalkingPoints(benchmark::State &state) {
  BenchTerrainData &d = Data();
  // The wrap comes at the last sample, 2047 cells out. At 6.25 a cell, 0.37 per query means about
  // 17 queries in a row share a column of cells.
  const float side = d.cell * (BenchTerrain - 1);
  float x = 10.0f, z = 20.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(BenchAt<query>(d, x, z));
    // A vehicle's step: under a cell per query, wrapping at the map side.
    x += 0.37f;
    z += 0.11f;
    // Subtracting the side keeps the overshoot, so the step length holds across the wrap.
    if (x >= side) x -= side;
    if (z >= side) z -= side;
  }
  state.counters["queries/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_RandomPoints<QueryNaive>)->Name("Random/NaiveBilinear");
BENCHMARK(BM_RandomPoints<QuerySurfaceY>)->Name("Random/SurfaceY");
BENCHMARK(BM_RandomPoints<QuerySurfaceYExt>)->Name("Random/SurfaceYExt");
BENCHMARK(BM_WalkingPoints<QueryNaive>)->Name("Walking/NaiveBilinear");
BENCHMARK(BM_WalkingPoints<QuerySurfaceY>)->Name("Walking/SurfaceY");
BENCHMARK(BM_WalkingPoints<QuerySurfaceYExt>)->Name("Walking/SurfaceYExt");

// ---- synthesis ----

struct BenchSynth {
  // Declared before synth, so it is filled first and destroyed last: the pointer given to Init
  // stays valid for as long as synth exists.
  std::vector<float> heights;
  TerrainSynth synth;
  BenchSynth() : heights(size_t(BenchTerrain) * BenchTerrain) {
    for (int z = 0; z < BenchTerrain; ++z)
      for (int x = 0; x < BenchTerrain; ++x) heights[size_t(z) * BenchTerrain + x] = BenchHeight(x, z);
    [[maybe_unused]] bool ready = synth.Init(heights.data(), BenchTerrain, BenchTerrain, 6.25f);
  }
};

BenchSynth &Synth() {
  static BenchSynth synth;
  return synth;
}

// A block that reaches into the blend next to the low-x edge.
constexpr int BlockX = -128, BlockZ = 640;

// One iteration makes the whole block, x from -128 to -1 and z from 640 to 767. All its x values
// lie outside the source grid, which starts at 0.
void BM_SynthBlock(benchmark::State &state) {
  BenchSynth &s = Synth();
  std::vector<float> block(128 * 128);
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.synth.GetBlock(block.data(), BlockX, BlockZ, 1));
    // Makes the compiler treat the block's contents as read, so that the writes are not dropped.
    benchmark::ClobberMemory();
  }
  state.counters["blocks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SynthSingleHeights(benchmark::State &state) {
  BenchSynth &s = Synth();
  std::vector<float> block(128 * 128);
  for (auto _ : state) {
    // One iteration makes 16384 calls over the same area as the block benchmark, so the two
    // blocks/s figures compare directly.
    for (int j = 0; j < 128; ++j)
      for (int i = 0; i < 128; ++i) block[j * 128 + i] = s.synth.GetHeight(BlockX + i, BlockZ + j);
    benchmark::ClobberMemory();
  }
  state.counters["blocks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_SynthBlock)->Name("Synth/GetBlock128");
BENCHMARK(BM_SynthSingleHeights)->Name("Synth/GetHeight128x128");

} // namespace
