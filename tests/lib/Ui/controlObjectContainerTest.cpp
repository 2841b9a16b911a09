// 3D control objects with controls on their surface: the cursor mapped into
// area coordinates, the control under the cursor, the routing of presses,
// moves and keys, the focus, drawing through one 3D viewport per area, the
// opening animation and the objects built from their classes.
//
// The model is a small box with a memory level whose points "page TL",
// "page TR" and "page BL" span a 1 x 0.75 rectangle around its centre; the
// tests write it themselves. Placed at camera depth 2 facing the camera,
// the area's coordinates equal the UI point's; placed deeper, the two differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Es/Platform/files.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Ui/buttons.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/controlFactory.hpp"
#include "lib/Ui/controlObjectContainer.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/shortcutButtons.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/Ui/routedControl.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"
#include "tests/support/tempDir.hpp"

namespace surfacetest {

using Log = std::vector<std::string>;
using Pair = ControlObjectContainer::Pair;

// The resolution marks what a level is for: PageMemory gives its level this value, and the
// container finds its corner points through FindMemoryLevel.
constexpr float SurfaceMemoryResolution = 1e15f;
constexpr float SurfaceGeometryResolution = 1e13f;
// The control type the display below builds as a recording control.
constexpr int RecordedType = 100;

// A recording control that also notes clicks.
class SurfaceControl : public uitest::RoutedControl {
public:
  using RoutedControl::RoutedControl;
  // NotePoint writes one entry made of the idc, the method name and the point with two decimals,
  // for example "11:OnLButtonClick(1.30,1.30)". The tests compare these strings literally.
  void OnLButtonClick(float x, float y) override { NotePoint("OnLButtonClick", x, y); }
  void OnLButtonDblClick(float x, float y) override { NotePoint("OnLButtonDblClick", x, y); }
  // The base class notes the draw and its alpha. The data stack is sampled here, inside the call,
  // because by the time DrawUI returns its temporary storage has been given back.
  void Draw(UIViewport *viewport, float alpha) override {
    RoutedControl::Draw(viewport, alpha);
    drawnOn = viewport;
    dataStackWhileDrawn = AnimationContextStorage::DataStackUsed();
  }
  UIViewport *drawnOn = nullptr;
  size_t dataStackWhileDrawn = 0;
};

// A display that builds recording controls for type 100 and notes what
// its objects tell it.
class SurfaceDisplay : public Display {
public:
  // Types other than 100 go to the display's normal factory, so a test can put a real button on
  // the same surface by writing type = 1 or type = 41 in the class.
  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override {
    if (type != RecordedType) return Display::OnCreateCtrl(type, idc, cls);
    // The control writes into the display's own log. Control events and display notices therefore
    // share one sequence, and a test can check the order between the two.
    auto *control = new SurfaceControl(idc, &log);
    control->SetParent(this);
    control->SetPlace(ControlReadFloat(cls, "x"), ControlReadFloat(cls, "y"), ControlReadFloat(cls, "w"),
                      ControlReadFloat(cls, "h"));
    return control;
  }
  void OnCtrlFocused(IControl *control) override { log.push_back("focused " + std::to_string(control->GetIDC())); }
  void OnCtrlClosed(int32_t idc) override { log.push_back("closed " + std::to_string(idc)); }
  void OnButtonClicked(int32_t idc) override { log.push_back("clicked " + std::to_string(idc)); }
  Log log;
};

// A container that notes when its model is drawn and may move "page TR"
// by the phase when it animates its memory level.
template <class Base> class NotedContainer : public Base {
public:
  using Base::Base;
  // The base Draw is deliberately not called: the model leaves just the entry "model" in the log.
  // A container whose log pointer was not set draws silently.
  void Draw(int cb, int level, uint32_t clipFlags, const DrawParameters &dp, const ObjectDrawInfo &info,
            float distance2, const Matrix4P &transform, SortObject *entry) override {
    if (log) log->push_back("model");
  }
  // The base animation runs first, then the shift is added on the memory level alone, because the
  // area corners are read from there. With phase 0.5 the point moves by 0.5 * -0.5 = -0.25 in z.
  void Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) override {
    Base::Animate(context, level, skinned, parent, distance2);
    if (!liftTopRight || level != this->GetShape()->FindMemoryLevel()) return;
    ShapeUsedLock lock(this->GetShape(), level);
    if (!lock) return;
    // The context needs the level's vertices before SetPos can change one of them. The index check
    // below covers a model without "page TR", where PointIndex gives a negative number.
    context.CopyVertices(*lock.GetShape());
    const int index = this->GetShape()->PointIndex(level, "page TR");
    if (index >= 0 && index < context.NPos()) context.SetPos(index) += Vector3P(0, 0, -0.5f) * phaseOf(*this);
  }
  // The phase of the animated variant, 1 for the plain one.
  static float phaseOf(const ControlObjectContainer &) { return 1; }
  // Overload resolution picks this version at compile time for a container built on the animated
  // class, since it is the closer match; the template needs no cast.
  static float phaseOf(const ControlObjectContainerAnim &object) { return object.GetPhase(); }
  Log *log = nullptr;
  bool liftTopRight = false;
};

