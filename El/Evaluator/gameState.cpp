/*
 * Keeps the evaluator's state: the tables of types and commands, the stack of evaluation contexts,
 * the variables and the error of the current context. Types and set-ups registered before the
 * global evaluator exists wait in a queue that the first GlobalGameState call works off in order.
 * Commands are grouped by lower-cased name, with their overloads in one list. A variable is sought
 * in the current context's chain of local spaces and then in a namespace. Errors are formatted
 * once, kept in the current context with a source position, and printed from there by ShowError.
 */
#include "El/Evaluator/gameState.hpp"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/vmContext.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"

namespace {

// Source positions of the evaluator's assertion and check lines.
constexpr const char *EvaluatorSourceFile = "El/Evaluator/express";
constexpr int ContextAssertLine = 550;
constexpr int MissingCreateFunctionLine = 3120;
constexpr int UnknownDataTypeLine = 3126;

// Constant initialization makes this object and the pointer to it valid before any static
// constructor runs, so code that needs the evaluator that early can already localize texts.
constinit LocalizeStringFunctions GEvaluatorBaseLocalize;

struct EvalErrorName {
  int code;
  const char *name;
};

// The row with code -1 ends the table and must stay last, because GetEvalErrorName stops there. A
// name is also the tail of a string-table key, so changing its spelling changes which text an
// error shows.
constexpr EvalErrorName EvalErrorNames[] = {
    {EvalOK, "OK"},
    {EvalGen, "GEN"},
    {EvalExpo, "EXPO"},
    {EvalNum, "NUM"},
    {EvalVar, "VAR"},
    {EvalBadVar, "BAD_VAR"},
    {EvalDivZero, "DIV_ZERO"},
    {EvalTg90, "TG90"},
    {EvalOpenB, "OPENB"},
    {EvalCloseB, "CLOSEB"},
    {EvalOpenBrackets, "OPEN_BRACKETS"},
    {EvalCloseBrackets, "CLOSE_BRACKETS"},
    {EvalOpenBraces, "OPEN_BRACES"},
    {EvalCloseBraces, "CLOSE_BRACES"},
    {EvalEqu, "EQU"},
    {EvalSemicolon, "SEMICOLON"},
    {EvalQuote, "QUOTE"},
    {EvalSingleQuote, "SINGLE_QUOTE"},
    {EvalOper, "OPER"},
    {EvalLineLong, "LINE_LONG"},
    {EvalType, "TYPE"},
    {EvalNamespace, "NAMESPACE"},
    {EvalDim, "DIM"},
    {EvalUnexpectedCloseB, "UNEXPECTED_CLOSEB"},
    {EvalAssertationFailed, "ASSERTATION_FAILED"},
    {EvalHaltFunction, "HALT_FUNCTION"},
    {EvalForeign, "FOREIGN"},
    {EvalScopeNameDefinedTwice, "SCOPE_NAME_DEFINED_TWICE"},
    {EvalScopeNotFound, "SCOPE_NOT_FOUND"},
    {EvalInvalidTryBlock, "INVALID_TRY_BLOCK"},
    {EvalUnhandledException, "UNHANDLED_EXCEPTION"},
    {EvalStackOverflow, "STACK OVERFLOW"},
    {EvalHandled, "HANDLED"},
    {-1, nullptr},
};

// The name lower-cased (ASCII letters only).
RString LowerName(const char *name) {
  // A null name becomes an empty one, so the callers can look it up without a test of their own.
  RString result(name ? name : "");
  result.Lower();
  return result;
}

bool IsLocalName(const char *name) { return name && name[0] == '_'; }

// A record text that begins with "@" is a string-table key.
RString LocalizeText(const RString &text) {
  if (text.Data()[0] == '@') return GEvaluatorLocalizeFunctions->Localize(text.Data() + 1);
  return text;
}

// The running context's display name, empty when none runs.
RString RunningScriptName() {
  // A variable space has no link to the state it belongs to, so the global evaluator is asked for
  // the running context.
  VMContext *context = GlobalGameState()._context;
  return context ? context->GetDisplayName() : RString();
}

} // namespace

constinit LocalizeStringFunctions *GEvaluatorLocalizeFunctions = &GEvaluatorBaseLocalize;
using RegisterTablesFunction = void (*)(GameState &state);
// The GameState constructor calls through this pointer once, so a replacement affects just the
// states constructed after it is set. Null leaves the core commands out.
constinit RegisterTablesFunction GRegisterCoreTables = &RegisterCoreCommands;

