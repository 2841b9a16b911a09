#pragma once
// The script evaluator: registered types and commands, the stack of
// evaluation contexts (local variables and the current error), global
// namespaces, the error state with its report, and the evaluation entry
// points.
//
// Split of the evaluator's code: this header and gameState*.cpp hold the
// state, registration, variables and errors; the compiler (compiler*.cpp),
// the instructions (instructions.hpp) and the run loop with VMContext and
// the call-stack items (vmContext.hpp, callStack*.hpp) implement
// CompileSingle/CompileMultiple, EvaluateCompiled*, CreateCallStackItem and
// run the code that Evaluate* compile.

#include <cstdint>
#include <initializer_list>

#include "El/Hooks/serviceHooks.hpp"
#include "El/Evaluator/gameValue.hpp"
#include "El/Evaluator/sourceDoc.hpp"
#include "Es/Containers/hashMap.hpp"

class GameState;
class VMContext;
class CallStackItem;

// ---- errors ------------------------------------------------------------------

enum EvalError : int {
  EvalOK = 0,
  EvalGen = 1,
  EvalExpo = 2,
  EvalNum = 3,
  EvalVar = 4,
  EvalBadVar = 5,
  EvalDivZero = 6,
  EvalTg90 = 7,
  EvalOpenB = 8,
  EvalCloseB = 9,
  EvalOpenBrackets = 10,
  EvalCloseBrackets = 11,
  EvalOpenBraces = 12,
  EvalCloseBraces = 13,
  EvalEqu = 14,
  EvalSemicolon = 15,
  EvalQuote = 16,
  EvalSingleQuote = 17,
  EvalOper = 18,
  EvalLineLong = 19,
  EvalType = 20,
  EvalNamespace = 21,
  EvalDim = 22,
  EvalUnexpectedCloseB = 23,
  EvalAssertationFailed = 24,
  EvalHaltFunction = 25,
  EvalForeign = 26,
  EvalScopeNameDefinedTwice = 27,
  EvalScopeNotFound = 28,
  EvalInvalidTryBlock = 29,
  EvalUnhandledException = 30,
  EvalStackOverflow = 31,
  EvalHandled = 32,
};

// The name of a code ("GEN", "STACK OVERFLOW"); empty for an unknown code.
const char *GetEvalErrorName(int code);

// One argument of an error message: a text, an integer or a number. Error
// messages come from string tables that missions may override, so they are
// never used as a format as they stand: only conversions whose kind matches
// the argument in that place are filled, everything else is copied as text.
class EvalErrorArg {
public:
  enum Kind { KText, KInt, KFloat };
  EvalErrorArg(const char *text) : _kind(KText), _text(text ? text : "") {}
  EvalErrorArg(const RString &text) : _kind(KText), _text(text.Data()) {}
  EvalErrorArg(int value) : _kind(KInt), _int(value) {}
  EvalErrorArg(float value) : _kind(KFloat), _float(value) {}
  EvalErrorArg(double value) : _kind(KFloat), _float(value) {}

  Kind _kind;
  const char *_text = "";
  int _int = 0;
  double _float = 0;
};

// Formats a message from outside data with typed arguments (see
// EvalErrorArg) into buffer (at most size - 1 characters, terminated).
void FormatEvalMessage(char *buffer, int size, const char *format, const EvalErrorArg *args,
                       int count);

// The evaluator's localisation hook (error messages and type names).
// Constant-initialised to the base hook, which returns the key itself.
extern LocalizeStringFunctions *GEvaluatorLocalizeFunctions;

// Flags of an evaluation, copied into its VMContext.
struct EvaluationFlags {
  bool localOnly = false;     // every assignment goes to the local variables
  bool undefinedIsNil = true; // reading an undefined variable gives nil without error
};

// ---- commands ----------------------------------------------------------------

using NularFunction = GameValue (*)(GameState *state);
using UnaryFunction = GameValue (*)(GameState *state, const GameValue &oper1);
using BinaryFunction = GameValue (*)(GameState *state, const GameValue &oper1,
                                     const GameValue &oper2);

