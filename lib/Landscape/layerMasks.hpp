#pragma once
// Terrain layer masks: decoding a mask texel into the weights of the six
// layers of a multi-layer terrain material, the cache of decoded mask and
// satellite textures per terrain material, and the texture coordinates of
// world points on such a material.
#include <array>
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Memory/frameStore.hpp"
#include "Es/Memory/freeOnDemand.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Engine/txtBank.hpp"

constexpr int TerrainLayerCount = 6;
// The stages of a multi-layer terrain material: the satellite texture, the
// layer mask, then two stages per layer whose second holds the layer's
// texture.
constexpr int TerrainSatelliteStage = 0;
constexpr int TerrainMaskStage = 1;
constexpr int TerrainLayerTextureStage(int layer) { return 4 + 2 * layer; }

// The six layer weights of an ARGB mask pixel, for a material whose layers
// are the set bits of layerBits (bit i for layer i).
std::array<float, TerrainLayerCount> DecodeLayerWeights(uint32_t argb, uint32_t layerBits);

// The index of the largest weight; ties go to the lower index.
int DominantLayer(const std::array<float, TerrainLayerCount> &weights);

// The layer when its pass exists in a material of stageCount stages (2 *
// layer + 3 <= stageCount); else logs the missing pass and answers the
// number of layers, one past the last.
int ExistingLayerPass(int layer, int stageCount, const char *materialName);

// The first texture generator of the material whose source is the world
// position; null when it has none.
const TexGenInfo *FindWorldPosTexGen(TexMaterial &material);
// The texture coordinates (u, v) of world point (x, 0, z) through that
// generator.
inline void WorldPosToUV(const TexGenInfo &texGen, float x, float z, float &u, float &v) {
  const Vector3P uv = texGen._uvTransform.FastTransform(Vector3P(x, 0, z));
  u = uv.X();
  v = uv.Y();
}

// The decoded mask and satellite texture of one terrain material.
class LayerMaskCacheItem : public RefCount, public LinkBidirWithFrameStoreT<FrameStoreTraits> {
public:
  LayerMaskCacheItem(Texture *mask, Texture *satellite);

  // The layer at (u, v) of the mask, decoded with the material's layer bits
  // and mapped to an existing pass; -1 while the mask data is not loaded.
  int GetLayer(TexMaterial &material, float u, float v) const;
  // The satellite texel at (u, v) as ARGB; 0xFFFFFFFF while the satellite
  // data is not loaded.
  uint32_t GetSatColor(float u, float v) const;

  // Decodes both textures when they are not decoded yet. Without force a
  // texture that is not ready stops it (false). A level whose pixels
  // cannot be copied leaves that texture's data empty.
  bool MakeLoaded(bool force);
  bool IsLoaded() const { return _mask.pixels.Size() > 0; }
  Texture *GetMaskTexture() const { return _mask.texture; }
  int MaskWidth() const { return _mask.mip._w; }
  int MaskHeight() const { return _mask.mip._h; }
  // The record and both pixel arrays.
  int32_t MemorySize() const { return int32_t(sizeof(*this)) + _mask.pixels.Size() + _satellite.pixels.Size(); }
  // The layer of a mask pixel (u, v) known to be loaded: the sampling and
  // decoding of GetLayer without the load check, for callers that sample
  // much.
  int LayerAt(uint32_t layerBits, int stageCount, const char *materialName, float u, float v) const;

private:
  // Mip level 0 of one texture, decoded to memory.
  struct LevelData {
    AutoArray<uint8_t> pixels;
    Ref<Texture> texture;
    PacLevelMem mip;
    // False only when the texture is not ready and force is not given.
    bool Load(bool force);
    uint32_t Sample(float u, float v) const;
  };
  LevelData _mask, _satellite;
};

// The decoded masks of the terrain materials in use, at most MaxItems,
// aged by frames; the least recently used goes first.
class LayerMaskCache : public RefCount, public MemoryFreeOnDemandHelper {
public:
  static constexpr int MaxItems = 10;

  LayerMaskCache() = default;
  ~LayerMaskCache() override;
  LayerMaskCache(const LayerMaskCache &) = delete;
  LayerMaskCache &operator=(const LayerMaskCache &) = delete;

  // The item of a terrain material, or null. ready is true when the caller
  // may stop waiting (an item came back, or the material has no mask), false
  // while the data is still on its way. With force the material and the
  // textures are loaded at once.
  LayerMaskCacheItem *Get(TexMaterial *material, bool force, bool &ready);
  int Count() const { return _items.CountUpTo(FramedMemoryControlledList<LayerMaskCacheItem>::Ages - 1); }

  // Free on demand: the first item of the oldest non-empty age list goes.
  uint32_t FreeOneItem() override;
  float Priority() const override { return 0.03f; }
  RString GetDebugName() const override { return RString("LayerMask"); }
  uint32_t MemoryControlled() const override { return uint32_t(_items.SizeUpTo(2)); }
  uint32_t MemoryControlledRecent() const override { return uint32_t(_items.SizeUpTo(1)); }
  // The frame step: this frame's items become the previous frame's.
  void AgeRecent() override { _items.FrameStep(); }

private:
  FramedMemoryControlledList<LayerMaskCacheItem> _items;
};
