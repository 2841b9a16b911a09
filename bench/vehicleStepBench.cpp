// The crewed vehicle's step: Transport::SimulateAI plus Transport::Simulate
// of a vehicle with four turrets and six crew (a driver, four gunners and
// one cargo person) whose hooks are empty, ns per vehicle step, beside six
// walks over the same positions with a functor that records nothing (the
// loops the step makes), and beside the floor: the same walks plus the calls
// the step must make into other parts (each crew member's own step in his
// seat, the four turrets' own steps, the AI entity's two steps), with none
// of the vehicle's own decisions.
#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/turretFunctors.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

const char VehicleStepBenchConfig[] = R"(
class BenchTurret { class Turrets {}; };
class CfgVehicles {
  class BenchCrew { scope = 0; };
  class BenchCarrier {
    scope = 2; simulation = "tank"; hasDriver = 1; transportSoldier = 1;
    class Turrets { class A : BenchTurret {}; class B : BenchTurret {}; class C : BenchTurret {}; class D : BenchTurret {}; };
  };
};
)";

struct VehicleStepBenchScope {
  VehicleStepBenchScope() {
    previousFrame = GFrameFunctions;
    GFrameFunctions = &quiet;
    previousEngine = GEngine;
    GEngine = &engine;
    previousWorld = GWorld;
    GWorld = &world.emplace();
    Pars().Clear();
    (void)Pars().ParseText(VehicleStepBenchConfig, sizeof VehicleStepBenchConfig - 1, "config.cpp");
    ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> "BenchCarrier";
    type = new TransportType(cls);
    type->Load(cls, "");
    ParamEntryPtr crewClass = *(Pars() >> "CfgVehicles") >> "BenchCrew";
    crewType = new EntityAITypePlain(crewClass);
    crewType->Load(crewClass, "");
    group = new AIGroup();
    vehicle = new Transport(type, nullptr, true);
    vehicle->SetDriver(Crew());
    for (const Ref<Turret> &turret : vehicle->GetTurrets()) turret->SetGunner(Crew());
    vehicle->SetMaxCargo(1);
    vehicle->SetCargoMan(0, Crew());
  }
  ~VehicleStepBenchScope() {
    vehicle->SetDriver(nullptr);
    for (const Ref<Turret> &turret : vehicle->GetTurrets()) turret->SetGunner(nullptr);
    vehicle->SetCargoMan(0, nullptr);
    vehicle->CleanUp();
    vehicle = nullptr;
    for (Person *person : crew) person->SetBrain(nullptr);
    crew.clear();
    brains.clear();
    group = nullptr;
    crewType = nullptr;
    type = nullptr;
    Pars().Clear();
    world.reset(); // its shutdown lines go to the quiet frame too
    GWorld = previousWorld;
    GEngine = previousEngine;
    GFrameFunctions = previousFrame;
  }
  Person *Crew() {
    crew.push_back(new Person(nullptr, crewType, CreateObjectId{}));
    brains.push_back(new AIBrain());
    brains.back()->SetPerson(crew.back());
    crew.back()->SetBrain(brains.back());
    group->AddUnit(brains.back());
    brains.back()->SetInVehicle(vehicle);
    return crew.back();
  }
  QuietFrame quiet;
  EngineDummy engine;
  std::optional<World> world;
  Ref<TransportType> type;
  Ref<EntityAITypePlain> crewType;
  Ref<AIGroup> group;
  Ref<Transport> vehicle;
  std::vector<Ref<Person>> crew;
  std::vector<Ref<AIBrain>> brains;
  AppFrameFunctions *previousFrame;
  Engine *previousEngine;
  World *previousWorld;
};

void BM_VehicleStep(benchmark::State &state) {
  VehicleStepBenchScope scope;
  Transport *vehicle = scope.vehicle;
  for (auto _ : state) {
    vehicle->SimulateAI(0.01f, 0);
    vehicle->Simulate(0.01f, 0);
    benchmark::ClobberMemory();
  }
}

// Six walks over the same positions with a functor that only counts.
void BM_SixTurretWalks(benchmark::State &state) {
  VehicleStepBenchScope scope;
  struct Count : ITurretFunc {
    bool operator()(EntityAI *, const TurretContext &context) override {
      positions += context._gunner != nullptr;
      return false;
    }
    int positions = 0;
  } count;
  const Transport *vehicle = scope.vehicle;
  for (auto _ : state) {
    for (int walk = 0; walk < 6; ++walk) vehicle->ForEachTurret(count);
    benchmark::DoNotOptimize(count.positions);
  }
}

// The floor: the six walks and the calls into other parts that the step
// makes, in the step's order, without its own decisions.
void BM_VehicleStepFloor(benchmark::State &state) {
  VehicleStepBenchScope scope;
  struct Count : ITurretFunc {
    bool operator()(EntityAI *, const TurretContext &context) override {
      positions += context._gunner != nullptr;
      return false;
    }
    int positions = 0;
  } count;
  Transport *vehicle = scope.vehicle;
  const RefArray<TurretType> &types = scope.type->GetTurrets();
  const Matrix3P orientation = vehicle->GetTransform().Orientation();
  for (auto _ : state) {
    for (int walk = 0; walk < 5; ++walk) vehicle->ForEachTurret(count);
    vehicle->EntityAIFull::SimulateAI(0.01f, 0);
    vehicle->GetDriver()->SimulateInVehicle(0.01f, 0, 1.0f);
    BasicGunnerSimulation gunners(0.01f, 0);
    vehicle->ForEachTurret(gunners);
    vehicle->GetCargoMan(0)->SimulateInVehicle(0.01f, 0, 1.0f);
    for (int i = 0; i < types.Size(); ++i) vehicle->GetTurrets()[i]->Simulate(*vehicle, *types[i], 0.01f, 0, orientation);
    vehicle->EntityAIFull::Simulate(0.01f, 0);
    benchmark::DoNotOptimize(count.positions);
    benchmark::ClobberMemory();
  }
}

} // namespace

BENCHMARK(BM_VehicleStep);
BENCHMARK(BM_SixTurretWalks);
BENCHMARK(BM_VehicleStepFloor);
BENCHMARK_MAIN();
