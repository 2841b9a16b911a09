// The main map's layers and input: commands, the active marker frame, the
// report clock, the mini map's view, waypoints, what lies under the cursor,
// user marker deletion, waypoint drags and clicks with their script handler.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <string>

#include "lib/AI/aiArcade.hpp"
#include "lib/AI/aiMission.hpp"
#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringIds.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Buildings/detector.hpp"
#include "lib/Buildings/fsm.hpp"
#include "lib/Ui/menus.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Mission/missionMarkers.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/staticMapMain.hpp"
#include "tests/lib/Ui/staticMapFixture.hpp"
#include "tests/lib/Ui/staticMapMainFixture.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace {

// A network manager that keeps the names of the markers it was told to
// delete.
class MarkerNetwork : public gamevaluetest::ScriptNetwork {
public:
  // A name whose Data() is null is kept as an empty string, because building a std::string from a
  // null pointer is undefined.
  void MarkerDelete(const RString &name) override { deleted.push_back(name.Data() ? name.Data() : ""); }
  std::vector<std::string> deleted;
};

// The map whose display a click handler closes.
Ref<CStaticMapMain> *GClosedMap = nullptr;
// Drops the test's own reference to the map while that map is still inside the click that runs the
// script. With GClosedMap null the command does nothing, so it stays harmless once a test has put
// the pointer back to null.
GameValue MainMapTestClose(GameState *, const GameValue &) {
  if (GClosedMap) *GClosedMap = nullptr;
  return GameValue();
}

// Replaces the engine, viewport, network manager and in-game UI with recording or fresh ones for
// each test. Tests act on the base class's map and then read what the recorders collected. Some of
// the replaced globals point at members of this object, so TearDown has to put the old ones back
// before the fixture is destroyed.
class MainMapLayersTest : public mainmaptest::MainMapWorldTest {
protected:
  void SetUp() override {
    MainMapWorldTest::SetUp();
    previousDifficulties = Glob().config.diffSettings;
    previousDifficulty = Glob().config.difficulty;
    previousGameTime = Glob().time;
    previousUiTime = Glob().uiTime;
    // The setter returns the creator it replaces, so passing null serves to read the current one.
    // The next line puts it back at once, leaving the creator unchanged until a test sets its own.
    previousCreator = SetMissionFSMCreator(nullptr);
    SetMissionFSMCreator(previousCreator);
    previousEngine = GEngine;
    uitest::UseWholeScreen(engine);
    GEngine = &engine;
    previousViewport = SetUIViewport2D(&viewport);
    previousNetwork = NetworkManager::SetInstance(&markerNetwork);
    ui = new InGameUI;
    world.SetInGameUI(ui);
    map->UpdateMetrics();
    // Scale 0.5: the search distance is 0.02 x 6400 x 0.5 = 64 m.
    map->SetScale(0.5f);
    map->CenterOn(Vector3P(3200, 0, 3200), false);
    // Markers and script handlers are global. One left over from another test would shift the
    // marker indices that the tests compare, or would take their clicks.
    MissionMarkers().Clear();
    ResetGameScriptHandlers();
  }
  // Puts back whatever SetUp or a test replaced. The base class goes last, after the globals no
  // longer refer to this fixture's engine, viewport and network manager.
  void TearDown() override {
    SetMissionFSMCreator(previousCreator);
    Glob().time = previousGameTime;
    Glob().uiTime = previousUiTime;
    Glob().config.diffSettings = previousDifficulties;
    Glob().config.difficulty = previousDifficulty;
    ResetGameScriptHandlers();
    MissionMarkers().Clear();
    // The world lets go of the UI before the fixture drops its own reference, so the world is
    // never left with a UI that has gone.
    world.SetInGameUI(nullptr);
    ui = nullptr;
    engine.textBank.textures.clear();
    NetworkManager::SetInstance(previousNetwork);
    SetUIViewport2D(previousViewport);
    GEngine = previousEngine;
    Pars().Clear();
    MainMapWorldTest::TearDown();
  }
  void Release() override {
    tank = nullptr;
    // The group may already be null here. Its missions and waypoints are emptied while it still
    // exists, before the base class releases the rest.
    if (group) {
      group->ClearMissions(nullptr);
      group->Waypoints().Clear();
    }
    MainMapWorldTest::Release();
  }
  MissionMarker &AddMarker(const char *name, const Vector3P &position) {
    MissionMarker marker;
    marker.name = name;
    marker.position = position;
    MissionMarkers().Add(marker);
    // Returns the entry in the list, not the local marker, so a test can go on setting fields. Use
    // the reference before the list is next changed, since it points into the list's storage.
    return MissionMarkers()[MissionMarkers().Size() - 1];
  }
  // Like AddMarker, this returns the stored entry. The default of 2 gives a waypoint that is
  // drawn; the drawing test passes 0 to get a hidden one.
  AIWaypoint &AddWaypoint(const Vector3P &position, int32_t show = 2) {
    AIWaypoint waypoint;
    waypoint.position = position;
    waypoint.showWP = show;
    group->Waypoints().Add(waypoint);
    return group->Waypoints()[group->Waypoints().Size() - 1];
  }
  Point2DFloat Screen(const Vector3P &position) const { return map->WorldToScreen(position); }
  // The difficulty's "Map" option.
  static void ShowPositions(bool on) {
    Config &config = Glob().config;
    // Entry 0 is written below, so an empty list first gets one entry. Setting the difficulty to 0
    // makes that entry the one in force.
    if (config.diffSettings.Size() == 0) config.diffSettings.Resize(1);
    config.difficulty = 0;
    config.diffSettings[0].options[DTMap] = on;
  }
  // A main map of the test configuration (the island map, every key of a
  // map class, "sizeExInfo" 0.05 and a blink period of 1 s) over the
  // whole screen at scale 0.5 around the world's centre.
  Ref<CStaticMapMain> ConfiguredMap(const std::string &extra = "") {
    const std::string text =
        "class CfgFonts {};\n" +
        staticmaptest::IslandMapText({{"blinkingPeriodMe", "1"}}, "class Cursor { mission = \"cur\"; };\n") +
        staticmaptest::MapClassText({{"type", "101"}, {"sizeExInfo", "0.05"}, {"sizeExLabel", "0.05"}}, extra,
                                    "RscMainMapDraw") +
        extra;
    // Each call replaces the whole configuration, so entries taken from Pars() before the call
    // must not be used after it.
    Pars().Clear();
    // This has to be EXPECT and not ASSERT: the fatal form returns without a value, which does not
    // compile in a function that returns a map.
    EXPECT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
    Ref<CStaticMapMain> made = new CStaticMapMain(nullptr, 51, *(Pars() >> "RscMainMapDraw"));
    made->SetPos(0, 0, 1, 1);
    made->SetScale(0.5f);
    made->CenterOn(Vector3P(3200, 0, 3200), false);
    return made;
  }
  // A type of the name "Tank", made without a class.
  static Ref<EntityAITypePlain> TankType() {
    Ref<EntityAITypePlain> type = new EntityAITypePlain(ParamEntryPtr());
    type->InitInternal("Tank", "");
    return type;
  }
  // The engine's texture of the name (a blank one made on first use).
  Texture *NamedTexture(const char *name) {
    // The reference is to the bank's own slot, so the assignment below also registers the new
    // texture. The key is the normalized name, and asking twice for one name gives the same
    // texture.
    Ref<Texture> &texture = engine.textBank.textures[NormalizeTextureName(RString(name)).Data()];
    if (!texture) texture = new cluttertest::PixelTexture(8, 8, std::vector<uint32_t>(64));
    return texture.GetRef();
  }
  // The lines drawn in the colour.
  int LinesOf(PackedColor color) const {
    int n = 0;
    // Adds 1 for each match, since a bool converts to 0 or 1. The colour at the line's start is
    // the one compared.
    for (const auto &line : engine.lines) n += line.c0 == color;
    return n;
  }

