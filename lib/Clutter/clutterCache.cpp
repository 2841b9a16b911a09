// The ground clutter cache: the grid of cells in view, the hash table and
// age list of cells out of view, and the landscape's invalidation of the
// cells under new objects.
#include "lib/Clutter/clutterCache.hpp"

#include <algorithm>

#include "El/Math/scalarHelpers.hpp"
#include "lib/Landscape/landscape.hpp"

// ---- cells ----

AutoArray<ClutterInstance> &GroundClutterCacheItem::InstancesOf(const ClutterInfo *type) {
  // _types and _instances run in parallel, so index i names the same type in both. Adding a type
  // may move the arrays, so don't hold a returned reference across a call with another type.
  for (int i = 0; i < _types.Size(); ++i)
    if (_types[i] == type) return _instances[i];
  _types.Add(type);
  return _instances[_instances.Add(AutoArray<ClutterInstance>())];
}

// Counts slots (MaxSize), not instances in use, so a Compact before the cell is filed lowers the
// size booked for it.
int32_t GroundClutterCacheItem::BookedSize() const {
  int32_t size = int32_t(sizeof(*this)) + int32_t(_instances.MaxSize() * sizeof(AutoArray<ClutterInstance>));
  for (int i = 0; i < _instances.Size(); ++i)
    size += int32_t(_instances[i].MaxSize() * sizeof(ClutterInstance));
  return size;
}

void GroundClutterCacheItem::Compact() {
  _types.Realloc(_types.Size());
  _instances.Realloc(_instances.Size());
  for (AutoArray<ClutterInstance> &instances : _instances) instances.Realloc(instances.Size());
}

// ---- the cache ----

GroundClutterCache::GroundClutterCache() { _buckets.Resize(InitialBuckets); }

GroundClutterCache::~GroundClutterCache() {
  ClearWindSources();
  Clear();
}

void GroundClutterCache::ClearWindSources() {
  for (ClutterWindSource &source : _windSources)
    if (source.GetLockCount() > 0) source.Unlock();
  _windSources.Clear();
}

void GroundClutterCache::AddWindSource(Entity *entity) {
  // The lock goes on the element in the array, the same one ClearWindSources unlocks later.
  ClutterWindSource &source = _windSources[_windSources.Add(ClutterWindSource(entity))];
  source.Lock();
}

void GroundClutterCache::Clear() {
  _grid.Clear();
  _gridWidth = _gridHeight = 0;
  // The age list is emptied while the buckets still hold their references to its cells.
  _ages.Clear();
  _buckets.Clear();
  // BucketOf takes a remainder by the bucket count, so the table must never be left without
  // buckets.
  _buckets.Resize(InitialBuckets);
  _outCount = 0;
  _x0 = _z0 = _xEnd = _zEnd = 0;
}

void GroundClutterCache::Invalidate(const Landscape &landscape, int x, int z) {
  // With range logs 9 and 7 this is 1 << 2 = 4 cells per square, so land squares 10 up to 12
  // (exclusive) cover terrain cells 40 to 47.
  const int cellsPerSquare = 1 << (landscape.GetTerrainRangeLog() - landscape.GetLandRangeLog());
  if (x >= _x0 * cellsPerSquare && x < _xEnd * cellsPerSquare && z >= _z0 * cellsPerSquare &&
      z < _zEnd * cellsPerSquare) {
    // The grid goes into the table first, so that the lookup below also finds a cell that was in
    // view. The other cells keep their instances for the next update.
    MoveGridOutOfView();
    _x0 = _z0 = _xEnd = _zEnd = 0;
  }
  // The reference taken out frees the cell here.
  TakeOutOfView(x, z);
}

void GroundClutterCache::SetGrid(int x0, int z0, int xEnd, int zEnd, int cellsPerSquare) {
  _cellsPerSquare = cellsPerSquare;
  _gridWidth = std::max(0, xEnd - x0) * cellsPerSquare;
  _gridHeight = std::max(0, zEnd - z0) * cellsPerSquare;
  // Drops the grid's references; cells worth keeping must have gone through MoveGridOutOfView
  // before.
  _grid.Clear();
  _grid.Resize(_gridWidth * _gridHeight);
  _x0 = x0, _z0 = z0, _xEnd = xEnd, _zEnd = zEnd;
}

GroundClutterCacheItem *GroundClutterCache::GridCell(int x, int z) const {
  // With _x0 = 10 and 4 cells per square, x = 43 gives gx = 3; cells are stored row by row along
  // x.
  const int gx = x - _x0 * _cellsPerSquare, gz = z - _z0 * _cellsPerSquare;
  if (gx < 0 || gz < 0 || gx >= _gridWidth || gz >= _gridHeight) return nullptr;
  return _grid[gz * _gridWidth + gx];
}

