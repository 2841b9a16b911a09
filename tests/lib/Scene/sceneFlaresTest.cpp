// The flare pass: which of the sun and the active point lights shine into
// the camera, how strongly, and the dazzle it answers, with doubles for the
// landscape's weather and sky, its ray queries and the world. The camera
// stands at the origin looking along +z.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/Landscape/landRayQueries.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Scene/drawListFixtures.hpp"
#include "tests/lib/Scene/sceneFixtures.hpp"

namespace sceneflarestest {

// Drives Scene::DrawFlares through doubles that answer its questions about ground, objects,
// vehicle, clouds and sun pixels, and checks the dazzle it returns. The expected value comes from
// calling DrawFlare directly with the colour the pass should have used, times 30 for the sun or
// 100 for a point light. That second call draws too, so the pass's result is stored and its call
// counts are checked first. The fixture points GWorld at its own world and hangs the landscape,
// ray queries and sun query on the scene; tests then change the public fields of the doubles
// between passes.
struct FlaresEngine : enginetest::RecordingEngine {
  AbstractTextBank *TextBank() override { return &landBank; }
  landtest::RecordingTextBank landBank;
};

// Rays that hit the ground at the distance the test sets (below 0: never),
// and object segments that meet the objects the test lists.
struct FlareRays : LandRayQueries {
  // A ray without a hit answers the full length asked for, so the caller sees a free path by
  // comparing the result with its maximum.
  float IntersectWithGroundOrSea(const Landscape &, Vector3P *, const Vector3P &, const Vector3P &, float,
                                 float maximum) const override {
    return ground < 0 ? maximum : ground;
  }
  // Notes the ignored object even when nothing is hit, so tests can check which one the pass left
  // out. That object is also dropped from the hits, as a real segment test would do.
  void ObjectCollision(Landscape &, CollisionBuffer &result, const Object *ignore1, const Object *, const Vector3P &,
                       const Vector3P &, float, int32_t, int32_t) const override {
    ignored.push_back(ignore1);
    for (Object *object : hits)
      if (object != ignore1) result.Append().object = object;
  }
  float ground = -1;
  std::vector<Object *> hits;
  mutable std::vector<const Object *> ignored;
};

// A landscape whose weather and sky answers the test sets.
class FlareLand : public Landscape {
public:
  FlareLand() : Landscape(GEngine, nullptr, true) {}
  // The answer stands for the number of sun pixels expected on screen, against which the pass sets
  // the pixels of SunQuery. The count shows whether the pass got as far as placing the sky.
  float PlaceSky(const AbstractScene &) override {
    ++placed;
    return glare;
  }
  float GetSunCover(const Vector3P &, const Vector3P &) override { return cover; }
  float GetSunIntensity() const override { return sun; }
  float GetSunThroughClouds() const override { return through; }
  // By default the sky is clear and the sun strong enough to flare, so a test changes just what it
  // is about.
  float glare = 100, cover = 0, sun = 0.8f, through = 0;
  int placed = 0;
};

class FlareWorld : public World {
public:
  Object *GetCameraLinkedObject() const override { return linked; }
  int GetViewMode() const override { return mode; }
  // Follows the same rule as the ground ray: below 0 there is no hit and the maximum comes back.
  float IntersectCameraVehicle(const Vector3P &, const Vector3P &, float, float maximum) const override {
    return vehicle < 0 ? maximum : vehicle;
  }
  Object *linked = nullptr;
  int mode = 0;
  float vehicle = -1;
};

struct SunQuery : EngineVisibilityQuery {
  int32_t VisiblePixels() const override { return pixels; }
  int32_t pixels = 0;
};

// A point light with a flare.
class FlareLight : public Light {
public:
  FlareLight(const Vector3P &position, float flare) : flare(flare) { SetPosition(position); }
  // Counts the questions, so a test can tell a light that was skipped beforehand from one that was
  // asked and found too weak.
  float GetFlareIntensity(const Vector3P &, const Vector3P &) const override {
    ++asked;
    return flare;
  }
  Color GetFlareColor() const override { return Color(1, 0.5f, 0.25f, 0.5f); }
  float flare;
  mutable int asked = 0;
};

class SceneFlaresTest : public ::testing::Test {
protected:
  SceneFlaresTest() : scope(std::make_unique<FlaresEngine>()), _previousWorld(GWorld), _saved(GVisibleDistance) {
    GWorld = &world;
    GVisibleDistance = 1000;
    scene = std::make_unique<Scene>();
    Camera camera;
    camera.SetPerspective(0.1f, 2000, 1, 1, 2000, 2000, 1);
    scene->SetCamera(camera);
    scene->GetCamera()->UpdateFrustum(GEngine);
    land = new FlareLand;
    scene->SetLandscape(GEngine, land, "", "");
    auto queries = std::make_unique<FlareRays>();
    // Keeps a plain pointer before the ownership moves to the landscape; the tests steer the rays
    // through it.
    rays = queries.get();
    land->SetRayQueries(std::move(queries));
    LightSun &sun = *scene->MainLight();
    // The direction is that of the light's travel, so the sun stands at the opposite side, (-0.2,
    // 0.5, 1) before scaling: ahead of the camera and well inside the screen.
    sun.SetLightDirection(Vector3P(0.2f, -0.5f, -1).Normalized());
    sun.SetDiffuse(Color(1, 0.8f, 0.6f, 0.9f));
    sun.SetNightFactor(0.2f);
    sun.SetFlareCap(0.5f);
    query = new SunQuery;
    scene->SetSunQuery(query);
  }
  ~SceneFlaresTest() override {
    // The scene goes first, while GWorld still points to the test's world and the engine is alive;
    // the globals are put back afterwards.
    scene.reset();
    GWorld = _previousWorld;
    GVisibleDistance = _saved;
  }
  // The dazzle of the sun's flare drawn with the given alpha factor.
  float SunFlare(float alphaFactor) {
    const float n = scene->MainLight()->NightFactor();
    Color colour(1, 0.8f, 0.6f, 0.9f);
    colour.a *= (1 - n) * land->sun;
    colour.a *= alphaFactor;
    return 30 * scene->DrawFlare(colour, -scene->MainLight()->LightDirection(), true, true);
  }
  int Count(const char *name) { return scope.engine->counts[name]; }

