/*
 * Finds which terrain layer dominates at a point of a layer mask, and reads the satellite colour
 * there, from texture copies kept in memory. LayerMaskCache::Get looks up or creates the item of a
 * material's mask and has it load; the caller then samples the item through GetLayer or
 * GetSatColor. A sample goes from texel to weights to the heaviest layer to an existing pass.
 * Sampling needs loaded pixels, so Load must have succeeded first.
 */
#include "lib/Landscape/layerMasks.hpp"

#include <algorithm>
#include <cstring>

#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Engine/texelDecode.hpp"

std::array<float, TerrainLayerCount> DecodeLayerWeights(uint32_t argb, uint32_t layerBits) {
  const float a = float((argb >> 24) & 0xFF) / 255.0f;
  const float r = float((argb >> 16) & 0xFF) / 255.0f;
  const float g = float((argb >> 8) & 0xFF) / 255.0f;
  const float b = float(argb & 0xFF) / 255.0f;
  const float c = 1 - a;
  // Alpha counts backwards and splits blue among layers 3 to 5. With blue 1 and all layers
  // present, alpha 1 ends as pure layer 3, 0.75 as half 3 and half 4, 0.5 as pure 4, and 0 as pure
  // 5.
  float p[TerrainLayerCount] = {1, r, g, b, std::clamp(2 * c, 0.0f, 1.0f) * b,
                                std::clamp(2 * (c - 0.5f), 0.0f, 1.0f) * b};
  // Absent layers weigh nothing; the lowest present one is the base.
  bool base = false;
  for (int i = 0; i < TerrainLayerCount; ++i) {
    if (!(layerBits & (1u << i))) p[i] = 0;
    else if (!base) {
      p[i] = 1;
      base = true;
    }
  }
  std::array<float, TerrainLayerCount> w{};
  float rest = 1;
  // Blends from the top layer down: each takes its share of what those above left. With layers 0
  // and 1 and red 0.25, layer 1 gets 0.25 and the base 0.75. The base's share of 1 makes the sum
  // 1; without any layer bit all weights are 0.
  for (int i = TerrainLayerCount - 1; i >= 0; --i) {
    w[i] = rest * p[i];
    rest *= 1 - p[i];
  }
  return w;
}

int DominantLayer(const std::array<float, TerrainLayerCount> &weights) {
  int best = 0;
  for (int i = 1; i < TerrainLayerCount; ++i)
    if (weights[i] > weights[best]) best = i;
  return best;
}

int ExistingLayerPass(int layer, int stageCount, const char *materialName) {
  if (2 * layer + 3 <= stageCount) return layer;
  LogDebugLine("Accessing pass %d (%d) which does not exist in %s", layer, layer, materialName ? materialName : "");
  return (stageCount - 2) / 2;
}

// ---- texture coordinates ----

const TexGenInfo *FindWorldPosTexGen(TexMaterial &material) {
  const int count = material.GetTexGenCount();
  for (int i = 0; i < count; ++i) {
    const TexGenInfo &texGen = material.GetTexGen(i);
    if (texGen._uvSource == UVWorldPos) return &texGen;
  }
  return nullptr;
}


// ---- cache items ----

namespace {

// The descriptor holds sides in 16 bits and the array counts in 32 bits.
constexpr int64_t MaxLevelSide = INT16_MAX;
constexpr int64_t MaxLevelBytes = INT32_MAX;

// Texture coordinates outside [0, 1] (and NaN) sample the edge texels; taken
// there first, they never reach the integer conversion.
float ClampCoordinate(float t) { return t >= 0 ? (t <= 1 ? t : 1) : 0; }

} // namespace

LayerMaskCacheItem::LayerMaskCacheItem(Texture *mask, Texture *satellite) {
  _mask.texture = mask;
  _satellite.texture = satellite;
}

// True means there is nothing to wait for, not that pixels exist: a missing or unusable texture
// also gives true, with pixels empty.
bool LayerMaskCacheItem::LevelData::Load(bool force) {
  if (pixels.Size() > 0) return true;
  Texture *source = texture;
  if (!source) return true;
  // A texture without a header has no level 0 to ask for yet.
  if (!force && (source->Width(0) <= 0 || !source->RequestLevels(0, 0, 0, 0, 0))) return false;
  // 64-bit sides keep the size from overflowing: 32767 x 32767 texels of 4 bytes exceed 32 bits
  // and are turned down below.
  const int64_t w = source->Width(0), h = source->Height(0);
  const int32_t format = source->GetFormat();
  if (w < 1 || h < 1 || w > MaxLevelSide || h > MaxLevelSide) return true;
  // Compressed levels are read in whole blocks of 4 x 4 texels.
  if (PacFormatIsDxt(format) && (w % 4 != 0 || h % 4 != 0)) return true;
  int64_t bytes = w * h * 2;
  if (format == PacARGB8888) bytes = w * h * 4;
  else if (format == PacDXT1) bytes = w * h / 2;
  else if (PacFormatIsDxt(format)) bytes = w * h;
  if (bytes < 1 || bytes > MaxLevelBytes) return true;
  pixels.Resize(int(bytes));
  std::memset(pixels.Data(), 0, size_t(bytes));
  if (!source->CopyLevelIn(0, 0, 0, int(w), int(h), format, pixels.Data())) {
    pixels.Clear();
    return true;
  }
  mip._w = int16_t(w);
  mip._h = int16_t(h);
  mip._sFormat = mip._dFormat = uint8_t(format);
  // A 32-bit level 8192 texels wide has rows of 32768 bytes, stored as 32767; Sample steps by
  // width for that format and does not read the pitch.
  mip._pitch = int16_t(std::min<int64_t>(bytes / h, MaxLevelSide));
  return true;
}

