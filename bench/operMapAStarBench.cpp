// The time-sliced A* over a 512 x 512 cell grid with 20 % of the cells at
// 1e30 (fixed seed), 16 start and goal pairs 100 to 300 cells apart, in
// nodes expanded per second: the search of the operative map with the
// fixture costs and iterator, and beside it the peer, a plain A* over a
// std::priority_queue of (f, key) with lazy deletion and a
// std::unordered_map from the key to {g, parent}, with the same moves,
// costs and estimate. Both must find the same path costs. A second run
// with a budget of 250 nodes per call records the longest call.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <queue>
#include <random>
#include <unordered_map>
#include <vector>

#include "bench/longestCall.hpp"
#include "tests/lib/Paths/operMapAStarFixtures.hpp"

namespace {

using astartest::Grid;
using astartest::GridCosts;
using astartest::GridIterator;
using Search = astartest::GridSearch<>;

constexpr int Side = 512;

struct Scene {
  Grid grid{Side, Side};
  std::vector<std::pair<ASOField, ASOField>> pairs;
  Scene() {
    std::mt19937 random(20240511u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (float &cost : grid.costs) cost = unit(random) < 0.2f ? 1e30f : 1.0f;
    std::uniform_int_distribution<int> cell(0, Side - 1);
    while (pairs.size() < 16) {
      const int sx = cell(random), sz = cell(random), gx = cell(random), gz = cell(random);
      const float distance = std::hypot(float(sx - gx), float(sz - gz));
      if (distance < 100 || distance > 300) continue;
      if (grid.Cost(sx, sz) >= 1e20f || grid.Cost(gx, gz) >= 1e20f) continue;
      pairs.push_back({ASOField(sx, sz, 0), ASOField(gx, gz, 0)});
    }
  }
};

const Scene &TheScene() {
  static const Scene scene;
  return scene;
}

struct Outcome {
  float cost = -1;
  long expanded = 0;
};

Outcome RunSearch(const Scene &scene, const ASOField &start, const ASOField &goal, int budget, double *longest) {
  GridIterator::grid = &scene.grid;
  GridCosts costs;
  costs.grid = &scene.grid;
  Search search(costs, start, goal, {}, ASOInterruptFunction(nullptr, budget), AStarEndDefault<ASOField>(goal));
  const ASOContext context;
  Outcome outcome;
  while (!search.IsDone()) outcome.expanded += TimeLongestCall(longest, [&] { return search.Process(context); });
  if (search.IsFound()) outcome.cost = search.GetResult()->_g;
  return outcome;
}

// ---- the peer ----

uint32_t PeerKey(int x, int z) { return uint32_t(x) | uint32_t(z) << 16; }

Outcome RunPeer(const Scene &scene, const ASOField &start, const ASOField &goal) {
  struct Record {
    float g;
    uint32_t parent;
    bool closed;
  };
  struct Entry {
    float f;
    uint32_t key;
    bool operator>(const Entry &other) const { return f > other.f; }
  };
  GridCosts costs;
  costs.grid = &scene.grid;
  std::unordered_map<uint32_t, Record> records;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
  const uint32_t startKey = PeerKey(start._first, start._second), goalKey = PeerKey(goal._first, goal._second);
  records[startKey] = {0.0f, startKey, false};
  open.push({costs.Estimate(start, goal), startKey});
  Outcome outcome;
  while (!open.empty()) {
    const Entry top = open.top();
    open.pop();
    Record &record = records[top.key];
    if (record.closed) continue;
    if (top.key == goalKey) {
      outcome.cost = record.g;
      return outcome;
    }
    record.closed = true;
    ++outcome.expanded;
    const int x = int(top.key & 0xFFFF), z = int(top.key >> 16);
    const ASOField from(x, z, 0);
    const float g0 = record.g;
    for (const auto &move : GridIterator::Moves) {
      const int nx = x + move[0], nz = z + move[1];
      if (!scene.grid.Inside(nx, nz)) continue;
      ASOField to(nx, nz, move[2]);
      const float g = costs.Cost(from, to) + g0;
      if (!(g < 1e20f)) continue;
      const uint32_t key = PeerKey(nx, nz);
      auto [it, added] = records.try_emplace(key, Record{g, top.key, false});
      if (!added) {
        if (it->second.closed || !(g < it->second.g)) continue;
        it->second.g = g;
        it->second.parent = top.key;
      }
      open.push({g + costs.Estimate(to, goal), key});
    }
  }
  return outcome;
}

// The two searches agree on every path cost.
void CheckSameCosts() {
  static bool checked = false;
  if (checked) return;
  checked = true;
  const Scene &scene = TheScene();
  for (const auto &[start, goal] : scene.pairs) {
    const Outcome ours = RunSearch(scene, start, goal, INT_MAX, nullptr);
    const Outcome peer = RunPeer(scene, start, goal);
    if (std::fabs(ours.cost - peer.cost) > 1e-3f * std::max(1.0f, peer.cost)) {
      std::fprintf(stderr, "path costs differ: %g and %g\n", double(ours.cost), double(peer.cost));
      std::abort();
    }
  }
}

void BM_AStarUnlimited(benchmark::State &state) {
  CheckSameCosts();
  const Scene &scene = TheScene();
  long expanded = 0;
  for (auto _ : state)
    for (const auto &[start, goal] : scene.pairs) expanded += RunSearch(scene, start, goal, INT_MAX, nullptr).expanded;
  state.counters["nodes_per_s"] = benchmark::Counter(double(expanded), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AStarUnlimited)->Unit(benchmark::kMillisecond);

void BM_PeerAStar(benchmark::State &state) {
  CheckSameCosts();
  const Scene &scene = TheScene();
  long expanded = 0;
  for (auto _ : state)
    for (const auto &[start, goal] : scene.pairs) expanded += RunPeer(scene, start, goal).expanded;
  state.counters["nodes_per_s"] = benchmark::Counter(double(expanded), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PeerAStar)->Unit(benchmark::kMillisecond);

void BM_AStarBudget250(benchmark::State &state) {
  const Scene &scene = TheScene();
  long expanded = 0;
  double longest = 0;
  for (auto _ : state)
    for (const auto &[start, goal] : scene.pairs) expanded += RunSearch(scene, start, goal, 250, &longest).expanded;
  state.counters["nodes_per_s"] = benchmark::Counter(double(expanded), benchmark::Counter::kIsRate);
  state.counters["longest_call_us"] = longest * 1e6;
}
BENCHMARK(BM_AStarBudget250)->Unit(benchmark::kMillisecond);

// The floor the store sets: the lookups step 3.5 makes (every in-grid
// neighbour of every expanded node, looked up by the Part's hash and
// linear probing) on the finished stores of the same searches, with
// nothing else, per expanded node.
void BM_StoreLookupsOnly(benchmark::State &state) {
  const Scene &scene = TheScene();
  GridIterator::grid = &scene.grid;
  std::vector<std::unique_ptr<Search>> searches;
  std::vector<std::vector<ASOField>> keys;
  long expandedPerRound = 0;
  for (const auto &[start, goal] : scene.pairs) {
    GridCosts costs;
    costs.grid = &scene.grid;
    auto search = std::make_unique<Search>(costs, start, goal, AStarReadyAlways{}, ASOInterruptFunction(nullptr, INT_MAX),
                                           AStarEndDefault<ASOField>(goal));
    while (!search->IsDone()) expandedPerRound += search->Process(ASOContext{});
    std::vector<ASOField> asked;
    int cursor = 0;
    while (ASONode *node = search->GetClosedList().Iterate(cursor)) {
      if (node->_open != -1 || node == search->GetResult()) continue;
      for (const auto &move : GridIterator::Moves) {
        const int x = node->_key._first + move[0], z = node->_key._second + move[1];
        if (scene.grid.Inside(x, z)) asked.push_back(ASOField(x, z, move[2]));
      }
    }
    keys.push_back(std::move(asked));
    searches.push_back(std::move(search));
  }
  long expanded = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < searches.size(); ++i)
      for (const ASOField &key : keys[i]) benchmark::DoNotOptimize(searches[i]->GetClosedList().Get(key));
    expanded += expandedPerRound;
  }
  state.counters["nodes_per_s"] = benchmark::Counter(double(expanded), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StoreLookupsOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
