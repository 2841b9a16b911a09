#pragma once
// Script commands that read and change where an object stands, where it
// faces, how fast it moves and how damaged it is. Positions are script
// arrays [x, z, height]; directions compass degrees; velocities [vx, vz, vy]
// in m/s; speeds km/h. A null or unsuitable object gives the neutral result
// silently; a non-finite number in a setter's operand changes nothing.
#include "El/Evaluator/gameState.hpp"

GameValue ObjGetPos(GameState *state, const GameValue &object);
GameValue ObjGetPosASL(GameState *state, const GameValue &object);
GameValue ObjGetDir(GameState *state, const GameValue &object);
GameValue ObjGetVelocity(GameState *state, const GameValue &object);
GameValue ObjGetSpeed(GameState *state, const GameValue &object);
GameValue ObjGetDammage(GameState *state, const GameValue &object);
GameValue AirportGetSide(GameState *state, const GameValue &index);

GameValue ObjSetPos(GameState *state, const GameValue &object, const GameValue &position);
GameValue ObjSetPosASL(GameState *state, const GameValue &object, const GameValue &position);
GameValue ObjSetDir(GameState *state, const GameValue &object, const GameValue &angle);
GameValue ObjSetVelocity(GameState *state, const GameValue &object, const GameValue &velocity);
GameValue ObjSetDammage(GameState *state, const GameValue &object, const GameValue &damage);
GameValue ObjAllowDamage(GameState *state, const GameValue &object, const GameValue &allow);
GameValue ObjSetHit(GameState *state, const GameValue &object, const GameValue &hit);
GameValue ObjCanStand(GameState *state, const GameValue &object);
GameValue ObjHandsHit(GameState *state, const GameValue &object);
GameValue ObjSetFlyingHeight(GameState *state, const GameValue &object, const GameValue &height);
GameValue ObjLandAt(GameState *state, const GameValue &object, const GameValue &airport);
GameValue ObjAssignToAirport(GameState *state, const GameValue &object, const GameValue &airport);

