/*
 * Checks the starting values, resetting, copying and world-dependent defaults of the mission
 * records. The plain tests construct a record, or change one and reset it, and read its fields
 * back. The fixture tests parse a small world configuration and set the world name in the global
 * header before a record is constructed or reset, because that is when the date, time and weather
 * are looked up. Global state that a test changes, such as the random generator and the header, is
 * put back at its end.
 */
#include "lib/Mission/arcadeTemplate.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "El/Math/random.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/World/glob.hpp"

namespace {

// An RString may hold a null pointer, from which a std::string must not be built, so null is read
// as empty text.
std::string TextOf(const RString &text) { return text.Data() ? text.Data() : ""; }

// Tiny gives every value the intel reads. Partial has a date with only a usable day, a time with
// only an hour, and no weather, so the remaining fields have to come from the defaults.
const char *const ArcadeWorldConfig = R"(
class CfgWorlds {
  class Tiny { startDate = "5/6/85"; startTime = "14:05"; startWeather = 0.3; };
  class Partial { startDate = "5/x"; startTime = "9"; };
};
)";

// The global configuration holds the world classes and the mission header
// names the world while a test runs; both are restored afterwards.
class ArcadeTemplateWorld : public ::testing::Test {
protected:
  // The name is saved in the initializer list, before a test can change it. The destructor puts it
  // back even when a fatal assertion ends the test early.
  ArcadeTemplateWorld() : _previousWorldName(Glob().header.worldName) {
    Pars().Clear();
    EXPECT_EQ(Pars().ParseText(ArcadeWorldConfig, std::strlen(ArcadeWorldConfig), "config.cpp"), LSOK);
  }
  ~ArcadeTemplateWorld() override {
    Glob().header.worldName = _previousWorldName;
    Pars().Clear();
  }

private:
  RString _previousWorldName;
};

TEST(ArcadeRecords, DefaultsOfEveryRecord) {
  const ArcadeUnit unit;
  EXPECT_FLOAT_EQ(unit.presence, 1);
  EXPECT_EQ(TextOf(unit.presenceCondition), "true");
  EXPECT_EQ(unit.special, ASpForm);
  EXPECT_EQ(unit.age, AAUnknown);
  EXPECT_EQ(unit.side, ArcadeSide::West);
  EXPECT_EQ(unit.player, APNonplayable);
  EXPECT_EQ(unit.lock, LSDefault);
  EXPECT_EQ(unit.rank, 0);
  EXPECT_FLOAT_EQ(unit.skill, 0.6f);
  // The sum covers three defaults at once: health, fuel and ammo at 1 each give 3.
  EXPECT_FLOAT_EQ(unit.health + unit.fuel + unit.ammo, 3);

  const ArcadeSensor trigger;
  EXPECT_FLOAT_EQ(trigger.a, 50);
  EXPECT_FLOAT_EQ(trigger.b, 50);
  EXPECT_EQ(trigger.activationBy, ASANone);
  EXPECT_TRUE(trigger.interruptable);
  EXPECT_EQ(TextOf(trigger.object), "EmptyDetector");
  EXPECT_EQ(TextOf(trigger.expCond), "this");
  EXPECT_EQ(trigger.idStatic, -1);
  EXPECT_EQ(trigger.idVehicle, -1);
  EXPECT_EQ(TextOf(trigger.effects.condition), "true");
  EXPECT_EQ(TextOf(trigger.effects.sound), "$NONE$");
  EXPECT_EQ(TextOf(trigger.effects.track), "$NONE$");
  EXPECT_EQ(trigger.effects.titleEffect, 0);

  const ArcadeWaypoint waypoint;
  EXPECT_EQ(waypoint.id, -1);
  EXPECT_EQ(waypoint.idStatic, -1);
  EXPECT_EQ(waypoint.housePos, -1);
  EXPECT_EQ(waypoint.type, WaypointInfo::TypeUndefined);
  EXPECT_EQ(waypoint.combatMode, -1);
  EXPECT_EQ(waypoint.formation, -1);
  EXPECT_EQ(waypoint.showWP, 0);
  EXPECT_EQ(TextOf(waypoint.expCond), "true");
  // The condition is already compiled after construction, with no call of CompileStatements, while
  // the activation has no compiled content.
  EXPECT_GT(waypoint.compiledCond.Size(), 0);
  EXPECT_EQ(waypoint.compiledActiv.Size(), 0);

  const ArcadeMarker marker;
  EXPECT_EQ(TextOf(marker.colorName), "Default");
  EXPECT_EQ(marker.color, PackedColor(0xff000000u));
  EXPECT_FLOAT_EQ(marker.alpha, 1);
  EXPECT_EQ(TextOf(marker.fillName), "Solid");
  EXPECT_FLOAT_EQ(marker.size, 24);
  EXPECT_FLOAT_EQ(marker.a * marker.b, 1);

  const ArcadeTemplate mission;
  EXPECT_TRUE(mission.showHUD && mission.showMap && mission.showWatch && mission.showCompass && mission.showNotepad);
  EXPECT_FALSE(mission.showGPS);
  EXPECT_EQ(mission.nextSyncId, 0);
  EXPECT_EQ(mission.nextVehicleId, 0);
}

