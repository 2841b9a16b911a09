// The world's script step: 100 line scripts, 100 script VMs and 20 mission
// state machines, each doing no work, stepped over 10,000 frames with an
// unlimited budget, in script runs per second; and, in the same run, the
// same three kinds of empty step called through plain arrays. The step's
// own cost (order list, sort, bookkeeping) should stay within twice the
// plain loop. A third case checks that a step of 120 entries (under the
// 128 the step keeps inside itself) asks the heap for nothing.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Platform/debugOutput.hpp"
#include "bench/allocationCounter.hpp"
#include "lib/Commands/lineScript.hpp"
#include "lib/World/fsmScriptedMission.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr int LineScripts = 100, VMs = 100, Machines = 20;
constexpr int Frames = 10000;
constexpr float FrameTime = 0.02f;
constexpr float Unlimited = 1e30f;

void ScriptsBenchQuiet(const char *) {}

GameState &ScriptsBenchState() {
  static GameState *state = [] {
    Platform::SetDebugOutputCapture(ScriptsBenchQuiet);
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    return new GameState;
  }();
  return *state;
}

// A VM whose slice does nothing.
class IdleVM : public ScriptVM {
public:
  using ScriptVM::ScriptVM;
  bool Simulate(float, float) override { return false; }
};

// A machine whose update does nothing.
class IdleMachine : public FSMScriptedMission {
public:
  IdleMachine() : FSMScriptedMission(new FSMScriptedType, nullptr, nullptr) {}
  bool Update(void *) override { return false; }
};

// A line script that waits for ever on a condition a constant answers.
Ref<Script> IdleScript() {
  GameState &state = ScriptsBenchState();
  Ref<Script> script = new Script(state);
  const char text[] = "@false\n";
  QIStrStream in(text, sizeof text - 1);
  script->Load(in);
  return script;
}

Ref<ScriptVM> IdleVMOf() {
  GameState &state = ScriptsBenchState();
  static GameValue code = state.Evaluate("{}");
  return new IdleVM(state, *static_cast<GameDataCode *>(code.GetData()), GameValue(), nullptr);
}

void Fill(World &world, int lines, int vms, int machines) {
  for (int i = 0; i < lines; ++i) world.AddScript(IdleScript(), false);
  for (int i = 0; i < vms; ++i) world.AddScriptVM(IdleVMOf(), false);
  for (int i = 0; i < machines; ++i) world.AddFSM(new IdleMachine);
}

void BM_WorldSimulateScripts(benchmark::State &state) {
  World world;
  Fill(world, LineScripts, VMs, Machines);
  for (auto _ : state) {
    for (int frame = 0; frame < Frames; ++frame) world.SimulateScripts(FrameTime, Unlimited);
  }
  if (world.GetScriptCount() != LineScripts || world.GetScriptVMCount() != VMs || world.GetFSMCount() != Machines)
    state.SkipWithError("a script finished");
  state.counters["runs/s"] = benchmark::Counter(double(state.iterations()) * Frames * (LineScripts + VMs + Machines),
                                                benchmark::Counter::kIsRate);
  world.Clear();
}
BENCHMARK(BM_WorldSimulateScripts)->Unit(benchmark::kMillisecond);

void BM_PlainScriptArrays(benchmark::State &state) {
  std::vector<Ref<Script>> lines;
  std::vector<Ref<ScriptVM>> vms;
  std::vector<std::unique_ptr<FSMScriptedMission>> machines;
  for (int i = 0; i < LineScripts; ++i) lines.push_back(IdleScript());
  for (int i = 0; i < VMs; ++i) vms.push_back(IdleVMOf());
  for (int i = 0; i < Machines; ++i) machines.push_back(std::make_unique<IdleMachine>());
  int finished = 0;
  for (auto _ : state) {
    for (int frame = 0; frame < Frames; ++frame) {
      for (Ref<Script> &script : lines) finished += script->Simulate();
      for (Ref<ScriptVM> &vm : vms) finished += vm->Simulate(FrameTime, Unlimited);
      for (auto &machine : machines) finished += machine->UpdateMission();
    }
  }
  if (finished) state.SkipWithError("a script finished");
  state.counters["runs/s"] = benchmark::Counter(double(state.iterations()) * Frames * (LineScripts + VMs + Machines),
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainScriptArrays)->Unit(benchmark::kMillisecond);

// 60 VMs and 60 machines: the order list stays inside the step.
void BM_WorldScriptStepAllocations(benchmark::State &state) {
  World world;
  Fill(world, 0, 60, 60);
  int64_t allocations = 0;
  for (auto _ : state) {
    AllocationCounter counter;
    for (int frame = 0; frame < Frames; ++frame) world.SimulateScripts(FrameTime, Unlimited);
    allocations += counter.Allocations();
  }
  state.counters["allocations/frame"] = double(allocations) / (double(state.iterations()) * Frames);
  if (allocations != 0) state.SkipWithError("the order list of 120 entries allocated");
  world.Clear();
}
BENCHMARK(BM_WorldScriptStepAllocations)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