// The memory level of an area "page" with its three corners; a corner
// named empty is left out.
p3dwriter::Level PageMemory(const Vector3P &tl, const Vector3P &tr, const Vector3P &bl, bool withTopLeft = true) {
  // Builds points and named selections from one corner list, so that point i and selection i
  // always belong together.
  p3dwriter::Level level;
  level.resolution = SurfaceMemoryResolution;
  struct Corner {
    const char *name;
    Vector3P at;
  };
  std::vector<Corner> corners = {{"page TR", tr}, {"page BL", bl}};
  // The top left corner goes to the front, which makes the point order TL, TR, BL. Without it the
  // level has two points, TR at 0 and BL at 1, and the masks below shrink to match.
  if (withTopLeft) corners.insert(corners.begin(), {"page TL", tl});
  for (size_t i = 0; i < corners.size(); ++i) {
    level.points.push_back(p3dwriter::Point{corners[i].at.X(), corners[i].at.Y(), corners[i].at.Z()});
  }
  for (size_t i = 0; i < corners.size(); ++i) {
    // Each selection marks exactly one point. With three corners "page TR" gets the mask {0, 1,
    // 0}. The part of the name before the space is what the area class gives as its selection.
    std::vector<uint8_t> mask(corners.size(), 0);
    mask[i] = 1;
    level.tags.push_back(p3dwriter::Selection(corners[i].name, mask, {}));
  }
  return level;
}

// The corners lie symmetrically around the origin, so centring the model at load leaves them where
// they are written. That is why the construction test can compare the loaded top left corner with
// PageTL directly.
const Vector3P PageTL(-0.5f, 0.375f, 0), PageTR(0.5f, 0.375f, 0), PageBL(-0.5f, -0.375f, 0);

constexpr const char *CursorClass = "class CfgWrapperUI { class Cursors { class Arrow { texture = \"\"; hotspotX = 0.5;"
                                    " hotspotY = 0.5; width = 32; height = 32; color[] = {1, 1, 1, 1}; }; }; };";

// The page with B (idc 11) and a static S (idc 12); more controls may
// follow.
constexpr const char *PageControls = "class B { type = 100; idc = 11; x = 0.4; y = 0.4; w = 0.2; h = 0.2; };"
                                     " class S { type = 100; idc = 12; x = 0; y = 0; w = 0.3; h = 0.1; };";

// Shared ground for the container tests: a temporary folder with the model "page", a configuration
// with the cursor class and a recording display. Tests make their objects through Make and reach
// recording controls through ControlOf.
class ControlObjectContainerTest : public uitest::UiTest {
protected:
  // The order matters. The input state is global and is emptied so that keys of an earlier test do
  // not leak in, the current folder changes so that "data\page.p3d" resolves, and the cursor class
  // is configured before the display is made.
  void SetUp() override {
    UiTest::SetUp();
    GInput().ClearKeys();
    GInput().NextFrame();
    _previousFolder = Platform::CurrentFolder();
    (void)Platform::SetCurrentFolder(dir.Path().string());
    WriteModel("page", {PageMemory(PageTL, PageTR, PageBL)});
    Config(CursorClass);
    display = new SurfaceDisplay();
  }
  // The display goes first, while the temporary folder is still current. The old folder is then
  // restored before the dir member is destroyed, which happens only after TearDown has finished.
  void TearDown() override {
    display.Free();
    (void)Platform::SetCurrentFolder(_previousFolder);
    GInput().ClearKeys();
    GInput().NextFrame();
    UiTest::TearDown();
  }
  // data\<name>.p3d: the box's visual and geometry levels, then more.
  void WriteModel(const std::string &name, std::vector<p3dwriter::Level> more) {
    // The levels passed in follow the two box levels. An empty list gives a model that can be
    // drawn and hit but has no memory level, which is the case of the "plain" model.
    std::vector<p3dwriter::Level> levels = {boxmodels::Box(0.1f, 0, false),
                                            boxmodels::Box(0.1f, SurfaceGeometryResolution)};
    for (auto &level : more) levels.push_back(level);
    dir.Write("data/" + name + ".p3d", p3dwriter::WriteFile("MLOD", levels));
  }
  // The class "Obj" of an object on the model, with the area "page" and
  // its controls.
  const ParamEntry &ObjectClass(const std::string &model, const std::string &keys,
                                const std::string &controls = PageControls, const std::string &areas = "") {
    // The pieces are joined as text, so keys must end with a semicolon. The cursor class is put in
    // again because this call sets up the configuration anew. Classes in areas come after Page and
    // become area 1 and up.
    Config(std::string(CursorClass) + " class Obj { model = \"data\\" + model + ".p3d\"; " + keys +
           " class Areas { class Page { selection = \"page\"; class Controls { " + controls + " }; }; " + areas +
           " }; };");
    return *(Pars() >> "Obj");
  }
  template <class T = ControlObjectContainer>
  Ref<NotedContainer<T>> Make(const std::string &keys = "position[] = {0, 0, 1};", const std::string &model = "page",
                              const std::string &controls = PageControls, const std::string &areas = "") {
    // The object's own idc is 7, the number that shows up in "closed 7" and in GetCtrl(7). The
    // controls on its surface use 11 and above.
    return new NotedContainer<T>(display.GetRef(), 7, ObjectClass(model, keys, controls, areas));
  }
  static SurfaceControl *ControlOf(const ControlObjectContainer &object, int area, int index) {
    // The cast is unchecked and holds only for controls of type 100. For a control of another type
    // call GetAreaControl and use dynamic_cast, as the console button test does.
    return static_cast<SurfaceControl *>(object.GetAreaControl(Pair{area, index}));
  }

