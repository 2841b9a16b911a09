#pragma once
// The core command set of the script language: the rows that register every
// core operator, function and constant, the documentation rows of the core
// commands and types, the call-stack item kinds by name, and the functions
// that implement the commands computing values.
//
// The tables are built on first use (never by static initialisation order)
// and stay constant afterwards; RegisterCoreCommands copies them into an
// evaluator. The copies share their texts and operator records.

#include <cstdint>

#include "El/Evaluator/gameState.hpp"

// ---- building rows -----------------------------------------------------------

// Each keeps the name and a lower-cased copy of it (RString::Lower) and a
// new counted operator record; absent texts are empty.
NularCommandRow MakeNularCommandRow(const GameType &retType, const char *name,
                                    NularFunction function, const char *description = "",
                                    const char *example = "", const char *exampleResult = "",
                                    const char *since = "", const char *changed = "",
                                    const char *category = "Default");
UnaryCommandRow MakeUnaryCommandRow(const GameType &retType, const char *name,
                                    UnaryFunction function, const GameType &argType,
                                    const char *operandName, const char *description = "",
                                    const char *example = "", const char *exampleResult = "",
                                    const char *since = "", const char *changed = "",
                                    const char *category = "Default");
BinaryCommandRow MakeBinaryCommandRow(const GameType &retType, const char *name, int32_t priority,
                                      BinaryFunction function, const GameType &leftType,
                                      const GameType &rightType, const char *leftName,
                                      const char *rightName, const char *description = "",
                                      const char *example = "", const char *exampleResult = "",
                                      const char *since = "", const char *changed = "",
                                      const char *category = "Default");
CommandDocRow MakeCommandDocRow(const GameType &retType, const char *name, const char *priorityName,
                                const char *implementationName, const GameType &leftType,
                                const GameType &rightType, const char *leftName,
                                const char *rightName, const char *description,
                                const char *example, const char *exampleResult, const char *since,
                                const char *changed, const char *category);
ScriptTypeEntry MakeScriptTypeEntry(const GameType &type, const char *readableName,
                                    const char *description, const char *category);

// The class name of a binary priority ("logicOr" ... "mocnina"); empty for 8
// and values outside 1..9.
const char *GetPriorityClassName(int32_t priority);

// ---- the core tables ---------------------------------------------------------

constexpr int CoreBinaryOperatorCount = 49;
constexpr int CoreUnaryFunctionCount = 56;
constexpr int CoreNularOperatorCount = 6;
constexpr int CallStackItemKindCount = 12;
constexpr int CoreCommandDocCount = 111;
constexpr int CoreTypeDocCount = 19;

const AutoArray<BinaryCommandRow> &CoreBinaryOperators();
const AutoArray<UnaryCommandRow> &CoreUnaryFunctions();
const AutoArray<NularCommandRow> &CoreNularOperators();
const AutoArray<CallStackItemKind> &CallStackItemKinds();
const AutoArray<CommandDocRow> &CoreCommandDocs();
const AutoArray<ScriptTypeEntry> &CoreTypeDocs();

// Registers the core unary functions, binary operators, nular operators,
// call-stack item kinds, command documentation rows and type documentation
// rows, in that order (the core types are registered by the GameState
// constructor before this). Installed as GRegisterCoreTables.
void RegisterCoreCommands(GameState &state);

// Create functions of the call-stack item kinds, in kind order. The classes
// live with the run loop and the loop items; a kind whose create function
// is still null cannot be re-created from saved state.
void SetCallStackItemKindCreate(const char *kindName, CreateCallStackItemFunction create);

// ---- helpers shared by the implementations -----------------------------------

namespace CoreCommands {

// Index rule: rounds to the nearest integer, halves to the even neighbour.
// NaN gives INT64_MIN; magnitudes are clamped far beyond any array size.
int64_t RoundIndex(float value);

// Indices and counts at or above this size are refused by `set` and
// `resize` (the index rule is exact below it).
constexpr int64_t MaxArrayIndex = 4194304;

// Where `set` reports a value that would contain its own array.
constexpr const char *RecursiveArrayFile = "El/Evaluator/express";
constexpr int RecursiveArrayLine = 1471;
constexpr const char *RecursiveArrayMessage = "Recursive array";

// Where `isNil` reports a missing global namespace.
constexpr const char *IsNilGlobalsFile = "El/Evaluator/express";
constexpr int IsNilGlobalsLine = 1655;

} // namespace CoreCommands

// ---- implementations ---------------------------------------------------------

