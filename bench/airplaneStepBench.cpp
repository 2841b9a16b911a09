// Airplane::Simulate of 200 airplanes cruising at 1000 m (no ground, no
// objects near), 1000 steps of 20 ms each, in airplane steps per second,
// beside Entity::IntegrateMotion alone on the same bodies. Aim: within 3 x
// of the bare integration. The floor adds what the step must also run
// besides its own arithmetic: the prediction of the frame, the move into
// it, and the crewed vehicle's and the flag's steps.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "lib/Shape/shape.hpp"
#include "lib/AirVehicles/airplane.hpp"
#include "lib/AirVehicles/airplaneType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

constexpr int AirBenchPlanes = 200, AirBenchSteps = 1000;
constexpr float AirBenchStep = 0.02f;

// A type of top speed 100 m/s and landing speed 50 m/s with a plain
// envelope, gear, flaps and air brake.
class AirBenchType : public AirplaneType {
public:
  AirBenchType() : AirplaneType(ParamEntryPtr()) {
    _maxSpeed = 360;
    _landingSpeed = 50;
    _stallSpeed = 32.5f;
    _altFullForce = 5000;
    _altNoForce = 13000;
    _gearRetracting = true;
    _flaps = true;
    _airBrake = true;
    _aileronSensitivity = _elevatorSensitivity = _wheelSteeringSensitivity = 1;
    _flapsFrictionCoef = 0.5f;
    _gearDownSpeed = _gearUpSpeed = 0.25f;
    const float envelope[] = {0, 0.5f, 1.0f, 1.2f, 1.0f};
    for (float e : envelope) _envelope.Add(e);
  }
};

// Mass 10000, radius 6, one geometry point.
Ref<LODShapeWithShadow> AirBenchModel() {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
  model->SetName("flyer");
  const float mass = 10000;
  model->_mass = mass;
  model->_invMass = 1 / mass;
  const float ix = mass / 12 * 40, iy = mass / 12 * 60, iz = mass / 12 * 30;
  model->_inertia.SetScale(ix, iy, iz);
  model->_invInertia.SetScale(1 / ix, 1 / iy, 1 / iz);
  Ref<Shape> geometry = new Shape();
  if (!geometry->Resize(1)) abort();
  geometry->SetPos(0) = Vector3P(0, -1, 0);
  geometry->CalculateMinMax();
  model->AddShape(geometry, 1e13f);
  model->_boundingSphere = 6;
  return model;
}

struct AirBenchData {
  QuietFrame frame;
  World world;
  Ref<LODShapeWithShadow> model;
  Ref<AirBenchType> type;
  std::vector<Ref<Airplane>> planes;

  AirBenchData() {
    GFrameFunctions = &frame;
    GWorld = &world;
    GLandscape = nullptr;
    model = AirBenchModel();
    type = new AirBenchType();
    type->SetShape(model);
    for (int i = 0; i < AirBenchPlanes; ++i) planes.push_back(new Airplane(type, nullptr, false));
  }
  // Every airplane back at its place, cruising with its gear up.
  void Reset() {
    for (int i = 0; i < AirBenchPlanes; ++i) {
      Airplane &plane = *planes[i];
      Matrix4P start = MIdentity;
      start.SetPosition(Vector3P(float(i % 20) * 200.0f, 1000.0f, float(i / 20) * 200.0f));
      plane.SetTransform(start);
      plane.SetSpeed(Vector3P(0, 0, 80));
      plane.SetStopped(false);
      plane.SetEngineOff(false);
      plane.SetFuelCapacity(1e6f);
      plane.SetFuel(1e6f);
      plane.SetContacts(false, false, false);
      plane.SetPilotGear(false);
      plane.SetPilotBrake(0);
      plane.SetThrustWanted(0.7f);
      plane.SetElevatorWanted(0.05f);
      plane.SetAileronWanted(0.02f);
    }
  }
};

AirBenchData &AirData() {
  static AirBenchData data;
  return data;
}

void BM_AirplaneSteps(benchmark::State &state) {
  AirBenchData &data = AirData();
  int64_t flying = 0;
  for (auto _ : state) {
    state.PauseTiming();
    data.Reset();
    state.ResumeTiming();
    for (int step = 0; step < AirBenchSteps; ++step)
      for (const Ref<Airplane> &plane : data.planes) plane->Simulate(AirBenchStep, SimulationImportance(0));
    for (const Ref<Airplane> &plane : data.planes) flying += !plane->GetLandContact();
  }
  if (flying != int64_t(state.iterations()) * AirBenchPlanes) state.SkipWithError("an airplane touched down");
  state.SetItemsProcessed(state.iterations() * AirBenchPlanes * AirBenchSteps);
  benchmark::DoNotOptimize(flying);
}
BENCHMARK(BM_AirplaneSteps)->Unit(benchmark::kMillisecond);

void BM_IntegrateMotionAlone(benchmark::State &state) {
  AirBenchData &data = AirData();
  const Vector3P force(0, -98066.0f + 90000.0f, 20000.0f), torque(1000, 0, 500), drag(0, 0, 15000);
  for (auto _ : state) {
    state.PauseTiming();
    data.Reset();
    state.ResumeTiming();
    for (int step = 0; step < AirBenchSteps; ++step)
      for (const Ref<Airplane> &plane : data.planes)
        plane->IntegrateMotion(AirBenchStep, drag, plane->GetAngMomentum() * 2.0f, force, torque, 0.0f);
  }
  state.SetItemsProcessed(state.iterations() * AirBenchPlanes * AirBenchSteps);
}
BENCHMARK(BM_IntegrateMotionAlone)->Unit(benchmark::kMillisecond);

// The calls the step cannot leave out besides its own arithmetic.
void BM_RequiredStepsFloor(benchmark::State &state) {
  AirBenchData &data = AirData();
  const Vector3P force(0, -98066.0f + 90000.0f, 20000.0f), torque(1000, 0, 500), drag(0, 0, 15000);
  for (auto _ : state) {
    state.PauseTiming();
    data.Reset();
    state.ResumeTiming();
    for (int step = 0; step < AirBenchSteps; ++step)
      for (const Ref<Airplane> &plane : data.planes) {
        Matrix4P predicted;
        plane->GetPredictedFrame(predicted, AirBenchStep);
        plane->IntegrateMotion(AirBenchStep, drag, plane->GetAngMomentum() * 2.0f, force, torque, 0.0f);
        plane->Move(predicted);
        plane->Transport::Simulate(AirBenchStep, SimulationImportance(0));
        plane->SimulateFlag(AirBenchStep, SimulationImportance(0));
      }
  }
  state.SetItemsProcessed(state.iterations() * AirBenchPlanes * AirBenchSteps);
}
BENCHMARK(BM_RequiredStepsFloor)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