class NularOperator : public RefCount {
public:
  NularFunction _function = nullptr;
  GameType _retType;
  NularOperator(NularFunction function, const GameType &retType)
      : _function(function), _retType(retType) {}
};

class UnaryOperator : public RefCount {
public:
  UnaryFunction _function = nullptr;
  GameType _retType;
  GameType _argType;
  // Whether the function runs also for a nil operand (the null tests answer
  // true for one); any other function is not run, and the result is a nil of
  // its result type.
  bool _takesNil = false;
  UnaryOperator(UnaryFunction function, const GameType &retType, const GameType &argType, bool takesNil = false)
      : _function(function), _retType(retType), _argType(argType), _takesNil(takesNil) {}
};

class BinaryOperator : public RefCount {
public:
  BinaryFunction _function = nullptr;
  GameType _retType;
  GameType _argType1;
  GameType _argType2;
  BinaryOperator(BinaryFunction function, const GameType &retType, const GameType &argType1,
                 const GameType &argType2)
      : _function(function), _retType(retType), _argType1(argType1), _argType2(argType2) {}
};

struct NularCommandRow {
  RString _name;
  RString _lowerName;
  Ref<NularOperator> _operator;
  RString _description, _example, _exampleResult, _since, _changed, _category;

  const char *GetKey() const { return _lowerName.Data(); }
};

struct UnaryCommandRow {
  RString _name;
  RString _lowerName;
  Ref<UnaryOperator> _operator;
  RString _operandName;
  RString _description, _example, _exampleResult, _since, _changed, _category;
};

struct BinaryCommandRow {
  RString _name;
  RString _lowerName;
  int32_t _priority = 0;
  Ref<BinaryOperator> _operator;
  RString _leftName, _rightName;
  RString _description, _example, _exampleResult, _since, _changed, _category;
};

// The overloads of one unary function name, in registration order.
struct FunctionGroup {
  AutoArray<UnaryCommandRow> _overloads;
  RString _name;      // as first registered
  RString _lowerName; // the key

  const char *GetKey() const { return _lowerName.Data(); }
};

// The overloads of one binary operator name; the priority is the first row's.
struct OperatorGroup {
  AutoArray<BinaryCommandRow> _overloads;
  RString _name;
  RString _lowerName;
  int32_t _priority = 0;

  const char *GetKey() const { return _lowerName.Data(); }
};

struct CommandDocRow {
  GameType _retType;
  RString _name;
  RString _priorityName;
  RString _implementationName;
  GameType _leftType, _rightType;
  RString _leftName, _rightName;
  RString _description, _example, _exampleResult, _since, _changed, _category;
};

struct ScriptTypeEntry {
  GameType _type;
  RString _readableName, _description, _category;
};

struct CompoundTypeRow {
  RString _name, _format, _description, _category;
};

// Makes an empty call-stack item of one kind (parent item, parent variable
// space, evaluator, serialization flag).
using CreateCallStackItemFunction = CallStackItem *(*)(CallStackItem *parent,
                                                       GameVarSpace *parentVars,
                                                       GameState *state, bool serialization);
struct CallStackItemKind {
  CreateCallStackItemFunction _create = nullptr;
  RString _name;
};

// ---- variables and namespaces ------------------------------------------------

class GameVariable final : public IDebugVariable, public SerializeClass {
public:
  RString _name; // lower case
  GameValue _value;
  bool _readOnly = false;

  GameVariable() = default;
  GameVariable(const RString &name, const GameValue &value, bool readOnly)
      : _name(name), _value(value), _readOnly(readOnly) {}
  GameVariable(const GameVariable &) = default;
  GameVariable &operator=(const GameVariable &) = default;
  ~GameVariable() = default;

  const char *GetKey() const { return _name.Data(); }
  void GetName(char *buffer, int size) const override;
  IDebugValue *GetValue() const override;
  // "name" (checked again in pass 2), the value's "data", "readOnly".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

using VarBankType = MapStringToClass<GameVariable>;

// A space of local variables; lookups fall through to the parent.
class GameVarSpace {
public:
  VarBankType _vars;
  GameVarSpace *_parent = nullptr; // not owned
  bool _enabledSerialization = true;

