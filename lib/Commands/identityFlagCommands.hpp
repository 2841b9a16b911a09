#pragma once
// Script commands that give a soldier an identity or a face, move flags
// between flag poles and soldiers, read the positions of a building's path
// points, find the nearest object around a position, and search for free
// ground (findEmptyPosition, isFlatEmpty). Each is the callback of its row
// in the game's command tables (gameCommandTables.hpp). Positions are read
// as world positions (GetAbsPos) and given back as [x, z, height]. A
// position that is not finite finds nothing: no land square is touched.
#include "El/Evaluator/gameState.hpp"
#include "El/Math/math3dP.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Types/softLinks.hpp"

class Object;

// The "CfgIdentities" class of the name in the mission's, then the
// campaign's, then the global configuration (the first hit); an empty
// entry when none has it. Never reports.
ParamEntryPtr FindIdentity(const RString &name);

// The object nearest to the position in three dimensions closer than 50 m
// (squared distance below 2500), among the land squares the 50 m box
// touches; with a type name only objects whose entity type is of that kind.
// An empty name accepts every object. Of equally distant objects the first
// in scanning order (squares by x, then z; list order) wins.
SoftLink<Object> NearestObject(const Vector3P &position, const RString &typeName);

// The candidate test of the nearest-building search: an object whose model
// has a paths level and that answers the paths interface becomes the result
// when it is nearer than the best so far.
struct NearestBuildingFunc {
  Vector3P position;
  float best2;
  SoftLink<Object> &result;
  NearestBuildingFunc(const Vector3P &at, float limit2, SoftLink<Object> &found)
      : position(at), best2(limit2), result(found) {}
  void operator()(Object *object);
};

// nearestBuilding OBJECT: of the world's slow and very slow entities and
// the landscape's linked map objects (walked in that order), the building
// nearest to the object in three dimensions; the first found of equally
// near ones, the object itself when it is one. objNull for none.
GameValue ObjGetNearestBuilding(GameState *state, const GameValue &object);

// The sign of d(a)^2 - d(b)^2 for the horizontal (x, z) distances of two
// OBJECT values to the point: -1, 0 or 1.
int CompareDistance2D(const GameValue &a, const GameValue &b, const Vector3P &point);

// ---- identity and face ----
GameValue ObjSetIdentity(GameState *state, const GameValue &object, const GameValue &name);
GameValue ObjSetFace(GameState *state, const GameValue &object, const GameValue &name);
GameValue ObjSetFaceAnimation(GameState *state, const GameValue &object, const GameValue &number);

// ---- flags ----
GameValue ObjGetFlagOwner(GameState *state, const GameValue &object);
GameValue ObjGetFlag(GameState *state, const GameValue &object);
GameValue ObjSetFlagOwner(GameState *state, const GameValue &pole, const GameValue &owner);
GameValue ObjSetFlagTexture(GameState *state, const GameValue &object, const GameValue &name);
GameValue ObjSetFlagSide(GameState *state, const GameValue &object, const GameValue &side);

// ---- buildings ----
GameValue ObjGetBuildingPos(GameState *state, const GameValue &object, const GameValue &index);
GameValue ObjGetBuildingExit(GameState *state, const GameValue &object, const GameValue &index);

// ---- the nearest object ----
// A position, or [position, type name].
GameValue GetNearestObject(GameState *state, const GameValue &operand);
GameValue GetNearestObjectType(GameState *state, const GameValue &position, const GameValue &typeName);
GameValue GetNearestObjectId(GameState *state, const GameValue &position, const GameValue &id);

// ---- free ground ----
// [radius, max distance] or [radius, max distance, vehicle type].
GameValue FindEmptyArea(GameState *state, const GameValue &position, const GameValue &parameters);
// Up to [r, d, g, R, mode, shore, ignored object].
GameValue IsFlatEmpty(GameState *state, const GameValue &position, const GameValue &parameters);