  uitest::UiEngine engine;
  uitest::RecordingViewport viewport;
  MarkerNetwork markerNetwork;
  Ref<InGameUI> ui;
  Ref<EntityAITypePlain> tank;

private:
  // What SetUp found in the globals, kept for TearDown to put back.
  AutoArray<DifficultySettings> previousDifficulties;
  int32_t previousDifficulty = 0, previousGameTime = 0, previousUiTime = 0;
  MissionFSMCreator previousCreator = nullptr;
  Engine *previousEngine = nullptr;
  UIViewport *previousViewport = nullptr;
  NetworkManager *previousNetwork = nullptr;
};

// ---- the layers ----

TEST_F(MainMapLayersTest, ThePlayerSymbolOrThePositionCrossByDifficultyVehicleAndMiniMap) {
  Ref<CStaticMapMain> drawn = ConfiguredMap();
  AIUnit *soldier = Soldier("a", mainSubgroup, Vector3P(3200, 0, 3200));
  world.cameraBrain = soldier;
  tank = TankType();
  // No vehicle object is made: a person of the tank type stands in for the tank, and the unit
  // joined with it plays the driver.
  Ref<Person> crew = new Person(nullptr, tank, CreateObjectId{});
  crew->Move(Vector3P(3200, 0, 3200));
  AIUnit *driver = Join(crew, mainSubgroup);
  // Black marks the lines of the position cross and red the heading line of the player symbol, so
  // counting by colour tells which of the two was drawn.
  const PackedColor black(0xFF000000u), me(0xFFFF0000u);
  struct Case {
    const char *label;
    bool positions, inTank, mini;
    int crossLines, headingLines;
  } cases[] = {
      {"positions hidden, on foot", false, false, false, 0, 0},
      {"positions hidden, in a tank", false, true, false, 4, 0},
      {"positions shown", true, false, false, 0, 1},
      {"a mini map with positions hidden", false, false, true, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ShowPositions(c.positions);
    world.cameraBrain = c.inTank ? driver : soldier;
    // The flag is not taken back inside the loop, so the mini map case has to stay last; a case
    // after it would also be drawn as a mini map.
    if (c.mini) drawn->MarkAsMiniMap();
    // With a blink period of 1 s, 250 ms lies in the half that shows the symbol in red. At 750 ms
    // it would be blue and the count of red lines would be 0.
    Glob().uiTime = 250;
    engine.lines.clear(), engine.rects.clear();
    drawn->DrawExt(1);
    EXPECT_EQ(LinesOf(black), c.crossLines);
    EXPECT_EQ(LinesOf(me), c.headingLines);
  }
  ShowPositions(false);
}

TEST_F(MainMapLayersTest, TheCrossLeavesAGapAndTheCursorIsAScreenFractionWide) {
  Ref<CStaticMapMain> drawn = ConfiguredMap();
  tank = TankType();
  Ref<Person> crew = new Person(nullptr, tank, CreateObjectId{});
  crew->Move(Vector3P(3200, 0, 3200));
  world.cameraBrain = Join(crew, mainSubgroup);
  // Puts the texture that the configuration names as its mission cursor into the bank. The map is
  // then made anew, so the one that draws was created with the texture present.
  NamedTexture("cur");
  drawn = ConfiguredMap();
  drawn->DrawPositionCross();
  ASSERT_EQ(engine.lines.size(), 4u);
  const Point2DFloat at = drawn->WorldToScreen(crew->GetPosition());
  EXPECT_NEAR(engine.lines[0].line.x1, (at.x - 0.00625f) * 800, 1e-2);
  EXPECT_NEAR(engine.lines[1].line.x0, (at.x + 0.00625f) * 800, 1e-2);
  EXPECT_NEAR(engine.lines[2].line.y1, (at.y - 0.008333f) * 600, 1e-2);
  ASSERT_EQ(engine.rects.size(), 1u);
  EXPECT_FLOAT_EQ(engine.rects[0].rect.w, 20.0f) << "0.025 of 800 pixels";
  EXPECT_FLOAT_EQ(engine.rects[0].rect.h, 20.0f) << "1/30 of 600 pixels";
}

TEST_F(MainMapLayersTest, ThePlayerSymbolBlinksBetweenItsColoursAndPointsAhead) {
  Ref<CStaticMapMain> drawn = ConfiguredMap();
  AIUnit *soldier = Soldier("a", mainSubgroup, Vector3P(3200, 0, 3200));
  world.cameraBrain = soldier;
  // One time from each half of the 1 s blink period: 250 ms gives red, 750 ms gives blue.
  for (const auto &[time, color] : {std::pair{250, 0xFFFF0000u}, std::pair{750, 0xFF0000FFu}}) {
    Glob().uiTime = time;
    engine.lines.clear();
    drawn->DrawPlayerSymbol();
    ASSERT_EQ(engine.lines.size(), 1u) << time;
    EXPECT_EQ(engine.lines[0].c0, PackedColor(color)) << time;
    // Screen y grows downwards, so a start y larger than the end y means that the line runs up.
    // Its length is 0.02 x 600 = 12 pixels; the soldier has not been turned.
    EXPECT_NEAR(engine.lines[0].line.y0 - engine.lines[0].line.y1, 0.02f * 600, 1e-2) << "0.02 up the screen";
  }
}

TEST_F(MainMapLayersTest, MarkersTakeTheirShapeSizeAngleAndFadedColour) {
  Ref<CStaticMapMain> drawn = ConfiguredMap();
  NamedTexture("flag");
  MissionMarker &icon = AddMarker("i", Vector3P(3200, 0, 3200));
  icon.icon = "flag", icon.size = 1, icon.a = 2, icon.b = 3, icon.angle = 90, icon.alpha = 0.5f;
  icon.color = PackedColor(0xFF102030u);
  drawn->DrawMarkers();
  ASSERT_EQ(engine.CallsOf("DrawPoly").size(), 1u) << "a turned icon is one polygon";
  // The fade truncates: 0.5 x 255 = 127.5 becomes 127, which is 0x7F, and the red, green and blue
  // bytes stay as they were.
  EXPECT_EQ(uint32_t(engine.CallsOf("DrawPoly")[0].args[1]), 0x7F102030u) << "alpha 0.5 of 255 is 127";

  struct Case {
    int32_t shape;
    bool border;
    size_t outline;
  } cases[] = {{MissionMarker::Rectangle, true, 4}, {MissionMarker::Ellipse, false, 0}};
  for (const Case &c : cases) {
    // Emptying the list ends the life of the icon marker above, so its reference must not be used
    // from here on.
    MissionMarkers().Clear();
    MissionMarker &shape = AddMarker("s", Vector3P(3200, 0, 3200));
    shape.markerType = c.shape, shape.a = 200, shape.b = 100, shape.drawBorder = c.border;
    // The recorded calls and the recorded lines are separate lists, and both must be empty for the
    // counts below to belong to this case alone.
    engine.ClearRecord(), engine.lines.clear();
    drawn->DrawMarkers();
    EXPECT_GT(engine.CallsOf("DrawPoly").size(), 0u) << "filled: " << c.shape;
    EXPECT_EQ(engine.lines.size(), c.outline) << "outlined with the border flag only: " << c.shape;
  }
}

TEST_F(MainMapLayersTest, ReportCellsShowTheirLatestTimesOnlyWhenReadable) {
  Ref<CStaticMapMain> drawn = ConfiguredMap();
  // Four enemy reports of one cost: the three latest are kept.
  for (float time : {9.0f, 7.0f, 7.5f, 8.0f}) {
    MapEnemyInfo report;
    report.type = plainType.GetRef();
    report.time = time;
    report.x = 50, report.z = 50;
    drawn->GetMapInfo().enemyInfo.Add(report);
  }
  // A report cell is 64 m wide, so cell 50 runs from 3200 to 3264 m and has its centre at 3232. At
  // scale 0.025 the screen spans 0.025 x 6400 = 160 m, the cell takes 64 / 160 = 0.4 of it and the
  // text would be 0.02 high.
  drawn->SetScale(0.025f);
  drawn->CenterOn(Vector3P(3232, 0, 3232), false);
  drawn->DrawIntelGrid();
  EXPECT_TRUE(viewport.Of(uitest::RecordingViewport::Text).empty()) << "0.4 x 0.05 is below 0.022";
  // At scale 0.02 the screen spans 128 m, so the cell is 0.5 wide and the text 0.025 high, which
  // is above the limit of 0.022.
  drawn->SetScale(0.02f);
  drawn->CenterOn(Vector3P(3232, 0, 3232), false);
  drawn->DrawIntelGrid();
  const auto texts = viewport.Of(uitest::RecordingViewport::Text);
  ASSERT_EQ(texts.size(), 1u);
  // The three latest of the four times are 9:00, 8:00 and 7:30; the one written is the middle of
  // them.
  EXPECT_EQ(texts[0]->text, " 8:00");
  EXPECT_FLOAT_EQ(texts[0]->size, 0.5f * 0.05f) << "the cell's width times sizeExInfo";
  drawn->GetMapInfo().Clear();
}

TEST_F(MainMapLayersTest, UnitReportsWriteThreeLinesAndThoseOfGoneUnitsGo) {
  Ref<CStaticMapMain> drawn = ConfiguredMap();
  for (int i = 0; i < 5; ++i) {
    MapUnitInfo report;
    report.unit = Soldier(nullptr, mainSubgroup, Vector3P(3232, 0, 3232));
    // The reports are from 6:00, 6:15, 6:30, 6:45 and 7:00, added with the earliest first, so the
    // expected order cannot come from the order in the list.
    report.time = 6.0f + float(i) * 0.25f;
    report.x = 50, report.z = 50;
    drawn->GetMapInfo().unitInfo.Add(report);
  }
  {
    // Both references end with this block, so the unit is gone before the cell is drawn while its
    // report is still in the list.
    Ref<Person> person = new Person(nullptr, plainType, CreateObjectId{});
    Ref<AIUnit> gone = new AIUnit(person);
    MapUnitInfo report;
    report.unit = gone.GetRef();
    drawn->GetMapInfo().unitInfo.Add(report);
  }
  drawn->SetScale(0.02f);
  drawn->CenterOn(Vector3P(3232, 0, 3232), false);
  drawn->DrawIntelCell(0.4f, 0.4f, 0.5f, 0.5f, 50, 50);
  const auto texts = viewport.Of(uitest::RecordingViewport::Text);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0]->text.substr(0, 6), " 7:00 ") << "the latest first";
  EXPECT_EQ(texts[2]->text.substr(0, 6), " 6:30 ");
  // Drawing prunes the list. Reports that did not fit into the three lines stay in it; the one
  // whose unit no longer exists is dropped.
  EXPECT_EQ(drawn->GetMapInfo().unitInfo.Size(), 5) << "the report of a gone unit is removed";
  // The lines are one text height apart: the cell's width of 0.5 times sizeExInfo 0.05.
  EXPECT_NEAR(texts[1]->from.y - texts[0]->from.y, 0.025f, 1e-5);
  drawn->GetMapInfo().Clear();
}

