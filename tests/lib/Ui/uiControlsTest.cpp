// The control base: construction from resource classes, handler lists and
// how handlers run, mouse tracking, showing and enabling through the
// parent, blinking, the tooltip, commit animations, text holders, the typed
// accessors and shortcuts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "Es/Framework/appFrame.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Ui/listNBox.hpp"
#include "lib/Ui/sliders.hpp"
#include "lib/Ui/staticControls.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace uicontrolstest {

using uitest::PlainControl;
using uitest::RecordingViewport;

// The check lines of the frame, kept while it lives.
class CheckLines : public AppFrameFunctions {
public:
  // Puts itself in place of the frame's functions and remembers the former ones. Objects of this
  // class must end in the reverse order of their making, as nested scopes do, or a dead one would
  // be put back.
  CheckLines() : _previous(GFrameFunctions) { GFrameFunctions = this; }
  ~CheckLines() override { GFrameFunctions = _previous; }
  // A copy would restore the former functions when it ends, while the original still expects to
  // receive the lines.
  CheckLines(const CheckLines &) = delete;
  CheckLines &operator=(const CheckLines &) = delete;
  // Errors and log lines go into one list, so its size counts both kinds.
  void ErrorLine(const char *format, va_list args) override { Keep(format, args); }
  void LogLine(const char *format, va_list args) override { Keep(format, args); }
  std::vector<std::string> lines;

private:
  void Keep(const char *format, va_list args) {
    char buffer[1024];
    // Lines longer than 1023 characters are cut, and vsnprintf ends the buffer with a zero in
    // either case.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    lines.push_back(buffer);
  }
  AppFrameFunctions *_previous;
};

// A control built from a class of the configuration.
class ClassControl : public Control {
public:
  ClassControl(ControlsContainer *parent, int32_t type, const ParamEntry &cls) : Control(parent, type, cls) {}
  void Draw(UIViewport *, float) override {}
};

class ControlBaseTest : public uitest::UiTest {
protected:
  // Looks the class up in the global configuration, so Config must have run first. The control
  // gets no parent, and the type can be changed because the same class may behave differently
  // under another type.
  Ref<ClassControl> FromClass(const char *name, int32_t type = CTStatic) {
    ParamEntryPtr cls = Pars().FindEntry(name);
    EXPECT_TRUE(cls && cls->IsClass()) << name;
    return new ClassControl(nullptr, type, *cls);
  }
};

TEST_F(ControlBaseTest, ConstructionDefaults) {
  // Each class sets just the entries one check below needs, so everything else in it shows a
  // default.
  Config("class Plain { idc = 7; };\n"
         "class Title { style = 0x20; };\n"
         "class TitleStill { style = 0x20; moving = 0; };\n"
         "class Blink2 { blinkingPeriod = 2; };\n"
         "class Blink0 { blinkingPeriod = 0; };\n"
         "class BlinkNeg { blinkingPeriod = -1; };\n"
         "class BlinkTiny { blinkingPeriod = 1e-45; };\n"
         "class Enter { onMouseEnter = \"x = 1\"; };\n"
         "class Hints { class KeyHints { class A { key = 57; hint = \"Jump\"; }; }; };\n");
  Ref<ClassControl> plain = FromClass("Plain");
  EXPECT_TRUE(plain->IsVisible());
  EXPECT_TRUE(plain->IsEnabled());
  EXPECT_FALSE(plain->IsFocused());
  EXPECT_EQ(plain->GetIDC(), 7);
  EXPECT_EQ(plain->GetClassName(), RString("Plain"));
  EXPECT_EQ(plain->GetScale(), 1.0f);
  EXPECT_EQ(plain->GetFade(), 1.0f);
  // As a signed number this is -2147483647, far before clock time 0, so a new control does not
  // appear to be in an animation.
  EXPECT_EQ(uint32_t(plain->GetCommitEnd()), 0x80000001u);
  // The largest 32-bit time, so no timer comes due on a new control. The bare interface starts at
  // 0 instead, as the next test shows.
  EXPECT_EQ(plain->GetTimerDue(), 0x7FFFFFFF);
  EXPECT_EQ(plain->GetTooltipColorText().Value(), 0xFFFFFFFFu);
  // The top byte is alpha: 0x4D is 77 of 255, about 0.3, here with white and in the shade with
  // black.
  EXPECT_EQ(plain->GetTooltipColorBox().Value(), 0x4DFFFFFFu);
  EXPECT_EQ(plain->GetTooltipColorShade().Value(), 0x4D000000u);
  for (int event = 0; event < ControlEventCount; ++event)
    EXPECT_EQ(plain->GetEventHandlers(ControlEvent(event)).Size(), 0) << event;

  // A static control with style 0x20 can be moved unless its class says moving = 0. The same class
  // built as a button does not move, so the style alone is not enough.
  EXPECT_TRUE(FromClass("Title")->IsMoving());
  EXPECT_FALSE(FromClass("TitleStill")->IsMoving());
  EXPECT_FALSE(FromClass("Title", CTButton)->IsMoving());

  // The frequency is one over the period: 2 seconds give 0.5.
  EXPECT_FLOAT_EQ(FromClass("Blink2")->GetBlinkFrequency(), 0.5f);
  // No usable frequency comes from these periods: zero and a negative one are refused, and one
  // over 1e-45 is beyond the range of a float. All three answer 0.
  for (const char *name : {"Blink0", "BlinkNeg", "BlinkTiny"}) EXPECT_EQ(FromClass(name)->GetBlinkFrequency(), 0.0f) << name;

  Ref<ClassControl> enter = FromClass("Enter");
  ASSERT_EQ(enter->GetEventHandlers(CEMouseEnter).Size(), 1);
  EXPECT_EQ(enter->GetEventHandlers(CEMouseEnter)[0].code, RString("x = 1"));

  Ref<ClassControl> hints = FromClass("Hints");
  EXPECT_EQ(hints->GetKeyHint(57), RString("Jump"));
  // A key without a hint answers an empty string.
  EXPECT_EQ(hints->GetKeyHint(28), RString(""));
}

