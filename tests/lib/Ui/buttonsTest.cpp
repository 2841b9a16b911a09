// Buttons and clickable texts: the road of one click through a display,
// the input of both kinds, the click's action, and their drawing.
#include "lib/Ui/buttons.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Ui/controlFactory.hpp"
#include "lib/Ui/input.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/textFakes.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace {

using Log = std::vector<std::string>;
using Call = uitest::RecordingViewport::Call;

// Script commands are plain functions with no place for a test object, so the notes go through
// this pointer. SetUp aims it at the fixture's log and TearDown sets it to null; while it is null,
// notes are dropped.
Log *GButtonLog = nullptr;
GameValue ButtonNote(GameState *, const GameValue &text) {
  // Data() may be null, and building a std::string from a null pointer is undefined, so that case
  // is noted as an empty string. The log also keeps its own copy of the text.
  if (GButtonLog) GButtonLog->push_back(text.GetString().Data() ? text.GetString().Data() : "");
  return GameValue();
}

// A script VM that notes the time budgets the world's step gives it.
class BudgetVM : public ScriptVM {
public:
  using ScriptVM::ScriptVM;
  bool Simulate(float, float timeLimit) override {
    // Only the time limit is kept, one entry for each call, so the size of the list tells how
    // often the script was stepped.
    budgets.push_back(timeLimit);
    return false;
  }
  std::vector<float> budgets;
};

// The names carry no file extension, while the tests look for "push.wss" and the like among the
// played sounds, so the extension is expected to be added on the way.
constexpr const char *ButtonSounds = " soundEnter[] = {\"enter\", 1, 1}; soundPush[] = {\"push\", 1, 1};"
                                     " soundClick[] = {\"click\", 1, 1}; soundEscape[] = {\"escape\", 1, 1};";

class ButtonTest : public uitest::UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    uitest::AddTextNoteCommand("buttonNote", ButtonNote);
    GButtonLog = &log;
    // Input state is global. Clearing the keys and moving on a frame keeps presses fed by one test
    // from being seen by the next.
    GInput().ClearKeys();
    GInput().NextFrame();
  }
  void TearDown() override {
    GInput().ClearKeys();
    GInput().NextFrame();
    GInput().cursorX = GInput().cursorY = 0;
    // The log is a member of the fixture, so the pointer is cleared before the base teardown; a
    // handler that still runs later finds null and writes nothing.
    GButtonLog = nullptr;
    UiTest::TearDown();
  }
  // A control of the type from "class B { <keys> }" at x 0.1, y 0.1,
  // w 0.25, h 0.05, its button events noted.
  template <class Kind> Ref<Kind> Make(int32_t type, const std::string &keys) {
    // The keys are added after the fixed ones inside the same class body. The rectangle spans 0.1
    // to 0.35 across and 0.1 to 0.15 down, so the tests use 0.2, 0.12 as a point inside and 0.9,
    // 0.9 as one outside.
    Config("class B { idc = 5; x = 0.1; y = 0.1; w = 0.25; h = 0.05; " + keys + " };\n");
    Ref<Control> made = CreateControlOfType(nullptr, type, 5, *Pars().FindEntry("B"));
    // The cast gives null when the factory built another type. The expectation below reports that
    // without stopping, so the handlers are set only behind the null check.
    Ref<Kind> control(dynamic_cast<Kind *>(made.GetRef()));
    EXPECT_NE(control.GetRef(), nullptr);
    if (control)
      for (const char *event : {"ButtonDown", "ButtonUp", "ButtonClick", "KillFocus"})
        control->SetEventHandler(event, RString((std::string("buttonNote \"") + event + "\"").c_str()));
    return control;
  }
  std::vector<std::string> Played() const { return capture.Played(); }
  // Called after the setup steps of a test, so that notes and sounds made while loading do not
  // count as results.
  void Clear() {
    log.clear();
    capture.sounds.created.clear();
  }
  // The start index counts calls of every kind, not only those of the wanted one. The returned
  // pointer points into the viewport's list, so it must not be used after that list is cleared or
  // grows; null means no such call.
  const Call *FirstOf(uitest::RecordingViewport::Kind kind, size_t from = 0) const {
    for (size_t i = from; i < viewport.calls.size(); ++i)
      if (viewport.calls[i].kind == kind) return &viewport.calls[i];
    return nullptr;
  }
  Log log;
  uitest::UiSoundCapture capture;
};

// ---- the road of one click ----

// A display that notes what the chain tells it.
class NotingDisplay : public Display {
public:
  explicit NotingDisplay(const char *name) : _name(name) {}
  void OnButtonClicked(int32_t idc) override {
    // The note is taken before the base method runs, so whatever the base call sets off stands
    // after it in the log. Noting it afterwards would turn the order the tests compare around.
    if (GButtonLog) GButtonLog->push_back(_name + " OnButtonClicked " + std::to_string(idc));
    Display::OnButtonClicked(idc);
  }
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override {
    if (GButtonLog)
      GButtonLog->push_back(_name + " OnChildDestroyed " + std::to_string(idd) + " " + std::to_string(exitCode));
    Display::OnChildDestroyed(idd, exitCode);
  }

private:
  std::string _name;
};

