// 3D control objects: the mapping between UI points and camera space, the
// objects built from their resource classes, the hit test on the model's
// geometry, the depth-correct drag, readiness and drawing, the zoom flight,
// its archive transfer, and the objects of a display. The model is a cube
// of side 0.2 with a geometry level that the tests write themselves.
#include <gtest/gtest.h>

#include <climits>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Memory/dataStack.hpp"
#include "Es/Platform/files.hpp"
#include "lib/Scene/interpolator.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/controlFactory.hpp"
#include "lib/Ui/controlObject.hpp"
#include "lib/Ui/controlObjectWithZoom.hpp"
#include "lib/Ui/input.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"
#include "tests/support/tempDir.hpp"

namespace controlobjecttest {

// Marks the level the hit test works on. The drawn level has resolution 0, so the cube exists
// twice in the file, once for drawing and once for being struck.
constexpr float GeometryResolution = 1e13f;
constexpr const char *CubeModel = "data\\cube.p3d";

// A display that notes what its objects report.
class ObjectDisplay : public Display {
public:
  // Keeps each report in order. The offset is in camera space and covers one mouse move, so the
  // tests can check both how many reports came and how far the object went.
  void OnObjectMoved(int32_t idc, const Vector3P &offset) override { moved.push_back({idc, offset}); }
  struct Moved {
    int32_t idc;
    Vector3P offset;
  };
  std::vector<Moved> moved;
};

// An object that notes the level draws it makes.
class DrawnObject : public ControlObject {
public:
  using ControlObject::ControlObject;
  // Notes the arguments and then passes them on to the base class, so the draw really reaches the
  // engine and a test can check both sides.
  void Draw(int cb, int level, uint32_t clipFlags, const DrawParameters &dp, const ObjectDrawInfo &info,
            float distance2, const Matrix4P &transform, SortObject *entry) override {
    draws.push_back({cb, level, clipFlags, distance2, transform.Position(), entry});
    ControlObject::Draw(cb, level, clipFlags, dp, info, distance2, transform, entry);
  }
  struct DrawCall {
    int cb, level;
    uint32_t clipFlags;
    float distance;
    Vector3P position;
    SortObject *entry;
  };
  std::vector<DrawCall> draws;
};

// Compares by component because the positions come out of floating point mapping; a failure then
// names the axis that is off.
void ExpectVector(const Vector3P &actual, const Vector3P &expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.X(), expected.X(), tolerance);
  EXPECT_NEAR(actual.Y(), expected.Y(), tolerance);
  EXPECT_NEAR(actual.Z(), expected.Z(), tolerance);
}

