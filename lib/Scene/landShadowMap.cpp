/*
 * Keeps a grid of terrain shadow depths current by casting one ray per point towards the sun.
 * Update picks the path: Recompute builds a new rectangle when the wanted one is not covered,
 * otherwise a job is submitted or, without job threads, RefreshRow redoes one row. These paths and
 * the job's Process get their traced values from CalculatePoint and write them through Store. The
 * rectangle, the value array and the cursor are shared with the job, so Update returns before
 * touching them while the job is queued or running.
 */
#include "lib/Scene/landShadowMap.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "El/Common/perfLog.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Landscape/landCache.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/World/world.hpp"

namespace {
// Rounds to the nearest integer, ties to even, through the float mantissa,
// as the landscape finds grid cells.
int RoundToGrid(float x) {
  // 12582912 is 1.5 * 2^23, which puts the sum where floats are whole numbers, so the addition
  // itself rounds. For x = 2.5 the sum becomes 12582914, its low 23 bits are 4194306, and taking
  // off 0x400000 leaves 2. This holds only while x stays within about 2^22 of zero.
  float shifted = x + 12582912.0f;
  uint32_t bits;
  std::memcpy(&bits, &shifted, sizeof bits);
  return int(bits & 0x7FFFFF) - 0x400000;
}

// x mod step, taken non-negative.
int PositiveRemainder(int x, int step) {
  // The % operator keeps the sign of x, so -3 with step 8 gives -3, which is lifted to 5. Step
  // must be positive.
  int r = x % step;
  return r < 0 ? r + step : r;
}

// The first and the last multiple of step within [lo, hi]; first > last
// when there is none.
void LatticeRange(int lo, int hi, int step, int &first, int &last) {
  // For lo = -3, hi = 10 and step 4 this gives 0 and 8. For lo = 5 and hi = 7 it gives 8 and 4,
  // the reversed order that marks an axis without a lattice line.
  first = lo + (PositiveRemainder(lo, step) ? step - PositiveRemainder(lo, step) : 0);
  last = hi - PositiveRemainder(hi, step);
}

bool IsEmptyRect(const GridRect &r) { return r.x1 < r.x0 || r.z1 < r.z0; }

int64_t RectArea(const GridRect &r) {
  // Without this test two negative side lengths would multiply to a positive area, which happens
  // for rectangles that are apart on both axes.
  if (IsEmptyRect(r)) return 0;
  return int64_t(r.x1 - r.x0 + 1) * int64_t(r.z1 - r.z0 + 1);
}

} // namespace

LandscapeShadowMap::LandscapeShadowMap() : _jobs(&GetJobManager()) {}

LandscapeShadowMap::~LandscapeShadowMap() { Reset(); }

Vector3P LandscapeShadowMap::ClampLight(const Vector3P &sunDirection) {
  Vector3P light = sunDirection;
  // Only y is replaced, so the compass heading of the light stays. Normalizing then shortens y a
  // little: (1, 0, 0) becomes about (0.995, -0.0995, 0).
  if (light.Y() > MinLightDown) {
    light[1] = MinLightDown;
    light.Normalize();
  }
  return light;
}

float LandscapeShadowMap::CalculatePoint(const Landscape &landscape, int x, int z, const Vector3P &light,
                                         const TerrainCache *cache) {
  return CalculatePoint(landscape, x, z, light, cache, GVisibleDistance);
}

