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

  // A hit at the start takes the terrain's height there.
  land->SetHeight(2, 4, 17);
  const Vector3P onGround(100, 3, 200);
  ray->answer = 0.005f;
  ASSERT_TRUE(scene->ProjectToGround(onGround, hit, light, 50));
  EXPECT_FLOAT_EQ(hit.Y(), land->SurfaceY(hit.X(), hit.Z()));
  EXPECT_NE(hit.Y(), onGround.Y() + down.Y() * 0.005f);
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

TEST(LandRayQueriesDefault, EveryRayMisses) {
  landtest::LandscapeScope<> scope;
  const Landscape &land = *scope.landscape;
  const float savedView = GViewDistance;
  GViewDistance = 1200;
  struct Case {
    Vector3P direction;
    float maximum, answer;
    Vector3P hit;
  };
  const Vector3P from(10, 20, 30);
  const std::vector<Case> cases = {
      {Vector3P(0, 0, 1), 100, 110, Vector3P(10, 20, 140)},
      {Vector3P(0, -1, 0), FLT_MAX, 1320, Vector3P(10, -1300, 30)},
      // Lengths are counted in units of the direction.
      {Vector3P(0, 0, 2), 100, 110, Vector3P(10, 20, 250)},
      {Vector3P(0, 0, 0), 100, 100, from},
  };
  for (const Case &c : cases) {
    Vector3P hit;
    EXPECT_FLOAT_EQ(land.RayToGround(&hit, from, c.direction, c.maximum), c.answer) << c.maximum;
    EXPECT_NEAR((hit - c.hit).Size(), 0, 1e-3f) << c.maximum;
    EXPECT_FLOAT_EQ(land.IntersectWithGroundOrSea(&hit, from, c.direction, 0, c.maximum), c.answer);
    EXPECT_NEAR((hit - c.hit).Size(), 0, 1e-3f) << c.maximum;
  }
  EXPECT_EQ(land.RayToGround(nullptr, from, VForward, 10), 11);
  EXPECT_EQ(land.SunRayObstruction(from, VForward, 500, 0.1f, 0.2f, nullptr), -10);
  GViewDistance = savedView;
}

} // namespace scenelightingtest
