// The sensing update of a group's records: 2,000 records whose entities lie
// beyond the unit's reach and 200 within it, 100 passes each, beside a
// plain loop over the far records that does only the range test of the
// update (the multiplication by the distance factor and the comparison).
// The far records are meant to cost within twice the plain loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/aiSensingScene.hpp"
#include "lib/AI/aiTargetList.hpp"

namespace {

constexpr int FarRecords = 2000;
constexpr int NearRecords = 200;
constexpr int Passes = 100;

// A record with its entity and the squared distance, as the tracking has
// them at hand when it asks for the update.
struct Sensed {
  TargetNormal *record;
  EntityAI *entity;
  float distance2;
};

// The sensor (the scene's own entity) with EAST entities far (1,500 to
// 3,000 m) and near (20 to 400 m), a record of each, and the unit's context
// as the tracking would fill it.
struct BenchSensing : aibench::SensingScene {
  BenchSensing() : SensingScene("Watcher") {
    for (int i = 0; i < FarRecords + NearRecords; ++i) {
      const bool far = i < FarRecords;
      const float distance = far ? 1500.0f + 0.75f * float(i) : 20.0f + 1.9f * float(i - FarRecords);
      TargetInGroup *record = AddEnemy(distance, 0.37f * float(i));
      EntityAI *entity = entities.back().GetRef();
      (far ? farSensed : nearSensed).push_back({record, entity, entity->GetPosition().Distance2(self->GetPosition())});
    }
    context.group = group;
    context.centre = centre;
    context.sensorType = ownerType;
    context.sensorVehicle = self;
    context.maxDistance = 1000.0f;
    context.hearing = 1.0f;
    context.list = &group->GetTargetList();
  }
  std::vector<Sensed> farSensed, nearSensed;
  TargetInGroup::TrackContext context;
};

void Sense(benchmark::State &state, bool far) {
  BenchSensing bench;
  const std::vector<Sensed> &sensed = far ? bench.farSensed : bench.nearSensed;
  for (auto _ : state) {
    for (int pass = 0; pass < Passes; ++pass)
      for (const Sensed &s : sensed)
        s.record->UpdateFromSensor(s.entity, bench.unit, s.distance2, bench.context, 1.0f);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * Passes * int64_t(sensed.size()));
}

void BM_SensingUpdateFar(benchmark::State &state) { Sense(state, true); }
void BM_SensingUpdateNear(benchmark::State &state) { Sense(state, false); }

// The range test alone over the far records: the same record and distance
// pairs, the distance factor formed from the context each time.
void BM_PlainRangeTest(benchmark::State &state) {
  BenchSensing bench;
  const TargetNormal::TrackContext &context = bench.context;
  int inReach = 0;
  for (auto _ : state) {
    for (int pass = 0; pass < Passes; ++pass)
      for (const Sensed &s : bench.farSensed) {
        benchmark::DoNotOptimize(s.record);
        benchmark::DoNotOptimize(s.entity);
        const float k = std::clamp((context.abilityDistance - 1.0f) * 0.4f + 1.0f, 0.001f, 1000.0f);
        const float e = k * s.distance2;
        if (!(e > context.maxDistance * context.maxDistance)) ++inReach;
      }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(inReach);
  state.SetItemsProcessed(state.iterations() * Passes * int64_t(bench.farSensed.size()));
}

} // namespace

BENCHMARK(BM_SensingUpdateFar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SensingUpdateNear)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainRangeTest)->Unit(benchmark::kMicrosecond);
