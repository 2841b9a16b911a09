// The group's target-list update (AIGroup::UpdateTargetList) and target
// assignment (AIGroup::AssignTargets) of a group of 12 soldiers over 60
// records (20 enemies, 20 unknown, 20 friendly), in passes per second;
// every pass starts with free units. Beside it one std::sort of the 60
// records by cost and one greedy loop over units x enemies computing the
// same fire-in-place and engage scores; and the least loop of the steps the
// update and assignment must take.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <map>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/fireEvaluation.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr int Units = 12;
constexpr int PerSide = 20;

class BenchTargetType : public EntityAITypePlain {
public:
  BenchTargetType(float cost, float armor) : EntityAITypePlain(ParamEntryPtr()) {
    _cost = cost;
    _armor = armor;
  }
  Vector3P GetThreat(float distance2, float weight) const override {
    return distance2 < 1e6f ? Vector3P(30, 20, 0) * weight : Vector3P(0, 0, 0);
  }
  bool ScanTargets() const override { return false; }
};

// A soldier or a target whose fire results are a fixed table by target id.
class BenchTargetEntity : public EntityAIFull {
public:
  BenchTargetEntity(BenchTargetType *type, int32_t id, int side)
      : EntityAIFull(nullptr, type, CreateObjectId{id, ObjectId(id)}), side(side) {}
  Vector3P GetThreat(float distance2, float weight) const override { return GetAIType()->GetThreat(distance2, weight); }
  bool FindPrimaryTurret(TurretContext &) const override { return true; }
  int GetTargetSide() const override { return side; }
  int CheckFireAt(FireResult &result, Target *record, const TurretContext &, float, bool, bool) override {
    result.gain = Score(record->GetObject(), 0);
    return 2;
  }
  bool EstimateAttack(FireResult &result, Target *record, const TurretContext &, float) const override {
    result.gain = Score(record->GetObject(), 1);
    return true;
  }
  float Score(const Object *target, int kind) const {
    return float((GetObjectIdRaw().Encode() * 7 + target->GetObjectIdRaw().Encode() * 13 + kind * 5) % 97);
  }
  int side;
};

struct TargetsScene {
  TargetsScene() : previous(GWorld) {
    GWorld = &world;
    Glob().time = 10000000;
    soldier = new BenchTargetType(100, 10);
    target = new BenchTargetType(500, 40);
    center = new AICenter(TWest);
    center->SetFriendship(TEast, 0.0f);
    world.SetCenter(TWest, center);
    group = new AIGroup(true);
    center->AddGroup(group, 1);
    for (int u = 0; u < Units; ++u) {
      Ref<BenchTargetEntity> person = new BenchTargetEntity(soldier, u + 1, TWest);
      person->Move(Vector3P(float(u) * 3.0f, 0, 0));
      Ref<AIUnit> unit = new AIUnit(person);
      person->SetBrain(unit);
      unit->SetState(BrainOK);
      group->AddUnit(unit, u + 1);
      entities.push_back(person);
      units.push_back(unit);
    }
    group->SetLeader(units[0]);
    const int sides[3] = {TEast, TSideUnknown, TWest};
    for (int s = 0; s < 3; ++s)
      for (int i = 0; i < PerSide; ++i) {
        const int32_t id = 100 + s * PerSide + i;
        Ref<BenchTargetEntity> entity =
            new BenchTargetEntity(target, id, sides[s] == TSideUnknown ? int(TCivilian) : sides[s]);
        const Vector3P at(float(i) * 20.0f, 0, 100.0f + float(s) * 100.0f);
        entity->Move(at);
        Ref<TargetInGroup> record = new TargetInGroup(group, entity);
        record->side = sides[s];
        record->type = target;
        record->position = record->posReported = at;
        record->timeReported = Time(Glob().time);
        record->isKnown = true;
        record->lastSeen = Time(Glob().time);
        record->delay = Time(0);
        record->accuracy = record->sideAccuracy = 4.0f;
        record->posAccuracy = 0.0f;
        record->idSensor = units[1].GetRef();
        group->GetTargetList().Add(center, record);
        entities.push_back(entity);
      }
  }
  ~TargetsScene() {
    group->GetOrderChannel()->CancelAll(nullptr);
    group->GetTargetList().Clear();
    group = nullptr;
    world.SetCenter(TWest, nullptr);
    center = nullptr;
    units.clear();
    entities.clear();
    soldier = target = nullptr;
    GWorld = previous;
    Glob().time = 0;
  }
  // The group's records, sublist after sublist.
  std::vector<TargetNormal *> Records() const {
    const TargetListInGroup &list = group->GetTargetList();
    std::vector<TargetNormal *> records;
    for (int c = 0; c < TgtCatCount; ++c)
      for (int i = 0; i < list.Sublist(c).Size(); ++i) records.push_back(list.Sublist(c)[i].GetRef());
    return records;
  }
  World world;
  World *previous;
  Ref<BenchTargetType> soldier, target;
  Ref<AICenter> center;
  Ref<AIGroup> group;
  std::vector<Ref<AIUnit>> units;
  std::vector<Ref<BenchTargetEntity>> entities;
};

