// The camera commands through the evaluator, over a flat landscape of 1024 m
// at height 10 whose preload answers are recorded: creation and its bounds,
// the current and prepared sets, commits and preloads through the cameras,
// the relative position's upright frame, the construction camera's area,
// view switching, camera effects and the scene preload.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "lib/Buildings/cameraConstruct.hpp"
#include "lib/Buildings/cameraVehicle.hpp"
#include "lib/CamEffects/cameraEffects.hpp"
#include "lib/Commands/cameraCommands.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Buildings/cameraFixtures.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace cameracommandstest {

using testsupport::ExpectNear;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();
// The clock counts milliseconds while scripts pass seconds, so a commit of 2 must end at 100000 +
// 2000. Starting well above zero keeps these end times distinct from an unset time of 0.
constexpr int32_t Now = 100000;

// Nothing: no value, or a nil one.
bool Nil(const GameValue &value) { return !value.GetData() || value.IsNil(); }

// Terminate is a chained effect that runs Still, and Still is a timed effect, which is why the
// effect tests cast to CameraEffectChained and CameraEffectTimed. Odd has a type number that no
// effect implements and drives the unknown type report.
const char *EffectConfig = R"(
class CfgCameraEffects { class Array {
  class Terminate { type = 3; chain[] = {"Still"}; };
  class Still { type = 1; };
  class Odd { type = 7; };
}; };
)";

// A landscape that records what it is asked to preload and answers as told.
class PreloadLandscape : public Landscape {
public:
  PreloadLandscape() : Landscape(GEngine, nullptr, true) {}
  struct Call {
    Vector3P position;
    float range, timeBudget, factor;
    const Object *exclude;
  };
  // Must match the base signature exactly to override it. The unnamed arguments are dropped, and
  // the argument called quality here ends up in Call::factor.
  bool PreloadData(const Vector3P &position, float range, float timeBudget, float quality, const Object *exclude,
                   bool, float, bool, const Vector3P *, float) override {
    calls.push_back({position, range, timeBudget, quality, exclude});
    return ready;
  }
  std::vector<Call> calls;
  // Given back from each PreloadData call. A test clears it to see whether a command passes on a
  // refusal.
  bool ready = true;
};

// An entity of another kind than the cameras; counts the live ones.
class Car : public Entity {
public:
  // The count rises here and falls in the destructor, so a test can tell that a car the command
  // turned down was really freed and not leaked.
  Car(EntityType *type) : Entity(nullptr, type, CreateObjectId{}) { ++live; }
  ~Car() override { --live; }
  static inline int live = 0;
};

// A world that makes the two camera types and a car by name, and counts its
// camera cuts.
class CameraCommandsWorld : public World {
public:
  // A null result stands for an unknown type name. The car exists so that camCreate can receive a
  // real entity that is not a camera and has to reject it after it was made.
  Ref<Entity> NewNonAIVehicleWithID(const char *typeName, const char *, bool) override {
    const std::string name = typeName ? typeName : "";
    if (name == "camera") return Ref<Entity>(new CameraVehicle(type));
    if (name == "camconstruct") return Ref<Entity>(new CameraContruct(type));
    if (name == "Car") return Ref<Entity>(new Car(type));
    return nullptr;
  }
  void OnCameraCut() override { ++cuts; }
  // One entity type serves the cameras, the cars and the target, so tests can build further
  // entities from it without any config class.
  Ref<entitytest::TestType> type = new entitytest::TestType;
  int cuts = 0;
};

class CameraCommandsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Filled in just when nothing has been registered yet, and not put back afterwards. It comes
    // before the GameState below is constructed.
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    previousWorld = GWorld;
    previousScene = GScene;
    previousLandscape = GLandscape;
    previousTime = Glob().time;
    previousViewDistance = GViewDistance;
    Glob().time = Now;
    land = std::make_unique<PreloadLandscape>();
    // 8 cells of 128 m give the side of 1024 m. The 64 by 64 height samples therefore lie 16 m
    // apart, and the loop below has to cover all of them to make the ground flat.
    ASSERT_TRUE(land->SetDimensions(8, 8, 64, 64, 128.0f));
    for (int z = 0; z < 64; ++z)
      for (int x = 0; x < 64; ++x) land->SetHeight(x, z, 10.0f);
    // The sea lies 10 m under the ground, so heights above the surface are measured from land at
    // 10 and not from water.
    LandscapeTestAccess::SetSeaLevel(*land, 0.0f);
    land->InitTerrainSynth();
    GLandscape = land.get();
    // The globals are switched to the fixture's objects before any script runs, because the
    // commands find the world, scene and landscape through them and not through arguments.
    GWorld = &world;
    GScene = &scene;
    ASSERT_EQ(Pars().ParseText(EffectConfig, std::strlen(EffectConfig), "config.cpp"), LSOK);
    world.SetMode(World::GModeArcade);
    state = std::make_unique<GameState>();
    RegisterGameScriptCommandsWith(*state, GameScriptCommandTables());
    // Stands on the ground at (10, 10, 10) and looks along +x. The relative position tests depend
    // on this heading: 5 m forward moves X from 10 to 15.
    target = new Entity(nullptr, world.type, CreateObjectId{});
    target->SetTransform(Facing(Vector3P(0, 0, -1), Vector3P(0, 1, 0), Vector3P(1, 0, 0), Vector3P(10, 10, 10)));
    Set("target", target.GetRef());
    // Has to come last, since camCreate needs the registered commands, the world and the ground
    // height. The camera ends up at (500, 50, 500), which is 40 m above the ground at 10.
    camera = MakeCamera("camera", "[500, 500, 40]");
  }
  // The effect, the animals and the script state are dropped while the globals still point at this
  // fixture's world and landscape, so destructors that look at them find live objects. The raw
  // camera pointer must not be used after the animals are cleared.
  void TearDown() override {
    world.SetCameraEffect(nullptr);
    world.Animals().Clear();
    state.reset();
    Pars().Clear();
    GWorld = previousWorld;
    GScene = previousScene;
    GLandscape = previousLandscape;
    Glob().time = previousTime;
    GViewDistance = previousViewDistance;
  }

  // Writes the three axes as given, without making them orthogonal or unit length. That lets a
  // test build a degenerate frame, such as one with three equal axes.
  static Matrix4P Facing(const Vector3P &aside, const Vector3P &up, const Vector3P &direction,
                         const Vector3P &position) {
    Matrix4P m = MIdentity;
    m.SetDirectionAside(aside);
    m.SetDirectionUp(up);
    m.SetDirection(direction);
    m.SetPosition(position);
    return m;
  }
  // Stores into the mission namespace, the same one Eval passes to the evaluator, so the name can
  // be used directly in script text.
  void Set(const char *name, Object *object) { world.GetMissionNamespace()->VarSet(name, GameValueExt(object)); }
  // The error is reset first, so what GetError and ErrorText report afterwards belongs to this
  // text and not to an earlier one that was meant to fail.
  GameValue Eval(const std::string &text) {
    state->SetError(EvalOK);
    return state->Evaluate(text.c_str(), nullptr, world.GetMissionNamespace());
  }
  // Data() may be null for an empty text, and building a std::string from a null pointer is
  // undefined.
  std::string ErrorText() const { return state->GetErrorText().Data() ? state->GetErrorText().Data() : ""; }
  // A camera of the type made by camCreate at the position, known as "cam".
  CameraHolder *MakeCamera(const char *type, const char *position) {
    // Each call rebinds "cam" to the new camera, or to null when creation failed, while the member
    // camera keeps pointing at the one made in SetUp. After a second MakeCamera, scripts and that
    // member address different cameras.
    CameraHolder *made = AsCameraHolder(GetValueObject(Eval(std::string("\"") + type + "\" camCreate " + position)));
    Set("cam", made);
    return made;
  }
  // The unchecked cast holds because SetUp makes this camera with the name "camera", for which the
  // world builds a CameraVehicle. It would be wrong for a "camconstruct" camera.
  CameraVehicle *Vehicle() { return static_cast<CameraVehicle *>(camera); }

  gamevaluetest::ArgumentMessages messages;
  terraintest::TerrainLandscapeScope terrain;
  // Members are destroyed in reverse order, so the target, the world and the scene go before the
  // landscape.
  std::unique_ptr<PreloadLandscape> land;
  cameratest::CameraScene scene;
  CameraCommandsWorld world;
  std::unique_ptr<GameState> state;
  Ref<Entity> target;
  CameraHolder *camera = nullptr;
  World *previousWorld = nullptr;
  AbstractScene *previousScene = nullptr;
  Landscape *previousLandscape = nullptr;
  int32_t previousTime = 0;
  float previousViewDistance = 0;
};

// ---- creation ----

