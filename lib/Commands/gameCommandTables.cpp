/*
 * Turns the game's command data into the evaluator's nular, unary and binary command rows. Each
 * command's type tags are mapped to evaluator types, then passed with its name, function and texts
 * to the row makers, under one shared category. The three row getters each build their whole table
 * on the first call and return views of that same storage afterwards.
 */
#include "lib/Commands/gameCommandTables.hpp"

#include "El/Evaluator/coreCommands.hpp"
#include "lib/Commands/gameStateExt.hpp"

// Maps a table's type tag to the evaluator's type. Tags for a choice of types give one combined
// value: BoolOrArray, for instance, returns GameBool | GameArray. A new tag needs its own case
// here.
GameType GetGameCommandType(GameCommandType type) {
  switch (type) {
  case GameCommandType::Scalar: return GameScalar;
  case GameCommandType::Bool: return GameBool;
  case GameCommandType::Array: return GameArray;
  case GameCommandType::String: return GameString;
  case GameCommandType::Nothing: return GameNothing;
  case GameCommandType::Any: return GameAny;
  case GameCommandType::Namespace: return GameNamespace;
  case GameCommandType::Code: return GameCode;
  case GameCommandType::Object: return GameObject;
  case GameCommandType::Side: return GameSide;
  case GameCommandType::Group: return GameGroup;
  case GameCommandType::Text: return GameText;
  case GameCommandType::Script: return GameScript;
  case GameCommandType::Config: return GameConfig;
  case GameCommandType::Display: return GameDisplay;
  case GameCommandType::Control: return GameControl;
  case GameCommandType::BoolOrScalar: return GameBoolOrScalar();
  case GameCommandType::StringOrArray: return GameStringOrArray;
  case GameCommandType::ScalarOrArray: return GameScalarOrArray();
  case GameCommandType::CodeOrString: return GameCodeOrString;
  case GameCommandType::NothingOrScalar: return GameNothingOrScalar();
  case GameCommandType::ObjectOrGroup: return GameObjectOrGroup();
  case GameCommandType::ObjectOrArray: return GameObjectOrArray();
  case GameCommandType::TextOrString: return GameTextOrString();
  case GameCommandType::BoolOrArray: return GameBool | GameArray;
  case GameCommandType::ObjectOrString: return GameObject | GameString;
  case GameCommandType::ObjectOrScalar: return GameObject | GameScalar;
  }
  // Reached only by a value that matches no case; the result is then a default-constructed
  // GameType.
  return GameType();
}

NularCommandRow MakeGameCommandRow(const GameNularCommand &command) {
  return MakeGameCommandRow(command, command.function);
}

// Takes the function separately, so a caller can bind another implementation while the name, type
// and texts still come from the command. command.function is not read here.
NularCommandRow MakeGameCommandRow(const GameNularCommand &command, NularFunction function) {
  const GameCommandTexts &t = command.texts;
  return MakeNularCommandRow(GetGameCommandType(command.result), command.name, function, t.description, t.example,
                             t.exampleResult, t.since, t.changed, GameCommandCategory);
}

UnaryCommandRow MakeGameCommandRow(const GameUnaryCommand &command) {
  return MakeGameCommandRow(command, command.function);
}

UnaryCommandRow MakeGameCommandRow(const GameUnaryCommand &command, UnaryFunction function) {
  const GameCommandTexts &t = command.texts;
  UnaryCommandRow row = MakeUnaryCommandRow(GetGameCommandType(command.result), command.name, function,
                                            GetGameCommandType(command.operand), t.rightName, t.description,
                                            t.example, t.exampleResult, t.since, t.changed, GameCommandCategory);
  // The maker call above does not receive this flag, so it is set on the finished row's operator,
  // before the row is returned.
  row._operator->_takesNil = command.takesNil;
  return row;
}

BinaryCommandRow MakeGameCommandRow(const GameBinaryCommand &command) {
  return MakeGameCommandRow(command, command.function);
}

// Unlike the nular and unary forms, a binary row also carries a priority, taken from the command's
// data.
BinaryCommandRow MakeGameCommandRow(const GameBinaryCommand &command, BinaryFunction function) {
  const GameCommandTexts &t = command.texts;
  return MakeBinaryCommandRow(GetGameCommandType(command.result), command.name, command.priority, function,
                              GetGameCommandType(command.left), GetGameCommandType(command.right), t.leftName,
                              t.rightName, t.description, t.example, t.exampleResult, t.since, t.changed,
                              GameCommandCategory);
}

namespace {

// The rows of one table, made from its commands; an array, so that at exit
// they are destroyed from the last to the first.
template <class Row, class Command, int Count> struct GameCommandRowArray {
  Row rows[Count];
  explicit GameCommandRowArray(std::span<const Command> commands) {
    // The overload is picked by the Command type. Both bounds apply: with Count 3 and five
    // commands only the first three get rows, and with two commands rows[2] stays as default
    // initialization left it.
    for (int i = 0; i < Count && i < int(commands.size()); ++i) rows[i] = MakeGameCommandRow(commands[i]);
  }
};

} // namespace

std::span<const NularCommandRow> GameNularCommandRows() {
  // A function-local static is initialized once, even when threads race to the first call. The
  // returned span points into it, so it must not be used after the static's destruction at exit.
  static const GameCommandRowArray<NularCommandRow, GameNularCommand, GameNularCommandCount> made(GameNularCommands());
  return made.rows;
}

std::span<const UnaryCommandRow> GameUnaryCommandRows() {
  static const GameCommandRowArray<UnaryCommandRow, GameUnaryCommand, GameUnaryCommandCount> made(GameUnaryCommands());
  return made.rows;
}

std::span<const BinaryCommandRow> GameBinaryCommandRows() {
  // Row i is made from command i, so the rows keep the order of the command table.
  static const GameCommandRowArray<BinaryCommandRow, GameBinaryCommand, GameBinaryCommandCount> made(
      GameBinaryCommands());
  return made.rows;
}