// Shared ground for the object tests: a cube written into a temporary folder, a display that
// records movements, and helpers that turn a string of class keys into an object. Cube constructs
// directly, while Zoom goes through the factory.
class ControlObjectTest : public uitest::UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    _previousFolder = Platform::CurrentFolder();
    (void)Platform::SetCurrentFolder(dir.Path().string());
    // The box is given by its half side, so 0.1 makes a cube from -0.1 to 0.1 on each axis. The
    // tests use this for the front face, which lies 0.1 nearer than the object's position.
    dir.Write("data/cube.p3d", p3dwriter::WriteFile("MLOD", {boxmodels::Box(0.1f, 0, false),
                                                             boxmodels::Box(0.1f, GeometryResolution)}));
    // The cursor class the display reads when it is made.
    Config("class CfgWrapperUI { class Cursors { class Arrow { texture = \"\"; hotspotX = 0.5; hotspotY = 0.5;"
           " width = 32; height = 32; color[] = {1, 1, 1, 1}; }; }; };");
    display = new ObjectDisplay();
  }
  // The display is freed while the folder with its model is still the current one; the previous
  // folder comes back before the temporary one goes away.
  void TearDown() override {
    display.Free();
    (void)Platform::SetCurrentFolder(_previousFolder);
    UiTest::TearDown();
  }
  // The UI area of the engine, fractions of the screen.
  void UIArea(float left, float top, float right, float bottom) {
    // Reads the settings, changes the four edges and writes them back, so the field of view and
    // the rest stay as they were.
    EngineViewSettings view = engine.GetViewSettings();
    view.uiTopLeftX = left, view.uiTopLeftY = top, view.uiBottomRightX = right, view.uiBottomRightY = bottom;
    engine.SetViewSettings(view);
  }
  // The class "Obj" of the keys becomes the configuration.
  const ParamEntry &ObjectClass(const std::string &keys) {
    // The keys are pasted into the class text and need their closing semicolons. The returned
    // reference points into the configuration, so use it before the next call that configures
    // something else.
    Config("class Obj { " + keys + " };");
    return *(Pars() >> "Obj");
  }
  // A cube object of the display from the keys (with the model).
  template <class T = ControlObject> Ref<T> Cube(const std::string &keys) {
    return new T(display.GetRef(), 5, ObjectClass(std::string("model = \"") + CubeModel + "\"; " + keys));
  }
  Ref<ControlObjectWithZoom> Zoom(const std::string &keys) {
    const ParamEntry &cls = ObjectClass(std::string("model = \"") + CubeModel + "\"; " + keys);
    // Going through the factory also checks that the type number leads to the zoom class. A helper
    // that returns a value cannot use ASSERT, so a wrong type gives a null Ref, which several
    // tests check again before using it.
    ControlObject *object = CreateObjectOfType(display.GetRef(), ControlObjectWithZoom::TypeNumber, 5, cls);
    auto *zoom = dynamic_cast<ControlObjectWithZoom *>(object);
    EXPECT_NE(zoom, nullptr);
    return zoom;
  }

  // Goes after the models the tests hold.
  modelcache::ModelCacheScope cache;
  // The debug lines of drags.
  banktest::FrameLines lines;
  testsupport::TempDir dir;
  Ref<ObjectDisplay> display;

private:
  std::string _previousFolder;
};

// ---- mapping ----

TEST_F(ControlObjectTest, ScreenAndCameraSpaceMapOntoEachOther) {
  // At depth 2 the offset from the centre scales as 0.25 * 2 * 0.5 = 0.25 in x, and in y by a
  // further 0.75, giving 0.1875. Up is positive in camera space, while UI y grows downwards. The
  // way back returns the UI depth, half the camera depth: 2 becomes 1.
  ExpectVector(ScreenToCamera(0.75f, 0.25f, 2), Vector3P(0.25f, 0.1875f, 2));
  ExpectVector(CameraToScreen(Vector3P(0.25f, 0.1875f, 2)), Vector3P(0.75f, 0.25f, 1));
  // A point at the camera or behind it has no place on the screen; it maps to zeros, and the
  // division by depth is avoided.
  for (float z : {0.0f, -1.0f}) EXPECT_EQ(CameraToScreen(Vector3P(0.3f, 0.2f, z)), Vector3P(0, 0, 0)) << z;

  // A UI area smaller than the screen shifts and scales the mapping. The two directions must still
  // cancel out, for points on the area's edge and for depths from 0.5 to 7.
  UIArea(0.1f, 0.1f, 0.9f, 0.9f);
  for (const Vector3P &ui : {Vector3P(0.75f, 0.25f, 2), Vector3P(0, 1, 0.5f), Vector3P(0.3f, 0.6f, 7)}) {
    const Vector3P camera = ScreenToCamera(ui.X(), ui.Y(), ui.Z());
    ExpectVector(CameraToScreen(camera), Vector3P(ui.X(), ui.Y(), ui.Z() * UIDepthFactor), 1e-6f);
  }
  // The UI area's centre is the screen's: the view axis.
  ExpectVector(ScreenToCamera(0.5f, 0.5f, 3), Vector3P(0, 0, 3));
}

