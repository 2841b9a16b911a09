// The world's creation of entities with ids, view distance and terrain grid,
// weather change, calendar date, time jumps and the script lock on user
// input.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Ui/input.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/support/debugCapture.hpp"
#include "tests/support/runProgram.hpp"

namespace worldsettingstest {

// Counts OnTimeJump calls, so TimeJumpsByLength can tell whether a skipped stretch of time was
// passed on to the engine.
class JumpEngine : public enginetest::RecordingEngine {
public:
  void OnTimeJump() override { ++jumps; }
  int jumps = 0;
};

// Installs its own engine and scene as the globals for one test and puts the old ones back
// afterwards. The clock is saved too, because SetDate writes into Glob().clock, which outlives the
// test.
class WorldSettingsTest : public ::testing::Test {
protected:
  // The members are built in declaration order before this body runs, so the world scope is
  // constructed while the previous engine and scene are still installed.
  WorldSettingsTest() : _previousEngine(GEngine), _previousScene(GScene), _previousClock(Glob().clock) {
    GEngine = &engine;
    GScene = &scene;
  }
  // A destructor body runs before the members are destroyed, so the globals stop pointing at
  // engine and scene while both still exist.
  ~WorldSettingsTest() override {
    GEngine = _previousEngine;
    GScene = _previousScene;
    Glob().clock = _previousClock;
  }
  JumpEngine engine;
  // The world's view settings are the scene's.
  SceneDouble scene;
  entitytest::WorldScope scope;
  // Bound to the world inside scope, so it has to be declared after scope.
  World &world = scope.world;

private:
  Engine *_previousEngine;
  AbstractScene *_previousScene;
  Clock _previousClock;
};

TEST_F(WorldSettingsTest, WeatherChangesOverTimeOrAtOnce) {
  world._actualOvercast = 0.3f;
  world._weatherTime = 50;
  // A negative value leaves that quantity alone, here the fog. The overcast moves by (0.8 - 0.3) /
  // 100 = 0.005 per unit of time, and the next change falls at 50 + 100 = 150.
  world.SetWeather(0.8f, -1, 100);
  EXPECT_FLOAT_EQ(world._wantedOvercast, 0.8f);
  EXPECT_FLOAT_EQ(world._speedOvercast, 0.005f);
  EXPECT_FLOAT_EQ(world._speedFog, 0);
  EXPECT_FLOAT_EQ(world._nextWeatherChange, 150);
  EXPECT_FLOAT_EQ(world._actualOvercast, 0.3f) << "the weather step moves it";

  // A duration of 0 applies the change at once. The fog of 1.5 is clamped to 1, both speeds become
  // 0, and the overcast given as -1 stays at its actual 0.3, which also replaces the earlier
  // wanted 0.8. The next change is then 50 + 0.
  world.SetWeather(-1, 1.5f, 0);
  EXPECT_FLOAT_EQ(world._actualOvercast, 0.3f);
  EXPECT_FLOAT_EQ(world._wantedOvercast, 0.3f);
  EXPECT_FLOAT_EQ(world._actualFog, 1.0f);
  EXPECT_FLOAT_EQ(world._speedOvercast, 0);
  EXPECT_FLOAT_EQ(world._speedFog, 0);
  EXPECT_FLOAT_EQ(world._nextWeatherChange, 50);
}

TEST_F(WorldSettingsTest, TheDateGoesIntoTheClockAndBack) {
  world.SetDate(1985, 5, 10, 8, 30);
  // 10 May has 31 + 28 + 31 + 30 + 9 = 129 whole days before it. The second term is the time of
  // day as part of a year: 8.5 / 24 / 365 = 0.00097032.
  EXPECT_NEAR(Glob().clock.GetTimeInYear(), 129.0f / 365.0f + 0.00097031961f, 2e-6f);
  // Within a second of 8:30 (the clock keeps single-precision ticks, and
  // its calendar truncates, so the minute may read 29).
  EXPECT_NEAR(Glob().clock.GetTimeOfDay() * 86400.0f, 8.5f * 3600.0f, 1.0f);
  int year, month, day, hour, minute;
  world.GetDate(year, month, day, hour, minute);
  EXPECT_EQ(year, 1985);
  EXPECT_EQ(month, 5);
  EXPECT_EQ(day, 10);
  EXPECT_EQ(hour, 8);

  // 1984 is a leap year: 1 March is day 60.
  world.SetDate(1984, 3, 1, 0, 0);
  // January and February 1984 give 31 + 29 = 60 days. The divisor stays 365 in a leap year as
  // well.
  EXPECT_NEAR(Glob().clock.GetTimeInYear(), 60.0f / 365.0f, 2e-6f);
}

TEST_F(WorldSettingsTest, MonthsPastDecemberRunOnIntoTheNextYears) {
  // The clock carries a day of the year past its end into the next year.
  struct Case {
    int year, month, day;
    int wantYear, wantMonth, wantDay;
  };
  // The 2007 row adds 365 days for its first twelve months, then 31 and 29, which makes 425. Less
  // the 365 days of 2007, 60 are left, which is 1 March in a leap year; a February of 28 days
  // would read back as 29 February. In the last row day 40 of January runs 9 days into February.
  const Case cases[] = {
      {2009, 3, 1, 2009, 3, 1},  {2009, 13, 1, 2010, 1, 1},  {2009, 14, 1, 2010, 2, 1},
      {2007, 15, 1, 2008, 3, 1}, // through February of the leap year 2008
      {2009, -5, 2, 2009, 1, 2}, // a month below 1 adds nothing
      {2009, 1, 40, 2009, 2, 9}, // nor is the day checked
  };
  for (const Case &c : cases) {
    // Noon keeps the date half a day from either midnight, so the rounding of the clock cannot
    // move it to a neighbouring day.
    world.SetDate(c.year, c.month, c.day, 12, 0);
    int year, month, day, hour, minute;
    world.GetDate(year, month, day, hour, minute);
    EXPECT_EQ(year, c.wantYear) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(month, c.wantMonth) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(day, c.wantDay) << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST_F(WorldSettingsTest, TimeJumpsByLength) {
  struct Case {
    float seconds;
    bool aperture;
    int lightUpdates;
  };
  // The length counts without its sign, as -3600 acts like 3600. An hour resets the aperture,
  // tells the engine and updates the light sources, ten minutes only update the lights, and one
  // minute does none of these.
  const Case cases[] = {{3600, true, 1}, {-3600, true, 1}, {600, false, 1}, {60, false, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.seconds);
    // A new world for each case starts with its own aperture flag and light counter. The engine is
    // shared by the cases, so its count is set back by hand.
    entitytest::WorldDouble w;
    engine.jumps = 0;
    w.OnTimeSkipped(c.seconds);
    EXPECT_EQ(w._apertureReset, c.aperture);
    if (c.aperture) {
      EXPECT_EQ(w._apertureResetValue, 0.0f);
    }
    EXPECT_EQ(engine.jumps, c.aperture ? 1 : 0);
    EXPECT_EQ(w.GetLightSourceUpdates(), c.lightUpdates);
  }
}

// The lock is a count and not a flag: input is free again only when the unlocks have made up for
// the locks.
TEST_F(WorldSettingsTest, NestedInputLocksNeedAsManyUnlocks) {
  GInput().FeedKey(30, 1.0f);
  world.DisableUserInput(true);
  EXPECT_EQ(GInput().GetKeyState(30), 0.0f) << "the first lock clears the keys";
  GInput().FeedKey(30, 1.0f);
  world.DisableUserInput(true);
  EXPECT_EQ(GInput().GetKeyState(30), 1.0f) << "only the first lock clears them";
  world.DisableUserInput(false);
  EXPECT_FALSE(world.IsUserInputUnlocked());
  world.DisableUserInput(false);
  EXPECT_TRUE(world.IsUserInputUnlocked());
  // One unlock too many takes the count to -1, as it is not held at 0, and input still counts as
  // unlocked.
  world.DisableUserInput(false);
  EXPECT_EQ(world.GetUserInputDisabled(), -1);
  EXPECT_TRUE(world.IsUserInputUnlocked());
  // The key state is global and would otherwise carry key 30 into later tests.
  GInput().ClearKeys();
}

// The grid counts as fine below 49; 49 itself no longer does.
TEST_F(WorldSettingsTest, TerrainGridFineness) {
  world.SetViewSettings(900, 48.9f);
  EXPECT_TRUE(world.IsTerrainGridFine());
  world.SetViewSettings(900, 49.0f);
  EXPECT_FALSE(world.IsTerrainGridFine());
  world.SetViewSettings(900, 50.0f);
  // A hard grid above 0 takes the place of the 50 from the view settings, so 25 decides here.
  world._terrainGridHard = 25;
  EXPECT_TRUE(world.IsTerrainGridFine());
}

TEST_F(WorldSettingsTest, ViewDistanceLimits) {
  struct Case {
    int mode;
    float user, minimum, hard, expected;
  };
  // Each row is mode, user distance, minimum, hard distance and result. A hard distance is held
  // between 200 and 15000 and wins over the minimum (1000 against 1500). Without one, the minimum
  // lifts the user's 900 to 1500. In mode 0 the user's 3000 is not used and the answer is 900.
  const Case cases[] = {
      {1, 900, 0, 50, 200},     {1, 900, 0, 20000, 15000}, {1, 900, 1500, 0, 1500},
      {1, 900, 1500, 1000, 1000}, {0, 3000, 0, 0, 900},
  };
  for (const Case &c : cases) {
    entitytest::WorldDouble w;
    w.SetMode(c.mode);
    w.SetViewSettings(c.user, 12.5f);
    w._viewDistanceMin = c.minimum;
    w._viewDistanceHard = c.hard;
    float v = 0, grid = 0;
    w.GetViewDistanceLimits(v, grid, c.mode);
    EXPECT_FLOAT_EQ(v, c.expected) << c.mode << " " << c.user << " " << c.minimum << " " << c.hard;
  }
}

TEST_F(WorldSettingsTest, DerivedViewDistances) {
  // These globals are overwritten below and put back at the end by index, so the order here and
  // there must agree. The checks in between are EXPECTs, which do not leave the function, so the
  // restoring lines are reached.
  const float previous[] = {GViewDistance, GVisibleDistance, GObjectViewDistance, GViewDistance2, GShadowDistance};
  struct Case {
    float v, objects, detail, near;
  };
  // The rows are view distance, object distance, detail distance and near distance. Up to 500 the
  // objects reach the full view and the detail 0.625 of it. The 1200 row fits a straight line from
  // 800 (800 and 500) to 3400 (1900 and 900): 800 + 400 * 1100 / 2600 = 969.23 and 500 + 400 * 400
  // / 2600 = 561.54.
  const Case cases[] = {{200, 200, 125, 30},
                        {500, 500, 312.5f, 80},
                        {1200, 969.2308f, 561.5385f, 100},
                        {3400, 1900, 900, 100},
                        {9000, 3000, 1300, 100}};
  for (const Case &c : cases) {
    GVisibleDistance = c.v;
    world.UpdateDistanceLimits();
    EXPECT_NEAR(GObjectViewDistance, c.objects, 1e-3f) << c.v;
    EXPECT_NEAR(GViewDistance2, c.detail, 1e-3f) << c.v;
    // The scene's far distance (V - 20) / 6 limits the near distance of
    // short views; without a scene only the object distance does.
    if (c.v >= 1200) {
      EXPECT_NEAR(GShadowDistance, c.near, 0.5f) << c.v;
    }
  }
  entitytest::EntityLines lines;
  world.SetViewSettings(1234, 12.5f);
  // SetViewSettings only stores the user's choice here; this call brings it into GViewDistance and
  // logs it.
  world.SetViewDistance(world.GetMode());
  EXPECT_EQ(GViewDistance, 1234.0f);
  EXPECT_EQ(lines.Count("log: Visibility set to 1234.000000"), 1);
  GViewDistance = previous[0], GVisibleDistance = previous[1], GObjectViewDistance = previous[2];
  GViewDistance2 = previous[3], GShadowDistance = previous[4];
}

TEST_F(WorldSettingsTest, TheMissionsTerrainGridReappliesTheViewAndRefreshesTheLandscape) {
  landtest::LandscapeScope<> land;
  Landscape *previous = GLandscape;
  GLandscape = land.landscape.get();
  LandscapeTestAccess::SetWorld(*GLandscape, &world);
  entitytest::EntityLines lines;
  // Searching backwards from position 0 can match only at the start of the line, so this counts
  // lines by prefix and ignores what follows, such as coordinates.
  auto count = [&](const std::string &prefix) {
    int n = 0;
    for (const std::string &l : lines.lines) n += l.rfind(prefix, 0) == 0;
    return n;
  };
  // The segment sizes are developer lines, past the frame.
  testsupport::DebugCapture debug;
  // 3000 m leaves the grid as given (the landscape lowers it to v / 60).
  world.SetViewSettings(3000, 50);
  world._viewDistanceHard = 0;
  EXPECT_FALSE(world.IsTerrainGridFine());
  // The bias is a base-2 logarithm of the grid, so going from 50 to 25 lowers it by exactly 1,
  // whatever the grid of the landscape itself is.
  const float coarseBias = std::log2(50.0f / GLandscape->GetTerrainGrid() * 0.8f);

  world.SetTerrainGrid(25, false);
  EXPECT_EQ(world._terrainGridHard, 25.0f);
  EXPECT_TRUE(world.IsTerrainGridFine());
  EXPECT_EQ(GViewDistance, 3000.0f);
  EXPECT_EQ(count("log: Visibility set to 3000.000000"), 1);
  EXPECT_FLOAT_EQ(GLandscape->GetTerrainLodBiasSetting(), coarseBias - 1) << "half the grid, one step finer";
  EXPECT_EQ(count("log: Recreate caches"), 0) << "no refresh without the flag";
  EXPECT_EQ(testsupport::CountOccurrences(debug.Text(), "Water segment size 4\n"), 1u)
      << "the segment sizes follow the view distance";
  world.SetViewSettings(5000, 50);
  world.SetViewDistance(world.GetMode());
  EXPECT_EQ(testsupport::CountOccurrences(debug.Text(), "Water segment size 8\n"), 1u) << debug.Text();
  // Back to 3000, so that the bias below is compared under the same view distance as coarseBias.
  world.SetViewSettings(3000, 50);

  // 0 clears the mission's grid; the flag refills around the scene camera.
  world.SetTerrainGrid(0, true);
  EXPECT_FALSE(world.IsTerrainGridFine());
  EXPECT_FLOAT_EQ(GLandscape->GetTerrainLodBiasSetting(), coarseBias);
  EXPECT_EQ(count("log: Recreate caches 100.0,-300.0"), 1) << testing::PrintToString(lines.lines);
  // Done before land goes out of scope, so GLandscape does not keep pointing at its landscape.
  GLandscape = previous;
}

// ---- creation with ids ----

const char *const CreatorConfig = R"(
class CfgVehicles {
  class Barrel { scope = 2; simulation = "Thing"; AI_TYPE_KEYS; };
};
class CfgNonAIVehicles {
  class Sign { simulation = "alwaysshow"; };
};
)";

// Makes an entity without an id of its own, so an id found on a barrel comes from the world's
// creation methods.
Ref<Object> CreateBarrel(EntityType *type, bool) { return Ref<Object>(new entitytest::OpenEntity(nullptr, type)); }

// Gives the world one creatable type, one that is refused, and an id counter with a known start.
class WorldCreationTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    Use(CreatorConfig);
    // Registering returns the creator that held the slot, and TearDown puts it back.
    previousThing = RegisterEntityCreator(EntityCreatorSlot::Thing, CreateBarrel);
    _previousLandscape = GLandscape;
    GLandscape = land.landscape.get();
    // With 41 as the last id used, the first entity made gets 42.
    GLandscape->SetLastObjectId(ObjectId(41));
  }
  // Runs before the members are destroyed, so land and its landscape still exist while the globals
  // are restored.
  void TearDown() override {
    GLandscape = _previousLandscape;
    RegisterEntityCreator(EntityCreatorSlot::Thing, previousThing);
    ClearTypesAndConfig();
  }
  EntityCreator previousThing = nullptr;
  int32_t Counter() const { return GLandscape->GetLastObjectId().Encode(); }

