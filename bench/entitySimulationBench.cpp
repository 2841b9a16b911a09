// The entity step drivers and the rigid-body integration.
// Drivers: 10,000 entities with a trivial Simulate stepped by SimulateSteps
// (step 1/15 s) over 600 frames of 1/60 s, the world's frame number
// advancing each frame; beside it a plain loop calling the same Simulate
// the same number of times. Both report entity steps per second; the
// drivers also their calls per second (four calls per step). A third loop
// only adds the frame time to every entity every frame: what any driver
// costs before it steps. A fourth makes the same driver calls with no step
// due.
// Integration: IntegrateMotion for 1,000,000 calls beside a plain Euler
// step of the same vectors and matrices (the speed taken into model space
// and back, the inertia turned into world space); both report calls per
// second.
#include <benchmark/benchmark.h>

#include <vector>

#include "lib/Entities/entity.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr int DriverEntities = 10000;
constexpr int DriverFrames = 600;
constexpr float FrameTime = 1.0f / 60.0f;
constexpr int IntegrateCalls = 1000000;

// An entity whose step only adds up its time.
class TrivialEntity : public Entity {
public:
  using Entity::Entity;
  void Simulate(float deltaT, SimulationImportance) override {
    _time += deltaT;
    ++_steps;
  }
  int Steps() const { return _steps; }
  // Only what every driver call must do: add the frame time.
  void AddFrameTime(float deltaT) { _simulationSkipped += deltaT; }

private:
  float _time = 0;
  int _steps = 0;
};

Ref<EntityType> BenchType() { return VehicleTypes().New("#benchsimulation"); }

std::vector<Ref<TrivialEntity>> MakeEntities(EntityType *type) {
  std::vector<Ref<TrivialEntity>> entities;
  entities.reserve(DriverEntities);
  for (int i = 0; i < DriverEntities; ++i) entities.push_back(new TrivialEntity(nullptr, type, CreateObjectId{}));
  return entities;
}

// The world while the benchmark runs: only its frame number is used.
class BenchWorldScope {
public:
  BenchWorldScope() : _previous(GWorld) { GWorld = &world; }
  ~BenchWorldScope() { GWorld = _previous; }
  World world;

private:
  World *_previous;
};

void BM_SimulateStepsDrivers(benchmark::State &state) {
  BenchWorldScope scope;
  Ref<EntityType> type = BenchType();
  int64_t steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Ref<TrivialEntity>> entities = MakeEntities(type);
    state.ResumeTiming();
    for (int frame = 0; frame < DriverFrames; ++frame) {
      scope.world.SetFrameNumber(frame + 1);
      for (const Ref<TrivialEntity> &entity : entities) entity->SimulateSteps(FrameTime, 0);
    }
    state.PauseTiming();
    for (const Ref<TrivialEntity> &entity : entities) steps += entity->Steps();
    entities.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(steps);
  // Each entity is visited every frame, stepping or not.
  state.counters["driver_calls"] = benchmark::Counter(
      double(state.iterations()) * DriverFrames * DriverEntities, benchmark::Counter::kIsRate);
}

void BM_PlainSimulateLoop(benchmark::State &state) {
  Ref<EntityType> type = BenchType();
  // As many calls as the drivers make: one per whole step in the time.
  const int stepsPerEntity = int(float(DriverFrames) * FrameTime / Entity::DefaultSimulationPrecision + 0.001f);
  int64_t steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Ref<TrivialEntity>> entities = MakeEntities(type);
    std::vector<Entity *> plain;
    for (const Ref<TrivialEntity> &entity : entities) plain.push_back(entity.GetRef());
    state.ResumeTiming();
    for (int s = 0; s < stepsPerEntity; ++s)
      for (Entity *entity : plain) entity->Simulate(Entity::DefaultSimulationPrecision, 0);
    state.PauseTiming();
    for (const Ref<TrivialEntity> &entity : entities) steps += entity->Steps();
    entities.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(steps);
}

