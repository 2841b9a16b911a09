#pragma once
// The game's three command tables as data: every nular command, unary
// function and binary operator of the game with its name, its operand and
// result types, the name of the function that implements it, that function,
// and its texts. The documentation rows of these commands take their texts
// from here, so the two never differ.
//
// A command whose implementation is not built yet keeps an empty function
// slot. Its row stays in the table (so the table keeps its order and every
// name is known here), but the registration leaves it out: a script sees
// the word as unknown instead of calling through an empty slot.
//
// The command rows that the evaluator takes are made from this data on
// first use; the data itself is constant and usable at any time.
#include <cstdint>
#include <span>

#include "El/Evaluator/gameState.hpp"

// The operand and result types of the rows: the single types, the eight
// unions of the module's constants, and the three unions that single rows
// form in place (BOOL|ARRAY, OBJECT|STRING, OBJECT|SCALAR).
enum class GameCommandType : uint8_t {
  Scalar,
  Bool,
  Array,
  String,
  Nothing,
  Any,
  Namespace,
  Code,
  Object,
  Side,
  Group,
  Text,
  Script,
  Config,
  Display,
  Control,
  BoolOrScalar,
  StringOrArray,
  ScalarOrArray,
  CodeOrString,
  NothingOrScalar,
  ObjectOrGroup,
  ObjectOrArray,
  TextOrString,
  BoolOrArray,
  ObjectOrString,
  ObjectOrScalar,
};

// The script type of a row type: a constant of the module, or for the three
// in-place unions a union made now (left type first).
GameType GetGameCommandType(GameCommandType type);

// The texts of one command. A unary command's one operand is its right one;
// nular commands have no operand names. Empty texts are "".
struct GameCommandTexts {
  const char *leftName;
  const char *rightName;
  const char *description;
  const char *example;
  const char *exampleResult;
  const char *since;
  const char *changed;
};

struct GameNularCommand {
  const char *name; // as scripts write it, case kept
  GameCommandType result;
  const char *implementation; // the implementing function's name
  NularFunction function;     // null until the command is built
  GameCommandTexts texts;
};

struct GameUnaryCommand {
  const char *name;
  GameCommandType operand;
  GameCommandType result;
  const char *implementation;
  UnaryFunction function;
  bool takesNil; // runs also for a nil operand (the null tests)
  GameCommandTexts texts;
};

struct GameBinaryCommand {
  GameCommandType left;
  const char *name;
  GameCommandType right;
  GameCommandType result;
  int32_t priority; // 4, or 3 for the configuration paths ">>" and "/"
  const char *implementation;
  BinaryFunction function;
  GameCommandTexts texts;
};

constexpr int GameNularCommandCount = 104;
constexpr int GameUnaryCommandCount = 436;
constexpr int GameBinaryCommandCount = 472;

// The help category of every row of the game's tables.
constexpr const char *GameCommandCategory = "General";

// The tables in registration order, empty slots included.
std::span<const GameNularCommand> GameNularCommands();
std::span<const GameUnaryCommand> GameUnaryCommands();
std::span<const GameBinaryCommand> GameBinaryCommands();

// The evaluator's row of a command, with the command's own function or with
// the one given (a build that puts its own function in every slot). The row
// has the category "General"; an empty slot gives a row without a function.
NularCommandRow MakeGameCommandRow(const GameNularCommand &command);
NularCommandRow MakeGameCommandRow(const GameNularCommand &command, NularFunction function);
UnaryCommandRow MakeGameCommandRow(const GameUnaryCommand &command);
UnaryCommandRow MakeGameCommandRow(const GameUnaryCommand &command, UnaryFunction function);
BinaryCommandRow MakeGameCommandRow(const GameBinaryCommand &command);
BinaryCommandRow MakeGameCommandRow(const GameBinaryCommand &command, BinaryFunction function);

// The rows of the three tables, in table order, empty slots included; made
// on first use and kept until exit.
std::span<const NularCommandRow> GameNularCommandRows();
std::span<const UnaryCommandRow> GameUnaryCommandRows();
std::span<const BinaryCommandRow> GameBinaryCommandRows();
