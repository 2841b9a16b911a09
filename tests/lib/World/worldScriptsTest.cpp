// The world's running script VMs: added at once or for the next frame, given
// a slice per frame and dropped once they finish.
#include <gtest/gtest.h>

#include "El/Evaluator/coreCommands.hpp"
#include "lib/World/world.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

Ref<ScriptVM> Spawn(GameState &state, const char *text) {
  GameValue code = state.Evaluate(text);
  return new ScriptVM(state, *static_cast<GameDataCode *>(code.GetData()), GameValue(), nullptr);
}

// The time limit is generous: a loaded machine must not cut a slice short.
TEST(WorldScripts, SlicesPerFrameAndFinishedScriptsLeave) {
  testsupport::DebugCapture log;
  if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
  GameState state;
  GetDefaultNamespace()->Clear();
  World world;
  world.AddScriptVM(Spawn(state, "{quick = 1}"), true);
  EXPECT_EQ(world.GetScriptVMCount(), 0);
  world.AddScriptVM(Spawn(state, "{waitUntil {release}; slow = 1}"), true);
  world.AddScriptVM(Spawn(state, "{later = 1}"), false);
  EXPECT_EQ(world.GetScriptVMCount(), 2);

  GetDefaultNamespace()->VarSet("release", GameValue(false));
  world.SimulateScripts(0.02f, 1.0f);
  EXPECT_EQ(world.GetScriptVMCount(), 1);
  GetDefaultNamespace()->VarSet("release", GameValue(true));
  world.SimulateScripts(0.02f, 1.0f);
  EXPECT_EQ(world.GetScriptVMCount(), 0);
  for (const char *name : {"quick", "slow", "later"}) {
    GameValue value;
    EXPECT_TRUE(GetDefaultNamespace()->VarGet(name, value)) << name;
  }
  GetDefaultNamespace()->Clear();
}

} // namespace
