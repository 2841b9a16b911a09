/*
 * Checks matrix inversion by comparing computed inverses with hand-written ones, or by multiplying
 * back to the identity. FromRows builds the inputs and ExpectRows does the 3x3 comparisons,
 * exactly or within a tolerance. The cases go from plain 3x3 inverses through scaled rotations and
 * their inverse transposes to 4x4 transforms with a position. Exact comparison is kept for inputs
 * whose results floats can hold, or for two routes that must give the same bits.
 */
#include "El/Math/math3dP.hpp"

#include <gtest/gtest.h>

namespace {

// Fills one column of all three rows per pass, so the tables below read as rows however the matrix
// stores its elements.
Matrix3P FromRows(Vector3P r0, Vector3P r1, Vector3P r2) {
  Matrix3P m;
  for (int c = 0; c < 3; ++c) {
    m.Set(0, c) = r0[c];
    m.Set(1, c) = r1[c];
    m.Set(2, c) = r2[c];
  }
  return m;
}

// A tolerance of zero selects exact equality. That still accepts -0 for 0, which elimination can
// produce, but a NaN fails in both branches.
void ExpectRows(const Matrix3P &m, const Matrix3P &expected, float tol = 0) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      if (tol == 0)
        EXPECT_EQ(m.Get(r, c), expected.Get(r, c)) << "row " << r << " column " << c;
      else
        EXPECT_NEAR(m.Get(r, c), expected.Get(r, c), tol) << "row " << r << " column " << c;
    }
}

TEST(SetInverseGeneral, Table) {
  struct Case {
    const char *name;
    Matrix3P source, expected;
  };
  Matrix3P diag;
  // Powers of two have exact reciprocals in float (2 gives 0.5, 8 gives 0.125), so this case can
  // be compared without a tolerance.
  diag.SetScale(2, 4, 8);
  Matrix3P diagInv;
  diagInv.SetScale(0.5f, 0.25f, 0.125f);
  const Case cases[] = {
      {"diagonal, cheap path", diag, diagInv},
      {"shear, elimination",
       FromRows(Vector3P(1, 1, 0), Vector3P(0, 1, 0), Vector3P(0, 0, 1)),
       FromRows(Vector3P(1, -1, 0), Vector3P(0, 1, 0), Vector3P(0, 0, 1))},
      {"pivot on the third row",
       FromRows(Vector3P(0, 1, 0), Vector3P(0, 1, 1), Vector3P(5, 0, 0)),
       FromRows(Vector3P(0, 0, 0.2f), Vector3P(1, 0, 0), Vector3P(-1, 1, 0))},
      {"zero matrix gives the identity", M3Zero, M3Identity},
      // Singular: the middle column has no pivot below the first row, so the
      // identity row that belongs to it stays where it was.
      {"singular, skipped column",
       FromRows(Vector3P(1, 2, 0), Vector3P(0, 0, 0), Vector3P(0, 0, 1)),
       FromRows(Vector3P(1, 0, 0), Vector3P(0, 1, 0), Vector3P(0, 0, 1))},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Matrix3P inv;
    inv.SetInverseGeneral(c.source);
    ExpectRows(inv, c.expected);
  }
}

TEST(SetInverseGeneral, RotationTakesTheCheapPath) {
  Matrix3P rot;
  rot.SetRotationY(0.83f);
  Matrix3P a, b;
  a.SetInverseGeneral(rot);
  b.SetInverseScaled(rot);
  ExpectRows(a, b); // bit for bit the cheap result
  Matrix3P t;
  t.SetTransposed(rot);
  ExpectRows(a, t, 1e-6f);
}

TEST(SetInverseGeneral, GeneralMatrixTimesInverseIsIdentity) {
  // Rows 0 and 1 have the dot product 2 - 3 - 1 = -2, so this is no scaled rotation, and the
  // determinant is 25.125, far from singular.
  Matrix3P m = FromRows(Vector3P(2, -1, 0.5f), Vector3P(1, 3, -2), Vector3P(0.25f, 4, 1));
  Matrix3P inv;
  inv.SetInverseGeneral(m);
  // Both products are checked, since rounding can spoil one side more than the other.
  ExpectRows(m * inv, M3Identity, 1e-6f);
  ExpectRows(inv * m, M3Identity, 1e-6f);
}

TEST(InverseScaled, ScaledRotationAndNormals) {
  Matrix3P rot, scale;
  rot.SetRotationZ(0.5f);
  scale.SetScale(2, 3, 0.5f);
  Matrix3P m = scale * rot; // rows perpendicular: rotation scaled along world axes
  Matrix3P inv;
  inv.SetInverseScaled(m);
  ExpectRows(inv * m, M3Identity, 1e-6f);
  Matrix3P normals, invT;
  normals.SetInverseTransposedScaled(m);
  invT.SetTransposed(inv);
  ExpectRows(normals, invT);
}

TEST(Matrix4PInverse, TransformsBack) {
  Matrix4P m;
  m.SetRotationY(0.6f);
  m.SetPosition(Vector3P(1, 2, 3));
  Matrix4P inv;
  inv.SetInverseRotation(m);
  Vector3P p(1, 2, 3);
  Vector3P back = inv.FastTransform(m.FastTransform(p));
  EXPECT_NEAR(back.X(), 1, 1e-6f);
  EXPECT_NEAR(back.Y(), 2, 1e-6f);
  EXPECT_NEAR(back.Z(), 3, 1e-6f);

  Matrix4P s;
  s.SetScale(2, 2, 2);
  // The inverse maps y to (y - p) / 2, so its position is -(2, 0, 0) / 2 = (-1, 0, 0), exact in
  // float.
  s.SetPosition(Vector3P(2, 0, 0));
  Matrix4P sInv;
  sInv.SetInverseScaled(s);
  Matrix4P expected;
  expected.SetScale(0.5f, 0.5f, 0.5f);
  expected.SetPosition(Vector3P(-1, 0, 0));
  EXPECT_EQ(sInv, expected);

  // The 3x3 part is the third-row pivot case from the table above, now with a position that has to
  // be undone as well.
  Matrix4P g(FromRows(Vector3P(0, 1, 0), Vector3P(0, 1, 1), Vector3P(5, 0, 0)), Vector3P(1, 1, 5));
  Matrix4P gInv;
  gInv.SetInverseGeneral(g);
  Vector3P q(0.5f, -2, 4);
  Vector3P gBack = gInv.FastTransform(g.FastTransform(q));
  EXPECT_NEAR(gBack.X(), q.X(), 1e-6f);
  EXPECT_NEAR(gBack.Y(), q.Y(), 1e-6f);
  EXPECT_NEAR(gBack.Z(), q.Z(), 1e-6f);
}

} // namespace
