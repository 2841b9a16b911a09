#pragma once
// Script commands that make an object speak a configured sound, and the
// target of a script camera.
#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/gameValue.hpp"

// speaker say sound, say2D and say3D: the speaker (an object, or [speaker,
// addressee]) plays the sound (a name, or [name, titles distance] or [name,
// titles distance, speed]; 100 m and speed 1 when not given) through a
// sound entity that follows it, its titles shown within the distance. say
// plays it flat while a camera effect has the view and positional
// otherwise; say2D always flat, say3D always positional. A missing or
// destroyed speaker says nothing; malformed arrays report DIM or TYPE, the
// sound array checked from its last element to its first.
GameValue ObjSay(GameState *state, const GameValue &speaker, const GameValue &sound);
GameValue ObjSay2D(GameState *state, const GameValue &speaker, const GameValue &sound);
GameValue ObjSay3D(GameState *state, const GameValue &speaker, const GameValue &sound);

// camTarget camera: the object the camera is aimed at, objNull for none or
// one that has gone; nil for an object that is no camera.
GameValue CamGetTargetObj(GameState *state, const GameValue &camera);
