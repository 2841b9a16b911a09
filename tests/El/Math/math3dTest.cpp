/*
 * Checks the vector and matrix classes: normalizing, distances, boxes, building frames from two
 * directions, rotations, scale measures and products. Matrix columns are read as aside, up and
 * direction, with a position as the fourth column in Matrix4P. Many cases feed zero, tiny or
 * parallel input, where the result must be a defined value rather than NaN. Exact comparison is
 * used where the arithmetic must give the very same floats, and a tolerance where rounding may
 * differ.
 */
#include "El/Math/math3dP.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Es/Framework/appFrame.hpp"

namespace {

// A tolerance of 0 asks for exact equality, under which 0 and -0 still count as equal.
void ExpectVector(const Vector3P &v, float x, float y, float z, float tol = 0) {
  if (tol == 0) {
    EXPECT_EQ(v.X(), x);
    EXPECT_EQ(v.Y(), y);
    EXPECT_EQ(v.Z(), z);
  } else {
    EXPECT_NEAR(v.X(), x, tol);
    EXPECT_NEAR(v.Y(), y, tol);
    EXPECT_NEAR(v.Z(), z, tol);
  }
}

TEST(Vector3P, NormalizeFamily) {
  ExpectVector(Vector3P(0, 0, 0).Normalized(), 0, 0, 0);
  ExpectVector(Vector3P(3, 0, 4).Normalized(), 0.6f, 0, 0.8f, 1e-7f);

  Vector3P v(3, 0, 4);
  // Returns the length from before the change, sqrt(9 + 16) = 5.
  EXPECT_EQ(v.NormalizeSize(), 5.0f);
  ExpectVector(v, 0.6f, 0, 0.8f, 1e-7f);

  // Squared length 1e-39 is below the smallest normal float: left alone.
  float tiny = std::sqrt(1e-39f);
  Vector3P t(tiny, 0, 0);
  // The vector isn't zero, yet 0 is returned, so a result of 0 tells the caller that the vector
  // was not normalized.
  EXPECT_EQ(t.NormalizeSize(), 0.0f);
  EXPECT_EQ(t.X(), tiny);
  t.Normalize();
  EXPECT_EQ(t.X(), tiny);
  EXPECT_EQ(t.Normalized().X(), tiny);
}

TEST(Vector3P, DistanceAndCosine) {
  Vector3P a(1, 2, 3);
  EXPECT_EQ(a.Distance(a), 0.0f);
  EXPECT_NEAR(a.Distance(Vector3P(4, 6, 3)), 5.0f, 1e-6f);
  EXPECT_EQ(a.Distance2(Vector3P(4, 6, 3)), 25.0f);
  // A zero vector has no angle, and the cosine is given as 0 instead of dividing by zero.
  EXPECT_EQ(Vector3P(0, 0, 0).CosAngle(a), 0.0f);
  EXPECT_NEAR(Vector3P(1, 0, 0).CosAngle(Vector3P(1, 1, 0)), 0.70710677f, 1e-7f);
  EXPECT_NEAR(Vector3P(2, 0, 0).CosAngle(Vector3P(-5, 0, 0)), -1.0f, 1e-7f);
  // Both vectors so short that the product of their squared lengths falls
  // below the normal range: the cosine is still right.
  EXPECT_NEAR(Vector3P(1e-10f, 0, 0).CosAngle(Vector3P(1e-10f, 1e-10f, 0)), 0.70710677f, 1e-6f);
}

TEST(Vector3P, ProjectMultiplyTransposedAndBoxes) {
  Vector3P r;
  // The length of the target doesn't matter: the dot product 8 over the squared length 4 gives 2,
  // and 2 * (0, 2, 0) = (0, 4, 0).
  Vector3P(3, 4, 5).Project(r, Vector3P(0, 2, 0));
  ExpectVector(r, 0, 4, 0);

  Matrix3P m;
  m.SetRotationZ(0.7f);
  Vector3P w(1, 2, 3);
  Vector3P back;
  back.SetMultiplyTransposed(m, m * w); // rotation: transpose undoes it
  ExpectVector(back, 1, 2, 3, 1e-6f);

  // The box starts as the single point at the origin, so the origin stays inside however it grows.
  Vector3P lo(0, 0, 0), hi(0, 0, 0);
  ExpandBoundingBox(lo, hi, Vector3P(1, -2, 3));
  ExpandBoundingBox(lo, hi, Vector3P(-4, 5, -6));
  ExpectVector(lo, -4, -2, -6);
  ExpectVector(hi, 1, 5, 3);
  Vector3P mn, mx;
  // Minimum and maximum are taken per component, so the result can mix both inputs and equal
  // neither.
  VectorMin(mn, Vector3P(1, 5, -1), Vector3P(2, 4, -3));
  VectorMax(mx, Vector3P(1, 5, -1), Vector3P(2, 4, -3));
  ExpectVector(mn, 1, 4, -3);
  ExpectVector(mx, 2, 5, -1);
}

class ReportCounter : public AppFrameFunctions {
public:
  std::vector<std::string> lines;
  void ReportLine(const char *format, va_list argptr) override {
    char buf[512];
    vsnprintf(buf, sizeof buf, format, argptr);
    lines.push_back(buf);
  }
};

// Both y and z are bad, but one line is expected: the check stops at the first bad component, and
// the good vector adds none.
TEST(Vector3P, IsFiniteReportsFirstBadComponentOnly) {
  ReportCounter capture;
  AppFrameFunctions *old = GFrameFunctions;
  GFrameFunctions = &capture;
  float nan = std::numeric_limits<float>::quiet_NaN();
  float inf = std::numeric_limits<float>::infinity();
  bool bad = Vector3P(1, nan, inf).IsFinite();
  bool good = Vector3P(1, 2, 3).IsFinite();
  GFrameFunctions = old;
  EXPECT_FALSE(bad);
  EXPECT_TRUE(good);
  EXPECT_EQ(capture.lines.size(), 1u);

  Matrix4P m = MIdentity;
  EXPECT_TRUE(m.IsFinite());
  // The bad value sits in the fourth column, outside the 3x3 part, so the check must cover that
  // column too.
  m.Set(2, 3) = inf;
  EXPECT_FALSE(m.IsFinite());
}

// The three constructor vectors are columns, stored one after another. Get(1, 0) is therefore 2,
// the second number of the first column, and multiplying by a unit vector picks out a column.
TEST(Matrix3P, LayoutIsColumnMajor) {
  Matrix3P m(Vector3P(1, 2, 3), Vector3P(4, 5, 6), Vector3P(7, 8, 9));
  const float *raw = reinterpret_cast<const float *>(&m);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(m.Get(r, c), raw[r + 3 * c]);
  EXPECT_EQ(m.Get(1, 0), 2);
  ExpectVector(m * Vector3P(1, 0, 0), 1, 2, 3);
  ExpectVector(m * Vector3P(0, 0, 1), 7, 8, 9);
}

TEST(Matrix3P, DirectionAndUpConstructions) {
  Matrix3P m;
  // The first argument wins and is only normalized. The up hint loses its part along it, (0, 1, 1)
  // - (0, 0, 1) = (0, 1, 0), and aside is up x direction = (1, 0, 0).
  m.SetDirectionAndUp(Vector3P(0, 0, 2), Vector3P(0, 1, 1));
  ExpectVector(m.Direction(), 0, 0, 1);
  ExpectVector(m.DirectionUp(), 0, 1, 0);
  ExpectVector(m.DirectionAside(), 1, 0, 0);

  // Up hint parallel to the direction: zero up and aside, no failure.
  m.SetDirectionAndUp(Vector3P(0, 0, 1), Vector3P(0, 0, 3));
  ExpectVector(m.DirectionUp(), 0, 0, 0);
  ExpectVector(m.DirectionAside(), 0, 0, 0);

  // Here up wins, so the direction hint (1, 1, 1) loses its y and becomes (1, 0, 1) / sqrt(2).
  m.SetUpAndDirection(Vector3P(0, 3, 0), Vector3P(1, 1, 1));
  ExpectVector(m.DirectionUp(), 0, 1, 0);
  ExpectVector(m.Direction(), 0.70710677f, 0, 0.70710677f, 1e-7f);
  ExpectVector(m.DirectionAside(), 0.70710677f, 0, -0.70710677f, 1e-7f);

  // A skewed frame is rebuilt around its own direction.
  Matrix3P s(Vector3P(1, 0, 0), Vector3P(0.3f, 2, 0), Vector3P(0, 0, 5));
  // Up is already perpendicular to the direction and is only divided by its length, sqrt(0.09 + 4)
  // = 2.0224. Aside is rebuilt from the other two, so the old (1, 0, 0) doesn't survive.
  s.Orthonormalize();
  ExpectVector(s.Direction(), 0, 0, 1);
  ExpectVector(s.DirectionUp(), 0.14834045f, 0.98893636f, 0, 1e-6f);
  Vector3P sizes;
  EXPECT_TRUE(s.IsOrthogonal(&sizes));
  EXPECT_NEAR(s.Determinant(), 1.0f, 1e-6f);
}

TEST(Matrix4P, AsideConstructionsKeepPosition) {
  Matrix4P m;
  m.SetTranslation(Vector3P(7, 8, 9));
  m.SetDirectionAndAside(Vector3P(0, 0, 1), Vector3P(1, 0, 0));
  ExpectVector(m.DirectionAside(), 1, 0, 0);
  ExpectVector(m.DirectionUp(), 0, 1, 0);
  ExpectVector(m.Direction(), 0, 0, 1);
  ExpectVector(m.Position(), 7, 8, 9);

  // The aside hint (1, 1, 0) loses its part along up and becomes (1, 0, 0).
  m.SetUpAndAside(Vector3P(0, 2, 0), Vector3P(1, 1, 0));
  ExpectVector(m.DirectionUp(), 0, 1, 0);
  ExpectVector(m.DirectionAside(), 1, 0, 0);
  ExpectVector(m.Direction(), 0, 0, 1);
  ExpectVector(m.Position(), 7, 8, 9);

  // Unlike the two calls before it, this one clears the position, so a caller must set the
  // position afterwards.
  m.SetDirectionAndUp(Vector3P(1, 0, 0), Vector3P(0, 1, 0));
  ExpectVector(m.Position(), 0, 0, 0);
  ExpectVector(m.DirectionAside(), 0, 0, -1);
}

// Pins the sign of each rotation: X turns up towards direction, Y turns aside towards direction,
// and Z turns aside towards up.
TEST(Matrix3P, RotationsAndCrossProductMatrix) {
  const float a = 0.3f, c = std::cos(a), s = std::sin(a);
  Matrix3P m;
  m.SetRotationX(a);
  ExpectVector(m.DirectionUp(), 0, c, s);
  ExpectVector(m.Direction(), 0, -s, c);
  m.SetRotationY(a);
  ExpectVector(m.DirectionAside(), c, 0, s);
  ExpectVector(m.Direction(), -s, 0, c);
  m.SetRotationZ(a);
  ExpectVector(m.DirectionAside(), c, s, 0);
  ExpectVector(m.DirectionUp(), -s, c, 0);

  Vector3P v(1, -2, 3), w(0.5f, 4, -1);
  // Multiplying by this matrix must give v x w, with v as the left operand; swapping them would
  // flip every sign.
  m.SetCrossProductMatrix(v);
  Vector3P expected = v.CrossProduct(w);
  ExpectVector(m * w, expected.X(), expected.Y(), expected.Z());
  // aside x up = direction for an orthonormal frame.
  ExpectVector(VAside.CrossProduct(VUp), 0, 0, 1);
}

TEST(Matrix3P, ScaleMeasures) {
  Matrix3P d;
  d.SetScale(1, 2, 3);
  float average, bound;
  // The squared column lengths are 1, 4 and 9, so the average is 14 / 3 and the bound is the
  // largest, 9.
  d.ColumnSizes2(average, bound);
  EXPECT_NEAR(average, 4.6666667f, 1e-6f);
  EXPECT_EQ(bound, 9.0f);
  EXPECT_EQ(d.MaxScale2(), 9.0f);
  EXPECT_NEAR(d.AverageSquaredScale(), 14.0f / 3, 1e-6f);
  EXPECT_EQ(d.Determinant(), 6.0f);

  Vector3P o;
  EXPECT_TRUE(M3Identity.IsOrthogonal(&o));
  ExpectVector(o, 1, 1, 1);
  // A zero column has zero dot products with the others, so the length must be tested as well for
  // this to fail.
  Matrix3P noAside(VZero, VUp, VForward);
  EXPECT_FALSE(noAside.IsOrthogonal());
  Matrix3P leaning(VAside, Vector3P(0.01f, 1, 0), VForward);
  EXPECT_FALSE(leaning.IsOrthogonal());

  Matrix3P r;
  r.SetRotationY(1.1f);
  Matrix3P scaled = r;
  // The scale replaces the old one: each column keeps its direction and gets length 2. Columns of
  // length zero have no direction and stay zero.
  scaled.SetUniformScale(2);
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(scaled.Column(c).Size(), 2.0f, 1e-6f);
    EXPECT_NEAR(scaled.Column(c).CosAngle(r.Column(c)), 1.0f, 1e-6f);
  }
  Matrix3P zero = M3Zero;
  zero.SetUniformScale(2);
  EXPECT_EQ(zero, M3Zero);
}