// arithmetic
GameValue Soucet(GameState *state, const GameValue &a, const GameValue &b);
GameValue Rozdil(GameState *state, const GameValue &a, const GameValue &b);
GameValue Soucin(GameState *state, const GameValue &a, const GameValue &b);
GameValue Podil(GameState *state, const GameValue &a, const GameValue &b);
GameValue Zbytek(GameState *state, const GameValue &a, const GameValue &b);
GameValue Na(GameState *state, const GameValue &a, const GameValue &b);
GameValue ValMin(GameState *state, const GameValue &a, const GameValue &b);
GameValue ValMax(GameState *state, const GameValue &a, const GameValue &b);
GameValue Plus(GameState *state, const GameValue &a);
GameValue Minus(GameState *state, const GameValue &a);

// comparison and logic
GameValue CmpE(GameState *state, const GameValue &a, const GameValue &b);
GameValue CmpNE(GameState *state, const GameValue &a, const GameValue &b);
GameValue CmpL(GameState *state, const GameValue &a, const GameValue &b);
GameValue CmpG(GameState *state, const GameValue &a, const GameValue &b);
GameValue CmpLE(GameState *state, const GameValue &a, const GameValue &b);
GameValue CmpGE(GameState *state, const GameValue &a, const GameValue &b);
GameValue StrCmpE(GameState *state, const GameValue &a, const GameValue &b);
GameValue StrCmpNE(GameState *state, const GameValue &a, const GameValue &b);
GameValue BoolAnd(GameState *state, const GameValue &a, const GameValue &b);
GameValue BoolOr(GameState *state, const GameValue &a, const GameValue &b);
GameValue BoolNot(GameState *state, const GameValue &a);

// mathematics
GameValue Sinus(GameState *state, const GameValue &x);
GameValue Cosinus(GameState *state, const GameValue &x);
GameValue Tangens(GameState *state, const GameValue &x);
GameValue ASinus(GameState *state, const GameValue &x);
GameValue ACosinus(GameState *state, const GameValue &x);
GameValue ATangens(GameState *state, const GameValue &x);
GameValue Atan2(GameState *state, const GameValue &a, const GameValue &b);
GameValue Stupne(GameState *state, const GameValue &x);
GameValue Radian(GameState *state, const GameValue &x);
GameValue FLog(GameState *state, const GameValue &x);
GameValue FLn(GameState *state, const GameValue &x);
GameValue Exp(GameState *state, const GameValue &x);
GameValue Odmocnina(GameState *state, const GameValue &x);
GameValue Abs(GameState *state, const GameValue &x);
GameValue Floor(GameState *state, const GameValue &x);
GameValue Ceil(GameState *state, const GameValue &x);
GameValue Round(GameState *state, const GameValue &x);
GameValue Finite(GameState *state, const GameValue &x);
GameValue Random(GameState *state, const GameValue &x);

// strings
GameValue StrAdd(GameState *state, const GameValue &a, const GameValue &b);
GameValue StrToUpper(GameState *state, const GameValue &text);
GameValue StrToLower(GameState *state, const GameValue &text);
GameValue StrToArray(GameState *state, const GameValue &text);
GameValue StrToString(GameState *state, const GameValue &array);
GameValue AsString(GameState *state, const GameValue &value);
GameValue StringIgnore(GameState *state, const GameValue &text);
GameValue ParseNumber(GameState *state, const GameValue &text);
GameValue StringCompile(GameState *state, const GameValue &text);

// arrays
GameValue ListAdd(GameState *state, const GameValue &a, const GameValue &b);
GameValue ListSub(GameState *state, const GameValue &a, const GameValue &b);
GameValue ListCount(GameState *state, const GameValue &array);
GameValue ListSelect(GameState *state, const GameValue &array, const GameValue &index);
GameValue ListSet(GameState *state, const GameValue &array, const GameValue &element);
GameValue ListResize(GameState *state, const GameValue &array, const GameValue &count);
GameValue ListIsIn(GameState *state, const GameValue &x, const GameValue &array);
GameValue ListFind(GameState *state, const GameValue &array, const GameValue &x);

// types and debugging
GameValue typeOf(GameState *state, const GameValue &value);
GameValue supportInfo(GameState *state, const GameValue &mask);
GameValue DebuggerEcho(GameState *state, const GameValue &text);
GameValue DebuggerAssert(GameState *state, const GameValue &condition);
GameValue BreakIntoDebugger(GameState *state);

// variables and namespaces
GameValue StringLocal(GameState *state, const GameValue &names);
GameValue IsVarNull(GameState *state, const GameValue &variable);
GameValue NamespaceGetVariable(GameState *state, const GameValue &ns, const GameValue &name);
GameValue NamespaceSetVariable(GameState *state, const GameValue &ns, const GameValue &pair);
GameValue VoidNil(GameState *state);

// constants
GameValue BoolTrue(GameState *state);
GameValue BoolFalse(GameState *state);
GameValue ScalarPi(GameState *state);
