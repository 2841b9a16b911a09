// The evaluator state: registration, variables and namespaces, contexts,
// errors with their messages, and the error report.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/vmContext.hpp"
#include "Es/Framework/appFrame.hpp"
#include "tests/El/Evaluator/lineCapture.hpp"
#include "Es/Strings/gccRestrictWarning.hpp"

namespace {

using evaluatortests::LineCapture;

// String tables as a mission might have them.
class TableLocalize : public LocalizeStringFunctions {
public:
  // Maps a string key to its translated text. A test fills in just the keys it needs.
  std::map<std::string, std::string> texts;
  RString Localize(const char *key) override {
    auto found = texts.find(key);
    // An unknown key comes back as its own text, so a missing entry shows up in a message and does
    // not leave it blank.
    return RString(found != texts.end() ? found->second.c_str() : key);
  }
};

// Installs a localization hook for the length of a block. The tests declare the table before the
// scope, so the hook is put back before the table is destroyed.
class LocalizeScope {
public:
  // The old hook is saved in the initializer list, before the body overwrites the global.
  explicit LocalizeScope(LocalizeStringFunctions *hook) : _previous(GEvaluatorLocalizeFunctions) {
    GEvaluatorLocalizeFunctions = hook;
  }
  ~LocalizeScope() { GEvaluatorLocalizeFunctions = _previous; }

private:
  LocalizeStringFunctions *_previous;
};

// Reads both operands as numbers without a check. The rows declared for strings use it too, but
// those rows are only registered and type-checked, never run.
GameValue Plus(GameState *, const GameValue &a, const GameValue &b) {
  return GameValue(a.GetScalar() + b.GetScalar());
}
GameValue Neg(GameState *, const GameValue &a) { return GameValue(-a.GetScalar()); }
// True and False differ in their result, so a test can tell which of two rows with the same name
// was kept.
GameValue True(GameState *) { return GameValue(true); }
GameValue False(GameState *) { return GameValue(false); }

// Builds a row as registration expects it. The lower-case name has to be filled in here, since
// lookups go by it, while _name keeps the spelling given.
BinaryCommandRow BinaryRow(const char *name, int priority, const GameType &left,
                           const GameType &right) {
  BinaryCommandRow row;
  row._name = name;
  row._lowerName = name;
  row._lowerName.Lower();
  row._priority = priority;
  // The operator is declared to return a number whatever the operand types are.
  row._operator = new BinaryOperator(Plus, GameScalar, left, right);
  return row;
}

UnaryCommandRow UnaryRow(const char *name, const GameType &arg) {
  UnaryCommandRow row;
  row._name = name;
  row._lowerName = name;
  row._lowerName.Lower();
  row._operator = new UnaryOperator(Neg, GameScalar, arg);
  return row;
}

NularCommandRow NularRow(const char *name, NularFunction function) {
  NularCommandRow row;
  row._name = name;
  row._lowerName = name;
  row._lowerName.Lower();
  row._operator = new NularOperator(function, GameBool);
  return row;
}

TEST(GameStateRegistration, CoreTypesAndCommandGroups) {
  GameState state;
  ASSERT_EQ(state.GetTypes().Size(), 14);
  EXPECT_STREQ(state.GetTypes()[0]->_name.Data(), "SCALAR");
  EXPECT_STREQ(state.GetTypes()[13]->_name.Data(), "CODE");
  EXPECT_EQ(state.FindType("scalar"), GameScalar.GetSingle());
  EXPECT_EQ(state.FindType("nosuch"), nullptr);

  state.NewFunction(UnaryRow("Neg", GameScalar));
  state.NewFunction(UnaryRow("neg", GameScalar));
  const FunctionGroup *neg = state.FindFunction("neg");
  ASSERT_NE(neg, nullptr);
  EXPECT_EQ(neg->_overloads.Size(), 2);
  // The group carries the spelling of the first row, even though the second one is already in
  // lower case.
  EXPECT_STREQ(neg->_name.Data(), "Neg");

  state.NewOperator(BinaryRow("plus", 6, GameScalar, GameScalar));
  state.NewOperator(BinaryRow("PLUS", 3, GameString, GameString));
  const OperatorGroup *plus = state.FindOperator("plus");
  ASSERT_NE(plus, nullptr);
  // The group keeps the 6 of its first row, while the second overload still records its own 3.
  EXPECT_EQ(plus->_priority, 6);
  EXPECT_EQ(plus->_overloads.Size(), 2);
  EXPECT_EQ(plus->_overloads[1]._priority, 3);

  state.NewNularOp(NularRow("yes", True));
  state.NewNularOp(NularRow("YES", False));
  const NularCommandRow *yes = state.FindNular("yes");
  ASSERT_NE(yes, nullptr);
  // Runs the function that was kept: a result of true means that the second row, whose function
  // returns false, was ignored.
  EXPECT_TRUE(yes->_operator->_function(&state).GetBool());
  EXPECT_EQ(state.FindNular("Yes"), nullptr); // lookups take lower-case names
}

TEST(GameStateTypes, NamesAndCreation) {
  TableLocalize tables;
  tables.texts = {{"STR_EVAL_TYPEARRAY", "Array"}, {"STR_EVAL_TYPESTRING", "String"},
                  {"STR_EVAL_TYPEANY", "Anything"}, {"STR_EVAL_TYPENOTHING", "Nothing"}};
  LocalizeScope scope(&tables);
  GameState state;
  EXPECT_EQ(std::string(state.GetTypeName(GameStringOrArray)), "Array,String");
  // Record names are the untranslated script names; GetTypeName above goes through the string
  // table.
  EXPECT_EQ(std::string(state.GetTypeRecordNames(GameStringOrArray)), "ARRAY,STRING");
  EXPECT_EQ(std::string(state.GetTypeName(GameAny)), "Anything");
  // The table has no entry for these two types, so the untranslated names appear.
  EXPECT_EQ(std::string(state.GetTypeName(GameIf | GameCode)), "if,code");
  EXPECT_EQ(std::string(state.GetTypeName(GameType())), "");
  EXPECT_EQ(std::string(state.GetTypeRecordNames(GameAny)), "ANY");

  EXPECT_TRUE(state.IsSwitchType(GameAny));
  // GameAny counts as a switch type but not as a construct type, although both checks take a type
  // mask.
  EXPECT_FALSE(state.IsConstructType(GameAny));
  // One construct type in a union is enough.
  EXPECT_TRUE(state.IsConstructType(GameFor | GameScalar));

  LineCapture capture;
  GameValue scalar = state.CreateGameValue(GameScalar);
  EXPECT_EQ(std::string(scalar.GetText()), "0");
  GameValue nil = state.CreateGameValue(GameAny);
  EXPECT_TRUE(nil.IsNil());
  EXPECT_TRUE(capture.lines.empty());
  // A union of several types has no single kind of value to create. The result has no data, and
  // one line is logged.
  GameValue none = state.CreateGameValue(GameStringOrArray);
  EXPECT_EQ(none.GetData(), nullptr);
  ASSERT_EQ(capture.lines.size(), 1u);
  // The search starts at the closing bracket, so the source position logged in front of it may
  // change.
  EXPECT_NE(capture.lines[0].find(") : Unknown data type"), std::string::npos);
  GameValue forValue = state.CreateGameValue(GameFor);
  // A for value starts with a step of 1, so a loop that sets no step still advances.
  EXPECT_EQ(static_cast<GameDataForClass *>(forValue.GetData())->_step, 1.0f);
}

class GameStateVariables : public ::testing::Test {
protected:
  GameState state;
  // A namespace private to the test, without an owning state, a name or serialization. Passing it
  // to the calls keeps the variables out of the shared default namespace.
  GameDataNamespace ns{nullptr, RString(), false};
};

TEST_F(GameStateVariables, NamesIgnoreCase) {
  state.VarSet("MyVar", GameValue(5.0f), false, false, &ns);
  EXPECT_EQ(state.VarGet("myvar", &ns).GetScalar(), 5.0f);
  EXPECT_EQ(state.VarGet("MYVAR", &ns).GetScalar(), 5.0f);
  // A missing variable reads as nil and raises no error here.
  EXPECT_TRUE(state.VarGet("other", &ns).IsNil());
  EXPECT_EQ(state.GetError(), EvalOK);
}

TEST_F(GameStateVariables, LocalNameWithoutLocalSpaceIsANamespaceError) {
  GameValue value = state.VarGet("_x", &ns);
  EXPECT_TRUE(value.IsNil());
  EXPECT_EQ(state.GetError(), EvalNamespace);
  // The first error sticks, so without this reset the check after VarSet would pass on the error
  // raised by VarGet.
  state.SetError(EvalOK);
  state.VarSet("_x", GameValue(1.0f), false, false, &ns);
  EXPECT_EQ(state.GetError(), EvalNamespace);
  // A refused local name must not end up in the namespace as a global.
  EXPECT_TRUE(ns._variables.NItems() == 0);
}

TEST_F(GameStateVariables, LocalSpacesAndParents) {
  GameVarSpace outer;
  // A lookup in the inner space goes on to the outer one when the name is missing.
  GameVarSpace inner(&outer);
  state.BeginContext(&outer);
  state.VarSet("_a", GameValue(1.0f));
  state.EndContext();

  state.BeginContext(&inner);
  // A miss in the local spaces goes on to the namespace.
  ns.VarSet("_b", GameValue(7.0f));
  EXPECT_EQ(state.VarGet("_B", &ns).GetScalar(), 7.0f);
  // The last argument limits the search to the local spaces, so the value in the namespace is not
  // found.
  EXPECT_TRUE(state.VarGet("_b", &ns, true).IsNil());
  // VarSet of a name the parent holds updates the parent...
  state.VarSet("_a", GameValue(2.0f));
  // An empty inner space proves that no shadowing copy was made.
  EXPECT_EQ(inner._vars.NItems(), 0);
  GameValue found;
  ASSERT_TRUE(outer.VarGet("_a", found));
  EXPECT_EQ(found.GetScalar(), 2.0f);
  // ...while VarSetLocal makes a new variable in the innermost space.
  state.VarSetLocal("_a", GameValue(3.0f));
  // The inner variable now hides the outer one, which still holds 2 as checked next.
  EXPECT_EQ(state.VarGet("_a").GetScalar(), 3.0f);
  ASSERT_TRUE(outer.VarGet("_a", found));
  EXPECT_EQ(found.GetScalar(), 2.0f);
  // A global name is refused by VarSetLocal.
  state.VarSetLocal("g", GameValue(1.0f));
  // A name without an underscore cannot become a local variable.
  EXPECT_EQ(state.GetError(), EvalBadVar);
  state.SetError(EvalOK);
  state.VarLocal("_p");
  EXPECT_TRUE(state.VarGet("_p").IsNil());
  // VarLocal creates an entry even though its value is nil: the inner space now holds _a and _p.
  EXPECT_EQ(inner._vars.NItems(), 2);
  state.VarDelete("_p");
  EXPECT_EQ(inner._vars.NItems(), 1);
  state.EndContext();
}

TEST_F(GameStateVariables, NamespacesDefaultAndReadOnly) {
  state.VarSet("ro", GameValue(1.0f), true, false, &ns);
  EXPECT_TRUE(state.IsReadOnly("ro", &ns));
  EXPECT_FALSE(state.IsReadOnly("missing", &ns));
  EXPECT_FALSE(ns.VarSet("ro", GameValue(2.0f), false));
  // A write straight to the namespace also replaces the read-only mark: it was set with true
  // above, and passing false removes it.
  EXPECT_FALSE(state.IsReadOnly("ro", &ns));

  // Without a namespace the default one serves while the switch is on.
  state.VarSet("scriptcoreDefaultVar", GameValue(4.0f));
  EXPECT_EQ(GetDefaultNamespace()->_variables.NItems() > 0, true);
  EXPECT_EQ(state.VarGet("scriptcoreDefaultVar").GetScalar(), 4.0f);
  // Deletion takes the name as it stands (callers pass lower case).
  state.VarDelete("scriptcoreDefaultVar");
  // Variables are stored under lower-case names. The mixed-case name given to VarDelete matches
  // nothing, so the variable is still there.
  EXPECT_FALSE(state.VarGet("scriptcoredefaultvar").IsNil());
  state.VarDelete("scriptcoredefaultvar");
  EXPECT_TRUE(state.VarGet("scriptcoreDefaultVar").IsNil());

  state.EnableDefaultNamespace(false);
  state.VarGet("x");
  // With the switch off there is no namespace to fall back on, so even reading a global name is an
  // error.
  EXPECT_EQ(state.GetError(), EvalNamespace);
  state.EnableDefaultNamespace(true);

  // The default namespace is registered with the global state, not with the local one of this
  // test.
  EXPECT_EQ(GlobalGameState().FindNamespace("DEFAULT"), GetDefaultNamespace());
  GameDataNamespace named(&state, RString("Mission"), true);
  // Constructing a namespace with a state and a name registers it there, and the lookup ignores
  // case.
  EXPECT_EQ(state.FindNamespace("mission"), &named);

  Ref<GameDataNamespace> previous = state.SetCurrentNamespace(&ns);
  EXPECT_EQ(previous.GetRef(), nullptr);
  // The call returns the namespace it replaces, so a caller can keep that value and hand it back
  // later to restore the old one.
  EXPECT_EQ(state.SetCurrentNamespace(previous).GetRef(), &ns);
  EXPECT_EQ(state.GetCurrentNamespace(), nullptr);
}

TEST_F(GameStateVariables, UnsavableValueIsStoredWithAWarning) {
  // A namespace value is saved by name, so only kinds that answer
  // CanSerialize false warn; a stand-in kind does that here.
  struct Unsaved : GameDataNothing {
    bool CanSerialize() const override { return false; }
  };
  GameDataNamespace saved(nullptr, RString(), true);
  LineCapture capture;
  saved.VarSet("obj", GameValue(new Unsaved));
  ASSERT_EQ(capture.lines.size(), 1u);
  EXPECT_EQ(capture.lines[0], "Variable 'obj' does not support serialization and should not be "
                              "stored in the mission namespace.");
  // The warning does not stop the write: the value is stored all the same.
  EXPECT_EQ(saved._variables.NItems(), 1);

  // A local space names the running script in its warning; a space without
  // serialization stores silently.
  VMContext running(false);
  running.SetScriptName(RString("myScript"));
  // A local variable space has no link to an evaluator, so its warning takes the script name from
  // the context running in the global state. That is why the test installs one there.
  GameState &global = GlobalGameState();
  VMContext *previous = global._context;
  global._context = &running;
  GameVarSpace locals;
  locals.VarSet("_obj", GameValue(new Unsaved));
  GameVarSpace quiet(nullptr, false);
  quiet.VarSet("_obj", GameValue(new Unsaved));
  // Put back before running goes out of scope, or the global state would keep a dangling pointer.
  global._context = previous;
  // Two lines and not three: the space created with serialization off has added none.
  ASSERT_EQ(capture.lines.size(), 2u);
  EXPECT_EQ(capture.lines[1], "Variable '_obj' does not support serialization. Call "
                              "'disableSerialization' in the current script (maybe 'myScript') "
                              "if you need to use it.");
  EXPECT_EQ(locals._vars.NItems(), 1);
  EXPECT_EQ(quiet._vars.NItems(), 1);
}

TEST(GameStateErrors, NamesAndFirstErrorWins) {
  EXPECT_STREQ(GetEvalErrorName(31), "STACK OVERFLOW");
  EXPECT_STREQ(GetEvalErrorName(32), "HANDLED");
  // A number outside the list gives an empty name.
  EXPECT_STREQ(GetEvalErrorName(99), "");

  TableLocalize tables;
  tables.texts = {{"STR_EVAL_VAR", "Undefined variable %s"},
                  {"STR_EVAL_TYPE", "Type %s, expected %s"},
                  {"STR_EVAL_TYPESCALAR", "Number"},
                  {"STR_EVAL_TYPEBOOL", "Bool"}};
  LocalizeScope scope(&tables);
  GameState state;
  SourceDocPos pos;
  state.SetErrorAt(pos, EvalVar, "_x");
  EXPECT_EQ(std::string(state.GetErrorText()), "Undefined variable _x");
  // A second error does not replace the first: both the code and the text stay as they were.
  state.SetErrorAt(pos, EvalGen);
  EXPECT_EQ(state.GetError(), EvalVar);
  EXPECT_EQ(std::string(state.GetErrorText()), "Undefined variable _x");
  // A type error with a name still prefixes the name to the first text.
  state.TypeErrorAt(pos, GameScalar, GameBool, "+");
  EXPECT_EQ(std::string(state.GetErrorText()), "+: Undefined variable _x");
  // SetError, unlike SetErrorAt, overwrites an error that is already there and drops its text.
  state.SetError(EvalHandled);
  EXPECT_EQ(state.GetError(), EvalHandled);
  EXPECT_EQ(std::string(state.GetErrorText()), "");
  state.SetErrorAt(pos, EvalGen);
  // The handled state blocks later errors in the same way as a real error would.
  EXPECT_EQ(state.GetError(), EvalHandled);
  state.SetError(EvalOK);
  state.TypeErrorAt(pos, GameScalar, GameBool, "+");
  // The call names the expected type first and the actual one second; the message shows them the
  // other way round.
  EXPECT_EQ(std::string(state.GetErrorText()), "+: Type Bool, expected Number");
}

// Messages come from string tables, so their conversions may not fit the arguments. The formatter
// compares each conversion with the next argument and leaves a mismatch in the text without using
// the argument up: "%d items of %s" keeps %d and still puts _x in place of %s.
TEST(GameStateErrors, MessagesFromTablesAreNotFormats) {
  struct Case {
    const char *message;
    const char *expected;
  } cases[] = {
      {"Undefined variable %s", "Undefined variable _x"},
      // More conversions than arguments, and conversions of another kind,
      // stay as text.
      {"%s %s %n %d", "_x %s %n %d"},
      {"%d items of %s", "%d items of _x"},
      {"100%% %s", "100% _x"},
      {"%*s %s", "%*s _x"},
      {"%5s|", "   _x|"},
  };
  for (const Case &c : cases) {
    char buffer[64];
    EvalErrorArg args[] = {EvalErrorArg("_x")};
    // The last number is the count of arguments. Once they are used up, further conversions stay
    // as text.
    FormatEvalMessage(buffer, sizeof buffer, c.message, args, 1);
    EXPECT_STREQ(buffer, c.expected) << c.message;
  }
  char buffer[64];
  EvalErrorArg dims[] = {EvalErrorArg(3), EvalErrorArg(2)};
  FormatEvalMessage(buffer, sizeof buffer, "%d elements provided, %d expected", dims, 2);
  EXPECT_STREQ(buffer, "3 elements provided, 2 expected");
  FormatEvalMessage(buffer, sizeof buffer, "%s elements", dims, 2);
  // Numbers do not fit %s, so they are neither converted nor read as pointers.
  EXPECT_STREQ(buffer, "%s elements");
  // Output is cut at the buffer, always terminated.
  char small[8];
  EvalErrorArg longText[] = {EvalErrorArg("abcdefghijk")};
  FormatEvalMessage(small, sizeof small, "%s", longText, 1);
  // Eight bytes hold seven characters and the terminator.
  EXPECT_STREQ(small, "abcdefg");
}

TEST(GameStateErrors, ErrorKeyIsLookedUpWithItsBlank) {
  TableLocalize tables;
  // The key is STR_EVAL_ plus the error name exactly as it stands, blank included. With an
  // underscore in its place, the lookup would miss and the key itself would be shown.
  tables.texts = {{"STR_EVAL_STACK OVERFLOW", "Stack overflow"}};
  LocalizeScope scope(&tables);
  GameState state;
  state.SetErrorAt(SourceDocPos(), EvalStackOverflow);
  EXPECT_EQ(std::string(state.GetErrorText()), "Stack overflow");
}

TEST(GameStateContexts, EndContextRules) {
  GameState state;
  LineCapture capture;
  // A new state already has its base context.
  EXPECT_EQ(state.GetContextDepth(), 1);
  GameVarSpace vars;
  state.BeginContext(&vars);
  EXPECT_EQ(state.GetContextVariables(), &vars);
  state.SetErrorAt(SourceDocPos(), EvalStackOverflow);
  state.EndContext();
  EXPECT_EQ(state.GetContextDepth(), 2); // stack overflow keeps the context
  // Clearing the error makes the context removable again.
  state.SetError(EvalOK);
  state.EndContext();
  EXPECT_EQ(state.GetContextDepth(), 1);
  EXPECT_EQ(state.GetContextVariables(), nullptr);
  // Unbalanced ends: the base context goes, then underflow is reported.
  state.EndContext();
  EXPECT_EQ(state.GetContextDepth(), 0);
  state.SetErrorAt(SourceDocPos(), EvalGen); // still has a context to hold it
  state.SetError(EvalOK);
  state.EndContext();
  ASSERT_FALSE(capture.lines.empty());
  // Only the last line is compared, because SetError without a running script context logs an
  // assertion line of its own.
  EXPECT_EQ(capture.lines.back(), "GameState context stack underflow");

  // Deep stacks give their room back when they shrink.
  GameState deep;
  for (int i = 0; i < 200; ++i) deep.BeginContext(nullptr);
  for (int i = 0; i < 200; ++i) deep.EndContext();
  // 200 contexts are pushed and popped, which leaves just the base context.
  EXPECT_EQ(deep.GetContextDepth(), 1);
}

TEST(GameStateErrors, SetErrorWithoutRunningContextAsserts) {
  GameState state;
  LineCapture capture;
  state.SetError(EvalGen);
  // The error is stored even though the missing context is logged as a failed assertion.
  EXPECT_EQ(state.GetError(), EvalGen);
  ASSERT_EQ(capture.lines.size(), 1u);
  EXPECT_EQ(capture.lines[0], "El/Evaluator/express(550) : Assertion failed '_context'");
}

class GameStateReport : public ::testing::Test {
protected:
  // Raises a generic error at a character offset into the text. The line number is fixed at 3 and
  // appears in the report only when a file name is given.
  void Raise(const std::string &text, int offset, const char *file = "") {
    SourceDocPos pos;
    pos._content = RString(text.c_str());
    pos._pos = offset;
    pos._sourceFile = RString(file);
    pos._sourceLine = 3;
    state.SetErrorAt(pos, EvalGen);
  }
  TableLocalize tables;
  GameState state;
};

TEST_F(GameStateReport, MarksTheErrorPosition) {
  tables.texts = {{"STR_EVAL_GEN", "Generic error"}};
  LocalizeScope scope(&tables);
  // "_a = 1 +" takes up offsets 0 to 7, so offset 8 is the semicolon and the marker goes in front
  // of it.
  Raise("_a = 1 +; _b = 2", 8);
  // Capturing starts after the error was raised, so it holds the lines of the report alone.
  LineCapture capture;
  state.ShowError();
  ASSERT_EQ(capture.lines.size(), 3u);
  EXPECT_EQ(capture.lines[0], "Error in expression <_a = 1 +; _b = 2>");
  EXPECT_EQ(capture.lines[1], "  Error position: <; _b = 2>");
  EXPECT_EQ(capture.lines[2], "  Error Generic error");
  ASSERT_FALSE(capture.screen.empty());
  EXPECT_EQ(capture.screen[0], "'_a = 1 +|#|; _b = 2'");
  EXPECT_EQ(capture.screen[1], "Error Generic error");
  // The report does not clear the error.
  EXPECT_EQ(state.GetError(), EvalGen);
}

TEST_F(GameStateReport, WindowOfFortyCharactersEachSide) {
  std::string text(100, 'x');
  // 41 characters lie before the position and 59 from it onwards. Both sides are over 40, so both
  // are cut and get dots.
  Raise(text, 41, "scripts\\init.zxs");
  LineCapture capture;
  state.ShowError();
  // The screen shows the report in lines of at most 80 characters.
  std::string shown;
  // The marked text is 91 characters long and is split at 80, so the pieces are joined again
  // before the comparison.
  for (const std::string &line : capture.screen) shown += line;
  std::string marked = "'..." + std::string(40, 'x') + "|#|" + std::string(40, 'x') + "...'";
  EXPECT_EQ(shown.substr(0, marked.size()), marked);
  ASSERT_EQ(capture.lines.size(), 4u);
  EXPECT_EQ(capture.lines[3], "File scripts\\init.zxs, line 3");
  EXPECT_EQ(capture.screen.back(), "File scripts\\init.zxs, line 3");

  GameState other;
  SourceDocPos pos;
  std::string shortText(30, 'y');
  pos._content = RString(shortText.c_str());
  // Only 10 characters before and 20 after: neither side reaches 40, so there are no dots.
  pos._pos = 10;
  other.SetErrorAt(pos, EvalGen);
  LineCapture second;
  other.ShowError();
  CT_GCC12_RESTRICT_OFF
  EXPECT_EQ(second.screen[0], "'" + std::string(10, 'y') + "|#|" + std::string(20, 'y') + "'");
  CT_GCC12_RESTRICT_ON
}

TEST_F(GameStateReport, NothingWhileNoErrorAndOffsetPastTheEndIsClamped) {
  LineCapture capture;
  state.ShowError();
  EXPECT_TRUE(capture.lines.empty());
  // Offset 50 lies far beyond the three characters, and the report must not read past the end of
  // the text.
  Raise("abc", 50);
  state.ShowError();
  ASSERT_FALSE(capture.lines.empty());
  EXPECT_EQ(capture.lines[0], "Error in expression <abc>");
}

TEST(GameStateOperatorChecks, GenOrTypeErrors) {
  TableLocalize tables;
  tables.texts = {{"STR_EVAL_TYPE", "Type %s, expected %s"},
                  {"STR_EVAL_GEN", "Generic error"},
                  {"STR_EVAL_TYPESCALAR", "Number"},
                  {"STR_EVAL_TYPESTRING", "String"},
                  {"STR_EVAL_TYPEBOOL", "Bool"},
                  {"STR_EVAL_TYPEARRAY", "Array"}};
  LocalizeScope scope(&tables);
  GameState state;
  state.NewOperator(BinaryRow("plus", 6, GameScalar, GameScalar));
  state.NewOperator(BinaryRow("plus", 6, GameString, GameString));
  SourceDocPos pos;
  // Each operand type is taken by some overload, the pair by none.
  state.CheckOperatorTypes(pos, "plus", GameScalar, GameString);
  EXPECT_EQ(state.GetError(), EvalGen);
  // Without the reset, the generic error would stick and hide the type error expected next.
  state.SetError(EvalOK);
  state.CheckOperatorTypes(pos, "plus", GameScalar, GameBool);
  EXPECT_EQ(state.GetError(), EvalType);
  // No overload takes a boolean on the right, so the message lists the right-hand types of both
  // overloads, number and string.
  EXPECT_EQ(std::string(state.GetErrorText()), "plus: Type Bool, expected Number,String");
  state.SetError(EvalOK);
  state.NewFunction(UnaryRow("neg", GameScalar));
  state.CheckFunctionTypes(pos, "neg", GameArray);
  // The same rule for one operand: the single overload takes a number, so that is the only type
  // listed.
  EXPECT_EQ(std::string(state.GetErrorText()), "neg: Type Array, expected Number");
}

} // namespace
