/*
 * Loads weather classes written as text into a landscape, steps its weather by hand and checks
 * what reaches the lighting, rain, wind, fog, sea, lightning and sky. A test builds a
 * configuration, loads it, sets the overcast and then steps; the overcast picks and blends the
 * configured entries, and the step moves the values that change over time. Engine and scene
 * doubles record the results. Timers run on the global game time, which the tests move themselves,
 * and random draws come from a seeded global generator, so the order of draws matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/weather.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Landscape/skyLandscapeFixture.hpp"
#include "tests/lib/Landscape/weatherFixture.hpp"

using weathertest::LightingClass;
using weathertest::OvercastRow;
using weathertest::Row;
using weathertest::WeatherFile;

namespace {

// An engine that records the rain it is given and draws waves on request.
class WeatherEngine : public landtest::RecordingTextureEngine {
public:
  // Keeps the densities in call order, so a test can tell which step handed over which value.
  void SetRain(float density) override { rain.push_back(density); }
  bool IsWaterWaves() const override { return waves; }
  std::vector<float> rain;
  bool waves = false;
};

// Compares channel by channel within 1e-5; the label names the colour in a failure, as many
// colours share this helper.
void ExpectColor(const Color &c, float r, float g, float b, float a, const char *what) {
  EXPECT_NEAR(c.r, r, 1e-5f) << what;
  EXPECT_NEAR(c.g, g, 1e-5f) << what;
  EXPECT_NEAR(c.b, b, 1e-5f) << what;
  EXPECT_NEAR(c.a, a, 1e-5f) << what;
}

// Three plain rows of one table: 0, 30 and 90 degrees. Each colour carries
// its row's number so a result shows where it came from.
std::string ThreeRows() {
  // Diffuse light is the total minus the ambient. At low brightness that is 0.4 in all three rows
  // (0.5 - 0.1, 0.6 - 0.2, 0.7 - 0.3), so there the ambient, colorB and the light value tell the
  // rows apart.
  return Row("low", 0, "{0.5,0.5,0.5}, {0.1,0.1,0.1}, {0.9,0.9,0.9}, {0.3,0.3,0.3}, {0.2,0,0}, {0.6,0.05,0.05}", 2) +
         Row("mid", 30, "{0.6,0.6,0.6}, {0.2,0.2,0.2}, {1,1,1}, {0.4,0.4,0.4}, {0.3,0,0}, {0.9,0.1,0.1}", 4) +
         Row("high", 90, "{0.7,0.7,0.7}, {0.3,0.3,0.3}, {1,1,1}, {0.5,0.5,0.5}, {0.4,0,0}, {0.2,0.2,0.2}", 8);
}

// A landscape on a recording engine, the scene double as GScene, a seeded
// generator and game time 1000.
class WeatherTest : public ::testing::Test {
protected:
  WeatherTest() {
    // The members, the landscape among them, are already built here, so the messages of their
    // creation are dropped and a test sees just those of its own loading.
    lines.lines.clear();
    GScene = &scene;
  }
  // The global pointer is cleared while the scene still exists, because members are destroyed
  // after this body.
  ~WeatherTest() override { GScene = nullptr; }

  Landscape &Land() { return *scope.landscape; }
  Weather &TheWeather() { return *Land().GetWeather(); }
  // Loads a world's "Weather" class into the landscape.
  void Load(const WeatherFile &file) { Land().LoadWeather(file.World()); }
  // Passes a step length to the weather but leaves the game time alone. A test that wants a timed
  // change to fall due must move Glob().time as well; otherwise repeated steps all happen at one
  // instant.
  void Step(float dt, int steps = 1) {
    for (int i = 0; i < steps; ++i) Land().SimulateWeather(dt);
  }

  // Members are built in this order: the game time and the generator are set before the landscape
  // is created, and they are put back after it is gone.
  banktest::FrameLines lines;
  weathertest::TimeAndRandomScope time;
  landtest::LandscapeScope<WeatherEngine> scope;
  SceneDouble scene;
};

// ---- configuration ----

TEST_F(WeatherTest, AWorldWithoutTablesGetsTheDefaultEntryAndTableAndSaysSo) {
  // Both classes are present but empty, which is enough to bring in the defaults: one overcast
  // entry with 0.5 in each number and one lighting table without rows.
  WeatherFile file("class Overcast {};\nclass Lighting {};\n" + weathertest::BoltsText());
  Load(file);
  const WeatherConfig &config = TheWeather().GetConfig();
  ASSERT_EQ(config.NOvercastEntries(), 1);
  const OvercastEntry &e = config.GetOvercastEntry(0);
  for (float v : {e.overcast, e.alpha, e.bright, e.speed, e.through, e.cloudDiffuse, e.waves, e.lightingOvercast})
    EXPECT_FLOAT_EQ(v, 0.5f);
  ExpectColor(e.skyColor, 1, 1, 1, 1, "skyColor");
  ExpectColor(e.skyTopColor, 1, 1, 1, 1, "skyTopColor");
  ASSERT_EQ(config.NLightingTables(), 1);
  EXPECT_FLOAT_EQ(config.GetLightingTable(0).overcast, 0);
  EXPECT_EQ(config.GetLightingTable(0).rows.Size(), 0);
  // The classes are named by their context in the configuration.
  EXPECT_TRUE(lines.Has("report: No weather defined in weather.cpp/World/Weather/Overcast"))
      << ::testing::PrintToString(lines.lines);
  EXPECT_TRUE(lines.Has("report: No lighting defined in weather.cpp/World/Weather/Lighting"));
}

// Just one of the four members of this table is a usable row. The short array has seven elements
// where a full row has eight.
TEST_F(WeatherTest, LightingRowsAreReadScaledClampedAndOnlyWhenComplete) {
  // {colour, e} scales the colour to the luminance 2^e; where the ambient
  // exceeds the total the diffuse is clamped at 0; a seven-element row, a class and
  // a plain value are skipped.
  const std::string body =
      "short[] = {10, {1,1,1}, {1,1,1}, {1,1,1}, {1,1,1}, {1,1,1}, {1,1,1}};\n"
      "class NotARow { a = 1; };\n"
      "note = 3;\n" +
      Row("only", 30, "{{1,0,0}, 1}, {0.2,0.5,0.1,0.3}, {0.5,0.5,0.5}, {0.6,0.1,0.6}, {0.1,0.2,0.3,0}, {{0,0,1},-1}",
          7);
  WeatherFile file(weathertest::OvercastText({OvercastRow{}}) + weathertest::LightingText({{0, body}}) +
                   weathertest::BoltsText());
  Load(file);
  const LightingTable &table = TheWeather().GetConfig().GetLightingTable(0);
  ASSERT_EQ(table.rows.Size(), 1);
  const LightingEntry &row = table.rows[0];
  // A row keeps the sine of its elevation, not the angle, so 30 degrees is stored as 0.5 and can
  // be compared directly with a sun height.
  EXPECT_NEAR(row.sunHeight, std::sin(30 * 0.017453292f), 1e-6f);
  // Red scaled to luminance 2: r = 2 / 0.299; minus the ambient (0.2, 0.5, 0.1).
  ExpectColor(row.diffuseLow, 2 / 0.299f - 0.2f, 0, 0, 1, "diffuseLow");
  // The fourth number of a colour, 0.3 here and 0 in colorA, is dropped: the alpha is 1 either
  // way.
  ExpectColor(row.ambientLow, 0.2f, 0.5f, 0.1f, 1, "ambientLow");
  // Total 0.5 minus ambient (0.6, 0.1, 0.6) would be -0.1 in red and blue, which becomes 0, while
  // green keeps 0.4.
  ExpectColor(row.diffuseHigh, 0, 0.4f, 0, 1, "diffuseHigh");
  ExpectColor(row.ambientHigh, 0.6f, 0.1f, 0.6f, 1, "ambientHigh");
  ExpectColor(row.colorA, 0.1f, 0.2f, 0.3f, 1, "colorA");
  // Blue has the weight 0.114 in the luminance, so reaching 2^-1 = 0.5 takes a blue of 0.5 /
  // 0.114, about 4.39.
  ExpectColor(row.colorB, 0, 0, 0.5f / 0.114f, 1, "colorB");
  EXPECT_FLOAT_EQ(row.lightValue, 7);
  EXPECT_NEAR(row.colorB.Luminance(), 0.5f, 1e-5f);
}

TEST_F(WeatherTest, SkyColoursComeFromTheSkyTextureOrAreWhite) {
  // The converter's textures answer opaque black. The sky texture is hinted
  // for the queries and released afterwards.
  OvercastRow withSky;
  withSky.sky = "sky\\cloudy";
  withSky.horizon = "sky\\rim";
  OvercastRow without;
  without.overcast = 1;
  WeatherFile file(weathertest::OvercastText({withSky, without}) + weathertest::LightingText({{0, ""}}) +
                   weathertest::BoltsText());
  Load(file);
  const WeatherConfig &config = TheWeather().GetConfig();
  ASSERT_EQ(config.NOvercastEntries(), 2);
  ExpectColor(config.GetOvercastEntry(0).skyColor, 0, 0, 0, 1, "sky colour with texture");
  ExpectColor(config.GetOvercastEntry(0).skyTopColor, 0, 0, 0, 1, "sky top with texture");
  ExpectColor(config.GetOvercastEntry(1).skyColor, 1, 1, 1, 1, "sky colour without texture");
  ExpectColor(config.GetOvercastEntry(1).skyTopColor, 1, 1, 1, 1, "sky top without texture");
  // The configuration names the texture without an extension; the bank holds it under the name
  // with .paa added.
  landtest::RecordingTexture *sky = scope.engine->bank.Find("sky\\cloudy.paa");
  ASSERT_NE(sky, nullptr);
  EXPECT_EQ(sky->hints, (std::vector<int32_t>{4, 2}));
  ASSERT_NE(scope.engine->bank.Find("sky\\rim.paa"), nullptr);
  EXPECT_EQ(scope.engine->bank.Find("sky\\rim.paa")->hints, (std::vector<int32_t>{4, 2}));
}

// ---- lighting lookup ----

TEST_F(WeatherTest, OneTableGivesEdgeRowsInnerRowsAndBlends) {
  WeatherFile file(weathertest::OvercastText({OvercastRow{}}) + weathertest::LightingText({{0, ThreeRows()}}) +
                   weathertest::BoltsText());
  Load(file);
  // The three rows lie at heights 0, 0.5 and 1.
  const float low = 0, mid = std::sin(30 * 0.017453292f), high = std::sin(90 * 0.017453292f);
  struct Case {
    const char *name;
    float sunHeight;
    // Expected red of ambient, diffuse and the third colour, and lightValue
    // (brightness 0, so the low colours).
    float ambient, diffuse, third, lightValue;
  };
  // The third colour has two sources. On or outside the edge rows it equals the diffuse, 0.4;
  // between them it is colorB, so the inner row gives 0.9 and half way gives (0.6 + 0.9) / 2 =
  // 0.75. It therefore jumps just above the first row, from 0.4 to about 0.6, while ambient and
  // light value run on smoothly.
  const Case cases[] = {
      {"below the first row", -0.5f, 0.1f, 0.4f, 0.4f, 2},
      {"at the first row", low, 0.1f, 0.4f, 0.4f, 2},
      {"at the inner row", mid, 0.2f, 0.4f, 0.9f, 4},
      {"half way to the inner row", mid / 2, 0.15f, 0.4f, 0.75f, 3},
      {"at the last row", high, 0.3f, 0.4f, 0.4f, 8},
      {"above the last row", 1.5f, 0.3f, 0.4f, 0.4f, 8},
  };
  for (const Case &c : cases) {
    const LightingValues v = Land().GetLighting(c.sunHeight, 0);
    EXPECT_NEAR(v.ambient.r, c.ambient, 1e-5f) << c.name;
    EXPECT_NEAR(v.diffuse.r, c.diffuse, 1e-5f) << c.name;
    EXPECT_NEAR(v.third.r, c.third, 1e-5f) << c.name;
    EXPECT_NEAR(v.lightValue, c.lightValue, 1e-5f) << c.name;
  }
  // Brightness blends the low and high colours of a row.
  const LightingValues bright = Land().GetLighting(high, 1);
  // The high colours of the last row are total 1 and ambient 0.5, which leaves a diffuse of 0.5.
  EXPECT_NEAR(bright.ambient.r, 0.5f, 1e-5f);
  EXPECT_NEAR(bright.diffuse.r, 0.5f, 1e-5f);
  // Sky colours: colorA and colorB of the rows, blended between them.
  Color a, b;
  Land().GetSkyColors(mid / 2, a, b);
  EXPECT_NEAR(a.r, 0.25f, 1e-5f);
  EXPECT_NEAR(b.r, 0.75f, 1e-5f);
  // Below the first row the sky colours are that row's own. Unlike the third colour of the
  // lighting, the second one stays colorB here and does not switch to the diffuse.
  Land().GetSkyColors(-1, a, b);
  EXPECT_NEAR(a.r, 0.2f, 1e-5f);
  EXPECT_NEAR(b.r, 0.6f, 1e-5f);
}

TEST_F(WeatherTest, TablesAreChosenByTheLightingOvercastAndBlended) {
  // The sky's overcast picks the lighting overcast from the overcast table;
  // an empty table is black with lightValue 1.
  OvercastRow clear, cloudy;
  clear.lightingOvercast = 0;
  cloudy.overcast = 1;
  cloudy.lightingOvercast = 1;
  WeatherFile file(weathertest::OvercastText({clear, cloudy}) +
                   weathertest::LightingText({{0, ThreeRows()}, {1, ""}}) + weathertest::BoltsText());
  Load(file);
  // The second argument forces the change, so it takes effect even if the overcast already has
  // this value.
  Land().SetOvercast(0, true);
  EXPECT_NEAR(Land().GetLighting(1, 0).ambient.r, 0.3f, 1e-5f);
  Land().SetOvercast(1, true);
  const LightingValues empty = Land().GetLighting(1, 0);
  ExpectColor(empty.ambient, 0, 0, 0, 1, "empty table ambient");
  ExpectColor(empty.diffuse, 0, 0, 0, 1, "empty table diffuse");
  EXPECT_FLOAT_EQ(empty.lightValue, 1);
  // A quarter of the way between the entries gives a lighting overcast of 0.25, so the filled
  // table weighs 0.75 and the empty one 0.25: ambient 0.225 and light value 0.75 * 8 + 0.25 * 1 =
  // 6.25.
  Land().SetOvercast(0.25f, true);
  const LightingValues blend = Land().GetLighting(1, 0);
  EXPECT_NEAR(blend.ambient.r, 0.75f * 0.3f, 1e-5f);
  EXPECT_NEAR(blend.lightValue, 0.75f * 8 + 0.25f, 1e-5f);
}

// ---- rain, wind and fog ----

TEST_F(WeatherTest, LightOvercastStopsTheRainAtAThirtiethPerSecond) {
  WeatherFile file(weathertest::OvercastText({OvercastRow{}}) + weathertest::LightingText({{0, ""}}) +
                   weathertest::BoltsText());
  Load(file);
  // The rain is started under heavy overcast, because the lighter overcast set below would take it
  // away again.
  Land().SetOvercast(0.8f, true);
  Land().SetRain(0.6f, 0);
  Step(0.001f);
  ASSERT_FLOAT_EQ(Land().GetRainDensity(), 0.6f);
  Land().SetOvercast(0.6f, true);
  // Ten steps of 0.1 s make one second, so the density falls by 1/30, from 0.6 to about 0.567. The
  // game time stands still, and the next change stays 30 s ahead of it.
  for (int i = 0; i < 10; ++i) {
    Step(0.1f);
    EXPECT_FLOAT_EQ(TheWeather().GetRainDensityWanted(), 0);
  }
  EXPECT_NEAR(Land().GetRainDensity(), 0.6f - 1.0f / 30, 1e-5f);
  EXPECT_EQ(TheWeather().GetRainNextChange(), Glob().time + 30000);
}

TEST_F(WeatherTest, FullOvercastWantsRainWithinRangeAndWaitsForTheNextChange) {
  WeatherFile file(weathertest::OvercastText({OvercastRow{}}) + weathertest::LightingText({{0, ""}}) +
                   weathertest::BoltsText());
  Load(file);
  Land().SetOvercast(1, true);
  for (int i = 0; i < 200; ++i) {
    // Jumping 50 s before each step gives scheduled changes time to fall due, so the limits are
    // tested over many random targets.
    Glob().time += 50000;
    Step(1);
    EXPECT_GE(TheWeather().GetRainDensityWanted(), 0);
    EXPECT_LE(TheWeather().GetRainDensityWanted(), 1);
    EXPECT_GE(Land().GetRainDensity(), 0);
    EXPECT_LE(Land().GetRainDensity(), 1);
  }
  // A wanted density that was reached holds until the next change.
  const int32_t next = Land().SetRain(0.5f, 2);
  EXPECT_EQ(next, Glob().time + 2000);
  // The target is reached after two of the three seconds. The third must not overshoot it, and no
  // new target is drawn because the game time has not moved.
  for (int i = 0; i < 3; ++i) Step(1);
  EXPECT_FLOAT_EQ(Land().GetRainDensity(), 0.5f);
  EXPECT_FLOAT_EQ(TheWeather().GetRainDensityWanted(), 0.5f);
  Glob().time = next;
  // The copied generator replays the step's first draw, which has to be the one for the wanted
  // density. A draw added before it in the weather step would break this comparison.
  const RandomGenerator before = GRandGen;
  Step(0.01f);
  RandomGenerator expected = before;
  const float r = expected.NextFloat();
  // At full overcast the draw is spread over -1/3 to 1: r = 0.5 gives about 0.333, and an r below
  // 0.25 falls under 0 and is clamped to a dry spell.
  float wanted = r * 1.3333334f + 1 - 1.3333334f;
  ClampFloat(wanted, 0, 1);
  EXPECT_FLOAT_EQ(TheWeather().GetRainDensityWanted(), wanted);
}

TEST_F(WeatherTest, SetRainWithNoTimeArrivesWithinAMillisecond) {
  WeatherFile file(weathertest::OvercastText({OvercastRow{}}) + weathertest::LightingText({{0, ""}}) +
                   weathertest::BoltsText());
  Load(file);
  Land().SetOvercast(0.8f, true);
  // A time of zero counts as one millisecond, which keeps the speed finite: 0.5 / 0.001 = 500 per
  // second.
  EXPECT_EQ(Land().SetRain(0.5f, 0), Glob().time + 1);
  EXPECT_FLOAT_EQ(TheWeather().GetRainDensitySpeed(), 0.5f / 0.001f);
  Step(0.001f);
  EXPECT_FLOAT_EQ(Land().GetRainDensity(), 0.5f);
}

TEST_F(WeatherTest, WindStepsEveryFiveSecondsAndFollowsItsTargetSlowly) {
  WeatherFile file(weathertest::OvercastText({OvercastRow{}}) + weathertest::LightingText({{0, ""}}) +
                   weathertest::BoltsText());
  Load(file);
  Land().SetOvercast(0.5f, true);
  Land().ResetWeather();
  // Reset makes the next step due one millisecond later.
  Step(0.1f);
  // The step at the reset's own time is still too early, so the base has not moved from zero.
  EXPECT_EQ(TheWeather().GetWindBase().X(), 0);
  Glob().time += 1;
  Step(0.1f);
  EXPECT_EQ(TheWeather().GetWindLastChange(), Glob().time);
  const Vector3P base = TheWeather().GetWindBase();
  EXPECT_NE(base.X(), 0);
  // The interval has to be exceeded, not just reached: 5000 ms after the last change nothing
  // happens, and at 5001 ms the base is drawn anew.
  Glob().time += 5000;
  Step(0.1f);
  EXPECT_EQ(TheWeather().GetWindBase().X(), base.X()) << "not yet 5000 ms past";
  Glob().time += 1;
  Step(0.1f);
  EXPECT_NE(TheWeather().GetWindBase().X(), base.X());
  // Each step moves the wind at most 2 m/s per s and the slow wind 0.25.
  Vector3P wind = Land().GetWind(), slow = Land().GetWindSlow();
  // For 0.1 s the limits are 2 * 0.1 = 0.2 and 0.25 * 0.1 = 0.025. They bound the length of the
  // whole change, not each axis.
  for (int i = 0; i < 20; ++i) {
    Step(0.1f);
    EXPECT_LE((Land().GetWind() - wind).Size(), 0.2f + 1e-5f);
    EXPECT_LE((Land().GetWindSlow() - slow).Size(), 0.025f + 1e-5f);
    wind = Land().GetWind();
    slow = Land().GetWindSlow();
  }
  // A manual wind keeps its base but still gets gusts.
  Land().SetWind(3, 0, -2, true);
  const Vector3P gust = TheWeather().GetGust();
  // Six seconds are more than the wind interval, so a wind that was not manual would draw a new
  // base in this step.
  Glob().time += 6000;
  Step(0.1f);
  EXPECT_EQ(TheWeather().GetWindBase().X(), 3);
  EXPECT_EQ(TheWeather().GetWindBase().Z(), -2);
  EXPECT_NE(TheWeather().GetGust().X(), gust.X());
  // Far from the target, the wind moves by exactly the limit.
  const Vector3P before = Land().GetWind();
  Glob().time = TheWeather().GetGustUntil() + 1;
  Step(0.5f);
  const Vector3P target(3, 0, -2);
  // The limit for 0.5 s is 2 * 0.5 = 1. A wind already closer to its target than that may move
  // less, so the exact length is expected just beyond that distance.
  if ((target - before).Size() > 1) {
    EXPECT_NEAR((Land().GetWind() - before).Size(), 1.0f, 1e-4f);
  }
}

TEST_F(WeatherTest, FogDistanceFollowsFogRainAndTheMainLight) {
  WeatherFile file(weathertest::OvercastText({OvercastRow{}}) + weathertest::LightingText({{0, ""}}) +
                   weathertest::BoltsText());
  Load(file);
  Land().SetOvercast(0.5f, true);
  // The view distance is a global that other tests share, so it is put back at the end.
  const float savedView = GViewDistance;
  struct Case {
    float fog, diffuseRed, view, expected;
  };
  // g = clamp(4 red, 0.75, 1); h = 1 - 0.95 fog; l = view g;
  // m = h min(900, l), and above h 0.6 blended towards h l.
  const Case cases[] = {
      {0.3f, 0.2f, 900, 0.715f * 720},
      {0.3f, 0.2f, 2000, 0.2875f * (0.715f * 1600) + 0.7125f * (0.715f * 900)},
      {0.8f, 1.0f, 2000, 0.24f * 900},
      {0.3f, 0.1f, 900, 0.715f * 675},
      {0.3f, 0.2f, 0, 0.1f},
  };
  for (const Case &c : cases) {
    TheWeather().SetFog(c.fog);
    scene.mainDiffuse = Color(c.diffuseRed, 0.5f, 0.5f, 1);
    GViewDistance = c.view;
    Step(0.1f);
    EXPECT_NEAR(scene.fogStart, c.expected, c.expected * 1e-4f) << c.fog << " " << c.view;
    // Start and end of the fog get the same distance.
    EXPECT_EQ(scene.fogStart, scene.fogEnd);
  }
  GViewDistance = savedView;
}

// ---- the landscape's frame step and the sea ----

TEST_F(WeatherTest, TheFrameStepPassesRainAndMovesTideAndSwell) {
  WeatherFile file(weathertest::OvercastText({OvercastRow{}}) + weathertest::LightingText({{0, ""}}) +
                   weathertest::BoltsText());
  Load(file);
  Land().SetOvercast(0.8f, true);
  Land().SetRain(0.25f, 0);
  Step(0.001f);
  Step(0.001f);
  ASSERT_EQ(scope.engine->rain.size(), 2u);
  // The engine gets the density as it was before the step moved it, so the first step still passes
  // 0 and the new rain arrives with the second.
  EXPECT_FLOAT_EQ(scope.engine->rain[0], 0);
  EXPECT_FLOAT_EQ(scope.engine->rain[1], 0.25f);

  scene.sun = Vector3P(0, 0.6f, 0.8f);
  scene.moon = Vector3P(0.8f, -0.6f, 0);
  Glob().time = 2000;
  Step(0);
  // The heights of sun and moon count squared, so a moon below the horizon raises the tide as much
  // as one above: 0.75 * (0.36 + 0.36) = 0.54.
  const float tide = 0.75f * (0.36f + 0.36f);
  // The swell follows the game time and not the step length, which is 0 here. 2000 ms at 0.08
  // periods per second is 0.16 of a period, adding about 0.21 for a level near 0.75.
  EXPECT_NEAR(Land().GetSeaLevel(), tide + 0.25f * std::sin(2000 * 0.08f * 0.006283186f), 1e-5f);
  EXPECT_NEAR(Land().GetSeaLevelMax(), Land().GetSeaLevel(), 1e-6f);
  // With waves the sea stays at the tide and reaches up by the waves.
  scope.engine->waves = true;
  Step(0);
  EXPECT_NEAR(Land().GetSeaLevel(), tide, 1e-5f);
  // The waves are 0.8 from the single overcast entry, so the sea may reach 0.54 + 0.8 = 1.34.
  EXPECT_NEAR(Land().GetSeaLevelMax(), tide + Land().GetWaves(), 1e-5f);
  EXPECT_NEAR(Land().GetWaves(), 0.8f, 1e-6f);
}

TEST_F(WeatherTest, SaveStateTransfersTheRainWithItsDefaults) {
  WeatherFile file(weathertest::OvercastText({OvercastRow{}}) + weathertest::LightingText({{0, ""}}) +
                   weathertest::BoltsText());
  Load(file);
  Land().SetOvercast(0.8f, true);
  Land().SetRain(0.5f, 3);
  // One of the three seconds passes, so the state is saved half way: the density is about 0.167
  // while 0.5 is wanted.
  Step(1);
  ParamArchiveSave save(1);
  ASSERT_EQ(Land().SerializeWeather(save), LSOK);
  QOStrStream out;
  ASSERT_TRUE(save.SaveStream(out));
  const std::string text(out.Data(), out.DataSize());
  for (const char *key : {"rainDensity", "rainDensityWanted", "rainDensitySpeed", "rainNextChange"})
    EXPECT_NE(text.find(key), std::string::npos) << key;

  const float density = Land().GetRainDensity();
  const int32_t next = TheWeather().GetRainNextChange();
  // The reset wipes the rain first; without it the values would match even if loading did nothing.
  Land().ResetWeather();
  {
    QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
    ParamArchiveLoad load(in);
    ASSERT_EQ(Land().SerializeWeather(load), LSOK);
  }
  EXPECT_FLOAT_EQ(Land().GetRainDensity(), density);
  EXPECT_FLOAT_EQ(TheWeather().GetRainDensityWanted(), 0.5f);
  EXPECT_EQ(TheWeather().GetRainNextChange(), next);

  // Missing members load their defaults; the next change defaults to now.
  const std::string empty = "version = 1;\n";
  QIStrStream in(empty.data(), static_cast<uint32_t>(empty.size()));
  ParamArchiveLoad load(in);
  // The default for the next change is the game time at the moment of loading, so the time has to
  // be set before the call.
  Glob().time = 777;
  ASSERT_EQ(Land().SerializeWeather(load), LSOK);
  EXPECT_FLOAT_EQ(Land().GetRainDensity(), 0);
  EXPECT_FLOAT_EQ(TheWeather().GetRainDensitySpeed(), 1);
  EXPECT_EQ(TheWeather().GetRainNextChange(), 777);
}

// ---- lightning ----

class LightningTest : public WeatherTest {
protected:
  LightningTest() {
    // A new world starts the game time at 0 and seeds the generator anew.
    Glob().time = 1000;
    GRandGen = RandomGenerator(0, 12345);
    GWorld = &world;
    // The model must be on disk before the weather is loaded, because loading the configuration is
    // what fetches it.
    scope.Write("bolt\\strike.p3d", p3dwriter::WriteFile("MLOD", {skytest::Tetrahedron(2, 4, 6)}));
  }
  // Clears the global pointer before the world member is destroyed.
  ~LightningTest() override { GWorld = nullptr; }

  World world;
};

TEST_F(LightningTest, StrikesAreSpacedPlacedAndGivenTheirThunder) {
  WeatherFile file(weathertest::OvercastText({OvercastRow{}}) + weathertest::LightingText({{0, ""}}) +
                   weathertest::BoltsText("bolt\\strike", "bolt\\strike"));
  Load(file);
  Land().SetOvercast(1, true);
  LODShapeWithShadow *model = TheWeather().GetThunderNorm().model;
  ASSERT_NE(model, nullptr);
  ASSERT_GT(model->NLevels(), 0);
  struct Case {
    const char *name;
    Vector3P camera;
    // At full overcast every strike is heavy. The terrain lies below 0 everywhere: the strike point stays at the
    // origin unless it is moved away from the camera.
    bool moved, far;
  };
  // From (50, 0, 50) the origin is about 71 m away, so the strike moves to 300 m from the camera,
  // beyond the origin: x = z = 50 - 212.1 = -162.1. From 600 m it stays and sounds near; from
  // (800, 0, 800) it is about 1131 m away and sounds far.
  const Case cases[] = {
      {"near the camera", Vector3P(50, 0, 50), true, false},
      {"within 1000 m", Vector3P(600, 0, 0), false, false},
      {"beyond 1000 m", Vector3P(800, 0, 800), false, true},
  };
  for (const Case &c : cases) {
    scene.camera = c.camera;
    world.EffectEntities().Clear();
    // No wind step and no rain change are due, so the spacing takes the
    // step's last draw.
    Land().ResetWeather();
    // The next rain change is put 1000 s ahead, which keeps the rain from drawing a number in this
    // step.
    Land().SetRain(0, 1000);
    const int32_t now = Glob().time;
    Step(0.01f);
    ASSERT_EQ(world.EffectEntities().Size(), 1) << c.name;
    auto *bolt = dynamic_cast<ThunderBolt *>(world.EffectEntities()[0].GetRef());
    ASSERT_NE(bolt, nullptr) << c.name;

    Vector3P point = VZero;
    if (c.moved) {
      const Vector3P away = (point - c.camera).Normalized();
      const float x = c.camera.X() + 300 * away.X(), z = c.camera.Z() + 300 * away.Z();
      point = Vector3P(x, Land().SurfaceY(x, z), z);
      EXPECT_NEAR((Vector3P(x, 0, z) - c.camera).Size(), 300, 1e-3f) << c.name;
    }
    // The bolt's position is the strike point plus the model's bounding centre, enlarged by the
    // bolt's scale of 5. The check below that this centre is not zero makes sure a missing offset
    // would be noticed.
    const Vector3P expected = point + model->BoundingCenter() * 5;
    EXPECT_NEAR((bolt->Position() - expected).Size(), 0, 1e-3f) << c.name;
    EXPECT_NE(model->BoundingCenter().SquareSize(), 0);
    EXPECT_FLOAT_EQ(bolt->Scale(), 5) << c.name;
    EXPECT_STREQ(bolt->GetSound().name.Data(), c.far ? "sound\\heavy_far.wss" : "sound\\heavy_near.wss") << c.name;

    // The last draw is the value of the generator's present state.
    const float r = static_cast<float>(GRandGen.State()) * (1.0f / 2147483648.0f);
    // Despite its name the value lies ahead of the present time: it is the moment the next strike
    // waits for. A draw of 0.5 puts it 0.5 * 60 / 1.001 * 1000, about 29970 ms, ahead.
    const int32_t spacing = TheWeather().GetLastThunderbolt() - now;
    EXPECT_NEAR(spacing, r * 60 / 1.001 * 1000, 1) << c.name;
    Glob().time = TheWeather().GetLastThunderbolt() + 1;
  }
}

TEST_F(LightningTest, NoStrikeBeforeItsTimeAndNoBoltWithoutAWorld) {
  WeatherFile file(weathertest::OvercastText({OvercastRow{}}) + weathertest::LightingText({{0, ""}}) +
                   weathertest::BoltsText("bolt\\strike", "bolt\\strike"));
  Load(file);
  Land().SetOvercast(1, true);
  Step(0.01f);
  ASSERT_EQ(world.EffectEntities().Size(), 1);
  // The game time has not moved since the first strike, so the timer still lies in the future.
  Step(0.01f);
  EXPECT_EQ(world.EffectEntities().Size(), 1) << "the next strike waits";
  Glob().time = TheWeather().GetLastThunderbolt() + 1;
  GWorld = nullptr;
  const int32_t before = TheWeather().GetLastThunderbolt();
  Step(0.01f);
  // The world is still held by the fixture and can be looked at, though the weather no longer
  // reaches it through the global pointer.
  EXPECT_EQ(world.EffectEntities().Size(), 1);
  EXPECT_GT(TheWeather().GetLastThunderbolt(), before) << "the timer advances without a world";
  // Below overcast 0.9 there is no lightning at all.
  GWorld = &world;
  Land().SetOvercast(0.85f, true);
  Glob().time = TheWeather().GetLastThunderbolt() + 1;
  Step(0.01f);
  // The one bolt left is from the first strike, although the timer had run out.
  EXPECT_EQ(world.EffectEntities().Size(), 1);
}

// ---- the sky for the overcast ----

class WeatherSkyTest : public ::testing::Test {
protected:
  // Models and textures are written first, since the landscape and the weather look for them when
  // Create runs.
  WeatherSkyTest() {
    sky.WriteSkyModels();
    for (const char *name : {"sky\\a.paa", "sky\\b.paa", "sky\\ha.paa", "sky\\hb.paa"}) sky.engine.WriteTexture(name);
  }
  // Makes a landscape with the given sky keys and loads three overcast entries at 0, 0.5 and 1.
  // The sky is configured before the landscape is created, and the weather is loaded into the
  // finished landscape. The overcast is left for the test to set.
  Landscape &Create(const skytest::WorldKeys &keys) {
    sky.Configure({{"DefaultWorld", keys}});
    Landscape &land = sky.Create();
    OvercastRow a, b;
    a.sky = "sky\\a";
    a.horizon = "sky\\ha";
    a.alpha = 0.2f;
    b.overcast = 0.5f;
    b.sky = "sky\\b";
    b.horizon = "sky\\hb";
    b.alpha = 0.6f;
    // Without a sky texture: white sky colours.
    OvercastRow white;
    white.overcast = 1;
    // The fixture keeps the parsed file, so its classes outlive this call.
    file = std::make_unique<WeatherFile>(weathertest::OvercastText({a, b, white}) +
                                         weathertest::LightingText({{0, ""}}) + weathertest::BoltsText());
    land.LoadWeather(file->World());
    return land;
  }
  static Shape *Level0(Object *object) { return object->GetShape()->LevelShape(0); }

  weathertest::TimeAndRandomScope time;
  skytest::SkyLandscapeScope sky;
  std::unique_ptr<WeatherFile> file;
};

TEST_F(WeatherSkyTest, TheOvercastBlendsTheSkyAndHorizonTextures) {
  Landscape &land = Create(skytest::SkyKeys());
  Ref<TexMaterial> reflection = new TexMaterial();
  land.SkyReflectionMaterials().Add(reflection);
  land.SetOvercast(0.125f, false);
  const Weather &weather = *land.GetWeather();
  const OvercastEntry &a = weather.GetConfig().GetOvercastEntry(0);
  const OvercastEntry &b = weather.GetConfig().GetOvercastEntry(1);
  // 0.125 lies a quarter of the way from the entry at 0 to the one at 0.5, so the alpha is 0.2 +
  // 0.25 * (0.6 - 0.2) = 0.3.
  EXPECT_NEAR(weather.GetCloudsAlpha(), 0.3f, 1e-6f);
  EXPECT_NEAR(land.GetCloudFactor(), 0.3f, 1e-6f);

  struct Layer {
    Object *object;
    TexMaterial *material;
    Texture *lower, *upper;
  };
  const Layer layers[] = {{land.GetSkyObject(), land.GetSkyMaterial(), a.sky, b.sky},
                          {land.GetHorizonObject(), land.GetHorizonMaterial(), a.horizon, b.horizon}};
  for (const Layer &layer : layers) {
    ASSERT_NE(layer.lower, nullptr);
    Shape *level = Level0(layer.object);
    ASSERT_NE(level, nullptr);
    ASSERT_GT(level->NSections(), 0);
    // The lower entry's texture goes on the sections and the upper entry's into stage 1 of the
    // material. The constant alpha is the weight of the lower one, 1 - 0.25 = 0.75, and the
    // reflection material gets the same number.
    for (int i = 0; i < level->NSections(); ++i) {
      EXPECT_EQ(level->GetSection(i).GetTexture(), layer.lower);
      EXPECT_EQ(level->GetSection(i).GetMaterial(), layer.material);
    }
    EXPECT_EQ(layer.material->GetStageTexture(1), layer.upper);
    ExpectColor(layer.material->GetCustomColor(), 1, 1, 1, 0.75f, "constant colour");
  }
  EXPECT_FLOAT_EQ(reflection->GetCustomValue(), 0.75f);
  ExpectColor(land.GetSkyColor(), 0, 0, 0, 1, "sky colour");

  // A change below 0.001 changes nothing; force does.
  land.SetOvercast(0.1255f, false);
  EXPECT_FLOAT_EQ(weather.GetSkyOvercast(), 0.125f);
  EXPECT_NEAR(weather.GetCloudsAlpha(), 0.3f, 1e-6f);
  land.SetOvercast(0.1255f, true);
  EXPECT_FLOAT_EQ(weather.GetSkyOvercast(), 0.1255f);
  // Half way from the black sky of B to the white one: grey colours.
  land.SetOvercast(0.75f, false);
  ExpectColor(land.GetSkyColor(), 0.5f, 0.5f, 0.5f, 1, "blended sky colour");
  ExpectColor(land.GetSkyTopColor(), 0.5f, 0.5f, 0.5f, 1, "blended sky top colour");
  EXPECT_EQ(Level0(land.GetSkyObject())->GetSection(0).GetTexture(), b.sky.GetRef());
  // Past the last entry: that entry alone.
  land.SetOvercast(1.5f, false);
  // 1.5 is limited to 1. The last entry has no sky texture, so the sections lose theirs, and its
  // weight is the full 1.
  EXPECT_FLOAT_EQ(weather.GetOvercast(), 1);
  EXPECT_EQ(Level0(land.GetSkyObject())->GetSection(0).GetTexture(), nullptr);
  ExpectColor(land.GetSkyMaterial()->GetCustomColor(), 1, 1, 1, 1, "constant colour past the table");
  ExpectColor(land.GetSkyColor(), 1, 1, 1, 1, "sky colour past the table");
}

TEST_F(WeatherSkyTest, AnObjectWithoutLevelsIsLeftAlone) {
  // The horizon names a model file that does not exist: its model has no
  // levels, and the horizon material keeps its stages.
  skytest::WorldKeys keys = skytest::SkyKeys();
  keys["horizontObject"] = "sky\\missing.p3d";
  Landscape &land = Create(keys);
  ASSERT_EQ(land.GetHorizonObject()->GetShape()->NLevels(), 0);
  // The same call must pass over the horizon, whose stage 1 stays empty, and still update the sky.
  land.SetOvercast(0.25f, false);
  EXPECT_EQ(land.GetHorizonMaterial()->GetStageTexture(1), nullptr);
  ExpectColor(land.GetHorizonMaterial()->GetCustomColor(), 1, 1, 1, 1, "horizon untouched");
  EXPECT_NE(land.GetSkyMaterial()->GetStageTexture(1), nullptr);
}

} // namespace
