// The curves of vehicle handling: evaluation of a point curve and of a
// curve family, and the family's configuration form.
#include "lib/GroundVehicles/curveTables.hpp"

#include <cmath>

float LinCurve1D::Evaluate(float x) const {
  const int n = _xs.Size();
  if (n == 0) return x;
  // The first point at or beyond x (none for an x that is no number).
  int i = 0;
  while (i < n && !(x <= _xs[i])) ++i;
  if (i == 0) return _ys[0];
  if (i == n) return _ys[n - 1];
  // x lies above the previous point and at or below this one, so the
  // points differ.
  const float t = (x - _xs[i - 1]) / (_xs[i] - _xs[i - 1]);
  return (1 - t) * _ys[i - 1] + t * _ys[i];
}

template <class Curve> float Curve3D<Curve>::Evaluate(float a, float b) const {
  const float c = _index.Evaluate(a);
  if (std::isnan(c)) return b;
  const float whole = std::floor(c);
  const float f = c - whole;
  const int count = _curves.Size();
  // Compared as floats first: a whole part far outside the family is never
  // turned into an integer.
  float r = 0;
  if (whole >= 0 && whole < float(count)) r = (1 - f) * _curves[int(whole)].Evaluate(b);
  if (whole + 1 >= 0 && whole + 1 < float(count)) r += f * _curves[int(whole) + 1].Evaluate(b);
  return r;
}

template class Curve3D<LinCurve1D>;

bool ConfigCurve3D::Load(const ParamEntry &entry) {
  if (!entry.IsArray()) return false;
  const int n = entry.GetSize();
  if (n > 0) _loaded = true;
  for (int i = 0; i < n; ++i) {
    const IParamArrayValue &element = entry[i];
    if (!element.IsArrayValue() || element.GetItemCount() != 2) return false;
    const IParamArrayValue *key = element[0];
    const IParamArrayValue *points = element[1];
    if (!key || !(key->IsFloatValue() || key->IsIntValue()) || !points || !points->IsArrayValue()) return false;
    _index.Add(key->GetFloat(), float(i));
    LinCurve1D &curve = _curves.Access(_curves.Size());
    const int pairs = points->GetItemCount() / 2;
    for (int k = 0; k < pairs; ++k) {
      const IParamArrayValue *x = (*points)[2 * k];
      const IParamArrayValue *y = (*points)[2 * k + 1];
      curve.Add(x ? x->GetFloat() : 0.0f, y ? y->GetFloat() : 0.0f);
    }
  }
  return true;
}

float ConfigCurve3D::Evaluate(float a, float b) const {
  if (!_loaded || _index.Size() == 0) return b;
  return Curve3D<LinCurve1D>::Evaluate(a, b);
}
