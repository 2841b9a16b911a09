#pragma once
// Game definitions the converter gives the engine code: folder names and
// file extensions. (The save extension is the engine's own, in
// lib/Ui/menuGlobals.hpp; the profile folder names are in
// Es/Framework/appInfo.hpp; the user configuration file is read by
// lib/Engine/userConfig.hpp.)

const char *GetScriptsFolder();      // "scripts\"
const char *GetConfigExtension();    // "cfg"
const char *GetParamsExtension();    // "par"
// Flushes standard error (the main menu display calls it).
void FlushConsole();
