#include "El/Math/perlinNoise.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

TEST(ImprovedNoise, TableIsADoubledPermutation) {
  std::set<int32_t> values;
  for (int i = 0; i < 256; ++i) {
    values.insert(ImprovedNoise::Permutation(i));
    EXPECT_EQ(ImprovedNoise::Permutation(i), ImprovedNoise::Permutation(i + 256));
  }
  EXPECT_EQ(values.size(), 256u);
  EXPECT_EQ(*values.begin(), 0);
  EXPECT_EQ(*values.rbegin(), 255);
  EXPECT_EQ(ImprovedNoise::Permutation(0), 151);
  EXPECT_EQ(ImprovedNoise::Permutation(255), 180);
  ImprovedNoise::Init(); // refilling gives the same table
  EXPECT_EQ(ImprovedNoise::Permutation(0), 151);
}

TEST(ImprovedNoise, ZeroAtLatticePointsAndPeriodic) {
  EXPECT_EQ(ImprovedNoise::Noise(0, 0, 0), 0.0f);
  EXPECT_EQ(ImprovedNoise::Noise(1, 2, 3), 0.0f);
  EXPECT_EQ(ImprovedNoise::Noise(-7, 13, 255), 0.0f);
  // Fractions that stay exact after the shift by 256.
  for (float x = -3.25f; x < 3; x += 0.375f) {
    float y = 0.37f * x + 0.5f, z = 1.9f - x;
    EXPECT_EQ(ImprovedNoise::Noise(x + 256, y, z), ImprovedNoise::Noise(x, y, z)) << x;
  }
}

TEST(ImprovedNoise, ContinuousAcrossCellBordersAndBounded) {
  // Odd integers take the lower cell with offset 1; values just beside the
  // border must agree with it.
  for (float border : {1.0f, 2.0f, 3.0f, -1.0f}) {
    float at = ImprovedNoise::Noise(border, 0.3f, 0.6f);
    EXPECT_NEAR(ImprovedNoise::Noise(border - 1e-4f, 0.3f, 0.6f), at, 1e-3f);
    EXPECT_NEAR(ImprovedNoise::Noise(border + 1e-4f, 0.3f, 0.6f), at, 1e-3f);
  }
  float lo = 0, hi = 0;
  for (float x = 0; x < 8; x += 0.13f)
    for (float y = 0; y < 4; y += 0.29f) {
      float v = ImprovedNoise::Noise(x, y, 0.45f);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  EXPECT_GE(lo, -1.1f);
  EXPECT_LE(hi, 1.1f);
  EXPECT_LT(lo, -0.2f);
  EXPECT_GT(hi, 0.2f);
}

TEST(ImprovedNoise, Helpers) {
  EXPECT_EQ(NoiseFade(0), 0.0f);
  EXPECT_EQ(NoiseFade(1), 1.0f);
  EXPECT_EQ(NoiseFade(0.5f), 0.5f);
  EXPECT_EQ(NoiseLerp(0.25f, 4, 8), 5.0f);
  // The gradient choices: u from x or y, v from y, x or z, signs from bits 0 and 1.
  struct Case {
    int hash;
    float expected;
  };
  const float x = 1, y = 10, z = 100;
  const Case cases[] = {{0, x + y},  {1, -x + y}, {2, x - y},   {3, -x - y},   {4, x + z},   {7, -x - z},
                        {8, y + z},  {11, -y - z}, {12, y + x}, {13, -y + z}, {14, y - x},  {15, -y - z},
                        {16, x + y}};
  for (const Case &c : cases)
    EXPECT_EQ(NoiseGrad(c.hash, x, y, z), c.expected) << c.hash;
}

} // namespace
