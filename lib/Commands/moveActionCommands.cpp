// Actions, attachment, life states, AI features, stop flags, landing,
// scripted placement and target ages for scripts.
#include "lib/Commands/moveActionCommands.hpp"

#include <cmath>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Commands/gameSharedOperations.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/vehicleCreation.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/Mission/arcadeTemplate.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/AirVehicles/planeOrHeli.hpp"
#include "lib/AirVehicles/stopMode.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/world.hpp"

// The enum value of the name is the index into the table, so the order of Seconds must follow the
// enum: value 4 gives 1800 seconds, half an hour. A result outside the eight entries gives 0, the
// same as the first age.
float TargetAgeSeconds(const char *name) {
  // Seconds by age; "UNKNOWN" counts as the oldest named age.
  static constexpr float Seconds[] = {0, 300, 600, 900, 1800, 3600, 7200, 7200};
  const int32_t age = GetEnumValue(ArcadeUnitAgeNames, name);
  return age >= 0 && age < int32_t(sizeof(Seconds) / sizeof(Seconds[0])) ? Seconds[age] : 0.0f;
}

namespace moveactioncmd {

// The sides whose centres learn target ages, in this order.
constexpr int TargetAgeSides[] = {TWest, TEast, TGuerrila, TCivilian};
// The answer a unit that comes round gives its group.
constexpr int AnswerConscious = 9;

Person *PersonOf(const GameValue &value) { return CastToPerson(GetValueObject(value)); }

// The life state and AI feature commands all go through this brain, so an object that is no
// EntityAI or has no commander brain makes them do nothing or answer "".
AIBrain *CommanderOf(const GameValue &value) {
  EntityAI *entity = CastToEntityAI(GetValueObject(value));
  return entity ? entity->GetCommanderBrain() : nullptr;
}

RStringB ActionOf(const GameValue &action) { return RStringB(action.GetString()); }

// Whether the target is the object or hangs on it through its parents.
bool HangsOn(const Object *target, const Object *object) {
  // The walk starts at the target itself, so attaching an object to itself counts as a loop too.
  // If C hangs on B and B on A, attaching A to C visits C, B and A and answers true.
  for (const Object *ancestor = target; ancestor; ancestor = ancestor->GetAttachedTo())
    if (ancestor == object) return true;
  return false;
}

// The index of the named point in the memory level of the target's model;
// -1 for no name, no model, no memory level or no such point.
int MemoryPointOf(const Object &target, const RString &name) {
  // An empty name is answered before the model is looked at. The caller treats -1 as no point, so
  // a misspelt point name attaches without an error.
  if (!name.Data() || !*name.Data()) return -1;
  const LODShapeWithShadow *shape = target.GetShape();
  const int level = shape ? shape->FindMemoryLevel() : -1;
  return level >= 0 ? shape->PointIndex(level, name.Data()) : -1;
}

GameValue ChangeDisabledAI(const GameValue &object, const GameValue &feature, bool disable) {
  AIBrain *brain = CommanderOf(object);
  if (!brain) return GameValue();
  const int32_t bits = GetEnumValue(DisabledAINames, feature.GetString().Data());
  if (bits == EnumValueNotFound) return GameValue();
  // The value is a set of bits in which 1 means disabled, and the other bits are kept: with 5 set,
  // disabling 2 gives 7, and enabling 4 gives 5 & ~4 = 1.
  brain->SetDisabledAI(disable ? brain->GetDisabledAI() | bits : brain->GetDisabledAI() & ~bits);
  return GameValue();
}

// A creator of 0 means that the object has no network identity, so a message could not name it to
// other machines.
bool IsNetworked(const Object &object) { return object.GetNetworkId().creator != 0; }

} // namespace moveactioncmd

namespace moveaction = moveactioncmd;

GameValue ObjPlayAction(GameState *, const GameValue &object, const GameValue &action) {
  if (Person *person = moveaction::PersonOf(object)) person->PlayAction(moveaction::ActionOf(action));
  return GameValue();
}

GameValue ObjPlayActionNow(GameState *, const GameValue &object, const GameValue &action) {
  if (Person *person = moveaction::PersonOf(object)) person->PlayActionNow(moveaction::ActionOf(action));
  return GameValue();
}

GameValue ObjSwitchAction(GameState *, const GameValue &object, const GameValue &action) {
  if (Person *person = moveaction::PersonOf(object)) person->SwitchAction(moveaction::ActionOf(action));
  return GameValue();
}

