// The commands that set, add and remove the script handlers of controls,
// displays and the in-game interface, evaluated as script text on a user
// dialog built from a resource class without handler members.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "lib/Commands/controlCommands.hpp"
#include "lib/Commands/gameCommandTables.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Ui/buttons.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace uieventhandlercommandstest {

// The idc numbers are those SetUp passes to GetCtrl, and type 1 must load as a CButton, or its
// assertion fails.
constexpr const char *HandlerDialogConfig = R"(
class RscHandlerDialog {
  idd = 46;
  class controls {
    class Button { idc = 102; type = 1; };
    class List { idc = 106; type = 5; };
  };
};
)";

// A binary command's function.
using Binary = GameValue (*)(GameState *, const GameValue &, const GameValue &);

// One handler as the tests compare it.
struct Entry {
  // The defaulted comparison covers both id and code, so comparing vectors of entries checks ids,
  // texts and order at once.
  int32_t id;
  std::string code;
  bool operator==(const Entry &) const = default;
};

// The handler list commands in the evaluator that runs the event handlers,
// so that a handler can edit its own list.
void RegisterListCommandsWithGlobalState() {
  // The global evaluator outlives the single test while SetUp runs before each one, so the flag
  // makes the rows go in once per process. The remove command isn't added; no handler text in
  // these tests uses it.
  static bool registered = false;
  if (registered) return;
  registered = true;
  for (const BinaryCommandRow &row : GameScriptCommandTables().binaries)
    if (row._lowerName == RString("ctrlseteventhandler") || row._lowerName == RString("ctrladdeventhandler"))
      GlobalGameState().NewOperator(row);
}

class UiEventHandlerCommandsTest : public uitest::UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    previousWorld = GWorld;
    GWorld = &world;
    Config(HandlerDialogConfig);
    // The test texts run in this evaluator, the handlers in the global one. They meet in the
    // world's mission namespace, where handlers find b and change clicks.
    state = std::make_unique<GameState>();
    RegisterGameScriptCommandsWith(*state, GameScriptCommandTables());
    RegisterListCommandsWithGlobalState();
    dialog = new UserDisplay();
    dialog->LoadFromClass(*(Pars() >> "RscHandlerDialog"));
    // From here the world holds the dialog, and TearDown takes it down through the world; the
    // fixture keeps a bare pointer.
    ASSERT_TRUE(world.SetUserDialog(dialog));
    button = dynamic_cast<CButton *>(dialog->GetCtrl(102));
    ASSERT_TRUE(button && dialog->GetCtrl(106));
    ui = new InGameUI();
    world.SetInGameUI(ui);
    // The casts to Display and Control select the matching GameValueExt overload for the derived
    // objects.
    Var("d", GameValueExt(static_cast<Display *>(dialog)));
    Var("b", GameValueExt(static_cast<Control *>(button)));
    Var("l", GameValueExt(static_cast<Control *>(dialog->GetCtrl(106))));
  }
  // Takes down dialogs, interface and evaluator while the test world is still the current one,
  // then restores the former world and lets the base fixture finish last.
  void TearDown() override {
    while (world.GetUserDialog()) world.DestroyUserDialog();
    world.SetInGameUI(nullptr);
    world.Clear();
    state.reset();
    GWorld = previousWorld;
    UiTest::TearDown();
  }
  void Var(const char *name, const GameValue &value) { world.GetMissionNamespace()->VarSet(name, value); }
  // Resets the error first, so the error read afterwards belongs to this text alone. The text may
  // hold several statements separated by semicolons.
  GameValue Eval(const std::string &text) {
    state->SetError(EvalOK);
    return state->EvaluateMultiple(text.c_str(), nullptr, world.GetMissionNamespace());
  }
  // The command's function on the value of the left text and the operand
  // text, called directly so that its result shows after an error too.
  GameValue Call(Binary command, const std::string &left, const std::string &operand) {
    // Both texts are evaluated before the error is reset, so what is left afterwards comes from
    // the command itself.
    const GameValue leftValue = Eval(left), operandValue = Eval(operand);
    state->SetError(EvalOK);
    return command(state.get(), leftValue, operandValue);
  }
  // Leaves the error in place; the next Eval or Call resets it.
  std::string ErrorText() const { return state->GetErrorText().Data() ? state->GetErrorText().Data() : ""; }
  std::string TypeText(const GameType &found, const GameType &expected) const {
    return std::string("type ") + state->GetTypeName(found).Data() + " " + state->GetTypeName(expected).Data();
  }
  // Copies ids and texts, so the result stays usable after the list changes.
  static std::vector<Entry> Entries(const EventHandlers &list) {
    std::vector<Entry> entries;
    for (int i = 0; i < list.Size(); ++i)
      entries.push_back({list[i].id, list[i].code.Data() ? list[i].code.Data() : ""});
    return entries;
  }
  // The framework's click on the button.
  void Click() {
    // Goes through the control's own key handling, so ButtonClick is raised by the framework and
    // not by the test.
    button->OnKeyDown(28); // Return
    button->OnKeyUp(28);
  }
  std::vector<Entry> ButtonList(ControlEvent event) const { return Entries(button->GetEventHandlers(event)); }
  std::vector<Entry> DialogList(DisplayEvent event) const { return Entries(dialog->GetEventHandlers(event)); }

  gamevaluetest::ArgumentMessages messages;
  World world;
  World *previousWorld = nullptr;
  std::unique_ptr<GameState> state;
  // Not owned: these three point at objects handed to the world or held by the dialog, and are
  // usable only as long as those live.
  UserDisplay *dialog = nullptr;
  CButton *button = nullptr;
  InGameUI *ui = nullptr;
};

