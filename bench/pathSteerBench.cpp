// The per-step queries of a unit following its path, against a plain loop
// over the squared distances to every segment of the same route.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/allocationCounter.hpp"
#include "lib/Paths/path.hpp"

namespace {

// A winding route of n points, one metre and one second apart.
Path MakeBenchPath(int n) {
  Path path;
  for (int i = 0; i < n; ++i) {
    OperInfoResult point;
    point._pos = Vector3P(float(i), 0.0f, std::sin(float(i) * 0.1f) * 5.0f);
    point._cost = float(i);
    path.Add(point);
  }
  return path;
}

// Where the unit is at the step: moving along the route, a little aside.
Vector3P BenchPosition(const Path &path, int step) {
  const int n = path.Size();
  const float along = float(step % (n * 4)) * 0.25f;
  const int i = int(along) < n - 1 ? int(along) : n - 2;
  const float t = along - float(i);
  const Vector3P &a = path[i]._pos, &b = path[i + 1]._pos;
  return a + (b - a) * (t > 1.0f ? 1.0f : t) + Vector3P(0.0f, 0.0f, 0.3f);
}

void BM_PathCostAndSteer(benchmark::State &state) {
  Path path = MakeBenchPath(int(state.range(0)));
  int step = 0;
  AllocationCounter counter;
  for (auto _ : state) {
    const Vector3P pos = BenchPosition(path, step++);
    if (step % (path.Size() * 4) == 0) path.SetReachedCost(0.0f);
    const float cost = path.CostAtPosition(pos, true);
    path.SetReachedCost(cost);
    benchmark::DoNotOptimize(path.SteerPosition(cost + 2.0f, 3.0f, pos, cost));
  }
  state.counters["calls/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["allocations/call"] = double(counter.Allocations()) / double(state.iterations());
}
BENCHMARK(BM_PathCostAndSteer)->Arg(10)->Arg(100)->Arg(1000);

void BM_PathPlainSegmentLoop(benchmark::State &state) {
  Path path = MakeBenchPath(int(state.range(0)));
  int step = 0;
  for (auto _ : state) {
    const Vector3P pos = BenchPosition(path, step++);
    float best = 1e10f;
    for (int i = 0; i + 1 < path.Size(); ++i) {
      const Vector3P a = path[i]._pos, ab = path[i + 1]._pos - a, ap = pos - a;
      const float length2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
      float t = length2 > 0.0f ? (ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2]) / length2 : 0.0f;
      t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
      const Vector3P off = a + ab * t - pos;
      const float d = off[0] * off[0] + off[1] * off[1] + off[2] * off[2];
      if (d < best) best = d;
    }
    benchmark::DoNotOptimize(best);
  }
  state.counters["calls/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PathPlainSegmentLoop)->Arg(10)->Arg(100)->Arg(1000);

} // namespace

BENCHMARK_MAIN();
