/*
 * Checks the height of the landscape's sea surface, the polar coordinates behind circular waves
 * and the matrices that carry the wave phases. Wave height comes in through loaded weather, time
 * through Glob(), and the switches for waves and circular waves through the recording engine.
 * Results are compared with a double-precision formula or with bounds that follow from it. The
 * time and the switches hold until written again, so a test sets them before the call that reads
 * them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "El/Math/math3dP.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Landscape/segmentFixtures.hpp"
#include "tests/lib/Landscape/weatherFixture.hpp"

namespace seasurfacetest {

// A landscape of 16 squares of 50 m with sea level 3, on the recording
// engine, whose weather makes waves of the given height.
class SeaSurfaceTest : public ::testing::Test {
protected:
  void SetUp() override {
    world.Make(16, 16, 50, [](int, int) { return -10.0f; });
    LandscapeTestAccess::SetSeaLevel(land(), 3.0f);
    SetWaveHeight(2.0f);
    // With this off the sea is flat at its level whatever the wave height, so the wave tests
    // depend on it.
    world.engine().drawsWaves = true;
  }
  Landscape &land() { return world.land(); }
  void SetWaveHeight(float height) {
    weathertest::OvercastRow row;
    row.waves = height;
    weathertest::WeatherFile file(weathertest::OvercastText({row}) + weathertest::LightingText({{0, ""}}) +
                                  weathertest::BoltsText());
    land().LoadWeather(file.World());
    // A failed ASSERT returns from this helper only; the calling test would carry on.
    ASSERT_FLOAT_EQ(land().GetWaves(), height);
  }

  // Declared ahead of world, so it is built first and destroyed last.
  weathertest::TimeAndRandomScope time{0};
  segmenttest::SegmentWorld world;
};

// The surface written out in double precision from its definition, for
// the given wave coordinates (u, v).
double ReferenceSea(double sea, double waveHeight, int32_t t, double u, double v) {
  const double pi = 3.14159265358979;
  // The remainder is taken on the integer time and keeps its sign: t = -777 gives a = -0.1554 and
  // b = -0.0777. a wraps after a span of 1 and b after 8, whole periods of the sines they enter,
  // so the surface does not jump at a wrap.
  const double a = double(t % 5000) * 0.0002, b = double(t % 80000) * 0.0001;
  const double z = v + b;
  const double s = 2 * u + a + 0.2 * std::sin(z * pi / 2 - pi) + 0.12 * std::sin(z * 3 * pi / 4 - pi);
  // Each sine adds at most half the wave height, which bounds the surface: 1 to 5 for level 3 and
  // height 2.
  return sea + waveHeight / 2 * std::sin(s * 2 * pi - pi) + waveHeight / 2 * std::sin(z * 2 * pi - pi);
}

TEST_F(SeaSurfaceTest, FlatWithoutWavesOrWaveHeightAndFollowsTheFormulaWithThem) {
  struct Case {
    const char *what;
    bool waves;
    float height;
    int32_t time;
    float x, z;
  };
  const Case cases[] = {
      {"no waves", false, 2, 1234, 317, 45},
      {"zero height", true, 0, 1234, 317, 45},
      {"start of time at the origin", true, 2, 0, 0, 0},
      {"some point", true, 2, 1234, 317, 45},
      {"negative time", true, 2, -777, 80, 930},
      {"late time", true, 1.5f, 123456789, 12.5f, 640},
  };
  for (const Case &c : cases) {
    world.engine().drawsWaves = c.waves;
    SetWaveHeight(c.height);
    Glob().time = c.time;
    const float y = land().GetSeaLevel(c.x, c.z);
    if (!c.waves || c.height == 0) {
      // Exact equality, because a flat sea must return the level itself with no residue of wave
      // terms.
      EXPECT_EQ(y, 3.0f) << c.what;
    } else {
      // A factor of 0.02 makes one wave unit of 50 m: x = 317, z = 45 become u = 6.34, v = 0.9.
      EXPECT_NEAR(y, ReferenceSea(3, c.height, c.time, c.x * 0.02, c.z * 0.02), 2e-4) << c.what;
    }
  }
  EXPECT_GT(world.engine().counts["DrawsWaves"], 0);
}

TEST_F(SeaSurfaceTest, NeverRisesMoreThanTheWaveHeightAboveTheSeaLevel) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> position(-2000, 3000);
  std::uniform_int_distribution<int32_t> times(-100000000, 100000000);
  float highest = -1e9f;
  for (int i = 0; i < 10000; ++i) {
    Glob().time = times(random);
    // The two draws may be evaluated in either order, which is harmless as the bounds hold at any
    // point.
    const float y = land().GetSeaLevel(position(random), position(random));
    highest = std::max(highest, y);
    ASSERT_LE(y, 3.0f + 2.0f);
    ASSERT_GE(y, 3.0f - 2.0f);
  }
  EXPECT_GT(highest, 4.0f); // the waves do move the surface
  EXPECT_FLOAT_EQ(land().GetSeaLevelMax(), 5.0f);
}

TEST_F(SeaSurfaceTest, CircularWavesUsePolarCoordinatesAndOnlyTheirVariantScales) {
  world.engine().circularWaves = true;
  world.engine().circularScale = 2;
  world.engine().circularOffset = 0.5f;
  Glob().time = 2500;
  // The map is 800 m wide: its centre is c = 8 in wave coordinates.
  const float x = 500, z = 150;
  // Here du = 2 and dv = -5, so the radius is about 5.385. The angle is measured from the +z axis
  // with 500 units to a full turn, about 219.72 here.
  const double du = x * 0.02 - 8, dv = z * 0.02 - 8;
  const double radius = std::sqrt(du * du + dv * dv), angle = std::atan2(du, dv) * 250 / 3.14159265358979;
  // The engine's scale 2 and offset 0.5 must not show in the height, so the reference takes the
  // bare radius and angle.
  EXPECT_NEAR(land().GetSeaLevel(x, z), ReferenceSea(3, 2, 2500, radius, angle), 2e-3);
  const auto sizes = world.engine().CallsOf("GetCircularWaves");
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back().args[0], double(land().GetLandCache()->GetWaterSegmentSize()));

  float u = x * 0.02f, v = z * 0.02f;
  // u and v are converted in place, and this call does apply scale and offset: u becomes about
  // 11.27 and v about 439.94.
  ASSERT_TRUE(land().SeaPolarCoordinates(u, v, 4, true));
  EXPECT_NEAR(u, radius * 2 + 0.5, 1e-4);
  EXPECT_NEAR(v, angle * 2 + 0.5, 1e-3);

  world.engine().circularWaves = false;
  u = 1.25f, v = -3;
  // Without circular waves the call reports false and must leave both arguments as they were.
  EXPECT_FALSE(land().SeaPolarCoordinates(u, v, 4, true));
  EXPECT_EQ(u, 1.25f);
  EXPECT_EQ(v, -3.0f);
}

TEST_F(SeaSurfaceTest, WaveParamsAndTerrainLevelBias) {
  float xScale = 0, zScale = 0, amplitude = 0;
  land().GetSeaWaveParams(xScale, zScale, amplitude);
  // These match the reference formula: u enters it doubled (2 * 0.02), v once, and each sine has
  // half the wave height of 2.
  EXPECT_FLOAT_EQ(xScale, 0.04f);
  EXPECT_FLOAT_EQ(zScale, 0.02f);
  EXPECT_FLOAT_EQ(amplitude, 1.0f);
  LandscapeTestAccess::SetTerrainLodBias(land(), 1.5f);
  EXPECT_FLOAT_EQ(land().GetTerrainLodBias(), 1.5f - 11.0f);
  EXPECT_FLOAT_EQ(land().GetTerrainLodBiasSetting(), 1.5f);
}

// The frame's position (a, b, 0) at time t.
Vector3P WaveFramePosition(Landscape &land, int32_t t) {
  Glob().time = t;
  // Starting from identity, the position read back is purely what the call put there. The time set
  // above stays in force afterwards.
  Matrix4P frame = MIdentity, l0 = MIdentity, l1 = MIdentity, l2 = MIdentity;
  land.GetSeaWaveMatrices(frame, l0, l1, l2);
  return frame.Position();
}

TEST_F(SeaSurfaceTest, WaveFrameCarriesThePhasesWithTheirPeriods) {
  const Vector3P at0 = WaveFramePosition(land(), 0);
  EXPECT_EQ(at0.X(), 0.0f);
  EXPECT_EQ(at0.Y(), 0.0f);
  EXPECT_FLOAT_EQ(WaveFramePosition(land(), 5000).X(), at0.X());
  EXPECT_FLOAT_EQ(WaveFramePosition(land(), 80000).Y(), at0.Y());
  const Vector3P later = WaveFramePosition(land(), 6250);
  // 6250 has passed one period of 5000 but none of 80000, so X is 0.25 while Y runs on to 0.625.
  EXPECT_FLOAT_EQ(later.X(), 1250 * 0.0002f);
  EXPECT_FLOAT_EQ(later.Y(), 6250 * 0.0001f);
  const Vector3P negative = WaveFramePosition(land(), -1250);
  EXPECT_FLOAT_EQ(negative.X(), -1250 * 0.0002f);
  EXPECT_FLOAT_EQ(negative.Y(), -1250 * 0.0001f);
  EXPECT_EQ(negative.Z(), 0.0f);
}

TEST_F(SeaSurfaceTest, WaveFrameSetsItsScalesAndMovesTheLayersByTheirFactors) {
  Glob().time = 123457;
  Matrix4P frame;
  // The filler 7 tells elements the call writes from those it leaves alone.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) frame.Set(r, c) = 7.0f;
  // Layers with up = (0, 1, 0) and direction = (0, 0, 1): both roots are 1.
  Matrix4P layers[3] = {MIdentity, MIdentity, MIdentity};
  for (Matrix4P &m : layers) m.SetPosition(Vector3P(1, 2, 3));
  land().GetSeaWaveMatrices(frame, layers[0], layers[1], layers[2]);
  EXPECT_EQ(frame.Get(0, 0), 2.0f);
  EXPECT_EQ(frame.Get(1, 1), 1.0f);
  EXPECT_EQ(frame.Get(2, 2), 7.0f); // the caller's elements stay
  EXPECT_EQ(frame.Get(0, 1), 7.0f);
  const float l = layers[0].Position().X() - 1;
  EXPECT_GE(l, 0.0f);
  EXPECT_LT(l / 0.3f, 10.0f);
  const float factors[3][2] = {{0.3f, 0.4f}, {0.2f, 0.3f}, {0.1f, 0.2f}};
  // The common travel L is recovered from layer 0 and then predicts the others: L = 5 would move
  // layer 1 by (1, 1.5).
  const float bigL = l / 0.3f;
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(layers[i].Position().X(), 1 + bigL * factors[i][0], 1e-5f) << i;
    EXPECT_NEAR(layers[i].Position().Y(), 2 + bigL * factors[i][1], 1e-5f) << i;
    // X and Y are advanced from their starting values, but Z is overwritten: it began at 3.
    EXPECT_EQ(layers[i].Position().Z(), 0.0f) << i;
  }
  // Over a long run L stays within [0, 10).
  for (int32_t t = -3000000; t <= 3000000; t += 7919) {
    Glob().time = t;
    Matrix4P f = MIdentity, a = MIdentity, b = MIdentity, c = MIdentity;
    land().GetSeaWaveMatrices(f, a, b, c);
    // The layers start at the origin here, so X / 0.3 is L directly, for negative times too.
    const float lt = a.Position().X() / 0.3f;
    ASSERT_GE(lt, 0.0f) << t;
    ASSERT_LT(lt, 10.0f) << t;
  }
}

} // namespace seasurfacetest
