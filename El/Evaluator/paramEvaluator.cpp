#include "El/Evaluator/paramEvaluator.hpp"

#include <cmath>
#include <cstdint>

#include "El/QStream/serializeBin.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/errorCapture.hpp"

namespace {

constexpr const char *CannotEvaluateWarning = "Warning: Cannot evaluate '%s'";
constexpr const char *CannotEvaluateError = "Cannot evaluate value";

const EvaluationFlags &ConfigFlags() {
  static const EvaluationFlags flags{false, true};
  return flags;
}

// Nearest integer, halves to even; out-of-range values are clamped so the
// conversion stays defined.
int32_t RoundToInt32(float value) {
  double rounded = std::nearbyint(double(value));
  if (std::isnan(rounded)) return 0;
  if (rounded >= 2147483647.0) return INT32_MAX;
  if (rounded <= -2147483648.0) return INT32_MIN;
  return int32_t(rounded);
}

} // namespace

GameStateEvaluator::GameStateEvaluator(GameVarSpace *parentVars, GameDataNamespace *ns,
                                       bool serialization)
    : _namespace(ns), _vars(parentVars, serialization) {}

GameDataNamespace *GameStateEvaluator::Globals() const {
  return _namespace ? _namespace.GetRef() : GetDefaultNamespace();
}

void GameStateEvaluator::BeginContext() { GlobalGameState().BeginContext(&_vars); }

void GameStateEvaluator::EndContext() { GlobalGameState().EndContext(); }

void GameStateEvaluator::LoadVariables(SerializeBinStream &f) {
  _vars.Clear();
  int32_t count = 0;
  f.Transfer(count);
  // The count comes from the file: reading stops at the end of the data, so
  // a damaged count cannot make the loop run on.
  QIStream *in = f.GetLoadStream();
  for (int32_t i = 0; i < count; i++) {
    RString name;
    f.Transfer(name);
    int32_t value = 0;
    f.Transfer(value);
    if (f.GetError() != LSOK || !in || in->AtEnd() || in->Failed()) break;
    _vars._vars.Add(GameVariable(name, GameValue(float(value)), true));
  }
}

void GameStateEvaluator::SaveVariables(SerializeBinStream &f) {
  int32_t count = _vars._vars.NItems();
  f.Transfer(count);
  for (int b = 0; b < _vars._vars.NTables(); b++) {
    const auto *bucket = _vars._vars.GetTable(b);
    if (!bucket) break;
    for (int i = 0; i < bucket->Size(); i++) {
      const GameVariable &var = (*bucket)[i];
      RString name = var._name;
      f.Transfer(name);
      int32_t value = RoundToInt32(var._value.GetScalar());
      f.Transfer(value);
    }
  }
}

void GameStateEvaluator::ClearVariables() { _vars.Clear(); }

float GameStateEvaluator::EvaluateFloatChecked(const char *expression) {
  GameState &state = GlobalGameState();
  state.BeginContext(&_vars);
  GameValue result = state.Evaluate(expression, &ConfigFlags(), Globals());
  if (!result.GetData() || result.IsNil()) {
    LogDebugLine(CannotEvaluateWarning, expression ? expression : "");
    if (GErrorCapture) GErrorCapture->Add(new ErrorInfoText(CannotEvaluateError));
  }
  state.EndContext();
  return result.GetScalar();
}

// The values of one file are evaluated in the file's own context, where an
// error stays until it is cleared. The error of an earlier value has been
// reported already; left in place it would turn every later value of the
// file into nil, so each value starts clean.
static GameState &StateForNextValue() {
  GameState &state = GlobalGameState();
  if (state.GetError() != EvalOK) state.SetError(EvalOK);
  return state;
}

float GameStateEvaluator::EvaluateFloat(const char *expression) {
  return StateForNextValue().Evaluate(expression, &ConfigFlags(), Globals()).GetScalar();
}

RString GameStateEvaluator::EvaluateString(const char *expression) {
  GameValue result = StateForNextValue().Evaluate(expression, &ConfigFlags(), Globals());
  if (result.GetType() == GameString) return result.GetString();
  return result.GetText();
}

void GameStateEvaluator::Execute(const char *expression) {
  StateForNextValue().Execute(expression, &ConfigFlags(), Globals());
}

void GameStateEvaluator::SetVariable(const char *name, float value, bool readOnly,
                                     bool forceLocal) {
  GlobalGameState().VarSet(name, GameValue(value), readOnly, forceLocal, Globals());
}

Evaluator *GameStateEvaluatorFunctions::CreateEvaluator(GameVarSpace *parentVars,
                                                        GameDataNamespace *globals,
                                                        bool serialization) {
  return new GameStateEvaluator(parentVars, globals, serialization);
}

GameStateEvaluatorFunctions *GameStateEvaluatorHook() {
  static GameStateEvaluatorFunctions *hook = new GameStateEvaluatorFunctions;
  return hook;
}
