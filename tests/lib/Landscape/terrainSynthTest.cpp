// Terrain synthesis beyond the map edge: stored heights inside, the blend
// with the edge continuation near the map, the generator farther out, block
// and rectangle fills against single heights, coarse steps, the direction
// range around direction 0 and the height bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "lib/Landscape/terrainSynth.hpp"

namespace {

constexpr int SynthSize = 256;
constexpr float SynthCell = 12.5f;

// A ramp with bumps: rising along x and z, and an uneven surface on top.
std::vector<float> SynthRampWithNoise(int width, int height) {
  std::vector<float> h(size_t(width) * height);
  for (int z = 0; z < height; ++z)
    for (int x = 0; x < width; ++x) {
      const uint32_t n = uint32_t(x) * 73856093u ^ uint32_t(z) * 19349663u;
      h[size_t(z) * width + x] = 0.2f * x + 0.05f * z + 3.0f * std::sin(x * 0.11f) * std::cos(z * 0.07f) +
                                 static_cast<float>(n % 1000) * 0.001f;
    }
  return h;
}

// The distance in units of the last place between two floats of one sign.
int64_t SynthUlps(float a, float b) {
  const int32_t ia = std::bit_cast<int32_t>(a), ib = std::bit_cast<int32_t>(b);
  return std::abs(int64_t(ia) - int64_t(ib));
}

class TerrainSynthTest : public ::testing::Test {
protected:
  void SetUp() override {
    heights = SynthRampWithNoise(SynthSize, SynthSize);
    ASSERT_TRUE(synth.Init(heights.data(), SynthSize, SynthSize, SynthCell));
  }
  float Stored(int x, int z) const { return heights[size_t(z) * SynthSize + x]; }
  std::vector<float> heights;
  TerrainSynth synth;
};

TEST_F(TerrainSynthTest, InsideTheGridTheStoredHeight) {
  for (int z : {0, 1, 100, 255})
    for (int x : {0, 37, 254, 255}) EXPECT_EQ(synth.GetHeight(x, z), Stored(x, z)) << x << "," << z;
}

TEST_F(TerrainSynthTest, FromTheBlendDistanceOnTheGeneratorHeight) {
  const TerrainSynthGenerator &generator = synth.GetGenerator();
  ASSERT_TRUE(generator.IsInitialized());
  for (int x : {-64, -65, -100, -128, -129, -500})
    for (int z : {0, 77, 255}) EXPECT_EQ(synth.GetHeight(x, z), generator.GetHeight(x, z)) << x << "," << z;
  // Beyond the other edges and the corners too.
  for (auto [x, z] : {std::pair{330, 10}, std::pair{10, -64}, std::pair{20, 320}, std::pair{-64, -1},
                      std::pair{-50, -50}, std::pair{400, 400}})
    EXPECT_EQ(synth.GetHeight(x, z), generator.GetHeight(x, z)) << x << "," << z;
}

TEST_F(TerrainSynthTest, NextToTheEdgeTheEdgeContinuesAlongItsSlope) {
  const float b = TerrainSynthWeight(1.0f / 64.0f);
  EXPECT_NEAR(b, 0.0056915f, 1e-7f);
  for (int z : {0, 50, 255}) {
    const float e = Stored(0, z), g = synth.SlopeLowX(z), s = synth.GetGenerator().GetHeight(-1, z);
    EXPECT_FLOAT_EQ(synth.GetHeight(-1, z), (e + g) * (1 - b) + s * b) << z;
    EXPECT_NEAR(synth.GetHeight(-1, z), e + g, 0.02f * std::fabs(s - e - g) + 1e-4f) << z;
  }
  // Beyond the high-z edge at distance 10.
  const float b10 = TerrainSynthWeight(10.0f / 64.0f);
  const float e = Stored(40, 255), g = synth.SlopeHighZ(40), s = synth.GetGenerator().GetHeight(40, 266);
  EXPECT_FLOAT_EQ(synth.GetHeight(40, 266), (e + 10 * g) * (1 - b10) + s * b10);
  // At a corner the distance is diagonal and the edge is the corner height.
  const float d = std::sqrt(3.0f * 3.0f + 4.0f * 4.0f);
  const float a = TerrainSynthWeight(std::atan2(4.0f, 3.0f) / 1.570796f);
  const float gc = a * synth.SlopeHighZ(255) + (1 - a) * synth.SlopeHighX(255);
  const float bc = TerrainSynthWeight(d / 64.0f), sc = synth.GetGenerator().GetHeight(259, 260);
  EXPECT_FLOAT_EQ(synth.GetHeight(259, 260), (Stored(255, 255) + d * gc) * (1 - bc) + sc * bc);
}

TEST(TerrainSynthSlopes, EachEdgeSlopeFollowsARampOutwards) {
  // Heights rise 0.5 per cell along x and fall 0.25 per cell along z: going
  // out at low x the ground falls 0.5 per cell, at high x it rises 0.5, at
  // low z it rises 0.25, at high z it falls 0.25.
  std::vector<float> h(64 * 48);
  for (int z = 0; z < 48; ++z)
    for (int x = 0; x < 64; ++x) h[size_t(z) * 64 + x] = 100 + 0.5f * x - 0.25f * z;
  TerrainSynth synth;
  ASSERT_TRUE(synth.Init(h.data(), 64, 48, 10));
  // The filters see a ramp of slope s as about 1.04 s.
  for (int i : {0, 20, 47}) {
    EXPECT_NEAR(synth.SlopeLowX(i), -0.5f, 0.03f) << i;
    EXPECT_NEAR(synth.SlopeHighX(i), 0.5f, 0.03f) << i;
  }
  for (int i : {0, 30, 63}) {
    EXPECT_NEAR(synth.SlopeLowZ(i), 0.25f, 0.015f) << i;
    EXPECT_NEAR(synth.SlopeHighZ(i), -0.25f, 0.015f) << i;
  }
}

TEST(TerrainSynthSlopes, AGridBelowFortyOneGetsZeroSlopes) {
  for (auto [w, h] : {std::pair{40, 40}, std::pair{40, 64}, std::pair{64, 12}, std::pair{1, 1}}) {
    std::vector<float> heights(size_t(w) * h);
    for (int i = 0; i < w * h; ++i) heights[i] = 0.5f * (i % w) + 0.3f * (i / w);
    TerrainSynth synth;
    ASSERT_TRUE(synth.Init(heights.data(), w, h, 10));
    for (int x = 0; x < w; ++x) {
      EXPECT_EQ(synth.SlopeLowZ(x), 0.0f);
      EXPECT_EQ(synth.SlopeHighZ(x), 0.0f);
    }
    for (int z = 0; z < h; ++z) {
      EXPECT_EQ(synth.SlopeLowX(z), 0.0f);
      EXPECT_EQ(synth.SlopeHighX(z), 0.0f);
    }
    // The blend starts from the edge height alone.
    const float b = TerrainSynthWeight(1.0f / 64.0f);
    EXPECT_FLOAT_EQ(synth.GetHeight(-1, 0), heights[0] * (1 - b) + synth.GetGenerator().GetHeight(-1, 0) * b);
    std::vector<float> block(128 * 128);
    EXPECT_TRUE(synth.GetBlock(block.data(), -128, 0, 1));
  }
  // 41 x 41 is the smallest grid with slopes.
  std::vector<float> heights(41 * 41);
  for (int i = 0; i < 41 * 41; ++i) heights[i] = 0.5f * (i % 41);
  TerrainSynth synth;
  ASSERT_TRUE(synth.Init(heights.data(), 41, 41, 10));
  EXPECT_NEAR(synth.SlopeHighX(3), 0.5f, 0.03f);
}

TEST(TerrainSynthInit, ASecondGridOfAnotherSizeGetsItsOwnSlopes) {
  std::vector<float> small(64 * 64, 1.0f), large(128 * 96);
  for (int i = 0; i < 128 * 96; ++i) large[i] = 0.5f * (i % 128);
  TerrainSynth synth;
  ASSERT_TRUE(synth.Init(small.data(), 64, 64, 10));
  ASSERT_TRUE(synth.Init(large.data(), 128, 96, 10));
  EXPECT_NEAR(synth.SlopeHighX(95), 0.5f, 0.03f);
  EXPECT_NEAR(synth.SlopeLowX(95), -0.5f, 0.03f);
  EXPECT_EQ(synth.SlopeHighZ(127), 0.0f);
}

TEST(TerrainSynthInit, NullHeightsAreRefused) {
  TerrainSynth synth;
  EXPECT_FALSE(synth.Init(nullptr, 64, 64, 10));
  std::vector<float> block(128 * 128);
  EXPECT_FALSE(synth.GetBlock(block.data(), -128, 0, 1));
  EXPECT_EQ(synth.GetGenerator().GetHeight(-500, 3), 0.0f);
}

TEST_F(TerrainSynthTest, BlocksTakeOnlyTheFiveSteps) {
  std::vector<float> block(128 * 128);
  for (int step : {0, -1, 3, 5, 32}) EXPECT_FALSE(synth.GetBlock(block.data(), -128, 0, step)) << step;
  // Corners off the 128 grid and rectangles outside the block.
  EXPECT_FALSE(synth.GetBlock(block.data(), -120, 0, 1));
  TerrainSynthRect outside;
  outside.x1 = 130;
  EXPECT_FALSE(synth.GetBlock(block.data(), -128, 0, 1, outside));
  // A four-wide octave needs counts that are multiples of 4.
  TerrainSynthRect odd;
  odd.x1 = 6;
  odd.z1 = 8;
  EXPECT_FALSE(synth.GetBlock(block.data(), -128, 0, 1, odd));
  // Step 8 runs no octave four wide.
  EXPECT_TRUE(synth.GetBlock(block.data(), -128, 0, 8, odd));
}

TEST_F(TerrainSynthTest, StepOneBlocksMatchSingleHeights) {
  std::vector<float> block(128 * 128);
  for (auto [bx, bz] : {std::pair{-128, 0}, std::pair{-128, -128}, std::pair{256, 128}, std::pair{0, -128},
                        std::pair{128, 256}, std::pair{-256, -384}, std::pair{0, 0}, std::pair{1280, -640}}) {
    ASSERT_TRUE(synth.GetBlock(block.data(), bx, bz, 1)) << bx << "," << bz;
    int64_t worst = 0;
    for (int j = 0; j < 128; ++j)
      for (int i = 0; i < 128; ++i)
        worst = std::max(worst, SynthUlps(block[j * 128 + i], synth.GetHeight(bx + i, bz + j)));
    EXPECT_LE(worst, 4) << bx << "," << bz;
  }
}

TEST_F(TerrainSynthTest, SubRectanglesAndFinerStepsMatchSingleHeights) {
  struct Case {
    int bx, bz, step;
    TerrainSynthRect rect;
  };
  const Case cases[] = {{-128, 0, 2, {0, 0, 128, 128}},
                        {-128, -128, 4, {4, 8, 68, 120}},
                        {256, 0, 1, {16, 32, 48, 40}},
                        {-256, 256, 2, {1, 3, 17, 35}}};
  std::vector<float> block(128 * 128);
  for (const Case &c : cases) {
    ASSERT_TRUE(synth.GetBlock(block.data(), c.bx, c.bz, c.step, c.rect)) << c.bx << "," << c.bz;
    const int countX = (c.rect.x1 - c.rect.x0 + c.step - 1) / c.step,
              countZ = (c.rect.z1 - c.rect.z0 + c.step - 1) / c.step;
    for (int j = 0; j < countZ; ++j)
      for (int i = 0; i < countX; ++i) {
        const int x = c.bx + c.rect.x0 + i * c.step, z = c.bz + c.rect.z0 + j * c.step;
        ASSERT_LE(SynthUlps(block[j * countX + i], synth.GetHeight(x, z)), 4) << x << "," << z;
      }
  }
}

TEST_F(TerrainSynthTest, CoarseStepsSkipTheFineOctaves) {
  const TerrainSynthGenerator &generator = synth.GetGenerator();
  std::vector<float> block(16 * 16);
  struct Case {
    int step, lastOctave;
  };
  for (const Case &c : {Case{8, 3}, Case{16, 1}}) {
    ASSERT_TRUE(synth.GetBlock(block.data(), -512, 384, c.step));
    const int n = 128 / c.step;
    int differsFromFull = 0;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const int x = -512 + i * c.step, z = 384 + j * c.step;
        ASSERT_LE(SynthUlps(block[j * n + i], generator.GetHeight(x, z, c.lastOctave)), 4) << x << "," << z;
        differsFromFull += block[j * n + i] != generator.GetHeight(x, z);
      }
    // The samples lie on the lattice of the skipped octaves only at their
    // corners, so most differ from the full height.
    EXPECT_GT(differsFromFull, n * n / 2) << c.step;
  }
}

