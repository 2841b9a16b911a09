// The grass height map: how high the ground clutter stands at every terrain
// vertex, estimated from the clutter the surfaces grow and thinned under
// large objects with roadways.
#include <algorithm>
#include <cmath>
#include <vector>

#include "El/Math/random.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/clutterPosMaps.hpp"
#include "lib/landscape.hpp"
#include "lib/layerMasks.hpp"
#include "lib/objectList.hpp"

namespace {

// The source position of the check that a mask is decoded.
namespace GrassSource {
constexpr const char *File = "Lib/landClutter";
constexpr int LoadedLine = 2209;
constexpr const char *LoadedExpression = "layerMaskItem->Loaded()";
} // namespace GrassSource

// Grass bytes are centimetres.
constexpr float GrassPerMetre = 100.0f;
// Objects from this radius (model radius times scale) up clear the grass
// under their roadways.
constexpr float GrassClearingRadius = 4.0f;
// Short-lived entities clear only this part of their radius.
constexpr float TempVehicleRadiusFactor = 0.1f;
// The geography bit of a square covered by objects, and the world version
// from which the stored grass already leaves such squares alone.
constexpr int GeographyCovered = 0x10;
constexpr int CoveredGrassVersion = 20;

// The part of a model's height that its clutter stands, from the alpha of
// its average colour.
float AlphaHeightFactor(float alpha) {
  if (alpha < 0.1f) return 0.6f;
  if (alpha > 0.8f) return 0.9f;
  return 0.6f + (alpha - 0.1f) * 0.42857134f;
}

bool ClearsGrass(const Object *object) {
  const LODShapeWithShadow *shape = object ? object->GetShape() : nullptr;
  return shape && shape->_special[SLRoadway] >= 0 && shape->_boundingSphere * object->Scale() >= GrassClearingRadius;
}

} // namespace

// ---- the two copies ----

void Landscape::ClearGrassMap() {
  const int vertices = _terrainRange * _terrainRange;
  _grassStored.Clear();
  _grassStored.Resize(vertices);
  for (uint8_t &height : _grassStored) height = 0;
  _grass = _grassStored;
  _grassWidth = _grassHeight = _terrainRange;
}

void Landscape::FreeGrassMap() {
  _grassStored.Clear();
  _grass.Clear();
  _grassWidth = _grassHeight = 0;
}

void Landscape::ResetGrassMap() { ClearGrassMap(); }

void Landscape::CreateGrassMapIfMissing() {
  if (_grassStored.Size() == 0) InitGrassMap();
}

void Landscape::RefreshGrassMap() {
  if (_grassStored.Size() == 0) return;
  FlushSegments();
  _grass = _grassStored;
  _grassWidth = _grassHeight = _terrainRange;
  for (int z = 0; z < _landRange; ++z)
    for (int x = 0; x < _landRange; ++x) ClearGrassUnderSquare(x, z);
}

// ---- clearing under objects ----

bool Landscape::ClearGrassRect(int x0, int z0, int x1, int z1) {
  x0 = std::max(x0, 0), z0 = std::max(z0, 0);
  x1 = std::min(x1, _grassWidth - 1), z1 = std::min(z1, _grassHeight - 1);
  bool changed = false;
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x) {
      uint8_t &height = _grass[z * _grassWidth + x];
      if (height != 0) changed = true;
      height = 0;
    }
  return changed;
}

void Landscape::ClearGrassUnderSquare(int x, int z) {
  if (x < 0 || z < 0 || x >= _landRange || z >= _landRange) return;
  const int shift = _terrainRangeLog - _landRangeLog;
  bool changed = false;
  if (_geography(x, z) & GeographyCovered) {
    // Newer stored grids already hold nothing under covered squares.
    if (!_objIndex || _worldVersion >= CoveredGrassVersion) return;
    changed = ClearGrassRect(x << shift, z << shift, (x + 1) << shift, (z + 1) << shift);
  } else if (const ObjectListFull *list = _objects(x, z)) {
    const float g = _terrainGrid;
    for (int i = 0; i < list->Size(); ++i) {
      const Object *object = (*list)[i];
      const int kind = object->GetObjectType();
      if (kind == Object::Primary || kind == Object::Network || !ClearsGrass(object)) continue;
      float r = object->GetShape()->_boundingSphere * object->Scale();
      if (kind == Object::TypeTempVehicle) r *= TempVehicleRadiusFactor;
      const Vector3P p = object->GetPosition();
      changed |= ClearGrassRect(RoundToInt((p.X() - r) / g - 0.5f), RoundToInt((p.Z() - r) / g - 0.5f),
                                RoundToInt((p.X() + r) / g + 0.5f), RoundToInt((p.Z() + r) / g + 0.5f));
    }
  }
  if (changed) ReleaseSegment(x, z);
}

