// The configuration evaluator: configuration files evaluate enum values,
// __EXEC, __EVAL and expression values on the global script evaluator with
// a variable space of their own, and save their constants in binary form.
#include <gtest/gtest.h>

#include <string>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/paramEvaluator.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "El/QStream/serializeBin.hpp"
#include "Es/Framework/errorCapture.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

// Feeds configuration text and single expressions through the evaluator hook and checks the values
// that come out. The fixture makes sure the core commands are registered, then installs the hook
// and puts the earlier one back afterwards. Tests on whole files parse a text and read its entries
// with >>, while the others call an evaluator directly. SaveVariables and LoadVariables carry a
// variable space from one evaluator to another through a byte string. The script state behind the
// hook is global and outlives each test, so variable names have to stay distinct.
class ParamEvaluatorTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The global evaluator may have been made by another test before the
    // core tables were installed.
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    if (!GlobalGameState().FindOperator("+")) RegisterCoreCommands(GlobalGameState());
    _previous = GParamEvaluatorFunctions;
    GParamEvaluatorFunctions = GameStateEvaluatorHook();
  }
  void TearDown() override { GParamEvaluatorFunctions = _previous; }

  EvaluatorFunctions *_previous = nullptr;
  // Gathers the debug output of the whole test, so a test that checks for a missing message after
  // an expected one must clear it first.
  testsupport::DebugCapture _log;
};

TEST_F(ParamEvaluatorTest, ConfigurationTextEvaluatesEnumsEvalExecAndExpressions) {
  ParamFile file;
  const std::string text = "enum {Red, Green = 5, Blue};\r\n"
                           "a = __EVAL(Green + Blue);\r\n"
                           "b = @\"Blue * 2\";\r\n"
                           "__EXEC(flowTestC = 3);\r\n"
                           "d = __EVAL(flowTestC);\r\n"
                           "e = __EVAL(Red);\r\n";
  ASSERT_EQ(file.ParseText(text.data(), text.size(), "test.cpp"), 0);
  // Blue follows Green = 5 and so is 6, which makes the sum 11.
  EXPECT_EQ((file >> "a")->GetInt(), 11);
  // This entry is an expression text instead of an __EVAL, and reading it as a number gives 6 * 2
  // = 12.
  EXPECT_FLOAT_EQ((file >> "b")->GetFloat(), 12.0f);
  // The __EXEC line stands earlier in the text, so its variable is already set when this value is
  // evaluated.
  EXPECT_EQ((file >> "d")->GetInt(), 3);
  // Red is 0, but an unknown name gives 0 too, as EnumConstantsStayInTheirFile shows, so this
  // check alone does not prove that the name was found.
  EXPECT_EQ((file >> "e")->GetInt(), 0);
  EXPECT_FALSE(_log.Has("Cannot evaluate"));
}

// Evaluated items among read ones, in an array and in an array inside it:
// every item in its place, and the array's storage exactly its items.
TEST_F(ParamEvaluatorTest, EvaluatedArrayItemsTakeTheirPlaces) {
  ParamFile file;
  const std::string text = "enum {Red, Green = 5, Blue};\r\n"
                           "l[] = {1, __EVAL(Green + 1), {2, __EVAL(Blue * 2), 3}, 4, __EVAL(Red)};\r\n";
  ASSERT_EQ(file.ParseText(text.data(), text.size(), "test.cpp"), 0);
  ParamEntryPtr l = file >> "l";
  auto *array = dynamic_cast<ParamArray *>(l.GetPointer());
  ASSERT_NE(array, nullptr);
  ASSERT_EQ(array->Size(), 5);
  // The capacity must equal the size: placing evaluated items may not leave spare slots behind.
  EXPECT_EQ(array->Items().MaxSize(), 5);
  EXPECT_EQ(array->Item(0)->GetInt(), 1);
  EXPECT_EQ(array->Item(1)->GetInt(), 6);
  const auto *nested = dynamic_cast<const ParamArrayValueArray *>(array->Item(2));
  ASSERT_NE(nested, nullptr);
  ASSERT_EQ(nested->Size(), 3);
  EXPECT_EQ(nested->Items().MaxSize(), 3);
  EXPECT_EQ(nested->Item(0)->GetInt(), 2);
  // Blue is 6 here, so the item is 12; it must land between the plain 2 and 3 of the inner array.
  EXPECT_EQ(nested->Item(1)->GetInt(), 12);
  EXPECT_EQ(nested->Item(2)->GetInt(), 3);
  EXPECT_EQ(array->Item(3)->GetInt(), 4);
  EXPECT_EQ(array->Item(4)->GetInt(), 0);
}

