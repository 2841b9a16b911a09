#pragma once
// The setters of the global script event handlers, the frame-rate and name
// diagnostics, the side centres and their friendship, the comparisons of
// SIDE and TEXT values, and the commands that have no effect in this engine
// (the conversation knowledge base, skills, simulation switches, formation
// tasks). Each is the callback of its row in the game's command tables
// (gameCommandTables.hpp); none sets an evaluator error.
#include "El/Evaluator/gameState.hpp"

// ---- event handlers: each stores its operand (string or code) ----
GameValue HCGroupSelectionChanged(GameState *state, const GameValue &handler);
GameValue CommandModeChanged(GameState *state, const GameValue &handler);
GameValue GroupMarkerClick(GameState *state, const GameValue &handler);
GameValue GroupMarkerEnter(GameState *state, const GameValue &handler);
GameValue GroupMarkerLeave(GameState *state, const GameValue &handler);
// The unary form leaves the map click's parameter nil; the binary form
// keeps the left operand as the parameter.
GameValue MapOnSingleClick(GameState *state, const GameValue &handler);
GameValue MapOnSingleClick(GameState *state, const GameValue &parameter, const GameValue &handler);
GameValue OnTeamSwitch(GameState *state, const GameValue &handler);
GameValue OnPreloadStarted(GameState *state, const GameValue &handler);
GameValue OnPreloadFinished(GameState *state, const GameValue &handler);
GameValue NetworkPlayerConnected(GameState *state, const GameValue &handler);
GameValue NetworkPlayerDisconnected(GameState *state, const GameValue &handler);

// ---- diagnostics and names ----
// 1000 / the average (the longest) of the engine's last 16 frame
// durations in ms; 0 without an engine.
GameValue Diag_Fps(GameState *state);
GameValue Diag_FpsMin(GameState *state);
GameValue Diag_FrameNo(GameState *state);
// The application time in seconds.
GameValue Diag_TickTime(GameState *state);
// The name of the loaded world.
GameValue GetWorld(GameState *state);
GameValue IsCheatsEnabled(GameState *state);

// ---- side centres ----
// A centre for a side that has none (registered with the session); the
// operand comes back whatever happens.
GameValue CenterCreate(GameState *state, const GameValue &side);
// Releases the side's centre when it has no groups.
GameValue CenterDelete(GameState *state, const GameValue &side);
// The friendship of side1's centre towards side2 (0 for a side2 outside
// east, west, guerrila and civilian); -1 when side1 has no centre.
GameValue CenterGetFriend(GameState *state, const GameValue &side1, const GameValue &side2);
GameValue SideCmpE(GameState *state, const GameValue &a, const GameValue &b);
GameValue SideCmpNE(GameState *state, const GameValue &a, const GameValue &b);
GameValue TextCmpE(GameState *state, const GameValue &a, const GameValue &b);
GameValue TextCmpNE(GameState *state, const GameValue &a, const GameValue &b);

// ---- commands without an effect (their operands are not read) ----
// Both write a report line each time and answer false.
GameValue KBAddDatabase(GameState *state, const GameValue &object, const GameValue &name);
GameValue KBAddDatabaseTargets(GameState *state, const GameValue &object, const GameValue &name);
GameValue KBAddTopic(GameState *state, const GameValue &object, const GameValue &topic);
GameValue KBRemoveTopic(GameState *state, const GameValue &object, const GameValue &name);
GameValue KBReact(GameState *state, const GameValue &object, const GameValue &arguments);
GameValue KBTell(GameState *state, const GameValue &object, const GameValue &arguments);
GameValue KBWasSaid(GameState *state, const GameValue &object, const GameValue &arguments);
GameValue KBHasTopic(GameState *state, const GameValue &object, const GameValue &name);
// Writes a report line each time.
GameValue VehSetFormationTask(GameState *state, const GameValue &object, const GameValue &task);
GameValue ObjGetSkill(GameState *state, const GameValue &object, const GameValue &name);
GameValue ObjSetSkill(GameState *state, const GameValue &object, const GameValue &skill);
GameValue VehIsSimulationEnabled(GameState *state, const GameValue &object);
GameValue VehSetSimulationEnabled(GameState *state, const GameValue &object, const GameValue &enable);
GameValue AgentIsMoveToFailed(GameState *state, const GameValue &object);
