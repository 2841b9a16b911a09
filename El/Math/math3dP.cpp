/*
 * Computes lengths, angles, frames, scales and sums for the 3D vector and matrix types. Matrix4P
 * hands its 3x3 part to Matrix3P and handles the position itself, while Matrix3P works on whole
 * columns through Vector3P. Frame construction runs through Vector3P::Normalized, so its handling
 * of tiny vectors carries through to the finished matrices. The functions keep no state between
 * calls; what a caller must watch is whether an argument refers to the object being written.
 */
#include "El/Math/math3dP.hpp"

#include <algorithm>

// ---- Vector3P ----

Vector3P Vector3P::Normalized() const {
  float size2 = SquareSize();
  // InvSqrt needs a positive normal argument. A vector such as (1e-20, 0, 0) has a square near
  // 1e-40 and comes back unscaled, so the result is not guaranteed to have unit length.
  if (size2 <= SmallestNormalFloat) return *this;
  return *this * InvSqrt(size2);
}

void Vector3P::Normalize() {
  float size2 = SquareSize();
  if (size2 <= SmallestNormalFloat) return;
  *this *= InvSqrt(size2);
}

float Vector3P::NormalizeSize() {
  float size2 = SquareSize();
  if (size2 <= SmallestNormalFloat) return 0;
  float size = std::sqrt(size2);
  *this *= 1.0f / size;
  return size;
}

float Vector3P::CosAngle(const Vector3P &w) const {
  float s2 = SquareSize() * w.SquareSize();
  if (s2 <= 0) return 0;
  // Two lengths of 1e-10 give squares of 1e-20 and a product of 1e-40, which lands here; in double
  // the divisor is a normal 1e-20.
  if (s2 < SmallestNormalFloat) {
    // The product of two small squared lengths fell below the normal range,
    // where InvSqrt has no meaningful table entry: use the exact form.
    double d = std::sqrt(double(SquareSize()) * double(w.SquareSize()));
    return static_cast<float>(DotProduct(w) / d);
  }
  return DotProduct(w) * InvSqrt(s2);
}

float Vector3P::Distance(const Vector3P &w) const {
  float d2 = Distance2(w);
  if (d2 <= SmallestNormalFloat) return 0;
  return d2 * InvSqrt(d2);
}

void Vector3P::Project(Vector3P &result, const Vector3P &axis) const {
  // For v = (3, 4, 0) and axis (2, 0, 0) the factor is 6 / 4 = 1.5 and the result (3, 0, 0). The
  // right side is complete before the assignment, so result may be this vector or the axis.
  result = axis * (DotProduct(axis) / axis.SquareSize());
}

void Vector3P::SetMultiplyTransposed(const Matrix3P &m, const Vector3P &w) {
  // Dotting w with the columns applies the transpose without building it. The temporary lets w be
  // this vector.
  Vector3P r(w.DotProduct(m.DirectionAside()), w.DotProduct(m.DirectionUp()), w.DotProduct(m.Direction()));
  *this = r;
}

bool Vector3P::IsFinite() const {
  return CheckFiniteNumber(_e[0]) && CheckFiniteNumber(_e[1]) && CheckFiniteNumber(_e[2]);
}

void VectorMin(Vector3P &result, const Vector3P &a, const Vector3P &b) {
  for (int i = 0; i < 3; ++i)
    result[i] = std::min(a[i], b[i]);
}

void VectorMax(Vector3P &result, const Vector3P &a, const Vector3P &b) {
  for (int i = 0; i < 3; ++i)
    result[i] = std::max(a[i], b[i]);
}

// Both corners must already hold values, for instance the first point. A NaN component fails both
// comparisons and leaves the box as it was.
void ExpandBoundingBox(Vector3P &min, Vector3P &max, const Vector3P &point) {
  min.MinWith(point);
  max.MaxWith(point);
}

// ---- Matrix3P constructions ----

void Matrix3P::SetIdentity() { *this = M3Identity; }
void Matrix3P::SetZero() { *this = M3Zero; }

void Matrix3P::SetRotationX(float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  *this = M3Identity;
  _c[1] = Vector3P(0, c, s);
  _c[2] = Vector3P(0, -s, c);
}

void Matrix3P::SetRotationY(float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  *this = M3Identity;
  // A positive angle turns aside towards direction, whereas the X rotation turns up towards
  // direction and the Z rotation aside towards up. At a quarter turn aside becomes about (0, 0,
  // 1).
  _c[0] = Vector3P(c, 0, s);
  _c[2] = Vector3P(-s, 0, c);
}

void Matrix3P::SetRotationZ(float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  *this = M3Identity;
  _c[0] = Vector3P(c, s, 0);
  _c[1] = Vector3P(-s, c, 0);
}

