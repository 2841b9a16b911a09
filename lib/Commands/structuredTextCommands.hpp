#pragma once
// The script commands of structured text values (image, text, parseText,
// setAttributes, composeText, formatText) and of the colour teams of the
// player's group (assignTeam, unassignTeam, dissolveTeam). Each is the
// callback of its row in the game's command tables (gameCommandTables.hpp).
#include "El/Evaluator/gameState.hpp"

// A TEXT holding a new free picture node whose "image" is the name.
GameValue TxtImage(GameState *state, const GameValue &picture);
// A TEXT holding a new free plain run of the text.
GameValue TxtText(GameState *state, const GameValue &text);
// A TEXT holding a new free section parsed from the markup (empty for "").
GameValue TxtParse(GameState *state, const GameValue &markup);
// The node of the TEXT (its own, shared) or a new run of the STRING, with
// the attributes of [name, value, ...] set in order: the TEXT. An odd
// count reports DIM (count, 2) and gives a TEXT without node; an element
// that is no STRING the type error and nil.
GameValue TxtSetAttributes(GameState *state, const GameValue &text, const GameValue &attributes);
// A new root with each STRING or TEXT piece as a child (a TEXT's own node);
// another type reports the type error (STRING|TEXT expected) and gives a
// TEXT without node. Nil passes and adds nothing.
GameValue TxtCompose(GameState *state, const GameValue &pieces);
// [format, argument, ...] through CreateTextFormatted with plain literal
// pieces: a TEXT argument gives its own node, anything else a plain run of
// its text. An empty array reports DIM (0, 2) and gives a TEXT without
// node; a format that is no STRING the type error and nil.
GameValue TxtFormat(GameState *state, const GameValue &arguments);

// The teams of the in-game interface: "MAIN" 0, "RED" 1, "GREEN" 2,
// "BLUE" 3, "YELLOW" 4 (case ignored). They sort the units of the player's
// group, the group of the unit the camera's object is controlled by; a
// unit of another group, an unknown name, no interface or no such group
// change nothing.
GameValue TeamAssign(GameState *state, const GameValue &object, const GameValue &team);
GameValue TeamUnassign(GameState *state, const GameValue &object);
// Every unit of the named team goes back to MAIN.
GameValue TeamDissolve(GameState *state, const GameValue &team);
