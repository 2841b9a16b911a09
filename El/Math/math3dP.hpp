#pragma once
// The 3D math types: Vector3P (point or direction), Matrix3P (orientation,
// possibly scaled) and Matrix4P (orientation plus position).
//
// Matrix3P holds three columns: aside (x axis of the frame), up (y axis) and
// direction (z axis, forward); the element in row r and column c is float
// r + 3c. A vector v maps to v.x aside + v.y up + v.z direction. Matrix4P is
// the orientation followed by the position; a point p maps to
// orientation p + position. The world's y axis points up.
//
// Every result is a 32-bit float; normalisations, distances and cosines use
// InvSqrt instead of a square root and a division.
#include <cmath>

#include "El/Math/fastScalar.hpp"

// Smallest normal float: a squared length at or below it counts as zero.
constexpr float SmallestNormalFloat = 1.1754944e-38f;

class Matrix3P;
class Matrix4P;

class Vector3P {
public:
  Vector3P() = default; // uninitialised, like a plain float triple
  constexpr Vector3P(float x, float y, float z) : _e{x, y, z} {}

  float X() const { return _e[0]; }
  float Y() const { return _e[1]; }
  float Z() const { return _e[2]; }
  float &operator[](int i) { return _e[i]; }
  float operator[](int i) const { return _e[i]; }
  float Get(int i) const { return _e[i]; }
  float &Set(int i) { return _e[i]; }
  void Init(float x, float y, float z) {
    _e[0] = x;
    _e[1] = y;
    _e[2] = z;
  }

  Vector3P operator+(const Vector3P &w) const { return {_e[0] + w._e[0], _e[1] + w._e[1], _e[2] + w._e[2]}; }
  Vector3P operator-(const Vector3P &w) const { return {_e[0] - w._e[0], _e[1] - w._e[1], _e[2] - w._e[2]}; }
  Vector3P operator-() const { return {-_e[0], -_e[1], -_e[2]}; }
  Vector3P operator*(float f) const { return {_e[0] * f, _e[1] * f, _e[2] * f}; }
  Vector3P &operator+=(const Vector3P &w) {
    _e[0] += w._e[0];
    _e[1] += w._e[1];
    _e[2] += w._e[2];
    return *this;
  }
  Vector3P &operator-=(const Vector3P &w) {
    _e[0] -= w._e[0];
    _e[1] -= w._e[1];
    _e[2] -= w._e[2];
    return *this;
  }
  Vector3P &operator*=(float f) {
    _e[0] *= f;
    _e[1] *= f;
    _e[2] *= f;
    return *this;
  }
  bool operator==(const Vector3P &w) const {
    return _e[0] == w._e[0] && _e[1] == w._e[1] && _e[2] == w._e[2];
  }

  float DotProduct(const Vector3P &w) const { return _e[0] * w._e[0] + _e[1] * w._e[1] + _e[2] * w._e[2]; }
  Vector3P CrossProduct(const Vector3P &w) const {
    return {_e[1] * w._e[2] - _e[2] * w._e[1], _e[2] * w._e[0] - _e[0] * w._e[2],
            _e[0] * w._e[1] - _e[1] * w._e[0]};
  }

  // x^2 + y^2 + z^2.
  float SquareSize() const { return _e[0] * _e[0] + _e[1] * _e[1] + _e[2] * _e[2]; }
  float SquareSizeXZ() const { return _e[0] * _e[0] + _e[2] * _e[2]; }
  float Size() const { return std::sqrt(SquareSize()); }
  // |v| and the length of the horizontal part (x, z) through InvSqrt; 0
  // when the square is at most the smallest normal float.
  float SizeFast() const {
    const float s = SquareSize();
    return s <= SmallestNormalFloat ? 0.0f : s * InvSqrt(s);
  }
  float SizeXZ() const {
    const float s = SquareSizeXZ();
    return s <= SmallestNormalFloat ? 0.0f : s * InvSqrt(s);
  }
  // 1 / |v| through InvSqrt (meant for vectors that are not tiny).
  float InvSize() const { return InvSqrt(SquareSize()); }
  // Squared distance to w: (y - y')^2 + (z - z')^2 + (x - x')^2.
  float Distance2(const Vector3P &w) const {
    float dx = _e[0] - w._e[0], dy = _e[1] - w._e[1], dz = _e[2] - w._e[2];
    return dy * dy + dz * dz + dx * dx;
  }
  float DistanceXZ2(const Vector3P &w) const {
    float dx = _e[0] - w._e[0], dz = _e[2] - w._e[2];
    return dx * dx + dz * dz;
  }
  // |v - w| in the horizontal plane through InvSqrt; 0 for (nearly) equal
  // points.
  float DistanceXZ(const Vector3P &w) const {
    const float d2 = DistanceXZ2(w);
    return d2 <= SmallestNormalFloat ? 0.0f : d2 * InvSqrt(d2);
  }

