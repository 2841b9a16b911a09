// The cloudlet step: 10,000 cloudlets, each with a two-row colour table,
// stepped 100 times by 1/30 s (growth, rise with clamped speed, friction,
// motion, the table colour, phase and fade), beside a plain loop that
// updates 10,000 structures of the same fields (position, speed, three
// floats of fade, a four-float colour lerp). Both report cloudlet steps per
// second. The same pair with 1,000 of each shows the step without the
// memory traffic of 10,000 entities (about 900 bytes each), which do not fit
// in the caches.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Smokes/cloudletType.hpp"
#include "lib/Smokes/smoke.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr int Cloudlets = 10000;
constexpr int Steps = 100;
constexpr float StepTime = 1.0f / 30.0f;

class SmokeBenchWorld {
public:
  SmokeBenchWorld() : _previous(GWorld) {
    GWorld = &world;
    world.SetCloudletType(VehicleTypes().New("#benchcloudlet"));
  }
  ~SmokeBenchWorld() {
    world.SetCloudletType(nullptr);
    GWorld = _previous;
  }
  World world;

private:
  World *_previous;
};

Ref<CloudletTTable> BenchTable() {
  Ref<CloudletTTable> table = new CloudletTTable;
  table->Add(0, Color(1, 0.5f, 0.25f, 1));
  table->Add(4, Color(0.2f, 0.2f, 0.2f, 0.5f));
  return table;
}

void BM_CloudletSteps(benchmark::State &state) {
  SmokeBenchWorld scope;
  Ref<CloudletTTable> table = BenchTable();
  std::vector<Ref<Cloudlet>> cloudlets;
  const int count = int(state.range(0));
  cloudlets.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    Ref<Cloudlet> c = new Cloudlet(nullptr, 2, 1000);
    c->SetPosition(Vector3P(float(i % 100), 0, float(i / 100)));
    c->SetSpeed(Vector3P(0.5f, 1, -0.25f));
    c->SetFriction(0.1f, 0.1f);
    c->SetSize(2, 3);
    c->SetTimeTable(0, 1, table);
    c->SetFadeInOut(0.5f, 0.5f);
    cloudlets.push_back(c);
  }
  for (auto _ : state) {
    for (int step = 0; step < Steps; ++step)
      for (Ref<Cloudlet> &c : cloudlets) c->Simulate(StepTime, 0);
    benchmark::DoNotOptimize(cloudlets[0]->GetConstantColor().r);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(Steps) * count);
}
BENCHMARK(BM_CloudletSteps)->Arg(Cloudlets)->Arg(Cloudlets / 10)->Unit(benchmark::kMillisecond);

// The same fields as plain data.
struct PlainPuff {
  float position[3];
  float speed[3];
  float fadeValue, fadeTime, fadeRate;
  float tableTime;
  float color[4];
};

void BM_PlainPuffSteps(benchmark::State &state) {
  const int count = int(state.range(0));
  std::vector<PlainPuff> puffs(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    puffs[size_t(i)] = PlainPuff{{float(i % 100), 0, float(i / 100)}, {0.5f, 1, -0.25f}, 0, 0.5f, 2, 0, {1, 1, 1, 1}};
  const float from[4] = {1, 0.5f, 0.25f, 1}, to[4] = {0.2f, 0.2f, 0.2f, 0.5f};
  for (auto _ : state) {
    for (int step = 0; step < Steps; ++step)
      for (PlainPuff &p : puffs) {
        p.speed[1] = std::min(std::max(p.speed[1] - 0.8f * StepTime, 0.0f), 5.0f);
        for (int k = 0; k < 3; ++k) p.position[k] += p.speed[k] * StepTime;
        p.fadeValue = 1 - p.fadeTime * p.fadeRate;
        p.fadeTime -= StepTime;
        p.tableTime += StepTime;
        const float f = std::min(p.tableTime * 0.25f, 1.0f);
        for (int k = 0; k < 4; ++k) p.color[k] = from[k] * (1 - f) + to[k] * f;
      }
    benchmark::DoNotOptimize(puffs[0].color[0]);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(Steps) * count);
}
BENCHMARK(BM_PlainPuffSteps)->Arg(Cloudlets)->Arg(Cloudlets / 10)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
