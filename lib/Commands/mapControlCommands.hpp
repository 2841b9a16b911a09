#pragma once
// The script commands that draw on a map control, animate it and read what
// it shows under the mouse. Each is the callback of its row in the game's
// command tables (gameCommandTables.hpp). A control that is no map
// (CStaticMap) makes each return at once with its zero result, before its
// array is looked at. Drawing goes straight to the map (scripts call them
// from its drawing event) and nothing is kept.
#include "El/Evaluator/gameState.hpp"

// map drawLine / drawArrow [from, to, colour]: a line (with an arrow head
// at "to") between the map's points of the two world positions.
GameValue MapDrawLine(GameState *state, const GameValue &map, const GameValue &line);
GameValue MapDrawArrow(GameState *state, const GameValue &map, const GameValue &line);
// map drawIcon [texture, colour, position, width, height, angle (degrees),
// text, shadow], 6 to 8 elements read from the last: the texture name goes
// through "CfgVehicleIcons"; a texture that does not load draws nothing.
GameValue MapDrawIcon(GameState *state, const GameValue &map, const GameValue &icon);
// map drawEllipse / drawRectangle [center, a, b, angle (degrees), colour,
// fill texture], 5 or 6 elements read from the last: without a fill name
// (or with "") the outline, else the shape filled with the texture.
GameValue MapDrawEllipse(GameState *state, const GameValue &map, const GameValue &shape);
GameValue MapDrawRectangle(GameState *state, const GameValue &map, const GameValue &shape);
// map ctrlMapAnimAdd [seconds, zoom, position]: queues a phase of the map's
// animation that many seconds after the last one.
GameValue UIMapAnimAdd(GameState *state, const GameValue &map, const GameValue &phase);
// What the map shows under the mouse: ["unit", vehicle or person],
// ["vehicle" | "vehicleGroup" | "object", object], ["waypoint", [group,
// index]] (main map only), ["trigger", trigger], ["marker", name]; the kind
// alone when its index no longer names an entry, [] for nothing.
GameValue UIMapMouseOver(GameState *state, const GameValue &map);
// map ctrlMapCursor [type, name]: the map's cursor of the type (exactly
// "Arrow" .. "Raise3D") becomes the named cursor class. The array is
// checked before the control.
GameValue SetMapCursor(GameState *state, const GameValue &map, const GameValue &cursor);
