// Target tracking of one entity over its group's list of 500 records (300
// of them beyond 1,000 m), 1,000 passes: TrackTargets with periods (1, 2,
// 5), whose range of 1e10 puts every record within the unit's reach;
// TrackTargetsNear with 1,000 m over all records and over the 300 far ones
// alone; and beside them a plain loop over the far records that does only
// the squared-distance test. The far records are meant to cost within
// twice the plain loop. The records the sensing update reached are counted
// after the runs.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/aiSensingScene.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr int Records = 500;
constexpr int FarRecords = 300;
constexpr int Passes = 1000;

// The tracker (the scene's own entity, with senses 1 + 2 + 8 + 32) with
// EAST entities near (20 to 600 m) and far (1,500 to 3,000 m), each with a
// record in the list (or only the far ones). The view distance is 1,000 m.
struct BenchTracking : aibench::SensingScene {
  explicit BenchTracking(bool farOnly) : SensingScene("Tracker", 1 + 2 + 8 + 32), previousView(GViewDistance) {
    GViewDistance = 1000.0f;
    TargetListInGroup &list = group->GetTargetList();
    for (int i = 0; i < Records; ++i) {
      const bool far = i < FarRecords;
      if (farOnly && !far) continue;
      const float distance = far ? 1500.0f + 5.0f * float(i) : 20.0f + 2.9f * float(i - FarRecords);
      list.Add(centre, AddEnemy(distance, 0.37f * float(i)));
    }
  }
  ~BenchTracking() {
    group->GetTargetList().Clear();
    GViewDistance = previousView;
  }
  // The records the sensing update reached (it holds them for the period
  // and a second more).
  int Sensed() const {
    int sensed = 0;
    for (const Ref<TargetInGroup> &record : records) sensed += record->holdTime > 0 ? 1 : 0;
    return sensed;
  }
  float previousView;
};

// TrackTargets (range 1e10: every record lies within the unit's reach)
// or, with a near range, TrackTargetsNear (categories 0 and 1; the records
// beyond it are skipped by the squared-distance test).
void Track(benchmark::State &state, bool farOnly, float nearRange) {
  BenchTracking bench(farOnly);
  const float periods[3] = {1.0f, 2.0f, 5.0f};
  TargetListInGroup &list = bench.group->GetTargetList();
  for (auto _ : state) {
    for (int pass = 0; pass < Passes; ++pass) {
      if (nearRange > 0)
        bench.self->TrackTargetsNear(list, nearRange);
      else
        bench.self->TrackTargets(list, false, periods);
    }
    benchmark::ClobberMemory();
  }
  state.counters["records"] = double(bench.records.size());
  state.counters["sensed"] = double(bench.Sensed());
  state.SetItemsProcessed(state.iterations() * Passes * int64_t(bench.records.size()));
}

void BM_TrackTargetsAll(benchmark::State &state) { Track(state, false, 0.0f); }
void BM_TrackTargetsNearAll(benchmark::State &state) { Track(state, false, 1000.0f); }
void BM_TrackTargetsNearFar(benchmark::State &state) { Track(state, true, 1000.0f); }

// The squared-distance test alone over the far records, in list order.
void BM_PlainDistanceTest(benchmark::State &state) {
  BenchTracking bench(true);
  const TargetListInGroup &list = bench.group->GetTargetList();
  const float range = 1000.0f;
  int inRange = 0;
  for (auto _ : state) {
    for (int pass = 0; pass < Passes; ++pass) {
      const Vector3P at = bench.self->GetPosition();
      for (int category = 0; category < TgtCatCount; ++category) {
        const RefArray<TargetNormal> &sublist = list.Sublist(category);
        for (int i = 0; i < sublist.Size(); ++i) {
          const EntityAI *entity = sublist[i]->GetEntity();
          if (!entity) continue;
          if (entity->GetPosition().Distance2(at) <= range * range) ++inRange;
        }
      }
    }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(inRange);
  state.SetItemsProcessed(state.iterations() * Passes * int64_t(bench.records.size()));
}

} // namespace

BENCHMARK(BM_TrackTargetsAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrackTargetsNearAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrackTargetsNearFar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDistanceTest)->Unit(benchmark::kMillisecond);
