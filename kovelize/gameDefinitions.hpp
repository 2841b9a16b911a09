#pragma once
// Game definitions the converter gives the engine code: file extensions.
// (The scripts folder is the engine's own, GetScriptsFolder in
// lib/Ui/missionResources.hpp, as is the save extension, in
// lib/Ui/menuGlobals.hpp; the profile folder names are in
// Es/Framework/appInfo.hpp; the user configuration file is read by
// lib/Engine/userConfig.hpp.)

const char *GetConfigExtension();    // "cfg"
const char *GetParamsExtension();    // "par"
// Flushes standard error (the main menu display calls it).
void FlushConsole();
