#pragma once
// The set-up of the draw job, batch and pass tests: an engine that records
// the pass operations with their arguments in order, objects whose draws
// record into the same list (level, colour, distances, the instances they
// get), models whose level references log their locks and unlocks, and the
// scene (as GScene) with its camera at the origin looking along +z.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Es/Framework/appFrame.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Objects/objectDrawFixtures.hpp"
#include "tests/lib/Scene/drawListFixtures.hpp"

namespace drawjobtest {

// The pass engine with the operations of shadows, depth ranges, pass mode
// and instanced draws recorded too.
class JobEngine : public drawlisttest::PassEngine {
public:
  void SetShadowDrawMode(int32_t cb, int32_t mode) override { Record("SetShadowDrawMode", {double(cb), double(mode)}); }
  void SetPassMode(bool on) override { Record("SetPassMode", {on ? 1.0 : 0.0}); }
  void SetDepthRange(float a, float b) override { Record("SetDepthRange", {a, b}); }
  void BeginShadowVolumes() override { Record("BeginShadowVolumes"); }
  void EndShadowVolumes() override { Record("EndShadowVolumes"); }
  void DrawShadowInstanced(int32_t cb, int32_t, int32_t level, const ObjectInstanceInfo *instances, int count,
                           uint32_t) override {
    Record("DrawShadowInstanced", {double(cb), double(level), double(count)});
    shadowInstances.assign(instances, instances + count);
  }
  void UpdateVertexBuffer(VertexBuffer *, const Shape &level) override {
    Record("UpdateVertexBuffer");
    updatedLevels.push_back(&level);
  }
  // The names of the calls, in order (only those named when given).
  std::vector<std::string> Names(const std::vector<std::string> &only = {}) const {
    std::vector<std::string> out;
    for (const Call &c : calls) {
      bool keep = only.empty();
      for (const std::string &name : only) keep = keep || c.name == name;
      if (keep) out.push_back(c.name);
    }
    return out;
  }
  std::vector<ObjectInstanceInfo> shadowInstances;
  std::vector<const Shape *> updatedLevels;
};

// A level reference that logs "lock N" and "unlock N" with its level.
class LoggingRef : public ShapeRef {
public:
  LoggingRef(Shape *shape, int level, std::vector<std::string> *log) : ShapeRef(shape), _level(level), _log(log) {}
  void Lock() override {
    ++locks;
    _log->push_back("lock " + std::to_string(_level));
  }
  void Unlock() override {
    ++unlocks;
    _log->push_back("unlock " + std::to_string(_level));
  }
  bool IsLocked() const override { return locks > unlocks; }
  bool IsLoaded() const override { return true; }
  bool Request(bool) override { return true; }
  int Held() const { return locks - unlocks; }
  int locks = 0, unlocks = 0;

private:
  int _level;
  std::vector<std::string> *_log;
};

// A model of n one-triangle levels with vertex buffers, reached through
// logging references; every level is loaded.
struct LoggedModel {
  explicit LoggedModel(int n = 2) {
    model = new LODShapeWithShadow;
    model->SetName(RString("crate"));
    for (int i = 0; i < n; ++i) {
      Ref<Shape> level = objectdrawtest::TriangleLevel();
      level->SetTexturesReadyCached(true);
      const int index = model->AddShape(level, float(i + 1));
      refs.push_back(new LoggingRef(level, index, &log));
      model->_lods[index] = refs.back().GetRef();
    }
    model->_nGraphical = n;
    model->_boundingSphere = 1;
    model->_minMax[0] = Vector3P(-1, -1, -1);
    model->_minMax[1] = Vector3P(1, 1, 1);
  }
  int LevelOf(const Shape *shape) const {
    for (int i = 0; i < int(refs.size()); ++i)
      if (model->LevelShape(i) == shape) return i;
    return -1;
  }
  int Held() const {
    int n = 0;
    for (const Ref<LoggingRef> &ref : refs) n += ref->Held();
    return n;
  }
  std::vector<std::string> log;
  Ref<LODShapeWithShadow> model;
  std::vector<Ref<LoggingRef>> refs;
};

// An object whose draws record into the engine's list (with the colour the
// engine was last given) and whose pass answers the test sets.
class JobObject : public Object {
public:
  JobObject(LODShapeWithShadow *shape, int tag, const Vector3P &position = Vector3P(0, 0, 10))
      : Object(shape, CreateObjectId{-1, ObjectId()}), tag(tag) {
    SetPosition(position);
  }
  static enginetest::RecordingEngine &Engine() { return static_cast<enginetest::RecordingEngine &>(*GEngine); }
  void Draw(int cb, int level, uint32_t clipFlags, const DrawParameters &dp, const ObjectDrawInfo &info,
            float distance2, const Matrix4P &transform, SortObject *entry) override {
    Engine().Record("Draw", {double(tag), double(cb), double(level), double(clipFlags), double(dp.words[0]),
                             double(dp.words[1]), info.coveredArea, info.shadowFactor, info.color.a, distance2,
                             transform.Position().Z()});
    drawEntries.push_back(entry);
    if (onDraw) onDraw(level);
    if (drawForReal) Object::Draw(cb, level, clipFlags, dp, info, distance2, transform, entry);
  }
  void DrawLevelPrimitives(int cb, int level, uint32_t clipFlags, const DrawParameters &dp,
                           const ObjectInstanceInfo *instances, int count, float distance2, const LightList &lights,
                           SortObject *entry, float coveredArea) override {
    Engine().Record("DrawLevelPrimitives", {double(tag), double(cb), double(level), double(clipFlags),
                                            double(count), distance2, double(lights.Size()), coveredArea});
    batches.push_back({level, std::vector<ObjectInstanceInfo>(instances, instances + count), entry, &lights});
  }
  void DrawShadow(int cb, LODShape *model, int level, const Matrix4P &transform, SortObject *entry) override {
    Engine().Record("DrawShadow", {double(tag), double(cb), double(level)});
  }
  bool PrepareBoneMatrices(SkinMatrices &matrices, LODShape *model, int level) override {
    Engine().Record("PrepareBoneMatrices", {double(tag), double(level)});
    matrices.Resize(bones);
    return bones > 0;
  }
  bool CanBeInstanced(int level, float distance2, const DrawParameters &) const override { return instanceable; }
  bool CanBeInstancedShadow(int level) const override { return shadowInstanceable; }
  bool CanBeDrawnInJob() const override { return inJob; }
  bool IsQualityLimited() const override { return qualityLimited; }
  bool CastsShadowVolume(int level) const override { return castsVolume; }
  int GetDrawMode() const override { return drawMode; }
  int GetShadowDrawMode() const override { return shadowDrawMode < 0 ? Object::GetShadowDrawMode() : shadowDrawMode; }

