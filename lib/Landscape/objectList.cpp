/*
 * Keeps the objects of one land square together with figures derived from them: a box, a sphere,
 * counters and runs of one model. Adding and removing keep the counters current and, for static
 * objects, the bounds; a full rebuild also sorts the objects and regroups them, which bulk adds
 * rely on afterwards. The figures are copied into the summary entry the list is linked to. Handles
 * take a use of a list when built or copied and give it back when they end: object-list handles
 * through the landscape, map-object handles by looking up the square and destroying the list at
 * count zero.
 */
#include "lib/Landscape/objectList.hpp"

#include <cmath>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "El/Math/scalarHelpers.hpp"
#include "Es/Containers/quickSort.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/world.hpp"

// What CompareForDrawing reads of an object, read once per sort.
struct DrawSortKey {
  // Null for an object without a model; only compared as a pointer while sorting.
  const LODShapeWithShadow *shape;
  float drawSize; // 0 without a model
  bool isStatic;  // a static map object id
  int index;      // the object's place before the sort
};

namespace {

constexpr float ObjectListFloatMax = 3.4028235e38f;
// Objects whose model radius at their scale is at most this carry no
// roadway worth counting.
constexpr float ObjectListMinRoadwayRadius = 0.2f;

// Compares the kind as a whole value, unlike ObjectQueryFilter, which tests it as a bit mask.
// DoRelease removes only objects that pass here.
bool ObjectListIsPrimaryKind(const Object *object) {
  return object->GetObjectType() == Object::Primary || object->GetObjectType() == Object::Network;
}

// ---- the drawing order ----

DrawSortKey DrawSortKeyOf(const Object *object, int index) {
  // The draw size is asked for only when there is a model, so a modelless object gets 0 and sorts
  // behind the models of positive size.
  const LODShapeWithShadow *shape = object->GetShape();
  return DrawSortKey{shape, shape ? object->GetVisualSize2() : 0.0f, object->GetObjectIdRaw().IsObject(), index};
}

// CompareForDrawing over keys.
int CompareDrawSortKeys(const DrawSortKey &a, const DrawSortKey &b) {
  if (a.isStatic != b.isStatic) return a.isStatic ? -1 : 1;
  // Comes before the size test, so two objects of one model are equal even when their draw sizes
  // differ. This is why a group has to search its run for the largest size.
  if (a.shape == b.shape) return 0;
  if (a.drawSize != b.drawSize) return a.drawSize > b.drawSize ? -1 : 1;
  // std::less gives a defined order for unrelated pointers, where a plain < would not. The order
  // follows addresses, so it can differ from one run of the program to the next.
  return std::less<const LODShapeWithShadow *>()(a.shape, b.shape) ? -1 : 1;
}

} // namespace

// ---- free helpers ----

bool ObjectHasRoadway(const Object *object) {
  // A negative level index means the model has no roadway. The radius limit is exclusive: a model
  // radius of 0.5 at scale 0.4 gives 0.2 and is not counted.
  const LODShapeWithShadow *shape = object->GetShape();
  return shape && shape->_special[SLRoadway] >= 0 &&
         shape->_boundingSphere * object->Scale() > ObjectListMinRoadwayRadius;
}

int CompareForDrawing(const Object *a, const Object *b) {
  // The index plays no part in the comparison, so 0 serves for both keys.
  return CompareDrawSortKeys(DrawSortKeyOf(a, 0), DrawSortKeyOf(b, 0));
}

void FirstStaticSquare(const RefArray<Object> &objects, int &x, int &z) {
  for (int i = 0; i < objects.Size(); ++i) {
    const ObjectId id = objects[i]->GetObjectIdRaw();
    if (!id.IsObject()) continue;
    x = id.GetObjX();
    z = id.GetObjZ();
    return;
  }
  x = z = -1;
}

int CountStaticMapObjects(const RefArray<Object> &objects) {
  int count = 0;
  for (int i = 0; i < objects.Size(); ++i) count += objects[i]->GetObjectIdRaw().IsObject();
  return count;
}

