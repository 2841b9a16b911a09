// Motion states: MotionState::AdvanceTime of 10000 states per simulated
// step of 1/60 s (each state asks for the other of two moves joined by
// interpolated edges every 30 steps; sound edges on), in states per
// second, beside the same loop that only advances the phase and the blend
// factor with the same arithmetic, without queue or edge lookups.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Soldiers/motionState.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

constexpr int States = 10000;
constexpr float Step = 1.0f / 60.0f;

const char *const BenchConfig = R"(
class BenchMotion {
  class ManActions {};
  class Actions { class NoActions { turnSpeed = 0; upDegree = 1; limitFast = 0; useFastMove = 0; }; };
  class Interpolations { walkRun[] = {0.5, "Walk", "Run"}; };
  transitionsInterpolated[] = {}; transitionsSimple[] = {}; transitionsDisabled[] = {};
  class Default {
    file = ""; looped = 1; preload = 0; Actions = "NoActions"; speed = 1.2; relSpeedMin = 0; relSpeedMax = 1;
    soundEnabled = 1; soundOverride = "step"; soundEdge[] = {0.25, 0.75}; equivalentTo = ""; interpolationSpeed = 6;
    interpolationRestart = 0; walkcycles = 2; terminal = 0;
    connectFrom[] = {}; connectTo[] = {}; interpolateWith[] = {}; interpolateTo[] = {}; interpolateFrom[] = {};
    connectAs = "";
  };
  class States { class Walk : Default {}; class Run : Default { speed = 1.7; walkcycles = 1; }; };
};
)";

struct MotionRig {
  MotionRig() {
    previous = GFrameFunctions;
    GFrameFunctions = &quiet;
    (void)Pars().ParseText(BenchConfig, std::strlen(BenchConfig), "config.cpp");
    type = bank.New("BenchMotion");
    for (int i = 0; i < States; ++i) {
      states.push_back(std::make_unique<MotionState>(0));
      states.back()->ResetMove(0, nullptr);
      states.back()->_primary._time = float(i % 97) / 97.0f;
    }
  }
  ~MotionRig() {
    states.clear();
    type.Free();
    bank.Clear();
    Pars().Clear();
    GFrameFunctions = previous;
  }
  QuietFrame quiet;
  AppFrameFunctions *previous = nullptr;
  MovesTypeBank bank;
  Ref<MovesTypeBase> type;
  std::vector<std::unique_ptr<MotionState>> states;
};

void BM_AdvanceTime(benchmark::State &state) {
  MotionRig rig;
  int step = 0;
  for (auto _ : state) {
    const bool request = step++ % 30 == 0;
    for (size_t i = 0; i < rig.states.size(); ++i) {
      MotionState &motion = *rig.states[i];
      if (request) {
        bool changed = false;
        (void)motion.SetTargetMove(*rig.type, changed, 1 - motion._primary._move.move, nullptr);
      }
      MotionStepResult result;
      bool finished = false;
      benchmark::DoNotOptimize(motion.AdvanceTime(*rig.type, Step, 1.0f, result, finished));
      benchmark::DoNotOptimize(result.zStep);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * States);
}
BENCHMARK(BM_AdvanceTime);

// The peer: phases and factors only.
void BM_PlainAdvance(benchmark::State &state) {
  std::vector<float> time(States), factor(States, 1.0f), speed(States, 1.2f);
  for (int i = 0; i < States; ++i) time[size_t(i)] = float(i % 97) / 97.0f;
  int step = 0;
  for (auto _ : state) {
    const bool request = step++ % 30 == 0;
    for (size_t i = 0; i < time.size(); ++i) {
      if (request) factor[i] = 0;
      float t = time[i] + speed[i] * Step * 1.0f;
      if (t >= 1) {
        t -= 1;
        if (t >= 1) t = 0.5f;
      }
      time[i] = t;
      if (factor[i] < 0.999999f) {
        factor[i] += 6.0f * Step;
        if (factor[i] > 1) factor[i] = 1;
      }
    }
    benchmark::DoNotOptimize(time.data());
    benchmark::DoNotOptimize(factor.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * States);
}
BENCHMARK(BM_PlainAdvance);

} // namespace
