// The operative map's search entry. A full cover search (both phases and
// the choice of cover) on 4 x 4 squares of 1 m cells with 300 wall and
// corner cover points and a maximum cost of 60, in searches per second,
// beside the plain path search over the same start, goal and map. And
// whole path requests of 100 units 50 to 150 m apart on 16 x 16 squares
// (10 % obstacles): the fields from the landscape's warm field cache, the
// search, the result and the path, without and with job threads, beside
// the path search alone on the same requests.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "El/Multicore/jobs.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Paths/operMapCoverSearch.hpp"
#include "tests/lib/Paths/operMapSearchFixtures.hpp"

namespace {

using opersearchtest::CoverField;
using opersearchtest::OperSearchScope;
using opersearchtest::SetField;

// A vehicle that takes every cover pose with room all around.
class AnyPose : public EntityAI {
public:
  using EntityAI::EntityAI;
  // Accepts every candidate and ignores aim, so no cover is lost to the vehicle's shape. The pose
  // is unrotated and 5 m along z from the cover point, with 10 m free on the left, right and back.
  bool GetCoverPose(CoverVars &cover, const OperCoverPoint &candidate, const Vector3P &aim) override {
    cover._type = candidate._type;
    cover._coverPos = MIdentity;
    cover._coverPos.SetPosition(candidate._pos + Vector3P(0, 0, 5));
    cover._areaFreeLeft = cover._areaFreeRight = cover._areaFreeBack = 10;
    return true;
  }
};

// ---- cover search ----

struct CoverScene {
  // A square has 32 cells a side, which makes this map 128 x 128 cells.
  static constexpr int Squares = 4, Side = Squares * 32;
  OperSearchScope world{[](int, int) { return 10.0f; }, Squares};
  std::vector<Ref<CoverField>> fields;
  Ref<AnyPose> vehicle;
  Ref<AIBrain> unit;
  ASOField start{10, 10, 0}, goal{110, 100, 0};
  CoverScene() {
    std::mt19937 random(20261230u);
    // The 2 m margin keeps every point on the map, so the square index computed from it stays
    // within 0 to 15.
    std::uniform_real_distribution<float> at(2.0f, float(Side) - 2.0f), turn(-3.14f, 3.14f);
    std::vector<std::vector<OperCoverPoint>> points(Squares * Squares);
    for (int i = 0; i < 300; ++i) {
      const float x = at(random), z = at(random);
      // Every third point is a corner, which gives 100 corners and 200 walls.
      const int type = i % 3 == 0 ? CoverLeftCornerHigh : CoverWall;
      // Squares are numbered along x first: x = 70, z = 40 gives 2 + 4 * 1 = 6. The loop that
      // hands out the points below must use the same formula.
      const int square = int(x) / 32 + Squares * (int(z) / 32);
      points[size_t(square)].push_back(OperCoverPoint(Vector3P(x, 10, z), type, i % 7, turn(random), 0, 0));
    }
    for (int x = 0; x < Squares; ++x)
      for (int z = 0; z < Squares; ++z) {
        OperFieldEntry *entry = world.map->CreateField(x, z, 0, world.type.GetRef(), 2, false);
        // The covers are filled in before the field takes its place in the map's entry; fields
        // keeps a reference of its own.
        Ref<CoverField> field = new CoverField(x, z);
        field->SetCovers(points[size_t(x + Squares * z)]);
        entry->_field = field.GetRef();
        fields.push_back(field);
      }
    world.map->SetEstimateCost(0, false, 1);
    vehicle = new AnyPose(world.type.GetRef(), false);
    unit = new AIBrain;
    unit->SetInVehicle(vehicle.GetRef());
    unit->SetCoverDistance(20);
    // The same two points that BM_CoverSearch passes to its search, there in the opposite order.
    // Change them together.
    unit->SetCoverReference(Vector3P(60, 0, 140), Vector3P(70, 0, 140));
  }
};

void BM_CoverSearch(benchmark::State &state) {
  // The scene is built before the loop and so is not timed. Its fixed seed gives the same points
  // each time the library calls this function again.
  CoverScene scene;
  OperMap &map = *scene.world.map;
  const ASOContext context = map.Context();
  int64_t nodes = 0;
  for (auto _ : state) {
    // A search is used up by one run, so each pass makes a new one. Process may return before the
    // end, hence the loop on IsDone.
    AStarCover search(&map, scene.start, scene.goal, Vector3P(70, 0, 140), Vector3P(60, 0, 140), 60, 60, 40.0f, 60.0f,
                      1 << 30);
    while (!search.IsDone()) search.Process(context);
    CoverInfo cover;
    // Choosing the cover belongs to the measured work, so it stays inside the timed loop.
    benchmark::DoNotOptimize(search.GetCoverResult(context, cover, scene.unit.GetRef()));
    nodes += search.GetNodeCount();
  }
  state.counters["searches"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["nodes"] = benchmark::Counter(double(nodes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CoverSearch)->Unit(benchmark::kMillisecond);

// Uses the same scene, start and goal as BM_CoverSearch, but a plain search that ends at the goal
// and never asks for cover.
void BM_PeerPathSearch(benchmark::State &state) {
  CoverScene scene;
  OperMap &map = *scene.world.map;
  const ASOContext context = map.Context();
  for (auto _ : state) {
    AStarOperative search(ASOCostFunctions(&map), scene.start, scene.goal, ASOReadyFunction(),
                          ASOInterruptFunction(nullptr, 1 << 30), AStarEndDefault<ASOField>(scene.goal));
    while (!search.IsDone()) search.Process(context);
    benchmark::DoNotOptimize(search.GetResult());
  }
  state.counters["searches"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PeerPathSearch)->Unit(benchmark::kMillisecond);

// ---- path requests ----

struct RequestScene {
  static constexpr int Squares = 16, Side = Squares * 32;
  OperSearchScope world{[](int, int) { return 10.0f; }, Squares};
  // The obstacles of each square, put in place of the cached field after
  // the map took it from the cache.
  std::vector<Ref<SetField>> fields;
  Ref<EntityAI> vehicle;
  Ref<AIBrain> unit;
  std::vector<std::pair<OperNodeRequest, OperNodeRequest>> pairs;
  RequestScene() {
    std::mt19937 random(20261231u);
    std::uniform_real_distribution<float> unitValue(0.0f, 1.0f);
    // Indexed x + z * Side over the whole map, so the choice of pairs below can test cells without
    // going through the fields.
    std::vector<bool> blocked(size_t(Side) * Side);
    for (size_t i = 0; i < blocked.size(); ++i) blocked[i] = unitValue(random) < 0.1f;
    for (int x = 0; x < Squares; ++x)
      for (int z = 0; z < Squares; ++z) {
        // Stored with x as the outer index, so square (x, z) is at x * Squares + z, the order
        // Fields relies on. It differs from the numbering of the cover points in CoverScene.
        Ref<SetField> field = new SetField(x, z, 2);
        for (int j = 0; j < 32; ++j)
          for (int i = 0; i < 32; ++i)
            if (blocked[size_t(x * 32 + i) + size_t(z * 32 + j) * Side]) field->Set(i, j, OperKindObstacle);
        fields.push_back(field);
      }
    vehicle = new EntityAI(world.type.GetRef(), false);
    unit = new AIBrain;
    unit->SetInVehicle(vehicle.GetRef());
    std::uniform_int_distribution<int> cell(0, Side - 1);
    // Draws until 100 pairs pass. Both ends must be free and 50 to 150 cells apart in a straight
    // line, but nothing here ensures that a path joins them.
    while (pairs.size() < 100) {
      const int sx = cell(random), sz = cell(random), gx = cell(random), gz = cell(random);
      const float distance = std::hypot(float(sx - gx), float(sz - gz));
      if (distance < 50 || distance > 150) continue;
      if (blocked[size_t(sx) + size_t(sz) * Side] || blocked[size_t(gx) + size_t(gz) * Side]) continue;
      OperNodeRequest from, to;
      from._x = sx, from._z = sz, to._x = gx, to._z = gz;
      pairs.push_back({from, to});
    }
  }
  // The map's fields for the rectangle of the request, from the cache,
  // with the obstacles of the scene.
  void Fields(const OperNodeRequest &from, const OperNodeRequest &to) {
    OperMap &map = *world.map;
    // One square of margin on each side, clamped to the map, whose last square is 15 (Squares -
    // 1). From x = 100 to x = 200 the squares are 3 and 6, widened to 2 and 7.
    const int x0 = std::max(std::min(from._x, to._x) / 32 - 1, 0), x1 = std::min(std::max(from._x, to._x) / 32 + 1, 15);
    const int z0 = std::max(std::min(from._z, to._z) / 32 - 1, 0), z1 = std::min(std::max(from._z, to._z) / 32 + 1, 15);
    // Has to come first: the loop below dereferences what FindField returns without a test, so
    // each square of the rectangle needs its entry by then.
    map.CreateFields(vehicle.GetRef(), x0, z0, x1, z1, OperBuildDefault);
    for (int x = x0; x <= x1; ++x)
      for (int z = z0; z <= z1; ++z) map.Lists().FindField(x, z)->_field = fields[size_t(x * Squares + z)].GetRef();
  }
};

void BM_PathRequests(benchmark::State &state) {
  const bool threads = state.range(0) != 0;
  RequestScene scene;
  if (threads) {
    GetJobManager().StartThreads();
    // Without this test a machine that starts no job threads would report single-threaded figures
    // under the threaded name.
    if (GetJobManager().JobThreadCount() == 0) {
      state.SkipWithError("no job threads");
      return;
    }
  }
  OperMap &map = *scene.world.map;
  // The cache warmed by one pass.
  for (const auto &[from, to] : scene.pairs) scene.Fields(from, to);
  int64_t requests = 0;
  for (auto _ : state) {
    for (const auto &[from, to] : scene.pairs) {
      // Timed here, unlike in BM_PeerRequestSearch, because fetching the fields is part of a whole
      // request.
      scene.Fields(from, to);
      // When FindPath returns true there is nothing left to step. Otherwise Update is repeated
      // until it reports the end, and ProcessResult takes over the outcome.
      if (!map.FindPath(scene.unit.GetRef(), from, to, 0, true)) {
        while (!map.Update(scene.unit.GetRef())) {
        }
        // After a failure the result is emptied, so that CreatePath, which runs for every request,
        // does not build on leftovers.
        if (!map.ProcessResult(scene.unit.GetRef())) map.GetResult().Clear();
      }
      map.CreatePath(scene.unit.GetRef(), false, Vector3P(0, 0, 0));
      // Empties the map between requests, so the next one has to fetch its fields again.
      map.Clear();
      ++requests;
    }
  }
  // Stopped while the scene still exists, and so that benchmarks run later do not inherit the
  // threads.
  if (threads) GetJobManager().StopThreads();
  state.counters["requests"] = benchmark::Counter(double(requests), benchmark::Counter::kIsRate);
}
// Argument 0 runs without job threads, 1 with them.
BENCHMARK(BM_PathRequests)->Arg(0)->Arg(1)->ArgName("jobThreads")->Unit(benchmark::kMillisecond);

void BM_PeerRequestSearch(benchmark::State &state) {
  RequestScene scene;
  OperMap &map = *scene.world.map;
  int64_t requests = 0;
  for (auto _ : state) {
    for (const auto &[from, to] : scene.pairs) {
      // Preparing the fields is kept off the clock, which leaves the search alone to be measured.
      state.PauseTiming();
      scene.Fields(from, to);
      // FindPath is not called here, so the estimate is set by hand, with the values CoverScene
      // uses, before each search.
      map.SetEstimateCost(0, false, 1);
      state.ResumeTiming();
      const ASOField start(from._x, from._z, 0), goal(to._x, to._z, 0);
      AStarOperative search(ASOCostFunctions(&map), start, goal, ASOReadyFunction(),
                            ASOInterruptFunction(nullptr, 1 << 30), AStarEndDefault<ASOField>(goal));
      while (!search.IsDone()) search.Process(map.Context());
      benchmark::DoNotOptimize(search.GetResult());
      ++requests;
    }
  }
  // Counts single requests, 100 for each pass of the loop, so the rate compares directly with that
  // of BM_PathRequests.
  state.counters["requests"] = benchmark::Counter(double(requests), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PeerRequestSearch)->Unit(benchmark::kMillisecond);

} // namespace
