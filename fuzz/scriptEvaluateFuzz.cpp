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

namespace {

// Drops the log lines and screen messages of the errors the input raises.
class QuietFrame : public AppFrameFunctions {
public:
  void LogLine(const char *format, va_list argptr) override {}
  void DiagText(int32_t &handle, int32_t kind, int32_t timeMs, const char *text) override {}
};

class StatementBudget : public IEvalInterrupt {
public:
  bool ShouldInterrupt() override { return ++_statements > 2000; }

private:
  int _statements = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static QuietFrame frame;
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
    StatementBudget budget;
    context.Run(state, 0, nullptr, &budget);
    state._context = nullptr;
    state.SetCurrentNamespace(old);
  }
  state.EndContext();
  return 0;
}
