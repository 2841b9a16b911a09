// Displays: loading from resource classes written by the tests, the
// factories, the chain of child displays and message boxes, drawing, keys,
// the chain's queries, the busy indicator and the display event handlers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Es/Framework/appFrame.hpp"
#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "Es/Framework/errorCapture.hpp"
#include "lib/Ui/controlFactory.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/progressDisplay.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace displaytest {

using Log = std::vector<std::string>;
// Null outside a running test: SetUp points it at the fixture's log and TearDown clears it, so
// DisplayNote drops lines written by displays or controls at other times.
Log *GDisplayLog = nullptr;
// Read on each CanBeDefault call, so a test may change it between two loads. SetUp sets it back to
// true, which keeps one test's change out of the next.
bool GButtonCanBeDefault = true;

void DisplayNote(const std::string &line) {
  if (GDisplayLog) GDisplayLog->push_back(line);
}

// The frame's lines; error messages also reach the innermost capture scope,
// as the engine's frame does.
class DisplayFrame : public AppFrameFunctions {
public:
  // Installs itself as the global frame and remembers the one it replaced. Instances must
  // therefore be destroyed in the reverse order of their construction, or a stale pointer is put
  // back.
  DisplayFrame() : _previous(GFrameFunctions) { GFrameFunctions = this; }
  ~DisplayFrame() override { GFrameFunctions = _previous; }
  void LogLine(const char *format, va_list argptr) override {
    char buffer[1024];
    // A message longer than 1023 characters is cut to fit, so Count cannot find text beyond that
    // point.
    std::vsnprintf(buffer, sizeof buffer, format, argptr);
    lines.push_back(buffer);
  }
  void ErrorMessage(const char *format, va_list argptr) override {
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format, argptr);
    lines.push_back(buffer);
    if (GErrorCapture) GErrorCapture->Add(new ErrorInfoMessage(RString(buffer)));
  }
  // The level is dropped, so errors of every level land in the same list and reach the same
  // capture scope.
  void ErrorMessageLevel(int32_t, const char *format, va_list argptr) override { ErrorMessage(format, argptr); }
  int32_t AppTimeMs() override { return now; }
  // A clock that moves only when a test assigns it, which lets a test check a delay to the exact
  // millisecond.
  int32_t now = 1000;
  // Counts the lines that contain the text, not its occurrences: a line holding it twice still
  // adds one.
  int Count(const std::string &text) const {
    return int(std::count_if(lines.begin(), lines.end(),
                             [&](const std::string &line) { return line.find(text) != std::string::npos; }));
  }
  std::vector<std::string> lines;

private:
  AppFrameFunctions *_previous;
};

// The test's control classes for types 0 (disabled), 1 (button-like) and 2.
class TestStatic : public Control {
public:
  TestStatic(ControlsContainer *parent, int32_t type, int32_t idc, const ParamEntry &cls)
      : Control(parent, type, cls) {
    _idc = idc;
    DisplayNote("built " + std::to_string(type) + ":" + std::to_string(idc));
  }
  void Draw(UIViewport *, float) override { DisplayNote("draw " + std::to_string(GetIDC())); }
  // With the flag cleared no control accepts being the default, which forces a loading display to
  // choose its focus some other way.
  bool CanBeDefault() const override { return GetType() == CTButton && GButtonCanBeDefault; }
  bool IsReadyToDraw() const override { return ready; }
  bool ready = true;
};
// A creator receives no type argument, so the type is baked in as a template parameter and each
// registered type gets its own function. Type 0 is disabled here so that it is passed over when a
// display looks for a control to focus.
template <int32_t Type> Control *CreateTest(ControlsContainer *parent, int32_t idc, const ParamEntry &cls) {
  auto *control = new TestStatic(parent, Type, idc, cls);
  if (Type == CTStatic) control->EnableCtrl(false);
  return control;
}

