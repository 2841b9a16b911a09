// The motorcycle's whole step at the finest importance (one step of
// 1/80 s) on flat ground with two sprung contacts, ns per step, beside the
// car's step on the car rig's flat ground in the same run: the bike steps
// 80 times a second there, so its step must stay as cheap as the car's.
#include <benchmark/benchmark.h>

#include "bench/carBenchRig.hpp"
#include "bench/motorcycleBenchRig.hpp"

namespace {

void BM_MotorcycleStep(benchmark::State &state) {
  motorcyclebench::BikeRig rig;
  for (auto _ : state) {
    rig.StepOnce();
    benchmark::DoNotOptimize(rig.bike->GetSpeed());
  }
  // The step ran through its contacts: the ground was touched and the
  // springs compressed.
  state.counters["landContact"] = rig.bike->GetLandContact() ? 1 : 0;
  state.counters["spring"] = rig.bike->GetDamperValue(0);
}

void BM_CarStepBeside(benchmark::State &state) {
  carbench::CarStepRig rig;
  for (auto _ : state) {
    carbench::StepCarOnce(rig);
    benchmark::DoNotOptimize(rig.car->GetSpeed());
  }
}

} // namespace

BENCHMARK(BM_MotorcycleStep);
BENCHMARK(BM_CarStepBeside);
