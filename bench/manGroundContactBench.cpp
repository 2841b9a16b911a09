// The importance-0 collision resolution of 200 walking men, each touching
// one box, in man-steps per second, beside two object-collision tests per
// man (the least the resolution does: the push-out test and the test of
// the saved state).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/manWalkRig.hpp"
#include "bench/vehicleBench.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"
#include "tests/lib/Objects/boxModels.hpp"

namespace {

constexpr int MgcBenchMen = 200;
constexpr float MgcBenchDt = 0.02f;

// Men in a grid 10 m apart on the flat landscape, each with a box pressing
// 0.15 m into the side of his middle body component, and the step each
// proposes: 2 cm forward.
struct GroundRig : manbench::ManBoxesRig {
  GroundRig() {
    const int stand = men->type->GetMovesType()->FindMove("Stand");
    for (int i = 0; i < MgcBenchMen; ++i) {
      const Vector3P at(200 + 10.0f * float(i % 20), vehiclebench::Height, 200 + 10.0f * float(i / 20));
      Matrix4P frame = MIdentity;
      frame.SetPosition(at);
      Ref<Man> man = new Man(men->type, true);
      man->_moves.ResetMove(stand, nullptr);
      man->SetTransform(frame);
      man->SetContacts(true, false, false);
      man->_groundPoint = at;
      man->_preciseCollision = false;
      man->_savedMove = man->_moves._primary._move.move;
      man->_savedPrimaryTime = man->_moves._primary._time;
      man->_savedFactor = man->_moves._primaryFactor;
      Ref<Object> box = new Object(boxModel, CreateObjectId{});
      box->SetObjectType(Object::Primary);
      box->SetPosition(at + Vector3P(0.375f, -0.5f, 0.6f));
      land->AddObject(box);
      boxes.push_back(box);
      Matrix4P step = frame;
      step.SetPosition(at + Vector3P(0, 0, 0.02f));
      steps.push_back(step);
      all.push_back(man);
    }
  }
  ~GroundRig() {
    all.clear();
  }
  std::vector<Ref<Man>> all;
  std::vector<Matrix4P> steps;
};

void BM_ManResolveCollisions(benchmark::State &state) {
  GroundRig rig;
  int64_t accepted = 0;
  float depth = 0;
  for (auto _ : state) {
    for (int i = 0; i < MgcBenchMen; ++i) {
      Matrix4P transform = rig.steps[i];
      bool moved = true;
      rig.all[i]->ResolveCollisions(transform, 0, moved, MgcBenchDt, 0);
      accepted += moved;
      depth += rig.all[i]->_lastCollision;
    }
  }
  benchmark::DoNotOptimize(depth);
  state.counters["depth"] = depth / float(state.iterations() * MgcBenchMen);
  state.counters["accepted"] = float(accepted) / float(state.iterations() * MgcBenchMen);
  state.SetItemsProcessed(state.iterations() * MgcBenchMen);
}
BENCHMARK(BM_ManResolveCollisions);

void BM_TwoObjectCollisionTestsPeer(benchmark::State &state) {
  GroundRig rig;
  float depth = 0;
  for (auto _ : state) {
    for (int i = 0; i < MgcBenchMen; ++i) {
      Vector3P push;
      depth += rig.all[i]->TestObjectCollision(rig.steps[i], false, &push, true);
      depth += rig.all[i]->TestObjectCollision(rig.all[i]->GetTransform(), true, nullptr, false);
      benchmark::DoNotOptimize(push);
    }
  }
  if (!(depth > 0)) state.SkipWithError("the men met no box");
  state.counters["depth"] = depth / float(state.iterations() * MgcBenchMen);
  state.SetItemsProcessed(state.iterations() * MgcBenchMen);
}
BENCHMARK(BM_TwoObjectCollisionTestsPeer);

} // namespace

BENCHMARK_MAIN();
