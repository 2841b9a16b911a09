/*
 * Carries out the compiled steps of a script on the value stack and lets a debugger tie
 * breakpoints to them. A step takes its operands from above the current item's stack bottom, puts
 * its result in their place and returns true when the run must stop. Errors go into the GameState.
 * Under check-only the same steps run without calling operator functions or storing variables:
 * typed nils stand for the results, so that types can be checked from step to step.
 */
#include "El/Evaluator/instructions.hpp"

#include "El/Evaluator/callStack.hpp"
#include "El/Evaluator/compiler.hpp"
#include "El/Evaluator/instructionKinds.hpp"
#include "El/Evaluator/vmContext.hpp"

#include <string>

#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Strings/crt.hpp"

namespace {

// The full path of a document name as the debugger names files (at most 260
// bytes; the name unchanged when it cannot be expanded).
std::string FullSourcePath(const char *name) {
  std::string text;
  return Platform::FullPathName(name, text) ? text : std::string(name);
}

} // namespace

bool GameInstruction::SetBreakpoint(const ScriptBreakpoint &breakpoint) {
  return SetBreakpointByPosition(breakpoint);
}

bool GameInstruction::SetBreakpointByPosition(const ScriptBreakpoint &breakpoint) {
  // Only the instruction's own name is expanded here, so the breakpoint must already carry a full
  // path; case does not matter in the comparison.
  std::string file = FullSourcePath(_pos._sourceFile.Data());
  if (stricmp(file.c_str(), breakpoint._file.Data()) != 0) return false;
  if (_pos._sourceLine != breakpoint._line + 1) return false;
  _breakpointId = breakpoint._id;
  _breakpointEnabled = breakpoint._enabled;
  LogDebugLine("Breakpoint %d set.", breakpoint._id);
  return true;
}

bool GameInstruction::RemoveBreakpoint(int id) {
  if (_breakpointId != id) return false;
  _breakpointId = 0;
  _breakpointEnabled = false;
  return true;
}

bool GameInstruction::EnableBreakpoint(int id, bool enable) {
  if (_breakpointId != id) return false;
  _breakpointEnabled = enable;
  return true;
}

// ---- execution ---------------------------------------------------------------

namespace {

bool CheckOnly(GameState &state) { return state.GetCurrentContext()->_checkOnly; }

// An error raised by a step (a command's error included) stops the run; an
// error that was there before the step does not.
bool RaisedError(GameState &state, int before) {
  int now = state.GetError();
  return now != before && now != EvalOK && now != EvalHandled;
}

bool IsNilOperand(const GameValue &value) { return !value.GetData() || value.IsNil(); }

// Pushes a variable's value; an undefined variable is an error (which does
// not stop the run) unless check-only or undefined-is-nil.
void PushVariable(GameState &state, VMContext &context, const GameInstruction &instruction,
                  const RString &name, const GameValue &value) {
  if (IsNilOperand(value) && !CheckOnly(state) && !context._undefinedIsNil) {
    state.SetErrorAt(instruction._pos, EvalVar, name);
  }
  context.Push(value);
}

} // namespace

bool GameInstructionConst::Execute(GameState &state, VMContext &context) {
  context.Push(_value);
  return false;
}

RString GameInstructionConst::GetDebugName() const { return RString("const ", _value.GetText()); }

