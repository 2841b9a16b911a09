// The main map control: what it reads from its resource class, where it
// centres, the unit, enemy and command records it keeps with the AI's entry
// points, and their saved form.
#include "lib/Ui/staticMapMain.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "El/ParamArchive/paramArchive.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/Ui/controlFactory.hpp"
#include "lib/Ui/displayFactory.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Commands/scriptGroupFixture.hpp"
#include "tests/lib/Ui/staticMapFixture.hpp"
#include "tests/lib/Ui/staticMapMainFixture.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"
#include "tests/lib/archiveText.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

// A cell is the coordinate divided by a hundredth of the side, rounded down: 3200 of 6400 gives
// 3200 / 64 = 50, and 6399 gives 99. The index isn't clamped to the grid, so callers can get cells
// outside it.
TEST(MainMapCells, HundredCellsOverTheWorldsSide) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float coordinate, size;
    int32_t cell;
  };
  // The case -1 tells rounding down from cutting off: -1 / 64 is about -0.016, which must give -1
  // and not 0. A side that is zero, negative or NaN gives cell 0, as does a NaN coordinate, while
  // a quotient too large for the integer stops at the type's limits.
  const Case cases[] = {
      {3200, 6400, 50}, {6399, 6400, 99}, {0, 6400, 0},     {-1, 6400, -1},
      {12800, 6400, 200}, // outside the world: outside 0..99
      {3200, 0, 0},       {3200, -5, 0},  {nan, 6400, 0},   {3200, nan, 0},
      {1e30f, 6400, std::numeric_limits<int32_t>::max()}, {-inf, 6400, std::numeric_limits<int32_t>::min()},
  };
  for (const Case &c : cases)
    EXPECT_EQ(MapCellIndex(c.coordinate, c.size), c.cell) << c.coordinate << " of " << c.size;
}

// Whole days are dropped before the fraction is multiplied by 24: 1.75 keeps 0.75 and gives 18,
// and 1.0 gives 0, not 24.
TEST(MainMapCells, HoursOfTheDayFraction) {
  EXPECT_FLOAT_EQ(MapHoursOfDay(0.5f), 12.0f);
  EXPECT_FLOAT_EQ(MapHoursOfDay(0.25f), 6.0f);
  EXPECT_FLOAT_EQ(MapHoursOfDay(1.0f), 0.0f);
  EXPECT_FLOAT_EQ(MapHoursOfDay(1.75f), 18.0f);
}

// ---- the resource class ----

// The main map's class: every key of the map control (its scale keys
// different from the fixed ones the main map takes), with the main map's
// own symbol classes, and the group icons and the mission cursor.
std::string MainMapConfig() {
  // The icon paths are written both with and without a leading backslash, and without an
  // extension, so that the factory test also covers how a path is turned into the bank's normal
  // name. ActiveMarker has just a colour and a size.
  const std::string own = R"(
  class Command { icon = "\pics\cmd"; color[] = {1, 0, 0, 1}; size = 20; coefMin = 0.5; coefMax = 2; importance = 1; };
  class Task { icon = "pics\task"; color[] = {0, 0, 1, 1}; size = 16; coefMin = 1; coefMax = 3; importance = 0.5; };
  class CustomMark { icon = "pics\mark"; color[] = {0, 0, 0, 1}; size = 12; coefMin = 1; coefMax = 1; importance = 2; };
  class ActiveMarker { color[] = {0, 1, 0, 1}; size = 12; };
)";
  // The scale keys 0.5, 0.6 and 0.55 lie well away from the values the control is expected to
  // report, so a control that took them from the class would be noticed.
  return R"(
class CfgFonts {};
class cfgGroupIcons {
  class hc_selected { icon = "\hc\sel"; size = 24; };
  class hc_selectable { icon = "hc\able"; size = 20; };
  class waypoint { icon = "hc\wp"; size = 16; };
};
)" + staticmaptest::IslandMapText({}, "class Cursor { mission = \"cur\\mission\"; };\n") +
         staticmaptest::MapClassText({{"type", "101"}, {"x", "0.1"}, {"y", "0.2"}, {"w", "0.5"}, {"h", "0.4"},
                                      {"scaleMin", "0.5"}, {"scaleMax", "0.6"}, {"scaleDefault", "0.55"}},
                                     own, "RscMainMapTest");
}

