// The control-flow commands: construct values (IF, WHILE, FOR, SWITCH,
// EXCEPTION, WITH) and the final commands that push a call-stack item onto
// the running VMContext. A pushing command returns a value without data; the
// item's result takes its place on the value stack.
#include "El/Evaluator/controlFlow.hpp"
#include "El/Evaluator/coreControlFlow.hpp"
#include "Es/Strings/crt.hpp"

namespace {

// The code datum of a CODE value, else null.
GameDataCode *AsCode(const GameValue &value) {
  // The type is tested before the cast because static_cast checks nothing at run time. The
  // commands below hand a null result on to the pushed item as a null code pointer; forDo also
  // uses it to choose the kind of loop.
  if (value.GetType() != GameCode) return nullptr;
  return static_cast<GameDataCode *>(value.GetData());
}

// The common arguments of an item pushed by a command with the given number
// of operands (its result slot lies just above the stack bottom).
struct PushArgs {
  // Filled as a whole by GetPushArgs; the fields hold no usable values when that call returned
  // false.
  VMContext *context;
  CallStackItem *parent;
  GameVarSpace *parentVars;
  // The stack height once the command's operands are gone. With 7 values on the stack and 2
  // operands it is 5: the result then lies at index 5 and makes the height 6.
  int bottom;
  bool serialization;
};

// Returns false and leaves args unset when the state has no running context, so a caller must test
// the result before it reads a field. The commands then return an empty value and push nothing.
bool GetPushArgs(GameState *state, int operands, PushArgs &args) {
  VMContext *context = state->_context;
  if (!context) return false;
  args.context = context;
  args.parent = context->GetTopItem();
  args.parentVars = context->GetTopVariables();
  // The count must match the command: 2 for a binary one, 1 for a unary one such as VMWaitUntil. A
  // wrong count shifts the bottom, and the items judge what their code left on the stack by its
  // height above that bottom.
  args.bottom = context->StackSize() - operands;
  args.serialization = context->_serialization;
  return true;
}

// Pushes a plain code item and returns it, or null without a context. Pushing does not run the
// code; that starts when the VM next asks the item for an instruction, which leaves StringCall
// time to set _this.
CallStackItemData *PushData(GameState *state, int operands, const char *name, GameDataCode *code) {
  PushArgs a;
  if (!GetPushArgs(state, operands, a)) return nullptr;
  CallStackItemData *item =
      new CallStackItemData(a.parent, a.parentVars, a.bottom, state, RString(name), code,
                            a.serialization);
  a.context->PushItem(item);
  return item;
}

// The switch value of the innermost switch block, read from the local
// variables only; null when there is none.
GameDataSwitch *CurrentSwitch(GameState *state, GameValue &holder) {
  // The value goes into the caller's holder, which has to outlive the use of the returned raw
  // pointer, because that pointer leads into the data the holder refers to.
  holder = state->VarGet("___switch", nullptr, true);
  return dynamic_cast<GameDataSwitch *>(holder.GetData());
}

// Also null for a value without data, since a dynamic_cast of a null pointer gives null.
GameDataForClass *AsFor(const GameValue &value) {
  return dynamic_cast<GameDataForClass *>(value.GetData());
}

} // namespace

// ---- conditionals ------------------------------------------------------------

GameValue IfBool(GameState *state, const GameValue &oper1) {
  // Nothing is pushed yet. The wrapper only carries the tested Bool to the command on its right,
  // which reads it back with GetBool.
  return GameValue(new GameDataIf(oper1.GetBool()));
}

// With a false condition no item is pushed, so the empty value returned here stays as the result
// of the whole statement.
GameValue StringThen(GameState *state, const GameValue &oper1, const GameValue &oper2) {
  if (oper1.GetBool()) PushData(state, 2, "If-Then body", AsCode(oper2));
  return GameValue();
}

// Takes the pair that StringElse builds. The size and both element types are tested before a
// branch is chosen, so a bad else part is an error even when the condition is true.
GameValue ArrayThen(GameState *state, const GameValue &oper1, const GameValue &oper2) {
  const GameArrayType &array = oper2.GetArray();
  if (array.Size() != 2) {
    state->SetError(EvalDim, array.Size(), 2);
    return GameValue();
  }
  for (int i = 0; i < 2; i++) {
    if (array[i].GetType() != GameCode) {
      state->TypeError(GameCode, array[i].GetType());
      return GameValue();
    }
  }
  if (oper1.GetBool()) PushData(state, 2, "If-Then body", AsCode(array[0]));
  else PushData(state, 2, "If-Else body", AsCode(array[1]));
  return GameValue();
}

