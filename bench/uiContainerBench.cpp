// A screen of 200 static controls in a 20 x 10 grid: the container's draw
// into a counting viewport (one picture per control), beside a loop that
// makes the same 200 viewport calls directly and the least loop of the
// steps each control's draw needs; the lookup of the control under 1,000
// points spread over the screen; and the frame step with the cursor moving
// every frame over the screen without handlers, 100,000 frames, beside a loop
// of the 200 IsInside tests of each frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "bench/benchSmoke.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/uiDisplays.hpp"

namespace {

// Counts the pictures it is given.
class CountingViewport : public UIViewport {
public:
  void DrawText(Point2DFloat, const Rect2D &, const TextDrawAttr &, PackedColor, const char *) override { ++count; }
  void DrawTextUnclipped(Point2DFloat, const Rect2D &, const TextDrawAttr &, PackedColor, const char *) override {
    ++count;
  }
  void DrawPicture(const Rect2D &rect, const Rect2D &, const MipInfo &, const Word4 &colors) override {
    ++count;
    benchmark::DoNotOptimize(rect.x + float(colors.a));
  }
  void DrawPictureUnclipped(const Rect2D &, const Rect2D &, const MipInfo &, const Word4 &) override { ++count; }
  void DrawLine(Point2DFloat, Point2DFloat, PackedColor, PackedColor, float) override { ++count; }
  void DrawLineUnclipped(Point2DFloat, Point2DFloat, PackedColor, PackedColor, float) override { ++count; }
  int64_t count = 0;
};

// A static control that draws its rectangle in one colour.
class BenchStatic : public Control {
public:
  BenchStatic(int32_t idc, float x, float y) : Control(nullptr, CTStatic, idc, 0, x, y, 0.05f, 0.1f) {}
  void Draw(UIViewport *viewport, float alpha) override { DrawRect(viewport, alpha); }
  void DrawRect(UIViewport *viewport, float alpha) const {
    const Rect &r = GetPosition();
    const uint32_t color = uint32_t(alpha * 255) << 24 | 0xFFFFFF;
    viewport->DrawPicture(Rect2D(r.x * 800, r.y * 600, r.w * 800, r.h * 600), Rect2D(0, 0, 800, 600), MipInfo(),
                          Word4(color, color, color, color));
  }
};

struct BenchScreen {
  BenchScreen() {
    static const char config[] = "class CfgWrapperUI { class Cursors { class Arrow { texture = \"\"; hotspotX = 0;"
                                 " hotspotY = 0; width = 32; height = 32; color[] = {1, 1, 1, 1}; }; }; };\n";
    Pars().Clear();
    (void)Pars().ParseText(config, sizeof config - 1, "config.cpp");
    container = std::make_unique<ControlsContainer>();
    for (int i = 0; i < 200; ++i) {
      Ref<BenchStatic> control = new BenchStatic(i, float(i % 20) * 0.05f, float(i / 20) * 0.1f);
      controls.push_back(control);
      container->AddControl(control);
    }
    previous = SetUIViewport2D(&viewport);
  }
  ~BenchScreen() {
    SetUIViewport2D(previous);
    container.reset();
    Pars().Clear();
  }
  std::unique_ptr<ControlsContainer> container;
  std::vector<Ref<BenchStatic>> controls;
  CountingViewport viewport;
  UIViewport *previous = nullptr;
};

void BM_ContainerDraw200(benchmark::State &state) {
  BenchScreen screen;
  for (auto _ : state) screen.container->OnDraw(nullptr, 1.0f);
  state.SetItemsProcessed(state.iterations() * 200);
  benchmark::DoNotOptimize(screen.viewport.count);
}

void BM_DirectDraw200(benchmark::State &state) {
  BenchScreen screen;
  UIViewport *viewport = &screen.viewport;
  for (auto _ : state) {
    // Through the interface, as a control draws.
    benchmark::DoNotOptimize(viewport);
    for (const Ref<BenchStatic> &control : screen.controls) control->DrawRect(viewport, 1.0f);
  }
  state.SetItemsProcessed(state.iterations() * 200);
  benchmark::DoNotOptimize(screen.viewport.count);
}

// The least draw of the same screen. It keeps the steps every control's
// draw needs: the walk by index over the list with its size read at each
// step, a counted reference held on the control while it draws (a handler
// may release it), the animation update, the visibility test, the alpha
// times the control's own, and the virtual Draw. It leaves out the objects'
// pass, the focused control's place at the end, the drag text and the
// tooltip.
void BM_ContainerDraw200_Floor(benchmark::State &state) {
  BenchScreen screen;
  AutoArray<Ref<Control>> list;
  for (const Ref<BenchStatic> &control : screen.controls) list.Add(control.GetRef());
  UIViewport *viewport = &screen.viewport;
  for (auto _ : state) {
    benchmark::DoNotOptimize(viewport);
    for (int i = 0; i < list.Size(); ++i) {
      Ref<Control> hold(list[i]);
      hold->UpdateAnimations();
      if (hold->IsVisible()) hold->Draw(viewport, 1.0f * hold->GetAlpha());
    }
  }
  state.SetItemsProcessed(state.iterations() * 200);
  benchmark::DoNotOptimize(screen.viewport.count);
}

void BM_ContainerGetCtrlAt(benchmark::State &state) {
  BenchScreen screen;
  std::vector<Point2DFloat> points;
  for (int i = 0; i < 1000; ++i) points.emplace_back(float((i * 37) % 1000) * 0.001f, float((i * 91) % 1000) * 0.001f);
  for (auto _ : state)
    for (const Point2DFloat &p : points) benchmark::DoNotOptimize(screen.container->GetCtrlAt(p.x, p.y));
  state.SetItemsProcessed(state.iterations() * 1000);
}

// The cursor of frame i, in -1..1, wandering over the whole screen.
float BenchCursor(int64_t i, int64_t step) { return float((i * step) % 2000) * 0.001f - 1.0f; }

void BM_ContainerSimulate200(benchmark::State &state) {
  BenchScreen screen;
  Input &input = GInput();
  int64_t frame = 0;
  for (auto _ : state) {
    input.NextFrame();
    input.cursorX = BenchCursor(frame, 37), input.cursorY = BenchCursor(frame, 91);
    ++frame;
    screen.container->OnSimulate(nullptr);
  }
  input.cursorX = input.cursorY = 0;
  state.SetItemsProcessed(state.iterations());
}

void BM_IsInside200(benchmark::State &state) {
  BenchScreen screen;
  int64_t frame = 0;
  for (auto _ : state) {
    const float x = (BenchCursor(frame, 37) + 1) * 0.5f, y = (BenchCursor(frame, 91) + 1) * 0.5f;
    ++frame;
    int inside = 0;
    for (const Ref<BenchStatic> &control : screen.controls) inside += control->IsInside(x, y);
    benchmark::DoNotOptimize(inside);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ContainerDraw200);
BENCHMARK(BM_ContainerDraw200_Floor);
BENCHMARK(BM_DirectDraw200);
BENCHMARK(BM_ContainerGetCtrlAt);
BENCHMARK(BM_ContainerSimulate200)->Iterations(benchsmoke::Iterations(100000));
BENCHMARK(BM_IsInside200)->Iterations(benchsmoke::Iterations(100000));

} // namespace