TEST(ArcadeRecords, InitRestoresTheDefaults) {
  ArcadeUnit unit;
  unit.skill = 0.1f;
  unit.markers.Add(RString("m"));
  unit.Init();
  EXPECT_FLOAT_EQ(unit.skill, 0.6f);
  EXPECT_EQ(unit.markers.Size(), 0);

  ArcadeWaypoint waypoint;
  waypoint.expCond = RString("false");
  waypoint.expActiv = RString("x = 1");
  // Compiling fills compiledActiv from "x = 1", so the empty array after Init shows that the
  // compiled code is reset along with the texts, and not left over from the old statements.
  waypoint.CompileStatements();
  waypoint.Init();
  EXPECT_EQ(TextOf(waypoint.expCond), "true");
  EXPECT_GT(waypoint.compiledCond.Size(), 0);
  EXPECT_EQ(waypoint.compiledActiv.Size(), 0);
}

// The copy constructor builds compiled expressions of its own, whereas assignment takes over
// references to the same ones. Comparing the addresses tells the two apart; the sizes are asserted
// first so that index 0 exists.
TEST(ArcadeRecords, CopiedWaypointCompilesAgainAssignedOneShares) {
  WaypointInfo waypoint;
  waypoint.expActiv = RString("x = 1");
  waypoint.CompileStatements();
  ASSERT_GT(waypoint.compiledActiv.Size(), 0);

  const WaypointInfo copied(waypoint);
  ASSERT_EQ(copied.compiledActiv.Size(), waypoint.compiledActiv.Size());
  EXPECT_NE(copied.compiledActiv[0].GetRef(), waypoint.compiledActiv[0].GetRef());

  WaypointInfo assigned;
  assigned = waypoint;
  ASSERT_EQ(assigned.compiledActiv.Size(), waypoint.compiledActiv.Size());
  EXPECT_EQ(assigned.compiledActiv[0].GetRef(), waypoint.compiledActiv[0].GetRef());
}

TEST(ArcadeRecords, LockStateNamesAndRange) {
  // The lookup ignores case: lower-case "locked" is found, although the table spells its names in
  // capitals, as "UNLOCKED" shows.
  EXPECT_EQ(GetEnumValue(LockStateNames(), "locked"), LSLocked);
  EXPECT_STREQ(GetEnumName(LockStateNames(), LSUnlocked), "UNLOCKED");
  EXPECT_TRUE(IsValidLockState(LSDefault));
  EXPECT_FALSE(IsValidLockState(3));
  EXPECT_FALSE(IsValidLockState(-1));
}

