#pragma once
// The script commands that read and change the state of single objects and
// units: whether they live, can move or fire, their fuel, cargo, rating,
// skill, captive state and score, the weapons, magazines and items of their
// primary weapons, the free seats of a vehicle and who sits in it; they
// make an entity fire, and compare OBJECT and GROUP values. Each command is
// the callback of its row in the game's command tables
// (gameCommandTables.hpp).
//
// An object of the wrong class (or null) gives the command's neutral answer
// silently. Numbers that would go into the engine's state (fuel, cargo,
// rating, captive number, score) change nothing when they are not finite
// or, where an integer is taken, do not fit one.
#include "El/Evaluator/gameState.hpp"

// ---- state ----
// alive: not destroyed; false for null.
GameValue ObjAlive(GameState *state, const GameValue &object);
// local: the object is simulated by this machine; false for null.
GameValue ObjIsLocal(GameState *state, const GameValue &object);
// morale: the commanding brain's morale; 0 without a brain.
GameValue ObjMorale(GameState *state, const GameValue &object);
// canMove / canFire: not destroyed and the entity's own tests (canFire of
// its primary weapons).
GameValue ObjCanMove(GameState *state, const GameValue &object);
GameValue ObjCanFire(GameState *state, const GameValue &object);
// fleeing: not destroyed and the group of its commanding unit flees.
GameValue ObjFlee(GameState *state, const GameValue &object);
// canUnloadInCombat: the transport type's "unloadInCombat".
GameValue ObjCanUnloadInCombat(GameState *state, const GameValue &object);

// ---- fuel and cargo ----
// object setFuel f: the tank filled to f x the type's "fuelCapacity".
GameValue ObjSetFuel(GameState *state, const GameValue &object, const GameValue &fuel);
// fuel: the fuel over the type's "fuelCapacity"; 1 without a capacity.
GameValue ObjFuel(GameState *state, const GameValue &object);
// object setFuelCargo / setRepairCargo / setAmmoCargo f: the supply's store
// becomes f x the type's "transportFuel" / "transportRepair" /
// "transportAmmo".
GameValue ObjSetFuelCargo(GameState *state, const GameValue &object, const GameValue &amount);
GameValue ObjSetRepairCargo(GameState *state, const GameValue &object, const GameValue &amount);
GameValue ObjSetAmmoCargo(GameState *state, const GameValue &object, const GameValue &amount);
// clearWeaponCargo / clearMagazineCargo: the supply's weapons / magazines
// go.
GameValue ObjClearWeaponCargo(GameState *state, const GameValue &object);
GameValue ObjClearMagazineCargo(GameState *state, const GameValue &object);
// vehicle emptyPositions kind: the free seats of the kind ("driver",
// "gunner", "commander", "cargo", without case); 0 for another kind.
GameValue ObjEmptyPosns(GameState *state, const GameValue &object, const GameValue &kind);

// ---- weapons of the primary holder ----
GameValue ObjSelectWeapon(GameState *state, const GameValue &object, const GameValue &muzzle);
GameValue VehGetCurrentWeapon(GameState *state, const GameValue &object);
GameValue VehGetCurrentMagazine(GameState *state, const GameValue &object);
GameValue ObjGetPrimaryWeapon(GameState *state, const GameValue &object);
GameValue ObjGetSecondaryWeapon(GameState *state, const GameValue &object);
GameValue ObjGetAllWeapons(GameState *state, const GameValue &object);
GameValue ObjGetAllItems(GameState *state, const GameValue &object);
// magazines: the type names of the magazines with rounds left.
GameValue ObjGetAllMagazines(GameState *state, const GameValue &object);
GameValue ObjSomeAmmo(GameState *state, const GameValue &object);
// object ammo muzzle: the rounds of the magazine in the first slot of the
// muzzle; 0 for none.
GameValue ObjAmmo(GameState *state, const GameValue &object, const GameValue &muzzle);
GameValue ObjHasWeapon(GameState *state, const GameValue &object, const GameValue &weapon);
// removeAllWeapons / removeAllItems of a person; the weapon displays are
// refreshed afterwards when the person is the camera's controlling unit's.
GameValue ObjRemoveAllWeapons(GameState *state, const GameValue &object);
GameValue ObjRemoveAllItems(GameState *state, const GameValue &object);
// object fire muzzle, object fire [muzzle, mode, magazine].
GameValue ObjFire(GameState *state, const GameValue &object, const GameValue &muzzle);
GameValue ObjFireEx(GameState *state, const GameValue &object, const GameValue &what);

// ---- the unit ----
GameValue ObjExperience(GameState *state, const GameValue &object);
GameValue ObjAddExperience(GameState *state, const GameValue &object, const GameValue &amount);
// skill: 1 for a player's unit or with the difficulty option "UltraAI";
// else the brain's ability.
GameValue ObjGetAbility(GameState *state, const GameValue &object);
GameValue ObjSetAbility(GameState *state, const GameValue &object, const GameValue &ability);
GameValue ObjSetCaptive(GameState *state, const GameValue &object, const GameValue &captive);
GameValue ObjCaptive(GameState *state, const GameValue &object);
GameValue ObjCaptiveInt(GameState *state, const GameValue &object);
// addScore / addLiveStats: the unit's row of the mission statistics; only
// on the server or for the rows of players.
GameValue ObjAddScore(GameState *state, const GameValue &object, const GameValue &score);
GameValue ObjAddLiveStats(GameState *state, const GameValue &object, const GameValue &amount);
// score: the total of the unit's row; 0 without one.
GameValue ObjGetScore(GameState *state, const GameValue &object);

// ---- crew and comparisons ----
// crew: the crew members in crew order; a soldier lists itself.
GameValue ObjListIn(GameState *state, const GameValue &object);
// unit in vehicle: the unit's vehicle (its person on foot) is the object.
GameValue ObjIn(GameState *state, const GameValue &unit, const GameValue &vehicle);
GameValue ObjCmpE(GameState *state, const GameValue &a, const GameValue &b);
GameValue ObjCmpNE(GameState *state, const GameValue &a, const GameValue &b);
GameValue GrpCmpE(GameState *state, const GameValue &a, const GameValue &b);
GameValue GrpCmpNE(GameState *state, const GameValue &a, const GameValue &b);
