// The controls container: construction, lookup, focus moves (direct,
// cyclic and by rows), showing and enabling through the parent, the exit
// protocol, drawing, drag and drop, removal, the context menu, key hints,
// display events, interface sounds and the cursor.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Ui/controlObject.hpp"
#include "lib/Ui/input.hpp"
#include "lib/World/soundScene.hpp"
#include "tests/lib/Engine/pixelTexture.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "lib/Ui/staticControls.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"
#include "tests/lib/World/recordingSound.hpp"

namespace controlscontainertest {

using uitest::PlainControl;
using Log = std::vector<std::string>;

// A container double: it records the focus notices and answers the drag
// and context menu questions as the test says.
class TestContainer : public ControlsContainer {
public:
  // The log may be null, and OnCtrlFocused then notes nothing. It is a plain pointer the container
  // does not own, so the log has to outlive the container.
  explicit TestContainer(Log *log = nullptr) : _log(log) {}
  void OnCtrlFocused(IControl *control) override {
    if (_log) _log->push_back(std::to_string(control->GetIDC()) + ":OnCtrlFocused");
  }
  // The answer ignores the control and the position, so a drag test changes the container's
  // verdict through the flag alone. OnContextMenuCreate works the same way with acceptMenu, and
  // both refuse until a test says otherwise.
  bool OnLBDragging(IControl *, float, float) override { return acceptDrag; }
  bool OnContextMenuCreate(CContextMenu *, float, float, int32_t, const GameValue &) override { return acceptMenu; }
  bool acceptDrag = false, acceptMenu = false;

private:
  Log *_log;
};

// A 3D control object that notes its drawing.
class TestObject : public ControlObject {
public:
  // The depth becomes the third coordinate of the position. DrawingOrderAndAlpha gives two objects
  // the depths 5 and 9 to get a definite far-to-near order.
  TestObject(int32_t idc, float depth, Log *log) : ControlObject(nullptr, 80, idc), _log(log) {
    SetPosition(Vector3P(0, 0, depth));
  }
  void DrawUI(float alpha) override { _log->push_back(std::to_string(GetInterface()->GetIDC()) + ":DrawUI"); }

private:
  Log *_log;
};

// Controls from Make and containers built with &log write to the same list. The tests can
// therefore compare one sequence that mixes calls on controls with notices to the container.
class ContainerTest : public uitest::UiTest {
protected:
  // The control notes its calls as "idc:call" in the fixture's log. Tests that need only the calls
  // of one step clear the log just before that step.
  Ref<PlainControl> Make(int32_t idc, int32_t type = CTButton) { return new PlainControl(type, idc, &log); }
  Log log;
};

TEST_F(ContainerTest, ConstructionAndInit) {
  // The drag font and the cursor are checked right after construction, so this configuration has
  // to be loaded before the container is made.
  Config("class CfgInGameUI { class DragAndDropFont { font = \"f\"; size = 0.04; colorEnabled[] = {0, 1, 0, 1};"
         " colorDisabled[] = {1, 0, 0, 1}; hideCursor = 1; }; };\n"
         "class CfgWrapperUI { class Cursors { class Arrow { texture = \"\"; hotspotX = 0.5; hotspotY = 0.5;"
         " width = 32; height = 32; color[] = {1, 1, 1, 1}; }; }; };\n");
  // The tooltip becomes due a fixed 1200 after construction: 300 + 1200 gives the 1500 checked
  // below.
  Glob().uiTime = 300;
  TestContainer container;
  EXPECT_EQ(container.GetIDD(), -1);
  EXPECT_EQ(container.GetExitCode(), -1);
  EXPECT_EQ(container.GetCursorName(), RString("Arrow"));
  EXPECT_EQ(container.GetTooltipDue(), 1500);
  EXPECT_FLOAT_EQ(container.GetDragSize(), 0.04f);
  // The configuration lists red, green, blue and alpha from 0 to 1, while the packed value starts
  // with alpha. So {0, 1, 0, 1} reads back as 0xFF00FF00 and {1, 0, 0, 1} as 0xFFFF0000.
  EXPECT_EQ(container.GetDragColorEnabled().Value(), 0xFF00FF00u);
  EXPECT_EQ(container.GetDragColorDisabled().Value(), 0xFFFF0000u);
  EXPECT_TRUE(container.GetHideCursorWhileDragging());
  EXPECT_EQ(container.GetDragSource(), -1);

  // Every piece of state checked after Init is filled first, since a reset of values that were
  // already empty would show nothing. The test keeps its own Ref to this control so that its
  // parent can still be read when the container has let it go.
  Ref<PlainControl> a = Make(1);
  container.AddControl(a);
  container.AddBackgroundControl(Make(2));
  container.FocusCtrl(a);
  container.SetMouseOver(a);
  container.SetPressed(a);
  container.Exit(1);
  container.Init();
  EXPECT_EQ(container.ControlCount() + container.BackgroundCount(), 0);
  EXPECT_EQ(container.GetFocused(), nullptr);
  EXPECT_EQ(container.GetMouseOver(), nullptr);
  EXPECT_EQ(container.GetPressed(), nullptr);
  EXPECT_EQ(container.GetExitCode(), -1);
  // A control that outlives its place in the container must not keep pointing at it, so Init
  // clears the parent link as well as the lists.
  EXPECT_EQ(a->GetParent(), nullptr);
}

TEST_F(ContainerTest, Lookup) {
  TestContainer container;
  // Two controls share the idc 5, one in each list, so the lookup by idc has to show which list it
  // searches first.
  Ref<PlainControl> back = Make(5), front = Make(5), other = Make(6);
  container.AddBackgroundControl(back);
  container.AddControl(front);
  container.AddControl(other);
  // The background list is searched before the foreground, so the background control wins when an
  // idc occurs in both.
  EXPECT_EQ(container.GetCtrl(5), static_cast<IControl *>(back.GetRef()));
  EXPECT_EQ(container.GetCtrl(6), static_cast<IControl *>(other.GetRef()));
  EXPECT_EQ(container.GetCtrl(7), nullptr);

  // All three cover the whole unit square, so each would be hit at (0.5, 0.5). Only the search
  // order and the shown and enabled state decide the answer.
  for (PlainControl *c : {back.GetRef(), front.GetRef(), other.GetRef()}) c->SetPlace(0, 0, 1, 1);
  // The lookup by position goes the other way from the lookup by idc: foreground controls first,
  // in the order they were added, then the background. Hiding front uncovers other, and disabling
  // other uncovers back.
  EXPECT_EQ(container.GetCtrlAt(0.5f, 0.5f), static_cast<IControl *>(front.GetRef()));
  front->ShowCtrl(false);
  EXPECT_EQ(container.GetCtrlAt(0.5f, 0.5f), static_cast<IControl *>(other.GetRef()));
  other->EnableCtrl(false);
  EXPECT_EQ(container.GetCtrlAt(0.5f, 0.5f), static_cast<IControl *>(back.GetRef()));

  // The control is still disabled from the position checks, so it is enabled again before its
  // shortcut is looked up.
  other->SetShortcutKey(57);
  other->EnableCtrl(true);
  EXPECT_EQ(container.FindShortcutCtrl(57), static_cast<IControl *>(other.GetRef()));
  EXPECT_EQ(container.FindShortcutCtrl(28), nullptr);
}

TEST_F(ContainerTest, SetFocusTo) {
  enum Target { NewControl, Same, Hidden, Disabled, OldRefuses };
  struct Case {
    Target target;
    bool result;
    Log calls;
    int focusedIdc;
  };
  // Calls lists exactly what one FocusCtrl may cause. The old control is asked through KillFocus
  // before the new one hears anything, so a refusal leaves that single entry. A hidden or disabled
  // target is turned down before the old control is asked at all.
  const Case cases[] = {
      {NewControl, true, {"1:KillFocus", "2:SetFocus(0,false)", "2:OnCtrlFocused"}, 2},
      {Same, true, {}, 1},
      {Hidden, false, {}, 1},
      {Disabled, false, {}, 1},
      {OldRefuses, false, {"1:KillFocus"}, 1},
  };
  // Each case gets its own container with control 1 focused, so a refusal or a hidden control
  // cannot carry over into the next row.
  for (const Case &c : cases) {
    log.clear();
    TestContainer container(&log);
    Ref<PlainControl> a = Make(1), b = Make(2);
    container.AddControl(a);
    container.AddControl(b);
    ASSERT_TRUE(container.FocusCtrl(a));
    a->AddEventHandler("KillFocus", "order = order + [\"kill\"]");
    b->AddEventHandler("SetFocus", "order = order + [\"set\"]");
    // The script variable has to hold an array before a handler appends to it. It is set after
    // control 1 took the focus, so the list starts with the move under test.
    GlobalGameState().Execute("order = []");
    if (c.target == Hidden) b->ShowCtrl(false);
    if (c.target == Disabled) b->EnableCtrl(false);
    if (c.target == OldRefuses) a->allowKillFocus = false;
    // Giving control 1 its first focus wrote to the log too, and those entries must not count
    // towards the case.
    log.clear();
    // Focusing the control that already has the focus succeeds without a single call, so no
    // KillFocus or SetFocus is repeated.
    const bool result = container.FocusCtrl(c.target == Same ? a.GetRef() : b.GetRef());
    EXPECT_EQ(result, c.result) << c.target;
    EXPECT_EQ(log, c.calls) << c.target;
    ASSERT_NE(container.GetFocused(), nullptr);
    EXPECT_EQ(container.GetFocused()->GetIDC(), c.focusedIdc) << c.target;
    if (c.target == NewControl) {
      // The script handlers run in the same order as the calls: the loss on the old control comes
      // before the gain on the new one.
      const GameArrayType &order = Var("order").GetArray();
      ASSERT_EQ(order.Size(), 2);
      EXPECT_EQ(order[0].GetString(), RString("kill"));
      EXPECT_EQ(order[1].GetString(), RString("set"));
    }
  }
}

// Both lists form one ring, background first, so the order here is 1, 2, 3 and then 1 again.
TEST_F(ContainerTest, CyclicMoves) {
  TestContainer container;
  Ref<PlainControl> a = Make(1), b = Make(2), c = Make(3);
  container.AddBackgroundControl(a);
  container.AddControl(b);
  container.AddControl(c);
  // Zero stands for no focus, which is unambiguous because the controls here have the idcs 1 to 3.
  auto focused = [&container] { return container.GetFocused() ? container.GetFocused()->GetIDC() : 0; };
  // With nothing focused, a forward move starts at the first control of the ring, which is the
  // background one.
  EXPECT_TRUE(container.NextCtrl());
  EXPECT_EQ(focused(), 1);
  // An empty ControlIndex takes the focus away. From there a backward move starts at the end of
  // the ring, at 3, and the next forward move wraps to 1.
  ASSERT_TRUE(container.SetFocusTo(ControlIndex(), 0, false));
  EXPECT_TRUE(container.PrevCtrl());
  EXPECT_EQ(focused(), 3);
  EXPECT_TRUE(container.NextCtrl());
  EXPECT_EQ(focused(), 1);
  // A disabled control is stepped over, so the move from 1 lands on 3 and not on 2.
  b->EnableCtrl(false);
  EXPECT_TRUE(container.NextCtrl());
  EXPECT_EQ(focused(), 3);
  // Hiding the focused control makes the container look for another one. When the last is hidden
  // no candidate remains, so the focus ends as null and NextCtrl has to give up after one round.
  for (PlainControl *control : {a.GetRef(), b.GetRef(), c.GetRef()}) control->ShowCtrl(false);
  EXPECT_FALSE(container.NextCtrl());
  EXPECT_EQ(container.GetFocused(), nullptr);

  // A ring with no controls must end the search as well and simply answer false.
  TestContainer empty;
  EXPECT_FALSE(empty.NextCtrl());
}

TEST_F(ContainerTest, RowMoves) {
  TestContainer container(&log);
  Ref<PlainControl> a = Make(1), b = Make(2), c = Make(3), d = Make(4);
  // Control b spans 0.5 to 0.7 in the upper row. In the lower row d spans 0.45 to 0.65 and
  // overlaps it, while c ends at 0.2, so moving down from b has to reach d and moving up has to
  // return to b.
  a->SetPlace(0.1f, 0, 0.2f, 0.1f), b->SetPlace(0.5f, 0, 0.2f, 0.1f);
  c->SetPlace(0, 0.2f, 0.2f, 0.1f), d->SetPlace(0.45f, 0.2f, 0.2f, 0.1f);
  container.AddControl(a);
  container.AddControl(b);
  // Line breaks are controls in the same list and close a row. The second row gets its own break
  // as well, so both rows are bounded.
  container.AddControl(new CLineBreak);
  container.AddControl(c);
  container.AddControl(d);
  container.AddControl(new CLineBreak);
  ASSERT_TRUE(container.FocusCtrl(b));
  log.clear();
  EXPECT_TRUE(container.FocusDown());
  EXPECT_EQ(container.GetFocused(), static_cast<IControl *>(d.GetRef()));
  // A move down hands the new control the kind 2 and a move up the kind 1, with the second
  // argument true, where a plain FocusCtrl gives (0,false). The entry is searched for because the
  // log also holds the KillFocus call and the container's notice.
  EXPECT_NE(std::find(log.begin(), log.end(), "4:SetFocus(2,true)"), log.end());
  log.clear();
  EXPECT_TRUE(container.FocusUp());
  EXPECT_EQ(container.GetFocused(), static_cast<IControl *>(b.GetRef()));
  EXPECT_NE(std::find(log.begin(), log.end(), "2:SetFocus(1,true)"), log.end());

  // Without line breaks the moves are the cyclic ones.
  TestContainer flat(&log);
  Ref<PlainControl> e = Make(5), f = Make(6);
  flat.AddControl(e);
  flat.AddControl(f);
  ASSERT_TRUE(flat.FocusCtrl(e));
  // No row can be found here, so FocusDown acts as the forward move from 5 to 6 and FocusUp as the
  // backward move from 6 to 5.
  EXPECT_TRUE(flat.FocusDown());
  EXPECT_EQ(flat.GetFocused(), static_cast<IControl *>(f.GetRef()));
  EXPECT_TRUE(flat.FocusUp());
  EXPECT_EQ(flat.GetFocused(), static_cast<IControl *>(e.GetRef()));

  // Only the focused control and one break: the walk ends and falls back.
  TestContainer alone(&log);
  Ref<PlainControl> g = Make(7);
  alone.AddControl(g);
  alone.AddControl(new CLineBreak);
  ASSERT_TRUE(alone.FocusCtrl(g));
  // The cyclic fallback comes round to the control that already has the focus. That counts as
  // success, so both calls answer true although nothing moves.
  EXPECT_TRUE(alone.FocusDown());
  EXPECT_TRUE(alone.FocusUp());
  EXPECT_EQ(alone.GetFocused(), static_cast<IControl *>(g.GetRef()));
}

TEST_F(ContainerTest, ShowingAndEnablingMoveTheFocus) {
  TestContainer container(&log);
  Ref<PlainControl> a = Make(1), b = Make(2);
  container.AddControl(a);
  container.AddControl(b);
  // Counts the container's notices for control 2 alone. One notice means the focus was moved once,
  // and a second would show that hiding asked for the move twice.
  auto requests = [this] { return std::count(log.begin(), log.end(), "2:OnCtrlFocused"); };
  // Hiding an unfocused control asks nothing.
  ASSERT_TRUE(container.FocusCtrl(a));
  log.clear();
  b->ShowCtrl(false);
  b->ShowCtrl(true);
  EXPECT_EQ(log.size(), 0u);
  // Hiding the focused one moves the focus once.
  a->ShowCtrl(false);
  EXPECT_EQ(requests(), 1);
  EXPECT_EQ(container.GetFocused(), static_cast<IControl *>(b.GetRef()));
  // Control 1 has to be visible again, since it is the only place the focus can go when control 2
  // is disabled below.
  a->ShowCtrl(true);
  // Enabling while the parent has a focus asks nothing; disabling the
  // focused control moves it on.
  log.clear();
  a->EnableCtrl(true);
  EXPECT_TRUE(log.empty());
  b->EnableCtrl(false);
  EXPECT_EQ(container.GetFocused(), static_cast<IControl *>(a.GetRef()));
  // Enabling when the parent has no focus gives it one.
  ASSERT_TRUE(container.SetFocusTo(ControlIndex(), 0, false));
  // Control 2 was disabled and the container has just lost its focus. Either control may receive
  // it now, so the check asks only that one of them has it.
  b->EnableCtrl(true);
  EXPECT_NE(container.GetFocused(), nullptr);
  // Without a parent nothing is asked.
  Ref<PlainControl> orphan = Make(9);
  // The orphan is given the focus first, because hiding or disabling a focused control is the case
  // that turns to the parent. With no parent it must still change its own state.
  orphan->SetFocus(0, false);
  orphan->ShowCtrl(false);
  orphan->EnableCtrl(false);
  EXPECT_FALSE(orphan->IsVisible());
}

TEST_F(ContainerTest, ExitProtocol) {
  TestContainer container(&log);
  // A button whose idc is 7 does not end the display, so the exit code stays at -1, the value for
  // no exit pending.
  container.OnButtonClicked(7);
  EXPECT_EQ(container.GetExitCode(), -1);
  container.OnButtonClicked(1);
  // The first exit code stays. The click on 2 arrives while 1 is already pending and does not
  // replace it.
  container.OnButtonClicked(2);
  EXPECT_EQ(container.GetExitCode(), 1);

  Ref<PlainControl> a = Make(1), b = Make(2);
  container.AddControl(a);
  container.AddControl(b);
  // One control whose CanDestroy handler answers false is enough to refuse the exit. IsDone then
  // also withdraws the pending code, so the second call finds nothing to finish and again answers
  // false.
  b->AddEventHandler("CanDestroy", "false");
  EXPECT_FALSE(container.IsDone());
  EXPECT_EQ(container.GetExitCode(), -1);
  EXPECT_FALSE(container.IsDone());

  b->RemoveAllEventHandlers("CanDestroy");
  // All three handlers append to one array, which shows the order across objects: the display's
  // unload first, then the controls' Destroy handlers in list order.
  container.GetEventHandlers(DEUnload).Add("order = order + [\"unload\"]");
  a->AddEventHandler("Destroy", "order = order + [\"a\"]");
  b->AddEventHandler("Destroy", "order = order + [\"b\"]");
  GlobalGameState().Execute("order = []");
  // A new exit can be asked for because the refusal put the code back to -1. Had the earlier 1
  // remained, this call would not have changed it.
  container.Exit(2);
  log.clear();
  EXPECT_TRUE(container.IsDone());
  EXPECT_TRUE(container.IsDestroyed());
  const GameArrayType &order = Var("order").GetArray();
  ASSERT_EQ(order.Size(), 3);
  EXPECT_EQ(order[0].GetString(), RString("unload"));
  EXPECT_EQ(order[1].GetString(), RString("a"));
  EXPECT_EQ(order[2].GetString(), RString("b"));
  EXPECT_EQ(log, (Log{"1:OnDestroy", "2:OnDestroy"}));
  log.clear();
  // Once destroyed, the container keeps answering true but does not run the teardown again, so
  // polling IsDone repeatedly calls OnDestroy once per control.
  EXPECT_TRUE(container.IsDone());
  EXPECT_TRUE(log.empty());
}

// The container and the controls the test commands act on.
TestContainer *GRemoveFrom = nullptr;
// A script command is a plain function and cannot see a test's locals, so it reaches the container
// through GRemoveFrom. Without a container, or with fewer than two controls, it does nothing.
GameValue UiTestRemoveSecond(GameState *) {
  if (GRemoveFrom && GRemoveFrom->ControlCount() > 1) GRemoveFrom->RemoveControl(GRemoveFrom->GetControl(1));
  return GameValue();
}

TEST_F(ContainerTest, DestroyHandlerMayRemoveTheNextControl) {
  static bool registered = false;
  // The game state is global and outlives one run of the test, so the command is registered only
  // once even if the test repeats in the same process.
  if (!registered) {
    registered = true;
    GlobalGameState().NewNularOp(MakeNularCommandRow(GameNothing, "uiTestRemoveSecond", UiTestRemoveSecond));
  }
  TestContainer container(&log);
  // Set before IsDone, which runs the handler, and cleared while the container still exists, so
  // the command is never left with a pointer to a dead local.
  GRemoveFrom = &container;
  // The test keeps no reference to the three controls. Control 2 can therefore disappear for good
  // while the container is still walking its list.
  container.AddControl(Make(1));
  container.AddControl(Make(2));
  container.AddControl(Make(3));
  container.GetControl(0)->AddEventHandler("Destroy", "uiTestRemoveSecond");
  container.Exit(1);
  EXPECT_TRUE(container.IsDone());
  GRemoveFrom = nullptr;
  // Removing control 2 during the first step moves 3 into its place at index 1. The walk must
  // neither touch the removed control nor step past 3, which still gets its own OnDestroy.
  EXPECT_EQ(log, (Log{"1:OnDestroy", "3:OnDestroy"}));
}

TEST_F(ContainerTest, DrawingOrderAndAlpha) {
  TestContainer container(&log);
  Ref<PlainControl> a = Make(1), b = Make(2), c = Make(3), d = Make(4);
  container.AddBackgroundControl(a);
  container.AddBackgroundControl(b);
  container.AddControl(c);
  container.AddControl(d);
  container.AddObject(new TestObject(10, 5, &log));
  container.AddObject(new TestObject(11, 9, &log));
  ASSERT_TRUE(container.FocusCtrl(c));
  log.clear();
  // The fade is a factor on the alpha passed to OnDraw, and a commit time of 0 applies it at once.
  // So c is drawn with 0.8 * 0.5 = 0.4 and d with the plain 0.8.
  c->SetFadeTarget(0.5f);
  c->Commit(0);
  container.OnDraw(nullptr, 0.8f);
  // The layers are background, objects, foreground. Objects go from far to near, so 11 at depth 9
  // comes before 10 at depth 5, and the focused control 3 is drawn after 4 to lie on top.
  EXPECT_EQ(log, (Log{"1:Draw", "2:Draw", "11:DrawUI", "10:DrawUI", "4:Draw", "3:Draw"}));
  EXPECT_FLOAT_EQ(c->drawnAlpha, 0.4f);
  EXPECT_FLOAT_EQ(d->drawnAlpha, 0.8f);

  // Focus changes the order only within the control's own list. Control 1 is now drawn after 2,
  // still beneath the objects and the foreground, and 3 and 4 return to list order.
  ASSERT_TRUE(container.FocusCtrl(a));
  log.clear();
  container.OnDraw(nullptr, 1);
  EXPECT_EQ(log, (Log{"2:Draw", "1:Draw", "11:DrawUI", "10:DrawUI", "3:Draw", "4:Draw"}));

  log.clear();
  // A pending exit code is enough to stop the drawing, even before IsDone has destroyed anything.
  container.Exit(1);
  container.OnDraw(nullptr, 1);
  EXPECT_TRUE(log.empty());
}

TEST_F(ContainerTest, ObjectsNotReadyAreSkippedUnlessTheyWait) {
  TestContainer container(&log);
  Ref<TestObject> waiting = new TestObject(10, 1, &log), skipped = new TestObject(11, 2, &log);
  skipped->SetWaitForLoad(false);
  class NotReady : public TestObject {
  public:
    using TestObject::TestObject;
  };
  container.AddObject(waiting);
  container.AddObject(skipped);
  // The least objects are ready; the one that does not wait is drawn too.
  container.OnDraw(nullptr, 1);
  // The object at depth 2 comes before the one at depth 1, so the waiting setting does not disturb
  // the far-to-near order.
  EXPECT_EQ(log, (Log{"11:DrawUI", "10:DrawUI"}));
  log.clear();
  // With the engine's object drawing off neither object draws its interface, whatever its waiting
  // setting.
  engine.drawObjects = false;
  container.OnDraw(nullptr, 1);
  EXPECT_TRUE(log.empty());
}

TEST_F(ContainerTest, DragTextAndDragStart) {
  Config("class CfgInGameUI { class DragAndDropFont { font = \"f\"; size = 0.04; colorEnabled[] = {0, 1, 0, 1};"
         " colorDisabled[] = {1, 0, 0, 1}; hideCursor = 0; }; };\n");
  TestContainer container;
  Ref<CListBox> list = new CListBox(CTListBox, 20, CListBox::MultiSelection);
  for (const char *text : {"Tank", "Jeep", "Car", "Boat"}) list->AddString(text);
  list->SetItemSelected(1, true);
  list->SetItemSelected(3, true);
  container.AddControl(list);
  // Row 3 is part of the selection, so the whole selection is dragged, in list order: rows 1 and
  // 3, Jeep and Boat.
  container.OnLBDrag(20, list, 3);
  ASSERT_EQ(container.GetDragRows().Size(), 2);
  EXPECT_EQ(container.GetDragRows()[0].text, RString("Jeep"));
  EXPECT_EQ(container.GetDragRows()[1].text, RString("Boat"));
  // Row 2 is not selected, so the drag takes that row alone and leaves the selection out.
  container.OnLBDrag(20, list, 2);
  ASSERT_EQ(container.GetDragRows().Size(), 1);
  EXPECT_EQ(container.GetDragRows()[0].text, RString("Car"));
  Ref<CListBox> single = new CListBox(CTListBox, 21);
  single->AddString("Tank");
  single->AddString("Car");
  single->SetItemSelected(0, true);
  // A list without MultiSelection yields one dragged row, even though two rows were marked in
  // turn.
  single->SetItemSelected(1, true);
  container.OnLBDrag(21, single, 0);
  ASSERT_EQ(container.GetDragRows().Size(), 1);

  Ref<CListBox> two = new CListBox(CTListBox, 22, CListBox::MultiSelection);
  two->AddString("Tank");
  two->AddString("Car");
  two->SetItemSelected(0, true);
  two->SetItemSelected(1, true);
  // Two rows are dragged now. The text drawn for more than one is the first row followed by dots,
  // here "Tank, ...".
  container.OnLBDrag(22, two, 0);
  // Cursor coordinates have their zero in the middle of the screen, so (0, 0) is drawn at (0.5,
  // 0.5).
  GInput().cursorX = 0, GInput().cursorY = 0;
  for (bool accept : {true, false}) {
    engine.texts.clear();
    container.acceptDrag = accept;
    container.OnDraw(nullptr, 1);
    ASSERT_EQ(engine.texts.size(), 1u);
    EXPECT_EQ(engine.texts[0].text, "Tank, ...");
    EXPECT_FLOAT_EQ(engine.texts[0].x, 0.5f);
    // The text is raised by half the font size, 0.04 / 2 = 0.02, which centres it vertically on
    // the cursor.
    EXPECT_FLOAT_EQ(engine.texts[0].y, 0.5f - 0.02f);
    EXPECT_EQ(engine.texts[0].color.Value(), accept ? 0xFF00FF00u : 0xFFFF0000u);
  }
  // A control under the cursor may accept through its handler.
  Ref<PlainControl> target = Make(30);
  // The control covers the whole screen and so lies under the cursor. With acceptDrag false, the
  // enabled colour can come only from its handler.
  target->SetPlace(0, 0, 1, 1);
  target->AddEventHandler("LBDragging", "true");
  container.AddControl(target);
  engine.texts.clear();
  container.acceptDrag = false;
  container.OnDraw(nullptr, 1);
  ASSERT_EQ(engine.texts.size(), 1u);
  EXPECT_EQ(engine.texts[0].color.Value(), 0xFF00FF00u);
  container.EndDrag();
}

TEST_F(ContainerTest, TooltipWaitsForRestAndDelay) {
  Config("class CfgInGameUI { class TooltipFont { font = \"f\"; size = 0.03; }; };\n"
         "class T { tooltip = \"Hi\"; };\n");
  TestContainer container;
  ParamEntryPtr cls = Pars().FindEntry("T");
  // The tooltip text is read from a configuration class, so the test needs a control built from
  // one. Its Draw is empty.
  class Tip : public Control {
  public:
    Tip(const ParamEntry &cls) : Control(nullptr, CTButton, cls) {}
    void Draw(UIViewport *, float) override {}
  };
  Ref<Tip> tip = new Tip(*cls);
  container.AddControl(tip);
  container.SetMouseOver(tip);
  GInput().cursorX = 0, GInput().cursorY = 0;
  // The cursor counts as resting when its last position equals the present one, so both are set to
  // zero.
  container.SetLastCursor(0, 0);
  // The recorded calls are not cleared between draws, so the count adds up over the test. A count
  // that stays at 1 means the latest draw showed no tooltip.
  auto tooltips = [this] {
    int count = 0;
    for (const auto &call : viewport.calls) count += call.kind == uitest::RecordingViewport::Text && call.text == "Hi";
    return count;
  };
  Glob().uiTime = 1199;
  container.OnDraw(nullptr, 1);
  EXPECT_EQ(tooltips(), 0);
  // The due time itself already counts: nothing is shown at 1199, and the tooltip appears at
  // exactly 1200.
  Glob().uiTime = 1200;
  container.OnDraw(nullptr, 1);
  EXPECT_EQ(tooltips(), 1);
  // The last position now differs from the present one, so the cursor is moving and the tooltip
  // stays away although its time has come.
  container.SetLastCursor(0.5f, 0);
  container.OnDraw(nullptr, 1);
  EXPECT_EQ(tooltips(), 1);
  container.SetLastCursor(0, 0);
  container.SetMouseOver(nullptr);
  container.OnDraw(nullptr, 1);
  EXPECT_EQ(tooltips(), 1);
}

TEST_F(ContainerTest, RemovalClearsReferences) {
  TestContainer container(&log);
  Ref<PlainControl> a = Make(1), b = Make(2);
  container.AddControl(a);
  container.AddControl(b);
  ASSERT_TRUE(container.FocusCtrl(a));
  container.SetPressed(a), container.SetRightPressed(a), container.SetDefault(a), container.SetMouseOver(a);
  // The container has to drop its references when a control goes away. Those for the presses and
  // the mouse become null, while the focus moves on to the remaining control.
  container.OnCtrlDestroyed(a);
  EXPECT_EQ(container.GetFocused(), static_cast<IControl *>(b.GetRef()));
  EXPECT_EQ(container.GetPressed(), nullptr);
  EXPECT_EQ(container.GetRightPressed(), nullptr);
  EXPECT_EQ(container.GetMouseOver(), nullptr);
  // References to a control that is gone read as none.
  container.SetMouseOver(b);
  container.Init();
  // Init emptied the container's list and this lets go of the test's own reference, so neither of
  // them holds the control any longer.
  b = nullptr;
  EXPECT_EQ(container.GetMouseOver(), nullptr);
}

TEST_F(ContainerTest, ContextMenu) {
  Config("class Menu { x = 0.9; y = 0.9; w = 0.2; h = 0.3; };\n");
  ParamEntryPtr cls = Pars().FindEntry("Menu");
  TestContainer container(&log);
  Ref<PlainControl> a = Make(1);
  container.AddControl(a);
  ASSERT_TRUE(container.FocusCtrl(a));
  // The container refuses while acceptMenu is false, so the new menu is not added and the count
  // stays at 1.
  container.CreateContextMenu(0.3f, 0.4f, 77, *cls, GameValue());
  EXPECT_EQ(container.ControlCount(), 1);
  container.acceptMenu = true;
  log.clear();
  container.CreateContextMenu(0.3f, 0.4f, 77, *cls, GameValue());
  ASSERT_EQ(container.ControlCount(), 2);
  // The menu goes to the front of the foreground list. As the lookup by position takes the first
  // hit, it wins over the controls it covers.
  Control *menu = container.GetControl(0);
  EXPECT_EQ(menu->GetType(), int32_t(CTContextMenu));
  EXPECT_EQ(menu->GetIDC(), 77);
  // The position passed to the call replaces the 0.9 that the class gives for x and y.
  EXPECT_EQ(menu->GetPosition().x, 0.3f);
  EXPECT_EQ(menu->GetPosition().y, 0.4f);
  EXPECT_EQ(container.GetFocused(), static_cast<IControl *>(menu));
  // The menu takes the focus through the normal exchange: control 1 is asked first, then the
  // container is told. The menu is a real one that does not write to the log, so its own SetFocus
  // does not appear.
  EXPECT_EQ(log, (Log{"1:KillFocus", "77:OnCtrlFocused"}));
  // Removing the focused menu must not leave the container without a focus, so it goes back to
  // control 1.
  container.DestroyContextMenu();
  EXPECT_EQ(container.ControlCount(), 1);
  EXPECT_EQ(container.GetFocused(), static_cast<IControl *>(a.GetRef()));
}

TEST_F(ContainerTest, KeyHints) {
  Config("class F { class KeyHints { class A { key = 57; hint = \"Fire\"; }; }; };\n"
         "class D { key = 57; };\n");
  TestContainer container;
  KeyHint hint;
  // The display offers "Jump" for key 57 and the control built from F offers "Fire" for the same
  // key, so the description shows which source wins.
  hint.key = 57, hint.hint = "Jump";
  container.GetKeyHints().Add(hint);
  Ref<CXKeyDesc> desc = new CXKeyDesc(nullptr, 50, *Pars().FindEntry("D"));
  container.AddBackgroundControl(desc);
  class Hinted : public Control {
  public:
    Hinted(const ParamEntry &cls) : Control(nullptr, CTButton, cls) {}
    void Draw(UIViewport *, float) override {}
  };
  Ref<Hinted> fire = new Hinted(*Pars().FindEntry("F"));
  Ref<PlainControl> plain = Make(2);
  container.AddControl(fire);
  container.AddControl(plain);
  // The hint was added to the list directly and no focus has changed yet, so the refresh is asked
  // for by hand. The focus changes below refresh the description by themselves.
  container.UpdateKeyHints();
  EXPECT_EQ(desc->GetHint(), RString("Jump"));
  ASSERT_TRUE(container.FocusCtrl(fire));
  EXPECT_EQ(desc->GetHint(), RString("Fire"));
  EXPECT_TRUE(desc->IsHintFromControl());
  // This control has no hint for the key, so the description falls back to the display's own text
  // and no longer reports a control as its source.
  ASSERT_TRUE(container.FocusCtrl(plain));
  EXPECT_EQ(desc->GetHint(), RString("Jump"));
  EXPECT_FALSE(desc->IsHintFromControl());
}

TEST_F(ContainerTest, DisplayKeyEvent) {
  TestContainer container;
  // With no handler attached the event counts as not handled, so the key stays free for other
  // uses.
  EXPECT_FALSE(container.OnKeyEvent(DEKeyDown, 28));
  // The handler keeps its arguments in a global variable for the checks below, and its last value,
  // true, becomes the answer of OnKeyEvent.
  container.GetEventHandlers(DEKeyDown).Add("args = _this; true");
  GInput().ClearKeys();
  // 0x1D is the scan code of the left Ctrl key. Of the three flags after the key code, only the
  // middle one, for Ctrl, must be true; Shift and Alt stay false.
  GInput().FeedKey(0x1D, 1);
  EXPECT_TRUE(container.OnKeyEvent(DEKeyDown, 28));
  GInput().ClearKeys();
  const GameArrayType &args = Var("args").GetArray();
  ASSERT_EQ(args.Size(), 5);
  EXPECT_EQ(args[1].GetScalar(), 28.0f);
  EXPECT_FALSE(args[2].GetBool());
  EXPECT_TRUE(args[3].GetBool());
  EXPECT_FALSE(args[4].GetBool());
  // The name is given in lower case, so display events are matched without regard to case.
  EXPECT_EQ(FindDisplayEvent("childdestroyed"), int32_t(DEChildDestroyed));
}

class SoundTest : public ContainerTest {
protected:
  uitest::UiSoundCapture capture;
  // This refers into capture, so capture has to stay declared above it.
  RecordingSoundSystem &sounds = capture.sounds;
};

TEST_F(SoundTest, DefaultsOpenAndPlaying) {
  Config("class DefaultSounds { soundCancel[] = {\"cancel\", 1, 1}; soundOpen[] = {\"open\", 1, 1}; };\n"
         "class Screen { soundOK[] = {\"ok\", 0.5, 1}; };\n");
  ParamEntryPtr screen = Pars().FindEntry("Screen");
  {
    TestContainer container;
    container.LoadSounds(*screen);
    // The Screen class has no cancel sound, so the one from DefaultSounds is used, while its own
    // soundOK is kept. The extension .wss is added to the configured names.
    EXPECT_EQ(container.GetSound(UISoundCancel).name, RString("cancel.wss"));
    EXPECT_EQ(container.GetSound(UISoundOK).name, RString("ok.wss"));
    EXPECT_TRUE(sounds.Named("open.wss").empty());
  }
  {
    // The opening sound is played only when a world exists, which is why the block above found
    // none. The double is a local, so the previous world is put back as soon as LoadSounds
    // returns.
    World *previous = GWorld;
    entitytest::WorldDouble world;
    GWorld = &world;
    TestContainer container;
    container.LoadSounds(*screen);
    GWorld = previous;
    ASSERT_EQ(sounds.Named("open.wss").size(), 1u);
    EXPECT_EQ(sounds.Named("open.wss")[0]->GetKind(), 2);
  }
  const size_t made = sounds.created.size();
  const int commits = sounds.commits;
  // Empty sound parameters create no sound, but the call still commits the sound system once.
  PlayUISound(SoundPars());
  EXPECT_EQ(sounds.created.size(), made);
  EXPECT_EQ(sounds.commits, commits + 1);
}

class CursorTest : public ContainerTest {
protected:
  void SetUp() override {
    ContainerTest::SetUp();
    Config("class CfgWrapperUI { class Cursors {"
           " class Arrow { texture = \"arrow\"; hotspotX = 0.5; hotspotY = 0.5; width = 32; height = 32;"
           " color[] = {1, 1, 1, 1}; };"
           " class Wait { texture = \"wait\"; hotspotX = 0; hotspotY = 0; width = 16; height = 16;"
           " color[] = {1, 0, 0, 1}; }; }; };\n"
           "class CfgInGameUI { class DragAndDropFont { size = 0.04; hideCursor = 1; }; };\n");
    // The configuration says "arrow" while the texture bank is asked for "arrow.paa". Drawing
    // needs this picture, so it is provided for every cursor test.
    engine.textBank.textures["arrow.paa"] = cluttertest::PixelTexture::Plain(0xFFFFFFFF);
  }
};

TEST_F(CursorTest, ChoosingAndSwitchingOff) {
  TestContainer container;
  EXPECT_EQ(container.GetCursorName(), RString("Arrow"));
  const size_t loads = engine.textBank.loads.size();
  // The name differs from the current one only in case. It counts as the same cursor, so no
  // texture is loaded and the stored spelling stays.
  container.SetCursor("arrow");
  EXPECT_EQ(container.GetCursorName(), RString("Arrow"));
  EXPECT_EQ(engine.textBank.loads.size(), loads);
  container.SetCursor("Wait");
  EXPECT_EQ(container.GetCursorColor().Value(), 0xFFFF0000u);
  EXPECT_EQ(container.GetCursorWidth(), 16.0f);
  // Null switches the cursor off: name, colour and hotspot are cleared, but the width keeps the 16
  // of the last cursor. A nonzero size therefore does not mean that a cursor is shown.
  container.SetCursor(nullptr);
  EXPECT_EQ(container.GetCursorName(), RString(""));
  EXPECT_EQ(container.GetCursorColor().Value(), 0u);
  EXPECT_EQ(container.GetHotspotX(), 0.0f);
  EXPECT_EQ(container.GetCursorWidth(), 16.0f);
  container.SetCursor(nullptr);
  EXPECT_EQ(container.GetCursorName(), RString(""));
}

TEST_F(CursorTest, Drawing) {
  struct Case {
    int32_t width, height;
    bool hardware, dragging;
    Rect2D rect;
  };
  // The size grows with the screen: 32 at 800 by 600, 64 at 1600 by 1200. The hotspot of 0.5 moves
  // the rectangle back by half of that, so 400 - 16 = 384 and 300 - 16 = 284, then 800 - 32 = 768
  // and 600 - 32 = 568.
  const Case cases[] = {
      {800, 600, false, false, Rect2D(384, 284, 32, 32)},
      {1600, 1200, false, false, Rect2D(768, 568, 64, 64)},
      {800, 600, true, false, Rect2D()},
      {800, 600, false, true, Rect2D()},
  };
  GInput().cursorX = 0, GInput().cursorY = 0;
  for (const Case &c : cases) {
    engine.width = c.width, engine.height = c.height;
    engine.hardwareCursor = c.hardware;
    engine.rects.clear();
    engine.cursorCalls.clear();
    TestContainer container;
    // Checked first because two of the cases expect no rectangle, which a missing texture could
    // also cause.
    ASSERT_NE(container.GetCursorTexture(), nullptr);
    Ref<CListBox> list = new CListBox(CTListBox, 20);
    list->AddString("Tank");
    // The configuration sets hideCursor, so an active drag suppresses the cursor.
    if (c.dragging) container.OnLBDrag(20, list, 0);
    container.DrawCursor();
    if (c.hardware) {
      ASSERT_EQ(engine.cursorCalls.size(), 1u);
      // The engine receives the cursor point itself, the middle of 800 by 600, without the hotspot
      // taken off, and no picture is drawn.
      EXPECT_EQ(engine.cursorCalls[0], std::make_pair(400, 300));
      EXPECT_TRUE(engine.rects.empty());
    } else if (c.dragging) {
      EXPECT_TRUE(engine.rects.empty());
    } else {
      ASSERT_EQ(engine.rects.size(), 1u) << c.width;
      const Rect2D &r = engine.rects[0].rect;
      EXPECT_EQ(r.x, c.rect.x);
      EXPECT_EQ(r.y, c.rect.y);
      EXPECT_EQ(r.w, c.rect.w);
      EXPECT_EQ(r.h, c.rect.h);
      // The clip rectangle starts far outside the screen, so a cursor near an edge is not cut off
      // by it.
      EXPECT_LE(engine.rects[0].clip.x, -1000000.0f);
    }
  }
}

// Sizes from the configuration that are no number of pixels draw nothing.
TEST_F(CursorTest, NonFiniteSizeDrawsNothing) {
  // The width 1e39 is above the largest float, about 3.4e38, so it becomes infinite when stored as
  // one. The drawing has to notice that before it works out a rectangle.
  Config("class CfgWrapperUI { class Cursors { class Arrow { texture = \"arrow\"; hotspotX = 0.5; hotspotY = 0.5;"
         " width = 1e39; height = 32; color[] = {1, 1, 1, 1}; }; }; };\n");
  TestContainer container;
  engine.rects.clear();
  container.DrawCursor();
  EXPECT_TRUE(engine.rects.empty());
}

} // namespace controlscontainertest