  // Members are destroyed in reverse order, so the cache, declared first, outlives the display and
  // whatever models are still held at that point.
  modelcache::ModelCacheScope cache;
  banktest::FrameLines lines;
  testsupport::TempDir dir;
  Ref<SurfaceDisplay> display;

private:
  std::string _previousFolder;
};

// ---- area coordinates and the control under the cursor ----

TEST_F(ControlObjectContainerTest, TheCursorMapsIntoTheAreasCoordinates) {
  // The lower corner at -1.125 makes the area 1.5 high, twice the usual 0.75, with the width
  // unchanged.
  WriteModel("tall", {PageMemory(PageTL, PageTR, Vector3P(-0.5f, -1.125f, 0))});
  struct Case {
    const char *what;
    std::string model, keys;
    float x, y;
    bool hit;
    float u, v, vmax;
  };
  // The class depth is doubled on reading, so a z of 1 puts the object at camera depth 2, where a
  // UI point and its area point have the same numbers.
  const std::string facing = "position[] = {0, 0, 1};";
  const Case cases[] = {
      {"the centre", "page", facing, 0.5f, 0.5f, true, 0.5f, 0.5f, 1},
      {"right of it", "page", facing, 0.6f, 0.5f, true, 0.6f, 0.5f, 1},
      {"below it", "page", facing, 0.5f, 0.6f, true, 0.5f, 0.6f, 1},
      // The model is centred when it loads: the area spans y 0.75 .. -0.75.
      {"an area twice as high, a quarter down", "tall", facing, 0.5f, 0, true, 0.5f, 0.5f, 2},
      {"edge-on to the camera", "page", facing + " direction[] = {1, 0, 0}; up[] = {0, 1, 0};", 0.5f, 0.5f, false, 0,
       0, 0},
      {"farther away", "page", "position[] = {0, 0, 2};", 0.525f, 0.475f, true, 0.55f, 0.45f, 1},
  };
  // In the tall case the cursor at y 0 meets the plane at camera y 0.375, which is 0.375 below the
  // top edge at 0.75. One unit of v is 0.75 model units here, so v is 0.5 out of a vmax of 2, a
  // quarter of the way down. At depth 4 the point 0.525 becomes 2 * 0.525 - 0.5 = 0.55.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<NotedContainer<ControlObjectContainer>> object = Make(c.keys, c.model);
    ASSERT_EQ(object->AreaCount(), 1);
    // The outputs start at -1, a value no case expects, so a hit that leaves one of them unwritten
    // fails the comparison.
    float u = -1, v = -1, vmax = -1;
    EXPECT_EQ(object->AreaCoordinates(0, c.x, c.y, u, v, vmax), c.hit);
    // Seen edge-on, the area's plane contains the view ray through the centre, so there is no
    // single crossing point. The coordinates then have no expected value, and just the empty pair
    // from the search is checked.
    if (!c.hit) {
      EXPECT_EQ(object->FindControlAt(c.x, c.y), Pair{});
      continue;
    }
    EXPECT_NEAR(u, c.u, 1e-5f);
    EXPECT_NEAR(v, c.v, 1e-5f);
    EXPECT_NEAR(vmax, c.vmax, 1e-5f);
  }
}

TEST_F(ControlObjectContainerTest, OnlyAControlInsideItsAreaIsFound) {
  // W reaches past the right edge of the area.
  Ref<NotedContainer<ControlObjectContainer>> object =
      Make("position[] = {0, 0, 1};", "page",
           std::string(PageControls) + " class W { type = 100; idc = 13; x = 0.9; y = 0.4; w = 0.5; h = 0.2; };");
  // At depth 2 the cursor numbers are the area's own. W is the third control of area 0 and spans
  // 0.9 to 1.4, but the area ends at 1, so a hit needs both the control's rectangle and the area's
  // bounds.
  EXPECT_EQ(object->FindControlAt(0.5f, 0.5f), (Pair{0, 0}));
  EXPECT_EQ(object->FindControlAt(0.95f, 0.5f), (Pair{0, 2}));
  EXPECT_EQ(object->FindControlAt(1.1f, 0.5f), Pair{}) << "W's rectangle, outside the area";
  EXPECT_EQ(object->FindControlAt(0.5f, 0.9f), Pair{}) << "in the area, on no control";
  ControlOf(*object, 0, 0)->ShowCtrl(false);
  EXPECT_EQ(object->FindControlAt(0.5f, 0.5f), Pair{}) << "a hidden control";

  // Without the " TL" point the area collapses onto a line through the
  // centre.
  WriteModel("noTopLeft", {PageMemory(PageTL, PageTR, PageBL, false)});
  Ref<NotedContainer<ControlObjectContainer>> line = Make("position[] = {0, 0, 1};", "noTopLeft");
  // On a complete area these three points would strike B, which spans 0.4 to 0.6 in both
  // directions. Here none of them may find it.
  for (float x : {0.5f, 0.45f, 0.55f}) EXPECT_EQ(line->FindControlAt(x, 0.5f), Pair{}) << x;
  // Indexes out of range give null: the first pair asks for control 5 of three, the second for an
  // area that does not exist.
  EXPECT_EQ(object->GetAreaControl(Pair{0, 5}), nullptr);
  EXPECT_EQ(object->GetAreaControl(Pair{1, 0}), nullptr);
}

