#pragma once
// The cache of drawable land and water segments. The terrain is drawn in
// square segments of land squares; the segment size follows the view
// distance, the terrain subdivision and the satellite texture tiles, and the
// segment grid is aligned to those tiles. Each segment of the map has one
// satellite material merged from the terrain materials of its squares.
// Segments are kept in a set by rectangle and in a least-recently-used
// list; the cache gives them back, oldest first, when memory is asked for.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Memory/freeOnDemand.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Landscape/landSegmentBase.hpp"
#include "lib/Landscape/segmentSet.hpp"

class Landscape;
class LandSegment;
class Shape;
class WaterSegment;
class TexMaterial;

// v rounded down to align plus a multiple of size, also for negative v.
constexpr int RoundToSegment(int v, int size, int align) {
  int r = (v - align) % size;
  if (r < 0) r += size;
  return v - r;
}

class LandCache : public MemoryFreeOnDemandHelper {
  // Tests set the segment size directly.
  friend struct LandCacheTestAccess;

public:
  // The sizes at construction, in land squares.
  static constexpr int InitialSegmentSize = 8;
  // A segment holds at most this many terrain cells.
  static constexpr int MaxSegmentCells = 8192;
  // The largest segment side, in land squares.
  static constexpr int MaxSegmentSize = 12;
  // The bytes counted for one cached land segment of side s:
  // LandSegmentBytesPerSquare x s² + LandSegmentFixedBytes; for a water
  // segment WaterSegmentBytes.
  static constexpr uint32_t LandSegmentBytesPerSquare = 36;
  static constexpr uint32_t LandSegmentFixedBytes = 3484;
  static constexpr uint32_t WaterSegmentBytes = 1344;

  LandCache() = default;
  ~LandCache() override;
  LandCache(const LandCache &) = delete;
  LandCache &operator=(const LandCache &) = delete;

  // ---- sizes ----
  // Re-derives the sizes and limits; when the segment grid moved (or with
  // force) rebuilds the satellite table, or empties it when the segments do
  // not divide the satellite tiles.
  void Init(Landscape &landscape, bool force);
  // Chooses the segment size, alignment and level count from the view
  // distance, the terrain subdivision and the satellite tiles, and the water
  // segment size from the view distance (a new water size drops the water
  // segments). Logs the sizes. Leaves the land segments cached: callers
  // flush them when the sizes may change.
  void ComputeSegmentSize(Landscape &landscape);
  // Recomputes the two item limits; the land one is logged.
  void ComputeLimits(const Landscape &landscape);
  // Raises the two item limits to at least the counts given (a frame that
  // sees more segments than the view distance wants keeps them all).
  void RaiseLimits(int landSegments, int waterSegments) {
    if (_maxLandSegments < landSegments) _maxLandSegments = landSegments;
    if (_maxWaterSegments < waterSegments) _maxWaterSegments = waterSegments;
  }

  int GetSegmentSize() const { return _landSegmentSize; }
  float GetInvSegmentSize() const { return _invLandSegmentSize; }
  // The z origin of the segment grid modulo the segment size.
  int GetSegmentAlign() const { return _landSegmentAlign; }
  int GetWaterSegmentSize() const { return _waterSegmentSize; }
  // The side of a satellite tile in land squares; offset receives where the
  // first full tile begins.
  int GetSatelliteGrid(int &offset) const {
    offset = _satSegmentOffset;
    return _satSegmentSize;
  }
  int GetLodCount() const { return _lodCount; }
  float GetMaxTerrainLod() const { return static_cast<float>(_lodCount - 1); }
  bool IsSegmentInSatTile() const { return _segmentInSatTile; }
  int GetMaxLandSegments() const { return _maxLandSegments; }
  int GetMaxWaterSegments() const { return _maxWaterSegments; }

