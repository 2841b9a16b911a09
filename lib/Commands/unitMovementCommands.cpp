/*
 * Callbacks that read or change how one entity drives, targets and hides. The left operand is
 * turned into an entity, a full entity or a crew brain by small casting helpers that yield null on
 * a mismatch, and a null leads to a neutral result instead of an error. The setters read their
 * operands first and touch the brain last, so a rejected operand leaves the earlier order in
 * force. State lives in the brains and entities, not here: what moveTo stores in a brain is what
 * moveToCompleted and expectedDestination later read from it.
 */
#include "lib/Commands/unitMovementCommands.hpp"

#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Commands/gameSharedOperations.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportRadio.hpp"
#include "lib/World/worldLineScript.hpp"

namespace src = UnitMovementSource;

// The extern declaration carries no size, so the -1 entry marks the end of the table; new modes
// belong above it.
const EnumNameEntry ScriptSpeedModeNames[] = {{SpeedModeAuto, "AUTO"},
                                              {SpeedModeSlow, "SLOW"},
                                              {SpeedModeNormal, "NORMAL"},
                                              {SpeedModeFast, "FAST"},
                                              {-1, RStringB()}};

namespace {

EntityAI *MovementEntityOf(const GameValue &value) { return CastToEntityAI(GetValueObject(value)); }
EntityAIFull *MovementFullEntityOf(const GameValue &value) { return CastToEntityAIFull(GetValueObject(value)); }

// Driving orders go to the driver brain, while questions of control and targets go to the
// commander brain. In a vehicle with several crew members these can be different people, so the
// two helpers are not interchangeable.
AIBrain *MovementDriverBrainOf(const GameValue &value) {
  EntityAI *entity = MovementEntityOf(value);
  return entity ? entity->GetDriverBrain() : nullptr;
}
AIBrain *MovementCommanderBrainOf(const GameValue &value) {
  EntityAI *entity = MovementEntityOf(value);
  return entity ? entity->GetCommanderBrain() : nullptr;
}

// A speed from a script: a number that is not one would fail every
// comparison of the driving code, so it counts as 0 (no limit).
float MovementScriptSpeed(float speed) { return std::isnan(speed) ? 0.0f : speed; }

GameValue MovementScriptPosition(const Vector3P &position) {
  GameArrayType array;
  SetValuePosition(position, array);
  return GameValue(array);
}

// Three elements even when there is no answer, so a script can index the result of getHideFrom
// without testing its size.
GameValue MovementZeros() {
  GameArrayType array;
  for (int i = 0; i < 3; ++i) array.Add(GameValue(0.0f));
  return GameValue(array);
}

// A null of object type, not an empty GameValue, so that a search which finds nothing still gives
// the script an object value to test.
GameValue MovementNoObject() { return CreateGameObject(nullptr); }

// An operand element that must be an array, or else an object (both
// mismatches reported); true when it is one of them.
bool MovementIsArrayOrObject(GameState *state, const GameValue &value) {
  return CheckType(state, value, GameArray) || CheckType(state, value, GameObject);
}

// The fire commands are given to the gunner.
bool MovementIsFireCommand(int32_t command) {
  return command == SCFire || command == SCCeaseFire || command == SCKeyFire || command == SCManualFire ||
         command == SCCancelManualFire;
}

} // namespace

// Only the commander brain is asked: a player whose brain is not that one does not make the result
// true.
GameValue ObjIsPlayer(GameState *, const GameValue &object) {
  const AIBrain *brain = MovementCommanderBrainOf(object);
  return GameValue(brain && brain->IsAnyPlayer());
}

GameValue ObjGetPrecision(GameState *, const GameValue &object) {
  const EntityAI *entity = MovementEntityOf(object);
  const EntityAIType *type = entity ? entity->GetAIType() : nullptr;
  return GameValue(type ? type->GetPrecisionValue() : 0.0f);
}

