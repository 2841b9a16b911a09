#pragma once
// Script commands on the crew of vehicles: who sits in and who is assigned
// to a vehicle's seats, assigning units to seats, moving a unit into a seat
// at once (or out of its vehicle), and the locks of a vehicle, its driver's
// seat, its cargo seats and its turrets.
//
// A vehicle is a Transport and a unit a person with its AI brain; objects of
// another class give the command's neutral answer silently. Only malformed
// arrays (turret paths, [vehicle, index] pairs, [path, lock] pairs) are
// reported, as TYPE or DIM.
#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/gameValue.hpp"

// ---- who sits in the vehicle ----

// vehicle: the vehicle an AI entity's commanding brain sits in, or its
// person on foot; the operand itself for other objects.
GameValue ObjVehicle(GameState *state, const GameValue &object);
// driver: a vehicle's driver (objNull for none); the operand itself for
// other objects.
GameValue ObjDriver(GameState *state, const GameValue &object);
// commander / gunner: the gunner of a vehicle's primary observer / primary
// gunner turret (objNull without such a turret or gunner); the operand
// itself for other objects.
GameValue ObjCommander(GameState *state, const GameValue &object);
GameValue ObjGunner(GameState *state, const GameValue &object);
// effectiveCommander: the person of the entity's commanding brain; objNull
// for none.
GameValue ObjEffectiveCommander(GameState *state, const GameValue &object);
// vehicle turretUnit path: the gunner of the turret at the path; objNull
// when the path leads to no turret or the object is no vehicle.
GameValue VehGetTurretUnit(GameState *state, const GameValue &object, const GameValue &path);

// ---- who is assigned ----

// assignedDriver / assignedGunner / assignedCommander: the person of the
// unit assigned to the driver's seat, the primary gunner's or the primary
// observer's turret; objNull otherwise.
GameValue ObjGetDriverAssigned(GameState *state, const GameValue &object);
GameValue ObjGetGunnerAssigned(GameState *state, const GameValue &object);
GameValue ObjGetCommanderAssigned(GameState *state, const GameValue &object);
// assignedCargo: the persons assigned to the cargo seats in seat order,
// seats without one left out; [] for other objects.
GameValue ObjGetCargoAssigned(GameState *state, const GameValue &object);

// unit assignAsCommander / assignAsDriver / assignAsGunner / assignAsCargo
// vehicle: the unit is assigned to the seat (cargo: the first free seat).
GameValue ObjAssignAsCommander(GameState *state, const GameValue &unit, const GameValue &vehicle);
GameValue ObjAssignAsDriver(GameState *state, const GameValue &unit, const GameValue &vehicle);
GameValue ObjAssignAsGunner(GameState *state, const GameValue &unit, const GameValue &vehicle);
GameValue ObjAssignAsCargo(GameState *state, const GameValue &unit, const GameValue &vehicle);
// unassignVehicle: the unit's assignment is released.
GameValue ObjUnassignVehicle(GameState *state, const GameValue &unit);
// group leaveVehicle vehicle (a unit stands for its group): the group
// drops the vehicle and the vehicle its crew assignments.
GameValue GrpLeaveVehicle(GameState *state, const GameValue &group, const GameValue &vehicle);

// ---- moving in and out at once ----

// unit moveInCommander / moveInDriver / moveInGunner vehicle, unit
// moveInCargo vehicle or [vehicle, seat], unit moveInTurret [vehicle,
// path]: a local unit with a brain that sits in no other vehicle takes the
// seat when it is free for it: at once in a local vehicle, else the
// vehicle's owner is asked. The unit is then assigned to that seat and
// ordered in, its subgroup takes a proper leader, and a camera on the unit
// follows it into the vehicle when the seat is handled here.
GameValue ObjMoveInCommander(GameState *state, const GameValue &unit, const GameValue &vehicle);
GameValue ObjMoveInDriver(GameState *state, const GameValue &unit, const GameValue &vehicle);
GameValue ObjMoveInGunner(GameState *state, const GameValue &unit, const GameValue &vehicle);
GameValue ObjMoveInCargo(GameState *state, const GameValue &unit, const GameValue &vehicle);
GameValue ObjMoveInTurret(GameState *state, const GameValue &unit, const GameValue &vehicleAndPath);
// moveOut: a unit in a vehicle leaves it at once.
GameValue ObjMoveOut(GameState *state, const GameValue &unit);

// ---- locks ----

// vehicle lockDriver flag / lockedDriver vehicle: the driver seat's lock (a
// nil flag unlocks); false for other objects.
GameValue VehLockDriver(GameState *state, const GameValue &vehicle, const GameValue &lock);
GameValue VehIsDriverLocked(GameState *state, const GameValue &vehicle);
// vehicle lockCargo flag: every cargo seat's lock; vehicle lockCargo
// [seat, flag]: the lock of the one seat (the flag is read only for a seat
// the vehicle has).
GameValue VehLockAllCargo(GameState *state, const GameValue &vehicle, const GameValue &lock);
GameValue VehLockCargo(GameState *state, const GameValue &vehicle, const GameValue &seatAndLock);
// vehicle lockedCargo seat: that seat's lock; false for a seat the vehicle
// does not have.
GameValue VehIsCargoLocked(GameState *state, const GameValue &vehicle, const GameValue &seat);
// vehicle lockTurret [path, flag] / vehicle lockedTurret path: the lock of
// the turret at the path; false when there is none.
GameValue VehLockTurret(GameState *state, const GameValue &vehicle, const GameValue &pathAndLock);
GameValue VehIsTurretLocked(GameState *state, const GameValue &vehicle, const GameValue &path);
// vehicle lock flag: "LOCKED" for true, "DEFAULT" for false; locked: the
// state is "LOCKED"; vehicle setVehicleLock name: the state of the name
// (case ignored), an unknown name changing nothing.
GameValue ObjLock(GameState *state, const GameValue &vehicle, const GameValue &lock);
GameValue ObjLocked(GameState *state, const GameValue &vehicle);
GameValue VehSetLock(GameState *state, const GameValue &vehicle, const GameValue &name);
