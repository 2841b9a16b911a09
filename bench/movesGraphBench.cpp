// Path searches of the moves graph: MotionType::FindPath between 10000
// random pairs of a graph of 600 moves with 20 edges each (integer costs
// 100 to 5000 thousandths), in searches per second, beside a plain Dijkstra
// with std::priority_queue (lazy deletion) over the same graph that stops
// when the target is popped.
#include <benchmark/benchmark.h>

#include <climits>
#include <functional>
#include <queue>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/benchSmoke.hpp"
#include "lib/Soldiers/movesType.hpp"

namespace {

// Builds one random directed graph and holds it in two forms: the edges of MotionType, which
// FindPath searches, and a plain adjacency list for the peer. Both benchmarks get the same static
// instance from Graph() and walk the same list of pairs, so their rates compare like with like.
// The peer reads its costs back through GetEdgeCost, so both sides search on the same integers.
constexpr int GraphMoves = 600;
constexpr int EdgesPerMove = 20;
constexpr int Pairs = benchsmoke::Size(10000, 100);

class BenchGraph : public MotionType {
public:
  // Names are added and closed first, then each move gets an empty edge list, because the loop
  // below indexes _edges by move. The fixed seed repeats the same graph in every run.
  BenchGraph() {
    for (int i = 0; i < GraphMoves; ++i) _moveNames.AddValue(("m" + std::to_string(i)).c_str());
    _moveNames.Close();
    for (int i = 0; i < GraphMoves; ++i) _edges.Add(AutoArray<MotionEdge>());
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> target(0, GraphMoves - 1), cost(100, 5000);
    adjacency.resize(GraphMoves);
    for (int i = 0; i < GraphMoves; ++i)
      while (_edges[i].Size() < EdgesPerMove) {
        const int to = target(random);
        // Self-loops and duplicate edges are drawn again without counting, so the while loop ends
        // with exactly EdgesPerMove distinct targets.
        if (to == i || FindEdge(i, to).kind != EdgeNone) continue;
        const int c = cost(random);
        AddEdge(i, to, EdgeSimple, float(c) / 1000.0f);
        adjacency[size_t(i)].push_back({to, GetEdgeCost(i, to)});
      }
    // The pairs continue the same random sequence, so a change to the edges changes them too. A
    // pair may have equal ends.
    for (int k = 0; k < Pairs; ++k) pairs.push_back({target(random), target(random)});
  }
  std::vector<std::vector<std::pair<int, int>>> adjacency;
  std::vector<std::pair<int, int>> pairs;
};

BenchGraph &Graph() {
  static BenchGraph graph;
  return graph;
}

void BM_FindPath(benchmark::State &state) {
  BenchGraph &graph = Graph();
  MotionPath path;
  for (auto _ : state) {
    for (const auto &[from, to] : graph.pairs) benchmark::DoNotOptimize(graph.FindPath(path, from, to, nullptr));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * Pairs);
}
BENCHMARK(BM_FindPath)->Unit(benchmark::kMillisecond);

// The peer: lazy-deletion Dijkstra, stopping when the target is popped.
void BM_PlainDijkstra(benchmark::State &state) {
  BenchGraph &graph = Graph();
  std::vector<int> cost(GraphMoves), predecessor(GraphMoves);
  std::vector<int> route;
  using Entry = std::pair<int, int>;
  for (auto _ : state) {
    for (const auto &[from, to] : graph.pairs) {
      std::fill(cost.begin(), cost.end(), INT_MAX);
      std::fill(predecessor.begin(), predecessor.end(), -1);
      std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;
      cost[size_t(from)] = 0;
      heap.push({0, from});
      while (!heap.empty()) {
        const auto [c, move] = heap.top();
        heap.pop();
        if (move == to) break;
        // A move is pushed again whenever its cost drops. If it was pushed at 900 and then at 700,
        // the 900 entry surfaces later and is skipped here.
        if (c > cost[size_t(move)]) continue;
        for (const auto &[target, edgeCost] : graph.adjacency[size_t(move)])
          if (c + edgeCost < cost[size_t(target)]) {
            cost[size_t(target)] = c + edgeCost;
            predecessor[size_t(target)] = move;
            heap.push({cost[size_t(target)], target});
          }
      }
      route.clear();
      // Walks back from the target, so the route is reversed and leaves out the start. Equal ends
      // give an empty route; an unreached target gives just itself, as its predecessor is -1.
      for (int at = to; at != from && at >= 0; at = predecessor[size_t(at)]) route.push_back(at);
      benchmark::DoNotOptimize(route.data());
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * Pairs);
}
BENCHMARK(BM_PlainDijkstra)->Unit(benchmark::kMillisecond);

} // namespace

