// Preloading the scene around the camera: the synchronous preload behind
// the loading screen, the asynchronous one the frames of a network game
// step, the readiness tests of the camera's object, the sky and the land
// squares, and the short background preload of every frame.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <utility>

#include "El/Common/highResTimer.hpp"
#include "El/Common/timeManager.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "El/Math/fastScalar.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/globalAlive.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/ambientLife.hpp"
#include "lib/World/progress.hpp"
#include "lib/World/world.hpp"

namespace {
// Null until SetPreloadHandlerRunner installs a hook; RunPreloadHandler tests it, so a preload
// works without one.
World::PreloadHandlerRunner GPreloadHandlerRunner = nullptr;

// Both the blocking and the stepped preload begin at this radius and grow it by 1.2 after each
// pass that finds everything loaded. With a target of 600 m the radii run 100, 120, 144 up to
// about 516, then 600, so ten growths are needed.
constexpr float PreloadStartRadius = 100.0f;
// A floor for the target distance. IsScenePreloaded also uses it as a cap, so that test works with
// 600 m even when the target is farther.
constexpr float PreloadMinTarget = 600.0f;
constexpr float PreloadMaxPassTime = 0.2f;
constexpr float PreloadScriptTime = 0.05f;
constexpr float PreloadQuality = 0.2f;
// The time the map wait without a request gives the scene's preload (s).
constexpr float MapWaitPreloadLimit = 0.045f;
constexpr const char *PreloadProgressLine = "  %.1f: loaded %g m of %g m";
constexpr const char *PreloadLockingLine = " Not done:Locking object around camera, %d left (of %d)";
constexpr const char *PreloadSyncSummary = "Sync preload time: %g (limit %g) %s, loaded %g m of %g m";
constexpr const char *PreloadAsyncSummary = "Async preload time: %g %s, loaded %g m of %g m";

const char *PreloadDoneText(bool done) { return done ? "Done" : "Not done"; }

// Logs the radius when it has grown past 1.5 x the last logged one or that
// one + 300 m, whichever comes first.
void PreloadReportRadius(float seconds, float radius, float target, float &lastReported) {
  // The smaller threshold wins: after a report at 100 m the next comes above 150 m, after one at
  // 800 m above 1100 m. The two rules meet at 600 m. Callers start lastReported at 0, so the first
  // radius is reported at once.
  if (radius > std::min(lastReported * 1.5f, lastReported + 300.0f)) {
    LogDebugLine(PreloadProgressLine, double(seconds), double(radius), double(target));
    lastReported = radius;
  }
}

// The application time plus the limit in ms, saturating at the largest
// 32-bit time for a huge or non-finite limit.
int32_t PreloadDeadlineAfter(int32_t now, float limit) {
  const double ms = double(limit) * 1000.0;
  // The test is negated so that a NaN limit, for which every comparison is false, also ends here
  // and gives the largest time instead of an undefined conversion to int.
  if (!(ms < double(INT32_MAX) - double(now))) return INT32_MAX;
  if (ms < double(INT32_MIN) - double(now)) return INT32_MIN;
  return int32_t(double(now) + ms);
}

// The hook gets false before loading starts and true once it has ended.
void RunPreloadHandler(bool finished, float maxTime) {
  if (GPreloadHandlerRunner) GPreloadHandlerRunner(finished, maxTime);
}

// The per-pass lists the scene fills and processes, cleared when the pass
// ends on any path.
class PreloadPass {
public:
  PreloadPass() {
    if (GScene) GScene->ProcessPreloadLists(_lists);
  }
  // Runs at the end of each loop turn in the blocking preload, on its breaks, and on every return
  // from the stepped one.
  ~PreloadPass() { _lists.Clear(); }
  PreloadPass(const PreloadPass &) = delete;
  PreloadPass &operator=(const PreloadPass &) = delete;

private:
  ScenePreloadLists _lists;
};
} // namespace

// After the swap the parameter holds the previous hook, so the caller gets it back and can restore
// it later.
World::PreloadHandlerRunner World::SetPreloadHandlerRunner(PreloadHandlerRunner runner) {
  std::swap(GPreloadHandlerRunner, runner);
  return runner;
}