TEST(Matrix4P, ElementwiseArithmeticAndProducts) {
  Matrix4P a, b;
  a.SetRotationY(0.4f);
  a.SetPosition(Vector3P(1, 2, 3));
  b.SetScale(2, 3, 4);
  b.SetPosition(Vector3P(-1, 0, 5));

  Matrix4P sum = a + b;
  Matrix4P diff = sum - b;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(sum.Get(r, c), a.Get(r, c) + b.Get(r, c));
      // Compared with sum - b and not with a, because (a + b) - b can round to something other
      // than a.
      EXPECT_EQ(diff.Get(r, c), sum.Get(r, c) - b.Get(r, c));
    }
  Matrix4P acc = a;
  // The two halves are added one after the other, and the expected expression below keeps that
  // order because regrouping floats may change the last bit.
  acc.AddMultiplied(b, 0.5f);
  Matrix4P half;
  half.SetMultiplied(b, 0.5f);
  acc += half;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(acc.Get(r, c), (a.Get(r, c) + b.Get(r, c) * 0.5f) + b.Get(r, c) * 0.5f);

  // (a b) p = a (b p): b is applied first.
  Vector3P p(0.5f, -1, 2);
  Matrix4P ab;
  ab.SetMultiply(a, b);
  Vector3P direct = ab.FastTransform(p), chained = a.FastTransform(b.FastTransform(p));
  ExpectVector(direct, chained.X(), chained.Y(), chained.Z(), 1e-5f);
  // Rotate leaves out the position (1, 2, 3), and a turn about Y keeps the Y axis where it is.
  ExpectVector(a.Rotate(Vector3P(0, 1, 0)), 0, 1, 0);

  // In-place products give the same result as into a fresh matrix.
  Matrix4P inPlace = a;
  // The target is also an operand here, on the left and then on the right, so SetMultiply must not
  // overwrite entries it still has to read.
  inPlace.SetMultiply(inPlace, b);
  EXPECT_EQ(inPlace, ab);
  Matrix4P right = b;
  right.SetMultiply(a, right);
  EXPECT_EQ(right, ab);
}

} // namespace

// SizeXZ ignores y, so (3, 100, 4) gives 5. For 1e-20 the square, 1e-40, is below the normal float
// range and the length counts as 0.
TEST(Vector3PSizes, FastLengthsGoThroughTheInverseSquareRootAndTinyOnesAreZero) {
  struct Case {
    Vector3P v;
    float size, sizeXZ;
  };
  const Case cases[] = {
      {Vector3P(3, 4, 0), 5, 3},
      {Vector3P(3, 100, 4), 100.1249f, 5},
      {Vector3P(0, 0, 0), 0, 0},
      {Vector3P(1e-20f, 0, 0), 0, 0},
      {Vector3P(0, 7, 0), 7, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    // The tolerance grows with the size, about 0.1 for a length of 100, and stays at 1e-3 for a
    // length of zero.
    EXPECT_NEAR(c.v.SizeFast(), c.size, 1e-3f * (1 + c.size));
    EXPECT_NEAR(c.v.SizeXZ(), c.sizeXZ, 1e-3f * (1 + c.sizeXZ));
  }
  Matrix3P identity;
  identity.SetIdentity();
  EXPECT_EQ(identity * Vector3P(1, 2, 3), Vector3P(1, 2, 3));
}
