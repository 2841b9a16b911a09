// The land cache: segment and water segment sizes, item limits, the
// satellite table's upkeep, the pairing of segment set and list, the memory
// it gives back, and the landscape operations that drive it.
#include "lib/Landscape/landCache.hpp"

#include <cmath>
#include <cstdlib>

#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/World/world.hpp"

namespace {

// Beyond this view distance the wanted segment side grows with it.
constexpr float NearViewDistance = 1200.0f;
// Equals 1200 * 5 / 12, so the wanted side does not jump where the view distance passes
// NearViewDistance.
constexpr float NearSegmentSide = 500.0f;
// Beyond this view distance water segments are larger.
constexpr float FarWaterViewDistance = 3000.0f;
constexpr int NearWaterSegmentSize = 4;
constexpr int FarWaterSegmentSize = 8;
// The side of a water square, in metres.
constexpr float WaterSquareSide = 50.0f;
constexpr float CachePriority = 0.25f;
// The level of detail that a distance of 2^11 m gets from a landscape
// without bias.

} // namespace

LandCache::~LandCache() {
  ClearSatelliteMaterials();
  Clear();
}

// ---- sizes ----

void LandCache::ComputeSegmentSize(Landscape &landscape) {
  const float visibility = GViewDistance;
  const float wantedSquares =
      (visibility > NearViewDistance ? visibility * 5.0f / 12.0f : NearSegmentSide) / landscape.GetLandGrid();
  // Rounds to the nearest multiple of 4, a remainder of 2 going up. A view distance of 3000 m
  // wants 1250 m; on a 50 m land grid that is 25 squares, and (25 + 2) & ~3 gives 24.
  int wanted = (RoundToInt(wantedSquares) + 2) & ~3;

  const int sub = landscape.GetTerrainRange() / landscape.GetLandRange();
  // A segment has (side * sub)² terrain cells, which must stay within MaxSegmentCells. With sub 8
  // the root of 8192 / 64 is 11.3, so 11 squares; with sub 4 it is 22, which MaxSegmentSize then
  // cuts to 12.
  int max = static_cast<int>(std::floor(std::sqrt(static_cast<float>(MaxSegmentCells) / static_cast<float>(sub * sub))));
  if (max < 1) max = 1;
  if (max > MaxSegmentSize) max = MaxSegmentSize;

  int offset = 0;
  const int sat = landscape.DetectSatelliteSegment(offset);
  _satSegmentSize = sat;
  _satSegmentOffset = offset;

  if (wanted > max) wanted = max;
  // A land grid so coarse that the wanted side rounds to 0 squares would
  // give segments of no squares; one square is the least.
  if (wanted < 1) wanted = 1;
  int size = sat;
  if (wanted > sat) {
    // Takes whole tiles, rounded down, then one more if that fits and comes strictly closer. With
    // sat 3, wanted 8 and max 12 the size starts at 6, and 9 wins because it is 1 away instead of
    // 2.
    size = sat * (wanted / sat);
    if (sat + size <= max && std::abs(sat + size - wanted) < std::abs(size - wanted)) size += sat;
  } else if (wanted < sat) {
    // The largest divisors of the tile, the closest to the wanted size.
    size = wanted;
    int best = 0;
    // Tries the whole tile, its half and its third. With sat 24, wanted 8 and max 12, 24 is too
    // large, 12 is 4 away and 8 fits exactly. If none fits, as with sat 40 and max 12, the size
    // stays at the wanted one and segments no longer divide the tile.
    for (int i = 1; i <= 3 && i < sat; ++i) {
      if (sat % i != 0) continue;
      const int divisor = sat / i;
      if (divisor <= max && (best == 0 || std::abs(divisor - wanted) < std::abs(best - wanted))) best = divisor;
    }
    if (best > 0) size = best;
  }

  _landSegmentSize = size;
  _invLandSegmentSize = 1.0f / static_cast<float>(size);
  _landSegmentAlign = PositiveMod(offset, size);
  // Counts how often the side halves evenly, up to twice, plus the full level: 12 gives 3, 6 gives
  // 2, 5 gives 1.
  _lodCount = size % 4 == 0 ? 3 : size % 2 == 0 ? 2 : 1;

  const int waterSize = visibility > FarWaterViewDistance ? FarWaterSegmentSize : NearWaterSegmentSize;
  // Water depth, the shared water meshes and the cached water segments all belong to the old size,
  // so they are renewed or dropped together, after the new size is stored.
  if (waterSize != _waterSegmentSize) {
    _waterSegmentSize = waterSize;
    landscape.RebuildWaterDepth();
    ReleaseWaterMeshes();
    ClearSegments(_waterSet, _waterList);
  }

  LogDeveloperLine("Land segment size %d <- %.1f, max. %d, sat %d, lods %d", size, static_cast<double>(wantedSquares),
                   max, sat, _lodCount);
  LogDeveloperLine("Water segment size %d", _waterSegmentSize);
  // Also false when a segment spans several tiles: sat 5 with size 10 leaves a remainder of 5.
  // Init then empties the satellite table instead of building it.
  _segmentInSatTile = sat % size == 0;
}