  // Copy scaled by InvSqrt(|v|^2); unchanged when |v|^2 is at most the
  // smallest normal float.
  Vector3P Normalized() const;
  void Normalize();
  // In place with an exact square root; returns the length (0 and v
  // unchanged for a tiny vector).
  float NormalizeSize();
  // (v.w) / (|v| |w|); 0 when either vector is zero.
  float CosAngle(const Vector3P &w) const;
  // |v - w| through InvSqrt; 0 for (nearly) equal points.
  float Distance(const Vector3P &w) const;
  // result = axis (v.axis) / |axis|^2; no test for a zero axis.
  void Project(Vector3P &result, const Vector3P &axis) const;
  // v = transpose(m) w.
  void SetMultiplyTransposed(const Matrix3P &m, const Vector3P &w);
  // v = m w (orientation only) and v = m p + position.
  void SetMultiply(const Matrix3P &m, const Vector3P &w);
  void SetFastTransform(const Matrix4P &m, const Vector3P &p);
  // CheckFiniteNumber on x, y, z, stopping at the first non-finite one.
  bool IsFinite() const;
  void MinWith(const Vector3P &w) {
    for (int i = 0; i < 3; ++i)
      if (w._e[i] < _e[i]) _e[i] = w._e[i];
  }
  void MaxWith(const Vector3P &w) {
    for (int i = 0; i < 3; ++i)
      if (w._e[i] > _e[i]) _e[i] = w._e[i];
  }

private:
  float _e[3];
};

using Vector3 = Vector3P;

inline constexpr Vector3P VZero(0, 0, 0);
inline constexpr Vector3P VAside(1, 0, 0);
inline constexpr Vector3P VUp(0, 1, 0);
inline constexpr Vector3P VForward(0, 0, 1);

void VectorMin(Vector3P &result, const Vector3P &a, const Vector3P &b);
void VectorMax(Vector3P &result, const Vector3P &a, const Vector3P &b);
// Grows the box [min, max] to hold the point.
void ExpandBoundingBox(Vector3P &min, Vector3P &max, const Vector3P &point);

class Matrix3P {
public:
  Matrix3P() = default; // uninitialised
  constexpr Matrix3P(const Vector3P &aside, const Vector3P &up, const Vector3P &dir) : _c{aside, up, dir} {}

  // Row r, column c.
  float Get(int r, int c) const { return _c[c][r]; }
  float &Set(int r, int c) { return _c[c][r]; }

  const Vector3P &DirectionAside() const { return _c[0]; }
  const Vector3P &DirectionUp() const { return _c[1]; }
  const Vector3P &Direction() const { return _c[2]; }
  void SetDirectionAside(const Vector3P &v) { _c[0] = v; }
  void SetDirectionUp(const Vector3P &v) { _c[1] = v; }
  void SetDirection(const Vector3P &v) { _c[2] = v; }
  const Vector3P &Column(int c) const { return _c[c]; }
  Vector3P Row(int r) const { return {_c[0][r], _c[1][r], _c[2][r]}; }

