// The global record, built on first use.
#include "lib/World/glob.hpp"

#include "El/ParamArchive/paramArchive.hpp"

namespace {
int32_t GlobTimeNow() { return Glob().time; }
} // namespace

constinit std::atomic<GlobalRecord *> GGlobRecord{nullptr};

GlobalRecord &GlobBuild() {
  static GlobalRecord record;
  // Saved times are relative to the game time from now on.
  static const bool clockInstalled = (SetArchiveClock(&GlobTimeNow), true);
  (void)clockInstalled;
  GGlobRecord.store(&record, std::memory_order_release);
  return record;
}

constinit uint8_t GAppModeFlag = 1;