// ---- input routing ----

class SurfaceRoutingTest : public ControlObjectContainerTest {
protected:
  // The log is emptied last, so whatever building the object noted is gone and a test can compare
  // the whole log with its own events.
  void SetUp() override {
    ControlObjectContainerTest::SetUp();
    // At camera depth 4 the UI point (x, y) is the area point
    // (2x - 0.5, 2y - 0.5).
    object = Make("position[] = {0, 0, 2};");
    b = ControlOf(*object, 0, 0);
    face = object->GetInterface();
    display->log.clear();
  }
  // The object refers to the display as its parent and holds the model, so it is let go before the
  // base class frees the display and restores the folder.
  void TearDown() override {
    object = nullptr;
    ControlObjectContainerTest::TearDown();
  }
  Ref<NotedContainer<ControlObjectContainer>> object;
  // This and face point into object and are not owning. They are valid only until object is
  // assigned again.
  SurfaceControl *b = nullptr;
  IControl *face = nullptr;
};

// The point 0.525 maps to 2 * 0.525 - 0.5 = 0.55, inside B. The expected order is that the control
// takes the focus, the display hears of it, and only then does the press arrive. The script
// handler gets the same area coordinates at indexes 2 and 3.
TEST_F(SurfaceRoutingTest, ALeftPressFocusesTheControlAndReachesItInAreaCoordinates) {
  b->GetEventHandlers(CEMouseButtonDown).Add("downSeen = _this;");
  face->OnLButtonDown(0.525f, 0.525f);
  EXPECT_EQ(object->GetFocusedPair(), (Pair{0, 0}));
  EXPECT_EQ(display->log, (Log{"11:SetFocus(0,false)", "focused 11", "11:OnLButtonDown(0.55,0.55)"}));
  const GameValue seenValue = Var("downSeen");
  const GameArrayType &seen = seenValue.GetArray();
  ASSERT_EQ(seen.Size(), 7);
  EXPECT_EQ(seen[1].GetScalar(), 0) << "button";
  EXPECT_NEAR(seen[2].GetScalar(), 0.55f, 1e-5f);
  EXPECT_NEAR(seen[3].GetScalar(), 0.55f, 1e-5f);

  display->log.clear();
  // The release and the click reach the pressed control wherever they are.
  face->OnLButtonUp(0.9f, 0.9f);
  // The point 0.9 maps to 1.3, beyond the area's edge at 1. Coordinates sent to a pressed control
  // are not clamped. The pressed pair is still known after the release, since the click comes
  // later.
  face->OnLButtonClick(0.9f, 0.9f);
  EXPECT_EQ(display->log, (Log{"11:OnLButtonUp(1.30,1.30)", "11:OnLButtonClick(1.30,1.30)"}));
  EXPECT_FALSE(object->IsDragging());
}

// At depth 4 the point (0.5, 0.1) gives v = 2 * 0.1 - 0.5 = -0.3, above the top edge. No control
// is pressed, so the press falls through to the object's own dragging, which ends with the
// release.
TEST_F(SurfaceRoutingTest, APressOffEveryAreaDragsTheObject) {
  face->OnLButtonDown(0.5f, 0.1f);
  EXPECT_EQ(object->GetLeftButtonPair(), Pair{});
  EXPECT_TRUE(object->IsDragging());
  EXPECT_EQ(object->GetFocusedPair(), Pair{});
  face->OnLButtonUp(0.5f, 0.1f);
  EXPECT_FALSE(object->IsDragging());
}

// The click is sent before the release here, the reverse of the left button test. The remembered
// pair is empty once the release has been handled, and both events still reach B although the
// cursor has left it.
TEST_F(SurfaceRoutingTest, RightButtonEventsReachTheControlUnderThePress) {
  face->OnRButtonDown(0.525f, 0.525f);
  face->OnRButtonClick(0.9f, 0.9f);
  face->OnRButtonUp(0.9f, 0.9f);
  EXPECT_EQ(display->log,
            (Log{"11:OnRButtonDown(0.55,0.55)", "11:OnRButtonClick(1.30,1.30)", "11:OnRButtonUp(1.30,1.30)"}));
  EXPECT_EQ(object->GetRightButtonPair(), Pair{});
  EXPECT_EQ(object->GetFocusedPair(), Pair{}) << "a right press does not focus";
}

