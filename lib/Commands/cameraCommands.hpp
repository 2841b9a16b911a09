#pragma once
// The camera commands: script cameras are made and destroyed, their current
// and prepared parameters set, committed over a time and preloaded; the
// player's view is switched to an object; camera effects and scene preloads
// are started. Each is the callback of its row in the game's command tables
// (gameCommandTables.hpp). A command on an object that is no camera holder
// does nothing and gives its default (nil for the two state queries). An
// array that is malformed reports DIM or TYPE and changes nothing; a number
// that is not finite changes nothing.
#include "El/Evaluator/gameState.hpp"
#include "El/Math/math3dP.hpp"

class CameraHolder;

// The position of the offset (engine axes) against the holder's current
// target: turned by the target object's orientation made upright and added
// to its position, else added to the target position. The upright frame
// keeps the object's heading; an object whose direction points straight up
// or down takes its heading from its aside axis, and one whose aside axis is
// vertical too the world's axes.
Vector3P CameraRelativePosition(const CameraHolder &camera, const Vector3P &offset);

// ---- creation ----
GameValue CamCreate(GameState *state, const GameValue &type, const GameValue &position);
GameValue CamDestroy(GameState *state, const GameValue &camera);

// ---- state ----
GameValue CamCommitted(GameState *state, const GameValue &camera);
GameValue CamPreloaded(GameState *state, const GameValue &camera);

// ---- the current set ----
GameValue CamSetPos(GameState *state, const GameValue &camera, const GameValue &position);
GameValue CamSetRelPos(GameState *state, const GameValue &camera, const GameValue &offset);
GameValue CamSetFOV(GameState *state, const GameValue &camera, const GameValue &fov);
GameValue CamSetFocus(GameState *state, const GameValue &camera, const GameValue &focus);
GameValue CamSetDir(GameState *state, const GameValue &camera, const GameValue &angle);
GameValue CamSetDive(GameState *state, const GameValue &camera, const GameValue &angle);
GameValue CamSetBank(GameState *state, const GameValue &camera, const GameValue &angle);
GameValue CamSetTargetObj(GameState *state, const GameValue &camera, const GameValue &target);
GameValue CamSetTargetVec(GameState *state, const GameValue &camera, const GameValue &target);
GameValue CamCommit(GameState *state, const GameValue &camera, const GameValue &seconds);

// ---- the prepared set ----
GameValue CamPreparePos(GameState *state, const GameValue &camera, const GameValue &position);
GameValue CamPrepareRelPos(GameState *state, const GameValue &camera, const GameValue &offset);
GameValue CamPrepareFOV(GameState *state, const GameValue &camera, const GameValue &fov);
GameValue CamPrepareFocus(GameState *state, const GameValue &camera, const GameValue &focus);
GameValue CamPrepareDir(GameState *state, const GameValue &camera, const GameValue &angle);
GameValue CamPrepareDive(GameState *state, const GameValue &camera, const GameValue &angle);
GameValue CamPrepareBank(GameState *state, const GameValue &camera, const GameValue &angle);
GameValue CamPrepareTargetObj(GameState *state, const GameValue &camera, const GameValue &target);
GameValue CamPrepareTargetVec(GameState *state, const GameValue &camera, const GameValue &target);
GameValue CamCommitPrepared(GameState *state, const GameValue &camera, const GameValue &seconds);
GameValue CamPreloadPrepared(GameState *state, const GameValue &camera, const GameValue &seconds);

// ---- commands, the construction camera, views and effects ----
GameValue CamCommand(GameState *state, const GameValue &camera, const GameValue &text);
GameValue CamConstructParams(GameState *state, const GameValue &camera, const GameValue &params);
GameValue ObjSwitchCamera(GameState *state, const GameValue &object, const GameValue &type);
// The name of the camera view (CameraTypeNames): during a switch the type
// switched to once the switch is more than half done, else the one switched
// from; "" for a type no row names.
GameValue ObjGetCamera(GameState *state);
GameValue ObjCameraEffect(GameState *state, const GameValue &object, const GameValue &effect);
// preloadCamera: whether the scene around the position is ready.
GameValue CamPreload(GameState *state, const GameValue &position);