// One call after the other on the same list, with its result (-999 for a
// removal, which answers nothing) and the error it leaves ("" for none).
struct Step {
  Binary command;
  const char *left, *operand;
  float result;
  const char *error;
};

// Ids come from a counter that never goes back: "a" gets 0, "b" 1, and after 0 is removed "c" gets
// 2. An event name that controls don't know answers -1 without an error, as does a null control
// even with a malformed array. Removing an id that isn't there is silent.
TEST_F(UiEventHandlerCommandsTest, ControlListsGiveIdsThatStayWithTheirHandlers) {
  const Step steps[] = {
      {UICtrlAddEventHandler, "b", "[\"KeyDown\", \"a\"]", 0, ""},
      {UICtrlAddEventHandler, "b", "[\"KeyDown\", \"b\"]", 1, ""},
      {UICtrlRemoveEventHandler, "b", "[\"KeyDown\", 0]", -999, ""},
      {UICtrlAddEventHandler, "b", "[\"KeyDown\", \"c\"]", 2, ""},
      {UICtrlAddEventHandler, "b", "[\"Load\", \"a\"]", -1, ""},
      {UICtrlAddEventHandler, "b", "[\"NoSuch\", \"a\"]", -1, ""},
      {UICtrlAddEventHandler, "b", "[\"KeyDown\"]", -1, "dim 1 2"},
      {UICtrlAddEventHandler, "controlNull", "[1]", -1, ""},
      {UICtrlRemoveEventHandler, "b", "[\"KeyDown\", 7]", -999, ""},
  };
  for (const Step &step : steps) {
    const GameValue result = Call(step.command, step.left, step.operand);
    // The result of a removal is no number, so it isn't read.
    if (step.result != -999) EXPECT_FLOAT_EQ(result.GetScalar(), step.result) << step.operand;
    EXPECT_EQ(ErrorText(), step.error) << step.operand;
  }
  EXPECT_EQ(ButtonList(CEKeyDown), (std::vector<Entry>{{1, "b"}, {2, "c"}}));

  // A rounded id; the set form keeps the next id and takes names in any case.
  Eval("b ctrlRemoveEventHandler [\"KeyDown\", 0.6]");
  // 0.6 rounds to 1 and removes "b"; cut down to 0 it would have matched nothing.
  EXPECT_EQ(ButtonList(CEKeyDown), (std::vector<Entry>{{2, "c"}}));
  Eval("b ctrlSetEventHandler [\"keydown\", \"x\"]");
  // Setting empties the list and then adds the one handler under the next id, here 3.
  EXPECT_EQ(ButtonList(CEKeyDown), (std::vector<Entry>{{3, "x"}}));
  EXPECT_FLOAT_EQ(Eval("b ctrlAddEventHandler [\"KEYDOWN\", \"\"]").GetScalar(), 4) << "an empty text is added";
  // An empty text means different things: adding it made entry 4, setting it only clears the list.
  // Clearing uses up no id, so the next addition gets 5.
  Eval("b ctrlSetEventHandler [\"KeyDown\", \"\"]");
  EXPECT_TRUE(ButtonList(CEKeyDown).empty());
  EXPECT_FLOAT_EQ(Eval("b ctrlAddEventHandler [\"KeyDown\", \"y\"]").GetScalar(), 5) << "ids are never reused";
  EXPECT_TRUE(ButtonList(CEKeyUp).empty()) << "other events keep their lists";
}

