// The map display built from its resource class: the controls it makes by
// idc, its texts, the shown options and their archive, edge scrolling, the
// map cursor, the buttons and keys, and the calls it makes to the briefing.
#include <algorithm>

#include "tests/lib/Ui/displayMapFixture.hpp"
#include "tests/lib/Ui/gearDisplayFixture.hpp"

namespace displaymaptest {

// Each control is fetched by idc and cast to its concrete class, since GetCtrl hands back a base
// pointer and a control of the wrong class would otherwise pass as present.
TEST_F(DisplayMapTest, ConstructionMakesTheControlsByIdc) {
  DisplayMap *map = Open();
  EXPECT_NE(dynamic_cast<CStaticMapMain *>(map->GetCtrl(51)), nullptr) << "idc 51 although the class says 100";
  EXPECT_EQ(map->GetMap(), dynamic_cast<CStaticMapMain *>(map->GetCtrl(51)));
  EXPECT_NE(dynamic_cast<CWarrant *>(map->GetCtrl(74)), nullptr);
  ASSERT_NE(map->GetCtrl(76), nullptr) << "the panel is found through its group";
  EXPECT_TRUE(map->HasBriefingPanel());
  EXPECT_EQ(Str(Text(73)), "Night Raid");
  EXPECT_EQ(Str(Text(114)), "") << "no player unit: no title";
  // 104 is the notepad's idc; the class text used here declares no such object, so the lookup
  // answers null.
  EXPECT_EQ(map->GetObject(104), nullptr);
  EXPECT_TRUE(map->GetSaveParams());
  EXPECT_FALSE(map->GetXboxStyle());
  EXPECT_TRUE(map->IsMapShown());
  EXPECT_TRUE(map->IsCompassShown());
  EXPECT_TRUE(map->IsWatchShown());
  EXPECT_TRUE(map->IsGPSShown());
  EXPECT_FALSE(map->BriefingPanelShown()) << "the briefing starts hidden";
  // The count must be exactly 1, so that both a missing call and a repeated one during
  // construction fail here.
  const auto &calls = map->GetLaterCalls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "BuildWeaponsInfo"), 1);
}

// OnObjectiveChanged only marks the plan as pending while the map is closed; ResetView then does
// the rebuild and clears the mark. Both halves are checked, the fields before the reset and after
// it.
TEST_F(DisplayMapTest, ObjectiveChangeWithTheMapClosedRebuildsThePlanOnTheNextReset) {
  DisplayMap *map = Open();
  CHTML *briefing = dynamic_cast<CHTML *>(map->GetCtrl(56));
  ASSERT_NE(briefing, nullptr);
  // Two named sections, in this order: the plan becomes section 0, which is why its fields are
  // read with GetFields(0), and it starts with the single field "old". OBJ_1 supplies the line
  // "first" that the rebuild copies into the plan.
  const char page[] = "<a name=\"__PLAN\"></a>\nold\n<a name=\"OBJ_1\"></a>\nfirst\n";
  briefing->LoadFromText(page, strlen(page));
  map->OnObjectiveChanged();
  EXPECT_TRUE(map->IsPlanPending());
  EXPECT_EQ(briefing->GetFields(0).size(), 1u) << "not rebuilt while the map is closed";
  map->ResetView();
  EXPECT_FALSE(map->IsPlanPending());
  ASSERT_EQ(briefing->GetFields(0).size(), 3u) << "the old plan emptied, the objective's line added";
  EXPECT_STREQ(briefing->GetFields(0)[2].text.Data(), "first");

  // A second plan section shown: the rebuild removes it and shows the
  // first one again.
  const int shown = briefing->AddSection();
  // The section gets two names. "__PLAN" makes it a further plan section, which the rebuild has to
  // remove, and "Shown" lets the test look for exactly this one, because a search for "__PLAN"
  // finds the first plan.
  briefing->AddName(shown, RString("__PLAN"));
  briefing->AddName(shown, RString("Shown"));
  // The section about to be removed must be the current one, so that the rebuild has to choose
  // another section to show.
  ASSERT_TRUE(briefing->SwitchSection("Shown"));
  map->RebuildPlan();
  EXPECT_EQ(briefing->FindSection("Shown"), -1) << "the further plan sections are removed";
  EXPECT_EQ(briefing->GetCurrentSection(), briefing->FindSection("__PLAN")) << "the rebuilt plan is shown again";
}

// Both keys are set against the values a display has without them (saveParams on, xboxStyle off),
// so neither check can pass on a default.
TEST_F(DisplayMapTest, TheResourceKeysReplaceTheDefaults) {
  // The class text has to be in place before Open, because the display takes the keys from its
  // resource class as it is built.
  LoadDisplay("saveParams = 0; xboxStyle = 1;");
  DisplayMap *map = Open();
  EXPECT_FALSE(map->GetSaveParams());
  EXPECT_TRUE(map->GetXboxStyle());
}

TEST_F(DisplayMapTest, TheTexturesButtonTogglesTheTerrainAndItsText) {
  DisplayMap *map = Open();
  // The starting state is read instead of assumed; the two clicks are then judged against it, the
  // first by a difference and the second by a return to it.
  const bool before = map->GetMap()->ShowsTerrain();
  map->OnButtonClicked(107);
  EXPECT_NE(map->GetMap()->ShowsTerrain(), before);
  const std::string first = Str(Text(107));
  map->OnButtonClicked(107);
  EXPECT_EQ(map->GetMap()->ShowsTerrain(), before);
  const std::string second = Str(Text(107));
  EXPECT_NE(first, second);
  // Which text comes first depends on the starting state, so either order is accepted here. The
  // keys themselves appear because no string table supplies these entries.
  EXPECT_TRUE((first == "STR_ARCMAP_SHOW_TEXTURES" && second == "STR_ARCMAP_HIDE_TEXTURES") ||
              (second == "STR_ARCMAP_SHOW_TEXTURES" && first == "STR_ARCMAP_HIDE_TEXTURES"))
      << first << " / " << second;
  // This pins the pairing that the check above leaves open: with the terrain shown the button
  // reads STR_ARCMAP_SHOW_TEXTURES.
  map->GetMap()->SetShowTerrain(true);
  map->UpdateTexturesButton();
  EXPECT_EQ(Str(Text(107)), "STR_ARCMAP_SHOW_TEXTURES");
}

TEST_F(DisplayMapTest, WithoutALivingPlayerEveryRadioButtonIsUnassigned) {
  DisplayMap *map = Open();
  map->UpdateRadioButtons();
  // The ten radio buttons have the idcs 63 to 72, one for each channel in order.
  for (int idc = 63; idc <= 72; ++idc) EXPECT_EQ(Str(Text(idc)), "STR_RADIO_UNASSIGNED") << idc;
}

