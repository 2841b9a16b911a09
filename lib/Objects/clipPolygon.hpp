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

private:
  Vector3P _points[MaxPoints];
  int _n = 0;
};
