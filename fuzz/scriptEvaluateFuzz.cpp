// Compiles arbitrary text as a statement list and runs it with the core
// command set. The run may suspend at statement markers, and the harness
// gives it a budget of statements, so loops in the input end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "El/Evaluator/callStack.hpp"
#include "El/Hooks/serviceHooks.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/vmContext.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/scriptFuzzQuiet.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static ScriptFuzzFrame frame;
  GFrameFunctions = &frame;
  std::string text(reinterpret_cast<const char *>(data), size);
  text = text.c_str(); // the compiler reads zero-terminated text

  GameState state;
  GameVarSpace vars(nullptr, false);
  state.BeginContext(&vars);
  GameDataNamespace ns(nullptr, RString(), false);

  SourceDoc doc{RString("fuzz"), RString(text.c_str())};
  VMContext context(false);
  context._doc = doc;
  context._canSuspend = true;
  auto *item = new CallStackItemSimple(&ns, nullptr, &vars, 0, &state, RString("fuzz"), doc, true,
                                       false);
  context.PushItem(item);
  if (state.GetError() == EvalOK) {
    Ref<GameDataNamespace> old = state.SetCurrentNamespace(&ns);
    state._context = &context;
    ScriptFuzzBudget budget;
    context.Run(state, 0, nullptr, &budget);
    state._context = nullptr;
    state.SetCurrentNamespace(old);
  }
  state.EndContext();
  return 0;
}
