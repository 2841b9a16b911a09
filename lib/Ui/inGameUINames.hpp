#pragma once
// The name tables of the in-game interface and the values it fixes at
// start-up: the 65 menu condition names that menu expressions may use, the
// team, controller and skill-kind names, the action list's fade factor, the
// menu-item attribute registry and the main thread's identifier.
#include <cstdint>

#include "El/Enum/dynEnum.hpp"
#include "El/Enum/enumNames.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"

// The variables of the "show" and "enable" expressions of menu items; a
// condition's value is its index.
constexpr int MenuConditionCount = 65;
const RString *MenuConditionNames();

// Teams of the units menu by value: 0 "White" to 4 "Yellow"; end row.
enum UITeam : int32_t { UITeamMain = 0, UITeamRed, UITeamGreen, UITeamBlue, UITeamYellow, UITeamCount };
extern const EnumNameEntry UITeamNames[];
// The input controller kinds, 0 "Gamepad", 1 "Joystick", 2 "Wheel"; end row.
enum ControllerType : int32_t { CTGamepad = 0, CTJoystick, CTWheel, ControllerTypeCount };
extern const EnumNameEntry ControllerTypeNames[];
// The skill kinds of "CfgAISkill", 0 "AimingSpeed" to 9 "General"; end row.
enum AbilityKind : int32_t {
  AKAimingSpeed = 0,
  AKAimingAccuracy,
  AKAimingShake,
  AKEndurance,
  AKSpotDistance,
  AKSpotTime,
  AKCourage,
  AKReloadSpeed,
  AKCommanding,
  AKGeneral,
  AbilityKindCount
};
extern const EnumNameEntry AbilityKindNames[];

// The action list fades out between 10 s and 12 s after its last change.
constexpr float ActionListFadeStart = 10.0f;
constexpr float ActionListFadeEnd = 12.0f;
constexpr float ActionListFadeFactor = 1.0f / (ActionListFadeEnd - ActionListFadeStart);

// The attributes a menu item may carry, by name, with a factory per name
// (none until an attribute kind is built). The registry is filled by a
// start-up function of priority 4 with "dir", "dist", "vehicle", "target",
// "action", "getinpos" and "expression".
class MenuItemAttribute;
using MenuItemAttributeFactory = MenuItemAttribute *(*)();
struct MenuItemAttributeRegistry {
  DynEnum names;
  AutoArray<MenuItemAttributeFactory> factories;
};
MenuItemAttributeRegistry &MenuItemAttributes();
constexpr int32_t MenuItemAttributesInitPriority = 4;
// The start-up function: registers the seven names once.
void InitMenuItemAttributes();

// The thread that ran the static initialisers; IsGameMainThread answers
// true there, and anywhere while no thread is recorded.
void RecordGameMainThread();
bool IsGameMainThread();
