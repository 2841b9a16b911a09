#pragma once
// The object lists of land squares: the objects of one square with the
// figures the drawing, the collisions and the square queries read without
// touching the objects (bounds, counts of dynamic and roadway objects, runs
// of one model), the handles through which code holds a square's list in
// use, and the map-object lists of squares with their handles. The
// landscape's object grids own the lists; a square without objects has no
// list.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "El/Math/math3dP.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/listBidir.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Memory/frameStore.hpp"
#include "lib/Landscape/mapObject.hpp"
#include "lib/Objects/object.hpp"

class Landscape;
struct DrawSortKey;

// Source positions of the object lists' checks and assertions.
namespace ObjectListSource {
constexpr const char *File = "Lib/landscape";
constexpr int ClearNonStaticLine = 1217;
constexpr int ClearRoadwaysLine = 1221;
constexpr const char *ClearNonStaticMessage = "Clear: _nNonStatic not valid.";
constexpr const char *ClearRoadwaysMessage = "Clear: _nRoadways not valid.";
constexpr int DestructorLine = 1182;
constexpr const char *NotInListExpression = "!IsInList()";
constexpr int RemoveStaticLine = 1268;
constexpr const char *IsStaticExpression = "isStatic";
constexpr int ReleaseUsedLine = 1322;
constexpr int ReleaseUsedAfterLine = 1381;
constexpr const char *UsedZeroExpression = "_used==0";
constexpr int ReleaseErrorLine = 1345;
constexpr const char *NoErrorExpression = "!error";
constexpr int ReleaseIdLine = 1356;
constexpr const char *IdIsObjectExpression = "id.IsObject()";
constexpr int MapListEmptyLine = 1431;
constexpr const char *MapListEmptyExpression = "_list->Size() == 0";
constexpr int MapListDestructorLine = 1402;
constexpr const char *NotUsedExpression = "!IsUsed()";
} // namespace ObjectListSource

// A run of consecutive objects of one model at the start of a sorted list:
// the index just past its last object and the largest draw size in it.
struct ObjectListGroup {
  int end = 0;
  float maxDrawSize = 0;
};

// What a line-of-sight walk reads of one square's object list: the bounds
// of its static objects, its size and its count of non-static objects. The
// landscape keeps one entry a square in a flat array, and a list in its
// grid writes its entry whenever one of those figures changes, so that the
// walk passes a square whose box the line misses without touching the
// list. A square without a list has size -1.
struct ObjectListSummary {
  Vector3P bMin, bMax;
  int size = -1;
  int nonStatic = 0;
};

// The objects of one land square. Linked into the object-list cache while
// it is kept unused in memory; the link records the frame it was cached in
// and the size charged for it. Aligned to a cache line, so that what a
// line-of-sight visit reads (the size, the bounds, the non-static count)
// lies in the first two lines.
class alignas(64) ObjectListFull : public LinkBidirWithFrameStoreT<FrameStoreTraits> {
public:
  // An empty list of square (x, z) of the current landscape: bounds empty,
  // the sphere centred on the square with the land grid as radius.
  ObjectListFull(int x, int z);
  ~ObjectListFull();
  ObjectListFull(const ObjectListFull &) = delete;
  ObjectListFull &operator=(const ObjectListFull &) = delete;

  int X() const { return _x; }
  int Z() const { return _z; }
  int Size() const { return _objects.Size(); }
  Object *operator[](int i) const { return _objects[i]; }
  const RefArray<Object> &Objects() const { return _objects; }
  bool IsInList() const { return IsLinked(); }

  // ---- adding and removing ----
  // Appends a counted reference and updates counts and bounds; a bulk add
  // leaves the bounds and the ground clutter to a later RecalculateBounds.
  // Answers the index.
  int Add(Object *object, bool bulk = false);
  // Removes the reference at the index; the bounds follow.
  void Remove(int index);
  // Releases every object and the groups and checks the counters against a
  // recount.
  void Clear();
  // Capacity down to the size.
  void Compact() { _objects.Realloc(_objects.Size()); }