TEST_F(ParamEvaluatorTest, AnErrorInOneValueLeavesTheLaterValuesOfTheFileIntact) {
  ParamFile file;
  const std::string text = "a = __EVAL(1 +);\r\n"
                           "b = __EVAL(1 + 2);\r\n"
                           "__EXEC(flowTestBad = );\r\n"
                           "__EXEC(flowTestGood = 4);\r\n"
                           "c = __EVAL(flowTestGood * 2);\r\n";
  // Parsing reports success even though two of the expressions are malformed; the errors show up
  // only in the log.
  ASSERT_EQ(file.ParseText(text.data(), text.size(), "test.cpp"), 0);
  EXPECT_TRUE(_log.Has("Error in expression")) << _log.Text(); // the bad ones are reported
  EXPECT_EQ((file >> "b")->GetInt(), 3);
  // The failed __EXEC must not stop the next one: flowTestGood becomes 4, and doubled it gives 8.
  EXPECT_EQ((file >> "c")->GetInt(), 8);
}

TEST_F(ParamEvaluatorTest, CheckedEvaluationOfNothingWarnsAndGivesZero) {
  Evaluator *evaluator = GParamEvaluatorFunctions->CreateEvaluator(nullptr, nullptr, true);
  {
    ErrorCapture capture;
    // An unknown variable gives 0 and is reported twice with different words: a log line that
    // quotes the expression, and an error record with a fixed text.
    EXPECT_EQ(evaluator->EvaluateFloatChecked("nonsense_var"), 0.0f);
    EXPECT_TRUE(_log.Has("Warning: Cannot evaluate 'nonsense_var'")) << _log.Text();
    // Taking the record also takes ownership of it, hence the delete at the end of the block.
    ErrorInfo *record = capture.TakeNewest();
    ASSERT_NE(record, nullptr);
    ErrorInfoText *info = dynamic_cast<ErrorInfoText *>(record);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->GetText(), "Cannot evaluate value");
    delete record;
  }
  // A value that evaluates gives no warning; the context is balanced.
  _log.Clear();
  int depth = GlobalGameState().GetContextDepth();
  EXPECT_EQ(evaluator->EvaluateFloatChecked("2 * 3"), 6.0f);
  EXPECT_EQ(GlobalGameState().GetContextDepth(), depth);
  EXPECT_FALSE(_log.Has("Cannot evaluate"));
  delete evaluator;
}

TEST_F(ParamEvaluatorTest, EvaluateStringGivesTextsBareAndOtherValuesAsText) {
  Evaluator *evaluator = GParamEvaluatorFunctions->CreateEvaluator(nullptr, nullptr, true);
  // A text result comes back without its quotes. Inside an array, as in the last case, a text
  // keeps them, because the array is printed as a whole.
  EXPECT_STREQ(evaluator->EvaluateString("\"abc\"").Data(), "abc");
  EXPECT_STREQ(evaluator->EvaluateString("5 + 6").Data(), "11");
  EXPECT_STREQ(evaluator->EvaluateString("[1, \"x\"]").Data(), "[1,\"x\"]");
  delete evaluator;
}

// Saves the variables of one evaluator and loads them into a new one.
std::string SaveVariables(Evaluator &evaluator) {
  QOStrStream out;
  SerializeBinStream f(&out);
  evaluator.SaveVariables(f);
  // The guard covers a stream without a buffer, as a std::string may not be built from a null
  // pointer. The explicit size keeps zero bytes, which binary data can contain.
  return std::string(out.Data() ? out.Data() : "", out.DataSize());
}

void LoadVariables(Evaluator &evaluator, const std::string &bytes) {
  QIStrStream in(bytes.data(), static_cast<uint32_t>(bytes.size()));
  SerializeBinStream f(&in);
  evaluator.LoadVariables(f);
}