TEST_F(CameraCommandsTest, CamCreatePlacesACameraAboveTheGroundAmongTheAnimals) {
  CameraHolder *made = MakeCamera("camera", "[100, 200, 5]");
  ASSERT_NE(dynamic_cast<CameraVehicle *>(made), nullptr);
  // Script positions are [x, z, height above ground], while Vector3P is (x, y, z) with y up. So
  // [100, 200, 5] becomes (100, 10 + 5, 200).
  ExpectNear(made->Position(), Vector3P(100, 15, 200));
  EXPECT_TRUE(world.Animals().Contains(made));
  Eval("camDestroy cam");
  // Reading the object after camDestroy relies on the command marking it as deleted instead of
  // freeing it at once.
  EXPECT_TRUE(static_cast<Entity *>(made)->IsDeleted());
}

TEST_F(CameraCommandsTest, CamCreateFarOutsideTheMapWarnsAndStillCreates) {
  banktest::FrameLines &lines = terrain.frameLines;
  lines.lines.clear();
  CameraHolder *made = MakeCamera("camera", "[-5000, 0, 10]");
  ASSERT_NE(made, nullptr);
  // The warning prints the converted position in x, y, z order: the height 10 above ground at 10
  // shows as 20 in the middle.
  EXPECT_TRUE(lines.Has("Strange camCreate, position -5000,20,0"));
  lines.lines.clear();
  // Inside -0.5 S .. 1.5 S (S = 1024 m) nothing is written.
  ASSERT_NE(MakeCamera("camera", "[-500, 1500, 0]"), nullptr);
  // With S = 1024 the limits are -512 and 1536, so -500 and 1500 lie off the map but still within
  // them.
  EXPECT_FALSE(lines.Has("Strange camCreate"));
}

TEST_F(CameraCommandsTest, CamCreateOfAnotherKindOrAtABadPositionGivesObjNull) {
  const int before = Car::live;
  // The world does make the car. The command then finds that it is no camera, gives objNull and
  // must let go of its reference, which the live count confirms.
  EXPECT_EQ(GetValueObject(Eval("\"Car\" camCreate [0, 0, 0]")), nullptr);
  EXPECT_EQ(Car::live, before) << "the car is released";
  EXPECT_EQ(GetValueObject(Eval("\"camera\" camCreate [1]")), nullptr);
  // The text names the length found and then the length wanted, here 1 and 3. The other dimension
  // errors in these tests read the same way.
  EXPECT_NE(ErrorText().find("dim 1 3"), std::string::npos) << ErrorText();
  // Calls the command function directly so that a NaN can be handed over as a number without going
  // through script text.
  EXPECT_EQ(GetValueObject(CamCreate(state.get(), GameValue("camera"),
                                     gamevaluetest::NumbersOf({GameValue(NaN), GameValue(1.0f)}))),
            nullptr);
  // Neither the refused car nor the bad positions may leave an entity behind in the world's list.
  EXPECT_EQ(world.Animals().Size(), 1) << "only the fixture's camera";
}

// ---- the current set ----

TEST_F(CameraCommandsTest, CamSetPosTakesTheAbsolutePosition) {
  Eval("cam camSetPos [50, 60, 2]");
  EXPECT_TRUE(camera->GetSetFlags()._camPos);
  ExpectNear(camera->GetSetPars()._camPos, Vector3P(50, 12, 60));
}

TEST_F(CameraCommandsTest, TheRelativePositionUsesTheTargetUpright) {
  // 30 degrees in radians, so c is about 0.866 and s is 0.5. Using the pitched axis as it is would
  // move the camera just 5 * 0.866 = 4.33 m along x and also raise it.
  const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
  struct Case {
    const char *name;
    Matrix4P frame;
    Vector3P expected;
  };
  const Case cases[] = {
      {"level, facing +x", Facing(Vector3P(0, 0, -1), Vector3P(0, 1, 0), Vector3P(1, 0, 0), VZero), {15, 12, 10}},
      {"pitched 30 degrees", Facing(Vector3P(0, 0, -1), Vector3P(-s, c, 0), Vector3P(c, s, 0), VZero), {15, 12, 10}},
      {"pointing straight up", Facing(Vector3P(0, 0, -1), Vector3P(-1, 0, 0), Vector3P(0, 1, 0), VZero), {15, 12, 10}},
      {"no horizontal axis at all", Facing(Vector3P(0, 1, 0), Vector3P(0, 1, 0), Vector3P(0, 1, 0), VZero),
       {10, 12, 15}},
  };
  // The target has to be set first, because camSetRelPos measures the offset from the target held
  // in the current set.
  Eval("cam camSetTarget target");
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    Matrix4P frame = k.frame;
    // The cases carry only the axes, built at the origin. The common position is added here, so
    // differences in the result come from orientation alone.
    frame.SetPosition(Vector3P(10, 10, 10));
    target->SetTransform(frame);
    // The offset is [aside, forward, up]. Forward is levelled and keeps its full length: 10 + 5 =
    // 15 along x and 10 + 2 = 12 in height. When the target points straight up, its aside axis
    // still gives the heading +x; with no horizontal axis left, forward becomes +z, hence (10, 12,
    // 15).
    Eval("cam camSetRelPos [0, 5, 2]");
    const Vector3P got = camera->GetSetPars()._camPos;
    // Levelling a vertical axis leaves a zero vector, and normalizing that would give NaN. This
    // check names that failure clearly before the comparison.
    EXPECT_TRUE(std::isfinite(got.X()) && std::isfinite(got.Y()) && std::isfinite(got.Z()));
    ExpectNear(got, k.expected);
  }
  // A target position without object: the offset is added to it.
  Eval("cam camSetTarget [1, 2, 3]");
  Eval("cam camSetRelPos [0, 5, 2]");
  // The target [1, 2, 3] is stored as (1, 13, 2) with the ground added. Without an object the
  // offset follows the world axes: 13 + 2 = 15 up and 2 + 5 = 7 along z.
  ExpectNear(camera->GetSetPars()._camPos, Vector3P(1, 15, 7));
}

