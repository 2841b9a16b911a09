// The world's placement of the scene camera: field of view and near
// distance, the perspective, underwater fog, ground clearance, the frame
// relative to the camera, the blend of two camera types, the external
// camera's obstacle avoidance, the group view, the camera step and the
// retargeting of a camera effect.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lib/Objects/objectCollision.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"

namespace worldcameraplacementtest {

using entitytest::OpenEntity;

// A plane across the world's z axis that hits every segment crossing it.
struct Wall {
  // The plane lies at this height on the world's z axis, not relative to the object. With the
  // object at z 400, a wall at 394 is 6 m behind a pivot at the object's origin.
  float z;
  Ref<Object> object;
};

// Appends a hit for each wall the segment meets, in the order of the list and not by distance. The
// hit's `under` is the fraction of the way from `from` to `to`: from z 400 to 390 with a wall at
// 394, a is 6, b is -4 and under is 6 / 10 = 0.6.
void CrossWalls(const std::vector<Wall> &walls, CollisionBuffer &result, const Vector3P &from, const Vector3P &to) {
  for (const Wall &wall : walls) {
    const float a = from.Z() - wall.z, b = to.Z() - wall.z;
    // Both ends on the same side give a positive product and no hit, while one end exactly on the
    // plane gives zero and counts. A segment lying in the plane has a == b == 0 and must be
    // skipped, or the division below would be 0 / 0.
    if (a * b > 0 || a == b) continue;
    CollisionInfo &hit = result.Append();
    hit.object = wall.object;
    hit.under = a / (a - b);
  }
}

// The landscape's object query answers from the test's walls and counts
// the rays it was asked.
class WallQueries : public LandRayQueries {
public:
  // Keeps references, so a test can change the walls after the queries are installed and the next
  // ray sees the change. The vector and the counter must outlive any ray cast through this object.
  explicit WallQueries(std::vector<Wall> &walls, int &rays) : _walls(walls), _rays(rays) {}
  void ObjectCollision(Landscape &, CollisionBuffer &result, const Object *, const Object *, const Vector3P &from,
                       const Vector3P &to, float, int32_t, int32_t) const override {
    // Counts rays asked for, whether or not they hit. The const method may change the counter
    // because the member is a reference.
    ++_rays;
    CrossWalls(_walls, result, from, to);
  }

private:
  std::vector<Wall> &_walls;
  int &_rays;
};

class DenseEntity : public OpenEntity {
public:
  // The density decides how the camera treats a hit on this entity. The tests use -10 for a wall
  // that stops the camera at once, -5 for a fence that draws it in gradually and -2 for a bush it
  // ignores.
  DenseEntity(EntityType *type, float density) : OpenEntity(nullptr, type), density(density) {}
  float GetViewDensity() const override { return density; }
  float density;
};

// An entity whose camera operations answer what the test sets.
class CameraEntity : public OpenEntity {
public:
  using OpenEntity::OpenEntity;
  float GetCameraFOV() override { return fov; }
  float GetCameraFOVForEffect() override { return effectFov; }
  // With the flag set, `relative` receives the object's own transform, so `internal` is read as a
  // placement in the object's frame. With the flag cleared the caller's matrix stays as it was
  // passed in. The calls are counted to show how often one camera setup asks for the internal
  // view.
  Matrix4P GetInternalCameraTransform(Matrix4P &relative, int) const override {
    ++internalCalls;
    if (internalInFrame) relative = GetTransform();
    return internal;
  }
  Matrix4P GetGunnerCameraTransform() const override { return gunner; }
  Vector3P GetExternalCameraOffsetFor(int) const override { return offset; }
  Vector3P GetExternalCameraDirection(int) const override { return direction; }
  // The pivot comes with no rotation of its own, so offsets from it keep the axes of the frame it
  // is given in.
  Matrix4P GetExternalCameraPivot(int) const override { return Matrix4P(M3Identity, pivot); }
  float GetCameraDistance(int) const override { return distance; }
  // Records the type of each call and drops the time step; the tests look only at whether control
  // was run.
  void SimulateCameraControl(int type, float) override { controls.push_back(type); }
  bool AllowsCameraCentering(int) const override { return centering; }
  void AimingPosition(Vector3P &out, const WeaponType *) const override { out = aim; }
  // Stands for the entity's own shape, apart from the landscape's walls, so a test can place the
  // two at different distances. These rays do not raise the fixture's ray counter.
  void Intersect(CollisionBuffer &results, const Vector3P &from, const Vector3P &to, float, int, int) override {
    CrossWalls(surfaces, results, from, to);
  }

