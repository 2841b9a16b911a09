#pragma once
// The configuration evaluator over the script evaluator: each configuration
// file gets a GameStateEvaluator whose operations run on the global
// evaluator (GlobalGameState) with a variable space of its own, which holds
// the constants (enum values) of that one file. Programs that evaluate
// configuration expressions point GParamEvaluatorFunctions at a
// GameStateEvaluatorFunctions object at start-up.

#include "El/Evaluator/gameState.hpp"

class GameStateEvaluator : public Evaluator {
public:
  // parentVars: the space the file's variables fall through to (may be
  // null); ns: the namespace of global variables (null: the default
  // namespace, also where a program has turned the global evaluator's
  // fallback to it off, so that configuration values keep reading and
  // setting the globals they always did).
  GameStateEvaluator(GameVarSpace *parentVars, GameDataNamespace *ns, bool serialization);

  void BeginContext() override;
  void EndContext() override;
  // A 32-bit count, then per variable its zero-terminated name and a 32-bit
  // integer; each becomes a read-only number.
  void LoadVariables(SerializeBinStream &f) override;
  // The same form; values are saved as their number rounded to the nearest
  // integer, halves to even.
  void SaveVariables(SerializeBinStream &f) override;
  void ClearVariables() override;
  // Evaluates in a context of its own; an expression that yields nothing
  // logs "Warning: Cannot evaluate '%s'" and gives 0.
  float EvaluateFloatChecked(const char *expression) override;
  float EvaluateFloat(const char *expression) override;
  RString EvaluateString(const char *expression) override;
  void Execute(const char *expression) override;
  void SetVariable(const char *name, float value, bool readOnly, bool forceLocal) override;

  GameVarSpace &GetVariables() { return _vars; }
  GameDataNamespace *GetNamespace() const { return _namespace; }

private:
  GameDataNamespace *Globals() const;

  Ref<GameDataNamespace> _namespace;
  GameVarSpace _vars;
};

class GameStateEvaluatorFunctions : public EvaluatorFunctions {
public:
  constexpr GameStateEvaluatorFunctions() = default;
  // A new GameStateEvaluator that the caller owns.
  Evaluator *CreateEvaluator(GameVarSpace *parentVars, GameDataNamespace *globals,
                             bool serialization) override;
};

// A process-wide instance (never destroyed) for programs to install.
GameStateEvaluatorFunctions *GameStateEvaluatorHook();