// The order matters: ArrayThen runs element 0 for a true condition and element 1 for a false one.
GameValue StringElse(GameState *state, const GameValue &oper1, const GameValue &oper2) {
  GameValue result = state->CreateGameValue(GameArray);
  GameArrayType &array = result.GetArray();
  array.Add(oper1);
  array.Add(oper2);
  return result;
}

// A false condition changes nothing and the script goes on with the next statement. With a true
// one the pushed item runs the code and then issues an unnamed break that carries the code's value
// out.
GameValue exitWith(GameState *state, const GameValue &oper1, const GameValue &oper2) {
  if (!oper1.GetBool()) return GameValue();
  PushArgs a;
  if (!GetPushArgs(state, 2, a)) return GameValue();
  a.context->PushItem(new CallStackItemExitWith(a.parent, a.parentVars, a.bottom, state,
                                                a.serialization, AsCode(oper2)));
  return GameValue();
}

// ---- while -------------------------------------------------------------------

GameValue WhileString(GameState *state, const GameValue &oper1) {
  // The condition is kept as code and not evaluated here, because the loop item has to run it
  // again before every pass.
  return GameValue(new GameDataWhile(oper1.GetData()));
}

GameValue StringRepeat(GameState *state, const GameValue &oper1, const GameValue &oper2) {
  // Two steps unwrap the condition: oper1 holds the GameDataWhile made by WhileString, and its
  // _code holds the code datum. If either cast fails, condition is null.
  GameDataWhile *loop = dynamic_cast<GameDataWhile *>(oper1.GetData());
  GameDataCode *condition = loop ? dynamic_cast<GameDataCode *>(loop->_code.GetRef()) : nullptr;
  PushArgs a;
  if (!GetPushArgs(state, 2, a)) return GameValue();
  // The iteration limit is read once, here, so a later change of the state's limit does not reach
  // a loop that is already running.
  a.context->PushItem(new CallStackItemRepeat(a.parent, a.parentVars, a.bottom, state,
                                              a.serialization, condition, AsCode(oper2),
                                              state->GetMaxIterations()));
  return GameValue();
}

// ---- for ---------------------------------------------------------------------

GameValue createForBasic(GameState *state, const GameValue &oper1) {
  // Just the variable name is set here. forFrom, forTo and forStep fill in the range, and nothing
  // runs before forDo.
  GameDataForClass *loop = new GameDataForClass;
  loop->_varName = oper1.GetString();
  return GameValue(loop);
}

// The three elements are init, condition and update, in that order. They are checked before the
// loop object is allocated, so the error returns have nothing to free.
GameValue createForC(GameState *state, const GameValue &oper1) {
  const GameArrayType &array = oper1.GetArray();
  if (array.Size() != 3) {
    state->SetError(EvalDim, array.Size(), 3);
    return GameValue();
  }
  for (int i = 0; i < 3; i++) {
    if (array[i].GetType() != GameCode) {
      state->TypeError(GameCode, array[i].GetType());
      return GameValue();
    }
  }
  GameDataForClass *loop = new GameDataForClass;
  loop->_init = array[0];
  loop->_condition = array[1];
  loop->_update = array[2];
  return GameValue(loop);
}

// Writes into the loop data behind oper1 and returns that same value, so that the next command in
// the chain receives the loop again. A left operand that is not a loop is passed through
// untouched.
GameValue forFrom(GameState *state, const GameValue &oper1, const GameValue &oper2) {
  if (GameDataForClass *loop = AsFor(oper1)) loop->_from = oper2.GetScalar();
  return oper1;
}

GameValue forTo(GameState *state, const GameValue &oper1, const GameValue &oper2) {
  if (GameDataForClass *loop = AsFor(oper1)) loop->_to = oper2.GetScalar();
  return oper1;
}

// The step may be negative. Its sign decides in the BASIC item on which side of the bound the loop
// ends; zero counts as upward.
GameValue forStep(GameState *state, const GameValue &oper1, const GameValue &oper2) {
  if (GameDataForClass *loop = AsFor(oper1)) loop->_step = oper2.GetScalar();
  return oper1;
}

