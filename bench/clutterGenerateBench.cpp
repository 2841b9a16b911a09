// GroundClutterCache::Update of a fresh 5 x 5-square rectangle (50 m
// squares, 12.5 m terrain cells, 1 m clutter cells) of one six-layer
// material whose every layer grows two types, beside one pass over the same
// clutter cells of every terrain cell doing only the seed, the layer lookup
// and seven hash draws; then ClutterInstance::MakeDrawInstance for a million
// swaying, bent instances beside a plain 3 x 3 matrix product and position
// transform per instance. Each pair runs in the same program.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "El/Math/random.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Platform/files.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Clutter/clutterCache.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/layerMasks.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Engine/pixelTexture.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"
#include "tests/support/tempDir.hpp"

namespace {

// Times two pairs of benchmarks, each setting engine work against a smaller floor. The first pair
// shares one lazily built scene, a 16 x 16-square landscape with one material, through Data(): one
// benchmark clears and refills its clutter cache, the other walks the same cells by hand. The
// second pair shares one static array of instances and writes into a buffer allocated before
// timing. Setup runs before the timed loops, and the members of a pair report the same counter, so
// their rates compare directly.
constexpr int ClutterLand = 16, ClutterTerrain = 64, ClutterMask = 256, ClutterSquares = 5;
constexpr float ClutterSquare = 50.0f;
constexpr int ClutterInstances = 1000000;

struct ClutterBenchData {
  // Declared first and so destroyed last, since GFrameFunctions points at it while the engine and
  // the landscape are built and torn down.
  QuietFrame quiet;
  testsupport::TempDir dir;
  std::unique_ptr<EngineDummy> engine;
  std::unique_ptr<Landscape> landscape;
  // One surface serves every layer texture, so whichever layer a cell falls on offers the same two
  // clutter rows.
  Ref<SurfaceInfo> surface = new SurfaceInfo();

  ClutterBenchData() {
    GFrameFunctions = &quiet;
    (void)Platform::SetCurrentFolder(dir.Path().string());
    engine = std::make_unique<EngineDummy>();
    GEngine = engine.get();
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}});
    // The generator spans the mask once over the map's 800 m.
    dir.Write("data/field.qzmat", cluttertest::WhiteFieldMaterialText("0.00125"));
    landscape = std::make_unique<Landscape>(GEngine, nullptr, true);
    [[maybe_unused]] bool sized =
        landscape->SetDimensions(ClutterLand, ClutterLand, ClutterTerrain, ClutterTerrain, ClutterSquare);
    // Runs to 64 inclusive because 64 cells have 65 corners a side. Heights are whole metres from
    // 0 to 4, and neighbouring corners always differ: x = 3, z = 2 gives 27 % 5 = 2, and x = 4
    // gives 34 % 5 = 4. No cell is flat.
    for (int z = 0; z <= ClutterTerrain; ++z)
      for (int x = 0; x <= ClutterTerrain; ++x) landscape->SetHeight(x, z, float((x * 7 + z * 3) % 5));
    // The path names the file written above, reached through the current folder, which is why that
    // folder is set first.
    landscape->SetTexture(1, "data\\field.qzmat", 1);
    for (int z = 0; z < ClutterLand; ++z)
      for (int x = 0; x < ClutterLand; ++x) landscape->SetTextureIndex(x, z, 1);
    TexMaterial *field = landscape->GetTerrainMaterial(1);
    // Each pixel packs three different patterns and leaves bits 8 to 15 zero, so the mask changes
    // from pixel to pixel. For x = 10, y = 3 the bytes are 73, 9, 0 and 16, from the top down.
    std::vector<uint32_t> pixels(size_t(ClutterMask) * ClutterMask);
    for (int y = 0; y < ClutterMask; ++y)
      for (int x = 0; x < ClutterMask; ++x)
        pixels[size_t(y) * ClutterMask + x] =
            uint32_t(((x * 7 + y) & 0xFF) << 24 | ((x ^ y) & 0xFF) << 16 | ((x + 2 * y) & 0xFF));
    field->SetStageTexture(TerrainMaskStage,
                           Ref<Texture>(new cluttertest::PixelTexture(ClutterMask, ClutterMask, pixels)));
    // Two types: a 0.6 m tuft that sways and a 1.2 m bush.
    AutoArray<ClutterInfo> &types = LandscapeTestAccess::ClutterTypes(*landscape);
    const char *names[] = {"tuft", "bush"};
    for (int i = 0; i < 2; ++i) {
      ClutterInfo info;
      info._name = RStringB(names[i]);
      info._shape = new LODShapeWithShadow();
      // The box stands on the ground and is 0.6 m high for the tuft and 1.2 m for the bush, the
      // same height that is handed to SetClutterDerivedValues below.
      info._shape->_minMax[0] = Vector3P(-0.3f, 0, -0.3f);
      info._shape->_minMax[1] = Vector3P(0.3f, 0.6f * float(i + 1), 0.3f);
      info._shape->_boundingSphere = 0.5f;
      info._object = new GroundClutter(info._shape);
      info._scaleMin = 0.8f, info._scaleMax = 1.2f;
      SetClutterDerivedValues(info, true, 0.6f * float(i + 1), 1);
      types.Add(info);
      SurfaceClutter row;
      // The probabilities are 1/3 and 2/3, which add up to one.
      row.probability = float(i + 1) / 3.0f;
      row.name = RStringB(names[i]);
      // The row refers to its type by position, so types must be empty before this loop for i to
      // match the place where Add put it.
      row.index = i;
      surface->_clutter.Add(row);
    }
    // Stages without a texture are skipped, and so is the mask, which selects layers and is not
    // one itself.
    for (int stage = 0; stage < field->GetStageCount(); ++stage)
      if (Texture *texture = field->GetStageTexture(stage); texture && stage != TerrainMaskStage)
        texture->SetSurface(surface);
    // The hand-written pass repeats this 1 m grid as its own c and n; change them together or the
    // two benchmarks no longer cover the same cells.
    LandscapeTestAccess::SetClutterGrid(*landscape, 1.0f);
    landscape->InitClutterMaps();
  }
  // The materials and models go while the engine that holds their textures
  // is still there.
  ~ClutterBenchData() {
    landscape->ResetClutterBindings();
    // Released before the banks are emptied, so that its hold on the field material is gone when
    // unused materials are flushed. The engine is a member and outlives this whole body.
    landscape.reset();
    GTexMaterialBank().FlushUnused();
    GShapes().ClearCache();
  }
};

