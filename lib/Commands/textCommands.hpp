#pragma once
// The script commands that build texts: format, localize, loadFile and the
// mission's required-version check, with the shared helpers that give a
// packed colour to scripts and name the folder of saved unit states. Each
// command is the callback of its row in the game's command tables
// (gameCommandTables.hpp).
#include "El/Evaluator/gameState.hpp"
#include "El/Math/color.hpp"

// The longest text format builds (its buffer of 2048 keeps a terminator).
constexpr int FormatTextLimit = 2047;

// Appends [r, g, b, a], each channel of the packed ARGB colour over 255.
void PackedColorToArray(GameArrayType &array, PackedColor color);
// The user folder, "Saved\" and the campaign's base folder: where saved
// unit states and identities live.
RString GetStatusDirectory();

// Turns a version text into a number for the required-version check. The
// reader in use answers 0 for every text, so no mission is refused; a test
// installs another one. Answers the previous reader.
using VersionReader = float (*)(const char *version);
VersionReader SetVersionReader(VersionReader reader);
// The program's version text.
constexpr const char *ProgramVersionText = "1.02";

GameValue StrFormat(GameState *state, const GameValue &operand);
GameValue StrLocalize(GameState *state, const GameValue &text);
GameValue RequiredVersion(GameState *state, const GameValue &version);
// The whole content of a file named relative to the working folder (banks
// included); empty text when it cannot be opened. A name that is absolute,
// names a drive or climbs out with ".." is not opened.
GameValue StringLoad(GameState *state, const GameValue &name);
