#include "lib/Scene/interpolator.hpp"

namespace {

// out := f(a element, b element) for each of the twelve elements.
template <class F>
Matrix4P ElementWise(const Matrix4P &a, const Matrix4P &b, F f) {
  Matrix4P out;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) out.Set(r, c) = f(a.Get(r, c), b.Get(r, c));
  return out;
}

// (B^3 - B) h^2 / 6, the weight of a second derivative in a spline segment.
float SplineWeight(float b, float h) { return float(double((b * b * b - b) * (h * h)) * 0.16666666666666666); }

} // namespace

int KeySegmentIndex(const float *times, int n, float t) {
  int i = 0;
  // Four at a time while four remain; every one of them is tested, so the
  // result is the plain scan's for any times.
  while (i + 4 <= n && times[i] < t && times[i + 1] < t && times[i + 2] < t && times[i + 3] < t) i += 4;
  while (i < n && times[i] < t) ++i;
  return i;
}

Matrix4P InterpolatorLinear::Evaluate(float time) const {
  if (_n == 0) return MIdentity;
  const int i = KeySegmentIndex(_times, _n, time);
  if (i <= 0) return _keys[0];
  if (i >= _n) return _keys[_n - 1];
  // times[i - 1] < time <= times[i]: the span is never zero.
  const float b = (_times[i] - time) / (_times[i] - _times[i - 1]);
  const float a = 1 - b;
  return ElementWise(_keys[i], _keys[i - 1], [a, b](float next, float previous) { return next * a + previous * b; });
}

InterpolatorSpline::InterpolatorSpline(const Matrix4P *keys, const float *times, int n)
    : _keys(keys), _times(times), _n(n > 0 ? n : 0) {
  if (_n == 0) return;
  _second.assign(size_t(_n), MZero);
  if (_n < 3) return; // no inner key: both ends are zero
  for (int j = 0; j + 1 < _n; ++j)
    if (!(times[j] < times[j + 1])) return; // equal or falling times: left linear
  const size_t count = size_t(_n);
  std::vector<float> lower(count), diagonal(count), upper(count), c(count);
  std::vector<Matrix4P> right(count), d(count);
  // The tridiagonal system of the inner keys, with zero end conditions.
  diagonal[0] = 1, upper[0] = 0, right[0] = MZero;
  for (int j = 1; j < _n - 1; ++j) {
    lower[j] = (times[j] - times[j - 1]) / 6;
    diagonal[j] = (times[j + 1] - times[j - 1]) / 3;
    upper[j] = (times[j + 1] - times[j]) / 6;
    const float after = times[j + 1] - times[j], before = times[j] - times[j - 1];
    const Matrix4P slopeAfter =
        ElementWise(keys[j + 1], keys[j], [after](float next, float here) { return (next - here) / after; });
    const Matrix4P slopeBefore =
        ElementWise(keys[j], keys[j - 1], [before](float here, float previous) { return (here - previous) / before; });
    right[j] = ElementWise(slopeAfter, slopeBefore, [](float x, float y) { return x - y; });
  }
  lower[_n - 1] = 0, diagonal[_n - 1] = 1, right[_n - 1] = MZero;

  // Forward elimination.
  c[0] = upper[0] / diagonal[0];
  d[0] = ElementWise(right[0], right[0], [&](float x, float) { return x / diagonal[0]; });
  for (int j = 1; j < _n - 1; ++j) {
    const float m = 1 / (diagonal[j] - c[j - 1] * lower[j]);
    c[j] = upper[j] * m;
    const float l = lower[j];
    d[j] = ElementWise(right[j], d[j - 1], [l, m](float x, float y) { return (x - y * l) * m; });
  }
  const int last = _n - 1;
  const float lastLower = lower[last], lastDivisor = diagonal[last] - c[last - 1] * lower[last];
  d[last] = ElementWise(right[last], d[last - 1],
                        [lastLower, lastDivisor](float x, float y) { return (x - y * lastLower) / lastDivisor; });

  // Back substitution.
  _second[last] = d[last];
  for (int j = last - 1; j >= 0; --j) {
    const float cj = c[j];
    _second[j] = ElementWise(d[j], _second[j + 1], [cj](float x, float y) { return x - cj * y; });
  }
}

Matrix4P InterpolatorSpline::Evaluate(float time) const {
  if (_n == 0) return MIdentity;
  const int i = KeySegmentIndex(_times, _n, time);
  if (i <= 0) return _keys[0];
  if (i >= _n) return _keys[_n - 1];
  // times[i - 1] < time <= times[i]: the span is never zero.
  const float h = _times[i] - _times[i - 1];
  const float b = (time - _times[i - 1]) / h;
  const float a = (_times[i] - time) / h;
  const float wa = SplineWeight(a, h), wb = SplineWeight(b, h);
  const Matrix4P &s0 = _second[size_t(i - 1)], &s1 = _second[size_t(i)];
  Matrix4P out;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      out.Set(r, c) = _keys[i - 1].Get(r, c) * a + _keys[i].Get(r, c) * b + s0.Get(r, c) * wa + s1.Get(r, c) * wb;
  return out;
}
