#pragma once
// The script commands that change what an entity carries and how it moves
// and looks: weapons and magazines of its primary weapons, cargo of its
// supply store, magazines re-issued from the campaign's weapon pool, moves
// and gestures, the forced mimic of a soldier's face and the exchangeable
// textures. Each is the callback of its row in the game's command tables
// (gameCommandTables.hpp); none reports anything but setObjectTexture's
// malformed operands.
#include "El/Evaluator/gameState.hpp"

// ---- weapons and magazines of the primary weapons ----
// The weapons state GetPrimaryTurret answers (a person's own, a vehicle's
// primary gunner turret or its own); nothing for an entity without one.
// After a change the weapon displays are refreshed when the camera's unit
// is this entity or sits in it.
// The weapon of the name, its slots loaded, then every weapon reloaded.
GameValue ObjAddWeapon(GameState *state, const GameValue &object, const GameValue &weapon);
// The first weapon of the name (case ignored) with its slots; a weapon is
// selected anew.
GameValue ObjRemoveWeapon(GameState *state, const GameValue &object, const GameValue &weapon);
// A new full magazine of the name's type, then every weapon reloaded.
GameValue ObjAddMagazine(GameState *state, const GameValue &object, const GameValue &magazine);
// The first magazine of the type name (case ignored), taken out of every
// slot that held it; an ARRAY names no magazine.
GameValue ObjRemoveMagazine(GameState *state, const GameValue &object, const GameValue &magazine);
// Every magazine of the type name.
GameValue ObjRemoveMagazines(GameState *state, const GameValue &object, const GameValue &magazine);

// ---- moves and gestures (an EntityAI; only soldiers play them) ----
// The move behind the current one; the move now, the queued ones dropped;
// the move at once, without transition.
GameValue ObjPlayMove(GameState *state, const GameValue &object, const GameValue &move);
GameValue ObjPlayMoveNow(GameState *state, const GameValue &object, const GameValue &move);
GameValue ObjSwitchMove(GameState *state, const GameValue &object, const GameValue &move);
// The gesture with and without transition.
GameValue ObjPlayGesture(GameState *state, const GameValue &object, const GameValue &gesture);
GameValue ObjSwitchGesture(GameState *state, const GameValue &object, const GameValue &gesture);

// ---- looks ----
// The forced mimic of a soldier's face ("" clears it).
GameValue ObjSetMimic(GameState *state, const GameValue &object, const GameValue &mimic);
// [index, picture]: the exchangeable texture at the rounded index becomes
// the picture (FindPicture, then the texture bank); an index outside the
// entity's list, or a picture name FindPicture refuses, changes nothing.
// Another length reports DIM (found, 2), a first element that is no
// number or a second that is no text the type error.
GameValue ObjSetTexture(GameState *state, const GameValue &object, const GameValue &texture);

// ---- cargo and the weapon pool ----
// [name, count]: count (rounded) weapons of the type, or full magazines,
// into the supply store of an entity that is not destroyed, whatever room
// it has and without telling other machines. Anything else does nothing.
GameValue ObjAddWeaponCargo(GameState *state, const GameValue &object, const GameValue &cargo);
GameValue ObjAddMagazineCargo(GameState *state, const GameValue &object, const GameValue &cargo);
// A person's magazines re-issued from the campaign's weapon pool of the
// current mission, when the campaign keeps one: the pool and the person's
// own magazines together give the primary weapon's magazines (at most 4
// main slots' worth), the secondary weapon's, hand grenades for the main
// slots left and the handgun's; what is left (and what the person
// refused) is the pool again. A magazine type that takes no slots of the
// kind gives none.
GameValue ObjWeaponsFromPool(GameState *state, const GameValue &object);