GameValue ObjGetMoveTime(GameState *, const GameValue &object) {
  const Person *person = moveaction::PersonOf(object);
  return GameValue(person ? person->GetMoveTime() : 0.0f);
}

GameValue ObjUseAudioTimeForMoves(GameState *, const GameValue &object, const GameValue &use) {
  if (Person *person = moveaction::PersonOf(object)) person->UseAudioTimeForMoves(use.GetBool());
  return GameValue();
}

// Attaches to a target as [target], [target, offset] or [target, offset, point name]. All operands
// are read and checked before the attachment changes, so an error leaves the object as it was.
GameValue ObjAttachTo(GameState *state, const GameValue &objectValue, const GameValue &operand) {
  Object *object = GetValueObject(objectValue);
  if (!object) return GameValue();
  const GameArrayType &array = operand.GetArray();
  if (array.Size() < 1 || array.Size() > 3) {
    state->SetError(EvalDim, array.Size(), 3);
    return GameValue();
  }
  Object *target = GetValueObject(array[0]);
  if (!target) return GameValue();
  Vector3P offset;
  if (array.Size() == 1) {
    // Without an offset the object keeps its present place relative to the target: its world
    // position is taken into the target's space. With an unrotated target at (100, 0, 100) and the
    // object at (103, 0, 100), the offset is (3, 0, 0).
    offset = target->GetInvTransform().FastTransform(object->GetPosition());
  } else {
    if (!GetValueVector(state, array[1], offset)) return GameValue();
    // An offset that is no finite number would enter the transform and the
    // network message.
    if (!std::isfinite(offset.X()) || !std::isfinite(offset.Y()) || !std::isfinite(offset.Z())) return GameValue();
  }
  RString pointName;
  if (array.Size() == 3) {
    if (!CheckType(state, array[2], GameString)) return GameValue();
    pointName = array[2].GetString();
  }
  const int memoryPoint = moveaction::MemoryPointOf(*target, pointName);
  Entity *entity = AsEntity(object);
  // An object that is no Entity has only the plain link to its parent: offset and point are not
  // used, and no message is sent.
  if (!entity) {
    object->AttachTo(Ref<Object>(target));
    return GameValue();
  }
  // A loop is refused (with its report) before anything changes.
  const bool loop = moveaction::HangsOn(target, object);
  entity->AttachTo(target, offset, memoryPoint);
  // Other machines are told only about an attachment that took effect here, so a refused loop or a
  // parent other than the target ends the command.
  if (loop || entity->GetAttachedTo() != target) return GameValue();
  // The message refers to both objects, so each needs a network identity.
  if (moveaction::IsNetworked(*object) && moveaction::IsNetworked(*target))
    NetworkManager::GetInstance().AttachObject(object, target, memoryPoint, offset, 0);
  return GameValue();
}

GameValue ObjDetach(GameState *, const GameValue &objectValue) {
  Object *object = GetValueObject(objectValue);
  Entity *entity = AsEntity(object);
  if (!entity) return GameValue();
  entity->Detach();
  NetworkManager::GetInstance().DetachObject(object);
  return GameValue();
}

GameValue ObjGetLifeState(GameState *, const GameValue &object) {
  const AIBrain *brain = moveaction::CommanderOf(object);
  if (!brain) return GameValue(RString(""));
  return GameValue(RString(GetEnumName(LifeStateNames, brain->GetLifeState()).Data()));
}

// Moves a brain between alive and unconscious on the machine where it is local. Other life states
// are left alone in both directions, so the command cannot revive the dead. Waking also gives back
// the group's lead to a leader who had lost it by passing out.
GameValue ObjSetUnconscious(GameState *, const GameValue &object, const GameValue &flag) {
  AIBrain *brain = moveaction::CommanderOf(object);
  if (!brain || !brain->IsAILocal()) return GameValue();
  if (flag.GetBool()) {
    if (brain->GetLifeState() == LifeAlive) brain->SetLifeState(LifeUnconscious);
    return GameValue();
  }
  if (brain->GetLifeState() != LifeUnconscious) return GameValue();
  brain->SetLifeState(LifeAlive);
  AIGroup *group = brain->GetGroup();
  AIUnit *unit = brain->GetUnit();
  // Only the brain that the group remembers as its unconscious leader goes on; for others, waking
  // ends here and no answer is sent.
  if (!group || !unit || group->GetUnconsciousLeader() != brain) return GameValue();
  // The memory of the unconscious leader is cleared before the lead is restored, and the network
  // messages below repeat the two steps in the same order.
  group->SetUnconsciousLeader(nullptr);
  group->SetLeader(brain);
  if (GWorld && GWorld->GetMode() == World::GModeNetware) {
    NetworkManager &network = NetworkManager::GetInstance();
    network.GroupSetUnconsciousLeader(nullptr, group);
    network.GroupSelectLeader(group, brain);
  }
  unit->SendAnswer(moveaction::AnswerConscious);
  return GameValue();
}

