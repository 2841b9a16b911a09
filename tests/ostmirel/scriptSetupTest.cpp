// The converter's script set-up: the reduced registration of the core
// tables, its error texts, the global variable "this", the table-driven
// random generator, and "__EVAL" values converted by the program.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "El/Common/perfLog.hpp"
#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/ParamFile/paramBin.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "ostmirel/configConverter.hpp"
#include "ostmirel/randomGen.hpp"
#include "ostmirel/scriptSetup.hpp"
#include "tests/support/runProgram.hpp"
#include "tests/support/tempDir.hpp"

namespace {

using testsupport::RunProgram;
using testsupport::TempDir;

// An evaluator built with the converter's registration (restored after).
class ConverterState {
public:
  // The hook is swapped only while the GameState is being constructed and put back at once, so an
  // evaluator built later in the same process gets the earlier registration again. _saved is
  // filled in the initializer list because the body overwrites the global first.
  ConverterState() : _saved(GRegisterCoreTables) {
    GRegisterCoreTables = RegisterConverterScriptTables;
    _state = new GameState;
    GRegisterCoreTables = _saved;
  }
  ~ConverterState() { delete _state; }
  GameState &operator*() { return *_state; }
  GameState *operator->() { return _state; }

private:
  void (*_saved)(GameState &);
  GameState *_state;
};

// Counts overload rows, not names: a name with three overloads, as "do" has here, adds 3. The two
// member pointers must belong together (functions with functions, operators with operators), since
// each listed name is looked up and the result used without a null check.
template <class Group>
int RowCount(const GameState &state, const Group *(GameState::*find)(const char *) const,
             void (GameState::*names)(AutoArray<RString> &, GameState::NameFilter) const) {
  AutoArray<RString> list;
  (state.*names)(list, nullptr);
  int count = 0;
  for (const RString &name : list) {
    // The lookups take lower-case keys while the listed names may keep their mixed case, so a
    // lowered copy is used.
    RString lower(name);
    lower.Lower();
    count += (state.*find)(lower.Data())->_overloads.Size();
  }
  return count;
}

// The two sets differ in one member: ResultSet also holds GameNothing. ValueSet therefore fits
// places where a value is stored or searched for, ResultSet places where code may end without one.
GameType ValueSet() { return GameScalar | GameBool | GameArray | GameString | GameCode; }
GameType ResultSet() {
  return GameScalar | GameArray | GameBool | GameString | GameNothing | GameCode;
}

TEST(ConverterScripts, RegistersTheReducedTablesInOrder) {
  ConverterState state;
  std::vector<std::string> types;
  for (const GameTypeType *type : state->GetTypes()) types.push_back(type->_name.Data());
  // The whole vector is compared, so a type that is added, missing or registered in another
  // position fails the test.
  EXPECT_EQ(types, (std::vector<std::string>{"SCALAR", "BOOL", "ARRAY", "STRING", "NOTHING",
                                             "IF", "WHILE", "FOR", "SWITCH", "EXCEPTION",
                                             "CODE"}));
  // ConverterFunctionCount and ConverterOperatorCount are numbers of overload rows; adding an
  // overload to an existing name changes them too.
  EXPECT_EQ(RowCount(*state, &GameState::FindFunction, &GameState::GetFunctionNames),
            ConverterFunctionCount);
  EXPECT_EQ(RowCount(*state, &GameState::FindOperator, &GameState::GetOperatorNames),
            ConverterOperatorCount);
  AutoArray<RString> nulars;
  state->GetNularNames(nulars, nullptr);
  EXPECT_EQ(nulars.Size(), ConverterNularCount);
  for (const char *name : {"nil", "true", "false", "pi", "halt"})
    EXPECT_NE(state->FindNular(name), nullptr) << name;

  std::vector<std::string> kinds;
  for (const CallStackItemKind &kind : state->GetCallStackItemKinds())
    kinds.push_back(kind._name.Data());
  EXPECT_EQ(kinds, (std::vector<std::string>{"simple", "data", "repeat", "arrayCount",
                                             "arrayForEach", "forBASIC", "forC", "switch", "try",
                                             "exitWith", "waitUntil"}));
  // The reduced registration adds no documentation, neither for commands nor for types.
  EXPECT_EQ(state->GetCommandDocs().Size(), 0);
  EXPECT_EQ(state->GetTypeDocs().Size(), 0);
}

TEST(ConverterScripts, LeavesOutNamespaceAndStringCommands) {
  ConverterState state;
  for (const char *name : {"toupper", "tolower", "toarray", "tostring", "scriptname", "with"})
    EXPECT_EQ(state->FindFunction(name), nullptr) << name;
  for (const char *name : {"getvariable", "setvariable"})
    EXPECT_EQ(state->FindOperator(name), nullptr) << name;
  EXPECT_EQ(state->FindNular("disableserialization"), nullptr);
  EXPECT_EQ(state->FindType("NAMESPACE"), nullptr);
  EXPECT_EQ(state->FindType("ANY"), nullptr);
  EXPECT_EQ(state->FindType("WITH"), nullptr);
  // "do" keeps its while, for and switch forms only.
  const OperatorGroup *doGroup = state->FindOperator("do");
  ASSERT_NE(doGroup, nullptr);
  EXPECT_EQ(doGroup->_overloads.Size(), 3);
  for (const BinaryCommandRow &row : doGroup->_overloads)
    EXPECT_NE(row._operator->_argType1, GameWith);
  // isNil is registered under its lower-case name, same types.
  const FunctionGroup *isNil = state->FindFunction("isnil");
  ASSERT_NE(isNil, nullptr);
  // The stored name itself is compared here, not just the lookup key, so a registration spelled
  // "isNil" would fail even though the lookup would still find it.
  EXPECT_STREQ(isNil->_name.Data(), "isnil");
  EXPECT_EQ(isNil->_overloads[0]._operator->_argType, GameCode | GameString);
  EXPECT_EQ(isNil->_overloads[0]._operator->_retType, GameBool);
}

TEST(ConverterScripts, PrioritiesAndCoreTypesAreKept) {
  ConverterState state;
  for (const BinaryCommandRow &core : CoreBinaryOperators()) {
    const OperatorGroup *group = state->FindOperator(core._lowerName.Data());
    // Core operators that the converter leaves out are skipped, so only the shared ones have their
    // priority compared.
    if (!group) continue;
    EXPECT_EQ(group->_priority, core._priority) << core._name.Data();
  }
  const FunctionGroup *sqrt = state->FindFunction("sqrt");
  ASSERT_NE(sqrt, nullptr);
  EXPECT_EQ(sqrt->_overloads[0]._operator->_argType, GameScalar);
  EXPECT_TRUE(sqrt->_overloads[0]._description.IsEmpty());
  EXPECT_TRUE(sqrt->_overloads[0]._category.IsEmpty());
}

TEST(ConverterScripts, AnyBecomesOneOfTwoFixedSets) {
  ConverterState state;
  struct Case {
    const char *name;
    // Picks the type to compare: "ret" is the return type, "left" is _argType1, and any other text
    // is read as _argType2.
    const char *part; // "ret", "left", "right"
    bool values;      // ValueSet, else ResultSet
  };
  const Case binaries[] = {
      {"select", "ret", true},     {"in", "left", true},     {"call", "left", true},
      {"find", "right", true},     {"then", "ret", false},   {"exitwith", "ret", false},
      {"call", "ret", false},      {"catch", "ret", false},
  };
  for (const Case &c : binaries) {
    const OperatorGroup *group = state->FindOperator(c.name);
    ASSERT_NE(group, nullptr) << c.name;
    // Every overload of the name has to carry the expected set. For {"in", "left", true} that
    // means _argType1 of each "in" row equals ValueSet().
    for (const BinaryCommandRow &row : group->_overloads) {
      const BinaryOperator &op = *row._operator;
      const GameType &type = strcmp(c.part, "ret") == 0    ? op._retType
                             : strcmp(c.part, "left") == 0 ? op._argType1
                                                           : op._argType2;
      EXPECT_EQ(type, c.values ? ValueSet() : ResultSet()) << c.name << " " << c.part;
    }
  }
  for (const BinaryCommandRow &row : state->FindOperator("do")->_overloads) {
    // Of the three "do" forms only the while loop is declared to return nothing; the for and
    // switch forms can pass on the result of their code.
    if (row._operator->_argType1 == GameWhile) EXPECT_EQ(row._operator->_retType, GameNothing);
    else EXPECT_EQ(row._operator->_retType, ResultSet());
  }
  for (const char *name : {"typename", "str", "switch", "case", "throw"})
    EXPECT_EQ(state->FindFunction(name)->_overloads[0]._operator->_argType, ResultSet()) << name;
  EXPECT_EQ(state->FindFunction("call")->_overloads[0]._operator->_retType, ResultSet());
  EXPECT_EQ(state->FindNular("nil")->_operator->_retType, ValueSet());

  // No row declares Any any more.
  AutoArray<RString> names;
  state->GetFunctionNames(names, nullptr);
  for (const RString &name : names) {
    RString lower(name);
    lower.Lower();
    for (const UnaryCommandRow &row : state->FindFunction(lower.Data())->_overloads) {
      EXPECT_FALSE(row._operator->_argType.HasRecord(GameAny.GetSingle())) << name.Data();
      EXPECT_FALSE(row._operator->_retType.HasRecord(GameAny.GetSingle())) << name.Data();
    }
  }
}

// The global evaluator as the program builds it.
class ConverterGlobal : public ::testing::Test {
protected:
  // Runs before each test of this fixture, so InitConfigConverter is called several times in one
  // process, and the tests share the one global evaluator.
  void SetUp() override { InitConfigConverter(); }
};

TEST_F(ConverterGlobal, SetsTheCounterProfile) {
  EXPECT_TRUE(GetPerfCounterProfile().growableSlots);
  EXPECT_EQ(GetPerfCounterProfile().newSlotLastActive, 10000u);
}

TEST_F(ConverterGlobal, EvaluatesWithTheConverterSet) {
  GameState &state = GlobalGameState();
  // Stops the test when the global evaluator holds another number of types, because the
  // expectations below count on the converter's set.
  ASSERT_EQ(state.GetTypes().Size(), ConverterTypeCount);
  // The context is given the address of vars, so vars has to outlive it: EndContext is called
  // before the function returns.
  GameVarSpace vars;
  state.BeginContext(&vars);
  EXPECT_EQ(state.Evaluate("1+2").GetScalar(), 3.0f);
  EXPECT_STREQ(state.Evaluate("typeName 1").GetString().Data(), "SCALAR");
  EXPECT_STREQ(state.Evaluate("typeName \"a\"").GetString().Data(), "STRING");
  // "this" is the read-only false.
  GameValue self = state.Evaluate("this");
  EXPECT_EQ(self.GetType(), GameBool);
  EXPECT_FALSE(self.GetBool());
  EXPECT_TRUE(state.IsReadOnly("this"));
  // A word the core knows and the converter lacks reads as an unset variable.
  EXPECT_TRUE(state.Evaluate("toUpper").IsNil());
  EXPECT_TRUE(state.Evaluate("getVariable").IsNil());
  // Reading an unset name must give nil without raising an error.
  EXPECT_EQ(state.GetError(), EvalOK);
  // isNil in any case names the one function.
  EXPECT_TRUE(state.Evaluate("isNil \"undefinedThing\"").GetBool());
  EXPECT_TRUE(state.Evaluate("ISNIL \"undefinedThing\"").GetBool());
  // Global variables work without a namespace value.
  state.Execute("globalCounter = 41");
  EXPECT_EQ(state.Evaluate("globalCounter + 1").GetScalar(), 42.0f);
  state.EndContext();
}

TEST_F(ConverterGlobal, ErrorTextsUseTheConverterNames) {
  struct Case {
    EvalError error;
    const char *text;
  };
  // Each text is "STR_EVAL_" followed by the converter's own name for the error, with the argument
  // of SetError put in place of %s. "VAR: %s" with "alpha" thus becomes "STR_EVAL_VAR: alpha",
  // while names without a %s, such as "DIM", ignore the argument.
  const Case cases[] = {
      {EvalVar, "STR_EVAL_VAR: alpha"},
      {EvalForeign, "STR_EVAL_FOREIGN: alpha"},
      {EvalUnhandledException, "STR_EVAL_UNHANDLED_EXCEPTION: alpha"},
      {EvalDim, "STR_EVAL_DIM"},
      {EvalStackOverflow, "STR_EVAL_STACK OVERFLOW"},
  };
  GameState &state = GlobalGameState();
  for (const Case &c : cases) {
    GameVarSpace vars;
    state.BeginContext(&vars);
    state.SetError(c.error, "alpha");
    EXPECT_STREQ(state.GetErrorText().Data(), c.text) << int(c.error);
    state.EndContext();
  }
  EXPECT_STREQ(ConverterEvalErrorName(4), "VAR: %s");
  EXPECT_STREQ(ConverterEvalErrorName(31), "STACK OVERFLOW");
  // Index 31 still has a name; 32 gives an empty text.
  EXPECT_STREQ(ConverterEvalErrorName(32), "");
}

TEST_F(ConverterGlobal, RandomDrawsFromTheConverterTable) {
  GameState &state = GlobalGameState();
  GameVarSpace vars;
  state.BeginContext(&vars);
  TableRandomGenerator &random = ConverterRandom();
  for (int i = 0; i < 3; ++i) {
    // The coming draw is read from the table before Evaluate, because evaluating "random" moves
    // the index on. A table value of 16384 gives 0.5 here, so "random 2" has to return 1. Three
    // rounds show that the index really advances.
    float expected = float(random.TableValue(int(random.Index()))) / 32768.0f;
    // The product is formed in double and then narrowed to float, since the comparison is exact.
    EXPECT_EQ(state.Evaluate("random 2").GetScalar(), float(2.0 * expected));
  }
  state.EndContext();
}

TEST(ConverterRandom, IsaacMatchesThePublishedVector) {
  // Zero seed and accumulators, one more generation step after the
  // initialisation: the first words of the algorithm's published results.
  QTIsaac<8, unsigned int> isaac;
  isaac.Seed(0, 0, 0, nullptr);
  isaac.Generate();
  const unsigned int first[] = {0xf650e4c8, 0xe448e96d, 0x98db2fb4, 0xf5fad54f};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(isaac.Results()[i], first[i]) << i;
  // Results are handed out from the end of the array.
  QTIsaac<8, unsigned int> fresh;
  fresh.Seed(0, 0, 0, nullptr);
  // The copy is taken before the first draw, so it still shows the full set of results. With the
  // template argument 8 there are 256 words, which makes 255 the last index and the first one
  // handed out.
  QTIsaac<8, unsigned int> copy = fresh;
  EXPECT_EQ(fresh.Next(), copy.Results()[255]);
  EXPECT_EQ(fresh.Next(), copy.Results()[254]);
}

TEST(ConverterRandom, TableIsFixedAndSequenceRepeats) {
  auto *a = new TableRandomGenerator(0);
  auto *b = new TableRandomGenerator(5);
  // The same table in every run; the index only shifts the window.
  QTIsaac<8, unsigned int> isaac;
  isaac.Seed(120, 0, 0, nullptr);
  for (int i = 0; i < TableRandomGenerator::TableSize; ++i) {
    // The mask keeps 15 bits, 0 to 32767, so a value divided by 32768 stays below 1.
    unsigned int expected = isaac.Next() & 0x7FFF;
    ASSERT_EQ(a->TableValue(i), expected) << i;
    ASSERT_EQ(b->TableValue(i), expected) << i;
  }
  float firstOfB = b->NextFloat();
  // The constructor argument is the starting index. After five draws generator a stands at index
  // 5, where b started, so its sixth draw equals b's first.
  for (int i = 0; i < 5; ++i) a->NextFloat();
  EXPECT_EQ(a->NextFloat(), firstOfB);

  // Generator a has made six draws by now, so round begins at index 6 and not at 0. TableSize
  // further draws bring the index back to 6, and the next 100 values must repeat the start of
  // round.
  std::vector<float> round;
  for (int i = 0; i < TableRandomGenerator::TableSize; ++i) {
    float v = a->NextFloat();
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(v, 1.0f);
    round.push_back(v);
  }
  for (int i = 0; i < 100; ++i) EXPECT_EQ(a->NextFloat(), round[size_t(i)]);
  delete a;
  delete b;
}

TEST(ConverterProgram, StoresEvaluatedValues) {
  TempDir dir;
  // The variable set by __EXEC has to last until the later __EVAL: base is 10, so y becomes 40.
  // The last line reads "this", which is a Bool in the converter.
  std::string source = dir.Write("config.cpp", "x = __EVAL(1+2);\n"
                                               "__EXEC(base = 10);\n"
                                               "y = __EVAL(base * 4);\n"
                                               "kind = __EVAL(typeName this);\n");
  // The program runs in the temporary folder, so the relative name "out.bin" ends up there and is
  // removed with it.
  auto run = RunProgram(OSTMIREL_PATH, {"-bin", "-dst", "out.bin", source},
                        dir.Path().string());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ParamFile config;
  ASSERT_TRUE(ParamFileParseBin(config, (dir / "out.bin").c_str()));
  ParamEntryPtr x = config.FindEntry("x");
  ASSERT_TRUE(x);
  // A numeric result must be stored as a number; the text "3" could pass the GetInt check alone.
  EXPECT_FALSE(x->IsTextValue());
  EXPECT_EQ(x->GetInt(), 3);
  ParamEntryPtr y = config.FindEntry("y");
  ASSERT_TRUE(y);
  EXPECT_EQ(y->GetInt(), 40);
  ParamEntryPtr kind = config.FindEntry("kind");
  ASSERT_TRUE(kind);
  EXPECT_STREQ(kind->GetValue().Data(), "BOOL");
}

} // namespace