TEST_F(ControlObjectTest, ReadPositionTakesTheArrayOrAUIPointAndDoublesTheDepth) {
  // The array wins when both forms are present: the first case ignores x, y and z. Its x and y are
  // camera coordinates already and only the depth is doubled, while the other cases go through the
  // screen mapping at the doubled depth.
  struct Case {
    const char *keys;
    Vector3P expected;
  } cases[] = {
      {"position[] = {0.5, 0.5, 1}; x = 0.9; y = 0.9; z = 3;", Vector3P(0.5f, 0.5f, 2)},
      {"x = 0.5; y = 0.5; z = 1;", Vector3P(0, 0, 2)},
      {"x = 0.75; y = 0.25; z = 1;", Vector3P(0.25f, 0.1875f, 2)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keys);
    ExpectVector(ControlObject::ReadPosition(ObjectClass(c.keys), "position", "x", "y", "z"), c.expected);
  }
}

// ---- construction ----

TEST_F(ControlObjectTest, TheResourceClassGivesModelPlaceOrientationScaleAndFlags) {
  Ref<ControlObject> object =
      Cube("position[] = {0.1, 0.2, 1}; direction[] = {1, 0, 0}; up[] = {0, 1, 0}; scale = 0.2; onObjectMoved = \"moved = 1\";");
  ASSERT_TRUE(object->GetShape());
  EXPECT_EQ(object->GetInterface()->GetType(), 80);
  EXPECT_EQ(object->GetInterface()->GetIDC(), 5);
  EXPECT_EQ(object->GetInterface()->GetParent(), display.GetRef());
  EXPECT_EQ(object->GetInterface()->GetControlObject(), object.GetRef());
  ExpectVector(object->GetControlPosition(), Vector3P(0.1f, 0.2f, 2));
  ExpectVector(object->Position(), Vector3P(0.1f, 0.2f, 2));
  // The scale is part of the orientation matrix, so the direction vector has length 0.2 and not 1.
  EXPECT_NEAR(object->Scale(), 0.2f, 1e-4f);
  ExpectVector(object->Orientation().Direction(), Vector3P(0.2f, 0, 0), 1e-4f);
  EXPECT_TRUE(object->GetWaitForLoad());
  EXPECT_EQ(object->GetObjectSpecialFlags(), 0u);
  EXPECT_EQ(object->GetInterface()->GetEventHandlers(CEObjectMoved).Size(), 1);

  // The scale follows the height of the UI area.
  UIArea(0, 0.1f, 1, 0.9f);
  // The UI area is 0.9 - 0.1 = 0.8 of the screen high, so a class scale of 0.5 becomes 0.5 * 0.8 =
  // 0.4.
  EXPECT_NEAR(Cube("scale = 0.5;")->Scale(), 0.4f, 1e-4f);
  EXPECT_FALSE(Cube("waitForLoad = 0;")->GetWaitForLoad());

  Ref<ControlObjectWithZoom> zoom = Zoom("position[] = {0, 0, 1}; positionBack[] = {1, 1, 3}; inBack = 1;");
  ASSERT_TRUE(zoom);
  EXPECT_EQ(zoom->GetInterface()->GetType(), 81);
  EXPECT_EQ(zoom->GetObjectSpecialFlags(), ControlObject::ExtraSpecialFlag);
  EXPECT_TRUE(zoom->IsInBack());
  EXPECT_FALSE(zoom->IsZooming());
  // With inBack set the object starts at rest at its back place, and that depth is doubled too: 3
  // in the class is 6 in camera space.
  ExpectVector(zoom->Position(), Vector3P(1, 1, 6));
}

// ---- hit test and dragging ----

