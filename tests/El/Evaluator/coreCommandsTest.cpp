// The core command set: registration into an evaluator, and the behaviour of
// the arithmetic, string, array, type, debugging and variable commands, run
// through the evaluator's entry points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Math/random.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

// Runs short script texts through a fresh evaluator and compares the result's text and the error
// code left behind; where an error would hide a command's result, the command function is called
// directly. SetUp installs the registration hook before it builds the state, because nothing else
// in the fixture registers commands. Script globals land in the default namespace, which is
// reached without the state and can outlast a test, so some tests delete what they stored. An
// evaluation in the base context starts by clearing the old error, so a test must read the error
// before it runs the next script.
class CoreCommandsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A hook that is already installed is kept, and one set here stays for later tests, since
    // TearDown does not reset it.
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    _state = new GameState;
  }
  void TearDown() override { delete _state; }

  // A statement list evaluated in the evaluator's base context (global
  // variables live in the default namespace).
  GameValue Eval(const char *text) { return _state->EvaluateMultiple(text); }
  // GetText writes a value in script notation, so a string result comes back inside its own quotes
  // and the expected texts must carry them too. The characters are copied into a std::string
  // before the temporary value is destroyed.
  std::string Text(const char *text) { return Eval(text).GetText().Data(); }
  int Error() const { return _state->GetError(); }

  bool Logged(const std::string &text) const { return _log.Has(text); }

  testsupport::DebugCapture _log;
  GameState *_state = nullptr;
};

// ---- tables and registration -------------------------------------------------------

TEST_F(CoreCommandsTest, TablesHoldEveryCoreRowAndDocumentation) {
  EXPECT_EQ(CoreBinaryOperators().Size(), 49);
  EXPECT_EQ(CoreUnaryFunctions().Size(), 56);
  EXPECT_EQ(CoreNularOperators().Size(), 6);
  EXPECT_EQ(CallStackItemKinds().Size(), 12);
  EXPECT_EQ(CoreTypeDocs().Size(), 19);
  const AutoArray<CommandDocRow> &docs = CoreCommandDocs();
  // 111 is 6 nular, 56 unary and 49 binary rows. The indices below are built from these counts, so
  // a new core command shifts them as well as the totals.
  ASSERT_EQ(docs.Size(), 111);
  // Nular rows first, then unary (operand on the right), then binary.
  EXPECT_STREQ(docs[0]._name.Data(), "nil");
  EXPECT_STREQ(docs[0]._implementationName.Data(), "VoidNil");
  EXPECT_STREQ(docs[6]._name.Data(), "sin");
  EXPECT_TRUE(docs[6]._leftType.IsEmpty());
  EXPECT_TRUE(docs[6]._rightType == GameScalar);
  EXPECT_STREQ(docs[6]._rightName.Data(), "x");
  // Index 68: the 62 nular and unary rows come first, then six binary rows.
  const CommandDocRow &plus = docs[6 + 56 + 6]; // binary row 7
  EXPECT_STREQ(plus._name.Data(), "+");
  EXPECT_STREQ(plus._priorityName.Data(), "soucet");
  EXPECT_STREQ(plus._implementationName.Data(), "Soucet");
  // The documentation keeps a priority by name, while an operator group keeps a number; the next
  // test finds 5 for else and 9 for ^.
  EXPECT_STREQ(docs[6 + 56 + 33]._priorityName.Data(), "functionFirst"); // else
  EXPECT_STREQ(docs[6 + 56]._priorityName.Data(), "mocnina");            // ^
  // Rows keep their name and its lower-case form.
  const UnaryCommandRow &isNil = CoreUnaryFunctions()[36];
  EXPECT_STREQ(isNil._name.Data(), "isNil");
  EXPECT_STREQ(isNil._lowerName.Data(), "isnil");
  // One row can take several operand types: its argument type is a union, and strings and code
  // both reach the same function.
  EXPECT_TRUE(isNil._operator->_argType == (GameCode | GameString));
  EXPECT_STREQ(CoreBinaryOperators()[25]._since.Data(), "1.75");
  EXPECT_STREQ(CoreBinaryOperators()[25]._category.Data(), "Default");
  // A documented type may be a union as well, so this table does not match the list of registered
  // types one to one.
  EXPECT_TRUE(CoreTypeDocs()[16]._type == (GameScalar | GameNothing));
}