TEST_F(DisplayMapTest, WithThePanelHiddenUpAndDownWalkTheLinks) {
  DisplayMap *map = Open();
  CHTML *briefing = dynamic_cast<CHTML *>(map->GetCtrl(56));
  ASSERT_NE(briefing, nullptr);
  // The section has three fields: 0 is the link "one", 1 the plain text between, 2 the link "two".
  // The active link is a field index, so a step between the links goes from 0 to 2 and skips the
  // text.
  const char page[] = "<a name=\"Notes\"></a>\n<a href=\"marker:M1\">one</a> text <a href=\"marker:M2\">two</a>\n";
  briefing->LoadFromText(page, strlen(page));
  ASSERT_TRUE(briefing->SwitchSection("Notes"));
  ASSERT_EQ(briefing->GetActiveLink(), 0);
  map->GetMap()->ShowCtrl(false);
  // The arrow keys walk the links only while the panel is hidden, so this state is a precondition
  // of the steps below; the end of the test checks the opposite state.
  ASSERT_FALSE(map->BriefingPanelShown());
  // Key 208 steps forward to the next link and 200 steps back. The true result says that the
  // display used the key up itself.
  EXPECT_TRUE(map->OnKeyDown(208));
  EXPECT_EQ(briefing->GetActiveLink(), 2);
  EXPECT_TRUE(map->OnKeyDown(200));
  EXPECT_EQ(briefing->GetActiveLink(), 0);
  map->OnButtonClicked(110);
  EXPECT_EQ(briefing->GetActiveLink(), 2) << "back from the first wraps to the last";
  // Button 111 goes forward and wraps as well: from field 2, the last link, it comes round to
  // field 0.
  map->OnButtonClicked(111);
  EXPECT_EQ(briefing->GetActiveLink(), 0);

  // The active link is 0 at this point, so a key that still walked the links would move it to 2.
  map->ShowBriefing(true);
  ASSERT_TRUE(map->BriefingPanelShown());
  (void)map->OnKeyDown(208);
  EXPECT_EQ(briefing->GetActiveLink(), 0) << "with the panel shown the key goes on to the container";
}

TEST_F(DisplayMapTest, ButtonOneClosesWithExitCodeOne) {
  DisplayMap *map = Open();
  map->OnButtonClicked(1);
  EXPECT_EQ(map->GetExitCode(), 1);
}


// ---- options ----

struct DisplayMapOptionsProbe : SerializeClass {
  // Borrowed, and to be set before the probe is handed to an archive helper, since Serialize uses
  // it without a check.
  DisplayMap *display = nullptr;
  // The archive helpers work on a SerializeClass, so the probe passes the call through to
  // SerializeOptions. One probe serves both saving and loading, as the direction lies in the
  // archive.
  LSError Serialize(ParamArchive &ar) override { return display->SerializeOptions(ar); }
};

// The order matters to the loading test below, where the keys ahead of a bad one have already been
// read when the failure comes.
TEST_F(DisplayMapTest, OptionsAreWrittenInOrderThenTheMap) {
  DisplayMapOptionsProbe probe;
  probe.display = Open();
  const std::string text = testsupport::ArchiveSaveText(probe);
  size_t at = 0;
  for (const char *key : {"showMap", "showWatch", "showCompass", "showGPS", "class Map"}) {
    // Each search starts at the previous hit, so a key written too early is missed. If showCompass
    // stood before showWatch, the search from showWatch would end in npos.
    const size_t found = text.find(key, at);
    ASSERT_NE(found, std::string::npos) << key << " in order in " << text;
    at = found;
  }
}

TEST_F(DisplayMapTest, AnOldProfileReadsTheDefaultsAndAFailureKeepsTheOptions) {
  DisplayMapOptionsProbe probe;
  probe.display = Open();
  // The text has a version and an empty map class but none of the four option keys, so each option
  // has to come from its load default.
  ASSERT_EQ(testsupport::ArchiveLoadText("version=1;class Map{};", probe), LSOK);
  EXPECT_TRUE(display->IsMapShown());
  EXPECT_TRUE(display->IsWatchShown());
  EXPECT_TRUE(display->IsCompassShown());
  // A newly built display shows the GPS, so the false here proves that the load set it; the other
  // three defaults equal the values from construction.
  EXPECT_FALSE(display->IsGPSShown());

  // The capture has to exist before the load, so that the report of the failing read lands in it.
  banktest::FrameLines lines;
  // showCompass is a class where a value is expected, so its read fails. showMap and showWatch
  // come earlier and hold 0, yet the display must still show both afterwards: values read before a
  // failure are not kept.
  EXPECT_NE(testsupport::ArchiveLoadText("version=1;showMap=0;showWatch=0;class showCompass{};class Map{};", probe), LSOK);
  EXPECT_TRUE(lines.Has("ar.Serialize(\"showCompass\", _showCompass, 1, true)"));
  EXPECT_TRUE(display->IsMapShown()) << "a failed load leaves the options as they were";
  EXPECT_TRUE(display->IsWatchShown());
}

TEST_F(DisplayMapTest, TheObjectsStateGoesToTheProfileUnderMainMap) {
  testsupport::TempDir documents;
  // The user folder is pointed at the temporary directory before the path is asked for, so the
  // profile file lies there.
  uitest::UserFolderScope folder(documents.Path().string());
  const std::string path = Str(GetCurrentUserParamsPath());
  ASSERT_FALSE(path.empty());
  // The file starts with an unrelated key to show that saving merges into the profile. The stream
  // is a temporary and closes at the end of the statement, so the text is on disk before a display
  // is made.
  std::ofstream(path, std::ios::binary) << "keep = 7;\n";
  {
    // The block holds the one Ref to this display, so the display is gone by the time the profile
    // is parsed below.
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
  // No object 104 was made, so no class for it is written either.
  EXPECT_FALSE(mainMap->FindEntry("Notepad"));

  LoadDisplay("saveParams = 0;");
  // The file is written afresh, which drops the MainMap class saved by the first half; otherwise
  // its presence would say nothing about saveParams.
  std::ofstream(path, std::ios::binary) << "keep = 8;\n";
  { Ref<DisplayMap> unsaved = new DisplayMap("RscDisplayMainMap"); }
  ParamFile untouched;
  ASSERT_EQ(untouched.Parse(path.c_str()), LSOK);
  EXPECT_FALSE(untouched.FindEntry("MainMap")) << "saveParams off writes nothing";
}

// ---- the frame ----

TEST_F(DisplayMapTest, TheCursorAtTheEdgeScrollsTheMap) {
  // The interface area is set to the whole screen, from 0 to 1 on both axes; the cases below
  // change its horizontal limits only.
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
  // The expected shift of one simulated frame is 0.003 times e to the power 0.5, about 0.0049462.
  // The map's offset grows by it with the cursor at the left edge and shrinks by it at the right
  // edge.
  const float edge = 0.003f * std::exp(0.5f);
  const Case cases[] = {
      {"at the left edge", 0.005f, 0.5f, edge, 0, 1},
      {"in the middle", 0.5f, 0.5f, 0, 0, 1},
      {"at the right edge", 0.995f, 0.5f, -edge, 0, 1},
      {"an area without width counts as the full screen", 0.005f, 0.5f, edge, 0.3f, 0.3f},
  };
  // The last case gives the area a width of 0.3 - 0.3 = 0. Its expected shift equals that of the
  // first case, which uses the full screen with the same cursor.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    view.uiTopLeftX = c.topLeft, view.uiBottomRightX = c.bottomRight;
    engine.SetViewSettings(view);
    // The map is centred again for each case, so that the scrolling of the case before does not
    // carry over.
    control->CenterOn(Vector3P(3200, 0, 3200), false);
    MouseAt(c.x, c.y);
    // Read after centring and just before the simulation, so the difference holds the scrolling of
    // this one call.
    const float before = control->GetOffsetX();
    map->OnSimulate(nullptr);
    EXPECT_NEAR(control->GetOffsetX() - before, c.dx, 1e-6f);
    // A division by the zero width of the last case would leave an infinite or undefined offset,
    // which this catches.
    EXPECT_TRUE(std::isfinite(control->GetOffsetX()));
  }
  EXPECT_NEAR(edge, 0.0049461638f, 1e-7f);
}

