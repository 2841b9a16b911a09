/*
 * Fills a grid of clutter cells with types and offsets hashed from cell position and seed, so the
 * same inputs give the same map. Free can therefore drop the cells and MakeReady rebuild them, as
 * long as the referenced rows have not changed. The helpers supply the grid side, the seed and the
 * height test.
 */
#include "lib/clutterPosMaps.hpp"

#include <cmath>

#include "El/Math/random.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/landscape.hpp"

int ClutterPosMapSize(float landGrid, float clutterGrid) {
  if (!std::isfinite(clutterGrid) || !(clutterGrid > 0) || !std::isfinite(landGrid) || !(landGrid > 0)) return 0;
  // The quotient is rounded, not cut: 50 / 1.3 is about 38.46 and gives 38 cells.
  const double cells = std::nearbyint(double(landGrid) / double(clutterGrid));
  if (!(cells >= 1) || cells > MaxClutterCellsPerSide) return 0;
  return int(cells);
}

bool IsLowClutter(const Landscape &landscape, int index) {
  const AutoArray<ClutterInfo> &types = landscape.GetClutterTypes();
  if (index < 0 || index >= types.Size()) return true;
  const LODShapeWithShadow *shape = types[index]._shape;
  return !shape || shape->_minMax[1].Y() - shape->_minMax[0].Y() < LowClutterHeight;
}

int32_t ClutterSetSeed(const int32_t *indices, int count) {
  uint32_t seed = 0;
  // Row order matters: {1, 2} gives 35 and {2, 1} gives 67. Unsigned arithmetic lets long lists
  // wrap.
  for (int i = 0; i < count; ++i) seed = seed * 33u + uint32_t(indices[i]);
  return int32_t(seed);
}

GroundClutterPosMap::GroundClutterPosMap(int width, int height, int32_t seed, const AutoArray<SurfaceClutter> &rows)
    : _width(width), _height(height), _seed(seed), _rows(rows) {}

void GroundClutterPosMap::Generate() {
  _offsets.assign(size_t(_width) * _height, Offset());
  _types.assign(size_t(_width) * _height, uint8_t(0xFF));
  for (int i = 0; i < _height; ++i)
    for (int j = 0; j < _width; ++j) {
      const int32_t b = HashMix3(j, i, _seed);
      const float x = HashRandom(b);
      int type = -1;
      // The first row whose probability reaches x wins, so the values act as rising thresholds:
      // with 0.3 and 0.7, x = 0.5 picks the second. Without a match, -1 is stored as 0xFF and
      // GetType reads it back as -1.
      for (const SurfaceClutter &row : _rows)
        if (row.probability >= x) {
          type = row.index;
          break;
        }
      if (type >= MaxClutterTypes) FailedAssertion(__FILE__, __LINE__, "isHere<127");
      const size_t cell = size_t(i) * _width + j;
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
