// Landscape::InitPrimaryLayers(true) on a 2048 x 2048 terrain (256 x 256
// squares of 40 m) of one six-layer material whose 1024 x 1024 mask spans
// the whole map, beside one pass of DecodeLayerWeights over as many mask
// samples (one per terrain cell), in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Es/Platform/files.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/layerMasks.hpp"
#include "tests/lib/Engine/pixelTexture.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"
#include "tests/support/tempDir.hpp"

namespace {

constexpr int PrimaryTerrain = 2048, PrimaryLand = 256, PrimaryMask = 1024;
constexpr float PrimarySquare = 40.0f;

// Blobs of every layer: each channel a different slow wave.
uint32_t MaskPixel(int x, int y) {
  const uint32_t a = uint32_t((x * 3 + y) & 0xFF), r = uint32_t((x ^ y) & 0xFF), g = uint32_t((x * y >> 4) & 0xFF),
                 b = uint32_t((x + 2 * y) & 0xFF);
  return (a << 24) | (r << 16) | (g << 8) | b;
}

struct PrimaryBenchData {
  QuietFrame quiet;
  testsupport::TempDir dir;
  std::unique_ptr<EngineDummy> engine;
  std::unique_ptr<Landscape> landscape;
  std::vector<uint32_t> pixels;

  // The terrain materials hold textures of the engine's bank: they go
  // before the engine does, not when the material bank ends at exit.
  ~PrimaryBenchData() {
    landscape.reset();
    GTexMaterialBank().FlushUnused();
    engine.reset();
  }
  PrimaryBenchData() {
    GFrameFunctions = &quiet;
    (void)Platform::SetCurrentFolder(dir.Path().string());
    engine = std::make_unique<EngineDummy>();
    GEngine = engine.get();
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}});
    // The generator spans the mask once over the map's 10240 m.
    dir.Write("data/field.qzmat", cluttertest::WhiteFieldMaterialText("0.00009765625"));
    landscape = std::make_unique<Landscape>(GEngine, nullptr, true);
    [[maybe_unused]] bool sized =
        landscape->SetDimensions(PrimaryLand, PrimaryLand, PrimaryTerrain, PrimaryTerrain, PrimarySquare);
    landscape->SetTexture(1, "data\\field.qzmat", 1);
    for (int z = 0; z < PrimaryLand; ++z)
      for (int x = 0; x < PrimaryLand; ++x) landscape->SetTextureIndex(x, z, 1);
    pixels.resize(size_t(PrimaryMask) * PrimaryMask);
    for (int y = 0; y < PrimaryMask; ++y)
      for (int x = 0; x < PrimaryMask; ++x) pixels[size_t(y) * PrimaryMask + x] = MaskPixel(x, y);
    landscape->GetTerrainMaterial(1)->SetStageTexture(
        TerrainMaskStage, Ref<Texture>(new cluttertest::PixelTexture(PrimaryMask, PrimaryMask, pixels)));
  }
};

PrimaryBenchData &Data() {
  static PrimaryBenchData data;
  return data;
}

void BM_InitPrimaryLayers(benchmark::State &state) {
  Landscape &land = *Data().landscape;
  for (auto _ : state) {
    land.InitPrimaryLayers(true);
    benchmark::DoNotOptimize(land.GetPrimaryLayer(7, 7));
  }
  state.counters["cells"] = double(PrimaryTerrain) * PrimaryTerrain;
}
BENCHMARK(BM_InitPrimaryLayers)->Unit(benchmark::kMillisecond);

// One decoding per terrain cell, over the mask's pixels in order.
void BM_DecodeLayerWeightsOnePass(benchmark::State &state) {
  const std::vector<uint32_t> &pixels = Data().pixels;
  const size_t samples = size_t(PrimaryTerrain) * PrimaryTerrain;
  for (auto _ : state) {
    int sum = 0;
    for (size_t i = 0; i < samples; ++i) sum += DominantLayer(DecodeLayerWeights(pixels[i % pixels.size()], 0x3F));
    benchmark::DoNotOptimize(sum);
  }
  state.counters["samples"] = double(samples);
}
BENCHMARK(BM_DecodeLayerWeightsOnePass)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