// The interface alone keeps the timer at 0: only 3D control objects keep
// that start and fire "Timer" in their first step.
TEST_F(ControlBaseTest, InterfaceTimerStartsAtZero) {
  // Derives from the interface directly, without Control, so the value seen is the one IControl
  // itself sets. The overrides are the least that lets the class be built.
  class Bare : public IControl {
  public:
    Bare() : IControl(nullptr, 1) {}
    // The object lives on the stack, so counting is switched off: with a constant 1, no release
    // can delete it.
    int32_t AddRef() const override { return 1; }
    int32_t Release() const override { return 1; }
    GameValue CreateGameValue() override { return GameValue(); }
    int32_t GetType() const override { return 0; }
    int32_t GetStyle() const override { return 0; }
    bool IsInside(float, float) const override { return false; }
    void Move(float, float) override {}
  } bare;
  EXPECT_EQ(bare.GetTimerDue(), 0);
  EXPECT_TRUE(bare.IsVisible());
  EXPECT_FALSE(bare.IsFocused());
}

TEST_F(ControlBaseTest, TooltipFontIsLoadedOnceForAllControls) {
  Config("class CfgInGameUI { class TooltipFont { font = \"TahomaB\"; size = 0.03; }; };\n"
         "class A { tooltip = \"a\"; };\n");
  Ref<ClassControl> first = FromClass("A"), second = FromClass("A");
  // Two controls with tooltips were built, yet the engine was asked for a font once, so the second
  // reuses what the first loaded.
  EXPECT_EQ(engine.fontLoads.size(), 1u);
  EXPECT_FLOAT_EQ(GetTooltipSize(), 0.03f);
}

TEST(EventHandlers, IdsAreNeverReused) {
  Ref<PlainControl> control = new PlainControl(0, 1);
  EXPECT_EQ(control->AddEventHandler("KeyDown", "a"), 0);
  // Event names ignore case, so this joins the same list and takes the next id, 1.
  EXPECT_EQ(control->AddEventHandler("keydown", "b"), 1);
  EXPECT_EQ(control->GetEventHandlers(CEKeyDown).Size(), 2);
  control->RemoveEventHandler("KeyDown", 0);
  // Removing an unknown id, or from an unknown event, changes nothing.
  control->RemoveEventHandler("KeyDown", 99);
  control->RemoveEventHandler("NoSuch", 1);
  ASSERT_EQ(control->GetEventHandlers(CEKeyDown).Size(), 1);
  EXPECT_EQ(control->GetEventHandlers(CEKeyDown)[0].id, 1);
  // One handler is left, yet the new id is 2: ids come from a running counter, not from the size
  // of the list. A script that still keeps id 0 cannot hit a newer handler with it.
  EXPECT_EQ(control->AddEventHandler("KeyDown", "c"), 2);
  EXPECT_EQ(control->AddEventHandler("NoSuch", "c"), -1);

  // Setting replaces the whole list with one handler, but the counter goes on, so the id is 3.
  // Setting an empty code leaves the list empty.
  control->SetEventHandler("KeyDown", "x");
  ASSERT_EQ(control->GetEventHandlers(CEKeyDown).Size(), 1);
  EXPECT_EQ(control->GetEventHandlers(CEKeyDown)[0].id, 3);
  control->SetEventHandler("KeyDown", "");
  EXPECT_EQ(control->GetEventHandlers(CEKeyDown).Size(), 0);
  control->AddEventHandler("KeyDown", "y");
  control->RemoveAllEventHandlers("KEYDOWN");
  EXPECT_EQ(control->GetEventHandlers(CEKeyDown).Size(), 0);

  // Starts the counter next to its end: the first handler gets 2147483646, and the second is
  // refused with -1 and not stored, so an id never wraps round.
  EventHandlers used(INT32_MAX - 1);
  EXPECT_EQ(used.Add("a"), INT32_MAX - 1);
  EXPECT_EQ(used.Add("b"), -1);
  EXPECT_EQ(used.Size(), 1);
  EXPECT_EQ(FindControlEvent("Draw"), int32_t(CEDraw));
  EXPECT_EQ(FindControlEvent("menuselected"), int32_t(CEMenuSelected));
}