TEST_F(ControlObjectTest, TheHitTestStrikesTheGeometryAndKeepsTheGrabPoint) {
  Ref<ControlObject> cube = Cube("position[] = {0, 0, 1};");
  // The hit test works on the data stack. Its position must be the same after a hit and after a
  // miss, or the stack would grow with the mouse moves.
  const size_t stackBefore = MainDataStack().Position();
  EXPECT_TRUE(cube->GetInterface()->IsInside(0.5f, 0.5f));
  // The front face, in model space.
  ExpectVector(cube->GetGrabPoint(), Vector3P(0, 0, -0.1f));
  // The segment to (0.8, -0.6, 4) passes x 0.38 at depth 1.9, outside the
  // half side 0.1; a miss leaves the grab point.
  EXPECT_FALSE(cube->GetInterface()->IsInside(0.9f, 0.9f));
  ExpectVector(cube->GetGrabPoint(), Vector3P(0, 0, -0.1f));
  EXPECT_EQ(MainDataStack().Position(), stackBefore);
  // A scaled cube is struck in its own coordinates.
  Ref<ControlObject> large = Cube("position[] = {0, 0, 1}; scale = 2;");
  EXPECT_TRUE(large->GetInterface()->IsInside(0.5f, 0.5f));
  // At scale 2 the front face is at camera depth 1.8, but the grab point is kept in model space,
  // where the face is still at -0.1.
  ExpectVector(large->GetGrabPoint(), Vector3P(0, 0, -0.1f), 1e-4f);
  // An object without a model is never hit.
  Ref<ControlObject> bare = new ControlObject(display.GetRef(), 6, ObjectClass("position[] = {0, 0, 1};"));
  EXPECT_FALSE(bare->GetInterface()->IsInside(0.5f, 0.5f));
}

TEST_F(ControlObjectTest, DraggingKeepsTheGrabbedPointAtItsDepth) {
  Ref<ControlObject> cube = Cube("position[] = {0, 0, 1};");
  IControl *control = cube->GetInterface();
  control->AddEventHandler("ObjectMoved", "movedArgs = _this");
  // This call is more than a check: a hit stores the grab point, and the drag that follows takes
  // its depth from there.
  ASSERT_TRUE(control->IsInside(0.5f, 0.5f));
  control->OnLButtonDown(0.5f, 0.5f);
  EXPECT_TRUE(cube->IsDragging());
  char address[40];
  // Rebuilds the address as the log line prints it, in hexadecimal and in brackets. With 64 bits
  // that is at most 21 characters and the terminator, so 40 are enough.
  std::snprintf(address, sizeof address, " (0x%" PRIxPTR ")", reinterpret_cast<uintptr_t>(cube.GetRef()));
  const std::string name = cube->GetDebugName().Data();
  EXPECT_EQ(lines.Count("log: Start moving " + name + address), 1) << testing::PrintToString(lines.lines);

  // The grabbed face is at depth 1.9, not at the centre's 2. Using the centre's depth would move
  // the cube by 0.1 and the point would slip from under the cursor.
  control->OnMouseMove(0.6f, 0.5f, true);
  // 0.1 x 0.5 x fovLeft x 1.9 = 0.095.
  ExpectVector(cube->GetControlPosition(), Vector3P(0.095f, 0, 2));
  ExpectVector(cube->Position(), Vector3P(0.095f, 0, 2));
  const GameArrayType &args = Var("movedArgs").GetArray();
  ASSERT_EQ(args.Size(), 4);
  EXPECT_NEAR(args[1].GetScalar(), 0.095f, 1e-5f);
  EXPECT_NEAR(args[2].GetScalar(), 0, 1e-5f);
  EXPECT_NEAR(args[3].GetScalar(), 0, 1e-5f);
  ASSERT_EQ(display->moved.size(), 1u);
  EXPECT_EQ(display->moved[0].idc, 5);
  ExpectVector(display->moved[0].offset, Vector3P(0.095f, 0, 0));
  EXPECT_FALSE(control->IsMouseOver()) << "no enter and exit tracking over objects";

  control->OnLButtonUp(0.6f, 0.5f);
  EXPECT_FALSE(cube->IsDragging());
  EXPECT_EQ(lines.Count("log: Stop moving " + name + address), 1);
  // Without a drag and for a moved display nothing moves.
  control->OnMouseMove(0.7f, 0.5f, true);
  // A control in the plane would follow its display here, but an object's place is in camera space
  // and Move leaves it alone. The report count stays at one for the same reason as after the
  // release.
  control->Move(0.1f, 0.1f);
  ExpectVector(cube->Position(), Vector3P(0.095f, 0, 2));
  EXPECT_EQ(display->moved.size(), 1u);
}

