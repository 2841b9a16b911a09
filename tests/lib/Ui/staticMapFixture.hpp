#pragma once
// The configuration of a map control for the tests: its class with every
// key the map reads and "CfgInGameUI" >> "IslandMap", each key replaceable.
#include <map>
#include <string>

namespace staticmaptest {

using Keys = std::map<std::string, std::string>;

// The keys of a class as text; a value "-" leaves the key out.
inline std::string KeysText(const Keys &keys) {
  std::string text;
  for (const auto &[key, value] : keys)
    if (value != "-") text += key + " = " + value + ";\n";
  return text;
}

inline const char *const SymbolClassNames[] = {
    "Tree",       "SmallTree",   "Bush",     "Cross", "Rock",    "Bunker",   "Fortress",         "Fountain",
    "ViewTower",  "Lighthouse",  "Quay",     "BusStop", "Transmitter", "Stack", "Watertower",   "Church",
    "Chapel",     "Fuelstation", "Hospital", "Ruin",  "Tourism", "Waypoint", "WaypointCompleted"};

// The map control class (named name) with every key the map reads, the
// test's keys replacing them; extra is put inside the class as it stands.
inline std::string MapClassText(const Keys &own = {}, const std::string &extra = "",
                                const std::string &name = "RscMap") {
  Keys keys = {{"type", "100"}, {"idc", "51"}, {"x", "0"}, {"y", "0"}, {"w", "1"}, {"h", "1"},
               {"scaleMin", "0.1"}, {"scaleMax", "1.0"}, {"scaleDefault", "0.5"}, {"maxSatelliteAlpha", "0.8"},
               {"alphaFadeStartScale", "0.3"}, {"alphaFadeEndScale", "0.6"}, {"colorInactive[]", "{1, 1, 1, 0.5}"},
               {"showCountourInterval", "0"}};
  for (const char *pts : {"Sea", "Txt", "CLn", "Exp", "Cost", "For", "ForEdge", "Road", "Obj"})
    keys[std::string("ptsPerSquare") + pts] = "4";
  for (const char *color : {"colorOutside", "colorSea", "colorForest", "colorRocks", "colorCountlines",
                            "colorCountlinesWater", "colorMainCountlines", "colorMainCountlinesWater",
                            "colorForestBorder", "colorRocksBorder", "colorPowerLines", "colorRailWay", "colorNames",
                            "colorLevels"})
    keys[std::string(color) + "[]"] = "{0, 0, 1, 1}";
  for (const char *font : {"Label", "Grid", "Units", "Names", "Info", "Level"}) {
    keys[std::string("font") + font] = "\"PlainFont\"";
    keys[std::string("sizeEx") + font] = "0.04";
  }
  for (const auto &[key, value] : own) keys[key] = value;
  std::string text = "class " + name + " {\n" + KeysText(keys);
  for (const char *symbol : SymbolClassNames)
    text += std::string("class ") + symbol +
            " { icon = \"map\\tree\"; color[] = {1, 0, 0, 1}; size = 20; coefMin = 0.5; coefMax = 4; importance = 1; };\n";
  return text + extra + "};\n";
}

// "CfgInGameUI" >> "IslandMap" with every key, the test's keys replacing
// them; extra is put inside "CfgInGameUI" as it stands.
inline std::string IslandMapText(const Keys &own = {}, const std::string &extra = "") {
  Keys keys = {{"iconPlayer", "\"p\""}, {"iconSelect", "\"s\""}, {"iconCamera", "\"c\""}, {"iconSensor", "\"n\""},
               {"size", "16"}, {"sizeLeader", "20"}, {"sizePlayer", "24"}, {"texturePath", "\"path\""},
               {"texturePathDone", "\"done\""}, {"sizePath", "1"}, {"sizePathDone", "1"},
               {"colorMe[]", "{1, 0, 0, 1}"}, {"colorMe2[]", "{0, 0, 1, 1}"}, {"blinkingPeriodMe", "-"}};
  for (const char *color :
       {"colorFriendly", "colorEnemy", "colorCivilian", "colorNeutral", "colorUnknown", "colorPlayable", "colorSelect",
        "colorSensor", "colorDragging", "colorExposureEnemy", "colorExposureUnknown", "colorTracks", "colorRoads",
        "colorMainRoads", "colorTracksFill", "colorRoadsFill", "colorMainRoadsFill", "colorGrid", "colorGridMap",
        "colorCheckpoints", "colorCamera", "colorMissions", "colorActiveMission", "colorPath", "colorPathDone",
        "colorInfoMove", "colorGroups", "colorActiveGroup", "colorSync", "colorLabelBackground"})
    keys[std::string(color) + "[]"] = "{0, 1, 0, 1}";
  for (const auto &[key, value] : own) keys[key] = value;
  return "class CfgInGameUI { class IslandMap {\n" + KeysText(keys) + "};\n" + extra + "};\n";
}

} // namespace staticmaptest