  // this w = w.x aside + w.y up + w.z direction.
  // Written out row by row and always inlined: the result stays in
  // registers instead of going through memory element by element.
  [[gnu::always_inline]] Vector3P operator*(const Vector3P &w) const {
    const float x = w[0], y = w[1], z = w[2];
    return {_c[0][0] * x + _c[1][0] * y + _c[2][0] * z, _c[0][1] * x + _c[1][1] * y + _c[2][1] * z,
            _c[0][2] * x + _c[1][2] * y + _c[2][2] * z};
  }
  Vector3P MultiplyVector(const Vector3P &w) const { return *this * w; }
  // this = a b (either operand may be this object).
  void SetMultiply(const Matrix3P &a, const Matrix3P &b) {
    Matrix3P r(a * b._c[0], a * b._c[1], a * b._c[2]);
    *this = r;
  }
  Matrix3P operator*(const Matrix3P &b) const {
    Matrix3P r;
    r.SetMultiply(*this, b);
    return r;
  }

  void SetIdentity();
  void SetZero();
  // The diagonal matrix of the three scales.
  void SetScale(float sx, float sy, float sz) {
    _c[0] = Vector3P(sx, 0, 0);
    _c[1] = Vector3P(0, sy, 0);
    _c[2] = Vector3P(0, 0, sz);
  }
  void SetRotationX(float angle);
  void SetRotationY(float angle);
  void SetRotationZ(float angle);
  // The matrix with this w = a x w.
  void SetCrossProductMatrix(const Vector3P &a);
  // Orthonormal frame keeping the normalised direction; up from the hint.
  void SetDirectionAndUp(const Vector3P &dir, const Vector3P &up);
  // Orthonormal frame keeping the normalised up; direction from the hint.
  void SetUpAndDirection(const Vector3P &up, const Vector3P &dir);
  void Orthonormalize();

  Matrix3P operator+(const Matrix3P &m) const;
  Matrix3P operator-(const Matrix3P &m) const;
  Matrix3P &operator+=(const Matrix3P &m);
  Matrix3P &operator-=(const Matrix3P &m);
  Matrix3P &operator*=(float f);
  bool operator==(const Matrix3P &m) const { return _c[0] == m._c[0] && _c[1] == m._c[1] && _c[2] == m._c[2]; }
  // this = m f.
  void SetMultiplied(const Matrix3P &m, float f);

  // Sum of the squares of the nine elements over 3.
  float AverageSquaredScale() const;
  // Average squared column length, and the bound max |ci|^2 + 2 max |ci.cj|.
  void ColumnSizes2(float &average, float &maxBound) const;
  float MaxScale2() const;
  // Columns perpendicular within 0.001 (cosine-like measure); o receives the
  // squared column lengths when given.
  bool IsOrthogonal(Vector3P *o = nullptr) const;
  // Rescales to columns of length s (directions kept for a uniformly scaled
  // orthogonal matrix).
  void SetUniformScale(float s);
  float Determinant() const;

  // Inverses; the source must not be this object.
  void SetTransposed(const Matrix3P &m);
  void SetInverseScaled(const Matrix3P &m);
  void SetInverseTransposedScaled(const Matrix3P &m);
  void SetInverseTransposedScaled(const Matrix4P &m);
  void SetInverseGeneral(const Matrix3P &m);

  Matrix3P Transposed() const {
    Matrix3P r;
    r.SetTransposed(*this);
    return r;
  }
  Matrix3P InverseScaled() const {
    Matrix3P r;
    r.SetInverseScaled(*this);
    return r;
  }
  Matrix3P InverseGeneral() const {
    Matrix3P r;
    r.SetInverseGeneral(*this);
    return r;
  }

private:
  Vector3P _c[3];
};

using Matrix3 = Matrix3P;

inline constexpr Matrix3P M3Zero(VZero, VZero, VZero);
inline constexpr Matrix3P M3Identity(VAside, VUp, VForward);

class Matrix4P {
public:
  Matrix4P() = default; // uninitialised
  constexpr Matrix4P(const Matrix3P &orientation, const Vector3P &position)
      : _orientation(orientation), _position(position) {}

  // Row r (0..2), column c (0..3; column 3 is the position).
  float Get(int r, int c) const { return c < 3 ? _orientation.Get(r, c) : _position[r]; }
  float &Set(int r, int c) { return c < 3 ? _orientation.Set(r, c) : _position[r]; }

