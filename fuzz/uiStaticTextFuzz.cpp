// A multi-line static given the input as its text (scripts set such texts,
// invalid UTF-8 included): wrapped, every line read, drawn and scrolled.
#include <cstddef>
#include <cstdint>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/Ui/staticControls.hpp"

namespace {
constexpr char StaticFuzzConfig[] =
    "class S { idc = 1; style = 16; x = 0.1; y = 0.1; w = 0.05; h = 0.1; sizeEx = 0.02;"
    " colorText[] = {1, 1, 1, 1}; colorBackground[] = {0, 0, 0, 0.5}; };";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngineConfigText(StaticFuzzConfig, 0, [&] {
    ParamEntryPtr cls = Pars().FindEntry("S");
    if (!cls) return;
    Ref<CStatic> control = new CStatic(nullptr, 1, *cls);
    const std::string text(reinterpret_cast<const char *>(data), size);
    control->SetText(RString(text.c_str()));
    control->FormatText();
    for (int i = 0; i < control->GetLineCount(); ++i) (void)control->GetLine(i);
    control->OnKeyDown(208);
    control->Draw(GetUIViewport2D(), 1);
    (void)control->CanShowText(RString(text.c_str()));
  });
}
