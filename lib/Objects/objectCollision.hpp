#pragma once
// The records that ray, contact and collision queries of objects fill, the
// buffer that holds them, and the small box and segment operations those
// queries cull with.
#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/memAlloc.hpp"
#include "Es/Containers/scratchArray.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Objects/object.hpp"

class Texture;
class TexMaterial;

// The geometry level a collision query tests: fire, view, geometry, the
// fire geometry for indirect fire, or none.
enum IntersectKind : int {
  IntersectFire = 0,
  IntersectView = 1,
  IntersectGeom = 2,
  IntersectIFire = 3,
  IntersectNone = 4,
};

// One hit of a ray or one contact point between two objects.
struct CollisionInfo {
  // The texture and material of the component a ray hit; null for contacts.
  Texture *texture = nullptr;
  TexMaterial *material = nullptr;
  // The world entry point of a ray, or the contact point.
  Vector3P pos{0, 0, 0};
  // Rays: the world vector from the entry to the exit point; contacts: the
  // unit direction of the penetration.
  Vector3P dirOut{0, 0, 0};
  // Rays: the negated world normal of the entry plane; contacts: the sum of
  // the overlap's face normals (zero from the precise generator).
  Vector3P normal{0, 0, 0};
  // The proxy depth where the hit was found (0: the object itself).
  int hierLevel = 0;
  Ref<Object> object;
  // The top object when the hit is on one of its proxies.
  Ref<Object> parentObject;
  // Rays: the entry parameter along the segment (0 .. 1); contacts: the
  // penetration depth.
  float under = 0;
  // Rays: the component index; object contacts: i * 100000 + j for
  // component i of the first object and j of the second.
  int component = 0;
  // Rays: the level index; contacts: -1.
  int geomLevel = 0;
  // The second component of a hit; -1 for none.
  int component2 = -1;
};

// A growable array of records whose first 128 live in a block of the main
// thread's data stack, taken when the buffer is made and given back when it
// ends (buffers are locals of the query routines). More records move to the
// heap; new records start zeroed, removed ones release their references.
class CollisionBuffer : public ScratchArray<CollisionInfo, 128> {
public:
  static constexpr int LocalRecords = 128;
  // Appends a zeroed record.
  CollisionInfo &Append() { return (*this)[Add(CollisionInfo())]; }
  // The mean position of records [from, to); zero for an empty range.
  Vector3P AveragePosition(int from, int to) const;
};

// Whether otherBox, moved by transform, overlaps box (touching is no
// overlap); out, when given, receives the common part.
bool TransformedBoxOverlap(Vector3P (*out)[2], const Vector3P (&box)[2], const Vector3P (&otherBox)[2],
                           const Matrix4P &transform);
// Moves the max side of the box by the positive components of v and the
// min side by the negative ones.
void ExpandBoxByVector(Vector3P (&box)[2], const Vector3P &v);
// The point of segment a-b nearest to p (a for a degenerate segment).
Vector3P NearestPointOnSegment(const Vector3P &p, const Vector3P &a, const Vector3P &b);
