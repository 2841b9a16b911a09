#pragma once
// The set-up of the draw list tests: a scene whose camera stands at the
// origin looking along +z on a 1024 x 768 screen, the view distances the
// tests assume (object view 900 m, visible 1000 m, shadows 100 m), a world
// whose frame number and camera object the test sets, models of given face
// counts, and objects whose draw-list answers the test chooses and which
// count what the scene asks of them.
#include <functional>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "El/Common/timeManager.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"
#include "tests/lib/Scene/sceneFixtures.hpp"

namespace drawlisttest {

// A level of the given number of faces (all on one triangle).
inline Ref<Shape> FacesLevel(int faces) {
  Ref<Shape> level = new Shape;
  (void)level->Resize(3);
  for (int i = 0; i < faces; ++i) level->AddFaceOnly(Poly{0, 1, 2});
  level->SetSingleSection(SectionProperties());
  level->SetTexturesReadyCached(true);
  return level;
}

// A cube model of half size h with one graphical level per face count.
inline Ref<LODShapeWithShadow> FacesModel(std::vector<int> faces, float h = 1.0f) {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
  float resolution = 1;
  for (int n : faces) model->AddShape(FacesLevel(n), resolution++);
  model->_nGraphical = int(faces.size());
  model->_minMax[0] = Vector3P(-h, -h, -h);
  model->_minMax[1] = Vector3P(h, h, h);
  model->_boundingSphere = h;
  return model;
}

// A world whose frame number and camera object the test sets.
class DrawWorld : public World {
public:
  Object *GetCameraLinkedObject() const override { return linked; }
  Object *linked = nullptr;
};

// An object whose answers to the draw list the test chooses.
class DrawObject : public Object {
public:
  explicit DrawObject(LODShapeWithShadow *shape, const Vector3P &position = Vector3P(0, 0, 10))
      : Object(shape, CreateObjectId{-1, ObjectId()}) {
    SetPosition(position);
  }
  float GetFarVisibility() const override { return farVisibility; }
  bool UseAimingDistance() const override { return aiming; }
  bool FadesByInstances() const override { return fades; }
  float GetCoverageFactor() const override { return coverage; }
  bool IsHiddenForDrawing() const override { return hidden; }
  int GetDesignatedLevel() const override { return designated; }
  bool HasProxiesToAdd() const override { return proxiesToAdd; }
  bool MustBeDrawnAlone() const override { return drawAlone; }
  float GetNearFactor() const override { return nearFactor; }
  int GetOccluderType() const override { return occluder; }
  int PassNum(int level) const override { return drawClass; }
  int GetDrawOrder(int level) const override { return drawOrder; }
  float AdjustLodDensity(float density) const override { return lodDensity < 0 ? density : lodDensity; }
  float GetVisualSize2() const override { return visualSize2; }
  float GetBoundingBox(Vector3P (&box)[2]) const override {
    if (!box0) return Object::GetBoundingBox(box);
    box[0] = *box0;
    box[1] = *box1;
    return 1;
  }
  void Animate(AnimationContext &, int level, bool, Object *, float) override { animated.push_back(level); }
  void Deanimate(int level, bool) override { deanimated.push_back(level); }
  void DrawProxies(const AnimationContext *, int level, const Matrix4P &, const DrawParameters &,
                   SortObject *) override {
    proxiesAsked.push_back(level);
    if (addProxies) addProxies(level);
  }
  void Draw(int, int level, uint32_t, const DrawParameters &pars, const ObjectDrawInfo &, float, const Matrix4P &,
            SortObject *) override {
    draws.push_back({level, pars});
    if (onDraw) onDraw();
  }

  float farVisibility = 0;
  bool aiming = false, fades = false, hidden = false, proxiesToAdd = false, drawAlone = false;
  float coverage = 1, nearFactor = 1;
  int designated = -1, occluder = 0, drawClass = -3, drawOrder = 0;
  float lodDensity = 1;
  float visualSize2 = 1e6f;
  std::unique_ptr<Vector3P> box0, box1;
  std::vector<int> animated, deanimated, proxiesAsked;
  std::function<void(int)> addProxies;
  struct DrawCall {
    int level;
    DrawParameters pars;
  };
  std::vector<DrawCall> draws;
  std::function<void()> onDraw;
};

// An engine that records the command-buffer operations of the passes.
class PassEngine : public enginetest::RecordingEngine {
public:
  PassEngine() { commandBuffer = 5; }
  void BeginCBRecording(int32_t buffers, int32_t jobs) override {
    Record("BeginCBRecording", {double(buffers), double(jobs)});
  }
  void EndCBRecording() override { Record("EndCBRecording"); }
  void SetObjectDrawMode(int32_t cb, int32_t mode) override { Record("SetObjectDrawMode", {double(cb), double(mode)}); }
};

// The scene under test with its camera, distances and world.
class DrawScope {
public:
  explicit DrawScope(std::unique_ptr<PassEngine> engine = std::make_unique<PassEngine>())
      : scope(std::move(engine)), _previousWorld(GWorld) {
    scene = std::make_unique<Scene>();
    Camera camera;
    camera.SetPerspective(1, 2000, 1, 0.75f, 2000, 2000, 1);
    scene->SetCamera(camera);
    scene->UpdateScreen();
    GWorld = &world;
    world.SetFrameNumber(1);
    _saved[0] = GObjectViewDistance, _saved[1] = GVisibleDistance, _saved[2] = GShadowDistance;
    GObjectViewDistance = 900;
    GVisibleDistance = 1000;
    GShadowDistance = 100;
    GGlobalBudget().NewFrame(0.1f);
  }
  ~DrawScope() {
    scene.reset();
    GWorld = _previousWorld;
    GObjectViewDistance = _saved[0], GVisibleDistance = _saved[1], GShadowDistance = _saved[2];
  }
  DrawScope(const DrawScope &) = delete;
  DrawScope &operator=(const DrawScope &) = delete;

  PassEngine &Engine() { return static_cast<PassEngine &>(*scope.engine); }
  // The next frame of the world.
  void NextFrame() { world.SetFrameNumber(world.GetFrameNumber() + 1); }

  scenetest::SceneScope scope;
  DrawWorld world;
  std::unique_ptr<Scene> scene;

private:
  World *_previousWorld;
  float _saved[3];
};

} // namespace drawlisttest