  struct Batch {
    int level;
    std::vector<ObjectInstanceInfo> instances;
    SortObject *entry;
    const LightList *lights;
  };
  int tag;
  bool instanceable = true, shadowInstanceable = true, inJob = true, qualityLimited = false, castsVolume = true;
  bool drawForReal = false;
  int drawMode = 3, shadowDrawMode = -1, bones = 0;
  std::vector<SortObject *> drawEntries;
  std::vector<Batch> batches;
  std::function<void(int)> onDraw;
};

// A draw-list entry of its own for the object at the levels.
inline Ref<SortObject> JobEntry(JobObject *object, int level, float distance2 = 100) {
  Ref<SortObject> entry = new SortObject;
  entry->_object = object;
  entry->shape = object->GetShape();
  entry->_transform.matrix = object->Transform();
  entry->_level = int8_t(level);
  entry->_srcLoaded = entry->_dstLoaded = int8_t(level);
  entry->distance2 = distance2;
  entry->coveredArea = 2.5f;
  return entry;
}

// The draw scope with the job engine and the scene as GScene.
class JobScope {
public:
  JobScope() : _previous(GScene) { GScene = draw.scene.get(); }
  ~JobScope() { GScene = _previous; }
  JobScope(const JobScope &) = delete;
  JobScope &operator=(const JobScope &) = delete;
  JobEngine &Engine() { return static_cast<JobEngine &>(draw.Engine()); }
  Scene &GetScene() { return *draw.scene; }

  drawlisttest::DrawScope draw{std::make_unique<JobEngine>()};

private:
  AbstractScene *_previous;
};

} // namespace drawjobtest
