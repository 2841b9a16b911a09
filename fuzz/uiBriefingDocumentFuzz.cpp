// A briefing document of any content: its sections, names, texts and link
// fields are read, the plan is built for every side with and without
// status variables (a script value of any kind under every objective
// name), and the objective lines are added; then each section is shown
// and walked as the briefing walks it (next section, marker links both
// ways, link numbers), the map display's briefing is set up over the page
// and its buttons, hint and links are used, and the bytes are read as
// structured text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include <string>

#include "El/Evaluator/gameState.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Ui/briefing.hpp"
#include "lib/Ui/uiDisplays.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The objective pictures and a map display with the briefing control,
  // its panel inside a group and the section and link buttons; the display
  // keeps nothing in the profile.
  static const char config[] =
      "class RscObjectives { active = \"a\"; done = \"d\"; failed = \"f\"; };\n"
      "class RscFuzzBriefing { idd = 12; saveParams = 0; class controls {\n"
      " class Briefing { type = 9; idc = 56; x = 0; y = 0; w = 0.3; h = 0.3; };\n"
      " class B108 { type = 1; idc = 108; x = 0; y = 0; w = 0.1; h = 0.1; text = \"\"; };\n"
      " class B109 { type = 1; idc = 109; x = 0; y = 0; w = 0.1; h = 0.1; text = \"\"; };\n"
      " class Group { type = 15; idc = 20; x = 0.8; y = 0.8; w = 0.1; h = 0.1; class controls {\n"
      "  class Panel { type = 0; idc = 76; x = 0; y = 0; w = 0.1; h = 0.1; text = \"\"; }; }; };\n"
      "}; };\n";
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
    // The briefing's walk: the tabs, every section shown with the next
    // section, the marker-link walk both ways and the link numbers.
    document.AddTabName(RString("__PLAN"));
    document.AddTabName(RString("__BRIEFING"));
    for (int section = 0; section < document.GetSectionCount(); ++section) {
      const std::vector<RString> &names = document.GetSectionNames(section);
      if (names.empty() || !document.SwitchSection(names[0].Data() ? names[0].Data() : "")) continue;
      (void)NextBriefingSection(document);
      (void)document.GetCurrentTabIndex();
      for (int step = 0; step < 4; ++step) {
        SelectMarkerLink(document, step % 2 == 0, step < 2);
        if (const CHTML::Field *field = document.GetActiveLinkField()) {
          const char *link = field->link.Data() ? field->link.Data() : "";
          const char *colon = strchr(link, ':');
          int32_t number = 0;
          (void)BriefingLinkNumber(colon ? colon + 1 : link, number);
          (void)field->Caption();
        }
      }
      document.FormatSection(section);
    }
    // The map display's briefing over the same page: its set-up, the
    // buttons and keys on every section, the accept key's hint and every
    // link of the page followed.
    {
      Ref<DisplayMap> display = new DisplayMap("RscFuzzBriefing");
      if (CHTML *html = dynamic_cast<CHTML *>(display->GetCtrl(DisplayMap::IDCBriefing))) {
        html->LoadFromText(reinterpret_cast<const char *>(data), size);
        display->InitBriefing();
        std::vector<RString> links;
        for (int section = 0; section < html->GetSectionCount(); ++section)
          for (const CHTML::Field &field : html->GetFields(section))
            if (field.link.GetLength() > 0) links.push_back(field.link);
        for (int section = 0; section < html->GetSectionCount(); ++section) {
          const std::vector<RString> &names = html->GetSectionNames(section);
          if (!names.empty()) display->ShowSection(names[0]);
          for (int32_t idc : {108, 109, 110, 111, 108, 109, 57, 58}) display->OnButtonClicked(idc);
          (void)display->GetKeyHint(0x50000);
        }
        for (const RString &link : links) display->OnHTMLLink(DisplayMap::IDCBriefing, link);
      }
    }
    // The same bytes as structured text into a section of their own.
    std::string text(reinterpret_cast<const char *>(data), size);
    TextToHTML(document, document.AddSection(), text.c_str());
    document.FormatSection(document.GetSectionCount() - 1);
  });
}
