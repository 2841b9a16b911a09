#pragma once
// CI builds the benchmarks only to run each of them once (CT_BENCH_SMOKE_BUILD,
// scripts/test.sh): that run shows a benchmark still builds and works, and its
// timings mean nothing. There the iteration counts, minimum times, repetitions
// and fixture sizes that make a measurement steady give way to the least that
// still runs every step of the benchmark. A measuring build keeps the values
// given.
#include <benchmark/benchmark.h>

namespace benchsmoke {

#ifdef CT_BENCH_SMOKE_BUILD
inline constexpr bool SmokeBuild = true;
#else
inline constexpr bool SmokeBuild = false;
#endif

// A fixture's size: `full` when measuring, `smoke` in the single run.
template <class T> constexpr T Size(T full, T smoke) { return SmokeBuild ? smoke : full; }

constexpr benchmark::IterationCount Iterations(benchmark::IterationCount n) { return SmokeBuild ? 1 : n; }
// Google Benchmark refuses a minimum time of 0 given to one benchmark.
constexpr double MinTime(double seconds) { return SmokeBuild ? 1e-9 : seconds; }
constexpr int Repetitions(int n) { return SmokeBuild ? 1 : n; }

} // namespace benchsmoke