// The pair under the cursor is compared with the hovered one on each move. From B to S the point
// is (2 * 0.3 - 0.5, 2 * 0.27 - 0.5) = (0.10, 0.04); B receives it first, marked off, then S
// receives it as a normal move.
TEST_F(SurfaceRoutingTest, AControlThatLosesTheHoverGetsItsLastMoveInactive) {
  face->OnMouseMove(0.525f, 0.525f, true);
  EXPECT_EQ(object->GetHoveredPair(), (Pair{0, 0}));
  // Onto S (0..0.3, 0..0.1).
  face->OnMouseMove(0.3f, 0.27f, true);
  EXPECT_EQ(object->GetHoveredPair(), (Pair{0, 1}));
  // Off the object: S gets its last move inactive.
  face->OnMouseMove(0.9f, 0.9f, false);
  EXPECT_EQ(object->GetHoveredPair(), Pair{});
  EXPECT_EQ(display->log, (Log{"11:OnMouseMove(0.55,0.55)", "11:OnMouseMove(off)(0.10,0.04)",
                               "12:OnMouseMove(0.10,0.04)", "12:OnMouseMove(off)(1.30,1.30)"}));
  face->OnMouseZChanged(1);
  EXPECT_EQ(display->log.size(), 4u) << "nothing hovered";
}

TEST_F(SurfaceRoutingTest, AButtonOnTheSurfaceIsClickedLikeOneInADisplay) {
  // Replacing the object leaves b and face pointing into the old one, so this test takes the new
  // interface. Type 1 is made by the display's normal factory, which is why the log holds just the
  // display's notices and no entries of the control.
  object = Make("position[] = {0, 0, 2};", "page",
                "class B { type = 1; idc = 11; x = 0.4; y = 0.4; w = 0.2; h = 0.2; text = \"B\"; };");
  IControl *surface = object->GetInterface();
  surface->OnLButtonDown(0.525f, 0.525f);
  surface->OnLButtonUp(0.525f, 0.525f);
  surface->OnLButtonClick(0.525f, 0.525f);
  EXPECT_EQ(display->log, (Log{"focused 11", "clicked 11"}));
}

// ---- focus and keys ----

TEST_F(SurfaceRoutingTest, SetFocusTakesTheFirstOrLastControlAndAnUnknownKindClearsSilently) {
  // The first argument selects the kind of focus change: 2 takes the first control, 1 the last,
  // and 0 keeps the present pair and reports whether there is one. With 7 the pair is emptied
  // without a call to the control that had it.
  EXPECT_TRUE(face->SetFocus(2, false));
  EXPECT_EQ(object->GetFocusedPair(), (Pair{0, 0}));
  EXPECT_TRUE(face->SetFocus(1, false));
  EXPECT_EQ(object->GetFocusedPair(), (Pair{0, 1}));
  EXPECT_TRUE(face->SetFocus(0, false)) << "a focused pair exists";
  EXPECT_EQ(object->GetFocusedPair(), (Pair{0, 1}));
  display->log.clear();
  EXPECT_FALSE(face->SetFocus(7, false));
  EXPECT_EQ(object->GetFocusedPair(), Pair{});
  EXPECT_EQ(display->log, Log{}) << "the old control is not told";
  EXPECT_EQ(face->GetFocused(), face);
}

TEST_F(ControlObjectContainerTest, TabWalksThroughTheAreasWithoutWrapping) {
  // The model has no points for "back", yet that area counts and its control takes part in the
  // walk. Moving through the focus order does not depend on an area's corners.
  Ref<NotedContainer<ControlObjectContainer>> object =
      Make("position[] = {0, 0, 1};", "page", PageControls,
           "class Back { selection = \"back\"; class Controls {"
           " class C { type = 100; idc = 21; x = 0; y = 0; w = 1; h = 1; }; }; };");
  ASSERT_EQ(object->AreaCount(), 2);
  IControl *face = object->GetInterface();
  // Nothing is focused at first, so the first Tab lands on {0, 0}. At the end OnKeyDown returns
  // false and the focus stays on {1, 0}, which is why the way back starts with {0, 1}. With
  // wrapping these loops would not end.
  std::vector<Pair> visited;
  while (face->OnKeyDown(0x0F)) visited.push_back(object->GetFocusedPair());
  EXPECT_EQ(visited, (std::vector<Pair>{{0, 0}, {0, 1}, {1, 0}}));
  // And back with the previous keys (an arrow up).
  visited.clear();
  while (face->OnKeyDown(0xC8)) visited.push_back(object->GetFocusedPair());
  EXPECT_EQ(visited, (std::vector<Pair>{{0, 1}, {0, 0}}));
}