// ---- readiness and drawing ----

TEST_F(ControlObjectTest, ReadinessFollowsLevelZero) {
  // An object without a model has nothing to wait for and counts as ready, so it cannot hold up
  // drawing.
  Ref<ControlObject> bare = new ControlObject(display.GetRef(), 6, ObjectClass("position[] = {0, 0, 1};"));
  EXPECT_TRUE(bare->GetInterface()->IsReadyToDraw()) << "no model";
  Ref<ControlObject> cube = Cube("position[] = {0, 0, 1};");
  EXPECT_TRUE(cube->GetInterface()->IsReadyToDraw());
  // A texture still loading keeps level 0 from being ready.
  Texture *texture = NamedTexture("data\\slow.paa");
  texture->SetLoadedMeasure(0);
  // The level remembers that its textures were ready from the check above. That cached answer is
  // cleared before the unfinished texture goes in; otherwise the level could go on reporting
  // ready.
  Shape *level = cube->GetShape()->LevelShape(0);
  level->SetTexturesReadyCached(false);
  level->GetSection(0).SetTexture(texture);
  EXPECT_FALSE(cube->GetInterface()->IsReadyToDraw());
}

TEST_F(ControlObjectTest, DrawUIFadesTheModelAndDrawsLevelZeroWithItsFrame) {
  Ref<DrawnObject> cube = Cube<DrawnObject>("position[] = {0, 0, 1};");
  engine.ClearRecord();
  cube->DrawUI(0.5f);
  const auto fades = engine.CallsOf("SetInstanceInfo");
  ASSERT_EQ(fades.size(), 1u);
  // The alpha of 0.5 given to DrawUI appears as the fifth value, after three colour parts of 1.
  // The leading -1 is the same cb with which the level is drawn.
  EXPECT_EQ(fades[0].args, (std::vector<double>{-1, 1, 1, 1, 0.5, 1, 1}));
  ASSERT_EQ(cube->draws.size(), 1u);
  const DrawnObject::DrawCall &drawn = cube->draws[0];
  EXPECT_EQ(drawn.cb, -1);
  EXPECT_EQ(drawn.level, 0);
  EXPECT_EQ(drawn.clipFlags, 63u);
  EXPECT_FLOAT_EQ(drawn.distance, 0.1f);
  EXPECT_EQ(drawn.entry, nullptr);
  ExpectVector(drawn.position, Vector3P(0, 0, 2));
  EXPECT_GT(engine.calls.size(), 1u) << "the level reached the engine";

  // The engine cannot draw now; an object without a model draws nothing.
  engine.canDraw = false;
  engine.ClearRecord();
  cube->DrawUI(1);
  EXPECT_EQ(cube->draws.size(), 1u);
  EXPECT_TRUE(engine.CallsOf("SetInstanceInfo").empty());
  engine.canDraw = true;
  Ref<DrawnObject> bare = new DrawnObject(display.GetRef(), 6, ObjectClass("position[] = {0, 0, 1};"));
  bare->DrawUI(1);
  EXPECT_TRUE(bare->draws.empty());
  EXPECT_TRUE(engine.CallsOf("SetInstanceInfo").empty());
}

// ---- the zoom flight ----

constexpr const char *ZoomKeys = "position[] = {0, 0, 1}; positionBack[] = {1, 1, 3}; zoomDuration = 1;";

