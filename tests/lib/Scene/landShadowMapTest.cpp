// The landscape shadow map: the first forced update, growth with the rest
// interpolated, the background job and the row refresh without workers,
// reset and the report of a slow recompute. The sun-ray walk is a double
// that records what it is asked and answers a value made from the point.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "El/Multicore/jobs.hpp"
#include "Es/Platform/sysSync.hpp"
#include "lib/Landscape/landCache.hpp"
#include "lib/Landscape/landRayQueries.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Scene/landShadowMap.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Scene/shadowFixtures.hpp"

namespace landshadowtest {

constexpr float LandGrid = 50.0f;
constexpr int LandRange = 64, TerrainRange = 256;
constexpr float TerrainGrid = LandGrid * LandRange / TerrainRange;

float TerrainHeight(int x, int z) { return 0.1f * float(x) + 0.2f * float(z); }

// One question to the sun-ray walk.
struct RayCall {
  Vector3P start, direction;
  float range, bendInside, bendOutside;
  const TerrainCache *cache;
  std::thread::id thread;
};

// Records every question; answers a value made from the ray's start. Each
// answer can advance the frame clock, to make the walk slow.
class RayDouble : public LandRayQueries {
public:
  static float Answer(const Vector3P &start) { return 0.001f * start.X() - 0.002f * start.Z() + 0.01f * start.Y(); }

  float SunRayObstruction(const Landscape &, const Vector3P &start, const Vector3P &direction, float range,
                          float bendInside, float bendOutside, const TerrainCache *cache) const override {
    std::lock_guard<std::mutex> guard(lock);
    calls.push_back({start, direction, range, bendInside, bendOutside, cache, std::this_thread::get_id()});
    if (clock) *clock += msPerCall;
    return Answer(start);
  }
  std::vector<RayCall> Take() {
    std::lock_guard<std::mutex> guard(lock);
    return std::exchange(calls, {});
  }
  size_t Count() {
    std::lock_guard<std::mutex> guard(lock);
    return calls.size();
  }

  mutable std::mutex lock;
  mutable std::vector<RayCall> calls;
  std::atomic<int32_t> *clock = nullptr;
  int32_t msPerCall = 0;
};

// A frame whose clock the test (and the slow double) moves; it keeps the
// lines written.
class ClockFrame : public banktest::FrameLines {
public:
  int32_t AppTimeMs() override { return now.load(); }
  std::atomic<int32_t> now{100000};
};

// A job that holds the one worker thread until it is let go, so that a
// job submitted after it stays queued.
class BlockingJob : public Job {
public:
  bool Run() override {
    std::unique_lock<std::mutex> guard(_lock);
    _started = true;
    _changed.notify_all();
    _changed.wait(guard, [this] { return _released; });
    return true;
  }
  void WaitUntilStarted() {
    std::unique_lock<std::mutex> guard(_lock);
    _changed.wait(guard, [this] { return _started; });
  }
  void Release() {
    std::lock_guard<std::mutex> guard(_lock);
    _released = true;
    _changed.notify_all();
  }

private:
  std::mutex _lock;
  std::condition_variable _changed;
  bool _started = false, _released = false;
};

// A job manager with exactly one job thread, kept busy by a blocking job
// until the end of the scope.
class OneBusyWorker {
public:
  OneBusyWorker() : _savedMask(Platform::ProcessAffinityMask()) {
    ForceProcessAffinity(2);
    jobs.StartThreads();
    ForceProcessAffinity(0);
    Platform::SetProcessAffinityMask(_savedMask);
    jobs.Submit(&blocker, 0);
    blocker.WaitUntilStarted();
  }
  ~OneBusyWorker() {
    blocker.Release();
    jobs.StopThreads();
  }

