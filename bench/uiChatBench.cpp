// The chat list's frame of a full list (100 rows of 150 characters, 12
// lines, so rows wrap) on the counting engine, beside one DrawTextClipped
// per row's text unwrapped. Aim: within 3 times. And completion on the
// "scripting" set of every registered command for prefixes of 1 to 5
// letters, beside a plain strncasecmp prefix scan over the same words. Aim:
// within 2 times.
#include <benchmark/benchmark.h>

#include <strings.h>

#include <cstring>
#include <string>

#include "El/Evaluator/gameState.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Ui/autoComplete.hpp"
#include "lib/Ui/chat.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"

namespace {

// Gives text a width without real glyphs: 0.01 per character whatever the font or size, and 0 for
// null. A row of 150 characters is thus 1.5 wide against the list's 0.9, which is what makes it
// wrap.
class ChatBenchEngine : public enginetest::RecordingEngine {
public:
  ChatBenchEngine() { countOnly = true; }
  float GetTextWidth(const TextDrawAttr &, const char *text) override {
    return 0.01f * float(text ? std::strlen(text) : 0);
  }
  // One font answers for every name, so "benchFont" needs no file.
  Ref<Font> LoadFont(const RString &, int32_t) override { return font; }
  Ref<Font> font = new Font;
};

// Installs the engine, then lays out and fills the list, so both drawing benchmarks work on the
// same rows. The destructor restores GEngine but leaves the configuration empty.
struct ChatBenchScope {
  ChatBenchScope() : previous(GEngine) {
    engine.width = 800, engine.height = 600;
    GEngine = &engine;
    const char config[] =
        "class RscChatBench { x = 0.05; y = 0.5; w = 0.9; h = 0.03; rows = 12; font = \"benchFont\"; size = 0.02; };";
    Pars().Clear();
    (void)Pars().ParseText(config, sizeof config - 1, "config.cpp");
    list.LoadLayout(*Pars().FindEntry("RscChatBench"));
    const std::string words[] = {"alpha ", "bravo ", "charlie ", "delta ", "echo ", "foxtrot "};
    for (int row = 0; row < ChatList::MaxRows; ++row) {
      std::string text;
      // Starting at the row's own index makes neighbouring rows begin with different words: row 0
      // with "alpha", row 1 with "bravo". The loop may overshoot 150 characters, and the resize
      // then cuts every row to the same length.
      for (int i = row; text.size() < 150; ++i) text += words[i % 6];
      text.resize(150);
      list.AddRow(CCGlobal, RString(), RString(text.c_str()), false, true);
    }
    list.ScrollUp(); // no fading: every row is drawn fully
  }
  ~ChatBenchScope() {
    Pars().Clear();
    GEngine = previous;
  }
  ChatBenchEngine engine;
  Engine *previous;
  ChatList list;
};

void BM_ChatListDraw(benchmark::State &state) {
  ChatBenchScope scope;
  for (auto _ : state) scope.list.Draw();
  benchmark::DoNotOptimize(scope.engine.counts["DrawTextClipped"]);
}
BENCHMARK(BM_ChatListDraw);

// The baseline issues one draw call per row, all at the same place, with no wrapping or layout.
void BM_ChatRowTextsDrawnDirectly(benchmark::State &state) {
  ChatBenchScope scope;
  TextDrawAttr attr;
  attr.size = 0.02f;
  attr.font = scope.engine.font.GetRef();
  const Rect2D clip(0.05f, 0.5f, 0.9f, 0.03f);
  for (auto _ : state)
    for (int i = 0; i < scope.list.Size(); ++i)
      GEngine->DrawTextClipped(0.058f, 0.505f, clip, attr, scope.list[i]._text.Data());
  benchmark::DoNotOptimize(scope.engine.counts["DrawTextClipped"]);
}
BENCHMARK(BM_ChatRowTextsDrawnDirectly);

// Built on first use and then shared by both completion benchmarks at every prefix length. Each
// asks for it before its loop, so registration is never timed. The set is deliberately not freed.
AutoComplete &ScriptingBenchSet() {
  static AutoComplete *set = [] {
    RegisterGameScriptCommandsWith(GlobalGameState(), GameScriptCommandTables());
    return new AutoComplete(RString("scripting"));
  }();
  return *set;
}

// Entry n - 1 has n letters, so the benchmark argument serves both as index + 1 and as length: 4
// selects "setP".
const char *const CompletionBenchPrefixes[] = {"s", "se", "set", "setP", "setPo"};

void BM_CompleteScripting(benchmark::State &state) {
  AutoComplete &set = ScriptingBenchSet();
  const RString text(CompletionBenchPrefixes[state.range(0) - 1]);
  for (auto _ : state) benchmark::DoNotOptimize(set.Complete(text, int(state.range(0))));
  state.counters["words"] = double(set.GetWords().Size());
}
BENCHMARK(BM_CompleteScripting)->DenseRange(1, 5);

void BM_PrefixScan(benchmark::State &state) {
  AutoComplete &set = ScriptingBenchSet();
  const char *prefix = CompletionBenchPrefixes[state.range(0) - 1];
  const size_t length = std::strlen(prefix);
  for (auto _ : state) {
    int found = 0;
    // Ignores case and walks the whole word list without stopping at a match, so the cost grows
    // with the number of words.
    for (const RString &word : set.GetWords()) found += strncasecmp(word.Data(), prefix, length) == 0;
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_PrefixScan)->DenseRange(1, 5);

} // namespace