// At half time the flight is at its middle key, which is not the midpoint: x and y have covered
// 0.67 of the way, the depth just 0.33 of it, 2 + 0.33 * 4 = 3.32.
TEST_F(ControlObjectTest, ADoubleClickFliesAlongTheSplineToTheBackAndItEnds) {
  Ref<ControlObjectWithZoom> zoom = Zoom(ZoomKeys);
  ASSERT_TRUE(zoom);
  Glob().uiTime = 1000;
  zoom->GetInterface()->OnLButtonDblClick(0.5f, 0.5f);
  ASSERT_TRUE(zoom->IsZooming());
  ExpectVector(zoom->GetKeyFrame(0).Position(), Vector3P(0, 0, 2));
  ExpectVector(zoom->GetKeyFrame(1).Position(), Vector3P(0.67f, 0.67f, 3.32f));
  ExpectVector(zoom->GetKeyFrame(2).Position(), Vector3P(1, 1, 6));
  ASSERT_NE(zoom->GetSpline(), nullptr);

  Glob().uiTime = 1500;
  zoom->UpdateUI();
  EXPECT_TRUE(zoom->IsZooming());
  EXPECT_FALSE(zoom->IsInBack());
  ExpectVector(zoom->Position(), zoom->GetSpline()->Evaluate(0.5f).Position());
  ExpectVector(zoom->Position(), Vector3P(0.67f, 0.67f, 3.32f));

  // The end is handled in UpdateUI: the object settles on the exact target, the back flag changes
  // and the spline is freed. Until then IsInBack tells the side the flight left from.
  Glob().uiTime = 2000;
  zoom->UpdateUI();
  EXPECT_FALSE(zoom->IsZooming());
  EXPECT_TRUE(zoom->IsInBack());
  EXPECT_EQ(zoom->GetSpline(), nullptr);
  ExpectVector(zoom->Position(), Vector3P(1, 1, 6));
  // And back to the front.
  zoom->GetInterface()->OnLButtonDblClick(0.5f, 0.5f);
  ExpectVector(zoom->GetKeyFrame(0).Position(), Vector3P(1, 1, 6));
  ExpectVector(zoom->GetKeyFrame(2).Position(), Vector3P(0, 0, 2));
  Glob().uiTime = 3000;
  zoom->UpdateUI();
  EXPECT_FALSE(zoom->IsInBack());
  ExpectVector(zoom->Position(), Vector3P(0, 0, 2));
}

TEST_F(ControlObjectTest, ZoomRestartsDisabledAndZeroDurationCases) {
  // A double click during the flight starts it again from the front.
  Ref<ControlObjectWithZoom> zoom = Zoom(ZoomKeys);
  // The first flight starts at 0. The double click at 600 restarts it, and as the back flag has
  // not changed, the start is again the front place. The second flight thus ends at 1600 and not
  // at 1000.
  zoom->GetInterface()->OnLButtonDblClick(0.5f, 0.5f);
  Glob().uiTime = 600;
  zoom->UpdateUI();
  zoom->GetInterface()->OnLButtonDblClick(0.5f, 0.5f);
  ExpectVector(zoom->GetKeyFrame(0).Position(), Vector3P(0, 0, 2));
  Glob().uiTime = 1500;
  zoom->UpdateUI();
  EXPECT_TRUE(zoom->IsZooming()) << "900 ms into the second flight";
  Glob().uiTime = 1600;
  zoom->UpdateUI();
  EXPECT_TRUE(zoom->IsInBack());

  Ref<ControlObjectWithZoom> disabled = Zoom(std::string(ZoomKeys) + " enableZoom = 0;");
  disabled->GetInterface()->OnLButtonDblClick(0.5f, 0.5f);
  EXPECT_FALSE(disabled->IsZooming());
  EXPECT_EQ(disabled->GetSpline(), nullptr);

  // No duration: the object jumps, with no spline.
  for (const char *duration : {"zoomDuration = 0;", "zoomDuration = -1;"}) {
    // Zero and negative durations leave no interval to interpolate over, so the double click
    // itself places the object at the other end, with no UpdateUI needed.
    SCOPED_TRACE(duration);
    Ref<ControlObjectWithZoom> jump = Zoom(std::string("position[] = {0, 0, 1}; positionBack[] = {1, 1, 3}; ") + duration);
    jump->GetInterface()->OnLButtonDblClick(0.5f, 0.5f);
    EXPECT_FALSE(jump->IsZooming());
    EXPECT_TRUE(jump->IsInBack());
    EXPECT_EQ(jump->GetSpline(), nullptr);
    ExpectVector(jump->Position(), Vector3P(1, 1, 6));
  }
}

