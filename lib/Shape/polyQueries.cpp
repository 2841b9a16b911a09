// Point-in-face tests of a level's faces seen from above (the xz plane), as
// the road and roadway queries ask them, and along a line or across the yz
// plane, as the collision queries ask them.
#include <algorithm>
#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/shape.hpp"

namespace {

// The side of the point against the edge prev -> cur, projected onto xz:
// negative when the point lies outside that edge of a face wound clockwise
// seen from above.
float EdgeTestXZ(const Vector3P &prev, const Vector3P &cur, const Vector3P &point) {
  return (prev.X() - cur.X()) * (point.Z() - cur.Z()) + (cur.Z() - prev.Z()) * (point.X() - cur.X());
}

// The side of the point against the edge prev -> cur seen along direction.
float EdgeTestAlong(const Vector3P &prev, const Vector3P &cur, const Vector3P &direction, const Vector3P &point) {
  return -direction.CrossProduct(cur - prev).DotProduct(point - cur);
}

// EdgeTestXZ on the second and third coordinates.
float EdgeTestYZ(const Vector3P &prev, const Vector3P &cur, const Vector3P &point) {
  return (prev.Y() - cur.Y()) * (point.Z() - cur.Z()) + (cur.Z() - prev.Z()) * (point.Y() - cur.Y());
}

// Where the wrong-winding check reports.
constexpr const char *PolySource = "Lib/poly";
constexpr int LineOrInXZ = 436;
constexpr int LineOrInAlong = 512;

} // namespace

bool FaceView::InsideXZ(const VertexTable &positions, const Plane &plane, const Vector3P &point, float *y, float *dX,
                        float *dZ) const {
  const int n = N();
  if (n < 3) return false;
  for (int i = 0, prev = n - 1; i < n; prev = i++)
    if (EdgeTestXZ(positions.Pos(GetVertex(prev)), positions.Pos(GetVertex(i)), point) < 0) return false;
  if (!y && !dX && !dZ) return true;
  const Vector3P &normal = plane.Normal();
  // A vertical face has no height above a point.
  if (std::fabs(normal.Y()) < 0.01f) return false;
  const float invY = 1.0f / normal.Y();
  if (y)
    *y = (normal.DotProduct(positions.Pos(GetVertex(0))) - normal.X() * point.X() - normal.Z() * point.Z()) * invY;
  if (dX) *dX = -normal.X() * invY;
  if (dZ) *dZ = -normal.Z() * invY;
  return true;
}

float FaceView::DistanceXZ2(const VertexTable &level, const Vector3P &point) const {
  const int n = N();
  if (n < 3) return 1e10f;
  bool allIn = true, allOut = true;
  for (int i = 0, prev = n - 1; i < n; prev = i++) {
    if (EdgeTestXZ(level.Pos(GetVertex(prev)), level.Pos(GetVertex(i)), point) >= 0)
      allOut = false;
    else
      allIn = false;
  }
  if (allIn) return 0;
  if (allOut) {
    // Every edge sees the point outside: the face is wound the other way
    // round seen from the point; it still counts as inside.
    FailedCheck(PolySource, LineOrInXZ, "orIn");
    return 0;
  }
  float best = 1e30f;
  for (int i = 0; i < n; ++i) {
    const Vector3P &v = level.Pos(GetVertex(i));
    const float dx = v.X() - point.X(), dz = v.Z() - point.Z();
    best = std::min(best, dx * dx + dz * dz);
  }
  return best;
}

bool FaceView::InsideAlong(const Vector3P *positions, const Vector3P &direction, const Vector3P &point) const {
  const int n = N();
  if (n < 3) return false;
  for (int i = 0, prev = n - 1; i < n; prev = i++)
    if (EdgeTestAlong(positions[GetVertex(prev)], positions[GetVertex(i)], direction, point) < 0) return false;
  return true;
}

float FaceView::DistanceAlong2(const Vector3P *positions, const Vector3P &direction, const Vector3P &point,
                               Vector3P *outDirection) const {
  const int n = N();
  if (n < 3) return 0;
  if (outDirection) *outDirection = direction;
  bool allIn = true, allOut = true;
  for (int i = 0, prev = n - 1; i < n; prev = i++) {
    if (EdgeTestAlong(positions[GetVertex(prev)], positions[GetVertex(i)], direction, point) >= 0)
      allOut = false;
    else
      allIn = false;
  }
  if (allOut) {
    // Wound the other way round seen along the direction: still inside.
    FailedCheck(PolySource, LineOrInAlong, "orIn");
    allIn = true;
  }
  if (allIn) {
    const float along = (point - positions[GetVertex(0)]).DotProduct(direction);
    return along * along;
  }
  float best = 1e30f;
  for (int i = 0; i < n; ++i) best = std::min(best, point.Distance2(positions[GetVertex(i)]));
  return best;
}

bool FaceView::InsideYZ(const Vector3P *positions, const Vector3P &point) const {
  const int n = N();
  if (n < 3) return false;
  bool anyIn = false, anyOut = false;
  for (int i = 0, prev = n - 1; i < n; prev = i++) {
    if (EdgeTestYZ(positions[GetVertex(prev)], positions[GetVertex(i)], point) >= 0)
      anyIn = true;
    else
      anyOut = true;
  }
  return !(anyIn && anyOut);
}
