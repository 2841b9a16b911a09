#pragma once
// Fixtures of the time-sliced search: a grid of cell keys with a cost per
// cell, the eight-neighbour iterator, an explicit graph, a store that
// counts (and can refuse) its node blocks, and a job whose stop request
// the test sets. Shared by the tests and the benchmark.
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "lib/Paths/operMapAStar.hpp"

namespace astartest {

constexpr float Diagonal = 0.70710677f;

// Cells 0..width-1 by 0..height-1, each with its cost.
struct Grid {
  int width = 8, height = 8;
  std::vector<float> costs = std::vector<float>(64, 1.0f);
  Grid() = default;
  Grid(int w, int h) : width(w), height(h), costs(size_t(w) * size_t(h), 1.0f) {}
  float &Cost(int x, int z) { return costs[size_t(z) * size_t(width) + size_t(x)]; }
  float Cost(int x, int z) const { return costs[size_t(z) * size_t(width) + size_t(x)]; }
  bool Inside(int x, int z) const { return x >= 0 && x < width && z >= 0 && z < height; }
};

// The octile distance of a cell step (a, b).
inline float Octile(float a, float b) {
  const float d = std::fabs(a - b);
  return d + (a + b - d) * Diagonal;
}

// Steps cost the mean of the two cells (straight) or their sum x 0.70710677
// (diagonal); 1e30 from a sum of 1e20 on. The estimate is the octile
// distance times the factor. Every cost asked is recorded, and the hook
// runs on each (to raise a stop request mid-node).
struct GridCosts {
  const Grid *grid = nullptr;
  float factor = 1.0f;
  std::vector<std::pair<ASOField, ASOField>> *asked = nullptr;
  std::function<void(const ASOField &, const ASOField &)> *hook = nullptr;
  // The one step that costs NaN, when set.
  const std::pair<ASOField, ASOField> *nanStep = nullptr;

  float Cost(const ASOField &from, ASOField &to) const {
    if (asked) asked->push_back({from, to});
    if (hook && *hook) (*hook)(from, to);
    if (nanStep && nanStep->first == from && nanStep->second == to) return std::nanf("");
    const float sum = grid->Cost(from._first, from._second) + grid->Cost(to._first, to._second);
    if (sum >= 1e20f) return 1e30f;
    const bool diagonal = from._first != to._first && from._second != to._second;
    return diagonal ? sum * Diagonal : sum * 0.5f;
  }
  float Estimate(const ASOField &node, const ASOField &destination) const {
    if (node == destination) return 0.0f;
    const float a = std::fabs(float(node._first - destination._first));
    const float b = std::fabs(float(node._second - destination._second));
    return Octile(a, b) * factor;
  }
};

// The eight neighbours inside the grid in the search's order, with their
// headings.
struct GridIterator {
  static constexpr int Moves[8][3] = {{0, -1, 0},  {-1, -1, 32}, {-1, 0, 64}, {-1, 1, 96},
                                      {0, 1, 128}, {1, 1, 160},  {1, 0, 192}, {1, -1, 224}};
  static const Grid *grid;
  int x = 0, z = 0, move = 8;

  void Start(const ASONode &node, const ASOContext &) {
    x = node._key._first;
    z = node._key._second;
    move = -1;
    Advance();
  }
  bool IsEnd() const { return move >= 8; }
  ASOField Current() const { return ASOField(x + Moves[move][0], z + Moves[move][1], Moves[move][2]); }
  void Next(const ASOContext &) { Advance(); }

private:
  void Advance() {
    while (++move < 8)
      if (grid->Inside(x + Moves[move][0], z + Moves[move][1])) return;
  }
};
inline const Grid *GridIterator::grid = nullptr;

// A store that counts its frees and refuses the allocation numbered
// failAt (1-based; 0 never).
struct CountingStore : ASOClosedList {
  static inline int allocated = 0, freed = 0, failAt = 0;
  static void Reset() { allocated = freed = failAt = 0; }

protected:
  ASONode *AllocateNode() override {
    if (++allocated == failAt) return nullptr;
    return ASOClosedList::AllocateNode();
  }
  void FreeNode(ASONode *node) override {
    ++freed;
    ASOClosedList::FreeNode(node);
  }
};

// A job whose stop request the test sets.
class RequestJob : public Job {
public:
  bool Run() override { return true; }
  void Set(int32_t request) { SetRequest(request); }
};

// A ready test that refuses every node while refusing is set.
struct GateReady {
  const bool *refusing = nullptr;
  bool IsReady(const ASONode &, const ASOContext &) const { return !refusing || !*refusing; }
};

template <class Ready = AStarReadyAlways, class Store = ASOClosedList>
using GridSearch = AStar<ASOField, GridCosts, Ready, ASOInterruptFunction, AStarEndDefault<ASOField>, GridIterator,
                         Store, ASOOpenList, ASOParams, IAStarOperative>;

// ---- an explicit graph: nodes by number (cell keys (n, 0)) ----

struct Graph {
  // Out-edges in order, with their costs.
  std::map<int, std::vector<std::pair<int, float>>> edges;
  std::map<int, float> estimates;
};

struct GraphCosts {
  const Graph *graph = nullptr;
  float Cost(const ASOField &from, ASOField &to) const {
    for (const auto &[target, cost] : graph->edges.at(from._first))
      if (target == to._first) return cost;
    return 1e30f;
  }
  float Estimate(const ASOField &node, const ASOField &) const {
    auto it = graph->estimates.find(node._first);
    return it == graph->estimates.end() ? 0.0f : it->second;
  }
};

struct GraphIterator {
  static inline const Graph *graph = nullptr;
  // Expanded nodes in order.
  static inline std::vector<int> *expanded = nullptr;
  const std::vector<std::pair<int, float>> *out = nullptr;
  size_t at = 0;
  void Start(const ASONode &node, const ASOContext &) {
    static const std::vector<std::pair<int, float>> none;
    auto it = graph->edges.find(node._key._first);
    out = it == graph->edges.end() ? &none : &it->second;
    at = 0;
    if (expanded) expanded->push_back(node._key._first);
  }
  bool IsEnd() const { return at >= out->size(); }
  ASOField Current() const { return ASOField((*out)[at].first, 0, 0); }
  void Next(const ASOContext &) { ++at; }
};

using GraphSearch = AStar<ASOField, GraphCosts, AStarReadyAlways, ASOInterruptFunction, AStarEndDefault<ASOField>,
                          GraphIterator, ASOClosedList, ASOOpenList, ASOParams, IAStarOperative>;

} // namespace astartest
