// Wrapping a 20,000-byte text in a multi-line static of width 0.5 on the
// recording engine (texts 0.01 wide per byte), beside a plain loop that
// sums the same per-character widths through the engine. Aim: the wrap at
// most 3 times the loop.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Ui/staticControls.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"

namespace {

class StaticBenchEngine : public enginetest::RecordingEngine {
public:
  float GetTextWidth(const TextDrawAttr &, const char *text) override {
    return 0.01f * float(text ? std::strlen(text) : 0);
  }
};

std::string StaticBenchText() {
  std::string text;
  const char *words[] = {"alpha ", "bravo ", "charlie ", "delta\\n", "echo ", "foxtrot "};
  for (int i = 0; text.size() < 20000; ++i) text += words[i % 6];
  text.resize(20000);
  return text;
}

struct StaticBenchScope {
  StaticBenchScope() : previous(GEngine) {
    engine.width = 800, engine.height = 600;
    GEngine = &engine;
    const char config[] = "class S { style = 16; x = 0; y = 0; w = 0.5; h = 0.5; sizeEx = 0.03; };";
    Pars().Clear();
    (void)Pars().ParseText(config, sizeof config - 1, "config.cpp");
    control = new CStatic(nullptr, 1, *Pars().FindEntry("S"));
  }
  ~StaticBenchScope() {
    control.Free();
    Pars().Clear();
    GEngine = previous;
  }
  StaticBenchEngine engine;
  Engine *previous;
  Ref<CStatic> control;
};

void BM_StaticFormatText(benchmark::State &state) {
  StaticBenchScope scope;
  scope.control->SetText(StaticBenchText().c_str());
  for (auto _ : state) {
    scope.control->FormatText();
    benchmark::DoNotOptimize(scope.control->GetLineCount());
  }
}
BENCHMARK(BM_StaticFormatText);

void BM_StaticWidthLoop(benchmark::State &state) {
  StaticBenchScope scope;
  const std::string text = StaticBenchText();
  TextDrawAttr attr;
  attr.size = 0.03f;
  for (auto _ : state) {
    float sum = 0;
    char character[2] = {0, 0};
    for (char c : text) {
      character[0] = c;
      sum += GEngine->GetTextWidth(attr, character);
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_StaticWidthLoop);

} // namespace
