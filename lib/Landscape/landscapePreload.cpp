// Preloading around a position: the models of the static objects in range
// are gathered by distance level, then the entities, the terrain, the land
// squares and the gathered models are checked, each asking for what it
// lacks, until everything is ready or the call's time runs out.
#include <cfloat>
#include <cmath>

#include "El/Common/highResTimer.hpp"
#include "El/Common/perfLog.hpp"
#include "El/Common/timeManager.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Landscape/landCache.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/landscapeWalks.hpp"
#include "lib/Objects/animatedLevel.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Landscape/preloadState.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/World/world.hpp"

namespace {

// The budget category the object lists are charged to.
constexpr int PreloadBudgetCategory = 3;
constexpr int PreloadListPriority = 5000;
constexpr int PreloadTypePriority = 5000;
constexpr int PreloadFailureAllowance = 10;
// Moves and range changes up to this many metres keep the last gathering.
constexpr float PreloadRegatherDistance = 5.0f;
constexpr uint32_t GatherAllDoneDelayMs = 5000;
constexpr uint32_t GatherManyLeftDelayMs = 200;
constexpr uint32_t GatherFewLeftDelayMs = 500;
constexpr int GatherManyLeft = 10;
// Time limits up to this leave no room for the checks.
constexpr float PreloadMinTimeLimit = 0.001f;
constexpr float PreloadClutterRangeFactor = 1.2f;
// The land squares' check reaches this many land grids past their centres.
constexpr float PreloadSquareReach = 0.75f;
constexpr const char *PreloadSource = "landscapePreload";
constexpr int MaxRangeAssertLine = 1;
// Keep times are held in 32-bit milliseconds.
constexpr double MaxKeepTimeMs = 1073741824.0;

// The time limit and the failures of one call, and its log lines.
class PreloadPass {
public:
  PreloadPass(float timeLimit, bool verbose)
      : _timer(GetPreloadTimer()), _start(_timer.GetTicks()), _timeLimit(timeLimit), _verbose(verbose) {}

  bool TimeOut() const { return _timer.GetSecondsSince(_start) >= _timeLimit; }
  bool AllowanceLeft() const { return _allowance > 0; }
  float TimeLimit() const { return _timeLimit; }

  // A missing piece: costs one of the allowance and makes the answer false.
  void Fail() {
    --_allowance;
    _result = false;
  }
  void Fail(const char *what, const LODShape *model) {
    Fail();
    if (_verbose) LogDebugLine("  not done, %s %s", what, model ? model->GetName() : "");
  }
  // Makes the answer false without costing the allowance.
  void NotDone(const char *what) {
    _result = false;
    if (_verbose) LogDebugLine("  not done, %s", what);
  }
  bool Verbose() const { return _verbose; }
  bool Result() const { return _result; }

private:
  const HighResTimer &_timer;
  int64_t _start;
  float _timeLimit;
  bool _verbose;
  int _allowance = PreloadFailureAllowance;
  bool _result = true;
};

// The scene's level of the model for the squared distance; nothing to
// draw without a scene.
int PreloadLevel(const LODShape *model, float distance2) {
  return GScene ? GScene->ObjectLevel(model, distance2) : Object::NoLevel;
}

// Checks one level of a model: false (with its failure counted) when the
// level is not there or misses its buffer, textures or, for entities, its
// proxies. level receives the chosen level. An entity's level is animated
// for the checks.
bool PreloadModelLevel(PreloadPass &pass, LODShape *model, float distance2, bool proxies, int &level,
                       Object *entity = nullptr) {
  level = PreloadLevel(model, distance2);
  if (level == Object::NoLevel) return true;
  if (level < 0 || level >= model->NLevels()) {
    pass.Fail("lod level of", model);
    return false;
  }
  ShapeUsedLock lock(model, level);
  // Its animated textures and bones decide what is drawn.
  const AnimatedLevelScope animated(lock ? entity : nullptr, lock.GetShape(), level, distance2);
  if (!GScene->IsVertexBufferReady(model, level)) {
    pass.Fail("vbuffer on", model);
    return false;
  }
  if (!GScene->AreTexturesReady(model, level, distance2)) {
    pass.Fail("texture on", model);
    return false;
  }
  if (proxies && !GScene->AreProxiesReady(entity, model, level, distance2)) {
    pass.Fail("proxy on", model);
    return false;
  }
  return true;
}

bool WithinShadowDistance(float distance2) { return distance2 <= GShadowDistance * GShadowDistance; }

// The model's shadow data for the squared distance, within the shadow
// distance.
bool PreloadShadow(PreloadPass &pass, LODShape *model, float distance2) {
  if (!GScene || !WithinShadowDistance(distance2) || GScene->IsShadowReady(model, distance2)) return true;
  pass.Fail();
  return false;
}

uint32_t KeepTimeMs(float keepTime) {
  double ms = double(keepTime) * 1000.0;
  if (!(ms > 0)) return 0;
  if (ms > MaxKeepTimeMs) ms = MaxKeepTimeMs;
  return uint32_t(std::nearbyint(ms));
}

// Whether the application time now has passed the time t.
bool TimeReached(uint32_t now, uint32_t t) { return int32_t(now - t) >= 0; }

} // namespace

