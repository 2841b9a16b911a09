// The map display built from its resource class: the controls it makes by
// idc, its texts, the shown options and their archive, edge scrolling, the
// map cursor, the buttons and keys, and the calls it makes to the briefing.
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
#include "lib/Ui/controlObjectContainer.hpp"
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
std::string DisplayClassText(const std::string &extra = "") {
  std::string controls = staticmaptest::MapClassText({{"type", "100"}}, "", "Map");
  controls += "class Briefing { type = 9; idc = 56; x = 0; y = 0; w = 0.3; h = 0.3; };\n";
  for (int idc : {57, 58, 59, 60, 107})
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

TEST_F(DisplayMapTest, ConstructionMakesTheControlsByIdc) {
  DisplayMap *map = Open();
  EXPECT_NE(dynamic_cast<CStaticMapMain *>(map->GetCtrl(51)), nullptr) << "idc 51 although the class says 100";
  EXPECT_EQ(map->GetMap(), dynamic_cast<CStaticMapMain *>(map->GetCtrl(51)));
  EXPECT_NE(dynamic_cast<CWarrant *>(map->GetCtrl(74)), nullptr);
  ASSERT_NE(map->GetCtrl(76), nullptr) << "the panel is found through its group";
  EXPECT_TRUE(map->HasBriefingPanel());
  EXPECT_EQ(Str(Text(73)), "Night Raid");
  EXPECT_EQ(Str(Text(114)), "") << "no player unit: no title";
  EXPECT_EQ(map->GetObject(104), nullptr);
  EXPECT_TRUE(map->GetSaveParams());
  EXPECT_FALSE(map->GetXboxStyle());
  EXPECT_TRUE(map->IsMapShown());
  EXPECT_TRUE(map->IsCompassShown());
  EXPECT_TRUE(map->IsWatchShown());
  EXPECT_TRUE(map->IsGPSShown());
  EXPECT_FALSE(map->BriefingPanelShown()) << "the briefing starts hidden";
  const auto &calls = map->GetLaterCalls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "InitBriefing"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "BuildWeaponsInfo"), 1);
}

TEST_F(DisplayMapTest, ObjectiveChangeWithTheMapClosedRebuildsThePlanOnTheNextReset) {
  DisplayMap *map = Open();
  CHTML *briefing = dynamic_cast<CHTML *>(map->GetCtrl(56));
  ASSERT_NE(briefing, nullptr);
  const char page[] = "<a name=\"__PLAN\"></a>\nold\n<a name=\"OBJ_1\"></a>\nfirst\n";
  briefing->LoadFromText(page, strlen(page));
  map->OnObjectiveChanged();
  EXPECT_TRUE(map->IsPlanPending());
  EXPECT_EQ(briefing->GetFields(0).size(), 1u) << "not rebuilt while the map is closed";
  map->ResetView();
  EXPECT_FALSE(map->IsPlanPending());
  ASSERT_EQ(briefing->GetFields(0).size(), 3u) << "the old plan emptied, the objective's line added";
  EXPECT_STREQ(briefing->GetFields(0)[2].text.Data(), "first");

  ASSERT_TRUE(briefing->SwitchSection("__PLAN"));
  const size_t calls = map->GetLaterCalls().size();
  map->RebuildPlan();
  ASSERT_EQ(map->GetLaterCalls().size(), calls + 1);
  EXPECT_EQ(map->GetLaterCalls().back(), "ShowSection __PLAN") << "a rebuild of the shown plan shows it again";
}

TEST_F(DisplayMapTest, TheResourceKeysReplaceTheDefaults) {
  LoadDisplay("saveParams = 0; xboxStyle = 1;");
  DisplayMap *map = Open();
  EXPECT_FALSE(map->GetSaveParams());
  EXPECT_TRUE(map->GetXboxStyle());
}