float LandscapeShadowMap::CalculatePoint(const Landscape &landscape, int x, int z, const Vector3P &light,
                                         const TerrainCache *cache, float range) {
  // One land-grid step spans 2^shift terrain steps. The indices are multiplied rather than shifted
  // because they can be negative, and the height lookup takes z before x.
  const int shift = landscape.GetTerrainRangeLog() - landscape.GetLandRangeLog();
  const int tx = x * (1 << shift), tz = z * (1 << shift);
  const float h = landscape.GetHeightChecked(tz, tx, cache);
  const float t = landscape.GetTerrainGrid(), grid = landscape.GetLandGrid();
  // The light points downwards, so subtracting 1.5 terrain cells of it moves the start towards the
  // sun, and 0.5 lifts it above the ground. The walk then goes on along -light.
  const Vector3P start(float(x) * grid - 1.5f * t * light.X(), h + 0.5f - 1.5f * t * light.Y(),
                       float(z) * grid - 1.5f * t * light.Z());
  return landscape.SunRayObstruction(start, -light, range, BendingInside, BendingOutside, cache);
}

void LandscapeShadowMap::StoreJobInput(Landscape *landscape, const Vector3P &light) {
  _light = light;
  _range = GVisibleDistance;
  _landscape = landscape;
}

void LandscapeShadowMap::Update(Landscape *landscape, const AbstractScene *scene, const GridRect &wanted,
                                bool force) {
  PROFILE_SCOPE(shdCl, "other");
  if (!landscape || !scene) return;
  if (IsEmpty()) force = true;
  // Counted down before the early return, so updates spent waiting for an active job count as
  // well.
  --_rowCountdown;
  if (JobActive()) return;

  const Vector3P light = ClampLight(-scene->GetSunDirection());
  const bool workers = _jobs->JobThreadCount() > 0;
  // An empty wanted rectangle counts as covered once a map exists. A moving camera alone therefore
  // starts no recompute; its rectangle matters only inside Recompute.
  const bool covered = !IsEmpty() && (IsEmptyRect(wanted) || (wanted.x0 >= _xMin && wanted.x1 <= _xMax &&
                                                              wanted.z0 >= _zMin && wanted.z1 <= _zMax));
  if (!covered) {
    Recompute(*landscape, *scene, wanted, light, workers, force);
    return;
  }
  if (workers && !IsEmpty()) {
    // The input has to be in place before Submit. Each new submission takes the current light, so
    // a moved sun reaches the map gradually as the cursor passes over it.
    StoreJobInput(landscape, light);
    _terrainCache = landscape->UpdateTerrainCache(_xMin, _zMin, _xMax + 1, _zMax + 1);
    _jobs->Submit(this, JobDelayMs);
  }
  if (!workers && _rowCountdown <= 0) {
    _rowCountdown = RowRefreshUpdates;
    if (!IsEmpty()) RefreshRow(*landscape, light);
  }
}

void LandscapeShadowMap::RefreshRow(const Landscape &landscape, const Vector3P &light) {
  // After the last row the cursor stands one past _zMax, and the next call starts again at _zMin.
  // The same test catches a cursor left outside by a changed rectangle.
  if (_cursorZ < _zMin || _cursorZ > _zMax) _cursorZ = _zMin;
  for (int x = _xMin; x <= _xMax; ++x) Store(x, _cursorZ, CalculatePoint(landscape, x, _cursorZ, light, _terrainCache));
  ++_cursorZ;
}