// ---- commands ----

TEST_F(MainMapLayersTest, FinishedAndOrphanedCommandsGoAndReportedOnesShowTheirUnits) {
  AISubgroup *lost = new AISubgroup;
  group->AddSubgroup(lost);
  Soldier("a", mainSubgroup, Vector3P(3000, 0, 3000));
  AIUnit *second = Soldier("b", mainSubgroup, Vector3P(3010, 0, 3000));
  AIUnit *third = Soldier("c", mainSubgroup, Vector3P(3020, 0, 3000));
  AISubgroup *carrier = new AISubgroup;
  group->AddSubgroup(carrier);
  carrier->AddUnit(second);
  carrier->AddUnit(third);
  AutoArray<MapCommandInfo> &commands = map->GetMapInfo().commands;
  // One record for each outcome: 1 has failed, 2 is about to lose its subgroup, 3 never had one,
  // and 4 was received by a subgroup with two units.
  commands.Add(CommandRecord(group, 1, nullptr, CSFailed));
  commands.Add(CommandRecord(group, 2, lost, CSReceived));
  commands.Add(CommandRecord(group, 3));
  commands.Add(CommandRecord(group, 4, carrier, CSReceived));
  commands[2].position = commands[3].position = Vector3P(3200, 0, 3200);
  // Done after the record was made, so command 2 had a subgroup and lost it. This sets it apart
  // from command 3, which has none and must stay.
  group->RemoveSubgroup(lost);

  map->DrawCommands();
  // Drawing also tidies the list: commands 1 and 2 are removed, and the two that stay keep their
  // order.
  ASSERT_EQ(commands.Size(), 2);
  EXPECT_EQ(commands[0].id, 3);
  EXPECT_EQ(commands[1].id, 4);
  ASSERT_EQ(viewport.Of(uitest::RecordingViewport::Text).size(), 1u) << "the sent command writes no text";
  const std::string expected =
      std::to_string(second->GetUnitNumber()) + ", " + std::to_string(third->GetUnitNumber());
  EXPECT_EQ(viewport.Of(uitest::RecordingViewport::Text)[0]->text, expected);
  // The units and the extra subgroup are taken out again before the fixture releases the group.
  carrier->RemoveUnit(second);
  carrier->RemoveUnit(third);
  group->RemoveSubgroup(carrier);
}

