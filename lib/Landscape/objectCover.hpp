#pragma once
// How much the static world objects around a point cover an object there:
// a near value from the objects within 5 m and a far value from those
// within 30 m, each at most 0.9, blended by the distance the object is seen
// from. An object keeps one cache and recomputes it only after moving more
// than 5 m. Main thread only: it walks the landscape's object lists.
#include "El/Math/math3dP.hpp"

class Object;

class ObjectCoverCache {
public:
  // The cover of the object at the point seen from the distance, in
  // [0, 0.9]: the near value below 50 m, the far value above 300 m and a
  // linear blend between. Recomputes first when the point lies more than
  // 5 m from where the values were computed, or when none were yet.
  float Get(const Object *object, const Vector3P &point, float distance);
  // Computes both values for the object at the point. Each static object
  // with a model and a radius of 0.5 m or more (other than the object
  // itself, road pieces, nameless models and short-lived entities) adds
  // 0.2 x the ratio of the smaller to the larger squared radius of the two
  // to the near value within 5 m and to the far value within 30 m. Without
  // a landscape both values are 0.
  void Compute(const Object *object, const Vector3P &point);

  const Vector3P &Position() const { return _position; }
  float NearCover() const { return _near; }
  float FarCover() const { return _far; }

private:
  Vector3P _position = VZero;
  float _near = 0, _far = 0;
  bool _computed = false;
};
