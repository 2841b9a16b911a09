// Surfaces that objects carry in their roadway level (bridges, road pieces,
// floors): the height queries that combine them with the terrain (at any
// height, or below a position, searching the objects' proxies too), their
// forms lifted to the sea, the water surface of water faces, the collection of the roadway objects around a land square, the roadway
// material under a point, and an object's test of its roadway faces
// against a rectangle.
#include <algorithm>
#include <cmath>
#include <optional>

#include "El/Common/perfLog.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Objects/clipPolygon.hpp"
#include "lib/Landscape/geography.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Landscape/roadwayFaces.hpp"
#include "lib/Landscape/terrainSurface.hpp"

namespace {

// The level flag of a flat roadway: its faces only mark where the roadway
// lies, its height is the terrain's.
constexpr uint32_t FlatRoadwayFlag = 0x100;
// A face counts as ground only when it faces up at least this much.
constexpr float MinFaceUp = 0.1f;
// How far above a point a face may lie and still count as under it.
constexpr float RoadwayAbove = 1.5f;
// Surfaces below this were not found.
constexpr float NoRoadSurface = RoadSurfaceSearch::NoSurface;
constexpr float FoundSurface = -1000.0f;

float HorizontalDistance2(const Vector3P &a, float x, float z) {
  const float dx = a.X() - x, dz = a.Z() - z;
  return dx * dx + dz * dz;
}

// The loaded roadway level of an object whose position (center, in the
// axes of the point) lies within the model's radius of (x, z); null
// otherwise. index receives the level's index.
Shape *ReachableRoadway(const Object *object, const Vector3P &center, float x, float z, int &index) {
  LODShapeWithShadow *shape = object ? object->GetShape() : nullptr;
  if (!shape) return nullptr;
  index = shape->_special[SLRoadway];
  Shape *roadway = shape->RoadwayLevel();
  if (index < 0 || !roadway) return nullptr;
  if (HorizontalDistance2(center, x, z) > shape->_boundingSphere * shape->_boundingSphere) return nullptr;
  return roadway;
}

// The roadway level of an object animated for the object while the scope
// lives; empty (no Level()) when the object has none within reach of the
// point.
class AnimatedRoadway {
public:
  AnimatedRoadway(Object *object, float x, float z)
      : AnimatedRoadway(object, object ? object->GetPosition() : VZero, x, z) {}
  AnimatedRoadway(Object *object, const Vector3P &center, float x, float z) : _context(_storage), _object(object) {
    int index = -1;
    if (Shape *roadway = ReachableRoadway(object, center, x, z, index)) Animate(roadway, index);
  }
  // An already chosen level (ReachableRoadway).
  AnimatedRoadway(Object *object, Shape *level, int index) : _context(_storage), _object(object) {
    Animate(level, index);
  }
  ~AnimatedRoadway() {
    if (_level) _object->Deanimate(_index, false);
  }
  AnimatedRoadway(const AnimatedRoadway &) = delete;
  AnimatedRoadway &operator=(const AnimatedRoadway &) = delete;

  const Shape *Level() const { return _level; }
  bool IsFlat() const { return (_level->Special() & FlatRoadwayFlag) != 0; }

  // Visits the faces of the sections in order: visit(face, plane, section)
  // answers true to stop.
  template <class Visit>
  bool ForEachFace(Visit &&visit) const {
    return ForEachRoadwayFace(*_level, _positions->Get(), true, visit);
  }
  const VertexTable &Positions() const { return _positions->Get(); }

private:
  void Animate(Shape *level, int index) {
    _level = level;
    _index = index;
    _object->Animate(_context, index, false, nullptr, 0);
    // When the animation moved vertices the faces are tested on the copy.
    _positions.emplace(*_level, _context);
  }

