#pragma once
// The weapons of one weapon holder: the weapon and magazine types it was
// given. Magazine instances, slots and the gunner's fire state join them
// with the weapons code.
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/refArray.hpp"
#include "lib/Entities/weaponTypes.hpp"

class EntityAIFull;
class EntityAIType;

class WeaponsState {
public:
  // The weapon and magazine lists of the type (none without one).
  void Init(const EntityAIType *type);
  const RefArray<WeaponType> &GetWeapons() const { return _weapons; }
  const RefArray<MagazineType> &GetMagazineTypes() const { return _magazineTypes; }
  // The holder's saved state in the vehicle's archive: nothing yet.
  [[nodiscard]] LSError Serialize(EntityAIFull *vehicle, ParamArchive &ar) { return LSOK; }
  // Lets every type go.
  void Clear() {
    _weapons.Clear();
    _magazineTypes.Clear();
  }

private:
  RefArray<WeaponType> _weapons;
  RefArray<MagazineType> _magazineTypes;
};
