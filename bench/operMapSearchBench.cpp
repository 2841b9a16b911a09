// The operative map's path search over 16 x 16 land squares (512 x 512
// cells of 1 m) with 15 % of the cells obstacles (fixed seed), 16 start and
// goal pairs 100 to 300 cells apart, in nodes expanded and move costs per
// second: without roads, and with a road of points every 4 m along every
// 32nd row. Beside it the peer: the same time-sliced A* with the fixture
// costs and iterator over a plain cost grid of the same obstacles (a move
// there reads two floats); and the floor of the work each expanded node of
// the operative search requires.
#include <benchmark/benchmark.h>

#include <climits>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "tests/lib/Paths/operMapAStarFixtures.hpp"
#include "tests/lib/Paths/operMapSearchFixtures.hpp"

namespace {

constexpr int Squares = 16, Side = Squares * 32;

// Move costs counted.
struct CountingCosts : ASOCostFunctions {
  long *calls = nullptr;
  using ASOCostFunctions::ASOCostFunctions;
  float Cost(const ASOField &from, ASOField &to) const {
    ++*calls;
    return ASOCostFunctions::Cost(from, to);
  }
};
using CountingSearch = AStar<ASOField, CountingCosts, ASOReadyFunction, ASOInterruptFunction,
                             AStarEndDefault<ASOField>, ASOIterator, ASOClosedList, ASOOpenList, ASOParams,
                             IAStarOperative>;

struct Scene {
  opersearchtest::OperSearchScope world{[](int, int) { return 10.0f; }, Squares};
  astartest::Grid grid{Side, Side};
  std::vector<std::pair<ASOField, ASOField>> pairs;
  explicit Scene(bool roads) {
    world.OwnSquares(Squares);
    std::mt19937 random(20261228u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int z = 0; z < Side; ++z)
      for (int x = 0; x < Side; ++x) {
        const bool blocked = unit(random) < 0.15f;
        if (blocked) world.SetCell(x, z, OperKindObstacle);
        grid.Cost(x, z) = blocked ? 1e30f : 1.0f;
      }
    std::uniform_int_distribution<int> cell(0, Side - 1);
    while (pairs.size() < 16) {
      const int sx = cell(random), sz = cell(random), gx = cell(random), gz = cell(random);
      const float distance = std::hypot(float(sx - gx), float(sz - gz));
      if (distance < 100 || distance > 300) continue;
      if (grid.Cost(sx, sz) >= 1e20f || grid.Cost(gx, gz) >= 1e20f) continue;
      pairs.push_back({ASOField(sx, sz, 0), ASOField(gx, gz, 0)});
    }
    if (roads) {
      // One listed road without an element: points every 4 m along every
      // 32nd row.
      std::vector<Vector3P> points;
      for (int row = 16; row < Side; row += 32)
        for (int x = 2; x < Side; x += 4) points.push_back(Vector3P(float(x) + 0.5f, 10, float(row) + 0.5f));
      world.map->Lists().AddRoad(nullptr, false, points.data(), int(points.size()));
    }
    world.map->SetEstimateCost(0, false, 0);
  }
};

Scene &TheScene(bool roads) {
  static Scene plain(false), withRoads(true);
  return roads ? withRoads : plain;
}

void RunOperative(benchmark::State &state, bool roads) {
  Scene &scene = TheScene(roads);
  OperMap &map = *scene.world.map;
  const ASOContext context = map.Context();
  // The move costs one round of searches asks for.
  long calls = 0;
  for (const auto &[start, goal] : scene.pairs) {
    CountingCosts costs(&map);
    costs.calls = &calls;
    CountingSearch search(costs, start, goal, {}, ASOInterruptFunction(nullptr, INT_MAX),
                          AStarEndDefault<ASOField>(goal));
    search.Process(context);
  }
  long expanded = 0, rounds = 0;
  for (auto _ : state) {
    for (const auto &[start, goal] : scene.pairs) {
      AStarOperative search(ASOCostFunctions(&map), start, goal, {}, ASOInterruptFunction(nullptr, INT_MAX),
                            AStarEndDefault<ASOField>(goal));
      expanded += search.Process(context);
    }
    ++rounds;
  }
  state.counters["nodes_per_s"] = benchmark::Counter(double(expanded), benchmark::Counter::kIsRate);
  state.counters["costs_per_s"] = benchmark::Counter(double(calls * rounds), benchmark::Counter::kIsRate);
}

void BM_OperativeSearch(benchmark::State &state) { RunOperative(state, false); }
BENCHMARK(BM_OperativeSearch)->Unit(benchmark::kMillisecond);

void BM_OperativeSearchWithRoads(benchmark::State &state) { RunOperative(state, true); }
BENCHMARK(BM_OperativeSearchWithRoads)->Unit(benchmark::kMillisecond);

// The floor of the required work: for every node the searches expand, its
// eight moves stripped to the steps a move must take (the cost pairs of the
// two cells, the terrain heights at their centres, the slope factor and the
// turn cost) and the estimate of each neighbour (octile distance and the
// turn towards the goal), without the node store, the open list or the
// iterator.
void BM_RequiredStepsFloor(benchmark::State &state) {
  Scene &scene = TheScene(false);
  OperMap &map = *scene.world.map;
  const Landscape &land = *scene.world.land;
  const EntityAIType &type = *scene.world.type;
  std::vector<std::pair<ASOField, ASOField>> expanded;
  for (const auto &[start, goal] : scene.pairs) {
    AStarOperative search(ASOCostFunctions(&map), start, goal, {}, ASOInterruptFunction(nullptr, INT_MAX),
                          AStarEndDefault<ASOField>(goal));
    search.Process(map.Context());
    int cursor = 0;
    while (ASONode *node = search.GetClosedList().Iterate(cursor))
      if (node->_open != 0) expanded.push_back({node->_key, goal});
  }
  const float estimateCost = map.GetEstimateCost();
  float sink = 0;
  for (auto _ : state) {
    for (const auto &[key, goal] : expanded) {
      const OperCost a = map.GetCellCost(key._first, key._second, true, true, false);
      const float ha = land.SurfaceYAboveWater(float(key._first) + 0.5f, float(key._second) + 0.5f);
      for (const auto &move : ASOIterator::Moves) {
        const int x = key._first + move[0], z = key._second + move[1];
        const OperCost b = map.GetCellCost(x, z, true, true, false);
        const float hb = land.SurfaceYAboveWater(float(x) + 0.5f, float(z) + 0.5f);
        const float slope = type.GetGradientPenalty(hb - ha);
        float turnByte = 0;
        const float turn = type.GetStepCost(uint32_t(OperTurn(move[2], key._heading)), turnByte);
        const float fa = std::fabs(float(goal._first - x)), fb = std::fabs(float(goal._second - z));
        const float d = std::fabs(fa - fb);
        const int t = OperTurn(OperHeadingByte(float(goal._first - x), float(goal._second - z)), move[2]);
        float unused = 0;
        sink += (a.first + b.first) * slope + turn + (d + (fa + fb - d) * 0.70710677f) * estimateCost +
                type.GetStepCost(1, unused) * float(std::abs(t));
      }
    }
  }
  benchmark::DoNotOptimize(sink);
  state.counters["nodes_per_s"] =
      benchmark::Counter(double(expanded.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RequiredStepsFloor)->Unit(benchmark::kMillisecond);

void BM_PeerFixtureSearch(benchmark::State &state) {
  Scene &scene = TheScene(false);
  astartest::GridIterator::grid = &scene.grid;
  long expanded = 0;
  for (auto _ : state)
    for (const auto &[start, goal] : scene.pairs) {
      astartest::GridCosts costs;
      costs.grid = &scene.grid;
      astartest::GridSearch<> search(costs, start, goal, {}, ASOInterruptFunction(nullptr, INT_MAX),
                                     AStarEndDefault<ASOField>(goal));
      expanded += search.Process(ASOContext{});
    }
  state.counters["nodes_per_s"] = benchmark::Counter(double(expanded), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PeerFixtureSearch)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