TEST_F(MainMapLayersTest, TheUnitListIsCutAtItsLimit) {
  // Numbered 1 to 90, the units would need 171 digits and 89 separators of two characters, 349
  // characters in all. That is well over the limit of 256 and well under the 1000 used for the
  // full list.
  for (int i = 0; i < 90; ++i) Soldier(nullptr, mainSubgroup, Vector3P(100, 0, 100));
  const std::string all = MainMapUnitNumbers(*mainSubgroup, 1000);
  EXPECT_GT(all.size(), 256u);
  const std::string cut = MainMapUnitNumbers(*mainSubgroup, 256);
  EXPECT_EQ(cut.size(), 256u);
  // The cut is a plain prefix and may fall in the middle of a number or a separator.
  EXPECT_EQ(cut, all.substr(0, 256));
}

// ---- the active marker ----

TEST_F(MainMapLayersTest, TheActiveMarkerFrameChecksItsIndexEachFrame) {
  const char *text = "class CfgFonts {};\nclass RscActive { type = 101; class ActiveMarker { color[] = {0, 1, 0, 1}; size = 32; }; };";
  Pars().Clear();
  ASSERT_EQ(Pars().ParseText(text, std::strlen(text), "config.cpp"), LSOK);
  Ref<CStaticMapMain> active = new CStaticMapMain(nullptr, 51, *(Pars() >> "RscActive"));
  active->SetPos(0, 0, 1, 1);
  active->SetScale(0.5f);
  active->CenterOn(Vector3P(3200, 0, 3200), false);
  AddMarker("m", Vector3P(3200, 0, 3200));
  // The setter takes an index that has no marker yet; the check is made when the frame is drawn,
  // because the list can change in between.
  active->SetActiveMarker(1);
  active->DrawActiveMarker();
  EXPECT_TRUE(engine.lines.empty()) << "an index past the list's end draws nothing";

  active->SetActiveMarker(0);
  active->DrawActiveMarker();
  ASSERT_EQ(engine.lines.size(), 8u);
  const Line2D &top = engine.lines[0].line;
  EXPECT_FLOAT_EQ(top.x1 - top.x0, 40.0f) << "half sizes of 20 pixels on 800 x 600";
  const Line2D &right = engine.lines[1].line;
  EXPECT_FLOAT_EQ(right.y1 - right.y0, 40.0f);
  // The configuration lists red, green, blue and alpha, while the packed colour has alpha in its
  // top byte: {0, 1, 0, 1} becomes 0xFF00FF00.
  EXPECT_EQ(engine.lines[0].c0, PackedColor(0xFF00FF00u));
}

// ---- the report clock ----

TEST(MainMapReportClock, TimesAreKeptWithinOneDay) {
  struct Case {
    float hours;
    int h, m;
  } cases[] = {{7.5f, 7, 30}, {0, 0, 0}, {-3, 0, 0}, {std::numeric_limits<float>::quiet_NaN(), 0, 0},
               {1e30f, 23, 59}, {24, 23, 59}, {23.999999f, 23, 59}};
  // Negative hours and NaN become 0:00, and 24 or more becomes 23:59, with no wrap to the next
  // day. Just under 24 hours the minutes must truncate to 59, since rounding would give 60.
  for (const Case &c : cases) {
    // Neither -1 is a valid result, so an output that the function failed to set would show up.
    int h = -1, m = -1;
    MainMapClock(c.hours, h, m);
    EXPECT_EQ(h, c.h) << c.hours;
    EXPECT_EQ(m, c.m) << c.hours;
    EXPECT_LT(m, 60);
  }
  char text[32];
  int h = 0, m = 0;
  MainMapClock(7.5f, h, m);
  // The blank flag puts a space where a sign would be, and the width of 2 then adds nothing more
  // for a single digit: 7 gives " 7". The minutes are filled up with a zero.
  std::snprintf(text, sizeof text, "% 2d:%02d", h, m);
  EXPECT_STREQ(text, " 7:30");
}

// ---- the mini map ----

TEST_F(MainMapLayersTest, TheMiniMapShowsThirtySecondsOfTravelAndKeepsItsViewWithoutWidth) {
  map->SetPos(0, 0, 0.25f, 0.25f);
  map->SetDefaultCenter(Vector3P(3200, 0, 3200));
  map->UpdateMiniMapView();
  // 30 s at 7 m/s is 210 m, shown over a control 0.25 of the screen wide. The whole screen would
  // then be 840 m across, and 840 / 6400 equals 210 / 1600.
  EXPECT_FLOAT_EQ(map->GetScale(), 210.0f / 1600.0f) << "at most 7 m/s: at least 210 m across";
  const float scale = map->GetScale(), x = map->GetOffsetX();
  // With no width there is nothing to divide the travelled distance by, so the update must leave
  // both scale and offset as they are.
  map->SetPos(0, 0, 0, 0.25f);
  map->UpdateMiniMapView();
  EXPECT_EQ(map->GetScale(), scale);
  EXPECT_EQ(map->GetOffsetX(), x);
}

// ---- waypoints ----

TEST(MainMapNearestWaypoint, TheNearestAmongTheFirstNTheEarlierOnATie) {
  Ref<AIGroup> group = new AIGroup;
  for (float x : {100.0f, 300.0f, 300.0f, 900.0f}) {
    AIWaypoint waypoint;
    waypoint.position = Vector3P(x, 0, 0);
    group->Waypoints().Add(waypoint);
  }
  AIWaypoint probe;
  // Waypoints 1 and 2 are both 10 m away along x. The probe's height of 50 adds the same to each
  // distance and cannot change the order.
  probe.position = Vector3P(290, 50, 0);
  EXPECT_EQ(group->FindNearestWaypoint(4, probe), 1) << "the earlier of two at the same distance";
  EXPECT_EQ(group->FindNearestWaypoint(1, probe), 0);
  EXPECT_EQ(group->FindNearestWaypoint(0, probe), -1);
  EXPECT_EQ(group->FindNearestWaypoint(-3, probe), -1);
  EXPECT_EQ(group->FindNearestWaypoint(99, probe), 1) << "n past the array counts its waypoints";
  // From waypoint 3 at 900 m, waypoint 1 is 600 m away and waypoint 0 is 800 m away. Waypoint 2
  // ties with 1, and the earlier one is the answer.
  EXPECT_EQ(group->FindCycleTarget(3), 1);
}

