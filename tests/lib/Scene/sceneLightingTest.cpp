// The scene's lighting handed to the engine, the strength of shadows, and
// the rays that follow the main light's shadow direction to the ground
// (with a double in place of the landscape's ray queries).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "lib/Landscape/landRayQueries.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/weather.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Scene/sceneFixtures.hpp"

namespace scenelightingtest {

using scenetest::SceneScope;

// A recording engine whose texture bank gives a texture for every name, as
// the landscape needs.
struct LightingEngine : enginetest::RecordingEngine {
  AbstractTextBank *TextBank() override { return &landBank; }
  landtest::RecordingTextBank landBank;
};

// Ray queries that record each terrain ray and answer the distance the
// test sets, with the hit that far along the ray.
struct RecordedRay {
  Vector3P from, direction;
  float maximum;
};
struct RayDouble : LandRayQueries {
  float RayToGround(const Landscape &, Vector3P *hit, const Vector3P &from, const Vector3P &direction,
                    float maximum) const override {
    rays->push_back({from, direction, maximum});
    const float d = answers.empty() ? answer : answers[(rays->size() - 1) % answers.size()];
    if (hit) *hit = from + direction * d;
    return d;
  }
  std::vector<RecordedRay> *rays;
  float answer = 5;
  std::vector<float> answers;
};

class SceneLightingTest : public ::testing::Test {
protected:
  SceneLightingTest() : scope(std::make_unique<LightingEngine>()) {
    scene = std::make_unique<Scene>();
    land = new Landscape(GEngine, nullptr, true);
    scene->SetLandscape(GEngine, land, "", "");
    auto queries = std::make_unique<RayDouble>();
    queries->rays = &rays;
    ray = queries.get();
    land->SetRayQueries(std::move(queries));
  }
  ~SceneLightingTest() override { GShadowDistance = _savedShadowDistance; }
  LightSun &Light() { return *scene->MainLight(); }

