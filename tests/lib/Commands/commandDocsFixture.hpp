#pragma once
// What the tests of the command documentation share: evaluators with the
// core's own rows, and the texts and type names of rows.
#include <string>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"

namespace commanddocstest {

// Evaluators made after this hold the core's own rows.
inline void UseCoreCommands() {
  if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
}

inline std::string Text(const RString &text) { return text.Data() ? text.Data() : ""; }
// The records' names joined by "|"; empty for the empty type.
inline std::string TypeText(const GameType &type) {
  std::string text;
  for (int i = 0; i < type.RecordCount(); ++i) text += (i ? "|" : "") + Text(RString(type.Record(i)->_name.Data()));
  return text;
}

} // namespace commanddocstest
