#include "lib/Entities/entity.hpp"

Entity::Entity(LODShapeWithShadow *shape, const EntityType *type, const CreateObjectId &id)
    : Object(shape, id), _entityType(type) {}

bool Entity::IsKindOf(const ObjectClassToken &token) const {
  return &token == &EntityClassToken || Object::IsKindOf(token);
}

void Entity::SetDelete() { _delete = true; }