void LandCache::ComputeLimits(const Landscape &landscape) {
  _maxLandSegments =
      landscape.GetWantedSegmentCount(true, landscape.GetLandGrid() * static_cast<float>(_landSegmentSize));
  _maxWaterSegments = landscape.GetWantedSegmentCount(false, static_cast<float>(_waterSegmentSize) * WaterSquareSide);
}

void LandCache::Init(Landscape &landscape, bool force) {
  // Read before ComputeSegmentSize overwrites them, as the comparison below decides whether the
  // table must be rebuilt. The limits depend on the new segment sizes, so ComputeLimits has to
  // come second.
  const int oldSize = _landSegmentSize, oldAlign = _landSegmentAlign;
  ComputeSegmentSize(landscape);
  ComputeLimits(landscape);
  if (_satSegmentSize <= 1) return;
  if (!force && oldSize == _landSegmentSize && oldAlign == _landSegmentAlign) return;
  if (_segmentInSatTile) {
    BuildSatelliteMaterials(landscape, _landSegmentSize, _landSegmentAlign);
  } else {
    LogDebugLine("Warning: land segment (%d) not fraction of satellite segment (%d)in %s", _landSegmentSize,
                 _satSegmentSize, landscape.GetWorldFileName().Data() ? landscape.GetWorldFileName().Data() : "");
    ClearSatelliteMaterials();
  }
}

void LandCache::ClearSatelliteMaterials() {
  _satelliteMaterials.Clear();
  _satelliteRowLength = 0;
  _satelliteZOrigin = 0;
}

// ---- cached segments ----

void LandCache::Insert(SegmentSet &set, SegmentList &list, LandSegmentBase *segment) {
  // A set emptied without reset has no buckets and would refuse the
  // segment while the list takes it.
  if (set.BucketCount() == 0) set.Clear(true);
  // The segment it replaces in the set leaves the list as well.
  const Ref<LandSegmentBase> &cached = set.Find(segment->GetRect());
  // Must come before set.Add, while the set can still tell which segment is being replaced;
  // otherwise the old one would stay in the list without a set entry.
  if (cached && cached.GetRef() != segment) list.Remove(cached.GetRef());
  if (segment->IsInList())
    list.MoveToTail(segment);
  else
    list.Append(segment);
  set.Add(segment);
}

void LandCache::Take(SegmentSet &set, SegmentList &list, LandSegmentBase *segment) {
  // Holds a reference across both removals, since the segment's rectangle is still read after it
  // has left the list.
  Ref<LandSegmentBase> keep(segment);
  list.Remove(segment);
  // The set may hold a different segment under this rectangle, which has to stay.
  if (set.Find(segment->GetRect()).GetRef() == segment) set.Remove(segment->GetRect());
}

void LandCache::ClearSegments(SegmentSet &set, SegmentList &list) {
  list.Clear();
  set.Clear(true);
}

void LandCache::AddSegment(LandSegmentBase *segment) { Insert(_landSet, _landList, segment); }
void LandCache::RemoveSegment(LandSegmentBase *segment) { Take(_landSet, _landList, segment); }
void LandCache::AddWaterSegment(LandSegmentBase *segment) { Insert(_waterSet, _waterList, segment); }
void LandCache::RemoveWaterSegment(LandSegmentBase *segment) { Take(_waterSet, _waterList, segment); }

void LandCache::Clear() {
  ClearSegments(_landSet, _landList);
  ClearSegments(_waterSet, _waterList);
  ReleaseWaterMeshes();
}

Shape &LandCache::WaterMesh(int lod) {
  // The level is not checked here, so callers must pass 0 to WaterLevelCount - 1.
  if (!_waterMeshes[lod]) _waterMeshes[lod] = new Shape;
  return *_waterMeshes[lod];
}

void LandCache::ReleaseWaterMeshes() {
  for (Ref<Shape> &mesh : _waterMeshes) mesh = nullptr;
}

