#include "lib/Entities/entityAI.hpp"

#include "lib/World/world.hpp"

const ObjectClassToken EntityAIClassToken{"EntityAI"};
const ObjectClassToken PersonClassToken{"Person"};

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
