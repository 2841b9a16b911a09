// The map control commands and the camera projection, evaluated as script
// text: a recording map M (type 100) and a main map MM (type 101), both
// showing world x and z 0 .. 1000 over the UI square 0 .. 1, a button B,
// flat ground at height 10, the 2D area the whole screen, a scene camera at
// (500, 10, 0) facing north with half-extents 1 and 0.75, and the interface
// clock at 5000 ms.
#include "lib/Commands/mapControlCommands.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Commands/screenConversionCommands.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Mission/missionMarkers.hpp"
#include "lib/Ui/staticMapMain.hpp"
#include "tests/lib/Buildings/cameraFixtures.hpp"
#include "tests/lib/Commands/scriptGroupFixture.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace mapcontroltest {

// One drawing call of the map with its arguments.
struct MapCall {
  // One record serves all the drawing calls, and fields that a call does not use keep their
  // defaults. Shapes and icons put their position in from. For an icon, a and b are the width and
  // height; for a shape, its two extents.
  std::string kind;
  Vector3P from, to;
  PackedColor color;
  float a = 0, b = 0, angle = 0;
  Texture *texture = nullptr;
  std::string text;
  bool shadow = false;
};

MapCall MakeCall(const char *kind, const Vector3P &from, const Vector3P &to, PackedColor color, float a = 0,
                 float b = 0, float angle = 0, Texture *texture = nullptr, const char *text = "", bool shadow = false) {
  MapCall call;
  call.kind = kind, call.from = from, call.to = to, call.color = color, call.a = a, call.b = b, call.angle = angle;
  call.texture = texture, call.text = text, call.shadow = shadow;
  return call;
}

class RecordingMap : public CStaticMap {
public:
  // The overrides below replace the drawing with a record and do not call the base class, so the
  // test sees exactly what a command passed on. Placement and projection, such as WorldToScreen,
  // remain those of CStaticMap.
  RecordingMap() : CStaticMap(CTMap, 51) {}
  void DrawLine(const Vector3P &from, const Vector3P &to, PackedColor color) override {
    calls.push_back(MakeCall("line", from, to, color));
  }
  void DrawArrow(const Vector3P &from, const Vector3P &to, PackedColor color) override {
    calls.push_back(MakeCall("arrow", from, to, color));
  }
  void DrawIconAt(Texture *texture, PackedColor color, const Vector3P &position, float width, float height,
                float angle, const RString &text, bool shadow, Font *, float) override {
    // A missing text is stored as "", because a std::string must not be assigned a null pointer.
    // The font and the last number are not recorded.
    calls.push_back(MakeCall("sign", position, Vector3P(), color, width, height, angle, texture, text.Data() ? text.Data() : "", shadow));
  }
  void DrawEllipse(const Vector3P &position, float a, float b, float angle, PackedColor color, bool dash) override {
    // The dash flag goes into the kind, so a dashed outline can't pass for a plain one.
    calls.push_back(MakeCall(dash ? "dashed ellipse" : "ellipse", position, Vector3P(), color, a, b, angle));
  }
  void DrawRectangle(const Vector3P &position, float a, float b, float angle, PackedColor color) override {
    calls.push_back(MakeCall("rectangle", position, Vector3P(), color, a, b, angle));
  }
  void FillEllipse(const Vector3P &position, float a, float b, float angle, PackedColor color,
                   Texture *texture) override {
    calls.push_back(MakeCall("filled ellipse", position, Vector3P(), color, a, b, angle, texture));
  }
  void FillRectangle(const Vector3P &position, float a, float b, float angle, PackedColor color,
                     Texture *texture) override {
    calls.push_back(MakeCall("filled rectangle", position, Vector3P(), color, a, b, angle, texture));
  }
  // Calls are appended in drawing order. Tests that loop over cases clear the list before each
  // case.
  std::vector<MapCall> calls;
};

// One icon class, whose texture path has no extension, and one configured cursor. Any other icon
// or cursor name used in the tests is therefore unknown to the configuration.
constexpr const char *MapIconConfig = R"(
class CfgVehicleIcons { iconCar = "icons\car"; };
class CfgWrapperUI { class Cursors { class MyTrack {}; }; };
)";

