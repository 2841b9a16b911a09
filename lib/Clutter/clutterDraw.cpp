// Drawing the ground clutter: the frame's preparation of the clutter cache,
// the draw jobs of the land squares in view (levels by distance, culling,
// order, batches of draw records) and the preloading question of whether
// the clutter near a position is ready.
#include "lib/Clutter/clutterDraw.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "El/Common/perfLog.hpp"
#include "El/Math/fastScalar.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Memory/dataStack.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Clutter/clutterCache.hpp"
#include "lib/Clutter/clutterMotion.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Landscape/landSegmentBase.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/layerMasks.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/lights.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/World/world.hpp"

namespace {

// 3.535534 = sqrt(12.5): a 12.5 m grid draws clutter out to clutterDist.
constexpr float ClutterDistanceFactor = 3.535534f;
// Scene complexities from which fewer fine levels are left out.
constexpr float ComplexityTwoLevels = 175000.0f, ComplexityAllLevels = 250000.0f;
// A cell is collected while its centre lies within the draw distance plus
// the diagonal of a terrain cell (times the grid).
constexpr float CellDiagonal = 1.4142135f;
// The sphere of an instance in a partly clipped cell: the model's radius
// grown as the cell bounds are.
constexpr float InstanceSphereGrowth = 1.3f;
// An instance this far into its fade is not drawn; a fade never counts as
// more opaque than this.
constexpr float FadeGone = 0.996f, FadeNearest = -0.25f;
// The load priority of the model levels the jobs may draw.
constexpr int ClutterLevelKind = 3;
// The distance at which the preloading asks for the clutter models'
// textures.
constexpr float PreloadTextureDistance = 25.0f;

const LightList &NoClutterLights() {
  static const LightList none{};
  return none;
}

// The frame's draw jobs: room for 1024 before the list takes heap memory.
// Appending hands a job to the list; emptying it destroys the jobs.
class ClutterJobList {
public:
  ClutterJobList() = default;
  ClutterJobList(const ClutterJobList &) = delete;
  ClutterJobList &operator=(const ClutterJobList &) = delete;
  ~ClutterJobList() { Clear(); }

  void Add(std::unique_ptr<IMicroJob> job) { _jobs.Add(job.release()); }
  IMicroJob **Items() { return _jobs.Data(); }
  int Size() const { return _jobs.Size(); }
  void Clear() {
    for (IMicroJob *job : _jobs) delete job;
    _jobs.Clear();
  }

private:
  AutoArray<IMicroJob *, MemAllocLocal<IMicroJob *, 1024>> _jobs;
};

ClutterJobList &ClutterJobs() {
  static ClutterJobList jobs;
  return jobs;
}


} // namespace

// ---- levels ----

float ClutterDrawDistance(float terrainGrid, float clutterDist) {
  return ClutterDistanceFactor * InvSqrt(terrainGrid) * clutterDist;
}

int ClutterLevelsToSkip(float sceneComplexity) {
  if (sceneComplexity < ComplexityTwoLevels) return 3;
  if (sceneComplexity < ComplexityAllLevels) return 2;
  return 0;
}

ClutterLevels ClutterLevelRange(const ClutterInfo &type, int skip) {
  const int n = type._shape ? type._shape->NVisualLevels() : 0;
  if (n <= 0) return {};
  return {std::min(skip, n - 1), std::max(n - skip, 1)};
}

int FindLevelByDistance(const float *thresholds, int count, float distance2) {
  int level = 0;
  for (int i = 0; i < count; ++i)
    if (thresholds[i] <= distance2) level = i;
  return level;
}

ClutterReach ClutterReach::Of(const ClutterInfo &type, float distance) {
  ClutterReach out;
  const float d = distance;
  const float nearFraction = std::min(type._drawDistMin / d, 0.5f);
  const float farFraction = std::min(type._drawDistMax / d, 1.0f);
  for (int b = 0; b < 256; ++b) {
    const float l = (nearFraction + (farFraction - nearFraction) * float(b) / 255.0f) * d;
    out.reach2[b] = l * l;
    out.twoOverReach[b] = 2 / l;
  }
  return out;
}

