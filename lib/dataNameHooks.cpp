/*
 * Keeps one program-wide pointer to the data name functions; it is never null, because installing
 * null restores the base object.
 */
#include "lib/dataNameHooks.hpp"

namespace {
constinit DataNameFunctions BaseDataNameFunctions;
constinit DataNameFunctions *InstalledDataNameFunctions = &BaseDataNameFunctions;
} // namespace

DataNameFunctions &GetDataNameFunctions() { return *InstalledDataNameFunctions; }

void SetDataNameFunctions(DataNameFunctions *functions) {
  InstalledDataNameFunctions = functions ? functions : &BaseDataNameFunctions;
}