// Fixture that replaces the global engine, scene, interface clock and configuration by known ones,
// so that the expected screen points and animation times can be worked out by hand. Scripts reach
// the controls through the variables M, MM and B; the C++ side checks the recorded calls or the
// map's own state. TearDown puts the globals back.
class MapControlCommandsTest : public commandtest::ScriptGroupTest<> {
protected:
  void SetUp() override {
    InstallWorld(FlatLand(8, 64, 16.0f));
    plainType = new EntityAITypePlain(ParamEntryPtr());
    MakeGroup();
    StartScripts();
    // The globals are remembered before they are replaced. A pointer left on this fixture's engine
    // or scene would dangle in the next test.
    previousEngine = GEngine;
    GEngine = &engine;
    EngineViewSettings view = engine.GetViewSettings();
    // The 2D area covers the whole screen, so UI coordinates and screen fractions are the same
    // numbers until a test narrows the area.
    view.uiTopLeftX = view.uiTopLeftY = 0, view.uiBottomRightX = view.uiBottomRightY = 1;
    engine.SetViewSettings(view);
    previousScene = GScene;
    GScene = &scene;
    scene.hasCamera = true;
    scene.camera.SetPerspective(0.1f, 1000, 1, 0.75f, 1000, 1000, 0);
    scene.camera.UpdateFrustum(&engine);
    Matrix4P camera = MIdentity;
    camera.SetDirectionAside(Vector3P(1, 0, 0));
    camera.SetDirectionUp(Vector3P(0, 1, 0));
    camera.SetDirection(Vector3P(0, 0, 1));
    camera.SetPosition(Vector3P(500, 10, 0));
    scene.camera.SetTransform(camera);
    previousTime = Glob().uiTime;
    // The clock stands still unless a test moves it, which makes the animation times exact.
    Glob().uiTime = 5000;
    previousPlayerSide = GPlayerSide;
    Pars().Clear();
    // The configuration is global too: it is cleared first so that the icon and cursor classes are
    // exactly those above.
    ASSERT_EQ(Pars().ParseText(MapIconConfig, std::strlen(MapIconConfig), "config.cpp"), LSOK);
    map = new RecordingMap;
    mainMap = new CStaticMapMain(52);
    // The world is 1024 m across: at scale 1 its width fills the screen
    // (x 0 .. 1) and its height, 4/3 of the screen's on 1024 x 768 pixels,
    // is centred (y -1/6 .. 7/6).
    for (CStaticMap *m : {static_cast<CStaticMap *>(map.GetRef()), static_cast<CStaticMap *>(mainMap.GetRef())}) {
      m->SetPos(0, 0, 1, 1);
      m->SetScale(1);
      m->CenterOn(Vector3P(512, 0, 512), false);
    }
    button = new uitest::PlainControl(CTButton, 1);
    Set("M", GameValueExt(static_cast<Control *>(map.GetRef())));
    Set("MM", GameValueExt(static_cast<Control *>(mainMap.GetRef())));
    Set("B", GameValueExt(button.GetRef()));
  }
  // Markers and configuration are emptied and the saved globals restored before the base class
  // runs its own teardown.
  void TearDown() override {
    MissionMarkers().Clear();
    Pars().Clear();
    GPlayerSide = previousPlayerSide;
    Glob().uiTime = previousTime;
    GScene = previousScene;
    GEngine = previousEngine;
    ScriptGroupTest::TearDown();
  }
  void Release() override {
    world.SensorsMap().Clear();
    map = nullptr;
    mainMap = nullptr;
    button = nullptr;
    engine.textBank.textures.clear();
  }
  std::vector<float> Numbers(const std::string &text) {
    const GameValue value = Run(text);
    std::vector<float> numbers;
    for (int i = 0; i < value.GetArray().Size(); ++i) numbers.push_back(value.GetArray()[i].GetScalar());
    return numbers;
  }
  static void ExpectNear(const std::vector<float> &found, const std::vector<float> &expected) {
    // The size is asserted first because the loop indexes both vectors by the length of found. A
    // failed assertion leaves this helper only, and the calling test goes on.
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < found.size(); ++i) EXPECT_NEAR(found[i], expected[i], 1e-4f) << "[" << i << "]";
  }
  // The value as script text, objects and the group by their fixture names.
  std::string Describe(const GameValue &value) {
    // Arrays are described recursively, so a waypoint result reads ["waypoint",[G,1]]. Numbers are
    // cut to integers, which suits the indices compared here. A group other than the fixture's
    // becomes "?", and a value of any remaining type is treated as an object.
    if (value.GetType() == GameString) return std::string("\"") + value.GetString().Data() + "\"";
    if (value.GetType() == GameArray) {
      std::string text = "[";
      for (int i = 0; i < value.GetArray().Size(); ++i) text += (i ? "," : "") + Describe(value.GetArray()[i]);
      return text + "]";
    }
    if (value.GetType() == GameScalar) return std::to_string(int(value.GetScalar()));
    if (value.GetType() == GameGroup) return GetValueGroup(value) == group.GetRef() ? "G" : "?";
    return NameOf(GetValueObject(value));
  }
  std::string Dim(int found, int expected) const {
    // The text of a length error, found size first: Dim(3, 4) is "dim 3 4".
    return "dim " + std::to_string(found) + " " + std::to_string(expected);
  }

  uitest::UiEngine engine;
  cameratest::CameraScene scene;
  Ref<RecordingMap> map;
  Ref<CStaticMapMain> mainMap;
  Ref<Control> button;

