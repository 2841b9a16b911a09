#pragma once
// The landscape's ray queries: rays against the terrain and the sea, the
// depth of a bent sun ray under the terrain, and segments against the
// objects of the land squares. The landscape holds one query object and
// forwards these operations to it, so a test can put a double in its
// place. The default walks the terrain cells (landscapeRays.cpp) and runs
// the landscape's own segment query against objects.
#include <cstdint>

#include "El/Math/math3dP.hpp"

class CollisionBuffer;
class Landscape;
class Object;
class TerrainCache;

class LandRayQueries {
public:
  // What SunRayObstruction answers when the ray visits no terrain cell.
  static constexpr float NoObstruction = -10.0f;

  LandRayQueries() = default;
  LandRayQueries(const LandRayQueries &) = delete;
  LandRayQueries &operator=(const LandRayQueries &) = delete;
  virtual ~LandRayQueries() = default;

  // The distance along direction (in units of its length) to the first
  // point where the ray from `from` meets the terrain, written into hit
  // when given. The walk covers 1.1 x maximum; a maximum of the largest
  // float means the view distance GViewDistance. A miss answers the walked
  // distance with hit at its end; a zero direction answers maximum with hit
  // at `from`.
  virtual float RayToGround(const Landscape &land, Vector3P *hit, const Vector3P &from, const Vector3P &direction,
                            float maximum) const;
  // The largest depth under the terrain of a ray from start along the unit
  // direction over range metres, rising quadratically by the bend
  // coefficient inside and outside the terrain range; NoObstruction when
  // no cell was visited.
  virtual float SunRayObstruction(const Landscape &land, const Vector3P &start, const Vector3P &direction,
                                  float range, float bendInside, float bendOutside, const TerrainCache *cache) const;
  // RayToGround against the terrain or the sea level plane, whichever comes
  // first; a start below the sea answers the minimum distance.
  virtual float IntersectWithGroundOrSea(const Landscape &land, Vector3P *hit, const Vector3P &from,
                                         const Vector3P &direction, float minimum, float maximum) const;
  // Appends the contacts of the segment from .. to (widened by radius) with
  // the objects of the squares it crosses, ignoring the two objects (either
  // may be null); kind and fallback kind are the geometry kinds to test.
  virtual void ObjectCollision(Landscape &land, CollisionBuffer &result, const Object *ignore1,
                               const Object *ignore2, const Vector3P &from, const Vector3P &to, float radius,
                               int32_t kind, int32_t fallbackKind) const;
};
