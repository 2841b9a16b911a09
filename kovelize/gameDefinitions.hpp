#pragma once
// Game definitions the converter gives the engine code: folder names and
// file extensions. (The profile folder names are in Es/Framework/appInfo.hpp;
// the user configuration file is read by lib/Engine/userConfig.hpp.)

const char *GetScriptsFolder();      // "scripts\"
const char *GetSaveGameExtension();  // "qls"
const char *GetConfigExtension();    // "cfg"
const char *GetParamsExtension();    // "par"
// Flushes standard error (the main menu display calls it).
void FlushConsole();