private:
  Engine *previousEngine = nullptr;
  AbstractScene *previousScene = nullptr;
  int32_t previousTime = 0;
  int32_t previousPlayerSide = 0;
};

TEST_F(MapControlCommandsTest, LinesAndArrowsGoToTheMapWithTheirWorldPoints) {
  Run("M drawLine [[0, 0], [1024, 1024], [1, 0, 0, 1]]");
  ASSERT_EQ(map->calls.size(), 1u);
  const MapCall &line = map->calls[0];
  EXPECT_EQ(line.kind, "line");
  EXPECT_EQ(line.color.Value(), PackedColor(Color(1, 0, 0, 1)).Value()) << "opaque red";
  // The recorded points are in the world, so they are projected back for the check. The map is 4/3
  // high and centred on 0.5: the south edge lies at 1/2 + 2/3 = 7/6 and the north edge at 1/2 -
  // 2/3 = -1/6.
  const Point2DFloat from = map->WorldToScreen(line.from), to = map->WorldToScreen(line.to);
  EXPECT_FLOAT_EQ(line.from.Y(), 10) << "on the ground";
  EXPECT_NEAR(from.x, 0, 1e-5f);
  EXPECT_NEAR(from.y, 7.0f / 6, 1e-5f) << "the south-west corner at the bottom left";
  EXPECT_NEAR(to.x, 1, 1e-5f);
  EXPECT_NEAR(to.y, -1.0f / 6, 1e-5f);
  Run("M drawArrow [[0, 0], [1024, 1024], [1, 0, 0, 1]]");
  ASSERT_EQ(map->calls.size(), 2u);
  EXPECT_EQ(map->calls[1].kind, "arrow");

  struct Case {
    const char *script;
    std::string error;
  };
  // In turn: a colour of three elements, a missing colour, and a point of one element. The button
  // cases raise no error even for an empty array, so the control is checked before the operand is
  // read.
  const Case failures[] = {
      {"M drawLine [[0, 0], [1000, 1000], [1, 0, 0]]", Dim(3, 4)},
      {"M drawArrow [[0, 0], [1, 1]]", Dim(2, 3)},
      {"M drawLine [[0, 0], [1], [1, 0, 0, 1]]", Dim(1, 3)},
      {"B drawLine [[0, 0], [1000, 1000], [1, 0, 0, 1]]", ""},
      {"B drawArrow []", ""},
  };
  for (const Case &c : failures) {
    EXPECT_EQ(ErrorOf(c.script), c.error) << c.script;
  }
  EXPECT_EQ(map->calls.size(), 2u) << "nothing more drawn";
}

TEST_F(MapControlCommandsTest, MapPointsOfWorldPositions) {
  // The map spans 1024 m over the width: 256 / 1024 = 0.25, and z 512 is the centre.
  ExpectNear(Numbers("M posWorldToScreen [256, 512]"), {0.25f, 0.5f});
  ExpectNear(Numbers("MM ctrlMapWorldToScreen [256, 512, 3]"), {0.25f, 0.5f});
  map->SetPos(0.5f, 0.25f, 0.5f, 0.5f);
  // Moving the control shifts the point by its new corner, 0.25 + 0.5 and 0.5 + 0.25. The smaller
  // control size does not shrink the map.
  ExpectNear(Numbers("M posWorldToScreen [256, 512]"), {0.75f, 0.75f});
  EXPECT_EQ(ErrorOf("M posWorldToScreen [1]"), Dim(1, 3));
  // Called directly, since the evaluator drops a value that comes with an error: next to the
  // length error, the command still returns [0, 0].
  const GameValue result = MapPosWorldToScreen(state.get(), Run("M"), ScriptNumbers({1}));
  ExpectNear({result.GetArray()[0].GetScalar(), result.GetArray()[1].GetScalar()}, {0, 0});
  // The two commands differ on a short position: posWorldToScreen reports it, ctrlMapWorldToScreen
  // answers [0, 0] without an error.
  ExpectNear(Numbers("M ctrlMapWorldToScreen [1]"), {0, 0});
  ExpectNear(Numbers("B ctrlMapWorldToScreen [250, 500]"), {0, 0});
  ExpectNear(Numbers("B posWorldToScreen [1]"), {0, 0});
}

