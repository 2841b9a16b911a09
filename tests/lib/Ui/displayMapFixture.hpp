#pragma once
// The map display's test set-up: the resource class "RscDisplayMainMap"
// with every control and object the display gives a meaning, the display
// made from it, and a living player with his unit in a West group, the
// camera on him.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Buildings/detector.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Ui/animatedMapObjects.hpp"
#include "lib/Mission/missionMarkers.hpp"
#include "lib/Ui/controlObjectContainer.hpp"
#include "lib/Ui/displayGear.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/staticMapMain.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/Ui/warrant.hpp"
#include "lib/World/glob.hpp"
#include "Es/Platform/files.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiMission.hpp"
#include "lib/Scene/camera.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/archiveText.hpp"
#include "tests/lib/Ui/missionResourcesFixture.hpp"
#include "tests/lib/Ui/staticMapFixture.hpp"
#include "tests/lib/Ui/userFolderFixture.hpp"
#include "tests/support/tempDir.hpp"
#include "lib/Engine/userConfig.hpp"


namespace displaymaptest {

using staticmaptest::Keys;

// "RscDisplayMainMap": the map as type 100, the briefing, its buttons, ten
// radio buttons, the texts, the warrant, the panel 76 inside a group, the
// texture button, the briefing title and the objects; extra goes into the
// class as it stands.
inline std::string DisplayClassText(const std::string &extra = "") {
  std::string controls = staticmaptest::MapClassText({{"type", "100"}}, "", "Map");
  controls += "class Briefing { type = 9; idc = 56; x = 0; y = 0; w = 0.3; h = 0.3; };\n";
  for (int idc : {57, 58, 59, 60, 107, 108, 109, 110, 111, 112})
    controls += "class Button" + std::to_string(idc) + " { type = 1; idc = " + std::to_string(idc) +
                "; x = 0.9; y = 0.9; w = 0.05; h = 0.05; text = \"\"; };\n";
  for (int idc = 63; idc <= 72; ++idc)
    controls += "class Radio" + std::to_string(idc) + " { type = 1; idc = " + std::to_string(idc) +
                "; x = 0.9; y = 0; w = 0.05; h = 0.05; text = \"\"; };\n";
  for (int idc : {73, 75, 114})
    controls += "class Text" + std::to_string(idc) + " { type = 0; idc = " + std::to_string(idc) +
                "; x = 0.9; y = 0.5; w = 0.05; h = 0.05; text = \"\"; };\n";
  controls += "class Warrant { type = 99; idc = 74; x = 0; y = 0; w = 0.5; h = 0.5; sizeEx = 0.04; "
              "color[] = {1, 1, 1, 1}; };\n";
  controls += "class Group { type = 15; idc = 20; x = 0.8; y = 0.8; w = 0.1; h = 0.1; class controls {"
              " class Panel { type = 0; idc = 76; x = 0; y = 0; w = 0.1; h = 0.1; text = \"\"; }; }; };\n";
  std::string objects;
  for (int idc : {101, 102, 103, 104, 105, 106})
    objects += "class Object" + std::to_string(idc) + " { type = 82; idc = " + std::to_string(idc) +
               "; x = 0; y = 0; z = 0.2; xBack = 0; yBack = 0; zBack = 0.4; inBack = 1; enableZoom = 1; };\n";
  return "class RscDisplayMainMap { idd = 12; " + extra + "\nclass controls {\n" + controls + "};\nclass objects {\n" +
         objects + "};\n};\n";
}

class DisplayMapTest : public staticmaptest::StaticMapTest {
protected:
  void SetUp() override {
    StaticMapTest::SetUp();
    previousMission = Glob().header.mission;
    Glob().header.mission = "Night Raid";
    LoadIntoStringtableText("");
    LoadDisplay();
  }
  void TearDown() override {
    display = nullptr;
    ClearStringtables();
    Glob().header.mission = previousMission;
    StaticMapTest::TearDown();
  }
  void LoadDisplay(const std::string &extra = "") {
    Config(worldtest::WorldConfigText({{"DefaultWorld", {}}, {"Testland", {}}}) + staticmaptest::IslandMapText() +
           DisplayClassText(extra));
  }
  DisplayMap *Open() {
    display = new DisplayMap("RscDisplayMainMap");
    return display.GetRef();
  }
  // The string table: the display's own texts, each standing for its key,
  // then the lines given ("KEY,text" each).
  static void LoadIntoStringtableText(const std::string &lines) {
    std::string csv = "LANGUAGE,English\n";
    for (const char *key : {"STR_RADIO_UNASSIGNED", "STR_RADIO_ALPHA", "STR_ARCMAP_SHOW_TEXTURES",
                            "STR_ARCMAP_HIDE_TEXTURES"})
      csv += std::string(key) + "," + key + "\n";
    csv += "STR_MAIN_RANK,Rank: %s\nSTR_PRIVATE,Private\n" + lines;
    QIStrStream table(csv.data(), uint32_t(csv.size()));
    LoadIntoStringtable("Global", table, 0.0f, true, false);
  }
  RString Text(int idc) const {
    ITextContainer *text = GetTextContainer(display->GetCtrl(idc));
    return text ? text->GetText() : RString("<none>");
  }
  static std::string Str(const RString &s) { return s.Data() ? s.Data() : ""; }

  Ref<DisplayMap> display;
  RString previousMission;
};

// A living player with his unit in a group of the West, the camera on him.
class DisplayMapPlayerTest : public DisplayMapTest {
protected:
  void SetUp() override {
    DisplayMapTest::SetUp();
    type = new EntityAITypePlain(ParamEntryPtr());
    center = new AICenter(TWest);
    group = new AIGroup;
    (void)center->AddGroup(group, 1);
    person = new Person(nullptr, type, CreateObjectId{});
    unit = new AIUnit(person);
    person->SetUnit(unit);
    group->AddUnit(unit);
    world.SetRealPlayer(person);
    world.SetCameraOnObject(person);
  }
  void TearDown() override {
    display = nullptr;
    world.SetCameraOnObject(nullptr);
    world.SetRealPlayer(nullptr);
    person->SetBrain(nullptr);
    unit = nullptr;
    person = nullptr;
    group = nullptr;
    center = nullptr;
    DisplayMapTest::TearDown();
  }
  Ref<EntityAIType> type;
  Ref<AICenter> center;
  Ref<AIGroup> group;
  Ref<Person> person;
  Ref<AIUnit> unit;
};

} // namespace displaymaptest
