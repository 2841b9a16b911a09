// The man type's AI costs: GetFieldCost plus GetBaseCost over 1,000,000
// geography values (random bits, modes 2-5), in calls per second, called
// through a type pointer as the path finder calls them; beside a loop over
// the same values that reads two float tables by fixed bit fields and
// multiplies, and beside the floor the calls set: the same two calls
// answered by the AI type's defaults (a constant each).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "lib/Soldiers/manType.hpp"

namespace {

constexpr int Values = 1000000;

struct CostInput {
  std::vector<uint32_t> fields;
  std::vector<int> modes;
  CostInput() {
    std::mt19937 random(7);
    fields.resize(Values);
    modes.resize(Values);
    for (int i = 0; i < Values; ++i) {
      fields[size_t(i)] = random() & 0xFFFFu;
      modes[size_t(i)] = 2 + int(random() % 4u);
    }
  }
};
const CostInput &Input() {
  static const CostInput input;
  return input;
}

void FieldPlusBaseCost(benchmark::State &state, const EntityAIType *type) {
  const CostInput &input = Input();
  benchmark::DoNotOptimize(type);
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < Values; ++i) {
      const uint32_t field = input.fields[size_t(i)];
      sum += type->GetFieldCost(field, input.modes[size_t(i)]) + type->GetBaseCost(field, (i & 1) != 0, (i & 2) != 0);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * Values);
}

void BM_ManFieldPlusBaseCost(benchmark::State &state) {
  ManType type{ParamEntryPtr()};
  FieldPlusBaseCost(state, &type);
}
BENCHMARK(BM_ManFieldPlusBaseCost)->Unit(benchmark::kMillisecond);

// The floor: the same two calls through the pointer, answered by the AI
// type's defaults.
void BM_DefaultAnswersFloor(benchmark::State &state) {
  EntityAIType type{ParamEntryPtr()};
  FieldPlusBaseCost(state, &type);
}
BENCHMARK(BM_DefaultAnswersFloor)->Unit(benchmark::kMillisecond);

// The peer: two float tables read by fixed bit fields and multiplied.
void BM_TwoTableProduct(benchmark::State &state) {
  const CostInput &input = Input();
  float first[16], second[8];
  for (int i = 0; i < 16; ++i) first[i] = 1.0f + 0.05f * float(i);
  for (int i = 0; i < 8; ++i) second[i] = 0.5f + 0.1f * float(i);
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < Values; ++i) {
      const uint32_t field = input.fields[size_t(i)];
      sum += first[(field >> 5) & 15u] * second[(field >> 11) & 7u];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * Values);
}
BENCHMARK(BM_TwoTableProduct)->Unit(benchmark::kMillisecond);

} // namespace

