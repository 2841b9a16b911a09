// The terrain's derived values: the map of the lowest height per water cell
// that the sea and shore drawing read, and the highest terrain height.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include <emmintrin.h>

#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/sysSync.hpp"
#include "lib/Landscape/landCache.hpp"
#include "lib/Landscape/landscape.hpp"

namespace {
// The side of a depth cell is the water segment size times this many metres.
constexpr double DepthCellUnit = 50.0;
// Heights are stored in 5 cm steps.
constexpr double DepthStepsPerMetre = 20.0;
constexpr int DefaultWaterSegmentSize = 8;

// Rounding to nearest with halves to even (the default rounding mode).
int Nearest(double value) { return int(std::nearbyint(value)); }

// The terrain vertex index of a cell edge, kept inside [low, high] before it
// is converted (a NaN edge, from a terrain grid that underflowed, is low).
int DepthCellVertex(double value, double low, double high) {
  if (!(value > low)) return Nearest(low);
  if (value > high) return Nearest(high);
  return Nearest(value);
}

// Scans of height runs in vector lanes. Each lane takes a value the way
// std::min/std::max would (minps/maxps keep the lane when the height is a
// NaN), so no NaN enters a lane and merging the lanes gives the value a scan
// in order gives; at most the sign of a zero can differ, and neither caller
// can tell (the depth map rounds it to step 0, the highest height starts at
// +0, which a -0 never replaces).
// The lane and the scalar step of the two scans: the height goes first in
// the lane form and second in the scalar form, so a NaN height never wins.
struct LowestHeightPick {
  static __m128 Lanes(__m128 heights, __m128 best) { return _mm_min_ps(heights, best); }
  static float One(float best, float height) { return std::min(best, height); }
};
struct HighestHeightPick {
  static __m128 Lanes(__m128 heights, __m128 best) { return _mm_max_ps(heights, best); }
  static float One(float best, float height) { return std::max(best, height); }
};

template <class Pick> float ScanHeights(const float *heights, size_t count, float best) {
  size_t i = 0;
  if (count >= 8) {
    __m128 a = _mm_set1_ps(best), b = a;
    for (; i + 8 <= count; i += 8) {
      a = Pick::Lanes(_mm_loadu_ps(heights + i), a);
      b = Pick::Lanes(_mm_loadu_ps(heights + i + 4), b);
    }
    alignas(16) float lanes[8];
    _mm_store_ps(lanes, a);
    _mm_store_ps(lanes + 4, b);
    for (float value : lanes) best = Pick::One(best, value);
  }
  for (; i < count; ++i) best = Pick::One(best, heights[i]);
  return best;
}

float LowestHeightOf(const float *heights, size_t count, float lowest) {
  return ScanHeights<LowestHeightPick>(heights, count, lowest);
}

float HighestHeightOf(const float *heights, size_t count, float highest) {
  return ScanHeights<HighestHeightPick>(heights, count, highest);
}
} // namespace

void Landscape::RebuildWaterDepth() { InitDepthMap(false); }

void Landscape::InitTerrainDerived(bool clear) {
  InitDepthMap(clear);
  if (clear) {
    _maxHeight = 0;
    ResetGrassMap();
    return;
  }
  _maxHeight = HighestHeightOf(_heights.Data(), size_t(_heights.Size()), 0.0f);
  InitClutterPositionMaps();
  CreateGrassMapIfMissing();
}

void Landscape::InitDepthMap(bool clear) {
  const uint32_t startMs = Platform::TickCount();
  const int k = _landCache ? _landCache->GetWaterSegmentSize() : DefaultWaterSegmentSize;
  const double cellSize = k * DepthCellUnit;
  // The side is checked before it is converted and allocated: a land grid of
  // thousands of kilometres would overflow the count.
  const double side = std::max(0.0, std::nearbyint(double(_landRange) * double(_landGrid) / cellSize + 0.5));
  const int n = side <= double(MaxDepthMapSide) ? int(side) : 0;
  if (n == 0 && side > 0) LogDebugLine("Depth map of %.0f cells per side is too large", side);
  if (n * n != _depthMap.Size()) {
    _depthMap.Clear();
    _depthMap.Resize(n * n);
  }
  _depthMapSize = n;
  if (clear) {
    for (int8_t &cell : _depthMap) cell = 0;
    _maxHeight = 0;
    ResetGrassMap();
    return;
  }
  const double grid = double(_terrainGrid);
  const float *heights = _heights.Data();
  const int range = _terrainRange;
  // Without a synthesized terrain every vertex outside the grid reads its
  // nearest edge vertex, so a cell's range is cut one vertex past the edges:
  // the same lowest height, in work bounded by the grid however fine the
  // land grid. A synthesized terrain differs outside: its ranges are only
  // kept convertible.
  const double low = _terrainSynth ? double(INT_MIN / 2) : -1.0;
  const double high = _terrainSynth ? double(INT_MAX / 2) : double(range);
  for (int i = 0; i < n; ++i) {
    const int z0 = DepthCellVertex(i * cellSize / grid - 0.5, low, high);
    const int z1 = DepthCellVertex((i + 1) * cellSize / grid + 0.5, low, high);
    for (int j = 0; j < n; ++j) {
      const int x0 = DepthCellVertex(j * cellSize / grid - 0.5, low, high);
      const int x1 = DepthCellVertex((j + 1) * cellSize / grid + 0.5, low, high);
      // The vertices inside the grid are read from its rows; those outside
      // (the cut edges, or a synthesized terrain's) through GetHeight.
      const int inX0 = std::max(x0, 0), inX1 = std::min(x1, range - 1);
      float lowest = FLT_MAX;
      for (int z = z0; z <= z1; ++z) {
        if (z < 0 || z >= range || inX0 > inX1) {
          for (int x = x0; x <= x1; ++x) lowest = std::min(lowest, GetHeight(x, z));
          continue;
        }
        for (int x = x0; x < inX0; ++x) lowest = std::min(lowest, GetHeight(x, z));
        const float *row = heights + size_t(z) * size_t(range);
        lowest = LowestHeightOf(row + inX0, size_t(inX1 - inX0 + 1), lowest);
        for (int x = inX1 + 1; x <= x1; ++x) lowest = std::min(lowest, GetHeight(x, z));
      }
      const double steps = std::clamp(DepthStepsPerMetre * double(lowest), -127.0, 127.0);
      _depthMap[i * n + j] = int8_t(Nearest(steps));
    }
  }
  LogDeveloperLine("Init water (%s): %d ms", _worldFileName.Data(), int(Platform::TickCount() - startMs));
}
