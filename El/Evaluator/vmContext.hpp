#pragma once
// The state of one running piece of script code: a stack of call-stack items
// and a stack of values, with the flags that carry a break or an exception
// down the call stack. VMContext::Run drives it (vmContext.cpp).

#include "El/Evaluator/gameValue.hpp"
#include "El/Evaluator/instructions.hpp"
#include "El/Evaluator/sourceDoc.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/memAlloc.hpp"
#include "Es/Types/refCount.hpp"

class CallStackItem;
class GameState;
class GameVarSpace;
class IEvalInterrupt;
class IDebugScript;

// Debugger states of a context (the debugger itself steps through them).
enum DebugState {
  DSNone = 0,          // no debugger has taken the script
  DSAttached = 1,      // a debugger took it
  DSEntered = 2,       // the debugger has seen it start
  DSRunning = 3,       // running freely
  DSBreaked = 4,       // paused: the run loop waits
  DSStepRequested = 5, // a step was asked for while paused
  DSStepping = 6,      // running until the step target
};

using CallStackArray = AutoArray<Ref<CallStackItem>, MemAllocLocal<Ref<CallStackItem>, 64>>;
using ValueStackArray = AutoArray<GameValue, MemAllocLocal<GameValue, 32>>;

// How long a script paused by the debugger waits for a main-thread task
// before giving a sign of life, in milliseconds.
inline constexpr uint32_t DebuggerWaitMs = 10;

class VMContext {
public:
  // An empty call stack and value stack, no breakpoints, line 1, no script
  // name, every flag clear except undefined-is-nil.
  explicit VMContext(bool serialization);
  virtual ~VMContext();
  VMContext(const VMContext &) = delete;
  VMContext &operator=(const VMContext &) = delete;

  // Runs until the call stack is empty or an error stops it (true), or until
  // the run suspends (false). contextStart: how many call-stack items run in
  // evaluation contexts the caller has begun already (0: the caller's own
  // context serves the bottom item; -1: every item gets one of its own).
  bool Run(GameState &state, int contextStart, IDebugScript *debug, IEvalInterrupt *interrupt);

  // Appends the item (taking a reference), applies the context's
  // breakpoints to it, and returns its index.
  int PushItem(CallStackItem *item);
  // Starts a break travelling down the call stack.
  void Break(bool breakOut, const GameValue &value, const RString &scope);
  // Starts an exception travelling down the call stack.
  void Throw(const GameValue &value);

  // The top item and its variable space (both null with an empty stack).
  CallStackItem *GetTopItem() const;
  GameVarSpace *GetTopVariables() const;
  int GetCallStackSize() const { return _callStack.Size(); }
  CallStackItem *GetItem(int index) const { return _callStack[index]; }

  // Value stack.
  int StackSize() const { return _stack.Size(); }
  void Push(const GameValue &value) { _stack.Add(value); }
  GameValue &StackAt(int index) { return _stack[index]; }
  // Cuts the value stack to n values.
  void CutStack(int n) {
    // A loaded context may hold bounds that do not fit its value stack: the
    // stack never shrinks below empty.
    if (n < 0) n = 0;
    if (n < _stack.Size()) _stack.Resize(n);
  }
  // The bottom of the top item's part of the value stack (0 without items).
  int StackBottom() const;

  // Clears the serialization flag here and in every item's variable space.
  void DisableSerialization();
  bool IsSerializationEnabled() const { return _serialization; }

  // The script name when one was set, else the context's own name.
  RString GetDisplayName() const;
  // Breakpoints: kept in the list and given to every item on the stack (and
  // by PushItem to every later one).
  void AddBreakpoint(const ScriptBreakpoint &breakpoint);
  void RemoveBreakpoint(int id);
  void EnableBreakpoint(int id, bool enable);
  DebugState GetDebugState() const { return _debugState; }

  // The running state; the context is the evaluator's current one meanwhile.
  [[nodiscard]] LSError Serialize(ParamArchive &ar);
  void SetScriptName(const RString &name) { _scriptName = name; }

  CallStackArray _callStack;
  DebugState _debugState = DSNone;
  AutoArray<ScriptBreakpoint> _breakpoints;
  int _stepKind = 0;
  int _stepUnit = 0;
  int _stepLevel = 0;
  bool _serialization;
  SourceDoc _doc;
  SourceDocPos _lastInstruction;
  ValueStackArray _stack;
  RString _scriptName;
  bool _canSuspend = false;
  bool _localOnly = false;
  bool _undefinedIsNil = true;
  bool _exceptionThrown = false;
  bool _break = false;
  bool _breakOut = false;
  RString _breakScope;
  GameValue _exceptionValue;
  GameValue _breakValue;
};
