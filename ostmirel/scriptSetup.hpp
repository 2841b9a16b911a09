#pragma once
// The converter's script language: a reduced registration of the core
// command tables. The converter evaluates script text only while it reads
// configuration files ("__EVAL", "__EXEC" and expression values), so its
// evaluator knows 11 types, 50 functions, 46 operators, 5 constants and 11
// call-stack item kinds: no namespaces, no `with`, no string case or
// character conversions, no script names and no documentation texts.

class GameState;

// Counts of the converter's evaluator after construction.
constexpr int ConverterTypeCount = 11;
constexpr int ConverterFunctionCount = 50;
constexpr int ConverterOperatorCount = 46;
constexpr int ConverterNularCount = 5;
constexpr int ConverterCallStackItemKindCount = 11;
constexpr int ConverterErrorNameCount = 32;

// The converter's name of an evaluator error (0 to 31), empty otherwise.
// Three names carry their argument: "VAR: %s", "FOREIGN: %s",
// "UNHANDLED_EXCEPTION: %s".
const char *ConverterEvalErrorName(int code);

// Registers the converter's tables into an evaluator under construction:
// replaces the core type list by the converter's 11 types, then adds the
// functions, operators, constants and call-stack item kinds. Installed as
// the evaluator's table registration before the global evaluator is made.
void RegisterConverterScriptTables(GameState &state);

// What the converter's evaluator holds beyond its tables: the read-only
// global variable "this" (false). Global variables live in the evaluator's
// own store, which no script can reach as a namespace value.
void FinishConverterEvaluator(GameState &state);

// Installs the converter's script set-up: the table registration and error
// names, the global evaluator (made now), and the configuration evaluator
// hook through which the text parser evaluates. Safe to call more than once.
void InitConverterScripts();