namespace {
// Turns a box in metres into inclusive square indices. With a grid of 50 m, x0 = 60 gives 60 / 50
// - 0.5 = 0.7, which rounds to square 1, the one from 50 to 100.
void ClampedSquareRange(const Landscape &landscape, int &xMin, int &xMax, int &zMin, int &zMax, float x0, float x1, float z0,
                 float z1) {
  const float inv = landscape.GetInvLandGrid();
  const int last = landscape.GetLandRange() - 1;
  xMin = ClampedSquareIndex(x0, inv, last);
  xMax = ClampedSquareIndex(x1, inv, last);
  zMin = ClampedSquareIndex(z0, inv, last);
  zMax = ClampedSquareIndex(z1, inv, last);
  // A -1 marks a NaN coordinate. One bad coordinate empties both axes, giving 0 .. -1, so that a
  // loop from min to max inclusive runs zero times.
  if (last < 0 || xMin < 0 || xMax < 0 || zMin < 0 || zMax < 0) xMin = zMin = 0, xMax = zMax = -1;
}
} // namespace

void ObjRadiusRectangle(const Landscape &landscape, int &xMin, int &xMax, int &zMin, int &zMax, const Vector3P &a,
                        const Vector3P &b, float radius) {
  // The corners may come in any order, as min and max sort them per axis. With x of 100 and 40 and
  // radius 10, reach is 35 and the span 5 .. 135, which on a 50 m grid is squares 0 .. 2.
  const float reach = radius + ObjSquareReach;
  ClampedSquareRange(landscape, xMin, xMax, zMin, zMax, std::min(a.X(), b.X()) - reach, std::max(a.X(), b.X()) + reach,
              std::min(a.Z(), b.Z()) - reach, std::max(a.Z(), b.Z()) + reach);
}

void PosRadiusRectangle(const Landscape &landscape, int &xMin, int &xMax, int &zMin, int &zMax, const Vector3P &pos,
                        float radius) {
  ClampedSquareRange(landscape, xMin, xMax, zMin, zMax, pos.X() - radius, pos.X() + radius, pos.Z() - radius,
              pos.Z() + radius);
}

bool ObjectQueryFilter(const Object *object, float distance2, const void *context) {
  if (!object) return false;
  // The context is cast unchecked, so the caller must pass a live ObjectTypeFilter with this
  // function.
  const ObjectTypeFilter &filter = *static_cast<const ObjectTypeFilter *>(context);
  if ((object->GetObjectType() & filter.typeMask) == 0) return false;
  if (filter.sizeTest) {
    const LODShapeWithShadow *shape = object->GetShape();
    const float radius = shape ? shape->_boundingSphere * object->Scale() : 0.0f;
    // Squares are compared to avoid a root: radius 3 gives 9, which rejects a distance2 of 10 and
    // accepts 9. An object without a model has radius 0 and passes only at distance 0.
    if (radius * radius < distance2) return false;
  }
  return object != filter.exclude;
}

// ---- ObjectListFull ----

ObjectListFull::ObjectListFull(int x, int z) : _x(x), _z(z) {
  ResetBounds();
  const Landscape *land = GLandscape;
  const float grid = land ? land->GetLandGrid() : Landscape::DefaultLandGrid;
  // The half moves from the square's corner to its middle: x = 3 on a 50 m grid gives 175. Without
  // a landscape the default grid and height 0 stand in.
  const float cx = (float(x) + 0.5f) * grid, cz = (float(z) + 0.5f) * grid;
  _bSphereCenter = Vector3P(cx, land ? land->SurfaceY(cx, cz) : 0.0f, cz);
  _bSphereRadius = grid;
}

ObjectListFull::~ObjectListFull() {
  if (IsInList())
    FailedAssertion(ObjectListSource::File, ObjectListSource::DestructorLine, ObjectListSource::NotInListExpression);
  // Clearing a list that still counts roadways calls the roadway owner, so an owner that is set
  // must still be alive at this point.
  Clear();
  _groups.Clear();
  _objects.Clear();
  Unlink();
  // A list destroyed in its grid leaves its square without a list.
  if (_summary) *_summary = ObjectListSummary{};
}

void ObjectListFull::ResetBounds() {
  // The box is inverted, minimum above maximum, so the first object fails the inside test in
  // ExtendBounds and its corners replace every limit.
  _bMin = Vector3P(ObjectListFloatMax, ObjectListFloatMax, ObjectListFloatMax);
  _bMax = Vector3P(-ObjectListFloatMax, -ObjectListFloatMax, -ObjectListFloatMax);
}

