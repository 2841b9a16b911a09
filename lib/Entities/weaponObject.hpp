#pragma once
// The world object of a weapon or magazine model: what a soldier draws in
// its hands or a crate shows. The drawing side sets a context (the weapon
// type whose animations apply, the magazine slot they read, the fire
// textures and their phase) for as long as it draws, and clears it before
// any of them goes away; the object counts none of them.
#include "lib/Entities/objectTyped.hpp"

class AnimationAnimatedTexture;
class MagazineSlot;
class WeaponType;

extern const ObjectClassToken WeaponObjectClassToken;

class WeaponObject : public ObjectTyped {
public:
  // The model with its plain type and an object id (-1 for these objects);
  // no context.
  WeaponObject(LODShapeWithShadow *shape, EntityType *type, const CreateObjectId &id);

  size_t GetClassSize() const override { return sizeof(WeaponObject); }
  bool IsKindOf(const ObjectClassToken &token) const override;

  // With a weapon type and a context: the weapon's animations on the
  // context (WeaponType::PrepareShapeDrawMatrices); else false.
  bool PrepareBoneMatrices(SkinMatrices &matrices, LODShape *shape, int level) override;
  // With fire textures: a phase below 0 hides their selection in the
  // level, any other shows it with the texture of that phase.
  void Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) override;
  void Deanimate(int level, bool skinned) override {}
  // Always animated, never drawn as a shared instance.
  int IsAnimated(int level) const override { return 2; }
  bool CanBeInstanced(int level, float distance2, const DrawParameters &pars) const override { return false; }

  void SetWeaponContext(const WeaponType *weapon, const MagazineSlot *context, const AnimationAnimatedTexture *fire,
                        int phase);
  void ClearWeaponContext() { SetWeaponContext(nullptr, nullptr, nullptr, -1); }

  const WeaponType *GetWeaponType() const { return _weaponType; }
  const MagazineSlot *GetAnimContext() const { return _animContext; }
  const AnimationAnimatedTexture *GetFireAnimation() const { return _fireAnimation; }
  int GetFireAnimPhase() const { return _fireAnimPhase; }

  // The magazine slot a weapon object draws with; null for any other
  // object and for a weapon object without a context.
  static const MagazineSlot *ContextOf(const Object *object);

private:
  const WeaponType *_weaponType = nullptr;
  const MagazineSlot *_animContext = nullptr;
  const AnimationAnimatedTexture *_fireAnimation = nullptr;
  int _fireAnimPhase = -1;
};
