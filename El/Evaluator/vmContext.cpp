/*
 * Drives a script as a stack of call-stack items. Each pass of Run either lets a pending exception
 * or break unwind the stack from the top, or fetches and executes one instruction of the top item.
 * The items share one value stack, while RunContexts keeps the evaluation contexts of the game
 * state in step with the items as they come and go. The GameState functions at the end wrap
 * compiled code in a one-item context and run it to its end. They make that context and its
 * namespace current only for the run and put the previous ones back.
 */
#include "El/Evaluator/vmContext.hpp"

#include <climits>

#include "El/Evaluator/callStack.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Common/debugEngine.hpp"
#include "El/Evaluator/scriptVM.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/mainThreadTasks.hpp"

VMContext::VMContext(bool serialization) : _serialization(serialization) {}

VMContext::~VMContext() {
  // Items go top first: a child never outlives the parent below it.
  while (_callStack.Size() > 0) _callStack.Delete(_callStack.Size() - 1);
}

int VMContext::PushItem(CallStackItem *item) {
  int index = _callStack.Add(Ref<CallStackItem>(item));
  for (const ScriptBreakpoint &breakpoint : _breakpoints) item->SetBreakpoint(breakpoint);
  return index;
}

void VMContext::Break(bool breakOut, const GameValue &value, const RString &scope) {
  // Only records the break; the items are unwound when Run makes its next pass. Should an
  // exception be pending too, Run deals with that first.
  _break = true;
  _breakOut = breakOut;
  _breakScope = scope;
  _breakValue = value;
}

void VMContext::Throw(const GameValue &value) {
  _exceptionThrown = true;
  _exceptionValue = value;
}

CallStackItem *VMContext::GetTopItem() const {
  return _callStack.Size() > 0 ? _callStack[_callStack.Size() - 1].GetRef() : nullptr;
}

GameVarSpace *VMContext::GetTopVariables() const {
  CallStackItem *top = GetTopItem();
  return top ? &top->_vars : nullptr;
}

int VMContext::StackBottom() const {
  CallStackItem *top = GetTopItem();
  // A negative bottom counts as 0, so callers can use the result as an index bound.
  return top && top->_stackBottom > 0 ? top->_stackBottom : 0;
}

void VMContext::DisableSerialization() {
  _serialization = false;
  for (Ref<CallStackItem> &item : _callStack) item->_vars._enabledSerialization = false;
}

RString VMContext::GetDisplayName() const {
  return _scriptName.IsEmpty() ? _doc._filename : _scriptName;
}

namespace {

bool HoldsError(GameState &state) {
  int error = state.GetError();
  // EvalHandled counts as no error, so a run goes on after it.
  return error != EvalOK && error != EvalHandled;
}

// The evaluation contexts one run has begun for its items: context k serves
// item k; those up to contextStart belong to the caller.
class RunContexts {
public:
  RunContexts(GameState &state, int contextStart)
      : _state(state), _start(contextStart), _count(contextStart) {}

  // Reports and ends the contexts above the given item index (never those of
  // the caller).
  void EndAbove(int index) {
    // The second condition protects the caller's contexts: with a start of 0, EndAbove(-1) stops
    // at count 0 and leaves context 0 alone.
    while (_count > index && _count > _start) {
      _state.ShowError();
      _state.EndContext();
      --_count;
    }
  }
  void EndAll() { EndAbove(_start); }
  // Begins contexts up to the top item.
  void BeginUpTo(VMContext &context, int top) {
    // With a start of 0 and top 2, contexts begin for items 1 and 2; with a start of -1, for items
    // 0, 1 and 2.
    while (_count < top) {
      _state.BeginContext(&context.GetItem(_count + 1)->_vars);
      ++_count;
    }
  }

private:
  GameState &_state;
  int _start;
  int _count;
};

void PopItem(VMContext &context) { context._callStack.Delete(context._callStack.Size() - 1); }

} // namespace

namespace {

// The debugger's part of running one instruction of the top item (at index
// top): breakpoints and step targets are reported to the debug engine, and a
// paused script waits here, pumping the main thread's tasks, until the
// debugger lets it go on.
void DebuggerStep(VMContext &context, CallStackItem &item, const GameInstruction &instruction, int top,
                  IDebugScript *debug) {
  // The position is set before anything is reported, so it already names the coming instruction
  // while the script waits below.
  item._sourceFile = instruction._pos._sourceFile;
  item._sourceLine = instruction._pos._sourceLine;
  // A breakpoint wins over a step target: an instruction that is both is reported once, as a
  // breakpoint.
  if (instruction._breakpointId != 0 && instruction._breakpointEnabled) {
    GDebugEngineFunctions->BreakpointHit(debug, instruction._breakpointId);
  } else if (context._debugState == DSStepping && top <= context._stepLevel &&
             instruction.IsStepPoint(context._stepUnit)) {
    GDebugEngineFunctions->StepDone(debug);
  }
  // Nothing in this loop changes the state itself; the pause ends when a task or message handled
  // here, or another thread, sets another one.
  while (context._debugState == DSBreaked) {
    Platform::RunMainThreadTasks(DebuggerWaitMs);
    PumpMessages();
  }
  if (context._debugState == DSStepRequested) {
    context._debugState = DSStepping;
    // The level is the deepest item index at which the step may end. From top 3, kind 0 ends at
    // any depth, kind 1 at index 3 or lower, passing over deeper calls, and the others at index 2
    // or lower, once item 3 is gone. The test above has already run, so the next instruction is
    // the first that can match.
    switch (context._stepKind) {
    case 0: context._stepLevel = INT_MAX; break;
    case 1: context._stepLevel = top; break;
    default: context._stepLevel = top - 1; break;
    }
  }
}

} // namespace