// Each handler notes its number in "ran" before it answers.
RString Noting(int number, const char *answer) {
  // For 1 and "true" this gives "ran = ran + [1]; true". The last expression is the handler's
  // answer, and "ran" must already hold an array.
  return RString(("ran = ran + [" + std::to_string(number) + "]; " + answer).c_str());
}

TEST_F(ControlBaseTest, HandlersRunNewestFirstAndStopAtTrue) {
  // Three ways to combine answers. Plain and Drop begin with false and stop at the first true;
  // CanDestroy begins with true and stops at the first false, so a single handler can forbid the
  // closing.
  enum Form { Plain, CanDestroy, Drop };
  struct Case {
    Form form;
    std::vector<const char *> answers;  // oldest first
    bool result;
    std::vector<float> ran;
  };
  // Handler 1 is the newer of each pair. With {"false", "1"} it answers the number 1, which does
  // not count as true, so handler 0 runs too and the result is false. With CanDestroy and {"true",
  // "false"}, handler 1 refuses at once and handler 0 is not asked.
  const Case cases[] = {
      {Plain, {}, false, {}},
      {CanDestroy, {}, true, {}},
      {Plain, {"true", "true"}, true, {1}},
      {Plain, {"false", "1"}, false, {1, 0}},
      {CanDestroy, {"true", "false"}, false, {1}},
      {CanDestroy, {"true", "true"}, true, {1, 0}},
      {Drop, {"false", "true"}, true, {1}},
      {Drop, {"false", "false"}, false, {1, 0}},
  };
  for (const Case &c : cases) {
    Ref<PlainControl> control = new PlainControl(CTListBox, 3);
    const ControlEvent event = c.form == CanDestroy ? CECanDestroy : c.form == Drop ? CELBDrop : CEButtonClick;
    for (int i = 0; i < int(c.answers.size()); ++i)
      control->GetEventHandlers(event).Add(Noting(i, c.answers[i]));
    // Empties the record, or the numbers of the previous case would still be in it.
    GlobalGameState().Execute("ran = []");
    bool result = false;
    if (c.form == Plain) result = control->OnEventHandled(event);
    if (c.form == CanDestroy) result = control->OnCanDestroyEvent(1);
    if (c.form == Drop) result = control->OnLBDragEvent(CELBDrop, 0.1f, 0.2f, 5, AutoArray<CListBoxItem>());
    EXPECT_EQ(result, c.result) << c.form << " " << c.answers.size();
    const GameArrayType &ran = Var("ran").GetArray();
    // Fatal on purpose: the loop below indexes the expected numbers by the size of the real array.
    ASSERT_EQ(ran.Size(), int(c.ran.size())) << c.form;
    for (int i = 0; i < ran.Size(); ++i) EXPECT_EQ(ran[i].GetScalar(), c.ran[i]);
  }
}

