// The world's drawing step: the frame's focus, the hardware wait used for
// preloading, the order of the scene's drawing through the landscape and
// without one, the post-process flags, the black of a camera-type change,
// the entities in range let go, and the focus target's scores.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "El/Common/timeManager.hpp"
#include "lib/Landscape/landRayQueries.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/cameraEffect.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"

namespace worlddrawtest {

using Trace = std::vector<std::string>;

// Every argument goes through "%g", six significant digits, so the black 0xff000000 becomes
// "4.27819e+09". The tests build most of their expected entries with the same function, which
// makes both sides round alike: 0.7f and its double print as "0.7". Bools and integers are cast to
// double at the calls, because a braced list refuses the narrowing.
std::string Format(const char *name, std::initializer_list<double> args) {
  std::string text = name;
  for (double a : args) {
    char number[32];
    std::snprintf(number, sizeof number, " %g", a);
    text += number;
  }
  return text;
}

// Writes the engine's side of a frame into a trace shared with the scene, the landscape and the
// waiting double, so one vector shows the order across all four. It keeps a reference, so the
// trace must outlive it.
class TraceEngine : public enginetest::RecordingEngine {
public:
  explicit TraceEngine(Trace &trace) : _trace(trace) {}
  void SetFocus(float distance, float blur, bool automatic) override {
    _trace.push_back(Format("SetFocus", {distance, blur, double(automatic)}));
  }
  // Hands out the scripted waits from the front, each once, and 0 when none are left. The count
  // also grows for reads of the empty list, which lets a test tell a single look from a poll.
  float GetWaitTime() override {
    ++waitReads;
    if (waits.empty()) return 0;
    const float wait = waits.front();
    waits.erase(waits.begin());
    return wait;
  }
  void SetupSceneLights(float a, float b) override { _trace.push_back(Format("SceneLights", {a, b})); }
  void OnSceneEnded() override { _trace.push_back("SceneEnded"); }
  void PostProcess(float deltaT, uint32_t flags) override { _trace.push_back(Format("PostProcess", {deltaT, double(flags)})); }
  void SetSceneGrey(const Color &c) override { _trace.push_back(Format("Grey", {c.r, c.g, c.b, c.a})); }
  // The fixed level comes back in the trace as the grey colour "Grey 0.25 0.25 0.25 1".
  float GetSceneGreyLevel() const override { return 0.25f; }
  void Reset2D() override { _trace.push_back("Reset2D"); }
  void Prepare2D() override { _trace.push_back("Prepare2D"); }
  void FadeScreen(PackedColor color, float alpha) override {
    _trace.push_back(Format("Fade", {double(color.Value()), alpha}));
  }
  std::vector<float> waits;
  int waitReads = 0;

private:
  Trace &_trace;
};

// Stands in for the scene's drawing steps: each one only leaves its name, and FillDrawLists its
// time step, so the tests check the order of the calls and not their result.
class TraceScene : public SceneDouble {
public:
  explicit TraceScene(Trace &trace) : _trace(trace) {}
  void BeginDrawFrame() override { _trace.push_back("BeginDrawFrame"); }
  void FillDrawLists(float deltaT) override { _trace.push_back(Format("FillDrawLists", {deltaT})); }
  void DrawPasses() override { _trace.push_back("DrawPasses"); }
  void DrawRemainingPasses() override { _trace.push_back("DrawRemainingPasses"); }
  void FinishDrawLists() override { _trace.push_back("FinishDrawLists"); }
  // An arbitrary value that the world must hand on: after a frame through the landscape, the
  // world's GetLastPassResult is expected to give the same 17.
  int GetLastPassResult() const override { return 17; }
  void FinishDraw() override { _trace.push_back("FinishDraw"); }
  void EndOfFrame() override { _trace.push_back("EndOfFrame"); }

private:
  Trace &_trace;
};

class TraceLand : public Landscape {
public:
  // The base is built on GEngine, so the engine double has to be installed before this object is
  // made; the fixture's constructor keeps that order.
  explicit TraceLand(Trace &trace) : Landscape(GEngine, nullptr, true), _trace(trace) {}
  // Of all the arguments only the time budget is traced, which shows how much of the hardware wait
  // the world passed on.
  bool PreloadData(const Vector3P &, float range, float timeBudget, float quality, const Object *, bool, float, bool,
                   const Vector3P *, float) override {
    _trace.push_back(Format("Preload", {timeBudget}));
    return true;
  }
  // The skip flag is traced as 0 or 1 after the time step, so an ordinary frame reads "LandDraw
  // 0.02 0".
  void DrawFrame(AbstractScene &, float deltaT, bool skip) override {
    _trace.push_back(Format("LandDraw", {deltaT, double(skip)}));
  }
  void OnFrameNotDrawn() override { _trace.push_back("LandNoDraw"); }

private:
  Trace &_trace;
};

// Marks in the trace where the frame hands its waiting time over: before post-processing when the
// scene is drawn through the landscape, last of all when it is not drawn.
class TraceWaiting : public World::UseWaitingTime {
public:
  explicit TraceWaiting(Trace &trace) : _trace(trace) {}
  void UseTime() override { _trace.push_back("UseWaitingTime"); }

private:
  Trace &_trace;
};

class SceneDrawnWorld : public entitytest::WorldDouble {
public:
  // Scene drawing is on in the application mode; outside it a world
  // without a main display draws no scene.
  void EnableSceneDraw(bool enabled) { GAppModeFlag = enabled ? 1 : 0; }
};

// Installs the doubles as the global engine, scene, landscape and world for one test and puts the
// former globals back afterwards. A test works by setting state on the world or the doubles,
// calling Draw and reading the trace.
class DrawTest : public ::testing::Test {
protected:
  DrawTest()
      : engine(trace), scene(trace), waiting(trace), _previousWorld(GWorld), _previousScene(GScene),
        _previousLand(GLandscape), _previousEngine(GEngine) {
    // Set before the landscape is made, since TraceLand passes GEngine to its base class.
    GEngine = &engine;
    _savedAppMode = GAppModeFlag;
    GAppModeFlag = 1;
    land = std::make_unique<TraceLand>(trace);
    [[maybe_unused]] bool sized = land->SetDimensions(16, 16, 16, 16, 50.0f);
    GLandscape = land.get();
    GWorld = &world;
    // The scene looks through the fixture's camera, so a later call of Fov changes what the world
    // sees without setting the scene up again.
    scene.cameraObject = &camera;
    GScene = &scene;
    camera.SetTransform(MIdentity);
    Fov(0.7f);
  }
  ~DrawTest() override {
    // This body runs before the members are destroyed, so the globals no longer point at the
    // doubles when those go.
    GAppModeFlag = _savedAppMode;
    GWorld = _previousWorld;
    GScene = _previousScene;
    GLandscape = _previousLand;
    GEngine = _previousEngine;
  }
  // The second extent is three quarters of the first: Fov(1.0f) gives 1 and 0.75.
  void Fov(float fov) { camera.SetPerspective(0.1f, 900, fov, fov * 0.75f, 50, 50, 900); }
  // Clears the trace first, so a test sees the last frame alone, while the world's own state
  // carries over from one Draw to the next. The step of 0.02 is the one found again in the
  // LandDraw, FillDrawLists and PostProcess entries.
  void Draw(bool sceneDraw = true, bool skip = false, float fov = 0.7f) {
    trace.clear();
    world.Draw(sceneDraw, nullptr, 0, false, 0.02f, waiting, skip, fov);
  }