  float fov = 0.7f, effectFov = 0.5f;
  Matrix4P internal = MIdentity, gunner = MIdentity;
  bool internalInFrame = true;
  mutable int internalCalls = 0;
  Vector3P offset{0, 0, -10}, direction{0, 0, 1}, pivot{0, 0, 0}, aim{0, 0, 0};
  float distance = 1;
  std::vector<int> controls;
  bool centering = true;
  // The entity's own surface as planes across z (null object: itself).
  std::vector<Wall> surfaces;
};

class TestEffect : public CameraEffect {
public:
  using CameraEffect::CameraEffect;
  float GetFOV() const override { return fov; }
  void Simulate(float deltaT) override { steps.push_back(deltaT); }
  // A negative value means that the effect has no field of view of its own, and the world then
  // looks for another source.
  float fov = -1;
  std::vector<float> steps;
};

class SimulatingDisplay : public Display {
public:
  explicit SimulatingDisplay(bool simulation) : _simulation(simulation) {}
  bool IsSimulationEnabled() const override { return _simulation; }

private:
  bool _simulation;
};

// Compares component by component, so a failure names the axis. A tolerance of 0 demands exactly
// equal values.
void ExpectNear(const Vector3P &a, const Vector3P &b, float tolerance = 1e-5f) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "component " << i;
}

// Compares three rows of four columns: the rotation and, in the last column, the position.
void ExpectFrame(const Matrix4P &a, const Matrix4P &b, float tolerance = 1e-4f) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.Get(r, c), b.Get(r, c), tolerance) << r << "," << c;
}

class CameraPlacementTest : public ::testing::Test {
protected:
  // The initialisers read the old globals before the body replaces them, so the destructor can put
  // them back.
  CameraPlacementTest() : _previousWorld(GWorld), _previousScene(GScene), _previousLand(GLandscape) {
    GWorld = &world;
    scene.cameraObject = &camera;
    GScene = &scene;
    GLandscape = &terrain.Make(16, 16, 50.0f, [this](int, int) { return ground; });
    // The queries belong to one landscape and must be installed again on each one that `Make`
    // returns, as `Ground` does.
    GLandscape->SetRayQueries(std::make_unique<WallQueries>(walls, rays));
    // Puts the water far below every camera position, so that only a test which raises the sea
    // sees the underwater fog.
    LandscapeTestAccess::SetSeaLevel(*GLandscape, -1000);
    GShadowDistance = 50;
    // The offset sets are static and outlive a world. Resetting them here and in the destructor
    // keeps the rays of one test from depending on the view of the one before.
    World::ResetCameraOffsetSets();
    // The terrain spans 16 * 50 = 800 m, so this is its middle, well away from the edges.
    object->Move(Vector3P(400, 0, 400));
  }
  ~CameraPlacementTest() override {
    // The object and the effect are let go while the globals still point at this fixture's world
    // and landscape.
    world.SetCameraOnObject(nullptr);
    world.SetCameraEffect(nullptr);
    GWorld = _previousWorld;
    GScene = _previousScene;
    GLandscape = _previousLand;
    World::ResetCameraOffsetSets();
  }
  // Flat ground at the height, rebuilt (water at sea level).
  void Ground(float height, float sea = -1000) {
    // The height callback reads the member through `this`, so the new value must be stored before
    // `Make` builds the terrain.
    ground = height;
    GLandscape = &terrain.Make(16, 16, 50.0f, [this](int, int) { return ground; });
    GLandscape->SetRayQueries(std::make_unique<WallQueries>(walls, rays));
    LandscapeTestAccess::SetSeaLevel(*GLandscape, sea);
  }
  // One external placement; the camera's distance from the pivot.
  float External(float deltaT = 0.1f) {
    // Pivot and wanted position are given in the object's frame, and the result is too, so the
    // length of the difference is the camera's distance. The world keeps that distance between
    // calls: a second call goes on from the first and is not a fresh measurement.
    const Vector3P position = world.AvoidCameraObstacles(object, object->pivot, object->pivot + object->offset, deltaT);
    return (position - object->pivot).Size();
  }
  Ref<DenseEntity> Dense(float density) { return new DenseEntity(type, density); }
  // A reference to the world's remembered distance for the external view. Writing
  // `NoCameraDistanceLimit` forgets the past, and writing a number starts the next call from that
  // distance.
  float &Kept() { return world._cameraDistance[World::CamExternal]; }

