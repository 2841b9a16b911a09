// Rays against the terrain height field and the sea: the first hit of a ray
// (shots, cameras, the cursor, lights), the depth of a gently rising line
// under the terrain (terrain self-shadowing) and a coarse visibility over
// terrain and covered squares. Objects are not considered here.
//
// The walks step through the terrain cells a ray crosses, one cell boundary
// at a time, keeping the four corner heights of the current cell (two new
// ones read per step) and their highest as a cheap bound.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "El/Common/perfLog.hpp"
#include "El/Math/fastScalar.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Landscape/landRayQueries.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/terrainTriangles.hpp"
#include "lib/World/world.hpp"

namespace TerrainRaySource {
// The source position and text of the unit direction assertion.
constexpr const char *File = "lib/landscape";
constexpr int UnitDirectionLine = 0;
constexpr const char *UnitDirectionExpression = "fabs(dir.SquareSize()-1.0f)<1e-3";
// Logged when a walk runs out of its cell budget.
constexpr const char *BudgetMessage = "Too much iterations";
} // namespace TerrainRaySource

namespace {

// A miss answers this many times the distance walked.
constexpr float RayMissFactor = 1.1f;
// The cell budget of a walk: this many times the view distance in cells.
constexpr float RayBudgetPerCell = 15.0f;
// Direction components below this take an inverse of RayAxisFarInverse.
constexpr float RayAxisTinyComponent = 1e-10f;
constexpr float RayAxisFarInverse = 1e10f;
// A direction whose squared length lies this close to 1 is used as it is.
constexpr float RayUnitTolerance = 0.0001f;
// The triangle tolerance of a segment test, in metres.
constexpr float SegmentTriangleTolerance = 0.01f;
// The least plane crossing (a dot product) that a segment test counts.
constexpr float SegmentPlaneEpsilon = 1e-10f;
// A ray descends onto the sea when its y component is below minus this.
constexpr float SeaDescentEpsilon = 0.000001f;
// The depth answered where the terrain stays below the line (the ray query
// object's answer for a ray that meets no terrain), and the margin by which
// the terrain must rise above the line's lowest point to count.
constexpr float NoDepth = LandRayQueries::NoObstruction;
constexpr float DepthMargin = 10.0f;
// Geography visibility: the base lies this far below the lowest corner
// (or below 0), raised for blocked squares and by the object-cover level.
constexpr float GeographyBaseDrop = 3.0f;
constexpr float GeographyBlockedRise = 15.0f;
constexpr float GeographyCoverRise[4] = {0.0f, 0.0f, 2.0f, 5.0f};

// The largest scaled coordinate a walk may start from. A walk moves at most
// its budget of cells (RoundToInt answers below 2^22), so every cell index
// it reaches fits an int.
constexpr float RayCellLimit = 2147483648.0f - 8388608.0f;

bool IsFiniteVector(const Vector3P &v) {
  return std::isfinite(v.X()) && std::isfinite(v.Y()) && std::isfinite(v.Z());
}

// Whether the scaled coordinates of a point give cell indices a walk can
// start from (false for NaN and infinities).
bool RayCellFits(float scaledX, float scaledZ) {
  return std::fabs(scaledX) < RayCellLimit && std::fabs(scaledZ) < RayCellLimit;
}

// Whether a point can start a walk on a grid of that inverse cell size.
bool RayStartUsable(const Vector3P &start, float inv) {
  return IsFiniteVector(start) && RayCellFits(start.X() * inv, start.Z() * inv);
}

// The cell of a scaled coordinate by floor; the coordinate fits.
int FloorCell(float scaled) { return static_cast<int>(std::floor(scaled)); }

// The cell of a scaled coordinate as v - 0.5 rounded to the nearest integer,
// ties to even; the coordinate fits. RoundToInt holds below 2^22, and above
// it every float is a whole or half number that nearbyint rounds the same
// way.
int RoundedCell(float scaled) {
  const float v = scaled - 0.5f;
  if (std::fabs(v) < 4194304.0f) return RoundToInt(v);
  return static_cast<int>(std::nearbyint(v));
}

// The most half-cell steps a visibility line takes.
constexpr float RayStepLimit = 2147483648.0f - 256.0f;

// A count of steps below RayStepLimit (and above -1) rounded to the nearest
// integer, ties to even.
int RoundedSteps(float value) {
  if (std::fabs(value) < 4194304.0f) return RoundToInt(value);
  return static_cast<int>(std::nearbyint(value));
}

// The walk's cell budget for the current view distance.
int RayCellBudget(float inv) { return RoundToInt(inv * GViewDistance * RayBudgetPerCell); }

// One axis of a walk: the inverse of the unit direction's component (far
// with its sign when tiny), the step (+1, also for a zero component) and the
// boundary offset within a cell.
struct RayAxis {
  float inverse;
  int step;
  float offset;