  // Declared first because the doubles below keep references to it: members are built in this
  // order and destroyed in reverse, so the trace is there before them and goes after them.
  Trace trace;
  terraintest::TerrainLandscapeScope config;
  TraceEngine engine;
  TraceScene scene;
  TraceWaiting waiting;
  std::unique_ptr<TraceLand> land;
  SceneDrawnWorld world;
  Camera camera;

private:
  World *_previousWorld;
  AbstractScene *_previousScene;
  Landscape *_previousLand;
  Engine *_previousEngine;
  uint8_t _savedAppMode = 0;
};

TEST_F(DrawTest, TheFrameFocusFollowsTheFieldOfView) {
  Draw();
  // Stops the test before the two entries are indexed if the frame left fewer.
  ASSERT_GE(trace.size(), 2u);
  EXPECT_EQ(trace[0], "BeginDrawFrame");
  // A field of view of 0.7 gives a blur of 0.7 with the automatic flag off. A field of view of 0,
  // tried next, gives distance 8, blur 1 and the flag on.
  EXPECT_EQ(trace[1], Format("SetFocus", {2.0, 0.7f, 0}));
  Draw(true, false, 0);
  EXPECT_EQ(trace[1], "SetFocus 8 1 1");
  Draw(false);
  for (const std::string &line : trace) EXPECT_EQ(line.find("SetFocus"), std::string::npos) << "no scene, no focus";
}

TEST_F(DrawTest, TheHardwareWaitGoesToPreloadingOnce) {
  // Three reads are expected: 0.004 starts the preloading, 0.002 says the hardware is still busy,
  // and 0 ends the poll.
  engine.waits = {0.004f, 0.002f, 0};
  Draw(false);
  // The budget is the first wait read, 0.004, and not the sum 0.006. The preload comes before
  // anything else in the frame.
  EXPECT_EQ(trace.front(), Format("Preload", {0.004f}));
  EXPECT_EQ(engine.waitReads, 3) << "the poll reads until the wait is over";
  engine.waitReads = 0;
  Draw(false);
  // The scripted waits are used up, so the first read gives 0: one look, no poll and no preload.
  EXPECT_EQ(engine.waitReads, 1);
  for (const std::string &line : trace) EXPECT_EQ(line.find("Preload"), std::string::npos);
}

TEST_F(DrawTest, TheSceneDrawsThroughTheLandscapeInOrder) {
  // The middle of the camera-type change, where the black is at its fullest; it adds the closing
  // Fade entry with alpha 1.
  world._camTypeFade = 0.5f;
  Draw();
  // The whole trace is compared, so an added, missing or moved call fails the test. The waiting
  // time is used after the draw lists are finished and before post-processing, and the black comes
  // last, once the 2D state has been reset and prepared again.
  const Trace expected = {"BeginDrawFrame",
                          Format("SetFocus", {2.0, 0.7f, 0}),
                          "Grey 0.25 0.25 0.25 1",
                          Format("LandDraw", {0.02f, 0}),
                          "DrawRemainingPasses",
                          "SceneEnded",
                          "FinishDrawLists",
                          "UseWaitingTime",
                          Format("PostProcess", {0.02f, 1}),
                          "FinishDraw",
                          "Reset2D",
                          "Prepare2D",
                          Format("Fade", {double(0xff000000u), 1})};
  EXPECT_EQ(trace, expected);
  EXPECT_EQ(world.GetLastPassResult(), 17);
  // After the frame none of these four budget categories may still hold a reserve.
  for (int category : {0, 3, 4, 2}) EXPECT_EQ(GGlobalBudget().Reserve(category), 0.0f) << category;
}

TEST_F(DrawTest, WithoutSceneDrawingTheLandscapesHookEndsTheFrame) {
  // The frame's scene not drawn, or drawing it not enabled.
  for (bool enabled : {true, false}) {
    // The two rounds take away one condition each: first drawing is enabled but the frame asks for
    // no scene, then the frame asks for one but drawing is not enabled. Both must end alike.
    world.EnableSceneDraw(enabled);
    Draw(!enabled);
    // Only the last three entries are compared, which leaves open what the frame does before them.
    const Trace tail(trace.end() - 3, trace.end());
    EXPECT_EQ(tail, (Trace{"LandNoDraw", "EndOfFrame", "UseWaitingTime"})) << enabled;
  }
}

TEST_F(DrawTest, WithoutALandscapeTheScenesOwnListsAreDrawn) {
  // The fixture still owns the landscape and the destructor restores the earlier global, so only
  // the world's view of it is taken away here.
  GLandscape = nullptr;
  world.SetCameraType(0);
  Draw();
  // Leaves out the first two entries, the frame's begin and its focus, which other tests check.
  const Trace tail(trace.begin() + 2, trace.end());
  // Two things differ from the path through the landscape: the post-process flags are 0, although
  // camera type 0 gives 1 while a landscape is set, and the remaining passes come after
  // post-processing instead of before it.
  EXPECT_EQ(tail, (Trace{Format("SceneLights", {0.011f, 0.999f}), Format("FillDrawLists", {0.02f}), "DrawPasses",
                         Format("PostProcess", {0.02f, 0}), "DrawRemainingPasses", "FinishDraw"}));
  Draw(false);
  // The full trace, not a tail: without a landscape there is no LandNoDraw entry and no use of the
  // waiting time either.
  EXPECT_EQ(trace, Trace{"EndOfFrame"});
}

TEST_F(DrawTest, PostProcessFlagsAndTheCameraTypeFade) {
  // Camera types 0 and 1 ask for flag 1 and type 2 for none.
  for (auto [type, flags] : {std::pair{0, 1u}, std::pair{1, 1u}, std::pair{2, 0u}}) {
    world.SetCameraType(type);
    EXPECT_EQ(world.PostProcessFlags(), flags) << type;
  }
  struct Case {
    float fade;
    bool covered;
    float alpha;
  };
  // The alphas follow 1 - |2 * fade - 1|: 0.25 and 0.75 both give 0.5, and 0.5 gives 1. A fade of
  // 0 still draws the cover, with alpha 0, while a fade of 1 means the change is over and draws
  // none.
  for (const Case &c : {Case{0.5f, true, 1}, Case{0.25f, true, 0.5f}, Case{0.75f, true, 0.5f}, Case{0, true, 0},
                        Case{1, false, 0}}) {
    world._camTypeFade = c.fade;
    Draw();
    // The cover, when there is one, is the frame's last call, so a look at the start of the last
    // entry is enough.
    const bool covered = trace.back().rfind("Fade", 0) == 0;
    EXPECT_EQ(covered, c.covered) << c.fade;
    if (covered) { EXPECT_EQ(trace.back(), Format("Fade", {double(0xff000000u), c.alpha})) << c.fade; }
  }
}

TEST_F(DrawTest, DeletedEntitiesLeaveTheListsBeforeTheSceneUnlessSkipped) {
  // One entity goes into the ordinary list and one into the fast list, and both are marked for
  // deletion. A normal frame must drop both; a skipped one must leave both listed and the deletion
  // pending.
  for (bool skip : {false, true}) {
    SCOPED_TRACE(skip ? "skipped" : "cleaned");
    Ref<entitytest::OpenEntity> vehicle = new entitytest::OpenEntity(nullptr, nullptr);
    Ref<entitytest::OpenEntity> fast = new entitytest::OpenEntity(nullptr, nullptr);
    world.AddVehicle(vehicle);
    world.FastVehicles().Add(fast);
    vehicle->SetDelete();
    fast->SetDelete();
    Draw(true, skip);
    EXPECT_EQ(world.FastVehicles().Find(fast) >= 0, skip);
    EXPECT_EQ(world.FastVehicles().IsMoveOutOrDeletePending(), skip);
    bool listed = false;
    world.ForEachVehicle([&](Object *object) { listed = listed || object == vehicle.GetRef(); });
    EXPECT_EQ(listed, skip);
    // Runs one more frame without the skip, so the marked entities get their turn to leave before
    // the test's references go.
    if (skip) Draw(false);
  }
}

TEST_F(DrawTest, FinishPrepareDrawLetsTheEntitiesInRangeGo) {
  Ref<entitytest::OpenEntity> entity = new entitytest::OpenEntity(nullptr, nullptr);
  entity->SetPosition(Vector3P(10, 0, 10));
  world.AddVehicle(entity);
  world.CollectEntitiesInRange(Vector3P(10, 0, 10), 1000);
  // Taken while the range list is filled. Afterwards the list must be empty and the count no
  // higher than this.
  const int before = entity->RefCounter();
  world.FinishPrepareDraw();
  EXPECT_EQ(world.EntitiesInRange().Size(), 0);
  EXPECT_LE(entity->RefCounter(), before);
}

// An object whose camera focus the test sets.
class FocusingObject : public objlisttest::TestObject {
public:
  using TestObject::TestObject;
  void GetCameraFocus(float &d, float &b) override { d = distance, b = blur; }
  float distance = 1, blur = 0;
};

TEST_F(DrawTest, ACameraEffectsObjectWithABlurSetsTheFocus) {
  Ref<FocusingObject> object =
      new FocusingObject(objlisttest::Cube("", 1), ObjectId::Vehicle(40), Object::TypeVehicle);
  // The world takes the effect over. It is cleared again at the end, while the object it refers to
  // still exists.
  world.SetCameraEffect(new CameraEffect(object));
  object->distance = 12, object->blur = 0.3f;
  Draw();
  // The default focus is still set first and the object's follows it, so the engine ends the
  // sequence with distance 12 and blur 0.3.
  EXPECT_EQ(trace[1], Format("SetFocus", {2.0, 0.7f, 0}));
  EXPECT_EQ(trace[2], Format("SetFocus", {12, 0.3f, 0}));
  object->blur = 0;
  Draw();
  EXPECT_EQ(trace[2].find("SetFocus"), std::string::npos) << "a blur of 0 keeps the default";
  world.SetCameraEffect(nullptr);
}

// ---- the ray through the vehicle's inside ----

// A level reference that counts its locks.
class CountingRef : public ShapeRef {
public:
  // Wraps the test's shape and reports it as loaded at once, so the ray never has to wait for a
  // level. Lock and Unlock only count, and a balanced use leaves 0.
  explicit CountingRef(Shape *shape) : ShapeRef(shape) {}
  void Lock() override { ++locks; }
  void Unlock() override { --locks; }
  bool IsLocked() const override { return locks > 0; }
  bool IsLoaded() const override { return true; }
  bool Request(bool) override { return true; }
  int locks = 0;
};

// A vehicle whose inside level the test chooses.
class Vehicle : public objlisttest::TestObject {
public:
  using TestObject::TestObject;
  // Ignores the camera type it is asked for, so the table of cases alone decides the inside level.
  int GetCameraViewLevel(int) const override { return insideLevel; }
  int insideLevel = 0;
};

// Names the linked object directly, which spares the test from attaching a camera to the vehicle.
class InteriorWorld : public SceneDrawnWorld {
public:
  Object *GetCameraLinkedObject() const override { return linked; }
  Object *linked = nullptr;
};

TEST(InteriorRay, AFaceWithAMaterialAcrossTheRayIsAHit) {
  // One square face across +z at z = 5 in model space.
  Ref<Shape> level = new Shape;
  ASSERT_TRUE(level->Resize(4));
  level->SetPos(0) = Vector3P(-1, -1, 5), level->SetPos(1) = Vector3P(1, -1, 5);
  level->SetPos(2) = Vector3P(1, 1, 5), level->SetPos(3) = Vector3P(-1, 1, 5);
  level->AddFaceOnly(Poly{0, 1, 2, 3});
  SectionProperties withMaterial;
  withMaterial.SetMaterial(GTexMaterialBank().New("interior_panel"));
  Ref<LODShapeWithShadow> model = objlisttest::Cube("", 2);
  model->AddShape(level, 1);
  Ref<CountingRef> ref = new CountingRef(level);
  // The counting reference takes the place of level 0, so the cases with inside level 0 lock and
  // unlock through it.
  model->_lods[0] = ref.GetRef();
  Ref<Vehicle> vehicle = new Vehicle(model, ObjectId::Vehicle(50), Object::TypeVehicle);
  // Moved without a turn: the face at z = 5 in the model stands at z = 105 in the world, spanning
  // x from 99 to 101. The eye at (100, 0, 100) looks straight at it.
  vehicle->SetTransform(Matrix4P(M3Identity, Vector3P(100, 0, 100)));
  InteriorWorld world;
  world.linked = vehicle;
  const Vector3P eye(100, 0, 100), ahead(0, 0, 1);

  struct Case {
    const char *what;
    bool material;
    int cameraType;
    bool effect;
    int insideLevel;
    float answer;
  };
  // A hit answers 0, not the 5 to the face, and a miss gives back the 990 passed in. The first row
  // is the only hit; each later row changes one condition of it, so a wrong answer points to that
  // condition.
  const Case cases[] = {
      {"a face with a material", true, World::CamInternal, false, 0, 0},
      {"a face without one", false, World::CamInternal, false, 0, 990},
      {"an external camera", true, World::CamExternal, false, 0, 990},
      {"a camera effect", true, World::CamInternal, true, 0, 990},
      {"no inside level", true, World::CamInternal, false, -1, 990},
      {"the level that draws nothing", true, World::CamInternal, false, 127, 990},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The same shape is used throughout, and its section is replaced for each case, so nothing of
    // the previous row remains.
    level->SetSingleSection(c.material ? withMaterial : SectionProperties());
    world.SetCameraType(c.cameraType);
    world.SetCameraEffect(c.effect ? new CameraEffect(vehicle) : nullptr);
    vehicle->insideLevel = c.insideLevel;
    EXPECT_EQ(world.CheckCameraInteriorRay(eye, ahead, 0, 990), c.answer);
    EXPECT_EQ(ref->locks, 0) << "the level is unlocked again";
  }
  // A ray that passes beside the face misses it.
  world.SetCameraType(World::CamInternal);
  world.SetCameraEffect(nullptr);
  vehicle->insideLevel = 0;
  level->SetSingleSection(withMaterial);
  // At x = 103 the ray runs 2 beside the face's edge at 101.
  EXPECT_EQ(world.CheckCameraInteriorRay(Vector3P(103, 0, 100), ahead, 0, 990), 990);
  EXPECT_EQ(world.CheckCameraInteriorRay(eye, Vector3P(0, 0, -1), 0, 990), 990) << "behind the eye";
}

// ---- the focus target ----

class FocusTest : public DrawTest {
protected:
  FocusTest() {
    Fov(1.0f); // H = atan(1)
  }
  // A plain object at the position with the forward axis.
  Ref<objlisttest::TestObject> Plain(const Vector3P &position, const Vector3P &forward) {
    // The growing index gives each object of a test its own id, starting at 1.
    Ref<objlisttest::TestObject> object = new objlisttest::TestObject(objlisttest::Cube("", 0.25f), ObjectId::Vehicle(++index), Object::TypeVehicle);
    Matrix3P orientation;
    orientation.SetDirectionAndUp(forward, Vector3P(0, 1, 0));
    object->SetTransform(Matrix4P(orientation, position));
    return object;
  }
  // The eye is at the origin looking along +z. The 0.5 is the facing weight w used in the expected
  // values below.
  float Score(const Object *object, float minDistance = 1) {
    return world.FocusScore(object, Vector3P(0, 0, 1), VZero, 1, 0.5f, minDistance);
  }
  int index = 0;
};

TEST_F(FocusTest, APlainObjectFacingTheEyeScoresByItsDistance) {
  Ref<Object> facing = Plain(Vector3P(0, 0, 10), Vector3P(0, 0, -1));
  Vector3P aim;
  // The score goes by the aiming point, which need not be the object's position, so the expected
  // distance is read from the object. As the eye is at the origin, its length is the distance.
  facing->AimingPosition(aim, nullptr);
  EXPECT_NEAR(Score(facing), 2.0f / aim.Size(), 1e-5f);
  Ref<Object> away = Plain(Vector3P(0, 0, 10), Vector3P(0, 0, 1));
  // With w = 0.5 the factor is 1 - 0.5 + 0.0005 = 0.5005, so an object seen from behind scores
  // about half but is not ruled out.
  EXPECT_NEAR(Score(away), 2.0f * 0.5005f / aim.Size(), 1e-5f) << "facing away: 1 - w + 0.001 w";
}

TEST_F(FocusTest, SkippedEntitiesScoreNothing) {
  struct Case {
    const char *what;
    Vector3P position;
    float minDistance;
  };
  // The first three break one condition each: behind at z = -10, 0.5 away with a least distance of
  // 1, and 3 to the side at 20 ahead, about 8.5 degrees off the ray. The last takes the least
  // distance away, so nothing keeps the distance from being 0.
  for (const Case &c : {Case{"behind the eye", Vector3P(0, 0, -10), 1}, Case{"nearer than the least distance", Vector3P(0, 0, 0.5f), 1},
                        Case{"beside the ray", Vector3P(3, 0, 20), 1}, Case{"at the eye with no least distance", VZero, 0}}) {
    Ref<Object> object = Plain(c.position, Vector3P(0, 0, -1));
    Vector3P aim;
    object->AimingPosition(aim, nullptr);
    if (std::string(c.what).rfind("at the eye", 0) == 0) {
      // The aiming point itself at the eye: the score would divide by zero.
      object->SetTransform(Matrix4P(M3Identity, c.position - (aim - c.position)));
      object->AimingPosition(aim, nullptr);
      ASSERT_NEAR(aim.Size(), 0, 1e-5f);
    }
    const float score = Score(object, c.minDistance);
    // Checked on its own because a score of minus infinity would pass the comparison with 0.
    EXPECT_TRUE(std::isfinite(score)) << c.what;
    EXPECT_LE(score, 0.0f) << c.what;
  }
}

TEST_F(FocusTest, TheBestScoreWinsAndTheFirstOfEqualScoresStays) {
  Ref<entitytest::OpenEntity> near = new entitytest::OpenEntity(objlisttest::Cube("", 0.25f), nullptr);
  Ref<entitytest::OpenEntity> same = new entitytest::OpenEntity(objlisttest::Cube("", 0.25f), nullptr);
  Ref<entitytest::OpenEntity> far = new entitytest::OpenEntity(objlisttest::Cube("", 0.25f), nullptr);
  Matrix3P facing;
  facing.SetDirectionAndUp(Vector3P(0, 0, -1), Vector3P(0, 1, 0));
  near->SetTransform(Matrix4P(facing, Vector3P(0, 0, 10)));
  same->SetTransform(Matrix4P(facing, Vector3P(0, 0, 10)));
  far->SetTransform(Matrix4P(facing, Vector3P(0, 0, 30)));
  // The far one goes in first, so being first in the list is not enough to win. The other two
  // stand at the same place and tie, and the one added earlier must be chosen.
  for (Entity *e : {far.GetRef(), near.GetRef(), same.GetRef()}) world.AddVehicle(e);
  EXPECT_EQ(world.FindFocusTarget(Vector3P(0, 0, 1), VZero, nullptr, 1, 0.5f, 1), near.GetRef());
  EXPECT_EQ(world.FindFocusTarget(Vector3P(0, 0, 1), VZero, near, 1, 0.5f, 1), same.GetRef()) << "the eye is skipped";
  Vector3P aim;
  near->AimingPosition(aim, nullptr);
  // Both near entities share a shape and a transform, so this distance holds whichever of them
  // becomes the target.
  EXPECT_NEAR(world.FindFocusDistance(near, VZero, M3Identity, 1, 0.5f, 1), aim.Size(), 1e-4f);
}

// The ground seen 50 m ahead, and an object hit at the fraction the test
// sets (none when negative).
class ScriptedRays : public LandRayQueries {
public:
  float IntersectWithGroundOrSea(const Landscape &, Vector3P *, const Vector3P &, const Vector3P &, float,
                                 float) const override {
    return 50;
  }
  // Reports at most one hit, placed as a fraction of the ray; a negative fraction leaves the
  // buffer as it was.
  void ObjectCollision(Landscape &, CollisionBuffer &result, const Object *, const Object *, const Vector3P &,
                       const Vector3P &, float, int32_t, int32_t) const override {
    if (fraction < 0) return;
    CollisionInfo info;
    info.under = fraction;
    result.Add(info);
  }
  float fraction = -1;
};

TEST_F(FocusTest, WithoutATargetTheFocusFallsOnTheGroundOrAnObject) {
  auto rays = std::make_unique<ScriptedRays>();
  // The plain pointer is taken before ownership moves to the landscape. It stays usable because
  // the landscape keeps these queries until the end of the test.
  ScriptedRays *scripted = rays.get();
  land->SetRayQueries(std::move(rays));
  EXPECT_NEAR(world.FindFocusDistance(nullptr, VZero, M3Identity, 1, 0.5f, 1), 50, 1e-4f);
  scripted->fraction = 0.6f;
  // A hit at 0.6 of the 50 to the ground gives 30. At 0.01, tried next, it would be 0.5, less than
  // the least distance of 1, so the ground's 50 stands.
  EXPECT_NEAR(world.FindFocusDistance(nullptr, VZero, M3Identity, 1, 0.5f, 1), 30, 1e-4f);
  scripted->fraction = 0.01f;
  EXPECT_NEAR(world.FindFocusDistance(nullptr, VZero, M3Identity, 1, 0.5f, 1), 50, 1e-4f)
      << "an object nearer than the least distance does not count";
}

} // namespace worlddrawtest
