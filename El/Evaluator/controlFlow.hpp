#pragma once
// Call-stack items of the control structures (while, count, forEach, the two
// for loops, switch, try, exitWith, waitUntil). The commands of
// coreControlFlow.hpp push one item each onto the running VMContext; the
// item then drives its structure step by step: it pushes a
// CallStackItemData child to run one piece of code, looks at the value the
// child leaves on the value stack and decides what comes next.
//
// Every item is made with its stack bottom at the value-stack size minus the
// command's operand count, so that when it first runs the stack holds its
// bottom plus the command's result slot.

#include "El/Evaluator/callStack.hpp"

// while {condition} do {body}
class CallStackItemRepeat : public CallStackItem {
public:
  Ref<GameDataCode> _condition;
  Ref<GameDataCode> _statement;
  // 0 evaluate the condition next, 1 condition running, 2 body running, 3 broken.
  int _phase = 0;
  int _iter = 0;
  int _maxIters = 0; // 0: no limit

  CallStackItemRepeat(CallStackItem *parent, GameVarSpace *parentVars, int stackBottom,
                      GameState *state, bool serialization, GameDataCode *condition,
                      GameDataCode *statement, int maxIters);
  GameInstruction *NextInstruction(int &status, GameState &state) override;
  bool OnBreak(GameState &state, VMContext &context) override;
  RString GetTypeName() const override { return RString("repeat"); }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

// {condition} count array
class CallStackItemArrayCount : public CallStackItem {
public:
  Ref<GameDataCode> _code;
  Ref<GameData> _array;
  int _i = 0;
  int _result = 0;
  bool _breaked = false;

  CallStackItemArrayCount(CallStackItem *parent, GameVarSpace *parentVars, int stackBottom,
                          GameState *state, bool serialization, GameDataCode *code,
                          GameData *array);
  GameInstruction *NextInstruction(int &status, GameState &state) override;
  bool OnBreak(GameState &state, VMContext &context) override;
  RString GetTypeName() const override { return RString("arrayCount"); }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

// {body} forEach array
class CallStackItemArrayForEach : public CallStackItem {
public:
  Ref<GameDataCode> _code;
  Ref<GameData> _array;
  int _i = 0;
  bool _breaked = false;

  CallStackItemArrayForEach(CallStackItem *parent, GameVarSpace *parentVars, int stackBottom,
                            GameState *state, bool serialization, GameDataCode *code,
                            GameData *array);
  GameInstruction *NextInstruction(int &status, GameState &state) override;
  bool OnBreak(GameState &state, VMContext &context) override;
  RString GetTypeName() const override { return RString("arrayForEach"); }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

// for "_var" from a to b step c do {body}
class CallStackItemForBASIC : public CallStackItem {
public:
  RString _varName; // lower case
  float _varValue = 0;
  float _to = 0; // the end value plus half the step
  float _step = 1;
  Ref<GameDataCode> _code;
  bool _passed = false;
  bool _breaked = false;

  CallStackItemForBASIC(CallStackItem *parent, GameVarSpace *parentVars, int stackBottom,
                        GameState *state, bool serialization, const RString &varName,
                        float varValue, float to, float step, GameDataCode *code);
  GameInstruction *NextInstruction(int &status, GameState &state) override;
  bool OnBreak(GameState &state, VMContext &context) override;
  RString GetTypeName() const override { return RString("forBASIC"); }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

// for [{init}, {condition}, {update}] do {body}
class CallStackItemForC : public CallStackItem {
public:
  Ref<GameDataCode> _init;
  Ref<GameDataCode> _condition;
  Ref<GameDataCode> _update;
  Ref<GameDataCode> _code;
  // 0 init running, 3 evaluate the condition next, 1 condition running,
  // 2 body running, 4 broken.
  int _phase = 0;
  int _ip = 0;

  CallStackItemForC(CallStackItem *parent, GameVarSpace *parentVars, int stackBottom,
                    GameState *state, bool serialization, GameDataCode *init,
                    GameDataCode *condition, GameDataCode *update, GameDataCode *code);
  GameInstruction *NextInstruction(int &status, GameState &state) override;
  bool OnBreak(GameState &state, VMContext &context) override;
  RString GetTypeName() const override { return RString("forC"); }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  bool SetBreakpoint(const ScriptBreakpoint &breakpoint) override;
  bool RemoveBreakpoint(int id) override;
  bool EnableBreakpoint(int id, bool enable) override;
};

// switch (value) do {block}
class CallStackItemSwitch : public CallStackItem {
public:
  GameValue _switch; // holds a GameDataSwitch
  Ref<GameDataCode> _code;
  // 0 start, 1 block running, 2 chosen case running.
  int _phase = 0;

  CallStackItemSwitch(CallStackItem *parent, GameVarSpace *parentVars, int stackBottom,
                      GameState *state, bool serialization, const GameValue &switchValue,
                      GameDataCode *code);
  GameInstruction *NextInstruction(int &status, GameState &state) override;
  RString GetTypeName() const override { return RString("switch"); }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

// try {body} catch {handler}
class CallStackItemTry : public CallStackItem {
public:
  Ref<GameDataCode> _tryCode;
  Ref<GameDataCode> _catchCode;
  // 0 start, 1 try body running, 2 catch body running.
  int _phase = 0;

  CallStackItemTry(CallStackItem *parent, GameVarSpace *parentVars, int stackBottom,
                   GameState *state, bool serialization, GameDataCode *tryCode,
                   GameDataCode *catchCode);
  GameInstruction *NextInstruction(int &status, GameState &state) override;
  bool OnException(GameState &state, VMContext &context) override;
  RString GetTypeName() const override { return RString("try"); }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

// if (condition) exitWith {code}
class CallStackItemExitWith : public CallStackItem {
public:
  Ref<GameDataCode> _code;
  int _phase = 0; // 0 start, 1 code running

  CallStackItemExitWith(CallStackItem *parent, GameVarSpace *parentVars, int stackBottom,
                        GameState *state, bool serialization, GameDataCode *code);
  GameInstruction *NextInstruction(int &status, GameState &state) override;
  RString GetTypeName() const override { return RString("exitWith"); }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

// waitUntil {condition}
class CallStackItemWaitUntil : public CallStackItem {
public:
  Ref<GameDataCode> _condition;
  int _phase = 0; // 0 start (or again), 1 condition running

  CallStackItemWaitUntil(CallStackItem *parent, GameVarSpace *parentVars, int stackBottom,
                         GameState *state, bool serialization, GameDataCode *condition);
  GameInstruction *NextInstruction(int &status, GameState &state) override;
  RString GetTypeName() const override { return RString("waitUntil"); }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

// Sets the create functions of the nine kinds above (empty items, as for
// loading a saved call stack) in the core kind table. Evaluators built
// afterwards can re-create these items by kind name.
void RegisterControlFlowItemKinds();