// Rows whose names differ only in case belong to one group. The first row to arrive fixes the
// group's spelling and priority, and later rows only add overloads.
TEST_F(CoreCommandsTest, RegistrationGroupsOverloadsAndKeepsFirstPriorityAndNular) {
  const OperatorGroup *select = _state->FindOperator("select");
  ASSERT_NE(select, nullptr);
  EXPECT_EQ(select->_overloads.Size(), 2);
  EXPECT_EQ(select->_priority, 4);
  EXPECT_EQ(_state->FindOperator("else")->_priority, 5);
  EXPECT_EQ(_state->FindOperator("||")->_priority, 1);
  EXPECT_EQ(_state->FindOperator("^")->_priority, 9);
  // The lookup takes the lower-case name, but the group still shows the spelling of its row.
  EXPECT_EQ(_state->FindFunction("isnil")->_name, RString("isNil"));
  // Unary and binary commands are looked up separately, so the unary + has its own overload count.
  EXPECT_EQ(_state->FindFunction("+")->_overloads.Size(), 2);

  // A later table cannot change a group's priority or replace a nular.
  _state->NewOperator(MakeBinaryCommandRow(GameAny, "select", 7, ListSelect, GameArray, GameString,
                                           "array", "name"));
  // The added row asks for priority 7. The group stays at 4, while the overload count goes from 2
  // to 3.
  EXPECT_EQ(_state->FindOperator("select")->_priority, 4);
  EXPECT_EQ(_state->FindOperator("select")->_overloads.Size(), 3);
  _state->NewNularOp(MakeNularCommandRow(GameScalar, "PI", BoolFalse));
  // PI and pi are the same name to the evaluator, so the second nular is dropped and the first
  // function stays in place.
  EXPECT_EQ(_state->FindNular("pi")->_operator->_function, &ScalarPi);

  EXPECT_EQ(_state->GetCallStackItemKinds().Size(), 12);
  EXPECT_STREQ(_state->GetCallStackItemKinds()[11]._name.Data(), "waitUntil");
  EXPECT_EQ(_state->GetCommandDocs().Size(), 111);
  EXPECT_EQ(_state->GetTypeDocs().Size(), 19);
}

TEST_F(CoreCommandsTest, SupportInfoListsEveryTypeAndCommand) {
  GameValue all = Eval("supportInfo \"\"");
  ASSERT_EQ(Error(), EvalOK);
  const GameArrayType &items = all.GetArray();
  int kinds[4] = {};
  for (const GameValue &item : items) {
    // The first letter of an entry gives its kind. An entry with another letter would go uncounted
    // here, but then the four counts could not add up to the total.
    switch (item.GetString()[0]) {
    case 't': ++kinds[0]; break;
    case 'b': ++kinds[1]; break;
    case 'u': ++kinds[2]; break;
    case 'n': ++kinds[3]; break;
    }
  }
  // 14 types, 49 binary, 56 unary and 6 nular entries make 125.
  EXPECT_EQ(items.Size(), 125);
  EXPECT_EQ(kinds[0], 14);
  EXPECT_EQ(kinds[1], 49);
  EXPECT_EQ(kinds[2], 56);
  EXPECT_EQ(kinds[3], 6);
  // Types come first, in registration order.
  EXPECT_STREQ(items[0].GetString().Data(), "t:SCALAR");
  EXPECT_STREQ(items[13].GetString().Data(), "t:CODE");
}