TEST_F(SurfaceRoutingTest, TheFocusedControlGetsTheKeyHandlerThenTheKey) {
  // The handler ends in false, meaning it did not consume the key, so the control still receives
  // it. The log shows the code in decimal: 0x1C is 28, and the character 'a' is 97.
  b->GetEventHandlers(CEKeyDown).Add("keySeen = _this select 1; false");
  b->takesKeys = true;
  object->SetFocusedControl(Pair{0, 0}, false);
  display->log.clear();
  EXPECT_TRUE(face->OnKeyDown(0x1C));
  EXPECT_EQ(Var("keySeen").GetScalar(), 0x1C);
  EXPECT_EQ(display->log, (Log{"11:OnKeyDown(28)"}));
  EXPECT_TRUE(face->OnChar('a', 1, 0));
  EXPECT_EQ(display->log.back(), "11:OnChar(97)");
}

// Lookups fall back to the object: its own idc and a point off the area both give face, while an
// unknown idc gives null.
TEST_F(SurfaceRoutingTest, ControlsAreFoundByIdcAndBothClassesReportTheirType) {
  EXPECT_EQ(face->GetCtrl(11), b);
  EXPECT_EQ(face->GetCtrl(7), face);
  EXPECT_EQ(face->GetCtrl(99), nullptr);
  EXPECT_EQ(face->GetCtrlAt(0.525f, 0.525f), b);
  EXPECT_EQ(face->GetCtrlAt(0.5f, 0.1f), face);
  EXPECT_TRUE(face->FocusCtrl(12));
  EXPECT_EQ(object->GetFocusedPair(), (Pair{0, 1}));
  EXPECT_EQ(face->GetType(), 82);
  Ref<NotedContainer<ControlObjectContainerAnim>> anim = Make<ControlObjectContainerAnim>();
  EXPECT_EQ(anim->GetInterface()->GetType(), 82);
  // Type 83 selects the animated class in the factory, but the built object still reports 82. Code
  // that must tell the two apart needs a dynamic_cast, as here. The class "Obj" is the one the
  // Make call above configured.
  for (int type : {82, 83}) {
    ControlObject *made = CreateObjectOfType(display.GetRef(), type, 7, *(Pars() >> "Obj"));
    ASSERT_NE(made, nullptr);
    // The factory returns a bare pointer; the Ref takes it over so that the object is released at
    // the end of each round.
    Ref<ControlObject> hold(made);
    EXPECT_EQ(made->GetInterface()->GetType(), 82) << type;
    EXPECT_EQ(dynamic_cast<ControlObjectContainerAnim *>(made) != nullptr, type == 83);
    EXPECT_TRUE(made->HasExtraSpecialFlag());
  }
}

// ---- drawing ----

TEST_F(ControlObjectContainerTest, EachAreaDrawsOnAViewportOnItsCorners) {
  // The records show how a viewport follows from the corners: its origin is the top left corner
  // moved by the object's depth of 2, and its axes are TR - TL = (1, 0, 0) and BL - TL = (0,
  // -0.75, 0).
  Ref<NotedContainer<ControlObjectContainer>> object = Make();
  object->log = &display->log;
  ControlOf(*object, 0, 1)->ShowCtrl(false);
  std::vector<Viewport3DRecord> records;
  // The sink is global and points at a local vector, so the previous one is put back right after
  // drawing. Otherwise later viewports would write into a vector that no longer exists.
  std::vector<Viewport3DRecord> *previous = Viewport3D::SetRecordSink(&records);
  const size_t before = AnimationContextStorage::DataStackUsed();
  display->log.clear();
  object->DrawUI(0.5f);
  Viewport3D::SetRecordSink(previous);
  EXPECT_EQ(display->log, (Log{"model", "11:Draw"})) << "the model first; the hidden static is not drawn";
  EXPECT_EQ(AnimationContextStorage::DataStackUsed(), before);
  const SurfaceControl *b = ControlOf(*object, 0, 0);
  EXPECT_FLOAT_EQ(b->drawnAlpha, 0.5f);
  // While B draws, at least 159600 more units of the data stack are in use than before, so the
  // animated level's storage is held until the controls are done. The check above shows that it is
  // given back afterwards.
  EXPECT_GE(b->dataStackWhileDrawn, before + 42000 + 42000 + 56000 + 2000 + 17600);
  ASSERT_EQ(records.size(), 1u);
  const Viewport3DRecord &page = records[0];
  EXPECT_EQ(page.cb, -1);
  EXPECT_EQ(page.origin, Vector3P(-0.5f, 0.375f, 2));
  EXPECT_EQ(page.widthVector, Vector3P(1, 0, 0));
  EXPECT_EQ(page.heightVector, Vector3P(0, -0.75f, 0));
  EXPECT_FLOAT_EQ(page.clip.h, 1);
}

// The missing level is noticed at draw time, and on both draws: the error line appears twice. The
// model is still drawn, while no viewport is opened.
TEST_F(ControlObjectContainerTest, AModelWithoutAMemoryLevelDrawsOnlyTheModel) {
  WriteModel("plain", {});
  Ref<NotedContainer<ControlObjectContainer>> object = Make("position[] = {0, 0, 1};", "plain");
  object->log = &display->log;
  std::vector<Viewport3DRecord> records;
  std::vector<Viewport3DRecord> *previous = Viewport3D::SetRecordSink(&records);
  display->log.clear();
  object->DrawUI(1);
  object->DrawUI(1);
  Viewport3D::SetRecordSink(previous);
  EXPECT_EQ(display->log, (Log{"model", "model"}));
  EXPECT_TRUE(records.empty());
  EXPECT_EQ(lines.Count("log: Error: Memory level in object data\\plain.p3d doesn't exist"), 2);
}