void Landscape::ClearGrassUnderObject(const Object *object) {
  if (!object) return;
  const Vector3P p = object->GetPosition();
  ClearGrassUnderSquare(RoundToInt(p.X() * _invLandGrid - 0.5f), RoundToInt(p.Z() * _invLandGrid - 0.5f));
}

void Landscape::RefreshClutterState(int x, int z) { ClearGrassUnderSquare(x, z); }

// ---- heights ----

float Landscape::ClutterHeightAt(float x, float z, const RefArray<Object> &objects) const {
  const float c = _clutterGrid;
  // A grid that gives no position map gives no clutter either.
  if (ClutterPosMapSize(_landGrid, c) == 0) return 0;
  const int i = RoundToInt(x / c), k = RoundToInt(z / c);
  const float cx = float(i) * c, cz = float(k) * c;
  TexMaterial *material =
      GetMaterial(RoundToInt(cz * _invLandGrid - 0.5f), RoundToInt(cx * _invLandGrid - 0.5f)).GetRef();
  if (!material || !_layerMaskCache) return 0;
  bool ready = false;
  const LayerMaskCacheItem *item = _layerMaskCache->Get(material, true, ready);
  if (!item || _clutterTypes.Size() == 0) return 0;
  if (!item->IsLoaded()) FailedAssertion(GrassSource::File, GrassSource::LoadedLine, GrassSource::LoadedExpression);
  const TexGenInfo *texGen = FindWorldPosTexGen(*material);
  if (!texGen) return 0;
  float u, v;
  WorldPosToUV(*texGen, cx, cz, u, v);
  const int layer = item->GetLayer(*material, u, v);
  Texture *layerTexture =
      layer >= 0 && layer < TerrainLayerCount ? material->GetStageTexture(TerrainLayerTextureStage(layer)) : nullptr;
  const SurfaceInfo *surface = layerTexture && layerTexture->GetSurface() ? layerTexture->GetSurface()
                                                                           : GlobalDefaultSurface();
  const int32_t seed = MortonCode6(i, k);
  const float r = HashRandom(seed);
  const SurfaceClutter *row = nullptr;
  for (const SurfaceClutter &candidate : surface->_clutter)
    if (candidate.probability >= r) {
      row = &candidate;
      break;
    }
  if (!row || row->index < 0 || row->index >= _clutterTypes.Size()) return 0;
  if (objects.Size() > 0) {
    TexMaterial *roadway = RoadwayTextureUnder(objects, Vector3P(cx, SurfaceY(cx, cz), cz));
    if (roadway && roadway->GetSurface()) return 0;
  }
  const ClutterInfo &type = _clutterTypes[row->index];
  const LODShapeWithShadow *shape = type._shape;
  if (!shape) return 0;
  const float s = type._scaleMin + HashRandom(seed + 4) * (type._scaleMax - type._scaleMin);
  const float h = shape->_minMax[1].Y() + shape->_boundingCenter.Y();
  const float alpha = float(shape->GetColor().Value() >> 24) / 255.0f;
  return std::max(0.0f, s * h * AlphaHeightFactor(alpha));
}