class ClickRoadTest : public ButtonTest {
protected:
  void SetUp() override {
    ButtonTest::SetUp();
    _previousWorld = GWorld;
    // The global world is exchanged for the fixture's own, so the variables set by the handlers
    // can be read from its mission namespace and its scripts are the ones stepped.
    GWorld = &world;
  }
  void TearDown() override {
    // The old world comes back before the base teardown and before the fixture's own world is
    // destroyed, so the global never points at a dead object.
    GWorld = _previousWorld;
    ButtonTest::TearDown();
  }
  // Opens D (idd 20, with OK) as the child of P and clicks OK in one frame.
  void OpenAndClick(const std::string &buttonKeys) {
    // The handlers leave two kinds of trace: a note for the order of events, and the exit code
    // taken from their arguments, stored in a variable of its own for each of D, OK and P. Inner
    // strings use single quotes because the handler text itself stands in double quotes.
    Config(std::string("class RscP { idd = 10; onChildDestroyed = \"childCode = _this select 2;"
                       " buttonNote 'P ChildDestroyed'\"; };\n"
                       "class RscD { idd = 20; onUnload = \"unloadCode = _this select 1; buttonNote 'D Unload'\";"
                       " onMouseButtonDown = \"buttonNote 'D MouseButtonDown'\";"
                       " onMouseButtonUp = \"buttonNote 'D MouseButtonUp'\";"
                       " class controls { class OK { type = 1; idc = 1; x = 0.4; y = 0.4; w = 0.2; h = 0.1;"
                       " text = \"OK\"; action = \"clicked = true; buttonNote 'action'\";") +
           ButtonSounds +
           " onMouseButtonDown = \"buttonNote 'OK MouseButtonDown'\";"
           " onMouseButtonUp = \"buttonNote 'OK MouseButtonUp'\";"
           " onButtonDown = \"buttonNote 'OK ButtonDown'\";"
           " onDestroy = \"destroyCode = _this select 1; buttonNote 'OK Destroy'\"; " +
           buttonKeys + " }; }; };\n");
    parent = new NotingDisplay("P");
    parent->LoadDisplayResource("RscP");
    child = new NotingDisplay("D");
    child->LoadDisplayResource("RscD");
    parent->SetChild(child);
    // An empty code block is evaluated only to get a code value the script can be built from. The
    // cast below relies on the result being of that type.
    GameValue code = GlobalGameState().Evaluate("{}");
    vm = new BudgetVM(GlobalGameState(), *static_cast<GameDataCode *>(code.GetData()), GameValue(), nullptr);
    world.AddScriptVM(vm, false);
    Clear();
    // OK spans 0.4 to 0.6 across and 0.4 to 0.5 down, so the centre at 0.5, 0.5 lies on its lower
    // edge, which has to count as inside for the click to land.
    GInput().cursorX = GInput().cursorY = 0;  // the centre: over OK
    // The frame is advanced before the button events are fed, so press and release both belong to
    // the one frame simulated below.
    GInput().NextFrame();
    GInput().FeedMouseButton(0, true);
    GInput().FeedMouseButton(0, false);
    // The parent is simulated, not the child: the click has to find its way down to D and OK from
    // there.
    parent->SimulateHUD(nullptr);
  }
  // Members are destroyed in reverse order, so the world, declared first, outlives the script and
  // the displays declared after it.
  World world;
  // These references keep D alive after P has let it go, so its exit code can still be read once
  // it has closed.
  Ref<NotingDisplay> parent, child;
  Ref<BudgetVM> vm;

private:
  World *_previousWorld = nullptr;
};

TEST_F(ClickRoadTest, OneClickClosesTheDisplay) {
  OpenAndClick("");
  // Mouse events reach the display before its control. On release the action runs first, then the
  // display hears of the click and closes: it unloads, its control is destroyed, and the parent
  // learns of it, by script handler before method. The last entry carries D's idd 20 and exit code
  // 1, the same number as OK's idc.
  EXPECT_EQ(log, (Log{"D MouseButtonDown", "OK MouseButtonDown", "OK ButtonDown", "D MouseButtonUp",
                      "OK MouseButtonUp", "action", "D OnButtonClicked 1", "D Unload", "OK Destroy",
                      "P ChildDestroyed", "P OnChildDestroyed 20 1"}));
  for (const char *code : {"unloadCode", "destroyCode", "childCode"})
    EXPECT_FLOAT_EQ(GlobalGameState().VarGet(code, world.GetMissionNamespace()).GetScalar(), 1) << code;
  Log played = Played();
  // The cursor also comes to rest over OK in this frame, which can play the enter sound. Those
  // entries are taken out so that only push before click is judged.
  played.erase(std::remove(played.begin(), played.end(), "enter.wss"), played.end());
  EXPECT_EQ(played, (Log{"push.wss", "click.wss"}));
  EXPECT_TRUE(GlobalGameState().VarGet("clicked", world.GetMissionNamespace()).GetBool());
  EXPECT_EQ(vm->budgets.size(), 1u) << "the world's scripts step once after the action";
  // The check accepts budgets from 0 to 0.006. The guard is needed because the expectation above
  // does not stop the test when the list is empty.
  if (!vm->budgets.empty()) EXPECT_NEAR(vm->budgets[0], 0.003f, 0.003f);
  EXPECT_EQ(child->GetExitCode(), 1);
  EXPECT_EQ(parent->GetChild(), nullptr);
}