TEST_F(MainMapLayersTest, WaypointsAreDrawnOnlyWithAVisibleLaterOne) {
  Soldier("a", mainSubgroup, Vector3P(3200, 0, 3200));
  world.cameraBrain = units[0];
  AddWaypoint(Vector3P(3200, 0, 3200));
  map->DrawWaypoints(center, group);
  EXPECT_TRUE(engine.lines.empty() && engine.rects.empty()) << "one waypoint draws none";
  AddWaypoint(Vector3P(3300, 0, 3200), 0);
  map->DrawWaypoints(center, group);
  EXPECT_TRUE(engine.lines.empty() && engine.rects.empty()) << "later ones all hidden: not even the first";
  AddWaypoint(Vector3P(3300, 0, 3300));
  // The cycle is 90 m from waypoint 2 and about 100.5 m from waypoint 0, yet its line goes to 0.
  // The waypoint just before a cycle is no candidate, or the loop would lead straight back along
  // the last path.
  AIWaypoint &cycle = AddWaypoint(Vector3P(3210, 0, 3300));
  cycle.type = AIWaypoint::TypeCycle;
  map->DrawWaypoints(center, group);
  // Paths 0-2 and 2-3, and the cycle's line to the nearest of 0..1 (0).
  ASSERT_EQ(engine.lines.size(), 3u);
  const Point2DFloat from = Screen(Vector3P(3210, 0, 3300)), to = Screen(Vector3P(3200, 0, 3200));
  EXPECT_NEAR(engine.lines[2].line.x0, from.x * 800, 1e-2);
  EXPECT_NEAR(engine.lines[2].line.y1, to.y * 600, 1e-2);
}

// ---- what lies under the cursor ----

TEST_F(MainMapLayersTest, SignsAreTheNearestWithinTheSearchDistanceEarlierOnATie) {
  EXPECT_FLOAT_EQ(map->SearchDistance(), 64.0f);
  const Vector3P point(3200, 0, 3200);
  const Point2DFloat at = Screen(point);
  EXPECT_EQ(map->FindSign(at.x, at.y).kind, MapOverNone);
  AddMarker("far", Vector3P(3200 + 70, 0, 3200));
  EXPECT_EQ(map->FindSign(at.x, at.y).kind, MapOverNone) << "70 m is beyond 64 m";
  // Added after "far", so this marker has index 1. It lies 50 m from the point, inside the 64 m,
  // and "same" lies as far away on the other side.
  AddMarker("near", Vector3P(3200 + 50, 0, 3200));
  AddMarker("same", Vector3P(3200 - 50, 0, 3200));
  CStaticMap::MouseOver sign = map->FindSign(at.x, at.y);
  EXPECT_EQ(sign.kind, MapOverMarker);
  EXPECT_EQ(sign.index, 1) << "a marker as near as an earlier one does not replace it";

  Soldier("a", mainSubgroup, Vector3P(100, 0, 100));
  world.cameraBrain = units[0];
  AddWaypoint(Vector3P(100, 0, 100));
  // At 30 m this waypoint is nearer than the markers at 50 m, so it wins over them; the kinds
  // compete by distance.
  AddWaypoint(Vector3P(3200, 0, 3230));
  sign = map->FindSign(at.x, at.y);
  EXPECT_EQ(sign.kind, MapOverWaypoint);
  // The sign holds the group's number counted from 0, while ID() counts from 1.
  EXPECT_EQ(sign.group, group->ID() - 1);
  EXPECT_EQ(sign.index, 1);
}

// ---- keys ----

TEST_F(MainMapLayersTest, DeleteRemovesOnlyUserMarkersAndChecksTheIndexNow) {
  // The two markers differ in name and place only, and it is the name that makes the second one a
  // user marker that may be deleted.
  AddMarker("Objective1", Vector3P(3000, 0, 3000));
  AddMarker("_USER_DEFINED #1/0", Vector3P(3200, 0, 3200));
  const Point2DFloat at = Screen(Vector3P(3200, 0, 3200));
  // Holding the mouse stores the sign under the cursor. The delete key later works on this stored
  // sign and does not search again.
  map->OnMouseHold(at.x, at.y);
  ASSERT_EQ(map->GetMouseOver().kind, MapOverMarker);
  ASSERT_EQ(map->GetMouseOver().index, 1);

  // A script deleted the marker since the cursor found it.
  MissionMarker kept = MissionMarkers()[1];
  MissionMarkers().Delete(1);
  // The stored index is still 1 while the list has one entry, so it must be checked against the
  // list before use. The key counts as handled even though nothing is deleted.
  EXPECT_TRUE(map->OnKeyDown(211));
  EXPECT_EQ(MissionMarkers().Size(), 1);
  EXPECT_TRUE(markerNetwork.deleted.empty());

  // The marker is back at index 1, so the stored sign fits again without another mouse event.
  MissionMarkers().Add(kept);
  EXPECT_TRUE(map->OnKeyDown(211));
  // The deletion goes to the network manager by name as well as being made in the local list.
  EXPECT_EQ(markerNetwork.deleted, std::vector<std::string>{"_USER_DEFINED #1/0"});
  ASSERT_EQ(MissionMarkers().Size(), 1);
  EXPECT_EQ(std::string(MissionMarkers()[0].name.Data()), "Objective1");
  // Both stored signs are cleared with the marker; otherwise their index would refer to an entry
  // that is gone, or to whichever marker moved into its place.
  EXPECT_EQ(map->GetMouseOver().kind, MapOverNone);
  EXPECT_EQ(map->GetClickSign().kind, MapOverNone);

  const Point2DFloat objective = Screen(Vector3P(3000, 0, 3000));
  map->OnMouseHold(objective.x, objective.y);
  EXPECT_TRUE(map->OnKeyDown(211));
  EXPECT_EQ(MissionMarkers().Size(), 1) << "a mission marker stays";

  EXPECT_FALSE(map->OnKeyDown(0));
  EXPECT_TRUE(map->OnKeyDown(0x50000));
  EXPECT_FALSE(map->OnKeyDown(0x1E));
}

// ---- drags ----

// A waypoint machine of three states that do nothing.
const FSMCoded::StateInfo MainMapTestStates[] = {{"Init", nullptr, nullptr}, {"Turn", nullptr, nullptr},
                                                 {"Wait", nullptr, nullptr}};
