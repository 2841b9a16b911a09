#pragma once
// The requests a machine makes of the owner of a vehicle, a unit or an
// object it does not own, and the notices it sends of changes it made
// itself: crew changes (26 get in, 27 get out, 28 change position, 211
// order get in, 212 allow get in), the person that embodies a unit (19),
// attached and detached objects (223, 224), weapon selection, ammunition
// and fire (29, 30, 210), hits and damage (24, 25), and the damage and
// incoming-missile notices (136, 140).
//
// Every type is one table of items: X(message object member, item name,
// data type, compression, default). The table makes the data class (one
// member per item, starting at the item's default), the format (all of
// message class create, no error weight), the binding, the message object
// (its typed links and values) and its transfer, which moves the items in
// table order and stops at the first failure. A transfer into a data object
// of another class writes the check line of its own class and moves
// nothing.
//
// Each type's row also says how the server routes it ("route by"): to the
// owner of the object one of its references names, to every other client,
// or to the server alone.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Network/requestMessageTable.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/turret.hpp"

// ---- the items ----

// 19: the person that now embodies a unit (after a role's unit is made and
// after a respawn); the sender's unit is the person's own brain.
#define ATTACH_PERSON_ITEMS(X)                                                                               \
  X(PermanentLink<Person>, person, NDTRef, NCTNone, NetworkId{})                                            \
  X(LLink<AIBrain>, unit, NDTRef, NCTNone, NetworkId{})

// 24: a hit on an object: the entity credited with it, the place in model
// space, value and range, the ammunition's name and the direction it came
// from. The hit object is a soft link (a static map object may be unloaded
// and rebuilt).
#define ASK_FOR_DAMAGE_ITEMS(X)                                                                              \
  X(SoftLink<Object>, who, NDTRef, NCTNone, NetworkId{})                                                    \
  X(PermanentLink<EntityAI>, owner, NDTRef, NCTNone, NetworkId{})                                           \
  X(Vector3P, modelPos, NDTVector, NCTNone, Vector3P(0, 0, 0))                                              \
  X(float, val, NDTFloat, NCTNone, 0.0f)                                                                    \
  X(float, valRange, NDTFloat, NCTNone, 0.0f)                                                               \
  X(RString, ammo, NDTString, NCTDefault, RString())                                                        \
  X(Vector3P, originDir, NDTVector, NCTNone, Vector3P(0, 0, 0))

// 25: an object's new total damage.
#define ASK_FOR_SET_DAMAGE_ITEMS(X)                                                                          \
  X(SoftLink<Object>, who, NDTRef, NCTNone, NetworkId{})                                                    \
  X(float, dammage, NDTFloat, NCTNone, 0.0f)

// 26: a soldier to seat at a crew position (NetworkManager::GetInKind: the
// turret for GetInAsTurret, the cargo seat for GetInAsCargo; null and -1
// otherwise).
#define ASK_FOR_GET_IN_ITEMS(X)                                                                              \
  X(PermanentLink<Person>, soldier, NDTRef, NCTNone, NetworkId{})                                           \
  X(PermanentLink<Transport>, vehicle, NDTRef, NCTNone, NetworkId{})                                        \
  X(int32_t, position, NDTInteger, NCTSmallUnsigned, int32_t(0))                                            \
  X(PermanentLink<Turret>, turret, NDTRef, NCTNone, NetworkId{})                                            \
  X(int32_t, cargoIndex, NDTInteger, NCTSmallUnsigned, int32_t(-1))

// 27: a soldier to let out of a vehicle (from a turret of it, or null), by
// parachute or ejection when asked.
#define ASK_FOR_GET_OUT_ITEMS(X)                                                                             \
  X(PermanentLink<Person>, soldier, NDTRef, NCTNone, NetworkId{})                                           \
  X(PermanentLink<Transport>, vehicle, NDTRef, NCTNone, NetworkId{})                                        \
  X(PermanentLink<Turret>, turret, NDTRef, NCTNone, NetworkId{})                                            \
  X(bool, parachute, NDTBool, NCTNone, false)                                                               \
  X(bool, eject, NDTBool, NCTNone, false)