  const Matrix3P &Orientation() const { return _orientation; }
  Matrix3P &Orientation() { return _orientation; }
  void SetOrientation(const Matrix3P &m) { _orientation = m; }
  const Vector3P &Position() const { return _position; }
  void SetPosition(const Vector3P &p) { _position = p; }
  const Vector3P &DirectionAside() const { return _orientation.DirectionAside(); }
  const Vector3P &DirectionUp() const { return _orientation.DirectionUp(); }
  const Vector3P &Direction() const { return _orientation.Direction(); }
  void SetDirectionAside(const Vector3P &v) { _orientation.SetDirectionAside(v); }
  void SetDirectionUp(const Vector3P &v) { _orientation.SetDirectionUp(v); }
  void SetDirection(const Vector3P &v) { _orientation.SetDirection(v); }

  // orientation p + position.
  [[gnu::always_inline]] Vector3P FastTransform(const Vector3P &p) const { return _orientation * p + _position; }
  // orientation d (directions ignore the position).
  [[gnu::always_inline]] Vector3P Rotate(const Vector3P &d) const { return _orientation * d; }
  Vector3P operator*(const Vector3P &p) const { return FastTransform(p); }
  // this = a b (b applied first; either operand may be this object).
  void SetMultiply(const Matrix4P &a, const Matrix4P &b) {
    Vector3P p = a.FastTransform(b._position);
    _orientation.SetMultiply(a._orientation, b._orientation);
    _position = p;
  }
  Matrix4P operator*(const Matrix4P &b) const {
    Matrix4P r;
    r.SetMultiply(*this, b);
    return r;
  }

  void SetIdentity();
  void SetZero();
  void SetScale(float sx, float sy, float sz);
  void SetTranslation(const Vector3P &t);
  void SetRotationX(float angle);
  void SetRotationY(float angle);
  void SetRotationZ(float angle);
  // Orientation as Matrix3P's construction, zero position.
  void SetDirectionAndUp(const Vector3P &dir, const Vector3P &up);
  void SetUpAndDirection(const Vector3P &up, const Vector3P &dir);
  // Orientation keeping the direction (or the up vector) with the aside
  // column from the hint; the position is unchanged.
  void SetDirectionAndAside(const Vector3P &dir, const Vector3P &aside);
  void SetUpAndAside(const Vector3P &up, const Vector3P &aside);
  // Orientation rebuilt from its direction and up; position unchanged.
  void Orthonormalize();
  void SetUniformScale(float s) { _orientation.SetUniformScale(s); }

  Matrix4P operator+(const Matrix4P &m) const;
  Matrix4P operator-(const Matrix4P &m) const;
  Matrix4P &operator+=(const Matrix4P &m);
  bool operator==(const Matrix4P &m) const { return _orientation == m._orientation && _position == m._position; }
  // this = m f (all twelve elements).
  void SetMultiplied(const Matrix4P &m, float f);
  // this += m f.
  void AddMultiplied(const Matrix4P &m, float f);

  // All twelve elements finite; no report.
  bool IsFinite() const;

  // Inverses; the source must not be this object. The position becomes
  // -(new orientation * source position).
  void SetInverseRotation(const Matrix4P &m);
  void SetInverseScaled(const Matrix4P &m);
  void SetInverseGeneral(const Matrix4P &m);

  Matrix4P InverseRotation() const {
    Matrix4P r;
    r.SetInverseRotation(*this);
    return r;
  }
  Matrix4P InverseScaled() const {
    Matrix4P r;
    r.SetInverseScaled(*this);
    return r;
  }
  Matrix4P InverseGeneral() const {
    Matrix4P r;
    r.SetInverseGeneral(*this);
    return r;
  }

private:
  Matrix3P _orientation;
  Vector3P _position;
};

using Matrix4 = Matrix4P;

static_assert(sizeof(Vector3P) == 12 && sizeof(Matrix3P) == 36 && sizeof(Matrix4P) == 48,
              "math types are plain float arrays");

inline constexpr Matrix4P MZero(M3Zero, VZero);
inline constexpr Matrix4P MIdentity(M3Identity, VZero);

inline void Vector3P::SetMultiply(const Matrix3P &m, const Vector3P &w) { *this = m * w; }
inline void Vector3P::SetFastTransform(const Matrix4P &m, const Vector3P &p) { *this = m.FastTransform(p); }
