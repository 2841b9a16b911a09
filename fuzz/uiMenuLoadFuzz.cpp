// A menu resource class whose items come from the input: up to eight items,
// each with shortcut codes of any value, any command and "show" and
// "enable" texts of any bytes. The class is loaded as the preview of the
// open menu's selected item, its states updated over input condition
// values, and both the open menu and the preview are drawn in the classic
// and the console layout.
#include <cstddef>
#include <cstdint>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Ui/inGameUI.hpp"

namespace {
// Fonts are not loaded here: every text counts as ready, so that the
// drawing runs.
class MenuLoadFuzzUI : public InGameUI {
public:
  bool IsMenuTextReady(INode *, float) const override { return true; }
};

// The bytes as a quoted configuration string (quotes doubled).
std::string MenuLoadFuzzQuoted(const std::string &bytes) {
  std::string out = "\"";
  for (char c : bytes) {
    if (c == '"') out += '"';
    if (c == '\0' || c == '\n' || c == '\r') c = ' ';
    out += c;
  }
  return out + "\"";
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngine(0, [&] {
    FuzzBytes in(data, size);
    std::string menu = "class RscFuzzMenu { title = \"Fuzz\"; contexsensitive = 1; class Items {";
    // n bytes (fewer at the end of the input) as text.
    auto text = [&](int n) {
      std::string out;
      for (int i = 0; i < n && in.More(); ++i) out += char(in.Byte());
      return out;
    };
    const int items = in.Byte() % 9;
    for (int i = 0; i < items; ++i) {
      menu += " class I" + std::to_string(i) + " { title = \"Item %SELECTED_UNIT_ID\"; shortcuts[] = {";
      const int keys = in.Byte() % 5;
      for (int k = 0; k < keys; ++k) menu += (k ? ", " : "") + std::to_string(in.Int());
      menu += "}; command = " + std::to_string(in.Int()) + ";";
      if (in.Byte() & 1) menu += " show = " + MenuLoadFuzzQuoted(text(in.Byte() % 32)) + ";";
      if (in.Byte() & 1) menu += " enable = " + MenuLoadFuzzQuoted(text(in.Byte() % 32)) + ";";
      menu += " };";
    }
    menu += " }; };";
    float conditions[MenuConditionCount];
    for (float &value : conditions) value = float(in.Byte() & 1);
    for (const char *style : {"0", "1"}) {
      const std::string config = menu + " class CfgInGameUI { xboxStyle = " + style +
                                 "; class Menu { x = 0.1; top = 0.2; height = 0.5; widthMin = 0.2; widthMax = 0.4;"
                                 " size = 0.03; top2 = 0.3; height2 = 0.4; }; };";
      Pars().Clear();
      if (Pars().ParseText(config.c_str(), config.size(), "config.cpp") != LSOK) break;
      MenuLoadFuzzUI ui;
      for (int i = 0; i < MenuConditionCount; ++i) ui.menuConditions[i] = conditions[i];
      Ref<Menu> top = new Menu(RString("RscTop"));
      Ref<MenuItem> open = new MenuItem(RString("Open"), 0x1C, 1, RString("RscFuzzMenu"));
      top->AddItem(open);
      ui.menuStack.Add(top);
      ui.DrawMenu();
      if (Ref<Menu> preview = ui.GetMenuPreview()) {
        ui.menuStack.Add(preview);
        preview->selected = preview->items.Size() > 0 ? int(conditions[0]) : -1;
        ui.DrawMenu();
        ui.UpdateMenuStates(*preview);
      }
    }
    Pars().Clear();
  });
}