// A console-style button draws its focus background through the engine in
// pixels of the screen's 2D area, so on a surface that background does not
// lie on the area; its caption does.
TEST_F(ControlObjectContainerTest, AConsoleButtonOnAnAreaDrawsItsBackgroundOnTheScreenNotOnTheSurface) {
  Ref<NotedContainer<ControlObjectContainer>> object =
      Make("position[] = {0, 0, 1};", "page",
           "class X { type = 41; idc = 15; x = 0.4; y = 0.4; w = 0.2; h = 0.2; text = \"X\";"
           " colorActiveBackground[] = {0, 0, 1, 1}; colorActiveBackground2[] = {0, 0, 1, 1}; };");
  // This is a CXButton and not a recording control, so ControlOf would cast it wrongly. The focus
  // is asserted as well because the background under test belongs to the focused state.
  Control *button = object->GetAreaControl(Pair{0, 0});
  ASSERT_NE(dynamic_cast<CXButton *>(button), nullptr);
  object->SetFocusedControl(Pair{0, 0}, false);
  ASSERT_TRUE(button->IsFocused());
  std::vector<Viewport3DRecord> records;
  std::vector<Viewport3DRecord> *previous = Viewport3D::SetRecordSink(&records);
  engine.rects.clear();
  object->DrawUI(1);
  Viewport3D::SetRecordSink(previous);
  ASSERT_EQ(records.size(), 1u) << "the area's canvas";
  ASSERT_EQ(engine.rects.size(), 1u) << "the background, drawn by the engine";
  // The colour {0, 0, 1, 1} packs to alpha FF, red 00, green 00, blue FF. The clip runs from
  // -1000000 over a width of 2000000, far beyond the screen on both sides.
  EXPECT_EQ(engine.rects[0].pars.colorTL.Value(), 0xFF0000FFu);
  EXPECT_FLOAT_EQ(engine.rects[0].clip.x, -1000000) << "unclipped, in screen pixels";
  EXPECT_FLOAT_EQ(engine.rects[0].clip.w, 2000000);
}

// ---- the animated variant ----

TEST_F(ControlObjectContainerTest, OpeningAndClosingFollowTheClock) {
  // The speed is in phases per second: 250 ms at speed 2 give 0.25 * 2 = 0.5. The phase is brought
  // up to date by DrawUI, so setting the clock alone changes nothing.
  Ref<NotedContainer<ControlObjectContainerAnim>> object = Make<ControlObjectContainerAnim>(
      "position[] = {0, 0, 1}; animSpeed = 2; zoomDuration = 0;");
  object->liftTopRight = true;
  object->Open();
  EXPECT_TRUE(object->IsOpening());
  Glob().uiTime = 250;
  object->DrawUI(1);
  EXPECT_NEAR(object->GetPhase(), 0.5f, 1e-5f);
  // The area's corners follow the animated point.
  EXPECT_NEAR(object->GetArea(0).right.Z(), -0.25f, 1e-5f);
  Glob().uiTime = 500;
  object->DrawUI(1);
  EXPECT_FLOAT_EQ(object->GetPhase(), 1);
  EXPECT_FALSE(object->IsOpening());
  EXPECT_NEAR(object->GetArea(0).right.Z(), -0.5f, 1e-5f);

  // Close from 0.6: back at 0 after 300 ms, told once.
  Glob().uiTime = 2000;
  // Closing counts down from the phase at which it starts: 0.6 - 0.15 * 2 = 0.3 after 150 ms, and
  // 0 after 300 ms. The further draw at 2400 makes sure the display is not told again.
  Ref<NotedContainer<ControlObjectContainerAnim>> fromPhase = Make<ControlObjectContainerAnim>(
      "position[] = {0, 0, 1}; animSpeed = 2; animPhase = 0.6;");
  EXPECT_FLOAT_EQ(fromPhase->GetPhase(), 0.6f);
  display->log.clear();
  fromPhase->Close();
  Glob().uiTime = 2150;
  fromPhase->DrawUI(1);
  EXPECT_NEAR(fromPhase->GetPhase(), 0.3f, 1e-5f);
  Glob().uiTime = 2300;
  fromPhase->DrawUI(1);
  EXPECT_FLOAT_EQ(fromPhase->GetPhase(), 0);
  Glob().uiTime = 2400;
  fromPhase->DrawUI(1);
  EXPECT_EQ(std::count(display->log.begin(), display->log.end(), "closed 7"), 1);
}