// 28: a soldier inside to move by a move action (a UIActionType from
// ATMoveToDriver, the default, to ATMoveToTurret), with the turret of
// ATMoveToTurret and the cargo seat of ATMoveToCargo (-1 otherwise).
#define ASK_FOR_CHANGE_POSITION_ITEMS(X)                                                                     \
  X(PermanentLink<Person>, soldier, NDTRef, NCTNone, NetworkId{})                                           \
  X(PermanentLink<Transport>, vehicle, NDTRef, NCTNone, NetworkId{})                                        \
  X(int32_t, type, NDTInteger, NCTSmallUnsigned, int32_t(ATMoveToDriver))                                   \
  X(PermanentLink<Turret>, turret, NDTRef, NCTNone, NetworkId{})                                            \
  X(int32_t, cargoIndex, NDTInteger, NCTDefault, int32_t(-1))

// 29: the weapon slot to select on a turret (null: the vehicle's own
// weapons); -1 selects none.
#define ASK_FOR_SELECT_WEAPON_ITEMS(X)                                                                       \
  X(PermanentLink<EntityAIFull>, vehicle, NDTRef, NCTNone, NetworkId{})                                     \
  X(PermanentLink<Turret>, turret, NDTRef, NCTNone, NetworkId{})                                            \
  X(int32_t, weapon, NDTInteger, NCTDefault, int32_t(0))

// 30: the shots of one burst to take from the magazine of a weapon slot.
#define ASK_FOR_AMMO_ITEMS(X)                                                                                \
  ASK_FOR_SELECT_WEAPON_ITEMS(X)                                                                             \
  X(int32_t, burst, NDTInteger, NCTSmallUnsigned, int32_t(1))

// 136: a vehicle damaged by a shooter, by how much and with what.
#define VEHICLE_DAMAGED_ITEMS(X)                                                                             \
  X(SoftLink<EntityAI>, damaged, NDTRef, NCTNone, NetworkId{})                                              \
  X(PermanentLink<EntityAI>, killer, NDTRef, NCTNone, NetworkId{})                                          \
  X(float, damage, NDTFloat, NCTNone, 0.0f)                                                                 \
  X(RString, ammo, NDTString, NCTDefault, RString())

// 140: a missile fired at an entity, with its ammunition and shooter.
#define INCOMING_MISSILE_ITEMS(X)                                                                            \
  X(SoftLink<EntityAI>, target, NDTRef, NCTNone, NetworkId{})                                               \
  X(RString, ammo, NDTString, NCTDefault, RString())                                                        \
  X(PermanentLink<EntityAI>, owner, NDTRef, NCTNone, NetworkId{})

// 210: a weapon slot of a turret (or of the vehicle) to fire at a target.
#define ASK_FOR_FIRE_WEAPON_ITEMS(X)                                                                         \
  ASK_FOR_SELECT_WEAPON_ITEMS(X)                                                                             \
  X(PermanentLink<EntityAI>, target, NDTRef, NCTNone, NetworkId{})

// 211 and 212: a unit's flag that orders it (211) or allows it (212) to
// get in.
#define ASK_FOR_UNIT_FLAG_ITEMS(X)                                                                           \
  X(LLink<AIBrain>, unit, NDTRef, NCTNone, NetworkId{})                                                     \
  X(bool, flag, NDTBool, NCTNone, false)

// 223: an object attached to another at a memory point of its model (-1
// none) with an offset, and the attachment flags.
#define ATTACH_OBJECT_ITEMS(X)                                                                               \
  X(PermanentLink<Object>, obj, NDTRef, NCTNone, NetworkId{})                                               \
  X(PermanentLink<Object>, attachTo, NDTRef, NCTNone, NetworkId{})                                          \
  X(int32_t, memIndex, NDTInteger, NCTNone, int32_t(-1))                                                    \
  X(Vector3P, pos, NDTVector, NCTNone, Vector3P(0, 0, 0))                                                   \
  X(int32_t, flags, NDTInteger, NCTNone, int32_t(0))

