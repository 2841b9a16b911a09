// Script state and the script VM: saving and loading the variables of a
// namespace of 10,000 variables through the archive of object state (text
// form, both passes of loading), in ms per operation; and loop passes per
// second in VM slices, with a debugger view, and by plain evaluation.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "El/Evaluator/callStack.hpp"
#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Platform/debugOutput.hpp"

namespace {

void Quiet(const char *) {}

constexpr int VariableCount = 10000;

GameState &State() {
  static GameState *state = [] {
    Platform::SetDebugOutputCapture(Quiet);
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    return new GameState;
  }();
  return *state;
}

void Fill(GameDataNamespace &ns) {
  for (int i = 0; i < VariableCount; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "var%d", i);
    if (i % 2) {
      ns.VarSet(name, GameValue(float(i)));
    } else {
      ns.VarSet(name, GameValue(RString(name)));
    }
  }
}

std::string Save(GameDataNamespace &ns) {
  ParamArchiveSave ar(1, &State());
  if (ar.SerializeVariables("Variables", ns._variables, 1) != LSOK) return std::string();
  QOStrStream out;
  if (!ar.SaveStream(out)) return std::string();
  return std::string(out.Data(), out.DataSize());
}

void BM_SaveNamespace(benchmark::State &bench) {
  GameDataNamespace ns(nullptr, RString(), true);
  Fill(ns);
  for (auto _ : bench) {
    std::string text = Save(ns);
    if (text.empty()) bench.SkipWithError("save failed");
    benchmark::DoNotOptimize(text.data());
  }
}

void BM_LoadNamespace(benchmark::State &bench) {
  GameDataNamespace ns(nullptr, RString(), true);
  Fill(ns);
  const std::string text = Save(ns);
  GameDataNamespace loaded(nullptr, RString(), true);
  for (auto _ : bench) {
    QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
    ParamArchiveLoad ar(in, &State());
    LSError result = ar.SerializeVariables("Variables", loaded._variables, 1);
    ar.SetPass(2);
    if (result == LSOK) result = ar.SerializeVariables("Variables", loaded._variables, 1);
    if (result != LSOK || loaded._variables.NItems() != VariableCount) bench.SkipWithError("load failed");
  }
}

} // namespace

BENCHMARK(BM_SaveNamespace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadNamespace)->Unit(benchmark::kMillisecond);

// ---- the script VM ----------------------------------------------------------------------------
// Instructions per second of a tight loop: run in VM slices, with and without
// a debugger view, against the same code through a plain evaluation. The
// debugger view has no breakpoints, so the difference is the per-instruction
// debugger step.

namespace {

constexpr const char *LoopText = "_n = 0; _s = 0; while {_n < 2000} do {_n = _n + 1; _s = _s + _n * 2}";

// Runs the loop's context to its end as a script VM does, slice by slice.
void RunInSlices(benchmark::State &bench, bool withDebugger) {
  GameState &state = State();
  GameDataNamespace ns(nullptr, RString(), false);
  struct NoDebugger : IDebugScript {
    void AttachScript() override {}
    void EnterScript() override {}
    void RunScript(bool) override {}
    bool IsAttached() const override { return true; }
    bool IsEntered() const override { return true; }
  } view;
  long long runs = 0;
  for (auto _ : bench) {
    SourceDoc doc(RString("bench"), RString(LoopText));
    VMContext context(false);
    context._canSuspend = true;
    context.PushItem(new CallStackItemSimple(&ns, nullptr, nullptr, 0, &state, RString("bench"), doc, true, false));
    Ref<GameDataNamespace> old = state.SetCurrentNamespace(&ns);
    VMContext *previous = state._context;
    state._context = &context;
    while (!context.Run(state, -1, withDebugger ? &view : nullptr, nullptr)) {
    }
    if (state.GetError() != EvalOK) bench.SkipWithError("the loop raised an error");
    state._context = previous;
    state.SetCurrentNamespace(old);
    ++runs;
  }
  bench.SetItemsProcessed(runs * 2000);
}

void BM_LoopInVMSlices(benchmark::State &bench) { RunInSlices(bench, false); }
void BM_LoopInVMSlicesWithDebuggerView(benchmark::State &bench) { RunInSlices(bench, true); }
void BM_LoopPlainEvaluation(benchmark::State &bench) {
  GameState &state = State();
  GameVarSpace locals;
  state.BeginContext(&locals);
  long long runs = 0;
  for (auto _ : bench) {
    GameValue value = state.EvaluateMultiple(LoopText);
    benchmark::DoNotOptimize(value.GetData());
    ++runs;
  }
  if (state.GetError() != EvalOK) bench.SkipWithError("the loop raised an error");
  state.EndContext();
  bench.SetItemsProcessed(runs * 2000);
}

} // namespace

BENCHMARK(BM_LoopInVMSlices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopInVMSlicesWithDebuggerView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopPlainEvaluation)->Unit(benchmark::kMillisecond);
