#pragma once
// The base of the cached terrain pieces (land and water segments) and the
// small arithmetic the segment code relies on.
#include "Es/Types/refCount.hpp"

class SegmentList;

// The land squares [xBeg, xEnd) x [zBeg, zEnd) of a segment.
struct SegmentRect {
  int xBeg = 0, zBeg = 0, xEnd = 0, zEnd = 0;
};

// A rectangle of grid cells {x0, z0, x1, z1}, both corners inclusive; empty
// when x1 < x0 or z1 < z0.
struct GridRect {
  int x0 = 0, z0 = 0, x1 = -1, z1 = -1;
};

// A counted object that is also a node of an intrusive doubly linked list:
// the next node and the address of the previous node's "next" field (or of
// the list head). Both are null while the node is in no list. The segment's
// rectangle of land squares is its key in the land cache.
class LandSegmentBase : public RefCount {
public:
  explicit LandSegmentBase(const SegmentRect &rect = {}) : _rect(rect) {}
  // Unlinks the node when it is still in a list.
  ~LandSegmentBase() override;
  LandSegmentBase(const LandSegmentBase &) = delete;
  LandSegmentBase &operator=(const LandSegmentBase &) = delete;

  // Inserts the node at *link (a list head or a node's next field); the
  // node must be in no list.
  void LinkAt(LandSegmentBase **link);
  // Takes the node out of its list; nothing when it is in none.
  void Unlink();

  bool IsInList() const { return _prevNext != nullptr; }
  LandSegmentBase *Next() const { return _next; }
  const SegmentRect &GetRect() const { return _rect; }

private:
  // The cache's least-recently-used list keeps the address of its last link.
  friend class SegmentList;

  SegmentRect _rect;
  LandSegmentBase *_next = nullptr;
  LandSegmentBase **_prevNext = nullptr;
};

// How far x lies outside [lo, hi]: lo - x below, x - hi above, else 0.
inline float DistanceOutside(float x, float lo, float hi) {
  if (x < lo) return lo - x;
  if (x > hi) return x - hi;
  return 0.0f;
}

// Rotates (x, z) by the angle of cosine c and sine s.
inline void Rotate2D(float &outA, float &outB, float x, float z, float c, float s) {
  outB = x * c + z * s;
  outA = c * z - x * s;
}
