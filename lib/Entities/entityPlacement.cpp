// Where an entity stands: the land squares it needs loaded, the bounds of
// its animated model, its contact plane with the ground, its placement on
// the surface and its distance from the camera.
#include <cfloat>
#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// An entity drawn less than this long ago (ms) counts as drawn lately even
// in an older frame.
constexpr int64_t DrawnRecentlyMs = 50;

// Distances below this from a plane count as on it.
constexpr float EntityContactTolerance = 0.01f;
// The animated bounds: the radius grows by 5 %, the box by 2.5 % a side.
constexpr float EntityBoundRadiusFactor = 1.05f;
constexpr float EntityBoundBoxFactor = 0.025f;
// A contact plane this close to vertical gives no offset.
constexpr float EntityFlatNormalLimit = 0.001f;
// The readiness rectangle: twice the radius plus this margin.
constexpr float EntityReadyMargin = 5.0f;
// The type's placement kind "Vertical".
constexpr int EntityTypePlacementVertical = 1;

// The points of a level after the entity's animations.
AutoArray<Vector3P> EntityLevelPoints(const Entity &entity, const LODShape &shape, int level) {
  AutoArray<Vector3P> points;
  int count = 0;
  {
    ShapeUsedLock lock(&shape, level);
    if (!lock) return points;
    count = lock->NVertex();
  }
  points.Resize(count);
  for (int i = 0; i < count; ++i) entity.AnimatePoint(points[i], level, i);
  return points;
}

// Whether the model keeps its own orientation on the surface: its
// "placement" is "slope" or "vertical".
bool EntityModelKeepsOrientation(const LODShape *shape) {
  const Shape *geometry = shape ? shape->GeometryLevel() : nullptr;
  if (!geometry) return false;
  const RString &value = geometry->GetNamedProperty("placement");
  if (!value.Data()) return false;
  return stricmp(value.Data(), "slope") == 0 || stricmp(value.Data(), "vertical") == 0;
}

} // namespace

// ---- simulation readiness ----

bool Entity::PrepareSimulation() {
  // Without a landscape there are no land squares to wait for.
  if (!GLandscape) return true;
  const float radius = _shape ? _shape->_boundingSphere * _scale : 0.0f;
  const Vector3P position = Position();
  int xMin, xMax, zMin, zMax;
  ObjRadiusRectangle(*GLandscape, xMin, xMax, zMin, zMax, position, position, 2.0f * radius + EntityReadyMargin);
  return UseObjects(xMin, xMax, zMin, zMax);
}

bool Entity::UseObjects(int xMin, int xMax, int zMin, int zMax) {
  if (GWorld && GWorld->AreObjectListsUsed(xMin, xMax, zMin, zMax)) {
    _objectLists.SetRect(LandSquareRect{});
    return true;
  }
  const int last = GLandscape ? GLandscape->GetLandRange() - 1 : INT32_MAX - 1;
  auto clamp = [last](int v) { return v < 0 ? 0 : v > last ? last : v; };
  xMin = clamp(xMin), xMax = clamp(xMax), zMin = clamp(zMin), zMax = clamp(zMax);
  _objectLists.SetRect(LandSquareRect{xMin, xMax + 1, zMin, zMax + 1});
  return _objectLists.IsLoaded();
}

// ---- bounds ----

void Entity::RecalculateAnimatedBounds() {
  _animatedBoundRadius = 0;
  _animatedBoundMin = VZero;
  _animatedBoundMax = VZero;
  const EntityType *type = GetType();
  if (!type || type->GetBoundingSelection() < 0 || !_shape) return;
  const int memory = _shape->FindMemoryLevel();
  if (memory < 0) return;
  AutoArray<int> indices;
  {
    ShapeUsedLock lock(_shape, memory);
    const int selection = type->GetBoundingSelection();
    if (!lock || selection >= lock->NNamedSel()) return;
    const WeightedSelection &vertices = lock->NamedSel(selection).Vertices();
    for (int i = 0; i < vertices.Size(); ++i) indices.Add(vertices[i]);
  }
  if (indices.Size() == 0) return;
  Vector3P min(FLT_MAX, FLT_MAX, FLT_MAX), max(-FLT_MAX, -FLT_MAX, -FLT_MAX);
  float radius2 = 0;
  for (int i = 0; i < indices.Size(); ++i) {
    Vector3P point;
    AnimatePoint(point, memory, indices[i]);
    min.MinWith(point);
    max.MaxWith(point);
    const float distance2 = point.SquareSize();
    if (distance2 > radius2) radius2 = distance2;
  }
  _animatedBoundRadius = std::sqrt(radius2) * EntityBoundRadiusFactor;
  const Vector3P grow = (max - min) * EntityBoundBoxFactor;
  _animatedBoundMin = min - grow;
  _animatedBoundMax = max + grow;
}

namespace {

bool EntityHasBoundingSelection(const Entity &entity) {
  const EntityType *type = entity.GetType();
  return type && type->GetBoundingSelection() >= 0;
}

} // namespace

float Entity::GetLevelSphere(int level, Vector3P &center, float &radius, const Matrix4P &transform,
                             float scale) const {
  const float result = ObjectTyped::GetLevelSphere(level, center, radius, transform, scale);
  if (!EntityHasBoundingSelection(*this)) return result;
  const float animated = _animatedBoundRadius * scale;
  if (animated > radius) radius = animated;
  return radius;
}