TEST_F(DisplayMapTest, TheTexturesButtonTogglesTheTerrainAndItsText) {
  DisplayMap *map = Open();
  const bool before = map->GetMap()->ShowsTerrain();
  map->OnButtonClicked(107);
  EXPECT_NE(map->GetMap()->ShowsTerrain(), before);
  const std::string first = Str(Text(107));
  map->OnButtonClicked(107);
  EXPECT_EQ(map->GetMap()->ShowsTerrain(), before);
  const std::string second = Str(Text(107));
  EXPECT_NE(first, second);
  EXPECT_TRUE((first == "STR_ARCMAP_SHOW_TEXTURES" && second == "STR_ARCMAP_HIDE_TEXTURES") ||
              (second == "STR_ARCMAP_SHOW_TEXTURES" && first == "STR_ARCMAP_HIDE_TEXTURES"))
      << first << " / " << second;
  map->GetMap()->SetShowTerrain(true);
  map->UpdateTexturesButton();
  EXPECT_EQ(Str(Text(107)), "STR_ARCMAP_SHOW_TEXTURES");
}

TEST_F(DisplayMapTest, WithoutALivingPlayerEveryRadioButtonIsUnassigned) {
  DisplayMap *map = Open();
  map->UpdateRadioButtons();
  for (int idc = 63; idc <= 72; ++idc) EXPECT_EQ(Str(Text(idc)), "STR_RADIO_UNASSIGNED") << idc;
}

TEST_F(DisplayMapTest, WithThePanelHiddenUpAndDownWalkTheLinks) {
  DisplayMap *map = Open();
  map->GetMap()->ShowCtrl(false);
  ASSERT_FALSE(map->BriefingPanelShown());
  EXPECT_TRUE(map->OnKeyDown(200));
  EXPECT_TRUE(map->OnKeyDown(208));
  const auto &calls = map->GetLaterCalls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "SelectMarkerLink -1");
  EXPECT_EQ(calls.back(), "SelectMarkerLink 1");

  map->ShowBriefing(true);
  const size_t made = map->GetLaterCalls().size();
  (void)map->OnKeyDown(200);
  EXPECT_EQ(map->GetLaterCalls().size(), made) << "with the panel shown the key goes on to the container";
}

TEST_F(DisplayMapTest, ButtonOneClosesWithExitCodeOne) {
  DisplayMap *map = Open();
  map->OnButtonClicked(1);
  EXPECT_EQ(map->GetExitCode(), 1);
}

TEST_F(DisplayMapTest, TheGearButtonInTheBriefingOpensTheGear) {
  DisplayMap *map = Open();
  map->OnButtonClicked(112);
  EXPECT_EQ(map->GetLaterCalls().back(), "DisplayGear");
}

// ---- options ----

struct DisplayMapOptionsProbe : SerializeClass {
  DisplayMap *display = nullptr;
  LSError Serialize(ParamArchive &ar) override { return display->SerializeOptions(ar); }
};

TEST_F(DisplayMapTest, OptionsAreWrittenInOrderThenTheMap) {
  DisplayMapOptionsProbe probe;
  probe.display = Open();
  const std::string text = testsupport::ArchiveSaveText(probe);
  size_t at = 0;
  for (const char *key : {"showMap", "showWatch", "showCompass", "showGPS", "class Map"}) {
    const size_t found = text.find(key, at);
    ASSERT_NE(found, std::string::npos) << key << " in order in " << text;
    at = found;
  }
}

TEST_F(DisplayMapTest, AnOldProfileReadsTheDefaultsAndAFailureKeepsTheOptions) {
  DisplayMapOptionsProbe probe;
  probe.display = Open();
  ASSERT_EQ(testsupport::ArchiveLoadText("version=1;class Map{};", probe), LSOK);
  EXPECT_TRUE(display->IsMapShown());
  EXPECT_TRUE(display->IsWatchShown());
  EXPECT_TRUE(display->IsCompassShown());
  EXPECT_FALSE(display->IsGPSShown());

  banktest::FrameLines lines;
  EXPECT_NE(testsupport::ArchiveLoadText("version=1;showMap=0;showWatch=0;class showCompass{};class Map{};", probe), LSOK);
  EXPECT_TRUE(lines.Has("ar.Serialize(\"showCompass\", _showCompass, 1, true)"));
  EXPECT_TRUE(display->IsMapShown()) << "a failed load leaves the options as they were";
  EXPECT_TRUE(display->IsWatchShown());
}