TEST_F(TerrainSynthTest, RectanglesAcrossBlocksMatchSingleHeights) {
  struct Case {
    int x, z, width, height, step;
  };
  for (const Case &c : {Case{-64, -64, 128, 128, 1}, Case{200, -24, 112, 48, 2}, Case{-16, 240, 16, 16, 1},
                        Case{-400, 100, 128, 64, 8}}) {
    const int countX = (c.width + c.step - 1) / c.step, countZ = (c.height + c.step - 1) / c.step;
    std::vector<float> values(size_t(countX) * countZ);
    ASSERT_TRUE(synth.GetRect(values.data(), c.x, c.z, c.width, c.height, c.step)) << c.x << "," << c.z;
    for (int j = 0; j < countZ; ++j)
      for (int i = 0; i < countX; ++i) {
        const int x = c.x + i * c.step, z = c.z + j * c.step;
        // The coarse case lies wholly beyond the blend.
        const float expected =
            c.step >= 8 ? synth.GetGenerator().GetHeight(x, z, TerrainSynthGenerator::LastOctaveForStep(c.step))
                        : synth.GetHeight(x, z);
        ASSERT_LE(SynthUlps(values[j * countX + i], expected), 4) << x << "," << z;
      }
  }
  std::vector<float> values(200 * 200);
  EXPECT_FALSE(synth.GetRect(values.data(), 0, 0, 129, 16, 1));
  EXPECT_FALSE(synth.GetRect(values.data(), -3, -3, 6, 8, 1)); // parts of 3 samples
}

