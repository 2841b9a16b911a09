#pragma once
// The seven kinds of compiled instructions. Execute (instructions.cpp)
// works on the value stack of the running VMContext above the stack bottom
// of its top call-stack item.

#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/instructions.hpp"

// Pushes a constant (the datum is shared, not copied).
class GameInstructionConst : public GameInstruction {
public:
  GameValue _value;

  GameInstructionConst(const SourceDocPos &pos, const GameValue &value)
      : GameInstruction(pos), _value(value) {}
  bool Execute(GameState &state, VMContext &context) override;
  int GetStackChange(VMContext &context) const override { return 1; }
  RString GetDebugName() const override;
  bool SetBreakpoint(const ScriptBreakpoint &breakpoint) override { return false; }
};

// Pushes a variable's value, or the result of the nular operator of that
// name when no such global variable exists.
class GameInstructionVariable : public GameInstruction {
public:
  RString _name; // lower case

  GameInstructionVariable(const SourceDocPos &pos, const RString &name)
      : GameInstruction(pos), _name(name) {}
  bool Execute(GameState &state, VMContext &context) override;
  int GetStackChange(VMContext &context) const override { return 1; }
  RString GetDebugName() const override;
};

// Applies the first overload of a binary operator that takes the two top
// values.
class GameInstructionOperator : public GameInstruction {
public:
  const OperatorGroup *_group; // lives as long as the evaluator

  GameInstructionOperator(const SourceDocPos &pos, const OperatorGroup *group)
      : GameInstruction(pos), _group(group) {}
  bool Execute(GameState &state, VMContext &context) override;
  int GetStackChange(VMContext &context) const override { return -1; }
  RString GetDebugName() const override;
};

// Applies the first overload of a unary function that takes the top value.
class GameInstructionFunction : public GameInstruction {
public:
  const FunctionGroup *_group; // lives as long as the evaluator

  GameInstructionFunction(const SourceDocPos &pos, const FunctionGroup *group)
      : GameInstruction(pos), _group(group) {}
  bool Execute(GameState &state, VMContext &context) override;
  int GetStackChange(VMContext &context) const override { return 0; }
  RString GetDebugName() const override;
};

// Replaces the top n values by an array of them.
class GameInstructionArray : public GameInstruction {
public:
  int _count;

  GameInstructionArray(const SourceDocPos &pos, int count) : GameInstruction(pos), _count(count) {}
  bool Execute(GameState &state, VMContext &context) override;
  int GetStackChange(VMContext &context) const override { return 1 - _count; }
  RString GetDebugName() const override;
  bool SetBreakpoint(const ScriptBreakpoint &breakpoint) override { return false; }
};

// Stores the one value of the statement into a variable.
class GameInstructionAssignment : public GameInstruction {
public:
  RString _name; // lower case
  bool _local;

  GameInstructionAssignment(const SourceDocPos &pos, const RString &name, bool local)
      : GameInstruction(pos), _name(name), _local(local) {}
  bool Execute(GameState &state, VMContext &context) override;
  int GetStackChange(VMContext &context) const override { return -1; }
  RString GetDebugName() const override;
};

// The start of a statement: drops the previous statement's value.
class GameInstructionNewExpression : public GameInstruction {
public:
  explicit GameInstructionNewExpression(const SourceDocPos &pos) : GameInstruction(pos) {}
  bool Execute(GameState &state, VMContext &context) override;
  int GetStackChange(VMContext &context) const override;
  bool IsNewExpression() const override { return true; }
  RString GetDebugName() const override { return RString("new command"); }
  bool IsStepPoint(int unit) const override { return true; }
};
