// The camera, screen and map coordinate conversions and the mouse pointer
// command, evaluated as script text over flat ground at height 10 with the
// sea at 0, an engine of 1024 x 768 pixels and a scene camera at
// (100, 50, 200) with view factors 1 and 0.75.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "Es/Platform/systemCursor.hpp"
#include "lib/Commands/gameCommandTables.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/screenConversionCommands.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Buildings/cameraFixtures.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace screenconversioncommandstest {

// Records where the engine's cursor operation was told the pointer went.
class CursorEngine : public enginetest::RecordingEngine {
public:
  // Only notes the position and moves nothing, so a test can tell whether the engine was asked at
  // all.
  void SetMousePos(int32_t x, int32_t y) override { mouseMoves.emplace_back(x, y); }
  std::vector<std::pair<int32_t, int32_t>> mouseMoves;
};

// The sine and cosine of 45 degrees. Directions such as (0, -Root, Root) therefore have length 1.
constexpr float Root = 0.70710677f;

class ScreenConversionCommandsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Set only while it is null, so a function installed earlier in the same process stays.
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    Landscape &land = terrain.Make(8, 64, 16.0f, [](int, int) { return 10.0f; });
    LandscapeTestAccess::SetSeaLevel(land, 0.0f);
    previousEngine = GEngine;
    GEngine = &engine;
    EngineViewSettings view = engine.GetViewSettings();
    view.uiTopLeftX = view.uiTopLeftY = 0;
    // The interface area covers the whole screen, so a script coordinate is a plain fraction of
    // it: 0.5 across is pixel 512 of 1024.
    view.uiBottomRightX = view.uiBottomRightY = 1;
    engine.SetViewSettings(view);
    previousLandscape = GLandscape;
    GLandscape = &land;
    previousScene = GScene;
    GScene = &scene;
    previousWorld = GWorld;
    GWorld = &world;
    scene.hasCamera = true;
    scene.camera.SetPerspective(0.1f, 1000, 1, 0.75f, 1000, 1000, 0);
    Face(Vector3P(0, 0, 1), Vector3P(0, 1, 0));
    // Both pointers are global state that the tests move, so their positions are kept here for
    // TearDown.
    previousCursor = {GInput().cursorX, GInput().cursorY};
    Platform::GetSystemCursorPosition(previousSystemCursor.first, previousSystemCursor.second);
    state = std::make_unique<GameState>();
    RegisterGameScriptCommandsWith(*state, GameScriptCommandTables());
  }
  void TearDown() override {
    // The script state goes first, while the world and the other globals still point at the
    // fixture's objects. The globals are then put back in the reverse of the order SetUp replaced
    // them.
    state.reset();
    world.Clear();
    // Undoes the window origin that the pointer test moves.
    Platform::SetMainWindowClientOrigin(0, 0);
    Platform::SetSystemCursorPosition(previousSystemCursor.first, previousSystemCursor.second);
    GInput().cursorX = previousCursor.first, GInput().cursorY = previousCursor.second;
    GWorld = previousWorld;
    GScene = previousScene;
    GLandscape = previousLandscape;
    GEngine = previousEngine;
  }
  // The camera at (100, 50, 200) looking along direction.
  void Face(const Vector3P &direction, const Vector3P &up) {
    // The direction and up must be unit vectors at right angles, since nothing here normalizes
    // them. The right-hand axis is up x direction: looking along (0, 0, 1) with up (0, 1, 0) gives
    // (1, 0, 0).
    Matrix4P m = MIdentity;
    m.SetDirectionAside(up.CrossProduct(direction));
    m.SetDirectionUp(up);
    m.SetDirection(direction);
    m.SetPosition(Vector3P(100, 50, 200));
    scene.camera.SetTransform(m);
  }
  GameValue Eval(const std::string &text) {
    // Clears the last error, so a check afterwards sees this expression's own. Names are looked up
    // in the mission namespace, where the map test puts its controls.
    state->SetError(EvalOK);
    return state->Evaluate(text.c_str(), nullptr, world.GetMissionNamespace());
  }
  // A std::string must not be built from a null pointer, so a text without data becomes the empty
  // string.
  std::string ErrorText() const { return state->GetErrorText().Data() ? state->GetErrorText().Data() : ""; }
  static std::vector<float> NumbersOfValue(const GameValue &value) {
    std::vector<float> numbers;
    // A result that is no array becomes a number no test expects. An empty list would pass for the
    // empty array that some commands answer on failure.
    if (value.GetType() != GameArray) return {-999};
    for (int i = 0; i < value.GetArray().Size(); ++i) numbers.push_back(value.GetArray()[i].GetScalar());
    return numbers;
  }
  std::vector<float> Numbers(const std::string &text) { return NumbersOfValue(Eval(text)); }
  static void ExpectNear(const std::vector<float> &found, const std::vector<float> &expected, const std::string &what) {
    // Leaves the helper when the sizes differ, so the loop never reads past the shorter list.
    ASSERT_EQ(found.size(), expected.size()) << what;
    for (size_t i = 0; i < found.size(); ++i) EXPECT_NEAR(found[i], expected[i], 1e-3f) << what << " [" << i << "]";
  }
  std::pair<int, int> SystemCursor() const {
    std::pair<int, int> at;
    Platform::GetSystemCursorPosition(at.first, at.second);
    return at;
  }
  // A script array of two or three numbers, some of them maybe NaN.
  static GameValue Point(std::initializer_list<float> values) { return ScriptNumbers(values); }

  gamevaluetest::ArgumentMessages messages;
  terraintest::TerrainLandscapeScope terrain;
  CursorEngine engine;
  cameratest::CameraScene scene;
  World world;
  std::unique_ptr<GameState> state;
  // What the globals held before SetUp. They must be given back because the objects put in their
  // place end with the fixture.
  Engine *previousEngine = nullptr;
  Landscape *previousLandscape = nullptr;
  AbstractScene *previousScene = nullptr;
  World *previousWorld = nullptr;
  std::pair<float, float> previousCursor;
  std::pair<int, int> previousSystemCursor;
};

