#include "lib/Entities/objectTyped.hpp"

#include "lib/Shape/shape.hpp"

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

int ObjectTyped::GetProxyCount(int level) const { return _heldType ? _heldType->GetProxyCount(level) : 0; }

Object *ObjectTyped::GetProxy(Ref<LODShapeWithShadow> &shape, Shape *&level, int levelIndex, Matrix4P &transform,
                              const Matrix4P &parentTransform, int index) const {
  level = nullptr;
  Object *proxy = _heldType ? _heldType->GetProxy(levelIndex, index) : nullptr;
  if (!proxy) {
    shape = nullptr;
    return nullptr;
  }
  shape = proxy->GetShape();
  transform = parentTransform * GetProxyTransform(levelIndex, index, *proxy);
  return proxy;
}

bool ObjectTyped::HasProxies(int level) const {
  if (!_shape || level < 0 || level >= _shape->NLevels() || !_shape->LevelRef(level) || !_shape->LevelShape(level))
    return true;
  return GetProxyCount(level) > 0;
}
