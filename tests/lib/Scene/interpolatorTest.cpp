// Transforms through key frames: the segment scan, the linear blend, the
// natural spline and the rules for too few keys and repeated times.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lib/Scene/interpolator.hpp"

namespace interpolatortest {
namespace {

// A transform whose twelve elements are base, base + 1, ... in element
// order, so every element differs.
Matrix4P CountingMatrix(float base) {
  Matrix4P m;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) m.Set(r, c) = base + float(r + 3 * c);
  return m;
}

// The identity with the position's x set.
Matrix4P AtX(float x) {
  Matrix4P m = MIdentity;
  m.SetPosition(Vector3P(x, 0, 0));
  return m;
}

float MaxDifference(const Matrix4P &a, const Matrix4P &b) {
  float most = 0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) most = std::fmax(most, std::fabs(a.Get(r, c) - b.Get(r, c)));
  return most;
}

TEST(KeySegmentIndex, FourAtATimeGivesThePlainScansIndex) {
  const float all[] = {-2, 0, 0.5f, 1, 1, 3, 4, 7, 7.5f};
  for (int n : {1, 3, 4, 5, 9}) {
    std::vector<float> probes = {-10, 100, NAN};
    for (int i = 0; i < n; ++i) probes.insert(probes.end(), {all[i], all[i] - 0.25f, all[i] + 0.25f});
    for (float t : probes) {
      int plain = 0;
      while (plain < n && all[plain] < t) ++plain;
      EXPECT_EQ(KeySegmentIndex(all, n, t), plain) << n << " keys, t " << t;
    }
  }
  // Times out of order are scanned the same way too.
  const float unordered[] = {0, 5, 1, 2, 3, 9};
  EXPECT_EQ(KeySegmentIndex(unordered, 6, 4), 1);
}

TEST(Interpolator, LinearBlendsNeighbouringKeysAndHoldsTheEnds) {
  const Matrix4P keys[] = {AtX(0), AtX(4)};
  const float times[] = {0, 1};
  const InterpolatorLinear linear(keys, times, 2);
  EXPECT_EQ(linear.Evaluate(0.25f), AtX(1));
  EXPECT_EQ(linear.Evaluate(-1), keys[0]);
  EXPECT_EQ(linear.Evaluate(5), keys[1]);
  EXPECT_EQ(linear.FirstTime(), 0);
  EXPECT_EQ(linear.LastTime(), 1);
}

TEST(Interpolator, BothClassesPassExactlyThroughEveryKey) {
  const Matrix4P keys[] = {CountingMatrix(0.3f), CountingMatrix(-7.1f), CountingMatrix(2.9f), CountingMatrix(11)};
  const float times[] = {0.5f, 1.7f, 2.2f, 6};
  const InterpolatorLinear linear(keys, times, 4);
  const InterpolatorSpline spline(keys, times, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(linear.Evaluate(times[i]), keys[i]) << i;
    EXPECT_EQ(spline.Evaluate(times[i]), keys[i]) << i;
  }
  EXPECT_EQ(spline.Evaluate(-100), keys[0]);
  EXPECT_EQ(spline.Evaluate(100), keys[3]);
  EXPECT_EQ(spline.FirstTime(), 0.5f);
  EXPECT_EQ(spline.LastTime(), 6);
}

TEST(Interpolator, SplineSolvesTheNaturalSpline) {
  const Matrix4P keys[] = {AtX(0), AtX(1), AtX(0)};
  const float times[] = {0, 1, 2};
  const InterpolatorSpline spline(keys, times, 3);
  ASSERT_EQ(spline.SecondDerivatives().size(), 3u);
  EXPECT_EQ(spline.SecondDerivatives()[0].Position().X(), 0);
  EXPECT_EQ(spline.SecondDerivatives()[1].Position().X(), -3);
  EXPECT_EQ(spline.SecondDerivatives()[2].Position().X(), 0);
  // The orientation is the same in every key: no curvature there.
  EXPECT_EQ(spline.SecondDerivatives()[1].Orientation(), M3Zero);
  EXPECT_EQ(spline.Evaluate(0.5f).Position().X(), 0.6875f);
  EXPECT_EQ(spline.Evaluate(0.5f).Orientation(), M3Identity);
}

