/*
 * Runs loops, switch, try, exitWith and waitUntil as call-stack items that work as small state
 * machines. Asked for its next instruction, an item usually pushes a child for one piece of code,
 * notes where to go on and returns NIAgain; when it is asked again, the child has run and its
 * value is on the stack. The items share the context's value stack and read a child's outcome from
 * its height above _stackBottom, so each push and cut must keep that height exact. Unnamed breaks
 * and exceptions arrive through OnBreak and OnException, which change the stored state and so
 * redirect the next call.
 */
#include "El/Evaluator/controlFlow.hpp"

#include "El/Evaluator/coreCommands.hpp"

namespace {

// Pushes a child that runs one piece of code on top of the item; its
// variables lie under the item's own, so a body's locals live for one pass.
CallStackItemData *PushChild(GameState &state, VMContext &context, CallStackItem *item,
                             const char *name, GameDataCode *code, int bottom) {
  // bottom decides where the child's value goes. Passing StackSize() puts it above what is there;
  // passing StackSize() - 1 lets it take the place of the top value, which is how a loop body
  // replaces the value of the pass before.
  CallStackItemData *child = new CallStackItemData(item, &item->_vars, bottom, &state,
                                                   RString(name), code, context._serialization);
  context.PushItem(child);
  return child;
}

// A read-only local of the child (_x, _exception).
void DeclareReadOnly(CallStackItem *child, const char *name, const GameValue &value) {
  // Called after the child was pushed but before it runs, so its code finds the variable in place.
  // The declaration comes first so that the value is set in the child's own space and not in an
  // outer variable of the same name.
  child->_vars.VarLocal(name);
  child->_vars.VarSet(name, value, true);
}

// What a finished child left: nothing gets a nil, one value is kept, more is
// an error (false).
bool ResultCheck(GameState &state, VMContext &context, int bottom) {
  // With bottom 5, height 5 becomes 6 by the added nil and height 6 is left alone. Any other
  // height, 4 as well as 7, sets the error. After a true return the stack is therefore at bottom +
  // 1.
  int size = context.StackSize();
  if (size == bottom) {
    context.Push(NilValue());
    return true;
  }
  if (size == bottom + 1) return true;
  state.SetError(EvalGen);
  return false;
}

// False (with the type error) when the value is not a Bool.
bool BoolTest(GameState &state, const GameValue &value) {
  GameType type = value.GetType();
  // The type is masked and not compared for equality, so a type that includes Bool among others
  // passes too.
  if ((type & GameBool).IsEmpty()) {
    state.TypeError(GameBool, type);
    return false;
  }
  return true;
}

// After a loop's condition ran above the loop's own value: takes the
// condition's value off the stack and tells whether the loop goes on. A stack
// of the wrong height is GEN; a value that is not a Bool is a type error.
bool LoopConditionHolds(GameState &state, VMContext &context, int stackBottom) {
  // Two values are due: the loop's own at stackBottom and the condition's above it. With bottom 5
  // the height must be 7, and after the cut it is 6. A condition that leaves nothing is an error
  // here and does not count as false.
  if (context.StackSize() != stackBottom + 2) {
    state.SetError(EvalGen);
    return false;
  }
  // Taken into a variable of its own before the cut, because the stack slot is gone afterwards.
  GameValue condition = context.StackAt(context.StackSize() - 1);
  context.CutStack(context.StackSize() - 1);
  // False stands for a plain end of the loop and for a type error alike; the callers finish in
  // both cases and only the error set in the state tells them apart.
  return BoolTest(state, condition) && condition.GetBool();
}

// Null with NIFinished says that the item is done and has no instruction to run. Whatever lies
// above the item's bottom by then is its result.
GameInstruction *Finished(int &status) {
  status = NIFinished;
  return nullptr;
}

// Returned after a child was pushed: there is no instruction from this item now, and the VM has to
// ask again, which then reaches the child on top.
GameInstruction *Again(int &status) {
  status = NIAgain;
  return nullptr;
}

} // namespace

