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

// Messages of the line intersection.
namespace ObjectIntersectSource {
constexpr int UnknownLevelLine = 30410;
constexpr const char *UnknownLevelMessage = "Unknown geometry LOD";
constexpr const char *MissingSkeletonMessage = "Cannot intersect with %s - missing skeleton";
} // namespace ObjectIntersectSource

// [object, level name] intersect [begin, end]: the skeleton bones whose
// vertices the segment hits in the named level ("FIRE", "VIEW", "GEOM" or
// "IFIRE", case ignored) of the object's model, as [[bone, distance], ...]
// in the order the segment first reaches them, the distance being the hit's
// fraction of the segment's length. Bad operands report DIM or TYPE; a null
// object or a missing level answer [] silently; an unknown level name gives
// its check line and a level without skinning data its report line. Vertex
// indices and bone bytes of the model that point past its tables are
// skipped.
GameValue ObjectIntersect(GameState *state, const GameValue &object, const GameValue &segment);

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
