// The container's input processing, driven one input frame at a time: the
// control under the cursor, clicks, double clicks, the replay order of a
// frame's presses, the moving title bar, the right button, moves, holds, the
// wheel, timers, a closing screen, keys, characters and drag and drop.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "lib/Ui/controlFactory.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/sliders.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace containerinputtest {

using Log = std::vector<std::string>;
// Command functions are plain functions and cannot see the fixture, so the running test's log is
// reached through this pointer. SetUp points it at the fixture's log and TearDown sets it back to
// null; a note that arrives while it is null is dropped.
Log *GInputLog = nullptr;

// uiInputNote "text": the handler's note in the test's log.
GameValue UiInputNote(GameState *, const GameValue &text) {
  // Data() is tested for null before the push, because a std::string must not be built from a null
  // pointer; such a text is noted as an empty entry.
  if (GInputLog) GInputLog->push_back(text.GetString().Data() ? text.GetString().Data() : "");
  return GameValue();
}

// A control that notes the slots the container calls and answers keys as
// the test says.
class InputControl : public uitest::PlainControl {
public:
  // The log is borrowed, not owned. Slot notes such as "1:OnLButtonDown" go straight into it,
  // while event notes such as "1:MouseButtonDown" arrive through uiInputNote, so one list shows
  // how the two interleave.
  InputControl(int32_t idc, Log *log) : PlainControl(CTButton, idc, log) {}
  void OnLButtonDown(float, float) override { Note("OnLButtonDown"); }
  void OnLButtonUp(float, float) override { Note("OnLButtonUp"); }
  void OnLButtonClick(float, float) override { Note("OnLButtonClick"); }
  void OnLButtonDblClick(float, float) override { Note("OnLButtonDblClick"); }
  void OnRButtonDown(float, float) override { Note("OnRButtonDown"); }
  void OnRButtonUp(float, float) override { Note("OnRButtonUp"); }
  void OnRButtonClick(float, float) override { Note("OnRButtonClick"); }
  void OnMouseZChanged(float) override { Note("OnMouseZChanged"); }
  bool OnKeyDown(int32_t key) override {
    Note("OnKeyDown");
    return keyAnswer;
  }
  bool OnKeyUp(int32_t key) override {
    Note("OnKeyUp");
    return keyAnswer;
  }
  bool OnChar(uint32_t, uint32_t, uint32_t) override {
    Note("OnChar");
    return keyAnswer;
  }
  bool OnIMEChar(uint32_t, uint32_t, uint32_t) override {
    Note("OnIMEChar");
    return keyAnswer;
  }
  // Answers true whatever keyAnswer says, so a shortcut counts as handled without further set-up.
  bool OnShortcutDown() override {
    Note("OnShortcutDown");
    return true;
  }
  bool CanBeDefault() const override { return true; }
  void SetEnabled(bool on) { _enabled = on; }
  void SetMoving(bool on) { _moving = on; }
  void SetDefaultFlag(bool on) { _isDefault = on; }
  void AddShortcut(int32_t key) { _shortcuts.Add(key); }
  // The answer of all four key and character slots. False lets the container go on to its next
  // candidate, such as the default button; true ends the search at this control.
  bool keyAnswer = false;
};

// The container under test, with two hooks opened for the tests: a drop that reaches the container
// itself is noted with the target's id, or -1 without a target, and refused; keysAllowed switches
// key processing off.
class InputContainer : public ControlsContainer {
public:
  explicit InputContainer(Log *log) : _log(log) {}
  void MoveAllNoted(float dx, float dy) { MoveAll(dx, dy); }
  bool OnLBDrop(IControl *control, float, float) override {
    _log->push_back("OnLBDrop(" + std::to_string(control ? control->GetIDC() : -1) + ")");
    return false;
  }
  bool CanProcessKeys() const override { return keysAllowed; }
  bool keysAllowed = true;

private:
  Log *_log;
};