  terraintest::TerrainLandscapeScope terrain;
  entitytest::EntityLines lines;
  entitytest::WorldDouble world;
  SceneDouble scene;
  Camera camera;
  float ground = 0;
  std::vector<Wall> walls;
  int rays = 0;
  Ref<entitytest::TestType> type = new entitytest::TestType();
  // Built from `type`, so it has to stay declared after it: members are initialised in the order
  // of declaration.
  Ref<CameraEntity> object = new CameraEntity(nullptr, type);

private:
  World *_previousWorld;
  AbstractScene *_previousScene;
  Landscape *_previousLand;
};

// ---- field of view, perspective, water, ground ----

TEST_F(CameraPlacementTest, TheFieldOfViewGivesTheNearDistanceAndThePerspective) {
  world.SetupCamera(nullptr, 0.1f);
  // The expected near distances follow 0.067 divided by the field of view, held between 0.07 and
  // 0.2. Here 0.067 / 0.7 = 0.0957143.
  EXPECT_NEAR(camera.Near(), 0.0957143f, 1e-6f) << "no effect, no object: 0.7";
  EXPECT_NEAR(camera.Far(), 900.0f, 1e-3f);
  EXPECT_NEAR(camera.Left(), 0.7f, 1e-6f);
  // The top is three quarters of the left: 0.7 * 0.75 = 0.525.
  EXPECT_NEAR(camera.Top(), 0.525f, 1e-6f);
  EXPECT_FLOAT_EQ(camera.SecondFar(), 50.0f);
  EXPECT_FLOAT_EQ(camera.ThirdFar(), 50.0f);
  GShadowDistance = 120;
  world.SetupCamera(nullptr, 0.1f);
  EXPECT_FLOAT_EQ(camera.SecondFar(), 120.0f);
  EXPECT_FLOAT_EQ(camera.ThirdFar(), 70.0f) << "capped at the largest field of view in degrees";

  world.SetCameraOnObject(object);
  struct Case {
    float fov, nearDistance;
  };
  // The first two cases meet the limits: 0.067 / 1.0 = 0.067 is raised to 0.07, and 0.067 / 0.3 =
  // 0.223 is cut to 0.2. The third lies between them, at 0.067 / 0.5 = 0.134.
  for (const Case &c : {Case{1.0f, 0.07f}, Case{0.3f, 0.2f}, Case{0.5f, 0.134f}}) {
    object->fov = c.fov;
    world.SetupCamera(nullptr, 0.1f);
    EXPECT_NEAR(camera.Near(), c.nearDistance, 1e-6f) << c.fov;
    EXPECT_NEAR(camera.Left(), c.fov, 1e-6f);
  }

  // An effect without its own field of view takes its object's.
  Ref<TestEffect> effect = new TestEffect(object);
  world.SetCameraEffect(effect);
  world.SetupCamera(nullptr, 0.1f);
  EXPECT_NEAR(camera.Left(), 0.5f, 1e-6f);
  // With neither its own value nor an object, the effect gives the default 0.7. The world's camera
  // object is still set, with 0.5, but is not asked while an effect runs.
  effect->SetObject(nullptr);
  world.SetupCamera(nullptr, 0.1f);
  EXPECT_NEAR(camera.Left(), 0.7f, 1e-6f);
  effect->fov = 0.4f;
  world.SetupCamera(nullptr, 0.1f);
  EXPECT_NEAR(camera.Left(), 0.4f, 1e-6f);
}

