// What the scene stands on: the camera's perspective and clipping, the main
// light's colours, the point-light lists, the sprite loader, the user's
// profile and configuration files, the world's distance limits and the
// globals of the scene modules.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "El/Enum/enumNames.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Scene/camera.hpp"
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

// ---- camera ------------------------------------------------------------------------------

TEST(Camera, PerspectiveLimitsTheHorizontalAngle) {
  struct Case {
    float left, stored;
    const char *line;
  };
  const std::vector<Case> cases = {{12, 10, "log: Camera too wide 10.000/0.700"},
                                   {0.005f, 0.01f, "log: Camera too narrow 0.010/0.700"},
                                   {1.5f, 1.5f, nullptr}};
  for (const Case &c : cases) {
    Camera camera;
    FrameLines frame;
    camera.SetPerspective(0.7f, 200, c.left, 0.75f, 300, 400, 5);
    EXPECT_FLOAT_EQ(camera.Left(), c.stored);
    EXPECT_FLOAT_EQ(camera.Top(), 0.75f);
    EXPECT_FLOAT_EQ(camera.Near(), 0.7f);
    EXPECT_FLOAT_EQ(camera.SecondFar(), 300);
    EXPECT_FLOAT_EQ(camera.AdditionalDistance(), 5);
    if (c.line)
      EXPECT_EQ(frame.lines, std::vector<std::string>{c.line});
    else
      EXPECT_TRUE(frame.lines.empty());
  }
}

TEST(Camera, FrustumProjectsAndCountsTheEngine) {
  SceneScope scope;
  struct Case {
    float far, projectionFar;
  };
  for (const Case &c : std::vector<Case>{{200, 500}, {1000, 1010}}) {
    Camera camera;
    camera.SetPerspective(1, c.far, 1, 0.75f, c.far, c.far, 1);
    scope.engine->ClearRecord();
    camera.UpdateFrustum(GEngine);
    const float depth = c.projectionFar / (c.projectionFar - 1);
    EXPECT_FLOAT_EQ(camera.Projection().Get(2, 2), depth) << c.far;
    EXPECT_FLOAT_EQ(camera.Projection().Get(2, 3), -depth) << c.far;
    EXPECT_FLOAT_EQ(camera.ProjectionScaleX(), 1);
    EXPECT_NEAR(camera.ProjectionScaleY(), 1 / 0.75f, 1e-6f);
    EXPECT_EQ(scope.engine->CallsOf("ProjectionChanged").size(), 1u);
    // A point straight ahead lands on the screen's centre.
    const Vector3P p = camera.ScreenMatrix().Orientation() * Vector3P(0, 0, 10);
    EXPECT_FLOAT_EQ(p.X() / 10, 512);
    EXPECT_FLOAT_EQ(p.Y() / 10, 384);
    EXPECT_FLOAT_EQ(camera.AreaFactor(), 512.0f * 384.0f / 0.75f);
  }
}

TEST(Camera, SpheresAreClippedByThePlanesTheyLieOutside) {
  SceneScope scope;
  Camera camera;
  camera.SetPerspective(1, 100, 1, 1, 100, 100, 1);
  camera.UpdateFrustum(GEngine);
  struct Case {
    Vector3P centre;
    float radius;
    uint32_t outside, crossed;
  };
  const std::vector<Case> cases = {
      // 0.5 behind the near plane: not outside it, and near the apex, so
      // not inside any side either.
      {Vector3P(0, 0, 0.5f), 1, 0, Camera::ClipAll & ~Camera::ClipFar},
      {Vector3P(0, 0, 1.5f), 1, 0, Camera::ClipNear}, // crosses only the near plane
      {Vector3P(0, 0, 50), 1, 0, 0}, // inside
      // Behind the camera: outside the near plane and every side.
      {Vector3P(0, 0, -5), 1, Camera::ClipAll & ~Camera::ClipFar, Camera::ClipAll & ~Camera::ClipFar},
      {Vector3P(0, 0, 150), 1, Camera::ClipFar, Camera::ClipFar},
      {Vector3P(-60, 0, 50), 1, Camera::ClipLeft, Camera::ClipLeft},
      {Vector3P(0, 60, 50), 1, Camera::ClipTop, Camera::ClipTop},
  };
  for (const Case &c : cases) {
    uint32_t crossed = 0xFFFF;
    EXPECT_EQ(camera.IsClipped(c.centre, c.radius, &crossed), c.outside) << c.centre.Z();
    EXPECT_EQ(crossed, c.crossed) << c.centre.Z();
  }
}