  JobManager jobs;
  BlockingJob blocker;

private:
  uint64_t _savedMask;
};

// The land-grid point a ray starts from, found back from its start.
std::pair<int, int> PointOf(const RayCall &call) {
  const Vector3P d = -call.direction;
  return {int(std::lround((call.start.X() + 1.5f * TerrainGrid * d.X()) / LandGrid)),
          int(std::lround((call.start.Z() + 1.5f * TerrainGrid * d.Z()) / LandGrid))};
}

std::vector<std::pair<int, int>> PointsOf(const std::vector<RayCall> &calls) {
  std::vector<std::pair<int, int>> points;
  for (const RayCall &call : calls) points.push_back(PointOf(call));
  return points;
}

// The ray start of a point as the map is to compute it.
Vector3P ExpectedStart(const Landscape &land, int x, int z, const Vector3P &d) {
  const int s = land.GetTerrainRangeLog() - land.GetLandRangeLog();
  const int tx = std::clamp(x << s, 0, TerrainRange - 1), tz = std::clamp(z << s, 0, TerrainRange - 1);
  const float h = TerrainHeight(tx, tz);
  return Vector3P(float(x) * LandGrid - 1.5f * TerrainGrid * d.X(), h + 0.5f - 1.5f * TerrainGrid * d.Y(),
                  float(z) * LandGrid - 1.5f * TerrainGrid * d.Z());
}

class LandShadowMapTest : public ::testing::Test {
protected:
  LandShadowMapTest() : _previousVisible(GVisibleDistance) {
    land = &terrain.Make(LandRange, TerrainRange, TerrainGrid, TerrainHeight);
    auto queries = std::make_unique<RayDouble>();
    ray = queries.get();
    land->SetRayQueries(std::move(queries));
    if (!land->GetLandCache()) land->InitLandCache(true);
    LandCacheTestAccess::SetSegmentSize(*land->GetLandCache(), 4);
    scene.camera = Vector3P(1000, 0, 1000);
    scene.objectFogEnd = 500;
    scene.sun = Vector3P(0, 1, 0);
    GVisibleDistance = 777;
    map = std::make_unique<LandscapeShadowMap>();
    map->SetJobManager(&noWorkers);
  }
  ~LandShadowMapTest() override {
    // A test's own job manager is gone by now.
    map->SetJobManager(&noWorkers);
    map.reset();
    GVisibleDistance = _previousVisible;
  }
  // Every value of the covered rectangle, row by row.
  std::vector<float> Values() const {
    std::vector<float> out;
    const GridRect r = map->Covered();
    for (int z = r.z0; z <= r.z1; ++z)
      for (int x = r.x0; x <= r.x1; ++x) out.push_back(map->Depth(x, z));
    return out;
  }

