// Find on a group's target list of 2,000 records: a million lookups of
// entities that are present and of entities that are not, beside the same
// lookups in a standard unordered map from entity address to record.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"

namespace {

constexpr int Records = 2000;
constexpr int Lookups = 1000000;

class BenchListType : public EntityAIType {
public:
  BenchListType() : EntityAIType(ParamEntryPtr()) {}
  bool IsAbstract() const override { return false; }
};

// The entities of the list and as many that it does not know, and the
// keys of the lookups: present and absent ones in turn.
struct BenchEntities {
  BenchEntities() : type(new BenchListType()) {
    for (int i = 0; i < 2 * Records; ++i) entities.push_back(new EntityAIFull(nullptr, type, CreateObjectId{}));
    for (int i = 0; i < Lookups; ++i) keys.push_back(entities[size_t((int64_t(i) * 7919) % (2 * Records))].GetRef());
  }
  Ref<EntityAIType> type;
  std::vector<Ref<EntityAIFull>> entities;
  std::vector<const Object *> keys;
};

void BM_TargetListFind(benchmark::State &state) {
  BenchEntities bench;
  TargetListInGroup list;
  for (int i = 0; i < Records; ++i) {
    Ref<TargetInGroup> record = new TargetInGroup();
    record->InitFromEntity(bench.entities[i]);
    list.Add(nullptr, record);
  }
  int found = 0;
  for (auto _ : state) {
    for (const Object *key : bench.keys) found += list.Find(key) != nullptr;
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations() * Lookups);
  list.Clear();
}

void BM_StdMapFind(benchmark::State &state) {
  BenchEntities bench;
  std::unordered_map<const void *, Ref<TargetNormal>> map;
  for (int i = 0; i < Records; ++i) {
    Ref<TargetInGroup> record = new TargetInGroup();
    record->InitFromEntity(bench.entities[i]);
    map.emplace(bench.entities[i].GetRef(), record);
  }
  int found = 0;
  for (auto _ : state) {
    for (const Object *key : bench.keys) found += map.find(key) != map.end();
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations() * Lookups);
}

BENCHMARK(BM_TargetListFind)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdMapFind)->Unit(benchmark::kMillisecond);

} // namespace
