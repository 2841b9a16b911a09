// The tank type's path costs: GetBaseCost and GetFieldCost over 1,000,000
// random 14-bit geography words (modes 0-7, gradients asked on every
// other call), in calls per second, called through a type pointer as the
// path finder calls them; beside a lookup of the same answers in a
// precomputed 16384-entry table, and beside the floor the calls set: the
// same two calls answered by the AI type's defaults, and beside loops of
// the required steps written inline (the floor those steps set on random
// words, whose branches the processor cannot predict).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "lib/GroundVehicles/tankType.hpp"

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

// The floor of the call: one call through the pointer answered by the AI
// type's default (a constant).
void BM_DefaultAnswerFloor(benchmark::State &state) {
  EntityAIType type{ParamEntryPtr()};
  BaseCost(state, &type);
}
BENCHMARK(BM_DefaultAnswerFloor)->Unit(benchmark::kMillisecond);

// The floor of the required steps: the base cost's decisions written in
// the loop itself, with no call (the same bit fields and factors: deep
// water, a full square, object density, gradient class, shallow water),
// so that only the decoding and the branches on random words are left.
float StrippedBaseCost(uint32_t g, bool withGradient, float base) {
  static constexpr float Objects[4] = {1.0f, 1.05f, 1.1f, 1.4f};
  static constexpr float Gradients[6] = {1.0f, 1.0f, 1.05f, 1.1f, 2.0f, 3.0f};
  const bool road = (g & 0x10) != 0;
  const int depth = int((g >> 5) & 3);
  if (depth >= 2 && !road) return TankType::Impassable;
  if ((g & 0x04) != 0) return TankType::Impassable;
  float cost = base * Objects[(g >> 7) & 3];
  if (withGradient) {
    const int gradient = int((g >> 11) & 7);
    if (gradient >= 6) return TankType::Impassable;
    cost *= Gradients[gradient];
  }
  if (depth == 1 && !road) cost += 1.0f / 6.0f;
  return cost;
}

void BM_StrippedBaseCostFloor(benchmark::State &state) {
  const CostInput &input = Input();
  float base = 0.05f;
  benchmark::DoNotOptimize(base);
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < Values; ++i) sum += StrippedBaseCost(input.fields[size_t(i)], (i & 1) != 0, base);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * Values);
}
BENCHMARK(BM_StrippedBaseCostFloor)->Unit(benchmark::kMillisecond);

// The same for the field cost factor: road bit, hard and soft object
// densities and the road mode, in the loop itself.
float StrippedFieldCost(uint32_t g, int level) {
  static constexpr float OffHard[4] = {1.0f, 1.5f, 2.0f, 4.0f};
  static constexpr float OffObjects[4] = {1.0f, 1.1f, 1.25f, 1.5f};
  static constexpr float Modes[4] = {0.8f, 1.0f, 1.0f, 1.2f};
  static constexpr float RoadHard[4] = {1.0f, 1.1f, 1.2f, 1.6f};
  static constexpr float RoadObjects[4] = {1.0f, 1.05f, 1.1f, 1.2f};
  const int hard = int((g >> 9) & 3);
  const int objects = int((g >> 7) & 3);
  if ((g & 0x10) == 0) return OffHard[hard] * OffObjects[objects];
  const int mode = level - 2 < 0 ? 0 : level - 2 > 3 ? 3 : level - 2;
  return Modes[mode] * RoadHard[hard] * RoadObjects[objects];
}

void BM_StrippedFieldCostFloor(benchmark::State &state) {
  const CostInput &input = Input();
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < Values; ++i) sum += StrippedFieldCost(input.fields[size_t(i)], input.modes[size_t(i)]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * Values);
}
BENCHMARK(BM_StrippedFieldCostFloor)->Unit(benchmark::kMillisecond);

} // namespace