void VMContext::AddBreakpoint(const ScriptBreakpoint &breakpoint) {
  bool listed = false;
  for (const ScriptBreakpoint &held : _breakpoints) listed |= held._id == breakpoint._id;
  // A known id is not listed twice, but the items below still receive the breakpoint.
  if (!listed) _breakpoints.Add(breakpoint);
  for (int i = 0; i < _callStack.Size(); ++i) {
    if (_callStack[i]) _callStack[i]->SetBreakpoint(breakpoint);
  }
}

void VMContext::RemoveBreakpoint(int id) {
  for (int i = 0; i < _breakpoints.Size(); ++i) {
    if (_breakpoints[i]._id == id) {
      _breakpoints.Delete(i);
      break;
    }
  }
  for (int i = 0; i < _callStack.Size(); ++i) {
    if (_callStack[i]) _callStack[i]->RemoveBreakpoint(id);
  }
}

void VMContext::EnableBreakpoint(int id, bool enable) {
  for (ScriptBreakpoint &held : _breakpoints) {
    if (held._id == id) {
      // The listed copy must change as well, since PushItem hands it to items pushed later.
      held._enabled = enable;
      break;
    }
  }
  for (int i = 0; i < _callStack.Size(); ++i) {
    if (_callStack[i]) _callStack[i]->EnableBreakpoint(id, enable);
  }
}

// A true result does not mean success: the caller has to read the error from the state.
bool VMContext::Run(GameState &state, int contextStart, IDebugScript *debug,
                    IEvalInterrupt *interrupt) {
  // A loaded call stack keeps an entry null when its item could not be
  // created; such a stack cannot run on, and the script ends.
  for (int i = 0; i < _callStack.Size(); ++i) {
    // This check comes before the loop because the loop uses the top item without testing it for
    // null.
    if (!_callStack[i]) {
      LogReportLine("Call stack item %d was not loaded, the script ends", i);
      _callStack.Clear();
      state.SetError(EvalGen);
      return true;
    }
  }
  RunContexts contexts(state, contextStart);
  while (_callStack.Size() > 0) {
    int top = _callStack.Size() - 1;

    if (_exceptionThrown) {
      while (_exceptionThrown) {
        // An item that returns true must have cleared the flag, or the outer loop asks it again.
        // One that returns false is popped and the item below is asked.
        if (GetTopItem()->OnException(state, *this)) break;
        // The context goes before the item, because it was begun with a pointer to the item's
        // variables.
        contexts.EndAbove(top - 1);
        PopItem(*this);
        if (_callStack.Size() == 0) {
          _exceptionThrown = false;
          // No item took the exception. The error is set after the run's own contexts have ended,
          // so it is left for the caller to report.
          state.SetError(EvalUnhandledException, _exceptionValue.GetText());
          break;
        }
        top = _callStack.Size() - 1;
      }
      if (HoldsError(state)) {
        contexts.EndAll();
        return true;
      }
      continue;
    }

    if (_break) {
      while (_break) {
        if (GetTopItem()->OnBreak(state, *this)) {
          if (HoldsError(state)) {
            contexts.EndAll();
            return true;
          }
          break;
        }
        contexts.EndAbove(top - 1);
        PopItem(*this);
        if (_callStack.Size() == 0) {
          // A break that no item stops empties the stack and counts as a finished run, not as an
          // error.
          _break = false;
          contexts.EndAll();
          return true;
        }
        top = _callStack.Size() - 1;
      }
      continue;
    }

    // Items pushed by the previous instruction get their contexts here, before their first
    // instruction is fetched.
    contexts.BeginUpTo(*this, top);

    CallStackItem *item = GetTopItem();
    int status = NIFinished;
    // The reference keeps the instruction alive through Execute, even if executing it removes the
    // item.
    Ref<GameInstruction> instruction = item->NextInstruction(status, state);
    if (status == NIExecute && !instruction) status = NIFinished;

    if (status == NIExecute) {
      if (debug) DebuggerStep(*this, *item, *instruction, top, debug);
      // The value stack size expected after the instruction: with 5 values and a change of -1 it
      // is 4. It has to be computed before Execute alters the stack.
      item->_stackLast = StackSize() + instruction->GetStackChange(*this);
      _lastInstruction = instruction->_pos;
      if (instruction->Execute(state, *this)) {
        contexts.EndAll();
        return true;
      }
      // The interrupt is asked only after an instruction that starts a new expression, so a run is
      // not suspended by it in the middle of one.
      if (!instruction->IsNewExpression() || !interrupt || !interrupt->ShouldInterrupt()) continue;
      status = NISuspend;
    }

    if (status == NIAgain) continue;

    if (status == NISuspend) {
      // The contexts end but both stacks stay as they are; a later Run begins new contexts for the
      // items and carries on.
      if (_canSuspend) {
        contexts.EndAll();
        return false;
      }
      LogReportLine("Suspending not allowed in this context");
      // The error is shown and cleared at once, so only the top item is lost and the items below
      // run on.
      state.SetError(EvalGen);
      state.ShowError();
      state.SetError(EvalOK);
    }

    // Finished (or not allowed to suspend): the item goes.
    contexts.EndAbove(_callStack.Size() - 2);
    PopItem(*this);
  }
  return true;
}