TEST_F(DisplayMapTest, TheObjectsStateGoesToTheProfileUnderMainMap) {
  testsupport::TempDir documents;
  uitest::UserFolderScope folder(documents.Path().string());
  const std::string path = Str(GetCurrentUserParamsPath());
  ASSERT_FALSE(path.empty());
  std::ofstream(path, std::ios::binary) << "keep = 7;\n";
  {
    Ref<DisplayMap> saved = new DisplayMap("RscDisplayMainMap");
    EXPECT_NE(saved->GetObject(102), nullptr);
    EXPECT_EQ(saved->GetObject(104), nullptr) << "no notepad";
  }
  ParamFile profile;
  ASSERT_EQ(profile.Parse(path.c_str()), LSOK);
  EXPECT_TRUE(profile.FindEntry("keep")) << "the other keys stay";
  ParamEntryPtr mainMap = profile.FindEntry("MainMap");
  ASSERT_TRUE(mainMap && mainMap->IsClass());
  for (const char *name : {"Compass", "Watch", "WalkieTalkie", "Warrant", "GPS2"})
    EXPECT_TRUE(mainMap->FindEntry(name)) << name;
  EXPECT_FALSE(mainMap->FindEntry("Notepad"));

  LoadDisplay("saveParams = 0;");
  std::ofstream(path, std::ios::binary) << "keep = 8;\n";
  { Ref<DisplayMap> unsaved = new DisplayMap("RscDisplayMainMap"); }
  ParamFile untouched;
  ASSERT_EQ(untouched.Parse(path.c_str()), LSOK);
  EXPECT_FALSE(untouched.FindEntry("MainMap")) << "saveParams off writes nothing";
}

// ---- the frame ----