  RayAxis(float component, float grid)
      : inverse(std::fabs(component) < RayAxisTinyComponent ? (component < 0 ? -RayAxisFarInverse : RayAxisFarInverse)
                                                            : 1.0f / component),
        step(component < 0 ? -1 : 1), offset(step > 0 ? grid : 0.0f) {}

  // The distance from the start s to the next boundary of cell c.
  float Boundary(int c, float grid, float s) const { return (static_cast<float>(c) * grid + offset - s) * inverse; }
};

// The cell walk shared by the ray and the curve: the current cell, its
// corner heights and the distances from the start to its x and z exits.
class TerrainCellWalk {
public:
  TerrainCellWalk(const Landscape &land, const Vector3P &start, const Vector3P &unit, int x, int z,
                  const TerrainCache *cache)
      : _land(land), _cache(cache), _grid(land.GetTerrainGrid()), _x(x), _z(z), _axisX(unit.X(), _grid),
        _axisZ(unit.Z(), _grid) {
    _land.CellCornerHeights(x, z, h00, h01, h10, h11, cache);
    _exitX = _axisX.Boundary(x, _grid, start.X());
    _exitZ = _axisZ.Boundary(z, _grid, start.Z());
    _deltaX = _grid * std::fabs(_axisX.inverse);
    _deltaZ = _grid * std::fabs(_axisZ.inverse);
  }

  int X() const { return _x; }
  int Z() const { return _z; }
  float Highest() const { return std::max(std::max(h00, h01), std::max(h10, h11)); }
  bool Inside() const {
    const unsigned mask = static_cast<unsigned>(_land.GetTerrainRangeMask());
    return static_cast<unsigned>(_x) < mask && static_cast<unsigned>(_z) < mask;
  }

  // The length of the piece from `traveled` to the cell's exit (negative
  // distances count as 0), and whether the exit is through an x boundary
  // (when the z exit is not nearer).
  float Piece(float traveled, bool &alongX) const {
    const float dx = std::max(0.0f, _exitX - traveled), dz = std::max(0.0f, _exitZ - traveled);
    alongX = dz >= dx;
    return alongX ? dx : dz;
  }

  // Moves one cell along the axis; the two shared corners are kept and the
  // two new ones read.
  void Step(bool alongX) {
    if (alongX) {
      if (_axisX.step > 0) {
        h00 = h10, h01 = h11, ++_x;
        h10 = Height(_x + 1, _z), h11 = Height(_x + 1, _z + 1);
      } else {
        h10 = h00, h11 = h01, --_x;
        h00 = Height(_x, _z), h01 = Height(_x, _z + 1);
      }
      _exitX += _deltaX;
    } else {
      if (_axisZ.step > 0) {
        h00 = h01, h10 = h11, ++_z;
        h01 = Height(_x, _z + 1), h11 = Height(_x + 1, _z + 1);
      } else {
        h01 = h00, h11 = h10, --_z;
        h00 = Height(_x, _z), h10 = Height(_x + 1, _z);
      }
      _exitZ += _deltaZ;
    }
  }

  float h00 = 0, h01 = 0, h10 = 0, h11 = 0;

private:
  float Height(int x, int z) const { return _land.GetHeightChecked(z, x, _cache); }

  const Landscape &_land;
  const TerrainCache *_cache;
  float _grid;
  int _x, _z;
  RayAxis _axisX, _axisZ;
  float _exitX = 0, _exitZ = 0, _deltaX = 0, _deltaZ = 0;
};

} // namespace