TEST_F(CameraCommandsTest, CamSetFovClampsAndNaNTakesTheLeast) {
  struct Case {
    GameValue fov;
    float stored;
  };
  // The allowed range is 0.01 to 10. A nil value and NaN both end at the lower bound, infinity at
  // the upper one, and 0.5 passes unchanged.
  const Case cases[] = {{GameValue(20.0f), 10}, {GameValue(0.0f), 0.01f}, {GameValue(), 0.01f},
                        {GameValue(NaN), 0.01f}, {GameValue(Inf), 10},    {GameValue(0.5f), 0.5f}};
  for (const Case &c : cases) {
    CamSetFOV(state.get(), GameValueExt(static_cast<Object *>(camera)), c.fov);
    EXPECT_FLOAT_EQ(camera->GetSetPars()._camFov, c.stored) << c.fov.GetScalar();
    // The single value is written to the minimum and the maximum as well, so all three must agree
    // after clamping.
    EXPECT_FLOAT_EQ(camera->GetSetPars()._camFovMin, c.stored);
    EXPECT_FLOAT_EQ(camera->GetSetPars()._camFovMax, c.stored);
  }
  Eval("cam camSetFov 20");
  EXPECT_FLOAT_EQ(camera->GetSetPars()._camFov, 10);
}

TEST_F(CameraCommandsTest, CamSetFocusTakesTwoFiniteNumbers) {
  Eval("cam camSetFocus [50, 1]");
  EXPECT_TRUE(camera->GetSetFlags()._focus);
  EXPECT_FLOAT_EQ(camera->GetSetPars()._camFocusDistance, 50);
  EXPECT_FLOAT_EQ(camera->GetSetPars()._camFocusBlur, 1);
  struct Case {
    const char *script;
    std::string error;
  };
  // The last row uses the prepare command, which shows that both focus commands demand exactly two
  // elements.
  const Case cases[] = {{"cam camSetFocus [1]", "dim 1 2"},
                        {"cam camSetFocus [1, \"a\"]", std::string("type ") + state->GetTypeName(GameString).Data()},
                        {"cam camPrepareFocus [1, 2, 3]", "dim 3 2"}};
  for (const Case &c : cases) {
    Eval(c.script);
    EXPECT_NE(ErrorText().find(c.error), std::string::npos) << c.script << ": " << ErrorText();
  }
  CamSetFocus(state.get(), GameValueExt(static_cast<Object *>(camera)),
              gamevaluetest::NumbersOf({GameValue(Inf), GameValue(0.5f)}));
  EXPECT_FLOAT_EQ(camera->GetSetPars()._camFocusDistance, 50) << "a number that is not finite changes nothing";
  // The rejected camPrepareFocus above must not have raised the prepared flag.
  EXPECT_FALSE(camera->GetPreparedFlags()._focus);
}

// The six commands exist and accept their argument without an error, yet change neither set, so
// scripts that use them keep running.
TEST_F(CameraCommandsTest, DirectionDiveAndBankAreIgnored) {
  for (const char *command : {"camSetDir", "camSetDive", "camSetBank", "camPrepareDir", "camPrepareDive",
                              "camPrepareBank"}) {
    Eval(std::string("cam ") + command + " 45");
    EXPECT_EQ(state->GetError(), EvalOK) << command;
  }
  EXPECT_FALSE(camera->GetSetFlags()._camPos || camera->GetSetFlags()._camFov || camera->GetSetFlags()._target);
  EXPECT_FALSE(camera->GetPreparedFlags()._camPos || camera->GetPreparedFlags()._camFov);
  EXPECT_FLOAT_EQ(camera->GetAngle(), 0);
}

