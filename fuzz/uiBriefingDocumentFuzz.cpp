// A briefing document of any content: its sections, names, texts and link
// fields are read, the plan is built for every side with and without
// status variables (a script value of any kind under every objective
// name), and the objective lines are added.
#include <cstddef>
#include <cstdint>
#include <string>

#include "El/Evaluator/gameState.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Ui/briefing.hpp"
#include "lib/Ui/uiDisplays.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const char config[] = "class RscObjectives { active = \"a\"; done = \"d\"; failed = \"f\"; };\n";
  return FuzzWithEngineConfigText(config, 0, [&] {
    CHTML document(56);
    document.SetClassFontHeight(CHTML::P, 0.02f);
    document.LoadFromText(reinterpret_cast<const char *>(data), size);
    GameDataNamespace variables(nullptr, RString("mission"), false);
    const float values[] = {0.0f, 1.4f, 2.6f, 3.0f, -7.0f, 1e30f, __builtin_nanf("")};
    int next = 0;
    for (int section = 0; section < document.GetSectionCount(); ++section)
      for (const RString &name : document.GetSectionNames(section)) {
        std::string lower(name.Data() ? name.Data() : "");
        for (char &c : lower) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (!lower.empty()) variables.VarSet(lower.c_str(), GameValue(values[next++ % 7]));
      }
    for (int32_t side = -1; side <= 4; ++side) {
      BuildPlanSection(document, side, RString("Jake"), RString("lead"), side % 2 ? &variables : nullptr);
      (void)FindBriefingMainSection(document, side);
    }
    if (document.GetSectionCount() > 0) AddObjectiveLine(next % 5, document, 0, document.GetSectionCount() - 1);
  });
}