  scenetest::SceneScope scope;
  FlareWorld world;
  std::unique_ptr<Scene> scene;
  FlareLand *land = nullptr;
  FlareRays *rays = nullptr;
  Ref<SunQuery> query;

private:
  World *_previousWorld;
  float _saved;
};

TEST_F(SceneFlaresTest, NoSunFlareAtNightOrInWeakSun) {
  struct Case {
    float night, sun;
  };
  // Both cases leave the same small strength by different ways: (1 - 0.95) * 0.8 and (1 - 0.2) *
  // 0.05 are both 0.04. The pass then stops before the sky is placed, yet still flushes once.
  for (const Case &c : std::vector<Case>{{0.95f, 0.8f}, {0.2f, 0.05f}}) {
    scene->MainLight()->SetNightFactor(c.night);
    land->sun = c.sun;
    scope.engine->ClearRecord();
    EXPECT_EQ(scene->DrawFlares(), 0) << c.night << " " << c.sun;
    EXPECT_EQ(land->placed, 0);
    EXPECT_EQ(Count("DrawSprite"), 0);
    EXPECT_EQ(Count("FlushSprites"), 1);
  }
}

TEST_F(SceneFlaresTest, AClearSunDrawsTheLensFlareDimmedByNightAndIntensity) {
  const float got = scene->DrawFlares();
  ASSERT_GT(got, 0);
  EXPECT_EQ(scope.engine->calls.back().name, "FlushSprites");
  // These counts must be read before SunFlare below, which makes an occlusion test of its own.
  EXPECT_EQ(Count("TestVisibility"), 1);
  EXPECT_EQ(land->placed, 1);
  EXPECT_FLOAT_EQ(got, SunFlare(1));
  // The camera-linked object is left out of the segment test.
  EXPECT_EQ(rays->ignored, std::vector<const Object *>{nullptr});
}

TEST_F(SceneFlaresTest, StrengthFollowsCloudsVisibilityAndCaps) {
  struct Case {
    const char *name;
    float cover, through, cap;
    int mode;
    float strength;
  };
  // The strength is the open part of the sky plus what comes through the cover: (1 - 0.8) + 0.8 *
  // 0.5 = 0.6. In mode 0 it is limited to twice the cap, 2 * 0.2 = 0.4, while in mode 1 the cap
  // has no effect. The last case gives 0 + 1 * 3 = 3 and is cut to 2.
  const std::vector<Case> cases = {
      {"half through a cover of 0.8", 0.8f, 0.5f, 0.5f, 0, 0.6f},
      {"capped outside by twice the flare cap", 0.8f, 0.5f, 0.2f, 0, 0.4f},
      {"not capped by the flare cap inside", 0.8f, 0.5f, 0.2f, 1, 0.6f},
      {"at most 2", 1, 3, 5, 1, 2},
  };
  for (const Case &c : cases) {
    land->cover = c.cover, land->through = c.through;
    scene->MainLight()->SetFlareCap(c.cap);
    world.mode = c.mode;
    const float got = scene->DrawFlares();
    EXPECT_FLOAT_EQ(got, SunFlare(c.strength)) << c.name;
  }
}

TEST_F(SceneFlaresTest, HiddenSunIsRescuedOnlyByTheSunQuery) {
  struct Case {
    const char *name;
    float ground, vehicle, glare;
    int pixels;
    float visibility;
  };
  // Once a ray is blocked, the visibility is the pixels seen over the glare expected, at most 1:
  // 50 / 100 = 0.5, and 500 / 100 is cut to 1. With a glare of 0 there is nothing to divide by,
  // and the sun stays hidden.
  const std::vector<Case> cases = {
      {"behind a hill", 100, -1, 100, 0, 0},
      {"behind a hill, half its pixels seen", 100, -1, 100, 50, 0.5f},
      {"behind a hill, more pixels than expected", 100, -1, 100, 500, 1},
      {"inside a vehicle", -1, 10, 100, 0, 0},
      // Without an expected glare the pixel count says nothing.
      {"no glare", 100, -1, 0, 50, 0},
  };
  for (const Case &c : cases) {
    rays->ground = c.ground, world.vehicle = c.vehicle;
    land->glare = c.glare, query->pixels = c.pixels;
    const float got = scene->DrawFlares();
    if (c.visibility == 0) {
      EXPECT_EQ(got, 0) << c.name;
    } else {
      EXPECT_FLOAT_EQ(got, SunFlare(c.visibility)) << c.name;
    }
  }
}

TEST_F(SceneFlaresTest, AnObjectWithAModelHidesTheSunButTheCameraObjectDoesNot) {
  // The references keep the objects alive during the passes, since the doubles hold plain pointers
  // to them.
  Ref<LODShapeWithShadow> model = drawlisttest::FacesModel({1});
  Ref<drawlisttest::DrawObject> wall = new drawlisttest::DrawObject(model);
  Ref<drawlisttest::DrawObject> bare = new drawlisttest::DrawObject(nullptr);
  rays->hits = {bare};
  EXPECT_GT(scene->DrawFlares(), 0);
  rays->hits = {wall};
  EXPECT_EQ(scene->DrawFlares(), 0);
  // The wall is still in the hit list, but now the pass must hand it over as the object to ignore,
  // and the double leaves it out.
  world.linked = wall;
  EXPECT_GT(scene->DrawFlares(), 0);
  EXPECT_EQ(rays->ignored.back(), wall.GetRef());
}

TEST_F(SceneFlaresTest, PointLightsInFrontFlareAtNight) {
  scene->MainLight()->SetNightFactor(1); // no sun flare
  Ref<FlareLight> behind = new FlareLight(Vector3P(0, 0, -10), 1);
  Ref<FlareLight> weak = new FlareLight(Vector3P(1, 0, 10), 0.005f);
  Ref<FlareLight> lamp = new FlareLight(Vector3P(0, 1, 10), 0.3f);
  // The array holds plain pointers, so the references above must outlive the passes that use it.
  const Light *active[] = {behind, weak, lamp};
  scene->SetActiveLightsPrimary(active, 3);
  const float got = scene->DrawFlares();
  // A light behind the camera is sorted out before its flare is asked for.
  EXPECT_EQ(behind->asked, 0);
  EXPECT_EQ(Count("TestVisibility"), 0);
  // The dazzle is that of the lamp alone; the weak light adds nothing. Its intensity of 0.3 turns
  // into an alpha factor of 0.6, so the flare's own alpha of 0.5 becomes 0.3. There is no
  // occlusion test, as the ground ray decides instead.
  EXPECT_FLOAT_EQ(got, 100 * scene->DrawFlare(Color(1, 0.5f, 0.25f, 0.5f * 0.6f), lamp->GetPosition(), false, false));

  // The ground close before the camera hides it; by day there are none.
  rays->ground = 0.5f;
  EXPECT_EQ(scene->DrawFlares(), 0);
  rays->ground = -1;
  scene->MainLight()->SetNightFactor(0.19f);
  // Without this the sun would flare at a night factor of 0.19 and hide whether the lamp was left
  // out.
  land->sun = 0;
  lamp->asked = 0;
  EXPECT_EQ(scene->DrawFlares(), 0);
  EXPECT_EQ(lamp->asked, 0);
}

// Does without the fixture, which would attach a landscape. The scope still comes first, because
// the scene needs its engine and configuration.
TEST(SceneFlaresNoLand, WithoutALandscapeNothingDazzles) {
  scenetest::SceneScope scope;
  Scene scene;
  EXPECT_EQ(scene.DrawFlares(), 0);
}

} // namespace sceneflarestest