TEST_F(CameraCommandsTest, CamSetTargetTakesAnObjectOrAPosition) {
  Eval("cam camSetTarget target");
  EXPECT_EQ(camera->GetSetPars()._target.GetObject(), target.GetRef());
  // For an object the stored position stays zero. Setting a position afterwards replaces the
  // object with null, so the two kinds of target do not mix.
  ExpectNear(camera->GetSetPars()._target._pos, VZero);
  EXPECT_TRUE(camera->GetSetFlags()._target);
  Eval("cam camSetTarget [30, 40, 5]");
  EXPECT_EQ(camera->GetSetPars()._target.GetObject(), nullptr);
  ExpectNear(camera->GetSetPars()._target._pos, Vector3P(30, 15, 40));
}

// ---- the prepared set ----

TEST_F(CameraCommandsTest, ThePrepareCommandsFillThePreparedSetUntilCommitPrepared) {
  Eval("cam camSetTarget target");
  Eval("cam camPreparePos [50, 60, 2]");
  ExpectNear(camera->GetPreparedPars()._camPos, Vector3P(50, 12, 60));
  // Replaces the position prepared just before. It is measured from the target given by
  // camSetTarget, as no target has been prepared yet.
  Eval("cam camPrepareRelPos [0, 5, 2]");
  ExpectNear(camera->GetPreparedPars()._camPos, Vector3P(15, 12, 10));
  Eval("cam camPrepareFov 20");
  EXPECT_FLOAT_EQ(camera->GetPreparedPars()._camFov, 20) << "not clamped";
  // The prepare command writes the minimum and maximum straight into the current set, while the
  // value itself waits in the prepared one.
  EXPECT_FLOAT_EQ(camera->GetSetPars()._camFovMin, 20);
  EXPECT_FLOAT_EQ(camera->GetSetPars()._camFovMax, 20);
  // Unlike camSetFov, which turns NaN and infinity into a bound, the prepare command ignores
  // numbers that are not finite and keeps the earlier 20.
  for (float bad : {NaN, Inf, -Inf}) {
    CamPrepareFOV(state.get(), GameValueExt(static_cast<Object *>(camera)), GameValue(bad));
    EXPECT_FLOAT_EQ(camera->GetPreparedPars()._camFov, 20) << bad;
    EXPECT_FLOAT_EQ(camera->GetSetPars()._camFovMax, 20) << bad;
  }
  Eval("cam camPrepareFocus [12, 0.5]");
  Eval("cam camPrepareTarget [30, 40, 0]");
  EXPECT_TRUE(camera->GetPreparedFlags()._camPos && camera->GetPreparedFlags()._camFov &&
              camera->GetPreparedFlags()._focus && camera->GetPreparedFlags()._target);
  EXPECT_FALSE(camera->GetSetFlags()._camPos || camera->GetSetFlags()._camFov || camera->GetSetFlags()._focus);
  ExpectNear(camera->GetPreparedPars()._target._pos, Vector3P(30, 10, 40));

  // Starts a transition of 2 s from the prepared set and clears its flags. The destination is the
  // relative position, the last one prepared, and the target is the prepared point, not the object
  // from camSetTarget.
  Eval("cam camCommitPrepared 2");
  EXPECT_FALSE(camera->GetPreparedFlags()._camPos || camera->GetPreparedFlags()._target);
  ExpectNear(Vehicle()->GetDestination(), Vector3P(15, 12, 10));
  EXPECT_EQ(Vehicle()->GetPositionEnd(), Now + 2000);
  EXPECT_EQ(Vehicle()->GetCommittedUntil(), Now + 2000);
  EXPECT_FLOAT_EQ(Vehicle()->GetCurrentTarget()._pos.X(), 30);
  EXPECT_FALSE(Eval("camCommitted cam").GetBool());
  Eval("cam camPrepareTarget target");
  EXPECT_EQ(camera->GetPreparedPars()._target.GetObject(), target.GetRef());
}

// ---- commit and preload ----

