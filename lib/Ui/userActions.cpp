// The user-action table.
#include "lib/Ui/userActions.hpp"

#include <cctype>
#include <string>

#include "Es/Strings/crt.hpp"

namespace {

// Rows without a name of their own yet are "Reserved<index>" until the
// action they stand for is defined.
const char *const UserActionNames[UserActionCount] = {
    "MoveForward", "MoveBack", "TurnLeft", "TurnRight", "Fire", "Gear",
    "LockTargets", "VehLockTargets", "LookLeftCont", "LookRightCont", "LookUpCont", "LookDownCont",
    "LookLeft", "LookRight", "LookUp", "LookDown", "LookLeftUp", "LookRightUp",
    "LookLeftDown", "LookRightDown", "LookAround", "MoveFastForward", "Turbo", "ToggleWeapons",
    "ZoomIn", "ZoomInToggle", "DefaultAction", "ZoomOut", "ZoomOutToggle", "LockTarget",
    "ZoomContIn", "ZoomContOut", "ShowMap", "HideMap", "PersonView", "TacticalView",
    "Headlights", "PrevChannel", "NextChannel", "Chat", "VoiceOverNet", "PushToTalk",
    "PushToTalkAll", "PushToTalkSide", "PushToTalkCommand", "PushToTalkGroup", "PushToTalkVehicle", "PushToTalkDirect",
    "NetworkPlayers", "TeamSwitch", "IngamePause", "Optics", "SeagullUp", "SeagullDown",
    "SeagullForward", "SeagullBack", "SeagullFastForward", "TimeInc", "TimeDec", "Reserved59",
    "Reserved60", "Reserved61", "Reserved62", "Reserved63", "Reserved64", "Reserved65",
    "LookCenter", "Reserved67", "Reserved68", "Reserved69", "Reserved70", "Reserved71",
    "Reserved72", "Reserved73", "Reserved74", "Reserved75", "Reserved76", "Reserved77",
    "Reserved78", "Reserved79", "Compass", "CompassToggle", "Watch", "WatchToggle",
    "MiniMap", "MiniMapToggle", "NetworkStats", "Reserved87", "Reserved88", "Reserved89",
    "VehicleTurbo", "Reserved91", "Reserved92", "Reserved93", "Reserved94", "Reserved95",
    "Reserved96", "AimUp", "AimDown", "AimLeft", "AimRight", "AimHeadUp",
    "AimHeadDown", "AimHeadLeft", "AimHeadRight", "Reserved105", "Reserved106", "Reserved107",
    "Reserved108", "Reserved109", "HeliUp", "HeliDown", "HeliLeft", "HeliRight",
    "HeliCyclicLeft", "HeliCyclicRight", "HeliRudderLeft", "HeliRudderRight", "HeliForward", "HeliBack",
    "HeliFastForward", "Reserved121", "Reserved122", "HeliThrottlePos", "HeliThrottleNeg", "Reserved125",
    "Reserved126", "Reserved127", "Reserved128", "Reserved129", "CarLeft", "CarRight",
    "CarWheelLeft", "CarWheelRight", "CarForward", "CarBack", "CarFastForward", "CarSlowForward",
    "CarAimUp", "CarAimDown", "CarAimLeft", "CarAimRight", "MoveSlowForward", "MoveLeft",
    "MoveRight", "Walk", "WalkRunToggle", "WalkRunTemp", "LeanLeft", "LeanRight",
    "LeanLeftToggle", "HeliManualFire", "LeanRightToggle", "MoveUp", "MoveDown", "Stand",
    "Crouch", "Prone", "EvasiveForward", "EvasiveBack", "EvasiveLeft", "EvasiveRight",
    "Binocular", "Handgun", "HoldBreath", "Reserved165", "Reserved166", "TervFreeLook",
    "Reserved168", "Reserved169", "Reserved170", "Reserved171", "Reserved172", "Reserved173",
    "Reserved174", "Reserved175", "Reserved176", "Reserved177", "Reserved178", "Reserved179",
    "Reserved180", "Reserved181", "Reserved182", "TervMoveLeft", "TervMoveRight", "TervMoveForward",
    "TervMoveBack", "TervTurbo", "TervUp", "TervDown", "TervLookLeft", "TervLookRight",
    "TervLookUp", "TervLookDown", "TervZoomIn", "TervZoomOut", "Reserved196", "User1",
    "User2", "User3", "User4", "User5", "User6", "User7",
    "User8", "User9", "User10", "User11", "User12", "User13",
    "User14", "User15", "User16", "User17", "User18", "User19",
    "User20"};

} // namespace

namespace {

// Builds the table on the first call and hands the same array to later callers. The local static
// is initialised once, even when threads race for it, and the array is not freed, so row pointers
// stay valid until the program ends. UserActionTable shows these rows as const, while
// SetUserActionExcludedFromCapture writes to them.
UserActionDesc *UserActionRows() {
  static UserActionDesc *const table = [] {
    auto *rows = new UserActionDesc[UserActionCount];
    for (int i = 0; i < UserActionCount; ++i) {
      // The string-table key spells the name's words in capitals joined by
      // '_': "NetworkPlayers" is "STR_USRACT_NETWORK_PLAYERS", "User1"
      // "STR_USRACT_USER_1".
      std::string id = "STR_USRACT_";
      // The index is the action's number in the names, in the rows and in FindUserAction, so
      // moving a name changes which action it belongs to.
      const char *name = UserActionNames[i];
      for (const char *c = name; *c; ++c) {
        // The cctype functions are undefined for negative values, which a plain char may hold,
        // hence the unsigned type.
        const unsigned char now = static_cast<unsigned char>(*c);
        // The first character has no predecessor; 0 stands for that and keeps a second '_' from
        // following the prefix, which already ends in one.
        const unsigned char before = c > name ? static_cast<unsigned char>(c[-1]) : 0;
        // A word starts at a capital after a small letter or digit, and at a digit after a letter.
        // "Reserved59" gets a '_' before the 5 but none before the 9, giving
        // "STR_USRACT_RESERVED_59". Neighbouring capitals would stay together as one word.
        if (before && ((std::isupper(now) && (std::islower(before) || std::isdigit(before))) ||
                       (std::isdigit(now) && std::isalpha(before))))
          id.push_back('_');
        id.push_back(char(std::toupper(now)));
      }
      rows[i].name = RStringB(UserActionNames[i]);
      rows[i].stringId = RStringB(id.c_str());
    }
    return rows;
  }();
  return table;
}

} // namespace

const UserActionDesc *UserActionTable() { return UserActionRows(); }

// An action outside 0 to UserActionCount - 1 is ignored. The flag lands in the shared row, so a
// caller already holding the pointer from UserActionTable sees the change.
void SetUserActionExcludedFromCapture(int32_t action, bool excluded) {
  if (action >= 0 && action < UserActionCount) UserActionRows()[action].excludeFromCapture = excluded;
}

// Gives the action's index, or -1 for a null, empty or unknown name. Case is ignored: "moveback"
// gives 1. Reserved rows are found as well, "reserved59" giving 59. The search reads the plain
// names, so it does not cause the rows to be built.
int32_t FindUserAction(const char *name) {
  if (!name || !*name) return -1;
  for (int i = 0; i < UserActionCount; ++i) {
    if (stricmp(UserActionNames[i], name) == 0) return i;
  }
  return -1;
}