bool Landscape::PreloadData(const Vector3P &position, float range, float timeBudget, float quality,
                            const Object *exclude, bool noDelay, float keepTime, bool verbose,
                            const Vector3P *viewer, float viewFactor) {
  if (!_objectListCache || !_preloadState) return true;
  if (GEngine && !GEngine->CanPreload()) return true;

  // The item: the main one, or the request of the position.
  PreloadDataState &state = *_preloadState;
  const uint32_t now = uint32_t(GetAppTimeMs());
  int requestIndex = -1;
  Ref<PreloadDataStateItem> item;
  if (keepTime == FLT_MAX) {
    item = &state.MainItem();
  } else {
    AutoArray<PreloadRequest> &requests = state.Requests();
    requestIndex = state.FindNearest(position);
    if (requestIndex < 0) {
      PreloadRequest request;
      request.position = position;
      request.expireTime = now + KeepTimeMs(keepTime);
      request.item = new PreloadDataStateItem();
      requestIndex = requests.Add(request);
    } else if (requests[requestIndex].done || !TimeReached(requests[requestIndex].expireTime, now)) {
      requests.Delete(requestIndex);
      return true;
    }
    item = requests[requestIndex].item;
  }

  PROFILE_SCOPE(preLd, "land");
  float timeLimit = GGlobalBudget().GetAvailable(PreloadBudgetCategory);
  if (timeBudget < timeLimit) timeLimit = timeBudget;
  PreloadPass pass(timeLimit, verbose);

  PreloadContext context;
  context.position = viewer ? *viewer : GEngine ? GEngine->GetDefaultPoint() : VZero;
  const Vector3P look = position - context.position;
  context.direction = look.SquareSize() > 0 ? look.Normalized() : VForward;
  context.viewFactor = viewFactor;
  context.coneCos = 2;
  if (viewFactor > 0 && GEngine) {
    const double diagonal = std::sqrt(double(GEngine->FovLeft()) * GEngine->FovLeft() +
                                      double(GEngine->FovTop()) * GEngine->FovTop());
    context.coneCos = float(std::cos(std::atan(double(viewFactor) * diagonal)));
  }
  context.lodFactor = 2 * quality + 1;
  context.lodOffset = 20 * quality;
  const float range2 = range * range;

  // Gathering.
  if (item->position.Distance2(position) > PreloadRegatherDistance * PreloadRegatherDistance ||
      range > item->radius + PreloadRegatherDistance || TimeReached(now, item->nextGatherTime)) {
    PROFILE_SCOPE(preRc, "land");
    item->Clear();
    item->position = position;
    item->radius = range;
    const int x0 = std::max(RoundToIntD((double(position.X()) - range) * _invLandGrid - 0.5), 0);
    const int z0 = std::max(RoundToIntD((double(position.Z()) - range) * _invLandGrid - 0.5), 0);
    const int x1 = std::min(RoundToIntD((double(position.X()) + range) * _invLandGrid - 0.5), _landRange - 1);
    const int z1 = std::min(RoundToIntD((double(position.Z()) + range) * _invLandGrid - 0.5), _landRange - 1);
    // Squares not reached in time and squares whose list is not ready are
    // left for the next gathering.
    const int width = std::max(x1 - x0 + 1, 0);
    int left = std::max(z1 - z0 + 1, 0) * width;
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) {
        if (pass.TimeOut()) goto gathered;
        --left;
        if (!ObjectListReady(PreloadListPriority, x, z)) {
          ++left;
          continue;
        }
        const ObjectListFull *list = _objects(x, z);
        if (!list) continue;
        for (int i = 0; i < list->Size(); ++i) {
          Object *object = (*list)[i];
          LODShapeWithShadow *model = object->GetShape();
          if (!model || !object->GetStatic()) continue;
          const float distance2 = object->Position().Distance2(position);
          if (distance2 > range2) continue;
          PreloadRequestEntry entry;
          entry.shape = model;
          entry.type = const_cast<EntityType *>(object->GetType());
          item->Level(PreloadDataStateItem::LevelOf2(distance2)).Add(entry);
        }
      }
  gathered:
    item->nextGatherTime = left == 0   ? now + GatherAllDoneDelayMs
                           : noDelay    ? now
                           : left >= GatherManyLeft ? now + GatherManyLeftDelayMs
                                                    : now + GatherFewLeftDelayMs;
    item->Trim();
  }

  if (pass.TimeLimit() <= PreloadMinTimeLimit) return false;

  const float clutterRange = std::min(range, PreloadClutterRangeFactor * _clutterDist);
  if (!ClutterReady(position, clutterRange, verbose)) {
    pass.NotDone("ground clutter");
    return false;
  }

  {
    // The entities near the position.
    PROFILE_SCOPE(preLV, "land");
    if (_world) {
      const EntityListView lists[] = {_world->Vehicles(), _world->FastVehicles(), _world->SlowVehicles(),
                                      _world->VerySlowVehicles(), _world->Animals()};
      bool timeOut = false;
      for (const EntityListView &entities : lists) {
        for (int i = 0; i < entities.Size() && !timeOut; ++i) {
          Object *entity = entities[i];
          if (!entity || entity == exclude || !pass.AllowanceLeft()) continue;
          LODShapeWithShadow *model = entity->GetShape();
          if (!model || entity->GetStatic()) continue;
          const float distance2 = entity->Position().Distance2(position);
          if (distance2 > range2) continue;
          if (pass.TimeOut()) {
            timeOut = true;
            break;
          }
          const float lodDistance2 = context.LodDistance2(entity->Position(), std::sqrt(distance2));
          int level;
          if (!PreloadModelLevel(pass, model, lodDistance2, true, level, entity)) continue;
          if (level != Object::NoLevel) PreloadShadow(pass, model, lodDistance2);
        }
        if (timeOut) break;
      }
    }
    if (pass.TimeOut()) {
      pass.NotDone("time");
      return false;
    }
    // The terrain segments covering the range, while the engine takes them.
    const GridRect segments = GetSegmentRect(position, range);
    const int step = _landCache ? _landCache->GetSegmentSize() : LandCache::InitialSegmentSize;
    for (int z = segments.z0; z < segments.z1; z += step)
      for (int x = segments.x0; x < segments.x1; x += step) {
        if (pass.TimeOut()) {
          if (pass.Verbose()) LogDebugLine("  not done, terrain at %d,%d", x, z);
          return false;
        }
        if (!PrepareSegment(x, z, position)) {
          pass.Fail();
          return false;
        }
      }
  }

  {
    // The land squares in rings around the position's square.
    PROFILE_SCOPE(preLG, "land");
    const int cx = RoundToIntD(double(position.X()) * _invLandGrid - 0.5);
    const int cz = RoundToIntD(double(position.Z()) * _invLandGrid - 0.5);
    const int maxRange = RoundToIntD(double(range) * _invLandGrid + 1.5);
    if (maxRange < 0) FailedAssertion(PreloadSource, MaxRangeAssertLine, "maxRange>=0");
    for (int ring = 0; ring <= maxRange && pass.AllowanceLeft(); ++ring)
      for (int z = cz - ring; z <= cz + ring && pass.AllowanceLeft(); ++z)
        for (int x = cx - ring; x <= cx + ring && pass.AllowanceLeft(); ++x) {
          if (std::abs(x - cx) < ring && std::abs(z - cz) < ring) continue;
          if (x < 0 || z < 0 || x >= _landRange || z >= _landRange) continue;
          if (pass.TimeOut()) return false;
          const Vector3P centre((float(x) + 0.5f) * _landGrid, 0, (float(z) + 0.5f) * _landGrid);
          const float distance = std::max(centre.DistanceXZ(position) - PreloadSquareReach * _landGrid, 0.0f);
          if (distance > range) continue;
          if (!TerrainSquareReady(x, z, distance * context.lodFactor + context.lodOffset) ||
              !ObjectListReady(PreloadListPriority, x, z))
            pass.Fail();
        }
    if (!pass.AllowanceLeft()) return false;
  }

  {
    // The gathered models, nearest levels first.
    PROFILE_SCOPE(preLS, "land");
    for (int i = 0; i < PreloadDataStateItem::LevelCount && pass.AllowanceLeft(); ++i) {
      const float distance2 = GDistanceLevels.Level2(i);
      const AutoArray<PreloadRequestEntry> &entries = item->Level(i);
      for (int e = 0; e < entries.Size(); ++e) {
        if (!pass.AllowanceLeft()) break;
        if (pass.TimeOut()) return false;
        const PreloadRequestEntry &entry = entries[e];
        int level;
        if (!PreloadModelLevel(pass, entry.shape, distance2, false, level)) continue;
        if (level == Object::NoLevel) continue;
        if (entry.type && !entry.type->PreloadShape(PreloadTypePriority, distance2)) {
          pass.Fail();
          continue;
        }
        PreloadShadow(pass, entry.shape, distance2);
      }
    }
  }

  if (pass.Result() && requestIndex >= 0) state.Requests()[requestIndex].done = true;
  return pass.Result();
}
