// The world's list protocol for 20,000 entities: add each to an EntityList
// (with its "listed twice" check), SetDelete every tenth (queued with the
// "queued twice" check) and take the queued ones out. Beside it the same
// adds, marks and erasures on a std::vector of pointers with a
// std::unordered_set index of the members and one of the marked. Both
// report entities per second; the entities are made outside the timing.
// Then one frame of the world's list protocol on 20,000 vehicles: process
// the queues, step every level with an empty step that marks 1 % for
// deletion, process again, re-sort the visible pair; beside it a vector of
// pointers stepped the same way with a stable erase of the marked 1 %.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "lib/Entities/entity.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/World/entityList.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr int ListEntities = 20000;
constexpr int DeleteEvery = 10;

// The entities of one round, of an internal type without a model.
std::vector<Ref<Entity>> MakeEntities(EntityType *type) {
  std::vector<Ref<Entity>> entities;
  entities.reserve(ListEntities);
  for (int i = 0; i < ListEntities; ++i) entities.push_back(new Entity(nullptr, type, CreateObjectId{}));
  return entities;
}

Ref<EntityType> BenchType() { return VehicleTypes().New("#benchentity"); }

void BM_EntityListProtocol(benchmark::State &state) {
  Ref<EntityType> type = BenchType();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Ref<Entity>> entities = MakeEntities(type);
    EntityList list;
    RefArray<Object> taken;
    state.ResumeTiming();
    for (const Ref<Entity> &entity : entities) list.Add(entity);
    for (int i = 0; i < ListEntities; i += DeleteEvery) entities[size_t(i)]->SetDelete();
    list.TakeQueued(taken);
    benchmark::DoNotOptimize(list.Size());
    state.PauseTiming();
    list.Clear();
    taken.Clear();
    entities.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * ListEntities);
}

void BM_VectorWithSetIndex(benchmark::State &state) {
  Ref<EntityType> type = BenchType();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Ref<Entity>> entities = MakeEntities(type);
    std::vector<Object *> list;
    std::unordered_set<const Object *> members, marked;
    state.ResumeTiming();
    for (const Ref<Entity> &entity : entities)
      if (members.insert(entity.GetRef()).second) list.push_back(entity.GetRef());
    for (int i = 0; i < ListEntities; i += DeleteEvery) {
      const Object *entity = entities[size_t(i)].GetRef();
      if (members.count(entity)) marked.insert(entity);
    }
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Object *object) {
                                if (!marked.count(object)) return false;
                                members.erase(object);
                                return true;
                              }),
               list.end());
    benchmark::DoNotOptimize(list.size());
    state.PauseTiming();
    entities.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * ListEntities);
}

// An entity whose step does nothing but, for every hundredth, ask to be
// deleted.
class BenchFrameEntity : public Entity {
public:
  BenchFrameEntity(EntityType *type, int index) : Entity(nullptr, type, CreateObjectId{}), _index(index) {}
  void Step(float, SimulationImportance) {
    if (_index % 100 == 0) SetDelete();
  }
  bool marked = false;
  void StepPlain() {
    if (_index % 100 == 0) marked = true;
  }

private:
  int _index;
};

void BM_WorldFrameListProtocol(benchmark::State &state) {
  Ref<EntityType> type = BenchType();
  World world;
  const World::EntityStep step = static_cast<World::EntityStep>(&BenchFrameEntity::Step);
  const Vector3P observer(0, 0, 0);
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < ListEntities; ++i) world.Vehicles().Add(new BenchFrameEntity(type, i));
    state.ResumeTiming();
    world.SimulateVehicleLists(0.1f, step, step, 3);
    world.RedistributeList(world.Vehicles(), world.Vehicles().VisibleNear(), 0, &observer, 1);
    world.RedistributeList(world.Vehicles(), world.Vehicles().VisibleFar(), 1, &observer, 1);
    benchmark::DoNotOptimize(world.Vehicles().Size());
    state.PauseTiming();
    world.Vehicles().Clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * ListEntities);
}

void BM_VectorFrameStableErase(benchmark::State &state) {
  Ref<EntityType> type = BenchType();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Ref<BenchFrameEntity>> list;
    list.reserve(ListEntities);
    for (int i = 0; i < ListEntities; ++i) list.push_back(new BenchFrameEntity(type, i));
    state.ResumeTiming();
    for (const Ref<BenchFrameEntity> &entity : list) entity->StepPlain();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const Ref<BenchFrameEntity> &entity) { return entity->marked; }),
               list.end());
    benchmark::DoNotOptimize(list.size());
    state.PauseTiming();
    list.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * ListEntities);
}

BENCHMARK(BM_EntityListProtocol)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorldFrameListProtocol)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorFrameStableErase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorWithSetIndex)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