const char *GetEvalErrorName(int code) {
  for (const EvalErrorName *row = EvalErrorNames; row->code != -1; ++row) {
    if (row->code == code) return row->name;
  }
  // An unknown code gives an empty text, not null, so the caller can append it to a key directly.
  return "";
}

// ---- message formatting ------------------------------------------------------

void FormatEvalMessage(char *buffer, int size, const char *format, const EvalErrorArg *args,
                       int count) {
  // Without room for the closing 0 byte nothing can be written, so the buffer is left untouched.
  if (!buffer || size <= 0) return;
  std::string out;
  int next = 0;
  const char *p = format ? format : "";
  while (*p) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    if (p[1] == '%') {
      out += '%';
      p += 2;
      continue;
    }
    // A conversion: flags, width and precision as digits only (no "*"),
    // an optional "l"/"h" size, then the conversion letter.
    const char *q = p + 1;
    while (*q && strchr("-+ #0", *q)) ++q;
    while (*q >= '0' && *q <= '9') ++q;
    if (*q == '.') {
      ++q;
      while (*q >= '0' && *q <= '9') ++q;
    }
    // The text from p up to here is the specification without its size prefix. The argument's own
    // kind decides what is passed on, so "%5ld" with an integer argument is formatted as "%5d".
    const char *sizeStart = q;
    while (*q == 'l' || *q == 'h') ++q;
    char conversion = *q;
    bool filled = false;
    // Width and precision are bounded so that one conversion stays small.
    bool sane = (q - p) < 12;
    // A format that ends inside a conversion, such as "%5", has a 0 byte here. It must be ruled
    // out first, because strchr also finds the terminating 0 of its search string and would report
    // a match.
    if (conversion && sane && next < count) {
      const EvalErrorArg &arg = args[next];
      std::string spec(p, sizeStart); // without the size prefix
      char piece[1100];
      if (strchr("s", conversion) && arg._kind == EvalErrorArg::KText) {
        // Texts are appended in full; only their width/precision is applied.
        if (spec == "%") {
          out += arg._text;
        } else {
          spec += 's';
          CrtFormat(piece, sizeof piece, spec.c_str(), arg._text);
          out += piece;
        }
        filled = true;
      } else if (strchr("diuxXc", conversion) && arg._kind == EvalErrorArg::KInt) {
        spec += conversion;
        CrtFormat(piece, sizeof piece, spec.c_str(), arg._int);
        out += piece;
        filled = true;
      } else if (strchr("eEfgG", conversion) && arg._kind == EvalErrorArg::KFloat) {
        spec += conversion;
        CrtFormat(piece, sizeof piece, spec.c_str(), arg._float);
        out += piece;
        filled = true;
      }
    }
    // Arguments are used up in order, and just by a conversion that accepted one. With the single
    // text argument "abc", the format "%d %s" gives "%d abc": "%d" does not take a text and stays,
    // and "%s" still finds it.
    if (filled) {
      ++next;
      p = q + 1;
    } else {
      // Not a conversion this message may take with these arguments: the
      // text stays as it stands.
      out += *p++;
    }
  }
  size_t n = out.size();
  // The message is built at full length and cut at the end: a buffer of 1024 bytes receives at
  // most 1023 bytes of text and the closing 0.
  if (n > size_t(size - 1)) n = size_t(size - 1);
  memcpy(buffer, out.data(), n);
  buffer[n] = 0;
}

// ---- variables ---------------------------------------------------------------

void GameVariable::GetName(char *buffer, int size) const { CopyDebugText(buffer, size, _name); }

IDebugValue *GameVariable::GetValue() const {
  GameData *data = _value.GetData();
  if (!data) return nullptr;
  // The returned pointer carries a reference of its own, which the receiver has to release. A
  // variable without data gives null and no reference.
  data->AddRef();
  return data;
}

// The walk goes from the innermost space outwards, so an inner variable hides an outer one of the
// same name. When nothing is found, value is left as it was.
bool GameVarSpace::VarGet(const char *name, GameValue &value) const {
  for (const GameVarSpace *space = this; space; space = space->_parent) {
    const GameVariable &var = space->_vars.Get(name);
    if (VarBankType::NotNull(var)) {
      value = var._value;
      return true;
    }
  }
  return false;
}

