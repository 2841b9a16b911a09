#pragma once
// The commands that convert between camera, screen, map and world
// coordinates, and the one that moves the mouse pointer. UI points are
// [x, y] from 0 to 1 across the engine's 2D area; script positions are
// [x, north, height].
#include "El/Evaluator/gameState.hpp"

// [x, y, z] relative to the scene camera (right, up, forward) as a world
// position with its height above the surface; [0, 0, 0] without camera
// and after a DIM or TYPE error.
GameValue PosCameraToWorld(GameState *state, const GameValue &point);
// The point [x, y, 0] of the ground or the sea seen at the UI point; []
// without camera, after an error and for a view that meets neither.
GameValue ScreenToWorld(GameState *state, const GameValue &point);
// The world point [x, y, 0] / [x, y] a map control shows at the UI point;
// the zero result at once for a control that is no map.
GameValue MapPosScreenToWorld(GameState *state, const GameValue &map, const GameValue &point);
GameValue UIMapScreenToWorld(GameState *state, const GameValue &map, const GameValue &point);
// The UI point [x, y] where a map control shows the world position; [0, 0]
// for a control that is no map and for a position that does not read (the
// first reports its errors, the second not).
GameValue MapPosWorldToScreen(GameState *state, const GameValue &map, const GameValue &position);
GameValue UIMapWorldToScreen(GameState *state, const GameValue &map, const GameValue &position);
// The UI point [x, y] where the scene camera sees the world position; []
// for a point not in front of the camera, without camera and for a
// position that does not read (unreported). Points off the 2D area give
// values outside 0 .. 1.
GameValue WorldToScreen(GameState *state, const GameValue &position);
// Moves the UI cursor and the system pointer to the UI point: through the
// main window's client origin in window mode, else through the engine's
// screen offset, telling the engine's cursor operation.
GameValue SetMousePosition(GameState *state, const GameValue &point);
