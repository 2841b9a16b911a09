// Evaluations per second of a few expressions of the kind configuration
// values hold (arithmetic with constants, a random spread, array selection,
// string comparison, a statement list with a variable), each through
// GameState::EvaluateMultiple with the core command set registered. The
// counter "allocs/eval" is the number of operator new calls per evaluation.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "Es/Platform/debugOutput.hpp"

namespace {
std::atomic<long long> GAllocations{0};
} // namespace

// Counting replacements of the global allocation functions (GCC takes the
// free in the replaced delete for a mismatch with new).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void *operator new(std::size_t size) {
  GAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void *p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

void Quiet(const char *) {}

GameState &State() {
  static GameState *state = [] {
    Platform::SetDebugOutputCapture(Quiet);
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    return new GameState;
  }();
  return *state;
}

void Evaluate(benchmark::State &bench, const char *text) {
  GameState &state = State();
  long long before = GAllocations.load();
  long long evaluations = 0;
  for (auto _ : bench) {
    GameValue value = state.EvaluateMultiple(text);
    benchmark::DoNotOptimize(value.GetData());
    ++evaluations;
  }
  if (state.GetError() != EvalOK) bench.SkipWithError("the expression raised an error");
  double perEval = evaluations ? double(GAllocations.load() - before) / double(evaluations) : 0;
  bench.counters["allocs/eval"] = perEval;
  bench.SetItemsProcessed(evaluations);
}

void BM_Arithmetic(benchmark::State &bench) { Evaluate(bench, "(1 + 2 * 3 - 4 / 8) ^ 2 max 10"); }
void BM_RandomSpread(benchmark::State &bench) { Evaluate(bench, "0.8 + random 0.4"); }
void BM_Trigonometry(benchmark::State &bench) { Evaluate(bench, "sin 30 * cos 60 + rad 180 / pi"); }
void BM_ArraySelect(benchmark::State &bench) { Evaluate(bench, "[0.25, 0.5, 0.75, 1] select 2"); }
void BM_StringCompare(benchmark::State &bench) { Evaluate(bench, "\"Abc\" == \"aBC\" && !(1 > 2)"); }
void BM_Statements(benchmark::State &bench) {
  Evaluate(bench, "benchValue = 3 * 4; benchValue + round (benchValue / 5)");
}

} // namespace

BENCHMARK(BM_Arithmetic);
BENCHMARK(BM_RandomSpread);
BENCHMARK(BM_Trigonometry);
BENCHMARK(BM_ArraySelect);
BENCHMARK(BM_StringCompare);
BENCHMARK(BM_Statements);
