#include "kovelize/gameDefinitions.hpp"

#include <cstdio>

#include "El/ParamFile/paramFile.hpp"

const char *GameConfigFileName = "Quillomere.cfg";

const char *GetScriptsFolder() { return "scripts\\"; }
const char *GetSaveGameExtension() { return "qls"; }
const char *GetConfigExtension() { return "cfg"; }
const char *GetParamsExtension() { return "par"; }

int ParseGameConfig(ParamFile &config) { return config.Parse(GameConfigFileName); }

void FlushConsole() { fflush(stderr); }