// ---- evaluation of compiled code ---------------------------------------------

GameValue GameState::EvaluateCompiled(const char *text, const GameInstructionList &code,
                                      const EvaluationFlags *flags, GameDataNamespace *ns,
                                      const char *docName) {
  static const EvaluationFlags defaultFlags;
  if (!flags) flags = &defaultFlags;
  if (!ns) {
    ns = ResolveNamespace(nullptr);
    if (!ns) LogErrorLine("Global namespace not passed during: %s", text ? text : "");
  }
  // An error left from earlier would otherwise be taken for one of this evaluation.
  SetError(EvalOK);

  VMContext context(false);
  context._doc = SourceDoc(RString(docName), RString(text));
  context._localOnly = flags->localOnly;
  context._undefinedIsNil = flags->undefinedIsNil;
  context.PushItem(new CallStackItemSimple(code, nullptr, GetContextVariables(), 0, this,
                                           RString("Expression evaluation"), false));

  Ref<GameDataNamespace> oldNamespace = SetCurrentNamespace(ns);
  // Evaluations can nest, so the context of an outer run is remembered and put back below.
  VMContext *oldContext = _context;
  _context = &context;
  EvalDoNotInterrupt doNotInterrupt;
  bool finished = context.Run(*this, 0, nullptr, &doNotInterrupt);

  bool checkOnly = GetCurrentContext()->_checkOnly;
  if (!checkOnly) ShowError();

  GameValue result = NilValue();
  if (GetError() == EvalOK && finished) {
    // An empty stack gives nil and one value is the result. Two or more, such as 2 values left by
    // a faulty expression, are an error at the last instruction executed, and the result stays
    // nil.
    if (context.StackSize() == 1) {
      result = context.StackAt(0);
    } else if (context.StackSize() > 1) {
      SetErrorAt(context._lastInstruction, EvalGen);
      if (!checkOnly) ShowError();
    }
  }
  // Every path must come through here: the current context points to a local object that dies on
  // return.
  _context = oldContext;
  SetCurrentNamespace(oldNamespace);
  return result;
}

bool GameState::EvaluateCompiledBool(const char *text, const GameInstructionList &code,
                                     const EvaluationFlags *flags, GameDataNamespace *ns,
                                     const char *docName) {
  GameValue result = EvaluateCompiled(text, code, flags, ns, docName);
  GameType type = result.GetType();
  // Types are tested by intersection, so a type that includes bool among others passes. Otherwise
  // the result is false, with a type error only when checking.
  if (!(type & GameBool).IsEmpty()) return result.GetBool();
  if (GetCurrentContext()->_checkOnly) TypeError(GameBool, type);
  return false;
}

void GameState::ExecuteCompiled(const char *text, const GameInstructionList &code,
                                const EvaluationFlags *flags, GameDataNamespace *ns,
                                const char *docName) {
  GameValue result = EvaluateCompiled(text, code, flags, ns, docName);
  if (!GetCurrentContext()->_checkOnly) return;
  GameType type = result.GetType();
  bool meetsNothing = !(type & GameNothing).IsEmpty();
  bool meetsBool = !(type & GameBool).IsEmpty();
  // A plain bool passes only when it is true; a type that overlaps neither nothing nor bool, such
  // as a number, is refused.
  if ((!meetsNothing && !meetsBool) || (type == GameBool && !result.GetBool())) {
    TypeError(GameNothing, type);
  }
}

CallStackItem *GameState::CreateCallStackItem(const char *name, int index) {
  for (const CallStackItemKind &kind : _callStackItemKinds) {
    if (kind._name != name) continue;
    if (!kind._create) break;
    CallStackItem *parent = nullptr;
    // An index outside the current call stack gives an item without parent and parent variables.
    if (_context && index >= 0 && index < _context->GetCallStackSize()) {
      parent = _context->GetItem(index);
    }
    return kind._create(parent, parent ? &parent->_vars : nullptr, this, true);
  }
  LogReportLine("Unknown call stack item type: %s", name);
  return nullptr;
}
