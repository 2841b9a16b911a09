/*
 * Tests small float and integer helpers at the inputs where a plain implementation goes wrong:
 * rounding ties, NaN, signed zero, negative remainders and the ends of the integer range. Most
 * tests are tables or single calls with exact results. The root comparison is instead checked
 * against std::sqrt over special values, neighbouring floats and seeded random bit patterns.
 */
#include "El/Math/scalarHelpers.hpp"

#include <gtest/gtest.h>

#include <cfenv>
#include <limits>
#include <random>
#include <vector>

namespace {

TEST(RoundToInt, TiesGoToEven) {
  struct Case {
    float x;
    int expected;
  };
  // 0.49999997f is the largest float below 0.5; adding 0.5 to it in float gives 1, so rounding by
  // adding a half and truncating fails here. 4194303 is 2^22 - 1: up to there a sum with 1.5 *
  // 2^23 stays between 2^23 and 2^24, where neighbouring floats are exactly 1 apart.
  const Case cases[] = {
      {2.5f, 2},     {3.5f, 4},     {-2.5f, -2},   {-3.5f, -4},  {254.5f, 254}, {0.0f, 0},
      {0.49999997f, 0}, {-0.7f, -1}, {1.2f, 1},    {4194303.0f, 4194303}, {-4194303.0f, -4194303},
      // The floor idiom RoundToInt(x - 0.5) loses one at odd integers.
      {255 - 0.5f, 254}, {254 - 0.5f, 254},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(RoundToInt(c.x), c.expected) << c.x;
    EXPECT_EQ(RoundToIntD(c.x), c.expected) << c.x;
  }
}

TEST(RoundToIntD, SumIsRoundedToFloatFirst) {
  // 2.5 + 2^-31 is nearer to 3, but its sum with 1.5 * 2^23 rounds to the
  // tie ...914.5 in double, which then goes to even as a float.
  EXPECT_EQ(RoundToIntD(2.5 + std::ldexp(1.0, -31)), 2);
  // Near 1.5 * 2^23 doubles are 2^-29 apart, about 1.9e-9. An excess of 1e-7 survives the sum and
  // lifts it above the tie, while 2^-31 is lost.
  EXPECT_EQ(RoundToIntD(2.5000001), 3);
  EXPECT_EQ(RoundToIntD(-2.5), -2);
}

TEST(ScalarHelpers, MinMaxAndUnordered) {
  float nan = std::numeric_limits<float>::quiet_NaN();
  // A comparison with NaN is false, and the helpers then return their second argument. The order
  // of the arguments therefore decides whether a NaN is dropped or passed on.
  EXPECT_EQ(MaxFloat(nan, 1), 1);
  EXPECT_TRUE(std::isnan(MaxFloat(1, nan)));
  EXPECT_EQ(MinFloat(nan, 1), 1);
  EXPECT_EQ(MaxFloat(2, 3), 3);
  EXPECT_EQ(MinFloat(2, 3), 2);
}

TEST(ScalarHelpers, SaturateAndClamp) {
  float v = 5;
  ClampFloat(v, 0, 1);
  EXPECT_EQ(v, 1);
  v = -1;
  ClampFloat(v, 0, 1);
  EXPECT_EQ(v, 0);
  v = 0.5f;
  ClampFloat(v, 1, 0); // min > max: the result is max
  EXPECT_EQ(v, 0);

  float s = 2;
  // The Saturate helpers change their first argument in place: Max raises it to at least the
  // second, Min lowers it to at most the second.
  SaturateMax(s, 3);
  EXPECT_EQ(s, 3);
  SaturateMax(s, 1);
  EXPECT_EQ(s, 3);
  SaturateMin(s, 1);
  EXPECT_EQ(s, 1);
  int i = 4;
  SaturateMaxInt(i, 7);
  EXPECT_EQ(i, 7);
}

TEST(ScalarHelpers, InverseAndSquare) {
  // The sign of a zero picks the sign of the infinity, although 0.0f == -0.0f.
  EXPECT_EQ(Inverse(0.0f), std::numeric_limits<float>::infinity());
  EXPECT_EQ(Inverse(-0.0f), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(Inverse(4.0f), 0.25f);
  EXPECT_EQ(Square(-3.0f), 9.0f);
}

TEST(ScalarHelpers, IsPowerOfTwo) {
  for (int32_t v : {1, 2, 4, 1024, INT32_C(1) << 30}) EXPECT_TRUE(IsPowerOfTwo(v)) << v;
  // INT32_MIN has a single bit set, and 0 passes the usual v & (v - 1) test, so both need the
  // check for a positive value.
  for (int32_t v : {0, -1, -2, 3, 6, 1023, INT32_MIN, INT32_MAX}) EXPECT_FALSE(IsPowerOfTwo(v)) << v;
}

TEST(ScalarHelpers, PositiveModRoundsTheDivisionDown) {
  struct Case {
    // The result lies in 0 to m - 1 also for negative a: -13 = -2 * 8 + 3 gives 3, where the %
    // operator gives -5. INT32_MIN with 3 gives 1, since -715827883 * 3 = -2147483649.
    int a, m, mod;
  } const cases[] = {{0, 8, 0},   {5, 8, 5},   {8, 8, 0},  {13, 8, 5},  {-1, 8, 7},  {-8, 8, 0},
                     {-9, 8, 7},  {-13, 8, 3}, {7, 1, 0},  {-7, 1, 0},  {-1, 3, 2},  {INT32_MIN, 8, 0},
                     {INT32_MIN, 3, 1}, {INT32_MAX, 8, 7}};
  for (const Case &c : cases) EXPECT_EQ(PositiveMod(c.a, c.m), c.mod) << c.a << " mod " << c.m;
}

TEST(ScalarHelpers, ExpFloat) {
  EXPECT_EQ(ExpFloat(0), 1.0f);
  EXPECT_EQ(ExpFloat(1), 2.7182817f);
  EXPECT_NEAR(ExpFloat(-3.25f), std::exp(-3.25), 1e-7);
  // Compared as a ratio because exp(20.5) is about 8e8, where an absolute tolerance of 1e-6 is
  // finer than a float can resolve.
  EXPECT_NEAR(ExpFloat(20.5f) / std::exp(20.5), 1.0, 1e-6);
  EXPECT_EQ(ExpFloat(1000), std::numeric_limits<float>::infinity());
  EXPECT_EQ(ExpFloat(-1000), 0.0f);
  EXPECT_TRUE(std::isnan(ExpFloat(std::numeric_limits<float>::quiet_NaN())));
}

// Against the root itself: every special value, squares on both sides of
// each limit's rounding boundary, and random bit patterns over all
// exponents.
TEST(ScalarHelpers, RootIsBelowAnswersAsTheRoot) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float specials[] = {0.0f, -0.0f, inf, -inf, nan, std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::min(), std::numeric_limits<float>::max(), 1.0f, 2.0f,
                            0.25f, -1.0f, 3.0f, 1e-30f, 1e30f};
  int mismatches = 0;
  auto check = [&](float square, float limit) {
    // The strict comparison with the rounded float root is the definition being matched. With a
    // NaN on either side it is false, and so is it for a negative square, whose root is NaN.
    if (RootIsBelow(square, limit) != (limit > std::sqrt(square))) {
      // Reports the first ten mismatches in detail and only counts the rest, so a broken version
      // does not flood the output.
      if (++mismatches <= 10) ADD_FAILURE() << "square " << square << " limit " << limit;
    }
  };
  std::vector<float> limits(std::begin(specials), std::end(specials));
  std::mt19937 random(156);
  // Clearing the top bit makes the value non-negative. Patterns with all exponent bits set become
  // infinity or NaN and are skipped in the loop below. The fixed seed repeats the same values on
  // each run.
  for (int i = 0; i < 20000; ++i) limits.push_back(std::bit_cast<float>(uint32_t(random()) & 0x7FFFFFFFu));
  for (float a : specials)
    for (float b : specials) check(a, b);
  for (const float limit : limits) {
    // Written as a negation so that NaN is skipped together with zero and negative limits.
    if (!(limit > 0.0f) || std::isinf(limit)) continue;
    // The squares around the boundary: the float nearest the midpoint's
    // square and a few on either side, and those around the limit's square.
    const double below = std::nextafter(limit, 0.0f);
    // Roots below this midpoint round to a float under the limit, so the answer flips at its
    // square. The midpoint of two neighbouring floats needs at most 25 bits and its square 50, so
    // both are exact in double.
    const double midpoint = (double(limit) + below) * 0.5;
    for (const double around : {midpoint * midpoint, double(limit) * double(limit)}) {
      float square = float(around);
      // Four steps down followed by nine checks going up cover the centre value and four floats on
      // each side.
      for (int k = 0; k < 4; ++k) square = std::nextafter(square, 0.0f);
      for (int k = 0; k < 9; ++k, square = std::nextafter(square, inf)) check(square, limit);
    }
    for (float s : specials) check(s, limit);
    check(std::bit_cast<float>(uint32_t(random()) & 0x7FFFFFFFu), limit);
  }
  EXPECT_EQ(mismatches, 0);
}

} // namespace
