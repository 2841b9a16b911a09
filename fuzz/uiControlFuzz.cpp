// A control built from a resource class of the input (missions carry their
// own resource classes), then every control event fired once with the
// handlers that class gave it, and the tooltip drawn.
#include <cstddef>
#include <cstdint>

#include "El/ParamFile/paramFile.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Ui/uiControls.hpp"

namespace {
class FuzzControl : public Control {
public:
  FuzzControl(int32_t type, const ParamEntry &cls) : Control(nullptr, type, cls) {}
  void Draw(UIViewport *, float) override {}
};

void FuzzFireAll(IControl &control) {
  AutoArray<CListBoxItem> rows;
  CListBoxItem row;
  row.text = "row";
  rows.Add(row);
  for (int event = 0; event < ControlEventCount; ++event) {
    const ControlEvent e = ControlEvent(event);
    switch (e) {
    case CECanDestroy:
      control.OnCanDestroyEvent(1);
      break;
    case CELBDragging:
    case CELBDrop:
      control.OnLBDragEvent(e, 0.5f, 0.5f, 3, rows);
      break;
    case CELBDrag:
      control.OnEvent(e, rows);
      break;
    default:
      control.OnEvent(e, 1.0f, true, false, true);
      break;
    }
  }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithConfigInput(data, size, [] {
    ParamEntryPtr cls = Pars().FindEntry("Ctrl");
    if (!cls || !cls->IsClass()) return;
    Ref<FuzzControl> control = new FuzzControl(CTStatic, *cls);
    FuzzFireAll(*control);
    control->GetAlpha();
    control->DrawTooltip(0.5f, 0.5f);
    ReleaseTooltipFont();
  });
}
