/*
 * Implements the frames of the script call stack. A frame hands out its instructions one at a time
 * through NextInstruction until it reports NIFinished, and OnBreak decides whether a running break
 * ends at it. Each frame's variable space links to its parent's, which gives the debugger
 * functions and evaluated text the outer variables too. The derived frames differ in where their
 * code comes from, and the with frame also switches the current namespace for as long as it lives.
 */
#include "El/Evaluator/callStack.hpp"

#include "El/Evaluator/coreCommands.hpp"
#include "Es/Strings/crt.hpp"

// _stackLast starts one above the bottom, leaving room for the single value the frame yields;
// TakeBreakValue relies on this.
CallStackItem::CallStackItem(CallStackItem *parent, GameVarSpace *parentVars, int stackBottom,
                             GameState *state, const RString &debugName, bool serialization)
    : _parent(parent), _vars(parentVars, serialization), _stackBottom(stackBottom),
      _stackLast(stackBottom + 1), _debugName(debugName), _owner(state) {}

// A name present in several nested spaces is counted once for each, which matches what
// GetVariables lists.
int CallStackItem::NVariables() const {
  int count = 0;
  for (const GameVarSpace *space = &_vars; space; space = space->_parent) count += space->_vars.NItems();
  return count;
}

// Fills innermost variables first and stops at size. The pointers lead into the variable spaces
// themselves, so they must not be used after those spaces change or go away.
int CallStackItem::GetVariables(const IDebugVariable **array, int size) const {
  int filled = 0;
  for (const GameVarSpace *space = &_vars; space && filled < size; space = space->_parent) {
    for (int b = 0; b < space->_vars.NTables() && filled < size; ++b) {
      const auto *bucket = space->_vars.GetTable(b);
      // Ends the walk of this space only; the parent spaces are still visited.
      if (!bucket) break;
      for (int i = 0; i < bucket->Size() && filled < size; ++i) array[filled++] = &(*bucket)[i];
    }
  }
  return filled;
}

IDebugValue *CallStackItem::Evaluate(const char *text) {
  if (!_owner) return nullptr;
  Ref<GameDataNamespace> scratch = new GameDataNamespace(nullptr, RString(), false);
  // Makes the frame's variables visible to the text; it must be paired with EndContext below.
  _owner->BeginContext(&_vars);
  EvaluationFlags flags;
  flags.localOnly = false;
  // Lets the text name a variable that does not exist and get nil for it.
  flags.undefinedIsNil = true;
  GameValue value = _owner->Evaluate(text, &flags, scratch);
  _owner->EndContext();
  scratch->Clear();
  scratch->Release(); // the namespace's own reference
  GameData *data = value.GetData();
  if (!data) return nullptr;
  // The local value gives up its reference on return, so this one keeps the data alive; it passes
  // to the caller, who must release it.
  data->AddRef();
  return data;
}

int CallStackItem::GetDocumentPos(char *buffer, int size, int &line) const {
  CopyDebugText(buffer, size, _sourceFile.Data());
  // The position is given one lower than the stored line: 12 is reported as 11, both in line and
  // as the result.
  line = _sourceLine - 1;
  return line;
}

CallStackItem::~CallStackItem() = default;

GameInstruction *CallStackItem::NextInstruction(int &status, GameState &state) {
  status = NIFinished;
  return nullptr;
}

// Returns true when the break ends at this frame, with its value on the stack; on false _break
// stays set for the next frame outward. _breakOut moves the end one frame further out than the
// frame that would otherwise take it.
bool CallStackItem::OnBreak(GameState &state, VMContext &context) {
  if (!context._breakScope.IsEmpty()) {
    if (stricmp(context._breakScope, _scopeName) != 0) return false;
    if (!context._breakOut) {
      TakeBreakValue(state, context);
      return true;
    }
    // The named frame is found but is itself to be left. Clearing both name and flag makes the
    // next frame asked take the value, whatever its scope name.
    context._breakScope = RString();
    context._breakOut = false;
    return false;
  }
  if (context._breakOut) {
    context._breakOut = false;
    return false;
  }
  TakeBreakValue(state, context);
  return true;
}

// Replaces what the frame left on the stack by the break value. With a stack bottom of 3 and an
// unchanged _stackLast of 4, a stack of 7 is cut to 3 and the push makes it 4.
void CallStackItem::TakeBreakValue(GameState &state, VMContext &context) {
  if (_stackLast <= 0) {
    context.CutStack(0);
  } else if (context.StackSize() < _stackLast - 1) {
    // The stack is already below the frame's base, so there is no place for the value; an error is
    // set and nothing is pushed.
    state.SetError(EvalGen);
  } else {
    context.CutStack(_stackLast - 1);
    context.Push(context._breakValue);
  }
  // Cleared in all three cases, the error included, so the break does not go on to outer frames.
  context._break = false;
}

bool SetBreakpointIn(GameInstructionList &code, const ScriptBreakpoint &breakpoint) {
  for (Ref<GameInstruction> &instruction : code) {
    // Stops at the first instruction that accepts, so one breakpoint is not placed twice in the
    // list.
    if (instruction->SetBreakpoint(breakpoint)) return true;
  }
  return false;
}

bool RemoveBreakpointIn(GameInstructionList &code, int id) {
  bool any = false;
  // The |= calls every instruction even after a hit; a short-circuiting || would leave later ones
  // untouched.
  for (Ref<GameInstruction> &instruction : code) any |= instruction->RemoveBreakpoint(id);
  return any;
}