TEST_F(CoreCommandsTest, SupportInfoMasks) {
  struct Case {
    // A mask is a kind letter or a star, a colon, and a name pattern in which case does not
    // matter. An unknown kind such as x simply matches nothing, and "*:*" gives 14 types plus 6
    // nulars, which is 20.
    const char *mask;
    int count;
    const char *first;
  } cases[] = {
      {"n:PI", 1, "n:pi"},
      {"x:pi", 0, nullptr},
      {"b:select*", 2, "b:ARRAY select SCALAR"},
      {"b:ARRAY select BOOL", 1, "b:ARRAY select BOOL"},
      {"u:isnil*", 1, "u:isnil STRING,CODE"}, // records in registration order,
      {"t:*", 14, "t:SCALAR"},
      {"t:if", 1, "t:IF"},
      {"*:*", 20, "t:SCALAR"}, // types and nulars, no signatures
  };
  for (const Case &c : cases) {
    std::string text = std::string("supportInfo \"") + c.mask + "\"";
    GameValue result = Eval(text.c_str());
    EXPECT_EQ(Error(), EvalOK) << c.mask;
    const GameArrayType &items = result.GetArray();
    // Has to stop the test on a wrong count, because items[0] is read next.
    ASSERT_EQ(items.Size(), c.count) << c.mask;
    if (c.first) { EXPECT_STREQ(items[0].GetString().Data(), c.first) << c.mask; }
  }
  // Malformed masks are an error, unlike masks without a match: one has no colon, one has nothing
  // after it, and one has two letters before it. The wholly empty mask used in the test above is
  // valid and lists everything.
  for (const char *bad : {"supportInfo \"b\"", "supportInfo \"b:\"", "supportInfo \"bx*\""}) {
    Eval(bad);
    EXPECT_EQ(Error(), EvalForeign) << bad;
  }
}

// ---- arithmetic and mathematics ----------------------------------------------------

TEST_F(CoreCommandsTest, NumericResults) {
  // Numbers are written with six significant digits, so deg 1 reads 57.2958. The remainder takes
  // the sign of the left operand, giving -1.5 for -4.5 % 3. round sends halves upwards: 2.5
  // becomes 3 but -2.5 becomes -2.
  struct Case {
    const char *text;
    const char *result;
  } cases[] = {
      {"-4.5 % 3", "-1.5"},       {"4.5 % 3", "1.5"},        {"3 mod 2", "1"},
      {"round -2.5", "-2"},       {"round 2.5", "3"},        {"round -5.25", "-5"},
      {"str pi", "\"3.14159\""},  {"5 atan2 3", "59.0362"},  {"sin 30", "0.5"},
      {"asin 0.5", "30"},         {"deg 1", "57.2958"},      {"rad 180", "3.14159"},
      {"2 ^ 10", "1024"},         {"3 min 2", "2"},          {"3 max 2", "3"},
      {"floor -1.5", "-2"},       {"ceil 1.25", "2"},        {"abs -3", "3"},
      {"- 4", "-4"},              {"1 + 2 * 3", "7"},        {"finite (log 0)", "false"},
      {"finite 1", "true"},       {"sqrt 9", "3"},           {"random 0", "0"},
      {"2 >= 2", "true"},         {"1 != 1", "false"},       {"!(true && false)", "true"},
      {"false or true", "true"},  {"\"abc\" == \"ABC\"", "true"}, {"\"abc\" != \"abd\"", "true"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Text(c.text), c.result) << c.text;
    EXPECT_EQ(Error(), EvalOK) << c.text;
  }
}

TEST_F(CoreCommandsTest, DivisionByZeroGivesZeroAndDivZero) {
  // Negative zero counts as zero too.
  for (const char *text : {"10/0", "10 % 0", "10 mod 0", "10 / -0"}) {
    Eval(text);
    EXPECT_EQ(Error(), EvalDivZero) << text;
  }
  // The command's own result is 0.
  Eval("1"); // clears the base context's error
  // A script that ends in an error yields nil, so the command's own return value can only be seen
  // by calling its function. Without the clearing evaluation before it, the error check at the end
  // would pass on the code left by the loop.
  GameValue zero = Podil(_state, GameValue(10.0f), GameValue(0.0f));
  EXPECT_EQ(zero.GetScalar(), 0.0f);
  EXPECT_EQ(Error(), EvalDivZero);
}

