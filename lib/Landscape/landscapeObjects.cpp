// The landscape's side of the object lists of land squares: handles on a
// square's list, dropping lists, static object ids, the static entities the
// world simulates, and the search for the nearest object.
#include <algorithm>

#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/World/world.hpp"

namespace {

// Static ids advance by this step (prime to 2048) past indices in use.
constexpr int ObjectIdIndexStep = 211;
// NearestObject's distance for "no limit", and NearestObjectOfType's for a
// negative one.
constexpr float NearestUnlimitedDistance = 1e10f;
constexpr float NearestSizeTestDistance = 200.0f;
// The readiness kind asked for by the nearest-object search.
constexpr int NearestReadyKind = 10;

} // namespace

// A precision value equal to the threshold still goes to the slow list; only a larger one goes to
// the very slow list.
void Landscape::HandEntityToWorld(World &world, Entity *entity) {
  if (entity->GetSimulationPrecision() > VerySlowSimulationPrecision)
    world.VerySlowVehicles().Add(entity);
  else
    world.SlowVehicles().Add(entity);
}

// ---- handles ----

void Landscape::UnuseObjectList(int x, int z, ObjectListFull *list) {
  // Use counts matter only while streaming; otherwise a list stays until it is deleted explicitly.
  if (!IsStreaming()) return;
  // The last use is not counted down here: the list goes to ReleaseObjectList with its count still
  // at 1.
  if (list->GetUsed() == 1)
    ReleaseObjectList(x, z, list);
  else
    list->AddUsed(-1);
}

void Landscape::DeleteObjectList(int x, int z) {
  ObjectListFull *list = _objects(x, z);
  if (!list) return;
  // The slot is emptied first, because detaching the summary and the roadway owner needs the list
  // alive, and the grid must not point to a deleted list.
  SetObjectListSlot(x, z, nullptr);
  delete list;
}

// Keeps the grid, the flat cell array, the summary and the roadway owner in step. The replaced
// list is detached but not deleted; that is left to the caller.
void Landscape::SetObjectListSlot(int x, int z, ObjectListFull *list) {
  if (ObjectListFull *old = _objects(x, z); old && old != list) {
    old->LinkSummary(nullptr);
    old->SetRoadwayOwner(nullptr);
  }
  _objects.Set(x, z, list);
  if (list) list->SetRoadwayOwner(this);
  RefreshRoadwaySquare(x, z);
  // The walks that read the summaries visit only squares of the map.
  if (x < 0 || z < 0 || x >= _landRange || z >= _landRange) return;
  const size_t cell = size_t(x) + size_t(z) * size_t(_landRange);
  _objectListCells[cell] = list;
  ObjectListSummary &summary = _objectSummaries[cell];
  // The reset comes before the link, so an emptied square reads as a default summary and a new
  // list starts from a blank one.
  summary = ObjectListSummary{};
  if (list) list->LinkSummary(&summary);
}

// Lists are linked by the address of their summary, and resizing can move the array, so lists
// placed earlier have to go through SetObjectListSlot again.
void Landscape::ResetObjectListSummaries() {
  _objectSummaries.assign(size_t(_landRange) * size_t(_landRange), ObjectListSummary{});
  _objectListCells.assign(size_t(_landRange) * size_t(_landRange), nullptr);
}

const ObjectListSummary &Landscape::GetObjectListSummary(int x, int z) const {
  static const ObjectListSummary none{};
  if (x < 0 || z < 0 || x >= _landRange || z >= _landRange) return none;
  return _objectSummaries[size_t(x) + size_t(z) * size_t(_landRange)];
}

// Without streaming a square with no list is ready too: it is just empty. While streaming, a null
// slot means the list is not there yet.
bool Landscape::IsObjectListReady(int kind, int x, int z) const { return !IsStreaming() || _objects(x, z); }

// The grid owns the list it is given. Setting the same list again returns early, since the delete
// below would otherwise free the list still in the slot.
void Landscape::SetMapObjectList(int x, int z, MapObjectListFull *list) {
  MapObjectListFull *old = _mapObjects(x, z);
  if (old == list) return;
  _mapObjects.Set(x, z, list);
  delete old;
}

void Landscape::DeleteMapObjectList(int x, int z) { SetMapObjectList(x, z, nullptr); }

// ---- bounds ----

void Landscape::RecalculateAllBounds() {
  for (int z = 0; z < _landRange; ++z)
    for (int x = 0; x < _landRange; ++x)
      if (ObjectListFull *list = _objects(x, z)) list->RecalculateBounds();
}

// ---- static ids ----

ObjectId Landscape::NewObjectId(int number, int x, int z) const {
  if (x > ObjectId::MaxCoord || z > ObjectId::MaxCoord)
    LogErrorLine("{error} LandGrid reference exceeded the range [%d, %d], it is [%d, %d]", ObjectId::MaxCoord,
                 ObjectId::MaxCoord, x, z);
  int index = number & ObjectId::MaxIndex;
  // Off the map there is no list to check against, so the masked number is used as it is.
  const bool inside = x >= 0 && x <= _landRangeMask && z >= 0 && z <= _landRangeMask;
  if (const ObjectListFull *list = inside ? _objects(x, z) : nullptr) {
    int advances = 0;
    while (list->IndexUsed(index)) {
      // The starting index plus MaxIndex advances cover the whole index range, so one more advance
      // means that all are taken. If MaxIndex is 2047, index 2000 is followed by (2000 + 211) &
      // 2047 = 163.
      if (++advances > ObjectId::MaxIndex) {
        LogErrorLine("Too many objects in grid rectangle %d,%d", x, z);
        return ObjectId(number + 1);
      }
      index = (index + ObjectIdIndexStep) & ObjectId::MaxIndex;
    }
  }
  return ObjectId::Static(x, z, index);
}