GameValue forDo(GameState *state, const GameValue &oper1, const GameValue &oper2) {
  GameDataForClass *loop = AsFor(oper1);
  if (!loop) return GameValue();
  PushArgs a;
  if (!GetPushArgs(state, 2, a)) return GameValue();
  // Update code with some text in it marks the C form. createForBasic sets no update, so its loops
  // take the other branch.
  GameDataCode *update = AsCode(loop->_update);
  if (update && !update->GetString().IsEmpty()) {
    a.context->PushItem(new CallStackItemForC(a.parent, a.parentVars, a.bottom, state,
                                              a.serialization, AsCode(loop->_init),
                                              AsCode(loop->_condition), update, AsCode(oper2)));
  } else {
    // Half a step is added to make the end value inclusive despite float rounding, as the item
    // stops once the variable reaches the bound. From 0 to 10 by 1 the bound is 10.5, so 10 still
    // runs and 11 does not; from 10 to 0 by -1 it is -0.5, so 0 still runs.
    float to = loop->_to + loop->_step * 0.5f;
    a.context->PushItem(new CallStackItemForBASIC(a.parent, a.parentVars, a.bottom, state,
                                                  a.serialization, loop->_varName, loop->_from,
                                                  to, loop->_step, AsCode(oper2)));
  }
  return GameValue();
}

// ---- switch ------------------------------------------------------------------

GameValue switchForm(GameState *state, const GameValue &oper1) {
  GameDataSwitch *sw = new GameDataSwitch;
  sw->_switchValue = oper1;
  return GameValue(sw);
}

// oper1 goes to the item whole, as the value that wraps the GameDataSwitch, because the item
// publishes it as a variable for case and default to find.
GameValue switchFormDo(GameState *state, const GameValue &oper1, const GameValue &oper2) {
  PushArgs a;
  if (!GetPushArgs(state, 2, a)) return GameValue();
  a.context->PushItem(new CallStackItemSwitch(a.parent, a.parentVars, a.bottom, state,
                                              a.serialization, oper1, AsCode(oper2)));
  return GameValue();
}

// Returns the switch value itself so that the ":" that follows gets it as its left operand.
GameValue switchCase(GameState *state, const GameValue &oper1) {
  GameValue holder;
  GameDataSwitch *sw = CurrentSwitch(state, holder);
  if (!sw) return GameValue();
  // _state runs from 0 (no match yet) over 1 (matched, waiting for ":") to 2 (code chosen).
  // Comparing only in state 0 lets cases share one body: after "case 1; case 2: {...}" with the
  // value 1, the second case leaves state 1 alone and its ":" takes the code.
  if (sw->_state == 0 && sw->_switchValue.IsEqualTo(oper1)) sw->_state = 1;
  return holder;
}

GameValue switchDefault(GameState *state, const GameValue &oper1) {
  GameValue holder;
  GameDataSwitch *sw = CurrentSwitch(state, holder);
  if (!sw) return GameValue();
  // Only stores the code and does not break, so a default may stand before the cases: a later
  // match still wins. With several defaults the last one reached is kept.
  sw->_defaultCode = oper1;
  return oper1;
}

GameValue switchColon(GameState *state, const GameValue &oper1, const GameValue &oper2) {
  GameDataSwitch *sw = dynamic_cast<GameDataSwitch *>(oper1.GetData());
  // Without a matching case the code on the right is skipped and the switch body goes on to its
  // next statement.
  if (!sw || sw->_state != 1) return GameValue();
  sw->_state = 2;
  sw->_caseCode = oper2;
  // The unnamed break leaves the switch body at once. The chosen code does not run here: the
  // switch item starts it after the body is gone.
  if (state->_context) state->_context->Break(true, GameValue(), RString());
  return GameValue();
}

// ---- exceptions --------------------------------------------------------------

GameValue tryCommand(GameState *state, const GameValue &oper1) {
  // Nothing runs yet; the code is only stored until catchCommand pushes the item that holds both
  // parts.
  GameDataException *exception = new GameDataException;
  exception->_tryCode = oper1;
  exception->_vars = state->GetContextVariables();
  return GameValue(exception);
}

GameValue catchCommand(GameState *state, const GameValue &oper1, const GameValue &oper2) {
  GameDataException *exception = dynamic_cast<GameDataException *>(oper1.GetData());
  GameDataCode *tryCode = exception ? AsCode(exception->_tryCode) : nullptr;
  PushArgs a;
  if (!GetPushArgs(state, 2, a)) return GameValue();
  a.context->PushItem(new CallStackItemTry(a.parent, a.parentVars, a.bottom, state,
                                           a.serialization, tryCode, AsCode(oper2)));
  return GameValue();
}

GameValue throwCommand(GameState *state, const GameValue &oper1) {
  if (state->_context) state->_context->Throw(oper1);
  return GameValue();
}