void GameVarSpace::VarSet(const char *name, const GameValue &value, bool readOnly) {
  // This is a warning and no refusal: the value is stored below all the same.
  if (!value.CanSerialize() && _enabledSerialization) {
    RString scriptName = RunningScriptName();
    ShowWarningMessage("Variable '%s' does not support serialization. Call "
                       "'disableSerialization' in the current script (maybe '%s') if you need to "
                       "use it.",
                       name, scriptName.Data());
  }
  // An assignment changes the nearest existing variable, even one in an outer space. A name found
  // nowhere in the chain is created in this innermost space, so it disappears together with it.
  for (GameVarSpace *space = this; space; space = space->_parent) {
    GameVariable &var = space->_vars.Get(name);
    if (VarBankType::NotNull(var)) {
      var._value = value;
      var._readOnly = readOnly;
      return;
    }
  }
  _vars.Add(GameVariable(RString(name), value, readOnly));
}

void GameVarSpace::VarLocal(const char *name) {
  // Just this space is searched, not its parents, so a declaration hides an outer variable of the
  // same name. Declaring a name again in the same space keeps its present value.
  if (VarBankType::NotNull(_vars.Get(name))) return;
  _vars.Add(GameVariable(RString(name), NilValue(), false));
}

// ---- namespaces --------------------------------------------------------------

GameDataNamespace::GameDataNamespace(GameState *owner, const RString &name, bool serialization)
    : _name(name), _serialization(serialization) {
  // The namespace's own reference: releasing the counted references to it
  // never disposes of it.
  AddRef();
  // Without an owner or a name the namespace is not listed, so FindNamespace cannot find it.
  if (owner && !_name.IsEmpty()) owner->AddNamespace(this);
}

GameDataNamespace::~GameDataNamespace() {
  _name = RString();
  _variables.Clear(true);
}

bool GameDataNamespace::VarGet(const char *name, GameValue &value) const {
  const GameVariable &var = _variables.Get(name);
  if (VarBankType::IsNull(var)) return false;
  value = var._value;
  return true;
}

// The result tells whether the variable is new: true when it was added, false when an existing one
// was overwritten. The read-only mark is replaced along with the value.
bool GameDataNamespace::VarSet(const char *name, const GameValue &value, bool readOnly) {
  if (!value.CanSerialize() && _serialization) {
    ShowWarningMessage("Variable '%s' does not support serialization and should not be stored "
                       "in the mission namespace.",
                       name);
  }
  GameVariable &var = _variables.Get(name);
  if (VarBankType::NotNull(var)) {
    var._value = value;
    var._readOnly = readOnly;
    return false;
  }
  _variables.Add(GameVariable(RString(name), value, readOnly));
  return true;
}

bool GameDataNamespace::VarDelete(const char *name) { return _variables.Remove(name); }

bool GameDataWith::IsEqualTo(const GameData *data) const {
  // Two values are equal when they refer to the same namespace object; contents are not compared.
  // The cast does not check the type, so the caller must pass data of this class.
  return _namespace.GetRef() == static_cast<const GameDataWith *>(data)->_namespace.GetRef();
}

GameDataNamespace *GetDefaultNamespace() {
  // The evaluator is an argument of this constructor, so it is finished first and is destroyed
  // after the namespace. The constructor also lists the namespace there under its name.
  static GameDataNamespace defaultNamespace(&GlobalGameState(), RString("default"), true);
  return &defaultNamespace;
}

namespace {
// What was registered for the global evaluator before it was made: a type or
// a set-up, kept in one list so they are applied in the order they came.
struct PendingGlobalEntry {
  const GameTypeType *type;
  GlobalGameStateSetUp setUp;
};
// A static inside a function is made at its first use, so static constructors of other source
// files can queue entries whatever order they run in.
std::vector<PendingGlobalEntry> &PendingGlobalEntries() {
  static std::vector<PendingGlobalEntry> entries;
  return entries;
}
bool GGlobalGameStateMade = false;
} // namespace

GameState &GlobalGameState() {
  static GameState &state = []() -> GameState & {
    static GameState made;
    // By index: a set-up may queue more types, which then follow it.
    std::vector<PendingGlobalEntry> &pending = PendingGlobalEntries();
    for (size_t i = 0; i < pending.size(); ++i) {
      // The entry is copied because a set-up may append to the list, which can move its storage
      // and would leave a reference dangling.
      PendingGlobalEntry entry = pending[i];
      if (entry.type) made.NewType(entry.type);
      else entry.setUp(made);
    }
    pending.clear();
    pending.shrink_to_fit();
    // The flag is raised after the queue has been worked off. A set-up that registers something
    // meanwhile therefore appends to the queue; with the flag already set, it would call
    // GlobalGameState again from within its own initialization.
    GGlobalGameStateMade = true;
    return made;
  }();
  return state;
}

