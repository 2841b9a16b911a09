#pragma once
// The documentation of the game's script types and array formats, which
// the command reference lists and names operand and result types by: 19
// type rows (the simple types and four unions, each with a readable name,
// a description and a category) and 6 array formats (name, element layout,
// description, category). They give an evaluator no type: the type records
// are gameStateExt's.
//
// Both tables are built on first use and kept until exit; each is
// destroyed from its last row to its first.
#include <span>

#include "El/Evaluator/gameState.hpp"

constexpr int GameScriptTypeDocCount = 19;
constexpr int GameArrayFormatDocCount = 6;

std::span<const ScriptTypeEntry> GameScriptTypeDocs();
std::span<const CompoundTypeRow> GameArrayFormatDocs();