// Overrides note their call before forwarding to Display, so the log keeps the outer call ahead of
// whatever it triggers. OnRootClosed, OnChar and OnTextCommand do not forward at all, so the base
// behaviour for those three is absent in these tests.
class TestDisplay : public Display {
public:
  explicit TestDisplay(const char *name) : _name(name) {}
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override {
    DisplayNote(_name + " OnChildDestroyed " + std::to_string(idd) + " " + std::to_string(exitCode));
    Display::OnChildDestroyed(idd, exitCode);
  }
  void OnRootClosed(int32_t exitCode) override { DisplayNote(_name + " OnRootClosed " + std::to_string(exitCode)); }
  void OnSimulate(EntityAI *vehicle) override {
    DisplayNote(_name + " simulate");
    Display::OnSimulate(vehicle);
  }
  void OnDraw(EntityAI *vehicle, float alpha) override {
    DisplayNote(_name + " draw");
    Display::OnDraw(vehicle, alpha);
  }
  void DestroyMsgBox() override {
    DisplayNote(_name + " DestroyMsgBox");
    Display::DestroyMsgBox();
  }
  bool OnKeyDown(int32_t key) override {
    DisplayNote(_name + " OnKeyDown " + std::to_string(key));
    return Display::OnKeyDown(key);
  }
  bool OnChar(uint32_t character, uint32_t repeat, uint32_t flags) override {
    DisplayNote(_name + " OnChar");
    return true;
  }
  bool OnTextCommand(const RString &text) override {
    DisplayNote(_name + " OnTextCommand");
    return takesText;
  }
  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override {
    // Shows that a display can build a control itself, ahead of the registered creators. The odd
    // type 99 proves the path taken: the log reads "built 99:7" even when the caller asked for
    // type 1.
    if (idc == 7) {
      DisplayNote("own 7");
      return new TestStatic(this, 99, idc, cls);
    }
    return Display::OnCreateCtrl(type, idc, cls);
  }
  // A counted double for the busy indicator.
  class Busy : public IProgressDisplay {
  public:
    void Update(int32_t, int32_t, int32_t) override { ++updates; }
    void Draw(float) override { ++draws; }
    int32_t AddRef() const override { return ++count; }
    // Never deletes, because the indicators are array members of the display and not heap objects.
    // The count can therefore be read after the last reference has gone.
    int32_t Release() const override { return --count; }
    mutable int32_t count = 0;
    int updates = 0, draws = 0;
  };
  // Alternates between the two doubles: the first call hands out busy[0], the second busy[1], the
  // third busy[0] again. A replacement is thus a different object, and the release of the old one
  // can be seen.
  Ref<IProgressDisplay> CreateBusyIndicator(const RString &) override { return Ref<IProgressDisplay>(&busy[made++ % 2]); }
  Busy busy[2];
  int made = 0;
  bool takesText = false;

private:
  std::string _name;
};

class ScreenDisplayTest : public uitest::UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    GDisplayLog = &log;
    GButtonCanBeDefault = true;
    // The current creators must be saved before the three calls below replace them; otherwise
    // TearDown would put the test creators back.
    for (int type : {0, 1, 2}) _previous[type] = GetControlCreator(type);
    SetControlCreator(0, CreateTest<0>);
    SetControlCreator(1, CreateTest<1>);
    SetControlCreator(2, CreateTest<2>);
  }
  void TearDown() override {
    for (int type : {2, 1, 0}) SetControlCreator(type, _previous[type]);
    GDisplayLog = nullptr;
    UiTest::TearDown();
  }
  // OK and Cancel both claim to be the default, so a test can tell which one wins: the later, idc
  // 2.
  static const char *ControlClasses() {
    return "class Title { type = 0; idc = 10; }; class OK { type = 1; idc = 1; default = 1; };"
           " class Cancel { type = 1; idc = 2; default = 1; };";
  }
  // The controls text is pasted inside the class body, so it may be a nested class or an array of
  // names followed by the classes it names. The object without an idc is there to provoke a
  // warning.
  static std::string Screen(const std::string &controls) {
    return "class RscTest { idd = 46; enableSimulation = 0; class KeyHints { class Jump { key = 57; hint = \"Jump\"; };"
           " }; onLoad = \"loaded = 1\"; onKeyDown = \"\";\n" +
           controls +
           " class objects { class NoIdc { type = 80; }; };"
           " class controlsBackground { class Back { type = 0; idc = -1; }; }; };\n";
  }
  static std::vector<int32_t> Idcs(const ControlsContainer &display) {
    std::vector<int32_t> idcs;
    for (int i = 0; i < display.ControlCount(); ++i) idcs.push_back(display.GetControl(i)->GetIDC());
    return idcs;
  }
  Log log;
  DisplayFrame frame;

private:
  ControlCreator _previous[3] = {};
};

// ---- loading ----