class MainMapResources : public uitest::UiTest {
protected:
  // The pictures live in the bank's table, so the raw pointers that Picture returns stay valid
  // until this clears it. It runs before the base class takes its own state down.
  void TearDown() override {
    engine.textBank.textures.clear();
    uitest::UiTest::TearDown();
  }
  // The texture the bank gives for the normal name.
  Texture *Picture(const char *normalName) {
    // This is a reference into the table, so the assignment below stores the texture under the
    // name, and the table's Ref keeps it alive after the function returns.
    Ref<Texture> &texture = engine.textBank.textures[normalName];
    texture = new cluttertest::PixelTexture(4, 4, std::vector<uint32_t>(16));
    return texture.GetRef();
  }
};

// The pictures are put into the bank before the control is made. Comparing pointers then proves
// which name each icon was looked up by: "\pics\cmd" in the class must arrive as "pics\cmd.paa".
TEST_F(MainMapResources, TheFactoryMakesTheMainMapFromItsClassWithFixedScales) {
  Config(MainMapConfig());
  Texture *command = Picture("pics\\cmd.paa"), *task = Picture("pics\\task.paa");
  Texture *selected = Picture("hc\\sel.paa"), *selectable = Picture("hc\\able.paa");
  Texture *waypoint = Picture("hc\\wp.paa"), *cursor = Picture("cur\\mission.paa");
  // Capturing starts before the control is made, so the empty text expected at the end means that
  // reading the whole class reported nothing.
  testsupport::DebugCapture capture;
  const ParamEntry &cls = *(Pars() >> "RscMainMapTest");
  Ref<Control> control = CreateControlOfType(nullptr, CTMapMain, 51, cls);
  auto *map = dynamic_cast<CStaticMapMain *>(control.GetRef());
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->GetType(), 101);
  // The class says 0.5, 0.6 and 0.55 for these limits and the default, but the main map holds its
  // own 0.02, 1 and 0.16 and starts at that default.
  EXPECT_EQ(map->GetScaleMin(), 0.02f);
  EXPECT_EQ(map->GetScaleMax(), 1.0f);
  EXPECT_EQ(map->GetScaleDefault(), 0.16f);
  EXPECT_EQ(map->GetScale(), 0.16f);
  EXPECT_FLOAT_EQ(map->GetPosition().x, 0.1f);
  EXPECT_FLOAT_EQ(map->GetPosition().w, 0.5f);

  EXPECT_EQ(map->GetIconCommand().icon.GetRef(), command);
  // Colours are packed with alpha in the top byte, then red, green and blue: {1, 0, 0, 1} becomes
  // FF FF 00 00.
  EXPECT_EQ(map->GetIconCommand().color, PackedColor(0xFFFF0000u));
  EXPECT_EQ(map->GetIconCommand().size, 20.0f);
  EXPECT_EQ(map->GetIconCommand().coefMin, 0.5f);
  EXPECT_EQ(map->GetIconCommand().coefMax, 2.0f);
  EXPECT_EQ(map->GetIconCommand().importance, 1.0f);
  EXPECT_EQ(map->GetIconTask().icon.GetRef(), task);
  EXPECT_EQ(map->GetIconCustomMark().importance, 2.0f);
  EXPECT_EQ(map->GetActiveMarkerColor(), PackedColor(0xFF00FF00u));
  EXPECT_EQ(map->GetActiveMarkerSize(), 12.0f);

  EXPECT_EQ(map->GetIconHCSelected(), selected);
  EXPECT_EQ(map->GetIconHCSelectable(), selectable);
  EXPECT_EQ(map->GetIconHCWaypoint(), waypoint);
  EXPECT_EQ(map->GetSizeHCSelected(), 24);
  EXPECT_EQ(map->GetSizeHCSelectable(), 20);
  EXPECT_EQ(map->GetSizeHCWaypoint(), 16);
  EXPECT_EQ(map->GetCursorMission(), cursor);
  // A new control has no active marker, shown by the index -1, and doesn't follow the camera until
  // it is told to.
  EXPECT_EQ(map->GetActiveMarker(), -1);
  EXPECT_FALSE(map->IsCenterOnCamera());
  EXPECT_EQ(capture.Text(), "");
}

