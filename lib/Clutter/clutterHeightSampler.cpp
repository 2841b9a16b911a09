/*
 * Computes how high clutter stands at points of the clutter grid, without generating any
 * instances. The constructor reduces each clutter type to a height and an alpha factor, and
 * SourceOf gathers what a terrain material contributes and keeps it for the sampler's lifetime.
 * HeightAt snaps a world position to a grid point, finds the land square and its source, lets
 * BaseHeight pick and scale a type, and has WithRoadways clear the result under roads. Lookups
 * change the cached sources, so threads sharing a sampler must take turns.
 */
#include "lib/Clutter/clutterHeightSampler.hpp"

#include <algorithm>

#include "El/Math/random.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Clutter/clutterPosMaps.hpp"
#include "lib/Landscape/landscape.hpp"

namespace {

// The source position of the check that a mask is decoded.
namespace ClutterHeightSource {
constexpr const char *File = "Lib/landClutter";
constexpr int LoadedLine = 2209;
constexpr const char *LoadedExpression = "layerMaskItem->Loaded()";
} // namespace ClutterHeightSource

// The part of a model's height that its clutter stands, from the alpha of
// its average colour.
float AlphaHeightFactor(float alpha) {
  if (alpha < 0.1f) return 0.6f;
  if (alpha > 0.8f) return 0.9f;
  // Joins both limits without a jump: alpha 0.45 gives 0.6 + 0.35 x 0.42857 = 0.75, and alpha 0.8
  // gives 0.9.
  return 0.6f + (alpha - 0.1f) * 0.42857134f;
}

} // namespace

ClutterHeightSampler::ClutterHeightSampler(const Landscape &landscape)
    : _landscape(landscape), _grid(landscape._clutterGrid) {
  _hasGrid = ClutterPosMapSize(landscape._landGrid, _grid) > 0;
  const AutoArray<ClutterInfo> &types = landscape._clutterTypes;
  // Sized once here, while BaseHeight reads the scales from the landscape's own table, so the
  // sampler must be rebuilt when the types change.
  _types.resize(size_t(types.Size()));
  for (int t = 0; t < types.Size(); ++t) {
    const LODShapeWithShadow *shape = types[t]._shape;
    if (!shape) continue;
    TypeHeight &type = _types[size_t(t)];
    type.hasShape = true;
    type.height = shape->_minMax[1].Y() + shape->_boundingCenter.Y();
    type.alphaFactor = AlphaHeightFactor(float(shape->GetColor().Value() >> 24) / 255.0f);
  }
}

int ClutterHeightSampler::PointIndex(float coordinate) const { return RoundToInt(coordinate / _grid); }

int ClutterHeightSampler::SquareOfPoint(int i) const {
  // Taking off half makes rounding to nearest round down: 1.3 squares becomes 0.8 and gives 1,
  // -0.2 becomes -0.7 and gives -1.
  return RoundToInt(float(i) * _grid * _landscape._invLandGrid - 0.5f);
}

const ClutterHeightSampler::Source &ClutterHeightSampler::SourceOf(TexMaterial *material) {
  if (_lastSource && _lastSource->material == material) return *_lastSource;
  for (const std::unique_ptr<Source> &source : _sources)
    if (source->material == material) return *(_lastSource = source.get());
  auto source = std::make_unique<Source>();
  source->material = material;
  LayerMaskCache *cache = _landscape._layerMaskCache;
  if (material && cache) {
    bool ready = false;
    source->item = cache->Get(material, true, ready);
    if (source->item && !_types.empty()) {
      source->none = false;
      source->loaded = source->item->IsLoaded();
      source->texGen = FindWorldPosTexGen(*material);
      for (int layer = 0; layer <= TerrainLayerCount; ++layer) {
        Texture *texture =
            layer < TerrainLayerCount ? material->GetStageTexture(TerrainLayerTextureStage(layer)) : nullptr;
        source->surfaces[layer] =
            texture && texture->GetSurface() ? texture->GetSurface() : GlobalDefaultSurface();
      }
    }
  }
  // Held by pointer, so references already handed out and _lastSource survive growth of the
  // vector.
  _sources.push_back(std::move(source));
  return *(_lastSource = _sources.back().get());
}

const ClutterHeightSampler::Source &ClutterHeightSampler::SourceOfSquare(int x, int z) {
  return SourceOf(_landscape.GetMaterial(z, x).GetRef());
}

float ClutterHeightSampler::BaseHeight(const Source &source, int i, int k) const {
  if (source.none) return 0;
  // Checked before texGen, which is why AlwaysZero excludes a mask that is not loaded: its points
  // still report.
  if (!source.loaded)
    FailedAssertion(ClutterHeightSource::File, ClutterHeightSource::LoadedLine, ClutterHeightSource::LoadedExpression);
  if (!source.texGen) return 0;
  const float cx = float(i) * _grid, cz = float(k) * _grid;
  float u, v;
  WorldPosToUV(*source.texGen, cx, cz, u, v);
  int layer = source.item->GetLayer(*source.material, u, v);
  if (layer < 0 || layer >= TerrainLayerCount) layer = TerrainLayerCount;
  const SurfaceInfo *surface = source.surfaces[layer];
  const int32_t seed = MortonCode6(i, k);
  const float r = HashRandom(seed);
  const SurfaceClutter *row = nullptr;
  // The probabilities act as running thresholds: with rows 0.3 and 0.7, a draw of 0.5 takes the
  // second and 0.9 takes none, leaving height 0.
  for (const SurfaceClutter &candidate : surface->_clutter)
    if (candidate.probability >= r) {
      row = &candidate;
      break;
    }
  if (!row || row->index < 0 || row->index >= int(_types.size())) return 0;
  const TypeHeight &type = _types[size_t(row->index)];
  if (!type.hasShape) return 0;
  const ClutterInfo &info = _landscape._clutterTypes[row->index];
  const float s = info._scaleMin + HashRandom(seed + 4) * (info._scaleMax - info._scaleMin);
  return std::max(0.0f, s * type.height * type.alphaFactor);
}

float ClutterHeightSampler::WithRoadways(float base, int i, int k, const RefArray<Object> &objects) const {
  // Only a height above 0 can be cleared by a roadway.
  if (base == 0 || objects.Size() == 0) return base;
  const float cx = float(i) * _grid, cz = float(k) * _grid;
  TexMaterial *roadway = _landscape.RoadwayTextureUnder(objects, Vector3P(cx, _landscape.SurfaceY(cx, cz), cz));
  // Any surface clears the height here, while placement in ClutterCellGenerator also requires a
  // _terrainClutterFactor of 0 or less.
  return roadway && roadway->GetSurface() ? 0.0f : base;
}

float ClutterHeightSampler::HeightAt(float x, float z, const RefArray<Object> &objects) {
  if (!_hasGrid) return 0;
  const int i = PointIndex(x), k = PointIndex(z);
  // The square comes from the snapped point, not from x and z, so near a border it can be the
  // neighbouring one.
  const Source &source = SourceOfSquare(SquareOfPoint(i), SquareOfPoint(k));
  return WithRoadways(BaseHeight(source, i, k), i, k, objects);
}
