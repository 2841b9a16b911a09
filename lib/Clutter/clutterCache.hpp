#pragma once
// The ground clutter cache: the ready-made clutter instances of the terrain
// cells around the camera. Cells inside the current rectangle of land
// squares sit in a grid; cells that left it wait in a hash table (and in an
// age list that frees the oldest first) until they are needed again.
#include <cstdint>

#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Memory/frameStore.hpp"
#include "Es/Memory/freeOnDemand.hpp"
#include "Es/Types/refCount.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Clutter/clutterPosMaps.hpp"
#include "lib/Clutter/clutterTypes.hpp"
#include "lib/Entities/entity.hpp"

class Landscape;
struct ObjectInstanceInfo;

// The record the instanced drawing takes for one clutter instance: its
// transform, tint and opacity, light and drawing object.
using ClutterDrawInstance = ObjectInstanceInfo;

// An entity that changes the air near the camera. The links are locked on
// the main thread when they are collected and stay locked while the draw
// jobs read them.
using ClutterWindSource = SoftLink<Entity, SoftLinkLocking::Explicit>;
using ClutterWindSources = AutoArray<ClutterWindSource>;

// One placed clutter item; stored by value in the per-type arrays of a cell.
struct ClutterInstance {
  // The bend time of an item never bent: the smallest integer plus one.
  static constexpr int32_t NeverBent = int32_t(0x80000001u);

  Vector3P position{0, 0, 0};
  // Rotation about y (sheared to the slope for items that never move),
  // times the scale.
  Matrix3P orientation = M3Identity;
  float radius = 0;
  int32_t seed = 0;
  float slopeX = 0, slopeZ = 0;
  Vector3P normal{0, 1, 0};
  Color tint{1, 1, 1, 1};
  // Phase, speed, amplitude and draw-distance fraction.
  uint8_t random[4] = {};
  float scale = 1;
  float bendX = 0, bendZ = 0;
  int32_t bendTime = NeverBent;

  // The entity pushes the item: the bend grows to the push (at most length
  // 3) when the push is stronger, and its time is refreshed while the
  // entity keeps pushing.
  void Bend(const Entity &entity);
  // The draw record of the item now: swayed by the wind the sources make,
  // bent by what pushed it, lit by the scene and the sun factor; fade (0
  // opaque) takes away from the alpha.
  void MakeDrawInstance(ClutterDrawInstance &out, float fade, const ClutterInfo &type,
                        const ClutterWindSources &windSources, float sunFactor) const;
  // The same at the application time now (ms): a caller that makes the
  // records of many items reads the clock once.
  void MakeDrawInstance(ClutterDrawInstance &out, float fade, const ClutterInfo &type,
                        const ClutterWindSources &windSources, float sunFactor, int32_t now) const;
};

// The landscape's wind at the item, then each source's change of it in list
// order. Every link must be locked while it is read.
Vector3P GetClutterWind(const ClutterInstance &instance, const ClutterWindSources &windSources);

// The sine of x turns (its fraction, in 256 steps) from a table; second
// receives the value a quarter turn earlier (minus the cosine).
float SineTableLookup(float x, float &second);
// Entry i of the table: sin(i 2 pi / 256).
float SineTableEntry(int i);

// The clutter of one terrain cell.
class GroundClutterCacheItem : public RefCount, public LinkBidirWithFrameStoreT<FrameStoreTraits> {
public:
  GroundClutterCacheItem(int x, int z) : _x(x), _z(z) {}

  int X() const { return _x; }
  int Z() const { return _z; }
  int TypeCount() const { return _types.Size(); }
  const ClutterInfo *Type(int i) const { return _types[i]; }
  const AutoArray<ClutterInstance> &Instances(int i) const { return _instances[i]; }
  // The instances of a type for their bend updates.
  AutoArray<ClutterInstance> &EditInstances(int i) { return _instances[i]; }
  // The array of a type, added (with the type) when the cell has none yet.
  AutoArray<ClutterInstance> &InstancesOf(const ClutterInfo *type);
  // The size booked for the cell: its record, one array header per slot of
  // the per-type list and one instance per slot of each per-type array.
  int32_t BookedSize() const;
  // Shrinks the arrays to their counts.
  void Compact();
  // The box of every instance of the types that have a drawing object, each
  // grown by 1.3 times its model's bounding radius, and the sphere around
  // the box; both corners zero without types.
  void UpdateBounds();

  Vector3P _bMin{0, 0, 0}, _bMax{0, 0, 0};
  Vector3P _bCenter{0, 0, 0};
  float _bRadius = 0;

private:
  int32_t _x, _z;
  AutoArray<const ClutterInfo *> _types;
  AutoArray<AutoArray<ClutterInstance>> _instances;
};

// The landscape's clutter cells and the position maps they are generated
// from. Owned by the landscape; registered in no global list.
class GroundClutterCache : public RefCount, public MemoryFreeOnDemandHelper {
public:
  // Buckets of an empty out-of-view table, and the count per bucket that
  // makes the table grow.
  static constexpr int InitialBuckets = 15;
  static constexpr int MaxPerBucket = 4;

  GroundClutterCache();
  ~GroundClutterCache() override;
  GroundClutterCache(const GroundClutterCache &) = delete;
  GroundClutterCache &operator=(const GroundClutterCache &) = delete;