// One bit per index in 64-bit words: index 130 is word 2, bit 2. The range is not checked here.
bool ObjectListFull::IndexUsed(int index) const { return (_staticIndices[index >> 6] >> (index & 63)) & 1; }

void ObjectListFull::NoteStaticIndex(const Object *object) {
  const ObjectId id = object->GetObjectIdRaw();
  if (id.IsObject()) _staticIndices[id.GetObjId() >> 6] |= uint64_t(1) << (id.GetObjId() & 63);
}

void ObjectListFull::ForgetStaticIndex(const Object *object) {
  const ObjectId id = object->GetObjectIdRaw();
  if (!id.IsObject()) return;
  const int index = id.GetObjId();
  // The object must already be out of _objects, or the walk would find it and keep the bit. Only
  // the index is compared, not the square in the id.
  for (int i = 0; i < _objects.Size(); ++i) {
    const ObjectId other = _objects[i]->GetObjectIdRaw();
    if (other.IsObject() && other.GetObjId() == index) return;
  }
  _staticIndices[index >> 6] &= ~(uint64_t(1) << (index & 63));
}

int ObjectListFull::Add(Object *object, bool bulk) {
  // Appends without sorting, so the existing groups still describe the front of the list. The
  // returned index holds until a removal or RecalculateBounds reorders the objects.
  const int index = _objects.Add(Ref<Object>(object));
  NoteStaticIndex(object);
  if (!object->GetStatic())
    AddNonStatic(1);
  else if (!bulk)
    ResetBoundsFor(object);
  if (ObjectHasRoadway(object)) {
    AddRoadways(1);
    Landscape *land = GLandscape;
    if (!bulk && land && land->HasGrassMap()) {
      // The object changes the ground clutter around it, so the area within its scaled radius is
      // invalidated before the square's clutter state is refreshed.
      land->InvalidateClutter(object->GetPosition(), object->GetShape()->_boundingSphere * object->Scale());
      land->RefreshClutterState(_x, _z);
    }
  }
  // Needed for a bulk add of a static object, which has gone through neither the bounds nor the
  // non-static counter and so has not published the new size.
  PublishSummary();
  return index;
}

void ObjectListFull::Remove(int index) {
  // This reference keeps the object alive after the list drops its own, since its id, static flag
  // and roadway are still read below.
  Ref<Object> object = _objects[index];
  _objects.Delete(index);
  ForgetStaticIndex(object);
  // The static flag and the roadway test must answer as they did when the object was added;
  // otherwise the counters drift from the contents.
  const bool isStatic = object->GetStatic();
  // The end of the last group is the number of grouped objects. With groups ending at 5 and 8,
  // removing index 7 forces a rebuild, while a dynamic object at index 9 only lowers the counter.
  if (_groups.Size() > 0 && index < _groups[_groups.Size() - 1].end) {
    // The groups cover only static objects: a dynamic one there breaks
    // them, and the bounds are rebuilt either way.
    if (!isStatic) {
      FailedAssertion(ObjectListSource::File, ObjectListSource::RemoveStaticLine, ObjectListSource::IsStaticExpression);
      RecalculateBounds();
      AddNonStatic(-1);
    } else {
      RecalculateBounds();
    }
  } else if (isStatic) {
    RecalculateBounds();
  } else {
    AddNonStatic(-1);
  }
  if (ObjectHasRoadway(object)) AddRoadways(-1);
  PublishSummary();
}

// Leaves the box, the sphere and the draw size as they were; only the contents, index bits, groups
// and counters are emptied.
void ObjectListFull::Clear() {
  _objects.Clear();
  _groups.Clear();
  std::fill(std::begin(_staticIndices), std::end(_staticIndices), 0);
  _nNonStatic = 0;
  SetRoadwayCount(0);
  if (CountNonStatic() != _nNonStatic)
    FailedCheck(ObjectListSource::File, ObjectListSource::ClearNonStaticLine, ObjectListSource::ClearNonStaticMessage);
  if (CountRoadways() != _nRoadways)
    FailedCheck(ObjectListSource::File, ObjectListSource::ClearRoadwaysLine, ObjectListSource::ClearRoadwaysMessage);
  PublishSummary();
}

void ObjectListFull::AddRoadways(int n) { SetRoadwayCount(_nRoadways + n); }

