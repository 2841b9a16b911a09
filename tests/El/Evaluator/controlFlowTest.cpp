// Control structures run as call-stack items: conditionals, the loops,
// switch, try/catch/throw, exitWith, call, scopes and breaks, waitUntil.
// Everything runs through the evaluator's entry points on statement lists.
#include <gtest/gtest.h>

#include <string>

#include "El/Evaluator/controlFlow.hpp"
#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

class ControlFlowTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    _state = new GameState;
    _state->BeginContext(&_vars);
  }
  void TearDown() override {
    _state->EndContext();
    delete _state;
  }

  GameValue Eval(const char *text) {
    _state->SetError(EvalOK);
    _log.Clear();
    return _state->EvaluateMultiple(text);
  }
  // The text form of the result; "<nil>" for no value or a nil.
  std::string Text(const char *text) {
    GameValue value = Eval(text);
    if (!value.GetData() || value.IsNil()) return "<nil>";
    return value.GetText().Data();
  }
  // The error of the caller's context.
  int Error() const { return _state->GetError(); }
  // Errors raised inside a call-stack item land in the item's own context,
  // which is reported when the item ends; the caller's context stays clean.
  bool Reported(const char *name) const {
    return _log.Has(std::string("Error STR_EVAL_") + name);
  }

  testsupport::DebugCapture _log;
  GameVarSpace _vars;
  GameState *_state = nullptr;
};

// ---- conditionals ------------------------------------------------------------------

TEST_F(ControlFlowTest, IfThenElseChoosesItsBranch) {
  struct Case {
    const char *text;
    const char *result;
  } cases[] = {
      {"if (true) then {1}", "1"},
      {"if (false) then {1}", "<nil>"},
      {"if (true) then {1} else {2}", "1"},
      {"if (false) then {1} else {2}", "2"},
      {"if (false) then [{1}, {2}]", "2"},
      {"_a = 0; if (1 < 2) then {_a = 5}; _a", "5"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Text(c.text), c.result) << c.text;
    EXPECT_EQ(Error(), EvalOK) << c.text;
  }
}

TEST_F(ControlFlowTest, ThenWithBadArrayRaisesDimOrType) {
  Eval("if (true) then [{1}]");
  EXPECT_EQ(Error(), EvalDim);
  Eval("if (true) then [{1}, 2]");
  EXPECT_EQ(Error(), EvalType);
}

// ---- while -------------------------------------------------------------------------

TEST_F(ControlFlowTest, WhileRunsUntilConditionFails) {
  EXPECT_EQ(Text("_i = 0; while {_i < 5} do {_i = _i + 1}; _i"), "5");
  // The loop's value is the last body value; a loop that never ran gives nil.
  EXPECT_EQ(Text("_i = 0; while {_i < 3} do {_i = _i + 1; _i * 10}"), "30");
  EXPECT_EQ(Text("while {false} do {1}"), "<nil>");
  EXPECT_EQ(Error(), EvalOK);
}

TEST_F(ControlFlowTest, EndlessWhileStopsAtIterationLimitWithoutError) {
  EXPECT_EQ(Text("_n = 0; while {true} do {_n = _n + 1}; _n"), "10000");
  EXPECT_EQ(Error(), EvalOK);
}

TEST_F(ControlFlowTest, WhileConditionThatIsNotBoolRaisesType) {
  Eval("while {1} do {2}");
  EXPECT_TRUE(Reported("TYPE")) << _log.Text();
}

TEST_F(ControlFlowTest, BodyLocalsLiveForOnePass) {
  // _b is made inside the body; the next pass starts without it.
  EXPECT_EQ(Text("_seen = []; _i = 0; while {_i < 2} do {_seen = _seen + [isNil \"_b\"]; "
                 "_b = 1; _i = _i + 1}; _seen"),
            "[true,true]");
}

// ---- for ---------------------------------------------------------------------------