TEST_F(CameraCommandsTest, AnImmediateCommitFarAwayIsACutAndApplies) {
  // The first commit gives the camera its committed position.
  Eval("cam camSetPos [500, 500, 40]");
  Eval("cam camCommit 0");
  // The first commit may itself count as a cut, so the counters start afresh after it.
  scene.cuts = world.cuts = 0;
  struct Case {
    const char *position;
    int cuts;
    Vector3P placed;
  };
  // Each case starts where the previous one left the camera, so the order matters: (500, 510) is
  // 10 m from (500, 500), and (503, 510) is 3 m from there. Reordering the rows changes the
  // distances and the expected cuts.
  const Case cases[] = {{"[500, 510, 40]", 1, {500, 50, 510}},  // 10 m: a cut
                        {"[503, 510, 40]", 0, {503, 50, 510}},  // 3 m: none
                        {"[503, 510, 40]", 0, {503, 50, 510}}}; // in place
  for (const Case &c : cases) {
    scene.cuts = world.cuts = 0;
    Eval(std::string("cam camSetPos ") + c.position);
    Eval("cam camCommit 0");
    EXPECT_EQ(scene.cuts, c.cuts) << c.position << ": the scene drops its camera cache";
    EXPECT_EQ(world.cuts, c.cuts) << c.position;
    // The position is read without simulating a frame, so a commit time of 0 has to place the
    // camera within the command itself.
    ExpectNear(camera->Position(), c.placed);
    EXPECT_TRUE(Eval("camCommitted cam").GetBool());
  }
  // Over time the camera is not committed until the transition ends.
  Eval("cam camSetPos [600, 600, 40]");
  Eval("cam camCommit 4");
  // The camera is to travel about 132 m, far more than the 10 m that counted as a cut, but a move
  // over time is not a cut.
  EXPECT_EQ(scene.cuts, 0);
  EXPECT_EQ(Vehicle()->GetPositionEnd(), Now + 4000);
  EXPECT_FALSE(Eval("camCommitted cam").GetBool());
  // The end time itself already counts as committed.
  Glob().time = Now + 4000;
  EXPECT_TRUE(Eval("camCommitted cam").GetBool());
  Glob().time = Now;
  // A commit time that is not finite commits nothing.
  Eval("cam camSetPos [100, 100, 40]");
  CamCommit(state.get(), GameValueExt(static_cast<Object *>(camera)), GameValue(NaN));
  // A commit uses up the pending settings, so a flag that is still set shows that nothing was
  // taken over.
  EXPECT_TRUE(camera->GetSetFlags()._camPos);
}

TEST_F(CameraCommandsTest, PreloadLastsAtMostThirtySeconds) {
  Eval("cam camPreload 60");
  // 60 s is cut to 30 s, or 30000 ms. The later request for 5 s replaces this end time even though
  // it is earlier.
  EXPECT_EQ(Vehicle()->GetPreloadEnd(), Now + 30000);
  EXPECT_FALSE(Eval("camPreloaded cam").GetBool());
  Eval("cam camPreload 5");
  EXPECT_EQ(Vehicle()->GetPreloadEnd(), Now + 5000);
}

TEST_F(CameraCommandsTest, TheStateQueriesOfAnotherObjectAreNil) {
  Ref<Car> car = new Car(world.type);
  Set("car", car.GetRef());
  // The answer for an object that is no camera is nil and not false, so a script can tell it from
  // a camera that is still moving.
  EXPECT_TRUE(Nil(Eval("camCommitted car")));
  EXPECT_TRUE(Nil(Eval("camPreloaded car")));
  // The setters do nothing to it.
  Eval("car camSetPos [1, 2, 3]");
  Eval("car camCommit 0");
  EXPECT_EQ(state->GetError(), EvalOK);
}

// ---- commands and the construction camera ----

TEST_F(CameraCommandsTest, CamCommandSwitchesInertiaAndManual) {
  // The command text is compared without regard to case, as the upper case here and the lower case
  // below show. An unknown text leaves both switches as they were.
  Eval("cam camCommand \"INERTIA ON\"");
  EXPECT_TRUE(Vehicle()->GetInertia());
  Eval("cam camCommand \"manual on\"");
  EXPECT_TRUE(camera->IsManual());
  Eval("cam camCommand \"other\"");
  EXPECT_TRUE(Vehicle()->GetInertia());
  EXPECT_TRUE(camera->IsManual());
  Eval("cam camCommand \"inertia off\"");
  EXPECT_FALSE(Vehicle()->GetInertia());

  // "cam" now names the construction camera, so the two commands below no longer reach the
  // fixture's camera.
  CameraHolder *construct = MakeCamera("camconstruct", "[500, 500, 5]");
  ASSERT_NE(construct, nullptr);
  Eval("cam camCommand \"manual on\"");
  EXPECT_TRUE(construct->IsManual());
  Eval("cam camCommand \"manual off\"");
  EXPECT_FALSE(construct->IsManual());
}

