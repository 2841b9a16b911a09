#pragma once
// The geometry of an airport's taxi path, which the AI airplane follows on
// the ground between parking and the runway: how far along the path a
// position lies, and the point at a distance along it.
#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"

class TaxiPath {
public:
  // The path is read where it lies; it must outlive this view.
  explicit TaxiPath(const AutoArray<Vector3P> &points) : _points(points) {}

  // The distance along the path of the position moving in the direction:
  // the segment whose nearest point is the cheapest (its distance plus up
  // to 60 m for a segment running against the direction, the first on
  // ties) gives the length before it plus the way along it. 0 for fewer
  // than two points. A segment of no length is never chosen.
  float DistanceAlong(const Vector3P &point, const Vector3P &direction) const;
  // The point at the distance along the path (the first point for a
  // negative distance); past the last point the last one, with atEnd set.
  // An empty path gives the origin at the end.
  Vector3P PointAtDistance(float distance, bool &atEnd) const;
  // The whole length.
  float Length() const;
  int Size() const { return _points.Size(); }

private:
  const AutoArray<Vector3P> &_points;
};