class ContainerInputTest : public uitest::UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    uitest::AddTextNoteCommand("uiInputNote", UiInputNote);
    GInputLog = &log;
    Input &input = GInput();
    // The input state is global and outlives a test, so leftover keys and frame data are cleared
    // here as well as in TearDown.
    input.ClearKeys();
    input.NextFrame();
    // Raw cursor coordinates run from -1 to 1, so -1 is UI coordinate 0, the top left corner, away
    // from the controls most tests place.
    input.cursorX = input.cursorY = -1;
    input.inputTime = 0;
    // The click tests count on this limit: 499 ms after a press the click is still held back, at
    // 500 ms it is due.
    input.doubleClickTime = 500;
  }
  void TearDown() override {
    // The log dies with the fixture, so the global pointer must not keep pointing at it.
    GInputLog = nullptr;
    GInput().ClearKeys();
    GInput().NextFrame();
    GInput().cursorX = GInput().cursorY = 0;
    UiTest::TearDown();
  }
  // A control in the controls list at the rectangle, noting the given
  // control events.
  Ref<InputControl> Add(int32_t idc, float x, float y, float w, float h, bool background = false) {
    Ref<InputControl> control = new InputControl(idc, &log);
    control->SetPlace(x, y, w, h);
    // For id 1 and the event Timer the handler text becomes uiInputNote "1:Timer". The command
    // returns an empty value, not true, so these handlers never take the input away from the slot
    // that follows.
    for (const char *event : {"MouseButtonDown", "MouseButtonUp", "MouseButtonClick", "MouseButtonDblClick",
                              "MouseZChanged", "Timer", "KeyDown", "KeyUp", "Char", "IMEChar"})
      control->AddEventHandler(event, RString("uiInputNote \"") + std::to_string(idc).c_str() + ":" + event + "\"");
    if (background)
      container.AddBackgroundControl(control);
    else
      container.AddControl(control);
    return control;
  }
  void NoteDisplayEvents() {
    // Display notes carry the prefix "D:" where a control's notes carry its id, so the log shows
    // whether the display or the control heard an input first.
    for (int e : {DEMouseButtonDown, DEMouseButtonUp, DEMouseMoving, DEMouseHolding, DEMouseZChanged})
      container.GetEventHandlers(DisplayEvent(e))
          .Add(RString("uiInputNote \"D:") + DisplayEventNames[e].name + "\"");
  }
  // The cursor at the point in UI units.
  static void Cursor(float x, float y) { GInput().cursorX = x * 2 - 1, GInput().cursorY = y * 2 - 1; }
  // Starts an input frame at the input time.
  static void Frame(uint32_t time) {
    // NextFrame closes the previous frame, so button feeds and the wheel value for the new frame
    // have to come after this call.
    GInput().NextFrame();
    GInput().inputTime = time;
  }
  // The double click flag is passed by the caller and is not worked out from the times; two
  // presses close together stay single presses unless the test says otherwise.
  static void Left(bool held, bool doubleClick = false, uint32_t time = 0) {
    GInput().FeedMouseButton(0, held, doubleClick, time);
  }
  void Step() { container.OnSimulate(nullptr); }

  // Declared before the container so that it is destroyed after it: the container and its controls
  // hold pointers to this log.
  Log log;
  InputContainer container{&log};
};

// ---- the control under the cursor ----

TEST_F(ContainerInputTest, FindMouseCtrlRules) {
  // Covers the whole screen from the background list, so it answers wherever no foreground control
  // does.
  Ref<InputControl> s = Add(9, 0, 0, 1, 1, true);
  // The first two controls overlap between x 0.15 and 0.3, and the probe at (0.2, 0.15) lies in
  // both. Only the focus or the list order can decide between them.
  Ref<InputControl> a = Add(1, 0.1f, 0.1f, 0.2f, 0.1f);
  Ref<InputControl> b = Add(2, 0.15f, 0.1f, 0.2f, 0.1f);
  Ref<InputControl> t = Add(3, 0.6f, 0.6f, 0.2f, 0.05f);
  // A disabled control would not normally be a target; the moving flag is what the title bar case
  // relies on to be found all the same.
  t->SetEnabled(false), t->SetMoving(true);
  struct Case {
    const char *what;
    InputControl *focus;
    bool hideBackground;
    float x, y;
    int32_t answer;
  } cases[] = {
      {"focused A over B", a, false, 0.2f, 0.15f, 1},
      {"last first", nullptr, false, 0.2f, 0.15f, 2},
      {"title bar", nullptr, false, 0.7f, 0.62f, 3},
      {"background", nullptr, false, 0.9f, 0.9f, 9},
      {"hidden background", nullptr, true, 0.9f, 0.9f, -1},
  };
  // Each case sets the focus and the background itself, since both carry over from the case
  // before. An empty ControlIndex stands for no focus.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.focus)
      ASSERT_TRUE(container.FocusCtrl(c.focus));
    else
      container.SetFocusTo(ControlIndex(), 0, false);
    s->ShowCtrl(!c.hideBackground);
    IControl *found = container.FindMouseCtrl(c.x, c.y).Get();
    EXPECT_EQ(found ? found->GetIDC() : -1, c.answer);
  }
}

