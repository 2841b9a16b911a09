// The preload handlers the world's preload runs: code with "_maxTime" set to
// the limit, a string evaluated in the mission namespace, and nothing for an
// empty string or no handler.
#include <gtest/gtest.h>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"

namespace {

class PreloadHandlerTest : public ::testing::Test {
protected:
  PreloadHandlerTest() {
    // Commands such as "if" and "isNil" in the handler strings need the core tables, so they are
    // registered unless something already did so.
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
  }
  // The handlers are global and would otherwise outlive this test's world.
  ~PreloadHandlerTest() override { ResetGameScriptHandlers(); }
  // Gives -1 for a variable that was never set, so the handlers must assign other values.
  float Global(const char *name) {
    const GameValue value = entitytest::MissionGlobal(scope.world, name);
    return value.GetData() && !value.IsNil() ? value.GetScalar() : -1.0f;
  }
  entitytest::WorldScope scope;
};

TEST_F(PreloadHandlerTest, CodeSeesTheLimitAndAStringRunsInTheMissionNamespace) {
  GameDataNamespace *ns = scope.world.GetMissionNamespace();
  // Evaluating the braces only yields a code value; its body runs when the handler is called.
  GOnPreloadStarted = GlobalGameState().Evaluate("{preloadLimit = _maxTime}", nullptr, ns);
  ASSERT_EQ(GOnPreloadStarted.GetType(), GameCode);
  // The -2 tells a handler that ran without _maxTime from one that never ran, which would read as
  // -1.
  GOnPreloadFinished = GameValue(RString("preloadEnded = 1; preloadLimitAtEnd = if (isNil \"_maxTime\") then {-2} else {_maxTime}"));
  // False runs the started handler, true the finished one.
  RunPreloadScriptHandler(false, 7.5f);
  EXPECT_EQ(Global("preloadlimit"), 7.5f);
  EXPECT_EQ(Global("preloadended"), -1.0f) << "the finished handler has not run";
  RunPreloadScriptHandler(true, 7.5f);
  EXPECT_EQ(Global("preloadended"), 1.0f);
  EXPECT_EQ(Global("preloadlimitatend"), -2.0f) << "no _maxTime at the end";
}

TEST_F(PreloadHandlerTest, AnEmptyStringOrNoHandlerRunsNothing) {
  GOnPreloadStarted = GameValue(RString(""));
  GOnPreloadFinished = GameValue();
  RunPreloadScriptHandler(false, 1);
  RunPreloadScriptHandler(true, 1);
  EXPECT_EQ(GlobalGameState().GetError(), EvalOK);
}

} // namespace