void AddGlobalGameStateType(const GameTypeType *type) {
  // Once the evaluator exists the queue is no longer read, so a late type goes straight into it.
  if (GGlobalGameStateMade) GlobalGameState().NewType(type);
  else PendingGlobalEntries().push_back({type, nullptr});
}

void AddGlobalGameStateSetUp(GlobalGameStateSetUp setUp) {
  if (GGlobalGameStateMade) setUp(GlobalGameState());
  else PendingGlobalEntries().push_back({nullptr, setUp});
}

bool IsGlobalGameStateMade() { return GGlobalGameStateMade; }

const GameValue &NilValue() {
  // One nil value is made at the first call and shared by everyone who asks for it.
  static const GameValue nil(new GameDataNil(GameAny));
  return nil;
}

// ---- construction and registration --------------------------------------------

GameState::GameState() {
  _types.Clear();
  _functions.Clear(true);
  _operators.Clear(true);
  _nulars.Clear(true);
  _callStackItemKinds.Clear();
  _typeDocs.Clear();
  _compoundTypeRows.Clear();
  _commandDocs.Clear();
  // The types go in before the commands, so the registering function receives a state that already
  // knows the core types.
  for (const GameTypeType &record : GCoreTypeRecords) NewType(&record);
  if (GRegisterCoreTables) GRegisterCoreTables(*this);
  _currentNamespace = nullptr;
  // The base context has no local variables, so until another context is begun a name with a
  // leading '_' raises NAMESPACE. It also ensures that there is a current context, which the
  // variable and error methods use without a test.
  BeginContext(nullptr);
  _context = nullptr;
}

GameState::~GameState() = default;

// The table keeps the pointer and not a copy, so the record has to outlive the state. The order of
// registration is also the order in which type names are listed.
void GameState::NewType(const GameTypeType *type) { _types.Add(type); }

namespace {
// A group just added to a map is the last item of the bucket Add returned, so
// it is not looked up a second time. Most names have one overload: the new
// group's list gets room for exactly one instead of the first growth step.
template <class Group> Group *AddedCommandGroup(MapStringToClass<Group> &map, const Group &created) {
  int bucket = map.Add(created);
  // A negative bucket means there is no group to return, and the callers then leave the row out.
  if (bucket < 0) return nullptr;
  AutoArray<Group> &items = *map.GetTable(bucket);
  Group *group = &items[items.Size() - 1];
  group->_overloads.Realloc(1);
  return group;
}
} // namespace

// The first row of a name creates the group and fixes the spelling that the name lists show; later
// rows just add overloads. Nothing looks for an equal overload, so registering a row twice lists
// it twice.
void GameState::NewFunction(const UnaryCommandRow &row) {
  FunctionGroup *group = &_functions.Get(row._lowerName);
  if (MapStringToClass<FunctionGroup>::IsNull(*group)) {
    FunctionGroup created;
    created._name = row._name;
    created._lowerName = row._lowerName;
    group = AddedCommandGroup(_functions, created);
    if (!group) return;
  }
  int i = group->_overloads.Add(row);
  group->_overloads[i]._lowerName = group->_lowerName;
}

void GameState::NewFunctions(const UnaryCommandRow *rows, int n) {
  for (int i = 0; i < n; ++i) NewFunction(rows[i]);
}

void GameState::NewOperator(const BinaryCommandRow &row) {
  OperatorGroup *group = &_operators.Get(row._lowerName);
  if (MapStringToClass<OperatorGroup>::IsNull(*group)) {
    OperatorGroup created;
    created._name = row._name;
    created._lowerName = row._lowerName;
    // The priority belongs to the whole group and comes from the row that created it. A different
    // priority in a later row does not change the group's.
    created._priority = row._priority;
    group = AddedCommandGroup(_operators, created);
    if (!group) return;
  }
  int i = group->_overloads.Add(row);
  group->_overloads[i]._lowerName = group->_lowerName;
}

void GameState::NewOperators(const BinaryCommandRow *rows, int n) {
  for (int i = 0; i < n; ++i) NewOperator(rows[i]);
}

void GameState::NewNularOp(const NularCommandRow &row) {
  // A nular command has no arguments to tell overloads apart, so the first registration of a name
  // is kept and later ones are ignored.
  if (MapStringToClass<NularCommandRow>::NotNull(_nulars.Get(row._lowerName))) return;
  _nulars.Add(row);
}

