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
#include "lib/GroundVehicles/tank.hpp"
#include "lib/GroundVehicles/tankType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "bench/vehicleBench.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace {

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
    land = vehiclebench::FlatLandscape();
    // Mass 40000.
    model = vehiclebench::RingModel("tracked", 40000);
    type = new TankType(ParamEntryPtr());
    type->SetShape(model);
    tank = new Tank(type, nullptr);
    const float middle = vehiclebench::Middle;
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

// The two calls the step cannot do without, at the predicted frame; the
// frame.
Matrix4P GroundQueryAndIntegration(TankBenchData &data, GroundContactArray &contacts) {
  const Matrix4P frame = data.tank->PredictTransform(0.02f);
  contacts.Clear();
  GLandscape->GroundCollision(contacts, data.tank, frame, 0.0f, 0.125f, true, false);
  data.tank->IntegrateMotion(0.02f, VZero, VZero, Vector3P(0, -392264.0f, 0), VZero, 0);
  return frame;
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
    GroundQueryAndIntegration(data, contacts);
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
    const Matrix4P frame = GroundQueryAndIntegration(data, contacts);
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