TEST_F(ControlBaseTest, HandlersGetTheControlAndTheArguments) {
  Ref<PlainControl> control = new PlainControl(CTButton, 4);
  // The handler copies its arguments into a global variable, where the test can read them after
  // the event.
  control->AddEventHandler("MouseButtonDown", "args = _this");
  control->OnEvent(CEMouseButtonDown, 0.0f, 0.25f, 0.5f, true, false, false);
  GameValue args = Var("args");
  // The control comes first, followed by the six values of the call.
  ASSERT_EQ(args.GetArray().Size(), 7);
  EXPECT_EQ(GetValueControl(args.GetArray()[0]), static_cast<IControl *>(control.GetRef()));
  const float numbers[] = {0, 0.25f, 0.5f};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(args.GetArray()[1 + i].GetScalar(), numbers[i]);
  const bool flags[] = {true, false, false};
  for (int i = 0; i < 3; ++i) {
    // The type is checked as well, since a flag passed as a number would be a different value to a
    // script.
    EXPECT_EQ(args.GetArray()[4 + i].GetType(), GameBool);
    EXPECT_EQ(args.GetArray()[4 + i].GetBool(), flags[i]);
  }

  control->AddEventHandler("LBDrag", "rows = _this");
  AutoArray<CListBoxItem> rows;
  CListBoxItem row;
  row.text = "text", row.value = 3, row.data = "data";
  rows.Add(row);
  control->OnEvent(CELBDrag, rows);
  const GameArrayType &all = Var("rows").GetArray();
  // The rows arrive as one nested argument: [control, [[text, value, data]]].
  ASSERT_EQ(all.Size(), 2);
  EXPECT_EQ(GetValueControl(all[0]), static_cast<IControl *>(control.GetRef()));
  ASSERT_EQ(all[1].GetArray().Size(), 1);
  const GameArrayType &first = all[1].GetArray()[0].GetArray();
  ASSERT_EQ(first.Size(), 3);
  EXPECT_EQ(first[0].GetString(), RString("text"));
  EXPECT_EQ(first[1].GetScalar(), 3.0f);
  EXPECT_EQ(first[2].GetString(), RString("data"));
}

// The control the test commands act on while a handler runs.
Ref<PlainControl> GUiTestHeld;

GameValue UiTestEmptyList(GameState *) {
  // The control may already have been released, so the reference is tested first. An empty code
  // empties the list while one of its handlers is running.
  if (GUiTestHeld) GUiTestHeld->GetEventHandlers(CEButtonClick).Set("");
  return GameValue();
}
GameValue UiTestRemoveOldest(GameState *) {
  EventHandlers &list = GUiTestHeld->GetEventHandlers(CEButtonClick);
  // New handlers are added at the end, so index 0 is the oldest. It is removed by its id, not by
  // its index.
  if (list.Size() > 0) list.Remove(list[0].id);
  return GameValue();
}
GameValue UiTestRelease(GameState *) {
  // Drops the test's reference in the middle of a handler, so the walk over the handlers has to
  // keep the control alive by itself.
  GUiTestHeld = nullptr;
  return GameValue();
}

void RegisterUiTestCommands() {
  // The game state is shared by the whole process, so the commands are added once, however many
  // tests ask for them.
  static bool registered = false;
  if (registered) return;
  registered = true;
  GlobalGameState().NewNularOp(MakeNularCommandRow(GameNothing, "uiTestEmptyList", UiTestEmptyList));
  GlobalGameState().NewNularOp(MakeNularCommandRow(GameNothing, "uiTestRelease", UiTestRelease));
  GlobalGameState().NewNularOp(MakeNularCommandRow(GameNothing, "uiTestRemoveOldest", UiTestRemoveOldest));
}

// A handler that empties its own list, or lets the control go, runs to
// the end without the walk reading freed memory (checked under the
// address sanitizer).
TEST_F(ControlBaseTest, HandlerMayEmptyItsListOrReleaseTheControl) {
  RegisterUiTestCommands();
  GlobalGameState().Execute("runs = 0");
  const char *actions[] = {"uiTestEmptyList", "uiTestRelease"};
  for (const char *action : actions) {
    GUiTestHeld = new PlainControl(CTButton, 5);
    // A plain pointer, so GUiTestHeld stays the one counted reference here and the release command
    // really lets the control go. After the event the pointer must not be used.
    PlainControl *control = GUiTestHeld;
    control->AddEventHandler("ButtonClick", "runs = runs + 1; false");
    // Added last, so this handler runs first, and the command acts while the older one is still
    // waiting.
    control->AddEventHandler("ButtonClick", RString((std::string(action) + "; runs = runs + 1; false").c_str()));
    EXPECT_FALSE(control->OnEventHandled(CEButtonClick)) << action;
  }
  // Emptied: only the running handler ran; released: both ran.
  EXPECT_EQ(Var("runs").GetScalar(), 3.0f);

  // Removing an older handler shifts the newer ones: none runs twice.
  GlobalGameState().Execute("runs = []");
  // Handlers 0, 1 and 2 stand in the list and 2 runs first. It removes 0, which moves 1 to index 0
  // and 2 to index 1. A walk that simply stepped down to index 1 would run 2 again; the expected
  // order is 2, then 1.
  GUiTestHeld = new PlainControl(CTButton, 6);
  for (const char *code : {"runs = runs + [0]; false", "runs = runs + [1]; false",
                           "uiTestRemoveOldest; runs = runs + [2]; false"})
    GUiTestHeld->AddEventHandler("ButtonClick", code);
  EXPECT_FALSE(GUiTestHeld->OnEventHandled(CEButtonClick));
  const GameArrayType &runs = Var("runs").GetArray();
  ASSERT_EQ(runs.Size(), 2);
  EXPECT_EQ(runs[0].GetScalar(), 2.0f);
  EXPECT_EQ(runs[1].GetScalar(), 1.0f);
  // The reference is global, so without this the control would outlive the test.
  GUiTestHeld = nullptr;
}