void Matrix3P::SetCrossProductMatrix(const Vector3P &a) {
  // Each column is a crossed with the matching axis. Since a is read again after columns are
  // written, it must not be this matrix's own first or second column.
  _c[0] = Vector3P(0, a.Z(), -a.Y());
  _c[1] = Vector3P(-a.Z(), 0, a.X());
  _c[2] = Vector3P(a.Y(), -a.X(), 0);
}

// The hints are copied first: callers may pass this matrix's own columns.
void Matrix3P::SetDirectionAndUp(const Vector3P &dirIn, const Vector3P &upIn) {
  Vector3P dir = dirIn, up = upIn;
  _c[2] = dir.Normalized();
  // Removes the part of up lying along the direction: dir (0, 0, 2) and up (0, 3, 3) leave (0, 3,
  // 0), hence (0, 1, 0). If the hint is parallel and nothing remains, up and aside both become
  // zero.
  _c[1] = (up - _c[2] * up.DotProduct(_c[2])).Normalized();
  _c[0] = _c[1].CrossProduct(_c[2]);
}

void Matrix3P::SetUpAndDirection(const Vector3P &upIn, const Vector3P &dirIn) {
  Vector3P up = upIn, dir = dirIn;
  _c[1] = up.Normalized();
  _c[2] = (dir - _c[1] * dir.DotProduct(_c[1])).Normalized();
  _c[0] = _c[1].CrossProduct(_c[2]);
}

// The old aside column is discarded and rebuilt as up x direction, so a mirrored matrix loses its
// mirroring.
void Matrix3P::Orthonormalize() { SetDirectionAndUp(_c[2], _c[1]); }

// ---- Matrix3P arithmetic ----

Matrix3P Matrix3P::operator+(const Matrix3P &m) const {
  return Matrix3P(_c[0] + m._c[0], _c[1] + m._c[1], _c[2] + m._c[2]);
}

Matrix3P Matrix3P::operator-(const Matrix3P &m) const {
  return Matrix3P(_c[0] - m._c[0], _c[1] - m._c[1], _c[2] - m._c[2]);
}

Matrix3P &Matrix3P::operator+=(const Matrix3P &m) {
  for (int c = 0; c < 3; ++c)
    _c[c] += m._c[c];
  return *this;
}

Matrix3P &Matrix3P::operator-=(const Matrix3P &m) {
  for (int c = 0; c < 3; ++c)
    _c[c] -= m._c[c];
  return *this;
}

Matrix3P &Matrix3P::operator*=(float f) {
  for (int c = 0; c < 3; ++c)
    _c[c] *= f;
  return *this;
}

void Matrix3P::SetMultiplied(const Matrix3P &m, float f) {
  for (int c = 0; c < 3; ++c)
    _c[c] = m._c[c] * f;
}

// ---- Matrix3P measures ----

float Matrix3P::AverageSquaredScale() const {
  float sum = _c[0].SquareSize() + _c[1].SquareSize() + _c[2].SquareSize();
  return static_cast<float>(sum * 0.3333333333333333);
}

void Matrix3P::ColumnSizes2(float &average, float &maxBound) const {
  float s0 = _c[0].SquareSize(), s1 = _c[1].SquareSize(), s2 = _c[2].SquareSize();
  average = (s0 + s1 + s2) * 0.33333334f;
  float d01 = std::fabs(_c[0].DotProduct(_c[1]));
  float d02 = std::fabs(_c[0].DotProduct(_c[2]));
  float d12 = std::fabs(_c[1].DotProduct(_c[2]));
  // Bounds |M w|^2 for unit w, because the pairwise products of its components sum to at most 1.
  // Columns (1,0,0), (1,1,0), (0,0,1) give 2 + 2 * 1 = 4, above the true maximum of about 2.62.
  maxBound = std::max(std::max(s0, s1), s2) + 2 * std::max(std::max(d01, d02), d12);
}

float Matrix3P::MaxScale2() const {
  float average, bound;
  ColumnSizes2(average, bound);
  return bound;
}

bool Matrix3P::IsOrthogonal(Vector3P *o) const {
  constexpr float Limit = 0.001f;
  float s0 = _c[0].SquareSize(), s1 = _c[1].SquareSize();
  if (s0 == 0 || s1 == 0) return false;
  float inv0 = InvSqrt(s0), inv1 = InvSqrt(s1);
  // Only one length is divided out, so the measure is the cosine times the other column's length.
  // The negated test also rejects NaN.
  if (!(std::fabs(_c[0].DotProduct(_c[1])) * inv0 < Limit)) return false;
  if (!(std::fabs(_c[0].DotProduct(_c[2])) * inv0 < Limit)) return false;
  if (!(std::fabs(_c[1].DotProduct(_c[2])) * inv1 < Limit)) return false;
  if (o) *o = Vector3P(s0, s1, _c[2].SquareSize());
  return true;
}