  explicit GameVarSpace(GameVarSpace *parent = nullptr, bool enabledSerialization = true)
      : _parent(parent), _enabledSerialization(enabledSerialization) {}
  GameVarSpace(const GameVarSpace &) = delete;
  GameVarSpace &operator=(const GameVarSpace &) = delete;

  // Searches this space, then the parents; the name must be lower case.
  bool VarGet(const char *name, GameValue &value) const;
  // Stores into the first space (this or a parent) holding the name, else
  // adds the variable here. A value that cannot be saved is stored with a
  // warning while serialization is enabled.
  void VarSet(const char *name, const GameValue &value, bool readOnly = false);
  // Adds a nil variable to this space itself when it lacks the name.
  void VarLocal(const char *name);
  void Clear() { _vars.Clear(true); }
  // The table as the member "Variables".
  [[nodiscard]] LSError Serialize(ParamArchive &ar);
};

// A namespace of global variables, and a script value of type NAMESPACE.
class GameDataNamespace : public GameData {
public:
  VarBankType _variables;
  RString _name;
  bool _serialization = false;

  // With an owner and a non-empty name the namespace registers itself with
  // the owner. It holds one reference to itself, so it is never disposed of
  // by releasing the counted references to it.
  GameDataNamespace(GameState *owner, const RString &name, bool serialization);
  ~GameDataNamespace() override;

  GameType GetType() const override { return GameNamespace; }
  RString GetText() const override { return RString("Namespace"); }
  bool IsEqualTo(const GameData *data) const override { return false; }
  const char *GetTypeName() const override { return "namespace"; }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  const RString &GetName() const { return _name; }
  bool VarGet(const char *name, GameValue &value) const;
  // True when the variable is new.
  bool VarSet(const char *name, const GameValue &value, bool readOnly = false);
  // True when a variable was removed.
  bool VarDelete(const char *name);
  void Clear() { _variables.Clear(true); }
};

class GameDataWith : public GameData {
public:
  Ref<GameDataNamespace> _namespace;

  GameDataWith() = default;
  explicit GameDataWith(GameDataNamespace *ns) : _namespace(ns) {}
  GameType GetType() const override { return GameWith; }
  RString GetString() const override { return RString("namespace"); }
  GameData *Clone() const override { return new GameDataWith(_namespace); }
  RString GetText() const override { return RString("namespace"); }
  bool IsEqualTo(const GameData *data) const override;
  const char *GetTypeName() const override { return "with"; }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

// The global namespace "default" (serialization on), registered with the
// global evaluator; made on first use.
GameDataNamespace *GetDefaultNamespace();

// ---- evaluation contexts -----------------------------------------------------

class GameEvaluator : public RefCount {
public:
  GameVarSpace *_localVariables = nullptr; // not owned; null: no local variables
  bool _checkOnly = false;
  int _error = EvalOK;
  RString _errorText;
  SourceDocPos _errorPos;

  explicit GameEvaluator(GameVarSpace *vars) : _localVariables(vars) {}
};

// ---- the evaluator -----------------------------------------------------------

class GameState {
public:
  GameState();
  virtual ~GameState();
  GameState(const GameState &) = delete;
  GameState &operator=(const GameState &) = delete;

  // The empty datum of a type; a nil for GameAny; null (with a logged line)
  // for an unknown type or a record without create function.
  virtual GameData *CreateGameData(const GameType &type, ParamArchive *archive) const;
  // A value holding CreateGameData without archive, or no data.
  virtual GameValue CreateGameValue(const GameType &type) const;
  // The readable, localised name of a type.
  virtual RString GetTypeName(const GameType &type) const;
  virtual int GetMaxIterations() const { return 10000; }
  // One debug log line with the text taken literally.
  virtual void Echo(const char *text) const;