  // ---- bounds, order and groups ----
  // Bounds from the static objects, then the drawing order and the groups.
  void RecalculateBounds();
  // The first object of an empty list starts the bounds over; then
  // ExtendBounds.
  void ResetBoundsFor(const Object *object);
  void ExtendBounds(const Object *object);
  const Vector3P &GetBMin() const { return _bMin; }
  const Vector3P &GetBMax() const { return _bMax; }
  const Vector3P &GetBSphereCenter() const { return _bSphereCenter; }
  float GetBSphereRadius() const { return _bSphereRadius; }
  float GetMaxDrawSize() const { return _maxDrawSize; }
  int NGroups() const { return _groups.Size(); }
  const ObjectListGroup &GetGroup(int i) const { return _groups[i]; }

  // ---- counters ----
  int GetNonStaticCount() const { return _nNonStatic; }
  int GetRoadwayCount() const { return _nRoadways; }
  void AddNonStatic(int n) {
    _nNonStatic = int16_t(_nNonStatic + n);
    PublishSummary();
  }
  // A change between none and some roadways is reported to the owner.
  void AddRoadways(int n);
  // Recounts of what the counters hold.
  int CountNonStatic() const;
  int CountRoadways() const;

  // The landscape whose object grid holds the list (null when none): it
  // keeps a mark of the squares with roadways.
  Landscape *GetRoadwayOwner() const { return _roadwayOwner; }
  void SetRoadwayOwner(Landscape *owner) { _roadwayOwner = owner; }

  // ---- use count ----
  int GetUsed() const { return _used; }
  bool IsUsed() const { return _used > 0; }
  void AddUsed(int n) { _used += n; }

  // ---- release ----
  // Removes the static map objects (kinds 1 and 2) before the list is
  // dropped; x and z are the square their ids name (-1 when none). Changes
  // nothing while an entity of the list is still simulated by the world.
  void DoRelease(int &x, int &z);

  // Whether some object of the list has a static id with that index
  // (0 .. 2047).
  bool IndexUsed(int index) const;

  // ---- memory ----
  // 32 + 4 x the array capacity + the objects' own memory.
  int GetMemoryUsed() const;
  // The objects' memory as the loader counted it.
  int GetObjectsMemory() const { return _objectsMemory; }
  void SetObjectsMemory(int bytes) { _objectsMemory = bytes; }

  // ---- the square's summary ----
  // The landscape's entry this list keeps in step from now on (null: none);
  // it is written at once. Only the landscape's grid calls this.
  void LinkSummary(ObjectListSummary *summary) {
    _summary = summary;
    PublishSummary();
  }

private:
  // Every operation that changes the size, the bounds or the non-static
  // count ends here.
  void PublishSummary() {
    if (_summary) *_summary = ObjectListSummary{_bMin, _bMax, _objects.Size(), _nNonStatic};
  }
  void ResetBounds();
  // ExtendBounds with the object's draw size already at hand.
  void ExtendBounds(const Object *object, float drawSize);
  // The groups from the keys of the sorted objects.
  void RecountGroups(const std::vector<DrawSortKey> &keys);
  void NoteStaticIndex(const Object *object);
  // The one write of the roadway count.
  void SetRoadwayCount(int count);
  // Clears the object's index unless another object still has it.
  void ForgetStaticIndex(const Object *object);

  RefArray<Object> _objects;
  Vector3P _bMin, _bMax;
  Vector3P _bSphereCenter;
  float _bSphereRadius = 0;
  float _maxDrawSize = 0;
  int16_t _nNonStatic = 0;
  int16_t _nRoadways = 0;
  int _used = 0;
  int _objectsMemory = 0;
  AutoArray<ObjectListGroup> _groups;
  // The indices of the static ids in the list, one bit each, so that new
  // ids are found without walking the objects.
  uint64_t _staticIndices[(ObjectId::MaxIndex + 1) / 64] = {};
  int _x, _z;
  ObjectListSummary *_summary = nullptr;
  Landscape *_roadwayOwner = nullptr;
};

