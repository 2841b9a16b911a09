// Men walking: Man::PrepareMovement (with the plain ground placement) plus
// Man::SimulateStatus of 1000 men per step of 1/60 s, in men per second,
// beside MotionState::AdvanceTime of the same 1000 motion states alone, and
// beside the floor of the steps the two operations must take.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Soldiers/man.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Entities/aiTypeKeys.hpp"
#include "tests/lib/Soldiers/manCollisionFixture.hpp"
#include "tests/lib/Soldiers/manTypeKeys.hpp"
#include "tests/support/rtmWriter.hpp"

namespace {

constexpr int Men = 1000;
constexpr float Step = 1.0f / 60.0f;

const char *const BenchMoves = R"(
class BenchMoves : CollMoves {
  class ManActions { Default = ""; };
  class Actions {
    class NoActions { turnSpeed = 0; upDegree = 0; limitFast = 0; useFastMove = 0; };
    class StandActs { turnSpeed = 1; upDegree = 10; limitFast = 0; useFastMove = 0; Default = "Walk"; };
  };
  class States {
    class Walk : Default { file = "anim\walk.rtm"; looped = 1; relSpeedMin = 0.5; relSpeedMax = 1.5; duty = 0.2;
      soundEnabled = 1; soundOverride = "step"; soundEdge[] = {0.25, 0.75}; };
  };
};
)";

struct WalkRig {
  WalkRig() {
    previous = GFrameFunctions;
    GFrameFunctions = &quiet;
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    RegisterSimpleExpressions();
    mancolltest::WriteCollisionFiles(scope.dir);
    testsupport::RtmFile animation;
    animation.boneNames = {"pelvis", "spine"};
    animation.step[2] = -1.5f;
    for (int p = 0; p < 2; ++p) {
      testsupport::RtmPhase phase;
      phase.time = float(p);
      phase.bones = {testsupport::RtmAt("pelvis", 0, 1, 0), testsupport::RtmAt("spine", 0, 2, 0)};
      animation.phases.push_back(phase);
    }
    scope.dir.Write("anim/walk.rtm", testsupport::WriteRtm(animation));
    std::string keys = mantypetest::ManTypeKeys;
    const std::string from = "moves = \"ManMoves\";";
    keys.replace(keys.find(from), from.size(), "moves = \"BenchMoves\";");
    const std::string text = typetest::WithAITypeKeys(std::string(mancolltest::MovesClasses()) + BenchMoves +
                                                      "class CfgFaces {}; class CfgGlasses {};"
                                                      "class CfgVehicles { class Man { AI_TYPE_KEYS; " + keys + " }; };");
    (void)Pars().ParseText(text.c_str(), text.size(), "config.cpp");
    VehicleTypes().Init();
    ParamEntryPtr cls = Pars() >> "CfgVehicles" >> "Man";
    type = new ManType(cls);
    type->Load(cls, "");
    type->SetShape(mancolltest::ManModel({{1, 1}, {2, 1}, {3, 1}}, mancolltest::PatternPoints()));
    const int walk = type->GetMovesType()->FindMove("Walk");
    for (int i = 0; i < Men; ++i) {
      Ref<Man> man = new Man(type, true);
      man->_moves.ResetMove(walk, nullptr);
      man->_moves._primary._time = float(i % 97) / 97.0f;
      man->_walkSpeedWantedZ = 1 + float(i % 5) * 0.5f;
      men.push_back(man);
      states.push_back(std::make_unique<MotionState>(10));
      states.back()->ResetMove(walk, nullptr);
      states.back()->_primary._time = man->_moves._primary._time;
    }
  }
  ~WalkRig() {
    men.clear();
    states.clear();
    type.Free();
    VehicleTypes().Clear();
    MovesTypeManBank().Clear();
    MovesTypeGestureManBank().Clear();
    GAnimationRTBank().Clear();
    Pars().Clear();
    GFrameFunctions = previous;
  }
  QuietFrame quiet;
  AppFrameFunctions *previous = nullptr;
  banktest::DummyEngineScope scope;
  Ref<ManType> type;
  std::vector<Ref<Man>> men;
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
      man->GetRadioChannel().Simulate(Step, nullptr);
    }
  }
  state.SetItemsProcessed(state.iterations() * Men);
}
BENCHMARK(BM_RequiredStepsFloor);

} // namespace

BENCHMARK_MAIN();
