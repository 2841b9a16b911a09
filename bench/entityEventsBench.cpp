// Raising an event on entities without handlers: the "Hit" raiser on
// 10,000 AI entities of one type, 100 rounds, beside the same loop over a
// list of strings per entity that tests the list for emptiness and a
// default string for its length. Both report raises per second. A third
// row raises on the same entities while one other entity holds a handler.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "lib/Entities/entityAI.hpp"

namespace {

constexpr int EventEntities = 10000;
constexpr int EventRounds = 100;

// An AI type without a configuration or model, and without handlers.
class BenchEventsType : public EntityAIType {
public:
  BenchEventsType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
};

// Raises "Hit" on entities of the type that have no handler of their own.
void RaiseHitOnEntitiesWithoutHandlers(benchmark::State &state, BenchEventsType *type) {
  std::vector<Ref<EntityAI>> entities;
  entities.reserve(EventEntities);
  for (int i = 0; i < EventEntities; ++i) entities.push_back(new EntityAI(nullptr, type, CreateObjectId{}));
  for (auto _ : state) {
    for (int round = 0; round < EventRounds; ++round)
      for (const Ref<EntityAI> &entity : entities) entity->OnEventObjectNumber(EEHit, nullptr, 0.5f);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * EventRounds * EventEntities);
}

void BM_RaiseHitWithoutHandlers(benchmark::State &state) {
  Ref<BenchEventsType> type = new BenchEventsType();
  RaiseHitOnEntitiesWithoutHandlers(state, type);
}

// The same loop while one entity outside it has an own "Hit" handler, so
// the event has a holder and the handler test answers from the holders it
// knows.
void BM_RaiseHitWithoutHandlersBesideAHolder(benchmark::State &state) {
  Ref<BenchEventsType> type = new BenchEventsType();
  Ref<EntityAI> holder = new EntityAI(nullptr, type, CreateObjectId{});
  holder->GetEventHandlers(EEHit).Add(RString("x = 1"));
  RaiseHitOnEntitiesWithoutHandlers(state, type);
}

struct PlainEventHolder {
  std::vector<std::string> handlers;
  const std::string *defaultHandler = nullptr;
};

void BM_PlainEmptinessTests(benchmark::State &state) {
  const std::string defaultHandler;
  std::vector<PlainEventHolder> holders(EventEntities);
  for (PlainEventHolder &holder : holders) holder.defaultHandler = &defaultHandler;
  int raised = 0;
  for (auto _ : state) {
    for (int round = 0; round < EventRounds; ++round)
      for (const PlainEventHolder &holder : holders) {
        benchmark::DoNotOptimize(holder.handlers);
        if (!holder.handlers.empty() || holder.defaultHandler->size() > 0) ++raised;
      }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(raised);
  state.SetItemsProcessed(state.iterations() * EventRounds * EventEntities);
}

} // namespace

BENCHMARK(BM_RaiseHitWithoutHandlers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainEmptinessTests)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RaiseHitWithoutHandlersBesideAHolder)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
