#include "ostmirel/scriptSetup.hpp"

#include <cstring>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/paramEvaluator.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "ostmirel/randomGen.hpp"

namespace {

constexpr const char *ConverterErrorNames[ConverterErrorNameCount] = {
    "OK",
    "GEN",
    "EXPO",
    "NUM",
    "VAR: %s",
    "BAD_VAR",
    "DIV_ZERO",
    "TG90",
    "OPENB",
    "CLOSEB",
    "OPEN_BRACKETS",
    "CLOSE_BRACKETS",
    "OPEN_BRACES",
    "CLOSE_BRACES",
    "EQU",
    "SEMICOLON",
    "QUOTE",
    "SINGLE_QUOTE",
    "OPER",
    "LINE_LONG",
    "TYPE",
    "NAMESPACE",
    "DIM",
    "UNEXPECTED_CLOSEB",
    "ASSERTATION_FAILED",
    "HALT_FUNCTION",
    "FOREIGN: %s",
    "SCOPE_NAME_DEFINED_TWICE",
    "SCOPE_NOT_FOUND",
    "INVALID_TRY_BLOCK",
    "UNHANDLED_EXCEPTION: %s",
    "STACK OVERFLOW",
};

constexpr const char *ErrorKeyPrefix = "STR_EVAL_";

// The converter installs no string table: a key comes back unchanged, except
// that the key of an error whose converter name differs from the core name
// comes back as "STR_EVAL_" + the converter name, so the error text is built
// from the converter's names.
class ConverterLocalize : public LocalizeStringFunctions {
public:
  constexpr ConverterLocalize() = default;
  RString Localize(const char *key) override {
    if (!key) return RString("");
    size_t prefix = strlen(ErrorKeyPrefix);
    if (strncmp(key, ErrorKeyPrefix, prefix) == 0) {
      const char *name = key + prefix;
      for (int code = 0; code < ConverterErrorNameCount; ++code) {
        if (strcmp(GetEvalErrorName(code), name) != 0) continue;
        return RString(ErrorKeyPrefix, ConverterErrorNames[code]);
      }
    }
    return RString(key);
  }
};

constinit ConverterLocalize GConverterLocalize;

// The types the converter registers, in registration order.
void ConverterTypes(const GameTypeType *(&types)[ConverterTypeCount]) {
  const GameType list[ConverterTypeCount] = {GameScalar, GameBool,   GameArray, GameString,
                                             GameNothing, GameIf,    GameWhile, GameFor,
                                             GameSwitch,  GameException, GameCode};
  for (int i = 0; i < ConverterTypeCount; ++i) types[i] = list[i].GetSingle();
}

// Core rows the converter leaves out.
bool IsAbsentFunction(const UnaryCommandRow &row) {
  static const char *const absent[] = {"scriptname", "toarray", "tolower",
                                       "toupper",    "tostring", "with"};
  for (const char *name : absent) {
    if (strcmp(row._lowerName.Data(), name) == 0) return true;
  }
  return false;
}

bool IsAbsentOperator(const BinaryCommandRow &row) {
  const char *name = row._lowerName.Data();
  if (strcmp(name, "getvariable") == 0 || strcmp(name, "setvariable") == 0) return true;
  return strcmp(name, "do") == 0 && row._operator && row._operator->_argType1 == GameWith;
}

bool IsAbsentNular(const NularCommandRow &row) {
  return strcmp(row._lowerName.Data(), "disableserialization") == 0;
}

// Where the core declares Any, the converter declares one of two sets of its
// own types: values (for nil, select and the operands in, call and find
// look at) and results (of the constructs that return what their code
// returns, and the operands of typeName, str, switch, case and throw).
GameType ValueSet() { return GameScalar | GameBool | GameArray | GameString | GameCode; }
GameType ResultSet() {
  return GameScalar | GameArray | GameBool | GameString | GameNothing | GameCode;
}

GameType OrSet(const GameType &type, const GameType &set) { return type == GameAny ? set : type; }

GameValue ConverterRandomValue(GameState *, const GameValue &x) {
  // One draw per call, taken before the operand is read (as the core does).
  float r = ConverterRandom().NextFloat();
  return GameValue(float(double(x.GetScalar()) * r));
}

void RegisterTypes(GameState &state) {
  // The evaluator's constructor registered the core types before calling
  // the table registration; the converter keeps only its own.
  state.ClearTypes();
  const GameTypeType *own[ConverterTypeCount];
  ConverterTypes(own);
  for (const GameTypeType *type : own) state.NewType(type);
}

void RegisterFunctions(GameState &state) {
  const GameType results = ResultSet();
  for (const UnaryCommandRow &core : CoreUnaryFunctions()) {
    if (IsAbsentFunction(core) || !core._operator) continue;
    const UnaryOperator &op = *core._operator;
    const char *name = core._name.Data();
    if (strcmp(core._lowerName.Data(), "isnil") == 0) name = "isnil";
    UnaryFunction function = op._function;
    if (strcmp(core._lowerName.Data(), "random") == 0) function = ConverterRandomValue;
    state.NewFunction(MakeUnaryCommandRow(OrSet(op._retType, results), name, function,
                                          OrSet(op._argType, results), "", "", "", "", "", "",
                                          ""));
  }
}

void RegisterOperators(GameState &state) {
  const GameType values = ValueSet();
  const GameType results = ResultSet();
  for (const BinaryCommandRow &core : CoreBinaryOperators()) {
    if (IsAbsentOperator(core) || !core._operator) continue;
    const BinaryOperator &op = *core._operator;
    bool select = strcmp(core._lowerName.Data(), "select") == 0;
    state.NewOperator(MakeBinaryCommandRow(OrSet(op._retType, select ? values : results),
                                           core._name.Data(), core._priority, op._function,
                                           OrSet(op._argType1, values),
                                           OrSet(op._argType2, values), "", "", "", "", "", "",
                                           "", ""));
  }
}

void RegisterNulars(GameState &state) {
  const GameType values = ValueSet();
  for (const NularCommandRow &core : CoreNularOperators()) {
    if (IsAbsentNular(core) || !core._operator) continue;
    state.NewNularOp(MakeNularCommandRow(OrSet(core._operator->_retType, values),
                                         core._name.Data(), core._operator->_function, "", "",
                                         "", "", "", ""));
  }
}

} // namespace

const char *ConverterEvalErrorName(int code) {
  if (code < 0 || code >= ConverterErrorNameCount) return "";
  return ConverterErrorNames[code];
}

void RegisterConverterScriptTables(GameState &state) {
  RegisterTypes(state);
  RegisterFunctions(state);
  RegisterOperators(state);
  RegisterNulars(state);
  for (const CallStackItemKind &kind : CallStackItemKinds()) {
    if (strcmp(kind._name.Data(), "with") != 0) state.AddCallStackItemKind(kind);
  }
}

void FinishConverterEvaluator(GameState &state) {
  state.VarSet("this", GameValue(false), true);
}

void InitConverterScripts() {
  static bool done = false;
  if (done) return;
  done = true;
  GRegisterCoreTables = RegisterConverterScriptTables;
  GEvaluatorLocalizeFunctions = &GConverterLocalize;
  // Types are bit masks here: script state is archived with masks.
  GScriptArchiveProfile.typeMasks = true;
  GScriptArchiveProfile.variableNameCheck = false;
  GScriptArchiveProfile.stackLast = false;
  FinishConverterEvaluator(GlobalGameState());
  GParamEvaluatorFunctions = GameStateEvaluatorHook();
}
