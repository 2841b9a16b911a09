// The tank type's path costs: GetBaseCost and GetFieldCost over 1,000,000
// random 14-bit geography words (modes 0-7, gradients asked on every
// other call), in calls per second, called through a type pointer as the
// path finder calls them; beside a lookup of the same answers in a
// precomputed 16384-entry table, and beside the floor the calls set: the
// same two calls answered by the AI type's defaults.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "lib/Vehicles/tankType.hpp"

namespace {

constexpr int Values = 1000000;
constexpr int Words = 16384;

struct CostInput {
  std::vector<uint32_t> fields;
  std::vector<int> modes;
  CostInput() {
    std::mt19937 random(11);
    fields.resize(Values);
    modes.resize(Values);
    for (int i = 0; i < Values; ++i) {
      fields[size_t(i)] = random() & (Words - 1);
      modes[size_t(i)] = int(random() % 8u);
    }
  }
};
const CostInput &Input() {
  static const CostInput input;
  return input;
}

void BaseCost(benchmark::State &state, const EntityAIType *type) {
  const CostInput &input = Input();
  benchmark::DoNotOptimize(type);
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < Values; ++i) sum += type->GetBaseCost(input.fields[size_t(i)], false, (i & 1) != 0);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * Values);
}

void FieldCost(benchmark::State &state, const EntityAIType *type) {
  const CostInput &input = Input();
  benchmark::DoNotOptimize(type);
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < Values; ++i) sum += type->GetFieldCost(input.fields[size_t(i)], input.modes[size_t(i)]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * Values);
}

void BM_TankBaseCost(benchmark::State &state) {
  TankType type{ParamEntryPtr()};
  BaseCost(state, &type);
}
BENCHMARK(BM_TankBaseCost)->Unit(benchmark::kMillisecond);

void BM_TankFieldCost(benchmark::State &state) {
  TankType type{ParamEntryPtr()};
  FieldCost(state, &type);
}
BENCHMARK(BM_TankFieldCost)->Unit(benchmark::kMillisecond);

// The peer: the same answers read from a table built once per word (and
// per gradient flag).
void BM_PrecomputedTableLookup(benchmark::State &state) {
  const CostInput &input = Input();
  TankType type{ParamEntryPtr()};
  std::vector<float> table(size_t(Words) * 2);
  for (int w = 0; w < Words; ++w) {
    table[size_t(w) * 2] = type.GetBaseCost(uint32_t(w), false, false);
    table[size_t(w) * 2 + 1] = type.GetBaseCost(uint32_t(w), false, true);
  }
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < Values; ++i) sum += table[size_t(input.fields[size_t(i)]) * 2 + size_t(i & 1)];
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * Values);
}
BENCHMARK(BM_PrecomputedTableLookup)->Unit(benchmark::kMillisecond);

// The floor: one call through the pointer answered by the AI type's
// default (a constant).
void BM_DefaultAnswerFloor(benchmark::State &state) {
  EntityAIType type{ParamEntryPtr()};
  BaseCost(state, &type);
}
BENCHMARK(BM_DefaultAnswerFloor)->Unit(benchmark::kMillisecond);

} // namespace