TEST_F(MapControlCommandsTest, WorldToScreenProjectsThroughTheSceneCamera) {
  // The camera stands at x 500 and height 10. A ground point straight ahead is therefore the
  // centre, and one 100 aside at a depth of 100 has the ratio 1, the right-hand edge.
  ExpectNear(Numbers("worldToScreen [500, 100]"), {0.5f, 0.5f});
  ExpectNear(Numbers("worldToScreen [600, 100]"), {1, 0.5f});
  // cy / cz = 0.75 reaches the top.
  ExpectNear(Numbers("worldToScreen [500, 100, 75]"), {0.5f, 0});
  // An empty array, not an error, is the answer for a point that can't be projected or read.
  EXPECT_TRUE(Numbers("worldToScreen [500, -100]").empty()) << "behind the camera";
  EXPECT_TRUE(Numbers("worldToScreen [1]").empty());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(WorldToScreen(state.get(), ScriptNumbers({500, nan})).GetArray().Size(), 0) << "NaN is no point";
  EXPECT_EQ(state->GetError(), EvalOK);

  EngineViewSettings view = engine.GetViewSettings();
  // Results are relative to the 2D area: the full-screen x of 1 becomes (1 - 0.25) / 0.5 = 1.5.
  // Points beyond the area are returned as they are, without clamping.
  view.uiTopLeftX = 0.25f, view.uiBottomRightX = 0.75f;
  engine.SetViewSettings(view);
  // Outside the 2D area.
  ExpectNear(Numbers("worldToScreen [600, 100]"), {1.5f, 0.5f});
  scene.hasCamera = false;
  EXPECT_TRUE(Numbers("worldToScreen [500, 100]").empty());
}

TEST_F(MapControlCommandsTest, MouseOverDescribesWhatItsIndicesStillName) {
  AIUnit *walker = Soldier("walker", mainSubgroup, Vector3P(10, 10, 10));
  AIUnit *driver = Soldier("driver", mainSubgroup, Vector3P(20, 10, 20));
  Ref<Object> car = new Object(nullptr, CreateObjectId{});
  Ref<Object> trigger = new Object(nullptr, CreateObjectId{});
  Name("car", car);
  Name("trigger", trigger);
  SetNames();
  driver->SetInVehicle(car);
  // Two waypoints, one trigger and one marker exist, so the cases with index 9, or marker index 1,
  // point past the end of their lists.
  group->Waypoints().Resize(2);
  world.SensorsMap().Add(SoftLink<Object>(trigger.GetRef()));
  MissionMarkers().Resize(1);
  MissionMarkers()[0].name = "M1";
  // A waypoint case carries a group number but no side, so the player's side is set before the
  // cases run.
  GPlayerSide = TWest;

  struct Case {
    const char *map;
    int kind;
    AIBrain *unit;
    Object *object;
    int group, index;
    const char *expected;
  };
  // What the mouse was over can be gone by the time a script asks. A missing unit or a bad index
  // leaves just the kind's name, whereas a missing vehicle keeps its place as a null object.
  // Waypoints are described by the main map alone; the plain map, an unknown kind and a control
  // that is no map give an empty array.
  const Case cases[] = {
      {"M", MapOverUnit, driver, nullptr, -1, -1, R"(["unit",car])"},
      {"M", MapOverUnit, walker, nullptr, -1, -1, R"(["unit",walker])"},
      {"M", MapOverUnit, nullptr, nullptr, -1, -1, R"(["unit"])"},
      {"M", MapOverVehicle, nullptr, car, -1, -1, R"(["vehicle",car])"},
      {"M", MapOverVehicle, nullptr, nullptr, -1, -1, R"(["vehicle",null])"},
      {"M", MapOverVehicleGroup, nullptr, car, -1, -1, R"(["vehicleGroup",car])"},
      {"M", MapOverObject, nullptr, car, -1, -1, R"(["object",car])"},
      {"M", MapOverWaypoint, nullptr, nullptr, 0, 1, "[]"},
      {"MM", MapOverWaypoint, nullptr, nullptr, 0, 1, R"(["waypoint",[G,1]])"},
      {"MM", MapOverWaypoint, nullptr, nullptr, 0, 9, R"(["waypoint"])"},
      {"MM", MapOverWaypoint, nullptr, nullptr, 3, 0, R"(["waypoint"])"},
      {"M", MapOverTrigger, nullptr, nullptr, -1, 0, R"(["trigger",trigger])"},
      {"M", MapOverTrigger, nullptr, nullptr, -1, 9, R"(["trigger"])"},
      {"M", MapOverMarker, nullptr, nullptr, -1, 0, R"(["marker","M1"])"},
      {"M", MapOverMarker, nullptr, nullptr, -1, 1, R"(["marker"])"},
      {"M", MapOverMarker, nullptr, nullptr, -1, -1, R"(["marker"])"},
      {"M", MapOverNone, nullptr, car, -1, -1, "[]"},
      {"M", 5, nullptr, car, -1, -1, "[]"},
      {"B", MapOverVehicle, nullptr, car, -1, -1, "[]"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.map) + " kind " + std::to_string(c.kind) + " index " + std::to_string(c.index));
    // Both maps receive the same state, so the name in the case decides only which control is
    // asked.
    for (CStaticMap *m : {static_cast<CStaticMap *>(map.GetRef()), static_cast<CStaticMap *>(mainMap.GetRef())}) {
      CStaticMap::MouseOver &over = m->GetMouseOver();
      over.kind = c.kind, over.unit = c.unit, over.object = SoftLink<Object>(c.object);
      over.group = c.group, over.index = c.index;
    }
    EXPECT_EQ(Describe(Run(std::string("ctrlMapMouseOver ") + c.map)), c.expected);
  }
  // The car is referenced from this test's scope, so the driver leaves it before that reference
  // ends.
  driver->SetInVehicle(nullptr);
}

