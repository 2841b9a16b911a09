// Simple expressions: compiling formulas over named inputs through the
// expression evaluator, and evaluating the compiled programs on input arrays
// without heap allocation.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/QStream/qstream.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "Es/Memory/memFunctions.hpp"
#include "tests/support/debugCapture.hpp"

// ---- allocation counting -------------------------------------------------------------
// Every allocation of this program goes through operator new or the global
// memory functions; both are counted while a counter is active.

namespace {
// Both atomics are constant-initialized, so the replaced operator new can read them even when
// static initializers allocate before main.
std::atomic<bool> GCounting{false};
std::atomic<int> GAllocations{0};

void Count() {
  if (GCounting.load(std::memory_order_relaxed)) GAllocations.fetch_add(1);
}

// Stands in for the global memory functions, counting requests for memory and passing them on to
// the base. Delete is forwarded uncounted. Should the base itself end in operator new, one request
// would count twice, which does not matter to tests that only ask whether the count is zero.
class CountingMemFunctions : public MemFunctions {
public:
  explicit CountingMemFunctions(MemFunctions *base) : _base(base) {}
  void *New(size_t size) override {
    Count();
    return _base->New(size);
  }
  void *New(size_t size, const char *file, int line) override {
    Count();
    return _base->New(size, file, line);
  }
  void *Realloc(void *mem, size_t size) override {
    Count();
    return _base->Realloc(mem, size);
  }
  void *Realloc(void *mem, size_t size, const char *file, int line) override {
    Count();
    return _base->Realloc(mem, size, file, line);
  }
  void Delete(void *mem) override { _base->Delete(mem); }
  void Delete(void *mem, const char *file, int line) override { _base->Delete(mem, file, line); }

private:
  // Not owned; it must outlive this object.
  MemFunctions *_base;
};

// Counts the allocations made while it lives.
class AllocationCounter {
public:
  // Both members read GMemFunctions before the body replaces it, so the wrapper forwards to the
  // old functions and not to itself.
  AllocationCounter() : _memory(GMemFunctions), _previous(GMemFunctions) {
    GMemFunctions = &_memory;
    // The count is cleared before counting is switched on. Counters share this one total, so they
    // must not overlap: an inner one would reset it, and its end would stop the counting for the
    // outer one.
    GAllocations = 0;
    GCounting = true;
  }
  ~AllocationCounter() {
    GCounting = false;
    // Has to happen before _memory is destroyed, or the global pointer would be left dangling.
    GMemFunctions = _previous;
  }
  int Count() const { return GAllocations.load(); }

private:
  CountingMemFunctions _memory;
  MemFunctions *_previous;
};
} // namespace

