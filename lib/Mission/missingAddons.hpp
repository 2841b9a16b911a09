#pragma once
// The localised text that lists missing addons, shared by the mission
// template's check and the entity creators' warning, the check of the
// addons a mission or save needs, and the formatting of the localised
// warnings that take one argument.
#include "El/QStream/qstream.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"

class World;

// The archive error of a load that found required addons missing.
constexpr LSError MissingAddOnsError = LSError(11);

// The localised text of "STR_MSG_ADDON_MISSING" (empty without one).
RString MissingAddonsText();

// Appends to missing every required name that no entry of "CfgPatches" in
// the global configuration names (names compare without case; a name is
// added once); the world first activates the required addons. Without
// "CfgPatches" every name is missing. A non-empty result is logged as
// "Missing addons detected:" and one "  %s" line per name.
void CheckMissingAddOns(const AutoArray<RString> &required, AutoArray<RString> &missing);
// The same with the world that activates them and the world name it is
// given (the form above: GWorld and the mission header's world).
void CheckMissingAddOns(const AutoArray<RString> &required, AutoArray<RString> &missing, World *world,
                        const RString &worldName);
// True when none is missing; otherwise the warning of FormatMissingAddOns.
bool CheckAddOns(const AutoArray<RString> &required);
// MissingAddonsText directly followed by the names, ", " between them.
RString FormatMissingAddOns(const AutoArray<RString> &names);

// The localised text of the key with its one argument put in place of its
// first "%s" or "%d" ("%%" gives "%"); the text is never used as a format,
// so a table's other directives stay as they are.
RString FormatLocalizedWithText(const char *key, const RString &argument);

// Adds the name unless an equal one (without case) is listed.
void AddAddOnName(AutoArray<RString> &list, const RString &name);
