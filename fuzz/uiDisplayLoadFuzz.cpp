// A display loaded from the resource class "RscTest" of the input (missions
// carry their own screen classes): the three control sections in either
// form, with the least controls of the factory, then one frame step and a
// draw of the screen.
#include <cstddef>
#include <cstdint>

#include "El/ParamFile/paramFile.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Ui/uiDisplays.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithConfigInput(data, size, [] {
    ParamEntryPtr cls = Pars().FindEntry("RscTest");
    if (!cls || !cls->IsClass()) return;
    Ref<Display> display = new Display();
    display->LoadFromClass(*cls);
    display->SimulateHUD(nullptr);
    display->DrawHUD(nullptr, 1.0f);
    ReleaseTooltipFont();
  });
}