// Names starting with an underscore come from the context's local variables, others from the
// current namespace. At run time a global variable hides a nular operator of the same name; under
// check-only the operator is looked up and the global variables are not consulted.
bool GameInstructionVariable::Execute(GameState &state, VMContext &context) {
  int before = state.GetError();
  if (_name[0] == '_') {
    GameVarSpace *vars = state.GetContextVariables();
    if (!vars) {
      state.SetErrorAt(_pos, EvalNamespace);
      return true;
    }
    GameValue value;
    if (!vars->VarGet(_name, value)) value = NilValue();
    PushVariable(state, context, *this, _name, value);
    return false;
  }
  GameDataNamespace *ns = state.GetCurrentNamespace();
  if (!ns) {
    FailedAssertion(CompilerGlobalsFile, CompilerGlobalsLine, CompilerGlobalsExpression);
    state.SetErrorAt(_pos, EvalNamespace);
    return true;
  }
  GameValue existing;
  if (CheckOnly(state) || !ns->VarGet(_name, existing)) {
    if (const NularCommandRow *nular = state.FindNular(_name)) {
      if (CheckOnly(state)) {
        // The nil carries the operator's return type, which the next step needs to match its
        // overloads.
        context.Push(GameValue(new GameDataNil(nular->_operator->_retType)));
      } else {
        context.Push(nular->_operator->_function(&state));
      }
      return RaisedError(state, before);
    }
    if (CheckOnly(state)) {
      context.Push(state.CreateGameValue(GameAny));
      return false;
    }
  }
  PushVariable(state, context, *this, _name, state.VarGet(_name, ns));
  return RaisedError(state, before) && state.GetError() != EvalVar;
}

RString GameInstructionVariable::GetDebugName() const { return RString("var ", _name); }

bool GameInstructionOperator::Execute(GameState &state, VMContext &context) {
  int size = context.StackSize();
  // Values below the bottom are not this item's: with a size of 5 and a bottom of 4 there is one
  // operand, so this fails although the stack holds five values.
  if (size - context.StackBottom() < 2) {
    state.SetErrorAt(_pos, EvalGen);
    return true;
  }
  GameValue left = context.StackAt(size - 2);
  GameValue right = context.StackAt(size - 1);
  GameType leftType = left.GetType();
  GameType rightType = right.GetType();
  bool checkOnly = CheckOnly(state);
  int before = state.GetError();

  bool found = false;
  GameType checkType;
  GameValue result;
  // Types are sets, and an overload fits when its argument types overlap those of both operands. A
  // run takes the first that fits, so the order of rows matters; check-only goes through all of
  // them and joins their return types, giving number or string when two fitting rows return one
  // each.
  for (const BinaryCommandRow &row : _group->_overloads) {
    const BinaryOperator *op = row._operator;
    if ((op->_argType1 & leftType).IsEmpty() || (op->_argType2 & rightType).IsEmpty()) continue;
    found = true;
    if (checkOnly) {
      checkType |= op->_retType;
      continue;
    }
    // A nil operand still had to fit by type; the function is then skipped and the nil spreads
    // with the operator's return type.
    if (IsNilOperand(left) || IsNilOperand(right)) {
      result = GameValue(new GameDataNil(op->_retType));
    } else {
      result = op->_function(&state, left, right);
    }
    break;
  }
  if (!found) {
    state.CheckOperatorTypes(_pos, _group->_name, leftType, rightType);
    return true;
  }
  if (checkOnly) result = GameValue(new GameDataNil(checkType));
  // The operands stay on the stack until the function has returned; a step that finds no overload
  // leaves them there.
  context.CutStack(size - 2);
  context.Push(result);
  return RaisedError(state, before);
}

RString GameInstructionOperator::GetDebugName() const { return RString("operator ", _group->_name); }

bool GameInstructionFunction::Execute(GameState &state, VMContext &context) {
  int size = context.StackSize();
  if (size - context.StackBottom() < 1) {
    state.SetErrorAt(_pos, EvalGen);
    return true;
  }
  GameValue operand = context.StackAt(size - 1);
  GameType type = operand.GetType();
  bool checkOnly = CheckOnly(state);
  int before = state.GetError();

  bool found = false;
  GameType checkType;
  GameValue result;
  for (const UnaryCommandRow &row : _group->_overloads) {
    const UnaryOperator *op = row._operator;
    if ((op->_argType & type).IsEmpty()) continue;
    found = true;
    if (checkOnly) {
      checkType |= op->_retType;
      continue;
    }
    // Unlike a binary operator, a unary one can ask through _takesNil to be called with nil.
    if (IsNilOperand(operand) && !op->_takesNil) {
      result = GameValue(new GameDataNil(op->_retType));
    } else {
      result = op->_function(&state, operand);
    }
    break;
  }
  if (!found) {
    state.CheckFunctionTypes(_pos, _group->_name, type);
    return true;
  }
  if (checkOnly) result = GameValue(new GameDataNil(checkType));
  context.CutStack(size - 1);
  context.Push(result);
  return RaisedError(state, before);
}