TEST_F(CoreCommandsTest, DomainProblemsRaiseNoError) {
  // Only the absence of an error is checked here. The results can be infinite, as the "finite (log
  // 0)" case above shows, and a script has to test for that itself.
  for (const char *text : {"tan 90", "log 0", "ln -1", "sqrt -1", "asin 2", "(-8) ^ 0.5"}) {
    Eval(text);
    EXPECT_EQ(Error(), EvalOK) << text;
  }
}

TEST_F(CoreCommandsTest, RandomDrawsOncePerCallEvenForZero) {
  int32_t before = GRandGen.State();
  EXPECT_EQ(Text("random 0"), "0");
  // The generator moves on although the result is known to be 0, so the number of draws does not
  // depend on the argument.
  EXPECT_NE(GRandGen.State(), before);
  for (int i = 0; i < 20; ++i) {
    float r = Eval("random 10").GetScalar();
    EXPECT_GE(r, 0.0f);
    EXPECT_LT(r, 10.0f);
  }
}

TEST_F(CoreCommandsTest, UnaryPlusCopiesArraysDeeply) {
  // coreB select 1 returns the copied inner array, and set changes it in place. With a shallow
  // copy, coreA would show [5] as well.
  EXPECT_EQ(Text("coreA = [1,[2]]; coreB = +coreA; (coreB select 1) set [0, 5]; [coreA, coreB]"),
            "[[1,[2]],[1,[5]]]");
}

// ---- arrays ----------------------------------------------------------------------

TEST_F(CoreCommandsTest, SelectFollowsTheIndexRule) {
  // The index is rounded to the nearest integer with halves going to the even one: 0.5 gives 0,
  // 1.5 and 2.5 both give 2. This differs from the round command. true and false stand for 1 and
  // 0. An index equal to the length, here 3, gives no data and no error; 4 and -1 raise an error.
  struct Case {
    const char *text;
    const char *result; // null: no data
    int error;
  } cases[] = {
      {"[10,20,30] select 1.5", "30", EvalOK},  {"[10,20,30] select 0.5", "10", EvalOK},
      {"[10,20,30] select 2.5", "30", EvalOK},  {"[10,20,30] select true", "20", EvalOK},
      {"[10,20,30] select false", "10", EvalOK}, {"[10,20,30] select 3", nullptr, EvalOK},
      {"[10,20,30] select 4", nullptr, EvalDivZero}, {"[10,20,30] select -1", nullptr, EvalDivZero},
  };
  for (const Case &c : cases) {
    GameValue v = Eval(c.text);
    EXPECT_EQ(Error(), c.error) << c.text;
    if (c.result) {
      EXPECT_STREQ(v.GetText().Data(), c.result) << c.text;
    } else if (c.error == EvalOK) {
      // No data at all is not the same as the nil command's value, which does hold a data object.
      EXPECT_EQ(v.GetData(), nullptr) << c.text;
    }
  }
}

TEST_F(CoreCommandsTest, ArrayJoinSubtractAndEquality) {
  // Subtraction removes all matching elements, not just the first. Unlike the == command, which
  // ignores case for strings, the comparison used by -, find and in is case-sensitive, and two
  // arrays do not match even when their contents are the same.
  struct Case {
    const char *text;
    const char *result;
  } cases[] = {
      {"[0,1,2,4,0,1,2,3,4,5] - [1,2,3]", "[0,4,0,4,5]"},
      {"[[1],2,\"a\"] - [[1],2,\"A\"]", "[[1],\"a\"]"}, // arrays never equal, text case counts
      {"[1,2] + [3]", "[1,2,3]"},
      {"[\"abc\"] find \"ABC\"", "-1"},
      {"[\"abc\"] find \"abc\"", "0"},
      {"[[1]] find [1]", "-1"},
      {"\"abc\" in [\"ABC\"]", "false"},
      {"2 in [1,2]", "true"},
      {"count [1,2,3]", "3"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Text(c.text), c.result) << c.text;
    EXPECT_EQ(Error(), EvalOK) << c.text;
  }
  // Joined arrays share their elements.
  EXPECT_EQ(Text("coreN = [1]; coreJ = [coreN] + []; coreN set [0, 9]; coreJ"), "[[9]]");
}