// ---- the job of one land square ----

DrawClutter::DrawClutter(int jobIndex, const ClutterDrawShared &shared, int squareX, int squareZ)
    : _jobIndex(jobIndex), _shared(shared), _squareX(squareX), _squareZ(squareZ) {
  const Vector3P &camera = shared.camera->Position();
  const float l = shared.landGrid;
  const float x0 = float(squareX) * l, x1 = x0 + l, z0 = float(squareZ) * l, z1 = z0 + l;
  if (camera.Z() < z0) _gap = z0 - camera.Z();
  else if (camera.Z() > z1) _gap = camera.Z() - z1;
  else if (camera.X() < x0) _gap = x0 - camera.X();
  else if (camera.X() > x1) _gap = camera.X() - x1;
  RequestLevels();
}

template <class Visit> void DrawClutter::ForEachCell(Visit &&visit) const {
  const int n = _shared.cellsPerSquare;
  const int j0 = _squareX * n, k0 = _squareZ * n;
  for (int outer = 0; outer < n; ++outer)
    for (int inner = 0; inner < n; ++inner) {
      if (_shared.zOuter) {
        const int k = _shared.zDown ? k0 + n - 1 - outer : k0 + outer;
        const int j = _shared.xDown ? j0 + n - 1 - inner : j0 + inner;
        visit(j, k);
      } else {
        const int j = _shared.xDown ? j0 + n - 1 - outer : j0 + outer;
        const int k = _shared.zDown ? k0 + n - 1 - inner : k0 + inner;
        visit(j, k);
      }
    }
}

int DrawClutter::PresentIndex(const ClutterInfo *type) const {
  const AutoArray<const ClutterInfo *> &present = _shared.cache->PresentTypes();
  for (int i = 0; i < present.Size(); ++i)
    if (present[i] == type) return i;
  return -1;
}

void DrawClutter::RequestLevels() const {
  const float gap2 = _gap * _gap;
  // A level asked for once in the square is not asked again.
  std::vector<uint8_t> asked(size_t(_shared.binCount), 0);
  ForEachCell([&](int j, int k) {
    const GroundClutterCacheItem *cell = _shared.cache->GridCell(j, k);
    if (!cell || cell->TypeCount() == 0 || _shared.camera->IsClipped(cell->_bCenter, cell->_bRadius)) return;
    for (int t = 0; t < cell->TypeCount(); ++t) {
      const ClutterInfo *type = cell->Type(t);
      const int p = PresentIndex(type);
      if (p < 0 || !type->_shape) continue;
      const ClutterLevels &levels = _shared.levels[p];
      if (!levels.Any()) continue;
      const int start = _shared.binStart[p];
      const int from = FindLevelByDistance(_shared.thresholds + start, levels.count, gap2);
      for (int i = from; i < levels.count; ++i) {
        if (asked[size_t(start + i)]) continue;
        asked[size_t(start + i)] = 1;
        GShapes().RequestLevel(type->_shape, levels.first + i, ClutterLevelKind);
      }
    }
  });
}

namespace {

// One instance waiting to be drawn, and the depth it was sorted by.
struct BinnedClutter {
  const ClutterInstance *instance;
  float fade;
};
struct SortedClutter {
  BinnedClutter item;
  float depth;
  int type; // among the present types
};

// What a thread's jobs keep between runs, so that a square costs no heap
// memory once the first squares have been drawn.
struct ClutterJobScratch {
  std::vector<SortedClutter> sorted;
  std::vector<std::vector<BinnedClutter>> bins;
};

// How many instances ahead the emitting loop asks for an instance's memory.
constexpr int EmitPrefetch = 8;

// Asks for every cache line of an instance.
inline void PrefetchInstance(const ClutterInstance *instance) {
  const char *bytes = reinterpret_cast<const char *>(instance);
  for (size_t offset = 0; offset < sizeof(ClutterInstance); offset += 64) __builtin_prefetch(bytes + offset);
  __builtin_prefetch(bytes + sizeof(ClutterInstance) - 1);
}

ClutterJobScratch &JobScratch() {
  thread_local ClutterJobScratch scratch;
  return scratch;
}

} // namespace

