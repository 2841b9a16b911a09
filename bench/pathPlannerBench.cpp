// The strategic planner's search over a 256 x 256 square map with 20 % of
// the squares impassable (fixed seed), 16 start and goal pairs 100 to 200
// squares apart, in nodes expanded per second with the plan cost: the
// planner's search with an unlimited slice, and beside it the peer, a plain
// A* over a std::priority_queue of (f, key) with lazy deletion and a
// std::unordered_map from the key to {g, closed}, with the same moves,
// move costs and heuristic factor. A second run with the planner's slice of
// 0.003 s records the longest slice.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <random>
#include <unordered_map>
#include <vector>

#include "bench/longestCall.hpp"
#include "lib/Paths/plannerSearch.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"

namespace {

// Compares two searches on one shared random map. TheScene builds the map and the start and goal
// pairs once, and RunPairs feeds every pair to either RunSearch or RunPeer, adding up expanded
// nodes and costs. Both searches take their move costs from the same Scene::Context, so their plan
// costs can be compared directly. The sliced run goes over the same pairs but keeps the longest
// single Process call instead of the cost.
constexpr int Side = 256;
// Scales the distance estimate in both searches; it equals the cost given to a passable square.
constexpr float Factor = 10.0f;

// Contexts carry a raw pointer to the scene, so it must stay at one address while a search runs.
struct Scene {
  terraintest::TerrainLandscapeScope scope;
  Landscape *land = nullptr;
  Landscape *previous = GLandscape;
  std::vector<float> costs = std::vector<float>(size_t(Side) * Side, 10.0f);
  std::vector<std::pair<PlannerNodeKey, PlannerNodeKey>> pairs;
  Scene() {
    land = &scope.Make(Side, Side, 50.0f, [](int, int) { return 10.0f; });
    GLandscape = land;
    // One generator draws the costs first and the pairs after them, so an added or reordered draw
    // changes the whole scene and makes earlier figures incomparable.
    std::mt19937 random(20240611u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (float &cost : costs) cost = unit(random) < 0.2f ? 1e30f : 10.0f;
    std::uniform_int_distribution<int> square(0, Side - 1);
    // Draws again until 16 pairs qualify. Offsets of 60 and 80 squares give a distance of exactly
    // 100, which is accepted. Both ends are passable, but nothing here checks that a route joins
    // them.
    while (pairs.size() < 16) {
      const int sx = square(random), sz = square(random), gx = square(random), gz = square(random);
      const float distance = std::hypot(float(sx - gx), float(sz - gz));
      if (distance < 100 || distance > 200 || Cost(sx, sz) >= 1e20f || Cost(gx, gz) >= 1e20f) continue;
      pairs.push_back({PlannerNodeKey{uint16_t(sx), uint16_t(sz), nullptr}, PlannerNodeKey{uint16_t(gx), uint16_t(gz), nullptr}});
    }
  }
  // Runs before the members are destroyed, so the global no longer points at this landscape when
  // scope goes.
  ~Scene() { GLandscape = previous; }
  // Squares off the map cost as much as blocked ones, so the searches need no separate edge rule.
  // Storage is row by row: x = 3, z = 2 reads index 2 * 256 + 3 = 515.
  float Cost(int x, int z) const {
    return x < 0 || z < 0 || x >= Side || z >= Side ? 1e30f : costs[size_t(z) * Side + size_t(x)];
  }
  static float CostFunction(int x, int z, bool, bool, float, void *context) {
    return static_cast<const Scene *>(context)->Cost(x, z);
  }
  // The const_cast only fits the untyped context pointer; CostFunction casts it back to const and
  // just reads.
  PlannerCostContext Context() const {
    return PlannerCostContext{&CostFunction, const_cast<Scene *>(this), SoftLink<EntityAI>(), Factor};
  }
};

Scene &TheScene() {
  static Scene scene;
  return scene;
}

// A cost of -1 means no plan was found; it enters the round's sum as -1, for the planner and the
// peer alike.
struct Outcome {
  float cost = -1;
  long expanded = 0;
};

// Calls Process until the search reports it is done, summing the returned counts. longest may be
// null when slice times are not wanted.
Outcome RunSearch(const Scene &scene, const PlannerNodeKey &start, const PlannerNodeKey &goal, float limit,
                  double *longest) {
  PlannerSearch search(start, goal, scene.Context(), limit);
  Outcome outcome;
  while (!search.IsDone()) outcome.expanded += TimeLongestCall(longest, [&] { return search.Process(); });
  if (search.GetGoal()) outcome.cost = search.GetGoal()->cost;
  return outcome;
}

// ---- the peer ----

uint32_t PeerKey(int x, int z) { return uint32_t(x) | uint32_t(z) << 16; }

Outcome RunPeer(const Scene &scene, const PlannerNodeKey &start, const PlannerNodeKey &goal) {
  struct Record {
    float g;
    bool closed;
  };
  struct Entry {
    float f;
    uint32_t key;
    // With std::greater this turns the queue into a min-heap, so top() is the entry with the
    // smallest f.
    bool operator>(const Entry &other) const { return f > other.f; }
  };
  const PlannerCostContext context = scene.Context();
  auto estimate = [&](int x, int z) { return OctileDistance(float(x - goal.x), float(z - goal.z)) * Factor; };
  std::unordered_map<uint32_t, Record> records;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
  const uint32_t startKey = PeerKey(start.x, start.z), goalKey = PeerKey(goal.x, goal.z);
  records[startKey] = {0.0f, false};
  open.push({estimate(start.x, start.z), startKey});
  Outcome outcome;
  while (!open.empty()) {
    const Entry top = open.top();
    open.pop();
    // Each key is recorded before it is pushed, so this lookup finds an existing record.
    // References into an unordered_map survive later insertions.
    Record &record = records[top.key];
    // A square whose cost improved is queued more than once. If it was pushed with f = 120 and
    // then 110, the 110 entry closes it and the 120 entry is dropped here.
    if (record.closed) continue;
    // The goal is tested when popped, not when first reached, since a cheaper way to it may still
    // be queued. It is not counted as expanded.
    if (top.key == goalKey) {
      outcome.cost = record.g;
      return outcome;
    }
    record.closed = true;
    ++outcome.expanded;
    PlannerNode from;
    // Undoes PeerKey: 131075 is 2 * 65536 + 3, giving x = 3 and z = 2.
    from.key = PlannerNodeKey{uint16_t(top.key & 0xFFFF), uint16_t(top.key >> 16), nullptr};
    const float g0 = record.g;
    const Vector3P position = PlannerNodePosition(from.key, true);
    for (const PlannerMove &move : PlannerMoves) {
      const int nx = from.key.x + move.dx, nz = from.key.z + move.dz;
      // Must come before the narrowing to uint16_t, which would turn -1 into 65535.
      if (nx < 0 || nz < 0 || nx >= Side || nz >= Side) continue;
      const float g = context.EdgeCost(from, position, PlannerNodeKey{uint16_t(nx), uint16_t(nz), nullptr}) + g0;
      // Drops blocked moves; written as a negation so that a NaN cost is dropped too.
      if (!(g < 1e20f)) continue;
      const uint32_t key = PeerKey(nx, nz);
      auto [it, added] = records.try_emplace(key, Record{g, false});
      if (!added) {
        // Closed squares are not reopened, and an equal cost is not queued again.
        if (it->second.closed || !(g < it->second.g)) continue;
        it->second.g = g;
      }
      // The older, dearer entry stays in the queue, because priority_queue cannot remove or update
      // it.
      open.push({g + estimate(nx, nz), key});
    }
  }
  return outcome;
}

// Runs the search over every pair each iteration: nodes expanded per
// second and the plan costs of one round.
template <class Run> void RunPairs(benchmark::State &state, Run run) {
  // Fetched before the loop, so building the scene is not timed.
  const Scene &scene = TheScene();
  long expanded = 0;
  double cost = 0;
  for (auto _ : state)
    for (const auto &[start, goal] : scene.pairs) {
      const Outcome outcome = run(scene, start, goal);
      expanded += outcome.expanded;
      cost += outcome.cost;
    }
  state.counters["nodes_per_s"] = benchmark::Counter(double(expanded), benchmark::Counter::kIsRate);
  state.counters["plan_cost"] = benchmark::Counter(cost, benchmark::Counter::kAvgIterations);
}

void BM_PlannerSearchUnlimited(benchmark::State &state) {
  RunPairs(state, [](const Scene &scene, const PlannerNodeKey &start, const PlannerNodeKey &goal) {
    return RunSearch(scene, start, goal, INFINITY, nullptr);
  });
}
BENCHMARK(BM_PlannerSearchUnlimited)->Unit(benchmark::kMillisecond);

void BM_PeerAStar(benchmark::State &state) { RunPairs(state, RunPeer); }
BENCHMARK(BM_PeerAStar)->Unit(benchmark::kMillisecond);

void BM_PlannerSearchSliced(benchmark::State &state) {
  const Scene &scene = TheScene();
  long expanded = 0;
  // Shared by all pairs and iterations, so the result is the worst slice of the whole run.
  double longest = 0;
  for (auto _ : state)
    for (const auto &[start, goal] : scene.pairs) expanded += RunSearch(scene, start, goal, 0.003f, &longest).expanded;
  state.counters["nodes_per_s"] = benchmark::Counter(double(expanded), benchmark::Counter::kIsRate);
  // Seconds to microseconds: a slice that just fills its 0.003 s limit shows as 3000.
  state.counters["longest_slice_us"] = longest * 1e6;
}
BENCHMARK(BM_PlannerSearchSliced)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