void LandCache::ReleaseSegmentAt(int x, int z) {
  SegmentRect rect;
  rect.xBeg = RoundToSegment(x, _landSegmentSize, 0);
  // Only z carries the alignment, as in GetSegmentRect. With size 8 and align 2, square z = 1
  // belongs to the segment from -6 to 2.
  rect.zBeg = RoundToSegment(z, _landSegmentSize, _landSegmentAlign);
  rect.xEnd = rect.xBeg + _landSegmentSize;
  rect.zEnd = rect.zBeg + _landSegmentSize;
  const Ref<LandSegmentBase> &cached = _landSet.Find(rect);
  if (cached) RemoveSegment(cached.GetRef());
}

// ---- memory given back on demand ----

float LandCache::Priority() const { return CachePriority; }

RString LandCache::GetDebugName() const {
  const float grid = GLandscape ? GLandscape->GetTerrainGrid() : 0.0f;
  return FormatString("Terrain %g", static_cast<double>(grid));
}

uint32_t LandCache::MemoryControlled() const {
  const uint32_t s = static_cast<uint32_t>(_landSegmentSize);
  // An estimate from the counts, using the current segment size for every cached land segment:
  // side 8 counts 36 * 64 + 3484 = 5788 bytes each.
  return (LandSegmentBytesPerSquare * s * s + LandSegmentFixedBytes) * static_cast<uint32_t>(_landSet.Count()) +
         WaterSegmentBytes * static_cast<uint32_t>(_waterSet.Count());
}

uint32_t LandCache::FreeOneItem() {
  // Takes from the more numerous kind, and from water on a tie. The first list entry is the oldest
  // because Insert puts segments at the tail.
  if (_waterSet.Count() < _landSet.Count()) {
    if (LandSegmentBase *oldest = _landList.First()) {
      RemoveSegment(oldest);
      const uint32_t s = static_cast<uint32_t>(_landSegmentSize);
      return LandSegmentBytesPerSquare * s * s + LandSegmentFixedBytes;
    }
  }
  if (LandSegmentBase *oldest = _waterList.First()) {
    RemoveWaterSegment(oldest);
    return WaterSegmentBytes;
  }
  return 0;
}

// ---- the landscape's side ----

void Landscape::CreateLandCache() {
  delete _landCache;
  _landCache = new LandCache();
  EmptyInit(_landCache);
}

void Landscape::InitLandCache(bool force) {
  if (_landCache) _landCache->Init(*this, force);
}

void Landscape::ClearLandCache() {
  if (_landCache) _landCache->Clear();
}

void Landscape::DestroyLandCache() {
  delete _landCache;
  _landCache = nullptr;
}

void Landscape::ReleaseSegment(int x, int z) {
  if (_landCache) _landCache->ReleaseSegmentAt(x, z);
}

float Landscape::GetSegmentLod(const LandCache &cache, float distance) const {
  // Each doubling of the distance adds one level. The result is neither rounded nor clamped to the
  // existing levels, and a distance of 0 gives minus infinity.
  return std::log2(distance) + static_cast<float>(cache.GetLodCount() - 1) + _terrainLodBias - SegmentLodDistanceLog;
}

GridRect Landscape::GetSegmentRect(const Vector3P &position, float range) const {
  float r = range;
  // Objects beyond the fog end are not reached, so the smaller of the two distances sets the
  // rectangle.
  if (GScene && GScene->GetObjectFogEnd() < r) r = GScene->GetObjectFogEnd();
  const float inv = _invLandGrid;
  GridRect rect;
  // Subtracting a half before rounding acts as a floor and adding it as a ceiling, so partly
  // covered squares are included: 3.2 becomes 3 as a beginning and 4 as an end.
  rect.x0 = RoundToInt(inv * (position.X() - r) - 0.5f);
  rect.z0 = RoundToInt(inv * (position.Z() - r) - 0.5f);
  rect.x1 = RoundToInt(inv * (position.X() + r) + 0.5f);
  rect.z1 = RoundToInt(inv * (position.Z() + r) + 0.5f);
  // Without a cache the initial size and no alignment are used, so the rectangle can still be
  // formed.
  const int m = _landCache ? _landCache->GetSegmentSize() : LandCache::InitialSegmentSize;
  const int o = _landCache ? _landCache->GetSegmentAlign() : 0;
  rect.x0 -= PositiveMod(rect.x0, m);
  rect.z0 -= PositiveMod(rect.z0 - o, m);
  // Adding m - 1 before rounding down rounds the end up, and an end already on the grid stays.
  // With m = 8, 17 becomes 24 and 16 stays 16; in z with o = 2, 17 becomes 18.
  rect.x1 = (rect.x1 + m - 1) - PositiveMod(rect.x1 + m - 1, m);
  rect.z1 = (rect.z1 + m - 1) - PositiveMod(rect.z1 + m - 1 - o, m);
  return rect;
}