void GameState::NewNularOps(const NularCommandRow *rows, int n) {
  for (int i = 0; i < n; ++i) NewNularOp(rows[i]);
}

// ---- lookups -----------------------------------------------------------------

const NularCommandRow *GameState::FindNular(const char *name) const {
  // The table answers a missing name with a null item, which is turned into a null pointer here.
  // The name should be lower-cased already, and the pointer leads into the table's own storage, so
  // it should not be kept while commands are being registered.
  const NularCommandRow &row = _nulars.Get(name);
  return MapStringToClass<NularCommandRow>::IsNull(row) ? nullptr : &row;
}

const FunctionGroup *GameState::FindFunction(const char *name) const {
  const FunctionGroup &group = _functions.Get(name);
  return MapStringToClass<FunctionGroup>::IsNull(group) ? nullptr : &group;
}

const OperatorGroup *GameState::FindOperator(const char *name) const {
  const OperatorGroup &group = _operators.Get(name);
  return MapStringToClass<OperatorGroup>::IsNull(group) ? nullptr : &group;
}

const GameTypeType *GameState::FindType(const char *name) const {
  for (const GameTypeType *type : _types) {
    // This compares the internal name and ignores case, so the caller need not lower it. The first
    // match in registration order is returned.
    if (stricmp(type->_name.Data(), name) == 0) return type;
  }
  return nullptr;
}

GameDataNamespace *GameState::FindNamespace(const char *name) const {
  for (GameDataNamespace *ns : _namespaces) {
    if (stricmp(ns->GetName().Data(), name) == 0) return ns;
  }
  return nullptr;
}

void GameState::GetNularNames(AutoArray<RString> &list, NameFilter filter) const {
  // The cast is there to call ForEach from a const method; the callback just reads the rows. Names
  // are appended to whatever the list already holds, and a null filter accepts all of them.
  const_cast<MapStringToClass<NularCommandRow> &>(_nulars).ForEach([&](NularCommandRow &row) {
    if (!filter || filter(row._name)) list.Add(row._name);
  });
}

void GameState::GetFunctionNames(AutoArray<RString> &list, NameFilter filter) const {
  const_cast<MapStringToClass<FunctionGroup> &>(_functions).ForEach([&](FunctionGroup &group) {
    if (!filter || filter(group._name)) list.Add(group._name);
  });
}

void GameState::GetOperatorNames(AutoArray<RString> &list, NameFilter filter) const {
  const_cast<MapStringToClass<OperatorGroup> &>(_operators).ForEach([&](OperatorGroup &group) {
    if (!filter || filter(group._name)) list.Add(group._name);
  });
}

// ---- types -------------------------------------------------------------------

GameData *GameState::CreateGameData(const GameType &type, ParamArchive *archive) const {
  if (type == GameAny) return new GameDataNil(GameAny);
  for (const GameTypeType *record : _types) {
    // A type can be created only when it stands for a single record. A union matches nothing here
    // and ends at the "Unknown data type" check with a null result.
    if (type.IsSimple() && type.GetSingle() == record) {
      if (record->_createFunction) return record->_createFunction(archive);
      FailedCheck(EvaluatorSourceFile, MissingCreateFunctionLine, "Missing create function");
      return nullptr;
    }
  }
  FailedCheck(EvaluatorSourceFile, UnknownDataTypeLine, "Unknown data type");
  return nullptr;
}

GameValue GameState::CreateGameValue(const GameType &type) const {
  return GameValue(CreateGameData(type, nullptr));
}

RString GameState::GetTypeName(const GameType &type) const {
  // These two are answered before the loop, which would otherwise spell out a list of records, or
  // an empty text, in place of one name.
  if (type == GameAny) return GEvaluatorLocalizeFunctions->Localize("STR_EVAL_TYPEANY");
  if (type == GameNothing) return GEvaluatorLocalizeFunctions->Localize("STR_EVAL_TYPENOTHING");
  RString result;
  for (const GameTypeType *record : _types) {
    if (record == GameAny.GetSingle() || !type.HasRecord(record)) continue;
    RString name = LocalizeText(record->_localizedName);
    // Records without a localized name are left out, so the text can name fewer types than the
    // union holds.
    if (name.IsEmpty()) continue;
    result = result.IsEmpty() ? name : result + RString(",", name.Data());
  }
  return result;
}

