// The units menu through which a group leader picks the units, teams and
// vehicles of his next command, rebuilt from the group every frame it is
// drawn, the console-style units column, and the texts of their rows.
#include <cstdio>

#include "El/Stringtable/stringtable.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Ui/groupBars.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/world.hpp"

namespace {
// Units, teams and vehicles are told apart by number ranges: a row's command is the base of its
// kind plus a slot or team number, so the command alone says which one was picked.
constexpr int32_t UnitsAllCommand = 107;
constexpr int32_t UnitsMyVehicleCommand = 108;
constexpr int32_t UnitsMainTeamCommand = 109;
// Teams 1 to 4 take 110 to 113, directly below the first vehicle command 114, so a fifth coloured
// team would run into the vehicles. Team 0 has its own number, 109.
constexpr int32_t UnitsFirstTeamCommand = 110;
constexpr int32_t UnitsFirstVehicleCommand = 114;
constexpr int32_t UnitsFirstUnitCommand = 95;
constexpr int32_t UnitsListCommand = 126;
constexpr int32_t UnitsAllKey = 41;
constexpr int32_t UnitsFirstUnitKey = 59;
// The last slot index that gets a key: index 11 gives 59 + 11 = 70, while index 12 passes 0 and
// its row has no key.
constexpr int UnitsLastKeyedSlot = 11;
// Compared with the rows already in the menu plus the units of the group; at 21 or more the units
// fold into one row.
constexpr int UnitsListLimit = 21;
// Indexed by team number, so the order must match the numbers GetTeam gives; entry 0 is the main
// team.
constexpr const char *UnitsTeamKeys[5] = {"STR_TEAM_MAIN", "STR_TEAM_RED", "STR_TEAM_GREEN", "STR_TEAM_BLUE",
                                          "STR_TEAM_YELLOW"};

// Key 0: the item has no key.
MenuItem *UnitsMenuAdd(Menu &menu, INode *text, int32_t key, int32_t command) {
  // The local Ref ends with this function, so the returned pointer relies on the menu keeping the
  // item. Use it before the menu's items are cleared again.
  Ref<MenuItem> item = new MenuItem(RString(), key > 0 ? key : -1, command);
  item->text = text;
  item->displayText = text;
  menu.AddItem(item);
  return item.GetRef();
}

void UnitsMenuSeparator(Menu &menu) { menu.AddItem(new MenuItem(RString(), -1, MenuItem::SeparatorCommand)); }

INode *UnitsMenuRun(INode *root, const RString &text) { return CreateTextASCII(root, text); }

void UnitsMenuImage(INode *root, Texture *texture, PackedColor color) {
  // A null texture adds nothing, which lets the row builders pass on pictures without testing them
  // first.
  if (!texture) return;
  if (TextImage *image = CreateTextImage(root)) {
    SetTextAttributeImage(image, texture);
    SetTextAttributeColor(image, color);
  }
}

bool UnitsMenuListed(const AutoArray<AIBrain *> &list, const AIBrain *unit) {
  for (const AIBrain *entry : list)
    if (entry == unit) return true;
  return false;
}

// The vehicle's observer, gunner and driver, in this order.
void UnitsMenuCrew(const EntityAI &vehicle, AIBrain *(&crew)[3]) {
  // An entry is null for a seat without a brain, so users of the array test each one.
  crew[0] = vehicle.GetObserverBrain();
  crew[1] = vehicle.GunnerBrain();
  crew[2] = vehicle.DriverBrain();
}

EntityAI *UnitsMenuVehicle(const AIBrain &unit) {
  return unit.IsInVehicle() ? CastToEntityAI(unit.GetVehicle()) : nullptr;
}

// The command and submenu of the item the rebuilt menu selects again.
struct UnitsMenuChoice {
  // -1 stands for no selection and makes UnitsMenuRestore do nothing.
  int32_t command = -1;
  RString submenu;
};

UnitsMenuChoice UnitsMenuRemember(const Menu &menu) {
  UnitsMenuChoice choice;
  // The comma joins both assignments into the one statement under the if. The submenu is copied
  // along with the command because the items are cleared before the choice is used.
  if (const MenuItem *item = menu.GetSelected()) choice.command = item->command, choice.submenu = item->submenu;
  return choice;
}

void UnitsMenuRestore(Menu &menu, const UnitsMenuChoice &choice) {
  if (choice.command == -1) return;
  // Data() may be null for an empty string, and strcmp must not get a null pointer, so both sides
  // fall back to "".
  const char *wanted = choice.submenu.Data() ? choice.submenu.Data() : "";
  // Finds the item by command and submenu, not by index, since rows above it may have come or gone
  // since the last frame. The first match wins; without a match menu.selected is not touched here.
  for (int i = 0; i < menu.items.Size(); ++i) {
    const MenuItem &item = *menu.items[i];
    if (item.command == choice.command && strcmp(item.submenu.Data() ? item.submenu.Data() : "", wanted) == 0) {
      menu.selected = i;
      return;
    }
  }
}

AIBrain *UnitsMenuPlayerBrain() {
  World *world = GWorld;
  return world ? world->GetControllingBrain(world->GetCameraOn()) : nullptr;
}
} // namespace