// Built on the first call and kept until exit. Callers fetch it before their timed loop, so the
// setup is never measured.
ClutterBenchData &Data() {
  static ClutterBenchData data;
  return data;
}

// Counts terrain cells, not clutter cells: 5 * 5 * 4 * 4 = 400.
constexpr int ClutterCells = ClutterSquares * ClutterSquares * (ClutterTerrain / ClutterLand) * (ClutterTerrain / ClutterLand);

void BM_UpdateFreshRectangle(benchmark::State &state) {
  Landscape &land = *Data().landscape;
  GroundClutterCache &cache = *land.GetClutterCache();
  for (auto _ : state) {
    // Without this, later iterations would find the rectangle already cached and time almost
    // nothing. The clearing itself is part of the measured time.
    cache.Clear();
    cache.Update(land, 0, ClutterSquares - 1, 0, ClutterSquares - 1, 1000);
    benchmark::DoNotOptimize(cache.GridCell(3, 3));
  }
  state.counters["cells"] = benchmark::Counter(ClutterCells, benchmark::Counter::kIsIterationInvariantRate);
  // Counts what the last iteration left in the cache, over 5 * 64 / 16 = 20 cells a side. It runs
  // after timing, and a null cell adds nothing.
  int items = 0;
  for (int k = 0; k < ClutterSquares * ClutterTerrain / ClutterLand; ++k)
    for (int j = 0; j < ClutterSquares * ClutterTerrain / ClutterLand; ++j)
      if (const GroundClutterCacheItem *cell = cache.GridCell(j, k))
        for (int t = 0; t < cell->TypeCount(); ++t) items += cell->Instances(t).Size();
  state.counters["items"] = items;
}
BENCHMARK(BM_UpdateFreshRectangle)->Unit(benchmark::kMillisecond);