  landtest::LandscapeScope<> land;
  entitytest::EntityLines lines;
  entitytest::WorldScope scope;
  World &world = scope.world;

private:
  Landscape *_previousLandscape = nullptr;
};

TEST_F(WorldCreationTest, EachMadeEntityTakesTheNextIdAndAFailureTakesNone) {
  // Refusals first: the counter stays at 41.
  EXPECT_EQ(world.NewVehicleWithID("Sign").GetRef(), nullptr);
  EXPECT_EQ(lines.Count("message 3: Bad vehicle type Sign"), 1);
  EXPECT_EQ(world.NewNonAIVehicleWithID("Sign").GetRef(), nullptr);
  EXPECT_EQ(lines.Count("report: Cannot create non-ai vehicle Sign,"), 1);
  Ref<EntityType> sign = VehicleTypes().New("Sign");
  EXPECT_EQ(world.NewNonAIVehicleWithIDFromType(sign).GetRef(), nullptr);
  EXPECT_EQ(lines.Count("report: Cannot create non-ai vehicle Sign,"), 2);
  EXPECT_EQ(Counter(), 41);

  struct Case {
    const char *form;
    std::function<Ref<Entity>()> create;
  };
  Ref<EntityType> barrel = VehicleTypes().New("Barrel");
  // Creation by AI type needs the derived pointer. It is only borrowed: barrel holds the reference
  // that keeps the type alive through the cases.
  auto *barrelAI = dynamic_cast<EntityAIType *>(barrel.GetRef());
  ASSERT_NE(barrelAI, nullptr);
  const Case cases[] = {
      {"by name", [&] { return world.NewVehicleWithID("Barrel"); }},
      {"by type", [&] { return world.NewVehicleWithIDFromType(barrelAI); }},
      {"non-AI by name", [&] { return world.NewNonAIVehicleWithID("Barrel"); }},
      {"non-AI by type", [&] { return world.NewNonAIVehicleWithIDFromType(barrel); }},
  };
  // The four forms share one counter and each moves it by one, so the cases take 42 to 45 in table
  // order.
  int32_t expected = 42;
  for (const Case &c : cases) {
    Ref<Entity> made = c.create();
    ASSERT_NE(made.GetRef(), nullptr) << c.form;
    EXPECT_EQ(made->GetId(), expected) << c.form;
    // The raw object id is one above the entity's id: the first barrel has id 42 and raw id 43,
    // while the counter stands at 42.
    EXPECT_EQ(made->GetObjectIdRaw().Encode(), expected + 1) << c.form;
    EXPECT_EQ(Counter(), expected) << c.form;
    ++expected;
  }

  // Without an id: the creator's own (none) and the counter untouched.
  Ref<Entity> plain = world.NewNonAIVehicle("Barrel");
  ASSERT_NE(plain.GetRef(), nullptr);
  EXPECT_EQ(plain->GetId(), -1);
  // Still the 45 left by the fourth case.
  EXPECT_EQ(Counter(), 45);
}

} // namespace worldsettingstest