// ---- repeat ------------------------------------------------------------------

CallStackItemRepeat::CallStackItemRepeat(CallStackItem *parent, GameVarSpace *parentVars,
                                         int stackBottom, GameState *state, bool serialization,
                                         GameDataCode *condition, GameDataCode *statement,
                                         int maxIters)
    : CallStackItem(parent, parentVars, stackBottom, state, RString("While command"),
                    serialization),
      _condition(condition), _statement(statement), _maxIters(maxIters) {}

// _phase 0 starts the condition, 1 judges it and starts the body, 2 takes in the body's value, and
// 3, set by OnBreak, ends the loop. When the condition fails, the value of the last body is still
// on the stack and becomes the loop's result.
GameInstruction *CallStackItemRepeat::NextInstruction(int &status, GameState &state) {
  VMContext &context = *state._context;
  switch (_phase) {
  case 2: {
    if (!ResultCheck(state, context, _stackBottom)) return Finished(status);
    _iter++;
    // A limit of 0 means no limit. With a limit of 100, a context that can suspend pauses after
    // passes 100, 200 and so on and then continues; one that cannot ends the loop after pass 100,
    // without an error.
    if (_maxIters != 0) {
      if (context._canSuspend) {
        if (_iter % _maxIters == 0) {
          // Set before suspending, so that the loop resumes with the condition. If phase 2 were
          // kept, the same pass would be counted a second time.
          _phase = 0;
          status = NISuspend;
          return nullptr;
        }
      } else if (_iter >= _maxIters) {
        return Finished(status);
      }
    }
    [[fallthrough]];
  }
  case 0:
    // The condition runs above the loop's value, which has to survive in case this was the last
    // pass.
    PushChild(state, context, this, "While condition", _condition, context.StackSize());
    _phase = 1;
    return Again(status);
  case 1: {
    if (!LoopConditionHolds(state, context, _stackBottom)) return Finished(status);
    // LoopConditionHolds has already removed the condition's value, so the top is the loop's own
    // value, and the body's result takes its slot.
    PushChild(state, context, this, "While body", _statement, context.StackSize() - 1);
    _phase = 2;
    return Again(status);
  }
  default:
    return Finished(status);
  }
}

// An empty _breakScope means an unnamed break, which ends this loop with the break's value; a
// named one is left to the base class. The item is not removed here: phase 3 has no case of its
// own, so the next NextInstruction finishes.
bool CallStackItemRepeat::OnBreak(GameState &state, VMContext &context) {
  if (!context._breakScope.IsEmpty()) return CallStackItem::OnBreak(state, context);
  TakeBreakValue(state, context);
  _phase = 3;
  return true;
}

// ---- count -------------------------------------------------------------------

CallStackItemArrayCount::CallStackItemArrayCount(CallStackItem *parent, GameVarSpace *parentVars,
                                                 int stackBottom, GameState *state,
                                                 bool serialization, GameDataCode *code,
                                                 GameData *array)
    : CallStackItem(parent, parentVars, stackBottom, state, RString("Count command"),
                    serialization),
      _code(code), _array(array) {}

// Between passes the stack is kept at _stackBottom, unlike in the other loops, because a pass only
// yields a Bool to be counted. For [1, 5, 3] with "_x > 2" the passes give false, true, true and
// the item pushes 2. An empty array gives 0.
GameInstruction *CallStackItemArrayCount::NextInstruction(int &status, GameState &state) {
  if (_breaked) return Finished(status);
  VMContext &context = *state._context;
  const GameArrayType &array = _array ? _array->GetArray() : GameValue().GetArray();
  int size = context.StackSize();
  // _i is already one past the last element handed out, so a value above 0 means that a child has
  // run and its answer has to be taken in first.
  if (_i > 0) {
    if (size == _stackBottom + 1) {
      GameValue value = context.StackAt(size - 1);
      context.CutStack(size - 1);
      if (!BoolTest(state, value)) return Finished(status);
      if (value.GetBool()) _result++;
    } else if (size != _stackBottom) {
      state.SetError(EvalGen);
      return Finished(status);
    }
  } else if (size > _stackBottom) {
    context.CutStack(size - 1);
  }
  if (_i < array.Size()) {
    // Copied out before the child exists, and handed to it as a value of its own. The bound in the
    // test above is read again on every call, so a change of the array's length between passes
    // takes effect.
    GameValue element = array[_i];
    CallStackItemData *child =
        PushChild(state, context, this, "Count body", _code, context.StackSize());
    DeclareReadOnly(child, "_x", element);
    _i++;
    return Again(status);
  }
  context.Push(GameValue(float(_result)));
  return Finished(status);
}