// The clutter cells the generation visits in every terrain cell, each with
// its seed, its layer and seven hash draws only.
void BM_SeedLayerAndDrawsOnePass(benchmark::State &state) {
  Landscape &land = *Data().landscape;
  TexMaterial *material = land.GetTerrainMaterial(1);
  bool ready = false;
  // The mask item and the texture generator are looked up once, outside the timed loop, so only
  // the per-cell work is measured.
  const LayerMaskCacheItem *item = land.GetLayerMaskCache()->Get(material, true, ready);
  const TexGenInfo *texGen = FindWorldPosTexGen(*material);
  const uint32_t bits = material->GetTerrainLayerMask();
  const int stages = material->GetStageCount();
  const int cellsPerSquare = ClutterTerrain / ClutterLand;
  // Clutter cells along one 50 m square; r below is 12.5 / 1 = 12.5 clutter cells per terrain
  // cell.
  const int n = 50;
  const float c = 1.0f, r = land.GetTerrainGrid() / c;
  for (auto _ : state) {
    float sum = 0;
    for (int z = 0; z < ClutterSquares; ++z)
      for (int x = 0; x < ClutterSquares; ++x)
        for (int f = 0; f < cellsPerSquare; ++f)
          for (int e = 0; e < cellsPerSquare; ++e) {
            // Ranges are widened by half a cell and clamped to the square, so neighbours overlap:
            // e = 0 covers 0 to 13 and e = 1 starts at 12. Clutter cells on a shared border are
            // therefore visited more than once.
            const int a0 = std::max(0, RoundToInt(r * float(e) - 0.5f));
            const int a1 = std::min(n - 1, RoundToInt(r * float(e + 1) + 0.5f));
            const int b0 = std::max(0, RoundToInt(r * float(f) - 0.5f));
            const int b1 = std::min(n - 1, RoundToInt(r * float(f + 1) + 0.5f));
            for (int b = b0; b <= b1; ++b)
              for (int a = a0; a <= a1; ++a) {
                // Depends only on the place within the square, so each square repeats the same
                // seeds.
                const int32_t seed = MortonCode6(a, b);
                float u, v;
                // Samples the centre of the clutter cell: x = 1, a = 12 gives 50 + 12.5 = 62.5 m.
                WorldPosToUV(*texGen, float(x) * ClutterSquare + (float(a) + 0.5f) * c,
                             float(z) * ClutterSquare + (float(b) + 0.5f) * c, u, v);
                sum += float(item->LayerAt(bits, stages, "field", u, v));
                // Offsets 2 to 8 make the seven draws. Adding them to sum, which is handed to
                // DoNotOptimize, keeps the compiler from removing them.
                for (int i = 2; i < 9; ++i) sum += HashRandom(seed + i);
              }
          }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["cells"] = benchmark::Counter(ClutterCells, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SeedLayerAndDrawsOnePass)->Unit(benchmark::kMillisecond);

// A million instances tall enough to sway and bend, bent a second ago.
std::vector<ClutterInstance> &SwayingInstances() {
  // Built once and read by both instance benchmarks, so they work on identical input.
  static std::vector<ClutterInstance> instances = [] {
    std::vector<ClutterInstance> all(ClutterInstances);
    for (int i = 0; i < ClutterInstances; ++i) {
      ClutterInstance &item = all[size_t(i)];
      // Lays the instances out 1 m apart in 1000 x 1000: i = 2500 lands at x = 500, z = 2.
      item.position = Vector3P(float(i % 1000), 0, float(i / 1000));
      item.scale = 2;
      item.orientation.SetRotationY(float(i) * 0.001f);
      // The orientation carries the scale as well as the rotation, and has to agree with
      // item.scale.
      item.orientation *= item.scale;
      item.slopeX = 0.1f, item.slopeZ = -0.05f;
      item.bendX = 0.5f, item.bendZ = -0.25f;
      // Relative to the time 0 that BM_MakeDrawInstance passes.
      item.bendTime = -1000;
      // The cast keeps the low byte: i = 100, k = 3 gives 600, stored as 88.
      for (int k = 0; k < 4; ++k) item.random[k] = uint8_t(i * (k + 3));
    }
    return all;
  }();
  return instances;
}

void BM_MakeDrawInstance(benchmark::State &state) {
  const ClutterInfo &type = LandscapeTestAccess::ClutterTypes(*Data().landscape)[0];
  const std::vector<ClutterInstance> &items = SwayingInstances();
  // No sources are added, so the figure leaves out the cost of applying any.
  const ClutterWindSources none;
  std::vector<ClutterDrawInstance> out(items.size());
  for (auto _ : state) {
    for (size_t i = 0; i < items.size(); ++i) items[i].MakeDrawInstance(out[i], 0, type, none, 1);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["instances"] = benchmark::Counter(ClutterInstances, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MakeDrawInstance)->Unit(benchmark::kMillisecond);

void BM_MatrixProductAndTransform(benchmark::State &state) {
  const std::vector<ClutterInstance> &items = SwayingInstances();
  std::vector<ClutterDrawInstance> out(items.size());
  // One fixed sway serves all instances and is built outside the loop, leaving only the product
  // and the transform to be timed.
  Matrix3P sway;
  sway.SetRotationX(0.05f);
  const Vector3P offset(0, 0.3f, 0);
  for (auto _ : state) {
    for (size_t i = 0; i < items.size(); ++i) {
      const Matrix3P orientation = items[i].orientation * sway;
      // The orientation includes the scale of 2, so the 0.3 m offset moves the position by 0.6 m.
      out[i].transform = Matrix4P(orientation, items[i].position + orientation * offset);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["instances"] = benchmark::Counter(ClutterInstances, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MatrixProductAndTransform)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