// The states have neither entry nor check functions, so the machine does nothing by itself. A
// change of state in the test comes from the test's own SetState or from the map.
std::unique_ptr<FSM> MainMapTestMachine(Mission &) {
  return std::make_unique<FSMCoded>(MainMapTestStates, 3, nullptr, 0);
}

TEST_F(MainMapLayersTest, ReleasingTheCurrentWaypointRestartsTheGroupsMachine) {
  Soldier("a", mainSubgroup, Vector3P(100, 0, 100));
  world.cameraBrain = units[0];
  AddWaypoint(Vector3P(100, 0, 100));
  AddWaypoint(Vector3P(3200, 0, 3200));
  AddWaypoint(Vector3P(3400, 0, 3400));
  // The creator must be set before the mission, because the group's machine is made from it.
  SetMissionFSMCreator(&MainMapTestMachine);
  group->SetMission(Mission(Mission::Arcade));
  FSM *machine = group->GetCurrentMission();
  ASSERT_NE(machine, nullptr);
  // Variable 0 holds the index of the waypoint the group is heading for, here 1. This decides
  // which of the two drags below restarts the machine.
  machine->VarRef(0) = 1;
  struct Case {
    int waypoint, state;
  } cases[] = {{2, 2}, {1, WaypointStateTurn}};
  for (const Case &c : cases) {
    // Each round starts from state 2. Releasing waypoint 2 must leave it there, and releasing
    // waypoint 1 must take the machine back to the turn state.
    machine->SetState(2, nullptr);
    // A different time in each round, 4002 and then 4001, shows that the UI's time of change was
    // set by this very release.
    Glob().time = 4000 + c.waypoint;
    const Point2DFloat at = Screen(group->Waypoints()[c.waypoint].position);
    map->OnLButtonDown(at.x, at.y);
    ASSERT_TRUE(map->IsDraggingWaypoint()) << c.waypoint;
    // At scale 0.5 the screen spans 3200 m, so 0.01 of it moves the waypoint by 32 m. Its position
    // is therefore read anew in each round.
    map->OnMouseHold(at.x + 0.01f, at.y);
    map->OnLButtonUp(at.x + 0.01f, at.y);
    EXPECT_EQ(machine->GetState(), c.state) << c.waypoint;
    // The UI is told of the change after both drags, including the one that leaves the machine
    // alone.
    EXPECT_EQ(ui->WaypointsChangedTime(), 4000 + c.waypoint) << "the player's own group";
  }
}

TEST_F(MainMapLayersTest, ADraggedWaypointMovesAndReplansOnlyWhenTheGroupHeadsForIt) {
  Soldier("a", mainSubgroup, Vector3P(100, 0, 100));
  world.cameraBrain = units[0];
  AddWaypoint(Vector3P(100, 0, 100));
  AddWaypoint(Vector3P(3200, 0, 3200));
  AddWaypoint(Vector3P(3400, 0, 3400));
  const Point2DFloat at = Screen(Vector3P(3200, 0, 3200));
  map->OnLButtonDown(at.x, at.y);
  ASSERT_TRUE(map->IsDraggingWaypoint());
  const Point2DFloat east = Screen(Vector3P(3300, 0, 3200));
  map->OnMouseHold(east.x, east.y);
  map->OnLButtonUp(east.x, east.y);
  EXPECT_FALSE(map->IsDraggingWaypoint());
  EXPECT_NEAR(group->Waypoints()[1].position.X(), 3300, 1e-2);
  EXPECT_NEAR(group->Waypoints()[1].position.Z(), 3200, 1e-2);
  // The waypoint started at height 0; the drag takes x and z from the cursor and the height from
  // the ground.
  EXPECT_FLOAT_EQ(group->Waypoints()[1].position.Y(), 10.0f) << "the road height";

  // A waypoint deleted during the drag ends it.
  const Point2DFloat last = Screen(Vector3P(3400, 0, 3400));
  map->OnLButtonDown(last.x, last.y);
  ASSERT_TRUE(map->IsDraggingWaypoint());
  // The drag still refers to index 2, which no longer exists. The next mouse event has to notice
  // this before it writes a position.
  group->Waypoints().Delete(2);
  map->OnMouseHold(east.x, east.y);
  EXPECT_FALSE(map->IsDraggingWaypoint());
  EXPECT_EQ(group->Waypoints().Size(), 2);
}

// ---- clicks ----

TEST_F(MainMapLayersTest, AClickMovesTheSelectedUnitsUnlessTheHandlerTakesIt) {
  AIUnit *leader = Soldier("a", mainSubgroup, Vector3P(100, 0, 100));
  AIUnit *b = Soldier("b", mainSubgroup, Vector3P(110, 0, 100));
  AIUnit *c = Soldier("c", mainSubgroup, Vector3P(120, 0, 100));
  group->SetLeader(leader);
  world.cameraBrain = leader;
  ui->SetPlayerUnit(leader);
  ui->SelectUnit(b);
  ui->SelectUnit(c);
  const Point2DFloat at = Screen(Vector3P(3200, 0, 3300));

  // A handler is given as script text and receives the click through _pos and _units. Its last
  // value decides: true takes the click, false leaves it to the default command.
  GMapOnSingleClick = GameValue(RString("mapClickPos = _pos; mapClickUnits = count _units; true"));
  map->ProcessSingleClick(at.x, at.y, false, false);
  EXPECT_EQ(map->GetMapInfo().commands.Size(), 0) << "the handler took the click";
  // The handler wrote the name in mixed case, while the lookup here uses lower case.
  const GameValue pos = GlobalGameState().VarGet("mapclickpos", world.GetMissionNamespace());
  ASSERT_EQ(pos.GetArray().Size(), 3);
  // The script position is east, north, height. The map's z is therefore element 1, and the height
  // is passed as 0.
  EXPECT_NEAR(pos.GetArray()[0].GetScalar(), 3200, 1e-2);
  EXPECT_NEAR(pos.GetArray()[1].GetScalar(), 3300, 1e-2);
  EXPECT_EQ(pos.GetArray()[2].GetScalar(), 0);
  EXPECT_EQ(GlobalGameState().VarGet("mapclickunits", world.GetMissionNamespace()).GetScalar(), 2);

  GMapOnSingleClick = GameValue(RString("false"));
  map->ProcessSingleClick(at.x, at.y, false, false);
  // One record covers the whole order, although two units were selected.
  ASSERT_EQ(map->GetMapInfo().commands.Size(), 1);
  const MapCommandInfo &info = map->GetMapInfo().commands[0];
  EXPECT_EQ(info.state, CSSent);
  EXPECT_EQ(info.grp.GetLink(), group.GetRef());
  EXPECT_NEAR(info.position.X(), 3200, 1e-2);
  EXPECT_FLOAT_EQ(info.position.Y(), 10.0f);
  EXPECT_FALSE(ui->IsSelected(b)) << "the selection is cleared";

  // Alt gives a watch order and records nothing; with the high-command bar
  // no default command is given.
  ui->SelectUnit(b);
  map->ProcessSingleClick(at.x, at.y, true, false);
  EXPECT_EQ(map->GetMapInfo().commands.Size(), 1);
  EXPECT_FALSE(ui->IsSelected(b));
  ui->SelectUnit(b);
  ui->showHCBar = true;
  map->ProcessSingleClick(at.x, at.y, false, false);
  EXPECT_EQ(map->GetMapInfo().commands.Size(), 1);
  // In contrast to the watch order above, nothing was done with the units here, so the selection
  // is kept.
  EXPECT_TRUE(ui->IsSelected(b));
  ui->showHCBar = false;
  map->GetMapInfo().Clear();
  // The default command given above is still with the subgroup and is removed before the units are
  // released.
  mainSubgroup->ClearCommands();
}

