#include "lib/Commands/gameScriptLaunchCommands.hpp"

#include "El/Evaluator/scriptVM.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/lineScript.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/World/world.hpp"

namespace {

// The line limit the game passes: the line script's default per step.
constexpr int GameLinesAtOnce = -1;

// A VM for the file the name resolves to, handed to the world (not run
// now); nil when no file was found or there is no world. FindScript reports
// why nothing was found.
GameValue StartScriptVM(GameState &state, const GameValue &name, const GameValue *argument) {
  if (!GWorld) return GameValue();
  const RString path = FindScript(name.GetString());
  if (path.IsEmpty()) return GameValue();
  GameDataNamespace *ns = state.GetCurrentNamespace();
  // The world's list owns the VM; the value only links to it.
  Ref<ScriptVM> vm = argument ? new ScriptVM(state, path.Data(), *argument, ns) : new ScriptVM(state, path.Data(), ns);
  GWorld->AddScriptVM(vm, false);
  return GameValueExt(vm.GetRef());
}

} // namespace

GameValue VMExecute(GameState *state, const GameValue &name) { return StartScriptVM(*state, name, nullptr); }

GameValue VMExecute(GameState *state, const GameValue &argument, const GameValue &name) {
  return StartScriptVM(*state, name, &argument);
}

GameValue ScriptExecute(GameState *state, const GameValue &argument, const GameValue &name) {
  if (!GWorld) return GameValue();
  Ref<Script> script = new Script(*state, name.GetString(), argument, state->GetCurrentNamespace(), GameLinesAtOnce);
  GWorld->AddScript(script, false);
  // Set only while a line script executes one of its steps: that script
  // keeps a weak link and waits at its end until this one has ended.
  if (Script *parent = CurrentLineScript()) parent->AddSubScript(script);
  return GameValue();
}

GameValue AddPublicVariableEventHandler(GameState *, const GameValue &name, const GameValue &code) {
  NetworkManager::GetInstance().AddPublicVariableEventHandler(name.GetString(), code);
  return GameValue();
}