// Whether the object carries a roadway: its model has a roadway level and
// the model's radius at the object's scale exceeds 0.2 m.
bool ObjectHasRoadway(const Object *object);
// The drawing order of a list's objects: static map objects first; equal
// models compare equal; else the larger draw size first, and equal sizes by
// model identity. Negative when a comes first.
int CompareForDrawing(const Object *a, const Object *b);
// The square named by the id of the first static map object of the objects;
// -1, -1 when there is none.
void FirstStaticSquare(const RefArray<Object> &objects, int &x, int &z);
// The number of static map objects (negative ids) among the objects.
int CountStaticMapObjects(const RefArray<Object> &objects);
// How far (m) objects reach out of their square beyond their own radius.
constexpr float ObjSquareReach = 25.0f;
// The land squares [xMin, xMax] x [zMin, zMax] touched by the box spanned
// by a and b enlarged by radius + ObjSquareReach, clamped to the landscape's map
// (infinite coordinates give the edge squares). A coordinate on a square
// boundary goes to the even square; a NaN gives an empty range.
void ObjRadiusRectangle(const Landscape &landscape, int &xMin, int &xMax, int &zMin, int &zMax, const Vector3P &a,
                        const Vector3P &b, float radius);
// The land squares touched by the square of half-size radius around pos,
// with no margin; clamped as ObjRadiusRectangle.
void PosRadiusRectangle(const Landscape &landscape, int &xMin, int &xMax, int &zMin, int &zMax, const Vector3P &pos,
                        float radius);
// The square index of a coordinate clamped to 0 .. last in floating point
// first; -1 for a NaN coordinate.
// Inline: the roadway searches ask it for every point.
inline int ClampedSquareIndex(float coordinate, float invGrid, int last) {
  const float index = coordinate * invGrid - 0.5f;
  if (std::isnan(index)) return -1;
  // Clamped before the conversion, so any float converts.
  return RoundToInt(std::clamp(index, 0.0f, float(last)));
}

// The filter of the landscape's object searches: accepts an object or not,
// given its squared distance and the search's context.
using ObjectFilterFunction = bool (*)(const Object *object, float distance2, const void *context);

// The context of ObjectQueryFilter.
struct ObjectTypeFilter {
  // Object kinds (Object::ObjectType bits) to accept.
  int typeMask = 0;
  // Never accepted.
  const Object *exclude = nullptr;
  // Accept only objects whose radius reaches the searched point.
  bool sizeTest = false;
};
// The object exists, its kind shares a bit with the mask, it is not the
// excluded one and, with the size test, its squared radius is at least
// distance2. The context is an ObjectTypeFilter.
bool ObjectQueryFilter(const Object *object, float distance2, const void *context);

// A rectangle of land squares, both corners inclusive, that the object
// iterators walk: (x0, z0) .. (x1, z1), or the one square (x0, z0) when
// range is false.
struct SquareRange {
  SquareRange(Landscape *landscape, int x0, int z0, int x1, int z1, bool range)
      : landscape(landscape), x0(x0), z0(z0), x1(range ? x1 : x0), z1(range ? z1 : z0) {}
  Landscape *landscape;
  int x0, z0, x1, z1;
};

// How Landscape::UseObjects treats a list that is not in memory.
enum UseObjectsMode : int {
  // Read it now.
  UseObjectsLoad = 0,
  // Read it only when its data and models are ready.
  UseObjectsWhenReady = 1,
  // Never read, never count a use: a look at what is in memory.
  UseObjectsNoLoad = 2,
};

// The handle through which code holds a square's list (may be null). A
// counted handle holds one use of the list.
class ObjectListUsed {
public:
  ObjectListUsed() = default;
  // With use set and a list, the landscape takes one use of the list and
  // the handle is counted.
  ObjectListUsed(ObjectListFull *list, bool use, Landscape *landscape, int x, int z);
  ObjectListUsed(const ObjectListUsed &src);
  ObjectListUsed &operator=(const ObjectListUsed &src);
  ~ObjectListUsed();

