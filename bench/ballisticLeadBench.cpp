// The ballistic lead of ground vehicles' guns: the 0.2 s flight of a shell
// (initial speed 1000 m/s, air friction -0.0005, gravity) towards targets
// at 200 m to 2000 m, in flights per second, beside a closed-form estimate
// of the flight time (distance / initial speed) and the gravity drop over
// the same targets; and beside the floor the flight's own steps set: the
// same 0.2 s steps (move, air friction with its root, gravity, the speed
// along the line) in a bare loop, with the step count of each target.
#include <benchmark/benchmark.h>

#include "lib/GroundVehicles/tankOrCarWeapons.hpp"

namespace {

const BallisticShot Shell{1000.0f, 20.0f, -0.0005f, 1.0f};

void BM_BallisticLeadFlight(benchmark::State &state) {
  const Vector3P to(0, 0, float(state.range(0)));
  for (auto _ : state) {
    BallisticLead lead;
    benchmark::DoNotOptimize(FlyBallistic(Vector3P(0, 0, 0), to, Shell, lead));
    benchmark::DoNotOptimize(lead);
  }
}
BENCHMARK(BM_BallisticLeadFlight)->Arg(200)->Arg(1000)->Arg(2000);

void BM_ClosedFormEstimate(benchmark::State &state) {
  float distance = float(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(distance);
    const float t = distance / Shell.initSpeed;
    float drop = 0.5f * 9.8066f * t * t;
    benchmark::DoNotOptimize(drop);
  }
}
BENCHMARK(BM_ClosedFormEstimate)->Arg(200)->Arg(1000)->Arg(2000);

// The steps a flight to the target takes.
int FlightSteps(float distance) {
  Vector3P v(0, 0, Shell.initSpeed), x(0, 0, 0);
  int steps = 0;
  while (0.2f * v.Z() <= distance - x.Z()) {
    x += v * 0.2f;
    v += v * (0.2f * v.Size() * Shell.airFriction);
    v[1] -= Shell.gravityCoef * 1.9613199f;
    ++steps;
  }
  return steps;
}

void BM_StrippedStepsFloor(benchmark::State &state) {
  const int steps = FlightSteps(float(state.range(0)));
  const Vector3P d(0, 0, 1);
  for (auto _ : state) {
    Vector3P v(0, 0, Shell.initSpeed), x(0, 0, 0);
    benchmark::DoNotOptimize(v);
    float along = 0;
    for (int i = 0; i < steps; ++i) {
      x += v * 0.2f;
      v += v * (0.2f * v.Size() * Shell.airFriction);
      v[1] -= Shell.gravityCoef * 1.9613199f;
      along = v.DotProduct(d);
    }
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(along);
  }
  state.counters["steps"] = steps;
}
BENCHMARK(BM_StrippedStepsFloor)->Arg(200)->Arg(1000)->Arg(2000);

} // namespace