// ---- static entities ----

void Landscape::ForEachListedObject(const std::function<void(Object *)> &visit) const {
  // Visits only lists now in the grid and loads none. Entries are passed on without a null check.
  for (int x = 0; x < _landRange; ++x)
    for (int z = 0; z < _landRange; ++z) {
      const ObjectListFull *list = _objects(x, z);
      if (!list) continue;
      for (int i = 0; i < list->Size(); ++i) visit((*list)[i]);
    }
}

// Starts the simulation of primary objects whose shape names a class and whose entity type asks
// for it by either of two tests, then hands them to the world.
void Landscape::RegisterStaticEntities() {
  World *world = GWorld;
  if (!world) return;
  ForEachListedObject([world](Object *object) {
    if (object->GetObjectType() != Object::Primary) return;
    const LODShapeWithShadow *shape = object->GetShape();
    if (!shape || shape->_className.GetLength() == 0) return;
    Entity *entity = dynamic_cast<Entity *>(object);
    if (!entity || !(entity->TypeNeedsSimulationFirst() || entity->TypeNeedsSimulationSecond())) return;
    entity->SetTransform(entity->Transform());
    entity->StartSimulation();
    HandEntityToWorld(*world, entity);
  });
}

// ---- nearest object ----

SoftLink<Object> Landscape::NearestObject(bool &complete, bool onlyLoaded, const Vector3P &point, float maxDistance,
                                          ObjectFilterFunction filter, const void *context, bool horizontalOnly) {
  complete = true;
  const float grid = _landGrid;
  // The square containing the point: with a grid of 50, x = 120 gives 2.4 - 0.5 = 1.9, rounded to
  // square 2, which spans 100 to 150.
  const int cx = RoundToInt(point.X() * _invLandGrid - 0.5f);
  const int cz = RoundToInt(point.Z() * _invLandGrid - 0.5f);
  if (maxDistance == 0) maxDistance = NearestUnlimitedDistance;
  float best2 = maxDistance * maxDistance;
  Object *best = nullptr;
  // Rounds up and adds a ring to spare: distance 120 on a grid of 50 gives 2.4 + 1 + 0.5 = 3.9, so
  // 4 rings. The land range caps the count when the distance is unlimited.
  const int rings = RoundToInt(std::min(float(_landRange + 1), maxDistance * _invLandGrid + 1.0f) + 0.5f);

  auto visit = [&](int x, int z) {
    if (x < 0 || x > _landRangeMask || z < 0 || z > _landRangeMask) return;
    if (onlyLoaded && !IsObjectListReady(NearestReadyKind, x, z)) {
      complete = false;
      return;
    }
    ObjectListUsed list = UseObjects(x, z, onlyLoaded ? UseObjectsWhenReady : UseObjectsLoad);
    for (int i = 0; i < list.Size(); ++i) {
      Object *object = list[i];
      const Vector3P &position = object->Position();
      float d2 = Square(position.X() - point.X()) + Square(position.Z() - point.Z());
      if (!horizontalOnly) d2 += Square(position.Y() - point.Y());
      // The filter runs last, only for objects that would become the best. Ties go to the later
      // object, and one exactly at the limit is accepted.
      if (d2 <= best2 && (!filter || filter(object, d2, context))) {
        best = object;
        best2 = d2;
      }
    }
  };

  for (int k = 0; k <= rings; ++k) {
    if (k >= 1) {
      // A square that was not ready already makes the answer incomplete, so the current ring is
      // finished but no wider one is begun.
      if (!complete) break;
      if (best) {
        // The distance from the point to the nearest edge of the block searched so far; objects in
        // further rings are at least that far away. With a grid of 50, a point at x = z = 120 and
        // k = 1, the block spans 100 to 150 and d is 20, so a best closer than 20 ends the search.
        const float d = std::min({point.X() - float(cx - k + 1) * grid, float(cx + k) * grid - point.X(),
                                  point.Z() - float(cz - k + 1) * grid, float(cz + k) * grid - point.Z()});
        if (d * d > best2) break;
      }
    }
    for (int z = cz - k; z <= cz + k; ++z) {
      // The first and last rows are walked in full, the rows between only at their two ends, so no
      // square is visited twice. Ring 0 is a single row of one square.
      if (z == cz - k || z == cz + k) {
        for (int x = cx - k; x <= cx + k; ++x) visit(x, z);
      } else {
        visit(cx - k, z);
        visit(cx + k, z);
      }
    }
  }
  return SoftLink<Object>(best);
}

SoftLink<Object> Landscape::NearestObjectOfType(const Vector3P &point, float maxDistance, int typeMask,
                                                const Object *exclude) {
  ObjectTypeFilter filter;
  filter.typeMask = typeMask;
  filter.exclude = exclude;
  // A negative distance selects the fixed range and the size test; zero passes through and means
  // no limit in NearestObject.
  if (maxDistance < 0) {
    maxDistance = NearestSizeTestDistance;
    filter.sizeTest = true;
  }
  bool complete;
  // With onlyLoaded false no square is skipped as not ready, so complete stays true and can be
  // ignored. The filter lives on the stack and is needed only during this call.
  return NearestObject(complete, false, point, maxDistance, ObjectQueryFilter, &filter, false);
}

SoftLink<Object> Landscape::NearestObjectOfType(const NearestObjectQuery &query) {
  return NearestObjectOfType(query.point, query.maxDistance, query.typeMask, query.exclude);
}

