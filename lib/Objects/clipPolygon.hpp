#pragma once
// A small convex-clipping polygon of fixed storage, as the occlusion and
// contact tests clip faces with it.
#include "El/Math/math3dP.hpp"

class ClipPolygon {
public:
  static constexpr int MaxPoints = 192;

  int Size() const { return _n; }
  const Vector3P &operator[](int i) const { return _points[i]; }
  void Clear() { _n = 0; }
  // Appends a point; a point beyond MaxPoints reports "Too complex
  // occlusion" and is dropped.
  void Add(const Vector3P &point);
  // The part of this closed polygon where n.p + d >= 0 goes to out; true
  // when anything was cut. A polygon of fewer than 3 points counts as cut
  // and gives nothing, and so does a remainder of fewer than 3 points.
  bool ClipByPlane(ClipPolygon &out, const Vector3P &normal, float d) const;
  // Every point moved by the matrix.
  void Transform(const Matrix4P &matrix);
  // The sum of the cross products (p[i] - p[0]) x (p[i + 1] - p[0]) over
  // the fan: twice the area along the normal of the winding.
  Vector3P AreaNormal() const;
  // Clips in camera space by the planes whose bits are set in sides, in
  // this order: z >= nearZ (1), z <= farZ (2), x + z >= 0 (4), z - x >= 0
  // (8), y + z >= 0 (0x20), z - y >= 0 (0x10).
  void ClipToFrustum(float nearZ, float farZ, int sides);

private:
  Vector3P _points[MaxPoints];
  int _n = 0;
};
