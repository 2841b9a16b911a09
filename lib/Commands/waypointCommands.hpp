#pragma once
// Script commands on single waypoints of a group's plan and on the plan as
// a list: reading and changing one waypoint's attributes, choosing the
// current waypoint, adding and deleting waypoints, synchronizing waypoints
// with other waypoints and with triggers, and a unit's list of synchronized
// objects. Waypoints are named by [group, index].
#include "El/Enum/enumNames.hpp"
#include "El/Evaluator/gameState.hpp"
#include "lib/Mission/arcadeTemplate.hpp"

class AIGroup;
struct WaypointInfo;
using AIWaypoint = WaypointInfo;

// The waypoint a script address [group, index] names. Reports DIM for
// another size than 2 and a type error for an element of the wrong type;
// a missing group or an index outside the list answers false silently.
struct ResolvedWaypoint {
  AIGroup *group = nullptr;
  int index = -1;
  AIWaypoint *waypoint = nullptr;
};
bool GetWaypoint(ResolvedWaypoint &result, GameState *state, const GameValue &address);

// The names scripts give waypoint types, speed modes, behaviours and show
// modes (the combat modes and formations are the AI's SemaphoreNames and
// FormationNames); they are the mission template's tables.
inline const EnumNameEntry *const WaypointTypeScriptNames = ArcadeWaypointTypeNames;
inline const EnumNameEntry *const WaypointSpeedNames = SpeedModeNames;
inline const EnumNameEntry *const WaypointBehaviourNames = CombatModeBehaviourNames;
inline const EnumNameEntry *const WaypointShowNames = ShowWaypointNames;

// ---- readers ----
GameValue WaypointGetType(GameState *state, const GameValue &waypoint);
GameValue WaypointGetDescription(GameState *state, const GameValue &waypoint);
GameValue WaypointGetCombatMode(GameState *state, const GameValue &waypoint);
GameValue WaypointGetFormation(GameState *state, const GameValue &waypoint);
GameValue WaypointGetSpeed(GameState *state, const GameValue &waypoint);
GameValue WaypointGetBehaviour(GameState *state, const GameValue &waypoint);
GameValue WaypointGetStatements(GameState *state, const GameValue &waypoint);
GameValue WaypointGetScript(GameState *state, const GameValue &waypoint);
GameValue WaypointGetTimeout(GameState *state, const GameValue &waypoint);
GameValue WaypointGetShow(GameState *state, const GameValue &waypoint);
GameValue WaypointGetAttachedVehicle(GameState *state, const GameValue &waypoint);
GameValue WaypointGetAttachedObject(GameState *state, const GameValue &waypoint);
GameValue WaypointGetHousePosition(GameState *state, const GameValue &waypoint);
GameValue WaypointGetCompletionRadius(GameState *state, const GameValue &waypoint);

// ---- writers ----
GameValue WaypointSetPosition(GameState *state, const GameValue &waypoint, const GameValue &placement);
GameValue WpSetPos(GameState *state, const GameValue &waypoint, const GameValue &position);
GameValue WaypointSetType(GameState *state, const GameValue &waypoint, const GameValue &type);
GameValue WaypointAttachVehicle(GameState *state, const GameValue &waypoint, const GameValue &vehicle);
GameValue WaypointAttachObject(GameState *state, const GameValue &waypoint, const GameValue &object);
GameValue WaypointSetHousePos(GameState *state, const GameValue &waypoint, const GameValue &position);
GameValue WaypointSetCompletionRadius(GameState *state, const GameValue &waypoint, const GameValue &radius);
GameValue WaypointSetCombatMode(GameState *state, const GameValue &waypoint, const GameValue &mode);
GameValue WaypointSetFormation(GameState *state, const GameValue &waypoint, const GameValue &formation);
GameValue WaypointSetSpeed(GameState *state, const GameValue &waypoint, const GameValue &speed);
GameValue WaypointSetBehaviour(GameState *state, const GameValue &waypoint, const GameValue &behaviour);
GameValue WaypointSetDescription(GameState *state, const GameValue &waypoint, const GameValue &text);
GameValue WaypointSetStatements(GameState *state, const GameValue &waypoint, const GameValue &statements);
GameValue WaypointSetScript(GameState *state, const GameValue &waypoint, const GameValue &script);
GameValue WaypointSetTimeout(GameState *state, const GameValue &waypoint, const GameValue &timeout);
GameValue WaypointShow(GameState *state, const GameValue &waypoint, const GameValue &show);
GameValue WaypointSetCurrent(GameState *state, const GameValue &group, const GameValue &waypoint);

// ---- the waypoint list and synchronizations ----
GameValue WaypointAdd(GameState *state, const GameValue &group, const GameValue &placement);
GameValue WaypointDelete(GameState *state, const GameValue &waypoint);
GameValue WaypointSynchronize(GameState *state, const GameValue &waypoint, const GameValue &targets);
GameValue TriggerSynchronize(GameState *state, const GameValue &trigger, const GameValue &targets);
// synchronizedObjects unit: the objects of the unit's commanding brain's
// list that still exist, in order; [] for a null object, an object that is
// not an AI entity or one without a commanding brain.
GameValue ObjGetSynchonizedObjects(GameState *state, const GameValue &unit);
GameValue ObjAddSynchonizedObjects(GameState *state, const GameValue &unit, const GameValue &objects);
GameValue ObjRemoveSynchonizedObjects(GameState *state, const GameValue &unit, const GameValue &objects);