  // -- registration
  void NewType(const GameTypeType *type);
  void NewFunction(const UnaryCommandRow &row);
  void NewFunctions(const UnaryCommandRow *rows, int n);
  void NewOperator(const BinaryCommandRow &row);
  void NewOperators(const BinaryCommandRow *rows, int n);
  void NewNularOp(const NularCommandRow &row);
  void NewNularOps(const NularCommandRow *rows, int n);
  void AddCallStackItemKind(const CallStackItemKind &kind) { _callStackItemKinds.Add(kind); }
  void AddTypeDoc(const ScriptTypeEntry &entry) { _typeDocs.Add(entry); }
  void AddCompoundTypeRow(const CompoundTypeRow &row) { _compoundTypeRows.Add(row); }
  void AddCommandDoc(const CommandDocRow &row) { _commandDocs.Add(row); }

  // -- lookups (names lower case)
  const NularCommandRow *FindNular(const char *name) const;
  const FunctionGroup *FindFunction(const char *name) const;
  const OperatorGroup *FindOperator(const char *name) const;
  const GameTypeType *FindType(const char *name) const;
  GameDataNamespace *FindNamespace(const char *name) const;
  using NameFilter = bool (*)(const RString &name);
  void GetNularNames(AutoArray<RString> &list, NameFilter filter) const;
  void GetFunctionNames(AutoArray<RString> &list, NameFilter filter) const;
  void GetOperatorNames(AutoArray<RString> &list, NameFilter filter) const;

  const AutoArray<const GameTypeType *> &GetTypes() const { return _types; }
  // Forgets the registered types, so a program's own reduced set can replace
  // the core types the constructor registered.
  void ClearTypes() { _types.Clear(); }
  const AutoArray<CallStackItemKind> &GetCallStackItemKinds() const { return _callStackItemKinds; }
  const AutoArray<ScriptTypeEntry> &GetTypeDocs() const { return _typeDocs; }
  const AutoArray<CompoundTypeRow> &GetCompoundTypeRows() const { return _compoundTypeRows; }
  const AutoArray<CommandDocRow> &GetCommandDocs() const { return _commandDocs; }
  void AddNamespace(GameDataNamespace *ns) { _namespaces.Add(ns); }
  const AutoArray<GameDataNamespace *> &GetNamespaces() const { return _namespaces; }
  // Forgets the namespace (its owner is about to dispose of it).
  void RemoveNamespace(const GameDataNamespace *ns) {
    for (int i = _namespaces.Size() - 1; i >= 0; --i)
      if (_namespaces[i] == ns) _namespaces.Delete(i);
  }

  // -- types
  // Internal names: "ANY", "NOTHING", else the matching records' names joined by ",".
  RString GetTypeRecordNames(const GameType &type) const;
  bool IsSwitchType(const GameType &type) const;
  bool IsConstructType(const GameType &type) const;
  void CheckOperatorTypes(const SourceDocPos &pos, const char *name, const GameType &left,
                          const GameType &right);
  void CheckFunctionTypes(const SourceDocPos &pos, const char *name, const GameType &right);

  // -- contexts
  void BeginContext(GameVarSpace *vars);
  void EndContext();
  GameVarSpace *GetContextVariables() const { return _currentContext->_localVariables; }
  GameEvaluator *GetCurrentContext() const { return _currentContext; }
  int GetContextDepth() const { return _contextStack.Size(); }

  // -- variables
  GameValue VarGet(const char *name, GameDataNamespace *ns = nullptr, bool localOnly = false);
  void VarSet(const char *name, const GameValue &value, bool readOnly = false,
              bool forceLocal = false, GameDataNamespace *ns = nullptr);
  void VarSetLocal(const char *name, const GameValue &value, bool readOnly = false,
                   bool forceLocal = false);
  void VarLocal(const char *name);
  void VarDelete(const char *name, GameDataNamespace *ns = nullptr);
  bool IsReadOnly(const char *name, GameDataNamespace *ns = nullptr) const;
  virtual bool IsVariableAllowed(const char *name) const { return true; }
  bool IsGoodVariableName(const char *name) const;