  AnimationContextStorage _storage;
  AnimationContext _context;
  Object *_object;
  const Shape *_level = nullptr;
  std::optional<AnimatedPositions> _positions;
  int _index = -1;
};

// Whether a section's texture is water.
bool IsWaterSection(const ShapeSection &section) {
  const Texture *texture = section.GetTexture();
  const SurfaceInfo *surface = texture ? texture->GetSurface() : nullptr;
  return surface && surface->_isWater;
}

bool HasWaterSection(const Shape &level) {
  for (int s = 0; s < level.NSections(); ++s)
    if (IsWaterSection(level.GetSection(s))) return true;
  return false;
}

// Slopes along x and z in the axes of a frame's parent: the surface
// direction (-slopeX, 1, -slopeZ) turned by the frame; a surface turned
// nearly vertical has none.
void RotateSlopes(const Matrix4P &frame, float &slopeX, float &slopeZ) {
  const Vector3P up = frame.Rotate(Vector3P(-slopeX, 1, -slopeZ));
  if (std::fabs(up.Y()) > 0.01f) {
    slopeX = -up.X() / up.Y();
    slopeZ = -up.Z() / up.Y();
  } else {
    slopeX = slopeZ = 0;
  }
}

// One object of a search below a position; frame places the object in the
// axes of the point (the world, or its parent's axes for a proxy), and
// toWorld takes those axes to the world.
void SearchRoadwayObject(Object *object, const Matrix4P &frame, const Matrix4P &toWorld, const Vector3P &point,
                         float terrainY, float terrainDX, float terrainDZ, RoadSurfaceSearch &search) {
  int index = -1;
  Shape *level = ReachableRoadway(object, frame.Position(), point.X(), point.Z(), index);
  if (!level || object->IsDestroyedTreeOrTent()) return;
  Matrix4P inverse, fromWorld;
  inverse.SetInverseGeneral(frame);
  fromWorld.SetInverseGeneral(toWorld);
  const Vector3P local = inverse.FastTransform(point);
  const bool insideBox = local.X() >= level->MinBox().X() && local.X() <= level->MaxBox().X() &&
                         local.Z() >= level->MinBox().Z() && local.Z() <= level->MaxBox().Z();
  if (insideBox) {
    AnimatedRoadway roadway(object, level, index);
    // The world's up direction in the object's axes.
    const Vector3P up = inverse.Rotate(fromWorld.Rotate(Vector3P(0, 1, 0)));
    const bool flat = roadway.IsFlat();
    roadway.ForEachFace([&](FaceView face, const Plane &plane, const ShapeSection &section) {
      if (-up.DotProduct(plane.Normal()) < MinFaceUp) return false;
      float y, dX, dZ;
      if (!face.InsideXZ(roadway.Positions(), plane, local, &y, &dX, &dZ)) return false;
      if (flat) {
        // The terrain under the point, in the axes of the point: a flat
        // roadway of a proxy lies on the terrain as well.
        Vector3P ground = toWorld.FastTransform(point);
        ground[1] = terrainY;
        ground = fromWorld.FastTransform(ground);
        if (ground.Y() < search.bestY) return false;
        search.bestY = ground.Y();
        search.slopeX = terrainDX, search.slopeZ = terrainDZ;
        search.hitPoint = ground;
        search.faceHit = false;
        search.hitObject = nullptr;
      } else {
        const Vector3P hit = frame.FastTransform(Vector3P(local.X(), y, local.Z()));
        // Ties: the later face wins.
        if (hit.Y() > search.limitY || hit.Y() < search.bestY) return false;
        search.bestY = hit.Y();
        search.slopeX = dX, search.slopeZ = dZ;
        search.hitPoint = hit;
        search.faceHit = true;
        search.hitObject = object;
      }
      search.texture = section.GetTexture();
      search.outermost = object;
      ++search.updates;
      return false;
    });
  }

  // The proxies of the roadway level, searched in this object's axes.
  const int proxies = object->GetProxyCount(index);
  if (proxies <= 0) return;
  RoadSurfaceSearch inner;
  inner.limitY = local.Y();
  const float start = search.bestY > RoadSurfaceSearch::NoSurface ? inverse.FastTransform(search.hitPoint).Y()
                                                                   : RoadSurfaceSearch::NoSurface;
  inner.bestY = start;
  Matrix4P winnerFrame = MIdentity;
  for (int i = 0; i < proxies; ++i) {
    Ref<LODShapeWithShadow> proxyShape;
    Shape *proxyLevel = nullptr;
    Matrix4P proxyFrame;
    Object *proxy = object->GetProxy(proxyShape, proxyLevel, index, proxyFrame, MIdentity, i);
    if (!proxy || !proxy->GetShape() || proxy->GetShape()->_special[SLRoadway] < 0) continue;
    const int before = inner.updates;
    SearchRoadwayObject(proxy, proxyFrame, toWorld * frame, local, terrainY, terrainDX, terrainDZ, inner);
    if (inner.updates != before) winnerFrame = proxyFrame;
  }
  if (!(inner.bestY > start)) return;
  search.hitPoint = frame.FastTransform(inner.hitPoint);
  search.bestY = search.hitPoint.Y();
  search.texture = inner.texture;
  search.slopeX = inner.slopeX, search.slopeZ = inner.slopeZ;
  if (inner.faceHit) {
    // The proxy's own face: its slopes into this object's axes, and on
    // into the world with this object's frame.
    RotateSlopes(winnerFrame, search.slopeX, search.slopeZ);
    search.faceHit = true;
    search.hitObject = object;
  } else {
    search.faceHit = false;
    search.hitObject = nullptr;
  }
  search.outermost = object;
  ++search.updates;
}

} // namespace

