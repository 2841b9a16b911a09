/*
 * Ties the interface's fixed names to numeric values and prepares two pieces of program-wide state
 * at start-up. Static initialisers record the running thread and register a start-up function,
 * which later fills the attribute registry. The registry and the condition list are function-local
 * statics, so they come into being when first asked for. In the condition list a name's position
 * is its value; in the other tables each row carries its value, and a row with -1 ends the table.
 */
#include "lib/Ui/inGameUINames.hpp"

#include <atomic>

#include "Es/Framework/appInit.hpp"
#include "Es/Framework/vrnFrame.hpp"

// Expressions find a condition's value by this position, so a new name also needs its value at the
// same index. The array is sized by MenuConditionCount: surplus names do not compile, but too few
// would leave empty names at the end.
const RString *MenuConditionNames() {
  static const RString names[MenuConditionCount] = {
      "HasRadio",
      "CanAnswer",
      "IsLeader",
      "IsAlone",
      "IsAloneInVehicle",
      "IsCommander",
      "VehicleCommander",
      "CommandsToGunner",
      "CommandsToPilot",
      "NotEmpty",
      "NotEmptySoldiers",
      "NotEmptyCommanders",
      "NotEmptyMainTeam",
      "NotEmptyRedTeam",
      "NotEmptyGreenTeam",
      "NotEmptyBlueTeam",
      "NotEmptyYellowTeam",
      "NotEmptySubgroups",
      "NotEmptyInVehicle",
      "SelectedTeam",
      "SelectedUnit",
      "FuelLow",
      "AmmoLow",
      "Injured",
      "Multiplayer",
      "AreActions",
      "CursorOnGroupMember",
      "CursorOnHoldingFire",
      "CursorOnEmptyVehicle",
      "CursorOnVehicleCanGetIn",
      "CursorOnFriendly",
      "CursorOnEnemy",
      "CursorOnGround",
      "CanSelectUnitFromBar",
      "CanDeselectUnitFromBar",
      "CanSelectVehicleFromBar",
      "CanDeselectVehicleFromBar",
      "CanSelectTeamFromBar",
      "CanDeselectTeamFromBar",
      "FormationLine",
      "FormationDiamond",
      "SomeSelectedHoldingFire",
      "PlayableLeader",
      "PlayableSelected",
      "IsWatchCommanded",
      "IsSelectedToAdd",
      "HCIsLeader",
      "HCCursorOnIcon",
      "HCCursorOnIconSelectable",
      "HCCanSelectUnitFromBar",
      "HCCanDeselectUnitFromBar",
      "HCCanSelectTeamFromBar",
      "HCCanDeselectTeamFromBar",
      "HCNotEmpty",
      "PlayerVehicleCanGetIn",
      "IsXbox",
      "IsTeamSwitch",
      "CursorOnNotEmptySubgroups",
      "SomeSelectedHaveTarget",
      "CursorOnGroupMemberSelected",
      "HCCursorOnIconSelectableSelected",
      "HCCursorOnIconenemy",
      "PlayerOwnRadio",
      "CursorOnNeedFirstAID",
      "CursorOnNeedHeal",
  };
  return names;
}

// Users see this table without its length, so the -1 row is what tells them where to stop.
const EnumNameEntry UITeamNames[] = {
    {UITeamMain, "White"}, {UITeamRed, "Red"}, {UITeamGreen, "Green"}, {UITeamBlue, "Blue"},
    {UITeamYellow, "Yellow"}, {-1, ""},
};

const EnumNameEntry ControllerTypeNames[] = {
    {CTGamepad, "Gamepad"}, {CTJoystick, "Joystick"}, {CTWheel, "Wheel"}, {-1, ""},
};

const EnumNameEntry AbilityKindNames[] = {
    {AKAimingSpeed, "AimingSpeed"}, {AKAimingAccuracy, "AimingAccuracy"},
    {AKAimingShake, "AimingShake"}, {AKEndurance, "Endurance"},
    {AKSpotDistance, "SpotDistance"}, {AKSpotTime, "SpotTime"},
    {AKCourage, "Courage"},         {AKReloadSpeed, "ReloadSpeed"},
    {AKCommanding, "Commanding"},   {AKGeneral, "General"},
    {-1, ""},
};

MenuItemAttributeRegistry &MenuItemAttributes() {
  static MenuItemAttributeRegistry registry;
  return registry;
}

void InitMenuItemAttributes() {
  MenuItemAttributeRegistry &registry = MenuItemAttributes();
  // The start-up functions may run again (a second RunAll); the names stay.
  if (registry.names.RowCount() > 0) return;
  static const char *const names[] = {"dir", "dist", "vehicle", "target", "action", "getinpos", "expression"};
  for (const char *name : names) {
    // The factory list grows until the name's value is a valid index, which keeps both lists
    // parallel: a value of 6 needs seven entries.
    const int32_t value = registry.names.AddValue(RStringB(name));
    while (registry.factories.Size() <= value) registry.factories.Add(nullptr);
  }
}

namespace {
// 0 means that no thread is recorded yet. The constant initialiser is in place before the dynamic
// initialisers below run.
std::atomic<uint32_t> GGameMainThread{0};
// Registered from this file's static initialisers, which the program runs
// on its main thread.
AppInitRegistration GMenuItemAttributesInit(MenuItemAttributesInitPriority, &InitMenuItemAttributes);
// The constant exists for its initialiser: the comma expression makes the call and then yields
// true.
const bool GGameMainThreadRecorded = (RecordGameMainThread(), true);
} // namespace

void RecordGameMainThread() { GGameMainThread.store(FrameThreadId()); }

bool IsGameMainThread() {
  // The identifier is read once, so both comparisons use the same value.
  const uint32_t main = GGameMainThread.load();
  return main == 0 || main == FrameThreadId();
}