TEST_F(MapControlCommandsTest, AnimationPhasesFollowTheInterfaceClock) {
  Run("M ctrlMapAnimAdd [1, 0.1, [100, 100]]");
  // Added phases wait in a queue; the keys stay empty until AnimCommit moves them over.
  ASSERT_TRUE(map->IsAnimEmpty()) << "none runs until committed";
  Run("M ctrlMapAnimAdd [1, 0.2, [200, 300]]");
  EXPECT_EQ(map->GetAnimStartTime(), 5000);
  // The clock moves on between two additions to show that a queued phase is timed from the end of
  // the one before it.
  Glob().uiTime = 5500;
  Run("M ctrlMapAnimAdd [0.0004, 0.3, [0, 0]]");
  map->AnimCommit();
  ASSERT_EQ(map->GetAnimationKeys().Size(), 3);
  const CStaticMap::AnimStep &first = map->GetAnimationKeys()[0];
  // Seconds become milliseconds on top of the start: 5000 + 1 * 1000 = 6000.
  EXPECT_EQ(first.time, 6000);
  EXPECT_FLOAT_EQ(first.zoom, 0.1f);
  EXPECT_FLOAT_EQ(first.x, 100);
  EXPECT_FLOAT_EQ(first.y, 100);
  EXPECT_EQ(map->GetAnimationKeys()[1].time, 7000) << "after the previous phase, not the clock";
  EXPECT_EQ(map->GetAnimationKeys()[2].time, 7000) << "0.4 ms rounds to none";
  EXPECT_EQ(map->GetAnimStartTime(), 5000) << "the start stays while phases are queued";

  struct Case {
    const char *script;
    std::string error;
  };
  const Case failures[] = {
      {"M ctrlMapAnimAdd [1, 0.1]", Dim(2, 3)},
      {R"(M ctrlMapAnimAdd ["1", 0.1, [0, 0]])", TypeError(GameString, GameScalar)},
      {R"(M ctrlMapAnimAdd [1, "0.1", [0, 0]])", TypeError(GameString, GameScalar)},
      {"M ctrlMapAnimAdd [1, 0.1, [0]]", Dim(1, 3)},
      {"B ctrlMapAnimAdd [1]", ""},
  };
  for (const Case &c : failures) EXPECT_EQ(ErrorOf(c.script), c.error) << c.script;
  // Committing again would bring out any phase that a failed command had queued; the count must
  // still be 3.
  map->AnimCommit();
  EXPECT_EQ(map->GetAnimationKeys().Size(), 3) << "nothing added";
}

