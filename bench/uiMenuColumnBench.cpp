// One command menu column of 12 items with key labels, one of them with a
// text parameter, drawn on the recording engine (texts 0.01 wide per byte),
// beside measuring and drawing the same 12 texts directly. Aim: the column
// within 1.5 times the direct texts.
#include <benchmark/benchmark.h>

#include <cstring>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"

namespace {

class MenuBenchEngine : public enginetest::RecordingEngine {
public:
  float GetTextWidth(const TextDrawAttr &, const char *text) override {
    return 0.01f * float(text ? std::strlen(text) : 0);
  }
};

// Fonts are not loaded here: every text counts as ready.
class MenuBenchUI : public InGameUI {
public:
  bool IsMenuTextReady(INode *, float) const override { return true; }
};

struct MenuBenchScope {
  MenuBenchScope() : previous(GEngine) {
    engine.width = 800, engine.height = 600;
    GEngine = &engine;
    Pars().Clear();
    const char config[] = "class CfgInGameUI { class Menu { x = 0.1; top = 0.2; height = 0.5; widthMin = 0.2;"
                          " widthMax = 0.4; size = 0.03; }; };";
    (void)Pars().ParseText(config, sizeof config - 1, "config.cpp");
    menu = new Menu(RString("RscBench"));
    const char *texts[] = {"Move", "Stop", "Regroup", "Engage", "Hold fire", "Fire at will",
                           "Units %SELECTED_UNIT_ID", "Danger", "Aware", "Safe", "Report", "Back"};
    for (int i = 0; i < 12; ++i) menu->AddItem(new MenuItem(RString(texts[i]), 2 + i, i + 1));
    menu->selected = 3;
    (void)ui.Settings();
  }
  ~MenuBenchScope() {
    menu = nullptr;
    Pars().Clear();
    GEngine = previous;
  }
  MenuBenchEngine engine;
  Engine *previous;
  MenuBenchUI ui;
  Ref<Menu> menu;
};

void BM_MenuColumn(benchmark::State &state) {
  MenuBenchScope scope;
  for (auto _ : state) {
    float width = 0;
    scope.ui.DrawMenuColumn(*scope.menu, 0.1f, 0.2f, width, 0.5f, 1);
    benchmark::DoNotOptimize(width);
    scope.engine.rects.clear(), scope.engine.lines.clear();
  }
  state.counters["columns"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MenuColumn);

void BM_MenuTextsDirect(benchmark::State &state) {
  MenuBenchScope scope;
  ProcessMenuParams params(scope.ui);
  UIViewport *viewport = GetUIViewport2D();
  for (auto _ : state) {
    float widest = 0;
    for (int i = 0; i < scope.menu->items.Size(); ++i) {
      INode *text = scope.menu->items[i]->displayText.GetRef();
      widest = std::fmax(widest, GetTextWidth(text, 0.03f, &params));
    }
    for (int i = 0; i < scope.menu->items.Size(); ++i) {
      INode *text = scope.menu->items[i]->displayText.GetRef();
      DrawStructuredText(*viewport, text, Rect2D(0.1f, 0.2f + 0.03f * float(i), widest, 0.03f), 0.03f, 1, &params,
                         false);
    }
    benchmark::DoNotOptimize(widest);
    scope.engine.rects.clear(), scope.engine.lines.clear();
  }
  state.counters["columns"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MenuTextsDirect);

} // namespace
