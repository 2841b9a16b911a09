// Helicopters: Helicopter::Simulate of 200 hovering helicopters over flat
// ground without objects, one step of every helicopter per iteration, 1000
// iterations, in helicopter steps per second; beside it the bare motion of
// the same bodies, Entity::IntegrateMotion with gravity plus the ground
// query Landscape::GroundCollision, in steps per second. The flight step
// should stay within twice the bare motion. The floor beside them: the bare
// motion with the static object query of a near helicopter and the crewed
// vehicle's own step, which the flight step ends with.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/benchSmoke.hpp"
#include "bench/benchWorldScope.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/AirVehicles/helicopter.hpp"
#include "lib/AirVehicles/helicopterType.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr int Helicopters = 200;
constexpr int Steps = 1000;
constexpr float Step = 0.05f;

// A helicopter of 5000 kg and radius 8 with fuel.
class BenchHeli : public Helicopter {
public:
  using Helicopter::Helicopter;
  float GetMass() const override { return 5000; }
  float GetInvMass() const override { return 1.0f / 5000; }
  float GetRadius() const override { return 8; }
  // The crewed vehicle's own step and the flag, which the flight step
  // ends with.
  void CrewedStep(float deltaT) {
    PlaneOrHeli::Simulate(deltaT, SimulationImportance(0));
    SimulateFlag(deltaT, SimulationImportance(0));
  }
  void Hover(float collective) {
    _rotorSpeed = _rotorSpeedWanted = 1;
    _mainRotor = _mainRotorWanted = collective;
  }
};

// The benchmark's globals and the type its objects share.
class HeliBenchScope : public BenchWorldScope {
public:
  HeliBenchScope() {
    _type = new HelicopterType(ParamEntryPtr());
    _type->_envelope.Add(2);
    _type->_envelope.Add(4);
    _type->_envelope.Add(8);
    _type->_altFullForce = 1000;
    _type->_altNoForce = 3000;
  }

  // Hovering at 20 to 30 m over a spread of points, the rotor at speed and
  // the collective near the hover.
  std::vector<Ref<BenchHeli>> MakeHelicopters() {
    std::vector<Ref<BenchHeli>> helis;
    helis.reserve(Helicopters);
    for (int i = 0; i < Helicopters; ++i) {
      Ref<BenchHeli> heli = new BenchHeli(_type, nullptr, true);
      heli->Move(Matrix4P(M3Identity, Vector3P(100 + float(i % 20) * 20, 20 + float(i % 11), 100 + float(i / 20) * 20)));
      heli->SetFuelCapacity(1000);
      heli->SetFuel(1000);
      heli->SetStopped(false);
      heli->SetEngineOff(false);
      heli->Hover(0.3f);
      helis.push_back(heli);
    }
    return helis;
  }

private:
  Ref<HelicopterType> _type;
};

void BM_HelicopterSimulate(benchmark::State &state) {
  HeliBenchScope scope;
  std::vector<Ref<BenchHeli>> helis = scope.MakeHelicopters();
  for (auto _ : state) {
    for (const Ref<BenchHeli> &heli : helis) heli->Simulate(Step, SimulationImportance(0));
  }
  state.SetItemsProcessed(state.iterations() * Helicopters);
}
BENCHMARK(BM_HelicopterSimulate)->Iterations(benchsmoke::Iterations(Steps))->Unit(benchmark::kMicrosecond);

void BM_HelicopterBareMotion(benchmark::State &state) {
  HeliBenchScope scope;
  std::vector<Ref<BenchHeli>> helis = scope.MakeHelicopters();
  for (auto _ : state) {
    for (const Ref<BenchHeli> &heli : helis) {
      Matrix4P frame;
      heli->GetPredictedFrame(frame, Step);
      GroundContactArray contacts;
      benchmark::DoNotOptimize(GLandscape->GroundCollision(contacts, heli.GetRef(), frame, 0.05f, 1.0f, true, false));
      heli->IntegrateMotion(Step, VZero, heli->GetAngMomentum() * 2.5f, Vector3P(0, -9.8066f * 5000, 0), VZero, 0.0f);
      heli->Move(frame);
    }
  }
  state.SetItemsProcessed(state.iterations() * Helicopters);
}
BENCHMARK(BM_HelicopterBareMotion)->Iterations(benchsmoke::Iterations(Steps))->Unit(benchmark::kMicrosecond);

// The floor: the steps the flight step cannot leave out on the same bodies,
// the bare motion, the static object query of a near helicopter and the
// crewed vehicle's own step that ends it.
void BM_HelicopterRequiredSteps(benchmark::State &state) {
  HeliBenchScope scope;
  std::vector<Ref<BenchHeli>> helis = scope.MakeHelicopters();
  for (auto _ : state) {
    for (const Ref<BenchHeli> &heli : helis) {
      Matrix4P frame;
      heli->GetPredictedFrame(frame, Step);
      GroundContactArray contacts;
      benchmark::DoNotOptimize(GLandscape->GroundCollision(contacts, heli.GetRef(), frame, 0.05f, 1.0f, true, false));
      heli->IntegrateMotion(Step, VZero, heli->GetAngMomentum() * 2.5f, Vector3P(0, -9.8066f * 5000, 0), VZero, 0.0f);
      CollisionBuffer objects;
      GLandscape->StaticObjectCollision(objects, heli.GetRef(), frame, false, false);
      benchmark::DoNotOptimize(objects.Size());
      heli->Move(frame);
      heli->CrewedStep(Step);
    }
  }
  state.SetItemsProcessed(state.iterations() * Helicopters);
}
BENCHMARK(BM_HelicopterRequiredSteps)->Iterations(benchsmoke::Iterations(Steps))->Unit(benchmark::kMicrosecond);

} // namespace
