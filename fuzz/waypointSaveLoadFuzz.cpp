// A group's saved waypoint of any shape (the save-game form, with its
// effects) loaded in both passes; a loaded waypoint is saved again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Mission/arcadeTemplate.hpp"

namespace {

constexpr char WaypointFuzzConfig[] = "class CfgWorlds {};";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngineConfigArchive(WaypointFuzzConfig, 0, data, size, [](ParamArchiveLoad &ar) {
    WaypointInfo waypoint;
    if (!FuzzLoadBothPasses(ar, waypoint, "Waypoint")) return;
    std::string text;
    (void)FuzzSaveText(waypoint, text);
  });
}