// 224: a detached object.
#define DETACH_OBJECT_ITEMS(X) X(PermanentLink<Object>, obj, NDTRef, NCTNone, NetworkId{})

// ---- the types ----

// One row per type in code order: T(name, items, route by). The route is
// an expression over the data class's members: NETWORK_ROUTE_OWNER(id),
// NETWORK_ROUTE_OWNER_FIRST(id, else id) (the first unless it is null),
// NETWORK_ROUTE_OTHERS or NETWORK_ROUTE_SERVER.
#define CREW_WEAPON_REQUEST_TYPES(T)                                                                         \
  T(AttachPerson, ATTACH_PERSON_ITEMS, NETWORK_ROUTE_SERVER)                                                    \
  T(AskForDamage, ASK_FOR_DAMAGE_ITEMS, NETWORK_ROUTE_OWNER(who))                                               \
  T(AskForSetDamage, ASK_FOR_SET_DAMAGE_ITEMS, NETWORK_ROUTE_OWNER(who))                                        \
  T(AskForGetIn, ASK_FOR_GET_IN_ITEMS,                                                                          \
    NETWORK_ROUTE_OWNER(position == NetworkManager::GetInAsTurret ? turret : vehicle))                          \
  T(AskForGetOut, ASK_FOR_GET_OUT_ITEMS, NETWORK_ROUTE_OWNER_FIRST(turret, vehicle))                            \
  T(AskForChangePosition, ASK_FOR_CHANGE_POSITION_ITEMS, NETWORK_ROUTE_OWNER_FIRST(turret, vehicle))            \
  T(AskForSelectWeapon, ASK_FOR_SELECT_WEAPON_ITEMS, NETWORK_ROUTE_OWNER_FIRST(turret, vehicle))                \
  T(AskForAmmo, ASK_FOR_AMMO_ITEMS, NETWORK_ROUTE_OWNER_FIRST(turret, vehicle))                                 \
  T(VehicleDamaged, VEHICLE_DAMAGED_ITEMS, NETWORK_ROUTE_OTHERS)                                                \
  T(IncomingMissile, INCOMING_MISSILE_ITEMS, NETWORK_ROUTE_OTHERS)                                              \
  T(AskForFireWeapon, ASK_FOR_FIRE_WEAPON_ITEMS, NETWORK_ROUTE_OWNER_FIRST(turret, vehicle))                    \
  T(AskForOrderGetIn, ASK_FOR_UNIT_FLAG_ITEMS, NETWORK_ROUTE_OWNER(unit))                                       \
  T(AskForAllowGetIn, ASK_FOR_UNIT_FLAG_ITEMS, NETWORK_ROUTE_OWNER(unit))                                       \
  T(AttachObject, ATTACH_OBJECT_ITEMS, NETWORK_ROUTE_OTHERS)                                                    \
  T(DetachObject, DETACH_OBJECT_ITEMS, NETWORK_ROUTE_OTHERS)

// The data classes and message objects.
#define CREW_REQUEST_DATA_CLASS(Name, ITEMS, route) NETWORK_REQUEST_DATA_CLASS(Name, ITEMS, NETWORK_REQUEST_NOT_SAVED)
CREW_WEAPON_REQUEST_TYPES(CREW_REQUEST_DATA_CLASS)
#undef CREW_REQUEST_DATA_CLASS
#define CREW_REQUEST_MESSAGE_CLASS(Name, ITEMS, route) NETWORK_REQUEST_MESSAGE_CLASS(Name, ITEMS)
CREW_WEAPON_REQUEST_TYPES(CREW_REQUEST_MESSAGE_CLASS)
#undef CREW_REQUEST_MESSAGE_CLASS