TEST_F(CameraPlacementTest, UnderWaterTheFogClosesIn) {
  Ground(0, 10);
  Ref<TestEffect> effect = new TestEffect(nullptr);
  effect->fov = 0.7f;
  world.SetCameraEffect(effect);
  struct Case {
    float depth, fog, factor;
  };
  // Depth is measured downwards from the surface, so negative values are above it. The fog follows
  // 240 - 2200 * depth, held between 20 and 900: at -0.1 it is 240 + 220 = 460, and at 0.2 the
  // result of -200 is raised to 20. The factor follows 1 + 2.5 * depth, held between 0 and 1: at
  // -0.35 it is 1 - 0.875 = 0.125.
  const Case cases[] = {{-0.5f, 900, 0},  {-0.35f, 900, 0.125f}, {-0.1f, 460, 0.75f},
                        {0.0f, 240, 1.0f}, {0.05f, 130, 1.0f},    {0.2f, 20, 1.0f}};
  for (const Case &c : cases) {
    effect->SetTransform(Matrix4P(M3Identity, Vector3P(300, 10 - c.depth, 300)));
    const float factor = world.SetupCamera(nullptr, 0.1f);
    // The tolerance is relative, a thousandth of the expected distance: 0.9 at 900 but 0.02 at 20.
    EXPECT_NEAR(camera.AdditionalDistance(), c.fog, 1e-3f * c.fog) << c.depth;
    EXPECT_NEAR(factor, c.factor, 1e-5f) << c.depth;
  }
}

TEST_F(CameraPlacementTest, ACameraInTheGroundIsRaisedAndTheRelativeFrameFollows) {
  Ground(5);
  object->Move(Vector3P(300, 5, 300));
  object->internal = Matrix4P(M3Identity, Vector3P(0, -7, 0)); // height -2
  world.SetCameraOnObject(object);
  world.SetupCamera(nullptr, 0.1f);
  // The object at height 5 and the camera 7 below it give -2; the ground at 5 lifts the camera to
  // 5 + 0.1.
  EXPECT_NEAR(camera.Position().Y(), 5.1f, 1e-5f);
  // Holds only if the relative frame is taken after the lift. Taken before, it would be off by the
  // 7.1 m the camera was raised.
  ExpectFrame(camera.Transform() * world._cameraToObject, object->GetTransform());
}

TEST_F(CameraPlacementTest, TheObjectsFrameRelativeToTheCamera) {
  Matrix4P frame;
  // The object is turned and the camera below is pitched and shifted, so multiplying the matrices
  // in the wrong order would give a visibly different frame.
  frame.SetDirectionAndUp(Vector3P(1, 0, 1), VUp);
  frame.SetPosition(Vector3P(300, 2, 300));
  object->SetTransform(frame);
  world.SetCameraOnObject(object);
  Matrix4P placed;
  placed.SetDirectionAndUp(Vector3P(0, 0.2f, 1), VUp);
  placed.SetPosition(Vector3P(0.5f, 1.5f, 0.2f));

  // An internal camera given in the object's frame.
  object->internal = placed;
  world.SetupCamera(nullptr, 0.1f);
  // The camera stands at frame * placed. The inverse of that times frame leaves the inverse of
  // placed, so the object's place in the world drops out.
  ExpectFrame(world._cameraToObject, placed.InverseGeneral());
  ExpectFrame(camera.Transform() * world._cameraToObject, frame);

  // A group camera stands in world space.
  world.SetInGameUI(new InGameUI());
  static_cast<InGameUI *>(world.GetInGameUI())->groupCameraOffset = Vector3P(0, 2, -5);
  object->aim = Vector3P(300, 3, 300);
  world.SetCameraType(World::CamGroup);
  world.SetupCamera(nullptr, 0.1f);
  // The group placement does not start from the object's frame, so nothing cancels and the full
  // product is expected.
  ExpectFrame(world._cameraToObject, camera.Transform().InverseGeneral() * frame);
  ExpectFrame(camera.Transform() * world._cameraToObject, frame);
}

// ---- camera types ----