TEST(Camera, BoxesAreOutsideWhenTheirFurthestCornerIs) {
  SceneScope scope;
  Camera camera;
  camera.SetPerspective(1, 100, 1, 1, 100, 100, 1);
  camera.UpdateFrustum(GEngine);
  // Touching the far plane from outside counts as outside.
  EXPECT_EQ(camera.IsBoxClipped(Vector3P(-1, -1, 100), Vector3P(1, 1, 120), Camera::ClipAll), Camera::ClipFar);
  EXPECT_EQ(camera.IsBoxClipped(Vector3P(-1, -1, 50), Vector3P(1, 1, 60), Camera::ClipAll), 0u);
  // Only the planes of the mask are tested.
  EXPECT_EQ(camera.IsBoxClipped(Vector3P(-1, -1, 100), Vector3P(1, 1, 120), Camera::ClipNear), 0u);
  // A local box moved 200 m ahead lies beyond the far plane.
  Matrix4P moved = MIdentity;
  moved.SetPosition(Vector3P(0, 0, 200));
  EXPECT_EQ(camera.IsBoxClipped(moved, Vector3P(-1, -1, -1), Vector3P(1, 1, 1), Camera::ClipAll), Camera::ClipFar);
  // Turned by 90 degrees the local x range becomes the world z range.
  Matrix4P turned(Matrix3P(Vector3P(0, 0, 1), VUp, Vector3P(-1, 0, 0)), Vector3P(0, 0, 50));
  EXPECT_EQ(camera.IsBoxClipped(turned, Vector3P(60, -1, -1), Vector3P(70, 1, 1), Camera::ClipAll), Camera::ClipFar);
}

TEST(Camera, ClipRangeMovesTheFarPlanesAndRecomputes) {
  SceneScope scope;
  Camera camera;
  camera.SetPerspective(1, 100, 1, 1, 100, 100, 1);
  camera.UpdateFrustum(GEngine);
  EXPECT_EQ(camera.IsClipped(Vector3P(0, 0, 150), 1), Camera::ClipFar);
  scope.engine->ClearRecord();
  camera.SetClipRange(2, 300, 120, 200, 7);
  EXPECT_EQ(scope.engine->CallsOf("ProjectionChanged").size(), 1u);
  EXPECT_EQ(camera.IsClipped(Vector3P(0, 0, 150), 1), 0u);
  EXPECT_EQ(camera.IsClipped(Vector3P(0, 0, 1.5f), 0.1f), Camera::ClipNear);
  EXPECT_FLOAT_EQ(camera.ClipPlane(Camera::PSecondFar).Distance(Vector3P(0, 0, 100)), 20);
  EXPECT_FLOAT_EQ(camera.ClipPlane(Camera::PThirdFar).Distance(Vector3P(0, 0, 100)), 100);
  EXPECT_FLOAT_EQ(camera.AdditionalDistance(), 7);
}

TEST(Camera, AssignmentCopiesEveryParameter) {
  SceneScope scope;
  Camera a;
  a.SetPerspective(2, 300, 1.2f, 0.9f, 150, 250, 3);
  a.SetPosition(Vector3P(1, 2, 3));
  a.UpdateFrustum(GEngine);
  Camera b;
  b = a;
  EXPECT_EQ(b.Position(), a.Position());
  EXPECT_EQ(b.Far(), 300);
  EXPECT_EQ(b.ThirdFar(), 250);
  EXPECT_EQ(b.ClipPlane(Camera::PFar), a.ClipPlane(Camera::PFar));
  EXPECT_FLOAT_EQ(b.Projection().Get(2, 2), a.Projection().Get(2, 2));
}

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
      EXPECT_EQ(light.GetDiffuse(), Color(0, 0, 0, 0));
    }
    EXPECT_EQ(light.GetSkyColorA(), sky * 1.2f);
    EXPECT_EQ(light.GetSkyColorB(), sky * 0.7f);
    EXPECT_EQ(light.LightLevel(), c.level);
    EXPECT_EQ(light.LightDirection(), c.level >= 0.5f ? sun : c.moon);
    EXPECT_LT(light.ShadowDirection().Y(), -0.19f);
  }
}

