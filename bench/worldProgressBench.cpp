// ProgressRefresh between drawings: an active progress whose next drawing is
// far off (its opening is delayed beyond the run), refreshed 10 million times
// on a monotonic application clock, beside as many GlobalAlive calls; both
// with one empty keep-alive function registered. Loaders call ProgressRefresh
// once per row, model or cell, so it must cost little more than the sign of
// life it gives; the third run measures that floor: a clock read, a compare
// and GlobalAlive.
#include <benchmark/benchmark.h>

#include <chrono>

#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/globalAlive.hpp"
#include "bench/benchSmoke.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/World/progress.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr int64_t Calls = 10000000;

// The application clock in ms from the monotonic clock, read as the
// programs' frame reads it.
class ClockFrame : public AppFrameFunctions {
public:
  int32_t AppTimeMs() override {
    using namespace std::chrono;
    return int32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() - origin);
  }
  int64_t origin =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
};

void EmptyAlive() {}

// The engine, the clock and the keep-alive list for a run.
struct Setup {
  Setup() {
    previousFrame = GFrameFunctions;
    GFrameFunctions = &frame;
    previousEngine = GEngine;
    GEngine = &engine;
    previousAlive = InstallGlobalAlive(&alive);
    alive.Add(&EmptyAlive);
  }
  ~Setup() {
    InstallGlobalAlive(previousAlive);
    GEngine = previousEngine;
    GFrameFunctions = previousFrame;
  }
  ClockFrame frame;
  EngineDummy engine;
  GlobalAliveImplementation alive;
  AppFrameFunctions *previousFrame;
  Engine *previousEngine;
  GlobalAliveInterface *previousAlive;
};

void ProgressRefreshBetweenDrawings(benchmark::State &state) {
  Setup setup;
  Ref<Progress> progress = StartProgress(false);
  progress->StartText(RString("Loading"), 1000000000, 0);
  for (auto _ : state) ProgressRefresh();
  state.SetItemsProcessed(state.iterations());
  progress = nullptr;
}
BENCHMARK(ProgressRefreshBetweenDrawings)->Iterations(benchsmoke::Iterations(Calls))->Unit(benchmark::kNanosecond);

void GlobalAliveBeside(benchmark::State &state) {
  Setup setup;
  for (auto _ : state) GlobalAlive();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(GlobalAliveBeside)->Iterations(benchsmoke::Iterations(Calls))->Unit(benchmark::kNanosecond);

// The floor of the work a refresh between drawings must do: one clock read,
// one compare, and the sign of life.
void ClockReadCompareAndAlive(benchmark::State &state) {
  Setup setup;
  const int32_t next = GetAppTimeMs() + 1000000000;
  for (auto _ : state) {
    if (GetAppTimeMs() >= next) benchmark::DoNotOptimize(next);
    GlobalAlive();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ClockReadCompareAndAlive)->Iterations(benchsmoke::Iterations(Calls))->Unit(benchmark::kNanosecond);

} // namespace