void DrawClutter::Run(MicroJobContext *, int32_t worker) {
  const ClutterDrawShared &s = _shared;
  const int32_t cb = GEngine ? GEngine->StartCB(_jobIndex, worker, -1) : 0;
  const Camera &camera = *s.camera;
  const Vector3P eye = camera.Position();
  const bool depthSorted = s.depthSorted;
  const float d = s.distance, d2 = d * d;
  const float g = s.terrainGrid;
  const float reach = d + CellDiagonal * g, reach2 = reach * reach;
  const AutoArray<const ClutterInfo *> &present = s.cache->PresentTypes();
  // The depth is the camera space z: the third row of the inverse.
  const Matrix3P &inverse = s.invTransform.Orientation();
  const Vector3P depthRow(inverse.Get(2, 0), inverse.Get(2, 1), inverse.Get(2, 2));
  const float depthOffset = s.invTransform.Position().Z();

  ClutterJobScratch &scratch = JobScratch();
  scratch.sorted.clear();
  if (scratch.bins.size() < size_t(s.binCount)) scratch.bins.resize(size_t(s.binCount));
  for (int i = 0; i < s.binCount; ++i) scratch.bins[size_t(i)].clear();
  // The bin of an instance: the level of its depth pushed out by its fade.
  auto bin = [](std::vector<BinnedClutter> *typeBins, const float *thresholds, int levelCount,
                const BinnedClutter &item, float depth) __attribute__((always_inline)) {
    const float biased = depth / (1 - item.fade);
    typeBins[FindLevelByDistance(thresholds, levelCount, biased * biased)].push_back(item);
  };

  // Collect; without blending the instances go to their bins at once, in
  // the order they were generated.
  ForEachCell([&](int j, int k) {
    const GroundClutterCacheItem *cell = s.cache->GridCell(j, k);
    if (!cell || cell->TypeCount() == 0) return;
    const float cx = (float(j) + 0.5f) * g - eye.X(), cz = (float(k) + 0.5f) * g - eye.Z();
    if (cx * cx + cz * cz > reach2) return;
    uint32_t crossed = 0;
    if (camera.IsClipped(cell->_bCenter, cell->_bRadius, &crossed)) return;
    const bool partly = crossed != 0;
    for (int t = 0; t < cell->TypeCount(); ++t) {
      const ClutterInfo &type = *cell->Type(t);
      if (!type._object || !type._shape) continue;
      const int p = PresentIndex(&type);
      if (p < 0 || !s.levels[p].Any()) continue;
      const ClutterReach &typeReach = s.reach[p];
      const float sphere = type._shape->_boundingSphere * InstanceSphereGrowth;
      const int levelCount = s.levels[p].count;
      const float *thresholds = s.thresholds + s.binStart[p];
      std::vector<BinnedClutter> *typeBins = scratch.bins.data() + s.binStart[p];
      // Held in registers over the instances, not read back through the
      // captures after every store.
      const Vector3P at = eye, row = depthRow;
      const float limit2 = d2, offset = depthOffset;
      const bool sorted = depthSorted;
      for (const ClutterInstance &instance : cell->Instances(t)) {
        const float distance2 = instance.position.Distance2(at);
        if (distance2 >= limit2) continue;
        const uint8_t b = instance.random[3];
        if (distance2 >= typeReach.reach2[b]) continue;
        if (partly && camera.IsClipped(instance.position, sphere)) continue;
        const float fade = std::sqrt(distance2) * typeReach.twoOverReach[b] - 1;
        if (fade >= FadeGone) continue;
        const float depth = row.DotProduct(instance.position) + offset;
        const BinnedClutter item{&instance, std::max(fade, FadeNearest)};
        if (sorted) scratch.sorted.push_back({item, depth, p});
        else bin(typeBins, thresholds, levelCount, item, depth);
      }
    }
  });

  // With blending: far to near, then binned.
  if (depthSorted) {
    std::stable_sort(scratch.sorted.begin(), scratch.sorted.end(),
                     [](const SortedClutter &a, const SortedClutter &b) { return a.depth > b.depth; });
    for (const SortedClutter &entry : scratch.sorted) {
      const int start = s.binStart[entry.type];
      bin(scratch.bins.data() + start, s.thresholds + start, s.levels[entry.type].count, entry.item, entry.depth);
    }
  }

  // Emit.
  const float gap2 = _gap * _gap;
  const float m = std::max(gap2, s.minDistance2);
  const float l = s.landGrid;
  const LightList *squareLights =
      s.scene->GetLightsAt((float(_squareX) + 0.5f) * l, (float(_squareZ) + 0.5f) * l);
  const LightList &lights = squareLights ? *squareLights : NoClutterLights();
  const ClutterWindSources &wind = s.cache->WindSources();
  ClutterDrawInstance records[BatchSize];
  // One time for every record of the square.
  const int32_t now = GetAppTimeMs();
  for (int order : s.cache->DrawOrder()) {
    const ClutterInfo &type = *present[order];
    const ClutterLevels &levels = s.levels[order];
    if (!levels.Any() || !type._object || !type._shape) continue;
    const LODShape &shape = *type._shape;
    for (int step = 0; step < levels.count; ++step) {
      const int index = type._alphaBlended ? levels.count - 1 - step : step;
      const std::vector<BinnedClutter> &items = scratch.bins[size_t(s.binStart[order] + index)];
      const int level = levels.first + index;
      if (items.empty() || !shape.IsLevelIndex(level) || !shape.LevelRef(level)) continue;
      int n = 0;
      auto flush = [&] {
        type._object->DrawLevelPrimitives(worker, level, Camera::ClipAll, DefaultDrawParameters, records, n, m,
                                          lights, nullptr, FLT_MAX);
        n = 0;
      };
      const int count = int(items.size());
      const bool forward = type._alphaBlended;
      for (int i = 0; i < count; ++i) {
        // The instances of a bin lie scattered over the cells: ask for the
        // one drawn a few steps later while this one is made.
        if (i + EmitPrefetch < count)
          PrefetchInstance(items[size_t(forward ? i + EmitPrefetch : count - 1 - i - EmitPrefetch)].instance);
        const BinnedClutter &entry = items[size_t(forward ? i : count - 1 - i)];
        float sun = s.sunDirection.DotProduct(entry.instance->normal);
        sun = std::clamp(sun, 0.0f, 1.0f);
        MakeClutterDrawRecord(*entry.instance, records[n++], entry.fade, type, wind, sun, now);
        if (n == BatchSize) flush();
      }
      if (n > 0) flush();
    }
  }
  if (GEngine) GEngine->StopCB(cb, _jobIndex, "grass");
}

