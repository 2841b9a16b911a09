// The per-entity test of the entity search (NearEntitiesFunc) over 100,000
// AI entities in four entity lists spread over 4 x 4 km, for a circle of
// 150 m around the middle (about 0.5 % of them kept), in entities per second.
// Beside it the peer: a plain loop over the same positions in one array,
// appending the index of each within the radius to an index array; and the
// floor that the lists set: the same walk over the four lists reading only
// each entity's position and keeping the same indices.
#include <benchmark/benchmark.h>

#include <vector>

#include "lib/Commands/gameGeometryCommands.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/World/entityList.hpp"

namespace {

constexpr int EntityCount = 100000;
constexpr int ListCount = 4;
constexpr float WorldSize = 4000.0f;
constexpr float SearchRadius = 150.0f;
const Vector3P SearchCenter(2000.0f, 10.0f, 2000.0f);

class BenchAIType : public EntityAIType {
public:
  BenchAIType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
};

// The entities, their lists and their positions in one array, made once.
struct Crowd {
  Crowd() {
    uint32_t seed = 12345;
    auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return float(seed >> 8) * (1.0f / 16777216.0f);
    };
    positions.reserve(EntityCount);
    for (int i = 0; i < EntityCount; ++i) {
      Ref<EntityAI> entity = new EntityAI(nullptr, type, CreateObjectId{});
      const Vector3P position(next() * WorldSize, 10.0f, next() * WorldSize);
      entity->SetPosition(position);
      positions.push_back(position);
      lists[i % ListCount].Add(entity);
    }
  }
  ~Crowd() {
    for (EntityList &list : lists) list.Clear();
  }
  Ref<BenchAIType> type = new BenchAIType;
  EntityList lists[ListCount];
  std::vector<Vector3P> positions;
};

Crowd &TheCrowd() {
  static Crowd *crowd = new Crowd;
  return *crowd;
}

void BM_NearEntitiesFunc(benchmark::State &state) {
  Crowd &crowd = TheCrowd();
  const AutoArray<const EntityType *> types;
  int kept = 0;
  for (auto _ : state) {
    GameArrayType result;
    const NearEntitiesFunc func(result, types, SearchCenter, SearchRadius);
    for (const EntityList &list : crowd.lists) list.ForEachUntil(func);
    kept = result.Size();
    benchmark::DoNotOptimize(result.Data());
  }
  state.counters["kept"] = kept;
  state.SetItemsProcessed(state.iterations() * EntityCount);
}

void BM_PlainDistanceLoop(benchmark::State &state) {
  const std::vector<Vector3P> &positions = TheCrowd().positions;
  const float radius2 = SearchRadius * SearchRadius;
  std::vector<int> kept;
  kept.reserve(EntityCount);
  for (auto _ : state) {
    kept.clear();
    for (int i = 0; i < EntityCount; ++i)
      if (positions[size_t(i)].Distance2(SearchCenter) <= radius2) kept.push_back(i);
    benchmark::DoNotOptimize(kept.data());
  }
  state.counters["kept"] = double(kept.size());
  state.SetItemsProcessed(state.iterations() * EntityCount);
}

// The floor of any walk over the lists: one pointer per entity to follow
// and its frame to read.
void BM_ListPositionFloor(benchmark::State &state) {
  Crowd &crowd = TheCrowd();
  const float radius2 = SearchRadius * SearchRadius;
  std::vector<Object *> kept;
  kept.reserve(EntityCount);
  for (auto _ : state) {
    kept.clear();
    for (const EntityList &list : crowd.lists)
      list.ForEach([&](Object *object) {
        if (object->Transform().Position().Distance2(SearchCenter) <= radius2) kept.push_back(object);
      });
    benchmark::DoNotOptimize(kept.data());
  }
  state.counters["kept"] = double(kept.size());
  state.SetItemsProcessed(state.iterations() * EntityCount);
}

BENCHMARK(BM_NearEntitiesFunc)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainDistanceLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListPositionFloor)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
