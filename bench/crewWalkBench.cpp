// The crew walk: Transport::FindTurretByGunner of the last gunner of a
// vehicle with a driver and eight turrets (four top-level turrets, each with
// one nested turret), nanoseconds per search, beside a loop over a flat
// array of the same nine position records with the same comparison, and
// the same flat records handed one by one to the search functor through
// its interface: the floor of the one virtual call per position that the
// walk makes.
#include <benchmark/benchmark.h>

#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "bench/benchWorldScope.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/turretFunctors.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

constexpr int Positions = 9;

const char CrewWalkBenchConfig[] = R"(
class BenchTurret { class Turrets { class Nested { class Turrets {}; }; }; };
class CfgVehicles {
  class BenchCrew { scope = 0; };
  class BenchCarrier {
    scope = 2; simulation = "tank"; hasDriver = 1;
    class Turrets { class A : BenchTurret {}; class B : BenchTurret {}; class C : BenchTurret {}; class D : BenchTurret {}; };
  };
};
)";

struct CrewWalkBenchScope {
  CrewWalkBenchScope() : globals(CrewWalkBenchConfig) {
    ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> "BenchCarrier";
    type = new TransportType(cls);
    type->Load(cls, "");
    ParamEntryPtr crewClass = *(Pars() >> "CfgVehicles") >> "BenchCrew";
    crewType = new EntityAITypePlain(crewClass);
    crewType->Load(crewClass, "");
    vehicle = new Transport(type, nullptr, true);
    vehicle->SetDriver(Crew());
    for (const Ref<Turret> &turret : vehicle->GetTurrets()) {
      turret->SetGunner(Crew());
      turret->GetTurrets()[0]->SetGunner(Crew());
      last = turret->GetTurrets()[0]->GetGunner();
    }
  }
  ~CrewWalkBenchScope() {
    vehicle->SetDriver(nullptr);
    for (const Ref<Turret> &turret : vehicle->GetTurrets()) {
      turret->SetGunner(nullptr);
      turret->GetTurrets()[0]->SetGunner(nullptr);
    }
    vehicle->CleanUp();
    vehicle = nullptr;
    crew.clear();
    crewType = nullptr;
    type = nullptr;
  }
  Person *Crew() {
    crew.push_back(new Person(nullptr, crewType, CreateObjectId{}));
    return crew.back();
  }
  BenchGlobalsScope globals;
  Ref<TransportType> type;
  Ref<EntityAITypePlain> crewType;
  Ref<Transport> vehicle;
  std::vector<Ref<Person>> crew;
  Person *last = nullptr;
};

void BM_FindTurretOfTheLastGunner(benchmark::State &state) {
  CrewWalkBenchScope scope;
  const EntityAIFull *vehicle = scope.vehicle;
  const Object *gunner = scope.last;
  TurretContext found;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gunner);
    const bool hit = vehicle->FindTurretByGunner(gunner, found);
    benchmark::DoNotOptimize(hit);
    benchmark::DoNotOptimize(found);
  }
  if (found._gunner != scope.last) state.SkipWithError("the walk did not find the last gunner");
}

void BM_FlatContextLoop(benchmark::State &state) {
  CrewWalkBenchScope scope;
  // The same nine records, in walk order, in one array.
  std::vector<TurretContext> records;
  records.reserve(Positions);
  struct Collect : ITurretFunc {
    explicit Collect(std::vector<TurretContext> &out) : records(out) {}
    bool operator()(EntityAI *, const TurretContext &context) override {
      records.push_back(context);
      return false;
    }
    std::vector<TurretContext> &records;
  } collect(records);
  scope.vehicle->ForEachTurret(collect);
  const Object *gunner = scope.last;
  TurretContext found;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gunner);
    bool hit = false;
    for (const TurretContext &context : records) {
      if (context._gunner != gunner) continue;
      found = context;
      hit = true;
      break;
    }
    benchmark::DoNotOptimize(hit);
    benchmark::DoNotOptimize(found);
  }
  if (records.size() != size_t(Positions) || found._gunner != scope.last)
    state.SkipWithError("the flat records do not hold the last gunner");
}

// The floor the walk's one virtual call per position sets: the same flat
// records, each handed to FindTurretFunc through its interface.
void BM_FlatVirtualCallLoop(benchmark::State &state) {
  CrewWalkBenchScope scope;
  std::vector<TurretContext> records;
  struct Collect : ITurretFunc {
    explicit Collect(std::vector<TurretContext> &out) : records(out) {}
    bool operator()(EntityAI *, const TurretContext &context) override {
      records.push_back(context);
      return false;
    }
    std::vector<TurretContext> &records;
  } collect(records);
  scope.vehicle->ForEachTurret(collect);
  TurretContext found;
  FindTurretFunc find(scope.last, &found);
  ITurretFunc *func = &find;
  EntityAI *vehicle = scope.vehicle;
  for (auto _ : state) {
    benchmark::DoNotOptimize(func);
    bool hit = false;
    for (const TurretContext &context : records)
      if ((hit = (*func)(vehicle, context))) break;
    benchmark::DoNotOptimize(hit);
    benchmark::DoNotOptimize(found);
  }
  if (found._gunner != scope.last) state.SkipWithError("the flat records do not hold the last gunner");
}

// The work each step of the walk must do, without the tree: the positions
// in one flat array, each step reading the turret's gunner (the cast of its
// object to a person) into a fresh context and handing it to the search
// functor through its interface.
void BM_FlatGunnerReadLoop(benchmark::State &state) {
  CrewWalkBenchScope scope;
  std::vector<Turret *> turrets;
  for (const Ref<Turret> &turret : scope.vehicle->GetTurrets()) {
    turrets.push_back(turret);
    turrets.push_back(turret->GetTurrets()[0]);
  }
  TurretContext found;
  FindTurretFunc find(scope.last, &found);
  ITurretFunc *func = &find;
  Transport *vehicle = scope.vehicle;
  for (auto _ : state) {
    benchmark::DoNotOptimize(func);
    TurretContext driver;
    driver._gunner = vehicle->GetDriver();
    driver._weapons = &vehicle->GetWeaponsState();
    bool hit = (*func)(vehicle, driver);
    for (size_t i = 0; i < turrets.size() && !hit; ++i) {
      TurretContext context;
      context._turret = turrets[i];
      context._gunner = turrets[i]->GetGunner();
      context._weapons = &turrets[i]->GetWeaponsState();
      hit = (*func)(vehicle, context);
    }
    benchmark::DoNotOptimize(hit);
    benchmark::DoNotOptimize(found);
  }
  if (found._gunner != scope.last) state.SkipWithError("the flat positions do not hold the last gunner");
}

} // namespace

BENCHMARK(BM_FindTurretOfTheLastGunner);
BENCHMARK(BM_FlatContextLoop);
BENCHMARK(BM_FlatVirtualCallLoop);
BENCHMARK(BM_FlatGunnerReadLoop);

BENCHMARK_MAIN();
