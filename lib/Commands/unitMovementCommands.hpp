#pragma once
// Script access to the AI state of one unit or vehicle: who plays or
// remote-controls it, where it wants to go and how fast, whom it targets,
// where it would hide, and the simple orders its crew receives. A unit is
// reached through the entity's crew brains (driver, gunner, commander);
// objects of another kind, null objects and missing brains are silent and
// give the command's neutral result. findCover and setHideBehind check
// their operands and only report that they are not carried out.
#include "El/Enum/enumNames.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/gameValue.hpp"

namespace UnitMovementSource {
constexpr const char *FindCoverMessage = "MicroAI: Command findCover not implemented (%s)";
constexpr const char *SetHideBehindMessage = "MicroAI: Command setHideBehind not implemented (%s)";
// Kilometres per hour as metres per second; "maxSpeed" as the distance a
// unit hides at (20 .. 500 m).
constexpr float KmhToMs = 0.2777778f;
constexpr float HideDistancePerKmh = 5.555556f;
constexpr float MinHideDistance = 20.0f, MaxHideDistance = 500.0f;
} // namespace UnitMovementSource

// The speed modes getSpeed reads: "AUTO" 0, "SLOW" 1, "NORMAL" 2, "FAST" 3.
enum ScriptSpeedMode { SpeedModeAuto = 0, SpeedModeSlow = 1, SpeedModeNormal = 2, SpeedModeFast = 3 };
extern const EnumNameEntry ScriptSpeedModeNames[];

// isPlayer: the commander brain is the local player's unit or a remote
// player's.
GameValue ObjIsPlayer(GameState *state, const GameValue &object);
// precision: the AI type's "precision"; 0 for other objects.
GameValue ObjGetPrecision(GameState *state, const GameValue &object);
// moveTo [x, y(, z)]: the driver brain's wanted position (precision 0,
// "LEADER PLANNED", a forced replan); a brain that had arrived (OK) waits
// again.
GameValue AgentMoveTo(GameState *state, const GameValue &object, const GameValue &position);
// setDestination [position, planning mode name, force replan]: the driver
// brain's wanted position and planning mode (its precision kept). An
// unknown mode name is written to the log and plans as "DoNotPlan"; an
// object that is no AI entity is silent before the array is read.
GameValue VehSetDestination(GameState *state, const GameValue &object, const GameValue &destination);
// moveToCompleted: the driver brain's state is OK; true without one.
GameValue AgentIsMoveToCompleted(GameState *state, const GameValue &object);
// controller remoteControl unit: the unit's commander brain is controlled
// by the person of the controller's commander brain (cleared without one).
GameValue ObjRemoteControl(GameState *state, const GameValue &controller, const GameValue &unit);
// limitSpeed km/h: the entity's speed limit in m/s. forceSpeed: the driver
// brain's forced speed as given. A number that is not one stores 0.
GameValue ObjLimitSpeed(GameState *state, const GameValue &object, const GameValue &speed);
GameValue VehForceSpeed(GameState *state, const GameValue &object, const GameValue &speed);
// expectedDestination: [position, planning mode name ("" outside the
// table), forced replan]; reading clears the brain's forced flag. [] without
// a driver brain.
GameValue VehGetExpectedDestination(GameState *state, const GameValue &object);
// getSpeed mode: the type's "maxSpeed" in m/s x 0.22 (SLOW), 0.6 (NORMAL)
// or 1 (FAST); -1 for AUTO, another name, or another object.
GameValue VehGetSpeed(GameState *state, const GameValue &object, const GameValue &mode);
// findNearestEnemy position-or-object: the nearest known enemy to it.
GameValue VehFindNearestEnemy(GameState *state, const GameValue &object, const GameValue &position);
// getHideFrom enemy: without an enemy, the point ahead along the
// subgroup's direction (else the entity's own) at "maxSpeed" x 5.555556
// within 20 .. 500 m; with one, where the commander brain's record
// estimates the enemy. [0, 0, 0] when there is neither.
GameValue VehGetHideFrom(GameState *state, const GameValue &object, const GameValue &enemy);
// findCover [position, hidePosition, maxDist(, minDist, visibilityPosition,
// ignoreObject)] and setHideBehind [objectWhereHide, hidePosition]: checked,
// then reported as not implemented.
GameValue VehFindCover(GameState *state, const GameValue &object, const GameValue &array);
GameValue VehSetHideBehind(GameState *state, const GameValue &object, const GameValue &array);
// isHidden: the entity's hidden test; false for other objects.
GameValue ObjIsHidden(GameState *state, const GameValue &object);
// assignedTarget: the object of the commander brain's assigned target.
GameValue VehGetAssignedTarget(GameState *state, const GameValue &object);
// animationState: the name of a soldier's current move; "" otherwise.
GameValue VehGetAnimationState(GameState *state, const GameValue &object);
// vehicle sendSimpleCommand name: the order goes to the gunner brain's
// person for the fire commands, to the driver's for the others; the
// vehicle decides whether it is sent.
GameValue VehSendSimpleCommand(GameState *state, const GameValue &vehicle, const GameValue &command);
