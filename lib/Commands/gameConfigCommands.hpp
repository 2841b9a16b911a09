#pragma once
// The script commands that reach the configuration: the roots of the global
// configuration, of the mission's and of the campaign's description
// ("configFile", "missionConfigFile", "campaignConfigFile"), the steps to a
// member by name (">>" and "/", one routine) and by index ("select"), the
// base class ("inheritsFrom"), and the reading of texts and arrays
// ("getText", "getArray"). Each is the callback of its row in the game's
// command tables (gameCommandTables.hpp); every failed step gives the empty
// CONFIG value.
#include "El/Evaluator/gameState.hpp"
#include "El/ParamFile/paramFile.hpp"

// The member of that name in the class itself or through its base classes,
// never its outer classes, under the configuration's default visibility
// filter; names compare ignoring case. A value entry reports "'%s' is not a
// class ('%s' accessed)" and gives the empty pair, as a missing member does
// without a report.
ParamEntryPtr FindConfigMember(const ParamEntry &entry, const char *name);

// ---- roots ----
GameValue ConfigGetRoot(GameState *state);
GameValue ConfigMissionGetRoot(GameState *state);
GameValue ConfigCampaignGetRoot(GameState *state);

// ---- steps ----
// CONFIG >> STRING and CONFIG / STRING.
GameValue ConfigGetEntry(GameState *state, const GameValue &config, const GameValue &name);
// CONFIG select SCALAR: the own entry at the index rounded to the nearest
// integer (halves to even); an index outside the own entries (or not a
// number that names one) sets GEN.
GameValue ConfigSelect(GameState *state, const GameValue &config, const GameValue &index);
// inheritsFrom CONFIG: the base class, with its path built from the tree.
GameValue ConfigGetBase(GameState *state, const GameValue &config);
// configName CONFIG: the entry's name as the configuration spells it; ""
// without an entry.
GameValue ConfigGetName(GameState *state, const GameValue &config);

// ---- reading ----
// The text of a text (or expression) entry, a "$STR" key through the string
// table; "" for anything else.
GameValue ConfigGetText(GameState *state, const GameValue &config);
// The number of a value entry (a text reads as its number); 0 for a null
// entry, a class or an array.
GameValue ConfigGetNumber(GameState *state, const GameValue &config);
// The array entry as a script array to any depth (texts as strings, numbers
// as scalars); [] for anything else.
GameValue ConfigGetArray(GameState *state, const GameValue &config);

// ---- kinds and comparisons ----
// The number of entries of a class; 0 for a missing entry or a value.
GameValue ConfigCount(GameState *state, const GameValue &config);
// Whether the entry exists and is a class, an array, a number (float or
// integer) or a text.
GameValue ConfigIsClass(GameState *state, const GameValue &config);
GameValue ConfigIsArray(GameState *state, const GameValue &config);
GameValue ConfigIsNumber(GameState *state, const GameValue &config);
GameValue ConfigIsText(GameState *state, const GameValue &config);
// The same path ignoring case (IsEqualTo), and its negation.
GameValue ConfigCmpE(GameState *state, const GameValue &a, const GameValue &b);
GameValue ConfigCmpNE(GameState *state, const GameValue &a, const GameValue &b);
