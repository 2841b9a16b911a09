#pragma once
// Script commands that read or change one property of a world object: its
// model box and centre, street lamps and light points, fireplaces, a car's
// launcher, a trigger's list, the hiding of a dead body, animation sources,
// the engine, roads and surfaces under a position, removal from the world
// and the camera's interest. Vectors are script arrays (height last). A null
// or unsuitable object gives the neutral result silently; a number that is
// not finite changes nothing and sends nothing.
#include "El/Evaluator/gameState.hpp"

// ---- shape ----
GameValue ObjGetBoundingBox(GameState *state, const GameValue &object);
GameValue ObjGetBoundingCenter(GameState *state, const GameValue &object);

// ---- lights and fire ----
GameValue ObjSwitchLight(GameState *state, const GameValue &object, const GameValue &name);
GameValue ObjLightSwitched(GameState *state, const GameValue &object);
GameValue ObjInflame(GameState *state, const GameValue &object, const GameValue &burning);
GameValue ObjInflamed(GameState *state, const GameValue &object);
GameValue LightSetBrightness(GameState *state, const GameValue &object, const GameValue &brightness);
GameValue LightDetachObject(GameState *state, const GameValue &object);

// ---- state ----
GameValue ObjGetScudState(GameState *state, const GameValue &object);
GameValue ObjList(GameState *state, const GameValue &object);
GameValue ObjHideBody(GameState *state, const GameValue &object);
GameValue ObjIsMarked(GameState *state, const GameValue &object);
GameValue ObjAnimate(GameState *state, const GameValue &object, const GameValue &operand);
GameValue ObjAnimationPhase(GameState *state, const GameValue &object, const GameValue &name);
GameValue VehIsEngineOn(GameState *state, const GameValue &object);
GameValue VehEngineOn(GameState *state, const GameValue &object, const GameValue &on);
GameValue VehGetCameraInterest(GameState *state, const GameValue &object);
GameValue VehSetCameraInterest(GameState *state, const GameValue &object, const GameValue &interest);

// ---- the ground under a position ----
GameValue SurfaceGetType(GameState *state, const GameValue &position);
GameValue PosIsOnRoad(GameState *state, const GameValue &where);

// ---- removal ----
GameValue CollectionDelete(GameState *state, const GameValue &object);
GameValue VehDelete(GameState *state, const GameValue &object);