TEST_F(ControlBaseTest, MouseEnterAndExitFireOnce) {
  Ref<PlainControl> control = new PlainControl(CTButton, 6);
  control->SetPlace(0.1f, 0.1f, 0.2f, 0.2f);
  control->AddEventHandler("MouseEnter", "enter = enter + 1");
  control->AddEventHandler("MouseExit", "exit = exit + 1");
  GlobalGameState().Execute("enter = 0; exit = 0");
  // The control covers 0.1 to 0.3 both ways, so this point is inside. The hold that follows at the
  // same place must not count as a second entry.
  control->OnMouseMove(0.2f, 0.2f, true);
  control->OnMouseHold(0.2f, 0.2f, true);
  EXPECT_EQ(Var("enter").GetScalar(), 1.0f);
  EXPECT_TRUE(control->IsMouseOver());
  // The point has not moved; the false flag alone ends the stay. The next call is outside as well
  // and must not fire a second exit.
  control->OnMouseMove(0.2f, 0.2f, false);
  control->OnMouseMove(0.9f, 0.9f, false);
  EXPECT_EQ(Var("exit").GetScalar(), 1.0f);
  control->OnMouseMove(0.2f, 0.2f, true);
  // Here the flag stays true and the point leaves, which also counts as an exit. Both conditions
  // are needed to be over the control.
  control->OnMouseMove(0.9f, 0.9f, true);
  EXPECT_EQ(Var("enter").GetScalar(), 2.0f);
  EXPECT_EQ(Var("exit").GetScalar(), 2.0f);
}

TEST(ControlGeometry, IsInsideIncludesTheScaledEdge) {
  Ref<PlainControl> control = new PlainControl(CTStatic, 1);
  control->SetPlace(0.1f, 0.1f, 0.2f, 0.2f);
  control->SetScale(1.5f);
  // The scale stretches the size from the top left corner, which stays at 0.1: the far edge is 0.1
  // + 0.3 = 0.4. The value itself is inside, and the next larger float is outside.
  const float edge = 0.1f + 0.2f * 1.5f;
  EXPECT_TRUE(control->IsInside(edge, edge));
  EXPECT_TRUE(control->IsInside(0.1f, 0.1f));
  EXPECT_FALSE(control->IsInside(std::nextafter(edge, 1.0f), 0.2f));
  EXPECT_FALSE(control->IsInside(0.2f, std::nextafter(edge, 1.0f)));
}

TEST_F(ControlBaseTest, Blinking) {
  Config("class Blink2 { blinkingPeriod = 2; };\n");
  Ref<ClassControl> control = FromClass("Blink2");
  // Quarters of the 2-second period: the alpha swings like a sine about 0.5, up to 1 at 500 ms and
  // down to 0 at 1500 ms.
  const int32_t times[] = {0, 500, 1000, 1500};
  const float alphas[] = {0.5f, 1.0f, 0.5f, 0.0f};
  for (int i = 0; i < 4; ++i) {
    Glob().uiTime = times[i];
    // The qualified call takes the interface's version, which gives the blinking by itself.
    EXPECT_NEAR(control->IControl::GetAlpha(), alphas[i], 1e-5) << times[i];
  }
  control->SetFadeTarget(0.5f);
  control->Commit(0);
  Glob().uiTime = 500;
  // At 500 ms the blinking part is 1, so the committed fade of 0.5 is what remains: the two are
  // multiplied.
  EXPECT_NEAR(control->GetAlpha(), 0.5f, 1e-5);
}

class TooltipTest : public ControlBaseTest {
protected:
  Ref<ClassControl> Tooltip(const char *text) {
    Config(std::string("class CfgInGameUI { class TooltipFont { font = \"f\"; size = 0.03; }; };\n"
                       "class T { tooltip = \"") +
           text + "\"; tooltipColorText[] = {1, 0, 0, 1}; };\n");
    return FromClass("T");
  }
  // The expected edges are given as fractions of the screen and turned into pixels of the 800 by
  // 600 test screen.
  static void ExpectRect(const Rect2D &r, float left, float top, float right, float bottom) {
    EXPECT_NEAR(r.x, left * 800, 1e-3);
    EXPECT_NEAR(r.y, top * 600, 1e-3);
    EXPECT_NEAR(r.x + r.w, right * 800, 1e-3);
    EXPECT_NEAR(r.y + r.h, bottom * 600, 1e-3);
  }
};