  // ---- cached segments ----
  // Enters a segment into the set and at the tail of the list; a cached
  // segment whose rectangle begins at the same square leaves both.
  void AddSegment(LandSegmentBase *segment);
  void RemoveSegment(LandSegmentBase *segment);
  void AddWaterSegment(LandSegmentBase *segment);
  void RemoveWaterSegment(LandSegmentBase *segment);
  // Releases every land and water segment and the water meshes.
  void Clear();
  // Releases the land segments only.
  void ClearLandSegments() { ClearSegments(_landSet, _landList); }
  // The shared water mesh of a level (0 .. WaterLevelCount - 1); made empty
  // on first use.
  static constexpr int WaterLevelCount = 4;
  Shape &WaterMesh(int lod);
  // The mesh when one exists, else null.
  Shape *FindWaterMesh(int lod) const { return _waterMeshes[lod]; }
  void ReleaseWaterMeshes();
  // Drops the cached land segment that holds land square (x, z).
  void ReleaseSegmentAt(int x, int z);
  // The segment of the rectangle (aligned to the segment grid; a misaligned
  // one is reported and used as it is) with level lod built: a cached
  // segment whose level has vertices and a buffer is returned as it is;
  // otherwise the level is built into the cached or a new segment, the
  // least recently used segment making room at the limit.
  Ref<LandSegment> GetSegment(Landscape &landscape, const SegmentRect &rect, int lod);
  // The water segment of the rectangle (aligned to the water segment size),
  // cached or made, the least recently used one making room at the limit.
  Ref<WaterSegment> GetWaterSegment(const Landscape &landscape, const SegmentRect &rect);
  // Builds the two levels a viewer at position needs for the segment whose
  // corner is land square (x, z), with their road meshes within the near
  // drawing distance.
  void PrepareSegment(int x, int z, Landscape &landscape, const Vector3P &position);
  // Prepares the segments around the camera ring by ring, nearest first,
  // until the land limit is reached.
  void Fill(Landscape &landscape, const Vector3P &camera);
  const SegmentSet &LandSegments() const { return _landSet; }
  const SegmentSet &WaterSegments() const { return _waterSet; }
  const SegmentList &LandSegmentList() const { return _landList; }
  const SegmentList &WaterSegmentList() const { return _waterList; }

  // ---- memory given back on demand ----
  float Priority() const override;
  // "Terrain %g" with the terrain grid of the current landscape.
  RString GetDebugName() const override;
  uint32_t MemoryControlled() const override;
  // Releases the least recently used land segment while water segments are
  // fewer than land segments, else the least recently used water segment;
  // returns the bytes counted for it, 0 when nothing is cached.
  uint32_t FreeOneItem() override;

  // ---- satellite materials ----
  // Rebuilds the satellite material table for segments of segmentSize
  // squares whose rows start at segmentAlign plus a multiple of the size:
  // one material per segment, derived for the segment's centre, merged from
  // the terrain materials of its squares (the outside-terrain material for
  // segments that reach beyond the map).
  void BuildSatelliteMaterials(const Landscape &landscape, int segmentSize, int segmentAlign);
  // Empties the table (row length and z origin 0).
  void ClearSatelliteMaterials();
  // The table, row after row; its row length and the land square z of its
  // first row.
  const RefArray<TexMaterial> &GetSatelliteMaterials() const { return _satelliteMaterials; }
  int GetSatelliteRowLength() const { return _satelliteRowLength; }
  int GetSatelliteZOrigin() const { return _satelliteZOrigin; }
  // The material of the cell (column, row); null outside the table.
  TexMaterial *GetSatelliteMaterial(int column, int row) const;

private:
  static void Insert(SegmentSet &set, SegmentList &list, LandSegmentBase *segment);
  static void Take(SegmentSet &set, SegmentList &list, LandSegmentBase *segment);
  static void ClearSegments(SegmentSet &set, SegmentList &list);

  SegmentList _landList, _waterList;
  SegmentSet _landSet, _waterSet;
  int _maxLandSegments = 0, _maxWaterSegments = 0;
  int _satSegmentSize = 1, _satSegmentOffset = 0;
  int _landSegmentSize = InitialSegmentSize, _landSegmentAlign = 0;
  int _waterSegmentSize = InitialSegmentSize;
  int _lodCount = 3;
  bool _segmentInSatTile = false;
  float _invLandSegmentSize = 1.0f / InitialSegmentSize;

  Ref<Shape> _waterMeshes[WaterLevelCount];

  RefArray<TexMaterial> _satelliteMaterials;
  int _satelliteRowLength = 0;
  int _satelliteZOrigin = 0;
};