// The counterpart of GetTypeName with internal names, independent of the language in use. A union
// of records A and B gives "A,B" in registration order, without a space.
RString GameState::GetTypeRecordNames(const GameType &type) const {
  if (type == GameAny) return RString("ANY");
  if (type == GameNothing) return RString("NOTHING");
  RString result;
  for (const GameTypeType *record : _types) {
    if (record == GameAny.GetSingle() || !type.HasRecord(record)) continue;
    result = result.IsEmpty() ? RString(record->_name.Data())
                              : result + RString(",", record->_name.Data());
  }
  return result;
}

// The text goes in as an argument and not as the format, so a '%' in it is printed as it stands.
void GameState::Echo(const char *text) const { LogDebugLine("%s", text ? text : ""); }

bool GameState::IsSwitchType(const GameType &type) const { return !(type & GameSwitch).IsEmpty(); }

bool GameState::IsConstructType(const GameType &type) const {
  // GameAny is excluded by name because it overlaps the construct types without being one of them.
  return type != GameAny && !(type & GameConstructTypes).IsEmpty();
}

void GameState::CheckOperatorTypes(const SourceDocPos &pos, const char *name,
                                   const GameType &left, const GameType &right) {
  // Chooses the error for operands that fit no overload. The types accepted on each side are
  // collected over all overloads. With overloads (A, A) and (B, B), the operands A and B are each
  // acceptable on their side, so no side can be blamed and the general error is set. Otherwise the
  // left side is reported before the right.
  GameType leftUnion, rightUnion;
  if (const OperatorGroup *group = FindOperator(LowerName(name))) {
    for (const BinaryCommandRow &row : group->_overloads) {
      if (!row._operator) continue;
      leftUnion |= row._operator->_argType1;
      rightUnion |= row._operator->_argType2;
    }
  }
  bool leftOk = (leftUnion & left) == left;
  bool rightOk = (rightUnion & right) == right;
  if (leftOk && rightOk) SetErrorAt(pos, EvalGen);
  else if (!leftOk) TypeErrorAt(pos, leftUnion, left, name);
  else TypeErrorAt(pos, rightUnion, right, name);
}

void GameState::CheckFunctionTypes(const SourceDocPos &pos, const char *name,
                                   const GameType &right) {
  GameType argUnion;
  if (const FunctionGroup *group = FindFunction(LowerName(name))) {
    for (const UnaryCommandRow &row : group->_overloads) {
      if (row._operator) argUnion |= row._operator->_argType;
    }
  }
  // With one operand, a type that some overload accepts leaves no type to blame, so the general
  // error is set. For an unknown name the union stays empty and a type error results.
  if ((argUnion & right) == right) SetErrorAt(pos, EvalGen);
  else TypeErrorAt(pos, argUnion, right, name);
}

// ---- contexts ----------------------------------------------------------------

void GameState::BeginContext(GameVarSpace *vars) {
  Ref<GameEvaluator> context = new GameEvaluator(vars);
  _contextStack.Add(context);
  _currentContext = context;
}

void GameState::EndContext() {
  // After a stack overflow the context stays in place, so its error remains the current one.
  if (_currentContext && _currentContext->_error == EvalStackOverflow) return;
  if (_contextStack.Size() == 0) {
    ShowErrorMessage("GameState context stack underflow");
    return;
  }
  int last = _contextStack.Size() - 1;
  if (last == 0) {
    // The base context itself is being ended (an unbalanced EndContext):
    // it stays current, off the stack, so the evaluator keeps a context.
    _endedBase = _contextStack[0];
  }
  _contextStack.Delete(last);
  int n = _contextStack.Size();
  // The storage shrinks once less than half of it is in use, and not at all at 64 entries or
  // fewer. With room for 128, 64 remaining contexts keep it and 63 reduce it to 63.
  if (n * 2 < _contextStack.MaxSize() && _contextStack.MaxSize() > 64) _contextStack.Realloc(n);
  if (n > 0) _currentContext = _contextStack[n - 1];
  else _currentContext = _endedBase;
}

// ---- variables ---------------------------------------------------------------

GameDataNamespace *GameState::ResolveNamespace(GameDataNamespace *ns) const {
  // An explicit namespace takes precedence over the default one. Null means that neither is
  // available, which the callers must handle.
  if (ns) return ns;
  return _defaultNamespaceEnabled ? GetDefaultNamespace() : nullptr;
}

Ref<GameDataNamespace> GameState::SetCurrentNamespace(GameDataNamespace *ns) {
  // The previous namespace is returned as a counted reference, so it stays alive until the caller
  // puts it back.
  Ref<GameDataNamespace> previous = _currentNamespace;
  _currentNamespace = ns;
  return previous;
}