Ref<INode> InGameUI::CreateTeamText(const RString &text, int team) {
  Ref<INode> root = CreateTextStructured(nullptr, RString());
  // The colour goes on the text run, not on the root node.
  if (INode *run = UnitsMenuRun(root.GetRef(), text)) SetTextAttributeColor(run, Settings().bar.TeamColor(team));
  return root;
}

Ref<INode> InGameUI::CreateVehicleText(const RString &prefix, EntityAI *vehicle) {
  Ref<INode> root = CreateTextStructured(nullptr, RString());
  // A missing vehicle gives an empty root rather than null, so callers can use the result without
  // a test.
  if (!vehicle) return root;
  if (!prefix.IsEmpty()) UnitsMenuRun(root.GetRef(), prefix + " ");
  const EntityAIType *type = vehicle->GetAIType();
  UnitsMenuRun(root.GetRef(), type ? type->GetDisplayName() : RString());
  if (type) UnitsMenuImage(root.GetRef(), type->GetPicture(), PackedColor(0xFFFFFFFF));
  AIBrain *brain = UnitsMenuPlayerBrain();
  AIGroup *group = brain ? brain->GetGroup() : nullptr;
  // Without a group of the player the row ends after the name and picture, as there is nobody to
  // compare the crew with.
  if (!group) return root;
  AIBrain *crew[3];
  UnitsMenuCrew(*vehicle, crew);
  RString numbers;
  for (AIBrain *member : crew) {
    // Crew members of other groups are left out of the numbers. With unit 3 as observer, a
    // stranger as gunner and unit 1 as driver the text is "3, 1": seat order, not number order.
    if (!member || member->GetGroup() != group) continue;
    char text[16];
    std::snprintf(text, sizeof text, "%d", member->GetUnitNumber());
    numbers = numbers.IsEmpty() ? RString(text) : numbers + ", " + text;
  }
  if (!numbers.IsEmpty()) UnitsMenuRun(root.GetRef(), numbers);
  return root;
}

Ref<INode> InGameUI::CreateUnitText(int number, AIBrain *unit) {
  Ref<INode> root = CreateTextStructured(nullptr, RString());
  if (!unit) return root;
  const GroupBarLook &look = Settings().bar;
  AIGroup *group = unit->GetGroup();
  Person *person = CastToPerson(unit->GetPerson());
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", number);
  // The localized text is joined whole, never cut at a buffer's length.
  RString label(digits);
  // The mark is added only in a network game and only for a person no player controls; elsewhere
  // the label is just the number and a colon.
  if (GWorld && GWorld->GetMode() == World::GModeNetware && person && !person->IsPlayer())
    label = label + " (" + LocalizeStringByName("STR_PLAYER_AI") + ")";
  if (INode *run = UnitsMenuRun(root.GetRef(), label + ":")) SetTextAttributeColor(run, look.TeamColor(GetTeam(unit)));
  const EntityAIType *personType = person ? person->GetAIType() : nullptr;
  if (personType) UnitsMenuImage(root.GetRef(), personType->GetPicture(), look.pictureColor);
  if (group) {
    int commandType = 0;
    RString state;
    // The call fills commandType, which matters only for state 3. Other states, and a command type
    // without a text key, leave the string empty and add no run.
    switch (UnitCommandState(*unit, *group, commandType)) {
    case 1: state = LocalizeStringByName("STR_STATE_WAIT"); break;
    case 2: state = LocalizeStringByName("STR_AWAY"); break;
    case 3:
      if (const char *key = CommandStateTextKey(commandType)) state = LocalizeStringByName(key);
      break;
    default: break;
    }
    if (!state.IsEmpty()) UnitsMenuRun(root.GetRef(), state);
  }
  // Values up to 2 show the semaphore picture; from 3 on it is left out.
  if (unit->GetSemaphore() <= 2) UnitsMenuImage(root.GetRef(), look.semaphore.texture.GetRef(), look.semaphore.color);
  if (person) {
    // The Ref holds the picture until the image run below has been made from it.
    const Ref<Texture> picture =
        SoldierWeaponPicture(person, look.imageDefaultWeapons.GetRef(), look.imageNoWeapons.GetRef());
    // A unit without a group never counts as having problems, because both states are asked from
    // the group.
    const bool problems = group && (group->GetHealthState(unit) > 1 || group->GetDammageState(unit) > 1);
    UnitsMenuImage(root.GetRef(), picture.GetRef(), problems ? look.pictureProblems : look.pictureColor);
  }
  if (EntityAI *vehicle = UnitsMenuVehicle(*unit)) {
    const PackedColor white(0xFFFFFFFF);
    const EntityAIType *type = vehicle->GetAIType();
    if (type) UnitsMenuImage(root.GetRef(), type->GetPicture(), white);
    // Cargo is the fallback: it stays for a unit that is neither the driver nor in a turret with a
    // known type.
    Texture *role = look.imageCargo.GetRef();
    TurretContext context;
    const EntityAIFull *armed = CastToEntityAIFull(vehicle);
    // The driver is tested before the turrets. In a turret the gunner picture needs a primary
    // gunner's turret that is not also the primary observer's; each other turret shows the
    // commander picture.
    if (vehicle->DriverBrain() == unit) role = look.imageDriver.GetRef();
    else if (armed && armed->GetSeatTurret(person, context) && context._turretType)
      role = context._turretType->IsPrimaryObserver() || !context._turretType->IsPrimaryGunner()
                 ? look.imageCommander.GetRef()
                 : look.imageGunner.GetRef();
    UnitsMenuImage(root.GetRef(), role, white);
  }
  return root;
}

