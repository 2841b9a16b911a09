#pragma once
// The game's command module: the statics that its commands share (the
// global script handlers, the briefing sound names, the camera type names,
// the call-stack item kind "sleep") and the registration that gives the
// global evaluator the game's script types, command rows, item kinds and
// documentation rows at start-up (priority 2).
#include <cstdint>
#include <span>

#include "El/Enum/enumNames.hpp"
#include "El/Evaluator/gameState.hpp"
#include "lib/World/worldScriptState.hpp"

// ---- handlers and briefing sounds ----

// Script handlers that commands set and the subsystems raising the events
// run; nil until set.
extern GameValue GMapOnSingleClick;
extern GameValue GMapOnSingleClickParams;
extern GameValue GHCGroupSelectionChanged;
extern GameValue GOnCommandModeChanged;
extern GameValue GGroupMarkerClicked;
extern GameValue GGroupMarkerEnter;
extern GameValue GGroupMarkerLeave;
extern GameValue GOnTeamSwitch;
extern GameValue GOnPlayerConnected;
extern GameValue GOnPlayerDisconnected;
extern GameValue GOnPreloadStarted;
extern GameValue GOnPreloadFinished;

// The sounds the briefing plays when its plan, notes, group or team switch
// section is first selected; empty until set.
extern RString GOnBriefingPlan;
extern RString GOnBriefingNotes;
extern RString GOnBriefingGroup;
extern RString GOnBriefingTeamSwitch;

// The world's reset: every handler nil, every briefing sound name empty.
void ResetGameScriptHandlers();
// Runs the preload handler (onPreloadFinished when finished, else
// onPreloadStarted with "_maxTime" set to the limit) in a new variable space:
// code is executed, a non-empty string evaluated in the mission namespace.
// The world's preload reaches it through its handler runner.
void RunPreloadScriptHandler(bool finished, float maxTime);

// SavedScriptHandlers, the handlers the world saves, are declared with the
// world (lib/World/worldScriptState.hpp).

// ---- camera types ----

// CameraTypeNames are declared with the world, which saves the camera type
// (lib/World/worldScriptState.hpp).

// ---- registration ----

// The kind through which an evaluator re-creates a sleeping item.
const CallStackItemKind &SleepCallStackItemKind();

// What the registration appends, each in order.
struct GameScriptTables {
  std::span<const NularCommandRow> nulars{};
  std::span<const UnaryCommandRow> unaries{};
  std::span<const BinaryCommandRow> binaries{};
  // The command documentation arrays, appended one after the other.
  std::span<const std::span<const CommandDocRow>> commandDocs{};
  std::span<const ScriptTypeEntry> typeDocs{};
  std::span<const CompoundTypeRow> compoundTypeDocs{};
};

// The module's own tables: the game's command rows (gameCommandTables.hpp),
// the command documentation arrays (gameCommandDocs.hpp) and the type and
// array-format documentation (gameTypeDocs.hpp).
const GameScriptTables &GameScriptCommandTables();

// Registers into the evaluator, in this order: turns the default namespace
// fallback off; the twelve registered game types; the unary, binary and
// nular rows that have a function (a row whose command is not built yet is
// left out, the others keep their order); the item kind "sleep"; the
// command documentation rows; the type documentation rows, then the
// array-format rows.
void RegisterGameScriptCommandsWith(GameState &state, const GameScriptTables &tables);
// RegisterGameScriptCommandsWith the global evaluator and the module's
// tables, when that evaluator is first used (at once if it exists); run once
// by the start-up (priority 2).
void RegisterGameScriptCommands();
// The module's second start-up function (priority 1000): it does nothing.
void GameScriptCommandsLateStartUp();