TEST(Interpolator, SplineSlopeIsContinuousAcrossUnevenKeys) {
  const float xs[] = {0, 2, -1, 3, 1};
  const float times[] = {0, 1, 3, 4, 7};
  std::vector<Matrix4P> keys;
  for (float x : xs) keys.push_back(AtX(x));
  const InterpolatorSpline spline(keys.data(), times, 5);
  const auto x = [&](float t) { return spline.Evaluate(t).Position().X(); };
  const float e = 1e-3f;
  for (int i = 1; i < 4; ++i) {
    const float t = times[i];
    const float before = (x(t) - x(t - e)) / e, after = (x(t + e) - x(t)) / e;
    EXPECT_NEAR(before, after, 0.02f) << "key " << i;
  }
  // Natural ends: no curvature at the first and the last key.
  EXPECT_EQ(spline.SecondDerivatives().front(), MZero);
  EXPECT_EQ(spline.SecondDerivatives().back(), MZero);
}

TEST(Interpolator, SplineOfTwoKeysIsTheLinearBlend) {
  const Matrix4P keys[] = {CountingMatrix(1), CountingMatrix(-3.5f)};
  const float times[] = {2, 5};
  const InterpolatorLinear linear(keys, times, 2);
  const InterpolatorSpline spline(keys, times, 2);
  for (float t = 1.5f; t <= 5.5f; t += 0.125f)
    EXPECT_LE(MaxDifference(spline.Evaluate(t), linear.Evaluate(t)), 1e-6f) << t;
}

TEST(Interpolator, LinearBlendOfRotationsIsNotNormalised) {
  Matrix4P turned = MIdentity;
  turned.SetRotationY(1.5707964f);
  const Matrix4P keys[] = {MIdentity, turned};
  const float times[] = {0, 1};
  const Matrix4P half = InterpolatorLinear(keys, times, 2).Evaluate(0.5f);
  EXPECT_FLOAT_EQ(half.DirectionAside().Size(), 0.70710677f);
  EXPECT_FLOAT_EQ(half.Direction().Size(), 0.70710677f);
  EXPECT_EQ(half.DirectionUp(), VUp);
}

TEST(Interpolator, TooFewKeysAndRepeatedTimesStayFinite) {
  // No keys: the identity, times 0, nothing held.
  const InterpolatorLinear noLinear(nullptr, nullptr, 0);
  const InterpolatorSpline noSpline(nullptr, nullptr, 0);
  for (const M4Function *f : {static_cast<const M4Function *>(&noLinear), static_cast<const M4Function *>(&noSpline)}) {
    EXPECT_EQ(f->Evaluate(3), MIdentity);
    EXPECT_EQ(f->FirstTime(), 0);
    EXPECT_EQ(f->LastTime(), 0);
  }
  EXPECT_EQ(noSpline.SecondDerivatives().capacity(), 0u);

  // One key: that key at every time.
  const Matrix4P one[] = {CountingMatrix(4)};
  const float oneTime[] = {2};
  const InterpolatorLinear oneLinear(one, oneTime, 1);
  const InterpolatorSpline oneSpline(one, oneTime, 1);
  for (float t : {-1.0f, 2.0f, 9.0f}) {
    EXPECT_EQ(oneLinear.Evaluate(t), one[0]) << t;
    EXPECT_EQ(oneSpline.Evaluate(t), one[0]) << t;
  }
  EXPECT_EQ(oneSpline.FirstTime(), 2);
  EXPECT_EQ(oneSpline.LastTime(), 2);

  // A repeated time: the spline falls back to the linear blend.
  const Matrix4P keys[] = {AtX(0), AtX(1), AtX(5), AtX(2)};
  const float times[] = {0, 1, 1, 2};
  const InterpolatorLinear linear(keys, times, 4);
  const InterpolatorSpline spline(keys, times, 4);
  for (const Matrix4P &second : spline.SecondDerivatives()) EXPECT_EQ(second, MZero);
  for (float t = -0.5f; t <= 2.5f; t += 0.0625f) {
    EXPECT_TRUE(linear.Evaluate(t).IsFinite()) << t;
    EXPECT_TRUE(spline.Evaluate(t).IsFinite()) << t;
    EXPECT_LE(MaxDifference(spline.Evaluate(t), linear.Evaluate(t)), 1e-6f) << t;
  }
  // At the repeated time the first of the two keys is reached.
  EXPECT_EQ(linear.Evaluate(1), keys[1]);
}

} // namespace
} // namespace interpolatortest
