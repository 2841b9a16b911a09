#pragma once
// Script queries of a unit's place in the AI hierarchy: its formation (the
// subgroup it moves with), the command that subgroup carries out, its
// weapons' reload state, its group's waypoints and attack permission, the
// vehicle and seat it is assigned to, and the mission's difficulty options.
// A unit is reached through the entity's commander brain and that brain's
// unit; the group commands take a GROUP or the group of an OBJECT. None of
// them raises an evaluator error: a missing link gives the command's
// neutral result.
#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/gameValue.hpp"

namespace UnitQuerySource {
// The check lines of the queries (the file is the script value types').
constexpr int FormationTaskLine = 19809;
constexpr const char *FormationTaskMessage = "Formation Task No longer supported";
constexpr int RoleNotFoundLine = 20012;
constexpr const char *RoleNotFoundMessage = "Unit not found in assigned vehicle.";
} // namespace UnitQuerySource

// formationPosition: the unit's formation position [x, z, height above the
// surface]; [] without a unit.
GameValue VehGetFormationPosition(GameState *state, const GameValue &object);
// isFormationLeader: the unit leads its subgroup.
GameValue VehIsFormationLeader(GameState *state, const GameValue &object);
// formationMembers: the persons of the subgroup's units in order; a unit
// in a vehicle only when it is the vehicle's commander brain.
GameValue VehGetFormationMembers(GameState *state, const GameValue &object);
// formationLeader: the person of the subgroup's leader; objNull for none.
GameValue VehGetFormationLeader(GameState *state, const GameValue &object);
// formationTask: no longer computed: "NOTHING", with its check line.
GameValue VehGetFormationTask(GameState *state, const GameValue &object);

// reloadEnabled / enableReload: the automatic reload flag of an entity
// with weapons (false, nothing, for other objects).
GameValue VehIsReloadEnabled(GameState *state, const GameValue &object);
GameValue VehEnableReload(GameState *state, const GameValue &object, const GameValue &enable);
// needReload: the reload need 0..1 of the primary gunner's weapons (0 for
// other objects); reload: every such weapon takes its better magazine.
GameValue VehGetReloadNeeded(GameState *state, const GameValue &object);
GameValue VehReload(GameState *state, const GameValue &object);

// currentCommand: the kind name of the subgroup's top command; "" without
// one or for a kind outside the table.
GameValue VehGetCurrentCommand(GameState *state, const GameValue &object);

// attackEnabled (true without a group) / enableAttack (nothing without
// one).
GameValue GrpIsAttackEnabled(GameState *state, const GameValue &group);
GameValue GrpEnableAttack(GameState *state, const GameValue &group, const GameValue &enable);
// waypoints: [[group, 0], [group, 1], ...]; [] without a group.
GameValue GrpGetWaypoints(GameState *state, const GameValue &group);

// difficultyEnabled: the option named (ignoring case) is on in the game's
// configuration; false for an unknown name.
GameValue IsDifficultyEnabled(GameState *state, const GameValue &name);

// assignedVehicle: the vehicle the unit is assigned to; objNull for none.
GameValue ObjGetAssignedVehicle(GameState *state, const GameValue &object);
// assignedVehicleRole: ["Driver"], ["Turret", path] or ["Cargo"]; [] without
// an assignment, and [] with a check line when the vehicle lists the unit
// nowhere.
GameValue ObjGetAssignedVehicleRole(GameState *state, const GameValue &object);
