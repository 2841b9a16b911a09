/*
 * Checks the table-based inverse square root, clamped interpolation, angle wrapping and the
 * finite-number check. The table is tested first against its build rule, then through the estimate
 * that reads it and the more accurate InvSqrt. Results that must match to the bit use exact
 * comparison, the others a tolerance. The finite-number test swaps the global frame functions to
 * catch reports and puts them back before it checks anything.
 */
#include "El/Math/fastScalar.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Es/Framework/appFrame.hpp"

namespace {

TEST(InvSqrtTable, FollowsTheBuildRule) {
  // Independent check of every entry: 1/sqrt(f) rounded to a float, the
  // upper 16 mantissa bits with rounding, entry 4096 overwritten.
  for (int i = 0; i < InvSqrtTableSize; ++i) {
    // Entry 0 stands for f = 0.5 and entry 4096 for f = 1.0. There y is 1.0 as well, whose
    // mantissa bits are all zero, so the plain rule would give 0 where the table holds 0xFFFF.
    float f = std::bit_cast<float>((uint32_t(i) | 0x7E000u) << 11);
    float y = static_cast<float>(1.0 / std::sqrt(static_cast<double>(f)));
    uint16_t expected = i == 4096 ? 0xFFFF : static_cast<uint16_t>((std::bit_cast<uint32_t>(y) + 32) >> 7);
    ASSERT_EQ(InvSqrtTable.entries[i], expected) << "entry " << i;
  }
  std::vector<uint16_t> built(InvSqrtTableSize);
  BuildInvSqrtTable(built.data());
  EXPECT_TRUE(std::equal(built.begin(), built.end(), InvSqrtTable.entries));
}

TEST(InvSqrt, KnownValues) {
  // 1.0 reads entry 4096, and its 0xFFFF makes the estimate 2^-17 short of 1. InvSqrt must remove
  // that error completely.
  EXPECT_EQ(InvSqrtEstimate(1.0f), 0.99999237f);
  EXPECT_EQ(InvSqrt(1.0f), 1.0f);
  EXPECT_EQ(InvSqrt(4.0f), 0.5f);
  EXPECT_EQ(InvSqrt(0.25f), 2.0f);
  EXPECT_EQ(InvSqrt(2.0f), 0.70710677f);
}

// The low 11 bits of the float don't reach the table index: 0x40490000 to 0x404907FF share an
// entry and 0x40490800 starts the next.
TEST(InvSqrt, EstimateIgnoresLowMantissaBits) {
  float a = std::bit_cast<float>(0x40490000u);
  float b = std::bit_cast<float>(0x404907FFu);
  EXPECT_EQ(InvSqrtEstimate(a), InvSqrtEstimate(b));
  EXPECT_NE(InvSqrtEstimate(a), InvSqrtEstimate(std::bit_cast<float>(0x40490800u)));
}

TEST(InvSqrt, AccurateOverManyMagnitudes) {
  for (float x = 1e-30f; x < 1e30f; x *= 1.37f) {
    double exact = 1.0 / std::sqrt(static_cast<double>(x));
    // Dividing by the exact value makes the tolerance relative, so one limit serves for all
    // magnitudes.
    EXPECT_NEAR(InvSqrtEstimate(x) / exact, 1.0, 1.3e-4) << x;
    EXPECT_NEAR(InvSqrt(x) / exact, 1.0, 1.2e-7) << x;
  }
}

TEST(InterpolateClamped, Table) {
  EXPECT_EQ(InterpolateClamped(5, 0, 10, 100, 200), 150);
  EXPECT_EQ(InterpolateClamped(-1, 0, 10, 100, 200), 100);
  EXPECT_EQ(InterpolateClamped(10, 0, 10, 100, 200), 200);
  // x0 >= x1: y0 up to x0, y1 above.
  EXPECT_EQ(InterpolateClamped(3, 5, 1, 7, 9), 7);
  EXPECT_EQ(InterpolateClamped(6, 5, 1, 7, 9), 9);
}

TEST(AngleDifference, WrapsIntoPiRange) {
  // 3 - (-3) = 6 is more than pi, so one turn comes off and leaves about -0.283.
  EXPECT_NEAR(AngleDifference(3, -3), 6 - 2 * 3.14159265358979, 1e-6);
  EXPECT_EQ(AngleDifference(0.5f, 0.25f), 0.25f);
  EXPECT_EQ(AngleDifference(3.1415927f, 0), 3.1415927f); // exactly pi is kept
  EXPECT_NEAR(AngleDifference(-3, 3), -6 + 2 * 3.14159265358979, 1e-6);
  EXPECT_NEAR(AngleDifference(20, 0), 20 - 6 * 3.14159265358979, 1e-5);
  EXPECT_NEAR(AngleDifference(0, 20), -20 + 6 * 3.14159265358979, 1e-5);
  for (float d = -50; d < 50; d += 0.37f) {
    float r = AngleDifference(d, 0);
    EXPECT_LE(std::fabs(r), 3.1415927f) << d;
    // The wrapped angle may differ from d only by whole turns, so the remainder over 2 pi must be
    // near zero.
    EXPECT_NEAR(std::remainder(double(d) - r, 2 * 3.14159265358979), 0, 1e-5) << d;
  }
}

// Keeps each report as formatted text, cut to 511 characters.
class ReportCapture : public AppFrameFunctions {
public:
  std::vector<std::string> lines;
  void ReportLine(const char *format, va_list argptr) override {
    char buf[512];
    vsnprintf(buf, sizeof buf, format, argptr);
    lines.push_back(buf);
  }
};

TEST(CheckFiniteNumber, ReportsOnlyNonFinite) {
  ReportCapture capture;
  AppFrameFunctions *old = GFrameFunctions;
  GFrameFunctions = &capture;
  bool inf = CheckFiniteNumber(std::numeric_limits<float>::infinity());
  bool ninf = CheckFiniteNumber(-std::numeric_limits<float>::infinity());
  bool nan = CheckFiniteNumber(std::numeric_limits<float>::quiet_NaN());
  bool zero = CheckFiniteNumber(0);
  bool denormal = CheckFiniteNumber(std::numeric_limits<float>::denorm_min());
  bool big = CheckFiniteNumber(std::numeric_limits<float>::max());
  // Restored before the first check, since a failing ASSERT leaves the test early and would leave
  // the global pointing at a dead local.
  GFrameFunctions = old;
  EXPECT_FALSE(inf);
  EXPECT_FALSE(ninf);
  EXPECT_FALSE(nan);
  EXPECT_TRUE(zero);
  EXPECT_TRUE(denormal);
  EXPECT_TRUE(big);
  ASSERT_EQ(capture.lines.size(), 3u);
  EXPECT_EQ(capture.lines[0].rfind("Non-finite number ", 0), 0u);
  EXPECT_EQ(capture.lines[0], "Non-finite number inf");
}

} // namespace
