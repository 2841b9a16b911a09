// The free fall of 200 men over flat ground, each beside one box, in
// man-steps per second, beside the rigid-body step of 200 entities of the
// same model (so the same mass) at the same places with the same contacts:
// prediction, the contact scan, the contact forces and the integration.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/manWalkRig.hpp"
#include "bench/vehicleBench.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"
#include "tests/lib/Objects/boxModels.hpp"

namespace {

constexpr int MffBenchMen = 200;
constexpr float MffBenchDt = 0.02f;
// Each body starts this high above the ground, falling at this speed.
constexpr float MffBenchLift = 0.3f;
const Vector3P MffBenchSpeed(0.5f, -2.0f, 0);

// The rigid-body step of a free physical body.
class MffPeerBody : public Entity {
public:
  using Entity::Entity;
  void Start(const Matrix4P &frame) {
    SetTransform(frame);
    _speed = MffBenchSpeed;
    _angMomentum = VZero;
  }
  float Step(float deltaT) {
    const Matrix4P predicted = PredictTransform(deltaT);
    EntityScannedContacts scanned;
    ScanContacts(scanned, predicted, 0, 0, false);
    EntityWeightedContacts weighted;
    Vector3P correction = VZero, force = VZero, torque = VZero;
    ContactForces(scanned, weighted, predicted, correction, force, torque);
    ApplyForcesAndContacts(deltaT, force, torque, weighted.Data(), weighted.Size());
    return float(scanned.Size());
  }
};

// Men in a grid 10 m apart above the flat landscape, each with a box
// beside his middle body component, falling; and the peer bodies.
struct FallRig : manbench::ManBoxesRig {
  FallRig() {
    stand = men->type->GetMovesType()->FindMove("Stand");
    for (int i = 0; i < MffBenchMen; ++i) {
      const Vector3P at(200 + 10.0f * float(i % 20), vehiclebench::Height + MffBenchLift,
                        200 + 10.0f * float(i / 20));
      Matrix4P frame = MIdentity;
      frame.SetPosition(at);
      frames.push_back(frame);
      Ref<Man> man = new Man(men->type, true);
      all.push_back(man);
      Ref<Object> box = new Object(boxModel, CreateObjectId{});
      box->SetObjectType(Object::Primary);
      box->SetPosition(at + Vector3P(0.375f, -0.5f, 0.6f));
      land->AddObject(box);
      boxes.push_back(box);
      peers.push_back(new MffPeerBody(men->type->GetShape(), men->type, CreateObjectId{}));
      Start(i);
    }
  }
  ~FallRig() {
    all.clear();
    peers.clear();
  }
  // Man i back at the start of his fall.
  void Start(int i) {
    Man &man = *all[i];
    man._moves.ResetMove(stand, nullptr);
    man.SetTransform(frames[i]);
    man.SetSpeed(MffBenchSpeed);
    man.SetContacts(false, false, false);
    man._fallenDown = true;
    man._groundContact = false;
    man._freeFallStart = ManTime::Never;
    man._preciseCollision = false;
  }
  int stand = -1;
  std::vector<Matrix4P> frames;
  std::vector<Ref<Man>> all;
  std::vector<Ref<MffPeerBody>> peers;
};

void BM_ManSimulateFreeFall(benchmark::State &state) {
  FallRig rig;
  float height = 0;
  int64_t touching = 0, landed = 0;
  for (auto _ : state) {
    for (int i = 0; i < MffBenchMen; ++i) {
      rig.Start(i);
      Matrix4P transform = rig.frames[i];
      rig.all[i]->SimulateFreeFall(transform, MffBenchDt, SimulationImportance(0));
      height += transform.Position().Y();
      touching += rig.all[i]->GetObjectContact();
      landed += rig.all[i]->GetLandContact();
    }
  }
  benchmark::DoNotOptimize(height);
  if (touching == 0) state.SkipWithError("the men met no box");
  state.counters["touching"] = float(touching) / float(state.iterations() * MffBenchMen);
  state.counters["landed"] = float(landed) / float(state.iterations() * MffBenchMen);
  state.SetItemsProcessed(state.iterations() * MffBenchMen);
}
BENCHMARK(BM_ManSimulateFreeFall);

void BM_RigidBodyStepPeer(benchmark::State &state) {
  FallRig rig;
  float contacts = 0;
  for (auto _ : state) {
    for (int i = 0; i < MffBenchMen; ++i) {
      rig.peers[i]->Start(rig.frames[i]);
      contacts += rig.peers[i]->Step(MffBenchDt);
    }
  }
  benchmark::DoNotOptimize(contacts);
  state.counters["contacts"] = contacts / float(state.iterations() * MffBenchMen);
  state.SetItemsProcessed(state.iterations() * MffBenchMen);
}
BENCHMARK(BM_RigidBodyStepPeer);

} // namespace

BENCHMARK_MAIN();