void World::RunPreloadFinishedHandler(float timeLimit) { RunPreloadHandler(true, timeLimit); }

void World::SimulateMapWait() {
  // Zero means no wait is set. The preload's own deadline takes precedence over the map's closing
  // deadline.
  const int32_t until = _mapWaitUntil != 0 ? _mapWaitUntil : _mapCloseDeadline;
  if (until == 0) return;
  bool done;
  // The request is held: its step may run script code that replaces it.
  if (Ref<PreloadAsyncState> request = _mapPreloadRequest) done = PreloadAsync(*request);
  else done = IsScenePreloaded(MapWaitPreloadLimit);
  // The difference is taken in 64 bits because two 32-bit times far apart could overflow. Reaching
  // the deadline ends the wait even if loading has not finished.
  if (!done && int64_t(GetAppTimeMs()) - until >= 0) done = true;
  if (!done) return;
  _showMap = false;
  _mapWaitUntil = _mapCloseDeadline = 0;
  SetNotFreezeDisplay(nullptr);
  // The member is emptied before the handler runs, so a new request made by script code inside the
  // handler is not wiped out afterwards.
  Ref<PreloadAsyncState> request = std::exchange(_mapPreloadRequest, Ref<PreloadAsyncState>());
  if (request && request->flag != 0) RunPreloadFinishedHandler(request->timeLimit);
}

double World::PreloadClock() const { return double(GetGlobalTimerTicks()) * GlobalHighResTimer().SecondsPerTick(); }

float World::TerrainViewDistance() const { return GScene ? GScene->GetViewDistance() : GVisibleDistance; }

// The farthest of the object view distance, the shadow reach and the 600 m floor. With near
// details, objects at 400 m and shadows at 500 m, the reach is 500 + 500 = 1000 m and wins; with
// shadows at 50 m it is 150 m and the floor decides.
float World::PreloadTargetDistance() const {
  float distance = GObjectViewDistance;
  if (GScene && GScene->GetNearDetailCount() > 0)
    distance = std::max(distance, std::max(100.0f, GShadowDistance) + GShadowDistance);
  return std::max(distance, PreloadMinTarget);
}

LandSquareRect World::PreloadSquares(const Vector3P &position) const {
  if (!GLandscape) return LandSquareRect{};
  const float grid = GLandscape->GetLandGrid();
  const int range = GLandscape->GetLandRange();
  const float r = TerrainViewDistance();
  // The rectangle is clamped to the grid: a camera far outside the map
  // would otherwise ask for millions of squares.
  auto edge = [grid, range](float value) {
    // The half square added at each edge turns rounding into whole squares with an exclusive end.
    // With a grid of 40, x = 1010 and r = 600, the edges 390 and 1630 give 9.75 and 40.75, so
    // squares 10 up to but not including 41. Clamping comes before the conversion because an
    // out-of-range double has no defined int value.
    const double rounded = std::nearbyint(double(value) / grid);
    return int(std::clamp(rounded, 0.0, double(range)));
  };
  return LandSquareRect{edge(position.X() - r - 0.5f * grid), edge(position.X() + r + 0.5f * grid),
                        edge(position.Z() - r - 0.5f * grid), edge(position.Z() + r + 0.5f * grid)};
}

void World::PreloadAroundCameraDefault() {
  if (GScene) AmbLife().Reset(GScene->GetCameraPosition());
  PreloadAroundCamera(DefaultPreloadLimit);
}

void World::PrepareMissionRun(bool preload) {
  _enableEndDialog = true;
  if (preload) PreloadAroundCameraDefault();
}