TEST_F(TooltipTest, BoxTextAndOutline) {
  Ref<ClassControl> control = Tooltip("Hello");
  control->DrawTooltip(0.2f, 0.3f);
  // One fill, one text and four outline lines, in this order, so the text lies on the fill.
  ASSERT_EQ(viewport.calls.size(), 6u);
  const RecordingViewport::Call &fill = viewport.calls[0];
  ASSERT_EQ(fill.kind, RecordingViewport::Picture);
  // The box starts 0.02 right of and below the given point. Its width of 0.066 is 0.05 for the
  // text and a border of 0.008 on either side; its height of 0.046 is the size 0.03 and the same
  // two borders.
  ExpectRect(fill.rect, 0.22f, 0.32f, 0.286f, 0.366f);
  EXPECT_EQ(fill.colors.a, 0x4D000000u);
  const RecordingViewport::Call &text = viewport.calls[1];
  ASSERT_EQ(text.kind, RecordingViewport::Text);
  EXPECT_EQ(text.text, "Hello");
  EXPECT_NEAR(text.from.x, 0.228f, 1e-6);
  EXPECT_NEAR(text.from.y, 0.328f, 1e-6);
  // The class gives red, green, blue, alpha as {1, 0, 0, 1}; the packed form has alpha on top,
  // hence 0xFFFF0000.
  EXPECT_EQ(text.c0.Value(), 0xFFFF0000u);
  EXPECT_FLOAT_EQ(text.size, 0.03f);
  // Top, right, bottom, left.
  const float l = 0.22f * 800, t = 0.32f * 600, r = 0.286f * 800, b = 0.366f * 600;
  // Each line starts where the one before it ended, so the outline closes at the top left corner.
  const float ends[4][4] = {{l, t, r, t}, {r, t, r, b}, {r, b, l, b}, {l, b, l, t}};
  for (int i = 0; i < 4; ++i) {
    const RecordingViewport::Call &line = viewport.calls[2 + i];
    ASSERT_EQ(line.kind, RecordingViewport::Line);
    EXPECT_EQ(line.c0.Value(), 0x4DFFFFFFu);
    EXPECT_NEAR(line.from.x, ends[i][0], 1e-2) << i;
    EXPECT_NEAR(line.from.y, ends[i][1], 1e-2) << i;
    EXPECT_NEAR(line.to.x, ends[i][2], 1e-2) << i;
    EXPECT_NEAR(line.to.y, ends[i][3], 1e-2) << i;
  }
}

TEST_F(TooltipTest, KeptOnTheScreenAndNothingWithoutText) {
  Ref<ClassControl> control = Tooltip("Hello");
  // Unmoved, the box would reach 0.95 + 0.02 + 0.066 = 1.036 across and 0.97 + 0.02 + 0.046 =
  // 1.036 down. It is shifted back to end at the screen's edge, and its width is kept, not cut.
  control->DrawTooltip(0.95f, 0.97f);
  ASSERT_FALSE(viewport.calls.empty());
  const Rect2D &r = viewport.calls[0].rect;
  EXPECT_NEAR(r.x + r.w, 800, 1e-2);
  EXPECT_NEAR(r.y + r.h, 600, 1e-2);
  EXPECT_NEAR(r.w, 0.066f * 800, 1e-2);

  viewport.calls.clear();
  // The font is configured here too, so the missing text alone is the reason that nothing is
  // drawn.
  Ref<ClassControl> empty = Tooltip("");
  empty->DrawTooltip(0.2f, 0.3f);
  EXPECT_TRUE(viewport.calls.empty());
}

TEST_F(ControlBaseTest, CommitAnimatesOverTheTime) {
  Ref<PlainControl> control = new PlainControl(CTStatic, 1);
  Glob().uiTime = 1000;
  control->SetFadeTarget(0);
  // One second from clock time 1000 puts the end at 2000. At 1500 half the way is done, and the
  // fade from 1 to 0 stands at 0.5.
  control->Commit(1);
  EXPECT_FALSE(control->IsCommitted());
  Glob().uiTime = 1500;
  control->UpdateAnimations();
  EXPECT_NEAR(control->GetFade(), 0.5f, 1e-6);
  Glob().uiTime = 1999;
  // One millisecond before the end still counts as running; the end itself counts as finished.
  EXPECT_FALSE(control->IsCommitted());
  Glob().uiTime = 2000;
  control->UpdateAnimations();
  // Compared exactly: the last step must land on the target, without a rounding rest.
  EXPECT_EQ(control->GetFade(), 0.0f);
  EXPECT_TRUE(control->IsCommitted());
}

