// The script compiler and the run loop, over a small operator table of the
// tests' own.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "El/Evaluator/callStack.hpp"
#include "El/Evaluator/compiler.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/instructionKinds.hpp"
#include "El/Evaluator/vmContext.hpp"
#include "Es/Framework/appFrame.hpp"
#include "tests/El/Evaluator/lineCapture.hpp"

namespace {

using evaluatortests::LineCapture;

// Compiles short script texts and runs the result, checking the emitted instructions, error codes
// and positions, and final values. The fixture builds an evaluator that knows just the operators
// made here, opens a context over its own variable space, and offers Compile for instruction lists
// and Run for compiling and evaluating in one step. Tests of breaks and suspension skip Run: they
// push items on a VMContext, point state._context at it, run it, and clear the pointer again. This
// counter is shared state: TAdd raises it and the fixture zeroes it, so a test can tell whether an
// operator was really called.
int GAddCalls = 0;

GameValue TAdd(GameState *, const GameValue &a, const GameValue &b) {
  ++GAddCalls;
  return GameValue(a.GetScalar() + b.GetScalar());
}
GameValue TSub(GameState *, const GameValue &a, const GameValue &b) {
  return GameValue(a.GetScalar() - b.GetScalar());
}
GameValue TMul(GameState *, const GameValue &a, const GameValue &b) {
  return GameValue(a.GetScalar() * b.GetScalar());
}
GameValue TEq(GameState *, const GameValue &a, const GameValue &b) {
  return GameValue(a.GetScalar() == b.GetScalar());
}
// Ignores its operands, because the tests of pair look at which operand types are accepted and not
// at the result.
GameValue TPair(GameState *, const GameValue &a, const GameValue &b) { return GameValue(1.0f); }
GameValue TNeg(GameState *, const GameValue &a) { return GameValue(-a.GetScalar()); }
GameValue TTrue(GameState *) { return GameValue(true); }
// Needs a running context in state->_context. The 42 is the value handed to the scope where the
// break stops, so "1 + (breakTo 'main')" ends as 43.
GameValue TBreakTo(GameState *state, const GameValue &scope) {
  state->_context->Break(false, GameValue(42.0f), scope.GetString());
  return GameValue(new GameDataNothing);
}
GameValue TThrow(GameState *state, const GameValue &value) {
  state->_context->Throw(value);
  return GameValue(new GameDataNothing);
}

// Lowering _lowerName is what lets "2 MOD 3" find the row named "mod".
BinaryCommandRow Binary(const char *name, int priority, BinaryFunction f, const GameType &left,
                        const GameType &right, const GameType &result) {
  BinaryCommandRow row;
  row._name = name;
  row._lowerName = name;
  row._lowerName.Lower();
  row._priority = priority;
  // BinaryOperator takes the result type before the operand types, while this helper takes it
  // last. Swapping them would still compile, since all three are GameType.
  row._operator = new BinaryOperator(f, result, left, right);
  return row;
}

UnaryCommandRow Unary(const char *name, UnaryFunction f, const GameType &arg, const GameType &result) {
  UnaryCommandRow row;
  row._name = name;
  row._lowerName = name;
  row._lowerName.Lower();
  // The result type goes before the argument type here too, the reverse of this helper's own
  // parameters.
  row._operator = new UnaryOperator(f, result, arg);
  return row;
}

// Keeps the core command tables out of evaluators made while it lives, so
// the tests run over their own table alone.
class CoreTablesOff {
public:
  CoreTablesOff() : _saved(GRegisterCoreTables) { GRegisterCoreTables = nullptr; }
  // No destructor does this, so the owner must call it once its evaluator is built; until then the
  // global hook stays null for everyone.
  void Restore() { GRegisterCoreTables = _saved; }

private:
  void (*_saved)(GameState &state);
};

class ScriptCompilerTest : public ::testing::Test {
protected:
  ScriptCompilerTest() : _vars(nullptr, false) {
    // The members are already constructed at this point, state included, so the hook can go back
    // for evaluators made later.
    _coreTablesOff.Restore();
    // A higher priority binds tighter: * and mod at 7, + and - at 6, pair at 4, == at 3. The
    // expected instruction orders below depend on these numbers.
    state.NewOperator(Binary("+", 6, TAdd, GameScalar, GameScalar, GameScalar));
    state.NewOperator(Binary("-", 6, TSub, GameScalar, GameScalar, GameScalar));
    state.NewOperator(Binary("*", 7, TMul, GameScalar, GameScalar, GameScalar));
    state.NewOperator(Binary("==", 3, TEq, GameScalar, GameScalar, GameBool));
    // Borrows TMul as its body, since mod is only compiled in these tests and its value is not
    // checked.
    state.NewOperator(Binary("mod", 7, TMul, GameScalar, GameScalar, GameScalar));
    // The two pair rows accept a scalar on either side, but not on both at once. The operand type
    // test relies on that gap.
    state.NewOperator(Binary("pair", 4, TPair, GameScalar, GameString, GameScalar));
    state.NewOperator(Binary("pair", 4, TPair, GameString, GameScalar, GameScalar));
    state.NewFunction(Unary("-", TNeg, GameScalar, GameScalar));
    state.NewFunction(Unary("neg", TNeg, GameScalar, GameScalar));
    state.NewFunction(Unary("breakTo", TBreakTo, GameString, GameNothing));
    state.NewFunction(Unary("throw", TThrow, GameAny, GameNothing));
    NularCommandRow yes;
    yes._name = yes._lowerName = "true";
    yes._operator = new NularOperator(TTrue, GameBool);
    state.NewNularOp(yes);
    // The context works on _vars, so it has to be closed while _vars still exists; the destructor
    // body does so before the members are destroyed.
    state.BeginContext(&_vars);
    // The counter is a global and would otherwise carry over from the test before.
    GAddCalls = 0;
  }
  ~ScriptCompilerTest() override { state.EndContext(); }

