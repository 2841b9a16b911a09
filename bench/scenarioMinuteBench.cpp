// One simulated minute of the scenario after its first: the world's frame
// step over both sides, 1,200 frames of 0.05 s each, headless.
#include <benchmark/benchmark.h>

#include "bench/benchSmoke.hpp"
#include "tests/scenario/scenarioScene.hpp"

namespace {

void BM_ScenarioMinute(benchmark::State &state) {
  scenario::Scene scene;
  if (!scene.Start()) {
    state.SkipWithError("the scenario's mission did not start");
    return;
  }
  scene.RunToMinute(1);
  for (auto _ : state) scene.Step(scenario::StepsPerMinute);
  // Simulated seconds per CPU second.
  state.counters["simulated_x"] =
      benchmark::Counter(double(state.iterations()) * scenario::StepsPerMinute * scenario::StepSeconds,
                         benchmark::Counter::kIsRate);
}
// Eight minutes after the first keep the run inside the ten the scene is
// laid out for.
BENCHMARK(BM_ScenarioMinute)->Iterations(benchsmoke::Iterations(8))->Unit(benchmark::kMillisecond);

} // namespace
