// Loads script state from mutated text archives in two passes: a value, a
// variable table and a VM context, each in its own class of the archive
// ("value", "vars", "context"). A context that loads is then run with a
// budget of statements, so loaded code and positions are exercised too.
#include <cstddef>
#include <cstdint>

#include "El/Evaluator/callStack.hpp"
#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/vmContext.hpp"
#include "El/Hooks/serviceHooks.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/scriptFuzzQuiet.hpp"

namespace {

struct ScriptState : SerializeClass {
  GameValue value;
  GameVarSpace vars{nullptr, true};
  VMContext context{true};
  LSError Serialize(ParamArchive &ar) override {
    PAR_CHECK(ar.SerializeObject("value", value, 1));
    PAR_CHECK(vars.Serialize(ar));
    PAR_CHECK(context.Serialize(ar));
    return LSOK;
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static ScriptFuzzFrame frame;
  GFrameFunctions = &frame;
  if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
  GameState state;
  GameVarSpace globals(nullptr, false);
  state.BeginContext(&globals);
  GameDataNamespace ns(&state, RString("space"), true);
  Ref<GameDataNamespace> old = state.SetCurrentNamespace(&ns);
  {
    ScriptState loaded;
    QIStrStream in(reinterpret_cast<const char *>(data), static_cast<uint32_t>(size));
    ParamArchiveLoad ar(in, &state);
    bool ok = ar.IsLoaded() && loaded.Serialize(ar) == LSOK;
    if (ok) {
      ar.SetPass(2);
      ok = loaded.Serialize(ar) == LSOK;
    }
    if (ok && loaded.context.GetCallStackSize() > 0) {
      loaded.context._canSuspend = true;
      state._context = &loaded.context;
      ScriptFuzzBudget budget;
      loaded.context.Run(state, 0, nullptr, &budget);
      state._context = nullptr;
    }
    loaded.context._callStack.Clear();
  }
  state.SetCurrentNamespace(old);
  state.EndContext();
  return 0;
}
