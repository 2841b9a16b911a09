// The car's path costs as the path planner asks them per searched node:
// the turn cost (with the pending turn carried from call to call) and the
// field cost, nanoseconds per call over 1024 seeded random inputs, beside a
// plain read of a 257-entry table per input and a stripped loop of the
// turn cost's required steps.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/GroundVehicles/carType.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

constexpr int Inputs = 1024;

const char CarPathCostBenchConfig[] = R"(
class CfgVehicles {
  class BenchCar {
    scope = 2; simulation = "car"; maxSpeed = 72; canFloat = 1;
    wheelCircumference = 2.5; turnCoef = 3; terrainCoef = 2; damperSize = 0.2; damperForce = 3; damperDamping = 4;
  };
};
)";

struct CarPathCostBenchScope {
  CarPathCostBenchScope() {
    previousFrame = GFrameFunctions;
    GFrameFunctions = &quiet;
    previousEngine = GEngine;
    GEngine = &engine;
    Pars().Clear();
    (void)Pars().ParseText(CarPathCostBenchConfig, sizeof CarPathCostBenchConfig - 1, "config.cpp");
    ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> "BenchCar";
    type = new CarType(cls);
    type->Load(cls, "");
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> turn(-64, 64);
    std::uniform_int_distribution<uint32_t> word(0, 0xFFFF);
    for (int i = 0; i < Inputs; ++i) {
      turns[size_t(i)] = turn(random);
      words[size_t(i)] = word(random);
      // Squares of gradient 6 and 7 or blocked ones end early; keep the
      // mix the planner sees on passable land mostly.
      if (i % 4 != 0) words[size_t(i)] &= ~(0x04u | 0x4000u | 0x2000u);
      indices[size_t(i)] = uint16_t(std::abs(turns[size_t(i)]) * 4);
    }
  }
  ~CarPathCostBenchScope() {
    type = nullptr;
    Pars().Clear();
    GEngine = previousEngine;
    GFrameFunctions = previousFrame;
  }
  QuietFrame quiet;
  EngineDummy engine;
  Ref<CarType> type;
  std::array<int, Inputs> turns{};
  std::array<uint32_t, Inputs> words{};
  std::array<uint16_t, Inputs> indices{};
  AppFrameFunctions *previousFrame;
  Engine *previousEngine;
};

void BM_CarTurnCost(benchmark::State &state) {
  CarPathCostBenchScope scope;
  const CarType &type = *scope.type;
  int pending = 0;
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < Inputs; ++i) sum += type.GetTurnCost(scope.turns[size_t(i)], pending, (i & 15) == 0);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * Inputs);
}

// Through the path finder's virtual slot, as the planner calls it.
void BM_CarStepCostSlot(benchmark::State &state) {
  CarPathCostBenchScope scope;
  const EntityAIType &type = *scope.type;
  float pending = 0;
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < Inputs; ++i) sum += type.GetStepCost(uint32_t(scope.turns[size_t(i)]), pending);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * Inputs);
}

void BM_CarFieldCost(benchmark::State &state) {
  CarPathCostBenchScope scope;
  const EntityAIType &type = *scope.type;
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < Inputs; ++i) sum += type.GetBaseCost(scope.words[size_t(i)], false, true);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * Inputs);
}

// The floor of the turn cost's required steps: per input the pending turn
// moved by the turn and cut at 32 (a value carried from call to call, as
// the planner carries it from node to node) and two reads of the table.
void BM_TurnCostFloor(benchmark::State &state) {
  CarPathCostBenchScope scope;
  const std::array<float, CarType::TurnTableSize> &table = CarType::TurnCostTable();
  int pending = 0;
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < Inputs; ++i) {
      const int p = pending + scope.turns[size_t(i)];
      const int size = p < 0 ? -p : p;
      pending = p < -32 ? -32 : p > 32 ? 32 : p;
      sum += table[size_t(size > 256 ? 256 : size)] - table[32];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * Inputs);
}

void BM_PlainTableRead(benchmark::State &state) {
  CarPathCostBenchScope scope;
  const std::array<float, CarType::TurnTableSize> &table = CarType::TurnCostTable();
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < Inputs; ++i) sum += table[scope.indices[size_t(i)]];
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * Inputs);
}

} // namespace

BENCHMARK(BM_CarTurnCost);
BENCHMARK(BM_CarStepCostSlot);
BENCHMARK(BM_CarFieldCost);
BENCHMARK(BM_TurnCostFloor);
BENCHMARK(BM_PlainTableRead);
