#pragma once
// The requests a machine makes of the owner of a group, a unit or an
// object it does not own: groups and units that join (34), a vehicle to
// delete (129), a unit's radio answer to a subgroup (130), a group respawn
// (131), a network object deleted everywhere (141), a player placed into a
// unit (142) and an airport's side (213); and those that move, push, hide,
// arm, light, animate or destroy one object (31, 32, 33, 114, 135, 138,
// 139, 192). The unit join (35) and unit creation (128) requests keep
// their ids as the callers have them (lib/Network/unitRequestMessages.hpp).
//
// Every type is one table of items (see lib/Network/requestMessageTable.hpp):
// X(message object member, item name, data type, compression, default).
// Static map objects travel as creator 1 with their object id; the soft
// links of 139 and 192 follow such an object by its id while it is
// unloaded.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/fireplace.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Network/requestMessageTable.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Shots/shot.hpp"

// ---- the items ----

// 31: a linear and an angular impulse to add to an entity.
#define ASK_FOR_ADD_IMPULSE_ITEMS(X)                                                                         \
  X(PermanentLink<Entity>, vehicle, NDTRef, NCTNone, NetworkId{})                                            \
  X(Vector3P, force, NDTVector, NCTNone, Vector3P(0, 0, 0))                                                  \
  X(Vector3P, torque, NDTVector, NCTNone, Vector3P(0, 0, 0))

// 32: a new position of an object.
#define ASK_FOR_MOVE_VECTOR_ITEMS(X)                                                                         \
  X(PermanentLink<Object>, vehicle, NDTRef, NCTNone, NetworkId{})                                            \
  X(Vector3P, pos, NDTVector, NCTNone, Vector3P(0, 0, 0))

// 33: a new position and orientation (nine raw floats) of an object.
#define ASK_FOR_MOVE_MATRIX_ITEMS(X)                                                                         \
  ASK_FOR_MOVE_VECTOR_ITEMS(X)                                                                               \
  X(Matrix3P, orient, NDTMatrix, NCTNone, Matrix3P(M3Identity))

// 34: a group that joins another, with or without radio messages.
#define ASK_FOR_JOIN_GROUP_ITEMS(X)                                                                          \
  X(PermanentLink<AIGroup>, join, NDTRef, NCTNone, NetworkId{})                                              \
  X(PermanentLink<AIGroup>, group, NDTRef, NCTNone, NetworkId{})                                             \
  X(bool, silent, NDTBool, NCTNone, false)

// 114: a dead body to hide.
#define ASK_FOR_HIDE_BODY_ITEMS(X) X(PermanentLink<Person>, vehicle, NDTRef, NCTNone, NetworkId{})

// 129: an entity to delete.
#define ASK_FOR_DELETE_VEHICLE_ITEMS(X) X(PermanentLink<Entity>, vehicle, NDTRef, NCTNone, NetworkId{})

// 130: a unit's radio answer (its code) for a subgroup.
#define ASK_FOR_RECEIVE_UNIT_ANSWER_ITEMS(X)                                                                 \
  X(LLink<AIUnit>, from, NDTRef, NCTNone, NetworkId{})                                                       \
  X(PermanentLink<AISubgroup>, to, NDTRef, NCTNone, NetworkId{})                                             \
  X(int32_t, answer, NDTInteger, NCTSmallUnsigned, int32_t(0))

// 131: a dead player's person, its killer and group, and the asking
// client's player id.
#define ASK_FOR_GROUP_RESPAWN_ITEMS(X)                                                                       \
  X(PermanentLink<Person>, person, NDTRef, NCTNone, NetworkId{})                                             \
  X(PermanentLink<EntityAI>, killer, NDTRef, NCTNone, NetworkId{})                                           \
  X(PermanentLink<AIGroup>, group, NDTRef, NCTNone, NetworkId{})                                             \
  X(int32_t, from, NDTInteger, NCTNone, int32_t(0))

// 135: a mine to arm (true) or disarm.
#define ASK_FOR_ACTIVATE_MINE_ITEMS(X)                                                                       \
  X(PermanentLink<Mine>, mine, NDTRef, NCTNone, NetworkId{})                                                 \
  X(bool, activate, NDTBool, NCTNone, true)

// 138: a fireplace to light (true) or put out.
#define ASK_FOR_INFLAME_FIRE_ITEMS(X)                                                                        \
  X(PermanentLink<Fireplace>, fireplace, NDTRef, NCTNone, NetworkId{})                                       \
  X(bool, fire, NDTBool, NCTNone, false)

// 139: the phase of a named animation of an entity (the name sent
// zero-terminated).
#define ASK_FOR_ANIMATION_PHASE_ITEMS(X)                                                                     \
  X(SoftLink<Entity>, vehicle, NDTRef, NCTNone, NetworkId{})                                                 \
  X(RString, animation, NDTString, NCTNone, RString())                                                       \
  X(float, phase, NDTFloat, NCTNone, 0.0f)

// 141: a network object of any class (a group as well as an object) to
// delete on every machine; held counted, as a network object is no target
// of soft links.
#define FORCE_DELETE_OBJECT_ITEMS(X) X(Ref<NetworkObject>, object, NDTRef, NCTNone, NetworkId{})

