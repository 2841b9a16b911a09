// The editing operations of the mission template on a flat landscape whose
// surface stands at 5 m: units and groups, waypoints, triggers, markers,
// synchronisations, searches, moves and turns, merging and appending.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "lib/AI/aiTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Mission/missionFileFixture.hpp"

namespace editingtest {

using missiontest::IdList;
using missiontest::Ids;

// Not zero on purpose: the tests give positions with a height of 0, so a result at 5 shows that
// the operation put the item on the ground.
constexpr float SurfaceHeight = 5;

// The id is left at its default, since SetUnit hands ids out; tests that fill the lists directly
// set it themselves. "SoldierA" is a configured class, so derived data can be loaded for it.
ArcadeUnit UnitAt(int32_t side, float x, float z, int32_t rank = RankPrivate) {
  ArcadeUnit unit;
  unit.side = side;
  unit.vehicle = "SoldierA";
  unit.position = Vector3P(x, 0, z);
  unit.rank = rank;
  return unit;
}

// Gives each test flat ground and an empty mission. It also saves and restores GPlayerSide, a
// global that SetUnit changes when a player unit is set.
class ArcadeEditingTest : public missiontest::MissionFileTest {
protected:
  ArcadeEditingTest() : _previousPlayerSide(GPlayerSide) {
    // Both loops include the range itself, so the last row and column are raised too and positions
    // near the edge meet the same height.
    const int range = scope.land->GetTerrainRange();
    for (int z = 0; z <= range; ++z)
      for (int x = 0; x <= range; ++x) scope.land->SetHeight(x, z, SurfaceHeight);
  }
  // Without this, the side chosen by one test would still be set when the next test in the same
  // process begins.
  ~ArcadeEditingTest() override { GPlayerSide = _previousPlayerSide; }
  // A new unit of the side set at (x, z); where it went.
  std::pair<int, int> Add(const ArcadeUnit &unit, int group = -1) {
    // An index of -1 asks for a new unit, and a group of -1 lets SetUnit choose the group. SetUnit
    // takes both by reference and writes the final place back, which is what the returned pair
    // holds.
    int index = -1;
    mission.SetUnit(group, index, unit);
    return {group, index};
  }
  ArcadeTemplate mission;

private:
  int32_t _previousPlayerSide;
};

// ---- groups and units ----

TEST_F(ArcadeEditingTest, TheHighestRankLeadsAndGivesTheGroupItsSide) {
  ArcadeGroup group;
  for (auto [side, rank] : {std::pair{ArcadeSide::West, int(RankSergeant)}, {ArcadeSide::East, int(RankCaptain)},
                            {ArcadeSide::West, int(RankCaptain)}}) {
    ArcadeUnit unit = UnitAt(side, 0, 0, rank);
    // Every unit starts as leader, so SelectLeader must also clear the flag on the two that lose,
    // not just set it on the winner.
    unit.leader = true;
    group.units.Add(unit);
  }
  group.SelectLeader();
  EXPECT_FALSE(group.units[0].leader);
  EXPECT_TRUE(group.units[1].leader) << "the first captain";
  EXPECT_FALSE(group.units[2].leader);
  EXPECT_EQ(group.side, ArcadeSide::East);

  // A rank of -1 lies below every real rank, yet the group still needs a leader: the first unit
  // wins the tie and gives its side.
  ArcadeGroup unranked;
  unranked.units.Add(UnitAt(ArcadeSide::West, 0, 0, -1));
  unranked.units.Add(UnitAt(ArcadeSide::East, 0, 0, -1));
  unranked.SelectLeader();
  EXPECT_TRUE(unranked.units[0].leader);
  EXPECT_EQ(unranked.side, ArcadeSide::West);
}

TEST_F(ArcadeEditingTest, ANewUnitJoinsTheNearGroupOfItsSide) {
  const auto leader = Add(UnitAt(ArcadeSide::West, 100, 100));
  const auto east = Add(UnitAt(ArcadeSide::East, 300, 300));
  ASSERT_EQ(leader.first, 0);
  ASSERT_EQ(east.first, 1);
  EXPECT_EQ(mission.groups[0].units[0].id, 0);
  EXPECT_EQ(mission.groups[1].units[0].id, 1);
  struct Case {
    const char *what;
    ArcadeUnit unit;
    int group;
  };
  // The rows build on each other in one mission. The second stands 120 m from the leader of group
  // 0 and opens group 2; the third is about 290 m and 225 m from the leaders of the WEST groups 0
  // and 2, so it opens group 3 despite the EAST group beside it.
  const Case cases[] = {
      {"80 m from the WEST leader", UnitAt(ArcadeSide::West, 180, 100), 0},
      {"120 m away: a new group", UnitAt(ArcadeSide::West, 100, 220), 2},
      {"an EAST group 10 m away is ignored", UnitAt(ArcadeSide::West, 310, 300), 3},
      {"an empty vehicle", UnitAt(ArcadeSide::Empty, 100, 100), -1},
  };
  // The two units added above took ids 0 and 1. Units in groups and empty vehicles draw from the
  // same counter, so it rises by one in each row.
  int32_t id = 2;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const auto at = Add(c.unit);
    EXPECT_EQ(at.first, c.group);
    // A negative group means that the index counts in emptyVehicles, the convention used by the
    // other operations as well.
    const ArcadeUnit &stored = at.first < 0 ? mission.emptyVehicles[at.second] : mission.groups[at.first].units[at.second];
    EXPECT_EQ(stored.id, id++) << "ids in order";
    EXPECT_EQ(mission.nextVehicleId, id);
    EXPECT_EQ(stored.mapSize, 6) << "derived from the class";
  }
  EXPECT_EQ(mission.groups[2].side, ArcadeSide::West);
}

