// The exhaust smoke of the ground and water vehicles: TankOrCar::
// SimulateCommon of 500 vehicles with four exhausts each, vehicle steps per
// second, beside the same loop that only builds the eight-float vectors of
// the exhausts from plain values and writes them to an array, and beside
// the floor: the vectors built from the vehicles' own answers and handed to
// their emitters. The emitters are bound to an effect class without
// entries, so feeding one costs only taking its values: what is timed is
// the step itself.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <optional>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/GroundVehicles/tankOrCar.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"

namespace {

constexpr int ExhaustBenchVehicles = 500;
constexpr int ExhaustBenchExhausts = 4;

const char ExhaustBenchConfig[] = R"(
class CfgVehicles {
  class BenchCar {
    scope = 2; simulation = "car"; hasDriver = 1; canFloat = 0;
    leftDustEffect = "BenchFx"; rightDustEffect = "BenchFx"; leftWaterEffect = "BenchFx"; rightWaterEffect = "BenchFx";
    class Turrets {};
  };
};
class BenchFx {};
)";

// A type whose exhausts the benchmark sets (no model is loaded).
class ExhaustBenchType : public TankOrCarType {
public:
  using TankOrCarType::TankOrCarType;
  void AddExhaust(const Vector3P &position, const Vector3P &direction) {
    ExhaustInfo &info = _exhausts.Access(_exhausts.Size());
    info.position = position;
    info.direction = direction;
    info.effect = "BenchFx";
  }
};

class ExhaustBenchCar : public TankOrCar {
public:
  using TankOrCar::TankOrCar;
  float GetThrustWanted() const override { return thrustWanted; }
  float GetThrust() const override { return thrust; }
  void SetMoving(const Vector3P &speed) { SetSpeed(speed); }
  float thrustWanted = 0.6f;
  float thrust = 0.5f;
};

struct ExhaustBenchScope {
  ExhaustBenchScope() {
    previousFrame = GFrameFunctions;
    GFrameFunctions = &quiet;
    previousEngine = GEngine;
    GEngine = &engine;
    previousWorld = GWorld;
    GWorld = &world.emplace();
    previousScene = GScene;
    GScene = &scene;
    previousView = GViewDistance;
    GViewDistance = 5000;
    Pars().Clear();
    (void)Pars().ParseText(ExhaustBenchConfig, sizeof ExhaustBenchConfig - 1, "config.cpp");
    ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> "BenchCar";
    type = new ExhaustBenchType(cls);
    type->Load(cls, "");
    // The first vehicle makes the type take its (empty) model, which
    // lists the model's exhausts anew: the benchmark's come after it.
    warmUp = new ExhaustBenchCar(type, nullptr);
    for (int i = 0; i < ExhaustBenchExhausts; ++i)
      type->AddExhaust(Vector3P(float(i) - 1.5f, 0.5f, -4), Vector3P(0.1f * float(i), 0, -1).Normalized());
    for (int i = 0; i < ExhaustBenchVehicles; ++i) {
      Ref<ExhaustBenchCar> car = new ExhaustBenchCar(type, nullptr);
      Matrix3P orientation;
      orientation.SetDirectionAndUp(Vector3P(float(i % 7) - 3, 0, 5).Normalized(), Vector3P(0, 1, 0));
      car->SetOrientation(orientation);
      car->SetPosition(Vector3P(float(i % 25) * 20, 0, float(i / 25) * 20));
      car->SetMoving(Vector3P(0, 0, float(i % 10)));
      car->SetEngineOff(false);
      car->SetDamageValue(float(i % 4) * 0.3f);
      cars.push_back(car);
    }
  }
  ~ExhaustBenchScope() {
    for (const Ref<ExhaustBenchCar> &car : cars) car->CleanUp();
    cars.clear();
    warmUp->CleanUp();
    warmUp = nullptr;
    type = nullptr;
    Pars().Clear();
    world.reset();
    GViewDistance = previousView;
    GScene = previousScene;
    GWorld = previousWorld;
    GEngine = previousEngine;
    GFrameFunctions = previousFrame;
  }
  QuietFrame quiet;
  EngineDummy engine;
  SceneDouble scene;
  std::optional<World> world;
  Ref<ExhaustBenchType> type;
  std::vector<Ref<ExhaustBenchCar>> cars;
  Ref<ExhaustBenchCar> warmUp;
  AppFrameFunctions *previousFrame;
  Engine *previousEngine;
  World *previousWorld;
  AbstractScene *previousScene;
  float previousView;
};

