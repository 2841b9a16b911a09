// The world's entity step: World::SimulateEntities with 2,000 vehicles
// spread over the four levels, 200 animals and 5,000 very slow entities,
// each with an empty Simulate and SimulateAI, over 1,000 frames of 0.1 s;
// beside it a plain loop making as many calls of the same two operations
// through a std::vector. Both report entity steps (calls) per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "lib/Entities/entity.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr int Vehicles = 2000;
constexpr int Animals = 200;
constexpr int VerySlow = 5000;
constexpr int Frames = 1000;
constexpr float FrameTime = 0.1f;

// Counts its steps and does nothing else.
class EmptyStepEntity : public Entity {
public:
  using Entity::Entity;
  void Simulate(float, SimulationImportance) override { ++steps; }
  void SimulateAI(float, SimulationImportance) override { ++steps; }
  int64_t steps = 0;
};

class StepWorldScope {
public:
  StepWorldScope() : _previous(GWorld) { GWorld = &world; }
  ~StepWorldScope() {
    world.Vehicles().Clear();
    world.Animals().Clear();
    world.VerySlowVehicles().Clear();
    GWorld = _previous;
  }
  World world;

private:
  World *_previous;
};

void BM_WorldSimulateEntities(benchmark::State &state) {
  StepWorldScope scope;
  World &world = scope.world;
  Ref<EntityType> type = VehicleTypes().New("#benchworldstep");
  std::vector<Ref<EmptyStepEntity>> all;
  auto make = [&] {
    all.push_back(new EmptyStepEntity(nullptr, type, CreateObjectId{}));
    // Far from the origin, where the scene camera would be, so AI steps
    // keep their interval.
    all.back()->Move(Vector3P(1000.0f + float(all.size()), 0, 0));
    return all.back().GetRef();
  };
  for (int i = 0; i < Vehicles; ++i) world.Vehicles().AddToLevel(i % 4, make());
  for (int i = 0; i < Animals; ++i) world.Animals().Add(make());
  for (int i = 0; i < VerySlow; ++i) world.VerySlowVehicles().Add(make());
  int64_t steps = 0;
  for (auto _ : state) {
    for (int frame = 0; frame < Frames; ++frame) {
      world.SetFrameNumber(world.GetFrameNumber() + 1);
      world.SimulateEntities(FrameTime, nullptr);
    }
  }
  for (const Ref<EmptyStepEntity> &e : all) steps += e->steps;
  state.counters["steps/s"] = benchmark::Counter(double(steps), benchmark::Counter::kIsRate);
  state.counters["steps"] = double(steps) / double(state.iterations());
}
BENCHMARK(BM_WorldSimulateEntities)->Unit(benchmark::kMillisecond);

// The same number of calls of the two operations, straight through a
// vector: the total the world step makes over its frames is counted first
// (untimed).
void BM_PlainStepLoop(benchmark::State &state) {
  StepWorldScope scope;
  World &world = scope.world;
  Ref<EntityType> type = VehicleTypes().New("#benchworldstep");
  std::vector<Ref<EmptyStepEntity>> all;
  for (int i = 0; i < Vehicles + Animals + VerySlow; ++i) {
    all.push_back(new EmptyStepEntity(nullptr, type, CreateObjectId{}));
    all.back()->Move(Vector3P(1000.0f + float(i), 0, 0));
  }
  for (int i = 0; i < Vehicles; ++i) world.Vehicles().AddToLevel(i % 4, all[i]);
  for (int i = 0; i < Animals; ++i) world.Animals().Add(all[Vehicles + i]);
  for (int i = 0; i < VerySlow; ++i) world.VerySlowVehicles().Add(all[Vehicles + Animals + i]);
  for (int frame = 0; frame < Frames; ++frame) {
    world.SetFrameNumber(world.GetFrameNumber() + 1);
    world.SimulateEntities(FrameTime, nullptr);
  }
  int64_t calls = 0;
  for (const Ref<EmptyStepEntity> &e : all) calls += e->steps;
  std::vector<Entity *> plain;
  for (const Ref<EmptyStepEntity> &e : all) plain.push_back(e.GetRef());
  for (auto _ : state) {
    int64_t made = 0;
    while (made < calls)
      for (size_t i = 0; i < plain.size() && made < calls; ++i, made += 2) {
        plain[i]->SimulateAI(FrameTime, 0);
        plain[i]->Simulate(FrameTime, 0);
      }
    benchmark::ClobberMemory();
  }
  state.counters["steps/s"] =
      benchmark::Counter(double(calls) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainStepLoop)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