bool EnableBreakpointIn(GameInstructionList &code, int id, bool enable) {
  bool any = false;
  for (Ref<GameInstruction> &instruction : code) any |= instruction->EnableBreakpoint(id, enable);
  return any;
}

// ---- simple ------------------------------------------------------------------

CallStackItemSimple::CallStackItemSimple(GameDataNamespace *ns, CallStackItem *parent,
                                         GameVarSpace *parentVars, int stackBottom,
                                         GameState *state, const RString &debugName,
                                         const SourceDoc &doc, bool multiple, bool serialization)
    : CallStackItem(parent, parentVars, stackBottom, state, debugName, serialization),
      _content(doc), _multiple(multiple) {
  // Compiling happens during construction and uses state directly, so this constructor needs a
  // non-null state.
  SourceDocPos pos(doc);
  if (multiple) {
    state->CompileMultiple(doc, pos, _code, false, ns);
  } else {
    state->CompileSingle(doc, pos, _code, ns);
  }
}

CallStackItemSimple::CallStackItemSimple(const GameInstructionList &code, CallStackItem *parent,
                                         GameVarSpace *parentVars, int stackBottom,
                                         GameState *state, const RString &debugName,
                                         bool serialization)
    : CallStackItem(parent, parentVars, stackBottom, state, debugName, serialization),
      _code(code), _multiple(true) {}

GameInstruction *CallStackItemSimple::NextInstruction(int &status, GameState &state) {
  if (_ip < _code.Size()) {
    status = NIExecute;
    // _ip moves on before the instruction runs, so during its execution _ip already names the
    // following one.
    return _code[_ip++];
  }
  status = NIFinished;
  return nullptr;
}

// ---- data --------------------------------------------------------------------

CallStackItemData::CallStackItemData(CallStackItem *parent, GameVarSpace *parentVars,
                                     int stackBottom, GameState *state, const RString &debugName,
                                     GameDataCode *code, bool serialization)
    : CallStackItem(parent, parentVars, stackBottom, state, debugName, serialization),
      _code(code) {}

GameInstruction *CallStackItemData::NextInstruction(int &status, GameState &state) {
  // A frame without code, as CreateCallStackItemData builds it, finishes at once.
  if (_code && _ip < _code->_value._instructions.Size()) {
    status = NIExecute;
    return _code->_value._instructions[_ip++];
  }
  status = NIFinished;
  return nullptr;
}

bool CallStackItemData::SetBreakpoint(const ScriptBreakpoint &breakpoint) {
  // Works on the code object's own instructions, so the breakpoint also applies to other frames
  // running the same code object.
  return _code && SetBreakpointIn(_code->_value._instructions, breakpoint);
}

bool CallStackItemData::RemoveBreakpoint(int id) {
  return _code && RemoveBreakpointIn(_code->_value._instructions, id);
}

bool CallStackItemData::EnableBreakpoint(int id, bool enable) {
  return _code && EnableBreakpointIn(_code->_value._instructions, id, enable);
}

// ---- with --------------------------------------------------------------------

CallStackItemWith::CallStackItemWith(CallStackItem *parent, GameVarSpace *parentVars,
                                     int stackBottom, GameState *state, const RString &debugName,
                                     GameDataCode *code, bool serialization, GameDataNamespace *ns)
    : CallStackItemData(parent, parentVars, stackBottom, state, debugName, code, serialization),
      _state(state), _namespace(ns) {
  // The previous namespace is kept for the destructor. Nested with frames must therefore be
  // destroyed innermost first, or an outer namespace is restored too early.
  if (_state) _oldNamespace = _state->SetCurrentNamespace(ns);
}

CallStackItemWith::~CallStackItemWith() {
  if (_state) _state->SetCurrentNamespace(_oldNamespace);
}

// ---- create functions --------------------------------------------------------

CallStackItem *CreateCallStackItemSimple(CallStackItem *parent, GameVarSpace *parentVars,
                                         GameState *state, bool serialization) {
  // Uses the constructor that takes a ready list, here an empty one, because the other would
  // compile a document and need a state.
  return new CallStackItemSimple(GameInstructionList(), parent, parentVars, 0, state,
                                 RString("Frame"), serialization);
}

CallStackItem *CreateCallStackItemData(CallStackItem *parent, GameVarSpace *parentVars,
                                       GameState *state, bool serialization) {
  return new CallStackItemData(parent, parentVars, 0, state, RString("Frame"), nullptr,
                               serialization);
}

CallStackItem *CreateCallStackItemWith(CallStackItem *parent, GameVarSpace *parentVars,
                                       GameState *state, bool serialization) {
  // Passing the current namespace means that the constructor's switch leaves it as it was.
  return new CallStackItemWith(parent, parentVars, 0, state, RString("Frame"), nullptr,
                               serialization, state ? state->GetCurrentNamespace() : nullptr);
}

// Must run before a frame of one of these kinds is created by its name.
void RegisterPlainCallStackItemKinds() {
  SetCallStackItemKindCreate("simple", &CreateCallStackItemSimple);
  SetCallStackItemKindCreate("data", &CreateCallStackItemData);
  SetCallStackItemKindCreate("with", &CreateCallStackItemWith);
}