// The pixels must be loaded; GetLayer and GetSatColor check this before calling.
uint32_t LayerMaskCacheItem::LevelData::Sample(float u, float v) const {
  u = ClampCoordinate(u);
  v = ClampCoordinate(v);
  if (mip._dFormat != PacARGB8888) return SampleTexel(mip, pixels.Data(), u, v);
  // The common 32-bit mask read in place: the texel SampleTexel picks.
  const int x = std::clamp(RoundToInt(float(mip._w) * u - 0.5f), 0, mip._w - 1);
  const int y = std::clamp(RoundToInt(float(mip._h) * v - 0.5f), 0, mip._h - 1);
  uint32_t argb;
  std::memcpy(&argb, pixels.Data() + 4 * (size_t(y) * mip._w + x), 4);
  return argb;
}

bool LayerMaskCacheItem::MakeLoaded(bool force) { return _mask.Load(force) && _satellite.Load(force); }

int LayerMaskCacheItem::LayerAt(uint32_t layerBits, int stageCount, const char *materialName, float u,
                                float v) const {
  const int layer = DominantLayer(DecodeLayerWeights(_mask.Sample(u, v), layerBits));
  return 2 * layer + 3 <= stageCount ? layer : ExistingLayerPass(layer, stageCount, materialName);
}

int LayerMaskCacheItem::GetLayer(TexMaterial &material, float u, float v) const {
  if (!IsLoaded()) return -1;
  return LayerAt(material.GetTerrainLayerMask(), material.GetStageCount(), material.GetName().Data(), u, v);
}

uint32_t LayerMaskCacheItem::GetSatColor(float u, float v) const {
  if (_satellite.pixels.Size() == 0) return 0xFFFFFFFFu;
  return _satellite.Sample(u, v);
}

// ---- the cache ----

LayerMaskCache::~LayerMaskCache() { FreeAll(); }

// The cache keeps ownership of the item, and a later Get or FreeOneItem may release it.
LayerMaskCacheItem *LayerMaskCache::Get(TexMaterial *material, bool force, bool &ready) {
  ready = false;
  if (!material) return nullptr;
  if (!material->IsLoaded()) {
    if (!force) return nullptr;
    for (int attempt = 0; attempt < 2 && !material->IsLoaded(); ++attempt) material->Load();
  }
  Texture *mask = material->GetVertexShaderID(0) == VSTerrain ? material->GetStageTexture(TerrainMaskStage) : nullptr;
  if (!mask) {
    ready = true;
    return nullptr;
  }
  LayerMaskCacheItem *item = nullptr;
  // The mask texture alone is the key, so materials sharing a mask share an item; GetLayer
  // therefore takes the layer bits from the material passed in.
  for (int age = 0; age < FramedMemoryControlledList<LayerMaskCacheItem>::Ages && !item; ++age)
    for (LayerMaskCacheItem *i = _items.List(age).First(); i; i = _items.List(age).Next(i))
      if (i->GetMaskTexture() == mask) {
        item = i;
        break;
      }
  if (item) {
    // Used again: to the end of this frame's list; from an earlier frame it
    // is booked with everything it holds now.
    const bool sameFrame = item->GetFrameStored() == FrameStoreTraits::GetFrameId();
    const int32_t booked = _items.Remove(item);
    _items.Add(item, sameFrame ? booked : item->MemorySize());
  } else {
    item = new LayerMaskCacheItem(mask, material->GetStageTexture(TerrainSatelliteStage));
    item->AddRef();
    // Booked as the bare record, since no pixels are loaded yet; reuse in a later frame books the
    // full size.
    _items.Add(item, int32_t(sizeof(LayerMaskCacheItem)));
    while (Count() > MaxItems) FreeOneItem();
  }
  // An item still waiting stays in the cache, so the next Get finds it and carries on.
  if (!item->MakeLoaded(force)) return nullptr;
  ready = true;
  return item;
}

uint32_t LayerMaskCache::FreeOneItem() {
  LayerMaskCacheItem *item = _items.First();
  if (!item) return 0;
  // Unlinked before Release, which may destroy the item together with its list links.
  const int32_t booked = _items.Remove(item);
  item->Release();
  return uint32_t(booked);
}