// TakeBreakValue supplies the result here, so the flag makes the next NextInstruction return
// before it could read that value as a pass's Bool or push the count over it.
bool CallStackItemArrayCount::OnBreak(GameState &state, VMContext &context) {
  if (!context._breakScope.IsEmpty()) return CallStackItem::OnBreak(state, context);
  TakeBreakValue(state, context);
  _breaked = true;
  return true;
}

// ---- forEach -----------------------------------------------------------------

CallStackItemArrayForEach::CallStackItemArrayForEach(CallStackItem *parent,
                                                     GameVarSpace *parentVars, int stackBottom,
                                                     GameState *state, bool serialization,
                                                     GameDataCode *code, GameData *array)
    : CallStackItem(parent, parentVars, stackBottom, state, RString("ForEach command"),
                    serialization),
      _code(code), _array(array) {}

GameInstruction *CallStackItemArrayForEach::NextInstruction(int &status, GameState &state) {
  if (_breaked) return Finished(status);
  VMContext &context = *state._context;
  // Serves two cases: on the first call it accepts the empty value left by the command, and later
  // it accepts the body's value or puts a nil in its place. For an empty array that first value is
  // the loop's result.
  if (!ResultCheck(state, context, _stackBottom)) return Finished(status);
  const GameArrayType &array = _array ? _array->GetArray() : GameValue().GetArray();
  if (_i < array.Size()) {
    GameValue element = array[_i];
    CallStackItemData *child =
        PushChild(state, context, this, "ForEach body", _code, context.StackSize() - 1);
    DeclareReadOnly(child, "_x", element);
    _i++;
    return Again(status);
  }
  return Finished(status);
}

// Works as in the count item: an unnamed break sets the flag that stops the loop on the next call,
// whatever elements are left.
bool CallStackItemArrayForEach::OnBreak(GameState &state, VMContext &context) {
  if (!context._breakScope.IsEmpty()) return CallStackItem::OnBreak(state, context);
  TakeBreakValue(state, context);
  _breaked = true;
  return true;
}

// ---- for (BASIC) -------------------------------------------------------------

CallStackItemForBASIC::CallStackItemForBASIC(CallStackItem *parent, GameVarSpace *parentVars,
                                             int stackBottom, GameState *state,
                                             bool serialization, const RString &varName,
                                             float varValue, float to, float step,
                                             GameDataCode *code)
    : CallStackItem(parent, parentVars, stackBottom, state, RString("For command (BASIC)"),
                    serialization),
      _varName(varName), _varValue(varValue), _to(to), _step(step), _code(code) {
  // Done once here, so that the declaration, the writes and the reads of the loop variable below
  // use one spelling, however the script wrote it.
  _varName.Lower();
}