// The new id, 2, equals the number of entries before the set. Both old entries must go and the
// counter must carry on, so the next handler gets 3.
TEST_F(UiEventHandlerCommandsTest, SetWithANextIdOfTwoLeavesOneEntry) {
  Eval("b ctrlAddEventHandler [\"KeyDown\", \"a\"]; b ctrlAddEventHandler [\"KeyDown\", \"b\"]");
  Eval("b ctrlSetEventHandler [\"keydown\", \"x\"]");
  EXPECT_EQ(ButtonList(CEKeyDown), (std::vector<Entry>{{2, "x"}}));
  EXPECT_FLOAT_EQ(Eval("b ctrlAddEventHandler [\"KeyDown\", \"y\"]").GetScalar(), 3);
}

// {a} is code, not a string, and isn't converted. Additions answer -1 beside the error, which is
// why the commands are called directly here.
TEST_F(UiEventHandlerCommandsTest, MalformedOperandsReportTheirErrors) {
  struct Case {
    Binary command;
    const char *left, *operand;
    float result;
    std::string error;
  };
  const Case cases[] = {
      {UICtrlAddEventHandler, "b", "[\"KeyDown\", {a}]", -1, TypeText(GameCode, GameString)},
      {UICtrlAddEventHandler, "b", "[5, \"a\"]", -1, TypeText(GameScalar, GameString)},
      {UICtrlAddEventHandler, "b", "[\"KeyDown\", \"a\", 3]", -1, "dim 3 2"},
      {UICtrlSetEventHandler, "b", "[\"KeyDown\", {a}]", -999, TypeText(GameCode, GameString)},
      {UICtrlRemoveEventHandler, "b", "[\"KeyDown\", \"1\"]", -999, TypeText(GameString, GameScalar)},
      {UICtrlRemoveEventHandler, "b", "[\"KeyDown\"]", -999, "dim 1 2"},
      {UIDisplayAddEventHandler, "d", "[\"Load\", {a}]", -1, TypeText(GameCode, GameString)},
      {UIDisplayRemoveEventHandler, "d", "[1, 0]", -999, TypeText(GameScalar, GameString)},
  };
  for (const Case &c : cases) {
    const GameValue result = Call(c.command, c.left, c.operand);
    if (c.result != -999) EXPECT_FLOAT_EQ(result.GetScalar(), c.result) << c.operand;
    EXPECT_EQ(ErrorText(), c.error) << c.operand;
  }
  // A rejected operand adds nothing, even where its event name was valid.
  EXPECT_TRUE(ButtonList(CEKeyDown).empty());
  EXPECT_TRUE(DialogList(DELoad).empty());
}