// ---- the landscape's side ----

namespace {

// The terrain grid setting of the world; without a world the clutter is
// off.
float ClutterTerrainGridSetting(const World *world) {
  if (!world) return World::ClutterTerrainGridLimit;
  float viewDistance = 0, terrainGrid = 0;
  world->GetViewDistanceLimits(viewDistance, terrainGrid, world->GetMode());
  return terrainGrid;
}

} // namespace

void Landscape::PrepareClutter(AbstractScene &scene) {
  PROFILE_SCOPE(lPGCl, "land");
  if (!_clutterCache) return;
  GroundClutterCache &cache = *_clutterCache;
  cache.SetValid(false);
  bool drawn = false;
  for (const ClutterInfo &type : _clutterTypes)
    if (type._object) drawn = true;
  if (!drawn) return;
  const float grid = ClutterTerrainGridSetting(_world);
  if (grid >= World::ClutterTerrainGridLimit) return;

  const float distance = ClutterDrawDistance(grid, _clutterDist);
  cache.SetDrawState(distance, ClutterLevelsToSkip(scene.GetSceneComplexity()));
  const Vector3P camera = scene.GetCameraPosition();
  CollectWindSources(camera, distance);
  GridRect rect;
  scene.GetViewRectangle(rect, distance, _landGrid);
  {
    PROFILE_SCOPE(gcFlt, "land");
    cache.Update(*this, rect.x0, rect.x1, rect.z0, rect.z1, distance);
  }
  BendClutter(camera, distance);
  cache.SetValid(true);
}

