/*
 * Turns script orders into group commands, radio messages or direct settings on AI brains. The
 * callbacks are thin: they call a shared worker, which first has GetValueUnits resolve the left
 * operand into a list of units and their one group. Move, stop, get out, follow and FSM orders
 * then fill a Command and pass it to UnitOrderGive, while fire, target and watch go through the
 * group's state and target calls. Watch and look can also act on a lone commander brain when there
 * is no group. The ready test looks at the other end, asking the subgroups whether a command is
 * still being carried.
 */
#include "lib/Commands/unitOrderCommands.hpp"

#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiRadioState.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Commands/gameSharedOperations.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Objects/objectScriptValue.hpp"

namespace {

using UnitOrderList = AIGroup::UnitList;

// The result of every order, carried out or not, so a script cannot tell from it whether anything
// happened.
GameValue UnitOrderNothing() { return GameValue(); }

// Gives a command built by a script order to the units: numbered from the
// group's counter and issued at once when silent, else sent by the group on
// its own radio channel (which numbers it the same way). The group copies
// what it keeps.
void UnitOrderGive(AIGroup *group, const UnitOrderList &units, Command &command, bool silent) {
  // Discretion and context are set here for all command orders, so a worker fills in only the
  // message, the destination and what its order adds.
  command._discretion = Command::Undefined;
  command._context = Command::CtxMission;
  if (silent) {
    // IssueCommand does not go through SendCommand, so the number has to be in the command before
    // the group gets it.
    command._id = group->NextCommandId();
    group->IssueCommand(command, units);
  } else {
    group->SendCommand(command, units, false);
  }
}

// The AI entity of an OBJECT operand; null for objNull and objects that are
// none.
EntityAI *UnitOrderEntityOf(const GameValue &value) { return CastToEntityAI(GetValueObject(value)); }

// The commander brain of the left operand's entity when it is an OBJECT
// (the orders that act on a unit without a group); null otherwise.
AIBrain *UnitOrderCommanderOf(const GameValue &units) {
  // An array stops here. If none of its elements names a unit with a group, watch and look do
  // nothing, while a single object may still be served through its commander.
  if (units.GetType() != GameObject) return nullptr;
  const EntityAI *entity = UnitOrderEntityOf(units);
  return entity ? entity->GetCommanderBrain() : nullptr;
}

void UnitOrderMove(GameState *state, const GameValue &units, const GameValue &position, bool silent) {
  // The units are resolved before the position is read, so a bad position is reported only when
  // there is somebody to order.
  UnitOrderList list;
  AIGroup *group = GetValueUnits(units, list);
  if (!group) return;
  Vector3P destination;
  if (!GetValueWorldPosition(state, destination, position)) return;
  Command command;
  command._message = Command::Move;
  command._destination = destination;
  UnitOrderGive(group, list, command, silent);
}

void UnitOrderStop(const GameValue &units, bool silent) {
  UnitOrderList list;
  AIGroup *group = GetValueUnits(units, list);
  if (!group) return;
  Command command;
  command._message = Command::Stop;
  command._destination = Vector3P(0, 0, 0);
  UnitOrderGive(group, list, command, silent);
}

void UnitOrderGetOut(const GameValue &units, bool silent) {
  UnitOrderList list;
  AIGroup *group = GetValueUnits(units, list);
  if (!group) return;
  Command command;
  command._message = Command::GetOut;
  command._destination = Vector3P(0, 0, 0);
  command._joinToSubgroup = group->GetMainSubgroup();
  UnitOrderGive(group, list, command, silent);
}

// A right operand that is no AI entity ends the order silently; the two refusals further down are
// written to the log.
void UnitOrderFollow(const GameValue &units, const GameValue &unit, bool silent) {
  UnitOrderList list;
  AIGroup *group = GetValueUnits(units, list);
  if (!group) return;
  const EntityAI *entity = UnitOrderEntityOf(unit);
  if (!entity) return;
  AIBrain *brain = entity->GetCommanderBrain();
  AIUnit *followed = brain ? brain->GetUnit() : nullptr;
  // Reached without a commander brain and also with a brain that has no unit; both give the same
  // log line.
  if (!followed) {
    LogDebugLine("Cannot follow empty vehicle");
    return;
  }
  // Without this test the command would name a subgroup that belongs to another group than the one
  // carrying it out.
  if (followed->GetGroup() != group) {
    LogDebugLine("Cannot follow unit from other group");
    return;
  }
  Command command;
  command._message = Command::Join;
  command._destination = Vector3P(0, 0, 0);
  command._joinToSubgroup = followed->GetSubgroup();
  UnitOrderGive(group, list, command, silent);
}

void UnitOrderFSM(GameState *state, const GameValue &units, const GameValue &params, bool silent) {
  UnitOrderList list;
  AIGroup *group = GetValueUnits(units, list);
  if (!group) return;
  const GameArrayType &array = params.GetArray();
  // All three elements are required even when there is no target: a script then passes objNull as
  // the last one, and the command goes out with an empty target link.
  if (!CheckArraySize(state, array, 3)) return;
  if (!CheckType(state, array[0], GameString)) return;
  Vector3P destination;
  if (!GetValueWorldPosition(state, destination, array[1])) return;
  Command command;
  command._message = Command::Scripted;
  command._destination = destination;
  // Anything but an AI entity leaves the command without a target.
  command._target = SoftLink<EntityAI>(UnitOrderEntityOf(array[2]));
  // A file name from a script: the state-machine loader applies the path
  // rules when it opens it.
  command._strParam = array[0].GetString();
  UnitOrderGive(group, list, command, silent);
}

void UnitOrderFire(const GameValue &units, const GameValue &target, bool silent) {
  UnitOrderList list;
  AIGroup *group = GetValueUnits(units, list);
  if (!group) return;
  // A null record is not filtered out, so the message is sent for objNull too.
  Target *record = GetLeaderTarget(group, UnitOrderEntityOf(target));
  group->SendState(new RadioMessageTarget(group, list, record, false, true, false), silent);
}

// Uses the same leader lookup as firing, but hands the record to the group's SendTarget instead of
// building a message here.
void UnitOrderTarget(const GameValue &units, const GameValue &target, bool silent) {
  UnitOrderList list;
  AIGroup *group = GetValueUnits(units, list);
  if (!group) return;
  Target *record = GetLeaderTarget(group, UnitOrderEntityOf(target));
  group->SendTarget(record, false, false, list, silent);
}

// What a watch, look or glance order asks for.
enum class UnitOrderWatchKind { None, Target, Position };

void UnitOrderWatch(GameState *state, const GameValue &units, const GameValue &what, bool silent) {
  UnitOrderList list;
  AIGroup *group = GetValueUnits(units, list);
  // The unit whose knowledge names the target: the group's leader, or the
  // commander of an object without a group, which is then set directly.
  AIBrain *deciding = nullptr;
  // With a group, deciding only supplies the knowledge used to find the target. Without one it is
  // also the brain that is set at the end.
  if (group) {
    deciding = group->Leader();
  } else {
    deciding = UnitOrderCommanderOf(units);
    if (!deciding) return;
  }
  UnitOrderWatchKind kind = UnitOrderWatchKind::None;
  Target *record = nullptr;
  Vector3P position(0, 0, 0);
  if (what.GetType() == GameObject) {
    // For objNull neither branch below applies, so the kind stays None and the watch is cleared. A
    // position that cannot be read returns instead and leaves the current watch alone.
    Object *object = GetValueObject(what);
    if (EntityAI *entity = CastToEntityAI(object)) {
      record = GetUnitTarget(deciding, entity);
      // An entity without a record is watched at the place it has now. That position is a plain
      // copy, so the watch does not follow the entity when it moves on.
      kind = record ? UnitOrderWatchKind::Target : UnitOrderWatchKind::Position;
      position = entity->GetPosition();
    } else if (object) {
      kind = UnitOrderWatchKind::Position;
      position = object->GetPosition();
    }
  } else {
    if (!GetValueWorldPosition(state, position, what)) return;
    kind = UnitOrderWatchKind::Position;
  }
  if (group) {
    RadioMessageState *message = nullptr;
    switch (kind) {
    case UnitOrderWatchKind::None: message = new RadioMessageWatchAuto(group, list); break;
    case UnitOrderWatchKind::Target: message = new RadioMessageWatchTgt(group, list, record); break;
    case UnitOrderWatchKind::Position: message = new RadioMessageWatchPos(group, list, position); break;
    }
    // Nothing here frees the message after it is handed over, so no pointer to it should be kept
    // or used past this call.
    group->SendState(message, silent);
    return;
  }
  // The silent flag plays no part without a group: there is no group radio to use, so doWatch and
  // commandWatch do the same here.
  switch (kind) {
  case UnitOrderWatchKind::None: deciding->SetNoWatch(); break;
  case UnitOrderWatchKind::Target: deciding->SetWatchTarget(record, false); break;
  case UnitOrderWatchKind::Position: deciding->SetWatchPosition(position, false); break;
  }
}

void UnitOrderLook(GameState *state, const GameValue &units, const GameValue &what, bool glance) {
  UnitOrderList list;
  AIGroup *group = GetValueUnits(units, list);
  AIBrain *deciding = group ? group->Leader() : UnitOrderCommanderOf(units);
  // Also ends the order for a group that has no leader, even though units were found.
  if (!deciding) return;
  // Clearing is a null target.
  bool atTarget = false;
  Target *record = nullptr;
  Vector3P position(0, 0, 0);
  if (what.GetType() == GameObject) {
    Object *object = GetValueObject(what);
    EntityAI *entity = CastToEntityAI(object);
    if (!object) {
      // The record is still null at this point, so apply passes a null target on and thereby
      // clears the look.
      atTarget = true;
    } else if (entity) {
      // The watch order only looks for an existing record; this one asks the brain to add the
      // entity. If that yields no record, atTarget stays false and the units look at the entity's
      // current position.
      record = deciding->AddTarget(entity, 4.0f, 4.0f, 0.0f);
      atTarget = record != nullptr;
      position = entity->GetPosition();
    } else {
      position = object->GetPosition();
    }
  } else if (!GetValueWorldPosition(state, position, what)) {
    return;
  }
  auto apply = [&](AIBrain *brain) {
    if (atTarget) brain->SetWatchTarget(record, glance);
    else brain->SetWatchPosition(position, glance);
  };
  if (!group) {
    apply(deciding);
    return;
  }
  // The record or position was worked out once from the leader and is shared by all listed units.
  // A link that has become null is skipped.
  for (int i = 0; i < list.Size(); ++i)
    if (AIUnit *unit = list[i].GetLink()) apply(unit);
}

} // namespace

