#pragma once
// Script variables kept on objects and groups: each AI entity, each trigger
// and each group owns a variable space of its own, saved with it. Names are
// stored lower-cased (ASCII letters), so they match without regard to case.
// The setters take [name, value] or [name, value, public]; a public value
// is also sent to the other machines of a session through the network
// manager. A null object or group, and an object without a space, are no
// error: nothing is stored and the getters answer nil.
#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/gameValue.hpp"

// object setVariable [name, value(, public)]: the array's size (2 or 3,
// else DIM with the size and 3), the third element (BOOL), then the first
// (STRING) are checked in that order; the space then stores the value (it
// warns about a value it could not save, and stores it still).
GameValue ObjSetVariable(GameState *state, const GameValue &object, const GameValue &array);
// object getVariable name: the value in the object's space (or a parent
// space); nil when there is none.
GameValue ObjGetVariable(GameState *state, const GameValue &object, const GameValue &name);
// The same on a group's space.
GameValue GrpSetVariable(GameState *state, const GameValue &group, const GameValue &array);
GameValue GrpGetVariable(GameState *state, const GameValue &group, const GameValue &name);