void Landscape::DrawGroundClutter(AbstractScene &scene) { DrawClutter(scene, FLT_MAX); }

void Landscape::DrawGroundClutterDepth(AbstractScene &scene) { DrawClutter(scene, FLT_MAX); }

void Landscape::DrawClutter(AbstractScene &scene, float limit) {
  PROFILE_SCOPE(lDGCl, "land");
  GroundClutterCache *cache = _clutterCache;
  const Camera *camera = scene.GetCamera();
  if (!cache || !cache->IsValid() || !camera || !GEngine) return;

  ClutterDrawShared shared;
  shared.scene = &scene;
  shared.camera = camera;
  shared.landscape = this;
  shared.cache = cache;
  shared.distance = std::min(cache->ClutterDistance(), limit);
  camera->GetInvTransform(shared.invTransform);
  const Vector3P &eye = camera->Position();
  const float height = std::max(eye.Y() - SurfaceY(eye.X(), eye.Z()) - 0.1f, 0.0f);
  shared.minDistance2 = height * height;
  if (cache->GridWidth() <= 0 || cache->GridHeight() <= 0) return;

  PROFILE_SCOPE(lDGCD, "land");
  const Vector3P direction = camera->Orientation().Direction();
  shared.zOuter = std::fabs(direction.Z()) > std::fabs(direction.X());
  shared.xDown = direction.X() > 0;
  shared.zDown = direction.Z() > 0;
  shared.cellsPerSquare = 1 << (_terrainRangeLog - _landRangeLog);
  shared.terrainGrid = _terrainGrid;
  shared.landGrid = _landGrid;
  shared.depthSorted = _clutterAlpha;
  shared.sunDirection = -scene.GetMainLightDirection();

  // The level tables of the present types, in one block of the data stack.
  const AutoArray<const ClutterInfo *> &present = cache->PresentTypes();
  const int typeCount = present.Size();
  const int skip = cache->SkipLevels();
  int binCount = 0;
  for (const ClutterInfo *type : present) binCount += ClutterLevelRange(*type, skip).count;
  const size_t reachBytes = sizeof(ClutterReach) * size_t(typeCount);
  const size_t levelsBytes = sizeof(ClutterLevels) * size_t(typeCount);
  const size_t startsBytes = sizeof(int) * size_t(typeCount);
  DataStackBlock block(reachBytes + levelsBytes + startsBytes + sizeof(float) * size_t(binCount) + 16);
  auto *tableBytes = static_cast<unsigned char *>(block.Data());
  auto *reach = reinterpret_cast<ClutterReach *>(tableBytes);
  auto *levels = reinterpret_cast<ClutterLevels *>(tableBytes + reachBytes);
  auto *starts = reinterpret_cast<int *>(tableBytes + reachBytes + levelsBytes);
  auto *thresholds = reinterpret_cast<float *>(tableBytes + reachBytes + levelsBytes + startsBytes);
  const float pixels = float(GEngine->GetViewportWidth()) * float(GEngine->GetViewportHeight());
  const float view = scene.GetLodFactor() * camera->InvLeft() * camera->InvTop() * pixels;
  int bin = 0;
  for (int i = 0; i < typeCount; ++i) {
    const ClutterInfo &type = *present[i];
    reach[i] = ClutterReach::Of(type, shared.distance);
    levels[i] = ClutterLevelRange(type, skip);
    starts[i] = bin;
    if (!levels[i].Any()) continue;
    const LODShape &shape = *type._shape;
    const Vector3P size = shape._minMax[1] - shape._minMax[0];
    const float mean = (size.X() + size.Y() + size.Z()) / 6;
    for (int k = 0; k < levels[i].count; ++k) {
      const float faces = float(shape.GetLevelFaces(levels[i].first + k));
      thresholds[bin++] = mean * mean * view / faces * 0.01f;
    }
  }
  shared.reach = reach;
  shared.levels = levels;
  shared.binStart = starts;
  shared.thresholds = thresholds;
  shared.typeCount = typeCount;
  shared.binCount = binCount;

  // One job per square, far to near.
  GridRect rect;
  scene.GetViewRectangle(rect, shared.distance, _landGrid);
  ClutterJobList &jobs = ClutterJobs();
  {
    PROFILE_SCOPE(mjPrp, "land");
    const int width = rect.x1 - rect.x0 + 1, height = rect.z1 - rect.z0 + 1;
    const int outerCount = shared.zOuter ? height : width, innerCount = shared.zOuter ? width : height;
    for (int a = 0; a < outerCount; ++a)
      for (int b = 0; b < innerCount; ++b) {
        int x, z;
        if (shared.zOuter) {
          z = shared.zDown ? rect.z1 - a : rect.z0 + a;
          x = shared.xDown ? rect.x1 - b : rect.x0 + b;
        } else {
          x = shared.xDown ? rect.x1 - a : rect.x0 + a;
          z = shared.zDown ? rect.z1 - b : rect.z0 + b;
        }
        jobs.Add(std::make_unique<::DrawClutter>(jobs.Size(), shared, x, z));
      }
  }
  {
    PROFILE_SCOPE(recCB, "land");
    const int workers = std::min(GetJobManager().MicroJobThreadCount(), MicroJobBatch::MaxRanges - 1);
    GEngine->BeginCBRecording(std::min(workers + 1, GEngine->GetMaxCBCount()), jobs.Size());
    MicroJobs::Run(nullptr, 0, jobs.Items(), jobs.Size());
    GEngine->EndCBRecording();
  }
  jobs.Clear();
}