GameValue AgentMoveTo(GameState *state, const GameValue &object, const GameValue &position) {
  AIBrain *brain = MovementDriverBrainOf(object);
  if (!brain) return GameValue();
  Vector3P wanted;
  if (!GetValueWorldPosition(state, wanted, position)) return GameValue();
  // AgentIsMoveToCompleted reads BrainOK as arrived. Without this step a script that polls right
  // after moveTo could take the previous arrival for the end of the new move. Brains in another
  // state keep it.
  if (brain->GetState() == BrainOK) brain->SetState(BrainWait);
  brain->SetWantedPosition(wanted, 0.0f, LeaderPlanned, true);
  return GameValue();
}

// The three elements are checked before the brain is touched, so a bad last element keeps the old
// destination. An entity without a driver brain still has its array checked and errors reported,
// but nothing is set.
GameValue VehSetDestination(GameState *state, const GameValue &object, const GameValue &destination) {
  EntityAI *entity = MovementEntityOf(object);
  if (!entity) return GameValue();
  const GameArrayType &array = destination.GetArray();
  if (!CheckArraySize(state, array, 3)) return GameValue();
  Vector3P position;
  if (!GetValueWorldPosition(state, position, array[0]) || !CheckType(state, array[1], GameString))
    return GameValue();
  const RString name = array[1].GetString();
  const char *modeName = name.Data() ? name.Data() : "";
  int32_t mode = GetEnumValue(PlanningModeNames, modeName);
  if (mode == EnumValueNotFound) {
    // The name is the script's: an argument of the fixed line, never its
    // format.
    LogDebugLine("%s: setDestination: wrong planning mode '%s'", entity->GetDebugName().Data(), modeName);
    mode = DoNotPlan;
  }
  // This check follows the mode lookup, so an array with both an unknown mode and a third element
  // that is no bool logs the mode and then changes nothing.
  if (!CheckType(state, array[2], GameBool)) return GameValue();
  // SetWantedPosition takes the precision along with the rest, so the current value is read back
  // and passed in again; moveTo passes 0 instead.
  if (AIBrain *driver = entity->GetDriverBrain())
    driver->SetWantedPosition(position, driver->GetWantedPrecision(), mode, array[2].GetBool());
  return GameValue();
}

GameValue AgentIsMoveToCompleted(GameState *, const GameValue &object) {
  const AIBrain *brain = MovementDriverBrainOf(object);
  // No driver brain counts as completed, so a script waiting in a loop for this value does not
  // wait forever on an object that cannot drive.
  return GameValue(!brain || brain->GetState() == BrainOK);
}

// The left operand controls and the right one is controlled. Without a commander brain on the
// right nothing happens; without one on the left a null person is still passed on, so objNull on
// the left ends the control.
GameValue ObjRemoteControl(GameState *, const GameValue &controller, const GameValue &unit) {
  const AIBrain *controlling = MovementCommanderBrainOf(controller);
  AIBrain *controlled = MovementCommanderBrainOf(unit);
  if (controlled) controlled->SetRemoteControlled(controlling ? controlling->GetPerson() : nullptr);
  return GameValue();
}

GameValue ObjLimitSpeed(GameState *, const GameValue &object, const GameValue &speed) {
  // Takes km/h and stores m/s: 36 becomes 36 * 0.2777778, about 10. The test for NaN may follow
  // the multiplication because NaN stays NaN through it.
  if (EntityAI *entity = MovementEntityOf(object)) entity->SetLimitSpeed(MovementScriptSpeed(speed.GetScalar() * src::KmhToMs));
  return GameValue();
}

GameValue VehForceSpeed(GameState *, const GameValue &object, const GameValue &speed) {
  // No conversion, unlike limitSpeed: 36 is stored as 36. Negative numbers pass unchanged, since
  // only NaN is replaced.
  if (AIBrain *brain = MovementDriverBrainOf(object)) brain->SetForcedSpeed(MovementScriptSpeed(speed.GetScalar()));
  return GameValue();
}

