/*
 * Gives the script evaluator a reduced set of core commands and creates the global evaluator once.
 * The table registration is a callback that the evaluator runs while it is being constructed, so
 * it has to be installed before the evaluator is first requested.
 */
#include "img/zolvatex/scriptSetup.hpp"

#include <cstring>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/paramEvaluator.hpp"
#include "El/ParamFile/paramFile.hpp"

namespace zolvatex {

void RegisterTextureConverterScriptTables(GameState &state) {
  // The evaluator's constructor registered the core types before calling
  // the table registration; ANY is not a named type of this program.
  AutoArray<const GameTypeType *> core = state.GetTypes();
  // The list is fetched before this call because the loop below registers from it.
  state.ClearTypes();
  for (const GameTypeType *type : core) {
    if (type != GameAny.GetSingle()) state.NewType(type);
  }
  const AutoArray<UnaryCommandRow> &unary = CoreUnaryFunctions();
  state.NewFunctions(unary.Data(), unary.Size());
  const AutoArray<BinaryCommandRow> &binary = CoreBinaryOperators();
  state.NewOperators(binary.Data(), binary.Size());
  for (const NularCommandRow &row : CoreNularOperators()) {
    // Compared with the lower-case name, hence the spelling.
    if (strcmp(row._lowerName.Data(), "disableserialization") != 0) state.NewNularOp(row);
  }
  for (const CallStackItemKind &kind : CallStackItemKinds()) state.AddCallStackItemKind(kind);
}

void InitTextureConverterScripts() {
  static bool done = false;
  if (done) return;
  // Set before the work, so a call arriving during the set-up returns at once.
  done = true;
  GRegisterCoreTables = RegisterTextureConverterScriptTables;
  GlobalGameState();
  GetDefaultNamespace();
  GParamEvaluatorFunctions = GameStateEvaluatorHook();
}

} // namespace zolvatex
