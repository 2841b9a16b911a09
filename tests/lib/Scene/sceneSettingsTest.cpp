// The scene's quality settings: presets by device level, the user's profile
// on top of them, the level-of-detail densities, the terrain grid a view
// distance needs, the device level the settings need and the size tests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Scene/sceneFixtures.hpp"

namespace scenesettingstest {

using banktest::FrameLines;
using scenetest::SceneScope;

// NaN fails ordinary comparisons, so a test such as "value <= 0" lets it through. The settings
// have to refuse it expressly.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// A world that counts how often the scene asks it for new distances.
struct CountingWorld : World {
  // Counts the request and then lets the real computation run, so the globals still get their new
  // distances.
  void UpdateDistanceLimits() override {
    ++updates;
    World::UpdateDistanceLimits();
  }
  int updates = 0;
};

// The scope is declared before the scene, so the engine it holds exists when the scene is built
// and outlives it on the way down. The scene is made anew for each test, which keeps settings from
// leaking between tests.
class SceneSettingsTest : public ::testing::Test {
protected:
  SceneSettingsTest() : scene(std::make_unique<Scene>()) {}
  // Applies the profile with the engine at the device level.
  void Apply(int deviceLevel, const ParamFile &profile) {
    // The level has to be in place first, since the preset is chosen from it during
    // ApplyDefaultSettings. Keys found in the profile then replace the preset's values.
    scope.engine->deviceLevel = deviceLevel;
    scene->ApplyDefaultSettings(profile);
  }
  SceneScope scope;
  std::unique_ptr<Scene> scene;
  ParamFile empty;
};

// ---- presets ---------------------------------------------------------------------------

TEST_F(SceneSettingsTest, DeviceLevelChoosesThePreset) {
  struct Case {
    int level;
    float view, grid;
    int shading, shadow;
    float complexity;
  };
  // A preset holds from its own level up to the next multiple of 256: 512 and 767 give the same
  // values. Levels below 256, negative ones too, share the lowest preset, and 1024 and above share
  // the highest. The view distances are multiples of the default 900: 562.5 is 0.625 of it, 675 is
  // 0.75, 1350 is 1.5 and 2025 is 2.25.
  const std::vector<Case> cases = {
      {255, 562.5f, 25, 0, 0, 150000},  {-5, 562.5f, 25, 0, 0, 150000},  {256, 675, 12.5f, 3, 3, 200000},
      {512, 900, 12.5f, 7, 3, 300000},  {767, 900, 12.5f, 7, 3, 300000}, {768, 1350, 12.5f, 10, 3, 300000},
      {1024, 2025, 12.5f, 100, 3, 500000}, {100000, 2025, 12.5f, 100, 3, 500000},
  };
  for (const Case &c : cases) {
    Apply(c.level, empty);
    EXPECT_FLOAT_EQ(scene->GetViewDistance(), c.view) << c.level;
    EXPECT_FLOAT_EQ(scene->GetTerrainGrid(), c.grid) << c.level;
    EXPECT_EQ(scene->GetShadingQuality(), c.shading) << c.level;
    EXPECT_EQ(scene->GetShadowQuality(), c.shadow) << c.level;
    EXPECT_FLOAT_EQ(scene->GetSceneComplexity(), c.complexity) << c.level;
    // The defaults stay the same at each level; only the current settings follow the device.
    EXPECT_FLOAT_EQ(scene->GetDefaultVisibility(), 900) << c.level;
    EXPECT_FLOAT_EQ(scene->GetDefaultTerrainGrid(), 12.5f) << c.level;
  }
}

TEST_F(SceneSettingsTest, ShadowQualitySetsTheEngineShadowLevelThenApplies) {
  using Call = enginetest::RecordingEngine::Call;
  // The engine's shadow level is the quality less 2, so quality 3 gives level 1.
  for (auto [quality, level] : std::vector<std::pair<int, int>>{{2, 0}, {3, 1}, {4, 2}}) {
    ParamFile profile;
    profile.Add(RStringB("shadowQuality"), int32_t(quality));
    // The record is emptied first, so the calls looked at below come from this Apply alone.
    scope.engine->ClearRecord();
    Apply(512, profile);
    const auto &calls = scope.engine->calls;
    // Both calls must be there before they are indexed: size() is unsigned, and subtracting 2 from
    // a shorter record would wrap round.
    ASSERT_GE(calls.size(), 2u);
    // The order matters: the level has to reach the engine before ApplySettings, or the settings
    // would be applied with the previous level.
    EXPECT_EQ(calls[calls.size() - 2], (Call{"SetShadowLevel", {double(level)}})) << quality;
    EXPECT_EQ(calls.back(), (Call{"ApplySettings", {}})) << quality;
    EXPECT_EQ(scene->GetShadowQuality(), quality);
  }
}

// ---- the profile ----------------------------------------------------------------------

TEST_F(SceneSettingsTest, ProfileTerrainGridIsKeptWithinItsLimits) {
  struct Case {
    float given, kept;
  };
  // Values outside 0.5 to 100 move to the nearer limit, and infinity counts as too large and
  // becomes 100. A NaN has no nearer limit and is refused instead, as a later test shows.
  for (const Case &c : std::vector<Case>{{0.1f, 0.5f}, {-3, 0.5f}, {500, 100}, {Inf, 100}, {6.25f, 6.25f}}) {
    ParamFile profile;
    profile.Add(RStringB("terrainGrid"), c.given);
    Apply(512, profile);
    EXPECT_FLOAT_EQ(scene->GetTerrainGrid(), c.kept) << c.given;
  }
}

TEST_F(SceneSettingsTest, ProfileValuesReplaceThePresetAndAMissingKeyKeepsIt) {
  // Level 256 alone would give a view distance of 675 and a shading quality of 3. Both are
  // replaced, which shows that the profile is read after the preset.
  ParamFile profile;
  profile.Add(RStringB("viewDistance"), 1500.0f);
  profile.Add(RStringB("shadingQuality"), int32_t(10));
  Apply(256, profile);
  EXPECT_FLOAT_EQ(scene->GetViewDistance(), 1500);
  EXPECT_EQ(scene->GetShadingQuality(), 10);
  // The keys the profile lacks keep preset 0's values.
  EXPECT_FLOAT_EQ(scene->GetTerrainGrid(), 12.5f);
  EXPECT_EQ(scene->GetShadowQuality(), 3);
  EXPECT_FLOAT_EQ(scene->GetSceneComplexity(), 200000);
}

TEST_F(SceneSettingsTest, ApplyingTheProfileTwiceEqualsOnce) {
  ParamFile profile;
  profile.Add(RStringB("viewDistance"), 1200.0f);
  profile.Add(RStringB("terrainGrid"), 6.25f);
  profile.Add(RStringB("sceneComplexity"), 400000.0f);
  profile.Add(RStringB("shadowQuality"), int32_t(4));
  Apply(512, profile);
  const float view = scene->GetViewDistance(), grid = scene->GetTerrainGrid();
  const float complexity = scene->GetSceneComplexity(), near = scene->GetLodDensityNear();
  const int shading = scene->GetShadingQuality(), shadow = scene->GetShadowQuality();
  // The second run must start again from the preset and not build on the results of the first. The
  // comparisons are exact, so even a small drift from repeated scaling would show.
  Apply(512, profile);
  EXPECT_EQ(scene->GetViewDistance(), view);
  EXPECT_EQ(scene->GetTerrainGrid(), grid);
  EXPECT_EQ(scene->GetSceneComplexity(), complexity);
  EXPECT_EQ(scene->GetLodDensityNear(), near);
  EXPECT_EQ(scene->GetShadingQuality(), shading);
  EXPECT_EQ(scene->GetShadowQuality(), shadow);
}

// Values that cannot be settings (a complexity that is not above 0 would
// make every density infinite or not a number) keep the preset's values.
TEST_F(SceneSettingsTest, ProfileValuesThatCannotBeSettingsKeepTheCurrentOnes) {
  struct Case {
    const char *key;
    float value;
  };
  // One bad key is given at a time, yet all three settings are checked, so a bad value may not
  // disturb its neighbours either. The expected numbers are those of the 512 preset. An infinite
  // terrain grid is absent because it is clamped to 100, not refused.
  const std::vector<Case> cases = {{"sceneComplexity", 0},     {"sceneComplexity", -1}, {"sceneComplexity", NaN},
                                   {"sceneComplexity", Inf},   {"viewDistance", NaN},   {"viewDistance", Inf},
                                   {"terrainGrid", NaN}};
  for (const Case &c : cases) {
    ParamFile profile;
    profile.Add(RStringB(c.key), c.value);
    Apply(512, profile);
    EXPECT_FLOAT_EQ(scene->GetSceneComplexity(), 300000) << c.key << " " << c.value;
    EXPECT_FLOAT_EQ(scene->GetViewDistance(), 900) << c.key << " " << c.value;
    EXPECT_FLOAT_EQ(scene->GetTerrainGrid(), 12.5f) << c.key << " " << c.value;
    // This is the far density that belongs to a complexity of 300000, so the densities were not
    // recomputed from the refused value.
    EXPECT_NEAR(scene->GetLodDensityFar(), 5.8884f, 1e-3f) << c.key << " " << c.value;
  }
  // The setter refuses the value by itself, so callers that do not come through a profile are
  // covered too.
  scene->SetSceneComplexity(0);
  EXPECT_FLOAT_EQ(scene->GetSceneComplexity(), 300000);
  EXPECT_TRUE(std::isfinite(scene->GetLodDensity(1e6f)));
}

TEST_F(SceneSettingsTest, SettingsTellTheWorldToRecomputeItsDistances) {
  CountingWorld world;
  World *previous = GWorld;
  // The setters reach the world through this global. It points at a local, so the old world is put
  // back at the end.
  GWorld = &world;
  scene->SetViewDistance(1000);
  EXPECT_EQ(world.updates, 1);
  scene->SetTerrainGrid(25);
  EXPECT_EQ(world.updates, 2);
  scene->SetShadowQuality(3);
  EXPECT_EQ(world.updates, 3);
  scene->SetSceneComplexity(200000);
  // Complexity changes the densities and no distance, so the count stays at 3.
  EXPECT_EQ(world.updates, 3);
  GWorld = previous;
}

// The world reads its view settings here: the configuration's network
// defaults in a network game, the user's settings in any other.
TEST_F(SceneSettingsTest, TheWorldTakesTheConfiguredNetworkDefaultsInNetworkGames) {
  const std::string text = worldtest::WorldConfigText({{"DefaultWorld", {}}}) +
                           "class CfgDefaultSettings { defaultVisibility = 2400; defaultTerrainGrid = 50; };\n"
                           "class CfgCoreData {};\n";
  Pars().Clear();
  ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
  scope.engine->deviceLevel = 512;
  // A second scene is built after the text has been parsed, so that it shows the configured 2400.
  // The fixture's own scene was made before the configuration was there.
  Scene configured;
  ASSERT_FLOAT_EQ(configured.GetDefaultVisibility(), 2400);
  AbstractScene *previousScene = GScene;
  GScene = &configured;
  World world;
  world.SetViewSettings(1000, 12.5f);
  EXPECT_FLOAT_EQ(configured.GetViewDistance(), 1000) << "the setter is the scene's";
  struct Case {
    int mode;
    float view, grid;
    bool fine;
  };
  // Mode 0 takes 2400 and 50 from the configuration, although the user's 1000 and 12.5 were set
  // just before; the other two modes take the user's values. A grid of 12.5 counts as fine and one
  // of 50 does not.
  const Case cases[] = {{0, 2400, 50, false}, {1, 1000, 12.5f, true}, {2, 1000, 12.5f, true}};
  for (const Case &c : cases) {
    // IsTerrainGridFine takes no mode and goes by the world's current one, while
    // GetViewDistanceLimits is told the mode. Both must agree for the checks to describe one case.
    world.SetMode(c.mode);
    float view = 0, grid = 0;
    world.GetViewDistanceLimits(view, grid, c.mode);
    EXPECT_FLOAT_EQ(view, c.view) << c.mode;
    EXPECT_FLOAT_EQ(grid, c.grid) << c.mode;
    EXPECT_EQ(world.IsTerrainGridFine(), c.fine) << c.mode;
  }
  GScene = previousScene;
}

// ---- densities ------------------------------------------------------------------------

TEST_F(SceneSettingsTest, DensitiesFollowTheComplexity) {
  struct Case {
    float complexity, near, mid, far;
  };
  // The near densities match the square root of 1000000 / complexity, held between 1 and 2: 300000
  // gives 1.8257, while 150000 would give 2.58 and is held at 2. Mid and far rise faster as the
  // complexity falls, and none drops below 1, as the last row shows.
  const std::vector<Case> cases = {{300000, 1.8257f, 2.1435f, 5.8884f},
                                   {150000, 2, 3.1383f, 10.0414f},
                                   {1000000, 1, 1.1055f, 2.3301f},
                                   {10000000, 1, 1, 1}};
  for (const Case &c : cases) {
    scene->SetSceneComplexity(c.complexity);
    EXPECT_NEAR(scene->GetLodDensityNear(), c.near, 1e-4f) << c.complexity;
    EXPECT_NEAR(scene->GetLodDensityMid(), c.mid, 1e-4f) << c.complexity;
    EXPECT_NEAR(scene->GetLodDensityFar(), c.far, 1e-4f) << c.complexity;
  }
}

TEST_F(SceneSettingsTest, LodDensityBlendsTheSquaresAndIsContinuous) {
  scene->SetSceneComplexity(300000);
  // GetLodDensity takes a squared distance. The edges 400, 40000 and 122500 are the squares of 20,
  // 200 and 350.
  const float n = scene->GetLodDensityNear(), m = scene->GetLodDensityMid(), f = scene->GetLodDensityFar();
  EXPECT_FLOAT_EQ(scene->GetLodDensity(0), n * n);
  EXPECT_FLOAT_EQ(scene->GetLodDensity(40000), m * m);
  EXPECT_FLOAT_EQ(scene->GetLodDensity(1e9f), f * f);
  // 20200 lies halfway between 400 and 40000, so the result is the mean of the two squared
  // densities. The blend is linear in the squared distance, not in the distance.
  EXPECT_NEAR(scene->GetLodDensity(20200), (n * n + m * m) / 2, 1e-4f);
  // A jump at an edge would make models switch detail abruptly there. A step of 0.01 is still just
  // above the spacing of floats near 122500, about 0.008.
  for (float edge : {400.0f, 40000.0f, 122500.0f}) {
    EXPECT_NEAR(scene->GetLodDensity(edge - 0.01f), scene->GetLodDensity(edge + 0.01f), 1e-3f) << edge;
  }
}

// ---- terrain grid and device level ----------------------------------------------------

TEST_F(SceneSettingsTest, WithoutABenchmarkNoGridQualifies) {
  FrameLines frame;
  for (float view : {100.0f, 900.0f, 5000.0f}) {
    scene->SetTerrainGrid(50);
    scene->SetViewDistance(view);
    // With the benchmark at 0 no grid passes, and the answer is the fallback of 30, whatever the
    // view distance and the current grid of 50.
    EXPECT_EQ(scene->GetNecessaryTerrainGrid(), 30.0f) << view;
  }
  EXPECT_FALSE(frame.Has("min grid"));
}

TEST_F(SceneSettingsTest, TheBenchmarkAllowsTheFirstGridWithinItsLimits) {
  scene->SetTerrainGrid(50);
  scene->SetViewDistance(900);
  // A nonzero benchmark gives the slowdown estimate something to work with, so a grid can now
  // pass.
  GBenchmark = 10;
  // Capturing starts after the setters, because the whole list of lines is compared and a line
  // logged by them would break the match.
  FrameLines frame;
  // Grid 25 passes both limits, a slowdown of 2.4 against 5.0 and 0.6 MB against 675.8 MB, and the
  // search stops there.
  EXPECT_EQ(scene->GetNecessaryTerrainGrid(), 25.0f);
  EXPECT_EQ(frame.lines, std::vector<std::string>{"log: Distance 900.0 - min grid 25, Slowdown CPU factor 2.4 (max. "
                                                   "5.0), memory required 0.6 MB (max 675.8 MB)"});
}

TEST_F(SceneSettingsTest, ApplyingTheDefaultsWarnsAtBothViewDistances) {
  FrameLines frame;
  Apply(512, empty);
  // The preset's 12.5 is finer than the fallback of 30 that holds without a benchmark, hence the
  // warning.
  EXPECT_EQ(frame.Count("report: Warning: Terrain grid 12.5 will be too slow, should use 30.0"), 2);
}

TEST_F(SceneSettingsTest, RequiredDeviceLevelCoversTheSettings) {
  struct Case {
    float view;
    int shadow;
    int level;
  };
  // The result is the highest level that one of the settings asks for. A view of 1800 is more than
  // the 1350 of level 768 and fits the 2025 of level 1024. Lowering the shadow quality to 2
  // changes nothing, since the other settings still need 512.
  for (const Case &c : std::vector<Case>{{900, 3, 512}, {1800, 3, 1024}, {900, 5, 1280}, {900, 2, 512}}) {
    scene->SetViewDistance(c.view);
    scene->SetTerrainGrid(12.5f);
    scene->SetShadowQuality(c.shadow);
    scene->SetSceneComplexity(300000);
    scene->SetShadingQuality(7);
    EXPECT_EQ(scene->GetRequiredDeviceLevel(), c.level) << c.view << " " << c.shadow;
  }
  // Every preset needs at most its own level.
  for (int level : {256, 512, 768, 1024}) {
    Apply(level, empty);
    EXPECT_LE(scene->GetRequiredDeviceLevel(), level + 256) << level;
  }
}

// A profile's view distance or shadow quality far beyond every preset needs
// the largest level there is, not a level that wrapped round to a negative.
TEST_F(SceneSettingsTest, RequiredDeviceLevelOfExtremeSettingsStaysTheLargest) {
  const int largest = scene->GetRequiredDeviceLevel();
  // Such distances give levels far outside the range of int, and converting a float that does not
  // fit is undefined. The limit has to be applied before the conversion.
  for (float view : {1e7f, 1e30f, 3e38f}) {
    scene->SetViewDistance(view);
    EXPECT_GE(scene->GetRequiredDeviceLevel(), 2048) << view;
    EXPECT_GT(scene->GetRequiredDeviceLevel(), largest) << view;
  }
  // The view distance goes back to a normal value, so that the shadow quality alone decides what
  // follows.
  scene->SetViewDistance(900);
  for (int quality : {INT32_MAX, INT32_MIN}) {
    scene->SetShadowQuality(quality);
    EXPECT_GE(scene->GetRequiredDeviceLevel(), 512) << quality;
  }
  scene->SetShadowQuality(INT32_MAX);
  // Levels come in steps of 256. The division drops the remainder, which gives 2147483392, the
  // largest multiple of 256 an int can hold.
  EXPECT_EQ(scene->GetRequiredDeviceLevel(), INT32_MAX / 256 * 256);
}

// ---- size tests -----------------------------------------------------------------------

TEST_F(SceneSettingsTest, SizeTestsUseTheScreenAndTheCamera) {
  // The screen area has to be fetched before the size tests, which multiply by it. 786432 is 1024
  // times 768.
  scene->UpdateScreen();
  EXPECT_FLOAT_EQ(scene->GetScreenArea(), 786432);
  EXPECT_FLOAT_EQ(scene->GetLodFactor(), 0.1f);
  EXPECT_FLOAT_EQ(scene->GetSmallDetailLimit(), 0.1f);

  // A model of 6 m sides (visual size 9, squared).
  Ref<LODShapeWithShadow> shape = new LODShapeWithShadow;
  shape->_minMax[0] = Vector3P(-3, -3, -3);
  shape->_minMax[1] = Vector3P(3, 3, 3);
  Ref<Object> object = new Object(shape, CreateObjectId{});
  const float size2 = object->GetVisualSize2();
  ASSERT_GT(size2, 0);
  const float previousDistance = GObjectViewDistance;
  // With a visual size of 9 squared, 81, the area limit falls near 95 m. A view distance of 900 is
  // far beyond that, so only the area decides the next checks.
  GObjectViewDistance = 900;
  // Area = 786432 * size2 / d2: more than 7000 while d2 < 112.35 * size2.
  const float limit2 = 786432.0f * size2 / 7000.0f;
  EXPECT_TRUE(scene->IsLargeOnScreen(object, Vector3P(0, 0, std::sqrt(limit2 * 0.9f))));
  EXPECT_FALSE(scene->IsLargeOnScreen(object, Vector3P(0, 0, std::sqrt(limit2 * 1.1f))));
  EXPECT_TRUE(scene->IsLargeOnScreen(object, Vector3P(0, 0, 0.1f)));
  GObjectViewDistance = 5;
  // At 5.5 m the model would be far over the area limit, yet it is refused, because it lies beyond
  // the object view distance of 5.
  EXPECT_FALSE(scene->IsLargeOnScreen(object, Vector3P(0, 0, 5.5f)));
  GObjectViewDistance = previousDistance;

  // Visible by size: d2 * density * 0.81 <= 786432 * area.
  const float density = scene->GetLodDensity(10000);
  // Solves the condition above for the area at which both sides are equal. One percent more must
  // pass and one percent less must fail, whatever density the current complexity gives.
  const float area = 10000 * density * 0.81f / 786432.0f;
  EXPECT_TRUE(scene->IsVisibleBySize(10000, area * 1.01f));
  EXPECT_FALSE(scene->IsVisibleBySize(10000, area * 0.99f));
}

} // namespace scenesettingstest
