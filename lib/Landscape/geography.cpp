#include "lib/Landscape/geography.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"

namespace GeographySource {
// Source positions of the environment record's checks.
constexpr const char *File = "lib/landscape";
constexpr int EnvGetLine = 802;
constexpr int EnvSetLine = 815;
constexpr const char *BadEnvType = "Bad EnvType";
} // namespace GeographySource

// ---- records ----

float SquareEnvironment::Get(int type) const {
  namespace S = GeographySource;
  if (type < EnvSea || type > EnvHouses) {
    FailedCheck(S::File, S::EnvGetLine, S::BadEnvType);
    return 0;
  }
  return float((bits >> (2 * type)) & 3) * 0.33333334f;
}

void SquareEnvironment::Set(int type, float x) {
  namespace S = GeographySource;
  if (type < EnvSea || type > EnvHouses) {
    FailedCheck(S::File, S::EnvSetLine, S::BadEnvType);
    return;
  }
  const float scaled = 3 * x;
  // Out-of-range and non-finite values end at the nearest limit.
  int v = scaled >= 3.5f ? 3 : scaled > -0.5f ? RoundToInt(scaled) : 0;
  v = std::clamp(v, 0, 3);
  const int shift = 2 * type;
  bits = uint8_t((bits & ~(3 << shift)) | (v << shift));
}

// ---- classes ----

int WaterDepthClass(float height) {
  if (height < -2.5f) return 3;
  if (height < -1.0f) return 2;
  if (height < -0.5f) return 1;
  return 0;
}

int GradientClass(float slope) {
  const float s = std::fabs(slope);
  // Double limits compare against the float slope widened; 0.25 is exact in
  // both.
  if (s >= 0.95) return 7;
  if (s >= 0.6) return 6;
  if (s >= 0.4) return 5;
  if (s >= 0.25f) return 4;
  if (s >= 0.15) return 3;
  if (s >= 0.1) return 2;
  if (s >= 0.05) return 1;
  return 0;
}

float CombinedSlope(float a, float b) {
  const float diagonal = (a + b) / 2 * 1.4142135f;
  return std::max(std::max(a, b), diagonal);
}

// ---- distances ----

namespace {

// A square grid of cells over the points' box; each cell lists the points
// filed so far.
class DistanceGrid {
public:
  explicit DistanceGrid(const AutoArray<LocationPoint> &points) {
    float minX = FLT_MAX, minZ = FLT_MAX, maxX = -FLT_MAX, maxZ = -FLT_MAX;
    for (const LocationPoint &p : points) {
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
      minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
    }
    _minX = minX, _minZ = minZ;
    const double extent = std::max(double(maxX) - minX, double(maxZ) - minZ);
    // About one point per cell.
    _side = std::clamp(int(std::sqrt(double(points.Size()))), 1, 2048);
    _cell = extent > 0 && extent < DBL_MAX ? extent / _side : 1.0;
    _cells.resize(size_t(_side) * _side);
  }

  void CellOf(const LocationPoint &p, int &cx, int &cz) const {
    cx = Index((double(p.x) - _minX) / _cell);
    cz = Index((double(p.z) - _minZ) / _cell);
  }
  // The cell index of a coordinate in cells, clamped (not a number: 0).
  int Index(double t) const { return t >= 0 ? (t < _side ? int(t) : _side - 1) : 0; }
  void Add(const LocationPoint &p, int index) {
    int cx, cz;
    CellOf(p, cx, cz);
    _cells[size_t(cz) * _side + cx].push_back(index);
  }

  // The smallest squared distance, formed as the quadratic rule forms it,
  // from p to the filed points; FLT_MAX when none is filed.
  float Nearest2(const AutoArray<LocationPoint> &points, const LocationPoint &p) const {
    int cx, cz;
    CellOf(p, cx, cz);
    float best = FLT_MAX;
    bool found = false;
    for (int ring = 0; ring < _side; ++ring) {
      for (int z = cz - ring; z <= cz + ring; ++z) {
        if (z < 0 || z >= _side) continue;
        const bool edgeRow = z == cz - ring || z == cz + ring;
        for (int x = cx - ring; x <= cx + ring; x += edgeRow ? 1 : 2 * ring) {
          if (x >= 0 && x < _side)
            for (int index : _cells[size_t(z) * _side + x]) {
              const LocationPoint &q = points[index];
              const float dx = q.x - p.x, dz = q.z - p.z;
              const float d2 = dx * dx + dz * dz;
              if (d2 < best) best = d2;
              found = true;
            }
          if (ring == 0) break;
        }
      }
      if (found) {
        if (best == 0) break;
        // Every cell beyond this ring lies at least ring cells away; the
        // margin covers the rounding of the single-precision distances.
        const double reach = double(ring) * _cell;
        if (reach * reach > double(best) * (1 + 1e-5) + 1e-30) break;
      }
    }
    return best;
  }

private:
  double _minX = 0, _minZ = 0, _cell = 1;
  int _side = 1;
  std::vector<std::vector<int>> _cells;
};

} // namespace

void NearestEarlierDistances(const AutoArray<LocationPoint> &points, AutoArray<float> &distances) {
  const int n = points.Size();
  distances.Resize(n);
  if (n == 0) return;
  DistanceGrid grid(points);
  for (int k = 0; k < n; ++k) {
    distances[k] = std::sqrt(grid.Nearest2(points, points[k]));
    grid.Add(points[k], k);
  }
}