TEST_F(ControlFlowTest, BasicForVisitsEveryValue) {
  struct Case {
    const char *text;
    const char *result;
  } cases[] = {
      {"_r = []; for \"_i\" from 1 to 3 do {_r = _r + [_i]}; _r", "[1,2,3]"},
      {"_r = []; for \"_i\" from 3 to 1 step -1 do {_r = _r + [_i]}; _r", "[3,2,1]"},
      {"_r = []; for \"_i\" from 20 to 10 step -2 do {_r = _r + [_i]}; _r", "[20,18,16,14,12,10]"},
      {"_n = 0; for \"_i\" from 0 to 1 step 0.1 do {_n = _n + 1}; _n", "11"},
      {"_n = 0; for \"_i\" from 5 to 1 do {_n = _n + 1}; _n", "0"},
      // A body that sets the loop variable changes the next value.
      {"_r = []; for \"_i\" from 1 to 10 do {_r = _r + [_i]; _i = _i + 3}; _r", "[1,5,9]"},
      // A body that makes the loop variable a text ends the loop quietly.
      {"_n = 0; for \"_i\" from 1 to 10 do {_n = _n + 1; _i = \"x\"}; _n", "1"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Text(c.text), c.result) << c.text;
    EXPECT_EQ(Error(), EvalOK) << c.text;
  }
}

TEST_F(ControlFlowTest, CForKeepsInitVariablesAcrossPasses) {
  EXPECT_EQ(Text("_r = []; for [{_i = 0}, {_i < 3}, {_i = _i + 1}] do {_r = _r + [_i]}; _r"),
            "[0,1,2]");
  EXPECT_EQ(Error(), EvalOK);
  // The loop variable belongs to the loop, not to the caller.
  EXPECT_EQ(Text("for [{_j = 0}, {_j < 2}, {_j = _j + 1}] do {}; isNil \"_j\""), "true");
}

TEST_F(ControlFlowTest, CForWithBadSpecRaisesDimOrType) {
  Eval("for [{_i = 0}, {_i < 3}] do {}");
  EXPECT_EQ(Error(), EvalDim);
  Eval("for [{_i = 0}, 1, {_i = _i + 1}] do {}");
  EXPECT_EQ(Error(), EvalType);
}

TEST_F(ControlFlowTest, ForWithEmptyUpdateCodeRunsAsBasicForm) {
  // Empty variable name, start 0, end 0.5: one pass.
  EXPECT_EQ(Text("_n = 0; for [{}, {false}, {}] do {_n = _n + 1}; _n"), "1");
}

// ---- count and forEach -------------------------------------------------------------

TEST_F(ControlFlowTest, CountCountsTrueConditions) {
  EXPECT_EQ(Text("{_x > 1} count [1, 2, 3]"), "2");
  EXPECT_EQ(Text("{true} count []"), "0");
  EXPECT_EQ(Error(), EvalOK);
  Eval("{_x} count [1, 2]");
  EXPECT_TRUE(Reported("TYPE")) << _log.Text();
}

TEST_F(ControlFlowTest, ForEachRunsBodyPerElement) {
  EXPECT_EQ(Text("_s = 0; {_s = _s + _x} forEach [1, 2, 3]; _s"), "6");
  EXPECT_EQ(Text("{_x * 2} forEach [1, 2, 3]"), "6");
  EXPECT_EQ(Text("{1} forEach []"), "<nil>");
  // Nested loops see their own _x.
  EXPECT_EQ(Text("_s = 0; {_o = _x; {_s = _s + _o * _x} forEach [1, 10]} forEach [1, 2]; _s"),
            "33");
  EXPECT_EQ(Error(), EvalOK);
}

// ---- switch ------------------------------------------------------------------------

TEST_F(ControlFlowTest, SwitchPicksItsCase) {
  struct Case {
    const char *text;
    const char *result;
  } cases[] = {
      {"switch (2) do {case 1: {\"one\"}; case 2: {\"two\"}; default {\"other\"}}", "\"two\""},
      {"switch (5) do {case 1: {\"one\"}; default {\"other\"}}", "\"other\""},
      {"switch (5) do {default {\"other\"}; case 5: {\"five\"}}", "\"five\""},
      {"switch (5) do {case 1: {\"one\"}}", "<nil>"},
      // The first match leaves the block: later cases are never evaluated.
      {"_hit = 0; switch (1) do {case 1: {\"a\"}; _hit = 1; case 1: {\"b\"}}; _hit", "0"},
      {"switch (\"b\") do {case \"a\": {1}; case \"b\": {2}}", "2"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Text(c.text), c.result) << c.text;
    EXPECT_EQ(Error(), EvalOK) << c.text;
  }
}