bool Landscape::SegmentCellHit(const Vector3P &p, const Vector3P &q, int x, int z, float h00, float h10, float h01,
                               float h11, float &t) const {
  const float inv = _invTerrainGrid, grid = _terrainGrid;
  // Both planes pass through vertex (x + 1, z); distances are positive above.
  const Vector3P normalA(-(h10 - h00) * inv, 1.0f, -(h01 - h00) * inv);
  const Vector3P normalB(-(h11 - h01) * inv, 1.0f, -(h11 - h10) * inv);
  const Vector3P corner((static_cast<float>(x) + 1.0f) * grid, h10, static_cast<float>(z) * grid);
  const float offsetA = -normalA.DotProduct(corner), offsetB = -normalB.DotProduct(corner);
  const float tolerance = SegmentTriangleTolerance * inv;
  const float cellX = static_cast<float>(x), cellZ = static_cast<float>(z);
  auto inA = [&](const Vector3P &v) { return v.X() * inv - cellX <= 1.0f - (v.Z() * inv - cellZ) + tolerance; };
  auto inB = [&](const Vector3P &v) { return v.X() * inv - cellX >= 1.0f - (v.Z() * inv - cellZ) - tolerance; };

  const float distanceA = normalA.DotProduct(p) + offsetA, distanceB = normalB.DotProduct(p) + offsetB;
  if ((distanceA < 0 && inA(p)) || (distanceB < 0 && inB(p))) {
    t = 0;
    return true;
  }
  const Vector3P pq = q - p;
  const float dA = -pq.DotProduct(normalA);
  if (std::fabs(dA) > SegmentPlaneEpsilon) {
    const float tA = distanceA / dA;
    if (tA >= 0 && tA <= 1 && inA(p + pq * tA)) {
      t = tA;
      return true;
    }
  }
  // Plane B counts only a segment that descends through it.
  const float dB = -pq.DotProduct(normalB);
  if (dB > SegmentPlaneEpsilon) {
    const float tB = distanceB / dB;
    if (tB >= 0 && tB <= 1 && inB(p + pq * tB)) {
      t = tB;
      return true;
    }
  }
  return false;
}

float Landscape::IntersectWithTerrain(Vector3P *point, const Vector3P &start, const Vector3P &direction,
                                      float /*minDistance*/, float maxDistance) const {
  const float s = direction.SquareSize();
  // A zero direction, and one that is not finite or a start whose cells an
  // int cannot index, leave nothing to walk.
  if (!(s > 0 && s <= FLT_MAX) || !RayStartUsable(start, _invTerrainGrid)) {
    if (point) *point = start;
    return maxDistance;
  }
  Vector3P unit = direction;
  float length = 1.0f;
  if (std::fabs(s - 1.0f) > RayUnitTolerance) {
    unit = direction * InvSqrt(s);
    length = std::sqrt(s);
  }
  const float dmax = maxDistance >= FLT_MAX ? GViewDistance : maxDistance * length;
  const Vector3P end = start + unit * (RayMissFactor * dmax);

  TerrainCellWalk walk(*this, start, unit, FloorCell(start.X() * _invTerrainGrid),
                       FloorCell(start.Z() * _invTerrainGrid), nullptr);
  int budget = RayCellBudget(_invTerrainGrid);
  float highest = walk.Highest();
  float remaining = dmax, traveled = 0;
  // The piece runs from the start + unit x traveled to the next boundary;
  // only its heights are needed until it dips below the highest corner.
  float fromY = start.Y();
  while (remaining > 0) {
    if (--budget < 0) {
      LogDebugLine("%s", TerrainRaySource::BudgetMessage);
      break;
    }
    bool alongX;
    const float piece = walk.Piece(traveled, alongX);
    const float before = remaining;
    const float fromT = traveled;
    remaining -= piece;
    traveled += piece;
    const float toY = start.Y() + unit.Y() * traveled;
    if (std::min(fromY, toY) < highest) {
      const Vector3P from = start + unit * fromT;
      // The last piece reaches to the end of the ray.
      const Vector3P pieceEnd = remaining < 0 ? end : start + unit * traveled;
      const float pieceLength = remaining < 0 ? (end - from).Size() : piece;
      float t;
      if (SegmentCellHit(from, pieceEnd, walk.X(), walk.Z(), walk.h00, walk.h10, walk.h01, walk.h11, t)) {
        const float distance = pieceLength * t + (dmax - before);
        if (point) *point = start + unit * distance;
        return distance / length;
      }
    }
    walk.Step(alongX);
    highest = walk.Highest();
    fromY = toY;
  }
  if (point) *point = end;
  return RayMissFactor * dmax / length;
}

