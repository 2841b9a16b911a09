// The evaluation entry points of the evaluator: a text is compiled into a
// call-stack item of a VMContext made for it and run to its end.
#include "El/Evaluator/callStack.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/vmContext.hpp"
#include "Es/Framework/appFrame.hpp"

namespace {

// The one static instance outlives the call, so callers may keep the returned address in their
// `flags` pointer.
const EvaluationFlags &DefaultFlags() {
  static const EvaluationFlags flags;
  return flags;
}

// Sets the check-only flag of the current context for one check and clears
// it again.
class CheckOnlyScope {
public:
  explicit CheckOnlyScope(GameState &state) : _state(state) {
    // EvaluateText returns nil at once when an error is already set in a context with local
    // variables, so a leftover error has to go before the check starts.
    _state.SetError(EvalOK);
    _state.GetCurrentContext()->_checkOnly = true;
  }
  ~CheckOnlyScope() { _state.GetCurrentContext()->_checkOnly = false; }

private:
  GameState &_state;
};

} // namespace

GameValue GameState::EvaluateText(const char *text, const EvaluationFlags *flags,
                                  GameDataNamespace *ns, bool multiple) {
  if (!text) text = "";
  if (!flags) flags = &DefaultFlags();
  // When no namespace can be resolved, this is only logged and the evaluation goes on with `ns`
  // null.
  if (!ns) {
    ns = ResolveNamespace(nullptr);
    if (!ns) LogErrorLine("Global namespace not passed during: %s", text);
  }
  // Without local variables an old error is dropped and the text runs. With them a pending error
  // stays, and the text is not even compiled.
  if (!GetContextVariables()) SetError(EvalOK);
  if (GetError() != EvalOK) return NilValue();
  _currentContext->_errorText = RString();

  VMContext context(false);
  context._doc = SourceDoc(RString(), RString(text));
  context._lastInstruction = SourceDocPos(context._doc);
  context._localOnly = flags->localOnly;
  context._undefinedIsNil = flags->undefinedIsNil;
  context.PushItem(new CallStackItemSimple(ns, nullptr, GetContextVariables(), 0, this,
                                           RString("Expression evaluation"), context._doc,
                                           multiple, false));
  // Tests the compilation done while the item was made. For a single expression the error is left
  // in the context for the caller to read through GetError().
  if (GetError() != EvalOK) {
    if (multiple) ShowError();
    return NilValue();
  }

  // The counted reference keeps the previous namespace alive until it is made current again below.
  Ref<GameDataNamespace> oldNamespace = SetCurrentNamespace(ns);
  VMContext *oldContext = _context;
  // Errors raised without a position take it from `_context`. Evaluations may nest, so the outer
  // one is put back after the run.
  _context = &context;
  EvalDoNotInterrupt doNotInterrupt;
  bool finished = context.Run(*this, 0, nullptr, &doNotInterrupt);
  bool checkOnly = _currentContext->_checkOnly;
  if (!checkOnly) ShowError();
  _context = oldContext;
  SetCurrentNamespace(oldNamespace);

  if (GetError() != EvalOK || !finished) return NilValue();
  // The value stack decides the result: empty gives nil, one value is the result, and two or more
  // left over are an EvalGen error.
  if (context.StackSize() == 0) return NilValue();
  if (context.StackSize() == 1) return context.StackAt(0);
  // `_context` no longer points to this run, so the position is passed explicitly.
  SetErrorAt(context._lastInstruction, EvalGen);
  if (!checkOnly) ShowError();
  return NilValue();
}

GameValue GameState::Evaluate(const char *text, const EvaluationFlags *flags,
                              GameDataNamespace *ns) {
  return EvaluateText(text, flags, ns, false);
}

GameValue GameState::EvaluateMultiple(const char *text, const EvaluationFlags *flags,
                                      GameDataNamespace *ns) {
  return EvaluateText(text, flags, ns, true);
}

void GameState::TypeErrorOfText(const char *text, const EvaluationFlags *flags,
                                const GameType &expected, const GameType &found) {
  // The enclosing run reports the error when it ends.
  if (_context) {
    TypeError(expected, found);
    return;
  }
  // Outside a running evaluation the error is placed at the start of the text.
  if (!flags) flags = &DefaultFlags();
  VMContext context(false);
  context._doc = SourceDoc(RString(), RString(text ? text : ""));
  context._lastInstruction = SourceDocPos(context._doc);
  context._localOnly = flags->localOnly;
  context._undefinedIsNil = flags->undefinedIsNil;
  // Lends TypeError a position. The pointer must be cleared before this local object goes; null is
  // also its earlier value, as tested above.
  _context = &context;
  TypeError(expected, found);
  if (!_currentContext->_checkOnly) ShowError();
  _context = nullptr;
}

bool GameState::EvaluateMultipleBool(const char *text, const EvaluationFlags *flags,
                                     GameDataNamespace *ns) {
  GameValue result = EvaluateMultiple(text, flags, ns);
  GameType type = result.GetType();
  // An overlap with Bool is enough; the type need not be exactly Bool.
  if (!(type & GameBool).IsEmpty()) return result.GetBool();
  TypeErrorOfText(text, flags, GameBool, type);
  return false;
}

void GameState::Execute(const char *text, const EvaluationFlags *flags, GameDataNamespace *ns) {
  GameValue result = EvaluateMultiple(text, flags, ns);
  // Outside a check the result is dropped, whatever its type.
  if (!_currentContext->_checkOnly) return;
  GameType type = result.GetType();
  bool meetsNothing = !(type & GameNothing).IsEmpty();
  bool meetsBool = !(type & GameBool).IsEmpty();
  // In a check, a number alone fails, Nothing or true passes, and a plain false fails.
  if ((!meetsNothing && !meetsBool) || (type == GameBool && !result.GetBool())) {
    TypeErrorOfText(text, flags, GameNothing, type);
  }
}

bool GameState::CheckEvaluate(const char *text, GameDataNamespace *ns) {
  CheckOnlyScope scope(*this);
  Evaluate(text, &DefaultFlags(), ns);
  // The error is read before the scope's destructor runs.
  return GetError() == EvalOK;
}

bool GameState::CheckEvaluateBool(const char *text, GameDataNamespace *ns) {
  CheckOnlyScope scope(*this);
  // A result that cannot be Bool sets a type error, which makes the check fail.
  EvaluateCondition(text, &DefaultFlags(), ns);
  return GetError() == EvalOK;
}

bool GameState::CheckExecute(const char *text, GameDataNamespace *ns) {
  CheckOnlyScope scope(*this);
  // The result test in Execute runs here because the scope has set `_checkOnly`.
  Execute(text, &DefaultFlags(), ns);
  return GetError() == EvalOK;
}