TEST_F(CameraCommandsTest, TheConstructionAreaTakesCentreRadiusAndHeight) {
  auto *construct = dynamic_cast<CameraContruct *>(MakeCamera("camconstruct", "[500, 500, 5]"));
  ASSERT_NE(construct, nullptr);
  Eval("cam camConstuctionSetParams [[1, 2, 3], 100, 50]");
  // The centre [1, 2, 3] swaps its last two numbers into (1, 3, 2), but unlike camera positions it
  // is not raised by the ground height, which would give 13.
  ExpectNear(construct->GetConstructCenter(), Vector3P(1, 3, 2));
  EXPECT_FLOAT_EQ(construct->GetConstructRadius(), 100);
  EXPECT_FLOAT_EQ(construct->GetConstructMaxHAL(), 50);

  Eval("cam camConstuctionSetParams [[1, 2, 3], 100]");
  EXPECT_NE(ErrorText().find("dim 2 3"), std::string::npos) << ErrorText();
  Eval("cam camConstuctionSetParams [[1, 2, 3], \"far\", 10]");
  EXPECT_NE(ErrorText().find("type"), std::string::npos) << ErrorText();
  EXPECT_FLOAT_EQ(construct->GetConstructRadius(), 100);
  // The 10 in the call with the wrong type was valid, yet the height stays 50: the elements are
  // checked before either limit is stored.
  EXPECT_FLOAT_EQ(construct->GetConstructMaxHAL(), 50);

  // A malformed centre is passed over; the limits still change.
  Eval("cam camConstuctionSetParams [[7, 8], 60, 30]");
  EXPECT_EQ(state->GetError(), EvalOK);
  ExpectNear(construct->GetConstructCenter(), Vector3P(1, 3, 2));
  EXPECT_FLOAT_EQ(construct->GetConstructRadius(), 60);
  CamConstructParams(state.get(), GameValueExt(static_cast<Object *>(construct)),
                     gamevaluetest::NumbersOf({gamevaluetest::NumbersOf({GameValue(1.0f)}), GameValue(NaN),
                                               GameValue(1.0f)}));
  // A radius that is not finite is refused and the previous 60 stays.
  EXPECT_FLOAT_EQ(construct->GetConstructRadius(), 60);
}

// ---- views and effects ----

TEST_F(CameraCommandsTest, SwitchCameraTakesTheTypeByName) {
  Eval("target switchCamera \"external\"");
  EXPECT_EQ(world.GetCameraOn(), target.GetRef());
  EXPECT_EQ(world.GetCameraType(), 2);
  Eval("target switchCamera \"CARGO\"");
  EXPECT_EQ(world.GetCameraType(), 0);
  // The object is valid but the view name is not, so the view must stay on the target instead of
  // moving to the camera.
  Eval("cam switchCamera \"nope\"");
  EXPECT_EQ(world.GetCameraOn(), target.GetRef());
  Eval("objNull switchCamera \"external\"");
  EXPECT_EQ(world.GetCameraOn(), target.GetRef());
  EXPECT_EQ(world.GetCameraType(), 0);
}

TEST_F(CameraCommandsTest, CameraViewNamesTheNewTypeOnlyPastHalfTheSwitch) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The new type is named when progress is greater than 0.5; exactly 0.5 still names the old one.
  // NaN fails the comparison and so keeps the old type, here 1 for GUNNER. Type 4 has no name and
  // gives an empty string.
  const struct {
    int from, to;
    float progress;
    const char *view;
  } cases[] = {
      {0, 2, 0.4f, "INTERNAL"}, {0, 2, 0.5f, "INTERNAL"}, {0, 2, 0.6f, "EXTERNAL"}, {1, 3, 1.0f, "GROUP"},
      {1, 3, nan, "GUNNER"},    {0, 4, 1.0f, ""},         {4, 0, 0.9f, "INTERNAL"},
  };
  for (const auto &c : cases) {
    world.SetCameraTypesBlended(c.from, c.to, c.progress);
    const GameValue view = Eval("cameraView");
    ASSERT_EQ(view.GetType(), GameString);
    EXPECT_EQ(std::string(view.GetString().Data() ? view.GetString().Data() : ""), c.view)
        << c.from << " to " << c.to << " at " << c.progress;
  }
  // "CARGO" switches to type 0, which is named by its first row.
  Eval("target switchCamera \"CARGO\"");
  EXPECT_EQ(std::string(Eval("cameraView").GetString().Data()), "INTERNAL");
}