// Neither the map class's keys nor the group icon and cursor classes exist in this config.
// Construction must still finish, with null pictures and zero sizes, so drawing code has to cope
// with both.
TEST_F(MainMapResources, MissingKeysAreReportedAndReadAsNothing) {
  Config("class RscEmptyMap { type = 101; };");
  testsupport::DebugCapture capture;
  Ref<CStaticMapMain> map = new CStaticMapMain(nullptr, 51, *(Pars() >> "RscEmptyMap"));
  EXPECT_EQ(map->GetIconCommand().icon, nullptr);
  EXPECT_EQ(map->GetIconCommand().size, 0.0f);
  EXPECT_EQ(map->GetIconHCSelected(), nullptr);
  EXPECT_EQ(map->GetSizeHCWaypoint(), 0);
  EXPECT_EQ(map->GetCursorMission(), nullptr);
  EXPECT_TRUE(capture.Has("No entry")) << capture.Text();
}

// ---- the world: centring, reports and commands ----

using mainmaptest::MainMapWorldTest;

// The three sources are tried in a fixed order. The test begins with all of them set to different
// places and takes away the strongest one each time, so each step shows which source comes next.
TEST_F(MainMapWorldTest, CentresOnTheCameraBrainsVehicleElseTheCameraObjectElseTheDefault) {
  AIUnit *unit = Soldier("u", mainSubgroup, Vector3P(300, 0, 700));
  Ref<Person> watched = new Person(nullptr, plainType, CreateObjectId{});
  watched->Move(Vector3P(800, 0, 200));
  map->SetDefaultCenter(Vector3P(100, 0, 900));

  // The brain and the camera object are both set here, and the view must go to the brain's place
  // at 300, 700 and not to the watched person at 800, 200.
  world.cameraBrain = unit;
  world.SetCameraOnObject(watched);
  map->Center(false);
  EXPECT_NEAR(Centre().X(), 300, 1e-3);
  EXPECT_NEAR(Centre().Z(), 700, 1e-3);

  world.cameraBrain = nullptr;
  map->Center(false);
  EXPECT_NEAR(Centre().X(), 800, 1e-3);
  EXPECT_NEAR(Centre().Z(), 200, 1e-3);

  // With neither a brain nor a camera object left, the default centre set at the start is used.
  world.SetCameraOnObject(nullptr);
  map->Center(false);
  EXPECT_NEAR(Centre().X(), 100, 1e-3);
  EXPECT_NEAR(Centre().Z(), 900, 1e-3);
  // The area keeps its size.
  EXPECT_NEAR(map->ScreenToWorld(Point2DFloat{0.75f, 1}).X() - map->ScreenToWorld(Point2DFloat{0, 0}).X(), 1000,
              1e-2);
}

// Soft centring moves the view by just the distance the target lies beyond the inner half, on each
// axis by itself. A target at x = 900 is 150 past 750, so the centre goes from 500 to 650. One at
// z = 50 is 200 short of 250, so it goes to 300.
TEST_F(MainMapWorldTest, ASoftCentringMovesOnlyAsFarAsTheInnerHalf) {
  // The area 0..1000 on both axes: its inner half is 250..750.
  struct Case {
    float x, z, centreX, centreZ;
  } cases[] = {{600, 300, 500, 500}, {900, 500, 650, 500}, {500, 50, 500, 300}};
  for (const Case &c : cases) {
    // Each case is worked out from a centre of 500, 500, so the view is put back before it;
    // otherwise the shift of one case would carry into the next.
    ShowSquareKilometre();
    map->CenterOn(Vector3P(c.x, 0, c.z), true);
    EXPECT_NEAR(Centre().X(), c.centreX, 1e-3) << c.x << "," << c.z;
    EXPECT_NEAR(Centre().Z(), c.centreZ, 1e-3) << c.x << "," << c.z;
  }
}