TEST_F(DisplayMapTest, TheCursorAtTheEdgeScrollsTheMap) {
  EngineViewSettings view = engine.GetViewSettings();
  view.uiTopLeftX = view.uiTopLeftY = 0;
  view.uiBottomRightX = view.uiBottomRightY = 1;
  engine.SetViewSettings(view);
  DisplayMap *map = Open();
  CStaticMap *control = map->GetMap();
  control->SetScale(0.1f);
  control->CenterOn(Vector3P(3200, 0, 3200), false);
  struct Case {
    const char *label;
    float x, y, dx;
    float topLeft, bottomRight;
  };
  const float edge = 0.003f * std::exp(0.5f);
  const Case cases[] = {
      {"at the left edge", 0.005f, 0.5f, edge, 0, 1},
      {"in the middle", 0.5f, 0.5f, 0, 0, 1},
      {"at the right edge", 0.995f, 0.5f, -edge, 0, 1},
      {"an area without width counts as the full screen", 0.005f, 0.5f, edge, 0.3f, 0.3f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    view.uiTopLeftX = c.topLeft, view.uiBottomRightX = c.bottomRight;
    engine.SetViewSettings(view);
    control->CenterOn(Vector3P(3200, 0, 3200), false);
    MouseAt(c.x, c.y);
    const float before = control->GetOffsetX();
    map->OnSimulate(nullptr);
    EXPECT_NEAR(control->GetOffsetX() - before, c.dx, 1e-6f);
    EXPECT_TRUE(std::isfinite(control->GetOffsetX()));
  }
  EXPECT_NEAR(edge, 0.0049461638f, 1e-7f);
}

TEST_F(DisplayMapTest, WithoutAMapItemTheMapIsHiddenAndTheCursorLeftAlone) {
  Config(worldtest::WorldConfigText({{"DefaultWorld", {}}, {"Testland", {}}}) + staticmaptest::IslandMapText() +
         DisplayClassText() + "class CfgWrapperUI { class Cursors { class Arrow {}; class Track {}; class Scroll {}; }; };");
  DisplayMap *map = Open();
  CStaticMap *control = map->GetMap();
  control->SetPos(0, 0, 0.5f, 0.5f);
  MouseAt(0.25f, 0.25f);
  map->OnDraw(nullptr, 1);
  EXPECT_FALSE(control->IsVisible());
  EXPECT_EQ(map->GetCursorKind(), -1);
  EXPECT_EQ(Str(Text(75)), "----") << "no camera object";
}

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

TEST_F(DisplayMapPlayerTest, TheBriefingTitleNamesThePlayerHisGroupAndNumber) {
  group->SetDebugName("Alpha Black");
  LoadIntoStringtableText("STR_BRIEFING,%s - %s - %d\n");
  Open();
  const std::string expected = Str(person->GetPersonName()) + " - Alpha Black - " + std::to_string(unit->GetUnitNumber());
  EXPECT_EQ(Str(Text(114)), expected);
}

TEST_F(DisplayMapPlayerTest, ATitleFormatOfOtherConversionsIsShownAsItStands) {
  LoadIntoStringtableText("STR_BRIEFING,%d of %s\n");
  Open();
  EXPECT_EQ(Str(Text(114)), "%d of %s");
}

TEST_F(DisplayMapPlayerTest, RadioButtonsShowTheFirstUsableTriggerOfTheirChannel) {
  LoadIntoStringtableText("STR_RADIO_CHARLIE,Charlie\nSTR_CALL,Call in\n");
  struct Trigger {
    ArcadeSensorActivation channel;
    const char *text;
  };
  const Trigger triggers[] = {{ASAAlpha, "First"}, {ASAAlpha, "Second"}, {ASABravo, "NuLL"},
                              {ASACharlie, ""},   {ASADelta, "@STR_CALL"}, {ASANone, "Not radio"}};
  std::vector<Ref<Detector>> made;
  for (const Trigger &t : triggers) {
    Ref<Detector> trigger = new Detector(type, nullptr, CreateObjectId{});
    trigger->SetActivation(t.channel, ASATPresent, true);
    trigger->SetText(RString(t.text));
    world.SensorsMap().Add(SoftLink<Object>(trigger));
    made.push_back(trigger);
  }
  DisplayMap *map = Open();
  map->UpdateRadioButtons();
  EXPECT_EQ(Str(Text(63)), "First") << "the earlier trigger of the mission wins";
  EXPECT_EQ(Str(Text(64)), "STR_RADIO_UNASSIGNED") << "\"null\" labels nothing";
  EXPECT_EQ(Str(Text(65)), "Charlie") << "an empty text gives the channel's own";
  EXPECT_EQ(Str(Text(66)), "Call in");
  EXPECT_EQ(Str(Text(67)), "STR_RADIO_UNASSIGNED");

  person->SetDead(true);
  map->UpdateRadioButtons();
  for (int idc = 63; idc <= 72; ++idc) EXPECT_EQ(Str(Text(idc)), "STR_RADIO_UNASSIGNED") << idc;
  person->SetDead(false);
  world.SensorsMap().Clear();
}

TEST_F(DisplayMapPlayerTest, APanelOfAnotherTypeIsReportedAndLeftAlone) {
  std::string text = DisplayClassText();
  const std::string panel = "class Panel { type = 0; idc = 76;";
  text.replace(text.find(panel), panel.size(), "class Panel { type = 1; idc = 76;");
  Config(worldtest::WorldConfigText({{"DefaultWorld", {}}, {"Testland", {}}}) + staticmaptest::IslandMapText() + text);
  DisplayMap *map = Open();
  ASSERT_NE(map->GetCtrl(76), nullptr);
  map->ShowBriefing(true);
  banktest::FrameLines lines;
  map->OnDraw(nullptr, 1);
  EXPECT_TRUE(lines.Has("ctrl->GetType() == 0"));
  EXPECT_TRUE(map->BriefingPanelShown()) << "a living player keeps the notepad";
}

// ---- the animated objects ----

TEST_F(DisplayMapTest, TheWatchAndTheCompassAreAnimatedZoomObjectsOfTheDisplay) {
  DisplayMap *map = Open();
  auto *watch = dynamic_cast<Watch *>(map->GetObject(101));
  auto *compass = dynamic_cast<Compass *>(map->GetObject(102));
  ASSERT_NE(watch, nullptr);
  ASSERT_NE(compass, nullptr);
  for (ControlObjectAnimated *object : {static_cast<ControlObjectAnimated *>(watch), static_cast<ControlObjectAnimated *>(compass)}) {
    EXPECT_TRUE(object->HasExtraSpecialFlag()) << "the zoom flag";
    EXPECT_EQ(object->GetInterface()->GetParent(), map);
  }
  EXPECT_EQ(watch->GetInterface()->GetIDC(), 101);
  EXPECT_EQ(compass->GetInterface()->GetIDC(), 102);
  EXPECT_NE(dynamic_cast<ControlObjectContainer *>(map->GetObject(103)), nullptr);
  EXPECT_EQ(dynamic_cast<ControlObjectAnimated *>(map->GetObject(103)), nullptr);
}

// The map keeps clear of a notepad model: a box of half size 0.1 placed in
// camera space.
class DisplayMapNotepadTest : public DisplayMapTest {
protected:
  void SetUp() override {
    DisplayMapTest::SetUp();
    _previousFolder = Platform::CurrentFolder();
    (void)Platform::SetCurrentFolder(dir.Path().string());
    dir.Write("data/pad.p3d", p3dwriter::WriteFile("MLOD", {boxmodels::Box(0.1f, 1, false)}));
  }
  void TearDown() override {
    display = nullptr;
    (void)Platform::SetCurrentFolder(_previousFolder);
    DisplayMapTest::TearDown();
  }
  // A notepad whose centre is the camera-space point (x, y, z).
  Ref<Notepad> Pad(float x, float y, float z) {
    const std::string text = "class Pad { model = \"data\\pad\"; scale = 1; position[] = {" + std::to_string(x) + ", " +
                             std::to_string(y) + ", " + std::to_string(z * 0.5f) + "}; selectionPaper = \"paper\"; };";
    EXPECT_EQ(padClass.ParseText(text.c_str(), text.size(), "pad.cpp"), LSOK);
    return new Notepad(display.GetRef(), 104, *(padClass >> "Pad"));
  }
  static void ExpectArea(const CStaticMap &map, float x, float y, float w, float h) {
    const Control::Rect area = map.GetMapArea();
    EXPECT_NEAR(area.x, x, 1e-5f);
    EXPECT_NEAR(area.y, y, 1e-5f);
    EXPECT_NEAR(area.w, w, 1e-5f);
    EXPECT_NEAR(area.h, h, 1e-5f);
  }

  modelcache::ModelCacheScope cache;
  testsupport::TempDir dir;
  ParamFile padClass;

private:
  std::string _previousFolder;
};

TEST_F(DisplayMapNotepadTest, TheMapTakesTheLargestStripBesideTheNotepad) {
  DisplayMap *map = Open();
  CStaticMap &control = *map->GetMap();
  map->UpdateMapArea();
  ExpectArea(control, 0, 0, 1, 1);

  // Right of the centre: the box's nearest left edge is x 0.2 at depth 1.1.
  Ref<Notepad> right = Pad(0.3f, 0, 1);
  ASSERT_NE(right->GetShape(), nullptr);
  map->SetNotepadObject(right);
  const float fovLeft = GEngine->GetViewSettings().fovLeft;
  ExpectArea(control, 0, 0, 0.5f + 2 * 0.2f / (1.1f * fovLeft), 1);

  right->GetInterface()->ShowCtrl(false);
  map->UpdateMapArea();
  ExpectArea(control, 0, 0, 1, 1);
  right->GetInterface()->ShowCtrl(true);

  // Reaching behind the viewer: no screen box, the whole rectangle.
  map->SetNotepadObject(Pad(0.3f, 0, 0.05f));
  ExpectArea(control, 0, 0, 1, 1);
  map->SetNotepadObject(nullptr);
  ExpectArea(control, 0, 0, 1, 1);
}

TEST_F(DisplayMapNotepadTest, ClosingTheDisplayReleasesTheLoadedCompassModel) {
  std::string text = DisplayClassText();
  const std::string object = "class Object102 { type = 82; idc = 102;";
  text.replace(text.find(object), object.size(), object + " model = \"data\\pad\";");
  Config(worldtest::WorldConfigText({{"DefaultWorld", {}}, {"Testland", {}}}) + staticmaptest::IslandMapText() + text);
  banktest::FrameLines lines;
  Ref<LODShapeWithShadow> model;
  {
    DisplayMap *map = Open();
    auto *compass = dynamic_cast<Compass *>(map->GetObject(102));
    ASSERT_NE(compass, nullptr);
    model = compass->GetShape();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(compass->_registeredCount, 1);
    display = nullptr;
  }
  EXPECT_EQ(model->_animationType, 2) << "the model was loaded for the compass";
  EXPECT_FALSE(lines.Has("_registeredCount == 0"));
  EXPECT_FALSE(lines.Has("Handler not present"));
  // Another compass registers with the same model again.
  Ref<Compass> again = new Compass(nullptr, -1, *(Pars() >> "RscDisplayMainMap" >> "objects" >> "Object102"), false);
  EXPECT_EQ(again->GetShape(), model.GetRef());
  EXPECT_EQ(again->_registeredCount, 1);
}

// The compass arrow of the player: the scene's camera gives the view.
class DisplayMapCompassTest : public DisplayMapPlayerTest {
protected:
  void SetUp() override {
    DisplayMapPlayerTest::SetUp();
    _previousScene = GScene;
    GScene = &scene;
    scene.cameraObject = &camera;
    _previousTime = Glob().time;
    Glob().time = 0;
  }
  void TearDown() override {
    Glob().time = _previousTime;
    GScene = _previousScene;
    DisplayMapPlayerTest::TearDown();
  }
  void Look(const Vector3P &direction) {
    Matrix4P frame = MIdentity;
    frame.SetDirectionAndUp(direction, Vector3P(0, 1, 0));
    camera.SetTransform(frame);
  }
  SceneDouble scene;
  Camera camera;

private:
  AbstractScene *_previousScene = nullptr;
  int32_t _previousTime = 0;
};

TEST_F(DisplayMapCompassTest, TheArrowTurnsTowardTheWaypointAtTwoRadiansPerSecond) {
  DisplayMap *map = Open();
  auto *compass = dynamic_cast<Compass *>(map->GetObject(102));
  ASSERT_NE(compass, nullptr);
  Look(Vector3P(1, 0, 0));
  EXPECT_NEAR(compass->PointerAngle(), 3.14159265f / 2, 1e-5f);

  person->SetPosition(Vector3P(0, 0, 0));
  for (int i = 0; i < 2; ++i) group->Waypoints().Access(i).position = Vector3P(0, 0, 100);
  group->SetMission(Mission(Mission::Arcade));
  group->SetCurrentWaypoint(1);
  ASSERT_EQ(group->GetCurrentWaypoint(), 1);
  Look(Vector3P(0, 0, 1));
  EXPECT_NEAR(compass->ArrowAngle(), 0, 1e-5f) << "the waypoint to the north";

  group->Waypoints()[1].position = Vector3P(0, 0, -100);
  float previous = 0;
  for (int frame = 1; frame <= 16; ++frame) {
    SCOPED_TRACE(frame);
    Glob().time += 100;
    EXPECT_NEAR(std::fabs(compass->ArrowAngle()), std::min(0.2f * float(frame), 3.14159265f), 1e-4f);
    EXPECT_LE(std::fabs(std::fabs(compass->GetArrowAngle()) - previous), 0.2f + 1e-4f) << "no jump";
    previous = std::fabs(compass->GetArrowAngle());
  }
  EXPECT_NEAR(previous, 3.14159265f, 1e-4f) << "due south at the 16th frame";
}

TEST_F(DisplayMapCompassTest, AUnitOfAnotherSubgroupFollowsItsCommandsDestination) {
  DisplayMap *map = Open();
  auto *compass = dynamic_cast<Compass *>(map->GetObject(102));
  ASSERT_NE(compass, nullptr);
  person->SetPosition(Vector3P(10, 0, 10));
  // The group's waypoint lies due east.
  for (int i = 0; i < 2; ++i) group->Waypoints().Access(i).position = Vector3P(100, 0, 10);
  group->SetMission(Mission(Mission::Arcade));
  group->SetCurrentWaypoint(1);
  Ref<AISubgroup> second = new AISubgroup;
  group->AddSubgroup(second);
  group->GetMainSubgroup()->RemoveUnit(unit);
  second->AddUnit(unit);
  ASSERT_NE(unit->GetSubgroup(), group->GetMainSubgroup());
  Look(Vector3P(0, 0, 1));
  EXPECT_EQ(compass->ArrowAngle(), 0.0f) << "no command: along the view, not to the group's waypoint";

  Command command;
  command._message = Command::Move;
  command._destination = Vector3P(10, 0, -50);
  second->ReceiveCommand(command);
  ASSERT_NE(second->GetCommand(), nullptr);
  Glob().time += 10000;
  EXPECT_NEAR(std::fabs(compass->ArrowAngle()), 3.14159265f, 1e-5f) << "the destination due south";
  second->RemoveUnit(unit);
  group->GetMainSubgroup()->AddUnit(unit);
}

TEST_F(DisplayMapCompassTest, WithoutAWaypointTheArrowFollowsTheView) {
  DisplayMap *map = Open();
  auto *compass = dynamic_cast<Compass *>(map->GetObject(102));
  ASSERT_NE(compass, nullptr);
  Look(Vector3P(1, 0, 0));
  EXPECT_NEAR(compass->ArrowAngle(), 0, 1e-5f) << "no mission: the view's own heading";
  EXPECT_NEAR(compass->GetArrowAngle(), 3.14159265f / 2, 1e-5f);
  world.SetCameraOnObject(nullptr);
  EXPECT_EQ(compass->ArrowAngle(), 0.0f) << "no camera unit";
}

TEST_F(DisplayMapTest, UnderTheGearDisplayOnlyTheMapIsDrawn) {
  DisplayMap *map = Open();
  Ref<Display> gear = new DisplayMap;
  gear->SetIDD(DisplayMap::GearIDD);
  map->SetChild(gear);
  map->OnDraw(nullptr, 1);
  EXPECT_EQ(Str(Text(75)), "") << "no grid reference";
  EXPECT_EQ(Str(Text(63)), "") << "no radio labels";
  EXPECT_TRUE(map->GetMap()->IsVisible()) << "the visibility is left as it was";
  map->SetChild(nullptr);
  map->OnDraw(nullptr, 1);
  EXPECT_EQ(Str(Text(75)), "----");
}

// ---- the service record ----

TEST_F(DisplayMapTest, TheServiceRecordDrawsItsLinesAndTheKillsTable) {
  DisplayMap *map = Open();
  auto *warrant = dynamic_cast<CWarrant *>(map->GetCtrl(74));
  ASSERT_NE(warrant, nullptr);
  const AIStatsCampaign previous = GStats._campaign;
  GStats._campaign._inCombat = 89;
  for (int &kill : GStats._campaign._kills) kill = 0;
  GStats._campaign._kills[5] = 2;
  engine.texts.clear();
  engine.lines.clear();
  warrant->Draw(nullptr, 0.5f);
  GStats._campaign = previous;

  const float l = 0.04f, x0 = 0, y0 = 0, w = 0.5f;
  auto at = [&](const std::string &text) -> const uitest::UiEngine::TextCall * {
    for (const auto &call : engine.texts)
      if (call.text == text) return &call;
    return nullptr;
  };
  ASSERT_NE(at("Rank: Private"), nullptr);
  EXPECT_FLOAT_EQ(at("Rank: Private")->y, y0);
  ASSERT_NE(at("Assignement: infantry"), nullptr);
  EXPECT_FLOAT_EQ(at("Assignement: infantry")->y, y0 + l);
  EXPECT_EQ(at("Number in group: 3"), nullptr) << "no player unit: no number line";
  ASSERT_NE(at("In combat: 1 minutes"), nullptr);
  EXPECT_FLOAT_EQ(at("In combat: 1 minutes")->y, y0 + 3 * l) << "moved up by a line without a unit";
  ASSERT_NE(at("Kills:"), nullptr);
  EXPECT_FLOAT_EQ(at("Kills:")->y, y0 + 5 * l);
  EXPECT_EQ(at("Kills:")->color, PackedColor(Color(1, 1, 1, 0.5f))) << "the colour's alpha times alpha";

  // The counter 5 is Friends (row 2) by Mobile (column 2), centred by its
  // width; the zero counters draw nothing.
  const float top = y0 + 6 * l, column = 0.2f * w, row = 1.4f * l;
  ASSERT_NE(at("2"), nullptr);
  EXPECT_FLOAT_EQ(at("2")->x, x0 + 2 * column + (column - 0.01f) / 2);
  EXPECT_FLOAT_EQ(at("2")->y, top + 2 * row + 0.2f * l);
  EXPECT_EQ(at("0"), nullptr);
  ASSERT_NE(at("Mobile"), nullptr);
  EXPECT_FLOAT_EQ(at("Mobile")->y, top + 0.2f * l);

  int horizontal = 0, vertical = 0;
  for (const auto &line : engine.lines) {
    horizontal += line.line.y0 == line.line.y1;
    vertical += line.line.x0 == line.line.x1;
    EXPECT_EQ(line.c0, at("Kills:")->color);
  }
  EXPECT_EQ(horizontal, 5);
  EXPECT_EQ(vertical, 6);
}

// ---- the map's cursor names ----

TEST_F(DisplayMapTest, CursorKindsAndTheirStoredNames) {
  Config(worldtest::WorldConfigText({{"DefaultWorld", {}}, {"Testland", {}}}) + staticmaptest::IslandMapText() +
         DisplayClassText() + "class CfgWrapperUI { class Cursors { class Track {}; }; };");
  struct Kind {
    const char *name;
    int index;
  };
  for (const Kind &k : {Kind{"Arrow", 0}, Kind{"Track3D", 6}, Kind{"Raise3D", 9}, Kind{"track", -1}, Kind{"", -1}})
    EXPECT_EQ(CStaticMap::GetCursorKind(k.name), k.index) << k.name;
  EXPECT_EQ(CStaticMap::GetCursorKind(nullptr), -1);

  DisplayMap *map = Open();
  CStaticMap *control = map->GetMap();
  EXPECT_EQ(Str(control->SelectCursor("Watch")), "Watch");
  EXPECT_EQ(Str(control->GetCurrentCursorType()), "Watch");
  EXPECT_EQ(Str(control->SelectCursor("NoKind")), "NoKind");
  control->SetCursor("Track", "NoSuchCursor");
  EXPECT_EQ(Str(control->GetCursor(1)), "Track");
  control->SetCursor("Move", "Track");
  EXPECT_EQ(Str(control->SelectCursor("Move")), "Track");
}

} // namespace displaymaptest