  // Empties the grid, resets the out-of-view table to its first size, frees
  // every cell of the age list and zeroes the rectangle.
  void Clear();
  // Makes the grid cover the land squares x0 .. x1, z0 .. z1 (inclusive):
  // cells that left it go out of view, cells found out of view come back,
  // missing ones are generated; then out-of-view cells beyond what the
  // clutter distance needs are freed and the present types rebuilt. An
  // unchanged rectangle returns at once.
  void Update(Landscape &landscape, int x0, int x1, int z0, int z1, float distance);
  // Bends the instances within r of p that the entity pushes, in the
  // terrain cells of the grid around the circle.
  void BendAround(const Landscape &landscape, const Entity &entity, const Vector3P &p, float r);
  // How many cells were generated since the cache was made.
  int GeneratedCells() const { return _generatedCells; }

  // ---- wind sources ----
  const ClutterWindSources &WindSources() const { return _windSources; }
  // Unlocks and drops every link.
  void ClearWindSources();
  // Adds a link to the entity, locked.
  void AddWindSource(Entity *entity);

  // Terrain cell (x, z) must be generated again: when it lies inside the
  // current rectangle, every grid cell goes out of view and the rectangle
  // is zeroed, so the next update rebuilds the grid; an out-of-view cell of
  // that key is freed.
  void Invalidate(const Landscape &landscape, int x, int z);

  // ---- the grid of the current rectangle ----
  int GridWidth() const { return _gridWidth; }
  int GridHeight() const { return _gridHeight; }
  // The rectangle of land squares last generated (x0, z0, x1 + 1, z1 + 1).
  void GetRectangle(int &x0, int &z0, int &xEnd, int &zEnd) const {
    x0 = _x0, z0 = _z0, xEnd = _xEnd, zEnd = _zEnd;
  }
  // Sizes the grid for the rectangle (every cell empty) and stores it.
  void SetGrid(int x0, int z0, int xEnd, int zEnd, int cellsPerSquare);
  // The cell of terrain cell (x, z) in the grid; null when none or outside.
  GroundClutterCacheItem *GridCell(int x, int z) const;
  void SetGridCell(int x, int z, GroundClutterCacheItem *item);

  // ---- the cells out of view ----
  int OutOfViewBuckets() const { return _buckets.Size(); }
  int OutOfViewCount() const { return _outCount; }
  // The cell of that key; null when the table has none.
  GroundClutterCacheItem *FindOutOfView(int x, int z) const;
  // Files a cell in the table and in the age list (booked in this frame).
  void AddOutOfView(GroundClutterCacheItem *item);
  // Takes a cell out of the table and the age list; the table's reference
  // goes to the caller.
  Ref<GroundClutterCacheItem> TakeOutOfView(int x, int z);
  int AgeListCount() const { return _ages.CountUpTo(FramedMemoryControlledList<GroundClutterCacheItem>::Ages - 1); }

  // ---- state of the drawing ----
  const AutoArray<const ClutterInfo *> &PresentTypes() const { return _presentTypes; }
  const AutoArray<int> &DrawOrder() const { return _drawOrder; }
  // The types of the grid cells in order of first appearance, and the draw
  // order by their places in the landscape's table.
  void RebuildPresentTypes(const Landscape &landscape);
  // Whether the cache was prepared for drawing in this frame.
  bool IsValid() const { return _valid; }
  void SetValid(bool valid) { _valid = valid; }
  // The frame's clutter distance and the number of finest model levels
  // left out.
  float ClutterDistance() const { return _clutterDistance; }
  int SkipLevels() const { return _skipLevels; }
  void SetDrawState(float clutterDistance, int skipLevels) {
    _clutterDistance = clutterDistance;
    _skipLevels = skipLevels;
  }

  // The position maps whose cells are generated.
  PosMapCache &PosMaps() { return _posMaps; }
  const PosMapCache &PosMaps() const { return _posMaps; }

  // ---- free on demand ----
  // The first cell of the oldest non-empty bucket leaves the table; its
  // booked size.
  uint32_t FreeOneItem() override;
  float Priority() const override { return 0.01f; }
  RString GetDebugName() const override { return RString("Clutter"); }
  uint32_t MemoryControlled() const override { return uint32_t(_ages.SizeUpTo(2)); }
  uint32_t MemoryControlledRecent() const override { return uint32_t(_ages.SizeUpTo(1)); }
  void AgeRecent() override { _ages.FrameStep(); }

private:
  int BucketOf(int x, int z) const;
  // Grows the table when one more cell would pass MaxPerBucket per bucket.
  void GrowForOneMore();
  // Every grid cell goes out of view; the grid is emptied.
  void MoveGridOutOfView();

  FramedMemoryControlledList<GroundClutterCacheItem> _ages;
  int _gridWidth = 0, _gridHeight = 0;
  AutoArray<Ref<GroundClutterCacheItem>> _grid;
  AutoArray<AutoArray<Ref<GroundClutterCacheItem>>> _buckets;
  int _outCount = 0;
  int _x0 = 0, _z0 = 0, _xEnd = 0, _zEnd = 0;
  int _cellsPerSquare = 1;
  AutoArray<const ClutterInfo *> _presentTypes;
  AutoArray<int> _drawOrder;
  bool _valid = false;
  float _clutterDistance = 0;
  int _skipLevels = 0;
  int _generatedCells = 0;
  ClutterWindSources _windSources;
  PosMapCache _posMaps;
};