TEST_F(CoreCommandsTest, SetGrowsTheArrayInPlace) {
  // Assignment shares the array, so coreT sees the change. Index 5 on a length of 2 grows the
  // array to 6 and leaves slots 2 to 4 without a value.
  EXPECT_EQ(Text("coreS = [1,2]; coreT = coreS; coreS set [5, 1]; coreT"),
            "[1,2,<null>,<null>,<null>,1]");
  EXPECT_EQ(Text("coreS = [1,2]; coreS set [0.5, 7]; coreS"), "[7,2]");
  EXPECT_EQ(Text("coreR = [1]; coreR resize 3; coreR"), "[1,<null>,<null>]");
  // Uses coreR from the evaluation before, which still exists because it is a global variable.
  EXPECT_EQ(Text("coreR resize 0; coreR"), "[]");
}

TEST_F(CoreCommandsTest, SetAndResizeErrorsLeaveTheArrayAlone) {
  // The argument must have exactly two elements with a number first. Index and length 4194304 are
  // both refused, and 1e30, which no int can hold, ends in the same error.
  struct Case {
    const char *text;
    int error;
  } cases[] = {
      {"coreE set [1]", EvalDim},
      {"coreE set [1, 2, 3]", EvalDim},
      {"coreE set [\"x\", 1]", EvalType},
      {"coreE set [-1, 1]", EvalDivZero},
      {"coreE set [4194304, 1]", EvalDivZero},
      {"coreE set [1e30, 1]", EvalDivZero},
      {"coreE resize -1", EvalDivZero},
      {"coreE resize 4194304", EvalDivZero},
      {"coreE resize 1e30", EvalDivZero},
  };
  for (const Case &c : cases) {
    // Rebuilt for each case, so that a change made by one case cannot carry over into the next.
    Eval("coreE = [1,2]");
    Eval(c.text);
    EXPECT_EQ(Error(), c.error) << c.text;
    EXPECT_EQ(Text("coreE"), "[1,2]") << c.text;
  }
}

TEST_F(CoreCommandsTest, ReadOnlyArraysRefuseChanges) {
  GameDataArray *array = new GameDataArray;
  GameValue value(array);
  array->_value.Add(GameValue(1.0f));
  // The mark sits on the array data and not on the variable, so the commands must check the array
  // they are given.
  array->SetReadOnly(true);
  _state->VarSet("corereadonly", value);
  for (const char *text : {"coreReadOnly set [0, 2]", "coreReadOnly resize 0"}) {
    Eval(text);
    EXPECT_EQ(Error(), EvalBadVar) << text;
    EXPECT_EQ(array->_value.Size(), 1) << text;
    EXPECT_EQ(array->_value[0].GetScalar(), 1.0f) << text;
  }
  // The default namespace outlives this evaluator, so the variable is removed by hand. VarDelete
  // takes the name as it stands, hence the lower case.
  _state->VarDelete("corereadonly");
}

TEST_F(CoreCommandsTest, SetRefusesARecursiveArray) {
  Eval("coreRec = [1,2]; coreRec set [0, coreRec]");
  EXPECT_EQ(Error(), EvalDim);
  EXPECT_TRUE(Logged("El/Evaluator/express(1471) : Recursive array"));
  // The old element 1 is still in slot 0 after the refusal.
  EXPECT_EQ(Text("coreRec"), "[1,2]");
  // Nested deeper, and past the end: the array keeps its new length.
  Eval("coreRec set [3, [0, [coreRec]]]");
  EXPECT_EQ(Error(), EvalDim);
  // Index 3 first grows the array from 2 to 4 elements, and the refusal then undoes the assignment
  // but not the growth.
  EXPECT_EQ(Text("coreRec"), "[1,2,<null>,<null>]");
}

// ---- strings -----------------------------------------------------------------------

