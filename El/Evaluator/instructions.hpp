#pragma once
// Compiled script code: a flat list of counted instructions in postfix
// order, executed against the value stack of a VMContext. This header holds
// the instruction base and the list type (light, for the code values that
// hold lists); the instruction kinds are in instructionKinds.hpp.

#include "El/Evaluator/sourceDoc.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"

class GameState;
class VMContext;

// One debugger breakpoint; the line is counted from 0.
struct ScriptBreakpoint {
  RString _file;
  int _line = 0;
  int _id = 0;
  bool _enabled = false;
};

// One compiled step.
class GameInstruction : public RefCount {
public:
  SourceDocPos _pos;           // where the instruction's token begins
  int _breakpointId = 0;       // 0: no breakpoint
  bool _breakpointEnabled = false;

  explicit GameInstruction(const SourceDocPos &pos) : _pos(pos) {}

  // Performs the step; true when the run must stop (an error was raised).
  virtual bool Execute(GameState &state, VMContext &context) = 0;
  // How many values the step adds to the value stack (negative: removes).
  virtual int GetStackChange(VMContext &context) const = 0;
  // True only for the statement marker.
  virtual bool IsNewExpression() const { return false; }
  virtual RString GetDebugName() const = 0;
  // Whether a debugger step may stop here.
  virtual bool IsStepPoint(int unit) const { return unit == 2; }
  // Takes the breakpoint when it lies on this instruction's line (base: by
  // position); true when taken.
  virtual bool SetBreakpoint(const ScriptBreakpoint &breakpoint);

  // When the id is this instruction's: clears it (true); else false.
  bool RemoveBreakpoint(int id);
  // When the id is this instruction's: sets the enabled flag (true); else false.
  bool EnableBreakpoint(int id, bool enable);

protected:
  // The position rule of SetBreakpoint, for the kinds that can hold one.
  bool SetBreakpointByPosition(const ScriptBreakpoint &breakpoint);
};

// Instructions in execution order.
using GameInstructionList = AutoArray<Ref<GameInstruction>>;