TEST_F(ScreenDisplayTest, LoadsFromItsClass) {
  // The plain value foo is skipped without becoming a control, and NoType gives only a warning, so
  // three controls remain.
  Config(Screen(std::string("class controls { ") + ControlClasses() +
                " foo = 3; class NoType { idc = 5; }; };"));
  Ref<TestDisplay> display = new TestDisplay("D");
  // Added before loading, so the size of 0 checked below shows that the handler does not survive
  // LoadFromClass with this class's own onKeyDown entry.
  display->GetEventHandlers(DEKeyDown).Add("true");
  display->LoadFromClass(*(Pars() >> "RscTest"));
  EXPECT_EQ(display->GetIDD(), 46);
  EXPECT_EQ(display->GetClassName(), RString("RscTest"));
  EXPECT_FALSE(display->IsSimulationEnabled());
  EXPECT_EQ(display->GetKeyHint(57), RString("Jump"));
  EXPECT_EQ(Idcs(*display), (std::vector<int32_t>{10, 1, 2}));
  EXPECT_EQ(display->BackgroundCount(), 1);
  EXPECT_EQ(display->ObjectCount(), 0);
  EXPECT_EQ(frame.Count("Warning: no type entry inside class RscTest/controls/NoType "), 1);
  EXPECT_EQ(frame.Count("Warning: no idc entry inside class RscTest/objects/NoIdc "), 1);
  ASSERT_NE(display->GetDefault(), nullptr);
  EXPECT_EQ(display->GetDefault()->GetIDC(), 2);
  EXPECT_EQ(display->GetFocused()->GetIDC(), 2);
  EXPECT_EQ(display->GetEventHandlers(DEKeyDown).Size(), 0);
  EXPECT_EQ(display->GetEventHandlers(DELoad).Size(), 1);
  EXPECT_EQ(Var("loaded").GetText(), RString("1")) << "the Load event ran";

  // With no possible default, focus falls to the first enabled control. Title comes first but is
  // disabled, so idc 1 gets it.
  GButtonCanBeDefault = false;
  Ref<TestDisplay> second = new TestDisplay("E");
  second->LoadFromClass(*(Pars() >> "RscTest"));
  EXPECT_EQ(second->GetFocused()->GetIDC(), 1);
}

TEST_F(ScreenDisplayTest, ArrayOfNamesLoadsTheSameControls) {
  Config(Screen(std::string("controls[] = {\"Title\", \"OK\", \"Cancel\", \"Missing\", \"RscTest\"}; ") +
                ControlClasses()));
  Ref<TestDisplay> display = new TestDisplay("D");
  display->LoadFromClass(*(Pars() >> "RscTest"));
  const std::vector<int32_t> idcs = Idcs(*display);
  // Only the first three entries are compared; what the name RscTest inside its own array yields
  // is left open. The size check guards the iterator arithmetic on the next line.
  ASSERT_GE(idcs.size(), 3u);
  EXPECT_EQ(std::vector<int32_t>(idcs.begin(), idcs.begin() + 3), (std::vector<int32_t>{10, 1, 2}));
  EXPECT_EQ(frame.Count("No entry 'config.cpp/RscTest.Missing'."), 1);
  EXPECT_EQ(frame.Count("Error loading control config.cpp/RscTest.Missing"), 1);
  EXPECT_EQ(display->GetDefault()->GetIDC(), 2);
}

TEST_F(ScreenDisplayTest, FactoryTypes) {
  Config("class C { idc = 3; };\n");
  const ParamEntry &cls = *(Pars() >> "C");
  Ref<TestDisplay> display = new TestDisplay("D");
  EXPECT_EQ(display->OnCreateCtrl(CTContextMenu, 3, cls), nullptr);
  EXPECT_EQ(frame.Count("Lib/Ui/uiContainers(982) : Do not create it this way"), 1);
  // The refused context menu logs a message, while an unregistered type returns null silently; the
  // line count taken here separates the two.
  const size_t lines = frame.lines.size();
  EXPECT_EQ(display->OnCreateCtrl(99, 3, cls), nullptr);
  EXPECT_EQ(frame.lines.size(), lines);
  log.clear();
  Ref<Control> own = display->OnCreateCtrl(1, 7, cls);
  Ref<Control> other = display->OnCreateCtrl(1, 8, cls);
  EXPECT_EQ(log, (Log{"own 7", "built 99:7", "built 1:8"}));
}

TEST_F(ScreenDisplayTest, AListBoxIsBuiltFromItsWholeClass) {
  Config("class L { idc = 4; type = 5; style = 0; x = 0.1; y = 0.2; w = 0.3; h = 0.4; rowHeight = 0.07; };\n");
  Ref<TestDisplay> display = new TestDisplay("D");
  // The fixture replaces only types 0, 1 and 2, so this call reaches the real list box creator,
  // and the row height must come from the class.
  Ref<Control> made = display->OnCreateCtrl(CTListBox, 4, *(Pars() >> "L"));
  auto *list = dynamic_cast<CListBox *>(made.GetRef());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetIDC(), 4);
  EXPECT_FLOAT_EQ(list->GetRowHeight(), 0.07f);
}

