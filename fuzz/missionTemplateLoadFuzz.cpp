// A mission file of any shape loaded into a template with its params, in
// both passes, against a configuration of addons, vehicle and marker
// classes: the addon check, every record with its derived data, and the id
// repairs after the load. A loaded template is checked and saved again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Mission/missionTemplate.hpp"

namespace {

constexpr char MissionFuzzConfig[] = R"(
class CfgPatches { class PatchA { units[] = {"SoldierA"}; }; };
class CfgVehicles { class SoldierA { icon = "soldier"; mapSize = 6; vehicleClass = "Men"; };
  class ModuleA { vehicleClass = "Modules"; }; };
class CfgVehicleIcons { soldier = "\data\soldier.paa"; };
class CfgMarkers { class Flag { icon = "\data\flag.paa"; size = 32; color[] = {1, 0, 0, 1}; }; };
class CfgMarkerColors { class Default { color[] = {0, 0, 0, 1}; }; };
class CfgMarkerBrushes { class Solid { drawBorder = 0; texture = ""; }; };
)";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngineConfigArchive(MissionFuzzConfig, 0, data, size, [](ParamArchiveLoad &ar) {
    ArcadeTemplateParams params;
    ar.SetParams(&params);
    ArcadeTemplate mission;
    if (!FuzzLoadBothPasses(ar, mission, "Mission")) return;
    (void)mission.CheckMission(false, false);
    ArcadeTemplateParams saveParams;
    ParamArchiveSave save(11, &saveParams);
    (void)save.SerializeObject("Mission", mission, 1);
  });
}
