// The entity's animations: bone matrices from the type's animations, the
// animated level, animated points and bone transforms, and the move that
// re-initialises the animation sources.
#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Shape/animationContext.hpp"

bool Entity::PrepareBoneMatrices(SkinMatrices &matrices, LODShape *shape, int level) {
  if (!shape || !shape->_skeleton) {
    LogReportLine("No skeleton for this shape");
    return false;
  }
  // The base class goes first, and when it succeeds its matrices are final and the type's
  // animations are not applied.
  if (ObjectTyped::PrepareBoneMatrices(matrices, shape, level)) return true;
  if (level < 0 || level >= shape->NLevels()) return false;
  const Shape *levelShape = shape->LevelShape(level);
  // There is one matrix for each entry of the level's own sub-skeleton, so the same index can mean
  // different bones on different levels.
  const int slots = levelShape ? levelShape->SubSkeleton().Size() : 0;
  matrices.Resize(slots);
  // Starting from identity leaves a bone that no animation touches where the model has it.
  for (int i = 0; i < slots; ++i) matrices[i] = MIdentity;
  // Without a type there are no animations: the bones stay where they are.
  const EntityType *type = GetType();
  if (!type) return true;
  // Animations held by the shape itself take precedence over those of the type.
  const AnimationHolder *holder = shape->GetAnimationHolder();
  return type->AnimatedType::PrepareBoneMatrices(type->GetAnimationSources(), matrices, shape, level, this,
                                                 holder ? *holder : type->GetAnimations());
}

bool Entity::PrepareBoneMatricesSecondary(SkinMatrices &matrices, LODShape *shape, int level) {
  // The qualified call always runs this class's version, even when a derived class overrides
  // PrepareBoneMatrices.
  return Entity::PrepareBoneMatrices(matrices, shape, level);
}

void Entity::Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) {
  if (!_shape || level < 0 || level >= _shape->NLevels()) return;
  if (!_shape->IsLevelLocked(level))
    FailedAssertion(EntitySource::File, EntitySource::AnimateLockedLine, EntitySource::AnimateLockedExpression);
  if (const EntityType *type = GetType()) {
    const RefArray<EntityAnimatedTexture> &textures = type->GetAnimatedTextures();
    // Textures and phases are paired by index, and the shorter array sets the end, so a texture
    // without a phase is left alone.
    for (int i = 0; i < textures.Size() && i < _textureAnimationPhases.Size(); ++i)
      if (textures[i]) textures[i]->texture.SetTexturePhase(context, _shape, level, _textureAnimationPhases[i]);
  }
  // The vertices are moved here only when the caller has not asked for skinned drawing. With the
  // flag set, the bones are not applied in this method.
  if (!skinned && _shape->_skeleton) {
    SkinMatrices matrices;
    if (PrepareBoneMatrices(matrices, _shape, level) && matrices.Size() > 0)
      SkinVertices(context, _shape, level, matrices);
  }
  // The wound textures: damaged for each hit point at 0.5 or more, then
  // destroyed for all once the entity is.
  if (const EntityType *type = GetType(); type && type->GetWoundInfo() && !type->GetWoundInfo()->IsEmpty()) {
    // A hit point at 0.6 gets its texture with 1. Once the total damage reaches 1, the second loop
    // applies 2 to each hit point with a definition, even an undamaged one, so it has to run after
    // the first.
    const AutoArray<HitPoint> &points = type->GetHitPoints();
    for (int i = 0; i < points.Size(); ++i)
      if (points[i].woundTextures.HasDefinition() && GetHitPartDamage(i) >= 0.5f)
        points[i].woundTextures.Apply(context, _shape, level, 1, distance2);
    if (GetTotalDamage() >= 1.0f)
      for (int i = 0; i < points.Size(); ++i)
        if (points[i].woundTextures.HasDefinition()) points[i].woundTextures.Apply(context, _shape, level, 2, distance2);
  }
  ObjectTyped::Animate(context, level, skinned, parent, distance2);
}

void Entity::AnimatePoint(Vector3P &out, int level, int index) const {
  // The base result stands whenever a later check fails, so the output is set on each path by this
  // call.
  ObjectTyped::AnimatePoint(out, level, index);
  if (!_shape || !_shape->_skeleton || level < 0 || level >= _shape->NLevels()) return;
  // The lock keeps the level in use until the method returns. The vertex count can be read only
  // once it is held, so the index is checked after it.
  ShapeUsedLock lock(_shape, level);
  if (!lock || index < 0 || index >= lock->NVertex()) return;
  SkinMatrices matrices;
  if (const_cast<Entity *>(this)->PrepareBoneMatrices(matrices, _shape, level) && matrices.Size() > 0)
    out = SkinVertex(_shape, level, matrices, index);
}

Matrix4P Entity::AnimationMatrix(int level, int bone) const {
  // Identity means no movement, so a caller can apply the result without a separate test for
  // failure.
  if (!_shape || !_shape->_skeleton || level < 0 || level >= _shape->NLevels()) return MIdentity;
  ShapeUsedLock lock(_shape, level);
  if (!lock) return MIdentity;
  SkinMatrices matrices;
  // The matrices already hold each bone composed with its parents.
  if (!const_cast<Entity *>(this)->PrepareBoneMatrices(matrices, _shape, level)) return MIdentity;
  // The bone is an index into the level's matrices, and one outside them gives identity.
  return bone >= 0 && bone < matrices.Size() ? matrices[bone] : MIdentity;
}

ObjectDestroyAnim *Entity::GetDestroyAnimation() const {
  const EntityType *type = GetType();
  ObjectDestroyAnim *animation = type ? type->GetDestroyAnim() : nullptr;
  // An animation without variants has nothing to play and counts as none.
  return animation && animation->NVariants() > 0 ? animation : nullptr;
}

void Entity::Move(const Matrix4P &transform) {
  // The new transform has to be in place first, because the sources below are initialised from
  // this entity.
  ObjectTyped::Move(transform);
  if (const EntityType *type = GetType()) {
    const AnimationSourceArray &sources = type->GetAnimationSources();
    for (int i = 0; i < sources.Size(); ++i)
      if (sources[i]) sources[i]->Init(this);
  }
  // Comes last, so that the bounds are worked out after the sources have been reset.
  RecalculateAnimatedBounds();
}
