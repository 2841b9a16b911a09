#pragma once
// Curves of vehicle handling read from the configuration: a curve through
// sorted (x, y) points, and a family of such curves picked and blended by a
// first argument (the input steering by speed, "inputTurnCurve").
#include "El/ParamFile/paramFile.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Types/refCount.hpp"

// A curve through points of ascending x: linear between them, the first
// and last y beyond its ends. A curve without points passes its argument
// through.
class LinCurve1D : public RefCount {
public:
  void Add(float x, float y) {
    _xs.Add(x);
    _ys.Add(y);
  }
  int Size() const { return _xs.Size(); }
  float Evaluate(float x) const;

private:
  AutoArray<float> _xs, _ys;
};

// A family of curves: the index curve maps the first argument to a
// fractional curve index, and the two curves around it are blended.
template <class Curve> class Curve3D : public RefCount {
public:
  // (1 - f) x curve[e](b) + f x curve[e + 1](b) with e the integer part of
  // c = index(a) and f its fraction; curves outside the family count 0. A c
  // that is no number gives b.
  virtual float Evaluate(float a, float b) const;

protected:
  Curve _index;
  AutoArray<Curve> _curves;
};

// A curve family from a configuration array of {key, {x0, y0, x1, y1, ...}}
// elements; it passes its second argument through until loaded.
class ConfigCurve3D : public Curve3D<LinCurve1D> {
public:
  // Reads the elements in order; false for an entry that is no array and
  // at the first malformed element (the curves read before it stay). A
  // non-empty array marks the family loaded.
  bool Load(const ParamEntry &entry);
  bool IsLoaded() const { return _loaded; }
  // b while not loaded or without any curve key.
  float Evaluate(float a, float b) const override;

private:
  bool _loaded = false;
};