TEST_F(CoreCommandsTest, StringCommands) {
  // Strings are handled as 16-bit units: a character beyond U+FFFF becomes the pair 55357, 56832.
  // Going back, 65601 is cut to 16 bits and gives 65, 105.4 becomes 105, and a zero ends the text.
  // parseNumber skips leading blanks and stops at the first character that does not fit, so "
  // 12.5e1xyz" is 125.
  struct Case {
    const char *text;
    const char *result;
  } cases[] = {
      {"\"ab\" + \"cd\"", "\"abcd\""},
      {"toUpper \"\xC3\xA4rger Abc\"", "\"\xC3\x84RGER ABC\""},
      {"toLower \"\xC3\x84RGER Abc\"", "\"\xC3\xA4rger abc\""},
      {"toUpper \"\"", "\"\""},
      {"toArray \"AB\"", "[65,66]"},
      {"toArray \"\"", "[]"},
      {"toArray \"\xF0\x9F\x98\x80\"", "[55357,56832]"},
      {"toString [65, 0, 66]", "\"A\""},
      {"toString [65601]", "\"A\""},
      {"toString [72, 105.4, \"x\", 33]", "\"Hi\""}, // a non-number element ends the text
      {"toString [55357, 56832]", "\"\xF0\x9F\x98\x80\""},
      {"parseNumber \"  12.5e1xyz\"", "125"},
      {"parseNumber \"abc\"", "0"},
      {"parseNumber \"-0.125\"", "-0.125"},
      {"str [1,\"a\",true]", "\"[1,\"a\",true]\""},
      {"str 1000000", "\"1e+006\""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Text(c.text), c.result) << c.text;
    EXPECT_EQ(Error(), EvalOK) << c.text;
  }
}

TEST_F(CoreCommandsTest, CompileMakesCodeAndLeavesTheCallersErrorAlone) {
  GameValue code = Eval("compile \"1 + 2\"");
  ASSERT_EQ(Error(), EvalOK);
  ASSERT_TRUE(code.GetType() == GameCode);
  // The cast relies on the type assertion just above.
  auto *data = static_cast<GameDataCode *>(code.GetData());
  EXPECT_TRUE(data->IsCompiled());
  EXPECT_GT(data->_value._instructions.Size(), 0);
  EXPECT_STREQ(code.GetText().Data(), "{1 + 2}");

  GameValue broken = Eval("compile \"1 +* ;; (\"");
  EXPECT_EQ(Error(), EvalOK);
  ASSERT_TRUE(broken.GetType() == GameCode);
  // Text that does not compile still yields a code value, only without instructions. The calling
  // script sees no error, so IsCompiled is the way to tell.
  EXPECT_FALSE(static_cast<GameDataCode *>(broken.GetData())->IsCompiled());
  EXPECT_EQ(static_cast<GameDataCode *>(broken.GetData())->_value._instructions.Size(), 0);
}

// ---- types and debugging -----------------------------------------------------------

TEST_F(CoreCommandsTest, TypeNamesAndDebugging) {
  EXPECT_EQ(Text("typeName 1"), "\"SCALAR\"");
  EXPECT_EQ(Text("typeName [1]"), "\"ARRAY\"");
  EXPECT_EQ(Text("typeName {1}"), "\"CODE\"");
  EXPECT_EQ(Text("typeName \"\""), "\"STRING\"");
  EXPECT_EQ(Text("typeName true"), "\"BOOL\"");

  Eval("echo \"100% done %s\"");
  EXPECT_EQ(Error(), EvalOK);
  // Percent signs must arrive unchanged, which shows that the text is not used as a format string.
  EXPECT_TRUE(Logged("100% done %s"));

  // Called directly because the error it raises would turn a script's result into nil.
  EXPECT_EQ(BreakIntoDebugger(_state).GetText(), RString("false"));
  EXPECT_EQ(Error(), EvalHaltFunction);
  Eval("halt");
  EXPECT_EQ(Error(), EvalHaltFunction);

  Eval("assert true");
  EXPECT_EQ(Error(), EvalOK);
  Eval("assert false");
  EXPECT_EQ(Error(), EvalAssertationFailed);
}

// ---- variables and namespaces ------------------------------------------------------