TEST_F(ClickRoadTest, AClickHandlerThatAnswersTrueKeepsTheDisplayOpen) {
  OpenAndClick("onButtonClick = \"true\";");
  // Here -1 stands for a display that has not been closed, against the 1 of the test before.
  EXPECT_EQ(child->GetExitCode(), -1);
  EXPECT_EQ(parent->GetChild(), child.GetRef());
  // Only the absence of this note is checked: the handler's true ends the click before it reaches
  // the display's method.
  EXPECT_EQ(std::count(log.begin(), log.end(), "D OnButtonClicked 1"), 0);
}

// ---- input ----

TEST_F(ButtonTest, ButtonInput) {
  struct Step {
    enum Op { KeyDown, KeyUp, ShortcutDown, ShortcutUp, MouseDown, MouseUp, Kill, Disable } op;
    int32_t key = 0;
    float x = 0, y = 0;
  };
  // The rows pin the rules of a press. A repeated key down is answered but pushes only once; a
  // Return release without a press is answered but does nothing; a press with one accepted key may
  // be ended by another, as with 0x50000 and 0x50008. A release outside gives ButtonUp and the
  // escape sound in place of ButtonClick and the click sound.
  struct Case {
    const char *what;
    std::vector<Step> steps;
    std::vector<bool> answers;  // of the key and shortcut steps, in order
    Log events;
    Log sounds;
    // Losing the focus ends a press without ButtonUp and without a sound, so this flag has to be
    // checked apart from the events.
    bool pressedAfter;
  } cases[] = {
      {"Return down, again, up",
       {{Step::KeyDown, 28}, {Step::KeyDown, 28}, {Step::KeyUp, 28}},
       {true, true, true},
       {"ButtonDown", "ButtonClick"},
       {"push.wss", "click.wss"},
       false},
      {"Return up without a press", {{Step::KeyUp, 28}}, {true}, {}, {}, false},
      {"an other key", {{Step::KeyDown, 30}, {Step::KeyUp, 30}}, {false, false}, {}, {}, false},
      {"controller A and Start", {{Step::KeyDown, 0x50000}, {Step::KeyUp, 0x50008}}, {true, true},
       {"ButtonDown", "ButtonClick"}, {"push.wss", "click.wss"}, false},
      {"shortcuts on a disabled button",
       {{Step::Disable}, {Step::ShortcutDown}, {Step::ShortcutUp}},
       {false, false},
       {},
       {},
       false},
      {"shortcut down and up", {{Step::ShortcutDown}, {Step::ShortcutUp}}, {true, true}, {"ButtonDown", "ButtonClick"},
       {"push.wss", "click.wss"}, false},
      {"mouse press, release outside",
       {{Step::MouseDown, 0, 0.2f, 0.12f}, {Step::MouseUp, 0, 0.9f, 0.9f}},
       {},
       {"ButtonDown", "ButtonUp"},
       {"push.wss", "escape.wss"},
       false},
      {"mouse press, release inside", {{Step::MouseDown, 0, 0.2f, 0.12f}, {Step::MouseUp, 0, 0.2f, 0.12f}}, {},
       {"ButtonDown", "ButtonClick"}, {"push.wss", "click.wss"}, false},
      {"pressed, then the focus goes", {{Step::KeyDown, 57}, {Step::Kill}}, {true}, {"ButtonDown", "KillFocus"},
       {"push.wss"}, false},
      {"pressed", {{Step::KeyDown, 156}}, {true}, {"ButtonDown"}, {"push.wss"}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each row gets a new button, so neither a press left open nor the disabled state carries over
    // to the next one.
    Ref<CButton> button = Make<CButton>(CTButton, ButtonSounds);
    Clear();
    std::vector<bool> answers;
    for (const Step &step : c.steps) {
      switch (step.op) {
      case Step::KeyDown: answers.push_back(button->OnKeyDown(step.key)); break;
      case Step::KeyUp: answers.push_back(button->OnKeyUp(step.key)); break;
      case Step::ShortcutDown: answers.push_back(button->OnShortcutDown()); break;
      case Step::ShortcutUp: answers.push_back(button->OnShortcutUp()); break;
      case Step::MouseDown: button->OnLButtonDown(step.x, step.y); break;
      case Step::MouseUp: button->OnLButtonUp(step.x, step.y); break;
      case Step::Kill: button->KillFocus(); break;
      case Step::Disable: button->EnableCtrl(false); break;
      }
    }
    EXPECT_EQ(answers, c.answers);
    EXPECT_EQ(log, c.events);
    EXPECT_EQ(Played(), c.sounds);
    EXPECT_EQ(button->IsPressed(), c.pressedAfter);
  }
  Ref<CButton> button = Make<CButton>(CTButton, ButtonSounds);
  Clear();
  button->OnMouseEnter(0.2f, 0.12f);
  EXPECT_EQ(Played(), (Log{"enter.wss"}));
}

TEST_F(ButtonTest, ActiveTextInput) {
  // Style 0x40 makes the whole rectangle count as the text, as ActiveTextIsInside shows with 0x42,
  // so the point pressed below does not depend on how wide "Go" is.
  Ref<CActiveText> text = Make<CActiveText>(CTActiveText, std::string("text = \"Go\"; style = 0x40;") + ButtonSounds);
  Clear();
  EXPECT_TRUE(text->OnKeyDown(57));
  EXPECT_TRUE(text->OnKeyUp(57));
  EXPECT_EQ(log, (Log{"ButtonDown", "ButtonClick"}));
  EXPECT_EQ(Played(), (Log{"push.wss", "click.wss"}));
  Clear();
  // This differs from CButton, where a lone release of Return is answered true but gives no event.
  EXPECT_TRUE(text->OnKeyUp(28)) << "a release clicks without a press";
  EXPECT_EQ(log, (Log{"ButtonClick"}));
  EXPECT_FALSE(text->OnKeyDown(30));
  Clear();
  text->OnLButtonDown(0.2f, 0.12f);
  text->OnLButtonUp(0.9f, 0.9f);
  EXPECT_EQ(log, (Log{"ButtonDown", "ButtonUp"}));
  EXPECT_EQ(Played(), (Log{"push.wss", "escape.wss"}));
  text->EnableCtrl(false);
  // The log is cleared after the control is disabled, so a note caused by the disabling itself
  // would not be taken for an answer to the keys.
  Clear();
  EXPECT_FALSE(text->OnKeyDown(57));
  EXPECT_FALSE(text->OnKeyUp(57));
  EXPECT_FALSE(text->OnShortcutDown());
  EXPECT_FALSE(text->OnShortcutUp());
  EXPECT_TRUE(log.empty());
}

// The container whose button clicks the test notes.
class ClickTarget : public ControlsContainer {
public:
  // The click is noted and not passed on to the base class, so nothing else follows from it.
  void OnButtonClicked(int32_t idc) override { clicks.push_back(idc); }
  std::vector<int32_t> clicks;
};

// The command function below can reach the container only through a global. It is set to null
// after the delete, which also lets the test see that the action really ran.
ClickTarget *GClosingTarget = nullptr;
GameValue CloseClickTarget(GameState *, const GameValue &) {
  delete GClosingTarget;
  GClosingTarget = nullptr;
  return GameValue();
}

TEST_F(ButtonTest, TheClickOutlivesAnActionThatReleasesTheButton) {
  // The action lets the container go: the click goes on through its own
  // reference to the button and reaches no container.
  auto *target = new ClickTarget;
  Ref<CButton> button = Make<CButton>(CTButton, "action = \"buttonNote 'action'\";");
  target->AddControl(button);
  CButton *raw = button.GetRef();
  // With the test's own reference gone, the container is the one that keeps the button alive, and
  // deleting it within the action drops that reference too. The raw pointer owns nothing and must
  // not be used once the release has returned.
  button = nullptr;
  // The game state is global, so the command is registered once per process, even when the test is
  // run repeatedly in it.
  static bool registered = false;
  if (!registered) {
    registered = true;
    GlobalGameState().NewFunction(
        MakeUnaryCommandRow(GameNothing, "buttonTestClose", CloseClickTarget, GameString, "text"));
  }
  GClosingTarget = target;
  // This replaces the action from the config. The note comes first, then the command that deletes
  // the container in the middle of the click.
  raw->SetAction(RString("buttonNote 'action'; buttonTestClose ''"));
  raw->OnLButtonDown(0.2f, 0.12f);
  raw->OnLButtonUp(0.2f, 0.12f);
  EXPECT_EQ(GClosingTarget, nullptr) << "the action closed the container";
  // ButtonClick stands after the action, so the button went on working after its container was
  // gone.
  EXPECT_EQ(log, (Log{"ButtonDown", "action", "ButtonClick"}));
}

TEST_F(ButtonTest, ConstructorKeys) {
  struct Case {
    const char *keys;
    // The speed is pi divided by the period: the default of 0.5 gives about 6.283 and a period of
    // 2 about 1.571. Zero and negative periods give 0, which means no blinking and avoids a
    // division by zero.
    float speed;
  } cases[] = {{"", 3.14159265f / 0.5f}, {"period = 2;", 3.14159265f / 2}, {"period = 0;", 0}, {"period = -1;", 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_NEAR(Make<CButton>(CTButton, c.keys)->GetBlinkSpeed(), c.speed, 1e-5f);
  }
  // Without an action a click runs no script and steps no scripts.
  World world;
  World *previous = GWorld;
  GWorld = &world;
  GameValue code = GlobalGameState().Evaluate("{}");
  Ref<BudgetVM> vm = new BudgetVM(GlobalGameState(), *static_cast<GameDataCode *>(code.GetData()), GameValue(), nullptr);
  world.AddScriptVM(vm, false);
  Ref<CButton> button = Make<CButton>(CTButton, "");
  EXPECT_EQ(button->GetAction().GetLength(), 0);
  Clear();
  button->OnLButtonDown(0.2f, 0.12f);
  button->OnLButtonUp(0.2f, 0.12f);
  EXPECT_EQ(log, (Log{"ButtonDown", "ButtonClick"}));
  // In OneClickClosesTheDisplay the same kind of script is stepped once after an action; with an
  // empty action the list has to stay empty.
  EXPECT_TRUE(vm->budgets.empty());
  // The world is local, so the global must be put back before the function ends. An ASSERT placed
  // above would return early on failure and skip this line.
  GWorld = previous;
}

// ---- drawing ----

constexpr const char *DrawKeys =
    "text = \"OK\"; sizeEx = 0.04; colorText[] = {1, 1, 1, 1}; colorDisabled[] = {0.5, 0.5, 0.5, 1};"
    " colorBackground[] = {0, 0, 1, 1}; colorBackgroundActive[] = {0, 1, 0, 1};"
    " colorBackgroundDisabled[] = {0.2, 0.2, 0.2, 1}; colorFocused[] = {1, 0, 0, 1};"
    " colorShadow[] = {0, 0, 0, 1}; colorBorder[] = {1, 1, 0, 1}; offsetY = 0.01;"
    " offsetPressedX = 0.005; offsetPressedY = 0.01;";

TEST_F(ButtonTest, ButtonDrawing) {
  // Packed colours hold alpha, red, green and blue from the high byte down. The grey comes from
  // 0.2 * 255 = 51, which is 0x33 in each channel.
  const uint32_t blue = 0xFF0000FFu, green = 0xFF00FF00u, grey = 0xFF333333u;
  // The half tones are computed with the same colour class, so the test does not fix how 0.5 is
  // rounded to a byte.
  const uint32_t halfGrey = PackedColor(Color(0.5f, 0.5f, 0.5f, 1)).Value();
  const uint32_t halfBlue = PackedColor(blue).ModAlpha(0.5f).Value();
  const uint32_t halfWhite = PackedColor(0xFFFFFFFFu).ModAlpha(0.5f).Value();
  struct Case {
    const char *what;
    const char *keys;
    enum State { Idle, Over, Pressed, Disabled, DisabledPressed } state;
    bool shadow;
    // A positive border lies left of the box: it starts at 0.1 - 0.01 = 0.09 and is 0.01 + 0.005 =
    // 0.015 wide, reaching to the shadow's left edge. With an offset of -0.02 that width would be
    // -0.01, so no strip is drawn. A negative border starts at the right edge, 0.1 + 0.25 = 0.35,
    // and is 0.01 wide.
    float stripX, stripW;  // -1: no strip
    // A press moves the box by the pressed offsets, from 0.1, 0.1 to 0.105, 0.11, but a disabled
    // button stays in place even when it was pressed before.
    float boxX, boxY;
    uint32_t box, text;
    // "OK" is 0.02 wide and the side margin is 0.008. Left gives 0.108, right 0.35 - 0.02 - 0.008
    // = 0.322, and centred 0.1 + 0.23 / 2 = 0.215.
    float textX;  // -1: not checked
    float alpha = 1;
  } cases[] = {
      {"idle", "", Case::Idle, true, -1, 0, 0.1f, 0.1f, blue, 0xFFFFFFFFu, -1},
      {"mouse over", "", Case::Over, true, -1, 0, 0.1f, 0.1f, green, 0xFFFFFFFFu, -1},
      {"pressed", "", Case::Pressed, true, -1, 0, 0.105f, 0.11f, blue, 0xFFFFFFFFu, -1},
      {"disabled", "", Case::Disabled, false, -1, 0, 0.1f, 0.1f, grey, halfGrey, -1},
      {"disabled and pressed", "", Case::DisabledPressed, false, -1, 0, 0.1f, 0.1f, grey, halfGrey, -1},
      {"border on the left", "borderSize = 0.01;", Case::Idle, true, 0.09f, 0.015f, 0.1f, 0.1f, blue, 0xFFFFFFFFu, -1},
      {"border on the right", "borderSize = -0.01;", Case::Pressed, true, 0.35f, 0.01f, 0.105f, 0.11f, blue,
       0xFFFFFFFFu, -1},
      {"border eaten by the offset", "borderSize = 0.01; offsetX = -0.02;", Case::Idle, true, -1, 0, 0.1f, 0.1f, blue,
       0xFFFFFFFFu, -1},
      {"left caption", "style = 3;", Case::Idle, true, -1, 0, 0.1f, 0.1f, blue, 0xFFFFFFFFu, 0.108f},
      {"right caption", "style = 1;", Case::Idle, true, -1, 0, 0.1f, 0.1f, blue, 0xFFFFFFFFu, 0.1f + 0.25f - 0.02f - 0.008f},
      {"centred caption", "style = 2;", Case::Idle, true, -1, 0, 0.1f, 0.1f, blue, 0xFFFFFFFFu, 0.1f + (0.25f - 0.02f) / 2},
      {"half alpha", "", Case::Idle, true, -1, 0, 0.1f, 0.1f, halfBlue, halfWhite, -1, 0.5f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The usual offset is added only when the row brings none of its own, so the key appears once.
    // An empty string here therefore means the row's -0.02 is in force.
    const std::string offset = std::string(c.keys).find("offsetX") == std::string::npos ? " offsetX = 0.005;" : "";
    const float offsetX = offset.empty() ? -0.02f : 0.005f;
    Ref<CButton> button = Make<CButton>(CTButton, std::string(DrawKeys) + offset + c.keys);
    if (c.state == Case::Over) button->OnMouseMove(0.2f, 0.12f);
    // The press comes before the disabling, so the last state is a button that was already held
    // down when it became disabled.
    if (c.state == Case::Pressed || c.state == Case::DisabledPressed) button->OnKeyDown(28);
    if (c.state == Case::Disabled || c.state == Case::DisabledPressed) button->EnableCtrl(false);
    viewport.calls.clear();
    button->Draw(&viewport, c.alpha);
    std::vector<const Call *> quads;
    for (const Call &call : viewport.calls)
      if (call.kind == uitest::RecordingViewport::Picture) quads.push_back(&call);
    // This index walks the quads in drawing order: shadow if expected, strip if expected, then the
    // box. A quad that is missing or out of order shows up at its place.
    size_t at = 0;
    if (c.shadow) {
      ASSERT_GT(quads.size(), at);
      // Quads are recorded in whole pixels of an 800 x 600 screen. With an offset of 0.005 the
      // shadow starts at 800 * 0.105 = 84 and 600 * 0.11 = 66, and it stays there when the box is
      // pressed.
      EXPECT_EQ(quads[at]->rect.x, std::nearbyint(800 * (0.1f + offsetX)));
      EXPECT_EQ(quads[at]->rect.y, std::nearbyint(600 * 0.11f));
      EXPECT_EQ(quads[at]->rect.w, 200);
      EXPECT_EQ(quads[at]->colors.a, PackedColor(0xFF000000u).ModAlpha(c.alpha).Value());
      ++at;
    }
    if (c.stripX >= 0) {
      ASSERT_GT(quads.size(), at);
      EXPECT_EQ(quads[at]->rect.x, std::nearbyint(800 * c.stripX));
      EXPECT_EQ(quads[at]->rect.w, std::nearbyint(800 * c.stripW));
      // The strip is a little shorter than the box: the same margin is left off at the top and at
      // the bottom, so the height loses it twice. The top is 61.25 pixels, rounded to 61.
      EXPECT_EQ(quads[at]->rect.y, std::nearbyint(600 * (0.1f + 0.0020833334f)));
      EXPECT_EQ(quads[at]->rect.h, std::nearbyint(600 * (0.05f - 0.004166667f)));
      EXPECT_EQ(quads[at]->colors.a, 0xFFFFFF00u);
      ++at;
    }
    ASSERT_EQ(quads.size(), at + 1) << "then the box, and nothing more";
    EXPECT_EQ(quads[at]->rect.x, std::nearbyint(800 * c.boxX));
    EXPECT_EQ(quads[at]->rect.y, std::nearbyint(600 * c.boxY));
    EXPECT_EQ(quads[at]->rect.w, 200);
    EXPECT_EQ(quads[at]->rect.h, 30);
    EXPECT_EQ(quads[at]->colors.a, c.box);
    const Call *text = FirstOf(uitest::RecordingViewport::Text);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "OK");
    EXPECT_EQ(text->c0.Value(), c.text);
    // The caption is centred in the height and moves with the box: 0.1 + 0.005 = 0.105 at rest,
    // 0.115 when pressed.
    EXPECT_FLOAT_EQ(text->from.y, c.boxY + (0.05f - 0.04f) / 2);
    EXPECT_FLOAT_EQ(text->clip.x, c.boxX);
    if (c.textX >= 0) EXPECT_NEAR(text->from.x, c.textX, 1e-6f);
  }
}

TEST_F(ButtonTest, Blinking) {
  const std::string keys = std::string(DrawKeys) + " colorFocused2[] = {0, 0, 1, 1}; colorBackground[] = {0, 1, 0, 1};";
  const PackedColor red(0xFFFF0000u), blue(0xFF0000FFu), green(0xFF00FF00u);
  // The colours are mixed as unpacked values and packed once at the end, so rounding happens only
  // once.
  const PackedColor redBlue(UnpackColor(red) * 0.5f + UnpackColor(blue) * 0.5f);
  struct Case {
    const char *what;
    const char *keys;
    // Times are in milliseconds. The default speed is 2 pi per second, so 250 ms is a quarter turn
    // with both colours in equal parts, and 500 ms a half turn with red alone. 0x7FFFFF06 and
    // 0xFFFFFF06 lie 250 before 0x80000000 and before the wrap to 0, so the elapsed time has to
    // come out as 250 there too.
    uint32_t start, now;
    PackedColor color;
  } cases[] = {
      {"at the start", "", 0, 0, blue},
      {"a quarter period on", "", 0, 250, redBlue},
      {"half a period on", "", 0, 500, red},
      {"across the sign change", "", 0x7FFFFF06u, 0x80000000u, redBlue},
      {"across the wrap", "", 0xFFFFFF06u, 0, redBlue},
      {"period 0", "period = 0;", 0, 250, blue},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The clock is set before the button is made, because blinking is counted from its
    // construction; the second setting moves time on. The cast stores the upper half of the range
    // as negative numbers.
    Glob().uiTime = int32_t(c.start);
    Ref<CButton> button = Make<CButton>(CTButton, keys + c.keys);
    Glob().uiTime = int32_t(c.now);
    EXPECT_EQ(button->GetBlinkColor().Value(), c.color.Value());
  }
  Glob().uiTime = 0;
  Ref<CButton> plain = Make<CButton>(CTButton, DrawKeys);
  Glob().uiTime = 500;
  EXPECT_EQ(plain->GetBlinkColor().Value(), red.Value());
  Glob().uiTime = 0;
  EXPECT_EQ(plain->GetBlinkColor().Value(), blue.Value()) << "without colorFocused2: colorBackground";
  ASSERT_TRUE(plain->SetFocus());
  viewport.calls.clear();
  plain->Draw(&viewport, 1);
  // Starting from index 1 passes over the shadow, which is drawn first, so the quad found is the
  // box.
  EXPECT_EQ(FirstOf(uitest::RecordingViewport::Picture, 1)->colors.a, blue.Value()) << "the focused box blinks";
  (void)green;
}

// ---- the clickable text ----

TEST_F(ButtonTest, ActiveTextIsInside) {
  // "Play" is 0.04 wide (0.01 per character), centred in 0.1 .. 0.35.
  Ref<CActiveText> text = Make<CActiveText>(CTActiveText, "text = \"Play\"; sizeEx = 0.04; style = 2;");
  // The text covers 0.205 to 0.245 across and 0.105 to 0.145 down. The points below lie 0.001
  // inside two opposite corners; the one at 0.195 is inside the control's rectangle but beside the
  // text.
  const float left = 0.1f + (0.25f - 0.04f) / 2, top = 0.1f + (0.05f - 0.04f) / 2;
  EXPECT_TRUE(text->IsInside(left + 0.001f, top + 0.001f));
  EXPECT_TRUE(text->IsInside(left + 0.039f, top + 0.039f));
  EXPECT_FALSE(text->IsInside(left - 0.01f, 0.12f)) << "beside the text";
  EXPECT_FALSE(text->IsInside(0.5f, 0.12f)) << "outside the rectangle";
  // 0x42 is the centred style 2 with 0x40 added. With that bit a point near the rectangle's corner
  // counts, far from the text itself.
  Ref<CActiveText> whole = Make<CActiveText>(CTActiveText, "text = \"Play\"; sizeEx = 0.04; style = 0x42;");
  EXPECT_TRUE(whole->IsInside(0.101f, 0.101f));
  // A text without characters has no width, so no point can lie on it, not even one inside the
  // rectangle.
  Ref<CActiveText> empty = Make<CActiveText>(CTActiveText, "text = \"\"; sizeEx = 0.04;");
  EXPECT_FALSE(empty->IsInside(0.2f, 0.12f));

  Ref<texttest::FakeTexture> picture = new texttest::FakeTexture("pic.paa", 64, 32);
  // The texture is put in the bank under its name before SetText asks for it. Once it is found,
  // the whole rectangle counts as inside; a name that is not found leaves nothing to hit.
  engine.textBank.textures["pic.paa"] = picture.GetRef();
  Ref<CActiveText> pictured = Make<CActiveText>(CTActiveText, "text = \"\"; style = 0x30;");
  EXPECT_FALSE(pictured->IsInside(0.2f, 0.12f));
  pictured->SetText("pic.paa");
  EXPECT_EQ(pictured->GetPicture(), picture.GetRef());
  EXPECT_TRUE(pictured->IsInside(0.101f, 0.101f));
  pictured->SetText("missing.paa");
  EXPECT_FALSE(pictured->IsInside(0.2f, 0.12f));
}

// A container whose focused control cannot be default.
class FocusHolder : public ControlsContainer {};

TEST_F(ButtonTest, ActiveTextDrawing) {
  const uint32_t white = 0xFFFFFFFFu;
  const std::string keys = "text = \"Play\"; sizeEx = 0.04; color[] = {1, 1, 1, 1}; colorActive[] = {1, 0, 0, 1};";
  struct Case {
    const char *what;
    const char *keys;
    enum State { Idle, Focused, Default, Disabled } state;
    bool underline;
    uint32_t color;
    // The underline has the full text colour for the focused control and half its alpha for the
    // default one. A disabled text keeps a quarter of its alpha and has no line.
    uint32_t lineColor;
  } cases[] = {
      {"idle", "", Case::Idle, false, white, 0},
      {"focused", "", Case::Focused, true, white, white},
      {"default", "default = 1;", Case::Default, true, white, PackedColor(white).ModAlpha(0.5f).Value()},
      {"disabled", "", Case::Disabled, false, PackedColor(white).ModAlpha(0.25f).Value(), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Focus and default are set through a container, so each row has its own. It is declared
    // before the text's reference and is still alive while the text is drawn.
    FocusHolder holder;
    Ref<CActiveText> text = Make<CActiveText>(CTActiveText, keys + c.keys);
    holder.AddControl(text);
    if (c.state == Case::Focused) ASSERT_TRUE(holder.FocusCtrl(text.GetRef()));
    if (c.state == Case::Default) holder.SetDefault(text.GetRef());
    if (c.state == Case::Disabled) text->EnableCtrl(false);
    viewport.calls.clear();
    text->Draw(&viewport, 1);
    const Call *line = FirstOf(uitest::RecordingViewport::Line);
    ASSERT_EQ(line != nullptr, c.underline);
    const float tx = 0.1f + 0.008f;
    if (line) {
      EXPECT_EQ(line->c0.Value(), c.lineColor);
      // Lines are recorded in pixels and texts in screen fractions, hence the factors. The line
      // runs from 0.108 * 800 = 86.4 to 0.148 * 800 = 118.4, at 0.15 * 600 = 90, the lower edge of
      // the control.
      EXPECT_FLOAT_EQ(line->from.x, tx * 800);
      EXPECT_FLOAT_EQ(line->to.x, (tx + 0.04f) * 800);
      EXPECT_FLOAT_EQ(line->from.y, 0.15f * 600);
    }
    const Call *drawn = FirstOf(uitest::RecordingViewport::Text);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->c0.Value(), c.color);
    EXPECT_FLOAT_EQ(drawn->from.x, tx);
    EXPECT_FALSE(drawn->vertical);
  }

  Ref<CActiveText> shadowed = Make<CActiveText>(CTActiveText, keys + "style = 0x100;");
  viewport.calls.clear();
  shadowed->Draw(&viewport, 0.5f);
  // The control is neither focused nor default, so the shadow and the text are the only calls,
  // without an underline.
  ASSERT_EQ(viewport.calls.size(), 2u);
  EXPECT_EQ(viewport.calls[0].c0.Value(), PackedColor(0xFF000000u).ModAlpha(0.5f).Value()) << "the black copy first";
  // The shadow's shift grows with the text size: for 0.04 it is 0.003 to the right and 0.004 down.
  EXPECT_FLOAT_EQ(viewport.calls[0].from.x, viewport.calls[1].from.x + 0.075f * 0.04f);
  EXPECT_FLOAT_EQ(viewport.calls[0].from.y, viewport.calls[1].from.y + 0.1f * 0.04f);

  FocusHolder holder;
  Ref<CActiveText> vertical = Make<CActiveText>(CTActiveText, keys + "style = 8;");
  holder.AddControl(vertical);
  ASSERT_TRUE(holder.FocusCtrl(vertical.GetRef()));
  viewport.calls.clear();
  vertical->Draw(&viewport, 1);
  const Call *line = FirstOf(uitest::RecordingViewport::Line);
  ASSERT_NE(line, nullptr);
  EXPECT_FLOAT_EQ(line->from.x, 0.1f * 800) << "along the left edge";
  EXPECT_FLOAT_EQ(line->from.y, 0.1f * 600);
  // For vertical text the line runs down for the length of the text, from pixel 60 to 84, and
  // starts without the 0.008 side margin.
  EXPECT_FLOAT_EQ(line->to.y, (0.1f + 0.04f) * 600);
  EXPECT_TRUE(FirstOf(uitest::RecordingViewport::Text)->vertical);

  FocusHolder empty;
  Ref<CActiveText> outline = Make<CActiveText>(CTActiveText, "text = \"\"; default = 1; color[] = {1, 1, 1, 1};");
  empty.AddControl(outline);
  empty.SetDefault(outline.GetRef());
  viewport.calls.clear();
  outline->Draw(&viewport, 1);
  // With no text to underline, the default mark becomes an outline of the whole control. The count
  // is asserted because the loop below indexes four calls.
  ASSERT_EQ(viewport.calls.size(), 4u);
  const float x0 = 80, y0 = 60, x1 = 280, y1 = 90;
  // The outline is one closed path in which each line starts where the last one ended: down the
  // left side, along the bottom, up the right side and back along the top.
  const float corners[4][4] = {{x0, y0, x0, y1}, {x0, y1, x1, y1}, {x1, y1, x1, y0}, {x1, y0, x0, y0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(viewport.calls[i].from.x, corners[i][0]);
    EXPECT_FLOAT_EQ(viewport.calls[i].from.y, corners[i][1]);
    EXPECT_FLOAT_EQ(viewport.calls[i].to.x, corners[i][2]);
    EXPECT_FLOAT_EQ(viewport.calls[i].to.y, corners[i][3]);
  }
}

TEST_F(ButtonTest, ActiveTextPictureKeepsItsProportions) {
  Ref<texttest::FakeTexture> picture = new texttest::FakeTexture("pic.paa", 64, 64);
  engine.textBank.textures["pic.paa"] = picture.GetRef();
  // 0x830 is the picture style 0x30 with 0x800 added; the texture is square while the control is
  // not, so stretching it would show in the sizes below.
  Ref<CActiveText> text = Make<CActiveText>(CTActiveText, "text = \"\"; style = 0x830; color[] = {1, 1, 1, 1};");
  viewport.calls.clear();
  text->Draw(&viewport, 1);
  EXPECT_TRUE(viewport.calls.empty()) << "no picture yet";
  text->SetText("pic.paa");
  text->Draw(&viewport, 1);
  ASSERT_EQ(viewport.calls.size(), 1u);
  // 200 x 30 pixels: a square picture becomes 30 x 30, centred across.
  const Call &quad = viewport.calls[0];
  EXPECT_EQ(quad.texture, picture.GetRef());
  // The height limits the picture to 30 pixels, and the 170 left over are shared by both sides: 80
  // + 170 / 2 = 165.
  EXPECT_EQ(quad.rect.x, 165);
  EXPECT_EQ(quad.rect.y, 60);
  EXPECT_EQ(quad.rect.w, 30);
  EXPECT_EQ(quad.rect.h, 30);
  EXPECT_EQ(quad.colors.a, 0xFFFFFFFFu);
}

} // namespace
