#pragma once
// The script commands that read where an object stands and how it faces,
// convert points between an object's model space and the world, measure
// distances and query roads and the loading of object squares, and the
// per-entity test of the entity search around a point. Each command is the
// callback of its row in the game's command tables (gameCommandTables.hpp).
//
// Script positions swap y and z and measure the height above the surface
// (the terrain, or the sea where it is higher); model points and direction
// vectors swap y and z with no surface correction.
#include "El/Evaluator/gameState.hpp"
#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"

class EntityType;
class Object;

// Messages of the road queries.
namespace GameGeometryCommandsSource {
constexpr const char *RoadNotFoundMessage = "Warning: roadsConnectedTo did not found the input road segment";
} // namespace GameGeometryCommandsSource

// ---- directions ----
// The up or direction column of the object's frame as [x, z, y]; [0, 0, 0]
// without an object.
GameValue ObjGetVectorUp(GameState *state, const GameValue &object);
GameValue ObjGetVectorDir(GameState *state, const GameValue &object);
// The world direction of the weapon of that name (ignoring case) among the
// magazine slots of the entity's primary holder, as [x, z, y]; [0, 0, 0]
// for an object without weapons, without a primary holder or without a slot
// of that weapon.
GameValue ObjGetWeaponDirection(GameState *state, const GameValue &object, const GameValue &weapon);

// ---- distances and model space ----
// The 3D distance between two world points, each an object's world position
// (attached entities through their parent) or a script position; 1e10 for a
// null object or a position that cannot be read (its error reported).
GameValue ObjDistance(GameState *state, const GameValue &left, const GameValue &right);
// The animated model point of the first vertex of the named selection in
// the first special level that is loaded now (memory, geometry, fire
// geometry, land contact, hit points; streamed-out levels are skipped,
// never loaded), as [x, z, y]; [0, 0, 0] when there is none.
GameValue ObjGetSelectionPosition(GameState *state, const GameValue &object, const GameValue &selection);
// A model point [x, z, y] through the object's frame as a script position;
// [0, 0, 0] without an object or for a bad array (its error reported).
GameValue ObjModelToWorld(GameState *state, const GameValue &object, const GameValue &point);
// A script position through the object's inverse frame as a model point
// [x, z, y]; [0, 0, 0] without an object or for a bad position.
GameValue ObjWorldToModel(GameState *state, const GameValue &object, const GameValue &position);

// ---- roads and object squares ----
// The road pieces within the radius (3D) of the position, squares x outer
// and z inner, each square's objects in list order; [] for a bad position.
GameValue GetNearRoads(GameState *state, const GameValue &position, const GameValue &radius);
// The typed objects within the radius (3D) of the position, in the walk's
// order; the right operand is the radius or [type name, radius], which
// keeps only objects of a kind of that type (none for a class the
// configuration lacks). [] after a reported error.
GameValue GetNearObjects(GameState *state, const GameValue &position, const GameValue &radiusOrTyped);
// nearestObjects [position, [type names], radius]: the objects within the
// radius (3D), nearest first by the horizontal distance. Without names
// every object, typed or not; with names only AI entities of a kind of one
// of them. [] after a reported error.
GameValue GetNearestObjects(GameState *state, const GameValue &operand);
// The road pieces the network connects to the piece, in its connection
// order (empty slots skipped, a deleted piece as objNull); [] with the
// report line RoadNotFoundMessage when the network does not file the
// object in the square of its position.
GameValue GetConnectedRoads(GameState *state, const GameValue &road);
// selectBestPlaces [position, radius, expression, precision, sourcesCount]:
// the best of the sampled places around the position by the expression over
// the ambient variables, as [[x, y], value], at most sourcesCount of them,
// highest first; [] on any failure.
GameValue AmbLifeSelectBestPlaces(GameState *state, const GameValue &operand);
// Whether the object lists of every square around the position (radius
// plus the squares' reach) are available; every square is asked, and so
// requested, even after one that is not. True for a bad position.
GameValue GetNearObjectsReady(GameState *state, const GameValue &position, const GameValue &radius);

// center findEmptyPositionReady [radius, maxDistance]: whether the object
// lists of the land squares within radius + maxDistance of the centre,
// widened by one square on every side, are ready, so that the search for an
// empty position could run now; the ones not ready are requested, without
// waiting. True on every error (a script waiting on it would wait for ever)
// and for a centre or distance that is not finite.
GameValue FindEmptyAreaReady(GameState *state, const GameValue &center, const GameValue &area);

// ---- the entity search ----
// position nearEntities radius, [type, radius] or [[type, ...], radius]:
// the entities of the world's lists (in their order) that NearEntitiesFunc
// keeps. The types come from the vehicle type bank; names it has no class
// for are dropped, and when none is left the answer is [] with no search.
// [] after a reported error: a bad position, an array of a size other than
// 2 (DIM), a type part that is neither STRING nor ARRAY (TYPE, ARRAY
// expected), or a radius that is no number.
GameValue GetNearEntities(GameState *state, const GameValue &position, const GameValue &range);
// The test the entity search runs on each entity of the world's lists: it
// appends, as OBJECT values, the AI entities that are not destroyed, not of
// a type derived from the world's "Static" type, within the radius of the
// centre (an entity exactly on it included) and, when types are given, of
// a kind of one of them. It never stops the walk. The distance is tested
// first: it needs no call, and most entities of a crowded world fail it.
class NearEntitiesFunc {
public:
  NearEntitiesFunc(GameArrayType &result, const AutoArray<const EntityType *> &types, const Vector3P &center,
                   float radius);
  // An entity of an entity list; false: the walk goes on.
  bool operator()(Object *entity) const;

private:
  GameArrayType &_result;
  const AutoArray<const EntityType *> &_types;
  const EntityType *_static;
  Vector3P _center;
  float _radius2;
};

// The test of the `vehicles` walk on each entity of the world's lists: it
// appends, as OBJECT values, the AI entities that are not persons. It never
// stops the walk.
class VehiclesFunc {
public:
  explicit VehiclesFunc(GameArrayType &result) : _result(result) {}
  // An entity of an entity list; false: the walk goes on.
  bool operator()(Object *entity) const;

private:
  GameArrayType &_result;
};

// vehicles: every entity of the world's vehicle list that VehiclesFunc
// keeps, in list order; [] without a world.
GameValue GetVehicles(GameState *state);