TEST_F(ControlFlowTest, CaseOutsideSwitchChangesNothing) {
  Eval("case 1");
  EXPECT_EQ(Error(), EvalOK);
  Eval("default {1}");
  EXPECT_EQ(Error(), EvalOK);
}

TEST_F(ControlFlowTest, SwitchVariableReplacedByScriptRaisesForeign) {
  Eval("switch (1) do {___switch = 5}");
  EXPECT_TRUE(Reported("FOREIGN")) << _log.Text();
}

// ---- exceptions ----------------------------------------------------------------------

TEST_F(ControlFlowTest, TryCatchGivesTheThrownValue) {
  EXPECT_EQ(Text("try {throw 5} catch {_exception + 1}"), "6");
  EXPECT_EQ(Error(), EvalOK);
  EXPECT_EQ(Text("try {7} catch {0}"), "7");
  // A throw from a called function reaches the try around the call.
  EXPECT_EQ(Text("try {call {call {throw \"deep\"}}} catch {_exception}"), "\"deep\"");
  // One thrown by a catch body goes on to the next try below.
  EXPECT_EQ(Text("try {try {throw 1} catch {throw (_exception + 10)}} catch {_exception}"), "11");
  EXPECT_EQ(Error(), EvalOK);
}

TEST_F(ControlFlowTest, UncaughtThrowGivesUnhandledException) {
  EXPECT_EQ(Text("throw 5; 1"), "<nil>");
  EXPECT_EQ(Error(), EvalUnhandledException);
  // Thrown inside a loop body, it unwinds every item and still ends the run.
  EXPECT_EQ(Text("_n = 0; while {true} do {_n = _n + 1; throw \"x\"}; _n"), "<nil>");
  EXPECT_EQ(Error(), EvalUnhandledException);
}

// ---- exitWith, call, scopes ------------------------------------------------------------

TEST_F(ControlFlowTest, ExitWithEndsLoopWithItsValue) {
  EXPECT_EQ(Text("_i = 0; while {true} do {_i = _i + 1; if (_i == 5) exitWith {_i * 10}}"), "50");
  EXPECT_EQ(Text("{if (_x == 2) exitWith {\"two\"}; _x} forEach [1, 2, 3]"), "\"two\"");
  EXPECT_EQ(Text("_r = []; for \"_i\" from 1 to 9 do {if (_i > 2) exitWith {}; _r = _r + [_i]}; "
                 "_r"),
            "[1,2]");
  EXPECT_EQ(Error(), EvalOK);
}

TEST_F(ControlFlowTest, CallPassesThisReadOnlyOrInheritsIt) {
  EXPECT_EQ(Text("[1, 2] call {(_this select 0) + (_this select 1)}"), "3");
  EXPECT_EQ(Text("5 call {call {_this}}"), "5");
  EXPECT_EQ(Text("call {1 + 1}"), "2");
}

TEST_F(ControlFlowTest, BreakOutLeavesTheNamedScope) {
  EXPECT_EQ(Text("_n = 0; call {scopeName \"outer\"; while {true} do {_n = _n + 1; "
                 "if (_n == 3) then {breakOut \"outer\"}}}; _n"),
            "3");
  EXPECT_EQ(Error(), EvalOK);
  // breakTo stops at the named scope and goes on after the instruction that ran there.
  EXPECT_EQ(Text("_n = 0; call {scopeName \"Loop\"; _n = 1; call {breakTo \"loop\"; _n = 99}; "
                 "_n = _n + 1}; _n"),
            "2");
}

