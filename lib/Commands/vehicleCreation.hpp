#pragma once
// Script creation of entities: the binary and unary createVehicle,
// createVehicleLocal and the group form of createUnit all go through one
// routine, CreateVehicle, that makes the entity of a type, finds it a free
// place, sets its frame, raises its "Init" event, puts it into the right
// world list, numbers AI vehicles in the world's vehicle table and
// announces the entity to the network session. setVehicleId writes a slot
// of that table.
#include "El/Enum/enumNames.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/gameValue.hpp"
#include "El/Math/math3dP.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"

class AIGroup;
class AIUnit;
class Entity;
class NetworkMessageContext;

// How a created entity is placed (the special name of the array forms).
// An unknown name gives EnumValueNotFound and places like "NONE".
enum CreateVehicleSpecial : int32_t {
  CVSNone = 0,
  CVSCargo = 1,
  CVSFly = 2,
  CVSForm = 3,
  CVSCanCollide = 4,
};
// Read by the mission template's names of placements
// (ArcadeUnitSpecialNames, lib/Mission), whose values these are.

namespace VehicleCreationSource {
// The report of a type that arrives with a commander, made through
// createVehicle (type name, x, y, z of the asked world position).
constexpr const char *CrewedReport = "UnExpected call of CreateVehicle for '%s', pos(%f.2,%f.2,%f.2). Vehicles with "
                                     "brain cannot be created using 'createVehicle'!";
// setVehicleId rounds the number to the nearest integer (halves to even)
// and keeps its low 8 bits.
constexpr int VehicleIdMask = 0xFF;
} // namespace VehicleCreationSource

// Makes an entity of the type at the world position (read and written: it
// holds the final position afterwards) and puts it into the world; null
// when nothing was made. Local: no network announcement. Init: the
// placement initialisation and "Init" run. Refuse crewed: a type that
// arrives with a commander is refused with the report. Keep height: the
// asked height above the surface is kept after placement. A position that
// is not finite makes nothing.
Ref<Entity> CreateVehicle(Vector3P &position, const char *typeName, bool local, bool init, int special,
                          bool refuseCrewed, bool keepHeight);

// An ambient creature of the type at the position, made as createVehicle
// makes entities (announced, initialised, placed); the world's ambient
// life creates its creatures through it.
Ref<Entity> CreateAmbientCreature(const RString &typeName, Vector3P &position);

// Reads a placement: the position (GetValueWorldPosition), then for each
// of the marker names (an ARRAY of STRINGs) a random draw that may move it
// to that named marker of the mission, then a random offset within the
// radius (a SCALAR) that keeps the height above the surface. False after
// the reader's DIM or type error.
// An endless radius adds no offset.
bool GetValuePlacement(GameState *state, Vector3P &position, const GameValue &positionValue,
                       const GameValue &markers, const GameValue &radius);
// The same placement for createSoundSource, createMine and
// setVehiclePosition: a marker draw picks index floor(r x (n + 1)), where
// index n keeps the position and the last successful draw wins; the disc
// is drawn by rejection. False, with the position left alone, after a
// reader's error or for a radius that is not finite.
bool PlaceRandomly(GameState *state, const GameValue &positionValue, const GameValue &markers,
                   const GameValue &radius, Vector3P &position);
// The draws of both placements, each in [0, 1): the global random
// generator's unless another source is set (null restores it). Answers
// the source set before.
using PlacementDraw = float (*)();
PlacementDraw SetPlacementDraw(PlacementDraw draw);

// type createVehicle position
GameValue VehCreate(GameState *state, const GameValue &type, const GameValue &position);
// type createVehicleLocal position
GameValue VehCreateLocal(GameState *state, const GameValue &type, const GameValue &position);
// createVehicle [type, position, markers, radius, special]
GameValue VehCreate(GameState *state, const GameValue &operand);
// group createUnit [type, position, markers, radius, special]
GameValue UnitCreateGr(GameState *state, const GameValue &group, const GameValue &operand);
// type createUnit [position, group, init, skill, rank]: creates the unit
// here for a local group, else asks the group's owner to.
GameValue UnitCreate(GameState *state, const GameValue &type, const GameValue &operand);
// Creates a person of the type as a new unit of the group near the
// position: placed, in the world, its init statement run with "this" the
// person, then with its identity, rank, experience and skill, joined to
// the group and known to the entities around it. Nothing when the type
// makes no person. The init runs in the evaluator's current local space
// when one is open, else in a space of its own.
void CreateUnitInGroup(GameState &state, AIGroup *group, const RString &typeName, const Vector3P &position, const RString &init,
                       float skill, int rank);
// The owner's handler of a request to create a unit (AskForCreateUnit):
// the group must be known and local here; a rank outside the ranks is
// taken as PRIVATE and a skill that is no number as 0.5. False when the
// message could not be read or nothing was asked of this machine.
bool ReceiveAskForCreateUnit(NetworkMessageContext &context);
// object setVehicleId number
GameValue VehSetId(GameState *state, const GameValue &object, const GameValue &id);
