// One command menu column of 12 items with key labels, one of them with a
// text parameter, drawn on the recording engine (texts 0.01 wide per byte),
// beside measuring and drawing the same 12 texts and their 12 key labels
// (made once) directly. Aim: the column within 1.5 times the direct texts.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"

namespace {

class MenuBenchEngine : public enginetest::RecordingEngine {
public:
  float GetTextWidth(const TextDrawAttr &, const char *text) override {
    // The width depends on the byte count alone and ignores the size and font in the attributes,
    // so "Regroup" is 0.07 wide at any text size. A null text has width 0.
    return 0.01f * float(text ? std::strlen(text) : 0);
  }
};

// Fonts are not loaded here: every text counts as ready.
class MenuBenchUI : public InGameUI {
public:
  bool IsMenuTextReady(INode *, float) const override { return true; }
};

// Sets up the global state that both benchmarks of the menu draw with: language, string table,
// config and engine. The destructor puts the engine and the language back and empties the other
// two, so a scope must not overlap another one that uses the same globals.
struct MenuBenchScope {
  MenuBenchScope() : previous(GEngine) {
    // The node type registry is global and outlives this scope. Registering only when it is empty
    // keeps a second scope in the same process from registering the types again.
    if (GTextNodeTypes.Count() == 0) RegisterStructuredText();
    // The names of the keys 1 to 0, "-" and "=".
    const char keys[] = "LANGUAGE,English\nSTR_DIK_1,1\nSTR_DIK_2,2\nSTR_DIK_3,3\nSTR_DIK_4,4\nSTR_DIK_5,5\n"
                        "STR_DIK_6,6\nSTR_DIK_7,7\nSTR_DIK_8,8\nSTR_DIK_9,9\nSTR_DIK_0,0\nSTR_DIK_MINUS,-\n"
                        "STR_DIK_EQUALS,=\n";
    previousLanguage = GLanguage;
    GLanguage = "English";
    // One is taken off because sizeof counts the closing zero byte of the literal, which is not
    // part of the table.
    QIStrStream table(keys, uint32_t(sizeof keys - 1));
    LoadIntoStringtable("Global", table, 0.0f, true, false);
    engine.width = 800, engine.height = 600;
    GEngine = &engine;
    Pars().Clear();
    const char config[] = "class CfgInGameUI { class Menu { x = 0.1; top = 0.2; height = 0.5; widthMin = 0.2;"
                          " widthMax = 0.4; size = 0.03; }; };";
    (void)Pars().ParseText(config, sizeof config - 1, "config.cpp");
    menu = new Menu(RString("RscBench"));
    const char *texts[] = {"Move", "Stop", "Regroup", "Engage", "Hold fire", "Fire at will",
                           "Units %SELECTED_UNIT_ID", "Danger", "Aware", "Safe", "Report", "Back"};
    // The second argument runs from 2 to 13, one value for each of the twelve key names loaded
    // above, and the third from 1 to 12.
    for (int i = 0; i < 12; ++i) menu->AddItem(new MenuItem(RString(texts[i]), 2 + i, i + 1));
    menu->selected = 3;
    (void)ui.Settings();
  }
  ~MenuBenchScope() {
    ClearStringtables();
    GLanguage = previousLanguage;
    // Releases the menu by hand while the bench engine is still installed. Left to the member
    // destructors, it would go only after GEngine had been switched back.
    menu = nullptr;
    Pars().Clear();
    GEngine = previous;
  }
  MenuBenchEngine engine;
  Engine *previous;
  RString previousLanguage;
  MenuBenchUI ui;
  Ref<Menu> menu;
};

void BM_MenuColumn(benchmark::State &state) {
  MenuBenchScope scope;
  for (auto _ : state) {
    float width = 0;
    scope.ui.DrawMenuColumn(*scope.menu, 0.1f, 0.2f, width, 0.5f, 1);
    benchmark::DoNotOptimize(width);
    // The engine keeps what it is asked to draw, so without clearing, the two lists would grow
    // with the iteration count. BM_MenuTextsDirect clears them inside its timed loop too, which
    // keeps the comparison even.
    scope.engine.rects.clear(), scope.engine.lines.clear();
  }
  // kIsRate divides the count by the elapsed time, so the report shows columns per second.
  state.counters["columns"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MenuColumn);

void BM_MenuTextsDirect(benchmark::State &state) {
  MenuBenchScope scope;
  ProcessMenuParams params(scope.ui);
  UIViewport *viewport = GetUIViewport2D();
  const int n = scope.menu->items.Size();
  std::vector<Ref<INode>> labels(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) (void)CreateMenuShortcutText(*scope.menu->items[i], labels[size_t(i)], false);
  for (auto _ : state) {
    float widest = 0, widestKey = 0;
    for (int i = 0; i < n; ++i) {
      INode *text = scope.menu->items[i]->displayText.GetRef();
      // The item texts get params because one of them holds a text parameter; the key labels have
      // none and are measured with nullptr.
      widest = std::fmax(widest, GetTextWidth(text, 0.03f, &params));
      widestKey = std::fmax(widestKey, GetTextWidth(labels[size_t(i)].GetRef(), 0.03f, nullptr));
    }
    // Drawing needs a second loop: the item texts start at 0.1 + widestKey, which is known only
    // after all labels have been measured.
    for (int i = 0; i < n; ++i) {
      INode *text = scope.menu->items[i]->displayText.GetRef();
      // Rows are 0.03 apart, the same as the text size: item 0 is at 0.2 and item 11 at 0.53.
      const float y = 0.2f + 0.03f * float(i);
      DrawStructuredText(*viewport, labels[size_t(i)].GetRef(), Rect2D(0.1f, y, widestKey, 0.03f), 0.03f, 1, nullptr,
                         false);
      DrawStructuredText(*viewport, text, Rect2D(0.1f + widestKey, y, widest, 0.03f), 0.03f, 1, &params, false);
    }
    benchmark::DoNotOptimize(widest);
    scope.engine.rects.clear(), scope.engine.lines.clear();
  }
  state.counters["columns"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MenuTextsDirect);

} // namespace
