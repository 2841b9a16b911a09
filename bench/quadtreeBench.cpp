// Lookups in a 1024 x 1024 grid of 32-bit offsets, beside the same lookups in
// a flat std::vector<int32_t>: a grid that is uniform but for one square per
// 64 x 64 block, and a grid of random cells; coordinates in random order and
// in row order. Then reading the file form of the random grid, beside memcpy
// of the same number of bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "El/QStream/serializeBin.hpp"
#include "Es/Containers/quadtreeCont.hpp"

namespace {

// Measures what the tree costs against flat memory, for single reads and for loading. Each
// GridFixture fills a tree and a flat array with identical cells and prepares one list of
// coordinates, so a pair of lookup benchmarks differs only in the container. The file benchmarks
// serialize the random grid once, then either read it back through SerializeBin or copy the same
// bytes with memcpy.
constexpr int GridSide = 1024;
// 65,536 lookups per iteration; in row order they cover the first 64 of the 1024 rows.
constexpr int LookupCount = 1 << 16;

// The values of both enums are used as benchmark arguments and as indices into the fixtures table,
// so their order must match both.
enum GridKind { Sparse, Random };
enum AccessKind { RandomOrder, RowOrder };

// The mask keeps random values non-negative, so none equals the default -1. A sparse grid has 16 *
// 16 = 256 set cells, the first being (17, 33) with 17 * 1000 + 33 = 17033.
int32_t CellValue(GridKind kind, int x, int z, std::mt19937 &random) {
  if (kind == Random) return int32_t(random() & 0x7FFFFFFF);
  return x % 64 == 17 && z % 64 == 33 ? x * 1000 + z : -1;
}

struct GridFixture {
  QuadTreeCont<int32_t> grid{GridSide, GridSide, -1};
  std::vector<int32_t> flat = std::vector<int32_t>(size_t(GridSide) * GridSide, -1);
  std::vector<std::pair<int, int>> lookups;

  GridFixture(GridKind kind, AccessKind access) {
    std::mt19937 random(7);
    for (int z = 0; z < GridSide; ++z)
      for (int x = 0; x < GridSide; ++x) {
        // Computed once and stored in both containers; a second call would draw another random
        // number and make them differ.
        int32_t value = CellValue(kind, x, z, random);
        grid.Set(x, z, value);
        flat[size_t(z) * GridSide + x] = value;
      }
    lookups.reserve(LookupCount);
    for (int i = 0; i < LookupCount; ++i) {
      // Row order turns i = 1500 into x = 476, z = 1.
      if (access == RandomOrder) lookups.emplace_back(int(random() % GridSide), int(random() % GridSide));
      else lookups.emplace_back(i % GridSide, (i / GridSide) % GridSide);
    }
  }
};

// The first call builds all four fixtures, whichever is asked for. The benchmarks call it before
// their loops, so that is not timed.
const GridFixture &Fixture(GridKind kind, AccessKind access) {
  static GridFixture fixtures[2][2] = {{{Sparse, RandomOrder}, {Sparse, RowOrder}},
                                       {{Random, RandomOrder}, {Random, RowOrder}}};
  return fixtures[kind][access];
}

void BM_QuadTreeGet(benchmark::State &state) {
  const GridFixture &f = Fixture(GridKind(state.range(0)), AccessKind(state.range(1)));
  // 64 bits wide, because one pass over random cells can add up to nearly 2^47.
  int64_t sum = 0;
  for (auto _ : state) {
    for (auto [x, z] : f.lookups) sum += f.grid.Get(x, z);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * LookupCount);
}

void BM_FlatVectorGet(benchmark::State &state) {
  const GridFixture &f = Fixture(GridKind(state.range(0)), AccessKind(state.range(1)));
  int64_t sum = 0;
  for (auto _ : state) {
    // Must use the same index formula as the fill in GridFixture.
    for (auto [x, z] : f.lookups) sum += f.flat[size_t(z) * GridSide + x];
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * LookupCount);
}

// Arguments: grid (0 sparse, 1 random cells), access (0 random, 1 rows).
BENCHMARK(BM_QuadTreeGet)->ArgNames({"random_cells", "rows"})->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1});
// The same argument pairs as for the tree, so each result has its counterpart.
BENCHMARK(BM_FlatVectorGet)->ArgNames({"random_cells", "rows"})->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1});

std::string RandomGridFile() {
  // A copy, because the fixture is const while SerializeBin both reads and writes a grid.
  QuadTreeCont<int32_t> grid = Fixture(Random, RandomOrder).grid;
  QOStrStream out;
  SerializeBinStream f(&out);
  grid.SerializeBin(f);
  // The length is passed explicitly, since binary data may contain zero bytes.
  return std::string(out.Data(), out.DataSize());
}

void BM_QuadTreeReadFile(benchmark::State &state) {
  // Static, so the bytes are made once even if the library calls this function several times.
  static const std::string bytes = RandomGridFile();
  QuadTreeCont<int32_t> grid(GridSide, GridSide, -1);
  for (auto _ : state) {
    // A new stream starts at the first byte again. Building the SerializeBinStream on an input
    // stream makes the same SerializeBin call load instead of save.
    QIStrStream in(bytes.data(), uint32_t(bytes.size()));
    SerializeBinStream f(&in);
    grid.SerializeBin(f);
    if (f.GetError() != LSOK) state.SkipWithError("read failed");
    // Reads one cell so that the loaded grid counts as used.
    benchmark::DoNotOptimize(grid.Get(5, 5));
  }
  state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}

void BM_MemcpyGridFileSize(benchmark::State &state) {
  static const std::string bytes = RandomGridFile();
  std::vector<char> target(bytes.size());
  for (auto _ : state) {
    std::memcpy(target.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(target.data());
    // Makes the compiler treat the copied bytes as read, so the memcpy cannot be dropped.
    benchmark::ClobberMemory();
  }
  // The same byte count as in BM_QuadTreeReadFile, so the two rates compare directly.
  state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}

BENCHMARK(BM_QuadTreeReadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyGridFileSize)->Unit(benchmark::kMillisecond);

} // namespace