float Landscape::IntersectWithGroundOrSeaImpl(Vector3P *point, bool &water, const Vector3P &start,
                                              const Vector3P &givenDirection, float minDistance,
                                              float maxDistance) const {
  const float c = maxDistance >= FLT_MAX ? GViewDistance : maxDistance;
  water = false;
  // A ray that cannot be walked is answered as a zero direction is.
  const Vector3P &direction =
      IsFiniteVector(givenDirection) && RayStartUsable(start, _invTerrainGrid) ? givenDirection : VZero;
  float limit = 2 * c;
  const float e = _seaLevel - start.Y();
  if (e > 0) {
    if (point) *point = start + direction * minDistance;
    water = true;
    return minDistance;
  }
  if (direction.Y() < -SeaDescentEpsilon) {
    const float tSea = e / direction.Y();
    if (tSea < minDistance) {
      if (point) *point = start + direction * minDistance;
      water = true;
      return minDistance;
    }
    limit = tSea;
  }
  const float t = IntersectWithTerrain(point, start, direction, minDistance, std::min(c, limit));
  if (t < limit) return t;
  if (point) *point = start + direction * limit;
  water = true;
  return limit;
}

Vector3P Landscape::IntersectWithGroundOrSeaPos(Vector3P &point, const Vector3P &start, const Vector3P &direction,
                                                float minDistance, float maxDistance) const {
  IntersectWithGroundOrSea(&point, start, direction, minDistance, maxDistance);
  return point;
}

float Landscape::TerrainDepthAlongCurve(const Vector3P &start, const Vector3P &direction, float maxDistance,
                                        float riseInside, float riseOutside, const TerrainCache *cache) const {
  PROFILE_SCOPE(cLUnd, "coll");
  if (!(std::fabs(direction.SquareSize() - 1.0f) < 1e-3f))
    FailedAssertion(TerrainRaySource::File, TerrainRaySource::UnitDirectionLine,
                    TerrainRaySource::UnitDirectionExpression);
  if (!IsFiniteVector(direction) || !RayStartUsable(start, _invTerrainGrid)) return NoDepth;
  float horizontal = direction.SizeXZ();
  if (horizontal < FLT_MIN) horizontal = 0;
  const float dmax = maxDistance >= FLT_MAX ? GViewDistance : maxDistance;

  TerrainCellWalk walk(*this, start, direction, RoundedCell(start.X() * _invTerrainGrid),
                       RoundedCell(start.Z() * _invTerrainGrid), cache);
  int budget = RayCellBudget(_invTerrainGrid);
  const bool rising = direction.Y() >= 0;
  float result = NoDepth;
  float remaining = dmax, traveled = 0;
  while (remaining > 0) {
    if (--budget < 0) {
      LogDebugLine("%s", TerrainRaySource::BudgetMessage);
      break;
    }
    bool alongX;
    const float piece = walk.Piece(traveled, alongX);
    remaining -= piece;
    const float t0 = traveled;
    const float t1 = remaining < 0 ? dmax : traveled + piece;
    // The rise of the line is fixed within a cell at its entry distance.
    const float k = walk.Inside() ? riseInside : riseOutside;
    const float rise = horizontal * k * t0 * t0;
    if (rising && start.Y() + direction.Y() * t0 + rise > _maxHeight) break;
    const Vector3P raised(start.X(), start.Y() + rise, start.Z());
    result = std::max(result, CurveDepthInCell(raised, direction, t0, t1, walk.X(), walk.Z(), walk.h00, walk.h01,
                                               walk.h10, walk.h11));
    walk.Step(alongX);
    traveled += piece;
  }
  return result;
}

