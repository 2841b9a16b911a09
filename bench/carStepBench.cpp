// The car's whole step at the finest importance on flat ground with eight
// contacts on sprung wheels and no objects, ns per step, beside the
// unpowered crewed vehicle's contact step over the same contacts (fed
// through the contact hooks, its integration left out).
#include <benchmark/benchmark.h>

#include "bench/carBenchRig.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Vehicles/car.hpp"
#include "lib/Vehicles/transport.hpp"

namespace {

// A car whose ground query answers the bench's contacts and whose object
// query finds nothing.
class BenchStepCar : public Car {
public:
  using Car::Car;
  void QueryGround(GroundContactArray &result, const Matrix4P &, float, bool) override {
    for (int i = 0; i < ground->Size(); ++i) result.Add((*ground)[i]);
  }
  void QueryObjects(CollisionBuffer &, const Matrix4P &) override {}
  const GroundContactArray *ground = nullptr;
};

// The rig with a full tank, its car answering the rig's ground contacts.
struct CarStepRig : carbench::CarRig<BenchStepCar> {
  CarStepRig() {
    car->SetFuelCapacity(100);
    car->SetFuel(100);
    // A new car stands stopped; the bench steps one that moves.
    car->SetStopped(false);
    car->ground = &ground;
  }
};

void BM_CarSimulateStep(benchmark::State &state) {
  CarStepRig scope;
  BenchStepCar &car = *scope.car;
  for (auto _ : state) {
    car.SetTransform(MIdentity);
    car.SetSpeed(Vector3P(0, -0.3f, 4));
    car.SetContacts(true, false, false);
    car.Simulate(0.02f, SimulationImportance(0));
    benchmark::DoNotOptimize(car.GetSpeed());
  }
}

void BM_UnpoweredStepContacts(benchmark::State &state) {
  CarStepRig scope;
  Transport &vehicle = *scope.unpowered;
  for (auto _ : state) {
    vehicle.SetSpeed(Vector3P(0, -0.3f, 4));
    vehicle.SimulateContacts(0.02f, SimulationImportance(0));
    benchmark::DoNotOptimize(vehicle.GetSpeed());
  }
}

} // namespace

BENCHMARK(BM_CarSimulateStep);
BENCHMARK(BM_UnpoweredStepContacts);
