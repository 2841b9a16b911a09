#pragma once
// The terrain's shadow on itself around the camera: for every land-grid
// point of a covered rectangle, how deeply the terrain shades it from the
// sun (positive: shaded; -1: nothing on the ray towards the sun; -10: the
// ray met no cell). The main thread computes a coarse map when the covered
// rectangle grows (the rest interpolated); a background job of the job
// manager then refines it point by point, or, without job threads, the
// main thread recomputes one row every 40 updates.
//
// The job writes single values while the main thread reads others: each
// value is an atomic float (relaxed order), so a read sees a whole old or
// new value. The rectangle and the value array change only while the job
// is neither queued nor running.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>

#include "El/Math/math3dP.hpp"
#include "El/Multicore/jobs.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Landscape/landSegmentBase.hpp"
#include "lib/Landscape/terrainCache.hpp"

class AbstractScene;
class Landscape;

class LandscapeShadowMap : public Job {
public:
  // Updates between two row refreshes without job threads.
  static constexpr int RowRefreshUpdates = 40;
  // The job is submitted this far ahead.
  static constexpr int32_t JobDelayMs = 10000;
  // A job run computes at most this many points, and at most this many
  // rows while rows are pending.
  static constexpr int JobPointsPerRun = 200;
  static constexpr int JobRowsPerRun = 5;
  // Points the main thread computes for newly covered ground: with job
  // threads and no force, else.
  static constexpr int WorkerBudget = 200, FullBudget = 100000;
  // The ray's bending inside the terrain range and outside it.
  static constexpr float BendingInside = 1.0f / 2025.0f, BendingOutside = 1.0f / 405.0f;
  // The least downward slope of the light.
  static constexpr float MinLightDown = -0.1f;
  // A recompute slower than this is reported.
  static constexpr int32_t SlowRecomputeMs = 5;

  LandscapeShadowMap();
  // Cancels the job first.
  ~LandscapeShadowMap() override;
  LandscapeShadowMap(const LandscapeShadowMap &) = delete;
  LandscapeShadowMap &operator=(const LandscapeShadowMap &) = delete;

  // Main thread, once a frame: grows the covered rectangle to the wanted
  // rectangle and the camera's (computing the new ground), or keeps
  // refining what is covered. force asks for the full budget.
  void Update(Landscape *landscape, const AbstractScene *scene, const GridRect &wanted, bool force);
  // The job's work step: refines the next points; false when the job was
  // asked to stop.
  bool Process();
  bool Run() override { return Process(); }
  // Cancels the job and empties the map.
  void Reset();
  // One value: the obstruction on the ray from land-grid point (x, z)
  // towards the sun (light: from the sun towards the ground).
  static float CalculatePoint(const Landscape &landscape, int x, int z, const Vector3P &light,
                              const TerrainCache *cache);
  // The same over the given range of the walk (GVisibleDistance above).
  static float CalculatePoint(const Landscape &landscape, int x, int z, const Vector3P &light,
                              const TerrainCache *cache, float range);
  // The light direction the map uses for the main light's sun direction:
  // a light whose y is above -0.1 gets y = -0.1, normalized.
  static Vector3P ClampLight(const Vector3P &sunDirection);

  // ---- reading (main thread, at any time) ----
  bool IsEmpty() const { return _xMin > _xMax && _zMin > _zMax; }
  int Width() const { return _width; }
  int Height() const { return _height; }
  GridRect Covered() const { return GridRect{_xMin, _zMin, _xMax, _zMax}; }
  // The value at a land-grid point, the indices clamped into the covered
  // rectangle; 0 when the map is empty.
  float Depth(int x, int z) const {
    if (_width < 1 || _height < 1) return 0.0f;
    x = x < _xMin ? _xMin : x > _xMax ? _xMax : x;
    z = z < _zMin ? _zMin : z > _zMax ? _zMax : z;
    return _values[size_t(z - _zMin) * size_t(_width) + size_t(x - _xMin)].load(std::memory_order_relaxed);
  }
  // Bilinear depth at fractional land-grid coordinates; 0 when empty.
  // Inline: objects ask it for every drawn instance.
  float InterpolateDepth(float gx, float gz) const {
    if (_width < 1 || _height < 1) return 0.0f;
    const float fx0 = std::floor(gx), fz0 = std::floor(gz);
    const float fx = gx - fx0, fz = gz - fz0;
    // The four corners, each clamped into the covered rectangle.
    const int x0 = int(fx0), z0 = int(fz0);
    const int cx0 = std::clamp(x0, _xMin, _xMax) - _xMin, cx1 = std::clamp(x0 + 1, _xMin, _xMax) - _xMin;
    const int cz0 = std::clamp(z0, _zMin, _zMax) - _zMin, cz1 = std::clamp(z0 + 1, _zMin, _zMax) - _zMin;
    const std::atomic<float> *row0 = _values.get() + size_t(cz0) * size_t(_width);
    const std::atomic<float> *row1 = _values.get() + size_t(cz1) * size_t(_width);
    const float d00 = row0[cx0].load(std::memory_order_relaxed), d10 = row0[cx1].load(std::memory_order_relaxed);
    const float d01 = row1[cx0].load(std::memory_order_relaxed), d11 = row1[cx1].load(std::memory_order_relaxed);
    return (1 - fx) * (1 - fz) * d00 + fx * (1 - fz) * d10 + (1 - fx) * fz * d01 + fx * fz * d11;
  }

  // ---- state of the refinement ----
  int CursorX() const { return _cursorX; }
  int CursorZ() const { return _cursorZ; }
  int RowCountdown() const { return _rowCountdown; }
  int RowsPending() const { return _rowsPending; }
  const Vector3P &JobLight() const { return _light; }
  const TerrainCache *GetTerrainCache() const { return _terrainCache; }
  // The job manager the map submits to (the global one by default).
  void SetJobManager(JobManager *jobs) { _jobs = jobs; }
  JobManager *GetJobs() const { return _jobs; }

private:
  // Grows the map over the union of the wanted and the camera rectangles.
  void Recompute(Landscape &landscape, const AbstractScene &scene, const GridRect &wanted, const Vector3P &light,
                 bool workers, bool force);
  void RefreshRow(const Landscape &landscape, const Vector3P &light);
  void StoreJobInput(Landscape *landscape, const Vector3P &light);
  void Store(int x, int z, float value) {
    _values[size_t(z - _zMin) * size_t(_width) + size_t(x - _xMin)].store(value, std::memory_order_relaxed);
  }
  bool JobActive() const {
    int32_t state = GetState();
    return state == StateQueued || state == StateRunning;
  }

  std::unique_ptr<std::atomic<float>[]> _values;
  int _width = 0, _height = 0;
  int _xMin = 0, _zMin = 0, _xMax = -1, _zMax = -1;
  Ref<TerrainCache> _terrainCache;
  int _cursorX = -1, _cursorZ = -1;
  int _rowCountdown = RowRefreshUpdates;
  int _rowsPending = 0;
  Vector3P _light{0, -1, 0};
  // The walk's range for the job: the visible distance when it was
  // submitted, so that the job never reads the global the main thread
  // writes.
  float _range = 0;
  Landscape *_landscape = nullptr;
  JobManager *_jobs;
};