void ObjectListFull::SetRoadwayCount(int count) {
  // Read before the write, so that only a crossing of zero reaches the owner: 0 to 1 does, 1 to 2
  // does not. The count is stored before the call, so an owner reading it back sees the new value.
  const bool had = _nRoadways > 0;
  _nRoadways = int16_t(count);
  // The owner's mark of the square says whether the count is above 0.
  if (_roadwayOwner && had != (_nRoadways > 0)) _roadwayOwner->RefreshRoadwaySquare(_x, _z);
}

int ObjectListFull::CountNonStatic() const {
  int count = 0;
  for (int i = 0; i < _objects.Size(); ++i) count += !_objects[i]->GetStatic();
  return count;
}

int ObjectListFull::CountRoadways() const {
  int count = 0;
  for (int i = 0; i < _objects.Size(); ++i) count += ObjectHasRoadway(_objects[i]);
  return count;
}

void ObjectListFull::ResetBoundsFor(const Object *object) {
  // A size of 1 means the object just appended is the only one, so this must run after the append.
  if (_objects.Size() == 1) {
    const Landscape *land = GLandscape;
    _bSphereRadius = land ? land->GetLandGrid() : Landscape::DefaultLandGrid;
    ResetBounds();
  }
  ExtendBounds(object);
  PublishSummary();
}

void ObjectListFull::ExtendBounds(const Object *object) {
  // Checked here as well as in the overload, because the draw size is asked for before the
  // overload gets to test the model.
  if (object->HasNoShape() || !object->GetShape()) return;
  ExtendBounds(object, object->GetVisualSize2());
  PublishSummary();
}

// Does not publish; the callers do so once they have finished extending.
void ObjectListFull::ExtendBounds(const Object *object, float drawSize) {
  const LODShapeWithShadow *shape = object->GetShape();
  if (object->HasNoShape() || !shape) return;
  const float radius = shape->_boundingSphere * object->Scale();
  const Vector3P &position = object->Position();
  // The sphere grows but its centre stays put: an object 30 m away with radius 8 raises a radius
  // of 25 to 38.
  _bSphereRadius = std::max(_bSphereRadius, _bSphereCenter.Distance(position) + radius);
  _maxDrawSize = std::max(_maxDrawSize, drawSize);
  bool inside = true;
  // If the object's own sphere already lies within the box on all three axes, the eight corner
  // transforms below are skipped. The sphere radius and draw size are updated before that early
  // return.
  for (int axis = 0; axis < 3; ++axis)
    inside = inside && position[axis] - radius >= _bMin[axis] && position[axis] + radius <= _bMax[axis];
  if (inside) return;
  const Matrix4P &frame = object->Transform();
  for (int corner = 0; corner < 8; ++corner) {
    // Each bit of the number picks the maximum or minimum on one axis: corner 5, binary 101, is
    // maximum X, minimum Y, maximum Z. All eight are needed because the object may be rotated.
    const Vector3P local((corner & 1 ? shape->_minMax[1] : shape->_minMax[0]).X(),
                         (corner & 2 ? shape->_minMax[1] : shape->_minMax[0]).Y(),
                         (corner & 4 ? shape->_minMax[1] : shape->_minMax[0]).Z());
    const Vector3P world = frame.FastTransform(local);
    for (int axis = 0; axis < 3; ++axis) {
      _bMin[axis] = std::min(_bMin[axis], world[axis]);
      _bMax[axis] = std::max(_bMax[axis], world[axis]);
    }
  }
}

void ObjectListFull::RecalculateBounds() {
  ResetBounds();
  // Starts from 0, not from the land grid as the constructor does, so a list without static models
  // ends with radius 0.
  _bSphereRadius = 0;
  _maxDrawSize = 0;
  // Each object's figures are read once: the bounds and the sort share
  // them, and the sort moves the keys, then the references once.
  const int n = _objects.Size();
  std::vector<DrawSortKey> keys(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const Object *object = _objects[i];
    keys[size_t(i)] = DrawSortKeyOf(object, i);
    if (object->GetStatic() && keys[size_t(i)].shape) ExtendBounds(object, keys[size_t(i)].drawSize);
  }
  QuickSortUnstable(keys.data(), n, CompareDrawSortKeys);
  // The references go through a second array because writing them straight back would overwrite
  // ones not yet moved. With sorted key indices 2, 0, 1, the old object 2 comes first.
  std::vector<Ref<Object>> sorted(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) sorted[size_t(i)] = std::move(_objects[keys[size_t(i)].index]);
  for (int i = 0; i < n; ++i) _objects[i] = std::move(sorted[size_t(i)]);
  RecountGroups(keys);
  PublishSummary();
}

