// The synchronisation repair and the id renumbering of a large mission
// template (200 groups of 12 units and 8 waypoints, 2,000 synchronisations),
// beside a plain sort and unique of every id the template holds. Once
// renumbered, a template renumbers to itself, so each run does the whole
// work again on the same template.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "lib/Mission/missionTemplate.hpp"

namespace {

constexpr int BenchGroups = 200, BenchUnits = 12, BenchWaypoints = 8, BenchSyncs = 2000;

ArcadeTemplate &BenchTemplate() {
  static ArcadeTemplate *mission = [] {
    auto *made = new ArcadeTemplate;
    made->groups.Resize(BenchGroups);
    int unitId = 0;
    for (int g = 0; g < BenchGroups; ++g) {
      ArcadeGroup &group = made->groups[g];
      group.units.Resize(BenchUnits);
      for (int u = 0; u < BenchUnits; ++u) group.units[u].id = unitId++ * 3;
      group.waypoints.Resize(BenchWaypoints);
      for (int w = 0; w < BenchWaypoints; ++w) group.waypoints[w].id = (g * BenchUnits + w) * 3;
    }
    // Each synchronisation links waypoints of two neighbouring groups.
    for (int s = 0; s < BenchSyncs; ++s) {
      const int g = s % BenchGroups, w = (s / BenchGroups) % BenchWaypoints;
      made->groups[g].waypoints[w].synchronizations.Add(s * 5);
      made->groups[(g + 1) % BenchGroups].waypoints[w].synchronizations.Add(s * 5);
    }
    return made;
  }();
  return *mission;
}

void BM_RepairAndCompactIds(benchmark::State &state) {
  ArcadeTemplate &mission = BenchTemplate();
  for (auto _ : state) {
    mission.RepairSynchronizations();
    mission.CompactIds();
    benchmark::DoNotOptimize(mission.nextSyncId);
  }
}

void BM_SortUniqueHeldIds_Floor(benchmark::State &state) {
  ArcadeTemplate &mission = BenchTemplate();
  std::vector<int> ids;
  for (auto _ : state) {
    ids.clear();
    for (int g = 0; g < mission.groups.Size(); ++g) {
      const ArcadeGroup &group = mission.groups[g];
      for (int u = 0; u < group.units.Size(); ++u) ids.push_back(group.units[u].id);
      for (int w = 0; w < group.waypoints.Size(); ++w) {
        ids.push_back(group.waypoints[w].id);
        for (int i = 0; i < group.waypoints[w].synchronizations.Size(); ++i)
          ids.push_back(group.waypoints[w].synchronizations[i]);
      }
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    benchmark::DoNotOptimize(ids.data());
  }
}

} // namespace

BENCHMARK(BM_RepairAndCompactIds)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortUniqueHeldIds_Floor)->Unit(benchmark::kMicrosecond);