// ---- the search area ----

bool Landscape::RoadwaySquareFromGrids(int x, int z) const {
  if (const ObjectListFull *list = _objects(x, z)) return list->GetRoadwayCount() > 0;
  // While the list is not loaded, the geography record says.
  return SquareGeography(_geography(x, z)).Roadway();
}

bool Landscape::HasRoadwayObjects(int x, int z) const {
  // Outside the grids: no list and an empty geography record.
  if (static_cast<unsigned>(x) >= static_cast<unsigned>(_landRange) ||
      static_cast<unsigned>(z) >= static_cast<unsigned>(_landRange))
    return false;
  return (_roadwaySquares[size_t(z) * size_t(_roadwayRowWords) + size_t(x >> 6)] >> (x & 63)) & 1;
}

bool Landscape::AnyRoadwaySquare(int xMin, int xMax, int zMin, int zMax) const {
  // The rectangles of the searches lie in the grids (ObjRadiusRectangle
  // clamps them); an empty one has xMax < xMin or zMax < zMin.
  if (xMax < xMin) return false;
  const int first = xMin >> 6, last = xMax >> 6;
  const uint64_t low = ~uint64_t(0) << (xMin & 63), high = ~uint64_t(0) >> (63 - (xMax & 63));
  for (int z = zMin; z <= zMax; ++z) {
    const uint64_t *row = &_roadwaySquares[size_t(z) * size_t(_roadwayRowWords)];
    if (first == last) {
      if (row[first] & low & high) return true;
      continue;
    }
    if (row[first] & low) return true;
    for (int w = first + 1; w < last; ++w)
      if (row[w]) return true;
    if (row[last] & high) return true;
  }
  return false;
}

void Landscape::RefreshRoadwaySquare(int x, int z) {
  if (static_cast<unsigned>(x) >= static_cast<unsigned>(_landRange) ||
      static_cast<unsigned>(z) >= static_cast<unsigned>(_landRange))
    return;
  SetRoadwayMark(x, z, RoadwaySquareFromGrids(x, z));
}

void Landscape::SetRoadwayMark(int x, int z, bool marked) {
  uint64_t &word = _roadwaySquares[size_t(z) * size_t(_roadwayRowWords) + size_t(x >> 6)];
  const uint64_t bit = uint64_t(1) << (x & 63);
  if (((word & bit) != 0) == marked) return;
  word ^= bit;
  RefreshRoadwayNearRows(z - _roadwayNearReach, z + _roadwayNearReach);
}