// The loop variable lives in this item's own space, outside the body's locals, so it outlasts a
// pass. On the first call _passed is false and the start value is used without a step.
GameInstruction *CallStackItemForBASIC::NextInstruction(int &status, GameState &state) {
  if (_breaked) return Finished(status);
  VMContext &context = *state._context;
  if (_passed) {
    if (!ResultCheck(state, context, _stackBottom)) return Finished(status);
    GameValue value;
    // A body that deleted the variable or made it something else ends the loop.
    if (!_vars.VarGet(_varName, value) || (value.GetType() & GameScalar).IsEmpty()) {
      return Finished(status);
    }
    // The variable is read back and not just counted on, so an assignment in the body steers the
    // loop: if the body sets it to 5 and the step is 1, the next pass gets 6.
    _varValue = value.GetScalar() + _step;
  }
  // Written as negations so that a NaN bound lets the pass run and a NaN
  // step counts as negative.
  bool pass = _step >= 0 ? !(_varValue >= _to) : !(_varValue <= _to);
  if (!pass) return Finished(status);
  PushChild(state, context, this, "For body (BASIC)", _code, context.StackSize() - 1);
  // Set after the push but before the child runs, so the body sees the new value. The false flag
  // leaves the variable writable, unlike _x in the array loops.
  _vars.VarLocal(_varName);
  _vars.VarSet(_varName, GameValue(_varValue), false);
  _passed = true;
  return Again(status);
}

// Ends the loop on the next call through _breaked; the loop variable is then neither read nor
// stepped again.
bool CallStackItemForBASIC::OnBreak(GameState &state, VMContext &context) {
  if (!context._breakScope.IsEmpty()) return CallStackItem::OnBreak(state, context);
  TakeBreakValue(state, context);
  _breaked = true;
  return true;
}

// ---- for (C) -----------------------------------------------------------------

CallStackItemForC::CallStackItemForC(CallStackItem *parent, GameVarSpace *parentVars,
                                     int stackBottom, GameState *state, bool serialization,
                                     GameDataCode *init, GameDataCode *condition,
                                     GameDataCode *update, GameDataCode *code)
    : CallStackItem(parent, parentVars, stackBottom, state, RString("For command (C)"),
                    serialization),
      _init(init), _condition(condition), _update(update), _code(code) {}

// The phases run 0 (init), 3 (start the condition), 1 (judge it and start the body), 2 (start the
// update) and back to 3. Phase 4, set by OnBreak, ends the loop.
GameInstruction *CallStackItemForC::NextInstruction(int &status, GameState &state) {
  VMContext &context = *state._context;
  switch (_phase) {
  case 0: {
    // The init code runs in this item, so the variables it makes live in
    // this item's space for the whole loop.
    if (_init && _ip < _init->_value._instructions.Size()) {
      status = NIExecute;
      return _init->_value._instructions[_ip++];
    }
    _phase = 3;
    int size = context.StackSize();
    if (size < _stackBottom) {
      state.SetError(EvalGen);
      return Finished(status);
    }
    // Init may have used up the command's empty value. The nil restores the single slot that the
    // loop's value needs before the condition runs above it.
    if (size == _stackBottom) context.Push(NilValue());
    [[fallthrough]];
  }
  case 3:
    if (context.StackSize() < _stackBottom + 1) {
      state.SetError(EvalGen);
      return Finished(status);
    }
    // Drops what init or the update left above the loop's value. With bottom 5 the body's value
    // makes the height 6 and the update's value 7; the cut back to 6 keeps the body's value, so
    // the update never becomes the loop's result.
    context.CutStack(_stackBottom + 1);
    PushChild(state, context, this, "For condition (C)", _condition, context.StackSize());
    _phase = 1;
    return Again(status);
  case 1: {
    if (!LoopConditionHolds(state, context, _stackBottom)) return Finished(status);
    PushChild(state, context, this, "For body (C)", _code, context.StackSize() - 1);
    _phase = 2;
    return Again(status);
  }
  case 2:
    if (!ResultCheck(state, context, _stackBottom)) return Finished(status);
    // Starts at the full height and not one below, so that the body's value stays underneath while
    // the update runs.
    PushChild(state, context, this, "For update (C)", _update, context.StackSize());
    _phase = 3;
    return Again(status);
  default:
    return Finished(status);
  }
}

bool CallStackItemForC::OnBreak(GameState &state, VMContext &context) {
  if (!context._breakScope.IsEmpty()) return CallStackItem::OnBreak(state, context);
  TakeBreakValue(state, context);
  // Has no case of its own in NextInstruction, so it falls to the default branch and the item
  // finishes without running the update or the condition again.
  _phase = 4;
  return true;
}