// Draw itself does the recentring, and only while the flag is set. The null viewport shows that
// this step needs no viewport.
TEST_F(MainMapWorldTest, FollowingTheCameraRecentresEveryFrame) {
  AIUnit *unit = Soldier("u", mainSubgroup, Vector3P(300, 0, 700));
  world.cameraBrain = unit;
  map->Draw(nullptr, 1);
  EXPECT_NEAR(Centre().X(), 500, 1e-3) << "not following: the view stays";
  map->SetCenterOnCamera(true);
  map->Draw(nullptr, 1);
  EXPECT_NEAR(Centre().X(), 300, 1e-3);
  // The person moves between two frames with no other call to the map, so the second frame must
  // read the position anew instead of using a remembered one.
  unit->GetPerson()->Move(Vector3P(450, 0, 650));
  map->Draw(nullptr, 1);
  EXPECT_NEAR(Centre().X(), 450, 1e-3);
  EXPECT_NEAR(Centre().Z(), 650, 1e-3);
}

// Records are looked up by unit: a second report overwrites the time and the cell of the first. At
// 64 m a cell, 3200 and 6399 give 50 and 99, and later 100 and 250 give 1 and 3.
TEST_F(MainMapWorldTest, AUnitsReportKeepsOneRecordWithTheLatestTimeAndCell) {
  AIUnit *unit = Soldier("u", mainSubgroup, Vector3P(3200, 0, 6399));
  Glob().clock.SetTime(12 * OneHour, 0, 1985);
  map->AddUnitInfo(unit);
  ASSERT_EQ(map->GetMapInfo().unitInfo.Size(), 1);
  const MapUnitInfo &first = map->GetMapInfo().unitInfo[0];
  EXPECT_EQ(first.unit.GetLink(), unit);
  EXPECT_NEAR(first.time, 12.0f, 1e-3f);
  EXPECT_EQ(first.x, 50);
  EXPECT_EQ(first.z, 99);

  unit->GetPerson()->Move(Vector3P(100, 0, 250));
  Glob().clock.SetTime(18 * OneHour, 0, 1985);
  map->AddUnitInfo(unit);
  ASSERT_EQ(map->GetMapInfo().unitInfo.Size(), 1);
  EXPECT_NEAR(map->GetMapInfo().unitInfo[0].time, 18.0f, 1e-3f);
  EXPECT_EQ(map->GetMapInfo().unitInfo[0].x, 1);
  EXPECT_EQ(map->GetMapInfo().unitInfo[0].z, 3);

  // A null unit is ignored: no record is added for it and the existing one stays.
  map->AddUnitInfo(nullptr);
  EXPECT_EQ(map->GetMapInfo().unitInfo.Size(), 1);
}

// The enemy object is the key of the record, so the second report replaces cell 4, 5 with 7, 8
// instead of adding a row.
TEST_F(MainMapWorldTest, AnEnemyReportedTwiceKeepsOneRecord) {
  Soldier("u", mainSubgroup, Vector3P(10, 0, 10));
  Ref<Person> enemy = new Person(nullptr, plainType, CreateObjectId{});
  map->AddEnemyInfo(enemy, plainType, 4, 5);
  map->AddEnemyInfo(enemy, plainType, 7, 8);
  ASSERT_EQ(map->GetMapInfo().enemyInfo.Size(), 1);
  const MapEnemyInfo &info = map->GetMapInfo().enemyInfo[0];
  EXPECT_EQ(info.id.GetLink(), enemy.GetRef());
  EXPECT_EQ(info.type.GetRef(), plainType.GetRef());
  EXPECT_EQ(info.x, 7);
  EXPECT_EQ(info.z, 8);
  // The records are emptied while the enemy is still alive, since the local Ref lets go of it at
  // the end of the test.
  map->GetMapInfo().Clear();
}

