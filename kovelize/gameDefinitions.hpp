#pragma once
// Game definitions the converter gives the engine code: folder names, file
// extensions and the user configuration file. (The profile folder names are
// in Es/Framework/appInfo.hpp.)
class ParamFile;

const char *GetScriptsFolder();      // "scripts\"
const char *GetSaveGameExtension();  // "qls"
const char *GetConfigExtension();    // "cfg"
const char *GetParamsExtension();    // "par"
// The user configuration file, relative to the working folder.
extern const char *GameConfigFileName;
// Parses the user configuration file (with the preprocessor) into config;
// the parser's result.
[[nodiscard]] int ParseGameConfig(ParamFile &config);
// Flushes standard error (the main menu display calls it).
void FlushConsole();
