// A group state from the input drawn through the unit bar, the high-command
// bar and the units menu: up to 144 units with teams, away flags,
// subgroups with command kinds 0-255, vehicles with crews of the group or
// of none, commanded groups with labels of arbitrary bytes, and page and
// focus indices of any value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/World/world.hpp"

namespace {
constexpr char GroupBarsFuzzConfig[] = R"(
class CfgInGameUI {
  class CommandBar {
    left = 0.05; top = 0.9; width = 0.9; height = 0.08; dimm = 0.5;
    class UnitInfo {
      class CommandText { SizeEx = 0.02; x = 0.036; y = 0.05; };
      class UnitNumberText { SizeEx = 0.02; x = 0.01; y = 0; };
      class HcGroupText { SizeEx = 0.02; x = 0.036; y = 0.03; };
    };
  };
};
)";

// Built from an empty entry, so it needs no vehicle class in the configuration. Persons and
// vehicles share one instance.
class GroupBarsFuzzType : public EntityAITypePlain {
public:
  GroupBarsFuzzType() : EntityAITypePlain(ParamEntryPtr()) {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngineConfigText(GroupBarsFuzzConfig, 0, [&] {
    WithFuzzWorld<World>([&](World &world) {
      FuzzBytes in(data, size);
      // Locals are destroyed in reverse order, so the interface goes first, then the groups,
      // vehicles, units and persons, and the type they share goes last.
      Ref<GroupBarsFuzzType> type = new GroupBarsFuzzType();
      Ref<AIGroup> group = new AIGroup(true);
      std::vector<Ref<Person>> persons;
      std::vector<Ref<AIUnit>> units;
      std::vector<Ref<EntityAIFull>> vehicles;
      std::vector<Ref<AISubgroup>> subgroups;
      std::vector<Ref<AIGroup>> commanded;
      InGameUI ui;
      // Gives 1 to 144, so unit 0 exists in every run. The player, the camera and all drawing
      // calls below depend on it.
      const int count = 1 + in.Byte() % 144;
      for (int i = 0; i < count; ++i) {
        persons.push_back(new Person(nullptr, type, CreateObjectId{}));
        units.push_back(new AIUnit(nullptr));
        units[i]->SetPerson(persons[i]);
        persons[i]->SetBrain(units[i]);
        group->AddUnit(units[i]);
      }
      // Unit 0, the player's, leads in about three of four cases. Otherwise a second byte picks
      // any unit, so the bars are also drawn for a player who may not be leader.
      group->SetLeader(units[in.Byte() % 4 == 0 ? in.Byte() % count : 0]);
      ui.SetPlayerUnit(units[0]);
      world.SetPlayerOn(persons[0]);
      world.SetCameraOnObject(persons[0]);
      world.SetMode(in.Byte() % 3);
      // When the input ends early, the remaining units keep their default state but stay in the
      // group.
      for (int i = 0; i < count && in.More(); ++i) {
        // One byte drives several settings whose bits overlap. For example 216 gives team 0, away,
        // semaphore 6, selected, a subgroup of its own and a vehicle, because 216 is 128 + 64 + 16
        // + 8 and 216 >> 5 is 6.
        const uint8_t flags = in.Byte();
        AIUnit *unit = units[i];
        ui.SetTeam(unit, flags % 6);
        unit->SetAway((flags & 8) != 0);
        unit->SetSemaphore(flags >> 5);
        if (flags & 16) ui.SelectUnit(unit);
        group->SetHealthState(unit, in.Byte() % 4);
        if (flags & 64) {
          subgroups.push_back(new AISubgroup());
          // The subgroup joins the group before it gets its unit, and the command comes last, when
          // there is a unit to receive it.
          group->AddSubgroup(subgroups.back());
          subgroups.back()->AddUnit(unit);
          Command command;
          command._message = Command::Message(in.Byte());
          subgroups.back()->ReceiveCommand(command);
        }
        if (flags & 128) {
          // A vehicle whose crew are units of the group by index, or none.
          vehicles.push_back(new EntityAIFull(nullptr, type, CreateObjectId{}));
          AIBrain *crew[3];
          for (AIBrain *&member : crew) {
            const uint8_t pick = in.Byte();
            // Picks from 200 up leave the seat empty, and lower ones wrap around the unit count:
            // 150 with 100 units is unit 50. The same unit can be drawn for more than one seat.
            member = pick < 200 ? units[pick % count].GetRef() : nullptr;
          }
          vehicles.back()->SetCrewBrains(crew[0], crew[1], crew[2]);
          // The unit is put into the vehicle even if no seat was drawn for it, so passengers
          // outside the crew occur too. A crew member drawn again later moves to the newer vehicle
          // while the older one still lists it.
          unit->SetInVehicle(vehicles.back());
          for (AIBrain *member : crew)
            if (member) member->SetInVehicle(vehicles.back());
        }
      }
      const int groups = in.Byte() % 24;
      for (int i = 0; i < groups; ++i) {
        commanded.push_back(new AIGroup(true));
        AIHCGroup entry;
        const int length = in.Byte() % 8;
        std::string label;
        for (int k = 0; k < length; ++k) label += char(in.Byte());
        // Only a pointer is passed, so a zero byte among the drawn ones ends the label early, and
        // a first byte of zero makes it empty.
        entry.name = RString(label.c_str());
        // Runs from -1 to 5, so an entry may have a team below zero.
        entry.team = in.Byte() % 7 - 1;
        entry.selected = (in.Byte() & 1) != 0;
        entry.group = commanded.back().GetRef();
        units[0]->AddHCGroup(entry);
      }
      // Releases this list's reference to one group while the entry of unit 0 stays, so the bars
      // also meet such an entry. The test on groups comes first and keeps the modulo from dividing
      // by zero.
      if (groups > 0 && (in.Byte() & 1)) commanded[in.Byte() % groups] = nullptr;
      // Each index runs from -16 to 239, past both ends of at most 144 units and 23 commanded
      // groups.
      ui.unitBarFirst = int(in.Byte()) - 16;
      ui.unitBarFocused = int(in.Byte()) - 16;
      ui.hcBarFirst = int(in.Byte()) - 16;
      ui.hcBarFocused = int(in.Byte()) - 16;
      ui.unitsMenuSelectFirst = (in.Byte() & 1) != 0;
      ui.fixedUnitsMenu = new Menu();
      ui.fixedUnitsMenu->AddItem(new MenuItem(RString("Fixed"), 0, 200));

      ui.DrawUnitBar(units[0]);
      ui.DrawHCBar(units[0]);
      Menu menu(RString("#UNITS"));
      menu.selected = int(in.Byte()) - 1;
      float width = 0;
      // Both frames use the same menu and width variable, so the second one starts from whatever
      // the first left in the menu.
      for (int frame = 0; frame < 2; ++frame) ui.DrawUnitsMenu(menu, 0.1f, 0.1f, width, 0.5f, 1);
      ui.DrawUnitsColumn(menu, 0.1f, 0.1f, width, 0.5f, 1);

      // Teardown runs from the outside in: the entries of commanded groups, the camera and player,
      // the crews, and then the links of each unit and person.
      units[0]->ClearHCGroups();
      world.SetCameraOnObject(nullptr);
      world.SetPlayerOn(nullptr);
      for (const Ref<EntityAIFull> &vehicle : vehicles) vehicle->SetCrewBrains(nullptr, nullptr, nullptr);
      // Each unit leaves its vehicle and group before the two-way link with its person is cut from
      // both sides.
      for (size_t i = 0; i < units.size(); ++i) {
        units[i]->SetInVehicle(nullptr);
        group->RemoveUnit(units[i]);
        units[i]->SetPerson(nullptr);
        persons[i]->SetBrain(nullptr);
      }
    });
  });
}