// ---- clicks ----

TEST_F(ContainerInputTest, OneClickAndItsDeferredClick) {
  NoteDisplayEvents();
  // Moves and holds are reported for frames without any button change, so their notes would blur
  // the exact logs compared below.
  container.GetEventHandlers(DEMouseMoving).Clear();
  container.GetEventHandlers(DEMouseHolding).Clear();
  Ref<InputControl> a = Add(1, 0.1f, 0.1f, 0.2f, 0.1f);
  // Focused beforehand so that the press adds no "1:SetFocus" note, which the double click test,
  // without this step, does expect.
  ASSERT_TRUE(container.FocusCtrl(a));
  struct Case {
    const char *what;
    // Milliseconds after the press at 1000. The distance 0.0078125 is 1/128, exact in binary and
    // just under the 0.01 limit, while 0.02 is over it and brings the click after only 10 ms.
    uint32_t time;
    float dx;
    bool click;
  } cases[] = {
      {"499 ms, 0.0078125 away", 499, 0.0078125f, false},
      {"500 ms", 500, 0, true},
      {"moved beyond 0.01", 10, 0.02f, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Cursor(0.15f, 0.15f);
    Frame(1000);
    // Press and release fall into one frame. The click is held back at this point because a second
    // press could still turn it into a double click.
    Left(true, false, 1000);
    Left(false);
    log.clear();
    Step();
    EXPECT_EQ(log, (Log{"D:MouseButtonDown", "1:MouseButtonDown", "1:OnLButtonDown", "D:MouseButtonUp",
                        "1:MouseButtonUp", "1:OnLButtonUp"}));
    log.clear();
    Cursor(0.15f + c.dx, 0.15f);
    Frame(1000 + c.time);
    Step();
    const bool clicked = std::find(log.begin(), log.end(), "1:MouseButtonClick") != log.end();
    EXPECT_EQ(clicked, c.click);
    if (clicked) {
      EXPECT_EQ(container.GetPressed(), nullptr);
    } else {
      // The click still comes once the time is over.
      log.clear();
      // 600 ms after the press, past the 500 ms limit. This also uses up the waiting click, so
      // that it cannot leak into the next case.
      Frame(1600);
      Step();
      EXPECT_NE(std::find(log.begin(), log.end(), "1:OnLButtonClick"), log.end());
    }
  }
}

TEST_F(ContainerInputTest, TwoPressesInOneFrameMakeADoubleClick) {
  Ref<InputControl> a = Add(1, 0.1f, 0.1f, 0.2f, 0.1f);
  Cursor(0.15f, 0.15f);
  Frame(100);
  Left(true, false, 100);
  Left(false);
  // The second press carries the double click flag. It is reported as MouseButtonDblClick in place
  // of MouseButtonDown, and its release is an ordinary MouseButtonUp.
  Left(true, true, 150);
  Left(false);
  Step();
  EXPECT_EQ(log, (Log{"1:SetFocus(0,false)", "1:MouseButtonDown", "1:OnLButtonDown", "1:MouseButtonUp",
                      "1:OnLButtonUp", "1:MouseButtonDblClick", "1:OnLButtonDblClick", "1:MouseButtonUp",
                      "1:OnLButtonUp"}));
  log.clear();
  // Long past the double click time: the click held back after the first press must have been
  // dropped by the second one.
  Frame(2000);
  Step();
  EXPECT_TRUE(log.empty());
}

TEST_F(ContainerInputTest, ReplayOrderAgreesWithTheButton) {
  container.GetEventHandlers(DEMouseButtonDown).Add("uiInputNote \"press\"");
  container.GetEventHandlers(DEMouseButtonUp).Add("uiInputNote \"release\"");
  // The last entry of each order has to match the button's final state: held ends with a press,
  // not held with a release. Going backwards from there, presses and releases alternate, so one
  // press and one release while held means release first.
  struct Case {
    bool held;
    int presses, releases;
    Log order;
  } cases[] = {
      {true, 1, 1, {"release", "press"}},
      {true, 2, 1, {"press", "release", "press"}},
      {false, 1, 2, {"release", "press", "release"}},
      {false, 2, 2, {"press", "release", "press", "release"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.presses) + "/" + std::to_string(c.releases));
    Frame(0);
    // The button's state before the frame: the first feed of the other kind
    // turns it.
    const bool startsHeld = c.held ? c.releases >= c.presses : c.releases > c.presses;
    // With held and 1/1 the button starts down, since 1 >= 1; with held and 2/1 it starts up.
    // Clearing the keys first removes the state the previous case left.
    GInput().ClearKeys();
    if (startsHeld) Left(true);
    // A new frame, so the press that only set the starting state is not counted among the presses
    // under test.
    Frame(0);
    bool held = startsHeld;
    int presses = 0, releases = 0;
    // Feeds alternate, since a button can only be released when down and pressed when up. The
    // break ends the loop if the counts cannot be reached that way, and the state check after it
    // guards the set-up.
    while (presses < c.presses || releases < c.releases) {
      if (held && releases < c.releases) Left(false), held = false, ++releases;
      else if (!held && presses < c.presses) Left(true), held = true, ++presses;
      else break;
    }
    ASSERT_EQ(GInput().GetMouseButtonState(0).held, c.held);
    log.clear();
    Step();
    EXPECT_EQ(log, c.order);
  }
}

TEST_F(ContainerInputTest, TitleBarMovesTheScreenUntilTheRelease) {
  Ref<InputControl> a = Add(1, 0.1f, 0.1f, 0.2f, 0.1f);
  Ref<InputControl> t = Add(3, 0.45f, 0.45f, 0.2f, 0.1f);
  t->SetEnabled(false), t->SetMoving(true);
  // Raw (0, 0) is UI (0.5, 0.5), a point on the title bar.
  GInput().cursorX = 0, GInput().cursorY = 0;
  Frame(0);
  // A frame at the starting point comes first, so the press that follows finds the cursor at rest
  // there.
  Step();
  Frame(10);
  Left(true, false, 10);
  Step();
  Frame(20);
  // The raw step (0.2, 0.1) is (0.1, 0.05) in UI units. The other control goes from (0.1, 0.1) to
  // (0.2, 0.15) and the bar from x 0.45 to 0.55: the whole screen moves, not the bar alone.
  GInput().cursorX = 0.2f, GInput().cursorY = 0.1f;
  Step();
  EXPECT_FLOAT_EQ(a->GetPosition().x, 0.2f);
  EXPECT_FLOAT_EQ(a->GetPosition().y, 0.15f);
  EXPECT_FLOAT_EQ(t->GetPosition().x, 0.55f);
  Frame(30);
  Left(false);
  Step();
  Frame(40);
  // Another 0.1 UI units to the right, but after the release, so the positions stay.
  GInput().cursorX = 0.4f;
  Step();
  EXPECT_FLOAT_EQ(a->GetPosition().x, 0.2f);
}

TEST_F(ContainerInputTest, RightButton) {
  NoteDisplayEvents();
  Ref<InputControl> a = Add(1, 0.1f, 0.1f, 0.2f, 0.1f);
  Cursor(0.15f, 0.15f);
  Frame(0);
  // Takes the cursor's arrival out of the way, so that the logs below start with the press.
  Step();
  // The click is not deferred as with the left button: it comes in the release frame, before
  // MouseButtonUp. The order of the cases matters, because the second one leaves the cursor at 0.2
  // and needs it to start at 0.15.
  struct Case {
    const char *what;
    bool move;
    Log after;
  } cases[] = {
      {"click", false,
       {"D:MouseButtonDown", "1:MouseButtonDown", "1:OnRButtonDown", "D:MouseHolding", "D:MouseHolding",
        "D:MouseButtonUp", "1:MouseButtonClick", "1:OnRButtonClick", "1:MouseButtonUp", "1:OnRButtonUp",
        "D:MouseHolding"}},
      {"press, move, release", true,
       {"D:MouseButtonDown", "1:MouseButtonDown", "1:OnRButtonDown", "D:MouseHolding", "D:MouseMoving",
        "D:MouseButtonUp", "1:MouseButtonUp", "1:OnRButtonUp", "D:MouseHolding"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    Frame(100);
    GInput().FeedMouseButton(1, true);
    Step();
    // The container marks the held button as used again in each step, since a new frame clears the
    // mark. After the release it no longer does.
    EXPECT_TRUE(GInput().IsKeyUsed(InputMouseButtonBase + 1));
    Frame(200);
    EXPECT_FALSE(GInput().IsKeyUsed(InputMouseButtonBase + 1));
    // A move of 0.05 that stays on the control: the release still reaches it, but no click does.
    if (c.move) Cursor(0.2f, 0.15f);
    Step();
    EXPECT_TRUE(GInput().IsKeyUsed(InputMouseButtonBase + 1));
    Frame(300);
    GInput().FeedMouseButton(1, false);
    Step();
    EXPECT_FALSE(GInput().IsKeyUsed(InputMouseButtonBase + 1));
    EXPECT_EQ(log, c.after);
  }
}

// ---- moves, holds and the wheel ----

TEST_F(ContainerInputTest, MovesHoldsAndTheTooltipDelay) {
  Ref<InputControl> a = Add(1, 0.1f, 0.1f, 0.2f, 0.1f);
  Ref<InputControl> b = Add(2, 0.5f, 0.1f, 0.2f, 0.1f);
  for (InputControl *control : {a.GetRef(), b.GetRef()}) {
    const std::string idc = std::to_string(control->GetIDC());
    // Element 3 of the event's arguments tells whether the cursor is over the control; it is
    // appended to the note as true or false.
    control->AddEventHandler("MouseMoving", ("uiInputNote (\"" + idc + ":MouseMoving \" + str (_this select 3))").c_str());
    control->AddEventHandler("MouseHolding", ("uiInputNote (\"" + idc + ":MouseHolding \" + str (_this select 3))").c_str());
    control->AddEventHandler("MouseEnter", ("uiInputNote \"" + idc + ":MouseEnter\"").c_str());
  }
  Cursor(0.15f, 0.15f);
  Frame(0);
  // Makes the first control the one under the cursor, so that the next move has something to
  // leave.
  Step();
  EXPECT_EQ(container.GetMouseOver(), a.GetRef());
  log.clear();
  Glob().uiTime = 5000;
  Cursor(0.55f, 0.15f);
  Frame(10);
  Step();
  // The control being left hears the move first, with false; then the new one hears it with true,
  // followed by MouseEnter.
  EXPECT_EQ(log, (Log{"1:MouseMoving false", "2:MouseMoving true", "2:MouseEnter"}));
  // The UI time 5000 plus a delay of 1200.
  EXPECT_EQ(container.GetTooltipDue(), 6200);
  log.clear();
  // The cursor has not moved since the last frame, so the control gets a hold in place of a move.
  Frame(20);
  Step();
  EXPECT_EQ(log, (Log{"2:MouseHolding true"}));

  // A pressed control stays the target while the cursor leaves it.
  Frame(30);
  Left(true, false, 30);
  Step();
  log.clear();
  // Outside both controls. The pressed one still hears the move with true, because the press and
  // not the position picks the target.
  Cursor(0.9f, 0.9f);
  Frame(40);
  Step();
  EXPECT_EQ(container.GetMouseOver(), b.GetRef());
  EXPECT_NE(std::find(log.begin(), log.end(), "2:MouseMoving true"), log.end());
}

TEST_F(ContainerInputTest, WheelOverAControlIsConsumed) {
  container.GetEventHandlers(DEMouseZChanged).Add("uiInputNote \"D:MouseZChanged\"");
  Ref<InputControl> a = Add(1, 0.1f, 0.1f, 0.2f, 0.1f);
  Cursor(0.15f, 0.15f);
  Frame(0);
  GInput().mouseWheel = 120;
  Step();
  EXPECT_EQ(log, (Log{"D:MouseZChanged", "1:MouseZChanged", "1:OnMouseZChanged"}));
  // Reset to 0 once a control has received it, so nothing later in the frame can use the same
  // turn. Over the empty spot below it keeps its 120, although the display heard it there too.
  EXPECT_EQ(GInput().mouseWheel, 0);
  log.clear();
  Cursor(0.8f, 0.8f);
  Frame(10);
  GInput().mouseWheel = 120;
  Step();
  EXPECT_EQ(log, (Log{"D:MouseZChanged"}));
  EXPECT_EQ(GInput().mouseWheel, 120);
}

// ---- timers and a closing screen ----

TEST_F(ContainerInputTest, TimersFireOnceInListOrder) {
  Ref<InputControl> c = Add(3, 0.8f, 0.8f, 0.1f, 0.1f);
  Ref<InputControl> s = Add(9, 0.9f, 0.9f, 0.05f, 0.05f, true);
  Ref<InputControl> later = Add(4, 0.8f, 0.6f, 0.1f, 0.1f);
  Glob().uiTime = 100;
  // With the UI time at 100, due times 50 and 100 have come and 101 has not, so a timer fires at
  // the exact moment too. The background control is reported first although it was added second.
  c->SetTimerDue(100), s->SetTimerDue(50), later->SetTimerDue(101);
  Frame(0);
  Step();
  EXPECT_EQ(log, (Log{"9:Timer", "3:Timer"}));
  log.clear();
  // Same UI time again: a timer that has fired is disarmed until it is set anew.
  Step();
  EXPECT_TRUE(log.empty());
}

TEST_F(ContainerInputTest, ClosingScreenTakesNoMouseInputButKeys) {
  NoteDisplayEvents();
  Ref<InputControl> a = Add(1, 0.1f, 0.1f, 0.2f, 0.1f);
  ASSERT_TRUE(container.FocusCtrl(a));
  a->SetTimerDue(0);
  // From here on the screen is closing. The due timer, the press and the wheel must leave no note
  // at all, not even from the display's handlers.
  container.Exit(1);
  log.clear();
  Cursor(0.15f, 0.15f);
  Frame(0);
  Left(true, false, 0);
  GInput().mouseWheel = 120;
  Step();
  EXPECT_TRUE(log.empty());
  a->keyAnswer = true;
  // Keys still reach the focused control during closing.
  EXPECT_TRUE(container.OnKeyDown(30));
  EXPECT_EQ(log, (Log{"1:KeyDown", "1:OnKeyDown"}));
}

// ---- keys ----

class ContainerKeysTest : public ContainerInputTest {
protected:
  // Gives the container its four sounds, so that tests can tell from the sound played how a key
  // was handled. The configuration has to be parsed before LoadSounds reads the class.
  void SetUp() override {
    ContainerInputTest::SetUp();
    Config("class Screen { soundCancel[] = {\"cancel\", 1, 1}; soundChangeFocus[] = {\"focus\", 1, 1};"
           " soundChangeFocusFailed[] = {\"failed\", 1, 1}; soundXProcessed[] = {\"x\", 1, 1}; };\n");
    container.LoadSounds(*(Pars() >> "Screen"));
  }
  // The names come back with an extension: the configured "cancel" is reported as "cancel.wss".
  // The list keeps growing until a test clears the captured sounds.
  std::vector<std::string> Played() const { return capture.Played(); }
  uitest::UiSoundCapture capture;
};

TEST_F(ContainerKeysTest, ContainerOwnKeys) {
  Ref<InputControl> a = Add(1, 0.1f, 0.1f, 0.2f, 0.1f);
  Ref<InputControl> b = Add(2, 0.4f, 0.1f, 0.2f, 0.1f);
  ASSERT_TRUE(container.FocusCtrl(a));

  EXPECT_TRUE(container.OnKeyDown(1));
  EXPECT_EQ(container.GetExitCode(), 2);
  // A code set beforehand stays: the pad's cancel button answers true and plays its sound, but the
  // 5 is not replaced.
  container.Exit(5);
  EXPECT_TRUE(container.OnKeyDown(InputPadBase + PadB));
  EXPECT_EQ(container.GetExitCode(), 5);
  EXPECT_EQ(Played(), (std::vector<std::string>{"cancel.wss", "cancel.wss"}));
  // Puts back -1, the value of a screen that is not closing, before the focus keys are tried.
  container.Exit(-1);

  // While key 0x38 is held, key 15 is refused and the focus stays. With 0x36 held it moves the
  // focus; as there are two controls, a step in either direction lands on the second.
  GInput().FeedKey(0x38, 1);
  EXPECT_FALSE(container.OnKeyDown(15));
  EXPECT_EQ(container.GetFocused(), a.GetRef());
  GInput().FeedKey(0x38, 0);
  GInput().FeedKey(0x36, 1);
  EXPECT_TRUE(container.OnKeyDown(15));
  EXPECT_EQ(container.GetFocused(), b.GetRef());
  GInput().FeedKey(0x36, 0);

  // No default button is set yet and the focused control declines, so nobody takes the key.
  EXPECT_FALSE(container.OnKeyDown(28));
  ASSERT_TRUE(container.FocusCtrl(a));
  log.clear();
  b->SetDefaultFlag(true);
  container.SetDefault(b);
  b->keyAnswer = true;
  EXPECT_TRUE(container.OnKeyDown(156)); // numeric-pad Enter
  // The focused control is asked first, by event and then by slot; only after it declines does the
  // default button get the key, in the same two steps.
  EXPECT_EQ(log, (Log{"1:KeyDown", "1:OnKeyDown", "2:KeyDown", "2:OnKeyDown"}));
  // The second control gets the focus in the next step and must not swallow key 208 itself.
  b->keyAnswer = false;

  // Down without rows moves on cyclically; with nothing to move to it fails.
  capture.sounds.created.clear();
  EXPECT_TRUE(container.OnKeyDown(208));
  EXPECT_EQ(container.GetFocused(), b.GetRef());
  a->ShowCtrl(false);
  b->ShowCtrl(false);
  EXPECT_FALSE(container.OnKeyDown(208));
  EXPECT_EQ(Played(), (std::vector<std::string>{"focus.wss", "failed.wss"}));
}

TEST_F(ContainerKeysTest, FocusedControlShortcutsAndTheLateKey) {
  Ref<InputControl> a = Add(1, 0.1f, 0.1f, 0.2f, 0.1f);
  Ref<InputControl> s = Add(2, 0.4f, 0.1f, 0.2f, 0.1f);
  s->AddShortcut(InputPadBase + PadStart);
  ASSERT_TRUE(container.FocusCtrl(a));

  // A KeyDown handler that answers true takes the key from the slot.
  a->AddEventHandler("KeyDown", "uiInputNote \"handled\"; true");
  log.clear();
  EXPECT_TRUE(container.OnKeyDown(30));
  // The note "1:KeyDown" is missing as well: the handler added last runs first, and its true stops
  // the earlier handler along with the slot.
  EXPECT_EQ(log, (Log{"handled"}));
  // Removes the noting handler installed by Add too.
  a->RemoveAllEventHandlers("KeyDown");

  a->keyAnswer = true;
  EXPECT_TRUE(container.OnKeyDown(InputPadBase + PadX));
  EXPECT_EQ(Played(), (std::vector<std::string>{"x.wss"}));

  log.clear();
  EXPECT_TRUE(container.OnKeyDown(InputPadBase + PadStart));
  // The focused control would still answer true, yet it is not asked: a matching shortcut comes
  // before it.
  EXPECT_EQ(log, (Log{"2:OnShortcutDown"}));

  // With key processing off, the focused control and the container's own cancel key are shut out,
  // while shortcuts keep working. The exit code therefore stays -1.
  container.keysAllowed = false;
  log.clear();
  capture.sounds.created.clear();
  EXPECT_FALSE(container.OnKeyDown(30));
  EXPECT_TRUE(container.OnKeyDown(InputPadBase + PadStart));
  EXPECT_FALSE(container.OnKeyDown(1));
  EXPECT_EQ(log, (Log{"2:OnShortcutDown"}));
  EXPECT_EQ(container.GetExitCode(), -1);
}

TEST_F(ContainerKeysTest, KeyUpGoesToFocusShortcutsThenDefault) {
  Ref<InputControl> a = Add(1, 0.1f, 0.1f, 0.2f, 0.1f);
  Ref<InputControl> d = Add(2, 0.4f, 0.1f, 0.2f, 0.1f);
  d->SetDefaultFlag(true);
  container.SetDefault(d);
  ASSERT_TRUE(container.FocusCtrl(a));
  log.clear();
  d->keyAnswer = true;
  EXPECT_TRUE(container.OnKeyUp(28));
  EXPECT_EQ(log, (Log{"1:KeyUp", "1:OnKeyUp", "2:KeyUp", "2:OnKeyUp"}));
  log.clear();
  // The default button would answer true but is not asked: key 30, unlike 28, stops at the focused
  // control.
  EXPECT_FALSE(container.OnKeyUp(30));
  EXPECT_EQ(log, (Log{"1:KeyUp", "1:OnKeyUp"}));
  EXPECT_TRUE(Played().empty());
}

TEST_F(ContainerInputTest, CharactersGoToTheFocusedControl) {
  Ref<InputControl> a = Add(1, 0.1f, 0.1f, 0.2f, 0.1f);
  a->AddEventHandler("Char", "uiInputNote str (_this select 1)");
  EXPECT_FALSE(container.OnChar(65, 1, 0));
  ASSERT_TRUE(container.FocusCtrl(a));
  log.clear();
  a->keyAnswer = true;
  EXPECT_TRUE(container.OnChar(65, 1, 0));
  // "65" comes before "1:Char" because the handler added later runs first; neither answers true,
  // so the slot is still called.
  EXPECT_EQ(log, (Log{"65", "1:Char", "1:OnChar"}));
  log.clear();
  EXPECT_TRUE(container.OnIMEChar(66, 1, 0));
  EXPECT_EQ(log, (Log{"1:IMEChar", "1:OnIMEChar"}));
}

// ---- drag and drop ----

TEST_F(ContainerInputTest, DropEndsTheDragEitherWay) {
  Ref<InputControl> a = Add(1, 0.1f, 0.1f, 0.2f, 0.1f);
  Ref<InputControl> b = Add(2, 0.5f, 0.1f, 0.2f, 0.1f);
  Ref<CListBox> list = new CListBox(CTListBox, 5);
  // Covers (0.2, 0.6), where the press of each round lands.
  list->SetPos(0.1f, 0.5f, 0.3f, 0.3f);
  list->AddString("row");
  container.AddControl(list);
  // This control accepts the drop in its own event, so the container's OnLBDrop is not called. The
  // other has no such handler; its drop falls through to the container, which refuses it.
  b->AddEventHandler("LBDrop", "true");
  for (InputControl *target : {b.GetRef(), a.GetRef()}) {
    SCOPED_TRACE(target->GetIDC());
    Cursor(0.2f, 0.6f);
    Frame(0);
    Left(true, false, 0);
    Step();
    // Starts the drag directly with row 0, so the test does not depend on the movement that would
    // normally begin one.
    container.OnLBDrag(5, list, 0);
    ASSERT_TRUE(container.IsDragging());
    log.clear();
    Cursor(target->GetPosition().x + 0.05f, 0.15f);
    Frame(10);
    Left(false);
    Step();
    EXPECT_EQ(std::count(log.begin(), log.end(), "OnLBDrop(1)"), target == a.GetRef() ? 1 : 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "OnLBDrop(2)"), 0);
    // Accepted or refused, the release ends the drag and frees the pressed control, which also
    // lets the second round start afresh.
    EXPECT_FALSE(container.IsDragging());
    EXPECT_EQ(container.GetPressed(), nullptr);
  }
}

// ---- the clock wrap ----

TEST_F(ContainerInputTest, ClickSurvivesTheClockWrap) {
  Ref<InputControl> a = Add(1, 0.1f, 0.1f, 0.2f, 0.1f);
  Cursor(0.15f, 0.15f);
  // 256 ms before the 32-bit clock wraps to 0.
  Frame(0xFFFFFF00u);
  Left(true, false, 0xFFFFFF00u);
  Left(false);
  Step();
  log.clear();
  // Unsigned subtraction gives 0x110, or 272 ms, since the press: still under 500, so the click
  // waits. Comparing the raw times without it would go wrong here.
  Frame(0x10);
  Step();
  EXPECT_TRUE(log.empty());
  // Now 0x300, or 768 ms, have passed and the click is due.
  Frame(0x200);
  Step();
  EXPECT_EQ(log, (Log{"1:MouseButtonClick", "1:OnLButtonClick"}));
}

// ---- the factory ----

TEST_F(ContainerInputTest, FactoryTypes) {
  Config("class Ctrl { idc = 4; x = 0.1; y = 0.2; w = 0.3; h = 0.4; };\n");
  const ParamEntry &cls = *(Pars() >> "Ctrl");
  // The id passed in wins over the class's idc = 4; the rectangle is read from the class.
  Ref<Control> plain = container.OnCreateCtrl(CTButton, 7, cls);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->GetType(), CTButton);
  EXPECT_EQ(plain->GetIDC(), 7);
  EXPECT_FLOAT_EQ(plain->GetPosition().w, 0.3f);
  Ref<Control> slider = container.OnCreateCtrl(CTSlider, 8, cls);
  ASSERT_NE(dynamic_cast<CSlider *>(slider.GetRef()), nullptr);
  EXPECT_FLOAT_EQ(slider->GetPosition().h, 0.4f);
  // A line break exists as a control but is neither shown nor enabled.
  Ref<Control> lineBreak = container.OnCreateCtrl(CTLineBreak, 9, cls);
  ASSERT_TRUE(lineBreak);
  EXPECT_FALSE(lineBreak->IsVisible());
  EXPECT_FALSE(lineBreak->IsEnabled());
  // An unknown type yields null, and so does the context menu type, which this factory method does
  // not build.
  EXPECT_EQ(container.OnCreateCtrl(99, 1, cls), nullptr);
  EXPECT_EQ(container.OnCreateCtrl(CTContextMenu, 1, cls), nullptr);
  EXPECT_EQ(container.OnCreateObject(84, 1, cls), nullptr);

  // Static because the creator is a lambda without captures and could not reach an ordinary local.
  static bool lastExtra = false;
  ObjectCreator previous = SetObjectCreator(
      81, [](ControlsContainer *, int32_t type, int32_t idc, const ParamEntry &, bool extra) -> ControlObject * {
        lastExtra = extra;
        return nullptr;
      });
  EXPECT_EQ(container.OnCreateObject(81, 1, cls), nullptr);
  EXPECT_TRUE(lastExtra);
  // The creator table outlives the test, so the earlier entry is put back.
  SetObjectCreator(81, previous);
}

} // namespace containerinputtest