TEST_F(MapControlCommandsTest, AnimationTimesStayWithinTheClocksRange) {
  // Only 3647 ms remain before the largest 32-bit value, while 1e9 seconds are 1e12 ms.
  Glob().uiTime = 2147480000;
  Run("M ctrlMapAnimAdd [1e9, 1, [0, 0]]");
  Run("M ctrlMapAnimAdd [1e9, 1, [0, 0]]");
  Run("M ctrlMapAnimAdd [-1e30, 1, [0, 0]]");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The phase is put together by hand to get a NaN into it, and the command's body is called with
  // it directly.
  GameArrayType phase;
  phase.Add(GameValue(nan));
  phase.Add(GameValue(1.0f));
  phase.Add(ScriptNumbers({0, 0}));
  UIMapAnimAdd(state.get(), Run("M"), GameValue(phase));
  map->AnimCommit();
  ASSERT_EQ(map->GetAnimationKeys().Size(), 4);
  EXPECT_EQ(map->GetAnimationKeys()[0].time, 2147483647) << "clamped, not wrapped";
  EXPECT_EQ(map->GetAnimationKeys()[1].time, 2147483647);
  EXPECT_EQ(map->GetAnimationKeys()[2].time, 2147483647) << "negative seconds count as none";
  EXPECT_EQ(map->GetAnimationKeys()[3].time, 2147483647) << "NaN seconds count as none";
}

TEST_F(MapControlCommandsTest, TheExportRequestIsServedOnceAndCleared) {
  // The export goes to the user's documents folder, here a folder of the
  // test's own.
  char folder[] = "/tmp/mapExportXXXXXX";
  // mkdtemp writes the generated name into the buffer, which is why folder is a writable array and
  // not a pointer to a literal.
  ASSERT_NE(mkdtemp(folder), nullptr);
  const char *previous = std::getenv("XDG_DOCUMENTS_DIR");
  // The value is copied at once, because setenv may invalidate the pointer that getenv returned.
  const std::string kept = previous ? previous : "";
  setenv("XDG_DOCUMENTS_DIR", folder, 1);
  // The file name comes from the world's name, set just below.
  const std::string file = std::string(folder) + "/Atoll.emf";
  world.SetCurrentWorldName(RString("Atoll"));
  // Requests with other numbers must stay pending, and none of them may write the file.
  for (int32_t other : {0, 1, 3}) {
    Glob().debugRequest = other;
    map->ProcessPendingExport();
    EXPECT_EQ(Glob().debugRequest, other) << "another request is not the map's";
  }
  EXPECT_FALSE(std::filesystem::exists(file));
  Glob().debugRequest = CStaticMap::DebugRequestExportMap;
  map->ProcessPendingExport();
  // Setting the request back to 0 is what keeps the next call from exporting a second time.
  EXPECT_EQ(Glob().debugRequest, 0);
  EXPECT_TRUE(std::filesystem::exists(file));
  std::filesystem::remove_all(folder);
  // A variable that was not set before is removed again, since an empty value is not the same as
  // none.
  if (previous) setenv("XDG_DOCUMENTS_DIR", kept.c_str(), 1);
  else unsetenv("XDG_DOCUMENTS_DIR");
  world.SetCurrentWorldName(RString());
}

TEST_F(MapControlCommandsTest, NegativeSecondsKeepTheAnimationTimesInOrder) {
  Glob().uiTime = 5000;
  Run("M ctrlMapAnimAdd [1, 1, [0, 0]]");
  // The negative duration counts as 0, so the times run 6000, 6000, 6250. Subtracting it would
  // give 3000, a key earlier than the one before it.
  Run("M ctrlMapAnimAdd [-3, 1, [0, 0]]");
  Run("M ctrlMapAnimAdd [0.25, 1, [0, 0]]");
  map->AnimCommit();
  ASSERT_EQ(map->GetAnimationKeys().Size(), 3);
  EXPECT_EQ(map->GetAnimationKeys()[0].time, 6000);
  EXPECT_EQ(map->GetAnimationKeys()[1].time, 6000);
  EXPECT_EQ(map->GetAnimationKeys()[2].time, 6250);
}

