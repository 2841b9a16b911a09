// One head-up display frame with every piece's hook empty and every switch
// on, beside a plain function that reads the same switches and calls the
// same empty hooks. Aim: the frame within 1.5 times the plain function, and
// no heap request in the timed loop (reported as "allocations").
#include <benchmark/benchmark.h>

#include "bench/allocationCounter.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"

namespace {

// The interface with the menu and action hooks empty, as every other hook
// is.
class HudBenchUI : public InGameUI {
public:
  void DrawMenu() override {}
  void DrawActionMenu(AIBrain *) override {}
};

struct HudBenchScope {
  HudBenchScope() : previous(GEngine) {
    engine.width = 800, engine.height = 600;
    GEngine = &engine;
    Pars().Clear();
    const char config[] = "class CfgInGameUI { class PlayerInfo { top = 0.3; }; };";
    (void)Pars().ParseText(config, sizeof config - 1, "config.cpp");
    frame.isPlayer = true;
    frame.seeFlags = InGameUI::SeeRadar | InGameUI::SeeCompass;
    frame.leadsGroup = true;
    frame.groupUnits = 3;
    (void)ui.Settings();
  }
  ~HudBenchScope() {
    Pars().Clear();
    GEngine = previous;
  }
  enginetest::RecordingEngine engine;
  Engine *previous;
  HudBenchUI ui;
  InGameUI::HUDFrame frame;
  Camera camera;
};

// The same switches and hooks without the frame's own pieces.
void HudPlainFrame(InGameUI &ui, const Camera *camera, const InGameUI::HUDFrame &frame) {
  const bool radar = (frame.seeFlags & InGameUI::SeeRadar) != 0;
  const bool compass = (frame.seeFlags & InGameUI::SeeCompass) != 0;
  const bool tactical = ui.showTacticalDisplay && radar;
  if (tactical) ui.DrawTacticalDisplay(camera, frame.brain);
  if (compass) ui.DrawCompass(frame.vehicle);
  if (ui.showGroupInfo && frame.isPlayer && frame.leadsGroup && frame.groupUnits > 1) ui.DrawUnitBar(frame.brain);
  if (ui.showMenu && frame.isPlayer) ui.DrawMenu();
  if (ui.showUnitInfo) ui.DrawUnitInfo(frame.vehicle);
  if (ui.showCursors && ui.showHUD && frame.isPlayer) ui.DrawActionMenu(frame.brain);
  if (ui.showTankDirection) ui.DrawTankDirection(camera);
  if (ui.showCursors && ui.showHUD) ui.DrawWorldMarkers(camera, compass, tactical);
  if (radar) ui.DrawCursor(camera, frame.brain, tactical);
}

void BM_HudFrame(benchmark::State &state) {
  HudBenchScope scope;
  AllocationCounter counter;
  InGameUI *ui = &scope.ui;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ui);
    ui->DrawHUDFrame(&scope.camera, 0, scope.frame);
    benchmark::ClobberMemory();
  }
  state.counters["allocations"] = double(counter.Allocations());
  state.counters["frames"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HudFrame);

void BM_HudPlainFrame(benchmark::State &state) {
  HudBenchScope scope;
  // Through a pointer the compiler cannot see through, so that the hooks
  // are called as the frame calls them (virtually).
  InGameUI *ui = &scope.ui;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ui);
    HudPlainFrame(*ui, &scope.camera, scope.frame);
    benchmark::ClobberMemory();
  }
  state.counters["frames"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HudPlainFrame);

} // namespace
