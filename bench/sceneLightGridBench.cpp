// The night light grid: Scene::BuildLightGrid with 32 active secondary
// lights over a grid of 120 x 120 cells of 50 m (a camera looking straight
// down with an object range of 2950 m), beside a plain loop that computes
// the squared distances from the same 32 lights to the 14,400 cell centres.
// Both report ms per frame; the grid should stay within 3 times the loop.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "lib/Engine/engDummy.hpp"
#include "lib/Scene/lights.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace {

constexpr int GridLights = 32;
constexpr float GridRange = 2950.0f;

struct LightGridBenchData {
  EngineDummy engine;
  std::unique_ptr<Scene> scene;
  std::vector<Ref<LightPoint>> lights;

  LightGridBenchData() {
    // No user profile is read or written.
    for (const char *name : {"HOME", "XDG_DOCUMENTS_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
      ::setenv(name, "/nonexistent/scene-light-grid-bench", 1);
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}}, "sea_*");
    GEngine = &engine;
    scene = std::make_unique<Scene>();
    GViewDistance = 10000;
    GObjectViewDistance = 10000;
    scene->SetFog(10000, GridRange);
    scene->UpdateFog();
    Camera camera = *scene->GetCamera();
    camera.SetPerspective(1, 10000, 1, 1, 10000, 10000, 1);
    Matrix4P frame = MIdentity;
    frame.SetDirectionAndUp(Vector3P(0, -1, 0), Vector3P(0, 0, 1));
    frame.SetPosition(Vector3P(5, 200, 5));
    camera.SetTransform(frame);
    scene->SetCamera(camera);
    scene->MainLight()->SetNightFactor(1);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> place(-GridRange, GridRange), bright(0.2f, 2.0f);
    std::vector<const Light *> raw;
    for (int i = 0; i < GridLights; ++i) {
      Ref<LightPoint> light = new LightPoint(Color(1, 0.9f, 0.7f, 1), Color(0, 0, 0, 1));
      light->SetPosition(Vector3P(place(random), 0, place(random)));
      light->SetBrightness(bright(random));
      lights.push_back(light);
      raw.push_back(light);
    }
    scene->SetActiveLightsSecondary(raw.data(), int(raw.size()));
  }
};

LightGridBenchData &Data() {
  static LightGridBenchData data;
  return data;
}

void MsPerFrame(benchmark::State &state) {
  state.counters["ms_per_frame"] = benchmark::Counter(double(state.iterations()) * 1e-3,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BuildLightGrid(benchmark::State &state) {
  LightGridBenchData &data = Data();
  Scene &scene = *data.scene;
  for (auto _ : state) {
    scene.BuildLightGrid();
    benchmark::DoNotOptimize(scene.LightGrid().Size());
  }
  const GridRect &r = scene.LightGridRect();
  state.counters["cells_x"] = double(r.x1 - r.x0 + 1);
  state.counters["cells_z"] = double(r.z1 - r.z0 + 1);
  MsPerFrame(state);
}
BENCHMARK(BM_BuildLightGrid)->Unit(benchmark::kMillisecond);

// The squared distance from every light to every cell centre of the same
// rectangle.
void BM_PlainLightCellDistances(benchmark::State &state) {
  LightGridBenchData &data = Data();
  data.scene->BuildLightGrid();
  const GridRect r = data.scene->LightGridRect();
  std::vector<Vector3P> positions;
  for (const Ref<LightPoint> &light : data.lights) positions.push_back(light->GetPosition());
  for (auto _ : state) {
    float sum = 0;
    for (int z = r.z0; z <= r.z1; ++z) {
      for (int x = r.x0; x <= r.x1; ++x) {
        const Vector3P centre(float(x) * 50 + 25, 0, float(z) * 50 + 25);
        for (const Vector3P &p : positions) sum += p.Distance2(centre);
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  MsPerFrame(state);
}
BENCHMARK(BM_PlainLightCellDistances)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