void Landscape::RefreshRoadwayNearRows(int z0, int z1) {
  const int reach = _roadwayNearReach, words = _roadwayRowWords, last = _landRange - 1;
  z0 = std::max(z0, 0), z1 = std::min(z1, last);
  for (int z = z0; z <= z1; ++z) {
    uint64_t *near = &_roadwayNear[size_t(z) * size_t(words)];
    std::fill(near, near + words, 0);
    // A reach beyond a word is never needed by a real land grid: then every
    // square of a map with a mark counts as near.
    const int r0 = std::max(z - reach, 0), r1 = std::min(z + reach, last);
    for (int r = r0; r <= r1; ++r) {
      const uint64_t *row = &_roadwaySquares[size_t(r) * size_t(words)];
      for (int w = 0; w < words; ++w) {
        if (reach >= 64) {
          bool any = false;
          for (int v = 0; v < words && !any; ++v) any = row[v] != 0;
          near[w] |= any ? ~uint64_t(0) : 0;
          continue;
        }
        // The row's marks spread by up to reach squares either way, across
        // the neighbouring words.
        const uint64_t v = row[w], below = w > 0 ? row[w - 1] : 0, above = w + 1 < words ? row[w + 1] : 0;
        uint64_t spread = v;
        for (int d = 1; d <= reach; ++d) spread |= v << d | v >> d | below >> (64 - d) | above << (64 - d);
        near[w] |= spread;
      }
    }
  }
}

void Landscape::UpdateRoadwayNearReach() {
  // A point of square s searches the squares of s * grid +- ObjSquareReach:
  // at most floor(ObjSquareReach / grid) squares away, and one more for the
  // rounding of the point to its square.
  const float squares = ObjSquareReach * _invLandGrid;
  const int reach = squares < 64.0f ? int(squares + 0.01f) + 1 : 64;
  if (reach == _roadwayNearReach) return;
  _roadwayNearReach = reach;
  RefreshRoadwayNearRows(0, _landRange - 1);
}

void Landscape::RefreshRoadwaySquares() {
  _roadwayRowWords = (_landRange + 63) / 64;
  _roadwaySquares.assign(size_t(_landRange) * size_t(_roadwayRowWords), 0);
  _roadwayNear.assign(_roadwaySquares.size(), 0);
  for (int z = 0; z < _landRange; ++z)
    for (int x = 0; x < _landRange; ++x)
      if (RoadwaySquareFromGrids(x, z))
        _roadwaySquares[size_t(z) * size_t(_roadwayRowWords) + size_t(x >> 6)] |= uint64_t(1) << (x & 63);
  RefreshRoadwayNearRows(0, _landRange - 1);
}

bool Landscape::RoadwaySquaresInStep() const {
  const size_t size = size_t(_landRange) * size_t(_roadwayRowWords);
  if (_roadwayRowWords != (_landRange + 63) / 64 || _roadwaySquares.size() != size || _roadwayNear.size() != size)
    return false;
  for (int z = 0; z < _landRange; ++z)
    for (int x = 0; x < _landRange; ++x) {
      if (HasRoadwayObjects(x, z) != RoadwaySquareFromGrids(x, z)) return false;
      // A near mark is set exactly where a mark lies within the reach.
      const int r = _roadwayNearReach;
      const bool near = (_roadwayNear[size_t(z) * size_t(_roadwayRowWords) + size_t(x >> 6)] >> (x & 63)) & 1;
      const bool expected = AnyRoadwaySquare(std::max(x - r, 0), std::min(x + r, _landRange - 1), std::max(z - r, 0),
                                             std::min(z + r, _landRange - 1));
      // (A reach beyond a word marks the whole of a map with a mark.)
      if (near != expected && !(r >= 64 && near)) return false;
    }
  return true;
}

void Landscape::SetGeographyAt(int x, int z, int bits) {
  _geography.Set(x, z, static_cast<uint16_t>(bits));
  RefreshRoadwaySquare(x, z);
}

void Landscape::CollectRoadwayObjects(int x, int z, RefArray<Object> &out) {
  const int x0 = std::max(x - 1, 0), x1 = std::min(x + 1, _landRangeMask);
  const int z0 = std::max(z - 1, 0), z1 = std::min(z + 1, _landRangeMask);
  for (int sz = z0; sz <= z1; ++sz)
    for (int sx = x0; sx <= x1; ++sx) {
      if (!HasRoadwayObjects(sx, sz)) continue;
      const ObjectListUsed list = UseObjects(sx, sz, UseObjectsLoad);
      for (int i = 0; i < list.Size(); ++i)
        if (Object *object = list[i]; object && ObjectHasRoadway(object)) out.Add(Ref<Object>(object));
    }
}