TEST_F(TerrainSynthTest, ARangeAcrossDirectionZeroScansOnlyTheIndicesAroundIt) {
  const TerrainSynthGenerator &generator = synth.GetGenerator();
  // To the right of the centre (128, 128), across the positive x axis.
  const int x0 = 400, z0 = 110, x1 = 420, z1 = 150;
  // The corners below the axis have indices just under 512, those above
  // just over 0.
  int low = 512, high = -1;
  for (auto [x, z] : {std::pair{x0, z0}, std::pair{x1, z0}, std::pair{x0, z1}, std::pair{x1, z1}}) {
    const int k = generator.DirectionIndex(x, z);
    if (k > 256)
      low = std::min(low, k);
    else
      high = std::max(high, k);
  }
  ASSERT_GT(low, 490);
  ASSERT_LT(high, 20);
  float expectedLo = 3.4e38f, expectedHi = -3.4e38f;
  for (int i = low; i <= high + 512; ++i) {
    expectedLo = std::min(expectedLo, generator.Lower(i & 511));
    expectedHi = std::max(expectedHi, generator.Upper(i & 511));
  }
  float lo, hi;
  generator.GetRange(x0, z0, x1, z1, lo, hi);
  EXPECT_EQ(lo, expectedLo);
  EXPECT_EQ(hi, expectedHi);
  // The ramp rises along x: the directions towards low x hold lower ground
  // than any seen across direction 0.
  EXPECT_LT(generator.Lower(256), lo);
}

TEST_F(TerrainSynthTest, EstimatesBoundTheBlocksBeyondTheBlend) {
  std::vector<float> block(128 * 128);
  for (auto [bx, bz] : {std::pair{-256, -256}, std::pair{-256, 0}, std::pair{384, 128}, std::pair{0, 384},
                        std::pair{512, 512}, std::pair{-640, 128}}) {
    ASSERT_TRUE(synth.GetBlock(block.data(), bx, bz, 1));
    const float top = synth.GetMaxEstimate(bx, bz, bx + 128, bz + 128);
    const float bottom = synth.GetMinEstimate(bx, bz, bx + 128, bz + 128);
    const auto [lowest, highest] = std::minmax_element(block.begin(), block.end());
    EXPECT_LE(*highest, top) << bx << "," << bz;
    EXPECT_GE(*lowest, bottom) << bx << "," << bz;
  }
}

} // namespace
