#pragma once
// What the clutter drawing tests share: an engine that records the command
// buffers and level requests from any thread, clutter drawing objects that
// record the batches they are given (by the job that gave them), a scene
// whose camera, rectangle, lights, light factor and main light the test
// sets, and a landscape whose clutter cache the test fills by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "El/Multicore/jobs.hpp"
#include "Es/Platform/sysSync.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Clutter/clutterCache.hpp"
#include "lib/Clutter/clutterTypes.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Landscape/landSegmentBase.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/lights.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"
#include "tests/lib/Engine/stubTexture.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"

namespace clutterdrawtest {

// The job whose command buffer the calling thread records (-1: none).
inline thread_local int currentJob = -1;

// One command buffer: the job, the worker that recorded it and its label.
struct RecordedBuffer {
  int job = -1, worker = -1, reserved = 0;
  std::string label;
  bool operator==(const RecordedBuffer &o) const {
    return job == o.job && worker == o.worker && reserved == o.reserved && label == o.label;
  }
};

class ClutterDrawEngine : public enginetest::RecordingEngine {
public:
  void BeginCBRecording(int32_t buffers, int32_t jobs) override {
    std::lock_guard<std::mutex> lock(mutex);
    recordings.push_back({buffers, jobs});
  }
  void EndCBRecording() override {
    std::lock_guard<std::mutex> lock(mutex);
    ++recordingsEnded;
  }
  int32_t StartCB(int32_t task, int32_t index, int32_t reserved) override {
    std::lock_guard<std::mutex> lock(mutex);
    currentJob = task;
    buffers[task] = RecordedBuffer{task, index, reserved, ""};
    workersSeen.push_back(index);
    return 0;
  }
  void StopCB(int32_t, int32_t index, const char *label) override {
    std::lock_guard<std::mutex> lock(mutex);
    buffers[index].label = label ? label : "";
    currentJob = -1;
  }
  int32_t GetMaxCBCount() const override { return maxBuffers; }
  VertexBuffer *CreateVertexBuffer(const Shape &level, int kind, int) override {
    std::lock_guard<std::mutex> lock(mutex);
    requested.push_back({&level, kind});
    return nullptr;
  }

  std::mutex mutex;
  int32_t maxBuffers = 32;
  std::vector<std::pair<int, int>> recordings;
  int recordingsEnded = 0;
  std::map<int, RecordedBuffer> buffers;
  std::vector<int> workersSeen;
  std::vector<std::pair<const Shape *, int>> requested;
};

// One batch a drawing object was given.
struct ClutterBatch {
  const Object *object = nullptr;
  int job = -1, worker = -2, level = -1;
  uint32_t clipFlags = 0;
  int count = 0;
  float distance2 = 0, limit = 0;
  const LightList *lights = nullptr;
  std::vector<ObjectInstanceInfo> records;
};

// The batches of every drawing object, by job; shared by the types of a
// test.
struct ClutterBatches {
  std::mutex mutex;
  std::map<int, std::vector<ClutterBatch>> byJob;
  std::vector<ClutterBatch> All() {
    std::vector<ClutterBatch> all;
    for (auto &[job, batches] : byJob) all.insert(all.end(), batches.begin(), batches.end());
    return all;
  }
};

class RecordingClutter : public GroundClutter {
public:
  RecordingClutter(LODShapeWithShadow *shape, ClutterBatches &batches) : GroundClutter(shape), _batches(batches) {}
  void DrawLevelPrimitives(int cb, int level, uint32_t clipFlags, const DrawParameters &,
                           const ObjectInstanceInfo *instances, int count, float distance2, const LightList &lights,
                           SortObject *, float coveredArea) override {
    ClutterBatch batch;
    batch.object = this;
    batch.job = currentJob;
    batch.worker = cb;
    batch.level = level;
    batch.clipFlags = clipFlags;
    batch.count = count;
    batch.distance2 = distance2;
    batch.limit = coveredArea;
    batch.lights = &lights;
    batch.records.assign(instances, instances + count);
    std::lock_guard<std::mutex> lock(_batches.mutex);
    _batches.byJob[currentJob].push_back(std::move(batch));
  }

private:
  ClutterBatches &_batches;
};

// The scene the landscape draws for: every answer is a field.
class ClutterScene : public SceneDouble {
public:
  Camera *GetCamera() const override { return cameraSet ? const_cast<Camera *>(&view) : nullptr; }
  Vector3P GetCameraPosition() const override { return view.Position(); }
  void GetViewRectangle(GridRect &out, float distance, float cellSize) const override {
    std::lock_guard<std::mutex> lock(mutex);
    rectangleAsked.push_back({distance, cellSize});
    out = rectangle;
  }
  const LightList *GetLightsAt(float x, float z) const override {
    std::lock_guard<std::mutex> lock(mutex);
    lightsAsked.push_back({x, z});
    return noLights ? nullptr : &lights;
  }
  float GetLandShadow(const Vector3P &) const override { return lightFactor; }
  float GetLodFactor() const override { return lodFactor; }

  // Places the camera at the position looking along the direction (near
  // 0.1, far 1000).
  void Look(const Vector3P &position, const Vector3P &direction, float left = 1, float top = 1) {
    view.SetOrient(direction.Normalized(), VUp);
    view.SetPosition(position);
    view.SetPerspective(0.1f, 1000, left, top, 1000, 1000, 1);
    view.UpdateFrustum(GEngine);
    cameraSet = true;
  }