GameValue ObjStopped(GameState *, const GameValue &object) {
  const EntityAI *entity = CastToEntityAI(GetValueObject(object));
  return GameValue(entity ? entity->IsStopped() : false);
}

GameValue ObjStop(GameState *, const GameValue &object, const GameValue &flag) {
  // The nil test comes first, so a nil flag counts as false and GetBool is not called on it.
  if (EntityAI *entity = CastToEntityAI(GetValueObject(object))) entity->SetStopped(!flag.IsNil() && flag.GetBool());
  return GameValue();
}

GameValue ObjDisableAI(GameState *, const GameValue &object, const GameValue &feature) {
  return moveaction::ChangeDisabledAI(object, feature, true);
}

GameValue ObjEnableAI(GameState *, const GameValue &object, const GameValue &feature) {
  return moveaction::ChangeDisabledAI(object, feature, false);
}

GameValue ObjLand(GameState *, const GameValue &object, const GameValue &modeName) {
  auto *vehicle = dynamic_cast<Transport *>(GetValueObject(object));
  if (!vehicle) return GameValue();
  int32_t mode = GetEnumValue(LandModeNames(), modeName.GetString().Data());
  // An unknown mode name is no error: the vehicle is told to land in the ordinary way.
  if (mode == EnumValueNotFound) mode = LMLand;
  vehicle->Land(mode);
  return GameValue();
}

GameValue ObjGetLandResult(GameState *, const GameValue &object) {
  const auto *aircraft = dynamic_cast<const PlaneOrHeli *>(GetValueObject(object));
  if (!aircraft) return GameValue(RString(""));
  return GameValue(RString(GetEnumName(StopResultNames(), aircraft->GetPilotStopResult()).Data()));
}

GameValue VehSetPosition(GameState *state, const GameValue &objectValue, const GameValue &operand) {
  Entity *entity = AsEntity(GetValueObject(objectValue));
  if (!entity) return GameValue();
  const GameArrayType &array = operand.GetArray();
  if (array.Size() != 3 && array.Size() != 4) {
    // Three and four elements are both accepted; the error names the larger count.
    state->SetError(EvalDim, array.Size(), 4);
    return GameValue();
  }
  int32_t special = CVSNone;
  if (array.Size() == 4) {
    if (!CheckType(state, array[3], GameString)) return GameValue();
    special = GetEnumValue(ArcadeUnitSpecialNames, array[3].GetString().Data());
  }
  Vector3P position;
  // The position is worked out from the first three elements, and a failure leaves the entity
  // where it is.
  if (!PlaceRandomly(state, array[0], array[1], array[2], position)) return GameValue();
  if (special == CVSFly) {
    const EntityAI *ai = CastToEntityAI(entity);
    const EntityType *air = GWorld ? GWorld->GetAirType() : nullptr;
    // The fly option matters only for an entity whose type derives from the world's air type. Its
    // flying height is added to the placed height, so 20 with a flying height of 100 gives 120;
    // for other entities the option changes nothing.
    if (ai && air && ai->GetEntityType() && ai->GetEntityType()->IsKindOf(air))
      position = Vector3P(position.X(), position.Y() + ai->GetFlyingHeight(), position.Z());
  }
  entity->SetPosition(position);
  return GameValue();
}

GameValue TargetSetAge(GameState *, const GameValue &object, const GameValue &age) {
  const EntityAI *entity = CastToEntityAI(GetValueObject(object));
  if (!entity || !GWorld) return GameValue();
  const float seconds = TargetAgeSeconds(age.GetString().Data());
  for (int side : moveaction::TargetAgeSides)
    if (AICenter *center = GWorld->GetCenter(side)) center->SetTargetAge(entity, seconds);
  return GameValue();
}
