// The smoke emitter step: 1,000 smoke sources at mixed distances from the
// camera (near ones emit every interval, farther ones a ninth as often with
// bigger cloudlets, those beyond the view distance only fade) stepped 300
// times by 1/30 s, counting the cloudlets they make; beside it a plain loop
// that makes as many cloudlets with fixed values. Both report cloudlets per
// second, so the difference is what the emitter logic adds to making a
// cloudlet. The cloudlets of a step are let go after it in both. A third
// run steps the same sources without emitting: the share of that
// difference the steps themselves take.
#include <benchmark/benchmark.h>

#include <vector>

#include "El/Math/random.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Smokes/cloudletSource.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"

namespace {

constexpr int Sources = 1000;
constexpr int Steps = 300;
constexpr float StepTime = 1.0f / 30.0f;

// The camera at the origin, a level-of-detail factor of 0.01.
class BenchScene : public SceneDouble {
public:
  BenchScene() {
    camera = VZero;
    objectFogEnd = 1000;
    area = factorX = factorY = 1;
  }
  float GetLodFactor() const override { return 0.01f; }
};

class BenchWorld {
public:
  BenchWorld() : _previousWorld(GWorld), _previousScene(GScene), _previousView(GViewDistance) {
    GWorld = &world;
    GScene = &scene;
    GViewDistance = 1000;
    world.SetCloudletType(VehicleTypes().New("#benchcloudlet"));
  }
  ~BenchWorld() {
    world.Cloudlets().Clear();
    world.SetCloudletType(nullptr);
    GViewDistance = _previousView;
    GScene = _previousScene;
    GWorld = _previousWorld;
  }
  World world;
  BenchScene scene;

private:
  World *_previousWorld;
  AbstractScene *_previousScene;
  float _previousView;
};

Ref<LODShapeWithShadow> BenchQuad() {
  Ref<Shape> level = new Shape;
  if (!level->Resize(4)) return nullptr;
  for (int i = 0; i < 4; ++i) level->SetPos(i) = Vector3P(float(i / 2), float(i % 2), 0);
  level->AddFaceOnly(Poly{0, 1, 2});
  level->AddFaceOnly(Poly{1, 3, 2});
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
  model->AddShape(level, 1);
  return model;
}

// Sources spread from 10 m to 1,500 m: a third within 100 m, a third up to
// 600 m (stretched intervals), the rest up to 1,500 m (many beyond the view
// distance).
std::vector<SmokeSource> *MakeSources(LODShapeWithShadow *shape, std::vector<Vector3P> &positions) {
  auto *sources = new std::vector<SmokeSource>(Sources);
  positions.clear();
  for (int i = 0; i < Sources; ++i) {
    SmokeSource &s = (*sources)[size_t(i)];
    s.SetShape(shape);
    s.SetDensity(1);
    s.SetSize(1);
    s.SetTimes(0, 1e6f, 1);
    const float band = i % 3 == 0 ? 100.0f : i % 3 == 1 ? 600.0f : 1500.0f;
    const float distance = 10 + band * float(i) / float(Sources);
    positions.push_back(Vector3P(distance * 0.6f, 2, distance * 0.8f));
  }
  return sources;
}

int64_t RunSources(std::vector<SmokeSource> &sources, const std::vector<Vector3P> &positions, World &world) {
  int64_t made = 0;
  for (int step = 0; step < Steps; ++step) {
    for (size_t i = 0; i < sources.size(); ++i) (void)sources[i].Simulate(positions[i], VZero, StepTime, 0);
    made += world.Cloudlets().Size();
    world.Cloudlets().Clear();
  }
  return made;
}

void BM_SmokeSourceSteps(benchmark::State &state) {
  BenchWorld scope;
  Ref<LODShapeWithShadow> shape = BenchQuad();
  std::vector<Vector3P> positions;
  int64_t made = 0;
  for (auto _ : state) {
    state.PauseTiming();
    GRandGen = RandomGenerator(0, 7);
    std::vector<SmokeSource> *sources = MakeSources(shape, positions);
    state.ResumeTiming();
    made += RunSources(*sources, positions, scope.world);
    state.PauseTiming();
    delete sources;
    state.ResumeTiming();
  }
  state.counters["cloudlets"] = double(made) / double(state.iterations());
  state.SetItemsProcessed(made);
}
BENCHMARK(BM_SmokeSourceSteps)->Unit(benchmark::kMillisecond);

// The same sources and steps with an interval so long that none of them
// is due again after a first step (made before the timing): the cost of
// the steps themselves (fade, camera range, countdown), which the sources
// pay whether they emit or not.
void BM_SmokeSourceStepsWithoutEmission(benchmark::State &state) {
  BenchWorld scope;
  Ref<LODShapeWithShadow> shape = BenchQuad();
  std::vector<Vector3P> positions;
  int64_t made = 0;
  for (auto _ : state) {
    state.PauseTiming();
    GRandGen = RandomGenerator(0, 7);
    std::vector<SmokeSource> *sources = MakeSources(shape, positions);
    for (SmokeSource &source : *sources) source.SetDensity(1e-9f);
    for (size_t i = 0; i < sources->size(); ++i) (void)(*sources)[i].Simulate(positions[i], VZero, StepTime, 0);
    scope.world.Cloudlets().Clear();
    state.ResumeTiming();
    made += RunSources(*sources, positions, scope.world);
    state.PauseTiming();
    delete sources;
    state.ResumeTiming();
  }
  state.counters["cloudlets"] = double(made) / double(state.iterations());
}
BENCHMARK(BM_SmokeSourceStepsWithoutEmission)->Unit(benchmark::kMillisecond);

// As many cloudlets as the sources make, each with the same setters and
// fixed values, added to the world and let go per step.
void BM_PlainCloudletMaking(benchmark::State &state) {
  BenchWorld scope;
  Ref<LODShapeWithShadow> shape = BenchQuad();
  // The count the sources make, measured once.
  std::vector<Vector3P> positions;
  GRandGen = RandomGenerator(0, 7);
  std::vector<SmokeSource> *sources = MakeSources(shape, positions);
  const int64_t total = RunSources(*sources, positions, scope.world);
  delete sources;
  const int64_t perStep = total / Steps;
  int64_t made = 0;
  for (auto _ : state) {
    for (int step = 0; step < Steps; ++step) {
      for (int64_t i = 0; i < perStep; ++i) {
        Ref<Cloudlet> cloudlet = new Cloudlet(shape, 3, 1);
        cloudlet->SetFadeInOut(0.5f, 2);
        cloudlet->SetSize(1, 2);
        cloudlet->SetAlpha(0.7f);
        cloudlet->SetSpeed(Vector3P(1, 3, 0));
        cloudlet->SetRise(0, -10, 10);
        cloudlet->SetColor(Color(1, 1, 1, 1));
        cloudlet->SetTimeTable(0, 0, nullptr);
        cloudlet->SetPosition(Vector3P(float(i), 2, 0));
        scope.world.AddCloudlet(cloudlet);
      }
      made += scope.world.Cloudlets().Size();
      scope.world.Cloudlets().Clear();
    }
  }
  state.counters["cloudlets"] = double(made) / double(state.iterations());
  state.SetItemsProcessed(made);
}
BENCHMARK(BM_PlainCloudletMaking)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