TEST_F(ArcadeEditingTest, APlayerUnitTakesTheRoleAndTheMissionsSide) {
  ArcadeUnit commander = UnitAt(ArcadeSide::West, 100, 100);
  commander.player = APPlayerCommander;
  Add(commander);
  ArcadeUnit driver = UnitAt(ArcadeSide::East, 500, 500, RankMajor);
  driver.player = APPlayerDriver;
  const auto at = Add(driver);
  // A mission has one player: setting the driver takes the role from the commander added before,
  // and the side of the new player unit becomes GPlayerSide.
  EXPECT_EQ(mission.groups[0].units[0].player, APNonplayable);
  EXPECT_EQ(mission.groups[at.first].units[at.second].player, APPlayerDriver);
  EXPECT_EQ(GPlayerSide, ArcadeSide::East);
  // Replacing a unit chooses the leader again.
  ArcadeUnit sergeant = UnitAt(ArcadeSide::West, 110, 100, RankSergeant);
  // 10 m from the private of group 0, so it joins as unit 1 and takes the lead by rank.
  const auto second = Add(sergeant);
  ASSERT_EQ(second.first, 0);
  EXPECT_TRUE(mission.groups[0].units[1].leader);
  // Variables are needed here because SetUnit takes group and index by reference. With an index
  // that exists, the unit there is replaced instead of added.
  int group = 0, index = 1;
  // The copy still has its leader flag set, so the private can lead again just if SetUnit runs the
  // choice of leader after replacing.
  ArcadeUnit demoted = mission.groups[0].units[1];
  demoted.rank = -1;
  mission.SetUnit(group, index, demoted);
  EXPECT_TRUE(mission.groups[0].units[0].leader);
  EXPECT_FALSE(mission.groups[0].units[1].leader);
}

TEST_F(ArcadeEditingTest, AGroupFromTheConfigurationStandsAtThePlace) {
  // The second number of position[] ends up in Z: {10, 20, 0} at the place (100, 0, 200) gives
  // (110, 0, 220). U1 and U2 are equal, so they also test the tie for the leader.
  const std::string text = "class Squad { class U1 { side = 1; vehicle = \"SoldierA\"; rank = \"SERGEANT\"; position[] = {10, 20, 0}; };"
         " class U2 { side = 1; vehicle = \"SoldierA\"; rank = \"SERGEANT\"; position[] = {10, 20, 0}; };"
         " class U3 { side = 1; vehicle = \"SoldierA\"; rank = \"BOGUS\"; position[] = {0, 0, 0}; }; };";
  ParamFile squad;
  ASSERT_EQ(squad.ParseText(text.c_str(), text.size(), "squad.cpp"), LSOK);
  // A counter that is not zero shows that the ids continue from it: the two sergeants get 4 and 5.
  mission.nextVehicleId = 4;
  mission.AddGroupFromConfig(*(squad >> "Squad"), Vector3P(100, 0, 200));
  ASSERT_EQ(mission.groups.Size(), 1);
  const ArcadeGroup &group = mission.groups[0];
  ASSERT_EQ(group.units.Size(), 3);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(group.units[i].position, Vector3P(110, 0, 220));
    EXPECT_EQ(group.units[i].rank, RankSergeant);
    // The expected skill of a sergeant is written out as 0.2 + 4/15, about 0.467, so a wrong
    // SkillFromRank cannot confirm itself.
    EXPECT_NEAR(group.units[i].skill, 0.2f + 2 * 2.0f / 15, 1e-6f);
    EXPECT_EQ(group.units[i].id, 4 + i);
  }
  // An unknown rank name does not reject the unit: it becomes a private with the skill of a
  // private, and the log names the class.
  EXPECT_EQ(group.units[2].rank, RankPrivate);
  EXPECT_NEAR(group.units[2].skill, SkillFromRank(RankPrivate), 1e-6f);
  EXPECT_TRUE(lines.Has("U3")) << "the unknown rank is reported";
  EXPECT_TRUE(group.units[0].leader);
  EXPECT_EQ(group.side, ArcadeSide::West);
}

