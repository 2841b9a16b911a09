#pragma once
// Script commands of the mission's map markers, of triggers and of group
// waypoints. A local marker command changes this machine's list only; its
// global form changes it the same way and then sends the marker (the whole
// record after every change, or the deleted name) to the other machines. A marker is named by a
// string, compared without case, first match wins; a missing marker makes a
// reader give its empty value and a writer do nothing, without an error.
// Trigger commands on other objects give empty arrays, empty texts, objNull
// or false.
#include "El/Evaluator/gameState.hpp"

class Detector;

// The trigger an OBJECT value holds; null for anything else.
Detector *GetValueTrigger(const GameValue &value);

// ---- markers ----
GameValue MarkerGetPos(GameState *state, const GameValue &name);
GameValue MarkerGetType(GameState *state, const GameValue &name);
GameValue MarkerGetDir(GameState *state, const GameValue &name);
GameValue MarkerGetText(GameState *state, const GameValue &name);
GameValue MarkerGetSize(GameState *state, const GameValue &name);
GameValue MarkerGetColor(GameState *state, const GameValue &name);
GameValue MarkerGetAlpha(GameState *state, const GameValue &name);
GameValue MarkerGetShape(GameState *state, const GameValue &name);
GameValue MarkerGetBrush(GameState *state, const GameValue &name);

GameValue MarkerSetPosLocal(GameState *state, const GameValue &name, const GameValue &position);
GameValue MarkerSetTypeLocal(GameState *state, const GameValue &name, const GameValue &type);
GameValue MarkerSetDirLocal(GameState *state, const GameValue &name, const GameValue &angle);
GameValue MarkerSetTextLocal(GameState *state, const GameValue &name, const GameValue &text);
GameValue MarkerSetSizeLocal(GameState *state, const GameValue &name, const GameValue &size);
GameValue MarkerSetColorLocal(GameState *state, const GameValue &name, const GameValue &color);
GameValue MarkerSetAlphaLocal(GameState *state, const GameValue &name, const GameValue &alpha);
GameValue MarkerSetShapeLocal(GameState *state, const GameValue &name, const GameValue &shape);
GameValue MarkerSetBrushLocal(GameState *state, const GameValue &name, const GameValue &brush);

// The global setters. setMarkerPos reads the position (reporting its
// errors) before it looks for the marker; setMarkerSize reports the general
// error for anything but two numbers; setMarkerAlpha holds the alpha to
// 0..1 (NaN gives 0).
GameValue MarkerSetPos(GameState *state, const GameValue &name, const GameValue &position);
GameValue MarkerSetType(GameState *state, const GameValue &name, const GameValue &type);
GameValue MarkerSetSize(GameState *state, const GameValue &name, const GameValue &size);
GameValue MarkerSetColor(GameState *state, const GameValue &name, const GameValue &color);
GameValue MarkerSetAlpha(GameState *state, const GameValue &name, const GameValue &alpha);
GameValue MarkerSetText(GameState *state, const GameValue &name, const GameValue &text);
GameValue MarkerSetShape(GameState *state, const GameValue &name, const GameValue &shape);
GameValue MarkerSetBrush(GameState *state, const GameValue &name, const GameValue &brush);
GameValue MarkerSetDir(GameState *state, const GameValue &name, const GameValue &angle);

// [name, position]: a new marker of every default at the position, named;
// its name, or "" when the position is bad or the name is taken. A wrong
// size (DIM) or a name that is no string (TYPE) gives nil.
GameValue MarkerCreate(GameState *state, const GameValue &operand);
// As MarkerCreate (nil reads as ""), then the created marker is sent.
GameValue MarkerCreateGlobal(GameState *state, const GameValue &operand);
// Removes the first marker of the name; the global form then sends the
// removed marker's name as the list stored it.
GameValue MarkerDeleteLocal(GameState *state, const GameValue &name);
GameValue MarkerDelete(GameState *state, const GameValue &name);

// ---- triggers ----
GameValue TriggerGetActivation(GameState *state, const GameValue &trigger);
GameValue TriggerGetArea(GameState *state, const GameValue &trigger);
GameValue TriggerGetStatements(GameState *state, const GameValue &trigger);
GameValue TriggerGetText(GameState *state, const GameValue &trigger);
GameValue TriggerGetTimeout(GameState *state, const GameValue &trigger);
GameValue TriggerGetType(GameState *state, const GameValue &trigger);
GameValue TriggerGetAttachedVehicle(GameState *state, const GameValue &trigger);
GameValue TriggerActivated(GameState *state, const GameValue &trigger);

GameValue TriggerSetType(GameState *state, const GameValue &trigger, const GameValue &type);
GameValue TriggerSetText(GameState *state, const GameValue &trigger, const GameValue &text);
GameValue TriggerAttachObject(GameState *state, const GameValue &trigger, const GameValue &id);
GameValue TriggerAttachVehicle(GameState *state, const GameValue &trigger, const GameValue &vehicles);

// ---- waypoints ----
GameValue WpGetPos(GameState *state, const GameValue &waypoint);
GameValue WaypointGetCurrent(GameState *state, const GameValue &group);
GameValue WaypointsCopy(GameState *state, const GameValue &to, const GameValue &from);
