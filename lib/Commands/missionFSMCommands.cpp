/*
 * Starts scripted state machines in the world and lets scripts reach their variables through a
 * numeric handle. StartMissionFSM gives the world a machine under a fresh id, and that id is the
 * handle which MissionFSMOf later turns back into a pointer. Variable names pass through
 * LowerVariableName on both reading and writing, so the two always meet on the same key.
 */
#include "lib/Commands/missionFSMCommands.hpp"

#include <cstdint>
#include <memory>

#include "lib/AI/fsmScripted.hpp"
#include "lib/Commands/gameSharedOperations.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/World/fsmScriptedMission.hpp"
#include "lib/World/world.hpp"

namespace {

// The machine the handle names; null for none. A number that is no integer
// in range names none.
FSMScriptedMission *MissionFSMOf(const GameValue &handle) {
  int32_t id = 0;
  if (!GWorld || !RoundScriptIndex(handle.GetScalar(), id)) return nullptr;
  return GWorld->GetFSM(id);
}

// Variable names are kept in lower case.
RString LowerVariableName(const GameValue &name) {
  RString lower = name.GetString();
  lower.Lower();
  return lower;
}

// The argument is a pointer so that no operand (null) differs from an operand that is nil, which
// still defines "_this".
GameValue StartMissionFSM(GameState &state, const GameValue &name, const GameValue *argument) {
  if (!GWorld) return GameValue(0.0f);
  const RString path = FindScript(name.GetString());
  if (path.IsEmpty()) return GameValue(0.0f);
  Ref<FSMScriptedType> type = GFSMScriptedTypeBank.New(path);
  if (!type) return GameValue(0.0f);
  // The unique_ptr owns the machine until the world takes it, so the return on a used-up id
  // destroys it.
  auto machine = std::make_unique<FSMScriptedMission>(type, state.GetCurrentNamespace(), nullptr);
  if (argument) {
    machine->GetVars()->VarLocal("_this");
    machine->GetVars()->VarSet("_this", *argument);
  }
  const int32_t id = GWorld->TakeNextFSMId();
  // Every handle has been handed out in this mission.
  if (id <= 0) return GameValue(0.0f);
  // The id is set before the machine joins the list, because GetFSM searches by it.
  machine->SetId(id);
  GWorld->AddFSM(machine.release());
  return GameValue(float(id));
}

} // namespace

GameValue FSMExecute(GameState *state, const GameValue &name) { return StartMissionFSM(*state, name, nullptr); }

GameValue FSMExecute(GameState *state, const GameValue &argument, const GameValue &name) {
  return StartMissionFSM(*state, name, &argument);
}

GameValue FSMGetVariable(GameState *, const GameValue &handle, const GameValue &name) {
  FSMScriptedMission *machine = MissionFSMOf(handle);
  GameVarSpace *vars = machine ? machine->GetVars() : nullptr;
  GameValue value;
  if (!vars || !vars->VarGet(LowerVariableName(name).Data(), value)) return GameValue();
  return value;
}

GameValue FSMSetVariable(GameState *state, const GameValue &handle, const GameValue &assignment) {
  const GameArrayType &array = assignment.GetArray();
  // The operand is checked before the handle, so a malformed array is reported even when the
  // machine is unknown.
  if (!CheckArraySize(state, array, 2)) return GameValue();
  if (!CheckType(state, array[0], GameString)) return GameValue();
  FSMScriptedMission *machine = MissionFSMOf(handle);
  if (GameVarSpace *vars = machine ? machine->GetVars() : nullptr)
    vars->VarSet(LowerVariableName(array[0]).Data(), array[1]);
  return GameValue();
}