// ---- point lights ------------------------------------------------------------------------

TEST(LightList, HoldsCountedLightsAndWeakLinksSeeThemGo) {
  LightList list;
  LLink<Light> link;
  {
    Ref<LightPoint> light = new LightPoint(Color(1, 1, 1, 1), Color(0, 0, 0, 1));
    link = light.GetRef();
    for (int i = 0; i < 40; ++i) list.Add(Ref<Light>(light.GetRef()));
  }
  EXPECT_EQ(list.Size(), 40);
  EXPECT_TRUE(link.GetLink());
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
  const std::vector<Case> cases = {{"data\\good.p3d", nullptr},
                                   {"data\\two.p3d", "it has not just one LOD level"},
                                   {"data\\five.p3d", "it has not just 4 vertices"},
                                   {"data\\none.p3d", "it has not just one LOD level"}};
  for (const Case &c : cases) {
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
  const std::string path = GetUserParamsPath().Data();
  EXPECT_NE(path.find("/docs/"), std::string::npos);
  EXPECT_EQ(path.substr(path.size() - 11), "/Tester.cfg");

  ParamFile missing;
  EXPECT_FALSE(ParseUserParams(missing));
  EXPECT_EQ(std::string(missing.GetName().Data()), path);

  scope.WriteProfile("viewDistance = 1200;\n");
  ParamFile profile;
  ASSERT_TRUE(ParseUserParams(profile));
  EXPECT_FLOAT_EQ((profile >> "viewDistance")->GetFloat(), 1200);
  profile.Add(RStringB("terrainGrid"), 6.25f);
  ASSERT_EQ(profile.SaveToOwnName(), LSOK);
  ParamFile again;
  ASSERT_TRUE(ParseUserParams(again));
  EXPECT_FLOAT_EQ((again >> "terrainGrid")->GetFloat(), 6.25f);

  ParamFile unnamed;
  EXPECT_EQ(unnamed.SaveToOwnName(), LSNoEntry);

  scope.WriteProfile("broken = ;;{\n");
  ParamFile broken;
  EXPECT_FALSE(ParseUserParams(broken));
}

// ---- the world's distances ---------------------------------------------------------------

TEST(WorldDistances, LimitsFollowTheVisibleDistanceAndTheFog) {
  struct Case {
    float visible, fogEnd;
    float objects, nearDrawing, shadow;
  };
  const std::vector<Case> cases = {
      {500, 900, 500, 312.5f, 100},       {800, 900, 800, 500, 100},  {3400, 900, 1900, 900, 100},
      {6000, 900, 3000, 1300, 100},       {9000, 900, 3000, 1300, 100}, {200, 900, 200, 125, 66},
      {3400, 300, 1900, 900, 50},
  };
  SceneDouble scene;
  AbstractScene *previousScene = GScene;
  GScene = &scene;
  const float saved[] = {GVisibleDistance, GObjectViewDistance, GViewDistance2, GShadowDistance};
  World world;
  for (const Case &c : cases) {
    GVisibleDistance = c.visible;
    scene.objectFogEnd = c.fogEnd;
    world.UpdateDistanceLimits();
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
  for (int i = 0; i < TLScratchBlocks::Count; ++i) EXPECT_FALSE(blocks.IsAllocated(i));
  void *first = blocks.Get(1);
  EXPECT_TRUE(first);
  EXPECT_EQ(blocks.Get(1), first);
  EXPECT_TRUE(blocks.IsAllocated(1));
  EXPECT_FALSE(blocks.IsAllocated(0));
  blocks.Free();
  EXPECT_FALSE(blocks.IsAllocated(1));
}

} // namespace
} // namespace sceneservicestest
