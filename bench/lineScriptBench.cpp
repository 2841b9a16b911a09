// Line scripts: loading a generated script of 20,000 lines of statements,
// conditions, waits and delays (read, parsed and compiled), in lines per
// second; and, in the same run, compiling the same texts with no reading or
// parsing. Reading and parsing should stay small beside compiling.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Platform/debugOutput.hpp"
#include "lib/Commands/lineScript.hpp"

namespace {

constexpr int LineCount = 20000;

void LineBenchQuiet(const char *) {}

GameState &LineBenchState() {
  static GameState *state = [] {
    Platform::SetDebugOutputCapture(LineBenchQuiet);
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    return new GameState;
  }();
  return *state;
}

// The script text, and the texts its lines compile (with whether each is a
// statement list).
struct LineBenchScript {
  std::string text;
  std::vector<std::pair<std::string, bool>> compiled;
};

const LineBenchScript &Generated() {
  static const LineBenchScript script = [] {
    LineBenchScript s;
    for (int i = 0; i < LineCount; ++i) {
      const std::string n = std::to_string(i);
      switch (i % 4) {
      case 0:
        s.text += "value" + n + " = _time * 2 + " + n + "\n";
        s.compiled.push_back({"value" + n + " = _time * 2 + " + n, true});
        break;
      case 1:
        s.text += "? value" + n + " > 10 : count = count + 1\n";
        s.compiled.push_back({"value" + n + " > 10 ", false});
        s.compiled.push_back({"count = count + 1", true});
        break;
      case 2:
        s.text += "@_time > " + n + "\n";
        s.compiled.push_back({"_time > " + n, false});
        break;
      default:
        s.text += "~0.5 + " + n + "\n";
        s.compiled.push_back({"__waituntil = _time+(0.5 + " + n + ")", true});
        s.compiled.push_back({"__waituntil", false});
        break;
      }
    }
    return s;
  }();
  return script;
}

void BM_LoadLineScript(benchmark::State &bench) {
  GameState &state = LineBenchState();
  const std::string &text = Generated().text;
  for (auto _ : bench) {
    Ref<Script> script = new Script(state);
    QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
    script->Load(in);
    benchmark::DoNotOptimize(script->GetLines().Size());
  }
  bench.SetItemsProcessed(bench.iterations() * LineCount);
}
BENCHMARK(BM_LoadLineScript)->Unit(benchmark::kMillisecond);

void BM_CompileLineTexts(benchmark::State &bench) {
  GameState &state = LineBenchState();
  const auto &texts = Generated().compiled;
  GameDataNamespace *ns = GetDefaultNamespace();
  for (auto _ : bench) {
    // The compiled lists are kept, as a loaded script keeps them.
    std::vector<GameInstructionList> kept(texts.size());
    size_t index = 0;
    state.BeginContext(nullptr);
    for (const auto &[text, multiple] : texts) {
      GameInstructionList &code = kept[index++];
      SourceDoc doc(RString(), RString(text.c_str()));
      SourceDocPos pos(doc);
      if (multiple) state.CompileMultiple(doc, pos, code, false, ns);
      else state.CompileSingle(doc, pos, code, ns);
      benchmark::DoNotOptimize(code.Size());
    }
    state.EndContext();
  }
  bench.SetItemsProcessed(bench.iterations() * LineCount);
}
BENCHMARK(BM_CompileLineTexts)->Unit(benchmark::kMillisecond);

} // namespace