// The script value doesn't keep its control alive: after Free the variable acts like controlNull.
// The left side is looked at before the array, so malformed arrays such as [1] or [] report
// nothing here.
TEST_F(UiEventHandlerCommandsTest, MissingControlsAndDisplaysAreSilent) {
  Ref<Control> gone = new uitest::PlainControl(CTButton, 7);
  Var("gone", GameValueExt(gone.GetRef()));
  gone.Free();
  const char *statements[] = {
      "controlNull ctrlAddEventHandler [1]",
      "gone ctrlAddEventHandler [1]",
      "gone ctrlAddEventHandler [\"KeyDown\", \"a\"]",
      "displayNull displayAddEventHandler [\"Load\"]",
  };
  for (const char *statement : statements) {
    EXPECT_FLOAT_EQ(Eval(statement).GetScalar(), -1) << statement;
    EXPECT_EQ(state->GetError(), EvalOK) << statement;
  }
  for (const char *statement : {"gone ctrlSetEventHandler [5]", "gone ctrlRemoveEventHandler []",
                                "displayNull displaySetEventHandler [\"Load\", \"a\"]",
                                "displayNull displayRemoveEventHandler [\"Load\", {a}]"}) {
    Eval(statement);
    EXPECT_EQ(state->GetError(), EvalOK) << statement;
  }
}

// Each event has its own list and its own counter: MouseZChanged starts at 0 although Load is
// already at 2, and a set on the untouched KeyDown list gives 0. MouseEnter belongs to controls,
// so a display answers -1. After Load is cleared, its next id is still 2.
TEST_F(UiEventHandlerCommandsTest, DisplayListsFollowTheSameRules) {
  EXPECT_FLOAT_EQ(Eval("d displayAddEventHandler [\"Load\", \"a\"]").GetScalar(), 0);
  EXPECT_FLOAT_EQ(Eval("d displayAddEventHandler [\"Load\", \"b\"]").GetScalar(), 1);
  Eval("d displayRemoveEventHandler [\"load\", 0]");
  EXPECT_EQ(DialogList(DELoad), (std::vector<Entry>{{1, "b"}}));
  EXPECT_FLOAT_EQ(Eval("d displayAddEventHandler [\"MouseZChanged\", \"z\"]").GetScalar(), 0) << "a list of its own";
  Eval("d displaySetEventHandler [\"KEYDOWN\", \"k\"]");
  EXPECT_EQ(DialogList(DEKeyDown), (std::vector<Entry>{{0, "k"}}));
  EXPECT_FLOAT_EQ(Eval("d displayAddEventHandler [\"MouseEnter\", \"a\"]").GetScalar(), -1) << "a control event";
  EXPECT_EQ(DialogList(DEMouseZChanged), (std::vector<Entry>{{0, "z"}}));
  Eval("d displaySetEventHandler [\"Load\", \"\"]");
  EXPECT_TRUE(DialogList(DELoad).empty());
  EXPECT_FLOAT_EQ(Eval("d displayAddEventHandler [\"Load\", \"c\"]").GetScalar(), 2);
}

TEST_F(UiEventHandlerCommandsTest, TheFrameworkRunsAddedClickHandlers) {
  Var("clicks", GameValue(0.0f));
  const GameValue id = Eval("b ctrlAddEventHandler [\"ButtonClick\", \"clicks = clicks + 1\"]");
  Click();
  EXPECT_FLOAT_EQ(Eval("clicks").GetScalar(), 1);
  // The id comes back as a scalar; going through int writes it as "0" and not as a decimal
  // fraction.
  Eval("b ctrlRemoveEventHandler [\"ButtonClick\", " + std::to_string(int(id.GetScalar())) + "]");
  Click();
  EXPECT_FLOAT_EQ(Eval("clicks").GetScalar(), 1);
}

