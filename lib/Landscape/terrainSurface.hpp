#pragma once
// The terrain height under a point with its slopes and texture, inline for
// the queries that ask it many times in a row (the ground contact of every
// vertex of a vehicle, the roadway height of every wheel), and the early
// start of its reads. Landscape::SurfaceYExt is its out-of-line form;
// both run the same arithmetic, so they answer the same bits.
#include <cstdint>

#include "El/Math/scalarHelpers.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/layerMasks.hpp"
#include "lib/Shape/material.hpp"

// The cell of a scaled coordinate and the fraction within it: the rounding
// of v - 0.5 to the nearest integer, ties to even.
struct TerrainCellPos {
  int i;
  float f;
};
inline TerrainCellPos TerrainCellOf(float v) {
  const int i = RoundToInt(v - 0.5f);
  return {i, v - static_cast<float>(i)};
}

[[gnu::always_inline]] inline void Landscape::PrefetchSurface(float x, float z) const {
  const int ix = TerrainCellOf(x * _invTerrainGrid).i, iz = TerrainCellOf(z * _invTerrainGrid).i;
  if (static_cast<unsigned>(ix) < static_cast<unsigned>(_terrainRangeMask) &&
      static_cast<unsigned>(iz) < static_cast<unsigned>(_terrainRangeMask)) {
    const float *row = &_heights[iz * _terrainRange + ix];
    __builtin_prefetch(row);
    __builtin_prefetch(row + _terrainRange);
  }
}

[[gnu::always_inline]] inline Texture *Landscape::PrimaryTextureAt(int x, int z) const {
  if (((x | z) & ~_terrainRangeMask) != 0) return nullptr;
  const int shift = _terrainRangeLog - _landRangeLog;
  const int index = _texIndex(x >> shift, z >> shift);
  if (index >= _terrainMaterials.Size()) return nullptr;
  TexMaterial *material = _terrainMaterials[index];
  if (!material) return nullptr;
  // The map holds the layer as a signed byte; -1 means no layer.
  const int layer = static_cast<int8_t>(_primaryTexture[z * _terrainRange + x]);
  if (layer < 0) return nullptr;
  return material->GetStageTexture(TerrainLayerTextureStage(layer));
}

[[gnu::always_inline]] inline float Landscape::SurfaceYExtInline(float x, float z, float *slopeX, float *slopeZ, Texture **texture) const {
  const TerrainCellPos cx = TerrainCellOf(x * _invTerrainGrid), cz = TerrainCellOf(z * _invTerrainGrid);
  const int ix = cx.i, iz = cz.i;
  const float fx = cx.f, fz = cz.f;
  float h00, h01, h10, h11;
  CellCornerHeights(ix, iz, h00, h01, h10, h11);
  // The texture of the cell's first vertex; looked up after the heights are
  // read, so that the reads of a far cell overlap the lookup.
  if (texture) *texture = PrimaryTextureAt(ix, iz);
  if (fx <= 1.0f - fz) {
    if (slopeX) {
      *slopeX = (h10 - h00) * _invTerrainGrid;
      *slopeZ = (h01 - h00) * _invTerrainGrid;
    }
    return h00 + fx * (h10 - h00) + fz * (h01 - h00);
  }
  if (slopeX) {
    *slopeX = (h11 - h01) * _invTerrainGrid;
    *slopeZ = (h11 - h10) * _invTerrainGrid;
  }
  return h10 + h01 - h11 + fx * (h11 - h01) + fz * (h11 - h10);
}
