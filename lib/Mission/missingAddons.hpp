#pragma once
// The localised text that lists missing addons, shared by the mission
// template's check and the entity creators' warning (its string id is bound
// by the mission subsystem; until then the text is empty), and the check of
// the addons a mission or save needs.
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"

RString MissingAddonsText();

// Appends to missing every required name that no class of "CfgPatches" in
// the global configuration carries (names compare without case; a name is
// added once). Without "CfgPatches" every name is missing.
void CheckMissingAddOns(const AutoArray<RString> &required, AutoArray<RString> &missing);