TEST_F(ControlObjectTest, TheFlightTimeSurvivesTheClockWrapping) {
  Ref<ControlObjectWithZoom> zoom = Zoom(ZoomKeys);
  // Counting 99 ms to the largest value, 1 for the wrap and 400 beyond it gives 500 ms, the middle
  // of the flight. At INT32_MIN + 900 the full second is over.
  Glob().uiTime = INT32_MAX - 99;
  zoom->GetInterface()->OnLButtonDblClick(0.5f, 0.5f);
  // 500 ms later the clock has wrapped.
  Glob().uiTime = INT32_MIN + 400;
  zoom->UpdateUI();
  EXPECT_TRUE(zoom->IsZooming());
  ExpectVector(zoom->Position(), Vector3P(0.67f, 0.67f, 3.32f));
  Glob().uiTime = INT32_MIN + 900;
  zoom->UpdateUI();
  EXPECT_TRUE(zoom->IsInBack());
}

TEST_F(ControlObjectTest, DragsAreIgnoredInFlightAndMoveTheBackPlaceAtTheBack) {
  // The hit test reaches camera depth 4: the back place is at depth 3.
  Ref<ControlObjectWithZoom> zoom = Zoom("position[] = {0, 0, 1}; positionBack[] = {0.5, 0.5, 1.5}; zoomDuration = 1;");
  IControl *control = zoom->GetInterface();
  control->OnLButtonDblClick(0.5f, 0.5f);
  Glob().uiTime = 500;
  zoom->UpdateUI();
  const Vector3P inFlight = zoom->Position();
  // The press and the move during the flight must change neither the position nor the display's
  // list. The release after them ends the press before the second half of the test starts.
  control->OnLButtonDown(0.5f, 0.5f);
  control->OnMouseMove(0.6f, 0.5f, true);
  ExpectVector(zoom->Position(), inFlight);
  EXPECT_TRUE(display->moved.empty());
  control->OnLButtonUp(0.6f, 0.5f);

  Glob().uiTime = 1000;
  zoom->UpdateUI();
  ASSERT_TRUE(zoom->IsInBack());
  // The back cube's front face under the cursor.
  const Vector3P ui = CameraToScreen(Vector3P(0.5f, 0.5f, 2.9f));
  ASSERT_TRUE(control->IsInside(ui.X(), ui.Y()));
  control->OnLButtonDown(ui.X(), ui.Y());
  control->OnMouseMove(ui.X() + 0.1f, ui.Y(), true);
  // 0.1 x 0.5 x fovLeft x 2.9.
  ExpectVector(zoom->GetPositionBack(), Vector3P(0.645f, 0.5f, 3), 1e-4f);
  ExpectVector(zoom->Position(), zoom->GetPositionBack());
  // At the back a drag changes the back place; the front place keeps its value, so a later flight
  // returns to where the object was before.
  ExpectVector(zoom->GetControlPosition(), Vector3P(0, 0, 2));
  ASSERT_EQ(display->moved.size(), 1u);
  ExpectVector(display->moved[0].offset, Vector3P(0.145f, 0, 0), 1e-4f);
}

