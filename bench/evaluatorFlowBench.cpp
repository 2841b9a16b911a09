// Control flow and simple expressions:
//  - ForLoopMillion: one evaluation of a `for` loop of 1,000,000 passes
//    (each pass runs a one-statement body); reported as evaluations per
//    second and passes per second.
//  - SimpleExpression*: evaluations per second of a compiled formula, with
//    the allocations per evaluation (expected 0 within 32 stack values).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "Es/Memory/memFunctions.hpp"
#include "Es/Platform/debugOutput.hpp"

namespace {
std::atomic<long long> GAllocations{0};
} // namespace

// The replacements pair malloc with free; the compiler cannot see that the
// replaced operator new is the one behind every delete here.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void *operator new(std::size_t size) {
  GAllocations.fetch_add(1, std::memory_order_relaxed);
  // malloc may return null for size 0, which would look like a failure here, so an empty request
  // takes one byte.
  if (void *p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Counts for itself, since it calls malloc directly and not the single-object form.
void *operator new[](std::size_t size) {
  GAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void *p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

namespace {

// Adds requests made through GMemFunctions to the counter that operator new uses, so the reported
// figure covers both routes.
class CountingMemFunctions : public MemFunctions {
public:
  void *New(size_t size) override {
    GAllocations.fetch_add(1, std::memory_order_relaxed);
    return MemFunctions::New(size);
  }
  // Forwards to the overload that counts; counting here as well would enter one request twice.
  void *New(size_t size, const char *, int) override { return New(size); }
  void *Realloc(void *mem, size_t size) override {
    GAllocations.fetch_add(1, std::memory_order_relaxed);
    return MemFunctions::Realloc(mem, size);
  }
  void *Realloc(void *mem, size_t size, const char *, int) override { return Realloc(mem, size); }
};

void Quiet(const char *) {}

// Each benchmark function calls this, and the library may run a function several times to settle
// its iteration count, so the flag limits the setup to one pass. It must come before the first use
// of GlobalGameState or Compile in this file.
void SetUpEvaluators() {
  static bool done = false;
  if (done) return;
  done = true;
  Platform::SetDebugOutputCapture(&Quiet);
  // Static because GMemFunctions keeps pointing to it after this function returns.
  static CountingMemFunctions memory;
  GMemFunctions = &memory;
  GRegisterCoreTables = RegisterCoreCommands;
  RegisterSimpleExpressions();
}

void ForLoopMillion(benchmark::State &state) {
  SetUpEvaluators();
  GameState &game = GlobalGameState();
  GameVarSpace vars;
  // The context refers to a local object, so EndContext has to run before vars goes out of scope.
  game.BeginContext(&vars);
  float last = 0;
  for (auto _ : state) {
    // The text sets _s back to 0 first, so iterations do not add up: each ends at 1,000,000. That
    // is below 2^24, so the float holds it exactly and the comparison after the loop can be exact.
    GameValue result =
        game.EvaluateMultiple("_s = 0; for \"_i\" from 1 to 1000000 do {_s = _s + 1}; _s");
    last = result.GetScalar();
  }
  game.EndContext();
  if (last != 1000000) state.SkipWithError("the loop did not run 1,000,000 passes");
  state.counters["passes/s"] =
      benchmark::Counter(double(state.iterations()) * 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(ForLoopMillion)->Unit(benchmark::kMillisecond);

void EvaluateFormula(benchmark::State &state, const char *text) {
  SetUpEvaluators();
  // The order matches inputs below: speed 12.5, daylight 0.75, distance 300. Change both arrays
  // and the count of 3 together.
  RString names[] = {RString("speed"), RString("daylight"), RString("distance")};
  ExpressionCode code;
  if (!code.Compile(RString(text), names, 3)) {
    state.SkipWithError("the formula did not compile");
    return;
  }
  float inputs[] = {12.5f, 0.75f, 300};
  float sum = 0;
  // Read after Compile, so that only allocations from the evaluation loop enter the difference.
  long long before = GAllocations.load();
  for (auto _ : state) {
    float result;
    code.Evaluate(result, inputs, 3);
    sum += result;
    benchmark::DoNotOptimize(sum);
  }
  long long allocations = GAllocations.load() - before;
  state.counters["evaluations/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  // The divisor falls back to 1 when no iteration ran, which avoids dividing by zero.
  state.counters["allocations/evaluation"] =
      double(allocations) / double(state.iterations() ? state.iterations() : 1);
}

void SimpleExpressionShort(benchmark::State &state) {
  EvaluateFormula(state, "speed * 0.1 + (daylight factor [0.2, 0.8]) * 2");
}
BENCHMARK(SimpleExpressionShort);

// Unlike the short formula this one reads all three inputs. The + 1 keeps the divisor from being
// zero at distance 0; here it is 301.
void SimpleExpressionLong(benchmark::State &state) {
  EvaluateFormula(state, "((speed * 0.1 + (daylight factor [0.2, 0.8]) * 2) min 3 max 0.5) * "
                         "(distance factor [500, 100]) + randomGen 0.1 - speed / (distance + 1)");
}
BENCHMARK(SimpleExpressionLong);

} // namespace
