// The evaluation entry points over the compiler, the run loop and the core
// commands.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "Es/Framework/appFrame.hpp"
#include "tests/El/Evaluator/lineCapture.hpp"

namespace {

using evaluatortests::LineCapture;

class GameStateEval : public ::testing::Test {
protected:
  GameState state;
  GameDataNamespace ns{nullptr, RString(), false};
};

TEST_F(GameStateEval, StatementListGivesItsLastValue) {
  LineCapture capture;
  GameValue result = state.EvaluateMultiple("a = 1; a + 1; 2", nullptr, &ns);
  EXPECT_EQ(std::string(result.GetText()), "2");
  EXPECT_EQ(state.GetError(), EvalOK);
  EXPECT_EQ(state.VarGet("a", &ns).GetScalar(), 1.0f);
  EXPECT_EQ(state.Evaluate("(a + 2) * 2", nullptr, &ns).GetScalar(), 6.0f);
  // The evaluation restores the running context and the current namespace.
  EXPECT_EQ(state._context, nullptr);
  EXPECT_EQ(state.GetCurrentNamespace(), nullptr);
  EXPECT_TRUE(capture.lines.empty());
}

TEST_F(GameStateEval, RunErrorGivesNilAndIsReported) {
  LineCapture capture;
  EvaluationFlags strict;
  strict.undefinedIsNil = false;
  GameValue result = state.Evaluate("1 + nosuchvar", &strict, &ns);
  EXPECT_TRUE(result.IsNil());
  EXPECT_EQ(state.GetError(), EvalVar);
  EXPECT_TRUE(capture.LoggedAtStart("Error in expression <1 + nosuchvar>"));
  EXPECT_TRUE(capture.LoggedAtStart("  Error position: <nosuchvar>"));
  // With the default flags an undefined variable reads as nil.
  EXPECT_TRUE(state.Evaluate("nosuchvar", nullptr, &ns).IsNil());
  EXPECT_EQ(state.GetError(), EvalOK);
}

TEST_F(GameStateEval, CompileErrorIsReportedWithItsPosition) {
  LineCapture capture;
  GameValue result = state.EvaluateMultiple("x = (1 + 2;", nullptr, &ns);
  EXPECT_TRUE(result.IsNil());
  EXPECT_NE(state.GetError(), EvalOK);
  EXPECT_TRUE(capture.LoggedAtStart("Error in expression <x = (1 + 2;>"));
  std::string shown;
  for (const std::string &line : capture.screen) shown += line;
  EXPECT_NE(shown.find("|#|"), std::string::npos);
}

TEST_F(GameStateEval, ErrorSticksInAContextWithLocalVariables) {
  LineCapture capture;
  GameVarSpace vars;
  state.BeginContext(&vars);
  state.EvaluateMultiple("_v = 5", nullptr, &ns);
  EXPECT_EQ(state.VarGet("_v").GetScalar(), 5.0f);
  EvaluationFlags strict;
  strict.undefinedIsNil = false;
  state.Evaluate("nosuchvar", &strict, &ns);
  EXPECT_EQ(state.GetError(), EvalVar);
  // Further evaluations return nil at once while the error sits there.
  EXPECT_TRUE(state.Evaluate("3", nullptr, &ns).IsNil());
  state.EndContext();
  // Without local variables each evaluation starts by clearing the error.
  state.Evaluate("nosuchvar", &strict, &ns);
  EXPECT_EQ(state.GetError(), EvalVar);
  EXPECT_EQ(state.Evaluate("3", nullptr, &ns).GetScalar(), 3.0f);
  EXPECT_EQ(state.GetError(), EvalOK);
}

TEST_F(GameStateEval, ConditionsAndExecution) {
  LineCapture capture;
  EXPECT_TRUE(state.EvaluateCondition("1 < 2", nullptr, &ns));
  EXPECT_FALSE(state.EvaluateCondition("1 > 2", nullptr, &ns));
  // A condition that is not a boolean is a type error, placed at the start
  // of the text and reported without an assertion about a missing context.
  EXPECT_FALSE(state.EvaluateMultipleBool("1 + 1", nullptr, &ns));
  EXPECT_EQ(state.GetError(), EvalType);
  EXPECT_TRUE(capture.LoggedAtStart("Error in expression <1 + 1>"));
  EXPECT_FALSE(capture.LoggedAtStart("El/Evaluator/express"));
  state.Execute("b = 3", nullptr, &ns);
  EXPECT_EQ(state.VarGet("b", &ns).GetScalar(), 3.0f);
}

TEST_F(GameStateEval, ChecksReportNothing) {
  LineCapture capture;
  EXPECT_TRUE(state.CheckEvaluate("1 + 1", &ns));
  EXPECT_FALSE(state.CheckEvaluate("1 +", &ns));
  EXPECT_TRUE(state.CheckEvaluateBool("true", &ns));
  EXPECT_FALSE(state.CheckEvaluateBool("1", &ns));
  EXPECT_TRUE(state.CheckExecute("c = 1", &ns));
  EXPECT_FALSE(state.CheckExecute("1", &ns));
  EXPECT_FALSE(capture.LoggedAtStart("Error in expression"));
  EXPECT_FALSE(state.GetCurrentContext()->_checkOnly);
}

} // namespace
