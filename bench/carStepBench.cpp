// The car's whole step at the finest importance on flat ground with eight
// contacts on sprung wheels and no objects, ns per step, beside the
// unpowered crewed vehicle's contact step over the same contacts (fed
// through the contact hooks, its integration left out).
#include <benchmark/benchmark.h>

#include "bench/carBenchRig.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/GroundVehicles/car.hpp"
#include "lib/Vehicles/transport.hpp"

namespace {

void BM_CarSimulateStep(benchmark::State &state) {
  carbench::CarStepRig scope;
  for (auto _ : state) {
    carbench::StepCarOnce(scope);
    benchmark::DoNotOptimize(scope.car->GetSpeed());
  }
}

void BM_UnpoweredStepContacts(benchmark::State &state) {
  carbench::CarStepRig scope;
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