void BM_UpdateAndAssignTargets(benchmark::State &state) {
  TargetsScene scene;
  for (auto _ : state) {
    for (const Ref<AIUnit> &unit : scene.units) scene.group->UnassignTarget(unit);
    scene.group->GetOrderChannel()->CancelAll(nullptr);
    benchmark::DoNotOptimize(scene.group->UpdateTargetList(false, true));
    scene.group->AssignTargets();
  }
  state.SetItemsProcessed(state.iterations());
}

// The peer: the sort by cost and the greedy scores of every unit against
// every enemy.
void BM_SortAndGreedyScores(benchmark::State &state) {
  TargetsScene scene;
  const std::vector<TargetNormal *> records = scene.Records();
  for (auto _ : state) {
    std::vector<TargetNormal *> sorted = records;
    std::sort(sorted.begin(), sorted.end(),
              [](const TargetNormal *a, const TargetNormal *b) { return a->subjectiveCost > b->subjectiveCost; });
    float total = 0;
    for (const TargetNormal *record : sorted) {
      if (record->side != TEast) continue;
      float best = -1e30f;
      for (const Ref<BenchTargetEntity> &entity : scene.entities) {
        if (entity->side != TWest) continue;
        const float inPlace = entity->Score(record->GetObject(), 0);
        const float engage = entity->Score(record->GetObject(), 1) * 0.5f - 1000.0f;
        best = std::max(best, std::max(inPlace, engage));
      }
      total += best;
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations());
}

// The least work of one update and assignment over the same scene, without
// the group's bookkeeping. It keeps these steps:
// - the check of every record against every unit: the squared distance
//   from the unit's vehicle to the record's entity against the view
//   distance (virtual positions, read once per unit and per record);
// - one cost per enemy: every unit's threat from the enemy's type (virtual)
//   at its distance, as time to kill against the unit's armour, the best
//   value added to the type's cost;
// - the sort of the records by cost, dearest first, ties by object id;
// - for every enemy, the fire-in-place and engage results of every free
//   unit through the entity's virtual fire tests, the best unit taken and
//   one order per enemy recorded.
// It leaves out the report decisions, the merge into the centre, the
// radio channel and the orders' messages.
void BM_UpdateAndAssignTargets_Floor(benchmark::State &state) {
  TargetsScene scene;
  const std::vector<TargetNormal *> records = scene.Records();
  std::vector<BenchTargetEntity *> soldiers;
  for (const Ref<BenchTargetEntity> &entity : scene.entities)
    if (entity->side == TWest) soldiers.push_back(entity.GetRef());
  std::vector<Vector3P> soldierAt(soldiers.size());
  std::vector<bool> taken(soldiers.size());
  std::vector<std::pair<TargetNormal *, int>> orders;
  const float reach2 = 900.0f * 900.0f;
  for (auto _ : state) {
    for (size_t u = 0; u < soldiers.size(); ++u) soldierAt[u] = soldiers[u]->GetPosition();
    int near = 0;
    for (TargetNormal *record : records) {
      const Vector3P at = record->GetObject()->GetPosition();
      for (const Vector3P &from : soldierAt) near += from.Distance2(at) < reach2;
    }
    benchmark::DoNotOptimize(near);
    for (TargetNormal *record : records) {
      if (record->side != TEast) {
        record->subjectiveCost = record->side == TWest ? -1e7f : 0.01f * record->type->GetCost();
        continue;
      }
      float best = 0;
      for (size_t u = 0; u < soldiers.size(); ++u) {
        const float d = record->type->GetThreat(record->position.Distance2(soldierAt[u]), 1.0f)[0];
        if (!(d > 0)) continue;
        best = std::max(best, soldiers[u]->GetAIType()->GetCost() *
                                  std::min(10.0f, 30.0f / (soldiers[u]->GetArmorValue() / d * 60.0f)));
      }
      record->subjectiveCost = record->type->GetCost() + best;
    }
    std::vector<TargetNormal *> sorted = records;
    std::sort(sorted.begin(), sorted.end(), [](const TargetNormal *a, const TargetNormal *b) {
      if (a->subjectiveCost != b->subjectiveCost) return a->subjectiveCost > b->subjectiveCost;
      return a->GetObject()->GetObjectIdRaw().Encode() > b->GetObject()->GetObjectIdRaw().Encode();
    });
    std::fill(taken.begin(), taken.end(), false);
    orders.clear();
    TurretContext context;
    for (TargetNormal *record : sorted) {
      if (record->side != TEast) continue;
      int winner = -1;
      float bestScore = -FLT_MAX;
      for (size_t u = 0; u < soldiers.size(); ++u) {
        if (taken[u]) continue;
        FireResult inPlace, closing;
        if (soldiers[u]->CheckFireAt(inPlace, record, context, 30.0f, false, false) == 2 &&
            inPlace.NetOfTime() > bestScore)
          winner = int(u), bestScore = inPlace.NetOfTime();
        if (soldiers[u]->EstimateAttack(closing, record, context, 30.0f) &&
            closing.NetOfTime() * 0.5f - 1000.0f > bestScore)
          winner = int(u), bestScore = closing.NetOfTime() * 0.5f - 1000.0f;
      }
      if (winner < 0) continue;
      taken[size_t(winner)] = true;
      orders.emplace_back(record, winner);
    }
    benchmark::DoNotOptimize(orders.data());
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_UpdateAndAssignTargets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateAndAssignTargets_Floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortAndGreedyScores)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