// ---- heights ----

float Landscape::RoadSurfaceY(float x, float z, float *slopeX, float *slopeZ, Texture **texture, int mode,
                              const Object *ignore) {
  PROFILE_SCOPE(cLRSu, "coll");
  float terrainDX = 0, terrainDZ = 0;
  Texture *terrainTexture = nullptr;
  const float terrain = SurfaceYExt(x, z, &terrainDX, &terrainDZ, &terrainTexture);
  float best = NoRoadSurface, bestDX = 0, bestDZ = 0;
  Texture *bestTexture = nullptr;

  int xMin, xMax, zMin, zMax;
  const Vector3P point(x, 0, z);
  ObjRadiusRectangle(*this, xMin, xMax, zMin, zMax, point, point, 0);
  for (int sz = zMin; sz <= zMax; ++sz)
    for (int sx = xMin; sx <= xMax; ++sx) {
      if (!HasRoadwayObjects(sx, sz)) continue;
      const ObjectListUsed list = UseObjects(sx, sz, mode);
      for (int i = 0; i < list.Size(); ++i) {
        Object *object = list[i];
        if (!object || object == ignore) continue;
        AnimatedRoadway roadway(object, x, z);
        if (!roadway.Level()) continue;
        const Matrix4P inverse = object->GetInvTransform();
        const Vector3P local = inverse.FastTransform(point);
        // The world's up direction in the object's axes.
        const Vector3P up = inverse.Rotate(Vector3P(0, 1, 0));
        const bool flat = roadway.IsFlat();
        bool hit = false;
        float highest = NoRoadSurface, highestDX = 0, highestDZ = 0;
        Texture *highestTexture = nullptr;
        roadway.ForEachFace([&](FaceView face, const Plane &plane, const ShapeSection &section) {
          if (-up.DotProduct(plane.Normal()) < MinFaceUp) return false;
          float y, dX, dZ;
          if (!face.InsideXZ(roadway.Positions(), plane, local, &y, &dX, &dZ)) return false;
          if (flat) {
            const float candidate = terrain + y;
            if (candidate >= best) {
              best = candidate, bestDX = terrainDX, bestDZ = terrainDZ;
              bestTexture = section.GetTexture();
            }
          } else if (!hit || y > highest) {
            hit = true;
            highest = y, highestDX = dX, highestDZ = dZ;
            highestTexture = section.GetTexture();
          }
          return false;
        });
        if (hit) {
          const float worldY = object->Transform().FastTransform(Vector3P(local.X(), highest, local.Z())).Y();
          if (worldY > best) best = worldY, bestDX = highestDX, bestDZ = highestDZ, bestTexture = highestTexture;
        }
      }
    }

  const bool surfaceWins = best >= FoundSurface && best >= terrain;
  if (slopeX) {
    *slopeX = surfaceWins ? bestDX : terrainDX;
    if (slopeZ) *slopeZ = surfaceWins ? bestDZ : terrainDZ;
  }
  if (texture) *texture = surfaceWins ? bestTexture : terrainTexture;
  return surfaceWins ? best : terrain;
}

void Landscape::RoadSurfaceYObject(Object *object, const Vector3P &point, float terrainY, float terrainDX,
                                   float terrainDZ, RoadSurfaceSearch &search) {
  if (object) SearchRoadwayObject(object, object->Transform(), MIdentity, point, terrainY, terrainDX, terrainDZ, search);
}

