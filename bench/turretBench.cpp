// The turret step: Turret::Simulate of a stabilised two-level turret tree
// (a top-level turret with one nested turret, both manned by gunners with
// brains and chasing a wanted aim that keeps moving) beside a plain loop of
// six 3x3 matrix products and four atan2f calls per turret, the handful of
// products and trigonometric calls a turret step stands for. Both report
// turret steps per second.
#include <benchmark/benchmark.h>

#include <cmath>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

constexpr int TurretSteps = 10000;

const char TurretBenchConfig[] = R"(
class CfgVehicles {
  class BenchSoldier { scope = 0; };
  class BenchVehicle {
    scope = 2; simulation = "tank"; hasDriver = 1;
    class Turrets {
      class Main {
        minElev = -5; maxElev = 25; minTurn = -360; maxTurn = 360; maxHorizontalRotSpeed = 1.2;
        maxVerticalRotSpeed = 0.8; stabilizedInAxes = 3; outGunnerMayFire = 1; inGunnerMayFire = 1;
        startEngine = 1; lockWhenVehicleSpeed = -1;
        class Turrets {
          class Top { minElev = -10; maxElev = 60; minTurn = -90; maxTurn = 90; maxHorizontalRotSpeed = 1;
                      maxVerticalRotSpeed = 1; outGunnerMayFire = 1; inGunnerMayFire = 1; class Turrets {}; };
        };
      };
    };
  };
};
)";

// The configuration, the world and a quiet frame while a benchmark runs.
struct TurretBenchScope {
  TurretBenchScope() {
    previousFrame = GFrameFunctions;
    GFrameFunctions = &quiet;
    previousEngine = GEngine;
    GEngine = &engine;
    previousWorld = GWorld;
    GWorld = &world;
    Pars().Clear();
    (void)Pars().ParseText(TurretBenchConfig, sizeof TurretBenchConfig - 1, "config.cpp");
  }
  ~TurretBenchScope() {
    Pars().Clear();
    GWorld = previousWorld;
    GEngine = previousEngine;
    GFrameFunctions = previousFrame;
  }
  QuietFrame quiet;
  EngineDummy engine;
  World world;
  AppFrameFunctions *previousFrame;
  Engine *previousEngine;
  World *previousWorld;
};

Ref<Person> BenchGunner(EntityAIType *type, int32_t id) {
  Ref<Person> person = new Person(nullptr, type, CreateObjectId{id, ObjectId(id)});
  Ref<AIUnit> unit = new AIUnit(person);
  unit->SetAbility(1);
  person->SetUnit(unit);
  return person;
}

void BM_TurretSimulate(benchmark::State &state) {
  TurretBenchScope scope;
  ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> "BenchVehicle";
  Ref<TransportType> type = new TransportType(cls);
  type->Load(cls, "");
  ParamEntryPtr soldierClass = *(Pars() >> "CfgVehicles") >> "BenchSoldier";
  Ref<EntityAITypePlain> soldier = new EntityAITypePlain(soldierClass);
  soldier->Load(soldierClass, "");
  {
    Ref<Transport> vehicle = new Transport(type, nullptr, true);
    Turret &turret = *vehicle->GetTurrets()[0];
    Turret &nested = *turret.GetTurrets()[0];
    const TurretType &turretType = *type->GetTurrets()[0];
    turret.SetGunner(BenchGunner(soldier, 501));
    nested.SetGunner(BenchGunner(soldier, 502));
    Matrix3P parent;
    parent.SetRotationY(0.2f);
    int moving = 0;
    for (auto _ : state) {
      for (int i = 0; i < TurretSteps; ++i) {
        // The aim keeps moving so the turrets never settle.
        turret._yRotWanted = std::sin(float(i) * 0.01f) * 2.0f;
        nested._xRotWanted = std::cos(float(i) * 0.013f) * 0.5f;
        moving += turret.Simulate(*vehicle, turretType, 0.02f, 0, parent);
      }
      benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(moving);
    turret.SetGunner(nullptr);
    nested.SetGunner(nullptr);
    vehicle->CleanUp();
  }
  // Two turrets per step.
  state.SetItemsProcessed(state.iterations() * TurretSteps * 2);
}

void BM_PlainTurretMath(benchmark::State &state) {
  Matrix3P a, b;
  a.SetRotationY(0.2f);
  b.SetRotationX(0.1f);
  float sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < TurretSteps * 2; ++i) {
      const float t = float(i) * 0.001f;
      Matrix3P m = a * b;
      for (int k = 0; k < 5; ++k) m = m * a;
      const Vector3P d = m * Vector3P(t, 0.5f, 1);
      sum += atan2f(d.X(), d.Z()) + atan2f(d.Y(), d.Z()) + atan2f(d.X() + t, d.Y()) + atan2f(t, d.Z());
      b.SetDirection(Vector3P(0, std::sin(t), std::cos(t)));
    }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * TurretSteps * 2);
}

} // namespace

BENCHMARK(BM_TurretSimulate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTurretMath)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
