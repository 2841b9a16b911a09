// Motion states: MotionState::AdvanceTime of 10000 states per simulated
// step of 1/60 s (each state asks for the other of two moves joined by
// interpolated edges every 30 steps; sound edges on), in states per
// second, beside the same loop that only advances the phase and the blend
// factor with the same arithmetic, without queue or edge lookups, and
// beside the floor: a loop of only the steps the state must take.
#include <benchmark/benchmark.h>

#include <cmath>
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

// The floor: the steps the state must take, written out and stripped of
// everything else (no contexts, results kept in locals): the move object
// lookups of both moves, the phase and step of each, the sound-edge scan,
// the blended interpolation speed, the equivalent-move test, and the first
// queued move taken along its interpolated edge. Requests are the real ones.
void BM_RequiredSteps(benchmark::State &state) {
  MotionRig rig;
  const MovesTypeBase &type = *rig.type;
  int step = 0;
  for (auto _ : state) {
    const bool request = step++ % 30 == 0;
    for (size_t i = 0; i < rig.states.size(); ++i) {
      MotionState &m = *rig.states[i];
      if (request) {
        bool changed = false;
        (void)m.SetTargetMove(type, changed, 1 - m._primary._move.move, nullptr);
      }
      float zStep = 0;
      bool edge = false;
      auto advance = [&](MotionMove &move, const MoveInfoBase &info, float weight, bool sound) {
        float d = info.GetSpeed() * Step;
        const float old = move._time;
        const AnimationRT *animation = info.GetAnimation();
        float t = old + d;
        bool ended = false;
        if (t >= 1) {
          ended = true;
          t -= 1;
          if (!(animation && animation->GetLooped() == 1)) {
            d -= t;
            t = 1;
          } else if (t >= 1) {
            t = 0.5f;
          }
        }
        move._time = t;
        if (animation) zStep -= d * weight * animation->GetStep().Z();
        if (sound && info.IsSoundEnabled())
          for (float e : info.GetSoundEdge())
            if (old < e && e <= old + d) {
              edge = true;
              break;
            }
        return ended;
      };
      const MoveInfoBase *primary = type.GetMoveInfo(m._primary._move.move);
      if (primary) (void)advance(m._primary, *primary, m._primaryFactor, true);
      const MoveInfoBase *secondary = type.GetMoveInfo(m._secondary._move.move);
      if (m._primaryFactor < 0.999999f) {
        if (secondary) (void)advance(m._secondary, *secondary, 1 - m._primaryFactor, false);
        const float speed = primary->GetInterpolationSpeed() * m._primaryFactor +
                            secondary->GetInterpolationSpeed() * (1 - m._primaryFactor);
        m._primaryFactor += speed * Step;
        if (m._primaryFactor > 1) m._primaryFactor = 1;
      } else {
        m._primaryFactor = 1;
        benchmark::DoNotOptimize(type.GetEquivalentMove(m._pendingMove.move) == type.GetEquivalentMove(m._primary._move.move));
        if (m._queue.Size() > 0 && !primary->IsTerminal()) {
          const int next = m._queue[0].move;
          if (type.FindEdge(m._primary._move.move, next).kind == EdgeInterpolated) {
            const MoveInfoBase *now = type.GetMoveInfo(next);
            m._secondary._move.move = m._primary._move.move;
            m._secondary._time = m._primary._time;
            m._primary._move.move = next;
            m._primary._time = std::fmod(primary->GetWalkcycles() * m._secondary._time, 1.0f) / now->GetWalkcycles();
            m._primaryFactor = 0;
          }
          m._queue.Delete(0);
        }
      }
      benchmark::DoNotOptimize(zStep);
      benchmark::DoNotOptimize(edge);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * States);
}
BENCHMARK(BM_RequiredSteps);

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
