/*
 * Supplies two fixed file extensions and a flush of standard error.
 */
#include "kovelize/gameDefinitions.hpp"

#include <cstdio>

const char *GetConfigExtension() { return "cfg"; }
const char *GetParamsExtension() { return "par"; }

void FlushConsole() { fflush(stderr); }