// ---- collecting the units ----

AIGroup *GetValueUnits(const GameValue &value, AutoArray<LLink<AIUnit>> &units) {
  // Cleared before any return, so a null answer comes with an empty list even if the caller passes
  // a used one.
  units.Clear();
  if (value.GetType() == GameObject) {
    AIUnit *unit = GetValueUnit(value);
    AIGroup *group = unit ? unit->GetGroup() : nullptr;
    if (!group) return nullptr;
    units.Add(LLink<AIUnit>(unit));
    return group;
  }
  AIGroup *group = nullptr;
  const GameArrayType &array = value.GetArray();
  for (int i = 0; i < array.Size(); ++i) {
    // Tested before the unit lookup, so numbers and strings are passed over quietly; nested arrays
    // are skipped too, not unpacked.
    if (array[i].GetType() != GameObject) continue;
    AIUnit *unit = GetValueUnit(array[i]);
    AIGroup *own = unit ? unit->GetGroup() : nullptr;
    if (!own) continue;
    // The first unit with a group fixes the group. With a1 and a2 in group A and b1 in group B,
    // [5, a1, b1, a2, a1] answers A with a1, a2, a1, and putting b1 first would answer B with b1
    // alone.
    if (!group) group = own;
    else if (own != group) continue;
    units.Add(LLink<AIUnit>(unit));
  }
  // Non-null exactly when at least one unit was added, which is why callers test only the group
  // and not the list size.
  return group;
}

