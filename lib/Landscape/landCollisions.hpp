#pragma once
// The records and small geometric tests of the landscape's collision
// queries against objects.
#include <cmath>

#include "El/Math/math3dP.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Objects/object.hpp"

// The segment query's per-call data.
struct ObjectCollisionContext {
  const Object *ignore1 = nullptr;
  const Object *ignore2 = nullptr;
  Vector3P from{0, 0, 0}, to{0, 0, 0};
  float radius = 0;
  int kind = 0;
  int fallbackKind = 0;
  // The segment's midpoint and half its length.
  Vector3P mid{0, 0, 0};
  float halfLength = 0;
};

// The line of a visibility test as its per-square step reads it.
struct VisibilityQuery {
  const Object *fromObject = nullptr;
  const Object *target = nullptr;
  Vector3P from{0, 0, 0}, to{0, 0, 0};
  // to - from, its unit direction and its length.
  Vector3P span{0, 0, 0};
  Vector3P direction{0, 0, 0};
  float distance = 0;
  // The target's radius, and the radius divided by the distance.
  float radius = 0;
  float radiusRatio = 0;
};

// A moving object, placed at frame, moving by motion from position.
struct MoveCollisionContext {
  Object *object = nullptr;
  Matrix4P frame{M3Identity, Vector3P(0, 0, 0)};
  Vector3P motion{0, 0, 0};
  Vector3P position{0, 0, 0};
  bool nonStaticOnly = false;
};

// A vehicle that another one will come near.
struct PredictedCollision {
  Ref<Object> vehicle;
  Vector3P position{0, 0, 0};
  // The distance between the predicted positions minus both radii.
  float clearance = 0;
  // Seconds from now.
  float time = 0;
};

// Separating-axis test of the segment (mid +- half) against the box.
// Inline: the line-of-sight walk runs it for every square it passes.
inline bool SegmentTouchesBox(const Vector3P &mid, const Vector3P &half, const Vector3P &boxMin,
                              const Vector3P &boxMax) {
  const Vector3P c = (boxMin + boxMax) * 0.5f;
  const Vector3P e = (boxMax - boxMin) * 0.5f;
  const Vector3P d = mid - c;
  const float ax = std::fabs(half.X()), ay = std::fabs(half.Y()), az = std::fabs(half.Z());
  if (std::fabs(d.X()) > e.X() + ax) return false;
  if (std::fabs(d.Y()) > e.Y() + ay) return false;
  if (std::fabs(d.Z()) > e.Z() + az) return false;
  if (std::fabs(d.Y() * half.Z() - d.Z() * half.Y()) > e.Y() * az + e.Z() * ay) return false;
  if (std::fabs(d.Z() * half.X() - d.X() * half.Z()) > e.X() * az + e.Z() * ax) return false;
  if (std::fabs(d.X() * half.Y() - d.Y() * half.X()) > e.X() * ay + e.Y() * ax) return false;
  return true;
}
// Whether the sphere reaches the box.
bool SphereTouchesBox(const Vector3P &center, float radius, const Vector3P &boxMin, const Vector3P &boxMax);
// The time at which two straight-line motions are closest (0 when their
// relative speed is nearly zero); may be negative.
float TimeOfClosestApproach(const Vector3P &p1, const Vector3P &v1, const Vector3P &p2, const Vector3P &v2);
