// Transport::SimulateContacts of an awake vehicle resting on flat terrain
// with the eight points of its geometry level in the ground and two object
// contacts, ns per step, beside the step's collision queries alone
// (Landscape::GroundCollision and Landscape::VehicleCollision of the same
// frame and the two object records). Aim: within 2 x of the queries. The
// step's required work (queries, the resolver of the object group, the crew
// step, the integration and the move) is timed as its floor.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "Es/Framework/appFrame.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/GroundVehicles/carCollisionsContactResolver.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportContacts.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "bench/vehicleBench.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace {

// The vehicle's geometry points lie this deep in the ground.
constexpr float BenchDepth = 0.1f;

class BenchObject : public Object {
public:
  explicit BenchObject(LODShapeWithShadow *shape) : Object(shape, CreateObjectId{}) {}
};

// The landscape's ground queries, and two fixed records against a static
// object in place of the object query.
class BenchHooks : public TransportContactHooks {
public:
  void ObjectContacts(Transport &, CollisionBuffer &result, const Matrix4P &) override {
    for (int i = 0; i < objects.Size(); ++i) result.Add(objects[i]);
  }
  CollisionBuffer objects;
};

struct BenchData {
  QuietFrame frame;
  World world;
  std::unique_ptr<Landscape> land;
  Ref<LODShapeWithShadow> model, objectModel;
  Ref<Transport> vehicle;
  Ref<Object> wall;
  BenchHooks hooks;
  Matrix4P start = MIdentity;

  BenchData() {
    GFrameFunctions = &frame;
    GWorld = &world;
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}}, "sea_*");
    land = vehiclebench::FlatLandscape();
    // The vehicle's model: mass 1000.
    model = vehiclebench::RingModel("vehicle", 1000);
    vehicle = new Transport(model.GetRef(), nullptr, CreateObjectId{});
    const float middle = vehiclebench::Middle;
    start.SetPosition(Vector3P(middle, land->SurfaceY(middle, middle) + 0.5f - BenchDepth, middle));
    objectModel = new LODShapeWithShadow();
    objectModel->SetName("wall");
    objectModel->_mass = 5000;
    objectModel->_invMass = 1.0f / 5000;
    wall = new BenchObject(objectModel);
    for (int i = 0; i < 2; ++i) {
      CollisionInfo &info = hooks.objects.Append();
      info.object = wall;
      info.pos = start.Position() + Vector3P(1.5f, 0, float(i) - 0.5f);
      info.dirOut = Vector3P(-1, 0, 0);
      info.under = 0.05f;
    }
    SetTransportContactHooks(&hooks);
  }
  // The vehicle back at its place, awake and still.
  void Reset() {
    vehicle->SetTransform(start);
    vehicle->SetSpeed(Vector3P(0, 0, 0));
    vehicle->SetStopped(false);
  }
};

BenchData &Data() {
  static BenchData data;
  return data;
}

void BM_SimulateContacts(benchmark::State &state) {
  BenchData &data = Data();
  data.Reset();
  data.vehicle->SimulateContacts(0.02f, 0);
  int64_t ground = 0;
  for (auto _ : state) {
    data.Reset();
    data.vehicle->SimulateContacts(0.02f, 0);
    ground += data.vehicle->GetLandContact();
  }
  if (ground != int64_t(state.iterations())) state.SkipWithError("the vehicle lost its ground contact");
  benchmark::DoNotOptimize(ground);
}
BENCHMARK(BM_SimulateContacts);

void BM_ContactQueriesAlone(benchmark::State &state) {
  BenchData &data = Data();
  GroundContactArray contacts;
  CollisionBuffer objects;
  int64_t records = 0;
  for (auto _ : state) {
    data.Reset();
    const Matrix4P frame = data.vehicle->PredictTransform(0.02f);
    contacts.Clear();
    objects.Clear();
    GLandscape->GroundCollision(contacts, data.vehicle, frame, 0.05f, 0, false, false);
    GLandscape->VehicleCollision(contacts, data.vehicle, frame, 0.05f, 0, false);
    data.hooks.ObjectContacts(*data.vehicle, objects, frame);
    records += contacts.Size() + objects.Size();
  }
  if (records != 18 * int64_t(state.iterations())) state.SkipWithError("not eight ground contacts per query");
  benchmark::DoNotOptimize(records);
}
BENCHMARK(BM_ContactQueriesAlone);

// The floor of the step: the same queries, the contact resolver of the
// object group, the crew step, the integration and the move into the frame,
// without the force sums, the crash test and the rest decision.
void BM_RequiredStepsFloor(benchmark::State &state) {
  BenchData &data = Data();
  GroundContactArray contacts;
  CollisionBuffer objects;
  int64_t records = 0;
  for (auto _ : state) {
    data.Reset();
    data.vehicle->Transport::Simulate(0.02f, 0);
    const Matrix4P frame = data.vehicle->PredictTransform(0.02f);
    contacts.Clear();
    objects.Clear();
    GLandscape->GroundCollision(contacts, data.vehicle, frame, 0.05f, 0, false, false);
    data.hooks.ObjectContacts(*data.vehicle, objects, frame);
    {
      CarCollisionsContactResolver resolver;
      resolver.AddContacts(0.02f, *data.vehicle, objects, 0, unsigned(objects.Size()));
      resolver.Solve();
    }
    data.vehicle->Move(frame);
    data.vehicle->IntegrateMotion(0.02f, VZero, VZero, Vector3P(0, -9806.6f, 0), VZero, 0);
    records += contacts.Size() + objects.Size();
  }
  benchmark::DoNotOptimize(records);
}
BENCHMARK(BM_RequiredStepsFloor);

} // namespace

BENCHMARK_MAIN();