// ---- commands carried out by subgroups ----

GameValue VehDoMove(GameState *state, const GameValue &units, const GameValue &position) {
  // The last argument true selects the silent form in the do callbacks, and false the radio form
  // in the command callbacks.
  UnitOrderMove(state, units, position, true);
  return UnitOrderNothing();
}

GameValue VehCommandMove(GameState *state, const GameValue &units, const GameValue &position) {
  UnitOrderMove(state, units, position, false);
  return UnitOrderNothing();
}

GameValue VehDoStop(GameState *, const GameValue &units) {
  UnitOrderStop(units, true);
  return UnitOrderNothing();
}

GameValue VehCommandStop(GameState *, const GameValue &units) {
  UnitOrderStop(units, false);
  return UnitOrderNothing();
}

GameValue VehDoGetOut(GameState *, const GameValue &units) {
  UnitOrderGetOut(units, true);
  return UnitOrderNothing();
}

GameValue VehCommandGetOut(GameState *, const GameValue &units) {
  UnitOrderGetOut(units, false);
  return UnitOrderNothing();
}

GameValue VehDoFollow(GameState *, const GameValue &units, const GameValue &unit) {
  UnitOrderFollow(units, unit, true);
  return UnitOrderNothing();
}

GameValue VehCommandFollow(GameState *, const GameValue &units, const GameValue &unit) {
  UnitOrderFollow(units, unit, false);
  return UnitOrderNothing();
}