TEST_F(ControlObjectContainerTest, OpenWhileOpeningKeepsItsStartAndAutoZoomFlies) {
  // Opening also starts the flight to the front, because autoZoom is set and the object begins at
  // the back. The second Open comes at 200 ms; if it restarted the animation the phase would be 0,
  // not 0.2 * 2 = 0.4.
  Ref<NotedContainer<ControlObjectContainerAnim>> object = Make<ControlObjectContainerAnim>(
      "position[] = {0, 0, 1}; positionBack[] = {0, 0, 3}; inBack = 1; animSpeed = 2; autoZoom = 1;");
  object->Open();
  EXPECT_TRUE(object->IsZooming()) << "from the back to the front";
  Glob().uiTime = 200;
  object->Open();
  object->DrawUI(1);
  EXPECT_NEAR(object->GetPhase(), 0.4f, 1e-5f) << "the first start holds";
}

// A speed of zero or less has no duration to count, so Open and Close set the end phase
// themselves, without waiting for a draw or a clock change. The closing notice still comes exactly
// once, even with a draw afterwards.
TEST_F(ControlObjectContainerTest, AnObjectOfNoSpeedOpensAndClosesAtOnce) {
  for (const char *speed : {"animSpeed = 0;", "animSpeed = -1;"}) {
    SCOPED_TRACE(speed);
    Ref<NotedContainer<ControlObjectContainerAnim>> object =
        Make<ControlObjectContainerAnim>(std::string("position[] = {0, 0, 1}; ") + speed);
    display->log.clear();
    object->Open();
    EXPECT_FLOAT_EQ(object->GetPhase(), 1);
    EXPECT_FALSE(object->IsOpening());
    object->Close();
    EXPECT_FLOAT_EQ(object->GetPhase(), 0);
    EXPECT_FALSE(object->IsClosing());
    object->DrawUI(1);
    EXPECT_EQ(std::count(display->log.begin(), display->log.end(), "closed 7"), 1);
  }
}

TEST_F(ControlObjectContainerTest, ThePhaseCountsAcrossAClockWrap) {
  // From INT32_MAX - 99 it takes 99 ms to the largest value, 1 ms to wrap and 100 ms more, 200 ms
  // in total, hence 0.2 * 2 = 0.4. The clock is set before Make because autoOpen takes its start
  // time during construction.
  Glob().uiTime = INT32_MAX - 99;
  Ref<NotedContainer<ControlObjectContainerAnim>> object =
      Make<ControlObjectContainerAnim>("position[] = {0, 0, 1}; animSpeed = 2; autoOpen = 1;");
  EXPECT_TRUE(object->IsOpening());
  Glob().uiTime = INT32_MIN + 100;
  object->DrawUI(1);
  EXPECT_NEAR(object->GetPhase(), 0.4f, 1e-5f);
}

// ---- construction ----

TEST_F(ControlObjectContainerTest, TheClassGivesTheAreasTheDefaultFocusAndThePhase) {
  Ref<NotedContainer<ControlObjectContainer>> object = Make();
  ASSERT_EQ(object->AreaCount(), 1);
  EXPECT_EQ(object->GetArea(0).selection, RString("page"));
  // Areas are kept as one corner and two edge vectors, not as three corners: right is TR - TL and
  // down is BL - TL, in model coordinates. The object's position does not enter.
  EXPECT_EQ(object->GetArea(0).topLeft, PageTL);
  EXPECT_EQ(object->GetArea(0).right, Vector3P(1, 0, 0));
  EXPECT_EQ(object->GetArea(0).down, Vector3P(0, -0.75f, 0));
  EXPECT_EQ(object->GetArea(0).controls.Size(), 2);
  EXPECT_EQ(object->GetDefaultPair(), Pair{});

  // A default button (type 1 with "default") takes the focus.
  Ref<NotedContainer<ControlObjectContainer>> withDefault =
      Make("position[] = {0, 0, 1};", "page",
           std::string(PageControls) +
               " class D { type = 1; idc = 14; default = 1; x = 0; y = 0.8; w = 0.2; h = 0.1; text = \"D\"; };");
  // D is the third control of the page, so its pair is {0, 2}. A default control is focused
  // already by construction, while a page without one starts with an empty default pair.
  EXPECT_EQ(withDefault->GetDefaultPair(), (Pair{0, 2}));
  EXPECT_EQ(withDefault->GetFocusedPair(), (Pair{0, 2}));
  EXPECT_EQ(withDefault->GetInterface()->GetDefault(), withDefault->GetAreaControl(Pair{0, 2}));

  Ref<NotedContainer<ControlObjectContainerAnim>> opening =
      Make<ControlObjectContainerAnim>("position[] = {0, 0, 1}; animSpeed = 2; autoOpen = 1; animPhase = 0.3;");
  // With autoOpen the animation starts from 0 and the animPhase of 0.3 is disregarded. Without it
  // the object rests at the phase its class gives.
  EXPECT_TRUE(opening->IsOpening());
  EXPECT_FLOAT_EQ(opening->GetPhase(), 0);
  Ref<NotedContainer<ControlObjectContainerAnim>> resting =
      Make<ControlObjectContainerAnim>("position[] = {0, 0, 1}; animSpeed = 2; animPhase = 0.3;");
  EXPECT_FALSE(resting->IsOpening());
  EXPECT_FLOAT_EQ(resting->GetPhase(), 0.3f);
}

} // namespace surfacetest