TEST_F(MapControlCommandsTest, IconsReadTheirElementsFromTheLast) {
  // The textures are filed under the names the lookup should arrive at: the configured path with
  // ".paa" added. For "plain", which has no icon class, the name itself takes the extension.
  Texture *car = engine.textBank.textures["icons\\car.paa"] = cluttertest::PixelTexture::Plain(0xFFFFFFFFu);
  engine.textBank.textures["plain.paa"] = cluttertest::PixelTexture::Plain(0xFFFFFFFFu);
  struct Case {
    const char *operand;
    std::string error;
    bool drawn;
    const char *text;
    bool shadow;
  };
  // Six to eight elements are accepted, and a wrong count is reported against 8. The operands
  // starting with 5 hold several mistakes at once. Each such case mends the mistake reported
  // before it and so uncovers the next one further forward: shadow, text, width, position, colour,
  // name. An icon whose texture can't be found draws nothing and raises no error.
  const Case cases[] = {
      {R"(["iconCar", [1, 1, 1, 1], [100, 100], 32, 24, 90])", "", true, "", false},
      {R"(["iconCar", [1, 1, 1, 1], [100, 100], 32, 24, 90, "label"])", "", true, "label", false},
      {R"(["iconCar", [1, 1, 1, 1], [100, 100], 32, 24, 90, "label", true])", "", true, "label", true},
      {R"(["iconCar", [1, 1, 1, 1], [100, 100], 32, 24])", Dim(5, 8), false, "", false},
      {R"(["iconCar", [1, 1, 1, 1], [100, 100], 32, 24, 90, "", true, 1])", Dim(9, 8), false, "", false},
      {R"([5, [1, 1], [1], "w", 24, 90, "", 5])", TypeError(GameScalar, GameBool), false, "", false},
      {R"([5, [1, 1], [1], "w", 24, 90, 7])", TypeError(GameScalar, GameString), false, "", false},
      {R"([5, [1, 1], [1], "w", 24, 90])", TypeError(GameString, GameScalar), false, "", false},
      {R"([5, [1, 1], [1], 32, 24, 90])", Dim(1, 3), false, "", false},
      {R"([5, [1, 1], [100, 100], 32, 24, 90])", Dim(2, 4), false, "", false},
      {R"([5, [1, 1, 1, 1], [100, 100], 32, 24, 90])", TypeError(GameScalar, GameString), false, "", false},
      {R"(["noSuchIcon", [1, 1, 1, 1], [100, 100], 32, 24, 90])", "", false, "", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.operand);
    map->calls.clear();
    EXPECT_EQ(ErrorOf(std::string("M drawIcon ") + c.operand), c.error);
    ASSERT_EQ(map->calls.size(), c.drawn ? 1u : 0u);
    if (!c.drawn) continue;
    const MapCall &sign = map->calls[0];
    EXPECT_EQ(sign.texture, car) << "the icon's configured texture";
    EXPECT_FLOAT_EQ(sign.from.X(), 100);
    EXPECT_FLOAT_EQ(sign.from.Z(), 100);
    EXPECT_EQ(sign.a, 32);
    EXPECT_EQ(sign.b, 24);
    // Degrees are turned into radians in single precision. The comparison is exact, so the
    // constant and its precision matter.
    EXPECT_EQ(sign.angle, 90 * 0.017453292f);
    EXPECT_EQ(sign.text, c.text);
    EXPECT_EQ(sign.shadow, c.shadow);
  }
  map->calls.clear();
  Run(R"(M drawIcon ["plain", [1, 1, 1, 1], [0, 0], 8, 8, 0])");
  EXPECT_EQ(map->calls.size(), 1u) << "a name that is no icon class is the texture's own";
  // A button ignores even an empty operand.
  Run(R"(B drawIcon [])");
}

TEST_F(MapControlCommandsTest, EllipsesAndRectanglesOutlineOrFill) {
  Texture *grid = engine.textBank.textures["grid.paa"] = cluttertest::PixelTexture::Plain(0xFFFFFFFFu);
  // For the shapes the product is formed in double precision and rounded once at the end, unlike
  // the icon's angle; the check below is exact again.
  const float radians = float(90 * 0.017453293005625408);
  struct Case {
    const char *command;
    const char *fill; // nullptr: five elements
    const char *kind;
    Texture *texture;
  };
  // The fill element decides between outline and fill. Missing or empty means an outline. A name
  // means a fill, with the case of the letters ignored, and even an unknown texture name still
  // fills, just without a texture.
  const Case cases[] = {
      {"drawEllipse", nullptr, "ellipse", nullptr},
      {"drawRectangle", nullptr, "rectangle", nullptr},
      {"drawEllipse", R"("grid")", "filled ellipse", grid},
      {"drawRectangle", R"("Grid")", "filled rectangle", grid},
      {"drawEllipse", R"("")", "ellipse", nullptr},
      {"drawRectangle", R"("nosuch")", "filled rectangle", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + (c.fill ? c.fill : "-"));
    map->calls.clear();
    // The fill text brings its own quotes and is appended as a sixth element when present.
    std::string script = std::string("M ") + c.command + " [[100, 100], 10, 20, 90, [0, 1, 0, 1]";
    if (c.fill) script += std::string(", ") + c.fill;
    Run(script + "]");
    ASSERT_EQ(map->calls.size(), 1u);
    const MapCall &shape = map->calls[0];
    EXPECT_EQ(shape.kind, c.kind);
    EXPECT_EQ(shape.texture, c.texture);
    EXPECT_EQ(shape.a, 10);
    EXPECT_EQ(shape.b, 20);
    EXPECT_EQ(shape.angle, radians);
    EXPECT_EQ(shape.color.Value(), PackedColor(Color(0, 1, 0, 1)).Value());
    EXPECT_FLOAT_EQ(shape.from.Y(), 10);
  }
  map->calls.clear();
  // The failures show the order of checks when an operand has several mistakes: the number of
  // elements, then the fill, the colour, the numbers and finally the position. For a control that
  // is no map nothing is checked.
  const std::pair<const char *, std::string> failures[] = {
      {"M drawEllipse [[100, 100], 10, 20, 90]", Dim(4, 6)},
      {"M drawRectangle [[100, 100], 10, 20, 90, [0, 1, 0, 1], \"\", 1]", Dim(7, 6)},
      {"M drawEllipse [[1], 10, \"b\", 90, [0, 1, 0, 1], 5]", TypeError(GameScalar, GameString)},
      {"M drawEllipse [[1], 10, \"b\", 90, [0, 1, 0]]", Dim(3, 4)},
      {"M drawRectangle [[1], 10, \"b\", 90, [0, 1, 0, 1]]", TypeError(GameString, GameScalar)},
      {"M drawRectangle [[1], 10, 20, 90, [0, 1, 0, 1]]", Dim(1, 3)},
      {"B drawEllipse []", ""},
  };
  for (const auto &[script, error] : failures) EXPECT_EQ(ErrorOf(script), error) << script;
  EXPECT_TRUE(map->calls.empty());
}

