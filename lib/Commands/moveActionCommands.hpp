#pragma once
// Script commands that play actions on soldiers, attach objects to one
// another, read and set the life state of units, switch parts of a unit's
// AI off and on, stop units, order aircraft to land, place vehicles by
// markers and age the targets the sides know. Each is the callback of its
// row in the game's command tables (gameCommandTables.hpp). Missing
// objects, brains or the wrong kind of object make them do nothing (or
// answer false, 0 or an empty text) without an error.
#include "El/Enum/enumNames.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/gameValue.hpp"

// The other name tables are the AI's (LifeStateNames, DisabledAINames in
// lib/AI/aiTypes.hpp), the vehicles' (LandModeNames, StopResultNames) and
// the mission template's placements (ArcadeUnitSpecialNames). The target
// ages are the mission template's unit ages (ArcadeUnitAgeNames, lib/Mission).

// The seconds of a target age by name (case ignored); 0 for a name not in
// the table.
float TargetAgeSeconds(const char *name);

// ---- actions and moves of persons ----
GameValue ObjPlayAction(GameState *state, const GameValue &object, const GameValue &action);
GameValue ObjPlayActionNow(GameState *state, const GameValue &object, const GameValue &action);
GameValue ObjSwitchAction(GameState *state, const GameValue &object, const GameValue &action);
GameValue ObjGetMoveTime(GameState *state, const GameValue &object);
GameValue ObjUseAudioTimeForMoves(GameState *state, const GameValue &object, const GameValue &use);

// ---- attachment ----
// object attachTo [target, offset, memory point]: without an offset the
// object stays where it is relative to the target; the offset is a script
// position of three finite numbers; the memory point is looked up in the
// target's memory level (-1 for none). A target that is the object or
// hangs on it is refused with a report. Networked objects announce it.
GameValue ObjAttachTo(GameState *state, const GameValue &object, const GameValue &operand);
GameValue ObjDetach(GameState *state, const GameValue &object);

// ---- life state, stop flag, AI features ----
GameValue ObjGetLifeState(GameState *state, const GameValue &object);
// Only a local brain changes: alive to unconscious, and back; a group's
// unconscious leader leads again (announced in a session) and reports.
GameValue ObjSetUnconscious(GameState *state, const GameValue &object, const GameValue &flag);
GameValue ObjStopped(GameState *state, const GameValue &object);
// A nil flag clears it.
GameValue ObjStop(GameState *state, const GameValue &object, const GameValue &flag);
GameValue ObjDisableAI(GameState *state, const GameValue &object, const GameValue &feature);
GameValue ObjEnableAI(GameState *state, const GameValue &object, const GameValue &feature);

// ---- vehicles ----
// A name not in the table lands ("LAND").
GameValue ObjLand(GameState *state, const GameValue &object, const GameValue &mode);
// The landing result of an aircraft; an empty text for other objects.
GameValue ObjGetLandResult(GameState *state, const GameValue &object);
// object setVehiclePosition [position, markers, radius, special]: the random
// placement, raised by the flying height for "FLY" when the entity is an
// aircraft; a failed placement leaves it where it is.
GameValue VehSetPosition(GameState *state, const GameValue &object, const GameValue &operand);
// Each existing centre (west, east, resistance, civilian) makes what it
// knows of the entity that old.
GameValue TargetSetAge(GameState *state, const GameValue &object, const GameValue &age);