// 142: a player (by player id and role slot) to place into a unit of a
// group.
#define JOIN_INTO_UNIT_ITEMS(X)                                                                              \
  X(int32_t, dpnid, NDTInteger, NCTNone, int32_t(0))                                                         \
  X(int32_t, roleIndex, NDTInteger, NCTNone, int32_t(-1))                                                    \
  X(LLink<AIBrain>, unit, NDTRef, NCTNone, NetworkId{})                                                      \
  X(PermanentLink<AIGroup>, group, NDTRef, NCTNone, NetworkId{})

// 192: a destroyed static map object, to pass on at once (now) or only to
// keep for players who join later.
#define STATIC_OBJECT_DESTRUCTED_ITEMS(X)                                                                    \
  X(SoftLink<Object>, object, NDTRef, NCTNone, NetworkId{})                                                  \
  X(bool, now, NDTBool, NCTNone, false)

// 213: the side (a value of the side enumeration) that now owns an airport
// (its index in the world's list).
#define ASK_FOR_AIRPORT_SET_SIDE_ITEMS(X)                                                                    \
  X(int32_t, airportId, NDTInteger, NCTDefault, int32_t(0))                                                  \
  X(int32_t, side, NDTInteger, NCTDefault, int32_t(0))

// ---- the types ----

// One row per type in code order: T(name, items, route by, saving). The
// messages the server keeps among its init messages name their
// replacement key with the route.
#define UNIT_OBJECT_REQUEST_TYPES(T)                                                                         \
  T(AskForAddImpulse, ASK_FOR_ADD_IMPULSE_ITEMS, NETWORK_ROUTE_OWNER(vehicle), NETWORK_REQUEST_NOT_SAVED)    \
  T(AskForMoveVector, ASK_FOR_MOVE_VECTOR_ITEMS, NETWORK_ROUTE_OWNER(vehicle), NETWORK_REQUEST_NOT_SAVED)    \
  T(AskForMoveMatrix, ASK_FOR_MOVE_MATRIX_ITEMS, NETWORK_ROUTE_OWNER(vehicle), NETWORK_REQUEST_NOT_SAVED)    \
  T(AskForJoinGroup, ASK_FOR_JOIN_GROUP_ITEMS, NETWORK_ROUTE_OWNER(join), NETWORK_REQUEST_NOT_SAVED)         \
  T(AskForHideBody, ASK_FOR_HIDE_BODY_ITEMS, NETWORK_ROUTE_OWNER(vehicle), NETWORK_REQUEST_NOT_SAVED)        \
  T(AskForDeleteVehicle, ASK_FOR_DELETE_VEHICLE_ITEMS, NETWORK_ROUTE_OWNER(vehicle),                         \
    NETWORK_REQUEST_NOT_SAVED)                                                                               \
  T(AskForReceiveUnitAnswer, ASK_FOR_RECEIVE_UNIT_ANSWER_ITEMS, NETWORK_ROUTE_OWNER(to),                     \
    NETWORK_REQUEST_NOT_SAVED)                                                                               \
  T(AskForGroupRespawn, ASK_FOR_GROUP_RESPAWN_ITEMS, NETWORK_ROUTE_OWNER(group), NETWORK_REQUEST_NOT_SAVED)  \
  T(AskForActivateMine, ASK_FOR_ACTIVATE_MINE_ITEMS, NETWORK_ROUTE_OWNER(mine), NETWORK_REQUEST_NOT_SAVED)   \
  T(AskForInflameFire, ASK_FOR_INFLAME_FIRE_ITEMS, NETWORK_ROUTE_OWNER(fireplace), NETWORK_REQUEST_NOT_SAVED) \
  T(AskForAnimationPhase, ASK_FOR_ANIMATION_PHASE_ITEMS,                                                     \
    NETWORK_ROUTE_KEPT(NETWORK_ROUTE_OWNER(vehicle), vehicle, animation), NETWORK_REQUEST_SAVED)             \
  T(ForceDeleteObject, FORCE_DELETE_OBJECT_ITEMS, NETWORK_ROUTE_OTHERS, NETWORK_REQUEST_NOT_SAVED)           \
  T(JoinIntoUnit, JOIN_INTO_UNIT_ITEMS, NETWORK_ROUTE_OWNER_FIRST(unit, group), NETWORK_REQUEST_NOT_SAVED)   \
  T(StaticObjectDestructed, STATIC_OBJECT_DESTRUCTED_ITEMS, NETWORK_ROUTE_KEPT(NETWORK_ROUTE_OWNER(object), object), \
    NETWORK_REQUEST_SAVED)                                                                                   \
  T(AskForAirportSetSide, ASK_FOR_AIRPORT_SET_SIDE_ITEMS, NETWORK_ROUTE_KEPT(NETWORK_ROUTE_OTHERS, airportId), \
    NETWORK_REQUEST_SAVED)

// The data classes and message objects.
#define UNIT_OBJECT_REQUEST_DATA_CLASS(Name, ITEMS, route, SAVE) NETWORK_REQUEST_DATA_CLASS(Name, ITEMS, SAVE)
UNIT_OBJECT_REQUEST_TYPES(UNIT_OBJECT_REQUEST_DATA_CLASS)
#undef UNIT_OBJECT_REQUEST_DATA_CLASS
#define UNIT_OBJECT_REQUEST_MESSAGE_CLASS(Name, ITEMS, route, SAVE) NETWORK_REQUEST_MESSAGE_CLASS(Name, ITEMS)
UNIT_OBJECT_REQUEST_TYPES(UNIT_OBJECT_REQUEST_MESSAGE_CLASS)
#undef UNIT_OBJECT_REQUEST_MESSAGE_CLASS
