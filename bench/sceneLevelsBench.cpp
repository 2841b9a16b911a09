// The level of detail of a frame's objects: Scene::LevelFromDistance and
// then LODShape::UseLevel with the level of the previous frame, for 20,000
// objects over 100 models of 5 levels, all loaded with their textures
// ready, beside a plain loop that computes the same projected area and
// searches the same five face counts. Both report ns per object; the level
// choice should stay within 3 times the plain loop, which holds only while
// a ready level costs its cached flag and no walk over its textures.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "El/Common/timeManager.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace {

constexpr int LevelObjects = 20000;
constexpr int LevelModels = 100;
constexpr int LevelsPerModel = 5;
constexpr int LevelFaces[LevelsPerModel] = {2000, 800, 300, 100, 30};

// A level of n triangles on three vertices with one section, its textures
// known to be ready.
Ref<Shape> ReadyLevel(int faces) {
  Ref<Shape> level = new Shape;
  [[maybe_unused]] bool sized = level->Resize(3);
  level->SetPos(1) = Vector3P(1, 0, 0);
  level->SetPos(2) = Vector3P(0, 0, 1);
  for (int i = 0; i < faces; ++i) level->AddFaceOnly(Poly{0, 1, 2});
  level->SetSingleSection(SectionProperties());
  level->SetTexturesReadyCached(true);
  return level;
}

struct LevelBenchData {
  EngineDummy engine;
  std::unique_ptr<Scene> scene;
  std::vector<std::unique_ptr<LODShape>> models;
  // Per object: its model, squared distance and the level of the last frame.
  std::vector<LODShape *> objectModels;
  std::vector<float> distances2;
  std::vector<int> lastLevels;
  // The plain loop's copy of what it reads: box sizes and face counts.
  std::vector<float> sizes;
  std::vector<int> faces;

  LevelBenchData() {
    // No user profile is read or written.
    for (const char *name : {"HOME", "XDG_DOCUMENTS_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
      ::setenv(name, "/nonexistent/scene-levels-bench", 1);
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}}, "sea_*");
    GEngine = &engine;
    scene = std::make_unique<Scene>();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> extent(1, 20), distance(5, 2000);
    for (int m = 0; m < LevelModels; ++m) {
      auto model = std::make_unique<LODShape>();
      for (int l = 0; l < LevelsPerModel; ++l) model->AddShape(ReadyLevel(LevelFaces[l]), float(l + 1));
      model->_nGraphical = LevelsPerModel;
      const float e = extent(random);
      model->_minMax[0] = Vector3P(-e, -e, -e);
      model->_minMax[1] = Vector3P(e, e, e);
      sizes.push_back(6 * e);
      models.push_back(std::move(model));
    }
    for (int i = 0; i < LevelObjects; ++i) {
      objectModels.push_back(models[size_t(i % LevelModels)].get());
      const float d = distance(random);
      distances2.push_back(d * d);
      lastLevels.push_back(-1);
    }
    for (int l = 0; l < LevelsPerModel; ++l) faces.push_back(LevelFaces[l]);
    GGlobalBudget().NewFrame(0.1f);
  }
};

// The run's time per object in ns: the rate counter inverted over a count
// in units of 1e-9 objects.
void NsPerObject(benchmark::State &state) {
  state.counters["ns_per_object"] = benchmark::Counter(double(state.iterations()) * LevelObjects * 1e-9,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

LevelBenchData &Data() {
  static LevelBenchData data;
  return data;
}

// One frame: every object's level from its distance, then the level to draw
// with the previous frame's level.
void BM_LevelFromDistanceThenUseLevel(benchmark::State &state) {
  LevelBenchData &data = Data();
  Scene &scene = *data.scene;
  for (auto _ : state) {
    int sum = 0;
    for (int i = 0; i < LevelObjects; ++i) {
      LODShape *model = data.objectModels[size_t(i)];
      const float d2 = data.distances2[size_t(i)];
      const int wanted = scene.LevelFromDistance(model, d2, 1);
      const int used = model->UseLevel(wanted, d2, d2 < 40000.0f, data.lastLevels[size_t(i)]);
      data.lastLevels[size_t(i)] = used;
      sum += used;
    }
    benchmark::DoNotOptimize(sum);
  }
  NsPerObject(state);
}
BENCHMARK(BM_LevelFromDistanceThenUseLevel)->Unit(benchmark::kMicrosecond);

// The least work of the same answer: the projected area from the box size
// and the nearest of the five face counts within the tolerance.
void BM_PlainAreaAndFaceSearch(benchmark::State &state) {
  LevelBenchData &data = Data();
  const Scene &scene = *data.scene;
  const float g = scene.GetScreenArea() * scene.GetProjectionFactorX() * scene.GetProjectionFactorY();
  const float lodFactor = scene.GetLodFactor();
  for (auto _ : state) {
    int sum = 0;
    for (int i = 0; i < LevelObjects; ++i) {
      const float d2 = data.distances2[size_t(i)];
      const float side = data.sizes[size_t(i % LevelModels)] / 6.0f;
      const float a = side * side;
      const float area = a >= 2.0f * d2 ? 2.0f * g : g * a / d2;
      const float wanted = area * lodFactor;
      int level = 0;
      if (wanted < float(data.faces[0])) {
        const int w = int(std::lround(wanted));
        int best = int(std::lround(1.5f * wanted + 200.5f));
        level = LevelsPerModel - 1;
        for (int l = 0; l < LevelsPerModel; ++l) {
          const int d = std::abs(w - data.faces[size_t(l)]);
          if (d <= best) best = d, level = l;
        }
      }
      sum += level;
    }
    benchmark::DoNotOptimize(sum);
  }
  NsPerObject(state);
}
BENCHMARK(BM_PlainAreaAndFaceSearch)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
