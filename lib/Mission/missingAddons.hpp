#pragma once
// The localised text that lists missing addons, shared by the mission
// template's check and the entity creators' warning. Its string id is bound
// by the mission subsystem; until then the text is empty.
#include "Es/Strings/rString.hpp"

RString MissingAddonsText();