// The keys must be in the same order as _objects. Models A, A, B followed by a dynamic object give
// groups ending at 2 and 3; the dynamic object ends the walk and stays ungrouped.
void ObjectListFull::RecountGroups(const std::vector<DrawSortKey> &keys) {
  _groups.Clear();
  const int n = int(keys.size());
  for (int i = 0; i < n;) {
    const DrawSortKey &first = keys[size_t(i)];
    if (!first.isStatic || !first.shape) break;
    float maxSize = first.drawSize;
    int end = i + 1;
    for (; end < n; ++end) {
      const DrawSortKey &next = keys[size_t(end)];
      if (!next.isStatic || next.shape != first.shape) break;
      maxSize = std::max(maxSize, next.drawSize);
    }
    _groups.Add(ObjectListGroup{end, maxSize});
    // Groups are contiguous, so a group's start is not stored: it is the end of the group before
    // it, or 0 for the first.
    i = end;
  }
}

void ObjectListFull::DoRelease(int &x, int &z) {
  if (_used != 0)
    FailedAssertion(ObjectListSource::File, ObjectListSource::ReleaseUsedLine, ObjectListSource::UsedZeroExpression);
  x = z = -1;
  // This pass only inspects and reports, so returning on an error leaves the list untouched.
  // Without a world it is skipped.
  if (World *world = GWorld) {
    bool error = false;
    for (int i = 0; i < _objects.Size(); ++i) {
      const Object *object = _objects[i];
      // A count of 1 is the list's own reference. More than that is logged, but only an entity
      // found in one of the three world lists stops the release.
      if (!ObjectListIsPrimaryKind(object) || object->RefCounter() == 1) continue;
      const ObjectId id = object->GetObjectIdRaw();
      const RString name = object->GetDebugName();
      LogErrorLine("Error: DoRelease - RefCount of %s at %d,%d is %d", name.Data(), id.GetObjX(), id.GetObjZ(),
                   int(object->RefCounter()));
      if (!object->IsKindOf(EntityClassToken)) continue;
      const EntityListView lists[] = {world->Vehicles(), world->SlowVehicles(), world->VerySlowVehicles()};
      for (const EntityListView &list : lists)
        if (list.Find(object) >= 0) {
          LogErrorLine("Error: Releasing vehicle %s at %d,%d", name.Data(), id.GetObjX(), id.GetObjZ());
          error = true;
        }
    }
    if (error) {
      FailedAssertion(ObjectListSource::File, ObjectListSource::ReleaseErrorLine, ObjectListSource::NoErrorExpression);
      return;
    }
  }
  // The list counts as used while its objects go. If destroying one of them takes or gives back a
  // use, the count differs from usedBefore and is reported.
  ++_used;
  for (int i = 0; i < _objects.Size();) {
    Object *object = _objects[i];
    if (!ObjectListIsPrimaryKind(object)) {
      ++i;
      continue;
    }
    const ObjectId id = object->GetObjectIdRaw();
    if (!id.IsObject())
      FailedAssertion(ObjectListSource::File, ObjectListSource::ReleaseIdLine, ObjectListSource::IdIsObjectExpression);
    // Overwritten on each removal, so the caller receives the square of the last object removed.
    x = id.GetObjX();
    z = id.GetObjZ();
    if (object->GetDestroyPhase() > 0)
      LogReportLine("Warning: Object %s released while destroyed", object->GetDebugName().Data());
    // The object may go with its last reference; its names are taken first
    // for the report of a use count it changed on the way.
    const RString name = object->GetDebugName();
    Ref<LODShapeWithShadow> shape = object->GetShape();
    const int usedBefore = _used;
    // The index is not advanced, because another object takes this place after the removal.
    Remove(i);
    if (_used != usedBefore)
      LogErrorLine("Refcount changed to %d while deleting %s:%s", _used, name.Data(),
                   shape ? shape->GetName() : "<null>");
  }
  if (--_used != 0)
    FailedAssertion(ObjectListSource::File, ObjectListSource::ReleaseUsedAfterLine,
                    ObjectListSource::UsedZeroExpression);
}

