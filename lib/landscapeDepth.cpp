// The terrain's derived values: the map of the lowest height per water cell
// that the sea and shore drawing read, and the highest terrain height.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/sysSync.hpp"
#include "lib/landCache.hpp"
#include "lib/landscape.hpp"

namespace {
// The side of a depth cell is the water segment size times this many metres.
constexpr double DepthCellUnit = 50.0;
// Heights are stored in 5 cm steps.
constexpr double DepthStepsPerMetre = 20.0;
constexpr int DefaultWaterSegmentSize = 8;

// Rounding to nearest with halves to even (the default rounding mode).
int Nearest(double value) { return int(std::nearbyint(value)); }
} // namespace

void Landscape::RebuildWaterDepth() { InitDepthMap(false); }

void Landscape::InitTerrainDerived(bool clear) {
  InitDepthMap(clear);
  if (clear) {
    _maxHeight = 0;
    ResetGrassMap();
    return;
  }
  float maxHeight = 0;
  for (float height : _heights) maxHeight = std::max(maxHeight, height);
  _maxHeight = maxHeight;
  InitClutterPositionMaps();
  CreateGrassMapIfMissing();
}

void Landscape::InitDepthMap(bool clear) {
  const uint32_t startMs = Platform::TickCount();
  const int k = _landCache ? _landCache->GetWaterSegmentSize() : DefaultWaterSegmentSize;
  const double cellSize = k * DepthCellUnit;
  const int n = std::max(0, Nearest(double(_landRange) * double(_landGrid) / cellSize + 0.5));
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
  for (int i = 0; i < n; ++i) {
    const int z0 = Nearest(i * cellSize / grid - 0.5), z1 = Nearest((i + 1) * cellSize / grid + 0.5);
    for (int j = 0; j < n; ++j) {
      const int x0 = Nearest(j * cellSize / grid - 0.5), x1 = Nearest((j + 1) * cellSize / grid + 0.5);
      float lowest = FLT_MAX;
      for (int z = z0; z <= z1; ++z) {
        if (z < 0 || z >= range) {
          for (int x = x0; x <= x1; ++x) lowest = std::min(lowest, GetHeight(x, z));
          continue;
        }
        const float *row = heights + size_t(z) * size_t(range);
        for (int x = x0; x <= x1; ++x) lowest = std::min(lowest, x >= 0 && x < range ? row[x] : GetHeight(x, z));
      }
      const double steps = std::clamp(DepthStepsPerMetre * double(lowest), -127.0, 127.0);
      _depthMap[i * n + j] = int8_t(Nearest(steps));
    }
  }
  LogDebugLine("Init water (%s): %d ms", _worldFileName.Data(), int(Platform::TickCount() - startMs));
}
