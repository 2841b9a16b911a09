/*
 * Scatters ground clutter over a repeating grid of cells and draws a coverage texture from it.
 * CreateClutterPosMap turns the clutter rows of a layer's surface into a seed and a size; the
 * cells themselves are made later, when MakeReady finds them missing. Since they follow from seed,
 * size and rows alone, PosMapCache can drop them under memory pressure and the next use rebuilds
 * them. The texture source reads the same cells and shares a pointer cell with its map, which the
 * map's destructor clears.
 */
#include "lib/Clutter/clutterPosMaps.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "El/Math/random.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Landscape/landscape.hpp"

int ClutterPosMapSize(float landGrid, float clutterGrid) {
  if (!std::isfinite(clutterGrid) || !(clutterGrid > 0) || !std::isfinite(landGrid) || !(landGrid > 0)) return 0;
  const double cells = std::nearbyint(double(landGrid) / double(clutterGrid));
  if (!(cells >= 1) || cells > MaxClutterCellsPerSide) return 0;
  return int(cells);
}

// An index outside the table counts as low too, so an empty cell's -1 needs no check by the
// caller.
bool IsLowClutter(const Landscape &landscape, int index) {
  const AutoArray<ClutterInfo> &types = landscape.GetClutterTypes();
  if (index < 0 || index >= types.Size()) return true;
  const LODShapeWithShadow *shape = types[index]._shape;
  return !shape || shape->_minMax[1].Y() - shape->_minMax[0].Y() < LowClutterHeight;
}

// The order of the rows matters: {2, 5} gives 2 * 33 + 5 = 71, {5, 2} gives 167. The sum is
// unsigned so that long lists wrap around instead of overflowing a signed integer.
int32_t ClutterSetSeed(const int32_t *indices, int count) {
  uint32_t seed = 0;
  for (int i = 0; i < count; ++i) seed = seed * 33u + uint32_t(indices[i]);
  return int32_t(seed);
}

GroundClutterPosMap::GroundClutterPosMap(int width, int height, int32_t seed, const AutoArray<SurfaceClutter> &rows)
    : _width(width), _height(height), _seed(seed), _rows(rows) {}

GroundClutterPosMap::~GroundClutterPosMap() {
  // Without this the cache's list would keep pointing at a deleted map.
  if (_cache) _cache->Remove(this);
}

void GroundClutterPosMap::Generate() {
  _offsets.assign(size_t(_width) * _height, Offset());
  _types.assign(size_t(_width) * _height, uint8_t(0xFF));
  for (int i = 0; i < _height; ++i)
    for (int j = 0; j < _width; ++j) {
      // One hash per cell feeds three draws: b picks the type, b + 1 and b + 2 the offset.
      // Changing any of them moves all clutter.
      const int32_t b = HashMix3(j, i, _seed);
      const float x = HashRandom(b);
      int type = -1;
      // The first row whose probability reaches x wins, so the probabilities work as rising
      // thresholds: with rows 0.3 and 0.5, x = 0.4 takes the second and x = 0.7 leaves the cell
      // empty. A row whose index is still -1 also gives an empty cell.
      for (const SurfaceClutter &row : _rows)
        if (row.probability >= x) {
          type = row.index;
          break;
        }
      if (type >= MaxClutterTypes) FailedAssertion(__FILE__, __LINE__, "isHere<127");
      const size_t cell = size_t(i) * _width + j;
      // -1 is stored as 0xFF, and GetType reads it back through int8_t as -1.
      _types[cell] = uint8_t(type);
      _offsets[cell] = Offset{HashRandom(int32_t(uint32_t(b) + 1u)), HashRandom(int32_t(uint32_t(b) + 2u))};
    }
  _generated = true;
}

void GroundClutterPosMap::Free() {
  _generated = false;
  _offsets = {};
  _types = {};
}

// ---- maps with their coverage texture ----

GroundClutterPosMapWithTex::~GroundClutterPosMapWithTex() {
  // Someone may still hold the texture: its source must not draw from a
  // map that is gone.
  if (_sourceLink) *_sourceLink = nullptr;
}

