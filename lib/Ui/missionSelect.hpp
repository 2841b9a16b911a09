#pragma once
// The display open on top, message boxes on it, and making a mission
// current from its folder name or from the path of one of its files.

#include <cstdint>

#include "Es/Strings/rString.hpp"
#include "lib/Ui/uiDisplays.hpp"

// The last display of the chain that starts at the world's current display;
// null without a world or display.
Display *GetTopmostDisplay();
// Shows a message box on the topmost display; false when none is open.
bool ShowMsgBox(RString text, int32_t flags, int32_t idd);
bool ShowMsgBoxLocalized(int32_t stringId, int32_t flags, int32_t idd);

// Names and paths are worked on up to this many characters; longer ones
// answer false and change nothing.
constexpr int MissionNameMaxLength = 255;

// name is "mission.world" with anything after a further "." dropped. True
// when the mission was made current in the subfolder.
bool SelectMissionInFolder(RString name, RString subfolder);
// In the single-player missions subfolder.
bool SelectMission(RString name);
// path names a file in a mission folder, inside a campaign
// ("campaigns\c\missions\m.w\file") or not ("missions\m.w\file"); the
// campaign and the mission become current.
bool SelectMissionByPath(RString path);