// The replacements pair malloc with free; the compiler cannot see that the
// replaced operator new is the one behind every delete here.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void *operator new(std::size_t size) {
  Count();
  // malloc(0) may return null, which would be mistaken for exhausted memory, so an empty request
  // asks for one byte.
  if (void *p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void *operator new[](std::size_t size) {
  Count();
  if (void *p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// The delete forms call free directly because the memory came from malloc; frees are not counted.
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

namespace {

// ---- fixture -------------------------------------------------------------------------

class SimpleExpressionTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // The hook is filled before the expression step runs and only if nothing has claimed it, so
    // that the core types can be registered ahead of EXPRESSION.
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    RegisterSimpleExpressions();
  }

  bool Compile(const char *text) {
    // The position in this list is the index the compiled code uses for its input. The third name
    // collides with the command "true" on purpose, for the test of formulas that must not compile.
    RString names[] = {RString("speed"), RString("daylight"), RString("true")};
    return _code.Compile(RString(text), names, 3);
  }
  // Evaluates with speed and daylight given; nan when the evaluation fails.
  float Eval(float speed, float daylight = 0) {
    // Same order as the names in Compile, with 0 for the input called "true".
    float inputs[] = {speed, daylight, 0};
    float result = -1;
    // NaN works as the failure mark because Evaluate also refuses non-finite results, so a
    // successful evaluation cannot be confused with it.
    if (!_code.Evaluate(result, inputs, 3)) return NAN;
    return result;
  }

  testsupport::DebugCapture _log;
  // The framework builds a new fixture object for each test, so each one starts with an empty
  // program.
  ExpressionCode _code;
};

// The start-up step leaves the EXPRESSION type to the global evaluator,
// after the core types, whether that evaluator was made before or after it.
TEST_F(SimpleExpressionTest, GlobalEvaluatorKnowsTheExpressionTypeAfterTheCoreTypes) {
  const GameState &global = GlobalGameState();
  EXPECT_EQ(global.FindType("EXPRESSION"), &GExpressionTypeRecord);
  // A reference to the evaluator's own list, so the count further down also sees what the second
  // registration would have added.
  const AutoArray<const GameTypeType *> &types = global.GetTypes();
  int expression = -1;
  for (int i = 0; i < types.Size(); i++)
    if (types[i] == &GExpressionTypeRecord) expression = i;
  EXPECT_GT(expression, 0) << "the core types come first";
  RegisterSimpleExpressions();
  int count = 0;
  for (int i = 0; i < types.Size(); i++) count += types[i] == &GExpressionTypeRecord;
  EXPECT_EQ(count, 1) << "a second start-up step adds nothing";
}

TEST_F(SimpleExpressionTest, ConstantFormulasFoldIntoOneConstant) {
  struct Case {
    const char *text;
    float value;
  } cases[] = {{"5", 5}, {"2 * 3", 6}, {"2 * pi", 2 * 3.14159265f}, {"(1 + 2) * 4 - 2", 10}};
  for (const Case &c : cases) {
    ASSERT_TRUE(Compile(c.text)) << c.text;
    ASSERT_EQ(_code._code.Size(), 1) << c.text;
    EXPECT_EQ(_code._code[0]._operation, ExpressionInstruction::PushConstant) << c.text;
    EXPECT_FLOAT_EQ(_code._code[0]._value, c.value) << c.text;
    EXPECT_EQ(_code._neededInputs, 0) << c.text;
    float result = 0;
    // With nothing needed, a null input array of length 0 is acceptable.
    EXPECT_TRUE(_code.Evaluate(result, nullptr, 0)) << c.text;
    EXPECT_FLOAT_EQ(result, c.value) << c.text;
  }
}

TEST_F(SimpleExpressionTest, InputsAreListedOnceAndNeededCountFollowsHighest) {
  ASSERT_TRUE(Compile("daylight"));
  ASSERT_EQ(_code._code.Size(), 1);
  EXPECT_EQ(_code._code[0]._operation, ExpressionInstruction::PushInput);
  EXPECT_EQ(_code._code[0]._index, 1);
  ASSERT_EQ(_code._inputsUsed.Size(), 1);
  EXPECT_EQ(_code._inputsUsed[0], 1);
  // The needed count is the highest index used plus one. This formula reads only input 1, yet two
  // values must be supplied.
  EXPECT_EQ(_code._neededInputs, 2);
  float one[] = {0.5f};
  // Starts at 7 so that the 0 stored by the refused evaluation can be told from an untouched
  // result.
  float result = 7;
  EXPECT_FALSE(_code.Evaluate(result, one, 1));
  EXPECT_EQ(result, 0);
  float two[] = {0.5f, 0.25f};
  EXPECT_TRUE(_code.Evaluate(result, two, 2));
  EXPECT_EQ(result, 0.25f);

  ASSERT_TRUE(Compile("daylight * speed * speed + speed"));
  ASSERT_EQ(_code._inputsUsed.Size(), 2);
  // Inputs are listed in the order they first appear, each once: daylight (1), then speed (0),
  // although speed occurs three times.
  EXPECT_EQ(_code._inputsUsed[0], 1);
  EXPECT_EQ(_code._inputsUsed[1], 0);
  EXPECT_FLOAT_EQ(Eval(3, 2), 21);
}

TEST_F(SimpleExpressionTest, FormulasComputeLikeTheScriptOperators) {
  struct Case {
    const char *text;
    float speed, daylight, result;
  } cases[] = {
      {"Speed", 4, 0, 4},                    // input names match without case
      {"speed - daylight", 5, 2, 3},
      {"10 - speed", 4, 0, 6},
      {"speed / 4", 2, 0, 0.5f},
      {"-speed + 1", 3, 0, -2},
      {"+speed", 3, 0, 3},
      {"speed min daylight", 3, 2, 2},
      {"2 max speed", 1, 0, 2},
      {"speed * 0.5 + daylight * 2", 4, 1, 4},
      {"(speed + 1) * (daylight - 1)", 1, 3, 4},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(Compile(c.text)) << c.text;
    // For example, speed 4 and daylight 1 in "speed * 0.5 + daylight * 2" give 2 + 2 = 4.
    EXPECT_FLOAT_EQ(Eval(c.speed, c.daylight), c.result) << c.text;
  }
}

TEST_F(SimpleExpressionTest, FactorIsAClampedRampFromFirstToSecondBound) {
  struct Case {
    const char *text;
    float speed, result; // nan: the evaluation fails
  } cases[] = {
      {"speed factor [0, 10]", -1, 0},  {"speed factor [0, 10]", 5, 0.5f},
      {"speed factor [0, 10]", 20, 1},  {"speed factor [10, 0]", -1, 1},
      {"speed factor [10, 0]", 5, 0.5f}, {"speed factor [10, 0]", 20, 0},
      {"speed factor [2, 2]", 1, 1},    {"speed factor [2, 2]", 3, 0},
      {"speed factor [2, 2]", 2, NAN},
  };
  // The ramp also runs downwards: for [10, 0] the value 5 lies halfway and gives 0.5, while -1
  // lies beyond the second bound and gives 1. Equal bounds leave a step, 1 below and 0 above, with
  // no value exactly on the bound.
  for (const Case &c : cases) {
    ASSERT_TRUE(Compile(c.text)) << c.text;
    float value = Eval(c.speed);
    // NaN compares unequal even to itself, so the failing case needs its own check.
    if (std::isnan(c.result)) EXPECT_TRUE(std::isnan(value)) << c.text << " at " << c.speed;
    else EXPECT_FLOAT_EQ(value, c.result) << c.text << " at " << c.speed;
  }
}

TEST_F(SimpleExpressionTest, FormulasThatAreNotNumbersFailToCompile) {
  const char *texts[] = {
      "speed factor [1]",       // DIM
      "speed factor [1, true]", // TYPE
      "speedd * 2",             // neither an input nor a command
      "speed > 1",              // a Boolean
      "speed ^ 2",              // no EXPRESSION overload
      "true",                   // a command wins over the input of that name
      "[speed]",
      "",
  };
  for (const char *text : texts) {
    // Puts a working program in place first, so the checks below prove that a failed compile
    // empties it and does not leave the old one to be evaluated.
    _code.SetConstant(1);
    EXPECT_FALSE(Compile(text)) << text;
    EXPECT_EQ(_code._code.Size(), 0) << text;
    EXPECT_EQ(_code._inputsUsed.Size(), 0) << text;
    EXPECT_EQ(_code._neededInputs, 0) << text;
    EXPECT_TRUE(std::isnan(Eval(1))) << text;
  }
}

TEST_F(SimpleExpressionTest, NonFiniteResultsFail) {
  ASSERT_TRUE(Compile("daylight / 0"));
  float inputs[] = {0, 1};
  float result = 0;
  // Called directly because Eval would hide the result: Evaluate reports failure yet leaves the
  // infinity or NaN in it, unlike the refusal for missing inputs, which stores 0.
  EXPECT_FALSE(_code.Evaluate(result, inputs, 2));
  EXPECT_TRUE(std::isinf(result));
  inputs[1] = 0;
  EXPECT_FALSE(_code.Evaluate(result, inputs, 2));
  EXPECT_TRUE(std::isnan(result));
}

TEST_F(SimpleExpressionTest, RandomGenDrawsAtEveryEvaluationRandomOnlyOnce) {
  // The operand is constant, but the command must not be folded, or each evaluation would return
  // the same draw.
  ASSERT_TRUE(Compile("randomGen 5"));
  std::vector<float> values;
  for (int i = 0; i < 20; i++) {
    float v = Eval(0);
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 5);
    values.push_back(v);
  }
  bool differ = false;
  for (float v : values) differ |= v != values[0];
  EXPECT_TRUE(differ);

  ASSERT_TRUE(Compile("randomGen speed"));
  // One instruction pushes the input, the second scales a random number by it.
  EXPECT_EQ(_code._code.Size(), 2);
  EXPECT_EQ(_code._code[1]._operation, ExpressionInstruction::RandomScale);

  // In contrast, this draw happens while compiling, so only its result remains in the program.
  ASSERT_TRUE(Compile("random 5"));
  EXPECT_EQ(_code._code.Size(), 1);
  EXPECT_EQ(_code._code[0]._operation, ExpressionInstruction::PushConstant);
}

TEST_F(SimpleExpressionTest, DeepFormulasGrowTheStackBeyondItsInnerRoom) {
  // speed + (speed + (... + speed)): 40 values on the stack at once.
  std::string text = "speed";
  // The nesting sits on the right-hand side, so each left operand waits on the stack until the
  // innermost one is pushed. The 40 terms of 0.5 add up to 20.
  for (int i = 0; i < 39; i++) text = "speed + (" + text + ")";
  ASSERT_TRUE(Compile(text.c_str()));
  EXPECT_FLOAT_EQ(Eval(0.5f), 20);
}

TEST_F(SimpleExpressionTest, EvaluationOfShortFormulasAllocatesNothing) {
  ASSERT_TRUE(Compile("(speed * 2 + daylight factor [0, 1]) min 10 max randomGen 0.5"));
  float inputs[] = {1, 0.5f, 0};
  float sum = 0;
  int allocations;
  {
    // Lives in its own block so that counting has ended before the checks run, since the test
    // framework may allocate.
    AllocationCounter counter;
    for (int i = 0; i < 100; i++) {
      float result = 0;
      _code.Evaluate(result, inputs, 3);
      sum += result;
    }
    allocations = counter.Count();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_GT(sum, 0);
  // The counter does see allocations: compiling makes values and contexts.
  AllocationCounter counter;
  // Guards against a counter that sees nothing, which would make the zero above meaningless.
  ASSERT_TRUE(Compile("speed * 2"));
  EXPECT_GT(counter.Count(), 0);
}

TEST_F(SimpleExpressionTest, SetConstantAndClear) {
  _code.SetConstant(0.25f);
  EXPECT_FLOAT_EQ(Eval(0), 0.25f);
  _code.Clear();
  EXPECT_TRUE(std::isnan(Eval(0)));
}

TEST_F(SimpleExpressionTest, ExpressionValuesShowNoInstructions) {
  GameDataExpression placeholder(3);
  EXPECT_STREQ(placeholder.GetText().Data(), "Simple expression code");
  EXPECT_STREQ(placeholder.GetTypeName(), "expression");
  EXPECT_TRUE(placeholder.GetType() == GameExpression);
  Ref<GameData> copy = placeholder.Clone();
  // Equality is identity here: the copy carries the same content and still differs, while the
  // object equals itself.
  EXPECT_FALSE(copy->IsEqualTo(&placeholder));
  EXPECT_TRUE(placeholder.IsEqualTo(&placeholder));
  EXPECT_EQ(static_cast<GameDataExpression *>(copy.GetRef())->_instructions.Size(), 1);
  // The global evaluator knows the type but has none of the commands.
  EXPECT_EQ(GlobalGameState().FindType("EXPRESSION"), &GExpressionTypeRecord);
  // The formula commands are kept away from the global evaluator, so scripts there do not find
  // "factor".
  const OperatorGroup *factor = GlobalGameState().FindOperator("factor");
  EXPECT_EQ(factor, nullptr);
}

} // namespace

namespace {

TEST(SimpleExpressionArchive, VariableHoldingAnExpressionSavesAnEmptyDataClass) {
  testsupport::DebugCapture log;
  GameVariable var("formula", GameValue(new GameDataExpression(0)), false);
  ParamArchiveSave save(1);
  // Saving reports success although the value's content is not written; the log line is the only
  // sign of it.
  ASSERT_EQ(var.Serialize(save), LSOK);
  EXPECT_TRUE(log.Has("Not implemented"));
  QOStrStream out;
  ASSERT_TRUE(save.SaveStream(out));
  const std::string text(out.Data(), out.DataSize());
  EXPECT_NE(text.find("class data"), std::string::npos) << text;
  EXPECT_EQ(text.find("class type"), std::string::npos) << text;

  QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
  ParamArchiveLoad load(in);
  GameVariable back;
  ASSERT_EQ(back.Serialize(load), LSOK);
  // Loading takes two passes over the same object. Only after the second one is the result
  // checked: the name has survived, the value has no data.
  load.SetPass(2);
  ASSERT_EQ(back.Serialize(load), LSOK);
  EXPECT_EQ(std::string(back._name), "formula");
  EXPECT_EQ(back._value.GetData(), nullptr);
}

} // namespace