// Only the init instructions are searched, because they are the only ones this item executes
// itself; condition, body and update run in child items. False when there is no init code.
bool CallStackItemForC::SetBreakpoint(const ScriptBreakpoint &breakpoint) {
  return _init && SetBreakpointIn(_init->_value._instructions, breakpoint);
}

bool CallStackItemForC::RemoveBreakpoint(int id) {
  return _init && RemoveBreakpointIn(_init->_value._instructions, id);
}

bool CallStackItemForC::EnableBreakpoint(int id, bool enable) {
  return _init && EnableBreakpointIn(_init->_value._instructions, id, enable);
}

// ---- switch ------------------------------------------------------------------

CallStackItemSwitch::CallStackItemSwitch(CallStackItem *parent, GameVarSpace *parentVars,
                                         int stackBottom, GameState *state, bool serialization,
                                         const GameValue &switchValue, GameDataCode *code)
    : CallStackItem(parent, parentVars, stackBottom, state, RString("Switch command"),
                    serialization),
      _switch(switchValue), _code(code) {}

// Runs in two stages: the body only picks a piece of code, and the piece picked runs afterwards as
// a second child. Phase 0 starts the body, 1 starts the choice and 2 checks its result.
GameInstruction *CallStackItemSwitch::NextInstruction(int &status, GameState &state) {
  VMContext &context = *state._context;
  switch (_phase) {
  case 0:
    // case, default and ":" find the switch through this variable.
    _vars.VarLocal("___switch");
    // The variable has to be in place before the body runs. It goes into this item's space, which
    // lies directly under the body's variables, so a nested switch gets its own and hides this
    // one.
    _vars.VarSet("___switch", _switch, false);
    PushChild(state, context, this, "Switch body", _code, context.StackSize());
    _phase = 1;
    return Again(status);
  case 1: {
    if (context.StackSize() < _stackBottom) {
      state.SetError(EvalGen);
      return Finished(status);
    }
    // Values left by the body's statements, and the command's empty value under them, are dropped:
    // the result of a switch comes from the chosen code alone.
    context.CutStack(_stackBottom);
    GameValue value;
    if (!_vars.VarGet("___switch", value)) {
      state.SetError(EvalForeign, "Invalid switch block");
      return Finished(status);
    }
    // A script may have put anything under that name; only a real switch
    // value is read as one.
    GameDataSwitch *sw = dynamic_cast<GameDataSwitch *>(value.GetData());
    if (!state.IsSwitchType(value.GetType()) || !sw) {
      state.SetError(EvalForeign, "Unable to evaluate switch block");
      return Finished(status);
    }
    // Only state 2 means that a ":" took its code. State 1, a matching case without a ":" after
    // it, leads to the default just like no match at all.
    GameValue chosen = sw->_state == 2 ? sw->_caseCode : sw->_defaultCode;
    if (chosen.GetType() == GameCode) {
      PushChild(state, context, this, "Switch case", static_cast<GameDataCode *>(chosen.GetData()),
                context.StackSize());
      _phase = 2;
      return Again(status);
    }
    // A choice that is not code is evaluated as text within this call, with a fresh set of locals
    // over the current ones. BeginContext and EndContext must stay paired around it, since locals
    // is a C++ local and must not remain in use after this block.
    GameVarSpace locals(state.GetContextVariables());
    state.BeginContext(&locals);
    GameValue result = state.EvaluateMultiple(chosen.GetString(), nullptr,
                                              state.GetCurrentNamespace());
    state.EndContext();
    context.Push(result);
    return Finished(status);
  }
  case 2:
    // The return value is not needed, as the item ends either way; an error has already been set
    // in the state.
    ResultCheck(state, context, _stackBottom);
    return Finished(status);
  default:
    return Finished(status);
  }
}

// ---- try ---------------------------------------------------------------------