RString GameInstructionFunction::GetDebugName() const { return RString("function ", _group->_name); }

bool GameInstructionArray::Execute(GameState &state, VMContext &context) {
  int size = context.StackSize();
  if (size - context.StackBottom() < _count) {
    state.SetErrorAt(_pos, EvalGen);
    return true;
  }
  GameArrayType elements;
  elements.Realloc(_count);
  // Taken from the deepest up, which keeps the order of pushing: with size 7 and count 3, slots 4,
  // 5 and 6 go in and the stack ends at 5. A count of 0 pushes an empty array.
  for (int i = size - _count; i < size; ++i) elements.Add(context.StackAt(i));
  context.CutStack(size - _count);
  context.Push(GameValue(new GameDataArray(elements)));
  return false;
}

RString GameInstructionArray::GetDebugName() const { return FormatString("array (%d items)", _count); }

bool GameInstructionAssignment::Execute(GameState &state, VMContext &context) {
  int bottom = context.StackBottom();
  int size = context.StackSize();
  if (size - bottom != 1) {
    state.SetErrorAt(_pos, EvalGen);
    return true;
  }
  // Taken off the stack first, so that its count shows only other holders.
  GameValue value = std::move(context.StackAt(size - 1));
  context.CutStack(bottom);
  GameType type = value.GetType();
  if (CheckOnly(state)) {
    // Check-only ends in this block without storing; a value of type nothing or of a construct
    // type cannot be assigned.
    if (type == GameNothing || state.IsConstructType(type)) {
      state.TypeErrorAt(_pos, GameAny, type);
      return true;
    }
    return false;
  }
  // A datum with other holders is copied, so that a later change through the variable cannot reach
  // them. When a constant is assigned, its instruction still holds the datum, so the count is at
  // least 2 and the variable gets a copy. Arrays and namespaces stay shared, so two variables can
  // name the same array.
  if (value.GetData() && value.GetData()->RefCounter() > 1 && type != GameArray &&
      type != GameNamespace) {
    GameValue copy;
    copy.Duplicate(value);
    value = copy;
  }
  int before = state.GetError();
  if (context._localOnly || _local) {
    state.VarSetLocal(_name, value);
  } else if (_name[0] == '_') {
    state.VarSet(_name, value);
  } else {
    GameDataNamespace *ns = state.GetCurrentNamespace();
    if (!ns) {
      FailedAssertion(CompilerGlobalsFile, CompilerGlobalsLine, CompilerGlobalsExpression);
      state.SetErrorAt(_pos, EvalNamespace);
      return true;
    }
    state.VarSet(_name, value, false, false, ns);
  }
  return RaisedError(state, before);
}

RString GameInstructionAssignment::GetDebugName() const {
  return FormatString("%s = ...%s", _name.Data(), _local ? " (local)" : "");
}

int GameInstructionNewExpression::GetStackChange(VMContext &context) const {
  int above = context.StackSize() - context.StackBottom();
  // Depends on the stack at the time of the call, so the answer is right only before Execute has
  // run.
  return above > 0 ? -above : 0;
}

bool GameInstructionNewExpression::Execute(GameState &state, VMContext &context) {
  int bottom = context.StackBottom();
  int above = context.StackSize() - bottom;
  // Nothing is left over after an assignment, which empties its part of the stack.
  if (above == 0) return false;
  if (above > 1) {
    state.SetErrorAt(_pos, EvalGen);
    return true;
  }
  if (CheckOnly(state)) {
    GameType type = context.StackAt(bottom).GetType();
    // An unused result is accepted only if its type includes nothing, so a statement that just
    // yields a number fails the check; a normal run drops the value without a word.
    if ((type & GameNothing).IsEmpty()) {
      state.TypeErrorAt(_pos, GameNothing, type);
      return true;
    }
  }
  context.CutStack(bottom);
  return false;
}