void GroundClutterCache::SetGridCell(int x, int z, GroundClutterCacheItem *item) {
  const int gx = x - _x0 * _cellsPerSquare, gz = z - _z0 * _cellsPerSquare;
  if (gx < 0 || gz < 0 || gx >= _gridWidth || gz >= _gridHeight) return;
  _grid[gz * _gridWidth + gx] = item;
}

void GroundClutterCache::MoveGridOutOfView() {
  // The table takes its own reference to each cell before the grid lets go of its one.
  for (int i = 0; i < _grid.Size(); ++i)
    if (_grid[i]) AddOutOfView(_grid[i]);
  _grid.Clear();
  _gridWidth = _gridHeight = 0;
}

int GroundClutterCache::BucketOf(int x, int z) const {
  const int n = _buckets.Size();
  // The 64-bit product cannot overflow, and a negative remainder is moved up: (-1, 0) in 15
  // buckets gives -33 % 15 = -3, so 12.
  const int h = int((int64_t(x) * 33 + z) % n);
  return h < 0 ? h + n : h;
}

void GroundClutterCache::GrowForOneMore() {
  int size = _buckets.Size();
  // 15 buckets take 60 cells; the 61st makes the table grow to 2 * 16 - 1 = 31.
  if (_outCount + 1 <= MaxPerBucket * size) return;
  while (_outCount + 1 > MaxPerBucket * size) size = 2 * (size + 1) - 1;
  AutoArray<AutoArray<Ref<GroundClutterCacheItem>>> old;
  old.Resize(0);
  std::swap(old, _buckets);
  _buckets.Resize(size);
  for (int b = 0; b < old.Size(); ++b)
    for (int i = 0; i < old[b].Size(); ++i) {
      // The old table keeps the cell alive until the end of the function; the age list isn't
      // touched.
      GroundClutterCacheItem *item = old[b][i];
      _buckets[BucketOf(item->X(), item->Z())].Add(Ref<GroundClutterCacheItem>(item));
    }
}

GroundClutterCacheItem *GroundClutterCache::FindOutOfView(int x, int z) const {
  const AutoArray<Ref<GroundClutterCacheItem>> &bucket = _buckets[BucketOf(x, z)];
  for (int i = 0; i < bucket.Size(); ++i)
    if (bucket[i]->X() == x && bucket[i]->Z() == z) return bucket[i];
  return nullptr;
}

void GroundClutterCache::AddOutOfView(GroundClutterCacheItem *item) {
  // Growing changes the bucket of a key, so it must come before BucketOf. The key must not be
  // filed already, as lookups stop at the first match.
  GrowForOneMore();
  _buckets[BucketOf(item->X(), item->Z())].Add(Ref<GroundClutterCacheItem>(item));
  _ages.Add(item, item->BookedSize());
  ++_outCount;
}

Ref<GroundClutterCacheItem> GroundClutterCache::TakeOutOfView(int x, int z) {
  AutoArray<Ref<GroundClutterCacheItem>> &bucket = _buckets[BucketOf(x, z)];
  for (int i = 0; i < bucket.Size(); ++i) {
    if (bucket[i]->X() != x || bucket[i]->Z() != z) continue;
    // This reference keeps the cell alive after its bucket entry is deleted, while the age list
    // unlinks it.
    Ref<GroundClutterCacheItem> item = bucket[i];
    bucket.Delete(i);
    _ages.Remove(item);
    --_outCount;
    return item;
  }
  return Ref<GroundClutterCacheItem>();
}

uint32_t GroundClutterCache::FreeOneItem() {
  GroundClutterCacheItem *oldest = _ages.First();
  if (!oldest) return 0;
  // Read before the cell is taken out, because dropping the returned reference may destroy it.
  const uint32_t size = uint32_t(oldest->GetStoredSize());
  TakeOutOfView(oldest->X(), oldest->Z());
  return size;
}

// ---- the landscape's side ----

void Landscape::InvalidateClutter(const Vector3P &centre, float radius) {
  if (!_clutterCache) return;
  const float g = _terrainGrid;
  // Cells outside the terrain are never generated, so the walk stays
  // inside it.
  const int last = _terrainRange - 1;
  // Cell i spans i * g to (i + 1) * g. With g = 10, centre 25 and radius 8, the bounds round from
  // 1.2 and 2.8 to cells 1 and 3. A circle wholly outside leaves an empty range.
  const int x0 = std::max(0, RoundToInt((centre.X() - radius) / g - 0.5f));
  const int x1 = std::min(last, RoundToInt((centre.X() + radius) / g - 0.5f));
  const int z0 = std::max(0, RoundToInt((centre.Z() - radius) / g - 0.5f));
  const int z1 = std::min(last, RoundToInt((centre.Z() + radius) / g - 0.5f));
  // The first cell inside the rectangle empties the grid; the following ones are then just taken
  // from the table.
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x) _clutterCache->Invalidate(*this, x, z);
}

void Landscape::FlushClutterSegments() {
  if (_clutterCache) _clutterCache->Clear();
}
