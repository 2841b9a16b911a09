#pragma once
// Clutter position maps: a grid of clutter cells covering one land square,
// one candidate position and clutter type per cell, shared by every square
// drawn with the same terrain layer; the maps of a terrain material's
// layers, the cache of generated cells and the coverage texture drawn from a
// map.
#include <cstdint>
#include <memory>
#include <vector>

#include "Es/Memory/frameStore.hpp"
#include "Es/Memory/freeOnDemand.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Clutter/clutterTypes.hpp"
#include "lib/Landscape/layerMasks.hpp"
#include "lib/Engine/txtBank.hpp"

// Clutter cells per land square side above which no map is made.
constexpr int MaxClutterCellsPerSide = 1024;

// The cells per side of a map: landGrid / clutterGrid rounded; 0 (no map)
// when clutterGrid is not a finite number above 0 or the count is above
// MaxClutterCellsPerSide.
int ClutterPosMapSize(float landGrid, float clutterGrid);

class Landscape;
class PosMapCache;

// True when the type has no model or its model is below LowClutterHeight.
bool IsLowClutter(const Landscape &landscape, int index);

// The seed of a layer's clutter set from its table indices in row order.
int32_t ClutterSetSeed(const int32_t *indices, int count);

class GroundClutterPosMap : public LinkBidirWithFrameStoreT<FrameStoreTraits> {
public:
  struct Offset {
    float x = 0, z = 0;
  };
  // The rows are referenced, not copied: the surface outlives the map.
  GroundClutterPosMap(int width, int height, int32_t seed, const AutoArray<SurfaceClutter> &rows);
  // Leaves the cache that booked it.
  virtual ~GroundClutterPosMap();
  GroundClutterPosMap(const GroundClutterPosMap &) = delete;
  GroundClutterPosMap &operator=(const GroundClutterPosMap &) = delete;

  // Generates the cells when they are not generated.
  virtual void MakeReady() {
    if (!_generated) Generate();
  }
  virtual void Release() {}
  // Fills every cell from the seed: its offset in the cell and its type.
  void Generate();
  // Drops the cells; the next use regenerates them identically.
  void Free();

  bool IsGenerated() const { return _generated; }
  int Width() const { return _width; }
  int Height() const { return _height; }
  int32_t Seed() const { return _seed; }
  const Offset &GetOffset(int x, int z) const { return _offsets[size_t(z) * _width + x]; }
  int GetType(int x, int z) const { return int(int8_t(_types[size_t(z) * _width + x])); }
  // 8 bytes per offset pair, one per type, plus 4.
  int MemorySize() const { return int(_offsets.size() * 8 + _types.size() + 4); }

private:
  friend class PosMapCache;
  PosMapCache *_cache = nullptr; // the cache it is booked in
  bool _generated = false;
  std::vector<Offset> _offsets;
  std::vector<uint8_t> _types;
  int _width = 0, _height = 0;
  int32_t _seed = 0;
  const AutoArray<SurfaceClutter> &_rows;
};

class GroundClutterTextureSource;

// A position map with the coverage texture of its clutter; null for clutter
// too low to need one.
class GroundClutterPosMapWithTex : public GroundClutterPosMap {
public:
  using GroundClutterPosMap::GroundClutterPosMap;
  ~GroundClutterPosMapWithTex() override;

  Texture *GetTexture() const { return _texture; }
  // Makes the coverage texture through the bank (the texture owns the
  // source, which draws from this map and books it in the landscape).
  void CreateTexture(AbstractTextBank &bank, Landscape *landscape);

private:
  Ref<Texture> _texture;
  // Shared with the texture's source, which the bank owns: cleared when the
  // map goes, so a source that outlives it draws nothing.
  std::shared_ptr<GroundClutterPosMap *> _sourceLink;
};

// The position maps of the layers of one terrain material, attached to it
// as its custom data.
class GroundClutterPosMaps : public TexMaterial::CustomData {
public:
  GroundClutterPosMaps() = default;
  // Deletes the maps from the last slot to the first.
  ~GroundClutterPosMaps() override;
  GroundClutterPosMaps(const GroundClutterPosMaps &) = delete;
  GroundClutterPosMaps &operator=(const GroundClutterPosMaps &) = delete;

  // The map of a layer; null for a layer without clutter or out of range.
  GroundClutterPosMapWithTex *Get(int layer) const {
    return layer >= 0 && layer < TerrainLayerCount ? _maps[layer] : nullptr;
  }
  // Takes ownership of the map of a layer (deleting the previous one).
  void Set(int layer, GroundClutterPosMapWithTex *map);

private:
  GroundClutterPosMapWithTex *_maps[TerrainLayerCount] = {};
};

// The coverage texture of one position map: bright under the items of
// clutter that is not low, fading to nothing one cell away; it tiles as
// the map does.
class GroundClutterTextureSource : public TextureSourceSimple {
public:
  // 3 texels per cell, rounded up to powers of two, 32-bit ARGB.
  GroundClutterTextureSource(GroundClutterPosMap *map, Landscape *landscape);

  TexType GetTextureType() const override { return TexType(0); }
  int GetSourceClass() const override { return 7; }
  bool IsAlpha() const override { return true; }
  bool IsAlphaNonOpaque() const override { return false; }
  // Draws one level: 16-bit levels store (a, a), 32-bit ones a four times.
  bool GetMipmapData(void *mem, const PacLevelMem &mip, int level, int reserved = 0) override;
  uint32_t GetAverageColor() const override { return 0xFF000000u; }
  int GetClamp() const override { return 0; }
  void SetClamp(int) override {}

  // The cell that names the map; the map clears it when it goes, and levels
  // drawn after that stay empty.
  const std::shared_ptr<GroundClutterPosMap *> &MapLink() const { return _map; }

private:
  std::shared_ptr<GroundClutterPosMap *> _map;
  Landscape *_landscape;
};

// The position maps whose cells are generated, aged by frames; freeing one
// drops its cells.
class PosMapCache : public MemoryFreeOnDemandHelper {
public:
  PosMapCache() = default;
  ~PosMapCache() override;
  PosMapCache(const PosMapCache &) = delete;
  PosMapCache &operator=(const PosMapCache &) = delete;

  // Books the map as used in this frame (with its current size).
  void Use(GroundClutterPosMap *map);
  // Unbooks the map and leaves its cells alone.
  void Remove(GroundClutterPosMap *map);
  int Count() const { return _maps.CountUpTo(FramedMemoryControlledList<GroundClutterPosMap>::Ages - 1); }

  // The first map of the oldest non-empty age list drops its cells.
  uint32_t FreeOneItem() override;
  float Priority() const override { return 0.005f; }
  RString GetDebugName() const override { return RString("Clutter Map"); }
  uint32_t MemoryControlled() const override { return uint32_t(_maps.SizeUpTo(2)); }
  uint32_t MemoryControlledRecent() const override { return uint32_t(_maps.SizeUpTo(1)); }
  void AgeRecent() override { _maps.FrameStep(); }

private:
  FramedMemoryControlledList<GroundClutterPosMap> _maps;
};

// The position map of layer `layer` of a multi-layer terrain material: the
// surface of the layer's texture gives the clutter rows and the seed, the
// landscape the size. Null when the layer grows no known clutter or the
// clutter grid gives no usable size.
GroundClutterPosMapWithTex *CreateClutterPosMap(int layer, TexMaterial &material, Landscape &landscape);