TEST_F(CameraPlacementTest, ATransitionBlendsThePlacementsOfBothTypes) {
  object->Move(Vector3P(300, 0, 300));
  object->internal = Matrix4P(M3Identity, Vector3P(0, 2, 0));
  world.SetCameraOnObject(object);
  world.SetCameraType(World::CamInternal);
  // The fields are written directly because `SetCameraType` would end the transition.
  world._camTypeNew = World::CamExternal;
  world._camTypeTransition = 0.5f;
  // Exactly half still counts as the old type; 0.6 below already counts as the new one.
  EXPECT_EQ(world.GetCameraTypeBlended(), World::CamInternal);
  world.SetupCamera(nullptr, 0.1f);
  // Internal at (0, 2, 0), external 10 m behind the pivot at the origin.
  ExpectNear(camera.Position(), Vector3P(300, 1, 295));
  world._camTypeTransition = 0.6f;
  EXPECT_EQ(world.GetCameraTypeBlended(), World::CamExternal);

  // Ends the transition, so the next setup must ask for one placement only and not blend the
  // internal view with itself.
  world.SetCameraType(World::CamInternal);
  object->internalCalls = 0;
  world.SetupCamera(nullptr, 0.1f);
  EXPECT_EQ(object->internalCalls, 1);
  ExpectNear(camera.Position(), Vector3P(300, 2, 300));
}

TEST_F(CameraPlacementTest, TheGroupViewLooksAtTheAimingPositionFromAboveTheGround) {
  object->Move(Vector3P(300, 0, 300));
  object->aim = Vector3P(300, 1, 300);
  object->distance = 2;
  world.SetCameraOnObject(object);
  world.SetCameraType(World::CamGroup);
  // Without an in-game interface the internal camera stands in.
  object->internal = Matrix4P(M3Identity, Vector3P(0, 2, 0));
  world.SetupCamera(nullptr, 0.1f);
  ExpectNear(camera.Position(), Vector3P(300, 2, 300));

  Ref<InGameUI> ui = new InGameUI();
  ui->groupCameraOffset = Vector3P(0, 2, -5);
  world.SetInGameUI(ui);
  world.SetupCamera(nullptr, 0.1f);
  // The offset is scaled by the camera distance and added to the aiming position: 1 + 2 * 2 = 5 in
  // height and 300 - 5 * 2 = 290 in z.
  ExpectNear(camera.Position(), Vector3P(300, 5, 290));
  ExpectNear(camera.Transform().Direction(), Vector3P(0, -4, 10).Normalized());

  // Below the terrain the camera is raised to 0.1 above it.
  ui->groupCameraOffset = Vector3P(0, -2, -5);
  world.SetupCamera(nullptr, 0.1f);
  ExpectNear(camera.Position(), Vector3P(300, 0.1f, 290));
  // The height would be 1 - 2 * 2 = -3. The direction is worked out after the lift to 0.1, so the
  // view still points at the aiming position, 0.9 higher and 10 m ahead.
  ExpectNear(camera.Transform().Direction(), Vector3P(0, 0.9f, 10).Normalized());
}

