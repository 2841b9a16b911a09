/*
 * Checks a scrolling group of controls, from its layout to groups nested inside each other. Most
 * tests share one group at (0.2, 0.2), 0.4 wide and 0.3 high, filled with children that log the
 * calls they receive. Screen coordinates go into the group, and the log shows which child was
 * reached and at which point of the content, after the group's corner is taken off and the scroll
 * position added. Bars are laid out by UpdateScrollBars or by drawing, so tests that set a scroll
 * position lay them out first. The last tests build groups from nested configuration classes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/Ui/controlFactory.hpp"
#include "lib/Ui/controlsGroup.hpp"
#include "lib/Ui/input.hpp"
#include "tests/lib/Commands/controlErrorLines.hpp"
#include "tests/lib/Ui/routedControl.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace {

using Log = std::vector<std::string>;
using uitest::RoutedControl;

// A container that notes which control it was told got the focus.
class GroupContainer : public ControlsContainer {
public:
  // A notice without a control is kept as -1, so it would still show up in the list.
  void OnCtrlFocused(IControl *control) override { focusedNotices.push_back(control ? control->GetIDC() : -1); }
  std::vector<int32_t> focusedNotices;
};

// Many expected numbers follow from this class. The group ends at x = 0.6 and y = 0.5, so a
// vertical bar of width 0.02 starts at 0.58 and a horizontal one of height 0.02 at 0.48.
constexpr const char *GroupClassText = "class G { type = 15; idc = 100; style = 0; x = 0.2; y = 0.2; w = 0.4; h = 0.3;"
                                       " class VScrollbar { color[] = {1, 1, 1, 1}; width = 0.02;"
                                       " autoScrollSpeed = -1; autoScrollDelay = 5; autoScrollRewind = 0; };"
                                       " class HScrollbar { color[] = {1, 1, 1, 1}; height = 0.02; }; };";

class ControlsGroupTest : public uitest::UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    // Input state is global, so keys and mouse buttons left by another test are cleared before the
    // group is built, and again in TearDown.
    GInput().ClearKeys();
    GInput().NextFrame();
    Config(GroupClassText);
    group = new CControlsGroup(&container, 100, *(Pars() >> "G"));
    container.AddControl(group);
  }
  void TearDown() override {
    group = nullptr;
    GInput().ClearKeys();
    GInput().NextFrame();
    UiTest::TearDown();
  }
  // The position is in content coordinates, relative to the group's corner. The group holds the
  // child, so the returned pointer is good only as long as the child stays in the group.
  RoutedControl *Child(int32_t idc, float x, float y, float w, float h) {
    auto *child = new RoutedControl(idc, &log);
    child->SetPlace(x, y, w, h);
    child->SetParent(&container);
    group->AddChild(child);
    return child;
  }
  // The calls of the drawing in the child canvas (depth 1).
  std::vector<uitest::RecordingViewport::Call> ChildCanvasCalls() const {
    std::vector<uitest::RecordingViewport::Call> calls;
    for (const auto &call : viewport.calls)
      if (call.depth == 1) calls.push_back(call);
    return calls;
  }
  GroupContainer container;
  Ref<CControlsGroup> group;
  Log log;
};

// ---- layout ----

TEST_F(ControlsGroupTest, TheBarsFollowTheContentArea) {
  struct Case {
    const char *what;
    std::vector<Control::Rect> children;
    bool vertical, horizontal;
    float vHeight, hWidth, hMax;
  };
  // The content extends past the farthest child by the near margin. For a child at 0.1 with width
  // 0.5 that is 0.1 + 0.5 + 0.1 = 0.7, more than 0.4, so a horizontal bar appears. The first case
  // comes to exactly 0.4 and needs none. With both bars each gives up 0.02 to the other, leaving a
  // height of 0.28 and a width of 0.38.
  const Case cases[] = {
      {"fits", {{0.1f, 0.05f, 0.2f, 0.1f}}, false, false, 0, 0, 0},
      {"the left margin repeated", {{0.1f, 0, 0.5f, 0.1f}}, false, true, 0, 0.4f, 0.7f},
      {"both bars", {{0.1f, 0.1f, 0.5f, 0.4f}}, true, true, 0.28f, 0.38f, 0.7f},
      {"no children", {}, false, false, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Config(GroupClassText);
    Ref<CControlsGroup> g = new CControlsGroup(&container, 100, *(Pars() >> "G"));
    for (const Control::Rect &r : c.children) {
      auto *child = new RoutedControl(1, nullptr);
      child->SetPlace(r.x, r.y, r.w, r.h);
      g->AddChild(child);
    }
    g->UpdateScrollBars();
    EXPECT_EQ(g->GetVScrollBar().IsShown(), c.vertical);
    EXPECT_EQ(g->GetHScrollBar().IsShown(), c.horizontal);
    if (c.vertical) {
      EXPECT_NEAR(g->GetVScrollBar().GetH(), c.vHeight, 1e-6);
      EXPECT_NEAR(g->GetVScrollBar().GetX(), 0.58f, 1e-6);
    }
    if (c.horizontal) {
      const ScrollBar &bar = g->GetHScrollBar();
      EXPECT_NEAR(bar.GetW(), c.hWidth, 1e-6);
      EXPECT_NEAR(bar.GetPage(), c.hWidth, 1e-6);
      EXPECT_NEAR(bar.GetMax(), c.hMax, 1e-6);
      // The steps depend on the visible width and not on the content: an arrow moves a tenth of a
      // page and a page step eight tenths, which keeps some of the old view in sight.
      EXPECT_NEAR(bar.GetArrowStep(), 0.1f * c.hWidth, 1e-6);
      EXPECT_NEAR(bar.GetPageStep(), 0.8f * c.hWidth, 1e-6);
      EXPECT_NEAR(bar.GetY(), 0.48f, 1e-6);
    }
  }
}

TEST_F(ControlsGroupTest, AVerticalPositionPastTheEndIsClampedOnTheNextDraw) {
  Child(1, 0.1f, 0.1f, 0.1f, 0.5f); // content height 0.7
  group->UpdateScrollBars();
  // The range of 100 lets the bar accept the position 5. Drawing works the range out again from
  // the content, and the last valid position is 0.7 - 0.3 = 0.4.
  group->GetVScrollBar().SetRangeAndPos(0, 100, 0.3f, 5);
  group->Draw(&viewport, 1);
  EXPECT_NEAR(group->GetVScrollBar().GetPos(), 0.7f - 0.3f, 1e-6);
}

// ---- content coordinates ----

TEST_F(ControlsGroupTest, APressReachesTheChildInContentCoordinatesAndABarZoneKeepsIt) {
  Child(1, 0, 0, 0.4f, 0.7f);
  group->UpdateScrollBars();
  ASSERT_TRUE(group->GetVScrollBar().IsShown());
  // With the scroll at 0.1 the screen point (0.3, 0.3) becomes (0.3 - 0.2, 0.3 - 0.2 + 0.1) =
  // (0.10, 0.20) in the content. The child gets the focus before it gets the press.
  group->GetVScrollBar().SetPos(0.1f);
  group->OnLButtonDown(0.3f, 0.3f);
  EXPECT_EQ(log, (Log{"1:SetFocus(0,false)", "1:OnLButtonDown(0.10,0.20)"}));
  log.clear();
  group->OnLButtonUp(0.3f, 0.3f);
  // The bar's zone: the child lies under it but gets nothing.
  group->OnLButtonDown(0.59f, 0.3f);
  // The point 0.59 lies in the bar's strip from 0.58 to 0.6. Neither this press nor its release
  // reaches the child, so the log holds only the release of the first press.
  group->OnLButtonUp(0.59f, 0.3f);
  EXPECT_EQ(log, (Log{"1:OnLButtonUp(0.10,0.20)"}));
}

// ---- drawing ----

TEST_F(ControlsGroupTest, ChildrenDrawOnAClippedCanvasTheFocusedOneLast) {
  // The height of 0.7 exceeds the group's 0.3, which brings up the vertical bar that the scroll
  // position below needs.
  RoutedControl *a = Child(1, 0, 0, 0.4f, 0.7f);
  RoutedControl *b = Child(2, 0, 0, 0.1f, 0.1f);
  RoutedControl *c = Child(3, 0, 0.2f, 0.1f, 0.1f);
  a->SetFadeTarget(0.5f);
  a->Commit(0);
  // The argument is an index and not an idc. Child 1 is focused so that it has to be drawn after 2
  // and 3 despite being first in the list.
  group->SetFocusedChild(0, false);
  group->UpdateScrollBars();
  group->GetVScrollBar().SetPos(0.1f);
  log.clear();
  group->Draw(&viewport, 0.8f);

  EXPECT_EQ(log, (Log{"2:Draw", "3:Draw", "1:Draw"}));
  std::vector<uitest::RecordingViewport::Call> creates, deletes;
  for (const auto &call : viewport.calls) {
    if (call.kind == uitest::RecordingViewport::Create) creates.push_back(call);
    if (call.kind == uitest::RecordingViewport::Delete) deletes.push_back(call);
  }
  ASSERT_EQ(creates.size(), 1u);
  EXPECT_NEAR(creates[0].from.x, 0.2f, 1e-6);
  // Scrolling moves the canvas origin up to 0.2 - 0.1, while the clip stays on the group's visible
  // area. Its width is 0.4 less the 0.02 of the vertical bar.
  EXPECT_NEAR(creates[0].from.y, 0.2f - 0.1f, 1e-6);
  EXPECT_NEAR(creates[0].clip.x, 0.2f, 1e-6);
  EXPECT_NEAR(creates[0].clip.y, 0.2f, 1e-6);
  EXPECT_NEAR(creates[0].clip.w, 0.38f, 1e-6);
  EXPECT_NEAR(creates[0].clip.h, 0.3f, 1e-6);
  EXPECT_EQ(deletes.size(), 1u) << "the child canvas is released";
  EXPECT_EQ(viewport.LiveChildren(), 0);
  EXPECT_NEAR(a->drawnAlpha, 0.8f * 0.5f, 1e-6);
  EXPECT_NEAR(b->drawnAlpha, 0.8f, 1e-6);
  EXPECT_NEAR(c->drawnAlpha, 0.8f, 1e-6);
}

TEST_F(ControlsGroupTest, TheChildrensAnimationsAdvanceBeforeTheyDraw) {
  RoutedControl *a = Child(1, 0, 0, 0.1f, 0.1f);
  a->SetFadeTarget(0);
  a->Commit(1);
  // The commit takes one second and the time is in milliseconds, so 500 is half way from 1 to 0.
  // The value is right only if drawing the group advances the child's animation before the child
  // draws.
  Glob().uiTime = 500;
  group->Draw(&viewport, 1);
  EXPECT_NEAR(a->drawnAlpha, 0.5f, 1e-3);
}

TEST_F(ControlsGroupTest, TheTwoDimensionalCanvasPlacesAndClipsItsChildren) {
  Viewport2D root;
  UIViewport *outer = root.CreateClipped(Point2DFloat(0.2f, 0.1f), Rect2D(0.2f, 0.2f, 0.4f, 0.3f));
  ASSERT_NE(outer, nullptr);
  // A nested child: its rectangle is in the outer canvas's coordinates.
  auto *inner = static_cast<Viewport2D *>(outer->CreateClipped(Point2DFloat(0.1f, 0.1f), Rect2D(0, 0, 0.5f, 0.15f)));
  ASSERT_NE(inner, nullptr);
  // Offsets add up through the levels: 0.2 + 0.1 = 0.3 across and 0.1 + 0.1 = 0.2 down.
  EXPECT_NEAR(inner->GetOffset().x, 0.3f, 1e-6);
  EXPECT_NEAR(inner->GetOffset().y, 0.2f, 1e-6);
  EXPECT_NEAR(inner->GetClipUI().x, 0.2f, 1e-6);
  EXPECT_NEAR(inner->GetClipUI().y, 0.2f, 1e-6);
  EXPECT_NEAR(inner->GetClipUI().w, 0.4f, 1e-6) << "narrowed by the outer clip";
  // On the screen the inner rectangle runs from 0.1 to 0.25 down, and the outer clip starts at
  // 0.2. Only 0.05 is common to both, so a nested canvas cannot draw outside the one that holds
  // it.
  EXPECT_NEAR(inner->GetClipUI().h, 0.05f, 1e-6);
  EXPECT_NEAR(inner->GetClip().x, 0.2f * 800, 1e-3);
  EXPECT_NEAR(inner->GetClip().h, 0.05f * 600, 1e-3);
  // Each canvas is given back to the one that created it, the inner one first because its owner
  // must still exist.
  outer->DeleteClipped(inner);
  root.DeleteClipped(outer);
}

// ---- focus ----

TEST_F(ControlsGroupTest, SetFocusChoosesByKind) {
  RoutedControl *a = Child(1, 0, 0, 0.1f, 0.1f);
  Child(2, 0, 0.1f, 0.1f, 0.1f)->canBeDefault = true;
  Child(3, 0, 0.2f, 0.1f, 0.1f);
  Child(4, 0, 0.3f, 0.1f, 0.1f)->ShowCtrl(false);
  (void)a;
  struct Case {
    int kind;
    bool asDefault;
    bool answer;
    int focused;
  };
  // Kind 2 takes the first usable child and kind 1 the last, which is index 2 because the fourth
  // child is hidden. With asDefault set, the search goes on to the child that can be default, at
  // index 1.
  const Case cases[] = {{2, false, true, 0}, {1, false, true, 2}, {2, true, true, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.asDefault);
    group->SetFocusedChild(-1, false);
    // The automatic scroll is switched on again for each case, otherwise only the first could show
    // that SetFocus stops it.
    group->GetVScrollBar().EnableAutoScroll(true);
    EXPECT_EQ(group->SetFocus(c.kind, c.asDefault), c.answer);
    EXPECT_EQ(group->GetFocusedIndex(), c.focused);
    EXPECT_FALSE(group->GetVScrollBar().IsAutoScrollOn()) << "focus stops the automatic scroll";
  }
  controltest::ErrorLines lines;
  // An unknown kind is reported and refused. The index is still 1 from the last case, so the
  // failure leaves the focus alone.
  EXPECT_FALSE(group->SetFocus(7, false));
  EXPECT_TRUE(lines.Has("Focus Action"));
  EXPECT_TRUE(lines.Has("Lib/Ui/uiControls"));
  EXPECT_EQ(group->GetFocusedIndex(), 1) << "unchanged";
}

TEST_F(ControlsGroupTest, ARefusedKillFocusAndAHiddenChildKeepTheFocus) {
  RoutedControl *a = Child(1, 0, 0, 0.1f, 0.1f);
  RoutedControl *b = Child(2, 0, 0.1f, 0.1f, 0.1f);
  b->ShowCtrl(false);
  Child(3, 0, 0.2f, 0.1f, 0.1f);
  group->SetFocusedChild(0, false);
  EXPECT_EQ(container.focusedNotices, (std::vector<int32_t>{1}));
  a->allowKillFocus = false;
  // Here 2 is an index and means the third child. FocusCtrl below takes an idc, so its 2 means the
  // hidden second child and its 3 the third.
  group->SetFocusedChild(2, false);
  EXPECT_EQ(group->GetFocusedIndex(), 0);
  a->allowKillFocus = true;
  EXPECT_FALSE(group->FocusCtrl(2)) << "hidden";
  EXPECT_EQ(group->GetFocusedIndex(), 0);
  EXPECT_TRUE(group->FocusCtrl(3));
  EXPECT_EQ(group->GetFocusedIndex(), 2);
}

// ---- keys ----

TEST_F(ControlsGroupTest, KeysGoToTheFocusedChildThenMoveTheFocus) {
  RoutedControl *a = Child(1, 0, 0, 0.1f, 0.1f);
  Child(2, 0, 0.1f, 0.1f, 0.1f);
  Child(3, 0, 0.2f, 0.1f, 0.1f);
  // The handler sees the key first. Its false lets the key continue to the child's own OnKeyDown,
  // which then takes it.
  a->GetEventHandlers(CEKeyDown).Add("keyDownSeen = _this select 1; false");
  a->takesKeys = true;
  group->SetFocusedChild(0, false);
  log.clear();
  EXPECT_TRUE(group->OnKeyDown(0x1C));
  EXPECT_EQ(Var("keyDownSeen").GetScalar(), 0x1C);
  EXPECT_EQ(log, (Log{"1:OnKeyDown(28)"}));
  EXPECT_EQ(group->GetFocusedIndex(), 0) << "the child took the key";
  a->takesKeys = false;

  struct Case {
    int32_t key;
    bool shift, alt;
    bool answer;
    int focused;
  };
  // The rows build on each other, each starting from the focus the previous one left. Tab on the
  // last child is not handled, so whatever holds the group can move on. Shift and Tab move back
  // from 1 to 0, while Alt with Tab does nothing.
  const Case cases[] = {
      {0xD0, false, false, true, 1},   {0x5000D, false, false, true, 2}, {0x0F, false, false, false, 2},
      {0xC8, false, false, true, 1},   {0x50011, false, false, true, 0}, {0x50015, false, false, true, 1},
      {0x0F, true, false, true, 0},    {0x0F, false, true, false, 0},    {0x1E, false, false, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.key << " shift " << c.shift << " alt " << c.alt);
    // Shift or Alt from the previous row would still count as held and change the meaning of the
    // next key.
    GInput().ClearKeys();
    if (c.shift) GInput().FeedKey(0x2A, 1);
    if (c.alt) GInput().FeedKey(0x38, 1);
    EXPECT_EQ(group->OnKeyDown(c.key), c.answer);
    EXPECT_EQ(group->GetFocusedIndex(), c.focused);
  }
  log.clear();
  EXPECT_TRUE(group->OnChar('x', 1, 0));
  EXPECT_EQ(log, (Log{"1:OnChar(120)"}));
}

// With no child to move to, Tab must be left unhandled for whoever holds the group.
TEST_F(ControlsGroupTest, TabWithoutChildrenIsNotHandled) { EXPECT_FALSE(group->OnKeyDown(0x0F)); }

// ---- mouse ----

TEST_F(ControlsGroupTest, PressesReleasesDragsAndTheWheelFollowTheirChild) {
  Child(1, 0, 0, 0.1f, 0.1f);
  RoutedControl *b = Child(2, 0.1f, 0, 0.1f, 0.1f);
  b->GetEventHandlers(CEMouseButtonDown).Add("downButton = _this select 1");
  // The point becomes (0.15, 0.05) in the content, inside the second child, which covers 0.1 to
  // 0.2 across. The press gives it the focus, and its handler receives 0 for the left button.
  group->OnLButtonDown(0.35f, 0.25f);
  EXPECT_EQ(group->GetFocusedIndex(), 1);
  EXPECT_EQ(Var("downButton").GetScalar(), 0);
  log.clear();
  // Held and dragged off the child: moves and the release still reach it.
  GInput().FeedMouseButton(0, true);
  // In the content this is (0.05, 0.05), over the first child. While the button is held the second
  // child keeps receiving the events, so a control that saw the press also sees its release.
  group->OnMouseMove(0.25f, 0.25f, true);
  group->OnLButtonUp(0.25f, 0.25f);
  GInput().FeedMouseButton(0, false);
  EXPECT_EQ(log, (Log{"2:OnMouseMove(0.05,0.05)", "2:OnLButtonUp(0.05,0.05)"}));
  log.clear();
  // The right click: down, the click before the release.
  group->OnRButtonDown(0.25f, 0.25f);
  group->OnRButtonClick(0.25f, 0.25f);
  group->OnRButtonUp(0.25f, 0.25f);
  EXPECT_EQ(log, (Log{"1:OnRButtonDown(0.05,0.05)", "1:OnRButtonClick(0.05,0.05)", "1:OnRButtonUp(0.05,0.05)"}));
  log.clear();
  // The wheel goes to the hovered child; the group itself never scrolls.
  group->OnMouseMove(0.25f, 0.25f, true);
  group->OnMouseZChanged(1);
  // Passing false means the mouse has left the group. The hovered child is told and forgotten, so
  // the second turn of the wheel reaches nobody and only one OnMouseZChanged is logged.
  group->OnMouseMove(0.25f, 0.25f, false);
  group->OnMouseZChanged(1);
  EXPECT_EQ(log, (Log{"2:OnMouseMove(off)(0.05,0.05)", "1:OnMouseMove(0.05,0.05)", "1:OnMouseZChanged",
                      "1:OnMouseMove(off)(0.05,0.05)"}));
}

// ---- answers for the group ----

TEST_F(ControlsGroupTest, EnabledDefaultLookupAndShortcutsAskTheChildren) {
  EXPECT_FALSE(group->IsEnabled()) << "no child";
  RoutedControl *a = Child(1, 0, 0, 0.1f, 0.1f);
  group->EnableCtrl(false);
  EXPECT_TRUE(group->IsEnabled()) << "the group's own flag is not consulted";
  EXPECT_FALSE(group->CanBeDefault());
  a->canBeDefault = true;
  EXPECT_TRUE(group->CanBeDefault());
  // The only child is hidden now, and a hidden child does not count as a place for the focus, so
  // the group as a whole reads as disabled.
  a->ShowCtrl(false);
  EXPECT_FALSE(group->IsEnabled());

  Ref<CControlsGroup> inner = new CControlsGroup(200);
  auto *grandchild = new RoutedControl(7, nullptr);
  inner->AddChild(grandchild);
  group->AddChild(inner.GetRef());
  // The lookup goes down through the inner group to its child, and it also finds the group itself
  // under its own idc.
  EXPECT_EQ(group->GetCtrl(7), grandchild);
  EXPECT_EQ(group->GetCtrl(100), group.GetRef());
  grandchild->SetShortcutKey(0x20);
  EXPECT_EQ(group->GetShortcutCtrl(0x20), grandchild);
  group->SetShortcutKey(0x20);
  EXPECT_EQ(group->GetShortcutCtrl(0x20), group.GetRef()) << "the group first";
}

// ---- nesting ----

class ControlsGroupNestingTest : public uitest::UiTest {};

class GroupScreen : public Display {};

TEST_F(ControlsGroupNestingTest, NestedGroupsRouteAClickToTheInnermostChild) {
  // Middle and Deep inherit type, size and bars from Inner and change only what is listed, so four
  // levels of controls fit in a few lines. Only Outer, Deep and Leaf add an offset.
  Config("class Inner { type = 15; idc = 0; x = 0; y = 0; w = 0.3; h = 0.3;"
         " class VScrollbar { width = 0.02; }; class HScrollbar { height = 0.02; }; };"
         " class Outer { type = 15; idc = 10; x = 0.1; y = 0.1; w = 0.5; h = 0.5;"
         " class VScrollbar { width = 0.02; }; class HScrollbar { height = 0.02; };"
         " class Controls { class Middle : Inner { idc = 11; class Controls { class Deep : Inner { idc = 12; x = 0.05;"
         " class Controls { class Leaf { type = 0; style = 16; idc = 13; x = 0.01; y = 0.01; w = 0.1; h = 0.1; }; }; }; }; }; }; };");
  ControlsContainer container;
  Ref<CControlsGroup> outer = new CControlsGroup(&container, 10, *(Pars() >> "Outer"));
  ASSERT_EQ(outer->ChildCount(), 1);
  EXPECT_NE(outer->GetCtrl(13), nullptr);
  // Outer at 0.1, the middle at 0, the deep one at 0.05, the leaf at 0.01.
  outer->OnLButtonDown(0.1f + 0.05f + 0.02f, 0.1f + 0.02f);
  // The press at x = 0.17 loses 0.1 at the outer group and 0.05 at the deep one, leaving 0.02,
  // which is inside the leaf that starts at 0.01. Each level has to take off its own corner
  // exactly once for this to hit.
  auto *middle = dynamic_cast<CControlsGroup *>(outer->GetChild(0));
  ASSERT_NE(middle, nullptr);
  auto *deep = dynamic_cast<CControlsGroup *>(middle->GetChild(0));
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(deep->GetFocusedIndex(), 0) << "the leaf was pressed";
  // GetFocused looks through the nested groups and returns the leaf, not the middle group that is
  // the direct child.
  EXPECT_EQ(outer->GetFocused()->GetIDC(), 13);
}

TEST_F(ControlsGroupNestingTest, AGroupThatContainsItselfStopsAtTheCapAndTheScreenLoads) {
  Config("class Loop { type = 15; idc = 5; x = 0; y = 0; w = 0.5; h = 0.5;"
         " class VScrollbar { width = 0.02; }; class HScrollbar { height = 0.02; }; class Controls {}; };"
         " class Screen { idd = 7; class controls { class Group : Loop {};"
         " class Title { type = 0; idc = 9; x = 0; y = 0.6; w = 0.2; h = 0.1; }; }; };");
  // A child class derived from the group's own class: the text form cannot
  // name a class before its end, a configuration update can.
  ParamClass *loopClass = (Pars() >> "Loop")->GetClassInterface();
  ParamClass *controls = (*loopClass >> "Controls")->GetClassInterface();
  // Again inherits from Loop and so also has the Controls class that contains Again. Loading it
  // would never end without a limit on the depth.
  controls->AddClass("Again")->SetBase(loopClass);
  controltest::ErrorLines lines;
  Ref<GroupScreen> screen = new GroupScreen();
  screen->LoadFromClass(*(Pars() >> "Screen"));
  ASSERT_EQ(screen->ControlCount(), 2) << "the screen loads the group and the rest";
  int depth = 0;
  // Each level has the next group as its first child, so following child 0 counts the levels, and
  // the null from the innermost group ends the loop. The cast holds because this chain is made of
  // groups only.
  for (Control *at = screen->GetControl(0); at; at = static_cast<CControlsGroup *>(at)->GetChild(0)) ++depth;
  EXPECT_EQ(depth, CControlsGroup::MaxNesting);
  EXPECT_TRUE(lines.Has("Error loading control"));
  // The depth counter is shared by all groups, so it must be back at zero even after a refused
  // level. Anything left over would reduce the depth allowed to the next screen.
  EXPECT_EQ(CControlsGroup::LoadingDepth(), 0);
  // The refused level does not end the loading of the screen: the title that follows the group is
  // still there.
  EXPECT_EQ(screen->GetControl(1)->GetIDC(), 9);
}

} // namespace
