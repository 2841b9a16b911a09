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

  // ---- proxies, from the type's entries of each model level ----
  int GetProxyCount(int level) const override;
  // The proxy's object with its model; transform = parentTransform times
  // GetProxyTransform. The level is left to the caller (null).
  Object *GetProxy(Ref<LODShapeWithShadow> &shape, Shape *&level, int levelIndex, Matrix4P &transform,
                   const Matrix4P &parentTransform, int index) const override;
  // The placement of a proxy in this object's model: its object's frame.
  virtual Matrix4P GetProxyTransform(int level, int index, const Object &proxy) const { return proxy.Transform(); }
  // True while the level is not there to ask (no model, no level reference
  // or no level loaded); else whether the type has proxies on it.
  bool HasProxies(int level) const override;

  // ---- drawing the proxies ----
  // The type's answer, given the object's scale.
  bool CanDrawProxies(int a, float x, int b) const override;
  // For every proxy with a model, its face count at the level the distance
  // and the proxy's scale choose (nothing for 127 or none ready).
  int GetProxyComplexity(int level, const Matrix4P &transform, float distance2) const override;
  // As Object's, with the type's proxy count.
  int GetComplexity(int level, const Matrix4P &transform) const override;
  // Whether DrawProxies adds the proxy: an untyped one, or a typed one of
  // the simulation "alwaysshow" (other typed proxies are entities drawn on
  // their own).
  virtual bool DrawsProxy(const Object &proxy) const;
  // Adds the level's proxies DrawsProxy takes to the scene's draw list under
  // the entry: not one whose section is hidden, at the level for the
  // entry's distance.
  void DrawProxies(const AnimationContext *context, int level, const Matrix4P &parentTransform,
                   const DrawParameters &dp, SortObject *entry) override;
};