// ---- the chain ----

TEST_F(ScreenDisplayTest, ChainSimulatesTheFrontAndReportsClosings) {
  Ref<TestDisplay> root = new TestDisplay("R"), child = new TestDisplay("C");
  root->SetChild(child);
  child->SetIDD(5);
  child->CreateMsgBox(1, "text", 9, false);
  root->GetEventHandlers(DEChildDestroyed).Add("rootChild = _this");
  child->GetEventHandlers(DEChildDestroyed).Add("childChild = _this");
  // The message box is in front of both displays, so neither OnSimulate runs. GetTopIDD still
  // answers with the child's 5, not the box's 9.
  root->SimulateHUD(nullptr);
  EXPECT_EQ(log, Log{}) << "only the box is simulated";
  EXPECT_FALSE(root->IsTopmost());
  EXPECT_EQ(root->GetTopIDD(), 5);

  // Exit only marks the box; the next SimulateHUD removes it and then reports 9 and 2 to its owner
  // C, not to the root. The cast is needed because GetMsgBox returns a const pointer.
  const_cast<MsgBox *>(child->GetMsgBox())->Exit(2);
  root->SimulateHUD(nullptr);
  EXPECT_EQ(log, (Log{"C DestroyMsgBox", "C OnChildDestroyed 9 2"}));
  EXPECT_EQ(Var("childChild").GetText(), RString("[Display #5,No display,2]"));
  log.clear();

  // The child is simulated once more before the root learns of its closing, and the root then lets
  // go of it.
  child->Exit(1);
  root->SimulateHUD(nullptr);
  EXPECT_EQ(log, (Log{"C simulate", "R OnChildDestroyed 5 1"}));
  EXPECT_EQ(root->GetChild(), nullptr);
  log.clear();

  // A ChildDestroyed handler may close the root itself.
  Ref<TestDisplay> again = new TestDisplay("C2");
  root->SetChild(again);
  // Drops the test's own reference, so the display's life now depends on the chain. Its idd was
  // never set, hence the -1 in the log below.
  again = nullptr;
  root->GetEventHandlers(DEChildDestroyed).Add("uiCloseRoot");
  // Static because the command outlives this test and its lambda captures nothing. Clearing the
  // pointer at the end turns later calls of the command into no-ops, and the flag below prevents a
  // second registration if the test is repeated in one process.
  static Display *closing = nullptr;
  closing = root;
  static bool registered = false;
  if (!registered) {
    registered = true;
    GlobalGameState().NewNularOp(MakeNularCommandRow(GameNothing, "uiCloseRoot", [](GameState *) {
      if (closing) closing->Exit(3);
      return GameValue();
    }));
  }
  static_cast<TestDisplay *>(root->GetChild())->Exit(2);
  // The handler sets the root's exit code during this call, and the same call goes on to report
  // OnRootClosed 3; no further simulation step is needed.
  root->SimulateHUD(nullptr);
  EXPECT_EQ(log, (Log{"C2 simulate", "R OnChildDestroyed -1 2", "R OnRootClosed 3"}));
  closing = nullptr;
}

TEST_F(ScreenDisplayTest, DrawingTheChain) {
  Ref<TestDisplay> root = new TestDisplay("R"), child = new TestDisplay("C");
  root->SetChild(child);
  root->DrawHUD(nullptr, 1);
  EXPECT_EQ(log, (Log{"C draw"}));
  log.clear();
  // By default only the front display draws. With this set the parent draws first, so the child
  // ends up on top of it.
  root->SetDrawUnderChild(true);
  root->DrawHUD(nullptr, 1);
  EXPECT_EQ(log, (Log{"R draw", "C draw"}));
}