// UpdateCommandState does two things: it removes the subgroup's record of any other command, and
// it sets the state and the subgroup on the record with the given id in the subgroup's own group.
// Ids can repeat between groups, so the group is part of the match.
TEST_F(MainMapWorldTest, ASubgroupKeepsOnlyItsLatestCommand) {
  AIGroup *second = OtherGroup();
  AutoArray<MapCommandInfo> &commands = map->GetMapInfo().commands;
  // Record 2 already belongs to the subgroup and must go. The two records with id 3 differ in
  // their group, and just the first may change.
  commands.Add(CommandRecord(group, 2, mainSubgroup, CSReceived));
  commands.Add(CommandRecord(group, 3));
  commands.Add(CommandRecord(second, 3));

  map->UpdateCommandState(3, CSReceived, mainSubgroup);
  ASSERT_EQ(commands.Size(), 2);
  EXPECT_EQ(commands[0].id, 3);
  EXPECT_EQ(commands[0].grp.GetLink(), group.GetRef());
  EXPECT_EQ(commands[0].state, CSReceived);
  EXPECT_EQ(commands[0].subgrp.GetLink(), mainSubgroup.GetRef());
  EXPECT_EQ(commands[1].grp.GetLink(), second) << "another group's command of the id is not touched";
  EXPECT_EQ(commands[1].state, CSSent);

  // No record of the id: the subgroup's older one only goes.
  map->UpdateCommandState(9, CSSucceed, mainSubgroup);
  // Record 3 was tied to the subgroup by the call before, so the update for id 9 removes it. No
  // record is made for the unknown id, which leaves the second group's.
  ASSERT_EQ(commands.Size(), 1);
  EXPECT_EQ(commands[0].grp.GetLink(), second);
}

// The free functions find their target through the world's map display. The test goes through
// three states: no display, a display with a plain map control, and one with the main map. Reports
// made in the first two are dropped and not kept for later.
TEST_F(MainMapWorldTest, TheEntryPointsReachOnlyAnOpenMainMap) {
  AIUnit *unit = Soldier("u", mainSubgroup, Vector3P(640, 0, 64));
  MapAddUnitInfo(unit);
  EXPECT_EQ(map->GetMapInfo().unitInfo.Size(), 0) << "no map display yet";

  Ref<CStaticMap> plain = new CStaticMap(CTMap, 51);
  // The display exists now, but its control is not a main map, so GetOpenMainMap gives null and
  // the report goes nowhere.
  OpenMap(plain);
  EXPECT_EQ(GetOpenMainMap(), nullptr);
  MapAddUnitInfo(unit);
  EXPECT_EQ(map->GetMapInfo().unitInfo.Size(), 0);

  OpenMap(map);
  ASSERT_EQ(GetOpenMainMap(), map.GetRef());
  // Null objects are also turned away when the main map is open, so callers on this path need no
  // check of their own.
  MapAddUnitInfo(nullptr);
  MapAddEnemyInfo(nullptr, plainType, 1, 1);
  EXPECT_EQ(map->GetMapInfo().unitInfo.Size(), 0);
  EXPECT_EQ(map->GetMapInfo().enemyInfo.Size(), 0);
  MapAddUnitInfo(unit);
  ASSERT_EQ(map->GetMapInfo().unitInfo.Size(), 1);
  EXPECT_EQ(map->GetMapInfo().unitInfo[0].x, 10);
  EXPECT_EQ(map->GetMapInfo().unitInfo[0].z, 1);

  // A subgroup taking on a command the map gave marks it received.
  map->GetMapInfo().commands.Add(CommandRecord(group, 5));
  // The id must equal that of the record added above. ReceiveCommand is called on the subgroup and
  // not on the map, so the changed state shows that the subgroup tells the open map itself.
  Command command;
  command._message = Command::Move;
  command._id = 5;
  command._destination = Vector3P(100, 0, 100);
  mainSubgroup->ReceiveCommand(command);
  ASSERT_EQ(map->GetMapInfo().commands.Size(), 1);
  EXPECT_EQ(map->GetMapInfo().commands[0].state, CSReceived);
  EXPECT_EQ(map->GetMapInfo().commands[0].subgrp.GetLink(), mainSubgroup.GetRef());
  mainSubgroup->ClearCommands();
}

// ---- the saved form ----

// An object whose saved state is the one transfer.
struct MainMapArchiveProbe : SerializeClass {
  // The probe lets a test pass a call with its own name and minimum version to the archive
  // helpers, which take an object to serialize. The lambdas capture by reference, so what they use
  // must outlive the transfer.
  std::function<LSError(ParamArchive &)> transfer;
  LSError Serialize(ParamArchive &ar) override { return transfer(ar); }
};

