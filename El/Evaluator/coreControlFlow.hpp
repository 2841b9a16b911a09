#pragma once
// The commands that steer execution: conditionals, loops, switch, try,
// calls, scopes and script control. They build construct values and push
// call-stack items onto the running VMContext. The core tables register
// them under their script names (coreCommandTables.cpp).

#include "El/Evaluator/gameState.hpp"

// binary
GameValue StringThen(GameState *state, const GameValue &oper1, const GameValue &oper2);
GameValue ArrayThen(GameState *state, const GameValue &oper1, const GameValue &oper2);
GameValue StringElse(GameState *state, const GameValue &oper1, const GameValue &oper2);
GameValue StringRepeat(GameState *state, const GameValue &oper1, const GameValue &oper2);
GameValue NamespaceDo(GameState *state, const GameValue &oper1, const GameValue &oper2);
GameValue exitWith(GameState *state, const GameValue &oper1, const GameValue &oper2);
GameValue StringCall(GameState *state, const GameValue &oper1, const GameValue &oper2);
GameValue forFrom(GameState *state, const GameValue &oper1, const GameValue &oper2);
GameValue forTo(GameState *state, const GameValue &oper1, const GameValue &oper2);
GameValue forStep(GameState *state, const GameValue &oper1, const GameValue &oper2);
GameValue forDo(GameState *state, const GameValue &oper1, const GameValue &oper2);
GameValue switchColon(GameState *state, const GameValue &oper1, const GameValue &oper2);
GameValue switchFormDo(GameState *state, const GameValue &oper1, const GameValue &oper2);
GameValue catchCommand(GameState *state, const GameValue &oper1, const GameValue &oper2);
GameValue ListCountCond(GameState *state, const GameValue &oper1, const GameValue &oper2);
GameValue ListForEach(GameState *state, const GameValue &oper1, const GameValue &oper2);

// unary
GameValue StringCallNoArg(GameState *state, const GameValue &oper1);
GameValue IfBool(GameState *state, const GameValue &oper1);
GameValue WhileString(GameState *state, const GameValue &oper1);
GameValue NamespaceWith(GameState *state, const GameValue &oper1);
GameValue createForBasic(GameState *state, const GameValue &oper1);
GameValue createForC(GameState *state, const GameValue &oper1);
GameValue switchForm(GameState *state, const GameValue &oper1);
GameValue switchCase(GameState *state, const GameValue &oper1);
GameValue switchDefault(GameState *state, const GameValue &oper1);
GameValue ScopeName(GameState *state, const GameValue &oper1);
GameValue BreakTo(GameState *state, const GameValue &oper1);
GameValue BreakOut(GameState *state, const GameValue &oper1);
GameValue tryCommand(GameState *state, const GameValue &oper1);
GameValue throwCommand(GameState *state, const GameValue &oper1);
GameValue VMWaitUntil(GameState *state, const GameValue &oper1);
GameValue SetScriptName(GameState *state, const GameValue &oper1);

// nular
GameValue DisableSerialization(GameState *state);