TEST_F(CameraCommandsTest, CameraEffectMakesTheEffectAndHandsItToTheWorld) {
  Eval("cam cameraEffect [\"Terminate\", \"BACK\"]");
  auto *chain = dynamic_cast<CameraEffectChained *>(world.GetCameraEffect());
  ASSERT_NE(chain, nullptr);
  // The position name is turned into an index, and BACK has index 4.
  EXPECT_EQ(chain->GetPosition(), 4);

  struct Case {
    Object *object;
    int mode;
    bool infinite;
  };
  // An effect has no end when its object is a camera or when the world is in intro mode. The
  // target in arcade mode meets neither condition and gets an effect of limited length.
  const Case cases[] = {{camera, World::GModeArcade, true},
                        {target.GetRef(), World::GModeIntro, true},
                        {target.GetRef(), World::GModeArcade, false}};
  for (const Case &c : cases) {
    // The mode has to be set before the command runs, because the effect takes its infinite state
    // from it when it is made.
    world.SetMode(c.mode);
    Set("who", c.object);
    Eval("who cameraEffect [\"Still\", \"TOP\"]");
    auto *still = dynamic_cast<CameraEffectTimed *>(world.GetCameraEffect());
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->IsInfinite(), c.infinite) << c.mode;
  }
}

TEST_F(CameraCommandsTest, CameraEffectRefusesWhatItCannotRead) {
  Eval("cam cameraEffect [\"Still\", \"TOP\"]");
  CameraEffect *before = world.GetCameraEffect();
  ASSERT_NE(before, nullptr);
  struct Case {
    const char *script;
    std::string error;
  };
  // An unknown position name is refused silently, while a wrong length or element type raises an
  // error. In the last row the array is malformed too, but the null object ends the command before
  // the array is checked, so no error appears.
  const Case cases[] = {{"cam cameraEffect [\"Still\", \"SIDEWAYS\"]", ""},
                        {"cam cameraEffect [\"x\"]", "dim 1 2"},
                        {"cam cameraEffect [1, \"BACK\"]", "type"},
                        {"objNull cameraEffect [\"x\"]", ""}};
  for (const Case &c : cases) {
    Eval(c.script);
    if (c.error.empty()) EXPECT_EQ(state->GetError(), EvalOK) << c.script << ": " << ErrorText();
    else EXPECT_NE(ErrorText().find(c.error), std::string::npos) << c.script << ": " << ErrorText();
    // Comparing pointers shows that the earlier effect was left in place and not replaced by an
    // equal one.
    EXPECT_EQ(world.GetCameraEffect(), before) << c.script;
  }
  // A class of a type no effect has: reported, and the world has no effect.
  terrain.frameLines.lines.clear();
  // Here the arguments are readable, so the command goes on to hand over its result. As no effect
  // could be made, this clears the world's effect instead of keeping the earlier one.
  Eval("cam cameraEffect [\"Odd\", \"BACK\"]");
  EXPECT_TRUE(terrain.frameLines.Has(CameraEffectSource::UnknownType));
  EXPECT_EQ(world.GetCameraEffect(), nullptr);
}

TEST_F(CameraCommandsTest, PreloadCameraAsksTheLandscapeWithinTheViewRange) {
  struct Case {
    float scene, greatest, range;
  };
  // The range is 0.66 of the smaller view distance, but at least 200: 900 * 0.66 = 594, then 1200
  // * 0.66 = 792 because 1500 exceeds the greatest, and 250 * 0.66 = 165 is raised to 200.
  const Case cases[] = {{900, 1200, 594}, {1500, 1200, 792}, {250, 1200, 200}};
  for (const Case &c : cases) {
    scene.viewDistance = c.scene;
    GViewDistance = c.greatest;
    land->calls.clear();
    EXPECT_TRUE(Eval("preloadCamera [100, 200, 0]").GetBool());
    // Checked with ASSERT, since reading calls[0] below would be invalid if the landscape had not
    // been asked.
    ASSERT_EQ(land->calls.size(), 1u);
    const PreloadLandscape::Call &call = land->calls[0];
    EXPECT_FLOAT_EQ(call.range, c.range) << c.scene;
    EXPECT_FLOAT_EQ(call.timeBudget, 0.008f);
    EXPECT_FLOAT_EQ(call.factor, 15.0f);
    EXPECT_EQ(call.exclude, nullptr);
    ExpectNear(call.position, Vector3P(100, 10, 200));
  }
  land->ready = false;
  EXPECT_FALSE(Eval("preloadCamera [100, 200, 0]").GetBool());
  land->calls.clear();
  // A position of one number gives false without asking the landscape. The calls were cleared just
  // before, so an empty list proves it and rules out that the false came from ready.
  EXPECT_FALSE(Eval("preloadCamera [100]").GetBool());
  EXPECT_TRUE(land->calls.empty());
}

} // namespace cameracommandstest
