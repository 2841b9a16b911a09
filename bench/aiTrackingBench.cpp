// Target tracking of one entity over its group's list of 500 records (300
// of them beyond 1,000 m), 1,000 passes: TrackTargets with periods (1, 2,
// 5), whose range of 1e10 puts every record within the unit's reach;
// TrackTargetsNear with 1,000 m over all records and over the 300 far ones
// alone; and beside them a plain loop over the far records that does only
// the squared-distance test. The far records are meant to cost within
// twice the plain loop. The records the sensing update reached are counted
// after the runs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr int Records = 500;
constexpr int FarRecords = 300;
constexpr int Passes = 1000;

class BenchTrackType : public EntityAIType {
public:
  BenchTrackType(const char *name, int side, int senses) : EntityAIType(ParamEntryPtr()) {
    _name = name;
    _side = side;
    _sensitivity = 1.0f;
    _sensitivityEar = 1.0f;
    _commanderCanSee = senses;
  }
  bool IsAbstract() const override { return false; }
};

// A WEST tracker with its unit and group, EAST entities with models near
// (20 to 600 m) and far (1,500 to 3,000 m), each with a record in the list
// (or only the far ones).
struct BenchTracking {
  explicit BenchTracking(bool farOnly) {
    previousTime = Glob().time;
    previousView = GViewDistance;
    Glob().time = 300000;
    GViewDistance = 1000.0f;
    model = new LODShapeWithShadow();
    model->_boundingSphere = 4.0f;
    tracker = new BenchTrackType("Tracker", TWest, 1 + 2 + 8 + 32);
    carrier = new BenchTrackType("Carrier", TEast, 0);
    centre = new AICenter(TWest);
    centre->SetFriendship(TEast, 0.0f);
    group = new AIGroup;
    (void)centre->AddGroup(group, 1);
    self = new EntityAIFull(model, tracker, CreateObjectId{});
    self->SetSide(TWest);
    unit = new AIBrain;
    unit->SetSide(TWest);
    unit->SetPerson(self);
    group->AddUnit(unit);
    self->SetCrewBrains(unit, unit, nullptr);
    TargetListInGroup &list = group->GetTargetList();
    for (int i = 0; i < Records; ++i) {
      const bool far = i < FarRecords;
      if (farOnly && !far) continue;
      const float distance = far ? 1500.0f + 5.0f * float(i) : 20.0f + 2.9f * float(i - FarRecords);
      const float angle = 0.37f * float(i);
      Ref<EntityAIFull> entity = new EntityAIFull(model, carrier, CreateObjectId{});
      entity->SetSide(TEast);
      entity->SetPosition(Vector3P(distance * std::sin(angle), 0, distance * std::cos(angle)));
      entities.push_back(entity);
      Ref<TargetInGroup> record = new TargetInGroup(group);
      record->InitFromEntity(entity);
      list.Add(centre, record);
      records.push_back(record);
    }
  }
  ~BenchTracking() {
    group->GetTargetList().Clear();
    self->SetCrewBrains(nullptr, nullptr, nullptr);
    records.clear();
    entities.clear();
    self = nullptr;
    unit = nullptr;
    group = nullptr;
    centre = nullptr;
    GViewDistance = previousView;
    Glob().time = previousTime;
  }
  // The records the sensing update reached (it holds them for the period
  // and a second more).
  int Sensed() const {
    int sensed = 0;
    for (const Ref<TargetInGroup> &record : records) sensed += record->holdTime > 0 ? 1 : 0;
    return sensed;
  }
  int32_t previousTime;
  float previousView;
  Ref<LODShapeWithShadow> model;
  Ref<BenchTrackType> tracker, carrier;
  Ref<AICenter> centre;
  Ref<AIGroup> group;
  Ref<EntityAIFull> self;
  Ref<AIBrain> unit;
  std::vector<Ref<EntityAIFull>> entities;
  std::vector<Ref<TargetInGroup>> records;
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