  SceneScope scope;
  std::unique_ptr<Scene> scene;
  Landscape *land;
  RayDouble *ray;
  std::vector<RecordedRay> rays;

private:
  float _savedShadowDistance = GShadowDistance;
};

TEST_F(SceneLightingTest, EngineAmbientIsRaisedTowardsTheDiffuseByNight) {
  struct Case {
    Color diffuse, ambient;
    float blend;
    Color expected;
  };
  const Color white(1, 1, 1, 1);
  const std::vector<Case> cases = {
      {white, Color(0.05f, 0.05f, 0.05f, 1), 0, Color(0.1f, 0.1f, 0.1f, 1)},
      {white, Color(0.05f, 0.05f, 0.05f, 1), 1, Color(0.05f, 0.05f, 0.05f, 1)},
      {white, Color(0.05f, 0.05f, 0.05f, 1), 0.5f, Color(0.075f, 0.075f, 0.075f, 1)},
      // A ratio of 10 or less leaves the ambient colour as it is.
      {white, Color(0.2f, 0.2f, 0.2f, 0.5f), 0, Color(0.2f, 0.2f, 0.2f, 0.5f)},
      // An ambient channel of 0 takes no part in the ratio.
      {white, Color(0, 0.05f, 0.05f, 1), 0, Color(0, 0.1f, 0.1f, 1)},
      {white, Color(0, 0, 0, 1), 0, Color(0, 0, 0, 1)},
      {white, Color(1e-40f, 0.05f, 0.05f, 1), 0, Color(2e-40f, 0.1f, 0.1f, 1)},
  };
  for (const Case &c : cases) {
    Light().SetDiffuse(c.diffuse);
    Light().SetAmbient(c.ambient);
    Light().SetLightLevel(c.blend);
    scene->SetEngineLighting();
    const EngineMainLight &record = GEngine->GetMainLight();
    const float got[4] = {record.ambient.r, record.ambient.g, record.ambient.b, record.ambient.a};
    const float want[4] = {c.expected.r, c.expected.g, c.expected.b, c.expected.a};
    for (int i = 0; i < 4; ++i) {
      EXPECT_TRUE(std::isfinite(got[i])) << "ambient " << c.ambient.r << " blend " << c.blend << " channel " << i;
      EXPECT_NEAR(got[i], want[i], 1e-6f) << "ambient " << c.ambient.r << " blend " << c.blend << " channel " << i;
    }
    EXPECT_FLOAT_EQ(record.diffuse.g, c.diffuse.g);
    EXPECT_FLOAT_EQ(record.shadowIntensity, scene->GetShadowIntensity());
  }
}

TEST_F(SceneLightingTest, ShadowIntensityFollowsTheBlendAndTheNight) {
  struct Case {
    float blend, night, intensity;
    bool visible;
  };
  const std::vector<Case> cases = {
      {0.5f, 0, 0, false}, {1, 0, 1, true}, {0.9f, 0.5f, 0.5f, true}, {0.2f, 0, 0.6f, true},
      {1, 1, 0, false},    {0, 1, 1, true}, {0.52f, 0, 0.04f, false}, {0.53f, 0, 0.06f, true},
  };
  for (const Case &c : cases) {
    Light().SetLightLevel(c.blend);
    Light().SetNightFactor(c.night);
    EXPECT_NEAR(scene->GetShadowIntensity(), c.intensity, 1e-6f) << c.blend << " " << c.night;
    EXPECT_EQ(scene->ShadowsVisible(), c.visible) << c.blend << " " << c.night;
  }
  // Shadows show from 12/255 on: the blends either side of that intensity.
  Light().SetNightFactor(0);
  const float threshold = 0.0470588f;
  float blend = 0.5f + threshold / 2;
  while (std::fabs(2 * (blend - 0.5f)) < threshold) blend = std::nextafter(blend, 1.0f);
  Light().SetLightLevel(blend);
  EXPECT_TRUE(scene->ShadowsVisible());
  Light().SetLightLevel(std::nextafter(blend, 0.0f));
  EXPECT_FALSE(scene->ShadowsVisible());
}

TEST_F(SceneLightingTest, ProjectToGroundFollowsTheShadowDirection) {
  LightSun light;
  const Vector3P from(100, 30, 200);
  Vector3P hit(-1, -1, -1);
  light.SetShadowDirection(Vector3P(0, 0.1f, 0.995f));
  EXPECT_FALSE(scene->ProjectToGround(from, hit, light, 50));
  EXPECT_TRUE(rays.empty());

  const Vector3P down = Vector3P(0.6f, -0.8f, 0).Normalized();
  light.SetShadowDirection(down);
  ray->answer = 60;
  EXPECT_FALSE(scene->ProjectToGround(from, hit, light, 50));
  ASSERT_EQ(rays.size(), 1u);
  EXPECT_FLOAT_EQ(rays[0].maximum, 55);
  EXPECT_FLOAT_EQ(rays[0].direction.Y(), down.Y());

  ray->answer = 40;
  ASSERT_TRUE(scene->ProjectToGround(from, hit, light, 50));
  EXPECT_FLOAT_EQ(hit.X(), from.X() + down.X() * 40);
  EXPECT_FLOAT_EQ(hit.Y(), from.Y() + down.Y() * 40);

  // A hit at the start takes the terrain's height there (17 m around it).
  const Vector3P onGround(100, 3, 200);
  const int cx = int(onGround.X() * land->GetInvTerrainGrid()), cz = int(onGround.Z() * land->GetInvTerrainGrid());
  for (int x = cx - 2; x <= cx + 2; ++x)
    for (int z = cz - 2; z <= cz + 2; ++z) land->SetHeight(x, z, 17);
  ray->answer = 0.005f;
  ASSERT_TRUE(scene->ProjectToGround(onGround, hit, light, 50));
  EXPECT_FLOAT_EQ(hit.Y(), 17);
  EXPECT_FLOAT_EQ(hit.X(), onGround.X() + down.X() * 0.005f);
}

TEST_F(SceneLightingTest, ShadowVolumeLengthCastsRaysFromTheBoxCorners) {
  const Vector3P box[2] = {Vector3P(-1, 0, -2), Vector3P(1, 3, 2)};
  const Vector3P down = Vector3P(0.6f, -0.8f, 0).Normalized();
  Light().SetShadowDirection(down);
  GShadowDistance = 40; // below 100: the limit is 100
  Matrix4P upright(M3Identity, Vector3P(10, 0, 10));
  Matrix4P tilted = upright;
  tilted.SetUpAndDirection(Vector3P(0, 0.99f, 0.141f).Normalized(), VForward);
  tilted.SetPosition(Vector3P(10, 0, 10));

  struct Case {
    const Matrix4P *frame;
    size_t rays;
  };
  for (const Case &c : {Case{&upright, 4}, Case{&tilted, 8}}) {
    rays.clear();
    ray->answers = {2, 1, 3, 0.5f, 1, 1, 1, 1};
    const float length = scene->GetShadowVolumeLength(box, *c.frame, 4);
    ASSERT_EQ(rays.size(), c.rays);
    // Each ray starts at its corner moved by the length so far and reaches
    // to the limit; the length grows by each answer.
    float expected = 4;
    for (size_t i = 0; i < rays.size(); ++i) {
      EXPECT_FLOAT_EQ(rays[i].maximum, 101.0f - expected) << i;
      expected += ray->answers[i];
    }
    EXPECT_FLOAT_EQ(length, expected);
    // The first ray starts from a top corner.
    const Vector3P corner = rays[0].from - down * 4;
    const Vector3P top = c.frame->FastTransform(Vector3P(box[0].X(), box[1].Y(), box[0].Z()));
    EXPECT_NEAR((corner - top).Size(), 0, 1e-4f);
  }

  // The loop ends once the length reaches 99 % of the limit.
  rays.clear();
  ray->answers = {60, 40, 5};
  EXPECT_FLOAT_EQ(scene->GetShadowVolumeLength(box, upright, 0), 100);
  EXPECT_EQ(rays.size(), 2u);

  // A light from below casts no shadow volume.
  rays.clear();
  Light().SetShadowDirection(Vector3P(0, 0.5f, 0.866f));
  EXPECT_EQ(scene->GetShadowVolumeLength(box, upright, 4), 0);
  EXPECT_TRUE(rays.empty());
}

// A landscape whose weather queries record their arguments and answer what
// the test sets.
struct LightingLandscape : Landscape {
  LightingLandscape() : Landscape(GEngine, nullptr, true) {}
  float GetSunCover(const Vector3P &camera, const Vector3P &sun) override {
    coverCamera = camera, coverSun = sun;
    return cover;
  }
  float GetCurrentOvercast() const override { return overcast; }
  LightingValues GetLighting(float sunHeight, float cloud) const override {
    lightingHeights.push_back(sunHeight);
    lightingClouds.push_back(cloud);
    return values;
  }
  void GetSkyColors(float sunHeight, Color &a, Color &b) const override {
    skyHeights.push_back(sunHeight);
    a = skyA, b = skyB;
  }
  float cover = 0.5f, overcast = 0.8f;
  LightingValues values;
  Color skyA{0.4f, 0.5f, 0.6f, 0.7f}, skyB{0.9f, 0.1f, 0.1f, 0.3f};
  Vector3P coverCamera, coverSun;
  mutable std::vector<float> lightingHeights, lightingClouds, skyHeights;
};

class SceneUpdateLightingTest : public ::testing::Test {
protected:
  SceneUpdateLightingTest() : scope(std::make_unique<LightingEngine>()) { scene = std::make_unique<Scene>(); }
  // The two sky colours the engine was given last.
  void EngineSkyColors(Color &a, Color &b) {
    const auto calls = scope.engine->CallsOf("SetLights");
    ASSERT_FALSE(calls.empty());
    const std::vector<double> &v = calls.back().args;
    a = Color(float(v[0]), float(v[1]), float(v[2]), float(v[3]));
    b = Color(float(v[4]), float(v[5]), float(v[6]), float(v[7]));
  }
  static void ExpectColor(const Color &got, const Color &want, const char *what) {
    EXPECT_NEAR(got.r, want.r, 1e-6f) << what;
    EXPECT_NEAR(got.g, want.g, 1e-6f) << what;
    EXPECT_NEAR(got.b, want.b, 1e-6f) << what;
    EXPECT_NEAR(got.a, want.a, 1e-6f) << what;
  }

