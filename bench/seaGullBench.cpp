// Birds: SeaGull::Simulate of 500 AI birds flying over flat ground (no
// collisions: no bird is flown by hand), one step of every bird per
// iteration, 1000 iterations, in bird steps per second; beside it
// Entity::IntegrateMotion alone on the same bodies with gravity and the
// friction torque, in steps per second. The bird's step should stay within
// twice the bare integration. The floor beside them: the steps the flight
// cannot leave out on the same bodies, the predicted frame, the integration,
// the terrain height under the new position and the move there.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench/benchSmoke.hpp"
#include "bench/benchWorldScope.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/AirVehicles/seaGull.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr int Birds = 500;
constexpr int Steps = 1000;
constexpr float Step = 1.0f / 15.0f;

// A bird of mass 1; the camera operations do nothing.
class BenchGull : public SeaGull {
public:
  using SeaGull::SeaGull;
  void Commit(float) override {}
  void CommitPrepared(float) override {}
  float GetMass() const override { return 1; }
  float GetInvMass() const override { return 1; }
  float GetRadius() const override { return 0.4f; }
};

// The benchmark's globals and the type its objects share.
class SeaGullBenchScope : public BenchWorldScope {
public:
  SeaGullBenchScope() {
    _type = new SeaGullType(ParamEntryPtr());
    _type->_acceleration = 4;
    _type->_turning = 1;
    _type->_airFriction2 = Vector3P(0.01f, 0.01f, 0.001f);
    _type->_airFriction1 = Vector3P(0.1f, 0.1f, 0.02f);
    _type->_airFriction0 = Vector3P(0.01f, 0.01f, 0.01f);
  }

  // Birds gliding forward at 20 to 30 m over a spread of points, with a
  // little thrust and a slight roll so that they bank and turn.
  std::vector<Ref<BenchGull>> MakeBirds() {
    std::vector<Ref<BenchGull>> birds;
    birds.reserve(Birds);
    for (int i = 0; i < Birds; ++i) {
      Ref<BenchGull> bird = new BenchGull(_type);
      bird->Move(Matrix4P(M3Identity, Vector3P(100 + float(i % 25) * 8, 20 + float(i % 11), 100 + float(i / 25) * 8)));
      bird->SetSpeed(Vector3P(0, 0, 10));
      bird->_thrustWanted = 0.3f;
      bird->_mainRotorWanted = 1.5f;
      bird->_cyclicAsideWanted = 0.05f * float(i % 5 - 2);
      birds.push_back(bird);
    }
    return birds;
  }

private:
  Ref<SeaGullType> _type;
};

void BM_SeaGullSimulate(benchmark::State &state) {
  SeaGullBenchScope scope;
  std::vector<Ref<BenchGull>> birds = scope.MakeBirds();
  for (auto _ : state) {
    for (const Ref<BenchGull> &bird : birds) bird->Simulate(Step, 0);
  }
  state.SetItemsProcessed(state.iterations() * Birds);
}
BENCHMARK(BM_SeaGullSimulate)->Iterations(benchsmoke::Iterations(Steps))->Unit(benchmark::kMicrosecond);

void BM_SeaGullBareIntegration(benchmark::State &state) {
  SeaGullBenchScope scope;
  std::vector<Ref<BenchGull>> birds = scope.MakeBirds();
  for (auto _ : state) {
    for (const Ref<BenchGull> &bird : birds)
      bird->IntegrateMotion(Step, VZero, bird->GetAngMomentum() * 30.0f, Vector3P(0, -9.8066f, 0), VZero, 0.0f);
  }
  state.SetItemsProcessed(state.iterations() * Birds);
}
BENCHMARK(BM_SeaGullBareIntegration)->Iterations(benchsmoke::Iterations(Steps))->Unit(benchmark::kMicrosecond);

void BM_SeaGullRequiredSteps(benchmark::State &state) {
  SeaGullBenchScope scope;
  std::vector<Ref<BenchGull>> birds = scope.MakeBirds();
  for (auto _ : state) {
    for (const Ref<BenchGull> &bird : birds) {
      Matrix4P frame;
      bird->GetPredictedFrame(frame, Step);
      const Vector3P at = frame.Position();
      frame.SetPosition(Vector3P(at.X(), std::max(at.Y(), GLandscape->SurfaceY(at.X(), at.Z())), at.Z()));
      bird->IntegrateMotion(Step, VZero, bird->GetAngMomentum() * 30.0f, Vector3P(0, -9.8066f, 0), VZero, 0.0f);
      bird->Move(frame);
    }
  }
  state.SetItemsProcessed(state.iterations() * Birds);
}
BENCHMARK(BM_SeaGullRequiredSteps)->Iterations(benchsmoke::Iterations(Steps))->Unit(benchmark::kMicrosecond);

} // namespace