// ---- preloading ----

namespace {

// Whether the texture's data is in memory: its bank has a mipmap level of
// it.
bool ClutterTextureLoaded(Texture &texture) {
  AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr;
  if (!bank) return true;
  const MipmapState state = bank->GetMipmapState(&texture);
  return state.level >= 0 && state.level < texture.MipmapCount();
}

} // namespace

bool Landscape::PreloadClutter(const Vector3P &position, float radius, bool verbose) {
  const float grid = ClutterTerrainGridSetting(_world);
  if (grid >= World::ClutterTerrainGridLimit) return true;

  if (_layerMaskCache) {
    const float l = _landGrid;
    const int last = _landRange - 1;
    const int x0 = std::max(0, RoundToInt((position.X() - radius) / l - 0.5f));
    const int x1 = std::min(last, RoundToInt((position.X() + radius) / l + 0.5f));
    const int z0 = std::max(0, RoundToInt((position.Z() - radius) / l - 0.5f));
    const int z1 = std::min(last, RoundToInt((position.Z() + radius) / l + 0.5f));
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) {
        TexMaterial *material = GetMaterial(z, x);
        if (!material) continue;
        bool ready = false;
        _layerMaskCache->Get(material, false, ready);
        if (!ready) {
          if (verbose) LogDebugLine("  not done, layer mask %d,%d", x, z);
          return false;
        }
      }
  }

  const float distance = ClutterDrawDistance(grid, _clutterDist);
  if (_clutterCache && GScene) {
    GridRect rect;
    GScene->GetViewRectangle(rect, distance, _landGrid);
    _clutterCache->Update(*this, rect.x0, rect.x1, rect.z0, rect.z1, distance);
  }

  bool ready = true;
  if (_noiseTexture && !ClutterTextureLoaded(*_noiseTexture)) {
    ready = false;
    if (verbose) LogDebugLine("  not done, noise texture");
  }
  if (_clutterCache)
    for (const ClutterInfo *type : _clutterCache->PresentTypes()) {
      LODShape *model = type->_shape;
      if (!model || model->NLevels() <= 0) continue;
      ShapeUsedLock level(model, 0);
      if (!level) continue;
      if (level->PrepareTextures(PreloadTextureDistance * PreloadTextureDistance) > 0) {
        if (verbose) LogDebugLine("  not done, clutter %s texture", model->GetName());
        ready = false;
      }
    }
  return ready;
}