float Landscape::CurveDepthInCell(const Vector3P &start, const Vector3P &direction, float t0, float t1, int x, int z,
                                  float h00, float h01, float h10, float h11, float *atT) const {
  const float grid = _terrainGrid, inv = _invTerrainGrid;
  const float y0 = start.Y() + direction.Y() * t0, y1 = start.Y() + direction.Y() * t1;
  const float low = std::min(y0, y1);
  const float cellX = static_cast<float>(x), cellZ = static_cast<float>(z);
  // Both bounds answer -10 alike; the corners at hand are tried before the
  // cell's maximum.
  if (std::max(std::max(h00, h01), std::max(h10, h11)) < low + DepthMargin) return NoDepth;
  if (AboveCellMax((cellX + 0.5f) * grid, (cellZ + 0.5f) * grid, low) > DepthMargin) return NoDepth;

  // The depth at distance t, and whether that point lies in triangle B.
  auto depthAt = [&](float t, bool &inB) {
    const Vector3P p = start + direction * t;
    const float fx = p.X() * inv - cellX, fz = p.Z() * inv - cellZ;
    inB = fx + fz > 1.0f;
    return TerrainTriangleHeight(h00, h01, h10, h11, fx, fz) - p.Y();
  };
  bool inB0, inB1;
  float depth = depthAt(t0, inB0), at = t0;
  const float depth1 = depthAt(t1, inB1);
  if (depth1 > depth) depth = depth1, at = t1;
  const float across = direction.X() + direction.Z();
  if (inB0 != inB1 && across != 0) {
    // The line crosses the diagonal fx + fz = 1 here.
    const float t = (grid - start.X() - start.Z() + grid * cellX + grid * cellZ) / across;
    const Vector3P p = start + direction * t;
    const float onDiagonal =
        TerrainTriangleAHeight(h00, h01, h10, p.X() * inv - cellX, p.Z() * inv - cellZ) - p.Y();
    if (onDiagonal > depth) depth = onDiagonal, at = t;
  }
  if (atT) *atT = at;
  return depth;
}

float Landscape::GeographyVisible(const Vector3P &from, const Vector3P &to) const {
  PROFILE_SCOPE(cLVsS, "coll");
  const float inv = _invTerrainGrid;
  if (!RayStartUsable(from, inv) || !RayStartUsable(to, inv)) return 1.0f;
  const Vector3P span = to - from;
  // Half-cell steps; a line too long for an int of them (its ends far
  // apart in height) is answered as ends that cannot be walked.
  const float steps = span.Size() * inv * 2.0f - 0.5f;
  if (!(steps < RayStepLimit)) return 1.0f;
  const int n = RoundedSteps(steps);
  if (n < 1) return 1.0f;
  const float count = static_cast<float>(n);
  const Vector3P step(span.X() / count, span.Y() / count, span.Z() / count);
  const int shift = _terrainRangeLog - _landRangeLog;
  const unsigned mask = static_cast<unsigned>(_terrainRangeMask);
  Vector3P position = from;
  for (int i = 0; i < n; ++i, position += step) {
    const int x = RoundedCell(position.X() * inv), z = RoundedCell(position.Z() * inv);
    if (static_cast<unsigned>(x) >= mask || static_cast<unsigned>(z) >= mask) continue;
    float h00, h01, h10, h11;
    CellCornerHeights(x, z, h00, h01, h10, h11);
    float base = std::max(0.0f, std::min(std::min(h00, h01), std::min(h10, h11))) - GeographyBaseDrop;
    const SquareGeography geography = GetGeography(x >> shift, z >> shift);
    if (geography.Blocked()) base += GeographyBlockedRise;
    base += GeographyCoverRise[geography.Cover()];
    if (position.Y() < base) return 0.0f;
  }
  return 1.0f;
}

float Landscape::AboveCellMax(float x, float z, float y) const {
  const float scaledX = x * _invTerrainGrid, scaledZ = z * _invTerrainGrid;
  if (!RayCellFits(scaledX, scaledZ)) return -FLT_MAX;
  const int cellX = RoundedCell(scaledX), cellZ = RoundedCell(scaledZ);
  const unsigned mask = static_cast<unsigned>(_terrainRangeMask);
  if (static_cast<unsigned>(cellX) >= mask || static_cast<unsigned>(cellZ) >= mask) return -FLT_MAX;
  float h00, h01, h10, h11;
  CellCornerHeights(cellX, cellZ, h00, h01, h10, h11);
  return y - std::max(std::max(h00, h01), std::max(h10, h11));
}

