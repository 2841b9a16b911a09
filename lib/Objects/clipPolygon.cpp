/*
 * Cuts a polygon of limited size against planes, keeping the part where normal · point + d is not
 * negative. ClipToFrustum runs the selected planes in turn through ClipByPlane, each working on
 * the result of the one before. Fewer than three points count as no polygon.
 */
#include "lib/Objects/clipPolygon.hpp"

#include <algorithm>

#include "Es/Framework/appFrame.hpp"

void ClipPolygon::Add(const Vector3P &point) {
  // A point beyond the capacity is reported and dropped, leaving the polygon as it was.
  if (_n >= MaxPoints) {
    LogReportLine("Too complex occlusion");
    return;
  }
  _points[_n++] = point;
}

bool ClipPolygon::ClipByPlane(ClipPolygon &out, const Vector3P &normal, float d) const {
  out.Clear();
  if (_n < 3) return true;
  bool cut = false;
  const Vector3P *prev = &_points[_n - 1];
  float prevDistance = normal.DotProduct(*prev) + d;
  for (int i = 0; i < _n; ++i) {
    const Vector3P &cur = _points[i];
    const float curDistance = normal.DotProduct(cur) + d;
    const bool prevIn = prevDistance >= 0, curIn = curDistance >= 0;
    if (prevIn != curIn) {
      const float denominator = prevDistance - curDistance;
      // Distances 3 and -1 give t = 3 / 4, the crossing three quarters of the way to the current
      // point.
      const float t = denominator != 0 ? std::clamp(prevDistance / denominator, 0.0f, 1.0f) : 0.0f;
      out.Add(*prev + (cur - *prev) * t);
    }
    if (curIn)
      out.Add(cur);
    else
      cut = true;
    prev = &cur;
    prevDistance = curDistance;
  }
  if (out._n < 3) out.Clear();
  return cut;
}

void ClipPolygon::Transform(const Matrix4P &matrix) {
  for (int i = 0; i < _n; ++i) _points[i] = matrix.FastTransform(_points[i]);
}

Vector3P ClipPolygon::AreaNormal() const {
  Vector3P sum(0, 0, 0);
  // Sums a triangle fan from point 0, so the length is twice the area of a planar polygon.
  for (int i = 1; i + 1 < _n; ++i) sum += (_points[i] - _points[0]).CrossProduct(_points[i + 1] - _points[0]);
  return sum;
}

void ClipPolygon::ClipToFrustum(float nearZ, float farZ, int sides) {
  struct Side {
    int bit;
    Vector3P normal;
    float d;
  };
  const Side planes[] = {{1, Vector3P(0, 0, 1), -nearZ},  {2, Vector3P(0, 0, -1), farZ},
                         {4, Vector3P(1, 0, 1), 0},       {8, Vector3P(-1, 0, 1), 0},
                         {0x20, Vector3P(0, 1, 1), 0},    {0x10, Vector3P(0, -1, 1), 0}};
  // A separate target is needed because ClipByPlane clears its output before reading its own
  // points.
  ClipPolygon clipped;
  for (const Side &side : planes) {
    if (!(sides & side.bit)) continue;
    ClipByPlane(clipped, side.normal, side.d);
    *this = clipped;
    if (_n == 0) return;
  }
}