  SceneScope scope;
  std::unique_ptr<Scene> scene;
};

TEST_F(SceneUpdateLightingTest, WithoutALandscapeTheLightIsWhiteTimesTheColourMultipliers) {
  scene->SetSkyColors(Color(0.2f, 0.4f, 0.6f, 0.5f), Color(0.8f, 0.6f, 0.4f, 0.2f));
  // Colour multipliers of 0.5 on red, green and blue.
  scope.engine->SetModulateColor(false, 0.5f, 0);
  scene->UpdateLighting(1, nullptr);
  Color a, b;
  EngineSkyColors(a, b);
  ExpectColor(a, Color(0.1f, 0.2f, 0.3f, 1), "A");
  ExpectColor(b, Color(0.4f, 0.3f, 0.2f, 1), "B");
  ExpectColor(scope.engine->GetLightColorA(), a, "stored A");
}

TEST_F(SceneUpdateLightingTest, TheLandscapeLightsTheSceneByTheSunsHeightAndCover) {
  auto *land = new LightingLandscape;
  scene->SetLandscape(GEngine, land, "", "");
  LightSun &light = *scene->MainLight();
  light.SetSunDirection(Vector3P(0.6f, -0.8f, 0));
  light.SetMoonDirection(Vector3P(-0.6f, 0.8f, 0));
  light.SetLightDirection(Vector3P(0.6f, -0.8f, 0));
  land->values.ambient = Color(0.1f, 0.1f, 0.2f, 1);
  land->values.diffuse = Color(0.9f, 0.8f, 0.7f, 1);
  land->values.lightValue = 0.3f;
  scene->SetSkyColors(Color(0.5f, 0.5f, 0.5f, 0.1f), Color(1, 0.5f, 0.25f, 0.1f));

  scene->UpdateLighting(0, nullptr);
  ASSERT_EQ(land->lightingClouds.size(), 1u);
  EXPECT_FLOAT_EQ(land->lightingHeights[0], 0.8f);
  EXPECT_EQ(land->lightingClouds[0], 0);
  EXPECT_FLOAT_EQ(land->skyHeights.at(0), 0.8f);
  // The cover is asked from the camera towards the light.
  EXPECT_FLOAT_EQ(land->coverSun.X(), -0.6f);
  EXPECT_FLOAT_EQ(land->coverSun.Y(), 0.8f);

  scene->UpdateLighting(1, nullptr);
  EXPECT_FLOAT_EQ(land->lightingClouds.at(1), 0.5f * 0.8f);

  // L is the first sky colour times the brightness the main light answers.
  LightSun reference;
  reference.SetSunDirection(light.SunDirection());
  reference.SetMoonDirection(light.MoonDirection());
  const float brightness =
      reference.SetLighting(land->values.ambient, land->values.diffuse, land->values.third, 0.3f);
  ASSERT_LT(brightness, 1.0f);
  const Color l = land->skyA * brightness;
  Color a, b;
  EngineSkyColors(a, b);
  ExpectColor(a, Color(0.5f * l.r, 0.5f * l.g, 0.5f * l.b, 1), "A");
  ExpectColor(b, Color(l.r, 0.5f * l.g, 0.25f * l.b, 1), "B");
  ExpectColor(light.GetAmbient(), reference.GetAmbient(), "ambient");
  ExpectColor(light.GetDiffuse(), reference.GetDiffuse(), "diffuse");
}

TEST_F(SceneUpdateLightingTest, UnderWaterTheSkyColoursAreTinted) {
  Landscape water(GEngine, nullptr, true);
  const Color skyA(0.5f, 0.6f, 0.7f, 0.4f), skyB(0.3f, 0.2f, 0.1f, 0.4f);
  const Color w1(0.02f, 0.08f, 0.12f, 1), w2(0.2f, 0.3f, 0.25f, 1);
  const Color w3(0.01f, 0.06f, 0.14f, 1), w4(0.1f, 0.18f, 0.22f, 1);
  scene->SetSkyColors(skyA, skyB);
  struct Case {
    float depth;
    Color a, b;
    bool exact;
  };
  const std::vector<Case> cases = {
      {-0.3f, Color(skyA.r, skyA.g, skyA.b, 1), Color(skyB.r, skyB.g, skyB.b, 1), true},
      {0.1f, w1, w2, true},
      {30, w3, w4, true},
      {10, w3, w4, false},
      {5.05f, (w1 + w3) * 0.5f, (w2 + w4) * 0.5f, false},
      // Halfway between 0.3 m above and 0.1 m below the surface.
      {-0.1f, (Color(skyA.r, skyA.g, skyA.b, 0.4f) + w1) * 0.5f + Color(0, 0, 0, 0.3f),
       (Color(skyB.r, skyB.g, skyB.b, 0.4f) + w2) * 0.5f + Color(0, 0, 0, 0.3f), false},
  };
  for (const Case &c : cases) {
    scene->GetCamera()->SetPosition(Vector3P(100, water.GetSeaLevel() - c.depth, 100));
    scene->UpdateLighting(1, &water);
    Color a, b;
    EngineSkyColors(a, b);
    if (c.exact) {
      EXPECT_EQ(a, c.a) << c.depth;
      EXPECT_EQ(b, c.b) << c.depth;
    } else {
      ExpectColor(a, c.a, "A");
      ExpectColor(b, c.b, "B");
    }
  }
  // Without a water landscape there is no tint.
  scene->UpdateLighting(1, nullptr);
  Color a, b;
  EngineSkyColors(a, b);
  EXPECT_EQ(a, Color(skyA.r, skyA.g, skyA.b, 1));
}

TEST(LandRayQueriesDefault, RaysWalkTheTerrainCells) {
  landtest::LandscapeScope<> scope;
  const Landscape &land = *scope.landscape;
  const Vector3P from(10, 20, 30);
  const std::vector<Vector3P> directions = {Vector3P(0, -1, 0), Vector3P(0.6f, -0.8f, 0), Vector3P(0, 0, 1),
                                            Vector3P(0, 0, 0)};
  for (const Vector3P &direction : directions) {
    Vector3P hit, walked;
    EXPECT_EQ(land.RayToGround(&hit, from, direction, 100), land.IntersectWithTerrain(&walked, from, direction, 0, 100));
    EXPECT_EQ(hit, walked);
    bool water;
    EXPECT_EQ(land.IntersectWithGroundOrSea(&hit, from, direction, 0, 100),
              land.IntersectWithGroundOrSeaImpl(&walked, water, from, direction, 0, 100));
    EXPECT_EQ(hit, walked);
  }
  // Straight down from 20 m the ray meets the ground well within 100 m.
  EXPECT_LT(land.RayToGround(nullptr, from, Vector3P(0, -1, 0), 100), 100);
  EXPECT_EQ(land.SunRayObstruction(from, VForward, 500, 0.1f, 0.2f, nullptr),
            land.TerrainDepthAlongCurve(from, VForward, 500, 0.1f, 0.2f, nullptr));
}

} // namespace scenelightingtest