GameValue VehGetExpectedDestination(GameState *, const GameValue &object) {
  AIBrain *brain = MovementDriverBrainOf(object);
  // An empty array, not three placeholder elements, so a script has to test the size before it
  // indexes the result.
  if (!brain) return GameValue(GameArrayType());
  bool forced = false;
  const Vector3P position = brain->GetExpectedDestination(forced);
  const RStringB &mode = GetEnumName(PlanningModeNames, brain->GetPlanningMode());
  GameArrayType result;
  result.Add(MovementScriptPosition(position));
  result.Add(GameValue(mode.GetLength() > 0 ? mode.Data() : ""));
  result.Add(GameValue(forced));
  return GameValue(result);
}

GameValue VehGetSpeed(GameState *, const GameValue &object, const GameValue &mode) {
  const EntityAI *entity = MovementEntityOf(object);
  const EntityAIType *type = entity ? entity->GetAIType() : nullptr;
  if (!type) return GameValue(-1.0f);
  const float full = type->GetMaxSpeed() * src::KmhToMs;
  const RString name = mode.GetString();
  // For a type maximum of 100, full is about 27.8, which gives 6.1 for SLOW, 16.7 for NORMAL and
  // 27.8 for FAST. AUTO is in the table but has no case of its own, so it ends in the default like
  // an unknown name.
  switch (GetEnumValue(ScriptSpeedModeNames, name.Data() ? name.Data() : "")) {
  case SpeedModeSlow: return GameValue(full * 0.22f);
  case SpeedModeNormal: return GameValue(full * 0.6f);
  case SpeedModeFast: return GameValue(full * 1.0f);
  default: return GameValue(-1.0f);
  }
}

// The search is centred on the given point, not on the entity. The entity is tested first, so a
// bad position is reported only when there is an entity to search for.
GameValue VehFindNearestEnemy(GameState *state, const GameValue &object, const GameValue &position) {
  const EntityAIFull *entity = MovementFullEntityOf(object);
  if (!entity) return MovementNoObject();
  Vector3P point;
  if (!GetValueWorldPosition(state, point, position)) return MovementNoObject();
  const Target *enemy = entity->FindNearestEnemy(point);
  return CreateGameObject(enemy ? enemy->GetObject() : nullptr);
}

GameValue VehGetHideFrom(GameState *, const GameValue &object, const GameValue &enemy) {
  EntityAIFull *entity = MovementFullEntityOf(object);
  if (!entity) return MovementZeros();
  AIBrain *brain = entity->GetCommanderBrain();
  Object *enemyObject = GetValueObject(enemy);
  if (!enemyObject) {
    const EntityAIType *type = entity->GetAIType();
    // A maximum of 50 gives about 278 m. A maximum of 2 gives 11 and is raised to 20, 100 gives
    // 556 and is cut to 500, and a missing type counts as 0 and so gives 20.
    float distance = (type ? type->GetMaxSpeed() : 0.0f) * src::HideDistancePerKmh;
    if (distance < src::MinHideDistance) distance = src::MinHideDistance;
    if (distance > src::MaxHideDistance) distance = src::MaxHideDistance;
    AIUnit *unit = brain ? brain->GetUnit() : nullptr;
    const AISubgroup *subgroup = unit ? unit->GetSubgroup() : nullptr;
    // The brain, unit and subgroup are optional in this branch; when one is missing, the entity's
    // own facing is used.
    const Vector3P direction = subgroup ? subgroup->GetDirection() : entity->Transform().Direction();
    return MovementScriptPosition(entity->GetWorldPosition() + direction * distance);
  }
  const EntityAI *enemyEntity = CastToEntityAI(enemyObject);
  // With an enemy given the brain is required, because the answer comes from its knowledge and not
  // from where the enemy really is. An enemy without an active record therefore yields zeros.
  if (!brain || !enemyEntity) return MovementZeros();
  const Target *record = brain->FindActiveTarget(enemyEntity);
  if (!record) return MovementZeros();
  return MovementScriptPosition(record->GetEstimatedPosition(brain));
}

