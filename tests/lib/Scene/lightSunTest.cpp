// The sun and moon: the configured colours and angles, the paths of sun and
// moon over the clock, the moon's phase and colours, the dusk and night
// factors, the main light and shadow directions, the main light's colours
// on a material and the eye-accommodation target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/tlMaterial.hpp"
#include "lib/Landscape/landRayQueries.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "lib/Scene/lightSun.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Scene/sceneFixtures.hpp"

namespace lightsuntest {

// Pi / 180. The lighting class is written in degrees while the angle members hold radians, so
// expected values go through this factor, for example 20 x Degree = 0.349.
constexpr float Degree = 0.017453292f;

// Compares each channel within an absolute tolerance, alpha included. The looser 1e-5 is passed
// where the expected colour itself comes from sines and blends.
void ExpectSunColor(const Color &actual, const Color &expected, float tolerance = 1e-6f) {
  EXPECT_NEAR(actual.r, expected.r, tolerance);
  EXPECT_NEAR(actual.g, expected.g, tolerance);
  EXPECT_NEAR(actual.b, expected.b, tolerance);
  EXPECT_NEAR(actual.a, expected.a, tolerance);
}

// Keeps the global clock as it was.
class ClockGuard {
public:
  // The clock is copied on construction and written back by the destructor, so it is restored even
  // when a failing ASSERT leaves the test early. Declare the guard before the first SetTime or
  // SetDate.
  ClockGuard() : _saved(Glob().clock) {}
  ~ClockGuard() { Glob().clock = _saved; }

private:
  Clock _saved;
};

TEST(LightSunConfig, DefaultsAndTheWorldsLightingClass) {
  LightSun sun;
  EXPECT_EQ(sun._groundReflection, Color(0.085f, 0.068f, 0.034f, 1));
  EXPECT_EQ(sun._moonObjectColorFull, Color(0.9f, 0.9f, 1.0f, 0.7f));
  EXPECT_EQ(sun._moonHaloObjectColorFull, Color(0.9f, 0.9f, 1.0f, 0.05f));
  EXPECT_EQ(sun._moonsetObjectColor, Color(0.9f, 0.75f, 0.4f, 1));
  EXPECT_EQ(sun._moonsetHaloObjectColor, Color(0.9f, 0.5f, 0.2f, 1));
  EXPECT_FLOAT_EQ(sun._sunSunset.radians, 20 * Degree);
  EXPECT_FLOAT_EQ(sun._endSunset.radians, 10 * Degree);
  EXPECT_FLOAT_EQ(sun._nightAngle.radians, 5 * Degree);
  EXPECT_FLOAT_EQ(sun.LightLevel(), 1);
  EXPECT_EQ(sun.MoonPhase(), 0);

  const std::string text = "class Lighting { groundReflection[] = {0.1, 0.2, 0.3};"
                           " moonObjectColorFull[] = {1, 1, 1, 0.5}; moonHaloObjectColorFull[] = {1, 0, 0, 0.1};"
                           " moonsetObjectColor[] = {0, 1, 0, 1}; moonsetHaloObjectColor[] = {0, 0, 1, 1};"
                           " sunSunset = 30; endSunset = 12; nightAngle = 6; };";
  ParamFile file;
  // The parse has to succeed before the class is looked up, because the result of the lookup is
  // dereferenced for Load.
  ASSERT_EQ(file.ParseText(text.c_str(), text.size(), "lighting.cpp"), LSOK);
  sun.Load(*(file >> "Lighting"));
  // The text gives three numbers for this colour, and the missing alpha comes out as 1. The
  // colours below carry all four.
  EXPECT_EQ(sun._groundReflection, Color(0.1f, 0.2f, 0.3f, 1));
  EXPECT_EQ(sun._moonObjectColorFull, Color(1, 1, 1, 0.5f));
  EXPECT_EQ(sun._moonHaloObjectColorFull, Color(1, 0, 0, 0.1f));
  EXPECT_EQ(sun._moonsetObjectColor, Color(0, 1, 0, 1));
  EXPECT_EQ(sun._moonsetHaloObjectColor, Color(0, 0, 1, 1));
  EXPECT_FLOAT_EQ(sun._sunSunset.radians, 30 * Degree);
  // An angle keeps its sine and inverse sine beside the radians. Checking a different one for each
  // angle shows that Load refreshes the derived values too, not just the radians.
  EXPECT_FLOAT_EQ(sun._endSunset.sine, std::sin(12 * Degree));
  EXPECT_FLOAT_EQ(sun._nightAngle.invSine, 1 / std::sin(6 * Degree));
}

// ---- paths ----

TEST(LightSunPaths, AtTheEquatorTheNoonSunStandsWithinTheTiltOfTheZenith) {
  // Directions point from the sun towards the ground, so y is negative while the sun is up and the
  // lowest y of a day is its noon. 0.9205 is cos(23 degrees): at the equator the noon sun may
  // stand at most about that far from the zenith.
  ClockGuard guard;
  World world;
  world.SetLatitude(0);
  LightSun sun;
  for (int day = 0; day < 365; day += 5) {
    float lowest = 1;
    for (int minute = 0; minute < 1440; ++minute) {
      // SetTime takes the time of day as a fraction of a year, so noon, minute 720, is 0.5 / 365.
      // The day is a fraction of the year as well.
      Glob().clock.SetTime(float(minute) / 1440 / 365, float(day) / 365, 1990);
      sun.Recalculate(&world);
      ASSERT_NEAR(sun.SunDirection().Size(), 1, 1e-5f);
      lowest = std::min(lowest, sun.SunDirection().Y());
    }
    EXPECT_GE(lowest, -1.0f - 1e-5f) << day;
    // The slack covers the sampling by minutes: the nearest sample is at most half a minute, or
    // 0.125 degrees, from the true noon, which changes the cosine by about 2e-6.
    EXPECT_LE(lowest, -0.9205f + 2e-5f) << day;
  }
}

TEST(LightSunPaths, WithoutAWorldTheSkyStandsAtFortyDegreesSouth) {
  ClockGuard guard;
  Glob().clock.SetTime(0.4f / 365, 100.0f / 365, 1995);
  World world;
  world.SetLatitude(LightSun::DefaultLatitude);
  LightSun withWorld, without;
  withWorld.Recalculate(&world);
  without.Recalculate(nullptr);
  // Compared exactly, not within a tolerance: a null world has to give the same result as a world
  // set to the default latitude.
  EXPECT_EQ(without.SunDirection(), withWorld.SunDirection());
  EXPECT_EQ(without.MoonDirection(), withWorld.MoonDirection());
  // Moving the world to the equator proves that the latitude matters. Without this step the
  // equalities above would also hold if the latitude were ignored.
  world.SetLatitude(0);
  withWorld.Recalculate(&world);
  EXPECT_GT(without.SunDirection().Distance(withWorld.SunDirection()), 0.1f);
}

TEST(LightSunPaths, SettingTheWorldsDateMovesTheScenesSunAndMoon) {
  ClockGuard guard;
  scenetest::SceneScope scope;
  auto scene = std::make_unique<Scene>();
  AbstractScene *previous = GScene;
  // SetDate is given no scene, so the global has to point at this one before the date is set. It
  // is put back at the end, before the local scene is destroyed; only EXPECT checks stand in
  // between, so no early return can skip that.
  GScene = scene.get();
  World world;
  world.SetLatitude(0);
  world.SetDate(1985, 6, 21, 6, 0);
  // Kept as a copy, because the second SetDate moves the scene's sun and the last check needs the
  // old direction.
  const Vector3P morning = scene->MainLight()->SunDirection();
  world.SetDate(1985, 6, 21, 12, 0);
  LightSun reference;
  reference.Recalculate(&world);
  EXPECT_EQ(scene->MainLight()->SunDirection(), reference.SunDirection()) << "the sun of the new clock";
  EXPECT_EQ(scene->MainLight()->MoonDirection(), reference.MoonDirection());
  EXPECT_GT(morning.Distance(reference.SunDirection()), 0.1f);
  GScene = previous;
}

TEST(LightSunPaths, TheShadowNeverComesFromNearTheHorizonAndTheLevelPicksTheLight) {
  ClockGuard guard;
  LightSun sun;
  for (int hour = 0; hour < 24; ++hour) {
    Glob().clock.SetTime(float(hour) / 24 / 365, 0.3f, 2001);
    // The two levels lie on either side of the switch: 0.5 still takes the sun, 0.49 takes the
    // moon. The level is set before Recalculate so that the directions are worked out for it.
    for (float level : {0.5f, 0.49f}) {
      sun.SetLightLevel(level);
      sun.Recalculate(nullptr);
      const Vector3P expected = level >= 0.5f ? sun.SunDirection() : sun.MoonDirection();
      EXPECT_EQ(sun.LightDirection(), expected) << hour;
      // y is lowered to -0.2 at most before the normalisation, which keeps
      // it below -0.2 / sqrt(1.04) after.
      Vector3P clamped = expected;
      // Only y is changed before normalising. A level light (1, 0, 0) becomes (1, -0.2, 0) and
      // then about (0.981, -0.196, 0); one shining straight up, (0, 1, 0), ends as (0, -1, 0).
      clamped[1] = std::min(clamped.Y(), -0.2f);
      EXPECT_LT(sun.ShadowDirection().Distance(clamped.Normalized()), 1e-6f) << hour;
      EXPECT_LE(sun.ShadowDirection().Y(), -0.2f / std::sqrt(1.04f) + 1e-6f) << hour;
      EXPECT_NEAR(sun.ShadowDirection().Size(), 1, 1e-5f);
      // SetLighting carries the level too, and no Recalculate follows it: the light picked and the
      // lowered shadow direction must still be the same.
      sun.SetLighting(Color(0.2f, 0.2f, 0.2f, 1), Color(1, 1, 1, 1), Color(0.5f, 0.6f, 0.7f, 1), level);
      EXPECT_EQ(sun.LightDirection(), expected) << hour;
      EXPECT_LT(sun.ShadowDirection().Distance(clamped.Normalized()), 1e-6f) << hour;
    }
  }
}

// ---- phases, factors, moon colours ----

TEST(LightSunPhases, MoonOppositeTheSunIsHalfAndRoundingBeyondOneIsClamped) {
  LightSun sun;
  sun.SetSunDirection(Vector3P(0, -1, 0));
  sun.SetMoonDirection(Vector3P(0, 1, 0));
  // The setters only place the two bodies here; the phase is read after RecalculatePhases, which
  // is why it is called again after each change.
  sun.RecalculatePhases();
  EXPECT_FLOAT_EQ(sun.MoonPhase(), 0.5f);
  // -(sun . moon) rounds just above 1.
  sun.SetSunDirection(Vector3P(0, -1.0000001f, 0));
  // 1.0000001f is the first float above 1, the smallest possible overshoot. An inverse cosine of
  // such a value is not a number, so the product has to be limited to 1 first.
  sun.RecalculatePhases();
  EXPECT_FALSE(std::isnan(sun.MoonPhase()));
  EXPECT_FLOAT_EQ(sun.MoonPhase(), 0.5f);
  // Sun and moon together: a full turn, 1.
  sun.SetSunDirection(Vector3P(0, 1.0000001f, 0));
  sun.RecalculatePhases();
  EXPECT_FALSE(std::isnan(sun.MoonPhase()));
  EXPECT_FLOAT_EQ(sun.MoonPhase(), 1);
}

TEST(LightSunPhases, MoonColoursByItsHeight) {
  LightSun sun;
  // With the sun's direction straight down, the product with the moon's direction depends on the
  // moon's height alone, which keeps the expected alphas simple.
  sun.SetSunDirection(Vector3P(0, -1, 0));
  struct Case {
    const char *name;
    Vector3P moon;
    Color object, halo; // before the alphas
  };
  const float highY = -std::sin(30 * Degree);
  // The blend runs over the sine of the height, from the full colour at the default 20 degrees to
  // the moonset colour at the horizon. At 10 degrees t = 1 - 0.1736 / 0.3420 = 0.492.
  const float t = 1 - std::sin(10 * Degree) / std::sin(20 * Degree);
  const Color full = sun._moonObjectColorFull, set = sun._moonsetObjectColor;
  const Color fullHalo = sun._moonHaloObjectColorFull, setHalo = sun._moonsetHaloObjectColor;
  const Case cases[] = {
      {"high", Vector3P(std::cos(30 * Degree), highY, 0), full, fullHalo},
      {"at the horizon", Vector3P(1, 0, 0), set, setHalo},
      {"below", Vector3P(std::cos(10 * Degree), std::sin(10 * Degree), 0), set, setHalo},
      {"ten degrees up", Vector3P(std::cos(10 * Degree), -std::sin(10 * Degree), 0), full + (set - full) * t,
       fullHalo + (setHalo - fullHalo) * t},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    sun.SetMoonDirection(c.moon);
    sun.RecalculatePhases();
    const float p = c.moon.Y(); // -(sun . moon) with the sun straight down
    Color object = c.object, halo = c.halo;
    // The object's alpha stops growing at p = 0 while the halo's grows on until p = 1. For the
    // moon 30 degrees up p = -0.5, giving 0.7 x 0.5 = 0.35 and 0.05 x 0.25 = 0.0125; at the
    // horizon they are 0.7 and 0.025.
    object.a = 0.7f * std::min(p + 1, 1.0f);
    halo.a = 0.05f * (p + 1) / 2;
    ExpectSunColor(sun.GetMoonObjectColor(), object, 1e-5f);
    ExpectSunColor(sun.GetMoonHaloColor(), halo, 1e-5f);
  }
}

TEST(LightSunPhases, DuskAndNightFactorsFollowTheSunsHeight) {
  LightSun sun;
  sun.SetMoonDirection(Vector3P(0, 1, 0));
  struct Case {
    const char *name;
    float sunY;
    float night, dusk;
  };
  // A positive sunY is a sun below the horizon. Night rises from 0 at the horizon to 1 at 10
  // degrees below; dusk falls from 1 at the horizon to 0 at 5 degrees above. Both are linear in
  // the sine, so half the night angle gives 1 - 0.04362 / 0.08716 = 0.4995, not exactly one half.
  const Case cases[] = {
      {"a quarter of the way to full night", 0.25f * std::sin(10 * Degree), 0.25f, 1},
      {"deep night", 0.5f, 1, 1},
      {"ten degrees up", -std::sin(10 * Degree), 0, 0},
      {"half the night angle up", -std::sin(2.5f * Degree), 0, 1 - std::sin(2.5f * Degree) / std::sin(5 * Degree)},
      {"noon", -1, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Completes the direction to unit length, so that only the height differs between the cases.
    const float xz = std::sqrt(1 - c.sunY * c.sunY);
    sun.SetSunDirection(Vector3P(xz, c.sunY, 0));
    sun.RecalculatePhases();
    EXPECT_NEAR(sun.NightFactor(), c.night, 1e-5f);
    EXPECT_NEAR(sun.DuskFactor(), c.dusk, 1e-5f);
  }
}

TEST(LightSunColors, LitColorsOfTheMainLightAndOfAMaterial) {
  LightSun sun;
  sun.SetDiffuse(Color(0.8f, 0.6f, 0.4f, 1));
  sun.SetAmbient(Color(0.2f, 0.1f, 0.3f, 0.5f));
  // Ambient plus diffuse x 0.5: red is 0.2 + 0.8 x 0.5 = 0.6, and alpha is 0.5 + 1 x 0.5 = 1.
  ExpectSunColor(sun.LitColorAmbient(0.5f), Color(0.6f, 0.4f, 0.5f, 1));
  TLMaterial material;
  material.diffuse = Color(0.5f, 1, 0.25f, 1);
  material.ambient = Color(1, 0.5f, 1, 1);
  material.emissive = Color(1, 1, 0.5f, 1);
  // The combined colours belong to the material last prepared, so this has to come before
  // LitColorCombined and the two getters.
  sun.PrepareColors(material, 1);
  ExpectSunColor(sun.LitColorCombined(0.25f), sun.GetCombinedDiffuse() * 0.25f + sun.GetCombinedAmbient());
  ExpectSunColor(sun.LitColorCombined(0), sun.GetCombinedAmbient());
}

// ---- accommodation ----

struct AccommodationRays : LandRayQueries {
  // A negative ground stands for a ray that hits nothing and returns the whole maximum; any other
  // value is returned as the hit distance, even beyond the maximum.
  float IntersectWithGroundOrSea(const Landscape &, Vector3P *, const Vector3P &from, const Vector3P &, float,
                                 float maximum) const override {
    // Recorded from a const method, hence the mutable vector. It shows both whether a ray was cast
    // and where it began.
    starts.push_back(from);
    return ground < 0 ? maximum : ground;
  }
  void ObjectCollision(Landscape &, CollisionBuffer &result, const Object *ignore1, const Object *, const Vector3P &,
                       const Vector3P &, float, int32_t, int32_t) const override {
    ++objectTests;
    for (Object *object : hits)
      if (object != ignore1) result.Append().object = object;
  }
  float ground = -1;
  std::vector<Object *> hits;
  mutable std::vector<Vector3P> starts;
  mutable int objectTests = 0;
};

struct AccommodationEngine : enginetest::RecordingEngine {
  // The bank is a member of the engine, so the pointer handed out stays valid for as long as the
  // engine lives.
  AbstractTextBank *TextBank() override { return &landBank; }
  landtest::RecordingTextBank landBank;
};

class AccommodationLand : public Landscape {
public:
  // Reads GEngine while constructing, so the engine must be in place before a land is made.
  AccommodationLand() : Landscape(GEngine, nullptr, true) {}
  // Gives the same colours at any height and records the height asked for, so a test can set the
  // sky's brightness and still check what the caller passed.
  void GetSkyColors(float sunHeight, Color &a, Color &b) const override {
    heights.push_back(sunHeight);
    a = sky;
    b = Color(0, 0, 0, 1);
  }
  Color sky{1, 1, 1, 1};
  mutable std::vector<float> heights;
};

class AccommodationWorld : public World {
public:
  Object *GetCameraLinkedObject() const override { return linked; }
  // Same convention as the ground ray: a negative vehicle means nothing in the way, and the
  // maximum is returned.
  float IntersectCameraVehicle(const Vector3P &, const Vector3P &, float, float maximum) const override {
    return vehicle < 0 ? maximum : vehicle;
  }
  Object *linked = nullptr;
  float vehicle = -1;
};

class AccommodationTest : public ::testing::Test {
protected:
  // The old globals are saved before the body replaces them. The land is created in the body, not
  // as a plain member, so that it comes after the scope with its engine.
  AccommodationTest()
      : scope(std::make_unique<AccommodationEngine>()), _world(GWorld), _land(GLandscape), _scene(GScene) {
    GWorld = &world;
    owned = std::make_unique<AccommodationLand>();
    land = owned.get();
    auto queries = std::make_unique<AccommodationRays>();
    // The raw pointer is taken before ownership moves to the land. It lets tests steer the rays,
    // and is valid only while the land keeps these queries.
    rays = queries.get();
    land->SetRayQueries(std::move(queries));
    GLandscape = land;
    GScene = &scene;
    scene.camera = Vector3P(10, 5, 20);
    sun.SetDiffuse(Color(1, 1, 1, 1));
    sun.SetAmbient(Color(0, 0, 0, 1));
  }
  // The body runs before the members are destroyed, so the globals are back to their old values
  // before the world, land and scene they pointed at go away.
  ~AccommodationTest() override {
    GWorld = _world;
    GLandscape = _land;
    GScene = _scene;
  }

  // Keep this first: members are destroyed in reverse order, so the engine outlives the land that
  // was built on it.
  scenetest::SceneScope scope;
  AccommodationWorld world;
  std::unique_ptr<AccommodationLand> owned;
  AccommodationLand *land = nullptr;
  AccommodationRays *rays = nullptr;
  SceneDouble scene;
  LightSun sun;

private:
  World *_world;
  Landscape *_land;
  AbstractScene *_scene;
};

TEST_F(AccommodationTest, LightFromAboveAndAHorizontalViewWithTheTestSkipped) {
  sun.SetSunDirection(Vector3P(0, -1, 0));
  sun.SetLightDirection(Vector3P(0, -1, 0));
  // B = (0.06 x 0.5) x 0.5 + 0.5 x 0.65 = 0.34; N = 1.
  EXPECT_NEAR(sun.GetAccommodation(Vector3P(1, 0, 0), 1, 0.75f, true), 2.9411765f, 1e-5f);
  ASSERT_FALSE(land->heights.empty());
  // The sky is asked for with the sun's height, the negated y of its direction: straight down
  // gives 1.
  EXPECT_FLOAT_EQ(land->heights.back(), 1);
  // The last argument, true, skips the sun test, so no ray may be cast.
  EXPECT_TRUE(rays->starts.empty());
}

TEST_F(AccommodationTest, ResultStaysWithinItsRange) {
  sun.SetSunDirection(Vector3P(0, -1, 0));
  sun.SetLightDirection(Vector3P(0, -1, 0));
  sun.SetDiffuse(Color(0, 0, 0, 1));
  land->sky = Color(0, 0, 0, 1);
  // With diffuse, ambient and sky all black the brightness to divide by is 0; the result has to
  // stop at the upper end of the range, 4.
  EXPECT_FLOAT_EQ(sun.GetAccommodation(Vector3P(1, 0, 0), 1, 0.75f, true), 4);
  // Looking straight into an unhidden sun high up: nothing left of the
  // numerator against a bright sky.
  sun.SetDiffuse(Color(1, 1, 1, 1));
  land->sky = Color(1, 1, 1, 1);
  rays->ground = 10;
  // The lower end of the range is 0.0003, so a numerator of 0 still gives a positive result.
  EXPECT_FLOAT_EQ(sun.GetAccommodation(Vector3P(0, 1, 0), 1, 0.75f, false), 0.0003f);
}

TEST_F(AccommodationTest, TheSunTestDecidesTheGlareAndTheDiffuseShare) {
  // The light 37 degrees up ahead of a horizontal view towards it:
  // s = 0.96, m = 0.8, B = 0.007 e + 0.325, N = sqrt(1 - 0.768 (1 - g)).
  const Vector3P d(0, -0.6f, 0.8f);
  sun.SetSunDirection(d);
  sun.SetLightDirection(d);
  const Vector3P view(0, 0, -1);
  // The references keep the objects alive through the whole loop, since the cases store plain
  // pointers only.
  Ref<Object> wall = new ObjectPlain(new LODShapeWithShadow(), CreateObjectId{});
  Ref<Object> bare = new ObjectPlain(nullptr, CreateObjectId{});
  Ref<Object> car = new ObjectPlain(new LODShapeWithShadow(), CreateObjectId{});
  struct Case {
    const char *name;
    float ground, vehicle;
    Object *linked;
    std::vector<Object *> hits;
    bool skipObjects;
    float expected;
  };
  // With the formula above: hidden has g = 0 and e = 1, sqrt(0.232) / 0.332; visible has g = 0.1
  // and e = 1, sqrt(0.3088) / 0.332; objectHidden has g = 1 and e = 0.3, 1 / 0.3271.
  const float hidden = 1.4507945f, visible = 1.6737884f, objectHidden = 3.0571691f;
  // An object changes the result only if it has a model, is not the camera's own, the world does
  // not skip the test and a camera-linked object exists. Terrain at exactly 900 counts as clear,
  // because a ray that hits nothing returns the maximum as well.
  const Case cases[] = {
      {"terrain before the view distance", 500, -1, car, {}, false, hidden},
      {"own vehicle in the way", -1, 2, car, {}, false, hidden},
      {"clear ray", -1, -1, car, {}, false, visible},
      {"an object with a model on the ray", -1, -1, car, {wall}, false, objectHidden},
      {"an object without a model", -1, -1, car, {bare}, false, visible},
      {"only the camera's own object", -1, -1, car, {car}, false, visible},
      {"the world skips the object test", -1, -1, car, {wall}, true, visible},
      {"no camera-linked object", -1, -1, nullptr, {wall}, false, visible},
      {"terrain exactly at the view distance", 900, -1, car, {}, false, visible},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    rays->ground = c.ground;
    world.vehicle = c.vehicle;
    world.linked = c.linked;
    world.SetSunObjectTestSkipped(c.skipObjects);
    rays->hits = c.hits;
    // The starts pile up across cases, so they are cleared to let the check below count this
    // case's ray alone.
    rays->starts.clear();
    EXPECT_NEAR(sun.GetAccommodation(view, 1, 0.75f, false), c.expected, 1e-5f);
    ASSERT_EQ(rays->starts.size(), 1u);
    EXPECT_EQ(rays->starts[0], Vector3P(10, 5, 20));
  }
  rays->ground = 500;
  // The terrain at 500 would give the hidden value, but with the test skipped it plays no part: g
  // = 1 and e = 1, so 1 / 0.332.
  EXPECT_NEAR(sun.GetAccommodation(view, 1, 0.75f, true), 3.0120482f, 1e-5f);
}

} // namespace lightsuntest
