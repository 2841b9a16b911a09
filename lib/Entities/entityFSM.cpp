// The entity's state machines: the function lookups of Entity, the named
// functions the machines call, the machine slots and the script texts.
#include <cfloat>

#include "El/Evaluator/gameState.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/errorCapture.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Buildings/fsmEntity.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr const char *FsmScriptValueExpression = "value.GetType() == GameBool || value.GetType() == GameScalar";
constexpr int FsmScriptValueLine = 0;
constexpr const char *FsmNoMachineInSlot = "Cannot delete FSM, no FSM in slot";

// Pairs a name with the Entity member that a machine calls for it.
struct FsmConditionEntry {
  const char *name;
  FSMEntityMemberCondition<Entity>::Member member;
};
struct FsmActionEntry {
  const char *name;
  FSMEntityMemberAction<Entity>::Member member;
};

// Names are compared without regard to case. A new condition needs an entry here, or
// NewFSMCondition reports it as unknown and returns null.
constexpr FsmConditionEntry FsmConditionTable[] = {
    {"true", &Entity::FSMConditionTrue},
    {"false", &Entity::FSMConditionFalse},
    {"const", &Entity::FSMConditionConst},
    {"fsmFinished", &Entity::FSMConditionFinished},
};
constexpr FsmActionEntry FsmEnterTable[] = {
    {"nothing", &Entity::FSMActionNothing},
    {"createFSM", &Entity::FSMActionCreate},
    {"deleteFSM", &Entity::FSMActionDelete},
};
// Carries the same names as the enter table, but createFSM and deleteFSM lead to the exit
// variants, so one name acts differently by the table it is looked up in.
constexpr FsmActionEntry FsmExitTable[] = {
    {"nothing", &Entity::FSMActionNothing},
    {"createFSM", &Entity::FSMActionCreateExit},
    {"deleteFSM", &Entity::FSMActionDeleteExit},
};

// The format must take two strings, in this order: the joined report stack, then the unknown name.
void FsmReportUnknown(const char *format, const char *name) {
  RString context;
  ReportStack().Join(context);
  LogReportLine(format, context.Data(), name);
}

// Each match allocates a new function object for the caller; an unknown name is reported and gives
// null. The table size is deduced, so tables of different lengths share this search.
template <size_t N>
FSMEntityActionFunc *FsmFindAction(const FsmActionEntry (&table)[N], const char *name) {
  for (const FsmActionEntry &entry : table)
    if (stricmp(entry.name, name) == 0) return new FSMEntityMemberAction<Entity>(entry.member);
  FsmReportUnknown(FSMEntitySource::UnknownAction, name);
  return nullptr;
}

// The slot or list index a parameter names.
int FsmParameterIndex(float parameter) { return RoundToInt(parameter); }

// Runs the statements or evaluates the expression after the prefix with a
// fresh local space holding "_this".
GameValue FsmRunScript(Entity *entity, const RString &text, bool evaluate) {
  GameState &state = GlobalGameState();
  // Declared outside the context because the state holds its address until EndContext.
  GameVarSpace variables;
  state.BeginContext(&variables);
  state.VarSetLocal("_this", ObjectScriptValue(entity));
  GameDataNamespace *mission = GWorld ? GWorld->GetMissionNamespace() : nullptr;
  // Skipping the prefix is valid only for a text that passed IsFSMScriptText, which both callers
  // check first. The pointer leads into the text, so that must live through the run.
  const char *code = text.Data() + FSMEntitySource::ScriptPrefixLength;
  GameValue value;
  // Only evaluation fills the value; after running statements it is returned as constructed.
  if (evaluate) value = state.Evaluate(code, nullptr, mission);
  else state.Execute(code, nullptr, mission);
  state.EndContext();
  return value;
}

} // namespace

FSMEntityConditionFunc *Entity::NewFSMCondition(const char *name) {
  for (const FsmConditionEntry &entry : FsmConditionTable)
    if (stricmp(entry.name, name) == 0) return new FSMEntityMemberCondition<Entity>(entry.member);
  FsmReportUnknown(FSMEntitySource::UnknownCondition, name);
  return nullptr;
}

FSMEntityActionFunc *Entity::NewFSMEnterAction(const char *name) { return FsmFindAction(FsmEnterTable, name); }
FSMEntityActionFunc *Entity::NewFSMExitAction(const char *name) { return FsmFindAction(FsmExitTable, name); }

// The first parameter is the result itself; without parameters it is 0.
float Entity::FSMConditionConst(FSMEntity *, const float *params, int count) const {
  return count > 0 ? params[0] : 0.0f;
}

// An empty slot counts as finished: with parameter 2 the result is 1 once slot 2 holds no machine,
// and 0 while it does. Without a parameter the result is 0.
float Entity::FSMConditionFinished(FSMEntity *, const float *params, int count) const {
  if (count < 1) return 0;
  return GetFSMSlot(FsmParameterIndex(params[0])) ? 0.0f : 1.0f;
}

// Takes the slot and then the index into the type's state machines. Everything is checked before
// the slot list grows, so a refused call changes nothing. Slot 3 on an empty list makes four
// entries, the first three null.
void Entity::FSMActionCreate(FSMEntity *, const float *params, int count) {
  if (count < 2) return;
  const int slot = FsmParameterIndex(params[0]);
  const int index = FsmParameterIndex(params[1]);
  const EntityType *type = GetEntityType();
  if (slot < 0 || !type || index < 0 || index >= type->GetStateMachines().Size()) return;
  while (_fsmSlots.Size() <= slot) _fsmSlots.Add(nullptr);
  FSMEntityType *wanted = type->GetStateMachines()[index];
  FSMEntity *previous = _fsmSlots[slot];
  // A machine of the wanted type is left in place with its current state, so repeating the action
  // does not restart it.
  if (previous && previous->GetType() == wanted) return;
  // The new machine is stored before the old one is disposed of, so the slot never points to a
  // disposed machine.
  _fsmSlots[slot] = new FSMEntity(wanted);
  FSMEntity::Dispose(previous);
}

// An empty slot is logged and otherwise left alone.
void Entity::FSMActionDelete(FSMEntity *, const float *params, int count) {
  if (count < 1) return;
  const int slot = FsmParameterIndex(params[0]);
  FSMEntity *machine = GetFSMSlot(slot);
  if (!machine) {
    LogReportLine("%s", FsmNoMachineInSlot);
    return;
  }
  // Cleared before the disposal, so that nothing reached from there finds the old machine in its
  // slot.
  _fsmSlots[slot] = nullptr;
  FSMEntity::Dispose(machine);
}

// A text that is not marked as a script is ignored without a report.
void Entity::RunFSMScript(const RString &text) {
  if (!IsFSMScriptText(text.Data())) return;
  FsmRunScript(this, text, false);
}

// A text without the script mark gives -FLT_MAX, the lowest finite float, which sets it apart from
// ordinary results. A script is expected to yield a bool or a number; other types raise the
// assertion.
float Entity::EvaluateFSMScript(const RString &text) {
  if (!IsFSMScriptText(text.Data())) return -FLT_MAX;
  const GameValue value = FsmRunScript(this, text, true);
  if (!(value.GetType() == GameBool || value.GetType() == GameScalar))
    FailedAssertion(EntitySource::File, FsmScriptValueLine, FsmScriptValueExpression);
  return value.GetScalar();
}
