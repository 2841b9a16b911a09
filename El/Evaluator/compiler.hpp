#pragma once
// The script compiler: turns script text into a flat list of instructions in
// postfix order. Its entry points are GameState::CompileSingle (one
// expression) and GameState::CompileMultiple (a statement list); the code
// values built from texts and from blocks in braces are made here too.

#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/instructions.hpp"
#include "El/Evaluator/sourceDoc.hpp"

// Operands may nest (parentheses, brackets, braces, unary functions) this
// deep; deeper input fails the compile with CompilerNestingError instead of
// running the compiler's recursion out of stack.
constexpr int MaxCompileNesting = 256;
constexpr EvalError CompilerNestingError = EvalGen;

// The check logged when a global name is compiled or run without a namespace.
constexpr const char *CompilerGlobalsFile = "El/Evaluator/expressCompiler";
constexpr int CompilerGlobalsLine = 1;
constexpr const char *CompilerGlobalsExpression = "globals";

// How building a code value from a block went.
enum class CodeBlockResult {
  Compiled,   // the block compiled; the cursor is after its "}"
  Unclosed,   // no closing brace: CLOSE_BRACES was raised; cursor unchanged
  Failed,     // the block's compile failed (and was reported); cursor after its "}"
};

// A code value compiled from a text (a statement list). The value's
// _compiled is false, and it holds no instructions, when the text failed.
Ref<GameDataCode> CreateCodeFromText(GameState &state, const RString &text, GameDataNamespace *ns);

// A code value from the block whose "{" the cursor has just passed; the
// block compiles in an evaluation context of its own, whose error is
// reported by that compile.
Ref<GameDataCode> CreateCodeFromBlock(GameState &state, const SourceDoc &doc, SourceDocPos &pos,
                                      GameDataNamespace *ns, CodeBlockResult &result);
