// The car's force model with eight ground contacts on sprung wheels and
// four contacts against one static object, ns per call, beside the
// unpowered crewed vehicle's contact step over the same contacts (fed
// through the contact hooks, its integration left out): the ground, water
// and object forces of that step and the bookkeeping around them.
#include <benchmark/benchmark.h>

#include "bench/carBenchRig.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/GroundVehicles/car.hpp"
#include "lib/Vehicles/transport.hpp"

namespace {

// The rig with four contacts against the static wall.
struct CarForcesRig : carbench::CarRig<Car> {
  CarForcesRig() { AddWallContacts(); }
};

void BM_CarContactForces(benchmark::State &state) {
  CarForcesRig scope;
  Car &car = *scope.car;
  for (auto _ : state) {
    CarStepContext context;
    context.deltaT = 0.02f;
    context.speed = 4;
    context.mass = carbench::Mass;
    context.ground = &scope.ground;
    context.objects = &scope.objects;
    context.objectsGathered = true;
    CarForceSums sums;
    car.SetContacts(true, false, false);
    car.ContactForces(context, sums);
    benchmark::DoNotOptimize(sums);
  }
}

void BM_UnpoweredContactStep(benchmark::State &state) {
  CarForcesRig scope;
  Transport &vehicle = *scope.unpowered;
  for (auto _ : state) {
    vehicle.SetSpeed(Vector3P(0, -0.3f, 4));
    vehicle.SimulateContacts(0.02f, SimulationImportance(0));
    benchmark::DoNotOptimize(vehicle.GetSpeed());
  }
}

} // namespace

BENCHMARK(BM_CarContactForces);
BENCHMARK(BM_UnpoweredContactStep);