// The link is taken before the bank receives the source, because the texture owns the source from
// then on.
void GroundClutterPosMapWithTex::CreateTexture(AbstractTextBank &bank, Landscape *landscape) {
  auto *source = new GroundClutterTextureSource(this, landscape);
  _sourceLink = source->MapLink();
  _texture = bank.CreateTexture(source);
}

GroundClutterPosMaps::~GroundClutterPosMaps() {
  for (int i = TerrainLayerCount - 1; i >= 0; --i) {
    delete _maps[i];
    _maps[i] = nullptr;
  }
}

// Ownership passes in every case: a map for a layer out of range is deleted at once, so the caller
// must not use it afterwards. Setting the map already in the slot changes nothing.
void GroundClutterPosMaps::Set(int layer, GroundClutterPosMapWithTex *map) {
  if (layer < 0 || layer >= TerrainLayerCount) {
    delete map;
    return;
  }
  if (_maps[layer] != map) delete _maps[layer];
  _maps[layer] = map;
}

// ---- the coverage texture ----

namespace {

// Counts the halvings down to 1: a side of 256 gives 8, a side of 1 gives 0.
int MipmapCountForSide(int side) {
  int levels = 0;
  while (side > 1) side >>= 1, ++levels;
  return levels;
}

// The distance along one axis of a map that tiles every `size` cells.
float WrappedDistance(float d, float size) {
  d = std::fabs(d);
  // With size 10, points at 0.2 and 9.7 are 9.5 apart directly but 0.5 across the seam, and the
  // shorter way counts.
  return std::min(d, std::fabs(d - size));
}

} // namespace

GroundClutterTextureSource::GroundClutterTextureSource(GroundClutterPosMap *map, Landscape *landscape)
    : TextureSourceSimple(PacARGB8888, RoundUpToPowerOf2(3 * map->Width()), RoundUpToPowerOf2(3 * map->Height()),
                          MipmapCountForSide(std::max(RoundUpToPowerOf2(3 * map->Width()),
                                                      RoundUpToPowerOf2(3 * map->Height())))),
      _map(std::make_shared<GroundClutterPosMap *>(map)), _landscape(landscape) {}

bool GroundClutterTextureSource::GetMipmapData(void *mem, const PacLevelMem &mip, int, int) {
  GroundClutterPosMap *map = *_map;
  const int bytes = mip._dFormat == PacARGB8888 ? 4 : 2;
  // Returning here leaves the memory untouched. Any other format than ARGB8888 that gets past this
  // test is written as 16-bit.
  if (!map || PacFormatIsDxt(mip._dFormat) || mip._w < 1 || mip._h < 1) return false;
  map->MakeReady();
  if (_landscape) _landscape->UseClutterPosMap(map);
  const int w = mip._w, h = mip._h, mapW = map->Width(), mapH = map->Height();
  const int pitch = mip._pitch > 0 ? mip._pitch : w * bytes;
  // The types that count: known and not low.
  bool tall[MaxClutterTypes] = {};
  // Worked out once per level, so the texel loops need no model lookups. Without a landscape every
  // type counts as tall.
  for (int i = 0; i < MaxClutterTypes; ++i) tall[i] = !_landscape || !IsLowClutter(*_landscape, i);
  uint8_t *base = static_cast<uint8_t *>(mem);
  for (int r = 0; r < h; ++r) {
    uint8_t *row = base + size_t(r) * pitch;
    const float cz = float(mapH) * (float(r) + 0.5f) / float(h);
    // Rounding finds the nearest cell border, and the cells on both sides of it are searched: cz =
    // 2.7 looks at rows 2 and 3, cz = 2.3 at rows 1 and 2.
    const int rz = RoundToInt(cz);
    for (int c = 0; c < w; ++c) {
      const float cx = float(mapW) * (float(c) + 0.5f) / float(w);
      const int rx = RoundToInt(cx);
      bool found = false;
      float best = 0;
      for (int dz = -1; dz <= 0; ++dz) {
        // The second modulo is for negative values: -1 % 27 is -1 in C++, and adding 27 makes it
        // row 26, the far side of the tile.
        const int cellZ = ((rz + dz) % mapH + mapH) % mapH;
        for (int dx = -1; dx <= 0; ++dx) {
          const int cellX = ((rx + dx) % mapW + mapW) % mapW;
          const int type = map->GetType(cellX, cellZ);
          if (type < 0 || type >= MaxClutterTypes || !tall[type]) continue;
          const GroundClutterPosMap::Offset &offset = map->GetOffset(cellX, cellZ);
          const float distX = WrappedDistance(cx - (float(cellX) + offset.x), float(mapW));
          const float distZ = WrappedDistance(cz - (float(cellZ) + offset.z), float(mapH));
          const float d = std::sqrt(distX * distX + distZ * distZ);
          if (!found || d < best) best = d, found = true;
        }
      }
      // 1020 is 4 * 255, so the value is full up to 0.75 cells from an item and then falls to 0 at
      // one cell: a distance of 0.9 gives 102.
      float a = found ? (1 - best) * 1020.0f : 0.0f;
      ClampFloat(a, 0.0f, 255.0f);
      const uint8_t value = uint8_t(RoundToInt(a));
      std::memset(row + size_t(c) * bytes, value, size_t(bytes));
    }
  }
  map->Release();
  return true;
}

