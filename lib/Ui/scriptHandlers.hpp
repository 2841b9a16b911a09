#pragma once
// Running the script handlers that scripts set (map clicks, team switch,
// ...): each runs in a variable space of its own, in the mission's
// namespace, with the local variables its caller sets.
#include <cstring>

#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/gameValue.hpp"
#include "lib/World/world.hpp"
#include "lib/World/worldScriptState.hpp"

// The script handler saved under the key; null when there is none.
inline GameValue *FindSavedScriptHandler(const char *key) {
  for (const SavedScriptHandler &handler : SavedScriptHandlers())
    if (std::strcmp(handler.key, key) == 0) return handler.value;
  return nullptr;
}

// Runs a handler that is set (compiled non-empty code, or a non-empty
// text) in a variable space of its own with the locals the caller sets;
// false when it does not run. result gets its value.
template <class SetLocals>
bool RunScriptHandler(const GameValue *handler, SetLocals setLocals, GameValue &result) {
  GameData *data = handler ? handler->GetData() : nullptr;
  if (!data || handler->IsNil()) return false;
  const GameType type = data->GetType();
  auto *code = type == GameCode ? static_cast<GameDataCode *>(data) : nullptr;
  const RString text = type == GameString ? data->GetString() : RString();
  if (code ? !code->IsCompiled() || code->GetCode().IsEmpty() : text.IsEmpty()) return false;
  // Counted copies: a handler that replaces itself does not free the text
  // that runs.
  const GameValue keep = *handler;
  GameState &state = GlobalGameState();
  GameDataNamespace *ns = GWorld ? GWorld->GetMissionNamespace() : nullptr;
  GameVarSpace vars(state.GetContextVariables(), false);
  state.BeginContext(&vars);
  setLocals(state);
  if (code) result = state.EvaluateCompiled(code->GetCode().Data(), code->_value._instructions, nullptr, ns, "");
  else result = state.EvaluateMultiple(text.Data(), nullptr, ns);
  state.EndContext();
  return true;
}
