#pragma once
// The input, briefing and mission flow commands: names of input codes and
// of the keys bound to user actions, the analog value of an action, the
// statements the briefing runs on its pages, ending or failing the mission,
// starting missions from the main menu, the commanding menu, and the end of
// a mission's initialisation after its init scripts. Each is the callback
// of its row in the game's command tables (gameCommandTables.hpp).
//
// The key operands of actionKeysNames and actionKeysImages are an action
// name, or [name, greatest number of keys]: another length reports DIM
// (expected 2), an element of the wrong type TYPE.
#include "El/Evaluator/gameState.hpp"

// ---- keys and user actions ----
// The input code's name (FormatKeyName) in double quotes; a number that
// names no 32-bit code gives empty text.
GameValue GetKeyName(GameState *state, const GameValue &code);
// The codes bound to the action of that name (ignoring case); [] for none.
GameValue GetActionKeys(GameState *state, const GameValue &name);
// The names of the bound keys, each in double quotes, joined by
// " " + the localized "STR_OR" + " ".
GameValue GetActionKeysNames(GameState *state, const GameValue &operand);
// The same as structured text (CreateActionKeysImage); an empty structured
// text for a malformed operand.
GameValue GetActionKeysImages(GameState *state, const GameValue &operand);
// The action's analog value; 0 for an unknown name.
GameValue GetInputAction(GameState *state, const GameValue &name);

// ---- briefing handlers: each replaces the world's statement ----
GameValue BriefingOnPlan(GameState *state, const GameValue &statement);
GameValue BriefingOnNotes(GameState *state, const GameValue &statement);
GameValue BriefingOnGroup(GameState *state, const GameValue &statement);
GameValue BriefingOnTeamSwitch(GameState *state, const GameValue &statement);

// ---- mission end ----
// An end of World::EndMissionNames other than "CONTINUE" becomes the
// world's end and the end is forced; any other operand does nothing.
GameValue MissionEnd(GameState *state, const GameValue &end);
// As MissionEnd, and the end dialog is allowed and the mission marked as
// failed.
GameValue FailMission(GameState *state, const GameValue &end);

// ---- missions started from the main menu ----
// [campaign, mission] or [campaign, mission, skip briefing]: another length
// reports DIM (expected 3), an element of the wrong type TYPE. A mission
// path with a leading backslash is taken without it, any other under
// "missions\"; a path that would lead out of the missions folder (a drive,
// a ".." component, an absolute host path) starts nothing. It starts only
// while a user profile is selected and the main menu is the world's main
// display without a child.
GameValue MissionPlay(GameState *state, const GameValue &operand);
// [world, code] or [world, code, config entry], checked as MissionPlay
// checks its operand; starts under the same conditions.
GameValue ScriptedMissionPlay(GameState *state, const GameValue &operand);

// ---- commanding menu ----
// The name of the menu the in-game interface shows; empty without one.
GameValue GetCommandingMenu(GameState *state);
// The interface opens the menu of the name; an empty name closes it.
GameValue SetCommandingMenu(GameState *state, const GameValue &name);

// ---- the end of a mission's initialisation ----
// The centres' units are prepared (east, west, resistance, civilian, then
// logic), their groups start up (once without, twice with the strategic
// data), the sensor matrix is updated, the caches the loading filled are
// reset and the matrix updated again, the interface takes the camera's
// entity with weapons, and the engine restarts its frame timing.
GameValue MissionFinishInit(GameState *state);
