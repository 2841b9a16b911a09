// The landscape's side of the ground clutter: its layer-mask and clutter
// caches, the binding of surface clutter rows with the
// position maps of the terrain materials, and the primary layer map (the
// dominant terrain layer of every terrain cell).
#include <algorithm>
#include <vector>

#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Clutter/clutterCache.hpp"
#include "lib/Clutter/clutterPosMaps.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/layerMasks.hpp"

// ---- caches ----

void Landscape::CreateClutterCaches() {
  DestroyClutterCaches();
  _layerMaskCache = new LayerMaskCache();
  _clutterCache = new GroundClutterCache();
}

void Landscape::DestroyClutterCaches() {
  delete _layerMaskCache;
  _layerMaskCache = nullptr;
  delete _clutterCache;
  _clutterCache = nullptr;
}

void Landscape::FlushClutterCaches() {
  if (_layerMaskCache) _layerMaskCache->FreeAll();
  if (_clutterCache) _clutterCache->Clear();
}

PosMapCache *Landscape::GetClutterPosMapCache() const { return _clutterCache ? &_clutterCache->PosMaps() : nullptr; }

void Landscape::UseClutterPosMap(GroundClutterPosMap *map) {
  if (_clutterCache && map) _clutterCache->PosMaps().Use(map);
}

// ---- binding and position maps ----

namespace {

// Every material of the bank, in use or cached. The bank is walked before
// anything loads, since loading may add materials to it.
std::vector<TexMaterial *> BankMaterials() {
  std::vector<TexMaterial *> materials;
  auto collect = [&materials](TexMaterial *material) {
    materials.push_back(material);
    return false;
  };
  GTexMaterialBank().ForEach(collect);
  GTexMaterialBank().ForEachUnused(collect);
  return materials;
}

GroundClutterPosMaps *PosMapsOf(TexMaterial *material) {
  return material ? dynamic_cast<GroundClutterPosMaps *>(material->GetCustomData()) : nullptr;
}

} // namespace

void Landscape::InitClutterPositionMaps() { InitClutterMaps(); }

// The grass heights come from the clutter the surfaces grow, which they know
// only once they are bound: the binding goes first.
void Landscape::InitClutter() {
  InitClutterMaps();
  InitGrassMap();
}

void Landscape::ResetClutter() { ResetClutterBindings(); }

void Landscape::InitClutterMaps() {
  for (TexMaterial *material : BankMaterials())
    if (SurfaceInfo *surface = material->GetSurface()) BindSurfaceClutter(*surface, *this);
  if (AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr)
    for (int i = 0; i < bank->Surfaces().Size(); ++i) BindSurfaceClutter(*bank->Surfaces()[i], *this);
  for (int i = 0; i < _terrainMaterials.Size(); ++i) {
    TexMaterial *material = _terrainMaterials[i];
    if (!material || material->GetPixelShaderID(0) != PSTerrainX || material->GetCustomData()) continue;
    Ref<GroundClutterPosMaps> maps = new GroundClutterPosMaps();
    const int layers = std::min((material->GetStageCount() - 2) / 2, TerrainLayerCount);
    for (int layer = 0; layer < layers; ++layer) maps->Set(layer, CreateClutterPosMap(layer, *material, *this));
    material->SetCustomData(maps);
  }
}

void Landscape::ResetClutterBindings() {
  if (_clutterCache) _clutterCache->PosMaps().FreeAll();
  for (TexMaterial *material : BankMaterials()) {
    // A material that never loaded has bound nothing.
    if (!material->IsLoaded()) continue;
    if (SurfaceInfo *surface = material->GetSurface()) UnbindSurfaceClutter(*surface);
    if (PosMapsOf(material)) material->SetCustomData(nullptr);
  }
  // Materials outside the bank may carry maps that point at this landscape.
  for (int i = 0; i < _terrainMaterials.Size(); ++i)
    if (PosMapsOf(_terrainMaterials[i])) _terrainMaterials[i]->SetCustomData(nullptr);
  if (AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr)
    for (int i = 0; i < bank->Surfaces().Size(); ++i) UnbindSurfaceClutter(*bank->Surfaces()[i]);
}

Texture *Landscape::GetClutterCoverageTexture(TexMaterial *material, int layer) const {
  const GroundClutterPosMaps *maps = PosMapsOf(material);
  const GroundClutterPosMapWithTex *map = maps ? maps->Get(layer) : nullptr;
  return map ? map->GetTexture() : nullptr;
}

// ---- the primary layer map ----

