/*
 * Pins down the exact output of the random number helpers, so that a change in their arithmetic
 * shows up as a failure. Expected values are recomputed beside each call, either from constants
 * worked by hand or from a second generator with the same seed that is advanced in step. The
 * paired generators agree only while both make the same number of draws, so adding a call to one
 * side needs a matching call on the other. Limits of seeds, times and result ranges are covered as
 * well.
 */
#include "El/Math/random.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

TEST(HashRandom, RepeatableMultiplesOfOne32767th) {
  const float step = 1.0f / 32767;
  std::set<float> seen;
  for (int32_t seed : {0, 1, 2, 12345, -987654321, INT32_MAX, INT32_MIN}) {
    float a = HashRandom(seed);
    EXPECT_EQ(a, HashRandom(seed));
    EXPECT_GE(a, 0.0f);
    EXPECT_LE(a, 1.0f);
    // Recovers the whole number k behind the result and multiplies again. Exact equality holds
    // only if the function itself returns k * step with the same float step.
    float k = std::nearbyint(a / step);
    EXPECT_EQ(a, k * step) << seed;
    seen.insert(a);
  }
  // Seven seeds must give at least six different values, which leaves room for one collision.
  EXPECT_GT(seen.size(), 5u);
}

TEST(HashRandom, StepsOnSignedWrapAroundValues) {
  // Seed 0: 0 ^ 61 = 61; 61 * 9 = 549; 549 ^ (549 >> 4) = 549 ^ 34 = 519;
  // 519 * 0x27D4EB2D wraps; the low 15 bits decide the result.
  int32_t x = 519;
  // The multiplication is done unsigned because signed overflow is undefined. The cast back keeps
  // the bits, so the next shift sees the sign.
  x = static_cast<int32_t>(uint32_t(x) * 0x27D4EB2Du);
  x = x ^ (x >> 15);
  EXPECT_EQ(HashRandom(0), float(x & 0x7FFF) * (1.0f / 32767));
  // A negative seed shifts in ones (arithmetic shift): -1 ^ 61 ^ (-1 >> 16)
  // is 61, as for seed 0; a logical shift would give 0xFFFF there.
  EXPECT_EQ(HashRandom(-1), HashRandom(0));
}

TEST(RandomGenerator, LinearCongruentialSteps) {
  // The second argument is the starting state: 1 * 1103515245 + 12345 = 1103527590.
  RandomGenerator gen(0, 1);
  float f = gen.NextFloat();
  EXPECT_EQ(gen.State(), 1103527590);
  EXPECT_EQ(f, float(1103527590) * (1.0f / 2147483648.0f));
  // The same step written with the mod-2^31 multiplier.
  int64_t expected = (int64_t(1103527590) * 1103515245 + 12345) % 2147483648;
  gen.NextFloat();
  EXPECT_EQ(gen.State(), expected);
}

TEST(RandomGenerator, NeverReturnsOne) {
  // A state whose successor lies within 64 of 2^31 converts to 2^31.
  // Find s with s * 1103515245 + 12345 = 2^31 - 1 (mod 2^31): the multiplier
  // is odd, so it has an inverse mod 2^31.
  uint32_t inv = 1;
  // For an odd multiplier 1 is already right mod 2, and each pass doubles the number of correct
  // low bits: 2, 4, 8, 16, 32. Five passes therefore suffice.
  for (int i = 0; i < 5; ++i)
    inv *= 2 - 1103515245u * inv; // Newton iteration for the inverse mod 2^32
  // The mask reduces the solution mod 2^31, which also keeps the cast to int32_t non-negative.
  uint32_t s = ((0x7FFFFFFFu - 12345u) * inv) & 0x7FFFFFFFu;
  RandomGenerator gen(0, static_cast<int32_t>(s));
  float f = gen.NextFloat();
  EXPECT_EQ(gen.State(), 0x7FFFFFFF);
  // The state 2^31 - 1 rounds to 2^31 as a float, and times 2^-31 that would be exactly 1, so the
  // result has to be held below it.
  EXPECT_LT(f, 1.0f);
  RandomGenerator many(0, 77);
  for (int i = 0; i < 10000; ++i) {
    float v = many.NextFloat();
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(v, 1.0f);
  }
}

TEST(RandomGenerator, PlusMinusAndGauss) {
  RandomGenerator a(0, 42), b(0, 42);
  for (int i = 0; i < 100; ++i) {
    // Written in the order of operations that reproduces the result bit for bit; regrouping the
    // terms could change the rounding. With 10 and 3 the range is 7 up to, but not including, 13.
    float expected = b.NextFloat() * 3.0f * 2 + (10.0f - 3.0f);
    float v = a.PlusMinus(10, 3);
    EXPECT_EQ(v, expected);
    EXPECT_GE(v, 7.0f);
    EXPECT_LT(v, 13.0f);
  }
  RandomGenerator g(0, 5);
  for (int i = 0; i < 100; ++i) {
    // With all three arguments equal the range has no width, so the result must be that value
    // exactly.
    EXPECT_EQ(g.Gauss(2.5f, 2.5f, 2.5f), 2.5f);
    float v = g.Gauss(-1, 0, 4);
    EXPECT_GE(v, -1.0f);
    EXPECT_LE(v, 4.0f);
  }
}