// The least any driver does: every entity visited every frame and the
// frame time added to its accumulated time, without a step. The drivers
// cost at least this plus the plain loop's steps.
void BM_FrameTimeOnlyFloor(benchmark::State &state) {
  BenchWorldScope scope;
  Ref<EntityType> type = BenchType();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Ref<TrivialEntity>> entities = MakeEntities(type);
    state.ResumeTiming();
    for (int frame = 0; frame < DriverFrames; ++frame) {
      scope.world.SetFrameNumber(frame + 1);
      for (const Ref<TrivialEntity> &entity : entities) entity->AddFrameTime(FrameTime);
    }
    benchmark::DoNotOptimize(entities.front()->GetSimulationSkipped());
    state.PauseTiming();
    entities.clear();
    state.ResumeTiming();
  }
}

Ref<LODShapeWithShadow> BenchBody() {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
  model->SetName("benchbody");
  model->_mass = 1000;
  model->_invMass = 0.001f;
  model->_inertia.SetScale(2000, 4000, 1000);
  model->_invInertia.SetScale(0.0005f, 0.00025f, 0.001f);
  return model;
}

void BM_IntegrateMotion(benchmark::State &state) {
  Ref<EntityType> type = BenchType();
  Ref<Entity> entity = new Entity(BenchBody(), type, CreateObjectId{});
  const Vector3P friction(50, 10, 20), angularFriction(5, 5, 5), force(100, -9800, 300), torque(10, 20, 30);
  for (auto _ : state) {
    for (int i = 0; i < IntegrateCalls; ++i)
      entity->IntegrateMotion(0.01f, friction, angularFriction, force, torque, 0);
    benchmark::DoNotOptimize(entity->GetSpeed());
  }
  state.SetItemsProcessed(state.iterations() * IntegrateCalls);
}

void BM_PlainEulerStep(benchmark::State &state) {
  const Ref<LODShapeWithShadow> body = BenchBody();
  const float invMass = body->_invMass;
  const Matrix4P frame = MIdentity;
  const Matrix4P inverse = frame.InverseGeneral();
  const Vector3P force(100, -9800, 300), torque(10, 20, 30);
  Vector3P speed(0, 0, 0), modelSpeed(0, 0, 0), momentum(0, 0, 0), angVelocity(0, 0, 0);
  Matrix3P invInertia;
  for (auto _ : state) {
    for (int i = 0; i < IntegrateCalls; ++i) {
      // The speed integrated in model space, as the entity does.
      Vector3P v = inverse.Rotate(speed);
      v += inverse.Rotate(force * invMass) * 0.01f;
      speed = frame.Rotate(v);
      momentum += torque * 0.01f;
      invInertia = frame.Orientation() * body->_invInertia * frame.Orientation().Transposed();
      angVelocity = invInertia * momentum;
      modelSpeed = inverse.Rotate(speed);
      benchmark::DoNotOptimize(angVelocity);
      benchmark::DoNotOptimize(modelSpeed);
    }
  }
  state.SetItemsProcessed(state.iterations() * IntegrateCalls);
}

// The drivers' inline path alone: the same calls with a step length no
// frame time reaches, so no step falls due. Beside the add-only loop it
// shows what the driver's own test costs.
void BM_DriversWithoutSteps(benchmark::State &state) {
  BenchWorldScope scope;
  Ref<EntityType> type = BenchType();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Ref<TrivialEntity>> entities = MakeEntities(type);
    for (const Ref<TrivialEntity> &entity : entities) entity->SetSimulationPrecision(1e9f);
    state.ResumeTiming();
    for (int frame = 0; frame < DriverFrames; ++frame) {
      scope.world.SetFrameNumber(frame + 1);
      for (const Ref<TrivialEntity> &entity : entities) entity->SimulateSteps(FrameTime, 0);
    }
    benchmark::DoNotOptimize(entities.front()->GetSimulationSkipped());
    state.PauseTiming();
    entities.clear();
    state.ResumeTiming();
  }
}

} // namespace

BENCHMARK(BM_SimulateStepsDrivers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSimulateLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameTimeOnlyFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DriversWithoutSteps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntegrateMotion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainEulerStep)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