TEST(ArcadeRecords, SeedFromTheGlobalGeneratorAndClear) {
  // The generator is global, so its state is kept and put back on the last line. The checks in
  // between are non-fatal; a fatal one would return early and leave the changed generator to later
  // tests.
  const RandomGenerator previous = GRandGen;
  // The state whose next draw is exactly 0.5.
  GRandGen = RandomGenerator(0, 1014474371);
  ArcadeTemplate mission;
  EXPECT_EQ(mission.randomSeed, 8388611);

  mission.groups.Resize(1);
  mission.emptyVehicles.Resize(1);
  mission.sensors.Resize(1);
  mission.markers.Resize(1);
  mission.addOns.Add(RString("PatchA"));
  mission.addOnsAuto.Add(RString("PatchA"));
  mission.missingAddOns.Add(RString("PatchQ"));
  mission.showGPS = true;
  mission.showMap = false;
  mission.nextSyncId = 4;
  mission.nextVehicleId = 9;
  mission.intel.weather = 0.9f;
  // Construction has already advanced the generator. Setting the same state again and zeroing the
  // seed means that 8388611 can only come back if Clear draws a new seed.
  GRandGen = RandomGenerator(0, 1014474371);
  mission.randomSeed = 0;
  mission.Clear();
  EXPECT_EQ(mission.randomSeed, 8388611);
  // Sizes are never negative, so a sum of 0 means that each of the four lists is empty.
  EXPECT_EQ(mission.groups.Size() + mission.emptyVehicles.Size() + mission.sensors.Size() + mission.markers.Size(), 0);
  EXPECT_EQ(mission.addOns.Size(), 0);
  EXPECT_EQ(mission.missingAddOns.Size(), 0);
  // Clear does not empty everything: addOnsAuto keeps its entry and the intel keeps its weather of
  // 0.9, while the display flags and the next ids return to their defaults.
  EXPECT_EQ(mission.addOnsAuto.Size(), 1);
  EXPECT_FLOAT_EQ(mission.intel.weather, 0.9f);
  EXPECT_FALSE(mission.showGPS);
  EXPECT_TRUE(mission.showMap);
  EXPECT_EQ(mission.nextSyncId + mission.nextVehicleId, 0);
  GRandGen = previous;
}

TEST_F(ArcadeTemplateWorld, IntelFromTheMissionsWorld) {
  // The world must be named before the mission is constructed, since the intel is read from the
  // configuration during construction.
  Glob().header.worldName = RString("Tiny");
  const ArcadeTemplate mission;
  const ArcadeIntel &intel = mission.intel;
  EXPECT_EQ(intel.day, 5);
  EXPECT_EQ(intel.month, 6);
  // The two-digit year 85 is counted from 1900.
  EXPECT_EQ(intel.year, 1985);
  EXPECT_EQ(intel.hour, 14);
  EXPECT_EQ(intel.minute, 5);
  EXPECT_FLOAT_EQ(intel.weather, 0.3f);
  EXPECT_FLOAT_EQ(intel.viewDistance, 0);
  // The matrix is symmetric: side 0 is friendly only to itself, while sides 1 and 2 are friendly
  // to themselves and to each other.
  const float friends[3][3] = {{1, 0, 0}, {0, 1, 1}, {0, 1, 1}};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      EXPECT_FLOAT_EQ(intel.friends[row][column], friends[row][column]) << row << " " << column;
}

TEST_F(ArcadeTemplateWorld, IntelWithoutAWorldOrWithAPartialDate) {
  struct Case {
    const char *world;
    int day, month, year, hour, minute;
    float weather;
  };
  const Case cases[] = {
      {"", 10, 5, 1985, 7, 30, 0.5f},
      {"Missing", 10, 5, 1985, 7, 30, 0.5f},
      // Only the fields the text gives replace the defaults.
      {"Partial", 5, 5, 1985, 9, 30, 0.5f},
  };
  for (const Case &c : cases) {
    Glob().header.worldName = RString(c.world);
    ArcadeIntel intel;
    // A leftover name shows that Reset clears the text fields as well as reading the world's
    // values again.
    intel.briefingName = RString("old");
    intel.Reset();
    EXPECT_EQ(intel.day, c.day) << c.world;
    EXPECT_EQ(intel.month, c.month) << c.world;
    EXPECT_EQ(intel.year, c.year) << c.world;
    EXPECT_EQ(intel.hour, c.hour) << c.world;
    EXPECT_EQ(intel.minute, c.minute) << c.world;
    EXPECT_FLOAT_EQ(intel.weather, c.weather) << c.world;
    EXPECT_FLOAT_EQ(intel.fog, 0) << c.world;
    EXPECT_TRUE(intel.briefingName.IsEmpty()) << c.world;
  }
}

} // namespace
