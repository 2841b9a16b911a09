#pragma once
// Script commands that turn an object by new orientation vectors (script
// vectors [x, y, z], z up): the up vector, the direction, or both. An
// object attached to another is turned relative to its carrier by the up
// and the both-vectors forms. Vectors along one line, a zero vector, or a
// vector with a component that is not finite change nothing. A turned AI
// entity is unfrozen.
#include "El/Evaluator/gameState.hpp"

GameValue ObjSetVectorUp(GameState *state, const GameValue &object, const GameValue &vector);
GameValue ObjSetVectorDir(GameState *state, const GameValue &object, const GameValue &vector);
GameValue ObjSetVectorDirectionAndUp(GameState *state, const GameValue &object, const GameValue &vectors);
