// An ambient area's variables and its three expressions (the budget and two
// species' chances over meadow, trees, hills, houses, wind and rain)
// evaluated at 10,000 positions of a 16 x 16 landscape of 50 m squares, in
// evaluations per second; beside it the same three expressions over
// variables held constant, which reads nothing of the landscape.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/ambientLife.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace {

constexpr int AmbientBenchPositions = 10000;
constexpr int AmbientBenchLand = 16;
constexpr float AmbientBenchSquare = 50.0f;

// The three expressions name six variables between them: Meadow, Rain, Trees, Hills, Houses and
// Windy. The class and entry names must stay in step with the lookups in AmbientBenchData.
constexpr const char *AmbientBenchArea =
    "class Area { radius = 100; cost = \"10 * Meadow * (1 - Rain)\"; class Species {"
    " class Bird { cost = 1; probability = \"0.5 * Trees + Hills\"; };"
    " class Dog { cost = 2; probability = \"Houses + 0.2 * Windy\"; }; }; };";

struct AmbientBenchData {
  QuietFrame frame;
  std::unique_ptr<Landscape> land;
  std::vector<Vector3P> positions;
  AmbientExpression expressions[3];
  AutoArray<int32_t> variables;

  AmbientBenchData() {
    GFrameFunctions = &frame;
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}});
    land = std::make_unique<Landscape>(nullptr, nullptr, true);
    // Any failed step of the set-up aborts the program, so no figures are reported for a
    // half-built area.
    if (!land->SetDimensions(AmbientBenchLand, AmbientBenchLand, AmbientBenchLand, AmbientBenchLand,
                             AmbientBenchSquare))
      abort();
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, wrapping modulo 2^32, so each run draws
    // the same sequence. The top 24 bits fit a float exactly and give a value in [0, 1); the first
    // draw is about 0.828, which makes the first height about 331.
    const auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return float(seed >> 8) * (1.0f / 16777216.0f);
    };
    for (int z = 0; z < AmbientBenchLand; ++z)
      for (int x = 0; x < AmbientBenchLand; ++x) {
        land->SetHeight(x, z, 400.0f * next());
        // The conversion truncates, so the values run from 0 to 254.
        land->SetEnvironment(x, z, int(next() * 255.0f));
      }
    GLandscape = land.get();
    const float side = AmbientBenchSquare * AmbientBenchLand;
    positions.reserve(AmbientBenchPositions);
    // Positions are spread over the whole 16 * 50 = 800 m side and stay below 800, inside the
    // landscape.
    for (int i = 0; i < AmbientBenchPositions; ++i) positions.emplace_back(next() * side, 0.0f, next() * side);
    ParamFile config;
    if (config.ParseText(AmbientBenchArea, std::strlen(AmbientBenchArea), "area.cpp") != LSOK) abort();
    const ParamEntry &area = *config.FindEntry("Area");
    const ParamEntry &species = *area.FindEntry("Species");
    const RString texts[3] = {area.FindEntry("cost")->GetValue(),
                              species.FindEntry("Bird")->FindEntry("probability")->GetValue(),
                              species.FindEntry("Dog")->FindEntry("probability")->GetValue()};
    for (int i = 0; i < 3; ++i) {
      if (!expressions[i].Compile(texts[i], "bench")) abort();
      // Gathers what all three expressions use into one list, so a single EvaluateEnvVariables
      // call per position serves them all.
      AddVariables(variables, expressions[i].GetUsed());
    }
  }
  // The body runs before the members are destroyed, so the global pointer is cleared while the
  // landscape still exists.
  ~AmbientBenchData() { GLandscape = nullptr; }
};

AmbientBenchData &BenchData() {
  static AmbientBenchData data;
  return data;
}

// Each position: the union of the area's variables read there, then the
// three expressions over them.
void BM_AmbientVariablesAndExpressions(benchmark::State &state) {
  AmbientBenchData &data = BenchData();
  float sum = 0;
  for (auto _ : state) {
    for (const Vector3P &position : data.positions) {
      // Zeroed for each position, so variables outside the list read as 0 and nothing is left over
      // from the position before.
      float values[NEnvVariables] = {};
      EvaluateEnvVariables(values, position, data.variables.Data(), data.variables.Size());
      for (const AmbientExpression &expression : data.expressions) sum += expression.Evaluate(values);
    }
    benchmark::DoNotOptimize(sum);
  }
  // One item is one position with its three expressions, so the reported rate counts positions and
  // not single expressions.
  state.SetItemsProcessed(state.iterations() * int64_t(AmbientBenchPositions));
}
BENCHMARK(BM_AmbientVariablesAndExpressions);

// The same three expressions over constant variables.
void BM_AmbientExpressionsOnly(benchmark::State &state) {
  AmbientBenchData &data = BenchData();
  // Entries without a value here are zero, as the language fills the rest of the array.
  float values[NEnvVariables] = {0.1f, 0.2f, 0.6f, 0.3f, 0.5f, 0.4f, 0.7f, 0.0f, 0.0f, 0.2f};
  float sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < AmbientBenchPositions; ++i) {
      // Makes the compiler treat the values as changed on every pass; otherwise it could evaluate
      // the expressions once and reuse the sums.
      benchmark::DoNotOptimize(values);
      for (const AmbientExpression &expression : data.expressions) sum += expression.Evaluate(values);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(AmbientBenchPositions));
}
// Shares its expressions and item count with the benchmark above, so the difference between the
// two times is what reading the variables costs.
BENCHMARK(BM_AmbientExpressionsOnly);

} // namespace
