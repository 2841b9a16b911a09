// The game's command registration at start-up: the 104 nular, 436 unary and
// 472 binary rows, each with a function, registered into a fresh evaluator
// (its construction with the core tables is not timed), in milliseconds;
// beside it the same number of string-keyed entries put into a
// std::unordered_map of lists, as a plain container would file them.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "Es/Platform/debugOutput.hpp"
#include "lib/Commands/gameCommandTables.hpp"
#include "lib/Commands/gameScriptCommands.hpp"

namespace {

void QuietCommandTables(const char *) {}

GameValue BenchNular(GameState *) { return GameValue(); }
GameValue BenchUnary(GameState *, const GameValue &) { return GameValue(); }
GameValue BenchBinary(GameState *, const GameValue &, const GameValue &) { return GameValue(); }

struct FilledTables {
  std::vector<NularCommandRow> nulars;
  std::vector<UnaryCommandRow> unaries;
  std::vector<BinaryCommandRow> binaries;
  FilledTables() {
    for (const GameNularCommand &c : GameNularCommands()) nulars.push_back(MakeGameCommandRow(c, BenchNular));
    for (const GameUnaryCommand &c : GameUnaryCommands()) unaries.push_back(MakeGameCommandRow(c, BenchUnary));
    for (const GameBinaryCommand &c : GameBinaryCommands()) binaries.push_back(MakeGameCommandRow(c, BenchBinary));
  }
  GameScriptTables Tables() const { return GameScriptTables{nulars, unaries, binaries, {}, {}, {}}; }
};

void BM_RegisterGameCommandTables(benchmark::State &bench) {
  Platform::SetDebugOutputCapture(QuietCommandTables);
  if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
  static const FilledTables filled;
  const GameScriptTables tables = filled.Tables();
  for (auto _ : bench) {
    bench.PauseTiming();
    auto state = std::make_unique<GameState>();
    bench.ResumeTiming();
    RegisterGameScriptCommandsWith(*state, tables);
    benchmark::DoNotOptimize(state->FindOperator(">>"));
    bench.PauseTiming();
    state.reset();
    bench.ResumeTiming();
  }
}
BENCHMARK(BM_RegisterGameCommandTables)->Unit(benchmark::kMillisecond);

void BM_UnorderedMapOfNames(benchmark::State &bench) {
  std::vector<std::string> names;
  for (const GameNularCommand &c : GameNularCommands()) names.emplace_back(c.name);
  for (const GameUnaryCommand &c : GameUnaryCommands()) names.emplace_back(c.name);
  for (const GameBinaryCommand &c : GameBinaryCommands()) names.emplace_back(c.name);
  for (std::string &name : names)
    for (char &ch : name) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  for (auto _ : bench) {
    std::unordered_map<std::string, std::vector<int>> map;
    for (int i = 0; i < int(names.size()); ++i) map[names[i]].push_back(i);
    benchmark::DoNotOptimize(map.size());
  }
}
BENCHMARK(BM_UnorderedMapOfNames)->Unit(benchmark::kMillisecond);

} // namespace
