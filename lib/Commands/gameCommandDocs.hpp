#pragma once
// The documentation rows of the game's commands, which the command
// reference is written from. They lie in eight arrays, appended in this
// order: nular, unary 1 to 3 and binary 1 to 4. A row that documents a
// command of the game's tables takes its types, operand names and texts
// from that command's data (gameCommandTables.hpp), so the two never
// differ; only its category is its own. The documentation-only rows close
// the nular array, unary array 3 and binary array 4: they document commands
// that no table registers.
//
// The arrays are built on first use and kept until exit; each is destroyed
// from its last row to its first.
#include <cstdint>
#include <span>

#include "El/Evaluator/gameState.hpp"

// A run of rows of one category.
struct GameCommandDocBlock {
  const char *category;
  int count;
};

// A documentation-only row: its name, result and operand types, operand
// name, implementation name, category, since, description and example,
// and for a binary row its left operand; the other texts are empty.
struct GameCommandDocOnlyRow {
  const char *name;
  const GameType *result;
  const GameType *right;
  const char *rightName;
  const char *implementation;
  const char *category;
  const char *since;
  const char *description;
  const char *example = "";
  const GameType *left = nullptr; // null for a nular or unary row
  const char *leftName = "";
};

// The priority names of the binary rows: "function" for the commands
// (priority 4), "compare" for the configuration paths (priority 3).
const char *GameCommandPriorityName(int32_t priority);

std::span<const CommandDocRow> GameNularCommandDocs();
std::span<const CommandDocRow> GameUnaryCommandDocs1();
std::span<const CommandDocRow> GameUnaryCommandDocs2();
std::span<const CommandDocRow> GameUnaryCommandDocs3();
std::span<const CommandDocRow> GameBinaryCommandDocs1();
std::span<const CommandDocRow> GameBinaryCommandDocs2();
std::span<const CommandDocRow> GameBinaryCommandDocs3();
std::span<const CommandDocRow> GameBinaryCommandDocs4();
// The eight arrays in the order the registration appends them.
std::span<const std::span<const CommandDocRow>> GameCommandDocArrays();
// The category blocks of each array, in the same order.
std::span<const GameCommandDocBlock> GameCommandDocBlocks(int array);