TEST_F(ArcadeEditingTest, MovingAndDeletingUnitsKeepsTheGroupsSound) {
  // Over 400 m apart, so the first three units open a group each; the fourth stands 5 m from the
  // third and joins it.
  Add(UnitAt(ArcadeSide::West, 100, 100));  // group 0
  Add(UnitAt(ArcadeSide::West, 400, 400));  // group 1
  Add(UnitAt(ArcadeSide::West, 700, 700));  // group 2
  Add(UnitAt(ArcadeSide::West, 705, 700));  // group 2
  // A target of -1 asks for a new group. For a unit that is alone in its group this would change
  // nothing, so it is refused.
  EXPECT_FALSE(mission.MoveUnitToGroup(0, 0, -1)) << "the only unit";
  EXPECT_FALSE(mission.MoveUnitToGroup(1, 0, 1)) << "its own group";
  // Group 0 loses its last unit and is removed, which turns groups 1 and 2 into 0 and 1. Indexes
  // held from before the move are therefore out of date: the target is now group 1.
  ASSERT_TRUE(mission.MoveUnitToGroup(0, 0, 2));
  ASSERT_EQ(mission.groups.Size(), 2) << "the emptied group is removed";
  EXPECT_EQ(mission.groups[1].units.Size(), 3) << "the target moved down";
  // Unit 2 is the one that just arrived. It leaves for a new group at the end of the list and
  // leads it.
  EXPECT_TRUE(mission.MoveUnitToGroup(1, 2, -1));
  EXPECT_EQ(mission.groups.Size(), 3);
  EXPECT_TRUE(mission.groups[2].units[0].leader);

  // Unit id 4 leaves every list it is in.
  ArcadeTemplate t;
  ArcadeGroup alone, pair;
  ArcadeUnit four = UnitAt(ArcadeSide::West, 0, 0);
  four.id = 4;
  alone.units.Add(four);
  for (int32_t id : {5, 6}) {
    ArcadeUnit other = UnitAt(ArcadeSide::West, 0, 0);
    other.id = id;
    // Id 4 stands twice, so every copy has to go. No unit has id 7, and it still stays: deleting
    // removes the id of the deleted unit and does not tidy up other links.
    other.synchronizations = IdList({4, 7, 4});
    pair.units.Add(other);
  }
  t.groups.Add(alone);
  t.groups.Add(pair);
  ArcadeUnit empty = UnitAt(ArcadeSide::Empty, 0, 0);
  empty.synchronizations = IdList({4});
  t.emptyVehicles.Add(empty);
  // The group is empty afterwards and is removed, so the pair moves down to index 0.
  t.DeleteUnit(0, 0);
  ASSERT_EQ(t.groups.Size(), 1);
  EXPECT_EQ(Ids(t.groups[0].units[0].synchronizations), (std::vector<int>{7}));
  EXPECT_EQ(Ids(t.groups[0].units[1].synchronizations), (std::vector<int>{7}));
  EXPECT_TRUE(t.emptyVehicles[0].synchronizations.Size() == 0);
  // Index 9 is past the two units of group 0, and index 3 is past the single empty vehicle that
  // group -1 stands for.
  t.DeleteUnit(0, 9);
  t.DeleteUnit(-1, 3);
  EXPECT_EQ(t.groups[0].units.Size(), 2) << "bad indexes change nothing";
}

// ---- waypoints ----

