// The boat's whole step: a light boat (2000 kg, shape size 10) running at
// 5 m/s with both engines at 0.8 and eight hull points 0.5 m in the water,
// no objects, its integration done; ns per step. Beside it the
// motorcycle's whole step over its two sprung ground contacts, the ground
// vehicle step the boat's is held against (aim: within 2 x).
#include <benchmark/benchmark.h>

#include "bench/benchWorldScope.hpp"
#include "bench/motorcycleBenchRig.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/GroundVehicles/ship.hpp"
#include "lib/GroundVehicles/shipType.hpp"
#include "lib/Vehicles/transportContacts.hpp"

namespace {

constexpr float BoatMass = 2000;
constexpr float BoatStep = 0.02f;

const char BoatConfig[] = R"(
class CfgVehicles {
  class BenchBoat {
    scope = 2; simulation = "ship"; maxSpeed = 36; armor = 10; canFloat = 1; fuelCapacity = 100;
    leftDustEffect = ""; rightDustEffect = ""; leftWaterEffect = ""; rightWaterEffect = "";
    leftEngineEffect = ""; rightEngineEffect = "";
    pointPilot = ""; pointCommander = ""; memoryPointsLeftEngineEffect = ""; memoryPointsRightEngineEffect = "";
  };
};
)";

// A boat type of shape size 10, kept when the model data are bound.
class BenchShipType : public ShipType {
public:
  using ShipType::ShipType;
  void InitShape() override {
    ShipType::InitShape();
    _shapeSize = 10;
  }
};

// A boat whose throttles the bench sets.
class BenchShip : public Ship {
public:
  using Ship::Ship;
  void SetThrusts(float left, float right) {
    _thrustL = _thrustLWanted = left;
    _thrustR = _thrustRWanted = right;
  }
};

// The boat's water contacts at every ground query, no objects; the
// integration is the entity's own.
class BoatHooks : public TransportContactHooks {
public:
  int LevelContacts(Transport &, GroundContactArray &result, const Matrix4P &, float, float, bool) override {
    for (int i = 0; i < ground.Size(); ++i) result.Add(ground[i]);
    return ground.Size();
  }
  void ObjectContacts(Transport &, CollisionBuffer &, const Matrix4P &) override {}
  GroundContactArray ground;
};

struct BoatRig {
  BoatRig() : globals(BoatConfig) {
    model = new LODShapeWithShadow();
    model->SetName(RString("hull"));
    model->_mass = BoatMass;
    model->_invMass = 1 / BoatMass;
    model->_inertia.SetScale(BoatMass, BoatMass, BoatMass);
    model->_invInertia.SetScale(1 / BoatMass, 1 / BoatMass, 1 / BoatMass);
    model->_boundingSphere = 5;
    ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> "BenchBoat";
    type = new BenchShipType(cls);
    type->Load(cls, "");
    type->SetShape(model);
    boat = new BenchShip(type, nullptr);
    for (int i = 0; i < 8; ++i) {
      GroundContactInfo &info = hooks.ground.Append();
      info.pos = Vector3P(i & 1 ? 1.0f : -1.0f, -1, float(i / 2) * 2.0f - 3.0f);
      info.depth = 1.0f;
      info.water = 1;
      info.vertex = i;
    }
    previousHooks = SetTransportContactHooks(&hooks);
  }
  ~BoatRig() {
    SetTransportContactHooks(previousHooks);
    boat = nullptr;
    type = nullptr;
    model = nullptr;
  }
  BoatRig(const BoatRig &) = delete;
  BoatRig &operator=(const BoatRig &) = delete;

  // Back at the start, running, in water since the last step.
  void Reset() {
    boat->SetTransform(MIdentity);
    boat->SetSpeed(Vector3P(0, 0, 5));
    boat->SetEngineOff(false);
    boat->SetFuelCapacity(100);
    boat->SetFuel(100);
    boat->SetPilotBrake(false);
    boat->SetContacts(false, false, true);
    boat->SetThrusts(0.8f, 0.8f);
  }

  BenchGlobalsScope globals;
  Ref<LODShapeWithShadow> model;
  Ref<BenchShipType> type;
  Ref<BenchShip> boat;
  BoatHooks hooks;
  TransportContactHooks *previousHooks = nullptr;
};

void BM_ShipSimulateStep(benchmark::State &state) {
  BoatRig rig;
  int64_t floating = 0;
  for (auto _ : state) {
    rig.Reset();
    rig.boat->Simulate(BoatStep, SimulationImportance(0));
    floating += rig.boat->GetWaterContact();
  }
  if (floating != int64_t(state.iterations())) state.SkipWithError("the boat lost its water contact");
  benchmark::DoNotOptimize(floating);
}

void BM_MotorcycleStepBeside(benchmark::State &state) {
  motorcyclebench::BikeRig rig;
  for (auto _ : state) {
    rig.StepOnce();
    benchmark::DoNotOptimize(rig.bike->GetSpeed());
  }
}

} // namespace

BENCHMARK(BM_ShipSimulateStep);
BENCHMARK(BM_MotorcycleStepBeside);