TEST_F(ScreenDisplayTest, KeysAndCharactersGoToTheFront) {
  Ref<TestDisplay> root = new TestDisplay("R"), child = new TestDisplay("C");
  root->SetChild(child);
  // A handler returning true consumes key 30 before OnKeyDown sees it. Key 1 reaches OnKeyDown
  // despite the same handler, and closes the child with exit code 2.
  child->GetEventHandlers(DEKeyDown).Add("true");
  EXPECT_TRUE(root->DoKeyDown(30));
  EXPECT_EQ(log, Log{});
  EXPECT_TRUE(root->DoKeyDown(1));
  EXPECT_EQ(log, (Log{"C OnKeyDown 1"}));
  EXPECT_EQ(child->GetExitCode(), 2);
  log.clear();
  child->GetEventHandlers(DEChar).Add("charArgs = _this");
  // Character 13 is turned away before OnChar, while 65 gets through.
  EXPECT_FALSE(root->DoChar(13, 1, 0));
  EXPECT_EQ(log, Log{});
  EXPECT_TRUE(root->DoChar(65, 1, 0));
  EXPECT_EQ(log, (Log{"C OnChar"}));
  log.clear();
  child->takesText = true;
  // Unlike keys, a text command is offered from the root downwards: the root declines because its
  // takesText is false, and then the child accepts.
  EXPECT_TRUE(root->DoTextCommand("x"));
  EXPECT_EQ(log, (Log{"R OnTextCommand", "C OnTextCommand"}));
}

TEST_F(ScreenDisplayTest, QueriesAndTheBusyIndicator) {
  Config(Screen(std::string("class controls { ") + ControlClasses() + " };"));
  Ref<TestDisplay> display = new TestDisplay("D");
  display->LoadFromClass(*(Pars() >> "RscTest"));
  EXPECT_TRUE(display->IsReady());
  // A single control that is not ready makes the whole display not ready.
  static_cast<TestStatic *>(display->GetControl(0))->ready = false;
  EXPECT_FALSE(display->IsReady());
  EXPECT_TRUE(display->IsDisplayEnabled());

  // Shown at time 1000 with a delay of 300, the indicator is updated at once but first drawn at
  // 1300; at 1299 only 299 ms have passed.
  display->ShowBusyIndicator("Wait", 300);
  EXPECT_EQ(display->busy[0].count, 1);
  display->OnSimulate(nullptr);
  display->OnDraw(nullptr, 1);
  EXPECT_EQ(display->busy[0].updates, 1);
  EXPECT_EQ(display->busy[0].draws, 0) << "not before its delay";
  frame.now = 1299;
  display->OnDraw(nullptr, 1);
  EXPECT_EQ(display->busy[0].draws, 0);
  frame.now = 1300;
  display->OnDraw(nullptr, 1);
  EXPECT_EQ(display->busy[0].draws, 1);
  // Showing a second indicator releases the first, so its count falls to 0. A delay of 0 lets the
  // new one draw without the clock moving.
  display->ShowBusyIndicator("Again", 0);
  EXPECT_EQ(display->busy[0].count, 0);
  EXPECT_EQ(display->busy[1].count, 1);
  display->OnDraw(nullptr, 1);
  EXPECT_EQ(display->busy[1].draws, 1);
  display->HideBusyIndicator();
  EXPECT_EQ(display->busy[1].count, 0);
}

// ---- display event handlers by name ----

TEST_F(ScreenDisplayTest, EventHandlersByName) {
  Ref<TestDisplay> display = new TestDisplay("D");
  // Event names match regardless of case, so all three handlers join one list and get the ids 0, 1
  // and 2.
  EXPECT_EQ(display->AddEventHandler("keydown", "a"), 0);
  EXPECT_EQ(display->AddEventHandler("KeyDown", "b"), 1);
  EXPECT_EQ(display->AddEventHandler("KEYDOWN", "c"), 2);
  display->RemoveEventHandler("KeyDown", 1);
  const EventHandlers &list = display->GetEventHandlers(DEKeyDown);
  ASSERT_EQ(list.Size(), 2);
  EXPECT_EQ(list[0].id, 0);
  EXPECT_EQ(list[1].id, 2);
  // Ids are not reused: after 1 is removed the next handler gets 3, so an id held by a script
  // cannot come to mean another handler.
  EXPECT_EQ(display->AddEventHandler("KeyDown", "d"), 3);
  display->SetEventHandler("KeyDown", "");
  EXPECT_EQ(list.Size(), 0);
  // An unknown name yields -1 from adding, and the set and remove calls ignore it. The loop over
  // every event confirms that nothing was stored under some other one.
  EXPECT_EQ(display->AddEventHandler("NoSuch", "x"), -1);
  display->SetEventHandler("NoSuch", "x");
  display->RemoveAllEventHandlers("NoSuch");
  for (int e = 0; e < DisplayEventCount; ++e) EXPECT_EQ(display->GetEventHandlers(DisplayEvent(e)).Size(), 0);
}

} // namespace displaytest