namespace {

// How many cells along a line of sight have their heights fetched ahead.
constexpr float VisiblePrefetchCells = 64.0f;

// VisibleTerrainCell with the cell's corner heights at hand (hij of vertex
// (x + i, z + j)).
float VisibleCellDepth(const Landscape &land, const Vector3P &from, const Vector3P &direction, float t0, float t1,
                       int x, int z, float h00, float h01, float h10, float h11, bool withClutter) {
  if (withClutter) {
    float g00, g01, g10, g11;
    land.CellClutterHeights(x, z, 1, 1, g00, g01, g10, g11);
    h00 += g00, h01 += g01, h10 += g10, h11 += g11;
  }
  const Vector3P p0 = from + direction * t0, p1 = from + direction * t1;
  if (std::max(std::max(h00, h01), std::max(h10, h11)) < std::min(p0.Y(), p1.Y())) return -1.0f;
  const float grid = land.GetTerrainGrid(), inv = land.GetInvTerrainGrid();
  const float cellX = static_cast<float>(x), cellZ = static_cast<float>(z);
  // The depth under the triangle the point lies in (positive below), and
  // that depth per metre from the start.
  auto depthAt = [&](const Vector3P &p) {
    return TerrainTriangleHeight(h00, h01, h10, h11, p.X() * inv - cellX, p.Z() * inv - cellZ) - p.Y();
  };
  auto perDistance = [](float depth, float t) { return t > 0 && depth > 0 ? depth / t : 0.0f; };
  float result = std::max(perDistance(depthAt(p0), t0), perDistance(depthAt(p1), t1));
  const float across = direction.X() + direction.Z();
  if (across != 0) {
    // Where the line crosses the diagonal fx + fz = 1.
    const float t = (grid - from.X() - from.Z() + grid * cellX + grid * cellZ) / across;
    if (t >= std::min(t0, t1) && t <= std::max(t0, t1) && t > 0) {
      const Vector3P p = from + direction * t;
      const float onDiagonal =
          TerrainTriangleAHeight(h00, h01, h10, p.X() * inv - cellX, p.Z() * inv - cellZ) - p.Y();
      result = std::max(result, onDiagonal / t);
    }
  }
  return result;
}

} // namespace

float Landscape::VisibleTerrainDepth(const Vector3P &start, const Vector3P &direction, float distance, float limit,
                                     bool withClutter, bool &exhausted) const {
  exhausted = false;
  if (!IsFiniteVector(direction) || !RayStartUsable(start, _invTerrainGrid)) return 0.0f;
  // The heights of the first cells along the line are fetched before the
  // walk reads them, so that their memory loads overlap: a pair of rows a
  // cell length apart. Nothing is read here.
  {
    const float last = static_cast<float>(_terrainRangeMask);
    const float reach = std::min(distance, VisiblePrefetchCells * _terrainGrid);
    for (float t = 0; t <= reach; t += _terrainGrid) {
      const float fx = (start.X() + direction.X() * t) * _invTerrainGrid;
      const float fz = (start.Z() + direction.Z() * t) * _invTerrainGrid;
      if (!(fx >= 0 && fx < last && fz >= 0 && fz < last)) continue;
      const float *row = &_heights[static_cast<int>(fz) * _terrainRange + static_cast<int>(fx)];
      __builtin_prefetch(row);
      __builtin_prefetch(row + _terrainRange);
    }
  }
  TerrainCellWalk walk(*this, start, direction, RoundedCell(start.X() * _invTerrainGrid),
                       RoundedCell(start.Z() * _invTerrainGrid), nullptr);
  int budget = RayCellBudget(_invTerrainGrid);
  float depth = 0, remaining = distance, traveled = 0;
  while (remaining > 0) {
    if (--budget < 0) {
      exhausted = true;
      break;
    }
    bool alongX;
    const float piece = walk.Piece(traveled, alongX);
    remaining -= piece;
    const float t0 = traveled;
    const float t1 = remaining < 0 ? distance : traveled + piece;
    // A cell whose highest corner lies below both ends of the piece gives
    // -1, which never raises the depth: such cells (most of a line above
    // open ground) are passed without the full measure.
    const bool below = !withClutter && walk.Highest() < std::min(start.Y() + direction.Y() * t0,
                                                                 start.Y() + direction.Y() * t1);
    if (!below)
      depth = std::max(depth, VisibleCellDepth(*this, start, direction, t0, t1, walk.X(), walk.Z(), walk.h00,
                                               walk.h01, walk.h10, walk.h11, withClutter));
    if (depth >= limit) break;
    walk.Step(alongX);
    traveled += piece;
  }
  return depth;
}

float Landscape::VisibleTerrainCell(const Vector3P &from, const Vector3P &direction, float t0, float t1, int x, int z,
                                    bool withClutter) const {
  float h00, h01, h10, h11;
  CellCornerHeights(x, z, h00, h01, h10, h11);
  return VisibleCellDepth(*this, from, direction, t0, t1, x, z, h00, h01, h10, h11, withClutter);
}

