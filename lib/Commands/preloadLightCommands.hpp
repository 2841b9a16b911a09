#pragma once
// Script commands that ask whether an object (or an entity type) is ready
// to be drawn at a distance, and that set up a point-light entity.
#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/gameValue.hpp"

// distance preloadObject object or type name: whether everything the model
// needs at the distance (0.1 m at least) is there now: the level the scene
// would draw loaded, its vertex buffer made, its textures and the object's
// own ones ready. Whatever is missing is asked for; nothing waits. True when
// there is nothing to wait for (no object, no level drawn at the distance,
// a type name the bank does not know).
GameValue VehPreload(GameState *state, const GameValue &distance, const GameValue &object);

// light setLightColor [r, g, b] / setLightAmbient [r, g, b]: the light's
// diffuse / ambient colour becomes (r, g, b, 1). The array is checked (DIM
// with 3, TYPE) before the object; objects without a light change nothing.
GameValue LightSetColor(GameState *state, const GameValue &light, const GameValue &color);
GameValue LightSetAmbient(GameState *state, const GameValue &light, const GameValue &color);
// light lightAttachObject [object, offset]: the light follows the object at
// the offset ([x, y] or [x, y, z] in the object's model space). For an
// object that is no light the array is not looked at.
GameValue LightAttachObject(GameState *state, const GameValue &light, const GameValue &objectAndOffset);
