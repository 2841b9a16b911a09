// Men walking: Man::PrepareMovement (with the plain ground placement) plus
// Man::SimulateStatus of 1000 men per step of 1/60 s, in men per second,
// beside MotionState::AdvanceTime of the same 1000 motion states alone, and
// beside the floor of the steps the two operations must take.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/manWalkRig.hpp"

namespace {

constexpr int Men = 1000;
constexpr float Step = 1.0f / 60.0f;

// The walking men, and a motion state of the same move and phase beside
// each.
struct WalkRig : manbench::WalkRig {
  WalkRig() : manbench::WalkRig(Men) {
    for (const Ref<Man> &man : men) {
      states.push_back(std::make_unique<MotionState>(10));
      states.back()->ResetMove(walk, nullptr);
      states.back()->_primary._time = man->_moves._primary._time;
    }
  }
  std::vector<std::unique_ptr<MotionState>> states;
};

void BM_ManPrepareMovementAndStatus(benchmark::State &state) {
  WalkRig rig;
  for (auto _ : state) {
    for (Ref<Man> &man : rig.men) {
      Matrix4P transform;
      float turn = 0;
      benchmark::DoNotOptimize(man->PrepareMovement(transform, turn, Step, 1));
      man->SimulateStatus(Step, 1);
    }
  }
  state.SetItemsProcessed(state.iterations() * Men);
}
BENCHMARK(BM_ManPrepareMovementAndStatus);

void BM_MotionAdvanceTime(benchmark::State &state) {
  WalkRig rig;
  const MovesTypeBase &moves = *rig.type->GetMovesType();
  for (auto _ : state) {
    for (auto &motion : rig.states) {
      MotionStepResult result;
      bool finished = false;
      benchmark::DoNotOptimize(motion->AdvanceTime(moves, Step, 1.0f, result, finished));
    }
  }
  state.SetItemsProcessed(state.iterations() * Men);
}
BENCHMARK(BM_MotionAdvanceTime);

// The floor of the required work: per man the saved state's counted
// contexts, the body's AdvanceTime, the frames PrepareAnimations asks for
// and the direct-speaking channel's step, with nothing else.
void BM_RequiredStepsFloor(benchmark::State &state) {
  WalkRig rig;
  const MovesTypeBase &moves = *rig.type->GetMovesType();
  for (auto _ : state) {
    for (Ref<Man> &man : rig.men) {
      man->_savedMoveContext = man->_moves._primary._move.context;
      man->_savedSecondaryContext = man->_moves._secondary._move.context;
      MotionStepResult result;
      bool finished = false;
      benchmark::DoNotOptimize(man->_moves.AdvanceTime(moves, Step, 1.0f, result, finished));
      man->_moves.PrepareAnimations(moves);
      man->GetRadioChannel()->Simulate(Step, nullptr);
    }
  }
  state.SetItemsProcessed(state.iterations() * Men);
}
BENCHMARK(BM_RequiredStepsFloor);

} // namespace

BENCHMARK_MAIN();