GameValue GameState::VarGet(const char *name, GameDataNamespace *ns, bool localOnly) {
  RString lower = LowerName(name);
  GameVarSpace *vars = _currentContext->_localVariables;
  // Local variables are tried first for any name, so one stored with forceLocal hides a global of
  // the same name. Without a local space a name with '_' is an error, while other names go on to
  // the namespace. A name found nowhere gives nil without an error.
  if (vars) {
    GameValue value;
    if (vars->VarGet(lower, value)) return value;
  } else if (IsLocalName(lower)) {
    SetError(EvalNamespace);
    return NilValue();
  }
  if (localOnly) return NilValue();
  GameDataNamespace *space = ResolveNamespace(ns);
  if (!space) {
    SetError(EvalNamespace);
    return NilValue();
  }
  GameValue value;
  if (space->VarGet(lower, value)) return value;
  return NilValue();
}

void GameState::VarSet(const char *name, const GameValue &value, bool readOnly, bool forceLocal,
                       GameDataNamespace *ns) {
  RString lower = LowerName(name);
  // The leading '_' or forceLocal decides where the value goes; there is no falling back from one
  // place to the other. If the chosen place is missing, NAMESPACE is set and nothing is stored.
  if (forceLocal || IsLocalName(lower)) {
    GameVarSpace *vars = _currentContext->_localVariables;
    if (vars) vars->VarSet(lower, value, readOnly);
    else SetError(EvalNamespace);
    return;
  }
  GameDataNamespace *space = ResolveNamespace(ns);
  if (!space) {
    SetError(EvalNamespace);
    return;
  }
  space->VarSet(lower, value, readOnly);
}

void GameState::VarSetLocal(const char *name, const GameValue &value, bool readOnly,
                            bool forceLocal) {
  RString lower = LowerName(name);
  if (forceLocal || IsLocalName(lower)) {
    GameVarSpace *vars = _currentContext->_localVariables;
    if (!vars) {
      SetError(EvalNamespace);
      return;
    }
    // Declaring first puts the name into the innermost space, so the following VarSet finds it
    // there at once. Without this step it would walk outwards and could overwrite an outer
    // variable of the same name.
    vars->VarLocal(lower);
    vars->VarSet(lower, value, readOnly);
    return;
  }
  SetError(EvalBadVar);
}

void GameState::VarLocal(const char *name) {
  GameVarSpace *vars = _currentContext->_localVariables;
  if (!vars) {
    SetError(EvalNamespace);
    return;
  }
  // The leading '_' is not checked here; a caller that requires it has to test the name first, as
  // DeclareLocal does.
  vars->VarLocal(LowerName(name));
}

void GameState::VarDelete(const char *name, GameDataNamespace *ns) {
  if (IsLocalName(name)) {
    GameVarSpace *vars = _currentContext->_localVariables;
    // Just the innermost space loses the variable. One of the same name further out stays and
    // becomes visible again.
    if (vars) vars->_vars.Remove(name);
    else SetError(EvalNamespace);
    return;
  }
  GameDataNamespace *space = ResolveNamespace(ns);
  if (!space) {
    SetError(EvalNamespace);
    return;
  }
  space->VarDelete(name);
}

bool GameState::IsReadOnly(const char *name, GameDataNamespace *ns) const {
  // While checking, no namespace is consulted and these two names alone count as read-only. The
  // comparison is exact, so they must arrive in lower case.
  if (_currentContext->_checkOnly) {
    return strcmp(name, "this") == 0 || strcmp(name, "player") == 0;
  }
  GameDataNamespace *space = ResolveNamespace(ns);
  if (!space) {
    LogErrorLine("Global namespace not passed (when accessing variable %s)", name);
    return false;
  }
  const GameVariable &var = space->_variables.Get(name);
  return VarBankType::NotNull(var) && var._readOnly;
}

bool GameState::IsGoodVariableName(const char *name) const {
  if (!name) return false;
  char c = name[0];
  // The ranges are spelled out so that the result does not depend on the locale. "_a1" passes this
  // test, "1a" fails at its first character, and an empty name fails because its first character
  // is the closing 0.
  bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (!letter && c != '_') return false;
  for (const char *p = name + 1; *p; ++p) {
    c = *p;
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_';
    if (!ok) return false;
  }
  return IsVariableAllowed(name);
}

