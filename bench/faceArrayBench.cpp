// FaceData::Add of 1,000,000 triangles and quads in a mixed order into an
// empty face array, beside appending the same 16-bit words to an empty
// std::vector<uint16_t>, in faces/s.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "lib/Shape/shape.hpp"

namespace {

constexpr int FaceArrayBenchFaces = 1000000;

// Triangle or quad by a fixed pseudo-random pattern.
bool FaceArrayBenchIsQuad(int i) { return ((uint32_t(i) * 2654435761u) >> 29) & 1; }

void FaceArrayAdd(benchmark::State &state) {
  const Poly triangle{0, 1, 2};
  const Poly quad{0, 1, 2, 3};
  for (auto _ : state) {
    FaceData faces;
    for (int i = 0; i < FaceArrayBenchFaces; ++i) faces.Add(FaceArrayBenchIsQuad(i) ? quad : triangle);
    benchmark::DoNotOptimize(faces.Data());
  }
  state.SetItemsProcessed(state.iterations() * FaceArrayBenchFaces);
}
BENCHMARK(FaceArrayAdd)->Unit(benchmark::kMillisecond);

void FaceArrayVectorWords(benchmark::State &state) {
  for (auto _ : state) {
    std::vector<uint16_t> words;
    for (int i = 0; i < FaceArrayBenchFaces; ++i) {
      const int n = FaceArrayBenchIsQuad(i) ? 4 : 3;
      words.push_back(uint16_t(n));
      for (int v = 0; v < n; ++v) words.push_back(uint16_t(v));
    }
    benchmark::DoNotOptimize(words.data());
  }
  state.SetItemsProcessed(state.iterations() * FaceArrayBenchFaces);
}
BENCHMARK(FaceArrayVectorWords)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