int ObjectListFull::GetMemoryUsed() const {
  double objects = 0;
  for (int i = 0; i < _objects.Size(); ++i) objects += _objects[i]->GetMemoryUsed();
  // MaxSize is the reserved capacity, not the number of objects: 10 slots and 500 bytes of objects
  // give 32 + 40 + 500 = 572.
  return 32 + 4 * _objects.MaxSize() + int(objects);
}

// ---- ObjectListUsed ----

ObjectListUsed::ObjectListUsed(ObjectListFull *list, bool use, Landscape *landscape, int x, int z)
    : _list(list), _landscape(landscape), _x(x), _z(z) {
  if (use && list) {
    // The handle's own landscape is preferred and the global one is the fallback; Release chooses
    // in the same way.
    if (Landscape *land = landscape ? landscape : GLandscape) land->AcquireObjectList(list);
    _used = true;
  }
}

ObjectListUsed::ObjectListUsed(const ObjectListUsed &src)
    : _list(src._list), _used(src._used), _landscape(src._landscape), _x(src._x), _z(src._z) {
  // Adds to the count directly instead of asking the landscape, as the source's use already holds
  // the list.
  if (_used && _list) _list->AddUsed(1);
}

ObjectListUsed &ObjectListUsed::operator=(const ObjectListUsed &src) {
  // The new use is taken before the old one is given back, so assigning a handle to itself goes
  // from 1 to 2 and back to 1 without touching 0. Release(false) also spares an empty list that an
  // uncounted source still points to.
  if (src._used && src._list) src._list->AddUsed(1);
  Release(false);
  _list = src._list;
  _used = src._used;
  _landscape = src._landscape;
  _x = src._x;
  _z = src._z;
  return *this;
}

ObjectListUsed::~ObjectListUsed() { Release(true); }

// Leaves the handle's fields as they are; assignment overwrites them next and the destructor ends
// the handle.
void ObjectListUsed::Release(bool deleteEmpty) {
  if (!_list) return;
  if (_used) {
    if (Landscape *land = _landscape ? _landscape : GLandscape) land->UnuseObjectList(_x, _z, _list);
    return;
  }
  // An uncounted handle may outlive its list: another handle on the same
  // empty square may have dropped it. Only the list still in the square is
  // looked at.
  if (!deleteEmpty || !_landscape || _landscape->GetObjectList(_x, _z) != _list) return;
  if (_list->Size() == 0 && _list->GetUsed() <= 0) _landscape->DeleteObjectList(_x, _z);
}

// ---- map-object lists ----

MapObjectListFull::~MapObjectListFull() {
  if (IsUsed())
    FailedAssertion(ObjectListSource::File, ObjectListSource::MapListDestructorLine,
                    ObjectListSource::NotUsedExpression);
  if (IsInList())
    FailedAssertion(ObjectListSource::File, ObjectListSource::MapListDestructorLine,
                    ObjectListSource::NotInListExpression);
  Clear();
  Unlink();
}

namespace {

// The mask serves as the last valid index: with 255, square 255 is inside and 256 is not.
bool MapObjectSquareInside(const Landscape *landscape, int x, int z) {
  const int mask = landscape->GetLandRangeMask();
  return x >= 0 && x <= mask && z >= 0 && z <= mask;
}

// Answers null outside the map, so rectangles may overhang its edge and those squares are passed
// over.
MapObjectListFull *MapObjectListAt(const Landscape *landscape, int x, int z) {
  if (!landscape || !MapObjectSquareInside(landscape, x, z)) return nullptr;
  return landscape->GetMapObjectList(x, z);
}

// Gives back one use of the map-object list of square (x, z); the last use
// releases its map objects and destroys the list.
void MapObjectListReleaseUse(Landscape *landscape, int x, int z) {
  MapObjectListFull *list = MapObjectListAt(landscape, x, z);
  if (!list) return;
  list->AddUsed(-1);
  // From 2 to 1 the list stays; from 1 to 0 it is emptied and deleted, so no pointer to it may be
  // used after this call.
  if (list->GetUsed() != 0) return;
  list->Clear();
  if (list->Size() != 0)
    FailedAssertion(ObjectListSource::File, ObjectListSource::MapListEmptyLine,
                    ObjectListSource::MapListEmptyExpression);
  landscape->DeleteMapObjectList(x, z);
}

} // namespace

