#include "lib/Landscape/objectCover.hpp"

#include <algorithm>

#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Objects/object.hpp"

namespace {

constexpr float NearRange2 = 5.0f * 5.0f, FarRange2 = 30.0f * 30.0f, FarRange = 30.0f;
constexpr float CoverPerObject = 0.2f, MaxCover = 0.9f;
// Objects smaller than this cover nothing.
constexpr float MinCoverRadius = 0.5f;
// The distance the cache may move before it is recomputed, squared.
constexpr float RecomputeDistance2 = 25.0f;
// The blend of near and far value between these distances.
constexpr float BlendStart = 50.0f, BlendEnd = 300.0f, BlendScale = 0.004f;

bool CoversOthers(const Object *other) {
  switch (other->GetObjectType()) {
  case Object::Network:
  case Object::Temporary:
  case Object::TypeTempVehicle: return false;
  default: break;
  }
  return other->GetStatic() && other->GetShape();
}

} // namespace

float ObjectCoverCache::Get(const Object *object, const Vector3P &point, float distance) {
  // A new cache has no values yet: its first use computes them wherever the
  // point lies, also within 5 m of the world's origin.
  if (!_computed || (point - _position).SquareSize() > RecomputeDistance2) Compute(object, point);
  if (distance < BlendStart) return _near;
  if (distance > BlendEnd) return _far;
  return _near + (_far - _near) * (distance - BlendStart) * BlendScale;
}

void ObjectCoverCache::Compute(const Object *object, const Vector3P &point) {
  _computed = true;
  _position = point;
  _near = _far = 0;
  // Without a world (the converter, a test) nothing covers.
  Landscape *landscape = GLandscape;
  if (!landscape) return;
  int xMin, xMax, zMin, zMax;
  ObjRadiusRectangle(*landscape, xMin, xMax, zMin, zMax, point, point, FarRange);
  if (xMin > xMax || zMin > zMax) return;

  const float radius = object->GetRadius();
  const float radius2 = radius * radius;
  float nearSum = 0, farSum = 0;
  for (int z = zMin; z <= zMax; ++z)
    for (int x = xMin; x <= xMax; ++x) {
      const ObjectListUsed list = landscape->UseObjects(x, z);
      for (int i = 0; i < list.Size(); ++i) {
        const Object *other = list[i];
        if (other == object || !CoversOthers(other)) continue;
        const float g = other->Object::GetRadius();
        if (g < MinCoverRadius) continue;
        const float g2 = g * g;
        const float distance2 = (other->Position() - point).SquareSize();
        // Most when both are of a size.
        const float ratio = std::min(g2, radius2) / std::max(g2, radius2);
        if (distance2 <= NearRange2) nearSum += CoverPerObject * ratio;
        if (distance2 <= FarRange2) farSum += CoverPerObject * ratio;
      }
    }
  _near = std::min(nearSum, MaxCover);
  _far = std::min(farSum, MaxCover);
}
