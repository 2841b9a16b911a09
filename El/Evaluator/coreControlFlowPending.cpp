// Stand-ins for the control-flow commands until their implementations are
// built: each returns a value without data and does nothing else. The file
// is to be removed when the real commands (with the loop and block
// call-stack items) are added.
#include "El/Evaluator/coreControlFlow.hpp"

#define CORE_PENDING_BINARY(name) \
  GameValue name(GameState *, const GameValue &, const GameValue &) { return GameValue(); }
#define CORE_PENDING_UNARY(name) \
  GameValue name(GameState *, const GameValue &) { return GameValue(); }

CORE_PENDING_BINARY(StringThen)
CORE_PENDING_BINARY(ArrayThen)
CORE_PENDING_BINARY(StringElse)
CORE_PENDING_BINARY(StringRepeat)
CORE_PENDING_BINARY(NamespaceDo)
CORE_PENDING_BINARY(exitWith)
CORE_PENDING_BINARY(StringCall)
CORE_PENDING_BINARY(forFrom)
CORE_PENDING_BINARY(forTo)
CORE_PENDING_BINARY(forStep)
CORE_PENDING_BINARY(forDo)
CORE_PENDING_BINARY(switchColon)
CORE_PENDING_BINARY(switchFormDo)
CORE_PENDING_BINARY(catchCommand)
CORE_PENDING_BINARY(ListCountCond)
CORE_PENDING_BINARY(ListForEach)

CORE_PENDING_UNARY(StringCallNoArg)
CORE_PENDING_UNARY(IfBool)
CORE_PENDING_UNARY(WhileString)
CORE_PENDING_UNARY(NamespaceWith)
CORE_PENDING_UNARY(createForBasic)
CORE_PENDING_UNARY(createForC)
CORE_PENDING_UNARY(switchForm)
CORE_PENDING_UNARY(switchCase)
CORE_PENDING_UNARY(switchDefault)
CORE_PENDING_UNARY(ScopeName)
CORE_PENDING_UNARY(BreakTo)
CORE_PENDING_UNARY(BreakOut)
CORE_PENDING_UNARY(tryCommand)
CORE_PENDING_UNARY(throwCommand)
CORE_PENDING_UNARY(VMWaitUntil)
CORE_PENDING_UNARY(SetScriptName)

GameValue DisableSerialization(GameState *) { return GameValue(); }