void Landscape::InitGrassMap() {
  const int32_t startMs = GetAppTimeMs();
  const int range = _terrainRange;
  _grassStored.Clear();
  _grassStored.Resize(range * range);
  for (uint8_t &height : _grassStored) height = 0;
  const float g = _terrainGrid, c = _clutterGrid;
  // Without a usable clutter grid there is no clutter: the sampling window
  // would not even be finite.
  if (ClutterPosMapSize(_landGrid, c) > 0) {
    const int w = RoundToInt(g / c - 0.5f);
    const int shift = _terrainRangeLog - _landRangeLog;
    const int side = 1 << shift;
    // The weights of one axis of the window.
    std::vector<float> weights(size_t(2 * w + 1));
    for (int d = -w; d <= w; ++d) weights[size_t(d + w)] = std::max(0.0f, 1.0f - std::fabs(float(d) * c) / g);
    // The heights of the clutter points one square samples, by point index
    // relative to (i0, k0); NaN until computed. A point's height depends only
    // on its index and the square's objects, so each is computed once per
    // square. A sample's index lies within one of the vertex's own index
    // plus its offset in the window.
    constexpr int i0Offset = 1;
    std::vector<float> heights;
    RefArray<Object> objects;
    for (int sz = 0; sz < _landRange; ++sz)
      for (int sx = 0; sx < _landRange; ++sx) {
        objects.Clear();
        CollectRoadwayObjects(sx, sz, objects);
        const int vx0 = sx * side, vz0 = sz * side;
        const int i0 = RoundToInt(float(vx0) * g / c) - w - i0Offset;
        const int k0 = RoundToInt(float(vz0) * g / c) - w - i0Offset;
        const int i1 = RoundToInt(float(vx0 + side - 1) * g / c) + w + i0Offset;
        const int k1 = RoundToInt(float(vz0 + side - 1) * g / c) + w + i0Offset;
        const int cacheW = i1 - i0 + 1, cacheH = k1 - k0 + 1;
        heights.assign(size_t(cacheW) * size_t(cacheH), std::nanf(""));
        auto heightAt = [&](float px, float pz) {
          const int i = RoundToInt(px / c) - i0, k = RoundToInt(pz / c) - k0;
          if (i < 0 || k < 0 || i >= cacheW || k >= cacheH) return ClutterHeightAt(px, pz, objects);
          float &cached = heights[size_t(k) * size_t(cacheW) + size_t(i)];
          if (std::isnan(cached)) cached = ClutterHeightAt(px, pz, objects);
          return cached;
        };
        for (int vz = vz0; vz < vz0 + side; ++vz)
          for (int vx = vx0; vx < vx0 + side; ++vx) {
            const float px = float(vx) * g, pz = float(vz) * g;
            float sum = 0, weightSum = 0;
            for (int dz = -w; dz <= w; ++dz) {
              const float wz = weights[size_t(dz + w)];
              for (int dx = -w; dx <= w; ++dx) {
                const float weight = weights[size_t(dx + w)] * wz;
                weightSum += weight;
                sum += weight * heightAt(px + float(dx) * c, pz + float(dz) * c);
              }
            }
            float average = weightSum != 0 ? sum / weightSum : 0.0f;
            if (!_objIndex) {
              for (int o = 0; o < objects.Size(); ++o) {
                const Object *object = objects[o];
                const int kind = object->GetObjectType();
                if ((kind != Object::Primary && kind != Object::Network) || !ClearsGrass(object)) continue;
                const float r = object->GetShape()->_boundingSphere * object->Scale();
                const Vector3P p = object->GetPosition();
                const int last = range - 1;
                const int x0 = std::max(0, RoundToInt((p.X() - r) / g - 0.5f));
                const int x1 = std::min(last, RoundToInt((p.X() + r) / g + 0.5f));
                const int z0 = std::max(0, RoundToInt((p.Z() - r) / g - 0.5f));
                const int z1 = std::min(last, RoundToInt((p.Z() + r) / g + 0.5f));
                if (vx < x0 || vx > x1 || vz < z0 || vz > z1) continue;
                if (object->RoadwayOverlapsRect(float(vx - 1) * g, float(vx + 1) * g, float(vz - 1) * g,
                                                float(vz + 1) * g)) {
                  average = 0;
                  break;
                }
              }
            }
            const float centimetres = std::clamp(average * GrassPerMetre, 0.0f, 255.0f);
            _grassStored[vz * range + vx] = uint8_t(RoundToInt(centimetres));
          }
      }
  }
  _grass = _grassStored;
  _grassWidth = _grassHeight = range;
  LogDebugLine("Init grass (%s): %d ms", _worldFileName.Data() ? _worldFileName.Data() : "",
               int(GetAppTimeMs() - startMs));
}
