// One AI pass of the world (World::SimulateAI with 0.05 s) over 500 groups
// of four side centres whose Think returns at once: collecting, the
// priorities, the sort and the walk under the pass's budget. Beside it the
// least such a pass can cost: std::sort of 500 {pointer, priority} pairs
// and a loop calling an empty function 500 times. Both report groups per
// second. A third figure adds the one clock reading per group that each
// group's limit needs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "El/Common/highResTimer.hpp"
#include "El/Math/random.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr int Groups = 500;
constexpr int Sides = 4;

// Thinks in no time and keeps its last think time, so that the priorities
// stay spread from pass to pass.
class QuickGroup : public AIGroup {
public:
  bool Think(float) override {
    ++thoughts;
    return false;
  }
  int64_t thoughts = 0;
};

void BM_WorldAIPass(benchmark::State &state) {
  World *previous = GWorld;
  World world;
  GWorld = &world;
  world.SetMode(2);
  Glob().time = 100000;
  RandomGenerator random(0, 42);
  std::vector<Ref<QuickGroup>> groups;
  for (int side = 0; side < Sides; ++side) world.CreateCenter(side);
  for (int i = 0; i < Groups; ++i) {
    Ref<QuickGroup> group = new QuickGroup();
    group->SetLastThinkTime(Time(100000 - int32_t(random.NextFloat() * 4000)));
    world.GetCenter(i % Sides)->AddGroup(group);
    groups.push_back(group);
  }
  for (auto _ : state) world.SimulateAI(0.05f);
  int64_t thoughts = 0;
  for (const Ref<QuickGroup> &group : groups) thoughts += group->thoughts;
  if (thoughts != int64_t(state.iterations()) * Groups) state.SkipWithError("not every group thought");
  for (int side = 0; side < Sides; ++side) world.DeleteCenter(side);
  GWorld = previous;
  state.SetItemsProcessed(state.iterations() * Groups);
}

struct Pair {
  void *group;
  float priority;
};

__attribute__((noinline)) void EmptyThink(void *group) { benchmark::DoNotOptimize(group); }

void BM_SortAndEmptyCalls(benchmark::State &state) {
  RandomGenerator random(0, 42);
  std::vector<Pair> pairs(Groups), sorted(Groups);
  std::vector<int> objects(Groups);
  for (int i = 0; i < Groups; ++i) pairs[size_t(i)] = {&objects[size_t(i)], random.NextFloat()};
  for (auto _ : state) {
    sorted = pairs;
    std::sort(sorted.begin(), sorted.end(), [](const Pair &a, const Pair &b) { return a.priority > b.priority; });
    for (const Pair &pair : sorted) EmptyThink(pair.group);
  }
  state.SetItemsProcessed(state.iterations() * Groups);
}

// The same with the one reading of the high-resolution clock per group that
// a pass needs for each group's limit: the floor the pass cannot go below.
void BM_SortEmptyCallsAndClockReads(benchmark::State &state) {
  RandomGenerator random(0, 42);
  std::vector<Pair> pairs(Groups), sorted(Groups);
  std::vector<int> objects(Groups);
  for (int i = 0; i < Groups; ++i) pairs[size_t(i)] = {&objects[size_t(i)], random.NextFloat()};
  for (auto _ : state) {
    const int64_t start = GetGlobalTimerTicks();
    sorted = pairs;
    std::sort(sorted.begin(), sorted.end(), [](const Pair &a, const Pair &b) { return a.priority > b.priority; });
    for (const Pair &pair : sorted) {
      const float limit = 0.007f - GetSecondsSince(start) * (1.0f - pair.priority);
      if (limit <= 0) break;
      EmptyThink(pair.group);
    }
  }
  state.SetItemsProcessed(state.iterations() * Groups);
}

BENCHMARK(BM_WorldAIPass);
BENCHMARK(BM_SortAndEmptyCalls);
BENCHMARK(BM_SortEmptyCallsAndClockReads);

} // namespace

BENCHMARK_MAIN();
