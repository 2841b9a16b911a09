// The man's physical step: Man::Simulate of 500 walking AI men at
// importance 0 per step of 1/60 s, in man-steps per second, beside
// Man::PrepareMovement plus Man::SimulateStatus of the same men (the moves
// and status work the step is built around), and beside the floor of the
// operations the step must run.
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

constexpr int Men = 500;
constexpr float Step = 1.0f / 60.0f;

const char *const SimBenchMoves = R"(
class SimBenchMoves : CollMoves {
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

struct SimRig {
  SimRig() {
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
    keys.replace(keys.find(from), from.size(), "moves = \"SimBenchMoves\";");
    const std::string text = typetest::WithAITypeKeys(std::string(mancolltest::MovesClasses()) + SimBenchMoves +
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
      man->_fallDownUntil = 0;
      man->_preciseCollision = false;
      man->_preciseCollisionUntil = 0;
    }
  }
  ~SimRig() {
    men.clear();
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
