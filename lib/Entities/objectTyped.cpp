#include "lib/Entities/objectTyped.hpp"

const ObjectClassToken ObjectTypedClassToken{"ObjectTyped"};

TypeShapeUse::TypeShapeUse(EntityType *type) : _heldType(type) {
  if (_heldType) _heldType->ShapeAddRef();
}

TypeShapeUse::~TypeShapeUse() {
  if (_heldType) _heldType->ShapeRelease();
}

ObjectTyped::ObjectTyped(LODShapeWithShadow *shape, EntityType *type, const CreateObjectId &id)
    : TypeShapeUse(type), Object(shape, id) {}

bool ObjectTyped::IsKindOf(const ObjectClassToken &token) const {
  return &token == &ObjectTypedClassToken || Object::IsKindOf(token);
}
