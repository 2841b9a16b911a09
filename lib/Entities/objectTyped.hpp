#pragma once
// A plain world object that holds its entity type: proxies of weapons,
// crews and decorations, and the objects that always show or hide. While it
// exists it holds one model reference of its type.
#include "lib/Entities/entityType.hpp"

extern const ObjectClassToken ObjectTypedClassToken;

// Takes one model reference of the type before the object part is built
// and gives it back after the object part is gone, so that the type's model
// is loaded while an ObjectTyped uses it.
class TypeShapeUse {
public:
  explicit TypeShapeUse(EntityType *type);
  ~TypeShapeUse();
  TypeShapeUse(const TypeShapeUse &) = delete;
  TypeShapeUse &operator=(const TypeShapeUse &) = delete;

protected:
  Ref<EntityType> _heldType;
};

class ObjectTyped : protected TypeShapeUse, public Object {
public:
  // The model may be null (an object that draws nothing); the type must
  // not be.
  ObjectTyped(LODShapeWithShadow *shape, EntityType *type, const CreateObjectId &id);

  size_t GetClassSize() const override { return sizeof(ObjectTyped); }
  bool IsKindOf(const ObjectClassToken &token) const override;
  const EntityType *GetType() const override { return _heldType; }
  EntityType *GetEntityType() const { return _heldType; }
};