CallStackItemTry::CallStackItemTry(CallStackItem *parent, GameVarSpace *parentVars,
                                   int stackBottom, GameState *state, bool serialization,
                                   GameDataCode *tryCode, GameDataCode *catchCode)
    : CallStackItem(parent, parentVars, stackBottom, state, RString("Try command"),
                    serialization),
      _tryCode(tryCode), _catchCode(catchCode) {}

// Phase 1 means that the try body is or was running, 2 the catch body. Both end the same way, with
// the value of whichever body ran last as the result, or nil if it left none.
GameInstruction *CallStackItemTry::NextInstruction(int &status, GameState &state) {
  VMContext &context = *state._context;
  switch (_phase) {
  case 0:
    PushChild(state, context, this, "Try body", _tryCode, context.StackSize() - 1);
    _phase = 1;
    return Again(status);
  case 1:
  case 2:
    ResultCheck(state, context, _stackBottom);
    return Finished(status);
  default:
    return Finished(status);
  }
}

// True tells the caller that the exception was dealt with here, false that it was not. The item
// stays on the call stack after true, now waiting for the catch body as it did for the try body.
bool CallStackItemTry::OnException(GameState &state, VMContext &context) {
  // An exception thrown by the catch body travels on.
  if (_phase == 2) return false;
  // Cleared before the height check, so the flag is also down on the path that reports an error
  // and returns true.
  context._exceptionThrown = false;
  if (context.StackSize() < _stackBottom) {
    state.SetError(EvalGen);
    return true;
  }
  // The throw may have come in the middle of an expression, so half-finished values can lie above
  // the bottom. All are dropped, and the catch body's value becomes the only result.
  context.CutStack(_stackBottom);
  CallStackItemData *child =
      PushChild(state, context, this, "Catch body", _catchCode, context.StackSize());
  DeclareReadOnly(child, "_exception", context._exceptionValue);
  _phase = 2;
  return true;
}

// ---- exitWith ----------------------------------------------------------------

CallStackItemExitWith::CallStackItemExitWith(CallStackItem *parent, GameVarSpace *parentVars,
                                             int stackBottom, GameState *state,
                                             bool serialization, GameDataCode *code)
    : CallStackItem(parent, parentVars, stackBottom, state, RString("ExitWith command"),
                    serialization),
      _code(code) {}

// On the second call the body has run and its value is not left on the stack but travels with the
// break. With bottom 4, height 4 breaks with nil, 5 with the body's value, and any other height
// sets an error and does not break.
GameInstruction *CallStackItemExitWith::NextInstruction(int &status, GameState &state) {
  VMContext &context = *state._context;
  if (_phase == 0) {
    PushChild(state, context, this, "ExitWith body", _code, context.StackSize() - 1);
    _phase = 1;
    return Again(status);
  }
  int size = context.StackSize();
  if (size == _stackBottom) {
    context.Break(true, NilValue(), RString());
  } else if (size == _stackBottom + 1) {
    // The value is handed to Break before the cut, because StackAt reads the slot that the cut
    // removes. The empty name makes this an unnamed break, the sort that ends a loop in the
    // OnBreak methods above.
    context.Break(true, context.StackAt(size - 1), RString());
    context.CutStack(size - 1);
  } else {
    state.SetError(EvalGen);
  }
  return Finished(status);
}

// ---- waitUntil ---------------------------------------------------------------

CallStackItemWaitUntil::CallStackItemWaitUntil(CallStackItem *parent, GameVarSpace *parentVars,
                                               int stackBottom, GameState *state,
                                               bool serialization, GameDataCode *condition)
    : CallStackItem(parent, parentVars, stackBottom, state, RString("WaitUntil command"),
                    serialization),
      _condition(condition) {}