TEST_F(DisplayMapTest, WithoutAMapItemTheMapIsHiddenAndTheCursorLeftAlone) {
  // The cursor classes Arrow, Track and Scroll are declared, so the missing cursor kind below
  // cannot be put down to missing names.
  Config(worldtest::WorldConfigText({{"DefaultWorld", {}}, {"Testland", {}}}) + staticmaptest::IslandMapText() +
         DisplayClassText() + "class CfgWrapperUI { class Cursors { class Arrow {}; class Track {}; class Scroll {}; }; };");
  DisplayMap *map = Open();
  CStaticMap *control = map->GetMap();
  // The control covers 0 to 0.5 on both axes and the cursor is put at 0.25, inside it, so the
  // cursor is not left alone merely for being outside the map.
  control->SetPos(0, 0, 0.5f, 0.5f);
  MouseAt(0.25f, 0.25f);
  map->OnDraw(nullptr, 1);
  EXPECT_FALSE(control->IsVisible());
  // -1 is the value for no kind, the same that GetCursorKind gives for an unknown name.
  EXPECT_EQ(map->GetCursorKind(), -1);
  EXPECT_EQ(Str(Text(75)), "----") << "no camera object";
}


// Three separate queries: the cursor position as a world point, the object under the cursor, and
// the object linked to the map.
TEST_F(DisplayMapPlayerTest, TheMapQueriesAnswerTheCursorItemTheCursorPointAndTheLink) {
  DisplayMap *shown = Open();
  CStaticMap *control = shown->GetMapControl();
  ASSERT_NE(control, nullptr);
  // Flat ground at height 12 makes the expected height the same wherever the point falls, so the
  // height check does not depend on the horizontal result.
  for (int z = 0; z < 128; ++z)
    for (int x = 0; x < 128; ++x) land->SetHeight(x, z, 12.0f);
  const auto &rect = control->GetPosition();
  struct Case {
    float cursorX, cursorY;
  };
  // The centre, and a corner beyond the control (clamped into it).
  for (const Case &c : {Case{0, 0}, Case{-1, -1}}) {
    // The cursor runs from -1 to 1 and the screen from 0 to 1. A cursor of 0 becomes (0 + 1) * 0.5
    // = 0.5; a cursor of -1 becomes 0 and is then clamped to the near edge of the control.
    GInput().cursorX = c.cursorX, GInput().cursorY = c.cursorY;
    const float x = std::clamp((c.cursorX + 1) * 0.5f, rect.x, rect.x + rect.w);
    const float y = std::clamp((c.cursorY + 1) * 0.5f, rect.y, rect.y + rect.h);
    const Vector3P expected = control->ScreenToWorld(Point2DFloat(x, y));
    Vector3P at;
    ASSERT_TRUE(shown->GetMapCursorPosition(at));
    EXPECT_FLOAT_EQ(at.X(), expected.X()) << c.cursorX;
    EXPECT_FLOAT_EQ(at.Z(), expected.Z()) << c.cursorX;
    // The height is checked twice, against the landscape at the returned point and against the
    // plain number, so an error shared by the query and the landscape would still show.
    EXPECT_FLOAT_EQ(at.Y(), GLandscape->SurfaceYAboveWater(at.X(), at.Z()));
    EXPECT_FLOAT_EQ(at.Y(), 12.0f);
  }

  EXPECT_EQ(shown->GetMapObjectUnderCursor(), nullptr);
  // The hover record is filled by hand. It holds a unit, while the query answers with that unit's
  // person.
  control->GetMouseOver().kind = MapOverUnit;
  control->GetMouseOver().unit = unit.GetRef();
  EXPECT_EQ(shown->GetMapObjectUnderCursor(), person.GetRef());
  // The linked object is kept apart from the hover record: it is still null while a unit is under
  // the cursor.
  EXPECT_EQ(shown->GetMapLinkedObject(), nullptr);
  control->SetLinkedObject(person);
  EXPECT_EQ(shown->GetMapLinkedObject(), person.GetRef());
}

// The title format takes the player's name, the group's name and the unit number, in that order.
TEST_F(DisplayMapPlayerTest, TheBriefingTitleNamesThePlayerHisGroupAndNumber) {
  group->SetDebugName("Alpha Black");
  // The group's name and the format must be set before Open, because the title is filled while the
  // display is being built.
  LoadIntoStringtableText("STR_BRIEFING,%s - %s - %d\n");
  Open();
  const std::string expected = Str(person->GetPersonName()) + " - Alpha Black - " + std::to_string(unit->GetUnitNumber());
  EXPECT_EQ(Str(Text(114)), expected);
}