  ObjectListFull *GetList() const { return _list; }
  bool IsNull() const { return _list == nullptr; }
  bool IsCounted() const { return _used; }
  Landscape *GetLandscape() const { return _landscape; }
  int X() const { return _x; }
  int Z() const { return _z; }
  ObjectListFull *operator->() const { return _list; }
  // Size 0 for a null handle.
  int Size() const { return _list ? _list->Size() : 0; }
  Object *operator[](int i) const { return (*_list)[i]; }

private:
  // Gives back the handle's use; without one, an empty unused list is
  // dropped from its square when deleteEmpty is set.
  void Release(bool deleteEmpty);

  ObjectListFull *_list = nullptr;
  bool _used = false;
  Landscape *_landscape = nullptr;
  int _x = 0, _z = 0;
};

// The map objects of one land square, with its own use count. Linked into
// the map-object-list cache while it is kept unused in memory.
class MapObjectListFull : public LinkBidirWithFrameStoreT<FrameStoreTraits> {
public:
  MapObjectListFull() = default;
  ~MapObjectListFull();
  MapObjectListFull(const MapObjectListFull &) = delete;
  MapObjectListFull &operator=(const MapObjectListFull &) = delete;

  int Size() const { return int(_objects.size()); }
  MapObject *operator[](int i) const { return _objects[i].get(); }
  void Add(std::unique_ptr<MapObject> object) { _objects.push_back(std::move(object)); }
  // Releases the map objects.
  void Clear() { _objects.clear(); }
  // Capacity down to the size.
  void Compact() { _objects.shrink_to_fit(); }
  bool IsInList() const { return IsLinked(); }
  // The record + one pointer per reserved slot + the map objects' memory.
  int GetMemoryUsed() const;

  int GetUsed() const { return _used; }
  bool IsUsed() const { return _used > 0; }
  void AddUsed(int n) { _used += n; }

private:
  std::vector<std::unique_ptr<MapObject>> _objects;
  int _used = 0;
};

// A handle on the map-object list of one square (the square's cell of the
// landscape's map-object grid). A counted handle holds one use; its last
// release destroys the list.
class MapObjectListUsed {
public:
  MapObjectListUsed() = default;
  // With use set and a list in the cell, the list takes one use.
  MapObjectListUsed(Landscape *landscape, int x, int z, bool use);
  MapObjectListUsed(const MapObjectListUsed &src);
  MapObjectListUsed &operator=(const MapObjectListUsed &src);
  ~MapObjectListUsed() { Release(); }

  // The list in the cell; null when none.
  MapObjectListFull *GetList() const;
  bool IsCounted() const { return _used; }
  // Gives back the handle's use and empties the handle.
  void Release();

private:
  Landscape *_landscape = nullptr;
  int _x = 0, _z = 0;
  bool _used = false;
};

// A handle on the map-object lists of the squares [xBeg, xEnd) x [zBeg,
// zEnd) of one landscape; a counted handle holds one use of each list.
class MapObjectListRect {
public:
  MapObjectListRect() = default;
  // With use set, every list of the rectangle takes one use.
  MapObjectListRect(Landscape *landscape, int xBeg, int zBeg, int xEnd, int zEnd, bool use);
  MapObjectListRect(const MapObjectListRect &src);
  MapObjectListRect &operator=(const MapObjectListRect &src);
  ~MapObjectListRect() { Release(); }

  // Gives back the use of every list of the rectangle; the handle becomes
  // empty.
  void Release();
  // Every list of the rectangle is loaded and holds more than minimum
  // uses; reports each square that fails.
  bool Check(int minimum) const;

  Landscape *GetLandscape() const { return _landscape; }
  int XBeg() const { return _xBeg; }
  int ZBeg() const { return _zBeg; }
  int XEnd() const { return _xEnd; }
  int ZEnd() const { return _zEnd; }
  bool IsCounted() const { return _used; }

private:
  void AddUses() const;

  Landscape *_landscape = nullptr;
  int _xBeg = 0, _zBeg = 0, _xEnd = 0, _zEnd = 0;
  bool _used = false;
};
