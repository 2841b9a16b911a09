#pragma once
// The configuration of a map control for the tests: its class with every
// key the map reads and "CfgInGameUI" >> "IslandMap", each key replaceable;
// and the test of a map over a world of 128 land squares of 50 m on an
// 800 x 600 2D area.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "lib/Landscape/landscape.hpp"
#include "lib/Ui/controlFactory.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/staticMap.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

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

class StaticMapTest : public uitest::UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    previousWorld = GWorld;
    GWorld = &world;
    world.SetCurrentWorldName(RString("Testland"));
    previousLandscape = GLandscape;
    Load();
    land = std::make_unique<Landscape>(GEngine, nullptr, true);
    ASSERT_TRUE(land->SetDimensions(128, 128, 256, 256, 50));
    GLandscape = land.get();
    previousCursor = {GInput().cursorX, GInput().cursorY};
    MouseAt(0.5f, 0.5f);
  }
  void TearDown() override {
    map = nullptr;
    GInput().cursorX = previousCursor.first, GInput().cursorY = previousCursor.second;
    GLandscape = previousLandscape;
    land.reset();
    GWorld = previousWorld;
    UiTest::TearDown();
  }
  // The configuration: the world, the island map and the map class.
  void Load(const std::string &mapClass = MapClassText(), const std::string &islandMap = IslandMapText()) {
    Config(worldtest::WorldConfigText(
               {{"DefaultWorld", {}},
                {"Testland", {{"centerPosition[]", "{7000, 200}"}, {"gridNumbersOverLines", "1"}}}}) +
           islandMap + mapClass);
  }
  // The map the factory makes of "RscMap".
  CStaticMap *Make() {
    ControlCreator create = GetControlCreator(CTMap);
    Control *control = create ? create(nullptr, 51, *(Pars() >> "RscMap")) : nullptr;
    map = dynamic_cast<CStaticMap *>(control);
    return map.GetRef();
  }
  // The mouse cursor at the screen point.
  static void MouseAt(float x, float y) { GInput().cursorX = 2 * x - 1, GInput().cursorY = 2 * y - 1; }

  banktest::FrameLines frame;
  World world;
  std::unique_ptr<Landscape> land;
  Ref<CStaticMap> map;

private:
  World *previousWorld = nullptr;
  Landscape *previousLandscape = nullptr;
  std::pair<float, float> previousCursor;
};

} // namespace staticmaptest
