// The man's physical step: Man::Simulate of 500 walking AI men at
// importance 0 per step of 1/60 s, in man-steps per second, beside
// Man::PrepareMovement plus Man::SimulateStatus of the same men (the moves
// and status work the step is built around), and beside the floor of the
// operations the step must run.
#include <benchmark/benchmark.h>

#include "bench/manWalkRig.hpp"

namespace {

constexpr int Men = 500;
constexpr float Step = 1.0f / 60.0f;

// The walking men, at rest on their feet with the coarse collisions.
struct SimRig : manbench::WalkRig {
  SimRig() : manbench::WalkRig(Men) {
    for (const Ref<Man> &man : men) {
      man->_fallDownUntil = 0;
      man->_preciseCollision = false;
      man->_preciseCollisionUntil = 0;
    }
  }
};

void BM_ManSimulate(benchmark::State &state) {
  SimRig rig;
  for (auto _ : state) {
    for (Ref<Man> &man : rig.men) man->Simulate(Step, SimulationImportance(0));
  }
  state.SetItemsProcessed(state.iterations() * Men);
}
BENCHMARK(BM_ManSimulate);

void BM_ManPrepareMovementAndStatusPeer(benchmark::State &state) {
  SimRig rig;
  for (auto _ : state) {
    for (Ref<Man> &man : rig.men) {
      Matrix4P transform;
      float turn = 0;
      benchmark::DoNotOptimize(man->PrepareMovement(transform, turn, Step, 0));
      man->SimulateStatus(Step, 0);
    }
  }
  state.SetItemsProcessed(state.iterations() * Men);
}
BENCHMARK(BM_ManPrepareMovementAndStatusPeer);

// The floor of the step's required work: the peer's two operations plus
// the person step, the flag step and the move to the new transform that
// the step must also run, with none of its own bookkeeping.
void BM_ManSimulateRequiredFloor(benchmark::State &state) {
  SimRig rig;
  for (auto _ : state) {
    for (Ref<Man> &man : rig.men) {
      Matrix4P transform;
      float turn = 0;
      if (man->PrepareMovement(transform, turn, Step, 0)) man->Move(transform);
      man->SimulateStatus(Step, 0);
      man->SimulatePerson(Step, SimulationImportance(0));
      man->SimulateFlag(Step, SimulationImportance(0));
    }
  }
  state.SetItemsProcessed(state.iterations() * Men);
}
BENCHMARK(BM_ManSimulateRequiredFloor);

} // namespace

BENCHMARK_MAIN();