  terraintest::TerrainLandscapeScope terrain;
  // Made after the landscape's scope, so that it is the frame in use.
  ClockFrame frame;
  Landscape *land = nullptr;
  RayDouble *ray = nullptr;
  SceneDouble scene;
  JobManager noWorkers;
  std::unique_ptr<LandscapeShadowMap> map;

private:
  float _previousVisible;
};

// ---- the first update ----

TEST_F(LandShadowMapTest, TheFirstUpdateComputesTheWholeCameraRectangleOnSegments) {
  // A level sun is lowered to the least slope.
  scene.sun = Vector3P(-1, 0, 0);
  map->Update(land, &scene, GridRect{10, 10, 20, 20}, false);
  const GridRect r = map->Covered();
  EXPECT_EQ(r.x0, 8);
  EXPECT_EQ(r.z0, 8);
  EXPECT_EQ(r.x1, 31);
  EXPECT_EQ(r.z1, 31);
  const Vector3P d(0.995037f, -0.0995037f, 0);
  std::vector<RayCall> calls = ray->Take();
  ASSERT_EQ(calls.size(), 576u);
  size_t i = 0;
  for (int z = 8; z <= 31; ++z)
    for (int x = 8; x <= 31; ++x, ++i) {
      const RayCall &c = calls[i];
      const Vector3P start = ExpectedStart(*land, x, z, d);
      ASSERT_NEAR(c.start.X(), start.X(), 1e-3f) << x << "," << z;
      ASSERT_NEAR(c.start.Y(), start.Y(), 1e-4f) << x << "," << z;
      ASSERT_NEAR(c.start.Z(), start.Z(), 1e-3f) << x << "," << z;
      ASSERT_NEAR(c.direction.X(), -d.X(), 1e-6f);
      ASSERT_NEAR(c.direction.Y(), -d.Y(), 1e-6f);
      ASSERT_EQ(c.direction.Z(), 0.0f);
      ASSERT_FLOAT_EQ(c.bendInside, 0.00049382716f);
      ASSERT_FLOAT_EQ(c.bendOutside, 0.002469136f);
      ASSERT_EQ(c.range, 777.0f);
      ASSERT_EQ(c.cache, map->GetTerrainCache());
      ASSERT_EQ(c.thread, std::this_thread::get_id());
      ASSERT_EQ(map->Depth(x, z), RayDouble::Answer(c.start));
    }
  // Reads outside the rectangle are clamped to its edge.
  EXPECT_EQ(map->Depth(-5, 100), map->Depth(8, 31));
}

TEST_F(LandShadowMapTest, AnEmptyWantedRectangleAddsNothingToTheCameraRectangle) {
  map->Update(land, &scene, GridRect{}, false);
  const GridRect r = map->Covered();
  EXPECT_EQ(r.x0, 8);
  EXPECT_EQ(r.z0, 8);
  EXPECT_EQ(r.x1, 31);
  EXPECT_EQ(r.z1, 31);
  EXPECT_EQ(ray->Take().size(), 576u);
  // Nothing wanted beyond what is covered: no recompute.
  map->Update(land, &scene, GridRect{}, false);
  EXPECT_EQ(ray->Count(), 0u);
}

TEST_F(LandShadowMapTest, TheLightKeepsALeastDownwardSlope) {
  const struct {
    Vector3P sun, light;
  } cases[] = {
      {Vector3P(1, 0, 0), Vector3P(0.995037f, -0.0995037f, 0)},
      {Vector3P(0, -1, 0), Vector3P(0, -0.1f, 0).Normalized()},
      {Vector3P(0.6f, -0.8f, 0), Vector3P(0.6f, -0.8f, 0)},
  };
  for (const auto &c : cases) {
    const Vector3P light = LandscapeShadowMap::ClampLight(c.sun);
    EXPECT_NEAR(light.X(), c.light.X(), 1e-6f);
    EXPECT_NEAR(light.Y(), c.light.Y(), 1e-6f);
    EXPECT_NEAR(light.Z(), c.light.Z(), 1e-6f);
  }
}

// ---- growth ----

// The value of a new point between lattice points as the map derives it:
// the lattice lines around it, kept within the first and last lattice line
// inside the rectangle.
float ExpectedBetween(const LandscapeShadowMap &map, int x, int z, int step) {
  const GridRect r = map.Covered();
  auto lattice = [step](int lo, int hi) {
    int first = lo, last = hi;
    while (first % step) ++first;
    while (last % step) --last;
    return std::pair<int, int>(first, last);
  };
  const auto [fx0, lx] = lattice(r.x0, r.x1);
  const auto [fz0, lz] = lattice(r.z0, r.z1);
  const int rx = x % step, rz = z % step;
  const int x0 = std::clamp(x - rx, fx0, lx), x1 = std::clamp(x - rx + step, fx0, lx);
  const int z0 = std::clamp(z - rz, fz0, lz), z1 = std::clamp(z - rz + step, fz0, lz);
  const float fx = float(rx) / float(step), fz = float(rz) / float(step);
  return (1 - fx) * (1 - fz) * map.Depth(x0, z0) + fx * (1 - fz) * map.Depth(x1, z0) +
         (1 - fx) * fz * map.Depth(x0, z1) + fx * fz * map.Depth(x1, z1);
}

TEST_F(LandShadowMapTest, GrowingWithAWorkerAsksOnlyTheLatticeAndKeepsOldValuesBitForBit) {
  map->Update(land, &scene, GridRect{10, 10, 20, 20}, false);
  const std::vector<float> old = Values();
  ray->Take();

  OneBusyWorker worker;
  map->SetJobManager(&worker.jobs);
  // 32 x 643 points, 576 of them covered already: 20000 new ones.
  map->Update(land, &scene, GridRect{8, 8, 39, 650}, false);
  const GridRect r = map->Covered();
  ASSERT_EQ((r.x1 - r.x0 + 1) * (r.z1 - r.z0 + 1) - 576, 20000);

  std::vector<std::pair<int, int>> expected;
  for (int z = 8; z <= 650; ++z)
    for (int x = 8; x <= 39; ++x)
      if (!(x <= 31 && z <= 31) && x % 10 == 0 && z % 10 == 0) expected.push_back({x, z});
  std::vector<RayCall> calls = ray->Take();
  EXPECT_EQ(PointsOf(calls), expected);

  size_t i = 0;
  for (int z = 8; z <= 31; ++z)
    for (int x = 8; x <= 31; ++x, ++i) {
      const float now = map->Depth(x, z);
      ASSERT_EQ(std::memcmp(&now, &old[i], sizeof now), 0) << x << "," << z;
    }
  // Inside the lattice, and beyond its last line in x (36), before its
  // first line in x (9) and beyond its last line in z (650 is one).
  for (auto [x, z] : {std::pair{15, 205}, std::pair{36, 104}, std::pair{9, 647}, std::pair{33, 32}}) {
    EXPECT_NEAR(map->Depth(x, z), ExpectedBetween(*map, x, z, 10), 1e-5f) << x << "," << z;
  }
  EXPECT_EQ(map->Depth(36, 100), map->Depth(30, 100));

  // The job was queued ten seconds ahead with every row pending, and
  // nothing is recomputed or asked while it waits.
  EXPECT_EQ(map->GetState(), Job::StateQueued);
  EXPECT_EQ(map->GetDueTime(), frame.now.load() + LandscapeShadowMap::JobDelayMs);
  EXPECT_EQ(map->RowsPending(), 643);
  map->Update(land, &scene, GridRect{0, 0, 900, 900}, true);
  EXPECT_EQ(ray->Count(), 0u);
  EXPECT_EQ(map->Covered().x1, 39);
  map->Reset();
  EXPECT_EQ(map->GetState(), Job::StateCancelled);
}

TEST_F(LandShadowMapTest, ANewRectangleWithoutALatticeColumnIsComputedWhole) {
  // A rectangle far from the camera's.
  map->Update(land, &scene, GridRect{10, 10, 20, 20}, false);
  ray->Take();
  LandCacheTestAccess::SetSegmentSize(*land->GetLandCache(), 2);
  scene.objectFogEnd = 25;
  scene.camera = Vector3P(1125, 0, 30000);
  OneBusyWorker worker;
  map->SetJobManager(&worker.jobs);
  map->Update(land, &scene, GridRect{22, 500, 23, 1499}, false);
  const GridRect r = map->Covered();
  EXPECT_EQ(r.x0, 22);
  EXPECT_EQ(r.x1, 23);
  ASSERT_EQ(r.z1 - r.z0 + 1, 1000) << r.z0 << ".." << r.z1;
  std::vector<std::pair<int, int>> expected;
  for (int z = r.z0; z <= r.z1; ++z)
    for (int x = 22; x <= 23; ++x) expected.push_back({x, z});
  std::vector<RayCall> calls = ray->Take();
  EXPECT_EQ(PointsOf(calls), expected);
  for (size_t i = 0; i < calls.size(); ++i)
    ASSERT_EQ(map->Depth(expected[i].first, expected[i].second), RayDouble::Answer(calls[i].start)) << i;
  map->Reset();
}

// ---- the job ----

TEST_F(LandShadowMapTest, AJobRunRefinesRowsPendingAtMostFiveRowsAndTwoHundredPoints) {
  OneBusyWorker worker;
  map->SetJobManager(&worker.jobs);
  // 48 columns of 24 rows, all computed at once (forced).
  map->Update(land, &scene, GridRect{8, 8, 55, 31}, true);
  ASSERT_EQ(map->Width(), 48);
  ASSERT_EQ(map->RowsPending(), 24);
  ray->Take();

  // 48 x 5 is cut to 200 points: rows 8 to 11 and 8 points of row 12,
  // walked over the visible distance of the submission.
  GVisibleDistance = 321;
  EXPECT_TRUE(map->Process());
  std::vector<RayCall> calls = ray->Take();
  for (const RayCall &c : calls) ASSERT_EQ(c.range, 777.0f);
  std::vector<std::pair<int, int>> points = PointsOf(calls);
  ASSERT_EQ(points.size(), 200u);
  EXPECT_EQ(points.front(), (std::pair<int, int>(8, 8)));
  EXPECT_EQ(points.back(), (std::pair<int, int>(15, 12)));
  EXPECT_EQ(map->RowsPending(), 19);

  while (map->RowsPending() > 0) EXPECT_TRUE(map->Process());
  ray->Take();
  // No row pending: one row's worth of points.
  EXPECT_TRUE(map->Process());
  EXPECT_EQ(ray->Take().size(), 48u);

  // Asked to stop: it stops after the point it is on.
  map->Interrupt();
  EXPECT_FALSE(map->Process());
  EXPECT_EQ(ray->Take().size(), 1u);
  map->Reset();
}

TEST_F(LandShadowMapTest, FewRowsPendingLimitTheRunToThoseRows) {
  OneBusyWorker worker;
  map->SetJobManager(&worker.jobs);
  map->Update(land, &scene, GridRect{8, 8, 31, 31}, true);
  ray->Take();
  // 24 columns: five rows are 120 points.
  EXPECT_TRUE(map->Process());
  EXPECT_EQ(ray->Take().size(), 120u);
  EXPECT_EQ(map->RowsPending(), 19);
  map->Reset();
}

TEST_F(LandShadowMapTest, WithoutWorkersEveryFortiethUpdateRefreshesTheNextRow) {
  map->Update(land, &scene, GridRect{10, 10, 20, 20}, false);
  ray->Take();
  std::vector<int> rows;
  for (int update = 0; update < 25 * LandscapeShadowMap::RowRefreshUpdates; ++update) {
    map->Update(land, &scene, GridRect{10, 10, 20, 20}, false);
    std::vector<RayCall> calls = ray->Take();
    if (calls.empty()) continue;
    // The countdown started at 40 and the first update took one.
    EXPECT_EQ(update % LandscapeShadowMap::RowRefreshUpdates, LandscapeShadowMap::RowRefreshUpdates - 2);
    ASSERT_EQ(calls.size(), 24u);
    const int row = PointOf(calls.front()).second;
    for (const RayCall &c : calls) EXPECT_EQ(PointOf(c).second, row);
    rows.push_back(row);
  }
  std::vector<int> expected;
  for (int z = 8; z <= 31; ++z) expected.push_back(z);
  expected.push_back(8);
  EXPECT_EQ(rows, expected);
}

TEST_F(LandShadowMapTest, ResetCancelsTheJobAndEmptiesTheMap) {
  OneBusyWorker worker;
  map->SetJobManager(&worker.jobs);
  map->Update(land, &scene, GridRect{10, 10, 20, 20}, false);
  ASSERT_EQ(map->GetState(), Job::StateQueued);
  ASSERT_NE(map->Depth(20, 20), 0.0f);
  map->Reset();
  EXPECT_EQ(map->GetState(), Job::StateCancelled);
  EXPECT_TRUE(map->IsEmpty());
  EXPECT_EQ(map->Width(), 0);
  EXPECT_EQ(map->Depth(20, 20), 0.0f);
  EXPECT_EQ(map->InterpolateDepth(20.5f, 20.5f), 0.0f);
  EXPECT_EQ(map->CursorZ(), -1);
  EXPECT_EQ(map->RowCountdown(), LandscapeShadowMap::RowRefreshUpdates);
  EXPECT_EQ(map->RowsPending(), 0);
}

TEST_F(LandShadowMapTest, ASlowRecomputeIsReportedWithItsCounts) {
  ray->clock = &frame.now;
  ray->msPerCall = 1;
  map->Update(land, &scene, GridRect{10, 10, 20, 20}, false);
  EXPECT_TRUE(frame.Has("log: Slow shdCl - 576 ms"));
  EXPECT_TRUE(frame.Has("log: - recalc 576, calculated 576, step 1"));
  // A quick one says nothing.
  frame.lines.clear();
  ray->msPerCall = 0;
  map->Reset();
  map->Update(land, &scene, GridRect{10, 10, 20, 20}, false);
  EXPECT_FALSE(frame.Has("Slow shdCl"));
}

TEST_F(LandShadowMapTest, TheJobThreadRefinesTheMapWhileTheMainThreadReads) {
  // A worker that is free: the job runs at once on its thread.
  const uint64_t savedMask = Platform::ProcessAffinityMask();
  JobManager jobs;
  ForceProcessAffinity(2);
  jobs.StartThreads();
  ForceProcessAffinity(0);
  Platform::SetProcessAffinityMask(savedMask);
  map->SetJobManager(&jobs);
  map->Update(land, &scene, GridRect{10, 10, 20, 20}, false);
  // The main thread reads while the job writes.
  float sum = 0;
  for (int i = 0; i < 2000 && map->GetState() != Job::StateDone; ++i) {
    for (int z = 8; z <= 31; ++z) sum += map->Depth(14, z);
    Platform::Sleep(1);
  }
  ASSERT_EQ(map->GetState(), Job::StateDone);
  EXPECT_TRUE(std::isfinite(sum));
  // 576 points on the main thread, then five rows of 24 by the job.
  std::vector<RayCall> calls = ray->Take();
  ASSERT_EQ(calls.size(), 576u + 120u);
  for (size_t i = 0; i < calls.size(); ++i)
    EXPECT_EQ(calls[i].thread == std::this_thread::get_id(), i < 576) << i;
  for (size_t i = 576; i < calls.size(); ++i) {
    auto [x, z] = PointOf(calls[i]);
    EXPECT_EQ(map->Depth(x, z), RayDouble::Answer(calls[i].start));
  }
  map->Reset();
  jobs.StopThreads();
}

} // namespace landshadowtest