TEST_F(DisplayMapPlayerTest, ATitleFormatOfOtherConversionsIsShownAsItStands) {
  // The arguments are a name, a group name and a number. "%d of %s" would take the first name as a
  // number, so the format is put up unformatted instead.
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
  // One row for each rule: two triggers compete for Alpha, "NuLL" shows that the word is matched
  // without regard to case, Charlie has no text, Delta's text is a string-table reference marked
  // by "@", and the ASANone trigger belongs to no radio channel and so must not fill a button.
  const Trigger triggers[] = {{ASAAlpha, "First"}, {ASAAlpha, "Second"}, {ASABravo, "NuLL"},
                              {ASACharlie, ""},   {ASADelta, "@STR_CALL"}, {ASANone, "Not radio"}};
  // The vector holds a strong reference to each trigger for the whole test, because the sensor map
  // is handed soft links.
  std::vector<Ref<Detector>> made;
  for (const Trigger &t : triggers) {
    Ref<Detector> trigger = new Detector(type, nullptr, CreateObjectId{});
    trigger->SetActivation(t.channel, ASATPresent, true);
    trigger->SetText(RString(t.text));
    // The order of adding is the order of the search, which lets "First" win over "Second" on
    // Alpha.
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

  // The triggers are still in place here, so the labels vanish on account of the dead player
  // alone.
  person->SetDead(true);
  map->UpdateRadioButtons();
  for (int idc = 63; idc <= 72; ++idc) EXPECT_EQ(Str(Text(idc)), "STR_RADIO_UNASSIGNED") << idc;
  person->SetDead(false);
  // The shared world is emptied of these triggers before the vector releases them at the end of
  // the test.
  world.SensorsMap().Clear();
}

TEST_F(DisplayMapPlayerTest, APanelOfAnotherTypeIsReportedAndLeftAlone) {
  std::string text = DisplayClassText();
  const std::string panel = "class Panel { type = 0; idc = 76;";
  // If the class text no longer held this exact wording, find would give npos and replace would
  // throw, so the test cannot quietly run with the panel's type unchanged.
  text.replace(text.find(panel), panel.size(), "class Panel { type = 1; idc = 76;");
  Config(worldtest::WorldConfigText({{"DefaultWorld", {}}, {"Testland", {}}}) + staticmaptest::IslandMapText() + text);
  DisplayMap *map = Open();
  // The control of type 1 is still made and found under idc 76, so it is the type and not a
  // missing control that the drawing reports.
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
  // Both pointers are cast to their common base, so that one loop can check the flag and the
  // parent of the two objects.
  for (ControlObjectAnimated *object : {static_cast<ControlObjectAnimated *>(watch), static_cast<ControlObjectAnimated *>(compass)}) {
    EXPECT_TRUE(object->HasExtraSpecialFlag()) << "the zoom flag";
    EXPECT_EQ(object->GetInterface()->GetParent(), map);
  }
  EXPECT_EQ(watch->GetInterface()->GetIDC(), 101);
  EXPECT_EQ(compass->GetInterface()->GetIDC(), 102);
  EXPECT_NE(dynamic_cast<ControlObjectContainer *>(map->GetObject(103)), nullptr);
  // Object 103 is the counter-example: a container of the same display which is not one of the
  // animated objects.
  EXPECT_EQ(dynamic_cast<ControlObjectAnimated *>(map->GetObject(103)), nullptr);
}

// The map keeps clear of a notepad model: a box of half size 0.1 placed in
// camera space.
class DisplayMapNotepadTest : public DisplayMapTest {
protected:
  void SetUp() override {
    DisplayMapTest::SetUp();
    // The working folder belongs to the whole process, so it is kept here and put back in
    // TearDown.
    _previousFolder = Platform::CurrentFolder();
    (void)Platform::SetCurrentFolder(dir.Path().string());
    // The model is written below the folder just made current, where the relative path "data\pad"
    // of the class leads.
    dir.Write("data/pad.p3d", p3dwriter::WriteFile("MLOD", {boxmodels::Box(0.1f, 1, false)}));
  }
  void TearDown() override {
    // The display goes first, before the working folder changes back and before the base class
    // takes down what the display was built on.
    display = nullptr;
    (void)Platform::SetCurrentFolder(_previousFolder);
    DisplayMapTest::TearDown();
  }
  // A notepad whose centre is the camera-space point (x, y, z).
  Ref<Notepad> Pad(float x, float y, float z) {
    // The depth is written halved: a requested z of 1 goes into the class as 0.5. The areas
    // expected by the tests fit a box centred at the full depth, so callers pass the final
    // camera-space value.
    const std::string text = "class Pad { model = \"data\\pad\"; scale = 1; position[] = {" + std::to_string(x) + ", " +
                             std::to_string(y) + ", " + std::to_string(z * 0.5f) + "}; selectionPaper = \"paper\"; };";
    // An EXPECT is used because the fatal ASSERT macros return without a value and do not compile
    // in a function that returns a Ref.
    EXPECT_EQ(padClass.ParseText(text.c_str(), text.size(), "pad.cpp"), LSOK);
    // The notepad takes the display as its parent, so Open has to come before any call of Pad.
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
  // Destroyed together with the fixture object, which happens after TearDown has left the folder.
  testsupport::TempDir dir;
  ParamFile padClass;

private:
  std::string _previousFolder;
};

TEST_F(DisplayMapNotepadTest, TheMapTakesTheLargestStripBesideTheNotepad) {
  DisplayMap *map = Open();
  CStaticMap &control = *map->GetMap();
  // With no notepad set, the map has the whole rectangle. This is the base the later areas return
  // to.
  map->UpdateMapArea();
  ExpectArea(control, 0, 0, 1, 1);

  // Right of the centre: the box's nearest left edge is x 0.2 at depth 1.1.
  Ref<Notepad> right = Pad(0.3f, 0, 1);
  // Asserted first because without a model there would be no box to keep clear of, and the whole
  // rectangle would come out for that reason.
  ASSERT_NE(right->GetShape(), nullptr);
  map->SetNotepadObject(right);
  const float fovLeft = GEngine->GetViewSettings().fovLeft;
  // The box spans x 0.2 to 0.4 and depth 0.9 to 1.1. Its left side looks furthest left at the far
  // face, as 0.2 / 1.1 is less than 0.2 / 0.9, so that edge bounds the strip. With a fovLeft of 1
  // the width would be 0.5 + 0.4 / 1.1, about 0.864. SetNotepadObject updates the area by itself.
  ExpectArea(control, 0, 0, 0.5f + 2 * 0.2f / (1.1f * fovLeft), 1);

  // A hidden notepad takes no room. Hiding it does not go through SetNotepadObject, so the area is
  // updated by an explicit call.
  right->GetInterface()->ShowCtrl(false);
  map->UpdateMapArea();
  ExpectArea(control, 0, 0, 1, 1);
  right->GetInterface()->ShowCtrl(true);

  // Reaching behind the viewer: no screen box, the whole rectangle.
  map->SetNotepadObject(Pad(0.3f, 0, 0.05f));
  // A centre at depth 0.05 with a half size of 0.1 spans -0.05 to 0.15, so part of the box lies
  // behind the viewer and cannot be projected.
  ExpectArea(control, 0, 0, 1, 1);
  map->SetNotepadObject(nullptr);
  ExpectArea(control, 0, 0, 1, 1);
}

TEST_F(DisplayMapNotepadTest, ClosingTheDisplayReleasesTheLoadedCompassModel) {
  std::string text = DisplayClassText();
  const std::string object = "class Object102 { type = 82; idc = 102;";
  // Gives the compass a real model by adding a key to its class. As replace throws when the
  // wording is not found, the test cannot go on without the model.
  text.replace(text.find(object), object.size(), object + " model = \"data\\pad\";");
  Config(worldtest::WorldConfigText({{"DefaultWorld", {}}, {"Testland", {}}}) + staticmaptest::IslandMapText() + text);
  banktest::FrameLines lines;
  // Declared outside the block, so that the shape outlives the display and can be examined and
  // used again afterwards.
  Ref<LODShapeWithShadow> model;
  {
    DisplayMap *map = Open();
    auto *compass = dynamic_cast<Compass *>(map->GetObject(102));
    ASSERT_NE(compass, nullptr);
    model = compass->GetShape();
    ASSERT_NE(model, nullptr);
    // One registration for one compass; closing the display has to bring the counter back to zero.
    EXPECT_EQ(compass->_registeredCount, 1);
    // Dropping the fixture's reference closes the display. The pointers map and compass are dead
    // from here on, which is why the rest works through model.
    display = nullptr;
  }
  EXPECT_EQ(model->_animationType, 2) << "the model was loaded for the compass";
  // The two lines would report a compass destroyed while still registered and the removal of a
  // handler that the model does not have; neither may appear.
  EXPECT_FALSE(lines.Has("_registeredCount == 0"));
  EXPECT_FALSE(lines.Has("Handler not present"));
  // Another compass registers with the same model again.
  Ref<Compass> again = new Compass(nullptr, -1, *(Pars() >> "RscDisplayMainMap" >> "objects" >> "Object102"), false);
  // The second compass gets the very same shape object, so it registers with the model that the
  // first one has left.
  EXPECT_EQ(again->GetShape(), model.GetRef());
  EXPECT_EQ(again->_registeredCount, 1);
}

// The compass arrow of the player: the scene's camera gives the view.
class DisplayMapCompassTest : public DisplayMapPlayerTest {
protected:
  void SetUp() override {
    DisplayMapPlayerTest::SetUp();
    _previousScene = GScene;
    // The global scene points to a member of the fixture, so it has to be put back before the
    // fixture is destroyed.
    GScene = &scene;
    scene.cameraObject = &camera;
    _previousTime = Glob().time;
    // The arrow turns by the time that has passed, so the clock starts from a known 0 and the
    // tests move it by hand.
    Glob().time = 0;
  }
  void TearDown() override {
    Glob().time = _previousTime;
    GScene = _previousScene;
    DisplayMapPlayerTest::TearDown();
  }
  // Turns the camera to look along the given direction with y as up. In these tests +z is north,
  // with heading 0, and +x is east, with heading pi / 2.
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
  // Both waypoints get the same place due north of the player, who stands at the origin.
  for (int i = 0; i < 2; ++i) group->Waypoints().Access(i).position = Vector3P(0, 0, 100);
  group->SetMission(Mission(Mission::Arcade));
  // The arrow needs a mission under way and a current waypoint; without them it follows the view,
  // as a later test shows.
  group->SetCurrentWaypoint(1);
  ASSERT_EQ(group->GetCurrentWaypoint(), 1);
  Look(Vector3P(0, 0, 1));
  EXPECT_NEAR(compass->ArrowAngle(), 0, 1e-5f) << "the waypoint to the north";

  // The target jumps to due south, half a turn from the arrow, which is the longest way it can
  // have to go.
  group->Waypoints()[1].position = Vector3P(0, 0, -100);
  float previous = 0;
  for (int frame = 1; frame <= 16; ++frame) {
    SCOPED_TRACE(frame);
    // 100 ms at two radians per second allow 0.2 a frame. Frame 15 reaches 3.0; frame 16 would
    // reach 3.2 and stops at pi, about 3.1416.
    Glob().time += 100;
    // The size of the angle is compared, since half a turn is equally long both ways and the
    // direction is left open. The call also advances the arrow, so it is made once a frame.
    EXPECT_NEAR(std::fabs(compass->ArrowAngle()), std::min(0.2f * float(frame), 3.14159265f), 1e-4f);
    // GetArrowAngle only reads the arrow's stored heading. The view looks north, so it agrees with
    // the angle relative to the view, and a step of more than 0.2 would be a jump.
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
  // The player's unit is moved into a second subgroup, so that the group's waypoint, though set
  // and current, no longer applies to it.
  Ref<AISubgroup> second = new AISubgroup;
  group->AddSubgroup(second);
  group->GetMainSubgroup()->RemoveUnit(unit);
  second->AddUnit(unit);
  ASSERT_NE(unit->GetSubgroup(), group->GetMainSubgroup());
  Look(Vector3P(0, 0, 1));
  EXPECT_EQ(compass->ArrowAngle(), 0.0f) << "no command: along the view, not to the group's waypoint";

  Command command;
  command._message = Command::Move;
  // Seen from the player at (10, 0, 10) this point lies 60 m along -z, due south, while the
  // group's waypoint lies due east; the two cannot be confused.
  command._destination = Vector3P(10, 0, -50);
  second->ReceiveCommand(command);
  ASSERT_NE(second->GetCommand(), nullptr);
  // 10000 ms allow a turn of 20 radians, more than the half turn needed, so one call brings the
  // arrow all the way.
  Glob().time += 10000;
  EXPECT_NEAR(std::fabs(compass->ArrowAngle()), 3.14159265f, 1e-5f) << "the destination due south";
  // The unit goes back to the main subgroup before the local subgroup's reference ends.
  second->RemoveUnit(unit);
  group->GetMainSubgroup()->AddUnit(unit);
}

TEST_F(DisplayMapCompassTest, WithoutAWaypointTheArrowFollowsTheView) {
  DisplayMap *map = Open();
  auto *compass = dynamic_cast<Compass *>(map->GetObject(102));
  ASSERT_NE(compass, nullptr);
  Look(Vector3P(1, 0, 0));
  // ArrowAngle is relative to the view and GetArrowAngle is a heading. Looking east, an arrow
  // along the view gives 0 for the first and pi / 2 for the second.
  EXPECT_NEAR(compass->ArrowAngle(), 0, 1e-5f) << "no mission: the view's own heading";
  EXPECT_NEAR(compass->GetArrowAngle(), 3.14159265f / 2, 1e-5f);
  world.SetCameraOnObject(nullptr);
  EXPECT_EQ(compass->ArrowAngle(), 0.0f) << "no camera unit";
}

TEST_F(DisplayMapTest, UnderTheGearDisplayOnlyTheMapIsDrawn) {
  DisplayMap *map = Open();
  // A bare DisplayMap serves as the child. Its IDD alone marks it as the gear display, so its
  // class plays no part in what is drawn.
  Ref<Display> gear = new DisplayMap;
  gear->SetIDD(DisplayMap::GearIDD);
  map->SetChild(gear);
  map->OnDraw(nullptr, 1);
  EXPECT_EQ(Str(Text(75)), "") << "no grid reference";
  EXPECT_EQ(Str(Text(63)), "") << "no radio labels";
  EXPECT_TRUE(map->GetMap()->IsVisible()) << "the visibility is left as it was";
  // The same draw call without the child fills in the grid reference, which shows that the empty
  // texts above came from the gear display.
  map->SetChild(nullptr);
  map->OnDraw(nullptr, 1);
  EXPECT_EQ(Str(Text(75)), "----");
}

// ---- the service record ----

TEST_F(DisplayMapTest, TheServiceRecordDrawsItsLinesAndTheKillsTable) {
  DisplayMap *map = Open();
  auto *warrant = dynamic_cast<CWarrant *>(map->GetCtrl(74));
  ASSERT_NE(warrant, nullptr);
  // The campaign statistics are global, so a copy is kept and put back right after the drawing,
  // ahead of the assertions that could leave the test early.
  const AIStatsCampaign previous = GStats._campaign;
  // 89 / 60 is about 1.48, shown as 1 minute.
  GStats._campaign._inCombat = 89;
  for (int &kill : GStats._campaign._kills) kill = 0;
  // The single non-zero counter. Four counters make up a row of the table, so index 5 = 1 * 4 + 1
  // is the second row and second column of values, or row 2 and column 2 once the headings count
  // as 0.
  GStats._campaign._kills[5] = 2;
  engine.texts.clear();
  engine.lines.clear();
  warrant->Draw(nullptr, 0.5f);
  GStats._campaign = previous;

  // l is the height of a text line, in which the expected heights below are counted; x0, y0 and w
  // are the corner and the width of the control.
  const float l = 0.04f, x0 = 0, y0 = 0, w = 0.5f;
  // Finds the first drawn text equal to the argument, or null. The pointer leads into
  // engine.texts, so it holds only until something more is drawn or the list is cleared.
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
  // A column is 0.2 * 0.5 = 0.1 wide and the text 0.01, so x is 0.2 + 0.09 / 2 = 0.245. The table
  // starts at 6 * 0.04 = 0.24 and a row is 0.056 high, so y is 0.24 + 0.112 + 0.008 = 0.36.
  EXPECT_FLOAT_EQ(at("2")->x, x0 + 2 * column + (column - 0.01f) / 2);
  EXPECT_FLOAT_EQ(at("2")->y, top + 2 * row + 0.2f * l);
  EXPECT_EQ(at("0"), nullptr);
  ASSERT_NE(at("Mobile"), nullptr);
  EXPECT_FLOAT_EQ(at("Mobile")->y, top + 0.2f * l);

  int horizontal = 0, vertical = 0;
  for (const auto &line : engine.lines) {
    // Each comparison adds 1 when it holds, so a line counts as horizontal when its ends share y
    // and as vertical when they share x.
    horizontal += line.line.y0 == line.line.y1;
    vertical += line.line.x0 == line.line.x1;
    EXPECT_EQ(line.c0, at("Kills:")->color);
  }
  // Four rows, the headings included, need five horizontal lines; five columns need six vertical
  // ones.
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
  // The names are matched with regard to case: "Track3D" is known while "track" is not, and an
  // empty name or a null pointer also gives -1.
  for (const Kind &k : {Kind{"Arrow", 0}, Kind{"Track3D", 6}, Kind{"Raise3D", 9}, Kind{"track", -1}, Kind{"", -1}})
    EXPECT_EQ(CStaticMap::GetCursorKind(k.name), k.index) << k.name;
  EXPECT_EQ(CStaticMap::GetCursorKind(nullptr), -1);

  DisplayMap *map = Open();
  CStaticMap *control = map->GetMap();
  // Until another name is stored, a kind's cursor goes by the kind's own name; a name that is no
  // kind is used as it is.
  EXPECT_EQ(Str(control->SelectCursor("Watch")), "Watch");
  EXPECT_EQ(Str(control->GetCurrentCursorType()), "Watch");
  EXPECT_EQ(Str(control->SelectCursor("NoKind")), "NoKind");
  // NoSuchCursor has no class under Cursors, so the stored name stays "Track". The class Track
  // does exist, so the next call can store it for "Move", and selecting "Move" then gives "Track".
  control->SetCursor("Track", "NoSuchCursor");
  EXPECT_EQ(Str(control->GetCursor(1)), "Track");
  control->SetCursor("Move", "Track");
  EXPECT_EQ(Str(control->SelectCursor("Move")), "Track");
}


// ---- the briefing ----

const char *const GBriefingPage = "<a name=\"Main\"></a>\nmain\n"
                                  "<a name=\"Main.West\"></a>\nwest notes\n"
                                  "<a name=\"Plan\"></a>\nplan text\n"
                                  "<a name=\"OBJ_1\"></a>\nfirst\n"
                                  "<a name=\"TeamSwitch\"></a>\nunits\n"
                                  "<a name=\"Links\"></a>\n"
                                  "<a href=\"#Main\">notes</a> x <a href=\"marker:M1\">one</a> y "
                                  "<a href=\"marker:M2\">two</a>\n";

// The briefing fixture: the player of the West with the page of the
// mission, the markers "M1" (a string-table text) and "M2", and the
// briefing's own texts in the string table.
class DisplayMapBriefingTest : public DisplayMapPlayerTest {
protected:
  void SetUp() override {
    DisplayMapPlayerTest::SetUp();
    // The markers are global; the whole list is kept here and put back in TearDown.
    savedMarkers = MissionMarkers();
    MissionMarkers().Clear();
    for (const char *name : {"M1", "M2"}) {
      MissionMarker marker;
      marker.name = name;
      // M1 has a text through the string table and M2 has none, which gives the two sources of a
      // link's name in the key hint: the marker's text, or else the link's caption.
      marker.text = std::string(name) == "M1" ? "@STR_M1" : "";
      marker.position = Vector3P(std::string(name) == "M1" ? 1000.0f : 5000.0f, 0, 3000);
      MissionMarkers().Add(marker);
    }
    savedDifficulty = Glob().config.difficulty;
    savedSettings = Glob().config.diffSettings;
    // Loads the standard texts. It has to come before a display is opened, because the display's
    // texts are taken from the table.
    Strings("");
  }
  void TearDown() override {
    Glob().config.diffSettings = savedSettings;
    Glob().config.difficulty = savedDifficulty;
    MissionMarkers() = savedMarkers;
    DisplayMapPlayerTest::TearDown();
  }
  // Loads the fixed briefing texts together with the given lines. Empty input adds the usual
  // marker format; other input takes its place, so a caller can try a format of its own.
  static void Strings(const std::string &lines) {
    LoadIntoStringtableText("STR_M1,Landing zone\nSTR_BRIEFING_LINK_SECTION,Open\n"
                            "STR_MAP_BRIEFING_HIDE,Hide\nSTR_MAP_BRIEFING_SHOW,Show\n"
                            "STR_MAP_BRIEFING_PLAN,Plan\nSTR_MAP_BRIEFING_NOTES,Notes\n"
                            "STR_MAP_BRIEFING_TEAM_SWITCH,Team\n" +
                            (lines.empty() ? std::string("STR_BRIEFING_LINK_MARKER,Show %s\n") : lines));
  }
  // Leaves a list of one difficulty record and selects index 0. The list is cleared first, since
  // otherwise the new record would not stand at that index.
  void MapDifficulty(bool on) {
    Glob().config.diffSettings.Clear();
    DifficultySettings record;
    record.options[DTMap] = on;
    Glob().config.diffSettings.Add(record);
    Glob().config.difficulty = 0;
  }
  // The display with the page loaded as its briefing and set up again.
  DisplayMap *OpenBriefing(const char *page = GBriefingPage) {
    // The display has already set up its briefing while being built. Loading a page replaces that
    // document, so InitBriefing has to run again to make the plan, the names and the tabs for the
    // new one.
    DisplayMap *map = Open();
    Html(map)->LoadFromText(page, strlen(page));
    map->InitBriefing();
    return map;
  }
  static CHTML *Html(DisplayMap *map) { return dynamic_cast<CHTML *>(map->GetCtrl(56)); }
  // Gives the first name of the section shown, or an empty string when there is none. A section
  // may carry several names, so the checks rely on the first.
  static std::string CurrentName(DisplayMap *map) {
    const CHTML *html = Html(map);
    const int section = html->GetCurrentSection();
    return section < 0 ? "" : Str(html->GetSectionNames(section)[0]);
  }
  // False both for a control that does not exist and for one that is hidden.
  bool Shown(DisplayMap *map, int idc) const { return map->GetCtrl(idc) && map->GetCtrl(idc)->IsVisible(); }

  AutoArray<MissionMarker> savedMarkers;
  int32_t savedDifficulty = 0;
  AutoArray<DifficultySettings> savedSettings;
};

TEST_F(DisplayMapBriefingTest, SetUpNamesTheUnitsNotesAndShowsThePlan) {
  DisplayMap *map = OpenBriefing();
  const CHTML *html = Html(map);
  // The page has both "Main" and "Main.West". The player is of the West, so the notes for his side
  // are preferred to the general ones.
  EXPECT_EQ(html->FindSection("__BRIEFING"), html->FindSection("Main.West")) << "a West unit without a name";
  ASSERT_GE(html->FindSection("__PLAN"), 0);
  EXPECT_EQ(html->GetCurrentSection(), html->FindSection("__PLAN"));
  EXPECT_EQ(html->GetCurrentTabIndex(), 0);
  // The two tabs are the plan, index 0, and the notes, index 1.
  ASSERT_EQ(html->GetTabNames().size(), 2u);
  map->InitBriefing();
  EXPECT_EQ(html->GetTabNames().size(), 2u) << "a second set-up adds no tab names again";

  // Without a camera unit the notes are the plain "Main".
  world.SetCameraOnObject(nullptr);
  // The fixture's display is replaced here, so html belongs to the former one and is not used
  // again.
  map = OpenBriefing();
  EXPECT_EQ(Html(map)->FindSection("__BRIEFING"), Html(map)->FindSection("Main"));
}

TEST_F(DisplayMapBriefingTest, ButtonsFollowThePanelAndTheSections) {
  DisplayMap *map = OpenBriefing();
  EXPECT_FALSE(map->BriefingPanelShown());
  EXPECT_EQ(Str(Text(108)), "Show");
  EXPECT_FALSE(Shown(map, 109)) << "the next-section button waits for the panel";
  map->OnButtonClicked(108);
  ASSERT_TRUE(map->BriefingPanelShown());
  EXPECT_EQ(Str(Text(108)), "Hide");
  // The document and the controls around it are shown and hidden as one with the panel.
  for (int idc : {56, 57, 58, 73}) EXPECT_TRUE(Shown(map, idc)) << idc;
  EXPECT_TRUE(Shown(map, 109));
  EXPECT_EQ(Str(Text(109)), "Notes") << "from the plan the notes come next";
  map->OnButtonClicked(109);
  EXPECT_EQ(Html(map)->GetCurrentTabIndex(), 1);
  EXPECT_EQ(Str(Text(109)), "Team") << "from the notes the team-switch page";
  map->OnButtonClicked(109);
  EXPECT_EQ(CurrentName(map), "TeamSwitch");
  EXPECT_FALSE(Shown(map, 109)) << "the team-switch page carries no tab name: no next section";
  map->OnButtonClicked(108);
  EXPECT_FALSE(map->BriefingPanelShown());
  EXPECT_FALSE(Shown(map, 56));
  EXPECT_EQ(CurrentName(map), "__PLAN") << "hiding goes back to the plan";

  // A document with the plan alone offers no next section.
  map = OpenBriefing("<a name=\"Other\"></a>\nx\n");
  map->ShowBriefing(true);
  // The page has neither a plan nor notes, so the section shown was made by InitBriefing itself.
  EXPECT_EQ(CurrentName(map), "__PLAN");
  EXPECT_FALSE(Shown(map, 109));
  EXPECT_TRUE(Shown(map, 112)) << "the briefing always offers the gear";
}

// Differs from its base in answering that the game is running, which switches the gear from the
// briefing's rules to those in the field.
class DisplayMapInGame : public DisplayMap {
public:
  using DisplayMap::DisplayMap;
  bool IsInGame() const override { return true; }
};

TEST_F(DisplayMapBriefingTest, InGameTheGearNeedsALivingCameraUnit) {
  // Built directly because Open makes a plain DisplayMap. It is stored in the fixture's member, so
  // TearDown releases it like any other.
  display = new DisplayMapInGame("RscDisplayMainMap");
  DisplayMap *map = display.GetRef();
  map->UpdateButtons();
  EXPECT_TRUE(Shown(map, 112));
  // On foot the gear is shown on a new weapon holder.
  geardisplaytest::AddGearWorldClasses();
  map->OnHTMLLink(56, "gear:1");
  EXPECT_NE(dynamic_cast<DisplayGearSupply *>(map->GetChild()), nullptr);
  map->SetChild(nullptr);
  // Life state 1 stands for a dead unit and 0 for a living one. The buttons do not follow by
  // themselves, so UpdateButtons is called after the change.
  unit->SetLifeState(1);
  map->UpdateButtons();
  EXPECT_FALSE(Shown(map, 112));
  // The button is hidden, but its handler and the link are still called directly: each has to
  // refuse the dead unit by itself.
  map->OnButtonClicked(112);
  map->OnHTMLLink(56, "gear:1");
  EXPECT_EQ(map->GetChild(), nullptr) << "no gear for a dead unit";
  unit->SetLifeState(0);
  geardisplaytest::ReleaseGearWorld(world);
}

TEST_F(DisplayMapBriefingTest, TheAcceptKeyHintNamesTheSelectedLink) {
  struct Case {
    int field;
    const char *format, *hint;
  };
  // Fields of "Links": 0 "#Main" (caption "notes"), 1 text, 2 marker:M1,
  // 3 text, 4 marker:M2 (no marker text: its caption).
  const Case cases[] = {
      {2, nullptr, "Show Landing zone"},
      {4, nullptr, "Show two"},
      {0, nullptr, "Show notes"},
      {2, "STR_BRIEFING_LINK_MARKER,Show %s at %d\n", "Show %s at %d"},
      {1, nullptr, ""},
  };
  for (const Case &c : cases) {
    // The table is loaded anew for each case and before the display opens, so that a format of one
    // case does not reach the next.
    Strings(c.format ? c.format : "");
    DisplayMap *map = OpenBriefing();
    CHTML *html = Html(map);
    ASSERT_TRUE(html->SwitchSection("Links"));
    // The test sets the field directly, which also lets it choose field 1, a plain text without a
    // link, where the hint must be empty.
    html->SetActiveLink(c.field);
    EXPECT_EQ(Str(map->GetKeyHint(0x50000)), c.hint) << c.field << " " << (c.format ? c.format : "");
  }
  DisplayMap *map = OpenBriefing();
  CHTML *html = Html(map);
  const int section = html->AddSection();
  html->AddName(section, RString("Empty"));
  // A field with a link but an empty text. There is no caption to put into a format, so the hint
  // falls back to the general text "Open".
  html->AddText(section, RString(), RString("#Main"));
  ASSERT_TRUE(html->SwitchSection("Empty"));
  EXPECT_EQ(html->GetActiveLink(), 0);
  EXPECT_EQ(Str(map->GetKeyHint(0x50000)), "Open") << "a link without a caption";
}

TEST_F(DisplayMapBriefingTest, MarkerLinksCentreTheMapAndMarkTheMarker) {
  DisplayMap *map = OpenBriefing();
  CStaticMapMain *control = map->GetMap();
  // An unknown marker must leave the map where it is: no animation keys and no active marker.
  map->OnHTMLLink(56, "marker:none");
  EXPECT_EQ(control->GetAnimationKeys().Size(), 0);
  EXPECT_EQ(control->GetActiveMarker(), -1);
  // The panel is shown first, as the later check that the flight hides it would otherwise hold
  // from the start.
  map->ShowBriefing(true);
  // Both the prefix and the marker's name are written in another case than in the data, so the
  // match ignores case. "M2" was added second and has index 1.
  map->OnHTMLLink(56, "MARKER:m2");
  EXPECT_EQ(control->GetActiveMarker(), 1);
  const auto &keys = control->GetAnimationKeys();
  ASSERT_GT(keys.Size(), 0);
  // The last key is where the flight ends. Its y holds the world's z, here 3000.
  EXPECT_FLOAT_EQ(keys[keys.Size() - 1].x, 5000.0f);
  EXPECT_FLOAT_EQ(keys[keys.Size() - 1].y, 3000.0f);
  EXPECT_FALSE(map->BriefingPanelShown()) << "the flight hides the briefing";
}

// A second unit joins the group, so that opening the right gear by number can be told from falling
// back to the camera unit.
TEST_F(DisplayMapBriefingTest, GearLinksOpenTheNumberedUnitElseTheCameraUnit) {
  Ref<Person> second = new Person(nullptr, type, CreateObjectId{});
  Ref<AIUnit> other = new AIUnit(second);
  second->SetUnit(other);
  group->AddUnit(other);
  ASSERT_NE(other->GetUnitNumber(), unit->GetUnitNumber());
  struct Case {
    std::string link;
    AIBrain *opened;
  };
  // After two valid numbers come three that must fall back to the camera unit: 99999999999 lies
  // beyond a 32-bit integer, "2x" has a character after the digits, and the last has no number.
  const Case cases[] = {
      {"gear:" + std::to_string(other->GetUnitNumber()), other.GetRef()},
      {"GEAR:" + std::to_string(unit->GetUnitNumber()), unit.GetRef()},
      {"gear:99999999999", unit.GetRef()},
      {"gear:2x", unit.GetRef()},
      {"gear:", unit.GetRef()},
  };
  for (const Case &c : cases) {
    DisplayMap *map = OpenBriefing();
    map->OnHTMLLink(56, RString(c.link.c_str()));
    const auto *gear = dynamic_cast<DisplayGear *>(map->GetChild());
    ASSERT_NE(gear, nullptr) << c.link;
    EXPECT_EQ(gear->GetUnit(), c.opened) << c.link;
    // DisplayGearSupply is what a display in the game opens, so here the plain class must be the
    // one found.
    EXPECT_EQ(dynamic_cast<const DisplayGearSupply *>(gear), nullptr) << "the briefing's own gear display";
  }
  DisplayMap *map = display.GetRef();
  map->SetChild(nullptr);
  map->OnButtonClicked(112);
  ASSERT_NE(dynamic_cast<DisplayGear *>(map->GetChild()), nullptr);
  EXPECT_EQ(dynamic_cast<DisplayGear *>(map->GetChild())->GetUnit(), unit.GetRef());
  // The gear display goes before the unit it could show is taken out of the group; then the link
  // between the second person and his unit is undone.
  map->SetChild(nullptr);
  group->RemoveUnit(other);
  second->SetBrain(nullptr);
}

TEST_F(DisplayMapBriefingTest, TeamSwitchLinksNeedTheMapDifficultyAndALivingUnit) {
  // The unit has to be on the world's list of switchable units, and the link carries the person's
  // object id in encoded form.
  world.SwitchableUnits().Add(unit.GetRef());
  const std::string link = "teamswitch:" + std::to_string(person->GetObjectId().Encode());
  for (bool mapOn : {false, true}) {
    MapDifficulty(mapOn);
    DisplayMap *map = OpenBriefing();
    map->OnHTMLLink(56, RString(link.c_str()));
    EXPECT_EQ(map->GetMap()->GetAnimationKeys().Size() > 0, mapOn) << mapOn;
    // The keys of the valid link are cleared, so that a size of 0 after the malformed link means
    // it started no flight.
    map->GetMap()->AnimClear();
    map->OnHTMLLink(56, "teamswitch:7x");
    EXPECT_EQ(map->GetMap()->GetAnimationKeys().Size(), 0);
  }
  // The map difficulty is still on from the last pass of the loop, so the dead unit is the one
  // thing that stops the link.
  unit->SetLifeState(1);
  DisplayMap *map = OpenBriefing();
  map->OnHTMLLink(56, RString(link.c_str()));
  EXPECT_EQ(map->GetMap()->GetAnimationKeys().Size(), 0) << "a dead unit is not switched to";
  unit->SetLifeState(0);
  world.SwitchableUnits().Clear();
}

TEST_F(DisplayMapTest, CenterOnZoomsOutPansAndZoomsBackIn) {
  // The world is 6400 m wide.
  struct Key {
    // The time since the key before, not since the start; the first counts from the current
    // interface time.
    int ms;
    float zoom;
    bool atTarget;
  };
  struct Case {
    float scale, distance;
    std::vector<Key> keys;
  };
  // The zoom needed for the way is 2 * distance / 6400. For 3000 m that is 0.9375: the scale 1.0
  // already covers it, so one pan is enough, while 0.16 must zoom out, pan and zoom back. For 100
  // m it is 0.03125, less than 0.16, so again one pan. A zoom lasts the logarithm of the ratio in
  // seconds: ln(0.9375 / 0.16) is about 1.768.
  const Case cases[] = {
      {1.0f, 3000, {{1000, 1.0f, true}}},
      {0.16f, 100, {{98, 0.16f, true}}},
      {0.16f, 3000, {{1768, 0.9375f, false}, {1000, 0.9375f, true}, {1768, 0.16f, true}}},
  };
  for (const Case &c : cases) {
    DisplayMap *map = Open();
    CStaticMapMain *control = map->GetMap();
    control->SetScale(c.scale);
    ASSERT_FLOAT_EQ(control->GetScale(), c.scale);
    const Vector3P centre = control->GetCenter();
    // The target lies due east of the centre, so the way is exactly the distance of the case and x
    // alone tells the keys apart.
    const Vector3P target(centre.X() + c.distance, 0, centre.Z());
    map->CenterOn(target);
    const auto &keys = control->GetAnimationKeys();
    ASSERT_EQ(keys.Size(), int(c.keys.size())) << c.scale << " " << c.distance;
    int32_t previous = Glob().uiTime;
    for (int i = 0; i < keys.Size(); ++i) {
      const Key &k = c.keys[size_t(i)];
      EXPECT_EQ(keys[i].time - previous, k.ms) << i;
      EXPECT_NEAR(keys[i].zoom, k.zoom, 1e-5) << i;
      // The key after zooming out still stands over the old centre; the sideways move belongs to
      // the pan that follows.
      EXPECT_NEAR(keys[i].x, k.atTarget ? target.X() : centre.X(), 1e-2) << i;
      previous = keys[i].time;
    }
  }
}


// The mission "m01" on "Intro" in "missions\m01.Intro\" below a temporary
// working folder, for the briefing files; everything is restored at the
// end.
struct DisplayMapMissionFolder {
  // The folder and the language are saved in the initialiser list, before the body changes either.
  // EXPECT is used because the fatal ASSERT macros cannot be used in a constructor.
  DisplayMapMissionFolder() : previousFolder(Platform::CurrentFolder()), previousLanguage(GLanguage) {
    EXPECT_TRUE(Platform::CreateFolders(dir / "game/missions/m01.Intro"));
    EXPECT_TRUE(Platform::SetCurrentFolder(dir / "game"));
    // The session is set before the mission, and the destructor undoes the two in the opposite
    // order.
    SetMissionSession(&session);
    SetMission("Intro", "m01", "missions\\", RString(), RString(), false);
    GLanguage = "English";
  }
  ~DisplayMapMissionFolder() {
    GLanguage = previousLanguage;
    SetMission(RString(), RString(), RString(), RString(), RString(), false);
    // The global pointer leads to a member of this object, so it is cleared before the member is
    // destroyed.
    SetMissionSession(nullptr);
    (void)Platform::SetCurrentFolder(previousFolder);
  }
  // Writes a page with a single named section, so a test can tell from the section's name which
  // file was loaded. An existing file of that name is replaced.
  void Write(const char *name, const char *section) {
    (void)dir.Write(std::string("game/missions/m01.Intro/") + name, std::string("<a name=\"") + section + "\"></a>\nx\n");
  }
  testsupport::TempDir dir;
  missionrestest::GameMissionSession session;
  std::string previousFolder;
  RString previousLanguage;
};

TEST_F(DisplayMapTest, TheBriefingFileOfTheLanguageIsPreferred) {
  DisplayMapMissionFolder folder;
  // Opens a new display at each call, because the briefing file is looked up when the display is
  // built; a file written later does not reach a display already open.
  const auto loaded = [&](const char *section) {
    DisplayMap *map = Open();
    const CHTML *html = dynamic_cast<CHTML *>(map->GetCtrl(56));
    return html && html->FindSection(section) >= 0;
  };
  EXPECT_FALSE(loaded("Plain")) << "no briefing file: the document stays as the resource made it";
  EXPECT_GE(dynamic_cast<CHTML *>(display->GetCtrl(56))->FindSection("__PLAN"), 0);
  folder.Write("briefing.html", "Plain");
  EXPECT_TRUE(loaded("Plain"));
  folder.Write("briefing.English.html", "English");
  EXPECT_TRUE(loaded("English"));
  // briefing.html is still in the folder, so its missing section shows that the language's file is
  // loaded in its place and not added to it.
  EXPECT_FALSE(loaded("Plain"));
}

} // namespace displaymaptest
