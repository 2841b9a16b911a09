#pragma once
// The texture converter's script language: the core command tables without
// the named ANY type and the constant "disableSerialization", and without
// the evaluator's separate documentation lists (the rows carry their own
// texts). The program evaluates script text only while it reads the texture
// hints; its picture and colour types join later (pictureScriptTypes.hpp).

class GameState;

namespace zolvatex {

// Counts of the evaluator after construction, before the picture types.
constexpr int ScriptTypeCount = 13;
constexpr int ScriptFunctionCount = 56;
constexpr int ScriptOperatorCount = 49;
constexpr int ScriptNularCount = 5;
constexpr int ScriptCallStackItemKindCount = 12;

// Registers the program's tables into an evaluator under construction: the
// core types less ANY (Any stays the unnamed type that matches every type),
// the core functions and operators, the constants less
// "disableSerialization" and the call-stack item kinds.
void RegisterTextureConverterScriptTables(GameState &state);

// Installs the set-up: the table registration, the global evaluator (made
// now) with its default namespace "default", and the configuration
// evaluator hook through which the hints reader evaluates. Safe to call more
// than once.
void InitTextureConverterScripts();

} // namespace zolvatex
