// An item description ("Library" >> "libTextDesc") of any bytes written
// into a section as the gear display's descriptions write it, then laid
// out; every run ends, whatever markup the text leaves open.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Ui/gearControls.hpp"
#include "lib/Ui/uiDisplays.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const char config[] = "class CfgNothing {};\n";
  return FuzzWithEngineConfigText(config, 0, [&] {
    const std::string text(reinterpret_cast<const char *>(data), size);
    CHTML document(106);
    document.SetClassFontHeight(CHTML::P, 0.02f);
    const int section = document.AddSection();
    AddGearDescription(document, section, RString("Item"), RString(text.c_str()), RString("FuzzItem"));
    document.FormatSection(section);
  });
}