TEST(HashMix3, FollowsTheMixingSteps) {
  auto reference = [](int32_t x, int32_t y, int32_t z) {
    // Differences and left shifts go through uint32_t so that they wrap. The right shifts in the
    // steps stay signed and copy the sign bit.
    auto s = [](int32_t a, int32_t b, int32_t c) { return int32_t(uint32_t(a) - uint32_t(b) - uint32_t(c)); };
    auto l = [](int32_t a, int n) { return int32_t(uint32_t(a) << n); };
    x = s(x, y, z) ^ (y >> 13);
    z = s(z, x, y) ^ l(x, 8);
    y = s(y, x, z) ^ (z >> 13);
    x = s(x, y, z) ^ (y >> 12);
    z = s(z, x, y) ^ l(x, 16);
    y = s(y, x, z) ^ (z >> 5);
    x = s(x, y, z) ^ (y >> 3);
    z = s(z, x, y) ^ l(x, 10);
    return s(y, x, z) ^ (z >> 15);
  };
  // First step by hand for (0, 0x2000, 0): x = -0x2000 ^ 1 = -8191.
  EXPECT_EQ(int32_t(uint32_t(0) - 0x2000u) ^ (0x2000 >> 13), -8191);
  // The extreme values make the subtractions wrap and the right shifts work on negative numbers.
  for (auto [x, y, z] : {std::tuple{0, 0, 0}, {1, 2, 3}, {-1, INT32_MIN, INT32_MAX}, {12345, -678, 9}})
    EXPECT_EQ(HashMix3(x, y, z), reference(x, y, z));
  EXPECT_NE(HashMix3(1, 2, 3), HashMix3(1, 3, 2));
}

TEST(MortonCode6, Interleaves) {
  // Bit i of the first argument lands at bit 11 - 2i and bit i of the second at 10 - 2i, so the
  // lowest input bits become the highest. For (5, 3), bits 0 and 2 go to 11 and 7, bits 0 and 1 to
  // 10 and 8, which gives 0xD80.
  EXPECT_EQ(MortonCode6(1, 0), 0x800);
  EXPECT_EQ(MortonCode6(0, 32), 1);
  EXPECT_EQ(MortonCode6(63, 63), 0xFFF);
  EXPECT_EQ(MortonCode6(5, 3), 0xD80);
  // Only the low six bits of each argument count: 69 & 63 = 5 and 131 & 63 = 3.
  EXPECT_EQ(MortonCode6(64 + 5, 128 + 3), 0xD80);
}

TEST(TimeDifferenceSeconds, NoOverflow) {
  // The true difference is 2^31 ms, one more than int32_t holds. Floats of this size are 0.25
  // apart, hence the wide tolerance.
  EXPECT_NEAR(TimeDifferenceSeconds(0x7FFFFFFF, -1), 2147483.648f, 0.5f);
  EXPECT_NEAR(TimeDifferenceSeconds(-1, 0x7FFFFFFF), -2147483.648f, 0.5f);
  EXPECT_EQ(TimeDifferenceSeconds(1500, 500), 1.0f);
}

TEST(RanmarGenerator, SelfTestAndSeedRange) {
  RanmarGenerator gen(1802, 9373);
  EXPECT_TRUE(gen.SelfTest());

  // Valid seeds run from 0 to 31328 for the first and from 0 to 30081 for the second. A generator
  // seeded outside them reports itself invalid and yields 0.
  RanmarGenerator bad(31329, 0);
  EXPECT_FALSE(bad.IsValid());
  EXPECT_EQ(bad.Uniform(), 0.0);
  RanmarGenerator negative(-1, 5);
  EXPECT_FALSE(negative.IsValid());
  RanmarGenerator edge(31328, 30081);
  EXPECT_TRUE(edge.IsValid());
  RanmarGenerator tooBigKl(0, 30082);
  EXPECT_FALSE(tooBigKl.IsValid());

  RanmarGenerator t;
  t.SeedFromTime();
  double u = t.Uniform();
  EXPECT_GE(u, 0.0);
  EXPECT_LT(u, 1.0);
}

TEST(RanmarGenerator, ArraysAndGauss) {
  RanmarGenerator a(100, 200), b(100, 200);
  double values[8];
  a.UniformArray(values, 8);
  for (double v : values)
    EXPECT_EQ(v, b.Uniform());
  // The null call must not draw numbers either, otherwise a would run ahead of b and the next
  // comparison would fail.
  a.UniformArray(nullptr, 8); // no output: nothing happens
  EXPECT_EQ(a.Uniform(), b.Uniform());

  // Gauss = (sum of n uniforms) * sigma * sqrt(12 / n) + mean - n * scale / 2.
  double g = a.Gauss(10, 2, 3);
  double sum = b.Uniform() + b.Uniform() + b.Uniform();
  // Here scale = 2 * sqrt(4) = 4, so the result is sum * 4 + 4. Three uniforms below 1 keep it
  // between 4 and 16, the bounds used for the array below.
  double scale = 2 * std::sqrt(12.0 / 3);
  EXPECT_DOUBLE_EQ(g, sum * scale + (10 - 3 * scale * 0.5));

  double gs[4];
  a.GaussArray(10, 2, 3, gs, 4);
  for (double v : gs) {
    EXPECT_GT(v, 10 - 1.5 * scale - 1e-9);
    EXPECT_LT(v, 10 + 1.5 * scale + 1e-9);
  }
  // A count of zero must be caught before the division 12 / n.
  EXPECT_EQ(a.Gauss(7, 1, 0), 7.0); // nothing to sum: the mean
}

} // namespace