// Kept out of line so that the common answer of RoadSurfaceYPos (no roadway
// around, the terrain as it is) runs through few instructions and the
// height reads of successive calls overlap.
[[gnu::noinline]] float Landscape::RoadSurfaceYPosSearch(const Vector3P &position, int xMin, int xMax, int zMin,
                                                         int zMax, float *slopeX, float *slopeZ, Texture **texture,
                                                         int mode, Object **object, const Object *ignore) {
  const float x = position.X(), z = position.Z();
  RoadSurfaceSearch search;
  search.limitY = position.Y();
  float terrainDX = 0, terrainDZ = 0;
  Texture *terrainTexture = nullptr;
  const float terrain = SurfaceYExt(x, z, &terrainDX, &terrainDZ, &terrainTexture);
  for (int sz = zMin; sz <= zMax; ++sz)
    for (int sx = xMin; sx <= xMax; ++sx) {
      if (!HasRoadwayObjects(sx, sz)) continue;
      const ObjectListUsed list = UseObjects(sx, sz, mode);
      for (int i = 0; i < list.Size(); ++i) {
        Object *candidate = list[i];
        if (!candidate || candidate == ignore) continue;
        RoadSurfaceYObject(candidate, position, terrain, terrainDX, terrainDZ, search);
      }
    }

  if (search.bestY >= FoundSurface && terrain <= search.bestY) {
    float dX = search.slopeX, dZ = search.slopeZ;
    // A face's slopes are in its object's axes; a flat roadway has the
    // terrain's.
    if (search.faceHit && search.hitObject) RotateSlopes(search.hitObject->Transform(), dX, dZ);
    if (slopeX) {
      *slopeX = dX;
      if (slopeZ) *slopeZ = dZ;
    }
    if (texture) *texture = search.texture;
    if (object) *object = search.outermost;
    return search.bestY;
  }
  if (slopeX) {
    *slopeX = terrainDX;
    if (slopeZ) *slopeZ = terrainDZ;
  }
  if (texture) *texture = terrainTexture;
  if (object) *object = nullptr;
  return terrain;
}

float Landscape::RoadSurfaceYPos(const Vector3P &position, float *slopeX, float *slopeZ, Texture **texture, int mode,
                                 Object **object, const Object *ignore) {
  const float x = position.X(), z = position.Z();
  // The terrain's reads start first, before the profiling scope, so that
  // they overlap the rest of this call and the reads of the calls around.
  PrefetchSurface(x, z);
  PROFILE_SCOPE(cLRSu, "coll");
  // Most points have no marked square within reach: one read of the near
  // marks says so, before the search area is worked out.
  if (MayHaveRoadwayNear(x, z)) {
    int xMin, xMax, zMin, zMax;
    ObjRadiusRectangle(*this, xMin, xMax, zMin, zMax, position, position, 0);
    if (AnyRoadwaySquare(xMin, xMax, zMin, zMax))
      return RoadSurfaceYPosSearch(position, xMin, xMax, zMin, zMax, slopeX, slopeZ, texture, mode, object,
                                   ignore);
  }
  // Nothing around carries a roadway: the terrain as it is.
  float dX = 0, dZ = 0;
  const float y = SurfaceYExtInline(x, z, slopeX ? &dX : nullptr, &dZ, texture);
  if (slopeX) {
    *slopeX = dX;
    if (slopeZ) *slopeZ = dZ;
  }
  if (object) *object = nullptr;
  return y;
}

float Landscape::RoadSurfaceYAboveWaterPos(const Vector3P &position, float *slopeX, float *slopeZ, Texture **texture,
                                           int mode, const Object *ignore, Object **object) {
  Object *carrier = nullptr;
  const float y = RoadSurfaceYPos(position, slopeX, slopeZ, texture, mode, &carrier, ignore);
  const float lifted = LiftToSea(position.X(), position.Z(), y, slopeX, slopeZ, texture);
  if (object) *object = lifted == y ? carrier : nullptr;
  return lifted;
}

float Landscape::RoadSurfaceYAboveWater(float x, float z, float *slopeX, float *slopeZ, Texture **texture, int mode,
                                        const Object *ignore) {
  const float y = RoadSurfaceY(x, z, slopeX, slopeZ, texture, mode, ignore);
  return LiftToSea(x, z, y, slopeX, slopeZ, texture);
}

