#include "lib/Entities/entityAI.hpp"

#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/World/world.hpp"

const ObjectClassToken EntityAIClassToken{"EntityAI"};
const ObjectClassToken PersonClassToken{"Person"};

EntityAI::EntityAI(EntityAIType *type, bool fullCreate)
    : Entity(type ? type->GetShape() : nullptr, type, CreateObjectId{}), _fullCreate(fullCreate) {}

int32_t EntityAI::GetNMType(int32_t messageClass) const {
  switch (messageClass) {
  case NMCUpdateGeneric: return NMTUpdateVehicleAI;
  case NMCUpdateDamage: return NMTUpdateDamageVehicleAI;
  default: return Entity::GetNMType(messageClass);
  }
}

void EntityAI::DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format) {
  // The AI data classes carry the entity's items; only the classes the
  // items are bound to differ.
  switch (messageClass) {
  case NMCUpdateGeneric:
    NetworkMessageUpdateVehicle::CreateFormat(format);
    NetworkMessageUpdateVehicle::BindMembers(format);
    break;
  case NMCUpdateDamage:
    NetworkMessageUpdateDamageVehicle::CreateFormat(format);
    NetworkMessageUpdateDamageVehicle::BindMembers(format);
    break;
  default: Entity::DefineMessageFormat(messageClass, format); break;
  }
}

bool EntityAI::CheckAction(int32_t actionType, AIBrain *unit) const {
  LogReportLine("Unknown action %s", GetUIActionTypeName(actionType).Data());
  return false;
}

bool EntityAI::IsPlayerControlled() const { return GWorld && GWorld->GetRealPlayer() == this; }

bool EntityAI::IsKindOf(const ObjectClassToken &token) const {
  return &token == &EntityAIClassToken || Entity::IsKindOf(token);
}

bool Person::IsKindOf(const ObjectClassToken &token) const {
  return &token == &PersonClassToken || EntityAI::IsKindOf(token);
}

bool Person::CanCollide() const {
  if (_state != 1) return true;
  return GWorld && GWorld->GetRealPlayer() == this;
}

EntityAI *CastToEntityAI(Object *object) {
  return object && object->IsKindOf(EntityAIClassToken) ? static_cast<EntityAI *>(object) : nullptr;
}
const EntityAI *CastToEntityAI(const Object *object) {
  return object && object->IsKindOf(EntityAIClassToken) ? static_cast<const EntityAI *>(object) : nullptr;
}
Person *CastToPerson(Object *object) {
  return object && object->IsKindOf(PersonClassToken) ? static_cast<Person *>(object) : nullptr;
}
const Person *CastToPerson(const Object *object) {
  return object && object->IsKindOf(PersonClassToken) ? static_cast<const Person *>(object) : nullptr;
}

const ObjectClassToken EntityAIFullClassToken{"EntityAIFull"};

bool EntityAIFull::IsKindOf(const ObjectClassToken &token) const {
  return &token == &EntityAIFullClassToken || EntityAI::IsKindOf(token);
}

EntityAIFull *CastToEntityAIFull(Object *object) {
  return object && object->IsKindOf(EntityAIFullClassToken) ? static_cast<EntityAIFull *>(object) : nullptr;
}