// Mode 0 only stores a request, which SimulateMapWait then steps; any other mode blocks here until
// everything is loaded or the limit has passed.
void World::PreloadAroundCamera(float limit) {
  // Recorded before the early return, so calls that find no camera count too.
  _cameraPreloads.Add(limit);
  Camera *camera = GScene ? GScene->GetCamera() : nullptr;
  // Without a camera on an object there is nothing to load around yet: a
  // pending preload stays pending.
  if (!camera || !_cameraOn) return;
  _cameraPreloadPending = false;
  LogDebugLine("<ignore>");
  _lastSimulationEnabled = false;
  // The hook may run script code that deletes the camera's object or ends
  // the mission: the object is held for the preload and _cameraOn read
  // again afterwards.
  Ref<Object> cameraObject = _cameraOn;
  RunPreloadHandler(false, limit);
  cameraObject = _cameraOn;

  Ref<ProgressDisplay> screen = _loadingScreen;
  if (!screen) screen = new ProgressDisplay(RString(ProgressDisplayResource), LocalizeStringByName("STR_LOADING"));

  if (_mode == 0) {
    SetNotFreezeDisplay(screen);
    const int32_t now = GetAppTimeMs();
    _mapWaitUntil = PreloadDeadlineAfter(now, limit);
    Ref<PreloadAsyncState> state(new PreloadAsyncState);
    state->step = 0;
    state->deadline = PreloadDeadlineAfter(now, limit);
    // A nonzero flag makes SimulateMapWait run the finished handler, the counterpart of the call
    // made above.
    state->flag = 1;
    state->timeLimit = limit;
    _mapPreloadRequest = state;
    return;
  }

  Engine *engine = _engine ? _engine : GEngine;
  SetFrameNumber(GetFrameNumber() + 1);
  SetupCamera(engine, 0);
  // A request left from an earlier call is dropped, since this path does the loading itself.
  _mapPreloadRequest = nullptr;

  const float target = PreloadTargetDistance();
  const float passTime = std::min(limit, PreloadMaxPassTime);
  const double start = PreloadClock();
  float radius = PreloadStartRadius, lastReported = 0;
  bool done = false;

  // The closing steps run however the loop ends.
  struct Finish {
    World &world;
    Engine *engine;
    const double start;
    const float limit, target;
    // Held by reference, like the radius, so the destructor logs the final values. Both locals are
    // declared before this object and therefore outlive it.
    const bool &done;
    const float &radius;
    Ref<Progress> progress;
    BudgetScope budget{GlobalBudget::NoCategory};
    ~Finish() {
      LogDebugLine(PreloadSyncSummary, world.PreloadClock() - start, double(limit), PreloadDoneText(done), double(radius),
                   double(target));
      // Released by hand because members are destroyed only after the destructor's body, which
      // would be after the handler has run.
      progress = nullptr;
      RunPreloadHandler(true, limit);
      if (engine && engine->TextBank()) engine->TextBank()->PreloadNotify(0);
      LogDebugLine("</ignore>");
    }
  } finish{*this, engine, start, limit, target, done, radius, Ref<Progress>()};
  finish.progress = StartProgress(false, screen.GetRef());
  // The total is the limit in seconds and each pass adds the time it took, so progress measures
  // time spent, not metres loaded.
  if (finish.progress) finish.progress->AddTotal(limit);

  if (GLandscape) GetLockedLandRegion().SetRequested(PreloadSquares(camera->Position()));

  double lastPass = start;
  for (;;) {
    const double now = PreloadClock();
    if (finish.progress) finish.progress->Add(float(now - lastPass));
    lastPass = now;
    if (Progress *current = CurrentProgress()) current->Refresh();
    // Leaves the loop with done still false; the closing steps run all the same.
    if (engine && engine->InitDraw(true) == 0) break;
    GlobalAlive();
    GGlobalBudget().NewFrame(passTime);
    SimulateScripts(0, PreloadScriptTime);
    PrepareDraw(GetCameraInsideObject(), true, radius);
    PreloadPass pass;
    if (engine) {
      engine->BeforeDraw();
      if (engine->TextBank()) engine->TextBank()->StartFrame();
    }
    // Reasons are logged only in the last second: with a limit of 15 s, from just after 14 s on. A
    // limit below one second logs them from the first pass.
    const bool verbose = limit - float(PreloadClock() - start) < 1.0f;
    // Read again in each pass because the scripts simulated above may have changed the camera's
    // object.
    Object *on = _cameraOn.GetRef();
    // Both tests are called before their results are combined, so a missing object does not keep
    // the sky from being checked.
    const bool cameraReady = PreloadCameraObject(verbose);
    const bool skyReady = PreloadSky(verbose);
    if (cameraReady && skyReady && GLandscape &&
        GLandscape->PreloadData(camera->Position(), radius, passTime, PreloadQuality, on, true, FLT_MAX, verbose,
                                nullptr, -1.0f)) {
      // Done needs a successful pass at the full target radius; growing to the target is not
      // enough.
      if (radius >= target) {
        done = true;
      } else {
        PreloadReportRadius(float(PreloadClock() - start), radius, target, lastReported);
        radius = std::min(radius * 1.2f, target);
      }
    } else if (cameraReady && skyReady && !GLandscape) {
      done = true;
    }
    LockedLandRegion &region = GetLockedLandRegion();
    region.Step();
    // Squares still to be locked take back a finished result, so the loop continues at the target
    // radius until the region is complete.
    if (const int64_t left = region.SquaresLeft(); left > 0) {
      done = false;
      if (verbose) {
        const LandSquareRect &r = region.GetRect();
        const int64_t all = int64_t(r.xEnd - r.xBeg) * (r.zEnd - r.zBeg);
        LogDebugLine(PreloadLockingLine, int(std::min<int64_t>(left, INT32_MAX)), int(std::min<int64_t>(all, INT32_MAX)));
      }
    }
    if (done) break;
    // Tested after the work, so even a zero limit gets one pass, and a pass that completes late
    // still counts as done.
    if (PreloadClock() - start >= double(limit)) break;
  }
  (void)cameraObject;
}