TEST_F(ControlObjectTest, TheArchiveKeepsClassDepthsAndPlacesTheLoadedObjectAtRest) {
  Ref<ControlObjectWithZoom> zoom = Zoom(ZoomKeys);
  // The archive stores depths as the resource class writes them, half the camera depth: 2 is saved
  // as 1 and 6 as 3. Loading doubles them again, 1.5 to 3 and 4 to 8.
  ParamArchiveSave save(1);
  ASSERT_EQ(zoom->Serialize(save), LSOK);
  QOStrStream out;
  ASSERT_TRUE(save.SaveStream(out));
  const std::string text(out.Data(), out.DataSize());
  for (const char *entry : {"inBack=0", "position[]={0,0,1}", "positionBack[]={1,1,3}"})
    EXPECT_NE(text.find(entry), std::string::npos) << entry << "\n" << text;

  const std::string saved = "version=1;\ninBack=1;\nposition[]={0.5,0.5,1.5};\npositionBack[]={1,2,4};\n";
  QIStrStream in(saved.data(), uint32_t(saved.size()));
  ParamArchiveLoad load(in);
  ASSERT_TRUE(load.IsLoaded());
  // The object starts at the front with other places, so matching values afterwards can only come
  // from the archive. With inBack=1 it is placed at the back at once, without a flight.
  Ref<ControlObjectWithZoom> loaded = Zoom(ZoomKeys);
  ASSERT_EQ(loaded->Serialize(load), LSOK);
  EXPECT_TRUE(loaded->IsInBack());
  ExpectVector(loaded->GetControlPosition(), Vector3P(0.5f, 0.5f, 3));
  ExpectVector(loaded->GetPositionBack(), Vector3P(1, 2, 8));
  ExpectVector(loaded->Position(), Vector3P(1, 2, 8));
}

// ---- through a display ----

class ControlObjectDisplayTest : public ControlObjectTest {
protected:
  // The display reads the global input, so keys, the frame state and the input time are reset
  // before the test. TearDown also puts the cursor back to the centre for whatever runs next.
  void SetUp() override {
    ControlObjectTest::SetUp();
    Input &input = GInput();
    input.ClearKeys();
    input.NextFrame();
    input.inputTime = 0;
  }
  void TearDown() override {
    GInput().ClearKeys();
    GInput().NextFrame();
    GInput().cursorX = GInput().cursorY = 0;
    ControlObjectTest::TearDown();
  }
};

TEST_F(ControlObjectDisplayTest, ADisplayBuildsSortsAndFocusesItsZoomObjects) {
  // The far cube is listed first on purpose: class order and depth order differ, so the sorting
  // during simulation becomes visible in the object indexes.
  Config(std::string("class RscObjects { idd = 40; class objects {\n") +
         "  class Far { type = 81; idc = 11; model = \"" + CubeModel +
         "\"; position[] = {0, 0, 2}; positionBack[] = {0, 0, 3}; zoomDuration = 1; };\n" +
         "  class Near { type = 81; idc = 12; model = \"" + CubeModel +
         "\"; position[] = {0, 0, 1}; positionBack[] = {0, 0, 3}; zoomDuration = 1; };\n" + "}; };");
  display->LoadFromClass(*(Pars() >> "RscObjects"));
  ASSERT_EQ(display->ObjectCount(), 2);
  ASSERT_EQ(display->GetObject(0)->GetInterface()->GetIDC(), 11) << "loaded in class order";
  for (int i = 0; i < 2; ++i) EXPECT_NE(dynamic_cast<ControlObjectWithZoom *>(display->GetObject(i)), nullptr);
  // A press on the centre: the objects are sorted near first, and the near
  // cube in front takes the press and the focus.
  GInput().cursorX = GInput().cursorY = 0;
  GInput().NextFrame();
  // The press is fed after NextFrame so that it belongs to the frame OnSimulate handles.
  GInput().FeedMouseButton(0, true, false, 0);
  display->OnSimulate(nullptr);
  // The sorting has reordered the display's own list, so index 0 now means the near cube. An index
  // taken before a simulation step may refer to another object after it; the idc stays reliable.
  EXPECT_EQ(display->GetObject(0)->GetInterface()->GetIDC(), 12);
  EXPECT_EQ(display->GetObject(1)->GetInterface()->GetIDC(), 11);
  IControl *focused = display->GetFocused();
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(focused->GetIDC(), 12);
  EXPECT_TRUE(display->GetObject(0)->IsDragging());
}

} // namespace controlobjecttest