TEST_F(ControlBaseTest, CommitNowAppliesEveryPendingValue) {
  Ref<PlainControl> control = new PlainControl(CTStatic, 1);
  control->SetPlace(0.1f, 0.2f, 0.3f, 0.4f);
  control->SetFadeTarget(0.25f);
  control->SetScaleTarget(2);
  control->SetPositionTarget(Control::Rect{0.5f, 0.6f, 0.7f, 0.8f});
  // Setting a target changes nothing by itself; the value waits for Commit.
  EXPECT_EQ(control->GetFade(), 1.0f);
  // With a time of 0 the values are in place when Commit returns, with no call of
  // UpdateAnimations.
  control->Commit(0);
  EXPECT_EQ(control->GetFade(), 0.25f);
  EXPECT_EQ(control->GetScale(), 2.0f);
  EXPECT_EQ(control->GetPosition().x, 0.5f);
  EXPECT_EQ(control->GetPosition().h, 0.8f);
  EXPECT_TRUE(control->IsCommitted());
}

// Times come from scripts: a huge or NaN time keeps the ends within the
// 32-bit clock (NaN applies at once).
TEST_F(ControlBaseTest, CommitOfHugeOrNaNTimes) {
  // In milliseconds the first two are far beyond a 32-bit integer, and a NaN fails every ordered
  // comparison, so a range check must be written with it in mind.
  for (float seconds : {1e30f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    Ref<PlainControl> control = new PlainControl(CTStatic, 1);
    Glob().uiTime = 1000;
    control->SetScaleTarget(3);
    control->Commit(seconds);
    EXPECT_GE(control->GetCommitEnd(), 1000) << seconds;
    EXPECT_LE(int64_t(control->GetCommitEnd()), int64_t(INT32_MAX)) << seconds;
    if (std::isnan(seconds)) {
      EXPECT_EQ(control->GetScale(), 3.0f);
      EXPECT_TRUE(control->IsCommitted());
    } else {
      // The end is held at the largest clock value instead of wrapping to a negative time, which
      // would look like a finished animation.
      EXPECT_EQ(control->GetCommitEnd(), INT32_MAX);
      Glob().uiTime = 2000;
      control->UpdateAnimations();
      // 1000 ms of some 2147 million have passed, so the scale has moved from 1 towards 3 by about
      // a millionth: still near 1, and not below it.
      EXPECT_GE(control->GetScale(), 1.0f);
      EXPECT_LT(control->GetScale(), 1.01f);
    }
  }
}

// A control that is also a text container. It counts the calls of SetText, which shows whether a
// caller went through to it or stopped earlier.
class Holder : public Control, public CTextContainer {
public:
  Holder(int32_t type) : Control(type, 1) {}
  void Draw(UIViewport *, float) override {}
  Control *GetControl() override { return this; }
  bool SetText(const RString &text) override {
    ++sets;
    return CTextContainer::SetText(text);
  }
  PackedColor GetTextColor() const override { return PackedColor(0); }
  void SetTextColor(PackedColor) override {}
  int sets = 0;
};

TEST(TextHolders, SetTextAnswersWhetherTheTextChanged) {
  Ref<Holder> holder = new Holder(CTStatic);
  EXPECT_TRUE(holder->SetText("abc"));
  EXPECT_FALSE(holder->SetText("abc"));
  // The comparison minds case, so "ABC" after "abc" is a change.
  EXPECT_TRUE(holder->SetText("ABC"));
  EXPECT_EQ(holder->GetText(), RString("ABC"));
  holder->sets = 0;
  // With an equal text SetText is not even called, so an override with side effects stays
  // untouched.
  EXPECT_FALSE(holder->SetTextIfChanged("ABC"));
  EXPECT_EQ(holder->sets, 0);
  EXPECT_TRUE(holder->SetTextIfChanged("abc"));
  EXPECT_EQ(holder->sets, 1);

  const Color color = UnpackColor(PackedColor(0x80FF0000u));
  EXPECT_EQ(color.r, 1.0f);
  EXPECT_EQ(color.g, 0.0f);
  EXPECT_EQ(color.b, 0.0f);
  // The alpha byte 0x80 is 128, and 128 / 255 is 0.5019608: bytes are divided by 255, not 256.
  EXPECT_FLOAT_EQ(color.a, 0.5019608f);
}

TEST(TypedAccessors, AnswerTheHolderOrReport) {
  ParamFile keyDesc;
  // 22 is the length of the text, and must follow any change to it.
  ASSERT_EQ(keyDesc.ParseText("class D { key = 57; };", 22, "config.cpp"), LSOK);
  // The order matters: the expectations below are matched to these controls by index.
  Ref<Control> controls[] = {new CTextControl(CTStatic, 1), new CTextControl(CTEdit, 2), new CSlider(3),
                             new CListBox(CTListBox, 5), new CHTML(9), new Holder(CTStructuredText),
                             new CXKeyDesc(nullptr, 40, *keyDesc.FindEntry("D")), new CListNBox(102)};
  struct Expect {
    bool text, edit, slider, list, html, structured;
  };
  // An edit control answers as a text holder too, and the last one, CListNBox, answers as a list
  // box. The key description answers both as text and as structured text.
  const Expect expects[] = {
      {true, false, false, false, false, false}, {true, true, false, false, false, false},
      {false, false, true, false, false, false}, {false, false, false, true, false, false},
      {false, false, false, false, true, false}, {true, false, false, false, false, true},
      {true, false, false, false, false, true},  {false, false, false, true, false, false},
  };
  for (int i = 0; i < 8; ++i) {
    Control *c = controls[i];
    const Expect &e = expects[i];
    // Made anew in each round, so the count starts at zero for every control.
    CheckLines lines;
    EXPECT_EQ(GetTextContainer(c) != nullptr, e.text) << c->GetType();
    EXPECT_EQ(GetEditContainer(c) != nullptr, e.edit) << c->GetType();
    EXPECT_EQ(GetSliderContainer(c) != nullptr, e.slider) << c->GetType();
    EXPECT_EQ(GetListBoxContainer(c) != nullptr, e.list) << c->GetType();
    EXPECT_EQ(GetHTMLContainer(c) != nullptr, e.html) << c->GetType();
    // One line for each of the five accessors that finds nothing: a slider misses four and gives
    // four lines, an edit control misses three.
    const size_t reports = size_t(!e.text) + !e.edit + !e.slider + !e.list + !e.html;
    EXPECT_EQ(lines.lines.size(), reports) << c->GetType();
    // The structured text accessor answers null for another type without a line, so the count must
    // stay as it was.
    EXPECT_EQ(GetStructuredTextControl(c) == c, e.structured) << c->GetType();
    EXPECT_EQ(lines.lines.size(), reports) << "no report of the structured text " << c->GetType();
  }
  {
    CheckLines lines;
    EXPECT_EQ(GetTextContainer(controls[2]), nullptr);
    ASSERT_EQ(lines.lines.size(), 1u);
    EXPECT_NE(lines.lines[0].find("Lib/Ui/uiControls(104) : Unexpected control type"), std::string::npos)
        << lines.lines[0];
  }
  // A null control is no wrong type: every accessor answers null, and no line is written.
  CheckLines none;
  EXPECT_EQ(GetTextContainer(nullptr), nullptr);
  EXPECT_EQ(GetEditContainer(nullptr), nullptr);
  EXPECT_EQ(GetSliderContainer(nullptr), nullptr);
  EXPECT_EQ(GetListBoxContainer(nullptr), nullptr);
  EXPECT_EQ(GetHTMLContainer(nullptr), nullptr);
  EXPECT_EQ(GetStructuredTextControl(nullptr), nullptr);
  EXPECT_TRUE(none.lines.empty());
}

TEST_F(ControlBaseTest, Shortcuts) {
  // 327681 is 0x50001: kind 0x50000 in the high part and number 1 below it. 57 has nothing in the
  // high part, so its kind is 0.
  Config("class S { shortcuts[] = {57, 327681}; };\n");
  Ref<ClassControl> control = FromClass("S");
  EXPECT_TRUE(control->HasShortcutOfKind(0x50000));
  EXPECT_TRUE(control->HasShortcutOfKind(0));
  // 0x50000 contains the bit 0x10000, so testing that bit would wrongly answer true. The kind has
  // to be compared as a whole.
  EXPECT_FALSE(control->HasShortcutOfKind(0x10000));
  EXPECT_EQ(control->GetShortcutCtrl(57), static_cast<IControl *>(control.GetRef()));
  EXPECT_EQ(control->GetShortcutCtrl(28), nullptr);
  // A hidden control gives up its shortcuts: the key that found it above now finds nothing.
  control->ShowCtrl(false);
  EXPECT_EQ(control->GetShortcutCtrl(57), nullptr);

  Ref<PlainControl> plain = new PlainControl(CTButton, 1);
  plain->SetShortcutKey(57);
  EXPECT_EQ(plain->GetShortcuts().Size(), 1);
  // Key 0 stands for no shortcut and empties the list instead of being stored.
  plain->SetShortcutKey(0);
  EXPECT_EQ(plain->GetShortcuts().Size(), 0);
  // Both calls refresh, the one that sets the key and the one that clears it.
  EXPECT_EQ(plain->shortcutRefreshes, 2);
}

} // namespace uicontrolstest