// Runs in a fixed order: note the selection, clear, add the group's rows, append the fixed items,
// restore the selection, then update and draw. Without a group it returns with an empty menu,
// draws nothing and leaves width as it was.
void InGameUI::DrawUnitsMenu(Menu &menu, float x, float y, float &width, float h, float alpha) {
  AutoArray<AIBrain *> selected;
  ListSelectedUnits(selected);
  UnitsMenuChoice choice = UnitsMenuRemember(menu);
  // A one-time request that replaces the remembered choice with the first fixed item. It is used
  // up here even if the method returns early below. With no fixed items the choice stays -1 and
  // nothing is selected again.
  if (unitsMenuSelectFirst) {
    unitsMenuSelectFirst = false;
    choice = UnitsMenuChoice();
    if (fixedUnitsMenu && fixedUnitsMenu->items.Size() > 0) {
      const MenuItem &first = *fixedUnitsMenu->items[0];
      choice.command = first.command, choice.submenu = first.submenu;
    }
  }
  menu.items.Clear();
  AIBrain *brain = UnitsMenuPlayerBrain();
  AIGroup *group = brain ? brain->GetGroup() : nullptr;
  if (!group) return;
  // A leader alone in his group has nobody to list and takes the other branch, which offers only
  // his own vehicle.
  if (group->Leader() == brain && group->CountUnits() > 1) {
    Ref<INode> all = CreateTextStructured(nullptr, RString());
    UnitsMenuRun(all.GetRef(), LocalizeStringByName("STR_MENU_UNITS_ALL"));
    UnitsMenuAdd(menu, all.GetRef(), UnitsAllKey, UnitsAllCommand);
    UnitsMenuSeparator(menu);

    bool teams[5] = {};
    for (int i = 0; i < group->NUnits(); ++i) {
      AIBrain *unit = group->GetUnit(i);
      if (!unit || unit == brain) continue;
      const int team = GetTeam(unit);
      // The range test guards the array against a team number outside 0 to 4.
      if (team >= 0 && team < 5) teams[team] = true;
    }
    // Team rows appear only when some unit other than the leader is in a coloured team; with
    // everybody in the main team the row for all units is enough.
    if (teams[1] || teams[2] || teams[3] || teams[4]) {
      // Team 2 gets 110 + 2 - 1 = 111. The main team's row comes after the coloured ones, and only
      // if it has members besides the leader.
      for (int team = 1; team < 5; ++team)
        if (teams[team])
          UnitsMenuAdd(menu, CreateTeamText(LocalizeStringByName(UnitsTeamKeys[team]), team).GetRef(), 0,
                       UnitsFirstTeamCommand + team - 1);
      if (teams[0])
        UnitsMenuAdd(menu, CreateTeamText(LocalizeStringByName(UnitsTeamKeys[0]), 0).GetRef(), 0,
                     UnitsMainTeamCommand);
      UnitsMenuSeparator(menu);
    }

    bool anyVehicle = false;
    for (int i = 0; i < group->NUnits(); ++i) {
      AIBrain *unit = group->GetUnit(i);
      EntityAI *vehicle = unit ? UnitsMenuVehicle(*unit) : nullptr;
      if (!vehicle) continue;
      AIBrain *crew[3];
      UnitsMenuCrew(*vehicle, crew);
      // Passengers are skipped, so a vehicle is reached only through its observer, gunner or
      // driver.
      if (crew[0] != unit && crew[1] != unit && crew[2] != unit) continue;
      int members = 0;
      bool listed = false;
      for (AIBrain *member : crew) {
        if (!member || member->GetGroup() != group) continue;
        ++members;
        // Lists a shared vehicle once, at its crew member with the lowest number. With units 2 and
        // 5 as crew, i = 1 finds no number below 2 and adds the row; i = 4 finds 2 below 5 and
        // skips it.
        listed |= member->GetUnitNumber() < i + 1;
      }
      // A vehicle needs two crew members of this group; one with a single member is reached
      // through that unit's own row.
      if (listed || members < 2) continue;
      anyVehicle = true;
      // The leader's own vehicle has a fixed command. Any other is numbered by the slot that
      // listed it, so i = 1 gives 115.
      if (vehicle->CommanderUnit() == brain)
        UnitsMenuAdd(menu, CreateVehicleText(LocalizeStringByName("STR_MY_VEHICLE"), vehicle).GetRef(), 0,
                     UnitsMyVehicleCommand);
      else
        UnitsMenuAdd(menu, CreateVehicleText(RString(), vehicle).GetRef(), 0, UnitsFirstVehicleCommand + i);
    }
    if (anyVehicle) UnitsMenuSeparator(menu);

    // Separators count as rows too. Two rows and 12 units make 14, so each unit gets a row; nine
    // rows and 12 units make 21, so a single row stands for the list.
    if (menu.items.Size() + group->CountUnits() < UnitsListLimit) {
      for (int i = 0; i < group->NUnits(); ++i) {
        AIBrain *unit = group->GetUnit(i);
        if (!unit || unit == brain) continue;
        // Slot index 3 shows number 4, key 62 and command 98. Empty slots are skipped without
        // renumbering, so a unit keeps its key and command when another one leaves a gap.
        MenuItem *item = UnitsMenuAdd(menu, CreateUnitText(i + 1, unit).GetRef(),
                                      i <= UnitsLastKeyedSlot ? UnitsFirstUnitKey + i : 0, UnitsFirstUnitCommand + i);
        item->marked = UnitsMenuListed(selected, unit);
      }
    } else {
      Ref<INode> list = CreateTextStructured(nullptr, RString());
      UnitsMenuRun(list.GetRef(), LocalizeStringByName("STR_MENU_UNITS"));
      UnitsMenuAdd(menu, list.GetRef(), 0, UnitsListCommand);
    }
    UnitsMenuSeparator(menu);
  } else if (EntityAI *vehicle = UnitsMenuVehicle(*brain); vehicle && vehicle->CommanderUnit() == brain) {
    AIBrain *crew[3];
    UnitsMenuCrew(*vehicle, crew);
    // Counts occupied seats whatever group their crew belongs to, unlike the leader's branch,
    // which counts only members of the group.
    if (int(crew[0] != nullptr) + int(crew[1] != nullptr) + int(crew[2] != nullptr) >= 2) {
      UnitsMenuAdd(menu, CreateVehicleText(LocalizeStringByName("STR_MY_VEHICLE"), vehicle).GetRef(), 0,
                   UnitsMyVehicleCommand);
      UnitsMenuSeparator(menu);
    }
  }
  // The fixed items are not built anew: the menu refers to the same objects, so a change made to
  // them through this menu shows in fixedUnitsMenu too.
  if (fixedUnitsMenu)
    for (int i = 0; i < fixedUnitsMenu->items.Size(); ++i) menu.items.Add(fixedUnitsMenu->items[i]);
  // Must come after the last item is added, because the selection is an index into the finished
  // list.
  UnitsMenuRestore(menu, choice);
  UpdateMenuStates(menu);
  DrawMenuColumn(menu, x, y, width, h, alpha);
}

// The same rebuild as DrawUnitsMenu with unit rows only: no keys, no row limit and no test that
// the player leads the group. It leaves unitsMenuSelectFirst alone, so a pending request waits for
// the full menu.
void InGameUI::DrawUnitsColumn(Menu &menu, float x, float y, float &width, float h, float alpha) {
  AutoArray<AIBrain *> selected;
  ListSelectedUnits(selected);
  const UnitsMenuChoice choice = UnitsMenuRemember(menu);
  menu.items.Clear();
  AIBrain *brain = UnitsMenuPlayerBrain();
  AIGroup *group = brain ? brain->GetGroup() : nullptr;
  if (!group) return;
  for (int i = 0; i < group->NUnits(); ++i) {
    AIBrain *unit = group->GetUnit(i);
    if (!unit || unit == brain) continue;
    MenuItem *item = UnitsMenuAdd(menu, CreateUnitText(i + 1, unit).GetRef(), 0, UnitsFirstUnitCommand + i);
    item->marked = UnitsMenuListed(selected, unit);
  }
  UnitsMenuRestore(menu, choice);
  UpdateMenuStates(menu);
  DrawMenuColumn(menu, x, y, width, h, alpha);
}