TEST_F(ParamEvaluatorTest, SavedVariablesKeepRoundedWholeNumbersAndLoadReadOnly) {
  GameStateEvaluator source(nullptr, nullptr, true);
  // SetVariable is called between BeginContext and EndContext, here and again on the loaded
  // evaluator further down.
  source.BeginContext();
  source.SetVariable("_half", 2.5f, false, true);
  source.SetVariable("_threeHalf", 3.5f, false, true);
  source.SetVariable("_near", 3.7f, false, true);
  source.SetVariable("_neg", -2.5f, false, true);
  source.EndContext();
  // A text is put in beside the numbers to show what saving does with it: it comes back as the
  // number 0.
  source.GetVariables().VarSet("_text", GameValue("word"));
  std::string bytes = SaveVariables(source);

  GameStateEvaluator loaded(nullptr, nullptr, true);
  // This variable is there to be lost, since loading must replace the space and not add to it.
  loaded.GetVariables().VarSet("_old", GameValue(1.0f));
  LoadVariables(loaded, bytes);
  GameVarSpace &vars = loaded.GetVariables();
  EXPECT_EQ(vars._vars.NItems(), 5);
  struct Case {
    const char *name;
    float value;
  } cases[] = {{"_half", 2}, {"_threehalf", 4}, {"_near", 4}, {"_neg", -2}, {"_text", 0}};
  // Halves round to the even neighbour, so 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Names are
  // kept in lower case, which is why "_threeHalf" is looked up as "_threehalf".
  for (const Case &c : cases) {
    const GameVariable &var = vars._vars.Get(c.name);
    ASSERT_TRUE(VarBankType::NotNull(var)) << c.name;
    EXPECT_EQ(var._value.GetType(), GameScalar) << c.name;
    EXPECT_EQ(var._value.GetScalar(), c.value) << c.name;
    EXPECT_TRUE(var._readOnly) << c.name;
  }
  // Loading replaced what was there.
  EXPECT_TRUE(VarBankType::IsNull(vars._vars.Get("_old")));

  // Setting a loaded variable again replaces it with the flag given.
  loaded.BeginContext();
  loaded.SetVariable("_half", 7, false, true);
  loaded.EndContext();
  const GameVariable &half = vars._vars.Get("_half");
  EXPECT_EQ(half._value.GetScalar(), 7.0f);
  EXPECT_FALSE(half._readOnly);
}

TEST_F(ParamEvaluatorTest, TruncatedVariableListLoadsWhatIsThere) {
  GameStateEvaluator source(nullptr, nullptr, true);
  source.GetVariables().VarSet("_a", GameValue(1.0f));
  source.GetVariables().VarSet("_b", GameValue(2.0f));
  std::string bytes = SaveVariables(source);
  // Claim a huge count: loading stops at the end of the data.
  bytes[0] = '\xff';
  bytes[1] = '\xff';
  bytes[2] = '\xff';
  // The count comes first with its low byte in front, so these four bytes read as 0x7fffffff, or
  // 2147483647. A top byte of 0xff would make a signed count negative and test something else.
  bytes[3] = '\x7f';
  GameStateEvaluator loaded(nullptr, nullptr, true);
  LoadVariables(loaded, bytes);
  EXPECT_EQ(loaded.GetVariables()._vars.NItems(), 2);
  // A record cut short is not added.
  LoadVariables(loaded, bytes.substr(0, bytes.size() - 2));
  // Two missing bytes damage only the last record, so the whole one before it is still loaded. A
  // count of 1 also shows that the two variables from the earlier load are gone.
  EXPECT_EQ(loaded.GetVariables()._vars.NItems(), 1);
}

TEST_F(ParamEvaluatorTest, EnumConstantsStayInTheirFile) {
  ParamFile first, second;
  const std::string a = "enum {FlowOnlyHere = 7};\r\nx = __EVAL(FlowOnlyHere);\r\n";
  const std::string b = "y = __EVAL(FlowOnlyHere);\r\n";
  ASSERT_EQ(first.ParseText(a.data(), a.size(), "a.cpp"), 0);
  // The file with the enum is parsed first, so a constant that leaked into the global evaluator
  // would be found here and give 7 instead of 0.
  ASSERT_EQ(second.ParseText(b.data(), b.size(), "b.cpp"), 0);
  EXPECT_EQ((first >> "x")->GetInt(), 7);
  EXPECT_EQ((second >> "y")->GetInt(), 0);
}

} // namespace
