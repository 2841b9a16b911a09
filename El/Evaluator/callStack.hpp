#pragma once
// Call-stack items: the frames of a VMContext. Each hands out the next
// instruction to execute; items of loops and blocks push child items that
// run their pieces of code. The base and the three plain kinds (simple,
// data, with) are here.

#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/instructions.hpp"
#include "El/Common/debugScript.hpp"
#include "El/Evaluator/vmContext.hpp"

// What NextInstruction asks of the run loop.
enum NextInstructionStatus {
  NIExecute = 0,  // execute the returned instruction
  NIAgain = 1,    // nothing to execute; ask the top item again
  NIFinished = 2, // the item has finished; pop it
  NISuspend = 3,  // the item asks to suspend the run
};

class CallStackItem : public RefCount, public SerializeClass, public IDebugScope {
public:
  CallStackItem *_parent;     // the item below when this one was made; not counted
  GameVarSpace _vars;         // falls through to the parent variable space
  int _stackBottom;           // the value stack below this is never touched
  int _stackLast;             // expected stack end after the executing instruction
  RString _scopeName;         // set by scopeName
  RString _debugName;
  RString _sourceFile;        // kept while a debugger runs the context
  int _sourceLine = 0;
  GameState *_owner;          // the evaluator that runs the item (watch expressions)

  CallStackItem(CallStackItem *parent, GameVarSpace *parentVars, int stackBottom,
                GameState *state, const RString &debugName, bool serialization);
  ~CallStackItem() override;

  // The next step; status is one of NextInstructionStatus. Base: finished.
  virtual GameInstruction *NextInstruction(int &status, GameState &state);
  // True when the item catches the exception travelling down. Base: false.
  virtual bool OnException(GameState &state, VMContext &context) { return false; }
  // True when the break stops at this item (by scope name; see vmContext.cpp).
  virtual bool OnBreak(GameState &state, VMContext &context);
  // The kind name used to save and re-create the item.
  virtual RString GetTypeName() const = 0;
  // The common members: saving writes "typeName" and "parent" first.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  virtual bool SetBreakpoint(const ScriptBreakpoint &breakpoint) { return false; }
  virtual bool RemoveBreakpoint(int id) { return false; }
  virtual bool EnableBreakpoint(int id, bool enable) { return false; }

  // IDebugScope
  const char *GetName() const override { return _debugName.Data(); }
  int NVariables() const override;
  int GetVariables(const IDebugVariable **array, int size) const override;
  // Runs in a temporary namespace: globals the watch assigns vanish with it.
  IDebugValue *Evaluate(const char *text) override;
  int GetDocumentPos(char *buffer, int size, int &line) const override;
  IDebugScope *GetParent() const override { return _parent; }

protected:
  // Puts the break value in place of the executing instruction's result and
  // clears the break.
  void TakeBreakValue(GameState &state, VMContext &context);
};

// Shared breakpoint operations over an instruction list.
bool SetBreakpointIn(GameInstructionList &code, const ScriptBreakpoint &breakpoint);
bool RemoveBreakpointIn(GameInstructionList &code, int id);
bool EnableBreakpointIn(GameInstructionList &code, int id, bool enable);

// Runs a compiled instruction list.
class CallStackItemSimple : public CallStackItem {
public:
  GameInstructionList _code;
  int _ip = 0;
  SourceDoc _content;
  bool _multiple = true;

  // Compiles doc's content: as a statement list with multiple, else as one
  // expression, with the namespace ns.
  CallStackItemSimple(GameDataNamespace *ns, CallStackItem *parent, GameVarSpace *parentVars,
                      int stackBottom, GameState *state, const RString &debugName,
                      const SourceDoc &doc, bool multiple, bool serialization);
  // Runs an already compiled list.
  CallStackItemSimple(const GameInstructionList &code, CallStackItem *parent,
                      GameVarSpace *parentVars, int stackBottom, GameState *state,
                      const RString &debugName, bool serialization);

  GameInstruction *NextInstruction(int &status, GameState &state) override;
  RString GetTypeName() const override { return RString("simple"); }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  bool SetBreakpoint(const ScriptBreakpoint &breakpoint) override {
    return SetBreakpointIn(_code, breakpoint);
  }
  bool RemoveBreakpoint(int id) override { return RemoveBreakpointIn(_code, id); }
  bool EnableBreakpoint(int id, bool enable) override { return EnableBreakpointIn(_code, id, enable); }
};

// Runs the instructions of a code value (the child that loops and blocks push).
class CallStackItemData : public CallStackItem {
public:
  Ref<GameDataCode> _code;
  int _ip = 0;

  CallStackItemData(CallStackItem *parent, GameVarSpace *parentVars, int stackBottom,
                    GameState *state, const RString &debugName, GameDataCode *code,
                    bool serialization);

  GameInstruction *NextInstruction(int &status, GameState &state) override;
  RString GetTypeName() const override { return RString("data"); }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  bool SetBreakpoint(const ScriptBreakpoint &breakpoint) override;
  bool RemoveBreakpoint(int id) override;
  bool EnableBreakpoint(int id, bool enable) override;
};

// A data item that runs its code in a namespace: the namespace is current
// from the item's making until its destruction.
class CallStackItemWith : public CallStackItemData {
public:
  GameState *_state;
  Ref<GameDataNamespace> _namespace;
  Ref<GameDataNamespace> _oldNamespace;

  CallStackItemWith(CallStackItem *parent, GameVarSpace *parentVars, int stackBottom,
                    GameState *state, const RString &debugName, GameDataCode *code,
                    bool serialization, GameDataNamespace *ns);
  ~CallStackItemWith() override;

  RString GetTypeName() const override { return RString("with"); }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

// Create functions of the three kinds (empty items named "Frame").
CallStackItem *CreateCallStackItemSimple(CallStackItem *parent, GameVarSpace *parentVars,
                                         GameState *state, bool serialization);
CallStackItem *CreateCallStackItemData(CallStackItem *parent, GameVarSpace *parentVars,
                                       GameState *state, bool serialization);
CallStackItem *CreateCallStackItemWith(CallStackItem *parent, GameVarSpace *parentVars,
                                       GameState *state, bool serialization);

// Gives the core kind table the create functions of simple, data and with,
// so saved call stacks can re-create them by name. Call at start-up, before
// evaluators are made (their constructors copy the kind table).
void RegisterPlainCallStackItemKinds();

// A code member as a value subclass; loading keeps only CODE data.
[[nodiscard]] LSError SerializeGameCode(ParamArchive &ar, const char *name, Ref<GameDataCode> &code);
// An array member as a value subclass; loading keeps only ARRAY data.
[[nodiscard]] LSError SerializeGameArray(ParamArchive &ar, const char *name, Ref<GameData> &array);