// Each call does one step: 0 prepares, 1 loads and repeats, 2 notifies and returns true. Without a
// camera or its object it returns true at once, so the caller stops waiting.
bool World::PreloadAsync(PreloadAsyncState &state) {
  Camera *camera = GScene ? GScene->GetCamera() : nullptr;
  if (!camera || !_cameraOn) return true;
  Engine *engine = _engine ? _engine : GEngine;
  switch (state.step) {
  case 0:
    LogDebugLine("<ignore>");
    SetFrameNumber(GetFrameNumber() + 1);
    SetupCamera(engine, 0);
    state.step = 1;
    state.distance = PreloadStartRadius;
    state.lastReported = 0;
    return false;
  case 1: {
    const float target = PreloadTargetDistance();
    BudgetScope budget(GlobalBudget::NoCategory);
    PrepareDraw(GetCameraInsideObject(), true, state.distance);
    PreloadPass pass;
    if (engine) {
      engine->BeforeDraw();
      if (engine->TextBank()) engine->TextBank()->StartFrame();
    }
    GetLockedLandRegion().Step();
    const int32_t now = GetAppTimeMs();
    const bool verbose = int64_t(state.deadline) - now < 1000;
    const bool passed = now >= state.deadline;
    const float toDeadline = float(int64_t(state.deadline) - now) / 1000.0f;
    const bool cameraReady = PreloadCameraObject(verbose);
    const bool skyReady = PreloadSky(verbose);
    const bool ready = cameraReady && skyReady &&
                       (!GLandscape || GLandscape->PreloadData(camera->Position(), state.distance, PreloadQuality,
                                                               PreloadQuality, _cameraOn.GetRef(), true, FLT_MAX,
                                                               verbose, nullptr, -1.0f));
    bool done = false;
    if (ready && state.distance < target) {
      PreloadReportRadius(toDeadline, state.distance, target, state.lastReported);
      state.distance = std::min(state.distance * 1.2f, target);
      // Before the deadline the next call tries the larger radius. After it, control falls through
      // to the closing step with done still false.
      if (!passed) return false;
    } else if (ready) {
      done = true;
    } else if (!passed) {
      return false;
    }
    state.step = 2;
    LogDebugLine(PreloadAsyncSummary, double(toDeadline), PreloadDoneText(done), double(state.distance), double(target));
    return false;
  }
  case 2:
    if (engine && engine->TextBank()) engine->TextBank()->PreloadNotify(1);
    state.step = 3;
    return true;
  default:
    return false;
  }
}

