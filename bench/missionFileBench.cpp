// Loading a large mission file (300 groups of 10 units and 6 waypoints,
// about 5 MB of text) into a template, every pass with the derived data
// from a small configuration, beside parsing the same text into a class
// tree alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Mission/missionTemplate.hpp"

namespace {

// Generates a mission in memory, saves it to text once through the archive classes, and times
// reading that text back. The first benchmark to run builds the text before its timed loop, and
// both then read the same static string. The load runs the archive's two passes into a new
// template, while the floor stops at the class tree, so the difference is roughly the cost of
// filling the template.
constexpr int FileBenchGroups = 300, FileBenchUnits = 10, FileBenchWaypoints = 6;

constexpr char FileBenchConfig[] = R"(
class CfgVehicles { class SoldierA { icon = "soldier"; mapSize = 6; vehicleClass = "Men"; }; };
class CfgVehicleIcons { soldier = "\data\soldier.paa"; };
class CfgMarkers { class Flag { icon = "\data\flag.paa"; size = 32; color[] = {1, 0, 0, 1}; }; };
)";

// The phrase repeated to about the length (the texts of a mission's init
// statements and descriptions).
std::string FileBenchLongText(size_t length, const char *phrase) {
  // Only whole phrases are added, so the text can run past length: 600 with the 21-character init
  // phrase gives 29 copies, 609 characters. The phrase must not be empty, or the loop would not
  // end.
  std::string text;
  while (text.size() < length) text += phrase;
  return text;
}

const std::string &FileBenchText() {
  static const std::string text = [] {
    // The configuration stays loaded after this lambda, because the timed loads take their derived
    // data from it.
    Pars().Clear();
    (void)Pars().ParseText(FileBenchConfig, std::strlen(FileBenchConfig), "config.cpp");
    ArcadeTemplate mission;
    mission.groups.Resize(FileBenchGroups);
    int id = 0;
    for (int g = 0; g < FileBenchGroups; ++g) {
      ArcadeGroup &group = mission.groups[g];
      group.side = g % 2;
      group.units.Resize(FileBenchUnits);
      for (int u = 0; u < FileBenchUnits; ++u) {
        ArcadeUnit &unit = group.units[u];
        // Ids run on across the groups, 0 to 2999, so no two units share one.
        unit.id = id++;
        unit.vehicle = "SoldierA";
        unit.side = group.side;
        unit.position = Vector3P(float(g) * 10.0f, 0, float(u) * 3.0f);
        unit.init = RString(FileBenchLongText(600, "this allowFleeing 0; ").c_str());
        unit.description = RString(FileBenchLongText(300, "A rifleman of the first platoon. ").c_str());
        unit.rank = u % 7;
      }
      group.waypoints.Resize(FileBenchWaypoints);
      for (int w = 0; w < FileBenchWaypoints; ++w) {
        ArcadeWaypoint &wp = group.waypoints[w];
        wp.position = Vector3P(float(g) * 10.0f + float(w), 0, 100.0f + float(w));
        wp.type = WaypointInfo::TypeMove;
        wp.expCond = "true";
        wp.expActiv = "reached = true";
        wp.description = RString(FileBenchLongText(300, "Move on to the next crossing. ").c_str());
        wp.effects.title = "Moving";
      }
    }
    ArcadeTemplateParams params;
    params.noAddOnsUpdate = true;
    params.noSyncRepair = true;
    ParamArchiveSave ar(11, &params);
    (void)ar.SerializeObject("Mission", mission, 1);
    QOStrStream out;
    (void)ar.SaveStream(out);
    // Copied by size into a string of its own, since out ends with the lambda.
    return std::string(out.Data(), out.DataSize());
  }();
  return text;
}

void BM_LoadMissionFile(benchmark::State &state) {
  const std::string &text = FileBenchText();
  for (auto _ : state) {
    ArcadeTemplateParams params;
    QIStrStream in(text.data(), uint32_t(text.size()));
    ParamArchiveLoad ar(in, &params);
    ArcadeTemplate mission;
    // SetPass comes before each SerializeObject, and both passes share one archive and one
    // template, so the second works on what the first filled in.
    for (int pass = 1; pass <= 2; ++pass) {
      ar.SetPass(pass);
      (void)ar.SerializeObject("Mission", mission, 1);
    }
    benchmark::DoNotOptimize(mission.nextVehicleId);
  }
  state.counters["bytes"] = double(text.size());
}

void BM_ParseMissionText_Floor(benchmark::State &state) {
  const std::string &text = FileBenchText();
  for (auto _ : state) {
    // A new ParamFile per iteration lets each parse start from an empty tree; destroying it is
    // timed too, as is destroying the template in the load.
    ParamFile file;
    benchmark::DoNotOptimize(file.ParseText(text.data(), text.size(), "mission.zxm"));
  }
}

} // namespace

BENCHMARK(BM_LoadMissionFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseMissionText_Floor)->Unit(benchmark::kMillisecond);