// ---- the cache of generated maps ----

PosMapCache::~PosMapCache() { FreeAll(); }

// A map is in one cache at a time, so an earlier booking, even in this cache, is removed first.
// The size is read now: book the map after MakeReady, as without cells MemorySize is just 4.
void PosMapCache::Use(GroundClutterPosMap *map) {
  if (map->_cache) map->_cache->Remove(map);
  _maps.Add(map, map->MemorySize());
  map->_cache = this;
}

void PosMapCache::Remove(GroundClutterPosMap *map) {
  if (map->_cache != this) return;
  _maps.Remove(map);
  map->_cache = nullptr;
}

// Returns the bytes that were booked, and 0 when no map is left. The map object stays alive for
// its owner; only its cells go.
uint32_t PosMapCache::FreeOneItem() {
  GroundClutterPosMap *map = _maps.First();
  if (!map) return 0;
  const int32_t booked = _maps.Remove(map);
  map->_cache = nullptr;
  map->Free();
  return uint32_t(booked);
}

// ---- making the maps ----

GroundClutterPosMapWithTex *CreateClutterPosMap(int layer, TexMaterial &material, Landscape &landscape) {
  Texture *texture = material.GetStageTexture(TerrainLayerTextureStage(layer));
  SurfaceInfo *surface = texture ? texture->GetSurface() : nullptr;
  if (!surface || surface->_clutter.Size() == 0) return nullptr;
  const AutoArray<ClutterInfo> &types = landscape.GetClutterTypes();
  std::vector<int32_t> indices;
  float tallest = 0;
  for (const SurfaceClutter &row : surface->_clutter) {
    // Rows without a known type and model add nothing to the seed or the height, yet the map gets
    // the whole row list, so they still take their share of the probabilities.
    if (row.name.GetLength() == 0) continue;
    const int index = landscape.FindClutterType(row.name);
    if (index < 0 || !types[index]._shape) continue;
    indices.push_back(index);
    const LODShapeWithShadow *shape = types[index]._shape;
    tallest = std::max(tallest, shape->_minMax[1].Y() - shape->_minMax[0].Y());
  }
  if (indices.empty()) return nullptr;
  const int size = ClutterPosMapSize(landscape.GetLandGrid(), landscape.GetClutterGrid());
  if (size == 0) return nullptr;
  auto *map = new GroundClutterPosMapWithTex(size, size, ClutterSetSeed(indices.data(), int(indices.size())),
                                             surface->_clutter);
  if (tallest > LowClutterHeight) {
    // Without an engine or a text bank the map is still returned, and its GetTexture gives null.
    if (AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr) map->CreateTexture(*bank, &landscape);
  }
  return map;
}