TEST_F(MapControlCommandsTest, CursorSlotsTakeConfiguredCursorsByTheirExactType) {
  // The map passes the name of its current cursor on to its parent display, so a display is needed
  // to see the change take effect.
  Ref<Display> display = new Display();
  map->SetParent(display);
  map->SetCurrentCursorType("Track");
  // Joins the names of all the slots in index order. Track is slot 1 and Move slot 2, as the tests
  // below use them.
  auto slots = [&]() {
    std::string all;
    for (int i = 0; i < CStaticMap::CursorTypeCount; ++i) all += std::string(map->GetCursor(i).Data()) + " ";
    return all;
  };
  EXPECT_EQ(slots(), "Arrow Track Move Scroll Watch Rotate Track3D Move3D Rotate3D Raise3D ") << "the defaults";
  Run(R"(M ctrlMapCursor ["Track", "MyTrack"])");
  EXPECT_STREQ(map->GetCursor(1).Data(), "MyTrack");
  EXPECT_STREQ(display->GetCursorName().Data(), "MyTrack") << "the type shown now changes at once";
  for (const char *name : {"NoSuch", ""}) {
    // The slot is set to the configured cursor first, so that going back to the default is a
    // visible change in both rounds.
    map->SetCursor("Track", "MyTrack");
    Run(std::string(R"(M ctrlMapCursor ["Track", ")") + name + "\"]");
    EXPECT_STREQ(map->GetCursor(1).Data(), "Track") << name << ": the default restored";
    EXPECT_STREQ(display->GetCursorName().Data(), "Track") << name;
  }
  Run(R"(M ctrlMapCursor ["Move", "MyTrack"])");
  EXPECT_STREQ(map->GetCursor(2).Data(), "MyTrack");
  EXPECT_STREQ(display->GetCursorName().Data(), "Track") << "another type waits until shown";
  const std::string before = slots();
  // Neither the lower-case "track" nor the unknown "Pointer" may touch a slot, and neither falls
  // back to a default.
  Run(R"(M ctrlMapCursor ["track", "MyTrack"])");
  Run(R"(M ctrlMapCursor ["Pointer", "MyTrack"])");
  EXPECT_EQ(slots(), before) << "types match exactly";

  struct Case {
    const char *script;
    std::string error;
  };
  // Unlike the drawing commands, this one checks the length before it looks at the control, so the
  // button reports a short operand as well. With a valid operand the button does nothing.
  const Case cases[] = {
      {R"(M ctrlMapCursor ["Track"])", Dim(1, 2)},
      {R"(M ctrlMapCursor ["Track", 5])", TypeError(GameScalar, GameString)},
      {R"(M ctrlMapCursor [5, "MyTrack"])", TypeError(GameScalar, GameString)},
      {R"(B ctrlMapCursor ["Track"])", Dim(1, 2)},
      {R"(B ctrlMapCursor ["Track", "MyTrack"])", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(ErrorOf(c.script), c.error) << c.script;
  EXPECT_EQ(slots(), before);
  // The display belongs to this test, while the map lives on in the fixture; the link is cut
  // before the display goes away.
  map->SetParent(nullptr);
}

} // namespace mapcontroltest