TEST_F(CoreCommandsTest, PrivateDeclaresLocalNamesUntilABadOne) {
  GameVarSpace vars;
  // Names with an underscore need a local variable space, which the base context lacks. Each case
  // gets its own context, since an error left in a context with local variables makes further
  // evaluations return at once.
  _state->BeginContext(&vars);
  _state->EvaluateMultiple("private [\"_a\", \"b\", \"_c\"]");
  EXPECT_EQ(_state->GetError(), EvalNamespace);
  GameValue value;
  EXPECT_TRUE(vars.VarGet("_a", value));
  // Declaration goes from left to right and stops at "b", which has no underscore; "_a" stays
  // declared.
  EXPECT_FALSE(vars.VarGet("_c", value));
  _state->EndContext();

  GameVarSpace more;
  _state->BeginContext(&more);
  _state->EvaluateMultiple("private [\"_X\", 5, \"_y\"]");
  EXPECT_EQ(_state->GetError(), EvalType);
  // Declared as "_X" and found in lower case, before the number 5 ended the list with a type
  // error.
  EXPECT_TRUE(more.VarGet("_x", value));
  EXPECT_FALSE(more.VarGet("_y", value));
  _state->EndContext();

  GameVarSpace single;
  _state->BeginContext(&single);
  _state->EvaluateMultiple("private \"x\"");
  EXPECT_EQ(_state->GetError(), EvalNamespace);
  _state->EndContext();
}

TEST_F(CoreCommandsTest, IsNilOfNamesAndCode) {
  EXPECT_EQ(Text("isNil \"coreNeverDefined\""), "true");
  EXPECT_EQ(Text("coreDefined = 1; isNil \"COREDEFINED\""), "false");
  // A string names a variable, whereas code is run and its result tested. Reading an undefined
  // variable inside that code is not reported as an error.
  EXPECT_EQ(Text("isNil {coreNeverDefined}"), "true");
  EXPECT_EQ(Text("isNil {coreDefined + 1}"), "false");
  EXPECT_EQ(Error(), EvalOK);
}

TEST_F(CoreCommandsTest, NamespaceVariables) {
  // Scripts reach the namespace through a global variable, which therefore lives in the very
  // namespace it refers to.
  _state->VarSet("corenamespace", GameValue(GetDefaultNamespace()));
  EXPECT_EQ(Text("coreNamespace setVariable [\"CoreNsVar\", 5]; coreNamespace getVariable \"CORENSVAR\""),
            "5");
  // The variable set through the namespace value is the plain global of the same name.
  EXPECT_EQ(Text("coreNsVar"), "5");
  EXPECT_EQ(Eval("coreNamespace getVariable \"coreNsMissing\"").GetData(), nullptr);
  Eval("coreNamespace setVariable [1, 2]");
  // The argument must be a name and a value: a number as the name is a type error, a single
  // element a dimension error.
  EXPECT_EQ(Error(), EvalType);
  Eval("coreNamespace setVariable [\"a\"]");
  EXPECT_EQ(Error(), EvalDim);
  _state->VarDelete("corenamespace");
  _state->VarDelete("corensvar");
}

TEST_F(CoreCommandsTest, NilAndConstants) {
  GameValue nil = Eval("nil");
  // The nil command gives a real data object of type GameAny, while a missing element or variable
  // may come back with no data.
  ASSERT_NE(nil.GetData(), nullptr);
  EXPECT_TRUE(nil.IsNil());
  EXPECT_TRUE(nil.GetType() == GameAny);
  EXPECT_EQ(ScalarPi(_state).GetScalar(), 3.1415927f);
  EXPECT_EQ(Text("true"), "true");
  EXPECT_EQ(Text("FALSE"), "false");
}

} // namespace

TEST(CoreCallStackItemKinds, EveryKindCanBeRecreated) {
  // Saved call stacks re-create their items by kind name, so every kind an
  // evaluator knows needs its create function.
  const AutoArray<CallStackItemKind> &kinds = CallStackItemKinds();
  ASSERT_EQ(kinds.Size(), 12);
  // The kind's name is printed on failure, because the loop alone would not show which entry lacks
  // the function.
  for (const CallStackItemKind &kind : kinds) EXPECT_NE(kind._create, nullptr) << kind._name.Data();
}