TEST_F(ArcadeEditingTest, WaypointsAreOverwrittenMovedOrInsertedAtTheirPlace) {
  // index is the waypoint to replace, or -1 for a new one; insertAt is the place wanted, counted
  // before anything is taken out.
  struct Case {
    const char *what;
    int index, insertAt;
    std::vector<float> order;  // the waypoints by their x; the new one is 9
    int insertedAt;
  };
  // In the "moved" row waypoint 0 is taken out of {0, 1, 2} first, so the place 2 shifts down to 1
  // and the new one lands before 2: {1, 9, 2}. A place of 7 is cut to the end, which is 3.
  const Case cases[] = {
      {"overwritten in place", 1, 1, {0, 9, 2}, 1},
      {"moved", 0, 2, {1, 9, 2}, 1},
      {"appended", -1, 3, {0, 1, 2, 9}, 3},
      {"past the end appends", -1, 7, {0, 1, 2, 9}, 3},
      {"a negative insert index", -1, -1, {0, 1, 2}, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ArcadeTemplate t;
    t.groups.Add(ArcadeGroup());
    for (float x : {0.0f, 1.0f, 2.0f}) {
      ArcadeWaypoint w;
      w.position = Vector3P(x, 0, 0);
      t.groups[0].waypoints.Add(w);
    }
    ArcadeWaypoint w;
    w.position = Vector3P(9, 0, 0);
    lines.lines.clear();
    // SetWaypoint writes the final place back through this argument, so it needs a variable and
    // not the constant row.
    int insertAt = c.insertAt;
    t.SetWaypoint(0, c.index, insertAt, w);
    std::vector<float> order;
    for (int i = 0; i < t.groups[0].waypoints.Size(); ++i) order.push_back(t.groups[0].waypoints[i].position.X());
    EXPECT_EQ(order, c.order);
    if (c.insertedAt >= 0) EXPECT_EQ(insertAt, c.insertedAt);
    // The negative index must leave the text of the failed condition in the log, and the other
    // rows must not.
    EXPECT_EQ(lines.Has("iwnew >= 0"), c.insertAt < 0);
    EXPECT_FALSE(t.MoveWaypoint(0, 9, Vector3P(50, 0, 50)));
    EXPECT_EQ(int(order.size()), t.groups[0].waypoints.Size());
  }
}

TEST_F(ArcadeEditingTest, AWaypointHasEffectsWhenItPlaysOrShowsSomething) {
  ArcadeWaypoint w;
  EXPECT_FALSE(w.HasEffects());
  // This name stands for "no sound" and is compared without case, so a sound field that is filled
  // in does not by itself count as an effect.
  w.effects.sound = "$none$";
  EXPECT_FALSE(w.HasEffects()) << "case ignored";
  w.effects.voice = "v";
  EXPECT_TRUE(w.HasEffects());
  ArcadeWaypoint titled;
  // The type of the title is enough; no title text is set here.
  titled.effects.titleType = ArcadeEffects::TitleText;
  EXPECT_TRUE(titled.HasEffects());
}

// ---- triggers ----

TEST_F(ArcadeEditingTest, TriggersMoveBetweenTheTemplateAndGroupsAndAttach) {
  mission.groups.Add(ArcadeGroup());
  ArcadeSensor sensor;
  // Links and an activation that mean nothing for a trigger inside a group, set so that the move
  // has something to clear.
  sensor.idStatic = 3, sensor.idObject = 8, sensor.idVehicle = 2;
  sensor.activationBy = ASAWest;
  // Group -1 is the template's own list and index -1 appends; the result is the index of the new
  // trigger.
  EXPECT_EQ(mission.SetSensor(-1, -1, sensor), 0);
  ASSERT_TRUE(mission.MoveSensor(-1, 0, 0));
  ASSERT_EQ(mission.groups[0].sensors.Size(), 1);
  const ArcadeSensor &inGroup = mission.groups[0].sensors[0];
  // "No link" is written differently per field: 0 for idObject, but -1 for idStatic and idVehicle.
  EXPECT_EQ(inGroup.idObject, 0);
  EXPECT_EQ(inGroup.idStatic, -1);
  EXPECT_EQ(inGroup.idVehicle, -1);
  EXPECT_EQ(inGroup.activationBy, ASAGroup);
  EXPECT_FALSE(mission.MoveSensor(0, 0, 0)) << "the same place";
  ASSERT_TRUE(mission.MoveSensor(0, 0, -1));
  // The move into the group replaced ASAWest by ASAGroup, and moving back does not restore it: the
  // trigger ends with no activation.
  EXPECT_EQ(mission.sensors[0].activationBy, ASANone);

  ASSERT_TRUE(mission.MoveSensor(-1, 0, 0));
  // Vehicle activation belongs to triggers of the template, so a trigger in a group is moved there
  // first. Its place changes from (0, 0) to (-1, 0), which the following calls use.
  mission.AttachSensorToVehicle(0, 0, 7);
  ASSERT_EQ(mission.sensors.Size(), 1) << "moved to the template";
  EXPECT_EQ(mission.groups[0].sensors.Size(), 0);
  EXPECT_EQ(mission.sensors[0].activationBy, ASAVehicle);
  EXPECT_EQ(mission.sensors[0].idVehicle, 7);

  // With no object (id -1) the trigger still becomes a static one, and the link to vehicle 7 is
  // dropped, so the two kinds of link do not coexist.
  mission.AttachSensorToStatic(-1, 0, -1, Vector3P(10, 0, 10));
  EXPECT_EQ(mission.sensors[0].idObject, 0);
  EXPECT_EQ(mission.sensors[0].activationBy, ASAStatic);
  EXPECT_EQ(mission.sensors[0].idVehicle, -1);

  // A real object in the landscape: its id 17, its list (2, 3) and its position match what the
  // attach call below is given, so it can be found.
  Ref<objlisttest::TestObject> house =
      new objlisttest::TestObject(objlisttest::Cube("data\\house.p3d", 1), ObjectId::Static(2, 3, 0));
  house->SetId(17);
  house->SetPosition(Vector3P(125, 0, 175));
  scope.List(2, 3).Add(house);
  mission.AttachSensorToStatic(-1, 0, 17, Vector3P(125, 0, 175));
  EXPECT_EQ(mission.sensors[0].idStatic, 17);
  // Both forms are stored: idStatic keeps the plain id 17, and idObject gets the encoded ObjectId
  // of the object that was found.
  EXPECT_EQ(mission.sensors[0].idObject, ObjectId::Static(2, 3, 0).Encode());
}

// ---- markers ----

TEST_F(ArcadeEditingTest, MarkersGrowToTheirIndexAndBelongToUnits) {
  mission.markers.Resize(2);
  ArcadeMarker flag;
  flag.name = "m";
  flag.type = "Flag";
  // Setting index 5 in a list of two grows it to six; the markers between, such as 3, stay at
  // their defaults. The icon and size of the new one are derived in the same call.
  mission.SetMarker(5, flag);
  ASSERT_EQ(mission.markers.Size(), 6);
  EXPECT_EQ(mission.markers[5].name, RString("m"));
  EXPECT_EQ(mission.markers[5].icon, RString("data\\flag.paa"));
  EXPECT_FLOAT_EQ(mission.markers[5].size, 32);
  EXPECT_TRUE(mission.markers[3].name.IsEmpty());

  ArcadeUnit a = UnitAt(ArcadeSide::Empty, 0, 0), b = UnitAt(ArcadeSide::West, 0, 0);
  // Both names match the marker "m" when case is ignored. Removal takes "M" and leaves "m", so
  // adding the marker again below finds it already there.
  a.markers.Add("M");
  a.markers.Add("m");
  mission.emptyVehicles.Add(a);
  mission.groups.Add(ArcadeGroup());
  mission.groups[0].units.Add(b);
  mission.RemoveMarkerFromUnits(5);
  ASSERT_EQ(mission.emptyVehicles[0].markers.Size(), 1) << "only the first equal name";
  mission.AddMarkerToUnit(-1, 0, 5);
  mission.AddMarkerToUnit(0, 0, 5);
  mission.AddMarkerToUnit(0, 0, 5);
  EXPECT_EQ(mission.emptyVehicles[0].markers.Size(), 1) << "no duplicate";
  EXPECT_EQ(mission.groups[0].units[0].markers.Size(), 1);
}

// ---- synchronisations ----

TEST_F(ArcadeEditingTest, SynchronizationsLinkAcrossGroupsOnce) {
  mission.groups.Resize(2);
  for (int g = 0; g < 2; ++g) mission.groups[g].waypoints.Resize(2);
  mission.nextSyncId = 4;
  // Waypoints of one group are not linked, and no id is used up: the counter is 5 after the single
  // real link below, not 6.
  mission.SynchronizeWaypoints(0, 0, 0, 1);
  EXPECT_EQ(mission.groups[0].waypoints[0].synchronizations.Size(), 0) << "one group";
  mission.SynchronizeWaypoints(0, 0, 1, 1);
  // Repeating the link is harmless: both waypoints already share id 4, so neither gets a second
  // one.
  mission.SynchronizeWaypoints(0, 0, 1, 1);
  EXPECT_EQ(Ids(mission.groups[0].waypoints[0].synchronizations), (std::vector<int>{4}));
  EXPECT_EQ(Ids(mission.groups[1].waypoints[1].synchronizations), (std::vector<int>{4}));
  EXPECT_EQ(mission.nextSyncId, 5);

  mission.sensors.Resize(1);
  // Arguments are the trigger's group and index, then the waypoint's. The pair shares the next id,
  // 5.
  mission.SynchronizeSensor(-1, 0, 1, 0);
  EXPECT_EQ(Ids(mission.sensors[0].synchronizations), (std::vector<int>{5}));
  // A waypoint group of -1 clears all links of the trigger. Id 5 would then remain on one waypoint
  // with nothing to wait for, so it is taken off there too.
  mission.SynchronizeSensor(-1, 0, -1, 0);
  EXPECT_EQ(mission.sensors[0].synchronizations.Size(), 0);
  EXPECT_EQ(mission.groups[1].waypoints[0].synchronizations.Size(), 0) << "the repair drops the lone id";
}

TEST_F(ArcadeEditingTest, UnitLinksToggleAndCanBeCleared) {
  for (float x : {100.0f, 400.0f, 700.0f}) Add(UnitAt(ArcadeSide::West, x, x));
  // Unlike waypoints, which share a new id, units store each other's own id: unit 0 lists 1 and
  // unit 1 lists 0.
  mission.SynchronizeUnits(0, 0, 1, 0);
  EXPECT_EQ(Ids(mission.groups[0].units[0].synchronizations), (std::vector<int>{1}));
  EXPECT_EQ(Ids(mission.groups[1].units[0].synchronizations), (std::vector<int>{0}));
  mission.SynchronizeUnits(0, 0, 1, 0);
  EXPECT_EQ(mission.groups[0].units[0].synchronizations.Size(), 0) << "toggled off";
  EXPECT_EQ(mission.groups[1].units[0].synchronizations.Size(), 0);

  mission.SynchronizeUnits(0, 0, 1, 0);
  mission.SynchronizeUnits(0, 0, 2, 0);
  // A second unit of (-1, -1) clears every link of the first one and also takes its id out of both
  // partners, so no one-sided link remains.
  mission.SynchronizeUnits(0, 0, -1, -1);
  for (int g = 0; g < 3; ++g) EXPECT_EQ(mission.groups[g].units[0].synchronizations.Size(), 0) << g;
}

// ---- searches ----

TEST_F(ArcadeEditingTest, SearchesFindUnitsByIdAndName) {
  Add(UnitAt(ArcadeSide::West, 100, 100));
  ArcadeUnit player = UnitAt(ArcadeSide::East, 500, 500);
  player.player = APPlayerCommander;
  player.name = "Alpha";
  Add(player);
  ArcadeUnit car = UnitAt(ArcadeSide::Empty, 0, 0);
  // Equals the player's name except for case, so the search by name has two candidates and must
  // show which list it looks through first.
  car.name = "ALPHA";
  Add(car);
  int group, index;
  EXPECT_TRUE(mission.FindUnit(1, group, index));
  EXPECT_EQ(std::pair(group, index), std::pair(1, 0));
  EXPECT_FALSE(mission.FindUnit(42, group, index));
  // A failed search writes -1 to both, overwriting the earlier result. A group of -1 alone is no
  // sign of failure, since a found empty vehicle has it too: go by the return value.
  EXPECT_EQ(std::pair(group, index), std::pair(-1, -1));
  EXPECT_TRUE(mission.FindUnitByName("alpha", group, index));
  EXPECT_EQ(std::pair(group, index), std::pair(-1, 0)) << "empty vehicles first";
  EXPECT_EQ(mission.FindPlayerGroup(), 1);
}

// ---- moving, rotating, selecting ----

TEST_F(ArcadeEditingTest, MovesCountFromTwoMetres) {
  Add(UnitAt(ArcadeSide::West, 100, 100));
  Add(UnitAt(ArcadeSide::West, 110, 100));
  struct Case {
    const char *what;
    int index;
    Vector3P offset;
    bool moved;
  };
  // The limit is inclusive and compared on squares: 2 m gives 4 and counts, while 1.5 and 1.25
  // give 2.25 + 1.5625 = 3.8125 and do not.
  const Case cases[] = {
      {"exactly 2 m", 0, Vector3P(2, 0, 0), true},
      {"3.8125 m squared", 0, Vector3P(1.5f, 0, 1.25f), false},
      {"a bad index", 99, Vector3P(10, 0, 0), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Read again in each round, because the first row really moves the unit.
    const Vector3P before = mission.groups[0].units[0].position;
    EXPECT_EQ(mission.MoveUnit(0, c.index, before + c.offset), c.moved);
    if (c.index == 99) EXPECT_EQ(mission.groups[0].units[0].position, before);
  }
  // Copies, not references: the unit positions change in the moves below, and the expected values
  // are built from where the units stood before.
  const Vector3P first = mission.groups[0].units[0].position, second = mission.groups[0].units[1].position;
  // The target is meant for unit 0, and the rest of the group follows by the same offset: 102 goes
  // to 112 and 110 to 120, both set on the ground.
  EXPECT_TRUE(mission.MoveGroup(0, 0, first + Vector3P(10, 0, 0)));
  EXPECT_EQ(mission.groups[0].units[0].position, Vector3P(first.X() + 10, SurfaceHeight, first.Z()));
  EXPECT_EQ(mission.groups[0].units[1].position, Vector3P(second.X() + 10, SurfaceHeight, second.Z()));

  ArcadeMarker marker;
  marker.position = Vector3P(50, 0, 50);
  mission.markers.Add(marker);
  mission.Translate(Vector3P(5, 0, 5));
  EXPECT_EQ(mission.markers[0].position, Vector3P(55, SurfaceHeight, 55));
  // The offsets add up: 10 m from the group move and 5 m from the translation make 15 in X, while
  // Z has just the 5.
  EXPECT_EQ(mission.groups[0].units[1].position, Vector3P(second.X() + 15, SurfaceHeight, second.Z() + 5));
  EXPECT_FALSE(mission.MoveMarker(3, Vector3P(0, 0, 0)));
  EXPECT_FALSE(mission.MoveSensorTo(-1, 0, Vector3P(0, 0, 0)));
}

TEST_F(ArcadeEditingTest, RotationTurnsClockwiseFromAbove) {
  // Rotate takes radians, but azimut and angle are kept in degrees, so a quarter turn adds 90 to
  // them: 10 becomes 100 and 5 becomes 95.
  constexpr float Quarter = 1.5707963267948966f;
  ArcadeUnit unit = UnitAt(ArcadeSide::Empty, 0, 10);
  // A height off the ground shows up in the sum of positions and must be gone after the turn,
  // which sets the unit on the surface.
  unit.position[1] = 3;
  unit.azimut = 10;
  unit.selected = true;
  mission.emptyVehicles.Add(unit);
  ArcadeSensor sensor;
  sensor.position = Vector3P(0, 0, 20);
  sensor.angle = 5;
  sensor.selected = true;
  mission.sensors.Add(sensor);
  ArcadeMarker marker;
  marker.position = Vector3P(30, 0, 30);
  marker.selected = true;
  mission.markers.Add(marker);
  ArcadeMarker still;
  still.position = Vector3P(40, 0, 40);
  mission.markers.Add(still);

  Vector3P sum(0, 0, 0);
  int count = 0;
  // With true, selected items alone are summed: Z is 10 + 20 + 30 = 60, and the marker at 40 is
  // left out. The caller sets sum and count to zero first.
  mission.SumPositions(sum, count, true);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(sum, Vector3P(30, 3, 60));

  mission.Rotate(Vector3P(0, 0, 0), Quarter, true);
  const Vector3P &turned = mission.emptyVehicles[0].position;
  // Clockwise seen from above, +Z turns towards +X: (0, 10) becomes (10, 0). A turn the other way
  // would give X = -10.
  EXPECT_NEAR(turned.X(), 10, 1e-4f);
  EXPECT_NEAR(turned.Y(), SurfaceHeight, 1e-4f);
  EXPECT_NEAR(turned.Z(), 0, 1e-4f);
  EXPECT_NEAR(mission.emptyVehicles[0].azimut, 100, 1e-4f);
  EXPECT_NEAR(mission.sensors[0].angle, 95, 1e-4f);
  // Its height is still 0, so an item that is not selected is not even put on the ground.
  EXPECT_EQ(mission.markers[1].position, Vector3P(40, 0, 40)) << "not selected";

  mission.ClearSelection();
  // Count is reset by hand before the second call; that it stays 0 shows the flag was cleared for
  // units, triggers and markers alike.
  count = 0;
  mission.SumPositions(sum, count, true);
  EXPECT_EQ(count, 0);
}

// ---- merging and appending ----

class ArcadeMergeTest : public ArcadeEditingTest {
protected:
  // Builds two templates that clash on purpose: both have a marker "m1" and a unit "u", and the
  // ids of the second start again at 0.
  ArcadeMergeTest() {
    // With "m1" and "m1_1" both taken, a merged "m1" has to try on to "m1_2".
    for (const char *name : {"m1", "m1_1"}) {
      ArcadeMarker marker;
      marker.name = name;
      mission.markers.Add(marker);
    }
    ArcadeUnit u = UnitAt(ArcadeSide::West, 0, 0);
    u.name = "u";
    u.id = 9;
    mission.groups.Add(ArcadeGroup());
    mission.groups[0].units.Add(u);
    // The counters lie above every id in use. Merging shifts the other template's ids by them, so
    // they decide the ids expected below.
    mission.nextVehicleId = 10;
    mission.nextSyncId = 3;

    ArcadeMarker marker;
    marker.name = "m1";
    marker.position = Vector3P(1, 0, 1);
    other.markers.Add(marker);
    ArcadeUnit unit = UnitAt(ArcadeSide::West, 20, 20);
    unit.id = 0;
    unit.player = APPlayerCommander;
    unit.name = "u";
    unit.markers.Add("m1");
    // Points at the car, whose id is 1, so the test can see whether links are renumbered together
    // with the ids.
    unit.synchronizations = IdList({1});
    ArcadeGroup group;
    group.units.Add(unit);
    ArcadeWaypoint waypoint;
    waypoint.synchronizations = IdList({0});
    waypoint.position = Vector3P(30, 0, 30);
    group.waypoints.Add(waypoint);
    other.groups.Add(group);
    ArcadeUnit car = UnitAt(ArcadeSide::Empty, 40, 40);
    car.id = 1;
    car.name = "u";
    car.player = APPlayerDriver;
    other.emptyVehicles.Add(car);
    other.nextVehicleId = 2;
    other.nextSyncId = 1;
  }
  ArcadeTemplate other;
};

TEST_F(ArcadeMergeTest, MergedItemsGetFreeNamesAndFollowingIds) {
  ASSERT_TRUE(mission.Merge(other, Vector3P(100, 0, 0)));
  ASSERT_EQ(mission.markers.Size(), 3);
  EXPECT_EQ(mission.markers[2].name, RString("m1_2"));
  EXPECT_EQ(mission.markers[2].position, Vector3P(101, SurfaceHeight, 1));
  ASSERT_EQ(mission.groups.Size(), 2);
  const ArcadeUnit &unit = mission.groups[1].units[0];
  // Each id is shifted by the counter of this mission: 0 becomes 10, the link to 1 becomes 11, and
  // the sync id 0 becomes 3. The counters then grow by those of the other template, 10 + 2 = 12
  // and 3 + 1 = 4.
  EXPECT_EQ(unit.id, 10);
  EXPECT_EQ(Ids(unit.synchronizations), (std::vector<int>{11}));
  // The player role is dropped for the merged unit in a group, while the merged empty vehicle
  // below keeps its own.
  EXPECT_EQ(unit.player, APNonplayable);
  EXPECT_EQ(unit.name, RString("u_1"));
  ASSERT_EQ(unit.markers.Size(), 1);
  // The unit's list must follow the renaming; with the old name it would point at the marker this
  // mission already had.
  EXPECT_EQ(unit.markers[0], RString("m1_2"));
  EXPECT_EQ(unit.position, Vector3P(120, SurfaceHeight, 20));
  const ArcadeUnit &car = mission.emptyVehicles[0];
  EXPECT_EQ(car.player, APPlayerDriver);
  EXPECT_EQ(car.name, RString("u_1")) << "names are tested against this template only";
  EXPECT_EQ(car.id, 11);
  EXPECT_EQ(Ids(mission.groups[1].waypoints[0].synchronizations), (std::vector<int>{3}));
  EXPECT_EQ(mission.groups[1].waypoints[0].position, Vector3P(130, SurfaceHeight, 30));
  EXPECT_EQ(mission.nextVehicleId, 12);
  EXPECT_EQ(mission.nextSyncId, 4);
}

TEST_F(ArcadeMergeTest, HugeIdsAreCompactedBeforeTheyOverflow) {
  // Shifting this id by 10 would pass 2147483647, the largest int32_t, so the ids have to be
  // renumbered densely before the shift. The two units link to each other to show that links
  // follow.
  other.groups[0].units[0].id = 2147483640;
  other.emptyVehicles[0].synchronizations = IdList({2147483640});
  other.emptyVehicles[0].id = 2147483641;
  other.groups[0].units[0].synchronizations = IdList({2147483641});
  other.nextVehicleId = 2147483642;
  ASSERT_TRUE(mission.Merge(other, Vector3P(0, 0, 0)));
  const ArcadeUnit &unit = mission.groups[1].units[0];
  const ArcadeUnit &car = mission.emptyVehicles[0];
  // The exact ids after compaction are left open; they must be free in this mission, which means
  // 10 or above, and differ from each other.
  EXPECT_GE(unit.id, 10);
  EXPECT_GE(car.id, 10);
  EXPECT_NE(unit.id, car.id);
  EXPECT_EQ(Ids(unit.synchronizations), (std::vector<int>{car.id})) << "the link survives";
  EXPECT_EQ(Ids(car.synchronizations), (std::vector<int>{unit.id}));
  EXPECT_GT(mission.nextVehicleId, std::max(unit.id, car.id));

  // With no room left even for dense ids nothing is merged.
  ArcadeTemplate full;
  // The counter is already at its highest value, so even two dense ids do not fit. Merge has to
  // notice this before it adds anything, or the group count would change.
  full.nextVehicleId = INT32_MAX;
  const int groupsBefore = full.groups.Size();
  EXPECT_FALSE(full.Merge(other, Vector3P(0, 0, 0)));
  EXPECT_EQ(full.groups.Size(), groupsBefore);
  EXPECT_TRUE(lines.Has("nothing merged"));
}

TEST_F(ArcadeMergeTest, AppendKeepsItemsAndTakesTheLargerCounters) {
  // Now each template has one larger counter: 10 against 2 for vehicles, and 3 against 7 for
  // synchronisations. Taking both from the same side would fail.
  other.nextSyncId = 7;
  mission.Append(other);
  ASSERT_EQ(mission.groups.Size(), 2);
  // Unlike Merge, Append neither renumbers nor renames: id 0 and the name "u" stay, and the
  // mission now holds two markers called "m1".
  EXPECT_EQ(mission.groups[1].units[0].id, 0);
  EXPECT_EQ(mission.groups[1].units[0].name, RString("u"));
  EXPECT_EQ(mission.markers[2].name, RString("m1"));
  EXPECT_EQ(mission.nextVehicleId, 10);
  EXPECT_EQ(mission.nextSyncId, 7);
}

} // namespace editingtest
