// Tank::Simulate of a tank driving at full thrust on flat terrain (its
// eight geometry points in the ground, no objects near), ns per step,
// beside the two calls the step cannot do without: the fine ground query
// (Landscape::GroundCollision) of the predicted frame and
// Entity::IntegrateMotion. Aim: within 2 x of the two bare calls. The floor
// adds what the step must also run: its bases' step and the move.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "lib/Landscape/groundContact.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Vehicles/tank.hpp"
#include "lib/Vehicles/tankType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace {

constexpr int TankBenchTerrain = 64, TankBenchLand = 16;
constexpr float TankBenchCell = 10.0f, TankBenchHeight = 20.0f;

// Mass 40000 and a geometry level of eight points on a ring 0.5 m under the
// origin.
Ref<LODShapeWithShadow> TankBenchModel() {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
  model->SetName("tracked");
  const float mass = 40000;
  model->_mass = mass;
  model->_invMass = 1 / mass;
  const float ix = mass / 12 * 17, iy = mass / 12 * 20, iz = mass / 12 * 5;
  model->_inertia.SetScale(ix, iy, iz);
  model->_invInertia.SetScale(1 / ix, 1 / iy, 1 / iz);
  Ref<Shape> geometry = new Shape();
  if (!geometry->Resize(8)) abort();
  for (int i = 0; i < 8; ++i) {
    const float a = float(i) * (6.2831853f / 8);
    geometry->SetPos(i) = Vector3P(1.5f * std::cos(a), -0.5f, 2.5f * std::sin(a));
  }
  geometry->CalculateMinMax();
  model->AddShape(geometry, 1e13f);
  model->_boundingSphere = 3;
  return model;
}

struct TankBenchData {
  QuietFrame frame;
  World world;
  std::unique_ptr<Landscape> land;
  Ref<LODShapeWithShadow> model;
  Ref<TankType> type;
  Ref<Tank> tank;
  Matrix4P start = MIdentity;

  TankBenchData() {
    GFrameFunctions = &frame;
    GWorld = &world;
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}}, "sea_*");
    land = std::make_unique<Landscape>(nullptr, nullptr, true);
    if (!land->SetDimensions(TankBenchLand, TankBenchLand, TankBenchTerrain, TankBenchTerrain,
                             TankBenchCell * float(TankBenchTerrain / TankBenchLand)))
      abort();
    for (int z = 0; z < TankBenchTerrain; ++z)
      for (int x = 0; x < TankBenchTerrain; ++x) land->SetHeight(x, z, TankBenchHeight);
    GLandscape = land.get();
    model = TankBenchModel();
    type = new TankType(ParamEntryPtr());
    type->SetShape(model);
    tank = new Tank(type, nullptr);
    const float middle = 0.5f * TankBenchCell * float(TankBenchTerrain);
    start.SetPosition(Vector3P(middle, land->SurfaceY(middle, middle) + 0.4f, middle));
  }
  // The tank back at its place, running, with full thrust wanted.
  void Reset() {
    tank->SetTransform(start);
    tank->SetSpeed(Vector3P(0, 0, 2));
    tank->SetStopped(false);
    tank->SetEngineOff(false);
    tank->SetFuelCapacity(100);
    tank->SetFuel(100);
    tank->SetThrustsWanted(1, 1);
    tank->SetThrusts(1, 1);
    tank->SetPilotBrake(false);
  }
};

TankBenchData &TankData() {
  static TankBenchData data;
  return data;
}

void BM_TankStep(benchmark::State &state) {
  TankBenchData &data = TankData();
  int64_t grounded = 0;
  for (auto _ : state) {
    data.Reset();
    data.tank->Simulate(0.02f, SimulationImportance(0));
    grounded += data.tank->GetLandContact();
  }
  if (grounded != int64_t(state.iterations())) state.SkipWithError("the tank lost its ground contact");
  benchmark::DoNotOptimize(grounded);
}
BENCHMARK(BM_TankStep);

void BM_GroundQueryAndIntegrationAlone(benchmark::State &state) {
  TankBenchData &data = TankData();
  GroundContactArray contacts;
  int64_t records = 0;
  for (auto _ : state) {
    data.Reset();
    const Matrix4P frame = data.tank->PredictTransform(0.02f);
    contacts.Clear();
    GLandscape->GroundCollision(contacts, data.tank, frame, 0.0f, 0.125f, true, false);
    data.tank->IntegrateMotion(0.02f, VZero, VZero, Vector3P(0, -392264.0f, 0), VZero, 0);
    records += contacts.Size();
  }
  benchmark::DoNotOptimize(records);
}
BENCHMARK(BM_GroundQueryAndIntegrationAlone);

// The floor of the step: the same two calls plus what the step must also
// run of its bases (the ground vehicle's step with the crew and sounds) and
// the move into the predicted frame, and the object query at the predicted
// frame (a tank on the owner's machine at precision 0 always asks it).
void BM_RequiredStepsFloor(benchmark::State &state) {
  TankBenchData &data = TankData();
  GroundContactArray contacts;
  int64_t records = 0;
  for (auto _ : state) {
    data.Reset();
    const Matrix4P frame = data.tank->PredictTransform(0.02f);
    contacts.Clear();
    GLandscape->GroundCollision(contacts, data.tank, frame, 0.0f, 0.125f, true, false);
    data.tank->IntegrateMotion(0.02f, VZero, VZero, Vector3P(0, -392264.0f, 0), VZero, 0);
    CollisionBuffer objects;
    GLandscape->StaticObjectCollision(objects, data.tank, frame, false, false);
    data.tank->Move(frame);
    data.tank->TankOrCar::Simulate(0.02f, SimulationImportance(0));
    records += contacts.Size();
  }
  benchmark::DoNotOptimize(records);
}
BENCHMARK(BM_RequiredStepsFloor);

} // namespace

BENCHMARK_MAIN();