// Handlers that edit the list they run from: each click completes, the
// list ends as they left it, and the running text stays alive (ASan).
TEST_F(UiEventHandlerCommandsTest, ClickHandlersMayEditTheirOwnList) {
  Var("clicks", GameValue(0.0f));
  Eval("b ctrlAddEventHandler [\"ButtonClick\", \"clicks = clicks + 1\"]");
  // Single quotes allow strings inside the handler's own string.
  Eval("b ctrlAddEventHandler [\"ButtonClick\", \"b ctrlSetEventHandler ['ButtonClick', '']; clicks = clicks + 10\"]");
  Click();
  // The newest handler runs first. It clears the list and then adds 10, and the older handler no
  // longer runs, so the total is 10 and not 11.
  EXPECT_FLOAT_EQ(Eval("clicks").GetScalar(), 10) << "the older one went with the list";
  EXPECT_TRUE(ButtonList(CEButtonClick).empty());
  Click();
  EXPECT_FLOAT_EQ(Eval("clicks").GetScalar(), 10);

  Eval("b ctrlSetEventHandler [\"ButtonClick\", \"b ctrlAddEventHandler ['ButtonClick', 'clicks = clicks + 1'];"
       " b ctrlAddEventHandler ['ButtonClick', 'clicks = clicks + 100']\"]");
  Click();
  EXPECT_FLOAT_EQ(Eval("clicks").GetScalar(), 10) << "added handlers wait for the next click";
  EXPECT_EQ(ButtonList(CEButtonClick).size(), 3u);
  // Ids 0 and 1 were used by the cleared handlers, the set took 2, and the two additions made
  // during the click got 3 and 4.
  EXPECT_EQ(ButtonList(CEButtonClick)[2], (Entry{4, "clicks = clicks + 100"}));
}

// Giving out INT_MAX would push the counter past the range of int. The addition is refused with
// -1, and list and counter stay as they were.
TEST_F(UiEventHandlerCommandsTest, NoIdIsLeftAtTheLargestNextId) {
  button->GetEventHandlers(CEKeyDown) = EventHandlers(INT_MAX);
  EXPECT_FLOAT_EQ(Eval("b ctrlAddEventHandler [\"KeyDown\", \"a\"]").GetScalar(), -1);
  EXPECT_TRUE(ButtonList(CEKeyDown).empty());
  EXPECT_EQ(button->GetEventHandlers(CEKeyDown).NextId(), INT_MAX);
}

// The in-game interface keeps a single text per event, not a list with ids, and an empty text
// removes it.
TEST_F(UiEventHandlerCommandsTest, InGameInterfaceHandlers) {
  Eval("inGameUISetEventHandler [\"Action\", \"true\"]");
  EXPECT_STREQ(ui->GetEventHandler(UIEAction).Data(), "true");
  EXPECT_TRUE(ui->ProcessEventHandler(UIEAction)) << "the action key skips the interface's own reaction";
  Eval("inGameUISetEventHandler [\"action\", \"\"]");
  EXPECT_TRUE(ui->GetEventHandler(UIEAction).IsEmpty());
  EXPECT_FALSE(ui->ProcessEventHandler(UIEAction)) << "restored";

  Eval("inGameUISetEventHandler [\"Nope\", \"x\"]");
  EXPECT_EQ(state->GetError(), EvalOK);
  // An unknown event name is ignored without an error and must not land in one of the known slots.
  for (int32_t event : {UIEPrevAction, UIENextAction, UIEAction}) EXPECT_TRUE(ui->GetEventHandler(event).IsEmpty());
  Eval("inGameUISetEventHandler [\"Action\"]");
  EXPECT_EQ(ErrorText(), "dim 1 2");
  Eval("inGameUISetEventHandler [\"Action\", 5]");
  EXPECT_EQ(ErrorText(), TypeText(GameScalar, GameString));
  EXPECT_TRUE(ui->GetEventHandler(UIEAction).IsEmpty());

  // Without an interface a valid array does nothing. Unlike the control commands, which test their
  // left side first, this one still reports a malformed array.
  world.SetInGameUI(nullptr);
  Eval("inGameUISetEventHandler [\"Action\", \"true\"]");
  EXPECT_EQ(state->GetError(), EvalOK);
  Eval("inGameUISetEventHandler [\"Action\"]");
  EXPECT_EQ(ErrorText(), "dim 1 2") << "the array is checked first";
}

} // namespace uieventhandlercommandstest