TEST_F(CameraPlacementTest, TheExternalViewKeepsTheHeadingAndTakesThePitchFromTheObject) {
  object->Move(Vector3P(300, 0, 300));
  object->pivot = Vector3P(0, 1, 0);
  object->offset = Vector3P(0, 0, -10);
  world.SetCameraOnObject(object);
  world.SetCameraType(World::CamExternal);
  struct Case {
    const char *what;
    Vector3P direction, position;
  };
  const float pitch = std::sqrt(0.5f);
  const Case cases[] = {
      {"level", Vector3P(1, 0, 0), Vector3P(290, 1, 300)},
      {"pitched", Vector3P(pitch, pitch, 0), Vector3P(300 - 10 * pitch, 1 - 10 * pitch, 300)},
      // Straight up: the object's heading (+z) and full pitch.
      {"vertical", Vector3P(0, 1, 0), Vector3P(300, -9, 300)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    object->direction = c.direction;
    // Forgets the distance of the case before, which could otherwise limit how far back this one
    // may stand.
    Kept() = World::NoCameraDistanceLimit;
    world.SetupCamera(nullptr, 0.1f);
    const Vector3P p = camera.Position();
    // A vertical direction has no horizontal part to normalise; a heading taken from it alone
    // would give values that are not finite.
    EXPECT_TRUE(std::isfinite(p.X()) && std::isfinite(p.Y()) && std::isfinite(p.Z()));
    // The terrain lifts a camera that would stand below it.
    ExpectNear(p, Vector3P(c.position.X(), std::max(c.position.Y(), 0.1f), c.position.Z()), 1e-4f);
  }
}

// ---- obstacle avoidance ----

TEST_F(CameraPlacementTest, ObstaclesPullTheExternalCameraInAndItRecoversSlowly) {
  // Pivot at the origin, wanted 10 m behind along -z; walls in world z.
  const float z0 = 400;
  EXPECT_NEAR(External(), 10.0f, 1e-5f) << "a fresh distance";
  walls.push_back({z0 - 6, Dense(-10)});
  EXPECT_NEAR(External(), 6.0f, 1e-5f) << "a wall pulls it in at once";
  walls.clear();
  // The recovery is 0.1 m for each call with a time step of 0.1, although the way is free again up
  // to 10 m.
  for (float expected : {6.1f, 6.2f, 6.3f}) EXPECT_NEAR(External(), expected, 1e-5f) << "one step a frame";

  Kept() = World::NoCameraDistanceLimit;
  walls.push_back({z0 - 5, Dense(-2)});
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(External(), 10.0f, 1e-5f) << "a bush never pulls it in";

  walls = {{z0 - 5, Dense(-5)}};
  Kept() = 8;
  // The fence at 5 m draws the camera in by 0.4 m a call, so 8 becomes 7.6 and not 5 at once.
  // After six more calls it is at 5.2, and the next stops at 5 without passing it.
  EXPECT_NEAR(External(), 7.6f, 1e-5f) << "a fence only slows the recovery";
  for (int i = 0; i < 9; ++i) External();
  EXPECT_NEAR(External(), 5.0f, 1e-5f);

  walls = {{z0 - 0.5f, Dense(-5)}};
  Kept() = 2;
  // The fence is at 0.5 m, but the camera goes 2, 1.6, 1.2 and then stays there.
  EXPECT_NEAR(External(), 1.6f, 1e-5f) << "a near fence holds the camera no nearer than 1.2";
  for (int i = 0; i < 3; ++i) External();
  EXPECT_NEAR(External(), 1.2f, 1e-5f);
}

TEST_F(CameraPlacementTest, TheCameraStaysOutsideItsOwnObject) {
  object->surfaces.push_back({400 - 3, nullptr});
  // The surface names the object itself, so that a hit on it is told apart from an obstacle.
  object->surfaces[0].object = object.GetRef();
  Kept() = 1;
  // The camera is kept 0.2 m beyond its own surface at 3 m. This overrides the remembered distance
  // of 1 at once, without the slow recovery.
  EXPECT_NEAR(External(), 3.2f, 1e-5f);
  walls.push_back({400 - 2, Dense(-10)});
  EXPECT_NEAR(External(), 3.2f, 1e-5f) << "a wall nearer than the own surface";
  object->surfaces.clear();
  // Without the own surface, the wall at 2 m decides again.
  EXPECT_NEAR(External(), 2.0f, 1e-5f);
}

TEST_F(CameraPlacementTest, ADegenerateRayLeavesTheCameraAtThePivot) {
  object->pivot = Vector3P(0, 1, 0);
  object->offset = Vector3P(0, 0, 0);
  walls.push_back({400 - 5, Dense(-10)});
  // Pivot and wanted position coincide, so there is no direction to cast along: no ray is asked
  // for and the remembered distance stays untouched.
  const Vector3P position = world.AvoidCameraObstacles(object, object->pivot, object->pivot, 0.1f);
  ExpectNear(position, object->pivot, 0);
  EXPECT_EQ(rays, 0);
  EXPECT_EQ(Kept(), World::NoCameraDistanceLimit);

  // The degenerate frame made no offset sets: the first real one does, so
  // the wide rays pass a fence that only the centre ray meets.
  walls = {{400 - 5, Dense(-5)}};
  object->offset = Vector3P(0, 0, -10);
  Kept() = 8;
  EXPECT_NEAR(External(), 7.6f, 1e-5f);

  // A vertical ray takes the object's aside axis across it.
  World::ResetCameraOffsetSets();
  Kept() = World::NoCameraDistanceLimit;
  walls.clear();
  // Cleared so that the count below covers this one call alone.
  rays = 0;
  const Vector3P up = world.AvoidCameraObstacles(object, VZero, Vector3P(0, 10, 0), 0.1f);
  ExpectNear(up, Vector3P(0, 10, 0));
  EXPECT_EQ(rays, 5) << "the near rays only";
}

// ---- the step ----

TEST_F(CameraPlacementTest, TheStepRunsTheEffectOrTheObjectsCameraControl) {
  world.SetCameraOnObject(object);
  world.SetCameraType(World::CamExternal);
  Ref<InGameUI> ui = new InGameUI();
  world.SetInGameUI(ui);
  world._mainDisplay = new SimulatingDisplay(true);
  // Drops presses left over from earlier input, which would otherwise set off the centring.
  GInput().ClearKeys();

  Ref<TestEffect> effect = new TestEffect(object);
  world.SetCameraEffect(effect);
  world.SimulateCamera(0.25f);
  // While an effect is set, it receives the time step and the object's camera control is not run.
  EXPECT_EQ(effect->steps, std::vector<float>{0.25f});
  EXPECT_TRUE(object->controls.empty());
  world.SetCameraEffect(nullptr);

  struct Case {
    const char *what;
    bool simulation, map, wait, steps;
  };
  // The control runs only when all three conditions allow it; each later case spoils exactly one
  // of them.
  const Case cases[] = {{"open", true, false, false, true},
                        {"main display paused", false, false, false, false},
                        {"map shown", true, true, false, false},
                        {"wait display", true, false, true, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    object->controls.clear();
    world._mainDisplay = new SimulatingDisplay(c.simulation);
    world._showMap = c.map;
    world.SetNotFreezeDisplay(c.wait ? new ProgressDisplay(RString("RscDisplayNotFreeze"), RString("")) : nullptr);
    world.SimulateCamera(0.1f);
    EXPECT_EQ(object->controls.size(), c.steps ? 1u : 0u);
  }
  world._showMap = false;
  world.SetNotFreezeDisplay(nullptr);
  world._mainDisplay = new SimulatingDisplay(true);

  scene.camera = Vector3P(1, 2, 3);
  // Any value other than the no-limit mark will do: it shows whether centring reset the distance.
  Kept() = 4;
  GInput().FeedActionPress(UALookCenter);
  world.SimulateCamera(0.1f);
  EXPECT_EQ(Kept(), World::NoCameraDistanceLimit);
  EXPECT_EQ(ui->CameraPositionNotices(), 1);
  ExpectNear(ui->GetNotedCameraPosition(), Vector3P(1, 2, 3), 0);
  Kept() = 4;
  world.SimulateCamera(0.1f);
  // The first step consumed the press, so the distance and the notice count stay as they were.
  EXPECT_EQ(Kept(), 4) << "once per press";
  EXPECT_EQ(ui->CameraPositionNotices(), 1);

  // An object that refuses centring leaves the press for later.
  object->centering = false;
  GInput().FeedActionPress(UALookCenter);
  world.SimulateCamera(0.1f);
  EXPECT_EQ(Kept(), 4);
  // The refusal must not consume the press: asking for the action still finds it waiting.
  EXPECT_TRUE(GInput().GetActionToDo(UALookCenter));
  world._mainDisplay = nullptr;
}

TEST_F(CameraPlacementTest, AnEffectFollowingTheObjectIsMovedToTheVehicle) {
  Ref<CameraEntity> other = new CameraEntity(nullptr, type);
  Ref<EntityAIType> vehicleType = new EntityAITypePlain(ParamEntryPtr());
  Ref<Transport> vehicle = new Transport(nullptr, vehicleType, CreateObjectId{});
  Ref<TestEffect> effect = new TestEffect(object);
  world.SetCameraEffect(effect);
  world.RetargetCameraEffect(other, vehicle);
  EXPECT_EQ(effect->GetObject(), object.GetRef()) << "another object";
  EXPECT_TRUE(effect->steps.empty());
  world.RetargetCameraEffect(object, vehicle);
  EXPECT_EQ(effect->GetObject(), vehicle.GetRef());
  // The effect is run once with a time step of zero, so it can take up the vehicle's placement
  // without any time passing.
  EXPECT_EQ(effect->steps, std::vector<float>{0.0f});
}

} // namespace worldcameraplacementtest