bool World::IsScenePreloaded(float limit) {
  Camera *camera = GScene ? GScene->GetCamera() : nullptr;
  if (!camera) return true;
  if (!PreloadCameraObject(false)) return false;
  if (GLandscape && !GLandscape->PreloadData(camera->Position(), std::min(PreloadTargetDistance(), PreloadMinTarget), limit,
                                             PreloadQuality, nullptr, true, FLT_MAX, false, nullptr, -1.0f))
    return false;
  return PreloadSky(false);
}

namespace {
// Whether the level of the model is loaded (asking for it) and its textures
// ready; logs which is missing when verbose.
bool PreloadLevelReady(LODShape *shape, int level, bool verbose) {
  // A missing shape or a level outside the model counts as ready; otherwise a preload would wait
  // for something that can never load.
  if (!shape || level < 0 || level == LODShape::NoLevel || level >= shape->NLevels()) return true;
  if (!shape->CheckLevelLoaded(level, true)) {
    if (verbose) LogDebugLine("  not done, shape %s:%d", shape->GetName(), level);
    return false;
  }
  if (GScene && !GScene->AreTexturesReady(shape, level, 0)) {
    if (verbose) LogDebugLine("  not done, textures of %s:%d", shape->GetName(), level);
    return false;
  }
  return true;
}
} // namespace

bool World::PreloadCameraObject(bool verbose) {
  Object *object = _cameraOn.GetRef();
  if (!object) return true;
  bool ready = true;
  if (LODShape *shape = object->GetShape()) {
    const int current = object->GetCameraLevel();
    if (current != 0) ready = PreloadLevelReady(shape, current, verbose) && ready;
    // The call stands before the && so that level 0 is asked for even when the current level is
    // not ready.
    ready = PreloadLevelReady(shape, 0, verbose) && ready;
  }
  if (auto *entity = dynamic_cast<EntityAI *>(object)) {
    // The inside view of the crew position the controlling brain takes.
    if (GetControllingBrain(object) && !entity->IsViewReady(0, 1)) {
      if (verbose) LogDebugLine("  not done, inside view");
      return false;
    }
  }
  return ready;
}

bool World::PreloadSky(bool verbose) {
  if (!GLandscape || GLandscape->AreLandscapeModelsReady()) return true;
  if (verbose) LogDebugLine("  not done, sky and clouds");
  return false;
}

bool World::PreloadLandscapeNearCamera(float limit) {
  if (!GLandscape || !GScene) return true;
  // With objects at 1000 m and terrain at 3000 m the radius is 300 m; when the smaller distance is
  // under 500 m, the 150 m floor applies.
  const float radius = std::max(150.0f, 0.3f * std::min(GObjectViewDistance, TerrainViewDistance()));
  const float quality = InterpolateClamped(limit, 0, 0.01f, 1.0f, 0.25f);
  return GLandscape->PreloadData(GScene->GetCameraPosition(), radius, limit, quality, _cameraOn.GetRef(), false,
                                 FLT_MAX, false, nullptr, -1.0f);
}

void World::PreloadBackground(float remaining) {
  const float limit = BackgroundPreloadTime(remaining);
  if (limit > 0) PreloadLandscapeNearCamera(limit);
}

bool World::AreLandSquaresReady(int x0, int x1, int z0, int z1, bool request) {
  if (!GLandscape) return true;
  const int range = GLandscape->GetLandRange();
  // The ends are exclusive and the part outside the map needs no loading: x from -5 to 3 checks
  // squares 0, 1 and 2.
  x0 = std::clamp(x0, 0, range), x1 = std::clamp(x1, 0, range);
  z0 = std::clamp(z0, 0, range), z1 = std::clamp(z1, 0, range);
  if (GetLockedLandRegion().IsReady(LandSquareRect{x0, x1, z0, z1})) return true;
  // Without a request the locked region alone decides. With one, squares are asked for in order
  // and the first that is not ready ends the call, so later calls get further.
  if (!request) return false;
  for (int z = z0; z < z1; ++z)
    for (int x = x0; x < x1; ++x)
      if (GLandscape->ObjectListReady(LockedLandRegion::RequestPriority, x, z) == 0) return false;
  return true;
}