GameInstruction *CallStackItemWaitUntil::NextInstruction(int &status, GameState &state) {
  VMContext &context = *state._context;
  if (_phase == 0) {
    // The condition's value takes the slot of the top value: the command's empty one at first,
    // later the false of the round before. The stack therefore stays level however long the wait
    // lasts.
    PushChild(state, context, this, "WaitUntil condition", _condition, context.StackSize() - 1);
    _phase = 1;
    return Again(status);
  }
  // Exactly one value is required. A condition that leaves nothing is an error, where ResultCheck
  // would have filled in a nil that BoolTest is then asked about.
  if (context.StackSize() != _stackBottom + 1) {
    state.SetError(EvalGen);
    return Finished(status);
  }
  const GameValue &value = context.StackAt(context.StackSize() - 1);
  if (!BoolTest(state, value)) return Finished(status);
  // The true stays on the stack and is the result of the command.
  if (value.GetBool()) return Finished(status);
  // Back to the start before suspending, so that the condition is evaluated afresh on resuming and
  // not judged again by its old value.
  _phase = 0;
  status = NISuspend;
  return nullptr;
}

// ---- kinds -------------------------------------------------------------------

namespace {

// Like the creators below, it makes a bare item with bottom 0 and no code; its real values have to
// be filled in before it can do its work. A limit of 0 would let the loop run without bound.
CallStackItem *CreateRepeat(CallStackItem *p, GameVarSpace *v, GameState *s, bool f) {
  return new CallStackItemRepeat(p, v, 0, s, f, nullptr, nullptr, 0);
}
CallStackItem *CreateArrayCount(CallStackItem *p, GameVarSpace *v, GameState *s, bool f) {
  return new CallStackItemArrayCount(p, v, 0, s, f, nullptr, nullptr);
}
CallStackItem *CreateArrayForEach(CallStackItem *p, GameVarSpace *v, GameState *s, bool f) {
  return new CallStackItemArrayForEach(p, v, 0, s, f, nullptr, nullptr);
}
// Starts with an empty variable name and a step of 1, so until other values are set the range from
// 0 to 0 allows no pass.
CallStackItem *CreateForBASIC(CallStackItem *p, GameVarSpace *v, GameState *s, bool f) {
  return new CallStackItemForBASIC(p, v, 0, s, f, RString(), 0, 0, 1, nullptr);
}
CallStackItem *CreateForC(CallStackItem *p, GameVarSpace *v, GameState *s, bool f) {
  return new CallStackItemForC(p, v, 0, s, f, nullptr, nullptr, nullptr, nullptr);
}
CallStackItem *CreateSwitch(CallStackItem *p, GameVarSpace *v, GameState *s, bool f) {
  return new CallStackItemSwitch(p, v, 0, s, f, GameValue(), nullptr);
}
CallStackItem *CreateTry(CallStackItem *p, GameVarSpace *v, GameState *s, bool f) {
  return new CallStackItemTry(p, v, 0, s, f, nullptr, nullptr);
}
CallStackItem *CreateExitWith(CallStackItem *p, GameVarSpace *v, GameState *s, bool f) {
  return new CallStackItemExitWith(p, v, 0, s, f, nullptr);
}
CallStackItem *CreateWaitUntil(CallStackItem *p, GameVarSpace *v, GameState *s, bool f) {
  return new CallStackItemWaitUntil(p, v, 0, s, f, nullptr);
}

} // namespace

// Ties each kind name to its creator, so this has to run before an item is created by name. The
// strings are lookup keys and must stay equal to the names used for the lookup; a new kind of item
// needs both a creator above and a line here.
void RegisterControlFlowItemKinds() {
  SetCallStackItemKindCreate("repeat", &CreateRepeat);
  SetCallStackItemKindCreate("arrayCount", &CreateArrayCount);
  SetCallStackItemKindCreate("arrayForEach", &CreateArrayForEach);
  SetCallStackItemKindCreate("forBASIC", &CreateForBASIC);
  SetCallStackItemKindCreate("forC", &CreateForC);
  SetCallStackItemKindCreate("switch", &CreateSwitch);
  SetCallStackItemKindCreate("try", &CreateTry);
  SetCallStackItemKindCreate("exitWith", &CreateExitWith);
  SetCallStackItemKindCreate("waitUntil", &CreateWaitUntil);
}