MapObjectListUsed::MapObjectListUsed(Landscape *landscape, int x, int z, bool use)
    : _landscape(landscape), _x(x), _z(z) {
  if (!use) return;
  // Without a list in the cell the handle stays uncounted, so it will not later take a use away
  // from a list that appears there.
  if (MapObjectListFull *list = GetList()) {
    list->AddUsed(1);
    _used = true;
  }
}

MapObjectListUsed::MapObjectListUsed(const MapObjectListUsed &src)
    : _landscape(src._landscape), _x(src._x), _z(src._z), _used(src._used) {
  if (_used)
    if (MapObjectListFull *list = GetList()) list->AddUsed(1);
}

MapObjectListUsed &MapObjectListUsed::operator=(const MapObjectListUsed &src) {
  if (src._used)
    if (MapObjectListFull *list = src.GetList()) list->AddUsed(1);
  Release();
  _landscape = src._landscape;
  _x = src._x;
  _z = src._z;
  _used = src._used;
  return *this;
}

// The square is looked up on each call instead of keeping a pointer, so a deleted list shows as
// null and not as a stale address.
MapObjectListFull *MapObjectListUsed::GetList() const { return MapObjectListAt(_landscape, _x, _z); }

void MapObjectListUsed::Release() {
  if (_used) MapObjectListReleaseUse(_landscape, _x, _z);
  // Resetting the fields makes a second call harmless, such as the destructor's after an explicit
  // release.
  _landscape = nullptr;
  _x = _z = 0;
  _used = false;
}

MapObjectListRect::MapObjectListRect(Landscape *landscape, int xBeg, int zBeg, int xEnd, int zEnd, bool use)
    : _landscape(landscape), _xBeg(xBeg), _zBeg(zBeg), _xEnd(xEnd), _zEnd(zEnd), _used(use) {
  if (_used) AddUses();
}

MapObjectListRect::MapObjectListRect(const MapObjectListRect &src)
    : _landscape(src._landscape), _xBeg(src._xBeg), _zBeg(src._zBeg), _xEnd(src._xEnd), _zEnd(src._zEnd),
      _used(src._used) {
  if (_used) AddUses();
}

MapObjectListRect &MapObjectListRect::operator=(const MapObjectListRect &src) {
  if (src._used) src.AddUses();
  Release();
  _landscape = src._landscape;
  _xBeg = src._xBeg;
  _zBeg = src._zBeg;
  _xEnd = src._xEnd;
  _zEnd = src._zEnd;
  _used = src._used;
  return *this;
}

// The ends are exclusive: xBeg 2 and xEnd 4 cover columns 2 and 3, and equal ends cover none.
// Which lists took a use is not recorded, so the same lists must be present when Release walks the
// rectangle.
void MapObjectListRect::AddUses() const {
  for (int x = _xBeg; x < _xEnd; ++x)
    for (int z = _zBeg; z < _zEnd; ++z)
      if (MapObjectListFull *list = MapObjectListAt(_landscape, x, z)) list->AddUsed(1);
}

void MapObjectListRect::Release() {
  if (_used)
    for (int x = _xBeg; x < _xEnd; ++x)
      for (int z = _zBeg; z < _zEnd; ++z) MapObjectListReleaseUse(_landscape, x, z);
  _landscape = nullptr;
  _xBeg = _zBeg = _xEnd = _zEnd = 0;
  _used = false;
}

bool MapObjectListRect::Check(int minimum) const {
  // A handle without a landscape has nothing to verify and passes.
  if (!_landscape) return true;
  bool ok = true;
  for (int x = _xBeg; x < _xEnd; ++x)
    for (int z = _zBeg; z < _zEnd; ++z) {
      if (!MapObjectSquareInside(_landscape, x, z)) continue;
      if (const MapObjectListFull *list = _landscape->GetMapObjectList(x, z)) {
        // The limit is exclusive: with minimum 1, a list with one use fails and is logged as below
        // 2.
        if (list->GetUsed() <= minimum) {
          LogErrorLine("%d,%d: ref count below %d", x, z, minimum + 1);
          ok = false;
        }
      } else if (_landscape->HasStoredMapObjects(x, z)) {
        // A missing list is an error only where the landscape has stored map objects; a square
        // with none passes.
        LogErrorLine("%d,%d: list was not loaded", x, z);
        ok = false;
      }
    }
  return ok;
}
