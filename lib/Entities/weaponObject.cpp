/*
 * Draws a weapon model with the animations and fire textures of a context lent by the drawing
 * side. SetWeaponContext stores bare pointers that PrepareBoneMatrices and Animate read later, so
 * the context must be set before those calls and outlive them.
 */
#include "lib/Entities/weaponObject.hpp"

#include "lib/Animation/sectionAnimation.hpp"
#include "lib/Entities/weaponType.hpp"

const ObjectClassToken WeaponObjectClassToken{"WeaponObject"};

WeaponObject::WeaponObject(LODShapeWithShadow *shape, EntityType *type, const CreateObjectId &id)
    : ObjectTyped(shape, type, id) {
  ClearWeaponContext();
}

bool WeaponObject::IsKindOf(const ObjectClassToken &token) const {
  // Tokens are compared by address, so the single WeaponObjectClassToken object is the identity of
  // the class.
  return &token == &WeaponObjectClassToken || ObjectTyped::IsKindOf(token);
}

void WeaponObject::SetWeaponContext(const WeaponType *weapon, const MagazineSlot *context,
                                    const AnimationAnimatedTexture *fire, int phase) {
  _weaponType = weapon;
  _animContext = context;
  _fireAnimation = fire;
  _fireAnimPhase = phase;
}

const MagazineSlot *WeaponObject::ContextOf(const Object *object) {
  // The token check is what makes the static_cast below valid; a null object is caught before it
  // is asked.
  if (!object || !object->IsKindOf(WeaponObjectClassToken)) return nullptr;
  return static_cast<const WeaponObject *>(object)->_animContext;
}

bool WeaponObject::PrepareBoneMatrices(SkinMatrices &matrices, LODShape *shape, int level) {
  if (!_weaponType || !_animContext) return false;
  return _weaponType->PrepareShapeDrawMatrices(matrices, shape, level, *this);
}

void WeaponObject::Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) {
  if (_fireAnimation && _shape) {
    // Phase 0 is already a shown frame. The fire selection is settled before the base class
    // animates.
    if (_fireAnimPhase < 0) {
      _fireAnimation->Hide(context, _shape, level);
    } else {
      _fireAnimation->Unhide(context, _shape, level);
      _fireAnimation->SetTextureFrame(context, _shape, level, _fireAnimPhase);
    }
  }
  ObjectTyped::Animate(context, level, skinned, parent, distance2);
}