TEST_F(ScreenConversionCommandsTest, CameraPointsBecomeWorldPositionsAboveTheSurface) {
  // The result is east, north, then height above the surface: the camera at (100, 50, 200) over
  // ground at 10 gives 100, 200 and 50 - 10 = 40.
  ExpectNear(Numbers("positionCameraToWorld [0, 0, 0]"), {100, 200, 40}, "the camera itself");
  // The input is ordered right, up, forward but the output is not: 1 right makes 101, 3 forward
  // makes 203, and 2 up makes 52 - 10 = 42.
  ExpectNear(Numbers("positionCameraToWorld [1, 2, 3]"), {101, 203, 42}, "right, up, forward");
  Face(Vector3P(1, 0, 0), Vector3P(0, 1, 0));
  ExpectNear(Numbers("positionCameraToWorld [0, 0, 5]"), {105, 200, 40}, "facing east");

  // Calling the function directly shows its own return value beside the error. The argument is
  // evaluated first, so the error cleared in Eval cannot be the one the command sets.
  EXPECT_EQ(NumbersOfValue(PosCameraToWorld(state.get(), Eval("[1, 2]"))), (std::vector<float>{0, 0, 0}));
  // The size found comes first, then the size wanted.
  EXPECT_EQ(ErrorText(), "dim 2 3");
  EXPECT_EQ(NumbersOfValue(PosCameraToWorld(state.get(), Eval("[1, \"a\", 3]"))), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(state->GetError(), EvalType);
  // A missing camera gives the same zeros as a bad argument, but sets no error.
  scene.hasCamera = false;
  EXPECT_EQ(Numbers("positionCameraToWorld [1, 2, 3]"), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(state->GetError(), EvalOK);
}

TEST_F(ScreenConversionCommandsTest, ScreenPointsMeetTheGroundOrTheSea) {
  Face(Vector3P(0, -Root, Root), Vector3P(0, Root, Root));
  // The camera is 40 above the ground and looks down at 45 degrees, so the ray goes 40 forward
  // while it falls 40: 200 + 40 = 240.
  ExpectNear(Numbers("screenToWorld [0.5, 0.5]"), {100, 240, 0}, "the view axis meets the ground");
  // Half way up the screen's top half: the ray (0, 0.375, 1) turned 45 degrees down.
  const float down = (1 - 0.375f) * Root, forward = (1 + 0.375f) * Root;
  // Screen height 0.25 is half way up from the centre, and half of the view factor 0.75 is 0.375.
  // The ray goes 1.375 forward for each 0.625 down, a ratio of 2.2, so it lands at 200 + 40 * 2.2
  // = 288.
  ExpectNear(Numbers("screenToWorld [0.5, 0.25]"), {100, 200 + 40 * forward / down, 0}, "above the centre");
  LandscapeTestAccess::SetSeaLevel(*GLandscape, 20.0f);
  // With the sea at 20 the ray falls only 30 and ends at 230. The height stays 0 because it is
  // measured from the water and not from the ground below.
  ExpectNear(Numbers("screenToWorld [0.5, 0.5]"), {100, 230, 0}, "the raised sea comes first");
  LandscapeTestAccess::SetSeaLevel(*GLandscape, 0.0f);

  Face(Vector3P(0, Root, Root), Vector3P(0, Root, -Root));
  // A ray that hits nothing answers an empty array, not zeros, and is no error.
  EXPECT_EQ(Numbers("screenToWorld [0.5, 0.5]"), std::vector<float>{}) << "the sky meets nothing";
  EXPECT_EQ(state->GetError(), EvalOK);

  EXPECT_EQ(NumbersOfValue(ScreenToWorld(state.get(), Eval("[0.5]"))), std::vector<float>{});
  EXPECT_EQ(ErrorText(), "dim 1 2");
  EXPECT_EQ(NumbersOfValue(ScreenToWorld(state.get(), Eval("[0.5, 0.5, 1]"))), std::vector<float>{});
  EXPECT_EQ(ErrorText(), "dim 3 2");
  scene.hasCamera = false;
  EXPECT_EQ(Numbers("screenToWorld [0.5, 0.5]"), std::vector<float>{});
}

TEST_F(ScreenConversionCommandsTest, MapControlsShowTheirWorldArea) {
  Ref<CStaticMap> map = new CStaticMap(CTMap, 51);
  // The world is 1024 m across; at scale 1 its width fills the screen
  // and its height is 4/3 of the screen's, centred on its middle.
  map->SetPos(0, 0, 1, 1);
  // The scale and centre make the numbers below easy to follow: the full width shows 1024 m and
  // the full height 3/4 of that, 768 m.
  map->SetScale(1);
  map->CenterOn(Vector3P(512, 0, 512), false);
  Ref<Control> button = new uitest::PlainControl(CTButton, 1);
  // The cast passes the map as a plain Control pointer, the same type the button gives.
  world.GetMissionNamespace()->VarSet("map", GameValueExt(static_cast<Control *>(map.GetRef())));
  world.GetMissionNamespace()->VarSet("button", GameValueExt(button.GetRef()));

  // A quarter of 1024 m is 256, and the middle of the height is the centre, 512. This command adds
  // a height of 0, while ctrlMapScreenToWorld answers two numbers.
  ExpectNear(Numbers("map posScreenToWorld [0.25, 0.5]"), {256, 512, 0}, "posScreenToWorld");
  ExpectNear(Numbers("map ctrlMapScreenToWorld [0.25, 0.5]"), {256, 512}, "ctrlMapScreenToWorld");
  // The top edge lies half of 768 m north of the centre: 512 + 384 = 896.
  ExpectNear(Numbers("map ctrlMapScreenToWorld [0, 0]"), {0, 896}, "north is up");
  map->SetPos(0.5f, 0.25f, 0.5f, 0.5f);
  // The point lies 0.25 and 0.5 from the control's new corner, the same offsets as before, so the
  // answer is the same. Halving the control's size does not change the metres per screen width.
  ExpectNear(Numbers("map ctrlMapScreenToWorld [0.75, 0.75]"), {256, 512}, "relative to the control's corner");

  // A control that is no map is turned away before the point is looked at, so even a point of the
  // wrong size or type gives zeros without an error.
  for (const char *text : {"button posScreenToWorld [0.25, 0.5]", "button posScreenToWorld [1]",
                           "button posScreenToWorld [\"a\", 2, 3]"}) {
    EXPECT_EQ(Numbers(text), (std::vector<float>{0, 0, 0})) << text;
    EXPECT_EQ(state->GetError(), EvalOK) << text;
  }
  for (const char *text : {"button ctrlMapScreenToWorld [0.25, 0.5]", "button ctrlMapScreenToWorld []"}) {
    EXPECT_EQ(Numbers(text), (std::vector<float>{0, 0})) << text;
    EXPECT_EQ(state->GetError(), EvalOK) << text;
  }
  // On a real map the point is checked, so the same short array now raises the size error.
  Eval("map posScreenToWorld [1]");
  EXPECT_EQ(ErrorText(), "dim 1 2");
  EXPECT_EQ(NumbersOfValue(UIMapScreenToWorld(state.get(), Eval("map"), Eval("[1, \"a\"]"))),
            (std::vector<float>{0, 0}));
  EXPECT_EQ(state->GetError(), EvalType);
}

TEST_F(ScreenConversionCommandsTest, SetMousePositionMovesBothCursors) {
  Platform::SetMainWindowClientOrigin(10, 20);
  struct Case {
    float x, y;
    // The game's cursor runs from -1 to 1 across the interface area, while the system pointer is
    // in pixels and includes the window's origin.
    float cursorX, cursorY;
    std::pair<int, int> system;
  };
  // For the first case 0.5 * 1024 + 10 = 522 and 0.5 * 768 + 20 = 404. In the second, 0.25 becomes
  // 2 * 0.25 - 1 = -0.5 for the cursor and 256 + 10 = 266 for the system.
  const Case cases[] = {{0.5f, 0.5f, 0, 0, {522, 404}}, {0.25f, 0.75f, -0.5f, 0.5f, {266, 596}}};
  for (const Case &c : cases) {
    SetMousePosition(state.get(), Point({c.x, c.y}));
    EXPECT_FLOAT_EQ(GInput().cursorX, c.cursorX) << c.x;
    EXPECT_FLOAT_EQ(GInput().cursorY, c.cursorY) << c.y;
    EXPECT_EQ(SystemCursor(), c.system) << c.x << ", " << c.y;
  }
  EXPECT_TRUE(engine.mouseMoves.empty()) << "window mode leaves the engine's operation alone";

  EngineViewSettings view = engine.GetViewSettings();
  // An interface area inset by a tenth on each side puts script point [0, 0] away from the
  // screen's corner.
  view.uiTopLeftX = view.uiTopLeftY = 0.1f;
  view.uiBottomRightX = view.uiBottomRightY = 0.9f;
  engine.SetViewSettings(view);
  Eval("setMousePosition [0, 0]");
  // 0.1 * 1024 = 102.4 gives 102 and 0.1 * 768 = 76.8 gives 77, where cutting off the fraction
  // would give 76.
  EXPECT_EQ(SystemCursor(), (std::pair<int, int>{102 + 10, 77 + 20})) << "pixels rounded to the nearest";
  // The cursor is relative to the interface area, so its left edge is still -1 in spite of the
  // inset.
  EXPECT_FLOAT_EQ(GInput().cursorX, -1);
  view.uiTopLeftX = view.uiTopLeftY = 0;
  view.uiBottomRightX = view.uiBottomRightY = 1;
  engine.SetViewSettings(view);

  // Outside window mode the engine's screen offset takes the place of the window origin, which is
  // still (10, 20): 512 + 5 = 517 and 384 + 6 = 390. The engine is told the same pixels.
  engine.windowed = false;
  engine.SetScreenOffset(5, 6);
  Eval("setMousePosition [0.5, 0.5]");
  EXPECT_EQ(SystemCursor(), (std::pair<int, int>{517, 390}));
  EXPECT_EQ(engine.mouseMoves, (std::vector<std::pair<int32_t, int32_t>>{{517, 390}}));
  EXPECT_FLOAT_EQ(engine.GetCursorX(), 0.5f);

  // A value that none of the calls so far produced, so any write by the two refused calls would
  // show.
  GInput().cursorX = 0.3f;
  Eval("setMousePosition [1]");
  EXPECT_EQ(ErrorText(), "dim 1 2");
  Eval("setMousePosition [1, \"a\"]");
  EXPECT_EQ(state->GetError(), EvalType);
  EXPECT_FLOAT_EQ(GInput().cursorX, 0.3f) << "nothing moved";
  EXPECT_EQ(SystemCursor(), (std::pair<int, int>{517, 390}));
  EXPECT_EQ(engine.mouseMoves.size(), 1u);
}

// Script arithmetic can make NaN and infinite components: each command then
// answers its failure result and moves nothing.
TEST_F(ScreenConversionCommandsTest, NonFiniteComponentsGiveTheFailureResult) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  Ref<CStaticMap> map = new CStaticMap(CTMap, 51);
  map->SetPos(0, 0, 1, 1);
  const GameValue mapValue = GameValueExt(static_cast<Control *>(map.GetRef()));
  // The view is turned to the ground, so a sound point would hit something and the empty answer
  // below comes from the bad component alone.
  Face(Vector3P(0, -Root, Root), Vector3P(0, Root, Root));
  for (float bad : {nan, inf}) {
    EXPECT_EQ(NumbersOfValue(PosCameraToWorld(state.get(), Point({1, bad, 3}))), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(NumbersOfValue(ScreenToWorld(state.get(), Point({bad, 0.5f}))), std::vector<float>{});
    EXPECT_EQ(NumbersOfValue(MapPosScreenToWorld(state.get(), mapValue, Point({0.5f, bad}))),
              (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(NumbersOfValue(UIMapScreenToWorld(state.get(), mapValue, Point({bad, bad}))), (std::vector<float>{0, 0}));
    // Both pointers are set to known places in each round, so a move in the first round could not
    // hide one in the second.
    GInput().cursorX = 0.3f;
    Platform::SetSystemCursorPosition(1, 2);
    // The x of 0.5 is usable by itself, so the checks on x also show that one bad component stops
    // the whole move.
    SetMousePosition(state.get(), Point({0.5f, bad}));
    EXPECT_FLOAT_EQ(GInput().cursorX, 0.3f);
    EXPECT_EQ(SystemCursor(), (std::pair<int, int>{1, 2}));
  }
}

} // namespace screenconversioncommandstest