namespace {

// Sample counts beyond any mask size: a material whose generator stretches
// a cell over more texels than this samples this many per side.
constexpr float MaxPrimarySamples = 65536.0f;

int SampleCount(float range, int size) {
  float count = range * float(size) - 0.5f;
  ClampFloat(count, 1.0f, MaxPrimarySamples);
  return std::max(1, RoundToInt(count));
}

// What the cells of one land square share.
struct PrimaryLayerSource {
  const LayerMaskCacheItem *item = nullptr;
  const TexGenInfo *texGen = nullptr;
  uint32_t layerBits = 0;
  int stageCount = 0;
  const char *name = "";
};

// The layer counted most often over the mask samples of the cell whose
// corners are (x0, z0) and (x1, z1) in world metres; -1 when none counts.
int PrimaryLayerOfCell(const PrimaryLayerSource &source, float x0, float z0, float x1, float z1) {
  if (!source.item || !source.texGen || !source.item->IsLoaded()) return -1;
  float ua, va, ub, vb;
  WorldPosToUV(*source.texGen, x0, z0, ua, va);
  WorldPosToUV(*source.texGen, x1, z1, ub, vb);
  const float u0 = std::min(ua, ub), u1 = std::max(ua, ub);
  const float v0 = std::min(va, vb), v1 = std::max(va, vb);
  const int w = source.item->MaskWidth(), h = source.item->MaskHeight();
  const int cu = SampleCount(u1 - u0, w), cv = SampleCount(v1 - v0, h);
  if (cu == 1 && cv == 1) {
    // One sample: it is the count's only winner.
    const int layer = source.item->LayerAt(source.layerBits, source.stageCount, source.name, u0, v0);
    return layer >= 0 && layer < TerrainLayerCount ? layer : -1;
  }
  int counts[TerrainLayerCount] = {};
  for (int j = 0; j < cv; ++j) {
    const float v = v0 + float(j) / float(h);
    for (int i = 0; i < cu; ++i) {
      const float u = u0 + float(i) / float(w);
      const int layer = source.item->LayerAt(source.layerBits, source.stageCount, source.name, u, v);
      if (layer >= 0 && layer < TerrainLayerCount) ++counts[layer];
    }
  }
  int best = -1, most = 0;
  for (int layer = 0; layer < TerrainLayerCount; ++layer)
    if (counts[layer] > most) most = counts[layer], best = layer;
  return best;
}

PrimaryLayerSource PrimaryLayerSourceOf(LayerMaskCache *cache, TexMaterial *material) {
  PrimaryLayerSource source;
  if (!material || !cache) return source;
  bool ready = false;
  source.item = cache->Get(material, true, ready);
  source.texGen = FindWorldPosTexGen(*material);
  source.layerBits = material->GetTerrainLayerMask();
  source.stageCount = material->GetStageCount();
  source.name = material->GetName().Data() ? material->GetName().Data() : "";
  return source;
}

} // namespace

void Landscape::InitPrimaryTextureMapping() { InitPrimaryLayers(false); }

void Landscape::ResetPrimaryTextureMapping() { InitPrimaryLayers(false); }

int Landscape::GetPrimaryLayer(int x, int z) {
  const int shift = _terrainRangeLog - _landRangeLog;
  const PrimaryLayerSource source = PrimaryLayerSourceOf(_layerMaskCache, GetMaterial(z >> shift, x >> shift));
  const float g = _terrainGrid;
  return PrimaryLayerOfCell(source, float(x) * g, float(z) * g, float(x + 1) * g, float(z + 1) * g);
}

void Landscape::InitPrimaryLayers(bool compute) {
  const int range = _terrainRange;
  if (_primaryTexture.Size() != range * range) {
    _primaryTexture.Clear();
    _primaryTexture.Resize(range * range);
  }
  for (uint8_t &entry : _primaryTexture) entry = 0;
  if (!compute) return;
  const int32_t startMs = GetAppTimeMs();
  // The cells of a land square share its material: it is looked up once per
  // square, and every cell gives what GetPrimaryLayer gives it.
  const int shift = _terrainRangeLog - _landRangeLog;
  const int cellsPerSquare = 1 << shift;
  const float g = _terrainGrid;
  for (int sz = 0; sz < _landRange; ++sz)
    for (int sx = 0; sx < _landRange; ++sx) {
      const PrimaryLayerSource source = PrimaryLayerSourceOf(_layerMaskCache, GetMaterial(sz, sx));
      for (int z = sz * cellsPerSquare; z < (sz + 1) * cellsPerSquare; ++z)
        for (int x = sx * cellsPerSquare; x < (sx + 1) * cellsPerSquare; ++x) {
          const int layer =
              PrimaryLayerOfCell(source, float(x) * g, float(z) * g, float(x + 1) * g, float(z + 1) * g);
          _primaryTexture[z * range + x] = uint8_t(int8_t(layer));
        }
    }
  LogDeveloperLine("Init primary texture mapping (%s): %d ms", _worldFileName.Data() ? _worldFileName.Data() : "",
                   int(GetAppTimeMs() - startMs));
}