float Entity::GetBoundingBox(Vector3P (&box)[2]) const {
  float radius = ObjectTyped::GetBoundingBox(box);
  if (!EntityHasBoundingSelection(*this)) return radius;
  box[0].MinWith(_animatedBoundMin);
  box[1].MaxWith(_animatedBoundMax);
  return radius > _animatedBoundRadius ? radius : _animatedBoundRadius;
}

float Entity::GetRadius() const {
  const float radius = ObjectTyped::GetRadius();
  if (!EntityHasBoundingSelection(*this)) return radius;
  const float animated = _animatedBoundRadius * _scale;
  return animated > radius ? animated : radius;
}

// ---- contact with the ground ----

EntityPlane Entity::GetLandContactPlane(const LODShape *shape) const {
  EntityPlane plane;
  if (!shape) return plane;
  const int landContact = shape->SpecialIndex(SLLandContact);
  const int level = landContact >= 0 ? landContact : shape->FindGeometryLevel();
  // The bottom of the model's box stands for a missing level or points.
  plane.d = -shape->_minMax[0].Y();
  if (level < 0) return plane;
  const AutoArray<Vector3P> points = EntityLevelPoints(*this, *shape, level);
  float minY = FLT_MAX;
  int lowest = -1;
  for (int i = 0; i < points.Size(); ++i)
    if (points[i].Y() < minY) minY = points[i].Y(), lowest = i;
  if (!(minY < FLT_MAX)) {
    FailedAssertion(EntitySource::File, EntitySource::LandContactLine, EntitySource::LandContactExpression);
    return plane;
  }
  plane.d = -minY;
  if (landContact < 0 || points.Size() <= 2) return plane;
  // A steeper support: the point lying flattest from the lowest one, then
  // the plane through both and each third point that has no point below it.
  const Vector3P &base = points[lowest];
  int second = -1;
  float secondY = FLT_MAX;
  for (int i = 0; i < points.Size(); ++i) {
    if (i == lowest) continue;
    const Vector3P direction = points[i] - base;
    if (direction.SquareSize() <= 0) continue;
    const float y = direction.Normalized().Y();
    if (y < secondY) secondY = y, second = i;
  }
  if (second < 0) return plane;
  float bestY = 0;
  for (int i = 0; i < points.Size(); ++i) {
    if (i == lowest || i == second) continue;
    Vector3P normal = (points[second] - base).CrossProduct(points[i] - base);
    if (normal.SquareSize() <= 0) continue;
    normal = normal.Normalized();
    if (normal.Y() < 0) normal = -normal;
    if (normal.Y() <= bestY) continue;
    const float d = -normal.DotProduct(base);
    bool supports = true;
    for (int j = 0; j < points.Size() && supports; ++j)
      if (normal.DotProduct(points[j]) + d < -EntityContactTolerance) supports = false;
    if (!supports) continue;
    bestY = normal.Y();
    plane.normal = normal;
    plane.d = d;
  }
  return plane;
}

Vector3P Entity::GetLandContactOffset() const {
  if (_landContactAtInvBoundingCenter) return GetInvBoundingCenter();
  const EntityPlane plane = GetLandContactPlane(_shape);
  if (std::fabs(plane.normal.Y()) <= EntityFlatNormalLimit) return VZero;
  return Vector3P(0, -plane.d / plane.normal.Y(), 0);
}

// ---- placement ----

namespace {

void EntityPlaceOn(Entity &entity, Matrix4P &transform, bool liftToWater) {
  Landscape *land = GLandscape;
  if (!land) return;
  const Vector3P position = transform.Position();
  float dX = 0, dZ = 0;
  float y = land->RoadSurfaceY(position.X(), position.Z(), &dX, &dZ, nullptr, UseObjectsLoad, &entity);
  if (liftToWater) {
    const float sea = land->GetSeaLevel(position.X(), position.Z());
    if (y < sea) y = sea, dX = 0, dZ = 0;
  }
  const Vector3P surface(position.X(), y, position.Z());
  const LODShape *shape = entity.GetShape();
  if (entity.GetStatic()) {
    // A static object keeps its orientation and stands by its centre.
    const Vector3P centre = shape ? shape->_boundingCenter : VZero;
    transform.SetPosition(surface + transform.Rotate(centre));
  } else {
    const EntityType *type = entity.GetType();
    const bool vertical = type && type->GetPlacement() == EntityTypePlacementVertical;
    if (!EntityModelKeepsOrientation(shape) && !vertical) {
      Matrix3P orientation;
      orientation.SetUpAndDirection(Vector3P(-dX, 1, -dZ).Normalized(), transform.Direction());
      transform.SetOrientation(orientation);
    }
    transform.SetPosition(surface - transform.Rotate(entity.GetLandContactOffset()));
  }
  entity.Placement(land, transform);
}

} // namespace

void Entity::PlaceOnSurface(Matrix4P &transform) { EntityPlaceOn(*this, transform, true); }

void Entity::PlaceOnSurfaceNoWater(Matrix4P &transform) { EntityPlaceOn(*this, transform, false); }

// ---- camera range ----

bool Entity::WasDrawnRecently() const {
  if (_drawnFrame == INT32_MIN) return false;
  if (GScene && _drawnFrame >= GScene->GetFrameNumber()) return true;
  // In 64 bits: a time stamp far back cannot wrap into the window.
  return int64_t(Glob().time) - int64_t(_drawnTime) < DrawnRecentlyMs;
}

bool Entity::IsInRangeOfCamera(float distance) const { return IsInRangeOfCamera(GetWorldPosition(), distance); }
