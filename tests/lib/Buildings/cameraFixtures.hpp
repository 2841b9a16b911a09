#pragma once
// The script cameras as tests drive them: a scene and a world that record
// camera cuts, forgotten shadows and view-ray questions, the game clock and
// the global input the test sets, and a flat landscape when the ground
// matters.
#include <gtest/gtest.h>

#include <vector>

#include "lib/Buildings/cameraConstruct.hpp"
#include "lib/Buildings/cameraVehicle.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Ui/input.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"

namespace cameratest {

class CameraScene : public SceneDouble {
public:
  Camera *GetCamera() const override { return hasCamera ? &camera : nullptr; }
  void OnCameraCut() override { ++cuts; }
  void ForgetShadows(Object *object) override { forgotten.push_back(object); }
  float GetViewDistance() const override { return viewDistance; }

  bool hasCamera = false;
  mutable Camera camera;
  int cuts = 0;
  std::vector<Object *> forgotten;
  float viewDistance = 1500;
};

class CameraWorld : public entitytest::WorldDouble {
public:
  void OnCameraCut() override { ++cuts; }
  float ViewRayDistance(const Object *entity, const Vector3P &position, const Vector3P &direction,
                        int) const override {
    rays.push_back({entity, position, direction});
    return rayDistance;
  }
  struct Ray {
    const Object *entity;
    Vector3P position, direction;
  };
  int cuts = 0;
  float rayDistance = 42;
  mutable std::vector<Ray> rays;
};

// The scene, the world, the clock at 100 s and a clean input while a test
// runs; a camera type without configuration.
class CameraTest : public ::testing::Test {
protected:
  CameraTest() : _scene(GScene), _world(GWorld), _time(Glob().time) {
    GScene = &scene;
    GWorld = &world;
    Glob().time = Now;
    GInput().ClearKeys();
  }
  ~CameraTest() override {
    GInput().ClearKeys();
    Glob().time = _time;
    GWorld = _world;
    GScene = _scene;
  }

  // A camera at the position looking along +z.
  Ref<CameraVehicle> Vehicle(const Vector3P &position = Vector3P(500, 50, 500)) {
    Ref<CameraVehicle> camera = new CameraVehicle(type);
    camera->SetPosition(position);
    return camera;
  }
  Ref<CameraContruct> Construct(const Vector3P &position = Vector3P(500, 13, 500)) {
    Ref<CameraContruct> camera = new CameraContruct(type);
    camera->SetPosition(position);
    return camera;
  }
  // A flat landscape of 1024 m at the height, as GLandscape.
  void FlatGround(float height) {
    GLandscape = &terrain.Make(8, 64, 16.0f, [=](int, int) { return height; });
  }
  void TearDown() override { GLandscape = nullptr; }

  static constexpr int32_t Now = 100000;
  terraintest::TerrainLandscapeScope terrain;
  CameraScene scene;
  CameraWorld world;
  Ref<entitytest::TestType> type = new entitytest::TestType;

private:
  AbstractScene *_scene;
  World *_world;
  int32_t _time;
};

} // namespace cameratest