GameValue VehFindCover(GameState *state, const GameValue &object, const GameValue &array) {
  const EntityAIFull *entity = MovementFullEntityOf(object);
  if (!entity) return MovementNoObject();
  const GameArrayType &items = array.GetArray();
  const int count = items.Size();
  // Three is a minimum here, whereas setHideBehind wants exactly two. Elements from index 3 on are
  // read only where count shows that they exist.
  if (count < 3) {
    state->SetError(EvalDim, count, 3);
    return MovementNoObject();
  }
  // The operands are checked as the command will read them; nothing uses
  // them yet.
  Vector3P position, hidePosition, visibilityPosition;
  if (!MovementIsArrayOrObject(state, items[0])) return MovementNoObject();
  if (!GetValueWorldPosition(state, position, items[0])) return MovementNoObject();
  if (!MovementIsArrayOrObject(state, items[1])) return MovementNoObject();
  if (!GetValueWorldPosition(state, hidePosition, items[1])) return MovementNoObject();
  if (count > 4) {
    if (!CheckType(state, items[4], GameArray)) return MovementNoObject();
    if (!GetValueWorldPosition(state, visibilityPosition, items[4])) return MovementNoObject();
    if (count > 5 && !GetValueObject(items[5])) return MovementNoObject();
  }
  // Tested after the optional elements, so when both this one and the visibility position are
  // wrong, the script gets the error for the position.
  if (!CheckType(state, items[2], GameScalar)) return MovementNoObject();
  if (count == 4 && !CheckType(state, items[3], GameScalar)) return MovementNoObject();
  // Reached only when the checks above have passed; a rejected call returns the same objNull but
  // leaves no such line in the log.
  LogReportLine(src::FindCoverMessage, entity->GetDebugName().Data());
  return MovementNoObject();
}

GameValue VehSetHideBehind(GameState *state, const GameValue &object, const GameValue &array) {
  const EntityAIFull *entity = MovementFullEntityOf(object);
  if (!entity) return GameValue();
  const GameArrayType &items = array.GetArray();
  if (items.Size() != 2) {
    state->SetError(EvalDim, items.Size(), 2);
    return GameValue();
  }
  // When the first element names no object the second is not looked at, so [objNull, 5] goes
  // straight to the report.
  if (GetValueObject(items[0])) {
    Vector3P hidePosition;
    if (!CheckType(state, items[1], GameArray) || !GetValueWorldPosition(state, hidePosition, items[1]))
      return GameValue();
  }
  LogReportLine(src::SetHideBehindMessage, entity->GetDebugName().Data());
  return GameValue();
}

GameValue ObjIsHidden(GameState *, const GameValue &object) {
  const EntityAIFull *entity = MovementFullEntityOf(object);
  return GameValue(entity && entity->IsHidden());
}

GameValue VehGetAssignedTarget(GameState *, const GameValue &object) {
  const EntityAIFull *entity = MovementFullEntityOf(object);
  const AIBrain *brain = entity ? entity->GetCommanderBrain() : nullptr;
  const Target *target = brain ? brain->GetTargetAssigned() : nullptr;
  return CreateGameObject(target ? target->GetObject() : nullptr);
}

GameValue VehGetAnimationState(GameState *, const GameValue &object) {
  const EntityAI *entity = MovementEntityOf(object);
  const RString name = entity ? entity->GetCurrentMoveName() : RString();
  return GameValue(name.Data() ? name.Data() : "");
}

GameValue VehSendSimpleCommand(GameState *, const GameValue &vehicle, const GameValue &command) {
  auto *transport = dynamic_cast<Transport *>(GetValueObject(vehicle));
  if (!transport) return GameValue();
  const RString name = command.GetString();
  const int32_t value = GetEnumValue(SimpleCommandNames(), name.Data() ? name.Data() : "");
  // Only values from 0 to SCCount - 1 may reach the cast to SimpleCommand below; any other name
  // ends here silently.
  if (value < 0 || value >= SCCount) return GameValue();
  // There is no fallback between the seats: a fire command without a gunner brain is dropped, not
  // given to the driver.
  const AIBrain *brain = MovementIsFireCommand(value) ? transport->GetGunnerBrain() : transport->GetDriverBrain();
  auto *person = brain ? dynamic_cast<Person *>(brain->GetPerson()) : nullptr;
  if (!person) return GameValue();
  transport->SendSimpleCommand(person, static_cast<SimpleCommand>(value));
  return GameValue();
}
