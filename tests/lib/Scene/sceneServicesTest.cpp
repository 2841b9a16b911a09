// What the scene stands on: the main light's colours, the point-light
// lists, the sprite loader, the user's profile and configuration files, the
// world's distance limits and the globals of the scene modules.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "El/Enum/enumNames.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Scene/lightSun.hpp"
#include "lib/Scene/lights.hpp"
#include "lib/Scene/loadSprite.hpp"
#include "lib/Scene/sceneGlobals.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Engine/pixelTexture.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Scene/sceneFixtures.hpp"

namespace sceneservicestest {
namespace {

using banktest::FrameLines;
using scenetest::SceneScope;

// ---- the main light ---------------------------------------------------------------------

TEST(LightSun, SetLightingMixesSunAndMoon) {
  const Color ambient(0.2f, 0.3f, 0.4f, 1), diffuse(0.8f, 0.7f, 0.6f, 1), sky(0.5f, 0.5f, 1, 1);
  // The sun below the horizon (its light points up).
  const Vector3P sun = Vector3P(0.3f, 0.9f, 0.1f).Normalized();
  struct Case {
    float level;
    Vector3P moon;
    float scale;
    bool keepsDiffuse, black;
  };
  // The scale is both what SetLighting returns and the factor on the ambient colour. The ambient
  // green of 0.3 therefore stays 0.3 by day, falls to 0.03 with the moon down and rises to 0.33
  // with the moon high.
  const std::vector<Case> cases = {
      {1, Vector3P(0, -1, 0), 1, true, false},      // full day
      {0, Vector3P(0, 0.5f, 0), 0.1f, false, true}, // moon below the horizon
      {0, -sun, 1.1f, true, false},                 // moon well up (y -0.9) and opposite the sun: J = 1
  };
  for (const Case &c : cases) {
    LightSun light;
    light.SetSunDirection(sun);
    light.SetMoonDirection(c.moon);
    EXPECT_NEAR(light.SetLighting(ambient, diffuse, sky, c.level), c.scale, 1e-5f) << c.level;
    EXPECT_NEAR(light.GetAmbient().g, 0.3f * c.scale, 1e-5f);
    if (c.keepsDiffuse) {
      EXPECT_EQ(light.GetDiffuse(), diffuse);
    }
    if (c.black) {
      // With no sun and the moon's light pointing up there is nothing left to cast direct light,
      // so even alpha must be zero.
      EXPECT_EQ(light.GetDiffuse(), Color(0, 0, 0, 0));
    }
    // The two sky colours depend on the sky argument alone: the same factors hold by day and at
    // night, unlike the ambient colour.
    EXPECT_EQ(light.GetSkyColorA(), sky * 1.2f);
    EXPECT_EQ(light.GetSkyColorB(), sky * 0.7f);
    EXPECT_EQ(light.LightLevel(), c.level);
    EXPECT_EQ(light.LightDirection(), c.level >= 0.5f ? sun : c.moon);
    // Shadows need a light that points down. In the first two cases the chosen direction points up
    // or the sun is low, so the shadow direction has to be corrected and cannot be a plain copy of
    // the light direction.
    EXPECT_LT(light.ShadowDirection().Y(), -0.19f);
  }
}

// ---- point lights ------------------------------------------------------------------------

TEST(LightList, HoldsCountedLightsAndWeakLinksSeeThemGo) {
  LightList list;
  LLink<Light> link;
  {
    // This Ref lives only to the end of the block. After that the list is the sole owner of the
    // light, which is what makes the link checks below meaningful.
    Ref<LightPoint> light = new LightPoint(Color(1, 1, 1, 1), Color(0, 0, 0, 1));
    link = light.GetRef();
    // One light is added 40 times: the list counts additions and does not merge duplicates.
    for (int i = 0; i < 40; ++i) list.Add(Ref<Light>(light.GetRef()));
  }
  EXPECT_EQ(list.Size(), 40);
  EXPECT_TRUE(link.GetLink());
  // Clearing drops the last 40 references, so the light is destroyed and the weak link reads as
  // empty. The link itself must not keep the light alive.
  list.Clear();
  EXPECT_FALSE(link.GetLink());
  Ref<GridItemLightList> cell = new GridItemLightList;
  EXPECT_EQ(cell->Size(), 0);
}

// ---- sprites ----------------------------------------------------------------------------

TEST(LoadSprite, AcceptsOnlyOneLevelOfFourVertices) {
  SceneScope scope;
  scope.WriteModel("data\\good.p3d", *shapetest::MakeModel({{1, 2}}));
  scope.WriteModel("data\\two.p3d", *shapetest::MakeModel({{1, 2}, {2, 2}}));
  scope.WriteModel("data\\five.p3d", *shapetest::MakeModel({{1, 3}}));
  struct Case {
    const char *name;
    const char *why;
  };
  // A null reason marks the model that must load. The last name was not written to disk, and a
  // model that cannot be found is refused for its level count, with the same message as one with
  // two levels.
  const std::vector<Case> cases = {{"data\\good.p3d", nullptr},
                                   {"data\\two.p3d", "it has not just one LOD level"},
                                   {"data\\five.p3d", "it has not just 4 vertices"},
                                   {"data\\none.p3d", "it has not just one LOD level"}};
  for (const Case &c : cases) {
    // A fresh shape is needed for each case, since a refused load empties the Ref it was given.
    // Callers must test the result before they use the sprite.
    Ref<LODShapeWithShadow> sprite = new LODShapeWithShadow;
    FrameLines frame;
    EXPECT_EQ(LoadSprite(sprite, c.name), c.why == nullptr) << c.name;
    EXPECT_EQ(bool(sprite), c.why == nullptr) << c.name;
    if (c.why)
      EXPECT_TRUE(frame.Has(std::string("Error: Model ") + c.name + " cannot be used as a sprite - " + c.why));
    else
      EXPECT_EQ(sprite->_loadFlags, SpriteLoadFlags);
  }
}

// ---- the user's files --------------------------------------------------------------------

TEST(UserConfig, TheProfileIsReadAndSavedUnderItsOwnName) {
  SceneScope scope;
  const std::string path = GetCurrentUserParamsPath().Data();
  EXPECT_NE(path.find("/docs/"), std::string::npos);
  // The tail "/Tester.cfg" is 11 characters long, and the exact length matters: substr throws when
  // the start lies past the end of the string.
  EXPECT_EQ(path.substr(path.size() - 11), "/Tester.cfg");

  ParamFile missing;
  EXPECT_FALSE(ParseUserParams(missing));
  // The file takes the profile's path as its name even when there was nothing to read, so a failed
  // read still leaves it knowing where it belongs.
  EXPECT_EQ(std::string(missing.GetName().Data()), path);

  scope.WriteProfile("viewDistance = 1200;\n");
  ParamFile profile;
  ASSERT_TRUE(ParseUserParams(profile));
  EXPECT_FLOAT_EQ((profile >> "viewDistance")->GetFloat(), 1200);
  // The value goes through the disk and into a second ParamFile, so the check cannot pass on what
  // is still in memory. 6.25 has an exact binary form.
  profile.Add(RStringB("terrainGrid"), 6.25f);
  ASSERT_EQ(profile.SaveToOwnName(), LSOK);
  ParamFile again;
  ASSERT_TRUE(ParseUserParams(again));
  EXPECT_FLOAT_EQ((again >> "terrainGrid")->GetFloat(), 6.25f);

  ParamFile unnamed;
  // With no name there is nowhere to write, and the result is an error code.
  EXPECT_EQ(unnamed.SaveToOwnName(), LSNoEntry);

  scope.WriteProfile("broken = ;;{\n");
  ParamFile broken;
  // Text that does not parse gives the same false as a missing profile.
  EXPECT_FALSE(ParseUserParams(broken));
}

// ---- the world's distances ---------------------------------------------------------------

TEST(WorldDistances, LimitsFollowTheVisibleDistanceAndTheFog) {
  struct Case {
    float visible, fogEnd;
    float objects, nearDrawing, shadow;
  };
  // Up to 800 the object distance equals the visible one and the near drawing is 0.625 of it: 500
  // gives 312.5. From 800 to 6000 both run on a straight line, so 3400, halfway, gives 1900 and
  // 900. Beyond 6000 they stay at 3000 and 1300. The shadow distance stops at 100 and is cut by a
  // short view (200 gives 66) or by near fog (300 gives 50).
  const std::vector<Case> cases = {
      {500, 900, 500, 312.5f, 100},       {800, 900, 800, 500, 100},  {3400, 900, 1900, 900, 100},
      {6000, 900, 3000, 1300, 100},       {9000, 900, 3000, 1300, 100}, {200, 900, 200, 125, 66},
      {3400, 300, 1900, 900, 50},
  };
  SceneDouble scene;
  AbstractScene *previousScene = GScene;
  // UpdateDistanceLimits takes the fog end from the scene in this global. It points at a local, so
  // it has to be put back before the test returns.
  GScene = &scene;
  const float saved[] = {GVisibleDistance, GObjectViewDistance, GViewDistance2, GShadowDistance};
  World world;
  for (const Case &c : cases) {
    GVisibleDistance = c.visible;
    scene.objectFogEnd = c.fogEnd;
    world.UpdateDistanceLimits();
    // These checks are EXPECT, which carries on after a failure. An ASSERT would return early and
    // leave the changed globals to later tests.
    EXPECT_NEAR(GObjectViewDistance, c.objects, 0.05f) << c.visible;
    EXPECT_NEAR(GViewDistance2, c.nearDrawing, 0.05f) << c.visible;
    EXPECT_NEAR(GShadowDistance, c.shadow, 0.05f) << c.visible;
  }
  GScene = previousScene;
  GVisibleDistance = saved[0], GObjectViewDistance = saved[1], GViewDistance2 = saved[2], GShadowDistance = saved[3];
  EXPECT_EQ(GBenchmark, 0.0f);
}

// ---- the recording engine ---------------------------------------------------------------

TEST(RecordingEngine, RecordsTheSceneOperationsInOrderOrOnlyCountsThem) {
  using Call = enginetest::RecordingEngine::Call;
  enginetest::RecordingEngine engine;
  engine.canDraw = false;
  engine.circularWaves = true;
  engine.circularScale = 2;
  Engine &base = engine;
  EXPECT_FALSE(base.CanDraw());
  // The offset starts at -1 so that the 0 expected below can only have been written by the call.
  float scale = 0, offset = -1;
  EXPECT_TRUE(base.GetCircularWaves(400, scale, offset));
  EXPECT_EQ(scale, 2);
  EXPECT_EQ(offset, 0);
  base.SetShadowLevel(2);
  EXPECT_EQ(engine.calls, (std::vector<Call>{{"CanDraw", {}}, {"GetCircularWaves", {400}}, {"SetShadowLevel", {2}}}));

  engine.ClearRecord();
  engine.countOnly = true;
  for (int i = 0; i < 3; ++i) base.ApplySettings();
  EXPECT_TRUE(engine.calls.empty());
  EXPECT_EQ(engine.counts["ApplySettings"], 3);

  Ref<Texture> texture(new cluttertest::PixelTexture(1, 1, {0}));
  texture->Init("data\\late.paa");
  // A texture whose name has no entry in the ready map counts as ready; only an explicit false
  // holds it back. Init comes first because the lookup goes by name.
  EXPECT_TRUE(base.TextBank()->PrepareTexture(texture, 1, 0, 100));
  engine.textBank.ready["data\\late.paa"] = false;
  EXPECT_FALSE(base.TextBank()->PrepareTexture(texture, 1, 0, 100));
}

// ---- globals ------------------------------------------------------------------------------

TEST(SceneGlobals, ValuesAndScratchBlocksMadeOnlyWhenUsed) {
  EXPECT_FLOAT_EQ(GLightCellRadius, 35.355339f);
  EXPECT_EQ(std::string(DrawNames().null.Data()), "null");
  EXPECT_EQ(std::string(DrawNames().tent.Data()), "tent");
  EXPECT_EQ(EmptyDrawLightList().Size(), 0);
  EXPECT_EQ(std::string(GetEnumName(SideNames, 0).Data()), "EAST");
  EXPECT_EQ(std::string(GetEnumName(SideNames, 9).Data()), "AMBIENT LIFE");
  EXPECT_EQ(GetEnumValue(SideNames, "guer"), 2);

  // A set of blocks allocates each block only when it is first asked for.
  TLScratchBlocks blocks;
  // Asking whether a block is allocated must not allocate it.
  for (int i = 0; i < TLScratchBlocks::Count; ++i) EXPECT_FALSE(blocks.IsAllocated(i));
  void *first = blocks.Get(1);
  EXPECT_TRUE(first);
  // A second request returns the same block, so two users of one index share its contents.
  EXPECT_EQ(blocks.Get(1), first);
  EXPECT_TRUE(blocks.IsAllocated(1));
  EXPECT_FALSE(blocks.IsAllocated(0));
  blocks.Free();
  EXPECT_FALSE(blocks.IsAllocated(1));
}

} // namespace
} // namespace sceneservicestest
