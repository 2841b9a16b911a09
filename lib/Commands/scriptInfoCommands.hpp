#pragma once
// The script, clipboard, diagnostic and mission information commands:
// spawning and stopping script VMs, the clipboard, report lines, saving a
// variable for the campaign, the date, the wind, the mission's name and
// start time, dates from year fractions, ambient life, the team switch,
// line breaks and the group icons' visibility. Each is the callback of its
// row in the game's command tables (gameCommandTables.hpp).
#include "El/Evaluator/gameState.hpp"

// ---- script VMs ----
// A VM running the code with the left value as _this in the caller's
// namespace, handed to the world without running now.
GameValue ScriptSpawn(GameState *state, const GameValue &argument, const GameValue &code);
// True once the VM is gone (and for a value that is no SCRIPT).
GameValue ScriptDone(GameState *state, const GameValue &script);
// A live VM stops at its next step.
GameValue ScriptTerminate(GameState *state, const GameValue &script);

// ---- clipboard and report lines ----
GameValue ScriptCopyToClipboard(GameState *state, const GameValue &text);
GameValue CopyFromClipboard(GameState *state);
// The value's text ("<null>" for nil) as a report line, never as its format.
GameValue Diag_Log(GameState *state, const GameValue &value);

// ---- mission information ----
// The mission variable of that name (in lower case), with its value and
// read-only flag, joins the campaign's saved variables.
GameValue SaveVar(GameState *state, const GameValue &name);
// [year, month, day, hour, minute] of the game clock.
GameValue GetDate(GameState *state);
// [x, z, y] of the landscape's wind.
GameValue GetWind(GameState *state);
GameValue MissionName(GameState *state);
// [year, month, day, hour, minute, second] of the network mission's real
// start; six zeros in other game modes.
GameValue MissionStart(GameState *state);
// [year, fraction of the year] as [year, month, day, hour, minute]; the
// empty array for another shape, numbers that are not finite or a year
// outside the 32-bit range.
GameValue NumberToDate(GameState *state, const GameValue &operand);
GameValue AmbientLifeInit(GameState *state);
// The player's team-switch display replaces the user dialog.
GameValue ProcessTeamSwitch(GameState *state);

// ---- texts and group icons ----
GameValue TxtBreak(GameState *state);
// The key bound to the user action round(n), as its picture or quoted name.
GameValue GetKeyImage(GameState *state, const GameValue &action);
// [on the map, shown] as the in-game interface keeps them.
GameValue IsGroupIconsVisible(GameState *state);