void LandscapeShadowMap::Recompute(Landscape &landscape, const AbstractScene &scene, const GridRect &wanted,
                                   const Vector3P &light, bool workers, bool force) {
  const int32_t startMs = GetAppTimeMs();

  // The camera's rectangle: the object fog's reach around the camera, on
  // whole land segments.
  const float reach = scene.GetObjectFogEnd();
  const Vector3P camera = scene.GetCameraPosition();
  const float g = 1.0f / landscape.GetLandGrid();
  GridRect rect;
  // The half cell turns rounding to nearest into rounding outwards: a lower edge at 10.7 becomes
  // 10.2 and then 10, an upper edge at 10.3 becomes 10.8 and then 11.
  rect.x0 = RoundToGrid((camera.X() - reach) * g - 0.5f);
  rect.x1 = RoundToGrid((camera.X() + reach) * g + 0.5f);
  rect.z0 = RoundToGrid((camera.Z() - reach) * g - 0.5f);
  rect.z1 = RoundToGrid((camera.Z() + reach) * g + 0.5f);
  const LandCache *landCache = landscape.GetLandCache();
  const int w = landCache ? std::max(landCache->GetSegmentSize(), 1) : 1;
  auto roundDown = [w](int v) { return v - PositiveRemainder(v, w); };
  auto roundUp = [w](int v) { return PositiveRemainder(v, w) ? v + w - PositiveRemainder(v, w) : v; };
  // The bounds are inclusive, hence the -1 at the upper ends. With segments of 8, the range -3 to
  // 10 becomes -8 to 15, three whole segments.
  rect.x0 = roundDown(rect.x0);
  rect.z0 = roundDown(rect.z0);
  rect.x1 = roundUp(rect.x1) - 1;
  rect.z1 = roundUp(rect.z1) - 1;
  // An empty wanted rectangle adds nothing to it.
  if (!IsEmptyRect(wanted)) {
    rect.x0 = std::min(rect.x0, wanted.x0);
    rect.z0 = std::min(rect.z0, wanted.z0);
    rect.x1 = std::max(rect.x1, wanted.x1);
    rect.z1 = std::max(rect.z1, wanted.z1);
  }

  // The old bounds, width and array are set aside together, because the old values can only be
  // indexed with the old rectangle. Old points outside the new rectangle are dropped.
  const GridRect old{_xMin, _zMin, _xMax, _zMax};
  const int oldWidth = _width;
  std::unique_ptr<std::atomic<float>[]> oldValues = std::move(_values);
  auto inOld = [&old](int x, int z) { return x >= old.x0 && x <= old.x1 && z >= old.z0 && z <= old.z1; };
  auto oldValue = [&](int x, int z) {
    return oldValues[size_t(z - old.z0) * size_t(oldWidth) + size_t(x - old.x0)].load(std::memory_order_relaxed);
  };

  _xMin = rect.x0, _zMin = rect.z0, _xMax = rect.x1, _zMax = rect.z1;
  _terrainCache = landscape.UpdateTerrainCache(_xMin, _zMin, _xMax + 1, _zMax + 1);
  _width = _xMax - _xMin + 1;
  _height = _zMax - _zMin + 1;
  _values.reset(new std::atomic<float>[size_t(_width) * size_t(_height)]);

  const GridRect overlap{std::max(old.x0, rect.x0), std::max(old.z0, rect.z0), std::min(old.x1, rect.x1),
                         std::min(old.z1, rect.z1)};
  const int64_t recalc = RectArea(rect) - RectArea(overlap);
  const int budget = workers && !force ? WorkerBudget : FullBudget;
  // The step thins the new points to roughly the budget. For 10000 points and a budget of 200 the
  // root of 50 is 7.07, which gives step 8 and about 156 rays. Fewer points than the budget give 0
  // or 1, and each is computed.
  const int step = RoundToGrid(std::sqrt(float(recalc) / float(budget)) + 0.5f);

  // The lattice lines inside the new rectangle. An axis that holds none
  // (a rectangle narrower than the step) leaves nothing to interpolate
  // from: then every new point is computed.
  int firstX = 0, lastX = -1, firstZ = 0, lastZ = -1;
  if (step > 1) {
    LatticeRange(_xMin, _xMax, step, firstX, lastX);
    LatticeRange(_zMin, _zMax, step, firstZ, lastZ);
  }
  const bool interpolate = step > 1 && firstX <= lastX && firstZ <= lastZ;

  int calculated = 0;
  // Old values are copied even if the light has changed since; later refinement replaces them.
  // Lattice points lie on multiples of the step in world indices, and the zeros are placeholders
  // that the second pass overwrites.
  for (int z = _zMin; z <= _zMax; ++z)
    for (int x = _xMin; x <= _xMax; ++x) {
      if (inOld(x, z)) {
        Store(x, z, oldValue(x, z));
      } else if (!interpolate || (PositiveRemainder(x, step) == 0 && PositiveRemainder(z, step) == 0)) {
        Store(x, z, CalculatePoint(landscape, x, z, light, _terrainCache));
        ++calculated;
      } else {
        Store(x, z, 0.0f);
      }
    }
  if (interpolate) {
    const float invStep = 1.0f / float(step);
    for (int z = _zMin; z <= _zMax; ++z)
      for (int x = _xMin; x <= _xMax; ++x) {
        const int rx = PositiveRemainder(x, step), rz = PositiveRemainder(z, step);
        if (inOld(x, z) || (rx == 0 && rz == 0)) continue;
        // Corners outside the lattice are pulled to its outermost line. With step 8, firstX = 0
        // and x = -3, both x corners become 0, so the edge continues that line's value. The
        // corners are copied or traced points, never interpolated ones, so filling in place is
        // sound.
        const int x0 = std::clamp(x - rx, firstX, lastX), x1 = std::clamp(x - rx + step, firstX, lastX);
        const int z0 = std::clamp(z - rz, firstZ, lastZ), z1 = std::clamp(z - rz + step, firstZ, lastZ);
        const float fx = float(rx) * invStep, fz = float(rz) * invStep;
        const float d00 = Depth(x0, z0), d10 = Depth(x1, z0), d01 = Depth(x0, z1), d11 = Depth(x1, z1);
        Store(x, z, (1 - fx) * (1 - fz) * d00 + fx * (1 - fz) * d10 + (1 - fx) * fz * d01 + fx * fz * d11);
      }
  }

  if (workers && !IsEmpty()) {
    // Counts the rows of one full pass, during which Process may take several rows a run instead
    // of one.
    _rowsPending = _height;
    StoreJobInput(&landscape, light);
    _jobs->Submit(this, JobDelayMs);
  }

  const int32_t elapsedMs = GetAppTimeMs() - startMs;
  if (elapsedMs > SlowRecomputeMs) {
    LogDebugLine("Slow shdCl - %.f ms", double(elapsedMs));
    LogDebugLine("- recalc %d, calculated %d, step %d", int(recalc), calculated, step);
  }
}

