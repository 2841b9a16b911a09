// Landscape::InitGrassMap on a 1024 x 1024 terrain (128 x 128 squares of
// 40 m, a 5 m terrain grid) with a 1.1 m clutter grid (w = 4: 81 samples per
// vertex), beside one pass of Landscape::ClutterHeightAt over every distinct
// clutter-grid point of the map, in the same run. One six-layer material
// covers the map; its mask varies the layers and every layer grows two
// clutter types.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Es/Platform/files.hpp"
#include "bench/benchSmoke.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/layerMasks.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Engine/pixelTexture.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"
#include "tests/support/tempDir.hpp"

namespace {

constexpr int GrassTerrain = benchsmoke::Size(1024, 256), GrassLand = benchsmoke::Size(128, 32), GrassMask = 256;
constexpr float GrassSquare = 40.0f, GrassClutterGrid = 1.1f;

struct GrassBenchData {
  QuietFrame quiet;
  testsupport::TempDir dir;
  std::unique_ptr<EngineDummy> engine;
  std::unique_ptr<Landscape> landscape;
  Ref<SurfaceInfo> surface = new SurfaceInfo();

  // The terrain materials hold textures of the engine's bank: they go
  // before the engine does, not when the material bank ends at exit.
  ~GrassBenchData() {
    landscape.reset();
    GTexMaterialBank().FlushUnused();
    engine.reset();
  }
  GrassBenchData() {
    GFrameFunctions = &quiet;
    (void)Platform::SetCurrentFolder(dir.Path().string());
    engine = std::make_unique<EngineDummy>();
    GEngine = engine.get();
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}});
    // The generator spans the mask once over the map's 5120 m.
    dir.Write("data/field.qzmat", cluttertest::WhiteFieldMaterialText("0.0001953125"));
    landscape = std::make_unique<Landscape>(GEngine, nullptr, true);
    [[maybe_unused]] bool sized =
        landscape->SetDimensions(GrassLand, GrassLand, GrassTerrain, GrassTerrain, GrassSquare);
    landscape->SetTexture(1, "data\\field.qzmat", 1);
    for (int z = 0; z < GrassLand; ++z)
      for (int x = 0; x < GrassLand; ++x) landscape->SetTextureIndex(x, z, 1);
    TexMaterial *field = landscape->GetTerrainMaterial(1);
    std::vector<uint32_t> pixels(size_t(GrassMask) * GrassMask);
    for (int y = 0; y < GrassMask; ++y)
      for (int x = 0; x < GrassMask; ++x)
        pixels[size_t(y) * GrassMask + x] =
            uint32_t(((x * 7 + y) & 0xFF) << 24 | ((x ^ y) & 0xFF) << 16 | ((x + 2 * y) & 0xFF));
    field->SetStageTexture(TerrainMaskStage, Ref<Texture>(new cluttertest::PixelTexture(GrassMask, GrassMask, pixels)));
    // Two types: a 0.6 m tuft and a 1.2 m bush, each on a third of the cells.
    AutoArray<ClutterInfo> &types = LandscapeTestAccess::ClutterTypes(*landscape);
    for (float height : {0.6f, 1.2f}) {
      ClutterInfo info;
      info._shape = new LODShapeWithShadow();
      info._shape->_minMax[1] = Vector3P(0.5f, height, 0.5f);
      info._shape->_color = PackedColor(0x80FFFFFFu);
      info._scaleMin = 0.8f, info._scaleMax = 1.2f;
      types.Add(info);
    }
    for (int i = 0; i < 2; ++i) {
      SurfaceClutter row;
      row.probability = float(i + 1) / 3.0f;
      row.index = i;
      surface->_clutter.Add(row);
    }
    for (int stage = 0; stage < field->GetStageCount(); ++stage)
      if (Texture *texture = field->GetStageTexture(stage); texture && stage != TerrainMaskStage)
        texture->SetSurface(surface);
    LandscapeTestAccess::SetClutterGrid(*landscape, GrassClutterGrid);
  }
};

GrassBenchData &Data() {
  static GrassBenchData data;
  return data;
}

void BM_InitGrassMap(benchmark::State &state) {
  Landscape &land = *Data().landscape;
  for (auto _ : state) {
    land.InitGrassMap();
    benchmark::DoNotOptimize(land.GrassMapStored()[12345]);
  }
  state.counters["vertices"] = double(GrassTerrain) * GrassTerrain;
}
BENCHMARK(BM_InitGrassMap)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(1));

// Every clutter-grid point of the map once.
void BM_ClutterHeightAtOnePass(benchmark::State &state) {
  Landscape &land = *Data().landscape;
  const RefArray<Object> none;
  const int points = int(float(GrassTerrain) * land.GetTerrainGrid() / GrassClutterGrid);
  for (auto _ : state) {
    float sum = 0;
    for (int k = 0; k < points; ++k)
      for (int i = 0; i < points; ++i)
        sum += land.ClutterHeightAt(float(i) * GrassClutterGrid, float(k) * GrassClutterGrid, none);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["points"] = double(points) * points;
}
BENCHMARK(BM_ClutterHeightAtOnePass)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(1));

} // namespace

BENCHMARK_MAIN();
