// The menu text parameters over arbitrary text: the first bytes choose the
// unit bar's state (focused slot, high-command bar, selected units), the
// rest is the text at the parameter's position. The position must never
// move past the end of the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/World/world.hpp"

namespace {
// Sets up four units in a group and an interface whose state comes from the first two bytes, then
// calls GetMenuParam again and again along the remaining text. The position may neither go back
// nor pass the end.
constexpr char MenuParamFuzzConfig[] = "class CfgInGameUI {};";

class MenuParamFuzzUI : public InGameUI {
public:
  int GetFocusedUnitIndex() const override { return focused; }
  int focused = -1;
};

class MenuParamFuzzType : public EntityAITypePlain {
public:
  MenuParamFuzzType() : EntityAITypePlain(ParamEntryPtr()) {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngineConfigText(MenuParamFuzzConfig, 0, [&] {
    WithFuzzWorld<World>([&](World &world) {
      const uint8_t state = size > 0 ? data[0] : 0;
      const uint8_t selected = size > 1 ? data[1] : 0;
      Ref<MenuParamFuzzType> type = new MenuParamFuzzType();
      Ref<AIGroup> group = new AIGroup(true);
      std::vector<Ref<Person>> persons;
      std::vector<Ref<AIUnit>> units;
      MenuParamFuzzUI ui;
      for (int i = 0; i < 4; ++i) {
        persons.push_back(new Person(nullptr, type, CreateObjectId{}));
        units.push_back(new AIUnit(nullptr));
        units[i]->SetPerson(persons[i]);
        persons[i]->SetBrain(units[i]);
        units[i]->SetUnitNumber(i + 1);
        group->AddUnit(units[i]);
        // The low four bits select units, so 0x05 selects the first and the third. The high four
        // bits give one team, 0 to 4, to all of them.
        if (selected & (1 << i)) ui.SelectUnit(units[i]);
        ui.SetTeam(units[i], (selected >> 4) % 5);
      }
      group->SetLeader(units[0]);
      world.SetCameraOnObject(persons[0]);
      if (state & 0x80) ui.SetCursorTarget(persons[state & 3]);
      // Gives -2 to 5, so slots on both sides of the four units occur. A state of 0xC6 targets the
      // third person, focuses 4 and shows the bar.
      ui.focused = int(state & 7) - 2;
      ui.showHCBar = (state & 0x40) != 0;

      const std::string text = size > 2 ? std::string(reinterpret_cast<const char *>(data) + 2, size - 2) : "";
      const char *begin = text.c_str();
      const char *at = begin;
      // A zero byte inside the text ends the loop early.
      for (int step = 0; step < 64 && *at; ++step) {
        const char *before = at;
        (void)ui.GetMenuParam(at);
        // Standing exactly on the terminator is allowed.
        if (at < before || at > begin + text.size()) std::abort();
        // A call that used nothing would repeat forever at the same place, so one character is
        // skipped. It is not the terminator, as the loop condition has just tested it.
        if (at == before) ++at;
      }

      world.SetCameraOnObject(nullptr);
      // Person and unit were linked in both directions, so both links are cut.
      for (size_t i = 0; i < units.size(); ++i) {
        group->RemoveUnit(units[i]);
        units[i]->SetPerson(nullptr);
        persons[i]->SetBrain(nullptr);
      }
    });
  });
}