// The state is passed on because the worker has array elements to check and errors to report; stop
// and get out have no such operand.
GameValue VehDoFSM(GameState *state, const GameValue &units, const GameValue &params) {
  UnitOrderFSM(state, units, params, true);
  return UnitOrderNothing();
}

GameValue VehCommandFSM(GameState *state, const GameValue &units, const GameValue &params) {
  UnitOrderFSM(state, units, params, false);
  return UnitOrderNothing();
}

// ---- standing orders ----

GameValue VehDoFire(GameState *, const GameValue &units, const GameValue &target) {
  UnitOrderFire(units, target, true);
  return UnitOrderNothing();
}

GameValue VehCommandFire(GameState *, const GameValue &units, const GameValue &target) {
  UnitOrderFire(units, target, false);
  return UnitOrderNothing();
}

GameValue VehDoTarget(GameState *, const GameValue &units, const GameValue &target) {
  UnitOrderTarget(units, target, true);
  return UnitOrderNothing();
}

GameValue VehCommandTarget(GameState *, const GameValue &units, const GameValue &target) {
  UnitOrderTarget(units, target, false);
  return UnitOrderNothing();
}

GameValue VehDoWatch(GameState *state, const GameValue &units, const GameValue &what) {
  UnitOrderWatch(state, units, what, true);
  return UnitOrderNothing();
}

GameValue VehCommandWatch(GameState *state, const GameValue &units, const GameValue &what) {
  UnitOrderWatch(state, units, what, false);
  return UnitOrderNothing();
}

GameValue VehLookAt(GameState *state, const GameValue &units, const GameValue &what) {
  // The last argument here is the glance flag, not the silent one. Both callbacks set the brains
  // directly, so there is no radio form to choose.
  UnitOrderLook(state, units, what, false);
  return UnitOrderNothing();
}

GameValue VehGlanceAt(GameState *state, const GameValue &units, const GameValue &what) {
  UnitOrderLook(state, units, what, true);
  return UnitOrderNothing();
}

// ---- the ready test ----

GameValue VehDone(GameState *, const GameValue &units) {
  UnitOrderList list;
  if (!GetValueUnits(units, list)) return GameValue(true);
  for (int i = 0; i < list.Size(); ++i) {
    AIUnit *unit = list[i].GetLink();
    const AISubgroup *subgroup = unit ? unit->GetSubgroup() : nullptr;
    // Only a listed leader can make the answer false. If a2 follows a1 in a subgroup that has a
    // command, [a2] is ready while [a1] and [a1, a2] are not.
    if (subgroup && subgroup->Leader() == unit && subgroup->HasCommand()) return GameValue(false);
  }
  return GameValue(true);
}