// Saving and loading happen in the same live world, so the links in the loaded records must lead
// back to the very same objects, which is checked by pointer.
TEST_F(MainMapWorldTest, ReportsAndCommandsComeBackLinkedToTheSameObjects) {
  AIUnit *unit = Soldier("u", mainSubgroup, Vector3P(640, 0, 64));
  Soldier("e", mainSubgroup, Vector3P(0, 0, 0));
  Person *enemy = persons[1];
  MainMapInfo &info = map->GetMapInfo();
  info.commands.Add(CommandRecord(group, 1, mainSubgroup, CSSucceed));
  // This record has no subgroup and keeps the helper's default state, so the test covers a null
  // link beside a set one.
  info.commands.Add(CommandRecord(group, 2));
  info.commands[1].position = Vector3P(10, 2, 30);
  MapUnitInfo report;
  report.unit = unit;
  report.time = 6.5f;
  report.x = 10, report.z = 1;
  info.unitInfo.Add(report);
  map->AddEnemyInfo(enemy, plainType, 3, 4);

  MainMapArchiveProbe save;
  save.transfer = [&](ParamArchive &ar) { return map->SerializeMapInfo(ar, "Map", 1); };
  const std::string text = testsupport::ArchiveSaveText(save);
  for (const char *part : {"class Map", "class Commands", "class UnitInfo", "class EnemyInfo", "state=\"SUCCEED\"",
                           "state=\"SENT\"", "class Group", "class Subgroup", "class Unit", "class Target"})
    EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
  // The first and the last match being at the same place means the name occurs exactly once, for
  // the one record that has a subgroup.
  EXPECT_EQ(text.find("class Subgroup"), text.rfind("class Subgroup")) << "a null subgroup writes nothing";

  // Loading goes into a second control that starts empty, so nothing found there can be left over
  // from the records that were saved.
  Ref<CStaticMapMain> back = new CStaticMapMain(52);
  MainMapArchiveProbe load;
  load.transfer = [&](ParamArchive &ar) { return back->SerializeMapInfo(ar, "Map", 1); };
  ASSERT_EQ(testsupport::ArchiveLoadText(text, load), LSOK);
  const MainMapInfo &got = back->GetMapInfo();
  ASSERT_EQ(got.commands.Size(), 2);
  EXPECT_EQ(got.commands[0].grp.GetLink(), group.GetRef());
  EXPECT_EQ(got.commands[0].subgrp.GetLink(), mainSubgroup.GetRef());
  EXPECT_EQ(got.commands[0].state, CSSucceed);
  EXPECT_EQ(got.commands[0].id, 1);
  EXPECT_EQ(got.commands[1].subgrp.GetLink(), nullptr);
  EXPECT_EQ(got.commands[1].state, CSSent);
  EXPECT_EQ(got.commands[1].position, Vector3P(10, 2, 30));
  ASSERT_EQ(got.unitInfo.Size(), 1);
  EXPECT_EQ(got.unitInfo[0].unit.GetLink(), unit);
  EXPECT_EQ(got.unitInfo[0].time, 6.5f);
  EXPECT_EQ(got.unitInfo[0].x, 10);
  ASSERT_EQ(got.enemyInfo.Size(), 1);
  EXPECT_EQ(got.enemyInfo[0].id.GetLink(), enemy) << "found again by the world from its vehicle id";
  EXPECT_EQ(got.enemyInfo[0].x, 3);
  back->GetMapInfo().Clear();
  info.Clear();

  // Below the minimum version nothing is written.
  MainMapArchiveProbe later;
  later.transfer = [&](ParamArchive &ar) { return map->SerializeMapInfo(ar, "Map", 2); };
  EXPECT_EQ(testsupport::ArchiveSaveText(later).find("Map"), std::string::npos);
}

