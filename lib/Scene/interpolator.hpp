#pragma once
// Transforms as functions of time, through key transforms at ascending key
// times: blended linearly or along a natural cubic spline. Each of the
// twelve numbers of a transform is interpolated on its own; the results are
// never orthonormalised. Before the first key time and after the last the
// first and the last key are returned unchanged.
#include <vector>

#include "El/Math/math3dP.hpp"

class M4Function {
public:
  virtual Matrix4P Evaluate(float time) const = 0;
  virtual ~M4Function() = default;
  virtual float FirstTime() const = 0;
  virtual float LastTime() const = 0;
};

// The number of leading times below t, that is the index of the first time
// not below t (n when every time is below it). Scans four times per step.
int KeySegmentIndex(const float *times, int n, float t);

// Blends the two keys around the time linearly. The keys and times belong
// to the caller and must outlive the interpolator. Without keys it gives
// the identity transform and first and last time 0.
class InterpolatorLinear : public M4Function {
public:
  InterpolatorLinear(const Matrix4P *keys, const float *times, int n)
      : _keys(keys), _times(times), _n(n > 0 ? n : 0) {}

  Matrix4P Evaluate(float time) const override;
  float FirstTime() const override { return _n > 0 ? _times[0] : 0.0f; }
  float LastTime() const override { return _n > 0 ? _times[_n - 1] : 0.0f; }

private:
  const Matrix4P *_keys;
  const float *_times;
  int _n;
};

// A natural cubic spline through the keys (second derivatives zero at both
// ends). The keys and times belong to the caller and must outlive the
// interpolator; the second derivatives are its own. Times that are not
// strictly ascending give every key a zero second derivative, which makes
// the spline the linear blend of its keys.
class InterpolatorSpline : public M4Function {
public:
  InterpolatorSpline(const Matrix4P *keys, const float *times, int n);

  Matrix4P Evaluate(float time) const override;
  float FirstTime() const override { return _n > 0 ? _times[0] : 0.0f; }
  float LastTime() const override { return _n > 0 ? _times[_n - 1] : 0.0f; }
  // The second derivative at each key.
  const std::vector<Matrix4P> &SecondDerivatives() const { return _second; }

private:
  const Matrix4P *_keys;
  const float *_times;
  int _n;
  std::vector<Matrix4P> _second;
};