  // The debug names of the compiled instructions joined by "|".
  std::string Names(const GameInstructionList &code) {
    std::string text;
    for (const Ref<GameInstruction> &instruction : code) {
      if (!text.empty()) text += '|';
      text += instruction->GetDebugName().Data();
    }
    return text;
  }
  // With multiple set, the text is a statement list; otherwise it is one expression, and compiling
  // stops where that expression ends. Errors are not checked here: callers read them from state.
  // The end position, if asked for, is where the compiler stopped.
  GameInstructionList Compile(const char *text, bool multiple, SourceDocPos *end = nullptr) {
    SourceDoc doc{RString(), RString(text)};
    SourceDocPos pos(doc);
    GameInstructionList code;
    if (multiple) {
      state.CompileMultiple(doc, pos, code, false, nullptr);
    } else {
      state.CompileSingle(doc, pos, code, nullptr);
    }
    if (end) *end = pos;
    return code;
  }
  GameValue Run(const char *text, bool undefinedIsNil = true) {
    GameInstructionList code = Compile(text, true);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    EXPECT_EQ(state.GetError(), EvalOK) << text;
    EvaluationFlags flags;
    flags.undefinedIsNil = undefinedIsNil;
    return state.EvaluateCompiled(text, code, &flags, nullptr, "test");
  }