TEST_F(ControlFlowTest, ScopeNamedTwice) {
  Eval("scopeName \"a\"; scopeName \"A\"");
  EXPECT_EQ(Error(), EvalOK);
  Eval("scopeName \"a\"; scopeName \"b\"");
  EXPECT_EQ(Error(), EvalScopeNameDefinedTwice);
}

// ---- waitUntil ---------------------------------------------------------------------

TEST_F(ControlFlowTest, WaitUntilInEvaluationCannotSuspend) {
  EXPECT_EQ(Text("waitUntil {true}; 1"), "1");
  EXPECT_FALSE(_log.Has("Suspending not allowed"));
  // A false condition would suspend: the evaluation logs it, drops the wait
  // and runs on.
  EXPECT_EQ(Text("waitUntil {false}; 2"), "2");
  EXPECT_TRUE(_log.Has("Suspending not allowed in this context"));
}

// ---- items in a context that can suspend -----------------------------------------------

class SuspendingRunTest : public ControlFlowTest {
protected:
  // Runs the code in a context that may suspend; returns Run's answer.
  bool Start(const char *text) {
    SourceDoc doc(RString("test"), RString(text));
    _context._canSuspend = true;
    _context._doc = doc;
    _context.PushItem(new CallStackItemSimple(nullptr, nullptr, &_vars, 0, _state,
                                              RString("test"), doc, true, false));
    return Resume();
  }
  bool Resume() {
    VMContext *previous = _state->_context;
    _state->_context = &_context;
    Ref<GameDataNamespace> ns = _state->SetCurrentNamespace(GetDefaultNamespace());
    bool done = _context.Run(*_state, 0, nullptr, nullptr);
    _state->SetCurrentNamespace(ns);
    _state->_context = previous;
    return done;
  }
  float Var(const char *name) {
    GameValue value;
    _vars.VarGet(name, value);
    return value.GetScalar();
  }
  VMContext _context{false};
};

TEST_F(SuspendingRunTest, WhileSuspendsEveryLimitPassesAndGoesOn) {
  EXPECT_FALSE(Start("_n = 0; while {_n < 25000} do {_n = _n + 1}"));
  EXPECT_EQ(Var("_n"), 10000);
  EXPECT_FALSE(Resume());
  EXPECT_EQ(Var("_n"), 20000);
  EXPECT_TRUE(Resume());
  EXPECT_EQ(Var("_n"), 25000);
}

TEST_F(SuspendingRunTest, WaitUntilSuspendsUntilConditionHolds) {
  EXPECT_FALSE(Start("_go = false; _after = 0; waitUntil {_go}; _after = 1"));
  EXPECT_EQ(Var("_after"), 0);
  EXPECT_FALSE(Resume());
  _vars.VarSet("_go", GameValue(true));
  EXPECT_TRUE(Resume());
  EXPECT_EQ(Var("_after"), 1);
}

// ---- kinds -----------------------------------------------------------------------------

TEST(ControlFlowKinds, ItemsReportKindAndDebugNames) {
  RegisterControlFlowItemKinds();
  struct Case {
    const char *kind;
    const char *debugName;
  } cases[] = {
      {"repeat", "While command"},       {"arrayCount", "Count command"},
      {"arrayForEach", "ForEach command"}, {"forBASIC", "For command (BASIC)"},
      {"forC", "For command (C)"},        {"switch", "Switch command"},
      {"try", "Try command"},             {"exitWith", "ExitWith command"},
      {"waitUntil", "WaitUntil command"},
  };
  for (const Case &c : cases) {
    const CallStackItemKind *found = nullptr;
    for (const CallStackItemKind &kind : CallStackItemKinds()) {
      if (kind._name == c.kind) found = &kind;
    }
    ASSERT_NE(found, nullptr) << c.kind;
    ASSERT_NE(found->_create, nullptr) << c.kind;
    Ref<CallStackItem> item = found->_create(nullptr, nullptr, nullptr, true);
    EXPECT_STREQ(item->GetTypeName().Data(), c.kind);
    EXPECT_STREQ(item->_debugName.Data(), c.debugName);
  }
}

} // namespace