void Matrix3P::SetUniformScale(float s) {
  float a = AverageSquaredScale();
  // Columns of length 2 with s = 3 give a = 4, f = 0.5 and a factor of 1.5. A zero matrix takes f
  // = 1 and stays zero.
  float f = a > 0 ? InvSqrt(a) : 1.0f;
  if (f > 0)
    *this *= f * s;
  else
    SetScale(s, s, s);
}

float Matrix3P::Determinant() const {
  auto m = [this](int r, int c) { return Get(r, c); };
  return m(1, 0) * m(0, 2) * m(2, 1) + m(2, 0) * m(1, 2) * m(0, 1) + m(2, 2) * m(1, 1) * m(0, 0) -
         m(1, 2) * m(2, 1) * m(0, 0) - m(2, 0) * m(0, 2) * m(1, 1) - m(0, 1) * m(1, 0) * m(2, 2);
}

// ---- Matrix4P ----

void Matrix4P::SetIdentity() { *this = MIdentity; }
void Matrix4P::SetZero() { *this = MZero; }

void Matrix4P::SetScale(float sx, float sy, float sz) {
  _orientation.SetScale(sx, sy, sz);
  _position = VZero;
}

void Matrix4P::SetTranslation(const Vector3P &t) {
  _orientation = M3Identity;
  _position = t;
}

void Matrix4P::SetRotationX(float angle) {
  _orientation.SetRotationX(angle);
  _position = VZero;
}

void Matrix4P::SetRotationY(float angle) {
  _orientation.SetRotationY(angle);
  _position = VZero;
}

void Matrix4P::SetRotationZ(float angle) {
  _orientation.SetRotationZ(angle);
  _position = VZero;
}

void Matrix4P::SetDirectionAndUp(const Vector3P &dir, const Vector3P &up) {
  _orientation.SetDirectionAndUp(dir, up);
  _position = VZero;
}

void Matrix4P::SetUpAndDirection(const Vector3P &up, const Vector3P &dir) {
  _orientation.SetUpAndDirection(up, dir);
  _position = VZero;
}

void Matrix4P::SetDirectionAndAside(const Vector3P &dirIn, const Vector3P &asideIn) {
  Vector3P dir = dirIn, aside = asideIn;
  Vector3P d = dir.Normalized();
  _orientation.SetDirection(d);
  Vector3P a = (aside - d * aside.DotProduct(d)).Normalized();
  _orientation.SetDirectionAside(a);
  // The operand order keeps the handedness of the other constructions: direction x aside is up, as
  // aside x up is direction.
  _orientation.SetDirectionUp(d.CrossProduct(a));
}

void Matrix4P::SetUpAndAside(const Vector3P &upIn, const Vector3P &asideIn) {
  Vector3P up = upIn, aside = asideIn;
  Vector3P u = up.Normalized();
  _orientation.SetDirectionUp(u);
  Vector3P a = (aside - u * aside.DotProduct(u)).Normalized();
  _orientation.SetDirectionAside(a);
  _orientation.SetDirection(a.CrossProduct(u));
}

void Matrix4P::Orthonormalize() { _orientation.Orthonormalize(); }

Matrix4P Matrix4P::operator+(const Matrix4P &m) const {
  return Matrix4P(_orientation + m._orientation, _position + m._position);
}

Matrix4P Matrix4P::operator-(const Matrix4P &m) const {
  return Matrix4P(_orientation - m._orientation, _position - m._position);
}

Matrix4P &Matrix4P::operator+=(const Matrix4P &m) {
  _orientation += m._orientation;
  _position += m._position;
  return *this;
}

void Matrix4P::SetMultiplied(const Matrix4P &m, float f) {
  _orientation.SetMultiplied(m._orientation, f);
  _position = m._position * f;
}

// After SetMultiplied this accumulates weighted sums. Half identity plus half a quarter turn about
// Z has an aside of (0.5, 0.5, 0), so blended rotations need Orthonormalize.
void Matrix4P::AddMultiplied(const Matrix4P &m, float f) {
  // The orientation and the position apart: no column test per element.
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r)
      _orientation.Set(r, c) += m._orientation.Get(r, c) * f;
  for (int r = 0; r < 3; ++r) _position[r] += m._position[r] * f;
}

bool Matrix4P::IsFinite() const {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 3; ++r)
      if (!std::isfinite(Get(r, c))) return false;
  return true;
}
