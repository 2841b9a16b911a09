#pragma once
// The terrain cache: synthesized heights outside the stored terrain, kept in
// 16 x 16 vertex tiles over a rectangle, so that work reading many heights
// over one area computes each tile once. Successive caches share the tiles
// they have in common.
#include "Es/Containers/array.hpp"
#include "Es/Types/refCount.hpp"

class TerrainSynth;

// The counted base of the items of the terrain cache.
class TerrainCacheItem : public RefCount {
public:
  TerrainCacheItem() = default;
  TerrainCacheItem(const TerrainCacheItem &) = delete;
  TerrainCacheItem &operator=(const TerrainCacheItem &) = delete;
};

// One tile: 16 x 16 heights, row after row.
class TerrainCacheTile : public TerrainCacheItem {
public:
  static constexpr int Log = 4;
  static constexpr int Size = 1 << Log;
  static constexpr int Mask = Size - 1;
  float heights[Size * Size];
};

// A rectangle of terrain vertices [xBeg, xEnd) x [zBeg, zEnd).
struct TerrainCacheRect {
  int xBeg = 0, zBeg = 0, xEnd = 0, zEnd = 0;
  bool operator==(const TerrainCacheRect &) const = default;
};

class TerrainCache : public RefCount {
public:
  // Tiles of the rectangle (every bound a multiple of 16) from the source,
  // taking over the tiles that previous (when given) holds for the same
  // positions. Tiles wholly inside the source's grid stay empty.
  TerrainCache(const TerrainSynth &source, const TerrainCacheRect &rect, const TerrainCache *previous);
  ~TerrainCache() override;
  TerrainCache(const TerrainCache &) = delete;
  TerrainCache &operator=(const TerrainCache &) = delete;

  const TerrainCacheRect &GetRect() const { return _rect; }
  // Whether (x, z) lies in the rectangle and its tile exists.
  bool Contains(int x, int z) const;
  // The height of (x, z); only after Contains answered true.
  float Get(int x, int z) const {
    const int ox = x - _rect.xBeg, oz = z - _rect.zBeg;
    const TerrainCacheTile *tile = TileAt(ox >> TerrainCacheTile::Log, oz >> TerrainCacheTile::Log);
    return tile->heights[(oz & TerrainCacheTile::Mask) * TerrainCacheTile::Size + (ox & TerrainCacheTile::Mask)];
  }
  // The tile at tile column tx, row tz of the rectangle (null when empty).
  const TerrainCacheTile *TileAt(int tx, int tz) const { return _tiles[tz * _tilesX + tx]; }
  int GetTilesX() const { return _tilesX; }
  int GetTilesZ() const { return _tilesZ; }

private:
  // Reports "!_destructed" when the cache is used after its destructor.
  void CheckAlive() const;

  bool _destructed = false;
  TerrainCacheRect _rect;
  int _tilesX = 0, _tilesZ = 0;
  AutoArray<Ref<TerrainCacheTile>> _tiles;
};