  Camera view;
  bool cameraSet = false;
  GridRect rectangle;
  LightList lights;
  float lightFactor = 1, lodFactor = 1;
  // The light query answers null, as for a cell without a list.
  bool noLights = false;
  mutable std::mutex mutex;
  mutable std::vector<std::pair<float, float>> rectangleAsked, lightsAsked;
};

// A job manager with `workers` micro-job threads until the end of the
// scope (none for 0).
class ClutterWorkers {
public:
  explicit ClutterWorkers(int workers) : _savedMask(Platform::ProcessAffinityMask()) {
    GetJobManager().StopThreads();
    if (workers > 0) {
      ForceProcessAffinity(workers + 1);
      GetJobManager().StartThreads();
      ForceProcessAffinity(0);
      Platform::SetProcessAffinityMask(_savedMask);
    }
  }
  ~ClutterWorkers() { GetJobManager().StopThreads(); }
  ClutterWorkers(const ClutterWorkers &) = delete;
  ClutterWorkers &operator=(const ClutterWorkers &) = delete;

private:
  uint64_t _savedMask;
};

// A model of two resolution levels: a tetrahedron of 4 faces spanning
// (2, 1, 3), then one triangle inside it.
inline std::string TwoLevelModel() {
  p3dwriter::Level fine;
  fine.points = {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, 3}};
  fine.normals = {{0, 1, 0}};
  fine.faces = p3dwriter::TetrahedronFaces();
  fine.resolution = 1;
  p3dwriter::Level coarse = p3dwriter::Triangle();
  coarse.resolution = 2;
  return p3dwriter::WriteFile("MLOD", {fine, coarse});
}

// A landscape of 4 x 4 squares of 50 m over 16 x 16 terrain cells of 12.5 m
// (4 cells a square side) at height 0, with a world, a scene as GScene and
// two clutter types ("grass" and "fern") drawn by recording objects.
class ClutterDrawTest : public ::testing::Test {
protected:
  ClutterDrawTest() {
    EXPECT_TRUE(land().SetDimensions(4, 4, 16, 16, 50));
    LandscapeTestAccess::SetWorld(land(), &world);
    LandscapeTestAccess::SetClutterDist(land(), 100);
    _previousScene = GScene;
    GScene = &scene;
    world.SetViewSettings(1000, 12.5f);
    scope.Write("data\\tuft.p3d", TwoLevelModel());
    model = GShapes().New("data\\tuft.p3d");
    AutoArray<ClutterInfo> &types = LandscapeTestAccess::ClutterTypes(land());
    types.Resize(2);
    const char *names[] = {"grass", "fern"};
    for (int i = 0; i < 2; ++i) {
      ClutterInfo &type = types[i];
      type._name = RStringB(names[i]);
      type._shape = model;
      type._object = new RecordingClutter(model, batches);
      type._drawDistMin = 0, type._drawDistMax = 1000;
      type._swayScaleStart = type._swayScaleFull = 10;
      type._bendScaleStart = type._bendScaleFull = 10;
      type._scaleMin = type._scaleMax = 1;
    }
    scene.Look(Vector3P(75, 2, 10), Vector3P(0, 0, 1));
  }
  ~ClutterDrawTest() override {
    cache().ClearWindSources();
    cache().Clear();
    LandscapeTestAccess::ClutterTypes(land()).Clear();
    LandscapeTestAccess::SetWorld(land(), nullptr);
    GScene = _previousScene;
  }
  Landscape &land() { return *scope.landscape; }
  GroundClutterCache &cache() { return *land().GetClutterCache(); }
  ClutterDrawEngine &engine() { return *scope.engine; }
  ClutterInfo &type(int i) { return LandscapeTestAccess::ClutterTypes(land())[i]; }

public:
  // An item of full reach (L = the clutter distance) standing upright.
  static ClutterInstance Item(const Vector3P &position) {
    ClutterInstance item;
    item.position = position;
    item.random[3] = 255;
    item.normal = Vector3P(0, 1, 0);
    return item;
  }

protected:
  // Lays the grid over squares x0 .. x1 - 1, z0 .. z1 - 1 and files the
  // items in the cells they lie in; every cell of the grid exists.
  void FillGrid(int x0, int z0, int x1, int z1, const std::vector<std::pair<int, ClutterInstance>> &items) {
    cache().SetGrid(x0, z0, x1, z1, 4);
    std::map<std::pair<int, int>, Ref<GroundClutterCacheItem>> cells;
    for (int k = z0 * 4; k < z1 * 4; ++k)
      for (int j = x0 * 4; j < x1 * 4; ++j) cells[{j, k}] = new GroundClutterCacheItem(j, k);
    for (const auto &[t, item] : items) {
      const int j = int(std::floor(item.position.X() / 12.5f)), k = int(std::floor(item.position.Z() / 12.5f));
      cells.at({j, k})->InstancesOf(&type(t)).Add(item);
    }
    for (auto &[key, cell] : cells) {
      cell->UpdateBounds();
      cache().SetGridCell(key.first, key.second, cell);
    }
    cache().RebuildPresentTypes(land());
  }
  // The cache as the preparation leaves it, for the scene's rectangle.
  void Prepared(float distance, int skip = 0) {
    cache().SetDrawState(distance, skip);
    cache().SetValid(true);
  }

  banktest::FrameLines lines;
  landtest::LandscapeScope<ClutterDrawEngine> scope;
  entitytest::WorldDouble world;
  ClutterScene scene;
  ClutterBatches batches;
  Ref<LODShapeWithShadow> model;

private:
  AbstractScene *_previousScene;
};

} // namespace clutterdrawtest