TEST_F(MainMapLayersTest, AHandlerThatClosesTheMapEndsTheClick) {
  AIUnit *leader = Soldier("a", mainSubgroup, Vector3P(100, 0, 100));
  AIUnit *b = Soldier("b", mainSubgroup, Vector3P(110, 0, 100));
  group->SetLeader(leader);
  world.cameraBrain = leader;
  ui->SetPlayerUnit(leader);
  ui->SelectUnit(b);
  uitest::AddTextNoteCommand("mainMapTestClose", &MainMapTestClose);
  GClosedMap = &map;
  // A weak link, made while the map still exists. It becomes null when the control is destroyed
  // and does not keep it alive itself.
  LLink<Control> watched(map.GetRef());
  GMapOnSingleClick = GameValue(RString("mainMapTestClose \"\"; false"));
  // The script drops the map during this call, so afterwards the fixture's map is null and must
  // not be used. The handler returns false, which would normally lead to a command, so the code
  // after the handler has to find out that its control has gone.
  map->ProcessSingleClick(0.5f, 0.5f, false, false);
  GClosedMap = nullptr;
  EXPECT_EQ(watched.GetLink(), nullptr) << "the control is gone";
  EXPECT_TRUE(ui->IsSelected(b)) << "no command was given on its behalf";
}

// ---- labels ----

TEST_F(MainMapLayersTest, WaypointAndTriggerLabelsComeFromConsecutiveTableEntries) {
  // Each key is loaded as its own text, so a drawn label shows directly which table entry it came
  // from.
  std::string csv = "LANGUAGE,English\n";
  for (int i = 0; i < RegisteredStringCount; ++i)
    csv += std::string(RegisteredStringKeys[i]) + "," + RegisteredStringKeys[i] + "\n";
  QIStrStream in(csv.data(), uint32_t(csv.size()));
  LoadIntoStringtable("Global", in, 0, true, false);
  // The ids are registered after the table is loaded, so that they can find their texts in it.
  RegisterStringIds();
  Ref<CStaticMapMain> drawn = ConfiguredMap();
  Soldier("a", mainSubgroup, Vector3P(100, 0, 100));
  world.cameraBrain = units[0];
  AddWaypoint(Vector3P(100, 0, 100));
  AIWaypoint &move = AddWaypoint(Vector3P(3200, 0, 3200));
  move.type = AIWaypoint::TypeMove;
  CStaticMap::MouseOver sign;
  sign.kind = MapOverWaypoint, sign.group = group->ID() - 1, sign.index = 1;
  drawn->ProcessSign(sign, PackedColor(0xFFFFFFFFu));
  auto texts = viewport.Of(uitest::RecordingViewport::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->text, "STR_AC_MOVE");
  const Point2DFloat at = drawn->WorldToScreen(move.position);
  // The recording viewport measures 0.01 per character, and "STR_AC_MOVE" has 11, so the label is
  // 0.11 wide and centred on the sign.
  const float tw = 0.01f * 11;
  EXPECT_NEAR(texts[0]->from.x, at.x - tw / 2, 1e-5);
  // The label stands above the waypoint: up by its own height of 0.05 and a further margin of
  // 0.01.
  EXPECT_NEAR(texts[0]->from.y, at.y - 0.05f - 0.01f, 1e-5);
  ASSERT_EQ(engine.rects.size(), 1u) << "the background box";
  EXPECT_NEAR(engine.rects[0].rect.x, (at.x - tw / 2) * 800, 1e-2);

  // Indices outside their lists give no label.
  sign.index = 2;
  drawn->ProcessSign(sign, PackedColor(0xFFFFFFFFu));
  // The world has no triggers yet, so even index 0 lies outside the list. The same sign is used
  // again below, once a trigger has been added.
  sign.kind = MapOverTrigger, sign.index = 0;
  drawn->ProcessSign(sign, PackedColor(0xFFFFFFFFu));
  EXPECT_EQ(viewport.Of(uitest::RecordingViewport::Text).size(), 1u);

  Ref<Detector> trigger = new Detector(plainType, nullptr, CreateObjectId{});
  trigger->Move(Vector3P(3100, 0, 3100));
  trigger->SetActivation(ArcadeSensorActivation(2), ASATPresent, false);
  world.SensorsMap().Add(SoftLink<Object>(trigger.GetRef()));
  drawn->ProcessSign(sign, PackedColor(0xFFFFFFFFu));
  texts = viewport.Of(uitest::RecordingViewport::Text);
  ASSERT_EQ(texts.size(), 2u);
  // The activation's value is an offset from the first of the sensor type entries, so the entries
  // have to stay in the order of the enumeration.
  EXPECT_EQ(texts[1]->text, "STR_SENSOR (STR_SENSORTYPE_GUARD_WEST)");
  // The world's trigger list and the string tables outlive the test, so both are emptied here.
  world.SensorsMap().Clear();
  ClearStringtables();
}

// ---- the wheel and the controller ----

TEST_F(MainMapLayersTest, TheWheelZoomsOverAnOpenMenuOnlyWithCtrl) {
  Ref<Menu> menu = new Menu();
  menu->name = "#ACTION";
  ui->menuStack.Add(menu);
  const float scale = map->GetScale();
  // With a menu open and no Ctrl held, the wheel must leave the map's scale alone.
  map->OnMouseZChanged(1);
  EXPECT_EQ(map->GetScale(), scale);
  // The scan codes of the left and the right Ctrl key; either of them must do.
  for (int32_t ctrl : {29, 157}) {
    GInput().FeedKey(ctrl, 1);
    map->OnMouseZChanged(1);
    // The key is released before the check, so it does not stay down for the next round or for
    // later tests.
    GInput().FeedKey(ctrl, 0);
    EXPECT_NE(map->GetScale(), scale) << ctrl;
    map->SetScale(scale);
  }
  ui->menuStack.Clear();
  map->OnMouseZChanged(1);
  EXPECT_NE(map->GetScale(), scale);
}