float Landscape::WaterSurfaceYPos(const Vector3P &position) {
  PROFILE_SCOPE(cLWSu, "other");
  ADD_COUNTER(cLWSu, 1);
  const float x = position.X(), z = position.Z();
  float result = GetSeaLevel(x, z);
  int xMin, xMax, zMin, zMax;
  ObjRadiusRectangle(*this, xMin, xMax, zMin, zMax, position, position, 0);
  for (int sz = zMin; sz <= zMax; ++sz)
    for (int sx = xMin; sx <= xMax; ++sx) {
      if (!HasRoadwayObjects(sx, sz)) continue;
      const ObjectListUsed list = UseObjects(sx, sz, UseObjectsLoad);
      for (int i = 0; i < list.Size(); ++i) {
        Object *object = list[i];
        int index = -1;
        Shape *level = ReachableRoadway(object, object ? object->GetPosition() : VZero, x, z, index);
        if (!level || !HasWaterSection(*level)) continue;
        const Matrix4P inverse = object->GetInvTransform();
        const Vector3P local = inverse.FastTransform(position);
        const Vector3P up = inverse.Rotate(Vector3P(0, 1, 0));
        AnimatedRoadway roadway(object, level, index);
        const bool flat = roadway.IsFlat();
        roadway.ForEachFace([&](FaceView face, const Plane &plane, const ShapeSection &section) {
          if (!IsWaterSection(section) || -up.DotProduct(plane.Normal()) < MinFaceUp) return false;
          float y;
          if (!face.InsideXZ(roadway.Positions(), plane, local, &y)) return false;
          const float candidate =
              flat ? SurfaceY(x, z) : object->Transform().FastTransform(Vector3P(local.X(), y, local.Z())).Y();
          if (candidate >= result) result = candidate;
          return false;
        });
      }
    }
  return result;
}

TexMaterial *Landscape::RoadwayTextureUnder(const RefArray<Object> &objects, const Vector3P &position) const {
  for (int i = 0; i < objects.Size(); ++i) {
    Object *object = objects[i];
    AnimatedRoadway roadway(object, position.X(), position.Z());
    if (!roadway.Level()) continue;
    const Vector3P local = object->GetInvTransform().FastTransform(position);
    const bool flat = roadway.IsFlat();
    TexMaterial *found = nullptr;
    roadway.ForEachFace([&](FaceView face, const Plane &plane, const ShapeSection &section) {
      float y;
      if (!face.InsideXZ(roadway.Positions(), plane, local, &y)) return false;
      if (!flat && y > local.Y() + RoadwayAbove) return false;
      found = section.GetMaterial();
      return true;
    });
    if (found) return found;
  }
  return nullptr;
}

// ---- the object's side ----

bool Object::RoadwayOverlapsRect(float xMin, float xMax, float zMin, float zMax) const {
  const LODShapeWithShadow *shape = GetShape();
  const Shape *level = shape ? shape->RoadwayLevel() : nullptr;
  if (!level) return false;
  const FaceData &faces = level->Faces();
  const Matrix4P &frame = Transform();
  ClipPolygon polygon, clipped, other;
  for (int offset = faces.Begin(); offset < faces.End(); offset = faces.Next(offset)) {
    const FaceView face = faces[offset];
    if (face.N() < 3) continue;
    polygon.Clear();
    for (int i = 0; i < face.N(); ++i) polygon.Add(frame.FastTransform(level->Pos(face.GetVertex(i))));
    float x0 = polygon[0].X(), x1 = x0, z0 = polygon[0].Z(), z1 = z0;
    for (int i = 1; i < polygon.Size(); ++i) {
      x0 = std::min(x0, polygon[i].X()), x1 = std::max(x1, polygon[i].X());
      z0 = std::min(z0, polygon[i].Z()), z1 = std::max(z1, polygon[i].Z());
    }
    if (x1 < xMin || x0 > xMax || z1 < zMin || z0 > zMax) continue;
    polygon.ClipByPlane(clipped, Vector3P(1, 0, 0), -xMin);
    clipped.ClipByPlane(other, Vector3P(-1, 0, 0), xMax);
    other.ClipByPlane(clipped, Vector3P(0, 0, 1), -zMin);
    clipped.ClipByPlane(other, Vector3P(0, 0, -1), zMax);
    if (other.Size() > 2) return true;
  }
  return false;
}