// ---- calls and array loops ---------------------------------------------------

GameValue StringCall(GameState *state, const GameValue &oper1, const GameValue &oper2) {
  // Null when there is no running context, hence the test before the item's variables are touched.
  CallStackItemData *item = PushData(state, 2, "Call body", AsCode(oper2));
  if (item) {
    // Declared local first, so that the value lands in the called code's own variables and an
    // outer _this keeps its value.
    item->_vars.VarLocal("_this");
    item->_vars.VarSet("_this", oper1, true);
  }
  return GameValue();
}

GameValue StringCallNoArg(GameState *state, const GameValue &oper1) {
  PushData(state, 1, "Call body", AsCode(oper1));
  return GameValue();
}

// The code is the left operand and the array the right one, the same order as in ListForEach.
GameValue ListCountCond(GameState *state, const GameValue &oper1, const GameValue &oper2) {
  PushArgs a;
  if (!GetPushArgs(state, 2, a)) return GameValue();
  a.context->PushItem(new CallStackItemArrayCount(a.parent, a.parentVars, a.bottom, state,
                                                  a.serialization, AsCode(oper1),
                                                  oper2.GetData()));
  return GameValue();
}

GameValue ListForEach(GameState *state, const GameValue &oper1, const GameValue &oper2) {
  PushArgs a;
  if (!GetPushArgs(state, 2, a)) return GameValue();
  a.context->PushItem(new CallStackItemArrayForEach(a.parent, a.parentVars, a.bottom, state,
                                                    a.serialization, AsCode(oper1),
                                                    oper2.GetData()));
  return GameValue();
}

// The only operand is the condition, hence the count of 1. The item runs it again after each
// suspension until it gives true.
GameValue VMWaitUntil(GameState *state, const GameValue &oper1) {
  PushArgs a;
  if (!GetPushArgs(state, 1, a)) return GameValue();
  a.context->PushItem(new CallStackItemWaitUntil(a.parent, a.parentVars, a.bottom, state,
                                                 a.serialization, AsCode(oper1)));
  return GameValue();
}

// ---- namespaces --------------------------------------------------------------

GameValue NamespaceWith(GameState *state, const GameValue &oper1) {
  return GameValue(new GameDataWith(oper1.GetNamespace()));
}

GameValue NamespaceDo(GameState *state, const GameValue &oper1, const GameValue &oper2) {
  GameDataWith *with = dynamic_cast<GameDataWith *>(oper1.GetData());
  PushArgs a;
  // A left operand that is not a GameDataWith pushes nothing, so the body is not run at all.
  if (!with || !GetPushArgs(state, 2, a)) return GameValue();
  a.context->PushItem(new CallStackItemWith(a.parent, a.parentVars, a.bottom, state,
                                            RString("With body"), AsCode(oper2),
                                            a.serialization, with->_namespace));
  return GameValue();
}

// ---- scopes and script state -------------------------------------------------

GameValue ScopeName(GameState *state, const GameValue &oper1) {
  VMContext *context = state->_context;
  CallStackItem *item = context ? context->GetTopItem() : nullptr;
  if (!item) return GameValue();
  RString name = oper1.GetString();
  // The name goes to the item on top of the call stack, which is the one running this command. The
  // first name stays; giving the same name again, in any letter case, is accepted, and a different
  // one is an error.
  if (item->_scopeName.IsEmpty()) {
    item->_scopeName = name;
  } else if (stricmp(item->_scopeName, name) != 0) {
    state->SetError(EvalScopeNameDefinedTwice);
  }
  return GameValue();
}

GameValue BreakTo(GameState *state, const GameValue &oper1) {
  if (state->_context) state->_context->Break(false, GameValue(), oper1.GetString());
  return GameValue();
}

// Differs from BreakTo in the first argument: true is also what ":" and exitWith pass to leave a
// scope, while BreakTo passes false.
GameValue BreakOut(GameState *state, const GameValue &oper1) {
  if (state->_context) state->_context->Break(true, GameValue(), oper1.GetString());
  return GameValue();
}

GameValue SetScriptName(GameState *state, const GameValue &oper1) {
  VMContext *context = state->_context;
  // Only the first name counts; later calls are ignored without an error.
  if (context && context->_scriptName.IsEmpty()) context->SetScriptName(oper1.GetString());
  return GameValue();
}

GameValue DisableSerialization(GameState *state) {
  if (state->_context) state->_context->DisableSerialization();
  return GameValue();
}
