#pragma once
// The script commands of the campaign's weapon pool (weaponPool.hpp): its
// queries, additions and clearings, and the transfers of the whole pool
// into and out of an entity's cargo. Outside a campaign (no last mission in
// the history) each does nothing and the queries answer 0. Malformed
// operands do nothing and report nothing.
#include "El/Evaluator/gameState.hpp"

// queryWeaponPool / queryMagazinePool name: the count kept of the name
// (without case).
GameValue PoolQueryWeapons(GameState *state, const GameValue &name);
GameValue PoolQueryMagazines(GameState *state, const GameValue &name);
// addWeaponPool / addMagazinePool [name, n]: exactly a string and a number;
// n rounded to the nearest whole number and clamped to the 32-bit range (a
// value that is not a number adds nothing), then added and logged
// ("Weapons added to weapon pool - %s : %d", "Magazines added ...").
GameValue PoolAddWeapon(GameState *state, const GameValue &item);
GameValue PoolAddMagazine(GameState *state, const GameValue &item);
// clearWeaponPool / clearMagazinePool: the list emptied, logged.
GameValue PoolClearWeapons(GameState *state);
GameValue PoolClearMagazines(GameState *state);
// putWeaponPool entity: every entry goes with its count into the entity's
// cargo (forced, each logged), then both lists are empty. An entity
// without cargo takes nothing and the pool stays as it was.
GameValue PoolGetWeapons(GameState *state, const GameValue &object);
// pickWeaponPool entity: every cargo weapon and magazine joins the pool
// with count 1 (each logged), then the entity's cargo is emptied.
GameValue PoolSetWeapons(GameState *state, const GameValue &object);
