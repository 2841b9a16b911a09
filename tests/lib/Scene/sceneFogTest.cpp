// The scene's fog: the fog table's entries and lookup, the weather's fog
// distances with the 3 m step, and the object fog range and visible
// distance that follow the view distance.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "lib/Scene/fogTable.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Scene/sceneFixtures.hpp"

namespace scenefogtest {

using scenetest::SceneScope;

// Checks the fog from the bottom up: first FogTable alone, built from a start and an end distance
// and read by squared distance, then the scene that fills one such table for objects and one for
// land. SetFog takes the land and object fog distances, and GViewDistance must be set before it,
// as it limits the result. The scene tests share global distances, which their fixture saves and
// puts back, and use a counting world to see whether SetFog rebuilt anything.
TEST(FogTable, EntriesFollowTheFogFunction) {
  FogTable table;
  table.Build(100, 500);
  // Before the start the fog is negative and the entries are 0.
  EXPECT_EQ(table[0], 0);
  // Entry i stands for the squared distance i * 250000 / 255. Entry 1 is thus about 31 m, before
  // the start at 100; entry 64 is about 250 m and entry 200 about 443 m. The fog is not linear in
  // the distance: a straight line would give about 96 at entry 64, not 119.
  EXPECT_EQ(table[1], 0);
  EXPECT_EQ(table[64], 119);
  EXPECT_EQ(table[200], 227);
  EXPECT_EQ(table[255], 255);
  EXPECT_FLOAT_EQ(table.Start2(), 10000.0f);
  EXPECT_FLOAT_EQ(table.End2(), 250000.0f);
  EXPECT_FLOAT_EQ(table.Scale(), 255.0f / 250000.0f);
}

TEST(FogTable, LookupByTheSquaredDistance) {
  FogTable table;
  table.Build(100, 500);
  // The width of one entry in squared metres, about 980.
  const float step = 250000.0f / 255.0f;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float distance2;
    int entry;
  };
  // The position is cut, not rounded, so 64.6 and 64.4 both read entry 64. Distances beyond the
  // end stay on the last entry, and negative ones read the first. NaN fails every ordered
  // comparison, so it needs an answer of its own, entry 0.
  const std::vector<Case> cases = {
      {0, 0},           {64.6f * step, 64}, {64.4f * step, 64},   {63.4f * step, 63},      {200 * step, 200},
      {250000.0f, 255}, {1e30f, 255},       {-1e30f, 0},          {nan, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(table.Lookup(c.distance2), table[c.entry]) << c.distance2;
}

TEST(FogTable, FogOutsideTheByteRangeIsClampedNotWrapped) {
  FogTable table;
  // A fog function far outside 0 .. 1, and one without a number.
  table.Build(100, 500, [](float, float, float) { return 1e20f; });
  for (int i = 0; i < FogTable::Size; ++i) ASSERT_EQ(table[i], 255) << i;
  table.Build(100, 500, [](float, float, float) { return -1e20f; });
  // Stops before the last entry, which is 255 whatever the fog function returns, so that
  // everything from the end distance on is fully fogged.
  for (int i = 0; i + 1 < FogTable::Size; ++i) ASSERT_EQ(table[i], 0) << i;
  EXPECT_EQ(table[255], 255);
  // Adding the arguments to NaN keeps it NaN, so no entry gets a number from the function. Such
  // entries become 0, and start and end may even be equal.
  table.Build(100, 100, [](float d, float s, float e) { return std::nanf("") + d + s + e; });
  EXPECT_EQ(table[3], 0);
  EXPECT_EQ(table[255], 255);
}

// A world that counts the scene's requests for new distance limits.
struct FogCountingWorld : World {
  // Passes the request on after counting it, so the real limits, such as the shadow distance
  // checked below, still follow the fog.
  void UpdateDistanceLimits() override {
    ++updates;
    World::UpdateDistanceLimits();
  }
  int updates = 0;
};

class SceneFogTest : public ::testing::Test {
protected:
  SceneFogTest() : _previousWorld(GWorld), _previousScene(GScene) {
    _saved[0] = GViewDistance, _saved[1] = GVisibleDistance, _saved[2] = GObjectViewDistance;
    _saved[3] = GViewDistance2, _saved[4] = GShadowDistance;
    // The scene is made before GWorld points to the counting world, so whatever its constructor
    // asks of GWorld is not counted there.
    scene = std::make_unique<Scene>();
    GWorld = &world;
    GScene = scene.get();
  }
  ~SceneFogTest() override {
    GWorld = _previousWorld;
    GScene = _previousScene;
    // The scene goes before the distances are written back, so nothing it does while being
    // destroyed can change the restored values.
    scene.reset();
    GViewDistance = _saved[0], GVisibleDistance = _saved[1], GObjectViewDistance = _saved[2];
    GViewDistance2 = _saved[3], GShadowDistance = _saved[4];
  }

  SceneScope scope;
  FogCountingWorld world;
  std::unique_ptr<Scene> scene;

private:
  World *_previousWorld;
  AbstractScene *_previousScene;
  float _saved[5];
};

TEST_F(SceneFogTest, AnObjectFogChangeBelowThreeMetresStoresOnlyTheLandFog) {
  GViewDistance = 900;
  scene->SetFog(700, 500);
  ASSERT_EQ(world.updates, 1);
  // These are copies, not references, because they must keep the old entries for comparison after
  // the next SetFog.
  const FogTable objectTable = scene->GetObjectFogTable(), landTable = scene->GetLandFogTable();
  const float visible = GVisibleDistance;

  // The object fog moves by 2.9 m, below the step of 3 m. The land distance is stored as 650, but
  // both tables stay as they were, so the land table still ends at 700.
  scene->SetFog(650, 502.9f);
  EXPECT_EQ(world.updates, 1);
  EXPECT_FLOAT_EQ(scene->GetFogDistance(), 650);
  EXPECT_FLOAT_EQ(scene->GetObjectFogDistance(), 500);
  EXPECT_FLOAT_EQ(GVisibleDistance, visible);
  for (int i = 0; i < FogTable::Size; ++i) {
    ASSERT_EQ(scene->GetObjectFogTable()[i], objectTable[i]) << i;
    ASSERT_EQ(scene->GetLandFogTable()[i], landTable[i]) << i;
  }
  EXPECT_FLOAT_EQ(scene->GetLandFogTable().End2(), 700.0f * 700.0f);

  // The step is measured from the 500 still in force, not from the 502.9 that was passed over: 500
  // - 497 = 3 is enough. The rebuild also brings in the land fog of 650 stored earlier.
  scene->SetFog(650, 497);
  EXPECT_EQ(world.updates, 2);
  EXPECT_FLOAT_EQ(scene->GetObjectFogDistance(), 497);
  EXPECT_FLOAT_EQ(scene->GetObjectFogEnd(), 497);
  EXPECT_FLOAT_EQ(scene->GetLandFogTable().End2(), 650.0f * 650.0f);
}

TEST_F(SceneFogTest, ObjectFogAndViewDistanceGiveTheFogRange) {
  struct Case {
    float objectFog, view, visible, end, start;
  };
  // The visible distance is the object fog plus 20 m, but no more than the view distance, and the
  // fog ends 20 m before it: 500 gives 520 and 500, while 2000 would give 2020, is cut to 1500 and
  // ends at 1480.
  const std::vector<Case> cases = {{500, 900, 520, 500, 100}, {2000, 1500, 1500, 1480, 200}};
  for (const Case &c : cases) {
    GViewDistance = c.view;
    scene->SetFog(3000, c.objectFog);
    EXPECT_FLOAT_EQ(GVisibleDistance, c.visible) << c.objectFog;
    EXPECT_FLOAT_EQ(scene->GetObjectFogEnd(), c.end) << c.objectFog;
    EXPECT_FLOAT_EQ(scene->GetObjectFogStart(), c.start) << c.objectFog;
    FogTable objects, land;
    objects.Build(c.start, c.end);
    // The land table shares the object fog's start but ends at the land fog distance.
    land.Build(c.start, 3000);
    for (int i = 0; i < FogTable::Size; ++i) {
      ASSERT_EQ(scene->GetObjectFogTable()[i], objects[i]) << c.objectFog << " entry " << i;
      ASSERT_EQ(scene->GetLandFogTable()[i], land[i]) << c.objectFog << " entry " << i;
    }
    // The world's shadow distance follows the new fog end.
    EXPECT_LE(GShadowDistance, c.end / 6.0f);
  }
}


TEST_F(SceneFogTest, TheFogValueReadsTheObjectTableRoundedDown) {
  GViewDistance = 900;
  scene->SetFog(700, 500);
  const FogTable &table = scene->GetObjectFogTable();
  const float step = table.End2() / 255.0f;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float distance2;
    int entry;
  };
  // 64.6 steps read entry 64 (rounded down, not to the nearest).
  const std::vector<Case> cases = {{0, 0},          {64.6f * step, 64}, {200.9f * step, 200}, {table.End2(), 255},
                                   {1e30f, 255},    {-5, 0},            {nan, 0}};
  for (const Case &c : cases) EXPECT_EQ(scene->GetFogValue(c.distance2), table[c.entry]) << c.distance2;
  // At 300 m, between the start at 100 and the end at 500, there must be some fog. This rules out
  // a table of zeros, with which the comparisons above would also hold.
  EXPECT_GT(scene->GetFogValue(300.0f * 300.0f), 0);
}

} // namespace scenefogtest