  // -- namespaces
  GameDataNamespace *GetCurrentNamespace() const { return _currentNamespace; }
  // Makes ns current and returns the previous one (pass it back to restore).
  Ref<GameDataNamespace> SetCurrentNamespace(GameDataNamespace *ns);
  bool IsDefaultNamespaceEnabled() const { return _defaultNamespaceEnabled; }
  void EnableDefaultNamespace(bool enable) { _defaultNamespaceEnabled = enable; }
  // ns, else the default namespace while the switch is on, else null.
  GameDataNamespace *ResolveNamespace(GameDataNamespace *ns) const;

  // -- errors
  // The message is the localised "STR_EVAL_" + name, filled with the
  // arguments (texts, ints or numbers).
  template <class... Args>
  void SetError(EvalError error, const Args &...args) {
    const EvalErrorArg list[] = {EvalErrorArg(args)..., EvalErrorArg(0)};
    SetErrorArgs(nullptr, error, list, int(sizeof...(Args)));
  }
  template <class... Args>
  void SetErrorAt(const SourceDocPos &pos, EvalError error, const Args &...args) {
    const EvalErrorArg list[] = {EvalErrorArg(args)..., EvalErrorArg(0)};
    SetErrorArgs(&pos, error, list, int(sizeof...(Args)));
  }
  // pos null: the position of the running VMContext.
  void SetErrorArgs(const SourceDocPos *pos, EvalError error, const EvalErrorArg *args, int count);
  void TypeError(const GameType &expected, const GameType &found, const char *name = nullptr);
  void TypeErrorAt(const SourceDocPos &pos, const GameType &expected, const GameType &found,
                   const char *name = nullptr);
  void ShowError();
  int GetError() const { return _currentContext->_error; }
  const RString &GetErrorText() const { return _currentContext->_errorText; }
  int GetErrorOffset(const char *text) const;
  const SourceDocPos &GetErrorPos() const { return _currentContext->_errorPos; }

  // -- evaluation entry points (flags null: {false, true})
  GameValue Evaluate(const char *text, const EvaluationFlags *flags = nullptr,
                     GameDataNamespace *ns = nullptr);
  GameValue EvaluateMultiple(const char *text, const EvaluationFlags *flags = nullptr,
                             GameDataNamespace *ns = nullptr);
  void Execute(const char *text, const EvaluationFlags *flags = nullptr,
               GameDataNamespace *ns = nullptr);
  bool EvaluateMultipleBool(const char *text, const EvaluationFlags *flags = nullptr,
                            GameDataNamespace *ns = nullptr);
  bool EvaluateCondition(const char *text, const EvaluationFlags *flags = nullptr,
                         GameDataNamespace *ns = nullptr) {
    return EvaluateMultipleBool(text, flags, ns);
  }
  bool CheckEvaluate(const char *text, GameDataNamespace *ns = nullptr);
  bool CheckEvaluateBool(const char *text, GameDataNamespace *ns = nullptr);
  bool CheckExecute(const char *text, GameDataNamespace *ns = nullptr);

  // -- compiler and run loop (implemented with the compiler and VMContext)
  void CompileSingle(const SourceDoc &doc, SourceDocPos &pos, GameInstructionList &code,
                     GameDataNamespace *ns);
  void CompileMultiple(const SourceDoc &doc, SourceDocPos &pos, GameInstructionList &code,
                       bool inBraces, GameDataNamespace *ns);
  // The text as a sequence of statements (a source of its own, read from
  // its start) compiled into code, in the namespace.
  void CompileText(const RString &text, GameInstructionList &code, GameDataNamespace *ns);
  GameValue EvaluateCompiled(const char *text, const GameInstructionList &code,
                             const EvaluationFlags *flags, GameDataNamespace *ns,
                             const char *docName);
  bool EvaluateCompiledBool(const char *text, const GameInstructionList &code,
                            const EvaluationFlags *flags, GameDataNamespace *ns,
                            const char *docName);
  void ExecuteCompiled(const char *text, const GameInstructionList &code,
                       const EvaluationFlags *flags, GameDataNamespace *ns, const char *docName);
  CallStackItem *CreateCallStackItem(const char *name, int index);

