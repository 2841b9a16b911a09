/*
 * Stores and reads script variables on objects and groups. Both setters resolve the target first,
 * have one helper check the operand and lower the name, write the value into the target's variable
 * space and then, if asked, publish it. Both getters lower the name in the same way and share one
 * lookup.
 */
#include "lib/Commands/variableCommands.hpp"

#include "lib/AI/aiBrain.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Objects/objectScriptValue.hpp"

namespace {

// The checked operand of a setter: the lower-cased name, the value and
// whether it is published.
struct ScriptVariableAssignment {
  RString name;
  GameValue value;
  // A two-element operand leaves this false, so the value stays on this machine.
  bool published = false;
};

// Reads [name, value(, public)] in the order that decides which error is
// reported first: the size, the third element, then the first.
bool VarReadAssignment(GameState *state, const GameValue &operand, ScriptVariableAssignment &assignment) {
  const GameArrayType &array = operand.GetArray();
  if (array.Size() == 3) {
    if (!CheckType(state, array[2], GameBool)) return false;
    assignment.published = array[2].GetBool();
  } else if (array.Size() != 2) {
    state->SetError(EvalDim, array.Size(), 3);
    return false;
  }
  if (!CheckType(state, array[0], GameString)) return false;
  assignment.name = array[0].GetString();
  assignment.name.Lower();
  assignment.value = array[1];
  return true;
}

RString VarLowerName(const GameValue &name) {
  RString lower = name.GetString();
  lower.Lower();
  return lower;
}

// A string without data becomes "", so no null pointer reaches the variable space. The result
// points into the argument, which must outlive its use.
const char *VarNameText(const RString &name) { return name.Data() ? name.Data() : ""; }

GameValue VarReadVariable(GameVarSpace *vars, const GameValue &name) {
  GameValue value;
  // The lowered temporary lives until the end of this full expression, so its text stays valid
  // during the lookup.
  if (!vars || !vars->VarGet(VarNameText(VarLowerName(name)), value)) return GameValue();
  return value;
}

} // namespace

GameValue ObjSetVariable(GameState *state, const GameValue &object, const GameValue &array) {
  Object *target = GetValueObject(object);
  // This precedes the operand checks, so a malformed array on a null object reports no error.
  if (!target) return GameValue();
  ScriptVariableAssignment assignment;
  if (!VarReadAssignment(state, array, assignment)) return GameValue();
  GameVarSpace *vars = target->GetVarSpace();
  if (!vars) return GameValue();
  vars->VarSet(VarNameText(assignment.name), assignment.value);
  // The call passes the name without the value, so the store comes first.
  if (assignment.published) NetworkManager::GetInstance().PublicObjectVariable(target, assignment.name);
  return GameValue();
}

GameValue ObjGetVariable(GameState *, const GameValue &object, const GameValue &name) {
  Object *target = GetValueObject(object);
  return target ? VarReadVariable(target->GetVarSpace(), name) : GameValue();
}

GameValue GrpSetVariable(GameState *state, const GameValue &group, const GameValue &array) {
  AIGroup *target = GetValueGroup(group);
  if (!target) return GameValue();
  ScriptVariableAssignment assignment;
  if (!VarReadAssignment(state, array, assignment)) return GameValue();
  // GetVars gives a reference, so unlike an object's space it needs no null test.
  target->GetVars().VarSet(VarNameText(assignment.name), assignment.value);
  if (assignment.published) NetworkManager::GetInstance().PublicGroupVariable(target, assignment.name);
  return GameValue();
}

GameValue GrpGetVariable(GameState *, const GameValue &group, const GameValue &name) {
  AIGroup *target = GetValueGroup(group);
  return target ? VarReadVariable(&target->GetVars(), name) : GameValue();
}
