// The man's object-collision test with a push-out vector for a man standing
// among 6 solid boxes, in tests per second, beside the landscape's contact
// query (Landscape::StaticObjectCollision) for the same man and boxes
// alone, which the test is built around.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/manWalkRig.hpp"
#include "bench/vehicleBench.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"
#include "tests/lib/Objects/boxModels.hpp"

namespace {

// The man standing on the flat landscape, a box pressing 0.15 m into each
// side of each of his three body components (their animated centres lie
// 0.5 m below his origin at x -0.625, 0.375 and 1.375).
struct BoxesRig : manbench::ManBoxesRig {
  BoxesRig() {
    const Vector3P at(vehiclebench::Middle, vehiclebench::Height, vehiclebench::Middle);
    frame.SetPosition(at);
    man = new Man(men->type, true);
    man->_moves.ResetMove(men->type->GetMovesType()->FindMove("Stand"), nullptr);
    man->SetTransform(frame);
    man->SetContacts(true, false, false);
    man->_groundPoint = at;
    man->_preciseCollision = false;
    for (float x : {-0.625f, 0.375f, 1.375f})
      for (float z : {-0.6f, 0.6f}) {
        Ref<Object> box = new Object(boxModel, CreateObjectId{});
        box->SetObjectType(Object::Primary);
        box->SetPosition(at + Vector3P(x, -0.5f, z));
        land->AddObject(box);
        boxes.push_back(box);
      }
  }
  ~BoxesRig() {
    man = nullptr;
  }
  Ref<Man> man;
  Matrix4P frame = MIdentity;
};

void BM_ManTestObjectCollision(benchmark::State &state) {
  BoxesRig rig;
  float depth = 0;
  for (auto _ : state) {
    Vector3P push;
    depth += rig.man->TestObjectCollision(rig.frame, true, &push, false);
    benchmark::DoNotOptimize(push);
  }
  if (!(depth > 0)) state.SkipWithError("the man met no box");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ManTestObjectCollision);

void BM_StaticObjectCollisionPeer(benchmark::State &state) {
  BoxesRig rig;
  int64_t records = 0;
  for (auto _ : state) {
    CollisionBuffer result;
    GLandscape->StaticObjectCollision(result, rig.man, rig.frame, false, false);
    records += result.Size();
  }
  benchmark::DoNotOptimize(records);
  state.counters["records"] = float(records) / float(state.iterations());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StaticObjectCollisionPeer);

} // namespace

BENCHMARK_MAIN();
