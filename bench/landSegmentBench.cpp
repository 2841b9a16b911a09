// Landscape::BuildSegment of level 0 of a segment of 12 x 12 squares with
// 4 x 4 terrain cells per square (49 x 49 vertices, a terrain material of
// three stages on every square), beside a plain loop over the same vertices
// that reads their heights and writes positions and central-difference
// normals, in the same run. A camera crossing a segment border builds a ring
// of such segments in one frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "lib/Landscape/landCache.hpp"
#include "lib/Landscape/landSegment.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/materialEnums.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Engine/stubTexture.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

// Reaches the material grid of the landscape.
struct LandscapeTestAccess {
  static RefArray<TexMaterial> &Materials(Landscape &l) { return l._terrainMaterials; }
};

namespace {

constexpr int SegmentLand = 64, SegmentTerrain = 256, SegmentSquares = 12, SegmentCells = 4;
constexpr float SegmentSquare = 50.0f;

float SegmentBenchHeight(int x, int z) { return 40.0f * std::sin(x * 0.05f) * std::cos(z * 0.07f) + 10.0f; }

class SegmentBenchTexture : public texturetest::StubTexture {
public:
  explicit SegmentBenchTexture(const char *name) { Init(name); }
  int32_t AreaOfLevel(int) override { return 16; }
  int32_t Width(int) override { return 4; }
  int32_t Height(int) override { return 4; }
  PacFormat GetFormat() override { return PacARGB4444; }
  TexType GetTextureType() override { return TexTypeColor; }
  int GetSourceClass() override { return 0; }
};

struct SegmentBenchData {
  std::unique_ptr<Landscape> landscape;
  std::vector<float> heights;

  SegmentBenchData() {
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}}, "sea_*");
    landscape = std::make_unique<Landscape>(nullptr, nullptr, true);
    [[maybe_unused]] bool sized =
        landscape->SetDimensions(SegmentLand, SegmentLand, SegmentTerrain, SegmentTerrain, SegmentSquare);
    heights.resize(size_t(SegmentTerrain) * SegmentTerrain);
    for (int z = 0; z < SegmentTerrain; ++z)
      for (int x = 0; x < SegmentTerrain; ++x) {
        heights[size_t(z) * SegmentTerrain + x] = SegmentBenchHeight(x, z);
        landscape->SetHeight(x, z, SegmentBenchHeight(x, z));
      }
    Ref<TexMaterial> material(new TexMaterial());
    material->SetShaders(PSNormal, VSTerrain);
    const char *names[3] = {"bench\\a.paa", "bench\\b.paa", "bench\\c.paa"};
    for (int i = 0; i < 3; ++i) {
      TexStageInfo stage;
      stage._tex = new SegmentBenchTexture(names[i]);
      stage._texGen = 0;
      material->SetStage(i, stage);
    }
    material->SetLastStage(2);
    LandscapeTestAccess::Materials(*landscape).Add(material);
  }
};

SegmentBenchData &Data() {
  static SegmentBenchData data;
  return data;
}

void BM_BuildSegmentLevel0(benchmark::State &state) {
  Landscape &land = *Data().landscape;
  const SegmentRect rect{24, 24, 24 + SegmentSquares, 24 + SegmentSquares};
  // Like the land cache, the run keeps a ring of built segments and lets
  // go of the oldest one (untimed: that is the cache's work, not the
  // build's).
  constexpr size_t Kept = 16;
  std::vector<Ref<LandSegment>> kept(Kept);
  size_t next = 0;
  for (auto _ : state) {
    state.PauseTiming();
    kept[next].Free();
    state.ResumeTiming();
    kept[next] = land.BuildSegment(rect, nullptr, 0);
    benchmark::DoNotOptimize(kept[next]->GetLevel(0).mesh.GetRef());
    next = (next + 1) % Kept;
  }
  state.counters["vertices"] = (SegmentSquares * SegmentCells + 1) * (SegmentSquares * SegmentCells + 1);
}
BENCHMARK(BM_BuildSegmentLevel0)->Unit(benchmark::kMillisecond);

void BM_PlainPositionsAndNormals(benchmark::State &state) {
  const std::vector<float> &heights = Data().heights;
  const int n = SegmentSquares * SegmentCells + 1, x0 = 24 * SegmentCells, z0 = 24 * SegmentCells;
  const float grid = SegmentSquare / SegmentCells;
  std::vector<Vector3P> positions(size_t(n) * n), normals(size_t(n) * n);
  auto h = [&](int x, int z) { return heights[size_t(z) * SegmentTerrain + size_t(x)]; };
  for (auto _ : state) {
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const int x = x0 + i, z = z0 + j;
        positions[size_t(j * n + i)] = Vector3P(float(x) * grid, h(x, z), float(z) * grid);
        normals[size_t(j * n + i)] = Vector3P(h(x + 1, z) - h(x - 1, z), -grid, h(x, z + 1) - h(x, z - 1)).Normalized();
      }
    benchmark::DoNotOptimize(positions.data());
    benchmark::DoNotOptimize(normals.data());
  }
}
BENCHMARK(BM_PlainPositionsAndNormals)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
