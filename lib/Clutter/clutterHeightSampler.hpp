#pragma once
// The clutter height at the points of the clutter grid: the clutter type the
// surface under a point grows there, scaled by the point's random scale.
// What a terrain material and a clutter type share is looked up once, so
// that a pass over every point of a world does per point only what depends
// on the point.
#include <cstdint>
#include <memory>
#include <vector>

#include "Es/Containers/refArray.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Landscape/layerMasks.hpp"

class Landscape;
class Object;
class TexMaterial;
class SurfaceInfo;
class TexGenInfo;

class ClutterHeightSampler {
public:
  // What the points on one terrain material share.
  struct Source {
    TexMaterial *material = nullptr;
    Ref<LayerMaskCacheItem> item;
    const TexGenInfo *texGen = nullptr;
    // No point on the material grows anything, before any point is looked
    // at: no material, no mask, no clutter types.
    bool none = true;
    bool loaded = false;
    // The surface of each layer index (TerrainLayerCount for any other).
    const SurfaceInfo *surfaces[TerrainLayerCount + 1] = {};
    // Every point is 0 and nothing is reported for any of them.
    bool AlwaysZero() const { return none || (loaded && !texGen); }
  };

  explicit ClutterHeightSampler(const Landscape &landscape);
  ClutterHeightSampler(const ClutterHeightSampler &) = delete;
  ClutterHeightSampler &operator=(const ClutterHeightSampler &) = delete;

  // Whether the clutter grid gives position maps at all; without them every
  // height is 0.
  bool HasClutterGrid() const { return _hasGrid; }
  float ClutterGrid() const { return _grid; }
  // The clutter-grid index of a world coordinate: the nearest point.
  int PointIndex(float coordinate) const;
  // The land square index of clutter-grid point index i.
  int SquareOfPoint(int i) const;
  // The source of a material, looked up on first use.
  const Source &SourceOf(TexMaterial *material);
  // The source of land square (x, z); squares outside the land use the
  // base terrain material.
  const Source &SourceOfSquare(int x, int z);
  // The height at point (i, k) of a point on the source, roadways aside.
  float BaseHeight(const Source &source, int i, int k) const;
  // A base height with the roadways of the objects: 0 where one lies under
  // the point with a surface.
  float WithRoadways(float base, int i, int k, const RefArray<Object> &objects) const;
  // The whole height at the nearest point of world point (x, z).
  float HeightAt(float x, float z, const RefArray<Object> &objects);

private:
  // What a clutter type contributes, apart from the point's scale.
  struct TypeHeight {
    bool hasShape = false;
    float height = 0, alphaFactor = 0;
  };

  const Landscape &_landscape;
  bool _hasGrid = false;
  float _grid = 0;
  std::vector<TypeHeight> _types;
  std::vector<std::unique_ptr<Source>> _sources;
  const Source *_lastSource = nullptr;
};
