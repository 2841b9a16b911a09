// The terrain cache and the landscape's current cache and synthesized source.
#include "lib/Landscape/terrainCache.hpp"

#include <algorithm>

#include "El/Common/perfLog.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/terrainSynth.hpp"

namespace {

// Where the check of a destroyed cache reports from.
constexpr const char *TerrainCacheSource = "lib/terrainCache";
constexpr int TerrainCacheCheckLine = 48;

} // namespace

// Takes over shared tiles from previous first, then fills what is still empty from the source, so
// a rectangle moved by one tile column reuses the rest. Bounds must be multiples of 16 for the
// shifts to be exact.
TerrainCache::TerrainCache(const TerrainSynth &source, const TerrainCacheRect &rect, const TerrainCache *previous)
    : _rect(rect) {
  constexpr int size = TerrainCacheTile::Size;
  _tilesX = (rect.xEnd - rect.xBeg) >> TerrainCacheTile::Log;
  _tilesZ = (rect.zEnd - rect.zBeg) >> TerrainCacheTile::Log;
  // A reversed rectangle would give negative counts, and two of them would multiply to a positive
  // size; zero leaves no tiles.
  if (_tilesX < 0) _tilesX = 0;
  if (_tilesZ < 0) _tilesZ = 0;
  _tiles.Resize(_tilesX * _tilesZ);

  if (previous) {
    const TerrainCacheRect &p = previous->_rect;
    // The overlap of both rectangles; when they do not meet, begin is not below end and the loops
    // do nothing.
    const int xBeg = std::max(rect.xBeg, p.xBeg), xEnd = std::min(rect.xEnd, p.xEnd);
    const int zBeg = std::max(rect.zBeg, p.zBeg), zEnd = std::min(rect.zEnd, p.zEnd);
    for (int z = zBeg; z < zEnd; z += size)
      for (int x = xBeg; x < xEnd; x += size)
        _tiles[((z - rect.zBeg) >> TerrainCacheTile::Log) * _tilesX + ((x - rect.xBeg) >> TerrainCacheTile::Log)] =
            previous->_tiles[((z - p.zBeg) >> TerrainCacheTile::Log) * previous->_tilesX +
                             ((x - p.xBeg) >> TerrainCacheTile::Log)];
  }

  // With a width of 1024 maskX is 1023, so the tile at x = 1008 fails 1008 + 16 <= 1023 and is
  // filled, while 992 passes the x test.
  const int maskX = source.GetWidth() - 1, maskZ = source.GetHeightRows() - 1;
  for (int tz = 0; tz < _tilesZ; ++tz)
    for (int tx = 0; tx < _tilesX; ++tx) {
      Ref<TerrainCacheTile> &tile = _tiles[tz * _tilesX + tx];
      if (tile) continue;
      const int x = rect.xBeg + tx * size, z = rect.zBeg + tz * size;
      // Tiles of the stored terrain are read from the grid itself.
      if (x >= 0 && z >= 0 && x + size <= maskX && z + size <= maskZ) continue;
      Ref<TerrainCacheTile> filled = new TerrainCacheTile;
      // Stored only on success, so after a failed fill the tile stays null and Contains answers
      // false.
      if (source.GetRect(filled->heights, x, z, size, size, 1)) tile = filled;
    }
}

TerrainCache::~TerrainCache() {
  CheckAlive();
  _destructed = true;
  _tiles.Clear();
}

void TerrainCache::CheckAlive() const {
  if (_destructed) FailedAssertion(TerrainCacheSource, TerrainCacheCheckLine, "!_destructed");
}

bool TerrainCache::Contains(int x, int z) const {
  CheckAlive();
  const int ox = x - _rect.xBeg, oz = z - _rect.zBeg;
  if (ox < 0 || oz < 0 || x >= _rect.xEnd || z >= _rect.zEnd) return false;
  return TileAt(ox >> TerrainCacheTile::Log, oz >> TerrainCacheTile::Log) != nullptr;
}

// ---- the landscape's synthesized terrain and current cache ----

void Landscape::DestroyTerrainSynth() {
  delete _terrainSynth;
  _terrainSynth = nullptr;
  if (_terrainCache) {
    _terrainCache->Release();
    _terrainCache = nullptr;
  }
}

void Landscape::InitTerrainSynth() {
  // The old cache holds heights of the old source, so it goes too, even when synthesis is
  // disabled.
  DestroyTerrainSynth();
  if (!_enableTerrainSynth) return;
  _terrainSynth = new TerrainSynth;
  // The heights are a plain array of _terrainRange rows of _terrainRange.
  if (!_terrainSynth->Init(_heights.Data(), _terrainRange, _terrainRange, _terrainGrid)) DestroyTerrainSynth();
}

Ref<TerrainCache> Landscape::UpdateTerrainCache(int xBeg, int zBeg, int xEnd, int zEnd) {
  if (!_terrainSynth) return Ref<TerrainCache>();
  const int shift = _terrainRangeLog - _landRangeLog;
  const int scale = 1 << shift;
  TerrainCacheRect rect{xBeg * scale, zBeg * scale, xEnd * scale, zEnd * scale};
  // Wholly on the stored terrain no synthesized height is needed: the cache is dropped and the
  // caller gets null.
  if (rect.xBeg >= 0 && rect.zBeg >= 0 && rect.xEnd <= _terrainRange && rect.zEnd <= _terrainRange) {
    if (_terrainCache) {
      _terrainCache->Release();
      _terrainCache = nullptr;
    }
    return Ref<TerrainCache>();
  }
  constexpr int mask = TerrainCacheTile::Mask;
  // Rounds outward to whole tiles, also for negative values: -20 becomes -32, and an end of 1025
  // becomes 1040.
  rect.xBeg &= ~mask;
  rect.zBeg &= ~mask;
  rect.xEnd = (rect.xEnd + mask) & ~mask;
  rect.zEnd = (rect.zEnd + mask) & ~mask;
  if (_terrainCache && _terrainCache->GetRect() == rect) return _terrainCache;

  PROFILE_SCOPE(otCch, "other");
  if (profileScope_otCch.IsActive())
    profileScope_otCch.SetName(FormatString("%d,%d..%d,%d", rect.xBeg, rect.zBeg, rect.xEnd, rect.zEnd));
  // The old cache is released after the new one has copied its tile references; AddRef is the
  // landscape's own count, apart from the returned Ref.
  TerrainCache *cache = new TerrainCache(*_terrainSynth, rect, _terrainCache);
  cache->AddRef();
  if (_terrainCache) _terrainCache->Release();
  _terrainCache = cache;
  return cache;
}