// A link that can't be resolved doesn't fail the load: the record stays, with its id 4 and a null
// group. Code that reads loaded commands must therefore expect a null group.
TEST_F(MainMapWorldTest, ARecordOfAGroupGoneBeforeLoadingLoadsWithANullLink) {
  AIGroup *second = OtherGroup();
  map->GetMapInfo().commands.Add(CommandRecord(second, 4));
  const std::string text = testsupport::ArchiveSaveText(map->GetMapInfo());
  map->GetMapInfo().Clear();
  // The group leaves the centre first, while the fixture's Ref still holds it, and that Ref is
  // dropped afterwards.
  center->RemoveGroup(second);
  other = nullptr;
  MainMapInfo back;
  ASSERT_EQ(testsupport::ArchiveLoadText(text, back), LSOK);
  ASSERT_EQ(back.commands.Size(), 1);
  EXPECT_EQ(back.commands[0].grp.GetLink(), nullptr);
  EXPECT_EQ(back.commands[0].id, 4);
}

// A failing statement reports itself and hands its error up, where the enclosing statement reports
// too. Each case therefore expects one line for the inner statement and one for the outer, and the
// inner error code as the result.
TEST_F(MainMapWorldTest, FailuresStopTheTransferAndNameTheStatement) {
  struct Case {
    const char *label, *text, *statement;
    LSError result;
  };
  const Case cases[] = {
      {"commands count past the entries", "version=1;class Map{class Commands{items=1000000;class Item0{};};};",
       "ar.Serialize(\"Commands\", commands, 1)", LSNoEntry},
      {"negative unit count", "version=1;class Map{class UnitInfo{items=-1;class Item0{};class Item1{};};};",
       "ar.Serialize(\"UnitInfo\", unitInfo, 1)", LSNoEntry},
      {"a record without its id", "version=1;class Map{class Commands{items=1;class Item0{state=\"SENT\";};};};",
       "ar.Serialize(\"id\", id, 1)", LSNoEntry},
      {"an enemy without its time", "version=1;class Map{class EnemyInfo{items=1;class Item0{type=\"\";};};};",
       "ar.Serialize(\"time\", time, 1)", LSNoEntry},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // The lines are counted, so those of the case before must be gone.
    terrain.frameLines.lines.clear();
    Ref<CStaticMapMain> back = new CStaticMapMain(52);
    MainMapArchiveProbe load;
    load.transfer = [&](ParamArchive &ar) { return back->SerializeMapInfo(ar, "Map", 1); };
    EXPECT_EQ(testsupport::ArchiveLoadText(c.text, load), c.result);
    EXPECT_EQ(Lines(std::string("Error in statement: ") + c.statement), 1);
    EXPECT_EQ(Lines("Error in statement: ar.Serialize(name, _mapInfo, minVersion)"), 1);
    const MainMapInfo &got = back->GetMapInfo();
    // A broken count must not leave the array claiming more records than it has room for, nor make
    // it grow past the entries present.
    EXPECT_LE(got.commands.Size(), got.commands.MaxSize());
    EXPECT_LE(got.unitInfo.Size(), 1);
  }
}

// The state is stored as a word, so the saved text can be edited by swapping the word, here the 7
// letters of SUCCEED.
TEST_F(MainMapWorldTest, CommandStatesAreSavedByName) {
  MainMapInfo saved;
  saved.commands.Add(CommandRecord(group, 1, nullptr, CSSucceed));
  const std::string text = testsupport::ArchiveSaveText(saved);
  EXPECT_NE(text.find("state=\"SUCCEED\""), std::string::npos) << text;
  MainMapInfo back;
  ASSERT_EQ(testsupport::ArchiveLoadText(text, back), LSOK);
  ASSERT_EQ(back.commands.Size(), 1);
  EXPECT_EQ(back.commands[0].state, CSSucceed);

  // A name in no row, in any case: names compare without case, others
  // count as sent.
  for (const auto &[name, state] : {std::pair{"received", CSReceived}, std::pair{"LOST", CSSent}}) {
    std::string edited = text;
    edited.replace(edited.find("SUCCEED"), 7, name);
    MainMapInfo loaded;
    ASSERT_EQ(testsupport::ArchiveLoadText(edited, loaded), LSOK) << edited;
    ASSERT_EQ(loaded.commands.Size(), 1);
    EXPECT_EQ(loaded.commands[0].state, state) << name;
  }
}

} // namespace