TEST_F(MainMapLayersTest, TheRightTriggerClicksAtTheCursor) {
  GMapOnSingleClick = GameValue(RString("mapTriggerPos = _pos; true"));
  const Point2DFloat at = Screen(Vector3P(3300, 0, 3100));
  const float x = GInput().cursorX, y = GInput().cursorY;
  // The input's cursor runs from -1 to 1 and the map's screen position from 0 to 1, so 0.5 becomes
  // 0. The old values are put back right after the key.
  GInput().cursorX = 2 * at.x - 1, GInput().cursorY = 2 * at.y - 1;
  EXPECT_TRUE(map->OnKeyDown(0x5000D));
  GInput().cursorX = x, GInput().cursorY = y;
  const GameValue pos = GlobalGameState().VarGet("maptriggerpos", world.GetMissionNamespace());
  ASSERT_EQ(pos.GetArray().Size(), 3);
  EXPECT_NEAR(pos.GetArray()[0].GetScalar(), 3300, 1e-1);
  EXPECT_NEAR(pos.GetArray()[1].GetScalar(), 3100, 1e-1);
}

// ---- group icons ----

class MainMapGroupIconsTest : public MainMapLayersTest {
protected:
  // Adds an east side with one group whose leader stands at 3250 m and puts the base class's group
  // at 3210 m, each with one icon. The base SetUp must run first, since it makes the world, the UI
  // and the own group used here.
  void SetUp() override {
    MainMapLayersTest::SetUp();
    east = new AICenter(TEast);
    world.SetCenter(TEast, east);
    eastGroup = new AIGroup;
    ASSERT_TRUE(east->AddGroup(eastGroup, 1));
    eastGroup->SetMainSubgroup(new AISubgroup);
    Ref<Person> person = new Person(nullptr, plainType, CreateObjectId{});
    person->Move(Vector3P(3250, 0, 3200));
    Ref<AIUnit> unit = new AIUnit(person);
    person->SetUnit(unit);
    eastGroup->AddUnit(unit);
    eastGroup->GetMainSubgroup()->AddUnit(unit);
    eastGroup->SetLeader(unit);
    persons.push_back(person);
    units.push_back(unit);
    AIUnit *own = Soldier("a", mainSubgroup, Vector3P(3210, 0, 3200));
    group->SetLeader(own);
    for (AIGroup *g : {eastGroup.GetRef(), group.GetRef()}) g->GetGroupMarkers().AddIcon(nullptr, "icon", 0, 16, 0, 0);
    ui->groupIconsOnMap = true;
    // The handlers append with "iconEvents + [...]", so the variable must be an array before the
    // first event arrives.
    Set("iconEvents", GameValue(GameArrayType()));
  }
  // The group goes before its centre, and the world's entry for the side is cleared before the
  // last reference is dropped.
  void Release() override {
    eastGroup = nullptr;
    world.SetCenter(TEast, nullptr);
    east = nullptr;
    MainMapLayersTest::Release();
  }
  // The events the handlers noted: "click" with the map flag, the index,
  // the button and the argument count, "enter" and "leave".
  std::vector<std::string> Events() {
    const GameValue events = GlobalGameState().VarGet("iconevents", world.GetMissionNamespace());
    std::vector<std::string> out;
    for (int i = 0; i < events.GetArray().Size(); ++i) {
      const GameValue &event = events.GetArray()[i];
      if (event.GetType() == GameString) {
        out.push_back(event.GetString().Data());
        continue;
      }
      const GameArrayType &args = event.GetArray();
      std::string text = "click:";
      text += args.Size() > 0 && args[0].GetBool() ? "true" : "false";
      // Index and button are read only when the arguments reach that far. The count is added in
      // any case, so a short argument list shows up as a different text and not as a bad access.
      if (args.Size() > 3)
        text += ":" + std::to_string(int(args[2].GetScalar())) + ":" + std::to_string(int(args[3].GetScalar()));
      out.push_back(text + ":" + std::to_string(args.Size()));
    }
    return out;
  }
  Ref<AICenter> east;
  Ref<AIGroup> eastGroup;
};

TEST_F(MainMapGroupIconsTest, TheFirstCandidateByTheSidesOrderIsTakenNotTheNearest) {
  // From this point the own group's icon is 10 m away and the east one 50 m. Both are within the
  // 64 m search distance, so the order of the sides decides.
  const Point2DFloat at = Screen(Vector3P(3200, 0, 3200));
  int index = -1;
  EXPECT_EQ(map->FindHCGroup(at.x, at.y, index), eastGroup.GetRef()) << "east before west, though farther";
  EXPECT_EQ(index, -1);
  eastGroup->GetGroupMarkers()._groupMakers.Clear();
  EXPECT_EQ(map->FindHCGroup(at.x, at.y, index), group.GetRef()) << "a group without icons is no candidate";
  const Point2DFloat far = Screen(Vector3P(1000, 0, 1000));
  EXPECT_EQ(map->FindHCGroup(far.x, far.y, index), nullptr);
}

TEST_F(MainMapGroupIconsTest, ClicksRaiseTheirEventHoversOnlyWhenSelectable) {
  GGroupMarkerClicked = GameValue(RString("iconEvents = iconEvents + [_this]"));
  GGroupMarkerEnter = GameValue(RString("iconEvents = iconEvents + [\"enter\"]"));
  GGroupMarkerLeave = GameValue(RString("iconEvents = iconEvents + [\"leave\"]"));
  const Point2DFloat at = Screen(Vector3P(3250, 0, 3200));
  // Groups are not selectable yet. The press still raises the click event, with index -1, button 0
  // and nine arguments, while the hold after it raises nothing.
  map->OnLButtonDown(at.x, at.y);
  map->OnMouseHold(at.x, at.y);
  EXPECT_EQ(Events(), std::vector<std::string>{"click:false:-1:0:9"}) << "hovering raises nothing";
  EXPECT_EQ(map->GetClickSign().kind, MapOverNone) << "the icon took the button";

  ui->groupIconsSelectable = true;
  Set("iconEvents", GameValue(GameArrayType()));
  // Hold and move each keep their own group under the cursor, so each raises an "enter" of its
  // own.
  map->OnMouseHold(at.x, at.y);
  map->OnMouseMove(at.x, at.y);
  EXPECT_EQ(map->GetHCGroupCursor(), eastGroup.GetRef());
  const Point2DFloat off = Screen(Vector3P(1000, 0, 1000));
  map->OnMouseHold(off.x, off.y);
  // The second hold away from the icon finds no group left to leave, so there is one "leave" and
  // not two.
  map->OnMouseHold(off.x, off.y);
  EXPECT_EQ(Events(), (std::vector<std::string>{"enter", "enter", "leave"}));
  EXPECT_EQ(map->GetHCGroupOver(), nullptr);
  EXPECT_EQ(map->GetHCGroupCursor(), nullptr);
}

} // namespace
