/*
 * Checks how a mission template repairs and renumbers the ids that tie its units, waypoints and
 * triggers together. Each test builds an ArcadeTemplate in memory, runs RepairSynchronizations,
 * CompactIds or both in that order, and compares the id lists left behind. Repair drops links that
 * join nothing and sets the next free ids to one above the highest in use; compaction then maps
 * the ids in use to 0, 1, 2 and so on, and rewrites the references to match.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "lib/Mission/missionTemplate.hpp"
#include "tests/lib/Mission/missionFileFixture.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

using missiontest::IdList;
using missiontest::Ids;

ArcadeUnit UnitWithId(int id) {
  ArcadeUnit unit;
  unit.id = id;
  return unit;
}

ArcadeWaypoint WaypointSyncedTo(int id) {
  ArcadeWaypoint waypoint;
  waypoint.synchronizations = IdList({id});
  return waypoint;
}

ArcadeSensor SensorSyncedTo(int id) {
  ArcadeSensor sensor;
  sensor.synchronizations = IdList({id});
  return sensor;
}

// A synchronization id survives when it joins waypoints of two groups, or a waypoint and a
// trigger. Id 7 on a single waypoint is removed, and so is id 7 held by two triggers without a
// waypoint.
TEST(ArcadeTemplateIds, RepairKeepsOnlyLinkingSynchronizations) {
  struct Case {
    const char *name;
    int groupWaypoints[2];  // a synchronization id per group's waypoint, or none (0x7fff)
    int sensors;            // template triggers holding id 7
    std::vector<int> waypointResult[2];
    bool sensorsKeep;
  };
  constexpr int None = 0x7fff;
  const Case cases[] = {
      {"two waypoints of different groups", {7, 7}, 0, {{7}, {7}}, false},
      {"one waypoint alone", {7, None}, 0, {{}, {}}, false},
      {"a waypoint and a trigger", {7, None}, 1, {{7}, {}}, true},
      {"two triggers, no waypoint", {None, None}, 2, {{}, {}}, false},
      {"a negative id", {-3, None}, 0, {{}, {}}, false},
  };
  for (const Case &c : cases) {
    ArcadeTemplate mission;
    mission.groups.Resize(2);
    for (int g = 0; g < 2; ++g)
      if (c.groupWaypoints[g] != None) mission.groups[g].waypoints.Add(WaypointSyncedTo(c.groupWaypoints[g]));
    for (int s = 0; s < c.sensors; ++s) mission.sensors.Add(SensorSyncedTo(7));
    mission.RepairSynchronizations();
    // A group without a waypoint is skipped, so its entry in waypointResult is not compared.
    for (int g = 0; g < 2; ++g)
      if (mission.groups[g].waypoints.Size() > 0)
        EXPECT_EQ(Ids(mission.groups[g].waypoints[0].synchronizations), c.waypointResult[g]) << c.name;
    for (int s = 0; s < mission.sensors.Size(); ++s)
      EXPECT_EQ(mission.sensors[s].synchronizations.Size(), c.sensorsKeep ? 1 : 0) << c.name;
  }
}

// Ids 3 and 9 each occur in both groups, so repair keeps them and the next id becomes 9 + 1 = 10.
// Compaction maps 3 to 0 and 9 to 1, leaving 2 as the next id.
TEST(ArcadeTemplateIds, RepairThenCompactNumbersSynchronizationsDensely) {
  ArcadeTemplate mission;
  mission.groups.Resize(2);
  for (int g = 0; g < 2; ++g) {
    mission.groups[g].waypoints.Add(WaypointSyncedTo(3));
    mission.groups[g].waypoints.Add(WaypointSyncedTo(9));
  }
  mission.RepairSynchronizations();
  EXPECT_EQ(mission.nextSyncId, 10);
  mission.CompactIds();
  EXPECT_EQ(mission.nextSyncId, 2);
  for (int g = 0; g < 2; ++g) {
    EXPECT_EQ(Ids(mission.groups[g].waypoints[0].synchronizations), std::vector<int>{0});
    EXPECT_EQ(Ids(mission.groups[g].waypoints[1].synchronizations), std::vector<int>{1});
  }
}

TEST(ArcadeTemplateIds, RepairDropsLinksToMissingUnits) {
  ArcadeTemplate mission;
  mission.groups.Resize(1);
  mission.groups[0].units.Add(UnitWithId(2));
  // Unit 5 exists as an empty vehicle and 2 is the unit itself, so both stay in their order; no
  // unit has id 4, so that entry goes. The trigger bound to 4 loses its activation for the same
  // reason, while the one bound to 5 keeps it.
  mission.groups[0].units[0].synchronizations = IdList({5, 2, 4});
  mission.emptyVehicles.Add(UnitWithId(5));
  ArcadeSensor bound;
  bound.activationBy = ASAVehicle;
  bound.idVehicle = 4;
  mission.sensors.Add(bound);
  bound.idVehicle = 5;
  mission.groups[0].sensors.Add(bound);
  mission.RepairSynchronizations();
  EXPECT_EQ(mission.nextVehicleId, 6);
  EXPECT_EQ(Ids(mission.groups[0].units[0].synchronizations), (std::vector<int>{5, 2}));
  EXPECT_EQ(mission.sensors[0].activationBy, ASANone);
  EXPECT_EQ(mission.sensors[0].idVehicle, -1);
  EXPECT_EQ(mission.groups[0].sensors[0].activationBy, ASAVehicle);
  EXPECT_EQ(mission.groups[0].sensors[0].idVehicle, 5);
}

TEST(ArcadeTemplateIds, CompactRenumbersUnitsAndTheirReferences) {
  testsupport::DebugCapture log;
  ArcadeTemplate mission;
  mission.intel.briefingName = RString("Dawn");
  mission.groups.Resize(1);
  // The reference points into mission.groups, so that array must not be resized while it is in
  // use.
  ArcadeGroup &group = mission.groups[0];
  group.units.Add(UnitWithId(5));
  group.units.Add(UnitWithId(2));
  mission.emptyVehicles.Add(UnitWithId(9));
  group.units[0].synchronizations = IdList({9, 12, 4});
  ArcadeWaypoint attached;
  attached.id = 40;
  group.waypoints.Add(attached);
  attached.id = 2;
  group.waypoints.Add(attached);
  ArcadeSensor sensor;
  sensor.activationBy = ASAVehicle;
  sensor.idVehicle = 9;
  mission.sensors.Add(sensor);
  // Repair is not run here, so the next id is set by hand to one above the highest unit id, 9.
  // Synchronization 12 and waypoint id 40 therefore fall outside the range.
  mission.nextVehicleId = 10;
  mission.CompactIds();

  // New ids follow the ascending order of the old ones across groups and empty vehicles, not the
  // order of adding: 2 becomes 0, 5 becomes 1 and 9 becomes 2.
  EXPECT_EQ(group.units[0].id, 1);
  EXPECT_EQ(group.units[1].id, 0);
  EXPECT_EQ(mission.emptyVehicles[0].id, 2);
  EXPECT_EQ(mission.nextVehicleId, 3);
  // 9 is unit 2, 12 lies beyond the old table and is dropped, 4 names no
  // unit.
  EXPECT_EQ(Ids(group.units[0].synchronizations), (std::vector<int>{2, -1}));
  EXPECT_TRUE(log.Has("Wrong unit synchronization fixed in mission Dawn"));
  EXPECT_EQ(group.waypoints[0].id, -1);
  EXPECT_EQ(group.waypoints[1].id, 0);
  EXPECT_EQ(mission.sensors[0].idVehicle, 2);
}

TEST(ArcadeTemplateIds, ExtremeUnitIdsNeedNoLargeTables) {
  ArcadeTemplate mission;
  mission.emptyVehicles.Add(UnitWithId(2147483647));
  mission.emptyVehicles.Add(UnitWithId(-5));
  mission.RepairSynchronizations();
  // One above the highest id would overflow an int, so the next id stays at 2147483647. Compaction
  // still ranks the two units by value: -5 becomes 0 and 2147483647 becomes 1.
  EXPECT_EQ(mission.nextVehicleId, 2147483647);
  mission.CompactIds();
  EXPECT_EQ(mission.emptyVehicles[0].id, 1);
  EXPECT_EQ(mission.emptyVehicles[1].id, 0);
  EXPECT_EQ(mission.nextVehicleId, 2);
}

} // namespace
