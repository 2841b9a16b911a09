#include "kovelize/gameDefinitions.hpp"

#include <cstdio>

const char *GetScriptsFolder() { return "scripts\\"; }
const char *GetConfigExtension() { return "cfg"; }
const char *GetParamsExtension() { return "par"; }

void FlushConsole() { fflush(stderr); }
