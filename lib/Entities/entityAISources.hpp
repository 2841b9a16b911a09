#pragma once
// The weapon animation sources that AI entity types add to those of entity
// types: the reload progress of a weapon's magazine, the turning drum of a
// revolving weapon and the progress of a magazine change. Each names the
// weapon that drives it and finds, on every read, the weapon holder of the
// entity that carries it, so it survives weapons being added and removed.
#include "Es/Strings/rString.hpp"
#include "lib/Animation/animationSource.hpp"
#include "lib/Entities/weaponType.hpp"

// A source driven by the current slot of the holder carrying the weapon.
// Its phase cannot be set.
class AnimationSourceWeapon : public AnimationSource {
public:
  AnimationSourceWeapon(const RStringB &name, WeaponType *weapon) : AnimationSource(name), _weapon(weapon) {}
  void SetPhase(Object *obj, float phase) override {}
  WeaponType *GetWeapon() const { return _weapon.GetRef(); }

protected:
  // The current slot of the first weapon holder of the entity (an
  // EntityAIFull) that carries the weapon, when that slot is one of the
  // weapon's; null otherwise.
  const MagazineSlot *FindCurrentSlot(const Object *obj) const;

  Ref<WeaponType> _weapon;
};

// The slot magazine's reload between shots, 0..1 (0 without a magazine).
class AnimationSourceReload : public AnimationSourceWeapon {
public:
  using AnimationSourceWeapon::AnimationSourceWeapon;
  float GetPhase(const Object *obj) const override;
};

// The position of a revolving drum: the fractional part of (rounds left +
// multiplier x reload) / (full count x multiplier); 0 without a magazine,
// its type or the slot's fire mode, and 0 when the count or the multiplier
// is 0.
class AnimationSourceRevolving : public AnimationSourceWeapon {
public:
  using AnimationSourceWeapon::AnimationSourceWeapon;
  float GetPhase(const Object *obj) const override;
};

// The magazine change: the time left over the change's length (0 for a
// change of no length) plus the slot's attach value, at most 1; 0 without
// a magazine.
class AnimationSourceReloadMagazine : public AnimationSourceWeapon {
public:
  using AnimationSourceWeapon::AnimationSourceWeapon;
  float GetPhase(const Object *obj) const override;
};
