// Inverses of orientations and transforms. Every operation writes this
// object and reads another, which must not be the same object.
#include <cmath>
#include <utility>

#include "El/Math/math3dP.hpp"

void Matrix3P::SetTransposed(const Matrix3P &m) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      Set(r, c) = m.Get(c, r);
}

// Exact for orientations whose rows are mutually perpendicular.
void Matrix3P::SetInverseScaled(const Matrix3P &m) {
  float size2[3];
  for (int c = 0; c < 3; ++c)
    size2[c] = m.Row(c).SquareSize();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      Set(r, c) = m.Get(c, r) / size2[c];
}

// The transpose of SetInverseScaled: turns normals the way m turns points.
void Matrix3P::SetInverseTransposedScaled(const Matrix3P &m) {
  float size2[3];
  for (int r = 0; r < 3; ++r)
    size2[r] = m.Row(r).SquareSize();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      Set(r, c) = m.Get(r, c) / size2[r];
}

void Matrix3P::SetInverseTransposedScaled(const Matrix4P &m) { SetInverseTransposedScaled(m.Orientation()); }

namespace {

// Row-major 3x3 work matrix for the elimination.
struct Rows3 {
  float e[3][3];
};

} // namespace

void Matrix3P::SetInverseGeneral(const Matrix3P &m) {
  // Rows perpendicular (P = m transpose(m) diagonal): the cheap inverse.
  Vector3P rows[3] = {m.Row(0), m.Row(1), m.Row(2)};
  float p[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      p[i][j] = rows[i].DotProduct(rows[j]);
  constexpr float Eps = 1e-6f;
  bool perpendicular = true;
  for (int i = 0; i < 3 && perpendicular; ++i) {
    float limit = Eps * std::fabs(p[i][i]);
    for (int j = 0; j < 3; ++j)
      if (j != i && !(std::fabs(p[i][j]) < limit)) perpendicular = false;
  }
  if (perpendicular) {
    SetInverseScaled(m);
    return;
  }

  // Gauss-Jordan elimination with partial pivoting; a column without a
  // pivot is skipped, so a singular source leaves identity rows in place.
  Rows3 a, inv;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      a.e[r][c] = m.Get(r, c);
      inv.e[r][c] = r == c ? 1.0f : 0.0f;
    }
  for (int i = 0; i < 3; ++i) {
    int h = i;
    float best = 0;
    for (int r = i; r < 3; ++r) {
      float v = std::fabs(a.e[r][i]);
      if (v > best) {
        best = v;
        h = r;
      }
    }
    if (!(best > 0)) continue;
    if (h != i) {
      std::swap(a.e[i], a.e[h]);
      std::swap(inv.e[i], inv.e[h]);
    }
    float f = 1.0f / a.e[i][i];
    for (int c = 0; c < 3; ++c) {
      a.e[i][c] *= f;
      inv.e[i][c] *= f;
    }
    for (int r = 0; r < 3; ++r) {
      if (r == i) continue;
      float k = a.e[r][i];
      for (int c = 0; c < 3; ++c) {
        a.e[r][c] -= k * a.e[i][c];
        inv.e[r][c] -= k * inv.e[i][c];
      }
    }
  }
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      Set(r, c) = inv.e[r][c];
}

void Matrix4P::SetInverseRotation(const Matrix4P &m) {
  _orientation.SetTransposed(m._orientation);
  _position = -(_orientation * m._position);
}

void Matrix4P::SetInverseScaled(const Matrix4P &m) {
  _orientation.SetInverseScaled(m._orientation);
  _position = -(_orientation * m._position);
}

void Matrix4P::SetInverseGeneral(const Matrix4P &m) {
  _orientation.SetInverseGeneral(m._orientation);
  _position = -(_orientation * m._position);
}
