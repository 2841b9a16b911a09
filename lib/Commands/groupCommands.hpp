#pragma once
// The group, leader and unit list commands: the links of a unit to its
// formation leader, group leader, group and side, the units of a group, the
// lists of all units, playable units and groups of the four real sides,
// the switchable units, deleting groups, choosing a leader, the groups'
// courage, vehicles and the playable mark. Each is the callback of its row
// in the game's command tables (gameCommandTables.hpp); missing links give
// the command's neutral result without an error.
#include "El/Evaluator/gameState.hpp"

class NetworkMessageContext;

// The unit life states by name are the AI's table (LifeStateNames,
// lib/AI/aiTypes.hpp).

// ---- links ----
// The person of the unit's subgroup leader, or the unit itself without a
// subgroup.
GameValue ObjLeader(GameState *state, const GameValue &object);
GameValue ObjGroupLeader(GameState *state, const GameValue &object);
GameValue GrpLeader(GameState *state, const GameValue &group);
GameValue ObjGroup(GameState *state, const GameValue &object);
// The persons of the occupied unit slots in slot order (a unit: of its
// group).
GameValue GrpUnits(GameState *state, const GameValue &groupOrObject);
// The side others see; 4 for anything but an AI entity.
GameValue ObjSide(GameState *state, const GameValue &object);
// The side of the group's centre; 4 without one.
GameValue GrpSide(GameState *state, const GameValue &group);

// ---- lists of the four real sides ----
// The persons of the present units (alive, asleep or unconscious); only
// those with a player role for GetPlayableUnits.
GameValue GetAllUnits(GameState *state);
GameValue GetPlayableUnits(GameState *state);
GameValue GetAllGroups(GameState *state);

// ---- switchable and playable units ----
GameValue AddSwitchableUnit(GameState *state, const GameValue &object);
GameValue RemoveSwitchableUnit(GameState *state, const GameValue &object);
// The persons of the units the player may switch to, in list order: the
// network manager's list for the real player in the network game, the
// world's own list in every other mode; only units alive, asleep or
// unconscious whose person exists. [] without a world.
GameValue GetSwitchableUnits(GameState *state);
// The persons of the interface's selected units that belong to the group
// of the object's unit, in selection order; nil when the object has no
// unit.
GameValue GroupSelectedUnits(GameState *state, const GameValue &object);
GameValue SetPlayable(GameState *state, const GameValue &object);

// ---- changes to groups ----
// Only a group without units leaves its centre.
GameValue GroupDelete(GameState *state, const GameValue &group);
// A unit of the group becomes its leader (the first waypoint moves to it);
// a unit of another group changes nothing.
GameValue GrpSelectLeader(GameState *state, const GameValue &group, const GameValue &object);
// Both courage values become 1 - the number.
GameValue GrpAllowFleeing(GameState *state, const GameValue &groupOrObject, const GameValue &value);
GameValue GrpAddVehicle(GameState *state, const GameValue &group, const GameValue &vehicle);
// group setGroupid [format, part, ...]: the group's name composed from the
// format and the parts; a group of its centre that had that name takes the
// old one. DIM (size, 2) for an empty array, a type error for an element
// that is not text.
GameValue GrpSetIdentity(GameState *state, const GameValue &group, const GameValue &identity);
// A new group of the side's centre with the next id, one waypoint at the
// origin and a new mission; grpNull without a centre, with the most groups
// its names allow, or when the centre refuses the id. Logs the request.
GameValue GroupCreate(GameState *state, const GameValue &side);
// ---- joining groups ----
// units join group (joinSilent: without radio messages): the units of the
// listed entities join the group, an entity's group, or with none a new
// group of the first unit's side (logged when a script asks); a group of
// another machine is asked to take them. Entities without a unit are
// skipped.
GameValue ListJoinVerbose(GameState *state, const GameValue &units, const GameValue &group);
GameValue ListJoinSilent(GameState *state, const GameValue &units, const GameValue &group);
// unit joinAs [group, number] (joinAsSilent: without radio messages): the
// unit joins under the number, rounded, or the next free one when its
// slot is taken. DIM (size, 2) for another size, a type error for a number
// that is not one; nothing without group or unit.
GameValue UnitJoinAsVerbose(GameState *state, const GameValue &unit, const GameValue &target);
GameValue UnitJoinAsSilent(GameState *state, const GameValue &unit, const GameValue &target);
// The owner's handler of a request to join units (AskForJoinUnits): the
// units known here join the group when this machine owns it. False when
// the message cannot be read or the group is unknown or not local.
bool ReceiveAskForJoinUnits(NetworkMessageContext &context);
// The player takes over the unit: the player side, the camera (only the
// camera in an intro), the statistics' player unit, manual control, and
// the person as the controlled and the real player.
GameValue SelectPlayer(GameState *state, const GameValue &object);
// unit groupSelectUnit [unit, select]: the world's interface selects (or
// unselects) a unit of the left unit's group; an empty array is a TYPE
// error, more than two elements select nothing.
GameValue GroupSelectUnit(GameState *state, const GameValue &object, const GameValue &arguments);
// [wounded, healer, bool]: the healer link goes; a unit of a group that is
// not unconscious loses its wounded mark when healed, and an unconscious
// leader leads again (announced in a session) and reports back. Other
// arrays do nothing.
GameValue AISFinishHeal(GameState *state, const GameValue &arguments);
