/*
 * Holds the one hook object that judges names taken from data, and adds the working-folder check
 * to its answer.
 */
#include "lib/Engine/dataNameHooks.hpp"

#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/paths.hpp"

namespace {
constinit DataNameFunctions BaseDataNameFunctions;
constinit DataNameFunctions *InstalledDataNameFunctions = &BaseDataNameFunctions;
constexpr const char *RefusedDataNameText = "Name %s refused: it leads outside the working folder";
} // namespace

DataNameFunctions &GetDataNameFunctions() { return *InstalledDataNameFunctions; }

void SetDataNameFunctions(DataNameFunctions *functions) {
  InstalledDataNameFunctions = functions ? functions : &BaseDataNameFunctions;
}

bool AcceptDataFileName(const char *name) {
  if (!GetDataNameFunctions().AcceptFileName(name)) return false;
  // Runs only after the hook has accepted, so a hook can narrow what may be opened but not widen
  // it.
  if (Platform::IsSafeDataName(name)) return true;
  LogErrorLine(RefusedDataNameText, name);
  return false;
}