bool LandscapeShadowMap::Process() {
  PROFILE_SCOPE(shdCU, "other");
  if (!_landscape) return GetRequest() == RequestNone;
  int n = _width;
  if (_rowsPending > 0) n = _width * std::min(_rowsPending, JobRowsPerRun);
  // With a width of 60 and five or more rows pending, 300 points are cut to 200. The cursor keeps
  // its place, so a run may end in the middle of a row.
  n = std::min(n, JobPointsPerRun);
  for (int i = 0; i < n; ++i) {
    if (_cursorX < _xMin || _cursorX > _xMax) {
      _cursorX = _xMin;
      ++_cursorZ;
      --_rowsPending;
    }
    if (_cursorZ < _zMin || _cursorZ > _zMax) _cursorZ = _zMin;
    Store(_cursorX, _cursorZ, CalculatePoint(*_landscape, _cursorX, _cursorZ, _light, _terrainCache, _range));
    // Returning before the cursor advances means the next run computes this point again, and none
    // is skipped.
    if (GetRequest() != RequestNone) return false;
    ++_cursorX;
  }
  return GetRequest() == RequestNone;
}

void LandscapeShadowMap::Reset() {
  // Cancelling comes first because the job writes into the array and uses the terrain cache
  // released below.
  _jobs->Cancel(this);
  _xMin = 0, _zMin = 0, _xMax = -1, _zMax = -1;
  _terrainCache = Ref<TerrainCache>();
  _values.reset();
  _width = _height = 0;
  _cursorX = _cursorZ = -1;
  _rowCountdown = RowRefreshUpdates;
  _rowsPending = 0;
  _landscape = nullptr;
}
