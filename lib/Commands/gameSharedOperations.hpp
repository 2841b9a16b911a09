#pragma once
// Operations that several families of script commands share: the readers
// of turret paths, units, entity events, array sizes and title effect
// names; chat lines from a unit or a headquarters identity; moving a unit
// into a vehicle; the deletion of a local entity; resource classes, user
// displays and the campaign's save folder; and the crew functor that ejects
// a vehicle's crew. The position readers (GetRelPos, GetAbsPos,
// GetAbsPosQuiet) lie with the other operand readers in gameStateExt.hpp.
#include <cstdint>
#include <utility>

#include "El/Evaluator/gameState.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Entities/turretContext.hpp"

class AbstractOptionsUI;
class AIBrain;
class AIUnit;
class Matrix4P;
class Object;
class Transport;
class Turret;

// ---- operand readers ----

// The turret a script path names in the vehicle: an ARRAY of numbers (else
// TYPE, ARRAY expected, or SCALAR expected naming the first element that is
// none), each rounded as every index is (RoundScriptIndex), looked up with
// Transport::GetTurretByPath; an empty array is handed on as an empty path.
// Null for a path that leads nowhere, a number that names no integer, or
// no vehicle.
Turret *GetTurretFromPath(const GameValue &value, GameState *state, const Transport *vehicle);
// The unit of the OBJECT's commander brain; null for none.
AIUnit *GetValueUnit(const GameValue &value);
// The entity event named by the value's text (case ignored); 31 for a name
// that names none.
int GetEventTypeFromValue(const GameValue &value);
// True for an array of the expected count; else DIM (count, expected) and
// false.
bool CheckArraySize(GameState *state, const GameArrayType &array, int expected);
// The title effect of the name (case ignored): "PLAIN" 0 .. "PLAIN NOFADE"
// 8; 9 for any other name.
constexpr int TitleEffectUnknown = 9;
int GetTitleEffectType(const RString &name);

// ---- operations ----

// With the flag, the chat line goes to the chat list from the unit; true.
bool SendChatLine(int32_t channel, AIBrain *sender, const RString &text, bool send);
// The identity's class of "CfgHQIdentities" names the sender ("name"); with
// the flag the line goes to the chat list under that name; true. False and
// nothing sent for an identity without a class.
bool SendHQChatLine(int32_t channel, const RString &identity, const RString &text, bool send);
// Whether the unit may be moved into the vehicle: false when it sits in
// that vehicle already, true when it sits in none; otherwise it is
// reported as "MoveIn: Soldier %s already in vehicle %s" and the answer is
// false.
bool MoveIn(Transport *vehicle, AIBrain *brain);
// After a move-in: the vehicle's crew joins the unit's subgroup, and a
// subgroup whose leader is missing or does not command his vehicle selects
// a new leader.
void AfterMoveIn(Transport *vehicle, AIBrain *brain);
// Moves an object for the position commands. A person in a vehicle first
// leaves it in its role (driver, commander, gunner or cargo) at the
// transform's position, keeping its orientation, with zero speed, and its
// group is told; a camera on that vehicle follows the person. The object
// then takes the transform: directly when it is local, else the owner is
// asked through the network manager. An entity is told that it moved, and
// the object's cached shadows are dropped.
void MoveObjectTo(Object *object, const Matrix4P &transform);
// Deletes an entity owned by this machine: a person's AI unit leaves its
// vehicle assignment, the sensor matrix and its group (a player's unit is
// kept), a transport's crew is ejected, and the entity is marked for
// deletion. Objects that are no entities are left alone.
void DeleteLocalVehicle(Object *object);
// The resource class of the name: the mission's description, else the
// campaign's, else the global configuration; a null entry after the warning
// "Resource %s not found" when none has it.
ParamEntryPtr FindResourceClass(const RString &name);
// A user dialog made from the resource class of the name (counted among the
// user displays created); the caller installs it.
Ref<AbstractOptionsUI> CreateUserDisplay(const RString &resource);
// The number of user displays CreateUserDisplay made.
int32_t UserDisplaysCreated();

// ---- crew functors ----

// Each crew member of the vehicle leaves it: one with a brain gets out
// through its AI unit (its get-out processed at once, with the events) and
// its group is told; one without a brain is marked for deletion, which
// takes it out of the world. The walk goes on.
class EjectCrewFunc : public ICrewFunc {
public:
  explicit EjectCrewFunc(Transport *vehicle) : _vehicle(vehicle) {}
  bool operator()(Person *person) override;

private:
  Transport *_vehicle;
};

// Appends each crew member to the array as an OBJECT value; the walk goes
// on, so every member is listed.
class ListCrewFunc : public ICrewFunc {
public:
  explicit ListCrewFunc(GameArrayType &list) : _list(list) {}
  bool operator()(Person *person) override;

private:
  GameArrayType &_list;
};

// ---- turret functors ----

// Fires a muzzle of one weapon holder, for the fire command's walk over the
// entity's holders. The first slot of the holder whose muzzle has the name
// (and whose mode has the mode's name, when one is given) is the one: none
// answers false, so the walk goes on. A named magazine type first puts the
// holder's fullest magazine of exactly that type with rounds into every
// slot of the muzzle ("Cannot use magazine %s in muzzle %s" when the muzzle
// refuses it). The slot then becomes the holder's current weapon and fires
// when its magazine has rounds or its type no capacity. Names are compared
// without case; empty mode and magazine names are not given.
class FireTurretWeapon : public ITurretFunc {
public:
  FireTurretWeapon(RString muzzle, RString mode, RString magazine)
      : _muzzle(std::move(muzzle)), _mode(std::move(mode)), _magazine(std::move(magazine)) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  RString _muzzle, _mode, _magazine;
};
