#pragma once
// The script commands that keep a mission's progress in the current user's
// profile: named keys ("activeKeys", an array of texts in the order of
// activation, each name once without regard to ASCII case) and armory
// points ("armoryPoints"). Each call parses the profile's parameter file
// anew and the writers save it whole under its own name, so nothing is kept
// between calls. Without a current user or a parameter file nothing is
// stored or found, and no file is created. Each command is the callback of
// its row in the game's command tables (gameCommandTables.hpp).
#include "El/Evaluator/gameState.hpp"

// Appends the key to "activeKeys" (made when missing) unless it is already
// there; an "activeKeys" that is not an array is left alone.
GameValue KeyActivate(GameState *state, const GameValue &key);
// Whether a text element of "activeKeys" equals the key without ASCII case.
GameValue IsKeyActive(GameState *state, const GameValue &key);
// "armoryPoints" becomes the number.
GameValue SetArmoryPoints(GameState *state, const GameValue &points);
// The number of the profile's "armoryPoints"; 0 without a profile or the
// entry.
GameValue GetArmoryPoints(GameState *state);
