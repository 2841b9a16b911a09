// Scene::GetLandShadow at 1M random positions inside a covered 200 x 200
// map, beside a plain bilinear read of a float array of the same values
// plus Landscape::SurfaceY at the same positions, in the same run. The
// instanced drawing asks the factor once per drawn instance.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "El/Math/fastScalar.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Landscape/landRayQueries.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Scene/scene.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace {

constexpr int ShadowLand = 256, ShadowTerrain = 1024, ShadowMapSide = 200;
constexpr float ShadowGrid = 50.0f;
constexpr int ShadowPositions = 1000000;

float ShadowHeight(int x, int z) { return 40.0f * std::sin(x * 0.01f) * std::cos(z * 0.013f); }

// Depths made from the ray's start, between -3 and 5.
class HashedRays : public LandRayQueries {
public:
  float SunRayObstruction(const Landscape &, const Vector3P &start, const Vector3P &, float, float, float,
                          const TerrainCache *) const override {
    const uint32_t h = (uint32_t(int32_t(start.X())) * 73856093u) ^ (uint32_t(int32_t(start.Z())) * 19349663u);
    return float(h % 8001) / 1000.0f - 3.0f;
  }
};

struct ShadowBenchData {
  EngineDummy engine;
  std::unique_ptr<Scene> scene;
  Landscape *landscape = nullptr;
  std::vector<Vector3P> positions;
  std::vector<float> depths;

  ShadowBenchData() {
    // No user profile is read or written.
    for (const char *name : {"HOME", "XDG_DOCUMENTS_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
      ::setenv(name, "/nonexistent/scene-shadow-bench", 1);
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}}, "sea_*");
    GEngine = &engine;
    scene = std::make_unique<Scene>();
    landscape = new Landscape(GEngine, nullptr, true);
    [[maybe_unused]] bool sized =
        landscape->SetDimensions(ShadowLand, ShadowLand, ShadowTerrain, ShadowTerrain, ShadowGrid);
    for (int z = 0; z < ShadowTerrain; ++z)
      for (int x = 0; x < ShadowTerrain; ++x) landscape->SetHeight(x, z, ShadowHeight(x, z));
    landscape->SetRayQueries(std::make_unique<HashedRays>());
    scene->SetLandscape(GEngine, landscape, "", "");
    // The camera's rectangle lies inside the wanted one, which the map
    // then covers exactly.
    Camera camera = *scene->GetCamera();
    camera.SetPosition(Vector3P(5000, 0, 5000));
    scene->SetCamera(camera);
    scene->UpdateLandShadowMap(GridRect{0, 0, ShadowMapSide - 1, ShadowMapSide - 1}, true);

    depths.resize(size_t(ShadowMapSide) * ShadowMapSide);
    for (int z = 0; z < ShadowMapSide; ++z)
      for (int x = 0; x < ShadowMapSide; ++x) depths[size_t(z) * ShadowMapSide + x] = scene->GetLandShadowDepth(x, z);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> along(0, (ShadowMapSide - 1) * ShadowGrid), up(0, 3);
    positions.reserve(ShadowPositions);
    for (int i = 0; i < ShadowPositions; ++i) {
      const float x = along(random), z = along(random);
      positions.emplace_back(x, landscape->SurfaceY(x, z) + up(random), z);
    }
  }
};

ShadowBenchData &Data() {
  static ShadowBenchData data;
  return data;
}

void BM_GetLandShadow(benchmark::State &state) {
  ShadowBenchData &data = Data();
  const Scene &scene = *data.scene;
  const GridRect covered = scene.GetLandShadowMap()->Covered();
  if (covered.x1 - covered.x0 + 1 != ShadowMapSide || covered.z1 - covered.z0 + 1 != ShadowMapSide)
    state.SkipWithError("the map does not cover 200 x 200 points");
  for (auto _ : state) {
    float sum = 0;
    for (const Vector3P &p : data.positions) sum += scene.GetLandShadow(p);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(data.positions.size()));
}
BENCHMARK(BM_GetLandShadow)->Unit(benchmark::kMillisecond);

// The least work of the same answer: a bilinear read of a plain float
// array (indices clamped) and the surface height.
void BM_BilinearReadPlusSurfaceY(benchmark::State &state) {
  ShadowBenchData &data = Data();
  const Landscape &land = *data.landscape;
  const float *depths = data.depths.data();
  auto at = [depths](int x, int z) {
    x = x < 0 ? 0 : x >= ShadowMapSide ? ShadowMapSide - 1 : x;
    z = z < 0 ? 0 : z >= ShadowMapSide ? ShadowMapSide - 1 : z;
    return depths[z * ShadowMapSide + x];
  };
  for (auto _ : state) {
    float sum = 0;
    for (const Vector3P &p : data.positions) {
      const float gx = p.X() / ShadowGrid, gz = p.Z() / ShadowGrid;
      const float fx0 = std::floor(gx), fz0 = std::floor(gz);
      const int x0 = int(fx0), z0 = int(fz0);
      const float fx = gx - fx0, fz = gz - fz0;
      const float v = (1 - fx) * (1 - fz) * at(x0, z0) + fx * (1 - fz) * at(x0 + 1, z0) +
                      (1 - fx) * fz * at(x0, z0 + 1) + fx * fz * at(x0 + 1, z0 + 1);
      sum += v + land.SurfaceY(p.X(), p.Z());
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(data.positions.size()));
}
BENCHMARK(BM_BilinearReadPlusSurfaceY)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
