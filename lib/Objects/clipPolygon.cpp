#include "lib/Objects/clipPolygon.hpp"

#include <algorithm>

#include "Es/Framework/appFrame.hpp"

void ClipPolygon::Add(const Vector3P &point) {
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