  // The VMContext an evaluation is running (error positions come from it),
  // null when none.
  VMContext *_context = nullptr;

protected:
  // One evaluation of Evaluate/EvaluateMultiple (multiple: statement list).
  GameValue EvaluateText(const char *text, const EvaluationFlags *flags, GameDataNamespace *ns,
                         bool multiple);
  // A type error about the result of an evaluated text: inside a running
  // evaluation at its position, else at the start of the text (reported).
  void TypeErrorOfText(const char *text, const EvaluationFlags *flags, const GameType &expected,
                       const GameType &found);

  AutoArray<const GameTypeType *> _types;
  MapStringToClass<FunctionGroup> _functions;
  MapStringToClass<OperatorGroup> _operators;
  MapStringToClass<NularCommandRow> _nulars;
  AutoArray<Ref<GameEvaluator>> _contextStack;
  GameEvaluator *_currentContext = nullptr;
  // The base context after an unbalanced EndContext removed it.
  Ref<GameEvaluator> _endedBase;
  Ref<GameDataNamespace> _currentNamespace;
  AutoArray<GameDataNamespace *> _namespaces; // not counted
  bool _defaultNamespaceEnabled = true;
  AutoArray<CallStackItemKind> _callStackItemKinds;
  AutoArray<ScriptTypeEntry> _typeDocs;
  AutoArray<CompoundTypeRow> _compoundTypeRows;
  AutoArray<CommandDocRow> _commandDocs;
  // Message slots of the error report on screen.
  int32_t _errorLineHandles[20] = {};
  int32_t _errorFileHandles[5] = {};
};

// The global evaluator, made on first use.
GameState &GlobalGameState();

// While it lives, the evaluator runs in a new context with a fresh root
// variable space in which "_this" is the arguments (set even where a
// read-only "_this" stands); the context ends with it. Event handlers run
// one such scope each.
class HandlerArgumentsScope {
public:
  HandlerArgumentsScope(GameState &state, const GameValue &arguments) : _state(state), _vars(nullptr, false) {
    _state.BeginContext(&_vars);
    _state.VarSetLocal("_this", arguments, false, true);
  }
  ~HandlerArgumentsScope() { _state.EndContext(); }
  HandlerArgumentsScope(const HandlerArgumentsScope &) = delete;
  HandlerArgumentsScope &operator=(const HandlerArgumentsScope &) = delete;

private:
  GameState &_state;
  GameVarSpace _vars;
};

// Registers a type of a library above the evaluator in the global evaluator:
// at once when that exists, otherwise when it is made, after its core tables
// (so a program that never evaluates a script never builds it). Types wait
// in the order they came. Called on the main thread at start-up.
void AddGlobalGameStateType(const GameTypeType *type);

// A set-up of the global evaluator: registrations made into the state given,
// which must not ask for GlobalGameState() itself (it may run while that is
// being made).
using GlobalGameStateSetUp = void (*)(GameState &state);
// Runs the set-up on the global evaluator: at once when that exists,
// otherwise when it is first asked for, in one order with the types
// AddGlobalGameStateType keeps waiting (so a program that never evaluates a
// script never pays for it). Called on the main thread at start-up.
void AddGlobalGameStateSetUp(GlobalGameStateSetUp setUp);
// Whether the global evaluator has been made (and its waiting types and
// set-ups applied).
bool IsGlobalGameStateMade();

// Called by every GameState constructor after the core types are registered:
// registers the core command tables, call-stack item kinds and documentation
// rows. Constant-initialised to RegisterCoreCommands (coreCommands.hpp); a
// program with a reduced command set points it elsewhere before making an
// evaluator.
extern void (*GRegisterCoreTables)(GameState &state);

// The shared nil of type Any that reading a missing variable gives.
const GameValue &NilValue();