void BM_SimulateCommon(benchmark::State &state) {
  ExhaustBenchScope scope;
  for (auto _ : state) {
    for (const Ref<ExhaustBenchCar> &car : scope.cars) car->SimulateCommon(0.01f, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * ExhaustBenchVehicles);
  // Every exhaust of every vehicle was fed in every step.
  int64_t feeds = 0;
  for (const Ref<ExhaustBenchCar> &car : scope.cars)
    for (const EffectsSource &emitter : car->GetExhaustEmitters()) feeds += emitter.GetFeedCount();
  state.counters["feedsPerStep"] = double(feeds) / double(state.iterations() * ExhaustBenchVehicles);
}

// The same values from plain records: thrust, wanted thrust, damage, mass,
// orientation and speed of each vehicle, the exhausts' position and
// direction, written as eight floats per exhaust.
void BM_BareExhaustVectors(benchmark::State &state) {
  ExhaustBenchScope scope;
  struct Plain {
    float thrust, wanted, damage, mass;
    Matrix3P orientation;
    Vector3P speed;
  };
  std::vector<Plain> plain;
  for (const Ref<ExhaustBenchCar> &car : scope.cars)
    plain.push_back(Plain{car->thrust, car->thrustWanted, car->GetTotalDamage(), car->GetMass(),
                          car->Transform().Orientation(), car->GetSpeed()});
  const AutoArray<ExhaustInfo> &exhausts = scope.type->GetExhausts();
  std::vector<float> out(size_t(ExhaustBenchVehicles) * ExhaustBenchExhausts * 8);
  for (auto _ : state) {
    float *o = out.data();
    for (const Plain &p : plain)
      for (int i = 0; i < exhausts.Size(); ++i) {
        const float d = std::min(p.damage, 1.0f);
        const float a = std::clamp(p.wanted - p.thrust, 0.0f, 0.2f);
        const float e = p.thrust * 0.3f + a * 3.0f + 0.1f;
        const float s = 9.0f * std::min(p.mass * 0.0000625f * 0.3f, 1.0f);
        const Vector3P v = p.orientation * exhausts[i].direction * s + p.speed;
        const Vector3P &pos = exhausts[i].position;
        o[0] = (e + 0.2f * d) * (1.0f + d);
        o[1] = d;
        o[2] = pos.X();
        o[3] = pos.Y();
        o[4] = pos.Z();
        o[5] = v.X();
        o[6] = v.Y();
        o[7] = v.Z();
        o += 8;
      }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * ExhaustBenchVehicles);
}

// The floor of the step: the same vectors built from what the step must ask
// each vehicle (camera range, engine, damage, thrusts, mass, speed and
// orientation) and handed to its emitters, without the step's own checks.
void BM_ExhaustFloor(benchmark::State &state) {
  ExhaustBenchScope scope;
  const AutoArray<ExhaustInfo> &exhausts = scope.type->GetExhausts();
  std::vector<EffectsSource *> emitters;
  for (const Ref<ExhaustBenchCar> &car : scope.cars)
    for (const EffectsSource &emitter : car->GetExhaustEmitters()) emitters.push_back(const_cast<EffectsSource *>(&emitter));
  for (auto _ : state) {
    EffectsSource **emitter = emitters.data();
    for (const Ref<ExhaustBenchCar> &car : scope.cars) {
      if (!car->IsInRangeOfCamera(FLT_MAX) || !car->IsEngineOn()) continue;
      const float d = std::min(car->GetTotalDamage(), 1.0f);
      const float thrust = car->GetThrust();
      const float a = std::clamp(car->GetThrustWanted() - thrust, 0.0f, 0.2f);
      const float e = thrust * 0.3f + a * 3.0f + 0.1f;
      const float s = 9.0f * std::min(car->GetMass() * 0.0000625f * 0.3f, 1.0f);
      float v8[8] = {(e + 0.2f * d) * (1.0f + d), d};
      for (int i = 0; i < exhausts.Size(); ++i) {
        const Vector3P v = car->Transform().Rotate(exhausts[i].direction) * s + car->GetSpeed();
        v8[2] = exhausts[i].position.X();
        v8[3] = exhausts[i].position.Y();
        v8[4] = exhausts[i].position.Z();
        v8[5] = v.X();
        v8[6] = v.Y();
        v8[7] = v.Z();
        (*emitter++)->Update(0.01f, 0, v8, 8);
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * ExhaustBenchVehicles);
}

} // namespace

BENCHMARK(BM_SimulateCommon);
BENCHMARK(BM_ExhaustFloor);
BENCHMARK(BM_BareExhaustVectors);
BENCHMARK_MAIN();
