// A script context loaded from a mutated text archive in two passes into a
// fresh evaluator that the game's registration has given its item kinds
// (among them "sleep") and the command sleep, then run with a budget of
// statements at a few game times, so loaded wake-up times, stack bounds
// and parents are exercised.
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
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Commands/scriptSleep.hpp"
#include "lib/World/glob.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static ScriptFuzzFrame frame;
  GFrameFunctions = &frame;
  if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
  static const UnaryCommandRow sleepRow[] = {
      MakeUnaryCommandRow(GameNothing, "sleep", VMSleep, GameScalar, "delay", "", "", "", "", "", "General")};
  GameState state;
  GameScriptTables tables;
  tables.unaries = sleepRow;
  RegisterGameScriptCommandsWith(state, tables);
  GameVarSpace globals(nullptr, false);
  state.BeginContext(&globals);
  GameDataNamespace ns(&state, RString("space"), true);
  Ref<GameDataNamespace> old = state.SetCurrentNamespace(&ns);
  Glob().time = 1000;
  {
    VMContext context(true);
    QIStrStream in(reinterpret_cast<const char *>(data), static_cast<uint32_t>(size));
    ParamArchiveLoad ar(in, &state);
    bool ok = ar.IsLoaded() && context.Serialize(ar) == LSOK;
    if (ok) {
      ar.SetPass(2);
      ok = context.Serialize(ar) == LSOK;
    }
    if (ok) {
      context._canSuspend = true;
      state._context = &context;
      for (int32_t now : {1000, 3500, 2147483647}) {
        if (context.GetCallStackSize() == 0) break;
        Glob().time = now;
        ScriptFuzzBudget budget;
        context.Run(state, 0, nullptr, &budget);
      }
      state._context = nullptr;
    }
    context._callStack.Clear();
  }
  Glob().time = 0;
  state.SetCurrentNamespace(old);
  state.EndContext();
  return 0;
}
