// The game's nular commands, in registration order: name, result type, implementation,
// function and texts (operand names, description, example, example result,
// since, changed).
// A row without a function waits for its command; the registration leaves
// it out.
#include "lib/Commands/behaviourCommands.hpp"
#include "lib/Commands/gameCommandTables.hpp"
#include "lib/Commands/scriptInfoCommands.hpp"

#include "lib/Commands/controlCommands.hpp"
#include "lib/Commands/cameraCommands.hpp"
#include "lib/Commands/gameDialogCommands.hpp"
#include "lib/Commands/gameConfigCommands.hpp"
#include "lib/Commands/gameGeometryCommands.hpp"
#include "lib/Commands/groupCommands.hpp"
#include "lib/Commands/handlerCenterCommands.hpp"
#include "lib/Commands/inputMissionCommands.hpp"
#include "lib/Commands/gameMissionCommands.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/lineScript.hpp"
#include "lib/Commands/scriptSleep.hpp"
#include "lib/Commands/profileCommands.hpp"
#include "lib/Commands/soundRadioCommands.hpp"
#include "lib/Commands/weaponPoolCommands.hpp"

namespace {

using NT = GameCommandType;

// Holds the script commands that take no operand as one constant table, which the function at the
// end hands out as a read-only view. Both operand texts in each row are therefore empty. The
// result type must agree with what the row's function returns. constinit makes the compiler build
// the table, so code running during static initialisation can already read it, and row entries
// must be constant expressions. The bound equals the row count: a row beyond 104 fails to compile,
// while deleting one without lowering the bound leaves a zero-filled last row. Row order is
// registration order, so moving a row changes it.
constinit const GameNularCommand GGameNularCommandList[104] = {
    {"player", NT::Object, "Player", Player, {"", "", "This is the person controlled by the player. In MP this value is different on each computer.", "alive player", "", "", ""}},
    {"isServer", NT::Bool, "IsServer", IsServer, {"", "", "Returns true if the computer is the server of the session, or a single player game runs.", "", "", "", ""}},
    {"playerSide", NT::Side, "PlayerSide", ScriptPlayerSide, {"", "", "Returns the side of the player.", "", "", "", ""}},
    {"objNull", NT::Object, "ObjNull", ScriptObjNull, {"", "", "A non-existing object. This value is not equal to anything, including itself.", "player == objNull", "false", "", ""}},
    {"grpNull", NT::Group, "GrpNull", ScriptGrpNull, {"", "", "A non-existing group. This value is not equal to anything, including itself.", "group player == grpNull", "false", "", ""}},
    {"time", NT::Scalar, "GameTime", GameTime, {"", "", "Time elapsed since the mission started (in seconds).", "", "", "", ""}},
    {"dayTime", NT::Scalar, "DayTime", DayTime, {"", "", "Returns the current time of day in hours (0 to 24).", "", "", "", ""}},
    {"cadetMode", NT::Bool, "CadetMode", CadetMode, {"", "", "Returns true if the game runs in cadet mode.", "", "", "", ""}},
    {"benchmark", NT::Scalar, "Benchmark", Benchmark, {"", "", "Returns the result of the last benchmark run.", "", "", "", ""}},
    {"accTime", NT::Scalar, "GetAcceleratedTime", GetAcceleratedTime, {"", "", "Returns the current time acceleration factor.", "", "", "", ""}},
    {"shownMap", NT::Bool, "IsMapShown", IsMapShown, {"", "", "Checks whether the player has the map enabled.", "", "", "", ""}},
    {"shownWatch", NT::Bool, "IsWatchShown", IsWatchShown, {"", "", "Checks whether the player has the watch enabled.", "", "", "", ""}},
    {"shownCompass", NT::Bool, "IsCompassShown", IsCompassShown, {"", "", "Checks whether the player has the compass enabled.", "", "", "", ""}},
    {"shownRadio", NT::Bool, "IsWalkieTalkieShown", IsWalkieTalkieShown, {"", "", "Checks whether the player has the radio enabled.", "", "", "", ""}},
    {"shownPad", NT::Bool, "IsNotepadShown", IsNotepadShown, {"", "", "Checks whether the player has the notebook enabled.", "", "", "", ""}},
    {"shownWarrant", NT::Bool, "IsWarrantShown", IsWarrantShown, {"", "", "Checks whether the player has the warrant enabled.", "", "", "", ""}},
    {"shownGps", NT::Bool, "IsGPSShown", IsGPSShown, {"", "", "Checks whether the player has the GPS receiver enabled.", "", "", "", ""}},
    {"west", NT::Side, "SideWest", ScriptWest, {"", "", "The western side.", "", "", "", ""}},
    {"east", NT::Side, "SideEast", ScriptEast, {"", "", "The eastern side.", "", "", "", ""}},
    {"civilian", NT::Side, "SideCivilian", ScriptCivilian, {"", "", "The civilian side.", "", "", "", ""}},
    {"resistance", NT::Side, "SideResistance", ScriptResistance, {"", "", "The resistance side.", "", "", "", ""}},
    {"sideUnknown", NT::Side, "SideUnknown", ScriptSideUnknown, {"", "", "The unknown side.", "", "", "", ""}},
    {"sideLogic", NT::Side, "SideLogic", ScriptSideLogic, {"", "", "The side of game logics.", "", "", "", ""}},
    {"sideEnemy", NT::Side, "SideEnemy", ScriptSideEnemy, {"", "", "The side of renegades: enemy to everybody.", "", "", "", ""}},
    {"sideFriendly", NT::Side, "SideFriendly", ScriptSideFriendly, {"", "", "The friendly side (used for captives).", "", "", "", ""}},
    {"saveGame", NT::Nothing, "SaveGame", SaveGame, {"", "", "Autosaves the game (used for a save point).", "", "", "", ""}},
    {"exit", NT::Nothing, "ScriptExit", ScriptExit, {"", "", "Exits the script.", "", "", "", ""}},
    {"enableEndDialog", NT::Nothing, "EnableEndDialog", EnableEndDialog, {"", "", "Enables the dialog buttons to be shown at the end of the mission.", "", "", "", ""}},
    {"forceEnd", NT::Nothing, "ForceEnd", ForceEnd, {"", "", "Forces the mission to end.", "", "", "", ""}},
    {"musicVolume", NT::Scalar, "GetMusicVolume", GetMusicVolume, {"", "", "Checks the current music volume (set by fadeMusic).", "", "", "", ""}},
    {"soundVolume", NT::Scalar, "GetSoundVolume", GetSoundVolume, {"", "", "Checks the current sound volume (set by fadeSound).", "", "", "", ""}},
    {"radioVolume", NT::Scalar, "GetRadioVolume", GetRadioVolume, {"", "", "Checks the current radio volume (set by fadeRadio).", "", "", "", ""}},
    {"mapAnimClear", NT::Nothing, "MapAnimClear", MapAnimClear, {"", "", "Clears the map animation.", "", "", "", ""}},
    {"mapAnimCommit", NT::Nothing, "MapAnimCommit", MapAnimCommit, {"", "", "Plays the map animation.", "", "", "", ""}},
    {"mapAnimDone", NT::Bool, "MapAnimDone", MapAnimDone, {"", "", "Checks whether the map animation has finished.", "", "", "", ""}},
    {"cameraOn", NT::Object, "CameraOn", CameraOn, {"", "", "Returns the vehicle to which the camera is attached.", "", "", "", ""}},
    {"missionName", NT::String, "MissionName", MissionName, {"", "", "Returns the name of the current mission.", "", "", "", ""}},
    {"missionStart", NT::Array, "MissionStart", MissionStart, {"", "", "Returns the time of the mission start as an array [year, month, day, hour, minute, second].", "", "", "", ""}},
    {"processInitCommands", NT::Nothing, "MissionProcessInitCommands", MissionProcessInitCommands, {"", "", "Processes the init statements of the mission objects.", "", "", "", ""}},
    {"runInitScript", NT::Nothing, "MissionRunInitScript", MissionRunInitScript, {"", "", "Runs the init script of the mission.", "", "", "", ""}},
    {"finishMissionInit", NT::Nothing, "MissionFinishInit", MissionFinishInit, {"", "", "Finishes the initialisation of the mission.", "", "", "", ""}},
    {"clearRadio", NT::Nothing, "RadioClear", RadioClear, {"", "", "Clears the radio protocol of all messages.", "", "", "", ""}},
    {"initAmbientLife", NT::Nothing, "AmbientLifeInit", AmbientLifeInit, {"", "", "Initialises the ambient life.", "", "", "", ""}},
    {"overcast", NT::Scalar, "GetOvercast", GetOvercast, {"", "", "Returns the current overcast.", "", "", "", ""}},
    {"fog", NT::Scalar, "GetFog", GetFog, {"", "", "Returns the current fog.", "", "", "", ""}},
    {"rain", NT::Scalar, "GetRain", GetRain, {"", "", "Returns the current rain density.", "", "", "", ""}},
    {"wind", NT::Array, "GetWind", GetWind, {"", "", "Returns the current wind vector.", "", "", "", ""}},
    {"nextWeatherChange", NT::Scalar, "GetNextWeatherChange", GetNextWeatherChange, {"", "", "Returns the number of seconds until the next weather change.", "", "", "", ""}},
    {"overcastForecast", NT::Scalar, "GetOvercastForecast", GetOvercastForecast, {"", "", "Returns the overcast forecast.", "", "", "", ""}},
    {"fogForecast", NT::Scalar, "GetFogForecast", GetFogForecast, {"", "", "Returns the fog forecast.", "", "", "", ""}},
    {"vehicles", NT::Array, "GetVehicles", GetVehicles, {"", "", "Return a list of vehicles in the current mission.", "_vehicles = vehicles", "", "2.92", ""}},
    {"switchableUnits", NT::Array, "GetSwitchableUnits", GetSwitchableUnits, {"", "", "Returns a list of units to which the player can switch.", "", "", "", ""}},
    {"teamSwitchEnabled", NT::Bool, "IsTeamSwitchEnabled", IsTeamSwitchEnabled, {"", "", "Checks whether team switch is currently enabled.", "", "", "", ""}},
    {"teamSwitch", NT::Nothing, "ProcessTeamSwitch", ProcessTeamSwitch, {"", "", "Invokes the team switch dialog.", "", "", "", ""}},
    {"date", NT::Array, "GetDate", GetDate, {"", "", "Returns the actual mission date and time as an array [year, month, day, hour, minute].", "", "", "", ""}},
    {"worldName", NT::String, "GetWorld", GetWorld, {"", "", "Returns the name of the current world.", "", "", "", ""}},
    {"playerRespawnTime", NT::Scalar, "GetPlayerRespawnTime", GetPlayerRespawnTime, {"", "", "Returns the time left before the player respawns.", "", "", "", ""}},
    {"distributionRegion", NT::Scalar, "GetDistributionRegion", GetDistributionRegion, {"", "", "Returns the region of the game's distribution.", "", "", "", ""}},
    {"copyFromClipboard", NT::String, "CopyFromClipboard", CopyFromClipboard, {"", "", "Returns the content of the system clipboard.", "", "", "", ""}},
    {"armoryPoints", NT::Scalar, "GetArmoryPoints", GetArmoryPoints, {"", "", "Returns the armory points stored in the user's profile.", "", "", "", ""}},
    {"selectNoPlayer", NT::Nothing, "SelectNoPlayer", SelectNoPlayer, {"", "", "Switches the player to no unit.", "", "", "", ""}},
    {"playableUnits", NT::Array, "GetPlayableUnits", GetPlayableUnits, {"", "", "Returns a list of the playable units in the mission.", "", "", "", ""}},
    {"allUnits", NT::Array, "GetAllUnits", GetAllUnits, {"", "", "Returns a list of all units in the mission.", "", "", "", ""}},
    {"allGroups", NT::Array, "GetAllGroups", GetAllGroups, {"", "", "Returns a list of all groups in the mission.", "", "", "", ""}},
    {"hcShownBar", NT::Bool, "IsHCBarVisible", IsHCBarVisible, {"", "", "Checks whether the high command bar is shown.", "", "", "", ""}},
    {"commandingMenu", NT::String, "GetCommandingMenu", GetCommandingMenu, {"", "", "Returns the name of the shown commanding menu.", "", "", "", ""}},
    {"groupIconsVisible", NT::Array, "IsGroupIconsVisible", IsGroupIconsVisible, {"", "", "Returns whether the group icons are shown on the map and on the screen.", "", "", "", ""}},
    {"groupIconSelectable", NT::Bool, "IsGroupIconSelectable", IsGroupIconSelectable, {"", "", "Checks whether the group icons can be selected.", "", "", "", ""}},
    {"reversedMouseY", NT::Bool, "ReversedMouseY", ReversedMouseY, {"", "", "Checks whether the mouse vertical axis is inverted.", "", "", "", ""}},
    {"diag_fps", NT::Scalar, "Diag_Fps", Diag_Fps, {"", "", "Returns the average frames per second over the last frames.", "", "", "", ""}},
    {"diag_frameno", NT::Scalar, "Diag_FrameNo", Diag_FrameNo, {"", "", "Returns the number of the current frame.", "", "", "", ""}},
    {"diag_fpsmin", NT::Scalar, "Diag_FpsMin", Diag_FpsMin, {"", "", "Returns the frames per second of the slowest of the last frames.", "", "", "", ""}},
    {"diag_tickTime", NT::Scalar, "Diag_TickTime", Diag_TickTime, {"", "", "Returns the real time elapsed since the program started (in seconds).", "", "", "", ""}},
    {"SafeZoneX", NT::Scalar, "SafeZoneX", SafeZoneX, {"", "", "", "", "", "", ""}},
    {"SafeZoneY", NT::Scalar, "SafeZoneY", SafeZoneY, {"", "", "", "", "", "", ""}},
    {"SafeZoneW", NT::Scalar, "SafeZoneW", SafeZoneW, {"", "", "", "", "", "", ""}},
    {"SafeZoneH", NT::Scalar, "SafeZoneH", SafeZoneH, {"", "", "", "", "", "", ""}},
    {"SafeZoneXAbs", NT::Scalar, "SafeZoneXAbs", SafeZoneXAbs, {"", "", "", "", "", "", ""}},
    {"SafeZoneWAbs", NT::Scalar, "SafeZoneWAbs", SafeZoneWAbs, {"", "", "", "", "", "", ""}},
    {"cursorTarget", NT::Object, "CursorTarget", CursorTarget, {"", "", "Returns the target the player is pointing at.", "", "", "", ""}},
    {"missionNamespace", NT::Namespace, "NamespaceMission", NamespaceMission, {"", "", "Returns the global namespace of the mission.", "", "", "", ""}},
    {"uiNamespace", NT::Namespace, "NamespaceUI", NamespaceUI, {"", "", "Returns the global namespace of the user interface.", "", "", "", ""}},
    {"parsingNamespace", NT::Namespace, "NamespaceParsing", NamespaceParsing, {"", "", "Returns the global namespace of the configuration parser.", "", "", "", ""}},
    {"endLoadingScreen", NT::Nothing, "LoadingScreenEnd", LoadingScreenEnd, {"", "", "Finishes the loading screen.", "", "", "", ""}},
    {"isMultiplayer", NT::Bool, "IsMultiplayer", IsMultiplayer, {"", "", "Returns true if a multiplayer game runs.", "", "", "", ""}},
    {"isDedicated", NT::Bool, "IsDedicated", IsDedicated, {"", "", "Returns true if the computer is a dedicated server.", "", "", "", ""}},
    {"visibleMap", NT::Bool, "IsMapVisible", IsMapVisible, {"", "", "Returns true if the main map is shown.", "", "", "", ""}},
    {"cameraView", NT::String, "ObjGetCamera", ObjGetCamera, {"", "", "Returns the mode of the active camera view.", "", "", "", ""}},
    {"viewDistance", NT::Scalar, "GetViewDistance", GetViewDistance, {"", "", "Returns the current view distance.", "", "", "", ""}},
    {"serverTime", NT::Scalar, "GetServerTime", GetServerTime, {"", "", "Returns the time elapsed on the server since the session started.", "", "", "", ""}},
    {"estimatedEndServerTime", NT::Scalar, "GetEstimatedEndServerTime", GetEstimatedEndServerTime, {"", "", "Returns the estimated time on the server when the mission ends.", "", "", "", ""}},
    {"savingEnabled", NT::Bool, "IsSavingEnabled", IsSavingEnabled, {"", "", "Checks whether saving the game is enabled.", "", "", "", ""}},
    {"loadGame", NT::Nothing, "LoadGame", LoadGame, {"", "", "Loads the last saved game.", "", "", "", ""}},
    {"lineBreak", NT::Text, "TxtBreak", TxtBreak, {"", "", "Creates a structured text holding a line break.", "", "", "", ""}},
    {"configFile", NT::Config, "ConfigGetRoot", ConfigGetRoot, {"", "", "Returns the root of the main configuration.", "", "", "", ""}},
    {"missionConfigFile", NT::Config, "ConfigMissionGetRoot", ConfigMissionGetRoot, {"", "", "Returns the root of the mission description.", "", "", "", ""}},
    {"campaignConfigFile", NT::Config, "ConfigCampaignGetRoot", ConfigCampaignGetRoot, {"", "", "Returns the root of the campaign description.", "", "", "", ""}},
    {"controlNull", NT::Control, "UICtrlNull", UICtrlNull, {"", "", "A non-existing control. This value is not equal to anything, including itself.", "", "", "", ""}},
    {"displayNull", NT::Display, "UIDisplayNull", ScriptDisplayNull, {"", "", "A non-existing display. This value is not equal to anything, including itself.", "", "", "", ""}},
    {"clearWeaponPool", NT::Nothing, "PoolClearWeapons", PoolClearWeapons, {"", "", "Removes all weapons from the weapon pool.", "", "", "", ""}},
    {"clearMagazinePool", NT::Nothing, "PoolClearMagazines", PoolClearMagazines, {"", "", "Removes all magazines from the magazine pool.", "", "", "", ""}},
    {"cheatsEnabled", NT::Bool, "IsCheatsEnabled", IsCheatsEnabled, {"", "", "Checks whether cheats are enabled.", "", "", "", ""}},
    {"dialog", NT::Bool, "IsDialog", IsDialog, {"", "", "Returns true if a user dialog is shown.", "", "", "", ""}},
    {"generateComRef", NT::Nothing, "GenerateComRef", GenerateComRef, {"", "", "Writes the command reference of the script language to a file.", "", "", "", ""}},
};

} // namespace

// The span takes its length, 104, from the array type, so it follows the declared bound and covers
// every row, including any without a function; leaving those out is up to the registration. It
// copies nothing and points into static storage, so callers may keep it for the whole run. The
// array is private to this source file, which makes this the way for other code to reach it, and
// the const element type keeps callers from changing rows.
std::span<const GameNularCommand> GameNularCommands() { return GGameNularCommandList; }
