// Preloading around a position: Landscape::PreloadData over a world of
// 64 x 64 land squares holding 100,000 static objects of 50 models, with a
// time budget of 0.008 s and a scene that answers a level's readiness only
// after a set number of questions. Every iteration moves the position by
// more than 5 m, so each call gathers again. The counter
// worst_overshoot_us is how far the slowest call ran past its time limit
// (the call's time less 0.008 s, at least 0): it should stay within the
// work of one square, one entity or one gathered model.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "El/Common/timeManager.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Landscape/preloadState.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

constexpr int Range = 64;
constexpr int ObjectCount = 100000;
constexpr int ModelCount = 50;
constexpr float Grid = 50.0f;
constexpr float TimeBudget = 0.008f;
// Questions a level answers "not ready" before it is ready.
constexpr int QuestionsBeforeReady = 20000;

constexpr const char *PreloadBenchConfig = R"(
class CfgWorlds { class DefaultWorld { clutterDist = 50; }; };
)";

// A scene that chooses level 0 and keeps a level's buffer not ready for a
// set number of questions.
class PreloadBenchScene : public AbstractScene {
public:
  void FlushShadows() override {}
  Vector3P GetCameraPosition() const override { return VZero; }
  float GetScreenArea() const override { return 1920.0f * 1080.0f; }
  float GetProjectionFactorX() const override { return 1; }
  float GetProjectionFactorY() const override { return 1; }
  Vector3P GetMainLightDirection() const override { return Vector3P(0, -1, 0); }
  Matrix3P GetStarsOrientation() const override { return M3Identity; }
  Color GetMainLightDiffuse() const override { return Color(1, 1, 1, 1); }
  Vector3P GetSunDirection() const override { return Vector3P(0, 1, 0); }
  Vector3P GetMoonDirection() const override { return Vector3P(0, -1, 0); }
  void AddLightPrimary(Light *) override {}
  void AddLightSecondary(Light *) override {}
  float GetObjectFogEnd() const override { return 5000; }
  void SetFog(float, float) override {}
  int ObjectLevel(const LODShape *, float) const override { return 0; }
  bool IsVertexBufferReady(const LODShape *, int) override { return ++questions > QuestionsBeforeReady; }

  int questions = 0;
};

class PreloadBenchObject : public Object {
public:
  PreloadBenchObject(LODShapeWithShadow *shape, const ObjectId &id) : Object(shape, CreateObjectId{1, id}) {}
};

struct PreloadBenchWorld {
  QuietFrame quiet;
  AppFrameFunctions *previous = GFrameFunctions;
  EngineDummy engine;
  World world;
  PreloadBenchScene scene;
  std::unique_ptr<Landscape> land;
  std::vector<Ref<LODShapeWithShadow>> models;

  PreloadBenchWorld() {
    GFrameFunctions = &quiet;
    GEngine = &engine;
    GScene = &scene;
    Pars().Clear();
    (void)Pars().ParseText(PreloadBenchConfig, std::strlen(PreloadBenchConfig));
    land = std::make_unique<Landscape>(&engine, &world, true);
    GLandscape = land.get();
    [[maybe_unused]] bool sized = land->SetDimensions(Range, Range, Range, Range, Grid);
    for (int i = 0; i < ModelCount; ++i) {
      Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
      model->SetName(("bench" + std::to_string(i) + ".p3d").c_str());
      model->AddShape(new Shape, 1);
      models.push_back(model);
    }
    uint32_t seed = 777;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    std::vector<int> perSquare(Range * Range, 0);
    for (int i = 0; i < ObjectCount; ++i) {
      const int x = int(next() >> 8) % Range, z = int(next() >> 8) % Range;
      int &index = perSquare[z * Range + x];
      Ref<Object> object =
          new PreloadBenchObject(models[size_t(next() >> 8) % ModelCount], ObjectId::Static(x, z, index++));
      object->SetPosition(Vector3P((float(x) + float(next() % 1000) * 0.001f) * Grid, 0,
                                   (float(z) + float(next() % 1000) * 0.001f) * Grid));
      land->AddObjectToSquare(object, x, z, true);
    }
    land->RecalculateAllBounds();
  }
  ~PreloadBenchWorld() {
    land.reset();
    models.clear();
    GShapes().ClearCache();
    GLandscape = nullptr;
    GScene = nullptr;
    GEngine = nullptr;
    Pars().Clear();
    GFrameFunctions = previous;
  }
};

void BM_PreloadDataOvershoot(benchmark::State &state) {
  static PreloadBenchWorld w;
  using Clock = std::chrono::steady_clock;
  const float range = float(state.range(0));
  double worst = 0;
  int step = 0;
  for (auto _ : state) {
    GGlobalBudget().NewFrame(1.0f);
    const Vector3P position(1600.0f + float(step % 2) * 6.0f, 0, 1600.0f);
    ++step;
    const auto start = Clock::now();
    const bool ready = w.land->PreloadData(position, range, TimeBudget, 0, nullptr, false, FLT_MAX, false,
                                           nullptr, -1);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    benchmark::DoNotOptimize(ready);
    worst = std::max(worst, seconds - double(TimeBudget));
    if (ready) w.scene.questions = 0;
  }
  state.counters["worst_overshoot_us"] = std::max(worst, 0.0) * 1e6;
}
BENCHMARK(BM_PreloadDataOvershoot)->Arg(300)->Arg(1500)->Unit(benchmark::kMillisecond);

} // namespace
