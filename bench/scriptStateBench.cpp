// Saving and loading the variables of a namespace of 10,000 variables
// through the archive of object state (text form, both passes of loading),
// reported in ms per operation.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Platform/debugOutput.hpp"

namespace {

void Quiet(const char *) {}

constexpr int VariableCount = 10000;

GameState &State() {
  static GameState *state = [] {
    Platform::SetDebugOutputCapture(Quiet);
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    return new GameState;
  }();
  return *state;
}

void Fill(GameDataNamespace &ns) {
  for (int i = 0; i < VariableCount; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "var%d", i);
    if (i % 2) {
      ns.VarSet(name, GameValue(float(i)));
    } else {
      ns.VarSet(name, GameValue(RString(name)));
    }
  }
}

std::string Save(GameDataNamespace &ns) {
  ParamArchiveSave ar(1, &State());
  if (ar.SerializeVariables("Variables", ns._variables, 1) != LSOK) return std::string();
  QOStrStream out;
  if (!ar.SaveStream(out)) return std::string();
  return std::string(out.Data(), out.DataSize());
}

void BM_SaveNamespace(benchmark::State &bench) {
  GameDataNamespace ns(nullptr, RString(), true);
  Fill(ns);
  for (auto _ : bench) {
    std::string text = Save(ns);
    if (text.empty()) bench.SkipWithError("save failed");
    benchmark::DoNotOptimize(text.data());
  }
}

void BM_LoadNamespace(benchmark::State &bench) {
  GameDataNamespace ns(nullptr, RString(), true);
  Fill(ns);
  const std::string text = Save(ns);
  GameDataNamespace loaded(nullptr, RString(), true);
  for (auto _ : bench) {
    QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
    ParamArchiveLoad ar(in, &State());
    LSError result = ar.SerializeVariables("Variables", loaded._variables, 1);
    ar.SetPass(2);
    if (result == LSOK) result = ar.SerializeVariables("Variables", loaded._variables, 1);
    if (result != LSOK || loaded._variables.NItems() != VariableCount) bench.SkipWithError("load failed");
  }
}

} // namespace

BENCHMARK(BM_SaveNamespace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadNamespace)->Unit(benchmark::kMillisecond);