  LineCapture capture;
  // Members are built in declaration order, so this must stand before state: the hook is then null
  // while GameState is constructed. Moving it below state would let the core tables in.
  CoreTablesOff _coreTablesOff;
  GameState state;
  GameVarSpace _vars;
};

// Operands come before their operator. "8 - 4 - 2" emits the first minus before const 2, giving (8
// - 4) - 2 = 2 and not 8 - (4 - 2) = 6. Unary functions bind tighter than binary ones, names are
// lowered, and "1 2" is no error here because a single expression simply ends after the 1.
TEST_F(ScriptCompilerTest, PostfixOrderAndPriorities) {
  struct Case {
    const char *text;
    const char *names;
  } cases[] = {
      {"1 + 2 * 3", "const 1|const 2|const 3|operator *|operator +"},
      {"8 - 4 - 2", "const 8|const 4|operator -|const 2|operator -"},
      {"(1 + 2) * 3", "const 1|const 2|operator +|const 3|operator *"},
      {"2 MOD 3 + 1", "const 2|const 3|operator mod|const 1|operator +"},
      {"neg 1 + 2", "const 1|function neg|const 2|operator +"},
      {"- 2 * 3", "const 2|function -|const 3|operator *"},
      {"-2", "const 2|function -"},
      {"1 == 2 + 3", "const 1|const 2|const 3|operator +|operator =="},
      {"[1, [], 'a']", "const 1|array (0 items)|const \"a\"|array (3 items)"},
      {"0x1F + $1f", "const 31|const 31|operator +"},
      {"Abc + _X", "var abc|var _x|operator +"},
      {"1 2", "const 1"},
      {"", ""},
  };
  for (const Case &c : cases) {
    GameInstructionList code = Compile(c.text, false);
    EXPECT_EQ(state.GetError(), EvalOK) << c.text;
    EXPECT_EQ(Names(code), c.names) << c.text;
  }
}

// A statement opens with "new command", even an empty one: ";;1" has two empty statements and then
// the 1, so three of them. A semicolon at the very end starts no further statement. "local" is a
// keyword only when a name follows; in "local = 5" it is an ordinary variable.
TEST_F(ScriptCompilerTest, StatementLists) {
  struct Case {
    const char *text;
    const char *names;
  } cases[] = {
      {"a = 1; b = 2;", "new command|const 1|a = ...|new command|const 2|b = ..."},
      {"local _x = 5", "new command|const 5|_x = ... (local)"},
      {"LOCAL _x = 5", "new command|const 5|_x = ... (local)"},
      {"local = 5", "new command|const 5|local = ..."},
      {"x = 1, y = 2", "new command|const 1|x = ...|new command|const 2|y = ..."},
      {";;1", "new command|new command|new command|const 1"},
  };
  for (const Case &c : cases) {
    GameInstructionList code = Compile(c.text, true);
    EXPECT_EQ(state.GetError(), EvalOK) << c.text;
    EXPECT_EQ(Names(code), c.names) << c.text;
  }
}

// Offsets are zero-based character indexes. An unclosed quote is reported at the quote itself, an
// unclosed "(" at the end of the text, and an unclosed "{" just after the brace. "1 2" fails here
// but not as a single expression, since a statement list needs a separator between the two.
TEST_F(ScriptCompilerTest, CompileErrors) {
  struct Case {
    const char *text;
    bool multiple;
    int error;
    int offset;
  } cases[] = {
      {"1 2", true, EvalSemicolon, 2},
      {"[1,]", false, EvalOpenBrackets, 3},
      {"[1 2]", false, EvalCloseBrackets, 3},
      {"(1", false, EvalCloseB, 2},
      {")", false, EvalUnexpectedCloseB, 0},
      {"1 +", false, EvalNum, 3},
      {"1 + ;", true, EvalNum, 4},
      {"   ", false, EvalNum, 3},
      {"1 + #", false, EvalNum, 4},
      {"\"abc", false, EvalQuote, 0},
      {"'abc", false, EvalSingleQuote, 0},
      {"= 1", true, EvalBadVar, 0},
      {"x = {a = 1", true, EvalCloseBraces, 5},
      {"}", false, EvalOpenBraces, 0},
      {"x = {1 2}", true, EvalHandled, -1},
  };
  for (const Case &c : cases) {
    Compile(c.text, c.multiple);
    EXPECT_EQ(state.GetError(), c.error) << c.text;
    // A row with offset -1 leaves the position unchecked.
    if (c.offset >= 0) {
      EXPECT_EQ(state.GetErrorPos()._pos, c.offset) << c.text;
    }
  }
}

// The same text compiles without error in StatementLists, where the flag is off.
TEST_F(ScriptCompilerTest, CommaSeparatesOnlyOutsideCheckOnly) {
  state.GetCurrentContext()->_checkOnly = true;
  Compile("x = 1, y = 2", true);
  EXPECT_EQ(state.GetError(), EvalSemicolon);
  state.GetCurrentContext()->_checkOnly = false;
}

TEST_F(ScriptCompilerTest, ErrorPositionFollowsLineDirectives) {
  Compile("1;\n#line 10 \"init\"\n)", true);
  EXPECT_EQ(state.GetError(), EvalUnexpectedCloseB);
  EXPECT_EQ(state.GetErrorPos()._sourceLine, 10);
  EXPECT_STREQ(state.GetErrorPos()._sourceFile.Data(), "init");
}

TEST_F(ScriptCompilerTest, BlockErrorIsReportedOnceAndOuterCompileIsHandled) {
  Compile("x = {1 2}", true);
  int reports = 0;
  for (const std::string &line : capture.lines) {
    // rfind with start 0 can match only at the beginning, so this is a prefix test.
    if (line.rfind("Error in expression", 0) == 0) ++reports;
  }
  EXPECT_EQ(reports, 1);
}

// A block is a constant that holds both its source text and its compiled instructions.
TEST_F(ScriptCompilerTest, CodeBlocksKeepTheirTextAndCompare) {
  SourceDocPos end;
  GameInstructionList code = Compile("{ a = 1; }", false, &end);
  ASSERT_EQ(state.GetError(), EvalOK);
  ASSERT_EQ(code.Size(), 1);
  auto *constant = dynamic_cast<GameInstructionConst *>(code[0].GetRef());
  ASSERT_NE(constant, nullptr);
  auto *block = dynamic_cast<GameDataCode *>(constant->_value.GetData());
  ASSERT_NE(block, nullptr);
  // The text between the braces is kept exactly, outer spaces included.
  EXPECT_STREQ(block->_value._string.Data(), " a = 1; ");
  EXPECT_TRUE(block->_value._compiled);
  EXPECT_EQ(Names(block->_value._instructions), "new command|const 1|a = ...");
  // One past the closing brace, as the text is 10 characters long.
  EXPECT_EQ(end._pos, 10);

  Ref<GameDataCode> fromText = CreateCodeFromText(state, RString(" a = 1; "), nullptr);
  EXPECT_TRUE(fromText->_value._compiled);
  // The two blocks are separate objects, one compiled from braces and one from bare text, yet they
  // compare equal.
  EXPECT_TRUE(GameValue(fromText.GetRef()).IsEqualTo(constant->_value));
}

TEST_F(ScriptCompilerTest, GlobalVariableShadowsUnaryFunction) {
  // Must be set before compiling, because the compiler decides between variable and function.
  // Without it, "neg" compiles as the function, as in PostfixOrderAndPriorities.
  GetDefaultNamespace()->VarSet("neg", GameValue(3.0f));
  GameInstructionList code = Compile("neg + 1", false);
  EXPECT_EQ(Names(code), "var neg|const 1|operator +");
  // The default namespace is not part of the fixture, so the variable has to be removed by hand.
  GetDefaultNamespace()->VarDelete("neg");
}

// Ten thousand levels must hit the compiler's nesting limit instead of using up the native stack.
// Braces end in EvalHandled because the error belongs to an inner block and the outer compile only
// learns that it was dealt with.
TEST_F(ScriptCompilerTest, DeepNestingFailsWithAnErrorNotACrash) {
  struct Case {
    const char *open;
    const char *close;
    int error;
  } cases[] = {
      {"(", ")", CompilerNestingError}, {"[", "]", CompilerNestingError},
      {"{", "}", EvalHandled},          {"-", "", CompilerNestingError},
      {"neg ", "", CompilerNestingError},
  };
  for (const Case &c : cases) {
    std::string text;
    for (int i = 0; i < 10000; ++i) text += c.open;
    text += "1";
    for (int i = 0; i < 10000; ++i) text += c.close;
    Compile(text.c_str(), true);
    EXPECT_EQ(state.GetError(), c.error) << c.open;
  }
  // Moderate nesting still compiles.
  std::string text;
  for (int i = 0; i < 100; ++i) text += "(";
  text += "1";
  for (int i = 0; i < 100; ++i) text += ")";
  EXPECT_EQ(Run(text.c_str()).GetScalar(), 1.0f);
}

// ---- run loop ----------------------------------------------------------------

TEST_F(ScriptCompilerTest, EvaluatesStatementsAndGlobals) {
  EXPECT_EQ(Run("a = 3; a * 2 + 1").GetScalar(), 7.0f);
  EXPECT_EQ(Run("_q = 2; _q = _q * 5; _q").GetScalar(), 10.0f);
  // Names without an underscore land in the default namespace, which outlives this test; _q stays
  // in _vars.
  GetDefaultNamespace()->VarDelete("a");
}

TEST_F(ScriptCompilerTest, NilOperandGivesNilOfResultTypeWithoutCall) {
  GameValue result = Run("_undefined + 1");
  EXPECT_EQ(state.GetError(), EvalOK);
  EXPECT_TRUE(result.IsNil());
  EXPECT_TRUE(result.GetType() == GameScalar);
  // The nil operand skipped TAdd altogether. The plain addition that follows proves that the
  // counter does move when the operator is called.
  EXPECT_EQ(GAddCalls, 0);
  Run("1 + 1");
  EXPECT_EQ(GAddCalls, 1);
}

// The list is built by hand because the compiler rejects "1 2" as a statement list.
TEST_F(ScriptCompilerTest, TwoValuesLeftGiveNilAndGen) {
  GameInstructionList code;
  SourceDocPos pos;
  code.Add(new GameInstructionConst(pos, GameValue(1.0f)));
  code.Add(new GameInstructionConst(pos, GameValue(2.0f)));
  GameValue result = state.EvaluateCompiled("1 2", code, nullptr, nullptr, "");
  // Compares data pointers: the result must be the shared nil itself, not just some nil value.
  EXPECT_EQ(result.GetData(), NilValue().GetData());
  EXPECT_EQ(state.GetError(), EvalGen);
}

TEST_F(ScriptCompilerTest, ArraysAreAssignedByReferenceOtherValuesByCopy) {
  Run("_x = [1,2]; _y = _x; _n = 1; _m = _n");
  GameValue x, y, n, m;
  ASSERT_TRUE(_vars.VarGet("_x", x));
  ASSERT_TRUE(_vars.VarGet("_y", y));
  ASSERT_TRUE(_vars.VarGet("_n", n));
  ASSERT_TRUE(_vars.VarGet("_m", m));
  // Equal pointers mean both names hold one array, whereas _n and _m below have separate data with
  // the same value.
  EXPECT_EQ(x.GetData(), y.GetData());
  EXPECT_EQ(x.GetArray().Size(), 2);
  EXPECT_NE(n.GetData(), m.GetData());
  EXPECT_EQ(m.GetScalar(), 1.0f);
}

TEST_F(ScriptCompilerTest, UndefinedVariableRaisesVarUnlessNilIsAllowed) {
  Run("_nothingHere", false);
  EXPECT_EQ(state.GetError(), EvalVar);
  Run("_nothingHere", true);
  EXPECT_EQ(state.GetError(), EvalOK);
}

// No pair row takes two scalars, though a scalar fits each side in some row, so the error is
// EvalGen. A bool fits no left side of pair, and a string no right side of +, which gives
// EvalType.
TEST_F(ScriptCompilerTest, OperandTypesThatNeverPairRaiseGenOtherwiseType) {
  Run("1 pair 1");
  EXPECT_EQ(state.GetError(), EvalGen);
  Run("true pair 1");
  EXPECT_EQ(state.GetError(), EvalType);
  Run("1 + 'a'");
  EXPECT_EQ(state.GetError(), EvalType);
}

// An empty name stops at the item as well. A name that matches nothing unwinds the whole call
// stack without raising an error, and no result is checked for it.
TEST_F(ScriptCompilerTest, BreakStopsAtScopeIgnoringCase) {
  struct Case {
    const char *scope;
    bool stops;
  } cases[] = {{"MAIN", true}, {"main", true}, {"", true}, {"other", false}};
  for (const Case &c : cases) {
    std::string text = std::string("1 + (breakTo '") + c.scope + "')";
    VMContext context(false);
    GameInstructionList code = Compile(text.c_str(), true);
    auto *item = new CallStackItemSimple(code, nullptr, &_vars, 0, &state, RString("t"), false);
    item->_scopeName = "Main";
    context.PushItem(item);
    state._context = &context;
    EXPECT_TRUE(context.Run(state, 0, nullptr, nullptr)) << c.scope;
    // The context is local to this pass of the loop, so the pointer must not outlive it.
    state._context = nullptr;
    EXPECT_EQ(state.GetError(), EvalOK) << c.scope;
    EXPECT_EQ(context.GetCallStackSize(), 0) << c.scope;
    if (c.stops) {
      ASSERT_EQ(context.StackSize(), 1) << c.scope;
      EXPECT_EQ(context.StackAt(0).GetScalar(), 43.0f) << c.scope;
    }
  }
}

TEST_F(ScriptCompilerTest, UncaughtExceptionEndsTheRun) {
  Run("throw 'boom'; 1");
  EXPECT_EQ(state.GetError(), EvalUnhandledException);
}

// An item that asks to suspend once and then finishes.
class SuspendingItem : public CallStackItem {
public:
  SuspendingItem(GameState *state) : CallStackItem(nullptr, nullptr, 0, state, RString("s"), false) {}
  // Returns no instruction either time; the status alone tells the run loop what to do.
  GameInstruction *NextInstruction(int &status, GameState &state) override {
    status = _asked ? NIFinished : NISuspend;
    _asked = true;
    return nullptr;
  }
  RString GetTypeName() const override { return RString("suspending"); }
  bool _asked = false;
};

TEST_F(ScriptCompilerTest, SuspensionWhereNotAllowedIsLoggedAndTheItemAbandoned) {
  VMContext context(false);
  GameInstructionList code = Compile("5", true);
  context.PushItem(new CallStackItemSimple(code, nullptr, &_vars, 0, &state, RString("t"), false));
  // Pushed last, so it runs first. Once it is dropped, the item below still runs and leaves the 5.
  context.PushItem(new SuspendingItem(&state));
  state._context = &context;
  EXPECT_TRUE(context.Run(state, 0, nullptr, nullptr));
  state._context = nullptr;
  EXPECT_TRUE(capture.Logged("Suspending not allowed in this context"));
  ASSERT_EQ(context.StackSize(), 1);
  EXPECT_EQ(context.StackAt(0).GetScalar(), 5.0f);
}

class CountingInterrupt : public IEvalInterrupt {
public:
  // True on the second, fourth and further even calls. The count carries on over resumed runs.
  bool ShouldInterrupt() override { return ++calls % 2 == 0; }
  int calls = 0;
};

TEST_F(ScriptCompilerTest, SuspendedRunResumesBetweenStatements) {
  VMContext context(false);
  // Without this an interruption could not pause the run and return false.
  context._canSuspend = true;
  GameInstructionList code = Compile("_a = 1; _b = 2; _c = 3; _a + _b + _c", true);
  context.PushItem(new CallStackItemSimple(code, nullptr, &_vars, 0, &state, RString("t"), false));
  CountingInterrupt interrupt;
  state._context = &context;
  // Starts at 1 because the loop below counts only the runs that stopped early.
  int runs = 1;
  while (!context.Run(state, 0, nullptr, &interrupt)) ++runs;
  state._context = nullptr;
  // Two interruptions, at the second and fourth questions, and then the run that finishes. The sum
  // 1 + 2 + 3 = 6 shows that the variables and the place in the code survived both pauses.
  EXPECT_EQ(runs, 3);
  ASSERT_EQ(context.StackSize(), 1);
  EXPECT_EQ(context.StackAt(0).GetScalar(), 6.0f);
}

TEST(CallStackItemKinds, RecreatedByNameOrReported) {
  // Kinds are looked up by name, so they must be registered before an item can be created.
  RegisterPlainCallStackItemKinds();
  LineCapture capture;
  GameState state;
  for (const char *name : {"simple", "data", "with"}) {
    Ref<CallStackItem> item = state.CreateCallStackItem(name, -1);
    ASSERT_NE(item.GetRef(), nullptr) << name;
    EXPECT_STREQ(item->GetTypeName().Data(), name);
    EXPECT_STREQ(item->_debugName.Data(), "Frame");
  }
  // Kind names are matched with case, unlike scope names: "data" is known and "Data" is not.
  EXPECT_EQ(state.CreateCallStackItem("Data", -1), nullptr);
  EXPECT_TRUE(capture.Logged("Unknown call stack item type: Data"));
}

} // namespace
