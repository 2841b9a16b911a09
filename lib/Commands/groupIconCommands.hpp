#pragma once
// The script commands on a group's map icons (its GroupMarkers): adding an
// icon of a "cfgGroupIcons" class, changing and removing the icons of an
// id, reading them back, reading the icon parameters and clearing the
// icons. Each command is the callback of its row in the game's command
// tables (gameCommandTables.hpp). A group that no longer exists reads as
// none: the adder answers -1, the readers [], the others do nothing.
//
// Offsets are [x, y] as scripts give them; the icon keeps y negated, and
// the readers negate it back, so scripts read the values they gave.
#include "El/Evaluator/gameState.hpp"

// group addGroupIcon [class] or [class, [x, y]]: the new icon's id, -1 for
// another size (unreported), a class that is no STRING (reported) or a
// class without a picture. Offsets that cannot be read are reported and
// stay 0; the icon is added all the same.
GameValue AddGroupIcon(GameState *state, const GameValue &group, const GameValue &icon);
// group setGroupIcon [id], [id, class] or [id, class, [x, y]]: every icon
// of the id takes the class's picture, name, shadow and size (with one
// element: none, "", no shadow, size 32) and, with three elements, the
// offsets; with fewer it keeps its offsets. An id that is no number is
// reported; a class without a picture changes nothing.
GameValue SetGroupIcon(GameState *state, const GameValue &group, const GameValue &icon);
// Drops the icons of the id (rounded); ids are never given again.
GameValue RemoveGroupIcon(GameState *state, const GameValue &group, const GameValue &id);
// group getGroupIcon id: [class, [x, y]] of the first icon of the rounded
// id; [] for none.
GameValue GetGroupIcon(GameState *state, const GameValue &group, const GameValue &id);
// [[id, class, [x, y]], ...] in the icons' order.
GameValue GetGroupIcons(GameState *state, const GameValue &group);
// [marker colour, text, scale, icons shown, waypoints shown, waypoint
// colour]; colours as [r, g, b, a], each channel packed to a byte first.
GameValue GetGroupIconParams(GameState *state, const GameValue &group);
// group setGroupIconParams [colour, text, scale, visible, second flag,
// second colour]: the six icon parameters; elements that are missing, of
// the wrong type (reported) or colours that do not read keep their
// defaults (white, "", 1, true, false, black) while the others are still
// read, from the last to the first. [] changes nothing; more than six
// elements set every default.
GameValue SetGroupIconParams(GameState *state, const GameValue &group, const GameValue &params);
// Drops every icon; the id counter and the parameters stay.
GameValue ClearGroupIcons(GameState *state, const GameValue &group);
