// Level processing on a generated level of 30k vertices and 20k faces:
// tangent space with texel areas, and vertex sorting; and the surface split
// of a 5k-face road-like strip over a 40 m terrain grid. Items are vertices;
// a level taking more than a second is flagged on standard error.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "lib/Shape/shape.hpp"
#include "lib/Shape/surfaceSplit.hpp"

namespace {

constexpr int Side = 174; // 174 x 174 > 30k vertices

// A wavy grid with its texture coordinates, clip flags and points, and
// 20k triangles of its cells in one section.
Ref<Shape> MakeLevel() {
  std::mt19937 random(7);
  Ref<Shape> level = new Shape;
  level->TexCoord(0).Init(0, 0, 4, 4);
  for (int z = 0; z < Side; ++z)
    for (int x = 0; x < Side; ++x) {
      VertexData d;
      d.pos = Vector3P(float(x) * 0.1f, 0.05f * float((x * 7 + z * 3) % 11), float(z) * 0.1f);
      d.norm = Vector3P(0, 1, 0);
      d.u = 4.0f * float(x) / Side;
      d.v = 4.0f * float(z) / Side;
      d.clip = uint32_t(random() % 4) << 16;
      level->AddVertexAppend(d);
    }
  for (int i = 0; i < level->NVertex(); ++i) level->VertexToPoint().Add(int16_t(random() % 20000));
  int faces = 0;
  for (int z = 0; z + 1 < Side && faces < 20000; ++z)
    for (int x = 0; x + 1 < Side && faces < 20000; ++x, ++faces) {
      int a = z * Side + x;
      level->AddFaceOnly((x + z) % 2 ? Poly{a, a + Side, a + 1} : Poly{a + 1, a + Side, a + Side + 1});
    }
  level->SetSingleSection(SectionProperties());
  return level;
}

// A strip 8 m wide along x made of 2500 quads as 5000 triangles.
Ref<Shape> MakeRoad() {
  Ref<Shape> level = new Shape;
  level->TexCoord(0).Init(0, 0, 1, 100);
  for (int i = 0; i <= 2500; ++i)
    for (int side = 0; side < 2; ++side) {
      VertexData d;
      d.pos = Vector3P(float(i) * 0.8f, 0, float(side) * 8.0f + 3.0f);
      d.norm = Vector3P(0, 1, 0);
      d.u = float(side);
      d.v = float(i) * 0.04f;
      level->AddVertexAppend(d);
    }
  for (int i = 0; i < 2500; ++i) {
    int a = 2 * i;
    level->AddFaceOnly(Poly{a, a + 1, a + 3});
    level->AddFaceOnly(Poly{a, a + 3, a + 2});
  }
  level->SetSingleSection(SectionProperties());
  return level;
}

class Terrain : public TerrainSurface {
public:
  float GridStep() const override { return 40; }
  float SurfaceYAtLevel(float x, float z, int) const override { return 0.01f * x + 0.02f * z; }
};

template <class Work>
void Run(benchmark::State &state, Ref<Shape> (*make)(), Work work, const char *name) {
  double slowest = 0;
  int vertices = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Ref<Shape> level = make();
    vertices = level->NVertex();
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    work(*level);
    slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    benchmark::DoNotOptimize(level->NVertex());
  }
  if (slowest > 1.0) std::fprintf(stderr, "FLAG: %s took %.2f s for one level (above 1 s)\n", name, slowest);
  state.SetItemsProcessed(int64_t(state.iterations()) * vertices);
}

void TangentSpaceAndTexelAreas(benchmark::State &state) {
  Run(state, MakeLevel, [](Shape &level) {
    level.GenerateTangentSpace(nullptr, 0);
    level.CalculateTexelAreas();
  }, "tangent space and texel areas");
}
BENCHMARK(TangentSpaceAndTexelAreas)->Unit(benchmark::kMillisecond);

void SortVertices(benchmark::State &state) {
  Run(state, MakeLevel, [](Shape &level) { level.SortVertices(); }, "vertex sort");
}
BENCHMARK(SortVertices)->Unit(benchmark::kMillisecond);

void SurfaceSplitRoad(benchmark::State &state) {
  static const Terrain terrain;
  Run(state, MakeRoad, [](Shape &level) { level.SurfaceSplit(terrain, MIdentity, 0.05f, 0, nullptr, false, 0); },
      "surface split");
}
BENCHMARK(SurfaceSplitRoad)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