// ---- errors ------------------------------------------------------------------

void GameState::SetErrorArgs(const SourceDocPos *pos, EvalError error, const EvalErrorArg *args,
                             int count) {
  GameEvaluator *context = _currentContext;
  // These two codes replace whatever is standing and clear the text, which is how a context is
  // made ready to record another error.
  if (error == EvalOK || error == EvalHandled) {
    context->_error = error;
    context->_errorText = RString();
    return;
  }
  if (context->_error != EvalOK) return; // the first error wins
  context->_error = error;
  // The key is built from the table name, so EvalDim looks up "STR_EVAL_DIM". The localized text
  // then serves as the format for the arguments.
  RString key("STR_EVAL_", GetEvalErrorName(error));
  RString format = GEvaluatorLocalizeFunctions->Localize(key);
  char buffer[1024];
  FormatEvalMessage(buffer, sizeof buffer, format, args, count);
  context->_errorText = RString(buffer);
  // A given position is used as it is; otherwise the last instruction of the running context
  // supplies it. With neither, the previous position is left in place.
  if (pos) {
    context->_errorPos = *pos;
  } else if (!_context) {
    FailedAssertion(EvaluatorSourceFile, ContextAssertLine, "_context");
  } else {
    context->_errorPos = _context->_lastInstruction;
  }
}

void GameState::TypeError(const GameType &expected, const GameType &found, const char *name) {
  RString foundName = GetTypeName(found);
  RString expectedName = GetTypeName(expected);
  // The found type is passed first and the expected one second, so localized texts for this error
  // have to take them in that order.
  SetError(EvalType, foundName, expectedName);
  if (name) {
    GameEvaluator *context = _currentContext;
    context->_errorText = RString(name, ": ") + context->_errorText;
  }
}

void GameState::TypeErrorAt(const SourceDocPos &pos, const GameType &expected,
                            const GameType &found, const char *name) {
  RString foundName = GetTypeName(found);
  RString expectedName = GetTypeName(expected);
  SetErrorAt(pos, EvalType, foundName, expectedName);
  if (name) {
    GameEvaluator *context = _currentContext;
    context->_errorText = RString(name, ": ") + context->_errorText;
  }
}

int GameState::GetErrorOffset(const char *text) const {
  const SourceDocPos &pos = _currentContext->_errorPos;
  // The offset has a meaning only within the text it was recorded for, so another text gives 0,
  // the same answer as an error at its very beginning.
  if (text && strcmp(pos._content.Data(), text) == 0) return pos._pos;
  return 0;
}

void GameState::ShowError() {
  GameEvaluator *context = _currentContext;
  // A handled error counts as settled and is not printed, just like no error.
  if (context->_error == EvalOK || context->_error == EvalHandled) return;
  const SourceDocPos &pos = context->_errorPos;
  const char *s = pos._content.Data();
  int length = int(strlen(s));
  // An offset outside the text is reported at the nearest end.
  int p = pos._pos < 0 ? 0 : (pos._pos > length ? length : pos._pos);
  // Up to 40 characters on either side of the position are shown. For position 100 in a text of
  // 120, the window runs from 60 to 120, so dots are put in front but not behind.
  int start = p > 40 ? p - 40 : 0;
  int end = p + 40 < length ? p + 40 : length;

  RString before, after;
  before.SetPart(s + start, p - start);
  after.SetPart(s + p, end - p);
  RString window = before + after;
  // The screen text gets the "|#|" mark and the dots, while the log gets the plain window and
  // repeats the part after the position on its own line.
  RString marked = RString(start > 0 ? "..." : "", before.Data()) + RString("|#|", after.Data()) +
                   RString(end < length ? "..." : "");

  RString screen = RString("'", marked.Data()) + RString("'\nError ", context->_errorText.Data());
  ShowDiagMessageLines(10000, screen, _errorLineHandles, 20);
  LogReportLine("Error in expression <%s>", window.Data());
  LogReportLine("  Error position: <%s>", after.Data());
  LogReportLine("  Error %s", context->_errorText.Data());
  // Code that did not come from a file has no name to report, so the file line is left out.
  if (!pos._sourceFile.IsEmpty()) {
    char line[FrameMessageBufferSize];
    snprintf(line, sizeof line, "File %s, line %d", pos._sourceFile.Data(), pos._sourceLine);
    ShowDiagMessageLines(10000, line, _errorFileHandles, 5);
    LogReportLine("File %s, line %d", pos._sourceFile.Data(), pos._sourceLine);
  }
}
